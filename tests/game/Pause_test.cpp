// A level left while the pause window is up: whatever ends it, the next screen runs at full speed.
#include <string>

#include "tests/support/game_harness.h"

namespace {

class PauseTest : public GameHarness {};

TEST_F(PauseTest, EveryWayOutOfAPausedLevelRestoresFullSpeed) {
  struct Case {
    const char* What;
    const char* NextMap;
    bool Die;
    const char* Map;
  } cases[] = {
      {"exit to the shop", "Level2", false, "\\Maps\\Menu.map"},
      {"exit to the success screen", "success", false, "\\Maps\\Success.map"},
      {"game over", "Level2", true, "\\Maps\\Gameover.map"},
  };
  for (const Case& c : cases) {
    // The exit is too far off for the level to end before the pause.
    WriteMarkerMap("Maps/Paused.map",
                   {Marker(1e6f, 0, 0, {"TARN_Game=exit", std::string("NextMap=") + c.NextMap})});
    Load("Maps\\Paused.map");
    Frame();
    Key(app::vk::Escape);
    // Without a slowed clock the last check would prove nothing, so the test stops here.
    ASSERT_LT(form->TimeScale, 1) << c.What;
    if (c.Die) {
      game->Player->Dead = true;
      // A death time already below zero ends the death sequence in the next frame, although the
      // game is paused.
      game->Player->DeathTime = -1;
    } else {
      // P moves the exit to x 0, so the next frame's exit test fires.
      Tap('P');
    }
    Frame();
    EXPECT_FALSE(game->Running) << c.What;
    EXPECT_EQ(Engine->MapProperties->FileName, c.Map) << c.What;
    EXPECT_EQ(form->TimeScale, 1) << c.What;
  }
}

} // namespace
