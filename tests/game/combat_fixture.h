#pragma once
// Shots and enemies through the game harness: a level of markers only, enemies made as a marker
// makes them, scripted draws, and the effects and shots recorded as they are asked for.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "game/Enemy.h"
#include "game/SceneRefs.h"
#include "game/Weapons.h"
#include "tests/support/game_harness.h"

class CombatTest : public GameHarness {
protected:
  struct Spawn {
    int Kind;
    TVec3 Pos;
  };
  struct Shot {
    TVec3 Pos, Dir;
    int Kind, Owner;
  };

  void SetUp() override {
    GameHarness::SetUp();
    StartMarkerLevel({});
  }

  // A level of the given markers and a far exit, started as the game starts one; the camera
  // stands at x 0 and the ship at the origin.
  void StartMarkerLevel(std::vector<std::string> markers) {
    markers.push_back(Marker(90000, 0, 0, {"TARN_Game=exit"}));
    WriteMarkerMap("Maps/Combat.map", markers);
    Load("Maps\\Combat.map");
    Listen();
  }
  void Listen() {
    game->Effects->OnSpawn = [this](uint8_t kind, const TVec3& pos) {
      spawns.push_back({kind, pos});
    };
    game->Weapons->OnFire = [this](const TVec3& p, const TVec3& d, uint8_t kind, uint8_t owner) {
      shots.push_back({p, d, kind, owner});
    };
  }

  // The next Random(n) gives r.
  static void Draw(int r, int n) { rtl::QueueRandom((r + 0.5) / n); }
  // The draws of placing one more mesh whose file is loaded already: its name, then its ID (one
  // not taken yet).
  void DrawMeshPlacement() {
    Draw(0, 9999999);
    rtl::QueueRandom(nextID_);
    nextID_ += 1e-5;
  }
  // Fires one shot of the kind and clears it again, so its mesh file is loaded already.
  void Prime(uint8_t kind) {
    FireOne({}, {1, 0, 0}, kind, 2);
    game->Weapons->Clear();
  }

  // An enemy made from a marker at pos with the given variables.
  TDefaultEnemy* AddEnemy(const std::string& kind, const TVec3& pos,
                          const std::vector<std::pair<std::string, std::string>>& vars = {}) {
    TVessa3D_DummyActor dummy("Marker", 0);
    dummy.Pos = pos;
    for (const auto& v : vars) dummy.AddVar(v.first, v.second);
    auto& items = game->Enemies->Items;
    const size_t before = items.size();
    game->Enemies->Add(kind, dummy);
    return items.size() > before ? items.back().get() : nullptr;
  }
  template <class T> T* AddKind(const std::string& kind, const TVec3& pos) {
    return dynamic_cast<T*>(AddEnemy(kind, pos));
  }

  TProjectile* FireOne(const TVec3& pos, const TVec3& dir, uint8_t kind, uint8_t owner) {
    auto& list = game->Weapons->Projectiles;
    const size_t before = list.size();
    game->Weapons->Fire(pos, dir, kind, owner);
    return list.size() > before ? list.back().get() : nullptr;
  }

  // The effects asked for by the game code, without the flash an explosion starts of its own.
  std::vector<Spawn> Spawns() const {
    std::vector<Spawn> out;
    for (size_t i = 0; i < spawns.size(); ++i) {
      const Spawn& s = spawns[i];
      const bool ownFlash = s.Kind == 7 && i > 0 && spawns[i - 1].Kind == 0 &&
                            spawns[i - 1].Pos.x == s.Pos.x && spawns[i - 1].Pos.y == s.Pos.y &&
                            spawns[i - 1].Pos.z == s.Pos.z;
      if (!ownFlash) out.push_back(s);
    }
    return out;
  }
  int SpawnCount(int kind) const {
    int n = 0;
    for (const Spawn& s : Spawns()) n += s.Kind == kind;
    return n;
  }
  std::vector<int> SpawnKinds() const {
    std::vector<int> k;
    for (const Spawn& s : Spawns()) k.push_back(s.Kind);
    return k;
  }
  TVessa3D_MeshInfo& ShipMesh() { return *game->Player->Mesh(); }

  std::vector<Spawn> spawns;
  std::vector<Shot> shots;

private:
  double nextID_ = 0.31;
};
