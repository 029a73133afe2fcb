/*
 * Drives the art maker window without a user: settings go into its value container, a change is
 * announced as a control would do it, and the resulting bitmap is read pixel by pixel. The fixture
 * starts GDI+ and the library, and puts a recorder in place of the window services, so file
 * dialogs are answered from a queue and error texts are collected. The tests cover shape and
 * shadow, seeded noise, unreadable files, saving, enabled controls, size limits and failed
 * allocations. Generate(false) makes the preview and Generate(true) the finely sampled picture
 * that saving uses.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../files/RunningLibrary.h"
#include "application/windows/WindowArtMaker.h"
#include "library/data/DataContainer.h"
#include "library/gui/Control.h"
#include "library/gui/WindowServices.h"
#include "library/image/Bitmap.h"
#include "platform/gdiplus/Gdiplus.h"

namespace QEL::test {
namespace {

// Answers the save dialogs from a queue and keeps the error texts that would have been shown
// in message boxes.
class RecordingServices : public WindowServices {
 public:
  // Each request is recorded before it is answered. With the queue used up the answer is an empty
  // string, the same as a cancelled dialog gives.
  String ShowFileDialog(std::int32_t mode, String, String filter, String extension) const override {
    dialogs.push_back({mode, filter.ToUtf8(), extension.ToUtf8()});
    if (answers.empty()) return String();
    // Copied out, since erasing the front element would leave a reference to it dangling.
    const std::string answer = answers.front();
    answers.erase(answers.begin());
    return String::FromUtf8(answer.c_str());
  }
  void ShowErrorMessage(String text) const override { errors.push_back(text.ToUtf8()); }

  struct Dialog {
    std::int32_t mode;
    std::string filter;
    std::string extension;
  };
  // Mutable because the overridden service methods are const and still have to take answers off
  // and add records.
  mutable std::vector<std::string> answers;
  mutable std::vector<Dialog> dialogs;
  mutable std::vector<std::string> errors;
};

enum class Look { White, Black, Clear };

struct Probe {
  std::int32_t x;
  std::int32_t y;
  Look look;
};

// Gives each test a fresh window with the recorder attached. TearDown undoes SetUp in reverse: the
// window goes while its services and GDI+ still exist, then the former services return, and GDI+
// stops last.
class ArtMaker : public RunningLibrary {
 protected:
  void SetUp() override {
    RunningLibrary::SetUp();
    GdiplusStartupInput input;
    ASSERT_EQ(GdiplusStartup(&gdiplus, &input, nullptr), Ok);
    Start();
    // Attached before the window is made, so a message raised by its constructor would be recorded
    // too. The former services are kept for TearDown.
    previous = AttachWindowServices(&services);
    window = new WindowArtMaker;
  }
  void TearDown() override {
    delete window;
    AttachWindowServices(previous);
    RunningLibrary::TearDown();
    GdiplusShutdown(gdiplus);
  }

  // Writes an opaque white image into the test's folder and returns its path, or an empty string
  // if the bitmap could not be made. The bitmap is deleted here; only the file stays.
  std::string WhiteImage(const std::string& name, std::int32_t width, std::int32_t height) const {
    Bitmap* white = Bitmap::CreateNew(RGBA8, width, height);
    EXPECT_NE(white, nullptr);
    if (!white) return std::string();
    white->DrawFill(PointInt{0, 0}, PointInt{width, height}, Color{1.0, 1.0, 1.0, 1.0});
    const std::string path = PathOf(name);
    EXPECT_TRUE(Bitmap::SaveToFile(Text(path), *white));
    delete white;
    return path;
  }
  // Asks for type and id together, because one id can belong to several controls, such as a group
  // and the edit inside it. Null if none matches.
  Control* Find(std::int32_t type, std::int32_t id) const {
    for (std::int32_t i = 0; i < window->GetControlCount(); ++i) {
      Control* control = window->GetControl(i);
      if (control && control->GetControlType() == type && control->GetId() == id) return control;
    }
    return nullptr;
  }
  // As the path's edit commits it.
  void Load(const std::string& path) {
    // The value has to be stored first: the notification carries only the control, and the window
    // takes the path from its values. The assertion below leaves only this function, so a test
    // that needs the image checks GetSource itself.
    window->GetValues()->SetString(WindowArtMaker::kPathId, Text(path));
    Control* edit = Find(Control::kTypeEdit, WindowArtMaker::kPathId);
    ASSERT_NE(edit, nullptr);
    window->ControlNotifyChange(edit);
  }
  void Set(std::int32_t id, std::int32_t value) const { window->GetValues()->SetInt32(id, value); }
  std::int32_t Get(std::int32_t id) const { return window->GetValues()->GetInt32(id); }

  static Color PixelOf(const Bitmap& image, std::int32_t x, std::int32_t y) {
    Color color;
    return image.GetPixel(color, PointInt{x, y});
  }
  // Compares with a small tolerance. For Clear only the alpha counts, since the colour of a fully
  // transparent pixel cannot be seen.
  static bool Looks(const Color& c, Look look) {
    switch (look) {
      case Look::White: return c.red > 0.99 && c.green > 0.99 && c.blue > 0.99 && c.alpha > 0.99;
      case Look::Black: return c.red < 0.01 && c.green < 0.01 && c.blue < 0.01 && c.alpha > 0.99;
      case Look::Clear: return c.alpha < 0.01;
    }
    return false;
  }
  // Copies the pixels, so the bytes stay comparable after the window has replaced its result. Four
  // bytes a pixel, rows without gaps; the cast comes first so that the product is computed in
  // size_t. A null image gives an empty vector.
  static std::vector<std::uint8_t> BytesOf(const Bitmap* image) {
    if (!image) return {};
    const std::uint8_t* pixels = image->GetPixels();
    return std::vector<std::uint8_t>(pixels, pixels + static_cast<std::size_t>(image->GetWidth()) * image->GetHeight() * 4);
  }
  // The mean difference of the alpha bytes of two results of one size.
  static double AlphaDifference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    // Alpha is every fourth byte, beginning at 3, and the sum is divided by the number of pixels.
    // The bytes are promoted to int before subtracting, so 3 - 5 is -2 and does not wrap. An empty
    // first vector would divide by zero, so callers check the size before.
    double sum = 0.0;
    for (std::size_t i = 3; i < a.size() && i < b.size(); i += 4) sum += std::abs(a[i] - b[i]);
    return sum / static_cast<double>(a.size() / 4);
  }

  ULONG_PTR gdiplus = 0;
  RecordingServices services;
  const WindowServices* previous = nullptr;
  WindowArtMaker* window = nullptr;
};

TEST_F(ArtMaker, APhotographKeepsItsPixelsInsideCurvedCornersAndGainsItsMargins) {
  std::string photo;
  // Takes the first of two possible folders that has the photograph; with neither, the test is
  // skipped and does not fail.
  for (const char* folder : {VANTOR_PHOTO_FOLDERS, VANTOR_PHOTO_FOLDERS_UP}) {
    const std::string candidate = std::string(folder) + "/courtyard.png";
    if (std::filesystem::exists(candidate)) {
      photo = candidate;
      break;
    }
  }
  if (photo.empty()) GTEST_SKIP() << "the shared photographs are not there";
  Load(photo);
  ASSERT_NE(window->GetSource(), nullptr);
  // The source is held at the work scale: 1024 by 512 pixels enlarged four times each way are 4096
  // by 2048.
  EXPECT_EQ(window->GetSource()->GetWidth(), 4096);
  EXPECT_EQ(window->GetSource()->GetHeight(), 2048);
  for (const std::int32_t id : {WindowArtMaker::kImageWidthId, WindowArtMaker::kPictureWidthId}) EXPECT_EQ(Get(id), 1024);
  for (const std::int32_t id : {WindowArtMaker::kImageHeightId, WindowArtMaker::kPictureHeightId}) EXPECT_EQ(Get(id), 512);
  // The default shadow adds 16 to each side: 1024 + 16 and 512 + 16.
  EXPECT_EQ(Get(WindowArtMaker::kResultWidthId), 1040);
  EXPECT_EQ(Get(WindowArtMaker::kResultHeightId), 528);
  const Bitmap* result = window->GetResult();
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(result->GetWidth(), 1040);
  EXPECT_EQ(result->GetHeight(), 528);

  // Without a shadow nothing is mixed into the picture or its margin, so the pixels can be
  // compared exactly.
  Set(WindowArtMaker::kShadowOpacityId, 0);
  ASSERT_TRUE(window->Generate(false));
  // Fetched again, because Generate may have replaced the bitmap the earlier pointer referred to.
  result = window->GetResult();
  Bitmap* original = Bitmap::LoadFromFile(Text(photo));
  ASSERT_NE(original, nullptr);
  // Enlarged without filtering and halved twice, every pixel away from the corners is the
  // photograph's own.
  for (const PointInt p : {PointInt{512, 0}, PointInt{0, 256}, PointInt{512, 256}, PointInt{1023, 300}, PointInt{700, 511}}) {
    // The same coordinates serve both images, as the picture starts at the result's upper left and
    // the margin lies only to the right and below.
    const Color shown = PixelOf(*result, p.x, p.y);
    const Color own = PixelOf(*original, p.x, p.y);
    EXPECT_EQ(shown.red, own.red) << p.x << ", " << p.y;
    EXPECT_EQ(shown.green, own.green) << p.x << ", " << p.y;
    EXPECT_EQ(shown.blue, own.blue) << p.x << ", " << p.y;
    EXPECT_GT(shown.alpha, 0.999) << p.x << ", " << p.y;
  }
  delete original;
  // Radius 6: the corner pixel is cut off and the one inside it on the diagonal nearly so
  // (the circles of the right and lower corners end on the picture's last pixel), the next
  // is whole, and the circle's edge is partly covered.
  for (const PointInt corner : {PointInt{0, 0}, PointInt{1023, 0}, PointInt{0, 511}, PointInt{1023, 511}}) {
    // The step from this corner towards the middle. For corner 1023, 0 it is -1, 1, so the
    // diagonal pixels are 1022, 1 and 1021, 2, and the edge pixel six along the row is 1017, 0.
    const std::int32_t inwardX = corner.x == 0 ? 1 : -1;
    const std::int32_t inwardY = corner.y == 0 ? 1 : -1;
    EXPECT_EQ(PixelOf(*result, corner.x, corner.y).alpha, 0.0) << corner.x << ", " << corner.y;
    EXPECT_LT(PixelOf(*result, corner.x + inwardX, corner.y + inwardY).alpha, 0.25) << corner.x << ", " << corner.y;
    EXPECT_GT(PixelOf(*result, corner.x + 2 * inwardX, corner.y + 2 * inwardY).alpha, 0.999)
        << corner.x << ", " << corner.y;
    const double edge = PixelOf(*result, corner.x + 6 * inwardX, corner.y).alpha;
    EXPECT_GT(edge, 0.0) << corner.x << ", " << corner.y;
    EXPECT_LT(edge, 1.0) << corner.x << ", " << corner.y;
  }
  EXPECT_EQ(PixelOf(*result, 1030, 256).alpha, 0.0) << "without opacity the margin is empty";
  EXPECT_TRUE(services.errors.empty());
}

TEST_F(ArtMaker, AWhiteSquareTakesItsShapeAndShadowFromTheSettings) {
  const std::string white = WhiteImage("white.png", 100, 100);
  // Settings are applied on top of the defaults. A width of 0 means that no result may exist.
  struct Case {
    const char* what;
    std::vector<std::pair<std::int32_t, std::int32_t>> settings;
    std::int32_t width;
    std::int32_t height;
    std::vector<Probe> probes;
  };
  // By default the shadow's distance and its softness add 8 each, so 100 becomes 116, or 108
  // without softness. A picture area of 50 gives 66, yet the white image still shows at 60 and 65:
  // it is cut by the canvas and not by the area. An area of 150 gives 166, and past the image's
  // last column, 99, it stays clear.
  const Case cases[] = {
      {"the defaults", {}, 116, 116, {{50, 50, Look::White}, {115, 0, Look::Clear}, {115, 115, Look::Clear}}},
      {"a hard shadow",
       {{WindowArtMaker::kCornerRadiusId, 0}, {WindowArtMaker::kShadowSoftnessId, 0}},
       108,
       108,
       {{50, 50, Look::White}, {0, 0, Look::White}, {104, 104, Look::Black}, {107, 107, Look::Clear}, {2, 104, Look::Clear}}},
      {"no shadow",
       {{WindowArtMaker::kShadowOpacityId, 0}},
       116,
       116,
       {{0, 0, Look::Clear}, {50, 0, Look::White}, {104, 104, Look::Clear}, {99, 50, Look::White}}},
      {"a narrower picture area",
       {{WindowArtMaker::kPictureWidthId, 50}},
       66,
       116,
       {{50, 50, Look::White}, {60, 50, Look::White}, {65, 50, Look::White}, {30, 115, Look::Clear}}},
      {"a wider picture area",
       {{WindowArtMaker::kPictureWidthId, 150}, {WindowArtMaker::kShadowOpacityId, 0}},
       166,
       116,
       {{99, 50, Look::White}, {101, 50, Look::Clear}, {160, 50, Look::Clear}}},
      {"no picture area at all",
       {{WindowArtMaker::kPictureWidthId, 0}, {WindowArtMaker::kShadowDistanceId, 0}, {WindowArtMaker::kShadowSoftnessId, 0}},
       0,
       100,
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new window for each case, so that no setting of the case before carries over.
    delete window;
    window = new WindowArtMaker;
    Load(white);
    ASSERT_NE(window->GetSource(), nullptr);
    // Set after loading, because loading writes the picture area's size from the image and would
    // replace these values.
    for (const auto& [id, value] : c.settings) Set(id, value);
    // The return value is left unchecked here, as the last case has nothing to make; the sizes and
    // the result below decide.
    window->Generate(false);
    EXPECT_EQ(Get(WindowArtMaker::kResultWidthId), c.width);
    EXPECT_EQ(Get(WindowArtMaker::kResultHeightId), c.height);
    const Bitmap* result = window->GetResult();
    if (c.width == 0) {
      EXPECT_EQ(result, nullptr);
      continue;
    }
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->GetWidth(), c.width);
    EXPECT_EQ(result->GetHeight(), c.height);
    for (const Probe& probe : c.probes)
      EXPECT_TRUE(Looks(PixelOf(*result, probe.x, probe.y), probe.look)) << probe.x << ", " << probe.y;
  }
  EXPECT_TRUE(services.errors.empty());
}

TEST_F(ArtMaker, TheSeededShadowRepeatsAndSavingSamplesItFarMoreFinely) {
  Load(WhiteImage("white.png", 100, 100));
  // Sets the seed before every run, so two runs differ only in what their arguments say, and
  // returns a copy that outlives the next run.
  const auto make = [this](std::uint32_t seed, bool final) {
    window->SetRandomSeed(seed);
    EXPECT_TRUE(window->Generate(final));
    return BytesOf(window->GetResult());
  };
  const std::vector<std::uint8_t> preview = make(7, false);
  EXPECT_EQ(make(7, false), preview) << "the same seed gives the same picture";
  const std::vector<std::uint8_t> otherPreview = make(8, false);
  const std::vector<std::uint8_t> final = make(7, true);
  EXPECT_EQ(make(7, true), final);
  const std::vector<std::uint8_t> otherFinal = make(8, true);
  // 100 plus the default margin of 16 on each side length. This also makes sure that the
  // differences below are not taken over empty data.
  ASSERT_EQ(preview.size(), static_cast<std::size_t>(116 * 116 * 4));
  // The noise of a share of n samples falls as the square root of n: 512 samples against 16
  // leave about a sixth of it.
  const double previewNoise = AlphaDifference(preview, otherPreview);
  const double finalNoise = AlphaDifference(final, otherFinal);
  // Two seeds must still differ in the fine picture; if they did not, the comparison below would
  // pass without showing anything.
  EXPECT_GT(finalNoise, 0.0);
  // 32 times the samples predict a ratio of about 5.7, the square root of 32; asking for only 3
  // leaves room for chance and for rounding to bytes.
  EXPECT_LT(finalNoise * 3.0, previewNoise);
}

TEST_F(ArtMaker, AFileThatCannotBeReadLeavesNoImageAndNoMessage) {
  const std::string white = WhiteImage("white.png", 100, 100);
  std::ifstream in(white, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Each stream is a temporary that closes at the end of its statement, so the files are complete
  // before anything loads them.
  std::ofstream(PathOf("half.png"), std::ios::binary) << bytes.substr(0, bytes.size() / 2);
  std::ofstream(PathOf("text.png"), std::ios::binary) << "not an image at all";
  std::ofstream(PathOf("empty.png"), std::ios::binary);
  // These are the bytes of a good PNG under an unknown extension: the name alone is enough to have
  // it refused.
  std::ofstream(PathOf("white.xyz"), std::ios::binary) << bytes;
  std::filesystem::create_directories(PathOf("folder.png"));
  for (const std::string& path : {PathOf("missing.png"), PathOf("half.png"), PathOf("text.png"), PathOf("empty.png"),
                                  PathOf("white.xyz"), PathOf("folder.png"), std::string()}) {
    SCOPED_TRACE(path);
    // A good image is loaded first in every round, so the nulls below show that a failed load
    // clears what was there before.
    Load(white);
    ASSERT_NE(window->GetResult(), nullptr);
    Load(path);
    EXPECT_EQ(window->GetSource(), nullptr);
    EXPECT_EQ(window->GetResult(), nullptr);
    for (const std::int32_t id : {WindowArtMaker::kImageWidthId, WindowArtMaker::kImageHeightId,
                                  WindowArtMaker::kResultWidthId, WindowArtMaker::kResultHeightId})
      EXPECT_EQ(Get(id), 0) << id;
    EXPECT_FALSE(window->Generate(false));
    // Save has to give up before it opens a dialog; the empty dialog list after the loop confirms
    // it.
    EXPECT_EQ(window->Save(), WindowArtMaker::kNoResult);
  }
  EXPECT_TRUE(services.dialogs.empty()) << "without an image there is nothing to save";
  EXPECT_TRUE(services.errors.empty());
}

TEST_F(ArtMaker, SavingWritesTheSmoothArtByExtensionAndReportsAFailedWrite) {
  Load(WhiteImage("white.png", 100, 100));
  window->Generate(false);
  const std::vector<std::uint8_t> preview = BytesOf(window->GetResult());
  // A folder under the chosen name makes the write fail.
  std::filesystem::create_directories(PathOf("taken.png"));
  struct Case {
    const char* answer;
    WindowArtMaker::SaveResult expected;
    // The alpha expected at the cut-off corner of the saved file; below zero means that there is
    // no file to read.
    double cornerAlpha;
  };
  const Case cases[] = {
      {"", WindowArtMaker::kCancelled, -1.0},      {"art.png", WindowArtMaker::kSaved, 0.0},
      {"art.tga", WindowArtMaker::kSaved, 0.0},    {"art.jpg", WindowArtMaker::kSaved, 1.0},
      {"taken.png", WindowArtMaker::kWriteFailed, -1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    services.errors.clear();
    const std::string path = *c.answer ? PathOf(c.answer) : std::string();
    // Exactly one answer for this case's dialog. The empty path stands for a dialog that was
    // cancelled.
    services.answers = {path};
    EXPECT_EQ(window->Save(), c.expected);
    EXPECT_EQ(BytesOf(window->GetResult()), preview) << "the preview comes back after saving";
    if (c.expected == WindowArtMaker::kWriteFailed) {
      ASSERT_EQ(services.errors.size(), 1u);
      EXPECT_NE(services.errors[0].find("\"" + path + "\""), std::string::npos) << services.errors[0];
      EXPECT_TRUE(std::filesystem::is_directory(path));
      continue;
    }
    EXPECT_TRUE(services.errors.empty());
    if (c.cornerAlpha < 0) continue;
    Bitmap* saved = Bitmap::LoadFromFile(Text(path));
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->GetWidth(), 116);
    EXPECT_EQ(saved->GetHeight(), 116);
    EXPECT_NEAR(PixelOf(*saved, 0, 0).alpha, c.cornerAlpha, 0.01) << "only formats with alpha keep the transparency";
    // Not an exact comparison, because JPEG does not keep the colours exactly.
    EXPECT_GT(PixelOf(*saved, 50, 50).red, 0.95);
    delete saved;
  }
  ASSERT_FALSE(services.dialogs.empty());
  // Unlike the errors, the dialogs are not cleared between cases, so the first record belongs to
  // the first, cancelled save.
  EXPECT_EQ(services.dialogs[0].mode, 2);
  EXPECT_EQ(services.dialogs[0].extension, ".*");
  // Descriptions and patterns alternate, parted by bars, and the double bar closes the list, as
  // MFC's file dialogs take it.
  EXPECT_EQ(services.dialogs[0].filter,
            "BMP Files (*.bmp)|*.bmp|GIF Files (*.gif)|*.gif|JPG Files (*.jpg)|*.jpg|JPEG Files (*.jpeg)|*.jpeg|PNG "
            "Files (*.png)|*.png|TIF Files (*.tif)|*.tif|TIFF Files (*.tiff)|*.tiff|TGA Files (*.tga)|*.tga|All Files "
            "(*.*)|*.*||");
}

TEST_F(ArtMaker, TheImageRowsAndTheSaveButtonWaitForAnImageAndChangesRedoThePreview) {
  const std::int32_t needImage[] = {
      WindowArtMaker::kImageWidthId,    WindowArtMaker::kImageHeightId,    WindowArtMaker::kPictureWidthId,
      WindowArtMaker::kPictureHeightId, WindowArtMaker::kResultWidthId,    WindowArtMaker::kResultHeightId,
      WindowArtMaker::kCornerRadiusId,  WindowArtMaker::kShadowDistanceId, WindowArtMaker::kShadowSoftnessId,
      WindowArtMaker::kShadowOpacityId, WindowArtMaker::kSaveId};
  // True only if every control with this id is enabled; a single disabled one makes it false.
  // Groups are passed over, since they can share an id with the controls meant here. The count
  // guards against an id that no control has, which would otherwise pass as enabled.
  const auto enabled = [this](std::int32_t id) {
    std::int32_t found = 0;
    bool on = true;
    for (std::int32_t i = 0; i < window->GetControlCount(); ++i) {
      Control* control = window->GetControl(i);
      if (control->GetId() != id || control->GetControlType() == Control::kTypeGroup) continue;
      ++found;
      on = window->IsControlEnabled(control) && on;
    }
    EXPECT_GT(found, 0) << id;
    return on;
  };
  EXPECT_EQ(window->GetTitle().ToUtf8(), "Art Maker");
  for (const std::int32_t id : needImage) EXPECT_FALSE(enabled(id)) << id;
  for (const std::int32_t id : {WindowArtMaker::kZoomId, WindowArtMaker::kShadowColorId, WindowArtMaker::kPathId})
    EXPECT_TRUE(enabled(id)) << id;

  Load(WhiteImage("white.png", 100, 100));
  for (const std::int32_t id : needImage) EXPECT_TRUE(enabled(id)) << id;

  Set(WindowArtMaker::kPictureHeightId, 40);
  // Storing the value alone redraws nothing: the notification makes the window redo its preview.
  // 40 plus the margin of 16 gives 56.
  window->ControlNotifyChange(Find(Control::kTypeEdit, WindowArtMaker::kPictureHeightId));
  ASSERT_NE(window->GetResult(), nullptr);
  EXPECT_EQ(window->GetResult()->GetHeight(), 56);
  // Taken with the shadow still in its old colour, to compare after the change to red.
  const std::vector<std::uint8_t> white = BytesOf(window->GetResult());
  window->GetValues()->SetColor(WindowArtMaker::kShadowColorId, Color{1.0, 0.0, 0.0, 1.0});
  window->ControlNotifyChange(Find(Control::kTypeColor, WindowArtMaker::kShadowColorId));
  EXPECT_NE(BytesOf(window->GetResult()), white);
}

TEST_F(ArtMaker, AnImageWiderThanAnyPictureAreaIsKeptOnlyAsFarAsACanvasReaches) {
  Load(WhiteImage("wide.png", 4200, 8));
  ASSERT_NE(window->GetSource(), nullptr);
  // Only 4160 of the 4200 columns are kept, and then enlarged, while the width shown in the window
  // remains that of the file.
  EXPECT_EQ(window->GetSource()->GetWidth(), 4160 * WindowArtMaker::kWorkScale);
  EXPECT_EQ(window->GetSource()->GetHeight(), 8 * WindowArtMaker::kWorkScale);
  EXPECT_EQ(Get(WindowArtMaker::kImageWidthId), 4200);
  EXPECT_EQ(Get(WindowArtMaker::kPictureWidthId), WindowArtMaker::kMaxPictureSide);
  Set(WindowArtMaker::kShadowOpacityId, 0);
  // Without rounding and shadow, the last column can show only the image itself or nothing.
  Set(WindowArtMaker::kCornerRadiusId, 0);
  ASSERT_TRUE(window->Generate(false));
  ASSERT_NE(window->GetResult(), nullptr);
  // The largest picture side, 4096, plus the margin of 16. The image is wider than that, so it
  // also fills the margin up to column 4111.
  EXPECT_EQ(window->GetResult()->GetWidth(), 4112);
  EXPECT_TRUE(Looks(PixelOf(*window->GetResult(), 4111, 4), Look::White)) << "the image reaches the canvas's edge";
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// With the address space held to what the process uses and a little more, the largest
// picture area cannot be worked on.
TEST_F(ArtMaker, WorkImagesThatCannotBeAllocatedAreReportedAndLeaveNoResult) {
  Load(WhiteImage("white.png", 100, 100));
  ASSERT_NE(window->GetResult(), nullptr);
  long pages = 0;
  if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
    // The first number in statm is the whole virtual size of the process in pages. If it cannot be
    // read, the count stays 0 and the assertion below ends the test before any limit is set.
    if (std::fscanf(statm, "%ld", &pages) != 1) pages = 0;
    std::fclose(statm);
  }
  ASSERT_GT(pages, 0);
  rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_AS, &saved), 0);
  rlimit tight = saved;
  // The present size, at 4096 bytes a page, plus 256 MiB.
  tight.rlim_cur = static_cast<rlim_t>(pages) * 4096 + (256u << 20);
  // Stored without a notification, so no preview of this size is tried before the limit is in
  // place.
  Set(WindowArtMaker::kPictureWidthId, WindowArtMaker::kMaxPictureSide);
  Set(WindowArtMaker::kPictureHeightId, WindowArtMaker::kMaxPictureSide);
  ASSERT_EQ(setrlimit(RLIMIT_AS, &tight), 0);
  // Only this call runs under the limit. Its answer is kept and the limit lifted before any check,
  // because a check may itself allocate or leave the test. At four times the scale, a canvas of
  // 4112 by 4112 with 4 bytes a pixel takes over 1 GB.
  const bool made = window->Generate(false);
  setrlimit(RLIMIT_AS, &saved);
  EXPECT_FALSE(made);
  EXPECT_EQ(window->GetResult(), nullptr);
  EXPECT_NE(window->GetSource(), nullptr) << "a smaller area can still be made";
  ASSERT_EQ(services.errors.size(), 1u);
  EXPECT_NE(services.errors[0].find("4112 x 4112"), std::string::npos) << services.errors[0];
  // The source outlived the failure, so a smaller area works without loading again.
  Set(WindowArtMaker::kPictureWidthId, 100);
  Set(WindowArtMaker::kPictureHeightId, 100);
  EXPECT_TRUE(window->Generate(false));

  // Four times 3000 pixels square is well over the space left.
  const std::string large = WhiteImage("large.png", 3000, 3000);
  // LoadSource is called directly and not through Load, so that its answer can be read and nothing
  // else runs under the limit. Enlarged, the image is 12000 by 12000 pixels, 576 million bytes.
  window->GetValues()->SetString(WindowArtMaker::kPathId, Text(large));
  ASSERT_EQ(setrlimit(RLIMIT_AS, &tight), 0);
  const bool loaded = window->LoadSource();
  setrlimit(RLIMIT_AS, &saved);
  EXPECT_FALSE(loaded);
  EXPECT_EQ(window->GetSource(), nullptr);
  EXPECT_EQ(window->GetResult(), nullptr);
  EXPECT_EQ(Get(WindowArtMaker::kImageWidthId), 0);
  // An unreadable file passes without a message, but an image too large for memory is reported
  // with its path; this is the second error after the one from Generate.
  ASSERT_EQ(services.errors.size(), 2u);
  EXPECT_NE(services.errors[1].find("\"" + large + "\""), std::string::npos) << services.errors[1];
}
#endif

}  // namespace
}  // namespace QEL::test
