#pragma once
// The game object: owns the ship, the game's lists, the camera and the menus, runs them in a
// fixed order each frame of a level, ends levels, and builds and updates the HUD.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/Vessa3DUtils.h"
#include "game/Enemy.h"
#include "game/MapReplace.h"
#include "game/Player.h"
#include "game/TarnCamera.h"
#include "game/TarnEffects.h"
#include "game/TarnHost.h"
#include "game/TarnMenu.h"
#include "game/TarnPickup.h"
#include "game/Weapons.h"

class TTARNGame {
public:
  TTARNGame();
  ~TTARNGame();
  TTARNGame(const TTARNGame&) = delete;
  TTARNGame& operator=(const TTARNGame&) = delete;

  TTARNHost* Host = nullptr; // the window that runs the game; not owned

  float BossWarningTime = 0;
  float PickupMessageTime = 0;
  bool Running = false;
  float ScrollSpeed = 0;
  std::unique_ptr<TTARN_Menu> Menu;
  std::unique_ptr<TTARN_Camera> Camera;
  std::unique_ptr<TTARN_EffectList> Effects;
  std::unique_ptr<TPlayerShip> Player;
  std::unique_ptr<TEnemyList> Enemies;
  std::unique_ptr<TWeaponList> Weapons;
  std::unique_ptr<TTARN_PickupList> Pickups;
  uint8_t ViewMode = 0;
  TGameExit LevelExit;
  int32_t Detail = 0;
  int32_t Resolution = 0;
  bool FullScreen = false;

  static constexpr float DefaultScrollSpeed = 75;

  void Update(float deltaTime);
  void StartLevel();
  void ClearLevelObjects();
  void SetViewMode(uint8_t mode);
  void BuildHUD();
  void UpdateHUD(float deltaTime);
  void ShowPickupMessage(const std::string& text);
  void ShowBossWarning() { BossWarningTime = 2; }
  void SetBossBar(bool visible, float value);
  void ApplyResolution();
  // The pause window is up: rules counted in frames must stand still.
  bool Paused() const;

private:
  bool CheckGameOver();
  void CheckLevelExit();
};

// The one game object, as `Engine` is the one engine: null before it is made and after it goes.
TTARNGame* TheGame();
