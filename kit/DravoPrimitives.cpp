/*
 * Keeps a vertex array built on first request and follows the screen of its owner. The constructor
 * announces the object, upon which a screen already there links itself; Notification handles
 * screens that come or go later.
 */
#include "kit/DravoPrimitives.h"

TDravoPrimitives::TDravoPrimitives(app::Component* owner) : app::Component(owner) {
  Filled = true;
  NotifyOwnerComponents(this, opInsert);
}

TDravoPrimitives::~TDravoPrimitives() {
  NotifyOwnerComponents(this, opRemove);
}

std::vector<TDravoVertex>& TDravoPrimitives::Vertices() {
  if (vertices_.empty()) {
    // About 28 MB that nothing draws: made only when someone looks.
    vertices_.assign(size_t(kLastVertex) + 1, TDravoVertex{});
    const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    // The first four vertices get the corners of the unit square; the rest keep zeros.
    for (int i = 0; i < 4; ++i) {
      vertices_[size_t(i)].U = uv[i][0];
      vertices_[size_t(i)].V = uv[i][1];
    }
  }
  return vertices_;
}

void TDravoPrimitives::Notification(app::Component* component, TOperation operation) {
  auto* screen = dynamic_cast<TDravoScreen*>(component);
  if (!screen) return;
  if (operation == opInsert && !DravoScreen) DravoScreen = screen;
  if (operation == opRemove && DravoScreen == screen) DravoScreen = nullptr;
}
