/*
 * Tests the sky model from its spectral tables through the sun's position to the final sky and sun
 * colours. Settings enter through UpdateInputs, which turns date, time and place into a day of the
 * year, a universal hour and radians. The sun and coefficients follow from those, then the
 * twilight table, and the colour queries read the results. Most expected numbers are fixed
 * reference values; others compare two states that differ in one setting.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include "library/shading/SkyState.h"

namespace QEL {
namespace {

constexpr double kPi = 3.14159265358979323846;

double Degrees(double radians) { return radians * 180.0 / kPi; }

// Runs the three update steps in the order in which they build on each other: inputs, then sun and
// coefficients, then the twilight table. The queries on sun and sky are meaningful after that.
std::unique_ptr<SkyState> Updated(const SkySettings& settings) {
  auto state = std::make_unique<SkyState>();
  state->UpdateInputs(settings);
  state->UpdateSunAndCoefficients();
  state->UpdateTwilightTable();
  return state;
}

// Sample k stands for 300 + 5 * k nanometres, so 380 is sample 16 and 750 is sample 90. Tables
// given in 10-nm steps are spread over this grid either by repeating an entry or by taking the
// mean of its neighbours.
TEST(SkyTables, SamplesFollowTheFiveNanometreGrid) {
  SkyState state;
  // Each 10-nm daylight entry serves two samples.
  EXPECT_EQ(state.GetDaylightBasis(0, 0), 0.04);
  EXPECT_EQ(state.GetDaylightBasis(0, 1), 0.04);
  EXPECT_EQ(state.GetDaylightBasis(0, 2), 6.0);
  EXPECT_EQ(state.GetDaylightBasis(1, 99), -10.6);
  EXPECT_EQ(state.GetDaylightBasis(2, 98), 7.0);
  // The sun from 380 nm (sample 16) to 750 nm (sample 90), odd samples the means.
  EXPECT_EQ(state.GetSolar(15), 0.0);
  EXPECT_EQ(state.GetSolar(16), 165.5);
  EXPECT_DOUBLE_EQ(state.GetSolar(17), (165.5 + 162.3) / 2.0);
  EXPECT_EQ(state.GetSolar(90), 182.6);
  EXPECT_EQ(state.GetSolar(91), 0.0);
  // The matching functions from 380 to 780 nm; their luminance sums to 1 / N.
  double sum = 0.0;
  for (std::int32_t k = 0; k < SkyState::kSamples; ++k) sum += state.GetLuminanceMatching(k);
  // The constant is the reciprocal of the sum, and the tolerance is scaled by it so that the check
  // is relative.
  EXPECT_NEAR(1.0 / sum, SkyState::kNormalisation, 1e-12 * SkyState::kNormalisation);
  EXPECT_EQ(state.GetLuminanceMatching(15), 0.0);
  EXPECT_EQ(state.GetLuminanceMatching(16), 0.000017);
  EXPECT_EQ(state.GetLuminanceMatching(96), 0.000013);
  EXPECT_EQ(state.GetLuminanceMatching(97), 0.0);
}

TEST(SkyTables, IrregularSpectrumInterpolatesInsideAndIsZeroOutside) {
  SpectrumIrregular spectrum;
  const double wavelengths[] = {759.0, 760.0, 770.0, 771.0};
  const double values[] = {0.0, 3.0, 0.21, 0.0};
  spectrum.Set(wavelengths, values, 4);
  const struct {
    // Between two points the value is linear: 765 is halfway from 3.0 to 0.21, giving 1.605, and
    // 770.5 is halfway from 0.21 to 0, giving 0.105. Wavelengths outside the points give 0.
    double at;
    double expected;
  } cases[] = {{758.9, 0.0}, {759.0, 0.0}, {760.0, 3.0}, {765.0, 1.605}, {770.5, 0.105}, {771.0, 0.0}, {771.1, 0.0}};
  for (const auto& c : cases) EXPECT_NEAR(spectrum.GetValue(c.at), c.expected, 1e-12) << c.at;
  EXPECT_EQ(spectrum.GetValue(std::numeric_limits<double>::quiet_NaN()), 0.0);
  std::unique_ptr<double[]> many(new double[300]);
  for (int i = 0; i < 300; ++i) many[i] = i;
  // More points than the spectrum can hold are cut off at its maximum, so the count and not the
  // input length tells how many were kept.
  spectrum.Set(many.get(), many.get(), 300);
  EXPECT_EQ(spectrum.GetCount(), SpectrumIrregular::kMaximumPoints);
}

// The day count uses a year of 365 days: 22 March is 31 + 28 + 22 = 81. Months out of range are
// clamped, so month 0 counts as January and month 99 as December, where the first is day 335.
TEST(SkyInputs, DateAndTimeBecomeDayOfYearAndUniversalHour) {
  EXPECT_EQ(SkyState::DayOfYear(1, 1), 1);
  EXPECT_EQ(SkyState::DayOfYear(3, 22), 81);
  EXPECT_EQ(SkyState::DayOfYear(3, 1), 60);
  EXPECT_EQ(SkyState::DayOfYear(12, 31), 365);
  EXPECT_EQ(SkyState::DayOfYear(0, 5), 5);
  EXPECT_EQ(SkyState::DayOfYear(99, 1), 335);

  // The universal hour is the local time minus the zone: 12 - (-8) = 20. In the third row 36
  // seconds are 0.01 hours, so 2.01 - 8 = -5.99.
  const struct {
    std::int32_t hour, minute, second, zone;
    double expected;
  } cases[] = {
      {12, 0, 0, -8, 20.0},
      {23, 30, 0, -8, 7.5},    // 31 wraps to 7; the date stays
      {2, 0, 36, 8, -5.99},    // -6 keeps its sign
      {0, 15, 0, 0, 0.25},
  };
  for (const auto& c : cases) {
    SkySettings settings;
    settings.hour = c.hour;
    settings.minute = c.minute;
    settings.second = c.second;
    settings.timeZone = c.zone;
    SkyState state;
    state.UpdateInputs(settings);
    EXPECT_NEAR(state.GetHour(), c.expected, 1e-12) << c.hour << " " << c.zone;
    // The default date is 21 June: 151 days before the month, plus 21. Crossing midnight by the
    // zone does not change it.
    EXPECT_EQ(state.GetDayOfYear(), 172.0);
  }
}

TEST(SkyInputs, NonFiniteValuesReadAsTheDefaults) {
  SkySettings settings;
  settings.latitude = std::numeric_limits<double>::quiet_NaN();
  settings.longitude = std::numeric_limits<double>::infinity();
  settings.turbidity = std::numeric_limits<double>::quiet_NaN();
  settings.ozone = -std::numeric_limits<double>::infinity();
  // The smallest 32-bit integer has no positive counterpart, so a plain integer negation of the
  // zone would overflow. The results below must still be finite.
  settings.timeZone = std::numeric_limits<std::int32_t>::min();
  auto state = Updated(settings);
  // The setting is in degrees and the getter in radians, so the default is converted for the
  // comparison.
  EXPECT_DOUBLE_EQ(state->GetLatitude(), 47.5872 * kPi / 180.0);
  EXPECT_TRUE(std::isfinite(state->GetSunZenith()));
  const Color sky = state->GetRadiance(0.3, 1.0);
  EXPECT_TRUE(std::isfinite(sky.red) && std::isfinite(sky.green) && std::isfinite(sky.blue));
  EXPECT_TRUE(std::isfinite(state->GetSunColor().red));
}

TEST(SkySun, PositionForKnownDatesAndPlaces) {
  // Latitude 0 at the equinox and solar noon: the sun stands at the zenith.
  double zenith = 1.0;
  // Solar noon at longitude 0 falls about 7 minutes after 12 on this day: 0.118294 hours is 7.1
  // minutes.
  const Vector up = SkyState::SunDirection(0.0, 0.0, 81.0, 12.118294, &zenith);
  EXPECT_NEAR(zenith, 0.0, 1e-4);
  EXPECT_NEAR(up.y, 1.0, 1e-8);

  // The default place on 21 June at noon.
  auto state = Updated(SkySettings());
  EXPECT_NEAR(Degrees(state->GetSunZenith()), 24.215, 5e-4);
  const Vector& d = state->GetSunDirection();
  EXPECT_NEAR(d.x, 0.0384, 5e-5);
  EXPECT_NEAR(d.y, 0.9120, 5e-5);
  EXPECT_NEAR(d.z, -0.4084, 5e-5);
  EXPECT_NEAR(d.x * d.x + d.y * d.y + d.z * d.z, 1.0, 1e-12);
}

TEST(SkySun, ZenithValuesOfTurbidityTwo) {
  EXPECT_NEAR(SkyState::ZenithLuminance(2.0, kPi / 2.0), 1.9882, 1e-12);
  EXPECT_NEAR(SkyState::ZenithLuminance(2.0, 0.0), 15.500672, 1e-6);

  // The same overhead sun as above, now given as settings: 22 March is day 81, and 12:07:06 is
  // 12.11833 hours.
  SkySettings settings;
  settings.latitude = 0.0;
  settings.longitude = 0.0;
  settings.timeZone = 0;
  settings.month = 3;
  settings.day = 22;
  settings.hour = 12;
  settings.minute = 7;
  settings.second = 6;
  auto state = Updated(settings);
  ASSERT_LT(state->GetSunZenith(), 1e-3);
  EXPECT_NEAR(state->GetZenithX(), 0.26673, 1e-4);
  EXPECT_NEAR(state->GetZenithY(), 0.27718, 1e-4);
  EXPECT_NEAR(state->GetZenithLuminance(), 15.500672, 2e-2);

  // Seen at the zenith the sky shows the zenith values, wherever the sun stands.
  for (const std::int32_t hour : {7, 10, 12, 15, 20}) {
    SkySettings other;
    other.hour = hour;
    auto sky = Updated(other);
    const Vector seen = sky->GetSkyValues(0.0, 0.4);
    EXPECT_NEAR(seen.x, sky->GetZenithX(), 1e-12) << hour;
    EXPECT_NEAR(seen.y, sky->GetZenithY(), 1e-12) << hour;
    EXPECT_NEAR(seen.z, sky->GetZenithLuminance(), 1e-9) << hour;
  }
}

TEST(SkySun, BelowTheHorizonTheSunIsBlackAndTheSkyBlendsIntoTwilight) {
  SkySettings night;
  night.hour = 0;
  auto state = Updated(night);
  ASSERT_GT(state->GetSunZenith(), kPi / 2.0);
  for (std::int32_t k = 0; k < SkyState::kSamples; ++k) EXPECT_EQ(state->GetSunSpectrum(k), 0.0);
  EXPECT_EQ(state->GetSunColor().red, 0.0);
  EXPECT_EQ(state->GetSunColor().green, 0.0);
  EXPECT_EQ(state->GetSunColor().blue, 0.0);

  // The weight falls linearly from 1 at 90 degrees to 0 at 99: (99 - 95) / 9 = 0.4444. Beyond that
  // it stays at 0.
  EXPECT_NEAR(SkyState::TwilightWeight(95.0 * kPi / 180.0), 0.4444444, 1e-7);
  EXPECT_EQ(SkyState::TwilightWeight(100.0 * kPi / 180.0), 0.0);
  // Past 99 degrees the sky is the twilight table alone (after the default gamma).
  ASSERT_GT(Degrees(state->GetSunZenith()), 99.0);
  {
    // With a gamma of 1 the sky colour can be compared with the table entries directly.
    night.skyGamma = 1.0;
    auto plain = Updated(night);
    // The table has one entry per degree, so 45.5 degrees is the mean of entries 45 and 46.
    const Color seen = plain->GetRadiance(45.5 * kPi / 180.0, 0.0);
    const Color& a = plain->GetTwilight(45);
    const Color& b = plain->GetTwilight(46);
    EXPECT_NEAR(seen.red, 0.5 * (a.red + b.red), 1e-12);
    EXPECT_NEAR(seen.blue, 0.5 * (a.blue + b.blue), 1e-12);
    // 3.0 radians is about 172 degrees, past the end of the table, so the last entry, 89, is used.
    const Color low = plain->GetRadiance(3.0, 0.0);
    EXPECT_NEAR(low.green, plain->GetTwilight(89).green, 1e-12);
  }
  // An angle that is not a number must still give a colour with an alpha of 1.
  const Color odd = state->GetRadiance(std::numeric_limits<double>::quiet_NaN(), 0.0);
  EXPECT_EQ(odd.alpha, 1.0);
}

// The intensity scales the colour linearly while the gamma is 1. Alpha depends on the gamma too:
// it is 0 when the gamma is 1, and 1 once a gamma of 2.2 is applied.
TEST(SkySun, DaylightSunIsWarmAndScaledByItsIntensity) {
  SkySettings settings;
  settings.sunGamma = 1.0;
  auto plain = Updated(settings);
  const Color sun = plain->GetSunColor();
  EXPECT_GT(sun.red, 0.0);
  EXPECT_GT(sun.red, sun.blue);
  EXPECT_EQ(sun.alpha, 0.0);
  settings.sunIntensity = 2.0;
  auto doubled = Updated(settings);
  EXPECT_DOUBLE_EQ(doubled->GetSunColor().green, 2.0 * sun.green);
  settings.sunGamma = 2.2;
  EXPECT_EQ(Updated(settings)->GetSunColor().alpha, 1.0);
}

TEST(SkyRadiance, SwitchesBlackenTheSky) {
  SkySettings settings;
  settings.enableSky = false;
  auto off = Updated(settings);
  for (const double theta : {0.0, 1.0, 2.0, 3.0}) {
    const Color c = off->GetRadiance(theta, 0.5);
    EXPECT_EQ(c.red, 0.0);
    EXPECT_EQ(c.green, 0.0);
    EXPECT_EQ(c.blue, 0.0);
    EXPECT_EQ(c.alpha, 1.0);
  }
  // With the horizon switch on, directions below the horizon are black. The two angles lie 0.01
  // radians either side of it, so the cut is pinned down closely.
  settings.enableSky = true;
  settings.skyHorizon = true;
  auto horizon = Updated(settings);
  EXPECT_EQ(horizon->GetRadiance(kPi / 2.0 + 0.01, 0.0).blue, 0.0);
  EXPECT_GT(horizon->GetRadiance(kPi / 2.0 - 0.01, 0.0).blue, 0.0);
  EXPECT_EQ(horizon->GetRadiance(1.0, 0.0).alpha, 1.0);
}

// The value is a product, (1 + a * exp(b / cos theta)) * (1 + c * exp(d * gamma) + e * cos²
// gamma). From an exponent of 100 on, 1e14 stands in for the exponential. It is a substitute and
// not an upper limit, as exp(99), about 1e43, passes unchanged. In the last case 50 * 2 = 100
// reaches it, giving 1 + 2 * 1e14.
TEST(SkyRadiance, PerezExponentsOfHundredOrMoreUseTheCap) {
  const double coefficients[5] = {1.0, 100.0, 0.0, 0.0, 0.0};
  EXPECT_EQ(SkyState::Perez(coefficients, 0.0, 0.0), 1.0 + 1e14);
  const double below[5] = {1.0, 99.0, 0.0, 0.0, 0.0};
  EXPECT_DOUBLE_EQ(SkyState::Perez(below, 0.0, 0.0), 1.0 + std::exp(99.0));
  const double gamma[5] = {0.0, 0.0, 2.0, 50.0, 0.0};
  EXPECT_EQ(SkyState::Perez(gamma, 0.0, 2.0), 1.0 + 2e14);
}

TEST(SkyRadiance, ColourAdjustment) {
  const Color colour{0.2, 0.3000000000000001, 0.7, 0.25};
  // Neutral settings must return the input bit for bit. A trip through the float fields of
  // ColorHSV would lose the last digits of 0.3000000000000001, and alpha would not stay at 0.25.
  const Color same = SkyState::AdjustColor(colour, 0.0, 1.0, 1.0);
  EXPECT_EQ(std::memcmp(&same, &colour, sizeof(Color)), 0);

  Color hue20;
  hue20.SetFromHSV(ColorHSV{20.0f, 1.0f, 1.0f});
  // The hue wraps around the circle: 20 + 350 = 370 becomes 10.
  const ColorHSV shifted = SkyState::AdjustColor(hue20, 350.0, 1.0, 1.0).GetHSV();
  EXPECT_NEAR(shifted.hue, 10.0f, 1e-3f);

  // The last argument works as a gamma, raising the value to 1 / 0.5: 0.25 squared is 0.0625.
  const ColorHSV halfGrey = SkyState::AdjustColor(Color{0.25, 0.25, 0.25, 1.0}, 0.0, 1.0, 0.5).GetHSV();
  EXPECT_NEAR(halfGrey.value, 0.0625f, 1e-6f);
  // The saturation of 0.5 times 10 would be 5 and is limited to 1.
  const ColorHSV saturated = SkyState::AdjustColor(Color{1.0, 0.5, 0.5, 1.0}, 0.0, 10.0, 1.0).GetHSV();
  EXPECT_FLOAT_EQ(saturated.saturation, 1.0f);
  // Once the gamma differs from 1 the input's alpha of 0.25 is replaced by 1.
  EXPECT_EQ(SkyState::AdjustColor(colour, 0.0, 1.0, 2.0).alpha, 1.0);
}

}  // namespace
}  // namespace QEL
