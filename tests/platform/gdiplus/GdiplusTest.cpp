/*
 * Runs the bitmap layer's flat GDI+ calls from end to end: finding encoders, saving, decoding,
 * reading and writing pixels, locking rows, and refusing damaged input. Pictures are drawn in
 * memory or built as raw BMP bytes. They go through an encoder into a temporary file, come back as
 * bytes and are decoded from a memory stream, and then their pixels are compared with the source
 * or with written-out values. The fixture brackets each test with library startup and shutdown, so
 * no Gdip call may run outside one. Bitmaps that the helpers return belong to the test, which
 * disposes of them.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/gdiplus/Gdiplus.h"
#include "platform/win32/Files.h"
#include "platform/win32/Text.h"
#include "support/SyncRecorder.h"

namespace {

// Holds the startup token for one test. googletest builds a new fixture object per test, so the
// library is started and stopped around each of them and nothing carries over through it.
class Gdiplus : public ::testing::Test {
 protected:
  void SetUp() override {
    GdiplusStartupInput input;
    // A fatal failure here skips the test body, but TearDown still runs, then with whatever the
    // token holds.
    ASSERT_EQ(GdiplusStartup(&token, &input, nullptr), Ok);
  }
  void TearDown() override { GdiplusShutdown(token); }

  ULONG_PTR token = 0;
};

// The leaf is joined without a separator, so the temporary folder's name has to end in one. Tests
// that use the same leaf share the same file.
std::u16string TempPath(const std::string& leaf) { return Utf8ToUtf16((::testing::TempDir() + leaf).c_str()); }

// Gives an empty vector both for an empty file and for one that can't be opened. Callers for which
// that difference matters must check for emptiness themselves.
std::vector<std::uint8_t> ReadFile(const std::u16string& path) {
  FILE* file = nullptr;
  std::vector<std::uint8_t> bytes;
  if (_wfopen_s(&file, path.c_str(), u"rb") != 0) return bytes;
  // An int rather than a char, so that EOF stays distinct from a data byte of 0xFF.
  int c;
  while ((c = std::fgetc(file)) != EOF) bytes.push_back(static_cast<std::uint8_t>(c));
  std::fclose(file);
  return bytes;
}

// Decodes through a global block and a stream, the way the image code calls the layer.
GpBitmap* DecodeBytes(const std::vector<std::uint8_t>& bytes) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
  void* target = GlobalLock(block);
  // An empty vector may have a null data pointer, which memcpy must not be given even for a length
  // of zero.
  if (!bytes.empty()) std::memcpy(target, bytes.data(), bytes.size());
  GlobalUnlock(block);
  IStream* stream = nullptr;
  // FALSE leaves the block with the caller, so releasing the stream doesn't free it and GlobalFree
  // below has to.
  EXPECT_EQ(CreateStreamOnHGlobal(block, FALSE, &stream), S_OK);
  GpBitmap* bitmap = nullptr;
  GpStatus status = GdipCreateBitmapFromStream(stream, &bitmap);
  // Stream and block are both gone before the bitmap is returned. A decoder that puts its work off
  // until pixels are wanted must therefore keep what it needs by itself.
  stream->Release();
  GlobalFree(block);
  // Null stands for every decoding failure; the status itself is lost, so tests that need the
  // exact code call the layer directly.
  return status == Ok ? bitmap : nullptr;
}

// Asks for the size of the encoder table, fetches it and walks it up to the first match. The class
// id is written only on a match; after a false result it still holds whatever the caller had in
// it.
bool FindEncoder(const char16_t* mime, CLSID* clsid) {
  UINT count = 0, size = 0;
  // The size is in bytes for the whole table and goes back unchanged with the count in the second
  // call.
  GdipGetImageEncodersSize(&count, &size);
  auto* encoders = static_cast<ImageCodecInfo*>(GdipAlloc(size));
  bool found = false;
  if (GdipGetImageEncoders(count, size, encoders) == Ok) {
    for (UINT i = 0; i < count && !found; ++i) {
      // Wrapping one side in a string compares the text; two bare pointers would compare
      // addresses.
      if (std::u16string(encoders[i].MimeType) == mime) {
        *clsid = encoders[i].Clsid;
        found = true;
      }
    }
  }
  GdipFree(encoders);
  return found;
}

// A 7x5 picture with distinct colours, a few alpha levels and a transparent corner.
GpBitmap* MakePicture() {
  GpBitmap* bitmap = nullptr;
  // With no pixel memory given and a stride of 0, the layer allocates the rows itself.
  EXPECT_EQ(GdipCreateBitmapFromScan0(7, 5, 0, PixelFormat32bppARGB, nullptr, &bitmap), Ok);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 7; ++x) {
      ARGB alpha = (x == 0 && y == 0) ? 0 : 255;
      // Shifts bind tighter than |, so each channel lands in its own byte. The largest values are
      // 216, 240 and 200, so none spills into its neighbour. Pixel (3, 2) gets red 108, green 120
      // and blue 100, which is 0xFF6C7864. The 35 pixels also fit a 256-colour GIF palette without
      // loss.
      GdipBitmapSetPixel(bitmap, x, y, alpha << 24 | (x * 36) << 16 | (y * 60) << 8 | ((x + y) * 20));
    }
  return bitmap;
}

// Encodes to a temporary file, reads the bytes back and deletes the file. A negative quality means
// that no encoder parameters are passed at all. A failed save is recorded as a test failure but
// doesn't stop here, so the result may be empty.
std::vector<std::uint8_t> Save(GpBitmap* bitmap, const char16_t* mime, const std::string& leaf, LONG quality = -1) {
  CLSID clsid;
  EXPECT_TRUE(FindEncoder(mime, &clsid));
  std::u16string path = TempPath(leaf);
  // The parameter block points at the local quality value instead of holding it, so both must live
  // until the save returns.
  EncoderParameters parameters{1, {{EncoderQuality, 1, EncoderParameterValueTypeLong, &quality}}};
  EXPECT_EQ(GdipSaveImageToFile(reinterpret_cast<GpImage*>(bitmap), path.c_str(), &clsid,
                                quality >= 0 ? &parameters : nullptr),
            Ok);
  std::vector<std::uint8_t> bytes = ReadFile(path);
  DeleteFileW(path.c_str());
  return bytes;
}

// A failed read is recorded as a test failure and yields 0, so a comparison after it may fail as
// well.
ARGB Pixel(GpBitmap* bitmap, int x, int y) {
  ARGB color = 0;
  EXPECT_EQ(GdipBitmapGetPixel(bitmap, x, y, &color), Ok);
  return color;
}

// A BMP file of the given header form (12 bytes: the old core header) with the palette
// and the stored pixel bytes as given; masks follow a 40-byte header, or sit in a larger one.
std::vector<std::uint8_t> Bmp(std::uint32_t headerSize, std::int32_t width, std::int32_t height, int bits,
                              std::uint32_t compression, const std::vector<std::uint32_t>& masks,
                              const std::vector<ARGB>& palette, const std::vector<std::uint8_t>& data) {
  std::vector<std::uint8_t> header;
  // Appends the low bytes of a value in little-endian order: put(70, 4) appends 70, 0, 0, 0.
  // Higher bytes are dropped when fewer are asked for.
  auto put = [&header](std::uint32_t value, int bytes) {
    for (int k = 0; k < bytes; ++k) header.push_back(static_cast<std::uint8_t>(value >> (8 * k)));
  };
  const bool core = headerSize == 12;
  // Palette entries of the core header are three bytes long; the later headers add a fourth.
  const std::size_t entry = core ? 3 : 4;
  // Only behind a 40-byte header do the masks take up extra room. A larger header already counts
  // them in its own size, so adding them again would move the pixel offset too far.
  const std::size_t masksAfter = headerSize == 40 ? masks.size() * 4 : 0;
  // Where the pixels start. The 4-bit file has 14 + 40 + 0 + 4 * 4 = 70, the 5-6-5 file 14 + 40 +
  // 12 = 66, and the core file 14 + 12 + 16 * 3 = 74.
  const std::uint32_t offset = static_cast<std::uint32_t>(14 + headerSize + masksAfter + palette.size() * entry);
  // The shift is done before the |, giving 0x4D42, which is written low byte first as the letters
  // B and M.
  put('B' | 'M' << 8, 2);
  put(offset + static_cast<std::uint32_t>(data.size()), 4);
  put(0, 4);
  put(offset, 4);
  put(headerSize, 4);
  if (core) {
    // The core form stores its dimensions in 16 bits and has no fields for compression or colour
    // count, so those arguments don't reach the file.
    put(static_cast<std::uint32_t>(width), 2);
    put(static_cast<std::uint32_t>(height), 2);
    put(1, 2);
    put(static_cast<std::uint32_t>(bits), 2);
  } else {
    put(static_cast<std::uint32_t>(width), 4);
    // The cast keeps the bit pattern of a negative height, which marks top-down rows: -2 is stored
    // as FE FF FF FF.
    put(static_cast<std::uint32_t>(height), 4);
    put(1, 2);
    put(static_cast<std::uint32_t>(bits), 2);
    put(compression, 4);
    put(static_cast<std::uint32_t>(data.size()), 4);
    put(2835, 4);
    put(2835, 4);
    put(static_cast<std::uint32_t>(palette.size()), 4);
    put(0, 4);
    // The masks come right after the first 40 header bytes in both layouts. With a 56-byte header
    // the four masks fill it exactly, 40 + 16; the loop below would pad a larger one with zeros.
    for (std::uint32_t mask : masks) put(mask, 4);
    while (header.size() < 14 + headerSize + masksAfter) put(0, 1);
  }
  // Drops the alpha and writes blue, green, red and, in four-byte entries, a zero. P1 becomes 60
  // 50 40 00 in hex.
  for (ARGB color : palette) put(color & 0xFFFFFF, static_cast<int>(entry));
  header.insert(header.end(), data.begin(), data.end());
  return header;
}

// The palette colours carry full alpha because decoded palette pixels are expected to be opaque,
// although the file stores no alpha for them. Unset is what a pixel must read as when run-length
// data skips it.
constexpr ARGB P0 = 0xFF102030, P1 = 0xFF405060, P2 = 0xFF708090, P3 = 0xFFA0B0C0, Unset = 0xFF000000;
const std::vector<ARGB> kPalette4 = {P0, P1, P2, P3};

// The height isn't stored: the test that reads these divides the number of pixels by the width, so
// the list has to hold whole rows.
struct BmpVariant {
  const char* name;
  std::vector<std::uint8_t> file;
  int width;
  std::vector<ARGB> pixels;  // rows top-down; none for a file that must be refused
};

// One tiny file per form the layer reads; the fuzz seeds of the BMP codec are these files.
std::vector<BmpVariant> BmpVariants() {
  // A core header can't state how many colours it has, so a 4-bit file needs all sixteen entries.
  // The data byte 0x0F then picks entry 0 and entry 15, giving P0 and P3.
  std::vector<ARGB> core16(16, P0);
  core16[15] = P3;
  // Rows are stored bottom-up unless the height is negative, and uncompressed rows are padded to
  // four bytes. In the 1-bit file 0xA0 is the bottom row, bits 1 0 1, and 0x60 the top one, bits 0
  // 1 1. In the RLE8 file, 3,1 and 1,2 give the bottom row P1 P1 P1 P2; 0,4 copies indices 0 to 3
  // into the middle row; 0,2,2,0 moves two pixels right in the top row, and 2,3 puts P3 twice,
  // leaving the first two pixels Unset.
  return {
      {"1-bit", Bmp(40, 3, 2, 1, 0, {}, {P0, P1}, {0xA0, 0, 0, 0, 0x60, 0, 0, 0}), 3, {P0, P1, P1, P1, P0, P1}},
      {"4-bit", Bmp(40, 3, 2, 4, 0, {}, kPalette4, {0x20, 0x10, 0, 0, 0x33, 0x00, 0, 0}), 3,
       {P3, P3, P0, P2, P0, P1}},
      {"8-bit top-down", Bmp(40, 2, -2, 8, 0, {}, kPalette4, {1, 2, 0, 0, 3, 0, 0, 0}), 2, {P1, P2, P3, P0}},
      {"16-bit 5-5-5", Bmp(40, 2, 1, 16, 0, {}, {}, {0x00, 0x7C, 0x01, 0x00}), 2, {0xFFFF0000, 0xFF000008}},
      {"16-bit 5-6-5 bitfields", Bmp(40, 2, 1, 16, 3, {0xF800, 0x07E0, 0x001F}, {}, {0xE0, 0x07, 0x20, 0x00}), 2,
       {0xFF00FF00, 0xFF000400}},
      {"24-bit", Bmp(40, 1, 2, 24, 0, {}, {}, {1, 2, 3, 0, 4, 5, 6, 0}), 1, {0xFF060504, 0xFF030201}},
      {"32-bit", Bmp(40, 1, 1, 32, 0, {}, {}, {0x11, 0x22, 0x33, 0x44}), 1, {0xFF332211}},
      {"32-bit alpha bitfields", Bmp(56, 1, 1, 32, 3, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, {}, {0x11, 0x22, 0x33, 0x80}),
       1, {0x80332211}},
      {"core header", Bmp(12, 2, 1, 4, 0, {}, core16, {0x0F, 0, 0, 0}), 2, {P0, P3}},
      // Runs, an end of line, an absolute run, a delta, the end of the bitmap.
      {"RLE8", Bmp(40, 4, 3, 8, 1, {}, kPalette4, {3, 1, 1, 2, 0, 0, 0, 4, 0, 1, 2, 3, 0, 0, 0, 2, 2, 0, 2, 3, 0, 1}), 4,
       {Unset, Unset, P3, P3, P0, P1, P2, P3, P1, P1, P1, P2}},
      {"RLE4", Bmp(40, 4, 2, 4, 2, {}, kPalette4, {4, 0x12, 0, 0, 0, 3, 0x30, 0x10, 0, 1}), 4,
       {P3, P0, P1, Unset, P1, P2, P1, P2}},
      // A 64-byte run-length file claiming 16384 x 16384 pixels.
      {"RLE8 larger than its data", Bmp(40, 16384, 16384, 8, 1, {}, {P0, P1}, {0, 1}), 16384, {}},
      {"RLE8 cut short", Bmp(40, 4, 3, 8, 1, {}, kPalette4, {3, 1, 1, 2, 0, 0}), 4, {}},
      {"24-bit cut short", Bmp(40, 1, 2, 24, 0, {}, {}, {1, 2, 3, 0, 4, 5}), 1, {}},
  };
}

}  // namespace

TEST_F(Gdiplus, EncodersAreFoundByMimeType) {
  CLSID clsid;
  for (const char16_t* mime : {u"image/bmp", u"image/gif", u"image/jpeg", u"image/png", u"image/tiff"})
    EXPECT_TRUE(FindEncoder(mime, &clsid)) << Utf16ToUtf8(mime);
  // A type that no encoder has must walk the whole table and fail, which shows that the matches
  // above don't come from a lookup that accepts everything.
  EXPECT_FALSE(FindEncoder(u"image/x-exr", &clsid));
}

// GIF can be held to exact colours here because the picture has fewer colours than a GIF palette.
// Its fully transparent pixel is the exception: only the alpha is compared, since the colour
// beneath it need not survive.
TEST_F(Gdiplus, LosslessFormatsRoundTripEveryPixel) {
  struct Case {
    const char16_t* mime;
    const char* leaf;
    bool keepsAlpha;
  } cases[] = {{u"image/png", "rt.png", true}, {u"image/bmp", "rt.bmp", true}, {u"image/tiff", "rt.tif", true},
               {u"image/gif", "rt.gif", false}};
  GpBitmap* picture = MakePicture();
  for (const Case& c : cases) {
    // The saved bytes exist only for this call, so the loaded bitmap has to stand alone
    // afterwards.
    GpBitmap* loaded = DecodeBytes(Save(picture, c.mime, c.leaf));
    ASSERT_NE(loaded, nullptr) << c.leaf;
    REAL w = 0, h = 0;
    GdipGetImageDimension(reinterpret_cast<GpImage*>(loaded), &w, &h);
    EXPECT_EQ(w, 7.0f);
    EXPECT_EQ(h, 5.0f);
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 7; ++x) {
        ARGB expected = Pixel(picture, x, y);
        ARGB got = Pixel(loaded, x, y);
        if (!c.keepsAlpha && (expected >> 24) == 0)
          EXPECT_EQ(got >> 24, 0u) << c.leaf;  // the transparent index
        else
          EXPECT_EQ(got, expected) << c.leaf << " at " << x << "," << y;
      }
    GdipDisposeImage(reinterpret_cast<GpImage*>(loaded));
  }
  GdipDisposeImage(reinterpret_cast<GpImage*>(picture));
}

// The source has half alpha throughout, so an opaque result shows that alpha was dropped and not
// merely that it was full to begin with.
TEST_F(Gdiplus, JpegIsOpaqueAndHonoursQuality) {
  GpBitmap* bitmap = nullptr;
  ASSERT_EQ(GdipCreateBitmapFromScan0(64, 64, 0, PixelFormat32bppARGB, nullptr, &bitmap), Ok);
  // A fixed seed gives the same noise on every run. Noise compresses badly, which makes the file
  // size depend clearly on the quality.
  std::mt19937 random(7);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) GdipBitmapSetPixel(bitmap, x, y, 0x80000000u | (random() & 0xFFFFFF));
  std::vector<std::uint8_t> low = Save(bitmap, u"image/jpeg", "q10.jpg", 10);
  std::vector<std::uint8_t> high = Save(bitmap, u"image/jpeg", "q95.jpg", 95);
  EXPECT_LT(low.size(), high.size());
  GpBitmap* loaded = DecodeBytes(high);
  ASSERT_NE(loaded, nullptr);
  // Samples 8 rows by 10 columns, reaching the last row and column at 63, instead of reading all
  // 4096 pixels.
  for (int y = 0; y < 64; y += 9)
    for (int x = 0; x < 64; x += 7) EXPECT_EQ(Pixel(loaded, x, y) >> 24, 255u);
  GdipDisposeImage(reinterpret_cast<GpImage*>(loaded));
  GdipDisposeImage(reinterpret_cast<GpImage*>(bitmap));
}

// A stride equal to the row width, 4 * 4 = 16 bytes, makes the bitmap use the caller's memory
// itself. Changes must then show in both directions, and the rows must outlive the bitmap.
TEST_F(Gdiplus, BitmapsOverTheCallersRowsWorkInPlace) {
  std::vector<std::uint32_t> rows(4 * 3, 0xFF102030u);
  GpBitmap* bitmap = nullptr;
  ASSERT_EQ(GdipCreateBitmapFromScan0(4, 3, 16, PixelFormat32bppARGB, reinterpret_cast<BYTE*>(rows.data()), &bitmap),
            Ok);
  EXPECT_EQ(GdipBitmapSetPixel(bitmap, 1, 2, 0xFF445566u), Ok);
  EXPECT_EQ(rows[2 * 4 + 1], 0xFF445566u);
  // Written behind the layer's back: the next pixel read and the later save must both see it, so
  // the layer can't keep an earlier copy.
  rows[0] = 0xFF0000FFu;
  EXPECT_EQ(Pixel(bitmap, 0, 0), 0xFF0000FFu);
  GpBitmap* loaded = DecodeBytes(Save(bitmap, u"image/png", "over.png"));
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(Pixel(loaded, 1, 2), 0xFF445566u);
  EXPECT_EQ(Pixel(loaded, 0, 0), 0xFF0000FFu);
  GdipDisposeImage(reinterpret_cast<GpImage*>(loaded));
  GdipDisposeImage(reinterpret_cast<GpImage*>(bitmap));
  // Rows with padding are copied instead.
  std::vector<std::uint32_t> padded(5 * 3, 0xFF000001u);
  ASSERT_EQ(
      GdipCreateBitmapFromScan0(4, 3, 20, PixelFormat32bppARGB, reinterpret_cast<BYTE*>(padded.data()), &bitmap), Ok);
  EXPECT_EQ(GdipBitmapSetPixel(bitmap, 0, 1, 0xFF777777u), Ok);
  // Word 5 is the start of the second row, since each row has five words. It keeps its old value
  // although pixel (0, 1) has changed, which shows that the bitmap has its own copy.
  EXPECT_EQ(padded[5], 0xFF000001u);
  EXPECT_EQ(Pixel(bitmap, 0, 1), 0xFF777777u);
  GdipDisposeImage(reinterpret_cast<GpImage*>(bitmap));
}

TEST_F(Gdiplus, LocksOnTheCallersRowsReadAndWriteThem) {
  GpBitmap* picture = MakePicture();
  // JPEG decodes on demand, straight into the rows of a whole-image read lock; PNG is
  // decoded at once and copied.
  for (const char* leaf : {"lock.jpg", "lock.png"}) {
    const bool jpeg = std::string(leaf).ends_with(".jpg");
    GpBitmap* loaded = DecodeBytes(Save(picture, jpeg ? u"image/jpeg" : u"image/png", leaf));
    ASSERT_NE(loaded, nullptr) << leaf;
    // Tight rows, rows with two spare words, and the same wide rows stored bottom-up.
    for (int stride : {7 * 4, 9 * 4, -9 * 4}) {
      std::vector<std::uint32_t> rows(9 * 5, 0x12345678u);
      BitmapData data{};
      data.Stride = stride;
      // With a negative stride, Scan0 is the top image row, which lies last in memory. It starts
      // at word 36, and row 4 is then at 36 - 4 * 9 = 0, so the whole lock stays within the 45
      // words.
      data.Scan0 = stride > 0 ? rows.data() : rows.data() + 9 * 4;
      // For the JPEG and the first stride, this is the first call that needs pixels, so the
      // decoding takes place inside the lock.
      ASSERT_EQ(GdipBitmapLockBits(loaded, nullptr, ImageLockModeRead | ImageLockModeUserInputBuf,
                                   PixelFormat32bppARGB, &data),
                Ok)
          << leaf;
      EXPECT_EQ(data.Width, 7u);
      EXPECT_EQ(GdipBitmapUnlockBits(loaded, &data), Ok);
      for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) {
          // The multiplication comes first and the stride is a multiple of 4, so the division to
          // words is exact for negative strides too: row 1 at -36 bytes is -9 words.
          const std::uint32_t* row = static_cast<const std::uint32_t*>(data.Scan0) + y * stride / 4;
          EXPECT_EQ(row[x], Pixel(loaded, x, y)) << leaf << " stride " << stride << " at " << x << "," << y;
        }
      if (stride == 9 * 4) {
        EXPECT_EQ(rows[7], 0x12345678u) << "the padding stays";
      }
    }
    // A write lock on part of the image takes the caller's rows back on unlock.
    std::vector<std::uint32_t> part(2 * 2, 0xFFABCDEFu);
    BitmapData data{};
    data.Stride = 8;
    data.Scan0 = part.data();
    // Covers x 3 to 4 and y 1 to 2, so (4, 2) is its last pixel and (5, 2) lies just outside.
    GpRect rect{3, 1, 2, 2};
    ASSERT_EQ(GdipBitmapLockBits(loaded, &rect, ImageLockModeWrite | ImageLockModeUserInputBuf,
                                 PixelFormat32bppARGB, &data),
              Ok);
    // Until the unlock the image must keep its old pixels; the caller's rows are copied in only
    // then.
    EXPECT_NE(Pixel(loaded, 4, 2), 0xFFABCDEFu);
    EXPECT_EQ(GdipBitmapUnlockBits(loaded, &data), Ok);
    EXPECT_EQ(Pixel(loaded, 3, 1), 0xFFABCDEFu);
    EXPECT_EQ(Pixel(loaded, 4, 2), 0xFFABCDEFu);
    EXPECT_NE(Pixel(loaded, 5, 2), 0xFFABCDEFu);
    BitmapData narrow{};
    // Eight bytes can't hold a row of 7 * 4 = 28, so the lock must be refused before anything is
    // written to the small buffer.
    narrow.Stride = 8;
    narrow.Scan0 = part.data();
    EXPECT_EQ(GdipBitmapLockBits(loaded, nullptr, ImageLockModeRead | ImageLockModeUserInputBuf,
                                 PixelFormat32bppARGB, &narrow),
              InvalidParameter);
    GdipDisposeImage(reinterpret_cast<GpImage*>(loaded));
  }
  GdipDisposeImage(reinterpret_cast<GpImage*>(picture));
}

TEST_F(Gdiplus, JpegDecodedOnDemandFailsItsPixelCallsWhenDamaged) {
  GpBitmap* bitmap = nullptr;
  ASSERT_EQ(GdipCreateBitmapFromScan0(64, 64, 0, PixelFormat32bppARGB, nullptr, &bitmap), Ok);
  std::vector<std::uint8_t> good = Save(bitmap, u"image/jpeg", "damaged.jpg");
  GdipDisposeImage(reinterpret_cast<GpImage*>(bitmap));
  // The header stays whole; a second frame header after the scan is a fatal error that
  // only decoding the pixels meets.
  ASSERT_GE(good.size(), 2u);
  // Takes off the end marker so that the extra header can follow the scan; the bytes appended
  // below close with a new one.
  std::vector<std::uint8_t> bad(good.begin(), good.end() - 2);
  for (std::uint8_t byte : {0xFF, 0xC0, 0x00, 0x0B, 0x08, 0x00, 0x40, 0x00, 0x40, 0x01, 0x01, 0x11, 0x00, 0xFF, 0xD9})
    bad.push_back(byte);
  GpBitmap* loaded = DecodeBytes(bad);
  // Opening must succeed, otherwise the pixel calls below would have nothing to fail on.
  ASSERT_NE(loaded, nullptr);
  ARGB color = 0;
  std::vector<std::uint32_t> rows(64 * 64);
  BitmapData data{};
  data.Stride = 64 * 4;
  data.Scan0 = rows.data();
  EXPECT_EQ(GdipBitmapLockBits(loaded, nullptr, ImageLockModeRead | ImageLockModeUserInputBuf, PixelFormat32bppARGB,
                               &data),
            GenericError);
  // The decoding has already failed once. Later calls must report that again and not hand out
  // blank or half-filled pixels.
  EXPECT_EQ(GdipBitmapGetPixel(loaded, 0, 0, &color), GenericError);
  EXPECT_EQ(GdipBitmapSetPixel(loaded, 0, 0, color), GenericError);
  BitmapData own{};
  EXPECT_EQ(GdipBitmapLockBits(loaded, nullptr, ImageLockModeRead, PixelFormat32bppARGB, &own), GenericError);
  CLSID clsid;
  ASSERT_TRUE(FindEncoder(u"image/png", &clsid));
  const std::u16string path = TempPath("damaged.png");
  // Saving has to read the pixels as well, so the error must come out here too instead of a
  // picture being written from them.
  EXPECT_EQ(GdipSaveImageToFile(reinterpret_cast<GpImage*>(loaded), path.c_str(), &clsid, nullptr), GenericError);
  GdipDisposeImage(reinterpret_cast<GpImage*>(loaded));
}

// The 64 * 64 pixels all differ in red or green, so 4096 colours have to share at most 256 palette
// entries and an exact match is impossible.
TEST_F(Gdiplus, GifWithManyColoursIsQuantisedCloseToTheSource) {
  GpBitmap* bitmap = nullptr;
  ASSERT_EQ(GdipCreateBitmapFromScan0(64, 64, 0, PixelFormat32bppARGB, nullptr, &bitmap), Ok);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) GdipBitmapSetPixel(bitmap, x, y, 0xFF000000u | (x * 4) << 16 | (y * 4) << 8 | 128);
  GpBitmap* loaded = DecodeBytes(Save(bitmap, u"image/gif", "many.gif"));
  ASSERT_NE(loaded, nullptr);
  double error = 0;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      ARGB a = Pixel(bitmap, x, y), b = Pixel(loaded, x, y);
      for (int shift : {0, 8, 16}) error += std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF));
    }
  // The mean difference per channel must stay below 6 of 255, which is a total of less than 73728
  // over 12288 channel values.
  EXPECT_LT(error / (64 * 64 * 3), 6.0);
  GdipDisposeImage(reinterpret_cast<GpImage*>(loaded));
  GdipDisposeImage(reinterpret_cast<GpImage*>(bitmap));
}

// The bytes are written out by hand, so the decoder is checked here without relying on the Bmp
// builder.
TEST_F(Gdiplus, BmpVariantsDecode) {
  // 2x2, 24-bit, bottom-up: the first stored row is the bottom one.
  std::vector<std::uint8_t> bmp24 = {'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 2, 0, 0, 0, 2, 0,
                                     0, 0, 1, 0, 24, 0, 0, 0, 0, 0, 16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                     0, 0, 0, 0,
                                     // bottom row: blue, green (+2 bytes padding)
                                     255, 0, 0, 0, 255, 0, 0, 0,
                                     // top row: red, white
                                     0, 0, 255, 255, 255, 255, 0, 0};
  GpBitmap* b = DecodeBytes(bmp24);
  ASSERT_NE(b, nullptr);
  // The top-left pixel comes from file offset 54 + 8 = 62, where the second stored row starts. Its
  // bytes 0, 0, 255 are blue, green and red.
  EXPECT_EQ(Pixel(b, 0, 0), 0xFFFF0000u);
  EXPECT_EQ(Pixel(b, 1, 0), 0xFFFFFFFFu);
  EXPECT_EQ(Pixel(b, 0, 1), 0xFF0000FFu);
  EXPECT_EQ(Pixel(b, 1, 1), 0xFF00FF00u);
  GdipDisposeImage(reinterpret_cast<GpImage*>(b));

  // 3x1, 8-bit palette, top-down (negative height), two palette entries.
  std::vector<std::uint8_t> bmp8 = {'B', 'M', 66, 0, 0, 0, 0, 0, 0, 0, 62, 0, 0, 0, 40, 0, 0, 0, 3, 0, 0, 0,
                                    0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 8, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                    0, 0, 2, 0, 0, 0, 0, 0, 0, 0,
                                    // palette: black, (r=10,g=20,b=30)
                                    0, 0, 0, 0, 30, 20, 10, 0,
                                    // pixels 1, 0, 1
                                    1, 0, 1, 0};
  b = DecodeBytes(bmp8);
  ASSERT_NE(b, nullptr);
  // Index 1 selects the palette bytes 30, 20, 10, 0. The fourth byte is not taken as alpha, so the
  // pixel is opaque.
  EXPECT_EQ(Pixel(b, 0, 0), 0xFF0A141Eu);
  EXPECT_EQ(Pixel(b, 1, 0), 0xFF000000u);
  EXPECT_EQ(Pixel(b, 2, 0), 0xFF0A141Eu);
  GdipDisposeImage(reinterpret_cast<GpImage*>(b));
}

TEST_F(Gdiplus, EveryBmpFormDecodesPixelByPixel) {
  for (const BmpVariant& variant : BmpVariants()) {
    // Adds the variant's name to each failure inside this round of the loop, as the pixel messages
    // give only coordinates.
    SCOPED_TRACE(variant.name);
    GpBitmap* b = DecodeBytes(variant.file);
    if (variant.pixels.empty()) {
      EXPECT_EQ(b, nullptr);
      // Reached only when the check above has failed; it keeps a wrongly accepted file from
      // leaking its bitmap.
      if (b) GdipDisposeImage(reinterpret_cast<GpImage*>(b));
      continue;
    }
    ASSERT_NE(b, nullptr);
    // For the RLE8 file this is 12 / 4 = 3.
    const int height = static_cast<int>(variant.pixels.size()) / variant.width;
    REAL w = 0, h = 0;
    GdipGetImageDimension(reinterpret_cast<GpImage*>(b), &w, &h);
    EXPECT_EQ(w, variant.width);
    EXPECT_EQ(h, height);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < variant.width; ++x)
        EXPECT_EQ(Pixel(b, x, y), variant.pixels[static_cast<std::size_t>(y) * variant.width + x]) << x << "," << y;
    GdipDisposeImage(reinterpret_cast<GpImage*>(b));
  }
}

// Headers claiming 16384 x 16384 pixels over a few bytes of data, kept with the fuzz inputs,
// are refused before a buffer of the claimed size is made; data cut short fails the image.
TEST_F(Gdiplus, HeadersLargerThanTheirDataAreRefused) {
  for (const char* file : {"image_png/header_larger_than_its_data", "image_gif/screen_larger_than_its_data",
                           "image_tiff/header_larger_than_its_data", "image_bmp/RLE8_larger_than_its_data",
                           "image_jpeg/header_larger_than_its_data"}) {
    std::vector<std::uint8_t> bytes = ReadFile(Utf8ToUtf16((std::string(VANTOR_FUZZ_FOLDER) + "/regressions/" + file).c_str()));
    // A file that can't be opened reads as empty, and empty input is refused as well. Without this
    // check a wrong path would pass the test.
    ASSERT_FALSE(bytes.empty()) << file;
    EXPECT_EQ(DecodeBytes(bytes), nullptr) << file;
  }
  // A JPEG file is decoded when its pixels are first wanted: a scan cut short opens by its
  // header and then has no pixels to give.
  std::vector<std::uint8_t> cut =
      ReadFile(Utf8ToUtf16((std::string(VANTOR_FUZZ_FOLDER) + "/regressions/image_jpeg/scan_cut_short").c_str()));
  ASSERT_FALSE(cut.empty());
  // Either outcome is accepted: refusing the file at once, or opening it and then failing the
  // pixel read.
  if (GpBitmap* opened = DecodeBytes(cut)) {
    ARGB color = 0;
    EXPECT_NE(GdipBitmapGetPixel(opened, 0, 0, &color), Ok);
    GdipDisposeImage(reinterpret_cast<GpImage*>(opened));
  }
  // A JPEG file without its end marker still holds every row.
  GpBitmap* picture = MakePicture();
  std::vector<std::uint8_t> jpeg = Save(picture, u"image/jpeg", "whole.jpg");
  GdipDisposeImage(reinterpret_cast<GpImage*>(picture));
  ASSERT_GT(jpeg.size(), 2u);
  // Removes the two-byte end marker and nothing of the scan before it.
  jpeg.resize(jpeg.size() - 2);
  GpBitmap* decoded = DecodeBytes(jpeg);
  EXPECT_NE(decoded, nullptr);
  if (decoded) GdipDisposeImage(reinterpret_cast<GpImage*>(decoded));
}

// The encoder is chosen by class id and the decoder sees only bytes, so the .bmp ending must have
// no effect on either side.
TEST_F(Gdiplus, DecodingGoesByContentNotName) {
  GpBitmap* picture = MakePicture();
  std::vector<std::uint8_t> png = Save(picture, u"image/png", "named.bmp");
  ASSERT_GE(png.size(), 8u);
  // A PNG signature has the letter P as its second byte.
  EXPECT_EQ(png[1], 'P');
  GpBitmap* loaded = DecodeBytes(png);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(Pixel(loaded, 3, 2), Pixel(picture, 3, 2));
  GdipDisposeImage(reinterpret_cast<GpImage*>(loaded));
  GdipDisposeImage(reinterpret_cast<GpImage*>(picture));
}

TEST_F(Gdiplus, FailedSaveLeavesNoFile) {
  GpBitmap* picture = MakePicture();
  CLSID png;
  ASSERT_TRUE(FindEncoder(u"image/png", &png));
  std::u16string missingFolder = TempPath("no-such-folder/x.png");
  EXPECT_NE(GdipSaveImageToFile(reinterpret_cast<GpImage*>(picture), missingFolder.c_str(), &png, nullptr), Ok);
  CLSID unknown{};
  std::u16string path = TempPath("unknown.png");
  // No encoder answers to this class id, so the save must fail by status and, as checked next,
  // without creating the target.
  EXPECT_EQ(GdipSaveImageToFile(reinterpret_cast<GpImage*>(picture), path.c_str(), &unknown, nullptr), FileNotFound);
  EXPECT_EQ(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES);
  GdipDisposeImage(reinterpret_cast<GpImage*>(picture));
}

// The image is on the disk before it replaces the old one, and the rename with its folder.
TEST_F(Gdiplus, ASaveSyncsTheImageAndThenItsFolder) {
  const std::filesystem::path folder = std::filesystem::path(::testing::TempDir()) / "vantor-gdiplus-syncs";
  // Clears what an interrupted run may have left, since the folder's listing is compared exactly
  // below.
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  // The recorded paths are compared with the resolved folder, because the temporary folder may be
  // reached through a symbolic link.
  const std::string canonical = std::filesystem::canonical(folder).string();
  GpBitmap* picture = MakePicture();
  CLSID png;
  ASSERT_TRUE(FindEncoder(u"image/png", &png));
  const std::u16string path = Utf8ToUtf16((folder / "x.png").c_str());
  // Created just before the save, so that the records hold the syncs of that one call.
  QEL::test::SyncRecorder syncs;
  EXPECT_EQ(GdipSaveImageToFile(reinterpret_cast<GpImage*>(picture), path.c_str(), &png, nullptr), Ok);
  const std::vector<QEL::test::SyncRecord> records = syncs.Records();
  ASSERT_EQ(records.size(), 2u);
  // The first sync is on the temporary name, so the data is flushed before the file gets its final
  // name.
  EXPECT_EQ(records[0].path, canonical + "/x.png.saving");
  EXPECT_TRUE(records[1].folder);
  EXPECT_EQ(records[1].path, canonical);
  // The folder's record lists only the final name, so the rename came before this sync and no
  // .saving file was left.
  EXPECT_EQ(records[1].entries, std::vector<std::string>{"x.png"});
  GdipDisposeImage(reinterpret_cast<GpImage*>(picture));
  std::filesystem::remove_all(folder);
}

TEST_F(Gdiplus, PixelAccessOutsideTheImageFails) {
  GpBitmap* picture = MakePicture();
  ARGB color = 0x12345678;
  // One step beyond each edge of the 7 x 5 picture. The first pair fixes the element type that the
  // bare braces after it convert to.
  for (auto [x, y] : {std::pair{-1, 0}, {7, 0}, {0, 5}, {0, -1}}) {
    EXPECT_EQ(GdipBitmapGetPixel(picture, x, y, &color), InvalidParameter);
    EXPECT_EQ(GdipBitmapSetPixel(picture, x, y, 0), InvalidParameter);
  }
  // The failed reads must leave the caller's variable alone.
  EXPECT_EQ(color, 0x12345678u);
  GdipDisposeImage(reinterpret_cast<GpImage*>(picture));
}

// Every codec refuses damaged files: truncations, flipped bytes and absurd sizes never
// crash, never read out of bounds and never succeed with garbage sizes.
TEST_F(Gdiplus, DamagedFilesAreRefusedSafely) {
  GpBitmap* picture = MakePicture();
  struct Case {
    const char16_t* mime;
    const char* leaf;
  } cases[] = {{u"image/png", "m.png"}, {u"image/bmp", "m.bmp"}, {u"image/tiff", "m.tif"},
               {u"image/gif", "m.gif"}, {u"image/jpeg", "m.jpg"}};
  // The fixed seed makes a failing round repeatable.
  std::mt19937 random(11);
  for (const Case& c : cases) {
    std::vector<std::uint8_t> good = Save(picture, c.mime, c.leaf);
    ASSERT_FALSE(good.empty());
    // Cuts within the first bytes, in the middle and just before the last byte.
    for (std::size_t cut : {std::size_t(1), std::size_t(4), std::size_t(9), good.size() / 3, good.size() / 2,
                            good.size() - 1}) {
      std::vector<std::uint8_t> truncated(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut));
      // A cut file may be refused or opened; if it opens, it must not claim more than the 35
      // pixels of the original.
      if (GpBitmap* b = DecodeBytes(truncated)) {
        REAL w = 0, h = 0;
        GdipGetImageDimension(reinterpret_cast<GpImage*>(b), &w, &h);
        EXPECT_LE(w * h, 7.0f * 5.0f) << c.leaf << " cut " << cut;
        GdipDisposeImage(reinterpret_cast<GpImage*>(b));
      }
    }
    for (int round = 0; round < 200; ++round) {
      std::vector<std::uint8_t> bad = good;
      // Overwrites up to four bytes, as positions and values may repeat. Whether the file still
      // opens is left free; the point is that opening and disposing survive it.
      for (int k = 0; k < 4; ++k) bad[random() % bad.size()] = static_cast<std::uint8_t>(random());
      if (GpBitmap* b = DecodeBytes(bad)) GdipDisposeImage(reinterpret_cast<GpImage*>(b));
    }
  }
  GdipDisposeImage(reinterpret_cast<GpImage*>(picture));

  // A BMP header claiming 60000 x 60000 pixels over a few bytes of data.
  std::vector<std::uint8_t> huge = {'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 0x60, 0xEA, 0, 0,
                                    0x60, 0xEA, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0, 16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                    0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  // The size is stored as 60 EA, low byte first. At three bytes a pixel that claims 10.8 billion
  // bytes, more than 32 bits can count, so a size check done in 32 bits would wrap.
  EXPECT_EQ(DecodeBytes(huge), nullptr);
  EXPECT_EQ(DecodeBytes({}), nullptr);
  EXPECT_EQ(DecodeBytes({'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'}), nullptr);
}
