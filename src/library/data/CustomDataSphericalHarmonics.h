#pragma once
// Nine colour coefficients of bands 0 to 2 that light a scene from its environment, the
// real spherical-harmonic basis, and the projection of an environment onto the nine.
// Coefficient k = l (l + 1) + m; only red, green and blue carry light.
#include <cstdint>

#include "library/core/Array.h"
#include "library/core/Color.h"
#include "library/core/Vector.h"
#include "library/data/CustomData.h"

namespace QEL {

class DataContainer;

class CustomDataSphericalHarmonics : public CustomData {
 public:
  static constexpr std::int32_t kClassId = 0x2900;
  static constexpr std::int32_t kCount = 9;

  static CustomData* Create();

  String GetClassName() const override;
  std::int32_t GetClassId() const override { return kClassId; }
  // The nine coefficients as four doubles each, 288 bytes.
  bool Write(MemoryStream& stream) const override;
  bool Read(MemoryStream& stream) override;
  void CopyFrom(const CustomData& source) override;
  CustomData* Clone() const override;
  // Red, green and blue of every coefficient; alpha stays.
  virtual void Scale(double factor);

  Color& operator[](std::int32_t index) { return coefficients[index]; }
  const Color& operator[](std::int32_t index) const { return coefficients[index]; }

 private:
  Color coefficients[kCount];
};

// What the projection needs of an environment: its colour at texture coordinates.
class EnvironmentSampler {
 public:
  virtual ~EnvironmentSampler() = default;
  virtual Color SampleEnvironment(double u, double v, double du, double dv, bool pointSampling) = 0;
};

// Attributes of the environment's harmonics group.
constexpr std::int32_t kHarmonicsComputeId = 0x3210;
constexpr std::int32_t kHarmonicsIntensityId = 0x3220;

// Y(l, m) at a unit direction; orders outside -l..l give 0.
double SHBasis(std::int32_t l, std::int32_t m, const Vector& direction);
double SHBasisAngles(std::int32_t l, std::int32_t m, double phi, double theta);
double SHBasisGeneral(std::int32_t l, std::int32_t m, double phi, double theta);
double Factorial(std::int32_t n);
double DoubleFactorial(std::int32_t n);
double AssociatedLegendre(std::int32_t l, std::int32_t m, double x);

// Projects the environment onto the target's nine coefficients. out receives the nine
// unscaled sums; with applyIntensity the target is scaled by the harmonics intensity.
// A null group reads as compute off.
void ComputeEnvironmentSH(CustomDataSphericalHarmonics& target, Array<Vector>& out, const DataContainer* harmonics,
                          EnvironmentSampler& environment, bool applyIntensity);

}  // namespace QEL
