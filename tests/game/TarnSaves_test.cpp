// Save slots and the settings file as a player's editor, a killed write or a hand-made slot leave
// them, through the game harness.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/rtl/strings.h"
#include "tests/support/game_harness.h"

namespace {

class SavesTest : public GameHarness {
protected:
  int LogCount(const std::string& text) const {
    return int(std::count_if(log->Memo1.begin(), log->Memo1.end(), [&](const std::string& l) {
      return l.find(text) != std::string::npos;
    }));
  }
};

TEST_F(SavesTest, AByteOrderMarkHidesNoSection) {
  const std::string bom = "\xEF\xBB\xBF";
  WriteFile("Settings.ini", bom + "[TARN]\r\nDetail=1\r\nResolution=3\r\n");
  Menu().LoadSettings();
  EXPECT_EQ(game->Detail, 1);
  EXPECT_EQ(game->Resolution, 3);
  MainMenu();
  WriteFile("SaveGames/Slot1.save", bom + "[SaveGame]\r\nMap=Maps\\Level2.map\r\nMoney=5\r\n");
  Menu().LoadGame(TTARN_Menu::SlotPath(1));
  EXPECT_EQ(Menu().NextMapPath, "Maps\\Level2.map");
  EXPECT_EQ(Ship().Money, 5);
}

TEST_F(SavesTest, HealthAndMoneyReadWithinTheGamesRanges) {
  struct Case {
    const char* Health; // null: no key
    const char* Money;
    float ExpectedHealth;
    int32_t ExpectedMoney;
  } cases[] = {
      {"62.5", "7", 62.5f, 7},
      {"100", "0", 100, 0},
      {"0", "-1", 0, 0},
      {"150", "-5", 100, 0},
      {"-5", "2147483647", 0, 2147483647},
      {"1E300", "x", 1.0f, 0},
      {"3.5E38", nullptr, 1.0f, 0},
      {"-1E300", nullptr, 1.0f, 0},
      {"NAN", nullptr, 1.0f, 0},
      {"INF", nullptr, 1.0f, 0},
      {"-INF", nullptr, 1.0f, 0},
      {"abc", nullptr, 1.0f, 0},
      {nullptr, nullptr, 1.0f, 0},
      {"1E-50", nullptr, 0, 0},
      {"100.0001", nullptr, 100, 0},
  };
  MainMenu();
  for (const Case& c : cases) {
    std::string slot = "[SaveGame]\r\nMap=Maps\\Level1.map\r\n";
    if (c.Health) slot += std::string("Health=") + c.Health + "\r\n";
    if (c.Money) slot += std::string("Money=") + c.Money + "\r\n";
    WriteFile("SaveGames/Slot2.save", slot);
    Menu().LoadGame(TTARN_Menu::SlotPath(2));
    EXPECT_FLOAT_EQ(Ship().Health, c.ExpectedHealth) << slot;
    EXPECT_EQ(Ship().Money, c.ExpectedMoney) << slot;
  }
}

// A slot must name a ".map" file: any other file (the settings, a song), or a path out of the
// folder, is refused once where it is read; the level then starts on an empty scene and the slot
// shows as an empty one.
TEST_F(SavesTest, ASlotMapMustBeAMapFileAndARefusalIsLoggedOnce) {
  struct Case {
    const char* Map;
    bool Used;
  } cases[] = {
      {"Maps\\Level2.map", true},
      {"\\Maps\\Level2.MAP", true},
      {"Settings.ini", false},
      {"Music\\Menu.ogg", false},
      {"Maps", false},
      {"Maps\\Level2.map.bak", false},
      {"..\\x.map", false},
      {"", false},
  };
  WriteFile("Settings.ini", "[TARN]\r\nDetail=2\r\n"); // an existing file that is no map
  for (const Case& c : cases) {
    MainMenu();
    WriteFile("SaveGames/Slot1.save", std::string("[SaveGame]\r\nMap=") + c.Map + "\r\n");
    log->Memo1.clear();
    Menu().Show(8, "");
    EXPECT_EQ(Text("SaveLoadWindow", "Slot 1") == "Slot 1", !c.Used) << c.Map;
    Press("SaveLoadWindow", "Slot 1");
    ASSERT_EQ(Menu().Mode, 6) << c.Map;
    EXPECT_EQ(Menu().NextMapPath, c.Used ? c.Map : "") << c.Map;
    Press("ShopWindow", "Start");
    EXPECT_EQ(LogCount("Map path refused"), c.Used ? 0 : 1) << c.Map;
    EXPECT_FALSE(LogHas("Incompatible file version")) << c.Map;
  }
}

// A write killed half-way leaves its temporary files; the next save in that folder clears the
// game's own, and only those.
TEST_F(SavesTest, TheNextSaveClearsStaleTemporaries) {
  const char* stale[] = {"SaveGames/Slot1.save.new",
                         "SaveGames/Slot1.save.new.tmp-AbC123",
                         "SaveGames/Slot4.save.new.tmp-zz09ZZ",
                         "SaveGames/slot3.SAVE.NEW",
                         "Settings.ini.new",
                         "Settings.ini.new.tmp-x1y2z3"};
  const char* kept[] = {"SaveGames/Slot1.save.new.tmp-AbC12",
                        "SaveGames/Slot1.save.new.tmp-AbC1234",
                        "SaveGames/Slot1.save.new.tmp-AbC-12",
                        "SaveGames/Slot6.save.new",
                        "SaveGames/Slot1.save.old",
                        "SaveGames/notes.txt",
                        "Level.map.new",
                        "SaveGames/Slot1.save.new.bak"};
  for (const char* f : stale) WriteFile(f, "x");
  for (const char* f : kept) WriteFile(f, "x");
  std::filesystem::create_directories(Folder() / "SaveGames" / "Slot5.save.new"); // not a file
  MainMenu();
  Menu().SaveGame(TTARN_Menu::SlotPath(2));
  Menu().SaveSettings();
  for (const char* f : stale) EXPECT_FALSE(Exists(f)) << f;
  for (const char* f : kept) EXPECT_TRUE(Exists(f)) << f;
  EXPECT_TRUE(Exists("SaveGames/Slot5.save.new"));
  EXPECT_TRUE(Exists("SaveGames/Slot2.save"));
  EXPECT_TRUE(Exists("Settings.ini"));
}

} // namespace
