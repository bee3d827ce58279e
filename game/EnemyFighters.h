#pragma once
// The three fighter craft: drone, jet fighter and shark fighter. They freeze until they come into
// view, then fly toward -x, fire lasers at the ship and, near the camera, veer as their marker's
// "movement" says.
#include "game/Enemy.h"

// What tells the three apart; the rest of their behaviour is shared.
struct TFighterKind {
  const char* MeshFile;
  const char* Texture;
  float Scale; // 0 leaves the mesh list's scale
  float Radius, Health;
  int32_t Bounty;
  float Speed; // toward -x, units per second
  bool Wobble; // pitches up and down as it flies
  // Laser timing: the first shot after FirstBase + 0.3 * Random(FirstDraw) seconds, the next after
  // NextBase + 0.3 * Random(NextDraw); a volley kind fires pairs 0.2 s apart, then pauses 1.5 s.
  float FirstBase;
  int32_t FirstDraw;
  float NextBase;
  int32_t NextDraw;
  bool Volley;
};

class TFighterEnemy : public TDefaultEnemy {
public:
  explicit TFighterEnemy(const TFighterKind& kind);

  uint8_t Movement = 0;  // 0 none, 1 up, 2 down, 3 left, 4 right
  float BobPhase = 0;    // radians
  float FireTime = 0;    // seconds to the next shot
  int32_t ShotCount = 0; // volleys fired of the current pair

  void RemoveMesh() override;
  void Update(float deltaTime) override;
  bool HitTest(const TVec3& pos, float radius) override;
  bool HitBound(TVec3& centre, float& radius) const override;
  bool Die() override;
  void ApplyDummy(TVessa3D_DummyActor& dummy) override;

  const TFighterKind& Kind;

private:
  void FireAt(const TVec3& body);
};

class TEnemy_Drone : public TFighterEnemy {
public:
  TEnemy_Drone();
};

class TEnemy_JetFighter : public TFighterEnemy {
public:
  TEnemy_JetFighter();
};

class TEnemy_SharkFighter : public TFighterEnemy {
public:
  TEnemy_SharkFighter();
};
