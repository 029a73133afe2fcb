/*
 * Checks what the universal material gives to rendering: the shader defines, the constant block
 * read by byte offset, and the colours computed on the processor. Attributes are written into the
 * material's container first, and each result comes from a later call that reads them. The defines
 * are taken from the attributes and the view's options when GetShaderDefinition is called, the
 * constants when FillConstantBlock is called. The processor shading needs CacheValues after an
 * edit, before a pixel is rendered or a shading method is called.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "../../nodes/NodeTestFixture.h"
#include "library/d3d/d3d11/ShaderDefinition.h"
#include "library/data/CustomDataView.h"
#include "library/data/Data.h"
#include "library/data/Link.h"
#include "library/shading/MaterialUniversal.h"
#include "library/shading/NodeEnvironment.h"
#include "library/shading/Texture.h"

namespace QEL {
namespace {

// Scales x, y and z to length 1 and sets w to 0. The vector must not have length zero, since the
// length is the divisor.
Vector Normalized3(const Vector& v) {
  const double l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  return Vector{v.x / l, v.y / l, v.z / l, 0.0};
}

// An environment of one colour everywhere.
class ConstantEnvironment : public NodeEnvironment {
 public:
  // White in all directions makes the expected harmonics and irradiance easy to work out by hand.
  Color SampleLatLong(double, double, double, double, bool) override { return Color{1.0, 1.0, 1.0, 1.0}; }
};

// Holds a scene, a view with the layer options on, and the material under test. Tests may replace
// the material through Make(), and the helpers then work on the new one.
class UniversalShading : public test::SceneTest {
 protected:
  void SetUp() override {
    // The static initialiser runs once per process although SetUp runs for each test.
    static const bool registered = [] {
      test::RegisterNodeClasses();
      RegisterClass(u"Material", u"Material", Material::kClassId, -1, Material::NewObject,
                    Material::BuildAttributeTemplate);
      RegisterClass(u"Texture", u"Texture", Texture::kClassId, -1, Texture::NewObject, Texture::BuildAttributeTemplate);
      RegisterClass(u"NodeEnvironment", u"Environment", NodeEnvironment::kClassId, -1, NodeEnvironment::NewObject,
                    NodeEnvironment::BuildAttributeTemplate);
      return RegisterClass(u"Material Universal", u"Material Universal", MaterialUniversal::kUniversalClassId, 0x6000,
                           MaterialUniversal::NewObject, MaterialUniversal::BuildAttributeTemplate);
    }();
    ASSERT_TRUE(registered);
    SceneTest::SetUp();
    ASSERT_TRUE(view.InitDefaultAttributes());
    // These are the view's options for layers. A layer's define needs its option as well as the
    // material's own switch: with 0x1220 off, D3D_GROUP_SPECULAR is off.
    for (std::int32_t id : {0x1220, 0x1230, 0x1240}) view.GetAttributes()->SetBool(id, true);
    material = Make();
  }
  MaterialUniversal* Make() {
    MaterialUniversal* made = MaterialUniversal::Create(&document);
    // A failed creation adds nothing to the library and returns null, which the tests assert
    // against.
    if (made) Library().AddObject(made, nullptr);
    return made;
  }
  NodeEnvironment* AddEnvironment() {
    BaseClass* object = CreateObjectOfClass(&document, nullptr, NodeEnvironment::kClassId);
    if (object) Library().AddObject(object, nullptr);
    return NodeEnvironment::FromObject(object);
  }
  std::int32_t AddTexture() {
    BaseClass* object = CreateObjectOfClass(&document, nullptr, Texture::kClassId);
    if (object) Library().AddObject(object, nullptr);
    // -1 is the id that links use for no target.
    return object ? object->GetObjectId() : -1;
  }
  DataContainer* Group() { return material->GetLevel2Attributes(); }
  // The names of the layer defines that are on.
  std::vector<std::string> On() {
    ShaderDefinition* table = material->GetShaderDefinition(&view);
    std::vector<std::string> on;
    // Entries 0 to 4 are the global defines, from D3D_GLOBAL_SHADOWS to
    // D3D_GLOBAL_ENVIRONMENT_MAP; the material's own begin at 5. A null table gives an empty list.
    for (std::int32_t i = 5; table && i < table->GetCount(); ++i) {
      if (table->GetDefine(i).value) on.push_back(table->GetDefine(i).name.ToUtf8());
    }
    return on;
  }
  // Builds the table anew through On(), so the answer reflects the attributes and options as they
  // are now.
  bool IsOn(const char* name) {
    for (const std::string& on : On()) {
      if (on == name) return true;
    }
    return false;
  }
  // Reads one float at a byte offset into the constants, as the shader sees them. Copying the
  // bytes avoids reading the structure through a pointer of another type. The offset must leave
  // four bytes before the end of the block.
  float At(std::int32_t offset) {
    float value;
    std::memcpy(&value, reinterpret_cast<const std::uint8_t*>(&material->GetMaterialConstants()) + offset, 4);
    return value;
  }

  CustomDataView view;
  MaterialUniversal* material = nullptr;
};

using Names = std::vector<std::string>;

TEST_F(UniversalShading, DefineTableOfANewMaterial) {
  ASSERT_NE(material, nullptr);
  EXPECT_EQ(On(), (Names{"D3D_GROUP_SPECULAR", "D3D_REFLECTANCE_BUMP_NORMAL"}));
  // The environment defines depend on the scene: one environment in the document turns both on
  // without an edit to the material.
  AddEnvironment();
  EXPECT_EQ(On(), (Names{"D3D_GROUP_SPECULAR", "D3D_ENVIRONMENT_DIFFUSE", "D3D_ENVIRONMENT_REFLECTANCE",
                         "D3D_REFLECTANCE_BUMP_NORMAL"}));
  ShaderDefinition* table = material->GetShaderDefinition(&view);
  ASSERT_EQ(table->GetCount(), 24);
  EXPECT_EQ(table->GetDefine(0).name, String(u"D3D_GLOBAL_SHADOWS"));
  EXPECT_EQ(table->GetDefine(4).name, String(u"D3D_GLOBAL_ENVIRONMENT_MAP"));
  EXPECT_EQ(table->GetDefine(5).name, String(u"D3D_GROUP_SPECULAR"));
  EXPECT_EQ(table->GetDefine(23).name, String(u"D3D_ALPHA_INV"));
  // A second request must find the material's entries already in the table; the count of 24 is 5
  // global and 19 layer defines.
  material->GetShaderDefinition(&view);
  EXPECT_EQ(table->GetCount(), 24) << "appended once";
  EXPECT_EQ(table->GetDefine(17).name, String(u"D3D_ENVIRONMENT_REFLECTANCE"));
}

TEST_F(UniversalShading, DefinesOfLayersWithoutEffectAreOff) {
  // One texture serves all cases, since they only link to its id.
  const std::int32_t texture = AddTexture();
  const struct {
    const char* what;
    void (*set)(DataContainer&, CustomDataView&, std::int32_t texture);
    const char* define;
    bool on;
  } cases[] = {
      {"specular option off", [](DataContainer&, CustomDataView& v, std::int32_t) { v.GetAttributes()->SetBool(0x1220, false); },
       "D3D_GROUP_SPECULAR", false},
      {"bump without texture", [](DataContainer& g, CustomDataView&, std::int32_t) { g.SetBool(0x3040, true); },
       "D3D_GROUP_BUMP", false},
      {"bump of strength 0",
       [](DataContainer& g, CustomDataView&, std::int32_t t) {
         g.SetBool(0x3040, true);
         g.GetLink(0x3700)->SetTarget(nullptr, t);
         // A linked texture is not enough; strength 0 leaves the layer without effect, so its
         // define stays off.
         g.SetFloat64(0x3710, 0.0);
       },
       "D3D_GROUP_BUMP", false},
      {"bump with texture",
       [](DataContainer& g, CustomDataView&, std::int32_t t) {
         g.SetBool(0x3040, true);
         g.GetLink(0x3700)->SetTarget(nullptr, t);
       },
       "D3D_GROUP_BUMP", true},
      {"alpha 1 not inverted", [](DataContainer& g, CustomDataView&, std::int32_t) { g.SetBool(0x3030, true); },
       "D3D_GROUP_ALPHA", false},
      {"alpha 0.999",
       [](DataContainer& g, CustomDataView&, std::int32_t) {
         g.SetBool(0x3030, true);
         // Just below 1 is enough to turn the define on, as the surface is no longer fully opaque.
         g.SetFloat64(0x3610, 0.999);
       },
       "D3D_GROUP_ALPHA", true},
      {"alpha 0 inverted",
       [](DataContainer& g, CustomDataView&, std::int32_t) {
         // Inverted, a multiplier of 0 counts as 1 - 0 = 1, which is opaque, so the layer has
         // nothing to do.
         g.SetBool(0x3030, true);
         g.SetFloat64(0x3610, 0.0);
         g.SetBool(0x3620, true);
       },
       "D3D_GROUP_ALPHA", false},
      {"alpha 1 inverted",
       [](DataContainer& g, CustomDataView&, std::int32_t) {
         // The multiplier keeps its default of 1, and inverted it counts as 1 - 1 = 0, fully
         // transparent.
         g.SetBool(0x3030, true);
         g.SetBool(0x3620, true);
       },
       "D3D_GROUP_ALPHA", true},
      {"fresnel strength 0", [](DataContainer& g, CustomDataView&, std::int32_t) { g.SetFloat64(0x35A0, 0.0); },
       "D3D_REFLECTANCE_FRESNEL", false},
      {"fresnel strength 0.5", [](DataContainer& g, CustomDataView&, std::int32_t) { g.SetFloat64(0x35A0, 0.5); },
       "D3D_REFLECTANCE_FRESNEL", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new material per case keeps one case's attributes out of the next.
    material = Make();
    ASSERT_NE(material, nullptr);
    // The view is shared by the cases, and the first one turns 0x1220 off, so the options are set
    // again.
    for (std::int32_t id : {0x1220, 0x1230, 0x1240}) view.GetAttributes()->SetBool(id, true);
    c.set(*Group(), view, texture);
    EXPECT_EQ(IsOn(c.define), c.on);
  }
}

// The value at offset 288 follows from the default index of refraction 1.3: ((1.3 - 1) / (1.3 +
// 1)) squared is 0.0170132, the reflectance when looking straight at the surface.
TEST_F(UniversalShading, ConstantBlockOfTheDefaults) {
  material->FillConstantBlock();
  const struct {
    std::int32_t offset;
    float value;
  } cases[] = {{192, 1},    {196, 1},    {204, 1},      {208, 0.5f}, {220, 1},  {224, 0.25f},
               {236, 1},    {240, 0.5f}, {252, 1},      {256, 1},    {260, 13.5f}, {264, 0},
               {268, 0},    {272, 1},    {276, 1},      {280, 0},    {284, 5},  {288, float(0.0170132325)},
               {292, 1},    {296, -0.2f}, {300, -0.2f}};
  for (const auto& c : cases) EXPECT_EQ(At(c.offset), c.value) << c.offset;
  // The first 192 bytes, 48 floats, hold the irradiance, which is zero because the scene has no
  // environment.
  for (std::int32_t offset = 0; offset < 192; offset += 4) EXPECT_EQ(At(offset), 0.0f) << offset;
}

TEST_F(UniversalShading, MipLevelsAndIrradianceOfTheEnvironments) {
  NodeEnvironment* reflection = AddEnvironment();
  reflection->GetLevel2Attributes()->SetInt32(NodeEnvironment::kMapSizeIndexId, 4);
  Group()->SetFloat64(MaterialUniversal::kReflectanceBlurrinessId, 10.0);
  Group()->SetInt32(MaterialUniversal::kPlanarResolutionId, 3);
  material->FillConstantBlock();
  // Both values are 0 in the block of the defaults. They are fractional levels and differ by
  // 1.5849625, which is log2(3).
  EXPECT_NEAR(At(264), 4.0931094f, 1e-6);
  EXPECT_NEAR(At(268), 2.5081469f, 1e-6);

  auto* white = new ConstantEnvironment;
  // Made with new instead of through the class registry, so the document, the initial attributes
  // and the entry in the library are supplied by hand.
  white->SetDocument(&document, nullptr);
  ASSERT_TRUE(white->Init());
  Library().AddObject(white, nullptr);
  white->ComputeHarmonics();
  // The constant harmonic is 0.282095. Integrated over the 4 pi of the sphere and divided by pi it
  // gives 1.12838 for white; the tolerance covers the numerical sum.
  EXPECT_NEAR((*white->GetHarmonics())[0].red, 1.128387, 1e-5);
  Group()->SetBool(MaterialUniversal::kDiffuseEnvironmentDefaultId, false);
  Group()->GetLink(MaterialUniversal::kDiffuseEnvironmentLinkId)->SetTarget(&document, white->GetObjectId());
  material->FillConstantBlock();
  for (std::int32_t offset = 0; offset < 192; offset += 4) {
    // The 192 bytes are three runs of 16 floats. A constant environment has no term that depends
    // on the normal, so only the last float of each run differs from zero, and it is close to 1.
    if (offset == 60 || offset == 124 || offset == 188) {
      EXPECT_NEAR(At(offset), 1.000009f, 1e-4) << offset;
    } else {
      EXPECT_LT(std::fabs(At(offset)), 1e-3f) << offset;
    }
  }
}

TEST_F(UniversalShading, PreviewsOfTheProcessorShading) {
  const double c = 0.5, p = 1 / 256.0;
  material->CacheValues();
  Color out = material->RenderPreviewPixel(c, c, p, p);
  EXPECT_NEAR(out.red, 0.53396, 1e-4);
  EXPECT_NEAR(out.green, 0.53396, 1e-4);
  EXPECT_NEAR(out.blue, 0.53396, 1e-4);
  Group()->SetBool(MaterialUniversal::kAlphaSwitchId, true);
  Group()->SetFloat64(MaterialUniversal::kAlphaMultiplierId, 0.0);
  // Without this call the shading would still use the values cached before the alpha edits.
  material->CacheValues();
  out = material->RenderPreviewPixel(c, c, p, p);
  // With alpha 0 nothing of the material is left in the pixel, so the background shows exactly.
  EXPECT_NEAR(out.red, 0.6, 1e-12) << "the checkerboard";
  ShadingPoint point;
  point.N = Vector{0, 0, -1, 0};
  EXPECT_EQ(material->ShadeLight(point, Color{}, Color{1, 1, 1, 1}, Vector{}, Vector{0, 0, -1, 0}).alpha, 0.0);
  // The inversion the effect applies: multiplier 0 inverted is opaque.
  Group()->SetBool(MaterialUniversal::kAlphaInvertId, true);
  material->CacheValues();
  EXPECT_EQ(material->GetAlpha(point), 1.0);
}

TEST_F(UniversalShading, ReflectanceScalesTheDiffuseTermAndFresnelFollowsTheAngle) {
  Group()->SetBool(MaterialUniversal::kReflectanceSwitchId, true);
  Group()->SetBool(MaterialUniversal::kSpecularSwitchId, false);
  material->CacheValues();
  ShadingPoint point;
  point.N = point.Ng = Vector{0, 0, -1, 0};
  point.V = Vector{0, 0, -1, 0};
  // Goes in as 1 and comes out as the share left for the diffuse term: the layer takes 0.5 and
  // leaves 0.5.
  double k = 1.0;
  const Color r = material->ShadeReflectance(point, &k);
  EXPECT_DOUBLE_EQ(k, 0.5);
  EXPECT_DOUBLE_EQ(r.red, 0.5);
  Group()->SetFloat64(MaterialUniversal::kFresnelStrengthId, 1.0);
  material->CacheValues();
  k = 1.0;
  const Color head = material->ShadeReflectance(point, &k);
  // Looking along the normal, Fresnel reduces the layer to 0.5 * 0.0170132 = 0.0085066.
  EXPECT_NEAR(head.red, 0.5 * 0.0170132325, 1e-9);
  // The cosine to the normal is about 0.0447, an angle of some 87 degrees, where the Fresnel
  // factor must exceed 0.7.
  point.V = Normalized3(Vector{0, 0.999, -0.0447, 0});
  const Color grazing = material->ShadeReflectance(point, &k);
  EXPECT_GT(grazing.red, 0.5 * 0.7) << "towards 1 at grazing angles";
}

// All three conditions must hold together. An intensity of 1e-8 counts as zero, so the threshold
// lies above it.
TEST_F(UniversalShading, PlanarReflectionNeedsTheLayerTheSwitchAndIntensity) {
  const struct {
    bool layer, planar;
    double intensity;
    bool needs;
  } cases[] = {{true, true, 1, true}, {false, true, 1, false}, {true, false, 1, false}, {true, true, 1e-8, false}};
  for (const auto& c : cases) {
    Group()->SetBool(MaterialUniversal::kReflectanceSwitchId, c.layer);
    Group()->SetBool(MaterialUniversal::kPlanarEnableId, c.planar);
    Group()->SetFloat64(MaterialUniversal::kPlanarIntensityId, c.intensity);
    EXPECT_EQ(material->NeedsPlanarReflection(), c.needs);
    EXPECT_EQ(material->UsesPlanarReflection(), c.needs);
  }
  EXPECT_EQ(material->GetTextureCount(), 9);
  // Slot 8 reports the material's own id. Slot 0 has no texture linked and slot 9 is past the end,
  // and both give -1.
  EXPECT_EQ(material->GetTextureObjectId(8), material->GetObjectId());
  EXPECT_EQ(material->GetTextureObjectId(0), -1);
  EXPECT_EQ(material->GetTextureObjectId(9), -1);
}

}  // namespace
}  // namespace QEL
