/*
 * Takes a level from StartLevel through its frames to one of two ends. While Running is set,
 * Update moves the camera, then the ship and the lists, then the HUD, and last tests for death and
 * for the exit; either end clears Running, puts the camera back at the origin, loads a menu map
 * and hands over to the menu. The HUD window is looked up by name on each use, so its updates do
 * nothing while it does not exist.
 */
#include "game/TarnGame.h"

#include "engine/Vessa3DEngine.h"
#include "game/TarnConst.h"
#include "platform/rtl/strconv.h"
#include "platform/rtl/strings.h"

namespace {

constexpr float kPi = 3.14159265358979f;

struct HudPart {
  enum Kind { Button, Bar, Label } Kind;
  const char* Name;
  float X, Y, W, H; // a label's W is its text size and H its alignment
  const char* Texture;
  const char* ActiveTexture;
  const char* Text;
};

// clang-format off
const HudPart kHud[] = {
    {HudPart::Button, "",                72.5f, 91,    26, 8,    "Textures\\GUI\\Logo.tga",            "Textures\\GUI\\Logo.tga",      nullptr},
    {HudPart::Bar,    "HealthBar",       1,     1,     20, 10,   "Textures\\GUI\\HealthBarBorder.tga", "Textures\\GUI\\HealthBar.tga", nullptr},
    {HudPart::Button, "MoneyLabel",      40,    1,     20, 5,    "",                                   "",                             nullptr},
    {HudPart::Label,  "TBombCount",      11,    96.5f, 5,  2,    "",                                   "",                             "X0"},
    {HudPart::Button, "",                1,     94,    10, 5,    "Textures\\GUI\\TBomb.tga",           "Textures\\GUI\\TBomb.tga",     nullptr},
    {HudPart::Button, "SecWeapon",       80,    1,     20, 5,    "",                                   "",                             nullptr},
    {HudPart::Label,  "PickupLabel",     50,    85,    8,  3,    "",                                   "",                             ""},
    {HudPart::Button, "BOSS_INDICATION", 30,    20,    40, 40,   "Textures\\GUI\\Boss.vtx",            "Textures\\GUI\\Boss.vtx",      nullptr},
    {HudPart::Bar,    "BossBar",         30,    94,    40, 2.5f, "Textures\\GUI\\BossBarBorder.jpg",   "Textures\\GUI\\BossBar.jpg",   nullptr},
};
// clang-format on

TVessa3D_GUIWindow* Hud() {
  int32_t i = Engine->GUI->IndexOfWindow("HUD");
  return i == -1 ? nullptr : Engine->GUI->Windows[size_t(i)].get();
}

// Null for a missing name and, through the cast, for a component that is no bar; callers test once
// for both.
TDravoBar* Bar(TVessa3D_GUIWindow& w, const std::string& name) {
  int32_t i = w.IndexOfComponent(name);
  return i == -1 ? nullptr : dynamic_cast<TDravoBar*>(w.Panel->Components[size_t(i)]);
}

// A timer at or above 0 counts down on scaled time and keeps its component shown.
void RunTimer(TVessa3D_GUIWindow& w, const char* name, float& time, float dt) {
  // Zero still counts as running: a time of 2 in steps of 0.5 is 0 after four calls, is shown once
  // more while it goes to -0.5, and is hidden by the sixth call.
  if (time >= 0) {
    time -= dt;
    w.SetVisible(name, true);
  } else {
    w.SetVisible(name, false);
  }
}

TTARNGame* theGame = nullptr;

} // namespace

TTARNGame* TheGame() {
  return theGame;
}

TTARNGame::TTARNGame() {
  ScrollSpeed = DefaultScrollSpeed;
  Running = true;
  Detail = 2;
  Resolution = 0;
  Menu = std::make_unique<TTARN_Menu>();
  Camera = std::make_unique<TTARN_Camera>();
  Effects = std::make_unique<TTARN_EffectList>();
  Player = std::make_unique<TPlayerShip>();
  Enemies = std::make_unique<TEnemyList>();
  // The weapon list gets a bare pointer to the enemy list, so the enemies are made first; declared
  // earlier in the class, they also outlive the weapons.
  Weapons = std::make_unique<TWeaponList>(Enemies.get());
  Pickups = std::make_unique<TTARN_PickupList>();
  Player->NewGame();
  theGame = this;
}

TTARNGame::~TTARNGame() {
  if (theGame == this) theGame = nullptr;
}

bool TTARNGame::Paused() const {
  return Host && Host->GetTimeScale() < 1;
}

void TTARNGame::Update(float deltaTime) {
  // The menu is polled even when no level runs. It comes before the Running test because a click
  // can end the level, and the rest of the frame must then be skipped.
  Menu->HandleInput();
  if (!Running) return;
  Camera->Update(deltaTime, ScrollSpeed);
  Player->Update(deltaTime, ScrollSpeed);
  Enemies->Update(deltaTime);
  Weapons->Update(deltaTime);
  Effects->Update(deltaTime);
  Pickups->Update(deltaTime);
  UpdateHUD(deltaTime);
  CheckGameOver();
  CheckLevelExit();
}

bool TTARNGame::CheckGameOver() {
  // Dead alone does not end the level; play goes on until DeathTime has also dropped below 0.
  if (!(Player->Dead && Player->DeathTime < 0)) return false;
  Engine->Camera->FOV = 90;
  Running = false;
  Engine->Screen->SetGrayscale(false);
  Engine->Camera->Position = MakeVec3(0, 0, 0);
  Engine->Camera->Rotation = MakeVec3(0, 0, 0);
  Host->LoadLevel("\\Maps\\Gameover.map", false);
  Menu->Show(mmGameOver, "");
  return true;
}

void TTARNGame::CheckLevelExit() {
  if (!(Engine->Camera->Position.x > LevelExit.Position.x)) return;
  Running = false;
  Engine->Camera->Position = MakeVec3(0, 0, 0);
  Engine->Camera->Rotation = MakeVec3(0, 0, 0);
  // Case does not matter here. Another name, say Level2, becomes the path of Level2.map under Maps
  // and is only stored: the menu map is loaded now, with the shop in front of it.
  if (rtl::LowerCase(LevelExit.NextMap) == "success") {
    Host->LoadLevel("\\Maps\\Success.map", false);
    Menu->Show(mmSuccess, "");
  } else {
    Menu->NextMapPath = "\\Maps\\" + LevelExit.NextMap + ".map";
    Host->LoadLevel("\\Maps\\Menu.map", false);
    Menu->Show(mmShop, "");
  }
}

void TTARNGame::StartLevel() {
  ClearLevelObjects();
  Player->Load("meshes\\Player.mesh", "Textures\\Ships\\Player.jpg");
  ScrollSpeed = DefaultScrollSpeed;
  // Below 0 means hidden; a 0 here would show both messages for one update.
  BossWarningTime = -1;
  PickupMessageTime = -1;
  Player->Dead = false;
  // The reset must come before SetViewMode, which builds the new target from the camera's current
  // target x.
  Camera->Reset();
  SetViewMode(1);
  LevelExit.Found = false;
  ReplaceMapDummies();
  if (Running) BuildHUD();
}

void TTARNGame::ClearLevelObjects() {
  Enemies->Clear();
  Weapons->Clear();
  Effects->Clear();
}

// Only x is kept from the old target, so a switch during a level does not lose the distance
// scrolled. Mode 0 looks from y 250 and mode 1 from z -250; another value is stored and passed to
// the ship but leaves the camera target alone.
void TTARNGame::SetViewMode(uint8_t mode) {
  ViewMode = mode;
  Player->SetViewMode(mode);
  TVec3 pos, rot;
  float blend;
  Camera->GetTarget(pos, rot, blend);
  if (mode == 0)
    Camera->SetTarget(MakeVec3(pos.x, 250, 0), MakeVec3(-kPi / 2, kPi / 2, -kPi), 1);
  else if (mode == 1)
    Camera->SetTarget(MakeVec3(pos.x, 0, -250), MakeVec3(0, 0, 0), 1);
}

void TTARNGame::BuildHUD() {
  TVessa3D_GUIWindow* w = Engine->GUI->AddWindow("HUD", "", 0, 0, 100, 100, false);
  if (!w) return;
  for (const HudPart& p : kHud) {
    if (p.Kind == HudPart::Label)
      w->AddLabel(p.Name, p.Text, p.X, p.Y, p.W, uint8_t(p.H));
    else
      w->AddComponent(p.Kind == HudPart::Bar ? ckBar : ckButton, p.Name, p.X, p.Y, p.W, p.H,
                      p.Texture, p.ActiveTexture);
  }
  // The first two are then shown and hidden by their timers in UpdateHUD, the boss bar only by
  // SetBossBar.
  w->SetVisible("PickupLabel", false);
  w->SetVisible("BOSS_INDICATION", false);
  w->SetText("BOSS_INDICATION", "");
  w->SetVisible("BossBar", false);
}

void TTARNGame::UpdateHUD(float deltaTime) {
  TVessa3D_GUIWindow* w = Hud();
  if (!w) return;
  RunTimer(*w, "BOSS_INDICATION", BossWarningTime, deltaTime);
  RunTimer(*w, "PickupLabel", PickupMessageTime, deltaTime);
  if (TDravoBar* bar = Bar(*w, "HealthBar")) bar->Position = Player->Health;
  w->SetText("MoneyLabel", "$" + FormatGroupedInt(Player->Money, 7));
  w->SetText("SecWeapon", Player->SecWeaponName);
  w->SetText("TBombCount", "X" + rtl::IntToStr(Player->Items[itBombs].Count));
}

void TTARNGame::ShowPickupMessage(const std::string& text) {
  TVessa3D_GUIWindow* w = Hud();
  if (!w) return;
  w->SetText("PickupLabel", text);
  w->SetVisible("PickupLabel", true);
  PickupMessageTime = 3;
}

void TTARNGame::SetBossBar(bool visible, float value) {
  if (Player->Items[itEnergyScanner].Count == 0) return;
  TVessa3D_GUIWindow* w = Hud();
  if (!w) return;
  TDravoBar* bar = Bar(*w, "BossBar");
  if (!bar) return;
  w->SetVisible("BossBar", visible);
  bar->Position = value;
}

void TTARNGame::ApplyResolution() {
  // The settings reader keeps the index in range; a stray one still must not read past the table.
  int32_t r = Resolution < 0 ? 0 : (Resolution > 4 ? 4 : Resolution);
  std::string s = ResolutionNames[r];
  // The name splits at its x: 800x600 gives index 3, so width 800 and height 600.
  size_t x = s.find('x');
  int32_t width = rtl::StrToInt(s.substr(0, x));
  int32_t height = rtl::StrToInt(s.substr(x + 1));
  Host->SetDisplayMode(FullScreen, width, height);
}
