#include "library/shading/MaterialUniversal.h"

#include <cmath>
#include <new>
#include <numbers>

#include "library/core/ClassIds.h"
#include "library/core/Messages.h"
#include "library/d3d/d3d11/D3DResource.h"
#include "library/data/AttributeTemplate.h"
#include "library/data/AttributeTemplateRegistry.h"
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

std::uint8_t collapsedSections[4] = {};

const Data* ValueOfKind(const DataContainer* group, std::int32_t id, std::int32_t kind) {
  const Data* value = group ? group->Find(id) : nullptr;
  return value && value->GetKind() == kind ? value : nullptr;
}

double FloatOf(const DataContainer* group, std::int32_t id) {
  const Data* value = ValueOfKind(group, id, DataKindFloat64);
  return value ? value->GetFloat64() : 0.0;
}

std::uint8_t Channel(float c) { return static_cast<std::uint8_t>(std::trunc(c * 255.0 + 0.5)); }

}  // namespace

std::int32_t MaterialUniversal::GetPlanarReflectionSamples(const DataContainer* group) {
  const Data* value = group ? group->Find(kPlanarSamplesId) : nullptr;
  return value && value->GetKind() == DataKindInt32 ? group->GetInt32(kPlanarSamplesId) : 0;
}

BaseClass* MaterialUniversal::NewObject() { return new (std::nothrow) MaterialUniversal; }

bool MaterialUniversal::BuildAttributeTemplate() {
  auto* own = new (std::nothrow) AttributeTemplate(u"Material Universal", kUniversalClassId);
  if (!own) return false;
  own->AddBool(kSpecularSwitchId, true);
  for (std::int32_t id : {kLuminanceSwitchId, kReflectanceSwitchId, kAlphaSwitchId, kBumpSwitchId, kNormalSwitchId}) {
    own->AddBool(id, false);
  }
  auto color = [own](const char16_t* name, std::int32_t id, double r, double g, double b) {
    own->AddAnimatedColor(name, id, Color{r, g, b, 1.0});
  };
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
  number(u"Reflectance Fresnel Power", kFresnelPowerId, 5, 0.1, 10, 0.1);
  number(u"Reflectance Fresnel IOR", kFresnelIorId, 1.3, 1, 10, 0.01);
  flag(u"Reflectance Fresnel Invert", kFresnelInvertId, false);
  number(u"Alpha Multiplier", kAlphaMultiplierId, 1, 0, 1, 0.01);
  flag(u"Alpha Invert", kAlphaInvertId, false);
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

bool MaterialUniversal::Init() {
  if (!Material::Init() || !AddClassGroup(kUniversalClassId, u"Material Universal")) return false;
  DataContainer* group = GetLevel2Attributes();
  group->SetBitmap(kGlossPreviewId, Bitmap::CreateNew(RGBA8, kGlossSize, kGlossSize));
  group->SetPersistent(kGlossPreviewId, false);
  const std::int32_t owner = GetObjectId();
  for (std::int32_t id : {kTextureLinkId, kSpecularTextureLinkId, kLuminanceTextureLinkId, kReflectanceTextureLinkId,
                          kAlphaTextureLinkId, kBumpTextureLinkId, kNormalTextureLinkId}) {
    Link* link = LinkTexture::CreateForObject(owner);
    if (!link || !group->SetLink(id, link)) return false;
  }
  for (std::int32_t id : {kDiffuseEnvironmentLinkId, kReflectanceEnvironmentLinkId}) {
    Link* link = LinkNodeEnvironment::CreateForOwner(owner);
    if (!link || !group->SetLink(id, link)) return false;
  }
  Link* mirror = LinkNodeSurfacePoly::CreateForObject(owner);
  if (!mirror || !group->SetLink(kPlanarMirrorId, mirror)) return false;
  DrawGlossPreview();
  return true;
}

void MaterialUniversal::DrawGlossPreview() {
  DataContainer* group = GetLevel2Attributes();
  if (!group) return;
  const Data* stored = ValueOfKind(group, kGlossPreviewId, DataKindBitmap);
  Bitmap* bitmap = stored ? stored->GetBitmap() : nullptr;
  if (!bitmap || bitmap->GetWidth() != kGlossSize || bitmap->GetHeight() != kGlossSize ||
      bitmap->GetType() != RGBA8) {
    bitmap = Bitmap::CreateNew(RGBA8, kGlossSize, kGlossSize);
    if (!bitmap || !group->SetBitmap(kGlossPreviewId, bitmap)) return;
    group->SetPersistent(kGlossPreviewId, false);
  }
  const double a = FloatOf(group, kSpecularIntensityId), g = FloatOf(group, kSpecularGlossinessId);
  const double e = g * g * g * 100.0 + 1.0;
  const std::uint8_t dark = Channel(0.4f), light = Channel(0.8f), full = Channel(1.0f);
  std::uint8_t* pixels = bitmap->GetPixels();
  for (std::int32_t x = 0; x < kGlossSize; ++x) {
    const double t = (x - 40) / 40.0;
    const double h = std::pow(std::cos(std::fabs(t) * std::numbers::pi / 2.0), e) * a;
    for (std::int32_t r = 0; r < kGlossSize; ++r) {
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

MaterialUniversal::~MaterialUniversal() { ReleaseD3DResources(planarResourceId); }

String MaterialUniversal::GetClassName() const { return u"MaterialUniversal"; }
std::int32_t MaterialUniversal::GetClassId() const { return kUniversalClassId; }
std::int32_t MaterialUniversal::GetClassIdMask() const { return 0xFFFF; }
std::int32_t MaterialUniversal::GetClassLevel() const { return ClassLevel::Second; }

void MaterialUniversal::Evaluate(std::int32_t pass) {
  if (pass == 2 && HasChangeFlags(kChangeFlag | kTextureChangeFlag)) {
    SetPlanarResourcesDirty();
    DrawGlossPreview();
  }
  Material::Evaluate(pass);
}

bool MaterialUniversal::SetTexture(std::int32_t textureObjectId) {
  const DataContainer* group = GetLevel2Attributes();
  Link* link = group ? group->GetLink(kTextureLinkId) : nullptr;
  if (!link) return false;
  link->SetTarget(GetDocument(), textureObjectId);
  return true;
}

bool MaterialUniversal::GroupBool(std::int32_t id) const {
  const Data* value = ValueOfKind(GetLevel2Attributes(), id, DataKindBool);
  return value && value->GetBool();
}

bool MaterialUniversal::UsesAlpha() { return GroupBool(kAlphaSwitchId); }
bool MaterialUniversal::UsesPlanarReflection() const { return GroupBool(kPlanarEnableId); }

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

void MaterialUniversal::SetPlanarResourcesDirty() { SetD3DResourcesDirty(planarResourceId, true); }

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

Dialog* MaterialUniversal::BuildDialog(Window* window, Control* parent) {
  auto* dialog = new (std::nothrow) Dialog(window);
  if (!dialog) return nullptr;
  AddNameAndPreviewGroups(*dialog, parent);
  Dialog& d = *dialog;
  d.SetData(GetLevel2Attributes(), GetTemplate(), kUniversalClassId);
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

bool MaterialUniversal::IsAttributeEnabled(std::int32_t attributeId) {
  switch (attributeId) {
    case kDiffuseEnvironmentLinkId: return !GroupBool(kDiffuseEnvironmentDefaultId);
    case kReflectanceEnvironmentDefaultId:
    case kReflectanceEnvironmentId: return GroupBool(kReflectanceEnvironmentEnableId);
    case kReflectanceEnvironmentLinkId:
      return !GroupBool(kReflectanceEnvironmentDefaultId) && GroupBool(kReflectanceEnvironmentEnableId);
    default: return true;
  }
}

void MaterialUniversal::OnAttributesChanged(std::int32_t attributeId) {
  if (attributeId >= kSpecularSwitchId && attributeId <= kNormalSwitchId && attributeId % 0x10 == 0) {
    SendGroupsChanged();
  }
  Material::OnAttributesChanged(attributeId);
  UpdateDocument();
  SendMessage(MESSAGE_UI_MANAGER_ATTRIBUTES_UPDATE, 0);
  SendMessage(MESSAGE_UI_MANAGER_NODES_UPDATE, 0);
  SendMessage(MESSAGE_UI_VIEW_UPDATE, 0);
}

}  // namespace QEL
