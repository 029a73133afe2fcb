/*
 * Drives the player export from a scene in memory to the packed file on disk and checks what comes
 * out. The fixture gives a test its own folder, options, window and command flag; the test builds
 * a scene, exports it and reads the file back as a second scene to compare names, attributes and
 * textures. The fake window collects log lines, progress and the finish call, which the last tests
 * receive from the export thread instead of the calling one. Texture conversion is also called
 * directly, with sizes and formats read out of the DDS header.
 */
#include "application/exchange/HoloLensExport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "../document/DocumentFixture.h"
#include "application/DocumentCommands.h"
#include "library/core/File.h"
#include "library/image/Bitmap.h"
#include "library/image/BitmapDDS.h"
#include "library/image/TextureOperations.h"
#include "library/image/texture/ImageSet.h"
#include "library/data/ClassRegistry.h"
#include "library/data/LinkRegistry.h"
#include "library/nodes/objects/NodeLight.h"
#include "library/shading/MaterialUniversal.h"
#include "library/shading/Texture.h"
#include "library/shading/TextureBitmap.h"

namespace QEL::test {
namespace {

// Records what the export reports. With the threaded export these calls arrive on another thread
// while the test polls, so the vectors are guarded by the mutex and the finish count is atomic.
class FakeWindow : public HoloLensExportReceiver {
 public:
  void AddLogLine(const String& line) override {
    std::lock_guard<std::mutex> hold(lock);
    lines.push_back(line.ToUtf8());
  }
  void SetProgress(double value) override {
    std::lock_guard<std::mutex> hold(lock);
    progress.push_back(value);
  }
  void OnExportFinished() override { finished.fetch_add(1); }

  // Returns a copy made under the lock, so a caller can walk the lines without holding it while
  // the export keeps appending.
  std::vector<std::string> Lines() {
    std::lock_guard<std::mutex> hold(lock);
    return lines;
  }
  // Compares whole lines. It takes its lines from Lines() and must not lock here as well, because
  // std::mutex is not recursive.
  bool Logged(const std::string& line) {
    for (const std::string& seen : Lines())
      if (seen == line) return true;
    return false;
  }
  // Polls up to 2000 times with 5 ms between, so an export that never finishes fails the test
  // after roughly ten seconds instead of hanging it.
  bool AwaitFinished() {
    for (int i = 0; i < 2000 && finished.load() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return finished.load() > 0;
  }

  std::mutex lock;
  std::vector<std::string> lines;
  // Tests read this without the lock, which works because they do so after a direct export call
  // has returned on the same thread.
  std::vector<double> progress;
  // A count and not a flag, so a test can show that the finish call came exactly once.
  std::atomic<int> finished{0};
};

// Must match the export's text to the letter, leading space included: a changed wording makes the
// cases that expect a warning fail, while those that expect none would still pass.
constexpr const char* kPolyWarning =
    " - WARNING: The poly count is greater than 128K which could prevent the scene from loading.";
constexpr const char* kVertexWarning =
    " - WARNING: The vertex count is greater than 128K which could prevent the scene from loading.";

class HoloLensExport : public DocumentFixture {
 protected:
  void SetUp() override {
    DocumentFixture::SetUp();
    // The universal material links its textures.
    RegisterLinkKinds();
    // The test's name is part of the folder name, so two tests of one run do not write to the same
    // scene file.
    folder = std::filesystem::temp_directory_path() /
             ("vantor-holo-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(folder);
    options.path = String::FromUtf8(PathOf("scene.vntHolo").c_str());
  }
  // Undoes SetUp in reverse order, so neither files nor registered link kinds reach the next test,
  // and the base fixture goes last.
  void TearDown() override {
    std::filesystem::remove_all(folder);
    ClearLinkFactories();
    DocumentFixture::TearDown();
  }

  std::string PathOf(const std::string& name) const { return (folder / name).string(); }

  static Node* Named(DocumentScene& document, Node* parent, const char16_t* name) {
    Node* group = AddGroup(document, parent, Vector{});
    group->SetName(name);
    return group;
  }

  // Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
  // vector, which the caller's size check catches before it indexes.
  static std::vector<std::uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  // The player file read back as a scene.
  std::unique_ptr<DocumentScene> ReadBack() {
    // The stream belongs to the caller and is given back with Destroy once the scene has been read
    // from it.
    MemoryStream* payload = ReadPackedFile(options.path, kSceneMagic);
    EXPECT_NE(payload, nullptr);
    auto document = std::make_unique<DocumentScene>(DocumentScene::kUser);
    // ASSERT macros need a void function, so a missing payload is recorded with EXPECT and an
    // empty scene is returned in place of a null pointer.
    if (!payload) return document;
    EXPECT_TRUE(document->Read(*payload));
    payload->Destroy();
    return document;
  }

  // Lists direct children in their order, so comparing the result also checks the order; deeper
  // levels need a call of their own.
  static std::vector<std::string> ChildNames(const Node* node) {
    std::vector<std::string> names;
    for (std::int32_t i = 0; i < node->GetChildCount(); ++i) names.push_back(node->GetChild(i)->GetName().ToUtf8());
    return names;
  }

  std::filesystem::path folder;
  HoloLensExportOptions options;
  FakeWindow window;
  // Handed to the export by reference. Zero lets it run to the end; a test stores a command here
  // to stop it.
  std::atomic<std::int32_t> command{0};
};

// Red follows x and green follows y, so the image is not one flat colour. At the largest sizes
// used, 1023 / 1024 and 1999 / 2048, both stay below 1. The caller owns the bitmap.
Bitmap* Filled(std::int32_t width, std::int32_t height) {
  Bitmap* bitmap = Bitmap::CreateNew(RGBA8, width, height);
  for (std::int32_t y = 0; y < height; ++y)
    for (std::int32_t x = 0; x < width; ++x) bitmap->SetPixel(PointInt{x, y}, Color{x / 1024.0, y / 2048.0, 0.5, 1.0});
  return bitmap;
}

// Puts the lowest byte first whatever the host's byte order: 01 02 00 00 gives 1 + 2 * 256 = 513.
// The top byte is cast before its shift because shifting a value of 128 or more by 24 would not
// fit a signed int.
std::uint32_t U32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24);
}

struct DdsShape {
  std::uint32_t width, height, mipLevels;
  std::int32_t format;
};

// Reads the size from the DDS header, where height comes before width, hence offset 12 and then 8.
// The format is the first field of the DX10 header if there is one, otherwise it is derived from
// the pixel format block at offset 72. Without DDS data the shape is all zeros, so the caller's
// comparisons fail without touching a null pointer.
DdsShape ShapeOf(const Bitmap& bitmap) {
  const BitmapDDS* dds = bitmap.GetDDS();
  EXPECT_NE(dds, nullptr);
  if (!dds) return {};
  const std::int32_t format =
      dds->hasDX10 ? static_cast<std::int32_t>(U32(dds->dx10Header)) : DdsFormatFromPixelFormat(dds->header + 72);
  return DdsShape{U32(dds->header + 12), U32(dds->header + 8), U32(dds->header + 24), format};
}

TEST_F(HoloLensExport, WritesTheAdjustedCopyAsAPackedSceneUnderOneNewGroup) {
  auto scene = NewScene();
  Node* root = Node::FromObject(scene->GetRootNode());
  Node* first = Named(*scene, root, u"First");
  Named(*scene, first, u"Inner");
  Named(*scene, root, u"Second");
  // Bears the same name as the group the export adds, to show that the export makes a new group
  // and does not reuse this one: the name must appear on both levels of the file.
  Named(*scene, root, u"Quellum");
  options.cameraId = 77;

  EXPECT_TRUE(ExportHoloLens(*scene, options, window, command));

  const auto bytes = ReadBytes(options.path.ToUtf8());
  // The header checks below read up to byte 19, so a shorter file has to stop the test here.
  ASSERT_GE(bytes.size(), 20u);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "vntf");
  EXPECT_EQ(U32(&bytes[4]), 1u);
  EXPECT_EQ(U32(&bytes[8]), 1u);
  // The length is stored as 64 bits, low word first, and counts the whole file including this
  // header.
  EXPECT_EQ(U32(&bytes[12]) | static_cast<std::uint64_t>(U32(&bytes[16])) << 32, bytes.size());

  auto back = ReadBack();
  Node* readRoot = Node::FromObject(back->GetRootNode());
  ASSERT_NE(readRoot, nullptr);
  ASSERT_EQ(ChildNames(readRoot), std::vector<std::string>{"Quellum"});
  const Node* group = readRoot->GetChild(0);
  EXPECT_EQ(ChildNames(group), (std::vector<std::string>{"First", "Second", "Quellum"}));
  EXPECT_EQ(ChildNames(group->GetChild(0)), std::vector<std::string>{"Inner"});
  EXPECT_EQ(back->GetAttributes()->GetInt32(DocumentScene::kExportValueId), 77);

  // The full list is compared, so order and separators count too. The separators are a single
  // space, unlike the empty line logged before an abort message.
  const std::vector<std::string> expected = {
      " * Exporting file: " + options.path.ToUtf8(), " ", "Adjusting animations...", "Adjusting lights...",
      "Adjusting environments...", "Adjusting materials...", "Converting textures...", " ",
      "The scene has been successfully exported."};
  EXPECT_EQ(window.Lines(), expected);
  // The bar ends at zero, not at its full value, after success as well as after an abort.
  EXPECT_EQ(window.progress.back(), 0.0);
  EXPECT_EQ(window.finished.load(), 1);
}

TEST_F(HoloLensExport, WarnsAboveTheFigureLimitOnly) {
  struct Case {
    // The limit is 128 * 1024 = 131072, and a count equal to it is still accepted; 131073 is the
    // first to warn. The last two cases exceed one count each, showing that the two are judged
    // separately.
    std::int32_t polygons, vertices;
    bool polyWarning, vertexWarning;
  } cases[] = {{131072, 131072, false, false}, {131073, 5, true, false}, {0, 131073, false, true}};
  for (const Case& c : cases) {
    auto scene = NewScene();
    // A new window per case, because lines accumulate and the polygon warning of the second case
    // would otherwise be found again in the third.
    FakeWindow seen;
    options.polygonCount = c.polygons;
    options.vertexCount = c.vertices;
    EXPECT_TRUE(ExportHoloLens(*scene, options, seen, command));
    EXPECT_EQ(seen.Logged(kPolyWarning), c.polyWarning) << c.polygons;
    EXPECT_EQ(seen.Logged(kVertexWarning), c.vertexWarning) << c.vertices;
  }
}

TEST_F(HoloLensExport, ACommandBeforeTheFirstCheckpointWritesNothing) {
  auto scene = NewScene();
  // Set before the call, so the export meets the command at its first check. The finish call is
  // still due once, since the receiver waits for it whatever the result.
  command.store(HoloLensExportCommand::kQuit);
  EXPECT_FALSE(ExportHoloLens(*scene, options, window, command));
  EXPECT_FALSE(std::filesystem::exists(options.path.ToUtf8()));
  const auto lines = window.Lines();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2], "");
  EXPECT_EQ(lines.back(), "The export has been aborted.");
  EXPECT_EQ(window.progress.back(), 0.0);
  EXPECT_EQ(window.finished.load(), 1);
}

TEST_F(HoloLensExport, TexturesAreLimitedAxisByAxisAgainstTheBakedImage) {
  struct Case {
    std::int32_t width, height, limit;
    bool compress, mipMaps;
    std::uint32_t outWidth, outHeight;
    std::int32_t format;
  } cases[] = {
      {1024, 256, 1024, false, false, 512, 256, 28},
      {300, 2000, 256, false, false, 256, 256, 28},
      {1024, 256, 1024, true, false, 512, 256, 98},
      {64, 32, 4096, true, true, 64, 32, 98},
  };
  for (const Case& c : cases) {
    Bitmap* source = Filled(c.width, c.height);
    Bitmap* made = ConvertPlayerTexture(*source, 512, 512, c.limit, c.mipMaps, c.compress);
    ASSERT_NE(made, nullptr) << c.width << "x" << c.height;
    EXPECT_EQ(made->GetType(), RGBA8DDS);
    const DdsShape shape = ShapeOf(*made);
    EXPECT_EQ(shape.width, c.outWidth);
    EXPECT_EQ(shape.height, c.outHeight);
    EXPECT_EQ(shape.format, c.format);
    // Checks whether further mip levels exist, not how many.
    EXPECT_EQ(shape.mipLevels > 1, c.mipMaps);
    delete made;
    delete source;
  }
}

// A type-7 bitmap's own pixels may be a placeholder: its payload is the image.
TEST_F(HoloLensExport, ATypeSevenSourceIsTakenFromItsPayload) {
  Bitmap* source = Filled(64, 32);
  ImageMetadata metadata;
  ImageSet* set = ImageSetFromBitmap(*source, metadata);
  Bitmap* dds = ImageSetToBitmap(set, &metadata);
  // The set is gone before the bitmap is converted, so the bitmap has to carry its payload itself.
  set->Release();
  delete set;
  ASSERT_NE(dds, nullptr);
  // The bitmap's own width is 16 while its payload is 64 x 32. A conversion that used the bitmap's
  // own pixels would show up as a width of 16 below.
  EXPECT_EQ(dds->GetWidth(), 16);
  Bitmap* made = ConvertPlayerTexture(*dds, 4096, 4096, 4096, false, false);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(ShapeOf(*made).width, 64u);
  EXPECT_EQ(ShapeOf(*made).height, 32u);
  delete made;
  delete dds;
  delete source;
}

TEST_F(HoloLensExport, StoresTheConvertedTextureInTheFile) {
  auto scene = NewScene();
  BaseClass* texture = CreateObjectOfClass(scene.get(), nullptr, TextureBitmap::kClassId);
  ASSERT_NE(texture, nullptr);
  scene->GetClassLibrary()->AddObject(texture, nullptr);
  // The loaded image is the larger one and the baked image is 512 x 512. The expected 512 x 256
  // can only come from the loaded image cut to the baked size, since the baked image alone would
  // give 512 x 512.
  texture->GetLevel2Attributes()->SetBitmap(TextureBitmap::kLoadedImageId, Filled(1024, 256));
  texture->GetAttributes()->SetBitmap(Texture::kImageBitmapId, Filled(512, 512));
  options.compressTextures = false;
  options.generateMipMaps = false;
  // Kept because the scene read back holds other objects; the id is what links the two.
  const std::int32_t id = texture->GetObjectId();

  EXPECT_TRUE(ExportHoloLens(*scene, options, window, command));

  auto back = ReadBack();
  BaseClass* read = back->GetClassLibrary()->FindObject(id);
  ASSERT_NE(read, nullptr);
  const Bitmap* stored = read->GetAttributes()->GetBitmap(Texture::kImageBitmapId);
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->GetType(), RGBA8DDS);
  EXPECT_EQ(ShapeOf(*stored).width, 512u);
  EXPECT_EQ(ShapeOf(*stored).height, 256u);
}

TEST_F(HoloLensExport, LightsAndMaterialsAreCutDownByTheirModes) {
  struct Case {
    std::int32_t lightsMode, materialsMode;
    bool shadows;
    std::int32_t filterType, filterSearch, filterSamples;
    bool reflectance;
    std::int32_t planarSamples;
  } cases[] = {
      {0, 0, false, 2, 8, 8, false, 8},
      {1, 1, true, 0, 8, 8, false, 3},
      {2, 2, true, 2, 4, 4, true, 3},
      {3, 3, true, 2, 8, 8, true, 8},
  };
  for (const Case& c : cases) {
    auto scene = NewScene();
    BaseClass* light = CreateObjectOfClass(scene.get(), nullptr, NodeLight::kClassId);
    BaseClass* material = MaterialUniversal::Create(scene.get());
    ASSERT_NE(light, nullptr);
    ASSERT_NE(material, nullptr);
    scene->GetClassLibrary()->AddObject(light, nullptr);
    scene->GetClassLibrary()->AddObject(material, nullptr);
    Node::AddChild(Node::FromObject(scene->GetRootNode()), Node::FromObject(light), nullptr);
    // These references point into the scene passed to the export and are read again after it, so
    // the test relies on a direct export adjusting that scene in place. Keeping the user's
    // document unchanged is the thread's part, which works on a copy.
    DataContainer& shadow = *light->GetLevel2Attributes();
    shadow.SetBool(NodeLight::kEnableShadowsId, true);
    shadow.SetInt32(NodeLight::kFilterTypeId, 2);
    shadow.SetInt32(NodeLight::kFilterSearchId, 8);
    shadow.SetInt32(NodeLight::kFilterSamplesId, 8);
    DataContainer& shading = *material->GetLevel2Attributes();
    shading.SetBool(MaterialUniversal::kReflectanceSwitchId, true);
    shading.SetBool(MaterialUniversal::kPlanarEnableId, true);
    shading.SetInt32(MaterialUniversal::kPlanarSamplesId, 8);
    options.lightsMode = c.lightsMode;
    options.materialsMode = c.materialsMode;

    EXPECT_TRUE(ExportHoloLens(*scene, options, window, command));

    const std::string mode = std::to_string(c.lightsMode);
    EXPECT_EQ(shadow.GetBool(NodeLight::kEnableShadowsId), c.shadows) << mode;
    EXPECT_EQ(shadow.GetInt32(NodeLight::kFilterTypeId), c.filterType) << mode;
    EXPECT_EQ(shadow.GetInt32(NodeLight::kFilterSearchId), c.filterSearch) << mode;
    EXPECT_EQ(shadow.GetInt32(NodeLight::kFilterSamplesId), c.filterSamples) << mode;
    EXPECT_EQ(shading.GetBool(MaterialUniversal::kReflectanceSwitchId), c.reflectance) << mode;
    EXPECT_EQ(shading.GetInt32(MaterialUniversal::kPlanarSamplesId), c.planarSamples) << mode;
  }
}

TEST_F(HoloLensExport, ASceneWithoutItsRootWritesNothing) {
  auto scene = NewScene();
  // Points the root at an id with no object behind it, so saving the document fails before a file
  // is made. The message differs from the one for a file that cannot be written.
  scene->GetAttributes()->SetInt32(DocumentScene::kRootNodeId, 9999);
  EXPECT_FALSE(ExportHoloLens(*scene, options, window, command));
  EXPECT_EQ(window.Lines().back(), "Failed to save the document...");
  EXPECT_FALSE(std::filesystem::exists(options.path.ToUtf8()));
}

TEST_F(HoloLensExport, AFileThatCannotBeWrittenIsReported) {
  auto scene = NewScene();
  // A folder at the target path makes opening the file for writing fail without relying on access
  // rights.
  std::filesystem::create_directories(options.path.ToUtf8());
  EXPECT_FALSE(ExportHoloLens(*scene, options, window, command));
  EXPECT_EQ(window.Lines().back(), "Failed to save the scene file...");
}

// Takes the place of the function that creates the thread and returns the null handle of a failed
// creation.
HANDLE NoThread(ThreadFunction, void*, std::int32_t) { return nullptr; }

TEST_F(HoloLensExport, AThreadThatCannotBeCreatedEndsStartWithAnError) {
  auto scene = NewScene();
  ThreadExportHoloLens thread(NoThread);
  String error;
  EXPECT_FALSE(thread.Start(&window, options, *scene, &error));
  EXPECT_EQ(error.ToUtf8(), "The export thread could not be started.");
  EXPECT_FALSE(thread.IsStarted());
  // A failed start is told through the return value and the error text alone; the window hears
  // nothing.
  EXPECT_TRUE(window.Lines().empty());
}

TEST_F(HoloLensExport, TheThreadExportsACopyAndReachesNeitherListenersNorTheDocument) {
  auto scene = NewScene();
  Node* root = Node::FromObject(scene->GetRootNode());
  Named(*scene, root, u"Only");
  // Taken after the scene is built, so the messages and objects of the setup are not counted
  // against the export.
  const auto messagesBefore = recorder->ids.size();
  const std::int32_t objectsBefore = scene->GetClassLibrary()->GetObjectCount();

  ThreadExportHoloLens thread;
  String error;
  ASSERT_TRUE(thread.Start(&window, options, *scene, &error)) << error.ToUtf8();
  ASSERT_TRUE(window.AwaitFinished());
  // The finish call comes from the thread itself, which may still be running when the wait ends.
  // Stop has to come before the checks that the thread is over and that no message arrived.
  thread.Stop();

  EXPECT_FALSE(thread.IsStarted());
  EXPECT_TRUE(window.Logged("The scene has been successfully exported."));
  EXPECT_EQ(recorder->ids.size(), messagesBefore);
  EXPECT_EQ(scene->GetClassLibrary()->GetObjectCount(), objectsBefore);
  // The document keeps its node directly under the root, while in the file the same node lies one
  // level deeper, under the added group.
  EXPECT_EQ(ChildNames(root), std::vector<std::string>{"Only"});
  auto back = ReadBack();
  const Node* readRoot = Node::FromObject(back->GetRootNode());
  ASSERT_NE(readRoot, nullptr);
  ASSERT_EQ(readRoot->GetChildCount(), 1);
  EXPECT_EQ(ChildNames(readRoot->GetChild(0)), std::vector<std::string>{"Only"});
}

TEST_F(HoloLensExport, ASecondStartEndsTheFirstThread) {
  auto scene = NewScene();
  ThreadExportHoloLens thread;
  ASSERT_TRUE(thread.Start(&window, options, *scene, nullptr));
  ASSERT_TRUE(window.AwaitFinished());
  FakeWindow second;
  // The first export has finished but was not stopped, so this start has to end the old thread
  // itself. Passing null for the error text is allowed.
  ASSERT_TRUE(thread.Start(&second, options, *scene, nullptr));
  ASSERT_TRUE(second.AwaitFinished());
  // The second window is declared after the thread object and so is destroyed before it; stopping
  // here keeps the thread from outliving its receiver.
  thread.Stop();
  EXPECT_EQ(window.finished.load(), 1);
  EXPECT_EQ(second.finished.load(), 1);
}

}  // namespace
}  // namespace QEL::test
