// The rest of each effect kind's emitter set-up, the trails projectiles draw and the effects
// each projectile kind leaves where it hits, through the game harness.
#include <string>
#include <vector>

#include "engine/Vessa3DMeshInfo.h"
#include "engine/Vessa3DParticles.h"
#include "game/TarnFX.h"
#include "tests/game/combat_fixture.h"

namespace {

constexpr int kTrail = -1; // the trail has no kind number
// A power of two, so the step is exact in binary and repeated steps add no rounding error of their
// own; 64 updates make one second.
constexpr float kDt = 1.0f / 64;

struct V3 {
  float x, y, z;
};

class EffectKindsTest : public CombatTest {
protected:
  TTARN_EffectList& List() { return *game->Effects; }
  // Compares each axis on its own and non-fatally, so one run reports every wrong component.
  // EXPECT_FLOAT_EQ allows 4 ULPs, which around an expected 0 leaves practically no room.
  static void ExpectVec(const TVec3& v, const V3& want, const std::string& what) {
    EXPECT_FLOAT_EQ(v.x, want.x) << what;
    EXPECT_FLOAT_EQ(v.y, want.y) << what;
    EXPECT_FLOAT_EQ(v.z, want.z) << what;
  }
  // The trails in the effect list, oldest first.
  std::vector<TTARNFX_ParticleBeam*> Trails() {
    // These pointers are borrowed from the effect list, which keeps ownership. They go stale once
    // an effect is removed, so the tests call this again after updates instead of keeping the
    // vector.
    std::vector<TTARNFX_ParticleBeam*> t;
    for (const auto& e : List().Items)
      if (auto* b = dynamic_cast<TTARNFX_ParticleBeam*>(e.get())) t.push_back(b);
    return t;
  }
};

// Spawns one effect per row into an emptied list and compares the emitter's fields straight after
// creation, before any update could change them.
TEST_F(EffectKindsTest, EveryKindSetsUpTheRestOfItsEmitter) {
  struct Row {
    int Kind;
    float SpawnInterval; // -1: the trail's, which depends on the detail
    V3 Offset, MinScale, MaxScale, MaxRotation, MinVelocity, MaxVelocity, MinRotVelocity,
        MaxRotVelocity, MinScaleVelocity, MaxScaleVelocity, EndColor, Gravity;
  };
  // clang-format off
  const Row rows[] = {
      {0, 0.001f, {20, 20, 20}, {0, 0, 0}, {0, 0, 8}, {6, 6, 6}, {-50, -50, -50}, {50, 50, 50}, {0, 0, 0}, {0, 0, 0}, {200, 200, 0}, {200, 200, 0}, {10, 10, 10}, {0, 0, 0}},
      {1, 0.1f, {20, 20, 20}, {2, 2, 0}, {4, 4, 0}, {6, 6, 6}, {-200, -200, -200}, {200, 200, 200}, {0, 0, 0}, {0, 0, 0}, {1, 1, 0}, {1, 1, 0}, {10, 10, 10}, {0, -200, 0}},
      {2, 0.001f, {4, 4, 4}, {20, 20, 0}, {30, 30, 0}, {6, 6, 6}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {1, 1, 0}, {1, 1, 0}, {10, 10, 10}, {0, 0, 0}},
      {3, 0.001f, {20, 20, 20}, {10, 10, 0}, {40, 40, 8}, {6, 6, 6}, {-50, -50, -50}, {50, 50, 50}, {0, 0, 0}, {0, 0, 0}, {100, 100, 0}, {200, 200, 0}, {10, 10, 10}, {0, 0, 0}},
      {4, 0.001f, {60, 60, 60}, {200, 200, 200}, {350, 350, 350}, {6, 6, 6}, {-100, -100, -100}, {100, 100, 100}, {0, 0, 0}, {0, 0, 0}, {100, 100, 0}, {200, 200, 0}, {10, 10, 10}, {0, 0, 0}},
      {6, 0, {10, 10, 10}, {200, 1, 0}, {400, 1, 0}, {0, 0, 0}, {-200, 0, -200}, {200, 0, 200}, {0, 0, 0}, {0, 0, 0}, {100, 0, 0}, {200, 0, 0}, {3, 3, 3}, {0, 0, 0}},
      {7, 0.001f, {0, 0, 0}, {200, 200, 0}, {200, 200, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {-150, -150, -150}, {-150, -150, -150}, {10, 10, 10}, {0, 0, 0}},
      {8, 0.001f, {0, 0, 0}, {30, 30, 30}, {30, 30, 30}, {6, 6, 6}, {0, 0, 0}, {0, 0, 0}, {-1, -1, -1}, {1, 1, 1}, {200, 200, 0}, {200, 200, 0}, {4, 4, 4}, {0, 0, 0}},
      {kTrail, -1, {0, 0, 0}, {7, 7, 0}, {7, 7, 8}, {6, 6, 6}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {-8, -8, 0}, {-8, -8, 0}, {3, 3, 3}, {0, 0, 0}},
  };
  // clang-format on
  // The appearance's spin lies between 1 and -1 per axis; which bound is named first is ours.
  const TVec3 at = MakeVec3(100, 50, 0), colour = MakeVec3(11, 22, 33);
  for (const Row& r : rows) {
    const std::string what = "kind " + std::to_string(r.Kind);
    // Without this, an effect left by the previous row could be taken for this row's if a spawn
    // added nothing.
    List().Clear();
    if (r.Kind == kTrail)
      List().AddTrail(at, colour, MakeVec3(1, 1, 1));
    else
      List().SpawnEffect(uint8_t(r.Kind), at, colour, MakeVec3(1, 1, 1));
    // Must be fatal: back() on an empty list is undefined behaviour.
    ASSERT_FALSE(List().Items.empty()) << what;
    auto* fx = dynamic_cast<TTARNFX_Emitter*>(List().Items.back().get()); // after the flash
    ASSERT_NE(fx, nullptr) << what;
    TVessa3D_ParticleEmitter* e = fx->Emitter();
    ASSERT_NE(e, nullptr) << what;
    // The test is >= and not > because kind 6 really expects an interval of 0; only the trail's -1
    // skips the check.
    if (r.SpawnInterval >= 0) {
      EXPECT_FLOAT_EQ(e->SpawnInterval, r.SpawnInterval) << what;
    }
    ExpectVec(e->Offset, r.Offset, what + " offset");
    ExpectVec(e->MinScale, r.MinScale, what + " min scale");
    ExpectVec(e->MaxScale, r.MaxScale, what + " max scale");
    // Zero for every row, so the table has no column for it.
    ExpectVec(e->MinRotation, {0, 0, 0}, what + " min rotation");
    ExpectVec(e->MaxRotation, r.MaxRotation, what + " max rotation");
    ExpectVec(e->MinVelocity, r.MinVelocity, what + " min velocity");
    ExpectVec(e->MaxVelocity, r.MaxVelocity, what + " max velocity");
    ExpectVec(e->MinRotVelocity, r.MinRotVelocity, what + " min spin");
    ExpectVec(e->MaxRotVelocity, r.MaxRotVelocity, what + " max spin");
    ExpectVec(e->MinScaleVelocity, r.MinScaleVelocity, what + " min growth");
    ExpectVec(e->MaxScaleVelocity, r.MaxScaleVelocity, what + " max growth");
    ExpectVec(MakeVec3(e->EndColor.r, e->EndColor.g, e->EndColor.b), r.EndColor, what + " end");
    // Every kind must end fully transparent, whatever its end colour.
    EXPECT_EQ(e->EndColor.a, 0) << what;
    ExpectVec(e->Gravity, r.Gravity, what + " gravity");
  }
}

// Follows a trail through its whole life: created at set-up or at ignition, moved along with the
// shot, switched off when the shot goes, and finally dropped from the list.
TEST_F(EffectKindsTest, ProjectileTrails) {
  struct Row {
    const char* What;
    uint8_t Kind, View;
    TVec3 Dir;
    V3 Colour;
    bool FromSetup; // else from ignition, with the rocket's sound
  } rows[] = {
      {"side-view rocket", 3, 1, {1, 0, 0}, {255, 128, 64}, false},
      {"top-down rocket", 3, 0, {1, 0, 0}, {255, 128, 64}, false},
      {"straight rocket", 4, 1, {-400, 0, 0}, {64, 255, 128}, true},
      {"drunken pod", 6, 1, {1, 0, 0}, {64, 128, 255}, true},
  };
  for (const Row& r : rows) {
    StartMarkerLevel({});
    if (r.View != game->ViewMode) game->SetViewMode(r.View);
    // Emptied before firing so that the count of one "wp_rocket" further down covers this shot
    // alone.
    sounds.clear();
    const TVec3 at = MakeVec3(0, 50, 0);
    TProjectile* p = FireOne(at, r.Dir, r.Kind, 0);
    ASSERT_NE(p, nullptr) << r.What;
    int frames = 0;
    if (r.FromSetup) {
      // No update has run yet, so the trail must come from firing itself and sit exactly at the
      // starting point.
      ASSERT_EQ(Trails().size(), 1u) << r.What;
      ExpectVec(Trails()[0]->Emitter()->Pos, {at.x, at.y, at.z}, r.What);
    } else {
      // The loop below gives ignition 64 updates, one second. If no trail ever appears, it ends
      // with frames at 65 and the fatal size check stops the test.
      EXPECT_TRUE(Trails().empty()) << r.What << ": no trail before ignition";
      while (Trails().empty() && frames++ < 64) game->Weapons->Update(kDt);
      ASSERT_EQ(Trails().size(), 1u) << r.What;
      // A trail that appears in the first update leaves frames at 1 and fails here, so ignition
      // has to take at least two updates.
      EXPECT_GT(frames, 1) << r.What;
      EXPECT_EQ(Played("wp_rocket"), 1) << r.What; // at ignition
    }
    TTARNFX_ParticleBeam& trail = *Trails()[0];
    // Belongs to the trail, so it may be read only while the trail is in the list: the checks
    // after Clear() are fine, but nothing may use it once the final RunUntil has seen the list
    // without trails.
    TVessa3D_ParticleEmitter* e = trail.Emitter();
    ASSERT_NE(e, nullptr);
    ExpectVec(MakeVec3(e->BeginColor.r, e->BeginColor.g, e->BeginColor.b), r.Colour, r.What);
    for (int i = 0; i < 10; ++i) { // it follows the shot every move
      game->Weapons->Update(kDt);
      // Fatal, since the next line indexes the first projectile, which a shot that hit or expired
      // would have removed.
      ASSERT_EQ(game->Weapons->Projectiles.size(), 1u) << r.What;
      const TVec3& pos = game->Weapons->Projectiles[0]->Mesh()->Pos;
      // Compared right after the same update that moved the mesh, so a trail lagging one step
      // behind fails for a moving shot.
      ExpectVec(e->Pos, {pos.x, pos.y, pos.z}, std::string(r.What) + " follows");
    }
    EXPECT_TRUE(e->Enabled) << r.What;
    game->Weapons->Clear(); // the shot goes: its trail stops emitting and fades out
    ASSERT_EQ(Trails().size(), 1u) << r.What;
    EXPECT_FALSE(e->Enabled) << r.What;
    EXPECT_TRUE(RunUntil([&] { return Trails().empty(); }, 200)) << r.What;
  }
}

// Fires each kind from the very spot where a destroyer stands, so a single update is enough for
// the hit whatever the direction, even the boss ray's zero vector.
TEST_F(EffectKindsTest, WhatEachProjectileLeavesWhereItHits) {
  struct Row {
    const char* What;
    uint8_t Kind, View;
    TVec3 Dir;
    std::vector<int> Effects;
  } rows[] = {
      {"side-view rocket", 3, 1, {1, 0, 0}, {0}},    {"top-down rocket", 3, 0, {1, 0, 0}, {0}},
      {"straight rocket", 4, 1, {400, 0, 0}, {0}},   {"boss ray", 5, 1, {0, 0, 0}, {3}},
      {"drunken pod", 6, 1, {1, 0, 0}, {1}},         {"devastator", 7, 1, {1, 0, 0}, {1, 7}},
      {"rising rocket", 9, 1, {0, 1, 0}, {1, 7, 0}},
  };
  for (const Row& r : rows) {
    StartMarkerLevel({});
    if (r.View != game->ViewMode) game->SetViewMode(r.View);
    const TVec3 at = MakeVec3(200, 40, 0);
    TDefaultEnemy* target = AddEnemy("destroyer", at);
    ASSERT_NE(target, nullptr);
    target->Active = true;
    target->Health = 1e6f; // it takes the hit and lives: no death effects among the shot's
    // Cleared after the enemy is added but before the shot is fired, so anything spawned by firing
    // counts as well as what the hit leaves.
    spawns.clear();
    ASSERT_NE(FireOne(at, r.Dir, r.Kind, 0), nullptr) << r.What;
    game->Weapons->Update(kDt);
    EXPECT_TRUE(game->Weapons->Projectiles.empty()) << r.What << " did not hit";
    // Compares whole vectors, so order and repeats matter: the rising rocket must give 1, then 7,
    // then 0, and nothing more.
    EXPECT_EQ(SpawnKinds(), r.Effects) << r.What;
    // The limit of 20 leaves room for one step of travel; at a speed of 400, for example, a step
    // covers 400 / 64 = 6.25.
    for (const Spawn& s : Spawns()) // all where the shot was, near where it started
      EXPECT_LT(PointDistance(s.Pos, at), 20) << r.What << " effect " << s.Kind;
    if (r.Kind == 7 || r.Kind == 9) { // their flash is violet
      TTARNFX_Emitter* flash = nullptr;
      // The inner conditional keeps the first flash found, the oldest in the list, and ignores
      // later ones.
      for (const auto& fx : List().Items)
        if (auto* f = dynamic_cast<TTARNFX_Flash*>(fx.get())) flash = flash ? flash : f;
      ASSERT_NE(flash, nullptr) << r.What;
      TVessa3D_ParticleEmitter* e = flash->Emitter();
      ASSERT_NE(e, nullptr);
      ExpectVec(MakeVec3(e->BeginColor.r, e->BeginColor.g, e->BeginColor.b), {200, 128, 255},
                r.What);
    }
  }
}

} // namespace
