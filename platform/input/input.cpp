/*
 * Turns SDL events into polled keyboard and mouse state for one window, and reads joysticks
 * straight from SDL. One event watch hands each queued event to the registered back ends, which
 * drop what belongs to another window and collect input only while focused. A caller must Acquire
 * a device before reading it; losing the focus drops an acquired device, the next read reports the
 * loss, and Acquire is needed again. The joystick functions share none of this state.
 */
#include "platform/input/input.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/app/app.h"

namespace input {

namespace {

// Every live back end, fed by one SDL event watch: events are taken as SDL queues them, so a
// message filter that swallows a click does not hide it from the mouse.
std::vector<Backend*>& Backends() {
  static std::vector<Backend*> list;
  return list;
}

int SDLCALL Watch(void*, SDL_Event* e) {
  for (Backend* b : std::vector<Backend*>(Backends())) b->FeedSdlEvent(e);
  return 0;
}

int gControllerOverride = -1;

} // namespace

Backend::Backend(app::Form* form) : form_(form) {
  // The focus may have arrived before this object was listening, so the form is asked for its
  // current state.
  focused_ = form_ && form_->Focused();
  Backends().push_back(this);
  Listen();
}

Backend::~Backend() {
  auto& list = Backends();
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
  if (list.empty()) SDL_DelEventWatch(Watch, nullptr);
}

void Backend::Listen() {
  SDL_DelEventWatch(Watch, nullptr); // never twice
  SDL_AddEventWatch(Watch, nullptr);
}

void Backend::Focus(bool focused) {
  if (focused == focused_) return;
  focused_ = focused;
  if (focused) return;
  // The devices go with the focus; what was held is no longer seen.
  for (DevState& d : dev_) {
    if (d.Acquired) d.Lost = true;
    d.Acquired = false;
  }
  std::memset(keys_, 0, sizeof(keys_));
  dx_ = dy_ = dz_ = 0;
  std::fill(std::begin(buttons_), std::end(buttons_), false);
}

void Backend::Key(uint8_t code, bool down) {
  // Code 0 stands for keys without a design code and must never be marked as held.
  if (!focused_ || code == 0) return;
  keys_[code] = down ? 0x80 : 0;
}

void Backend::KeyScancode(int32_t sdlScancode, bool down) {
  Key(KeyCodeFromScancode(sdlScancode), down);
}

void Backend::MouseMotion(int32_t dx, int32_t dy) {
  if (!focused_) return;
  // Motion adds up until ReadMouse takes it: steps of 3 and 4 read as 7, and a read right after
  // that gives 0.
  dx_ += dx;
  dy_ += dy;
}

void Backend::MouseButton(int button, bool down) {
  if (!focused_ || button < 1 || button > 4) return;
  buttons_[button - 1] = down;
}

void Backend::Wheel(int32_t steps) {
  if (focused_) dz_ += steps;
}

void Backend::FeedSdlEvent(const void* ev) {
  const SDL_Event& e = *static_cast<const SDL_Event*>(ev);
  uint32_t id = form_ ? form_->WindowId() : 0;
  if (id == 0) return;
  switch (e.type) {
  case SDL_WINDOWEVENT:
    if (e.window.windowID != id) return;
    if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) Focus(true);
    if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) Focus(false);
    break;
  case SDL_KEYDOWN:
  case SDL_KEYUP:
    if (e.key.windowID == id && !e.key.repeat)
      KeyScancode(e.key.keysym.scancode, e.type == SDL_KEYDOWN);
    break;
  case SDL_MOUSEMOTION:
    if (e.motion.windowID == id) MouseMotion(e.motion.xrel, e.motion.yrel);
    break;
  case SDL_MOUSEBUTTONDOWN:
  case SDL_MOUSEBUTTONUP: {
    if (e.button.windowID != id) return;
    int b = e.button.button == SDL_BUTTON_LEFT     ? 1
            : e.button.button == SDL_BUTTON_RIGHT  ? 2
            : e.button.button == SDL_BUTTON_MIDDLE ? 3
            : e.button.button == SDL_BUTTON_X1     ? 4
                                                   : 0;
    MouseButton(b, e.type == SDL_MOUSEBUTTONDOWN);
    break;
  }
  case SDL_MOUSEWHEEL:
    // With flipped scrolling SDL reports the opposite sign; negating it makes both settings agree
    // on the direction.
    if (e.wheel.windowID == id)
      Wheel(e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y);
    break;
  default:
    break;
  }
}

bool Backend::Acquire(Device d) {
  DevState& s = dev_[int(d)];
  // A second Acquire keeps the collected state, so pending motion is not thrown away.
  if (s.Acquired) return true;
  if (!focused_) return false;
  s.Acquired = true;
  // Taking the device back also drops an unread loss, so the next read gives Ok rather than
  // InputLost.
  s.Lost = false;
  if (d == Device::Keyboard) {
    // Start from what the keyboard holds now: a key held while the focus came back counts.
    std::memset(keys_, 0, sizeof(keys_));
    if (SDL_WasInit(SDL_INIT_VIDEO)) {
      int n = 0;
      const Uint8* st = SDL_GetKeyboardState(&n);
      for (int i = 0; st && i < n; ++i)
        if (st[i]) keys_[KeyCodeFromScancode(i)] = 0x80;
      // Held scancodes without a design code all landed in slot 0, which must read as up.
      keys_[0] = 0;
    }
  } else {
    dx_ = dy_ = dz_ = 0;
    std::fill(std::begin(buttons_), std::end(buttons_), false);
    if (SDL_WasInit(SDL_INIT_VIDEO)) {
      Uint32 m = SDL_GetMouseState(nullptr, nullptr);
      buttons_[0] = m & SDL_BUTTON_LMASK;
      buttons_[1] = m & SDL_BUTTON_RMASK;
      buttons_[2] = m & SDL_BUTTON_MMASK;
      buttons_[3] = m & SDL_BUTTON_X1MASK;
    }
  }
  return true;
}

void Backend::Unacquire(Device d) {
  // Clears both flags, so a read after a deliberate release gives NotAcquired, not InputLost.
  dev_[int(d)] = DevState{};
}

ReadResult Backend::Check(Device d) {
  DevState& s = dev_[int(d)];
  // A loss is told once: the first read after it gives InputLost, later ones NotAcquired until
  // Acquire succeeds.
  if (s.Lost) {
    s.Lost = false;
    return ReadResult::InputLost;
  }
  return s.Acquired ? ReadResult::Ok : ReadResult::NotAcquired;
}

ReadResult Backend::ReadKeyboard(uint8_t state[256]) {
  ReadResult r = Check(Device::Keyboard);
  if (r == ReadResult::Ok) std::memcpy(state, keys_, 256);
  return r;
}

ReadResult Backend::ReadMouse(MouseState& state) {
  ReadResult r = Check(Device::Mouse);
  if (r != ReadResult::Ok) return r;
  state.X = dx_;
  state.Y = dy_;
  state.Z = dz_;
  for (int i = 0; i < 4; ++i) state.Buttons[i] = buttons_[i] ? 0x80 : 0;
  // Only the motion is consumed; buttons are levels and stay as they are until something changes
  // them.
  dx_ = dy_ = dz_ = 0;
  return r;
}

// ---------------------------------------------------------------- controllers

int ControllerCount() {
  if (gControllerOverride >= 0) return gControllerOverride;
  if (!SDL_WasInit(SDL_INIT_JOYSTICK)) return 0;
  // SDL gives a negative number on error, which counts as no controllers.
  return std::max(0, SDL_NumJoysticks());
}

void SetControllerCountOverride(int count) {
  gControllerOverride = count;
}

bool Joystick::Open(int index) {
  Close();
  if (!SDL_WasInit(SDL_INIT_JOYSTICK) || index < 0 || index >= SDL_NumJoysticks()) return false;
  handle_ = SDL_JoystickOpen(index);
  return handle_ != nullptr;
}

void Joystick::Close() {
  if (handle_) SDL_JoystickClose(static_cast<SDL_Joystick*>(handle_));
  handle_ = nullptr;
}

std::string ControllerName(int index) {
  if (!SDL_WasInit(SDL_INIT_JOYSTICK)) return "";
  const char* n = SDL_JoystickNameForIndex(index);
  return n ? n : "";
}

std::string Joystick::Name() const {
  const char* n = handle_ ? SDL_JoystickName(static_cast<SDL_Joystick*>(handle_)) : nullptr;
  return n ? n : "";
}

int Joystick::ButtonCount() const {
  return handle_ ? SDL_JoystickNumButtons(static_cast<SDL_Joystick*>(handle_)) : 0;
}

int Joystick::AxesCount() const {
  return handle_ ? SDL_JoystickNumAxes(static_cast<SDL_Joystick*>(handle_)) : 0;
}

bool Joystick::Read(JoystickState& state, const int32_t range[8], const int32_t deadZone[8]) {
  // Reset first, so a failed read leaves the axes at 0 and the buttons up.
  state = JoystickState{};
  auto* j = static_cast<SDL_Joystick*>(handle_);
  if (!j || !SDL_JoystickGetAttached(j)) return false;
  SDL_JoystickUpdate();
  int axes = std::min(8, SDL_JoystickNumAxes(j));
  for (int i = 0; i < axes; ++i) {
    // SDL axes run from -32768 to 32767, so the low end divides to just below -1 and is clamped.
    double v = std::clamp(SDL_JoystickGetAxis(j, i) / 32767.0, -1.0, 1.0);
    double dz = std::clamp(deadZone[i], 0, 100) / 100.0;
    double a = v < 0 ? -v : v;
    // Rescales the travel outside the dead zone so that output starts from 0 at its edge: half
    // travel with a zone of 20 gives (0.5 - 0.2) / 0.8 = 0.375, or 375 for a range of 1000. A zone
    // of 100 always takes the first branch, so 1.0 - dz is never a zero divisor.
    a = a <= dz ? 0.0 : (a - dz) / (1.0 - dz);
    state.Axes[i] = int32_t((v < 0 ? -a : a) * range[i]);
  }
  int buttons = std::min(32, SDL_JoystickNumButtons(j));
  for (int i = 0; i < buttons; ++i) state.Buttons[i] = SDL_JoystickGetButton(j, i) != 0;
  return true;
}

} // namespace input
