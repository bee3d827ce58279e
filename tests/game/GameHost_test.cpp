// The game object without the main window: its one accessor and what it asks of its host.
#include <string>
#include <vector>

#include "game/TarnGame.h"
#include "tests/support/engine_fixture.h"

namespace {

// Stands in for the main window. LoadLevel folds its flag into the recorded text, so one
// comparison checks the map, the flag and the number of loads.
struct RecordingHost : TTARNHost {
  std::vector<std::string> Loads;
  float TimeScale = 1;
  void LoadLevel(const std::string& mapName, bool isGameLevel) override {
    Loads.push_back(mapName + (isGameLevel ? " level" : " plain"));
  }
  void RenderFrameNow() override {}
  void SetDisplayMode(bool, int32_t, int32_t) override {}
  float GetTimeScale() const override { return TimeScale; }
  void SetTimeScale(float scale) override { TimeScale = scale; }
  std::string HostCaption() const override { return "host"; }
};

class GameHostTest : public EngineFixture {
protected:
  void SetUp() override {
    EngineFixture::SetUp();
    InitEngine();
  }
};

TEST_F(GameHostTest, TheAccessorFollowsTheGameObjectAndPauseIsTheHostsTimeScale) {
  EXPECT_EQ(TheGame(), nullptr);
  {
    // The inner scope destroys the game before the last check, which expects the accessor to be
    // null again.
    TTARNGame game;
    EXPECT_EQ(TheGame(), &game);
    EXPECT_FALSE(game.Paused()) << "no host: nothing pauses";
    RecordingHost host;
    game.Host = &host;
    EXPECT_FALSE(game.Paused());
    // The game is not told of the change: Paused() has to read the host's scale when asked.
    host.TimeScale = 0.00001f;
    EXPECT_TRUE(game.Paused());
  }
  EXPECT_EQ(TheGame(), nullptr);
}

TEST_F(GameHostTest, ALevelExitAsksTheHostForTheShopsMap) {
  TTARNGame game;
  RecordingHost host;
  game.Host = &host;
  game.LevelExit.NextMap = "Level2";
  // An exit at -1 is already behind the camera at 0, so a single update ends the level.
  game.LevelExit.Position.x = -1;
  Engine->Camera->Position.x = 0;
  game.Update(1.0f / 60);
  EXPECT_EQ(host.Loads, std::vector<std::string>{"\\Maps\\Menu.map plain"});
  EXPECT_FALSE(game.Running);
  EXPECT_EQ(game.Menu->Mode, mmShop);
  // The host is asked for the menu map only; the bare name Level2 waits in the menu as a full
  // path.
  EXPECT_EQ(game.Menu->NextMapPath, "\\Maps\\Level2.map");
}

} // namespace
