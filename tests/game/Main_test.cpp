/*
 * Drives the main form through its own handlers and frames, from the intro to the menu, and checks
 * the engine, menu and ship state that results. The fixture starts a game in a temporary folder
 * for each test, and its helpers call the form's key handlers directly, so no event loop is
 * involved. The last test builds its own form with a real window and therefore has to undo the
 * global pointers and the device factory itself.
 */
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "tests/support/game_world.h"

namespace {

class MainFormTest : public ::testing::Test, protected GameWorld {
protected:
  MainFormTest() : GameWorld("tarn-main") {}
  void SetUp() override {
    // Both maps hold just the header line. They must exist before StartGame, which already loads
    // the intro.
    for (const char* name : {"Maps/Intro.map", "Maps/Menu.map"})
      WriteFile(name, "Vessa3D v0.1 Alpha (DX9.2005)\r\n");
    StartGame();
  }
  void TearDown() override { Stop(); }
  // The frame time is set by hand, so the time a test lets pass does not depend on the machine's
  // speed.
  void Frame(float d) {
    form->Timer->Delta = d;
    form->DoFrame();
  }
  void Key(uint16_t key, app::ShiftState shift = 0) { form->FormKeyDown(key, shift); }
  void KeyUp(uint16_t key) { form->FormKeyUp(key, 0); }
  const std::string& MapName() { return Engine->MapProperties->FileName; }
};

TEST_F(MainFormTest, StartUpSetsTheEngineUpAndPlaysTheIntro) {
  EXPECT_TRUE(Engine->Initialized);
  EXPECT_TRUE(Engine->RunScriptsOnLoad && Engine->PlayMusicOnLoad);
  EXPECT_FALSE(Engine->LightmapOnLoad || Engine->GUIInputHook);
  EXPECT_TRUE(Engine->Render->Sky);
  EXPECT_FLOAT_EQ(Engine->AmbientColor.r, 0.5f);
  EXPECT_EQ(form->Timer->MaxFPS(), 300);
  EXPECT_TRUE(form->Timer->Enabled());
  EXPECT_TRUE(form->IntroActive);
  EXPECT_EQ(MapName(), "Maps\\Intro.map");
  EXPECT_FALSE(form->Game->Running);
}

TEST_F(MainFormTest, IntroLastsSixteenSecondsOfUnscaledTime) {
  // At this scale the frames below would add up to well under a millisecond of scaled time, so the
  // intro can only end if it counts real time.
  form->TimeScale = 0.00001f;
  // 159 frames of 0.1 s make 15.9 s, just short of the end. The two frames after the check reach
  // 16.1 s, which leaves room for rounding in the float sum.
  for (int i = 0; i < 159; ++i) Frame(0.1f);
  EXPECT_TRUE(form->IntroActive);
  EXPECT_EQ(MapName(), "Maps\\Intro.map");
  Frame(0.1f);
  Frame(0.1f);
  EXPECT_FALSE(form->IntroActive);
  EXPECT_EQ(MapName(), "Maps\\Menu.map");
  EXPECT_EQ(form->Game->Menu->Mode, 0);
}

TEST_F(MainFormTest, EscDuringTheIntroLoadsTheMenuAtOnce) {
  Key(app::vk::Escape);
  EXPECT_FALSE(form->IntroActive);
  EXPECT_EQ(MapName(), "Maps\\Menu.map");
  EXPECT_EQ(form->Game->Menu->Mode, 0);
  // 99 is a value the test plants: if Esc set any mode here, it would be overwritten.
  form->Game->Menu->Mode = 99;
  Key(app::vk::Escape); // no level runs: nothing
  EXPECT_EQ(form->Game->Menu->Mode, 99);
  // Setting the flag is enough to make Esc act as in a level; no level map is loaded.
  form->Game->Running = true;
  Key(app::vk::Escape);
  EXPECT_EQ(form->Game->Menu->Mode, 7);
}

TEST_F(MainFormTest, ShipKeysAreIgnoredDuringTheIntroAndKeyUpAlwaysClears) {
  TPlayerShip& ship = *form->Game->Player;
  // The keys go down without coming up, so a flag set by mistake would still be set at the check.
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
  // Each case compares with the state just before its key press. The one that toggles comes last,
  // which is why the form ends in full screen.
  for (const auto& c : cases) {
    bool before = Engine->Screen->FullScreen;
    Key(app::vk::Return, c.Shift);
    EXPECT_EQ(Engine->Screen->FullScreen != before, c.Toggles) << int(c.Shift);
  }
  EXPECT_TRUE(Engine->Screen->FullScreen);
  EXPECT_FALSE(form->ResizeEnabled);
}

TEST_F(MainFormTest, DeveloperKeysAndMoneySaturates) {
  TPlayerShip& ship = *form->Game->Player;
  // Starting every count at 5 tells the outcomes apart: an untouched slot stays 5, and one that is
  // set becomes 1 or 10, where adding would give 6 or 15.
  for (TPlayerWeapons& w : ship.Items.Slots) w.Count = 5;
  ship.Health = 20;
  Key('X');
  EXPECT_FLOAT_EQ(ship.Health, 100);
  // Every item but the energy module, whose count the shop shows the health in.
  const std::vector<int32_t> want = {5, 1, 1, 10, 1, 1, 1, 1};
  std::vector<int32_t> counts;
  for (int32_t i = TPlayerItems::First; i <= TPlayerItems::Last; ++i)
    counts.push_back(ship.Items[i].Count);
  EXPECT_EQ(counts, want);
  Key('1');
  EXPECT_EQ(ship.Money, 110000); // a new game starts with 10000
  // The key adds 100000, as the step from 10000 to 110000 shows. With 5 left below the int32_t
  // limit the sum would overflow, so the purse must stop at the limit.
  ship.Money = std::numeric_limits<int32_t>::max() - 5;
  Key('1');
  EXPECT_EQ(ship.Money, std::numeric_limits<int32_t>::max());
  form->Game->LevelExit.Position.x = 500;
  Key('P');
  EXPECT_FLOAT_EQ(form->Game->LevelExit.Position.x, 0);
}

TEST_F(MainFormTest, LKeyShowsTheLogWithDebugLines) {
  Key('L');
  EXPECT_TRUE(Vessa3DLogForm->DebugEnabled);
  EXPECT_TRUE(Vessa3DLogForm->Visible());
}

TEST_F(MainFormTest, AMapChangeAskedForDuringALoadWaitsForIt) {
  Engine->Loading = true; // as inside a load that pumps messages
  // Esc asks for the menu map, but the map name must not change while the engine is loading.
  Key(app::vk::Escape);
  EXPECT_EQ(MapName(), "Maps\\Intro.map");
  Engine->Loading = false;
  form->LoadLevel("Maps\\Intro.map", false); // the outer load finishes, then the deferred one
  EXPECT_EQ(MapName(), "Maps\\Menu.map");
  EXPECT_EQ(form->Game->Menu->Mode, 0);
}

TEST_F(MainFormTest, ZeroClientSizeIsHarmless) {
  form->SetClientSize(0, 0);
  // Nothing is checked after the mouse move: it only has to return with a client area of 0 x 0.
  form->FormMouseMove(0, 10, 10);
  int w = Engine->Screen->Width;
  form->FormResize();
  EXPECT_EQ(Engine->Screen->Width, w);
}

// Without a window manager no resize event ever comes: the back buffer takes the window's client
// area when the engine starts, through a device reset as a resize would. A form without a
// window (as above) keeps the engine's 800 x 600.
TEST(MainFormWindowTest, TheBackBufferTakesTheClientAreaAtStart) {
  if (!app::App().Initialize()) GTEST_SKIP() << "no video driver";
  auto dir = NewTempFolder("tarn-main-window");
  std::filesystem::create_directories(dir / "Maps");
  // The screen owns the device through the returned unique_ptr. This raw pointer only looks at it
  // and must not be used once the engine is deleted.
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
    // If the client area were 800 wide, the checks below could not tell a resized back buffer from
    // the default one.
    EXPECT_NE(w, 800);
    EXPECT_EQ(Engine->Screen->Width, w);
    EXPECT_EQ(Engine->Screen->Height, h);
    ASSERT_NE(device, nullptr);
    // The device is created with the screen's first size, so exactly one reset brings it to the
    // client area.
    EXPECT_EQ(device->Resets, 1);
    EXPECT_EQ(device->Params().Width, w);
    EXPECT_EQ(device->Params().Height, h);
  }
  // Read before the form is deleted. The skip itself waits until after the clean-up, because
  // GTEST_SKIP returns from the test at once.
  bool made = form->Handle() != nullptr;
  delete form;
  MainForm = nullptr;
  delete Engine;
  Vessa3DLogForm = nullptr;
  // The factory captures the local device pointer by reference, so it must not outlive this test.
  TDravoScreen::SetDeviceFactory(nullptr);
  std::filesystem::remove_all(dir);
  if (!made) GTEST_SKIP() << "no window";
}

} // namespace
