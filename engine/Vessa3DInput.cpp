/*
 * Wraps the kit's input component and edits the shared InputActions list of named key bindings.
 * Update only forwards to the component and touches no binding itself. Bind, GetAction and
 * DeleteByName find their entry through IndexOf, which compares names exactly, case included, so
 * Bind keeps one entry per name.
 */
#include "engine/Vessa3DInput.h"

#include "engine/Vessa3DLog.h"

TVessa3D_Input::TVessa3D_Input(app::Component* owner) : DravoInput(new TDravoInput(owner)) {}

void TVessa3D_Input::Init() {
  DravoInput->Initialize();
  DravoInput->Mouse()->SetEnabled(true);
}

void TVessa3D_Input::Update() {
  DravoInput->Update();
}

int32_t TVessa3D_Input::Count() const {
  return int32_t(InputActions.size());
}

int32_t TVessa3D_Input::IndexOf(const std::string& action) const {
  for (size_t i = 0; i < InputActions.size(); ++i)
    if (InputActions[i].Action == action) return int32_t(i);
  // Positions are valid only until a Delete, which moves the later bindings down by one.
  return -1;
}

int32_t TVessa3D_Input::Bind(const std::string& action, int32_t key) {
  int32_t i = IndexOf(action);
  if (i == -1) {
    InputActions.push_back({});
    i = int32_t(InputActions.size()) - 1;
    InputActions[i].Action = action;
  }
  // Rebinding starts the binding over until the next poll.
  InputActions[i].Key = key;
  InputActions[i].Active = false;
  InputActions[i].Axis = 0;
  return i;
}

bool TVessa3D_Input::GetAction(const std::string& action, int32_t& axis) const {
  int32_t i = IndexOf(action);
  // An unknown action leaves axis as the caller set it, so read axis only after giving it a value.
  if (i == -1) return false;
  axis = InputActions[i].Axis;
  return InputActions[i].Active;
}

int32_t TVessa3D_Input::MakeKey(int32_t virtualKey) const {
  return VirtualKeyToDIK(virtualKey);
}

void TVessa3D_Input::ToLog() const {
  Log("--- Key bindings ---");
  for (const TVessa3D_InputActions& a : InputActions)
    Log("Action \"" + a.Action + "\" binded to \"" + KeyName(a.Key) + "\"");
  Log("Total of " + std::to_string(InputActions.size()) + " bindings!");
  Log("--- End bindings ---");
}

void TVessa3D_Input::Delete(int32_t index) {
  if (index < 0 || index >= Count()) return;
  InputActions.erase(InputActions.begin() + index);
}

void TVessa3D_Input::DeleteByName(const std::string& action) {
  int32_t i = IndexOf(action);
  if (i != -1) Delete(i);
}

void TVessa3D_Input::Clear() {
  // Runs from the back, so that no erase shifts an entry still to be visited.
  for (int32_t i = Count() - 1; i >= 0; --i) Delete(i);
}
