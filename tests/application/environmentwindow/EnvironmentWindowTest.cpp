/*
 * Tests the environment window: the toned display it shows and the files it saves in several
 * layouts, sizes and pixel kinds. The fixture starts GDI+ and the library, saves a white 128 x 64
 * image, loads it into a map node and opens a window on that node's object id. Save supplies the
 * answer for the file dialog, runs the window's save and reads the file back. Debug output is
 * recorded so that tests can count the timing lines of each save.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "../files/RunningLibrary.h"
#include "application/windows/WindowEnvironment.h"
#include "library/data/DataContainer.h"
#include "library/image/Bitmap.h"
#include "library/shading/NodeEnvironmentMap.h"
#include "platform/gdiplus/Gdiplus.h"
#include "platform/win32/Kernel.h"

namespace QEL::test {
namespace {

std::mutex linesMutex;
std::vector<std::u16string> lines;

void RecordLine(LPCWSTR text) {
  std::lock_guard<std::mutex> lock(linesMutex);
  lines.emplace_back(text);
}

class EnvironmentWindow : public RunningLibrary {
 protected:
  void SetUp() override {
    RunningLibrary::SetUp();
    GdiplusStartupInput input;
    // GDI+ is started before the library and shut down after it, so it is available for as long as
    // the library runs.
    ASSERT_EQ(GdiplusStartup(&gdiplus, &input, nullptr), Ok);
    Start();
    {
      std::lock_guard<std::mutex> lock(linesMutex);
      lines.clear();
    }
    // Installed after the library has started, so its startup output does not end up among the
    // recorded lines.
    SetDebugOutputRecorder(RecordLine);
    map = NodeEnvironmentMap::Create(Current());
    ASSERT_NE(map, nullptr);
    Current()->GetClassLibrary()->AddObject(map, nullptr);
    Bitmap* white = Bitmap::CreateNew(RGBA8, 128, 64);
    ASSERT_NE(white, nullptr);
    white->DrawFill(PointInt{0, 0}, PointInt{128, 64}, Color{1.0, 1.0, 1.0, 1.0});
    const String image = Text(PathOf("white.png"));
    ASSERT_TRUE(Bitmap::SaveToFile(image, *white));
    delete white;
    map->GetLevel3Attributes()->SetInt32(NodeEnvironmentMap::kFileLayoutId, NodeEnvironment::kLatLong);
    map->GetLevel3Attributes()->SetString(NodeEnvironmentMap::kFileNameId, image);
    map->LoadImage(image);
    // The window gets the id and not the pointer, which lets a test remove the map while the
    // window stays open.
    window = new WindowEnvironment(map->GetObjectId());
  }
  void TearDown() override {
    // The window goes first, while the library it works with is still running. If SetUp stopped
    // early the pointer is null and the delete does nothing.
    delete window;
    SetDebugOutputRecorder(nullptr);
    RunningLibrary::TearDown();
    GdiplusShutdown(gdiplus);
  }

  // The saved image, or null.
  Bitmap* Save(const std::string& name, WindowEnvironment::SaveResult expected) {
    AnswerDialog(name.empty() ? std::string() : PathOf(name));
    EXPECT_EQ(window->SaveEnvironmentMap(), expected);
    // Drops an answer that was not used, so that it cannot reach the dialog of a later save.
    CFileDialog::ClearAnswers();
    return name.empty() ? nullptr : Bitmap::LoadFromFile(Text(PathOf(name)));
  }
  static Color PixelOf(const Bitmap& image, std::int32_t x, std::int32_t y) {
    Color color;
    return image.GetPixel(color, PointInt{x, y});
  }
  // Counts the recorded lines that belong to a save. One save adds five although there are only
  // four patterns, so one pattern matches twice. The list is not emptied between saves, so the
  // count adds up over a test.
  static std::int32_t TimingLines() {
    std::lock_guard<std::mutex> lock(linesMutex);
    std::int32_t count = 0;
    for (const std::u16string& line : lines) {
      if (line.find(u"Save Environment Map") != std::u16string::npos || line.find(u" Sample:") == 0 ||
          line.find(u" Save:") == 0 || line == u"-----------------------------\n")
        ++count;
    }
    return count;
  }

  NodeEnvironmentMap* map = nullptr;
  WindowEnvironment* window = nullptr;
  ULONG_PTR gdiplus = 0;
};

TEST_F(EnvironmentWindow, TheDisplayShowsTheMapOnceWithTheNeutralSettingsKeepingItsValues) {
  const Bitmap* display = window->GetDisplayImage();
  ASSERT_NE(display, nullptr);
  ASSERT_NE(window->GetPreviewMap(), nullptr);
  // The bound lies halfway between 253 and 254, so white may lose at most one 8-bit step.
  EXPECT_GE(PixelOf(*display, 10, 10).red, 253.5 / 255.0) << window->GetPreviewMap()->GetType();
  const Bitmap* preview = window->GetPreviewMap();
  window->GetValues()->SetFloat64(WindowEnvironment::kExposureId, 0.0);
  window->UpdateImage();
  EXPECT_EQ(PixelOf(*window->GetDisplayImage(), 10, 10).red, 0.0);
  // The same pointer shows that exposure is applied to the finished preview map, which is not
  // rendered again.
  EXPECT_EQ(window->GetPreviewMap(), preview) << "toning renders nothing again";
}

TEST_F(EnvironmentWindow, SavedMapsTakeTheLayoutSizeAndThePixelKindOfTheExtension) {
  struct Row {
    const char* name;
    std::int32_t layout;
    std::int32_t resolution;
    std::int32_t width;
    std::int32_t height;
    bool floats;
  };
  // In layout 2 index 0 gives 128 x 64 and index 3 gives 1024 x 512. The cross at index 2 is 512
  // high and 512 * 4 / 3 = 682.67, cut to 682, wide. The strip stacks six faces of 64 pixels, 6 *
  // 64 = 384. Only the .hdr file comes back with float pixels.
  const Row rows[] = {
      {"defaults.png", 2, 3, 1024, 512, false},
      {"cross.png", 4, 2, 682, 512, false},
      {"strip.png", 5, 0, 64, 384, false},
      {"linear.hdr", 2, 0, 128, 64, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    window->GetValues()->SetInt32(WindowEnvironment::kLayoutId, row.layout);
    window->GetValues()->SetInt32(WindowEnvironment::kResolutionId, row.resolution);
    Bitmap* saved = Save(row.name, WindowEnvironment::kSaved);
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->GetWidth(), row.width);
    EXPECT_EQ(saved->GetHeight(), row.height);
    // Either float type is accepted, so the test does not depend on whether the loaded file has an
    // alpha channel.
    EXPECT_EQ(saved->GetType() == RGBAFloat || saved->GetType() == RGBFloat, row.floats);
    delete saved;
  }
}

TEST_F(EnvironmentWindow, AnEightBitSaveAtTheDefaultsKeepsTheValuesAndExposureZeroSavesBlack) {
  // At the preview's own width the saved map is the environment's map pixel for pixel.
  window->GetValues()->SetInt32(WindowEnvironment::kResolutionId, 2);
  Bitmap* kept = Save("kept.png", WindowEnvironment::kSaved);
  ASSERT_NE(kept, nullptr);
  ASSERT_EQ(kept->GetWidth(), window->GetPreviewMap()->GetWidth());
  // The last point is the bottom right pixel of a 512 x 256 map, so the edge is compared as well.
  for (const PointInt p : {PointInt{20, 20}, PointInt{300, 100}, PointInt{511, 255}}) {
    EXPECT_EQ(PixelOf(*kept, p.x, p.y).red, PixelOf(*window->GetPreviewMap(), p.x, p.y).red) << p.x;
    EXPECT_GT(PixelOf(*kept, p.x, p.y).red, 0.99);
  }
  delete kept;
  window->GetValues()->SetFloat64(WindowEnvironment::kExposureId, 0.0);
  Bitmap* black = Save("black.png", WindowEnvironment::kSaved);
  ASSERT_NE(black, nullptr);
  EXPECT_EQ(PixelOf(*black, 20, 20).red, 0.0);
  delete black;
}

// Bands of the values a lossless 8-bit file holds at its ends and middle: at the neutral
// exposure and gamma the baked map and the saved file keep every byte.
TEST_F(EnvironmentWindow, TheNeutralSettingsKeepEveryByteOfAnEightBitMap) {
  const std::uint8_t values[] = {0, 1, 128, 254, 255};
  Bitmap* bands = Bitmap::CreateNew(RGBA8, 128, 64);
  ASSERT_NE(bands, nullptr);
  for (std::int32_t x = 0; x < 128; ++x) {
    // Each band is 25 columns wide, and the limit of 4 gives the columns left over to the last
    // one: 127 / 25 is 5 and becomes 4, so that band runs from 100 to 127.
    const double value = values[std::min(x / 25, 4)] / 255.0;
    bands->DrawFill(PointInt{x, 0}, PointInt{x + 1, 64}, Color{value, value, value, 1.0});
  }
  const String image = Text(PathOf("bands.png"));
  ASSERT_TRUE(Bitmap::SaveToFile(image, *bands));
  delete bands;
  map->GetLevel3Attributes()->SetString(NodeEnvironmentMap::kFileNameId, image);
  map->LoadImage(image);
  const auto expectBands = [&](const Bitmap& bitmap, const char* what) {
    ASSERT_EQ(bitmap.GetWidth(), 128) << what;
    for (std::int32_t band = 0; band < 5; ++band) {
      // Read 12 columns into each band, away from its edges, so blending between neighbours would
      // not be mistaken for a changed value.
      const Color c = PixelOf(bitmap, band * 25 + 12, 32);
      EXPECT_EQ(std::lround(c.red * 255.0), values[band]) << what << " band " << band;
      EXPECT_EQ(std::lround(c.blue * 255.0), values[band]) << what << " band " << band;
    }
  };
  Bitmap* baked = map->BakeLatLong(128, 64, true);
  ASSERT_NE(baked, nullptr);
  expectBands(*baked, "baked");
  delete baked;
  window->GetValues()->SetInt32(WindowEnvironment::kLayoutId, 2);
  // Index 0 gives 128 pixels, the width of the source, so no resizing can mix the bands.
  window->GetValues()->SetInt32(WindowEnvironment::kResolutionId, 0);
  Bitmap* saved = Save("bands-saved.png", WindowEnvironment::kSaved);
  ASSERT_NE(saved, nullptr);
  expectBands(*saved, "saved");
  delete saved;
}

TEST_F(EnvironmentWindow, ACancelWritesNothingButTheTimingLinesAndAFailedWriteIsReported) {
  window->GetValues()->SetInt32(WindowEnvironment::kResolutionId, 0);
  EXPECT_EQ(Save("", WindowEnvironment::kCancelled), nullptr);
  EXPECT_EQ(TimingLines(), 5);

  // A folder of that name takes no file.
  std::filesystem::create_directories(PathOf("taken.png"));
  // The key is supplied before the save starts, for the message that reports the failed write.
  Press(VK_RETURN);
  Bitmap* none = Save("taken.png", WindowEnvironment::kWriteFailed);
  EXPECT_EQ(none, nullptr);
  delete none;
  EXPECT_TRUE(std::filesystem::is_directory(PathOf("taken.png")));
  // Five lines from the cancelled save and five from the failed one.
  EXPECT_EQ(TimingLines(), 10) << "the lines come in every case";
}

TEST_F(EnvironmentWindow, AGoneEnvironmentLeavesTheDisplayAndSavesNothing) {
  // The window still holds the id, but it no longer leads to an object. The save ends before any
  // timing line is printed, and no dialog answer is supplied here.
  Current()->GetClassLibrary()->RemoveObject(map, nullptr);
  map = nullptr;
  EXPECT_EQ(window->SaveEnvironmentMap(), WindowEnvironment::kNoEnvironment);
  EXPECT_EQ(TimingLines(), 0);
}

}  // namespace
}  // namespace QEL::test
