// The main window's map loads and display modes, the ship's keys in both views, and the ways a
// level ends, through the game harness.
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "engine/Vessa3DCamera.h"
#include "engine/Vessa3DSound.h"
#include "game/Player.h"
#include "game/TarnCamera.h"
#include "game/TarnMenu.h"
#include "game/TarnPickup.h"
#include "tests/support/game_harness.h"

namespace {

class LevelFlowTest : public GameHarness {
protected:
  // A level of the given markers, started as the game starts one.
  void StartMarkerLevel(const std::vector<std::string>& markers, bool isGameLevel = true) {
    WriteMarkerMap("Maps/Test.map", markers);
    Load("Maps\\Test.map", isGameLevel);
  }
  TPlayerShip& Ship() { return *game->Player; }
  const std::string& MapName() const { return Engine->MapProperties->FileName; }
};

TEST_F(LevelFlowTest, EveryLoadRegistersTheGameSoundsInOrder) {
  // clang-format off
  const std::vector<std::pair<std::string, std::string>> level = {
      {"wp_rocket", "Sounds\\Rocket.wav"},          {"wp_gun", "Sounds\\Laser.wav"},
      {"wp_hit", "Sounds\\Hit.wav"},                {"explosion", "Sounds\\Explosion.wav"},
      {"snd_bossexplosion", "Sounds\\BossExplosion.wav"},
      {"wp_drunkenpod", "Sounds\\Drunkenpod.wav"},  {"crash", "Sounds\\Crash.wav"},
      {"healthlow", "Sounds\\HealthLow.wav"},       {"sonar", "Sounds\\Sonar.wav"},
      {"raygun", "Sounds\\UfoBossRay.wav"},         {"pickupspawn", "Sounds\\PickupSpawn.wav"},
      {"GUIBuyItem", "Sounds\\Menu\\BuyItem.wav"},  {"GUIDisabled", "Sounds\\Menu\\Disabled.wav"},
      {"GUIClick", "Sounds\\Menu\\Click.wav"}};
  // clang-format on
  const std::vector<std::pair<std::string, std::string>> plain(level.end() - 3, level.end());
  auto registered = [] {
    std::vector<std::pair<std::string, std::string>> r;
    for (const auto& s : Engine->Sound->SoundInfos) {
      r.push_back({s->Name, s->FileName});
      EXPECT_EQ(s->Volume, 100) << s->Name;
      EXPECT_EQ(s->Pos.x, 0);
      EXPECT_EQ(s->Pos.y, 0);
      EXPECT_EQ(s->Pos.z, 0);
      EXPECT_NE(s->SoundIndex, -1) << s->Name << " is not loaded at once";
    }
    return r;
  };
  const std::vector<std::string> exit = {Marker(90000, 0, 0, {"TARN_Game=exit"})};
  struct Case {
    bool IsGameLevel;
    const std::vector<std::pair<std::string, std::string>>& Want;
  } cases[] = {{true, level}, {true, level}, {false, plain}, {true, level}, {false, plain}};
  for (const Case& c : cases) { // each load replaces the last one's sounds
    StartMarkerLevel(exit, c.IsGameLevel);
    EXPECT_EQ(registered(), c.Want) << c.IsGameLevel;
  }
}

TEST_F(LevelFlowTest, DisplayModesAndResizes) {
  struct Step {
    const char* What;
    bool Resize; // a window resize to Width x Height; else SetDisplayMode
    bool FullScreen;
    int Width, Height;
    bool WantFull;
    int WantWidth, WantHeight;
    bool WantResizeEnabled;
    int Resets; // device resets of the step
  } steps[] = {
      {"window to window keeps the size", false, false, 1024, 768, false, 800, 600, true, 0},
      {"a resize in a window takes it", true, false, 700, 500, false, 700, 500, true, 1},
      {"window to full screen", false, true, 1024, 768, true, 1024, 768, false, 1},
      {"full to full takes the new size", false, true, 640, 480, true, 640, 480, false, 1},
      {"a resize in full screen does nothing", true, false, 900, 700, true, 640, 480, false, 0},
      {"full to window keeps the size given", false, false, 1280, 1024, false, 1280, 1024, true, 1},
      {"until the window is resized", true, false, 720, 540, false, 720, 540, true, 1},
  };
  ASSERT_NE(device, nullptr);
  ASSERT_FALSE(Engine->Screen->FullScreen);
  ASSERT_EQ(Engine->Screen->Width, 800);
  for (const Step& s : steps) {
    const int resets = device->Resets;
    if (s.Resize) {
      form->SetClientSize(s.Width, s.Height);
      form->FormResize();
    } else {
      form->SetDisplayMode(s.FullScreen, s.Width, s.Height);
    }
    EXPECT_EQ(Engine->Screen->FullScreen, s.WantFull) << s.What;
    EXPECT_EQ(Engine->Screen->Width, s.WantWidth) << s.What;
    EXPECT_EQ(Engine->Screen->Height, s.WantHeight) << s.What;
    EXPECT_EQ(form->ResizeEnabled, s.WantResizeEnabled) << s.What;
    EXPECT_EQ(device->Resets - resets, s.Resets) << s.What;
    // The back buffer the device holds is the screen's.
    EXPECT_EQ(device->Params().Width, s.WantWidth) << s.What;
    EXPECT_EQ(device->Params().Height, s.WantHeight) << s.What;
    EXPECT_EQ(device->Params().FullScreen, s.WantFull) << s.What;
  }
}

TEST_F(LevelFlowTest, EachKeyMovesTheShipToTheEdgeOfItsView) {
  struct Case {
    uint8_t View;
    uint16_t Key;
    float X, Y, Z; // the target at the end, x from the camera's x
  } cases[] = {
      // Side view: up and down are y (230 each way), left and right x (270).
      {1, app::vk::Up, 0, 230, 0},
      {1, app::vk::Down, 0, -230, 0},
      {1, app::vk::Left, -270, 0, 0},
      {1, app::vk::Right, 270, 0, 0},
      // Top-down: up and down are x (230), left and right z (290).
      {0, app::vk::Up, 230, 0, 0},
      {0, app::vk::Down, -230, 0, 0},
      {0, app::vk::Left, 0, 0, 290},
      {0, app::vk::Right, 0, 0, -290},
  };
  for (const Case& c : cases) {
    StartMarkerLevel({Marker(90000, 0, 0, {"TARN_Game=exit"})});
    game->SetViewMode(c.View);
    Frames(60); // the camera settles into the view
    const float startX = Ship().TargetPos.x - Engine->Camera->Position.x;
    Key(c.Key);
    Frames(4 * 60);
    KeyUp(c.Key);
    const float x = Ship().TargetPos.x - Engine->Camera->Position.x;
    const std::string what = std::to_string(c.View) + "/" + std::to_string(c.Key);
    EXPECT_NEAR(x, c.X == 0 ? startX : c.X, 1e-3) << what;
    EXPECT_NEAR(Ship().TargetPos.y, c.Y, 1e-3) << what;
    EXPECT_NEAR(Ship().TargetPos.z, c.Z, 1e-3) << what;
    // The camera follows the ship across the view: half its height back in side view, an
    // eighth of its depth in top-down view.
    const TVec3& mesh = Ship().Mesh()->Pos;
    if (c.View == 1) {
      EXPECT_NEAR(game->Camera->TargetPos.y, -mesh.y / 2, 0.01) << what;
      EXPECT_NEAR(game->Camera->TargetRot.y, -mesh.y / 1000, 1e-4) << what;
    } else {
      EXPECT_NEAR(game->Camera->TargetPos.z, mesh.z / 8, 0.01) << what;
    }
  }
}

TEST_F(LevelFlowTest, AMapWithoutAnExitKeepsTheLastOne) {
  StartMarkerLevel({Marker(4000, 0, 0, {"TARN_Game=exit", "NextMap=Level9"})});
  EXPECT_TRUE(game->LevelExit.Found);
  StartMarkerLevel({});
  EXPECT_FALSE(game->LevelExit.Found);
  EXPECT_EQ(game->LevelExit.NextMap, "Level9");
  EXPECT_FLOAT_EQ(game->LevelExit.Position.x, 4000);
  game->LevelExit.Position.x = 30; // sooner, with the same name
  ASSERT_TRUE(RunUntil([&] { return !game->Running; }, 120));
  EXPECT_EQ(game->Menu->Mode, 6);
  EXPECT_EQ(game->Menu->NextMapPath, "\\Maps\\Level9.map");
  EXPECT_EQ(MapName(), "\\Maps\\Menu.map");
}

TEST_F(LevelFlowTest, ADyingShipThatReachesTheExitGoesToTheShop) {
  StartMarkerLevel({Marker(60, 0, 0, {"TARN_Game=exit", "NextMap=Level2"})});
  Frame();
  Ship().Damage(200);
  ASSERT_TRUE(Ship().Dead);
  ASSERT_TRUE(RunUntil([&] { return !game->Running; }, 120));
  EXPECT_GT(Ship().DeathTime, 0); // the death sequence had not ended
  EXPECT_EQ(game->Menu->Mode, 6);
  EXPECT_EQ(MapName(), "\\Maps\\Menu.map");
  Frames(6 * 60); // longer than the death sequence: no game over follows
  EXPECT_EQ(game->Menu->Mode, 6);
  EXPECT_EQ(MapName(), "\\Maps\\Menu.map");
  EXPECT_FALSE(LogHas("Gameover.map"));
}

TEST_F(LevelFlowTest, GameOverAndTheExitInTheSameFrame) {
  // The game over puts the camera back at x 0, so the exit test after it still fires for an
  // exit behind 0 and no longer for one ahead of it.
  struct Case {
    float ExitX;
    int Mode;
    const char* Map;
  } cases[] = {{-10, 6, "\\Maps\\Menu.map"}, {0.5f, 4, "\\Maps\\Gameover.map"}};
  for (const Case& c : cases) {
    StartMarkerLevel({Marker(c.ExitX, 0, 0, {"TARN_Game=exit", "NextMap=Level2"})});
    SetCameraX(-100); // short of either exit
    Ship().Damage(200);
    Ship().DeathTime = 0.001f; // the death sequence ends in the next frame
    log->Memo1.clear();
    Frame();
    EXPECT_FALSE(game->Running) << c.ExitX;
    EXPECT_TRUE(LogHas("File loaded: \\Maps\\Gameover.map")) << c.ExitX;
    EXPECT_EQ(game->Menu->Mode, c.Mode) << c.ExitX;
    EXPECT_EQ(MapName(), c.Map) << c.ExitX;
    EXPECT_FALSE(Engine->Screen->Grayscale) << c.ExitX;
    EXPECT_FLOAT_EQ(Engine->Camera->FOV, 90) << c.ExitX;
  }
}

TEST_F(LevelFlowTest, ADyingShipStillCollectsBonusItems) {
  StartMarkerLevel({Marker(90000, 0, 0, {"TARN_Game=exit"})});
  Frame();
  Ship().Damage(200);
  const int32_t money = Ship().Money;
  game->Pickups->Add(2, Ship().Mesh()->Pos);
  Frame();
  EXPECT_TRUE(game->Pickups->Items.empty());
  EXPECT_EQ(Ship().Money, money + 5000);
}

} // namespace
