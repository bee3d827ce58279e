#include "kit/DravoTimer.h"

TDravoTimer::TDravoTimer(app::Component* owner) : app::Component(owner) {}
TDravoTimer::~TDravoTimer() {
  app::App().OnIdle = nullptr;
}

void TDravoTimer::SetEnabled(bool v) {
  enabled_ = v;
  last_ = app::PerformanceCounter();
  if (v)
    app::App().OnIdle = [this](bool& done) { Idle(done); };
  else
    app::App().OnIdle = nullptr;
}

void TDravoTimer::Idle(bool& done) {
  if (!enabled_) return;
  done = false;
  int64_t now = app::PerformanceCounter(), f = app::PerformanceFrequency();
  int64_t elapsed = now - last_;
  if (elapsed > f / 10) elapsed = f / 10;
  if (maxFPS_ > 0 && elapsed < f / maxFPS_) return;
  Delta = DeltaSeconds = float(double(elapsed) / double(f));
  if (OnTimer) OnTimer(*this);
  last_ = now;
}
