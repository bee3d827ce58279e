// The particle engine's frame: 20 emitters of 500 live particles stepped; and a scene of the
// game's effect emitters (200 ribbon trails of 50 particles and 100 smoke emitters of 25 quads)
// stepped and drawn in batches on the null device, beside the same scene only stepped.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "engine/Vessa3DCamera.h"
#include "engine/Vessa3DEngine.h"
#include "engine/Vessa3DLog.h"
#include "engine/Vessa3DParticles.h"
#include "engine/Vessa3DRender.h"
#include "engine/Vessa3DTextures.h"
#include "platform/gfx/null_device.h"
#include "platform/rtl/random.h"
#include "tests/support/test_world.h"

namespace {

// Times the particle step alone on a bare particle engine, then a mixed scene of emitters with and
// without drawing, so that the gap between those two figures is the price of drawing. Scene builds
// its world, emitters and pools in its constructor and settles before a timed loop begins.
// EffectScene runs it for both variants and relates the time to the live particles. The random
// generator is seeded before particles are spawned, which keeps runs comparable.
void BM_UpdateAll20x500(benchmark::State& state) {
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
  // The 0.1 s step spans 1000 spawn intervals of 0.0001 s, twice the 500 slots of an emitter, so
  // the timed loop starts on filled pools.
  engine.UpdateAll(0.1f); // fill the pools
  for (auto _ : state) {
    engine.UpdateAll(1.0f / 60);
    benchmark::ClobberMemory();
  }
  int alive = 0;
  for (auto& e : engine.Emitters) alive += e->AliveCount();
  state.counters["alive"] = alive;
}
BENCHMARK(BM_UpdateAll20x500)->Unit(benchmark::kMicrosecond);

std::string DataFolder() {
  return BundledData(app::ExeFolder()).string() + "/";
}

// The engine on the null device with the effect emitters, in the game's mix and order.
struct Scene : TestWorld {
  Scene() : TestWorld("tarn-particles-bench") {
    RecordCalls = false;
    RecordStates = false;
    StartEngine(DataFolder(), 800, 600);
    engine->Init(window.get(), 800, 600, 32);
    rtl::RandSeed(3);
    auto& pe = *engine->ParticleEngine;
    const int32_t trail = engine->Textures->Load("Textures\\Particles\\Trail.jpg");
    const int32_t smoke = engine->Textures->Load("Textures\\Particles\\Smoke.jpg");
    // The remainder of i by 3 picks the kind: 0 and 1 give trails, 2 gives smoke, so texture and
    // type keep changing along the list. The places form a grid of 20 columns and 15 rows, x from
    // -300 to 270 and y from -150 to 130.
    for (int i = 0; i < 300; ++i) {
      auto& e = *pe.Emitters[size_t(pe.AddEmitter("e" + std::to_string(i)))];
      e.BlendMode = 1;
      e.Pos = MakeVec3(float(i % 20) * 30 - 300, float(i / 20) * 20 - 150, 600);
      if (i % 3 != 2) { // a projectile's trail
        e.PT = 2;
        e.TextureIndex = trail;
        e.SetMaxParticles(50);
        e.MinlifeTime = e.MaxlifeTime = 1;
        // One particle per 0.02 s with a life of 1 s keeps 50 alive, exactly the pool size, so
        // these three values must change together.
        e.SpawnInterval = 0.02f;
        e.MinScale = MakeVec3(7, 7, 0);
        e.MaxScale = MakeVec3(7, 7, 8);
        e.MinScaleVelocity = e.MaxScaleVelocity = MakeVec3(-8, -8, 0);
        e.BeginColor = TColor4{255, 160, 64, 0};
        e.EndColor = TColor4{3, 3, 3, 0};
      } else { // smoke
        e.PT = 0;
        e.TextureIndex = smoke;
        e.SetMaxParticles(25);
        e.MinlifeTime = 0.4f;
        e.MaxlifeTime = 1.4f;
        e.SpawnInterval = 0.001f;
        e.Offset = MakeVec3(4, 4, 4);
        e.MinScale = MakeVec3(20, 20, 0);
        e.MaxScale = MakeVec3(30, 30, 0);
        e.MaxRotation = MakeVec3(6, 6, 6);
        e.MinScaleVelocity = e.MaxScaleVelocity = MakeVec3(1, 1, 0);
        e.BeginColor = TColor4{255, 150, 50, 0};
        e.EndColor = TColor4{10, 10, 10, 0};
      }
    }
    engine->Camera->ApplyProjection(engine->Screen);
    // 90 steps of 1/60 s make 1.5 s, more than the longest life of 1.4 s. Both variants draw them,
    // so their timed loops start from the same scene.
    for (int i = 0; i < 90; ++i) Frame(true); // the pools fill
  }
  void Frame(bool draw) {
    const float dt = 1.0f / 60;
    if (!draw) {
      engine->ParticleEngine->UpdateAll(dt);
      return;
    }
    engine->BeginScene();
    engine->Render->StepParticlesAndRender(dt);
    engine->EndScene();
  }
  int64_t Alive() const {
    int64_t n = 0;
    for (const auto& e : engine->ParticleEngine->Emitters) n += e->AliveCount();
    return n;
  }
};

void EffectScene(benchmark::State& state, bool draw) {
  Scene scene;
  for (auto _ : state) scene.Frame(draw);
  state.counters["particles"] = double(scene.Alive());
  // Inverting the rate gives seconds per particle and iteration: 1 ms for full pools of 200 * 50 +
  // 100 * 25 = 12,500 particles reads as 80n.
  state.counters["ns_per_particle"] =
      benchmark::Counter(double(scene.Alive()), benchmark::Counter::kIsIterationInvariantRate |
                                                    benchmark::Counter::kInvert);
}

// The anchor: the same scene stepped and not drawn.
void BM_EffectSceneStepped(benchmark::State& state) {
  EffectScene(state, false);
}
BENCHMARK(BM_EffectSceneStepped)->Unit(benchmark::kMicrosecond);

void BM_EffectSceneSteppedAndDrawn(benchmark::State& state) {
  EffectScene(state, true);
}
BENCHMARK(BM_EffectSceneSteppedAndDrawn)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
