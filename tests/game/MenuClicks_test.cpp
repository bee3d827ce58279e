// Menu clicks reach both the game's poll and the level scripts, once each, in frames that draw the
// GUI and in frames that cannot.
#include <algorithm>
#include <string>

#include "tests/support/game_harness.h"

namespace {

class MenuClicksTest : public GameHarness {
protected:
  static constexpr float kDt = 1.0f / 60;

  // The main menu over a map whose level script logs each frame in which it sees OPTIONS or
  // CREDITS clicked.
  void WatchedMainMenu() {
    WriteFile("Maps/Watched.map",
              "Vessa3D v0.1 Alpha (DX9.2005)\r\n{?SCRIPT\r\nWatch\r\nlevelscript\r\n"
              "function Run(dt: Single): Integer;\r\nbegin\r\n"
              "  if GUIGetStatus('MainMenu', 'OPTIONS') = 1 then Log('saw OPTIONS');\r\n"
              "  if GUIGetStatus('MainMenu', 'CREDITS') = 1 then Log('saw CREDITS');\r\n"
              "  Result := 1;\r\nend;\r\nbegin end.\r\n\r\nEND}\r\n");
    form->IntroActive = false;
    form->LoadLevel("Maps\\Watched.map", false);
    game->Menu->Show(0, "");
    log->Memo1.clear();
    sounds.clear();
  }
  // A frame whose screen cannot draw: the game's update and the scripts run, the GUI draw that
  // clears the statuses does not.
  void FrameWithoutDraw() {
    game->Update(kDt);
    Engine->ScriptList->UpdateScripts(kDt);
  }
  int LogCount(const std::string& text) const {
    return int(std::count_if(log->Memo1.begin(), log->Memo1.end(), [&](const std::string& l) {
      return l.find(text) != std::string::npos;
    }));
  }
};

TEST_F(MenuClicksTest, TheMenuAndALevelScriptSeeEachClickOnce) {
  for (int withoutDraw : {0, 1, 2}) {
    WatchedMainMenu();
    ASSERT_TRUE(ClickComponent("MainMenu", "OPTIONS"));
    for (int i = 0; i < withoutDraw; ++i) FrameWithoutDraw();
    Frames(3, 0.3f); // long frames: the next round's click makes no double click
    EXPECT_EQ(LogCount("saw OPTIONS"), 1) << withoutDraw;
    EXPECT_EQ(Played("GUIClick"), 1) << withoutDraw;
    EXPECT_NE(Window("OptionsWindow"), nullptr) << withoutDraw;
  }
}

// A click that comes after a poll in a frame that drew nothing is new: it acts, and the one before
// it does not act again.
TEST_F(MenuClicksTest, AClickAfterAFrameWithoutDrawStillActs) {
  WatchedMainMenu();
  ASSERT_TRUE(ClickComponent("MainMenu", "OPTIONS"));
  FrameWithoutDraw();
  ASSERT_TRUE(ClickComponent("MainMenu", "CREDITS"));
  FrameWithoutDraw();
  Frame();
  EXPECT_EQ(LogCount("saw OPTIONS"), 1);
  EXPECT_EQ(LogCount("saw CREDITS"), 1);
  EXPECT_EQ(Played("GUIClick"), 2);
  EXPECT_NE(Window("OptionsWindow"), nullptr);
  EXPECT_NE(Window("CreditsWindow"), nullptr);
}

} // namespace
