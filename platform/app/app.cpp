#include "platform/app/app.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <unistd.h>

#include "platform/app/log_sink.h"
#include "platform/app/msgbox.h"
#include "platform/app/pin_modules.h"
#include "platform/app/term_signal.h"
#include "platform/app/x11_window.h"

namespace app {
namespace {

// Keys carry the modifiers held when they were typed: SDL's current state may already have
// seen the release of Alt when a quick Alt+Enter is dispatched.
ShiftState CurrentShift(int mod = SDL_GetModState()) {
  ShiftState s = 0;
  if (mod & KMOD_SHIFT) s |= ssShift;
  if (mod & KMOD_ALT) s |= ssAlt;
  if (mod & KMOD_CTRL) s |= ssCtrl;
  Uint32 buttons = SDL_GetMouseState(nullptr, nullptr);
  if (buttons & SDL_BUTTON_LMASK) s |= ssLeft;
  if (buttons & SDL_BUTTON_RMASK) s |= ssRight;
  if (buttons & SDL_BUTTON_MMASK) s |= ssMiddle;
  return s;
}

int ButtonNumber(Uint8 sdlButton) {
  switch (sdlButton) {
  case SDL_BUTTON_LEFT:
    return 1;
  case SDL_BUTTON_RIGHT:
    return 2;
  case SDL_BUTTON_MIDDLE:
    return 3;
  case SDL_BUTTON_X1:
    return 4;
  default:
    return 0;
  }
}

// On the desktop the game was made for, keys typed with Alt (and not AltGr, which is Ctrl+Alt
// there) are system keys: the window sees them, text and GUI key handling do not.
bool SystemKey(Uint16 mod) {
  return (mod & KMOD_ALT) && !(mod & KMOD_CTRL);
}

template <typename F> void Guarded(F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    App().HandleException(e.what());
  } catch (...) {
    App().HandleException("Unknown exception");
  }
}

} // namespace

// ---------------------------------------------------------------- Form

Form::Form(Component* owner, std::string caption, int width, int height, bool resizable)
    : Component(owner), Caption(std::move(caption)), resizable_(resizable), width_(width),
      height_(height) {
  App().RegisterForm(this);
}

Form::~Form() {
  DestroyComponents(); // while the native window (and any context on it) still exists
  App().UnregisterForm(this);
  if (window_) {
    SDL_DestroyWindow(window_);
    x11::Sync(); // a window destroyed from outside answers with an error: ours to survive
  }
}

bool Form::CreateHandle() {
  if (window_) return true;
  if (!App().Initialized()) return false;
  Uint32 flags = SDL_WINDOW_HIDDEN | (OpenGL ? SDL_WINDOW_OPENGL : 0);
  if (resizable_) flags |= SDL_WINDOW_RESIZABLE;
  window_ =
      SDL_CreateWindow(Caption.c_str(), Positioned || Left ? Left : SDL_WINDOWPOS_UNDEFINED,
                       Positioned || Top ? Top : SDL_WINDOWPOS_UNDEFINED, width_, height_, flags);
  if (!window_) {
    LogFailure("Unable to create window \"" + Caption + "\": " + SDL_GetError());
    return false;
  }
  SDL_SetWindowData(window_, "app.form", this);
  x11::WatchWindow(window_);
  ReadBackSize();
  return true;
}

void Form::ReadBackSize() {
  if (!window_) return;
  if (x11::WindowSize(window_, drawW_, drawH_)) return;
  if (OpenGL)
    SDL_GL_GetDrawableSize(window_, &drawW_, &drawH_);
  else
    SDL_GetWindowSize(window_, &drawW_, &drawH_);
}

void Form::Show() {
  if (!window_) CreateHandle();
  if (window_) {
    SDL_ShowWindow(window_);
    ReadBackSize();
  }
  bool wasVisible = visible_;
  visible_ = true;
  if (!wasVisible) {
    Message m;
    m.Type = MsgType::Show;
    Dispatch(m);
  }
}

void Form::Hide() {
  bool wasVisible = visible_;
  visible_ = false;
  // As on the desktop the game was made for, hiding the active window activates the main one;
  // otherwise, with no window manager, nothing has the focus and a full-screen game stops. The
  // server knows who has the focus now; SDL's focus flags may not have caught up yet, so where
  // the server cannot be asked a main window without the focus takes it too.
  bool hadFocus = Focused();
  bool serverFocus = false;
  bool asked = x11::HasFocus(window_, serverFocus);
  if (window_) SDL_HideWindow(window_);
  Form* main = App().MainForm;
  if (wasVisible && main && main != this && main->Visible() && main->Handle() &&
      (asked ? serverFocus : (hadFocus || !main->Focused()))) {
    SDL_RaiseWindow(main->Handle());
    SDL_SetWindowInputFocus(main->Handle());
  }
}

void Form::BringToFront() {
  if (window_) SDL_RaiseWindow(window_);
}

bool Form::Focused() const {
  return window_ && (SDL_GetWindowFlags(window_) & SDL_WINDOW_INPUT_FOCUS);
}

int Form::ClientWidth() const {
  return window_ ? drawW_ : width_;
}

int Form::ClientHeight() const {
  return window_ ? drawH_ : height_;
}

void Form::SetClientSize(int width, int height) {
  width_ = width;
  height_ = height;
  if (window_) SDL_SetWindowSize(window_, width, height);
  ReadBackSize();
}

void Form::SetCaption(const std::string& caption) {
  Caption = caption;
  if (window_) SDL_SetWindowTitle(window_, caption.c_str());
}

void Form::SetFullScreenWindow(bool on) {
  if (!window_) return;
  SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  // A window manager applies the change later and reports it as a size event; without one the
  // window keeps its size whatever SDL assumes.
  ReadBackSize();
}

uint32_t Form::WindowId() const {
  return window_ ? SDL_GetWindowID(window_) : 0;
}

int Form::AddHook(WindowHook hook) {
  hooks_.push_back({nextHook_, std::move(hook)});
  return nextHook_++;
}

void Form::RemoveHook(int handle) {
  hooks_.erase(std::remove_if(hooks_.begin(), hooks_.end(),
                              [&](const Hook& h) { return h.Handle == handle; }),
               hooks_.end());
}

void Form::Dispatch(Message& msg) {
  // Newest hook first; a copy, since a hook may add or remove hooks.
  std::vector<Hook> hooks = hooks_;
  for (auto it = hooks.rbegin(); it != hooks.rend(); ++it)
    if (it->Fn && it->Fn(*this, msg)) return;

  switch (msg.Type) {
  case MsgType::Show:
    if (OnShow) OnShow(*this);
    break;
  case MsgType::Close:
    if (OnClose) OnClose(*this);
    if (App().MainForm == this)
      App().Terminate();
    else
      Hide();
    break;
  case MsgType::Resize:
    if (!window_) {
      width_ = msg.X;
      height_ = msg.Y;
    }
    if (OnResize) OnResize(*this);
    break;
  case MsgType::KeyDown:
    if (OnKeyDown) OnKeyDown(*this, msg.Key, msg.Shift);
    break;
  case MsgType::KeyUp:
    if (OnKeyUp) OnKeyUp(*this, msg.Key, msg.Shift);
    break;
  case MsgType::MouseMove:
    if (OnMouseMove) OnMouseMove(*this, msg.Shift, msg.X, msg.Y);
    break;
  default:
    if (OnMessage) OnMessage(*this, msg);
    break;
  }
}

// ---------------------------------------------------------------- Application

Application& App() {
  static Application* app = new Application(); // lives until the process ends
  return *app;
}

Application::Application() : Component(nullptr) {}
Application::~Application() {}

bool Application::Initialize() {
  if (initialized_) return true;
  x11::WatchErrors();
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) {
    LogFailure(std::string("Unable to initialise SDL: ") + SDL_GetError());
    return false;
  }
  x11::WatchDisplay();
  InstallTermWatchdog(); // after SDL's own handlers, which it chains to
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  SDL_StartTextInput();
  initialized_ = true;
  return true;
}

void Application::Finalize() {
  PinLoadedModules(); // before the windows take the graphics driver with them
  DestroyComponents();
  if (initialized_) SDL_Quit();
  initialized_ = false;
}

void Application::RegisterForm(Form* form) {
  forms_.push_back(form);
}

void Application::UnregisterForm(Form* form) {
  forms_.erase(std::remove(forms_.begin(), forms_.end(), form), forms_.end());
  if (MainForm == form) MainForm = nullptr;
}

void Application::Terminate() {
  terminated_ = true;
}

void Application::HandleException(const std::string& text) {
  if (OnException) {
    OnException(text);
    return;
  }
  ShowMessageBox(Title, text, MsgKind::Error);
}

void Application::CloseLostForms() {
  if (!initialized_) return;
  std::vector<Form*> lost;
  for (Form* f : forms_)
    if (f->Handle() && !f->Lost && x11::WindowLost(f->Handle())) lost.push_back(f);
  for (Form* f : lost) {
    // Still registered? A close handler may have destroyed other forms.
    if (std::find(forms_.begin(), forms_.end(), f) == forms_.end()) continue;
    f->Lost = true;
    Message m;
    m.Type = MsgType::Close;
    Guarded([&] {
      if (OnMessage && OnMessage(f, m)) return;
      f->Dispatch(m);
    });
  }
}

void Application::DispatchSdlEvent(const void* ev) {
  const SDL_Event& e = *static_cast<const SDL_Event*>(ev);
  auto formOf = [&](Uint32 id) -> Form* {
    for (Form* f : forms_)
      if (f->WindowId() == id) return f;
    return nullptr;
  };
  Message m;
  Form* target = nullptr;
  m.Time = e.common.timestamp;
  switch (e.type) {
  case SDL_QUIT:
    // A quit request (signal, session end) closes the main window as its close box does.
    target = MainForm;
    m.Type = MsgType::Close;
    break;
  case SDL_WINDOWEVENT:
    target = formOf(e.window.windowID);
    switch (e.window.event) {
    case SDL_WINDOWEVENT_CLOSE:
      m.Type = MsgType::Close;
      break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      if (!target) return;
      target->ReadBackSize();
      m.Type = MsgType::Resize;
      m.X = target->ClientWidth();
      m.Y = target->ClientHeight();
      break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      m.Type = MsgType::Activate;
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      m.Type = MsgType::Deactivate;
      break;
    case SDL_WINDOWEVENT_EXPOSED:
      m.Type = MsgType::Paint;
      break;
    default:
      return;
    }
    break;
  case SDL_KEYDOWN:
  case SDL_KEYUP:
    target = formOf(e.key.windowID);
    m.Type = e.type == SDL_KEYDOWN ? MsgType::KeyDown : MsgType::KeyUp;
    m.Key = VirtualKeyFromSdl(e.key.keysym.sym);
    m.Scancode = e.key.keysym.scancode;
    m.Repeat = e.key.repeat != 0;
    m.Shift = CurrentShift(e.key.keysym.mod);
    m.System = SystemKey(e.key.keysym.mod);
    break;
  case SDL_TEXTINPUT:
    target = formOf(e.text.windowID);
    m.Type = MsgType::Char;
    m.Text = e.text.text;
    m.System = SystemKey(Uint16(SDL_GetModState()));
    break;
  case SDL_MOUSEMOTION:
    target = formOf(e.motion.windowID);
    m.Type = MsgType::MouseMove;
    m.X = e.motion.x;
    m.Y = e.motion.y;
    m.Shift = CurrentShift();
    break;
  case SDL_MOUSEBUTTONDOWN:
  case SDL_MOUSEBUTTONUP:
    target = formOf(e.button.windowID);
    m.Type = e.type == SDL_MOUSEBUTTONDOWN ? MsgType::MouseDown : MsgType::MouseUp;
    m.Button = ButtonNumber(e.button.button);
    m.X = e.button.x;
    m.Y = e.button.y;
    m.Shift = CurrentShift();
    break;
  case SDL_MOUSEWHEEL:
    target = formOf(e.wheel.windowID);
    m.Type = MsgType::MouseWheel;
    m.Wheel = e.wheel.y;
    m.Shift = CurrentShift();
    break;
  default:
    return;
  }
  if (!target) return;
  Guarded([&] {
    if (OnMessage && OnMessage(target, m)) return;
    target->Dispatch(m);
  });
}

void Application::ProcessMessages() {
  if (!initialized_) return;
  // Cheap enough to call after every line of a file: the OS is asked at most once a millisecond.
  uint64_t now = SDL_GetPerformanceCounter();
  if (now - lastPump_ < SDL_GetPerformanceFrequency() / 1000) return;
  lastPump_ = now;
  SDL_Event e;
  while (!terminated_ && SDL_PollEvent(&e)) DispatchSdlEvent(&e);
  if (!terminated_) CloseLostForms();
}

int Application::Run() {
  if (MainForm) MainForm->Show();
  while (!terminated_) {
    SDL_Event e;
    while (!terminated_ && initialized_ && SDL_PollEvent(&e)) DispatchSdlEvent(&e);
    if (!terminated_) CloseLostForms();
    if (terminated_) break;
    bool done = true;
    if (OnIdle) Guarded([&] { OnIdle(done); });
    if (terminated_) break;
    if (!initialized_) continue;
    if (done) {
      SDL_WaitEventTimeout(nullptr, 100);
    } else if (IdleWaitSeconds >= 0.001) {
      // The frame clock knows the next frame is not due yet: wait for it or for a message.
      SDL_WaitEventTimeout(nullptr, int(IdleWaitSeconds * 1000.0));
    }
  }
  return ExitCode;
}

// ---------------------------------------------------------------- system facts

std::string ExeFolder() {
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
  if (n <= 0) return ".";
  std::string path(buf, size_t(n));
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

void DrawableSize(SDL_Window* window, int& width, int& height) {
  width = height = 0;
  if (!window) return;
  if (auto* f = static_cast<Form*>(SDL_GetWindowData(window, "app.form"))) {
    width = f->ClientWidth();
    height = f->ClientHeight();
    return;
  }
  SDL_GL_GetDrawableSize(window, &width, &height);
}

void DesktopSize(int& width, int& height) {
  width = 800;
  height = 600;
  SDL_DisplayMode mode;
  if (SDL_WasInit(SDL_INIT_VIDEO) && SDL_GetDesktopDisplayMode(0, &mode) == 0) {
    width = mode.w;
    height = mode.h;
  }
}

void Beep() {
  std::fprintf(stderr, "(beep)\n");
}

uint32_t Milliseconds() {
  return SDL_GetTicks();
}

int64_t PerformanceCounter() {
  return int64_t(SDL_GetPerformanceCounter());
}
int64_t PerformanceFrequency() {
  return int64_t(SDL_GetPerformanceFrequency());
}

} // namespace app
