#pragma once
// The live visual effects of a level and the trails that follow projectiles. A caller asks for
// an effect by kind and forgets it; the list drives it each frame and frees it once finished.
// Trails stay addressable by the id AddTrail returns.
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/Vessa3DUtils.h"
#include "game/TarnFX.h"

// The effect kinds SpawnEffect takes, by the class each makes; 5 makes nothing.
enum TTARN_EffectKind : uint8_t {
  ekExplosion = 0,
  ekLaserExplosion = 1,
  ekDerbis = 2,
  ekPickupExplosion = 3,
  ekBossExplosion = 4,
  ekTheeExplosion = 6,
  ekFlash = 7,
  ekPickupSpawn = 8,
};

class TTARN_EffectList {
public:
  // In the order of creation. Others read it; only the list's own calls change it.
  std::vector<std::unique_ptr<TTARN_Effect>> Items;
  // Told of every effect asked for, before it is made; the game's tests listen here.
  std::function<void(uint8_t kind, const TVec3& pos)> OnSpawn;

  // Kinds 0-4 and 6-8; 5 and above 8 make nothing.
  void SpawnEffect(uint8_t kind, const TVec3& pos, const TVec3& colour, const TVec3& extra);
  int32_t AddTrail(const TVec3& pos, const TVec3& colour, const TVec3& extra);
  // Both act on every trail with that id; ids are free draws and may repeat.
  void MoveTrail(int32_t trailID, const TVec3& pos);
  void StopTrail(int32_t trailID);
  void Update(float deltaTime);
  void Clear();

private:
  void ForgetTrail(const TTARN_Effect& e);
  // The trails among Items by the id each was given, kept in step by the list's own calls: a
  // projectile's move finds its trail without visiting the others.
  std::unordered_multimap<int32_t, TTARNFX_ParticleBeam*> trails_;
};
