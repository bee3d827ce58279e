#include "platform/rtl/random.h"

#include <chrono>
#include <deque>

namespace rtl {
namespace {

uint32_t seed_ = 0;
bool clockSeeding_ = true;
std::deque<uint32_t> queued_;

uint32_t Step() {
  if (!queued_.empty()) {
    uint32_t s = queued_.front();
    queued_.pop_front();
    return s;
  }
  seed_ = seed_ * 0x08088405u + 1u;
  return seed_;
}

} // namespace

void RandSeed(uint32_t seed) {
  seed_ = seed;
}
uint32_t GetRandSeed() {
  return seed_;
}

void QueueRandom(double fraction) {
  if (!(fraction > 0)) fraction = 0;
  if (fraction >= 1) fraction = 1 - 1.0 / 4294967296.0;
  queued_.push_back(uint32_t(fraction * 4294967296.0));
}
void ClearRandomQueue() {
  queued_.clear();
}
size_t QueuedRandomCount() {
  return queued_.size();
}

void SetClockSeeding(bool enabled) {
  clockSeeding_ = enabled;
}

void Randomize() {
  if (!clockSeeding_) return;
  // Calls within one clock tick must still seed differently: a sequence number is mixed in and
  // the sum scrambled (splitmix64's finaliser) before it is folded to 32 bits.
  static uint64_t sequence = 0;
  uint64_t x = uint64_t(std::chrono::system_clock::now().time_since_epoch().count() ^
                        std::chrono::steady_clock::now().time_since_epoch().count()) +
               0x9E3779B97F4A7C15ull * ++sequence;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  x ^= x >> 31;
  seed_ = uint32_t(x ^ (x >> 32));
}

int32_t Random(int32_t n) {
  uint32_t s = Step(); // the generator steps even for an empty range, as the desktop one does
  if (n <= 0) return 0;
  return int32_t((uint64_t(s) * uint32_t(n)) >> 32);
}

int64_t Random64(int64_t n) {
  uint32_t s = Step();
  if (n <= 0) return 0;
  // floor(s * n / 2^32) without a 128-bit product.
  uint64_t hi = uint64_t(s) * (uint64_t(n) >> 32);
  uint64_t lo = uint64_t(s) * (uint64_t(n) & 0xFFFFFFFFu);
  return int64_t(hi + (lo >> 32));
}

double RandomReal() {
  return double(Step()) / 4294967296.0;
}

} // namespace rtl
