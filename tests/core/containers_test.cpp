// Containers: ZVECTOR, ZMAP, ZPAIR, ZLIST and ZOLIST.
//
// Sections: ZVECTOR growth and reads; ZVECTOR insert, set and delete;
// ZVECTOR ownership; ZMAP; ZLIST; ZOLIST.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "ZLIST.h"
#include "ZMAP.h"
#include "ZPAIR.h"
#include "ZVECTOR.h"

namespace {

// Counts live instances so ownership rules show up as numbers.
struct Tracked {
  // Shared by all tests in the program. Only the default constructor counts up, so the tests hand
  // Tracked around by pointer; a copy would be counted down without having been counted up.
  static inline int alive = 0;
  Tracked() { ++alive; }
  virtual ~Tracked() { --alive; }
};

struct TrackedFixture : ::testing::Test {
  // Resets the count, so objects left over from an earlier test do not shift the numbers of this
  // one.
  void SetUp() override { Tracked::alive = 0; }
};

// Reads by size and Get, so slots stored beyond the content do not appear in the result.
template <class T>
std::vector<T> Contents(const ZVECTOR<T>& v) {
  std::vector<T> out;
  for (uint32_t i = 0; i < v.GetSize(); ++i) out.push_back(v.Get(i));
  return out;
}

template <class T>
std::vector<T> Contents(const ZLIST<T>& list) {
  std::vector<T> out;
  for (ZLISTDATA<T>* node = list.GetFirst(); node; node = node->next) out.push_back(node->data);
  return out;
}

// Walks the list backwards so a broken previous link shows up.
template <class T>
std::vector<T> ContentsBackwards(const ZLIST<T>& list) {
  std::vector<T> out;
  // Inserting each value at the front restores list order, so the result can be compared directly
  // with Contents.
  for (ZLISTDATA<T>* node = list.GetLast(); node; node = node->previous) out.insert(out.begin(), node->data);
  return out;
}

// ---------------------------------------------------------------------------
// ZVECTOR growth and reads

TEST(ZVECTOR, NewVectorIsEmptyWithoutArray) {
  ZVECTOR<int> v;
  EXPECT_EQ(v.GetSize(), 0u);
  EXPECT_TRUE(v.IsEmpty());
  // No array exists until something is added, yet the reads below still answer with zero.
  EXPECT_EQ(v.GetData(), nullptr);
  EXPECT_EQ(v.Get(0), 0);
  EXPECT_EQ(v.GetLast(), 0);
  EXPECT_TRUE(v.DeleteAll());  // nothing was ever allocated
}

TEST(ZVECTOR, GrowsByTenSlotsThenDoublesKeepingOrder) {
  ZVECTOR<int> v;
  v.Add(0);
  EXPECT_EQ(v.GetCapacity(), 10u);
  for (int i = 1; i < 10; ++i) v.Add(i);
  EXPECT_EQ(v.GetCapacity(), 10u);
  // The eleventh value no longer fits into the first ten slots. At this size adding the step and
  // doubling give the same result, 20.
  v.Add(10);
  EXPECT_EQ(v.GetCapacity(), 20u);
  EXPECT_EQ(Contents(v), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  EXPECT_EQ(v.GetLast(), 10);

  // Past the first step the array doubles, so a long list is copied a few
  // dozen times, not once every ten appends.
  std::vector<uint32_t> capacities;
  for (int i = 11; i < 100000; ++i) {
    v.Add(i);
    // Records a capacity only when it changes. The vector already holds 11 values here, so the
    // first entry is 20.
    if (capacities.empty() || capacities.back() != v.GetCapacity()) capacities.push_back(v.GetCapacity());
  }
  EXPECT_EQ(std::vector<uint32_t>(capacities.begin(), capacities.begin() + 4), (std::vector<uint32_t>{20, 40, 80, 160}));
  EXPECT_EQ(capacities.size(), 14u);  // 20, 40, ... 163840 = 20 x 2^13
  // The last doubling is needed because 81920 slots are fewer than 100000.
  EXPECT_EQ(v.GetCapacity(), 163840u);
  EXPECT_EQ(v.Get(99999), 99999);

  // A step larger than the array still wins, and Insert grows alike.
  ZVECTOR<int> stepped;
  stepped.SetGrowthStep(100);
  // Inserting at 0 reverses the order, so 100 ends up first and 0 last. The 101st value forces the
  // growth from 100 to 200.
  for (int i = 0; i < 101; ++i) stepped.Insert(0, i);
  EXPECT_EQ(stepped.GetCapacity(), 200u);
  EXPECT_EQ(stepped.Get(0), 100);
  EXPECT_EQ(stepped.GetLast(), 0);
}

TEST(ZVECTOR, GrowthStepZeroBecomesOneAndAliasMatches) {
  ZVECTOR<int> v;
  // A step of 0 would never make room, so steps below 1 are raised to 1. Two appends then take the
  // capacity to 1 and 2.
  v.SetGrowthStep(0);
  EXPECT_EQ(v.GetGrowthStep(), 1);
  v.SetGrowthStep(-5);
  EXPECT_EQ(v.GetGrowthStep(), 1);
  v.Add(1);
  v.Add(2);
  EXPECT_EQ(v.GetCapacity(), 2u);

  ZVECTOR<int> big;
  // SetStep is a second name for SetGrowthStep, seen here by the first array having 100 slots.
  big.SetStep(100);
  big.Add(7);
  EXPECT_EQ(big.GetCapacity(), 100u);
}

TEST(ZVECTOR, CapacityConstructorReservesWithoutContent) {
  ZVECTOR<float> v(25);
  EXPECT_EQ(v.GetCapacity(), 25u);
  EXPECT_EQ(v.GetSize(), 0u);
  // Filling exactly the 25 reserved slots must not trigger a growth.
  for (int i = 0; i < 25; ++i) v.Add(1.5f);
  EXPECT_EQ(v.GetCapacity(), 25u);
}

TEST(ZVECTOR, ReadsOutOfRangeGiveTheZeroValue) {
  ZVECTOR<int*> pointers;
  int x = 0;
  pointers.Add(&x);
  EXPECT_EQ(pointers.Get(1), nullptr);
  // -1 is what Find answers for an absent value; as an unsigned index it becomes the largest
  // uint32_t and must read as out of range, not wrap round.
  EXPECT_EQ(pointers.Get(static_cast<uint32_t>(-1)), nullptr);

  ZVECTOR<std::string> texts;
  texts.Add("one");
  EXPECT_EQ(texts.Get(1), "");
  EXPECT_EQ(texts.Get(static_cast<uint32_t>(-1)), "");

  ZVECTOR<double> doubles;
  doubles.Add(2.5);
  EXPECT_EQ(doubles.Get(1), 0.0);
  ZVECTOR<bool> flags;
  flags.Add(true);
  EXPECT_FALSE(flags.Get(1));
}

TEST(ZVECTOR, GetItemIsFastGet) {
  ZVECTOR<int> v;
  v.Add(4);
  // GetItem returns a reference to the slot itself, so it can be assigned through, unlike the
  // value Get hands out.
  v.GetItem(0) = 9;
  EXPECT_EQ(v.FastGet(0), 9);
  EXPECT_EQ(&v.GetItem(0), &v.FastGet(0));
}

// ---------------------------------------------------------------------------
// ZVECTOR insert, set and delete

TEST(ZVECTOR, DuplicatesAreFoundAndDeletedLowestFirst) {
  ZVECTOR<int> v;
  for (int x : {5, 7, 5, 7}) v.Add(x);
  EXPECT_EQ(v.Find(7), 1);
  // Only the match at index 1 goes and the later 7 stays. Remove, used below, behaves the same
  // way.
  EXPECT_TRUE(v.Delete(7));
  EXPECT_EQ(Contents(v), (std::vector<int>{5, 5, 7}));
  EXPECT_TRUE(v.Remove(5));
  EXPECT_EQ(Contents(v), (std::vector<int>{5, 7}));
  EXPECT_FALSE(v.Delete(42));
  EXPECT_EQ(Contents(v), (std::vector<int>{5, 7}));
  EXPECT_EQ(v.Find(42), -1);
}

TEST(ZVECTOR, InsertCases) {
  // The full-array case starts with ten values, the size of the first array, so Insert has to grow
  // and open a gap at index 3 in the same call.
  struct Case {
    const char* name;
    std::vector<int> start;
    uint32_t index;
    std::vector<int> expected;
  };
  const std::vector<Case> cases = {
      {"empty ignores the index", {}, 7, {99}},
      {"past the end appends", {1, 2}, 5, {1, 2, 99}},
      {"at the end appends", {1, 2}, 2, {1, 2, 99}},
      {"at zero moves all up", {1, 2, 3}, 0, {99, 1, 2, 3}},
      {"in the middle", {1, 2, 3}, 1, {1, 99, 2, 3}},
      {"full array grows", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 3, {0, 1, 2, 99, 3, 4, 5, 6, 7, 8, 9}},
  };
  for (const Case& c : cases) {
    ZVECTOR<int> v;
    for (int x : c.start) v.Add(x);
    EXPECT_TRUE(v.Insert(c.index, 99)) << c.name;
    EXPECT_EQ(Contents(v), c.expected) << c.name;
    // A size above the capacity would mean that Insert wrote past the array.
    EXPECT_LE(v.GetSize(), v.GetCapacity()) << c.name;
  }
}

TEST(ZVECTOR, InsertOnEmptyGoesThroughVirtualAdd) {
  // Overrides Add to count the calls that reach it. A subclass doing this sees the first insertion
  // into an empty vector but not later ones, so it cannot rely on Add to notice each new element.
  struct Counting : ZVECTOR<int> {
    int adds = 0;
    bool Add(const int& value) override {
      ++adds;
      return ZVECTOR<int>::Add(value);
    }
  };
  Counting v;
  v.Insert(3, 1);
  EXPECT_EQ(v.adds, 1);
  v.Insert(0, 2);  // not empty: stores directly
  EXPECT_EQ(v.adds, 1);
}

TEST(ZVECTOR, SetPastCapacityGrowsToIndexPlusOneWithoutCounting) {
  ZVECTOR<int> v;
  v.Add(1);
  v.Add(2);
  // Two appends left 10 slots. Index 14 needs 15, and the array grows to exactly that rather than
  // doubling to 20.
  EXPECT_TRUE(v.Set(14, 77));
  EXPECT_EQ(v.GetCapacity(), 15u);
  // Set never raises the count, so Get, Find and Delete do not see slot 14; FastGet, which is not
  // held to the count, does.
  EXPECT_EQ(v.GetSize(), 2u);
  EXPECT_EQ(v.Get(14), 0);
  EXPECT_EQ(v.Find(77), -1);
  EXPECT_FALSE(v.Delete(77));
  EXPECT_EQ(v.FastGet(14), 77);
  EXPECT_EQ(Contents(v), (std::vector<int>{1, 2}));

  EXPECT_TRUE(v.Set(0, 5));  // inside the content: visible
  EXPECT_EQ(v.Get(0), 5);
}

TEST(ZVECTOR, SetAtTheLastIndexIsRefused) {
  ZVECTOR<int> v;
  // Index plus one would wrap to 0 for this index, so the call has to refuse before it sizes an
  // array.
  EXPECT_FALSE(v.Set(UINT32_MAX, 1));
  EXPECT_EQ(v.GetData(), nullptr);
}

TEST(ZVECTOR, DeleteIndex) {
  ZVECTOR<std::string> v;
  for (const char* s : {"a", "b", "c"}) v.Add(s);
  EXPECT_TRUE(v.DeleteIndex(2));  // the last one: only the count drops
  EXPECT_EQ(Contents(v), (std::vector<std::string>{"a", "b"}));
  // Deleting in front moves the rest down: "b" goes from index 1 to 0, which makes index 1 out of
  // range below.
  EXPECT_TRUE(v.DeleteIndex(0));
  EXPECT_EQ(Contents(v), (std::vector<std::string>{"b"}));
  EXPECT_FALSE(v.DeleteIndex(1));
  EXPECT_FALSE(v.DeleteIndex(static_cast<uint32_t>(-1)));
  EXPECT_EQ(v.GetSize(), 1u);
}

TEST(ZVECTOR, ResizeBelowCountKeepsTheFirstElements) {
  ZVECTOR<int> v;
  for (int i = 0; i < 6; ++i) v.Add(i);
  // Sets the capacity to exactly 3 and drops the values that no longer fit.
  v.Resize(3);
  EXPECT_EQ(v.GetCapacity(), 3u);
  EXPECT_EQ(Contents(v), (std::vector<int>{0, 1, 2}));
  v.Add(3);  // the next growth works from the reduced count
  EXPECT_EQ(Contents(v), (std::vector<int>{0, 1, 2, 3}));
  // Resizing to nothing releases the array as well, so GetData is null again.
  v.Resize(0);
  EXPECT_EQ(v.GetSize(), 0u);
  EXPECT_EQ(v.GetData(), nullptr);
}

TEST(ZVECTOR, AddingItsOwnElementWhileGrowingIsSafe) {
  ZVECTOR<std::string> v;
  // With a step of 1 the array is full after the first value, so the next append must reallocate
  // while its argument still refers into the old array.
  v.SetGrowthStep(1);
  // The text lives on the heap, so a read from a released string would show up instead of finding
  // the characters still inside the old slot.
  v.Add("first element, long enough to live on the heap");
  v.Add(v.FastGet(0));  // the array is reallocated under the reference
  v.Insert(0, v.FastGet(1));
  // Index 5 is beyond both the content and the four slots present, so this grows the array once
  // more with an argument taken from it.
  v.Set(5, v.FastGet(0));
  EXPECT_EQ(v.Get(0), "first element, long enough to live on the heap");
  EXPECT_EQ(v.Get(2), "first element, long enough to live on the heap");
  EXPECT_EQ(v.FastGet(5), "first element, long enough to live on the heap");
}

TEST(ZVECTOR, CopiesAreIndependent) {
  ZVECTOR<std::string> a;
  a.Add("x");
  ZVECTOR<std::string> b = a;
  b.Add("y");
  // Changes the copy's element in place; a shared array would make the change visible in a.
  b.FastGet(0) = "changed";
  EXPECT_EQ(Contents(a), (std::vector<std::string>{"x"}));
  EXPECT_EQ(Contents(b), (std::vector<std::string>{"changed", "y"}));
  a = b;
  EXPECT_EQ(Contents(a), Contents(b));
  ZVECTOR<std::string> c = std::move(a);
  EXPECT_EQ(c.GetSize(), 2u);
  // The vector moved from is left empty and can still be asked for its size.
  EXPECT_EQ(a.GetSize(), 0u);
}

TEST(ZVECTOR, PairsCompareBothValues) {
  ZVECTOR<ZPAIR<unsigned, unsigned>> cells;
  cells.Add({1, 2});
  cells.Add({2, 1});
  EXPECT_EQ(cells.Find({2, 1}), 1);
  EXPECT_EQ(cells.Find({1, 1}), -1);
  const ZPAIR<unsigned, unsigned> zero = cells.Get(9);
  EXPECT_EQ(zero.first, 0u);
  EXPECT_EQ(zero.second, 0u);
}

// ---------------------------------------------------------------------------
// ZVECTOR ownership

using ZVECTOROwnership = TrackedFixture;

// The vector only borrows the objects it points to. These two are locals, so deleting them through
// the vector would be an error; neither DeleteIndex, DeleteAll nor the destructor may touch them.
TEST_F(ZVECTOROwnership, DestroyingOrEmptyingLeavesObjectsAlive) {
  Tracked a, b;
  {
    ZVECTOR<Tracked*> v;
    v.Add(&a);
    v.Add(&b);
    v.DeleteIndex(0);
    v.DeleteAll();
    v.Add(&a);
  }
  EXPECT_EQ(Tracked::alive, 2);
}

TEST_F(ZVECTOROwnership, DeleteContentsDeletesEachDistinctObjectOnce) {
  ZVECTOR<Tracked*> v;
  auto* a = new Tracked;
  auto* b = new Tracked;
  // The cast gives the list a single element type, which a bare nullptr would prevent. Six entries
  // hold two objects and one null.
  for (Tracked* p : {a, static_cast<Tracked*>(nullptr), b, a, b, a}) v.Add(p);
  EXPECT_EQ(Tracked::alive, 2);
  EXPECT_TRUE(v.DeleteContents());
  EXPECT_EQ(Tracked::alive, 0);
  EXPECT_EQ(v.GetSize(), 0u);
  EXPECT_EQ(v.GetCapacity(), 0u);
  // The array is kept although size and capacity read 0, and its used slots are nulled so that no
  // pointer to a deleted object remains.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(v.GetData()[i], nullptr) << "slot " << i;

  v.Add(new Tracked);  // a fresh growth after emptying
  EXPECT_EQ(v.GetSize(), 1u);
  EXPECT_EQ(v.GetCapacity(), 10u);
  v.DeleteContents();
  EXPECT_EQ(Tracked::alive, 0);
}

TEST_F(ZVECTOROwnership, DeleteContentsOfALongListDeletesEachObjectOnce) {
  // Past the pairwise limit repeats are found through a hash set.
  ZVECTOR<Tracked*> v;
  std::vector<Tracked*> objects;
  for (int i = 0; i < 500; ++i) objects.push_back(new Tracked);
  // Three rounds of 500 plus one null make the 1501 slots checked below.
  for (int round = 0; round < 3; ++round)
    for (Tracked* p : objects) v.Add(p);
  v.Add(nullptr);
  EXPECT_EQ(Tracked::alive, 500);
  EXPECT_TRUE(v.DeleteContents());
  EXPECT_EQ(Tracked::alive, 0);
  for (int i = 0; i < 1501; ++i) ASSERT_EQ(v.GetData()[i], nullptr) << "slot " << i;
}

TEST_F(ZVECTOROwnership, DeleteContentsOfALongRisingListStillFindsALateRepeat) {
  // Pointers in rising address order (records cut in order from one block)
  // cannot repeat, until one goes back down or stays level.
  const struct {
    const char* name;
    // Index of the object added a second time at the end. 40 lies below the last address, and 199
    // is the last object itself, so the address stays equal.
    int repeatOf;  // -1 none
  } cases[] = {{"rising", -1}, {"back down", 40}, {"level", 199}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Tracked*> objects;
    for (int i = 0; i < 200; ++i) objects.push_back(new Tracked);
    // new promises no rising addresses, so the pointers are sorted. std::less gives a total order
    // even for unrelated pointers, which the plain < operator does not.
    std::sort(objects.begin(), objects.end(), std::less<Tracked*>());
    ZVECTOR<Tracked*> v;
    for (Tracked* p : objects) v.Add(p);
    if (c.repeatOf >= 0) v.Add(objects[size_t(c.repeatOf)]);
    EXPECT_TRUE(v.DeleteContents());
    // A repeat that was missed would be deleted twice and leave the count at -1.
    EXPECT_EQ(Tracked::alive, 0);
  }
}

TEST(ZVECTOR, DeleteContentsOfVectorPointersReleasesInnerArrays) {
  ZVECTOR<ZVECTOR<int>*> groups;
  for (int g = 0; g < 3; ++g) {
    auto* inner = new ZVECTOR<int>;
    inner->Add(g);
    groups.Add(inner);
  }
  groups.DeleteContents();  // LeakSanitizer checks that nothing is left
  EXPECT_TRUE(groups.IsEmpty());
}

// ---------------------------------------------------------------------------
// ZSMALLVECTOR: the same vector, its first slots inside the object (the
// sanitizers watch that those are never freed)

TEST(ZSMALLVECTOR, FillsItsOwnSlotsThenGrowsLikeAnyVector) {
  ZSMALLVECTOR<int, 3> small;
  ZVECTOR<int>& v = small;
  EXPECT_EQ(v.GetCapacity(), 3u);
  // Address of the slots inside the object; comparing with it tells when the vector has moved onto
  // the heap.
  const int* own = v.GetData();
  for (int i = 0; i < 3; ++i) v.Add(i);
  EXPECT_EQ(v.GetData(), own);
  v.Add(3);  // past the own slots: onto the heap, by the growth step
  EXPECT_NE(v.GetData(), own);
  // Growth adds the larger of the step and the present capacity: 3 + 10 = 13.
  EXPECT_EQ(v.GetCapacity(), 13u);
  v.Insert(0, -1);
  v.Set(20, 9);  // outside the content
  // The content was -1, 0, 1, 2, 3, so index 2 removes the 1. The 9 in slot 20 is outside the
  // count and stays out of the result.
  EXPECT_TRUE(v.DeleteIndex(2));
  EXPECT_EQ(Contents(v), (std::vector<int>{-1, 0, 2, 3}));
  EXPECT_EQ(v.GetCapacity(), 21u);
  v.DeleteAll();
  // After emptying, GetData is null even for a small vector, so a data pointer taken earlier must
  // not be used any more.
  EXPECT_EQ(v.GetData(), nullptr);
  v.Add(5);
  EXPECT_EQ(Contents(v), (std::vector<int>{5}));
}

TEST(ZSMALLVECTOR, EditsWithinItsOwnSlots) {
  ZSMALLVECTOR<int, 4> small;
  ZVECTOR<int>& v = small;
  EXPECT_TRUE(v.Insert(0, 2));
  EXPECT_TRUE(v.Insert(0, 1));
  EXPECT_TRUE(v.Set(3, 7));  // within the slots, outside the content
  EXPECT_EQ(Contents(v), (std::vector<int>{1, 2}));
  EXPECT_TRUE(v.Delete(1));
  EXPECT_EQ(v.Find(2), 0);
  EXPECT_TRUE(v.Resize(2));  // an exact array of its own from here on
  EXPECT_EQ(v.GetCapacity(), 2u);
  EXPECT_EQ(Contents(v), (std::vector<int>{2}));
}

TEST_F(ZVECTOROwnership, SmallVectorDeleteContentsThenGrows) {
  ZSMALLVECTOR<Tracked*, 2> small;
  ZVECTOR<Tracked*>& v = small;
  auto* a = new Tracked;
  v.Add(a);
  // The same object fills both own slots, so the delete-once rule is checked without any heap
  // array.
  v.Add(a);
  EXPECT_TRUE(v.DeleteContents());
  EXPECT_EQ(Tracked::alive, 0);
  for (int i = 0; i < 3; ++i) v.Add(new Tracked);  // grows from no capacity
  EXPECT_EQ(v.GetSize(), 3u);
  v.DeleteContents();
  EXPECT_EQ(Tracked::alive, 0);
}

// Moves and assignments through the base work on the heap: the own slots
// never change hands.
TEST(ZSMALLVECTOR, MovedOrAssignedThroughTheBase) {
  ZSMALLVECTOR<int, 4> small;
  ZVECTOR<int>& v = small;
  v.Add(1);
  v.Add(2);
  // The elements sit inside small, so their array cannot be handed over; moved must get one of its
  // own. The source ends up empty and accepts new values.
  ZVECTOR<int> moved(std::move(v));
  EXPECT_EQ(Contents(moved), (std::vector<int>{1, 2}));
  EXPECT_NE(moved.GetData(), small.GetData());
  EXPECT_TRUE(v.IsEmpty());
  v.Add(3);
  EXPECT_EQ(Contents(v), (std::vector<int>{3}));

  ZVECTOR<int> target;
  target.Add(9);
  target = std::move(v);
  EXPECT_EQ(Contents(target), (std::vector<int>{3}));
  v.Add(4);
  v = target;  // a copy onto the heap
  EXPECT_EQ(Contents(v), (std::vector<int>{3}));
  // The target receives moved's two values. The vector named target keeps its 3, because v only
  // held a copy of it.
  v = std::move(moved);
  EXPECT_EQ(Contents(v), (std::vector<int>{1, 2}));
  EXPECT_EQ(Contents(target), (std::vector<int>{3}));
}

// ---------------------------------------------------------------------------
// ZMAP

TEST(ZMAP, SameKeyTwiceMakesTwoEntriesAndTheFirstWins) {
  ZMAP<int, int> map;
  // Add does not look for the key first. Get, Find, Set and Delete all work on the first match, so
  // the second entry stays hidden until the first is removed.
  map.Add(4, 40);
  map.Add(4, 41);
  EXPECT_EQ(map.GetSize(), 2u);
  EXPECT_EQ(map.Get(4), 40);
  EXPECT_EQ(map.Find(4), 0);

  EXPECT_TRUE(map.Set(4, 400));  // only the first entry changes
  EXPECT_EQ(map.GetElement(0), 400);
  EXPECT_EQ(map.GetElement(1), 41);

  EXPECT_TRUE(map.Delete(4));  // only the first entry goes
  EXPECT_EQ(map.GetSize(), 1u);
  EXPECT_EQ(map.Get(4), 41);
  EXPECT_TRUE(map.Remove(4));
  EXPECT_TRUE(map.IsEmpty());
  EXPECT_FALSE(map.Delete(4));
}

TEST(ZMAP, SetOnAbsentKeyAppends) {
  ZMAP<unsigned, float> map;
  map.Add(1, 1.0f);
  // Set on a missing key works like Add; the new pair goes to the end, at index 1.
  map.Set(2, 2.0f);
  EXPECT_EQ(map.GetSize(), 2u);
  EXPECT_EQ(map.GetKey(1), 2u);
  EXPECT_EQ(map.GetElement(1), 2.0f);
}

TEST(ZMAP, AbsentKeysGiveTheZeroValue) {
  ZMAP<int, int> ints;
  ZMAP<int, int*> pointers;
  ZMAP<int, float> floats;
  ZMAP<int, bool> flags;
  ZMAP<std::string, std::string> texts;
  ints.Add(1, 5);
  EXPECT_EQ(ints.Get(2), 0);
  EXPECT_EQ(ints.Find(2), -1);
  EXPECT_EQ(pointers.Get(2), nullptr);
  EXPECT_EQ(floats.Get(2), 0.0f);
  EXPECT_FALSE(flags.Get(2));
  EXPECT_EQ(texts.Get("absent"), "");

  EXPECT_EQ(ints.GetKey(1), 0);  // index equal to the size
  EXPECT_EQ(ints.GetElement(1), 0);
  texts.Add("k", "v");
  EXPECT_EQ(texts.GetKey(1), "");
  EXPECT_EQ(texts.GetElement(1), "");
}

TEST(ZMAP, GetOrAddAppendsZeroOnceAndReturnsTheSameSlot) {
  ZMAP<std::string, unsigned> map;
  map.Add("a", 1);
  // Returns a reference to the stored value, appended as zero when the key is missing. No entry is
  // added between taking it and comparing its address below, so the test does not assume that
  // references survive growth.
  unsigned& slot = map.GetOrAdd("b");
  EXPECT_EQ(slot, 0u);
  EXPECT_EQ(map.GetSize(), 2u);
  slot = 7;
  EXPECT_EQ(&map.GetOrAdd("b"), &slot);
  EXPECT_EQ(map.GetSize(), 2u);
  EXPECT_EQ(map.Get("b"), 7u);
  EXPECT_EQ(map.GetOrAdd("a"), 1u);
}

TEST(ZMAP, DeletingTheMiddleEntryKeepsPairsAligned) {
  ZMAP<int, int> map;
  map.Add(1, 100);
  map.Add(2, 200);
  map.Add(3, 100);  // same value as the first entry
  map.Add(4, 200);  // same value as the entry being deleted
  EXPECT_TRUE(map.Delete(2));
  const std::vector<std::pair<int, int>> expected = {{1, 100}, {3, 100}, {4, 200}};
  ASSERT_EQ(map.GetSize(), expected.size());
  // Key and value are read by separate calls. If only the keys had moved up, index 1 would pair
  // key 3 with the deleted entry's 200.
  for (uint32_t i = 0; i < map.GetSize(); ++i) {
    EXPECT_EQ(map.FastGetKey(i), expected[i].first);
    EXPECT_EQ(map.FastGetElement(i), expected[i].second);
  }
}

TEST(ZMAP, TextKeysAreCopiesComparedByCharacters) {
  ZMAP<std::string, unsigned> map;
  std::string key = "group";
  map.Add(key, 3);
  // Changing the caller's string must not reach the key stored in the map.
  key[0] = 'X';
  // The text is built afresh, so a match can only come from comparing characters and not
  // addresses.
  EXPECT_EQ(map.Get(std::string("gr") + "oup"), 3u);
  EXPECT_EQ(map.Get(key), 0u);
}

TEST(ZMAP, PairKeysMatchBothValues) {
  ZMAP<ZPAIR<unsigned, unsigned>, bool> cells;
  cells.Add({2, 3}, true);
  EXPECT_TRUE(cells.Get({2, 3}));
  EXPECT_FALSE(cells.Get({3, 2}));
}

TEST(ZMAP, PointerKeysCompareByIdentity) {
  // Two strings with equal characters at different addresses: as pointer keys they are different.
  std::string a = "same", b = "same";
  ZMAP<std::string*, int> map;
  map.Add(&a, 1);
  EXPECT_EQ(map.Get(&a), 1);
  EXPECT_EQ(map.Get(&b), 0);
}

using ZMAPOwnership = TrackedFixture;

TEST_F(ZMAPOwnership, DeleteAllLeavesValuesAlive) {
  Tracked a, b;
  ZMAP<int, Tracked*> map;
  map.Add(1, &a);
  map.Add(2, &b);
  EXPECT_TRUE(map.DeleteAll());
  EXPECT_TRUE(map.IsEmpty());
  EXPECT_EQ(Tracked::alive, 2);
}

TEST_F(ZMAPOwnership, DeleteElementAndKeyContentsThenDeleteAll) {
  ZMAP<Tracked*, Tracked*> map;
  auto* shared = new Tracked;
  // Three objects in two entries: two keys and one shared value. Deleting the values frees the
  // shared one once, taking the count from 3 to 2.
  map.Add(new Tracked, shared);
  map.Add(new Tracked, shared);  // one value object under two keys
  EXPECT_EQ(Tracked::alive, 3);
  EXPECT_TRUE(map.DeleteElementContents());
  EXPECT_EQ(Tracked::alive, 2);
  EXPECT_EQ(map.GetSize(), 2u);  // keys untouched until DeleteAll
  EXPECT_TRUE(map.DeleteKeyContents());
  EXPECT_EQ(Tracked::alive, 0);
  // Comes last, because it drops the pointers without deleting what they point to; called first,
  // it would leave the objects unreachable.
  EXPECT_TRUE(map.DeleteAll());
  EXPECT_TRUE(map.IsEmpty());
}

// ---------------------------------------------------------------------------
// ZLIST

TEST(ZLIST, IsFirstInFirstOut) {
  ZLIST<int> queue;
  for (int x : {1, 2, 3}) EXPECT_TRUE(queue.Add(x));
  EXPECT_EQ(queue.GetSize(), 3u);
  std::vector<int> drained;
  while (!queue.IsEmpty()) {
    // Reading does not take the element out, so each round needs the DeleteFirst that follows, or
    // the loop would never end.
    drained.push_back(queue.GetFirstElement());
    EXPECT_TRUE(queue.DeleteFirst());
  }
  EXPECT_EQ(drained, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(queue.GetFirst(), nullptr);
  EXPECT_EQ(queue.GetLast(), nullptr);
  EXPECT_EQ(queue.GetFirstElement(), 0);
  EXPECT_FALSE(queue.DeleteFirst());

  queue.Add(4);  // usable again after draining
  EXPECT_EQ(Contents(queue), (std::vector<int>{4}));
}

TEST(ZLIST, DuplicatesRefusedOnlyWhenNotAllowed) {
  ZLIST<int> open;
  EXPECT_TRUE(open.Add(1));
  EXPECT_TRUE(open.Add(1));
  EXPECT_EQ(open.GetSize(), 2u);

  // false forbids duplicates: Add then answers false for a value already listed and leaves the
  // list as it was. The default allows them.
  ZLIST<int> unique(false);
  EXPECT_TRUE(unique.Add(1));
  EXPECT_FALSE(unique.Add(1));
  EXPECT_TRUE(unique.Add(2));
  EXPECT_EQ(Contents(unique), (std::vector<int>{1, 2}));
}

TEST(ZLIST, FindAndRemoveKeepBothDirectionsLinked) {
  ZLIST<int> list;
  for (int x : {10, 20, 30, 20, 40}) list.Add(x);
  EXPECT_EQ(list.Find(20), 1);
  EXPECT_EQ(list.Find(99), -1);
  EXPECT_EQ(list.Get(4), 40);
  EXPECT_EQ(list.Get(5), 0);
  EXPECT_EQ(list.GetNode(5), nullptr);

  EXPECT_TRUE(list.Delete(20));  // the first node holding it
  EXPECT_EQ(Contents(list), (std::vector<int>{10, 30, 20, 40}));
  // The list is 10, 30, 20, 40 at this point, so the calls unlink the tail and then the head,
  // after a middle node went above. Two nodes remain, which makes index 2 out of range.
  EXPECT_TRUE(list.DeleteIndex(3));  // the tail
  EXPECT_TRUE(list.DeleteIndex(0));  // the head
  EXPECT_FALSE(list.DeleteIndex(2));
  EXPECT_FALSE(list.Delete(99));
  EXPECT_EQ(Contents(list), (std::vector<int>{30, 20}));
  // Reading from both ends checks that each unlinking repaired the previous links as well as the
  // next ones.
  EXPECT_EQ(ContentsBackwards(list), Contents(list));
  EXPECT_EQ(list.GetSize(), 2u);
}

using ZLISTOwnership = TrackedFixture;

TEST_F(ZLISTOwnership, DeletePayloadsOnceThenDeleteAllFreesNodes) {
  {
    ZLIST<Tracked*> list;
    // This object sits in two nodes, yet must be deleted once.
    auto* a = new Tracked;
    list.Add(a);
    list.Add(new Tracked);
    list.Add(a);
    EXPECT_TRUE(list.DeletePayloads());
    EXPECT_EQ(Tracked::alive, 0);
    EXPECT_EQ(list.GetSize(), 3u);  // nodes stay until DeleteAll
    // Each node's pointer is nulled along with the deletion, so walking the list afterwards meets
    // no pointer to a dead object.
    for (ZLISTDATA<Tracked*>* node = list.GetFirst(); node; node = node->next) EXPECT_EQ(node->data, nullptr);
    EXPECT_TRUE(list.DeleteAll());
    EXPECT_TRUE(list.IsEmpty());
  }
  Tracked kept;
  {
    ZLIST<Tracked*> list;
    list.Add(&kept);
  }  // the destructor frees nodes only
  EXPECT_EQ(Tracked::alive, 1);
}

// ---------------------------------------------------------------------------
// ZOLIST

// Ascending order; an equal value is refused.
struct Ascending : ZCOMPARATOR<int> {
  // The new item comes first, the listed one second. 1 places the new item before the listed one,
  // 0 refuses it, and -1 moves on to the next node.
  int Compare(int newItem, int listedItem) override {
    if (newItem == listedItem) return 0;
    return newItem < listedItem ? 1 : -1;
  }
};

// Answers a value other than 1, 0 or -1: the walk goes on, so items append.
struct NeverBefore : ZCOMPARATOR<int> {
  int Compare(int, int) override { return 2; }
};

TEST(ZOLIST, InsertsBeforeOnOneRefusesOnZeroAppendsOtherwise) {
  ZOLIST<int, Ascending> list;
  struct Step {
    int value;
    bool accepted;
    std::vector<int> after;
  };
  // Tracing 7 into 1, 5, 9: the answers against 1 and 5 are -1, so the walk goes on; against 9 it
  // is 1, so 7 is linked in before 9.
  const std::vector<Step> steps = {
      {5, true, {5}},           {9, true, {5, 9}},  // walks past the tail: appended
      {1, true, {1, 5, 9}},                         // before the head
      {7, true, {1, 5, 7, 9}},                      // in the middle
      {5, false, {1, 5, 7, 9}},                     // comparator says 0: refused
  };
  for (const Step& s : steps) {
    EXPECT_EQ(list.Add(s.value), s.accepted) << s.value;
    EXPECT_EQ(Contents(list), s.after) << s.value;
    EXPECT_EQ(ContentsBackwards(list), s.after) << s.value;
  }
  EXPECT_EQ(list.GetSize(), 4u);
}

TEST(ZOLIST, AnyOtherAnswerGoesOnAndAddIsVirtual) {
  ZOLIST<int, NeverBefore> list;
  // Adding through the base reference must still run the comparator, so code that knows only ZLIST
  // cannot break the order.
  ZLIST<int>& base = list;
  for (int x : {3, 1, 2}) EXPECT_TRUE(base.Add(x));
  EXPECT_EQ(Contents(list), (std::vector<int>{3, 1, 2}));

  ZOLIST<int, Ascending> sorted;
  ZLIST<int>& sortedBase = sorted;
  for (int x : {3, 1, 2}) sortedBase.Add(x);
  EXPECT_EQ(Contents(sorted), (std::vector<int>{1, 2, 3}));
  EXPECT_TRUE(sorted.Delete(2));  // the base removal keeps it ordered
  // Back between 1 and 3, which also shows that the links are sound after the removal.
  sorted.Add(2);
  EXPECT_EQ(Contents(sorted), (std::vector<int>{1, 2, 3}));
}

}  // namespace
