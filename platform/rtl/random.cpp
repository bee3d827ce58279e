#include "platform/rtl/random.h"

#include <chrono>

namespace rtl {
namespace {

uint32_t seed_ = 0;

uint32_t Step() {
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

void Randomize() {
  auto now = std::chrono::system_clock::now().time_since_epoch().count() ^
             std::chrono::steady_clock::now().time_since_epoch().count();
  seed_ = uint32_t(uint64_t(now) ^ (uint64_t(now) >> 32));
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
