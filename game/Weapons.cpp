#include "game/Weapons.h"

void TWeaponList::Fire(const TVec3& pos, const TVec3& dir, uint8_t kind, uint8_t owner) {
  if (kind > 9) return;
  if (OnFire) OnFire(pos, dir, kind, owner);
}

void TWeaponList::Update(float) {}

void TWeaponList::Clear() {
  Projectiles.clear();
}
