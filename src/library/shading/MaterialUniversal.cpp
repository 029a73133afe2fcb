/*
 * Shades a surface from layers (diffuse, specular, luminance, reflectance, alpha, bump and normal)
 * whose values and texture links sit in one level-2 attribute group. BuildAttributeTemplate
 * declares the values and Init adds the links and the gloss picture. The group then feeds two
 * paths: FillShaderDefines and FillConstantBlock prepare the effect, while CacheValues fills
 * cached, which ShadeLight and its helpers read instead of the attributes. Formulas such as the
 * glossiness exponent occur in both paths and have to change together. Edits arrive in
 * OnAttributesChanged; Evaluate refreshes the gloss picture and marks the planar reflection stale.
 */
#include "library/shading/MaterialUniversal.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <numbers>

#include "library/core/ClassIds.h"
#include "library/d3d/d3d11/ShaderDefinition.h"
#include "library/data/CustomDataSphericalHarmonics.h"
#include "library/data/CustomDataView.h"
#include "library/nodes/objects/NodeLight.h"
#include "library/shading/Texture.h"
#include "library/core/Messages.h"
#include "library/d3d/d3d11/D3DResource.h"
#include "library/data/AttributeTemplate.h"
#include "library/data/AttributeTemplateRegistry.h"
#include "library/data/ClassLibrary.h"
#include "library/data/ClassRegistry.h"
#include "library/data/Data.h"
#include "library/data/DataContainer.h"
#include "library/data/DocumentInterface.h"
#include "library/data/Link.h"
#include "library/gui/Dialog.h"
#include "library/image/Bitmap.h"
#include "library/shading/NodeEnvironment.h"

namespace QEL {

namespace {

constexpr std::int32_t kDiffuseSectionId = 0x3B00;
constexpr std::int32_t kReflectionEnvironmentSectionId = 0x3B10;
constexpr std::int32_t kPlanarSectionId = 0x3B20;
constexpr std::int32_t kFresnelSectionId = 0x3B30;

// One byte per collapsible section of the panel, in the order BuildDialog adds them. The dialog
// receives pointers to these bytes, so they are static, and every panel of this class shares them.
std::uint8_t collapsedSections[4] = {};

// The gate for most typed reads below: a missing group, a missing value and a value of another
// kind all come back as null, so callers need a single test before using the typed getter.
const Data* ValueOfKind(const DataContainer* group, std::int32_t id, std::int32_t kind) {
  const Data* value = group ? group->Find(id) : nullptr;
  return value && value->GetKind() == kind ? value : nullptr;
}

// Zero stands for a missing value here, not the default of the template.
double FloatOf(const DataContainer* group, std::int32_t id) {
  const Data* value = ValueOfKind(group, id, DataKindFloat64);
  return value ? value->GetFloat64() : 0.0;
}

// Rounds to the nearest byte: 0.4 becomes trunc(102.5) = 102 and 1.0 becomes 255. There is no
// clamping, so c has to lie in 0..1.
std::uint8_t Channel(float c) { return static_cast<std::uint8_t>(std::trunc(c * 255.0 + 0.5)); }

// FillShaderDefines addresses these by position: 0 to 5 are the layer switches, 6 to 10 the
// textures, 11 to 18 the environment, planar, reflectance and alpha options. Inserting or moving a
// name means renumbering the calls there.
constexpr const char16_t* kLayerDefines[] = {
    u"D3D_GROUP_SPECULAR",         u"D3D_GROUP_LUMINANCE",         u"D3D_GROUP_REFLECTANCE",
    u"D3D_GROUP_ALPHA",            u"D3D_GROUP_BUMP",              u"D3D_GROUP_NORMAL",
    u"D3D_TEXTURE_DIFFUSE",        u"D3D_TEXTURE_SPECULAR",        u"D3D_TEXTURE_LUMINANCE",
    u"D3D_TEXTURE_REFLECTANCE",    u"D3D_TEXTURE_ALPHA",           u"D3D_ENVIRONMENT_DIFFUSE",
    u"D3D_ENVIRONMENT_REFLECTANCE", u"D3D_PLANAR_REFLECTANCE",     u"D3D_REFLECTANCE_ADDITIVE",
    u"D3D_REFLECTANCE_BUMP_NORMAL", u"D3D_REFLECTANCE_FRESNEL",    u"D3D_REFLECTANCE_FRESNEL_INV",
    u"D3D_ALPHA_INV",
};

// Link ids by texture channel, 0 to 6, as GetTextureObjectId hands them out. The first five also
// pair with the texture defines at positions 6 to 10, so the order matters in two places.
constexpr std::int32_t kChannelLinks[] = {0x3110, 0x3210, 0x3310, 0x3410, 0x3600, 0x3700, 0x3800};

double Dot(const Vector& a, const Vector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// The length comes from x, y and z only; w is set to the given value. A zero vector stays zero
// instead of dividing by zero.
Vector Normalized(const Vector& v, double w) {
  const double length = std::sqrt(Dot(v, v));
  return length == 0.0 ? Vector{0.0, 0.0, 0.0, w} : Vector{v.x / length, v.y / length, v.z / length, w};
}

// Plain average of the three channels, used as a grey value for alpha and bump maps; alpha of the
// sample is ignored.
double Coverage(const Color& c) { return (c.red + c.green + c.blue) * 0.3333333; }

// Base-2 logarithm of the footprint in texels, since each mip level halves the size: 8 texels give
// level 3. One texel or less stays on level 0, which also keeps zero away from the logarithm.
double MipLevel(double m) { return m <= 1.0 ? 0.0 : std::log(m) / std::log(2.0); }

Color Times(const Color& a, const Color& b) {
  return Color{a.red * b.red, a.green * b.green, a.blue * b.blue, a.alpha * b.alpha};
}

}  // namespace

// Builds one symmetric 4x4 matrix per colour channel from nine spherical harmonics coefficients.
// The diffuse light arriving at a unit normal n is then v * M * v with v = (n, 1), which both the
// effect's constants and ShadeDiffuse rely on.
void BuildIrradianceMatrices(const CustomDataSphericalHarmonics* harmonics, double matrices[3][16]) {
  for (std::int32_t c = 0; c < 3; ++c)
    for (std::int32_t i = 0; i < 16; ++i) matrices[c][i] = 0.0;
  // The matrices are already cleared, so a missing environment means no environment light rather
  // than uninitialised numbers.
  if (!harmonics) return;
  const double c1 = 0.429043, c2 = 0.511664, c3 = 0.743125, c4 = 0.886227, c5 = 0.247708;
  for (std::int32_t c = 0; c < 3; ++c) {
    double L[9];
    for (std::int32_t k = 0; k < 9; ++k) {
      const Color& coefficient = (*harmonics)[k];
      L[k] = c == 0 ? coefficient.red : (c == 1 ? coefficient.green : coefficient.blue);
    }
    // The coefficients are ordered by band: L[0] is constant, L[1] to L[3] are linear, L[4] to
    // L[8] quadratic. With only L[0] = 1, the last element alone is set, to 0.886227, and every
    // normal receives that same amount.
    const double m[16] = {c1 * L[8], c1 * L[4], c1 * L[7], c2 * L[3],  c1 * L[4], -c1 * L[8], c1 * L[5], c2 * L[1],
                          c1 * L[7], c1 * L[5], c3 * L[6], c2 * L[2],  c2 * L[3], c2 * L[1],  c2 * L[2],
                          c4 * L[0] - c5 * L[6]};
    for (std::int32_t i = 0; i < 16; ++i) matrices[c][i] = m[i];
  }
}

namespace {

}  // namespace

// Takes the group, not a material, so a caller holding only the attributes can ask. A missing
// group, a missing value or another kind gives 0.
std::int32_t MaterialUniversal::GetPlanarReflectionSamples(const DataContainer* group) {
  const Data* value = group ? group->Find(kPlanarSamplesId) : nullptr;
  return value && value->GetKind() == DataKindInt32 ? group->GetInt32(kPlanarSamplesId) : 0;
}

BaseClass* MaterialUniversal::NewObject() { return new (std::nothrow) MaterialUniversal; }

// Declares the default, range and step of each value. The readers of this class ask for exact
// kinds and fall back to 0 or false, so changing a value's kind here without its reader silently
// switches the value off. The links and the gloss bitmap are not declared here; Init makes them
// per object.
bool MaterialUniversal::BuildAttributeTemplate() {
  auto* own = new (std::nothrow) AttributeTemplate(u"Material Universal", kUniversalClassId);
  if (!own) return false;
  own->AddBool(kSpecularSwitchId, true);
  // Only specular starts switched on; the other layers stay hidden in the panel and off in the
  // shading until their switch is set.
  for (std::int32_t id : {kLuminanceSwitchId, kReflectanceSwitchId, kAlphaSwitchId, kBumpSwitchId, kNormalSwitchId}) {
    own->AddBool(id, false);
  }
  auto color = [own](const char16_t* name, std::int32_t id, double r, double g, double b) {
    own->AddAnimatedColor(name, id, Color{r, g, b, 1.0});
  };
  // The single step is passed for both step arguments, so the two always agree.
  auto number = [own](const char16_t* name, std::int32_t id, double value, double minimum, double maximum,
                      double step) { own->AddAnimatedFloat(name, id, value, minimum, maximum, step, step); };
  auto flag = [own](const char16_t* name, std::int32_t id, bool value) { own->AddAnimatedBool(name, id, value); };
  color(u"Diffuse Color", kDiffuseColorId, 1, 1, 1);
  number(u"Diffuse Intensity", kDiffuseIntensityId, 1, 0, 100, 0.01);
  flag(u"Diffuse Environment Default", kDiffuseEnvironmentDefaultId, true);
  number(u"Diffuse Environment", kDiffuseEnvironmentId, 1, 0, 100, 0.01);
  color(u"Specular Color", kSpecularColorId, 1, 1, 1);
  number(u"Specular Intensity", kSpecularIntensityId, 0.5, 0, 8, 0.01);
  number(u"Specular Glossiness", kSpecularGlossinessId, 0.5, 0, 1, 0.01);
  color(u"Luminance Color", kLuminanceColorId, 0.25, 0.25, 0.25);
  number(u"Luminance Intensity", kLuminanceIntensityId, 1, 0, 100, 0.01);
  color(u"Reflectance Color", kReflectanceColorId, 0.5, 0.5, 0.5);
  number(u"Reflectance Intensity", kReflectanceIntensityId, 1, 0, 100, 0.01);
  number(u"Reflectance Blurriness", kReflectanceBlurrinessId, 0, 0, 100, 1);
  flag(u"Reflectance Additive", kReflectanceAdditiveId, false);
  flag(u"Reflectance Adjusted Normal", kReflectanceAdjustedNormalId, true);
  flag(u"Reflectance Environment Enable", kReflectanceEnvironmentEnableId, true);
  flag(u"Reflectance Environment Default", kReflectanceEnvironmentDefaultId, true);
  number(u"Reflectance Environment", kReflectanceEnvironmentId, 1, 0, 100, 0.01);
  flag(u"Reflectance Planar Enable", kPlanarEnableId, false);
  number(u"Reflectance Planar Intensity", kPlanarIntensityId, 1, 0, 100, 0.01);
  number(u"Reflectance Planar FOV", kPlanarFovId, 60, 10, 120, 1);
  own->AddAnimatedInt(u"Reflectance Planar Resolution", kPlanarResolutionId, 3, 0, 6);
  own->AddAnimatedInt(u"Reflectance Planar Samples", kPlanarSamplesId, 0, 0, 15);
  flag(u"Reflectance Planar Randomize", kPlanarRandomizeId, false);
  number(u"Reflectance Fresnel Strength", kFresnelStrengthId, 0, 0, 1, 0.01);
  // The minimum of 0.1 keeps the exponent above zero; at 0 the Fresnel term would be 1 at every
  // angle.
  number(u"Reflectance Fresnel Power", kFresnelPowerId, 5, 0.1, 10, 0.1);
  number(u"Reflectance Fresnel IOR", kFresnelIorId, 1.3, 1, 10, 0.01);
  flag(u"Reflectance Fresnel Invert", kFresnelInvertId, false);
  number(u"Alpha Multiplier", kAlphaMultiplierId, 1, 0, 1, 0.01);
  flag(u"Alpha Invert", kAlphaInvertId, false);
  // Negative strengths are allowed and turn the relief inside out; 0 makes FillShaderDefines leave
  // the layer out.
  number(u"Bump Strength", kBumpStrengthId, 0.2, -10, 10, 0.01);
  number(u"Normal Strength", kNormalStrengthId, 0.2, -10, 10, 0.01);
  flag(u"Lights Exclusion", kLightsExclusionId, false);
  RegisterTemplate(own);
  return true;
}

AttributeTemplate* MaterialUniversal::GetTemplate() { return FindTemplate(kUniversalClassId); }

MaterialUniversal* MaterialUniversal::Create(Document* document) {
  return static_cast<MaterialUniversal*>(CreateObjectOfExactClass(document, kUniversalClassId));
}

// The order matters: AddClassGroup makes the container that the bitmap and links are put into and
// applies the presets that the closing DrawGlossPreview reads. A link that cannot be made or
// stored fails the whole initialisation.
bool MaterialUniversal::Init() {
  if (!Material::Init() || !AddClassGroup(kUniversalClassId, u"Material Universal")) return false;
  DataContainer* group = GetLevel2Attributes();
  group->SetBitmap(kGlossPreviewId, Bitmap::CreateNew(RGBA8, kGlossSize, kGlossSize));
  // The picture is derived from two attributes and can be redrawn at any time, so it is not kept
  // persistently.
  group->SetPersistent(kGlossPreviewId, false);
  const std::int32_t owner = GetObjectId();
  for (std::int32_t id : {kTextureLinkId, kSpecularTextureLinkId, kLuminanceTextureLinkId, kReflectanceTextureLinkId,
                          kAlphaTextureLinkId, kBumpTextureLinkId, kNormalTextureLinkId}) {
    Link* link = LinkTexture::CreateForObject(owner);
    if (!link || !group->SetLink(id, link)) return false;
  }
  // Environments need a link type of their own; the texture link type above serves the seven
  // texture channels.
  for (std::int32_t id : {kDiffuseEnvironmentLinkId, kReflectanceEnvironmentLinkId}) {
    Link* link = LinkNodeEnvironment::CreateForOwner(owner);
    if (!link || !group->SetLink(id, link)) return false;
  }
  Link* mirror = LinkNodeSurfacePoly::CreateForObject(owner);
  if (!mirror || !group->SetLink(kPlanarMirrorId, mirror)) return false;
  DrawGlossPreview();
  return true;
}

// Plots the highlight profile: the angle runs across, the strength upwards, with the area under
// the curve light and the rest dark. Called at the end of Init and from Evaluate after changes.
void MaterialUniversal::DrawGlossPreview() {
  DataContainer* group = GetLevel2Attributes();
  if (!group) return;
  const Data* stored = ValueOfKind(group, kGlossPreviewId, DataKindBitmap);
  Bitmap* bitmap = stored ? stored->GetBitmap() : nullptr;
  // The loop below writes four bytes for each of kGlossSize by kGlossSize pixels, so a bitmap of
  // another size or format is replaced first.
  if (!bitmap || bitmap->GetWidth() != kGlossSize || bitmap->GetHeight() != kGlossSize ||
      bitmap->GetType() != RGBA8) {
    bitmap = Bitmap::CreateNew(RGBA8, kGlossSize, kGlossSize);
    if (!bitmap || !group->SetBitmap(kGlossPreviewId, bitmap)) return;
    group->SetPersistent(kGlossPreviewId, false);
  }
  const double a = FloatOf(group, kSpecularIntensityId), g = FloatOf(group, kSpecularGlossinessId);
  // Same exponent as in FillConstantBlock and ShadeSpecular, so the curve matches the shading:
  // glossiness 0 gives 1, 0.5 gives 13.5 and 1 gives 101.
  const double e = g * g * g * 100.0 + 1.0;
  const std::uint8_t dark = Channel(0.4f), light = Channel(0.8f), full = Channel(1.0f);
  std::uint8_t* pixels = bitmap->GetPixels();
  for (std::int32_t x = 0; x < kGlossSize; ++x) {
    // Column 40 is the centre, where t = 0 and the curve reaches the full intensity; at t = -1 the
    // cosine has fallen to practically 0.
    const double t = (x - 40) / 40.0;
    const double h = std::pow(std::cos(std::fabs(t) * std::numbers::pi / 2.0), e) * a;
    for (std::int32_t r = 0; r < kGlossSize; ++r) {
      // Row 0 is the top, hence the flipped row. With intensity 0.5 the centre column turns light
      // once (kGlossSize - r) / 80 is 0.5 or less; an intensity above 1 fills that column
      // completely.
      const bool above = (kGlossSize - r) / 80.0 - h > 0.0;
      std::uint8_t* at = pixels + 4 * (static_cast<std::size_t>(r) * kGlossSize + x);
      // Blue, green, red, alpha, as the bitmap keeps 32-bit pixels.
      at[0] = above ? dark : full;
      at[1] = above ? dark : light;
      at[2] = above ? dark : light;
      at[3] = full;
    }
  }
}

// Only the planar slot belongs to this class; the id of the main slot is kept by the base.
MaterialUniversal::~MaterialUniversal() { ReleaseD3DResources(planarResourceId); }

String MaterialUniversal::GetClassName() const { return u"MaterialUniversal"; }
std::int32_t MaterialUniversal::GetClassId() const { return kUniversalClassId; }
std::int32_t MaterialUniversal::GetClassIdMask() const { return 0xFFFF; }
std::int32_t MaterialUniversal::GetClassLevel() const { return ClassLevel::Second; }

void MaterialUniversal::Evaluate(std::int32_t pass) {
  // Texture changes count as well as the material's own. Limiting the work to pass 2 avoids
  // repeating it in the other passes of an evaluation.
  if (pass == 2 && HasChangeFlags(kChangeFlag | kTextureChangeFlag)) {
    SetPlanarResourcesDirty();
    DrawGlossPreview();
  }
  Material::Evaluate(pass);
}

// Points the diffuse link at the object without checking that it is a texture; a wrong target
// shows up later as null from LinkedTexture. False means there is no link to set.
bool MaterialUniversal::SetTexture(std::int32_t textureObjectId) {
  const DataContainer* group = GetLevel2Attributes();
  Link* link = group ? group->GetLink(kTextureLinkId) : nullptr;
  if (!link) return false;
  link->SetTarget(GetDocument(), textureObjectId);
  return true;
}

double MaterialUniversal::GroupFloat(std::int32_t id) const { return FloatOf(GetLevel2Attributes(), id); }

Color MaterialUniversal::GroupColor(std::int32_t id) const {
  const Data* value = ValueOfKind(GetLevel2Attributes(), id, DataKindColor);
  return value && value->GetColor() ? *value->GetColor() : Color{};
}

// Intensity scales red, green and blue but leaves alpha alone, and the result may exceed 1: 0.5 at
// intensity 4 gives 2.
Color MaterialUniversal::ScaledColor(std::int32_t colorId, std::int32_t intensityId) const {
  const Color c = GroupColor(colorId);
  const double i = GroupFloat(intensityId);
  return Color{c.red * i, c.green * i, c.blue * i, c.alpha};
}

// Gives the stored id without looking the object up, so a result other than -1 does not prove that
// the object still exists.
std::int32_t MaterialUniversal::LinkTarget(std::int32_t linkId) const {
  const Data* value = ValueOfKind(GetLevel2Attributes(), linkId, DataKindLink);
  const Link* link = value ? value->GetLink() : nullptr;
  return link ? link->GetTargetId() : -1;
}

// Resolves the link through the document's class library. Null covers a material outside a
// document, an unset link and a target that is not a texture.
Texture* MaterialUniversal::LinkedTexture(std::int32_t linkId) const {
  Document* document = GetDocument();
  ClassLibrary* library = document ? document->GetClassLibrary() : nullptr;
  const std::int32_t id = LinkTarget(linkId);
  return library && id != -1 ? Texture::FromObject(library->FindObject(id)) : nullptr;
}

// Channels 0 to 6 are the texture links, 7 is the reflection environment and 8 the planar
// reflection; every other number gives -1.
std::int32_t MaterialUniversal::GetTextureObjectId(std::int32_t channel) const {
  if (channel >= 0 && channel < 7) return LinkTarget(kChannelLinks[channel]);
  if (channel == 7) {
    // With the default flag off the material's own link counts, even when it is unset; there is no
    // fallback to the document's active environment.
    if (!GroupBool(kReflectanceEnvironmentDefaultId)) return LinkTarget(kReflectanceEnvironmentLinkId);
    Document* document = GetDocument();
    return document ? document->GetActiveEnvironmentId() : -1;
  }
  // The planar reflection is rendered for this material and kept under its own resource slot, so
  // the material names itself as the source.
  return channel == 8 ? GetObjectId() : -1;
}

std::int32_t MaterialUniversal::GetEnvironmentObjectId() const {
  if (!GroupBool(kDiffuseEnvironmentDefaultId)) return LinkTarget(kDiffuseEnvironmentLinkId);
  Document* document = GetDocument();
  return document ? document->GetActiveEnvironmentId() : -1;
}

// Translates blurriness into a mip level of the reflection map, so that the blur looks alike for
// maps of different widths. Without an environment the level is 0.
double MaterialUniversal::GetEnvironmentMipLevel() const {
  const NodeEnvironment* reflection = GetReflectionEnvironment();
  if (!reflection) return 0.0;
  const double width = NodeEnvironment::GetLayoutSize(NodeEnvironment::kLatLong, reflection->GetMapSizeIndex()).cx;
  // A width of 1024 at blurriness 100 gives 1024 / 360 * 100 * 0.3 = 85.3 texels, which is about
  // level 6.4.
  return MipLevel(width / 360.0 * GroupFloat(kReflectanceBlurrinessId) * 0.3);
}

// The same idea for the mirror texture, whose size comes from the resolution table that lights use
// for shadow maps. A size of 1024 at blurriness 100 gives 113.8 and so about level 6.8. A missing
// resolution counts as index 0.
double MaterialUniversal::GetPlanarMipLevel() const {
  const Data* index = ValueOfKind(GetLevel2Attributes(), kPlanarResolutionId, DataKindInt32);
  const double size = NodeLight::GetShadowMapResolution(index ? index->GetInt32() : 0);
  return MipLevel(size / 90.0 * GroupFloat(kReflectanceBlurrinessId) * 0.1);
}

// The mirror image has to be rendered separately, so it is asked for only when the layer and the
// planar option are on and the intensity is large enough to show.
bool MaterialUniversal::NeedsPlanarReflection() const {
  return GroupBool(kReflectanceSwitchId) && GroupBool(kPlanarEnableId) && GroupFloat(kPlanarIntensityId) > 1e-7;
}

// Copies the current attributes into the block for the effect, converted from double to float. It
// reads the attributes directly and does not depend on CacheValues. Which of these values the
// effect uses is decided by the defines, so values of switched-off layers are written too.
void MaterialUniversal::FillConstantBlock() {
  NodeEnvironment* diffuse = GetDiffuseEnvironment();
  double matrices[3][16];
  BuildIrradianceMatrices(diffuse ? diffuse->GetHarmonics() : nullptr, matrices);
  for (std::int32_t c = 0; c < 3; ++c)
    for (std::int32_t i = 0; i < 16; ++i) constants.irradiance[c][i] = static_cast<float>(matrices[c][i]);
  auto store = [](float* out, const Color& c) {
    out[0] = static_cast<float>(c.red);
    out[1] = static_cast<float>(c.green);
    out[2] = static_cast<float>(c.blue);
    out[3] = static_cast<float>(c.alpha);
  };
  // The four layer colours go out already multiplied by their intensities, so the effect receives
  // no separate intensity for them.
  store(constants.diffuse, ScaledColor(kDiffuseColorId, kDiffuseIntensityId));
  store(constants.specular, ScaledColor(kSpecularColorId, kSpecularIntensityId));
  store(constants.luminance, ScaledColor(kLuminanceColorId, kLuminanceIntensityId));
  store(constants.reflectance, ScaledColor(kReflectanceColorId, kReflectanceIntensityId));
  const double g = GroupFloat(kSpecularGlossinessId), ior = GroupFloat(kFresnelIorId);
  constants.diffuseEnvironment = static_cast<float>(GroupFloat(kDiffuseEnvironmentId));
  // Cubing spreads the low end of the 0..1 slider; the added 1 keeps the exponent at 1 or more for
  // glossiness 0.
  constants.specularExponent = static_cast<float>(g * g * g * 100.0 + 1.0);
  constants.environmentMip = static_cast<float>(GetEnvironmentMipLevel());
  constants.planarMip = static_cast<float>(GetPlanarMipLevel());
  constants.reflectionEnvironment = static_cast<float>(GroupFloat(kReflectanceEnvironmentId));
  constants.planarIntensity = static_cast<float>(GroupFloat(kPlanarIntensityId));
  constants.fresnelStrength = static_cast<float>(GroupFloat(kFresnelStrengthId));
  constants.fresnelPower = static_cast<float>(GroupFloat(kFresnelPowerId));
  // Reflectance seen head-on, from the index of refraction: 1.3 gives 0.09 / 5.29 = 0.017, and 1
  // gives 0. ShadeReflectance computes the same value.
  constants.fresnelF0 = static_cast<float>((ior - 1.0) * (ior - 1.0) / ((ior + 1.0) * (ior + 1.0)));
  constants.alphaMultiplier = static_cast<float>(GroupFloat(kAlphaMultiplierId));
  // Both strengths are stored negated, whereas the cached copies for the processor keep their
  // sign.
  constants.negatedBump = static_cast<float>(-GroupFloat(kBumpStrengthId));
  constants.negatedNormal = static_cast<float>(-GroupFloat(kNormalStrengthId));
}

// Decides which layers are compiled into the program. A layer that cannot change the picture is
// left out, and the view's options can switch layers off but never on.
void MaterialUniversal::FillShaderDefines(CustomDataView* view) {
  ShaderDefinition* table = BuildDefaultDefines();
  if (!table) return;
  // The layers' entries follow the five globals once; later calls only set values.
  if (table->GetCount() == 5) {
    for (const char16_t* name : kLayerDefines) table->SetDefine(name, false);
  }
  auto set = [table](const char16_t* name, bool value) { table->SetValue(name, value); };
  // Links are tested by id only; whether the target is really a texture is not checked here.
  const bool hasAlphaTexture = LinkTarget(kAlphaTextureLinkId) != -1;
  const bool alphaInvert = GroupBool(kAlphaInvertId);
  const double alphaMultiplier = GroupFloat(kAlphaMultiplierId);
  const Data* bump = ValueOfKind(GetLevel2Attributes(), kBumpStrengthId, DataKindFloat64);
  const Data* normal = ValueOfKind(GetLevel2Attributes(), kNormalStrengthId, DataKindFloat64);
  const Data* diffuseEnvironment = ValueOfKind(GetLevel2Attributes(), kDiffuseEnvironmentId, DataKindFloat64);
  bool specular = GroupBool(kSpecularSwitchId), reflectance = GroupBool(kReflectanceSwitchId);
  bool alpha = GroupBool(kAlphaSwitchId);
  bool environment = GetDiffuseEnvironment() != nullptr;
  // Alpha comes out as exactly 1 in two cases without a texture: multiplier 1 as it is, or
  // multiplier 0 inverted (1 - 0). The layer is then dropped, since the surface is opaque anyway.
  if (!hasAlphaTexture && ((!alphaInvert && alphaMultiplier == 1.0) || (alphaInvert && alphaMultiplier == 0.0))) {
    alpha = false;
  }
  // Bump, like normal below, needs its switch, a linked texture and a strength other than 0,
  // because without any one of them the normal would stay as it is.
  const bool bumpOn = GroupBool(kBumpSwitchId) && LinkTarget(kBumpTextureLinkId) != -1 && bump && bump->GetFloat64() != 0.0;
  const bool normalOn =
      GroupBool(kNormalSwitchId) && LinkTarget(kNormalTextureLinkId) != -1 && normal && normal->GetFloat64() != 0.0;
  // A missing or zero intensity would multiply the environment light away, so the define is
  // cleared even though an environment exists.
  if (!diffuseEnvironment || diffuseEnvironment->GetFloat64() == 0.0) environment = false;
  // Without a view the material's own settings stand unchanged.
  if (view) {
    if (!view->ShowSpecular()) specular = false;
    if (!view->ShowReflections()) reflectance = false;
    if (!view->ShowEnvironmentLighting()) environment = false;
  }
  set(kLayerDefines[0], specular);
  set(kLayerDefines[1], GroupBool(kLuminanceSwitchId));
  set(kLayerDefines[2], reflectance);
  set(kLayerDefines[3], alpha);
  set(kLayerDefines[4], bumpOn);
  set(kLayerDefines[5], normalOn);
  // Pairs the first five channel links with the defines at 6 to 10. Bump and normal textures have
  // no define of their own; their layer defines already include the link.
  for (std::int32_t i = 0; i < 5; ++i) set(kLayerDefines[6 + i], LinkTarget(kChannelLinks[i]) != -1);
  set(kLayerDefines[11], environment);
  set(kLayerDefines[12], GetReflectionEnvironment() != nullptr && GroupBool(kReflectanceEnvironmentEnableId));
  set(kLayerDefines[13], GroupBool(kPlanarEnableId));
  set(kLayerDefines[14], GroupBool(kReflectanceAdditiveId));
  set(kLayerDefines[15], GroupBool(kReflectanceAdjustedNormalId));
  set(kLayerDefines[16], GroupFloat(kFresnelStrengthId) > 0.0);
  set(kLayerDefines[17], GroupBool(kFresnelInvertId));
  set(kLayerDefines[18], alphaInvert);
}

// Copies everything that ShadeLight and its helpers need, so that no attribute lookup or link
// resolution happens per pixel. Textures and environments are kept as pointers, so those objects
// have to outlive the shading that follows. A value added to a layer needs a line here, or the
// preview will not see it.
void MaterialUniversal::CacheValues() {
  Material::CacheValues();
  Cached& c = cached;
  c.specular = GroupBool(kSpecularSwitchId);
  c.luminance = GroupBool(kLuminanceSwitchId);
  c.reflectance = GroupBool(kReflectanceSwitchId);
  c.alpha = GroupBool(kAlphaSwitchId);
  c.bump = GroupBool(kBumpSwitchId);
  c.normal = GroupBool(kNormalSwitchId);
  c.diffuseColor = ScaledColor(kDiffuseColorId, kDiffuseIntensityId);
  c.diffuseTexture = LinkedTexture(kTextureLinkId);
  NodeEnvironment* diffuse = GetDiffuseEnvironment();
  // The matrices are built once here and evaluated for each shaded point in ShadeDiffuse.
  BuildIrradianceMatrices(diffuse ? diffuse->GetHarmonics() : nullptr, c.irradiance);
  c.diffuseEnvironment = GroupFloat(kDiffuseEnvironmentId);
  c.specularColor = ScaledColor(kSpecularColorId, kSpecularIntensityId);
  c.specularTexture = LinkedTexture(kSpecularTextureLinkId);
  c.glossiness = GroupFloat(kSpecularGlossinessId);
  c.luminanceColor = ScaledColor(kLuminanceColorId, kLuminanceIntensityId);
  c.luminanceTexture = LinkedTexture(kLuminanceTextureLinkId);
  c.reflectanceColor = ScaledColor(kReflectanceColorId, kReflectanceIntensityId);
  c.reflectanceTexture = LinkedTexture(kReflectanceTextureLinkId);
  c.blurriness = GroupFloat(kReflectanceBlurrinessId);
  c.additive = GroupBool(kReflectanceAdditiveId);
  c.adjustedNormal = GroupBool(kReflectanceAdjustedNormalId);
  c.environmentEnable = GroupBool(kReflectanceEnvironmentEnableId);
  c.reflectionEnvironment = GetReflectionEnvironment();
  c.reflectionEnvironmentIntensity = GroupFloat(kReflectanceEnvironmentId);
  c.fresnelStrength = GroupFloat(kFresnelStrengthId);
  c.fresnelPower = GroupFloat(kFresnelPowerId);
  c.fresnelIor = GroupFloat(kFresnelIorId);
  c.fresnelInvert = GroupBool(kFresnelInvertId);
  c.alphaTexture = LinkedTexture(kAlphaTextureLinkId);
  c.alphaMultiplier = GroupFloat(kAlphaMultiplierId);
  c.alphaInvert = GroupBool(kAlphaInvertId);
  c.bumpTexture = LinkedTexture(kBumpTextureLinkId);
  c.bumpStrength = GroupFloat(kBumpStrengthId);
  c.normalTexture = LinkedTexture(kNormalTextureLinkId);
  c.normalStrength = GroupFloat(kNormalStrengthId);
  // Has to come before the first SampleDirection in ShadeReflectance, and needs the pointer
  // assigned above.
  if (c.reflectionEnvironment) c.reflectionEnvironment->BeginSampling();
}

// Adds up the layers for one light: reflectance + k * diffuse + specular + luminance, with the
// alpha of the alpha layer. The sums are not clamped, so strong lights or intensities give values
// above 1.
Color MaterialUniversal::ShadeLight(ShadingPoint& point, const Color&, const Color& light, const Vector& lightVector,
                                    const Vector& lightDirection) {
  Color out{0.0, 0.0, 0.0, 1.0};
  const double a = GetAlpha(point);
  out.alpha = a;
  // A fully transparent point returns black at once and skips the remaining texture lookups.
  if (a == 0.0) return out;
  double k = 1.0;
  // Replaces point.N, so it has to run before the layers that read the normal.
  ApplyBumpAndNormal(point);
  // Comes before the sum because it also sets k, the share left to the diffuse layer; k stays 1
  // when reflectance is off or additive.
  const Color r = ShadeReflectance(point, &k);
  const Color d = ShadeDiffuse(point, light, lightVector, lightDirection);
  const Color s = ShadeSpecular(point, light, lightVector, lightDirection);
  const Color l = ShadeLuminance(point);
  out.red = r.red + k * d.red + s.red + l.red;
  out.green = r.green + k * d.green + s.green + l.green;
  out.blue = r.blue + k * d.blue + s.blue + l.blue;
  return out;
}

// Multiplier times the grey of the alpha texture, inverted last: 0.25 with a grey of 0.8 gives
// 0.2, or 0.8 when inverted. With the layer off the point is opaque.
double MaterialUniversal::GetAlpha(ShadingPoint& point) {
  if (!cached.alpha) return 1.0;
  double coverage = 1.0;
  if (cached.alphaTexture) coverage = Coverage(cached.alphaTexture->Sample(point.u, point.v, true));
  const double a = cached.alphaMultiplier * coverage;
  return cached.alphaInvert ? 1.0 - a : a;
}

// Bends point.N by the bump map first and the normal map second, so with both active the normal
// map works on the bumped normal. The tangent and binormal stay as they are, and point.Ng keeps
// the original normal for ShadeReflectance.
void MaterialUniversal::ApplyBumpAndNormal(ShadingPoint& point) {
  if (cached.bump && cached.bumpTexture) {
    // Two more samples, 0.01 further along u and v, give the slope of the height; the step is
    // fixed and does not depend on the texture's size.
    const double s0 = Coverage(cached.bumpTexture->Sample(point.u, point.v, false));
    const double s1 = Coverage(cached.bumpTexture->Sample(point.u + 0.01, point.v, false));
    const double s2 = Coverage(cached.bumpTexture->Sample(point.u, point.v + 0.01, false));
    // A height falling along u tilts the normal towards T: 0.6 against 0.4 at strength 0.2 gives
    // du = 0.04. Equal samples leave the direction unchanged.
    const double du = (s0 - s1) * cached.bumpStrength, dv = (s0 - s2) * cached.bumpStrength;
    const Vector& n = point.N;
    point.N = Normalized(Vector{n.x + du * point.T.x + dv * point.B.x, n.y + du * point.T.y + dv * point.B.y,
                                n.z + du * point.T.z + dv * point.B.z, 0.0},
                         n.w);
  }
  if (cached.normal && cached.normalTexture) {
    const Color c = cached.normalTexture->Sample(point.u, point.v, true);
    // Unpacks 0..1 to -1..1. The flat colour (0.5, 0.5, 1) becomes (0, 0, 1), which reproduces the
    // existing normal.
    const double tr = 2.0 * c.red - 1.0, tg = 2.0 * c.green - 1.0, tb = 2.0 * c.blue - 1.0;
    const Vector& n = point.N;
    const Vector m{tr * point.T.x + tg * point.B.x + tb * n.x, tr * point.T.y + tg * point.B.y + tb * n.y,
                   tr * point.T.z + tg * point.B.z + tb * n.z, 0.0};
    // The strength blends between the old normal at 0 and the mapped one at 1. Values outside that
    // range extrapolate, which is why the result is normalised again.
    const double s = cached.normalStrength;
    point.N = Normalized(Vector{s * m.x + (1.0 - s) * n.x, s * m.y + (1.0 - s) * n.y, s * m.z + (1.0 - s) * n.z, 0.0},
                         n.w);
  }
}

// Mirrors the view direction, weights the reflectance by the Fresnel term and tints it with
// texture and environment. It also reports through diffuseScale how much diffuse light remains.
// The planar reflection takes no part in this calculation.
Color MaterialUniversal::ShadeReflectance(ShadingPoint& point, double* diffuseScale) {
  if (!cached.reflectance) return Color{0.0, 0.0, 0.0, 1.0};
  // Reflections can ignore bump and normal maps by using the normal from before they were applied.
  const Vector& n = cached.adjustedNormal ? point.N : point.Ng;
  const double d = Dot(n, point.V);
  // The view vector mirrored about the normal: 2 (n . V) n - V. It points away from the surface,
  // as the environment lookup needs.
  const Vector rd{2.0 * d * n.x - point.V.x, 2.0 * d * n.y - point.V.y, 2.0 * d * n.z - point.V.z, point.V.w};
  // For a unit normal this equals the cosine between normal and view; clamping keeps the base of
  // the power below in 0..1.
  const double c = std::clamp(Dot(rd, n), 0.0, 1.0);
  const double ior = cached.fresnelIor;
  const double f0 = (ior - 1.0) * (ior - 1.0) / ((ior + 1.0) * (ior + 1.0));
  // Rises from f0 when seen head-on to 1 at a grazing angle. With index 1.3 and power 5, a cosine
  // of 0.5 gives 0.031 * 0.983 + 0.017 = 0.048.
  double fresnel = std::pow(1.0 - c, cached.fresnelPower) * (1.0 - f0) + f0;
  if (cached.fresnelInvert) fresnel = std::clamp(1.0 - fresnel, 0.0, 1.0);
  // Strength 0 makes f = 1, the same reflection at every angle; strength 1 uses the Fresnel term
  // alone.
  const double f = cached.fresnelStrength * fresnel + (1.0 - cached.fresnelStrength);
  const Color& r = cached.reflectanceColor;
  // Unless additive, the strongest channel is taken from the diffuse share: a grey of 0.5 with f =
  // 1 leaves 0.5. The texture and environment are applied later and so do not affect this share.
  if (!cached.additive && diffuseScale) {
    *diffuseScale = 1.0 - std::clamp(std::max({r.red, r.green, r.blue}) * f, 0.0, 1.0);
  }
  Color colour{r.red * f, r.green * f, r.blue * f, r.alpha};
  if (cached.reflectanceTexture) colour = Times(colour, cached.reflectanceTexture->Sample(point.u, point.v, true));
  // Without an enabled environment the tinted colour is returned as it is, not black.
  if (cached.reflectionEnvironment && cached.environmentEnable) {
    const Color e = cached.reflectionEnvironment->SampleDirection(rd, cached.blurriness);
    const double i = cached.reflectionEnvironmentIntensity;
    colour.red *= i * e.red;
    colour.green *= i * e.green;
    colour.blue *= i * e.blue;
    colour.alpha *= e.alpha;
  }
  return colour;
}

// Direct light by the cosine law plus the environment's irradiance, both tinted by the same
// colour. The light's position is not used, only its direction.
Color MaterialUniversal::ShadeDiffuse(ShadingPoint& point, const Color& light, const Vector&, const Vector& l) {
  Color colour = cached.diffuseColor;
  if (cached.diffuseTexture) {
    const Color t = cached.diffuseTexture->Sample(point.u, point.v, true);
    // Only red, green and blue are tinted; transparency comes from the alpha layer alone.
    colour.red *= t.red;
    colour.green *= t.green;
    colour.blue *= t.blue;
  }
  Color out{0.0, 0.0, 0.0, 1.0};
  const Vector& n = point.N;
  const double d = Dot(n, l);
  // Guards the direct part only; a point turned away from the light still receives the environment
  // part below.
  if (d > 0.0) {
    out.red = colour.red * light.red * d;
    out.green = colour.green * light.green * d;
    out.blue = colour.blue * light.blue * d;
  }
  // The fourth component of 1 brings in the linear and constant terms of the matrix.
  const double v[4] = {n.x, n.y, n.z, 1.0};
  double* channels[3] = {&out.red, &out.green, &out.blue};
  const double tints[3] = {colour.red, colour.green, colour.blue};
  for (std::int32_t c = 0; c < 3; ++c) {
    const double* m = cached.irradiance[c];
    double e = 0.0;
    for (std::int32_t row = 0; row < 4; ++row) {
      // Sums v * M * v row by row, using the row order in which BuildIrradianceMatrices stores the
      // elements.
      e += v[row] * (m[4 * row] * v[0] + m[4 * row + 1] * v[1] + m[4 * row + 2] * v[2] + m[4 * row + 3] * v[3]);
    }
    *channels[c] += e * tints[c] * cached.diffuseEnvironment;
  }
  return out;
}

// Compares the mirrored light direction with the view and raises the cosine to the glossiness
// exponent. The highlight is strongest where the two coincide.
Color MaterialUniversal::ShadeSpecular(ShadingPoint& point, const Color& light, const Vector&, const Vector& l) {
  if (!cached.specular) return Color{0.0, 0.0, 0.0, 1.0};
  Color colour = cached.specularColor;
  if (cached.specularTexture) colour = Times(colour, cached.specularTexture->Sample(point.u, point.v, true));
  const Vector& n = point.N;
  const double nl = Dot(n, l);
  // This vector is the mirrored light direction with its sign reversed, which the minus in the
  // next statement undoes.
  const Vector rl = Normalized(Vector{l.x - 2.0 * nl * n.x, l.y - 2.0 * nl * n.y, l.z - 2.0 * nl * n.z, 0.0}, 0.0);
  const double r = -Dot(point.V, rl);
  // Written as a negation so that a result that is not a number is rejected too, before the power
  // is taken.
  if (!(r > 0.0)) return Color{0.0, 0.0, 0.0, 1.0};
  const double g = cached.glossiness;
  const double p = std::pow(r, g * g * g * 100.0 + 1.0);
  return Color{colour.red * light.red * p, colour.green * light.green * p, colour.blue * light.blue * p, colour.alpha};
}

// Light given off by the surface itself, so no light colour or direction enters.
Color MaterialUniversal::ShadeLuminance(ShadingPoint& point) {
  if (!cached.luminance) return Color{0.0, 0.0, 0.0, 1.0};
  Color colour = cached.luminanceColor;
  if (cached.luminanceTexture) colour = Times(colour, cached.luminanceTexture->Sample(point.u, point.v, true));
  return colour;
}

// Reads the attributes, not cached, so it works without CacheValues. The intensity is left out,
// and the texture is sampled along its v = 0 edge.
Color MaterialUniversal::GetBaseColor(double u) {
  const Color diffuse = GroupColor(kDiffuseColorId);
  Texture* texture = LinkedTexture(kTextureLinkId);
  return texture ? Times(diffuse, texture->Sample(u, 0.0, false)) : diffuse;
}

Color MaterialUniversal::GetDiffuseColor() { return GroupColor(kDiffuseColorId); }
Color MaterialUniversal::GetSpecularColor() { return GroupColor(kSpecularColorId); }
double MaterialUniversal::GetSpecularIntensity() { return GroupFloat(kSpecularIntensityId); }

// A missing glossiness gives 1, the same result as glossiness 0.
double MaterialUniversal::GetSpecularExponent() {
  const Data* value = ValueOfKind(GetLevel2Attributes(), kSpecularGlossinessId, DataKindFloat64);
  if (!value) return 1.0;
  const double g = value->GetFloat64();
  return g * g * g * 100.0 + 1.0;
}

// False stands for a missing flag as well. For the environment default flags this means that the
// material's own link is used.
bool MaterialUniversal::GroupBool(std::int32_t id) const {
  const Data* value = ValueOfKind(GetLevel2Attributes(), id, DataKindBool);
  return value && value->GetBool();
}

bool MaterialUniversal::UsesAlpha() { return GroupBool(kAlphaSwitchId); }

// Only the planar reflection slot is answered here; the other slots go to the base, and
// SetD3DResourceId has to split them the same way.
std::int32_t MaterialUniversal::GetD3DResourceId(std::int32_t slot) const {
  return slot == kPlanarReflection ? planarResourceId : Material::GetD3DResourceId(slot);
}

void MaterialUniversal::SetD3DResourceId(std::int32_t slot, std::int32_t id) {
  if (slot == kPlanarReflection) {
    planarResourceId = id;
  } else {
    Material::SetD3DResourceId(slot, id);
  }
}

// Marks only the mirror's resources; the main slot is left as it is.
void MaterialUniversal::SetPlanarResourcesDirty() { SetD3DResourcesDirty(planarResourceId, true); }

// Shared choice for both environments: the document's active one when the default flag is set,
// otherwise the linked one. The result is null outside a document or when the object found is not
// an environment.
NodeEnvironment* MaterialUniversal::EnvironmentOf(std::int32_t defaultId, std::int32_t linkId) const {
  Document* document = GetDocument();
  if (!document) return nullptr;
  if (GroupBool(defaultId)) return NodeEnvironment::FromObject(document->GetActiveEnvironment());
  const Data* value = ValueOfKind(GetLevel2Attributes(), linkId, DataKindLink);
  Link* link = value ? value->GetLink() : nullptr;
  return link ? NodeEnvironment::FromObject(link->GetTarget(document)) : nullptr;
}

NodeEnvironment* MaterialUniversal::GetDiffuseEnvironment() const {
  return EnvironmentOf(kDiffuseEnvironmentDefaultId, kDiffuseEnvironmentLinkId);
}

NodeEnvironment* MaterialUniversal::GetReflectionEnvironment() const {
  return EnvironmentOf(kReflectanceEnvironmentDefaultId, kReflectanceEnvironmentLinkId);
}

// Builds the panel from top to bottom, so the order of the calls is the order of the rows. Returns
// null when the dialog cannot be allocated.
Dialog* MaterialUniversal::BuildDialog(Window* window, Control* parent) {
  auto* dialog = new (std::nothrow) Dialog(window);
  if (!dialog) return nullptr;
  AddNameAndPreviewGroups(*dialog, parent);
  Dialog& d = *dialog;
  // Has to precede the rows below, which name their values by id within this group and template.
  d.SetData(GetLevel2Attributes(), GetTemplate(), kUniversalClassId);
  // The recurring pair of a link followed by the number that scales it.
  auto linkWith = [&d](Control* at, std::int32_t link, std::int32_t value) {
    d.AddLink(at, link, 0, true);
    d.AddEdit(at, value, Dialog::kEditNumeric, 0, true, false);
  };
  Control* switches = d.AddGroup(parent, kSwitchGroupId, Dialog::kGroupOuter);
  for (std::int32_t id : {kSpecularSwitchId, kLuminanceSwitchId, kReflectanceSwitchId, kAlphaSwitchId, kBumpSwitchId,
                          kNormalSwitchId}) {
    d.AddCheckBox(switches, id);
  }
  Control* diffuse = d.AddGroup(parent, kDiffuseGroupId, Dialog::kGroupOuter);
  d.AddColor(diffuse, kDiffuseColorId);
  linkWith(diffuse, kTextureLinkId, kDiffuseIntensityId);
  // Each section gets its own byte of collapsedSections; sharing an index would tie two sections
  // together.
  Control* diffuseEnvironment = d.AddSection(diffuse, kDiffuseSectionId, &collapsedSections[0]);
  d.AddCheckBox(diffuseEnvironment, kDiffuseEnvironmentDefaultId);
  linkWith(diffuseEnvironment, kDiffuseEnvironmentLinkId, kDiffuseEnvironmentId);
  Control* specular = d.AddGroup(parent, kSpecularGroupId, Dialog::kGroupOuter);
  d.AddColor(specular, kSpecularColorId);
  linkWith(specular, kSpecularTextureLinkId, kSpecularIntensityId);
  d.AddEdit(specular, kSpecularGlossinessId, Dialog::kEditNumeric, 0, true, false);
  d.AddImage(specular, kGlossPreviewId);
  Control* luminance = d.AddGroup(parent, kLuminanceGroupId, Dialog::kGroupOuter);
  d.AddColor(luminance, kLuminanceColorId);
  linkWith(luminance, kLuminanceTextureLinkId, kLuminanceIntensityId);
  Control* reflectance = d.AddGroup(parent, kReflectanceGroupId, Dialog::kGroupOuter);
  d.AddColor(reflectance, kReflectanceColorId);
  linkWith(reflectance, kReflectanceTextureLinkId, kReflectanceIntensityId);
  d.AddEdit(reflectance, kReflectanceBlurrinessId, Dialog::kEditNumeric, 0, true, false);
  d.AddCheckBox(reflectance, kReflectanceAdditiveId);
  d.AddCheckBox(reflectance, kReflectanceAdjustedNormalId);
  Control* environment = d.AddSection(reflectance, kReflectionEnvironmentSectionId, &collapsedSections[1]);
  d.AddCheckBox(environment, kReflectanceEnvironmentEnableId);
  d.AddCheckBox(environment, kReflectanceEnvironmentDefaultId);
  linkWith(environment, kReflectanceEnvironmentLinkId, kReflectanceEnvironmentId);
  Control* planar = d.AddSection(reflectance, kPlanarSectionId, &collapsedSections[2]);
  d.AddCheckBox(planar, kPlanarEnableId);
  linkWith(planar, kPlanarMirrorId, kPlanarIntensityId);
  d.AddEdit(planar, kPlanarFovId, Dialog::kEditNumeric, 0, true, false);
  d.AddCombo(planar, kPlanarResolutionId);
  d.AddCombo(planar, kPlanarSamplesId);
  d.AddCheckBox(planar, kPlanarRandomizeId);
  Control* fresnel = d.AddSection(reflectance, kFresnelSectionId, &collapsedSections[3]);
  d.AddEdit(fresnel, kFresnelStrengthId, Dialog::kEditNumeric, 0, true, false);
  d.AddEdit(fresnel, kFresnelPowerId, Dialog::kEditNumeric, 0, true, false);
  d.AddEdit(fresnel, kFresnelIorId, Dialog::kEditNumeric, 0, true, false);
  d.AddCheckBox(fresnel, kFresnelInvertId);
  Control* alpha = d.AddGroup(parent, kAlphaGroupId, Dialog::kGroupOuter);
  linkWith(alpha, kAlphaTextureLinkId, kAlphaMultiplierId);
  d.AddCheckBox(alpha, kAlphaInvertId);
  Control* bump = d.AddGroup(parent, kBumpGroupId, Dialog::kGroupOuter);
  linkWith(bump, kBumpTextureLinkId, kBumpStrengthId);
  Control* normal = d.AddGroup(parent, kNormalGroupId, Dialog::kGroupOuter);
  linkWith(normal, kNormalTextureLinkId, kNormalStrengthId);
  return dialog;
}

// A layer's group shows only while its switch is on; the diffuse group and all other ids fall
// through to visible. The ids tested are those of groups, not of single values.
bool MaterialUniversal::IsAttributeVisible(std::int32_t attributeId) {
  switch (attributeId) {
    case kSpecularGroupId: return GroupBool(kSpecularSwitchId);
    case kReflectanceGroupId: return GroupBool(kReflectanceSwitchId);
    case kLuminanceGroupId: return GroupBool(kLuminanceSwitchId);
    case kAlphaGroupId: return GroupBool(kAlphaSwitchId);
    case kBumpGroupId: return GroupBool(kBumpSwitchId);
    case kNormalGroupId: return GroupBool(kNormalSwitchId);
    default: return true;
  }
}

// Greys out rows that have no effect at the moment, such as the diffuse link while the document's
// environment is used.
bool MaterialUniversal::IsAttributeEnabled(std::int32_t attributeId) {
  switch (attributeId) {
    case kDiffuseEnvironmentLinkId: return !GroupBool(kDiffuseEnvironmentDefaultId);
    case kReflectanceEnvironmentDefaultId:
    case kReflectanceEnvironmentId: return GroupBool(kReflectanceEnvironmentEnableId);
    // Needs both: the environment has to be enabled and the default one turned off, otherwise the
    // link would not be read.
    case kReflectanceEnvironmentLinkId:
      return !GroupBool(kReflectanceEnvironmentDefaultId) && GroupBool(kReflectanceEnvironmentEnableId);
    default: return true;
  }
}

void MaterialUniversal::OnAttributesChanged(std::int32_t attributeId) {
  // The switch ids lie 0x10 apart, so the remainder test skips ids in between. Toggling a switch
  // shows or hides a group, which other edits do not.
  if (attributeId >= kSpecularSwitchId && attributeId <= kNormalSwitchId && attributeId % 0x10 == 0) {
    SendGroupsChanged();
  }
  // The base records the change and marks the programs stale before the document and the interface
  // are told to update.
  Material::OnAttributesChanged(attributeId);
  UpdateDocument();
  SendMessage(MESSAGE_UI_MANAGER_ATTRIBUTES_UPDATE, 0);
  SendMessage(MESSAGE_UI_MANAGER_NODES_UPDATE, 0);
  SendMessage(MESSAGE_UI_VIEW_UPDATE, 0);
}

}  // namespace QEL
