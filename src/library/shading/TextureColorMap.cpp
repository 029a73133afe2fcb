/*
 * Uses the brightness of one texture as a coordinate into another. PrepareSampling resolves both
 * links and copies the settings, and SampleRaw works from those copies, so it must run first and
 * again after an edit. GetNativeSize reads the attributes directly and does not depend on that
 * preparation.
 */
#include "library/shading/TextureColorMap.h"

#include <cmath>
#include <new>

#include "library/data/AttributeTemplate.h"
#include "library/data/DataContainer.h"
#include "library/data/Link.h"
#include "library/gui/Dialog.h"

namespace QEL {

namespace {

constexpr Color kBlack{0.0, 0.0, 0.0, 1.0};
// Not an exact third: the brightness of white stays just below a whole step.
constexpr double kThird = 0.3333333;

// Shared by the dialogs of all colour map textures, which receive the addresses of these flags.
std::uint8_t sourceSectionCollapsed = 0;
std::uint8_t mapSectionCollapsed = 0;
std::uint8_t settingsSectionCollapsed = 0;

}  // namespace

bool TextureColorMap::BuildAttributeTemplate() {
  auto* own = new (std::nothrow) AttributeTemplate(u"Texture ColorMap", kClassId);
  if (!own) return false;
  own->AddAnimatedFloat(u"Frequency", kFrequencyId, 1.0, 0.0, 100.0, 0.1, 0.1);
  own->AddAnimatedFloat(u"Phase", kPhaseId, 0.0, 0.0, 100.0, 0.1, 0.1);
  own->AddAnimatedInt(u"Direction", kDirectionId, kAlongU, 0, 2);
  own->AddAnimatedBool(u"Reverse Order", kReverseId, false);
  RegisterTemplate(own);
  return true;
}

bool TextureColorMap::Init() {
  if (!InitTextureGroup(*this, kClassId)) return false;
  ApplyTexturePresets(*this, kClassId, u"TextureColorMap");
  DataContainer* group = GetLevel2Attributes();
  // Each input gets a link of its own, set after the presets so that a new texture starts with
  // these fresh links. The group is used unchecked, which relies on InitTextureGroup having
  // succeeded.
  if (Link* link = LinkTexture::CreateForObject(GetObjectId())) group->SetLink(kSourceId, link);
  if (Link* link = LinkTexture::CreateForObject(GetObjectId())) group->SetLink(kMapId, link);
  return true;
}

void TextureColorMap::PrepareSampling() {
  Texture::PrepareSampling();
  const DataContainer* group = GetLevel2Attributes();
  // Without a group the source is null, and SampleRaw then returns black before it reads any other
  // setting.
  source = group ? ResolveInput(group->GetLink(kSourceId)) : nullptr;
  map = group ? ResolveInput(group->GetLink(kMapId)) : nullptr;
  frequency = group ? group->GetFloat64(kFrequencyId) : 0.0;
  phase = group ? group->GetFloat64(kPhaseId) : 0.0;
  reverse = group && group->GetBool(kReverseId);
  direction = group ? group->GetInt32(kDirectionId) : 0;
}

Color TextureColorMap::SampleRaw(double u, double v, double w) {
  if (!source) return kBlack;
  const Color s = source->SampleRaw(u, v, w);
  if (!map) return s;
  // Keeps the fraction of d as the position. Grey 0.5 at frequency 3 and phase 0.25 gives d just
  // under 1.75 and t just under 0.75, or just over 0.25 when reversed. The source's alpha plays no
  // part.
  const double d = (s.red + s.green + s.blue) * kThird * frequency + phase;
  double t = d - std::trunc(d);
  // trunc rounds towards zero, so a negative d leaves a negative fraction: -0.25 is lifted to
  // 0.75. A d of exactly 0 becomes 1, the far end of the map.
  if (!(d > 0.0)) t += 1.0;
  if (reverse) t = 1.0 - t;
  // The two axes not chosen stay at the middle of the map, 0.5; a direction outside the enum gives
  // black.
  switch (direction) {
    case kAlongU: return map->SampleRaw(t, 0.5, 0.5);
    case kAlongV: return map->SampleRaw(0.5, t, 0.5);
    case kAlongW: return map->SampleRaw(0.5, 0.5, t);
    default: return kBlack;
  }
}

SizeInt TextureColorMap::GetNativeSize() const {
  const DataContainer* group = GetLevel2Attributes();
  // Resolved from the link and not taken from the source member, which is null until
  // PrepareSampling has run.
  const Texture* input = group ? ResolveInput(group->GetLink(kSourceId)) : nullptr;
  return input ? input->GetNativeSize() : SizeInt{0, 0};
}

Dialog* TextureColorMap::BuildDialog(Window* window, Control* parent) {
  auto* dialog = new (std::nothrow) Dialog(window);
  if (!dialog) return nullptr;
  BuildNamePanel(*dialog, parent);
  BuildPreviewPanel(*dialog, parent);
  dialog->SetData(GetLevel2Attributes(), FindTemplate(), kClassId);
  Control* group = dialog->AddGroup(parent, kGroupId, Dialog::kGroupOuter);
  dialog->AddLink(dialog->AddSection(group, kSourceSectionId, &sourceSectionCollapsed), kSourceId, 1, true);
  dialog->AddLink(dialog->AddSection(group, kMapSectionId, &mapSectionCollapsed), kMapId, 1, true);
  Control* settings = dialog->AddSection(group, kSettingsSectionId, &settingsSectionCollapsed);
  dialog->AddEdit(settings, kFrequencyId, Dialog::kEditNumeric, 0, true, false);
  dialog->AddEdit(settings, kPhaseId, Dialog::kEditNumeric, 0, true, false);
  dialog->AddCombo(settings, kDirectionId);
  dialog->AddCheckBox(settings, kReverseId);
  return dialog;
}

}  // namespace QEL
