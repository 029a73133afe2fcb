/*
 * Projects an environment onto nine colour coefficients and evaluates the basis functions behind
 * that. ComputeEnvironmentSH walks a grid of 256 by 512 directions, samples the environment at
 * each, weights the colour by SHBasisAngles and the cell's area, and copies the nine sums into the
 * target. Bands 0 to 4 come from the closed forms in SHBasis; higher ones go through
 * SHBasisGeneral, which builds on AssociatedLegendre and the factorials.
 */
#include "library/data/CustomDataSphericalHarmonics.h"

#include <cmath>
#include <new>
#include <numbers>

#include "library/core/MemoryStream.h"
#include "library/data/DataContainer.h"

namespace QEL {

namespace {

constexpr double kFourPi = 12.566370614359172;
constexpr std::int32_t kRows = 256;
constexpr std::int32_t kColumns = 512;

constexpr double kFactorials[16] = {1.0,       1.0,        2.0,         6.0,          24.0,          120.0,
                                    720.0,     5040.0,     40320.0,     362880.0,     3628800.0,     39916800.0,
                                    479001600.0, 6227020800.0, 87178291200.0, 1307674368000.0};
constexpr double kDoubleFactorials[16] = {1,    1,    2,     3,     8,      15,     48,      105,
                                          384,  945,  3840,  10395, 46080,  135135, 645120,  2027025};

}  // namespace

CustomData* CustomDataSphericalHarmonics::Create() { return new (std::nothrow) CustomDataSphericalHarmonics; }

String CustomDataSphericalHarmonics::GetClassName() const { return u"CustomDataSphericalHarmonics"; }

bool CustomDataSphericalHarmonics::Write(MemoryStream& stream) const {
  bool ok = true;
  for (const Color& c : coefficients) ok = c.Write(stream) && ok;
  return ok;
}

bool CustomDataSphericalHarmonics::Read(MemoryStream& stream) {
  for (Color& c : coefficients) {
    if (!c.Read(stream)) return false;
  }
  return true;
}

void CustomDataSphericalHarmonics::CopyFrom(const CustomData& source) {
  if (&source == this || source.GetClassId() != kClassId) return;
  const auto& other = static_cast<const CustomDataSphericalHarmonics&>(source);
  for (std::int32_t i = 0; i < kCount; ++i) coefficients[i] = other.coefficients[i];
}

CustomData* CustomDataSphericalHarmonics::Clone() const {
  CustomData* copy = Create();
  if (copy) copy->CopyFrom(*this);
  return copy;
}

void CustomDataSphericalHarmonics::Scale(double factor) {
  for (Color& c : coefficients) {
    c.red *= factor;
    c.green *= factor;
    c.blue *= factor;
  }
}

// The table covers 0 to 15; larger arguments are multiplied out in double, which avoids integer
// overflow. Negative n gives 1.
double Factorial(std::int32_t n) {
  if (n < 16) return n < 0 ? 1.0 : kFactorials[n];
  double result = 1.0;
  for (std::int32_t i = 2; i <= n; ++i) result *= i;
  return result;
}

// Multiplies every second number from n down, so 5 gives 15 and 6 gives 48; negative n gives 1.
double DoubleFactorial(std::int32_t n) {
  if (n < 16) return n < 0 ? 1.0 : kDoubleFactorials[n];
  double result = 1.0;
  for (std::int32_t i = n; i > 1; i -= 2) result *= i;
  return result;
}

// Starts from the closed form for degree m, derives degree m + 1 from it, then climbs to l, each
// step using the two degrees below. For l = 2, m = 0, x = 0.5 the values are 1, 0.5 and (3 * 0.5 *
// 0.5 - 1) / 2 = -0.125. Needs m >= 0 and x in -1..1.
double AssociatedLegendre(std::int32_t l, std::int32_t m, double x) {
  double pmm = 1.0;
  if (m > 0) {
    // The sign alternates with m, which is why the odd orders in SHBasis carry a minus too.
    pmm = ((m & 1) ? -1.0 : 1.0) * DoubleFactorial(2 * m - 1) * std::pow(1.0 - x * x, m / 2.0);
  }
  if (l == m) return pmm;
  double pmm1 = x * (2 * m + 1) * pmm;
  if (l == m + 1) return pmm1;
  double pll = 0.0;
  for (std::int32_t k = m + 2; k <= l; ++k) {
    pll = ((2 * k - 1) * x * pmm1 - (k + m - 1) * pmm) / (k - m);
    pmm = pmm1;
    pmm1 = pll;
  }
  return pll;
}

double SHBasisGeneral(std::int32_t l, std::int32_t m, double phi, double theta) {
  const std::int32_t a = m < 0 ? -m : m;
  // Returning here keeps l - a from going negative, and also covers negative l.
  if (a > l) return 0.0;
  const double k = std::sqrt((2 * l + 1) * Factorial(l - a) / (kFourPi * Factorial(l + a)));
  const double c = std::cos(theta);
  if (m > 0) return std::sqrt(2.0) * k * std::cos(m * phi) * AssociatedLegendre(l, m, c);
  if (m < 0) return std::sqrt(2.0) * k * std::sin(a * phi) * AssociatedLegendre(l, a, c);
  return k * AssociatedLegendre(l, 0, c);
}

double SHBasis(std::int32_t l, std::int32_t m, const Vector& d) {
  const double x = d.x, y = d.y, z = d.z;
  const double x2 = x * x, y2 = y * y, z2 = z * z;
  switch (l) {
    case 0: return m == 0 ? 0.282095 : 0.0;
    case 1:
      switch (m) {
        case -1: return -0.488603 * y;
        case 0: return 0.488603 * z;
        case 1: return -0.488603 * x;
      }
      return 0.0;
    case 2:
      switch (m) {
        case -2: return 1.092548 * x * y;
        case -1: return -1.092548 * y * z;
        case 0: return 0.315392 * (2 * z2 - x2 - y2);
        case 1: return -1.092548 * x * z;
        case 2: return 0.546274 * (x2 - y2);
      }
      return 0.0;
    case 3:
      switch (m) {
        case -3: return -0.590044 * y * (3 * x2 - y2);
        case -2: return 2.890611 * x * y * z;
        case -1: return -0.457046 * y * (4 * z2 - x2 - y2);
        case 0: return 0.373176 * z * (2 * z2 - 3 * x2 - 3 * y2);
        case 1: return -0.457046 * x * (4 * z2 - x2 - y2);
        case 2: return 1.445306 * z * (x2 - y2);
        case 3: return -0.590044 * x * (x2 - 3 * y2);
      }
      return 0.0;
    // Several forms in this band replace x2 + y2 + z2 by 1, so they hold for unit directions only.
    case 4:
      switch (m) {
        case -4: return 2.503343 * x * y * (x2 - y2);
        case -3: return -1.770131 * y * z * (3 * x2 - y2);
        case -2: return 0.946175 * x * y * (7 * z2 - 1);
        case -1: return -0.669047 * y * z * (7 * z2 - 3);
        case 0: return 0.105786 * (35 * z2 * z2 - 30 * z2 + 3);
        case 1: return -0.669047 * x * z * (7 * z2 - 3);
        case 2: return 0.473087 * (x2 - y2) * (7 * z2 - 1);
        case 3: return -1.770131 * x * z * (x2 - 3 * y2);
        case 4: return 0.625836 * (x2 * (x2 - 3 * y2) - y2 * (3 * x2 - y2));
      }
      return 0.0;
    default: break;
  }
  if (l < 0) return 0.0;
  // Rounding can push z of a unit vector just past 1, where acos would give NaN.
  const double clamped = z < -1.0 ? -1.0 : (z > 1.0 ? 1.0 : z);
  return SHBasisGeneral(l, m, std::atan2(y, x), std::acos(clamped));
}

double SHBasisAngles(std::int32_t l, std::int32_t m, double phi, double theta) {
  if (l > 4) return SHBasisGeneral(l, m, phi, theta);
  const double s = std::sin(theta);
  // Has unit length for any angles, with y = -cos(theta): theta 0 points along -y, and phi 0 at
  // theta pi / 2 along -x.
  const Vector direction{-std::cos(phi) * s, -std::cos(theta), std::sin(phi) * s, 0.0};
  return SHBasis(l, m, direction);
}

void ComputeEnvironmentSH(CustomDataSphericalHarmonics& target, Array<Vector>& out, const DataContainer* harmonics,
                          EnvironmentSampler& environment, bool applyIntensity) {
  out.Clear();
  out.Reserve(CustomDataSphericalHarmonics::kCount);
  for (std::int32_t k = 0; k < CustomDataSphericalHarmonics::kCount; ++k) out.Add(Vector{});
  const double intensity = harmonics ? harmonics->GetFloat64(kHarmonicsIntensityId) : 0.0;
  const bool compute = harmonics && harmonics->GetBool(kHarmonicsComputeId);
  // The sums below index all nine entries, so a shorter list skips the projection.
  if (compute && intensity > 0.0 && out.GetCount() == CustomDataSphericalHarmonics::kCount) {
    for (std::int32_t i = 0; i < kRows; ++i) {
      const double theta = (i + 0.5) * std::numbers::pi / kRows;
      const double v = static_cast<double>(i) / kRows;
      // The cell's solid angle, sin(theta) * (pi / 256) * (2 pi / 512), divided by pi. The weights
      // add up to about 4 over the sphere, so a uniform white environment gives about 0.282095 * 4
      // = 1.128 in coefficient 0.
      const double weight = std::sin(theta) * std::numbers::pi / 65536.0;
      for (std::int32_t j = 0; j < kColumns; ++j) {
        const double u = static_cast<double>(j) / kColumns;
        double phi = 3.0 * std::numbers::pi / 2.0 - (j + 0.5) * 2.0 * std::numbers::pi / kColumns;
        // Phi falls from just under 3 pi / 2 and turns negative from column 384 on, so a full turn
        // is added.
        if (phi < 0.0) phi += 2.0 * std::numbers::pi;
        if (phi > 2.0 * std::numbers::pi) phi -= 2.0 * std::numbers::pi;
        // u and v name the low corner of the cell, theta and phi its centre; the sizes 1/1024 and
        // 1/512 are half a cell.
        const Color c = environment.SampleEnvironment(u, v, 1.0 / 1024.0, 1.0 / 512.0, true);
        for (std::int32_t l = 0; l <= 2; ++l) {
          for (std::int32_t m = -l; m <= l; ++m) {
            const double basis = SHBasisAngles(l, m, phi, theta) * weight;
            // Band 0 lands at index 0, band 1 at 1 to 3 and band 2 at 4 to 8.
            Vector& sum = out[l * (l + 1) + m];
            sum.x += basis * c.red;
            sum.y += basis * c.green;
            sum.z += basis * c.blue;
          }
        }
      }
    }
  }
  for (std::int32_t k = 0; k < CustomDataSphericalHarmonics::kCount && k < out.GetCount(); ++k) {
    target[k] = Color{out[k].x, out[k].y, out[k].z, out[k].w};
  }
  if (applyIntensity) target.Scale(compute ? intensity : 0.0);
}

}  // namespace QEL
