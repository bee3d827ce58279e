// Failures of the platform and the kit reach the sink that is set, from its own thread only.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/app/log_sink.h"

// Two lines logged on the thread that set the sink land in got, prefixed by level; one from a
// second thread, and one logged after the sink is cleared, are captured from standard error with
// no prefix.
TEST(LogSink, LinesReachTheSinkOfTheirThreadElseStandardError) {
  std::vector<std::string> got;
  app::SetLogSink([&](app::LogLevel level, const std::string& line) {
    got.push_back((level == app::LogLevel::Failure ? "failure: " : "notice: ") + line);
  });
  app::LogFailure("gl: program for state key k failed: x");
  app::LogNotice("no audio device: sound is silent");
  testing::internal::CaptureStderr();
  // Joined at once, so the line is written before the capture is read.
  std::thread([] { app::LogFailure("no audio device: sound is silent"); }).join();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "no audio device: sound is silent\n");
  // The sink refers to got, a local, so it must not stay set past this test.
  app::SetLogSink(nullptr);
  testing::internal::CaptureStderr();
  app::LogFailure("Screenshot not saved: a.bmp");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Screenshot not saved: a.bmp\n");
  const std::vector<std::string> want = {"failure: gl: program for state key k failed: x",
                                         "notice: no audio device: sound is silent"};
  EXPECT_EQ(got, want);
}
