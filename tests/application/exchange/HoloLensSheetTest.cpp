/*
 * Checks the preset sheet from its smallest parts upwards: the corner mask, the frames drawn with
 * it, the ruled background and the look of single tiles. It then covers the environment data files
 * and finally the window that puts a sheet together and saves it. Drawing is judged by reading
 * pixels back, files by unpacking them again. The window tests replace the tile renderer with one
 * that counts its calls and answer file dialogs from a queue, so an answer must be queued before
 * the method that opens the dialog is called.
 */
#include "application/exchange/HoloLensSheet.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "../document/DocumentFixture.h"
#include "application/exchange/HoloLensEnvironment.h"
#include "application/exchange/WindowHoloLensSelect.h"
#include "library/core/File.h"
#include "library/data/ClassRegistry.h"
#include "library/data/LinkRegistry.h"
#include "library/image/Bitmap.h"
#include "library/shading/NodeEnvironment.h"
#include "platform/mfc/FileDialog.h"

namespace QEL::test {
namespace {

Color PixelAt(const Bitmap& bitmap, std::int32_t x, std::int32_t y) {
  Color colour;
  bitmap.GetPixel(colour, PointInt{x, y});
  return colour;
}

// The tolerance of 0.01 absorbs the rounding of 8-bit channels, which is at most about 0.002.
// Alpha is not compared.
bool Same(const Color& a, const Color& b) {
  return std::abs(a.red - b.red) < 0.01 && std::abs(a.green - b.green) < 0.01 && std::abs(a.blue - b.blue) < 0.01;
}

// Any two of these differ by a full 1.0 in two channels, so the tolerance in Same cannot confuse
// them.
const Color kBorder{1.0, 0.0, 0.0, 1.0};
const Color kFill{0.0, 1.0, 0.0, 1.0};
const Color kUntouched{0.0, 0.0, 1.0, 1.0};

// Starts out in a colour of its own, so pixels that a drawing call left alone can be told from
// border and fill.
std::unique_ptr<Bitmap> Canvas(std::int32_t width, std::int32_t height) {
  std::unique_ptr<Bitmap> bitmap(Bitmap::CreateNew(RGBA8, width, height));
  bitmap->DrawFill(PointInt{0, 0}, PointInt{width, height}, kUntouched);
  return bitmap;
}

// What a row of pixels looks like: b border, f fill, . untouched.
std::string Pattern(const Bitmap& bitmap, std::int32_t y, std::int32_t from, std::int32_t to) {
  // Covers from up to but not including to, one letter per pixel. Any colour other than border and
  // fill gives a dot, so a dot shows that neither was drawn but not which colour is there.
  std::string out;
  for (std::int32_t x = from; x < to; ++x) {
    const Color c = PixelAt(bitmap, x, y);
    out += Same(c, kBorder) ? 'b' : Same(c, kFill) ? 'f' : '.';
  }
  return out;
}

TEST(HoloLensSheet, TheCornerMaskIsAQuarterDiscWithAnEightPixelBand) {
  const CornerMask mask;
  // 0 is outside the disc, 1 the band and 2 the inside. At first index 31 the band runs from 3 to
  // 10, which makes its eight pixels; the values on both sides of its ends are checked so that a
  // shift by one is noticed.
  EXPECT_EQ(mask.values[31][31], 2);
  EXPECT_EQ(mask.values[0][0], 0);
  EXPECT_EQ(mask.values[31][2], 0);
  EXPECT_EQ(mask.values[31][3], 1);
  EXPECT_EQ(mask.values[31][10], 1);
  EXPECT_EQ(mask.values[31][11], 2);
}

TEST(HoloLensSheet, CornerFramesLeaveThreePixelsLeftAndTwoRightOfTheBand) {
  const CornerMask mask;
  auto bitmap = Canvas(100, 80);
  DrawCornerFrame(*bitmap, mask, RectInt{0, 0, 100, 80}, kBorder, kFill, true);
  // Row 40 is halfway down and clear of the rounded corners. From the left come 3 untouched
  // pixels, 8 of border and then fill; on the right the band covers 90 to 97 and leaves 98 and 99
  // untouched.
  EXPECT_EQ(Pattern(*bitmap, 40, 0, 13), "...bbbbbbbbff");
  EXPECT_EQ(Pattern(*bitmap, 40, 88, 100), "ffbbbbbbbb..");
  EXPECT_EQ(Pattern(*bitmap, 0, 0, 100), std::string(100, '.')) << "the top row lies outside the disc";
  EXPECT_EQ(Pattern(*bitmap, 3, 40, 41), "b");

  auto unfilled = Canvas(100, 80);
  DrawCornerFrame(*unfilled, mask, RectInt{0, 0, 100, 80}, kBorder, kFill, false);
  EXPECT_EQ(Pattern(*unfilled, 40, 0, 13), "...bbbbbbbb..");
  // Rectangles reaching past the bitmap draw what lies inside it.
  auto clipped = Canvas(40, 40);
  // No pixel is compared for these two calls: the case passes when they return although the
  // rectangles start before or end beyond the 40 x 40 canvas.
  DrawCornerFrame(*clipped, mask, RectInt{-32, -20, 72, 60}, kBorder, kFill, true);
  DrawFrame(*clipped, RectInt{-10, 30, 60, 90}, kBorder, kFill, false);
}

TEST(HoloLensSheet, FramesAreSixPixelsAtTheTopAndLeftAndFiveAtTheBottomAndRight) {
  auto bitmap = Canvas(30, 20);
  DrawFrame(*bitmap, RectInt{0, 0, 30, 20}, kBorder, kFill, true);
  // 6 + 19 + 5 makes the 30 pixels of the row, and 6 + 9 + 5 below makes the 20 of the column.
  EXPECT_EQ(Pattern(*bitmap, 10, 0, 30), "bbbbbb" + std::string(19, 'f') + "bbbbb");
  std::string column;
  // Pattern reads along a row, so the column is gathered one pixel at a time at x = 15, halfway
  // between the side borders.
  for (std::int32_t y = 0; y < 20; ++y) column += Pattern(*bitmap, y, 15, 16);
  EXPECT_EQ(column, "bbbbbb" + std::string(9, 'f') + "bbbbb");
}

TEST(HoloLensSheet, TheBackgroundIsRuledEvery24PixelsInsideTheSheet) {
  const CornerMask mask;
  const SheetKind kind = SheetKind::Of(0);
  std::unique_ptr<Bitmap> sheet(CreateSheetBackground(kind, mask));
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->GetWidth(), 4096);
  EXPECT_EQ(sheet->GetHeight(), 3104);
  const struct {
    std::int32_t x, y;
    bool border;
  } cases[] = {{34, 500, true},  {35, 500, true},   {36, 500, false},  {500, 34, true},  {500, 36, false},
               {500, 3082, true}, {500, 3084, false}, {4090, 1000, true}, {4094, 1000, false}, {1000, 1000, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(Same(PixelAt(*sheet, c.x, c.y), kind.border), c.border) << c.x << ", " << c.y;
    // A point off the lines must have the background colour; merely not being border is not
    // enough.
    if (!c.border) {
      EXPECT_TRUE(Same(PixelAt(*sheet, c.x, c.y), kind.background)) << c.x << ", " << c.y;
    }
  }
}

TEST(HoloLensSheet, EveryTileHasItsOwnLook) {
  const SheetKind kinds[] = {SheetKind::Of(0), SheetKind::Of(1), SheetKind::Of(2), SheetKind::Of(7)};
  EXPECT_EQ(kinds[0].tileSize * 1, 880);
  EXPECT_EQ(kinds[0].rows * kinds[0].columns, 12);
  EXPECT_EQ(kinds[1].rows * kinds[1].columns, 48);
  // Index 7 is far past the kinds 0 to 2 and still gives a usable kind, with the tile size of kind
  // 0.
  EXPECT_EQ(kinds[3].tileSize, 880);
  // The last tiles end inside the sheet.
  for (const SheetKind& kind : kinds) {
    // The last column starts (columns - 1) pitches after the first, and its tile and a margin of
    // 40 follow. Reaching the sheet's edge exactly is allowed.
    const std::int32_t right = SheetKind::kTileLeft + (kind.columns - 1) * kind.GetPitch() + kind.tileSize + 40;
    const std::int32_t bottom = (kind.rows - 1) * kind.GetPitch() + kind.tileSize + 140;
    EXPECT_LE(right, SheetKind::kWidth);
    EXPECT_LE(bottom, SheetKind::kHeight);
  }

  // The arguments are kind, row, column and columns. Row 2, column 7 of 8 is tile 2 * 8 + 7 = 23,
  // and at 15 degrees a tile that is hue 345: full red with 15 / 60 = 0.25 blue. The next tile,
  // 24, starts again at red but paler.
  const TileLook hue345 = TileLook::Of(2, 2, 7, 8);
  EXPECT_TRUE(Same(hue345.diffuse, Color{1.0, 0.0, 0.25, 1.0}));
  const TileLook pale = TileLook::Of(2, 3, 0, 8);
  EXPECT_TRUE(Same(pale.diffuse, Color{1.0, 0.5, 0.5, 1.0}));
  // In this kind the blurriness depends on the position: 70 in column 7 and 0 for the first tile.
  const TileLook reflective = TileLook::Of(1, 3, 7, 8);
  EXPECT_DOUBLE_EQ(reflective.reflectanceIntensity, 1.0);
  EXPECT_DOUBLE_EQ(reflective.reflectanceBlurriness, 70.0);
  EXPECT_DOUBLE_EQ(reflective.fresnelStrength, 0.4);
  EXPECT_DOUBLE_EQ(TileLook::Of(1, 0, 0, 8).reflectanceBlurriness, 0.0);

  const TileLook first = TileLook::Of(0, 0, 0, 4);
  EXPECT_TRUE(first.lightsVisible);
  // Dividing by 255.0 matters, since 240 / 255 in integers would be 0.
  EXPECT_TRUE(Same(first.lightColors[2], Color{240 / 255.0, 240 / 255.0, 240 / 255.0, 1.0}));
  EXPECT_DOUBLE_EQ(first.diffuseEnvironment, 0.0);
  // Row 1, column 0 of 4 is tile 4, the fifth. It has its lights hidden and takes its light from
  // the environment, without a preset image yet; the twelfth tile below names one.
  const TileLook fifth = TileLook::Of(0, 1, 0, 4);
  EXPECT_FALSE(fifth.lightsVisible);
  EXPECT_DOUBLE_EQ(fifth.diffuseEnvironment, 2.0);
  EXPECT_EQ(fifth.preset, nullptr);
  // The preset may be null, as the fifth tile shows, so it is checked before a String is built
  // from it.
  const TileLook last = TileLook::Of(0, 2, 3, 4);
  ASSERT_NE(last.preset, nullptr);
  EXPECT_EQ(String(last.preset).ToUtf8(), "MilkyWay.hdr");
  EXPECT_DOUBLE_EQ(last.diffuseEnvironment, 7.0);
}

TEST(HoloLensSheet, EnvironmentDataTakesTheImagesNameWithItsExtensionReplaced) {
  // A dot counts as the start of an extension when it comes after the last slash: the one in
  // scenes.v2 stays. A name without an extension gets one appended, and a trailing dot is
  // replaced, not doubled.
  const struct {
    const char* image;
    const char* data;
  } cases[] = {{"/scenes/Hall.hdr", "/scenes/Hall.data"},
               {"x.jpeg", "x.data"},
               {"/scenes/noextension", "/scenes/noextension.data"},
               {"/scenes.v2/sky", "/scenes.v2/sky.data"},
               {"/scenes/dot.", "/scenes/dot.data"}};
  for (const auto& c : cases) {
    EXPECT_EQ(GetEnvironmentDataPath(String::FromUtf8(c.image)).ToUtf8(), c.data) << c.image;
  }
}

// The presets lie beside the program, where the build puts them.
TEST(HoloLensSheet, ThePresetsAreSmallHdrSkiesWithABrightSun) {
  for (const char16_t* name : kPresetNames) {
    const std::string path = (GetPresetsFolder() + name).ToUtf8();
    std::unique_ptr<Bitmap> image(Bitmap::LoadFromFile(String::FromUtf8(path.c_str())));
    ASSERT_NE(image, nullptr) << path;
    EXPECT_EQ(image->GetWidth(), 128);
    EXPECT_EQ(image->GetHeight(), 64);
    double brightest = 0.0;
    for (std::int32_t y = 0; y < 64; ++y)
      for (std::int32_t x = 0; x < 128; ++x) brightest = std::max(brightest, PixelAt(*image, x, y).red);
    // Ordinary 8-bit images end at 1.0, so a red value above 5 shows that the image kept its high
    // range when loaded.
    EXPECT_GT(brightest, 5.0) << path;
  }
}

class EnvironmentData : public DocumentFixture {
 protected:
  void SetUp() override {
    DocumentFixture::SetUp();
    // The process id keeps runs of other builds of this test out of the folder.
    folder = std::filesystem::temp_directory_path() /
             (std::string("vantor-envdata-") + ::testing::UnitTest::GetInstance()->current_test_info()->name() + "-" +
              std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
  }
  void TearDown() override {
    std::filesystem::remove_all(folder);
    DocumentFixture::TearDown();
  }

  // The container of an environment data file.
  static std::unique_ptr<DataContainer> ReadData(const std::string& path) {
    // Null tells the caller that the file could not be unpacked; the stream is destroyed once the
    // container has been read. The saved sheet uses the same magic for a plain bitmap, so the
    // magic alone does not tell what the payload holds.
    MemoryStream* payload = ReadPackedFile(String::FromUtf8(path.c_str()), kEnvironmentDataMagic);
    if (!payload) return nullptr;
    auto container = std::make_unique<DataContainer>(u"", 0);
    EXPECT_TRUE(container->Read(*payload));
    payload->Destroy();
    return container;
  }

  // Expects a strip six times as high as it is wide, 6 * 512 = 3072, in float pixels. A failed
  // ASSERT leaves this helper but not the test that called it.
  static void ExpectStrip(const DataContainer& container) {
    const Bitmap* strip = container.GetBitmap(NodeEnvironment::kStripId);
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->GetWidth(), 512);
    EXPECT_EQ(strip->GetHeight(), 3072);
    EXPECT_EQ(strip->GetType(), RGBAFloat);
  }

  std::filesystem::path folder;
};

TEST_F(EnvironmentData, AnEnvironmentIsWrittenWithItsStoredStrip) {
  std::unique_ptr<DocumentScene> document(CreatePrivateScene());
  ASSERT_NE(document, nullptr);
  BaseClass* environment = CreateObjectOfClass(document.get(), nullptr, NodeEnvironment::kClassId);
  ASSERT_NE(environment, nullptr);
  // The environment is added to the document's library before it is written; the test does not
  // destroy it itself, unlike the probe object in the conversion test.
  document->GetClassLibrary()->AddObject(environment, nullptr);
  const std::string path = (folder / "Hall.data").string();
  String error;
  ASSERT_TRUE(WriteEnvironmentData(environment, String::FromUtf8(path.c_str()), &error)) << error.ToUtf8();
  auto container = ReadData(path);
  ASSERT_NE(container, nullptr);
  ExpectStrip(*container);

  EXPECT_FALSE(WriteEnvironmentData(nullptr, String::FromUtf8(path.c_str()), &error));
  // The folder "none" does not exist and the writer does not create it. The text checked next
  // belongs to this failure, not to the null environment before it.
  EXPECT_FALSE(WriteEnvironmentData(environment, String::FromUtf8((folder / "none/x.data").string().c_str()), &error));
  EXPECT_EQ(error.ToUtf8(), "The environment data file could not be written.");
}

// The whole conversion needs the image-map environment; where the class cannot be made
// the conversion says so and writes nothing.
TEST_F(EnvironmentData, HallHdrConvertsToHallDataBesideIt) {
  const std::string image = (folder / "Hall.hdr").string();
  // The data file is written next to its image, so the preset is copied into the test's folder to
  // keep the presets folder unchanged.
  std::filesystem::copy_file((GetPresetsFolder() + kPresetNames[0]).ToUtf8(), image);
  std::unique_ptr<DocumentScene> probe(CreatePrivateScene());
  // Tries to make the class the conversion depends on and drops the object at once. The outcome
  // decides which of the two results below is expected, so the test has something to check either
  // way.
  BaseClass* map = CreateObjectOfClass(probe.get(), nullptr, 0x1D10);
  const bool available = map != nullptr;
  if (map) map->Destroy(nullptr);

  String written, error;
  const bool converted = ConvertEnvironmentImage(String::FromUtf8(image.c_str()), &written, &error);
  // Equality covers both directions: failing although the class exists is wrong, and so is
  // reporting success without it.
  EXPECT_EQ(converted, available) << error.ToUtf8();
  const std::string data = (folder / "Hall.data").string();
  if (!available) {
    EXPECT_EQ(error.ToUtf8(), "No image-map environment can be made.");
    EXPECT_FALSE(std::filesystem::exists(data));
    return;
  }
  EXPECT_EQ(written.ToUtf8(), data);
  auto container = ReadData(data);
  ASSERT_NE(container, nullptr);
  ExpectStrip(*container);
}

// Tiles of one colour, counted.
struct FakeTiles {
  std::int32_t count = 0;
  std::int32_t size = 0;
  // Called through a plain function pointer, so the counters travel in the context argument. The
  // returned tile is handed over to the caller, and a new one is made on each call.
  static Bitmap* Render(SampleScene& scene, std::int32_t size, void* context) {
    auto* self = static_cast<FakeTiles*>(context);
    ++self->count;
    // Holds the size of the last call, while the count adds up over all of them.
    self->size = size;
    EXPECT_NE(scene.GetDocument(), nullptr);
    EXPECT_NE(scene.GetMaterial(), nullptr);
    Bitmap* tile = Bitmap::CreateNew(RGBA8, size, size);
    tile->DrawFill(PointInt{0, 0}, PointInt{size, size}, Color{1.0, 1.0, 1.0, 1.0});
    return tile;
  }
};

// Keeps error messages in a list, so a test can compare their text and number.
class ErrorsKept : public WindowHoloLensSelect {
 public:
  std::vector<std::string> errors;

 protected:
  void ShowError(const String& text) override { errors.push_back(text.ToUtf8()); }
};

class PresetSheet : public EnvironmentData {
 protected:
  void SetUp() override {
    EnvironmentData::SetUp();
    RegisterLinkKinds();
    document = NewScene();
    // The window finds the document through the shared services. TearDown clears this pointer
    // before it frees the document, so it never points at a deleted scene.
    services.currentDocument = document.get();
    // The queue is shared by the whole program. Clearing it before and after a test keeps an
    // unused answer from being taken by the next dialog.
    CFileDialog::ClearAnswers();
  }
  void TearDown() override {
    CFileDialog::ClearAnswers();
    services.currentDocument = nullptr;
    document.reset();
    ClearLinkFactories();
    EnvironmentData::TearDown();
  }
  std::unique_ptr<DocumentScene> document;
};

TEST_F(PresetSheet, GeneratesEveryTileOfTheKindAndShowsTheSheetReduced) {
  const struct {
    std::int32_t kind, tiles, size;
  } cases[] = {{0, 12, 880}, {1, 48, 376}};
  // The settings are compared as a complete record, so a change to any recorded value by either
  // sheet is noticed.
  std::vector<std::uint8_t> settingsBefore = RecordOf(*document->GetRenderSettings());
  for (const auto& c : cases) {
    // Made anew for each kind, so the tile count starts at zero and errors are not carried over.
    ErrorsKept window;
    FakeTiles tiles;
    window.SetTileRenderer(FakeTiles::Render, &tiles);
    window.GetValues()->SetInt32(WindowHoloLensSelect::kSheetKindId, c.kind);
    ASSERT_TRUE(window.GenerateSheet());
    EXPECT_EQ(tiles.count, c.tiles);
    EXPECT_EQ(tiles.size, c.size);
    const Bitmap* sheet = window.GetValues()->GetBitmap(WindowHoloLensSelect::kSheetId);
    ASSERT_NE(sheet, nullptr);
    // The sheet is drawn at 4096 x 3104 and kept at a quarter of that per side, 1024 x 776.
    EXPECT_EQ(sheet->GetWidth(), 1024);
    EXPECT_EQ(sheet->GetHeight(), 776);
    // The first tile's middle is white, its frame the kind's border.
    const SheetKind kind = SheetKind::Of(c.kind);
    // The middle is worked out in full-size pixels and divided by 4 for the reduced sheet. For
    // kind 0 the height is (104 + 440) / 4 = 136, for kind 1 (104 + 188) / 4 = 73.
    const std::int32_t middle = (SheetKind::kTileLeft + 4 + kind.tileSize / 2) / 4;
    EXPECT_TRUE(Same(PixelAt(*sheet, middle, (104 + kind.tileSize / 2) / 4), Color{1.0, 1.0, 1.0, 1.0}));
    EXPECT_TRUE(window.errors.empty());
  }
  EXPECT_EQ(RecordOf(*document->GetRenderSettings()), settingsBefore) << "the user's render settings stay";
}

TEST_F(PresetSheet, TheSheetIsSavedAsPackedBitmapDataAndAFailedSaveIsShown) {
  ErrorsKept window;
  // No sheet has been generated and no answer queued, so this call has to return before it opens a
  // dialog.
  window.SaveSheetData();
  EXPECT_TRUE(window.errors.empty()) << "nothing to save asks nothing";
  FakeTiles tiles;
  window.SetTileRenderer(FakeTiles::Render, &tiles);
  ASSERT_TRUE(window.GenerateSheet());

  const std::string path = (folder / "sheet.data").string();
  CFileDialog::QueueAnswer(std::u16string(String::FromUtf8(path.c_str()).GetText()));
  window.SaveSheetData();
  MemoryStream* payload = ReadPackedFile(String::FromUtf8(path.c_str()), kEnvironmentDataMagic);
  ASSERT_NE(payload, nullptr);
  // The payload is read straight into a bitmap, not a container, and has the reduced size: what is
  // saved is the sheet as shown.
  Bitmap read;
  EXPECT_TRUE(read.Read(*payload));
  payload->Destroy();
  EXPECT_EQ(read.GetWidth(), 1024);
  EXPECT_EQ(read.GetHeight(), 776);

  // A folder in the file's place cannot be written over.
  const std::string blocked = (folder / "taken.data").string();
  std::filesystem::create_directories(blocked);
  CFileDialog::QueueAnswer(std::u16string(String::FromUtf8(blocked.c_str()).GetText()));
  window.SaveSheetData();
  // The earlier saves left no message, so the one entry belongs to the blocked path. The size is
  // asserted first because the next line indexes the list.
  ASSERT_EQ(window.errors.size(), 1u);
  EXPECT_EQ(window.errors[0], "The sheet data could not be written to " + blocked);
}

TEST_F(PresetSheet, TheButtonsAskForTheirFileAndACancelledDialogDoesNothing) {
  ErrorsKept window;
  FakeTiles tiles;
  window.SetTileRenderer(FakeTiles::Render, &tiles);
  ASSERT_TRUE(window.GenerateSheet());
  // Both dialogs are cancelled first, and neither button may report an error for that.
  CFileDialog::QueueAnswer(u"");
  window.SaveImage();
  CFileDialog::QueueAnswer(u"");
  window.ConvertEnvironment();
  EXPECT_TRUE(window.errors.empty());

  const std::string image = (folder / "sheet.tga").string();
  CFileDialog::QueueAnswer(std::u16string(String::FromUtf8(image.c_str()).GetText()));
  window.SaveImage();
  std::unique_ptr<Bitmap> saved(Bitmap::LoadFromFile(String::FromUtf8(image.c_str())));
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(saved->GetWidth(), 1024);

  // Without the image-map environment the conversion says why and writes nothing.
  const std::string hdr = (folder / "Hall.hdr").string();
  std::filesystem::copy_file((GetPresetsFolder() + kPresetNames[0]).ToUtf8(), hdr);
  CFileDialog::QueueAnswer(std::u16string(String::FromUtf8(hdr.c_str()).GetText()));
  window.ConvertEnvironment();
  const bool written = std::filesystem::exists(folder / "Hall.data");
  // The list was still empty before the conversion, so an entry can only come from it. Either the
  // file exists or an error was shown, never both and never neither.
  EXPECT_EQ(window.errors.empty(), written);
}

}  // namespace
}  // namespace QEL::test
