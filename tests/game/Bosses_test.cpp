// The three bosses through the game harness: scripted fights at a fixed frame time, with every
// shot, effect, sound, view switch and boss bar value traced by frame.
#include <algorithm>
#include <cmath>

#include "engine/Vessa3DMeshInfo.h"
#include "game/EnemyBoss.h"
#include "game/EnemyBossRobot.h"
#include "game/EnemyBossUboot.h"
#include "game/EnemyBossUfo.h"
#include "game/SceneRefs.h"
#include "tests/support/game_harness.h"

namespace {

// A power of two: timers count down exactly, so every bound is crossed on a known frame. A timer
// of t seconds set in frame f runs out (drops below 0) in frame f + floor(t * 64) + 1.
constexpr float kDt = 1.0f / 64;
constexpr float kPi = 3.14159265358979f;

int FramesFor(float seconds) {
  return int(std::floor(seconds * 64)) + 1;
}

struct Shot {
  int Frame;
  TVec3 Pos, Dir;
  uint8_t Kind, Owner;
  TVec3 Body; // the boss's body when it fired
};
struct Effect {
  int Frame;
  uint8_t Kind;
  TVec3 Pos;
};
struct Event {
  int Frame;
  std::string What;
};

class BossTest : public GameHarness {
protected:
  // A level with the boss's marker and an exit far ahead; the boss as the list made it.
  template <class T>
  T& StartBoss(const std::string& kind, TVec3 at, bool topDown, bool scanner = true) {
    WriteMarkerMap("Maps/Boss.map",
                   {Marker(at.x, at.y, at.z, {"TARN_Enemy=true", "Enemy_Kind=" + kind}),
                    Marker(20000, 0, 0, {"TARN_Game=exit"})});
    Load("Maps\\Boss.map");
    EXPECT_EQ(game->Enemies->Items.size(), 1u);
    T* boss = dynamic_cast<T*>(game->Enemies->Items.at(0).get());
    EXPECT_NE(boss, nullptr);
    boss_ = boss;
    game->Weapons->OnFire = [this](const TVec3& p, const TVec3& d, uint8_t k, uint8_t o) {
      shots.push_back({frame, p, d, k, o, Body()});
    };
    game->Effects->OnSpawn = [this](uint8_t k, const TVec3& p) {
      effects.push_back({frame, k, p});
    };
    game->Player->Items[-3].Count = scanner ? 1 : 0;
    if (topDown) game->SetViewMode(0);
    return *boss;
  }

  // One traced frame; the ship is kept alive so the fight runs as long as a test needs.
  void Step(int n = 1) {
    for (int i = 0; i < n; ++i) {
      ++frame;
      game->Player->Health = 1000;
      size_t heard = sounds.size();
      uint8_t view = game->ViewMode;
      Frame(kDt);
      for (size_t s = heard; s < sounds.size(); ++s) trace.push_back({frame, "sound " + sounds[s]});
      if (game->ViewMode != view)
        trace.push_back({frame, "view " + std::to_string(game->ViewMode)});
    }
  }
  // Frames until the condition holds (at most limit); the frame it held in.
  template <class F> int StepUntil(F condition, int limit = 5000) {
    for (int i = 0; i < limit && !condition(); ++i) Step();
    EXPECT_TRUE(condition()) << "not reached in " << limit << " frames";
    return frame;
  }

  TVec3 Body() const {
    TVessa3D_MeshInfo* m = Alive() ? boss_->Mesh() : nullptr;
    return m ? m->Pos : TVec3{};
  }
  bool Alive() const {
    for (const auto& e : game->Enemies->Items)
      if (e.get() == boss_) return true;
    return false;
  }
  // Frames in which shots of a kind were fired, once each.
  std::vector<int> ShotFrames(uint8_t kind) const {
    std::vector<int> f;
    for (const Shot& s : shots)
      if (s.Kind == kind && (f.empty() || f.back() != s.Frame)) f.push_back(s.Frame);
    return f;
  }
  std::vector<const Shot*> ShotsIn(int atFrame, uint8_t kind) const {
    std::vector<const Shot*> r;
    for (const Shot& s : shots)
      if (s.Frame == atFrame && s.Kind == kind) r.push_back(&s);
    return r;
  }
  std::vector<int> EventFrames(const std::string& what) const {
    std::vector<int> f;
    for (const Event& e : trace)
      if (e.What == what) f.push_back(e.Frame);
    return f;
  }
  std::vector<int> EffectFrames(uint8_t kind) const {
    std::vector<int> f;
    for (const Effect& e : effects)
      if (e.Kind == kind) f.push_back(e.Frame);
    return f;
  }
  // Every shot of the kind came with an effect of effectKind at its muzzle in the same frame.
  bool EachShotHasEffect(uint8_t kind, uint8_t effectKind) const {
    for (const Shot& s : shots) {
      if (s.Kind != kind) continue;
      if (std::none_of(effects.begin(), effects.end(), [&](const Effect& e) {
            return e.Frame == s.Frame && e.Kind == effectKind && Near(e.Pos, s.Pos, 1e-3f);
          }))
        return false;
    }
    return true;
  }
  static std::vector<int> Gaps(const std::vector<int>& f) {
    std::vector<int> g;
    for (size_t i = 1; i < f.size(); ++i) g.push_back(f[i] - f[i - 1]);
    return g;
  }
  TDravoBar* BossBar() {
    TVessa3D_GUIWindow* hud = Window("HUD");
    if (!hud) return nullptr;
    for (auto& c : hud->Panel->Components)
      if (c->Name == "BossBar") return dynamic_cast<TDravoBar*>(c);
    return nullptr;
  }
  bool BarShown() { return Window("HUD")->GetVisible("BossBar"); }
  static bool Near(const TVec3& a, const TVec3& b, float tolerance) {
    return PointDistance(a, b) <= tolerance;
  }

  int frame = 0;
  std::vector<Shot> shots;
  std::vector<Effect> effects;
  std::vector<Event> trace;

private:
  TDefaultEnemy* boss_ = nullptr;
};

#define EXPECT_NEAR_VEC(a, b, tol)                                                                 \
  EXPECT_TRUE(Near(a, b, tol)) << "(" << (a).x << ", " << (a).y << ", " << (a).z << ") vs ("       \
                               << (b).x << ", " << (b).y << ", " << (b).z << ")"

// ------------------------------------------------------------------------------ first boss

TEST_F(BossTest, UfoFightInTopDownView) {
  TEnemy_BossUfo& ufo = StartBoss<TEnemy_BossUfo>("bossufo", MakeVec3(1000, 50, 80), true);
  const std::vector<int32_t> ids = {ufo.MeshID, ufo.RingUpID, ufo.RingDownID, ufo.GunID,
                                    ufo.RayGunID};
  for (int32_t id : ids) EXPECT_NE(FindMesh(id), nullptr);
  EXPECT_FLOAT_EQ(ufo.Mesh()->Rot.y, -kPi / 2);
  EXPECT_FLOAT_EQ(FindMesh(ufo.RayGunID)->Rot.z, kPi);

  // Engaged the frame the body comes within camX + 520, not a frame before.
  SetCameraX(478.5f); // this frame's camera: 479.67
  Step();
  EXPECT_FALSE(ufo.Active);
  EXPECT_FLOAT_EQ(game->ScrollSpeed, 75);
  Step(); // 480.84
  const int engaged = frame;
  EXPECT_TRUE(ufo.Active);
  EXPECT_FLOAT_EQ(game->ScrollSpeed, 0);
  EXPECT_GT(game->BossWarningTime, 1.9f);
  EXPECT_FALSE(BarShown()); // no fight step in the engaging frame
  const float camX = Engine->Camera->Position.x;
  // The parts follow the body at once, engaged or not.
  EXPECT_NEAR_VEC(FindMesh(ufo.RayGunID)->Pos, MakeVec3(1000, 82, 80), 0.01f);

  // Five seconds of approach easing toward camX + 120 and toward y 0, z 0, then the guns.
  Step(FramesFor(5));
  EXPECT_EQ(ufo.State, 1);
  EXPECT_TRUE(ShotFrames(1).empty());
  EXPECT_NEAR(Body().x - (camX + 120), (1000 - (camX + 120)) * std::pow(0.995f, 321), 1);
  EXPECT_NEAR(Body().y, 50 * std::pow(0.995f, 321), 0.5f);
  EXPECT_FLOAT_EQ(Engine->Camera->Position.x, camX); // the level does not scroll
  EXPECT_TRUE(BarShown());
  EXPECT_FLOAT_EQ(BossBar()->Position, 100);

  Step(400);
  std::vector<int> volleys = ShotFrames(1);
  ASSERT_GE(volleys.size(), 12u);
  EXPECT_EQ(volleys[0], engaged + FramesFor(5) + 1);
  std::vector<int> gaps = Gaps(volleys);
  for (size_t i = 0; i < 11; ++i) EXPECT_EQ(gaps[i], i == 8 ? FramesFor(1.5f) : FramesFor(0.2f));
  std::vector<const Shot*> pair = ShotsIn(volleys[0], 1);
  ASSERT_EQ(pair.size(), 2u);
  const TVec3 b = pair[0]->Body;
  EXPECT_NEAR_VEC(pair[0]->Pos, MakeVec3(b.x - 80, b.y + 22, b.z - 16), 0.01f);
  EXPECT_NEAR_VEC(pair[1]->Pos, MakeVec3(b.x - 80, b.y + 22, b.z + 16), 0.01f);
  EXPECT_NEAR_VEC(pair[0]->Dir, MakeVec3(-0.7f, 0, 0), 1e-6f);
  EXPECT_EQ(pair[0]->Owner, 1);
  // The sideways sweep: 100 per second from the first guns frame, so 500 is passed in its 321st
  // frame; then back at 200 per second for the 80 frames since.
  EXPECT_FLOAT_EQ(ufo.TargetZ, 500 - 200 * 80 * kDt);

  // Below 1800 in top-down view: side view, two seconds' pause, the ring lowers 9 in 1.125 s.
  ufo.Damage(3300);
  Step();
  const int switched = frame;
  EXPECT_EQ(EventFrames("view 1"), std::vector<int>{switched});
  EXPECT_EQ(ufo.State, 3);
  Step(FramesFor(2) - 1);
  EXPECT_EQ(ufo.State, 3);
  EXPECT_FLOAT_EQ(ufo.Radius, 100);
  Step();
  EXPECT_EQ(ufo.State, 2);
  EXPECT_FLOAT_EQ(ufo.Radius, 60);
  EXPECT_FLOAT_EQ(ufo.TargetZ, 0);
  const int lowering = frame;
  const size_t volleysBefore = ShotFrames(1).size();
  int ringDown = StepUntil([&] { return ufo.State == 4; });
  EXPECT_EQ(ringDown - lowering, FramesFor(1.125f));
  EXPECT_FLOAT_EQ(ufo.RingDownOffset.y, -9);
  EXPECT_NEAR_VEC(FindMesh(ufo.RingDownID)->Pos, boss::Plus(Body(), MakeVec3(0, -9, 0)), 0.01f);
  EXPECT_EQ(ShotFrames(1).size(), volleysBefore); // the pause and the ring hold the guns

  // Guns and the single laser, once a second from the body's front.
  Step(200);
  std::vector<const Shot*> singles;
  for (const Shot& s : shots)
    if (s.Frame > ringDown && s.Kind == 1 && std::fabs(s.Pos.y - s.Body.y) < 0.01f)
      singles.push_back(&s);
  ASSERT_GE(singles.size(), 3u);
  EXPECT_EQ(singles[0]->Frame, ringDown + 1);
  EXPECT_EQ(singles[1]->Frame - singles[0]->Frame, FramesFor(1));
  EXPECT_NEAR_VEC(singles[0]->Pos, boss::Plus(singles[0]->Body, MakeVec3(-80, 0, 0)), 0.01f);
  EXPECT_TRUE(ShotFrames(5).empty());

  // Below 1200: the ray gun lowers to -25 in 1.4 s, then fires at once and every 1.1 s.
  ufo.Damage(600);
  Step();
  const int lowerGun = frame;
  EXPECT_EQ(ufo.State, 5);
  int rayState = StepUntil([&] { return ufo.State == 6; });
  EXPECT_EQ(rayState - lowerGun, int(std::ceil(57 / (40 * kDt))));
  EXPECT_FLOAT_EQ(ufo.RayGunOffset.y, -25);
  Step(200);
  std::vector<int> rays = ShotFrames(5);
  ASSERT_EQ(rays.size(), 3u);
  EXPECT_EQ(rays[0], rayState + 1);
  EXPECT_EQ(Gaps(rays), (std::vector<int>{FramesFor(1.1f), FramesFor(1.1f)}));
  EXPECT_EQ(EventFrames("sound raygun"), rays);
  EXPECT_TRUE(EachShotHasEffect(5, 3));
  // The muzzle turns around the gun's offset and adds the gun's position on top: the offset
  // counts twice, about 78 below the body rather than 53.
  const Shot& ray = *ShotsIn(rays[0], 5)[0];
  EXPECT_NEAR_VEC(ray.Pos, boss::Plus(ray.Body, MakeVec3(-25, -78, 0)), 1.5f);
  EXPECT_NEAR(ray.Dir.z, std::sin(kPi * kDt) / 3 + kPi, 1e-4f);
  EXPECT_NEAR(BossBar()->Position, 1100 / 50.0f, 1e-3f);

  // Death: the scroll speed saved at the engagement comes back, and every part goes.
  const int32_t money = game->Player->Money;
  EXPECT_TRUE(game->Enemies->Damage(ufo, 1101));
  EXPECT_TRUE(game->Enemies->Items.empty());
  EXPECT_FLOAT_EQ(game->ScrollSpeed, 75);
  EXPECT_EQ(game->Player->Money, money + 20000);
  EXPECT_EQ(Played("snd_bossexplosion"), 1);
  EXPECT_EQ(EffectFrames(4).size(), 1u);
  EXPECT_FALSE(BarShown());
  for (int32_t id : ids) EXPECT_EQ(FindMesh(id), nullptr);
  Step();
  EXPECT_GT(Engine->Camera->Position.x, camX);
}

TEST_F(BossTest, UfoMetInSideViewKeepsToItsGunsAndTheBarNeedsTheScanner) {
  TEnemy_BossUfo& ufo =
      StartBoss<TEnemy_BossUfo>("bossufo", MakeVec3(500, 0, 0), false, /*scanner=*/false);
  Step();
  ASSERT_TRUE(ufo.Active);
  ufo.Damage(4500);
  Step(FramesFor(5) + 600);
  EXPECT_EQ(ufo.State, 1);
  EXPECT_TRUE(EventFrames("view 1").empty());
  EXPECT_TRUE(ShotFrames(5).empty());
  EXPECT_FALSE(ShotFrames(1).empty());
  EXPECT_FALSE(BarShown());
  // The guns' sweep is sideways only, so in side view the body holds still.
  EXPECT_FLOAT_EQ(ufo.TargetY, 0);
  EXPECT_FLOAT_EQ(ufo.TargetZ, 0);
}

TEST_F(BossTest, UfoWandersUpAndDownInSideView) {
  TEnemy_BossUfo& ufo = StartBoss<TEnemy_BossUfo>("bossufo", MakeVec3(1000, 50, 80), true);
  SetCameraX(600);
  StepUntil([&] { return ufo.State == 1; });
  ufo.Damage(3300); // below 1800: side view, then the pause
  StepUntil([&] { return ufo.State == 2; });
  // From the frame the pause ends: up at 100 a second to 400, down at 200 to -300, up at 200
  // again; the body eases a 200th of the way toward that height each frame.
  std::vector<float> ys = {ufo.TargetY};
  float body = Body().y;
  for (int i = 1; i < 12 * 64; ++i) {
    Step();
    ys.push_back(ufo.TargetY);
    const float expected = body - (body - ufo.TargetY) / 200;
    ASSERT_NEAR(Body().y, expected, 1e-3f) << "frame " << i;
    body = Body().y;
    EXPECT_FLOAT_EQ(ufo.TargetZ, 0) << "frame " << i;
  }
  std::vector<int> tops, bottoms;
  for (size_t i = 0; i < ys.size(); ++i) {
    if (ys[i] == 400) tops.push_back(int(i));
    if (ys[i] == -300) bottoms.push_back(int(i));
    EXPECT_LE(ys[i], 400);
    EXPECT_GE(ys[i], -300);
  }
  EXPECT_FLOAT_EQ(ys[0], 100 * kDt); // the first step is in the pause's last frame
  EXPECT_FLOAT_EQ(ys[64], 65 * 100 * kDt);
  // 400 is reached after 256 steps of 1.5625 and held for the frame that turns; -300 after 224
  // steps of 3.125 down, and 400 again after 224 up.
  EXPECT_EQ(tops, (std::vector<int>{255, 256, 705, 706}));
  EXPECT_EQ(bottoms, (std::vector<int>{480, 481}));
  EXPECT_FLOAT_EQ(ys[300], 400 - 44 * 200 * kDt);
  EXPECT_FLOAT_EQ(ys[600], -300 + 119 * 200 * kDt);
}

TEST_F(BossTest, UfoPartsFollowTheBody) {
  TEnemy_BossUfo& ufo = StartBoss<TEnemy_BossUfo>("bossufo", MakeVec3(500, 0, 0), false);
  Step(FramesFor(5) + 2); // engaged at once, the first volley just fired
  ASSERT_EQ(ShotFrames(1).size(), 1u);
  TVessa3D_MeshInfo& body = *ufo.Mesh();
  TVessa3D_MeshInfo& ringUp = *FindMesh(ufo.RingUpID);
  EXPECT_NEAR(ringUp.Rot.x, 2 * kDt * float(frame), 1e-3f); // it spins from the first frame
  EXPECT_NEAR_VEC(ringUp.Pos, body.Pos, 1e-3f);
  EXPECT_NEAR_VEC(FindMesh(ufo.RingDownID)->Rot, ringUp.Rot, 1e-6f);
  TVessa3D_MeshInfo& gun = *FindMesh(ufo.GunID);
  EXPECT_NEAR_VEC(gun.Pos, boss::Plus(body.Pos, MakeVec3(10, 0, 0)), 1e-3f); // the recoil
  EXPECT_NEAR_VEC(gun.Rot, body.Rot, 1e-6f);
  Step(12);
  EXPECT_NEAR(FindMesh(ufo.GunID)->Pos.x - ufo.Mesh()->Pos.x, 10 - 12 * 50 * kDt, 1e-3f);
}

// ----------------------------------------------------------------------------- second boss

TEST_F(BossTest, UbootFightThroughBothViewSwitches) {
  TEnemy_BossUboot& sub = StartBoss<TEnemy_BossUboot>("bossuboot", MakeVec3(1000, 80, 40), true);
  // Placed once at the marker, with one easing step of the body.
  TVessa3D_MeshInfo* body = sub.Mesh();
  EXPECT_FLOAT_EQ(body->Scale.x, 5);
  EXPECT_FLOAT_EQ(body->Pos.y, 80 - 80.0f / 800);
  EXPECT_FLOAT_EQ(body->Pos.z, 40 - 40.0f / 800);
  EXPECT_NEAR_VEC(FindMesh(sub.GunsID)->Pos, body->Pos, 1e-3f);
  EXPECT_NEAR_VEC(FindMesh(sub.HatchIDs[0])->Pos,
                  boss::Plus(body->Pos, MakeVec3(-300, -234, -42.5f)), 1e-2f);
  EXPECT_FLOAT_EQ(FindMesh(sub.HatchIDs[3])->Scale.z, 5);

  // Engaged inside camX + 321 only; before that the parts stand still.
  SetCameraX(677.5f);
  Step();
  EXPECT_FALSE(sub.Active);
  Step();
  const int engaged = frame;
  EXPECT_TRUE(sub.Active);
  EXPECT_FLOAT_EQ(game->ScrollSpeed, 0);
  EXPECT_FLOAT_EQ(sub.Mesh()->Pos.y, 80 - 80.0f / 800);

  // The sonar pings at once and every two seconds of the ten-second state 0.
  Step(FramesFor(10));
  EXPECT_EQ(sub.State, 1);
  std::vector<int> pings = EventFrames("sound sonar");
  ASSERT_EQ(pings.size(), 5u);
  EXPECT_EQ(pings[0], engaged + 1);
  for (int g : Gaps(pings)) EXPECT_EQ(g, FramesFor(2));
  Step(300);
  std::vector<int> volleys = ShotFrames(1);
  ASSERT_GE(volleys.size(), 10u);
  EXPECT_EQ(volleys[0], engaged + FramesFor(10) + 1);
  EXPECT_EQ(Gaps(volleys)[8], FramesFor(1.5f));
  std::vector<const Shot*> six = ShotsIn(volleys[0], 1);
  ASSERT_EQ(six.size(), 6u);
  const TVec3 muzzles[6] = {{-120, 0, -75}, {-120, 0, 62},   {-110, 0, -113},
                            {-110, 0, 105}, {-100, 0, -146}, {-100, 0, 138}};
  for (int i = 0; i < 6; ++i)
    EXPECT_NEAR_VEC(six[i]->Pos, boss::Plus(six[i]->Body, muzzles[i]), 0.01f);
  EXPECT_TRUE(ShotFrames(9).empty());

  // Between 3000 and 5000 in top-down view: side view, three seconds' pause, then the hatches:
  // a second closed, three seconds opening, rockets every 0.6 s, closing 6.4 s after opening.
  sub.Damage(6000);
  Step();
  const int switched = frame;
  EXPECT_EQ(EventFrames("view 1"), std::vector<int>{switched});
  EXPECT_EQ(sub.State, 2);
  int hatches = StepUntil([&] { return sub.State == 3; });
  EXPECT_EQ(hatches - switched, FramesFor(3));
  int opening = StepUntil([&] { return sub.HatchOpen; });
  EXPECT_EQ(opening - hatches, FramesFor(1));
  int firstRocket = StepUntil([&] { return !ShotFrames(9).empty(); });
  EXPECT_NEAR(firstRocket - opening, 192, 1); // fully open after 3 s, then at once
  EXPECT_FLOAT_EQ(sub.HatchAngle, -1.8f);
  EXPECT_FLOAT_EQ(FindMesh(sub.HatchIDs[2])->Rot.y, -1.8f - kPi / 2);
  int closing = StepUntil([&] { return !sub.HatchOpen; });
  EXPECT_EQ(closing - opening, FramesFor(6.4f));
  std::vector<const Shot*> rockets;
  for (const Shot& s : shots)
    if (s.Kind == 9) rockets.push_back(&s);
  ASSERT_EQ(rockets.size(), 6u);
  const float launchX[4] = {-68.5f, -111, -156.5f, -198.7f};
  for (size_t i = 0; i < rockets.size(); ++i) {
    if (i > 0) {
      EXPECT_EQ(rockets[i]->Frame - rockets[i - 1]->Frame, FramesFor(0.6f));
    }
    const TVec3 b = rockets[i]->Body;
    EXPECT_NEAR_VEC(rockets[i]->Pos, MakeVec3(b.x + launchX[(i + 1) % 4] * 5, b.y - 300, b.z),
                    0.05f); // hatch 1, 2, 3, 0, 1, 2
    EXPECT_NEAR_VEC(rockets[i]->Dir, TVec3{}, 0);
  }
  for (int f : ShotFrames(1)) EXPECT_LE(f, switched); // no volleys in side view

  // Below 3000 in side view: top-down again, four seconds' pause, then volleys with the hatch
  // cycle, which goes on where it stood.
  Step(100);
  const float hatchTime = sub.HatchTime;
  sub.Damage(1500);
  Step();
  const int back = frame;
  EXPECT_EQ(EventFrames("view 0"), std::vector<int>{back});
  EXPECT_EQ(sub.State, 4);
  EXPECT_NEAR(sub.HatchTime, hatchTime - kDt, 1e-5f);
  int resumed = StepUntil([&] { return sub.State == 5; });
  EXPECT_EQ(resumed - back, FramesFor(4));
  EXPECT_NEAR(sub.HatchTime, hatchTime - kDt, 1e-5f); // the pause holds the hatches
  Step();
  EXPECT_EQ(ShotFrames(1).back(), resumed + 1);
  EXPECT_NEAR(sub.HatchTime, hatchTime - 2 * kDt, 1e-5f);
  EXPECT_FLOAT_EQ(BossBar()->Position, 25);

  const int32_t money = game->Player->Money;
  EXPECT_TRUE(game->Enemies->Damage(sub, 2501));
  EXPECT_FLOAT_EQ(game->ScrollSpeed, 75);
  EXPECT_EQ(game->Player->Money, money + 50000);
  EXPECT_EQ(Played("snd_bossexplosion"), 1);
  EXPECT_FALSE(BarShown());
}

TEST_F(BossTest, UbootMetInSideViewSwitchesOnlyBelow3000) {
  TEnemy_BossUboot& sub = StartBoss<TEnemy_BossUboot>("bossuboot", MakeVec3(300, 0, 0), false);
  Step();
  ASSERT_TRUE(sub.Active);
  sub.Damage(6000); // 4000: no switch from side view
  Step(FramesFor(10) + 100);
  EXPECT_EQ(sub.State, 1);
  EXPECT_TRUE(trace.end() == std::find_if(trace.begin(), trace.end(), [](const Event& e) {
                return e.What.rfind("view", 0) == 0;
              }));
  sub.Damage(1500);
  Step();
  EXPECT_EQ(EventFrames("view 0").size(), 1u);
  EXPECT_EQ(sub.State, 4);
  Step(FramesFor(4) + 1); // the hatch timer was never set: they start opening at once
  EXPECT_EQ(sub.State, 5);
  EXPECT_TRUE(sub.HatchOpen);
}

// ------------------------------------------------------------------------------ third boss

TEST_F(BossTest, RobotFightFromSideView) {
  TEnemy_BossRobot& robot = StartBoss<TEnemy_BossRobot>("bossrobot", MakeVec3(1000, 60, 0), false);
  TVessa3D_MeshInfo* body = robot.Mesh();
  EXPECT_FLOAT_EQ(body->Scale.y, 3);
  EXPECT_FLOAT_EQ(body->Pos.y, 60 - 60.0f / 300); // one easing step at the marker
  EXPECT_NEAR_VEC(FindMesh(robot.GunsID)->Pos, boss::Plus(body->Pos, MakeVec3(0, 108, 0)), 1e-3f);
  EXPECT_NEAR_VEC(FindMesh(robot.HangerID)->Pos, FindMesh(robot.GunsID)->Pos, 1e-6f);
  EXPECT_NEAR_VEC(FindMesh(robot.HeadID)->Pos, boss::Plus(body->Pos, MakeVec3(0, 156, 0)), 1e-3f);
  EXPECT_NEAR_VEC(FindMesh(robot.HangerID)->Rot, body->Rot, 1e-6f);

  // Engaged only within 170 ahead of the camera.
  SetCameraX(828.5f);
  Step();
  EXPECT_FALSE(robot.Active);
  Step();
  const int engaged = frame;
  EXPECT_TRUE(robot.Active);
  EXPECT_FLOAT_EQ(game->ScrollSpeed, 0);
  EXPECT_FLOAT_EQ(robot.Target.y, -100);

  // Ten seconds of waiting, then a lava bomb with its flash every 0.2 s.
  Step(FramesFor(10));
  EXPECT_TRUE(ShotFrames(2).empty());
  Step(300);
  std::vector<int> bombs = ShotFrames(2);
  ASSERT_GE(bombs.size(), 20u);
  EXPECT_EQ(bombs[0], engaged + FramesFor(10) + 1);
  for (int g : Gaps(bombs)) EXPECT_EQ(g, FramesFor(0.2f));
  EXPECT_TRUE(EachShotHasEffect(2, 7)); // the flash
  float lowY = 1e9f, highY = -1e9f;
  for (const Shot& s : shots) {
    if (s.Kind != 2) continue;
    EXPECT_NEAR_VEC(s.Pos, boss::Plus(s.Body, MakeVec3(-45, 70.45f * 3, 0)), 0.01f);
    EXPECT_FLOAT_EQ(s.Dir.x, -200);
    EXPECT_TRUE(s.Dir.y >= -300 && s.Dir.y < 100) << s.Dir.y;
    EXPECT_TRUE(s.Dir.z >= -100 && s.Dir.z < 100) << s.Dir.z;
    EXPECT_NE(s.Dir.y, s.Dir.z);
    lowY = std::min(lowY, s.Dir.y);
    highY = std::max(highY, s.Dir.y);
  }
  EXPECT_GT(highY - lowY, 50); // a fresh draw for every bomb
  // It settles at height -100 and does not wander in side view.
  EXPECT_NEAR(Body().y, -100 + 159.8f * std::pow(1 - 1.0f / 300, float(frame - engaged)), 0.5f);
  EXPECT_FLOAT_EQ(robot.WanderSpeed.y, 0);

  // Below 4000: top-down view, three seconds without bombs, then ray bursts with the bombs.
  robot.Damage(2100);
  Step();
  const int switched = frame;
  EXPECT_EQ(EventFrames("view 0"), std::vector<int>{switched});
  EXPECT_EQ(robot.State, 2);
  const size_t bombsBefore = ShotFrames(2).size();
  int rayState = StepUntil([&] { return robot.State == 3; });
  EXPECT_EQ(rayState - switched, FramesFor(3));
  EXPECT_EQ(ShotFrames(2).size(), bombsBefore);
  Step(400);
  std::vector<int> rays = ShotFrames(5);
  ASSERT_GE(rays.size(), 12u);
  EXPECT_EQ(rays[0], rayState + 1);
  EXPECT_LE(ShotFrames(2)[bombsBefore], rayState + FramesFor(0.2f)); // on their own timer
  std::vector<int> gaps = Gaps(rays);
  for (size_t i = 0; i < 11; ++i) {
    if (i == 8)
      EXPECT_EQ(gaps[i], FramesFor(2));
    else
      EXPECT_TRUE(gaps[i] >= 7 && gaps[i] <= 13) << "gap " << i << ": " << gaps[i];
  }
  const TVec3 muzzles[6] = {{-19, 0, -40},  {-19, 0, 40},   {-19, -13, -40},
                            {-19, -13, 40}, {-19, 13, -40}, {-19, 13, 40}};
  for (const Shot& s : shots) {
    if (s.Kind != 5) continue;
    EXPECT_TRUE(std::fabs(s.Dir.z - kPi) <= 0.125f) << s.Dir.z;
    TVec3 guns = boss::Plus(s.Body, MakeVec3(0, 108, 0));
    EXPECT_TRUE(std::any_of(std::begin(muzzles), std::end(muzzles), [&](const TVec3& m) {
      return Near(s.Pos, boss::ScaledOffset(guns, m, MakeVec3(3, 3, 3)), 0.05f);
    }));
  }
  EXPECT_TRUE(EachShotHasEffect(5, 3));
  // Sideways between -500 and 500 in top-down view.
  EXPECT_GT(std::fabs(robot.Target.z), 0);
  EXPECT_LE(std::fabs(robot.Target.z), 500);
  EXPECT_FLOAT_EQ(BossBar()->Position, 3900 / 60.0f);

  const int32_t money = game->Player->Money;
  EXPECT_TRUE(game->Enemies->Damage(robot, 3901));
  EXPECT_FLOAT_EQ(game->ScrollSpeed, 75);
  EXPECT_EQ(game->Player->Money, money + 40000);
  EXPECT_FALSE(BarShown());
}

TEST_F(BossTest, RobotMetTopDownOnlyThrowsLava) {
  // Far enough ahead that its sideways sweep never crashes into the ship.
  TEnemy_BossRobot& robot = StartBoss<TEnemy_BossRobot>("bossrobot", MakeVec3(160, 0, 0), true);
  Step();
  ASSERT_TRUE(robot.Active);
  robot.Damage(5000);
  Step(FramesFor(10) + 400);
  ASSERT_TRUE(Alive());
  EXPECT_EQ(robot.State, 1);
  EXPECT_TRUE(ShotFrames(5).empty());
  EXPECT_FALSE(ShotFrames(2).empty());
  EXPECT_TRUE(EventFrames("view 1").empty());
}

TEST_F(BossTest, RobotIsNotEngagedFarBehindTheCamera) {
  TEnemy_BossRobot& robot = StartBoss<TEnemy_BossRobot>("bossrobot", MakeVec3(-491, 0, 0), false);
  Step(10);
  EXPECT_FALSE(robot.Active);
  EXPECT_FLOAT_EQ(game->ScrollSpeed, 75);
}

TEST_F(BossTest, RobotHitSpheres) {
  TEnemy_BossRobot& robot = StartBoss<TEnemy_BossRobot>("bossrobot", MakeVec3(2000, 0, 0), false);
  const TVec3 body = robot.Mesh()->Pos;
  const TVec3 head = FindMesh(robot.HeadID)->Pos;
  const TVec3 guns = FindMesh(robot.GunsID)->Pos;
  // Each sphere's centre and radius, probed 1 inside and 1 outside along a direction that
  // leads away from the others.
  struct Case {
    TVec3 Centre;
    float Radius;
    TVec3 Away;
  } cases[] = {{boss::Plus(head, MakeVec3(0, 40, 0)), 45, {0, 1, 0}},
               {body, 100, {0, -1, 0}},
               {boss::Plus(body, MakeVec3(0, 90, -20)), 100, {-1, 0, 0}},
               {boss::Plus(guns, MakeVec3(0, 0, -120)), 60, {0, 0, -1}},
               {boss::Plus(guns, MakeVec3(0, 0, 120)), 60, {0, 0, 1}}};
  for (const Case& c : cases) {
    auto at = [&](float d) {
      return boss::Plus(c.Centre, MakeVec3(c.Away.x * d, c.Away.y * d, c.Away.z * d));
    };
    EXPECT_TRUE(robot.HitTest(c.Centre, 0));
    EXPECT_TRUE(robot.HitTest(at(c.Radius - 1), 0)) << c.Radius;
    EXPECT_FALSE(robot.HitTest(at(c.Radius + 1), 500)) << c.Radius; // the radius is ignored
  }
}

TEST_F(BossTest, PlayerShotsHitBothGunSpheres) {
  TEnemy_BossRobot& robot = StartBoss<TEnemy_BossRobot>("bossrobot", MakeVec3(100, 0, 0), false);
  Step();
  ASSERT_TRUE(robot.Active);
  for (float side : {-1.0f, 1.0f}) {
    // Outside the body's spheres, well inside the gun sphere on that side.
    const TVec3 aim = boss::Plus(FindMesh(robot.GunsID)->Pos, MakeVec3(-20, 0, side * 150));
    ASSERT_FALSE(PointDistance(aim, robot.Mesh()->Pos) < 100);
    const float health = robot.Health;
    game->Weapons->Fire(aim, MakeVec3(1, 0, 0), 0, 0);
    Step();
    EXPECT_LT(robot.Health, health) << side;
    EXPECT_TRUE(game->Weapons->Projectiles.empty());
  }
}

// The easing steps count frames: with the pause window up they must not creep on at full speed.
TEST_F(BossTest, EasingStandsStillWhilePaused) {
  TEnemy_BossUfo& ufo = StartBoss<TEnemy_BossUfo>("bossufo", MakeVec3(500, 60, 0), false);
  Step();
  ASSERT_TRUE(ufo.Active);
  const TVec3 before = Body();
  form->TimeScale = 0.00001f;
  Step(100);
  EXPECT_NEAR_VEC(Body(), before, 1e-3f);
  form->TimeScale = 1;
  Step();
  EXPECT_LT(Body().y, before.y);
  EXPECT_LT(Body().x, before.x);
}

// ------------------------------------------------------------------------ leaving the level

// The engine frees every placed mesh at a map load before the enemy list is cleared: a boss
// alive in the fight must let go of its parts by ID and leave the new map's meshes alone.
TEST_F(BossTest, LeavingALevelWithAnEngagedBossIsClean) {
  Load("Maps\\Menu.map", false);
  const size_t menuMeshes = Engine->Geometry->MeshList->Infos.size();
  // Each one engaged at once, yet clear of the ship's crash test.
  const std::pair<const char*, float> bosses[] = {
      {"bossufo", 500}, {"bossuboot", 300}, {"bossrobot", 160}};
  for (const auto& [kind, x] : bosses) {
    TDefaultEnemy& enemy = StartBoss<TDefaultEnemy>(kind, MakeVec3(x, 0, 0), true);
    Step(FramesFor(10) + 50);
    ASSERT_TRUE(Alive()) << kind;
    ASSERT_TRUE(enemy.Active) << kind;
    Load("Maps\\Menu.map", false);
    EXPECT_TRUE(game->Enemies->Items.empty());
    EXPECT_EQ(Engine->Geometry->MeshList->Infos.size(), menuMeshes) << kind;
  }
}

TEST_F(BossTest, APartGoneMidFightIsSkipped) {
  TEnemy_BossUfo& ufo = StartBoss<TEnemy_BossUfo>("bossufo", MakeVec3(500, 0, 0), true);
  Step(FramesFor(5) + 10);
  DeleteMesh(ufo.RayGunID);
  DeleteMesh(ufo.RingUpID);
  ufo.Damage(4000);
  Step(400);
  EXPECT_EQ(ufo.State, 6);
  EXPECT_TRUE(ShotFrames(5).empty()); // no gun, no ray
  const size_t before = Engine->Geometry->MeshList->Infos.size();
  EXPECT_TRUE(game->Enemies->Damage(ufo, 2000));
  EXPECT_EQ(Engine->Geometry->MeshList->Infos.size(), before - 3);
}

} // namespace
