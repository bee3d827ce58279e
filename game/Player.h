#pragma once
// The player's ship and its inventory: health, money and the eight shop items. Each frame of a
// level it steers, fires, keeps to the play area, places its exhaust and light, warns at low
// health and plays its death sequence.
#include <array>
#include <cstdint>
#include <string>

#include "engine/Vessa3DUtils.h"

class TVessa3D_MeshInfo;
class TVessa3D_ParticleEmitter;
class TVessa3D_Light;

struct TPlayerWeapons {
  float FireInterval = 0;
  float FireCountdown = 0;
  bool Selected = false;
  int32_t Count = 0; // owned when not 0
  bool Selectable = false;
  std::string Name, Category;
  std::string Line1, Line2, Line3, Line4, Line5;
  int32_t Price = 0;
};

// The item numbers, as the shop, the save slots ("ItemN") and the bonus items know them.
enum TPlayerItem : int32_t {
  itEnergyModule = -4,
  itEnergyScanner = -3,
  itBooster = -2,
  itBombs = -1,
  itLaser = 0,
  itRockets = 1,
  itDrunkenpod = 2,
  itDevastator = 3,
};

// Items -4..3: energy module, energy scanner, booster, bombs, then the four weapons.
struct TPlayerItems {
  static constexpr int32_t First = -4, Last = 3;
  std::array<TPlayerWeapons, 8> Slots;
  TPlayerWeapons& operator[](int32_t i) { return Slots[size_t(i - First)]; }
  const TPlayerWeapons& operator[](int32_t i) const { return Slots[size_t(i - First)]; }
};

class TPlayerShip {
public:
  TPlayerShip();

  // The scene objects are held by ID: a map load or a script's clear may free them at any time.
  mutable int32_t MeshID = -1; // each ID -1 once its object has gone
  mutable int32_t Emitter1ID = -1, Emitter2ID = -1, LightID = -1;
  mutable int32_t MeshAt = -1, Emitter1At = -1, Emitter2At = -1; // where each was found last
  TVec3 TargetPos;
  TVec3 TargetRot;
  float SmoothTime = 0.15f;
  uint8_t ViewMode = 0;
  TVec3 PlayArea;
  int32_t LateralSpeed = 0;
  int32_t TapState = 0; // -3..3
  int32_t BoostFrames = 0;
  bool MoveUp = false, MoveDown = false, MoveLeft = false, MoveRight = false;
  bool Firing = false;
  float Health = 0;
  int32_t Money = 0;
  bool Dead = false;
  float DeathTime = 0;
  TPlayerItems Items;
  std::string SecWeaponName;
  float LowHealthTimer = 0;

  static constexpr float DefaultHealth = 75;

  TVessa3D_MeshInfo* Mesh() const;
  TVessa3D_ParticleEmitter* Emitter1() const;
  TVessa3D_ParticleEmitter* Emitter2() const;
  TVessa3D_Light* Light() const;

  void NewGame();
  void Load(const std::string& meshFile, const std::string& textureFile);
  void SetViewMode(uint8_t mode);
  void Update(float deltaTime, float speed);
  void CollectPickups();
  void ClampToPlayArea();
  void UpdateEngineGlow();
  void Damage(float amount);
  void Die();
  bool IsHit(const TVec3& pos) const;
  void GetPosition(TVec3& pos) const;
  void NextWeapon();
  bool SelectFirstWeapon();
  void DropBomb();
  // Money saturates instead of wrapping, so a bounty can never turn the purse negative.
  void AddMoney(int64_t amount);

private:
  void UpdateBoost();
  // The sideways keys of the view: the lateral axis at the boost's speed, a roll, the taps.
  void Steer(bool positive, bool negative, float& axis, float d);
  void Move(TVessa3D_MeshInfo& mesh, float d);
  void FireWeapons(const TVessa3D_MeshInfo& mesh, float d);
};
