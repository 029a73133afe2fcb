/*
 * Adds up a list of waves into a grey pattern and lets the user edit them through a list, a group
 * of fields and a clickable preview. Each wave is a container in the attribute group;
 * PrepareSampling copies these into plain records, and SampleRaw sums EvaluateWave over them. The
 * preview runs the same EvaluateWave on the selected wave alone. The component collection is bound
 * to the attribute tree, so the handlers for a load, a copy, a restore or a preset bind it again.
 * Edited attributes reach the samples at the next PrepareSampling.
 */
#include "library/shading/TextureWaves.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "library/core/Messages.h"
#include "library/data/AttributeTemplate.h"
#include "library/data/DataContainer.h"
#include "library/gui/ControlCheckBox.h"
#include "library/gui/ControlCombo.h"
#include "library/gui/ControlEdit.h"
#include "library/gui/ControlImage.h"
#include "library/gui/ControlList.h"
#include "library/gui/Dialog.h"
#include "library/gui/ListRow.h"
#include "library/gui/Window.h"
#include "library/image/Bitmap.h"

namespace QEL {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kBrightest = 0.99;
constexpr std::int32_t kEnabledColumnWidth = 20;
constexpr std::int32_t kCheckBoxFlags = 2;

std::uint8_t settingsSectionCollapsed = 0;
std::uint8_t listSectionCollapsed = 0;
std::uint8_t previewSectionCollapsed = 0;

// The control's type tag is tested before the cast; null or another kind of control gives null.
ControlList* AsList(Control* control) {
  return control && control->GetControlType() == Control::kTypeList ? static_cast<ControlList*>(control) : nullptr;
}

// Limits a grey value to 0 to 0.99: -0.2 gives 0 and 1.3 gives 0.99. NaN fails both comparisons
// and passes through.
double Grey(double g) { return g < 0.0 ? 0.0 : (g > kBrightest ? kBrightest : g); }

}  // namespace

bool TextureWaves::BuildAttributeTemplate() {
  auto* own = new (std::nothrow) AttributeTemplate(u"Texture Waves", kClassId);
  auto* component = new (std::nothrow) AttributeTemplate(u"Texture Waves Component", kComponentTemplateId);
  // Both templates are allocated before either is registered, so a failure leaves neither of them
  // in the registry. Deleting the null one does nothing.
  if (!own || !component) {
    delete own;
    delete component;
    return false;
  }
  own->AddAnimatedFloat(u"Smoothness", kSmoothnessId, 0.0, 0.0, 10.0, 0.1, 0.1);
  own->AddAnimatedFloat(u"Time", kTimeId, 0.0, -10000.0, 10000.0, 0.01, 0.01);
  component->AddAnimatedInt(u"Type", kTypeId, kCircular, 0, 2);
  component->AddAnimatedInt(u"Form", kFormId, kSine, 0, 3);
  component->AddAnimatedInt(u"Inverter", kInverterId, kNoInverter, 0, 2);
  component->AddAnimatedFloat(u"Amplitude", kAmplitudeId, 0.5, 0.0, 10.0, 0.01, 0.01);
  component->AddAnimatedFloat(u"Frequency", kFrequencyId, 1.0, 0.0, 100.0, 0.01, 0.01);
  component->AddAnimatedFloat(u"Decay Ratio", kDecayRatioId, 0.25, 0.0, 10.0, 0.01, 0.01);
  component->AddAnimatedFloat(u"Time Offset", kTimeOffsetId, 0.0, -10000.0, 10000.0, 0.01, 0.01);
  component->AddAnimatedFloat(u"Origin/Dir X", kOriginXId, 0.5, 0.0, 1.0, 0.005, 0.005);
  component->AddAnimatedFloat(u"Origin/Dir Y", kOriginYId, 0.5, 0.0, 1.0, 0.005, 0.005);
  component->AddAnimatedBool(u"Enabled", kEnabledId, true);
  RegisterTemplate(own);
  RegisterTemplate(component);
  return true;
}

AttributeTemplate* TextureWaves::FindComponentTemplate() { return ::QEL::FindTemplate(kComponentTemplateId); }

// Makes the model container that is handed to the collection when it is bound; null when out of
// memory. The values are written out again after FillDefaults so that the item is complete even
// while the component template is not registered.
DataContainer* TextureWaves::NewItemTemplate() {
  auto* item = new (std::nothrow) DataContainer(u"Wave Component", kClassId);
  if (!item) return nullptr;
  if (const AttributeTemplate* model = FindComponentTemplate()) model->FillDefaults(*item);
  item->SetInt32(kTypeId, kCircular);
  item->SetInt32(kFormId, kSine);
  item->SetInt32(kInverterId, kNoInverter);
  item->SetFloat64(kAmplitudeId, 0.5);
  item->SetFloat64(kFrequencyId, 1.0);
  item->SetFloat64(kDecayRatioId, 0.25);
  item->SetFloat64(kTimeOffsetId, 0.0);
  item->SetFloat64(kOriginXId, 0.5);
  item->SetFloat64(kOriginYId, 0.5);
  item->SetBool(kEnabledId, true);
  return item;
}

namespace {

// A damaged file may store any double: a value that is not finite reads as 0, so that one
// wave cannot turn every sample into NaN.
double FiniteOf(const DataContainer& group, std::int32_t id) {
  const double value = group.GetFloat64(id);
  return std::isfinite(value) ? value : 0.0;
}

}  // namespace

TextureWaves::WaveComponent TextureWaves::RecordOf(const DataContainer& component) {
  WaveComponent record;
  // The three choices are copied unchecked, because EvaluateWave has a default branch for an
  // unknown type or form and ignores an unknown inverter.
  record.type = component.GetInt32(kTypeId);
  record.form = component.GetInt32(kFormId);
  record.inverter = component.GetInt32(kInverterId);
  record.amplitude = FiniteOf(component, kAmplitudeId);
  record.frequency = FiniteOf(component, kFrequencyId);
  record.decayRatio = FiniteOf(component, kDecayRatioId);
  record.timeOffset = FiniteOf(component, kTimeOffsetId);
  record.originX = FiniteOf(component, kOriginXId);
  record.originY = FiniteOf(component, kOriginYId);
  record.enabled = component.GetBool(kEnabledId);
  return record;
}

// Attaches the collection to the current attribute tree with a new item template, then points it
// at the selected component. It follows the events that may have replaced the tree.
void TextureWaves::Rebind() {
  components.Bind(*this, NewItemTemplate());
  components.PointAtSelected(*this);
}

bool TextureWaves::Init() {
  if (!InitTextureGroup(*this, kClassId)) return false;
  DataContainer* group = GetLevel2Attributes();
  components.Bind(*this, NewItemTemplate());
  // The list is emptied and given one component, so that a new texture starts with a single wave
  // before the presets are applied.
  TextureComponents::Clear(group);
  components.Add();
  ApplyTexturePresets(*this, kClassId, u"TextureWaves");
  // The bitmap has to be in the group before the drawing call, which does nothing without one.
  group->SetBitmap(kComponentPreviewId, Bitmap::CreateNew(RGBA8, kComponentPreviewSize, kComponentPreviewSize));
  DrawComponentPreview();
  return true;
}

void TextureWaves::PrepareSampling() {
  Texture::PrepareSampling();
  const DataContainer* group = GetLevel2Attributes();
  time = group ? FiniteOf(*group, kTimeId) : 0.0;
  // The sum is divided by smoothness + 1: below 0 it could divide by zero.
  smoothness = group ? std::max(FiniteOf(*group, kSmoothnessId), 0.0) : 0.0;
  const std::int32_t count = TextureComponents::Count(group);
  // Grown before sampling, never during it; stale records beyond the count stay unread.
  const std::size_t needed = static_cast<std::size_t>(count < kMinimumRecords ? kMinimumRecords : count);
  // The vector grows but never shrinks here, so going from 50 waves to 3 keeps 50 records, of
  // which recordCount lets SampleRaw read 3.
  if (records.size() < needed) records.resize(needed, WaveComponent{});
  recordCount = 0;
  for (std::int32_t i = 0; i < count; ++i) {
    const DataContainer* component = TextureComponents::At(group, i);
    // A missing component still takes a slot with default values, so record i stays in step with
    // component i.
    records[recordCount++] = component ? RecordOf(*component) : WaveComponent{};
  }
}

// Works in four steps: a distance a from the wave's origin, a phase f within one period, a height
// h from the wave form, and then the fading and the inverter. It reads nothing but its arguments,
// which lets the preview and the sampling share it. A null or disabled wave adds 0.
double TextureWaves::EvaluateWave(const WaveComponent* c, double u, double v, double at) const {
  if (!c || !c->enabled) return 0.0;
  const double dt = at - c->timeOffset;
  double a = 0.0;
  switch (c->type) {
    case kLinear: {
      // For a linear wave the origin serves as a direction seen from the centre (0.5, 0.5). An
      // origin of (1, 0.5) gives the unit vector (1, 0) and a = u - 1, the signed distance along
      // it.
      const double dx = c->originX - 0.5, dy = c->originY - 0.5;
      const double length = std::sqrt(dx * dx + dy * dy);
      // An origin at the centre, as in the defaults, has no direction; dividing by its length
      // would give NaN, so the diagonal u + v is used.
      if (length < 1e-7) {
        a = u + v;
      } else {
        const double nx = dx / length, ny = dy / length;
        a = nx * u + ny * v - (nx * c->originX + ny * c->originY);
      }
      break;
    }
    case kCircular:
    case kDecaying:
      // A decaying wave does not exist before its time offset.
      if (c->type == kDecaying && dt < 0.0) return 0.0;
      a = std::sqrt((u - c->originX) * (u - c->originX) + (v - c->originY) * (v - c->originY));
      // The front moves one unit of distance per unit of time: at dt = 0.3, points farther than
      // 0.3 from the origin are still flat.
      if (c->type == kDecaying && a > dt) return 0.0;
      break;
    default: break;
  }
  // The phase is constant where a - dt is, so crests move outwards as time grows. With a = 0.75,
  // dt = 0 and frequency 2, e is 1.5 and f is 0.5: the triangle is at its peak of 1, the square at
  // -1 and the saw at 0.
  const double e = (a - dt) * c->frequency;
  const double fraction = e - std::trunc(e);
  // As time passes e turns negative, and f must still run from 0 to 1 for the forms below: e =
  // -0.25 gives 0.75. At e = 0 it gives 1, the end of a period.
  const double f = e > 0.0 ? fraction : fraction + 1.0;
  double h = 0.0;
  switch (c->form) {
    case kSine: h = std::sin(2.0 * kPi * f); break;
    case kSquare: h = f < 0.5 ? 1.0 : -1.0; break;
    case kSaw: h = 1.0 - 2.0 * f; break;
    case kTriangle: h = f < 0.5 ? 4.0 * f - 1.0 : 1.0 - 4.0 * (f - 0.5); break;
    default: break;
  }
  // This fade over time comes on top of the fade over distance in the next line.
  if (c->type == kDecaying) h *= std::exp(-dt);
  // fabs is needed because a linear wave has negative distances on one side, where the exponential
  // would otherwise grow. At a = 1, decay ratio 0.25, h = 1 and amplitude 0.5 the result is about
  // 0.39.
  const double result = std::exp(-std::fabs(a) * c->decayRatio) * h * c->amplitude;
  // For a result of -0.3, cutting gives 0, mirroring gives 0.3, and without an inverter it stays
  // -0.3.
  if (result < 0.0 && c->inverter == kCutNegative) return 0.0;
  if (result < 0.0 && c->inverter == kMirrorNegative) return -result;
  return result;
}

Color TextureWaves::SampleRaw(double u, double v, double) {
  // Waves swing around middle grey, which is also the colour without waves. With smoothness 1, two
  // waves of 0.4 and -0.1 give 0.5 + 0.2 - 0.05 = 0.65. PrepareSampling keeps smoothness at 0 or
  // above, so the divisor is at least 1.
  double g = 0.5;
  for (std::int32_t i = 0; i < recordCount; ++i) g += EvaluateWave(&records[i], u, v, time) / (smoothness + 1.0);
  if (recordCount > 0) g = Grey(g);
  return Color{g, g, g, 1.0};
}

void TextureWaves::RefreshSampling() {
  DrawComponentPreview();
  PrepareSampling();
}

void TextureWaves::DrawComponentPreview() {
  DataContainer* group = GetLevel2Attributes();
  Bitmap* preview = group ? group->GetBitmap(kComponentPreviewId) : nullptr;
  const DataContainer* current = TextureComponents::Selected(group);
  // Reset first, so that no old marker position survives the early return or a missing selection.
  indicator = PointInt{-1, -1};
  if (!preview) return;
  if (!current) {
    preview->DrawFill(PointInt{0, 0}, PointInt{preview->GetWidth(), preview->GetHeight()}, Color{0.0, 0.0, 0.0, 1.0});
  } else {
    // Read straight from the attributes and not from the sampling records, so the picture follows
    // an edit before sampling is prepared again.
    const WaveComponent record = RecordOf(*current);
    const double at = group->GetFloat64(kTimeId);
    for (std::int32_t i = 0; i < kComponentPreviewSize; ++i) {
      for (std::int32_t j = 0; j < kComponentPreviewSize; ++j) {
        // Pixels map to coordinates by 1/140, the same scale OnPreviewAction uses, so the marker
        // lies on the drawn origin: pixel 70 is 0.5. The 0.5 added is the middle grey of
        // SampleRaw, but smoothness is not applied.
        const double g = Grey(EvaluateWave(&record, j / 140.0, i / 140.0, at) + 0.5);
        preview->SetPixel(PointInt{j, i}, Color{g, g, g, 1.0});
      }
    }
    PointInt origin{-1, -1};
    OnPreviewAction(kPreviewQuery, origin);
    indicator = origin;
  }
  Window* window = GetWindow();
  Control* control = window ? window->FindControl(0, kComponentPreviewId) : nullptr;
  // The open dialog's image control gets the new marker when there is one; a negative x means
  // there is no pixel to mark.
  if (control && control->GetControlType() == Control::kTypeImage && indicator.x >= 0) {
    static_cast<ControlImage*>(control)->TakeSelection(ImageSelection{2, 0, indicator.x, indicator.y, 0, 0});
  }
  SendControlRedraw();
}

// The pixel goes in or out depending on the action: a click reads it and moves the selected wave's
// origin there, a query overwrites it with the origin's pixel, or with (-1, -1) when there is
// none. Other actions leave it alone.
void TextureWaves::OnPreviewAction(std::int32_t action, PointInt& pixel) {
  DataContainer* current = TextureComponents::Selected(GetLevel2Attributes());
  if (action == kPreviewClick) {
    if (!current) return;
    current->SetFloat64(kOriginXId, pixel.x / 140.0);
    current->SetFloat64(kOriginYId, pixel.y / 140.0);
    DrawComponentPreview();
    // The base version is called directly, since the override would draw the preview a second
    // time.
    Texture::OnAttributesChanged(kComponentPreviewId);
    return;
  }
  if (action != kPreviewQuery) return;
  if (!current) {
    pixel = PointInt{-1, -1};
    return;
  }
  const double x = current->GetFloat64(kOriginXId) * 140.0, y = current->GetFloat64(kOriginYId) * 140.0;
  // An origin stored outside the image's range (or not a number) has no pixel to mark.
  const bool inside = x >= 0.0 && x <= kComponentPreviewSize && y >= 0.0 && y <= kComponentPreviewSize;
  // An origin of 0.25 gives pixel 35. The range test has to precede the casts, because converting
  // a double that does not fit the integer is undefined.
  pixel = inside ? PointInt{static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)} : PointInt{-1, -1};
}

void TextureWaves::OnDocumentLoaded(std::int32_t value) {
  Texture::OnDocumentLoaded(value);
  Rebind();
}

void TextureWaves::OnLoaded() {
  Texture::OnLoaded();
  Rebind();
  // The picture is not saved with the scene.
  if (DataContainer* group = GetLevel2Attributes()) {
    if (!group->GetBitmap(kComponentPreviewId))
      group->SetBitmap(kComponentPreviewId, Bitmap::CreateNew(RGBA8, kComponentPreviewSize, kComponentPreviewSize));
  }
  DrawComponentPreview();
}

void TextureWaves::OnDuplicated() {
  Texture::OnDuplicated();
  Rebind();
}

// Here the rebinding comes before the base call, unlike in the other handlers, so whatever the
// base call sets off finds the collection on the restored tree.
void TextureWaves::OnAttributesRestored(std::int32_t recordKind) {
  // A restore may have swapped in a whole new tree, which the collection must follow.
  Rebind();
  Texture::OnAttributesRestored(recordKind);
}

void TextureWaves::OnPresetApplied() {
  Texture::OnPresetApplied();
  Rebind();
}

void TextureWaves::OnAttributesChanged(std::int32_t attributeId) {
  // The preview is redrawn before the messages go out, so it is already up to date when the
  // interface reacts to them.
  DrawComponentPreview();
  Texture::OnAttributesChanged(attributeId);
  UpdateDocument();
  SendMessage(MESSAGE_UI_MANAGER_ATTRIBUTES_UPDATE, 0);
  SendMessage(MESSAGE_UI_MANAGER_NODES_UPDATE, 0);
  SendMessage(MESSAGE_UI_VIEW_UPDATE, 0);
}

void TextureWaves::OnControlAction(std::int32_t attributeId, const ListAction& action) {
  if (attributeId == kComponentPreviewId) {
    Window* window = GetWindow();
    Control* control = window ? window->FindControl(0, kComponentPreviewId) : nullptr;
    if (!control || control->GetControlType() != Control::kTypeImage) return;
    // A reference, so the assignments below change the control's own record.
    ImageSelection& record = static_cast<ControlImage*>(control)->GetSelection();
    // The image reports its point while the mouse holds it; otherwise it asks where its cross
    // goes and takes the record back.
    const bool held = window->GetCaptureControl() == control;
    PointInt pixel{record.x, record.y};
    OnPreviewAction(held ? kPreviewClick : kPreviewQuery, pixel);
    // Without a pixel to mark, the record keeps its previous position.
    if (!held && pixel.x >= 0) {
      record.x = pixel.x;
      record.y = pixel.y;
    }
    return;
  }
  if (attributeId == TextureComponents::kListId) {
    // The change is recorded before the collection carries it out, while the old state is still
    // there; selecting a row is exempt.
    if (action.code != ListAction::kSelect) RecordAttributesChange(attributeId, u"Wave Components");
    if (components.OnListAction(attributeId, action)) {
      DrawComponentPreview();
      Texture::OnAttributesChanged(attributeId);
    }
    return;
  }
  Texture::OnControlAction(attributeId, action);
}

bool TextureWaves::GetListColumns(Control* control) {
  ControlList* list = AsList(control);
  if (!list || list->GetId() != TextureComponents::kListId) return Texture::GetListColumns(control);
  // The first column has no caption and holds the Enabled check box. The order of the columns has
  // to match the cell numbers given out in GetListRows.
  list->AddColumn(new (std::nothrow) ListColumn(String(), kEnabledColumnWidth));
  const struct {
    const char16_t* caption;
    std::int32_t width;
  } columns[] = {{u"Type", 70}, {u"Form", 60}, {u"Inverter", 60}, {u"Amplt", 40}, {u"Freq", 40},
                 {u"Decay", 40}, {u"Time", 40}, {u"O/D X", 40},    {u"O/D Y", 40}};
  for (const auto& column : columns) list->AddColumn(new (std::nothrow) ListColumn(column.caption, column.width));
  return true;
}

bool TextureWaves::GetListRows(Control* control) {
  ControlList* list = AsList(control);
  if (!list || list->GetId() != TextureComponents::kListId) return Texture::GetListRows(control);
  list->RemoveAllRows();
  DataContainer* group = GetLevel2Attributes();
  const AttributeTemplate* model = FindComponentTemplate();
  Window* window = list->GetWindow();
  static constexpr std::int32_t kNumberIds[] = {kAmplitudeId,  kFrequencyId, kDecayRatioId,
                                                kTimeOffsetId, kOriginXId,   kOriginYId};
  for (std::int32_t i = 0; i < TextureComponents::Count(group); ++i) {
    DataContainer* component = TextureComponents::At(group, i);
    if (!component || !list->NewRow()) continue;
    TextureComponents::BindListCell(component, new (std::nothrow) ControlCheckBox(window), list, 0, kEnabledId, model,
                                    kCheckBoxFlags);
    // Cell 0 is the check box, 1 to 3 are the choices and 4 to 9 the numbers, so Frequency lands
    // in cell 5, under "Freq".
    std::int32_t cell = 1;
    for (std::int32_t id : {kTypeId, kFormId, kInverterId})
      TextureComponents::BindListCell(component, new (std::nothrow) ControlCombo(window), list, cell++, id, model, 0);
    for (std::int32_t id : kNumberIds)
      TextureComponents::BindListCell(component, new (std::nothrow) ControlEdit(window), list, cell++, id, model, 0);
  }
  // The selected index is kept in the attribute group, so it outlives the rows that were just
  // rebuilt; without a group it is -1.
  list->SetSelectedRow(group ? group->GetInt32(TextureComponents::kSelectedIndexId) : -1);
  DrawComponentPreview();
  return true;
}

bool TextureWaves::IsAttributeEnabled(std::int32_t attributeId) {
  // The component fields are recognised by their id range, so a new one needs an id between
  // kTypeId and kEnabledId to be disabled along with the rest when no wave is selected.
  if (attributeId == kComponentPreviewId || (attributeId >= kTypeId && attributeId <= kEnabledId)) {
    return TextureComponents::Selected(GetLevel2Attributes()) != nullptr;
  }
  return Texture::IsAttributeEnabled(attributeId);
}

Dialog* TextureWaves::BuildDialog(Window* window, Control* parent) {
  auto* dialog = new (std::nothrow) Dialog(window);
  if (!dialog) return nullptr;
  BuildNamePanel(*dialog, parent);
  BuildPreviewPanel(*dialog, parent);
  DataContainer* level2 = GetLevel2Attributes();
  dialog->SetData(level2, FindTemplate(), kClassId);
  Control* group = dialog->AddGroup(parent, kGroupId, Dialog::kGroupOuter);
  Control* settings = dialog->AddSection(group, kSettingsSectionId, &settingsSectionCollapsed);
  dialog->AddEdit(settings, kSmoothnessId, Dialog::kEditNumeric, 0, true, false);
  dialog->AddEdit(settings, kTimeId, Dialog::kEditNumeric, 0, true, false);
  Control* list = dialog->AddSection(group, kListSectionId, &listSectionCollapsed);
  dialog->AddList(list, TextureComponents::kListId, kListHeight, ControlList::kMoveAndRemoveButtons);
  const AttributeTemplate* model = FindComponentTemplate();
  Control* current = dialog->AddGroup(list, TextureComponents::kCurrentId, Dialog::kGroupSubContainer, nullptr, -1, model);
  // Switches the dialog's data from the texture's group to the selected wave, so the fields that
  // follow edit that wave.
  dialog->SetData(TextureComponents::Selected(level2), model, kComponentTemplateId);
  dialog->AddCheckBox(current, kEnabledId);
  for (std::int32_t id : {kTypeId, kFormId, kInverterId}) dialog->AddCombo(current, id);
  for (std::int32_t id : {kAmplitudeId, kFrequencyId, kDecayRatioId, kTimeOffsetId, kOriginXId, kOriginYId})
    dialog->AddEdit(current, id, Dialog::kEditNumeric, 0, true, false);
  // Switched back, because the preview image is stored in the texture's group and not in a
  // component.
  dialog->SetData(level2, FindTemplate(), kClassId);
  Control* preview = dialog->AddSection(group, kPreviewSectionId, &previewSectionCollapsed);
  dialog->AddImage(preview, kComponentPreviewId, true);
  return dialog;
}

}  // namespace QEL
