#pragma once
// Modal message boxes. Tests replace the sink so that nothing waits for a click.
#include <functional>
#include <string>

namespace app {

enum class MsgKind { Error, Warning, Information };
enum class MsgButtons { Ok, OkCancel, YesNo };
enum class MsgResult { Ok, Cancel, Yes, No };

struct MessageBoxRequest {
  std::string Caption;
  std::string Text;
  MsgKind Kind = MsgKind::Error;
  MsgButtons Buttons = MsgButtons::Ok;
};

using MessageBoxSink = std::function<MsgResult(const MessageBoxRequest&)>;

// Shows a modal box (SDL's own, or whatever sink is installed) and returns the button pressed.
MsgResult ShowMessageBox(const MessageBoxRequest& request);
MsgResult ShowMessageBox(const std::string& caption, const std::string& text,
                         MsgKind kind = MsgKind::Error, MsgButtons buttons = MsgButtons::Ok);

// Replaces the box with a callback; an empty sink restores the real box.
void SetMessageBoxSink(MessageBoxSink sink);

} // namespace app
