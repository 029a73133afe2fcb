/*
 * Builds a ring around the y axis whose outer and inner walls are pushed in and out by summed wave
 * components, and runs the panel that edits those components. BuildGeometry reads the attributes
 * and joins two BuildWall parts and up to two BuildCap parts, or makes one cap when the ring is
 * flat. Walls and caps take their displacement from EvaluateColumns, so the cap rims land on the
 * wall edges. The components sit in an array of the level-four attributes; the Collection edits
 * that array and has to be bound again with BindComponents once the attribute tree may have
 * changed, before SelectCurrentComponent renews the reference the panel shows.
 */
#include "library/nodes/generators/NodeSurfacePolyRingWave.h"

#include <cmath>
#include <new>
#include <numbers>

#include "library/core/ClassIds.h"
#include "library/data/AttributeTemplate.h"
#include "library/data/AttributeTemplateRegistry.h"
#include "library/data/Data.h"
#include "library/data/DataContainer.h"
#include "library/data/Preset.h"
#include "library/geometry/CustomDataSurfacePoly.h"
#include "library/gui/Collection.h"
#include "library/gui/ControlCheckBox.h"
#include "library/gui/ControlCombo.h"
#include "library/gui/ControlEdit.h"
#include "library/gui/ControlList.h"
#include "library/gui/Dialog.h"
#include "library/gui/ListRow.h"
#include "library/nodes/generators/GeneratorEvent.h"
#include "library/nodes/generators/GeneratorMesh.h"
#include "library/nodes/generators/WaveComponent.h"

namespace QEL {

namespace {

// The panel groups get the addresses of these two flags, so the panels of all ring wave nodes
// share one fold state for each group.
std::uint8_t collapsed = 0;
std::uint8_t wavesCollapsed = 0;

constexpr std::int32_t kListHeight = 180;
constexpr std::int32_t kListButtons = 2;
constexpr std::int32_t kCheckColumnWidth = 28;
constexpr std::int32_t kColumnWidth = 60;

// The list's cells after the check box, with the attribute each edits.
struct ListCellRow {
  const char16_t* caption;
  std::int32_t attributeId;
  bool combo;
};
// The order sets both the column headers in GetListColumns and the editors in GetListRows. Cell 0
// is the check box, so entry i belongs to cell i + 1: "Amplitude", entry 3, is edited in cell 4.
constexpr ListCellRow kValueColumns[] = {
    {u"Type", NodeSurfacePolyRingWave::kTypeId, true},
    {u"Form", NodeSurfacePolyRingWave::kFormId, true},
    {u"Inverter", NodeSurfacePolyRingWave::kInverterId, true},
    {u"Amplitude", NodeSurfacePolyRingWave::kAmplitudeId, false},
    {u"Frequency", NodeSurfacePolyRingWave::kFrequencyId, false},
    {u"Time", NodeSurfacePolyRingWave::kTimeOffsetId, false},
    {u"Cycle", NodeSurfacePolyRingWave::kTimeCycleId, false},
};

// Gives null for a null group, a missing item or an item that is not a container, so callers test
// one result instead of three conditions.
DataContainer* ComponentAt(const DataContainer* group, std::int32_t index) {
  const Data* item = group ? group->GetArrayItem(NodeSurfacePolyRingWave::kComponentsId, index) : nullptr;
  return item && item->GetKind() == DataKindContainer ? item->GetContainer() : nullptr;
}

// A missing group, a missing value and a value of another kind all count as -1, the same "nothing
// selected" that Init stores.
std::int32_t SelectedIndex(const DataContainer* group) {
  const Data* index = group ? group->Find(NodeSurfacePolyRingWave::kSelectedIndexId) : nullptr;
  return index && index->GetKind() == DataKindInt32 ? index->GetInt32() : -1;
}

// The control type is compared before the static_cast, since the cast itself checks nothing; null
// and other kinds of control give null.
ControlList* AsList(Control* control) {
  return control && control->GetControlType() == Control::kTypeList ? static_cast<ControlList*>(control) : nullptr;
}

// Walls and caps share one corner order: rows of n quads between rows of n + 1 points.
void SetRingFaces(GeneratorMesh& out, std::int32_t n, std::int32_t rows, bool flip) {
  for (std::int32_t j = 0; j < rows; ++j) {
    for (std::int32_t k = 0; k < n; ++k) {
      // Each row holds n + 1 points but only n faces, hence the two strides. With n = 4, j = 1, k
      // = 2, a is 7 and its neighbours are 8, 12 and 13, and the face index is 6. Both branches
      // use the same four corners in opposite turning order.
      const std::int32_t a = j * (n + 1) + k;
      if (flip) {
        out.SetFace(j * n + k, a, a + 1, a + n + 2, a + n + 1);
      } else {
        out.SetFace(j * n + k, a + 1, a, a + n + 1, a + n + 2);
      }
    }
  }
}

}  // namespace

// The first collection has neither attributes nor a component model; BindComponents replaces it
// once the node has its attributes. The allocation may leave null here, which New checks.
NodeSurfacePolyRingWave::NodeSurfacePolyRingWave()
    : components(new (std::nothrow) Collection(nullptr, nullptr, this, kComponentsId)) {}

// The node owns its collection; the attribute container that the collection edits belongs to the
// attribute tree.
NodeSurfacePolyRingWave::~NodeSurfacePolyRingWave() { delete components; }

NodeSurfacePolyRingWave* NodeSurfacePolyRingWave::Create(Document* document) {
  return static_cast<NodeSurfacePolyRingWave*>(CreateOfClass(document, kClassId));
}

BaseClass* NodeSurfacePolyRingWave::New() {
  auto* node = new (std::nothrow) NodeSurfacePolyRingWave;
  // A node whose collection could not be allocated is treated like a node that could not be
  // allocated, so what New hands out has a collection from the start.
  if (node && !node->components) {
    delete node;
    return nullptr;
  }
  return node;
}

bool NodeSurfacePolyRingWave::RegisterTemplate() {
  auto* ring = new (std::nothrow) AttributeTemplate(u"Ring Wave", kClassId);
  auto* component = new (std::nothrow) AttributeTemplate(u"Wave Component", kComponentClassId);
  // Both templates must exist before either is registered, so running out of memory leaves none of
  // the two behind. Deleting the null one is harmless.
  if (!ring || !component) {
    delete ring;
    delete component;
    return false;
  }
  ring->AddAnimatedFloat(u"Ring Radius", kRingRadiusId, 1.0, 0.0, 10000.0, 0.01, 0.01);
  ring->AddAnimatedFloat(u"Ring Width", kRingWidthId, 0.2, 0.0, 10000.0, 0.01, 0.01);
  ring->AddAnimatedFloat(u"Ring Height", kRingHeightId, 0.0, -10000.0, 10000.0, 0.01, 0.01);
  ring->AddAnimatedInt(u"Rotation Segments", kRotationSegmentsId, 160, 8, 720);
  ring->AddAnimatedInt(u"Ring Segments", kRingSegmentsId, 1, 1, 100);
  ring->AddAnimatedInt(u"Height Segments", kHeightSegmentsId, 1, 1, 100);
  ring->AddAnimatedBool(u"Top Cap", kTopCapId, true);
  ring->AddAnimatedBool(u"Bottom Cap", kBottomCapId, true);
  ring->AddAnimatedBool(u"Weld Seams", kWeldSeamsId, true);
  ring->AddAnimatedBool(u"Origin Center", kOriginCenterId, true);
  ring->AddAnimatedFloat(u"Time", kTimeId, 0.0, -10000.0, 10000.0, 0.01, 0.01);
  ring->AddAnimatedBool(u"Outer Waves", kOuterWavesId, true);
  ring->AddAnimatedBool(u"Inner Waves", kInnerWavesId, true);
  // Type is compared directly with the wall number in EvaluateWave, so its default of 1 puts a
  // component on the inner wall.
  component->AddAnimatedInt(u"Type", kTypeId, 1, 0, 1);
  component->AddAnimatedInt(u"Form", kFormId, 0, 0, 3);
  component->AddAnimatedInt(u"Inverter", kInverterId, 0, 0, 2);
  component->AddAnimatedFloat(u"Amplitude", kAmplitudeId, 0.25, 0.0, 1.0, 0.01, 0.01);
  component->AddAnimatedInt(u"Frequency", kFrequencyId, 20, 0, 512);
  component->AddAnimatedFloat(u"Time Offset", kTimeOffsetId, 0.0, -10000.0, 10000.0, 0.01, 0.01);
  component->AddAnimatedFloat(u"Time Cycle", kTimeCycleId, 60.0, -10000.0, 10000.0, 0.1, 0.1);
  component->AddAnimatedBool(u"Enabled", kEnabledId, true);
  QEL::RegisterTemplate(ring);
  QEL::RegisterTemplate(component);
  return true;
}

AttributeTemplate* NodeSurfacePolyRingWave::FindTemplate() { return QEL::FindTemplate(kClassId); }
AttributeTemplate* NodeSurfacePolyRingWave::FindComponentTemplate() { return QEL::FindTemplate(kComponentClassId); }

DataContainer* NodeSurfacePolyRingWave::NewComponentTemplate() {
  auto* model = new (std::nothrow) DataContainer(u"Wave", kClassId);
  if (!model) return nullptr;
  // The template's defaults come first and the explicit values after them, so the model is
  // complete even when the component template is not registered. The explicit values repeat the
  // defaults of RegisterTemplate and win over them; a changed default has to be changed in both
  // places.
  if (const AttributeTemplate* component = FindComponentTemplate()) component->FillDefaults(*model);
  model->SetInt32(kTypeId, 1);
  model->SetInt32(kFormId, 0);
  model->SetInt32(kInverterId, 0);
  model->SetFloat64(kAmplitudeId, 0.25);
  model->SetInt32(kFrequencyId, 20);
  model->SetFloat64(kTimeOffsetId, 0.0);
  model->SetFloat64(kTimeCycleId, 60.0);
  model->SetBool(kEnabledId, true);
  return model;
}

String NodeSurfacePolyRingWave::GetClassName() const { return u"NodeSurfacePolyRingWave"; }
std::int32_t NodeSurfacePolyRingWave::GetClassId() const { return kClassId; }
std::int32_t NodeSurfacePolyRingWave::GetIconId() const { return kIconId; }

// The replacement is allocated before the old collection is deleted, so components does not turn
// null here. The binding is to the container that GetLevel4Attributes returns at this moment; it
// does not follow a later replacement of that container, which is why the load, duplicate, restore
// and preset hooks call this again.
void NodeSurfacePolyRingWave::BindComponents() {
  auto* bound = new (std::nothrow) Collection(GetLevel4Attributes(), NewComponentTemplate(), this, kComponentsId);
  if (!bound) return;
  delete components;
  components = bound;
}

// Does nothing without level-four attributes. An index of -1 or one that names no container ends
// in the empty reference, so the panel's current-component group has nothing to edit.
void NodeSurfacePolyRingWave::SelectCurrentComponent() {
  DataContainer* group = GetLevel4Attributes();
  if (!group) return;
  DataContainer* component = ComponentAt(group, SelectedIndex(group));
  // Without a component at the index the reference must not keep pointing into a tree that
  // was replaced.
  if (!component) {
    group->SetContainer(kCurrentComponentId, nullptr);
    group->SetExternal(kCurrentComponentId);
    return;
  }
  // The entry is marked external before the component is put into it, since the component stays
  // the property of the array.
  if (!group->SetExternal(kCurrentComponentId)) return;
  Data* reference = group->FindAny(kCurrentComponentId);
  if (!reference) return;
  // The reference does not take the component from its place in the array.
  Data* owner = component->GetOwner();
  // The owner is read before this assignment and written back after it. Changing that order would
  // store the reference as the owner, and the array would no longer be recorded as holding the
  // component.
  reference->SetContainer(component);
  component->SetOwner(owner);
}

// The order matters: the container goes into the attribute tree, the collection is bound to it,
// and only then can the default waves be added through the collection. A failure at any of these
// steps makes the whole call fail.
bool NodeSurfacePolyRingWave::Init() {
  if (!NodeSurfacePoly::Init()) return false;
  AttributeTemplate* ring = FindTemplate();
  DataContainer* group = ring ? ring->CreateContainer() : nullptr;
  if (!group || !GetAttributeTree()->SetContainer(ClassLevel::Fourth, group)) return false;
  BindComponents();
  // A new node has waves but no selection, so index and reference both start out empty and agree
  // with each other.
  group->SetInt32(kSelectedIndexId, -1);
  group->SetContainer(kCurrentComponentId, nullptr);
  group->SetExternal(kCurrentComponentId);
  struct Wave {
    std::int32_t frequency;
    double amplitude;
    double timeCycle;
  };
  // Only frequency, amplitude and time cycle are written; the other values, Type among them, stay
  // as AddItem delivers them.
  for (const Wave wave : {Wave{15, 0.2, -30.0}, Wave{50, 0.1, 45.0}}) {
    DataContainer* added = components ? components->AddItem() : nullptr;
    if (!added) return false;
    added->SetInt32(kFrequencyId, wave.frequency);
    added->SetFloat64(kAmplitudeId, wave.amplitude);
    added->SetFloat64(kTimeCycleId, wave.timeCycle);
  }
  ApplyClassPresets(kClassId, u"Ring Wave", ring, group);
  // The order of the names matches the numbers BuildGeometry assigns: 1 outside, 2 inside, 3 top,
  // 4 bottom. That holds as long as no shading group exists before the loop.
  for (const char16_t* name : {u"Outside Surface", u"Inside Surface", u"Top Surface", u"Bottom Surface"})
    AddShadingGroup(GetShadingGroupCount() + 1, name);
  return true;
}

// Until this call the collection may still be the unbound one from the constructor, so the list
// could not reach the loaded components.
void NodeSurfacePolyRingWave::OnDocumentLoaded(std::int32_t value) {
  NodeSurfaceGenerator::OnDocumentLoaded(value);
  BindComponents();
}

// The binding has to name this node's own attributes, so that editing the list of the duplicate
// does not work on the array of its source.
void NodeSurfacePolyRingWave::OnDuplicated() {
  NodeSurfaceGenerator::OnDuplicated();
  BindComponents();
}

// The base class goes first, then the binding, then the reference, which is looked up in the
// restored tree through the restored index. All change flags are set because a restore can touch
// any value.
void NodeSurfacePolyRingWave::OnAttributesRestored(std::int32_t recordKind) {
  NodeSurfaceGenerator::OnAttributesRestored(recordKind);
  BindComponents();
  SelectCurrentComponent();
  SetChangeFlags(kAllChanged);
}

void NodeSurfacePolyRingWave::OnPresetApplied() {
  NodeSurfaceGenerator::OnPresetApplied();
  BindComponents();
  SelectCurrentComponent();
}

bool NodeSurfacePolyRingWave::IsAttributeEnabled(std::int32_t attributeId) {
  // The test is a range over ids, from 0x5F00 to 0x5F70. An id added for a component value has to
  // lie inside it to be disabled without a selection; kCurrentComponentId, 0x5230, lies outside
  // and goes to the base class.
  if (attributeId >= kTypeId && attributeId <= kEnabledId) {
    const DataContainer* group = GetLevel4Attributes();
    return ComponentAt(group, SelectedIndex(group)) != nullptr;
  }
  return NodeSurfacePoly::IsAttributeEnabled(attributeId);
}

bool NodeSurfacePolyRingWave::GetListColumns(Control* control) {
  ControlList* list = AsList(control);
  if (!list || list->GetId() != kComponentListId) return NodeSurfaceGenerator::GetListColumns(control);
  // The check box column comes first and has no caption; with the seven value columns it makes
  // eight, the layout GetListRows fills.
  list->AddColumn(new (std::nothrow) ListColumn(String(), kCheckColumnWidth));
  for (const ListCellRow& column : kValueColumns)
    list->AddColumn(new (std::nothrow) ListColumn(column.caption, kColumnWidth));
  return true;
}

bool NodeSurfacePolyRingWave::GetListRows(Control* control) {
  ControlList* list = AsList(control);
  if (!list || list->GetId() != kComponentListId) return NodeSurfaceGenerator::GetListRows(control);
  // The rows are thrown away and built again from the array, so the selected row is remembered
  // here and set again at the end.
  const std::int32_t selected = list->GetSelectedRow();
  list->RemoveAllRows();
  const DataContainer* group = GetLevel4Attributes();
  const AttributeTemplate* model = FindComponentTemplate();
  // The template is only read here, but AttachControl takes a descriptor that is not const, hence
  // the cast. Without a registered component template the descriptors are null.
  auto descriptor = [model](std::int32_t id) {
    return model ? const_cast<AttributeDescriptor*>(model->FindDescriptor(id)) : nullptr;
  };
  const std::int32_t count = group ? group->GetArrayCount(kComponentsId) : 0;
  for (std::int32_t i = 0; i < count; ++i) {
    DataContainer* component = ComponentAt(group, i);
    if (!component) continue;
    ListRow* row = list->NewRow();
    if (!row) return false;
    Window* window = list->GetWindow();
    if (row->cells.GetCount() > 0) {
      // The cell is given the component's own Data entry, not a value read from it, so rows belong
      // to the components they were built from and have to be rebuilt when the array changes.
      row->cells[0].AttachControl(descriptor(kEnabledId), component->Find(kEnabledId),
                                  new (std::nothrow) ControlCheckBox(window), list, 0, kEnabledId);
    }
    std::int32_t cell = 1;
    for (const ListCellRow& column : kValueColumns) {
      // A row may have fewer cells than there are value columns; the rest is then left out instead
      // of indexing past the end.
      if (cell >= row->cells.GetCount()) break;
      Control* editor = nullptr;
      if (column.combo) {
        editor = new (std::nothrow) ControlCombo(window);
      } else if (auto* edit = new (std::nothrow) ControlEdit(window)) {
        edit->SetButtonKind(Dialog::kEditNumeric);
        editor = edit;
      }
      if (editor) {
        row->cells[cell].AttachControl(descriptor(column.attributeId), component->Find(column.attributeId), editor,
                                       list, 0, column.attributeId);
      }
      // Counts on even when no editor could be allocated, so one failed cell stays empty and the
      // following editors still sit under their own headers.
      ++cell;
    }
  }
  list->SetSelectedRow(selected);
  return true;
}

// Actions of the component list end here, whether or not they changed something; the others go to
// the base class. The undo record is made before the collection acts, because it has to hold the
// list as it was.
void NodeSurfacePolyRingWave::OnControlAction(std::int32_t attributeId, const ListAction& action) {
  if (attributeId == kComponentListId && components) {
    // Adding, removing and moving change the list, which undo must be able to restore;
    // a selection does not.
    if (action.code != ListAction::kSelect) RecordAttributesChange(attributeId, u"Wave Components");
    // The cast relies on actions for the list id arriving as ListNotification objects. Only a
    // reported change is passed on as an attribute change.
    if (components->OnListAction(attributeId, static_cast<const ListNotification&>(action))) {
      NodeSurfaceGenerator::OnAttributesChanged(attributeId);
    }
    return;
  }
  NodeSurfaceGenerator::OnControlAction(attributeId, action);
}

void NodeSurfacePolyRingWave::OnAttributesChanged(std::int32_t attributeId) {
  if (DataContainer* values = GetLevel4Attributes()) {
    const double radius = values->GetFloat64(kRingRadiusId);
    const double width = values->GetFloat64(kRingWidthId);
    if (attributeId == kRingRadiusId && width > radius) values->SetFloat64(kRingWidthId, radius);
    if (attributeId == kRingWidthId && width > radius) values->SetFloat64(kRingRadiusId, width);
  }
  NodeSurfaceGenerator::OnAttributesChanged(attributeId);
}

Dialog* NodeSurfacePolyRingWave::BuildDialog(Window* window, Control* parent) {
  Dialog* dialog = NewPanel(window, parent);
  if (dialog) AddGeneratorPanel(*dialog, parent);
  return dialog;
}

void NodeSurfacePolyRingWave::AddGeneratorPanel(Dialog& dialog, Control* parent) {
  Control* group = AddGeneratorGroup(dialog, parent, kClassId, &collapsed);
  AddEdits(dialog, group, {kRingRadiusId, kRingWidthId, kRingHeightId});
  dialog.AddSeparator(group, kSeparatorIds[0]);
  AddEdits(dialog, group, {kRotationSegmentsId, kRingSegmentsId, kHeightSegmentsId});
  dialog.AddSeparator(group, kSeparatorIds[2]);
  dialog.AddEdit(group, kTimeId, Dialog::kEditNumeric, 0, true, false);
  dialog.AddSeparator(group, kSeparatorIds[1]);
  AddCheckBoxes(dialog, group, {kTopCapId, kBottomCapId, kWeldSeamsId, kOriginCenterId});
  Control* waves = dialog.AddSection(group, kSecondSectionId, &wavesCollapsed);
  AddCheckBoxes(dialog, waves, {kOuterWavesId, kInnerWavesId});
  dialog.AddList(waves, kComponentListId, kListHeight, kListButtons);
  // The rows below carry component ids, which the ring's own template does not describe, so this
  // group is given the component template and the id of the selected-component reference.
  Control* current = dialog.AddGroup(waves, kCurrentComponentId, Dialog::kGroupSubContainer, nullptr, -1,
                                     FindComponentTemplate());
  dialog.AddCheckBox(current, kEnabledId);
  for (std::int32_t id : {kTypeId, kFormId, kInverterId}) dialog.AddCombo(current, id);
  AddEdits(dialog, current, {kAmplitudeId, kFrequencyId, kTimeOffsetId, kTimeCycleId});
}

HandleList* NodeSurfacePolyRingWave::GetHandles(ControlView3D*) {
  // Radius and width stop at 0, while the height may be dragged below it: BuildGeometry accepts a
  // negative height and turns the faces.
  return NewHandles({{kRingRadiusId, 0.0}, {kRingWidthId, 0.0}, {kRingHeightId, 0.0}, {kOriginCenterId, 0.0}},
                    {{u"Radius", kRingRadiusId, 0, false, 0.0, kHandleLimit, 0},
                     {u"Width", kRingWidthId, 1, false, 0.0, kHandleLimit, 0},
                     {u"Height", kRingHeightId, 2, true, -kHandleLimit, kHandleLimit, 2}});
}

double NodeSurfacePolyRingWave::EvaluateWave(double u, std::int32_t wall) const {
  const DataContainer* group = GetLevel4Attributes();
  const GeneratorValues values(group, FindTemplate());
  // The switch of the wall comes before the components, so a wall whose waves are off stays round
  // whatever the list holds.
  if (!values.GetBool(wall == 0 ? kOuterWavesId : kInnerWavesId)) return 0.0;
  const double time = values.GetFloat(kTimeId);
  const AttributeTemplate* model = FindComponentTemplate();
  double sum = 0.0;
  const std::int32_t count = group ? group->GetArrayCount(kComponentsId) : 0;
  for (std::int32_t i = 0; i < count; ++i) {
    // The wall number doubles as the component's Type. Components of the other wall and disabled
    // ones add nothing, and an empty list gives 0.
    const GeneratorValues component(ComponentAt(group, i), model);
    if (!component.GetBool(kEnabledId) || component.GetInt(kTypeId) != wall) continue;
    WaveComponent wave;
    wave.form = component.GetInt(kFormId);
    wave.inverter = component.GetInt(kInverterId);
    wave.amplitude = component.GetFloat(kAmplitudeId);
    wave.frequency = component.GetCount(kFrequencyId);
    wave.timeOffset = component.GetFloat(kTimeOffsetId);
    wave.timeCycle = component.GetFloat(kTimeCycleId);
    // The sum is a share of the ring width, which the callers multiply in: a sum of 0.1 on a ring
    // of width 0.2 moves the wall by 0.02.
    sum += wave.Evaluate(u, time);
  }
  return sum;
}

// Fills n + 1 values for n segments, replacing what the array held. It fails when an Add fails or
// when n is not positive; the test of n also keeps values[0] from being read in an empty array.
bool NodeSurfacePolyRingWave::EvaluateColumns(std::int32_t n, std::int32_t wall, Array<double>& values) const {
  values.Clear();
  for (std::int32_t k = 0; k < n; ++k) {
    if (!values.Add(EvaluateWave(static_cast<double>(k) / n, wall))) return false;
  }
  // The phase rule gives u = 0 and u = 1 different values at whole phases (a square wave -1
  // against +1 at time 0); the closing column repeats the first so that the seam closes.
  return n > 0 && values.Add(values[0]);
}

CustomDataSurfacePoly* NodeSurfacePolyRingWave::BuildWall(double radius, double width, double height,
                                                          std::int32_t rotationSegments,
                                                          std::int32_t heightSegments, std::int32_t wall, bool flip,
                                                          bool originCenter) const {
  const std::int32_t n = rotationSegments, h = heightSegments;
  Array<double> wave;
  if (!EvaluateColumns(n, wall, wave)) return nullptr;
  GeneratorMesh out((h + 1) * (n + 1), n * h);
  if (!out.IsValid()) return nullptr;
  const double base = wall == 0 ? radius : radius - width;
  // The rows run from height / 2 + lift down to -height / 2 + lift. For height 2 that is 1 to -1
  // when centred, and 2 to 0 when the ring stands on its origin.
  const double lift = originCenter ? 0.0 : height / 2.0;
  for (std::int32_t j = 0; j <= h; ++j) {
    const double o = static_cast<double>(j) / h;
    const double y = (0.5 - o) * height + lift;
    for (std::int32_t k = 0; k <= n; ++k) {
      const double theta = k * 2.0 * std::numbers::pi / n;
      // Positive waves push either wall away from the axis. On the inner wall with radius 1.0 and
      // width 0.2 the base is 0.8, and a wave of 0.1 gives 0.82.
      const double r = base + wave[k] * width;
      out.SetPoint(j * (n + 1) + k, r * std::cos(theta), y, r * std::sin(theta), static_cast<double>(k) / n, o);
    }
  }
  SetRingFaces(out, n, h, flip);
  CustomDataSurfacePoly* mesh = out.Take();
  // Joins the closing column to the first one; the two differ only by rounding because wave[n]
  // repeats wave[0].
  mesh->WeldVertices(kWeldTolerance, true);
  return mesh;
}

CustomDataSurfacePoly* NodeSurfacePolyRingWave::BuildCap(double radius, double width, double y,
                                                         std::int32_t rotationSegments, std::int32_t ringSegments,
                                                         bool flip) const {
  const std::int32_t n = rotationSegments, s = ringSegments;
  Array<double> outer, inner;
  // The same columns as in BuildWall, for both walls; with the same n, the rims of the cap meet
  // the wall points.
  if (!EvaluateColumns(n, 0, outer) || !EvaluateColumns(n, 1, inner)) return nullptr;
  GeneratorMesh out((s + 1) * (n + 1), n * s);
  if (!out.IsValid()) return nullptr;
  const double extent = radius + width;
  for (std::int32_t j = 0; j <= s; ++j) {
    for (std::int32_t k = 0; k <= n; ++k) {
      const double theta = k * 2.0 * std::numbers::pi / n;
      const double ri = inner[k] * width + radius - width;
      const double ro = outer[k] * width + radius;
      // Row 0 lies on the inner wall and row s on the outer one. With ri = 0.8, ro = 1.0 and s =
      // 2, the middle row is at 0.9.
      const double r = (ro - ri) * j / s + ri;
      const double x = r * std::cos(theta), z = r * std::sin(theta);
      out.SetPoint(j * (n + 1) + k, x, y, z, GeneratorMesh::MapToUnit(x, extent),
                   1.0 - GeneratorMesh::MapToUnit(z, extent));
    }
  }
  SetRingFaces(out, n, s, flip);
  return out.Take();
}

CustomData* NodeSurfacePolyRingWave::BuildGeometry(bool) {
  GeneratorEvent event(u"Surface Poly Ring Wave", GetName());
  const GeneratorValues values = ReadValues(kClassId);
  const double radius = values.GetFloat(kRingRadiusId);
  const double width = values.GetFloat(kRingWidthId);
  const double height = values.GetFloat(kRingHeightId);
  const std::int32_t n = values.GetCount(kRotationSegmentsId);
  const std::int32_t s = values.GetCount(kRingSegmentsId);
  const std::int32_t h = values.GetCount(kHeightSegmentsId);
  CustomDataSurfacePoly* mesh = nullptr;
  // The absolute value is tested, so a negative height still builds walls; only heights within
  // kFlatHeight of zero take the flat branch.
  if (std::fabs(height) > kFlatHeight) {
    const bool neg = height < 0.0;
    const bool centred = values.GetBool(kOriginCenterId);
    // A negative height puts the first row at the bottom, which turns the faces over, so neg
    // reverses the corner order. The inner wall faces the other way from the outer one and gets
    // the opposite flag, as the bottom cap does against the top cap.
    mesh = BuildWall(radius, width, height, n, h, 0, neg, centred);
    if (!mesh) return nullptr;
    SetShadingGroup(*mesh, 1);
    AppendPart(*mesh, BuildWall(radius, width, height, n, h, 1, !neg, centred), 2);
    if (values.GetBool(kTopCapId))
      AppendPart(*mesh, BuildCap(radius, width, centred ? height / 2.0 : height, n, s, neg), 3);
    if (values.GetBool(kBottomCapId))
      AppendPart(*mesh, BuildCap(radius, width, centred ? -height / 2.0 : 0.0, n, s, !neg), 4);
  } else {
    // The flat ring is a single cap at y = 0 in the top surface's group; the cap switches and the
    // origin setting have no effect on it.
    mesh = BuildCap(radius, width, 0.0, n, s, false);
    if (!mesh) return nullptr;
    SetShadingGroup(*mesh, 3);
  }
  // Comes after the last part is appended, because the edges shared by walls and caps are only in
  // one mesh by then.
  FinishMesh(*mesh, values.GetBool(kWeldSeamsId));
  return mesh;
}

}  // namespace QEL
