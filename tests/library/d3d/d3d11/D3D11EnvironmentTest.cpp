/*
 * Checks how spherical harmonics become three 4x4 irradiance matrices, one per colour channel, and
 * how the sky sphere is laid out. The first tests call the static builders on plain arrays and
 * need no device; the fixture tests run a D3D11Environment on an initialised engine. Both halves
 * share one layout: the 48 floats BuildIrradianceMatrices writes are what ReadIrradiance copies
 * out of the 192-byte GPU buffer. The GPU tests hand a node its harmonics before calling Rebuild
 * or UpdateHarmonics, which carry them to that buffer.
 */
#include "library/d3d/d3d11/D3D11Environment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include "EngineFixture.h"
#include "library/d3d/d3d11/D3D11Buffers.h"
#include "library/d3d/d3d11/D3DRenderEvent.h"
#include "library/d3d/d3d11/GlobalConstantBlock.h"
#include "library/data/CustomDataSphericalHarmonics.h"
#include "library/data/DataContainer.h"
#include "library/shading/NodeEnvironment.h"
#include "library/shading/NodeEnvironmentProbe.h"
#include "platform/d3d11/D3D11.h"

namespace QEL {
namespace {

TEST(D3D11EnvironmentTest, ConstantBandGivesOnlyTheLastElement) {
  CustomDataSphericalHarmonics sh;
  sh[0] = Color{1, 1, 1, 1};
  float m[48];
  D3D11Environment::BuildIrradianceMatrices(&sh, m);
  for (std::int32_t c = 0; c < 3; ++c) {
    for (std::int32_t i = 0; i < 16; ++i) {
      // Element 15 is row 3, column 3, which multiplies 1 * 1 in the quadratic form, so a constant
      // band lights each normal equally.
      EXPECT_FLOAT_EQ(m[16 * c + i], i == 15 ? 0.886227f : 0.0f) << c << " " << i;
    }
  }
  // m still holds 0.886227 from the call above, so the zeros prove that null harmonics overwrite
  // the output instead of leaving it alone.
  D3D11Environment::BuildIrradianceMatrices(nullptr, m);
  for (float v : m) EXPECT_EQ(v, 0.0f);
}

TEST(D3D11EnvironmentTest, MatricesPlaceEveryCoefficientPerChannel) {
  // Coefficient k carries k + 1 in red, 10 (k + 1) in green and 100 (k + 1) in blue.
  CustomDataSphericalHarmonics sh;
  // Distinct values expose a swapped coefficient or channel, and the alpha of 7 would show if it
  // leaked into a matrix.
  for (std::int32_t k = 0; k < 9; ++k) sh[k] = Color{k + 1.0, 10.0 * (k + 1), 100.0 * (k + 1), 7.0};
  float m[48];
  D3D11Environment::BuildIrradianceMatrices(&sh, m);
  const double c1 = 0.429043, c2 = 0.511664, c3 = 0.743125, c4 = 0.886227, c5 = 0.247708;
  // Odd orders enter negated: the stored ones follow the project's signed basis.
  const double L00 = 1, L1m1 = -2, L10 = 3, L11 = -4, L2m2 = 5, L2m1 = -6, L20 = 7, L21 = -8, L22 = 9;
  // The matrix is symmetric, so each off-diagonal product appears twice. The corner mixes two
  // bands: 0.886227 * 1 - 0.247708 * 7 = -0.847729 in red, and 10 and 100 times that in green and
  // blue.
  const double expected[16] = {c1 * L22,  c1 * L2m2, c1 * L21,  c2 * L11,  c1 * L2m2, -c1 * L22,
                               c1 * L2m1, c2 * L1m1, c1 * L21,  c1 * L2m1, c3 * L20,  c2 * L10,
                               c2 * L11,  c2 * L1m1, c2 * L10,  c4 * L00 - c5 * L20};
  const double scale[3] = {1, 10, 100};
  for (std::int32_t c = 0; c < 3; ++c) {
    for (std::int32_t i = 0; i < 16; ++i) {
      EXPECT_NEAR(m[16 * c + i], expected[i] * scale[c], 1e-4 * scale[c]) << c << " " << i;
    }
  }
}

// Bright where the projection's direction points to +x, dark elsewhere.
class LightFromPlusX : public EnvironmentSampler {
 public:
  // x > 0.5 is a cone reaching 60 degrees from +x. At u = 0.25, v = 0.5 phi is pi and theta pi /
  // 2, so x = 1 and the sample is white; at u = 0.75 phi is 0, x = -1 and it is black.
  Color SampleEnvironment(double u, double v, double, double, bool) override {
    const double theta = v * std::numbers::pi;
    const double phi = 1.5 * std::numbers::pi - u * 2.0 * std::numbers::pi;
    const double x = -std::cos(phi) * std::sin(theta);
    return x > 0.5 ? Color{1, 1, 1, 1} : Color{0, 0, 0, 1};
  }
};

// Evaluates n^T M n with n = (x, y, z, 1) on the 16 floats at m, here the red matrix. Opposite
// normals differ only through the linear band: between +x and -x the gap is 2 * (m[3] + m[12]).
double Irradiance(const float* m, double x, double y, double z) {
  const double n[4] = {x, y, z, 1};
  double e = 0;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) e += n[r] * m[4 * r + c] * n[c];
  return e;
}

TEST(D3D11EnvironmentTest, LightFromPlusXBrightensTheNormalFacingIt) {
  DataContainer harmonics(u"Harmonics", 0x3200);
  harmonics.SetBool(kHarmonicsComputeId, true);
  harmonics.SetFloat64(kHarmonicsIntensityId, 1.0);
  LightFromPlusX environment;
  CustomDataSphericalHarmonics sh;
  Array<Vector> sums;
  ComputeEnvironmentSH(sh, sums, &harmonics, environment, true);
  float m[48];
  D3D11Environment::BuildIrradianceMatrices(&sh, m);
  // A wrong sign on the x coefficient would swap these two values, which a test of brightness
  // alone could miss.
  const double towards = Irradiance(m, 1, 0, 0), away = Irradiance(m, -1, 0, 0);
  EXPECT_GT(towards, 0.0);
  EXPECT_GT(towards, away + 0.1) << "the +x normal faces the light";
  EXPECT_NEAR(Irradiance(m, 0, 1, 0), Irradiance(m, 0, -1, 0), 0.02) << "nothing favours y";
  EXPECT_NEAR(Irradiance(m, 0, 0, 1), Irradiance(m, 0, 0, -1), 0.02) << "nothing favours z";
}

TEST(D3D11EnvironmentTest, SkySphereTriangles) {
  Array<SkyVertex> v;
  ASSERT_TRUE(D3D11Environment::BuildSkySphere(v));
  // 36 rows of 72 cells: the two pole rows give 72 triangles each and the 34 between them 144
  // each, so 144 + 4896 = 5040 triangles or 15120 vertices.
  ASSERT_EQ(v.GetCount(), 15120);
  // The first cell is the pole triangle P(0, 0), P(1, 0), P(1, 1).
  EXPECT_FLOAT_EQ(v[0].y, 512.0f);
  EXPECT_FLOAT_EQ(v[1].v, 1.0f / 36.0f);
  EXPECT_FLOAT_EQ(v[2].u, 1.0f / 72.0f);
  // The second row starts after the 72 pole triangles with the quad P(1, 1), P(1, 0), P(2, 0).
  EXPECT_FLOAT_EQ(v[216].u, 1.0f / 72.0f);
  EXPECT_FLOAT_EQ(v[216].v, 1.0f / 36.0f);
  EXPECT_FLOAT_EQ(v[218].v, 2.0f / 36.0f);
  // 97 leaves remainder 1 when divided by 6, so successive samples fall on different corners of
  // the two-triangle cells.
  for (std::int32_t i = 0; i < v.GetCount(); i += 97) {
    EXPECT_NEAR(std::sqrt(v[i].x * v[i].x + v[i].y * v[i].y + v[i].z * v[i].z), 512.0, 1e-3) << i;
  }
  EXPECT_FLOAT_EQ(v[v.GetCount() - 1].y, -512.0f);
}

class EnvironmentGpuTest : public test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // A fatal failure here makes gtest skip the test body, so the tests can rely on an initialised
    // engine.
    ASSERT_TRUE(engine.InitCommon());
  }
  // Copies the irradiance buffer into a staging buffer the CPU may map. CopyResource needs equal
  // sizes, hence 192 bytes for 48 floats. The values start at -1, so a failed read can't pass for
  // a matrix of zeros.
  std::vector<float> ReadIrradiance(const D3D11Environment& environment) {
    ID3D11Buffer* buffer = environment.GetIrradiance()->GetBuffer();
    D3D11_BUFFER_DESC desc = {192, D3D11_USAGE_STAGING, 0, D3D11_CPU_ACCESS_READ, 0, 0};
    ID3D11Buffer* staging = nullptr;
    // ASSERT needs a function returning void, so this records the failure and the null check below
    // ends the read.
    EXPECT_GE(engine.GetDevice()->CreateBuffer(&desc, nullptr, &staging), 0);
    std::vector<float> values(48, -1.0f);
    if (!staging) return values;
    engine.GetContext()->CopyResource(staging, buffer);
    D3D11_MAPPED_SUBRESOURCE mapped{};
    if (engine.GetContext()->Map(staging, 0, D3D11_MAP_READ, 0, &mapped) >= 0) {
      std::memcpy(values.data(), mapped.pData, 192);
      engine.GetContext()->Unmap(staging, 0);
    }
    staging->Release();
    return values;
  }
  D3D11Engine engine{D3D11Engine::kRenderEngineId};
};

TEST_F(EnvironmentGpuTest, RebuildUploadsTheMatricesAndBuildsTheSkyButNotForProbes) {
  NodeEnvironment node;
  CustomDataSphericalHarmonics sh;
  sh[0] = Color{1, 1, 1, 1};
  node.SetHarmonics(&sh);
  D3D11Environment environment(&engine, &node);
  ASSERT_TRUE(environment.Rebuild(nullptr));
  EXPECT_TRUE(environment.IsBuilt());
  EXPECT_EQ(environment.GetSkyVertices().GetCount(), 15120);
  std::vector<float> m = ReadIrradiance(environment);
  for (std::int32_t i = 0; i < 48; ++i) EXPECT_FLOAT_EQ(m[i], i % 16 == 15 ? 0.886227f : 0.0f) << i;

  // A second update replaces the matrices in place.
  sh[0] = Color{0, 0, 0, 1};
  // Clearing sh[0] must remove the old 0.886227 corner. Coefficient 8 enters element 0 as +c1 and
  // element 5 as -c1, so green's 2 gives -2 * 0.429043 at m[16 + 5].
  sh[8] = Color{1, 2, 3, 1};
  node.SetHarmonics(&sh);
  ASSERT_TRUE(environment.UpdateHarmonics(nullptr));
  m = ReadIrradiance(environment);
  EXPECT_FLOAT_EQ(m[0], 0.429043f);
  EXPECT_FLOAT_EQ(m[16 + 5], -2 * 0.429043f);
  EXPECT_FLOAT_EQ(m[32 + 15], 0.0f);

  NodeEnvironmentProbe probe;
  D3D11Environment probeEnvironment(&engine, &probe);
  // A probe still gets an irradiance buffer, filled with zeros, but no sky vertices.
  ASSERT_TRUE(probeEnvironment.Rebuild(nullptr));
  EXPECT_EQ(probeEnvironment.GetSkyVertices().GetCount(), 0);
  for (float v : ReadIrradiance(probeEnvironment)) EXPECT_EQ(v, 0.0f);
}

// The sky's shader turns the sphere by the orientation in the constant block; drawing the
// sky must not depend on a material draw having put one there, nor keep another's.
TEST_F(EnvironmentGpuTest, DrawingTheSkyPutsItsOwnOrientationInTheConstantBlock) {
  NodeEnvironment node;
  D3D11Environment environment(&engine, &node);
  ASSERT_TRUE(environment.Rebuild(nullptr));
  std::uint8_t* block = engine.GetConstantBlock() + GlobalConstantBlock::kEnvironmentOrientation;
  float orientation[16];
  // 2 occurs nowhere in an identity matrix, so an element that Render fails to write is noticed.
  for (float& value : orientation) value = 2.0f;
  std::memcpy(block, orientation, sizeof orientation);
  RenderContext context;
  context.engine = &engine;
  environment.Render(context, 0);
  std::memcpy(orientation, block, sizeof orientation);
  // Indices 0, 5, 10 and 15 are the diagonal: a node without a rotation must yield the identity.
  for (std::int32_t i = 0; i < 16; ++i) EXPECT_EQ(orientation[i], i % 5 == 0 ? 1.0f : 0.0f) << i;
}

}  // namespace
}  // namespace QEL
