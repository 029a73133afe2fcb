/*
 * Samples a linked input texture at coordinates remapped separately on each axis. PrepareSampling
 * copies the scale, offset, wrap mode and flip of each axis from the attribute group into a small
 * array and resolves the input. SampleRaw passes u, v and w through Axis::Map and hands the
 * results to the input, so it depends on that preparation. Wrap is static and free of state.
 */
#include "library/shading/TextureTile.h"

#include <cmath>
#include <new>

#include "library/data/AttributeTemplate.h"
#include "library/data/DataContainer.h"
#include "library/data/Link.h"
#include "library/gui/Dialog.h"

namespace QEL {

namespace {

constexpr Color kBlack{0.0, 0.0, 0.0, 1.0};

std::uint8_t inputSectionCollapsed = 0;
std::uint8_t mappingSectionCollapsed = 0;

// The fraction with the sign of x, moved up by 1 for x <= 0.
double Repeated(double x) {
  const double f = x - std::trunc(x);
  return x > 0.0 ? f : f + 1.0;
}

}  // namespace

bool TextureTile::BuildAttributeTemplate() {
  auto* own = new (std::nothrow) AttributeTemplate(u"Texture Tile", kClassId);
  if (!own) return false;
  own->AddAnimatedInt(u"Wrap U", kWrapUId, kWrapRepeat, 0, 3);
  own->AddAnimatedInt(u"Wrap V", kWrapVId, kWrapRepeat, 0, 3);
  own->AddAnimatedInt(u"Wrap W", kWrapWId, kWrapRepeat, 0, 3);
  own->AddAnimatedFloat(u"Offset U", kOffsetUId, 0.0, 0.0, 1.0, 0.01, 0.01);
  own->AddAnimatedFloat(u"Offset V", kOffsetVId, 0.0, 0.0, 1.0, 0.01, 0.01);
  own->AddAnimatedFloat(u"Offset W", kOffsetWId, 0.0, 0.0, 1.0, 0.01, 0.01);
  // The lower limit stays above 0, as a scale of 0 would map the whole axis to the single
  // coordinate given by the offset.
  own->AddAnimatedFloat(u"Scale U", kScaleUId, 1.0, 0.001, 10000.0, 0.01, 0.01);
  own->AddAnimatedFloat(u"Scale V", kScaleVId, 1.0, 0.001, 10000.0, 0.01, 0.01);
  own->AddAnimatedFloat(u"Scale W", kScaleWId, 1.0, 0.001, 10000.0, 0.01, 0.01);
  own->AddAnimatedBool(u"Flip U", kFlipUId, false);
  own->AddAnimatedBool(u"Flip V", kFlipVId, false);
  own->AddAnimatedBool(u"Flip W", kFlipWId, false);
  RegisterTemplate(own);
  return true;
}

double TextureTile::Wrap(std::int32_t mode, double x) {
  switch (mode) {
    case kWrapNone: return x;
    case kWrapClamp: return x < 0.0 ? 0.0 : (x > 1.0 ? 1.0 : x);
    case kWrapRepeat: return Repeated(x);
    case kWrapMirror: {
      const double f = Repeated(x);
      // n is the index of the copy that x falls in. trunc gives 0 for both 0.25 and -0.25, so 1 is
      // taken off at or below 0 to tell the two copies apart.
      const double n = std::trunc(x) - (x <= 0.0 ? 1.0 : 0.0);
      // fmod keeps the sign, so an odd negative n yields -1 and the test has to be against 0. For
      // 1.25, f = 0.25 and n = 1 give 0.75; for -0.25, f = 0.75 and n = -1 give 0.25; 2.25 stays
      // at 0.25.
      return std::fmod(n, 2.0) != 0.0 ? 1.0 - f : f;
    }
    default: return x;
  }
}

double TextureTile::Axis::Map(double x) const {
  // The offset is added after scaling, so it is measured in tiles: x = 0.5 with scale 2 and offset
  // 0.25 gives 1.25, which repeat turns into 0.25 and a flip into 0.75.
  const double wrapped = Wrap(wrap, x * scale + offset);
  return flip ? 1.0 - wrapped : wrapped;
}

bool TextureTile::Init() {
  if (!InitTextureGroup(*this, kClassId)) return false;
  ApplyTexturePresets(*this, kClassId, u"TextureTile");
  // Without a link the texture is still valid and has no input.
  if (Link* link = LinkTexture::CreateForObject(GetObjectId())) GetLevel2Attributes()->SetLink(kInputId, link);
  return true;
}

void TextureTile::PrepareSampling() {
  Texture::PrepareSampling();
  const DataContainer* group = GetLevel2Attributes();
  input = group ? ResolveInput(group->GetLink(kInputId)) : nullptr;
  // The columns are wrap, scale, offset and flip, and the loop below reads them by index with
  // differing types, so their order must not change.
  const std::int32_t ids[3][4] = {{kWrapUId, kScaleUId, kOffsetUId, kFlipUId},
                                  {kWrapVId, kScaleVId, kOffsetVId, kFlipVId},
                                  {kWrapWId, kScaleWId, kOffsetWId, kFlipWId}};
  for (std::int32_t i = 0; i < 3; ++i) {
    axes[i].wrap = group ? group->GetInt32(ids[i][0]) : 0;
    axes[i].scale = group ? group->GetFloat64(ids[i][1]) : 0.0;
    axes[i].offset = group ? group->GetFloat64(ids[i][2]) : 0.0;
    axes[i].flip = group && group->GetBool(ids[i][3]);
  }
}

Color TextureTile::SampleRaw(double u, double v, double w) {
  if (!input) return kBlack;
  return input->SampleRaw(axes[0].Map(u), axes[1].Map(v), axes[2].Map(w));
}

Dialog* TextureTile::BuildDialog(Window* window, Control* parent) {
  auto* dialog = new (std::nothrow) Dialog(window);
  if (!dialog) return nullptr;
  BuildNamePanel(*dialog, parent);
  BuildPreviewPanel(*dialog, parent);
  dialog->SetData(GetLevel2Attributes(), FindTemplate(), kClassId);
  Control* group = dialog->AddGroup(parent, kGroupId, Dialog::kGroupOuter);
  dialog->AddLink(dialog->AddSection(group, kInputSectionId, &inputSectionCollapsed), kInputId, 1, true);
  Control* mapping = dialog->AddSection(group, kMappingSectionId, &mappingSectionCollapsed);
  dialog->AddCombo(mapping, kWrapUId);
  dialog->AddCombo(mapping, kWrapVId);
  for (std::int32_t id : {kOffsetUId, kOffsetVId, kScaleUId, kScaleVId})
    dialog->AddEdit(mapping, id, Dialog::kEditNumeric, 0, true, false);
  dialog->AddCheckBox(mapping, kFlipUId);
  dialog->AddCheckBox(mapping, kFlipVId);
  return dialog;
}

}  // namespace QEL
