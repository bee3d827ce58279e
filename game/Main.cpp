#include "game/Main.h"

#include "engine/Vessa3DEngine.h"
#include "engine/Vessa3DLog.h"
#include "platform/rtl/random.h"

TMainForm* MainForm = nullptr;

namespace {

struct GameSound {
  const char* Name;
  const char* File;
};

// PlaySound finds these by name, so a name here must match the one its callers use, as "raygun"
// does for the boss.
constexpr GameSound kLevelSounds[] = {
    {"wp_rocket", "Sounds\\Rocket.wav"},
    {"wp_gun", "Sounds\\Laser.wav"},
    {"wp_hit", "Sounds\\Hit.wav"},
    {"explosion", "Sounds\\Explosion.wav"},
    {"snd_bossexplosion", "Sounds\\BossExplosion.wav"},
    {"wp_drunkenpod", "Sounds\\Drunkenpod.wav"},
    {"crash", "Sounds\\Crash.wav"},
    {"healthlow", "Sounds\\HealthLow.wav"},
    {"sonar", "Sounds\\Sonar.wav"},
    {"raygun", "Sounds\\UfoBossRay.wav"},
    {"pickupspawn", "Sounds\\PickupSpawn.wav"},
};

constexpr GameSound kMenuSounds[] = {
    {"GUIBuyItem", "Sounds\\Menu\\BuyItem.wav"},
    {"GUIDisabled", "Sounds\\Menu\\Disabled.wav"},
    {"GUIClick", "Sounds\\Menu\\Click.wav"},
};

constexpr TColor4 kDefaultAmbient{0.5f, 0.5f, 0.5f, 0.0f};

} // namespace

// Outer size 618 x 486 on the desktop it was made for; the client area is what is left inside.
TMainForm::TMainForm(app::Component* owner)
    : app::Form(owner, ".T.A.R.N.", 610, 452), DataFolder(app::ExeFolder()) {
  Positioned = true; // at left 0, top 0, unless the window manager decides otherwise
  OpenGL = true;
  OnShow = [this](app::Form&) { FormShow(); };
  OnClose = [this](app::Form&) { FormClose(); };
  OnResize = [this](app::Form&) { FormResize(); };
  OnKeyDown = [this](app::Form&, uint16_t& key, app::ShiftState shift) { FormKeyDown(key, shift); };
  OnKeyUp = [this](app::Form&, uint16_t& key, app::ShiftState shift) { FormKeyUp(key, shift); };
  OnMouseMove = [this](app::Form&, app::ShiftState shift, int x, int y) {
    FormMouseMove(shift, x, y);
  };
}

TMainForm::~TMainForm() {
  delete Game;
  Game = nullptr;
  if (Engine && Engine->Initialized) Engine->Clear(); // buffers back while the device lives
}

void TMainForm::FormShow() {
  IntroActive = false;
  rtl::Randomize();
  InitEngine();
  TimeScale = 1;
  Game = new TTARNGame();
  Game->Host = this;
  Game->Running = false;
  Game->Menu->LoadSettings();
  Game->ApplyResolution();
  Timer->SetEnabled(true);
  StartIntro();
}

void TMainForm::InitEngine() {
  ResizeEnabled = true;
  Engine = new TVessa3D_Engine(this, DataFolder);
  Engine->Init(this, 800, 600, 32);
  // The back buffer takes the window's client area at once, as a resize would: without a
  // window manager no resize event ever comes, and an 800 x 600 buffer scaled into the window
  // shades pixels it never shows.
  if (Handle() &&
      (ClientWidth() != Engine->Screen->Width || ClientHeight() != Engine->Screen->Height))
    FormResize();
  Engine->RunScriptsOnLoad = true;
  Engine->LightmapOnLoad = false;
  Engine->GUIInputHook = false;
  Engine->PlayMusicOnLoad = true;
  Engine->SetRenderOption(roSky, 1);
  Engine->AmbientColor = kDefaultAmbient;
  Timer = new TDravoTimer(this);
  Timer->OnTimer = [this](TDravoTimer&) { DoFrame(); };
  Timer->SetEnabled(false);
  Timer->SetMaxFPS(300);
}

void TMainForm::DoFrame() {
  float d = Timer->Delta;
  // Copied before the update, so that a change of TimeScale inside it cannot give the game and the
  // engine different steps in one frame.
  float s = TimeScale;
  Game->Update(d * s);
  Engine->BeginScene();
  Engine->Frame(d * s);
  Engine->EndScene();
  if (IntroActive) {
    // The intro counts unscaled time. Its load comes after EndScene, so the map is not swapped in
    // the middle of drawing.
    IntroTime -= d;
    if (IntroTime < 0) {
      IntroActive = false;
      LoadOrDefer("Maps\\Menu.map", false, true);
    }
  }
}

void TMainForm::LoadOrDefer(const std::string& mapName, bool isGameLevel, bool showMenu) {
  if (Engine->Loading) {
    // Keys and closes arrive through the messages a load lets through: a nested load would
    // read a second map into the scene being built.
    pendingLoad_ = std::make_unique<PendingLoad>(PendingLoad{mapName, isGameLevel, showMenu});
    return;
  }
  LoadLevel(mapName, isGameLevel);
  if (showMenu) Game->Menu->Show(mmMainMenu, "");
}

void TMainForm::LoadLevel(const std::string& mapName, bool isGameLevel) {
  if (Engine->Loading) {
    pendingLoad_ = std::make_unique<PendingLoad>(PendingLoad{mapName, isGameLevel, false});
    return;
  }
  TimeScale = 1; // a level left while paused (its exit, game over) leaves no pause behind
  Engine->Clear();
  Game->Enemies->Clear();
  Game->Pickups->Clear();
  Game->Effects->Clear();
  Game->Camera->ClearSwitches();
  Game->Weapons->Clear();
  Engine->AmbientColor = kDefaultAmbient;
  Engine->LoadMap(mapName);
  Game->Running = isGameLevel;
  if (isGameLevel) {
    Game->StartLevel();
    Engine->GUI->GUIRoot.FocusedID = -1;
    for (const GameSound& s : kLevelSounds)
      Engine->Sound->AddSound(s.Name, s.File, TVec3{}, 100, "");
  }
  for (const GameSound& s : kMenuSounds) Engine->Sound->AddSound(s.Name, s.File, TVec3{}, 100, "");
  Engine->Sound->LoadPending();
  RunDeferred();
}

void TMainForm::RunDeferred() {
  if (pendingShutdown_) {
    pendingShutdown_ = false;
    pendingLoad_.reset();
    Shutdown();
    return;
  }
  if (!pendingLoad_) return;
  PendingLoad next = *pendingLoad_;
  pendingLoad_.reset();
  LoadLevel(next.MapName, next.IsGameLevel);
  if (next.ShowMenu) Game->Menu->Show(mmMainMenu, "");
}

void TMainForm::StartIntro() {
  // Set before the load, so that Escape pressed during it counts as skipping the intro and parks a
  // request for the menu.
  IntroActive = true;
  IntroTime = 16;
  LoadLevel("Maps\\Intro.map", false);
}

void TMainForm::FormKeyDown(uint16_t& key, app::ShiftState shift) {
  if (!Game) return;
  TPlayerShip& ship = *Game->Player;
  if (!IntroActive) {
    switch (key) {
    case app::vk::Up:
      ship.MoveUp = true;
      break;
    case app::vk::Down:
      ship.MoveDown = true;
      break;
    case app::vk::Left:
      ship.MoveLeft = true;
      break;
    case app::vk::Right:
      ship.MoveRight = true;
      break;
    case app::vk::Space:
      ship.Firing = true;
      break;
    case 'T':
      // Outside a level there is no ship in the scene to drop a bomb from.
      if (Game->Running && ship.Mesh()) ship.DropBomb();
      break;
    case app::vk::Control:
      ship.NextWeapon();
      break;
    case app::vk::Escape:
      if (Game->Running) Game->Menu->Show(mmPause, "");
      break;
    default:
      break;
    }
  } else if (key == app::vk::Escape) {
    IntroActive = false;
    LoadOrDefer("Maps\\Menu.map", false, true);
  }

  switch (key) {
  case app::vk::Return:
    if (shift == app::ssAlt) {
      int w, h;
      app::DesktopSize(w, h);
      SetDisplayMode(!Engine->Screen->FullScreen, w, h);
    }
    break;
  case 'L':
    if (Vessa3DLogForm) {
      Vessa3DLogForm->DebugEnabled = true;
      Vessa3DLogForm->Show();
      Vessa3DLogForm->BringToFront();
    }
    break;
  case 'X':
    ship.Health = 100;
    for (TPlayerItem item :
         {itEnergyScanner, itBooster, itLaser, itRockets, itDrunkenpod, itDevastator})
      ship.Items[item].Count = 1;
    ship.Items[itBombs].Count = 10;
    break;
  case '1':
    ship.AddMoney(100000);
    break;
  case 'P':
    Game->LevelExit.Position.x = 0;
    break;
  default:
    break;
  }
}

// Releases are handled during the intro too, though presses of these keys are not, so a movement
// or fire flag is cleared whenever its key comes up.
void TMainForm::FormKeyUp(uint16_t& key, app::ShiftState) {
  if (!Game) return;
  TPlayerShip& ship = *Game->Player;
  switch (key) {
  case app::vk::Up:
    ship.MoveUp = false;
    break;
  case app::vk::Down:
    ship.MoveDown = false;
    break;
  case app::vk::Left:
    ship.MoveLeft = false;
    break;
  case app::vk::Right:
    ship.MoveRight = false;
    break;
  case app::vk::Space:
    ship.Firing = false;
    break;
  default:
    break;
  }
}

void TMainForm::SetDisplayMode(bool fullScreen, int32_t width, int32_t height) {
  TDravoScreen& screen = *Engine->Screen;
  // Three cases: a change of mode resets the device, a full-screen request in full screen takes
  // the new size, and a windowed request in a window does nothing, as FormResize follows the
  // window.
  if (fullScreen != screen.FullScreen) {
    // Turned off before the reset, so that resize events during the switch leave the full-screen
    // size alone.
    ResizeEnabled = !fullScreen;
    screen.Width = width;
    screen.Height = height;
    screen.FullScreen = fullScreen;
    Engine->ResetDevice();
  } else if (fullScreen) {
    screen.Width = width;
    screen.Height = height;
    Engine->ResetDevice();
  }
}

void TMainForm::FormResize() {
  if (!ResizeEnabled || !Engine || Engine->Screen->FullScreen) return;
  // A minimised window has no client area; the back buffer keeps its size.
  if (ClientWidth() <= 0 || ClientHeight() <= 0) return;
  Engine->Screen->Width = ClientWidth();
  Engine->Screen->Height = ClientHeight();
  Engine->ResetDevice();
}

void TMainForm::FormMouseMove(app::ShiftState, int x, int y) {
  if (!Engine) return;
  int w = ClientWidth(), h = ClientHeight();
  if (w <= 0 || h <= 0) return;
  // The cursor is set in percent of the client area: x 305 in a width of 610 gives 50.
  Engine->GUI->SetCursorPos(float(double(x) / w * 100.0), float(double(y) / h * 100.0));
}

void TMainForm::RenderFrameNow() {
  DoFrame();
}

void TMainForm::PlaySound(const std::string& name) {
  Engine->Sound->PlayByName(name);
}

void TMainForm::FormClose() {
  Shutdown();
}

// Empties the engine but leaves Game alone, which the destructor frees.
void TMainForm::Shutdown() {
  if (!Engine) return;
  if (Engine->Loading) {
    pendingShutdown_ = true; // the load in progress finishes first
    return;
  }
  Engine->ParticleEngine->Clear();
  Engine->ScriptList->RemoveScripts(true);
  Engine->Clear();
}
