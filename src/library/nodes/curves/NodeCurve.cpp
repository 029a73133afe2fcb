/*
 * Holds what curve nodes share: the settings group, its panel rows, and the drawing, picking,
 * measuring and conversion of the resulting curve. The group keeps two curves side by side.
 * Drawing, picking, bounds and counts read the evaluated curve, while MakeEditable starts from the
 * base curve. A builder calls NewSingleFragmentCurve and AddControlPoint, completes the fragment,
 * then calls FinishCurve, which rebuilds the spans and samples them under one budget. Picking and
 * the line-batch drawing work on those samples, not on the control points.
 */
#include "library/nodes/curves/NodeCurve.h"

#include <cmath>
#include <new>

#include "library/core/ClassIds.h"
#include "library/core/PickHitList.h"
#include "library/d3d/d3d11/D3DView.h"
#include "library/data/AttributeTemplate.h"
#include "library/data/AttributeTemplateRegistry.h"
#include "library/data/ClassLibrary.h"
#include "library/data/ClassRegistry.h"
#include "library/data/Data.h"
#include "library/data/DataContainer.h"
#include "library/data/DocumentInterface.h"
#include "library/geometry/CustomDataCurve.h"
#include "library/geometry/MeshBudget.h"
#include "library/gui/Dialog.h"
#include "library/nodes/generators/GeneratorValues.h"
#include "library/view/ControlView3D.h"
#include "library/view/PickRequest.h"
#include "library/view/ViewLineBatch.h"

namespace QEL {

namespace {

constexpr std::int32_t kCurveGroupCaption = 0x3A00;
constexpr std::int32_t kVisibleRegionSection = 0x3A10;
// The flags raised together when an attribute changes or time moves on below a parent that is not
// a group.
constexpr std::int32_t kChangeAll = Node::kChangeGeometry | Node::kChangeRebuild | Node::kChangeTransform;
// Maps a color byte to the range 0 to 1, about 1/255: 255 gives 1.0 to within rounding and 128
// gives about 0.502.
constexpr double kSchemeByteScale = 0.0039215686;

// Whether the curve group and its visible-region section are folded, as the user left them.
std::uint8_t curveGroupCollapsed = 0;
std::uint8_t visibleRegionCollapsed = 0;

// The point's own w is ignored and 1.0 is used instead, so a position whose w was left at another
// value still transforms as a point.
Vector Transformed(const Matrix& matrix, const Vector& point) {
  Vector out;
  Matrix::TransformVector(out, matrix, Vector{point.x, point.y, point.z, 1.0});
  return out;
}

}  // namespace

BaseClass* NodeCurve::New() { return new (std::nothrow) NodeCurve; }

// Interpolation and subdivision have no row here; Init writes their starting values straight into
// the group. The numbers after each id begin with the default and the range, so the count starts
// at 8 within 0 to 64.
bool NodeCurve::RegisterTemplate() {
  auto* curve = new (std::nothrow) AttributeTemplate(u"Curve", kClassId);
  if (!curve) return false;
  curve->AddAnimatedInt(u"Interpolation Count", kInterpolationCountId, 8, 0, 64);
  curve->AddAnimatedFloat(u"Interpolation Angle", kInterpolationAngleId, 5.0, 0.1, 90.0, 0.1, 0.1);
  curve->AddAnimatedFloat(u"Interpolation Length", kInterpolationLengthId, 0.1, 0.001, 10000.0, 0.1, 0.1);
  curve->AddAnimatedFloat(u"Visible Region - Start", kVisibleStartId, 0.0, 0.0, 1.0, 0.01, 0.01);
  curve->AddAnimatedFloat(u"Visible Region - End", kVisibleEndId, 1.0, 0.0, 1.0, 0.01, 0.01);
  curve->AddAnimatedBool(u"Use Node Color", kUseNodeColorId, false);
  curve->AddAnimatedBool(u"Show Direction", kShowDirectionId, false);
  curve->AddAnimatedBool(u"Show Points", kShowPointsId, false);
  curve->AddBool(kTangentWhiskersId, false);
  curve->AddBool(kNormalWhiskersId, false);
  ::QEL::RegisterTemplate(curve);
  return true;
}

AttributeTemplate* NodeCurve::FindTemplate() { return ::QEL::FindTemplate(kClassId); }

String NodeCurve::GetClassName() const { return u"NodeCurve"; }
std::int32_t NodeCurve::GetClassId() const { return kClassId; }
std::int32_t NodeCurve::GetClassIdMask() const { return ClassIdMask::SubFamily; }
std::int32_t NodeCurve::GetClassLevel() const { return ClassLevel::Second; }

Dialog* NodeCurve::BuildDialog(Window* window, Control* parent) {
  auto* dialog = new (std::nothrow) Dialog(window);
  if (!dialog) return nullptr;
  AddCurvePanel(*dialog, parent);
  AddExtraPanel(*dialog, parent);
  return dialog;
}

// Enables only the row that the chosen subdivision uses: 1 and 2 take the count, 3 the angle, 4
// the length. With subdivision 3 the angle can be edited while count and length are disabled. A
// missing group reads as 0, which disables all three.
bool NodeCurve::IsAttributeEnabled(std::int32_t attributeId) {
  const DataContainer* group = GetLevel2Attributes();
  const std::int32_t subdivision = group ? group->GetInt32(kSubdivisionId) : 0;
  switch (attributeId) {
    case kInterpolationCountId:
      return subdivision == 1 || subdivision == 2;
    case kInterpolationAngleId:
      return subdivision == 3;
    case kInterpolationLengthId:
      return subdivision == 4;
    default:
      return Node::IsAttributeEnabled(attributeId);
  }
}

// AddClassGroup must succeed before the group is fetched, because the pointer is then used without
// a test. Both curve slots start out null, so GetBaseCurve and GetCurve return null until a curve
// is stored.
bool NodeCurve::Init() {
  if (!Node::Init() || !AddClassGroup(kGroupKey, kClassId, u"Curve")) return false;
  DataContainer* group = GetLevel2Attributes();
  group->SetCustomData(kBaseGeometryId, nullptr);
  group->SetCustomData(kGeometryId, nullptr);
  group->SetInt32(kInterpolationId, CurveFragment::Bezier);
  group->SetInt32(kSubdivisionId, CurveFragment::FixedCount);
  return true;
}

std::int32_t NodeCurve::GetIconId() const { return 6; }

// The flags are raised first and the base class then handles the attribute as usual. A node
// without a parent, or directly below a group, gets no extra flags.
void NodeCurve::InvalidateAttribute(std::int32_t attributeId) {
  const Node* parent = GetParent();
  if (parent && !parent->IsGroup()) SetChangeFlags(kChangeAll);
  Node::InvalidateAttribute(attributeId);
}

void NodeCurve::OnTimeChanged() {
  const Node* parent = GetParent();
  if (parent && !parent->IsGroup()) SetChangeFlags(kChangeAll);
  Node::OnTimeChanged();
}

// The visible region decides which part of the curve is sampled, so a track on either of its ends
// counts as animated geometry even if the base class finds nothing animated.
bool NodeCurve::IsGeometryAnimated() {
  if (const DataContainer* group = GetLevel2Attributes()) {
    for (std::int32_t id : {kVisibleStartId, kVisibleEndId}) {
      Data* value = group->Find(id);
      if (value && value->IsAnimated()) return true;
    }
  }
  return Node::IsGeometryAnimated();
}

void NodeCurve::OnGeometryEvaluated() { InvalidateResources(); }

// Touches the evaluated curve only; the base curve keeps its state. Nothing happens before there
// is an evaluated curve.
void NodeCurve::InvalidateResources() {
  if (CustomDataCurve* curve = GetCurve()) curve->SetDirty(true);
}

// The class id is compared before the cast, since the slot can hold any CustomData. The match is
// exact: a payload with another id, even one derived from the curve class, reads as null.
CustomDataCurve* NodeCurve::GroupCurve(std::int32_t id) const {
  const DataContainer* group = GetLevel2Attributes();
  CustomData* payload = group ? group->GetCustomData(id) : nullptr;
  return payload && payload->GetClassId() == CustomDataCurve::kClassId ? static_cast<CustomDataCurve*>(payload)
                                                                       : nullptr;
}

// The caller gives up the geometry whichever way this goes, so it must not use or delete the
// pointer by right of ownership afterwards.
void NodeCurve::StoreGroupCurve(std::int32_t id, CustomData* geometry) {
  DataContainer* group = GetLevel2Attributes();
  if (!group) {
    delete geometry;
    return;
  }
  group->SetCustomData(id, geometry);
}

CustomDataCurve* NodeCurve::GetBaseCurve() const { return GroupCurve(kBaseGeometryId); }
CustomDataCurve* NodeCurve::GetCurve() const { return GroupCurve(kGeometryId); }
// Geometry means the base curve and evaluated geometry the other slot; swapping them would make
// MakeEditable start from the wrong curve.
CustomData* NodeCurve::GetGeometry() { return GetBaseCurve(); }
CustomData* NodeCurve::GetEvaluatedGeometry() { return GetCurve(); }
void NodeCurve::SetGeometry(CustomData* geometry) { StoreGroupCurve(kBaseGeometryId, geometry); }
void NodeCurve::SetEvaluatedGeometry(CustomData* geometry) { StoreGroupCurve(kGeometryId, geometry); }

std::int32_t NodeCurve::GetVertexCount() {
  const CustomDataCurve* curve = GetCurve();
  if (!curve) return 0;
  std::int32_t count = 0;
  const CurveFragmentList& fragments = curve->GetFragments();
  for (std::int32_t f = 0; f < fragments.GetCount(); ++f) count += fragments[f]->points.GetCount();
  return count;
}

std::int32_t NodeCurve::GetEdgeCount() {
  const CustomDataCurve* curve = GetCurve();
  if (!curve) return 0;
  std::int32_t count = 0;
  const CurveFragmentList& fragments = curve->GetFragments();
  for (std::int32_t f = 0; f < fragments.GetCount(); ++f) {
    const std::int32_t n = fragments[f]->points.GetCount();
    // An empty fragment is left out, as it would otherwise subtract an edge. Fragments of 4, 0 and
    // 1 points give 3 + 0 + 0 = 3 edges.
    if (n > 0) count += n - 1;
  }
  return count;
}

BoundingBox NodeCurve::GetBounds(const Matrix& matrix) {
  BoundingBox box = Node::GetBounds(matrix);
  if (const CustomDataCurve* curve = GetCurve()) box.Merge(curve->GetBounds(matrix));
  return box;
}

// Works on a clone of the attributes and touches the document only in ReplaceObject, so each
// earlier failure can simply clean up and return this node. Callers must go on with the returned
// node, which may or may not be this one.
Node* NodeCurve::MakeEditable(HistoryCommand* command) {
  ClassInfo* info = FindClassInfo(kEditClassId);
  AttributeTemplate* editTemplate = ::QEL::FindTemplate(kEditClassId);
  Document* document = GetDocument();
  ClassLibrary* library = document ? document->GetClassLibrary() : nullptr;
  if (!info || !editTemplate || !library || !GetAttributeTree()) return this;
  DataContainer* copy = GetAttributeTree()->Clone();
  if (!copy) return this;
  // The third-level values belong to the old class, so the clone gets a fresh container from the
  // editable curve's template. The second test catches a container that could not be created,
  // which would leave the slot empty.
  if (!copy->SetContainer(ClassLevel::Third, editTemplate->CreateContainer()) ||
      !copy->GetContainer(ClassLevel::Third)) {
    delete copy;
    return this;
  }
  BaseClass* object = info->CreateObject(document, copy);
  Node* edit = FromObject(object);
  if (!edit || !IsClassIdOfKind(edit->GetClassId(), kClassId, ClassIdMask::SubFamily)) {
    // Once an object exists the attribute copy is its concern, so the copy is deleted here only
    // when no object was made. Deleting both would free the copy twice.
    delete object;
    if (!object) delete copy;
    return this;
  }
  // A node never evaluated has no base curve yet: the editable one starts from a fresh build,
  // or empty.
  CustomData* base = GetBaseCurve() ? GetBaseCurve()->Clone() : BuildGeometry(true);
  // Reached when the clone or the fresh build yields nothing; the editable node then starts with
  // an empty curve.
  if (!base) base = CustomDataCurve::Create();
  edit->SetGeometry(base);
  BaseClass* replaced = library->ReplaceObject(this, edit, command);
  // Without a replacement the new node is still owned here and is deleted, along with the curve it
  // was given.
  if (!replaced) {
    delete edit;
    return this;
  }
  return FromObject(replaced);
}

bool NodeCurve::CurvesShown(ControlView3D* view) const { return view && view->ShowCurves(); }

// With curves hidden the base class does all the work and its result is returned. Otherwise the
// order is tags, selection brackets, the curve, then the base class, whose result is dropped in
// favor of false.
bool NodeCurve::Draw(ControlView3D* view) {
  if (!CurvesShown(view)) return Node::Draw(view);
  for (std::int32_t i = 0; i < GetTagCount(); ++i) {
    Node* tag = GetTag(i);
    if (tag && tag->IsVisibleInEditor()) tag->Draw(view);
  }
  const Matrix world = GetWorldMatrix();
  const BoundingBox bounds = GetCachedBounds();
  const bool selected = IsSelected();
  // Brackets also appear when only a descendant is selected, in a different scheme color from the
  // node's own selection. Invalid bounds have no corners to draw and are skipped.
  if (IsDescendantSelected(true) && bounds.valid) {
    view->AddBoundsBrackets(bounds.minimum, bounds.maximum, world, view->GetSchemeColor(selected ? 0x2500 : 0x2520));
  }
  const std::int32_t state = view->GetSelectionRelation(this);
  Color color = GetColor();
  // Indexed by the selection relation. Entry 0 only fills the place, as the test below lets 1 to 3
  // through and other values keep the node's color.
  constexpr std::int32_t kStateColors[] = {0, 0x2500, 0x2520, 0x2510};
  if (state >= 1 && state <= 3) {
    const std::uint32_t ref = view->GetColorSchemeColorRef(kStateColors[state]);
    // The lowest byte is red, the next green, the third blue. For example 0x00FF80 gives red 128,
    // about 0.502, green 255, about 1.0, and blue 0.
    color = Color{(ref & 0xFF) * kSchemeByteScale, ((ref >> 8) & 0xFF) * kSchemeByteScale,
                  ((ref >> 16) & 0xFF) * kSchemeByteScale, 1.0};
  }
  if (D3DView* renderer = view->GetD3DView()) {
    D3DRenderEventCollection* collection = renderer->CreateRenderEventCollection(8, GetWorldPosition());
    // The matrix and material events go into the collection ahead of the curve event that is to be
    // drawn with them.
    renderer->CreateMatrixEvent(collection, -1, world);
    renderer->CreateMaterialEvent(collection, GetDocument(), color);
    renderer->CreateCurveEvent(collection, this, state, false, false);
  } else if (ViewLineBatch* lines = NewLineBatch(color)) {
    lines->kind = ViewLineBatch::kLines;
    lines->size = 1.0;
    if (const CustomDataCurve* curve = GetCurve()) {
      const CurveFragmentList& fragments = curve->GetFragments();
      for (std::int32_t f = 0; f < fragments.GetCount(); ++f) {
        const CurvePointArray& samples = fragments[f]->samples;
        // Joins neighboring samples, so n samples give n - 1 segments and fewer than two give
        // none. No segment from the last sample back to the first is added here, even for a closed
        // fragment.
        for (std::int32_t i = 0; i + 1 < samples.GetCount(); ++i) {
          lines->segments.Add(
              VectorPair{Transformed(world, samples[i].position), Transformed(world, samples[i + 1].position)});
        }
      }
    }
    view->AddLineBatch(lines);
  }
  Node::Draw(view);
  return false;
}

// Curve picking needs a view that shows curves, a request and the document's switch; if one is
// absent, the base class picks alone. Otherwise tags, the curve and the base class are tried in
// that order and the return value is false, so hits are reported through the result.
bool NodeCurve::Pick(ControlView3D* view, PickResult* result, PickRequest* request) {
  const DataContainer* documentValues = GetDocument() ? GetDocument()->GetAttributes() : nullptr;
  if (!CurvesShown(view) || !request || !documentValues || !documentValues->GetBool(kDocumentCurvePickId)) {
    return Node::Pick(view, result, request);
  }
  for (std::int32_t i = 0; i < GetTagCount(); ++i) {
    Node* tag = GetTag(i);
    if (tag && tag->IsVisibleInEditor()) tag->Pick(view, result, request);
  }
  const CustomDataCurve* curve = GetCurve();
  if (curve && result) {
    const Matrix world = GetWorldMatrix();
    const CurveFragmentList& fragments = curve->GetFragments();
    for (std::int32_t f = 0; f < fragments.GetCount(); ++f) {
      const CurvePointArray& samples = fragments[f]->samples;
      const std::int32_t n = samples.GetCount();
      // Samples are tested as points before the segments between them, because a fragment with a
      // single sample has no segment and could not be hit otherwise. Depth and distance are read
      // from the request right after a successful test, before the next test runs. One pick can
      // add several hits for this node.
      for (std::int32_t i = 0; i < n; ++i) {
        if (view->HitTestPoint(*request, Transformed(world, samples[i].position), 1.0))
          result->AddHit(this, request->depth, request->distance);
      }
      for (std::int32_t i = 0; i + 1 < n; ++i) {
        if (view->HitTestSegment(*request, Transformed(world, samples[i].position),
                                 Transformed(world, samples[i + 1].position), 1.0))
          result->AddHit(this, request->depth, request->distance);
      }
    }
  }
  Node::Pick(view, result, request);
  return false;
}

void NodeCurve::AddCurvePanel(Dialog& dialog, Control* parent) {
  AddNodeRows(dialog, parent, true);
  // Points the dialog at the curve group and its template before the rows below name their ids.
  dialog.SetData(GetLevel2Attributes(), FindTemplate(), kClassId);
  // The fold flag is passed by address and lives at file level, so one state serves the panels of
  // all curve nodes.
  Control* group = dialog.AddGroup(parent, kCurveGroupCaption, Dialog::kGroupOuter, &curveGroupCollapsed);
  dialog.AddCombo(group, kInterpolationId);
  dialog.AddCombo(group, kSubdivisionId);
  for (std::int32_t id : {kInterpolationCountId, kInterpolationAngleId, kInterpolationLengthId})
    dialog.AddEdit(group, id, Dialog::kEditNumeric, 0, true, false);
  for (std::int32_t id : {kUseNodeColorId, kShowDirectionId, kShowPointsId}) dialog.AddCheckBox(group, id);
  Control* region = dialog.AddSection(group, kVisibleRegionSection, &visibleRegionCollapsed);
  for (std::int32_t id : {kVisibleStartId, kVisibleEndId})
    dialog.AddEdit(region, id, Dialog::kEditNumeric, 0, true, false);
}

void NodeCurve::AddExtraPanel(Dialog&, Control*) {}

// Gathers the settings into a plain value, so tessellation does not go back to the attribute group
// for each fragment.
CurveNodeSettings NodeCurve::GetCurveSettings() const {
  const GeneratorValues values(GetLevel2Attributes(), kClassId);
  CurveNodeSettings settings;
  settings.interpolation = values.GetInt(kInterpolationId);
  settings.subdivision = values.GetInt(kSubdivisionId);
  settings.count = values.GetCount(kInterpolationCountId);
  settings.angle = values.GetFloat(kInterpolationAngleId);
  settings.length = values.GetFloat(kInterpolationLengthId);
  settings.visibleStart = values.GetFloat(kVisibleStartId);
  settings.visibleEnd = values.GetFloat(kVisibleEndId);
  return settings;
}

// The angle runs from the first axis towards negative values of the second. In plane 0 with radius
// 2, phi 0 gives (2, 0, 0) and a quarter turn gives (0, -2, 0); in plane 2 they give (0, 0, 2) and
// (0, -2, 0).
Vector NodeCurve::PlanePoint(std::int32_t plane, double phi, double r) {
  const double c = r * std::cos(phi);
  const double s = r * std::sin(phi);
  switch (plane) {
    case 0:
      return Vector{c, -s, 0.0, 1.0};
    case 1:
      return Vector{c, 0.0, -s, 1.0};
    case 2:
      return Vector{0.0, -s, c, 1.0};
    default:
      return Vector{0.0, 0.0, 0.0, 1.0};
  }
}

// Only x, y and z are taken from the position; w becomes 1. The four tangents start at zero, so a
// builder that wants a smooth curve has to call UpdateTangents once its points are in place.
void NodeCurve::AddControlPoint(CurveFragment& fragment, const Vector& position) {
  CurveControlPoint point;
  point.position = Vector{position.x, position.y, position.z, 1.0};
  const Vector flat{0.0, 0.0, 0.0, 1.0};
  point.inTangent = point.outTangent = point.autoInTangent = point.autoOutTangent = flat;
  point.weight = 1.0;
  point.flags = 0;
  fragment.points.Add(point);
}

// The curve owns the fragment once Add succeeds, and the pointer handed back is only borrowed to
// fill it. On failure both are deleted and the fragment is set to null, so no caller is left with
// a dangling pointer.
CustomDataCurve* NodeCurve::NewSingleFragmentCurve(CurveFragment*& fragment) {
  auto* curve = new (std::nothrow) CustomDataCurve;
  fragment = curve ? new (std::nothrow) CurveFragment : nullptr;
  if (!fragment || !curve->GetFragments().Add(fragment)) {
    delete fragment;
    delete curve;
    fragment = nullptr;
    return nullptr;
  }
  return curve;
}

// Call this last, when the points, their order, the closed flag, the degree and the tangents are
// final. A later change to them would leave the spans and samples out of date.
void NodeCurve::FinishCurve(CustomDataCurve& curve) const {
  const CurveNodeSettings settings = GetCurveSettings();
  CurveFragmentList& fragments = curve.GetFragments();
  for (std::int32_t f = 0; f < fragments.GetCount(); ++f) fragments[f]->RebuildSpans();
  TessellateWithinBudget(curve, settings);
}

// The fragments share one budget, so many small ones can exceed it together. If the second of
// three passes it, the third is not sampled and the first loses its finished samples too: the
// curve has either all its samples or none. Without samples there are no segments to draw or pick,
// but the control points are still counted.
void NodeCurve::TessellateWithinBudget(CustomDataCurve& curve, const CurveNodeSettings& settings) const {
  CurveFragmentList& fragments = curve.GetFragments();
  MeshBudget budget;
  for (std::int32_t f = 0; f < fragments.GetCount() && !budget.IsExceeded(); ++f)
    fragments[f]->Tessellate(settings, budget);
  if (!budget.IsExceeded()) return;
  for (std::int32_t f = 0; f < fragments.GetCount(); ++f) fragments[f]->samples.Clear();
  budget.Report(u"Curve", GetName());
}

}  // namespace QEL
