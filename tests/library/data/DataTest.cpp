/*
 * Exercises a tagged value type: its binary records, its copies, changes of kind, keyframe tracks,
 * and the helpers for arrays of values. In the record tests a value is written to a memory stream,
 * read into a fresh null value, and then compared by bytes or by content. Reading depends on
 * registered classes for links and custom data, so those tests share a fixture that registers them
 * first. The other tests work on values directly and often change the source after copying, to
 * show that the two share no payload.
 */
#include "library/data/Data.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "library/core/Color.h"
#include "library/core/DateTime.h"
#include "library/core/Matrix.h"
#include "library/core/MemoryStream.h"
#include "library/core/Poly.h"
#include "library/core/Rect.h"
#include "library/core/Vector.h"
#include "library/data/AnimationTrack.h"
#include "library/data/AttributeTemplate.h"
#include "library/data/CustomData.h"
#include "library/data/DataContainer.h"
#include "library/data/Link.h"
#include "library/data/LinkRegistry.h"
#include "library/image/Bitmap.h"
#include "StoreTestFixture.h"

namespace QEL {
namespace {

std::vector<std::uint8_t> Bytes(const MemoryStream& stream) {
  return std::vector<std::uint8_t>(stream.GetData(), stream.GetData() + stream.GetSize());
}

// The result of Write is ignored here, so a failed write still yields whatever bytes reached the
// stream. Tests that care about failure call Write themselves.
std::vector<std::uint8_t> Record(const Data& value) {
  MemoryStream stream;
  value.Write(stream);
  return Bytes(stream);
}

// Reads the record back into a fresh value; the whole record must be taken.
std::unique_ptr<Data> ReadBack(const std::vector<std::uint8_t>& bytes, bool* ok) {
  MemoryStream stream;
  stream.Write(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  // Writing and reading share one position, so the stream must be rewound or Read would start at
  // the end.
  stream.SetPosition(0);
  std::unique_ptr<Data> value(Data::CreateNull());
  *ok = value->Read(stream) && stream.GetRemaining() == 0;
  return value;
}

std::unique_ptr<Data> Make(const std::function<void(Data&)>& fill) {
  std::unique_ptr<Data> value(Data::CreateNull());
  fill(*value);
  // The id is set after the fill, so every case carries the same known id whatever the fill did to
  // the value.
  value->SetId(0x4321);
  return value;
}

// Payload and id are the same number, so an item can be recognised by its id alone. The result is
// a bare pointer that the caller must hand on.
Data* NewItem(std::int32_t v) {
  Data* item = new Data(v);
  item->SetId(v);
  return item;
}

class DataRecordTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::RegisterStandIns();
    // SetUp runs before each test while the registration outlasts it, so the lookup keeps a second
    // test from registering the class again.
    if (!FindCustomDataInfo(CustomData::kClassId)) {
      RegisterCustomData(u"CustomData", CustomData::kClassId, []() -> CustomData* { return new CustomData; });
    }
  }
};

// Each case passes through a chain: value to bytes, bytes to back, back to reread, reread to
// again, and back to copy. A kind may appear several times to cover a filled, an empty and a null
// payload.
TEST_F(DataRecordTest, EveryKindRoundTripsByteForByte) {
  struct Case {
    std::int32_t kind;
    std::function<void(Data&)> fill;
    // Nested containers are read back in another tree shape, so their records are
    // compared by content.
    std::function<void(const Data&)> check = nullptr;
  };
  const Vector vector{1.5, -2, 3, 1};
  Matrix matrix;
  // Gives each cell its own number, from 0.5 to 15.5, so swapped rows or columns would show;
  // m[2][1], for example, is 2 * 4 + 1 + 0.5 = 9.5.
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) matrix.m[r][c] = r * 4 + c + 0.5;
  const std::vector<Case> cases = {
      {DataKindNull, [](Data&) {}},
      {DataKindBool, [](Data& d) { d.SetBool(true); }},
      {DataKindInt32, [](Data& d) { d.SetInt32(-7); }},
      {DataKindInt64, [](Data& d) { d.SetInt64(std::int64_t{1} << 40); }},
      {DataKindFloat32, [](Data& d) { d.SetFloat32(1.5f); }},
      {DataKindFloat64, [](Data& d) { d.SetFloat64(2.25); }},
      {DataKindPointInt, [](Data& d) { d.SetPointInt({3, -4}); }},
      {DataKindSizeInt, [](Data& d) { d.SetSizeInt({5, 6}); }},
      {DataKindRectInt, [](Data& d) { d.SetRectInt({1, 2, 3, 4}); }},
      {DataKindPointFloat, [](Data& d) { d.SetPointFloat({0.5, 0.25}); }},
      {DataKindSizeFloat, [](Data& d) { d.SetSizeFloat({7.5, 8.5}); }},
      {DataKindRectFloat, [](Data& d) { d.SetRectFloat({-1, -2, 3.5, 4.5}); }},
      {DataKindPoly,
       [](Data& d) {
         Poly poly;
         poly.AddPoint({1, 2});
         poly.AddPoint({3, 4});
         d.SetPoly(poly);
       }},
      {DataKindVector,
       [&](Data& d) {
         d.SetVector(vector);
         // Tracks are created before the key is added, so this case covers an animated value and
         // not just four numbers.
         AttributeDescriptor descriptor(1);
         d.CreateTracks(descriptor);
         d.AddKey(10, false);
       }},
      {DataKindColor, [](Data& d) { d.SetColor({0.1, 0.2, 0.3, 0.4}); }},
      {DataKindMatrix, [&](Data& d) { d.SetMatrix(matrix); }},
      {DataKindDateTime,
       [](Data& d) {
         auto* when = new DateTime;
         when->year = 2016;
         when->month = 6;
         when->day = 1;
         when->AddKey(3);
         d.SetDateTime(when);
       }},
      {DataKindString, [](Data& d) { d.SetString(u"Sphere \u00e9"); }},
      {DataKindBitmap,
       [](Data& d) {
         Bitmap* bitmap = Bitmap::CreateNew(RGBA8, 2, 3);
         // With four bytes per pixel, index 5 is the second component of the second pixel.
         bitmap->GetPixels()[5] = 200;
         d.SetBitmap(bitmap);
       }},
      {DataKindBitmap, [](Data& d) { d.SetBitmap(nullptr); }},
      {DataKindBitmap, [](Data& d) { d.SetBitmap(new Bitmap); }},
      {DataKindLink,
       [](Data& d) {
         Link* link = CreateLink(nullptr, 12, 0x7100);
         // A failed ASSERT leaves only this lambda, not the test. The value would then still be
         // null, and the kind check in the loop below stops the test.
         ASSERT_NE(link, nullptr);
         d.SetLink(link);
       },
       [](const Data& d) {
         ASSERT_NE(d.GetLink(), nullptr);
         EXPECT_EQ(d.GetLink()->GetClassId(), 0x7100);
         EXPECT_EQ(d.GetLink()->GetAttributes()->GetInt32(Link::kOwnerId), 12);
         // CreateLink was given an owner id but no target, so the target must read as -1.
         EXPECT_EQ(d.GetLink()->GetAttributes()->GetInt32(Link::kTargetId), -1);
       }},
      {DataKindContainer,
       [](Data& d) {
         auto* inner = new DataContainer(u"Inner", 0x1500);
         inner->SetString(3, u"x");
         auto* deeper = new DataContainer(u"Deeper", 7);
         deeper->SetFloat64(1, 0.5);
         inner->SetContainer(4, deeper);
         d.SetContainer(inner);
       },
       [](const Data& d) {
         const DataContainer* inner = d.GetContainer();
         ASSERT_NE(inner, nullptr);
         // This check runs on both values read back and on the copy. Each container must name the
         // value that holds it, not the one it was read or copied from.
         EXPECT_EQ(inner->GetOwner(), &d);
         EXPECT_EQ(inner->GetName(), String(u"Inner"));
         EXPECT_EQ(inner->GetClassId(), 0x1500);
         EXPECT_EQ(inner->GetString(3), String(u"x"));
         ASSERT_NE(inner->GetContainer(4), nullptr);
         EXPECT_EQ(inner->GetContainer(4)->GetFloat64(1), 0.5);
       }},
      {DataKindArray,
       [](Data& d) {
         auto* items = new ArrayPtr<Data>;
         items->Add(NewItem(1));
         // The empty slot between two items must survive, so that later items keep their index.
         items->Add(nullptr);
         items->Add(NewItem(3));
         d.SetArray(items);
       }},
      {DataKindCustom, [](Data& d) { d.SetCustomData(nullptr); }},
      {DataKindCustom, [](Data& d) { d.SetCustomData(new CustomData); },
       [](const Data& d) {
         ASSERT_NE(d.GetCustomData(), nullptr);
         EXPECT_EQ(d.GetCustomData()->GetClassId(), CustomData::kClassId);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Data::GetKindName(c.kind).ToUtf8());
    std::unique_ptr<Data> value = Make(c.fill);
    ASSERT_EQ(value->GetKind(), c.kind);
    MemoryStream stream;
    ASSERT_TRUE(value->Write(stream));
    const std::vector<std::uint8_t> bytes = Bytes(stream);
    bool ok = false;
    std::unique_ptr<Data> back = ReadBack(bytes, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(back->GetKind(), c.kind);
    EXPECT_EQ(back->GetId(), 0x4321);
    // Reading marks every value's animation state stale, nested ones too; apart from
    // those flags the record comes back unchanged.
    const std::vector<std::uint8_t> reread = Record(*back);
    // Only the length can be compared here, because the stale flags may differ. From reread on
    // both sides have been read once, so whole records can be matched.
    EXPECT_EQ(reread.size(), bytes.size());
    std::unique_ptr<Data> again = ReadBack(reread, &ok);
    EXPECT_TRUE(ok);
    std::unique_ptr<Data> copy(Data::CreateCopy(*back));
    ASSERT_NE(copy, nullptr);
    // Copying is held to a stricter rule than reading: the record must match byte for byte even
    // for nested containers, which after another read are compared only by content.
    EXPECT_EQ(Record(*copy), reread);
    if (c.check) {
      c.check(*back);
      c.check(*again);
      c.check(*copy);
    } else {
      EXPECT_EQ(Record(*again), reread);
    }
  }
}

TEST_F(DataRecordTest, ExternalAndNonPersistentValuesCarryNoPayload) {
  for (bool external : {true, false}) {
    // Starts as true, so the false read back shows that the payload was left out of the record
    // while the kind was kept.
    Data value(true);
    if (external) {
      value.SetExternal(true);
    } else {
      value.SetPersistent(false);
    }
    bool ok = false;
    std::unique_ptr<Data> back = ReadBack(Record(value), &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(back->GetKind(), DataKindBool);
    EXPECT_FALSE(back->GetBool());
  }
}

TEST_F(DataRecordTest, ValueThatLostItsObjectWritesAReadableNull) {
  // An Array value stored without object, as a caller may leave it.
  std::unique_ptr<Data> orphan(Data::CreateNull());
  orphan->SetArray(nullptr);
  MemoryStream stream;
  // Write reports the lost object by returning false, yet still leaves a complete record. The read
  // below takes all of it and gets a null value, so data stored after such a value would stay
  // readable.
  EXPECT_FALSE(orphan->Write(stream));
  stream.SetPosition(0);
  std::unique_ptr<Data> back(Data::CreateNull());
  EXPECT_TRUE(back->Read(stream));
  EXPECT_EQ(back->GetKind(), DataKindNull);
  EXPECT_EQ(stream.GetRemaining(), 0);
}

TEST_F(DataRecordTest, UnregisteredLinkFailsTheValueAndItsContainer) {
  DataContainer container(u"c", 1);
  container.SetInt32(1, 11);
  Link* link = CreateLink(nullptr, 1, 0x7000);
  container.SetLink(2, link);
  container.SetInt32(3, 33);
  MemoryStream stream;
  ASSERT_TRUE(container.Write(stream));
  // Change the link's class id in the record to one nobody registered.
  const std::vector<std::uint8_t> bytes = Bytes(stream);
  std::vector<std::uint8_t> damaged = bytes;
  bool patched = false;
  // Looks for the first four bytes that hold the class id in the machine's own byte order. Testing
  // i + 4 <= size() avoids the unsigned wrap that size() - 4 would give for a short record, and
  // memcpy is used because the id may sit at an unaligned offset.
  for (std::size_t i = 0; i + 4 <= damaged.size() && !patched; ++i) {
    std::int32_t word;
    std::memcpy(&word, &damaged[i], 4);
    if (word == 0x7000) {
      word = 0x7ABC;
      std::memcpy(&damaged[i], &word, 4);
      patched = true;
    }
  }
  // If the id were not found, the record would be undamaged and the failed read expected below
  // would prove nothing.
  ASSERT_TRUE(patched);
  MemoryStream input;
  input.Write(damaged.data(), static_cast<std::int64_t>(damaged.size()));
  input.SetPosition(0);
  DataContainer back(u"", -1);
  EXPECT_FALSE(back.Read(input));
  EXPECT_EQ(back.GetLink(2), nullptr);
}

TEST(DataTest, CopyRebindsTracksToItsOwnPayload) {
  Data source(Vector{0, 0, 0, 1});
  AttributeDescriptor descriptor(1);
  descriptor.SetFloat64(AttributeDescriptor::kKeyMinimum, -100);
  descriptor.SetFloat64(AttributeDescriptor::kKeyMaximum, 100);
  source.CreateTracks(descriptor);
  ASSERT_EQ(source.GetTrackCount(), 3);
  source.AddKey(0, false);
  source.GetVector()->x = 8;
  source.AddKey(10, false);
  // Puts x back to 0 before copying. The copy therefore starts at 0 too, and the 8 seen after
  // Evaluate(10) can only come from the key at 10.
  source.GetVector()->x = 0;
  std::unique_ptr<Data> copy(Data::CreateCopy(source));
  copy->Evaluate(10);
  EXPECT_EQ(copy->GetVector()->x, 8);
  EXPECT_EQ(source.GetVector()->x, 0);
  // A copied track that still pointed at the source's vector would make Evaluate on the copy write
  // into the source.
  for (std::int32_t i = 0; i < 3; ++i) EXPECT_NE(copy->GetTrack(i)->GetTarget(), source.GetTrack(i)->GetTarget());
}

TEST(DataTest, KindChangesAndCopiesKeepEachValuesOwnRecord) {
  Data value(String(u"first"));
  ASSERT_TRUE(value.SetVector(Vector{1, 2, 3, 4}));
  // The getter for a kind the value no longer has returns null instead of the old payload.
  EXPECT_EQ(value.GetString(), nullptr);
  EXPECT_EQ(value.GetVector()->z, 3);
  ASSERT_TRUE(value.SetString(u"second"));
  EXPECT_EQ(*value.GetString(), String(u"second"));
  std::unique_ptr<Data> copy(Data::CreateCopy(value));
  ASSERT_NE(copy, nullptr);
  // The source changes after the copy was made; the copy must keep "second", which a shared string
  // would not.
  ASSERT_TRUE(value.SetString(u"changed"));
  EXPECT_EQ(*copy->GetString(), String(u"second"));
  EXPECT_NE(copy->GetString(), value.GetString());
  Matrix identity;
  identity.m[0][0] = identity.m[3][3] = 1;
  ASSERT_TRUE(copy->SetMatrix(identity));
  ASSERT_TRUE(copy->SetColor(Color{0.5, 0.25, 0, 1}));
  EXPECT_EQ(copy->GetMatrix(), nullptr);
  EXPECT_EQ(copy->GetColor()->green, 0.25);
  copy->Clear();
  EXPECT_TRUE(copy->IsNull());
  EXPECT_EQ(*value.GetString(), String(u"changed"));
}

TEST(DataTest, KindChangeUnbindsTracksThatLostTheirComponent) {
  Data value(Vector{1, 2, 3, 0});
  AttributeDescriptor descriptor(1);
  value.CreateTracks(descriptor);
  // A number has one component where the vector had three tracked ones. Track 0 is bound to the
  // number, while tracks 1 and 2 get a null target instead of pointing into a vector that is gone.
  value.SetFloat64(4.0);
  EXPECT_NE(value.GetTrack(0)->GetTarget(), nullptr);
  EXPECT_EQ(value.GetTrack(1)->GetTarget(), nullptr);
  EXPECT_EQ(value.GetTrack(2)->GetTarget(), nullptr);
}

TEST(DataTest, DateTimeValueMovesLinearlyBetweenKeys) {
  auto* when = new DateTime;
  when->year = 2016;
  when->month = 6;
  when->day = 1;
  when->AddKey(0);
  // Each AddKey records the fields as they stand at that call, so the day is changed between the
  // two calls to get different keys.
  when->day = 2;
  when->AddKey(10);
  std::unique_ptr<Data> held(Data::CreateNull());
  Data& value = *held;
  // The value works on this very object, not on a copy, which is why the checks below can read the
  // result through the same pointer.
  value.SetDateTime(when);
  EXPECT_TRUE(value.IsAnimatable());
  EXPECT_TRUE(value.IsAnimated());
  // Frame 5 is halfway between day 1 at frame 0 and day 2 at frame 10. Half of 24 hours gives day
  // 1 at 12:00.
  value.Evaluate(5);
  EXPECT_EQ(when->day, 1);
  EXPECT_EQ(when->hour, 12);
  EXPECT_EQ(when->minute, 0);
  EXPECT_EQ(when->second, 0);
  EXPECT_EQ(value.GetPreviousKeyFrame(5), 0);
  EXPECT_EQ(value.GetNextKeyFrame(5), 10);
}

TEST(DataTest, AnimatedCacheIsRefreshedUpTheOwnerChain) {
  auto* inner = new DataContainer(u"", -1);
  inner->SetFloat64(1, 0.0);
  AttributeDescriptor descriptor(1);
  Data* leaf = inner->Find(1);
  leaf->CreateTracks(descriptor);
  DataContainer root(u"", -1);
  root.SetContainer(2, inner);
  // These first queries give the caches an answer of false, which the next step then leaves out of
  // date.
  EXPECT_FALSE(root.IsAnimated());
  EXPECT_FALSE(root.Find(2)->IsAnimated());
  // A key added directly to the track goes unnoticed until the value marks itself stale.
  leaf->GetTrack(0)->AddKeyFromTarget(nullptr, 3, false);
  EXPECT_FALSE(root.IsAnimated());
  // Marking the leaf must reach the inner container, the value that holds it and the root;
  // otherwise the root would go on answering false.
  leaf->MarkAnimationStale();
  EXPECT_TRUE(root.IsAnimated());
  EXPECT_TRUE(root.HasKeyAt(3));
  EXPECT_EQ(root.GetNextKeyFrame(0), 3);
  // The search for a previous key excludes the frame asked about. The only key is at 3, so nothing
  // lies before it and the special value is returned.
  EXPECT_EQ(root.GetPreviousKeyFrame(3), Data::kNoPreviousKey);
  // Clearing at the root must also remove the key of the leaf two levels down.
  root.ClearKeys();
  EXPECT_FALSE(root.IsAnimated());
}

TEST(DataTest, KindNamesAndMemorySizes) {
  EXPECT_EQ(Data::GetKindName(20), String(u"Container"));
  // Numbers outside the known kinds, above or below, give a fixed name instead of failing.
  EXPECT_EQ(Data::GetKindName(23), String(u"Unknown"));
  EXPECT_EQ(Data::GetKindName(-1), String(u"Unknown"));
  Data matrix(Matrix{});
  // The matrix payload adds 16 doubles of 8 bytes each, which is 128.
  EXPECT_EQ(matrix.GetMemorySize(), static_cast<std::int64_t>(sizeof(Data)) + 128);
  Data text(String(u"abc"));
  EXPECT_GT(text.GetMemorySize(), static_cast<std::int64_t>(sizeof(Data) + sizeof(String)));
  Data empty(String{});
  // An empty string adds nothing to the size of the value itself.
  EXPECT_EQ(empty.GetMemorySize(), static_cast<std::int64_t>(sizeof(Data)));
}

TEST(DataTest, SortByIdPutsNullsLast) {
  for (std::int32_t count : {10, 11, 40}) {
    ArrayPtr<Data> items;
    // Every fourth slot, starting at index 1, is null, and the other ids are out of order: the
    // first five slots hold 0, null, 82, 22 and 63. As 101 is prime, no id repeats within 40
    // items.
    for (std::int32_t i = 0; i < count; ++i) items.Add(i % 4 == 1 ? nullptr : NewItem((i * 7919) % 101));
    SortDataById(items);
    bool nullSeen = false;
    for (std::int32_t i = 0; i < count; ++i) {
      if (!items[i]) {
        nullSeen = true;
        continue;
      }
      EXPECT_FALSE(nullSeen) << "value after a null at " << i;
      if (i > 0 && items[i - 1]) {
        EXPECT_LE(items[i - 1]->GetId(), items[i]->GetId());
      }
    }
  }
}

TEST(DataTest, RemovingArrayItemsClosesTheGap) {
  ArrayPtr<Data> items;
  items.Add(NewItem(1));
  items.Add(nullptr);
  items.Add(NewItem(3));
  items.Add(nullptr);
  // The list 1, null, 3, null becomes 1, 3, null. The null at the end still counts as an item, so
  // the count is 3 and index 3 is now out of range, which the last call must refuse.
  EXPECT_TRUE(RemoveDataArrayItem(items, 1));
  ASSERT_EQ(items.GetCount(), 3);
  EXPECT_EQ(items[0]->GetId(), 1);
  EXPECT_EQ(items[1]->GetId(), 3);
  EXPECT_EQ(items[2], nullptr);
  EXPECT_FALSE(RemoveDataArrayItem(items, 3));
}

TEST(DataTest, AssigningAValueKeepsIdTracksAndTheRecordItOverwrites) {
  AttributeDescriptor descriptor(1);
  descriptor.SetFloat64(AttributeDescriptor::kKeyMinimum, -100);
  descriptor.SetFloat64(AttributeDescriptor::kKeyMaximum, 100);
  Data value(Vector{1, 2, 3, 1});
  value.SetId(9);
  value.CreateTracks(descriptor);
  value.AddKey(4, false);
  Vector* record = value.GetVector();
  ASSERT_TRUE(value.AssignValue(Data(Vector{7, 8, 9, 1})));
  // A value of the same kind is written into the existing vector, so pointers to it and the track
  // targets stay valid.
  EXPECT_EQ(value.GetVector(), record);
  EXPECT_EQ(record->y, 8);
  EXPECT_EQ(value.GetId(), 9);
  EXPECT_TRUE(value.HasKeyAt(4));
  // The key at 4 was taken when y was 2, and assigning did not change it. Evaluating there turns
  // the assigned 8 back into 2.
  value.Evaluate(4);
  EXPECT_EQ(record->y, 2);
  // Another kind: the value takes a copy of its own, and the tracks stay.
  ASSERT_TRUE(value.AssignValue(Data(String(u"text"))));
  EXPECT_EQ(*value.GetString(), String(u"text"));
  EXPECT_EQ(value.GetTrackCount(), 3);
  EXPECT_EQ(value.GetId(), 9);
}

}  // namespace
}  // namespace QEL
