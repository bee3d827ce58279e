#include "engine/Vessa3DLog.h"

#include <cstddef>
#include <cstdio>

#include "platform/app/log_sink.h"
#include "platform/app/msgbox.h"

TVessa3DLogForm* Vessa3DLogForm = nullptr;

namespace {
void ToStderr(const std::string& line) {
  std::fputs(line.c_str(), stderr);
  std::fputc('\n', stderr);
}

// What the platform and the kit report is logged here, a failure as an error.
const bool kPlatformLogged = [] {
  app::SetLogSink([](app::LogLevel level, const std::string& line) {
    if (level == app::LogLevel::Failure)
      LogError(line);
    else
      Log(line);
  });
  return true;
}();
} // namespace

TVessa3DLogForm::TVessa3DLogForm(app::Component* owner)
    : app::TextWindow(owner, "Vessa3D Log", 544, 376) {
  Left = 192;
  Top = 110;
  // The view shows the model's memo and status line and redraws when they change.
  Lines = &Memo1;
  Status = &Label1;
  ButtonCaption = "Close";
  OnButtonClick = [this] { Button1Click(); };
  OnChange = [this] { Changed(); };
  Memo1.push_back("Memo1");
  // Comes last: its Clear removes the placeholder line and already calls OnChange, which must be
  // set by then.
  FormCreate();
}

void TVessa3DLogForm::FormCreate() {
  Clear();
  DebugEnabled = false;
}

void TVessa3DLogForm::AddLine(const std::string& s) {
  Label1 = "Last log: " + s;
  Memo1.push_back(s);
  bytes_ += s.size();
  // Trimmed in batches, down to the limits from twice them, so that adding stays cheap.
  if (Memo1.size() > 2 * MaxLines || bytes_ > 2 * MaxBytes) Trim();
  ToStderr(s);
  if (OnChange) OnChange();
}

void TVessa3DLogForm::Log(const std::string& s) {
  AddLine("LOG> " + s);
}

void TVessa3DLogForm::Debug(const std::string& s) {
  if (DebugEnabled) AddLine("DEBUG> " + s);
}

void TVessa3DLogForm::Error(const std::string& s) {
  AddLine("ERROR> " + s);
}

void TVessa3DLogForm::Critical(const std::string& s) {
  // Written before the modal box, so that the message is out even if the program dies while the
  // box is open.
  ToStderr("CRITICAL> " + s);
  app::ShowMessageBox(app::App().Title, "Critical error: " + s, app::MsgKind::Error);
  app::App().Terminate();
}

void TVessa3DLogForm::Trim() {
  // Counted again here: the memo may have been edited directly. The last line always stays.
  size_t keep = 0, bytes = 0;
  for (size_t k = Memo1.size(); k > 0; --k) {
    size_t n = Memo1[k - 1].size();
    if (keep > 0 && (keep == MaxLines || bytes + n > MaxBytes)) break;
    ++keep;
    bytes += n;
  }
  Memo1.erase(Memo1.begin(), Memo1.end() - std::ptrdiff_t(keep));
  bytes_ = bytes;
}

void TVessa3DLogForm::Clear() {
  Memo1.clear();
  bytes_ = 0;
  if (OnChange) OnChange();
}

void TVessa3DLogForm::Button1Click() {
  Hide();
}

void Log(const std::string& text) {
  if (Vessa3DLogForm)
    Vessa3DLogForm->Log(text);
  else
    ToStderr("LOG> " + text);
}

void LogDebug(const std::string& text) {
  // Unlike the other levels, debug lines are dropped when there is no window, as the enabling flag
  // lives in it.
  if (Vessa3DLogForm) Vessa3DLogForm->Debug(text);
}

void LogError(const std::string& text) {
  if (Vessa3DLogForm)
    Vessa3DLogForm->Error(text);
  else
    ToStderr("ERROR> " + text);
}

void LogCritical(const std::string& text) {
  if (Vessa3DLogForm) {
    Vessa3DLogForm->Critical(text);
  } else {
    ToStderr("CRITICAL> " + text);
    app::App().Terminate();
  }
}
