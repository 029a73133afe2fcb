/*
 * Shows a locator symbol and answers hit tests for it, both driven by three attributes: a style, a
 * constant-screen-size switch and a world size. Drawing and picking take their extent from the
 * same size function and their segments from the same cross builder, so a changed extent moves the
 * symbol and its hit area together. Drawing goes through render events in an overlay pass when the
 * view draws helper symbols, and through a batch of lines otherwise. All of it reads the class's
 * second-level attribute group, which exists only once initialisation has succeeded.
 */
#include "library/nodes/compounds/NodeCompoundHandle.h"

#include <new>

#include "library/core/ClassIds.h"
#include "library/core/PickHitList.h"
#include "library/core/VectorPair.h"
#include "library/d3d/d3d11/D3DView.h"
#include "library/data/AttributeTemplate.h"
#include "library/data/AttributeTemplateRegistry.h"
#include "library/data/DataContainer.h"
#include "library/gui/Dialog.h"
#include "library/nodes/objects/NodeSymbols.h"
#include "library/view/ControlView3D.h"
#include "library/view/PickRequest.h"

namespace QEL {

namespace {

constexpr std::int32_t kGizmoCube = 0;
constexpr std::int32_t kGizmoSphere = 1;

}  // namespace

BaseClass* NodeCompoundHandle::NewObject() { return new (std::nothrow) NodeCompoundHandle; }

Node* NodeCompoundHandle::Create(Document* document) { return CreateOfClass(document, kClassId); }

bool NodeCompoundHandle::BuildAttributeTemplate() {
  auto* handle = new (std::nothrow) AttributeTemplate(u"Handle", kClassId);
  if (!handle) return false;
  // The bounds 0 and 5 are the first and last values of Style, so a new style also needs a larger
  // upper bound here.
  handle->AddInt(kStyleId, kCrossSphere, 0, 5);
  handle->AddBool(kScreenSizeId, true);
  handle->AddFloat(kSizeId, 0.1, 0.0, 10000.0, 0.1, 0.1);
  RegisterTemplate(handle);
  return true;
}

AttributeTemplate* NodeCompoundHandle::GetTemplate() { return FindTemplate(kClassId); }

String NodeCompoundHandle::GetClassName() const { return u"NodeCompoundHandle"; }
std::int32_t NodeCompoundHandle::GetClassId() const { return kClassId; }
std::int32_t NodeCompoundHandle::GetClassIdMask() const { return ClassIdMask::SubFamily; }
std::int32_t NodeCompoundHandle::GetClassLevel() const { return ClassLevel::Second; }
Dialog* NodeCompoundHandle::BuildDialog(Window* window, Control* parent) {
  auto* dialog = new (std::nothrow) Dialog(window);
  if (!dialog) return nullptr;
  AddNodeRows(*dialog, parent, true);
  // The handle's own group and template are set before its rows are added, because those rows name
  // their attributes by id alone.
  dialog->SetData(GetAttributeGroup(ClassLevel::Second), GetTemplate(), kClassId);
  Control* own = dialog->AddGroup(parent, 0x4A00, Dialog::kGroupOuter);
  dialog->AddCombo(dialog->AddSection(own, 0x4A10, nullptr), kStyleId);
  Control* size = dialog->AddSection(own, 0x4A20, nullptr);
  dialog->AddCheckBox(size, kScreenSizeId);
  dialog->AddEdit(size, kSizeId, Dialog::kEditNumeric, 0, true, false);
  return dialog;
}

bool NodeCompoundHandle::IsAttributeEnabled(std::int32_t attributeId) {
  if (attributeId != kSizeId) return true;
  const DataContainer* container = GetAttributeGroup(ClassLevel::Second);
  const Data* screenSize = container ? container->Find(kScreenSizeId) : nullptr;
  // A missing group or switch leaves the size editable; only a switch that is present and on greys
  // it.
  return !screenSize || !container->GetBool(kScreenSizeId);
}

bool NodeCompoundHandle::Init() {
  return Node::Init() && AddClassGroup(ClassLevel::Second, kClassId, u"Handle");
}

std::int32_t NodeCompoundHandle::GetIconId() const { return 96; }

std::int32_t NodeCompoundHandle::GetStyle() const {
  const DataContainer* container = GetAttributeGroup(ClassLevel::Second);
  // Without a group the style falls back to the plain cross, which differs from the template's
  // default of cross and sphere.
  return container ? container->GetInt32(kStyleId) : kCross;
}

double NodeCompoundHandle::GetSize(const ControlView3D& view) const {
  const DataContainer* container = GetAttributeGroup(ClassLevel::Second);
  // The handle's world position is part of the result, so the size must be asked again whenever
  // the view or the handle moves. If the view answers 2.0 there, the size is 0.3. Without a group
  // the result is 0.0 and the cross shrinks to a point.
  if (container && container->GetBool(kScreenSizeId)) return 0.15 * view.GetGizmoSizeAt(GetWorldPosition());
  return container ? container->GetFloat64(kSizeId) : 0.0;
}

// The arms follow the world axes, since only the handle's position is used and not its rotation or
// scale. Each arm reaches s to both sides: at x = 5 with s = 0.1 the first one runs from 5.1 to
// 4.9. The segments are appended, so the array must come in empty if only the cross is wanted.
void NodeCompoundHandle::AddCross(Array<VectorPair>& segments, double s) const {
  const Vector p = GetWorldPosition();
  segments.Add(VectorPair{Vector{p.x + s, p.y, p.z, p.w}, Vector{p.x - s, p.y, p.z, p.w}});
  segments.Add(VectorPair{Vector{p.x, p.y + s, p.z, p.w}, Vector{p.x, p.y - s, p.z, p.w}});
  segments.Add(VectorPair{Vector{p.x, p.y, p.z + s, p.w}, Vector{p.x, p.y, p.z - s, p.w}});
}

bool NodeCompoundHandle::Draw(ControlView3D* view) {
  if (!view || !view->ShowCompoundHandles() || view->IsHeadsetPass()) return false;
  const Color color = NodeSymbols::SelectionColor(*view, *this, GetColor());
  const double s = GetSize(*view);
  const std::int32_t style = GetStyle();
  if (NodeSymbols::DrawsHelperSymbols(*view)) {
    D3DView* renderer = view->GetD3DView();
    Array<VectorPair> cross;
    AddCross(cross, s);
    const Vector p = GetWorldPosition();
    D3DRenderEventCollection* collection = renderer->CreateRenderEventCollection(NodeSymbols::kPassOverlay, p);
    // The cross ends are already in world space, so the lines need an identity matrix; the
    // handle's own matrix would move them twice.
    renderer->CreateMatrixEvent(collection, -1, Matrix::Identity());
    if (style == kCross || style == kCrossSphere || style == kCrossCube) {
      Array<Vector> ends;
      for (std::int32_t i = 0; i < cross.GetCount(); ++i) {
        // The pairs are flattened to two points per line. The call below still takes the number of
        // segments, 3 for these 6 points.
        ends.Add(cross[i].first);
        ends.Add(cross[i].second);
      }
      renderer->CreateLinesEvent(collection, ends.GetItems(), cross.GetCount(), color, false, false);
    }
    // The plain cross, the hidden style and unknown values give -1, which skips the gizmo.
    const std::int32_t gizmo = style == kCrossSphere || style == kSphere ? kGizmoSphere
                               : style == kCrossCube || style == kCube   ? kGizmoCube
                                                                         : -1;
    if (gizmo >= 0) {
      Matrix model = Matrix::Identity();
      // The gizmo is scaled by half the size while the cross uses all of it: with s = 0.4 the
      // diagonal holds 0.2 and the cross reaches 0.4 to each side.
      model.m[0][0] = model.m[1][1] = model.m[2][2] = s / 2.0;
      renderer->CreateGizmoEvent(collection, gizmo, p, model, view->GetViewDirection(), color, false);
    }
    return false;
  }
  ViewLineBatch* drawing = NodeSymbols::NewLines(color);
  if (!drawing) return false;
  AddCross(drawing->segments, s);
  NodeSymbols::Submit(*view, drawing);
  return false;
}

bool NodeCompoundHandle::Pick(ControlView3D* view, PickResult* result, PickRequest* request) {
  if (!view || !result || !request || !view->ShowNodeAxes()) return false;
  const Vector p = GetWorldPosition();
  // The centre and the cross are tested separately, so one pick adds at most two hits for the
  // handle. The depth and distance are read from the request right after the successful test they
  // belong to.
  if (view->HitTestPoint(*request, p, 1.0)) result->AddHit(this, request->depth, request->distance);
  Array<VectorPair> cross;
  AddCross(cross, GetSize(*view));
  for (std::int32_t i = 0; i < cross.GetCount(); ++i) {
    if (view->HitTestSegment(*request, cross[i].first, cross[i].second, 1.0)) {
      result->AddHit(this, request->depth, request->distance);
      // Near the centre all three segments can be hit; stopping at the first keeps the cross to a
      // single hit.
      break;
    }
  }
  return false;
}

}  // namespace QEL
