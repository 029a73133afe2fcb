/*
 * Checks how a light node's settings become the D3D11LightData record, and how shadow resolutions
 * are looked up. The fixture attaches a hand-made attribute tree to a node; tests change its 0x200
 * group, call Build to run Rebuild, then read the record. Neither the light nor the tests use a
 * device, as the engine pointer is null. The document supplies only the shadow resolutions, which
 * determine the texel size for planar and cube shadows.
 */
#include "library/d3d/d3d11/D3D11Light.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>

#include "library/core/Color.h"
#include "library/d3d/d3d11/D3D11ShadowArray.h"
#include "library/data/DataContainer.h"
#include "library/data/DocumentInterface.h"
#include "library/nodes/Node.h"

namespace QEL {
namespace {

// The smallest document Rebuild can work with: its attributes are public so that tests can set
// resolutions directly, and the other getters return null.
class SettingsDocument : public Document {
 public:
  ClassLibrary* GetClassLibrary() override { return nullptr; }
  ManagerHistory* GetHistory() override { return nullptr; }
  DataContainer* GetAttributes() override { return &attributes; }
  String GetClassName() const override { return u"SettingsDocument"; }
  DataContainer attributes{u"", 0};
};

// A light node with its own group; the world matrix moves it to (1, 2, 3) and turns its +z
// axis onto -y.
class LightFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // Two groups go into the tree: 0x100 for the node's placement and 0x200 for the light's
    // settings. The fixture keeps a pointer to the second and deletes neither.
    auto* nodeGroup = new DataContainer(u"", 0x100);
    world.SetRotationX(90.0);
    world.m[0][3] = 1.0;
    world.m[1][3] = 2.0;
    world.m[2][3] = 3.0;
    nodeGroup->SetMatrix(Node::kWorldMatrixId, world);
    // The position is stored a second time beside the matrix, so it has to match the last column
    // set above.
    nodeGroup->SetVector(Node::kWorldPositionId, Vector{1.0, 2.0, 3.0, 1.0});
    tree.SetContainer(0x100, nodeGroup);
    own = new DataContainer(u"", 0x200);
    tree.SetContainer(0x200, own);
    node.SetAttributeTree(&tree);
    // The defaults describe a spot light of intensity 2, with a full cone of 30 degrees and a full
    // penumbra of 45.
    own->SetInt32(D3D11Light::kTypeId, 2);
    own->SetColor(D3D11Light::kColorId, Color{0.5, 0.25, 1.0, 1.0});
    own->SetFloat64(D3D11Light::kIntensityId, 2.0);
    own->SetFloat64(D3D11Light::kMaxRangeId, 50.0);
    own->SetFloat64(D3D11Light::kConeAngleId, 30.0);
    own->SetFloat64(D3D11Light::kPenumbraAngleId, 45.0);
  }
  // Detaches the tree so that the node holds no pointer to it while the members are destroyed.
  void TearDown() override { node.SetAttributeTree(nullptr); }

  // Returns a reference to the light's record, so finish reading it before calling Build again.
  const D3D11LightData& Build() {
    light.Rebuild(&document);
    return light.GetRecord();
  }

  Matrix world = Matrix::Identity();
  DataContainer tree{u"", 0};
  DataContainer* own = nullptr;
  Node node;
  SettingsDocument document;
  // Declared after node, whose address it takes, and so destroyed before it.
  D3D11Light light{nullptr, &node};
};

TEST_F(LightFixture, SpotConeCosinesAndPlacement) {
  const D3D11LightData& r = Build();
  EXPECT_EQ(r.type, 2);
  // The settings are full angles and the record wants half angles: 30 degrees gives cos 15 =
  // 0.9659 and 45 gives cos 22.5 = 0.9239.
  EXPECT_FLOAT_EQ(r.cosInner, static_cast<float>(std::cos(15.0 * std::numbers::pi / 180.0)));
  EXPECT_FLOAT_EQ(r.cosOuter, static_cast<float>(std::cos(22.5 * std::numbers::pi / 180.0)));
  // Reads the raw bytes to pin the cosines to offsets 84 and 88; moving a field before them breaks
  // this.
  std::uint8_t bytes[kLightRecordSize];
  std::memcpy(bytes, &r, sizeof bytes);
  float at84 = 0, at88 = 0;
  std::memcpy(&at84, bytes + 84, 4);
  std::memcpy(&at88, bytes + 88, 4);
  EXPECT_EQ(at84, r.cosInner);
  EXPECT_EQ(at88, r.cosOuter);
  EXPECT_FLOAT_EQ(r.position[1], 2.0f);
  // The record holds the negated world +z, here on the y axis.
  EXPECT_NEAR(std::fabs(world.m[1][2]), 1.0, 1e-9);
  EXPECT_NEAR(r.direction[0], 0.0f, 1e-6);
  EXPECT_NEAR(r.direction[1], -world.m[1][2], 1e-6);
  EXPECT_NEAR(r.direction[2], 0.0f, 1e-6);
  EXPECT_EQ(r.noOverexposure, 1);
  // Spot and point lights carry the intensity in the attenuation, not in the colour.
  EXPECT_FLOAT_EQ(r.diffuse[0], 0.5f);
  // The attenuation is the reciprocal of the intensity, 1 / 2.
  EXPECT_FLOAT_EQ(r.attenuation[0], 0.5f);
}

TEST_F(LightFixture, PenumbraInsideTheConeKeepsTheOuterCosineBelowTheInner) {
  // Half of 10 degrees gives cos 5 = 0.9962, above the inner 0.9659, so the outer cosine is set
  // just below the inner one, at 0.9649.
  own->SetFloat64(D3D11Light::kPenumbraAngleId, 10.0);
  const D3D11LightData& r = Build();
  EXPECT_FLOAT_EQ(r.cosOuter, r.cosInner - 0.001f);
}

TEST_F(LightFixture, AttenuationByDecayAndModel) {
  const struct {
    std::int32_t decay;
    bool model;
    // Without the model, 1 / intensity = 0.5 goes into the term the decay selects. With it and a
    // fade distance of 4, the constant term is 0.125, and decay 1 adds 0.125 / 4 and decay 2 adds
    // 0.125 / 16. At distance 4 either sum reaches 0.25, twice the constant term.
    float k[3];
  } cases[] = {
      {0, false, {0.5f, 0, 0}},      {1, false, {0, 0.5f, 0}},          {2, false, {0, 0, 0.5f}},
      {0, true, {0.125f, 0, 0}},     {1, true, {0.125f, 0.03125f, 0}},  {2, true, {0.125f, 0, 0.0078125f}},
  };
  own->SetFloat64(D3D11Light::kFadeDistanceId, 4.0);
  for (const auto& c : cases) {
    own->SetInt32(D3D11Light::kDecayTypeId, c.decay);
    own->SetBool(D3D11Light::kFadeDistanceModelId, c.model);
    const D3D11LightData& r = Build();
    for (std::int32_t i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(r.attenuation[i], c.k[i]) << c.decay << c.model << i;
  }
}

TEST_F(LightFixture, DirectionalColourCarriesTheIntensity) {
  own->SetInt32(D3D11Light::kTypeId, 3);
  const D3D11LightData& r = Build();
  // Red 0.5 * 2 = 1 and blue 1 * 2 = 2, so the colour isn't limited to 1.
  EXPECT_FLOAT_EQ(r.diffuse[0], 1.0f);
  EXPECT_FLOAT_EQ(r.specular[2], 2.0f);
}

TEST_F(LightFixture, ShadowKindsAndMatricesByType) {
  own->SetBool(D3D11Light::kEnableShadowsId, true);
  own->SetBool(D3D11Light::kShadowMapEnabledId, true);
  own->SetInt32(D3D11Light::kTypeId, 1);
  EXPECT_EQ(Build().shadowKind, D3D11LightData::ShadowCube);
  EXPECT_EQ(light.GetRequestedShadowKind(), D3D11LightData::ShadowCube);
  own->SetInt32(D3D11Light::kTypeId, 2);
  const D3D11LightData& spot = Build();
  EXPECT_EQ(spot.shadowKind, D3D11LightData::ShadowPlanar);
  // The spot's projection opens by the penumbra: tan(22.5 degrees) scales x by 1 / 0.4142.
  const Matrix& pv = light.GetShadowViewProjection();
  // Rotation rows have length 1, so the length of the first row without its translation is the
  // projection's x scale, about 2.4142.
  double rowX = std::hypot(std::hypot(pv.m[0][0], pv.m[0][1]), pv.m[0][2]);
  EXPECT_NEAR(rowX, 1.0 / std::tan(22.5 * std::numbers::pi / 180.0), 1e-6);
  // The record's matrix is the float32 product of the same two matrices.
  EXPECT_NEAR(spot.shadowViewProjection[0], pv.m[0][0], 1e-5);
  // Element 7 is row 1, column 3, which shows that the record is stored row by row.
  EXPECT_NEAR(spot.shadowViewProjection[7], pv.m[1][3], 1e-4);
  // Without both switches there is no shadow.
  own->SetBool(D3D11Light::kShadowMapEnabledId, false);
  EXPECT_EQ(Build().shadowKind, D3D11LightData::ShadowNone);
}

TEST_F(LightFixture, FilterPatternsAndTexelSizes) {
  // A setting of n selects a grid of n + 2 samples a side: 0 gives 2 * 2 = 4 samples and 14 gives
  // 16 * 16 = 256.
  own->SetInt32(D3D11Light::kFilterSearchId, 0);
  own->SetInt32(D3D11Light::kFilterSamplesId, 14);
  own->SetFloat64(D3D11Light::kFilterSizeId, 3.0);
  const D3D11LightData& r = Build();
  EXPECT_EQ(r.searchSide, 2);
  EXPECT_EQ(r.filterSide, 16);
  EXPECT_EQ(r.searchSamples, 4);
  EXPECT_EQ(r.filterSamples, 256);
  EXPECT_EQ(r.searchPattern, 0);
  // The patterns follow one another by size, so side 16 starts after sides 2 to 15: 4 + 9 + ... +
  // 225 = 1239 samples.
  EXPECT_EQ(r.filterPattern, 1239);
  // The centre of the first of 16 equal cells across -1 to 1, which is -0.9375.
  EXPECT_FLOAT_EQ(r.filterStart, 2.0f / 16 * 0.5f - 1.0f);
  // Filter type 0 has no filter size.
  EXPECT_EQ(r.filterSize, 0.0f);
  own->SetInt32(D3D11Light::kFilterTypeId, 1);
  // The size of 3 is stored as a tenth of itself.
  EXPECT_FLOAT_EQ(Build().filterSize, 0.3f);

  // Planar shadows filter in texels of the planar maps, cube shadows in those of the cubes.
  document.attributes.SetInt32(D3D11ShadowArray::kPlanarResolutionId, 2);
  document.attributes.SetInt32(D3D11ShadowArray::kCubeResolutionId, 5);
  own->SetBool(D3D11Light::kEnableShadowsId, true);
  own->SetBool(D3D11Light::kShadowMapEnabledId, true);
  EXPECT_FLOAT_EQ(Build().texelSize, 4.0f / 256);
  own->SetInt32(D3D11Light::kTypeId, 1);
  EXPECT_FLOAT_EQ(Build().texelSize, 4.0f / 2048);
}

TEST_F(LightFixture, TypeZeroAndMissingNodes) {
  own->SetInt32(D3D11Light::kTypeId, 0);
  const D3D11LightData& r = Build();
  EXPECT_EQ(r.type, 0);
  // The maximum range of 50 from SetUp is ignored for type 0.
  EXPECT_EQ(r.range, 0.0f);
  D3D11Light orphan(nullptr, nullptr);
  EXPECT_FALSE(orphan.Rebuild(&document));
}

TEST(D3D11ShadowArrayTest, ResolutionsAndDocumentSettings) {
  // Each index doubles the size, starting at 64; an index outside 0 to 6 falls back to 512.
  const std::int32_t texels[] = {64, 128, 256, 512, 1024, 2048, 4096};
  for (std::int32_t i = 0; i < 7; ++i) EXPECT_EQ(D3D11ShadowArray::GetTexels(i), texels[i]);
  EXPECT_EQ(D3D11ShadowArray::GetTexels(-1), 512);
  EXPECT_EQ(D3D11ShadowArray::GetTexels(7), 512);
  SettingsDocument document;
  // The flag selects cube shadows. With nothing set, planar maps use index 4, or 1024 texels, and
  // cubes index 3, or 512; a null document gives the same cube default.
  EXPECT_EQ(D3D11ShadowArray::GetDocumentResolution(&document, false), 4);
  EXPECT_EQ(D3D11ShadowArray::GetDocumentResolution(&document, true), 3);
  EXPECT_EQ(D3D11ShadowArray::GetDocumentResolution(nullptr, true), 3);
  document.attributes.SetInt32(D3D11ShadowArray::kCubeResolutionId, 9);
  // The cube index is capped at 5, so 9 yields 2048 texels and not the 512 of an unknown index.
  EXPECT_EQ(D3D11ShadowArray::GetDocumentResolution(&document, true), 5);
}

}  // namespace
}  // namespace QEL
