/*
 * Routes log lines to one mutex-guarded sink, or to stderr when it is empty or another thread set
 * it.
 */
#include "platform/app/log_sink.h"

#include <cstdio>
#include <mutex>
#include <thread>

namespace app {
namespace {
struct Sink {
  std::mutex M;
  LogSink Fn;
  std::thread::id Owner;
};
Sink& TheSink() {
  static Sink sink;
  return sink;
}
} // namespace

void LogLine(LogLevel level, const std::string& line) {
  Sink& s = TheSink();
  LogSink fn;
  {
    // Copied under the lock but called after it, so a sink may itself call LogLine or SetLogSink
    // without deadlocking.
    std::lock_guard<std::mutex> lock(s.M);
    if (s.Owner == std::this_thread::get_id()) fn = s.Fn;
  }
  if (fn) {
    fn(level, line);
    return;
  }
  std::fputs(line.c_str(), stderr);
  std::fputc('\n', stderr);
}

void SetLogSink(LogSink sink) {
  Sink& s = TheSink();
  std::lock_guard<std::mutex> lock(s.M);
  s.Fn = std::move(sink);
  // The latest caller's thread takes over delivery.
  s.Owner = std::this_thread::get_id();
}

} // namespace app
