#include "game/TarnGame.h"

TTARNGame::TTARNGame()
    : Menu(std::make_unique<TTARN_Menu>()), Camera(std::make_unique<TTARN_Camera>()),
      EffectList(std::make_unique<TTARN_EffectList>()), Ship(std::make_unique<TPlayerShip>()),
      EnemyList(std::make_unique<TEnemyList>()), WeaponList(std::make_unique<TWeaponList>()),
      PickupList(std::make_unique<TTARN_PickupList>()) {}

void TTARNGame::Update(float) {
  Menu->HandleInput();
}
