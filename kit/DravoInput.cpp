/*
 * Turns raw device reads into two kinds of result: Active and Axis of the bindings for keyboard
 * and mouse, and bit masks for controllers. TDravoInput owns the back end and the devices, opens
 * them in Initialize and reopens them when the window is recreated, while the keyboard and mouse
 * reach the back end through their owner. Nothing is read until Update polls the devices, after
 * which it runs the handlers. The bindings, KeyName and VirtualKeyToDIK share one numbering of key
 * codes, so a change to it has to be made in all of them.
 */
#include "kit/DravoInput.h"

#include <algorithm>
#include <cstring>

// The polls rewrite Active and Axis of existing entries and neither add nor remove any. Each poll
// walks the whole list, so several entries may share one Key.
std::vector<TVessa3D_InputActions> InputActions;

// ---------------------------------------------------------------- TCustomInput

TCustomInput::TCustomInput(TDravoInput* owner) : owner_(owner) {}

// Enabling before the owner is initialised only stores the flag; the owner's Initialize opens the
// device later. Disabling closes an open device at once.
void TCustomInput::SetEnabled(bool value) {
  if (value) {
    enabled_ = true;
    if (!initialized_ && owner_->Initialized()) {
      Initialize();
      Acquire();
    }
  } else {
    if (initialized_) Finalize();
    enabled_ = false;
  }
}

// An open device is reopened to take the new setting: the Initialize overrides begin with
// Finalize, so the old device is released first. A closed device just keeps the value for its next
// opening.
void TCustomInput::SetForegroundOnly(bool value) {
  if (value == foregroundOnly_) return;
  foregroundOnly_ = value;
  if (initialized_) {
    Initialize();
    Acquire();
  }
}

void TCustomInput::SetExclusive(bool value) {
  if (value == exclusive_) return;
  exclusive_ = value;
  if (initialized_) {
    Initialize();
    Acquire();
  }
}

// Can be called repeatedly, because ReleaseDevice runs only while device_ is set. enabled_ is left
// alone, so a later Initialize can open the device again.
void TCustomInput::Finalize() {
  if (device_) ReleaseDevice();
  device_ = false;
  initialized_ = false;
}

void TCustomInput::Acquire() {
  if (device_) AcquireDevice();
}

// ---------------------------------------------------------------- TKeyboard

TKeyboard::TKeyboard(TDravoInput* owner) : TCustomInput(owner) {
  enabled_ = true;
  // Codes as KeyName lists them: the up, down, left and right arrows, Space, Left Ctrl and Enter
  // in slots 0 to 6. Slots 30 and 31 get Esc and Left Alt, and those between stay 0.
  const int32_t defaults[7] = {200, 208, 203, 205, 57, 29, 28};
  std::copy(std::begin(defaults), std::end(defaults), Assigns);
  Assigns[30] = 1;
  Assigns[31] = 56;
}

// Backend() is null until the owner is initialised, so calling this earlier leaves the keyboard
// closed.
void TKeyboard::Initialize() {
  Finalize();
  // Foreground or background, exclusive or not: the window's events are all there is.
  if (!enabled_ || !owner_->Backend()) return;
  device_ = true;
  initialized_ = true;
}

void TKeyboard::ReleaseDevice() {
  // Uses backend_ directly because the owner's Finalize clears its initialized_ flag first, after
  // which Backend() returns null and could no longer release the device.
  owner_->backend_->Unacquire(input::Device::Keyboard);
  device_ = false;
}

bool TKeyboard::AcquireDevice() {
  return owner_->Backend() && owner_->Backend()->Acquire(input::Device::Keyboard);
}

void TKeyboard::Poll() {
  State = 0;
  Pressed = 0;
  if (!initialized_ || !device_ || !owner_->Backend()) return;
  uint8_t keys[256] = {};
  input::ReadResult r = owner_->Backend()->ReadKeyboard(keys);
  if (r != input::ReadResult::Ok) {
    // The bindings keep what they had until a poll succeeds again.
    if (r == input::ReadResult::InputLost) Acquire();
    return;
  }
  // The high bit of a key's byte means it is down. Bindings outside 0..255 are skipped here, which
  // leaves the mouse codes to TMouse::Poll.
  for (TVessa3D_InputActions& a : InputActions)
    if (a.Key >= 0 && a.Key <= 255) a.Active = (keys[a.Key] & 0x80) != 0;
}

// ---------------------------------------------------------------- TMouse

TMouse::TMouse(TDravoInput* owner) : TCustomInput(owner) {}

void TMouse::Initialize() {
  Finalize();
  if (!enabled_ || !owner_->Backend()) return;
  device_ = true;
  initialized_ = true;
}

void TMouse::ReleaseDevice() {
  owner_->backend_->Unacquire(input::Device::Mouse);
  device_ = false;
}

bool TMouse::AcquireDevice() {
  return owner_->Backend() && owner_->Backend()->Acquire(input::Device::Mouse);
}

// A failed read leaves the bindings as they were. When the input was lost the device is acquired
// again, but reading waits for the next poll.
void TMouse::Poll() {
  State = 0;
  Pressed = 0;
  if (!initialized_ || !device_ || !owner_->Backend()) return;
  state_ = input::MouseState{};
  input::ReadResult r = owner_->Backend()->ReadMouse(state_);
  if (r != input::ReadResult::Ok) {
    if (r == input::ReadResult::InputLost) Acquire();
    return;
  }
  const int32_t x = state_.X, y = state_.Y, z = state_.Z;
  // Codes 2048 to 2053 come in pairs, one per direction of an axis, and both receive the signed
  // movement. With x = -5, code 2048 is inactive and 2049 active, yet Axis is -5 in both; 2054 is
  // active for either direction.
  for (TVessa3D_InputActions& a : InputActions) {
    switch (a.Key) {
    case 2048:
      a.Active = x > 0;
      a.Axis = x;
      break;
    case 2049:
      a.Active = x < 0;
      a.Axis = x;
      break;
    case 2050:
      a.Active = y > 0;
      a.Axis = y;
      break;
    case 2051:
      a.Active = y < 0;
      a.Axis = y;
      break;
    case 2052:
      a.Active = z > 0;
      a.Axis = z;
      break;
    case 2053:
      a.Active = z < 0;
      a.Axis = z;
      break;
    case 2054:
      a.Active = x != 0;
      a.Axis = x;
      break;
    case 2055:
      a.Active = y != 0;
      a.Axis = y;
      break;
    case 2056:
      a.Active = z != 0;
      a.Axis = z;
      break;
    case 2057:
    case 2058:
    case 2059:
    case 2060:
      // Codes 2057 to 2060 select Buttons[0] to Buttons[3]; Axis is not touched for them.
      a.Active = (state_.Buttons[a.Key - 2057] & 0x80) != 0;
      break;
    default:
      break;
    }
  }
}

// ---------------------------------------------------------------- TJoystick

TJoystick::TJoystick(TDravoInput* owner) : TCustomInput(owner) {
  // The list holds plain pointers, so the destructor must take this one out again. TDravoInput
  // builds joystick_ first, which makes it the first entry.
  owner_->joysticks_.push_back(this);
  std::fill(std::begin(deadZones_), std::end(deadZones_), 20);
  std::fill(std::begin(ranges_), std::end(ranges_), 1000);
}

TJoystick::~TJoystick() {
  auto& list = owner_->joysticks_;
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void TJoystick::SetAutocenter(bool value) {
  // Centring force is the controller's own business here; the setting is kept.
  autocenter_ = value;
}

// Before the device is open only the number is stored; its range is checked in Initialize.
void TJoystick::SetControllerIndex(int32_t value) {
  if (value == controllerIndex_) return;
  controllerIndex_ = value;
  if (initialized_) Initialize();
}

int32_t TJoystick::Range(int32_t offset) const {
  return offset < 0 || offset > 79 ? 0 : ranges_[offset];
}

// Offsets outside the table are ignored and negative ranges become 0. Poll reads the tables afresh
// each time, so a change takes effect at the next poll without reopening the controller.
void TJoystick::SetRange(int32_t offset, int32_t value) {
  if (offset < 0 || offset > 79) return;
  ranges_[offset] = std::max(value, 0);
}

int32_t TJoystick::DeadZone(int32_t offset) const {
  return offset < 0 || offset > 79 ? 0 : deadZones_[offset];
}

void TJoystick::SetDeadZone(int32_t offset, int32_t value) {
  if (offset < 0 || offset > 79) return;
  deadZones_[offset] = std::clamp(value, 0, 100);
}

void TJoystick::Initialize() {
  Finalize();
  if (!owner_->Backend()) return;
  if (controllerIndex_ < 0 || controllerIndex_ >= input::ControllerCount()) return;
  // Set before the enabled check, so a controller that is present but disabled still reports its
  // name.
  ProductName = input::ControllerName(controllerIndex_);
  if (!enabled_) return;
  if (!stick_.Open(controllerIndex_)) return;
  ButtonCount = stick_.ButtonCount();
  AxesCount = stick_.AxesCount();
  device_ = true;
  initialized_ = true;
}

void TJoystick::ReleaseDevice() {
  stick_.Close();
  device_ = false;
}

bool TJoystick::AcquireDevice() {
  return stick_.IsOpen();
}

// Builds State from scratch, then compares it with Held to find the newly set bits.
void TJoystick::Poll() {
  State = 0;
  Pressed = 0;
  if (!initialized_ || !device_) return;
  // Axes and sliders lie 4 bytes apart in the state the tables are indexed by.
  int32_t range[8], dead[8];
  for (int i = 0; i < 8; ++i) {
    range[i] = ranges_[i * 4];
    dead[i] = deadZones_[i * 4];
  }
  // A failed read returns with State and Pressed at 0 but Held unchanged, so a button kept down
  // across the gap is not reported as pressed a second time.
  if (!stick_.Read(JoyState, range, dead)) {
    Acquire();
    return;
  }
  // Bits 0 to 3 stand for axis 1 negative, axis 1 positive, axis 0 negative and axis 0 positive. A
  // centred axis sets neither of its bits.
  if (JoyState.Axes[0] > 0) State |= 1u << 3;
  if (JoyState.Axes[0] < 0) State |= 1u << 2;
  if (JoyState.Axes[1] > 0) State |= 1u << 1;
  if (JoyState.Axes[1] < 0) State |= 1u << 0;
  // Buttons start at bit 4, so 28 of them fill the 32-bit mask: button 27 lands on bit 31. Without
  // the limit the shift would run past the width of the type.
  for (int i = 0; i < std::min(ButtonCount, 28); ++i)
    if (JoyState.Buttons[i]) State |= 1u << (i + 4);
  // Pressed marks only the poll at which a bit appears. Button 0 held for two polls gives State
  // 0x10 both times, but Pressed 0x10 and then 0; releasing it clears Held, so the next press
  // counts again.
  for (int j = 0; j < 32; ++j) {
    uint32_t bit = 1u << j;
    if (State & bit) {
      if (!(Held & bit)) {
        Pressed |= bit;
        Held |= bit;
      }
    } else {
      Held &= ~bit;
    }
  }
}

// ---------------------------------------------------------------- TDravoInput

namespace {
// The search starts with the component itself, so an owner that is a form is found at once. Null
// gives null.
app::Form* FormOf(app::Component* c) {
  for (; c; c = c->Owner)
    if (auto* f = dynamic_cast<app::Form*>(c)) return f;
  return nullptr;
}
} // namespace

// Throws before anything is hooked when no form is found. The hook comes after the devices because
// its handler uses them. They stay closed until Initialize runs.
TDravoInput::TDravoInput(app::Component* owner) : app::Component(owner) {
  form_ = FormOf(owner);
  if (!form_) throw EDravoInput("DravoInput: No Form present!");
  backend_ = std::make_unique<input::Backend>(form_);
  keyboard_ = std::make_unique<TKeyboard>(this);
  mouse_ = std::make_unique<TMouse>(this);
  joystick_ = std::make_unique<TJoystick>(this);
  hook_ = form_->AddHook([this](app::Form&, app::Message& m) { return FormWindowProc(m); });
  NotifyOwnerComponents(this, opInsert);
}

bool TDravoInput::FormAlive() const {
  // While the form tears down its owned components their owner links are cut first.
  for (const app::Component* c = Owner; c; c = c->Owner)
    if (c == form_) return true;
  return false;
}

// The order matters: a joystick's destructor edits joysticks_, which as a later member would be
// destroyed before joystick_ if the reset were left to the compiler. The hook captures this, so it
// must be removed if the form outlives the component.
TDravoInput::~TDravoInput() {
  NotifyOwnerComponents(this, opRemove);
  Finalize();
  extra_.clear();
  joystick_.reset();
  mouse_.reset();
  keyboard_.reset();
  if (FormAlive()) form_->RemoveHook(hook_);
}

// Recreating the window reopens everything through Initialize. Activation only reacquires devices
// that are already open, since Acquire does nothing without one.
bool TDravoInput::FormWindowProc(app::Message& msg) {
  switch (msg.Type) {
  case app::MsgType::Recreate:
    Initialize();
    break;
  case app::MsgType::Activate:
    backend_->Focus(true);
    keyboard_->Acquire();
    mouse_->Acquire();
    for (TJoystick* j : joysticks_) j->Acquire();
    break;
  case app::MsgType::Deactivate:
    backend_->Focus(false);
    break;
  default:
    break;
  }
  return false; // the window handles every message as before
}

// Safe to repeat, as it closes first, but it destroys and rebuilds the extra joysticks: pointers
// to them taken from Joysticks() do not survive a call.
void TDravoInput::Initialize() {
  Finalize();
  input::Backend::Listen();
  // Must be set before the devices are opened, because Backend() returns null without it and their
  // Initialize would give up.
  initialized_ = true;
  keyboard_->Initialize();
  mouse_->Initialize();
  int count = input::ControllerCount();
  // Starts at 1 because joystick_ already exists, with index 0 by default. Three controllers
  // therefore add two extra joysticks, with indices 1 and 2.
  for (int i = 1; i < count; ++i) {
    extra_.push_back(std::make_unique<TJoystick>(this));
    TJoystick* j = extra_.back().get();
    j->SetControllerIndex(i);
    // The extras take their settings from joystick_ here, so later changes to joystick_ reach them
    // only at the next Initialize, and settings made on an extra are lost then.
    j->autocenter_ = joystick_->autocenter_;
    std::copy(std::begin(joystick_->deadZones_), std::end(joystick_->deadZones_), j->deadZones_);
    std::copy(std::begin(joystick_->ranges_), std::end(joystick_->ranges_), j->ranges_);
    for (int off : {0, 4, 8}) {
      j->SetDeadZone(off, joystick_->DeadZone(off));
      j->SetRange(off, joystick_->Range(off));
    }
    j->SetForegroundOnly(joystick_->ForegroundOnly());
    j->SetExclusive(joystick_->Exclusive());
    j->SetEnabled(joystick_->Enabled());
  }
  for (TJoystick* j : std::vector<TJoystick*>(joysticks_)) j->Initialize();
  keyboard_->Acquire();
  mouse_->Acquire();
  for (TJoystick* j : joysticks_) j->Acquire();
}

void TDravoInput::Finalize() {
  initialized_ = false;
  keyboard_->Finalize();
  mouse_->Finalize();
  // Removes joysticks from the back until only the first, joystick_, is left. Erasing from extra_
  // runs the destructor that shortens joysticks_, which is what lets the loop end.
  while (joysticks_.size() > 1) {
    TJoystick* last = joysticks_.back();
    last->Finalize();
    auto it = std::find_if(extra_.begin(), extra_.end(),
                           [&](const std::unique_ptr<TJoystick>& p) { return p.get() == last; });
    if (it != extra_.end())
      extra_.erase(it); // its destructor leaves the list
    else
      joysticks_.pop_back();
  }
}

// All devices are polled before any handler runs, so a handler sees this round's results for every
// one of them. OnJoystick depends on joystick_ alone; the extras have to be read through
// Joysticks().
void TDravoInput::Update() {
  keyboard_->Poll();
  mouse_->Poll();
  for (TJoystick* j : std::vector<TJoystick*>(joysticks_)) j->Poll();
  if (OnKeyboard && (keyboard_->State || keyboard_->Pressed)) OnKeyboard(*this);
  if (OnMouse && (mouse_->State || mouse_->Pressed)) OnMouse(*this);
  if (OnJoystick && (joystick_->State || joystick_->Pressed)) OnJoystick(*this);
}

// ---------------------------------------------------------------- key names

std::string KeyName(int32_t code) {
  // Indexed directly by code, so the order is fixed: entry 57 is "Space". The empty strings at 69
  // and 70 hold the places of codes without a name and keep the later entries aligned.
  static const char* const kNames[] = {
      "None",       "Esc",       "1",         "2",     "3",     "4",           "5",
      "6",          "7",         "8",         "9",     "0",     "-",           "=",
      "Backspace",  "Tab",       "Q",         "W",     "E",     "R",           "T",
      "Y",          "U",         "I",         "O",     "P",     "[",           "]",
      "Enter",      "Left Ctrl", "A",         "S",     "D",     "F",           "G",
      "H",          "J",         "K",         "L",     ";",     "Apostrophe",  "Grave",
      "Left Shift", "Backslash", "Z",         "X",     "C",     "V",           "B",
      "N",          "M",         ",",         ".",     "/",     "Right Shift", "NUM *",
      "Left Alt",   "Space",     "Caps Lock", "F1",    "F2",    "F3",          "F4",
      "F5",         "F6",        "F7",        "F8",    "F9",    "F10",         "",
      "",           "NUM 7",     "NUM 8",     "NUM 9", "NUM -", "NUM 4",       "NUM 5",
      "NUM 6",      "NUM +",     "NUM 1",     "NUM 2", "NUM 3", "NUM 0",       "NUM ,",
  }; // codes 0..83
  if (code >= 0 && code <= 83) return kNames[code];
  switch (code) {
  case 86:
    return "OEM_102";
  case 87:
    return "F11";
  case 88:
    return "F12";
  case 100:
    return "F13";
  case 101:
    return "F14";
  case 102:
    return "F15";
  case 156:
    return "NUM Enter";
  case 157:
    return "Right Ctrl";
  case 161:
    return "Calculator";
  case 181:
    return "NUM /";
  case 183:
    return "SysRQ";
  case 184:
    return "Right Alt";
  case 199:
    return "Home";
  case 200:
    return "Up Arrow";
  case 201:
    return "Page Up";
  case 203:
    return "Left Arrow";
  case 205:
    return "Right Arrow";
  case 207:
    return "End";
  case 208:
    return "Down Arrow";
  case 209:
    return "Page Down";
  case 210:
    return "Insert";
  case 211:
    return "Delete";
  case 2048:
    return "Mouse X-axis positive";
  case 2049:
    return "Mouse X-axis negative";
  case 2050:
    return "Mouse Y-axis positive";
  case 2051:
    return "Mouse Y-axis negative";
  case 2052:
    return "Mouse Z-axis positive";
  case 2053:
    return "Mouse Z-axis negative";
  case 2054:
    return "Mouse X-axis";
  case 2055:
    return "Mouse Y-axis";
  case 2056:
    return "Mouse Z-axis";
  case 2057:
    return "Mouse button 1";
  case 2058:
    return "Mouse button 2";
  case 2059:
    return "Mouse button 3";
  case 2060:
    return "Mouse button 4";
  default:
    return "";
  }
}

// The digits 1 to 9 and F1 to F10 are consecutive in both numberings, so an offset is enough: 53,
// the key "5", gives 6. The key "0" follows "9" in the key codes and F11 and F12 lie apart, so the
// switch handles them.
int32_t VirtualKeyToDIK(int32_t vk) {
  if (vk >= 49 && vk <= 57) return vk - 49 + 2;     // "1".."9"
  if (vk >= 112 && vk <= 121) return vk - 112 + 59; // F1..F10
  // Key codes follow the rows of the keyboard rather than the alphabet, hence a table: 65, "A",
  // gives 30, and 81, "Q", gives 16.
  if (vk >= 65 && vk <= 90) {
    static const int32_t kLetters[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                         49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
    return kLetters[vk - 65];
  }
  // Keypad digits 0 to 9; their codes run by keypad row, so 96 gives 82 ("NUM 0") and 103 gives 71
  // ("NUM 7").
  if (vk >= 96 && vk <= 105) {
    static const int32_t kPad[10] = {82, 79, 80, 81, 75, 76, 77, 71, 72, 73};
    return kPad[vk - 96];
  }
  switch (vk) {
  case 8:
    return 14;
  case 9:
    return 15;
  case 12:
    return 76;
  // The virtual key does not tell the two Enter keys apart, so this always yields the main one,
  // never 156 ("NUM Enter").
  case 13:
    return 28;
  // The side-neutral Shift, Ctrl and Alt codes 16 to 18 map to the left-hand keys; 160 to 165 keep
  // the sides apart.
  case 16:
    return 42;
  case 17:
    return 29;
  case 18:
    return 56;
  case 20:
    return 58;
  case 27:
    return 1;
  case 32:
    return 57;
  case 33:
    return 201;
  case 34:
    return 209;
  case 35:
    return 207;
  case 36:
    return 199;
  case 37:
    return 203;
  case 38:
    return 200;
  case 39:
    return 205;
  case 40:
    return 208;
  case 45:
    return 210;
  case 46:
    return 211;
  case 48:
    return 11;
  // KeyName has no entry for 219 to 221, so these three keys translate but show an empty name.
  case 91:
    return 219;
  case 92:
    return 220;
  case 93:
    return 221;
  case 106:
    return 55;
  case 107:
    return 78;
  case 109:
    return 74;
  case 110:
    return 83;
  case 111:
    return 181;
  case 122:
    return 87;
  case 123:
    return 88;
  case 144:
    return 69;
  case 145:
    return 70;
  case 160:
    return 42;
  case 161:
    return 54;
  case 162:
    return 29;
  case 163:
    return 157;
  case 164:
    return 56;
  case 165:
    return 184;
  // The punctuation keys from here to 222 are placed as on a German keyboard. KeyName labels
  // positions by the US layout, so 186 gives 26 and is shown as "[".
  case 186:
    return 26;
  case 187:
    return 27;
  case 188:
    return 51;
  case 189:
    return 53;
  case 190:
    return 52;
  case 191:
    return 43;
  case 192:
    return 39;
  case 219:
    return 12;
  case 220:
    return 41;
  case 221:
    return 13;
  case 222:
    return 40;
  default:
    return 0;
  }
}
