/*
 * Splits the unit square into four fields and fills each from a component held in the texture's
 * attribute tree. PrepareSampling copies the widths and the first four components into plain
 * members, and SampleRaw takes its settings from those copies alone, so an edit shows only after
 * the next PrepareSampling. Editing works on the tree itself through a TextureComponents
 * collection, which Rebind makes anew when the tree may have been replaced. The list and dialog
 * methods show that same tree and pass list actions to the collection.
 */
#include "library/shading/TextureChecker.h"

#include <new>

#include "library/data/AttributeTemplate.h"
#include "library/data/Data.h"
#include "library/data/DataContainer.h"
#include "library/data/Link.h"
#include "library/gui/ControlCheckBox.h"
#include "library/gui/ControlColor.h"
#include "library/gui/ControlCombo.h"
#include "library/gui/ControlLink.h"
#include "library/gui/ControlList.h"
#include "library/gui/Dialog.h"
#include "library/gui/ListRow.h"

namespace QEL {

namespace {

constexpr Color kBlack{0.0, 0.0, 0.0, 1.0};
constexpr Color kWhite{1.0, 1.0, 1.0, 1.0};
// In field order: red upper left, yellow upper right, green lower left, blue lower right.
constexpr Color kFirstColors[4] = {{1.0, 0.0, 0.0, 1.0}, {1.0, 1.0, 0.0, 1.0}, {0.0, 1.0, 0.0, 1.0}, {0.0, 0.0, 1.0, 1.0}};
constexpr std::int32_t kCheckBoxFlags = 2;

// Handed by address to the dialogs BuildDialog makes, so the folded state is shared by all checker
// textures and outlives a single dialog.
std::uint8_t widthSectionCollapsed = 0;
std::uint8_t listSectionCollapsed = 0;

ControlList* AsList(Control* control) {
  return control && control->GetControlType() == Control::kTypeList ? static_cast<ControlList*>(control) : nullptr;
}

// The part of a field a coordinate lies in, 0 to 1; a field of no width maps everything to 0.
double Spanned(double x, double from, double width) { return width != 0.0 ? (x - from) / width : 0.0; }

}  // namespace

bool TextureChecker::BuildAttributeTemplate() {
  auto* own = new (std::nothrow) AttributeTemplate(u"Texture Checker", kClassId);
  auto* component = new (std::nothrow) AttributeTemplate(u"Texture Checker Component", kComponentTemplateId);
  // Both templates must exist before either is registered, so a failure leaves nothing half
  // registered; deleting the null one does no harm.
  if (!own || !component) {
    delete own;
    delete component;
    return false;
  }
  own->AddAnimatedFloat(u"Width U", kWidthUId, 0.5, 0.0, 1.0, 0.01, 0.01);
  own->AddAnimatedFloat(u"Width V", kWidthVId, 0.5, 0.0, 1.0, 0.01, 0.01);
  component->AddAnimatedInt(u"Type", kTypeId, kFieldColor, 0, 1);
  component->AddAnimatedColor(u"Color", kColorId, kWhite);
  component->AddAnimatedBool(u"Mapping", kMappingId, true);
  RegisterTemplate(own);
  RegisterTemplate(component);
  return true;
}

AttributeTemplate* TextureChecker::FindComponentTemplate() { return ::QEL::FindTemplate(kComponentTemplateId); }

// Fills in the registered defaults first and then sets the values by hand, so the item is complete
// even when the component template cannot be found. The texture link has to be added here because
// the template does not describe it. The caller owns the result.
DataContainer* TextureChecker::NewItemTemplate(std::int32_t ownerId) {
  auto* item = new (std::nothrow) DataContainer(u"Field", kClassId);
  if (!item) return nullptr;
  if (const AttributeTemplate* model = FindComponentTemplate()) model->FillDefaults(*item);
  item->SetInt32(kTypeId, kFieldColor);
  item->SetColor(kColorId, kWhite);
  if (Link* link = LinkTexture::CreateForObject(ownerId)) item->SetLink(kTextureId, link);
  item->SetBool(kMappingId, true);
  return item;
}

// The collection is tied to the group it was made over, so a replaced tree needs a new collection
// before the current-component reference can be set through it.
void TextureChecker::Rebind() {
  components.Bind(*this, NewItemTemplate(GetObjectId()));
  components.PointAtSelected(*this);
}

bool TextureChecker::Init() {
  if (!InitTextureGroup(*this, kClassId)) return false;
  DataContainer* group = GetLevel2Attributes();
  components.Bind(*this, NewItemTemplate(GetObjectId()));
  // Clear must come before the loop: Add selects what it appends, and clearing afterwards would
  // drop that selection.
  TextureComponents::Clear(group);
  for (const Color& color : kFirstColors) {
    if (DataContainer* component = components.Add()) component->SetColor(kColorId, color);
  }
  ApplyTexturePresets(*this, kClassId, u"TextureChecker");
  return true;
}

void TextureChecker::PrepareSampling() {
  Texture::PrepareSampling();
  const DataContainer* group = GetLevel2Attributes();
  widthU = group ? group->GetFloat64(kWidthUId) : 0.0;
  widthV = group ? group->GetFloat64(kWidthVId) : 0.0;
  // The bound matches the size of fields; later components stay in the list but are not copied.
  for (std::int32_t i = 0; i < 4; ++i) {
    Field& field = fields[i];
    const DataContainer* component = TextureComponents::At(group, i);
    // Reset before the component is checked, so that a component removed since the last call
    // leaves type -1, which SampleRaw answers with black, and not its old colour and texture
    // pointer.
    field = Field{};
    if (!component) continue;
    field.type = component->GetInt32(kTypeId);
    field.color = component->GetColor(kColorId);
    field.texture = ResolveInput(component->GetLink(kTextureId));
    field.mapping = component->GetBool(kMappingId);
  }
}

Color TextureChecker::SampleRaw(double u, double v, double w) {
  // The comparisons are strict, so a point on a split belongs to the left or upper field. With
  // both widths 0.5, u 0.7 and v 0.5 give index 1 + 0 = 1, the second component.
  const bool right = u > widthU, below = v > widthV;
  const Field& field = fields[(right ? 1 : 0) + (below ? 2 : 0)];
  if (field.type == kFieldColor) return field.color;
  if (field.type != kFieldTexture && field.type != kFieldTinted) return kBlack;
  double mappedU = u, mappedV = v;
  // Stretches the field over 0 to 1. With widthU 0.25, u 0.5 lies right and becomes (0.5 - 0.25) /
  // 0.75 = 0.333, while u 0.1 lies left and becomes 0.1 / 0.25 = 0.4. Without mapping the input
  // gets the checker's own u and v and shows just the part under the field; w passes unchanged in
  // both cases.
  if (field.mapping) {
    mappedU = right ? Spanned(u, widthU, 1.0 - widthU) : Spanned(u, 0.0, widthU);
    mappedV = below ? Spanned(v, widthV, 1.0 - widthV) : Spanned(v, 0.0, widthV);
  }
  // A tinted field without a texture falls back to its plain colour, as if the texture were white;
  // a texture field has nothing to show.
  if (!field.texture) return field.type == kFieldTinted ? field.color : kBlack;
  const Color t = field.texture->SampleRaw(mappedU, mappedV, w);
  if (field.type == kFieldTexture) return t;
  // The tint scales the colour channels only: red 0.5 under a tint of 0.8 gives 0.4, and the alpha
  // stays the texture's.
  return Color{t.red * field.color.red, t.green * field.color.green, t.blue * field.color.blue, t.alpha};
}

void TextureChecker::CollectDependencies() {
  Texture::CollectDependencies();
  const DataContainer* group = GetLevel2Attributes();
  for (std::int32_t i = 0; i < TextureComponents::Count(group); ++i) {
    const DataContainer* component = TextureComponents::At(group, i);
    const Link* link = component ? component->GetLink(kTextureId) : nullptr;
    BaseClass* target = link && GetDocument() ? link->GetTarget(GetDocument()) : nullptr;
    // Leaves out the checker itself and a target that already depends on it, since adding either
    // would close a dependency cycle.
    if (target && target != this && !target->DependsOn(this)) AddDependency(target, 0);
  }
}

// The base class runs first here and in the load, duplicate and preset handlers below, so that
// Rebind sees the tree as they leave it.
void TextureChecker::OnDocumentLoaded(std::int32_t value) {
  Texture::OnDocumentLoaded(value);
  Rebind();
}

void TextureChecker::OnLoaded() {
  Texture::OnLoaded();
  Rebind();
}

void TextureChecker::OnDuplicated() {
  Texture::OnDuplicated();
  Rebind();
}

void TextureChecker::OnAttributesRestored(std::int32_t recordKind) {
  // A restore may have swapped in a whole new tree, which the collection must follow.
  Rebind();
  Texture::OnAttributesRestored(recordKind);
}

void TextureChecker::OnPresetApplied() {
  Texture::OnPresetApplied();
  Rebind();
}

void TextureChecker::OnControlAction(std::int32_t attributeId, const ListAction& action) {
  if (attributeId == TextureComponents::kListId) {
    // Recorded before the collection changes the list, so the record holds the earlier state.
    // Selecting a row alone makes no record.
    if (action.code != ListAction::kSelect) RecordAttributesChange(attributeId, u"Checker Fields");
    if (components.OnListAction(attributeId, action)) Texture::OnAttributesChanged(attributeId);
    return;
  }
  Texture::OnControlAction(attributeId, action);
}

bool TextureChecker::GetListColumns(Control* control) {
  ControlList* list = AsList(control);
  if (!list || list->GetId() != TextureComponents::kListId) return Texture::GetListColumns(control);
  // The column order must match the cell numbers 0 to 3 used in GetListRows.
  list->AddColumn(new (std::nothrow) ListColumn(u"Type", 70));
  list->AddColumn(new (std::nothrow) ListColumn(u"Color", 70));
  list->AddColumn(new (std::nothrow) ListColumn(u"Texture", 100));
  list->AddColumn(new (std::nothrow) ListColumn(u"Mapping", 60));
  return true;
}

bool TextureChecker::GetListRows(Control* control) {
  ControlList* list = AsList(control);
  if (!list || list->GetId() != TextureComponents::kListId) return Texture::GetListRows(control);
  list->RemoveAllRows();
  DataContainer* group = GetLevel2Attributes();
  const AttributeTemplate* model = FindComponentTemplate();
  Window* window = list->GetWindow();
  for (std::int32_t i = 0; i < TextureComponents::Count(group); ++i) {
    DataContainer* component = TextureComponents::At(group, i);
    // NewRow must succeed before the cells are bound, because BindListCell writes to the last row;
    // after a failure it would overwrite the row before.
    if (!component || !list->NewRow()) continue;
    TextureComponents::BindListCell(component, new (std::nothrow) ControlCombo(window), list, 0, kTypeId, model, 0);
    TextureComponents::BindListCell(component, new (std::nothrow) ControlColor(window), list, 1, kColorId, model, 0);
    TextureComponents::BindListCell(component, new (std::nothrow) ControlLink(window), list, 2, kTextureId, model, 0);
    TextureComponents::BindListCell(component, new (std::nothrow) ControlCheckBox(window), list, 3, kMappingId, model,
                                    kCheckBoxFlags);
  }
  list->SetSelectedRow(group ? group->GetInt32(TextureComponents::kSelectedIndexId) : -1);
  return true;
}

// With no component selected, all four component attributes are disabled. A plain texture has no
// use for the colour, and a plain colour none for the link and mapping; a tinted field enables
// them all.
bool TextureChecker::IsAttributeEnabled(std::int32_t attributeId) {
  const DataContainer* current = TextureComponents::Selected(GetLevel2Attributes());
  switch (attributeId) {
    case kTypeId: return current != nullptr;
    case kColorId: return current && current->GetInt32(kTypeId) != kFieldTexture;
    case kTextureId:
    case kMappingId: return current && current->GetInt32(kTypeId) != kFieldColor;
    default: return Texture::IsAttributeEnabled(attributeId);
  }
}

Dialog* TextureChecker::BuildDialog(Window* window, Control* parent) {
  auto* dialog = new (std::nothrow) Dialog(window);
  if (!dialog) return nullptr;
  BuildNamePanel(*dialog, parent);
  BuildPreviewPanel(*dialog, parent);
  dialog->SetData(GetLevel2Attributes(), FindTemplate(), kClassId);
  Control* group = dialog->AddGroup(parent, kGroupId, Dialog::kGroupOuter);
  Control* widths = dialog->AddSection(group, kWidthSectionId, &widthSectionCollapsed);
  dialog->AddEdit(widths, kWidthUId, Dialog::kEditNumeric, 0, true, false);
  dialog->AddEdit(widths, kWidthVId, Dialog::kEditNumeric, 0, true, false);
  Control* list = dialog->AddSection(group, kListSectionId, &listSectionCollapsed);
  dialog->AddList(list, TextureComponents::kListId, kListHeight, ControlList::kMoveAndRemoveButtons);
  const AttributeTemplate* model = FindComponentTemplate();
  Control* current = dialog->AddGroup(group, TextureComponents::kCurrentId, Dialog::kGroupSubContainer, nullptr, -1, model);
  // Switches the dialog from the texture's group to the selected component before the component's
  // controls are added, as their ids belong to the component template.
  dialog->SetData(TextureComponents::Selected(GetLevel2Attributes()), model, kComponentTemplateId);
  dialog->AddCombo(current, kTypeId);
  dialog->AddColor(current, kColorId);
  dialog->AddLink(current, kTextureId, 1, true);
  dialog->AddCheckBox(current, kMappingId);
  return dialog;
}

}  // namespace QEL
