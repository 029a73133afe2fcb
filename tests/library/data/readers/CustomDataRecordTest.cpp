// Custom-data records are read from scene files: every truncation and corruption must be
// refused or absorbed without reading or allocating past what the stream holds.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "library/core/MemoryStream.h"
#include "library/data/CustomData.h"
#include "library/data/CustomDataBlend.h"
#include "library/data/CustomDataGradient.h"
#include "library/data/CustomDataSkin.h"
#include "library/data/CustomDataSphericalHarmonics.h"
#include "library/data/CustomDataVertexCache.h"
#include "library/data/CustomDataView.h"
#include "library/data/Data.h"

namespace QEL {
namespace {

// The registry outlives a single test, so both ends of each test clear it. SetUp ties the class id
// of each kind used below to its Create function, which is what lets a value record be turned back
// into an object when it is read. A kind added to Samples() has to be registered here too, or its
// whole record would fail to read.
class CustomRecords : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearCustomDataRegistry();
    RegisterCustomData(u"CustomDataGradient", CustomDataGradient::kClassId, CustomDataGradient::Create);
    RegisterCustomData(u"CustomDataVertexCache", CustomDataVertexCache::kClassId, CustomDataVertexCache::Create);
    RegisterCustomData(u"CustomDataSkin", CustomDataSkin::kClassId, CustomDataSkin::Create);
    RegisterCustomData(u"CustomDataBlend", CustomDataBlend::kClassId, CustomDataBlend::Create);
    RegisterCustomData(u"CustomDataView", CustomDataView::kClassId, CustomDataView::Create);
    RegisterCustomData(u"CustomDataSphericalHarmonics", CustomDataSphericalHarmonics::kClassId,
                       CustomDataSphericalHarmonics::Create);
  }
  void TearDown() override { ClearCustomDataRegistry(); }
};

// Builds one object of each registered kind, filled enough that its lists hold at least one entry
// where the kind has lists to fill by hand. The tests walk the bytes of these records, so a branch
// of a reader is reached only if a sample writes the bytes for it.
std::vector<std::unique_ptr<CustomData>> Samples() {
  std::vector<std::unique_ptr<CustomData>> samples;
  auto gradient = std::make_unique<CustomDataGradient>();
  gradient->GetKeys().Add(new GradientKey{0.25, Color{1, 0, 0, 1}});
  // A null key between two real ones makes the record carry an empty slot, so the cuts and flips
  // also fall on that form of entry.
  gradient->GetKeys().Add(nullptr);
  gradient->GetKeys().Add(new GradientKey{0.75, Color{0, 0, 1, 1}});
  samples.push_back(std::move(gradient));
  auto blend = std::make_unique<CustomDataBlend>();
  auto* channel = new BlendChannel;
  channel->name = u"Brow";
  auto* target = new BlendTarget;
  target->positions.Add(Vector{1, 2, 3, 1});
  target->positions.Add(Vector{4, 5, 6, 1});
  channel->targets.Add(target);
  blend->GetChannels().Add(channel);
  samples.push_back(std::move(blend));
  auto skin = std::make_unique<CustomDataSkin>();
  auto* bone = new SkinBone;
  bone->influences.Add(SkinInfluence{0.5, 7});
  skin->GetBones().Add(bone);
  samples.push_back(std::move(skin));
  auto cache = std::make_unique<CustomDataVertexCache>();
  auto* frame = new VertexCacheFrame;
  frame->positions.Add(Vector{1, 1, 1, 1});
  cache->GetFrames().Add(frame);
  samples.push_back(std::move(cache));
  auto view = std::make_unique<CustomDataView>();
  view->InitDefaultAttributes();
  samples.push_back(std::move(view));
  samples.push_back(std::make_unique<CustomDataSphericalHarmonics>());
  return samples;
}

// Takes over the object: callers pass release(), and the Data value is then its one holder. The
// bytes are copied out because the stream dies with the function.
std::vector<std::uint8_t> ValueRecord(CustomData* custom) {
  Data value(custom);
  MemoryStream stream;
  // EXPECT is used since the fatal ASSERT macros need a function returning void.
  EXPECT_TRUE(value.Write(stream));
  return std::vector<std::uint8_t>(stream.GetData(), stream.GetData() + stream.GetSize());
}

// A value that fails to read is left Null, whatever it had read of its payload.
bool ReadValue(const std::vector<std::uint8_t>& bytes, std::size_t size) {
  MemoryStream stream;
  stream.Write(bytes.data(), static_cast<std::int64_t>(size));
  stream.SetPosition(0);
  Data value;
  const bool read = value.Read(stream);
  EXPECT_TRUE(read || value.IsNull()) << "a failed read left kind " << value.GetKind();
  return read;
}

TEST_F(CustomRecords, WholeRecordsReadAndEveryTruncationFails) {
  for (auto& sample : Samples()) {
    // The id is read before release(), which leaves the sample pointer null.
    const std::int32_t classId = sample->GetClassId();
    const std::vector<std::uint8_t> bytes = ValueRecord(sample.release());
    // The full record must read first. Otherwise a reader that refused everything would pass the
    // loop below.
    ASSERT_TRUE(ReadValue(bytes, bytes.size())) << std::hex << classId;
    // Cuts run from no bytes at all to one byte short of the whole, so a payload may not end in a
    // part that its reader treats as optional.
    for (std::size_t size = 0; size < bytes.size(); ++size) {
      EXPECT_FALSE(ReadValue(bytes, size)) << std::hex << classId << " cut at " << std::dec << size;
    }
  }
}

// A flipped byte may still give a valid record, so the verdict is not checked here. What is
// checked is that the read returns, and that a refused value is Null, which ReadValue asserts.
TEST_F(CustomRecords, CorruptedBytesNeverReadOutOfBounds) {
  for (auto& sample : Samples()) {
    const std::vector<std::uint8_t> bytes = ValueRecord(sample.release());
    for (std::size_t at = 0; at < bytes.size(); ++at) {
      // XOR with 0xFF inverts the byte, 0x80 flips its top bit, 0x7F the other seven and 0x01 the
      // lowest. On the high byte of an int32 count, 0x80 turns 2 into a negative number; on its
      // low byte, 0x01 turns 2 into 3.
      for (std::uint8_t pattern : {0xFF, 0x80, 0x7F, 0x01}) {
        std::vector<std::uint8_t> damaged = bytes;
        damaged[at] ^= pattern;
        ReadValue(damaged, damaged.size());
      }
    }
  }
}

// Capacity and count of each list shape, as a damaged file may give them.
TEST_F(CustomRecords, ListCountsOutsideTheirCapacityFail) {
  // A list reads when 0 <= count <= capacity and the stream holds the entries. A huge capacity
  // with count 0 is accepted, since no entry has to be stored for it. The last row keeps count
  // within capacity but fails because the stream has nowhere near that many keys.
  const struct {
    std::int32_t capacity;
    std::int32_t count;
    bool reads;
  } cases[] = {
      {0, 0, true},   {4, 0, true},          {0x7FFFFFFF, 0, true}, {2, 3, false},
      {0, 1, false},  {4, -1, false},        {-5, 0, false},        {0x7FFFFFFF, 0x7FFFFFFF, false},
  };
  for (const auto& c : cases) {
    MemoryStream record;
    record.WriteInt32(c.capacity);
    record.WriteInt32(c.count);
    record.WriteInt32(0);  // interpolation
    record.WriteInt32(0);  // colour mode
    record.SetPosition(0);
    CustomDataGradient gradient;
    EXPECT_EQ(gradient.Read(record), c.reads) << c.capacity << " " << c.count;
    // This holds for refused rows as well: a failed read may not leave keys behind.
    EXPECT_EQ(gradient.GetKeys().GetCount(), 0);

    // The same pair is tried one level down, as the position list of a single frame. The outer
    // list has capacity 1, count 1 and a presence byte of 1.
    MemoryStream frames;
    frames.WriteInt32(1);
    frames.WriteInt32(1);
    frames.WriteUInt8(1);
    frames.WriteInt32(5);  // frame number
    frames.WriteInt32(c.capacity);
    frames.WriteInt32(c.count);
    frames.SetPosition(0);
    CustomDataVertexCache cache;
    // The rows that read all have count 0. The extra condition matters for a row added with a
    // positive count, because this stream ends without any positions.
    EXPECT_EQ(cache.Read(frames), c.reads && c.count == 0) << c.capacity << " " << c.count;
  }
}

// The capacity from the record is kept as a number to write back, apart from the storage in use,
// so 0x7FFFFFFF costs no memory.
TEST_F(CustomRecords, KnownCapacityOfAnEmptyListWritesBackUnchanged) {
  MemoryStream record;
  record.WriteInt32(0x7FFFFFFF);
  record.WriteInt32(0);
  record.WriteInt32(2);
  record.WriteInt32(1);
  record.SetPosition(0);
  CustomDataGradient gradient;
  ASSERT_TRUE(gradient.Read(record));
  // Adding must make real room for the key even though the reported capacity claims there is
  // plenty.
  gradient.GetKeys().Add(new GradientKey{0.5, Color{}});
  EXPECT_EQ(gradient.GetKeys().GetCapacity(), 0x7FFFFFFF);
  MemoryStream out;
  ASSERT_TRUE(gradient.Write(out));
  std::int32_t capacity = 0, count = 0;
  // The record opens with the key list, capacity first and count second, so two reads from the
  // start are enough.
  out.SetPosition(0);
  out.ReadInt32(capacity);
  out.ReadInt32(count);
  EXPECT_EQ(capacity, 0x7FFFFFFF);
  EXPECT_EQ(count, 1);
}

}  // namespace
}  // namespace QEL
