/*
 * Builds a closed ring whose radius is modulated by a sum of wave components, and lets the user
 * edit those components as a list. The components are containers in an array of the level 3 group;
 * collection edits that array, and a selected index together with a current component entry tracks
 * the chosen one. Whenever the group may have been replaced, BindComponents makes a new collection
 * over it and PointAtSelected then restores the selection. On a build, BuildGeometry calls
 * EvaluateWave for each point, which reads the array directly and does not need the collection.
 */
#include "library/nodes/curves/NodeCurveWave.h"

#include <cmath>
#include <iterator>
#include <new>

#include "library/core/ClassIds.h"
#include "library/data/AttributeTemplate.h"
#include "library/data/AttributeTemplateRegistry.h"
#include "library/data/Data.h"
#include "library/data/DataContainer.h"
#include "library/data/Preset.h"
#include "library/geometry/CustomDataCurve.h"
#include "library/gui/Collection.h"
#include "library/gui/ControlCheckBox.h"
#include "library/gui/ControlCombo.h"
#include "library/gui/ControlEdit.h"
#include "library/gui/ControlList.h"
#include "library/gui/Dialog.h"
#include "library/gui/ListRow.h"
#include "library/nodes/HandleList.h"
#include "library/nodes/generators/WaveComponent.h"

namespace QEL {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr std::int32_t kTimeSection = 0x4A10;
constexpr std::int32_t kComponentSection = 0x4A20;
constexpr std::int32_t kListHeight = 180;
constexpr std::int32_t kEnabledColumnWidth = 28;
constexpr std::int32_t kValueColumnWidth = 60;

// The folded states are shared by the panels of all wave nodes, one for the group and one for each
// of its sections.
std::uint8_t waveGroupCollapsed = 0;
std::uint8_t timeSectionCollapsed = 0;
std::uint8_t componentSectionCollapsed = 0;

// The type is checked before the cast, so null and controls of another type both give null.
ControlList* AsList(Control* control) {
  return control && control->GetControlType() == Control::kTypeList ? static_cast<ControlList*>(control) : nullptr;
}

// Gives null without a group, without an item at the index, or for an item that is no container;
// callers take null to mean that there is no component there.
const DataContainer* ComponentAt(const DataContainer* group, std::int32_t index) {
  const Data* item = group ? group->GetArrayItem(NodeCurveWave::kComponentsId, index) : nullptr;
  return item && item->GetKind() == DataKindContainer ? item->GetContainer() : nullptr;
}

}  // namespace

// Constructor and destructor are defined here, where Collection.h has made the type held by
// collection complete.
NodeCurveWave::NodeCurveWave() = default;
NodeCurveWave::~NodeCurveWave() = default;

BaseClass* NodeCurveWave::New() { return new (std::nothrow) NodeCurveWave; }

bool NodeCurveWave::RegisterTemplate() {
  auto* wave = new (std::nothrow) AttributeTemplate(u"Wave", kClassId);
  auto* component = new (std::nothrow) AttributeTemplate(u"Wave Component", kComponentTemplateId);
  // Both templates are allocated before either is registered, so a failure leaves neither behind;
  // deleting the null one does nothing.
  if (!wave || !component) {
    delete wave;
    delete component;
    return false;
  }
  wave->AddAnimatedFloat(u"Wave Radius", kRadiusId, 1.0, 0.0, 10000.0, 0.01, 0.01);
  wave->AddAnimatedFloat(u"Wave Width", kWidthId, 0.2, 0.0, 10000.0, 0.01, 0.01);
  wave->AddAnimatedInt(u"Wave Segments", kSegmentsId, 90, kMinimumSegments, kMaximumSegments);
  wave->AddAnimatedFloat(u"Time", kTimeId, 0.0, -10000.0, 10000.0, 0.01, 0.01);
  wave->AddAnimatedInt(u"Plane", kPlaneId, 1, 0, 2);
  wave->AddAnimatedBool(u"Reverse", kReverseId, false);
  // These defaults are repeated in NewComponentTemplate and have to be kept equal to the values
  // there.
  component->AddAnimatedInt(u"Form", kFormId, 0, 0, 3);
  component->AddAnimatedInt(u"Inverter", kInverterId, 0, 0, 2);
  component->AddAnimatedFloat(u"Amplitude", kAmplitudeId, 0.25, 0.0, 1.0, 0.01, 0.01);
  component->AddAnimatedInt(u"Frequency", kFrequencyId, 20, 0, kMaximumFrequency);
  component->AddAnimatedFloat(u"Time Offset", kTimeOffsetId, 0.0, -10000.0, 10000.0, 0.01, 0.01);
  component->AddAnimatedFloat(u"Time Cycle", kTimeCycleId, 60.0, -10000.0, 10000.0, 0.1, 0.1);
  component->AddAnimatedBool(u"Enabled", kEnabledId, true);
  ::QEL::RegisterTemplate(wave);
  ::QEL::RegisterTemplate(component);
  return true;
}

AttributeTemplate* NodeCurveWave::FindTemplate() { return ::QEL::FindTemplate(kClassId); }
AttributeTemplate* NodeCurveWave::FindComponentTemplate() { return ::QEL::FindTemplate(kComponentTemplateId); }
NodeCurveWave* NodeCurveWave::Create(Document* document) { return CreateOfType<NodeCurveWave>(document); }

// Makes the model component that BindComponents hands to the collection. The template's defaults
// go in first and the basic values are then written out, so the component is complete even when
// the template is not registered. Null when out of memory.
DataContainer* NodeCurveWave::NewComponentTemplate() {
  auto* component = new (std::nothrow) DataContainer(u"Wave", kClassId);
  if (!component) return nullptr;
  if (const AttributeTemplate* model = FindComponentTemplate()) model->FillDefaults(*component);
  component->SetInt32(kFormId, 0);
  component->SetInt32(kInverterId, 0);
  component->SetFloat64(kAmplitudeId, 0.25);
  component->SetInt32(kFrequencyId, 20);
  component->SetFloat64(kTimeOffsetId, 0.0);
  component->SetFloat64(kTimeCycleId, 60.0);
  component->SetBool(kEnabledId, true);
  return component;
}

// Adds up the enabled components at u, the fraction of the way round the ring. Each is read
// together with the component template into a WaveComponent, which does the evaluation. The sum is
// not limited: components giving 0.2 and -0.05 yield 0.15. Without a class group, or with no
// enabled component, the result is 0.
double NodeCurveWave::EvaluateWave(double u) const {
  const DataContainer* group = GetLevel3Attributes();
  if (!group) return 0.0;
  // One time serves all components; each adds its own offset and cycle to the evaluation.
  const double time = ReadValues().GetFloat(kTimeId);
  const AttributeTemplate* model = FindComponentTemplate();
  double sum = 0.0;
  const std::int32_t count = group->GetArrayCount(kComponentsId);
  for (std::int32_t i = 0; i < count; ++i) {
    const DataContainer* component = ComponentAt(group, i);
    if (!component) continue;
    const GeneratorValues values(component, model);
    if (!values.GetBool(kEnabledId)) continue;
    WaveComponent wave;
    wave.form = values.GetInt(kFormId);
    wave.inverter = values.GetInt(kInverterId);
    wave.amplitude = values.GetFloat(kAmplitudeId);
    wave.frequency = values.GetCount(kFrequencyId);
    wave.timeOffset = values.GetFloat(kTimeOffsetId);
    wave.timeCycle = values.GetFloat(kTimeCycleId);
    sum += wave.Evaluate(u, time);
  }
  return sum;
}

// Replaces the collection with one over the present class group. It has to be called again
// whenever that container is exchanged. If the allocation fails the collection is null, which its
// users here test for.
void NodeCurveWave::BindComponents() {
  collection.reset(new (std::nothrow) Collection(GetLevel3Attributes(), NewComponentTemplate(), this, kComponentsId));
}

// Brings the current component back in line with the stored index by replaying a click on that row
// through the collection. It therefore relies on BindComponents having run first.
void NodeCurveWave::PointAtSelected() {
  DataContainer* group = GetLevel3Attributes();
  if (!collection || !group) return;
  const std::int32_t index = group->GetInt32(kSelectedIndexId);
  // An index without a component, such as the -1 set by Init, clears the current component in the
  // same way as Init does.
  if (!ComponentAt(group, index)) {
    group->SetContainer(kCurrentComponentId, nullptr);
    group->SetExternal(kCurrentComponentId);
    return;
  }
  ListNotification select;
  select.code = ListNotification::kClick;
  select.row = index;
  collection->OnListAction(kListId, select);
}

String NodeCurveWave::GetClassName() const { return u"NodeCurveWave"; }
std::int32_t NodeCurveWave::GetClassId() const { return kClassId; }

bool NodeCurveWave::IsAttributeEnabled(std::int32_t attributeId) {
  // The component attributes are told apart by their id range, and are enabled only while the
  // selected index leads to a component. A component attribute with an id outside this range would
  // fall through to NodeCurve.
  if (attributeId >= kFormId && attributeId <= kEnabledId) {
    const DataContainer* group = GetLevel3Attributes();
    const Data* index = group ? group->Find(kSelectedIndexId) : nullptr;
    return index && index->GetKind() == DataKindInt32 && ComponentAt(group, index->GetInt32()) != nullptr;
  }
  return NodeCurve::IsAttributeEnabled(attributeId);
}

// Makes seven columns, a narrow one without a caption and six for values. Their order has to match
// kCellIds in GetListRows.
bool NodeCurveWave::GetListColumns(Control* control) {
  ControlList* list = AsList(control);
  if (!list || list->GetId() != kListId) return NodeCurve::GetListColumns(control);
  list->AddColumn(new (std::nothrow) ListColumn(String(), kEnabledColumnWidth));
  for (const char16_t* caption : {u"Form", u"Inverter", u"Amplitude", u"Frequency", u"Time", u"Cycle"})
    list->AddColumn(new (std::nothrow) ListColumn(caption, kValueColumnWidth));
  return true;
}

bool NodeCurveWave::GetListRows(Control* control) {
  ControlList* list = AsList(control);
  if (!list || list->GetId() != kListId) return NodeCurve::GetListRows(control);
  // The selection is taken before the rows are removed and put back once the new ones exist.
  const std::int32_t selected = list->GetSelectedRow();
  list->RemoveAllRows();
  DataContainer* group = GetLevel3Attributes();
  AttributeTemplate* model = FindComponentTemplate();
  const std::int32_t count = group ? group->GetArrayCount(kComponentsId) : 0;
  // The position in this table also decides the editor: cell 0 gets a check box, cells 1 and 2
  // combos, and cells 3 to 6 edits.
  static constexpr std::int32_t kCellIds[] = {kEnabledId,   kFormId,       kInverterId, kAmplitudeId,
                                              kFrequencyId, kTimeOffsetId, kTimeCycleId};
  for (std::int32_t i = 0; i < count; ++i) {
    // The cells are attached to the component's own data, not to the read-only view that
    // ComponentAt returns.
    auto* component = const_cast<DataContainer*>(ComponentAt(group, i));
    if (!component) continue;
    ListRow* row = list->NewRow();
    if (!row) break;
    // Bounded by both the row's cells and the table, so a difference between columns and ids
    // cannot run past either.
    for (std::int32_t c = 0; c < row->cells.GetCount() && c < static_cast<std::int32_t>(std::size(kCellIds)); ++c) {
      const std::int32_t id = kCellIds[c];
      Control* editor = nullptr;
      if (c == 0)
        editor = new (std::nothrow) ControlCheckBox(list->GetWindow());
      else if (c <= 2)
        editor = new (std::nothrow) ControlCombo(list->GetWindow());
      else
        editor = new (std::nothrow) ControlEdit(list->GetWindow());
      // A cell whose editor could not be allocated is left without one, and the rest of the row is
      // still filled.
      if (!editor) continue;
      const AttributeDescriptor* descriptor = model ? model->FindDescriptor(id) : nullptr;
      row->cells[c].AttachControl(const_cast<AttributeDescriptor*>(descriptor), component->Find(id), editor, list, 0,
                                  id);
    }
  }
  list->SetSelectedRow(selected);
  return true;
}

void NodeCurveWave::OnControlAction(std::int32_t attributeId, const ListAction& action) {
  if (attributeId == kListId && collection) {
    // Adding, removing and moving change the list, which undo must be able to restore;
    // a selection does not.
    if (action.code != ListAction::kSelect) RecordAttributesChange(attributeId, u"Wave Components");
    // The action is carried out after the undo record, which thus holds the list as it was before.
    // The cast requires that actions for kListId arrive as ListNotification.
    collection->OnListAction(attributeId, static_cast<const ListNotification&>(action));
    // The qualified name calls Node's version directly and bypasses overrides further down.
    Node::OnAttributesChanged(attributeId);
    return;
  }
  NodeCurve::OnControlAction(attributeId, action);
}

// Makes the class group itself instead of calling InitGenerator, so that the first component is
// already in the list when the class presets are applied.
bool NodeCurveWave::Init() {
  if (!NodeCurve::Init()) return false;
  AttributeTemplate* wave = FindTemplate();
  DataContainer* group = wave ? wave->CreateContainer() : nullptr;
  if (!group || !GetAttributeTree()->SetContainer(ClassLevel::Third, group)) return false;
  // The group has to be in the attribute tree by now, since the collection is made over what
  // GetLevel3Attributes returns.
  BindComponents();
  // No component is selected at first, so the component rows start out disabled.
  group->SetInt32(kSelectedIndexId, -1);
  group->SetContainer(kCurrentComponentId, nullptr);
  group->SetExternal(kCurrentComponentId);
  // The first component departs from the template: frequency 15 instead of 20, amplitude 0.2
  // instead of 0.25 and cycle -30 instead of 60. Without a collection the list stays empty and
  // Init still succeeds.
  if (DataContainer* first = collection ? collection->AddItem() : nullptr) {
    first->SetInt32(kFrequencyId, 15);
    first->SetFloat64(kAmplitudeId, 0.2);
    first->SetFloat64(kTimeCycleId, -30.0);
  }
  ApplyClassPresets(kClassId, u"Wave", wave, group);
  return true;
}

void NodeCurveWave::OnAttributesRestored(std::int32_t recordKind) {
  // A restore that changed the list's shape copied the whole tree: the collection would
  // still edit the freed one.
  BindComponents();
  PointAtSelected();
  NodeCurve::OnAttributesRestored(recordKind);
}

// This and the handlers below keep the same order: bind the collection to the present group,
// restore the selection through it, and only then let NodeCurve react.
void NodeCurveWave::OnPresetApplied() {
  BindComponents();
  PointAtSelected();
  NodeCurve::OnPresetApplied();
}

void NodeCurveWave::OnLoaded() {
  BindComponents();
  PointAtSelected();
  NodeCurve::OnLoaded();
}

void NodeCurveWave::OnDocumentLoaded(std::int32_t value) {
  BindComponents();
  PointAtSelected();
  NodeCurve::OnDocumentLoaded(value);
}

void NodeCurveWave::OnDuplicated() {
  BindComponents();
  PointAtSelected();
  NodeCurve::OnDuplicated();
}

std::int32_t NodeCurveWave::GetIconId() const { return 69; }

HandleList* NodeCurveWave::GetHandles(ControlView3D*) {
  // Radius and width both start from 0 and are dragged in turn; the components are not touched by
  // the handles.
  return NewHandles({{kRadiusId, 0.0}, {kWidthId, 0.0}}, {{u"Wave Radius", kRadiusId, 0, false, false, 0.01, 0.0, 0},
                                                          {u"Width", kWidthId, 1, false, false, 0.01, 0.0, 0}});
}

CustomData* NodeCurveWave::BuildGeometry(bool) {
  const GeneratorValues values = ReadValues();
  const double radius = values.GetFloat(kRadiusId);
  const double width = values.GetFloat(kWidthId);
  const std::int32_t n = values.GetCount(kSegmentsId);
  const std::int32_t plane = values.GetInt(kPlaneId);
  CurveFragment* fragment = nullptr;
  CustomDataCurve* curve = NewSingleFragmentCurve(fragment);
  if (!curve) return nullptr;
  for (std::int32_t i = 0; i < n; ++i) {
    // u stays below 1, because the closed fragment joins the last point to the first by itself.
    // With 90 segments the points are 4 degrees apart and the last lies at 356.
    const double u = static_cast<double>(i) / n;
    // EvaluateWave reads the group and its components anew for each point, so the cost grows with
    // segments times components.
    AddControlPoint(*fragment, PlanePoint(plane, i * 2.0 * kPi / n, EvaluateWave(u) * width + radius));
  }
  // Direction and closing come before the tangents, which are computed for the final order of
  // points.
  if (values.GetBool(kReverseId)) fragment->Reverse();
  fragment->closed = true;
  fragment->degree = 3;
  fragment->UpdateTangents(1.0, true, true, false, -1);
  FinishCurve(*curve);
  return curve;
}

void NodeCurveWave::AddClassPanel(Dialog& dialog, Control* parent) {
  Control* group = AddClassGroupRow(dialog, parent, kClassId, &waveGroupCollapsed);
  AddEdits(dialog, group, {kRadiusId, kWidthId});
  dialog.AddSeparator(group, kFirstSeparator);
  AddEdits(dialog, group, {kSegmentsId});
  // The second separator gets an id of its own, 0x4B10.
  dialog.AddSeparator(group, kFirstSeparator + 0x10);
  dialog.AddCombo(group, kPlaneId);
  dialog.AddCheckBox(group, kReverseId);
  AddEdits(dialog, dialog.AddSection(group, kTimeSection, &timeSectionCollapsed), {kTimeId});
  Control* components = dialog.AddSection(group, kComponentSection, &componentSectionCollapsed);
  dialog.AddList(components, kListId, kListHeight, ControlList::kMoveAndRemoveButtons);
  Control* current = dialog.AddGroup(components, kCurrentComponentId, Dialog::kGroupSubContainer, nullptr, -1,
                                     FindComponentTemplate());
  // From here on the rows edit the selected component rather than the class group, so rows for the
  // class's own values have to be added above this call. Without a collection the data is null.
  dialog.SetData(collection ? collection->GetSelectedItem() : nullptr, FindComponentTemplate(), kComponentTemplateId);
  dialog.AddCheckBox(current, kEnabledId);
  dialog.AddCombo(current, kFormId);
  dialog.AddCombo(current, kInverterId);
  AddEdits(dialog, current, {kAmplitudeId, kFrequencyId, kTimeOffsetId, kTimeCycleId});
}

}  // namespace QEL
