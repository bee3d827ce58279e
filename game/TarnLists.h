#pragma once
// The game's object lists (placeholders until they are built).
class TEnemyList {
public:
  void Clear() {}
};
class TTARN_PickupList {
public:
  void Clear() {}
};
class TTARN_EffectList {
public:
  void Clear() {}
};
class TWeaponList {
public:
  void Clear() {}
};
