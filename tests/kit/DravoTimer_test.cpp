/*
 * Replays idle passes by hand: a test moves a fake counter, calls app::App().OnIdle as the
 * application would, and looks at what the timer left in Delta, FPS, FPSWarning and
 * IdleWaitSeconds. Enabling the timer is what fills that hook, so handler and rates are set first.
 * The hook belongs to the whole process and has to be empty again before the next test.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "kit/DravoTimer.h"
#include "platform/app/app.h"

namespace {

// 3 MHz divides evenly by every rate below.
constexpr int64_t kFreq = 3000000;

// Source() captures this, so the clock must stay in place and outlive the timer that reads it.
// Declared before the timer, it is destroyed after it.
struct FakeClock {
  int64_t now = 1000000000; // far from zero, as a real counter is
  TDravoClockSource Source() {
    return {[this] { return now; }, [] { return kFreq; }};
  }
};

// One idle pass and what it should leave behind. The checks run for values of 0 and up, so 0 is a
// real expectation and a negative result cannot be expressed.
struct Step {
  int64_t advance;    // ticks before the pass
  bool fires;         // OnTimer ran in this pass
  float delta = -1;   // expected Delta after the pass (-1: not checked)
  float seconds = -1; // expected DeltaSeconds (-1: not checked)
  int warning = -1;   // expected FPSWarning (0/1, -1: not checked)
  int fps = -1;       // expected FPS (-1: not checked)
  double wait = -1;   // expected IdleWaitSeconds (-1: not checked)
  std::function<void(TDravoTimer&)> before = nullptr; // runs before the clock advances
};

struct Case {
  const char* name;
  std::function<void(TDravoTimer&)> setup; // before Enabled := True
  std::vector<Step> steps;
  // The handler throws on its first call, and the runner expects that exception in step 0, so such
  // a case must begin with a step that fires.
  bool throwOnFirstFire = false;
};

// 3000000 / 300 = 10000 ticks between frames. The default cap of 120 would need 25000 and hold
// back the 15000-tick steps.
auto Game = [](TDravoTimer& t) { t.SetMaxFPS(300); };
// 400000 ticks are 0.133 s, longer than the 0.1 s that the default MinFPS of 10 allows, so the
// frame counts as slow and its Delta is cut to 0.1.
auto Slow = [](int warning) { return Step{400000, true, 0.1f, 0.1f, warning}; };
auto ChangeWarningFrames = [](TDravoTimer& t) { t.SetFPSWarningFrames(3); };

} // namespace

TEST(DravoTimer, FrameClockEdgeCases) {
  const float s300 = 1.0f / 300; // 10000 ticks
  // The steps of a case share one timer, so earlier passes matter. In the FPS case a pass comes
  // every 0.25 s; the fourth completes the second and reads 3, the frames that ran before it. In
  // the TargetFPS 60 case a target frame is 3000000 / 60 = 50000 ticks, so two passes of 25000 add
  // up to Delta 1.
  const Case cases[] = {
      {"first frame measures from enabling", Game, {{15000, true, 0.005f, 0.005f}}},
      {"a 2 s gap counts as 1/MinFPS and the next frame does not catch up",
       Game,
       {{6000000, true, 0.1f, 0.1f, 0}, {15000, true, 0.005f, 0.005f, 0}}},
      {"ten slow frames set the warning, a normal one clears it and the count",
       Game,
       {Slow(0), Slow(0), Slow(0), Slow(0), Slow(0), Slow(0),
        Slow(0), Slow(0), Slow(0), Slow(1), Slow(1), {15000, true, 0.005f, 0.005f, 0},
        Slow(0), Slow(0), Slow(0), Slow(0), Slow(0), Slow(0),
        Slow(0), Slow(0), Slow(0), Slow(1)}},
      {"a gap of exactly 1/MinFPS is neither slow nor clamped",
       [](TDravoTimer& t) { t.SetFPSWarningFrames(1); },
       {{300000, true, 0.1f, 0.1f, 0}, {300001, true, 0.1f, 0.1f, 1}}},
      {"MaxFPS 300 holds back early passes and says how long to wait",
       Game,
       {{9999, false, -1, -1, -1, -1, 1.0 / kFreq}, {1, true, s300, s300, -1, -1, 0.0}}},
      {"MaxFPS 0 fires on every pass",
       [](TDravoTimer& t) { t.SetMaxFPS(0); },
       {{1, true, 1.0f / kFreq}, {1, true, 1.0f / kFreq}}},
      {"a negative MaxFPS keeps the previous cap",
       [](TDravoTimer& t) {
         // The cap has to differ from the default to show that it survived: firing at 10000 ticks
         // fits 300, while 120 would still wait.
         t.SetMaxFPS(300);
         t.SetMaxFPS(-5);
       },
       {{9999, false}, {1, true, s300}}},
      {"TargetFPS 60: half a target frame fires nothing, a whole one Delta 1",
       [](TDravoTimer& t) { t.SetTargetFPS(60); },
       {{25000, false, -1, -1, -1, -1, 25000.0 / kFreq}, {25000, true, 1.0f, 1.0f / 60}}},
      {"FPS reads 0 until a second has passed, then the first window's count",
       Game,
       {{750000, true, 0.1f, -1, -1, 0},
        {750000, true, -1, -1, -1, 0},
        {750000, true, -1, -1, -1, 0},
        {750000, true, -1, -1, -1, 3},
        {750000, true, -1, -1, -1, 3}}},
      {"enabling again while enabled restarts nothing",
       [](TDravoTimer& t) { t.SetMaxFPS(0); },
       {{30000, true, 0.01f},
        {60000, true, 0.02f, -1, -1, -1, -1, [](TDravoTimer& t) { t.SetEnabled(true); }}}},
      {"changing FPSWarningFrames clears the warning and the slow count",
       [](TDravoTimer& t) { t.SetFPSWarningFrames(2); },
       {Slow(0),
        Slow(1),
        {0, false, -1, -1, 0, -1, -1, ChangeWarningFrames},
        Slow(0),
        Slow(0),
        Slow(1)}},
      {"an exception from OnTimer keeps the clock running and the last frame time",
       Game,
       {{15000, true}, {15000, true, 0.01f, 0.01f}},
       true},
      // The timer ticks every 1000 div 60 = 16 ms (48000 ticks); Delta counts 50000 per frame.
      {"lossy mode: Delta in target frames, neither clamped nor capped",
       [](TDravoTimer& t) {
         // A pass that is too early does not restart the measuring: 47999 + 5952001 = 6000000
         // ticks are 2 s, and 6000000 / 50000 gives Delta 120. The next frame is 48000 / 50000 =
         // 0.96.
         t.SetTargetFPS(60);
         t.SetLossyMode(true);
       },
       {{47999, false, -1, -1, -1, -1, 1.0 / kFreq},
        {5952001, true, 120.0f, 2.0f},
        {48000, true, 0.96f, 0.016f}}},
      {"a clock that steps back measures from there",
       Game,
       {{-5000000, false}, {10000, true, s300}}},
      {"TargetFPS below MinFPS still fires, with the clamped Delta",
       [](TDravoTimer& t) { t.SetTargetFPS(5); },
       {{600000, true, 0.5f, 0.1f, 0}}},
  };

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Emptied first, so that finding it set after SetEnabled proves this timer set it.
    app::App().OnIdle = nullptr;
    FakeClock clock;
    auto timer = std::make_unique<TDravoTimer>(nullptr, clock.Source());
    int fired = 0;
    bool throwNext = c.throwOnFirstFire;
    timer->OnTimer = [&](TDravoTimer&) {
      ++fired;
      if (throwNext) {
        throwNext = false;
        throw std::runtime_error("frame failed");
      }
    };
    c.setup(*timer);
    timer->SetEnabled(true);
    ASSERT_TRUE(app::App().OnIdle) << "the clock hooks the idle pass";
    for (size_t i = 0; i < c.steps.size(); ++i) {
      const Step& s = c.steps[i];
      SCOPED_TRACE("step " + std::to_string(i));
      if (s.before) s.before(*timer);
      clock.now += s.advance;
      int before = fired;
      // Starts true, so the check below shows that the pass cleared it, also when the cap held the
      // frame back or OnTimer threw.
      bool done = true;
      bool threw = false;
      try {
        app::App().OnIdle(done);
      } catch (const std::runtime_error&) {
        threw = true;
      }
      EXPECT_FALSE(done);
      EXPECT_EQ(fired > before, s.fires);
      // In idle mode the exception passes through OnIdle to the caller, and the timer must still
      // be enabled afterwards.
      EXPECT_EQ(threw, c.throwOnFirstFire && i == 0);
      EXPECT_TRUE(timer->Enabled());
      if (s.delta >= 0) {
        EXPECT_FLOAT_EQ(timer->Delta, s.delta);
      }
      if (s.seconds >= 0) {
        EXPECT_FLOAT_EQ(timer->DeltaSeconds, s.seconds);
      }
      if (s.warning >= 0) {
        EXPECT_EQ(timer->FPSWarning, s.warning == 1);
      }
      if (s.fps >= 0) {
        EXPECT_EQ(timer->FPS, s.fps);
      }
      if (s.wait >= 0) {
        EXPECT_DOUBLE_EQ(app::App().IdleWaitSeconds, s.wait);
      }
    }
  }
  app::App().OnIdle = nullptr;
}

TEST(DravoTimer, HookIsInstalledOnlyWhenItCanFire) {
  struct Case {
    const char* name;
    bool lossy;
    int32_t target;
    bool handler;
    bool enabled;
    bool hooked;
  };
  const Case cases[] = {
      {"idle mode", false, 0, true, true, true},
      {"idle mode without OnTimer", false, 0, false, true, false},
      {"disabled", false, 0, true, false, false},
      {"lossy with TargetFPS 0", true, 0, true, true, false},
      {"lossy without OnTimer", true, 60, false, true, false},
      {"lossy disabled", true, 60, true, false, false},
      {"lossy with TargetFPS 60", true, 60, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app::App().OnIdle = nullptr;
    FakeClock clock;
    TDravoTimer timer(nullptr, clock.Source());
    if (c.handler) timer.OnTimer = [](TDravoTimer&) {};
    // Everything is set before enabling, so the table covers the decision taken at SetEnabled and
    // not later changes. Lossy mode takes its interval from 1000 div TargetFPS, which has no value
    // for 0.
    timer.SetTargetFPS(c.target);
    timer.SetLossyMode(c.lossy);
    timer.SetEnabled(c.enabled);
    EXPECT_EQ(bool(app::App().OnIdle), c.hooked);
  }
  app::App().OnIdle = nullptr;
}

TEST(DravoTimer, DefaultsChainingAndTeardown) {
  int chainedCalls = 0;
  // A handler that was there first; the timer has to call it on both passes below, although its
  // own OnTimer is held back on one.
  app::App().OnIdle = [&](bool&) { ++chainedCalls; };
  FakeClock clock;
  auto timer = std::make_unique<TDravoTimer>(nullptr, clock.Source());
  EXPECT_FALSE(timer->Enabled());
  EXPECT_EQ(timer->TargetFPS(), 0);
  EXPECT_EQ(timer->MinFPS(), 10);
  EXPECT_EQ(timer->MaxFPS(), 120);
  EXPECT_EQ(timer->FPSWarningFrames(), 10);
  EXPECT_FALSE(timer->LossyMode());
  timer->OnTimer = [](TDravoTimer&) {};
  timer->SetEnabled(true);
  bool done = true;
  clock.now += 1; // held back by the cap, still chained
  app::App().OnIdle(done);
  clock.now += kFreq;
  app::App().OnIdle(done);
  EXPECT_EQ(chainedCalls, 2);
  timer->SetEnabled(false);
  EXPECT_FALSE(app::App().OnIdle);
  done = true;
  timer->Idle(done); // a disabled clock leaves everything alone
  EXPECT_TRUE(done);
  EXPECT_EQ(chainedCalls, 2);
  timer->SetEnabled(true);
  // Destroyed while enabled: the destructor must unhook, or the application would go on calling a
  // timer that no longer exists.
  timer.reset();
  EXPECT_FALSE(app::App().OnIdle);
}

TEST(DravoTimer, LossyModeHandsExceptionsToTheApplication) {
  std::string reported;
  app::App().OnException = [&](const std::string& text) { reported = text; };
  FakeClock clock;
  TDravoTimer timer(nullptr, clock.Source());
  int calls = 0;
  timer.OnTimer = [&](TDravoTimer&) {
    if (++calls == 1) throw std::runtime_error("boom");
  };
  timer.SetTargetFPS(100); // 10 ms ticks
  timer.SetLossyMode(true);
  timer.SetEnabled(true);
  bool done = true;
  clock.now += 30000;
  // 30000 ticks are one 10 ms tick, so OnTimer runs and throws; unlike in idle mode, the exception
  // ends in OnException.
  EXPECT_NO_THROW(app::App().OnIdle(done));
  EXPECT_EQ(reported, "boom");
  clock.now += 30000;
  app::App().OnIdle(done);
  EXPECT_EQ(calls, 2);
  // 30000 + 30000 = 60000 ticks since enabling; 0.01 here would mean the failed frame had become
  // the starting point.
  EXPECT_FLOAT_EQ(timer.DeltaSeconds, 0.02f); // measured from the last frame that completed
  // The handler refers to the local string, so it must be gone before the test returns.
  app::App().OnException = nullptr;
}

TEST(DravoTimer, RealClockByDefault) {
  TDravoTimer timer(nullptr);
  EXPECT_EQ(timer.Frequency(), app::PerformanceFrequency());
}
