/*
 * Turns a point into a position along a gradient and returns the gradient's colour there. Init
 * stores a default gradient in the attribute group, and PrepareSampling reads the settings, pushes
 * the interpolation and colour model into that gradient and caches a pointer to it. SampleRaw then
 * needs just the shape and the pointer. The gradient stays in the attribute group; the texture
 * merely borrows it.
 */
#include "library/shading/TextureRamp.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "library/data/AttributeTemplate.h"
#include "library/data/CustomDataGradient.h"
#include "library/data/DataContainer.h"
#include "library/gui/Dialog.h"

namespace QEL {

namespace {

constexpr Color kBlack{0.0, 0.0, 0.0, 1.0};

std::uint8_t sectionCollapsed = 0;

// A gradient of two keys, black at 0 and white at 1; null when out of memory.
CustomDataGradient* NewBlackToWhite() {
  auto* gradient = static_cast<CustomDataGradient*>(CustomDataGradient::Create());
  if (!gradient) return nullptr;
  for (const GradientKey& model : {GradientKey{0.0, Color{0.0, 0.0, 0.0, 1.0}}, GradientKey{1.0, Color{1.0, 1.0, 1.0, 1.0}}}) {
    auto* key = new (std::nothrow) GradientKey(model);
    // If either key fails, the key not added and the gradient are freed, so the caller gets null
    // and never a gradient with a single key.
    if (!key || !gradient->GetKeys().Add(key)) {
      delete key;
      delete gradient;
      return nullptr;
    }
  }
  return gradient;
}

}  // namespace

bool TextureRamp::BuildAttributeTemplate() {
  auto* own = new (std::nothrow) AttributeTemplate(u"Texture Ramp", kClassId);
  if (!own) return false;
  own->AddAnimatedInt(u"Type", kTypeId, kHorizontal, 0, 5);
  own->AddAnimatedInt(u"Interpolation", kInterpolationId, CustomDataGradient::kLinear, 0, 3);
  own->AddAnimatedInt(u"Color Model", kColorModelId, CustomDataGradient::kBlendRgb, 0, 1);
  RegisterTemplate(own);
  return true;
}

bool TextureRamp::Init() {
  if (!InitTextureGroup(*this, kClassId)) return false;
  ApplyTexturePresets(*this, kClassId, u"TextureRamp");
  return GetLevel2Attributes()->SetCustomData(kGradientId, NewBlackToWhite());
}

CustomDataGradient* TextureRamp::GetGradient() const {
  const DataContainer* group = GetLevel2Attributes();
  CustomData* data = group ? group->GetCustomData(kGradientId) : nullptr;
  // The class id is checked before the cast, because the slot is typed as general custom data and
  // may hold another kind.
  return data && data->GetClassId() == CustomDataGradient::kClassId ? static_cast<CustomDataGradient*>(data) : nullptr;
}

void TextureRamp::PrepareSampling() {
  Texture::PrepareSampling();
  const DataContainer* group = GetLevel2Attributes();
  type = group ? group->GetInt32(kTypeId) : 0;
  interpolation = group ? group->GetInt32(kInterpolationId) : 0;
  colorModel = group ? group->GetInt32(kColorModelId) : 0;
  CustomDataGradient* own = GetGradient();
  if (own) {
    // GetColorAt receives a position alone, so the mode and colour model have to be set on the
    // gradient before sampling.
    own->SetInterpolation(interpolation);
    own->SetColorMode(colorModel);
  }
  gradient = own;
}

double TextureRamp::GetRampPosition(std::int32_t shape, double u, double v) const {
  // Distances from the centre (0.5, 0.5), used by the last three shapes. At a corner both are 0.5,
  // and radial, box and diamond all give 1; at the middle of an edge they give about 0.707, 1 and
  // 0.5.
  const double du = std::fabs(0.5 - u), dv = std::fabs(0.5 - v);
  switch (shape) {
    case kHorizontal: return u;
    case kVertical: return v;
    // The corner (1, 0) gives 0, (0, 1) gives 1, and the line u = v gives 0.5.
    case kDiagonal: return (1.0 - u + v) * 0.5;
    case kRadial: return std::sqrt(du * du + dv * dv) * std::sqrt(2.0);
    case kBox: return 2.0 * std::max(du, dv);
    case kDiamond: return du + dv;
    default: return 0.0;
  }
}

Color TextureRamp::SampleRaw(double u, double v, double) {
  if (!gradient) return kBlack;
  // The position is not clamped here: a horizontal ramp at u = 1.5 passes 1.5 to the gradient.
  return gradient->GetColorAt(GetRampPosition(type, u, v));
}

Dialog* TextureRamp::BuildDialog(Window* window, Control* parent) {
  auto* dialog = new (std::nothrow) Dialog(window);
  if (!dialog) return nullptr;
  BuildNamePanel(*dialog, parent);
  BuildPreviewPanel(*dialog, parent);
  dialog->SetData(GetLevel2Attributes(), FindTemplate(), kClassId);
  Control* group = dialog->AddGroup(parent, kGroupId, Dialog::kGroupOuter);
  Control* section = dialog->AddSection(group, kSectionId, &sectionCollapsed);
  dialog->AddGradient(section);
  for (std::int32_t id : {kTypeId, kInterpolationId, kColorModelId}) dialog->AddCombo(section, id);
  return dialog;
}

}  // namespace QEL
