#pragma once
// Menu screens (placeholder until the menus are built): showing one hands the mouse to the GUI.
#include <cstdint>
#include <string>

class TTARN_Menu {
public:
  uint8_t Mode = 0;
  int32_t ShopIndex = 0;
  std::string NextMapPath;
  void Show(uint8_t mode, const std::string& sound);
  void HandleInput() {}
  void LoadSettings() {}
};
