#pragma once
// The live projectiles of a level: every shot of the ship and the enemies is made by Fire,
// moved and tested each frame by Update.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Vessa3DUtils.h"
#include "game/Enemy.h"
#include "game/EnemyGrid.h"

class TDefaultEnemy;
class TEnemyList;
class TVessa3D_MeshInfo;

// Owners of a shot: the player's hit enemies, the enemies' hit the ship, any other value nothing.
constexpr uint8_t OwnerPlayer = 0;
constexpr uint8_t OwnerEnemy = 1;

// The kinds Fire takes, by number; kind 1 is a second laser, kind 3 a rocket of the view.
enum TProjectileKind : uint8_t {
  pkLaser = 0,
  pkLaser2 = 1,
  pkBomb = 2,
  pkRocket = 3,
  pkStraight = 4,
  pkBossRay = 5,
  pkDrunkenPod = 6,
  pkDevastator = 7,
  pkTheepotBomb = 8,
  pkBossRocketUp = 9,
};

class TProjectile {
public:
  TProjectile() = default;
  virtual ~TProjectile() = default;
  TProjectile(const TProjectile&) = delete;
  TProjectile& operator=(const TProjectile&) = delete;

  float Step = 0; // step length of the last homing move
  TVec3 Velocity; // read by each kind in its own way
  // Held by ID: a map load or a script's clear may free the mesh; -1 once it has gone.
  mutable int32_t MeshID = -1;
  mutable int32_t MeshAt = -1; // where the mesh list held it last
  float Radius = 0;
  float Damage = 0;
  uint8_t Owner = OwnerPlayer;

  // The placed mesh; nullptr once it is gone.
  TVessa3D_MeshInfo* Mesh() const;

  // Deletes the placed mesh (trail kinds stop their trail first).
  virtual void RemoveMesh();
  virtual void Move(float deltaTime) = 0;
  virtual void Setup(const TVec3& pos, const TVec3& dir) = 0;
  // The effects where the projectile hits.
  virtual void HitEffect() = 0;
  // A bomb that goes off by itself: never view- or hit-tested, removed once Spent.
  virtual bool SelfDetonating() const { return false; }
  virtual bool Spent() const { return false; }

  // Places the mesh ("Projectile" + a random number) with its texture.
  void LoadMesh(const std::string& meshFile, const std::string& textureName);
  TVec3 DropStep(const TVec3& pos, float deltaTime, float speed) const;
  // x by speed per second, z by Velocity.z per frame.
  TVec3 ForwardStep(const TVec3& pos, float deltaTime, float speed) const;
  // One step of stepLen toward `to` on each axis that is not within two steps already.
  TVec3 HomingStep(const TVec3& from, const TVec3& to, float stepLen);
  // A step counted in frames, not seconds: none while the game is paused.
  static float PerFrame(float step);
};

// The projectile of a kind, not yet set up; kind 3 is the top-down rocket when topDown, the
// side-view one otherwise. Defined beside the kinds' table (game/Projectiles.cpp).
std::unique_ptr<TProjectile> MakeProjectile(uint8_t kind, bool topDown);

class TWeaponList {
public:
  explicit TWeaponList(TEnemyList* enemies) : Enemies(enemies) {}
  TEnemyList* Enemies;
  float TopDownSide = 0; // drift of the next top-down rocket; kept across levels
  std::vector<std::unique_ptr<TProjectile>> Projectiles; // in firing order
  // Told of every shot asked for (kinds 0..9, TProjectileKind), before it is made; the game's tests
  // listen here.
  std::function<void(const TVec3& pos, const TVec3& dir, uint8_t kind, uint8_t owner)> OnFire;

  // One projectile of the kind (0..9, TProjectileKind) at pos; kinds above 9 make nothing.
  void Fire(const TVec3& pos, const TVec3& dir, uint8_t kind, uint8_t owner);
  // Moves every projectile, then runs the removal and hit pass.
  void Update(float deltaTime);
  void Clear();

private:
  void CheckCollisions();
  // Starts fetching the mesh of one shot and another shot itself, a few steps ahead of a loop.
  void Ahead(size_t meshOf, size_t shot) const;
  void Remove(size_t index);

  // The enemies' hit spheres for one collision pass, one per entry of the enemy list, by the
  // grid's cells, and the same four to a block for a shot the grid cannot place.
  void TakeSpheres();
  bool SpheresInStep() const;
  void MakeBlocks();
  // Whether the player's shot at pos hit an enemy; an enemy it hits is damaged at once.
  bool HitsAnEnemy(TProjectile& shot, const TVec3& pos);
  // The hit test of the enemy of sphere k, and its damage; true when the shot hit it.
  bool Hits(TProjectile& shot, const TVec3& pos, size_t k);
  std::vector<TEnemySphere> spheres_;
  std::vector<TDefaultEnemy*> targets_; // each sphere's enemy; nullptr once killed in the pass
  std::vector<TEnemySphereBlock> blocks_;
  TEnemyGrid grid_;
  std::vector<uint32_t> near_;
};
