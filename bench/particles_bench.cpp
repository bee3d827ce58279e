// One frame of the particle engine: 20 emitters of 500 live particles each.
#include <benchmark/benchmark.h>

#include "engine/Vessa3DParticles.h"
#include "platform/rtl/random.h"

// Fills the emitters in one untimed 0.1 s step, then times UpdateAll at a fixed 1/60 s step. The
// long step spans 1000 spawn intervals, twice an emitter's 500 slots. The live count reported at
// the end shows whether the pools stayed full.
static void BM_UpdateAll20x500(benchmark::State& state) {
  TVessa3D_ParticleEngine engine;
  for (int i = 0; i < 20; ++i) {
    auto& e = *engine.Emitters[size_t(engine.AddEmitter("E" + std::to_string(i)))];
    e.SetMaxParticles(500);
    e.SpawnInterval = 0.0001f; // every dead slot is refilled at once
    e.MinlifeTime = 1.0f;
    e.MaxlifeTime = 2.0f;
    e.MinVelocity = MakeVec3(-10, 0, -10);
    e.MaxVelocity = MakeVec3(10, 20, 10);
    e.MinScale = MakeVec3(1, 1, 1);
    e.MaxScale = MakeVec3(2, 2, 2);
    e.MinScaleVelocity = MakeVec3(0.1f, 0.1f, 0.1f);
    e.MaxScaleVelocity = MakeVec3(0.5f, 0.5f, 0.5f);
    e.BeginColor = TColor4{255, 200, 100, 255};
    e.Gravity = MakeVec3(0, -9.81f, 0);
  }
  rtl::RandSeed(1);
  engine.UpdateAll(0.1f); // fill the pools
  for (auto _ : state) {
    engine.UpdateAll(1.0f / 60);
    // Makes the compiler treat the particles' memory as read here, so the update's writes cannot
    // be dropped as unused.
    benchmark::ClobberMemory();
  }
  int alive = 0;
  for (auto& e : engine.Emitters) alive += e->AliveCount();
  state.counters["alive"] = alive;
}
BENCHMARK(BM_UpdateAll20x500)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
