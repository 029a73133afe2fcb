/*
 * Defines a scene light whose stored attributes are turned into renderer constants, view matrices,
 * editor icons and dialog rows. BuildAttributeTemplate sets the defaults and limits, and the Read
 * helpers fetch values back through NodeSymbols, which yields zero for a missing value or one of
 * another kind. Because stored values can still lie outside the template limits, GetConstants
 * bounds many of them again before dividing or building projections. Edits pass through
 * OnAttributesChanged, which keeps the two spot angles ordered, and an evaluation marks the GPU
 * resources held under resourceId as dirty.
 */
#include "library/nodes/objects/NodeLight.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <numbers>

#include "library/core/ClassIds.h"
#include "library/core/Messages.h"
#include "library/d3d/d3d11/D3DResource.h"
#include "library/data/AttributeTemplate.h"
#include "library/data/AttributeTemplateRegistry.h"
#include "library/data/Data.h"
#include "library/data/DataContainer.h"
#include "library/gui/Dialog.h"
#include "library/nodes/objects/NodeSymbols.h"

namespace QEL {

namespace {

constexpr std::int32_t kLightGroupId = 0x3A00;
constexpr std::int32_t kTypeSectionId = 0x3A10;
constexpr std::int32_t kAttenuationSectionId = 0x3A20;
constexpr std::int32_t kSpotSectionId = 0x3A30;
constexpr std::int32_t kShadowGroupId = 0x3A40;
constexpr std::int32_t kSpotSeparatorId = 0x3B00;
constexpr std::int32_t kShadowSeparatorId = 0x3B10;
constexpr std::int32_t kCompactSeparatorId = 0x3B20;

// Slots 0, 1 and 2 belong to the type, attenuation and spot sections. AddLightPanel hands out
// their addresses, so they need static storage that outlives a dialog. The state is shared by the
// panels of different lights.
std::uint8_t collapsedSections[3] = {};

// Takes degrees, as the angle attributes are stored in them. An infinite angle would give NaN, so
// GetConstants filters the angles first.
double Cosine(double degrees) { return std::cos(degrees * std::numbers::pi / 180.0); }

// Stored values are read raw from files: a NaN passes std::max untouched, and comparing
// this way turns it into the minimum as well.
double AtLeast(double value, double minimum) { return value >= minimum ? value : minimum; }
// Catches both NaN and the infinities, which matters before a multiplication: infinity times a
// zero intensity would be NaN.
double FiniteOrZero(double value) { return std::isfinite(value) ? value : 0.0; }
// Differs from AtLeast for positive infinity: AtLeast lets it through, while here it becomes the
// minimum. An orthographic shadow area needs this, since an infinite width gives no usable
// projection.
double FiniteAtLeast(double value, double minimum) { return std::isfinite(value) ? AtLeast(value, minimum) : minimum; }

// A dark light (intensity 0) stays dark; only what the template could never hold is bounded.
double ColorScale(double intensity) {
  // NaN and negative values fail the comparison and give 0. Positive infinity passes it and is cut
  // to kMaximumIntensity.
  return intensity >= 0.0 ? std::min(intensity, NodeLight::kMaximumIntensity) : 0.0;
}

// Alpha is checked for being finite but is not scaled. Red 0.5 at intensity 2 gives 1.0, while
// alpha 1 stays 1.
Color ScaledColor(const Color& color, double intensity) {
  const double scale = ColorScale(intensity);
  return Color{FiniteOrZero(color.red) * scale, FiniteOrZero(color.green) * scale, FiniteOrZero(color.blue) * scale,
               FiniteOrZero(color.alpha)};
}

}  // namespace

BaseClass* NodeLight::NewObject() { return new (std::nothrow) NodeLight; }

// Returns false without registering anything when the template cannot be allocated. The ids used
// here are the ones the getters, the dialog rows and IsAttributeEnabled refer to, so an attribute
// has to stay in step in all of these places.
bool NodeLight::BuildAttributeTemplate() {
  auto* light = new (std::nothrow) AttributeTemplate(u"Light", kClassId);
  if (!light) return false;
  light->AddAnimatedInt(u"Type", kTypeId, kPoint, 0, 3);
  light->AddAnimatedColor(u"Color", kLightColorId, Color{1.0, 1.0, 1.0, 1.0});
  light->AddAnimatedFloat(u"Depth", kDepthId, 1.0, 0.0, 10000.0, 0.1, 0.1);
  light->AddAnimatedFloat(u"Max Range", kMaxRangeId, 100.0, 0.0, 10000.0, 0.1, 0.1);
  light->AddAnimatedBool(u"Enable Shadows", kEnableShadowsId, true);
  light->AddAnimatedBool(u"Enable Overexposure", kEnableOverexposureId, true);
  light->AddAnimatedInt(u"Attenuation Decay Type", kDecayTypeId, 2, 0, 2);
  // The upper limit is the same constant that ColorScale and GetConstants clamp to, so an
  // intensity the template accepts is not cut further when read.
  light->AddAnimatedFloat(u"Attenuation Intensity", kIntensityId, 1.0, 0.0, kMaximumIntensity, 0.01, 0.01);
  light->AddAnimatedFloat(u"Attenuation Fade Distance", kFadeDistanceId, 1.0, 0.0, 10000.0, 0.01, 0.01);
  light->AddAnimatedBool(u"Attenuation Fade Distance Model", kFadeDistanceModelId, false);
  // The default cone of 30 lies inside the default penumbra of 45, which is the order
  // OnAttributesChanged maintains.
  light->AddAnimatedFloat(u"Spotlight Cone Angle", kConeAngleId, 30.0, 0.0, 160.0, 0.1, 0.1);
  light->AddAnimatedFloat(u"Spotlight Penumbra Angle", kPenumbraAngleId, 45.0, 0.0, 160.0, 0.1, 0.1);
  light->AddAnimatedFloat(u"Spotlight Aspect Ratio", kAspectRatioId, 1.0, 0.1, 10.0, 0.01, 0.01);
  light->AddAnimatedBool(u"Shadow Map Enabled", kShadowMapEnabledId, true);
  light->AddAnimatedFloat(u"Shadow Map Bias", kShadowMapBiasId, 0.1, 0.01, 10.0, 0.01, 0.01);
  light->AddAnimatedFloat(u"Shadow Map Size", kShadowMapSizeId, 16.0, kMinimumShadowMapSize, 1000.0, 0.1, 0.1);
  light->AddAnimatedInt(u"Shadow Map Boundary", kShadowMapBoundaryId, 0, 0, 2);
  light->AddAnimatedInt(u"Shadow Map Filter Type", kFilterTypeId, 0, 0, 2);
  // The stored number is an index, not a tap count: GetShadowFilterCount turns the default 4 into
  // 6 taps, and the default 6 of the samples below into 8.
  light->AddAnimatedInt(u"Shadow Map Filter Search", kFilterSearchId, 4, 0, 14);
  light->AddAnimatedInt(u"Shadow Map Filter Samples", kFilterSamplesId, 6, 0, 14);
  light->AddAnimatedFloat(u"Shadow Map Filter Size", kFilterSizeId, 0.2, 0.01, 1.0, 0.01, 0.01);
  light->AddAnimatedBool(u"Shadow Map Filter Randomize", kFilterRandomizeId, false);
  RegisterTemplate(light);
  return true;
}

AttributeTemplate* NodeLight::GetTemplate() { return FindTemplate(kClassId); }

// The downcast relies on the factory registered for kClassId making a NodeLight, as NewObject
// does.
NodeLight* NodeLight::Create(Document* document) {
  return static_cast<NodeLight*>(CreateOfClass(document, kClassId));
}

std::int32_t NodeLight::GetShadowMapResolution(std::int32_t index) {
  switch (index) {
    case 0: return 64;
    case 1: return 128;
    case 2: return 256;
    case 4: return 1024;
    case 5: return 2048;
    case 6: return 4096;
    // Index 3 lands here on purpose of the sequence: 512 is the step between 256 and 1024.
    // Negative and too large indices share it, so the result is a positive divisor for the texel
    // size.
    default: return 512;
  }
}

std::int32_t NodeLight::GetShadowFilterCount(std::int32_t index) { return index >= 0 && index <= 14 ? index + 2 : 2; }

NodeLight::~NodeLight() { ReleaseD3DResources(resourceId); }

String NodeLight::GetClassName() const { return u"NodeLight"; }
std::int32_t NodeLight::GetClassId() const { return kClassId; }
std::int32_t NodeLight::GetClassIdMask() const { return ClassIdMask::SubFamily; }
std::int32_t NodeLight::GetClassLevel() const { return ClassLevel::Second; }
// May be null when the node has no attribute tree or no group at this class level, so callers test
// it before use.
DataContainer* NodeLight::GetLightAttributes() const { return NodeSymbols::OwnGroup(*this); }

bool NodeLight::ReadBool(std::int32_t id) const { return NodeSymbols::OwnBool(*this, id); }

std::int32_t NodeLight::ReadInt(std::int32_t id) const { return NodeSymbols::OwnInt(*this, id); }

double NodeLight::ReadFloat(std::int32_t id) const { return NodeSymbols::OwnFloat(*this, id); }

// A missing or wrongly typed value reads as 0, which is kAmbient. Such a light therefore gets no
// position, attenuation or shadow data from GetConstants.
std::int32_t NodeLight::GetType() const { return ReadInt(kTypeId); }
double NodeLight::GetDepth() const { return ReadFloat(kDepthId); }
double NodeLight::GetMaxRange() const { return ReadFloat(kMaxRangeId); }
bool NodeLight::IsShadowEnabled() const { return ReadBool(kEnableShadowsId); }
double NodeLight::GetAttenuationIntensity() const { return ReadFloat(kIntensityId); }
double NodeLight::GetSpotlightConeAngle() const { return ReadFloat(kConeAngleId); }
double NodeLight::GetSpotlightPenumbraAngle() const { return ReadFloat(kPenumbraAngleId); }
std::int32_t NodeLight::GetShadowFilterType() const { return ReadInt(kFilterTypeId); }
std::int32_t NodeLight::GetShadowFilterSearch() const { return ReadInt(kFilterSearchId); }
std::int32_t NodeLight::GetShadowFilterSamples() const { return ReadInt(kFilterSamplesId); }

bool NodeLight::IsAttributeEnabled(std::int32_t attributeId) {
  const std::int32_t type = GetType();
  const bool shadows = ReadBool(kEnableShadowsId);
  // The shadow map options need both switches: the light's general shadow switch and the shadow
  // map's own.
  const bool shadowMap = shadows && ReadBool(kShadowMapEnabledId);
  const std::int32_t filter = ReadInt(kFilterTypeId);
  switch (attributeId) {
    case kDepthId:
    case kConeAngleId:
    case kPenumbraAngleId:
    case kAspectRatioId: return type == kSpot;
    case kMaxRangeId: return type == kPoint || type == kSpot;
    case kEnableShadowsId: return type != kAmbient;
    case kDecayTypeId:
    case kFadeDistanceModelId: return type != kAmbient && type != kDirectional;
    // The fade distance enters the coefficients only under the fade distance model, so its row
    // follows that checkbox.
    case kFadeDistanceId: return type != kAmbient && type != kDirectional && ReadBool(kFadeDistanceModelId);
    case kShadowMapEnabledId: return shadows;
    case kShadowMapBiasId:
    case kFilterTypeId: return shadowMap;
    case kShadowMapSizeId:
    case kShadowMapBoundaryId: return shadowMap && type == kDirectional;
    // The search count applies to filter type 2 alone, while the sample settings below apply to
    // every non-zero filter type.
    case kFilterSearchId: return shadowMap && filter == 2;
    case kFilterSamplesId:
    case kFilterSizeId:
    case kFilterRandomizeId: return shadowMap && filter != 0;
    default: return true;
  }
}

// The angle just edited wins and the other one follows. Raising the cone to 60 with a penumbra of
// 45 moves the penumbra to 60; lowering the penumbra to 20 with a cone of 30 moves the cone to 20.
// The base class is called last, after the pair is consistent.
void NodeLight::OnAttributesChanged(std::int32_t attributeId) {
  DataContainer* group = GetLightAttributes();
  if (attributeId == kTypeId) SendMessage(MESSAGE_UI_MANAGER_NODES_UPDATE, 0);
  if (group && (attributeId == kConeAngleId || attributeId == kPenumbraAngleId)) {
    const double cone = GetSpotlightConeAngle();
    const double penumbra = GetSpotlightPenumbraAngle();
    // After the correction both angles are equal, so running this test again for the other
    // attribute changes nothing.
    if (penumbra < cone) {
      if (attributeId == kConeAngleId) {
        group->SetFloat64(kPenumbraAngleId, cone);
      } else {
        group->SetFloat64(kConeAngleId, penumbra);
      }
    }
  }
  Node::OnAttributesChanged(attributeId);
}

bool NodeLight::Init() {
  if (!Node::Init()) return false;
  // Creates the attribute group at the class level from which the Read helpers later fetch. The
  // base has to succeed first.
  return AddClassGroup(ClassLevel::Second, kClassId, u"Light");
}

void NodeLight::Evaluate(std::int32_t pass) {
  // Marks the GPU data dirty before the base evaluates, whatever the pass number is.
  InvalidateResources();
  Node::Evaluate(pass);
}

void NodeLight::InvalidateResources() { SetD3DResourcesDirty(resourceId, true); }

std::int32_t NodeLight::GetIconId() const {
  switch (GetType()) {
    case kAmbient: return 80;
    case kPoint: return 82;
    case kSpot: return 83;
    case kDirectional: return 81;
    default: return -1;
  }
}

Vector NodeLight::GetViewDirection() {
  Vector out;
  // The direction is the local Z axis in world space. Its w of 0 keeps the translation of the
  // world matrix out of the result; GetViewUp does the same with the local Y axis.
  Matrix::TransformVector(out, GetWorldMatrix(), Vector{0.0, 0.0, 1.0, 0.0});
  return out;
}

Vector NodeLight::GetViewUp() {
  Vector out;
  Matrix::TransformVector(out, GetWorldMatrix(), Vector{0.0, 1.0, 0.0, 0.0});
  return out;
}

// The view argument is not used: the matrix follows from the node's transform alone, which is why
// GetConstants can pass null.
Matrix NodeLight::GetViewMatrix(const CustomDataView*) { return NodeSymbols::ViewMatrixOf(*this); }

// Uses fixed clip planes of 0.1 and 1000, unlike the spot shadow projection in GetConstants, which
// ends at the light's own range. Both take the penumbra as the full opening angle, horizontally
// and vertically.
Matrix NodeLight::GetProjectionMatrix() {
  const double penumbra = GetSpotlightPenumbraAngle();
  return NodeSymbols::SafePerspective(0.1, 1000.0, penumbra, penumbra);
}

double NodeLight::GetFieldOfView() { return GetSpotlightPenumbraAngle(); }
double NodeLight::GetViewDepth() { return GetDepth(); }

// Both panels receive the same parent and follow the general node rows, so the call order is the
// order on screen.
Dialog* NodeLight::BuildDialog(Window* window, Control* parent) {
  auto* dialog = new (std::nothrow) Dialog(window);
  if (!dialog) return nullptr;
  AddNodeRows(*dialog, parent, true);
  AddLightPanel(*dialog, parent, false);
  AddShadowPanel(*dialog, parent);
  return dialog;
}

void NodeLight::AddLightPanel(Dialog& dialog, Control* parent, bool compact) {
  // Binds the dialog to this light's values before adding rows. With the compact form the dialog
  // may belong to another node, whose own data was bound until now.
  dialog.SetData(GetLightAttributes(), GetTemplate(), kClassId);
  if (compact) {
    dialog.AddSeparator(parent, kCompactSeparatorId);
    dialog.AddEdit(parent, kDepthId, Dialog::kEditNumeric, 0, true, false);
    dialog.AddEdit(parent, kMaxRangeId, Dialog::kEditNumeric, 0, true, false);
    dialog.AddCheckBox(parent, kEnableShadowsId);
    dialog.AddCheckBox(parent, kEnableOverexposureId);
    return;
  }
  Control* group = dialog.AddGroup(parent, kLightGroupId, Dialog::kGroupOuter);
  Control* type = dialog.AddSection(group, kTypeSectionId, &collapsedSections[0]);
  dialog.AddCombo(type, kTypeId);
  dialog.AddColor(type, kLightColorId);
  dialog.AddEdit(type, kDepthId, Dialog::kEditNumeric, 0, true, false);
  dialog.AddEdit(type, kMaxRangeId, Dialog::kEditNumeric, 0, true, false);
  dialog.AddCheckBox(type, kEnableShadowsId);
  dialog.AddCheckBox(type, kEnableOverexposureId);
  Control* attenuation = dialog.AddSection(group, kAttenuationSectionId, &collapsedSections[1]);
  dialog.AddCombo(attenuation, kDecayTypeId);
  dialog.AddEdit(attenuation, kIntensityId, Dialog::kEditNumeric, 0, true, false);
  dialog.AddEdit(attenuation, kFadeDistanceId, Dialog::kEditNumeric, 0, true, false);
  dialog.AddCheckBox(attenuation, kFadeDistanceModelId);
  Control* spot = dialog.AddSection(group, kSpotSectionId, &collapsedSections[2]);
  dialog.AddEdit(spot, kConeAngleId, Dialog::kEditNumeric, 0, true, false);
  dialog.AddEdit(spot, kPenumbraAngleId, Dialog::kEditNumeric, 0, true, false);
  dialog.AddSeparator(spot, kSpotSeparatorId);
  dialog.AddEdit(spot, kAspectRatioId, Dialog::kEditNumeric, 0, true, false);
}

void NodeLight::AddShadowPanel(Dialog& dialog, Control* parent) {
  // Binds the data itself as well, so that the panel does not depend on AddLightPanel having run
  // before it.
  dialog.SetData(GetLightAttributes(), GetTemplate(), kClassId);
  Control* group = dialog.AddGroup(parent, kShadowGroupId, Dialog::kGroupOuter);
  dialog.AddCheckBox(group, kShadowMapEnabledId);
  dialog.AddEdit(group, kShadowMapBiasId, Dialog::kEditNumeric, 0, true, false);
  dialog.AddEdit(group, kShadowMapSizeId, Dialog::kEditNumeric, 0, true, false);
  dialog.AddCombo(group, kShadowMapBoundaryId);
  dialog.AddSeparator(group, kShadowSeparatorId);
  dialog.AddCombo(group, kFilterTypeId);
  dialog.AddCombo(group, kFilterSearchId);
  dialog.AddCombo(group, kFilterSamplesId);
  dialog.AddEdit(group, kFilterSizeId, Dialog::kEditNumeric, 0, true, false);
  dialog.AddCheckBox(group, kFilterRandomizeId);
}

// On false the colour argument is left as it was. An ambient light has no attenuation, so its
// intensity goes straight into the colour: red 0.5 at intensity 2 contributes 1.0.
bool NodeLight::GetAmbientContribution(Color& color) const {
  if (GetType() != kAmbient || !IsVisibleInEditor()) return false;
  const DataContainer* group = GetLightAttributes();
  color = ScaledColor(group ? group->GetColor(kLightColorId) : Color{}, GetAttenuationIntensity());
  return true;
}

// Starts from default constants so that nothing survives from an earlier light in the same struct.
// The early returns rely on this: a light without shadows leaves with shadowKind 0 and the other
// shadow fields at their defaults.
void NodeLight::GetConstants(LightConstants& c, std::int32_t resolutionIndex) {
  c = LightConstants{};
  c.type = GetType();
  if (c.type == kAmbient) return;
  const DataContainer* group = GetLightAttributes();
  c.position = GetWorldPosition();
  const Vector d = GetViewDirection();
  // The view direction points away from the light, while the constants want the way towards it,
  // hence the negation.
  c.direction = Vector{-d.x, -d.y, -d.z, 0.0};
  // The bounded intensity is used as a divisor below. Zero becomes kMinimumIntensity, which gives
  // a very large but finite coefficient and so a nearly dark light.
  const double a = std::min(AtLeast(GetAttenuationIntensity(), kMinimumIntensity), kMaximumIntensity);
  // A directional light carries its intensity in the colour. The other kinds keep the colour
  // unscaled and express intensity through the attenuation coefficients, so it is not applied
  // twice.
  c.color = ScaledColor(group ? group->GetColor(kLightColorId) : Color{},
                        c.type == kDirectional ? GetAttenuationIntensity() : 1.0);
  c.range = GetMaxRange();
  c.overexposure = ReadBool(kEnableOverexposureId);
  // A decay type outside the three kinds would leave every coefficient zero.
  const std::int32_t decay = std::clamp(ReadInt(kDecayTypeId), 0, 2);
  // With intensity 1, distance 2 and quadratic decay the coefficients are 0.25, 0 and 0.0625. At
  // distance 2 their sum is 0.25 + 0.0625 * 4 = 0.5, with both terms contributing equally there.
  // Without this model a single coefficient of 1 / a is set, at the index equal to the decay type.
  if (ReadBool(kFadeDistanceModelId)) {
    const double f = AtLeast(ReadFloat(kFadeDistanceId), kMinimumFadeDistance);
    c.attenuation[0] = 0.25 / a;
    if (decay == 1) c.attenuation[1] = 0.25 / (a * f);
    if (decay == 2) c.attenuation[2] = 0.25 / (a * f * f);
  } else {
    c.attenuation[decay] = 1.0 / a;
  }
  const double cone = FiniteOrZero(GetSpotlightConeAngle());
  const double penumbra = FiniteOrZero(GetSpotlightPenumbraAngle());
  if (c.type == kSpot) {
    c.innerCone = Cosine(cone / 2.0);
    // Cosines fall as angles grow, so the outer limit must be the smaller one. For 30 and 45
    // degrees they are about 0.966 and 0.924. Equal angles would give equal limits and a zero
    // width falloff, so at least 0.001 is kept between them.
    c.outerCone = std::min(Cosine(penumbra / 2.0), c.innerCone - 0.001);
  }
  if (!IsShadowEnabled() || !ReadBool(kShadowMapEnabledId)) return;
  double nearPlane = kShadowNearPlane;
  double range = GetMaxRange();
  // Works on local copies, so c.range keeps the stored value. It must run before the projections
  // and the bias, which both depend on range exceeding the near plane.
  NodeSymbols::SafeClipPlanes(nearPlane, range);
  c.shadowView = GetViewMatrix(nullptr);
  if (c.type == kPoint) {
    c.shadowKind = 1;
  } else if (c.type == kSpot) {
    c.shadowKind = 2;
    c.shadowProjection = NodeSymbols::SafePerspective(nearPlane, range, penumbra, penumbra);
  } else if (c.type == kDirectional) {
    c.shadowKind = 3;
    // The same size serves as width and height, so the shadow area is square.
    const double size = FiniteAtLeast(ReadFloat(kShadowMapSizeId), kMinimumShadowMapSize);
    c.shadowProjection.SetOrthographic(nearPlane, range, size, size);
  } else {
    // A type value outside the enum has no shadow projection and leaves with shadowKind 0.
    return;
  }
  if (c.shadowKind != 1) c.shadowBoundary = ReadInt(kShadowMapBoundaryId);
  // Dividing by the range makes the bias relative to the depth span: a bias of 0.1 over a range of
  // 100 gives 0.0001. The range was corrected above, so a stored 0 does not reach this division.
  c.depthBias = ReadFloat(kShadowMapBiasId) * 0.1 / range;
  c.depthBiasSecond = 0.01;
  c.filterType = ReadInt(kFilterTypeId);
  c.filterRandomize = ReadBool(kFilterRandomizeId);
  // Stored indices become tap counts here. An index outside 0 to 14 falls back to 2 taps, so a bad
  // stored value cannot inflate the filter loops.
  c.searchTaps = GetShadowFilterCount(ReadInt(kFilterSearchId));
  c.sampleTaps = GetShadowFilterCount(ReadInt(kFilterSamplesId));
  c.filterWidth = c.filterType == 0 ? 0.0 : ReadFloat(kFilterSizeId) * 0.1;
  // Shrinks as the resolution grows: 4 / 512 is 0.0078125, and 4 / 1024 is half of that.
  c.texelSize = 4.0 / GetShadowMapResolution(resolutionIndex);
}

}  // namespace QEL
