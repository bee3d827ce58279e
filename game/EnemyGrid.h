#pragma once
// The enemies' hit spheres of one collision pass by the cells of a grid on x and y, so a shot
// looks at the few spheres whose box reaches its cell instead of at every enemy.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "game/Enemy.h"

class TEnemyGrid {
public:
  // Spheres whose centre and radius give a box of at most this many cells a side are placed.
  static constexpr float kCell = 256;
  static constexpr int kMaxSpan = 8;

  // Indexes the spheres by position in the vector.
  void Build(const std::vector<TEnemySphere>& spheres);
  // The spheres that may not be clearly outside pos, ascending: those whose box reaches pos's
  // cell, and the ones no cell holds (no sphere, not finite, too large). False when pos's x or y
  // lies in no cell (not finite, or far out): every sphere may then be near.
  bool Near(const TVec3& pos, std::vector<uint32_t>& out) const;

private:
  static constexpr uint32_t kFree = UINT32_MAX;
  struct Slot {
    uint64_t Key = 0;
    uint32_t Cell = kFree; // the cell's number; kFree: no cell
  };
  struct Box {
    int32_t X0, Y0, X1, Y1;
  };
  static bool CellOf(double v, int32_t& cell);
  static bool BoxOf(const TEnemySphere& s, Box& box);
  static uint64_t Key(int32_t x, int32_t y) { return uint64_t(uint32_t(x)) << 32 | uint32_t(y); }
  // The number of the cell, a new one when the cell has none yet.
  uint32_t CellNumber(uint64_t key);
  const Slot* Get(uint64_t key) const;
  void Grow();

  // The table holds the cells in use only, so it stays as small as the part of the level the
  // enemies fill, however many of them there are.
  std::vector<Slot> slots_;
  std::vector<uint32_t> begin_, count_; // each cell's run in entries_, by cell number
  std::vector<uint32_t> refs_;          // the cell of each box cell, sphere by sphere
  std::vector<Box> boxes_;              // each sphere's cells; X0 > X1 for one no cell holds
  std::vector<uint32_t> entries_;       // each cell's spheres, ascending, one run per cell
  std::vector<uint32_t> always_;        // spheres of no cell, ascending
  size_t mask_ = 0;
};

// Not ClearlyOutside(sphere centre, pos, its radius): the test the four-lane blocks make, on one
// sphere.
inline bool NearSphere(const TEnemySphere& s, const TVec3& pos) {
  auto apart = [&s](float centre, float at) {
    const float d = std::fabs(centre - at);
    return int(d > s.Twice) & int(d > 1e-15f);
  };
  return (apart(s.Centre.x, pos.x) | apart(s.Centre.y, pos.y) | apart(s.Centre.z, pos.z)) == 0;
}
