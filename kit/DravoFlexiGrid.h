#pragma once
// The vertices of a grid of cells, six per cell; no part of the system creates one.
#include <cstdint>
#include <vector>

#include "kit/DravoPrimitives.h"

class TDravoFlexiGrid : public app::Component, public TDravoScreenClient {
public:
  static constexpr int32_t kMaxVertices = 0x7FFF;

  explicit TDravoFlexiGrid(app::Component* owner);
  ~TDravoFlexiGrid() override;

  TDravoScreen* DravoScreen = nullptr;
  uint16_t Columns = 0, Rows = 0;
  std::vector<TDravoVertex> Vertices;

  // With a screen that has a device: six vertices per cell, at most $7FFF, each at depth 0
  // with rhw 1 and opaque white.
  void Init();
  void UnInit();

  TKind ScreenKind() const override { return TKind::Other; }
  void SetDravoScreen(TDravoScreen* screen) override { DravoScreen = screen; }
  TDravoScreen* GetDravoScreen() const override { return DravoScreen; }
};
