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
  // floor(v / kCell), without the library's floor: v / kCell is exact, and within kFar a cast
  // toward zero is one step off only for a negative that is no whole number.
  const double q = v / kCell;
  const int32_t t = int32_t(q);
  cell = double(t) > q ? t - 1 : t;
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

uint32_t TEnemyGrid::CellNumber(uint64_t key) {
  for (size_t i = Home(key) & mask_;; i = (i + 1) & mask_) {
    Slot& s = slots_[i];
    if (s.Key == key && s.Cell != kFree) return s.Cell;
    if (s.Cell != kFree) continue;
    s = Slot{key, uint32_t(count_.size())};
    count_.push_back(0);
    if (count_.size() * 2 > slots_.size()) Grow();
    return uint32_t(count_.size() - 1);
  }
}

void TEnemyGrid::Grow() {
  std::vector<Slot> old(slots_.size() * 2);
  old.swap(slots_);
  mask_ = slots_.size() - 1;
  for (const Slot& s : old) {
    if (s.Cell == kFree) continue;
    size_t i = Home(s.Key) & mask_;
    while (slots_[i].Cell != kFree) i = (i + 1) & mask_;
    slots_[i] = s;
  }
}

const TEnemyGrid::Slot* TEnemyGrid::Get(uint64_t key) const {
  if (slots_.empty()) return nullptr;
  for (size_t i = Home(key) & mask_;; i = (i + 1) & mask_) {
    const Slot& s = slots_[i];
    if (s.Cell == kFree) return nullptr;
    if (s.Key == key) return &s;
  }
}

void TEnemyGrid::Build(const std::vector<TEnemySphere>& spheres) {
  always_.clear();
  boxes_.resize(spheres.size());
  slots_.assign(64, Slot{});
  mask_ = slots_.size() - 1;
  count_.clear();
  refs_.clear();
  for (size_t k = 0; k < spheres.size(); ++k) {
    Box& b = boxes_[k];
    if (!BoxOf(spheres[k], b)) {
      b = Box{1, 0, 0, 0};
      always_.push_back(uint32_t(k));
    }
  }
  // Each box cell numbered and counted, then each cell's run laid out in turn and filled in
  // sphere order.
  // Enemies come in rows, so a cell is mostly the one before.
  uint64_t lastKey = 0;
  uint32_t lastCell = kFree;
  for (const Box& b : boxes_) {
    for (int32_t x = b.X0; x <= b.X1; ++x)
      for (int32_t y = b.Y0; y <= b.Y1; ++y) {
        const uint64_t key = Key(x, y);
        if (key != lastKey || lastCell == kFree) {
          lastKey = key;
          lastCell = CellNumber(key);
        }
        ++count_[lastCell];
        refs_.push_back(lastCell);
      }
  }
  begin_.resize(count_.size());
  uint32_t at = 0;
  for (size_t c = 0; c < count_.size(); ++c) {
    begin_[c] = at;
    at += count_[c];
    count_[c] = 0;
  }
  entries_.resize(at);
  size_t r = 0;
  for (size_t k = 0; k < boxes_.size(); ++k) {
    const Box& b = boxes_[k];
    const size_t cells = b.X0 > b.X1 ? 0 : size_t(b.X1 - b.X0 + 1) * size_t(b.Y1 - b.Y0 + 1);
    for (size_t i = 0; i < cells; ++i, ++r) {
      const uint32_t cell = refs_[r];
      entries_[begin_[cell] + count_[cell]++] = uint32_t(k);
    }
  }
}

bool TEnemyGrid::Near(const TVec3& pos, std::vector<uint32_t>& out) const {
  out.clear();
  int32_t x = 0, y = 0;
  if (!CellOf(pos.x, x) || !CellOf(pos.y, y)) return false;
  const Slot* s = Get(Key(x, y));
  const uint32_t* cell = s ? entries_.data() + begin_[s->Cell] : nullptr;
  const size_t n = s ? count_[s->Cell] : 0;
  std::merge(cell, cell + n, always_.begin(), always_.end(), std::back_inserter(out));
  return true;
}
