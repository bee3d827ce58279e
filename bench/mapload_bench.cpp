// Map loading against map size: maps of 10k, 100k and 300k actor lines spread over every list the
// loader fills. A linear loader keeps the time per line flat; the anchor is reading the same file
// line by line, measured in the same run.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/Vessa3DDummyActor.h"
#include "engine/Vessa3DEngine.h"
#include "engine/Vessa3DGeometry.h"
#include "engine/Vessa3DLight.h"
#include "engine/Vessa3DLog.h"
#include "engine/Vessa3DMapFile.h"
#include "engine/Vessa3DMeshList.h"
#include "engine/Vessa3DParticles.h"
#include "engine/Vessa3DSound.h"
#include "engine/Vessa3DTrigger.h"
#include "kit/DravoScreen.h"
#include "platform/rtl/random.h"
#include "tests/support/test_world.h"

namespace {

namespace fs = std::filesystem;

fs::path DataFolder() {
  return BundledData(app::ExeFolder());
}

// The bench maps are written into a world of their own, beside links to the bundled data, so
// the data folder stays untouched; it goes when the bench ends.
TestWorld& World() {
  static TestWorld world("tarn-mapload-bench", DataFolder());
  return world;
}
std::string BenchFolder() {
  return World().folder.string() + "/";
}

// A map of `lines` actor lines: per ten lines three dummies, two placed meshes, two lights, one
// trigger, one sound and one emitter, each list in its own section, plus an object and a script.
// The sounds name no file: a missing file costs a folder listing per line in the path resolver,
// which is not the loader's cost.
std::string WriteMap(int lines) {
  std::string name = "Maps/bench2_" + std::to_string(lines) + ".map";
  std::string path = BenchFolder() + name;
  if (fs::exists(path)) return name;
  std::ofstream f(path, std::ios::binary);
  f << Vessa3DVersion << "\r\n";
  f << "{?MAPINFO\r\nmapname=Bench\r\nEND}\r\n";
  f << "{?OBJECT\r\nobject=Floor\r\ntexture=\r\nlightmap=\r\ncull=1\r\n"
       "vector=(0,0,0);(100000,0,0);(0,0,100000);\r\nvertex=V0(0,0);V1(0,100000);V2(100000,0);\r\n"
       "END}\r\n";
  f << "{?SCRIPT\r\nBenchScript\r\notherscript\r\nbegin\r\nend.\r\n--\r\nEND}\r\n";
  int per = lines / 10;
  auto section = [&](const char* header, int count, auto line) {
    f << header << "\r\n";
    for (int i = 0; i < count; ++i) f << line(i) << "\r\n";
    f << "END}\r\n";
  };
  auto pos = [](int i) {
    return "(" + std::to_string(i * 100000 % 90000000) + ",0," + std::to_string(i * 7) + "00000)";
  };
  section("{?DUMMYS", 3 * per, [&](int i) {
    return "dummy=D" + std::to_string(i) + ";pos=" + pos(i) +
           ";type=0;vars=Kind=" + std::to_string(i % 7) + "||;";
  });
  section("{?MESHLIST", 2 * per, [&](int i) {
    return "mesh=M" + std::to_string(i) +
           ";meshfile=Meshes\\DemoRock.mesh;texture=Textures\\Demo\\Rock.png;pos=" + pos(i) +
           ";rot=(0,0,0);scale=(100000,100000,100000);";
  });
  section("{?LIGHTS", 2 * per, [&](int i) {
    return "light=L" + std::to_string(i) + ";pos=" + pos(i) +
           ";radius=9000000;r=255;g=200;b=100;brightness=25600000;isdynamic=False;"
           "castshadows=False;";
  });
  section("{?TRIGGERS", per, [&](int i) {
    return "trigger=T" + std::to_string(i) + ";pos=" + pos(i) +
           ";scriptenter=OnT;scriptleave=;triggeronce=True;radius=200000;";
  });
  section("{?SOUNDS", per,
          [&](int i) { return "sound=S" + std::to_string(i) + ";pos=" + pos(i) + ";vol=0;"; });
  section("{?EMITTERS", per, [&](int i) {
    return "emitter=E" + std::to_string(i) + ";pos=" + pos(i) + ";enabled=0;maxparticles=0;";
  });
  return name;
}

// An initialised engine on the world's null device, which keeps no calls.
struct Bed {
  TVessa3D_Engine* engine;

  Bed() {
    World().RecordCalls = false; // a test's record of every call is no part of a load's cost
    World().RecordStates = false;
    engine = &World().StartEngine("", 800, 600);
    engine->Init(World().window.get(), 800, 600, 32);
  }
  ~Bed() { World().StopEngine(); }
};

void BM_LoadMap(benchmark::State& state) {
  int lines = int(state.range(0));
  std::string name = WriteMap(lines);
  Bed bed;
  rtl::RandSeed(11);
  size_t loaded = 0;
  for (auto _ : state) {
    if (!bed.engine->LoadMap(name)) {
      state.SkipWithError("map did not load");
      break; // the timer must not be paused once the run has failed
    }
    loaded = bed.engine->DummyActorList->Count() + bed.engine->Lights->Count() +
             bed.engine->Geometry->MeshList->InfoCount() + bed.engine->TriggerList->Count() +
             bed.engine->Sound->Count() + bed.engine->ParticleEngine->Count();
    state.PauseTiming();
    bed.engine->Clear();
    state.ResumeTiming();
  }
  state.counters["actors"] = double(loaded);
  state.counters["us_per_line"] = benchmark::Counter(
      double(lines) * double(state.iterations()),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
}
// Three repetitions each: the machine is noisy, the median is the figure.
BENCHMARK(BM_LoadMap)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(300000)
    ->Repetitions(3)
    ->Unit(benchmark::kMillisecond);

// The anchor: the same file read line by line, nothing parsed.
void BM_ReadLinesAnchor(benchmark::State& state) {
  std::string path = BenchFolder() + WriteMap(int(state.range(0)));
  for (auto _ : state) {
    std::ifstream f(path, std::ios::binary);
    std::string line;
    size_t n = 0;
    while (std::getline(f, line)) ++n;
    benchmark::DoNotOptimize(n);
  }
}
BENCHMARK(BM_ReadLinesAnchor)->Arg(10000)->Arg(100000)->Arg(300000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
