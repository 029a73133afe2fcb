/*
 * Records small videos with AviWriter and checks the stored bytes, the error texts and the balance
 * of the video layer's start and stop. Open takes its codec choice from an answer queued
 * beforehand with AVISaveOptionsQueueAnswer, so each Open needs its own. Frames are accepted only
 * between a successful Open and Close, and the file is parsed after Close.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "library/d3d/d3d11/AviWriter.h"
#include "library/image/Bitmap.h"
#include "platform/win32/ui/VirtualScreen.h"
#include "support/AviReader.h"

namespace QEL {
namespace {

class AviWriting : public ::testing::Test {
 protected:
  void SetUp() override {
    VirtualScreen::Reset();
    // Cleared here and in TearDown, so that an answer no Open consumed cannot reach another test.
    AVISaveOptionsClearAnswers();
    // Process id and test name keep tests running at the same time out of each other's folder.
    folder_ = std::filesystem::temp_directory_path() /
              ("vantor-aviwriter-" + std::to_string(getpid()) + "-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override {
    AVISaveOptionsClearAnswers();
    std::filesystem::remove_all(folder_);
  }
  String PathOf(const char* name) const {
    std::u16string wide = (folder_ / name).u16string();
    return String(wide.c_str());
  }

  std::filesystem::path folder_;
};

TEST_F(AviWriting, FramesAreBottomUpRowsOfThreeBytesPaddedToTheStride) {
  // The width is chosen to need padding: 1001 * 3 = 3003 bytes, rounded up to 3004.
  constexpr int kWidth = 1001, kHeight = 2;
  EXPECT_EQ(AviWriter::GetStride(kWidth), 3004);
  Bitmap frame;
  ASSERT_TRUE(frame.Create(5, kWidth, kHeight));
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      std::uint8_t* pixel = frame.GetPixels() + (static_cast<std::size_t>(y) * kWidth + x) * 4;
      // Blue carries the column modulo 256 and green the row plus one, so a byte in the file tells
      // which pixel it came from; 0xEE marks the alpha.
      pixel[0] = static_cast<std::uint8_t>(x);
      pixel[1] = static_cast<std::uint8_t>(y + 1);
      pixel[2] = 0x7F;
      pixel[3] = 0xEE;
    }
  AviWriter writer;
  EXPECT_FALSE(writer.WriteFrame(frame)) << "nothing open yet";
  AVISaveOptionsQueueAnswer(comptypeDIB);
  String error;
  ASSERT_TRUE(writer.Open(nullptr, PathOf("frames.avi"), kWidth, kHeight, error)) << error.ToUtf8();
  EXPECT_TRUE(writer.WriteFrame(frame));
  EXPECT_TRUE(writer.WriteFrame(frame));
  // A frame of another size must be refused without ending the recording: the file still closes
  // and holds two frames.
  Bitmap wrongSize;
  ASSERT_TRUE(wrongSize.Create(5, 4, 4));
  EXPECT_FALSE(writer.WriteFrame(wrongSize));
  EXPECT_TRUE(writer.Close());

  ParsedAvi avi = ParseAvi(folder_ / "frames.avi");
  ASSERT_TRUE(avi.valid);
  ASSERT_EQ(avi.frames.size(), 2u);
  EXPECT_EQ(avi.index.size(), 2u);
  EXPECT_EQ(avi.frames[0].size, 3004u * kHeight);
  std::ifstream in(folder_ / "frames.avi", std::ios::binary);
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::uint8_t* rows = &bytes[avi.frames[0].offset];
  // The first stored row is the bitmap's bottom row; the alpha byte is dropped and the pad byte is zero.
  EXPECT_EQ(rows[0], 0);
  // Green is y + 1, so the bottom row, y = 1, shows 2.
  EXPECT_EQ(rows[1], kHeight);
  EXPECT_EQ(rows[2], 0x7F);
  EXPECT_EQ(rows[3], 1) << "the next pixel's blue, not the alpha";
  EXPECT_EQ(rows[3003], 0);
  EXPECT_EQ(rows[3004 + 1], 1) << "the second stored row is the top row";
}

TEST_F(AviWriting, FailuresLeaveTheirMessage) {
  struct Case {
    const char* what;
    const char* path;
    FOURCC answer;
    const char16_t* message;
  };
  // An answer of 0 plays the cancelled dialog; the second case gets past the codec choice and
  // fails on the folder.
  const Case cases[] = {
      {"cancelled options", "cancel.avi", 0, u"Failed to get codec information."},
      {"folder missing", "missing/x.avi", comptypeDIB, u"A disk error occurred while opening the file."},
  };
  for (const Case& c : cases) {
    AviWriter writer;
    AVISaveOptionsClearAnswers();
    AVISaveOptionsQueueAnswer(c.answer);
    String error;
    EXPECT_FALSE(writer.Open(nullptr, PathOf(c.path), 16, 16, error)) << c.what;
    EXPECT_EQ(error, String(c.message)) << c.what;
    Bitmap frame;
    ASSERT_TRUE(frame.Create(5, 16, 16));
    EXPECT_FALSE(writer.WriteFrame(frame)) << c.what << ": no compressed stream";
  }
}

TEST_F(AviWriting, TheWriterLeavesOtherUsersOfTheVideoLayerInitialised) {
  // The test holds its own initialisation across both writers, which go out of scope without
  // Close. If a writer released more than it had acquired, opening the file below would fail.
  AVIFileInit();
  for (int i = 0; i < 2; ++i) {
    AviWriter writer;
    AVISaveOptionsQueueAnswer(comptypeMJPG);
    String error;
    ASSERT_TRUE(writer.Open(nullptr, PathOf("again.avi"), 8, 8, error));
    AVISaveOptionsQueueAnswer(comptypeMJPG);
    ASSERT_TRUE(writer.Open(nullptr, PathOf("again.avi"), 8, 8, error)) << "a second Open replaces the first";
  }
  PAVIFILE file = nullptr;
  std::u16string own = (folder_ / "own.avi").u16string();
  EXPECT_EQ(AVIFileOpenW(&file, reinterpret_cast<LPCWSTR>(own.c_str()), OF_WRITE | OF_CREATE, nullptr), AVIERR_OK);
  AVIFileRelease(file);
  AVIFileExit();
}

}  // namespace
}  // namespace QEL
