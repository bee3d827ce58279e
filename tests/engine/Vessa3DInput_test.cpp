/*
 * Checks how named actions are bound to key numbers, polled and written to the log. Bindings live
 * in the global InputActions, which the input object edits and the tests also read and write
 * directly. Raw events enter through the backend, Update copies their effect into the bindings,
 * and GetAction reports it. The log form is global too, so the fixture installs its own for the
 * duration of a test.
 */
#include <gtest/gtest.h>

#include "engine/Vessa3DInput.h"
#include "engine/Vessa3DLog.h"

#include <SDL.h>

namespace {

struct BindingsFixture : testing::Test {
  app::Form form{nullptr, "main", 100, 100};
  // Takes the address of form, so form must be declared first; it is then also destroyed last.
  TVessa3D_Input in{&form};
  TVessa3DLogForm* log = nullptr;

  void SetUp() override {
    InputActions.clear();
    log = new TVessa3DLogForm(nullptr);
    Vessa3DLogForm = log;
  }
  void TearDown() override {
    InputActions.clear();
    // Cleared before the delete, so the global never points at a destroyed form.
    Vessa3DLogForm = nullptr;
    delete log;
  }
};

} // namespace

TEST_F(BindingsFixture, RebindKeepsOneBindingAndResetsIt) {
  EXPECT_EQ(in.Bind("Fire", 57), 0);
  InputActions[0].Active = true;
  InputActions[0].Axis = 4;
  // Binding a known name returns its existing index and replaces the key; the activity and axis of
  // the old key are dropped with it.
  EXPECT_EQ(in.Bind("Fire", 28), 0);
  ASSERT_EQ(in.Count(), 1);
  EXPECT_EQ(InputActions[0].Key, 28);
  EXPECT_FALSE(InputActions[0].Active);
  EXPECT_EQ(InputActions[0].Axis, 0);
  EXPECT_EQ(in.Bind("fire", 28), 1); // names are case-sensitive
  EXPECT_EQ(in.IndexOf("fire"), 1);
  EXPECT_EQ(in.IndexOf("FIRE"), -1);
}

TEST_F(BindingsFixture, GetAction) {
  in.Bind("X", 2054);
  int32_t axis = 99;
  EXPECT_FALSE(in.GetAction("nothing", axis));
  // An unknown action leaves the caller's variable alone, while a known but idle one sets it to 0.
  // Both return false, so the result has to be checked first.
  EXPECT_EQ(axis, 99);
  EXPECT_FALSE(in.GetAction("X", axis));
  EXPECT_EQ(axis, 0);
  InputActions[0].Axis = -3;
  InputActions[0].Active = true;
  EXPECT_TRUE(in.GetAction("X", axis));
  EXPECT_EQ(axis, -3);
}

TEST_F(BindingsFixture, GetActionAfterAPoll) {
  app::Message m;
  m.Type = app::MsgType::Activate;
  form.Dispatch(m);
  in.Init();
  in.Bind("Look", 2055);
  in.Bind("Fire", 57);
  in.DravoInput->Backend()->MouseMotion(0, -6);
  in.DravoInput->Backend()->KeyScancode(SDL_SCANCODE_SPACE, true);
  in.Update();
  int32_t axis = 0;
  EXPECT_TRUE(in.GetAction("Look", axis));
  EXPECT_EQ(axis, -6);
  EXPECT_TRUE(in.GetAction("Fire", axis));
  EXPECT_EQ(axis, 0);
  // Mouse movement is used up by the poll that reports it, so a second Update without new motion
  // makes the action idle.
  in.Update();
  axis = 5;
  EXPECT_FALSE(in.GetAction("Look", axis)); // no movement: 0 and False
  EXPECT_EQ(axis, 0);
}

TEST_F(BindingsFixture, DeleteKeepsOrder) {
  in.Bind("a", 1);
  in.Bind("b", 2);
  in.Bind("c", 3);
  // Later bindings move down one place, so an index kept from before a deletion may now name
  // another action.
  in.DeleteByName("b");
  ASSERT_EQ(in.Count(), 2);
  EXPECT_EQ(InputActions[0].Action, "a");
  EXPECT_EQ(InputActions[1].Action, "c");
  in.DeleteByName("zzz");
  EXPECT_EQ(in.Count(), 2);
  in.Delete(5); // out of range: nothing
  EXPECT_EQ(in.Count(), 2);
  in.Clear();
  EXPECT_EQ(in.Count(), 0);
}

TEST_F(BindingsFixture, MakeKey) {
  // 65 is the character code of 'A' and 30 its key number. A code without a key gives 0.
  EXPECT_EQ(in.MakeKey(65), 30);
  EXPECT_EQ(in.MakeKey(255), 0);
}

TEST_F(BindingsFixture, ToLogLines) {
  in.ToLog();
  std::vector<std::string> empty = {"LOG> --- Key bindings ---", "LOG> Total of 0 bindings!",
                                    "LOG> --- End bindings ---"};
  EXPECT_EQ(log->Memo1, empty);
  log->Clear();
  in.Bind("Fire", 57);
  // Key 69 has no name to print; its binding is still listed, with empty quotes, and counted.
  in.Bind("Num", 69);
  in.ToLog();
  std::vector<std::string> two = {"LOG> --- Key bindings ---",
                                  "LOG> Action \"Fire\" binded to \"Space\"",
                                  "LOG> Action \"Num\" binded to \"\"", "LOG> Total of 2 bindings!",
                                  "LOG> --- End bindings ---"};
  EXPECT_EQ(log->Memo1, two);
}
