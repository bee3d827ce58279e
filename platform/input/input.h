#pragma once
// The input back end: keyboard, mouse and game controllers of one window, kept in our own
// state from its events, so that a poll reads what the window saw since the last one.
// Key codes are the design's (0..255, the codes KeyName names), not SDL's.
#include <cstdint>
#include <string>

namespace app {
class Form;
}

namespace input {

// Design key code of an SDL scancode; 0 for keys that have none.
uint8_t KeyCodeFromScancode(int32_t sdlScancode);

enum class Device : uint8_t { Keyboard, Mouse };

enum class ReadResult : uint8_t {
  Ok,
  InputLost,   // the window lost the focus since the device was acquired
  NotAcquired, // acquire again (with the focus) first
};

// One read of the mouse: motion and wheel since the last read, button bytes (bit 7 = down).
struct MouseState {
  int32_t X = 0, Y = 0, Z = 0;
  uint8_t Buttons[4] = {0, 0, 0, 0}; // left, right, middle, X1
};

// Keyboard and mouse of one window. Data is collected only while the window has the focus; a
// device is "acquired" only with the focus, and losing the focus loses every acquired device.
class Backend {
public:
  // Events of the form's native window are taken from SDL as they are queued, before any
  // message filter can swallow them. A null form takes only what the feed functions give.
  explicit Backend(app::Form* form);
  ~Backend();
  Backend(const Backend&) = delete;
  Backend& operator=(const Backend&) = delete;

  // (Re)attaches the SDL event watch; SDL forgets it when it is shut down and started again.
  static void Listen();

  // Event feed; the SDL watch calls these, tests call them directly.
  void Focus(bool focused);
  void Key(uint8_t code, bool down);
  void KeyScancode(int32_t sdlScancode, bool down);
  void MouseMotion(int32_t dx, int32_t dy);
  void MouseButton(int button, bool down); // 1 left, 2 right, 3 middle, 4 X1
  void Wheel(int32_t steps);
  // Takes one SDL_Event when it belongs to the form's window.
  void FeedSdlEvent(const void* sdlEvent);

  bool HasFocus() const { return focused_; }
  // Succeeds only while the window has the focus; starts the device from a clean state.
  bool Acquire(Device d);
  void Unacquire(Device d);
  bool Acquired(Device d) const { return dev_[int(d)].Acquired; }

  ReadResult ReadKeyboard(uint8_t state[256]);
  ReadResult ReadMouse(MouseState& state);

private:
  struct DevState {
    bool Acquired = false;
    bool Lost = false;
  };
  ReadResult Check(Device d);

  app::Form* form_;
  bool focused_ = false;
  DevState dev_[2];
  uint8_t keys_[256] = {};
  int32_t dx_ = 0, dy_ = 0, dz_ = 0;
  bool buttons_[4] = {false, false, false, false};
};

// Game controllers.
// Number of attached controllers (0 while SDL's joystick support is not started).
int ControllerCount();
// Name of attached controller number index, empty when unknown.
std::string ControllerName(int index);
// Tests fake a number of attached controllers; -1 goes back to the real count.
void SetControllerCountOverride(int count);

struct JoystickState {
  int32_t Axes[8] = {}; // x, y, z, rx, ry, rz, slider 0, slider 1, each -Range..Range
  bool Buttons[32] = {};
};

class Joystick {
public:
  ~Joystick() { Close(); }
  // Opens attached controller number index (from 0).
  bool Open(int index);
  void Close();
  bool IsOpen() const { return handle_ != nullptr; }
  std::string Name() const;
  int ButtonCount() const;
  int AxesCount() const;
  // Reads the state; axes scaled to -range..range with the dead zone (percent) cut out.
  bool Read(JoystickState& state, const int32_t range[8], const int32_t deadZone[8]);

private:
  void* handle_ = nullptr;
};

} // namespace input
