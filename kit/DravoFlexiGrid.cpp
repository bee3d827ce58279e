/*
 * Keeps an array of plain white vertices for a grid of cells, filled by Init and emptied by
 * UnInit.
 */
#include "kit/DravoFlexiGrid.h"

#include <algorithm>

TDravoFlexiGrid::TDravoFlexiGrid(app::Component* owner) : app::Component(owner) {
  NotifyOwnerComponents(this, opInsert);
}

TDravoFlexiGrid::~TDravoFlexiGrid() {
  NotifyOwnerComponents(this, opRemove);
}

void TDravoFlexiGrid::Init() {
  if (!DravoScreen || !DravoScreen->Device()) return;
  int32_t cells = int32_t(Columns) * int32_t(Rows);
  // The cap cuts the last cells off: 100 x 60 cells ask for 36000 vertices and get 32767.
  int32_t count = std::min(cells * 6, kMaxVertices);
  TDravoVertex v;
  v.Z = 0;
  v.RHW = 1.0f;
  v.Color = 0xFFFFFFFF;
  Vertices.assign(size_t(count), v);
}

void TDravoFlexiGrid::UnInit() {
  Vertices.clear();
  Vertices.shrink_to_fit();
}
