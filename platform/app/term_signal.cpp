#include "platform/app/term_signal.h"

#include <pthread.h>
#include <semaphore.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>

namespace app {
namespace {

// Long enough for a quit that goes the usual way (the settings written, the windows closed).
constexpr auto kGrace = std::chrono::milliseconds(600);

sem_t gRequested;
struct sigaction gOldTerm, gOldInt;
std::atomic<bool> gBoxShown{false};
std::atomic<pid_t> gBoxParent{0};
std::mutex& WriteMutex() {
  static std::mutex m;
  return m;
}

void OnTerm(int sig, siginfo_t* info, void* context) {
  const struct sigaction& old = sig == SIGTERM ? gOldTerm : gOldInt;
  if (old.sa_flags & SA_SIGINFO) {
    if (old.sa_sigaction) old.sa_sigaction(sig, info, context);
  } else if (old.sa_handler != SIG_DFL && old.sa_handler != SIG_IGN) {
    old.sa_handler(sig);
  }
  sem_post(&gRequested); // async-signal-safe
}

[[noreturn]] void Watch() {
  while (sem_wait(&gRequested) != 0) {
  }
  auto end = std::chrono::steady_clock::now() + kGrace;
  // A modal box holds the main thread: nothing would finish in the grace period.
  while (!gBoxShown && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  WriteMutex().lock(); // a write in flight ends first; kept until the end
  std::fputs("Terminated by a signal\n", stderr);
  _exit(0);
}

// The box SDL shows is a process of its own: it must not outlive the game, even a killed one.
void BoxChildAfterFork() {
  if (!gBoxShown) return;
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != gBoxParent) _exit(1); // the parent died before the line above
}

} // namespace

void InstallTermWatchdog() {
  static std::once_flag once;
  std::call_once(once, [] {
    sem_init(&gRequested, 0, 0);
    struct sigaction sa {};
    sa.sa_sigaction = OnTerm;
    sa.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGTERM, &sa, &gOldTerm);
    sigaction(SIGINT, &sa, &gOldInt);
    std::thread(Watch).detach();
  });
}

WriteInFlight::WriteInFlight() {
  WriteMutex().lock();
}
WriteInFlight::~WriteInFlight() {
  WriteMutex().unlock();
}

void SetModalBoxShown(bool shown) {
  static std::once_flag once;
  std::call_once(once, [] { pthread_atfork(nullptr, nullptr, BoxChildAfterFork); });
  gBoxParent = getpid();
  gBoxShown = shown;
}

} // namespace app
