#pragma once
// A hash index from the IDs of a list's entries to their positions, so a look-up or a new-ID draw
// costs the same in a list of a hundred entries as in one of a hundred thousand. Like the scans it
// replaces it answers with the last entry holding the ID.
//
// The lists are public vectors that tools and tests also fill directly, and entries keep their ID
// for life, so the index checks itself at every use: a list of another length or with another last
// entry than the one it indexed is indexed again, and a hit is checked against the entry it names.
// The list's own add and delete tell the index, so that loading a map never re-indexes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// Open addressing with linear probing: one flat array, so a look-up in a map of 300k entries
// costs one or two cache misses instead of a walk through linked nodes.
class TVessa3D_IDTable {
public:
  // The position stored for id, or -1.
  int64_t Get(int32_t id) const {
    if (slots_.empty()) return -1;
    for (size_t i = Home(id);; i = (i + 1) & mask_) {
      const Slot& s = slots_[i];
      if (s.Pos == kFree) return -1;
      if (s.ID == id) return s.Pos;
    }
  }
  // Stores pos for id; false when id was already there (its position is replaced).
  bool Put(int32_t id, size_t pos) {
    if ((count_ + 1) * 2 > slots_.size()) Grow();
    for (size_t i = Home(id);; i = (i + 1) & mask_) {
      Slot& s = slots_[i];
      if (s.Pos == kFree) {
        s = Slot{id, uint32_t(pos)};
        ++count_;
        return true;
      }
      if (s.ID == id) {
        s.Pos = uint32_t(pos);
        return false;
      }
    }
  }
  void Remove(int32_t id) {
    if (slots_.empty()) return;
    size_t i = Home(id);
    while (slots_[i].Pos != kFree && slots_[i].ID != id) i = (i + 1) & mask_;
    if (slots_[i].Pos == kFree) return;
    // Shift the entries of the probe run back, so no look-up stops at the hole early.
    for (size_t j = (i + 1) & mask_; slots_[j].Pos != kFree; j = (j + 1) & mask_) {
      size_t home = Home(slots_[j].ID);
      bool movable = i <= j ? (home <= i || home > j) : (home <= i && home > j);
      if (movable) {
        slots_[i] = slots_[j];
        i = j;
      }
    }
    slots_[i].Pos = kFree;
    --count_;
  }
  void Clear(size_t expected) {
    size_t size = 16;
    while (size < expected * 2) size *= 2;
    slots_.assign(size, Slot{});
    mask_ = size - 1;
    count_ = 0;
  }

private:
  static constexpr uint32_t kFree = UINT32_MAX;
  struct Slot {
    int32_t ID = 0;
    uint32_t Pos = kFree;
  };
  size_t Home(int32_t id) const {
    return size_t((uint32_t(id) * 2654435761u) ^ (uint32_t(id) >> 16)) & mask_;
  }
  void Grow() {
    std::vector<Slot> old = std::move(slots_);
    Clear(old.size() < 8 ? 8 : old.size());
    for (const Slot& s : old)
      if (s.Pos != kFree) Put(s.ID, s.Pos);
  }
  std::vector<Slot> slots_;
  size_t mask_ = 0;
  size_t count_ = 0;
};

template <class Entry> class TVessa3D_ListIndex {
public:
  using List = std::vector<std::unique_ptr<Entry>>;

  // The last position of an entry with this ID, -1 when there is none.
  int32_t Find(const List& list, int32_t id) const {
    if (!Current(list)) Rebuild(list);
    const int64_t stored = map_.Get(id);
    if (stored < 0) return -1;
    // Entries from shiftFrom_ on may have moved up by as many places as there were erasures.
    const size_t at = size_t(stored);
    const size_t reach = at >= shiftFrom_ ? std::min(shifted_, at) : 0;
    for (size_t j = 0; j <= reach; ++j) {
      const size_t pos = at - j;
      if (pos < ids_.size() && ids_[pos] == id && list[pos]->ID == id) return int32_t(pos);
    }
    Rebuild(list); // entries moved without the list telling the index
    return int32_t(map_.Get(id));
  }

  // Find for a caller that keeps where it last found the ID (at; -1 when it knows nothing): the
  // entry there, or one a few places before it when entries in front of it were erased, answers
  // without a look-up in the table while the index knows no other entry with that ID. at is set
  // to the answer.
  int32_t Find(const List& list, int32_t id, int32_t& at) const {
    if (at >= 0 && !duplicates_ && Current(list) && !ids_.empty()) {
      const size_t top = std::min(size_t(at), ids_.size() - 1);
      const size_t low = top > kNearReach ? top - kNearReach : 0;
      for (size_t pos = top + 1; pos-- > low;) {
        if (ids_[pos] != id) continue;
        if (list[pos]->ID != id) break; // moved without the index being told
        at = int32_t(pos);
        return at;
      }
    }
    at = Find(list, id);
    return at;
  }

  // The list pushed one entry at its end.
  void Appended(const List& list) const {
    if (indexed_ + 1 != list.size() || (indexed_ > 0 && list[indexed_ - 1].get() != last_)) {
      indexed_ = kStale;
      return;
    }
    if (!map_.Put(list.back()->ID, list.size() - 1)) duplicates_ = true;
    ids_.push_back(list.back()->ID);
    Indexed(list);
  }

  // The list erased the entry with this ID at pos; the entries behind it moved up by one. Their
  // stored positions are put right only after a few erasures, so a run of erasures from the
  // front of a long list costs each a part of one pass instead of a pass each.
  void Erased(const List& list, size_t pos, int32_t id) const {
    if (duplicates_ || indexed_ != list.size() + 1 || pos >= ids_.size() || ids_[pos] != id ||
        (pos < list.size() && list.back().get() != last_)) {
      indexed_ = kStale;
      return;
    }
    map_.Remove(id);
    ids_.erase(ids_.begin() + std::ptrdiff_t(pos));
    shiftFrom_ = std::min(shiftFrom_, pos);
    if (++shifted_ > kShiftsKept) {
      for (size_t i = shiftFrom_; i < ids_.size(); ++i) map_.Put(ids_[i], i);
      shiftFrom_ = SIZE_MAX;
      shifted_ = 0;
    }
    Indexed(list);
  }

  // The list dropped every entry.
  void Cleared() const {
    map_.Clear(0);
    ids_.clear();
    duplicates_ = false;
    indexed_ = 0;
    last_ = nullptr;
    shiftFrom_ = SIZE_MAX;
    shifted_ = 0;
  }

private:
  static constexpr size_t kStale = SIZE_MAX;
  static constexpr size_t kShiftsKept = 128;
  static constexpr size_t kNearReach = 32; // erasures in front of a remembered place

  bool Current(const List& list) const {
    return indexed_ == list.size() && (list.empty() || list.back().get() == last_);
  }
  void Indexed(const List& list) const {
    indexed_ = list.size();
    last_ = list.empty() ? nullptr : list.back().get();
  }

  void Rebuild(const List& list) const {
    map_.Clear(list.size());
    ids_.resize(list.size());
    duplicates_ = false;
    for (size_t i = 0; i < list.size(); ++i) {
      ids_[i] = list[i]->ID;
      if (!map_.Put(ids_[i], i)) duplicates_ = true;
    }
    shiftFrom_ = SIZE_MAX;
    shifted_ = 0;
    Indexed(list);
  }

  mutable TVessa3D_IDTable map_;
  mutable std::vector<int32_t> ids_; // the IDs of the list as indexed, in list order
  mutable size_t indexed_ = kStale;
  mutable const Entry* last_ = nullptr;
  mutable bool duplicates_ = false;
  mutable size_t shiftFrom_ = SIZE_MAX; // the first position whose stored one may be too high
  mutable size_t shifted_ = 0;          // erasures since the stored positions were right
};
