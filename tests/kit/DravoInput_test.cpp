/*
 * Checks how key and mouse events become the Active and Axis values of the InputActions list, and
 * covers creation defaults, focus changes, joystick setup and the key tables. The input object
 * hooks into the messages of the form that owns it, so tests send Activate, Deactivate and
 * Recreate through the form. A polling test adds entries, feeds events to the backend, calls
 * Update and then reads the entries. InputActions outlives a single test, so the fixture empties
 * it before and after.
 */
#include <gtest/gtest.h>

#include "kit/DravoInput.h"

#include <SDL.h>

#include "platform/gfx/null_device.h"

namespace {

struct InputFixture : testing::Test {
  app::Form form{nullptr, "input", 100, 100};
  TDravoInput* di = new TDravoInput(&form); // owned by the form

  void SetUp() override {
    InputActions.clear();
    InputActions.reserve(16); // the tests hold references to entries
    // The form is activated before Initialize because devices cannot be acquired while it is
    // inactive, as the focus test below shows.
    Activate();
    di->Initialize();
    // The mouse starts disabled, unlike the keyboard, so the mouse tests depend on this line.
    di->Mouse()->SetEnabled(true);
  }
  void TearDown() override { InputActions.clear(); }
  void Activate() {
    app::Message m;
    m.Type = app::MsgType::Activate;
    form.Dispatch(m);
  }
  void Deactivate() {
    app::Message m;
    m.Type = app::MsgType::Deactivate;
    form.Dispatch(m);
  }
  // The returned reference is valid until the list is cleared or grows past its 16 reserved
  // entries.
  TVessa3D_InputActions& Add(const std::string& name, int32_t key) {
    InputActions.push_back({name, key, false, 0});
    return InputActions.back();
  }
  input::Backend& Dev() { return *di->Backend(); }
};

} // namespace

TEST(DravoInput, NeedsAFormInItsOwnerChain) {
  app::Component plain(nullptr);
  try {
    TDravoInput di(&plain);
    FAIL();
  } catch (const EDravoInput& e) {
    EXPECT_STREQ(e.what(), "DravoInput: No Form present!");
  }
  // The constructor throws after the base class has been given its owner. Nothing of the failed
  // object may remain in the owner's list, or the owner would later reach a destroyed component.
  EXPECT_TRUE(plain.Components.empty());
  app::Form form(nullptr, "f", 10, 10);
  // The form need not be the direct owner; the search goes up through the component in between.
  app::Component middle(&form);
  TDravoInput ok(&middle);
  EXPECT_EQ(ok.OwnerForm(), &form);
}

TEST(DravoInput, CreatedState) {
  app::Form form(nullptr, "f", 10, 10);
  TDravoInput di(&form);
  EXPECT_FALSE(di.Initialized());
  EXPECT_TRUE(di.Keyboard()->Enabled());
  EXPECT_FALSE(di.Mouse()->Enabled());
  EXPECT_FALSE(di.Joystick()->Enabled());
  EXPECT_TRUE(di.Keyboard()->ForegroundOnly());
  EXPECT_FALSE(di.Keyboard()->Exclusive());
  // The values are key codes as listed in the KeyNames test: 57 is Space, 1 is Esc and 0 means no
  // key.
  const int32_t* a = di.Keyboard()->Assigns;
  EXPECT_EQ(a[0], 200);
  EXPECT_EQ(a[4], 57);
  EXPECT_EQ(a[6], 28);
  EXPECT_EQ(a[7], 0);
  EXPECT_EQ(a[30], 1);
  EXPECT_EQ(a[31], 56);
  EXPECT_EQ(di.Joystick()->DeadZoneX(), 20);
  EXPECT_EQ(di.Joystick()->RangeY(), 1000);
  EXPECT_TRUE(di.Joystick()->Autocenter());
  ASSERT_EQ(di.Joysticks().size(), 1u);
}

TEST_F(InputFixture, KeyBindingFollowsTheKey) {
  // Two entries share one key and both must follow it, so the search may not stop at the first
  // match.
  auto& a = Add("Fire", 57);
  auto& b = Add("Fire2", 57);
  Dev().KeyScancode(SDL_SCANCODE_SPACE, true);
  di->Update();
  EXPECT_TRUE(InputActions[0].Active);
  EXPECT_TRUE(InputActions[1].Active);
  EXPECT_EQ(a.Axis, 0);
  Dev().KeyScancode(SDL_SCANCODE_SPACE, false);
  di->Update();
  EXPECT_FALSE(a.Active);
  EXPECT_FALSE(b.Active);
}

TEST_F(InputFixture, MouseCodes) {
  // Axis receives the movement even when the direction is wrong for the code: 2049 with dx 5 gives
  // Axis 5 but stays inactive. Codes 2054 to 2056 accept both directions.
  struct Case {
    int32_t Key;
    int dx, dy, dz;
    bool Active;
    int32_t Axis;
  } cases[] = {
      {2048, 5, 0, 0, true, 5},   {2049, 5, 0, 0, false, 5},  {2049, -3, 0, 0, true, -3},
      {2050, 0, 4, 0, true, 4},   {2051, 0, 4, 0, false, 4},  {2052, 0, 0, 1, true, 1},
      {2053, 0, 0, -1, true, -1}, {2054, -2, 0, 0, true, -2}, {2055, 0, 0, 0, false, 0},
      {2056, 0, 0, 2, true, 2},
  };
  for (const Case& c : cases) {
    InputActions.clear();
    Add("a", c.Key);
    // Movement counts for one poll. After a row with dx 5, a row with dx -3 must report -3 and not
    // the sum, 2.
    Dev().MouseMotion(c.dx, c.dy);
    Dev().Wheel(c.dz);
    di->Update();
    EXPECT_EQ(InputActions[0].Active, c.Active) << c.Key;
    EXPECT_EQ(InputActions[0].Axis, c.Axis) << c.Key;
  }
}

TEST_F(InputFixture, MouseButtonsKeepTheirAxis) {
  auto& b1 = Add("b1", 2057);
  auto& b4 = Add("b4", 2060);
  // The value 7 is a marker: button codes set Active but leave Axis alone.
  b1.Axis = 7;
  Dev().MouseButton(1, true);
  di->Update();
  EXPECT_TRUE(b1.Active);
  EXPECT_FALSE(b4.Active);
  EXPECT_EQ(b1.Axis, 7);
  Dev().MouseButton(1, false);
  Dev().MouseButton(4, true);
  di->Update();
  EXPECT_FALSE(b1.Active);
  EXPECT_TRUE(b4.Active);
}

TEST_F(InputFixture, CodesOutsideTheRangesAreNotTouched) {
  // The codes lie around the two handled ranges: 256 is just above the keyboard codes and 2061
  // just above the last mouse button, 2060. The preset Active and Axis show whether an entry was
  // written to.
  for (int32_t key : {-1, 256, 1999, 2000, 2061, 100000}) {
    InputActions.clear();
    InputActions.reserve(16);
    auto& a = Add("x", key);
    a.Active = true;
    a.Axis = 3;
    Dev().MouseMotion(1, 1);
    di->Update();
    EXPECT_TRUE(a.Active) << key;
    EXPECT_EQ(a.Axis, 3) << key;
  }
}

TEST_F(InputFixture, KeyHeldAcrossFocusLossStaysActiveUntilAPollSucceeds) {
  auto& a = Add("Fire", 57);
  Dev().KeyScancode(SDL_SCANCODE_SPACE, true);
  di->Update();
  ASSERT_TRUE(a.Active);
  Deactivate();
  di->Update(); // lost: tries to acquire, fails
  EXPECT_TRUE(a.Active);
  di->Update();
  EXPECT_TRUE(a.Active);
  Activate(); // the hook acquires again
  di->Update();
  // No release was sent, yet the key reads as up: the state starts empty after the focus loss, and
  // a new press is needed.
  EXPECT_FALSE(a.Active);
  Dev().KeyScancode(SDL_SCANCODE_SPACE, true);
  di->Update();
  EXPECT_TRUE(a.Active);
}

TEST_F(InputFixture, RecreateInitialisesAgain) {
  di->Finalize();
  EXPECT_FALSE(di->Initialized());
  app::Message m;
  m.Type = app::MsgType::Recreate;
  form.Dispatch(m);
  EXPECT_TRUE(di->Initialized());
  EXPECT_TRUE(di->Keyboard()->Initialized());
}

TEST_F(InputFixture, OneJoystickPerControllerAcrossInitialisations) {
  input::SetControllerCountOverride(2);
  // The setting is made on the first joystick before Initialize creates the second, which takes
  // over the dead zone of 55.
  di->Joystick()->SetDeadZone(0, 55);
  di->Initialize();
  ASSERT_EQ(di->Joysticks().size(), 2u);
  EXPECT_EQ(di->Joysticks()[0]->ControllerIndex(), 0);
  EXPECT_EQ(di->Joysticks()[1]->ControllerIndex(), 1);
  EXPECT_EQ(di->Joysticks()[1]->DeadZoneX(), 55);
  EXPECT_FALSE(di->Joysticks()[1]->Enabled());
  di->Initialize();
  EXPECT_EQ(di->Joysticks().size(), 2u);
  // The override outlives this test, so it is put back to -1. The next Initialize also shows the
  // list shrinking.
  input::SetControllerCountOverride(-1);
  di->Initialize();
  EXPECT_EQ(di->Joysticks().size(), 1u);
}

TEST(DravoInput, JoystickSetterLimits) {
  app::Form form(nullptr, "f", 10, 10);
  TDravoInput di(&form);
  TJoystick* j = di.Joystick();
  // Axes are chosen by byte offset: 0 is X, 4 is Y and 8 is Z. A negative range becomes 0 and a
  // dead zone is cut to 100.
  j->SetRange(4, -5);
  EXPECT_EQ(j->RangeY(), 0);
  j->SetDeadZone(8, 300);
  EXPECT_EQ(j->DeadZoneZ(), 100);
  // Offset 80 belongs to no axis, so the setter ignores it and the getters return 0 for such
  // offsets.
  j->SetRange(80, 5);
  EXPECT_EQ(j->Range(80), 0);
  EXPECT_EQ(j->DeadZone(-1), 0);
}

TEST(DravoInput, DestroyedBeforeItsFormRemovesItsHook) {
  app::Form form(nullptr, "f", 10, 10);
  {
    // The inner block ends the input object's life while the form lives on, so its destructor has
    // to take the hook off the form.
    TDravoInput di(&form);
    EXPECT_EQ(form.HookCount(), 1u);
  }
  EXPECT_EQ(form.HookCount(), 0u);
  app::Message m;
  m.Type = app::MsgType::Activate;
  form.Dispatch(m); // and nothing runs for it (the sanitizer build catches a freed one)
}

TEST(DravoInput, KeyNames) {
  struct Case {
    int32_t Code;
    const char* Name;
  } cases[] = {
      {0, "None"},
      {1, "Esc"},
      {2, "1"},
      {11, "0"},
      {12, "-"},
      {14, "Backspace"},
      {39, ";"},
      {40, "Apostrophe"},
      {41, "Grave"},
      {43, "Backslash"},
      {55, "NUM *"},
      {57, "Space"},
      {68, "F10"},
      {69, ""},
      {70, ""},
      {83, "NUM ,"},
      {84, ""},
      {86, "OEM_102"},
      {88, "F12"},
      {102, "F15"},
      {156, "NUM Enter"},
      {161, "Calculator"},
      {183, "SysRQ"},
      {197, ""},
      {211, "Delete"},
      {219, ""},
      {2048, "Mouse X-axis positive"},
      {2053, "Mouse Z-axis negative"},
      {2054, "Mouse X-axis"},
      {2060, "Mouse button 4"},
      {2061, ""},
      {-1, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(KeyName(c.Code), c.Name) << c.Code;
}

TEST(DravoInput, VirtualKeyToDIK) {
  struct Case {
    int32_t Vk, Code;
  } cases[] = {
      {65, 30},  {90, 44},   {48, 11},   {49, 2},   {57, 10},  {8, 14},   {12, 76},
      {13, 28},  {27, 1},    {32, 57},   {46, 211}, {91, 219}, {96, 82},  {97, 79},
      {105, 73}, {106, 55},  {111, 181}, {112, 59}, {121, 68}, {122, 87}, {123, 88},
      {144, 69}, {165, 184}, {186, 26},  {187, 27}, {191, 43}, {192, 39}, {219, 12},
      {220, 41}, {222, 40},  {0, 0},     {255, 0},  {108, 0},  {-5, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(VirtualKeyToDIK(c.Vk), c.Code) << c.Vk;
  int listed = 0;
  for (int vk = 0; vk < 256; ++vk) listed += VirtualKeyToDIK(vk) != 0;
  // The table above is a sample; this count also catches an entry added or lost elsewhere among
  // the 256 keys.
  EXPECT_EQ(listed, 105);
  int named = 0;
  for (int code = 0; code < 2100; ++code) named += !KeyName(code).empty();
  // The loop reaches past the mouse codes, so they are counted too, as is code 0, whose name is
  // "None" and not empty.
  EXPECT_EQ(named, 117);
}

TEST(DravoInput, TheScreenInitialisesItWithEveryDevice) {
  TDravoScreen::SetDeviceFactory([](TDravoScreen&) { return std::make_unique<gfx::NullDevice>(); });
  app::Form form(nullptr, "f", 10, 10);
  auto* di = new TDravoInput(&form);
  auto* screen = new TDravoScreen(&form);
  screen->SetWindow(&form);
  ASSERT_EQ(screen->CreateDevice(), 0);
  EXPECT_TRUE(di->Initialized());
  EXPECT_TRUE(di->Keyboard()->Initialized());
  // Finalizing first makes the next check meaningful: it is the screen's Reset that initialises
  // the input again.
  di->Finalize();
  screen->Reset();
  EXPECT_TRUE(di->Initialized());
  TDravoScreen::SetDeviceFactory(nullptr);
}
