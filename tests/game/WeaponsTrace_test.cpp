// A minute of play: the ship flies a level of every regular enemy kind with Space held and drops
// one theepot bomb; the trace of shots, kills, bounties and bonus items follows the rules and is
// the same on every run.
#include <algorithm>
#include <map>
#include <sstream>

#include "game/EnemyAstroid.h"
#include "game/EnemyDestroyers.h"
#include "game/EnemyFighters.h"
#include "tests/game/combat_fixture.h"

namespace {

class WeaponsTraceTest : public CombatTest {
protected:
  // Emitters reseed from the clock when they are made; a fixed seed must hold for a whole run.
  void SetUp() override {
    rtl::SetClockSeeding(false);
    CombatTest::SetUp();
  }
  void TearDown() override {
    CombatTest::TearDown();
    rtl::SetClockSeeding(true);
  }

  struct Trace {
    std::vector<std::string> Events;  // in frame order
    std::map<std::string, int> Kills; // by kind
    int PlayerLasers = 0, PlayerRockets = 0, Bombs = 0, EnemyShots = 0;
    int LaserVolleys = 0;
    int FirstRocketFrame = -1;
    int32_t MoneyGained = 0;
    int32_t AsteroidBounty = 0;
    float Health = 0;
    bool RocketsOwned = false;
    size_t PickupsLeft = 0;
    std::vector<std::string> Survivors;
  };

  // The ship flies along y 0 and z 0 in side view. On its line: a drone with money, a jet fighter
  // with health, a shark fighter with rockets, an asteroid and a destroyer, whose rockets pass
  // beside the ship. Off the line, out of its lasers' reach: two drones and an army destroyer,
  // which only the bomb at 40 s reaches.
  Trace Fly(uint32_t seed) {
    const std::vector<std::string> markers = {
        Marker(600, 0, 0, {"TARN_Enemy=true", "Enemy_Kind=drone", "Pickup=pumoney"}),
        Marker(1100, 0, 0, {"TARN_Enemy=true", "Enemy_Kind=JetFighter", "Pickup=puhealth"}),
        Marker(1600, 0, 0, {"TARN_Enemy=true", "Enemy_Kind=sharkfighter", "Pickup=purockets"}),
        Marker(2100, 0, 0, {"TARN_Enemy=true", "Enemy_Kind=Astroid"}),
        Marker(2700, 0, 0, {"TARN_Enemy=true", "Enemy_Kind=destroyer", "Pickup=pumoney"}),
        Marker(3200, 150, 0, {"TARN_Enemy=true", "Enemy_Kind=drone"}),
        Marker(3300, 150, 0, {"TARN_Enemy=true", "Enemy_Kind=drone", "movement=left"}),
        Marker(3300, 60, 0, {"TARN_Enemy=true", "Enemy_Kind=armydestroyer"}),
    };
    rtl::RandSeed(seed);
    game->Player->NewGame();
    StartMarkerLevel(markers);
    Trace t;
    std::vector<std::pair<const TDefaultEnemy*, std::string>> alive;
    for (const auto& e : game->Enemies->Items) {
      std::string kind = typeid(*e).name();
      alive.push_back({e.get(), kind});
      if (auto* a = dynamic_cast<TEnemy_Astroid*>(e.get())) t.AsteroidBounty = a->Bounty;
    }
    const int32_t money = game->Player->Money;
    shots.clear();
    Key(app::vk::Space);
    for (int frame = 0; frame < 60 * 60; ++frame) {
      const size_t shotsBefore = shots.size();
      if (frame == 40 * 60) Key('T');
      const int32_t moneyBefore = game->Player->Money;
      const size_t pickupsBefore = game->Pickups->Items.size();
      Frame();
      std::ostringstream ev;
      ev << frame << ":";
      int lasers = 0;
      for (size_t i = shotsBefore; i < shots.size(); ++i) {
        const Shot& s = shots[i];
        ev << " shot" << s.Kind << "/" << s.Owner;
        if (s.Owner == 1)
          ++t.EnemyShots;
        else if (s.Kind == 0)
          ++lasers;
        else if (s.Kind == 3) {
          ++t.PlayerRockets;
          if (t.FirstRocketFrame < 0) t.FirstRocketFrame = frame;
        } else if (s.Kind == 8)
          ++t.Bombs;
      }
      t.PlayerLasers += lasers;
      if (lasers) {
        EXPECT_EQ(lasers, 2) << frame; // the laser fires in pairs
        ++t.LaserVolleys;
      }
      for (size_t i = alive.size(); i-- > 0;) {
        auto& items = game->Enemies->Items;
        const bool there = std::any_of(items.begin(), items.end(),
                                       [&](const auto& e) { return e.get() == alive[i].first; });
        if (there) continue;
        ev << " kill " << alive[i].second;
        ++t.Kills[alive[i].second];
        alive.erase(alive.begin() + std::ptrdiff_t(i));
      }
      if (game->Player->Money != moneyBefore) ev << " money" << game->Player->Money - moneyBefore;
      if (game->Pickups->Items.size() != pickupsBefore)
        ev << " pickups" << game->Pickups->Items.size();
      if (ev.str().find(' ') != std::string::npos) t.Events.push_back(ev.str());
    }
    KeyUp(app::vk::Space);
    t.MoneyGained = game->Player->Money - money;
    t.Health = game->Player->Health;
    t.RocketsOwned = game->Player->Items[1].Count == 1 && game->Player->Items[1].Selected;
    t.PickupsLeft = game->Pickups->Items.size();
    for (const auto& a : alive) t.Survivors.push_back(a.second);
    std::sort(t.Survivors.begin(), t.Survivors.end());
    return t;
  }
};

TEST_F(WeaponsTraceTest, AMinuteWithSpaceHeld) {
  const Trace t = Fly(2024);
  ASSERT_FALSE(game->Player->Dead);
  EXPECT_GT(t.Health, 0);

  // Killed: every fighter on the line and the asteroid by the lasers, the two drones off the line
  // by the bomb. The two destroyers sink and stay in the list as wrecks, paying nothing.
  const std::string drone = typeid(TEnemy_Drone).name();
  EXPECT_EQ(t.Kills.at(drone), 3);
  EXPECT_EQ(t.Kills.at(typeid(TEnemy_JetFighter).name()), 1);
  EXPECT_EQ(t.Kills.at(typeid(TEnemy_SharkFighter).name()), 1);
  EXPECT_EQ(t.Kills.at(typeid(TEnemy_Astroid).name()), 1);
  std::vector<std::string> wrecks = {typeid(TEnemy_ArmyDestroyer).name(),
                                     typeid(TEnemy_Destroyer).name()};
  std::sort(wrecks.begin(), wrecks.end());
  EXPECT_EQ(t.Survivors, wrecks);
  for (const auto& e : game->Enemies->Items) {
    auto* ship = dynamic_cast<TSinkingEnemy*>(e.get());
    ASSERT_NE(ship, nullptr);
    EXPECT_EQ(ship->State, 2);
  }

  // Bounties of the kills and the money item, nothing else; every bonus item collected, the
  // rockets among them, which the ship fires from then on.
  EXPECT_EQ(t.MoneyGained, 3 * 400 + 800 + 500 + t.AsteroidBounty + 5000 + 5000);
  EXPECT_EQ(t.PickupsLeft, 0u);
  EXPECT_TRUE(t.RocketsOwned);
  EXPECT_GT(t.PlayerRockets, 0);
  EXPECT_EQ(t.PlayerRockets % 2, 0);
  EXPECT_GT(t.FirstRocketFrame, 15 * 60); // not before the shark fighter is down

  // A laser pair every 0.1 s, each wait ending in the first frame past it.
  EXPECT_GE(t.LaserVolleys, int(60 / (0.1f + 1.0f / 60)));
  EXPECT_LE(t.LaserVolleys, 601);
  EXPECT_EQ(t.Bombs, 1);
  EXPECT_GT(t.EnemyShots, 0);

  // The same seed gives the same minute.
  const Trace again = Fly(2024);
  EXPECT_EQ(again.Events, t.Events);
  EXPECT_EQ(again.MoneyGained, t.MoneyGained);
}

} // namespace
