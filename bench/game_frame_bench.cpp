// One whole game frame (the game's update, then the engine's render with the HUD) on the null
// device, at the enemy, projectile and effect counts of each row (the game's own 50/200/30 and
// growing from there), beside the same frame on an empty level measured in the same run. Counts
// given on the command line as ENEMIES/SHOTS/EFFECTS replace the default rows. After the rows a
// growth table sets each row's time beside the first row's and the anchor's. Target: the
// 50/200/30 frame under 100 us, the 800/800/300 frame under 500 us.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "engine/Vessa3DCamera.h"
#include "engine/Vessa3DDummyActor.h"
#include "engine/Vessa3DEngine.h"
#include "engine/Vessa3DLog.h"
#include "engine/Vessa3DParticles.h"
#include "game/Enemy.h"
#include "game/Main.h"
#include "game/Player.h"
#include "game/TarnCamera.h"
#include "game/TarnEffects.h"
#include "game/TarnGame.h"
#include "game/Weapons.h"
#include "kit/DravoTimer.h"
#include "platform/app/msgbox.h"
#include "platform/gfx/null_device.h"
#include "platform/rtl/random.h"
#include "tests/support/game_world.h"

namespace {

namespace fs = std::filesystem;

// What a row keeps in the scene.
struct Target {
  size_t Enemies, Shots, Effects;
};

fs::path DataFolder() {
  return BundledData(app::ExeFolder());
}

// Without the data the frame loses its meshes and textures, and every shot looks for its
// missing files: a different and much slower frame, so the bench refuses to measure it.
bool DataMissing(benchmark::State& state) {
  if (fs::exists(DataFolder() / "meshes") && fs::exists(DataFolder() / "Textures")) return false;
  state.SkipWithError("no game data beside the build (run the bench from its build folder)");
  return true;
}

// The real main window on the null device, in a test world of its own: the bundled data linked
// in, the bench's map and save slots written there, so the data folder stays untouched.
struct Game : GameWorld {
  uint32_t now = 1000;
  int lastDraws = 0; // draw calls of the last frame

  explicit Game(const std::vector<std::string>& markers)
      : GameWorld("tarn-game-frame-bench", DataFolder()) {
    RecordCalls = false; // a test's record of every call is no part of a frame's cost
    RecordStates = false;
    WriteMap(markers);
    StartGame(12345);
    rtl::SetClockSeeding(false); // new emitters keep the sequence: every run plays the same scene
    Engine->GUI->GUIRoot.Clock = [this] { return now; };
    form->IntroActive = false;
    form->LoadLevel("Maps\\Bench.map", true);
  }
  ~Game() override {
    Stop();
    rtl::SetClockSeeding(true);
  }

  static std::string Marker(float x, float y, float z, const std::vector<std::string>& vars) {
    auto fixed = [](float v) {
      return std::to_string(int64_t(v * 100000.0 + (v < 0 ? -0.5 : 0.5)));
    };
    std::string s = "Dummy=M;Pos=(" + fixed(x) + "," + fixed(y) + "," + fixed(z) + ");Vars=";
    for (const auto& v : vars) s += v + "||";
    return s + ";";
  }
  void WriteMap(std::vector<std::string> markers) {
    // The exit lies beyond any run's reach: the camera scrolls 1.25 units a frame, so an exit at
    // 90,000 ended the level after 72,000 frames and the rest of a long run timed the menu.
    markers.push_back(Marker(1e7f, 0, 0, {"TARN_Game=exit"}));
    std::ofstream f(folder / "Maps" / "Bench.map", std::ios::binary);
    f << "Vessa3D v0.1 Alpha (DX9.2005)\r\n{?DUMMYS\r\n";
    for (const auto& l : markers) f << l << "\r\n";
    f << "END}\r\n";
  }

  // One frame of the main window with a fixed frame time; the device keeps no calls.
  void Frame() {
    form->Timer->Delta = 1.0f / 60;
    now += 16;
    const int before = device->Stats().Draws;
    form->DoFrame();
    lastDraws = device->Stats().Draws - before;
  }
};

// The kinds the scene mixes, and where in the view window things go (the camera's x plus these).
const char* const kEnemyKinds[] = {"drone", "jetfighter", "sharkfighter", "astroid", "destroyer"};
const uint8_t kShotKinds[] = {0, 1, 4};
const uint8_t kEffectKinds[] = {0, 1, 2, 3, 7};

// What the scene holds: enemies in view (the others are frozen and cost next to nothing),
// projectiles, the effects asked for and the trails the projectiles draw. Counted in one pass
// with exact type tests, so the count costs the timed loop next to nothing.
struct Counts {
  size_t Enemies = 0, Shots = 0, Effects = 0, Trails = 0;
};
Counts CountScene(const Game& g) {
  Counts c;
  for (const auto& e : g.game->Enemies->Items) c.Enemies += e->Active;
  c.Shots = g.game->Weapons->Projectiles.size();
  for (const auto& e : g.game->Effects->Items) {
    const bool trail = typeid(*e) == typeid(TTARNFX_ParticleBeam);
    c.Trails += trail;
    c.Effects += !trail;
  }
  return c;
}

float CamX() {
  return Engine->Camera->Position.x;
}

void AddEnemy(Game& g, size_t i) {
  TVessa3D_DummyActor dummy("Marker", 0);
  dummy.Pos = MakeVec3(CamX() + 60 + float(i % 10) * 25, 120 + float(i / 10) * 25, 0);
  g.game->Enemies->Add(kEnemyKinds[i % std::size(kEnemyKinds)], dummy);
}

// Enemies out of view (inactive) or dead are replaced, shots and effects that ended are fired
// again, and the ship is kept alive: the counts stay where the frame is meant to be measured.
// An enemy goes as the game lets one go, through its own removal, so it leaves nothing behind.
void Refill(Game& g, const Target& t) {
  auto& enemies = g.game->Enemies->Items;
  for (size_t i = enemies.size(); i-- > 0;) {
    if (enemies[i]->Active) continue; // out of view: frozen, so it no longer counts
    enemies[i]->RemoveMesh();
    enemies.erase(enemies.begin() + std::ptrdiff_t(i));
  }
  for (size_t i = enemies.size(); i < t.Enemies; ++i) AddEnemy(g, i);
  auto& shots = g.game->Weapons->Projectiles;
  for (size_t i = shots.size(); i < t.Shots; ++i) {
    // Player shots in the lower half, moving across the view under the enemies.
    const TVec3 pos = MakeVec3(CamX() - 600 + float(i % 20) * 40, -60 - float(i / 20) * 15, 0);
    g.game->Weapons->Fire(pos, MakeVec3(1, 0, 0), kShotKinds[i % std::size(kShotKinds)],
                          OwnerPlayer);
  }
  for (size_t i = CountScene(g).Effects; i < t.Effects; ++i) {
    const TVec3 pos = MakeVec3(CamX() - 300 + float(i) * 15, -200, 0);
    g.game->Effects->SpawnEffect(kEffectKinds[i % std::size(kEffectKinds)], pos,
                                 MakeVec3(255, 160, 64), MakeVec3(1, 1, 1));
  }
  g.game->Player->Health = TPlayerShip::DefaultHealth;
}

bool Short(const Counts& c, const Target& t) {
  return c.Enemies < t.Enemies * 9 / 10 || c.Shots < t.Shots * 9 / 10 ||
         c.Effects < t.Effects * 9 / 10;
}

// A finished row, for the growth table.
struct Row {
  std::string Name;
  Target Counts;
  double Micros = 0, Iterations = 0, Emitters = 0, Particles = 0;
};
std::vector<Row> rows;
Row anchor;

// What the last frame drew and how much the engine holds: draw calls on the device, emitters and
// live particles in the engine (both stay level however long the row runs).
void Report(benchmark::State& state, Game& g, double enemies, double shots, double effects) {
  const double n = double(state.iterations());
  if (n == 0) return;
  int64_t particles = 0;
  for (const auto& e : Engine->ParticleEngine->Emitters) particles += e->AliveCount();
  state.counters["iterations"] = n;
  state.counters["emitters"] = double(Engine->ParticleEngine->Emitters.size());
  state.counters["particles"] = double(particles);
  state.counters["draws"] = double(g.lastDraws);
  state.counters["enemies"] = enemies / n;
  state.counters["projectiles"] = shots / n;
  state.counters["effects"] = effects / n;
}

// The full scene; refills happen outside the timed region whenever a count falls below 90%.
void GameFrame(benchmark::State& state, Target t) {
  if (DataMissing(state)) return;
  Game g({});
  Refill(g, t);
  for (int i = 0; i < 30; ++i) { // the emitters fill their pools
    g.Frame();
    Refill(g, t);
  }
  double enemies = 0, shots = 0, effects = 0, trails = 0;
  for (auto _ : state) {
    Counts c = CountScene(g);
    if (Short(c, t)) {
      state.PauseTiming();
      Refill(g, t);
      c = CountScene(g);
      state.ResumeTiming();
    }
    enemies += double(c.Enemies);
    shots += double(c.Shots);
    effects += double(c.Effects);
    trails += double(c.Trails);
    g.Frame();
  }
  Report(state, g, enemies, shots, effects);
  state.counters["trails"] = trails / double(state.iterations());
}

// The anchor: the same game frame with the HUD on a level holding nothing but its exit.
void BM_GameFrameEmptyLevel(benchmark::State& state) {
  if (DataMissing(state)) return;
  Game g({});
  for (int i = 0; i < 30; ++i) g.Frame();
  for (auto _ : state) {
    g.Frame();
    g.game->Player->Health = TPlayerShip::DefaultHealth;
  }
  const Counts c = CountScene(g);
  Report(state, g, double(c.Enemies) * double(state.iterations()),
         double(c.Shots) * double(state.iterations()),
         double(c.Effects) * double(state.iterations()));
}

std::string RowName(const Target& t) {
  return "BM_GameFrame/" + std::to_string(t.Enemies) + "enemies/" + std::to_string(t.Shots) +
         "shots/" + std::to_string(t.Effects) + "effects";
}

// "E/S/F" as three counts.
bool ParseCounts(const char* text, Target& t) {
  char* end = nullptr;
  unsigned long v[3];
  const char* p = text;
  for (int k = 0; k < 3; ++k) {
    if (*p < '0' || *p > '9') return false;
    v[k] = std::strtoul(p, &end, 10);
    if (end == p || v[k] > 100000 || *end != (k < 2 ? '/' : '\0')) return false;
    p = end + (k < 2);
  }
  t = Target{v[0], v[1], v[2]};
  return true;
}

// Keeps each finished row's time for the growth table, and prints as the console does.
class TableReporter : public benchmark::ConsoleReporter {
public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      if (r.error_occurred || r.run_type != Run::RT_Iteration) continue;
      auto counter = [&](const char* name) {
        auto it = r.counters.find(name);
        return it == r.counters.end() ? 0.0 : double(it->second);
      };
      Row row;
      row.Name = r.benchmark_name();
      row.Micros = r.GetAdjustedRealTime();
      row.Iterations = double(r.iterations);
      row.Emitters = counter("emitters");
      row.Particles = counter("particles");
      if (row.Name.rfind("BM_GameFrameEmptyLevel", 0) == 0) {
        anchor = row;
        continue;
      }
      for (Row& known : rows)
        if (known.Name == row.Name) {
          row.Counts = known.Counts;
          known = row;
        }
    }
  }
};

// The frame's targets: the game's own counts, and ten times its shots and more.
std::string TargetOf(const Target& t) {
  if (t.Enemies == 50 && t.Shots == 200 && t.Effects == 30) return "100";
  if (t.Enemies == 800 && t.Shots == 800 && t.Effects == 300) return "500";
  return "-";
}

void PrintTable() {
  std::printf("\n%-9s %-6s %-8s %10s %10s %11s %9s %11s %9s %10s\n", "enemies", "shots", "effects",
              "frame_us", "target_us", "x_first_row", "x_anchor", "iterations", "emitters",
              "particles");
  const double first = rows.empty() ? 0 : rows[0].Micros;
  for (const Row& r : rows) {
    if (r.Iterations == 0) continue;
    std::printf("%-9zu %-6zu %-8zu %10.1f %10s %11.2f %9.2f %11.0f %9.0f %10.0f\n",
                r.Counts.Enemies, r.Counts.Shots, r.Counts.Effects, r.Micros,
                TargetOf(r.Counts).c_str(), first > 0 ? r.Micros / first : 0,
                anchor.Micros > 0 ? r.Micros / anchor.Micros : 0, r.Iterations, r.Emitters,
                r.Particles);
  }
  std::printf("anchor (empty level): %.1f us over %.0f iterations\n", anchor.Micros,
              anchor.Iterations);
}

} // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  std::vector<Target> targets;
  for (int i = 1; i < argc; ++i) {
    Target t{};
    if (!ParseCounts(argv[i], t)) {
      std::fprintf(stderr, "usage: %s [ENEMIES/SHOTS/EFFECTS ...] [benchmark flags]\n", argv[0]);
      return 2;
    }
    targets.push_back(t);
  }
  if (targets.empty()) targets = {{50, 200, 30}, {200, 800, 120}, {800, 800, 300}};
  for (const Target& t : targets) {
    rows.push_back(Row{RowName(t), t});
    benchmark::RegisterBenchmark(rows.back().Name.c_str(), [t](benchmark::State& s) {
      GameFrame(s, t);
    })->Unit(benchmark::kMicrosecond);
  }
  benchmark::RegisterBenchmark("BM_GameFrameEmptyLevel", BM_GameFrameEmptyLevel)
      ->Unit(benchmark::kMicrosecond);
  TableReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  PrintTable();
  benchmark::Shutdown();
  return 0;
}
