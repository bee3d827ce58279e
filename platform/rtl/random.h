#pragma once
// The one pseudo-random generator of engine, game and scripts; seedable for tests.
#include <cstddef>
#include <cstdint>

namespace rtl {

void RandSeed(uint32_t seed);
uint32_t GetRandSeed();
void Randomize(); // seed from the clock
// Tests of long runs turn clock seeding off: Randomize then leaves the sequence as it is.
void SetClockSeeding(bool enabled);
// Uniform integer in [0, n); 0 when n <= 0.
inline int32_t Random(int32_t n);
// Random(n) widened to 64-bit bounds: (seed * n) >> 32 after the step; 0 when n <= 0.
int64_t Random64(int64_t n);
// Uniform real in [0, 1).
double RandomReal();

// A copy of the generator for a run of draws in a row (a particle's spawn), kept where the
// compiler can hold it in a register; Random's sequence, queued draws included. Nothing else may
// draw before Done() hands the generator back.
class RandomRun;

// Tests script the next draws: each queued fraction f in [0, 1) is the next step of the generator,
// so Random(n) gives floor(f * n) and RandomReal() gives f. The seed does not move meanwhile.
void QueueRandom(double fraction);
void ClearRandomQueue();
size_t QueuedRandomCount();

// ---------------------------------------------------------------- inline

// Inline: every particle spawned draws some twenty times.
namespace detail {
extern uint32_t seed;
extern bool queued; // QueueRandom has draws waiting
uint32_t QueuedStep();

inline uint32_t Step() {
  if (queued) [[unlikely]]
    return QueuedStep();
  seed = seed * 0x08088405u + 1u;
  return seed;
}
} // namespace detail

class RandomRun {
public:
  int32_t Random(int32_t n) {
    uint32_t s;
    if (detail::queued) [[unlikely]]
      s = detail::QueuedStep(); // the seed does not move meanwhile
    else
      s = seed_ = seed_ * 0x08088405u + 1u;
    if (n <= 0) return 0;
    return int32_t((uint64_t(s) * uint32_t(n)) >> 32);
  }
  void Done() const { detail::seed = seed_; }

private:
  uint32_t seed_ = detail::seed;
};

inline int32_t Random(int32_t n) {
  // The generator steps even for an empty range, as the desktop one does.
  uint32_t s = detail::Step();
  if (n <= 0) return 0;
  return int32_t((uint64_t(s) * uint32_t(n)) >> 32);
}

} // namespace rtl
