// The whole game from the intro to the success screen, played through the real main window
// with keys and clicks as a player gives them: the menus, the shop, three levels with their
// bosses, a save and a load. A scripted pilot holds fire and, like a player in a hurry, uses the
// developer keys when a fight runs long.
#include <fstream>
#include <sstream>

#include "tests/support/game_harness.h"

namespace {

class PlayThroughTest : public GameHarness {
protected:
  static constexpr float kDt = 1.0f / 30;

  const std::string& Map() const { return Engine->MapProperties->FileName; }
  TPlayerShip& Ship() { return *game->Player; }

  // A click, then the frame in which the menu acts on it.
  void Press(const std::string& window, const std::string& button) {
    ASSERT_TRUE(ClickComponent(window, button)) << window << " / " << button;
    Frame(kDt);
  }

  // Flies the running level to its end: fire held, health topped up with X when low, bombs
  // dropped while a boss holds the scroll. Returns the frames flown.
  int FlyLevel(int maxFrames, bool& bossFought) {
    Key(app::vk::Space);
    int frames = 0, lastBomb = 0, bossStart = -1;
    while (game->Running && frames < maxFrames) {
      if (Ship().Health < 40) {
        Tap('X');
        ++topUps;
      }
      if (game->ScrollSpeed == 0) {
        bossFought = true;
        if (bossStart < 0) bossStart = frames;
        if (frames - lastBomb > 45) {
          Tap('T');
          lastBomb = frames;
        }
      }
      Frame(kDt);
      ++frames;
    }
    KeyUp(app::vk::Space);
    std::printf("level: %d frames, boss from %d, top-ups %d, money %d, health %.0f\n", frames,
                bossStart, topUps, Ship().Money, Ship().Health);
    return frames;
  }

  int topUps = 0;
  std::string SlotText(int slot) {
    std::ifstream f(Folder() / "SaveGames" / ("Slot" + std::to_string(slot) + ".save"));
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
  }
};

TEST_F(PlayThroughTest, FromTheIntroToTheSuccessScreen) {
  // Intro, skipped with Esc, to the main menu.
  EXPECT_EQ(Map(), "Maps\\Intro.map");
  Frames(30, kDt);
  Key(app::vk::Escape);
  EXPECT_EQ(Map(), "Maps\\Menu.map");
  ASSERT_NE(Window("MainMenu"), nullptr);

  // GAME: a new game and the shop over the menu map.
  Frame(kDt);
  Press("MainMenu", "GAME");
  ASSERT_NE(Window("ShopWindow"), nullptr);
  EXPECT_EQ(game->Menu->NextMapPath, "Maps\\Level1.map");
  EXPECT_EQ(Ship().Money, 10000);

  // Buy rockets with money from the developer key, as the shop's price is above a new purse.
  Key('1');
  while (game->Menu->ShopIndex < 1) Press("ShopWindow", "Next>");
  Press("ShopWindow", "Buy");
  EXPECT_EQ(Ship().Items[1].Count, 1);
  EXPECT_EQ(Ship().Money, 110000 - 80000);
  EXPECT_GT(Played("GUIBuyItem"), 0);

  // Level 1: side view, the switch to top-down, the first boss, the exit to the shop.
  Press("ShopWindow", "Start");
  EXPECT_EQ(Map(), "Maps\\Level1.map");
  ASSERT_TRUE(game->Running);
  ASSERT_NE(Window("HUD"), nullptr);
  EXPECT_EQ(Ship().SecWeaponName, "Rockets");
  EXPECT_FALSE(game->Enemies->Items.empty());
  bool boss = false;
  int frames = FlyLevel(30 * 60 * 6, boss);
  EXPECT_TRUE(boss);
  EXPECT_GT(frames, 30 * 60); // a level takes minutes, not seconds
  EXPECT_EQ(Map(), "\\Maps\\Menu.map");
  ASSERT_NE(Window("ShopWindow"), nullptr);
  EXPECT_EQ(game->Menu->NextMapPath, "\\Maps\\Level2.map");
  EXPECT_GT(Ship().Money, 30000); // bounties were paid
  EXPECT_TRUE(LogHas("File loaded: Maps\\Level1.map"));

  // Save into slot 1, change the purse, load it back.
  const int money = Ship().Money;
  const float health = Ship().Health;
  Press("ShopWindow", "Save");
  Press("SaveLoadWindow", "Slot 1");
  const std::string slot = SlotText(1);
  EXPECT_NE(slot.find("Map=\\Maps\\Level2.map"), std::string::npos) << slot;
  EXPECT_NE(slot.find("Money=" + std::to_string(money)), std::string::npos) << slot;
  ASSERT_NE(Window("ShopWindow"), nullptr); // a save goes back to the shop
  Ship().Money = 1;
  Ship().Health = 5;
  Press("ShopWindow", "Load");
  std::string caption;
  Window("SaveLoadWindow")->GetText("Slot 1", caption);
  EXPECT_EQ(caption, "Slot 1 - Maps\\Level2");
  Press("SaveLoadWindow", "Slot 1");
  EXPECT_EQ(Ship().Money, money);
  EXPECT_NEAR(Ship().Health, health, 1e-3);
  EXPECT_EQ(Ship().Items[1].Count, 1);
  ASSERT_NE(Window("ShopWindow"), nullptr);

  // Level 2: top-down from its start, the second boss.
  Press("ShopWindow", "Start");
  EXPECT_EQ(Map(), "\\Maps\\Level2.map");
  boss = false;
  FlyLevel(30 * 60 * 6, boss);
  EXPECT_TRUE(boss);
  EXPECT_EQ(game->Menu->NextMapPath, "\\Maps\\Level3.map");

  // Level 3: side view, the third boss, the exit to the success screen.
  Press("ShopWindow", "Start");
  EXPECT_EQ(Map(), "\\Maps\\Level3.map");
  boss = false;
  FlyLevel(30 * 60 * 6, boss);
  EXPECT_TRUE(boss);
  EXPECT_EQ(Map(), "\\Maps\\Success.map");
  EXPECT_EQ(game->Menu->Mode, 10);
  ASSERT_NE(Window("GameOverScreen"), nullptr);

  // MENU back to the main menu.
  Frame(kDt);
  Press("GameOverScreen", "MENU");
  EXPECT_NE(Window("MainMenu"), nullptr);
  EXPECT_TRUE(boxes.empty());
}

} // namespace
