/*
 * Exercises the bitmap texture from finding an image file to sampling and baking its pixels. An
 * image arrives either by a path, which LoadImage, OnLoaded or an attribute change resolves, or
 * directly in the group's loaded-image attribute; PrepareSampling must then run before SampleRaw
 * returns its colours. Eight-bit pixels pass through a 256-entry level table before they are
 * mixed, float pixels through a power. Helpers build temporary image files, a document with a path
 * and a resources entry, so each way of finding a file can be tried alone.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "../../core/MessageRecorder.h"
#include "TextureFixture.h"
#include "library/core/MemoryStream.h"
#include "library/core/MessageDispatcher.h"
#include "library/image/Bitmap.h"
#include "library/image/BitmapDDS.h"
#include "library/image/ResourceSource.h"
#include "platform/gdiplus/Gdiplus.h"

namespace QEL {
namespace {

using test::ExpectColor;
using test::TextureTest;

// A temporary folder removed with everything in it.
class Folder {
 public:
  // The process id in the name keeps test runs at the same time out of each other's folder.
  explicit Folder(const std::string& name) : path("/tmp/" + name + "-" + std::to_string(getpid())) {
    mkdir(path.c_str(), 0700);
  }
  // rmdir removes only empty folders, so files go first and folders follow in reverse order of
  // creation: scenes/deep before scenes, and the root last. Only files made through Image are
  // known here; one written in another way would keep its folder alive.
  ~Folder() {
    for (const std::string& file : files) std::remove(file.c_str());
    for (auto it = folders.rbegin(); it != folders.rend(); ++it) rmdir(it->c_str());
    rmdir(path.c_str());
  }
  // mkdir creates a single level, so a parent has to be made by an earlier call, as scenes is
  // before scenes/deep.
  std::string Sub(const std::string& name) {
    folders.push_back(path + "/" + name);
    mkdir(folders.back().c_str(), 0700);
    return folders.back();
  }
  // A TGA of the size there.
  std::string Image(const std::string& at, std::int32_t width, std::int32_t height, std::int32_t type = RGBA8) {
    Bitmap* picture = Bitmap::CreateNew(type, width, height);
    EXPECT_NE(picture, nullptr);
    // Without a picture nothing is written, so the path is returned but not remembered for
    // removal.
    if (!picture) return at;
    EXPECT_TRUE(Bitmap::SaveTga(String::FromUtf8(at.c_str()), *picture));
    delete picture;
    files.push_back(at);
    return at;
  }

  std::string path;

 private:
  std::vector<std::string> folders;
  std::vector<std::string> files;
};

String Text(const std::string& text) { return String::FromUtf8(text.c_str()); }

// A document saved at a path, so that relative image paths resolve against its folder.
class SavedDocument : public test::SceneDocument {
 public:
  String GetFilePath() const override { return path; }
  String path;
};

// One resources entry of the bytes of a file.
class OneEntry : public ResourceSource {
 public:
  // The result points into this object's own bytes, so it stays valid only while the entry lives
  // and its bytes are left unchanged. The name has to match exactly.
  bool FindEntry(const String& name, const std::uint8_t** out, std::int64_t* size) const override {
    if (!(name == entry)) return false;
    *out = bytes.data();
    *size = static_cast<std::int64_t>(bytes.size());
    return true;
  }
  String entry;
  std::vector<std::uint8_t> bytes;
};

// A file that cannot be opened gives an empty vector, the same as an empty file.
std::vector<std::uint8_t> ReadFile(const std::string& path) {
  std::vector<std::uint8_t> bytes;
  if (FILE* file = std::fopen(path.c_str(), "rb")) {
    std::uint8_t buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) bytes.insert(bytes.end(), buffer, buffer + n);
    std::fclose(file);
  }
  return bytes;
}

class BitmapTexture : public TextureTest {
 protected:
  // A bitmap texture sampling the image, with the group's settings as given.
  TextureBitmap* WithImage(Bitmap* image) {
    // The image has to be in the group before PrepareSampling, which sets up what SampleRaw reads.
    // Tests hand the bitmap over here and do not delete it.
    TextureBitmap* texture = Make<TextureBitmap>();
    texture->GetLevel2Attributes()->SetBitmap(TextureBitmap::kLoadedImageId, image);
    texture->PrepareSampling();
    return texture;
  }
};

// With a third argument of 1/2.2 the curve is a straight line, so 128 gives 128 / 255.1 * 255 =
// 127.95, cut to 127, and even 255 reaches only 254. Intensity 2 doubles before the cut: 100 gives
// 199.92, hence 199. With a third argument of 1 the power is 2.2, and 128 falls to 55.
TEST_F(BitmapTexture, TheLevelTableDividesBy255Point1AndTruncates) {
  std::uint8_t table[256];
  TextureBitmap::BuildLevelTable(table, 1.0, 1.0 / 2.2);
  EXPECT_EQ(table[0], 0);
  EXPECT_EQ(table[1], 0);
  EXPECT_EQ(table[128], 127);
  EXPECT_EQ(table[254], 253);
  EXPECT_EQ(table[255], 254);
  TextureBitmap::BuildLevelTable(table, 2.0, 1.0 / 2.2);
  EXPECT_EQ(table[128], 255);
  EXPECT_EQ(table[100], 199);
  TextureBitmap::BuildLevelTable(table, 1.0, 1.0);
  EXPECT_EQ(table[128], 55);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  TextureBitmap::BuildLevelTable(table, nan, std::numeric_limits<double>::infinity());
  EXPECT_EQ(table[200], 0) << "a damaged intensity or gamma reads as 0";
}

// The position is u times the width, with no half pixel taken off. In this image of two pixels, u
// = 0.5 lands exactly on the white one, and u = 0.25 lies halfway between black and white: half of
// 254 is 127, and 127 / 255 is 0.498.
TEST_F(BitmapTexture, EightBitPixelsSampleBilinearlyWithoutHalfPixelOffset) {
  Bitmap* image = Bitmap::CreateNew(RGBA8, 2, 1);
  image->SetPixel(PointInt{1, 0}, Color{1.0, 1.0, 1.0, 0.0});
  TextureBitmap* texture = WithImage(image);
  ExpectColor(texture->SampleRaw(0.5, 0.5, 0.5), 254 / 255.0, 254 / 255.0, 254 / 255.0);
  ExpectColor(texture->SampleRaw(0.25, 0.0, 0.5), 0.4980392, 0.4980392, 0.4980392);
  // The border pixel with full weight, and a fraction measured from the clamped index.
  ExpectColor(texture->SampleRaw(1.0, 0.0, 0.5), 254 / 255.0, 254 / 255.0, 254 / 255.0);
  // Position -0.5 has its index clamped to 0, but the fraction stays -0.5, so the result runs
  // below zero: -0.5 * 254 / 255 = -0.498.
  ExpectColor(texture->SampleRaw(-0.25, 0.0, 0.5), -0.4980392, -0.4980392, -0.4980392);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (double u : {nan, std::numeric_limits<double>::infinity(), 1e300}) {
    const Color c = texture->SampleRaw(u, 0.5, 0.5);
    // The value 1e300 is finite but far beyond any pixel index. The call only has to return; no
    // colour is expected of it.
    if (std::isfinite(u)) continue;
    ExpectColor(c, 0.0, 0.0, 0.0);
  }
  Bitmap* level = Bitmap::CreateNew(RGBA8, 1, 1);
  // The table maps byte 1 to 0, so the faintest level above black samples as black.
  level->GetPixels()[0] = 1;
  ExpectColor(WithImage(level)->SampleRaw(0.5, 0.5, 0.5), 0.0, 0.0, 0.0);
  // After the release the image is still in the group, yet samples are black until sampling is
  // prepared again.
  texture->ReleaseSampling();
  ExpectColor(texture->SampleRaw(0.5, 0.5, 0.5), 0.0, 0.0, 0.0);
}

// Channel 4 gives 4 to the power 1/2.2, about 1.878, which is above 1 and is not clamped. Channel
// 1 stays 1, the negative channel reads as 0, and the stored alpha of 0.25 is replaced by 1. Only
// RGBAFloat counts as high dynamic range, although both types hold floats.
TEST_F(BitmapTexture, FloatPixelsTakeThePowerPerChannel) {
  for (std::int32_t type : {RGBAFloat, RGBAFloatDDS}) {
    SCOPED_TRACE(type);
    Bitmap* image = Bitmap::CreateNew(type, 3, 2);
    float* pixels = reinterpret_cast<float*>(image->GetPixels());
    for (std::int32_t i = 0; i < 6; ++i) {
      pixels[4 * i] = 4.0f;
      pixels[4 * i + 1] = 1.0f;
      pixels[4 * i + 2] = -2.0f;
      pixels[4 * i + 3] = 0.25f;
    }
    TextureBitmap* texture = WithImage(image);
    ExpectColor(texture->SampleRaw(0.3, 0.7, 0.5), 1.8778618, 1.0, 0.0, 1.0, 1e-6);
    EXPECT_EQ(texture->IsHighDynamicRange(), type == RGBAFloat);
    // The results fit a power of 1 / gamma, which is infinite at gamma 0: 4 would overflow and
    // reads as 0 instead, while 1 to any power remains 1.
    texture->GetLevel2Attributes()->SetFloat64(TextureBitmap::kGammaId, 0.0);
    texture->PrepareSampling();
    ExpectColor(texture->SampleRaw(0.3, 0.7, 0.5), 0.0, 1.0, 0.0, 1.0, 1e-6);
  }
}

TEST_F(BitmapTexture, APhotographSamplesItsOwnPixelsThroughTheToneTable) {
  std::string found;
  for (const char* folder : {VANTOR_PHOTO_FOLDERS, VANTOR_PHOTO_FOLDERS_UP}) {
    const std::string candidate = std::string(folder) + "/courtyard.png";
    if (FILE* file = std::fopen(candidate.c_str(), "rb")) {
      std::fclose(file);
      found = candidate;
      break;
    }
  }
  if (found.empty()) GTEST_SKIP() << "the shared photographs are not there";
  // GDI+ has to be started before it is used, so it runs from ahead of the PNG load until the
  // shutdown at the end of the test.
  GdiplusStartupInput input;
  ULONG_PTR token = 0;
  GdiplusStartup(&token, &input, nullptr);
  TextureBitmap* texture = Make<TextureBitmap>();
  ASSERT_TRUE(texture->LoadImage(Text(found), true));
  EXPECT_EQ(texture->GetName().ToUtf8(), "Bitmap \"courtyard.png\"");
  const Bitmap* image = texture->GetLoadedImage();
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(texture->GetNativeSize().cx, 1024);
  texture->UpdateBakeSize();
  EXPECT_EQ(texture->GetAttributes()->GetInt32(Texture::kBakeWidthId), 1024);
  EXPECT_EQ(texture->GetAttributes()->GetInt32(Texture::kBakeHeightId), 512);
  // Gamma 1 gives the table a real curve, so a sample that skipped the table would miss the
  // expected value clearly.
  texture->GetLevel2Attributes()->SetFloat64(TextureBitmap::kGammaId, 1.0);
  texture->PrepareSampling();
  std::uint8_t table[256];
  TextureBitmap::BuildLevelTable(table, 1.0, 1.0);
  // Real pictures differ per channel, which a grey test image would not show.
  double spread = 0.0;
  for (std::int32_t i = 0; i < 200; ++i) {
    // The remainders keep x at 1022 or less and y at 510 or less, so the neighbours at x + 1 and y
    // + 1 stay inside 1024 by 512.
    const std::int32_t x = (i * 37) % 1023, y = (i * 11) % 511;
    Color p00, p10, p01, p11;
    image->GetPixel(p00, PointInt{x, y});
    image->GetPixel(p10, PointInt{x + 1, y});
    image->GetPixel(p01, PointInt{x, y + 1});
    image->GetPixel(p11, PointInt{x + 1, y + 1});
    // Turns the channel back into its byte and looks it up, because the texture applies the table
    // to each pixel before mixing, not to the mixed result.
    auto tone = [&table](double channel) { return table[static_cast<int>(std::lround(channel * 255))] / 255.0; };
    auto mix = [&](double a, double b, double c, double d) {
      return 0.25 * (tone(a) + tone(b) + tone(c) + tone(d));
    };
    // Adding 0.5 puts the sample midway between four pixels, so each one weighs a quarter, as mix
    // assumes.
    const Color c = texture->SampleRaw((x + 0.5) / 1024.0, (y + 0.5) / 512.0, 0.5);
    EXPECT_NEAR(c.red, mix(p00.red, p10.red, p01.red, p11.red), 1e-6) << x << "," << y;
    EXPECT_NEAR(c.green, mix(p00.green, p10.green, p01.green, p11.green), 1e-6) << x << "," << y;
    EXPECT_NEAR(c.blue, mix(p00.blue, p10.blue, p01.blue, p11.blue), 1e-6) << x << "," << y;
    EXPECT_EQ(c.alpha, 1.0);
    spread += std::fabs(c.red - c.blue);
  }
  EXPECT_GT(spread, 1.0) << "the photograph has colour";
  GdiplusShutdown(token);
}

// Each image has its own width, so the width found tells which file was loaded. The name and the
// typed path are set even when loading fails, and the stored width is then 0.
TEST_F(BitmapTexture, LoadingSearchesFiveWaysAndKeepsThePathAsTyped) {
  Folder root("bitmap-search");
  root.Sub("scenes");
  const std::string scenes = root.Sub("scenes/deep"), maps = root.Sub("maps"), work = root.Sub("work"),
                    search = root.Sub("search");
  root.Image(maps + "/wood.tga", 3, 2);
  root.Image(work + "/cwd.tga", 5, 2);
  root.Image(search + "/found.tga", 7, 2);
  const std::string resource = root.Image(root.path + "/packed.tga", 9, 2);
  // Made as a valid image first so that the folder knows to remove it, then overwritten with text:
  // the file is found but cannot be read as an image.
  const std::string broken = root.Image(work + "/broken.tga", 2, 2);
  if (FILE* file = std::fopen(broken.c_str(), "wb")) {
    std::fputs("not an image at all", file);
    std::fclose(file);
  }
  SavedDocument saved;
  saved.path = Text(scenes + "/scene.vnt");
  OneEntry entries;
  entries.entry = u"packed.tga";
  entries.bytes = ReadFile(resource);
  SetBitmapResourceSource(&entries);
  // The first folder does not exist, so found.tga turns up only if the search goes on to the
  // second.
  const String folders[] = {Text(root.path + "/nothing"), Text(search)};
  TestProgram().searchFolders = folders;
  TestProgram().searchFolderCount = 2;
  char previous[4096];
  ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
  // The scene lies in scenes/deep and the current folder is work. From the scene, ../../maps
  // reaches maps, which it would not from work; ..\work\cwd.tga resolves only from work, as there
  // is no scenes/work.
  ASSERT_EQ(chdir(work.c_str()), 0);

  const struct {
    std::string path;
    std::int32_t width;
    const char* name;
  } cases[] = {
      // Each is found only by its own step: the path itself, against the scene's folder,
      // against the current folder, a search folder with the file name, the resources entry.
      {maps + "/wood.tga", 3, "wood.tga"},
      {"../../maps/wood.tga", 3, "wood.tga"},
      {"..\\..\\maps\\wood.tga", 3, "wood.tga"},
      {"..\\work\\cwd.tga", 5, "cwd.tga"},
      {"C:\\textures\\found.tga", 7, "found.tga"},
      {"/home/u/found.tga", 7, "found.tga"},
      {"packed.tga", 9, "packed.tga"},
      {"missing.tga", 0, "missing.tga"},
      {work + "/broken.tga", 0, "broken.tga"},
      {"", 0, ""},
  };
  test::RegisterTextureClasses();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    TextureBitmap* texture = TextureBitmap::Create(&saved);
    ASSERT_NE(texture, nullptr);
    saved.GetClassLibrary()->AddObject(texture, nullptr);
    EXPECT_EQ(texture->LoadImage(Text(c.path), true), c.width > 0);
    EXPECT_EQ(texture->GetName().ToUtf8(), std::string("Bitmap \"") + c.name + "\"");
    EXPECT_EQ(texture->GetLevel2Attributes()->GetString(TextureBitmap::kFileId).ToUtf8(), c.path) << "as typed";
    EXPECT_EQ(texture->GetLevel2Attributes()->GetInt32(TextureBitmap::kImageWidthId), c.width);
    EXPECT_EQ(texture->GetLoadedImage() != nullptr, c.width > 0);
  }
  // The current folder must be left before the temporary one is removed, and the search folders
  // and resources entry are local objects, so the program-wide pointers to them are cleared as
  // well.
  ASSERT_EQ(chdir(previous), 0);
  TestProgram().searchFolders = nullptr;
  TestProgram().searchFolderCount = 0;
  SetBitmapResourceSource(nullptr);
}

// OnLoaded fetches the image for the stored path and keeps the name, while a change of the path
// attribute loads and also renames the texture after the file.
TEST_F(BitmapTexture, AReadSceneReloadsWithoutRenamingAndAPathEditRenames) {
  Folder root("bitmap-reload");
  const std::string file = root.Image(root.path + "/grey.tga", 4, 3, Grey8);
  TextureBitmap* texture = Make<TextureBitmap>();
  texture->SetName(u"Kept");
  DataContainer* group = texture->GetLevel2Attributes();
  group->SetString(TextureBitmap::kFileId, Text(file));
  texture->OnLoaded();
  EXPECT_EQ(texture->GetName().ToUtf8(), "Kept");
  ASSERT_NE(texture->GetLoadedImage(), nullptr);
  EXPECT_EQ(texture->GetLoadedImage()->GetType(), RGBA8) << "grey images sample as colour";
  EXPECT_EQ(texture->GetNativeSize().cx, 4);
  EXPECT_FALSE(group->Find(TextureBitmap::kLoadedImageId)->IsPersistent());

  MessageDispatcher dispatcher;
  test::MessageRecorder log;
  dispatcher.AddListener(&log);
  // The dispatcher is attached only around the one call, so the log holds nothing from the earlier
  // load. It is detached again before the local dispatcher goes away.
  TestProgram().messages = &dispatcher;
  texture->OnAttributesChanged(TextureBitmap::kFileId);
  TestProgram().messages = nullptr;
  dispatcher.RemoveListener(&log);
  EXPECT_EQ(texture->GetName().ToUtf8(), "Bitmap \"grey.tga\"");
  std::vector<std::int32_t> panel;
  // Other messages may be sent in between; only these three and their order are checked.
  for (std::int32_t id : log.ids) {
    if (id == 0x1211 || id == 0x1201 || id == 0x1110) panel.push_back(id);
  }
  EXPECT_EQ(panel, (std::vector<std::int32_t>{0x1211, 0x1201, 0x1110}));
  EXPECT_EQ(texture->GetBakeState(), Texture::kBakeChanged);
}

// The name is changed after loading, so a rename during reading would show up as the file's name.
// The image takes 600 * 500 * 4 = 1,200,000 bytes, and a stream below 300,000 cannot contain it.
// The file has to stay on disk until the scene is read back.
TEST_F(BitmapTexture, AStoredSceneReadsBackItsPathAndLoadsTheImageAgain) {
  Folder root("bitmap-stored");
  const std::string file = root.Image(root.path + "/stone.tga", 600, 500);
  TextureBitmap* texture = Make<TextureBitmap>();
  ASSERT_TRUE(texture->LoadImage(Text(file), true));
  texture->SetName(u"Renamed since");
  MemoryStream stream;
  ASSERT_TRUE(Library().Write(stream));
  EXPECT_LT(stream.GetSize(), 300000) << "the image's 1.2 MB are not saved";
  // Writing leaves the position at the end, so the stream is rewound before it is read.
  stream.SetPosition(0);
  test::SceneDocument read;
  ASSERT_TRUE(read.GetClassLibrary()->Read(stream));
  TextureBitmap* copy = nullptr;
  for (std::int32_t i = 0; i < read.GetClassLibrary()->GetObjectCount(); ++i) {
    // The class id is compared before the cast, since the library may hold objects of other
    // classes.
    if (read.GetClassLibrary()->GetObject(i)->GetClassId() == TextureBitmap::kClassId)
      copy = static_cast<TextureBitmap*>(read.GetClassLibrary()->GetObject(i));
  }
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetName().ToUtf8(), "Renamed since") << "no renaming on load";
  ASSERT_NE(copy->GetLoadedImage(), nullptr) << "the image is not in the file but loads again";
  EXPECT_EQ(copy->GetLoadedImage()->GetWidth(), 600);
  EXPECT_EQ(copy->GetLevel2Attributes()->GetInt32(TextureBitmap::kImageHeightId), 500);
}

// The compressed payload and the decoded pixels are set separately: sampling and the thumbnail
// read the decoded ones, all white here, while the baked image must carry a payload of its own.
TEST_F(BitmapTexture, ACompressedImageDisablesItsToneRowsAndBakesAsItsCopy) {
  Bitmap* image = Bitmap::CreateNew(RGBA8DDS, 4, 4);
  auto* payload = new BitmapDDS;
  const std::uint8_t bytes[] = {1, 2, 3, 4, 5, 6, 7, 8};
  ASSERT_TRUE(payload->SetData(bytes, sizeof bytes));
  image->SetDDS(payload);
  // Four by four pixels of four bytes make 64 bytes.
  std::memset(image->GetPixels(), 0xFF, 64);
  TextureBitmap* texture = WithImage(image);
  for (std::int32_t id : {Texture::kResolutionId, TextureBitmap::kIntensityId, TextureBitmap::kGammaId})
    EXPECT_FALSE(texture->IsAttributeEnabled(id)) << std::hex << id;
  EXPECT_TRUE(texture->IsAttributeEnabled(TextureBitmap::kFileId));
  ExpectColor(texture->SampleRaw(0.5, 0.5, 0.5), 254 / 255.0, 254 / 255.0, 254 / 255.0);
  TextureBakeResult result;
  ASSERT_TRUE(texture->Bake(result, nullptr, nullptr));
  ASSERT_NE(result.image, nullptr);
  EXPECT_EQ(result.image->GetType(), RGBA8DDS);
  ASSERT_NE(result.image->GetDDS(), nullptr);
  EXPECT_NE(result.image, image) << "a copy";
  const std::uint8_t* thumbnail = result.thumbnail->GetPixels();
  // Reads the third byte of pixel 40 in the first row. White comes out as 254 because the level
  // table maps 255 to 254.
  EXPECT_EQ(thumbnail[4 * 40 + 2], 254) << "the thumbnail samples the decoded pixels";
  delete result.thumbnail;
  delete result.preview;
  delete result.image;
  // Replacing the compressed image with a plain one enables the gamma row again, so the state
  // follows the image now in the group.
  texture->GetLevel2Attributes()->SetBitmap(TextureBitmap::kLoadedImageId, Bitmap::CreateNew(RGBA8, 4, 4));
  EXPECT_TRUE(texture->IsAttributeEnabled(TextureBitmap::kGammaId));
}

}  // namespace
}  // namespace QEL
