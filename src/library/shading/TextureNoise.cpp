/*
 * Produces two textures from noise: one shows the fractal noise directly as grey, the other uses
 * octaves of noise to displace the coordinates at which it samples a linked input. Init fills the
 * attribute group and its nested noise container; PrepareSampling turns these into members and a
 * heap-allocated noise record, which SampleRaw reads for each point. Sampling therefore depends on
 * a preceding PrepareSampling. The record belongs to the texture, which frees it before a rebuild,
 * on release and in the destructor.
 */
#include "library/shading/TextureNoise.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "library/data/AttributeTemplate.h"
#include "library/data/DataContainer.h"
#include "library/data/Link.h"
#include "library/data/Noise.h"
#include "library/gui/Dialog.h"

namespace QEL {

namespace {

constexpr Color kBlack{0.0, 0.0, 0.0, 1.0};
// Both warp directions read the same noise field; this shift makes the U displacement come from
// another place than the V one, as equal values would push each point along the diagonal.
constexpr double kOffsetU = 10.2;
constexpr double kOffsetV = 10.5;

// One byte per section at file scope, so the dialogs of all turbulence textures share the
// collapsed state.
std::uint8_t inputSectionCollapsed = 0;
std::uint8_t warpSectionCollapsed = 0;
std::uint8_t timeSectionCollapsed = 0;

// A new container of the shared "Noise" set; an empty one while the set is not registered.
DataContainer* NewNoiseContainer() {
  AttributeTemplate* noise = Noise::FindTemplate();
  return noise ? noise->CreateContainer() : new (std::nothrow) DataContainer(u"Noise", Noise::kClassId);
}

// The record of the noise set under the id, or null when the set is missing.
NoiseParameters* ParametersOf(const DataContainer* group, std::int32_t id) {
  const DataContainer* noise = group ? group->GetContainer(id) : nullptr;
  return noise ? Noise::CreateParameters(*noise) : nullptr;
}

// Cropped to [0, 1], or wrapped with the repeat rule (0 becomes 1).
double CropOrWrap(double x, bool crop) {
  if (crop) return x < 0.0 ? 0.0 : (x > 1.0 ? 1.0 : x);
  // trunc rounds towards zero, so f keeps the sign of x: 1.25 gives 0.25, while -0.25 gives -0.25
  // and then 0.75. Whole numbers above 0 give 0, those at or below 0 give 1.
  const double f = x - std::trunc(x);
  return x > 0.0 ? f : f + 1.0;
}

}  // namespace

bool TextureNoise::BuildAttributeTemplate() {
  auto* own = new (std::nothrow) AttributeTemplate(u"Texture Noise", kClassId);
  if (!own) return false;
  RegisterTemplate(own);
  return true;
}

TextureNoise::~TextureNoise() { delete parameters; }

bool TextureNoise::Init() {
  if (!InitTextureGroup(*this, kClassId)) return false;
  ApplyTexturePresets(*this, kClassId, u"TextureNoise");
  // The noise set goes in after the presets, and storing it decides whether Init succeeds.
  return GetLevel2Attributes()->SetContainer(kNoiseId, NewNoiseContainer());
}

void TextureNoise::PrepareSampling() {
  Texture::PrepareSampling();
  // Freed first, so that preparing twice without a release between does not leak the earlier
  // record.
  delete parameters;
  parameters = ParametersOf(GetLevel2Attributes(), kNoiseId);
  // A stored depth of 40 becomes 16 and -3 becomes 0, which bounds the work per sample whatever
  // the attributes hold.
  if (parameters) parameters->depth = std::clamp(parameters->depth, 0, kMaximumDepth);
}

void TextureNoise::ReleaseSampling() {
  delete parameters;
  parameters = nullptr;
  Texture::ReleaseSampling();
}

Color TextureNoise::SampleRaw(double u, double v, double) {
  if (!parameters) return kBlack;
  const double n = Noise::Fractal2D(*parameters, 0.0, u, v);
  return Color{n, n, n, 1.0};
}

bool TextureNoise::IsAttributeEnabled(std::int32_t attributeId) {
  if (attributeId == Noise::kTimeId) {
    const DataContainer* group = GetLevel2Attributes();
    // The switch for the time field lives in the nested noise set, not in the texture's own group;
    // without that set the field is disabled.
    const DataContainer* noise = group ? group->GetContainer(kNoiseId) : nullptr;
    return noise && noise->GetBool(Noise::kTimeAnimatableId);
  }
  return Texture::IsAttributeEnabled(attributeId);
}

Dialog* TextureNoise::BuildDialog(Window* window, Control* parent) {
  auto* dialog = new (std::nothrow) Dialog(window);
  if (!dialog) return nullptr;
  BuildNamePanel(*dialog, parent);
  BuildPreviewPanel(*dialog, parent);
  const DataContainer* group = GetLevel2Attributes();
  if (DataContainer* noise = group ? group->GetContainer(kNoiseId) : nullptr) Noise::BuildDialog(*dialog, parent, noise);
  return dialog;
}

bool TextureTurbulence::BuildAttributeTemplate() {
  auto* own = new (std::nothrow) AttributeTemplate(u"Texture Turbulence", kClassId);
  if (!own) return false;
  own->AddAnimatedFloat(u"Value U", kValueUId, 0.1, 0.0, 1.0, 0.01, 0.01);
  own->AddAnimatedFloat(u"Value V", kValueVId, 0.1, 0.0, 1.0, 0.01, 0.01);
  own->AddAnimatedFloat(u"Value W", kValueWId, 0.1, 0.0, 1.0, 0.01, 0.01);
  own->AddAnimatedFloat(u"Omega", kOmegaId, 0.5, 0.0, 1.0, 0.01, 0.01);
  own->AddAnimatedFloat(u"Lambda", kLambdaId, 2.0, 0.0, 100.0, 0.01, 0.01);
  // PrepareSampling clamps to the same maximum again but lets 0 through, which leaves the
  // coordinates unwarped.
  own->AddAnimatedInt(u"Octaves", kOctavesId, 4, 1, kMaximumOctaves);
  own->AddAnimatedBool(u"Crop U", kCropUId, false);
  own->AddAnimatedBool(u"Crop V", kCropVId, false);
  own->AddAnimatedBool(u"Crop W", kCropWId, false);
  own->AddAnimatedBool(u"Smooth", kSmoothId, false);
  own->AddAnimatedBool(u"Time Animatable", kTimeAnimatableId, false);
  own->AddAnimatedFloat(u"Time", kTimeId, 0.0, -100000.0, 10000.0, 0.1, 0.1);
  RegisterTemplate(own);
  return true;
}

TextureTurbulence::~TextureTurbulence() { delete parameters; }

bool TextureTurbulence::Init() {
  if (!InitTextureGroup(*this, kClassId)) return false;
  ApplyTexturePresets(*this, kClassId, u"TextureTurbulence");
  DataContainer* group = GetLevel2Attributes();
  // The link to the input is optional here: when none can be made, Init goes on and the texture
  // has no input.
  if (Link* link = LinkTexture::CreateForObject(GetObjectId())) group->SetLink(kInputId, link);
  return group->SetContainer(kNoiseId, NewNoiseContainer());
}

void TextureTurbulence::PrepareSampling() {
  Texture::PrepareSampling();
  const DataContainer* group = GetLevel2Attributes();
  // The input is borrowed from the document and not owned; the destructor leaves it alone.
  input = group ? ResolveInput(group->GetLink(kInputId)) : nullptr;
  valueU = group ? group->GetFloat64(kValueUId) : 0.0;
  valueV = group ? group->GetFloat64(kValueVId) : 0.0;
  valueW = group ? group->GetFloat64(kValueWId) : 0.0;
  omega = group ? group->GetFloat64(kOmegaId) : 0.0;
  lambda = group ? group->GetFloat64(kLambdaId) : 0.0;
  octaves = std::clamp(group ? group->GetInt32(kOctavesId) : 0, 0, kMaximumOctaves);
  cropU = group && group->GetBool(kCropUId);
  cropV = group && group->GetBool(kCropVId);
  cropW = group && group->GetBool(kCropWId);
  time = group ? group->GetFloat64(kTimeId) : 0.0;
  timeAnimatable = group && group->GetBool(kTimeAnimatableId);
  delete parameters;
  parameters = ParametersOf(group, kNoiseId);
  // The group is not null here, since ParametersOf returns null without one. The texture's own
  // Smooth setting replaces whatever the noise set gave.
  if (parameters) parameters->smooth = group->GetBool(kSmoothId);
}

void TextureTurbulence::ReleaseSampling() {
  delete parameters;
  // The null record makes SampleRaw return black until the next PrepareSampling.
  parameters = nullptr;
  Texture::ReleaseSampling();
}

Color TextureTurbulence::SampleRaw(double u, double v, double w) {
  if (!input || !parameters) return kBlack;
  // r scales the noise coordinates and grows by lambda per octave, while the amplitudes shrink by
  // omega. With the template defaults the four octaves use r = 1, 2, 4, 8 and amplitudes 0.1,
  // 0.05, 0.025, 0.0125, so noise values of 1 throughout would shift a coordinate by 0.1875.
  double r = 1.0, amplitudeU = valueU, amplitudeV = valueV;
  for (std::int32_t octave = 0; octave < octaves; ++octave) {
    // Both shifts are computed before u or v changes, so they belong to the same point. The next
    // octave then starts from the displaced point, which makes the order of octaves matter.
    double du, dv;
    if (timeAnimatable) {
      du = Noise::Sample3D(*parameters, r * u + kOffsetU, r * v + kOffsetV, time);
      dv = Noise::Sample3D(*parameters, r * u, r * v, time);
    } else {
      du = Noise::Sample2D(*parameters, r * u + kOffsetU, r * v + kOffsetV);
      dv = Noise::Sample2D(*parameters, r * u, r * v);
    }
    u += du * amplitudeU;
    v += dv * amplitudeV;
    r *= lambda;
    amplitudeU *= omega;
    amplitudeV *= omega;
  }
  // w is cropped or wrapped but not displaced by the noise.
  return input->SampleRaw(CropOrWrap(u, cropU), CropOrWrap(v, cropV), CropOrWrap(w, cropW));
}

SizeInt TextureTurbulence::GetNativeSize() const {
  const DataContainer* group = GetLevel2Attributes();
  // Resolved from the link instead of the cached member, so the size is available before sampling
  // has been prepared.
  const Texture* source = group ? ResolveInput(group->GetLink(kInputId)) : nullptr;
  return source ? source->GetNativeSize() : SizeInt{0, 0};
}

bool TextureTurbulence::IsAttributeEnabled(std::int32_t attributeId) {
  if (attributeId == kTimeId) {
    const DataContainer* group = GetLevel2Attributes();
    return group && group->GetBool(kTimeAnimatableId);
  }
  return Texture::IsAttributeEnabled(attributeId);
}

Dialog* TextureTurbulence::BuildDialog(Window* window, Control* parent) {
  auto* dialog = new (std::nothrow) Dialog(window);
  if (!dialog) return nullptr;
  BuildNamePanel(*dialog, parent);
  BuildPreviewPanel(*dialog, parent);
  dialog->SetData(GetLevel2Attributes(), FindTemplate(), kClassId);
  Control* group = dialog->AddGroup(parent, kGroupId, Dialog::kGroupOuter);
  dialog->AddLink(dialog->AddSection(group, kInputSectionId, &inputSectionCollapsed), kInputId, 1, true);
  Control* warp = dialog->AddSection(group, kWarpSectionId, &warpSectionCollapsed);
  for (std::int32_t id : {kValueUId, kValueVId, kOmegaId, kLambdaId, kOctavesId})
    dialog->AddEdit(warp, id, Dialog::kEditNumeric, 0, true, false);
  // Crop W has no box here, although SampleRaw applies it.
  for (std::int32_t id : {kCropUId, kCropVId, kSmoothId}) dialog->AddCheckBox(warp, id);
  Control* timing = dialog->AddSection(group, kTimeSectionId, &timeSectionCollapsed);
  dialog->AddCheckBox(timing, kTimeAnimatableId);
  dialog->AddEdit(timing, kTimeId, Dialog::kEditNumeric, 0, true, false);
  return dialog;
}

}  // namespace QEL
