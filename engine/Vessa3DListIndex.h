#pragma once
// A hash index from the IDs of a list's entries to their positions, so a look-up or a new-ID draw
// costs the same in a list of a hundred entries as in one of a hundred thousand. Like the scans it
// replaces it answers with the last entry holding the ID.
//
// The lists are public vectors that tools and tests also fill directly, and entries keep their ID
// for life, so the index checks itself at every use: a list of another length or with another last
// entry than the one it indexed is indexed again, and a hit is checked against the entry it names.
// The list's own add and delete tell the index, so that loading a map never re-indexes.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

template <class Entry> class TVessa3D_ListIndex {
public:
  using List = std::vector<std::unique_ptr<Entry>>;

  // The last position of an entry with this ID, -1 when there is none.
  int32_t Find(const List& list, int32_t id) const {
    if (!Current(list)) Rebuild(list);
    auto it = map_.find(id);
    if (it == map_.end()) return -1;
    if (it->second < list.size() && list[it->second]->ID == id) return int32_t(it->second);
    Rebuild(list); // entries moved without the list telling the index
    it = map_.find(id);
    return it == map_.end() ? -1 : int32_t(it->second);
  }

  // The list pushed one entry at its end.
  void Appended(const List& list) const {
    if (indexed_ + 1 != list.size() || (indexed_ > 0 && list[indexed_ - 1].get() != last_)) {
      indexed_ = kStale;
      return;
    }
    size_t pos = list.size() - 1;
    auto [it, added] = map_.try_emplace(list[pos]->ID, pos);
    if (!added) {
      it->second = pos;
      duplicates_ = true;
    }
    Indexed(list);
  }

  // The list erased the entry with this ID at pos; the entries behind it moved up by one.
  void Erased(const List& list, size_t pos, int32_t id) const {
    if (duplicates_ || indexed_ != list.size() + 1 ||
        (pos < list.size() && list.back().get() != last_)) {
      indexed_ = kStale;
      return;
    }
    map_.erase(id);
    for (size_t i = pos; i < list.size(); ++i) map_[list[i]->ID] = i;
    Indexed(list);
  }

  // The list dropped every entry.
  void Cleared() const {
    map_.clear();
    duplicates_ = false;
    indexed_ = 0;
    last_ = nullptr;
  }

private:
  static constexpr size_t kStale = SIZE_MAX;

  bool Current(const List& list) const {
    return indexed_ == list.size() && (list.empty() || list.back().get() == last_);
  }
  void Indexed(const List& list) const {
    indexed_ = list.size();
    last_ = list.empty() ? nullptr : list.back().get();
  }

  void Rebuild(const List& list) const {
    map_.clear();
    map_.reserve(list.size());
    duplicates_ = false;
    for (size_t i = 0; i < list.size(); ++i) {
      auto [it, added] = map_.try_emplace(list[i]->ID, i);
      if (!added) {
        it->second = i;
        duplicates_ = true;
      }
    }
    Indexed(list);
  }

  mutable std::unordered_map<int32_t, size_t> map_;
  mutable size_t indexed_ = kStale;
  mutable const Entry* last_ = nullptr;
  mutable bool duplicates_ = false;
};
