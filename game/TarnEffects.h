#pragma once
// The live visual effects of a level and the trails that follow projectiles.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/Vessa3DUtils.h"

class TTARN_Effect {
public:
  virtual ~TTARN_Effect() = default;
};

class TTARN_EffectList {
public:
  std::vector<std::unique_ptr<TTARN_Effect>> Items;
  // Told of every effect asked for, before it is made; the game's tests listen here.
  std::function<void(uint8_t kind, const TVec3& pos)> OnSpawn;

  void SpawnEffect(uint8_t kind, const TVec3& pos, const TVec3& colour, const TVec3& extra);
  int32_t AddTrail(const TVec3& pos, const TVec3& colour, const TVec3& extra);
  void MoveTrail(int32_t trailID, const TVec3& pos);
  void StopTrail(int32_t trailID);
  void Update(float deltaTime);
  void Clear();
};
