// A marker whose enemy kind the game does not know makes no enemy and says so on one debug line.
#include <algorithm>
#include <string>

#include "tests/support/game_harness.h"

namespace {

class EnemyKindsTest : public GameHarness {};

TEST_F(EnemyKindsTest, AnUnknownKindIsSkippedWithOneDebugLineNamingItsMarker) {
  struct Case {
    const char* Kind;
    bool Known;
  } cases[] = {
      {"Astroid", true}, {"DRONE", true}, {"asteroid", false}, {"", false}, {"drone ", false},
  };
  log->DebugEnabled = true;
  for (const Case& c : cases) {
    // The marker is spelled out by hand so that it carries the name Wave7, which the log check
    // looks for. The exit sits far off at x 1e6.
    WriteMarkerMap("Maps/Kinds.map",
                   {"Dummy=Wave7;Pos=(20000000,0,0);Vars=TARN_Enemy=true||Enemy_Kind=" +
                        std::string(c.Kind) + "||;",
                    Marker(1e6f, 0, 0, {"TARN_Game=exit"})});
    log->Memo1.clear();
    Load("Maps\\Kinds.map");
    // The log was cleared just before the load, so this counts lines of this case alone.
    const auto named = std::count_if(log->Memo1.begin(), log->Memo1.end(), [](const auto& l) {
      return l.starts_with("DEBUG> ") && l.find("Wave7") != std::string::npos;
    });
    // DRONE makes an enemy, so case does not matter, but "drone " with its trailing space does
    // not.
    EXPECT_EQ(game->Enemies->Items.size(), c.Known ? 1u : 0u) << c.Kind;
    EXPECT_EQ(named, c.Known ? 0 : 1) << c.Kind;
    if (!c.Known) {
      // The quotes let even the empty kind be found, as "".
      EXPECT_TRUE(LogHas("\"" + std::string(c.Kind) + "\"")) << c.Kind;
    }
  }
}

} // namespace
