#pragma once
// Temporary stand-in until the frame clock lands.
#include <cstdint>
#include <functional>

#include "platform/app/app.h"

class TDravoTimer : public app::Component {
public:
  explicit TDravoTimer(app::Component* owner);
  ~TDravoTimer() override;
  std::function<void(TDravoTimer&)> OnTimer;
  float Delta = 0, DeltaSeconds = 0;
  int32_t FPS = 0;
  bool FPSWarning = false;
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool v);
  int32_t MaxFPS() const { return maxFPS_; }
  void SetMaxFPS(int32_t v) { maxFPS_ = v; }
  void Idle(bool& done);

private:
  bool enabled_ = false;
  int32_t maxFPS_ = 120;
  int64_t last_ = 0;
};
