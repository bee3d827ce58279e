#pragma once
// The game object: the ship, the game's lists, the camera and the menus.
#include <memory>

#include "engine/Vessa3DUtils.h"
#include "game/Player.h"
#include "game/TarnCamera.h"
#include "game/TarnLists.h"
#include "game/TarnMenu.h"

class TTARNGame {
public:
  TTARNGame();

  bool Running = false;
  float ScrollSpeed = 75;
  int32_t Detail = 2;
  int32_t Resolution = 0;
  TVec3 LevelExit;

  std::unique_ptr<TTARN_Menu> Menu;
  std::unique_ptr<TTARN_Camera> Camera;
  std::unique_ptr<TTARN_EffectList> EffectList;
  std::unique_ptr<TPlayerShip> Ship;
  std::unique_ptr<TEnemyList> EnemyList;
  std::unique_ptr<TWeaponList> WeaponList;
  std::unique_ptr<TTARN_PickupList> PickupList;

  void Update(float dt);
  void StartLevel() {}
  void ApplyResolution() {}
};
