/*
 * Drives the GUI root, its panels and its controls with simulated mouse, key and character input
 * and checks who receives it. The RootFixture tests send messages through a rig that also records
 * what the window gets to see, and they read clicks back as entries in the window's Statuses.
 * Message timing matters there, because close moves are thinned out and close presses form a
 * double click. The DravoGUIPanel tests need no rig: they build components under a bare root and
 * call them directly.
 */
#include <gtest/gtest.h>

#include "engine/DravoGUI2.h"
#include "gui_test_support.h"

namespace {

// A window at (10, 10), 50 x 50, with two push buttons side by side.
struct RootFixture : testing::Test {
  GuiRig rig;
  TVessa3D_GUIWindow* win = nullptr;
  TDravoButton* a = nullptr;
  TDravoButton* b = nullptr;
  TDravoGUI& root() { return rig.gui->GUIRoot; }

  void SetUp() override {
    win = rig.gui->AddWindow("Menu", "", 10, 10, 50, 50, false);
    win->AddComponent(0, "A", 5, 5, 20, 10, "", "");  // 15..35 x 15..25
    win->AddComponent(0, "B", 25, 5, 20, 10, "", ""); // 35..55 x 15..25
    // The casts are unchecked, so the two AddComponent calls above must create push buttons in
    // this order. Positions are relative to the window: 10 + 5 puts A at 15.
    a = static_cast<TDravoButton*>(win->Panel->Components[0]);
    b = static_cast<TDravoButton*>(win->Panel->Components[1]);
  }
};

} // namespace

TEST_F(RootFixture, CreatedState) {
  TDravoGUI fresh(nullptr);
  EXPECT_EQ(fresh.HoverID, -1);
  EXPECT_EQ(fresh.PressedID, 0);
  EXPECT_EQ(fresh.FocusedID, 0);
  // The list starts with one entry, so the first id handed out, 1, matches its position in the
  // list.
  EXPECT_EQ(fresh.NextID, 1);
  ASSERT_EQ(fresh.Components.size(), 1u);
  fresh.Activate(); // no screen: nothing
  EXPECT_FALSE(fresh.Active);
}

TEST_F(RootFixture, IdsArePositionsInTheRootsList) {
  EXPECT_EQ(root().Components[size_t(a->Id)], a);
  EXPECT_EQ(root().Components[size_t(b->Id)], b);
  EXPECT_EQ(b->Id, a->Id + 1);
}

TEST_F(RootFixture, HoverEntersAndLeaves) {
  std::vector<std::string> events;
  a->OnMouseEnter = [&](TDravoGUIComponent*) { events.push_back("enter A"); };
  a->OnMouseLeave = [&](TDravoGUIComponent*) { events.push_back("leave A"); };
  b->OnMouseEnter = [&](TDravoGUIComponent*) { events.push_back("enter B"); };
  EXPECT_TRUE(rig.Move(20, 20));
  EXPECT_EQ(root().HoverID, a->Id);
  // Still inside A, so this must not fire a second enter event.
  rig.Move(21, 20);
  rig.Move(40, 20);
  EXPECT_EQ(root().HoverID, b->Id);
  rig.Move(90, 90);
  // Leaving everything gives 0, not the -1 of a root that has seen no mouse yet.
  EXPECT_EQ(root().HoverID, 0);
  std::vector<std::string> want = {"enter A", "leave A", "enter B"};
  EXPECT_EQ(events, want);
}

TEST_F(RootFixture, ClickInsideRecordsOneStatusAndTakesFocus) {
  rig.Click(20, 20);
  EXPECT_EQ(win->GetStatus("A"), 1);
  // B has no entry at all; GetStatus answers 0 for a missing one, as the single status below
  // confirms.
  EXPECT_EQ(win->GetStatus("B"), 0);
  EXPECT_EQ(root().FocusedID, a->Id);
  EXPECT_EQ(root().PressedID, -1);
  EXPECT_EQ(win->Statuses.size(), 1u);
}

TEST_F(RootFixture, ReleaseOutsideThePressedButtonIsNoClick) {
  int ups = 0;
  // The release goes to the button under the mouse, B, although A was pressed. The rig's button 1
  // reaches handlers as 0.
  b->OnMouseUp = [&](TDravoGUI*, uint8_t button, app::ShiftState, int32_t x, int32_t y) {
    ++ups;
    EXPECT_EQ(button, 0);
    EXPECT_EQ(x, 40);
    EXPECT_EQ(y, 20);
  };
  rig.Move(20, 20);
  rig.Button(1, true);
  rig.Move(40, 20);
  rig.Button(1, false);
  EXPECT_TRUE(win->Statuses.empty());
  EXPECT_EQ(ups, 1);
  EXPECT_EQ(root().PressedID, -1);
}

TEST_F(RootFixture, RightReleaseFiresMouseUpAndNoClick) {
  int ups = 0;
  // The rig's button 2 arrives as 1, and the shift state no longer contains the button just
  // released.
  a->OnMouseUp = [&](TDravoGUI*, uint8_t button, app::ShiftState shift, int32_t, int32_t) {
    ++ups;
    EXPECT_EQ(button, 1);
    EXPECT_EQ(shift & app::ssRight, 0);
  };
  rig.Move(20, 20);
  rig.Button(1, true);
  rig.Button(2, true);
  rig.Button(2, false);
  EXPECT_EQ(ups, 1);
  EXPECT_TRUE(win->Statuses.empty());
  EXPECT_TRUE(root().LeftButton);
  EXPECT_FALSE(root().RightButton);
}

TEST_F(RootFixture, DoubleClickCountsOnce) {
  int dbl = 0;
  a->OnDblClick = [&](TDravoGUIComponent*) { ++dbl; };
  rig.Move(20, 20);
  // The second press follows the first by 50 + 50 = 100 ms. The two press and release pairs
  // together leave one status, not two.
  rig.Button(1, true, -1, -1, 100);
  rig.Button(1, false, -1, -1, 50);
  rig.Button(1, true, -1, -1, 50); // within the double-click time: a double click
  EXPECT_EQ(dbl, 1);
  rig.Button(1, false, -1, -1, 50);
  EXPECT_EQ(win->Statuses.size(), 1u);
  // Slow presses are single clicks.
  rig.Button(1, true, -1, -1, 600);
  rig.Button(1, false, -1, -1, 50);
  rig.Button(1, true, -1, -1, 600);
  rig.Button(1, false, -1, -1, 50);
  EXPECT_EQ(dbl, 1);
  // One status from the double click and one from each of the two slow clicks, whose presses lie
  // 650 ms apart.
  EXPECT_EQ(win->Statuses.size(), 3u);
}

TEST_F(RootFixture, EnterAndSpaceClickTheFocusedButton) {
  rig.Click(20, 20);
  rig.windowSaw.clear();
  EXPECT_FALSE(rig.Key(app::vk::Return)); // the window sees key-downs as well
  EXPECT_FALSE(rig.Key(app::vk::Space));
  EXPECT_FALSE(rig.Key('X'));
  // The mouse click, Return and Space give one each; X gives none.
  EXPECT_EQ(win->Statuses.size(), 3u);
  EXPECT_TRUE(rig.Text(" "));
  EXPECT_EQ(win->Statuses.size(), 3u); // characters click nothing
  std::vector<app::MsgType> saw = {app::MsgType::KeyDown, app::MsgType::KeyDown,
                                   app::MsgType::KeyDown};
  EXPECT_EQ(rig.windowSaw, saw); // and never the character
}

TEST_F(RootFixture, NoFocusNoKeys) {
  for (int32_t id : {0, -1}) {
    root().FocusedID = id;
    rig.Key(app::vk::Return);
    EXPECT_TRUE(win->Statuses.empty());
  }
  // Far past the end of the root's list, so the id cannot be used as an index without a range
  // check.
  root().FocusedID = 9999; // no such component
  rig.Key(app::vk::Return);
  EXPECT_TRUE(win->Statuses.empty());
}

TEST_F(RootFixture, MovesWithin10msAreLeftToTheWindow) {
  rig.windowSaw.clear();
  EXPECT_TRUE(rig.Move(20, 20, 20));
  // Skipped: the position and the hovered button stay those of the previous move, and the window
  // gets the message instead.
  EXPECT_FALSE(rig.Move(40, 20, 5));
  EXPECT_FLOAT_EQ(root().MouseX, 20);
  EXPECT_EQ(root().HoverID, a->Id);
  EXPECT_EQ(rig.windowSaw, std::vector<app::MsgType>{app::MsgType::MouseMove});
  // Comes 10 ms after the skipped move and 15 ms after the last one handled, which is enough to be
  // taken.
  EXPECT_TRUE(rig.Move(41, 20, 10));
  EXPECT_EQ(root().HoverID, b->Id);
}

TEST_F(RootFixture, TheHoverLookFollowsSlowAndFastMoves) {
  // As the game's window does with the moves the GUI leaves to it.
  rig.form.OnMouseMove = [&](app::Form&, app::ShiftState, int x, int y) {
    // Scales window pixels to GUI units, so pixel (320, 120) becomes (40, 20).
    rig.gui->SetCursorPos(float(x) / 8, float(y) / 6);
  };
  struct Step {
    float x, y;
    uint32_t afterMs;
    bool taken; // by the GUI, not the window
  };
  // clang-format off
  const Step steps[] = {
      {20, 20, 20, true},  // slow: each one taken
      {40, 20, 30, true},
      {41, 21, 2,  false}, // fast: thinned out, left to the window
      {20, 20, 3,  false},
      {90, 90, 30, true},
      {21, 21, 11, true},
  };
  // clang-format on
  for (const Step& s : steps) {
    EXPECT_EQ(rig.Move(s.x, s.y, s.afterMs), s.taken) << s.x << ", " << s.y;
    // The cursor must match whichever side took the move: the GUI itself or the window's handler
    // above.
    EXPECT_FLOAT_EQ(rig.gui->CursorX, s.x);
    EXPECT_FLOAT_EQ(rig.gui->CursorY, s.y);
    // A covers 15..35 x 15..25. Testing only the right and bottom edges is enough because no step
    // goes left of or above 15.
    EXPECT_EQ(rig.gui->CursorInRect(a->X, a->Y, a->Width, a->Height), s.x < 35 && s.y < 25);
  }
}

TEST_F(RootFixture, AThinnedMoveIsTakenBeforeAPress) {
  rig.Move(20, 20, 20);
  rig.Move(40, 20, 5); // not handled
  // The press must first catch up with the skipped move to (40, 20); otherwise the click would
  // land on A, the last button hovered.
  rig.Button(1, true, -1, -1, 1);
  rig.Button(1, false, -1, -1, 1);
  EXPECT_EQ(win->GetStatus("B"), 1);
  EXPECT_EQ(win->GetStatus("A"), 0);
}

TEST_F(RootFixture, OverlappingButtonsTheLaterWins) {
  // C covers 20..40 x 15..25, so the click at (30, 20) lies in both A and C, and only C may record
  // it.
  win->AddComponent(0, "C", 10, 5, 20, 10, "", ""); // over A and B
  rig.Click(30, 20);
  EXPECT_EQ(win->GetStatus("C"), 1);
  EXPECT_EQ(win->Statuses.size(), 1u);
}

TEST_F(RootFixture, OverNothingButtonsChangeOnlyTheirFlags) {
  rig.Move(90, 90);
  rig.Button(1, true);
  EXPECT_TRUE(root().LeftButton);
  rig.Button(3, true);
  EXPECT_TRUE(root().MiddleButton);
  rig.Button(3, false);
  rig.Button(1, false);
  EXPECT_FALSE(root().LeftButton);
  EXPECT_TRUE(win->Statuses.empty());
}

TEST_F(RootFixture, MessagesOfOtherWindowsPassUntouched) {
  app::Message m;
  m.Type = app::MsgType::MouseDown;
  m.Button = 1;
  EXPECT_FALSE(rig.Send(m, &rig.other));
  EXPECT_FALSE(root().LeftButton);
}

TEST_F(RootFixture, ClearedWindowsTakeNoMoreInput) {
  rig.Click(20, 20);
  ASSERT_EQ(root().FocusedID, a->Id);
  int32_t aId = a->Id;
  rig.gui->Clear(); // frees the window; the mouse stays where it is
  // The hover id is stale now. The presses below must find no live component behind it, rather
  // than reach into the freed window.
  EXPECT_EQ(root().HoverID, aId);
  rig.Button(1, true);
  rig.Button(1, false);
  rig.Key(app::vk::Return);
  EXPECT_EQ(rig.gui->WindowCount(), 0);
  // The component stays in the root's list after its window is gone, which is why a can still be
  // read here. A null List marks it as dead, and LiveComponent then returns null.
  ASSERT_EQ(root().Components[size_t(aId)], a); // ids stay stable
  EXPECT_EQ(a->List, nullptr);
  EXPECT_EQ(root().LiveComponent(aId), nullptr);
  // A new window's buttons get new ids.
  auto* w2 = rig.gui->AddWindow("Next", "", 10, 10, 50, 50, false);
  w2->AddComponent(0, "N", 5, 5, 20, 10, "", "");
  // Old positions are not reused, so a stale hover or focus id can never come to mean a button of
  // the new window.
  EXPECT_GT(w2->Panel->Components[0]->Id, b->Id);
}

TEST_F(RootFixture, DeletedWindowTakesNoMoreInput) {
  rig.Click(20, 20);
  rig.gui->DeleteWindow("Menu");
  rig.Button(1, true);
  rig.Button(1, false);
  rig.Key(app::vk::Space);
  // Asks the GUI by name, as win must not be used after the deletion.
  EXPECT_EQ(rig.gui->IndexOfWindow("Menu"), -1);
}

TEST_F(RootFixture, HiddenWindowKeepsKeysButNotTheMouse) {
  rig.Click(20, 20);
  win->SetVisible("", false);
  rig.Key(app::vk::Space); // only an enabled list is asked for
  rig.Key(app::vk::Return);
  // One from the click and two from the keys: hiding the window does not take the focus from A.
  EXPECT_EQ(win->Statuses.size(), 3u);
  rig.Move(21, 20);
  EXPECT_EQ(root().HoverID, 0); // it is not hit-tested
  // Disabling the list is what stops the keys, so the count stays at 3.
  win->Panel->Enabled = false;
  rig.Key(app::vk::Return);
  EXPECT_EQ(win->Statuses.size(), 3u);
}

TEST_F(RootFixture, AltHeldKeysAndCharactersAreSystemKeysTheGuiNeverSees) {
  rig.Click(20, 20);
  rig.windowSaw.clear();
  for (uint16_t vk : {uint16_t(app::vk::Return), uint16_t(app::vk::Space)}) {
    app::Message m;
    m.Type = app::MsgType::KeyDown;
    m.Key = vk;
    m.Shift = app::ssAlt;
    m.System = true;
    EXPECT_FALSE(rig.Send(m)); // Alt+Enter is the window's (full screen), never a click
  }
  app::Message c;
  c.Type = app::MsgType::Char;
  c.Text = " ";
  c.System = true;
  EXPECT_FALSE(rig.Send(c));
  // Only the click at the start counts; the Alt keys and the character add nothing.
  EXPECT_EQ(win->Statuses.size(), 1u);
  std::vector<app::MsgType> saw = {app::MsgType::KeyDown, app::MsgType::KeyDown,
                                   app::MsgType::Char};
  EXPECT_EQ(rig.windowSaw, saw);
}

TEST_F(RootFixture, ZeroBackBufferSizeMapsToZero) {
  rig.screen->Width = 0;
  rig.screen->Height = 0;
  rig.gui->ActivateInput();
  rig.Move(50, 50);
  // A zero size must give 0, not the infinity or NaN that dividing by it would produce.
  EXPECT_FLOAT_EQ(root().MouseX, 0);
  EXPECT_FLOAT_EQ(root().MouseY, 0);
}

TEST_F(RootFixture, DeactivateRestoresTheFilter) {
  int previous = 0;
  // The rig's root is taken out first, so that the filter set next is the one ActivateInput finds
  // and Deactivate has to put back.
  rig.gui->GUIRoot.Deactivate();
  app::App().OnMessage = [&](app::Form*, app::Message&) {
    ++previous;
    return false;
  };
  rig.gui->ActivateInput();
  rig.Key('A'); // not handled by the root: goes on to the earlier filter
  EXPECT_EQ(previous, 1);
  rig.gui->GUIRoot.Deactivate();
  rig.Key('A');
  EXPECT_EQ(previous, 2);
  // The handler refers to the local counter and must be gone before this test returns.
  app::App().OnMessage = nullptr;
}

TEST(DravoGUIPanel, ClampAndMove) {
  TDravoGUI root(nullptr);
  auto* p = new TDravoGUIPanel(&root);
  p->SetX(0);
  p->SetY(0);
  p->SetWidth(100);
  p->SetHeight(100);
  auto* c1 = new TDravoLabel(p);
  auto* c2 = new TDravoLabel(p);
  c1->X = 45;
  c1->Width = 10;
  c2->X = 45;
  c2->Width = 60;
  // Shrinking pushes children back inside. c1 would end at 45 + 10 = 55, so it moves to 50 - 10 =
  // 40. c2 is wider than the panel and stops at the left edge, 0, instead of going to 50 - 60 =
  // -10.
  p->SetWidth(50);
  EXPECT_FLOAT_EQ(c1->X, 40);
  EXPECT_FLOAT_EQ(c2->X, 0);
  // Moving the panel shifts its children by the same distance: 40 becomes 50 and 0 becomes 10.
  p->SetX(10);
  EXPECT_FLOAT_EQ(c1->X, 50);
  EXPECT_FLOAT_EQ(c2->X, 10);

  auto* narrow = new TDravoGUIPanel(&root); // 10 wide at (1, 1)
  auto* c3 = new TDravoButton(narrow);
  // A new button starts at its panel's corner, with its own id as the caption.
  EXPECT_FLOAT_EQ(c3->X, 1);
  EXPECT_EQ(c3->Caption, std::to_string(c3->Id));
}

TEST(DravoGUIPanel, HitTestEdges) {
  TDravoGUI root(nullptr);
  auto* l = new TDravoGUIList(&root);
  auto* c = new TDravoLabel(l);
  c->X = 10;
  c->Y = 10;
  c->Width = 10.4f; // right edge rounds to 20
  c->Height = 10;
  struct Case {
    float X, Y;
    // Mouse and edges are compared after rounding, and the edges belong to the component. 20.4
    // rounds to 20 and hits the right edge, 20.6 rounds to 21 and misses, and 9.4 rounds to 9,
    // left of 10.
    bool Inside;
  } cases[] = {{10, 10, true},    {20.4f, 15, true}, {20.6f, 15, false},
               {9.4f, 15, false}, {15, 20, true},    {15, 20.6f, false}};
  for (const Case& k : cases) {
    root.MouseX = k.X;
    root.MouseY = k.Y;
    // Cleared so that a hit from the previous case cannot pass for one in this case.
    root.HoverID = 0;
    root.HitTest();
    EXPECT_EQ(root.HoverID == c->Id, k.Inside) << k.X << "," << k.Y;
  }
}

TEST(DravoGUIPanel, ToggleGroups) {
  TDravoGUI root(nullptr);
  auto* l = new TDravoGUIList(&root);
  auto* t1 = new TDravoButton(l);
  auto* t2 = new TDravoButton(l);
  for (auto* t : {t1, t2}) {
    t->Toggle = true;
    t->Group = 1;
  }
  // Starts as true so that the false expected below can only come from the handler.
  bool seen = true;
  t1->OnClick = [&](TDravoGUIComponent* s) { seen = s->Checked; };
  t1->Click();
  EXPECT_FALSE(seen); // OnClick runs before the flip
  EXPECT_TRUE(t1->Checked);
  t2->Click();
  EXPECT_TRUE(t2->Checked);
  EXPECT_FALSE(t1->Checked);
  // Clicking the checked button unchecks it, so a group may end up with none checked.
  t2->Click();
  EXPECT_FALSE(t2->Checked);
  EXPECT_FALSE(t1->Checked);
  EXPECT_EQ(root.FocusedID, t2->Id);
}

TEST_F(RootFixture, DragByTheTitleBand) {
  auto* w = rig.gui->AddWindow("Drag", "", 60, 60, 30, 30, true);
  w->AddComponent(0, "D", 5, 15, 10, 10, "", ""); // below the title band
  TDravoGUIComponent* d = w->Panel->Components[0];
  rig.Move(70, 65);
  // -2 stands for the title band, where no component lies: D starts at y = 60 + 15 = 75.
  EXPECT_EQ(root().HoverID, -2);
  rig.Button(1, true);
  EXPECT_TRUE(w->Panel->Dragged());
  // Moves by (-5, -3) from the press, so the panel goes from (60, 60) to (55, 57) and D from (65,
  // 75) to (60, 72).
  rig.Move(65, 62);
  rig.gui->Render(); // the panel follows when drawn
  EXPECT_FLOAT_EQ(w->Panel->X, 55);
  EXPECT_FLOAT_EQ(w->Panel->Y, 57);
  EXPECT_FLOAT_EQ(d->X, 60);
  EXPECT_FLOAT_EQ(d->Y, 72);
  rig.Button(1, false); // over the panel: the drag ends
  EXPECT_FALSE(w->Panel->Dragged());
  // With the drag over, a further move and redraw must leave the panel where it was dropped.
  rig.Move(70, 70);
  rig.gui->Render();
  EXPECT_FLOAT_EQ(w->Panel->X, 55);
  // The dragged panel came to the front.
  EXPECT_EQ(root().Lists.back(), w->Panel);
}

TEST_F(RootFixture, EditBox) {
  auto* e = new TDravoEdit(win->Panel);
  // Focus is set directly by id; the characters and keys below go to the focused component.
  root().FocusedID = e->Id;
  rig.Text("ab");
  EXPECT_EQ(e->Text, "ab");
  rig.Key(app::vk::Home);
  rig.Text("X");
  EXPECT_EQ(e->Text, "Xab");
  rig.Key(app::vk::End);
  rig.Key(app::vk::Back); // types character 8
  EXPECT_EQ(e->Text, "Xa");
  // The caret moves in front of the a, so Delete removes the character after it and leaves X.
  rig.Key(app::vk::Left);
  rig.Key(app::vk::Delete);
  EXPECT_EQ(e->Text, "X");
  e->CharFilter = 3;
  // This filter drops the a and keeps the 1; the next one lets q in as a capital Q.
  rig.Text("a1");
  EXPECT_EQ(e->Text, "X1");
  e->CharFilter = 4;
  rig.Text("q");
  EXPECT_EQ(e->Text, "X1Q");
  e->MaxLength = 3;
  // The text already has three characters, so a fourth is refused.
  rig.Text("Z");
  EXPECT_EQ(e->Text, "X1Q");
  // Lifts the length limit, and the next line the filter, so only the character itself can be the
  // reason for the refusal below.
  e->MaxLength = -1;
  e->CharFilter = 0;
  rig.Text("\xC3\xA4"); // not one of the font's characters
  EXPECT_EQ(e->Text, "X1Q");
  e->ReadOnly = true;
  rig.Text("k");
  EXPECT_EQ(e->Text, "X1Q");
}
