/*
 * Supplies what scene nodes share for showing themselves and for reading their own attributes:
 * selection colours, vector and matrix helpers, line batches, gizmo events and typed lookups. The
 * matrix helpers replace unusable input, such as a singular transform or a non-finite clip plane,
 * with a usable default. Line drawing follows a fixed path: NewLines allocates a batch, AddSegment
 * fills it and Submit gives it to the view or deletes it. The lookups check the kind of a stored
 * value before reading it.
 */
#include "library/nodes/objects/NodeSymbols.h"

#include <cmath>
#include <new>

#include "library/core/ClassIds.h"
#include "library/d3d/d3d11/D3DView.h"
#include "library/data/Data.h"
#include "library/data/DataContainer.h"
#include "library/data/DocumentInterface.h"
#include "library/nodes/Node.h"
#include "library/view/ControlView3D.h"

namespace QEL::NodeSymbols {

std::int32_t SelectionKey(const ControlView3D& view, Node& node, std::int32_t ownKey) {
  switch (view.GetSelectionRelation(&node)) {
    case 1: return kSelectedKey;
    case 2: return kDescendantSelectedKey;
    case 3: return kAncestorSelectedKey;
    default: return ownKey;
  }
}

// Passes -1 as a marker for no relation, which works as long as the selection keys are not
// negative.
Color SelectionColor(const ControlView3D& view, Node& node, const Color& own) {
  const std::int32_t key = SelectionKey(view, node, -1);
  return key < 0 ? own : view.GetSchemeColor(key);
}

// Right is up cross direction, and upright is direction cross right. Direction (0,0,1) with up
// (0,1,0) gives right (1,0,0) and upright (0,1,0). The second product makes upright perpendicular
// even when up is tilted. The inputs must not be parallel, as their cross product is then zero,
// and right must not alias direction, which is read again after right is written.
void FrameAxes(const Vector& direction, const Vector& up, Vector& right, Vector& upright) {
  const Vector& d = direction;
  const Vector& v = up;
  right = Vector::Normalized(Vector{v.y * d.z - v.z * d.y, v.z * d.x - v.x * d.z, v.x * d.y - v.y * d.x, 0.0});
  const Vector& r = right;
  upright = Vector::Normalized(Vector{d.y * r.z - d.z * r.y, d.z * r.x - d.x * r.z, d.x * r.y - d.y * r.x, 0.0});
}

// The axis is not normalised, so the step is s times its length. The w of p is kept.
Vector Along(const Vector& p, const Vector& axis, double s) {
  return Vector{p.x + s * axis.x, p.y + s * axis.y, p.z + s * axis.z, p.w};
}

double Distance(const Vector& a, const Vector& b) {
  const double x = a.x - b.x, y = a.y - b.y, z = a.z - b.z;
  return std::sqrt(x * x + y * y + z * z);
}

// Reads the stored world position from the node's group and gives a default vector when the group,
// the value or its kind does not fit.
Vector WorldPositionOf(const Node& node) {
  const DataContainer* group = node.GetNodeGroup();
  const Data* position = group ? group->Find(Node::kWorldPositionId) : nullptr;
  const Vector* value = position && position->GetKind() == DataKindVector ? position->GetVector() : nullptr;
  return value ? *value : Vector{};
}

// A failed inversion may not leave a meaningful matrix, so the result is replaced as a whole.
Matrix InverseOrIdentity(const Matrix& matrix) {
  Matrix inverse = matrix;
  if (!inverse.InvertAffine()) inverse = Matrix::Identity();
  return inverse;
}

void AddMovedPoint(BoundingBox& box, const Matrix& matrix, const Vector& point) {
  Vector moved;
  Matrix::TransformVector(moved, matrix, point);
  box.AddPoint(moved);
}

Matrix UniformScale(double factor) {
  Matrix scale = Matrix::Identity();
  // The last diagonal element stays 1, so the factor acts on the three axes and not on w.
  scale.m[0][0] = scale.m[1][1] = scale.m[2][2] = factor;
  return scale;
}

double SafeFieldOfView(double degrees) {
  // Written as a negated comparison so that NaN, which fails every ordered comparison, also gives
  // the minimum.
  if (!(degrees >= kMinimumFieldOfView)) return kMinimumFieldOfView;
  return degrees > kMaximumFieldOfView ? kMaximumFieldOfView : degrees;
}

// Changes both arguments in place. The near plane is settled first because the far limit is
// measured from it: near 0.01 with far 0 moves far to 0.01 + kMinimumDepthRange.
void SafeClipPlanes(double& nearPlane, double& farPlane) {
  if (!std::isfinite(nearPlane) || nearPlane < 0.0) nearPlane = 0.0;
  if (!std::isfinite(farPlane) || farPlane < nearPlane + kMinimumDepthRange) farPlane = nearPlane + kMinimumDepthRange;
}

// Takes the planes by value, so the corrections stay local. A caller that needs the corrected
// range has to call SafeClipPlanes itself.
Matrix SafePerspective(double nearPlane, double farPlane, double fovX, double fovY) {
  SafeClipPlanes(nearPlane, farPlane);
  Matrix projection;
  projection.SetPerspective(nearPlane, farPlane, SafeFieldOfView(fovX), SafeFieldOfView(fovY));
  return projection;
}

// The view matrix is the inverse of the world matrix. A node scaled to zero on an axis has no
// inverse, so the fallback ignores scale: it moves the position to the origin, then undoes the
// rotation.
Matrix ViewMatrixOf(const Node& node) {
  Matrix inverse = node.GetWorldMatrix();
  if (inverse.InvertAffine()) return inverse;
  const Matrix rotation = InverseOrIdentity(node.GetWorldRotationMatrix());
  const Vector p = node.GetWorldPosition();
  const Matrix translation = Translation(Vector{-p.x, -p.y, -p.z, 0.0});
  Matrix view;
  // The offset sits in the last column, so the right-hand factor acts first: translation before
  // rotation.
  MultiplyMatrix(view, rotation, translation);
  return view;
}

Matrix Translation(const Vector& offset) {
  Matrix translation = Matrix::Identity();
  translation.m[0][3] = offset.x;
  translation.m[1][3] = offset.y;
  translation.m[2][3] = offset.z;
  return translation;
}

// A node without a document, or a document without attributes, counts as switched off.
bool IsDisplayOn(const Node& node, std::int32_t toggleId) {
  Document* document = node.GetDocument();
  const DataContainer* attributes = document ? document->GetAttributes() : nullptr;
  return attributes && attributes->GetBool(toggleId);
}

bool DrawsHelperSymbols(const ControlView3D& view) { return view.GetD3DView() && view.ShowHelperObjects(); }

void AddGizmoSymbol(ControlView3D& view, const Vector& collectionPosition, std::int32_t shape,
                    const Vector& position, const Matrix& matrix, const Color& color, bool seeThrough) {
  D3DView* renderer = view.GetD3DView();
  // Without a renderer or a collection the symbol is silently left out.
  if (!renderer) return;
  D3DRenderEventCollection* collection = renderer->CreateRenderEventCollection(kPassOverlay, collectionPosition);
  if (!collection) return;
  renderer->CreateMatrixEvent(collection, -1, Matrix::Identity());
  renderer->CreateGizmoEvent(collection, shape, position, matrix, view.GetViewDirection(), color, seeThrough);
}

// The caller owns the batch until it goes to Submit. Null means the allocation failed, so test it
// before calling AddSegment, which takes a reference.
ViewLineBatch* NewLines(const Color& color) {
  auto* list = new (std::nothrow) ViewLineBatch;
  if (!list) return nullptr;
  list->kind = ViewLineBatch::kLines;
  list->matrix = Matrix::Identity();
  list->color = color;
  list->size = 1.0;
  return list;
}

void AddSegment(ViewLineBatch& list, const Vector& a, const Vector& b) { list.segments.Add(VectorPair{a, b}); }

// Ends the caller's ownership in each case, so the pointer must not be used afterwards. An empty
// batch is deleted here and does not reach the view.
void Submit(ControlView3D& view, ViewLineBatch* list) {
  if (!list) return;
  if (list->segments.GetCount() == 0) {
    delete list;
    return;
  }
  view.AddLineBatch(list);
}

// The group at the second class level, where NodeLight::Init places its attributes. Null without
// an attribute tree.
DataContainer* OwnGroup(const Node& node) {
  DataContainer* tree = node.GetAttributeTree();
  return tree ? tree->GetContainer(ClassLevel::Second) : nullptr;
}

namespace {

// Gives null for a value of another kind, so the typed getters below are called on a matching
// value alone.
const Data* OwnValue(const Node& node, std::int32_t id, std::int32_t kind) {
  const DataContainer* group = OwnGroup(node);
  const Data* value = group ? group->Find(id) : nullptr;
  return value && value->GetKind() == kind ? value : nullptr;
}

}  // namespace

// A missing value and a stored false look the same to the caller. The number readers below
// likewise return 0 for a missing value.
bool OwnBool(const Node& node, std::int32_t id) {
  const Data* value = OwnValue(node, id, DataKindBool);
  return value && value->GetBool();
}

std::int32_t OwnInt(const Node& node, std::int32_t id) {
  const Data* value = OwnValue(node, id, DataKindInt32);
  return value ? value->GetInt32() : 0;
}

double OwnFloat(const Node& node, std::int32_t id) {
  const Data* value = OwnValue(node, id, DataKindFloat64);
  return value ? value->GetFloat64() : 0.0;
}

}  // namespace QEL::NodeSymbols
