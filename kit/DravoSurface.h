#pragma once
// A screen link and nothing else; no part of the system creates one.
#include "kit/DravoScreen.h"

class TDravoSurface : public app::Component, public TDravoScreenClient {
public:
  explicit TDravoSurface(app::Component* owner) : app::Component(owner) {
    NotifyOwnerComponents(this, opInsert);
  }
  ~TDravoSurface() override { NotifyOwnerComponents(this, opRemove); }

  TDravoScreen* DravoScreen = nullptr;

  TKind ScreenKind() const override { return TKind::Other; }
  void SetDravoScreen(TDravoScreen* screen) override { DravoScreen = screen; }
  TDravoScreen* GetDravoScreen() const override { return DravoScreen; }
};
