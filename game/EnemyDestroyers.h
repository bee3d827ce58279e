#pragma once
// The two warships, destroyer and army destroyer. They sail toward -x while in view and fire;
// killed, they sink for a second under blasts (each further hit restarts that second), then the
// hull goes and the wreck stays in the list, inactive, until the level ends. Removing one deletes
// its hull and its wake.
#include "game/Enemy.h"

class TSinkingEnemy : public TDefaultEnemy {
public:
  int32_t State = 0; // 0 sailing, 1 sinking, 2 sunk
  float SinkTime = 0, BlastTime = 0, SinkSpeed = 0;

  void RemoveMesh() override;
  void Update(float deltaTime) override;
  bool Die() override;
  void ApplyDummy(TVessa3D_DummyActor& dummy) override;

protected:
  TSinkingEnemy(const char* meshFile, const char* texture, float viewMargin, float speed);
  // The kind's weapons, every active frame while sailing.
  virtual void Sail(float deltaTime) = 0;
  // Things that follow the hull (the wake), every frame the hull exists.
  virtual void FollowHull(const TVec3&) {}
  virtual void StopWake() {}

private:
  float viewMargin_, speed_;
};

class TEnemy_Destroyer : public TSinkingEnemy {
public:
  TEnemy_Destroyer();

  int32_t EmitterID = -1; // the wake; -1 once deleted, or when no name was free
  int32_t EmitterAt = -1; // where the particle engine held it last
  float RocketTime = 1.0f;
  int32_t RocketCount = 0;

  bool HitTest(const TVec3& pos, float radius) override;
  bool HitBound(TVec3& centre, float& radius) const override;
  // The next of its four rockets; nothing once all four are gone.
  void FireRocket();

protected:
  void Sail(float deltaTime) override;
  void FollowHull(const TVec3& body) override;
  void StopWake() override;
};

class TEnemy_ArmyDestroyer : public TSinkingEnemy {
public:
  TEnemy_ArmyDestroyer();

  float FireTime = 1.0f;

  // Four spheres around the hull.
  bool HitTest(const TVec3& pos, float radius) override;
  void FireRay();

protected:
  void Sail(float deltaTime) override;
};
