#pragma once
// The application object: one message loop over SDL, its idle event, message filter and
// exception handler, and the windows (forms) it routes events to.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/app/component.h"
#include "platform/app/keys.h"

struct SDL_Window;

namespace app {

enum class MsgType {
  Show,
  Close,
  Resize,
  Activate,   // the window gained the keyboard focus
  Deactivate, // it lost it
  Recreate,   // the native window was made again
  KeyDown,
  KeyUp,
  Char,
  MouseMove,
  MouseDown,
  MouseUp,
  MouseWheel,
  Paint, // the window's content was lost (exposed) and must be drawn again
};

// One window message; the fields a type does not use stay zero.
struct Message {
  MsgType Type = MsgType::Show;
  uint16_t Key = 0;     // virtual-key code (KeyDown/KeyUp)
  int32_t Scancode = 0; // SDL scancode (KeyDown/KeyUp)
  bool Repeat = false;  // auto-repeated key-down
  bool System = false;  // key or character typed with Alt held: the GUI's key handling skips it
  ShiftState Shift = 0; // shift keys and mouse buttons held
  int X = 0, Y = 0;     // client pixels (mouse), or new client size (Resize)
  int Button = 0;       // 1 left, 2 right, 3 middle, 4 X1 (MouseDown/MouseUp)
  int Wheel = 0;        // wheel steps (MouseWheel)
  std::string Text;     // typed characters (Char)
  uint32_t Time = 0;    // milliseconds since start
};

class Form;

// A window hook sees every message of its form before the form's handlers do; returning true
// swallows the message. Hooks are called newest first, like subclassed window procedures.
using WindowHook = std::function<bool(Form&, Message&)>;

class Form : public Component {
public:
  Form(Component* owner, std::string caption, int width, int height, bool resizable = true);
  ~Form() override;

  std::string Caption;
  int Left = 0, Top = 0;
  // Left and Top are asked for even when 0 (the window manager may still place the window
  // elsewhere); otherwise 0 leaves the place to the window system.
  bool Positioned = false;
  bool OpenGL = false; // the native window carries GL contexts

  std::function<void(Form&)> OnShow;
  std::function<void(Form&)> OnClose; // the window is closing; the form hides (main form: quits)
  std::function<void(Form&)> OnResize;
  std::function<void(Form&, uint16_t& key, ShiftState shift)> OnKeyDown;
  std::function<void(Form&, uint16_t& key, ShiftState shift)> OnKeyUp;
  std::function<void(Form&, ShiftState shift, int x, int y)> OnMouseMove;
  std::function<void(Form&, const Message&)> OnMessage; // everything else (buttons, wheel, chars)

  void Show();
  void Hide();
  void BringToFront();
  bool Visible() const { return visible_; }
  bool Focused() const;
  // The window's real drawable size, read back from the window system after every mode change
  // and size event (SDL's own idea of it can differ when no window manager obeys a request).
  int ClientWidth() const;
  int ClientHeight() const;
  void SetClientSize(int width, int height);
  void SetCaption(const std::string& caption);
  // Full screen as a desktop-sized borderless window.
  void SetFullScreenWindow(bool on);

  int AddHook(WindowHook hook); // returns a handle for RemoveHook
  void RemoveHook(int handle);
  size_t HookCount() const { return hooks_.size(); }

  // Runs a message through the hooks and then the form's handlers. Tests call it directly.
  void Dispatch(Message& msg);

  SDL_Window* Handle() const { return window_; }
  uint32_t WindowId() const;
  // Makes the native window when there is none yet (a display is needed).
  bool CreateHandle();
  // Reads the drawable size back from the window system.
  void ReadBackSize();
  // The window system reported the window gone; the loop closes the form.
  bool Lost = false;

private:
  SDL_Window* window_ = nullptr;
  int drawW_ = 0, drawH_ = 0;
  bool visible_ = false;
  bool resizable_;
  int width_, height_;
  struct Hook {
    int Handle;
    WindowHook Fn;
  };
  std::vector<Hook> hooks_;
  int nextHook_ = 1;
};

class Application : public Component {
public:
  Application();
  ~Application() override;

  std::string Title;
  Form* MainForm = nullptr;

  // Idle handler: called when no message is pending. Setting done to false asks for more idle
  // time at once; true lets the loop wait for the next message (or the idle deadline).
  std::function<void(bool& done)> OnIdle;
  // Sees every message before its window does; returning true swallows it.
  std::function<bool(Form*, Message&)> OnMessage;
  // Called with the text of an exception that reached the loop; default: a message box.
  std::function<void(const std::string& text)> OnException;
  // While set, the loop may sleep until this many seconds from now when idle reported done.
  double IdleWaitSeconds = 0.0;

  // Initialises SDL's video (and events). False when no display can be opened.
  bool Initialize();
  bool Initialized() const { return initialized_; }
  // Shows the main form and runs until Terminate (or the main form closes).
  int Run();
  // Destroys the windows and everything they own, then closes SDL; after Run.
  void Finalize();
  // Dispatches the pending messages; never runs the idle handler.
  void ProcessMessages();
  // Ends the loop once the current handler returns.
  void Terminate();
  bool Terminated() const { return terminated_; }
  // Hands an exception text to OnException (or shows it).
  void HandleException(const std::string& text);

  void RegisterForm(Form* form);
  void UnregisterForm(Form* form);
  // Routes one SDL event to its form; used by the loop and by ProcessMessages.
  void DispatchSdlEvent(const void* sdlEvent);
  // Closes every form whose window was lost, as its close box would.
  void CloseLostForms();

  int ExitCode = 0;

private:
  bool initialized_ = false;
  bool terminated_ = false;
  std::vector<Form*> forms_;
  uint64_t lastPump_ = 0;
};

// The one application object.
Application& App();

// Folder of the running executable, without a trailing separator.
std::string ExeFolder();
// Real drawable size of a form's native window (what presentation scales into).
void DrawableSize(SDL_Window* window, int& width, int& height);
// Size of the primary display in pixels (800x600 when none is known).
void DesktopSize(int& width, int& height);
// The desktop's beep: there is none here, so it is logged.
void Beep();
// Milliseconds since the process started (monotonic).
uint32_t Milliseconds();
// Monotonic high-resolution counter and its ticks per second.
int64_t PerformanceCounter();
int64_t PerformanceFrequency();

} // namespace app
