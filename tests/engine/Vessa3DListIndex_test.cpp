#include <gtest/gtest.h>

#include <map>

#include "engine/Vessa3DDummyActor.h"
#include "engine/Vessa3DLight.h"
#include "engine/Vessa3DListIndex.h"
#include "platform/rtl/random.h"

namespace {

struct Entry {
  int32_t ID;
};
using List = std::vector<std::unique_ptr<Entry>>;

// The look-up the index stands in for: the last entry with the ID.
int32_t Scan(const List& list, int32_t id) {
  for (int32_t i = int32_t(list.size()) - 1; i >= 0; --i)
    if (list[size_t(i)]->ID == id) return i;
  return -1;
}

void Push(List& list, int32_t id) {
  list.push_back(std::make_unique<Entry>(Entry{id}));
}

} // namespace

// Every way the list changes, told or not, answers as the scan does.
TEST(ListIndexTest, AnswersAsTheScanAfterEveryChange) {
  List list;
  TVessa3D_ListIndex<Entry> index;
  auto check = [&](const char* step) {
    for (int32_t id = -1; id <= 12; ++id) EXPECT_EQ(index.Find(list, id), Scan(list, id)) << step;
  };
  check("empty");
  for (int32_t id : {5, 3, 9, 1}) {
    Push(list, id);
    index.Appended(list);
  }
  check("appended");
  Push(list, 7); // filled from outside, untold
  check("pushed from outside");
  list.erase(list.begin() + 1);
  index.Erased(list, 1, 3);
  check("erased in the middle");
  list.erase(list.begin()); // untold, then one more pushed: same length as before
  Push(list, 11);
  check("replaced from outside");
  Push(list, 9); // a duplicate: the last one wins
  index.Appended(list);
  check("duplicate");
  list.erase(list.begin() + int32_t(list.size()) - 1);
  index.Erased(list, list.size(), 9);
  check("duplicate erased");
  std::swap(list[0], list[1]); // moved from outside
  check("swapped");
  list.clear();
  index.Cleared();
  check("cleared");
}

// Told erasures anywhere, many in a row, with appends between them: every look-up between two
// changes answers as the scan does.
TEST(ListIndexTest, RunsOfErasuresAnswerAsTheScan) {
  List list;
  TVessa3D_ListIndex<Entry> index;
  rtl::RandSeed(11);
  int32_t next = 100;
  for (int i = 0; i < 60; ++i) {
    Push(list, next++);
    index.Appended(list);
  }
  for (int step = 0; step < 400; ++step) {
    if (rtl::Random(3) == 0) {
      Push(list, next++);
      index.Appended(list);
    } else if (!list.empty()) {
      // Mostly from the front, as the oldest shots leave the view first.
      const size_t pos = rtl::Random(4) == 0 ? size_t(rtl::Random(int32_t(list.size()))) : 0;
      const int32_t id = list[pos]->ID;
      list.erase(list.begin() + std::ptrdiff_t(pos));
      index.Erased(list, pos, id);
    }
    for (int32_t id = 95; id < next + 2; id += 1 + step % 3)
      ASSERT_EQ(index.Find(list, id), Scan(list, id)) << step << " " << id;
  }
}

// Look-ups from a remembered place answer as the scan through told erasures in front of it,
// appends, duplicates and entries moved from outside, each ID keeping its own place between them.
TEST(ListIndexTest, RememberedPlacesAnswerAsTheScan) {
  List list;
  TVessa3D_ListIndex<Entry> index;
  std::map<int32_t, int32_t> at; // by ID
  rtl::RandSeed(17);
  int32_t next = 100;
  for (int i = 0; i < 80; ++i) {
    Push(list, next++);
    index.Appended(list);
  }
  for (int step = 0; step < 600; ++step) {
    const int32_t op = rtl::Random(10);
    if (op < 3) {
      Push(list, op == 0 ? 100 + rtl::Random(next - 100) : next++); // now and then a duplicate
      index.Appended(list);
    } else if (op < 9 && !list.empty()) {
      const size_t pos = size_t(rtl::Random(int32_t(list.size())));
      const int32_t id = list[pos]->ID;
      list.erase(list.begin() + std::ptrdiff_t(pos));
      index.Erased(list, pos, id);
    } else if (list.size() > 2) {
      std::swap(list[0], list[list.size() / 2]); // untold
    }
    for (int32_t id = 98; id < next + 2; id += 1 + step % 4) {
      auto it = at.try_emplace(id, -1).first;
      ASSERT_EQ(index.Find(list, id, it->second), Scan(list, id)) << step << " " << id;
      EXPECT_EQ(it->second, Scan(list, id));
    }
  }
}

// The lists draw the same IDs as before and find every entry after deletes in the middle.
TEST(ListIndexTest, ListsKeepTheirDrawAndLookUps) {
  rtl::RandSeed(3);
  std::vector<int32_t> expected;
  for (int i = 0; i < 50; ++i) expected.push_back(rtl::Random(999999));
  rtl::RandSeed(3);
  TVessa3D_Lights lights;
  for (int i = 0; i < 50; ++i) lights.AddLight("L", false);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(lights.Items[size_t(i)]->ID, expected[size_t(i)]);
  lights.Delete(10);
  lights.Delete(0);
  lights.Delete(100);
  ASSERT_EQ(lights.Count(), 48);
  for (int32_t i = 0; i < lights.Count(); ++i)
    EXPECT_EQ(lights.IndexOfID(lights.Items[size_t(i)]->ID), i);
  EXPECT_EQ(lights.IndexOfID(expected[10]), -1);

  TVessa3D_DummyActorList dummies;
  for (int i = 0; i < 20; ++i) dummies.Add("D", 0);
  dummies.Delete(5);
  for (int32_t i = 0; i < dummies.Count(); ++i) {
    EXPECT_NE(dummies.Dummies[size_t(i)]->ID, 0);
    EXPECT_EQ(dummies.IndexOfID(dummies.Dummies[size_t(i)]->ID), i);
  }
  dummies.Clear();
  EXPECT_EQ(dummies.IndexOfID(expected[0]), -1);
}

// Puts and removes in random order, with IDs that share home slots, against a reference map.
TEST(ListIndexTest, TableAgreesWithAMapThroughRemovals) {
  TVessa3D_IDTable table;
  table.Clear(0);
  std::map<int32_t, size_t> ref;
  rtl::RandSeed(5);
  for (int step = 0; step < 20000; ++step) {
    int32_t id = rtl::Random(3000) * 1024 - 5000; // many IDs per home slot
    if (rtl::Random(3) == 0) {
      table.Remove(id);
      ref.erase(id);
    } else {
      EXPECT_EQ(table.Put(id, size_t(step)), ref.count(id) == 0);
      ref[id] = size_t(step);
    }
  }
  for (int32_t v = 0; v < 3000; ++v) {
    int32_t id = v * 1024 - 5000;
    auto it = ref.find(id);
    ASSERT_EQ(table.Get(id), it == ref.end() ? -1 : int64_t(it->second)) << id;
  }
}
