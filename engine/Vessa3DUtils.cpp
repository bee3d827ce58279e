#define GLM_ENABLE_EXPERIMENTAL
#include "engine/Vessa3DUtils.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/euler_angles.hpp>

#include "engine/Vessa3DLanes.h"
#include "platform/rtl/random.h"
#include "platform/rtl/strconv.h"
#include "platform/rtl/strings.h"

namespace {

using Ext = long double;

float LengthOf(const TVec3& v) {
  Ext x = v.x, y = v.y, z = v.z;
  return float(std::sqrt(x * x + y * y + z * z));
}

TVec3 Divided(const TVec3& v, float d) {
  return {float(Ext(v.x) / d), float(Ext(v.y) / d), float(Ext(v.z) / d)};
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

} // namespace

TVec3 MakeVec3(float x, float y, float z) {
  return {x, y, z};
}

void Vec3ToXYZ(float& x, float& y, float& z, const TVec3& v) {
  x = v.x;
  y = v.y;
  z = v.z;
}

void Vec3Sub(const TVec3& a, const TVec3& b, TVec3& r) {
  r = {a.x - b.x, a.y - b.y, a.z - b.z};
}
void Vec3Add(const TVec3& a, const TVec3& b, TVec3& r) {
  r = {a.x + b.x, a.y + b.y, a.z + b.z};
}
void Vec3Mul(const TVec3& a, const TVec3& b, TVec3& r) {
  r = {a.x * b.x, a.y * b.y, a.z * b.z};
}

float Vec3Dot(const TVec3& a, const TVec3& b) {
  return float(Ext(a.x) * b.x + Ext(a.y) * b.y + Ext(a.z) * b.z);
}

void Vec3Cross(const TVec3& a, const TVec3& b, TVec3& r) {
  r = {float(Ext(a.y) * b.z - Ext(a.z) * b.y), float(Ext(a.z) * b.x - Ext(a.x) * b.z),
       float(Ext(a.x) * b.y - Ext(a.y) * b.x)};
}

float Vec3Distance(const TVec3& a, const TVec3& b) {
  float dx = float((Ext(a.x) - b.x) * (Ext(a.x) - b.x));
  float dy = float((Ext(a.y) - b.y) * (Ext(a.y) - b.y));
  float dz = float((Ext(a.z) - b.z) * (Ext(a.z) - b.z));
  return float(std::sqrt(Ext(dx) + dy + dz));
}

float PointDistance(const TVec3& a, const TVec3& b) {
  Ext dx = Ext(a.x) - b.x, dy = Ext(a.y) - b.y, dz = Ext(a.z) - b.z;
  return float(std::sqrt(dx * dx + dy * dy + dz * dz));
}

namespace {

using lanes::Floats;

Floats Splat(float x) {
  return Floats{x, x, x, x};
}

const Floats e0{1, 0, 0, 0}, e1{0, 1, 0, 0}, e2{0, 0, 1, 0}, e3{0, 0, 0, 1};

// A rotation built: the HUD asks for one rotation again and again, the meshes of a scene keep
// theirs from frame to frame, and the same angles give the same matrix. Kept as the parts of
// glm's translate(pos) * rotation that do not depend on pos. The translation's first three
// columns are the identity's, so column j of that product is
//   (e0 * r[j][0] + e1 * r[j][1]) + e2 * r[j][2], plus its fourth column times r[j][3].
struct RotationMemo {
  uint32_t x, y, z; // the angles' bits
  bool valid;
  Floats head[4]; // the first three terms of each column
  Floats last[4]; // r[j][3] in every lane
};
// The rotations built last, each in the slot its angles hash to.
constexpr int kRotationBits = 6;
thread_local RotationMemo rotationMemo[1 << kRotationBits];

const RotationMemo& Rotation(const TVec3& rot) {
  const uint32_t x = std::bit_cast<uint32_t>(rot.x), y = std::bit_cast<uint32_t>(rot.y),
                 z = std::bit_cast<uint32_t>(rot.z);
  RotationMemo& memo = rotationMemo[((x * 0x9E3779B1u) ^ (y * 0x85EBCA77u) ^ (z * 0xC2B2AE3Du)) >>
                                    (32 - kRotationBits)];
  if (!memo.valid || memo.x != x || memo.y != y || memo.z != z) {
    const glm::mat4 r = glm::eulerAngleYXZ(rot.x, rot.y, rot.z);
    for (int j = 0; j < 4; ++j) {
      memo.head[j] = e0 * Splat(r[j][0]) + e1 * Splat(r[j][1]) + e2 * Splat(r[j][2]);
      memo.last[j] = Splat(r[j][3]);
    }
    memo.x = x;
    memo.y = y;
    memo.z = z;
    memo.valid = true;
  }
  return memo;
}

// The last angle of each axis turned about and its cosine and sine, for the same reason.
struct TrigMemo {
  uint32_t key;
  bool valid;
  Ext c, s;
};
thread_local TrigMemo trigMemo[3];

void CosSin(float a, TrigMemo& memo, Ext& c, Ext& s) {
  const uint32_t key = std::bit_cast<uint32_t>(a);
  if (!memo.valid || memo.key != key) {
    memo.c = std::cos(Ext(a));
    memo.s = std::sin(Ext(a));
    memo.key = key;
    memo.valid = true;
  }
  c = memo.c;
  s = memo.s;
}

} // namespace

void BuildWorldMatrix(const TVec3& pos, const TVec3& rot, const TVec3& scale, glm::mat4& m) {
  // Row-vector S * R * T is column-vector T * R * S on the same sixteen floats, with the products
  // and sums glm::translate, glm::scale and their products make, in the same order.
  const RotationMemo& r = Rotation(rot);
  const Floats t3 = e0 * Splat(pos.x) + e1 * Splat(pos.y) + e2 * Splat(pos.z) + e3;
  // translation * rotation
  const Floats a0 = r.head[0] + t3 * r.last[0], a1 = r.head[1] + t3 * r.last[1],
               a2 = r.head[2] + t3 * r.last[2], a3 = r.head[3] + t3 * r.last[3];
  // Times the scale, whose column j < 3 is e_j * s_j: s_j in lane j and 0 * s_j in the others.
  const Floats x = Splat(1.0f * scale.x), y = Splat(1.0f * scale.y), z = Splat(1.0f * scale.z);
  const Floats x0 = Splat(0.0f * scale.x), y0 = Splat(0.0f * scale.y), z0 = Splat(0.0f * scale.z);
  const Floats zero = Splat(0), one = Splat(1);
  const Floats out[4] = {a0 * x + a1 * x0 + a2 * x0 + a3 * x0, a0 * y0 + a1 * y + a2 * y0 + a3 * y0,
                         a0 * z0 + a1 * z0 + a2 * z + a3 * z0,
                         a0 * zero + a1 * zero + a2 * zero + a3 * one};
  std::memcpy(&m[0][0], out, sizeof out);
}

void RotateAroundPivot(const TVec3& pivot, const TVec3& point, const TVec3& angles, TVec3& r) {
  TVec3 d;
  Vec3Sub(point, pivot, d);
  Ext c, s;
  CosSin(angles.z, trigMemo[2], c, s);
  float x = float(c * d.x - s * d.y), y = float(s * d.x + c * d.y);
  d.x = x;
  d.y = y;
  CosSin(angles.y, trigMemo[1], c, s);
  y = float(c * d.y - s * d.z);
  float z = float(s * d.y + c * d.z);
  d.y = y;
  d.z = z;
  CosSin(angles.x, trigMemo[0], c, s);
  x = float(c * d.x - s * d.z);
  z = float(s * d.x + c * d.z);
  d.x = x;
  d.z = z;
  Vec3Add(pivot, d, r);
}

bool SegmentHitsPolygon(const std::vector<TVec3>& polygon, const std::vector<TVec3>& segment,
                        int32_t vertexCount) {
  // Too few points to form a plane or a segment hit nothing (and are never read past).
  if (polygon.size() < 3 || segment.size() < 2 || vertexCount < 3) return false;
  size_t count = std::min(size_t(vertexCount), polygon.size());

  TVec3 e1, e2, n;
  Vec3Sub(polygon[2], polygon[0], e1);
  Vec3Sub(polygon[1], polygon[0], e2);
  Vec3Cross(e1, e2, n);
  float len = LengthOf(n);
  if (!(len > 0) || !std::isfinite(len)) return false; // degenerate: no plane to cross
  n = Divided(n, len);
  float d = -Vec3Dot(n, polygon[0]);

  float dA = float(Ext(Vec3Dot(n, segment[0])) + d);
  float dB = float(Ext(Vec3Dot(n, segment[1])) + d);
  if (!(Ext(dA) * dB < 0)) return false;

  TVec3 dir;
  Vec3Sub(segment[1], segment[0], dir);
  float dirLen = LengthOf(dir);
  if (dirLen > 0) dir = Divided(dir, dirLen);
  TVec3 hit = segment[0];
  float denom = Vec3Dot(n, dir);
  if (denom != 0) {
    Ext t = -(Ext(Vec3Dot(n, segment[0])) + d) / denom;
    hit = {float(segment[0].x + t * dir.x), float(segment[0].y + t * dir.y),
           float(segment[0].z + t * dir.z)};
  }

  Ext sum = 0;
  for (size_t i = 0; i < count; ++i) {
    TVec3 a, b;
    Vec3Sub(polygon[i], hit, a);
    Vec3Sub(polygon[(i + 1) % count], hit, b);
    float lengths = float(Ext(LengthOf(a)) * LengthOf(b));
    Ext cosine = Ext(Vec3Dot(a, b)) / lengths;
    Ext angle = std::acos(cosine);
    if (std::isnan(angle)) angle = 0;
    sum += angle;
  }
  return sum >= 0.99995L * 2.0L * 3.14159265358979323846264338327950288L;
}

std::string FixedToText(float x) {
  return rtl::IntToStr(rtl::Round(Ext(x) * 100000));
}

float TextToFixed(const std::string& s) {
  return float(Ext(rtl::StrToInt64(s)) / 100000);
}

void Vec3ToText(std::string& s, float x, float y, float z) {
  s = "(" + FixedToText(x) + "," + FixedToText(y) + "," + FixedToText(z) + ")";
}

void TextToVec3(const std::string& s, float& x, float& y, float& z) {
  int counter = 0;
  std::string number;
  bool reading = false;
  for (char c : s) {
    if (reading) {
      if (c == ',' || c == ')') {
        if (counter < 3) {
          float v = TextToFixed(number);
          (counter == 0 ? x : counter == 1 ? y : z) = v;
        }
        ++counter;
        number.clear();
      } else if (c == '-' || IsDigit(c)) {
        number += c;
      }
      if (c == ')') reading = false;
    }
    if (c == '(') reading = true;
  }
}

void TextToIndexedVec(const std::string& s, int32_t& index, float& u, float& v) {
  bool reading = false;
  std::string digits;
  for (char c : s) {
    if (reading) {
      if (IsDigit(c)) {
        digits += c;
        continue;
      }
      reading = false;
      index = rtl::StrToInt(digits);
    }
    if (c == 'V') {
      reading = true;
      digits.clear();
    }
  }
  float dropped = 0;
  TextToVec3(s, u, v, dropped);
}

void SplitKeyValue(const std::string& s, std::string& key, std::string& value) {
  size_t eq = s.find('=');
  if (eq == std::string::npos) {
    key.clear();
    value = s;
    return;
  }
  key = s.substr(0, eq);
  value = s.substr(eq + 1);
}

std::string LowerKey(const std::string& key) {
  return rtl::LowerCase(key);
}

float RandomFloatWide(float max) {
  if (max < 0) return -RandomFloat(-max);
  Ext scaled = Ext(max) * 100000;
  if (!(scaled < 9223372036854775807.0L)) {
    // Beyond any integer bound (or not a number): the same one draw, scaled directly.
    if (std::isnan(scaled)) return 0;
    float r = float(Ext(rtl::RandomReal()) * max);
    return r < max ? r : std::nextafter(max, 0.0f);
  }
  int64_t bound = rtl::Round(scaled);
  // Bounds of 2^31 and above draw in 64 bits instead of overflowing the 32-bit draw.
  int64_t r = bound <= std::numeric_limits<int32_t>::max() ? rtl::Random(int32_t(bound))
                                                           : rtl::Random64(bound);
  return float(Ext(r) * 0.00001L);
}

int32_t NewRandomID(int32_t range, const std::function<bool(int32_t)>& taken) {
  constexpr int kDraws = 10000;
  for (int i = 0; i < kDraws; ++i) {
    int32_t id = rtl::Random(range);
    if (!taken(id)) return id;
  }
  int32_t id = range;
  while (taken(id) && id < std::numeric_limits<int32_t>::max()) ++id;
  return id;
}
