#pragma once
// The system's only log: a window with the lines in a memo and the last one in a status line.
// Four levels: log, debug (only while enabled), error, and critical (a modal box, then quit).
// Every line is also written to standard error.
#include <functional>
#include <string>
#include <vector>

#include "platform/app/text_window.h"

class TVessa3DLogForm : public app::TextWindow {
public:
  explicit TVessa3DLogForm(app::Component* owner);

  // The memo keeps the last lines only (standard error gets them all): a line logged every
  // frame must not grow the memory without end.
  static constexpr size_t MaxLines = 10000;
  static constexpr size_t MaxBytes = size_t(4) << 20;

  std::vector<std::string> Memo1; // the memo's lines
  std::string Label1 = "Label1";  // the status line
  bool DebugEnabled = false;
  std::function<void()> OnChange; // the view redraws

  void Log(const std::string& s);
  void Debug(const std::string& s);
  void Error(const std::string& s);
  void Critical(const std::string& s);
  void AddLine(const std::string& s);
  void Clear();
  void FormCreate();
  void Button1Click();

private:
  void Trim();
  size_t bytes_ = 0; // of the memo's lines, as far as AddLine knows
};

extern TVessa3DLogForm* Vessa3DLogForm;

// Writes at the log level; without a log window only to standard error.
void Log(const std::string& text);
void LogDebug(const std::string& text);
void LogError(const std::string& text);
void LogCritical(const std::string& text);
