/*
 * Tests a sky node that works out the sun's direction from a date, a time and a place, and keeps a
 * generated light in line with it. A fixed clock is installed before a sky is created, because the
 * sky takes its date from it at that moment. Tests then change attributes and call EvaluateParts
 * to bring sun and light up to date, or BeginSampling before they read sky colours. The light's
 * angles are turned back into a direction to check where it points.
 */
#include "library/shading/NodeEnvironmentSky.h"

#include <gtest/gtest.h>

#include <cmath>

#include "../document/DocumentFixture.h"
#include "library/core/DateTime.h"
#include "library/core/Matrix.h"
#include "library/nodes/objects/NodeLight.h"
#include "library/nodes/objects/NodeSymbols.h"

namespace QEL {
namespace {

constexpr double kPi = 3.14159265358979323846;

// Read at each call of FixedClock, so a test sets it before creating a sky. SetUp puts it back to
// 12 because a global keeps its value from one test to the next.
std::int32_t clockHour = 12;

void FixedClock(DateTime& now) {
  now.year = 2026;
  now.month = 6;
  now.day = 21;
  now.hour = clockHour;
  now.minute = 0;
  now.second = 0;
  // Not zero, so a test can tell that the milliseconds are copied as well.
  now.millisecond = 250;
}

class SkyNode : public test::DocumentFixture {
 protected:
  void SetUp() override {
    DocumentFixture::SetUp();
    ASSERT_TRUE(DocumentScene::RegisterTemplate());
    ASSERT_TRUE(document.InitDefaults());
    clockHour = 12;
    NodeEnvironmentSky::SetLocalClock(FixedClock);
  }
  void TearDown() override {
    NodeEnvironmentSky::SetLocalClock(nullptr);
    DocumentFixture::TearDown();
  }

  NodeEnvironmentSky* NewSky() {
    NodeEnvironmentSky* sky = NodeEnvironmentSky::Create(&document);
    if (sky) document.GetClassLibrary()->AddObject(sky, nullptr);
    return sky;
  }

  // Goes through the whole class library, so callers compare counts from before and after and need
  // not know which lights the document starts with.
  std::int32_t CountLights() {
    std::int32_t n = 0;
    ClassLibrary* library = document.GetClassLibrary();
    for (std::int32_t i = 0; i < library->GetObjectCount(); ++i)
      n += library->GetObject(i)->GetClassId() == NodeLight::kClassId ? 1 : 0;
    return n;
  }

  DocumentScene document{DocumentScene::kUser};
};

TEST_F(SkyNode, ANewSkyTakesTheClockAndMakesOneLightTowardsTheSun) {
  const std::int32_t before = CountLights();
  NodeEnvironmentSky* sky = NewSky();
  ASSERT_NE(sky, nullptr);
  EXPECT_EQ(CountLights(), before + 1);
  const DateTime* date = sky->GetLevel3Attributes()->GetDateTime();
  ASSERT_NE(date, nullptr);
  EXPECT_EQ(date->month, 6);
  EXPECT_EQ(date->hour, 12);
  EXPECT_EQ(date->millisecond, 250);

  NodeLight* light = sky->GetGeneratedLight();
  ASSERT_NE(light, nullptr);
  EXPECT_EQ(light->GetName(), String(u"Generated Environment Light - ") + sky->GetName());
  EXPECT_TRUE(light->IsGenerated());
  EXPECT_EQ(light->GetDepth(), 8.0);
  EXPECT_EQ(light->GetType(), 3);
  EXPECT_EQ(light->GetShadowFilterType(), 1);

  sky->EvaluateParts(3);
  const Vector& sun = sky->GetSkyState().GetSunDirection();
  // For a unit vector y is the sine of the sun's height, so 0.9120 stands for about 65.8 degrees
  // above the horizon.
  EXPECT_NEAR(sun.y, 0.9120, 5e-5);
  const Vector at = light->GetAttributes()->GetVector(Node::kTranslationId);
  // The light sits 8 units from the origin along the sun direction, the same number as its depth.
  // Its height is about 8 * 0.9120 = 7.3.
  EXPECT_NEAR(at.x, 8.0 * sun.x, 1e-9);
  EXPECT_NEAR(at.y, 8.0 * sun.y, 1e-9);
  EXPECT_NEAR(at.z, 8.0 * sun.z, 1e-9);
  // The light faces the origin: its rotation turns +z into minus the sun direction.
  Matrix rotation;
  // The same three angles give different rotations in different orders, so the light's own order
  // has to be used.
  rotation.SetEulerRotation(light->GetAttributes()->GetVector(Node::kRotationId), light->GetRotationOrder());
  Vector forward;
  Matrix::TransformVector(forward, rotation, Vector{0.0, 0.0, 1.0, 0.0});
  EXPECT_NEAR(forward.x, -sun.x, 1e-6);
  EXPECT_NEAR(forward.y, -sun.y, 1e-6);
  EXPECT_NEAR(forward.z, -sun.z, 1e-6);
  const Color colour = NodeSymbols::OwnGroup(*light)->GetColor(NodeLight::kLightColorId);
  EXPECT_GT(colour.red, 0.0);
}

TEST_F(SkyNode, TheLightIsBlackWithTheSunOffOrBelowTheHorizon) {
  NodeEnvironmentSky* day = NewSky();
  ASSERT_NE(day, nullptr);
  day->GetLevel3Attributes()->SetBool(NodeEnvironmentSky::kEnableSunId, false);
  day->EvaluateParts(3);
  // The hour is changed only after the first sky exists. That one keeps noon and is dark through
  // its switch, while the next one takes midnight.
  clockHour = 0;
  NodeEnvironmentSky* night = NewSky();
  ASSERT_NE(night, nullptr);
  night->EvaluateParts(3);
  // A zenith angle above 90 degrees means the sun is below the horizon. Without this check the
  // colours could be black for some other reason.
  ASSERT_GT(night->GetSkyState().GetSunZenith(), kPi / 2.0);
  for (NodeEnvironmentSky* sky : {day, night}) {
    const Color c = NodeSymbols::OwnGroup(*sky->GetGeneratedLight())->GetColor(NodeLight::kLightColorId);
    EXPECT_EQ(c.red, 0.0);
    EXPECT_EQ(c.green, 0.0);
    EXPECT_EQ(c.blue, 0.0);
  }
}

TEST_F(SkyNode, ASunAtTheZenithUsesTheFallbackUpVector) {
  NodeEnvironmentSky* sky = NewSky();
  ASSERT_NE(sky, nullptr);
  DataContainer* group = sky->GetLevel3Attributes();
  group->SetFloat64(NodeEnvironmentSky::kLatitudeId, 0.0);
  group->SetFloat64(NodeEnvironmentSky::kLongitudeId, 0.0);
  group->SetInt32(NodeEnvironmentSky::kTimeZoneId, 0);
  // On the equator close to the equinox the noon sun stands almost straight overhead. In late
  // March it crosses the meridian about seven minutes after clock noon at longitude 0, hence
  // 12:07:06.
  DateTime* date = group->GetDateTime();
  date->month = 3;
  date->day = 22;
  date->hour = 12;
  date->minute = 7;
  date->second = 6;
  sky->EvaluateParts(3);
  NodeLight* light = sky->GetGeneratedLight();
  const Vector angles = light->GetAttributes()->GetVector(Node::kRotationId);
  // The light's direction is now almost parallel to the vertical axis. A cross product of the two
  // would be close to zero, and scaling it to unit length could give angles that are not finite.
  EXPECT_TRUE(std::isfinite(angles.x) && std::isfinite(angles.y) && std::isfinite(angles.z));
  Matrix rotation;
  rotation.SetEulerRotation(angles, light->GetRotationOrder());
  Vector forward;
  Matrix::TransformVector(forward, rotation, Vector{0.0, 0.0, 1.0, 0.0});
  EXPECT_NEAR(forward.y, -1.0, 1e-5);
}

TEST_F(SkyNode, AnyAttributeChangeClearsTheComputedFlagAndSamplingSetsIt) {
  NodeEnvironmentSky* sky = NewSky();
  ASSERT_NE(sky, nullptr);
  // Creating a sky makes its light but does not count as computing it; the flag is set by
  // BeginSampling.
  EXPECT_FALSE(sky->IsComputed());
  sky->BeginSampling();
  EXPECT_TRUE(sky->IsComputed());
  const Color panel = sky->GetLevel3Attributes()->GetColor(NodeEnvironmentSky::kSunColorId);
  // The sun colour in the attributes is scaled so that its largest channel is 1.
  EXPECT_NEAR(std::max({panel.red, panel.green, panel.blue}), 1.0, 1e-12);
  for (const std::int32_t id : {NodeEnvironmentSky::kTurbidityId, NodeEnvironmentSky::kSkyHueId, NodeEnvironment::kActiveId}) {
    // Sampling again sets the flag for each id, so every change is tested by itself. The last id
    // belongs to the base class and clears the flag too.
    sky->BeginSampling();
    sky->OnAttributesChanged(id);
    EXPECT_FALSE(sky->IsComputed()) << std::hex << id;
  }
}

TEST_F(SkyNode, LatitudeLongitudeSamplesFollowTheLayout) {
  NodeEnvironmentSky* sky = NewSky();
  ASSERT_NE(sky, nullptr);
  sky->BeginSampling();
  const Vector west = NodeEnvironment::DirectionFromLayout(NodeEnvironment::kLatLong, PointFloat{0.25, 0.5});
  EXPECT_NEAR(west.x, -1.0, 1e-9);
  EXPECT_NEAR(west.y, 0.0, 1e-9);
  const Color seen = sky->SampleLatLong(0.25, 0.5, 0.0, 0.0, false);
  // The same direction given as angles: 90 degrees from the zenith is the horizon, and 180 degrees
  // around it is -x. This ties the layout position (0.25, 0.5) to the sky's own angles.
  const Color expected = sky->GetSkyState().GetRadiance(kPi / 2.0, kPi);
  EXPECT_DOUBLE_EQ(seen.red, expected.red);
  EXPECT_DOUBLE_EQ(seen.blue, expected.blue);
  EXPECT_EQ(seen.alpha, 1.0);
  sky->GetLevel3Attributes()->SetBool(NodeEnvironmentSky::kEnableSkyId, false);
  sky->BeginSampling();
  // 0.2 of the way down is 36 degrees from the zenith, well above the horizon, so only the
  // switched off sky explains the zero.
  EXPECT_EQ(sky->SampleLatLong(0.6, 0.2, 0.0, 0.0, false).blue, 0.0);
}

TEST_F(SkyNode, NonFiniteStoredPlaceKeepsTheSunFinite) {
  NodeEnvironmentSky* sky = NewSky();
  ASSERT_NE(sky, nullptr);
  sky->GetLevel3Attributes()->SetFloat64(NodeEnvironmentSky::kLatitudeId, std::nan(""));
  sky->GetLevel3Attributes()->SetFloat64(NodeEnvironmentSky::kTurbidityId, INFINITY);
  sky->EvaluateParts(3);
  // The position is a multiple of the sun direction, so a NaN that got through the sun calculation
  // would show up here.
  const Vector at = sky->GetGeneratedLight()->GetAttributes()->GetVector(Node::kTranslationId);
  EXPECT_TRUE(std::isfinite(at.x) && std::isfinite(at.y) && std::isfinite(at.z));
}

}  // namespace
}  // namespace QEL
