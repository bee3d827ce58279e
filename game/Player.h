#pragma once
// The player's ship (placeholder until the ship is built): the control flags and the purse.
#include <cstdint>
#include <map>

class TPlayerShip {
public:
  bool MoveUp = false, MoveDown = false, MoveLeft = false, MoveRight = false;
  bool Firing = false;
  float Health = 100;
  int32_t Money = 0;
  std::map<int32_t, int32_t> Items; // item number -> count
  bool HasMesh = false;             // the ship is in the scene

  void DropBomb() {}
  void NextWeapon() {}
  // Money saturates instead of wrapping, so a bounty can never turn the purse negative.
  void AddMoney(int64_t amount);
};
