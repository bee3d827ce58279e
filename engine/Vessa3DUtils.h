#pragma once
// Vectors, the text form of vectors and fixed-point reals used in every map line, the key/value
// splitter, the random helpers, the world matrix and a few geometric tests.
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <glm/mat4x4.hpp>

#include "platform/rtl/random.h"

struct TVec3 {
  float x = 0, y = 0, z = 0;
};

// Four Singles r, g, b, a (ambient colour 0..1; light and particle colours 0..255).
struct TColor4 {
  float r = 0, g = 0, b = 0, a = 0;
};

TVec3 MakeVec3(float x, float y, float z);
void Vec3ToXYZ(float& x, float& y, float& z, const TVec3& v);
void Vec3Sub(const TVec3& a, const TVec3& b, TVec3& r);
void Vec3Add(const TVec3& a, const TVec3& b, TVec3& r);
void Vec3Mul(const TVec3& a, const TVec3& b, TVec3& r);
float Vec3Dot(const TVec3& a, const TVec3& b);
void Vec3Cross(const TVec3& a, const TVec3& b, TVec3& r);
float Vec3Distance(const TVec3& a, const TVec3& b);
float PointDistance(const TVec3& a, const TVec3& b);

// Scale, then yaw/pitch/roll, then translation (row-vector order S*R*T).
void BuildWorldMatrix(const TVec3& pos, const TVec3& rot, const TVec3& scale, glm::mat4& m);
void RotateAroundPivot(const TVec3& pivot, const TVec3& point, const TVec3& angles, TVec3& r);
bool SegmentHitsPolygon(const std::vector<TVec3>& polygon, const std::vector<TVec3>& segment,
                        int32_t vertexCount);

// Fixed-point text: the value times 100000 as an integer. Conversion errors throw
// rtl::ConvertError.
std::string FixedToText(float x);
float TextToFixed(const std::string& s);
void Vec3ToText(std::string& s, float x, float y, float z);
void TextToVec3(const std::string& s, float& x, float& y, float& z);
void TextToIndexedVec(const std::string& s, int32_t& index, float& u, float& v);
void SplitKeyValue(const std::string& s, std::string& key, std::string& value);

// Calls handle(lowerKey, value) for every "key=value;" pair of an actor line, in order.
template <typename F> void ForEachActorPair(const std::string& line, F&& handle);

// A value in [0, max) in steps of 0.00001; a negative max gives a value in (max, 0].
inline float RandomFloat(float max);
// first when the bounds are equal, else a value from first towards second: [first, second)
// when first < second, (second, first] otherwise.
inline float RandomRangeFloat(float first, float second);
inline void RandomVec3(const TVec3& a, const TVec3& b, TVec3& r);
// The same draws from a run of the generator.
inline float RandomFloat(rtl::RandomRun& run, float max);
inline float RandomRangeFloat(rtl::RandomRun& run, float first, float second);
inline void RandomVec3(rtl::RandomRun& run, const TVec3& a, const TVec3& b, TVec3& r);

// An ID for a new list entry: Random(range) drawn again while taken(id) says it is in use. A list
// that holds nearly every ID of the range would keep drawing for ever, so after a bounded number
// of draws the first free ID from range upwards is taken instead.
int32_t NewRandomID(int32_t range, const std::function<bool(int32_t)>& taken);

// ---------------------------------------------------------------- inline

std::string LowerKey(const std::string& key);

template <typename F> void ForEachActorPair(const std::string& line, F&& handle) {
  std::string pair;
  for (char c : line) {
    if (c != ';') {
      pair += c;
      continue;
    }
    std::string key, value;
    SplitKeyValue(pair, key, value);
    pair.clear();
    if (!key.empty()) handle(LowerKey(key), value);
  }
}

// Inline: every particle spawned draws some twenty times, nearly all of them below the bound
// where RandomFloat needs long arithmetic.
float RandomFloatWide(float max); // RandomFloat of a bound of 21474 or more either way, or NaN

namespace random_detail {

// The generator itself, for the draws made without a run.
struct Global {
  int32_t Random(int32_t n) { return rtl::Random(n); }
  void Done() const {}
};

// RandomFloat of 0 <= max < 21474: the bound stays below 2^31. max * 100000 is exact in a double
// (24 bits times 17), and adding 2^52 rounds it to a whole number half to even, as rtl::Round
// does. For every draw below 2^31, the double product gives the float the long double one gives
// (all of them were checked).
template <class Run> [[gnu::always_inline]] inline float ScaledDraw(Run& run, float max) {
  constexpr double kWhole = 4503599627370496.0; // 2^52
  const double exact = double(max) * 100000.0;
  return float(double(run.Random(int32_t((exact + kWhole) - kWhole))) * 1e-5);
}

template <class Run> [[gnu::always_inline]] inline float Float(Run& run, float max) {
  // A negative bound mirrors the range: a value in (max, 0].
  if (max < 0) {
    if (max > -21474.0f) return -ScaledDraw(run, -max);
  } else if (max < 21474.0f) { // false for NaN
    return ScaledDraw(run, max);
  }
  run.Done(); // the long way draws from the generator itself
  const float r = RandomFloatWide(max);
  run = Run();
  return r;
}

template <class Run>
[[gnu::always_inline]] inline float RangeFloat(Run& run, float first, float second) {
  if (first == second) return first;
  // A double holds more than twice a float's digits, so the sum rounded to a double and then
  // to a float is the float nearest the exact sum, as with the long double sum.
  float r = float(double(first) + double(Float(run, second - first)));
  // Rounding the sum to Single may land on the open end; keep the range half-open.
  if (first < second ? r >= second : r <= second) r = std::nextafter(second, first);
  return r;
}

template <class Run>
[[gnu::always_inline]] inline void Vec3(Run& run, const TVec3& a, const TVec3& b, TVec3& r) {
  r.x = RangeFloat(run, a.x, b.x);
  r.y = RangeFloat(run, a.y, b.y);
  r.z = RangeFloat(run, a.z, b.z);
}

} // namespace random_detail

inline float RandomFloat(float max) {
  random_detail::Global g;
  return random_detail::Float(g, max);
}
inline float RandomRangeFloat(float first, float second) {
  random_detail::Global g;
  return random_detail::RangeFloat(g, first, second);
}
inline void RandomVec3(const TVec3& a, const TVec3& b, TVec3& r) {
  random_detail::Global g;
  random_detail::Vec3(g, a, b, r);
}
[[gnu::always_inline]] inline float RandomFloat(rtl::RandomRun& run, float max) {
  return random_detail::Float(run, max);
}
[[gnu::always_inline]] inline float RandomRangeFloat(rtl::RandomRun& run, float first,
                                                     float second) {
  return random_detail::RangeFloat(run, first, second);
}
[[gnu::always_inline]] inline void RandomVec3(rtl::RandomRun& run, const TVec3& a, const TVec3& b,
                                              TVec3& r) {
  random_detail::Vec3(run, a, b, r);
}
