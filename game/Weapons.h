#pragma once
// The live projectiles of a level: every shot of the ship and the enemies is made by Fire,
// moved and tested each frame by Update.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/Vessa3DUtils.h"

class TEnemyList;

class TProjectile {
public:
  virtual ~TProjectile() = default;
};

class TWeaponList {
public:
  explicit TWeaponList(TEnemyList* enemies) : Enemies(enemies) {}
  TEnemyList* Enemies;
  float TopDownSide = 0;
  std::vector<std::unique_ptr<TProjectile>> Projectiles;
  // Told of every shot asked for (kinds 0..9), before it is made; the game's tests listen here.
  std::function<void(const TVec3& pos, const TVec3& dir, uint8_t kind, uint8_t owner)> OnFire;

  void Fire(const TVec3& pos, const TVec3& dir, uint8_t kind, uint8_t owner);
  void Update(float deltaTime);
  void Clear();
};
