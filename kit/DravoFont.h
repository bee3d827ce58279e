#pragma once
// A font for the screen's device, described by name, size and style; no part of the system
// creates one, so it only keeps its description while initialised.
#include <cstdint>
#include <string>

#include "kit/DravoScreen.h"

class TDravoFont : public app::Component, public TDravoScreenClient {
public:
  explicit TDravoFont(app::Component* owner) : app::Component(owner) {
    NotifyOwnerComponents(this, opInsert);
  }
  ~TDravoFont() override {
    UnInit();
    NotifyOwnerComponents(this, opRemove);
  }

  TDravoScreen* DravoScreen = nullptr;
  std::string FontName = "Arial";
  int32_t Size = 10;
  bool Bold = false, Italic = false;

  void Init() { Active = DravoScreen && DravoScreen->Device(); }
  void UnInit() { Active = false; }
  bool Active = false;

  TKind ScreenKind() const override { return TKind::Other; }
  void SetDravoScreen(TDravoScreen* screen) override { DravoScreen = screen; }
  TDravoScreen* GetDravoScreen() const override { return DravoScreen; }
};
