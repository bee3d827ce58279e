#pragma once
// A large fixed array of screen-space vertices that the lightmapper creates at every engine
// start and links to the screen; nothing draws from it.
#include <cstdint>
#include <vector>

#include "kit/DravoScreen.h"

// The kit's 28-byte screen vertex: pre-transformed position with rhw, colour, one uv set.
struct TDravoVertex {
  float X = 0, Y = 0, Z = 0, RHW = 1.0f;
  uint32_t Color = 0;
  float U = 0, V = 0;
};
static_assert(sizeof(TDravoVertex) == 28);

class TDravoPrimitives : public app::Component, public TDravoScreenClient {
public:
  static constexpr int32_t kLastVertex = 1000000; // indexes 0 to 1,000,000

  explicit TDravoPrimitives(app::Component* owner);
  ~TDravoPrimitives() override;

  bool Filled = true;
  gfx::TextureId Texture = 0; // never set
  TDravoScreen* DravoScreen = nullptr;

  // The 1,000,001 vertices, made on first use with their initial contents.
  std::vector<TDravoVertex>& Vertices();

  TKind ScreenKind() const override { return TKind::Primitives; }
  void SetDravoScreen(TDravoScreen* screen) override { DravoScreen = screen; }
  TDravoScreen* GetDravoScreen() const override { return DravoScreen; }
  // An inserted screen is linked when none is; the linked screen leaving unlinks it.
  void Notification(app::Component* component, TOperation operation) override;

private:
  std::vector<TDravoVertex> vertices_;
};
