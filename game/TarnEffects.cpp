#include "game/TarnEffects.h"

void TTARN_EffectList::SpawnEffect(uint8_t kind, const TVec3& pos, const TVec3&, const TVec3&) {
  if (OnSpawn) OnSpawn(kind, pos);
}

int32_t TTARN_EffectList::AddTrail(const TVec3&, const TVec3&, const TVec3&) {
  return -1;
}

void TTARN_EffectList::MoveTrail(int32_t, const TVec3&) {}

void TTARN_EffectList::StopTrail(int32_t) {}

void TTARN_EffectList::Update(float) {}

void TTARN_EffectList::Clear() {
  Items.clear();
}
