#pragma once
// The third boss: a robot (body scaled 3) with a gun hanger, a gun block and a head. It stops the
// level when it comes into view, throws lava bombs, turns a side-view fight top-down by its
// health and then adds bursts of rays.
#include <cstdint>

#include "game/Enemy.h"

class TEnemy_BossRobot : public TDefaultEnemy {
public:
  TEnemy_BossRobot();

  uint8_t State = 0; // 0 wait, 1 lava, 2 pause, 3 rays and lava
  float StateTime = 0;
  float RayTime = 0;
  int32_t RayShots = 0;
  float BombTime = 0;
  // Held by ID: a map load frees the engine's meshes before the enemy list is cleared.
  int32_t HeadID = -1, HangerID = -1, GunsID = -1;
  TVec3 GunsOffset = {0, 36, 0};
  TVec3 GunsRot;
  TVec3 HeadOffset = {0, 52, 0};
  TVec3 HeadRot;
  TVec3 Target; // y in side view, z in top-down view
  TVec3 WanderSpeed;
  float SavedScrollSpeed = 0;

  void RemoveMesh() override;
  void Update(float deltaTime) override;
  bool HitTest(const TVec3& pos, float radius) override;
  bool Die() override;
  void ApplyDummy(TVessa3D_DummyActor& dummy) override;

  void RayVolley(float deltaTime);
  void LavaBombs(float deltaTime);
  void PlaceParts(float deltaTime);
  void FireRay(const TVec3& offset);

private:
  void StepState(float deltaTime);
};
