/*
 * Exercises the GUI layer without a full engine: a rig supplies the GUI, a screen and a painter
 * that records its calls. Tests add windows and components, move the cursor or click, call Render
 * and then read back component state or the recorded calls. Layout is in percent of the screen,
 * while the painter receives coordinates centred on the screen with y pointing up and x stretched
 * by 1.3333. Since recorded calls pile up, tests that inspect a later draw clear them first.
 */
#include <gtest/gtest.h>

#include "engine/Vessa3DGUI.h"
#include "gui_test_support.h"
#include "platform/gfx/null_device.h"

namespace {
struct WindowFixture : testing::Test {
  GuiRig rig;
  TVessa3D_GUI& gui() { return *rig.gui; }
};
} // namespace

TEST_F(WindowFixture, InitMakesTheRootList) {
  ASSERT_NE(gui().RootList, nullptr);
  EXPECT_EQ(gui().RootList->Name, "GUIList");
  EXPECT_EQ(gui().GUIRoot.Lists.back(), gui().RootList);
  // Space (32) to tilde (126) inclusive gives 126 - 32 + 1 = 95 characters.
  EXPECT_EQ(gui().Font.Chars.size(), 95u);
  EXPECT_EQ(gui().Font.Chars.front(), ' ');
  EXPECT_EQ(gui().Font.Chars.back(), '~');
  EXPECT_EQ(gui().Font.TextureName, "Font\\Arial-24");
}

TEST_F(WindowFixture, ComponentsArePlacedRelativeToTheWindow) {
  auto* w = gui().AddWindow("W", "", 30, 20, 50, 50, false);
  w->AddComponent(0, "Play", 5, 5, 20, 10, "", "");
  w->AddComponent(1, "FullScreenCB", 5, 20, 20, 5, "", "");
  w->AddComponent(3, "Health", 0, 40, 100, 5, "", ""); // wider than the window: not clamped
  // Kind 7 creates no component, which is why five additions leave four entries and the label sits
  // at index 3.
  w->AddComponent(7, "Nothing", 0, 0, 1, 1, "", "");
  w->AddLabel("L", "Hello", 10, 30, 4, 3);
  ASSERT_EQ(w->Panel->Components.size(), 4u);
  TDravoGUIComponent* play = w->Panel->Components[0];
  // The window's origin is added once, when the component is made: 30 + 5 = 35 and 20 + 5 = 25.
  EXPECT_FLOAT_EQ(play->X, 35);
  EXPECT_FLOAT_EQ(play->Y, 25);
  EXPECT_FLOAT_EQ(w->Panel->Components[2]->Width, 100);
  std::string text;
  w->GetText("FullScreenCB", text);
  // Kind 1 is a button with Toggle on and Centered off, and its caption gets six leading spaces.
  EXPECT_EQ(text, "      FullScreenCB");
  auto* cb = static_cast<TDravoButton*>(w->Panel->Components[1]);
  EXPECT_TRUE(cb->Toggle);
  EXPECT_FALSE(cb->Centered);
  w->GetText("Play", text);
  EXPECT_EQ(text, "Play");
  // A bar has no text, so the "Play" left in the variable is overwritten with an empty string.
  w->GetText("Health", text);
  EXPECT_EQ(text, "");
  w->GetText("nobody", text);
  EXPECT_EQ(text, "");
  w->SetText("L", "Bye");
  w->GetText("L", text);
  EXPECT_EQ(text, "Bye");
  auto* label = static_cast<TDravoLabel*>(w->Panel->Components[3]);
  // 30 + 10 = 40; the last two arguments of AddLabel are the text height and the alignment.
  EXPECT_FLOAT_EQ(label->X, 40);
  EXPECT_FLOAT_EQ(label->Height, 4);
  EXPECT_EQ(label->Align, 3);
}

TEST_F(WindowFixture, NamesFindTheLastMatch) {
  auto* w1 = gui().AddWindow("Same", "", 0, 0, 10, 10, false);
  auto* w2 = gui().AddWindow("Same", "", 0, 0, 10, 10, false);
  EXPECT_EQ(gui().IndexOfWindow("Same"), 1);
  EXPECT_EQ(gui().IndexOfWindow("same"), -1);
  w2->AddComponent(0, "X", 0, 0, 1, 1, "", "");
  w2->AddComponent(0, "X", 0, 0, 1, 1, "", "");
  EXPECT_EQ(w2->IndexOfComponent("X"), 1);
  // Deleting by name removes a single window, the last match, so the first "Same" survives. An
  // unknown name is ignored.
  gui().DeleteWindow("Same");
  ASSERT_EQ(gui().WindowCount(), 1);
  EXPECT_EQ(gui().Windows[0].get(), w1);
  gui().DeleteWindow("nothing");
  EXPECT_EQ(gui().WindowCount(), 1);
}

TEST_F(WindowFixture, StatusesLastUntilTheDraw) {
  auto* w = gui().AddWindow("W", "", 0, 0, 100, 100, false);
  w->AddComponent(0, "Go", 10, 10, 20, 10, "", "");
  rig.Click(15, 15);
  rig.Click(16, 15);
  // Two clicks leave two entries in Statuses, yet the result is 1: it tells what happened, not how
  // often.
  EXPECT_EQ(w->GetStatus("Go"), 1);
  EXPECT_EQ(w->Statuses.size(), 2u);
  gui().Render();
  EXPECT_EQ(w->GetStatus("Go"), 0);
  EXPECT_TRUE(w->Statuses.empty());
}

TEST_F(WindowFixture, Visibility) {
  auto* w = gui().AddWindow("W", "", 0, 0, 100, 100, false);
  w->AddComponent(0, "Go", 10, 10, 20, 10, "", "");
  // An empty component name addresses the window itself. Unknown names read as not visible, and
  // setting them does nothing.
  EXPECT_TRUE(w->GetVisible(""));
  EXPECT_TRUE(w->GetVisible("Go"));
  EXPECT_FALSE(w->GetVisible("nobody"));
  w->SetVisible("Go", false);
  EXPECT_FALSE(w->GetVisible("Go"));
  w->SetVisible("nobody", false);
  w->SetVisible("Go", true);
  w->SetVisible("", false);
  EXPECT_FALSE(w->GetVisible(""));
  // The button was made visible again above, so it is the hidden window alone that keeps the click
  // away.
  rig.Click(15, 15);
  EXPECT_EQ(w->GetStatus("Go"), 0);
}

TEST_F(WindowFixture, CursorInRectIsStrict) {
  gui().SetCursorPos(10, 10);
  // The y value 10 lies well inside 5..15; only x, exactly on the left edge, makes this false.
  EXPECT_FALSE(gui().CursorInRect(10, 5, 5, 10));
  EXPECT_TRUE(gui().CursorInRect(9.9f, 9.9f, 1, 1));
  EXPECT_FALSE(gui().CursorInRect(5, 5, 5, 5));
}

TEST_F(WindowFixture, DrawRectCoversTheScreen) {
  // A negative texture index draws nothing at all, not even an untextured quad.
  gui().DrawRect(-1, 0, 0, 100, 100);
  EXPECT_TRUE(rig.painter.Calls.empty());
  gui().DrawRect(3, 0, 0, 100, 100);
  ASSERT_EQ(rig.painter.Calls.size(), 2u);
  EXPECT_EQ(rig.painter.Calls[0].Texture, 3);
  const PaintCall& q = rig.painter.Calls[1];
  EXPECT_EQ(q.Kind, 'A');
  // The full-screen rectangle has its centre at (50, 50) percent, which maps to the origin; its
  // width is 100 x 1.3333.
  EXPECT_FLOAT_EQ(q.Pos.x, 0);
  EXPECT_FLOAT_EQ(q.Pos.y, 0);
  EXPECT_FLOAT_EQ(q.Pos.z, 50);
  EXPECT_FLOAT_EQ(q.Scale.x, 133.33f);
  EXPECT_FLOAT_EQ(q.Scale.y, 100);
}

TEST_F(WindowFixture, BarFillsItsPositionFromTheLeft) {
  auto* w = gui().AddWindow("HUD", "", 0, 0, 100, 100, false);
  w->AddComponent(3, "Health", 10, 20, 30, 5, "", "");
  auto* bar = static_cast<TDravoBar*>(w->Panel->Components[0]);
  bar->Position = 50;
  bar->Texture = 4;
  bar->ActiveTexture = 5;
  rig.painter.Calls.clear();
  gui().Render();
  // Background and fill take two calls each: the texture is set, then the quad is drawn.
  ASSERT_EQ(rig.painter.Calls.size(), 4u);
  EXPECT_EQ(rig.painter.Calls[0].Texture, 4); // background
  EXPECT_EQ(rig.painter.Calls[2].Texture, 5); // fill
  const PaintCall& fill = rig.painter.Calls[3];
  ASSERT_EQ(fill.Kind, 'Q');
  // At position 50 both the right corner and its U stop at 0.5, so the texture is cut off rather
  // than squeezed. The scale stays at the bar's full width.
  EXPECT_FLOAT_EQ(fill.Quad.Corners[0].x, 0.5f);
  EXPECT_FLOAT_EQ(fill.Quad.Corners[1].y, -1);
  EXPECT_FLOAT_EQ(fill.Quad.U[0], 0.5f);
  EXPECT_FLOAT_EQ(fill.Quad.V[1], 1);
  EXPECT_FLOAT_EQ(fill.Pos.x, (10 - 50) * 1.3333f);
  // y is flipped around the middle of the screen: 50 - 20 = 30.
  EXPECT_FLOAT_EQ(fill.Pos.y, 30);
  EXPECT_FLOAT_EQ(fill.Scale.x, 30 * 1.3333f);
  bar->Position = 0;
  rig.painter.Calls.clear();
  gui().Render();
  // An empty bar still issues the fill, as a quad of zero width, so the number of calls does not
  // depend on the position.
  ASSERT_EQ(rig.painter.Calls.size(), 4u);
  EXPECT_FLOAT_EQ(rig.painter.Calls[3].Quad.Corners[0].x, 0);
}

TEST_F(WindowFixture, ButtonLooks) {
  auto* w = gui().AddWindow("W", "", 0, 0, 100, 100, false);
  w->AddComponent(0, "Go", 10, 10, 20, 10, "", "");
  auto* b = static_cast<TDravoButton*>(w->Panel->Components[0]);
  b->Texture = 1;
  b->ActiveTexture = 2;
  b->DownTexture = 3;
  b->Caption = "";
  // Draws one frame and returns the first texture set; -100 stands for no calls and cannot be
  // mistaken for -1 or a real index.
  auto firstTexture = [&] {
    rig.painter.Calls.clear();
    gui().Render();
    return rig.painter.Calls.empty() ? -100 : rig.painter.Calls[0].Texture;
  };
  EXPECT_EQ(firstTexture(), 1);
  EXPECT_EQ(rig.painter.Calls.size(), 2u); // an empty caption draws no text
  gui().SetCursorPos(15, 15);
  EXPECT_EQ(firstTexture(), 2);
  gui().SetCursorPos(10, 15); // on the edge: not inside
  EXPECT_EQ(firstTexture(), 1);
  b->Checked = true;
  // The cursor is still on the edge, so the down texture comes from Checked alone, without
  // hovering.
  EXPECT_EQ(firstTexture(), 3);
}

TEST_F(WindowFixture, RenderClearsDepthAndRestoresZWrites) {
  gfx::NullDevice dev;
  // The factory is static and outlives the test, so it is set back to null as soon as the device
  // exists.
  TDravoScreen::SetDeviceFactory([](TDravoScreen&) { return std::make_unique<gfx::NullDevice>(); });
  rig.screen->CreateDevice();
  TDravoScreen::SetDeviceFactory(nullptr);
  gfx::Device* d = rig.screen->Device();
  ASSERT_NE(d, nullptr);
  d->SetRenderState(gfx::RS::ZWriteEnable, 1);
  d->SetSamplerState(0, gfx::SS::MipFilter, gfx::filter::Linear);
  gui().Render();
  EXPECT_EQ(d->GetRenderState(gfx::RS::ZWriteEnable), 1u);
  // Unlike the depth-write state, the mip filter is not put back: Linear before the draw, None
  // after it.
  EXPECT_EQ(d->GetSamplerState(0, gfx::SS::MipFilter), gfx::filter::None);
}

TEST_F(WindowFixture, TextAlignment) {
  gui().Font.Glyphs['A'].Aspect = 0.5f;
  struct Case {
    // Bit 0 centres the text horizontally and bit 1 vertically. Text 8 wide and 8 high therefore
    // moves by 4 in either direction, and value 3 moves it both ways.
    uint8_t Align;
    float X, Y; // where the first glyph's top-left corner lands
  } cases[] = {{0, 40, 30}, {1, 40 - 4, 30}, {2, 40, 30 - 4}, {3, 40 - 4, 30 - 4}};
  for (const Case& c : cases) {
    rig.painter.Calls.clear();
    gui().DrawText("AA", c.Align, 40, 30, 8); // width 2 x 0.5 x 8 = 8
    ASSERT_EQ(rig.painter.Count('Q'), 2) << int(c.Align);
    const PaintCall& q = rig.painter.Calls[1];
    EXPECT_FLOAT_EQ(q.Pos.x, (c.X - 50) * 1.3333f) << int(c.Align);
    // The glyph is positioned by its bottom edge, hence the extra 8: with Y = 30 the result is 20
    // - 8 = 12.
    EXPECT_FLOAT_EQ(q.Pos.y, -(c.Y - 50) - 8) << int(c.Align);
  }
}
