/*
 * Checks the particle emitters: when they spawn, how particles move, fade and die, how mesh
 * particles keep their meshes in step, and how emitters are read from and written to text. Most
 * tests build an emitter with Make, whose particles travel at unit speed along x, so that a
 * position reads as elapsed time. Others compare with a reference, either the same random draws
 * replayed from the same seed or a step written out field by field. Because the order of draws is
 * part of the behaviour under test, the generator is seeded again just before a replay.
 */
#include "tests/engine/textures_fixture.h"

#include <cmath>
#include <cstddef>
#include <cstring>

#include "engine/Vessa3DMeshList.h"
#include "engine/Vessa3DParticles.h"
#include "platform/rtl/random.h"
#include "platform/rtl/strconv.h"
#include "tests/engine/particle_floats.h"

// Gives short access to the engine's emitters and mesh list; the engine, the textures and the log
// helpers come from TexturesFixture.
class ParticlesTest : public TexturesFixture {
protected:
  TVessa3D_ParticleEngine& PE() { return *engine->ParticleEngine; }
  TVessa3D_MeshList& ML() { return *engine->Geometry->MeshList; }
  // An emitter whose particles move along x at one unit per second from the origin, so a
  // particle's x is the time it has been stepped.
  TVessa3D_ParticleEmitter& Make(const std::string& name, int32_t pool, float interval,
                                 float life = 100) {
    // AddEmitter answers -1 for a name already in use, so a test calling Make more than once needs
    // a new name each time.
    int32_t i = PE().AddEmitter(name);
    // EXPECT rather than ASSERT, as a fatal assertion cannot return from a function with a result.
    EXPECT_GE(i, 0);
    auto& e = *PE().Emitters[size_t(i)];
    e.SetMaxParticles(pool);
    e.SpawnInterval = interval;
    // Equal bounds take the chance out of the draw, though the draws are still made.
    e.MinVelocity = e.MaxVelocity = MakeVec3(1, 0, 0);
    e.MinlifeTime = e.MaxlifeTime = life;
    return e;
  }
};

TEST_F(ParticlesTest, SpawnsPerFrameAreSlicedAlongTheFrame) {
  auto& e = Make("E", 8, 0.125f);
  e.SpawnTimer = 0.0625f;
  EXPECT_FALSE(e.AnyAlive());
  // The count comes from frame over interval, 0.3125 / 0.125 = 2.5. The half rounds to the even 2,
  // and one is added; rounding halves up would give 4.
  e.Update(0.3125f); // the timer falls to -0.25: Round(2.5) + 1 = 3 spawns
  EXPECT_TRUE(e.AnyAlive());
  // The timer restarts at three spawns' worth of interval: 3 * 0.125.
  EXPECT_FLOAT_EQ(e.SpawnTimer, 0.375f);
  EXPECT_EQ(e.AliveCount(), 3);
  // The first particle has moved for the whole frame, the second for two thirds and the third for
  // one third, so a long frame leaves a trail instead of a clump.
  EXPECT_NEAR(e.Particles[0].Pos.x, 0.3125, 1e-5);
  EXPECT_NEAR(e.Particles[1].Pos.x, 0.3125 * 2 / 3, 1e-5);
  EXPECT_NEAR(e.Particles[2].Pos.x, 0.3125 / 3, 1e-5);
  // Links run in spawn order.
  EXPECT_EQ(e.Particles[0].Next, 1);
  EXPECT_EQ(e.Particles[1].Next, 2);
  // -1 ends the chain; LastSpawned names the slot the next spawn will be linked from.
  EXPECT_EQ(e.Particles[2].Next, -1);
  EXPECT_EQ(e.LastSpawned, 2);
  // A frame shorter than the timer only counts it down; live particles keep moving.
  e.Update(0.25f);
  EXPECT_FLOAT_EQ(e.SpawnTimer, 0.125f);
  EXPECT_EQ(e.AliveCount(), 3);
  EXPECT_NEAR(e.Particles[0].Pos.x, 0.5625, 1e-5);
}

TEST_F(ParticlesTest, SpawnDrawsInOrderWithOrWithoutAnOffsetBox) {
  // Both zeros are tried because a box of no size must still use up its three draws and give the
  // same sign of zero as the full sum.
  for (float offset : {0.0f, -0.0f, 3.0f}) {
    auto& e = Make(offset == 3 ? "boxed" : std::signbit(offset) ? "minus" : "plain", 2, 0.1f);
    // The negative zero shows whether the sum is really made: -0 plus +0 is +0, while a plain copy
    // of Pos would keep the minus.
    e.Pos = MakeVec3(10, -0.0f, 0);
    e.Offset = MakeVec3(offset, offset, offset);
    e.MinScale = MakeVec3(1, 2, 3);
    e.MaxScale = MakeVec3(4, 5, 6);
    rtl::RandSeed(77);
    e.Spawn(0);
    // The generator's state after the spawn, to be matched by the replay.
    const uint32_t after = rtl::GetRandSeed();
    // The same draws one by one: life, three offsets, then the ranges.
    rtl::RandSeed(77);
    // Called to advance the generator; the value is not used.
    RandomRangeFloat(e.MinlifeTime, e.MaxlifeTime);
    TVec3 pos;
    pos.x = e.Pos.x - offset + RandomFloat(2 * offset);
    pos.y = e.Pos.y - offset + RandomFloat(2 * offset);
    pos.z = e.Pos.z - offset + RandomFloat(2 * offset);
    TVec3 v, scale;
    // v is overwritten by each call. These draws keep the sequence in step, so that scale gets the
    // same numbers as the spawn did.
    RandomVec3(e.MinVelocity, e.MaxVelocity, v);
    RandomVec3(e.MinRotation, e.MaxRotation, v);
    RandomVec3(e.MinRotVelocity, e.MaxRotVelocity, v);
    RandomVec3(e.MinScale, e.MaxScale, scale);
    RandomVec3(e.MinScaleVelocity, e.MaxScaleVelocity, v);
    EXPECT_EQ(rtl::GetRandSeed(), after) << offset;
    const TVessa3D_Particle& p = e.Particles[0];
    for (auto [got, want] : {std::pair{p.Pos.x, pos.x},
                             {p.Pos.y, pos.y},
                             {p.Pos.z, pos.z},
                             {p.Scale.x, scale.x},
                             {p.Scale.z, scale.z}}) {
      EXPECT_EQ(got, want) << offset;
      // The comparison above treats +0 and -0 as equal, so the sign is checked by itself.
      EXPECT_EQ(std::signbit(got), std::signbit(want)) << offset;
    }
  }
}

// Slots can be written directly, so AnyAlive has to answer from the slots as they are now, even if
// the one it found last has changed.
TEST_F(ParticlesTest, AnyAliveSeesSlotsWrittenFromOutside) {
  auto& e = Make("E", 4, 1000);
  EXPECT_FALSE(e.AnyAlive());
  e.Particles[2].Alive = true;
  EXPECT_TRUE(e.AnyAlive());
  e.Particles[2].Alive = false;
  EXPECT_FALSE(e.AnyAlive());
  e.Particles[0].Alive = true;
  EXPECT_TRUE(e.AnyAlive());
  e.Particles[0].Alive = false;
  e.Particles[3].Alive = true;
  EXPECT_TRUE(e.AnyAlive());
  e.Particles[3].Alive = false; // the one found last dies, one before it lives
  e.Particles[1].Alive = true;
  EXPECT_TRUE(e.AnyAlive());
  e.Particles[1].Alive = false;
  EXPECT_FALSE(e.AnyAlive());
  e.Particles[3].Alive = true;
  // The living slot 3 lies outside the new pool and must no longer count.
  e.SetMaxParticles(2); // a smaller pool
  EXPECT_FALSE(e.AnyAlive());
}

TEST_F(ParticlesTest, SpawnCountTable) {
  // Spawned is the expected number alive after a single Update of Dt, starting from Timer with 20
  // free slots.
  struct Row {
    float Interval, Timer, Dt;
    int Spawned;
  } rows[] = {
      {0.1f, 0, 0.01f, 1},   // due: one spawn
      {0.1f, 0.5f, 0.1f, 0}, // not due
      {0.01f, 0, 0.1f, 11},  // Round(10) + 1
      {0.01f, 0, 1.0f, 20},  // more due than slots: the surplus is dropped
      {0, 0, 0.1f, 0},       // no interval: nothing, and no division by zero
      {-1, 0, 0.1f, 0},      // a negative interval likewise
  };
  int k = 0;
  for (const Row& r : rows) {
    SCOPED_TRACE(k);
    // The running number keeps the names apart, as a repeated one would be refused.
    auto& e = Make("E" + std::to_string(k++), 20, r.Interval);
    e.SpawnTimer = r.Timer;
    e.Update(r.Dt);
    EXPECT_EQ(e.AliveCount(), r.Spawned);
    EXPECT_FALSE(std::isnan(e.SpawnTimer));
  }
  // An emitter left at interval 0 starts spawning once the game gives it one.
  auto& e = Make("Late", 4, 0);
  // A hundred idle frames must not leave the timer in a state that blocks or floods the first real
  // spawn: 0.01 / 0.05 rounds to 0, plus one.
  for (int i = 0; i < 100; ++i) e.Update(0.1f);
  e.SpawnInterval = 0.05f;
  e.Update(0.01f);
  EXPECT_EQ(e.AliveCount(), 1);
  // A pool of no slots takes an update without spawning.
  auto& none = Make("None", 0, 0.01f);
  none.Update(1);
  EXPECT_EQ(none.AliveCount(), 0);
  EXPECT_EQ(none.Capacity(), 0);
}

TEST_F(ParticlesTest, ParticlesDieOnceLessThanAFrameRemains) {
  auto& e = Make("E", 1, 1000, 0.05f);
  e.Spawn(0);
  // Disabled, so a slot that dies stays empty and the death can be seen.
  e.Enabled = false;
  e.Update(0.02f);
  EXPECT_TRUE(e.Particles[0].Alive); // 0.03 left
  e.Update(0.02f);
  // Life is reduced first and then compared with the frame, so the particle goes with 0.01 still
  // left.
  EXPECT_FALSE(e.Particles[0].Alive); // 0.01 < 0.02
  // A freed slot is refilled in the same pass while the emitter is enabled.
  auto& f = Make("F", 1, 0.01f, 0.05f);
  f.Update(0.02f);
  f.Update(0.02f);
  ASSERT_TRUE(f.Particles[0].Alive);
  f.Update(0.02f);
  EXPECT_TRUE(f.Particles[0].Alive);
  // A full life shows that this is a new particle; the old one would be down to 0.01.
  EXPECT_NEAR(f.Particles[0].Life, 0.05, 1e-6);
  // With one slot, the new particle and the last spawned one are the same, and linking them would
  // make a chain without an end.
  EXPECT_EQ(f.Particles[0].Next, -1); // never linked to itself
}

TEST_F(ParticlesTest, DisabledEmittersKeepMovingButSpawnNothing) {
  auto& e = Make("E", 4, 0.01f);
  e.Update(0.02f);
  int alive = e.AliveCount();
  ASSERT_GT(alive, 0);
  e.Enabled = false;
  float x = e.Particles[0].Pos.x;
  e.Update(0.5f);
  EXPECT_EQ(e.AliveCount(), alive);
  // Life is 100 here, so nothing dies and the whole half second shows as distance.
  EXPECT_NEAR(e.Particles[0].Pos.x, x + 0.5f, 1e-5);
}

TEST_F(ParticlesTest, ColourMovesTowardsTheEndColourWithoutNaN) {
  auto& e = Make("E", 2, 1000, 1.0f);
  e.BeginColor = TColor4{255, 100, 0, 200};
  e.EndColor = TColor4{0, 100, 255, 7};
  e.Gravity = MakeVec3(0, -10, 0);
  e.Spawn(0);
  // Step does not reduce Life. The fraction is 0.25 / 1, so red goes from 255 down by 63.75 and
  // blue from 0 up by 63.75.
  e.Step(0, 0.25f); // Life still 1: a quarter of the way
  const TVessa3D_Particle& p = e.Particles[0];
  EXPECT_NEAR(p.Color.r, 191.25, 1e-3);
  EXPECT_NEAR(p.Color.g, 100, 1e-3);
  EXPECT_NEAR(p.Color.b, 63.75, 1e-3);
  EXPECT_FLOAT_EQ(p.Color.a, 200); // alpha never changes
  EXPECT_NEAR(p.Velocity.y, -2.5, 1e-5);
  // -2.5 * 0.25; with the velocity from before the step it would still be 0.
  EXPECT_NEAR(p.Pos.y, -0.625, 1e-5); // moved with the new velocity
  struct Row {
    float Life, T;
  } rows[] = {{0, 0.1f}, {0, 0}, {0.05f, 0.1f}, {-1, 0.1f}};
  for (const Row& r : rows) {
    // Spawning into the live slot brings back the begin colour for each row.
    e.Spawn(1);
    e.Particles[1].Life = r.Life;
    e.Step(1, r.T);
    const TColor4& c = e.Particles[1].Color;
    EXPECT_FALSE(std::isnan(c.r) || std::isnan(c.g) || std::isnan(c.b));
    // With life at or below the step the fraction is held at 1, which lands on the end colour
    // exactly. With a step of 0 the colour is left alone, so there is no target to check.
    if (r.T > 0) {
      EXPECT_FLOAT_EQ(c.b, 255);
    }
  }
}

// The step one field at a time, as written out: the step must give the same bits, also for
// signed zeros, infinities, NaN and tiny values, and leave alpha, life and the links alone.
TVessa3D_Particle StepByHand(TVessa3D_Particle p, float t) {
  TVec3* moved[] = {&p.Pos, &p.Rot, &p.Scale};
  const TVec3* speed[] = {&p.Velocity, &p.RotVelocity, &p.ScaleVelocity};
  // Gravity changes the velocity before the positions are moved by it; swapping the two gives
  // other bits.
  p.Velocity.x += p.Gravity.x * t;
  p.Velocity.y += p.Gravity.y * t;
  p.Velocity.z += p.Gravity.z * t;
  for (int k = 0; k < 3; ++k) {
    moved[k]->x += speed[k]->x * t;
    moved[k]->y += speed[k]->y * t;
    moved[k]->z += speed[k]->z * t;
  }
  // False for a NaN step as well as for zero and negative ones, so the colour then stays as it
  // was.
  if (t > 0) {
    // Dividing only when Life exceeds t rules out a zero divisor. A NaN life fails the comparison
    // too and gives 1.
    float f = p.Life > t ? t / p.Life : 1.0f;
    p.Color.r -= (p.Color.r - p.EndColor.r) * f;
    p.Color.g -= (p.Color.g - p.EndColor.g) * f;
    p.Color.b -= (p.Color.b - p.EndColor.b) * f;
  }
  return p;
}

TEST_F(ParticlesTest, StepMatchesTheFieldByFieldStepBitForBit) {
  const float inf = INFINITY, nan = NAN, tiny = 1e-40f;
  // Includes a value close to the largest float, whose products and sums can overflow to infinity,
  // and ones too small for a normal float, which would be lost if the step flushed them to zero.
  const float values[] = {0.0f, -0.0f, 1.5f, -3.25f, inf, -inf, nan, tiny, -tiny, 3e38f, 255};
  auto& e = Make("E", 1, 1000);
  uint32_t seed = 7;
  auto pick = [&] {
    // A small generator of its own gives the same cases in every run. Unsigned overflow wraps by
    // definition, and the upper bits are used because the low ones repeat quickly.
    seed = seed * 1103515245u + 12345u;
    return values[(seed >> 16) % std::size(values)];
  };
  for (float t : {0.0f, -0.0f, 1.0f / 60, 0.5f, -0.25f, inf, nan, tiny}) {
    for (int round = 0; round < 200; ++round) {
      TVessa3D_Particle p;
      p.Alive = true;
      for (TVec3* v :
           {&p.Pos, &p.Rot, &p.Scale, &p.Velocity, &p.RotVelocity, &p.ScaleVelocity, &p.Gravity})
        *v = MakeVec3(pick(), pick(), pick());
      p.Color = TColor4{pick(), pick(), pick(), pick()};
      p.EndColor = TColor4{pick(), pick(), pick(), pick()};
      p.Life = pick();
      p.MeshID = 11;
      p.Next = 5;
      // Written straight into the slot, as a spawn could not produce such values.
      e.Particles[0] = p;
      e.Step(0, t);
      const TVessa3D_Particle want = StepByHand(p, t);
      // Every float of the slot: the same bits, or both NaN (which of two NaN operands a sum
      // passes on is the compiler's choice of operand order).
      const TVessa3D_Particle& got = e.Particles[0];
      for (const float* field : ParticleFloats(got)) {
        // The field's byte offset in the slot finds the same field in the expected particle.
        const size_t at = size_t(reinterpret_cast<const unsigned char*>(field) -
                                 reinterpret_cast<const unsigned char*>(&got));
        float a, b;
        std::memcpy(&a, field, 4);
        std::memcpy(&b, reinterpret_cast<const unsigned char*>(&want) + at, 4);
        // Comparing bytes tells -0 from +0, which == would not.
        ASSERT_TRUE(std::memcmp(&a, &b, 4) == 0 || (std::isnan(a) && std::isnan(b)))
            << "t " << t << ", round " << round << ", byte " << at << ": " << a << " " << b;
      }
      // Life may be zero, negative or NaN here: Step leaves the particle alive, and deaths are
      // left to Update.
      ASSERT_TRUE(got.Alive);
      ASSERT_EQ(got.MeshID, 11);
      ASSERT_EQ(got.Next, 5);
    }
  }
}

TEST_F(ParticlesTest, NamesIDsAndDeletion) {
  int32_t a = PE().AddEmitter("A");
  int32_t b = PE().AddEmitter("B");
  int32_t c = PE().AddEmitter("C");
  EXPECT_EQ(PE().AddEmitter("B"), -1);
  EXPECT_EQ(PE().Count(), 3);
  int32_t idB = PE().Emitters[size_t(b)]->ID, idC = PE().Emitters[size_t(c)]->ID;
  EXPECT_NE(PE().Emitters[size_t(a)]->ID, idB);
  EXPECT_LT(idC, 999999);
  // Writing Name directly goes round the check in AddEmitter.
  PE().Emitters[size_t(c)]->Name = "A"; // two of one name: the last one answers
  EXPECT_EQ(PE().IndexOfName("A"), 2);
  // Names are compared with regard to case.
  EXPECT_EQ(PE().IndexOfName("a"), -1);
  PE().Delete(0);
  // Indices close up after a deletion, while IDs stay: B moves from 1 to 0 and C from 2 to 1.
  EXPECT_EQ(PE().IndexOfID(idB), 0);
  EXPECT_EQ(PE().IndexOfID(idC), 1);
  // Indices outside the list are ignored.
  PE().Delete(5);
  PE().Delete(-1);
  EXPECT_EQ(PE().Count(), 2);
  auto& e = *PE().Emitters[0];
  e.SetMaxParticles(2);
  // One past the last slot of a pool of two; this and -1 spawn nothing.
  e.Spawn(2);
  e.Spawn(-1);
  EXPECT_EQ(e.AliveCount(), 0);
  PE().Clear();
  EXPECT_EQ(PE().Count(), 0);
}

TEST_F(ParticlesTest, MeshParticlesPlaceFollowAndRemoveTheirMeshes) {
  int32_t before = ML().InfoCount();
  auto& e = Make("Debris", 3, 0.01f, 0.05f);
  // With this value each live particle has a mesh of its own in the list, found again through
  // MeshID.
  e.PT = 3;
  e.MeshName = "meshes\\rock.mesh";
  e.TextureName = "rock.png";
  e.Update(0.02f); // three spawns
  ASSERT_EQ(ML().InfoCount(), before + 3);
  int32_t idx = ML().IndexOfInfoID(e.Particles[1].MeshID);
  ASSERT_GE(idx, 0);
  // The name is built from the emitter's name and the slot number.
  EXPECT_EQ(ML().Infos[size_t(idx)]->Name, "?PDebris1");
  EXPECT_FLOAT_EQ(ML().Infos[size_t(idx)]->Pos.x, e.Particles[1].Pos.x);
  e.Enabled = false;
  e.Update(0.01f);
  EXPECT_FLOAT_EQ(ML().Infos[size_t(idx)]->Pos.x, e.Particles[1].Pos.x);
  // A respawned live slot gives up its old mesh first.
  e.Spawn(0);
  EXPECT_EQ(ML().InfoCount(), before + 3);
  // A mesh that disappeared: the particle goes on; deleting it logs.
  ML().DeleteInfo(ML().IndexOfInfoID(e.Particles[2].MeshID));
  std::string missing = "LOG> FAILED DeleteMesh (ID=" + std::to_string(e.Particles[2].MeshID) + ")";
  // Slot 0, just respawned, drops from 0.05 to 0.01, and the others from 0.04 to about 0; both are
  // less than the frame of 0.04.
  e.Update(0.04f); // every particle dies
  EXPECT_EQ(e.AliveCount(), 0);
  EXPECT_EQ(LogCount(missing), 1);
  EXPECT_EQ(ML().InfoCount(), before);
  // Deleting the emitter removes the meshes of live particles.
  e.Enabled = true;
  // The timer did not run while the emitter was disabled. It now falls to -0.02, and the 6 spawns
  // due are cut to the 3 slots.
  e.Update(0.05f); // the timer stood at 0.03
  EXPECT_EQ(ML().InfoCount(), before + 3);
  // e refers to the deleted emitter from here on and must not be used.
  PE().Delete(PE().IndexOfID(e.ID));
  EXPECT_EQ(ML().InfoCount(), before);
}

TEST_F(ParticlesTest, EmitterLinesReadAndWriteAll33Pairs) {
  // The texture has to exist before the section is read, or the emitter's index would be -1.
  CopyFixture("rgba3x2.png", "Textures/Particles/spark.png");
  std::string text =
      "{?EMITTERS\r\n"
      "emitter=Smoke;pos=(100000,200000,300000);enabled=0;maxparticles=50;spawninterval=1000;"
      "maxlifetime=150000;minlifetime=50000;br=255;bg=128;bb=0;er=10;eg=20;eb=30;pt=258;"
      "texturename=Textures\\Particles\\spark.png;gravity=(0,-981000,0);blendmode=2;"
      "texturecolums=4;texturerows=2;meshname=m.mesh;offset=(1,2,3);\r\n"
      "\r\n"
      "emitter=Fire;enabled=False;maxparticles=5;texturename=none.png;\r\n"
      "broken line\r\n"
      "emitter=Never;\r\n"
      "END}\r\n";
  EXPECT_TRUE(PE().ReadEmitterSection(text));
  // The blank line between the two does no harm; the emitter after the broken line is not created.
  ASSERT_EQ(PE().Count(), 2);
  auto& s = *PE().Emitters[0];
  EXPECT_EQ(s.Name, "Smoke");
  EXPECT_FALSE(s.Enabled);
  EXPECT_EQ(s.GetMaxParticles(), 50);
  EXPECT_EQ(s.Capacity(), 50);
  // Lengths and times are written as whole numbers in units of 1/100000, so 1000 is 0.01; colours
  // are not scaled.
  EXPECT_FLOAT_EQ(s.SpawnInterval, 0.01f);
  EXPECT_FLOAT_EQ(s.MaxlifeTime, 1.5f);
  EXPECT_EQ(s.PT, 2); // the low byte of 258
  EXPECT_FLOAT_EQ(s.BeginColor.g, 128);
  EXPECT_FLOAT_EQ(s.BeginColor.a, 0);
  EXPECT_FLOAT_EQ(s.Gravity.y, -9.81f);
  EXPECT_EQ(s.TextureIndex, T->IndexOf("Textures\\Particles\\spark.png"));
  auto& f = *PE().Emitters[1];
  EXPECT_FALSE(f.Enabled);
  EXPECT_EQ(f.TextureIndex, -1);
  EXPECT_EQ(PE().IndexOfName("Never"), -1);

  std::string line;
  s.SaveToString(line);
  int pairs = int(std::count(line.begin(), line.end(), ';'));
  EXPECT_EQ(pairs, 33);
  EXPECT_EQ(line.rfind("Emitter=Smoke;Pos=(100000,200000,300000);Rot=(0,0,0);", 0), 0u);
  EXPECT_NE(line.find(";Enabled=0;"), std::string::npos);
  EXPECT_NE(line.find(";br=255;bg=128;bb=0;er=10;eg=20;eb=30;MaxParticles=50;"), std::string::npos);
  EXPECT_NE(line.find(";SpawnInterval=1000;PT=2;"), std::string::npos);
  int32_t copy = PE().AddEmitter("Copy");
  auto& c = *PE().Emitters[size_t(copy)];
  // Loading takes over the name too, so there are now two emitters called Smoke and the saved
  // lines can match exactly.
  c.LoadFromString(line);
  std::string again;
  c.SaveToString(again);
  EXPECT_EQ(again, line);
  c.Enabled = true;
  c.SaveToString(again);
  // True is written as -1 and false as 0.
  EXPECT_NE(again.find(";Enabled=-1;"), std::string::npos);

  // A value that cannot be converted throws out of the reader instead of being skipped.
  EXPECT_THROW(PE().ReadEmitterSection("{?EMITTERS\r\nemitter=X;maxparticles=lots;\r\nEND}\r\n"),
               rtl::ConvertError);
  EXPECT_THROW(PE().ReadEmitterSection("{?EMITTERS\r\nemitter=Y;enabled=maybe;\r\nEND}\r\n"),
               rtl::ConvertError);
}

TEST_F(ParticlesTest, ARefusedTemporaryNameSkipsTheLine) {
  rtl::RandSeed(1234);
  // The reader first adds its emitter under a temporary name with a random number. The seed makes
  // that number known, so the name can be taken beforehand.
  std::string name = "$EmitterCreateFromFile" + rtl::IntToStr(rtl::Random(99999));
  ASSERT_GE(PE().AddEmitter(name), 0);
  // Seeded again so that the reader draws the same number as above.
  rtl::RandSeed(1234);
  PE().ReadEmitterSection("{?EMITTERS\r\npos=(0,0,0);maxparticles=5;\r\nEND}\r\n");
  EXPECT_EQ(PE().Count(), 1);
  // The settings of the refused line must not reach the emitter that already holds the name.
  EXPECT_EQ(PE().Emitters[0]->Capacity(), 0); // the line went nowhere
  EXPECT_TRUE(LogHas("LOG> Emitter line skipped: the name " + name + " is already in use"));
}

TEST_F(ParticlesTest, HugePoolsFromAMapAreLimited) {
  PE().ReadEmitterSection("{?EMITTERS\r\nemitter=Big;maxparticles=2000000000;\r\nEND}\r\n");
  ASSERT_EQ(PE().Count(), 1);
  EXPECT_EQ(PE().Emitters[0]->Capacity(), TVessa3D_ParticleEmitter::MaxPoolSize);
  EXPECT_TRUE(LogContains("MaxParticles 2000000000 limited to"));
  // A negative size gives an empty pool.
  PE().Emitters[0]->SetMaxParticles(-3);
  EXPECT_EQ(PE().Emitters[0]->Capacity(), 0);
}

TEST_F(ParticlesTest, CopySpawnSettingsTakesTheWholeBlock) {
  auto& a = Make("A", 1, 0.1f);
  a.Offset = MakeVec3(1, 2, 3);
  a.MaxScaleVelocity = MakeVec3(4, 5, 6);
  a.BeginColor = TColor4{1, 2, 3, 4};
  a.Gravity = MakeVec3(0, -1, 0);
  auto& b = Make("B", 1, 0.5f);
  b.CopySpawnSettings(a);
  EXPECT_FLOAT_EQ(b.Offset.z, 3);
  EXPECT_FLOAT_EQ(b.MaxScaleVelocity.y, 5);
  EXPECT_FLOAT_EQ(b.BeginColor.a, 4);
  EXPECT_FLOAT_EQ(b.Gravity.y, -1);
  EXPECT_FLOAT_EQ(b.MaxVelocity.x, 1);
  // B keeps its own interval, as A's is 0.1.
  EXPECT_FLOAT_EQ(b.SpawnInterval, 0.5f); // outside the block
}
