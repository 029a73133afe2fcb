/*
 * Turns a date, a time, a place and a turbidity into the colours of the sun and the sky. The
 * constructor lays the spectral tables on one grid of 100 samples, 5 nm apart from 300 nm, which
 * the colour sums below share. UpdateInputs must run first; UpdateSunAndCoefficients then finds
 * the sun's angles and the distribution coefficients, and UpdateTwilightTable needs the sun angle
 * found there. GetRadiance combines the results, going from a direction to chromaticity and
 * luminance, to a daylight spectrum and to RGB. It also reads the settings directly, so running
 * UpdateInputs alone would mix new intensities with an old sun.
 */
#include "library/shading/SkyState.h"

#include <algorithm>
#include <cmath>

namespace QEL {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kHalfPi = kPi / 2.0;
// The aerosol loss goes with the wavelength in micrometres to minus this power, so haze takes more
// blue than red: the power is about 3.3 at 0.4 and 1.6 at 0.7.
constexpr double kAerosolExponent = 1.2999999523162842;
// Sun zenith angles of 99 degrees and its distance from 90 degrees.
constexpr double kTwilightEnd = 1.7278759594743862;
constexpr double kTwilightSpan = 0.15707963267948966;

// CIE 15:2004, Table T.2 (daylight components S0, S1, S2), the 10-nm entries from 300 to
// 790 nm.
constexpr double kDaylightComponents[50][3] = {
    {0.04, 0.02, 0.00},  // 300 nm
    {6.00, 4.50, 2.00},  // 310 nm
    {29.60, 22.40, 4.00},  // 320 nm
    {55.30, 42.00, 8.50},  // 330 nm
    {57.30, 40.60, 7.80},  // 340 nm
    {61.80, 41.60, 6.70},  // 350 nm
    {61.50, 38.00, 5.30},  // 360 nm
    {68.80, 42.40, 6.10},  // 370 nm
    {63.40, 38.50, 3.00},  // 380 nm
    {65.80, 35.00, 1.20},  // 390 nm
    {94.80, 43.40, -1.10},  // 400 nm
    {104.80, 46.30, -0.50},  // 410 nm
    {105.90, 43.90, -0.70},  // 420 nm
    {96.80, 37.10, -1.20},  // 430 nm
    {113.90, 36.70, -2.60},  // 440 nm
    {125.60, 35.90, -2.90},  // 450 nm
    {125.50, 32.60, -2.80},  // 460 nm
    {121.30, 27.90, -2.60},  // 470 nm
    {121.30, 24.30, -2.60},  // 480 nm
    {113.50, 20.10, -1.80},  // 490 nm
    {113.10, 16.20, -1.50},  // 500 nm
    {110.80, 13.20, -1.30},  // 510 nm
    {106.50, 8.60, -1.20},  // 520 nm
    {108.80, 6.10, -1.00},  // 530 nm
    {105.30, 4.20, -0.50},  // 540 nm
    {104.40, 1.90, -0.30},  // 550 nm
    {100.00, 0.00, 0.00},  // 560 nm
    {96.00, -1.60, 0.20},  // 570 nm
    {95.10, -3.50, 0.50},  // 580 nm
    {89.10, -3.50, 2.10},  // 590 nm
    {90.50, -5.80, 3.20},  // 600 nm
    {90.30, -7.20, 4.10},  // 610 nm
    {88.40, -8.60, 4.70},  // 620 nm
    {84.00, -9.50, 5.10},  // 630 nm
    {85.10, -10.90, 6.70},  // 640 nm
    {81.90, -10.70, 7.30},  // 650 nm
    {82.60, -12.00, 8.60},  // 660 nm
    {84.90, -14.00, 9.80},  // 670 nm
    {81.30, -13.60, 10.20},  // 680 nm
    {71.90, -12.00, 8.30},  // 690 nm
    {74.30, -13.30, 9.60},  // 700 nm
    {76.40, -12.90, 8.50},  // 710 nm
    {63.30, -10.60, 7.00},  // 720 nm
    {71.70, -11.60, 7.60},  // 730 nm
    {77.00, -12.20, 8.00},  // 740 nm
    {65.20, -10.20, 6.70},  // 750 nm
    {47.70, -7.80, 5.20},  // 760 nm
    {68.60, -11.20, 7.40},  // 770 nm
    {65.00, -10.40, 6.80},  // 780 nm
    {66.00, -10.60, 7.00},  // 790 nm
};

// CIE 15:2004, Table T.5 (CIE 1964 supplementary standard colorimetric observer, 10
// degrees), 5 nm from 380 to 780 nm.
constexpr double kMatching[81][3] = {
    {0.000160, 0.000017, 0.000705},  // 380 nm
    {0.000662, 0.000072, 0.002928},  // 385 nm
    {0.002362, 0.000253, 0.010482},  // 390 nm
    {0.007242, 0.000769, 0.032344},  // 395 nm
    {0.019110, 0.002004, 0.086011},  // 400 nm
    {0.043400, 0.004509, 0.197120},  // 405 nm
    {0.084736, 0.008756, 0.389366},  // 410 nm
    {0.140638, 0.014456, 0.656760},  // 415 nm
    {0.204492, 0.021391, 0.972542},  // 420 nm
    {0.264737, 0.029497, 1.282500},  // 425 nm
    {0.314679, 0.038676, 1.553480},  // 430 nm
    {0.357719, 0.049602, 1.798500},  // 435 nm
    {0.383734, 0.062077, 1.967280},  // 440 nm
    {0.386726, 0.074704, 2.027300},  // 445 nm
    {0.370702, 0.089456, 1.994800},  // 450 nm
    {0.342957, 0.106256, 1.900700},  // 455 nm
    {0.302273, 0.128201, 1.745370},  // 460 nm
    {0.254085, 0.152761, 1.554900},  // 465 nm
    {0.195618, 0.185190, 1.317560},  // 470 nm
    {0.132349, 0.219940, 1.030200},  // 475 nm
    {0.080507, 0.253589, 0.772125},  // 480 nm
    {0.041072, 0.297665, 0.570060},  // 485 nm
    {0.016172, 0.339133, 0.415254},  // 490 nm
    {0.005132, 0.395379, 0.302356},  // 495 nm
    {0.003816, 0.460777, 0.218502},  // 500 nm
    {0.015444, 0.531360, 0.159249},  // 505 nm
    {0.037465, 0.606741, 0.112044},  // 510 nm
    {0.071358, 0.685660, 0.082248},  // 515 nm
    {0.117749, 0.761757, 0.060709},  // 520 nm
    {0.172953, 0.823330, 0.043050},  // 525 nm
    {0.236491, 0.875211, 0.030451},  // 530 nm
    {0.304213, 0.923810, 0.020584},  // 535 nm
    {0.376772, 0.961988, 0.013676},  // 540 nm
    {0.451584, 0.982200, 0.007918},  // 545 nm
    {0.529826, 0.991761, 0.003988},  // 550 nm
    {0.616053, 0.999110, 0.001091},  // 555 nm
    {0.705224, 0.997340, 0.000000},  // 560 nm
    {0.793832, 0.982380, 0.000000},  // 565 nm
    {0.878655, 0.955552, 0.000000},  // 570 nm
    {0.951162, 0.915175, 0.000000},  // 575 nm
    {1.014160, 0.868934, 0.000000},  // 580 nm
    {1.074300, 0.825623, 0.000000},  // 585 nm
    {1.118520, 0.777405, 0.000000},  // 590 nm
    {1.134300, 0.720353, 0.000000},  // 595 nm
    {1.123990, 0.658341, 0.000000},  // 600 nm
    {1.089100, 0.593878, 0.000000},  // 605 nm
    {1.030480, 0.527963, 0.000000},  // 610 nm
    {0.950740, 0.461834, 0.000000},  // 615 nm
    {0.856297, 0.398057, 0.000000},  // 620 nm
    {0.754930, 0.339554, 0.000000},  // 625 nm
    {0.647467, 0.283493, 0.000000},  // 630 nm
    {0.535110, 0.228254, 0.000000},  // 635 nm
    {0.431567, 0.179828, 0.000000},  // 640 nm
    {0.343690, 0.140211, 0.000000},  // 645 nm
    {0.268329, 0.107633, 0.000000},  // 650 nm
    {0.204300, 0.081187, 0.000000},  // 655 nm
    {0.152568, 0.060281, 0.000000},  // 660 nm
    {0.112210, 0.044096, 0.000000},  // 665 nm
    {0.081261, 0.031800, 0.000000},  // 670 nm
    {0.057930, 0.022602, 0.000000},  // 675 nm
    {0.040851, 0.015905, 0.000000},  // 680 nm
    {0.028623, 0.011130, 0.000000},  // 685 nm
    {0.019941, 0.007749, 0.000000},  // 690 nm
    {0.013842, 0.005375, 0.000000},  // 695 nm
    {0.009577, 0.003718, 0.000000},  // 700 nm
    {0.006605, 0.002565, 0.000000},  // 705 nm
    {0.004553, 0.001768, 0.000000},  // 710 nm
    {0.003145, 0.001222, 0.000000},  // 715 nm
    {0.002175, 0.000846, 0.000000},  // 720 nm
    {0.001506, 0.000586, 0.000000},  // 725 nm
    {0.001045, 0.000407, 0.000000},  // 730 nm
    {0.000727, 0.000284, 0.000000},  // 735 nm
    {0.000508, 0.000199, 0.000000},  // 740 nm
    {0.000356, 0.000140, 0.000000},  // 745 nm
    {0.000251, 0.000098, 0.000000},  // 750 nm
    {0.000178, 0.000070, 0.000000},  // 755 nm
    {0.000126, 0.000050, 0.000000},  // 760 nm
    {0.000090, 0.000036, 0.000000},  // 765 nm
    {0.000065, 0.000025, 0.000000},  // 770 nm
    {0.000046, 0.000018, 0.000000},  // 775 nm
    {0.000033, 0.000013, 0.000000},  // 780 nm
};

// Extraterrestrial sun, 10 nm from 380 to 750 nm.
constexpr double kSolar[38] = {
    165.5, 162.3, 211.2, 258.8, 258.2, 242.3, 267.6, 296.6, 305.4, 300.6, 306.6, 288.3, 287.1,
    278.2, 271.0, 272.3, 263.6, 255.0, 250.6, 253.1, 253.5, 251.3, 246.3, 241.7, 236.8, 232.1,
    228.2, 223.4, 219.7, 215.3, 211.0, 207.3, 202.4, 198.7, 194.3, 190.7, 186.3, 182.6};

// Absorption values for the wavelengths the constructor generates in three runs: 12 from 300 to
// 355 nm, 34 from 445 to 610 nm and 18 from 620 to 790 nm. A value added or removed here shifts
// the later ones unless the runs change with it.
constexpr double kOzone[64] = {
    10.0,  4.8,   2.7,   1.35,  0.8,   0.38,  0.16,  0.075, 0.04,  0.019, 0.007, 0.0,   0.003,
    0.003, 0.004, 0.006, 0.008, 0.009, 0.012, 0.014, 0.017, 0.021, 0.025, 0.03,  0.035, 0.04,
    0.045, 0.048, 0.057, 0.063, 0.07,  0.075, 0.08,  0.085, 0.095, 0.103, 0.11,  0.12,  0.122,
    0.12,  0.118, 0.115, 0.12,  0.125, 0.13,  0.12,  0.105, 0.09,  0.079, 0.067, 0.057, 0.048,
    0.036, 0.028, 0.023, 0.018, 0.014, 0.011, 0.01,  0.009, 0.007, 0.004, 0.0,   0.0};

// The zero values at both ends let the band fade out linearly instead of stopping at its edge.
constexpr double kGasWavelengths[4] = {759.0, 760.0, 770.0, 771.0};
constexpr double kGas[4] = {0.0, 3.0, 0.21, 0.0};

// One value per 10 nm from 690 to 800 nm, matched to wavelengths in the constructor.
constexpr double kWater[12] = {0.016, 0.024, 0.0125, 1.0,     0.87,   0.061,
                               0.001, 0.00001, 0.00001, 0.0006, 0.0175, 0.036};

// XYZ to RGB. Each row adds up to 1, so equal X, Y and Z give three equal channels; this is the
// matrix of blend 0.
constexpr double kMatrix1[3][3] = {{2.5623, -1.1661, -0.3962}, {-1.0215, 1.9778, 0.0437}, {0.0752, -0.2562, 1.181}};
// XYZ to linear RGB with the sRGB primaries and a D65 white, the matrix of blend 1. Equal X, Y and
// Z come out reddish here, about 1.20, 0.95 and 0.91.
constexpr double kMatrix2[3][3] = {
    {3.240479, -1.53715, -0.498535}, {-0.969256, 1.875992, 0.041556}, {0.055648, -0.204043, 1.057311}};

// Days before each month of a 365-day year.
constexpr std::int32_t kDaysBeforeMonth[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

// Sample 0 is 300 nm and sample 99 is 795 nm; the tables filled in the constructor rely on the
// same spacing.
double Wavelength(std::int32_t sample) { return 300.0 + 5.0 * sample; }

// Keeps the Perez terms finite, as exp overflows a double above about 709. At turbidity 1 the
// second luminance coefficient is 0.07209, and divided by the smallest cosine Distribution allows,
// 0.0001, it makes an exponent of about 721.
double ExponentialCapped(double exponent) { return exponent >= 100.0 ? 1e14 : std::exp(exponent); }

// Catches NaN and both infinities; a finite value passes however far out of range it is.
double FiniteOr(double value, double fallback) { return std::isfinite(value) ? value : fallback; }

// Coefficients a T + b of the five Perez terms.
void PerezCoefficients(double t, const double (&table)[5][2], double (&out)[5]) {
  // For turbidity 2 the first luminance coefficient is 0.17872 * 2 - 1.46303 = -1.10559.
  for (int i = 0; i < 5; ++i) out[i] = table[i][0] * t + table[i][1];
}

// Slope and offset in turbidity for each term, in the order Perez reads them: two for the view
// angle, then three for the angle to the sun.
constexpr double kPerezLuminance[5][2] = {
    {0.17872, -1.46303}, {-0.3554, 0.42749}, {-0.02266, 5.32505}, {0.12064, -2.57705}, {-0.06696, 0.37027}};
constexpr double kPerezX[5][2] = {
    {-0.01925, -0.25922}, {-0.06651, 0.00081}, {-0.00041, 0.21247}, {-0.06409, -0.89887}, {-0.00325, 0.04517}};
constexpr double kPerezY[5][2] = {
    {-0.01669, -0.26078}, {-0.09495, 0.00921}, {-0.00792, 0.21023}, {-0.04405, -1.65369}, {-0.01092, 0.05291}};

}  // namespace

// The points must ascend, since GetValue searches for the first interval that holds the
// wavelength. They are copied, so the caller's arrays may go away afterwards.
void SpectrumIrregular::Set(const double* pointWavelengths, const double* pointValues, std::int32_t pointCount) {
  // A negative count becomes 0, which makes GetValue return 0 everywhere; points beyond the
  // capacity are dropped from the end.
  count = std::clamp<std::int32_t>(pointCount, 0, kMaximumPoints);
  for (std::int32_t i = 0; i < count; ++i) {
    wavelengths[i] = pointWavelengths[i];
    values[i] = pointValues[i];
  }
}

double SpectrumIrregular::GetValue(double wavelength) const {
  // Written as a negated comparison so that a NaN wavelength also returns 0.
  if (count <= 0 || !(wavelength >= wavelengths[0]) || wavelength > wavelengths[count - 1]) return 0.0;
  for (std::int32_t i = 0; i < count; ++i) {
    if (wavelength == wavelengths[i]) return values[i];
    // Here the wavelength is above point i, because an earlier interval would have taken it
    // otherwise, so the divisor is positive. In the gas table 765 nm lies halfway between 3.0 at
    // 760 and 0.21 at 770 and gives 1.605.
    if (i + 1 < count && wavelength < wavelengths[i + 1]) {
      const double f = (wavelength - wavelengths[i]) / (wavelengths[i + 1] - wavelengths[i]);
      return values[i] + f * (values[i + 1] - values[i]);
    }
  }
  return 0.0;
}

// Builds the tables that stay fixed for the object's life; the update steps read them and write
// elsewhere.
SkyState::SkyState() {
  for (std::int32_t i = 0; i < 50; ++i) {
    // Each 10-nm entry serves two 5-nm samples as a step, without interpolation: the 300-nm entry
    // fills samples 0 and 1, for 300 and 305 nm.
    for (std::int32_t k = 2 * i; k <= 2 * i + 1; ++k) {
      s0[k] = kDaylightComponents[i][0];
      s1[k] = kDaylightComponents[i][1];
      s2[k] = kDaylightComponents[i][2];
    }
  }
  // Sample 16 is 380 nm, so the entries land on samples 16, 18 and so on up to 90, which is 750
  // nm. Samples outside stay 0, and the sun gives no light there.
  for (std::int32_t i = 0; i < 38; ++i) solar[16 + 2 * i] = kSolar[i];
  for (std::int32_t k = 17; k < 90; k += 2) {
    // Fills the odd samples with the mean of their neighbours, for example 163.9 at 385 nm from
    // 165.5 and 162.3. The test on both neighbours keeps a missing value from being averaged in as
    // a real 0.
    if (solar[k - 1] > 1e-14 && solar[k + 1] > 1e-14) solar[k] = 0.5 * (solar[k - 1] + solar[k + 1]);
  }
  // The observer starts at 380 nm as well and ends on sample 96. Samples outside 380 to 780 nm
  // keep a weight of 0, so they add nothing to a colour whatever the spectrum holds.
  for (std::int32_t i = 0; i < 81; ++i) {
    xBar[16 + i] = kMatching[i][0];
    yBar[16 + i] = kMatching[i][1];
    zBar[16 + i] = kMatching[i][2];
  }
  double ozoneWavelengths[64];
  std::int32_t n = 0;
  // These steps are whole numbers that a double holds exactly, so the loops end precisely on their
  // last wavelength and fill all 64 places. Between the runs GetValue interpolates, so 355 to 445
  // nm rises from 0 to 0.003.
  for (double w = 300.0; w <= 355.0; w += 5.0) ozoneWavelengths[n++] = w;
  for (double w = 445.0; w <= 610.0; w += 5.0) ozoneWavelengths[n++] = w;
  for (double w = 620.0; w <= 790.0; w += 10.0) ozoneWavelengths[n++] = w;
  ozoneAbsorption.Set(ozoneWavelengths, kOzone, n);
  gasAbsorption.Set(kGasWavelengths, kGas, 4);
  double waterWavelengths[12];
  for (std::int32_t i = 0; i < 12; ++i) waterWavelengths[i] = 690.0 + 10.0 * i;
  waterAbsorption.Set(waterWavelengths, kWater, 12);
}

double SkyState::GetDaylightBasis(std::int32_t component, std::int32_t sample) const {
  // A component other than 0 or 1 reads the third table. The sample is not checked and must be
  // from 0 to 99.
  const double* table = component == 0 ? s0 : component == 1 ? s1 : s2;
  return table[sample];
}

// June 21 gives 151 + 21 = 172. The day is added as it stands, so a day past the month's end runs
// on into the next month.
std::int32_t SkyState::DayOfYear(std::int32_t month, std::int32_t day) {
  return kDaysBeforeMonth[std::clamp<std::int32_t>(month, 1, 12) - 1] + day;
}

void SkyState::UpdateInputs(const SkySettings& values) {
  // A default-constructed SkySettings supplies the fallbacks, which keeps them in one place with
  // the member initialisers.
  static const SkySettings defaults;
  settings = values;
  // The replacement goes into the stored settings too, so GetSettings reports the value in use and
  // not the one passed in.
  settings.latitude = FiniteOr(values.latitude, defaults.latitude);
  settings.longitude = FiniteOr(values.longitude, defaults.longitude);
  settings.turbidity = FiniteOr(values.turbidity, defaults.turbidity);
  settings.ozone = FiniteOr(values.ozone, defaults.ozone);
  latitude = settings.latitude * kPi / 180.0;
  longitude = settings.longitude * kPi / 180.0;
  dayOfYear = DayOfYear(settings.month, settings.day);
  // Hours and zones come from files: the difference is taken in 64 bits before the
  // truncating remainder.
  const auto wrapped = (static_cast<std::int64_t>(settings.hour) - settings.timeZone) % 24;
  // The defaults give 12 - (-8) = 20 hours. The remainder keeps its sign, so hour 3 in zone 8
  // gives -5 rather than 19; the sun's place is the same, because the hour angle repeats every 24
  // hours. The day of the year stays that of the local date.
  hour = static_cast<double>(wrapped) + settings.minute / 60.0 + settings.second / 3600.0;
  turbidity = settings.turbidity;
  ozone = settings.ozone;
}

Vector SkyState::SunDirection(double latitude, double longitude, double dayOfYear, double hour, double* zenith,
                              double* azimuth) {
  // The tilt of the sun against the equator, at most 0.4093 radians or about 23.5 degrees, and
  // nearly that much on day 172.
  const double declination = 0.4093 * std::sin(2.0 * kPi * (dayOfYear - 81.0) / 368.0);
  // The added 12 hours make the hour angle a whole turn at solar noon, and 15 degrees of longitude
  // count as one hour. The two sine terms are the seasonal correction in hours. With the default
  // settings the sum is about 23.84, ten minutes before noon.
  const double solarTime = hour + 12.0 + longitude * 12.0 / kPi + 0.17 * std::sin(4.0 * kPi * (dayOfYear - 80.0) / 373.0) -
                           0.129 * std::sin(2.0 * kPi * (dayOfYear - 8.0) / 355.0);
  const double h = solarTime * kPi / 12.0;
  const double cl = std::cos(latitude), sl = std::sin(latitude);
  const double cd = std::cos(declination), sd = std::sin(declination);
  // The arctangent takes the sun's east and north parts and gives the angle from north towards
  // east; subtracting it from a quarter turn measures it from east towards north instead.
  const double phi = kHalfPi - std::atan2(-std::sin(h) * cd, cl * sd - sl * cd * std::cos(h));
  // Rounding can push the sum just past 1 with the sun overhead, and asin would then return NaN,
  // hence the clamp.
  const double theta = kHalfPi - std::asin(std::clamp(cl * cd * std::cos(h) + sl * sd, -1.0, 1.0));
  if (zenith) *zenith = theta;
  if (azimuth) *azimuth = phi;
  // With the azimuth above, x points east, y up and z north.
  return Vector{std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi), 0.0};
}

double SkyState::ZenithLuminance(double t, double theta) {
  // At turbidity 2 a sun overhead gives about 15.5. At the horizon the angle chi is 0, which
  // leaves 2.4192 - 0.2155 * 2 = 1.9882, and below it the tangent turns negative, so the result
  // can fall under 0.
  const double chi = (4.0 / 9.0 - t / 120.0) * (kPi - 2.0 * theta);
  return (4.0453 * t - 4.971) * std::tan(chi) - 0.2155 * t + 2.4192;
}

double SkyState::TwilightWeight(double sunZenith) {
  // A sun at 94.5 degrees gives 0.5. The value is not capped and grows past 1 above the horizon,
  // so a blend may use it from 90 degrees on, as GetRadiance does.
  return sunZenith < kTwilightEnd ? (kTwilightEnd - sunZenith) / kTwilightSpan : 0.0;
}

Color SkyState::AdjustColor(const Color& color, double hueShift, double saturation, double gamma) {
  // The round trip through HSV stores floats and would lose precision, so neutral values bypass
  // it.
  if (hueShift == 0.0 && saturation == 1.0 && gamma == 1.0) return color;
  ColorHSV hsv = color.GetHSV();
  double hue = hsv.hue + hueShift;
  // One turn is added or taken away, enough for shifts of up to 360 degrees either way: hue 350
  // shifted by 30 becomes 20.
  if (hue > 360.0) hue -= 360.0;
  if (hue < 0.0) hue += 360.0;
  hsv.hue = static_cast<float>(hue);
  hsv.saturation = static_cast<float>(std::min(1.0, hsv.saturation * saturation));
  // Gamma acts on the HSV value alone, so hue and saturation hold: a value of 0.25 with gamma 2
  // becomes 0.5. Both callers set the alpha of their result themselves.
  if (gamma != 1.0) hsv.value = static_cast<float>(std::pow(static_cast<double>(hsv.value), 1.0 / gamma));
  Color result;
  result.SetFromHSV(hsv);
  return result;
}

// Sums the spectrum against the three matching functions. The normalisation makes a spectrum of 1
// at every sample come out with Y = 1.
Color SkyState::SpectrumToColor(const double* spectrum, double blend) const {
  double x = 0.0, y = 0.0, z = 0.0;
  for (std::int32_t k = 0; k < kSamples; ++k) {
    x += spectrum[k] * xBar[k];
    y += spectrum[k] * yBar[k];
    z += spectrum[k] * zBar[k];
  }
  const double xyz[3] = {x * kNormalisation, y * kNormalisation, z * kNormalisation};
  double rgb[3];
  for (int row = 0; row < 3; ++row) {
    rgb[row] = 0.0;
    for (int column = 0; column < 3; ++column)
      rgb[row] += ((1.0 - blend) * kMatrix1[row][column] + blend * kMatrix2[row][column]) * xyz[column];
    // Colours outside the RGB gamut give negative channels, which would disturb the HSV step that
    // follows for the sun.
    rgb[row] = std::max(rgb[row], 0.0);
  }
  return Color{rgb[0], rgb[1], rgb[2], 0.0};
}

Color SkyState::SkyColor(double x, double y, double luminance, double blend) const {
  // Finds the weights of the daylight components that reproduce the chromaticity. For x = 0.3127
  // and y = 0.3290, d is about -0.137, m1 about -0.29 and m2 about -0.67.
  const double d = 0.0241 + 0.2562 * x - 0.7341 * y;
  const double m1 = (-1.3515 - 1.7703 * x + 5.9114 * y) / d;
  const double m2 = (0.03 - 31.4424 * x + 30.0717 * y) / d;
  double sx = 0.0, sy = 0.0, sz = 0.0;
  for (std::int32_t k = 0; k < kSamples; ++k) {
    // The spectrum is formed sample by sample inside the sum and is not stored, so concurrent
    // callers share no buffer.
    const double value = s0[k] + m1 * s1[k] + m2 * s2[k];
    sx += value * xBar[k];
    sy += value * yBar[k];
    sz += value * zBar[k];
  }
  const double xyz[3] = {sx * kNormalisation, sy * kNormalisation, sz * kNormalisation};
  double rgb[3];
  for (int row = 0; row < 3; ++row) {
    rgb[row] = 0.0;
    for (int column = 0; column < 3; ++column)
      rgb[row] += ((1.0 - blend) * kMatrix1[row][column] + blend * kMatrix2[row][column]) * xyz[column];
    // The luminance scales the finished channels; the brightness of the rebuilt spectrum itself is
    // not divided out. Negative channels pass through, unlike in SpectrumToColor.
    rgb[row] *= luminance / 2850.0;
  }
  return Color{rgb[0], rgb[1], rgb[2], 0.0};
}

double SkyState::Perez(const double coefficients[5], double theta, double gamma) {
  const double cosGamma = std::cos(gamma);
  // The first factor varies with the height of the view direction, the second with its angle to
  // the sun. The cosine of theta is a divisor, so theta has to stay off the horizon; Distribution
  // sees to that.
  return (1.0 + coefficients[0] * ExponentialCapped(coefficients[1] / std::cos(theta))) *
         (1.0 + coefficients[2] * ExponentialCapped(coefficients[3] * gamma) + coefficients[4] * cosGamma * cosGamma);
}

// Scales the zenith value by the ratio of the Perez function in the view direction to that at the
// zenith, so looking straight up returns zenithValue itself.
double SkyState::Distribution(const double coefficients[5], double theta, double gamma, double zenithValue) const {
  // Directions at or below the horizon take the value just above it. The floor of 0.001 on both
  // magnitudes prevents a division by zero.
  const double seen = std::max(std::fabs(Perez(coefficients, std::min(theta, kHalfPi - 0.0001), gamma)), 0.001);
  // Straight up, the angle to the sun equals the sun's own zenith angle.
  const double zenith = std::max(std::fabs(Perez(coefficients, 0.0, sunZenith)), 0.001);
  return seen / zenith * zenithValue;
}

void SkyState::UpdateSunAndCoefficients() {
  sunDirection = SunDirection(latitude, longitude, dayOfYear, hour, &sunZenith, &sunAzimuth);
  const double t = turbidity;
  // The zenith formulas are fed a sun no lower than the horizon, so the day part of a twilight sky
  // stays at its sunset values while TwilightWeight fades it. The luminance at the true angle is
  // kept apart in zenithLuminanceSun.
  const double thetaC = std::min(sunZenith, kHalfPi);
  zenithLuminanceSun = ZenithLuminance(t, sunZenith);
  zenithLuminance = ZenithLuminance(t, thetaC);
  const double c2 = thetaC * thetaC, c3 = c2 * thetaC;
  // Cubics in the sun angle, combined as a quadratic in turbidity. With the sun overhead and
  // turbidity 2 only the constants remain, giving x = 0.00394 * 2 + 0.25885 = 0.26673.
  zenithX = t * t * (0.00165 * c3 - 0.00374 * c2 + 0.00208 * thetaC) +
            t * (-0.02902 * c3 + 0.06377 * c2 - 0.03202 * thetaC + 0.00394) +
            (0.11693 * c3 - 0.21196 * c2 + 0.06052 * thetaC + 0.25885);
  zenithY = t * t * (0.00275 * c3 - 0.0061 * c2 + 0.00316 * thetaC) +
            t * (-0.04214 * c3 + 0.0897 * c2 - 0.04153 * thetaC + 0.00515) +
            (0.15346 * c3 - 0.26756 * c2 + 0.06669 * thetaC + 0.26688);
  // The names cross over here: perezY holds the luminance terms, while the terms for chromaticity
  // y go to perezSmallY. GetSkyValues pairs them with the zenith values in the same way.
  PerezCoefficients(t, kPerezLuminance, perezY);
  PerezCoefficients(t, kPerezX, perezX);
  PerezCoefficients(t, kPerezY, perezSmallY);

  // Clearing first makes a sun below the horizon black, since the block after it is then skipped
  // and the last spectrum would otherwise remain.
  std::fill(sunSpectrum, sunSpectrum + kSamples, 0.0);
  if (sunZenith <= kHalfPi) {
    // Aerosol amount, nearly 0 at turbidity 1 and about 0.046 at 2.
    const double beta = 0.0460836582205 * t - 0.04586025928522;
    // The relative path through the air: about 1 with the sun overhead and about 36.5 at the
    // horizon, where 1 / cos alone would blow up. The base of the power must be positive, which
    // the test on the sun's angle guarantees.
    const double m = 1.0 / (std::cos(sunZenith) + 0.00094 * std::pow(1.6386 - sunZenith, -1.253));
    // The last sample is left at the 0 written above; it has no solar value either.
    for (std::int32_t k = 0; k < kSamples - 1; ++k) {
      const double lambda = Wavelength(k);
      const double l = lambda / 1000.0;
      const double rayleigh = std::exp(-0.008735 * std::pow(l, -4.08) * m);
      const double aerosol = std::exp(-beta * std::pow(l, -kAerosolExponent) * m);
      const double ozoneT = std::exp(-ozoneAbsorption.GetValue(lambda) * ozone * m);
      const double kg = gasAbsorption.GetValue(lambda);
      // Where a gas or water absorption is 0 the exponent is 0 and the factor 1, so those bands
      // touch their own wavelengths alone.
      const double gas = std::exp(-1.41 * kg * m / std::pow(1.0 + 118.93 * kg * m, 0.45));
      const double kwa = waterAbsorption.GetValue(lambda);
      const double water = std::exp(-0.2385 * kwa * 2.0 * m / std::pow(1.0 + 20.07 * kwa * 2.0 * m, 0.45));
      sunSpectrum[k] = 100.0 * solar[k] * rayleigh * aerosol * ozoneT * gas * water;
    }
  }
  Color sun = SpectrumToColor(sunSpectrum, 1.0);
  // Scaled before the adjustment because gamma is not linear: the same factor applied afterwards
  // would give another colour.
  sun.red *= 5e-5;
  sun.green *= 5e-5;
  sun.blue *= 5e-5;
  const Color adjusted = AdjustColor(sun, settings.sunHue, settings.sunSaturation, settings.sunGamma);
  const bool unchanged = settings.sunHue == 0.0 && settings.sunSaturation == 1.0 && settings.sunGamma == 1.0;
  // The intensity comes after gamma, so doubling it doubles the colour. Alpha records whether an
  // adjustment was asked for: 0 for neutral settings, 1 otherwise.
  sunColor = Color{adjusted.red * settings.sunIntensity, adjusted.green * settings.sunIntensity,
                   adjusted.blue * settings.sunIntensity, unchanged ? 0.0 : 1.0};
}

// Needs the sun angle of UpdateSunAndCoefficients and the settings of UpdateInputs. Entry i
// belongs to a view direction i degrees from the zenith.
void SkyState::UpdateTwilightTable() {
  const double t = turbidity;
  // Narrows the angles as the sun sinks: 0.95 down to the horizon, and 0.87 at 99 degrees.
  const double g = 0.95 - (std::max(sunZenith, kHalfPi) - kHalfPi) * (2.0 / kPi) * 0.8;
  // Close to 1 in a dark sky: at turbidity 2 with the sun on the horizon it is 1 - 1.9882 / 1988.2
  // = 0.999. A negative luminance counts as 0, which keeps it from rising above 1.
  const double f = 1.0 - std::max(ZenithLuminance(t, sunZenith), 0.0) / (1000.0 * (2.4192 - 0.2155 * t));
  double spectrum[kSamples];
  for (std::int32_t i = 0; i < kTwilightEntries; ++i) {
    // The factor g keeps the last entry short of the horizon, at 89 * 0.95 = 84.55 degrees at
    // most.
    const double h = (i / 90.0) * kHalfPi * g;
    const double m = 1.0 / (std::cos(h) + 0.15 * std::pow(93.885 - h * 180.0 / kPi, -1.253));
    for (std::int32_t k = 0; k < kSamples - 1; ++k) {
      const double l = Wavelength(k) / 1000.0;
      // The share of light scattered out of the path, hence a blue sky: for a path of 1 it is
      // about 0.31 at 400 nm and 0.037 at 700 nm.
      spectrum[k] = 1.0 - std::exp(-0.008735 * std::pow(l, -4.08) * m);
    }
    // The loop stops one sample early and the array starts uninitialised, while SpectrumToColor
    // reads all the samples.
    spectrum[kSamples - 1] = 0.0;
    const Color c = SpectrumToColor(spectrum, settings.skyChromaticity);
    // The night intensity is built into the entries, so changing it needs this step again; the day
    // intensity is applied in GetRadiance.
    const double scale = 0.25 * f * settings.skyIntensityNight;
    twilight[i] = Color{c.red * scale, c.green * scale, c.blue * scale, 1.0};
  }
}

Vector SkyState::GetSkyValues(double theta, double phi) const {
  const double cosGamma =
      std::sin(theta) * std::sin(sunZenith) * std::cos(sunAzimuth - phi) + std::cos(theta) * std::cos(sunZenith);
  // Rounding can carry the cosine slightly past 1 when looking straight at the sun, where acos
  // would return NaN.
  const double gamma = cosGamma > 1.0 ? 0.0 : cosGamma < -1.0 ? kPi : std::acos(cosGamma);
  return Vector{Distribution(perezX, theta, gamma, zenithX), Distribution(perezSmallY, theta, gamma, zenithY),
                Distribution(perezY, theta, gamma, zenithLuminance), 0.0};
}

Color SkyState::GetRadiance(double theta, double phi) const {
  // With skyHorizon set, directions below the horizon are black; without it they continue the
  // colour of the horizon.
  if (!settings.enableSky || (settings.skyHorizon && theta > kHalfPi)) return Color{0.0, 0.0, 0.0, 1.0};
  const Vector values = GetSkyValues(theta, phi);
  Color colour = SkyColor(values.x, values.y, values.z, settings.skyChromaticity);
  colour.red *= settings.skyIntensityDay;
  colour.green *= settings.skyIntensityDay;
  colour.blue *= settings.skyIntensityDay;
  // The day colour fades into the table from 90 degrees on, half and half at 94.5; from 99 degrees
  // the weight is 0 and the table colour stands alone.
  if (sunZenith > kHalfPi) {
    const double w = TwilightWeight(sunZenith);
    const double a = theta * 180.0 / kPi;
    Color night;
    // Directions come from callers and may be anything: the entry index is only formed
    // inside the table.
    if (a < 89.0) {
      const double r = std::trunc(a);
      const std::int32_t first = r > 0.0 ? static_cast<std::int32_t>(r) : 0;
      const double f = a - r;
      const Color& c0 = twilight[first];
      const Color& c1 = twilight[first + 1];
      night = Color{c0.red + f * (c1.red - c0.red), c0.green + f * (c1.green - c0.green),
                    c0.blue + f * (c1.blue - c0.blue), 1.0};
    } else {
      night = twilight[kTwilightEntries - 1];
    }
    colour = Color{w * colour.red + (1.0 - w) * night.red, w * colour.green + (1.0 - w) * night.green,
                   w * colour.blue + (1.0 - w) * night.blue, 1.0};
  }
  // Hue, saturation and gamma act on the blended colour, so day and night are adjusted alike.
  Color result = AdjustColor(colour, settings.skyHue, settings.skySaturation, settings.skyGamma);
  result.alpha = 1.0;
  return result;
}

}  // namespace QEL
