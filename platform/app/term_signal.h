#pragma once
// A termination request (SIGTERM, SIGINT) ends the process within a second whatever it is doing.
// The request first goes the usual way (a quit message that closes the main window); if the
// process is still there after a grace period (inside a long load, a modal box, a hung script),
// a watchdog thread ends it at once, but never while a file write is in flight.

namespace app {

// Installs the handlers, chained to those already there (SDL's quit message). Once.
void InstallTermWatchdog();

// While one lives, the watchdog waits before ending the process: a file written is whole.
class WriteInFlight {
public:
  WriteInFlight();
  ~WriteInFlight();
  WriteInFlight(const WriteInFlight&) = delete;
  WriteInFlight& operator=(const WriteInFlight&) = delete;
};

// Set while a modal box waits for its answer: nothing runs that a grace period could let finish.
void SetModalBoxShown(bool shown);

} // namespace app
