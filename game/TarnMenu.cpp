#include "game/TarnMenu.h"

#include "engine/Vessa3DEngine.h"

void TTARN_Menu::Show(uint8_t mode, const std::string&) {
  Mode = mode;
  if (Engine) Engine->GUI->ActivateInput();
}
