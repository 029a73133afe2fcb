/*
 * Exercises the custom data kinds: their registry, their records and the arithmetic of gradients,
 * harmonics and views. A record is written to a MemoryStream, and reading it back asks the
 * registry for a factory by class id, so tests that read through the registry use the fixture that
 * fills it. Tests that build a kind directly need no registration. The registry and the scene
 * queries of the views are shared by the whole process, so tests that set them also reset them.
 */
#include "library/data/CustomData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "library/core/MemoryStream.h"
#include "library/data/CustomDataBlend.h"
#include "library/data/CustomDataGradient.h"
#include "library/data/CustomDataSkin.h"
#include "library/data/CustomDataSphericalHarmonics.h"
#include "library/data/CustomDataVertexCache.h"
#include "library/data/CustomDataView.h"
#include "library/data/Data.h"
#include "library/data/DataContainer.h"

namespace QEL {
namespace {

// The registry takes a plain function as factory; the new object belongs to the caller.
CustomData* CreateBase() { return new CustomData; }

// Returns the bytes Write produces, copied out because the stream ends with this function.
// Comparing two such vectors compares two objects field by field without needing an equality
// operator on each kind.
std::vector<std::uint8_t> RecordOf(const CustomData& custom) {
  MemoryStream stream;
  EXPECT_TRUE(custom.Write(stream));
  return std::vector<std::uint8_t>(stream.GetData(), stream.GetData() + stream.GetSize());
}

// The kinds of this library without the font, which needs the drawing layer.
class CustomDataRegistry : public ::testing::Test {
 protected:
  // The registry outlives a single test, so it is emptied before it is filled. Otherwise kinds
  // left by earlier code would upset the count of seven and could win over the ones registered
  // here, since the earlier entry for an id is the one found.
  void SetUp() override {
    ClearCustomDataRegistry();
    ASSERT_TRUE(RegisterCustomData(u"CustomData", CustomData::kClassId, CreateBase));
    ASSERT_TRUE(RegisterCustomData(u"CustomDataGradient", CustomDataGradient::kClassId, CustomDataGradient::Create));
    ASSERT_TRUE(RegisterCustomData(u"CustomDataVertexCache", CustomDataVertexCache::kClassId,
                                   CustomDataVertexCache::Create));
    ASSERT_TRUE(RegisterCustomData(u"CustomDataSkin", CustomDataSkin::kClassId, CustomDataSkin::Create));
    ASSERT_TRUE(RegisterCustomData(u"CustomDataBlend", CustomDataBlend::kClassId, CustomDataBlend::Create));
    ASSERT_TRUE(RegisterCustomData(u"CustomDataView", CustomDataView::kClassId, CustomDataView::Create));
    ASSERT_TRUE(RegisterCustomData(u"CustomDataSphericalHarmonics", CustomDataSphericalHarmonics::kClassId,
                                   CustomDataSphericalHarmonics::Create));
  }
  void TearDown() override { ClearCustomDataRegistry(); }
};

TEST_F(CustomDataRegistry, LooksUpByIdAndNameAndKeepsTheEarlierDuplicate) {
  EXPECT_EQ(GetCustomDataCount(), 7);
  // Registering a taken id still reports success, but the lookup below must keep answering with
  // the gradient's entry.
  ASSERT_TRUE(RegisterCustomData(u"Impostor", CustomDataGradient::kClassId, CreateBase));
  const CustomDataInfo* info = FindCustomDataInfo(CustomDataGradient::kClassId);
  ASSERT_NE(info, nullptr);
  EXPECT_TRUE(info->name == String(u"CustomDataGradient"));
  EXPECT_EQ(FindCustomDataInfo(String(u"CustomDataView"))->classId, CustomDataView::kClassId);
  EXPECT_EQ(FindCustomDataInfo(0x2A00), nullptr);
  EXPECT_EQ(CreateCustomData(0x2A00), nullptr);
  std::unique_ptr<CustomData> made(CreateCustomData(CustomDataSkin::kClassId));
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(made->GetClassName() == String(u"CustomDataSkin"));
  // A factory's object starts with no references counted, so the unique_ptr here is its one
  // holder.
  EXPECT_EQ(made->GetReferenceCount(), 0);
  ClearCustomDataRegistry();
  // Clearing an empty registry must be harmless, because TearDown clears it once more after this
  // test.
  ClearCustomDataRegistry();
  EXPECT_EQ(GetCustomDataCount(), 0);
}

TEST_F(CustomDataRegistry, CustomValuesReadBackByClassIdAndUnknownKindsFail) {
  MemoryStream stream;
  {
    // The inner scope ends the Data before the reading starts, so the value read can come from the
    // stream's bytes alone.
    Data base(new CustomData);
    ASSERT_TRUE(base.Write(stream));
  }
  const std::int64_t baseEnd = stream.GetSize();
  stream.SetPosition(0);
  Data read;
  ASSERT_TRUE(read.Read(stream));
  ASSERT_NE(read.GetCustomData(), nullptr);
  EXPECT_EQ(read.GetCustomData()->GetClassId(), CustomData::kClassId);
  // The reader must stop exactly where the record ends; a byte too many or too few would shift
  // whatever follows it in a longer stream.
  EXPECT_EQ(stream.GetPosition(), baseEnd);

  // The same record naming a kind nobody registered.
  std::vector<std::uint8_t> bytes(stream.GetData(), stream.GetData() + stream.GetSize());
  const std::int32_t unknown = 0x2A00;
  // In this record the class id takes the last four bytes, so overwriting them changes the kind
  // and leaves the rest intact. memcpy is used because the position in the byte vector need not be
  // aligned for an int32.
  std::memcpy(bytes.data() + bytes.size() - 4, &unknown, 4);
  MemoryStream damaged;
  damaged.Write(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  damaged.SetPosition(0);
  Data lost;
  EXPECT_FALSE(lost.Read(damaged));
  // A failed read must leave a Null value, not a half-built custom one.
  EXPECT_TRUE(lost.IsNull());
}

TEST(CustomDataGradient, SamplesKeysWithEveryShapeAndMode) {
  CustomDataGradient gradient;
  auto* red = new GradientKey{0.0, Color{1, 0, 0, 0.5}};
  auto* blue = new GradientKey{1.0, Color{0, 0, 1, 1}};
  gradient.GetKeys().Add(red);
  gradient.GetKeys().Add(blue);
  struct Case {
    std::int32_t interpolation;
    std::int32_t mode;
    double x;
    Color expected;
  };
  // The cosine shape at 0.5 is (1 - cos(π / 2)) / 2 = 0.5, the same as the linear one.
  const double cosineHalf = 0.5;
  // The divisor is e - 1, which brings the curve to 1 at its end. At 0.5 the factor is (e^0.25 -
  // 1) / (e - 1), about 0.1653, so red falls to about 0.8347 and alpha rises to about 0.5827.
  const double exponentialIn = (std::exp(0.25) - 1.0) / 1.718281828459045;
  // Linear at 0.25 gives red 1 - 0.25 = 0.75 and alpha 0.5 + 0.25 × 0.5 = 0.625. Positions before
  // the first or after the last key take that key's colour unchanged. Mode 2 does not blend:
  // between the keys it answers opaque black, yet beyond the last key it still gives the last
  // colour.
  const Case cases[] = {
      {0, 0, 0.25, {0.75, 0, 0.25, 0.625}},
      {1, 0, 0.5, {1 - cosineHalf, 0, cosineHalf, 0.75}},
      {3, 0, 0.5, {1 - exponentialIn, 0, exponentialIn, 0.5 + 0.5 * exponentialIn}},
      {0, 0, -3.0, {1, 0, 0, 0.5}},
      {0, 0, 7.0, {0, 0, 1, 1}},
      {0, 2, 0.5, {0, 0, 0, 1}},
      {0, 2, 7.0, {0, 0, 1, 1}},
  };
  for (const Case& c : cases) {
    gradient.SetInterpolation(c.interpolation);
    gradient.SetColorMode(c.mode);
    const Color got = gradient.GetColorAt(c.x);
    EXPECT_NEAR(got.red, c.expected.red, 1e-12) << c.interpolation << " " << c.mode << " " << c.x;
    EXPECT_NEAR(got.green, c.expected.green, 1e-12);
    EXPECT_NEAR(got.blue, c.expected.blue, 1e-12);
    EXPECT_NEAR(got.alpha, c.expected.alpha, 1e-12) << c.interpolation << " " << c.mode << " " << c.x;
  }
  // Shape 2 is missing from the table above; here its two ends are checked, so that the colours
  // meet the keys without a jump.
  gradient.SetInterpolation(2);
  EXPECT_NEAR(gradient.ShapeFactor(0.0), 0.0, 1e-15);
  EXPECT_NEAR(gradient.ShapeFactor(1.0), 1.0, 1e-15);
}

TEST(CustomDataGradient, HueTakesTheShortWayRound) {
  CustomDataGradient gradient;
  gradient.SetColorMode(CustomDataGradient::kBlendHsv);
  Color a, b;
  a.SetFromHSV(ColorHSV{350.0f, 1.0f, 1.0f});
  b.SetFromHSV(ColorHSV{10.0f, 1.0f, 1.0f});
  // From 350 to 10 the short way is +20 degrees through zero, so the middle may come out as 0 or
  // as 360. Adding 360 and taking the remainder accepts both.
  const ColorHSV forward = gradient.BlendColors(a, b, 0.5).GetHSV();
  EXPECT_NEAR(std::fmod(forward.hue + 360.0f, 360.0f), 0.0f, 1e-3f) << forward.hue;
  // A quarter of 20 degrees is 5, so the hue moves forward from 350 to 355, and in the swapped
  // call back from 10 to 5.
  EXPECT_NEAR(gradient.BlendColors(a, b, 0.25).GetHSV().hue, 355.0f, 1e-3f);
  EXPECT_NEAR(gradient.BlendColors(b, a, 0.25).GetHSV().hue, 5.0f, 1e-3f);
  Color green;
  green.SetFromHSV(ColorHSV{120.0f, 1.0f, 1.0f});
  // From 350 to 120 the short way is +130 degrees; half of it gives 350 + 65 = 415, which wraps to
  // 55.
  EXPECT_NEAR(gradient.BlendColors(a, green, 0.5).GetHSV().hue, 55.0f, 1e-3f);
}

TEST(CustomDataGradient, NearlyEqualPositionsGiveTheLowerKey) {
  CustomDataGradient gradient;
  gradient.SetColorMode(CustomDataGradient::kBlendHsv);
  gradient.GetKeys().Add(new GradientKey{0.5, Color{1, 0, 0, 1}});
  gradient.GetKeys().Add(new GradientKey{0.5005, Color{0, 1, 0, 1}});
  // The keys lie 0.0005 apart and the position is 40 percent of the way between them. A blend
  // would show clearly in red and green, so pure red proves that the lower key was taken instead
  // of dividing by the tiny distance.
  const Color got = gradient.GetColorAt(0.5002);
  EXPECT_NEAR(got.red, 1.0, 1e-6);
  EXPECT_NEAR(got.green, 0.0, 1e-6);
  EXPECT_NEAR(got.alpha, 1.0, 1e-12);
  // A gradient without keys still answers an opaque colour.
  EXPECT_EQ(CustomDataGradient().GetColorAt(0.3).alpha, 1.0);
}

TEST(CustomDataGradient, SortOrdersKeysAndPutsEmptySlotsLast) {
  for (const std::int32_t count : {3, 12, 40}) {
    // The keys live in a vector that is sized once and never grows, so the pointers sorted below
    // stay valid. The sort rearranges the pointers and leaves the keys where they are.
    std::vector<GradientKey> storage(count);
    std::vector<GradientKey*> keys;
    for (std::int32_t i = 0; i < count; ++i) {
      // 7919 shares no factor with 3, 12 or 40, so the positions are 0 to count - 1, each once,
      // but out of order. For 12 the remainder of 7919 is 11, which gives 0, 11, 10, 9 and so on.
      storage[i].position = (i * 7919) % count;
      keys.push_back(&storage[i]);
    }
    keys[count / 2] = nullptr;
    // Both bounds are inclusive indices, hence count - 1 and not count.
    SortGradientKeys(keys.data(), 0, count - 1);
    // The loop stops before the last slot because the empty one must have moved there and cannot
    // be dereferenced. The key it replaced is gone, so positions may skip a number and are only
    // compared with their neighbour.
    for (std::int32_t i = 0; i + 2 < count; ++i) EXPECT_LE(keys[i]->position, keys[i + 1]->position) << count;
    EXPECT_EQ(keys[count - 1], nullptr);
  }
  GradientKey descending[12];
  GradientKey* order[12];
  for (int i = 0; i < 12; ++i) {
    // Fully reversed input, without an empty slot: every key has to move to the mirrored index.
    descending[i].position = 11 - i;
    order[i] = &descending[i];
  }
  SortGradientKeys(order, 0, 11);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(order[i]->position, i);
}

TEST(CustomDataGradient, RemoveKeyKeepsTheOrderOfTheRest) {
  CustomDataGradient gradient;
  GradientKey* keys[3] = {new GradientKey{0.0, {}}, new GradientKey{0.5, {}}, new GradientKey{1.0, {}}};
  for (GradientKey* key : keys) gradient.GetKeys().Add(key);
  EXPECT_TRUE(gradient.RemoveKey(keys[1]));
  GradientKey stranger;
  // A key that was never added is refused, and the count below shows that nothing was removed in
  // its place.
  EXPECT_FALSE(gradient.RemoveKey(&stranger));
  ASSERT_EQ(gradient.GetKeys().GetCount(), 2);
  // Comparing pointers shows that the remaining keys are the same objects, moved up without being
  // copied or reordered.
  EXPECT_EQ(gradient.GetKeys()[0], keys[0]);
  EXPECT_EQ(gradient.GetKeys()[1], keys[2]);
}

TEST(CustomDataVertexCache, AnswersKeysOfPresentFrames) {
  CustomDataVertexCache cache;
  // Without frames the cache is not animated, although the kind as such is animatable.
  EXPECT_FALSE(cache.IsAnimated());
  for (std::int32_t frame : {0, 10, 20}) {
    auto* item = new VertexCacheFrame;
    item->frame = frame;
    cache.GetFrames().Add(item);
  }
  // The empty slot makes the lookups below pass over a null frame. Asking for 5, which no frame
  // carries, has to walk past it to reach its answer.
  cache.GetFrames().Add(nullptr);
  EXPECT_TRUE(cache.IsAnimatable());
  EXPECT_TRUE(cache.IsAnimated());
  EXPECT_TRUE(cache.HasKeyAt(10));
  EXPECT_FALSE(cache.HasKeyAt(5));
}

TEST(CustomDataSkin, CopyDropsEmptyBoneSlots) {
  CustomDataSkin skin;
  skin.SetMode(1);
  auto* bone = new SkinBone;
  bone->joint = 4;
  bone->influences.Add(SkinInfluence{0.25, 17});
  skin.GetBones().Add(bone);
  // The empty slot comes after a filled one, so the clone must hold one bone, not two, and the
  // filled one must arrive with its joint and influences.
  skin.GetBones().Add(nullptr);
  std::unique_ptr<CustomData> copy(skin.Clone());
  // The cast relies on Clone returning the same kind as the object it was called on.
  auto& clone = static_cast<CustomDataSkin&>(*copy);
  EXPECT_EQ(clone.GetMode(), 1);
  ASSERT_EQ(clone.GetBones().GetCount(), 1);
  EXPECT_EQ(clone.GetBones()[0]->joint, 4);
  EXPECT_EQ(clone.GetBones()[0]->influences[0].vertex, 17);
  EXPECT_EQ(clone.GetBones()[0]->influences[0].weight, 0.25);
}

// Kinds filled with a little of everything their record holds.
std::vector<std::unique_ptr<CustomData>> FilledKinds() {
  std::vector<std::unique_ptr<CustomData>> kinds;
  auto gradient = std::make_unique<CustomDataGradient>();
  gradient->GetKeys().Add(new GradientKey{0.2, Color{0.1, 0.2, 0.3, 0.4}});
  // The empty slots in gradient and blend are deliberate: a record has to carry them, since a
  // reader that lost one would write a different record again.
  gradient->GetKeys().Add(nullptr);
  gradient->SetInterpolation(3);
  gradient->SetColorMode(1);
  kinds.push_back(std::move(gradient));
  auto blend = std::make_unique<CustomDataBlend>();
  auto* channel = new BlendChannel;
  channel->name = u"Smile";
  auto* target = new BlendTarget;
  target->positions.Add(Vector{1, 2, 3, 1});
  target->fullWeight = 0.75;
  channel->targets.Add(target);
  channel->targets.Add(nullptr);
  blend->GetChannels().Add(channel);
  kinds.push_back(std::move(blend));
  auto cache = std::make_unique<CustomDataVertexCache>();
  auto* frame = new VertexCacheFrame;
  frame->frame = 12;
  frame->positions.Add(Vector{4, 5, 6, 1});
  cache->GetFrames().Add(frame);
  kinds.push_back(std::move(cache));
  auto view = std::make_unique<CustomDataView>();
  view->InitDefaultAttributes();
  view->SetCameraAngle(45.0);
  kinds.push_back(std::move(view));
  auto harmonics = std::make_unique<CustomDataSphericalHarmonics>();
  // The parentheses matter, because the index belongs to the harmonics object and not to the
  // unique_ptr. Each of the nine coefficients gets its own colour, so a swapped order would change
  // the record.
  for (int k = 0; k < 9; ++k) (*harmonics)[k] = Color{k * 0.5, -k * 0.25, k * 1.0, 0.125};
  kinds.push_back(std::move(harmonics));
  auto skin = std::make_unique<CustomDataSkin>();
  auto* bone = new SkinBone;
  bone->influences.Add(SkinInfluence{0.5, 3});
  bone->flag = true;
  skin->GetBones().Add(bone);
  kinds.push_back(std::move(skin));
  return kinds;
}

TEST(CustomDataKinds, ClonesWriteTheSameRecord) {
  for (const auto& kind : FilledKinds()) {
    std::unique_ptr<CustomData> clone(kind->Clone());
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->GetClassId(), kind->GetClassId());
    // For skins this test compares the class id alone; the contents of a cloned skin are checked
    // in CopyDropsEmptyBoneSlots.
    if (kind->GetClassId() == CustomDataSkin::kClassId) continue;
    EXPECT_EQ(RecordOf(*clone), RecordOf(*kind)) << kind->GetClassName().ToUtf8();
  }
}

// Builds a kind through the registry and reads the bytes into it, so the fixture must have
// registered the class id. ok becomes true when the read succeeds and consumes the whole record;
// leftover bytes count as failure. An unregistered id gives a null pointer with ok false, so
// callers look at ok before using the result.
std::unique_ptr<CustomData> ReadKind(std::int32_t classId, const std::vector<std::uint8_t>& bytes, bool& ok) {
  MemoryStream stream;
  stream.Write(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  stream.SetPosition(0);
  const CustomDataInfo* info = FindCustomDataInfo(classId);
  std::unique_ptr<CustomData> read(info ? info->factory() : nullptr);
  ok = read && read->Read(stream) && stream.GetRemaining() == 0;
  return read;
}

// A view's container writes its values in the order of its tree, which a reading builds
// anew, so a view is compared by its values.
TEST_F(CustomDataRegistry, RecordsReadBackAndWriteAgainByteForByte) {
  for (const auto& kind : FilledKinds()) {
    const std::vector<std::uint8_t> bytes = RecordOf(*kind);
    bool ok = false;
    std::unique_ptr<CustomData> read = ReadKind(kind->GetClassId(), bytes, ok);
    ASSERT_TRUE(ok) << kind->GetClassName().ToUtf8();
    if (kind->GetClassId() != CustomDataView::kClassId) {
      EXPECT_EQ(RecordOf(*read), bytes) << kind->GetClassName().ToUtf8();
      continue;
    }
    const auto& original = static_cast<const CustomDataView&>(*kind);
    const auto& view = static_cast<const CustomDataView&>(*read);
    EXPECT_EQ(view.GetAttributes()->GetTreeCount(), original.GetAttributes()->GetTreeCount());
    EXPECT_EQ(view.GetCameraAngle(), 45.0);
    // This and the following values were not set by FilledKinds; they come from the default
    // attributes and must survive the record too.
    EXPECT_EQ(view.GetHeadsetOption(), 1);
    EXPECT_EQ(view.GetExtent().x, 8.0);
    EXPECT_TRUE(view.GetOption5428());
    EXPECT_FALSE(view.ShowRenderFrameMask());
  }
}

TEST(CustomDataSphericalHarmonics, BasisValuesAndScale) {
  // At the pole the Legendre polynomial is 1, which leaves the normalising factor sqrt((2 × 5 + 1)
  // / 4π), about 0.9356.
  EXPECT_NEAR(SHBasis(5, 0, Vector{0, 0, 1, 0}), std::sqrt(11.0 / (4.0 * 3.141592653589793)), 1e-12);
  // 0.488603 is sqrt(3 / 4π) rounded to six digits. The tolerance of 1e-12 therefore demands the
  // rounded constant itself; a more exact root, 0.4886025, would fail.
  EXPECT_NEAR(SHBasisAngles(1, 0, 3.141592653589793 / 2, 3.141592653589793 / 2), 0.488603, 1e-12);
  EXPECT_NEAR(SHBasisAngles(1, -1, 0, 0), 0.488603, 1e-12);
  // The closed forms agree with the general form up to the sign convention of each order.
  const Vector d = Vector::Normalized(Vector{0.3, -0.5, 0.8, 0});
  // acos needs z within -1 to 1, which the normalised direction provides. The general form takes
  // phi before theta.
  const double theta = std::acos(d.z), phi = std::atan2(d.y, d.x);
  for (std::int32_t l = 0; l <= 4; ++l) {
    for (std::int32_t m = -l; m <= l; ++m) {
      // Absolute values leave the signs out of the comparison, and 2e-6 leaves room for constants
      // rounded to six digits. Orders -l to l over degrees 0 to 4 make 25 functions.
      EXPECT_NEAR(std::fabs(SHBasis(l, m, d)), std::fabs(SHBasisGeneral(l, m, phi, theta)), 2e-6) << l << " " << m;
    }
  }
  // Both results are whole numbers below 2^53, which a double holds exactly, so plain equality is
  // right here.
  EXPECT_EQ(Factorial(16), 20922789888000.0);
  EXPECT_EQ(DoubleFactorial(17), 34459425.0);
  CustomDataSphericalHarmonics sh;
  sh[4] = Color{1, 2, 3, 4};
  sh.Scale(2.0);
  EXPECT_EQ(sh[4].red, 2.0);
  EXPECT_EQ(sh[4].blue, 6.0);
  // Scale multiplies the colour channels and leaves alpha alone: 4 stays 4 while red and blue
  // double.
  EXPECT_EQ(sh[4].alpha, 4.0);
}

// Answers the same white for each direction, so whatever the projection yields comes from its own
// summation and weights.
class ConstantEnvironment : public EnvironmentSampler {
 public:
  Color SampleEnvironment(double, double, double, double, bool) override { return Color{1, 1, 1, 1}; }
};

TEST(CustomDataSphericalHarmonics, ConstantWhiteEnvironmentProjectsOntoBandZero) {
  DataContainer harmonics(u"", 0x200);
  harmonics.SetBool(kHarmonicsComputeId, true);
  harmonics.SetFloat64(kHarmonicsIntensityId, 1.0);
  ConstantEnvironment white;
  CustomDataSphericalHarmonics sh;
  Array<Vector> sums;
  ComputeEnvironmentSH(sh, sums, &harmonics, white, true);
  ASSERT_EQ(sums.GetCount(), 9);
  // White times the constant basis value 0.282095, integrated over the sphere and divided by π, is
  // 4 × 0.282095, about 1.12838. The numerical sum lands slightly above that, within the
  // tolerance.
  EXPECT_NEAR(sh[0].red, 1.128387, 1e-5);
  EXPECT_NEAR(sh[0].green, 1.128387, 1e-5);
  EXPECT_NEAR(sh[0].blue, 1.128387, 1e-5);
  EXPECT_EQ(sh[0].alpha, 0.0);
  // Exact integration would give zero outside band zero. Coefficients 6 and 8 keep a small error
  // of the summation, which is pinned here, while the others cancel almost completely.
  EXPECT_NEAR(sh[6].red, -7.9e-6, 1e-6);
  EXPECT_NEAR(sh[8].red, -1.37e-5, 1e-6);
  for (int k : {1, 2, 3, 4, 5, 7}) EXPECT_LT(std::fabs(sh[k].red), 1e-12) << k;

  harmonics.SetFloat64(kHarmonicsIntensityId, 2.5);
  ComputeEnvironmentSH(sh, sums, &harmonics, white, true);
  EXPECT_NEAR(sh[0].red, 2.5 * 1.128387, 1e-4);
  // The intensity reaches the coefficients but not the sums, which keep the value they had at
  // intensity 1.
  EXPECT_NEAR(sums[0].x, 1.128387, 1e-5);

  harmonics.SetBool(kHarmonicsComputeId, false);
  // sh still holds the scaled result of the previous call, so the zeros show that switching the
  // computation off clears it.
  ComputeEnvironmentSH(sh, sums, &harmonics, white, true);
  for (int k = 0; k < 9; ++k) EXPECT_EQ(sh[k].red, 0.0);
}

// Stands in for the scene a view asks about: it reports a fixed output size, no source for a view
// and the origin as world position. SetViewSceneQueries receives a pointer to it, so the object
// must live as long as views use it.
class FixedOutput : public ViewSceneQueries {
 public:
  FixedOutput(std::int32_t w, std::int32_t h) : width(w), height(h) {}
  bool GetRenderOutputSize(std::int32_t& w, std::int32_t& h) override {
    w = width;
    h = height;
    return true;
  }
  bool GetViewSource(BaseClass&, const CustomDataView&, ViewSource&) override { return false; }
  Vector GetWorldPosition(BaseClass&) override { return Vector{}; }
  std::int32_t width, height;
};

TEST(CustomDataView, AspectScalesFollowViewportAndOutput) {
  struct Case {
    std::int32_t w, h, outW, outH;
    double scaleX, scaleY;
  };
  // ScaleX is the larger aspect of viewport and output. In the first case the output is wider, so
  // scaleX is 16/9 and scaleY is 16/9 divided by the viewport's 4/3, which is 4/3. In the second
  // the viewport is wider and scaleY stays 1. A zero width or height gives no aspect to divide by,
  // and both scales are 1.
  const Case cases[] = {
      {800, 600, 1920, 1080, 16.0 / 9.0, (16.0 / 9.0) / (4.0 / 3.0)},
      {1920, 1080, 800, 600, 16.0 / 9.0, 1.0},
      {800, 0, 1920, 1080, 1.0, 1.0},
      {800, 600, 0, 1080, 1.0, 1.0},
  };
  for (const Case& c : cases) {
    FixedOutput output(c.outW, c.outH);
    SetViewSceneQueries(&output);
    CustomDataView view;
    ASSERT_TRUE(view.InitDefaultAttributes());
    view.UpdateProjection(c.w, c.h);
    EXPECT_NEAR(view.GetScaleX(), c.scaleX, 1e-12) << c.w << "x" << c.h;
    EXPECT_NEAR(view.GetScaleY(), c.scaleY, 1e-12) << c.w << "x" << c.h;
  }
  // The last output went out of scope with the loop, so the pointer must not stay set for later
  // tests.
  SetViewSceneQueries(nullptr);
}

TEST(CustomDataView, KindsGiveTitlesEyesAndDirections) {
  CustomDataView view;
  ASSERT_TRUE(view.InitDefaultAttributes());
  DataContainer& a = *view.GetAttributes();
  // Three different coordinates, so that a mixed-up axis shows in the eye position.
  a.SetVector(CustomDataView::kCenterId, Vector{1, 2, 3, 1});
  struct Case {
    std::int32_t type;
    const char16_t* title;
    Vector eye;
    Vector direction;
  };
  // The three flat views put the looked-along axis at 1000 or -1000 itself, whatever the centre is
  // there. The ball instead backs away from the centre, 3 - 1000 = -997, and is the one row whose
  // eye has w = 1. An unknown type such as 9 gives an empty title and zero vectors.
  const Case cases[] = {
      {0, u"EMPTY", {}, {}},
      {1, u"X-Y (Front)", {1, 2, -1000, 0}, {0, 0, 1, 0}},
      {2, u"X-Z (Top)", {1, 1000, 3, 0}, {0, -1, 0, 0}},
      {3, u"Z-Y (Side)", {-1000, 2, 3, 0}, {-1, 0, 0, 0}},
      {4, u"Ortho-Ball", {1, 2, 3 - 1000, 1}, {0, 0, 1, 0}},
      // The camera is gone: a front view.
      {5, u"X-Y (Front)", {1, 2, -1000, 0}, {0, 0, 1, 0}},
      {9, u"", {}, {}},
  };
  for (const Case& c : cases) {
    // The view has to read its type from the attributes on each call, as nothing but the attribute
    // changes between rows.
    a.SetInt32(CustomDataView::kViewTypeId, c.type);
    EXPECT_TRUE(view.GetTitle() == String(c.title)) << c.type << " " << view.GetTitle().ToUtf8();
    const Vector eye = view.GetEyePosition();
    const Vector direction = view.GetViewDirection();
    EXPECT_EQ(eye.x, c.eye.x) << c.type;
    EXPECT_EQ(eye.y, c.eye.y) << c.type;
    EXPECT_EQ(eye.z, c.eye.z) << c.type;
    EXPECT_EQ(eye.w, c.eye.w) << c.type;
    EXPECT_EQ(direction.x, c.direction.x) << c.type;
    EXPECT_EQ(direction.y, c.direction.y) << c.type;
    EXPECT_EQ(direction.z, c.direction.z) << c.type;
  }
}

TEST(CustomDataView, OrbitWithoutTargetCirclesTheOriginWithOneFarPlane) {
  FixedOutput output(800, 600);
  SetViewSceneQueries(&output);
  CustomDataView view;
  ASSERT_TRUE(view.InitDefaultAttributes());
  DataContainer& a = *view.GetAttributes();
  a.SetInt32(CustomDataView::kViewTypeId, CustomDataView::kOrbit);
  // FixedOutput reports no view source, so the orbit has no target; a centre away from the origin
  // must not show in the title.
  a.SetVector(CustomDataView::kCenterId, Vector{10, 0, 0, 1});
  EXPECT_TRUE(view.GetTitle() == String(u"Orbit: World Origin"));
  const Vector eye = view.GetEyePosition();
  EXPECT_EQ(eye.z, -11.0);
  EXPECT_EQ(eye.w, 1.0);
  // The projection is built by this call, so it has to come before the matrix and the planes are
  // compared.
  view.UpdateProjection(800, 600);
  const Matrix& projection = view.GetMatrix4880();
  const double farPlane = a.GetFloat64(CustomDataView::kFarPlaneId);
  const double nearPlane = a.GetFloat64(CustomDataView::kNearPlaneId);
  EXPECT_EQ(nearPlane, 0.1);
  // The depth row of the matrix is built from the same planes the attributes report.
  EXPECT_DOUBLE_EQ(projection.m[2][2], farPlane / (farPlane - nearPlane));
  // Together the two entries map the near plane to depth 0 and the far plane to 1 after division
  // by z: at z = near, m22 × near - m22 × near = 0, and at z = far, m22 × (far - near) = far,
  // which divides to 1.
  EXPECT_DOUBLE_EQ(projection.m[2][3], -projection.m[2][2] * nearPlane);
  SetViewSceneQueries(nullptr);
}

TEST(CustomDataView, ShortRecordKeepsTheLaterFieldsAndFails) {
  CustomDataView source;
  ASSERT_TRUE(source.InitDefaultAttributes());
  source.SetCameraAngle(30.0);
  std::vector<std::uint8_t> bytes = RecordOf(source);
  // Cuts three values of eight bytes off the end, so the read runs dry within the last fields.
  bytes.resize(bytes.size() - 8 * 3);
  MemoryStream stream;
  stream.Write(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  stream.SetPosition(0);
  CustomDataView read;
  // A value set beforehand tells a field that was left alone from one reset by the failing read:
  // the spot angle lies in the cut part and keeps 12, while the camera angle comes before the cut
  // and is taken from the record.
  read.SetSpotAngle(12.0);
  EXPECT_FALSE(read.Read(stream));
  EXPECT_EQ(read.GetCameraAngle(), 30.0);
  EXPECT_EQ(read.GetSpotAngle(), 12.0);
  EXPECT_EQ(read.GetViewType(), CustomDataView::kFront);
}

}  // namespace
}  // namespace QEL
