#pragma once
// The second boss: a submarine (body scaled 5) with a gun block and four hatches. It stops the
// level when it comes into view, pings its sonar, fires six-laser volleys, switches the view
// twice by its health and launches rising rockets from its hatches.
#include <array>
#include <cstdint>

#include "game/Enemy.h"

class TEnemy_BossUboot : public TDefaultEnemy {
public:
  TEnemy_BossUboot();

  uint8_t State = 0; // 0 sonar, 1 guns, 2 pause, 3 hatches, 4 pause, 5 guns and hatches
  float StateTime = 0;
  float GunTime = 0;
  int32_t GunShots = 0;
  // Held by ID: a map load frees the engine's meshes before the enemy list is cleared.
  std::array<int32_t, 4> HatchIDs = {-1, -1, -1, -1};
  int32_t GunsID = -1;
  TVec3 GunOffset; // x is the recoil
  float TargetY = 0, TargetZ = 0;
  TVec3 WanderSpeed;
  float SavedScrollSpeed = 0;
  float SonarTime = 0;
  float HatchAngle = 0; // 0 closed, -1.8 open
  bool HatchOpen = false;
  float HatchTime = 0;
  float RocketTime = 0;
  int32_t HatchIndex = 0;

  void RemoveMesh() override;
  void Update(float deltaTime) override;
  bool HitTest(const TVec3& pos, float radius) override;
  bool Die() override;
  void ApplyDummy(TVessa3D_DummyActor& dummy) override;

  void GunVolley(float deltaTime);
  void PlaceParts(float deltaTime);
  // True while the hatches still move, false once they rest at an end.
  bool AnimateHatches(bool open, float deltaTime);
  void FireHatchRockets(float deltaTime);

private:
  void StepState(float deltaTime);
  void HatchCycle(float deltaTime);
};
