#pragma once
// The daylight model of the sky environment: the sun's place for a date, time and place on
// Earth, the sun's colour through the atmosphere, and the sky's colour in every direction
// (Perez distributions driven by turbidity, turned into colours through the daylight
// spectrum and the 10-degree colour-matching functions). Below the horizon the sun fades
// into a table of twilight colours. The three update steps run on one thread; radiance
// only reads the state, so any number of callers may sample it between updates.
#include <cstdint>

#include "library/core/Color.h"
#include "library/core/Vector.h"

namespace QEL {

// A sampled spectrum: the value at a wavelength in nanometres.
class SpectrumData {
 public:
  virtual ~SpectrumData() = default;
  virtual double GetValue(double wavelength) const = 0;
};

// Points at any wavelengths, ascending; linear between them, 0 outside.
class SpectrumIrregular : public SpectrumData {
 public:
  static constexpr std::int32_t kMaximumPoints = 256;

  // Keeps at most kMaximumPoints of the points.
  void Set(const double* pointWavelengths, const double* pointValues, std::int32_t pointCount);
  double GetValue(double wavelength) const override;
  std::int32_t GetCount() const { return count; }

 private:
  double wavelengths[kMaximumPoints] = {};
  double values[kMaximumPoints] = {};
  std::int32_t count = 0;
};

// What the model reads of the sky's attributes; the defaults are the attribute template's.
struct SkySettings {
  double latitude = 47.5872;
  double longitude = -122.0456;
  std::int32_t timeZone = -8;
  std::int32_t month = 6;
  std::int32_t day = 21;
  std::int32_t hour = 12;
  std::int32_t minute = 0;
  std::int32_t second = 0;
  double turbidity = 2.0;
  double ozone = 0.4;
  bool enableSky = true;
  bool skyHorizon = false;
  bool enableSun = true;
  double skyChromaticity = 1.0;
  double skyIntensityDay = 1.0;
  double skyIntensityNight = 1.0;
  double skyGamma = 2.2;
  double skyHue = 0.0;
  double skySaturation = 1.0;
  double sunIntensity = 1.0;
  double sunGamma = 2.2;
  double sunHue = 0.0;
  double sunSaturation = 1.0;
};

class SkyState {
 public:
  static constexpr std::int32_t kSamples = 100;
  static constexpr std::int32_t kTwilightEntries = 90;
  // 1 / the sum of the luminance matching function over the samples.
  static constexpr double kNormalisation = 0.04285952584677994;

  // Fills the spectral tables.
  SkyState();

  // Copies the settings: degrees become radians, the date the day of the year and the time
  // the hour in universal time. A non-finite latitude, longitude or turbidity and an
  // ozone that is not finite read as the defaults, so sun and sky stay finite.
  void UpdateInputs(const SkySettings& settings);
  // Sun position and colour, zenith values and the Perez coefficients.
  void UpdateSunAndCoefficients();
  void UpdateTwilightTable();
  // The colour seen at a zenith angle and an azimuth, radians; alpha 1.
  Color GetRadiance(double theta, double phi) const;
  // The chromaticity x, y and the luminance Y the model gives a direction, in x, y and z.
  Vector GetSkyValues(double theta, double phi) const;

  // Day of the year without leap years; months outside 1-12 count as the nearest.
  static std::int32_t DayOfYear(std::int32_t month, std::int32_t day);
  // The sun's direction (y up) for latitude and longitude in radians, a day of the year and
  // an hour in universal time; zenith angle and azimuth when asked for.
  static Vector SunDirection(double latitude, double longitude, double dayOfYear, double hour,
                             double* zenith = nullptr, double* azimuth = nullptr);
  static double ZenithLuminance(double turbidity, double theta);
  // Blend of the sun below the horizon: 1 down to 90 degrees, 0 past 99.
  static double TwilightWeight(double sunZenith);
  // Hue shift in degrees, saturation factor and gamma; the colour itself, bit for bit, for
  // 0, 1 and 1.
  static Color AdjustColor(const Color& color, double hueShift, double saturation, double gamma);

  const SkySettings& GetSettings() const { return settings; }
  double GetLatitude() const { return latitude; }
  double GetLongitude() const { return longitude; }
  double GetDayOfYear() const { return dayOfYear; }
  double GetHour() const { return hour; }
  double GetSunZenith() const { return sunZenith; }
  double GetSunAzimuth() const { return sunAzimuth; }
  const Vector& GetSunDirection() const { return sunDirection; }
  const Color& GetSunColor() const { return sunColor; }
  double GetZenithLuminanceAtSun() const { return zenithLuminanceSun; }
  double GetZenithLuminance() const { return zenithLuminance; }
  double GetZenithX() const { return zenithX; }
  double GetZenithY() const { return zenithY; }
  const Color& GetTwilight(std::int32_t index) const { return twilight[index]; }
  // The sun's spectrum through the atmosphere as UpdateSunAndCoefficients found it.
  double GetSunSpectrum(std::int32_t sample) const { return sunSpectrum[sample]; }
  double GetSolar(std::int32_t sample) const { return solar[sample]; }
  double GetLuminanceMatching(std::int32_t sample) const { return yBar[sample]; }
  double GetDaylightBasis(std::int32_t component, std::int32_t sample) const;
  // The colour of a spectrum of kSamples values through the matrices blended by b;
  // negative channels become 0.
  Color SpectrumToColor(const double* spectrum, double blend) const;
  // The daylight colour of a chromaticity and a luminance, not clamped.
  Color SkyColor(double x, double y, double luminance, double blend) const;
  // The Perez function with exponents of 100 or more standing for 1e14.
  static double Perez(const double coefficients[5], double theta, double gamma);

 private:
  double Distribution(const double coefficients[5], double theta, double gamma, double zenithValue) const;

  SkySettings settings;
  double latitude = 0.0;
  double longitude = 0.0;
  double dayOfYear = 0.0;
  double hour = 0.0;
  double turbidity = 2.0;
  double ozone = 0.4;

  double sunZenith = 0.0;
  double sunAzimuth = 0.0;
  Vector sunDirection;
  Color sunColor;
  double zenithLuminanceSun = 0.0;
  double zenithLuminance = 0.0;
  double zenithX = 0.0;
  double zenithY = 0.0;
  double perezY[5] = {};
  double perezX[5] = {};
  double perezSmallY[5] = {};
  Color twilight[kTwilightEntries];

  double s0[kSamples] = {};
  double s1[kSamples] = {};
  double s2[kSamples] = {};
  double solar[kSamples] = {};
  double sunSpectrum[kSamples] = {};
  double xBar[kSamples] = {};
  double yBar[kSamples] = {};
  double zBar[kSamples] = {};
  SpectrumIrregular ozoneAbsorption;
  SpectrumIrregular gasAbsorption;
  SpectrumIrregular waterAbsorption;
};

}  // namespace QEL
