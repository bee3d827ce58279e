#pragma once
// The engine's input part: the kit's input component and the named bindings in the global
// InputActions, which the keyboard and mouse polls fill every frame.
#include <cstdint>
#include <string>

#include "kit/DravoInput.h"

namespace app {
class Component;
}

class TVessa3D_Input {
public:
  // The owner needs a form in its owner chain; the kit component belongs to it.
  explicit TVessa3D_Input(app::Component* owner);

  TDravoInput* DravoInput = nullptr;

  void Init();
  void Update();
  int32_t Count() const;
  int32_t IndexOf(const std::string& action) const;
  int32_t Bind(const std::string& action, int32_t key);
  bool GetAction(const std::string& action, int32_t& axis) const;
  int32_t MakeKey(int32_t virtualKey) const;
  void ToLog() const;
  void Delete(int32_t index);
  void DeleteByName(const std::string& action);
  void Clear();
};
