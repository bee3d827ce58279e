/*
 * Pins the random generator to exact numbers. A draw steps one shared 32-bit seed to seed *
 * 0x08088405 + 1, and the result is scaled from the new seed. That seed outlives a test, so the
 * tests that expect given values set it first.
 */
#include <gtest/gtest.h>

#include "platform/rtl/random.h"

using namespace rtl;

TEST(RtlRandom, DesktopSequenceFromSeedZero) {
  // Seed 0 steps to 1, and 1 * 100 / 2^32 gives 0; the next seed, 134775814, gives 3.
  RandSeed(0);
  const int32_t expected[] = {0, 3, 86, 20, 27, 67};
  for (int32_t e : expected) EXPECT_EQ(Random(100), e);
}

TEST(RtlRandom, RealIsTheSeedOverTwoToThe32) {
  RandSeed(12345);
  EXPECT_DOUBLE_EQ(RandomReal(), 1655067934.0 / 4294967296.0);
  EXPECT_EQ(GetRandSeed(), 1655067934u);
}

TEST(RtlRandom, EmptyRangesGiveZeroAndStillStep) {
  for (int32_t n : {0, -1, -100}) {
    RandSeed(7);
    EXPECT_EQ(Random(n), 0);
    EXPECT_EQ(GetRandSeed(), 7u * 0x08088405u + 1u);
  }
}

TEST(RtlRandom, ValuesStayInRange) {
  RandSeed(99);
  for (int i = 0; i < 10000; ++i) {
    int32_t r = Random(7);
    ASSERT_GE(r, 0);
    ASSERT_LT(r, 7);
    double d = RandomReal();
    ASSERT_GE(d, 0.0);
    ASSERT_LT(d, 1.0);
    int64_t w = Random64(int64_t(1) << 40);
    ASSERT_GE(w, 0);
    ASSERT_LT(w, int64_t(1) << 40);
  }
  // Random64 agrees with Random below 2^31.
  RandSeed(5);
  int32_t a = Random(1000000);
  RandSeed(5);
  EXPECT_EQ(Random64(1000000), a);
}

TEST(RtlRandom, RandomizeSeedsFromTheClock) {
  Randomize();
  uint32_t first = GetRandSeed();
  Randomize();
  EXPECT_NE(GetRandSeed(), first);
}

TEST(RtlRandom, ClockSeedingOffLeavesTheSequence) {
  SetClockSeeding(false);
  RandSeed(77);
  Randomize();
  EXPECT_EQ(GetRandSeed(), 77u);
  // Clock seeding is shared state too, so it is switched back on for whatever test runs next.
  SetClockSeeding(true);
  Randomize();
  EXPECT_NE(GetRandSeed(), 77u);
}

TEST(RtlRandom, ARunDrawsTheSequenceAndHandsItBack) {
  for (int queued : {0, 2}) {
    RandSeed(31);
    for (int i = 0; i < queued; ++i) QueueRandom(0.25 * (i + 1));
    int32_t want[5];
    for (int32_t& w : want) w = Random(1000);
    const uint32_t after = GetRandSeed();
    RandSeed(31);
    for (int i = 0; i < queued; ++i) QueueRandom(0.25 * (i + 1));
    RandomRun run;
    for (int32_t w : want) EXPECT_EQ(run.Random(1000), w) << queued;
    EXPECT_EQ(run.Random(0), 0);
    run.Done();
    // run.Random(0) stepped the seed once more than the five draws behind "after", hence the extra
    // step here.
    EXPECT_EQ(GetRandSeed(), after * 0x08088405u + 1u) << queued;
    EXPECT_EQ(QueuedRandomCount(), 0u);
  }
}
