#pragma once
// The frame clock: measures time on a monotonic high-resolution counter and fires OnTimer once
// per accepted frame, with the length of the last frame in Delta. Idle mode runs on the
// application's idle pass; lossy mode runs on the same pass, paced like a periodic timer.
#include <cstdint>
#include <functional>

#include "platform/app/component.h"

// Where the clock reads its time; tests hand in a fake one.
struct TDravoClockSource {
  std::function<int64_t()> Now;       // monotonic tick count
  std::function<int64_t()> Frequency; // ticks per second
};

class TDravoTimer : public app::Component {
public:
  explicit TDravoTimer(app::Component* owner);
  TDravoTimer(app::Component* owner, TDravoClockSource clock);
  ~TDravoTimer() override;

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool value);
  int32_t TargetFPS() const { return targetFPS_; }
  void SetTargetFPS(int32_t value);
  int32_t MinFPS() const { return minFPS_; }
  void SetMinFPS(int32_t value);
  int32_t MaxFPS() const { return maxFPS_; }
  void SetMaxFPS(int32_t value);
  int32_t FPSWarningFrames() const { return fpsWarningFrames_; }
  void SetFPSWarningFrames(int32_t value);
  bool LossyMode() const { return lossyMode_; }
  void SetLossyMode(bool value);

  std::function<void(TDravoTimer&)> OnTimer;

  float Delta = 0;        // seconds when TargetFPS <= 0, else target frames
  float DeltaSeconds = 0; // seconds
  int32_t FPS = 0;        // frames fired in the last completed second
  bool FPSWarning = false;

  // One pass of the clock; installed as the application's idle handler while running.
  void Idle(bool& done);
  // Installs or removes the idle hook after Enabled, TargetFPS or LossyMode changed.
  void UpdateHook();

  int64_t Frequency() const { return frequency_; }

private:
  int64_t ReadClock() const { return clock_.Now(); }
  void LossyPass(bool& done);
  void Fire(int64_t now);
  void SetIdleWait(int64_t ticks);

  TDravoClockSource clock_;
  std::function<void(bool&)> chained_; // the idle handler found at creation
  int64_t frequency_ = 1000;
  int64_t lastFrameTime_ = 0;
  int64_t now_ = 0;
  int64_t secondStart_ = 0;
  int32_t frameCount_ = 0;
  int32_t slowCount_ = 0;
  int32_t fpsWarningFrames_ = 0;
  bool enabled_ = false;
  int32_t targetFPS_ = 0;
  int32_t minFPS_ = 0;
  int32_t maxFPS_ = 0;
  bool lossyMode_ = false;
  int64_t targetTicks_ = 0;
  int64_t minRateTicks_ = 0;
  int64_t maxRateTicks_ = 0;
  int32_t timerInterval_ = 0; // milliseconds between lossy-mode ticks
  int64_t nextLossyTick_ = 0;
  bool hooked_ = false;
};
