#pragma once
// Keyboard, mouse and game controllers for the main window; every poll writes the state of
// the bound keys into the global InputActions. Also the display names of key codes and the
// translation of virtual keys into key codes.
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "kit/DravoScreen.h"
#include "platform/app/app.h"
#include "platform/input/input.h"

// One binding: a named action on a key code (0..255) or a mouse code (2048..2060).
struct TVessa3D_InputActions {
  std::string Action;
  int32_t Key = 0;
  bool Active = false;
  int32_t Axis = 0;
};

extern std::vector<TVessa3D_InputActions> InputActions;

// Mouse codes of a binding.
constexpr int32_t MouseCodeFirst = 2048;
constexpr int32_t MouseCodeLast = 2060;

class EDravoInput : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

class TDravoInput;

class TCustomInput {
public:
  explicit TCustomInput(TDravoInput* owner);
  virtual ~TCustomInput() = default;
  TCustomInput(const TCustomInput&) = delete;
  TCustomInput& operator=(const TCustomInput&) = delete;

  uint32_t State = 0;   // bits of the current poll (controllers only)
  uint32_t Pressed = 0; // bits set at this poll
  uint32_t Held = 0;    // bits set at the previous poll

  bool Initialized() const { return initialized_; }
  bool Enabled() const { return enabled_; }
  bool ForegroundOnly() const { return foregroundOnly_; }
  bool Exclusive() const { return exclusive_; }
  void SetEnabled(bool value);
  void SetForegroundOnly(bool value);
  void SetExclusive(bool value);

  virtual void Initialize() {}
  void Finalize();
  void Acquire();

protected:
  virtual void ReleaseDevice() { device_ = false; }
  virtual bool AcquireDevice() { return false; }
  TDravoInput* owner_;
  bool device_ = false; // the device exists
  bool initialized_ = false;
  bool enabled_ = false;
  bool foregroundOnly_ = true;
  bool exclusive_ = false;
};

class TKeyboard : public TCustomInput {
public:
  explicit TKeyboard(TDravoInput* owner);
  int32_t Assigns[32] = {};
  void Initialize() override;
  void Poll();

protected:
  void ReleaseDevice() override;
  bool AcquireDevice() override;
};

class TMouse : public TCustomInput {
public:
  explicit TMouse(TDravoInput* owner);
  int32_t X() const { return state_.X; }
  int32_t Y() const { return state_.Y; }
  int32_t Z() const { return state_.Z; }
  uint8_t Button(int i) const { return i >= 0 && i < 4 ? state_.Buttons[i] : 0; }
  void Initialize() override;
  void Poll();

protected:
  void ReleaseDevice() override;
  bool AcquireDevice() override;

private:
  input::MouseState state_;
};

class TJoystick : public TCustomInput {
public:
  explicit TJoystick(TDravoInput* owner);
  ~TJoystick() override;

  bool Autocenter() const { return autocenter_; }
  void SetAutocenter(bool value);
  int32_t ControllerIndex() const { return controllerIndex_; }
  void SetControllerIndex(int32_t value);
  int32_t Range(int32_t offset) const;
  void SetRange(int32_t offset, int32_t value);
  int32_t DeadZone(int32_t offset) const;
  void SetDeadZone(int32_t offset, int32_t value);
  int32_t RangeX() const { return Range(0); }
  int32_t RangeY() const { return Range(4); }
  int32_t RangeZ() const { return Range(8); }
  int32_t DeadZoneX() const { return DeadZone(0); }
  int32_t DeadZoneY() const { return DeadZone(4); }
  int32_t DeadZoneZ() const { return DeadZone(8); }

  int32_t ButtonCount = 0;
  int32_t AxesCount = 0;
  std::string ProductName;
  input::JoystickState JoyState;

  void Initialize() override;
  void Poll();

protected:
  void ReleaseDevice() override;
  bool AcquireDevice() override;

private:
  bool autocenter_ = true;
  int32_t controllerIndex_ = 0;
  int32_t ranges_[80];
  int32_t deadZones_[80];
  input::Joystick stick_;
  friend class TDravoInput;
};

// The screen initialises it again after every device creation and reset.
class TDravoInput : public app::Component, public TDravoScreenClient {
public:
  // The owner chain must hold a form, whose window the devices belong to.
  explicit TDravoInput(app::Component* owner);
  ~TDravoInput() override;

  TKind ScreenKind() const override { return TKind::Input; }
  void SetDravoScreen(TDravoScreen* screen) override { screen_ = screen; }
  TDravoScreen* GetDravoScreen() const override { return screen_; }
  void ScreenInit() override { Initialize(); }

  std::function<void(TDravoInput&)> OnKeyboard, OnMouse, OnJoystick;

  bool Initialized() const { return initialized_; }
  TKeyboard* Keyboard() const { return keyboard_.get(); }
  TMouse* Mouse() const { return mouse_.get(); }
  TJoystick* Joystick() const { return joystick_.get(); }
  const std::vector<TJoystick*>& Joysticks() const { return joysticks_; }
  app::Form* OwnerForm() const { return form_; }
  // The back end that reads the window's devices (exists while initialised).
  input::Backend* Backend() const { return initialized_ ? backend_.get() : nullptr; }

  void Initialize();
  void Finalize();
  void Update();

private:
  bool FormWindowProc(app::Message& msg);
  bool FormAlive() const;

  app::Form* form_ = nullptr;
  TDravoScreen* screen_ = nullptr;
  bool initialized_ = false;
  int hook_ = 0;
  std::unique_ptr<input::Backend> backend_;
  std::unique_ptr<TKeyboard> keyboard_;
  std::unique_ptr<TMouse> mouse_;
  std::unique_ptr<TJoystick> joystick_;
  std::vector<TJoystick*> joysticks_; // the first one is joystick_
  std::vector<std::unique_ptr<TJoystick>> extra_;
  friend class TJoystick;
  friend class TKeyboard;
  friend class TMouse;
};

// Display name of a key or mouse code; empty for codes without one.
std::string KeyName(int32_t code);
// Key code of a virtual-key code; 0 for codes without one.
int32_t VirtualKeyToDIK(int32_t virtualKey);
