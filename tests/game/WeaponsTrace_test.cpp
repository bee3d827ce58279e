// A minute of play with Space held: over a level of every regular enemy kind (with one theepot
// bomb dropped) and over the bundled first level. Every frame's money is the bounties of the
// enemies it removed plus the money items it collected, each kill with a bonus item drops one,
// and the whole trace of shots, kills, bounties and bonus items is the same on every run.
#include <algorithm>
#include <functional>
#include <iostream>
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
    std::map<int, int> Collected;     // bonus items by kind
    int PlayerLasers = 0, PlayerRockets = 0, Bombs = 0, EnemyShots = 0;
    int LaserVolleys = 0;
    int FirstRocketFrame = -1;
    int32_t MoneyGained = 0, Bounties = 0;
    int32_t AsteroidBounty = 0;
    bool RocketsOwned = false;
    size_t PickupsLeft = 0;
    std::vector<std::string> Survivors;
  };
  struct Watched {
    const TDefaultEnemy* Enemy;
    std::string Kind;
    int32_t Bounty;
    uint8_t PickupKind;
    int32_t State; // a warship's; -1 for the others
  };

  // Loads the level as a new game with the seed and flies it for a minute, Space held, T pressed
  // in bombFrame (none when -1).
  Trace Fly(const std::function<void()>& load, uint32_t seed, int bombFrame) {
    rtl::RandSeed(seed);
    game->Player->NewGame();
    load();
    Trace t;
    std::vector<Watched> alive;
    for (const auto& e : game->Enemies->Items) {
      auto* ship = dynamic_cast<TSinkingEnemy*>(e.get());
      alive.push_back(
          {e.get(), typeid(*e).name(), e->Bounty, e->PickupKind, ship ? ship->State : -1});
      if (auto* a = dynamic_cast<TEnemy_Astroid*>(e.get())) t.AsteroidBounty = a->Bounty;
    }
    auto pickupIDs = [&] {
      std::map<int32_t, int> ids;
      for (const auto& p : game->Pickups->Items) ids[p->MeshID] = p->Kind;
      return ids;
    };
    const int32_t money = game->Player->Money;
    shots.clear();
    Key(app::vk::Space);
    for (int frame = 0; frame < 60 * 60; ++frame) {
      const size_t shotsBefore = shots.size();
      if (frame == bombFrame) Key('T');
      const int32_t moneyBefore = game->Player->Money;
      const std::map<int32_t, int> pickupsBefore = pickupIDs();
      Frame();
      if (!game->Running) { // the ship must live through the minute
        ADD_FAILURE() << "the level ended in frame " << frame;
        break;
      }
      std::ostringstream ev;
      ev << frame << ":";
      int lasers = 0;
      for (size_t i = shotsBefore; i < shots.size(); ++i) {
        const Shot& s = shots[i];
        ev << " shot" << s.Kind << "/" << s.Owner;
        if (s.Owner == 1) {
          ++t.EnemyShots;
        } else if (s.Kind == 0) {
          ++lasers;
        } else if (s.Kind == 3) {
          ++t.PlayerRockets;
          if (t.FirstRocketFrame < 0) t.FirstRocketFrame = frame;
        } else if (s.Kind == 8) {
          ++t.Bombs;
        }
      }
      t.PlayerLasers += lasers;
      if (lasers) {
        EXPECT_EQ(lasers, 2) << frame; // the laser fires in pairs
        ++t.LaserVolleys;
      }
      // What this frame's deaths owe: their bounties and their bonus items.
      int32_t owed = 0;
      int drops = 0;
      for (size_t i = alive.size(); i-- > 0;) {
        Watched& w = alive[i];
        auto& items = game->Enemies->Items;
        auto it = std::find_if(items.begin(), items.end(),
                               [&](const auto& e) { return e.get() == w.Enemy; });
        if (it != items.end()) {
          if (auto* ship = dynamic_cast<TSinkingEnemy*>(it->get())) {
            if (w.State == 0 && ship->State == 1) {
              ev << " sinks " << w.Kind;
              drops += w.PickupKind != 0;
            }
            w.State = ship->State;
          }
          continue;
        }
        EXPECT_EQ(w.State, -1) << w.Kind << ": a warship never leaves the list";
        ev << " kill " << w.Kind;
        ++t.Kills[w.Kind];
        owed += w.Bounty;
        drops += w.PickupKind != 0;
        alive.erase(alive.begin() + std::ptrdiff_t(i));
      }
      t.Bounties += owed;
      const std::map<int32_t, int> pickupsAfter = pickupIDs();
      int added = 0;
      for (const auto& [id, kind] : pickupsAfter) added += pickupsBefore.count(id) == 0;
      for (const auto& [id, kind] : pickupsBefore) {
        if (pickupsAfter.count(id)) continue;
        ev << " collect" << kind;
        ++t.Collected[kind];
        if (kind == 2) owed += 5000;
      }
      EXPECT_EQ(game->Player->Money - moneyBefore, owed) << "frame " << frame;
      EXPECT_EQ(added, drops) << "frame " << frame;
      if (game->Player->Money != moneyBefore) ev << " money" << game->Player->Money - moneyBefore;
      if (ev.str().find(' ') != std::string::npos) t.Events.push_back(ev.str());
    }
    KeyUp(app::vk::Space);
    t.MoneyGained = game->Player->Money - money;
    t.RocketsOwned = game->Player->Items[1].Count > 0 && game->Player->Items[1].Selected;
    t.PickupsLeft = game->Pickups->Items.size();
    for (const auto& a : alive) t.Survivors.push_back(a.Kind);
    std::sort(t.Survivors.begin(), t.Survivors.end());
    return t;
  }
  static std::string Name(const std::type_info& t) { return t.name(); }
};

TEST_F(WeaponsTraceTest, AMinuteOverEveryKindWithOneBomb) {
  // The ship flies along y 0 and z 0 in side view. On its line: a drone with money, a jet
  // fighter with health, a shark fighter with rockets, an asteroid and a destroyer with money,
  // whose rockets pass beside the ship. Off the line, out of its lasers' reach: two drones and
  // an army destroyer, which only the bomb at 40 s reaches.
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
  auto load = [&] { StartMarkerLevel(markers); };
  const Trace t = Fly(load, 2024, 40 * 60);

  // Killed: every fighter on the line and the asteroid by the lasers, the two drones off the line
  // by the bomb. The two destroyers sink and stay in the list as wrecks, paying nothing.
  EXPECT_EQ(t.Kills.at(Name(typeid(TEnemy_Drone))), 3);
  EXPECT_EQ(t.Kills.at(Name(typeid(TEnemy_JetFighter))), 1);
  EXPECT_EQ(t.Kills.at(Name(typeid(TEnemy_SharkFighter))), 1);
  EXPECT_EQ(t.Kills.at(Name(typeid(TEnemy_Astroid))), 1);
  std::vector<std::string> wrecks = {Name(typeid(TEnemy_ArmyDestroyer)),
                                     Name(typeid(TEnemy_Destroyer))};
  std::sort(wrecks.begin(), wrecks.end());
  EXPECT_EQ(t.Survivors, wrecks);
  for (const auto& e : game->Enemies->Items) {
    auto* ship = dynamic_cast<TSinkingEnemy*>(e.get());
    ASSERT_NE(ship, nullptr);
    EXPECT_EQ(ship->State, 2);
  }

  // Bounties of the kills and the two money items; every bonus item collected, the rockets among
  // them, which the ship fires from then on.
  EXPECT_EQ(t.Bounties, 3 * 400 + 800 + 500 + t.AsteroidBounty);
  EXPECT_EQ(t.MoneyGained, t.Bounties + 2 * 5000);
  EXPECT_EQ(t.Collected, (std::map<int, int>{{1, 1}, {2, 2}, {3, 1}}));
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
  const Trace again = Fly(load, 2024, 40 * 60);
  EXPECT_EQ(again.Events, t.Events);
  EXPECT_EQ(again.MoneyGained, t.MoneyGained);
}

TEST_F(WeaponsTraceTest, AMinuteOfTheFirstLevel) {
  auto load = [&] {
    Load("Maps\\Level1.map");
    Listen();
  };
  load();
  ASSERT_FALSE(game->Enemies->Items.empty()) << "the bundled first level has no enemies";
  const Trace t = Fly(load, 77, -1);
  int kills = 0;
  for (const auto& [kind, n] : t.Kills) kills += n;
  EXPECT_GT(kills, 0);
  std::cout << "Level1, one minute: " << kills << " kills, " << t.Bounties << " in bounties, "
            << t.LaserVolleys << " laser pairs, " << t.PlayerRockets << " rockets, " << t.EnemyShots
            << " enemy shots, " << t.Events.size() << " frames with events\n";
  EXPECT_EQ(t.MoneyGained, t.Bounties + 5000 * (t.Collected.count(2) ? t.Collected.at(2) : 0));
  EXPECT_GE(t.LaserVolleys, int(60 / (0.1f + 1.0f / 60)));
  // The fixed-seed minute itself: two drones (400 each), a jet fighter (800) and an asteroid
  // bigger than scale 1 (600), the jet fighter's health item collected, no rockets owned.
  EXPECT_EQ(t.Kills, (std::map<std::string, int>{{Name(typeid(TEnemy_Drone)), 2},
                                                 {Name(typeid(TEnemy_JetFighter)), 1},
                                                 {Name(typeid(TEnemy_Astroid)), 1}}));
  EXPECT_EQ(t.Bounties, 2200);
  EXPECT_EQ(t.MoneyGained, 2200);
  EXPECT_EQ(t.Collected, (std::map<int, int>{{1, 1}}));
  EXPECT_EQ(t.LaserVolleys, 515);
  EXPECT_EQ(t.PlayerLasers, 2 * 515);
  EXPECT_EQ(t.PlayerRockets, 0);
  EXPECT_EQ(t.Bombs, 0);
  EXPECT_EQ(t.EnemyShots, 88);
  EXPECT_EQ(t.Events.size(), 570u);
  const Trace again = Fly(load, 77, -1);
  EXPECT_EQ(again.Events, t.Events);
}

} // namespace
