#pragma once
// The asteroid: a spinning rock of random size that never moves or fires; the scroll passes it.
#include "game/Enemy.h"

class TEnemy_Astroid : public TDefaultEnemy {
public:
  TEnemy_Astroid();

  float SpinX = 0, SpinY = 0; // radians per second

  void RemoveMesh() override;
  void Update(float deltaTime) override;
  bool HitTest(const TVec3& pos, float radius) override;
  bool HitBound(TVec3& centre, float& radius) const override;
  bool Die() override;
  void ApplyDummy(TVessa3D_DummyActor& dummy) override;
};
