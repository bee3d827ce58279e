#pragma once
// The enemy base every kind derives from, and the list of a level's live enemies.
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/Vessa3DLanes.h"
#include "engine/Vessa3DUtils.h"

class TVessa3D_DummyActor;
class TVessa3D_MeshInfo;

class TDefaultEnemy {
public:
  TDefaultEnemy() = default;
  virtual ~TDefaultEnemy() = default;
  TDefaultEnemy(const TDefaultEnemy&) = delete;
  TDefaultEnemy& operator=(const TDefaultEnemy&) = delete;

  // The body is held by ID: a map load or a level script's clear may free it at any time.
  mutable int32_t MeshID = -1; // -1 until loaded, and once the mesh has gone
  mutable int32_t MeshAt = -1; // where the mesh list held it last
  float Health = 0;
  int32_t Bounty = 0;
  bool Active = false;    // set by Update; only active enemies are hit, crash-tested or targeted
  uint8_t PickupKind = 0; // 0 none, 1 health, 2 money, 3 rockets
  float Radius = 0;       // the kind's hit radius

  // The body's placed mesh; nullptr before it is loaded and once it is gone.
  TVessa3D_MeshInfo* Mesh() const;

  virtual void RemoveMesh() = 0;
  virtual void Update(float deltaTime) = 0;
  // The body position; unchanged when there is no body.
  virtual void GetPosition(TVec3& pos) const;
  // The radius argument is ignored by every kind: the kind's own spheres decide.
  virtual bool HitTest(const TVec3& pos, float radius) = 0;
  // A sphere for which ClearlyOutside(centre, pos, radius) means HitTest(pos) is false, so the
  // collision pass can pass over far shots without the hit test; false when the kind has none
  // (or its body is gone).
  virtual bool HitBound(TVec3& centre, float& radius) const;
  // HitBound of a kind that is one sphere of Radius round its body.
  bool BodySphere(TVec3& centre, float& radius) const;
  // Death effects; true: pay the bounty and remove the enemy, false: it stays in the list.
  virtual bool Die() = 0;
  virtual void ApplyDummy(TVessa3D_DummyActor& dummy) = 0;

  // Takes health. True when the enemy was killed: it has paid its bounty and removed its meshes,
  // and whoever holds it must erase it (TEnemyList::Damage does) and touch it no more.
  bool Damage(float amount);
  // Places the body mesh ("Enemy" + a random number) with its texture.
  void LoadMesh(const std::string& meshFile, const std::string& textureName);

protected:
  // Death effects the regular kinds share, at the body.
  void DropPickup(); // the marker's bonus item, if it names one
  void Explode();    // effect 0 and, above detail 0, two to four pieces of debris
  void SpawnAtBody(uint8_t effectKind);
  // The marker's "Pickup" variable as a bonus item kind.
  static uint8_t ReadPickup(TVessa3D_DummyActor& dummy);
  // The marker's "movement" variable: 0 none, 1 up, 2 down, 3 left, 4 right.
  static uint8_t ReadMovement(TVessa3D_DummyActor& dummy);
};

// True when Vec3Distance(a, b) < radius is false for certain: an axis alone more than twice the
// radius apart (and far enough that its square is a normal float) puts the distance beyond the
// radius whatever its rounding.
inline bool ClearlyOutside(const TVec3& a, const TVec3& b, float radius) {
  const float twice = 2 * radius;
  // Without branches: whether a far shot passes is a coin toss to the branch predictor.
  auto apart = [twice](float d) {
    d = std::fabs(d);
    return int(d > twice) & int(d > 1e-15f);
  };
  return (apart(a.x - b.x) | apart(a.y - b.y) | apart(a.z - b.z)) != 0;
}

// An enemy's hit sphere as the collision pass takes it.
struct TEnemySphere {
  TVec3 Centre;
  float Twice; // twice the radius; NaN when the kind has no sphere
  const TDefaultEnemy* Enemy;

  static TEnemySphere Of(const TDefaultEnemy& enemy);
};

// Four hit spheres axis by axis, so one shot is tested against four enemies at once.
struct TEnemySphereBlock {
  using Lanes = lanes::Floats;
  Lanes X, Y, Z; // the centres
  Lanes Twice;   // twice the radii; NaN for a sphere that is not there

  // spheres[0..n), n at most 4; lanes past n are never clearly outside.
  static TEnemySphereBlock Of(const TEnemySphere* spheres, size_t n);
  // Bit k: ClearlyOutside(centre k, pos, radius k) is false. Each lane makes the difference and
  // the comparisons the scalar test makes, without branches: whether a far shot passes is a
  // coin toss to the branch predictor.
  unsigned NotClearlyOutside(const TVec3& pos) const {
    using Bits = lanes::Ints;
    auto apart = [this](Lanes centre, float at) {
      const Lanes d = (Lanes)((Bits)(centre - Lanes{at, at, at, at}) & 0x7FFFFFFF);
      return (d > Twice) & (d > 1e-15f);
    };
    const Bits outside = apart(X, pos.x) | apart(Y, pos.y) | apart(Z, pos.z);
#if defined(__SSE__)
    return ~unsigned(__builtin_ia32_movmskps((Lanes)outside)) & 15u;
#else
    return unsigned(!outside[0]) | unsigned(!outside[1]) << 1 | unsigned(!outside[2]) << 2 |
           unsigned(!outside[3]) << 3;
#endif
  }
};

// Vec3Distance(a, b) < radius. Most shots are far from most enemies, so the distance is worked
// out only near the enemy.
inline bool WithinRadius(const TVec3& a, const TVec3& b, float radius) {
  return !ClearlyOutside(a, b, radius) && Vec3Distance(a, b) < radius;
}

// An enemy of the kind name (already lower-cased), or nullptr for a name no kind answers to.
std::unique_ptr<TDefaultEnemy> MakeEnemy(const std::string& kindName);

class TEnemyList {
public:
  std::vector<std::unique_ptr<TDefaultEnemy>> Items; // in the order they were added

  void Add(const std::string& kindName, TVessa3D_DummyActor& dummy);
  // Every enemy from the last to the first, then its crash test against the ship.
  void Update(float deltaTime);
  // Damages one enemy of the list and erases it when it was killed; true when it was.
  bool Damage(TDefaultEnemy& enemy, float amount);
  void Clear();
};
