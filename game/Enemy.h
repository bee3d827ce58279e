#pragma once
// The enemy base and the list of a level's live enemies.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/Vessa3DUtils.h"

class TVessa3D_DummyActor;

class TDefaultEnemy {
public:
  virtual ~TDefaultEnemy() = default;
  int32_t MeshID = -1;
  float Health = 0;
  int32_t Bounty = 0;
  bool Active = false;
  uint8_t PickupKind = 0;
};

class TEnemyList {
public:
  std::vector<std::unique_ptr<TDefaultEnemy>> Items;

  void Add(const std::string& kindName, TVessa3D_DummyActor& dummy);
  void Update(float deltaTime);
  void Clear();
};
