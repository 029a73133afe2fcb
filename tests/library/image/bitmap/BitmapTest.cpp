/*
 * Covers the bitmap itself: creation, the conversion between colours and each stored type, bounds
 * checks, the binary record and copying. Records are written to a MemoryStream, rewound and read
 * into a second bitmap, then cut short or given impossible sizes to see that reading fails. Pixel
 * and Word are the two views the tests use, one through the conversion and one on the raw bytes.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "library/core/MemoryStream.h"
#include "library/core/Poly.h"
#include "library/image/Bitmap.h"
#include "library/image/BitmapDDS.h"

using namespace QEL;

namespace {

Color Pixel(const Bitmap& b, std::int32_t x, std::int32_t y) {
  // The -1 values mark a colour GetPixel did not write, as stored bytes cannot produce them; tests
  // of refused reads look for them.
  Color c{-1, -1, -1, -1};
  return b.GetPixel(c, {x, y});
}

// Reads raw bytes without range checks and fits only types of four bytes per pixel.
std::uint32_t Word(const Bitmap& b, std::int32_t x, std::int32_t y) {
  std::uint32_t w;
  std::memcpy(&w, b.GetPixels() + (static_cast<std::int64_t>(y) * b.GetWidth() + x) * 4, 4);
  return w;
}

}  // namespace

TEST(Bitmap, CreationFillsByType) {
  Bitmap b;
  // The same object is used again after each refusal, so a failed Create must leave it fit for
  // another one.
  EXPECT_FALSE(b.Create(RGBA8, 0, 4));
  EXPECT_FALSE(b.Create(9, 4, 4));
  ASSERT_TRUE(b.Create(RGBA8, 4, 4));
  // A new RGBA8 image starts transparent, a new RGBAFloat image opaque.
  Color c = Pixel(b, 1, 1);
  EXPECT_EQ(c.alpha, 0.0);
  ASSERT_TRUE(b.Create(RGBAFloat, 4, 4));
  EXPECT_EQ(Pixel(b, 3, 3).alpha, 1.0);
  EXPECT_FALSE(b.Create(RGBA8, 1 << 16, 1 << 16));  // more pixels than an int32 counts
}

TEST(Bitmap, PixelConversionsPerType) {
  // Each case writes a colour and reads back what the type can hold. For 0.999, 0.999 * 255 =
  // 254.745 becomes 254 in Grey8 but 255 in RGB8. Grey types keep only red and read green and blue
  // as 0; types without alpha read it as 1.
  struct Case {
    std::int32_t type;
    Color in;
    Color expected;
  } cases[] = {
      {Grey8, {1.0, 0, 0, 1}, {255 * Bitmap::kByteScale, 0, 0, 1}},
      {Grey8, {0.999, 0, 0, 1}, {254 * Bitmap::kByteScale, 0, 0, 1}},  // truncated
      {RGB8, {0.999, 0, 0, 1}, {255 * Bitmap::kByteScale, 0, 0, 1}},   // rounded
      {RGBFloat, {0.25, 0.5, 0.75, 0.1}, {0.25, 0.5, 0.75, 1}},
      {RGBAFloat, {0.25, 0.5, 0.75, 0.1}, {0.25, 0.5, 0.75, static_cast<float>(0.1)}},
      {GreyFloat, {0.5, 0.7, 0.7, 0.3}, {0.5, 0, 0, 1}},
  };
  for (const Case& c : cases) {
    Bitmap b;
    ASSERT_TRUE(b.Create(c.type, 2, 2));
    // The last pixel of a 2 x 2 image depends on both the row and the column offset.
    b.SetPixel({1, 1}, c.in);
    Color got = Pixel(b, 1, 1);
    EXPECT_NEAR(got.red, c.expected.red, 1e-7) << c.type;
    EXPECT_NEAR(got.green, c.expected.green, 1e-7) << c.type;
    EXPECT_NEAR(got.blue, c.expected.blue, 1e-7) << c.type;
    EXPECT_NEAR(got.alpha, c.expected.alpha, 1e-7) << c.type;
  }
  Bitmap rgb;
  ASSERT_TRUE(rgb.Create(RGB8, 1, 1));
  rgb.GetPixels()[0] = 10;
  rgb.GetPixels()[1] = 20;
  rgb.GetPixels()[2] = 30;
  Color c = Pixel(rgb, 0, 0);
  // The bytes lie in memory as blue, green, red, so the third one is red.
  EXPECT_DOUBLE_EQ(c.red, 30 * Bitmap::kByteScale);
  EXPECT_DOUBLE_EQ(c.blue, 10 * Bitmap::kByteScale);
}

TEST(Bitmap, AccessOutsideTheImageChangesNothing) {
  Bitmap b;
  ASSERT_TRUE(b.Create(RGBA8, 4, 4));
  b.SetPixel({3, 0}, {1, 1, 1, 1});
  // (-1, 1) has the linear index of (3, 0), but is outside the image.
  EXPECT_EQ(Pixel(b, -1, 1).red, -1);
  // Row 4 is the first one past the end.
  EXPECT_EQ(Pixel(b, 0, 4).red, -1);
  b.SetPixel({-1, 1}, {0, 0, 0, 0});
  EXPECT_EQ(Word(b, 3, 0), 0xFFFFFFFFu);
  Bitmap dds;
  ASSERT_TRUE(dds.Create(RGBA8DDS, 2, 2));
  // A DDS type gives no access to single pixels, even inside the image.
  EXPECT_EQ(Pixel(dds, 0, 0).red, -1);
}

TEST(Bitmap, BlendPixelKeepsAlphaUnlessOpaque) {
  Bitmap b;
  ASSERT_TRUE(b.Create(RGBA8, 1, 1));
  b.SetPixel({0, 0}, {0, 0, 0, 0.5});
  b.BlendPixel({0, 0}, {1, 1, 1, 0.5});
  // 0.5 * 255 = 127.5 is rounded to 128 by SetPixel, and a half transparent blend leaves that
  // alpha alone. An opaque colour replaces the pixel, alpha included.
  EXPECT_EQ(Word(b, 0, 0) >> 24, 128u);
  b.BlendPixel({0, 0}, {1, 0, 0, 1});
  EXPECT_EQ(Word(b, 0, 0), 0xFFFF0000u);
}

TEST(Bitmap, RecordsRoundTripAndRefuseShortData) {
  Bitmap b;
  ASSERT_TRUE(b.Create(RGBA8, 2, 1));
  b.SetPixel({1, 0}, {0.2, 0.4, 0.6, 0.8});
  MemoryStream s;
  ASSERT_TRUE(b.Write(s));
  // Four 32-bit integers make 16 bytes of header, followed by 2 pixels of 4 bytes.
  EXPECT_EQ(s.GetSize(), 24);
  // Writing leaves the position at the end, so each stream is rewound before it is read.
  s.SetPosition(0);
  Bitmap back;
  ASSERT_TRUE(back.Read(s));
  EXPECT_EQ(Word(back, 1, 0), Word(b, 1, 0));

  Bitmap dds;
  ASSERT_TRUE(dds.Create(RGBA8DDS, 1, 1));
  MemoryStream d;
  ASSERT_TRUE(dds.Write(d));
  EXPECT_EQ(d.GetSize(), 16 + 4 + 1);
  auto* payload = new BitmapDDS;
  std::uint8_t bytes[3] = {1, 2, 3};
  payload->SetData(bytes, 3);
  payload->hasDX10 = 1;
  dds.SetDDS(payload);
  MemoryStream withPayload;
  ASSERT_TRUE(dds.Write(withPayload));
  withPayload.SetPosition(0);
  Bitmap copy;
  ASSERT_TRUE(copy.Read(withPayload));
  ASSERT_NE(copy.GetDDS(), nullptr);
  EXPECT_EQ(copy.GetDDS()->dataSize, 3);
  EXPECT_EQ(copy.GetDDS()->data[2], 3);
  EXPECT_EQ(copy.GetDDS()->hasDX10, 1);

  // Every cut of the record fails; a header claiming 2^31 pixels allocates nothing.
  for (std::int64_t cut = 0; cut < withPayload.GetSize(); ++cut) {
    MemoryStream part;
    part.Write(withPayload.GetData(), cut);
    part.SetPosition(0);
    Bitmap bad;
    EXPECT_FALSE(bad.Read(part)) << cut;
  }
  // An empty bitmap, and one whose creation failed, read back as empty bitmaps.
  for (std::int32_t kind : {BitmapTypeNone, RGBA8DDS}) {
    Bitmap empty;
    empty.Create(kind, 0, 0);
    MemoryStream e;
    ASSERT_TRUE(empty.Write(e));
    e.SetPosition(0);
    Bitmap read;
    EXPECT_TRUE(read.Read(e)) << kind;
    EXPECT_EQ(read.GetPixels(), nullptr);
    // Reading must consume the whole record even when it holds no pixels, or whatever follows it
    // in a stream would be misread.
    EXPECT_EQ(e.GetRemaining(), 0);
  }
  // Nor do sides whose byte count overflows, or two negative ones with a positive product.
  for (std::int32_t side : {46340, 0x72727272, -0x72727272}) {
    MemoryStream huge;
    huge.WriteInt32(1);
    huge.WriteInt32(RGBAFloat);
    huge.WriteInt32(side);
    huge.WriteInt32(side);
    huge.SetPosition(0);
    Bitmap bad;
    EXPECT_FALSE(bad.Read(huge)) << side;
  }
}

TEST(Bitmap, CopiesAreDeepAndSelfCopyIsHarmless) {
  Bitmap b;
  ASSERT_TRUE(b.Create(RGBA8, 2, 2));
  b.SetPixel({0, 0}, {1, 0, 0, 1});
  b.GetMipLevels().Add(b.CreateHalfSize());
  // Copying onto itself must not release the pixels or the mip level before they have been copied.
  b.CopyFrom(b);
  EXPECT_EQ(Word(b, 0, 0), 0xFFFF0000u);
  Bitmap* clone = b.Clone();
  ASSERT_NE(clone, nullptr);
  // Painting the clone blue while the original stays red shows that they do not share pixels.
  clone->SetPixel({0, 0}, {0, 0, 1, 1});
  EXPECT_EQ(Word(b, 0, 0), 0xFFFF0000u);
  EXPECT_EQ(clone->GetMipLevels().GetCount(), 1);
  // 2 * 2 * 4 = 16 bytes of pixels plus the object; the mip level added above is not counted.
  EXPECT_EQ(b.GetMemorySize(), 16 + static_cast<std::int64_t>(sizeof(Bitmap)));
  delete clone;
}
