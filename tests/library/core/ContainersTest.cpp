/*
 * Checks the core containers through their public calls: how they grow, what they give when empty
 * or out of range, and who deletes the items. The pointer containers hold Tracked objects, whose
 * destructor writes its id to a shared log, so each test reads deletions and their order from that
 * log. The hash map tests choose integer keys whose remainders by the table size are known, which
 * makes slot positions, probing and rehashing visible. The prime search is tested apart, because
 * its results are the table sizes the map grows through.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library/core/Array.h"
#include "library/core/HashMap.h"
#include "library/core/List.h"

namespace QEL {
namespace {

// Counts destructions so that ownership rules show.
struct Tracked {
  // The log is borrowed: it must outlive the object, since the destructor still writes to it.
  explicit Tracked(int id, std::vector<int>* log) : id(id), log(log) {}
  virtual ~Tracked() { log->push_back(id); }
  // Adding 100 tells a clone from its original in the log: a clone of 5 carries 105. The clone
  // writes to the same log, and the caller owns it.
  Tracked* Clone() const { return new Tracked(id + 100, log); }
  int id;
  std::vector<int>* log;
};

TEST(List, AppendsAtTheTailAndFallsBackToOneSharedDefault) {
  List<int> list;
  for (int i = 1; i <= 3; ++i) ASSERT_TRUE(list.Add(i * 10));
  EXPECT_EQ(list.GetCount(), 3);
  EXPECT_EQ(list.GetHead()->value, 10);
  EXPECT_EQ(list.GetTail()->value, 30);
  EXPECT_EQ(list.GetNode(1)->value, 20);
  // With three items, -1 and 3 are both out of range and give the very same node, whose value is
  // 0. A caller can't tell this node from a real item holding 0.
  EXPECT_EQ(list.GetNode(-1), list.GetNode(3));
  EXPECT_EQ(list.GetNode(-1)->value, 0);
  list.Clear();
  EXPECT_EQ(list.GetHead(), nullptr);
  EXPECT_EQ(list.GetTail(), nullptr);
  EXPECT_EQ(list.GetCount(), 0);
  ASSERT_TRUE(list.Add(5));
  EXPECT_EQ(list.GetHead(), list.GetTail());
}

TEST(ListPtr, RemoveUnlinksWithoutDeletingAndKeepsTheTail) {
  std::vector<int> deleted;
  auto* a = new Tracked(1, &deleted);
  auto* b = new Tracked(2, &deleted);
  auto* c = new Tracked(3, &deleted);
  {
    ListPtr<Tracked> list;
    // A null item is not stored: four calls to Add leave a count of 3.
    list.Add(nullptr);
    list.Add(a);
    list.Add(b);
    list.Add(c);
    EXPECT_EQ(list.GetCount(), 3);
    // Taking out the last item must move the tail back to b; a tail left on c's node would break
    // the next Add.
    EXPECT_TRUE(list.Remove(c));
    EXPECT_EQ(list.GetTail()->item, b);
    EXPECT_FALSE(list.Remove(c));
    EXPECT_FALSE(list.Remove(nullptr));
    EXPECT_TRUE(list.Remove(a));
    EXPECT_EQ(list.GetHead()->item, b);
    EXPECT_EQ(list.GetTail()->item, b);
    EXPECT_TRUE(list.Remove(b));
    EXPECT_EQ(list.GetHead(), nullptr);
    EXPECT_EQ(list.GetTail(), nullptr);
    EXPECT_EQ(list.GetCount(), 0);
    // Remove hands the objects back undeleted, which is why the same three pointers can be added
    // again below.
    EXPECT_TRUE(deleted.empty());

    list.Add(a);
    list.Add(b);
    list.Add(c);
    EXPECT_TRUE(list.RemoveAndDelete(b));
    EXPECT_EQ(deleted, std::vector<int>{2});
    // The object is gone by now, so the search may compare the address but must not look inside
    // it.
    EXPECT_FALSE(list.RemoveAndDelete(b));
    EXPECT_EQ(list.GetHead()->next, list.GetTail());
  }
  // The list's destructor deletes what is left in list order: 1 and 3 follow the 2 that was
  // deleted earlier.
  EXPECT_EQ(deleted, (std::vector<int>{2, 1, 3}));
}

TEST(Stack, PopsInReverseOrderAndGivesTheDefaultWhenEmpty) {
  Stack<std::string> stack;
  EXPECT_EQ(stack.Pop(), "");
  // A Pop on an empty stack must not take the count below zero.
  EXPECT_EQ(stack.GetCount(), 0);
  ASSERT_TRUE(stack.Push("a"));
  ASSERT_TRUE(stack.Push("b"));
  EXPECT_EQ(stack.GetCount(), 2);
  EXPECT_EQ(stack.Pop(), "b");
  EXPECT_EQ(stack.Pop(), "a");
  EXPECT_EQ(stack.Pop(), "");
  EXPECT_EQ(stack.GetCount(), 0);
}

TEST(Array, GrowsByHalfWithAFloorOfSixteen) {
  Array<int> array;
  std::vector<int> capacities;
  // A growth adds half the capacity, rounded down: 81 + 40 = 121, then 121 + 60 = 181. The 272nd
  // item is the first that doesn't fit in 271, so it brings the last step to 406.
  for (int i = 0; i < 272; ++i) {
    ASSERT_TRUE(array.Add(i));
    if (capacities.empty() || capacities.back() != array.GetCapacity()) capacities.push_back(array.GetCapacity());
  }
  EXPECT_EQ(capacities, (std::vector<int>{16, 24, 36, 54, 81, 121, 181, 271, 406}));
  for (int i = 0; i < 272; ++i) ASSERT_EQ(array[i], i);
  array.FreeStorage();
  EXPECT_EQ(array.GetItems(), nullptr);
  EXPECT_EQ(array.GetCapacity(), 0);
  EXPECT_EQ(array.GetCount(), 0);
}

TEST(Array, AFixedCapacityArrayReportsAndStillGrows) {
  Array<int> array;
  ASSERT_TRUE(array.Reserve(2));
  array.SetFixedCapacity(true);
  array.Add(1);
  array.Add(2);
  // Growing past a fixed capacity still succeeds but prints a message, which is caught here to be
  // checked.
  testing::internal::CaptureStderr();
  EXPECT_TRUE(array.Add(3));
  std::string output = testing::internal::GetCapturedStderr();
  EXPECT_NE(output.find("Should not happen"), std::string::npos);
  // Half more than 2 would be 3, so the floor of 16 decides.
  EXPECT_EQ(array.GetCapacity(), 16);
  EXPECT_EQ(array[2], 3);
  array.FreeStorage();
  EXPECT_TRUE(array.IsFixedCapacity());
}

TEST(ArrayPtr, OwnsItemsAndClonesOnCopy) {
  std::vector<int> deleted;
  ArrayPtr<Tracked> array;
  // Unlike the list of pointers, this array keeps a null as an item, so 17 entries are stored and
  // the capacity goes from 16 to 24.
  for (int i = 0; i < 17; ++i) ASSERT_TRUE(array.Add(i == 3 ? nullptr : new Tracked(i, &deleted)));
  EXPECT_EQ(array.GetCapacity(), 24);

  ArrayPtr<Tracked> copy;
  copy.Add(new Tracked(99, &deleted));
  ASSERT_TRUE(copy.CopyFrom(array));
  // CopyFrom deletes what the target held before, here 99, and leaves the source's objects alone.
  EXPECT_EQ(deleted, std::vector<int>{99});
  EXPECT_EQ(copy.GetCount(), 17);
  EXPECT_EQ(copy.GetCapacity(), 24);
  EXPECT_EQ(copy[3], nullptr);
  EXPECT_EQ(copy[5]->id, 105);
  EXPECT_NE(copy[5], array[5]);

  Tracked* fifth = array[5];
  EXPECT_TRUE(array.DeleteItem(fifth));
  EXPECT_FALSE(array.DeleteItem(fifth));
  EXPECT_EQ(array.GetCount(), 16);
  // The items behind the deleted one move down by one, so index 5 now holds id 6.
  EXPECT_EQ(array[5]->id, 6);

  deleted.clear();
  array.DeleteAll();
  // Of 17 entries one was null and one was already deleted, which leaves 15 destructions.
  EXPECT_EQ(deleted.size(), 15u);
  EXPECT_EQ(array.GetCapacity(), 0);

  Tracked* borrowed = copy[0];
  ArrayPtr<Tracked> view;
  view.Add(borrowed);
  // Both arrays hold the same pointer here. Letting go of the storage without deleting keeps it
  // from being deleted twice, once by each array.
  view.ReleaseStorage();
  EXPECT_EQ(view.GetCount(), 0);
  EXPECT_EQ(copy[0]->id, 100);
}

TEST(NextPrime, SmallestOddPrimeAtLeastTheArgument) {
  // Even 2 gives 3, so a result is always odd. 74 and 158 are twice the table sizes 37 and 79, and
  // give the next sizes 79 and 163.
  struct Case {
    int n, expected;
  } cases[] = {{-5, 3}, {0, 3}, {2, 3}, {3, 3}, {4, 5}, {9, 11}, {37, 37}, {74, 79}, {158, 163}, {5470, 5471}};
  for (const Case& c : cases) EXPECT_EQ(NextPrime(c.n), c.expected) << c.n;
}

struct Value {
  int id;
};

TEST(HashMap, RehashesPastHalfFullAndKeepsEveryKey) {
  HashMap<Value> map;
  // The map keeps pointers into this vector, so it gets its full size at once and must not grow
  // later.
  std::vector<Value> values(400);
  EXPECT_EQ(map.GetSize(), 37);
  for (int i = 0; i < 18; ++i) ASSERT_TRUE(map.Insert(i * 7, &values[i]));
  EXPECT_EQ(map.GetSize(), 37);
  // Half of 37 is 18.5: eighteen entries fit, and the nineteenth makes the table grow to the first
  // prime from 74 on.
  ASSERT_TRUE(map.Insert(18 * 7, &values[18]));
  EXPECT_EQ(map.GetSize(), 79);
  std::vector<int> sizes{79};
  for (int i = 19; i < 400; ++i) {
    ASSERT_TRUE(map.Insert(i * 7, &values[i]));
    if (sizes.back() != map.GetSize()) sizes.push_back(map.GetSize());
  }
  EXPECT_EQ(sizes, (std::vector<int>{79, 163, 331, 673, 1361}));
  for (int i = 0; i < 400; ++i) ASSERT_EQ(map.Find(i * 7), &values[i]) << i;
  EXPECT_EQ(map.Find(3), nullptr);
  EXPECT_EQ(map.GetUsed(), 400);
}

TEST(HashMap, CollidingKeysProbeAndSurviveRemoval) {
  HashMap<Value> map;
  Value five{5}, fortyTwo{42}, other{1};
  ASSERT_TRUE(map.Insert(5, &five));
  ASSERT_TRUE(map.Insert(42, &fortyTwo));
  // 5, 42 and 79 all leave 5 when divided by 37. The probe steps away from the home slot by
  // squares: 42 lands on 5 + 1 and 79 on 5 + 4.
  EXPECT_EQ(map.GetSlot(5).key, 5);
  EXPECT_EQ(map.GetSlot(6).key, 42);
  ASSERT_TRUE(map.Insert(79, &other));
  EXPECT_EQ(map.GetSlot(9).key, 79);

  // A key in use is refused, and its first value stays.
  EXPECT_FALSE(map.Insert(42, &other));
  EXPECT_EQ(map.Find(42), &fortyTwo);

  EXPECT_TRUE(map.Remove(5));
  EXPECT_FALSE(map.Remove(5));
  EXPECT_EQ(map.Find(5), nullptr);
  // The emptied slot 5 is marked as deleted rather than free, so the probes for 42 and 79 still
  // pass over it. GetCount includes such slots, GetUsed leaves them out.
  EXPECT_EQ(map.Find(42), &fortyTwo);
  EXPECT_EQ(map.Find(79), &other);
  EXPECT_EQ(map.GetCount(), 3);
  EXPECT_EQ(map.GetUsed(), 2);
  ASSERT_TRUE(map.Insert(5, &other));
  EXPECT_EQ(map.GetSlot(5).state, HashMap<Value>::InUse);
  EXPECT_EQ(map.GetCount(), 4);
  EXPECT_EQ(map.Find(5), &other);
}

TEST(HashMap, RehashDropsDeletedSlots) {
  HashMap<Value> map;
  std::vector<Value> values(19);
  for (int i = 0; i < 18; ++i) map.Insert(i, &values[i]);
  for (int i = 0; i < 10; ++i) map.Remove(i);
  EXPECT_EQ(map.GetCount(), 18);
  EXPECT_EQ(map.GetUsed(), 8);
  // The 18 counted slots, not the 8 live ones, trigger the rehash. Only live entries move to the
  // new table: 8 plus the new one make 9.
  map.Insert(100, &values[18]);
  EXPECT_EQ(map.GetSize(), 79);
  EXPECT_EQ(map.GetCount(), 9);
  EXPECT_EQ(map.GetUsed(), 9);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(map.Find(i), nullptr);
  for (int i = 10; i < 18; ++i) EXPECT_EQ(map.Find(i), &values[i]);
}

TEST(HashMap, GetValuesListsEntriesInSlotOrder) {
  HashMap<Value> map;
  Array<Value*>* none = map.GetValues();
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(none->GetCount(), 0);
  // The caller owns the returned array, even an empty one, but not the values it points to.
  delete none;

  Value a{1}, b{2}, c{3};
  map.Insert(30, &a);
  map.Insert(2, &b);
  map.Insert(40, &c);
  map.Remove(2);
  Array<Value*>* values = map.GetValues();
  ASSERT_EQ(values->GetCount(), 2);
  // Key 40 sits in slot 3, ahead of key 30 in slot 30; the removed key 2 is skipped.
  EXPECT_EQ((*values)[0], &c);
  EXPECT_EQ((*values)[1], &a);
  delete values;
}

TEST(HashMap, NegativeKeysUseTheirMagnitude) {
  HashMap<Value> map;
  Value a{1}, b{2};
  ASSERT_TRUE(map.Insert(-5, &a));
  ASSERT_TRUE(map.Insert(5, &b));
  // Both keys start at slot 5, but they are compared with their sign, so they remain two entries.
  EXPECT_EQ(map.GetSlot(5).key, -5);
  EXPECT_EQ(map.Find(-5), &a);
  EXPECT_EQ(map.Find(5), &b);
}

}  // namespace
}  // namespace QEL
