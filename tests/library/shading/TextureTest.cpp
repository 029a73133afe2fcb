/*
 * Exercises the texture base class through two small subclasses whose colours are known
 * beforehand, so expected samples can be worked out by hand. A fixture helper ties a texture to a
 * document and a library; tests then write attributes, call UpdateBakeSize or PrepareSampling
 * after the change, and read back sizes, samples, baked bitmaps or states. The later tests follow
 * the bake state from new to changed to baked, and compare the rows of the attribute panel with a
 * fixed list. The Halton and offset tables are shared by the whole program, not held per texture.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "ShadingFixture.h"
#include "library/data/Data.h"
#include "library/gui/Control.h"
#include "library/gui/Dialog.h"
#include "library/gui/WindowServices.h"
#include "library/image/Bitmap.h"

namespace QEL {
namespace {

using test::ShadingTest;

// A texture whose colour is its coordinates, with an optional native size.
class CoordinateTexture : public Texture {
 public:
  Color SampleRaw(double u, double v, double w) override { return Color{u, v, w, 1.0}; }
  std::int32_t GetSampleSpace() const override { return 1; }
  SizeInt GetNativeSize() const override { return native; }
  // A side of zero counts as no native size: the automatic bake is then 512 by 512, even when the
  // other side is known.
  SizeInt native{0, 0};
};

// A texture of one colour outside the 8-bit range, baked in float when asked.
class ConstantTexture : public Texture {
 public:
  Color SampleRaw(double, double, double) override { return Color{2.0, -1.0, 0.5, 1.0}; }
  std::int32_t GetSampleSpace() const override { return 1; }
  bool IsHighDynamicRange() const override { return highDynamicRange; }
  bool highDynamicRange = false;
};

// Supplies textures that are set up the way a document holds them. Tests that need only pure
// sampling put a texture on the stack instead and skip this step.
class TextureBase : public ShadingTest {
 protected:
  // Sets the document first, then runs Init, then adds the texture to the library. A failing Init
  // is reported but does not stop the test, so the pointer comes back either way. Tests use the
  // pointer without deleting it.
  template <typename Kind>
  Kind* Make() {
    auto* texture = new Kind;
    texture->SetDocument(&document, nullptr);
    EXPECT_TRUE(texture->Init());
    Library().AddObject(texture, nullptr);
    return texture;
  }
};

// Resolution 0 is automatic and rounds each native side to a power of two by its exponent: 3000
// has a base-2 logarithm near 11.55 and gives 4096, although 2048 is closer. Sides are held
// between 16 and 8192, so 5 gives 16 and 20000 gives 8192. Choices 1 to 10 give a square of 8
// shifted left by the choice, as 5 gives 256, and ignore the native size. Choices outside 0 to 10
// give 512.
TEST_F(TextureBase, BakeSizeFollowsTheResolutionAndTheNativeSize) {
  const struct {
    std::int32_t resolution;
    SizeInt native;
    SizeInt expected;
  } cases[] = {
      {0, {300, 100}, {256, 128}},     {0, {3000, 5}, {4096, 16}},   {0, {20000, 20000}, {8192, 8192}},
      {0, {0, 0}, {512, 512}},         {0, {300, 0}, {512, 512}},    {5, {300, 100}, {256, 256}},
      {1, {0, 0}, {16, 16}},           {10, {0, 0}, {8192, 8192}},   {11, {300, 100}, {512, 512}},
      {-1, {300, 100}, {512, 512}},
  };
  auto* texture = Make<CoordinateTexture>();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.resolution);
    texture->native = c.native;
    texture->GetAttributes()->SetInt32(Texture::kResolutionId, c.resolution);
    texture->UpdateBakeSize();
    EXPECT_EQ(texture->GetAttributes()->GetInt32(Texture::kBakeWidthId), c.expected.cx);
    EXPECT_EQ(texture->GetAttributes()->GetInt32(Texture::kBakeHeightId), c.expected.cy);
  }
  // A resolution stored as another kind reads as automatic.
  texture->native = SizeInt{300, 100};
  texture->GetAttributes()->SetFloat64(Texture::kResolutionId, 5.0);
  texture->UpdateBakeSize();
  EXPECT_EQ(texture->GetAttributes()->GetInt32(Texture::kBakeWidthId), 256);
}

// Wrapping keeps the fractional part in [0, 1), so -0.25 becomes 0.75 and 1.0 becomes 0. The value
// -1e-17 is the hard case: adding 1 to it rounds to exactly 1.0 in a double, which must still come
// out as 0. The two-coordinate form passes 0.5 as the third coordinate, seen here as blue.
TEST_F(TextureBase, PlainSamplesWrapIntoTheUnitSquare) {
  CoordinateTexture texture;
  const struct {
    double in;
    double out;
  } cases[] = {{-0.25, 0.75}, {1.0, 0.0}, {-1.0, 0.0}, {-1e-17, 0.0}, {2.5, 0.5}, {0.3, 0.3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    const Color out = texture.SamplePlain(c.in, c.in);
    EXPECT_DOUBLE_EQ(out.red, c.out);
    EXPECT_DOUBLE_EQ(out.green, c.out);
    EXPECT_EQ(out.blue, 0.5);
    EXPECT_GE(texture.SamplePlain3D(c.in, 0, c.in).blue, 0.0);
    EXPECT_LT(texture.SamplePlain3D(c.in, 0, c.in).blue, 1.0);
  }
  // NaN and infinity have no fractional part to wrap to, so a sample with such a coordinate
  // returns opaque black instead of handing it to SampleRaw.
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  for (const Color& c : {texture.SamplePlain(nan, 0.5), texture.SamplePlain(0.5, inf),
                         texture.Sample(nan, 0.5, true), texture.SamplePlain3D(0, 0, -inf)}) {
    EXPECT_EQ(c.red, 0.0);
    EXPECT_EQ(c.green, 0.0);
    EXPECT_EQ(c.blue, 0.0);
    EXPECT_EQ(c.alpha, 1.0);
  }
}

// A Halton point mirrors the digits of its index behind the point, in base 2 for x and base 3 for
// y. Index 6 is 110 in base 2, giving 0.011 or 0.375, and 20 in base 3, giving 0.02 or 2/9. Index
// 0 has no digits and gives the origin.
TEST_F(TextureBase, HaltonPointsAndTheProgramWideTables) {
  const Vector one = Texture::GetHaltonPoint(1), six = Texture::GetHaltonPoint(6), zero = Texture::GetHaltonPoint(0);
  EXPECT_DOUBLE_EQ(one.x, 0.5);
  EXPECT_DOUBLE_EQ(one.y, 1.0 / 3.0);
  EXPECT_DOUBLE_EQ(six.x, 0.375);
  EXPECT_NEAR(six.y, 2.0 / 9.0, 1e-15);
  EXPECT_EQ(zero.x, 0.0);
  EXPECT_EQ(zero.y, 0.0);
  CoordinateTexture first;
  std::vector<double> offsets;
  for (std::int32_t i = 0; i < Texture::kTableSize; ++i) {
    const Vector& o = Texture::GetTableOffset(i);
    for (double value : {o.x, o.y, o.z}) {
      EXPECT_GE(value, 0.0) << i;
      EXPECT_LE(value, 1.0) << i;
      // Three values go in for each entry, so x of entry i is found again at 3 * i below.
      offsets.push_back(value);
    }
    EXPECT_EQ(o.w, 0.0);
    EXPECT_EQ(Texture::GetTableHalton(i).x, Texture::GetHaltonPoint(i).x);
  }
  CoordinateTexture second;
  for (std::int32_t i = 0; i < Texture::kTableSize; ++i) {
    const Vector& o = Texture::GetTableOffset(i);
    EXPECT_EQ(o.x, offsets[3 * i]) << "a second texture leaves the table alone";
  }
}

// Since this texture's colour is its coordinate, an averaged sample shows directly how far the
// footprint has drifted from the point asked for. PrepareSampling follows each change of the
// filter settings, before the next sample.
TEST_F(TextureBase, FilteringStaysNearThePointAndOnlyAtShallowDepths) {
  auto* texture = Make<CoordinateTexture>();
  DataContainer* group = texture->GetAttributes();
  group->SetInt32(Texture::kFilterSamplesId, 64);
  group->SetFloat64(Texture::kFilterSizeId, 0.1);
  for (std::int32_t type = 0; type <= 4; ++type) {
    SCOPED_TRACE(type);
    group->SetInt32(Texture::kFilterTypeId, type);
    texture->PrepareSampling();
    const Color c = texture->Sample(0.5, 0.5, true);
    EXPECT_NEAR(c.red, 0.5, 0.05);
    EXPECT_NEAR(c.green, 0.5, 0.05);
    // Without the across flags the footprint stays inside the square at its edge.
    const Color edge = texture->Sample(0.01, 0.99, true);
    EXPECT_LT(edge.red, 0.1);
    EXPECT_GT(edge.green, 0.9);
  }
  group->SetInt32(Texture::kFilterTypeId, Texture::kFilterBox);
  group->SetInt32(Texture::kFilterSamplesId, 100000);
  texture->PrepareSampling();
  EXPECT_TRUE(std::isfinite(texture->Sample(0.3, 0.3, true).red)) << "samples beyond the tables";
  // Two open levels are enough to turn filtering off: Sample then returns exactly what SamplePlain
  // returns, although its filter flag is still true.
  ASSERT_TRUE(texture->EnterEvaluation());
  ASSERT_TRUE(texture->EnterEvaluation());
  const Color plain = texture->SamplePlain(0.3, 0.7);
  const Color deep = texture->Sample(0.3, 0.7, true);
  EXPECT_EQ(deep.red, plain.red);
  EXPECT_EQ(deep.green, plain.green);
  // Seven more levels on top of the two above make nine. The refused tenth attempt must leave the
  // counter at 9.
  for (std::int32_t i = 2; i < 9; ++i) EXPECT_TRUE(texture->EnterEvaluation()) << i;
  EXPECT_FALSE(texture->EnterEvaluation()) << "at most nine nested levels";
  EXPECT_EQ(texture->GetEvaluationDepth(), 9);
}

// The constant colour (2, -1, 0.5) lies outside the 8-bit range on both sides. Eight-bit pixels
// hold 255, 0 and 128, the last from 127.5 rounded up, while float pixels keep the values
// unchanged. Resolution 1 keeps the baked image at 16 pixels a side.
TEST_F(TextureBase, BakeClampsEightBitPixelsAndKeepsFloatOnes) {
  auto* texture = Make<ConstantTexture>();
  texture->GetAttributes()->SetInt32(Texture::kResolutionId, 1);
  texture->UpdateBakeSize();
  texture->PrepareSampling();
  for (bool hdr : {false, true}) {
    SCOPED_TRACE(hdr);
    texture->highDynamicRange = hdr;
    TextureBakeResult result;
    ASSERT_TRUE(texture->Bake(result, nullptr, nullptr));
    ASSERT_NE(result.image, nullptr);
    EXPECT_EQ(result.image->GetWidth(), 16);
    EXPECT_EQ(result.thumbnail->GetWidth(), 88);
    EXPECT_EQ(result.preview->GetHeight(), 256);
    const std::uint8_t* thumbnail = result.thumbnail->GetPixels();
    // Adding the three colour bytes makes the check independent of their order in memory. The
    // thumbnail is clamped in the float case too.
    EXPECT_EQ(thumbnail[0] + thumbnail[1] + thumbnail[2], 255 + 128) << "thumbnails clamp";
    if (hdr) {
      EXPECT_EQ(result.image->GetType(), RGBAFloat);
      Color c;
      result.image->GetPixel(c, PointInt{5, 7});
      EXPECT_EQ(c.red, 2.0);
      EXPECT_EQ(c.green, -1.0);
      EXPECT_EQ(c.blue, 0.5);
      EXPECT_EQ(c.alpha, 1.0);
    } else {
      EXPECT_EQ(result.image->GetType(), RGBA8);
      Color c;
      result.image->GetPixel(c, PointInt{5, 7});
      EXPECT_EQ(std::lround(c.red * 255), 255);
      EXPECT_EQ(std::lround(c.green * 255), 0);
      EXPECT_EQ(std::lround(c.blue * 255), 128);
      EXPECT_EQ(std::lround(c.alpha * 255), 255);
    }
    // The caller owns all three bitmaps of a finished bake and has to delete them.
    delete result.thumbnail;
    delete result.preview;
    delete result.image;
  }
  std::int32_t rows = 0;
  TextureBakeResult stopped;
  // The callback receives the last argument as its pointer and stops the bake by returning true,
  // here on its third call. Bake then returns false and leaves the image and thumbnail null.
  EXPECT_FALSE(texture->Bake(stopped, [](void* count) { return ++*static_cast<std::int32_t*>(count) == 3; }, &rows));
  EXPECT_EQ(rows, 3) << "asked after every row";
  EXPECT_EQ(stopped.image, nullptr);
  EXPECT_EQ(stopped.thumbnail, nullptr);
}

// Evaluate turns a new texture into a changed one but leaves a baked one alone. A dependency
// change counts only if its flags include 8: 16 alone is ignored, while 8 | 16 marks the texture
// changed by the next Evaluate. The baked state is written by hand, so no real bake is needed.
TEST_F(TextureBase, ABakedTextureIsBakedAgainOnlyAfterAChange) {
  auto* texture = Make<CoordinateTexture>();
  EXPECT_EQ(texture->GetBakeState(), Texture::kBakeNew);
  EXPECT_EQ(texture->GetIconId(), 577);
  texture->Evaluate(2);
  EXPECT_EQ(texture->GetBakeState(), Texture::kBakeChanged);
  texture->GetAttributes()->SetInt32(Texture::kBakeStateId, Texture::kBaked);
  texture->Evaluate(2);
  texture->OnDependencyChanged(16);
  texture->Evaluate(2);
  EXPECT_EQ(texture->GetBakeState(), Texture::kBaked) << "a material's flag is not a texture's";
  texture->OnDependencyChanged(8 | 16);
  texture->Evaluate(2);
  EXPECT_EQ(texture->GetBakeState(), Texture::kBakeChanged);
  texture->GetAttributes()->SetInt32(Texture::kBakeStateId, Texture::kBaked);
  // Writing the attribute is followed by an explicit OnAttributesChanged, which marks the texture
  // changed without an Evaluate and also updates the bake size: choice 3 gives 64.
  texture->GetAttributes()->SetInt32(Texture::kResolutionId, 3);
  texture->OnAttributesChanged(Texture::kResolutionId);
  EXPECT_EQ(texture->GetBakeState(), Texture::kBakeChanged);
  EXPECT_EQ(texture->GetAttributes()->GetInt32(Texture::kBakeWidthId), 64);
}

// The thumbnail is saved with the document, while the preview and the full image are not.
TEST_F(TextureBase, NewTextureHasItsBitmapsAndTheBasePreviewsBlack) {
  Texture* texture = Make<Texture>();
  DataContainer* group = texture->GetAttributes();
  ASSERT_NE(texture->GetThumbnailBitmap(), nullptr);
  EXPECT_EQ(texture->GetThumbnailBitmap()->GetWidth(), 88);
  ASSERT_NE(texture->GetImageBitmap(), nullptr);
  EXPECT_EQ(texture->GetImageBitmap()->GetWidth(), 512);
  EXPECT_FALSE(group->Find(Texture::kPreviewId)->IsPersistent());
  EXPECT_FALSE(group->Find(Texture::kImageBitmapId)->IsPersistent());
  EXPECT_TRUE(group->Find(Texture::kThumbnailId)->IsPersistent());
  EXPECT_EQ(group->GetInt32(Texture::kFilterSamplesId), 9);
  EXPECT_DOUBLE_EQ(group->GetFloat64(Texture::kFilterSizeId), 0.002);
  const Color c = texture->SamplePreview(0.5, 0.5, 1, 1);
  EXPECT_EQ(c.red + c.green + c.blue, 0.0);
  EXPECT_EQ(c.alpha, 1.0);
  EXPECT_GT(texture->MeasureSampling(100), 0.0);
}

// Answers the program's "-debug" switch as the test sets it.
class DebugSwitch final : public WindowServices {
 public:
  bool IsDebugMode() const override { return debug; }
  bool debug = false;
};

// One panel row: its kind, attribute and the container it is bound to.
struct PanelRow {
  ControlKind kind;
  std::int32_t id;
  const DataContainer* data;
  // Compares the container by address, so a row bound to the wrong container fails even when its
  // kind and attribute match.
  bool operator==(const PanelRow&) const = default;
};

// Keeps the rows in panel order and passes over indices for which the dialog returns null.
std::vector<PanelRow> RowsOf(const Dialog& dialog) {
  std::vector<PanelRow> rows;
  for (std::int32_t i = 0; i < dialog.GetRowCount(); ++i)
    if (const Control* row = dialog.GetRow(i)) rows.push_back({row->GetKind(), row->GetAttributeId(), row->GetBinding().data});
  return rows;
}

// The name row is bound to the attribute tree, while the other rows use the texture's own
// container. In debug mode one more row, the benchmark button, must appear between the preview
// image and the resolution section.
TEST_F(TextureBase, EveryTexturePanelStartsWithNamePreviewAndResolution) {
  auto* texture = Make<CoordinateTexture>();
  DebugSwitch services;
  const WindowServices* previous = AttachWindowServices(&services);
  for (bool debug : {false, true}) {
    SCOPED_TRACE(debug);
    services.debug = debug;
    Dialog dialog(nullptr);
    texture->BuildNamePanel(dialog, nullptr);
    texture->BuildPreviewPanel(dialog, nullptr);
    const DataContainer* own = texture->GetAttributes();
    std::vector<PanelRow> expected = {
        {ControlKind::Group, Texture::kNameGroupId, own},
        {ControlKind::Edit, 16, texture->GetAttributeTree()},
        {ControlKind::Group, Texture::kPreviewGroupId, own},
        {ControlKind::Image, Texture::kPreviewId, own},
    };
    if (debug) expected.push_back({ControlKind::Button, Texture::kBenchmarkButtonId, own});
    for (const PanelRow& row : std::vector<PanelRow>{{ControlKind::Section, Texture::kResolutionSectionId, own},
                                                     {ControlKind::Combo, Texture::kResolutionId, own},
                                                     {ControlKind::Edit, Texture::kBakeWidthId, own},
                                                     {ControlKind::Edit, Texture::kBakeHeightId, own}})
      expected.push_back(row);
    EXPECT_EQ(RowsOf(dialog), expected);
  }
  // The attached services object is local to this test, so the previous one has to be put back
  // before it goes out of scope.
  AttachWindowServices(previous);
}

}  // namespace
}  // namespace QEL
