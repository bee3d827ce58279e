#pragma once
// Failures below the engine (a GL program that does not link, no sound device, a screenshot not
// saved) are reported here: on standard error until the engine points the sink at its log.
#include <functional>
#include <string>

namespace app {

// A notice tells of something that still works, in a lesser way (no sound device: silence).
enum class LogLevel { Notice, Failure };
using LogSink = std::function<void(LogLevel level, const std::string& line)>;

// The sink is called only on the thread that set it (the log is not thread-safe); a line from
// any other thread goes to standard error.
void LogLine(LogLevel level, const std::string& line);
inline void LogFailure(const std::string& line) {
  LogLine(LogLevel::Failure, line);
}
inline void LogNotice(const std::string& line) {
  LogLine(LogLevel::Notice, line);
}
// An empty sink goes back to standard error.
void SetLogSink(LogSink sink);

} // namespace app
