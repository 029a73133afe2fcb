/*
 * Exercises an environment map node from loading an image file to sampling it, baking it at a
 * chosen size and computing its harmonics. The fixture creates a document, a folder for the test's
 * images and a map that is added to the class library. Tests write small images into the folder
 * and pass them to Load, which stores the layout and file name before it starts the load.
 * BeginSampling comes before the samples, and is repeated after a setting changes.
 */
#include "library/shading/NodeEnvironmentMap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "../document/DocumentFixture.h"
#include "library/data/CustomDataSphericalHarmonics.h"
#include "library/image/Bitmap.h"
#include "platform/win32/Kernel.h"
#include "platform/win32/Text.h"

namespace QEL {
namespace {

// Held for every access to lines, in the recorder as well as in the test, so output printed on
// another thread cannot disturb a read.
std::mutex linesMutex;
std::vector<std::string> lines;

void Record(LPCWSTR text) {
  std::lock_guard<std::mutex> lock(linesMutex);
  lines.push_back(Utf16ToUtf8(text));
}

String PathOf(const std::filesystem::path& path) { return String::FromUtf8(path.string().c_str()); }

class MapNode : public test::DocumentFixture {
 protected:
  void SetUp() override {
    DocumentFixture::SetUp();
    ASSERT_TRUE(DocumentScene::RegisterTemplate());
    ASSERT_TRUE(document.InitDefaults());
    // The process id and the test name keep runs that go on at the same time out of each other's
    // folders, which TearDown deletes whole.
    folder = std::filesystem::temp_directory_path() /
             ("vantor-map-" + std::to_string(GetCurrentProcessId()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(folder);
    map = NodeEnvironmentMap::Create(&document);
    ASSERT_NE(map, nullptr);
    document.GetClassLibrary()->AddObject(map, nullptr);
  }
  void TearDown() override {
    // Cleared here and not at the end of the test that sets it, so it is also removed when an
    // assertion ends that test early.
    SetDebugOutputRecorder(nullptr);
    // The overload with an error code does not throw, so a file that cannot be deleted does not
    // turn into a test failure.
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    DocumentFixture::TearDown();
  }

  // A saved image of one colour.
  String SaveImage(const char* name, std::int32_t w, std::int32_t h, const Color& colour) {
    Bitmap* bitmap = Bitmap::CreateNew(RGBA8, w, h);
    // EXPECT is used because ASSERT returns without a value and does not compile in a function
    // that returns a String.
    EXPECT_NE(bitmap, nullptr);
    bitmap->DrawFill(PointInt{0, 0}, PointInt{w, h}, colour);
    const String path = PathOf(folder / name);
    EXPECT_TRUE(Bitmap::SaveToFile(path, *bitmap));
    delete bitmap;
    return path;
  }

  // An uncompressed 8-bit grey TGA, top row first.
  String SaveGreyTga(const char* name, std::int32_t w, std::int32_t h, std::uint8_t grey) {
    // The 18 byte TGA header: type 3 is uncompressed grey, width and height are stored low byte
    // first, then come 8 bits a pixel and the flag for the top row first. A width of 256 is stored
    // as 0 and 1, a height of 128 as 128 and 0.
    std::vector<std::uint8_t> bytes(18, 0);
    bytes[2] = 3;
    bytes[12] = static_cast<std::uint8_t>(w);
    bytes[13] = static_cast<std::uint8_t>(w >> 8);
    bytes[14] = static_cast<std::uint8_t>(h);
    bytes[15] = static_cast<std::uint8_t>(h >> 8);
    bytes[16] = 8;
    bytes[17] = 0x20;
    bytes.insert(bytes.end(), static_cast<std::size_t>(w) * h, grey);
    const std::filesystem::path path = folder / name;
    std::FILE* file = std::fopen(path.string().c_str(), "wb");
    EXPECT_NE(file, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    return PathOf(path);
  }

  void Load(const String& path, std::int32_t layout = NodeEnvironment::kLatLong) {
    // LoadImage is given only the path, so the layout has to be in the attributes before the call.
    map->GetLevel3Attributes()->SetInt32(NodeEnvironmentMap::kFileLayoutId, layout);
    map->GetLevel3Attributes()->SetString(NodeEnvironmentMap::kFileNameId, path);
    map->LoadImage(path);
  }

  // Recomputes the harmonics and returns the green part of the first coefficient. Without
  // harmonics it returns -1, a value that none of the tests accept, so a missing result cannot
  // pass for black.
  double HarmonicZero() {
    map->ComputeHarmonics();
    const CustomDataSphericalHarmonics* h = map->GetHarmonics();
    return h ? (*h)[0].green : -1.0;
  }

  DocumentScene document{DocumentScene::kUser};
  std::filesystem::path folder;
  NodeEnvironmentMap* map = nullptr;
};

TEST_F(MapNode, LatLongWidthFollowsTheThresholds) {
  const struct {
    std::int32_t layout, w, h, expected;
  } cases[] = {
      {2, 2048, 1024, 2048}, {2, 2000, 1000, 2048}, {4, 4096, 3072, 8192}, {3, 1536, 2048, 2048},
      {2, 6112, 3056, 4096}, {2, 6113, 3056, 8192}, {5, 256, 1536, 1024}, {6, 1536, 256, 1024},
      {0, 385, 385, 512},    {0, 384, 384, 256},    {1, 10, 10, 128},     {7, 4096, 4096, 128},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(map->GetLatLongWidth(c.layout, c.w, c.h), c.expected) << c.layout << " " << c.w << "x" << c.h;
  }
}

TEST_F(MapNode, LoadingUsesOrConvertsTheFileAndPrintsItsTimes) {
  SetDebugOutputRecorder(Record);
  {
    // The inner block releases the lock before Load runs. Record takes the same mutex, which is
    // not recursive, so holding it across the load would deadlock.
    std::lock_guard<std::mutex> lock(linesMutex);
    lines.clear();
  }
  Load(SaveImage("exact.tga", 256, 128, Color{0.5, 0.25, 1.0, 1.0}));
  ASSERT_NE(map->GetLatLongImage(), nullptr);
  EXPECT_EQ(map->GetLatLongImage()->GetWidth(), 256);
  EXPECT_EQ(map->GetLevel3Attributes()->GetInt32(NodeEnvironmentMap::kFileWidthId), 256);
  EXPECT_EQ(map->GetLevel3Attributes()->GetInt32(NodeEnvironmentMap::kFileHeightId), 128);
  {
    std::lock_guard<std::mutex> lock(linesMutex);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], " --- Environment Map Loading ---\n");
    // rfind with position 0 can match only at the start of the line, so this is a prefix test.
    EXPECT_EQ(lines[1].rfind(" Load:    ", 0), 0u);
    EXPECT_EQ(lines[2].rfind(" Process: ", 0), 0u);
    // Four characters from the dot to the end leave room for, say, the dot, two decimals and the
    // newline.
    EXPECT_EQ(lines[1].size() - lines[1].find('.'), 4u) << lines[1];
    EXPECT_EQ(lines[3], "\n");
  }
  // 250 is not one of the widths the map uses, so the image is resampled to 256 x 128 and not
  // taken as it is.
  Load(SaveImage("odd.tga", 250, 125, Color{0.5, 0.25, 1.0, 1.0}));
  ASSERT_NE(map->GetLatLongImage(), nullptr);
  EXPECT_EQ(map->GetLatLongImage()->GetWidth(), 256);
  EXPECT_EQ(map->GetLatLongImage()->GetHeight(), 128);
  // The cross is four faces wide and three high, so 64 x 48 holds faces of 16 pixels. 4 * 16 is
  // only 64, and the map comes out at the smallest width, 128.
  Load(SaveImage("cross.tga", 64, 48, Color{0.5, 0.25, 1.0, 1.0}), NodeEnvironment::kHorizontalCross);
  ASSERT_NE(map->GetLatLongImage(), nullptr);
  EXPECT_EQ(map->GetLatLongImage()->GetWidth(), 128);
  map->BeginSampling();
  const Color seen = map->SampleLatLong(0.3, 0.6, 0.0, 0.0, true);
  EXPECT_NEAR(seen.blue, 1.0, 0.01);
  EXPECT_NEAR(seen.red, 0.5, 0.01);
}

TEST_F(MapNode, AFailedLoadLeavesBlackAndZeroHarmonics) {
  // A good image is loaded first, so the empty results below show that a failed load drops the old
  // image and its light.
  Load(SaveImage("sky.tga", 256, 128, Color{1.0, 1.0, 1.0, 1.0}));
  EXPECT_GT(HarmonicZero(), 0.5);
  Load(PathOf(folder / "missing.tga"));
  EXPECT_EQ(map->GetLatLongImage(), nullptr);
  EXPECT_EQ(map->GetLevel3Attributes()->GetInt32(NodeEnvironmentMap::kFileWidthId), 0);
  EXPECT_EQ(HarmonicZero(), 0.0);
  map->BeginSampling();
  const Color black = map->SampleLatLong(0.5, 0.5, 0.01, 0.01, false);
  EXPECT_EQ(black.red, 0.0);
  EXPECT_EQ(black.alpha, 1.0);
  // A cross too small for one pixel per face is no environment either.
  Load(SaveImage("tiny.tga", 3, 2, Color{1.0, 1.0, 1.0, 1.0}), NodeEnvironment::kHorizontalCross);
  // The cross needs four faces across, and 3 / 4 in whole numbers is 0 pixels a face.
  EXPECT_EQ(map->GetLatLongImage(), nullptr);
  // Baking still returns a bitmap when there is no image, filled with opaque black, and the caller
  // deletes it.
  Bitmap* baked = map->BakeLatLong(8, 4, true);
  ASSERT_NE(baked, nullptr);
  Color c;
  baked->GetPixel(c, PointInt{3, 2});
  EXPECT_EQ(c.red, 0.0);
  EXPECT_NEAR(c.alpha, 1.0, 1e-6);
  delete baked;
}

TEST_F(MapNode, ComputeSwitchedOnAfterTheLoadLightsWithTheProjection) {
  map->SetComputeHarmonics(false);
  Load(SaveImage("sky.tga", 256, 128, Color{1.0, 1.0, 1.0, 1.0}));
  // With computing switched off the harmonics stay at zero although the image is loaded. Switching
  // it on below needs no second load.
  EXPECT_EQ(HarmonicZero(), 0.0);
  map->SetComputeHarmonics(true);
  const double lit = HarmonicZero();
  EXPECT_GT(lit, 0.5);
  map->GetLevel3Attributes()->SetFloat64(NodeEnvironmentMap::kMapIntensityId, 2.0);
  // The harmonics scale in proportion to the intensity, so doubling it doubles the coefficient.
  EXPECT_NEAR(HarmonicZero(), 2.0 * lit, 1e-9);
}

TEST_F(MapNode, AGreyFileLoadsAsAColourMap) {
  Load(SaveGreyTga("grey.tga", 256, 128, 128));
  const Bitmap* image = map->GetLatLongImage();
  ASSERT_NE(image, nullptr);
  // The single grey channel is spread over red, green and blue, and alpha, which the file lacks,
  // becomes 1.
  EXPECT_EQ(image->GetType(), RGBA8);
  Color c;
  image->GetPixel(c, PointInt{10, 10});
  EXPECT_NEAR(c.red, 128.0 / 255.0, 0.01);
  EXPECT_NEAR(c.blue, 128.0 / 255.0, 0.01);
  EXPECT_NEAR(c.alpha, 1.0, 1e-6);
}

TEST_F(MapNode, MapSizeIsLimitedByTheImageAndSamplingAdjustsIt) {
  // The limit lowers an index but does not raise it: 6 becomes 2 without an image and 3 with one
  // 1024 pixels wide, while 1 stays 1.
  std::int32_t index = 6;
  map->LimitMapSize(index);
  EXPECT_EQ(index, 2);
  Load(SaveImage("wide.tga", 1024, 512, Color{0.25, 0.25, 0.25, 1.0}));
  index = 6;
  map->LimitMapSize(index);
  EXPECT_EQ(index, 3);
  index = 1;
  map->LimitMapSize(index);
  EXPECT_EQ(index, 1);

  DataContainer* group = map->GetLevel3Attributes();
  group->SetFloat64(NodeEnvironmentMap::kMapGammaId, 1.0);
  map->BeginSampling();
  const Color plain = map->SampleLatLong(0.5, 0.5, 0.001, 0.001, false);
  const Color raw = map->SampleLatLong(0.5, 0.5, 0.001, 0.001, true);
  EXPECT_NEAR(plain.red, raw.red, 1e-9);
  group->SetFloat64(NodeEnvironmentMap::kMapGammaId, 2.0);
  group->SetFloat64(NodeEnvironmentMap::kMapIntensityId, 4.0);
  map->BeginSampling();
  // Intensity is applied before gamma: a raw value of 0.25 gives (4 * 0.25) ^ (1 / 2) = 1. The
  // other order would give 4 * 0.5 = 2.
  EXPECT_NEAR(map->SampleLatLong(0.5, 0.5, 0.001, 0.001, false).red, std::sqrt(4.0 * raw.red), 1e-6);

  // The result need not have the size asked for: a request for 300 gives 256, while 1024 and 2048
  // come back as requested. Callers have to read the width from the bitmap.
  Bitmap* half = map->BakeLatLong(300, 150, false);
  ASSERT_NE(half, nullptr);
  EXPECT_EQ(half->GetWidth(), 256);
  delete half;
  Bitmap* same = map->BakeLatLong(1024, 512, false);
  ASSERT_NE(same, nullptr);
  EXPECT_EQ(same->GetWidth(), 1024);
  delete same;
  Bitmap* larger = map->BakeLatLong(2048, 1024, false);
  ASSERT_NE(larger, nullptr);
  EXPECT_EQ(larger->GetWidth(), 2048);
  delete larger;
}

}  // namespace
}  // namespace QEL
