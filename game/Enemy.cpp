#include "game/Enemy.h"

void TEnemyList::Add(const std::string&, TVessa3D_DummyActor&) {}

void TEnemyList::Update(float) {}

void TEnemyList::Clear() {
  Items.clear();
}
