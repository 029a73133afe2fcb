// Attribute records come from scene, configuration and presets files: truncated, damaged
// and crafted records must fail cleanly, without reading out of bounds or allocating what
// the bytes cannot describe.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "../TestProgramServices.h"
#include "library/core/Color.h"
#include "library/core/DateTime.h"
#include "library/core/MemoryStream.h"
#include "library/core/Poly.h"
#include "library/core/Matrix.h"
#include "library/core/Vector.h"
#include "library/data/AttributeTemplate.h"
#include "library/data/AttributeTemplateRegistry.h"
#include "library/data/Data.h"
#include "library/data/DataContainer.h"
#include "library/data/LinkRegistry.h"
#include "library/image/Bitmap.h"

namespace QEL {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Of(const MemoryStream& stream) { return Bytes(stream.GetData(), stream.GetData() + stream.GetSize()); }

// Returns just the verdict; the container and whatever it had read are dropped. Write is skipped
// for an empty vector, whose data() may be null.
bool ReadContainer(const Bytes& bytes) {
  MemoryStream stream;
  if (!bytes.empty()) stream.Write(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  stream.SetPosition(0);
  DataContainer container(u"", -1);
  return container.Read(stream);
}

// Appends the four bytes as they lie in memory, so crafted records match the stream format only
// where the host's byte order is the one the stream uses.
void Int32(Bytes& bytes, std::int32_t value) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(&value);
  bytes.insert(bytes.end(), p, p + 4);
}

// A value header without tracks.
void Header(Bytes& bytes, std::int32_t kind, std::int32_t id) {
  Int32(bytes, 1);
  Int32(bytes, kind);
  Int32(bytes, id);
  // First of two flag bytes. It sits at offset 12, after three ints, and the external-value test
  // sets it to 1 by that offset, so adding a field before it would break that test.
  bytes.push_back(0);
  bytes.push_back(1);
  // The first two zeros are the capacity and count of the track array, the same place where the
  // absurd track count is written below.
  Int32(bytes, 0);
  Int32(bytes, 0);
  Int32(bytes, 0);
}

// Shared setup and the sample record for the tests. Link kinds are registered once for the suite
// and are not removed, hence the lookup of 0x7000 before registering them: another suite in the
// same program may have done so already.
class DataRecordReaderTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    TestProgram();
    if (!FindLinkFactory(0x7000)) RegisterLinkKinds();
  }

  // One record of every kind with payload, nested containers and arrays, animated values.
  static Bytes RichRecord() {
    // Builds the record that the truncation and damage tests take apart. Its reach decides theirs:
    // a kind of value that is missing here has no bytes for them to cut or change.
    DataContainer root(u"Root", 0x1510);
    AttributeTemplate schema(u"Schema", 0x1510);
    schema.AddAnimatedColor(u"Colour", 1, Color{1, 0.5, 0, 1});
    schema.AddAnimatedFloat(u"Size", 2, 1.0, 0.0, 10.0, 0.1, 1.0);
    // The defaults go in before the two AddKey calls, so the animated colour and size exist when
    // the keys are added. The values set further down come too late for those keys.
    schema.FillDefaults(root);
    root.AddKey(0, false);
    root.AddKey(12, false);
    root.SetVector(3, Vector{1, 2, 3, 1});
    root.SetString(4, u"name");
    root.SetBitmap(5, Bitmap::CreateNew(RGB8, 3, 2));
    root.SetLink(6, CreateLink(nullptr, 4, 0x7100));
    auto* when = new DateTime;
    when->year = 2020;
    when->AddKey(3);
    root.SetDateTime(when);
    auto* inner = new DataContainer(u"Inner", 7);
    inner->SetInt32(1, 10);
    inner->SetString(2, u"deep");
    root.SetContainer(0x100, inner);
    // Slot 2 is filled before slot 0 and nothing is set in slot 1, so the array is written with a
    // gap in its contents.
    root.GetOrAddArrayItem(0x2010, 2)->SetFloat64(0.25);
    root.SetArrayItemContainer(0x2010, 0, new DataContainer(u"Item", 8));
    Data poly(false);
    Poly points;
    points.AddPoint({1, 2});
    poly.SetPoly(points);
    root.SetData(9, poly);
    Matrix matrix;
    matrix.m[0][0] = matrix.m[1][1] = 2;
    root.SetMatrix(10, matrix);
    MemoryStream stream;
    EXPECT_TRUE(root.Write(stream));
    return Of(stream);
  }
};

TEST_F(DataRecordReaderTest, EveryTruncationFails) {
  const Bytes record = RichRecord();
  // The whole record must read, or the failures in the loop would prove nothing about the cuts.
  ASSERT_TRUE(ReadContainer(record));
  for (std::size_t length = 0; length < record.size(); ++length) {
    Bytes cut(record.begin(), record.begin() + static_cast<std::ptrdiff_t>(length));
    EXPECT_FALSE(ReadContainer(cut)) << "prefix of " << length << " of " << record.size() << " bytes";
  }
}

// Each case is a small record with one impossible number. There is no timer: a reader that
// believed the number would show itself by a huge allocation or a very long loop instead of a
// quick false.
TEST_F(DataRecordReaderTest, AbsurdCountsFailFast) {
  struct Case {
    const char* name;
    Bytes bytes;
  };
  std::vector<Case> cases;
  {
    Bytes b;
    Int32(b, 1);
    // The second int of a container is its count of values. The stream ends right after it, so the
    // first value is already missing.
    Int32(b, INT32_MAX);
    cases.push_back({"container count without values", b});
  }
  {
    Bytes b;
    Int32(b, 1);
    Int32(b, -5);
    cases.push_back({"negative container count", b});
  }
  // Wraps a payload as the one value of a container and closes the container with its two trailing
  // ints. The surroundings are complete, which leaves the payload as the reason for a failure.
  auto valueRecord = [](std::int32_t kind, const std::function<void(Bytes&)>& payload) {
    Bytes b;
    Int32(b, 1);
    Int32(b, 1);
    Header(b, kind, 1);
    payload(b);
    Int32(b, 0);
    Int32(b, 0);
    return b;
  };
  cases.push_back({"array count beyond the bytes", valueRecord(DataKindArray, [](Bytes& b) {
                     Int32(b, INT32_MAX);
                     Int32(b, INT32_MAX);
                   })});
  // Both slot bytes for a count of 2 are present, so running out of data is not what stops the
  // read; the count standing above the capacity of 1 is.
  cases.push_back({"array count above capacity", valueRecord(DataKindArray, [](Bytes& b) {
                     Int32(b, 1);
                     Int32(b, 2);
                     b.push_back(0);
                     b.push_back(0);
                   })});
  // A slot starts with 0 when empty or 1 when a value follows. Capacity and count are valid here,
  // so the marker 7 is the sole fault.
  cases.push_back({"array slot marker other than 0 or 1", valueRecord(DataKindArray, [](Bytes& b) {
                     Int32(b, 1);
                     Int32(b, 1);
                     b.push_back(7);
                   })});
  // Claims a length of 1,073,741,824 with just the container's 8 closing bytes left in the stream.
  cases.push_back({"string length beyond the bytes", valueRecord(DataKindString, [](Bytes& b) { Int32(b, 1 << 30); })});
  cases.push_back({"poly count beyond the bytes", valueRecord(DataKindPoly, [](Bytes& b) {
                     Int32(b, 1);
                     Int32(b, INT32_MAX);
                   })});
  // 65535 x 65535 is 4,294,836,225 pixels, more than a signed 32-bit integer can hold. The size
  // therefore has to be worked out in a wider type before it is compared with the bytes left.
  cases.push_back({"bitmap sides beyond the bytes", valueRecord(DataKindBitmap, [](Bytes& b) {
                     Int32(b, 1);
                     Int32(b, RGBAFloat);
                     Int32(b, 65535);
                     Int32(b, 65535);
                   })});
  cases.push_back({"datetime key count beyond the bytes", valueRecord(DataKindDateTime, [](Bytes& b) {
                     for (int i = 0; i < 8; ++i) Int32(b, 1);
                     Int32(b, INT32_MAX);
                     Int32(b, INT32_MAX);
                   })});
  cases.push_back({"unregistered custom data", valueRecord(DataKindCustom, [](Bytes& b) { Int32(b, 0x2ABC); })});
  {
    // Track array with an absurd count.
    Bytes b;
    // Header() cannot be used for this case, as it ends with zero tracks. The fields are written
    // out up to the flags, then the capacity and count of the tracks are set to the largest int32.
    Int32(b, 1);
    Int32(b, 1);
    Int32(b, 1);
    Int32(b, DataKindFloat64);
    Int32(b, 1);
    b.push_back(0);
    b.push_back(1);
    Int32(b, INT32_MAX);
    Int32(b, INT32_MAX);
    b.push_back(1);
    cases.push_back({"track count beyond the bytes", b});
  }
  for (const Case& c : cases) EXPECT_FALSE(ReadContainer(c.bytes)) << c.name;
}

TEST_F(DataRecordReaderTest, NestingIsBounded) {
  // A depth of 40 must read and 5000 must be refused, with the limit taken from
  // Data::kMaxReadDepth. Since nested containers are read within one another, unlimited depth in a
  // file could use up the stack.
  for (const std::int32_t depth : {40, 5000}) {
    Bytes b;
    for (std::int32_t i = 0; i < depth; ++i) {
      Int32(b, 1);
      Int32(b, 1);
      Header(b, DataKindContainer, i);
    }
    Int32(b, 1);
    Int32(b, 0);
    // There is one container more than there are value headers, because the innermost holds no
    // value; hence <= here. With a depth of 2, two containers hold a value, a third is empty, and
    // three pairs of closing ints follow.
    for (std::int32_t i = 0; i <= depth; ++i) {
      Int32(b, 0);
      Int32(b, -1);
    }
    EXPECT_EQ(ReadContainer(b), depth < Data::kMaxReadDepth) << depth;
  }
}

// A record may mark a value external: it comes without payload, and a record set on it later
// belongs to it (the sanitizer build sees a leak otherwise).
TEST_F(DataRecordReaderTest, ExternalValuesOwnWhatIsSetOnThem) {
  Bytes bytes;
  Header(bytes, DataKindString, 7);
  bytes[12] = 1;  // external
  MemoryStream stream;
  stream.Write(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  stream.SetPosition(0);
  Data value;
  // The record ends after the header. A reader that ignored the external flag would look for the
  // string's length and fail here.
  ASSERT_TRUE(value.Read(stream));
  ASSERT_TRUE(value.IsExternal());
  ASSERT_TRUE(value.SetString(u"a name longer than any inline buffer would hold"));
  EXPECT_FALSE(value.IsExternal());
  ASSERT_NE(value.GetString(), nullptr);
  EXPECT_EQ(*value.GetString(), String(u"a name longer than any inline buffer would hold"));
}

// The rich record as the value of a container, the way nested containers are stored.
Bytes RichValue(const Bytes& record) {
  // Reads the record into a container on the heap and hands that to a Data value, which writes it
  // again with a value header in front. The damage test can then reach the value reader as well as
  // the container reader.
  MemoryStream in;
  in.Write(record.data(), static_cast<std::int64_t>(record.size()));
  in.SetPosition(0);
  auto* container = new DataContainer(u"", -1);
  EXPECT_TRUE(container->Read(in));
  Data value(container);
  MemoryStream out;
  EXPECT_TRUE(value.Write(out));
  return Of(out);
}

// A damaged container keeps what it read before the fault; a damaged value is Null.
TEST_F(DataRecordReaderTest, DamagedBytesNeverReadOutOfBounds) {
  const Bytes record = RichRecord();
  const Bytes valueRecord = RichValue(record);
  // A fixed seed makes each run damage the same bytes, so the round number in a failure message is
  // enough to repeat it.
  std::uint32_t seed = 2024;
  int failed = 0;
  for (int round = 0; round < 3000; ++round) {
    for (const Bytes* original : {&record, &valueRecord}) {
      Bytes damaged = *original;
      // One to four bytes are overwritten, depending on the round: round 6 gives 1 + 6 % 4 = 3. A
      // new byte may happen to equal the old one, so a round can leave the record unchanged.
      for (int flips = 0; flips < 1 + round % 4; ++flips) {
        seed = seed * 1664525u + 1013904223u;
        // The low bits of a generator that wraps at 2^32 repeat after short cycles, so the
        // position drops the lowest eight and the new value uses the top eight.
        const std::size_t at = (seed >> 8) % damaged.size();
        seed = seed * 1664525u + 1013904223u;
        damaged[at] = static_cast<std::uint8_t>(seed >> 24);
      }
      if (original == &record) {
        // No verdict is checked for a container, which may keep part of its content after a fault.
        // Returning normally is the whole test.
        ReadContainer(damaged);
        continue;
      }
      MemoryStream stream;
      stream.Write(damaged.data(), static_cast<std::int64_t>(damaged.size()));
      stream.SetPosition(0);
      Data value;
      if (!value.Read(stream)) {
        ++failed;
        EXPECT_TRUE(value.IsNull()) << "round " << round;
      }
    }
  }
  // Guards the test itself. Of the 3000 damaged value records more than 100 must be refused, or
  // the Null check above would hardly have run.
  EXPECT_GT(failed, 100) << "the damage must reach the readers' failures";
}

}  // namespace
}  // namespace QEL
