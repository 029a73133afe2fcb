/*
 * Writes small AVI files through the `AVIFile*` and `AVIStream*` calls, then reads them back with
 * `ParseAvi` and compares headers, chunks and index with what was written. The fixture gives each
 * test its own folder and one `AVIFileInit`; `Start` builds the chain of file, stream and
 * compressed stream, and `Close` releases it. Files are parsed only after the release. JPEG frames
 * are decoded with libjpeg so that pixels can be compared, and the options box is answered from a
 * queue or by simulated keys.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/vfw/Vfw.h"
#include "support/AviReader.h"
#include "platform/win32/ui/VirtualScreen.h"

// After the layer's headers: libjpeg defines TRUE and FALSE only where they are not defined yet.
#include <jpeglib.h>

namespace {

// The extra parentheses around the first iterator keep the line from being parsed as a function
// declaration. A file that cannot be opened gives an empty vector.
std::vector<std::uint8_t> FileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Decodes one JPEG into top-down RGB rows.
bool DecodeJpeg(const std::uint8_t* data, std::size_t size, int& width, int& height, std::vector<std::uint8_t>& rgb) {
  jpeg_decompress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
  if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  // The output colour space must be set after the header is read, which fills in defaults, and
  // before decompression starts, which fixes the output size used below.
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  width = static_cast<int>(info.output_width);
  height = static_cast<int>(info.output_height);
  rgb.resize(static_cast<std::size_t>(width) * height * 3);
  while (info.output_scanline < info.output_height) {
    // One row is requested per call, so the target is found from `output_scanline`, which libjpeg
    // advances. With width 64, row 2 starts at byte 2 * 64 * 3 = 384.
    JSAMPROW row = &rgb[static_cast<std::size_t>(info.output_scanline) * width * 3];
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

std::u16string Wide(const std::filesystem::path& path) { return path.u16string(); }
// The pointer is borrowed from `text`, so callers keep the string in a named variable for as long
// as the result is used.
LPCWSTR W(const std::u16string& text) { return reinterpret_cast<LPCWSTR>(text.c_str()); }

// Bytes in one 24-bit DIB row, rounded up to a multiple of four. Width 1001 needs 3003 bytes:
// (24024 + 31) / 32 = 751, times 4 gives 3004, one byte of padding.
int StrideOf(int width) { return ((width * 24 + 31) / 32) * 4; }

// Clears the state shared between tests, the virtual screen and the queued answers of the options
// box, both before and after each test, so a failed test cannot leave keys or answers to the next
// one.
class AviFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    VirtualScreen::Reset();
    AVISaveOptionsClearAnswers();
    // The process id and the test name keep parallel runs and neighbouring tests out of each
    // other's files.
    folder_ = std::filesystem::temp_directory_path() /
              ("vantor-avi-" + std::to_string(getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(folder_);
    AVIFileInit();
  }
  void TearDown() override {
    AVIFileExit();
    AVISaveOptionsClearAnswers();
    std::filesystem::remove_all(folder_);
    VirtualScreen::Reset();
  }

  // The handles made by `Start`. The caller owns all three and gives them back through `Close`;
  // frames are written to `compressed`, not to `stream`.
  struct Open {
    PAVIFILE file = nullptr;
    PAVISTREAM stream = nullptr;
    PAVISTREAM compressed = nullptr;
  };

  // Opens a file the way the system's writer does, with `handler` answering the options box.
  Open Start(const std::filesystem::path& path, int width, int height, FOURCC handler) {
    // The checks in this helper do not stop it, so a failed step shows up as a test failure while
    // the later steps still run.
    Open open;
    std::u16string wide = Wide(path);
    EXPECT_EQ(AVIFileOpenW(&open.file, W(wide), OF_WRITE | OF_CREATE, nullptr), AVIERR_OK);
    AVISTREAMINFOW info{};
    info.fccType = streamtypeVIDEO;
    // Rate over scale is the frame rate: 30 / 1 gives 30 frames per second.
    info.dwScale = 1;
    info.dwRate = 30;
    info.dwSuggestedBufferSize = static_cast<DWORD>(width * height * 4);
    info.rcFrame = {0, 0, width, height};
    EXPECT_EQ(AVIFileCreateStreamW(open.file, &open.stream, &info), AVIERR_OK);
    AVICOMPRESSOPTIONS options{};
    LPAVICOMPRESSOPTIONS list[1] = {&options};
    // The answer has to be queued before the box is asked for, because `AVISaveOptions` takes its
    // choice from there and passes it on in `options`.
    AVISaveOptionsQueueAnswer(handler);
    EXPECT_TRUE(AVISaveOptions(nullptr, 0, 1, &open.stream, list));
    EXPECT_EQ(AVISaveOptionsFree(1, list), AVIERR_OK);
    EXPECT_EQ(AVIMakeCompressedStream(&open.compressed, open.stream, &options, nullptr), AVIERR_OK);
    BITMAPINFOHEADER format{};
    format.biSize = 40;
    format.biWidth = width;
    format.biHeight = height;
    format.biPlanes = 1;
    format.biBitCount = 24;
    format.biCompression = BI_RGB;
    format.biSizeImage = static_cast<DWORD>(height * StrideOf(width));
    // The format is set on the compressed stream before any frame is written; it fixes the row
    // layout and size that later frames must have.
    EXPECT_EQ(AVIStreamSetFormat(open.compressed, 0, &format, sizeof(format)), AVIERR_OK);
    return open;
  }

  // The file is released last, after both streams. Tests call this before reading the file back.
  static void Close(Open& open) {
    AVIStreamRelease(open.stream);
    AVIStreamRelease(open.compressed);
    AVIFileRelease(open.file);
  }

  // A bottom-up frame: blue rising left to right, red rising bottom to top, green the frame number.
  static std::vector<std::uint8_t> Frame(int width, int height, int number) {
    int stride = StrideOf(width);
    // Rows start zeroed, so the padding bytes have a known value and whole buffers can be compared
    // byte by byte.
    std::vector<std::uint8_t> rows(static_cast<std::size_t>(stride) * height, 0);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        std::uint8_t* pixel = &rows[static_cast<std::size_t>(y) * stride + x * 3];
        // Scales the column to 0..255, so column 63 of a 64-wide frame gives 255. The `max` keeps
        // a one-pixel width from dividing by zero.
        pixel[0] = static_cast<std::uint8_t>(255 * x / std::max(1, width - 1));
        // Frame 2 gets 80. The cast would wrap from frame 7 on, where 280 becomes 24.
        pixel[1] = static_cast<std::uint8_t>(number * 40);
        pixel[2] = static_cast<std::uint8_t>(255 * y / std::max(1, height - 1));
      }
    return rows;
  }

  std::filesystem::path folder_;
};

// The width is odd on purpose: 1001 pixels need a padding byte in each row, so a writer that
// dropped or miscounted padding would be caught by the sizes and the byte comparison.
TEST_F(AviFiles, UncompressedFramesAreIndexedKeyFramesOfPaddedRows) {
  constexpr int kWidth = 1001, kHeight = 3;
  std::filesystem::path path = folder_ / "plain.avi";
  Open open = Start(path, kWidth, kHeight, comptypeDIB);
  std::vector<std::vector<std::uint8_t>> written;
  for (int i = 0; i < 3; ++i) {
    written.push_back(Frame(kWidth, kHeight, i));
    LONG samples = 0, bytes = 0;
    ASSERT_EQ(AVIStreamWrite(open.compressed, i, 1, written.back().data(), static_cast<LONG>(written.back().size()),
                             AVIIF_KEYFRAME, &samples, &bytes),
              AVIERR_OK);
    EXPECT_EQ(samples, 1);
    // Three padded rows of 3004 bytes make 9012, where tightly packed rows would make 9009.
    EXPECT_EQ(bytes, 3004 * kHeight);
  }
  Close(open);

  // Parsing waits until everything is released, since the header counts and the index can be
  // complete only once the last frame is known.
  ParsedAvi avi = ParseAvi(path);
  ASSERT_TRUE(avi.valid);
  EXPECT_EQ(avi.mainFrames, 3u);
  EXPECT_EQ(avi.streamLength, 3u);
  EXPECT_EQ(avi.width, 1001u);
  EXPECT_EQ(avi.height, 3u);
  EXPECT_TRUE(avi.flags & 0x10) << "has an index";
  EXPECT_EQ(avi.rate, 30u);
  EXPECT_EQ(avi.scale, 1u);
  EXPECT_EQ(avi.formatBits, 24u);
  EXPECT_EQ(avi.formatSizeImage, 3004u * kHeight);
  ASSERT_EQ(avi.frames.size(), 3u);
  ASSERT_EQ(avi.index.size(), 3u);
  std::vector<std::uint8_t> bytes = FileBytes(path);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(avi.frames[i].id, "00db");
    EXPECT_EQ(avi.frames[i].size, written[i].size());
    EXPECT_EQ(std::memcmp(&bytes[avi.frames[i].offset], written[i].data(), written[i].size()), 0);
    EXPECT_EQ(avi.index[i].id, "00db");
    EXPECT_EQ(avi.index[i].flags, AVIIF_KEYFRAME);
    EXPECT_EQ(avi.index[i].size, written[i].size());
    // Index offsets point at the chunk's id, counted from the `movi` type word.
    EXPECT_EQ(avi.movieStart + avi.index[i].offset + 8, avi.frames[i].offset);
  }
}

// JPEG loses detail, so the written and decoded pictures are compared at two opposite corners
// within a tolerance, not byte by byte.
TEST_F(AviFiles, MjpegFramesDecodeToTheWrittenPicture) {
  constexpr int kWidth = 64, kHeight = 48;
  std::filesystem::path path = folder_ / "motion.avi";
  Open open = Start(path, kWidth, kHeight, comptypeMJPG);
  for (int i = 0; i < 2; ++i) {
    // Numbering starts at 1 so that both frames have a non-zero green, 40 and 80, and a swapped or
    // repeated frame is noticed.
    std::vector<std::uint8_t> frame = Frame(kWidth, kHeight, i + 1);
    ASSERT_EQ(AVIStreamWrite(open.compressed, i, 1, frame.data(), static_cast<LONG>(frame.size()), AVIIF_KEYFRAME,
                             nullptr, nullptr),
              AVIERR_OK);
  }
  Close(open);

  ParsedAvi avi = ParseAvi(path);
  ASSERT_TRUE(avi.valid);
  EXPECT_EQ(avi.handler, "MJPG");
  EXPECT_EQ(avi.formatCompression, "MJPG");
  ASSERT_EQ(avi.frames.size(), 2u);
  ASSERT_EQ(avi.index.size(), 2u);
  std::vector<std::uint8_t> bytes = FileBytes(path);
  for (std::size_t f = 0; f < 2; ++f) {
    EXPECT_EQ(avi.frames[f].id, "00dc");
    EXPECT_EQ(avi.index[f].flags, AVIIF_KEYFRAME);
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;
    ASSERT_TRUE(DecodeJpeg(&bytes[avi.frames[f].offset], avi.frames[f].size, width, height, rgb));
    ASSERT_EQ(width, kWidth);
    ASSERT_EQ(height, kHeight);
    // Top-left of the picture is the last DIB row: red full, blue none; bottom-right the reverse.
    const std::uint8_t* topLeft = &rgb[0];
    // The last pixel of the top-down picture: (47 * 64 + 63) * 3 = 9213, the start of its red
    // byte.
    const std::uint8_t* bottomRight = &rgb[(static_cast<std::size_t>(kHeight - 1) * kWidth + kWidth - 1) * 3];
    EXPECT_NEAR(topLeft[0], 255, 24);
    EXPECT_NEAR(topLeft[2], 0, 24);
    EXPECT_NEAR(bottomRight[0], 0, 24);
    EXPECT_NEAR(bottomRight[2], 255, 24);
    EXPECT_NEAR(topLeft[1], 40 * (f + 1), 24);
  }
}

TEST_F(AviFiles, RefusalsNameTheirCause) {
  std::u16string missing = Wide(folder_ / "no-such-folder" / "x.avi");
  // A non-null start value shows that the failing call itself clears the handle.
  PAVIFILE file = reinterpret_cast<PAVIFILE>(1);
  EXPECT_EQ(AVIFileOpenW(&file, W(missing), OF_WRITE | OF_CREATE, nullptr), AVIERR_FILEOPEN);
  EXPECT_EQ(file, nullptr);

  // Opened for reading, a file takes no new stream.
  std::filesystem::path existing = folder_ / "existing.avi";
  // The temporary stream closes at the end of the statement, so the four bytes are on disk before
  // the file is opened again.
  std::ofstream(existing) << "data";
  std::u16string wide = Wide(existing);
  ASSERT_EQ(AVIFileOpenW(&file, W(wide), OF_READ, nullptr), AVIERR_OK);
  AVISTREAMINFOW info{};
  info.fccType = streamtypeVIDEO;
  PAVISTREAM stream = nullptr;
  EXPECT_EQ(AVIFileCreateStreamW(file, &stream, &info), AVIERR_READONLY);
  AVIFileRelease(file);
  EXPECT_EQ(std::filesystem::file_size(existing), 4u) << "a read-only file is left as it was";

  // Unknown compressors and formats the writer does not take.
  Open open = Start(folder_ / "formats.avi", 8, 8, comptypeDIB);
  AVICOMPRESSOPTIONS other{};
  other.fccHandler = MakeFourCC('X', 'V', 'I', 'D');
  PAVISTREAM compressed = reinterpret_cast<PAVISTREAM>(1);
  EXPECT_EQ(AVIMakeCompressedStream(&compressed, open.stream, &other, nullptr), AVIERR_NOCOMPRESSOR);
  EXPECT_EQ(compressed, nullptr);
  // The same 8 by 8 picture, but with 32 bits per pixel. The 24-bit format set by `Start` stays in
  // force for the writes that follow.
  BITMAPINFOHEADER format{40, 8, 8, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  EXPECT_EQ(AVIStreamSetFormat(open.compressed, 0, &format, sizeof(format)), AVIERR_BADFORMAT);
  std::vector<std::uint8_t> frame = Frame(8, 8, 0);
  // Eight pixels take 24 bytes, already a multiple of four, so a full frame is 192 bytes and this
  // call offers 191.
  EXPECT_EQ(AVIStreamWrite(open.compressed, 0, 1, frame.data(), static_cast<LONG>(frame.size()) - 1, AVIIF_KEYFRAME,
                           nullptr, nullptr),
            AVIERR_BADPARAM)
      << "a buffer shorter than the frame";
  // No frame has been accepted yet, so position 5 would leave a gap.
  EXPECT_EQ(AVIStreamWrite(open.compressed, 5, 1, frame.data(), static_cast<LONG>(frame.size()), AVIIF_KEYFRAME,
                           nullptr, nullptr),
            AVIERR_UNSUPPORTED)
      << "frames are appended in order";
  Close(open);
  ParsedAvi avi = ParseAvi(folder_ / "formats.avi");
  ASSERT_TRUE(avi.valid) << "a file with no frames is still a valid AVI";
  EXPECT_EQ(avi.mainFrames, 0u);
}

TEST_F(AviFiles, InitAndExitCountAndExtraExitsAreHarmless) {
  std::u16string path = Wide(folder_ / "count.avi");
  // The fixture has initialized once, so the first exit brings the count to zero and the second is
  // the extra one.
  AVIFileExit();
  AVIFileExit();
  PAVIFILE file = nullptr;
  EXPECT_EQ(AVIFileOpenW(&file, W(path), OF_WRITE | OF_CREATE, nullptr), REGDB_E_CLASSNOTREG);
  // Two inits and one exit leave one use open, enough for the next open to succeed. The exit in
  // `TearDown` then balances it.
  AVIFileInit();
  AVIFileInit();
  AVIFileExit();
  ASSERT_EQ(AVIFileOpenW(&file, W(path), OF_WRITE | OF_CREATE, nullptr), AVIERR_OK);
  EXPECT_EQ(AVIFileRelease(file), 0u);
  EXPECT_GT(VideoForWindowsVersion(), 0x0109FFFFu);
}

TEST_F(AviFiles, TheOptionsBoxOffersTwoStoragesAndCancel) {
  PAVIFILE file = nullptr;
  std::u16string path = Wide(folder_ / "box.avi");
  ASSERT_EQ(AVIFileOpenW(&file, W(path), OF_WRITE | OF_CREATE, nullptr), AVIERR_OK);
  AVISTREAMINFOW info{};
  info.fccType = streamtypeVIDEO;
  PAVISTREAM stream = nullptr;
  ASSERT_EQ(AVIFileCreateStreamW(file, &stream, &info), AVIERR_OK);
  struct Case {
    int key;
    BOOL chosen;
    FOURCC handler;
  };
  // Return picks the same storage as `U`, so uncompressed is the default. Escape cancels and
  // leaves the handler at its initial 0.
  const Case cases[] = {{'M', TRUE, comptypeMJPG}, {'U', TRUE, comptypeDIB}, {VK_RETURN, TRUE, comptypeDIB},
                        {VK_ESCAPE, FALSE, 0}};
  for (const Case& c : cases) {
    AVICOMPRESSOPTIONS options{};
    LPAVICOMPRESSOPTIONS list[1] = {&options};
    // Press and release are queued before the box opens, because `AVISaveOptions` does not return
    // until it has an answer.
    VirtualScreen::Key(c.key, true);
    VirtualScreen::Key(c.key, false);
    EXPECT_EQ(AVISaveOptions(nullptr, 0, 1, &stream, list), c.chosen) << c.key;
    EXPECT_EQ(options.fccHandler, c.handler) << c.key;
  }
  AVIStreamRelease(stream);
  AVIFileRelease(file);
}

}  // namespace
