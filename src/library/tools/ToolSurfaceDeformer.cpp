/*
 * Deforms the weighted vertices of the edited mesh by a running amount, and draws and drags the
 * gizmo for its centre, axis, direction and bounds. Reset copies the mesh into a snapshot and sets
 * the amount to zero; ApplyAmount then computes each step from that snapshot, so steps do not pile
 * up on each other. The shape comes from DeformPoint and DeformPointAt, which return the point
 * unchanged here. They rely on the axis, bounds and matrices that ReadParameters fills, at the
 * start of a drag or when the gizmo is drawn outside one.
 */
#include "library/tools/ToolSurfaceDeformer.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

#include "library/core/ClassIds.h"
#include "library/core/Messages.h"
#include "library/data/AttributeTemplate.h"
#include "library/data/AttributeTemplateRegistry.h"
#include "library/data/Data.h"
#include "library/data/DataContainer.h"
#include "library/data/DocumentInterface.h"
#include "library/geometry/CustomDataSurfacePoly.h"
#include "library/geometry/MeshRecords.h"
#include "library/geometry/NodeSurfacePolyEdit.h"
#include "library/gui/Dialog.h"
#include "library/tools/ToolMath.h"
#include "library/view/ControlView3D.h"

namespace QEL {

namespace {

using namespace ToolMath;

const Color kRed{1.0, 0.0, 0.0, 1.0};
const Color kGreen{0.0, 1.0, 0.0, 1.0};
const Color kBlue{0.0, 0.0, 1.0, 1.0};
// Widening the float literal keeps its single precision value, about 0.69999999, which is not the
// double nearest to 0.7.
const Color kCentreColor{static_cast<double>(0.7f), static_cast<double>(0.7f), static_cast<double>(0.7f), 1.0};
const Color kBoxColor{static_cast<double>(0.6f), 0.0, 1.0, 1.0};
const Color kActiveColor{1.0, static_cast<double>(0.2f), 1.0, 1.0};
const Color kGuideLine{0.5, 0.5, 0.5, 1.0};
const Color kWhite{1.0, 1.0, 1.0, 1.0};

double Finite(double value, double fallback) { return std::isfinite(value) ? value : fallback; }

Vector Point(double x, double y, double z) { return Vector{x, y, z, 1.0}; }

// A sample of the lattice or a bound corner: axial coordinate e and the two cross ones.
Vector AxisPoint(std::int32_t axis, double e, double f0, double f1) {
  // For axis 1 the input e = 5, f0 = 2, f1 = 3 gives the point (2, 5, 3). An index other than 0 or
  // 1 is taken as z.
  switch (axis) {
    case 0: return Point(e, f0, f1);
    case 1: return Point(f0, e, f1);
    default: return Point(f0, f1, e);
  }
}

PointInt Pixel(ControlView3D* view, const Vector& point) {
  const Vector p = view->WorldToPixel(point);
  // lround has no defined result for NaN or infinity, so such a coordinate becomes 0 first.
  return PointInt{static_cast<std::int32_t>(std::lround(Finite(p.x, 0.0))),
                  static_cast<std::int32_t>(std::lround(Finite(p.y, 0.0)))};
}

// The w component is taken from the first point, not averaged.
Vector Midpoint(const Vector& a, const Vector& b) {
  return Vector{(a.x + b.x) * 0.5, (a.y + b.y) * 0.5, (a.z + b.z) * 0.5, a.w};
}

// The drag turns pixel movement into world movement, which needs a finite pixel size above zero.
bool UsableView(ControlView3D* view) {
  if (!view) return false;
  const double pixel = view->GetPixelSize();
  return std::isfinite(pixel) && pixel > 0.0;
}

}  // namespace

BaseClass* ToolSurfaceDeformer::New() { return new (std::nothrow) ToolSurfaceDeformer; }

// The defaults and ranges given here are repeated as fallbacks and limits in ReadParameters,
// UpdateBounds and OnDrag, so a change must be made in both places.
bool ToolSurfaceDeformer::RegisterTemplate() {
  auto* own = new (std::nothrow) AttributeTemplate(u"Tool Surface Deformer", kClassId);
  if (!own) return false;
  own->AddFloat(kAmountId, 0.0, -10000.0, 10000.0, 0.01, 0.01);
  own->AddFloat(kStrengthId, 1.0, 0.0, 1.0, 0.01, 0.1);
  own->AddInt(kAxisId, 1, 0, 6);
  own->AddFloat(kDirectionId, 0.0, -360.0, 360.0, 1.0, 10.0);
  own->AddBool(kBoundsOnId, false);
  own->AddFloat(kUpperBoundId, 100.0, 0.0, 10000.0, 0.01, 0.1);
  own->AddFloat(kLowerBoundId, -100.0, -10000.0, 0.0, 0.01, 0.1);
  return QEL::RegisterTemplate(own);
}

ToolSurfaceDeformer::ToolSurfaceDeformer() = default;

// The snapshot is owned by the tool. The snapshotMesh pointer is not: it is kept just to compare
// identity.
ToolSurfaceDeformer::~ToolSurfaceDeformer() { delete snapshot; }

String ToolSurfaceDeformer::GetClassName() const { return u"ToolSurfaceDeformer"; }
std::int32_t ToolSurfaceDeformer::GetClassId() const { return kClassId; }
std::int32_t ToolSurfaceDeformer::GetClassIdMask() const { return ClassIdMask::Kind; }
std::int32_t ToolSurfaceDeformer::GetClassLevel() const { return ClassLevel::Second; }

DataContainer* ToolSurfaceDeformer::GetDeformerGroup() const { return GetLevel2Attributes(); }

// Returns the stored group of that level or builds one, from the class's template if it is
// registered and otherwise as an empty container. The tree takes the new group over when
// SetContainer succeeds; on failure it is still owned here and is deleted.
DataContainer* ToolSurfaceDeformer::EnsureGroup(std::int32_t level, std::int32_t classId) {
  if (DataContainer* group = GetAttributeGroup(level)) return group;
  const AttributeTemplate* own = FindTemplate(classId);
  DataContainer* tree = GetAttributeTree();
  DataContainer* group = own ? own->CreateContainer() : new (std::nothrow) DataContainer(String(), classId);
  if (!tree || !group) {
    delete group;
    return nullptr;
  }
  if (!tree->SetContainer(level, group)) {
    delete group;
    return nullptr;
  }
  return group;
}

bool ToolSurfaceDeformer::Init() {
  if (!Tool::Init()) return false;
  DataContainer* group = EnsureGroup(ClassLevel::Second, kClassId);
  if (!group) return false;
  // These four values are working state that the template does not declare, so they get their type
  // and zero value here. GetCurrentHandle depends on the type, since it accepts an Int32 and
  // nothing else.
  group->SetInt32(kHandleId, kNone);
  group->SetFloat64(kLiveValueId, 0.0);
  group->SetVector(kSnapRemainderId, Vector{});
  group->SetVector(kCentreOffsetId, Vector{});
  return true;
}

double ToolSurfaceDeformer::ReadOption(std::int32_t id, double fallback) const {
  return ReadFiniteDouble(GetDeformerGroup(), id, fallback);
}

double ToolSurfaceDeformer::ReadOption(std::int32_t id, double fallback, double minimum, double maximum) const {
  return std::clamp(ReadOption(id, fallback), minimum, maximum);
}

// A stored bool counts as 1 or 0, so the bounds switch can be read through the same method as the
// axis. A missing value or another kind gives the fallback, and an integer outside the range is
// clamped: 9 with limits 0 and 6 gives 6.
std::int32_t ToolSurfaceDeformer::ReadChoice(std::int32_t id, std::int32_t fallback, std::int32_t minimum,
                                             std::int32_t maximum) const {
  const DataContainer* group = GetDeformerGroup();
  const Data* value = group ? group->Find(id) : nullptr;
  if (!value) return fallback;
  if (value->GetKind() == DataKindBool) return group->GetBool(id) ? 1 : 0;
  if (value->GetKind() != DataKindInt32) return fallback;
  return std::clamp(group->GetInt32(id), minimum, maximum);
}

// Reads the third-level group, where ReadOption reads the second. A value of another kind is not
// converted: an Int32 stored under this id gives the fallback.
double ToolSurfaceDeformer::ReadOwnOption(std::int32_t id, double fallback, double minimum, double maximum) const {
  const DataContainer* group = GetLevel3Attributes();
  const Data* value = group ? group->Find(id) : nullptr;
  if (!value || value->GetKind() != DataKindFloat64) return fallback;
  return std::clamp(Finite(group->GetFloat64(id), fallback), minimum, maximum);
}

bool ToolSurfaceDeformer::ReadOwnFlag(std::int32_t id, bool fallback) const {
  const DataContainer* group = GetLevel3Attributes();
  const Data* value = group ? group->Find(id) : nullptr;
  if (!value || value->GetKind() != DataKindBool) return fallback;
  return group->GetBool(id);
}

// Stricter than ReadChoice: a stored bool gives the fallback here.
std::int32_t ToolSurfaceDeformer::ReadOwnChoice(std::int32_t id, std::int32_t fallback, std::int32_t minimum,
                                                std::int32_t maximum) const {
  const DataContainer* group = GetLevel3Attributes();
  const Data* value = group ? group->Find(id) : nullptr;
  if (!value || value->GetKind() != DataKindInt32) return fallback;
  return std::clamp(group->GetInt32(id), minimum, maximum);
}

void ToolSurfaceDeformer::WriteOption(std::int32_t id, double value) {
  if (DataContainer* group = EnsureGroup(ClassLevel::Second, kClassId)) group->SetFloat64(id, value);
}

void ToolSurfaceDeformer::WriteHandle(std::int32_t handle) {
  if (DataContainer* group = EnsureGroup(ClassLevel::Second, kClassId)) group->SetInt32(kHandleId, handle);
}

double ToolSurfaceDeformer::GetLiveAmount() const { return ReadOption(kLiveValueId, 0.0); }

std::int32_t ToolSurfaceDeformer::GetCurrentHandle() const {
  const DataContainer* group = GetDeformerGroup();
  const Data* value = group ? group->Find(kHandleId) : nullptr;
  return value && value->GetKind() == DataKindInt32 ? group->GetInt32(kHandleId) : kNone;
}

// The lower limit keeps the size positive, because the bound drag divides by it. The bounds are
// stored as lengths derived from this size, so they have to be recomputed with it.
void ToolSurfaceDeformer::SetHalfSize(double value) {
  halfSize = std::clamp(Finite(value, kInitialHalfSize), 0.0001, 10000.0);
  UpdateBounds();
}

bool ToolSurfaceDeformer::IsAttributeEnabled(std::int32_t attributeId) {
  if (attributeId == kUpperBoundId || attributeId == kLowerBoundId) return ReadChoice(kBoundsOnId, 0, 0, 1) != 0;
  return true;
}

// Falls back to the origin without an edited mesh or with a centre that is not finite. The w of 1
// makes matrices treat the result as a point and apply their translation.
Vector ToolSurfaceDeformer::GetDeformCentre() const {
  NodeSurfacePolyEdit* node = GetEditedMeshNode();
  if (!node) return Point(0.0, 0.0, 0.0);
  Vector centre = node->GetSelectionCenter(IsLocalToggleOn());
  centre.w = 1.0;
  return IsFinite(centre) ? centre : Point(0.0, 0.0, 0.0);
}

void ToolSurfaceDeformer::UpdateCentreMatrices() {
  const Vector centre = GetDeformCentre();
  pivot = Translation(centre);
  // Negating the offsets gives the exact inverse of a translation, so no general matrix inversion
  // is needed.
  pivotInverse = Translation(Vector{-centre.x, -centre.y, -centre.z, 0.0});
}

// Fixes the positions that later steps deform, together with the node id and mesh pointer that
// IsSnapshotCurrent compares. The old state is cleared first, so without a mesh the tool is left
// with no snapshot, and the previous copy is freed on return.
void ToolSurfaceDeformer::TakeSnapshot() {
  // A snapshot taken again of the same mesh is copied into the storage of the last one.
  std::unique_ptr<CustomDataSurfacePoly> last(snapshot);
  snapshot = nullptr;
  snapshotNormals.clear();
  snapshotNodeId = -1;
  snapshotMesh = nullptr;
  ++snapshotGeneration;
  NodeSurfacePolyEdit* node = GetEditedMeshNode();
  CustomDataSurfacePoly* mesh = node ? node->GetEditMesh() : nullptr;
  if (!mesh) {
    writtenPositions.clear();
    return;
  }
  if (last) {
    last->CopyFrom(*mesh);
    snapshot = last.release();
  } else {
    snapshot = dynamic_cast<CustomDataSurfacePoly*>(mesh->Clone());
  }
  snapshotNodeId = node->GetObjectId();
  snapshotMesh = mesh;
  // At this moment the mesh counts as written by the tool itself, so the snapshot stays current
  // until something else changes a position.
  StoreWrittenPositions();
  if (!snapshot || !NeedsNormals()) return;
  const SurfaceChannel* positions = snapshot->GetChannel(0);
  if (!positions) return;
  const std::int32_t count = positions->values.GetCount();
  snapshotNormals.assign(static_cast<std::size_t>(count), Vector{0.0, 0.0, 0.0, 0.0});
  // The array has one entry per position so that it shares the vertex index, but normals are
  // computed for weighted vertices and the rest stay zero. The smaller count protects the vertex
  // access if the two lists differ in length.
  const std::int32_t weighted = std::min(count, snapshot->GetVertices().GetCount());
  for (std::int32_t i = 0; i < weighted; ++i) {
    if (snapshot->GetVertices()[i].weight > 0.0f) snapshotNormals[static_cast<std::size_t>(i)] = snapshot->GetVertexNormal(i);
  }
}

void ToolSurfaceDeformer::StoreWrittenPositions() {
  const CustomDataSurfacePoly* mesh = GetEditedMeshData();
  const SurfaceChannel* positions = mesh ? mesh->GetChannel(0) : nullptr;
  if (!positions) {
    writtenPositions.clear();
    return;
  }
  // Every step stores as many positions as the last one: the vector is written in place.
  const Vector* values = positions->values.GetItems();
  writtenPositions.assign(values, values + positions->values.GetCount());
}

// Detects changes made by others between two steps. The mesh is compared with what the tool last
// wrote, not with the snapshot, since the tool's own deformation makes it differ from that.
bool ToolSurfaceDeformer::IsSnapshotCurrent() const {
  NodeSurfacePolyEdit* node = GetEditedMeshNode();
  CustomDataSurfacePoly* mesh = node ? node->GetEditMesh() : nullptr;
  if (!mesh || !snapshot || node->GetObjectId() != snapshotNodeId || mesh != snapshotMesh) return false;
  const SurfaceChannel* positions = mesh->GetChannel(0);
  const SurfaceChannel* taken = snapshot->GetChannel(0);
  if (!positions || !taken || positions->values.GetCount() != taken->values.GetCount()) return false;
  if (static_cast<std::size_t>(positions->values.GetCount()) != writtenPositions.size()) return false;
  for (std::int32_t i = 0; i < positions->values.GetCount(); ++i) {
    const Vector& a = positions->values[i];
    const Vector& b = writtenPositions[static_cast<std::size_t>(i)];
    // The comparison is exact on purpose, as the values were copied and not recomputed. A NaN
    // differs even from itself, so it makes the snapshot count as outdated.
    if (a.x != b.x || a.y != b.y || a.z != b.z || a.w != b.w) return false;
  }
  return true;
}

// Folds the current shape in: the vertices stay where they are, become the new starting positions,
// and the amount returns to zero. The centre matrices are rebuilt from the selection centre as it
// is now.
void ToolSurfaceDeformer::Reset() {
  WriteOption(kLiveValueId, 0.0);
  if (DataContainer* group = EnsureGroup(ClassLevel::Second, kClassId)) group->SetVector(kCentreOffsetId, Vector{});
  WriteOption(kAmountId, 0.0);
  TakeSnapshot();
  UpdateCentreMatrices();
}

void ToolSurfaceDeformer::OnOptionsChanged(std::int32_t attributeId) {
  if (attributeId == -1) Reset();
}

// Turns the percent bounds into lengths from the centre. With a half size of 2, an upper bound of
// 50 gives 50 * 0.01 * 2 = 1 and a lower bound of -100 gives -2. With bounds off the range is the
// whole box. The read limits keep the lower bound at or below zero and the upper at or above it.
void ToolSurfaceDeformer::UpdateBounds() {
  if (boundsOn) {
    upperBound = ReadOption(kUpperBoundId, 100.0, 0.0, 10000.0) * 0.01 * halfSize;
    lowerBound = ReadOption(kLowerBoundId, -100.0, -10000.0, 0.0) * 0.01 * halfSize;
  } else {
    upperBound = halfSize;
    lowerBound = -halfSize;
  }
}

// The bounds switch must be read before UpdateBounds, which tests it. The axis and angle are
// passed on last to build the direction matrices.
void ToolSurfaceDeformer::ReadParameters(ControlView3D* view, bool) {
  axis = ReadChoice(kAxisId, 1, 0, 6);
  directionAngle = ReadOption(kDirectionId, 0.0, -360.0, 360.0);
  strength = ReadOption(kStrengthId, 1.0, 0.0, 1.0);
  boundsOn = ReadChoice(kBoundsOnId, 0, 0, 1) != 0;
  UpdateBounds();
  UpdateDirectionMatrices(view, axis, directionAngle);
}

// Index 3 means the view's own axis; higher indices have no axis and give the zero vector.
Vector ToolSurfaceDeformer::GetAxisVector(ControlView3D* view, std::int32_t which) const {
  switch (which) {
    case 0: return Vector{1.0, 0.0, 0.0, 0.0};
    case 1: return Vector{0.0, 1.0, 0.0, 0.0};
    case 2: return Vector{0.0, 0.0, 1.0, 0.0};
    case 3: break;
    default: return Vector{};
  }
  // A typed amount arrives without a view, so the kind and direction remembered by the last
  // DrawGizmo stand in for it.
  const std::int32_t kind = view ? view->GetViewKind() : lastViewKind;
  switch (kind) {
    case ControlView3D::kFront: return Vector{0.0, 0.0, 1.0, 0.0};
    case ControlView3D::kTop: return Vector{0.0, 1.0, 0.0, 0.0};
    case ControlView3D::kSide: return Vector{1.0, 0.0, 0.0, 0.0};
    case ControlView3D::kOrthoBall:
    case ControlView3D::kCamera:
    case ControlView3D::kSpotlight:
    case ControlView3D::kOrbit: {
      const Vector axisVector = Unit(view ? view->GetViewDirection() : lastViewDirection);
      // A direction that is not finite becomes the zero vector, which UpdateDirectionMatrices
      // answers with the identity.
      return IsFinite(axisVector) ? axisVector : Vector{};
    }
    default: return Vector{};
  }
}

// The sense of rotation depends on the axis: by 90 degrees axis 0 takes +y to +z, axis 1 takes +x
// to +z, and axis 2 takes +x to +y. Code that pairs this with a matrix rotation has to allow for
// that.
Vector ToolSurfaceDeformer::RotateAboutAxis(std::int32_t which, const Vector& p, double radians) {
  const double c = std::cos(radians);
  const double s = std::sin(radians);
  // The coordinate on the axis and w are kept. The formulas read from p, so the first assignment
  // does not disturb the second.
  Vector out = p;
  switch (which) {
    case 0:
      out.y = p.y * c - p.z * s;
      out.z = p.z * c + p.y * s;
      break;
    case 1:
      out.x = p.x * c - p.z * s;
      out.z = p.z * c + p.x * s;
      break;
    case 2:
      out.x = p.x * c - p.y * s;
      out.y = p.x * s + p.y * c;
      break;
    default: break;
  }
  return out;
}

// Rotates the direction that belongs to angle zero: +y for axis 0 and +x for axes 1 and 2.
// StepRing's reference angles rely on this choice.
Vector ToolSurfaceDeformer::GetDirectionVector(ControlView3D* view, std::int32_t which) const {
  switch (which) {
    case 0: return TransformDirection(direction, Vector{0.0, 1.0, 0.0, 0.0});
    case 1:
    case 2: return TransformDirection(direction, Vector{1.0, 0.0, 0.0, 0.0});
    case 3: {
      // The cross product vanishes when the view looks along y, as in the top view; the result is
      // then the zero vector instead of a division by zero length.
      const Vector side = Cross(GetAxisVector(view, 3), Vector{0.0, 1.0, 0.0, 0.0});
      return Length(side) > 0.0 ? TransformDirection(direction, Unit(side)) : Vector{};
    }
    default: return Vector{};
  }
}

void ToolSurfaceDeformer::UpdateDirectionMatrices(ControlView3D* view, std::int32_t which, double degrees) {
  switch (which) {
    case 0: direction.SetRotationX(degrees); break;
    case 1: direction.SetRotationY(degrees); break;
    case 2: direction.SetRotationZ(degrees); break;
    case 3: {
      const Vector viewAxis = GetAxisVector(view, 3);
      if (Length(viewAxis) > 0.0) {
        direction.SetRotationAxis(viewAxis, degrees);
      } else {
        direction = Matrix::Identity();
      }
      break;
    }
    // Axes 4 to 6 have no direction, so both matrices keep their previous values.
    default: return;
  }
  directionInverse = InverseOrIdentity(direction);
}

// The pivot matrices are translations: subtracting and adding the centre gives their products
// bit for bit without the multiplications by 0 and 1.
Vector ToolSurfaceDeformer::Local(const Vector& point) const {
  // The offset sits in the fourth column of the matrix. The shortcut holds as long as pivot is a
  // pure translation, as UpdateCentreMatrices builds it; w passes through.
  return Vector{point.x - pivot.m[0][3], point.y - pivot.m[1][3], point.z - pivot.m[2][3], point.w};
}

// The signed distance from the centre along the chosen axis, zero when that axis is the zero
// vector.
double ToolSurfaceDeformer::Axial(ControlView3D* view, const Vector& local) const {
  return Dot(GetAxisVector(view, axis), local);
}

double ToolSurfaceDeformer::ClampAxial(double t) const {
  // Without bounds the value is not limited to the box, so points beyond it keep their full
  // distance.
  if (!boundsOn) return t;
  return std::max(std::min(t, upperBound), lowerBound);
}

// Maps the lower bound to 0 and the upper to 1: with bounds -2 and 2, t = 1 gives 3 / 4 = 0.75. An
// unclamped t can fall outside 0 to 1. If both bounds are zero the range is empty and the result
// is 0.
double ToolSurfaceDeformer::Normalised(double t) const {
  const double range = upperBound - lowerBound;
  return range > 0.0 ? (t - lowerBound) / range : 0.0;
}

// Moves the local result back by the centre and mixes it with the untouched point. At strength
// 0.25 the result is a quarter deformed and three quarters original.
Vector ToolSurfaceDeformer::Blend(const Vector& point, const Vector& local) const {
  const Vector p{local.x + pivot.m[0][3], local.y + pivot.m[1][3], local.z + pivot.m[2][3], local.w};
  const double s = strength;
  return Vector{s * p.x + (1.0 - s) * point.x, s * p.y + (1.0 - s) * point.y, s * p.z + (1.0 - s) * point.z, p.w};
}

// Besides ApplyAmount, the gizmo calls this for lattice samples and bound corners. Those belong to
// no vertex and come with a zero normal, so a version that deforms must cope with that.
Vector& ToolSurfaceDeformer::DeformPoint(Vector& out, ControlView3D*, const Vector& point, const Vector&, double,
                                         bool) {
  out = point;
  return out;
}

// Second stage for work that needs the vertex index; it receives the point that DeformPoint has
// already moved. The gizmo does not call it, so its effect is not visible in the lattice.
Vector& ToolSurfaceDeformer::DeformPointAt(Vector& out, ControlView3D*, const Vector& point, std::int32_t, double,
                                           bool) {
  out = point;
  return out;
}

// Adds delta to the live amount and recomputes the weighted vertices from the snapshot. A delta
// that is not finite is refused before it can enter the stored amount.
void ToolSurfaceDeformer::ApplyAmount(ControlView3D* view, double delta) {
  NodeSurfacePolyEdit* node = GetEditedMeshNode();
  CustomDataSurfacePoly* mesh = node ? node->GetEditMesh() : nullptr;
  if (!mesh || !mesh->GetChannel(0) || !std::isfinite(delta)) return;
  // This must come before the live amount is read. Reset sets that amount to zero; an old value
  // read earlier would be applied a second time on top of the positions just captured.
  if (!IsSnapshotCurrent()) Reset();
  const SurfaceChannel* taken = snapshot ? snapshot->GetChannel(0) : nullptr;
  if (!taken) return;
  const double live = GetLiveAmount() + delta;
  WriteOption(kLiveValueId, live);
  BeginApply(view);
  SurfaceChannel& positions = *mesh->GetChannel(0);
  // The lists of positions, snapshot positions and vertices are indexed together, so the shortest
  // one sets the limit.
  const std::int32_t count = std::min({positions.values.GetCount(), taken->values.GetCount(),
                                       mesh->GetVertices().GetCount()});
  const bool middle = IsMiddleButtonDrag();
  const bool withNormals = snapshotNormals.size() >= static_cast<std::size_t>(count);
  for (std::int32_t i = 0; i < count; ++i) {
    const double weight = mesh->GetVertices()[i].weight;
    // Written as a negated test so that a NaN weight is skipped as well as zero and negative ones.
    if (!(weight > 0.0)) continue;
    // The weight scales the amount before the deformation and does not blend the result: a live
    // amount of 0.8 at weight 0.5 deforms with 0.4.
    const double amount = live * weight;
    const Vector normal = withNormals ? snapshotNormals[static_cast<std::size_t>(i)] : Vector{0.0, 0.0, 0.0, 0.0};
    Vector deformed;
    DeformPoint(deformed, view, taken->values[i], normal, amount, middle);
    Vector result;
    DeformPointAt(result, view, deformed, i, amount, middle);
    // A result that is not finite puts the vertex back to its snapshot position, so that it cannot
    // spread through the mesh.
    positions.values[i] = IsFinite(result) ? result : taken->values[i];
  }
  RefreshEditedMesh(*node, false);
  // Records the tool's own output; otherwise the next step would take it for a foreign change and
  // reset the amount.
  StoreWrittenPositions();
}

// Moves the selection pivot and leaves the vertices in place. The stored offset sums the raw
// movement, while the pivot moves by the snapped step.
void ToolSurfaceDeformer::MoveCenter(ControlView3D* view, const Vector& delta, bool alongX, bool alongY,
                                     bool alongZ) {
  NodeSurfacePolyEdit* node = GetEditedMeshNode();
  if (!node || !node->GetEditMesh()) return;
  DataContainer* group = EnsureGroup(ClassLevel::Second, kClassId);
  if (!group) return;
  const Vector offset = group->GetVector(kCentreOffsetId);
  group->SetVector(kCentreOffsetId, Direction(Add(offset, delta)));
  // The remainder is carried from one drag step to the next through the attribute group, because
  // each mouse move calls this method afresh.
  Vector remainder = Direction(group->GetVector(kSnapRemainderId));
  if (!IsFinite(remainder)) remainder = Vector{};
  const Vector centre = GetDeformCentre();
  Vector step = Direction(SnapMove(view, centre, Direction(delta), remainder, alongX, alongY, alongZ, nullptr));
  group->SetVector(kSnapRemainderId, Direction(remainder));
  if (!IsFinite(step)) return;
  node->SetSelectionPivot(Add(centre, step), IsLocalToggleOn());
  RefreshEditedMesh(*node, true);
}

// Turns the pointer position into an absolute direction angle for axes 0 to 2. It returns false
// without changing the angle if the pick ray misses the ring's plane.
bool ToolSurfaceDeformer::StepRing(ControlView3D* view, const PointInt& point, const Matrix& gizmo) {
  if (axis < 0 || axis > 2) return false;
  ToolRingState& ring = GetRingState();
  ring.ringNormal = Column(gizmo, axis);
  ring.ringAxisU = axis == 1 ? Column(gizmo, 2) : Column(gizmo, 1);
  ring.ringAxisV = Cross(ring.ringNormal, ring.ringAxisU);
  Vector centre;
  GetGizmoCenter(centre, view);
  bool hit = false;
  const Vector at = view->IntersectPickRayPlane(point.x, point.y, centre, ring.ringNormal, false, hit);
  if (!hit || !IsFinite(at)) return false;
  dragStartCenter = at;
  double angle = AngleAroundGizmo(view, at);
  // Shifts zero to the start direction used by GetDirectionVector. Counting from U towards V, that
  // direction is U itself for axis 0, V for axis 1 (90 degrees) and the opposite of V for axis 2
  // (270 degrees).
  static constexpr double kReference[] = {0.0, 90.0, 270.0};
  angle -= kReference[axis];
  // fmod keeps the sign, so negative results need a full turn added: on axis 1 a measured 30 gives
  // 30 - 90 = -60 and then 300.
  angle = std::fmod(angle, 360.0);
  if (angle < 0.0) angle += 360.0;
  WriteOption(kDirectionId, angle);
  directionAngle = angle;
  UpdateDirectionMatrices(view, axis, angle);
  return true;
}

void ToolSurfaceDeformer::OnDrag(ControlView3D* view, const PointInt& point, std::int32_t dxLast,
                                 std::int32_t dyLast, std::int32_t, std::int32_t) {
  if (!UsableView(view)) return;
  Vector centre;
  GetGizmoCenter(centre, view);
  const Vector m = Direction(view->PixelDeltaToWorld(centre, dxLast, dyLast));
  if (!IsFinite(m)) return;
  Matrix gizmo;
  GetGizmoMatrix(gizmo, view);
  const std::int32_t handle = GetCurrentHandle();
  // Read before the drag changes anything. Moving the centre, direction or a bound under an
  // applied amount would alter the existing deformation, so the cases below call Reset, which
  // keeps the shape and starts again from zero.
  const bool amountNonZero = ReadOption(kAmountId, 0.0) != 0.0;
  switch (handle) {
    case kAxisX:
    case kAxisY:
    case kAxisZ:
    case kCentre: {
      const std::int32_t kind = view->GetViewKind();
      // In the front, top and side views the axis that points at the viewer is excluded from
      // snapping, since the pointer cannot move along it.
      bool alongX = kind != ControlView3D::kSide;
      bool alongY = kind != ControlView3D::kTop;
      bool alongZ = kind != ControlView3D::kFront;
      Vector delta = m;
      // A middle button drag moves freely whichever of these handles was grabbed. Otherwise the
      // movement is reduced to its component along the handle's gizmo axis, and just that axis may
      // snap.
      if (!IsMiddleButtonDrag() && handle != kCentre) {
        const std::int32_t column = handle - kAxisX;
        const Vector inGizmo = TransformDirection(InverseOrIdentity(gizmo), m);
        const double along = column == 0 ? inGizmo.x : column == 1 ? inGizmo.y : inGizmo.z;
        delta = Scale(Column(gizmo, column), along);
        alongX = column == 0 && alongX;
        alongY = column == 1 && alongY;
        alongZ = column == 2 && alongZ;
      }
      // With the local toggle the centre is expressed in the node's space, so the movement is
      // converted to it and snapping along the world axes is switched off.
      if (IsLocalToggleOn()) {
        alongX = alongY = alongZ = false;
        if (NodeSurfacePolyEdit* node = GetEditedMeshNode()) {
          delta = TransformDirection(InverseOrIdentity(node->GetWorldMatrix()), delta);
        }
      }
      if (GetEditMode() == kEditMesh) MoveCenter(view, delta, alongX, alongY, alongZ);
      UpdateCentreMatrices();
      if (amountNonZero) Reset();
      break;
    }
    case kRing:
      if (!StepRing(view, point, gizmo)) return;
      if (amountNonZero) Reset();
      break;
    case kUpper:
    case kLower: {
      const Vector a = TransformDirection(gizmo, GetAxisVector(view, axis));
      const double half = dragHalfSize > 0.0 ? dragHalfSize : halfSize;
      // Converts the movement along the axis to percent of the half size: 0.5 units with a half
      // size of 2 adds 25.
      const double s = 100.0 * Dot(m, a) / half;
      if (handle == kUpper) {
        // The upper bound stops at zero from above and the lower one from below, so the two cannot
        // cross.
        WriteOption(kUpperBoundId, std::max(0.0, ReadOption(kUpperBoundId, 100.0, 0.0, 10000.0) + s));
      } else {
        WriteOption(kLowerBoundId, std::min(0.0, ReadOption(kLowerBoundId, -100.0, -10000.0, 0.0) + s));
      }
      UpdateBounds();
      if (amountNonZero) Reset();
      break;
    }
    default:
      // Each pixel counts 0.01, added for x and subtracted for y: dx = 10 with dy = -5 gives 0.15.
      if (GetEditMode() == kEditMesh) ApplyAmount(view, (dxLast - dyLast) * 0.01);
      // The live amount is copied back instead of adding the step here, because ApplyAmount may
      // have reset it first.
      WriteOption(kAmountId, GetLiveAmount());
      break;
  }
  NotifyDragStep();
}

bool ToolSurfaceDeformer::UpdateHover(ControlView3D* view, const PointInt& point) {
  // During a drag the grabbed handle has to stay current, even when the pointer passes over
  // another one.
  if (IsDragging()) return false;
  const std::int32_t old = GetCurrentHandle();
  const std::int32_t now = HitTestHandles(view, point);
  WriteHandle(now);
  return now != old;
}

void ToolSurfaceDeformer::OnAttributesChanged(std::int32_t attributeId) {
  if (attributeId == kAmountId) {
    // The typed amount is a total while ApplyAmount expects a change: 0.5 typed over a live 0.2
    // passes 0.3.
    if (GetEditMode() == kEditMesh) ApplyAmount(nullptr, ReadOption(kAmountId, 0.0) - GetLiveAmount());
    WriteOption(kAmountId, GetLiveAmount());
    SendMessage(MESSAGE_UI_MANAGER_TOOLS_UPDATE, 0);
  }
  if (attributeId >= kAmountId) {
    Reset();
    SendMessage(MESSAGE_UI_VIEW_UPDATE, 0);
  }
  Tool::OnAttributesChanged(attributeId);
}

void ToolSurfaceDeformer::SetDragging(ControlView3D* view, bool on) {
  if (on == IsDragging()) return;
  if (on) {
    // DrawGizmo stops reading the parameters once a drag is on, so they are fetched here, before
    // the base class switches the drag state.
    ReadParameters(view, false);
    // Gives bound drags a size to convert with from the first step; DrawGizmo refreshes it while a
    // bound is being dragged.
    dragHalfSize = halfSize;
  }
  Tool::SetDragging(view, on);
}

bool ToolSurfaceDeformer::IsEnabled() const {
  const std::int32_t mode = GetEditMode();
  return mode != kEditObjects && mode != kEditCurvePoints;
}

// Draws the twelve edges of the bounding box through DeformPoint, as a preview of what the live
// amount does at full weight. Edges 0 to 3 lie at the upper level, 4 to 7 at the lower, and 8 to
// 11 connect them.
void ToolSurfaceDeformer::DrawLattice(ControlView3D* view, const Matrix& gizmo, double half, double upper,
                                      double lower, const Color& upperColor, const Color& lowerColor,
                                      const Color& boxColor) {
  if (axis < 0 || axis > 2) return;
  Vector centre;
  GetGizmoCenter(centre, view);
  // Read from right to left: take the deformation centre away, turn into the gizmo's frame, then
  // move to the gizmo's centre.
  const Matrix shown = Multiply(Multiply(Translation(centre), gizmo), pivotInverse);
  const double live = GetLiveAmount();
  const bool middle = IsMiddleButtonDrag();
  const Vector zero{0.0, 0.0, 0.0, 0.0};
  auto sample = [&](double e, double f0, double f1) {
    Vector deformed;
    DeformPoint(deformed, view, Transform(pivot, AxisPoint(axis, e, f0, f1)), zero, live, middle);
    return Transform(shown, deformed);
  };
  constexpr int kSegments = 32;
  for (int edge = 0; edge < 12; ++edge) {
    const Color& color = edge < 4 ? upperColor : edge < 8 ? lowerColor : boxColor;
    // With bounds on, the edges at the two levels can be grabbed to drag their bound. Id 0 marks a
    // line that is drawn but is no handle.
    const std::int32_t id = !boundsOn || edge >= 8 ? 0 : edge < 4 ? kUpper : kLower;
    Vector previous;
    for (int k = 0; k <= kSegments; ++k) {
      const double t = static_cast<double>(k) / kSegments;
      const double f = -half + 2.0 * half * t;
      const double e = lower + (upper - lower) * t;
      const double level = edge < 4 ? upper : lower;
      Vector q;
      // The first two groups of four share cases 0 to 3 and differ in level; the connecting edges
      // map to 4 to 7, so edge 9 uses case 5.
      switch (edge < 8 ? edge % 4 : 4 + edge % 4) {
        case 0: q = sample(level, f, -half); break;
        case 1: q = sample(level, f, half); break;
        case 2: q = sample(level, -half, f); break;
        case 3: q = sample(level, half, f); break;
        case 4: q = sample(e, -half, -half); break;
        case 5: q = sample(e, half, -half); break;
        case 6: q = sample(e, -half, half); break;
        default: q = sample(e, half, half); break;
      }
      // The first sample has no predecessor and just sets the start, so 33 samples give 32
      // segments, enough to show the edge bending.
      if (k > 0) AddSegmentHandle(view, id, 0, color, previous, q);
      previous = q;
    }
  }
}

void ToolSurfaceDeformer::DrawDragLabels(ControlView3D* view, const Matrix& gizmo, const Vector& centre) {
  // The start position exists while the gizmo is frozen for a drag, and the label belongs to the
  // view in which that drag takes place.
  if (!gizmoFrozen || view != GetDragView()) return;
  const std::int32_t handle = GetCurrentHandle();
  const Vector start = gizmoCenter;
  if (handle >= kAxisX && handle <= kCentre) {
    const double half = gizmoSizeFactor * 0.5;
    const bool allAxes = handle == kCentre || IsMiddleButtonDrag();
    for (int column = 0; column < 3; ++column) {
      const Vector axisEnd = Add(start, Scale(Column(gizmoMatrix, column), half));
      if (allAxes || column == handle - kAxisX) AddPointHandle(view, 0, 0, kCentreColor, gizmoMatrix, axisEnd, 0.03);
      AddSegmentHandle(view, 0, 0, kGuideLine, start, axisEnd);
    }
    AddPointHandle(view, 0, 0, kCentreColor, gizmoMatrix, start, 0.03);
    AddSegmentHandle(view, 0, 0, kWhite, start, centre);
    // Shows the straight distance between the centre at the start of the drag and the current one.
    view->valueLabel = String::FromDouble(Length(Sub(centre, start)), 3, 2);
    view->valueLabelPosition = Pixel(view, Midpoint(start, centre));
  } else if (handle == kRing) {
    view->valueLabel = String::FromDouble(directionAngle, 1, 2) + String(u" \u00B0");
    view->valueLabelPosition = Pixel(view, Midpoint(dragStartCenter, centre));
  } else if (handle == kUpper || handle == kLower) {
    const double percent = handle == kUpper ? ReadOption(kUpperBoundId, 100.0) : ReadOption(kLowerBoundId, -100.0);
    const double level = handle == kUpper ? upperBound : lowerBound;
    const Matrix shown = Multiply(Translation(centre), gizmo);
    view->valueLabel = String::FromDouble(percent, 1, 2) + String(u" %");
    view->valueLabelPosition = Pixel(view, Transform(shown, AxisPoint(axis, level, 0.0, 0.0)));
  } else {
    view->valueLabel = String::FromDouble(ReadOption(kAmountId, 0.0), 3, 2);
    view->valueLabelPosition = Pixel(view, Midpoint(centre, start));
  }
}

void ToolSurfaceDeformer::DrawGizmo(ControlView3D* view) {
  Tool::DrawGizmo(view);
  // Comes before the visibility test, so that the parameters are up to date even when no gizmo is
  // drawn. During a drag the handlers update the values they change.
  if (!IsDragging()) ReadParameters(view, true);
  if (!view || !IsGizmoVisible()) return;
  Matrix gizmo;
  GetGizmoMatrix(gizmo, view);
  Vector centre;
  GetGizmoCenter(centre, view);
  const double u = Finite(view->GetGizmoSizeAt(centre), 0.0);
  // Remembered for GetAxisVector, which has to resolve the view axis later when no view is passed.
  lastViewKind = view->GetViewKind();
  lastViewDirection = view->GetViewDirection();
  // The box follows the gizmo's size at the centre, so its world size changes with the view; this
  // call also rescales the bounds.
  SetHalfSize(0.5 * u);
  const double half = halfSize;
  Color axisColors[3] = {kRed, kGreen, kBlue};
  Color centreColor = kCentreColor;
  Color ringColor = kBoxColor;
  Color upperColor = kBoxColor;
  Color lowerColor = kBoxColor;
  if (view == GetDragView()) {
    const std::int32_t handle = GetCurrentHandle();
    // A free move affects all three axes, so all of them light up along with the centre, even if
    // the middle button drag began on a single axis.
    if (IsDragging() && (handle == kCentre || (IsMiddleButtonDrag() && handle >= kAxisX && handle <= kCentre))) {
      for (Color& color : axisColors) color = highlightColor;
      centreColor = highlightColor;
    } else if (handle >= kAxisX && handle <= kAxisZ) {
      axisColors[handle - kAxisX] = highlightColor;
    } else if (handle == kCentre) {
      centreColor = highlightColor;
    } else if (handle == kRing) {
      ringColor = kActiveColor;
    } else if (handle == kUpper) {
      upperColor = kActiveColor;
    } else if (handle == kLower) {
      lowerColor = kActiveColor;
    }
    // Keeps the percent conversion in OnDrag in step with the box as it is now drawn, should the
    // gizmo size change during the drag.
    if (IsDragging() && (handle == kUpper || handle == kLower)) dragHalfSize = half;
  }
  DrawDragLabels(view, gizmo, centre);
  AddPointHandle(view, kCentre, 3, centreColor, gizmo, centre, 0.07);
  for (int column = 0; column < 3; ++column) {
    AddSegmentHandle(view, kAxisX + column, 2, axisColors[column], centre,
                     Add(centre, Scale(Column(gizmo, column), u)));
  }
  if (boundsOn && axis >= 0 && axis <= 2) {
    const Matrix shown = Multiply(Multiply(Translation(centre), gizmo), pivotInverse);
    const double live = GetLiveAmount();
    for (int bound = 0; bound < 2; ++bound) {
      const double level = bound == 0 ? upperBound : lowerBound;
      for (int corner = 0; corner < 4; ++corner) {
        // Bit 0 of the corner picks the sign of the first cross coordinate and bit 1 that of the
        // second: corner 2 is (-half, +half).
        const Vector q = AxisPoint(axis, level, corner & 1 ? half : -half, corner & 2 ? half : -half);
        Vector deformed;
        // The corners take the same path as the lattice samples, so the grab points stay on the
        // deformed edges.
        DeformPoint(deformed, view, Transform(pivot, q), Vector{}, live, IsMiddleButtonDrag());
        AddPointHandle(view, bound == 0 ? kUpper : kLower, 0, bound == 0 ? upperColor : lowerColor, gizmo,
                       Transform(shown, deformed), 0.03);
      }
    }
  }
  DrawLattice(view, gizmo, half, upperBound, lowerBound, upperColor, lowerColor, kBoxColor);
  if (HasDirection()) {
    // 1.414 is close to the square root of 2, so the ring passes through the corners of the square
    // cross-section: a half size of 10 gives a radius of 14.14.
    if (axis >= 0 && axis <= 2) AddRing(view, axis, kRing, ringColor, gizmo, centre, 1.414 * half, true);
    const Vector end = Add(centre, Scale(TransformDirection(gizmo, GetDirectionVector(view, axis)), 1.414 * half));
    AddSegmentHandle(view, kRing, 0, ringColor, centre, end);
    AddPointHandle(view, kRing, 0, ringColor, gizmo, end, 0.03);
  }
}

void ToolSurfaceDeformer::AddAxisTemplateRows(Dialog& dialog, Control* group) {
  dialog.AddEdit(group, kAmountId, Dialog::kEditNumeric, 0, true, false);
  dialog.AddEdit(group, kStrengthId, Dialog::kEditNumeric, 0, true, false);
}

Control* ToolSurfaceDeformer::AddDeformerGroup(Dialog& dialog, Control* parent, std::int32_t classId) {
  // Binds the rows that follow to the second-level group with this class's template, while the
  // class id comes from the caller.
  dialog.SetData(GetDeformerGroup(), FindTemplate(kClassId), classId);
  Control* group = dialog.AddGroup(parent, kDeformerGroupId, Dialog::kGroupOuter);
  AddAxisTemplateRows(dialog, group);
  return group;
}

void ToolSurfaceDeformer::BuildDeformerPanel(Dialog* dialog, Control* parent) {
  if (!dialog) return;
  Control* group = AddDeformerGroup(*dialog, parent, GetClassId());
  dialog->AddSeparator(group, kSeparatorId);
  dialog->AddCombo(group, kAxisId);
}

void ToolSurfaceDeformer::BuildBoundsPanel(Dialog* dialog, Control* parent) {
  if (!dialog) return;
  // Sets the data again with this class's own id, so the panel does not depend on what the dialog
  // was bound to before.
  dialog->SetData(GetDeformerGroup(), FindTemplate(kClassId), kClassId);
  Control* group = dialog->AddGroup(parent, kBoundsGroupId, Dialog::kGroupOuter);
  dialog->AddCheckBox(group, kBoundsOnId);
  dialog->AddEdit(group, kUpperBoundId, Dialog::kEditNumeric, 0, true, false);
  dialog->AddEdit(group, kLowerBoundId, Dialog::kEditNumeric, 0, true, false);
}

Dialog* ToolSurfaceDeformer::BuildDialog(Window* window, Control* parent) {
  auto* dialog = new (std::nothrow) Dialog(window);
  if (!dialog) return nullptr;
  // The groups are added in this order, the shared ones before the deformer's own.
  AddCoordinateSystemGroup(*dialog, parent);
  AddFalloffGroup(*dialog, parent);
  BuildDeformerPanel(dialog, parent);
  BuildBoundsPanel(dialog, parent);
  return dialog;
}

}  // namespace QEL
