// The collision pass's grid: every sphere the float test may find near a shot is among the
// grid's answer for it, in list order.
#include <cmath>
#include <limits>
#include <random>

#include <gtest/gtest.h>

#include "game/EnemyGrid.h"

namespace {

TEST(EnemyGrid, AnswersEverySphereTheTestFindsNearInListOrder) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> coord(-700, 700), radius(0, 80);
  std::vector<TEnemySphere> spheres;
  for (int k = 0; k < 300; ++k)
    spheres.push_back(
        {MakeVec3(coord(rng), coord(rng), coord(rng) / 20), 2 * radius(rng), nullptr});
  // No sphere, a negative or huge radius, centres far out or not finite, boxes on cell edges.
  const TEnemySphere odd[] = {
      {MakeVec3(0, 0, 0), nan, nullptr},      {MakeVec3(10, 10, 0), -4, nullptr},
      {MakeVec3(0, 0, 0), 5000, nullptr},     {MakeVec3(3e9f, 0, 0), 10, nullptr},
      {MakeVec3(nan, 0, 0), 10, nullptr},     {MakeVec3(0, inf, 0), 10, nullptr},
      {MakeVec3(128, -128, 0), 64, nullptr},  {MakeVec3(-0.0f, 0, 0), 0, nullptr},
      {MakeVec3(1e7f, 1e7f, 0), 60, nullptr}, {MakeVec3(255.99f, 0, 0), 0.01f, nullptr},
  };
  for (const TEnemySphere& s : odd) spheres.insert(spheres.begin() + 31 * (&s - odd), s);
  TEnemyGrid grid;
  grid.Build(spheres);

  std::vector<TVec3> shots;
  for (int i = 0; i < 3000; ++i) shots.push_back(MakeVec3(coord(rng), coord(rng), 0));
  for (const TEnemySphere& s : spheres) { // right at each box's edge, and just past it
    const float d = std::isfinite(s.Twice) ? std::max(s.Twice, 0.0f) : 0;
    for (float f : {1.0f, 1.0000001f, 0.9999999f})
      for (int side : {-1, 1}) {
        shots.push_back(MakeVec3(s.Centre.x + float(side) * d * f, s.Centre.y, s.Centre.z));
        shots.push_back(MakeVec3(s.Centre.x, s.Centre.y + float(side) * d * f, s.Centre.z));
      }
  }
  shots.push_back(MakeVec3(128, 0, nan)); // a lost z still has a cell
  std::vector<uint32_t> near;
  int placed = 0;
  for (const TVec3& pos : shots) {
    if (!grid.Near(pos, near)) {
      EXPECT_FALSE(std::fabs(pos.x) < 1e8f && std::fabs(pos.y) < 1e8f) << pos.x << " " << pos.y;
      continue;
    }
    ++placed;
    EXPECT_TRUE(std::is_sorted(near.begin(), near.end()));
    size_t at = 0;
    for (uint32_t k = 0; k < spheres.size(); ++k) {
      if (!NearSphere(spheres[k], pos)) continue;
      while (at < near.size() && near[at] < k) ++at;
      ASSERT_TRUE(at < near.size() && near[at] == k) << k << " at " << pos.x << " " << pos.y;
    }
  }
  EXPECT_GT(placed, 3000);
  // Shots no cell holds: not finite or far out.
  for (const TVec3& pos : {MakeVec3(nan, 0, 0), MakeVec3(0, inf, 0), MakeVec3(2e8f, 0, 0)})
    EXPECT_FALSE(grid.Near(pos, near));
}

TEST(EnemyGrid, EmptyAndRebuilt) {
  TEnemyGrid grid;
  std::vector<uint32_t> near{9};
  EXPECT_TRUE(grid.Near(MakeVec3(0, 0, 0), near));
  EXPECT_TRUE(near.empty());
  std::vector<TEnemySphere> spheres{{MakeVec3(0, 0, 0), 60, nullptr}};
  grid.Build(spheres);
  ASSERT_TRUE(grid.Near(MakeVec3(50, 0, 0), near));
  EXPECT_EQ(near, std::vector<uint32_t>{0});
  spheres[0].Centre = MakeVec3(1000, 0, 0);
  grid.Build(spheres);
  ASSERT_TRUE(grid.Near(MakeVec3(50, 0, 0), near));
  EXPECT_TRUE(near.empty());
}

} // namespace
