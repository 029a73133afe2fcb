/*
 * Reads and writes image files in every direction the bitmap offers: by extension, from streams,
 * from disk and from a resource source. Small TGA, Radiance and Terragen files are built byte by
 * byte, so the expected pixels can be worked out by hand, while PNG and JPEG go through GDI+. The
 * fixture starts GDI+ before each test and shuts it down afterwards. Damaged input must give a
 * null bitmap or one of bounded size. The resource test swaps a source outside the bitmaps and
 * clears it again.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "library/core/File.h"
#include "library/core/MemoryStream.h"
#include "library/core/String.h"
#include "library/image/Bitmap.h"
#include "library/image/ResourceSource.h"
#include "platform/gdiplus/Gdiplus.h"

using namespace QEL;

namespace {

class ImageFiles : public ::testing::Test {
 protected:
  // The default input requests GDI+ version 1, and the output pointer may be null because the
  // background thread is not suppressed. The token has to be kept for the shutdown.
  void SetUp() override {
    GdiplusStartupInput input;
    GdiplusStartup(&token, &input, nullptr);
  }
  void TearDown() override { GdiplusShutdown(token); }
  ULONG_PTR token = 0;
};

// Turns bytes into a stream positioned at its start, as the loaders read from the current
// position. An empty vector may have a null data pointer, so nothing is written for it. In calls
// such as LoadTga(*Stream(x)) the stream lives until the end of the full expression.
std::unique_ptr<MemoryStream> Stream(const std::vector<std::uint8_t>& bytes) {
  auto stream = std::make_unique<MemoryStream>();
  if (!bytes.empty()) stream->Write(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  stream->SetPosition(0);
  return stream;
}

std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

String Temp(const char* leaf) { return String::FromUtf8((::testing::TempDir() + leaf).c_str()); }

// Copies a file's bytes out before the stream is destroyed. A file that cannot be read gives an
// empty vector, which is why callers check the size before they index.
std::vector<std::uint8_t> ReadBack(const String& path) {
  std::vector<std::uint8_t> bytes;
  MemoryStream* stream = ReadWholeFile(path);
  if (stream) {
    bytes.assign(stream->GetData(), stream->GetData() + stream->GetSize());
    stream->Destroy();
  }
  return bytes;
}

std::uint32_t Word(const Bitmap& b, std::int32_t x, std::int32_t y) {
  std::uint32_t w;
  std::memcpy(&w, b.GetPixels() + (static_cast<std::int64_t>(y) * b.GetWidth() + x) * 4, 4);
  return w;
}

// Builds the 18-byte TGA header: ID length at byte 0, image type at 2, width and height in
// little-endian order at 12 and 14, depth at 16 and descriptor at 17. The colour map fields stay
// zero.
std::vector<std::uint8_t> TgaHeader(std::uint8_t type, std::uint16_t w, std::uint16_t h, std::uint8_t depth,
                                    std::uint8_t id = 0, std::uint8_t descriptor = 0) {
  return {id, 0, type, 0, 0, 0, 0, 0, 0, 0, 0, 0, static_cast<std::uint8_t>(w), static_cast<std::uint8_t>(w >> 8),
          static_cast<std::uint8_t>(h), static_cast<std::uint8_t>(h >> 8), depth, descriptor};
}

}  // namespace

TEST_F(ImageFiles, ExtensionsChooseTheType) {
  // Letter case is ignored, but a spelling outside the known ones, such as "jpe", is unknown.
  struct Case {
    const char16_t* extension;
    ImageFileType type;
  } cases[] = {{u"PNG", ImageFilePng}, {u"Png", ImageFilePng}, {u"jpeg", ImageFileJpeg}, {u"jpe", ImageFileUnknown},
               {u"", ImageFileUnknown}, {u"tif", ImageFileTiff}};
  for (const Case& c : cases) EXPECT_EQ(GetImageFileType(c.extension), c.type);
  EXPECT_EQ(GetImageFileExtension(ImageFileJpeg), String(u"jpeg"));
  // The way back gives one spelling per type, so "tif" comes back as "tiff".
  EXPECT_EQ(GetImageFileExtension(ImageFileTiff), String(u"tiff"));
  EXPECT_TRUE(GetImageFileExtension(ImageFileUnknown).IsEmpty());
}

TEST_F(ImageFiles, TgaVariants) {
  // Run-length, 32 bits, 2x2: one packet repeats one pixel four times.
  auto rle = TgaHeader(10, 2, 2, 32);
  // In 0x83 the high bit marks a run and the low seven bits hold the count less one: 3 + 1 = 4
  // pixels. The bytes 10, 20, 30, 40 are blue, green, red and alpha, hence 0x281E140A.
  for (std::uint8_t b : {0x83, 10, 20, 30, 40}) rle.push_back(b);
  std::unique_ptr<Bitmap> b(Bitmap::LoadTga(*Stream(rle)));
  ASSERT_NE(b, nullptr);
  for (auto [x, y] : {std::pair{0, 0}, {1, 0}, {0, 1}, {1, 1}}) EXPECT_EQ(Word(*b, x, y), 0x281E140Au);

  // Raw 24 bits: opaque, the first stored row is the bottom one; an image ID is skipped.
  auto raw = TgaHeader(2, 1, 2, 24, 3);
  // The three 0xEE bytes are the image ID. If they were not skipped they would turn up as the
  // first pixel.
  for (std::uint8_t v : {0xEE, 0xEE, 0xEE, 1, 2, 3, 4, 5, 6}) raw.push_back(v);
  b.reset(Bitmap::LoadTga(*Stream(raw)));
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(Word(*b, 0, 1), 0xFF030201u);
  EXPECT_EQ(Word(*b, 0, 0), 0xFF060504u);

  // Top-left origin keeps the stored order.
  auto top = TgaHeader(2, 1, 2, 24, 0, 0x20);
  for (std::uint8_t v : {1, 2, 3, 4, 5, 6}) top.push_back(v);
  b.reset(Bitmap::LoadTga(*Stream(top)));
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(Word(*b, 0, 0), 0xFF030201u);

  // Grey bytes load exactly.
  auto grey = TgaHeader(3, 2, 1, 8);
  grey.push_back(200);
  grey.push_back(0);
  b.reset(Bitmap::LoadTga(*Stream(grey)));
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->GetType(), Grey8);
  EXPECT_EQ(b->GetPixels()[0], 200);
  EXPECT_EQ(b->GetPixels()[1], 0);

  // A depth of 16 and the colour-mapped type 1 give no bitmap.
  EXPECT_EQ(Bitmap::LoadTga(*Stream(TgaHeader(2, 1, 1, 16))), nullptr);
  EXPECT_EQ(Bitmap::LoadTga(*Stream(TgaHeader(1, 1, 1, 24))), nullptr);
  // Type 8 with 24 bits is read as run-length colour: 0x80 is a run of one pixel.
  auto type8 = TgaHeader(8, 1, 1, 24);
  for (std::uint8_t v : {0x80, 1, 2, 3}) type8.push_back(v);
  b.reset(Bitmap::LoadTga(*Stream(type8)));
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(Word(*b, 0, 0), 0xFF030201u);
}

TEST_F(ImageFiles, TgaWritesTheRightDepthsAndClamps) {
  struct Case {
    std::int32_t type;
    std::uint8_t imageType, depth;
  } cases[] = {{RGBFloat, 2, 24}, {GreyFloat, 3, 8}, {RGBAFloat, 2, 32}};
  for (const Case& c : cases) {
    std::unique_ptr<Bitmap> b(Bitmap::CreateNew(c.type, 3, 2));
    b->SetPixel({0, 0}, {1.2, 0.5, 0, 1});
    String path = Temp("out.tga");
    ASSERT_TRUE(Bitmap::SaveToFile(path, *b));
    std::vector<std::uint8_t> file = ReadBack(path);
    // The header must be complete before bytes 2 and 16 are looked at.
    ASSERT_GE(file.size(), 18u);
    EXPECT_EQ(file[2], c.imageType);
    EXPECT_EQ(file[16], c.depth);
    std::unique_ptr<Bitmap> back(Bitmap::LoadFromFile(path));
    ASSERT_NE(back, nullptr);
    Color p;
    back->GetPixel(p, {0, 0});
    EXPECT_NEAR(p.red, 1.0, 1e-6);  // 1.2 is clamped, not wrapped
  }
}

TEST_F(ImageFiles, RadianceReadsAndWritesItsPixels) {
  std::string header = "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 2 +X 3\n";
  std::vector<std::uint8_t> file = Bytes(header);
  // Six plain pixels without run-length coding, which suits a width of 3. The exponent 129 scales
  // by 2^(129 - 128) = 2, and half a step is added to each mantissa: (128 + 0.5) / 256 * 2 =
  // 1.00390625.
  for (int i = 0; i < 6; ++i)
    for (std::uint8_t v : {128, 64, 0, 129}) file.push_back(v);
  std::unique_ptr<Bitmap> b(Bitmap::LoadRadiance(*Stream(file)));
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->GetWidth(), 3);
  EXPECT_EQ(b->GetHeight(), 2);
  Color c;
  b->GetPixel(c, {2, 1});
  EXPECT_DOUBLE_EQ(c.red, 1.00390625);
  EXPECT_DOUBLE_EQ(c.green, 0.50390625);
  EXPECT_DOUBLE_EQ(c.blue, 0.00390625);

  // This stream and the next two end right after their headers, and each must give null, not an
  // unfilled bitmap.
  EXPECT_EQ(Bitmap::LoadRadiance(*Stream(Bytes("#?RADIANCE\r\n\r\n-Y 2 +X 3\r\n"))), nullptr);
  EXPECT_EQ(Bitmap::LoadRadiance(*Stream(Bytes("#?RADIANCE\n\n-Y 40000 +X 3\n"))), nullptr);
  EXPECT_EQ(Bitmap::LoadRadiance(*Stream(Bytes(header))), nullptr);  // no pixels at all

  // Eight pixels is the smallest width the run-length form allows. Red falls from 1 to 0 after the
  // third pixel, so the shared exponent changes there as well.
  std::unique_ptr<Bitmap> out(Bitmap::CreateNew(RGBAFloat, 8, 1));
  for (std::int32_t x = 0; x < 8; ++x) out->SetPixel({x, 0}, {x < 3 ? 1.0 : 0.0, 0.5, 0, 1});
  String path = Temp("out.hdr");
  ASSERT_TRUE(Bitmap::SaveToFile(path, *out));
  std::vector<std::uint8_t> written = ReadBack(path);
  std::string text(written.begin(), written.end());
  std::size_t data = text.find("+X 8\n");
  ASSERT_NE(data, std::string::npos);
  // The pixel data begins after the five characters of "+X 8" and its line feed.
  std::vector<std::uint8_t> row(written.begin() + static_cast<std::ptrdiff_t>(data + 5), written.end());
  // 2 2 0 8, then per plane a short run of 3 and a run of 5: red 128/0, green 64/128,
  // blue one run of 8 zeros, exponent 129/128.
  std::vector<std::uint8_t> expected = {2, 2, 0, 8, 131, 128, 133, 0, 131, 64, 133, 128, 136, 0, 131, 129, 133, 128};
  // Without this check std::equal could read past the end of a short row.
  ASSERT_GE(row.size(), expected.size());
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), row.begin()));
  std::unique_ptr<Bitmap> back(Bitmap::LoadFromFile(path));
  ASSERT_NE(back, nullptr);
  back->GetPixel(c, {1, 0});
  EXPECT_NEAR(c.red, 1.0, 0.01);
  back->GetPixel(c, {6, 0});
  EXPECT_LT(c.red, 0.01);
  EXPECT_NEAR(c.green, 0.5, 0.01);
}

TEST_F(ImageFiles, TerragenHeights) {
  auto file = Bytes("TERRAGENTERRAIN SIZE");
  // The size is a 16-bit little-endian number followed by two bytes of padding. It is one less
  // than the points per side, hence 257 x 257 heights below.
  for (std::uint8_t v : {0, 1, 0, 0}) file.push_back(v);  // 256
  auto altw = Bytes("ALTW");
  file.insert(file.end(), altw.begin(), altw.end());
  for (std::uint8_t v : {0x00, 0x40, 100, 0}) file.push_back(v);  // scale 16384, base 100
  for (int i = 0; i < 257 * 257; ++i) {
    file.push_back(0xE8);  // 1000
    file.push_back(0x03);
  }
  std::unique_ptr<Bitmap> b(Bitmap::LoadTerragen(*Stream(file)));
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->GetWidth(), 257);
  Color c;
  // The height is base + value * scale / 65536: 100 + 1000 * 16384 / 65536 = 350.
  EXPECT_FLOAT_EQ(static_cast<float>(b->GetPixel(c, {256, 256}).red), 350.0f);
  // The end marker comes before any heights, so there is nothing to load.
  EXPECT_EQ(Bitmap::LoadTerragen(*Stream(Bytes("TERRAGENTERRAIN EOF ALTW"))), nullptr);
}

TEST_F(ImageFiles, CodecTypesGoThroughTheLayer) {
  std::unique_ptr<Bitmap> b(Bitmap::CreateNew(RGBAFloat, 4, 3));
  b->SetPixel({1, 1}, {1.2, 0.5, 0.25, 0.5});
  // Only the part after the last dot chooses the format.
  String png = Temp("named.bmp.png");
  ASSERT_TRUE(Bitmap::SaveToFile(png, *b));
  // A PNG whose name says BMP loads all the same.
  std::vector<std::uint8_t> bytes = ReadBack(png);
  String misnamed = Temp("misnamed.bmp");
  MemoryStream copy;
  copy.Write(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  ASSERT_TRUE(WriteWholeFile(misnamed, copy));
  std::unique_ptr<Bitmap> back(Bitmap::LoadFromFile(misnamed));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->GetType(), RGBA8);
  // Alpha 0.5 becomes 0x80, red 1.2 is clamped to 0xFF, green 0.5 gives 0x80 and blue 0.25 * 255 =
  // 63.75 rounds to 0x40.
  EXPECT_EQ(Word(*back, 1, 1), 0x80FF8040u);

  String jpeg = Temp("photo.jpg");
  ASSERT_TRUE(Bitmap::SaveToFile(jpeg, *b));
  back.reset(Bitmap::LoadFromFile(jpeg));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(Word(*back, 0, 0) >> 24, 255u);
  // A JPEG whose header reads but whose pixels do not gives no bitmap: a second frame
  // header after the scan.
  bytes = ReadBack(jpeg);
  ASSERT_GE(bytes.size(), 2u);
  // The last two bytes are the end-of-image marker. They make way for a baseline frame header of
  // 11 bytes (8 bits, 3 rows, 4 columns, one component), after which a new end marker closes the
  // file.
  bytes.resize(bytes.size() - 2);
  for (std::uint8_t byte : {0xFF, 0xC0, 0x00, 0x0B, 0x08, 0x00, 0x03, 0x00, 0x04, 0x01, 0x01, 0x11, 0x00, 0xFF, 0xD9})
    bytes.push_back(byte);
  MemoryStream damaged;
  damaged.Write(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  ASSERT_TRUE(WriteWholeFile(jpeg, damaged));
  EXPECT_EQ(Bitmap::LoadFromFile(jpeg), nullptr);

  // None of these names can be saved with this bitmap, and the refusal must come before a file is
  // created.
  for (const char* leaf : {"none.dds", "none.ter", "none.xyz"}) {
    String path = Temp(leaf);
    EXPECT_FALSE(Bitmap::SaveToFile(path, *b));
    EXPECT_FALSE(FileExists(path));
  }
  EXPECT_EQ(Bitmap::LoadFromFile(Temp("nodot")), nullptr);
}

// Truncations and byte flips of every file the system reads itself never crash and never
// give an image larger than the file describes.
TEST_F(ImageFiles, DamagedFilesAreRefusedSafely) {
  std::vector<std::vector<std::uint8_t>> files;
  auto tga = TgaHeader(10, 4, 4, 32);
  // Four packets of four pixels fill the 4 x 4 image exactly, so every cut takes away something
  // needed.
  for (int i = 0; i < 4; ++i)
    for (std::uint8_t v : {0x83, 1, 2, 3, 4}) tga.push_back(v);
  files.push_back(tga);
  auto hdr = Bytes("#?RADIANCE\n\n-Y 2 +X 8\n");
  for (int row = 0; row < 2; ++row) {
    // The bytes 2, 2, 0, 8 open a run-length row of width 8; each of its four planes is then a
    // single run, 128 + 8 = 136.
    for (std::uint8_t v : {2, 2, 0, 8}) hdr.push_back(v);
    for (int k = 0; k < 4; ++k) {
      hdr.push_back(136);
      hdr.push_back(100);
    }
  }
  files.push_back(hdr);
  auto ter = Bytes("TERRAGENTERRAIN XPTS");
  const std::uint8_t chunks[] = {3, 0, 0, 0, 'Y', 'P', 'T', 'S', 2, 0, 0, 0, 'A', 'L', 'T', 'W', 1, 0, 0, 0};
  ter.insert(ter.end(), std::begin(chunks), std::end(chunks));
  // 3 x 2 points of two bytes each take 12 bytes.
  for (int i = 0; i < 12; ++i) ter.push_back(7);
  files.push_back(ter);
  // The fixed seed makes a failing round repeatable.
  std::mt19937 random(5);
  // The readers stand in the same order as the files pushed above, because both are indexed by f.
  Bitmap* (*readers[])(MemoryStream&) = {Bitmap::LoadTga, Bitmap::LoadRadiance, Bitmap::LoadTerragen};
  for (std::size_t f = 0; f < files.size(); ++f) {
    std::unique_ptr<Bitmap> good(readers[f](*Stream(files[f])));
    ASSERT_NE(good, nullptr) << f;
    for (std::size_t cut = 0; cut < files[f].size(); ++cut) {
      std::vector<std::uint8_t> part(files[f].begin(), files[f].begin() + static_cast<std::ptrdiff_t>(cut));
      std::unique_ptr<Bitmap> b(readers[f](*Stream(part)));
      // These files carry nothing after their pixels, so even the cut that drops only the last
      // byte must fail.
      EXPECT_EQ(b, nullptr) << "reader " << f << " cut " << cut;
    }
    for (int round = 0; round < 300; ++round) {
      std::vector<std::uint8_t> bad = files[f];
      // Three random bytes are overwritten. The result may still be a readable image, so only its
      // size is limited, not whether it loads.
      for (int k = 0; k < 3; ++k) bad[random() % bad.size()] = static_cast<std::uint8_t>(random());
      std::unique_ptr<Bitmap> b(readers[f](*Stream(bad)));
      if (b) {
        EXPECT_LE(static_cast<std::int64_t>(b->GetWidth()) * b->GetHeight(), 65536);
      }
    }
  }
}

namespace {

// A resource source with a single entry, matched by its exact name. FindEntry hands out a pointer
// into its own vector, so the object must outlive whatever reads the entry, and it leaves both
// outputs untouched when the name differs.
class OneEntry : public ResourceSource {
 public:
  OneEntry(const char16_t* name, std::vector<std::uint8_t> bytes) : name(name), bytes(std::move(bytes)) {}
  bool FindEntry(const String& wanted, const std::uint8_t** data, std::int64_t* size) const override {
    if (!(wanted == name)) return false;
    *data = bytes.data();
    *size = static_cast<std::int64_t>(bytes.size());
    return true;
  }

 private:
  String name;
  std::vector<std::uint8_t> bytes;
};

}  // namespace

TEST_F(ImageFiles, ResourceEntriesDecodeByTheirExtension) {
  auto tga = TgaHeader(2, 1, 1, 24);
  for (std::uint8_t v : {1, 2, 3}) tga.push_back(v);
  OneEntry clock(u"Images/Clock.tga", tga);
  // The source is passed by address and stays installed for the loads that follow, so clock has to
  // stay alive during them.
  SetBitmapResourceSource(&clock);
  std::unique_ptr<Bitmap> b(Bitmap::LoadFromResources(u"Images/Clock.tga"));
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(Word(*b, 0, 0), 0xFF030201u);
  EXPECT_EQ(Bitmap::LoadFromResources(u"Images/Other.tga"), nullptr);
  // The entry is found but has no bytes, which must give null just like a missing one.
  OneEntry empty(u"Empty.png", {});
  SetBitmapResourceSource(&empty);
  EXPECT_EQ(Bitmap::LoadFromResources(u"Empty.png"), nullptr);
  // Both sources are locals of this test, so the pointer is cleared before they go; without a
  // source a load gives null.
  SetBitmapResourceSource(nullptr);
  EXPECT_EQ(Bitmap::LoadFromResources(u"Images/Clock.tga"), nullptr);
}
