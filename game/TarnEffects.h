#pragma once
// The live visual effects of a level and the trails that follow projectiles. A caller asks for
// an effect by kind and forgets it; the list drives it each frame and frees it once finished.
// Trails stay addressable by the id AddTrail returns.
#include <cstdint>
#include <functional>
#include <memory>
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

// The trails by id, several under one id: open addressing in one flat array, so a projectile's
// move finds its trail in a slot or two.
class TTARN_TrailTable {
public:
  void Add(int32_t id, TTARNFX_ParticleBeam* trail);
  template <class F> void ForEach(int32_t id, F&& act) const {
    if (slots_.empty()) return;
    for (size_t i = Home(id); slots_[i].Trail; i = (i + 1) & mask_)
      if (slots_[i].ID == id) act(slots_[i].Trail);
  }
  // Drops the trail, held under id; false when it is not there.
  bool Remove(int32_t id, const TTARNFX_ParticleBeam* trail);
  void RemoveEverywhere(const TTARNFX_ParticleBeam* trail); // under any id
  void Clear();

private:
  struct Slot {
    int32_t ID = 0;
    TTARNFX_ParticleBeam* Trail = nullptr; // nullptr: free
  };
  size_t Home(int32_t id) const { return size_t(uint32_t(id) * 2654435761u) & mask_; }
  void RemoveAt(size_t i);
  void Grow();
  std::vector<Slot> slots_;
  size_t mask_ = 0, count_ = 0;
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
  TTARN_TrailTable trails_;
};
