/*
 * Implements the editing core of a curve node: the node's panel group, the start and end of an
 * editing session, the active fragment, the refresh after a change, undo snapshots and the
 * dispatch of element commands. The group attributes mirror the active fragment, and
 * loadedFragment remembers which fragment they describe, so that values are written back only to
 * that one. UpdateAfterEdit is the hub: it moves panel values into the base curve, rebuilds
 * derived data, replaces the world copy and tells the interface. Commands pass IsElementCommand,
 * then IsCommandEnabled, before ExecuteCommand runs them. A snapshot has to be taken before the
 * curve is touched.
 */
#include "library/nodes/curves/NodeCurveEdit.h"

#include <cmath>
#include <new>

#include "library/core/ClassIds.h"
#include "library/core/Messages.h"
#include "library/data/AttributeTemplate.h"
#include "library/data/AttributeTemplateRegistry.h"
#include "library/data/ClassLibrary.h"
#include "library/data/Data.h"
#include "library/data/DataContainer.h"
#include "library/data/DocumentInterface.h"
#include "library/data/HistoryCommand.h"
#include "library/data/HistoryData.h"
#include "library/data/ManagerHistory.h"
#include "library/geometry/CustomDataCurve.h"
#include "library/gui/Dialog.h"
#include "library/nodes/curves/NodeCurveEditSupport.h"

namespace QEL {

namespace {

constexpr std::int32_t kEditGroupCaption = 0x4A00;
constexpr std::int32_t kEditSectionCaption = 0x4A10;

// Whether the fragment group and its section are folded, as the user left them.
std::uint8_t editGroupCollapsed = 0;
// Both states live at file level, so the panels of all these nodes share them and they outlast any
// single dialog.
std::uint8_t editSectionCollapsed = 0;

// IsCommandEnabled, IsCommandChecked and ExecuteCommand all refuse an id that is not in this
// table, so a new Command value must be added here too. The ids have gaps, for example 0x1512 and
// 0x1519 to 0x151F, so a plain range test would accept too much.
constexpr NodeCurveEdit::Command kCommands[] = {
    NodeCurveEdit::kSelectAll,     NodeCurveEdit::kDeselectAll,   NodeCurveEdit::kToggleAll,
    NodeCurveEdit::kDelete,        NodeCurveEdit::kDuplicate,     NodeCurveEdit::kNothing,
    NodeCurveEdit::kSplit,         NodeCurveEdit::kMerge,         NodeCurveEdit::kInsertCenter,
    NodeCurveEdit::kReverse,       NodeCurveEdit::kFlatten,       NodeCurveEdit::kMidpointsMore,
    NodeCurveEdit::kMidpointsLess, NodeCurveEdit::kClosedToggle,  NodeCurveEdit::kTangentsLock,
    NodeCurveEdit::kTangentsSoft,  NodeCurveEdit::kTangentsHard,
};

// Expects low to be no greater than high. With the limits 0 and 64, -3 gives 0, 70 gives 64 and 8
// stays 8.
std::int32_t ClampInt(std::int32_t value, std::int32_t low, std::int32_t high) {
  return value < low ? low : value > high ? high : value;
}

// A panel value that is not finite keeps what the fragment has.
double ClampFloat(double value, double low, double high, double fallback) {
  // Tested first because NaN compares false with both limits and would otherwise come through the
  // next line unchanged. An infinite value also gives the fallback, not the nearer limit.
  if (!std::isfinite(value)) return fallback;
  return value < low ? low : value > high ? high : value;
}

// Tells no selection from several, which GetSelectedFragmentIndex cannot do because it answers -1
// for both.
std::int32_t CountSelected(const CurveFragmentList& fragments) {
  std::int32_t count = 0;
  for (std::int32_t f = 0; f < fragments.GetCount(); ++f)
    if (fragments[f]->flags & NodeCurveEdit::kFragmentSelected) ++count;
  return count;
}

}  // namespace

bool NodeCurveEdit::IsElementCommand(std::int32_t commandId) {
  for (Command command : kCommands)
    if (command == commandId) return true;
  return false;
}

NodeCurveEdit::NodeCurveEdit() = default;

// Covers a node destroyed while still being edited; after EndEditing the pointer is already null
// and the delete does nothing.
NodeCurveEdit::~NodeCurveEdit() { DeleteWorldCurve(); }

BaseClass* NodeCurveEdit::New() { return new (std::nothrow) NodeCurveEdit; }

// The cast relies on the factory registered under kClassId making a NodeCurveEdit; a null result
// passes through it as null.
NodeCurveEdit* NodeCurveEdit::Create(Document* document) {
  return static_cast<NodeCurveEdit*>(CreateOfClass(document, kClassId));
}

bool NodeCurveEdit::RegisterTemplate() {
  // The template's ranges and the clamping in UpdateAfterEdit belong together: angle 0 to 90 and
  // length 0 to 10000 appear in both places, so a change to one needs a look at the other.
  auto* edit = new (std::nothrow) AttributeTemplate(u"Curve Edit", kClassId);
  if (!edit) return false;
  edit->AddInt(kFragmentInterpolationId, 0, 0, 1024);
  edit->AddInt(kFragmentSubdivisionId, 0, 0, 1024);
  edit->AddInt(kMidpointsId, 8, 0, 64);
  edit->AddFloat(kFragmentAngleId, 5.0, 0.0, 90.0, 0.1, 0.1);
  edit->AddFloat(kFragmentLengthId, 0.1, 0.0, 10000.0, 0.1, 0.1);
  edit->AddInt(kFragmentDegreeId, 3, 2, 8);
  edit->AddBool(kFragmentClosedId, false);
  edit->AddInt(kSelectedCountId, 0, 0, 0);
  edit->AddInt(kElementCountId, 0, 0, 0);
  // The leading :: is needed because inside the class the plain name finds this static member,
  // which takes no argument, and not the namespace function.
  return ::QEL::RegisterTemplate(edit);
}

AttributeTemplate* NodeCurveEdit::FindTemplate() { return ::QEL::FindTemplate(kClassId); }

NodeCurveEdit* NodeCurveEdit::FromObject(BaseClass* object) {
  // Only an exact id match passes, so an object of a derived class that reports its own id would
  // get null here.
  return object && object->GetClassId() == kClassId ? static_cast<NodeCurveEdit*>(object) : nullptr;
}

String NodeCurveEdit::GetClassName() const { return u"NodeCurveEdit"; }
std::int32_t NodeCurveEdit::GetClassId() const { return kClassId; }
std::int32_t NodeCurveEdit::GetClassIdMask() const { return kClassIdMask; }
std::int32_t NodeCurveEdit::GetClassLevel() const { return ClassLevel::Third; }
std::int32_t NodeCurveEdit::GetIconId() const { return kIconId; }

bool NodeCurveEdit::Init() {
  if (!NodeCurve::Init()) return false;
  // The template must be registered before the first node is initialised; without it there is no
  // group to create and Init fails.
  AttributeTemplate* editTemplate = FindTemplate();
  DataContainer* group = editTemplate ? editTemplate->CreateContainer() : nullptr;
  if (!group) return false;
  return GetAttributeTree()->SetContainer(ClassLevel::Third, group);
}

Dialog* NodeCurveEdit::BuildDialog(Window* window, Control* parent) {
  auto* dialog = new (std::nothrow) Dialog(window);
  if (!dialog) return nullptr;
  AddCurvePanel(*dialog, parent);
  // The rows added below name only an attribute id, so the dialog is first given the group and the
  // template that those ids belong to.
  dialog->SetData(GetLevel3Attributes(), FindTemplate(), kClassId);
  Control* group = dialog->AddGroup(parent, kEditGroupCaption, Dialog::kGroupOuter, &editGroupCollapsed);
  Control* section = dialog->AddSection(group, kEditSectionCaption, &editSectionCollapsed);
  dialog->AddCombo(section, kFragmentInterpolationId);
  dialog->AddCombo(section, kFragmentSubdivisionId);
  for (std::int32_t id : {kMidpointsId, kFragmentAngleId, kFragmentLengthId, kFragmentDegreeId})
    dialog->AddEdit(section, id, Dialog::kEditNumeric, 0, true, false);
  dialog->AddCheckBox(section, kFragmentClosedId);
  AddExtraPanel(*dialog, parent);
  return dialog;
}

bool NodeCurveEdit::IsAttributeEnabled(std::int32_t attributeId) {
  // With no fragment or several selected there is no active one, and all seven fragment rows are
  // disabled. Otherwise the fragment's own stored settings decide, not the effective ones worked
  // out with the node's settings: subdivision 3, for instance, enables the angle row and disables
  // midpoints and length.
  const CurveFragment* active = GetActiveFragment(false);
  switch (attributeId) {
    case kFragmentInterpolationId:
    case kFragmentSubdivisionId:
    case kFragmentClosedId:
      return active != nullptr;
    case kMidpointsId:
      return active && (active->subdivision == 1 || active->subdivision == 2);
    case kFragmentAngleId:
      return active && active->subdivision == 3;
    case kFragmentLengthId:
      return active && active->subdivision == 4;
    case kFragmentDegreeId:
      return active && active->interpolation == 3;
    default:
      return NodeCurve::IsAttributeEnabled(attributeId);
  }
}

// Document and group values.

std::int32_t NodeCurveEdit::GetElementMode() const {
  Document* document = GetDocument();
  const DataContainer* attributes = document ? document->GetAttributes() : nullptr;
  return attributes ? attributes->GetInt32(kDocumentSelectionModeId) : 0;
}

bool NodeCurveEdit::IsLocalEditing() const {
  Document* document = GetDocument();
  const DataContainer* attributes = document ? document->GetAttributes() : nullptr;
  const Data* value = attributes ? attributes->Find(kDocumentLocalEditId) : nullptr;
  if (!value) return false;
  // The toggle may be stored as a bool or as an integer, so the kind is looked at before reading;
  // any integer but 0 counts as on.
  return value->GetKind() == DataKindBool ? value->GetBool() : value->GetInt32() != 0;
}

void NodeCurveEdit::SetDocumentValue(std::int32_t id, std::int32_t value, bool isBool) {
  Document* document = GetDocument();
  DataContainer* attributes = document ? document->GetAttributes() : nullptr;
  if (!attributes) return;
  if (isBool) attributes->SetBool(id, value != 0);
  else attributes->SetInt32(id, value);
}

void NodeCurveEdit::SetGroupInt(std::int32_t id, std::int32_t value) {
  if (DataContainer* group = GetLevel3Attributes()) group->SetInt32(id, value);
}

void NodeCurveEdit::SetGroupFloat(std::int32_t id, double value) {
  if (DataContainer* group = GetLevel3Attributes()) group->SetFloat64(id, value);
}

void NodeCurveEdit::SetGroupBool(std::int32_t id, bool value) {
  if (DataContainer* group = GetLevel3Attributes()) group->SetBool(id, value);
}

void NodeCurveEdit::SendStatusText(const char16_t* text) {
  String message(text);
  // The message carries the address of a local string, which is valid only until this method
  // returns, so a receiver has to copy the text if it wants to keep it.
  SendMessage(STATUS_TEXT_MESSAGE, reinterpret_cast<std::int64_t>(&message));
}

void NodeCurveEdit::DeleteWorldCurve() {
  delete worldCurve;
  // Reset so that a second call is harmless and readers such as GetActiveFragment can test for a
  // missing copy.
  worldCurve = nullptr;
}

CustomDataCurve* NodeCurveEdit::GetTestCurve() const { return IsLocalEditing() ? GetBaseCurve() : worldCurve; }

// Lifecycle.

void NodeCurveEdit::OnWindowAttached(Window*) {
  // In mode 0 being shown is not enough to start a session, so editing stays false and no world
  // copy is built.
  if (GetElementMode() != 0) BeginEditing();
}

// Runs for every detach; EndEditing itself returns at once when no session was started.
void NodeCurveEdit::OnWindowDetached(Window*) { EndEditing(); }

void NodeCurveEdit::BeginEditing() {
  // Set before the refresh at the end, and it also makes later evaluations keep the world copy up
  // to date through EvaluateParts.
  editing = true;
  SetDocumentValue(kDocumentEditingId, 1, true);
  SetDocumentValue(kDocumentEditKindId, kEditKindCurve, false);
  CustomDataCurve* curve = GetBaseCurve();
  if (!curve) {
    // A node from a damaged file: editing starts from an empty curve.
    SetGeometry(CustomDataCurve::Create());
    // Fetched again because SetGeometry has just put a new curve in place; it is still tested
    // below in case that failed.
    curve = GetBaseCurve();
  }
  if (curve) curve->SetDirty(true);
  ClearPointSelection();
  // With nothing selected the first fragment becomes the active one, so that point and span mode
  // have something to work on. An empty curve is left without an active fragment.
  if (curve && GetSelectedFragmentIndex() < 0 && curve->GetFragments().GetCount() > 0)
    curve->GetFragments()[0]->flags |= kFragmentSelected;
  // The panel is filled from the curve before the refresh. Otherwise, if loadedFragment still held
  // the same index from an earlier session, UpdateAfterEdit would write old panel values into the
  // fragment.
  LoadFragmentAttributes();
  // 0x3B has all refresh bits except kRefreshPivot (0x4). It includes 0x10 and 0x20, so neither
  // the attribute manager update nor the view update is sent.
  UpdateAfterEdit(0x3B);
}

void NodeCurveEdit::EndEditing() {
  if (!editing) return;
  DeleteWorldCurve();
  if (CustomDataCurve* curve = GetBaseCurve()) curve->SetDirty(true);
  // Cleared before the node is marked as changed: an evaluation that still found it true would run
  // UpdateAfterEdit and build the world copy again.
  editing = false;
  SetChangeFlags(kAllChanged);
  SetDocumentValue(kDocumentEditingId, 0, true);
  SetDocumentValue(kDocumentEditKindId, 0, false);
  Document* document = GetDocument();
  if (ClassLibrary* library = document ? document->GetClassLibrary() : nullptr) library->Update();
  SendMessage(MESSAGE_UI_TOOLBAR_MODELING_SELECTION_COUNT, 0);
  SendMessage(MESSAGE_UI_TOOLBAR_MODELING_SELECTION_TOTAL, 0);
  SendMessage(MESSAGE_UI_TOOLBAR_MODELING_CURVES_MIDPOINTS, 0);
}

void NodeCurveEdit::OnAttributesRestored(std::int32_t recordKind) {
  // While editing, the index is stored before the refresh so that UpdateAfterEdit finds it equal
  // to the selected one and copies the restored panel values into the fragment, where a mismatch
  // would make it reload the panel instead. 0x3F adds the pivot, since the restored selection may
  // differ.
  if (!editing) {
    NodeCurve::OnAttributesRestored(recordKind);
    return;
  }
  // The restored panel values belong to the restored curve.
  loadedFragment = GetSelectedFragmentIndex();
  if (CustomDataCurve* curve = GetBaseCurve()) curve->SetDirty(true);
  UpdateAfterEdit(0x3F);
}

void NodeCurveEdit::EvaluateParts(std::int32_t parts) {
  constexpr std::int32_t kTransform = 1;
  constexpr std::int32_t kGeometry = 2;
  constexpr std::int32_t kRebuild = 4;
  if (parts & kTransform) UpdateTransform();
  // Placed after UpdateTransform because the refresh clones the curve and transforms the copy with
  // the node's world matrix; run earlier, the copy would lag one transform behind. The two No
  // flags keep an evaluation from asking for manager and view updates.
  if (editing) UpdateAfterEdit(kRefreshGeometry | kRefreshNoManagerUpdate | kRefreshNoViewUpdate);
  if (parts & kGeometry) EvaluateGeometry((parts & kRebuild) != 0);
}

CustomData* NodeCurveEdit::BuildGeometry(bool) {
  CustomDataCurve* curve = GetBaseCurve();
  if (!curve) return CustomDataCurve::Create();
  // The curve handed back is the stored base curve itself, finished in place, not a copy of it.
  FinishCurve(*curve);
  return curve;
}

void NodeCurveEdit::TransformGeometry(const Matrix& matrix) {
  CustomDataCurve* curve = GetBaseCurve();
  if (!curve) return;
  curve->Transform(matrix);
  // Spans and samples are derived from the control points, so they are made again once the points
  // have moved.
  FinishCurve(*curve);
}

bool NodeCurveEdit::HasSelectedComponents() {
  const DataContainer* group = GetLevel3Attributes();
  // Reads the counter that UpdateSelectionCounts stored, so the answer is as recent as the last
  // refresh and counts points, spans or fragments depending on the mode at that time.
  return group && group->GetInt32(kSelectedCountId) > 0;
}

bool NodeCurveEdit::IsEditable() const { return true; }
bool NodeCurveEdit::EditsComponents() { return true; }
bool NodeCurveEdit::StoresGeometry() { return true; }

// The active fragment.

std::int32_t NodeCurveEdit::GetSelectedFragmentIndex() const {
  const CustomDataCurve* curve = GetBaseCurve();
  if (!curve) return -1;
  const CurveFragmentList& fragments = curve->GetFragments();
  // A second selected fragment ends the search with -1: with fragments 1 and 3 selected, found
  // becomes 1 and the loop gives up at 3.
  std::int32_t found = -1;
  for (std::int32_t f = 0; f < fragments.GetCount(); ++f) {
    if (!(fragments[f]->flags & kFragmentSelected)) continue;
    if (found >= 0) return -1;
    found = f;
  }
  return found;
}

CurveFragment* NodeCurveEdit::GetActiveFragment(bool worldCopy) const {
  const std::int32_t index = GetSelectedFragmentIndex();
  if (index < 0) return nullptr;
  if (worldCopy && !IsLocalEditing()) {
    // The world copy can be missing or hold fewer fragments than the base curve until the next
    // refresh, so the index is checked against it separately.
    if (!worldCurve || index >= worldCurve->GetFragments().GetCount()) return nullptr;
    return worldCurve->GetFragments()[index];
  }
  // The base curve needs no test here, because an index of 0 or more can only come from an
  // existing curve.
  return GetBaseCurve()->GetFragments()[index];
}

void NodeCurveEdit::SelectFragmentAt(std::int32_t index) {
  // Changes flags and panel values only: it records no undo step and does not refresh, so a caller
  // that needs the display or counters to follow has to call UpdateAfterEdit.
  if (CustomDataCurve* curve = GetBaseCurve()) {
    CurveFragmentList& fragments = curve->GetFragments();
    for (std::int32_t f = 0; f < fragments.GetCount(); ++f) {
      if (f == index) fragments[f]->flags |= kFragmentSelected;
      else fragments[f]->flags &= ~kFragmentSelected;
    }
  }
  LoadFragmentAttributes();
}

void NodeCurveEdit::SelectFragment(const CurveFragment* fragment) {
  // A pointer that matches no fragment, null included, leaves -1, which SelectFragmentAt treats as
  // deselecting everything. The pointer is only compared, never followed.
  std::int32_t index = -1;
  if (const CustomDataCurve* curve = GetBaseCurve()) {
    const CurveFragmentList& fragments = curve->GetFragments();
    for (std::int32_t f = 0; f < fragments.GetCount(); ++f)
      if (fragments[f] == fragment) index = f;
  }
  SelectFragmentAt(index);
}

void NodeCurveEdit::LoadFragmentAttributes() {
  const CurveFragment* active = GetActiveFragment(false);
  // Stored together with the values below; this pairing lets UpdateAfterEdit tell whether the
  // panel may be written back.
  loadedFragment = GetSelectedFragmentIndex();
  if (active) {
    SetGroupInt(kFragmentInterpolationId, active->interpolation);
    SetGroupInt(kFragmentSubdivisionId, active->subdivision);
    SetGroupInt(kMidpointsId, active->count);
    SetGroupFloat(kFragmentAngleId, active->angle);
    SetGroupFloat(kFragmentLengthId, active->length);
    SetGroupInt(kFragmentDegreeId, active->degree);
    SetGroupBool(kFragmentClosedId, active->closed);
  } else {
    // These neutral values cannot reach a fragment through UpdateAfterEdit: loadedFragment is now
    // -1, so the next fragment to become active has its own values loaded first.
    SetGroupInt(kFragmentInterpolationId, CurveFragment::FromNode);
    SetGroupInt(kFragmentSubdivisionId, CurveFragment::SubdivisionFromNode);
    SetGroupInt(kMidpointsId, 0);
    SetGroupFloat(kFragmentAngleId, 0.0);
    SetGroupFloat(kFragmentLengthId, 0.0);
    SetGroupInt(kFragmentDegreeId, 0);
  }
  SendMessage(MESSAGE_UI_TOOLBAR_MODELING_CURVES_MIDPOINTS, active ? active->count : 0);
}

void NodeCurveEdit::ClearPointSelection() {
  CustomDataCurve* curve = GetBaseCurve();
  if (!curve) return;
  CurveFragmentList& fragments = curve->GetFragments();
  for (std::int32_t f = 0; f < fragments.GetCount(); ++f) {
    CurveControlPointArray& points = fragments[f]->points;
    for (std::int32_t i = 0; i < points.GetCount(); ++i)
      points[i].flags &= ~(kPointInHandleSelected | kPointOutHandleSelected);
  }
}

// The refresh.

void NodeCurveEdit::UpdateAfterEdit(std::int32_t flags) {
  // The order matters. Panel values go into the active fragment first, spans are then rebuilt from
  // the updated fragments, and RefreshDisplayFlags comes after that because it walks the spans and
  // copies the finished curve. Counters are renewed on every call, whatever the flags.
  CustomDataCurve* curve = GetBaseCurve();
  if (CurveFragment* active = GetActiveFragment(false)) {
    // Happens when a command moves the selection: if fragment 0 of two is active and a toggle
    // makes fragment 1 the only selected one, index 1 differs from the loaded 0, so the panel is
    // loaded and nothing is written.
    if (GetSelectedFragmentIndex() != loadedFragment) {
      // The panel still shows another fragment's values: they must not be written here.
      LoadFragmentAttributes();
    } else if (const DataContainer* group = GetLevel3Attributes()) {
      // Loading and presets keep values outside the template's range; the fragment gets
      // only values its evaluation can use.
      active->interpolation = ClampInt(group->GetInt32(kFragmentInterpolationId), 0, CurveFragment::FromNode);
      active->subdivision =
          ClampInt(group->GetInt32(kFragmentSubdivisionId), 0, CurveFragment::SubdivisionFromNode);
      active->count = ClampInt(group->GetInt32(kMidpointsId), 0, CurveFragment::kMaximumCount);
      // A stored 120 becomes 90, while NaN leaves the fragment's present angle alone.
      active->angle = ClampFloat(group->GetFloat64(kFragmentAngleId), 0.0, 90.0, active->angle);
      active->length = ClampFloat(group->GetFloat64(kFragmentLengthId), 0.0, 10000.0, active->length);
      // The lower limit is 1, not the template's 2, so a degree of 1 that came from loading is
      // kept; 0 becomes 1.
      active->degree = ClampInt(group->GetInt32(kFragmentDegreeId), 1, CurveFragment::kMaximumDegree);
      active->closed = group->GetBool(kFragmentClosedId);
    }
  }
  SendMessage(MESSAGE_UI_TOOLBAR_MODELING_CURVES_MIDPOINTS, GetMidpointsCount());
  if (curve && (flags & kRefreshGeometry)) {
    CurveFragmentList& fragments = curve->GetFragments();
    for (std::int32_t f = 0; f < fragments.GetCount(); ++f) fragments[f]->RebuildSpans();
  }
  // A geometry refresh implies this one, because soft selection has to follow points that may have
  // moved.
  if (flags & (kRefreshGeometry | kRefreshSoftSelection)) UpdateSoftSelection();
  RefreshDisplayFlags();
  if (flags & kRefreshPivot) {
    UpdateSelectionPivot();
    UpdateSelectionDirection();
  }
  UpdateSelectionCounts();
  // These two bits are negative: leaving them out sends the updates, so a caller passing only
  // kRefreshPivot notifies both the manager and the views.
  if (!(flags & kRefreshNoManagerUpdate)) {
    SendMessage(MESSAGE_UI_MANAGER_ATTRIBUTES_UPDATE, GetObjectId());
    SendMessage(MESSAGE_UI_TOOLBAR_MODELING_UPDATE, 0);
  }
  if (!(flags & kRefreshNoViewUpdate)) SendMessage(MESSAGE_UI_VIEW_UPDATE, 0);
}

void NodeCurveEdit::RefreshDisplayFlags() {
  CustomDataCurve* curve = GetBaseCurve();
  // Without a base curve a remaining world copy would show a curve that no longer exists.
  if (!curve) {
    DeleteWorldCurve();
    return;
  }
  const std::int32_t mode = GetElementMode();
  const std::int32_t active = GetSelectedFragmentIndex();
  const bool insertTool = CurrentToolIs(GetDocument(), kToolCurvePointInsert);
  const CurveNodeSettings settings = GetCurveSettings();
  CurveFragmentList& fragments = curve->GetFragments();
  for (std::int32_t f = 0; f < fragments.GetCount(); ++f) {
    CurveFragment& fragment = *fragments[f];
    const bool selected = (fragment.flags & kFragmentSelected) != 0;
    const std::int32_t effective = EffectiveInterpolation(fragment, settings);
    fragment.flags &= ~(kFragmentDrawn | kFragmentActive);
    fragment.flags |= kFragmentDrawn;
    if (f == active || (mode == 3 && selected)) fragment.flags |= kFragmentActive;

    CurveControlPointArray& points = fragment.points;
    for (std::int32_t i = 0; i < points.GetCount(); ++i) {
      CurveControlPoint& point = points[i];
      // 0x3700 is the sum of the five display bits of a point (0x100, 0x200, 0x400, 0x1000 and
      // 0x2000). The selection, mark and lock bits lie below it and survive.
      point.flags &= ~0x3700;
      point.flags |= kPointDrawn;
      if (mode == 3) {
        if (selected) point.flags |= kPointHighlighted;
      } else if (f == active && (point.flags & kPointSelected)) {
        point.flags |= kPointHighlighted;
        // Tangent handles are drawn just for selected points of the active fragment, in point
        // mode, and only when its effective interpolation is Bezier.
        if (effective == CurveFragment::Bezier && mode == 1) point.flags |= kPointHandlesDrawn;
        if (point.flags & kPointInHandleSelected) point.flags |= kPointInHandleHighlighted;
        if (point.flags & kPointOutHandleSelected) point.flags |= kPointOutHandleHighlighted;
      }
    }

    const bool spansShown = mode == 2 || effective == CurveFragment::BSpline || insertTool;
    CurveSpanArray& spans = fragment.spans;
    for (std::int32_t s = 0; s < spans.GetCount(); ++s) {
      CurveSpan& span = spans[s];
      span.flags &= ~(kSpanDrawn | kSpanHighlighted);
      if (!spansShown) continue;
      // In fragment mode the whole selected fragment lights up; in the other modes a span needs
      // its own selection bit and must be in the active fragment.
      const bool hot = (mode == 3 && selected) || (mode != 3 && f == active && (span.flags & kSpanSelected));
      span.flags |= kSpanDrawn;
      if (hot) span.flags |= kSpanHighlighted;
    }
  }
  // Samples and display flags are finished before the clone is taken, so the world copy carries
  // both. Pointers into the old world copy are invalid after the delete below.
  TessellateWithinBudget(*curve, settings);
  curve->SetDirty(true);
  DeleteWorldCurve();
  worldCurve = static_cast<CustomDataCurve*>(curve->Clone());
  if (worldCurve) worldCurve->Transform(WorldMatrixOf(*this));
}

// What is counted depends on the mode. In point mode an active fragment with 5 points, 2 of them
// selected, gives 2 of 5; without an active fragment point and span mode give 0 of 0. Fragment
// mode counts over the whole curve.
void NodeCurveEdit::UpdateSelectionCounts() {
  std::int32_t selected = 0;
  std::int32_t total = 0;
  const CustomDataCurve* curve = GetBaseCurve();
  const CurveFragment* active = GetActiveFragment(false);
  switch (GetElementMode()) {
    case 1:
      if (active) {
        total = active->points.GetCount();
        for (std::int32_t i = 0; i < total; ++i)
          if (active->points[i].flags & kPointSelected) ++selected;
      }
      break;
    case 2:
      if (active) {
        total = active->spans.GetCount();
        for (std::int32_t i = 0; i < total; ++i)
          if (active->spans[i].flags & kSpanSelected) ++selected;
      }
      break;
    case 3:
      if (curve) {
        total = curve->GetFragments().GetCount();
        selected = CountSelected(curve->GetFragments());
      }
      break;
    default:
      break;
  }
  SetGroupInt(kSelectedCountId, selected);
  SetGroupInt(kElementCountId, total);
  SendMessage(MESSAGE_UI_TOOLBAR_MODELING_SELECTION_COUNT, selected);
  SendMessage(MESSAGE_UI_TOOLBAR_MODELING_SELECTION_TOTAL, total);
}

// History.

HistoryCommand* NodeCurveEdit::PrepareAttributesChange(String label) {
  DataContainer* tree = GetAttributeTree();
  // Nothing is pushed here, so the caller owns the result and must pass it to
  // CommitAttributesChange. Each allocation depends on the one before, so a single test of record
  // covers every failure, and deleting a null pointer does nothing.
  if (!tree) return nullptr;
  auto* command = new (std::nothrow) HistoryCommand(label);
  DataContainer* saved = command ? tree->Clone() : nullptr;
  auto* record = saved ? new (std::nothrow) HistoryData(label, tree, saved, GetObjectId(), GetClassId(),
                                                        HistoryData::kSnapshot)
                       : nullptr;
  if (!record) {
    delete saved;
    delete command;
    return nullptr;
  }
  command->AddData(record);
  return command;
}

void NodeCurveEdit::CommitAttributesChange(HistoryCommand* command, bool changed) {
  // Accepts the null of a failed prepare, so callers need no test of their own. Without a history
  // the command is deleted, as nothing else would take it.
  if (!command) return;
  Document* document = GetDocument();
  ManagerHistory* history = document ? document->GetHistory() : nullptr;
  if (!changed || !history) {
    delete command;
    return;
  }
  history->PushUndo(command);
}

HistoryCommand* NodeCurveEdit::RecordAttributesChange(String label) {
  Document* document = GetDocument();
  // Tested before the snapshot is made, which saves cloning the tree when there is nowhere to push
  // it and ensures that the commit below does not delete the command that is returned.
  if (!document || !document->GetHistory()) return nullptr;
  HistoryCommand* command = PrepareAttributesChange(label);
  CommitAttributesChange(command, true);
  return command;
}

// Element commands.

bool NodeCurveEdit::IsCommandEnabled(std::int32_t commandId, bool* enabled) {
  // The return value says whether the id is one of this node's commands; the answer itself goes
  // into enabled, which may be null.
  if (!IsElementCommand(commandId)) return false;
  // Outside a session the mode counts as 0 and so does s, which disables every command below.
  const std::int32_t mode = editing ? GetElementMode() : 0;
  const CustomDataCurve* curve = GetBaseCurve();
  const std::int32_t s = mode == 0 || !curve ? 0 : CountSelected(curve->GetFragments());
  const CurveFragment* active = GetActiveFragment(false);
  const std::int32_t effective = s == 1 && active ? EffectiveInterpolation(*active, GetCurveSettings()) : 0;
  bool answer = false;
  switch (commandId) {
    case kSelectAll:
    case kDeselectAll:
    case kToggleAll:
      answer = mode != 0;
      break;
    case kDelete:
    case kReverse:
    case kFlatten:
      // Point and span mode work on the active fragment, so exactly one must be selected. With two
      // selected, delete is off in mode 1 and on in mode 3.
      answer = s == 1 || (s > 1 && mode == 3);
      break;
    case kDuplicate:
      answer = (s == 1 && (mode == 1 || mode == 3)) || (s > 1 && mode == 3);
      break;
    case kSplit:
      answer = s == 1 && (mode == 1 || mode == 2);
      break;
    case kMerge:
      answer = s >= 2 && mode == 3;
      break;
    case kInsertCenter:
      answer = s == 1 && mode == 2;
      break;
    case kMidpointsMore:
      // Needs no active fragment, so it is also offered with several selected; the limits here
      // keep the plus and minus one steps of ExecuteCommand in range.
      answer = s >= 1 && GetMidpointsCount() < CurveFragment::kMaximumCount;
      break;
    case kMidpointsLess:
      answer = s >= 1 && GetMidpointsCount() >= 1;
      break;
    case kClosedToggle:
      answer = s == 1;
      break;
    case kTangentsLock:
    case kTangentsSoft:
    case kTangentsHard:
      answer = mode == 1 && effective == CurveFragment::Bezier;
      break;
    // kNothing ends here: it is recognised as an element command but is never enabled.
    default:
      answer = false;
      break;
  }
  if (enabled) *enabled = answer;
  return true;
}

bool NodeCurveEdit::IsCommandChecked(std::int32_t commandId, bool* checked) {
  if (!IsElementCommand(commandId)) return false;
  const std::int32_t mode = editing ? GetElementMode() : 0;
  const CustomDataCurve* curve = GetBaseCurve();
  const std::int32_t s = mode == 0 || !curve ? 0 : CountSelected(curve->GetFragments());
  const CurveFragment* active = GetActiveFragment(false);
  bool answer = false;
  if (commandId == kClosedToggle) {
    answer = s == 1 && active && active->closed;
  } else if (commandId == kTangentsLock && s == 1 && active && mode == 1 &&
             EffectiveInterpolation(*active, GetCurveSettings()) == CurveFragment::Bezier) {
    // The first selected point decides the check mark, even when later selected points differ from
    // it.
    for (std::int32_t i = 0; i < active->points.GetCount(); ++i) {
      if (active->points[i].flags & kPointSelected) {
        answer = (active->points[i].flags & kPointLocked) != 0;
        break;
      }
    }
  }
  if (checked) *checked = answer;
  return true;
}

bool NodeCurveEdit::ExecuteCommand(std::int32_t commandId) {
  // True means that the id belongs to this node, not that something changed; false leaves the
  // command to others.
  if (!IsElementCommand(commandId)) return false;
  bool enabled = false;
  // A shortcut reaches the node without the menu's test: a disabled command does nothing.
  if (!IsCommandEnabled(commandId, &enabled) || !enabled) return true;
  const std::int32_t mode = GetElementMode();
  switch (commandId) {
    case kSelectAll:
    case kDeselectAll:
    case kToggleAll:
      // The three ids are consecutive, so the difference is the change number: kToggleAll 0x1502
      // minus kSelectAll 0x1500 gives 2, toggle.
      ChangeAllSelection(commandId - kSelectAll, mode);
      break;
    case kDelete:
      if (mode == 1) DeletePoints();
      else if (mode == 2) DeleteSpans();
      else if (mode == 3) DeleteFragments();
      break;
    case kDuplicate:
      if (mode == 1) DuplicatePoints();
      else if (mode == 3) DuplicateFragments();
      break;
    case kSplit:
      if (mode == 1) SplitAtPoints();
      else if (mode == 2) SplitAtSpans();
      break;
    case kMerge:
      MergeFragments();
      break;
    case kInsertCenter:
      InsertCenterPoints();
      break;
    case kReverse:
      ReverseCurves();
      break;
    case kFlatten:
      FlattenCurves();
      break;
    case kMidpointsMore:
      SetMidpointsCount(GetMidpointsCount() + 1);
      break;
    case kMidpointsLess:
      SetMidpointsCount(GetMidpointsCount() - 1);
      break;
    case kClosedToggle:
      if (const CurveFragment* active = GetActiveFragment(false)) SetClosed(!active->closed);
      break;
    case kTangentsLock:
      ToggleTangentsLock();
      break;
    case kTangentsSoft:
      SoftenTangents();
      break;
    case kTangentsHard:
      HardenTangents();
      break;
    default:
      break;
  }
  return true;
}

void NodeCurveEdit::ChangeAllSelection(std::int32_t change, std::int32_t mode) {
  // By change (select, deselect, toggle) and mode (points, spans, fragments).
  static constexpr const char16_t* kLabels[3][3] = {
      {u"Select All Points", u"Select All Spans", u"Select All Fragments"},
      {u"Deselect All Points", u"Deselect All Spans", u"Deselect All Fragments"},
      {u"Toggle Select All Points", u"Toggle Select All Spans", u"Toggle Select All Fragments"},
  };
  CustomDataCurve* curve = GetBaseCurve();
  // All refusals come before the undo step is recorded, so a call with nothing to work on leaves
  // the history alone. The range checks also protect the label lookup, where mode 1 to 3 becomes
  // column 0 to 2.
  if (!curve || change < 0 || change > 2 || mode < 1 || mode > 3) return;
  CurveFragment* active = GetActiveFragment(false);
  if (mode != 3 && !active) return;
  // Recorded before any flag changes, since the selection bits are part of the curve that the
  // snapshot saves.
  RecordAttributesChange(kLabels[change][mode - 1]);
  // Touches only the given bit: toggling 0x4 turns flags 0x104 into 0x100 and a second toggle
  // brings 0x104 back.
  auto apply = [change](std::int32_t& flags, std::int32_t bit) {
    if (change == 0) flags |= bit;
    else if (change == 1) flags &= ~bit;
    else flags ^= bit;
  };
  if (mode == 1) {
    for (std::int32_t i = 0; i < active->points.GetCount(); ++i) apply(active->points[i].flags, kPointSelected);
  } else if (mode == 2) {
    for (std::int32_t i = 0; i < active->spans.GetCount(); ++i) apply(active->spans[i].flags, kSpanSelected);
  } else {
    CurveFragmentList& fragments = curve->GetFragments();
    for (std::int32_t f = 0; f < fragments.GetCount(); ++f) apply(fragments[f]->flags, kFragmentSelected);
  }
  // No geometry flag is passed because no point moved, so the spans are not rebuilt. Toggling or
  // selecting all fragments can change which one is active, and the refresh then reloads the panel
  // if needed.
  UpdateAfterEdit(kRefreshPivot | kRefreshSoftSelection);
}

}  // namespace QEL
