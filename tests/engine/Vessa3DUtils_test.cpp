#define GLM_ENABLE_EXPERIMENTAL
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <glm/gtx/euler_angles.hpp>
#include <utility>
#include <vector>

#include "engine/Vessa3DDefaultActor.h"
#include "engine/Vessa3DUtils.h"
#include "platform/rtl/random.h"
#include "platform/rtl/strconv.h"

namespace {

const float kPi2 = 1.57079632679489661923f;

std::string ErrorOf(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const rtl::ConvertError& e) {
    return e.what();
  }
  return "";
}

void ExpectVec(const TVec3& v, float x, float y, float z, float eps = 1e-5f) {
  EXPECT_NEAR(v.x, x, eps);
  EXPECT_NEAR(v.y, y, eps);
  EXPECT_NEAR(v.z, z, eps);
}

// The smallest actor: reads the base keys from an actor line.
class TestActor : public TVessa3D_DefaultActor {
public:
  bool LoadFromString(const std::string& s) override {
    ForEachActorPair(s, [&](const std::string& key, const std::string& value) {
      if (key == "test") Name = value;
      if (key == "pos") TextToVec3(value, Pos.x, Pos.y, Pos.z);
      if (key == "id") ID = rtl::StrToInt(value);
    });
    return true;
  }
  void SaveToString(std::string& s) override {
    std::string pos;
    Vec3ToText(pos, Pos.x, Pos.y, Pos.z);
    s = "Test=" + Name + ";Pos=" + pos + ";";
  }
};

} // namespace

TEST(Vessa3DUtils, FixedPointText) {
  struct Case {
    float value;
    const char* text;
  };
  const Case cases[] = {
      {0.5f, "50000"},
      {-1.25f, "-125000"},
      {0.015625f, "1562"}, // ties to even
      {0.046875f, "4688"},
      {0, "0"},
      {1.5f, "150000"},
      // -1.4999999e-5 times 100000 in extended precision; rounded to Single first it would
      // be the tie -1.5 and give -2.
      {-0.000015f, "-1"},
  };
  for (const Case& c : cases) EXPECT_EQ(FixedToText(c.value), c.text) << c.value;
  EXPECT_FLOAT_EQ(TextToFixed("150000"), 1.5f);
  EXPECT_FLOAT_EQ(TextToFixed("-5"), -0.00005f);
  for (const char* bad : {"", "1.5", " 1", "1e5", "abc", "99999999999999999999"})
    EXPECT_EQ(ErrorOf([&] { TextToFixed(bad); }),
              std::string("'") + bad + "' is not a valid integer value");
}

TEST(Vessa3DUtils, VectorText) {
  std::string s;
  Vec3ToText(s, 1, -2, 0.5f);
  EXPECT_EQ(s, "(100000,-200000,50000)");

  struct Case {
    const char* text;
    float x, y, z; // expected, starting from (9, 9, 9)
    const char* error;
  };
  const Case cases[] = {
      {"(100000,-200000,50000)", 1, -2, 0.5f, ""},
      {"( 1 , 2 , 3 )", 0.00001f, 0.00002f, 0.00003f, ""},
      {"(100000,200000)", 1, 2, 9, ""},       // only two components
      {"(100000,200000,300000", 1, 2, 9, ""}, // no closing ")"
      {"", 9, 9, 9, ""},
      {"100000,200000,300000)", 9, 9, 9, ""}, // no "(": nothing is read
      {"Pos=(100000,0,0)", 1, 0, 0, ""},
      {"(1,2,3)(400000,500000,600000)", 0.00001f, 0.00002f, 0.00003f, ""},
      {"(1,2,3,)", 0.00001f, 0.00002f, 0.00003f, ""}, // a fourth component is not read
      {"(1.5,0,0)", 0.00015f, 0, 0, ""},              // the point is skipped
      {"(,1,2)", 9, 9, 9, "'' is not a valid integer value"},
      {"(1-2,0,0)", 9, 9, 9, "'1-2' is not a valid integer value"},
      {"(100000,x,0)", 1, 9, 9, "'' is not a valid integer value"},
  };
  for (const Case& c : cases) {
    float x = 9, y = 9, z = 9;
    EXPECT_EQ(ErrorOf([&] { TextToVec3(c.text, x, y, z); }), c.error) << c.text;
    EXPECT_FLOAT_EQ(x, c.x) << c.text;
    EXPECT_FLOAT_EQ(y, c.y) << c.text;
    EXPECT_FLOAT_EQ(z, c.z) << c.text;
  }
}

TEST(Vessa3DUtils, IndexedVectorText) {
  struct Case {
    const char* text;
    int32_t index;
    float u, v;
    const char* error;
  };
  const Case cases[] = {
      {"V12(50000,100000)", 12, 0.5f, 1, ""},
      {"V3(50000,100000,700000)", 3, 0.5f, 1, ""}, // the third component is dropped
      {"(50000,100000)", -1, 0.5f, 1, ""},         // no "V": the index stays
      {"V(50000,100000)", -1, 9, 9, "'' is not a valid integer value"},
      {"V99999999999(1,2)", -1, 9, 9, "'99999999999' is not a valid integer value"},
  };
  for (const Case& c : cases) {
    int32_t index = -1;
    float u = 9, v = 9;
    EXPECT_EQ(ErrorOf([&] { TextToIndexedVec(c.text, index, u, v); }), c.error) << c.text;
    EXPECT_EQ(index, c.index) << c.text;
    EXPECT_FLOAT_EQ(u, c.u) << c.text;
    EXPECT_FLOAT_EQ(v, c.v) << c.text;
  }
}

TEST(Vessa3DUtils, KeyValueAndActorLines) {
  struct Split {
    const char *text, *key, *value;
  };
  const Split splits[] = {
      {"pos=(1,2,3)", "pos", "(1,2,3)"},
      {"a=b=c", "a", "b=c"},
      {"no equals", "", "no equals"},
      {"=x", "", "x"},
      {"k=", "k", ""},
  };
  for (const Split& c : splits) {
    std::string key = "?", value = "?";
    SplitKeyValue(c.text, key, value);
    EXPECT_EQ(key, c.key) << c.text;
    EXPECT_EQ(value, c.value) << c.text;
  }

  using Pairs = std::vector<std::pair<std::string, std::string>>;
  struct Line {
    const char* text;
    Pairs pairs;
  };
  const Line lines[] = {
      {"Dummy=D1;POS=(100000,0,0);Type=2;Tail=lost",
       {{"dummy", "D1"}, {"pos", "(100000,0,0)"}, {"type", "2"}}},
      {"noequals;a=b=c;", {{"a", "b=c"}}},
      {"K=v;k=w;", {{"k", "v"}, {"k", "w"}}},
      {"Name= Mixed Case ;", {{"name", " Mixed Case "}}},
      {"", {}},
  };
  for (const Line& c : lines) {
    Pairs got;
    ForEachActorPair(c.text,
                     [&](const std::string& k, const std::string& v) { got.emplace_back(k, v); });
    EXPECT_EQ(got, c.pairs) << c.text;
  }

  TestActor actor;
  actor.LoadFromString("Test=A;POS=(100000,0,0);ID=4;pos=(0,200000,0)");
  EXPECT_EQ(actor.Name, "A");
  ExpectVec(actor.Pos, 1, 0, 0); // the last pair has no ";"
  EXPECT_EQ(actor.GetID(), 4);
  std::string saved;
  actor.SaveToString(saved);
  EXPECT_EQ(saved, "Test=A;Pos=(100000,0,0);");
  EXPECT_EQ(ErrorOf([&] { actor.LoadFromString("ID=four;"); }),
            "'four' is not a valid integer value");
}

TEST(Vessa3DUtils, VectorOperations) {
  TVec3 a = MakeVec3(1, 2, 3), b = MakeVec3(4, -5, 6), r;
  float x, y, z;
  Vec3ToXYZ(x, y, z, a);
  EXPECT_EQ(std::make_tuple(x, y, z), std::make_tuple(1.0f, 2.0f, 3.0f));
  Vec3Sub(a, b, r);
  ExpectVec(r, -3, 7, -3);
  Vec3Add(a, b, r);
  ExpectVec(r, 5, -3, 9);
  Vec3Mul(a, b, r);
  ExpectVec(r, 4, -10, 18);
  EXPECT_FLOAT_EQ(Vec3Dot(a, b), 12);
  Vec3Cross(a, b, r);
  ExpectVec(r, 27, 6, -13);
  EXPECT_FLOAT_EQ(Vec3Distance(MakeVec3(0, 0, 0), MakeVec3(3, 4, 0)), 5);
  EXPECT_FLOAT_EQ(PointDistance(MakeVec3(1, 1, 1), MakeVec3(3, 4, 7)), 7);
  // Large coordinates: the sums are not rounded to Single on the way.
  EXPECT_FLOAT_EQ(Vec3Dot(MakeVec3(16777216, 1, 0), MakeVec3(1, 1, 0)), 16777216 + 1);
}

TEST(Vessa3DUtils, WorldMatrixScalesRotatesThenMoves) {
  struct Case {
    const char* name;
    TVec3 pos, rot, scale, point, expected;
  };
  // Expected points worked out by hand with the row-vector rotations: yaw about y
  // (x' = x cos + z sin, z' = z cos - x sin), pitch about x (y' = y cos - z sin,
  // z' = y sin + z cos), roll about z (x' = x cos - y sin, y' = x sin + y cos), roll first.
  const Case cases[] = {
      {"identity", {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, {1, 2, 3}, {1, 2, 3}},
      {"scale", {0, 0, 0}, {0, 0, 0}, {2, 3, 4}, {1, 1, 1}, {2, 3, 4}},
      {"move", {10, 20, 30}, {0, 0, 0}, {1, 1, 1}, {1, 0, 0}, {11, 20, 30}},
      {"yaw", {0, 0, 0}, {kPi2, 0, 0}, {1, 1, 1}, {1, 0, 0}, {0, 0, -1}},
      {"pitch", {0, 0, 0}, {0, kPi2, 0}, {1, 1, 1}, {0, 1, 0}, {0, 0, 1}},
      {"roll", {0, 0, 0}, {0, 0, kPi2}, {1, 1, 1}, {1, 0, 0}, {0, 1, 0}},
      {"pitch before yaw", {0, 0, 0}, {kPi2, kPi2, 0}, {1, 1, 1}, {0, 1, 0}, {1, 0, 0}},
      {"roll before pitch", {0, 0, 0}, {0, kPi2, kPi2}, {1, 1, 1}, {1, 0, 0}, {0, 0, 1}},
      {"scale, rotate, move", {10, 0, 0}, {kPi2, 0, 0}, {2, 2, 2}, {1, 0, 0}, {10, 0, -2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    glm::mat4 m;
    BuildWorldMatrix(c.pos, c.rot, c.scale, m);
    glm::vec4 p = m * glm::vec4(c.point.x, c.point.y, c.point.z, 1);
    ExpectVec({p.x, p.y, p.z}, c.expected.x, c.expected.y, c.expected.z);
    EXPECT_NEAR(p.w, 1, 1e-6);
    // The translation sits where the row-vector matrix keeps it: floats 12, 13 and 14.
    const float* f = glm::value_ptr(m);
    ExpectVec({f[12], f[13], f[14]}, c.pos.x, c.pos.y, c.pos.z);
  }
}

// The matrix is glm's translate * rotate * scale to the bit, signed zeros included, whichever
// matrix was built before it.
TEST(Vessa3DUtils, WorldMatrixIsGlmsProductWhateverCameBefore) {
  const float nan = NAN;
  const TVec3 values[] = {{0, 0, 0},    {-0.0f, 0, -0.0f}, {1.5f, -2, 3},  {-7, -0.0f, 1e30f},
                          {kPi2, 0, 0}, {0, -kPi2, 0.25f}, {4, 5, -1e-3f}, {nan, 1, 2}};
  std::vector<glm::mat4> first;
  for (int pass = 0; pass < 2; ++pass)
    for (size_t i = 0; i < std::size(values); ++i)
      for (size_t k = 0; k < 3; ++k) {
        // Pass 1 walks the same cases in another order.
        const size_t j = pass == 0 ? i : std::size(values) - 1 - i;
        const TVec3 &pos = values[j], &rot = values[(j + k) % std::size(values)],
                    &scale = values[(j + 2 * k) % std::size(values)];
        glm::mat4 m;
        BuildWorldMatrix(pos, rot, scale, m);
        const glm::mat4 want = glm::translate(glm::mat4(1.0f), glm::vec3(pos.x, pos.y, pos.z)) *
                               glm::eulerAngleYXZ(rot.x, rot.y, rot.z) *
                               glm::scale(glm::mat4(1.0f), glm::vec3(scale.x, scale.y, scale.z));
        for (int c = 0; c < 16; ++c) {
          const float a = glm::value_ptr(m)[c], b = glm::value_ptr(want)[c];
          ASSERT_TRUE(std::memcmp(&a, &b, 4) == 0 || (std::isnan(a) && std::isnan(b)))
              << "case " << j << "/" << k << " float " << c << ": " << a << " " << b;
        }
      }
}

TEST(Vessa3DUtils, RotateAroundPivot) {
  struct Case {
    TVec3 pivot, point, angles, expected;
  };
  const Case cases[] = {
      {{5, 6, 7}, {1, 2, 3}, {0, 0, 0}, {1, 2, 3}},
      {{0, 0, 0}, {1, 0, 0}, {0, 0, kPi2}, {0, 1, 0}},
      {{1, 1, 0}, {2, 1, 0}, {0, 0, kPi2}, {1, 2, 0}},
      {{0, 0, 0}, {0, 1, 0}, {0, kPi2, 0}, {0, 0, 1}},
      {{0, 0, 0}, {1, 0, 0}, {kPi2, 0, 0}, {0, 0, 1}},
      {{0, 0, 0}, {1, 0, 0}, {kPi2, 0, kPi2}, {0, 1, 0}}, // z first, then x-z
  };
  std::vector<TVec3> got;
  for (const Case& c : cases) {
    TVec3 r;
    RotateAroundPivot(c.pivot, c.point, c.angles, r);
    ExpectVec(r, c.expected.x, c.expected.y, c.expected.z);
    got.push_back(r);
  }
  // The same turns backwards, after other angles: the same bits.
  for (size_t i = std::size(cases); i-- > 0;) {
    TVec3 r;
    RotateAroundPivot(cases[i].pivot, cases[i].point, cases[i].angles, r);
    EXPECT_EQ(std::memcmp(&r, &got[i], sizeof r), 0) << i;
  }
}

TEST(Vessa3DUtils, SegmentHitsPolygon) {
  const std::vector<TVec3> triangle = {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}};
  struct Case {
    const char* name;
    std::vector<TVec3> polygon, segment;
    int32_t count;
    bool hit;
  };
  const Case cases[] = {
      {"through the inside", triangle, {{1, 1, -5}, {1, 1, 5}}, 3, true},
      {"slanted through the inside", triangle, {{1, 1, -5}, {3, 3, 5}}, 3, true},
      {"beside it", triangle, {{20, 20, -5}, {20, 20, 5}}, 3, false},
      {"just past the long side", triangle, {{6, 6, -5}, {6, 6, 5}}, 3, false},
      {"ends on the plane", triangle, {{1, 1, 0}, {1, 1, 5}}, 3, false},
      {"one side only", triangle, {{1, 1, 1}, {1, 1, 5}}, 3, false},
      {"degenerate polygon", {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}}, {{1, 1, -5}, {1, 1, 5}}, 3, false},
      {"too few vertices", {{0, 0, 0}, {10, 0, 0}}, {{1, 1, -5}, {1, 1, 5}}, 3, false},
      {"one-point segment", triangle, {{1, 1, -5}}, 3, false},
      {"count beyond the polygon", triangle, {{1, 1, -5}, {1, 1, 5}}, 7, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SegmentHitsPolygon(c.polygon, c.segment, c.count), c.hit) << c.name;
}

TEST(Vessa3DUtils, RandomRanges) {
  rtl::RandSeed(0);
  EXPECT_EQ(RandomFloat(0), 0);
  EXPECT_FLOAT_EQ(RandomFloat(1), 0.03137f); // Random(100000) from the second step is 3137
  uint32_t seed = rtl::GetRandSeed();
  EXPECT_EQ(RandomRangeFloat(3, 3), 3);
  EXPECT_EQ(rtl::GetRandSeed(), seed) << "equal bounds draw nothing";

  struct Range {
    float first, second, lo, hi;
    bool loOpen, hiOpen;
  };
  const Range ranges[] = {
      {-300, 100, -300, 100, false, true}, {-20, -5, -20, -5, false, true},
      {0, 30000, 0, 30000, false, true}, // scaled bound 3e9 draws in 64 bits
      {1, -1, -1, 1, true, false},       // bounds the wrong way round: (Second, First]
      {0, 1e30f, 0, 1e30f, false, true},
  };
  rtl::RandSeed(1234);
  for (const Range& c : ranges) {
    float lo = c.second, hi = c.first; // seen extremes
    for (int i = 0; i < 2000; ++i) {
      float r = RandomRangeFloat(c.first, c.second);
      lo = std::min(lo, r);
      hi = std::max(hi, r);
      ASSERT_TRUE(c.loOpen ? r > c.lo : r >= c.lo) << c.first << ".." << c.second << ": " << r;
      ASSERT_TRUE(c.hiOpen ? r < c.hi : r <= c.hi) << c.first << ".." << c.second << ": " << r;
    }
    // The draws spread over the range rather than sticking to one end.
    EXPECT_LT(lo, c.lo + (c.hi - c.lo) * 0.1f) << c.first << ".." << c.second;
    EXPECT_GT(hi, c.hi - (c.hi - c.lo) * 0.1f) << c.first << ".." << c.second;
  }

  TVec3 r;
  RandomVec3(MakeVec3(0, 10, -5), MakeVec3(1, 10, -4), r);
  EXPECT_GE(r.x, 0);
  EXPECT_LT(r.x, 1);
  EXPECT_EQ(r.y, 10);
  EXPECT_GE(r.z, -5);
  EXPECT_LT(r.z, -4);
}

// The draw is Random(Round(max * 100000)) / 100000 with halves rounded to even, on both sides
// of the bound where the draw goes from 32 to 64 bits.
TEST(Vessa3DUtils, RandomFloatRoundsItsBoundHalfToEven) {
  struct Case {
    float max;
    int64_t bound;
  };
  const Case cases[] = {
      {1.0f / 64, 1562},       // 1562.5
      {3.0f / 64, 4688},       // 4687.5
      {0.00001f, 1},           // just under 1
      {21473.99f, 2147399023}, // 2147399023.4375, one of the last 32-bit draws
      {21474.0f, 2147400000},  // the first that goes the long way
      {30000.0f, 3000000000},  // a 64-bit draw
  };
  for (const Case& c : cases) {
    rtl::RandSeed(99);
    const float drawn = RandomFloat(c.max);
    rtl::RandSeed(99);
    const int64_t r = c.bound <= INT32_MAX ? rtl::Random(int32_t(c.bound)) : rtl::Random64(c.bound);
    EXPECT_EQ(drawn, float((long double)r * 0.00001L)) << c.max;
    rtl::RandSeed(99);
    EXPECT_EQ(RandomFloat(-c.max), -drawn) << c.max;
  }
}

// The draws made in double precision against the same draws made in long double, over many
// bounds and seeds: a range's sum and a bound's product round to the same floats.
TEST(Vessa3DUtils, RandomDrawsMatchTheLongDoubleForms) {
  uint32_t pick = 5;
  auto next = [&] { return pick = pick * 1664525u + 1013904223u; };
  for (int i = 0; i < 20000; ++i) {
    const float max = float(next() % 2147400000u) * 0.00001f; // bounds below 21474
    const float first = float(int32_t(next())) / float(1 + next() % 4096);
    const uint32_t seed = next();
    rtl::RandSeed(seed);
    const float drawn = RandomFloat(max);
    const float ranged = RandomRangeFloat(first, first + max);
    rtl::RandSeed(seed);
    const int64_t bound = rtl::Round((long double)max * 100000);
    const float want = float((long double)rtl::Random(int32_t(bound)) * 0.00001L);
    ASSERT_EQ(drawn, want) << max << " seed " << seed;
    if (first == first + max) continue;
    const float x = RandomFloat((first + max) - first);
    float sum = float(first + (long double)x);
    if (sum >= first + max) sum = std::nextafter(first + max, first);
    ASSERT_EQ(ranged, sum) << first << " + " << max << " seed " << seed;
  }
}

// A run of the generator draws what the generator draws, through the long ways too (which draw
// from the generator itself) and with queued draws.
TEST(Vessa3DUtils, RunDrawsMatchTheGeneratorsOwn) {
  const float nan = NAN;
  const std::pair<float, float> ranges[] = {{0, 1},      {3, 3},      {-0.0f, 0.0f}, {5, -7},
                                            {0, 30000},  {1, -1e30f}, {0, nan},      {-20, -5},
                                            {0, 1e-40f}, {2, 21475}};
  for (bool queued : {false, true}) {
    auto queue = [&] {
      rtl::ClearRandomQueue();
      if (queued)
        for (int i = 0; i < 7; ++i) rtl::QueueRandom(0.1 * i + 0.05);
    };
    rtl::RandSeed(4321);
    queue();
    std::vector<float> want;
    for (auto [a, b] : ranges) want.push_back(RandomRangeFloat(a, b));
    for (auto [a, b] : ranges) want.push_back(RandomFloat(b - a));
    TVec3 v;
    RandomVec3(MakeVec3(0, 1, 2), MakeVec3(30000, 1, -2), v);
    const uint32_t after = rtl::GetRandSeed();

    rtl::RandSeed(4321);
    queue();
    rtl::RandomRun run;
    std::vector<float> got;
    for (auto [a, b] : ranges) got.push_back(RandomRangeFloat(run, a, b));
    for (auto [a, b] : ranges) got.push_back(RandomFloat(run, b - a));
    TVec3 w;
    RandomVec3(run, MakeVec3(0, 1, 2), MakeVec3(30000, 1, -2), w);
    run.Done();
    EXPECT_EQ(rtl::GetRandSeed(), after) << queued;
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i)
      EXPECT_TRUE(std::memcmp(&got[i], &want[i], 4) == 0 ||
                  (std::isnan(got[i]) && std::isnan(want[i])))
          << "draw " << i << (queued ? " queued" : "");
    EXPECT_EQ(std::memcmp(&v, &w, sizeof v), 0) << queued;
  }
}

TEST(NewRandomID, DrawsUntilFreeAndEndsWhenTheRangeIsFull) {
  rtl::RandSeed(7);
  int32_t first = rtl::Random(999999);
  rtl::RandSeed(7);
  EXPECT_EQ(NewRandomID(999999, [](int32_t) { return false; }), first);
  // The first draw is taken: the next one is used.
  rtl::RandSeed(7);
  int32_t id = NewRandomID(999999, [&](int32_t v) { return v == first; });
  EXPECT_NE(id, first);
  EXPECT_GE(id, 0);
  EXPECT_LT(id, 999999);
  // Every ID of the range in use (a huge map): no endless drawing, the first free one above.
  EXPECT_EQ(NewRandomID(10, [](int32_t v) { return v < 12; }), 12);
}
