// The renderer's cost per frame: the showcase map and a crowded scene on the null device (CPU
// only), and the showcase on the GL device at 800x600 (offscreen Mesa).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "engine/Vessa3DCamera.h"
#include "engine/Vessa3DEngine.h"
#include "engine/Vessa3DGeometry.h"
#include "engine/Vessa3DLog.h"
#include "engine/Vessa3DMesh.h"
#include "engine/Vessa3DMeshInfo.h"
#include "engine/Vessa3DMeshList.h"
#include "engine/Vessa3DParticles.h"
#include "engine/Vessa3DRender.h"
#include "platform/gfx/gl_device.h"
#include "platform/gfx/null_device.h"
#include "platform/rtl/random.h"
// The offscreen context of the pixel tests.
#include "tests/support/gl_context.cpp"

namespace {

std::string DataFolder() {
  std::string exe = app::ExeFolder();
  if (!exe.empty() && exe.back() != '/') exe += '/';
  return exe + "../"; // the data folder is laid out beside the program
}

// An engine on a device made by the factory; the form goes first at the end, as in the game.
struct Bed {
  std::unique_ptr<TVessa3DLogForm> log = std::make_unique<TVessa3DLogForm>(nullptr);
  std::unique_ptr<app::Form> form;
  std::unique_ptr<TVessa3D_Engine> engine;
  gfx::NullDevice* null = nullptr;

  Bed(bool gl, int width, int height) {
    Vessa3DLogForm = log.get();
    TDravoScreen::SetDeviceFactory([this, gl](TDravoScreen& s) -> std::unique_ptr<gfx::Device> {
      gfx::PresentParams p;
      p.Width = s.Width;
      p.Height = s.Height;
      if (gl) {
        std::string error;
        return gfx::CreateGLDeviceOnCurrentContext(p, error);
      }
      auto dev = std::make_unique<gfx::NullDevice>(p);
      dev->RecordStates = false;
      null = dev.get();
      return dev;
    });
    form = std::make_unique<app::Form>(nullptr, "bench", width, height);
    engine = std::make_unique<TVessa3D_Engine>(form.get(), DataFolder());
    Engine = engine.get();
    engine->Init(form.get(), width, height, 32);
    engine->AmbientColor = TColor4{0.5f, 0.5f, 0.5f, 0};
    engine->Render->Sky = true;
  }
  ~Bed() {
    engine->Clear();
    form.reset();
    engine.reset();
    Engine = nullptr;
    TDravoScreen::SetDeviceFactory(nullptr);
    Vessa3DLogForm = nullptr;
  }
  void Forget() {
    if (!null) return;
    null->Draws.clear();
    null->Calls.clear();
  }
  void Warm() {
    for (int i = 0; i < 30; ++i) Frame(); // the emitters fill their pools
  }
  void Frame() {
    engine->BeginScene();
    engine->Frame(1.0f / 60);
    engine->EndScene();
    Forget();
  }
};

// Times the renderer's frame on the null device and reports one frame's triangles and draws.
void TimeFrames(benchmark::State& state, Bed& bed) {
  for (auto _ : state) {
    bed.engine->Render->Render();
    bed.Forget();
  }
  bed.engine->Render->Render();
  state.counters["triangles"] = double(bed.engine->Render->GetPolyCount());
  state.counters["draws"] = double(bed.null->Draws.size());
  bed.Forget();
}

void BM_ShowcaseFrameNullDevice(benchmark::State& state) {
  Bed bed(false, 800, 600);
  if (!bed.engine->LoadMap("Maps\\Intro.map")) state.SkipWithError("no showcase map");
  bed.Warm();
  TimeFrames(state, bed);
}
BENCHMARK(BM_ShowcaseFrameNullDevice)->Unit(benchmark::kMicrosecond);

// 500 placed meshes and 5,000 camera-facing particles, all in view.
void BM_Render500Meshes5000Particles(benchmark::State& state) {
  Bed bed(false, 800, 600);
  auto& ml = *bed.engine->Geometry->MeshList;
  int32_t m = ml.GetMesh("Meshes\\DemoRock.mesh");
  if (m < 0) state.SkipWithError("no demo mesh");
  rtl::RandSeed(7);
  for (int i = 0; i < 500; ++i) {
    auto info = std::make_unique<TVessa3D_MeshInfo>("m" + std::to_string(i), i + 1);
    info->MeshIndex = m;
    info->Mesh = ml.Meshes[size_t(m)].get();
    info->Pos = MakeVec3(RandomRangeFloat(-800, 800), RandomRangeFloat(-600, 600),
                         RandomRangeFloat(900, 3000));
    info->Scale = MakeVec3(1, 1, 1);
    info->Ready = true;
    ml.Infos.push_back(std::move(info));
  }
  auto& pe = *bed.engine->ParticleEngine;
  for (int e = 0; e < 10; ++e) {
    auto& em = *pe.Emitters[size_t(pe.AddEmitter("e" + std::to_string(e)))];
    em.SetMaxParticles(500);
    for (auto& p : em.Particles) {
      p.Alive = true;
      p.Pos = MakeVec3(RandomRangeFloat(-300, 300), RandomRangeFloat(-200, 200), 600);
      p.Scale = MakeVec3(5, 5, 5);
      p.Color = TColor4{255, 128, 64, 255};
    }
  }
  bed.engine->Camera->ApplyProjection(bed.engine->Screen);
  TimeFrames(state, bed);
}
BENCHMARK(BM_Render500Meshes5000Particles)->Unit(benchmark::kMicrosecond);

void BM_ShowcaseFrameGL800x600(benchmark::State& state) {
  tarn_test::GLContext ctx;
  if (!ctx.Ok()) {
    state.SkipWithError(("no offscreen GL: " + ctx.Error()).c_str());
    return;
  }
  Bed bed(true, 800, 600);
  if (!bed.engine->LoadMap("Maps\\Intro.map")) state.SkipWithError("no showcase map");
  bed.Warm();
  std::vector<uint32_t> pixels;
  int w = 0, h = 0;
  for (auto _ : state) {
    bed.Frame();
    // Waits for the frame, as a present to the screen would.
    bed.engine->Screen->Device()->ReadBackBuffer(pixels, w, h);
  }
  state.counters["fps"] =
      benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ShowcaseFrameGL800x600)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
