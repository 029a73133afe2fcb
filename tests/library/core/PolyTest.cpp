/*
 * Checks the stored form of a Poly: a 32-bit version, a 32-bit count, then two doubles for each
 * point. Records are written to a MemoryStream and read back from position 0, including ones whose
 * count does not match the data.
 */
#include <gtest/gtest.h>

#include "library/core/MemoryStream.h"
#include "library/core/Poly.h"

namespace QEL {

TEST(Poly, RecordRoundTripsAndRefusesShortOrNegativeCounts) {
  Poly poly;
  for (int i = 0; i < 40; ++i) ASSERT_TRUE(poly.AddPoint(PointFloat{i * 0.5, -i * 2.0}));
  MemoryStream stream;
  ASSERT_TRUE(poly.Write(stream));
  EXPECT_EQ(stream.GetSize(), 8 + 40 * 16);
  stream.SetPosition(0);
  std::int32_t version = 0;
  stream.ReadInt32(version);
  EXPECT_EQ(version, 1);
  stream.SetPosition(0);
  Poly back;
  ASSERT_TRUE(back.Read(stream));
  ASSERT_EQ(back.GetCount(), 40);
  EXPECT_EQ(back[39].x, 19.5);
  EXPECT_EQ(back[39].y, -78.0);
  const Poly copy(back);
  EXPECT_EQ(copy.GetCount(), 40);
  EXPECT_EQ(copy[7].y, -14.0);

  struct Case {
    std::int32_t count;
    int points;
    bool ok;
    int kept;
  };
  // A count promising more than the stream holds (even 2^31 - 1) fails after the whole points.
  const Case cases[] = {
      {3, 3, true, 3}, {4, 3, false, 3}, {0x7FFFFFFF, 2, false, 2}, {-1, 0, false, 0}, {0, 0, true, 0}};
  for (const Case& c : cases) {
    MemoryStream record;
    record.WriteInt32(77);  // any version is accepted
    record.WriteInt32(c.count);
    for (int i = 0; i < c.points; ++i) {
      record.WriteFloat64(i);
      record.WriteFloat64(-i);
    }
    // These eight bytes are half of a 16-byte point. With a count of 4 and three whole points, the
    // fourth read falls short, so Read fails but keeps the three.
    record.WriteFloat64(5.0);  // half a point
    record.SetPosition(0);
    Poly read;
    EXPECT_EQ(read.Read(record), c.ok) << c.count;
    EXPECT_EQ(read.GetCount(), c.kept) << c.count;
  }
  // Four bytes hold the version but no count, so reading fails in the header.
  MemoryStream truncated;
  truncated.WriteInt32(1);
  truncated.SetPosition(0);
  Poly none;
  EXPECT_FALSE(none.Read(truncated));
}

}  // namespace QEL
