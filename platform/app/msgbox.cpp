#include "platform/app/msgbox.h"

#include <SDL.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/app/log_sink.h"
#include "platform/app/term_signal.h"

extern char** environ;

namespace app {
namespace {
// A function-local static is built on first use, so a sink can be installed even during static
// initialisation.
MessageBoxSink& Sink() {
  static MessageBoxSink sink;
  return sink;
}

// SDL's box; false when it cannot be shown (no display).
bool ShowWithSdl(const MessageBoxRequest& r, MsgResult& result) {
  Uint32 flags = r.Kind == MsgKind::Error     ? SDL_MESSAGEBOX_ERROR
                 : r.Kind == MsgKind::Warning ? SDL_MESSAGEBOX_WARNING
                                              : SDL_MESSAGEBOX_INFORMATION;
  SDL_MessageBoxButtonData buttons[2];
  int count = 0;
  switch (r.Buttons) {
  case MsgButtons::Ok:
    buttons[count++] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT |
                            SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT,
                        int(MsgResult::Ok), "OK"};
    break;
  case MsgButtons::OkCancel:
    buttons[count++] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, int(MsgResult::Ok), "OK"};
    buttons[count++] = {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, int(MsgResult::Cancel), "Cancel"};
    break;
  case MsgButtons::YesNo:
    buttons[count++] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, int(MsgResult::Yes), "Yes"};
    buttons[count++] = {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, int(MsgResult::No), "No"};
    break;
  }
  SDL_MessageBoxData data{flags,   nullptr, r.Caption.c_str(), r.Text.c_str(), count,
                          buttons, nullptr};
  int pressed = int(MsgResult::Ok);
  SetModalBoxShown(true);
  int shown = SDL_ShowMessageBox(&data, &pressed);
  SetModalBoxShown(false);
  if (shown != 0) return false;
  result = MsgResult(pressed);
  return true;
}

// The answer of a box closed without a button: the escape button's.
MsgResult Dismissed(MsgButtons buttons) {
  return buttons == MsgButtons::Ok         ? MsgResult::Ok
         : buttons == MsgButtons::OkCancel ? MsgResult::Cancel
                                           : MsgResult::No;
}

// The box runs in a process of its own, this program started again: a box shown in this one
// would hold its only thread, and nothing could see a quit request or a window being closed.
constexpr const char* kBoxVar = "TARN_MESSAGE_BOX";
constexpr const char* kCaptionVar = "TARN_MESSAGE_BOX_CAPTION";
constexpr const char* kTextVar = "TARN_MESSAGE_BOX_TEXT";

// In the box process: shows the box before anything else runs and reports the button.
struct BoxProcess {
  BoxProcess() {
    const char* v = std::getenv(kBoxVar);
    if (!v) return;
    int fd = -1, kind = 0, buttons = 0;
    if (std::sscanf(v, "%d %d %d", &fd, &kind, &buttons) != 3) _exit(2);
    MessageBoxRequest r;
    const char* caption = std::getenv(kCaptionVar);
    const char* text = std::getenv(kTextVar);
    r.Caption = caption ? caption : "";
    r.Text = text ? text : "";
    r.Kind = MsgKind(std::clamp(kind, 0, 2));
    r.Buttons = MsgButtons(std::clamp(buttons, 0, 2));
    MsgResult result = MsgResult::Ok;
    int answer[2] = {ShowWithSdl(r, result) ? 1 : 0, int(result)};
    ssize_t ignored = write(fd, answer, sizeof answer);
    (void)ignored;
    _exit(0);
  }
} gBoxProcess;

// A quit request or a window's close box, left in the queue for the message loop to act on.
bool CloseAsked() {
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return false;
  SDL_PumpEvents();
  SDL_Event e[64];
  if (SDL_PeepEvents(e, 1, SDL_PEEKEVENT, SDL_QUIT, SDL_QUIT) > 0) return true;
  int n = SDL_PeepEvents(e, 64, SDL_PEEKEVENT, SDL_WINDOWEVENT, SDL_WINDOWEVENT);
  for (int k = 0; k < n; ++k)
    if (e[k].window.event == SDL_WINDOWEVENT_CLOSE) return true;
  return false;
}

// False when no box process could be started, or it could not show the box.
bool ShowInBoxProcess(const MessageBoxRequest& r, MsgResult& result) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return false;
  // Everything the child needs is made before the fork: after it, only exec.
  std::vector<std::string> vars = {
      std::string(kBoxVar) + "=" + std::to_string(fds[1]) + " " + std::to_string(int(r.Kind)) +
          " " + std::to_string(int(r.Buttons)),
      std::string(kCaptionVar) + "=" + r.Caption, std::string(kTextVar) + "=" + r.Text};
  std::vector<char*> env;
  for (char** e = environ; e && *e; ++e)
    if (std::strncmp(*e, kBoxVar, std::strlen(kBoxVar)) != 0) env.push_back(*e);
  for (std::string& v : vars) env.push_back(v.data());
  env.push_back(nullptr);
  char exe[] = "/proc/self/exe";
  char* argv[] = {program_invocation_short_name, nullptr}; // named as the game in process lists
  const pid_t parent = getpid();
  pid_t pid = fork();
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL); // the box goes with the game, even a killed one
    if (getppid() != parent) _exit(1);
    fcntl(fds[1], F_SETFD, 0); // the answer's way survives the exec
    execve(exe, argv, env.data());
    _exit(127);
  }
  close(fds[1]);
  if (pid < 0) {
    close(fds[0]);
    return false;
  }
  SetModalBoxShown(true);
  int answer[2] = {0, 0};
  size_t got = 0;
  bool closed = false;
  while (got < sizeof answer) {
    pollfd p{fds[0], POLLIN, 0};
    int n = poll(&p, 1, 50);
    if (n > 0) {
      ssize_t k = read(fds[0], reinterpret_cast<char*>(answer) + got, sizeof answer - got);
      if (k > 0) got += size_t(k);
      if (k == 0 || (k < 0 && errno != EINTR)) break; // the box process ended without a word
    } else if (n < 0 && errno != EINTR) {
      break;
    } else if (CloseAsked()) {
      closed = true;
      break;
    }
  }
  SetModalBoxShown(false);
  if (got < sizeof answer) kill(pid, SIGKILL);
  close(fds[0]);
  while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
  if (closed || (got == sizeof answer && answer[0])) {
    result = closed ? Dismissed(r.Buttons) : MsgResult(answer[1]);
    return true;
  }
  return false;
}

MsgResult ShowBox(const MessageBoxRequest& r) {
  MsgResult result = MsgResult::Ok;
  if (ShowInBoxProcess(r, result) || ShowWithSdl(r, result)) return result;
  // No display to show it on: the text still reaches the player's terminal.
  LogFailure("[" + r.Caption + "] " + r.Text);
  return r.Buttons == MsgButtons::YesNo ? MsgResult::No : MsgResult::Ok;
}
} // namespace

MsgResult ShowMessageBox(const MessageBoxRequest& request) {
  if (Sink()) return Sink()(request);
  return ShowBox(request);
}

MsgResult ShowMessageBox(const std::string& caption, const std::string& text, MsgKind kind,
                         MsgButtons buttons) {
  return ShowMessageBox(MessageBoxRequest{caption, text, kind, buttons});
}

void SetMessageBoxSink(MessageBoxSink sink) {
  Sink() = std::move(sink);
}

} // namespace app
