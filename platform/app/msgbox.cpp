#include "platform/app/msgbox.h"

#include <SDL.h>

#include <cstdio>

#include "platform/app/term_signal.h"

namespace app {
namespace {
MessageBoxSink& Sink() {
  static MessageBoxSink sink;
  return sink;
}

MsgResult ShowWithSdl(const MessageBoxRequest& r) {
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
  if (shown != 0) {
    // No display to show it on: the text still reaches the player's terminal.
    std::fprintf(stderr, "[%s] %s\n", r.Caption.c_str(), r.Text.c_str());
    return r.Buttons == MsgButtons::YesNo ? MsgResult::No : MsgResult::Ok;
  }
  return MsgResult(pressed);
}
} // namespace

MsgResult ShowMessageBox(const MessageBoxRequest& request) {
  if (Sink()) return Sink()(request);
  return ShowWithSdl(request);
}

MsgResult ShowMessageBox(const std::string& caption, const std::string& text, MsgKind kind,
                         MsgButtons buttons) {
  return ShowMessageBox(MessageBoxRequest{caption, text, kind, buttons});
}

void SetMessageBoxSink(MessageBoxSink sink) {
  Sink() = std::move(sink);
}

} // namespace app
