#include "platform/rtl/random.h"

#include <chrono>
#include <deque>

namespace rtl {
namespace detail {

uint32_t seed = 0;
bool queued = false;

} // namespace detail

namespace {

using detail::seed;
bool clockSeeding_ = true;
std::deque<uint32_t> queued_;

} // namespace

uint32_t detail::QueuedStep() {
  uint32_t s = queued_.front();
  queued_.pop_front();
  queued = !queued_.empty();
  return s;
}

void RandSeed(uint32_t value) {
  seed = value;
}
uint32_t GetRandSeed() {
  return seed;
}

void QueueRandom(double fraction) {
  if (!(fraction > 0)) fraction = 0;
  if (fraction >= 1) fraction = 1 - 1.0 / 4294967296.0;
  queued_.push_back(uint32_t(fraction * 4294967296.0));
  detail::queued = true;
}
void ClearRandomQueue() {
  queued_.clear();
  detail::queued = false;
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
  seed = uint32_t(x ^ (x >> 32));
}

int64_t Random64(int64_t n) {
  uint32_t s = detail::Step();
  if (n <= 0) return 0;
  // floor(s * n / 2^32) without a 128-bit product.
  uint64_t hi = uint64_t(s) * (uint64_t(n) >> 32);
  uint64_t lo = uint64_t(s) * (uint64_t(n) & 0xFFFFFFFFu);
  return int64_t(hi + (lo >> 32));
}

double RandomReal() {
  return double(detail::Step()) / 4294967296.0;
}

} // namespace rtl
