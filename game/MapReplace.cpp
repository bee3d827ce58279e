/*
 * Walks the loaded map's dummy actors and hands the marked ones to helpers that change the camera,
 * the enemies, the exit or the ambient light. TARN_Enemy is tested first, so a dummy that has it
 * is not looked at for TARN_Game, whatever the value. A dummy with neither variable is passed
 * over.
 */
#include "game/MapReplace.h"

#include "engine/Vessa3DEngine.h"
#include "game/TarnGame.h"
#include "platform/rtl/strconv.h"
#include "platform/rtl/strings.h"

void ReplaceMapDummies() {
  TTARNGame& game = *TheGame();
  game.Camera->ClearSwitches();
  auto& dummies = Engine->DummyActorList->Dummies;
  // Backwards: a map's first exit or ambient marker is applied last and wins.
  for (size_t i = dummies.size(); i-- > 0;) {
    TVessa3D_DummyActor& d = *dummies[i];
    std::string value;
    if (d.GetVar("TARN_Enemy", value)) {
      if (rtl::LowerCase(value) == "true") SpawnEnemyFromDummy(d);
    } else if (d.GetVar("TARN_Game", value)) {
      std::string v = rtl::LowerCase(value);
      if (v == "camera")
        AddCameraSwitchFromDummy(d);
      else if (v == "exit")
        SetExitFromDummy(d);
      else if (v == "ambient")
        SetAmbientFromDummy(d);
    }
  }
}

void SpawnEnemyFromDummy(TVessa3D_DummyActor& dummy) {
  std::string kind;
  if (dummy.GetVar("Enemy_Kind", kind)) TheGame()->Enemies->Add(kind, dummy);
}

void AddCameraSwitchFromDummy(TVessa3D_DummyActor& dummy) {
  std::string value;
  // A camera marker without a Switch variable adds no switch point; with one, any value other than
  // vstopdown passes 1.
  if (!dummy.GetVar("Switch", value)) return;
  TheGame()->Camera->AddSwitch(dummy.Pos, rtl::LowerCase(value) == "vstopdown" ? 0 : 1);
}

void SetExitFromDummy(TVessa3D_DummyActor& dummy) {
  TGameExit& exit = TheGame()->LevelExit;
  exit.Found = true;
  std::string next = "menu";
  dummy.GetVar("NextMap", next);
  exit.NextMap = next;
  exit.Position = dummy.Pos;
}

void SetAmbientFromDummy(TVessa3D_DummyActor& dummy) {
  // A value that is not a decimal integer keeps its default.
  auto channel = [&](const char* name) {
    // A missing channel stays at 128, which the division by 256 below turns into 0.5.
    int32_t c = 128;
    std::string value;
    if (dummy.GetVar(name, value)) rtl::TryStrToInt(value, c);
    return c;
  };
  int32_t r = channel("Red");
  int32_t g = channel("Green");
  int32_t b = channel("Blue");
  Engine->AmbientColor = TColor4{r / 256.0f, g / 256.0f, b / 256.0f, 0.0f};
}
