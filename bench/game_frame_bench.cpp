// One whole game frame (the game's update, then the engine's render with the HUD) on the null
// device: a level with 50 enemies, 200 projectiles and 30 effects, beside the same frame on an
// empty level measured in the same run. The target for the full frame is 0.5 ms.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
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

namespace {

namespace fs = std::filesystem;

constexpr size_t kEnemies = 50;
constexpr size_t kProjectiles = 200;
constexpr size_t kEffects = 30;

// The bundled data: copied beside the build's folders once the game is built, else the source
// tree's data folder next to the build folder.
fs::path DataFolder() {
  std::string exe = app::ExeFolder();
  if (!exe.empty() && exe.back() != '/') exe += '/';
  if (fs::exists(fs::path(exe) / ".." / "meshes")) return fs::absolute(fs::path(exe) / "..");
  return fs::absolute(fs::path(exe) / ".." / ".." / "data");
}

// Without the data the frame loses its meshes and textures, and every shot looks for its
// missing files: a different and much slower frame, so the bench refuses to measure it.
bool DataMissing(benchmark::State& state) {
  if (fs::exists(DataFolder() / "meshes") && fs::exists(DataFolder() / "Textures")) return false;
  state.SkipWithError("no game data beside the build (run the bench from its build folder)");
  return true;
}

// The real main window on the null device, in a folder of its own: the bundled data linked in,
// the bench's map and save slots written there, so the data folder stays untouched.
struct Game {
  fs::path dir, oldCwd;
  std::unique_ptr<TVessa3DLogForm> log;
  TMainForm* form = nullptr;
  TTARNGame* game = nullptr;
  gfx::NullDevice* device = nullptr;
  uint32_t now = 1000;
  int lastDraws = 0; // draw calls of the last frame

  explicit Game(const std::vector<std::string>& markers) {
    dir = fs::temp_directory_path() / ("tarn-game-frame-bench-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "Maps");
    fs::create_directories(dir / "SaveGames");
    const fs::path data = DataFolder();
    for (const char* sub : {"Music", "Scripts", "Sounds", "System", "Textures", "meshes"})
      if (fs::exists(data / sub)) fs::create_directory_symlink(data / sub, dir / sub);
    WriteMap(markers);
    oldCwd = fs::current_path();
    fs::current_path(dir); // sounds are opened relative to the current folder

    TDravoScreen::SetDeviceFactory([this](TDravoScreen& s) -> std::unique_ptr<gfx::Device> {
      gfx::PresentParams p;
      p.Width = s.Width;
      p.Height = s.Height;
      auto dev = std::make_unique<gfx::NullDevice>(p);
      dev->Record = false; // a test's record of every call is no part of a frame's cost
      dev->RecordStates = false;
      device = dev.get();
      return dev;
    });
    app::SetMessageBoxSink([](const app::MessageBoxRequest&) { return app::MsgResult::Ok; });
    log = std::make_unique<TVessa3DLogForm>(nullptr);
    Vessa3DLogForm = log.get();
    form = new TMainForm(nullptr);
    form->DataFolder = dir.string();
    MainForm = form;
    form->FormShow();
    rtl::RandSeed(12345);
    rtl::SetClockSeeding(false); // new emitters keep the sequence: every run plays the same scene
    game = form->Game;
    Engine->GUI->GUIRoot.Clock = [this] { return now; };
    form->IntroActive = false;
    form->LoadLevel("Maps\\Bench.map", true);
  }
  ~Game() {
    delete form; // the window frees the game, then the engine goes
    MainForm = nullptr;
    delete Engine;
    Vessa3DLogForm = nullptr;
    log.reset();
    TDravoScreen::SetDeviceFactory(nullptr);
    std::error_code ec;
    fs::current_path(oldCwd, ec);
    fs::remove_all(dir, ec);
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
    markers.push_back(Marker(90000, 0, 0, {"TARN_Game=exit"}));
    std::ofstream f(dir / "Maps" / "Bench.map", std::ios::binary);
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
void Refill(Game& g) {
  auto& enemies = g.game->Enemies->Items;
  for (size_t i = enemies.size(); i-- > 0;) {
    if (enemies[i]->Active) continue; // out of view: frozen, so it no longer counts
    enemies[i]->RemoveMesh();
    enemies.erase(enemies.begin() + std::ptrdiff_t(i));
  }
  for (size_t i = enemies.size(); i < kEnemies; ++i) AddEnemy(g, i);
  auto& shots = g.game->Weapons->Projectiles;
  for (size_t i = shots.size(); i < kProjectiles; ++i) {
    // Player shots in the lower half, moving across the view under the enemies.
    const TVec3 pos = MakeVec3(CamX() - 600 + float(i % 20) * 40, -60 - float(i / 20) * 15, 0);
    g.game->Weapons->Fire(pos, MakeVec3(1, 0, 0), kShotKinds[i % std::size(kShotKinds)],
                          OwnerPlayer);
  }
  for (size_t i = CountScene(g).Effects; i < kEffects; ++i) {
    const TVec3 pos = MakeVec3(CamX() - 300 + float(i) * 15, -200, 0);
    g.game->Effects->SpawnEffect(kEffectKinds[i % std::size(kEffectKinds)], pos,
                                 MakeVec3(255, 160, 64), MakeVec3(1, 1, 1));
  }
  g.game->Player->Health = TPlayerShip::DefaultHealth;
}

bool Short(const Counts& c) {
  return c.Enemies < kEnemies * 9 / 10 || c.Shots < kProjectiles * 9 / 10 ||
         c.Effects < kEffects * 9 / 10;
}

// What the last frame drew: draw calls on the device and live particles in the engine.
void Report(benchmark::State& state, Game& g, double enemies, double shots, double effects) {
  const double n = double(state.iterations());
  if (n == 0) return;
  int64_t particles = 0;
  for (const auto& e : Engine->ParticleEngine->Emitters) particles += e->AliveCount();
  state.counters["particles"] = double(particles);
  state.counters["draws"] = double(g.lastDraws);
  state.counters["enemies"] = enemies / n;
  state.counters["projectiles"] = shots / n;
  state.counters["effects"] = effects / n;
  state.counters["target_us"] = 500;
}

// The full scene; refills happen outside the timed region whenever a count falls below 90%.
void BM_GameFrame50Enemies200Shots30Effects(benchmark::State& state) {
  if (DataMissing(state)) return;
  Game g({});
  Refill(g);
  for (int i = 0; i < 30; ++i) { // the emitters fill their pools
    g.Frame();
    Refill(g);
  }
  double enemies = 0, shots = 0, effects = 0, trails = 0;
  for (auto _ : state) {
    Counts c = CountScene(g);
    if (Short(c)) {
      state.PauseTiming();
      Refill(g);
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
BENCHMARK(BM_GameFrame50Enemies200Shots30Effects)->Unit(benchmark::kMicrosecond);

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
BENCHMARK(BM_GameFrameEmptyLevel)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
