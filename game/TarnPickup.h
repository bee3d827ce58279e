#pragma once
// Bonus items: spinning meshes that destroyed enemies leave behind, collected by the ship.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/Vessa3DUtils.h"

// The bonus item kinds, as a marker's Pickup variable names them ("puhealth", ...).
enum TTARN_PickupKind : uint8_t {
  puNone = 0,
  puHealth = 1,
  puMoney = 2,
  puRockets = 3,
};

class TTARN_Pickup {
public:
  TTARN_Pickup(uint8_t kind, const TVec3& pos);
  TVec3 Spin; // radians per second
  int32_t MeshID = -1;
  uint8_t Kind = 0; // 1 health, 2 money, 3 rockets

  void Update(float deltaTime);
  void RemoveMesh();
};

class TTARN_PickupList {
public:
  std::vector<std::unique_ptr<TTARN_Pickup>> Items;

  void Add(uint8_t kind, const TVec3& pos);
  void Update(float deltaTime);
  void Clear();
};
