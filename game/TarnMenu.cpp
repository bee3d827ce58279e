#include "game/TarnMenu.h"

#include "engine/Vessa3DEngine.h"

void TTARN_Menu::Show(int32_t mode, const std::string&) {
  ShownMode = mode;
  if (Engine) Engine->GUI->ActivateInput();
}
