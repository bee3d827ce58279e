#include "game/EnemyGrid.h"

#include <algorithm>
#include <cmath>

namespace {

// Cells are numbered from coordinates well inside the float range, where a cell's worth of
// units is still many steps of the float grid.
constexpr double kFar = 1e8;

size_t Home(uint64_t key) {
  return size_t((key * 0x9E3779B97F4A7C15ull) >> 32);
}

} // namespace

bool TEnemyGrid::CellOf(double v, int32_t& cell) {
  if (!(std::fabs(v) < kFar)) return false; // NaN too
  cell = int32_t(std::floor(v / kCell));
  return true;
}

bool TEnemyGrid::BoxOf(const TEnemySphere& s, Box& box) {
  const float twice = s.Twice;
  if (!std::isfinite(twice)) return false;
  // The box holds every pos the float test may find near: the radius, plus more than the
  // rounding of the difference the test makes.
  const double c[2] = {s.Centre.x, s.Centre.y};
  int32_t lo[2], hi[2];
  for (int a = 0; a < 2; ++a) {
    const double half = std::max(double(twice), 0.0) + 1 + (std::fabs(c[a]) + twice) * 1e-6;
    if (!CellOf(c[a] - half, lo[a]) || !CellOf(c[a] + half, hi[a])) return false;
    if (hi[a] - lo[a] >= kMaxSpan) return false;
  }
  box = Box{lo[0], lo[1], hi[0], hi[1]};
  return true;
}

TEnemyGrid::Slot& TEnemyGrid::Find(uint64_t key) {
  for (size_t i = Home(key) & mask_;; i = (i + 1) & mask_) {
    Slot& s = slots_[i];
    if (s.Begin == kFree) {
      s.Begin = 0;
      s.Key = key;
      return s;
    }
    if (s.Key == key) return s;
  }
}

const TEnemyGrid::Slot* TEnemyGrid::Get(uint64_t key) const {
  if (slots_.empty()) return nullptr;
  for (size_t i = Home(key) & mask_;; i = (i + 1) & mask_) {
    const Slot& s = slots_[i];
    if (s.Begin == kFree) return nullptr;
    if (s.Key == key) return &s;
  }
}

void TEnemyGrid::Build(const std::vector<TEnemySphere>& spheres) {
  always_.clear();
  boxes_.resize(spheres.size());
  size_t refs = 0;
  for (size_t k = 0; k < spheres.size(); ++k) {
    Box& b = boxes_[k];
    if (!BoxOf(spheres[k], b)) {
      b = Box{1, 0, 0, 0};
      always_.push_back(uint32_t(k));
      continue;
    }
    refs += size_t(b.X1 - b.X0 + 1) * size_t(b.Y1 - b.Y0 + 1);
  }
  size_t size = 16;
  while (size < refs + refs / 2) size *= 2;
  slots_.assign(size, Slot{});
  mask_ = size - 1;
  // Counted, then each cell's run laid out in turn and filled in sphere order.
  for (const Box& b : boxes_)
    for (int32_t x = b.X0; x <= b.X1; ++x)
      for (int32_t y = b.Y0; y <= b.Y1; ++y) ++Find(Key(x, y)).Count;
  uint32_t at = 0;
  for (Slot& s : slots_) {
    if (s.Begin == kFree) continue;
    s.Begin = at;
    at += s.Count;
    s.Count = 0;
  }
  entries_.resize(at);
  for (size_t k = 0; k < boxes_.size(); ++k) {
    const Box& b = boxes_[k];
    for (int32_t x = b.X0; x <= b.X1; ++x)
      for (int32_t y = b.Y0; y <= b.Y1; ++y) {
        Slot& s = Find(Key(x, y));
        entries_[s.Begin + s.Count++] = uint32_t(k);
      }
  }
}

bool TEnemyGrid::Near(const TVec3& pos, std::vector<uint32_t>& out) const {
  out.clear();
  int32_t x = 0, y = 0;
  if (!CellOf(pos.x, x) || !CellOf(pos.y, y)) return false;
  const Slot* s = Get(Key(x, y));
  const uint32_t* cell = s ? entries_.data() + s->Begin : nullptr;
  const size_t n = s ? s->Count : 0;
  std::merge(cell, cell + n, always_.begin(), always_.end(), std::back_inserter(out));
  return true;
}
