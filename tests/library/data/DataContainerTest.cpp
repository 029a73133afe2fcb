/*
 * Checks the container that maps ids to Data values, together with the red-black tree that holds
 * them. Values enter through the typed setters, through Insert or through a record, and leave
 * through getters, Collect or Write. The tree's shape decides the order of the written record, so
 * several tests compare written ids to learn about the tree. Others follow what happens to
 * existing values when ids repeat, kinds change or a container is read, copied or conformed again.
 */
#include "library/data/DataContainer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "library/core/Color.h"
#include "library/core/Matrix.h"
#include "library/core/MemoryStream.h"
#include "library/core/Vector.h"
#include "library/data/IdTree.h"

namespace QEL {
namespace {

// Lists the ids in the order the record holds them. The record starts with an int32 that is
// skipped here, then the number of values, then the values themselves. Reading the values back,
// instead of walking the tree, shows what a later reader will meet.
std::vector<std::int32_t> WrittenIds(const DataContainer& container) {
  MemoryStream stream;
  EXPECT_TRUE(container.Write(stream));
  stream.SetPosition(4);
  std::int32_t count = 0;
  stream.ReadInt32(count);
  std::vector<std::int32_t> ids;
  for (std::int32_t i = 0; i < count; ++i) {
    Data value(false);
    EXPECT_TRUE(value.Read(stream));
    ids.push_back(value.GetId());
  }
  return ids;
}

std::int32_t IdOf(const IdTree<Data>::Node* node) { return node->value->GetId(); }

// Black height of the subtree; fails the test on a red node with a red child or on an
// ordering fault. Rotations may carry an equal id to the left of another, so the order is
// not strict.
std::int32_t CheckRedBlack(const IdTree<Data>::Node* node, std::int32_t low, std::int32_t high) {
  // A missing child counts as one black level, as empty leaves do in a red-black tree.
  if (!node) return 1;
  const std::int32_t id = IdOf(node);
  EXPECT_GE(id, low);
  EXPECT_LE(id, high);
  if (node->colour == IdTree<Data>::kRed) {
    EXPECT_FALSE(node->left && node->left->colour == IdTree<Data>::kRed);
    EXPECT_FALSE(node->right && node->right->colour == IdTree<Data>::kRed);
  }
  // The limits narrow on the way down but include the parent's own id, so an equal id is accepted
  // on either side.
  const std::int32_t left = CheckRedBlack(node->left, low, id);
  const std::int32_t right = CheckRedBlack(node->right, id, high);
  EXPECT_EQ(left, right);
  // Either side could be returned, since the check above reports a difference between them.
  return left + (node->colour == IdTree<Data>::kBlack ? 1 : 0);
}

// Puts a new value straight into the tree. The typed setters would change an existing entry in
// place and refuse negative ids, so repeated and negative ids need this way in.
void InsertRaw(DataContainer& container, std::int32_t id) {
  Data* value = new Data(id);
  value->SetId(id);
  value->SetOwner(&container);
  ASSERT_TRUE(container.Insert(value));
}

TEST(IdTreeTest, InsertionOrderDecidesTheWrittenOrder) {
  struct Case {
    std::vector<std::int32_t> inserted;
    std::vector<std::int32_t> written;
  };
  // Values are written left subtree first, then right, then the parent. Inserting 1 to 5 leaves 2
  // at the root with 1 on its left and 4 on its right, above 3 and 5, which gives 1, 3, 5, 4, 2.
  // The first three rows end in the same balanced tree whatever the order of insertion.
  const std::vector<Case> cases = {
      {{1, 2, 3}, {1, 3, 2}},
      {{3, 2, 1}, {1, 3, 2}},
      {{2, 1, 3}, {1, 3, 2}},
      {{1, 2, 3, 4, 5}, {1, 3, 5, 4, 2}},
  };
  for (const Case& c : cases) {
    DataContainer container(u"", -1);
    for (std::int32_t id : c.inserted) container.SetInt32(id, id);
    EXPECT_EQ(WrittenIds(container), c.written);
  }
}

TEST(IdTreeTest, StaysBalancedWithRepeatedIds) {
  DataContainer container(u"", -1);
  std::uint32_t seed = 12345;
  for (std::int32_t i = 0; i < 2000; ++i) {
    // A fixed generator makes the same sequence on each run and platform; the unsigned
    // multiplication wraps by definition. With 300 possible ids, 2000 draws must repeat many of
    // them.
    seed = seed * 1103515245u + 12345u;
    InsertRaw(container, static_cast<std::int32_t>((seed >> 8) % 300));
  }
  const IdTree<Data>& tree = container.GetEntries();
  ASSERT_NE(tree.GetRoot(), nullptr);
  EXPECT_EQ(tree.GetRoot()->colour, IdTree<Data>::kBlack);
  const std::int32_t height = CheckRedBlack(tree.GetRoot(), INT32_MIN, INT32_MAX);
  EXPECT_LE(height, 2 * 12);
  // The tree counts one entry beyond the values inserted, while Collect below returns the 2000
  // values alone.
  EXPECT_EQ(tree.GetCount(), 2001);
  Array<Data*> all;
  ASSERT_TRUE(container.Collect(all));
  EXPECT_EQ(all.GetCount(), 2000);
  // The same object twice is refused, wherever rotations have put it.
  for (std::int32_t i = 0; i < all.GetCount(); i += 97) EXPECT_FALSE(container.Insert(all[i]));
  // The refused insertions must not have raised the count either.
  EXPECT_EQ(tree.GetCount(), 2001);
}

TEST(IdTreeTest, IdsBelowTheSentinelStayInTheTree) {
  DataContainer container(u"", -1);
  // Mixes ids below, at and above -1, so that negative ones are compared and rotated like the
  // rest.
  for (std::int32_t id : {-5, -1, 2, -300, 7}) InsertRaw(container, id);
  Array<Data*> all;
  ASSERT_TRUE(container.Collect(all));
  EXPECT_EQ(all.GetCount(), 5);
  // Find does not answer for a negative id even though the value is in the tree, as Collect and
  // the written record show.
  EXPECT_EQ(container.Find(-5), nullptr);
  EXPECT_EQ(container.GetInt32(7), 7);
  EXPECT_EQ(WrittenIds(container).size(), 5u);
}

TEST(IdTreeTest, CopyKeepsTheShapeAndSetsOwners) {
  DataContainer container(u"Name", 0x1500);
  for (std::int32_t id : {5, 1, 9, 3, 7, 2}) container.SetInt32(id, id * 10);
  DataContainer copy(container);
  // Equal order in both records means the copy took over the tree as it stood; inserting the
  // values again in another order could have balanced it differently.
  EXPECT_EQ(WrittenIds(copy), WrittenIds(container));
  EXPECT_EQ(copy.GetName(), String(u"Name"));
  EXPECT_EQ(copy.GetClassId(), 0x1500);
  EXPECT_EQ(copy.GetEntries().GetCount(), container.GetEntries().GetCount());
  Array<Data*> values;
  copy.Collect(values);
  // Copied values must point to the copy; an owner left from the source would refer to the wrong
  // container.
  for (std::int32_t i = 0; i < values.GetCount(); ++i) EXPECT_EQ(values[i]->GetOwner(), &copy);
  EXPECT_EQ(copy.GetInt32(9), 90);
}

TEST(DataContainerTest, GettersAnswerZeroDefaults) {
  DataContainer container(u"", -1);
  container.SetInt32(1, 5);
  container.SetString(2, u"text");
  // An integer, a string, a missing id and a negative one: the getters below have to answer the
  // same default for each of them.
  for (std::int32_t id : {1, 2, 99, -1}) {
    SCOPED_TRACE(id);
    // The getter returns a reference even when nothing matches, so it needs a default object that
    // outlives the call.
    const Vector& v = container.GetVector(id);
    EXPECT_EQ(v.x + v.y + v.z + v.w, 0.0);
    const Matrix& m = container.GetMatrix(id);
    double sum = 0.0;
    // Squares cannot cancel each other, so a sum of zero means that each element is zero. The
    // default is a zero matrix, not the identity.
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) sum += m.m[r][c] * m.m[r][c];
    EXPECT_EQ(sum, 0.0);
    EXPECT_EQ(container.GetColor(id).alpha, 0.0);
    EXPECT_FALSE(container.GetBool(id));
    // Id 1 holds the integer 5, yet reads 0.0 here: getters answer for their own kind and do not
    // convert.
    EXPECT_EQ(container.GetFloat64(id), 0.0);
    EXPECT_EQ(container.GetArray(id), nullptr);
    EXPECT_EQ(container.GetArrayItem(id, 0), nullptr);
  }
  EXPECT_EQ(container.GetInt32(2), 0);
  EXPECT_TRUE(container.GetString(1).IsEmpty());
}

TEST(DataContainerTest, SettersChangeKindInPlaceAndRefuseNegativeIds) {
  DataContainer container(u"", -1);
  ASSERT_TRUE(container.SetString(7, u"text"));
  Data* before = container.Find(7);
  ASSERT_TRUE(container.SetInt32(7, 3));
  // The entry keeps its address when its kind changes, so pointers obtained earlier remain usable.
  EXPECT_EQ(container.Find(7), before);
  EXPECT_EQ(container.GetInt32(7), 3);
  EXPECT_TRUE(container.GetString(7).IsEmpty());
  EXPECT_FALSE(container.SetInt32(-1, 1));
  EXPECT_FALSE(container.SetString(-5, u"x"));
  EXPECT_EQ(container.Find(-1), nullptr);

  auto* inner = new DataContainer(u"", -1);
  ASSERT_TRUE(container.SetContainer(8, inner));
  // Setting the container that is already held must not destroy it first; the lines below still
  // use it.
  ASSERT_TRUE(container.SetContainer(8, inner));
  EXPECT_EQ(container.GetContainer(8), inner);
  // The owner of a nested container is the value that holds it, not the outer container.
  EXPECT_EQ(inner->GetOwner(), container.Find(8));
}

TEST(DataContainerTest, RoomForTheValuesChangesNothingButWhereTheyLie) {
  // Fewer slots than values, so that the later ones are allocated one by one.
  auto fill = [](DataContainer& container) {
    container.SetInt32(5, 1);
    container.SetString(3, u"text");
    container.SetMatrix(9, Matrix::Identity());
    container.SetVector(1, Vector{1, 2, 3, 1});
    container.SetContainer(7, new DataContainer(u"inner", 4));
    container.SetFloat64(5, 2.5);
    container.SetString(11, u"last");
  };
  DataContainer plain(u"plain", 1), roomy(u"plain", 1);
  // Room for three of the six ids. Both containers have the same name and class id, because these
  // are part of the record compared below.
  roomy.ReserveValues(3);
  fill(plain);
  fill(roomy);
  // Ids 5, 3 and 9 are set first and take the three slots; setting 5 again later changes its kind
  // in place and needs no further one. A distance below three values shows that they lie in one
  // block, in whichever order.
  const auto* first = reinterpret_cast<const unsigned char*>(roomy.Find(5));
  for (std::int32_t id : {3, 9}) {
    const auto* at = reinterpret_cast<const unsigned char*>(roomy.Find(id));
    EXPECT_LT(static_cast<std::size_t>(at > first ? at - first : first - at), 3 * sizeof(Data)) << id;
  }
  MemoryStream a, b;
  ASSERT_TRUE(plain.Write(a));
  ASSERT_TRUE(roomy.Write(b));
  ASSERT_EQ(a.GetSize(), b.GetSize());
  // Where the values lie must not show in the record, so the two are compared byte for byte.
  EXPECT_EQ(std::memcmp(a.GetData(), b.GetData(), static_cast<std::size_t>(a.GetSize())), 0);

  // Taking values after a read, or a copy's, gives the room back first.
  roomy.ReserveValues(2);
  a.SetPosition(0);
  ASSERT_TRUE(roomy.Read(a));
  EXPECT_EQ(roomy.GetFloat64(5), 2.5);
  EXPECT_EQ(roomy.GetString(11), String(u"last"));
  DataContainer copy(u"", -1);
  // Room is asked for before the copy arrives, so CopyFrom has to cope with a container that has
  // reserved but unused slots.
  copy.ReserveValues(4);
  ASSERT_TRUE(copy.CopyFrom(plain));
  EXPECT_EQ(copy.GetVector(1).y, 2.0);
  std::unique_ptr<DataContainer> clone(roomy.Clone());
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(clone->GetContainer(7)->GetName(), String(u"inner"));
}

TEST(DataContainerTest, ArrayEditing) {
  DataContainer container(u"", -1);
  // Asking for index 5 in a missing array creates it with six slots. The one asked for holds a
  // Null value, and the five before it stay empty pointers until they are requested.
  Data* item = container.GetOrAddArrayItem(0x2010, 5);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->GetKind(), DataKindNull);
  ASSERT_EQ(container.GetArrayCount(0x2010), 6);
  for (std::int32_t i = 0; i < 5; ++i) EXPECT_EQ(container.GetArrayItem(0x2010, i), nullptr);
  // Each item gets its own index as value, which makes the moves below readable.
  for (std::int32_t i = 0; i < 5; ++i) container.GetOrAddArrayItem(0x2010, i)->SetInt32(i);
  // Moving item 0 to index 3 shifts the ones between down by one: 0, 1, 2, 3 becomes 1, 2, 3, 0.
  container.MoveItem2010(0, 3);
  std::vector<std::int32_t> order;
  for (std::int32_t i = 0; i < 4; ++i) order.push_back(container.GetArrayItem(0x2010, i)->GetInt32());
  EXPECT_EQ(order, (std::vector<std::int32_t>{1, 2, 3, 0}));
  container.SwapArrayItems(0x2010, 0, 5);
  EXPECT_EQ(container.GetArrayItem(0x2010, 0), item);
  // Index 6 is one past the end, so the swap must do nothing and item stays where the previous
  // swap put it.
  container.SwapArrayItems(0x2010, 0, 6);
  EXPECT_EQ(container.GetArrayItem(0x2010, 0), item);
  // A value of another kind is turned into an array.
  container.SetInt32(3, 1);
  EXPECT_NE(container.GetOrAddArrayItem(3, 0), nullptr);
  EXPECT_EQ(container.GetArrayCount(3), 1);
  // A negative index is refused instead of growing the array.
  EXPECT_EQ(container.GetOrAddArrayItem(3, -1), nullptr);
}

TEST(DataContainerTest, ConformToMatchesTheReference) {
  DataContainer reference(u"", -1);
  reference.SetFloat64(4096, 2.5);
  reference.SetBool(10, true);
  reference.SetString(11, u"default");
  DataContainer loaded(u"", -1);
  // Covers the four situations: 4096 has another kind than the reference, 12 is unknown to it, 10
  // matches in kind but not in value, and 11 is missing.
  loaded.SetInt32(4096, 7);
  loaded.SetInt32(12, 1);
  loaded.SetBool(10, false);
  loaded.ConformTo(&reference);
  // A kind that changed reads the reference's default, under one id only.
  EXPECT_EQ(loaded.GetFloat64(4096), 2.5);
  EXPECT_EQ(loaded.GetInt32(4096), 0);
  // Id 12 can no longer be found but still appears among the written ids below: its entry stays in
  // the tree.
  EXPECT_EQ(loaded.Find(12), nullptr);
  // The kind matches, so the loaded false wins over the reference's true.
  EXPECT_FALSE(loaded.GetBool(10));
  EXPECT_EQ(loaded.GetString(11), String(u"default"));
  std::vector<std::int32_t> ids = WrittenIds(loaded);
  // Sorted because the written order follows the shape of the tree, which is not the subject here.
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, (std::vector<std::int32_t>{10, 11, 12, 4096}));
  // Nested containers conform too.
  auto* nestedReference = new DataContainer(u"", -1);
  nestedReference->SetInt32(1, 9);
  reference.SetContainer(0x100, nestedReference);
  loaded.SetContainer(0x100, new DataContainer(u"", -1));
  loaded.ConformTo(&reference);
  // The nested container was empty, so 9 can only have come from the nested reference.
  EXPECT_EQ(loaded.GetContainer(0x100)->GetInt32(1), 9);
}

TEST(DataContainerTest, FlagsOnMissingIdsDoNotHideLaterValues) {
  DataContainer container(u"", -1);
  // Setting a flag on a missing id creates an entry without a usable value. The later SetInt32 has
  // to fill that same entry; a second one under the same id could leave the getter looking at the
  // empty one.
  ASSERT_TRUE(container.SetPersistent(3, false));
  ASSERT_TRUE(container.SetExternal(4));
  ASSERT_TRUE(container.SetInt32(3, 30));
  ASSERT_TRUE(container.SetInt32(4, 40));
  EXPECT_EQ(container.GetInt32(3), 30);
  EXPECT_FALSE(container.Find(3)->IsPersistent());
  EXPECT_EQ(container.GetInt32(4), 40);
  EXPECT_TRUE(container.Find(4)->IsExternal());
  // Two entries and the extra one the tree counts: no id was entered twice.
  EXPECT_EQ(container.GetEntries().GetCount(), 3);
  EXPECT_FALSE(container.SetExternal(-2));
}

TEST(DataContainerTest, RepeatedIdsInARecordLoadOnce) {
  // A record as older files hold it: id 5 twice, first as Null, then with a value.
  MemoryStream stream;
  // Builds a record by hand: a leading int32, the number of values, the values, then the name and
  // the class id. The number must match the values written, or the reader would take the name for
  // a value or a value for the name.
  stream.WriteInt32(1);
  stream.WriteInt32(3);
  Data cleared(false);
  cleared.SetId(5);
  cleared.Clear();
  Data value(std::int32_t{55});
  value.SetId(5);
  Data other(std::int32_t{66});
  other.SetId(6);
  ASSERT_TRUE(cleared.Write(stream));
  ASSERT_TRUE(value.Write(stream));
  ASSERT_TRUE(other.Write(stream));
  String(u"n").Write(stream);
  stream.WriteInt32(9);
  stream.SetPosition(0);
  DataContainer container(u"", -1);
  ASSERT_TRUE(container.Read(stream));
  EXPECT_EQ(container.GetInt32(5), 55);
  EXPECT_EQ(container.GetInt32(6), 66);
  EXPECT_EQ(WrittenIds(container).size(), 2u);
  EXPECT_EQ(container.GetClassId(), 9);
}

TEST(DataContainerTest, RepeatedIdsOfAnySizeMergeAsTheyAreRead) {
  // Null, value, later value, Null: the later value wins and a Null never replaces one;
  // other ids sit between the repeats so that the tree has rotated in the meantime.
  for (std::int32_t id : {0, 63, 64, 1023, 1024, 0x4010, INT32_MAX}) {
    // The first neighbour differs from id by one, upward for 0 since ids cannot go below it here.
    // It also repeats, so two ids are merged within the same record.
    const std::int32_t others[] = {id == 0 ? 1 : id - 1, 2000000, 7};
    MemoryStream stream;
    stream.WriteInt32(1);
    stream.WriteInt32(8);
    // Writes one value with its id, emptied first when null is set; the id goes into the record
    // either way.
    auto write = [&stream](std::int32_t valueId, std::int32_t number, bool null) {
      Data value(number);
      value.SetId(valueId);
      if (null) value.Clear();
      EXPECT_TRUE(value.Write(stream));
    };
    write(id, 0, true);
    write(others[0], 1, false);
    write(id, 55, false);
    write(others[1], 2, false);
    write(id, 77, false);
    write(others[2], 3, false);
    write(id, 0, true);
    write(others[0], 4, false);
    String(u"n").Write(stream);
    stream.WriteInt32(9);
    stream.SetPosition(0);
    DataContainer container(u"", -1);
    ASSERT_TRUE(container.Read(stream)) << id;
    EXPECT_EQ(container.GetInt32(id), 77) << id;
    // The neighbour was written with 1 and later with 4, and the later one counts.
    EXPECT_EQ(container.GetInt32(others[0]), 4) << id;
    // Eight values were written under four different ids.
    EXPECT_EQ(WrittenIds(container).size(), 4u) << id;
  }
}

TEST(DataContainerTest, ReadValuesLiveBesideLaterOnesThroughRereadAndCopy) {
  DataContainer source(u"s", 3);
  for (std::int32_t id = 0; id < 40; ++id) source.SetInt32(id, id * 2);
  source.SetString(40, u"text");
  MemoryStream stream;
  ASSERT_TRUE(source.Write(stream));
  const std::int64_t size = stream.GetSize();

  DataContainer container(u"", -1);
  stream.SetPosition(0);
  ASSERT_TRUE(container.Read(stream));
  // Adds one new id and changes one that was read, so values from the record and values made later
  // stand side by side in the tree.
  container.SetInt32(100, 7);
  container.SetString(40, u"changed");
  EXPECT_EQ(container.GetInt32(39), 78);
  EXPECT_EQ(container.GetInt32(100), 7);
  EXPECT_EQ(*container.Find(40)->GetString(), String(u"changed"));

  // A short record replaces everything: what was read before it is kept, nothing else.
  MemoryStream shortStream;
  // Half the bytes end the record somewhere among its values, so the read must fail after some of
  // them have arrived.
  shortStream.Write(stream.GetData(), size / 2);
  shortStream.SetPosition(0);
  EXPECT_FALSE(container.Read(shortStream));
  // FindAny is asked, so that an entry left without a value would be noticed as well.
  EXPECT_EQ(container.FindAny(100), nullptr);
  // The first value written lies within the half that was kept, whatever its id, and its number is
  // twice that id.
  const std::int32_t firstId = WrittenIds(source).front();
  EXPECT_EQ(container.GetInt32(firstId), firstId * 2);

  // A container left by a failed read must still accept a full copy.
  container.CopyFrom(source);
  EXPECT_EQ(container.GetInt32(39), 78);
  std::unique_ptr<DataContainer> clone(container.Clone());
  ASSERT_NE(clone, nullptr);
  stream.SetPosition(0);
  // The clone is already filled when it reads. Comparing it with a container built directly from
  // the same stream shows that the old tree left no trace in the new shape.
  ASSERT_TRUE(clone->Read(stream));
  stream.SetPosition(0);
  const DataContainer fresh(stream);
  EXPECT_EQ(WrittenIds(*clone), WrittenIds(fresh));
}

TEST(DataContainerTest, AValueBelongsToOneContainer) {
  DataContainer first(u"", -1);
  DataContainer second(u"", -1);
  Data* value = new Data(std::int32_t{5});
  value->SetId(5);
  ASSERT_TRUE(first.Insert(value));
  // Inserting is refused both for the container that already holds the value and for another one,
  // and the refusal leaves the second container empty.
  EXPECT_FALSE(first.Insert(value));
  EXPECT_FALSE(second.Insert(value));
  EXPECT_EQ(second.FindAny(5), nullptr);
  std::unique_ptr<DataContainer> copy(first.Clone());
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(copy->Find(5), nullptr);
  EXPECT_NE(copy->Find(5), value);
  // The value found in the clone belongs to that clone; a fresh copy of it has no container yet
  // and is accepted.
  EXPECT_TRUE(second.Insert(Data::CreateCopy(*copy->Find(5))));
}

TEST(DataContainerTest, FlagWalksReachEveryValue) {
  DataContainer container(u"", -1);
  container.SetInt32(1, 1);
  auto* inner = new DataContainer(u"", -1);
  inner->SetInt32(2, 2);
  container.SetContainer(3, inner);
  container.SelectAll();
  // The value lies inside a nested container, so selecting has to descend into it, and deselecting
  // as well.
  EXPECT_TRUE(inner->Find(2)->GetFlags() & Data::kFlagSelected);
  container.DeselectAll();
  EXPECT_FALSE(inner->Find(2)->GetFlags() & Data::kFlagSelected);
  container.SetState96Flags();
  EXPECT_TRUE(container.Find(1)->GetFlags() & Data::kFlagState96);
  // Unlike the selection, this flag stays on the container's own values and does not reach the
  // nested ones.
  EXPECT_FALSE(inner->Find(2)->GetFlags() & Data::kFlagState96);
  container.ClearState96Flags();
  EXPECT_FALSE(container.Find(1)->GetFlags() & Data::kFlagState96);
}

}  // namespace
}  // namespace QEL
