/*
 * Runs the background workers that bake texture images and environment maps, using real threads
 * and a small scene document. A round consists of Start, an OnIdle that marks an object as in work
 * and hands a private copy to the thread, a wait for kStatusReady, and a second OnIdle that stores
 * the images and sends the update messages. Work is looked for in services.currentDocument, which
 * must therefore point to a live document while the workers are idled. The tests check object and
 * worker state between these steps.
 */
#include "library/shading/PreviewThreads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "../document/DocumentFixture.h"
#include "library/core/DateTime.h"
#include "library/core/Messages.h"
#include "library/image/Bitmap.h"
#include "library/shading/NodeEnvironment.h"
#include "library/shading/NodeEnvironmentProbe.h"
#include "library/shading/NodeEnvironmentSky.h"
#include "library/shading/Texture.h"
#include "platform/win32/Kernel.h"
#include "platform/win32/Text.h"

namespace QEL {
namespace {

// The ids tie the test classes to their registration in SetUp: CreateObjectOfClass makes an object
// from the id alone, and GetClassId has to return the same value.
constexpr std::int32_t kBrightClassId = 0x20F0;
constexpr std::int32_t kSlowClassId = 0x20F1;

// A texture whose colour lies outside 0..1: the 8-bit bake must clamp it.
class BrightTexture : public Texture {
 public:
  static BaseClass* NewObject() { return new BrightTexture; }
  std::int32_t GetClassId() const override { return kBrightClassId; }
  std::int32_t GetSampleSpace() const override { return 1; }
  // Red is too high, green is below zero and blue is NaN. NaN fails every ordered comparison, so a
  // clamp built only from < and > tests would let it through.
  Color SampleRaw(double, double, double) override { return Color{1.5, -0.1, std::nan(""), 1.0}; }
};

// A two-dimensional gradient that, when asked, takes a while per sample, so that a command
// arrives in the middle of an image.
std::atomic<std::int32_t> sampleMicroseconds{0};
// Atomic because the worker counts up while the test thread reads the number in the middle of an
// image.
std::atomic<std::int64_t> samplesTaken{0};

class SlowTexture : public Texture {
 public:
  static BaseClass* NewObject() { return new SlowTexture; }
  std::int32_t GetClassId() const override { return kSlowClassId; }
  std::int32_t GetSampleSpace() const override { return 1; }
  Color SampleRaw(double u, double, double) override {
    samplesTaken.fetch_add(1);
    // The delay is read anew for each sample, so setting it back to 0 also speeds up an image
    // already in work. The loop spins because Sleep counts in milliseconds, too coarse for the 20
    // microseconds used below.
    const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(sampleMicroseconds.load());
    while (std::chrono::steady_clock::now() < until) {
    }
    // With green at 0.5 no sample can pass IsRed, so a baked pixel is never mistaken for the red
    // frame.
    return Color{u, 0.5, 0.25, 1.0};
  }
};

// Guards debugLines, since debug text can come from the worker while the test thread clears or
// copies the lines.
std::mutex debugMutex;
std::vector<std::string> debugLines;

void RecordDebugText(LPCWSTR text) {
  std::lock_guard<std::mutex> lock(debugMutex);
  debugLines.push_back(Utf16ToUtf8(text));
}

// The tolerance leaves room for 8-bit rounding: one step is 1/255, about 0.004, so a channel may
// be two steps off and still count.
bool IsRed(const Bitmap* bitmap, PointInt p) {
  Color c;
  bitmap->GetPixel(c, p);
  return c.red > 0.99 && c.green < 0.01 && c.blue < 0.01 && c.alpha > 0.99;
}

class PreviewThreads : public test::DocumentFixture {
 protected:
  void SetUp() override {
    DocumentFixture::SetUp();
    RegisterClass(u"TestBrightTexture", u"Bright", kBrightClassId, -1, BrightTexture::NewObject, nullptr);
    RegisterClass(u"TestSlowTexture", u"Slow", kSlowClassId, -1, SlowTexture::NewObject, nullptr);
    ASSERT_TRUE(DocumentScene::RegisterTemplate());
    ASSERT_TRUE(document.InitDefaults());
    // OnIdle takes its objects from this document, so without it the workers would have nothing to
    // hand out.
    services.currentDocument = &document;
  }
  void TearDown() override {
    // The delay goes first so that Stop need not wait for slow samples. Both workers then stop
    // before the current document is cleared and the base fixture is torn down.
    sampleMicroseconds.store(0);
    textures.Stop();
    environments.Stop();
    services.currentDocument = nullptr;
    SetDebugOutputRecorder(nullptr);
    DocumentFixture::TearDown();
  }

  template <typename Kind>
  Kind* Add(std::int32_t classId, DocumentScene& into) {
    // The object has to join the library of the document for the idle pass to find it. A failed
    // creation, or a class that is not a Kind, gives null.
    BaseClass* object = CreateObjectOfClass(&into, nullptr, classId);
    if (object) into.GetClassLibrary()->AddObject(object, nullptr);
    return dynamic_cast<Kind*>(object);
  }

  // Polls the worker's status, never a fixed sleep; false after the time limit, which only
  // tells a hung worker from a slow one: under the thread checker, with the profiler timing
  // every pixel, the largest environment map alone takes about 20 s on a loaded machine.
  template <typename State>
  static bool WaitForStatus(const State* state, std::int32_t status) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    // A null state, as after Stop, skips the loop and yields false at once.
    while (state && state->status.load() != status) {
      if (std::chrono::steady_clock::now() > limit) return false;
      Sleep(1);
    }
    return state != nullptr;
  }

  static std::int32_t BakeState(Texture* texture) { return texture->GetAttributes()->GetInt32(Texture::kBakeStateId); }

  // Declared before the workers because members are destroyed in reverse order: the document
  // outlives both of them.
  DocumentScene document{DocumentScene::kUser};
  ThreadTexture textures;
  ThreadEnvironment environments;
};

TEST_F(PreviewThreads, ANewTextureIsFramedInRedUntilItsImagesArriveWithThreeMessages) {
  Texture* texture = Add<Texture>(kSlowClassId, document);
  ASSERT_NE(texture, nullptr);
  textures.Start();
  ASSERT_NE(textures.GetState(), nullptr);

  textures.OnIdle();
  EXPECT_EQ(BakeState(texture), Texture::kBaking);
  const Bitmap* thumbnail = texture->GetAttributes()->GetBitmap(Texture::kThumbnailId);
  const Bitmap* preview = texture->GetAttributes()->GetBitmap(Texture::kPreviewId);
  for (const Bitmap* image : {thumbnail, preview}) {
    ASSERT_NE(image, nullptr);
    // Probes a corner, the middle of the right edge and the middle of the bottom edge. With a
    // width of 64 these are (0,0), (63,31) and (31,63), while the centre (31,31) must not be red,
    // which tells a frame from a filled image.
    const std::int32_t last = image->GetWidth() - 1;
    EXPECT_TRUE(IsRed(image, PointInt{0, 0}));
    EXPECT_TRUE(IsRed(image, PointInt{last, last / 2}));
    EXPECT_TRUE(IsRed(image, PointInt{last / 2, last}));
    EXPECT_FALSE(IsRed(image, PointInt{last / 2, last / 2}));
  }
  ASSERT_NE(textures.GetState()->privateDocument, nullptr);
  EXPECT_EQ(textures.GetState()->privateDocument->GetAttributes()->GetString(0x1200), String(u"Texture Document"));

  ASSERT_TRUE(WaitForStatus(textures.GetState(), kStatusReady));
  // Cleared after the wait, so that the messages compared below come from the OnIdle that stores
  // the images.
  recorder->ids.clear();
  textures.OnIdle();
  EXPECT_EQ(BakeState(texture), Texture::kBaked);
  const std::vector<std::int32_t> expected = {MESSAGE_UI_VIEW_UPDATE, MESSAGE_UI_MANAGER_ATTRIBUTES_UPDATE,
                                              MESSAGE_UI_MANAGER_TEXTURES_UPDATE};
  // More messages may follow, so only the first three and their order are fixed. The size is
  // asserted first because the copy below reads three elements.
  ASSERT_GE(recorder->ids.size(), 3u);
  EXPECT_EQ(std::vector<std::int32_t>(recorder->ids.begin(), recorder->ids.begin() + 3), expected);
  const Bitmap* stored = texture->GetAttributes()->GetBitmap(Texture::kThumbnailId);
  ASSERT_NE(stored, nullptr);
  EXPECT_FALSE(IsRed(stored, PointInt{0, 0}));
  EXPECT_FALSE(IsRed(texture->GetAttributes()->GetBitmap(Texture::kPreviewId), PointInt{255, 255}));
  EXPECT_NE(texture->GetAttributes()->GetBitmap(Texture::kImageBitmapId), nullptr);
  // Taking the result also empties the slot: the copy is gone and no object is assigned, which
  // leaves the worker free for the next one.
  EXPECT_EQ(textures.GetState()->privateDocument, nullptr);
  EXPECT_EQ(textures.GetState()->objectId, -1);
}

TEST_F(PreviewThreads, AnEditDuringTheWorkKeepsTheTextureQueued) {
  Texture* texture = Add<Texture>(kSlowClassId, document);
  ASSERT_NE(texture, nullptr);
  textures.Start();
  textures.OnIdle();
  // Replaces kBaking while the result is still outstanding. It makes no difference whether the
  // thread has already finished, since nothing is stored before the next OnIdle, and that pass
  // must not turn the newer state into kBaked.
  texture->GetAttributes()->SetInt32(Texture::kBakeStateId, Texture::kBakeChanged);
  ASSERT_TRUE(WaitForStatus(textures.GetState(), kStatusReady));
  // Used only as an address to compare with later; the next OnIdle may replace the bitmap, so it
  // must not be read through this pointer afterwards.
  const Bitmap* before = texture->GetAttributes()->GetBitmap(Texture::kThumbnailId);
  textures.OnIdle();
  // The stale images are stored and the same pass hands the texture out again.
  EXPECT_NE(texture->GetAttributes()->GetBitmap(Texture::kThumbnailId), before);
  EXPECT_EQ(BakeState(texture), Texture::kBaking);
  EXPECT_EQ(textures.GetState()->status.load(), kStatusPending);
  ASSERT_TRUE(WaitForStatus(textures.GetState(), kStatusReady));
  textures.OnIdle();
  EXPECT_EQ(BakeState(texture), Texture::kBaked);
}

TEST_F(PreviewThreads, AResultForAnotherDocumentIsDroppedWithItsCopy) {
  Texture* texture = Add<Texture>(kSlowClassId, document);
  ASSERT_NE(texture, nullptr);
  textures.Start();
  textures.OnIdle();
  const Bitmap* before = texture->GetAttributes()->GetBitmap(Texture::kThumbnailId);
  DocumentScene other(DocumentScene::kUser);
  ASSERT_TRUE(other.InitDefaults());
  // Switching the document while the result is outstanding makes it belong to a document that is
  // no longer current.
  services.currentDocument = &other;
  ASSERT_TRUE(WaitForStatus(textures.GetState(), kStatusReady));
  textures.OnIdle();
  EXPECT_EQ(texture->GetAttributes()->GetBitmap(Texture::kThumbnailId), before);
  // The texture stays at kBaking because the dropped result does not touch it, neither its images
  // nor its state.
  EXPECT_EQ(BakeState(texture), Texture::kBaking);
  EXPECT_EQ(textures.GetState()->status.load(), kStatusFree);
  EXPECT_EQ(textures.GetState()->privateDocument, nullptr);
  EXPECT_EQ(textures.GetState()->sourceDocument, nullptr);
  // The other document is a local of this test, so the pointer has to leave it before it is
  // destroyed.
  services.currentDocument = &document;
}

TEST_F(PreviewThreads, AStopInTheMiddleOfAnImageReturnsWithinARowAndPublishesNothing) {
  Texture* texture = Add<Texture>(kSlowClassId, document);
  ASSERT_NE(texture, nullptr);
  // Unfiltered, every pixel is one sample, so a row of the largest image is 512 of them.
  texture->GetAttributes()->SetInt32(Texture::kFilterTypeId, Texture::kFilterNone);
  constexpr std::int64_t kRow = 512;
  // At 20 microseconds a sample, a row of 512 takes at least 10 ms, which leaves ample time for
  // the stop to arrive in the middle of an image.
  sampleMicroseconds.store(20);
  samplesTaken.store(0);
  textures.Start();
  textures.OnIdle();
  const Bitmap* before = texture->GetAttributes()->GetBitmap(Texture::kThumbnailId);
  // Well into the first image, and far from its end, however fast the machine is.
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (samplesTaken.load() < 3 * kRow + 100 && std::chrono::steady_clock::now() < limit) Sleep(1);
  // The loop above also ends at its time limit, so the count is checked again. The target is 3 *
  // 512 + 100 = 1636 samples, which lies in the fourth row.
  ASSERT_GE(samplesTaken.load(), 3 * kRow + 100);
  // Read before Stop, so samples taken between this line and the stop also count towards the limit
  // of 1024.
  const std::int64_t atStop = samplesTaken.load();
  textures.Stop();
  // The row being sampled is finished, and the next one only when the stop came as the
  // row ended: nothing of the image's hundreds of other rows.
  EXPECT_LE(samplesTaken.load() - atStop, 2 * kRow);
  EXPECT_EQ(textures.GetState(), nullptr);
  // The placeholder from the hand-out is still in place: an interrupted image is not stored.
  EXPECT_EQ(texture->GetAttributes()->GetBitmap(Texture::kThumbnailId), before);
  // With the worker gone, a further idle pass and a second Stop must both be harmless.
  textures.OnIdle();
  textures.Stop();
}

TEST_F(PreviewThreads, AnEightBitBakeClampsChannelsOutsideTheUnitRange) {
  Texture* texture = Add<Texture>(kBrightClassId, document);
  ASSERT_NE(texture, nullptr);
  textures.Start();
  textures.OnIdle();
  ASSERT_TRUE(WaitForStatus(textures.GetState(), kStatusReady));
  textures.OnIdle();
  const Bitmap* baked = texture->GetAttributes()->GetBitmap(Texture::kImageBitmapId);
  ASSERT_NE(baked, nullptr);
  ASSERT_EQ(baked->GetType(), RGBA8);
  // The bytes of a pixel stand in the order blue, green, red, alpha, despite the name of the type,
  // so red is at index 2.
  const std::uint8_t* pixel = baked->GetPixels();
  EXPECT_EQ(pixel[2], 255);  // red 1.5
  EXPECT_EQ(pixel[1], 0);    // green -0.1
  EXPECT_EQ(pixel[0], 0);    // blue not finite
  EXPECT_EQ(pixel[3], 255);

  // Stored bake sizes outside what a bake may allocate are brought to its limits.
  texture->GetAttributes()->SetInt32(Texture::kBakeWidthId, 2);
  // 1 << 30 is 1073741824 and comes down to 8192, while the width of 2 goes up to 16. Each side is
  // limited by itself, without keeping the proportions.
  texture->GetAttributes()->SetInt32(Texture::kBakeHeightId, 1 << 30);
  // The texture was kBaked after the first round; marking it as changed puts it back in the queue.
  texture->GetAttributes()->SetInt32(Texture::kBakeStateId, Texture::kBakeChanged);
  textures.OnIdle();
  ASSERT_TRUE(WaitForStatus(textures.GetState(), kStatusReady));
  textures.OnIdle();
  const Bitmap* clamped = texture->GetAttributes()->GetBitmap(Texture::kImageBitmapId);
  ASSERT_NE(clamped, nullptr);
  EXPECT_EQ(clamped->GetWidth(), 16);
  EXPECT_EQ(clamped->GetHeight(), 8192);
}

TEST_F(PreviewThreads, StartAndStopTwiceAndIdleWhileStoppedDoNothing) {
  textures.OnIdle();
  textures.Stop();
  textures.Start();
  PreviewThreadState* first = textures.GetState();
  textures.Start();
  // The second Start must keep the running worker, so the state has to be the same object, not a
  // new one.
  EXPECT_EQ(textures.GetState(), first);
  textures.Stop();
  textures.Stop();
  EXPECT_EQ(textures.GetState(), nullptr);
}

TEST_F(PreviewThreads, AnEnvironmentIsBakedAtTheFloorSizeAndResampledWithItsTimingLines) {
  NodeEnvironment* environment = Add<NodeEnvironment>(NodeEnvironment::kClassId, document);
  ASSERT_NE(environment, nullptr);
  // Each step of the index doubles the map width: the tests here see 128 for 0, 256 for 1 and 2048
  // for 4.
  environment->GetLevel2Attributes()->SetInt32(NodeEnvironment::kMapSizeIndexId, 1);
  // Set before Start, so that no line printed by the worker can be lost.
  SetDebugOutputRecorder(RecordDebugText);
  {
    std::lock_guard<std::mutex> lock(debugMutex);
    debugLines.clear();
  }
  environments.Start();
  environments.OnIdle();
  EXPECT_EQ(environment->GetUpdateState(), NodeEnvironment::kUpdating);
  ASSERT_NE(environments.GetState()->environmentCopy, nullptr);
  // The thread gets an object of its own, so the node in the document can be edited while the map
  // is in work.
  EXPECT_NE(environments.GetState()->environmentCopy, environment);
  ASSERT_TRUE(WaitForStatus(environments.GetState(), kStatusReady));
  recorder->ids.clear();
  environments.OnIdle();
  EXPECT_EQ(environment->GetUpdateState(), NodeEnvironment::kUpToDate);
  const struct {
    const Bitmap* image;
    std::int32_t width, height, type;
  } cases[] = {{environment->GetImage(), 256, 128, RGBA8},
               {environment->GetStrip(), 128, 768, RGBAFloat},
               {environment->GetPreviewImage(), 360, 180, RGBA8}};
  for (const auto& c : cases) {
    ASSERT_NE(c.image, nullptr);
    EXPECT_EQ(c.image->GetWidth(), c.width);
    EXPECT_EQ(c.image->GetHeight(), c.height);
    EXPECT_EQ(c.image->GetType(), c.type);
  }
  const std::vector<std::int32_t> expected = {MESSAGE_UI_VIEW_UPDATE, MESSAGE_UI_MANAGER_ATTRIBUTES_UPDATE,
                                              MESSAGE_UI_MANAGER_MATERIALS_UPDATE};
  ASSERT_GE(recorder->ids.size(), 3u);
  EXPECT_EQ(std::vector<std::int32_t>(recorder->ids.begin(), recorder->ids.begin() + 3), expected);
  EXPECT_EQ(environments.GetState()->environmentCopy, nullptr);
  EXPECT_EQ(environments.GetState()->privateDocument, nullptr);

  std::vector<std::string> lines;
  {
    std::lock_guard<std::mutex> lock(debugMutex);
    // The harmonics print their coefficients first.
    for (std::size_t i = 0; i < debugLines.size(); ++i) {
      // A later header overwrites an earlier match, so the lines kept run from the last header to
      // the end.
      if (debugLines[i] == " --- Environment Update ---\n") lines.assign(debugLines.begin() + i, debugLines.end());
    }
  }
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0], " --- Environment Update ---\n");
  // rfind with position 0 can match only at the very start, which makes it a test for the prefix.
  EXPECT_EQ(lines[1].rfind(" Start:     ", 0), 0u);
  EXPECT_EQ(lines[2].rfind(" Harmonics: ", 0), 0u);
  EXPECT_EQ(lines[3].rfind(" Sampling:  ", 0), 0u);
  for (int i = 1; i <= 3; ++i) {
    // The three labels are padded to 12 characters. Dropping these and the line feed, 13 in all,
    // leaves the number.
    const std::string number = lines[i].substr(12, lines[i].size() - 13);
    // The point and two decimals make 3 characters: in "0.25" the point is at 1, and 4 - 1 = 3.
    EXPECT_EQ(number.size() - number.find('.'), 3u) << lines[i];
    EXPECT_EQ(lines[i].back(), '\n');
  }
  EXPECT_EQ(lines[4], " --------------------------\n");
  EXPECT_EQ(lines[5], "\n");
}

TEST_F(PreviewThreads, ALargeEnvironmentMapGivesAHalvedPreview) {
  NodeEnvironment* environment = Add<NodeEnvironment>(NodeEnvironment::kClassId, document);
  ASSERT_NE(environment, nullptr);
  // Gives a map 2048 wide, well above the 360 of the preview; the 256 of the test above lies below
  // it. The preview has the same width in both cases.
  environment->GetLevel2Attributes()->SetInt32(NodeEnvironment::kMapSizeIndexId, 4);
  environments.Start();
  environments.OnIdle();
  ASSERT_TRUE(WaitForStatus(environments.GetState(), kStatusReady));
  environments.OnIdle();
  ASSERT_NE(environment->GetImage(), nullptr);
  EXPECT_EQ(environment->GetImage()->GetWidth(), 2048);
  EXPECT_EQ(environment->GetImage()->GetType(), RGBA8);
  ASSERT_NE(environment->GetPreviewImage(), nullptr);
  EXPECT_EQ(environment->GetPreviewImage()->GetWidth(), 360);
  EXPECT_EQ(environment->GetUpdateState(), NodeEnvironment::kUpToDate);
}

TEST_F(PreviewThreads, ASkyIsSampledOnItsCopyAndItsDaylightReachesTheMap) {
  NodeEnvironmentSky* sky = NodeEnvironmentSky::Create(&document);
  ASSERT_NE(sky, nullptr);
  document.GetClassLibrary()->AddObject(sky, nullptr);
  DateTime* date = sky->GetLevel3Attributes()->GetDateTime();
  ASSERT_NE(date, nullptr);
  // The blue checks at the end need daylight, so the date is set to noon on 21 June.
  date->month = 6;
  date->day = 21;
  date->hour = 12;
  sky->GetLevel2Attributes()->SetInt32(NodeEnvironment::kMapSizeIndexId, 0);
  environments.Start();
  environments.OnIdle();
  ASSERT_TRUE(WaitForStatus(environments.GetState(), kStatusReady));
  environments.OnIdle();
  EXPECT_EQ(sky->GetUpdateState(), NodeEnvironment::kUpToDate);
  // The copy did the sampling; the node itself was never brought up to date.
  EXPECT_FALSE(sky->IsComputed());
  const Bitmap* map = sky->GetImage();
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(map->GetWidth(), 128);
  Color zenith;
  // Row 0 is the top of the map and stands for the zenith; column 64 is the middle of its 128
  // pixels.
  map->GetPixel(zenith, PointInt{64, 0});
  EXPECT_GT(zenith.blue, 0.0);
  EXPECT_GT(zenith.blue, zenith.red);
}

TEST_F(PreviewThreads, AProbeIsSetUpToDateWithoutReachingTheThread) {
  NodeEnvironmentProbe* probe = NodeEnvironmentProbe::Create(&document);
  ASSERT_NE(probe, nullptr);
  document.GetClassLibrary()->AddObject(probe, nullptr);
  // Marked as changed so that the idle pass has a reason to pick the probe up.
  probe->SetUpdateState(NodeEnvironment::kChanged);
  environments.Start();
  recorder->ids.clear();
  environments.OnIdle();
  // One OnIdle is enough and no wait is needed: the state is set in the pass itself, and the slot
  // stays free without a copy.
  EXPECT_EQ(probe->GetUpdateState(), NodeEnvironment::kUpToDate);
  EXPECT_EQ(environments.GetState()->status.load(), kStatusFree);
  EXPECT_EQ(environments.GetState()->environmentCopy, nullptr);
  const std::vector<std::int32_t> expected = {MESSAGE_UI_VIEW_UPDATE, MESSAGE_UI_MANAGER_ATTRIBUTES_UPDATE,
                                              MESSAGE_UI_MANAGER_MATERIALS_UPDATE};
  // Compares the whole list, so these three messages must be the only ones sent, where the tests
  // above allow more to follow.
  EXPECT_EQ(recorder->ids, expected);
}

}  // namespace
}  // namespace QEL
