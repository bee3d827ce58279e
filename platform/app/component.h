#pragma once
// Owned components: an owner keeps a list of what it owns and destroys it with itself.
#include <algorithm>
#include <memory>
#include <vector>

namespace app {

class Component {
public:
  explicit Component(Component* owner) : Owner(owner) {
    if (Owner) Owner->Components.push_back(this);
  }
  virtual ~Component() {
    DestroyComponents();
    if (Owner) {
      auto& list = Owner->Components;
      list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
  }
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

  Component* Owner = nullptr;
  std::vector<Component*> Components;

protected:
  // Owned components go first, newest first.
  void DestroyComponents() {
    while (!Components.empty()) {
      Component* c = Components.back();
      c->Owner = nullptr;
      Components.pop_back();
      delete c;
    }
  }
};

} // namespace app
