#pragma once
// Menu screens (placeholder until the menus are built): showing one hands the mouse to the GUI.
#include <cstdint>
#include <string>

class TTARN_Menu {
public:
  int32_t ShownMode = -1; // the last window shown (tests read it)
  void Show(int32_t mode, const std::string& sound);
  void HandleInput() {}
  void LoadSettings() {}
};
