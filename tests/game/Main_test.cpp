#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <limits>

#include "engine/Vessa3DEngine.h"
#include "engine/Vessa3DLog.h"
#include "game/Main.h"
#include "platform/gfx/null_device.h"
#include "tests/support/temp_folder.h"

namespace {

class MainFormTest : public ::testing::Test {
protected:
  void SetUp() override {
    dir_ = NewTempFolder("tarn-main");
    std::filesystem::create_directories(dir_ / "Maps");
    for (const char* name : {"Intro.map", "Menu.map"})
      std::ofstream(dir_ / "Maps" / name, std::ios::binary) << "Vessa3D v0.1 Alpha (DX9.2005)\r\n";
    TDravoScreen::SetDeviceFactory(
        [](TDravoScreen&) { return std::make_unique<gfx::NullDevice>(); });
    log_ = std::make_unique<TVessa3DLogForm>(nullptr);
    Vessa3DLogForm = log_.get();
    form_ = new TMainForm(nullptr);
    form_->DataFolder = dir_.string();
    MainForm = form_;
    form_->FormShow();
  }
  void TearDown() override {
    // As in the program: the window frees the game, then the engine goes.
    delete form_;
    MainForm = nullptr;
    delete Engine;
    Vessa3DLogForm = nullptr;
    TDravoScreen::SetDeviceFactory(nullptr);
    std::filesystem::remove_all(dir_);
  }
  void Frame(float d) {
    form_->Timer->Delta = d;
    form_->DoFrame();
  }
  void Key(uint16_t key, app::ShiftState shift = 0) { form_->FormKeyDown(key, shift); }
  void KeyUp(uint16_t key) { form_->FormKeyUp(key, 0); }
  const std::string& MapName() { return Engine->MapProperties->FileName; }

  std::filesystem::path dir_;
  std::unique_ptr<TVessa3DLogForm> log_;
  TMainForm* form_ = nullptr;
};

TEST_F(MainFormTest, StartUpSetsTheEngineUpAndPlaysTheIntro) {
  EXPECT_TRUE(Engine->Initialized);
  EXPECT_TRUE(Engine->RunScriptsOnLoad && Engine->PlayMusicOnLoad);
  EXPECT_FALSE(Engine->LightmapOnLoad || Engine->GUIInputHook);
  EXPECT_TRUE(Engine->Render->Sky);
  EXPECT_FLOAT_EQ(Engine->AmbientColor.r, 0.5f);
  EXPECT_EQ(form_->Timer->MaxFPS(), 300);
  EXPECT_TRUE(form_->Timer->Enabled());
  EXPECT_TRUE(form_->IntroActive);
  EXPECT_EQ(MapName(), "Maps\\Intro.map");
  EXPECT_FALSE(form_->Game->Running);
}

TEST_F(MainFormTest, IntroLastsSixteenSecondsOfUnscaledTime) {
  form_->TimeScale = 0.00001f;
  for (int i = 0; i < 159; ++i) Frame(0.1f);
  EXPECT_TRUE(form_->IntroActive);
  EXPECT_EQ(MapName(), "Maps\\Intro.map");
  Frame(0.1f);
  Frame(0.1f);
  EXPECT_FALSE(form_->IntroActive);
  EXPECT_EQ(MapName(), "Maps\\Menu.map");
  EXPECT_EQ(form_->Game->Menu->Mode, 0);
}

TEST_F(MainFormTest, EscDuringTheIntroLoadsTheMenuAtOnce) {
  Key(app::vk::Escape);
  EXPECT_FALSE(form_->IntroActive);
  EXPECT_EQ(MapName(), "Maps\\Menu.map");
  EXPECT_EQ(form_->Game->Menu->Mode, 0);
  form_->Game->Menu->Mode = 99;
  Key(app::vk::Escape); // no level runs: nothing
  EXPECT_EQ(form_->Game->Menu->Mode, 99);
  form_->Game->Running = true;
  Key(app::vk::Escape);
  EXPECT_EQ(form_->Game->Menu->Mode, 7);
}

TEST_F(MainFormTest, ShipKeysAreIgnoredDuringTheIntroAndKeyUpAlwaysClears) {
  TPlayerShip& ship = *form_->Game->Player;
  for (uint16_t k : {app::vk::Up, app::vk::Down, app::vk::Left, app::vk::Right, app::vk::Space})
    Key(k);
  EXPECT_FALSE(ship.MoveUp || ship.MoveDown || ship.MoveLeft || ship.MoveRight || ship.Firing);
  Key(app::vk::Escape);
  struct Case {
    uint16_t Key;
    bool TPlayerShip::*Flag;
  } cases[] = {{app::vk::Up, &TPlayerShip::MoveUp},
               {app::vk::Down, &TPlayerShip::MoveDown},
               {app::vk::Left, &TPlayerShip::MoveLeft},
               {app::vk::Right, &TPlayerShip::MoveRight},
               {app::vk::Space, &TPlayerShip::Firing}};
  for (const auto& c : cases) {
    Key(c.Key);
    EXPECT_TRUE(ship.*c.Flag) << c.Key;
    KeyUp(c.Key);
    EXPECT_FALSE(ship.*c.Flag) << c.Key;
  }
}

TEST_F(MainFormTest, AltEnterNeedsAltAlone) {
  struct Case {
    app::ShiftState Shift;
    bool Toggles;
  } cases[] = {{0, false},
               {app::ssAlt | app::ssShift, false},
               {app::ssAlt | app::ssCtrl, false},
               {app::ssAlt, true}};
  for (const auto& c : cases) {
    bool before = Engine->Screen->FullScreen;
    Key(app::vk::Return, c.Shift);
    EXPECT_EQ(Engine->Screen->FullScreen != before, c.Toggles) << int(c.Shift);
  }
  EXPECT_TRUE(Engine->Screen->FullScreen);
  EXPECT_FALSE(form_->ResizeEnabled);
}

TEST_F(MainFormTest, DeveloperKeysAndMoneySaturates) {
  TPlayerShip& ship = *form_->Game->Player;
  Key('X');
  EXPECT_FLOAT_EQ(ship.Health, 100);
  EXPECT_EQ(ship.Items[-1].Count, 10);
  EXPECT_EQ(ship.Items[3].Count, 1);
  Key('1');
  EXPECT_EQ(ship.Money, 110000); // a new game starts with 10000
  ship.Money = std::numeric_limits<int32_t>::max() - 5;
  Key('1');
  EXPECT_EQ(ship.Money, std::numeric_limits<int32_t>::max());
  form_->Game->LevelExit.Position.x = 500;
  Key('P');
  EXPECT_FLOAT_EQ(form_->Game->LevelExit.Position.x, 0);
}

TEST_F(MainFormTest, LKeyShowsTheLogWithDebugLines) {
  Key('L');
  EXPECT_TRUE(Vessa3DLogForm->DebugEnabled);
  EXPECT_TRUE(Vessa3DLogForm->Visible());
}

TEST_F(MainFormTest, AMapChangeAskedForDuringALoadWaitsForIt) {
  Engine->Loading = true; // as inside a load that pumps messages
  Key(app::vk::Escape);
  EXPECT_EQ(MapName(), "Maps\\Intro.map");
  Engine->Loading = false;
  form_->LoadLevel("Maps\\Intro.map", false); // the outer load finishes, then the deferred one
  EXPECT_EQ(MapName(), "Maps\\Menu.map");
  EXPECT_EQ(form_->Game->Menu->Mode, 0);
}

TEST_F(MainFormTest, ZeroClientSizeIsHarmless) {
  form_->SetClientSize(0, 0);
  form_->FormMouseMove(0, 10, 10);
  int w = Engine->Screen->Width;
  form_->FormResize();
  EXPECT_EQ(Engine->Screen->Width, w);
}

// Without a window manager no resize event ever comes: the back buffer takes the window's client
// area when the engine starts, through a device reset as a resize would. A form without a
// window (as above) keeps the engine's 800 x 600.
TEST(MainFormWindowTest, TheBackBufferTakesTheClientAreaAtStart) {
  if (!app::App().Initialize()) GTEST_SKIP() << "no video driver";
  auto dir = NewTempFolder("tarn-main-window");
  std::filesystem::create_directories(dir / "Maps");
  gfx::NullDevice* device = nullptr;
  TDravoScreen::SetDeviceFactory([&device](TDravoScreen& s) {
    gfx::PresentParams p;
    p.Width = s.Width;
    p.Height = s.Height;
    auto d = std::make_unique<gfx::NullDevice>(p);
    device = d.get();
    return d;
  });
  auto log = std::make_unique<TVessa3DLogForm>(nullptr);
  Vessa3DLogForm = log.get();
  auto* form = new TMainForm(nullptr);
  form->DataFolder = dir.string();
  form->OpenGL = false; // the null device draws nothing into it
  MainForm = form;
  if (form->CreateHandle()) {
    form->FormShow();
    const int w = form->ClientWidth(), h = form->ClientHeight();
    EXPECT_NE(w, 800);
    EXPECT_EQ(Engine->Screen->Width, w);
    EXPECT_EQ(Engine->Screen->Height, h);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->Resets, 1);
    EXPECT_EQ(device->Params().Width, w);
    EXPECT_EQ(device->Params().Height, h);
  }
  bool made = form->Handle() != nullptr;
  delete form;
  MainForm = nullptr;
  delete Engine;
  Vessa3DLogForm = nullptr;
  TDravoScreen::SetDeviceFactory(nullptr);
  std::filesystem::remove_all(dir);
  if (!made) GTEST_SKIP() << "no window";
}

} // namespace
