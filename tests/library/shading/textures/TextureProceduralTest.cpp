/*
 * Checks textures that compute their colours: noise, turbulence, ramp and waves. Each test changes
 * stored attributes, calls PrepareSampling to carry them into the sampling state, and compares
 * SampleRaw with values worked out by hand or with the noise functions called directly.
 * Preparation has to be repeated after each edit that should show in a sample. The waves tests
 * also call the evaluation of a single wave on its own, and drive the component preview both
 * directly and through a window's image control.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "TextureFixture.h"
#include "library/core/ValueNoise.h"
#include "library/data/CustomDataGradient.h"
#include "library/gui/ControlImage.h"
#include "library/gui/Window.h"
#include "library/image/Bitmap.h"

namespace QEL {
namespace {

using test::CoordinateTexture;
using test::ExpectColor;
using test::TextureTest;

class NoiseTextures : public TextureTest {};

TEST_F(NoiseTextures, TheNoiseTextureIsItsNoiseSetsFractal) {
  TextureNoise* noise = Make<TextureNoise>();
  const DataContainer* set = noise->GetLevel2Attributes()->GetContainer(TextureNoise::kNoiseId);
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->GetInt32(Noise::kDepthId), 8);
  // The parameters exist only between PrepareSampling and ReleaseSampling, so code that reads them
  // outside that span must expect null.
  EXPECT_EQ(noise->GetParameters(), nullptr) << "only while sampling";
  noise->PrepareSampling();
  ASSERT_NE(noise->GetParameters(), nullptr);
  double sum = 0.0;
  // A 20 by 20 grid with uneven steps spreads the samples over many noise cells, with u reaching
  // about 26 and v about 33. That makes the mean of 400 values a fair check that the noise centres
  // on 0.5.
  for (std::int32_t i = 0; i < 400; ++i) {
    const double u = (i % 20) * 1.37, v = (i / 20) * 1.73;
    const Color c = noise->SampleRaw(u, v, 0.5);
    // The texture must add nothing of its own: the red channel equals the fractal evaluated at
    // time 0 with the same parameters.
    EXPECT_DOUBLE_EQ(c.red, Noise::Fractal2D(*noise->GetParameters(), 0.0, u, v));
    EXPECT_EQ(c.red, c.blue);
    EXPECT_GE(c.red, 0.0);
    EXPECT_LE(c.red, 1.0);
    sum += c.red;
  }
  EXPECT_NEAR(sum / 400, 0.5, 0.1);
  EXPECT_FALSE(noise->IsAttributeEnabled(Noise::kTimeId));
  // The switch lives in the nested noise set, yet the texture's own enabled rule has to see it.
  noise->GetLevel2Attributes()->GetContainer(TextureNoise::kNoiseId)->SetBool(Noise::kTimeAnimatableId, true);
  EXPECT_TRUE(noise->IsAttributeEnabled(Noise::kTimeId));
  noise->ReleaseSampling();
  EXPECT_EQ(noise->GetParameters(), nullptr);
}

TEST_F(NoiseTextures, StoredValuesOutsideTheRangesNeitherLoopNorReadMissingSets) {
  TextureNoise* noise = Make<TextureNoise>();
  TextureTurbulence* turbulence = Make<TextureTurbulence>();
  auto* coordinates = MakePlain<CoordinateTexture>();
  LinkTo(turbulence->GetLevel2Attributes(), TextureTurbulence::kInputId, document, coordinates);
  noise->GetLevel2Attributes()->GetContainer(TextureNoise::kNoiseId)->SetInt32(Noise::kDepthId, 1000000000);
  turbulence->GetLevel2Attributes()->SetInt32(TextureTurbulence::kOctavesId, 1000000000);
  noise->PrepareSampling();
  turbulence->PrepareSampling();
  // The depth is limited when the parameters are prepared; the stored attribute may keep its huge
  // value.
  EXPECT_EQ(noise->GetParameters()->depth, 16);
  // The results are ignored. With a billion octaves per sample these loops would not finish in
  // reasonable time, so reaching the end is the check.
  for (std::int32_t i = 0; i < 1000; ++i) {
    noise->SampleRaw(i / 1000.0, 0.5, 0.5);
    turbulence->SampleRaw(i / 1000.0, 0.5, 0.5);
  }
  // Without a noise set both textures give black after the next preparation, the turbulence even
  // though its input is still linked.
  noise->GetLevel2Attributes()->SetContainer(TextureNoise::kNoiseId, nullptr);
  turbulence->GetLevel2Attributes()->SetContainer(TextureTurbulence::kNoiseId, nullptr);
  noise->PrepareSampling();
  turbulence->PrepareSampling();
  ExpectColor(noise->SampleRaw(0.3, 0.3, 0.5), 0, 0, 0);
  ExpectColor(turbulence->SampleRaw(0.3, 0.3, 0.5), 0, 0, 0);
}

TEST_F(NoiseTextures, TurbulenceWarpsTheInputThenWrapsOrCrops) {
  TextureTurbulence* turbulence = Make<TextureTurbulence>();
  auto* coordinates = MakePlain<CoordinateTexture>();
  DataContainer* group = turbulence->GetLevel2Attributes();
  turbulence->PrepareSampling();
  {
    SCOPED_TRACE("without input");
    ExpectColor(turbulence->SampleRaw(0.3, 0.3, 0.5), 0, 0, 0);
  }
  LinkTo(group, TextureTurbulence::kInputId, document, coordinates);
  // Zero strength in u and v removes the warp, which leaves the wrapping alone to be seen: 0
  // becomes 1 and 1.5 becomes 0.5.
  group->SetFloat64(TextureTurbulence::kValueUId, 0.0);
  group->SetFloat64(TextureTurbulence::kValueVId, 0.0);
  turbulence->PrepareSampling();
  ExpectColor(turbulence->SampleRaw(0.0, 0.0, 0.0), 1.0, 1.0, 1.0);
  ExpectColor(turbulence->SampleRaw(0.25, 1.5, 0.75), 0.25, 0.5, 0.75);

  // One octave by hand: the 10.2 and 10.5 offsets for u, none for v.
  group->SetFloat64(TextureTurbulence::kValueUId, 0.3);
  group->SetFloat64(TextureTurbulence::kValueVId, 0.2);
  group->SetInt32(TextureTurbulence::kOctavesId, 1);
  group->SetBool(TextureTurbulence::kSmoothId, true);
  turbulence->PrepareSampling();
  const double u = 0.4, v = 0.6;
  // Two shifted lookups give u and v separate displacements. Using the same place for both would
  // push every point along one diagonal direction.
  const double du = ValueNoise2D(u + 10.2, v + 10.5, true), dv = ValueNoise2D(u, v, true);
  // The wrapping rule repeated independently: a positive value keeps its fraction, and others get
  // 1 added, so 0 gives 1 and -0.25 gives 0.75.
  auto wrapped = [](double x) { return x > 0.0 ? x - std::trunc(x) : x - std::trunc(x) + 1.0; };
  const Color c = turbulence->SampleRaw(u, v, 0.5);
  EXPECT_NEAR(c.red, wrapped(u + du * 0.3), 1e-12);
  EXPECT_NEAR(c.green, wrapped(v + dv * 0.2), 1e-12);
  EXPECT_NEAR(c.blue, 0.5, 1e-12) << "w is not warped";
  group->SetBool(TextureTurbulence::kTimeAnimatableId, true);
  group->SetFloat64(TextureTurbulence::kTimeId, 3.5);
  EXPECT_TRUE(turbulence->IsAttributeEnabled(TextureTurbulence::kTimeId));
  turbulence->PrepareSampling();
  // With time animated the noise gains a third coordinate, the time 3.5, while the offsets for u
  // stay the same.
  EXPECT_NEAR(turbulence->SampleRaw(u, v, 0.5).red, wrapped(u + ValueNoise3D(u + 10.2, v + 10.5, 3.5, true) * 0.3),
              1e-12);

  // A strong warp pins cropped coordinates to the border.
  group->SetBool(TextureTurbulence::kTimeAnimatableId, false);
  group->SetFloat64(TextureTurbulence::kValueUId, 1.0);
  group->SetFloat64(TextureTurbulence::kLambdaId, 1.0);
  group->SetFloat64(TextureTurbulence::kOmegaId, 1.0);
  group->SetInt32(TextureTurbulence::kOctavesId, 16);
  group->SetBool(TextureTurbulence::kCropUId, true);
  group->SetBool(TextureTurbulence::kCropWId, true);
  turbulence->PrepareSampling();
  for (std::int32_t i = 0; i < 50; ++i) {
    const Color warped = turbulence->SampleRaw(i / 50.0, 0.5, 1.5);
    EXPECT_GE(warped.red, 0.0);
    EXPECT_LE(warped.red, 1.0);
    // Cropping pins w = 1.5 to 1, where wrapping would have given 0.5.
    EXPECT_EQ(warped.blue, 1.0);
  }
}

class RampTexture : public TextureTest {};

TEST_F(RampTexture, TheSixShapesThroughTheGradient) {
  TextureRamp* ramp = Make<TextureRamp>();
  DataContainer* group = ramp->GetLevel2Attributes();
  ramp->PrepareSampling();
  // The default shape runs along u alone, so v = 0.9 has no effect.
  ExpectColor(ramp->SampleRaw(0.25, 0.9, 0.5), 0.25, 0.25, 0.25);
  // Type 1 runs along v. Type 2 fits (1 - u + v) / 2, giving 0 at (1, 0) and 1 at (0, 1). Types 3
  // and 4 both measure distance from the centre: type 3 reaches 1 at the corners, so the edge
  // midpoint gives 0.5 / 0.7071068 = 0.7071068, while type 4 already reaches 1 at that midpoint.
  // Type 6 is no known shape and reads the gradient's start.
  const struct {
    std::int32_t type;
    double u, v, expected;
  } cases[] = {
      {1, 0.1, 0.6, 0.6},   {2, 0.0, 0.0, 0.5},       {2, 1.0, 0.0, 0.0},   {2, 0.0, 1.0, 1.0}, {2, 1.0, 1.0, 0.5},
      {3, 0.5, 0.0, 0.7071068}, {3, 0.0, 0.0, 1.0},   {4, 0.5, 0.5, 0.0},   {4, 0.5, 0.0, 1.0}, {5, 0.5, 0.5, 0.0},
      {5, 0.25, 0.25, 0.5}, {6, 0.9, 0.9, 0.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type * 100 + c.u * 10 + c.v);
    group->SetInt32(TextureRamp::kTypeId, c.type);
    ramp->PrepareSampling();
    EXPECT_NEAR(ramp->SampleRaw(c.u, c.v, 0.5).red, c.expected, 1e-7);
  }
}

// Interpolation and colour model are stored as ramp attributes, but the gradient does the
// blending, so they take effect only once PrepareSampling has copied them over.
TEST_F(RampTexture, PreparingWritesTheRampsSettingsIntoItsGradient) {
  TextureRamp* ramp = Make<TextureRamp>();
  DataContainer* group = ramp->GetLevel2Attributes();
  group->SetInt32(TextureRamp::kInterpolationId, CustomDataGradient::kCosine);
  group->SetInt32(TextureRamp::kColorModelId, CustomDataGradient::kBlendHsv);
  ramp->PrepareSampling();
  ASSERT_NE(ramp->GetGradient(), nullptr);
  EXPECT_EQ(ramp->GetGradient()->GetInterpolation(), CustomDataGradient::kCosine);
  EXPECT_EQ(ramp->GetGradient()->GetColorMode(), CustomDataGradient::kBlendHsv);
  // Back to plain RGB blending, because the cosine formula below describes a direct blend of black
  // and white: (1 - cos(45 degrees)) / 2 = 0.1464.
  group->SetInt32(TextureRamp::kColorModelId, CustomDataGradient::kBlendRgb);
  ramp->PrepareSampling();
  EXPECT_NEAR(ramp->SampleRaw(0.25, 0.5, 0.5).red, (1.0 - std::cos(3.14159265358979323846 * 0.25)) / 2, 1e-12);
  // The copy a worker prepares carries the settings in its own gradient.
  test::SceneDocument other;
  auto* copy = static_cast<TextureRamp*>(ramp->Duplicate(&other, nullptr, false));
  ASSERT_NE(copy, nullptr);
  copy->GetLevel2Attributes()->SetInt32(TextureRamp::kInterpolationId, CustomDataGradient::kLinear);
  copy->PrepareSampling();
  EXPECT_EQ(copy->GetGradient()->GetInterpolation(), CustomDataGradient::kLinear);
  // If the two ramps shared one gradient, preparing the copy would have turned this one linear as
  // well.
  EXPECT_EQ(ramp->GetGradient()->GetInterpolation(), CustomDataGradient::kCosine);
  // With its gradient gone the ramp samples black once it is prepared again, rather than reading
  // through a null pointer.
  group->SetCustomData(TextureRamp::kGradientId, nullptr);
  ramp->PrepareSampling();
  ExpectColor(ramp->SampleRaw(0.75, 0.5, 0.5), 0, 0, 0);
}

class WavesTexture : public TextureTest {};

TEST_F(WavesTexture, ComponentsSumAroundMidGrey) {
  TextureWaves* waves = Make<TextureWaves>();
  DataContainer* group = waves->GetLevel2Attributes();
  DataContainer* wave = TextureComponents::At(group, 0);
  ASSERT_NE(wave, nullptr);
  EXPECT_EQ(TextureComponents::Count(group), 1);
  EXPECT_EQ(group->GetContainer(TextureComponents::kCurrentId), wave);
  waves->PrepareSampling();
  // Room for at least 16 records is kept even for one component, so the capacity must not be taken
  // for the number of records in use.
  EXPECT_GE(waves->GetRecordCapacity(), 16);
  EXPECT_EQ(waves->GetRecordCount(), 1);
  // The sum starts from 0.5. In the first case u lies 0.25 from the origin, where the sine peaks
  // at 1 and is damped by exp(-0.0625) = 0.9394: 0.5 + 0.5 x 0.9394 = 0.9697. Smoothness 1 halves
  // the wave's share, giving 0.7349. Strong amplitudes are cut to 0.99 above and to 0 below.
  const struct {
    std::int32_t form;
    double amplitude, smoothness, u, expected;
  } cases[] = {
      {0, 0.5, 0.0, 0.75, 0.9697065}, {0, 0.5, 0.0, 0.5, 0.5},        {1, 0.5, 0.0, 1.0, 0.0587515},
      {1, 2.0, 0.0, 0.75, 0.99},      {0, 0.5, 1.0, 0.75, 0.7348533}, {0, 20.0, 0.0, 1.25, 0.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.form * 100 + c.amplitude + c.u);
    wave->SetInt32(TextureWaves::kFormId, c.form);
    wave->SetFloat64(TextureWaves::kAmplitudeId, c.amplitude);
    group->SetFloat64(TextureWaves::kSmoothnessId, c.smoothness);
    waves->PrepareSampling();
    EXPECT_NEAR(waves->SampleRaw(c.u, 0.5, 0.5).red, c.expected, 1e-7);
  }
  wave->SetInt32(TextureWaves::kTypeId, TextureWaves::kDecaying);
  wave->SetFloat64(TextureWaves::kTimeOffsetId, 2.0);
  // The time 1.5 is earlier than the wave's offset of 2, so the wave has not started and adds
  // nothing.
  group->SetFloat64(TextureWaves::kTimeId, 1.5);
  waves->PrepareSampling();
  EXPECT_DOUBLE_EQ(waves->SampleRaw(0.6, 0.5, 0.5).red, 0.5) << "before its time offset";
  // A disabled component stays in the list but adds nothing, although its amplitude is still 20
  // from the last case.
  wave->SetBool(TextureWaves::kEnabledId, false);
  wave->SetInt32(TextureWaves::kTypeId, TextureWaves::kCircular);
  waves->PrepareSampling();
  EXPECT_DOUBLE_EQ(waves->SampleRaw(0.75, 0.5, 0.5).red, 0.5);
  ListAction remove;
  remove.code = ListAction::kRemove;
  remove.row = 0;
  waves->OnControlAction(TextureComponents::kListId, remove);
  waves->PrepareSampling();
  EXPECT_EQ(waves->GetRecordCount(), 0);
  EXPECT_DOUBLE_EQ(waves->SampleRaw(0.1, 0.2, 0.5).red, 0.5) << "no components: flat mid grey";
}

// One wave is evaluated from a component filled in by hand, so neither attributes nor
// PrepareSampling are involved. Amplitude and frequency are 1, which leaves the distance, form and
// damping steps visible on their own.
TEST_F(WavesTexture, TheStepsOfOneWave) {
  TextureWaves* waves = Make<TextureWaves>();
  TextureWaves::WaveComponent c;
  c.enabled = true;
  c.amplitude = 1.0;
  c.frequency = 1.0;
  c.originX = 0.5;
  c.originY = 0.5;
  c.type = TextureWaves::kLinear;
  c.form = TextureWaves::kSaw;
  // The centre as origin: a = u + v.
  EXPECT_NEAR(waves->EvaluateWave(&c, 0.1, 0.15, 0.0), 1.0 - 2 * 0.25, 1e-12);
  c.originX = 1.0;
  // With the origin moved only along x, v = 0.3 drops out. The distance from the origin is 0.2,
  // the phase is 1 - 0.2 = 0.8, and the saw gives 1 - 1.6 = -0.6.
  EXPECT_NEAR(waves->EvaluateWave(&c, 0.8, 0.3, 0.0), std::exp(0.0) * (1.0 - 2 * (1.0 - 0.2)), 1e-12);
  c.type = TextureWaves::kDecaying;
  c.form = TextureWaves::kTriangle;
  c.originX = 0.5;
  c.timeOffset = 2.0;
  // The front has travelled for 2.3 - 2 = 0.3, while the point is 0.4 away, so the wave has not
  // reached it yet.
  EXPECT_EQ(waves->EvaluateWave(&c, 0.9, 0.5, 2.3), 0.0) << "outside the front";
  // The point is 0.2 away and the wave is 1 old, so the phase is 1 - 0.8 = 0.2. The triangle gives
  // 4 x 0.2 - 1 = -0.2, and age damps it by exp(-1) to about -0.0736.
  const double a = 0.2, dt = 1.0, f = 1.0 - (dt - a) + std::trunc(dt - a);
  EXPECT_NEAR(waves->EvaluateWave(&c, 0.7, 0.5, 3.0), (4 * f - 1) * std::exp(-dt), 1e-12);
  c.type = TextureWaves::kCircular;
  c.form = TextureWaves::kSine;
  c.timeOffset = 0.0;
  c.inverter = TextureWaves::kMirrorNegative;
  // At distance 0.75 the sine is -1. Mirroring turns it into 1, and cutting, checked next, turns
  // it into 0.
  EXPECT_NEAR(waves->EvaluateWave(&c, 1.25, 0.5, 0.0), std::fabs(std::sin(2 * 3.14159265358979323846 * 0.75)), 1e-12);
  c.inverter = TextureWaves::kCutNegative;
  EXPECT_EQ(waves->EvaluateWave(&c, 1.25, 0.5, 0.0), 0.0);
  // A null component counts as a wave of height 0, so the caller needs no check of its own.
  EXPECT_EQ(waves->EvaluateWave(nullptr, 0.5, 0.5, 0.0), 0.0);
}

TEST_F(WavesTexture, ThePreviewShowsTheSelectedComponentAndPlacesItsOrigin) {
  TextureWaves* waves = Make<TextureWaves>();
  DataContainer* group = waves->GetLevel2Attributes();
  // This pointer is kept across the later redraws, so the preview has to be redrawn into the same
  // bitmap and not replaced by a new one.
  const Bitmap* preview = group->GetBitmap(TextureWaves::kComponentPreviewId);
  ASSERT_NE(preview, nullptr);
  EXPECT_EQ(preview->GetWidth(), 140);
  EXPECT_EQ(waves->GetOriginIndicator().x, 70);
  group->SetFloat64(TextureWaves::kSmoothnessId, 3.0);
  waves->DrawComponentPreview();
  Color pixel;
  // Pixel 105 of 140 is u = 0.75, the place worked out in the sum test. Dividing by 1 + 3 would
  // have given about 0.617 instead.
  preview->GetPixel(pixel, PointInt{105, 70});
  EXPECT_NEAR(pixel.red, 0.9697065, 0.003) << "without the smoothness divisor";
  // The point is scaled by the preview size: 70 / 140 = 0.5 and 35 / 140 = 0.25.
  PointInt click{70, 35};
  waves->OnPreviewAction(TextureWaves::kPreviewClick, click);
  const DataContainer* wave = TextureComponents::At(group, 0);
  EXPECT_DOUBLE_EQ(wave->GetFloat64(TextureWaves::kOriginXId), 0.5);
  EXPECT_DOUBLE_EQ(wave->GetFloat64(TextureWaves::kOriginYId), 0.25);
  PointInt where;
  // The same argument works in the other direction for a query: the texture writes the origin's
  // pixel position into it.
  waves->OnPreviewAction(TextureWaves::kPreviewQuery, where);
  EXPECT_EQ(where.x, 70);
  EXPECT_EQ(where.y, 35);
  EXPECT_EQ(waves->GetBakeState(), Texture::kBakeChanged);

  // Through the panel's image: a held mouse moves the origin, the image's question is answered.
  Window window;
  // The texture finds the image control through its window, so the two are connected before any
  // action is sent.
  window.SetHost(waves);
  auto* image = new ControlImage(&window);
  image->SetId(TextureWaves::kComponentPreviewId);
  image->SetMode(2);
  image->SetRect(0, 0, 160, 160);
  window.AddControl(image);
  // The same reported action has two meanings. While the image holds the capture, its selection is
  // taken as the new origin; without the capture, the texture writes the origin into the
  // selection.
  window.SetCaptureControl(image);
  // Position 14, 28 on the 140 pixel preview gives 0.1 and 0.2. The scale is the bitmap's size,
  // not the 160 pixels of the control.
  image->GetSelection() = ImageSelection{2, 0, 14, 28, 0, 0};
  ListAction reported;
  reported.code = 2;
  waves->OnControlAction(TextureWaves::kComponentPreviewId, reported);
  EXPECT_DOUBLE_EQ(wave->GetFloat64(TextureWaves::kOriginXId), 0.1);
  EXPECT_DOUBLE_EQ(wave->GetFloat64(TextureWaves::kOriginYId), 0.2);
  EXPECT_EQ(image->GetCurrent().x, 14) << "the redrawn preview shows its cross at the origin";
  EXPECT_EQ(image->GetCurrent().y, 28);
  window.ReleaseCaptureControl(image);
  // The 4, 4 placed here must be overwritten by the answer and must not move the origin.
  image->GetSelection() = ImageSelection{2, 0, 4, 4, 0, 0};
  waves->OnControlAction(TextureWaves::kComponentPreviewId, reported);
  EXPECT_EQ(image->GetSelection().x, 14) << "the question is answered with the origin";
  EXPECT_DOUBLE_EQ(wave->GetFloat64(TextureWaves::kOriginXId), 0.1);
  // The controls are removed and the host is cleared while both the window and the texture still
  // exist, so neither is left pointing at the other.
  window.RemoveControls(true);
  window.SetHost(nullptr);

  // With index -1 no component is selected once the preset hook has refreshed the reference. A
  // query then answers -1, -1, the preview is disabled, and drawing it clears the picture to black
  // instead of leaving the old wave visible.
  group->SetInt32(TextureComponents::kSelectedIndexId, -1);
  waves->OnPresetApplied();
  waves->OnPreviewAction(TextureWaves::kPreviewQuery, where);
  EXPECT_EQ(where.x, -1);
  EXPECT_EQ(where.y, -1);
  EXPECT_FALSE(waves->IsAttributeEnabled(TextureWaves::kComponentPreviewId));
  waves->DrawComponentPreview();
  preview->GetPixel(pixel, PointInt{10, 10});
  ExpectColor(pixel, 0, 0, 0);
}

}  // namespace
}  // namespace QEL
