#include "kit/DravoTimer.h"

#include <algorithm>
#include <chrono>
#include <exception>

#include "platform/app/app.h"

namespace {

TDravoClockSource DefaultClock() {
  return {[] { return app::PerformanceCounter(); }, [] { return app::PerformanceFrequency(); }};
}

// The monotonic clock of the C++ library, for a source that reports no frequency.
TDravoClockSource SteadyClock() {
  return {[] {
            return int64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(
                               std::chrono::steady_clock::now().time_since_epoch())
                               .count());
          },
          [] { return int64_t(1000000000); }};
}

// A threshold of at least one tick, so no rate above the clock's frequency divides by zero.
int64_t TicksFor(int64_t frequency, int32_t rate) {
  return std::max<int64_t>(1, frequency / rate);
}

} // namespace

TDravoTimer::TDravoTimer(app::Component* owner) : TDravoTimer(owner, DefaultClock()) {}

TDravoTimer::TDravoTimer(app::Component* owner, TDravoClockSource clock)
    : app::Component(owner), clock_(std::move(clock)) {
  if (!clock_.Now || !clock_.Frequency || clock_.Frequency() <= 0) clock_ = SteadyClock();
  frequency_ = clock_.Frequency();
  SetMinFPS(10);
  SetMaxFPS(120);
  SetFPSWarningFrames(10);
  chained_ = app::App().OnIdle;
}

TDravoTimer::~TDravoTimer() {
  // Whoever installed it, no idle handler may outlive the clock that chains it.
  app::App().OnIdle = nullptr;
  app::App().IdleWaitSeconds = 0;
}

void TDravoTimer::SetEnabled(bool value) {
  if (value == enabled_) return;
  enabled_ = value;
  if (value) {
    lastFrameTime_ = ReadClock();
    secondStart_ = lastFrameTime_;
    frameCount_ = 0;
    FPS = 0;
  }
  UpdateHook();
}

void TDravoTimer::SetTargetFPS(int32_t value) {
  if (value == targetFPS_) return;
  targetFPS_ = value;
  if (value > 0) {
    targetTicks_ = TicksFor(frequency_, value);
    timerInterval_ = 1000 / value;
  }
  UpdateHook();
}

void TDravoTimer::SetMinFPS(int32_t value) {
  if (value == minFPS_) return;
  minFPS_ = value;
  if (value > 0) minRateTicks_ = TicksFor(frequency_, value);
}

void TDravoTimer::SetMaxFPS(int32_t value) {
  if (value == maxFPS_) return;
  maxFPS_ = value;
  // 0 switches the cap off; a negative value keeps the previous ticks as the cap.
  if (value > 0) maxRateTicks_ = TicksFor(frequency_, value);
}

void TDravoTimer::SetFPSWarningFrames(int32_t value) {
  if (value == fpsWarningFrames_) return;
  fpsWarningFrames_ = value;
  slowCount_ = 0;
  FPSWarning = false;
}

void TDravoTimer::SetLossyMode(bool value) {
  lossyMode_ = value;
  UpdateHook();
}

void TDravoTimer::UpdateHook() {
  app::Application& a = app::App();
  bool run = enabled_ && OnTimer && (!lossyMode_ || targetFPS_ > 0);
  if (!run) {
    a.OnIdle = nullptr;
    a.IdleWaitSeconds = 0;
    return;
  }
  if (lossyMode_) {
    // (Re)starting the periodic timer: its first tick is one interval from now.
    nextLossyTick_ = ReadClock() + frequency_ * std::max(timerInterval_, 1) / 1000;
    a.OnIdle = [this](bool& done) { LossyPass(done); };
  } else {
    a.OnIdle = [this](bool& done) { Idle(done); };
  }
}

void TDravoTimer::SetIdleWait(int64_t ticks) {
  app::App().IdleWaitSeconds = ticks > 0 ? double(ticks) / double(frequency_) : 0.0;
}

void TDravoTimer::Fire(int64_t now) {
  app::App().IdleWaitSeconds = 0;
  // An exception from the handler leaves the last frame time where it was.
  if (OnTimer) OnTimer(*this);
  lastFrameTime_ = now;
  ++frameCount_;
}

void TDravoTimer::Idle(bool& done) {
  if (!enabled_) return;
  done = false;
  int64_t now = ReadClock();
  now_ = now;
  // The counter is 64-bit and monotonic, so it does not wrap; should a source ever step back,
  // measure from there instead of waiting for it to catch up.
  if (now < lastFrameTime_ || now < secondStart_) {
    lastFrameTime_ = now;
    secondStart_ = now;
  }
  if (now - secondStart_ >= frequency_) {
    FPS = frameCount_;
    frameCount_ = 0;
    secondStart_ = now;
  }
  int64_t elapsed = now - lastFrameTime_;

  if (lossyMode_) {
    long double ticks = targetTicks_ > 0 ? targetTicks_ : frequency_;
    Delta = float(static_cast<long double>(elapsed) / ticks);
    DeltaSeconds = float(static_cast<long double>(elapsed) / frequency_);
    Fire(now);
  } else {
    int64_t counted = elapsed;
    if (minFPS_ > 0 && elapsed > minRateTicks_) {
      counted = minRateTicks_;
      if (++slowCount_ >= fpsWarningFrames_) {
        FPSWarning = true;
        --slowCount_;
      }
    } else {
      FPSWarning = false;
      slowCount_ = 0;
    }
    // The cap and the pacing look at the real gap, so a clamped frame is never held back
    // (a clamp below the cap or the target would otherwise stop the clock for good).
    int64_t wait = 0;
    if (maxFPS_ != 0 && elapsed < maxRateTicks_) wait = maxRateTicks_ - elapsed;
    if (targetFPS_ > 0 && elapsed < targetTicks_) wait = std::max(wait, targetTicks_ - elapsed);
    if (wait > 0) {
      SetIdleWait(wait);
    } else if (targetFPS_ > 0) {
      Delta = float(static_cast<long double>(counted) / targetTicks_);
      DeltaSeconds = float(static_cast<long double>(counted) / frequency_);
      Fire(now);
    } else {
      Delta = float(static_cast<long double>(counted) / frequency_);
      DeltaSeconds = Delta;
      Fire(now);
    }
  }
  if (chained_) chained_(done);
}

void TDravoTimer::LossyPass(bool& done) {
  done = false;
  int64_t interval = std::max<int64_t>(1, frequency_ * std::max(timerInterval_, 1) / 1000);
  int64_t now = ReadClock();
  if (now < nextLossyTick_) {
    SetIdleWait(nextLossyTick_ - now);
    return;
  }
  // Ticks that came due meanwhile are one tick, as a periodic timer's are.
  nextLossyTick_ += interval;
  if (nextLossyTick_ <= now) nextLossyTick_ = now + interval;
  try {
    Idle(done);
  } catch (const std::exception& e) {
    app::App().HandleException(e.what());
  } catch (...) {
    app::App().HandleException("Unknown exception");
  }
  done = false;
  if (enabled_) SetIdleWait(nextLossyTick_ - ReadClock());
}
