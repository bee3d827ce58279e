// A termination signal ends a process that does not act on it, but not in the middle of a write.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "platform/app/term_signal.h"

namespace {

// Runs body in a child with the watchdog installed; body gets the write end of a pipe and the
// parent reads what it writes until the child ends. Returns the child's wait status.
template <typename Body> int InChild(Body body, std::string& said, char signalAfter) {
  int fds[2];
  EXPECT_EQ(pipe(fds), 0);
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    // As the window library's handler does: a quit message that nothing here reads.
    signal(SIGTERM, [](int) {});
    app::InstallTermWatchdog();
    body(fds[1]);
    _exit(3); // the body never returns on its own
  }
  close(fds[1]);
  char c;
  bool signalled = false;
  while (read(fds[0], &c, 1) == 1) {
    said += c;
    if (c == signalAfter && !signalled) {
      kill(pid, SIGTERM);
      signalled = true;
    }
  }
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

TEST(TermWatchdog, AProcessThatIgnoresTheRequestEndsAnyway) {
  std::string said;
  int status = InChild(
      [](int fd) {
        (void)!write(fd, "h", 1);
        for (;;) std::this_thread::sleep_for(std::chrono::milliseconds(5)); // hung
      },
      said, 'h');
  EXPECT_EQ(said, "h");
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// The write outlasts the grace period; the process ends only once it is over.
TEST(TermWatchdog, AWriteInFlightEndsFirst) {
  std::string said;
  int status = InChild(
      [](int fd) {
        {
          app::WriteInFlight writing;
          (void)!write(fd, "w", 1);
          std::this_thread::sleep_for(std::chrono::milliseconds(1200));
          (void)!write(fd, "d", 1);
        }
        for (;;) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      },
      said, 'w');
  EXPECT_EQ(said, "wd");
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace
