/*
 * Runs one modifier's step in its owner's stack and keeps a clone of the result for later runs.
 * ApplyToGeometry chooses between that clone and a fresh run. A fresh run goes through
 * ApplyByGeometryKind to the surface or curve loop, which takes points into the modifier's frame,
 * passes them to DeformPointWithNormal and brings them back. Derived classes change the effect by
 * overriding the snapshot and point hooks, whose base versions leave points where they are. Change
 * flags on the modifier and the caller's unchanged flag together decide whether the clone may be
 * used.
 */
#include "library/nodes/modifiers/NodeModifier.h"

#include <new>

#include "library/core/Matrix.h"
#include "library/data/AttributeTemplate.h"
#include "library/data/AttributeTemplateRegistry.h"
#include "library/data/ClassRegistry.h"
#include "library/data/CustomData.h"
#include "library/data/Data.h"
#include "library/data/DataContainer.h"
#include "library/geometry/CustomDataCurve.h"
#include "library/geometry/CustomDataSurfacePoly.h"
#include "library/geometry/NodeSurfacePoly.h"
#include "library/nodes/curves/NodeCurve.h"

namespace QEL {

namespace {

constexpr std::int32_t kStackFlags = Node::kChangeGeometry | Node::kChangeTransform;

Vector Transformed(const Matrix& m, const Vector& v) {
  Vector out;
  Matrix::TransformVector(out, m, v);
  return out;
}

// Compares exactly, without a tolerance, so the smallest shift counts as a move. A NaN component
// equals nothing, so such a point counts as moved too.
bool SameVector(const Vector& a, const Vector& b) { return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w; }

// The frame a point loop works in: L and its inverse. A frame that cannot be inverted (a zero
// scale) moves no point: there is no modifier space to take the points into.
struct ModifierFrame {
  Matrix local;
  Matrix inverse;
  bool valid = false;
};

ModifierFrame FrameOf(const Node& modifier) {
  ModifierFrame frame;
  frame.local = modifier.GetLocalMatrix();
  frame.inverse = frame.local;
  // InvertAffine works in place, hence the copy above. Callers must test valid before they use the
  // inverse.
  frame.valid = frame.inverse.InvertAffine();
  return frame;
}

}  // namespace

NodeModifier::NodeModifier() = default;

NodeModifier::~NodeModifier() {
  delete cachedResult;
  cachedResult = nullptr;
}

BaseClass* NodeModifier::NewObject() { return new (std::nothrow) NodeModifier; }

bool NodeModifier::BuildAttributeTemplate() {
  auto* deformer = new (std::nothrow) AttributeTemplate(u"Deformer", kClassId);
  if (!deformer) return false;
  deformer->AddAnimatedBool(u"Enabled", kEnabledId, true);
  return RegisterTemplate(deformer);
}

AttributeTemplate* NodeModifier::FindTemplate() { return QEL::FindTemplate(kClassId); }

NodeModifier* NodeModifier::Create(Document* document) {
  // The cast relies on kClassId being registered with a factory that makes a NodeModifier, as
  // NewObject does.
  return static_cast<NodeModifier*>(CreateObjectOfExactClass(document, kClassId));
}

NodeModifier* NodeModifier::FromNode(Node* node) { return dynamic_cast<NodeModifier*>(node); }

bool NodeModifier::AcceptsModifiers(const Node* node) {
  if (!node || node->IsTag()) return false;
  // Only the sub-family part of the id is compared, so a node's full class id need not equal
  // NodeSurface or NodeCurve.
  const std::int32_t kind = node->GetClassId() & ClassIdMask::SubFamily;
  return kind == ClassId::NodeSurface || kind == ClassId::NodeCurve;
}

String NodeModifier::GetClassName() const { return u"NodeModifier"; }
std::int32_t NodeModifier::GetClassId() const { return kClassId; }
std::int32_t NodeModifier::GetClassIdMask() const { return ClassIdMask::SubFamily; }
std::int32_t NodeModifier::GetClassLevel() const { return ClassLevel::Second; }

bool NodeModifier::Init() { return Node::Init() && AddClassGroup(ClassLevel::Second, kClassId, u"Deformer"); }

bool NodeModifier::InitModifier(std::int32_t classId, const char16_t* templateName) {
  // The qualified call bypasses virtual dispatch, so a derived Init can call InitModifier without
  // recursing into itself.
  return NodeModifier::Init() && AddClassGroup(ClassLevel::Third, classId, templateName);
}

void NodeModifier::OnDependencyChanged(std::int32_t changeFlags) {
  // ApplyToGeometry tests the geometry flag before it hands out the cache, so setting it here
  // forces a fresh run.
  if (changeFlags & (kChangeTexture | kChangeMaterial)) SetChangeFlags(kChangeGeometry);
}

void NodeModifier::OnTimeChanged() { SetChangeFlags(kStackFlags); }

void NodeModifier::InvalidateAttribute(std::int32_t) {
  SetChangeFlags(kStackFlags);
  UpdateDocument();
}

void NodeModifier::Evaluate(std::int32_t) {}

void NodeModifier::ApplyConstraint(Node*, std::int32_t) {
  // Must come first: the matrices read below are the ones this call refreshes.
  UpdateLocalMatrices();
  DataContainer* group = GetNodeGroup();
  const DataContainer* xform = GetXFormAttributes();
  if (!group || !xform) return;
  const Matrix local = xform->GetMatrix(kLocalMatrixId);
  const Matrix rotation = xform->GetMatrix(kLocalRotationId);
  Matrix localInverse = local;
  localInverse.InvertAffine();
  Matrix rotationInverse = rotation;
  rotationInverse.InvertAffine();
  group->SetMatrix(kLocalMatrixCopyId, local);
  group->SetMatrix(kLocalRotationCopyId, rotation);
  // The world entries receive the local matrix and its inverse, so for a modifier they are
  // relative to the owner, not to the scene.
  group->SetMatrix(kWorldMatrixId, local);
  group->SetMatrix(kWorldMatrixInverseId, localInverse);
  group->SetMatrix(kWorldRotationId, rotation);
  group->SetMatrix(kWorldRotationInverseId, rotationInverse);
  // The position is the translation column of the local matrix, with w = 1 as for a point.
  group->SetVector(kWorldPositionId, Vector{local.m[0][3], local.m[1][3], local.m[2][3], 1.0});
}

// May delete the geometry and put a clone in its place, so the caller must not keep an older copy
// of the pointer. With three modifiers of which only the second changed, and all caches filled,
// the first returns its cache, the second clears unchanged and recomputes, and the third then
// recomputes because its input is new.
void NodeModifier::ApplyToGeometry(Node* owner, CustomData*& geometry, std::int32_t, bool& unchanged) {
  if (!geometry) return;
  // A modifier that recomputes only because its cache is empty leaves the flag alone, so the
  // later modifiers keep handing out their caches.
  if (unchanged && cachedResult) {
    if (!HasChangeFlags(kChangeGeometry)) {
      if (CustomData* copy = cachedResult->Clone()) {
        delete geometry;
        geometry = copy;
        return;
      }
    }
    // Reached when this modifier changed or its cache could not be cloned. Clearing the flag keeps
    // later modifiers from returning results built on the old input.
    unchanged = false;
  }
  if (IsEnabled()) ApplyByGeometryKind(owner, geometry);
  // A disabled modifier caches its input as it came, so a later cache hit still hands on the right
  // geometry.
  if (geometry) SetCachedResult(geometry);
}

bool NodeModifier::IsTag() const { return true; }

bool NodeModifier::CanAttachTo(Node* node) { return AcceptsModifiers(node); }

bool NodeModifier::IsEnabled() const {
  const DataContainer* group = GetLevel2Attributes();
  const Data* enabled = group ? group->Find(kEnabledId) : nullptr;
  // A missing group or attribute counts as enabled, which agrees with the template's default of
  // true.
  return !enabled || enabled->GetBool();
}

void NodeModifier::SetCachedResult(const CustomData* geometry) {
  // The old cache goes before the clone is made, so the geometry passed in must not be the cached
  // object itself.
  delete cachedResult;
  cachedResult = geometry ? geometry->Clone() : nullptr;
}

double NodeModifier::GetSmoothingAngle() {
  Node* owner = GetParent();
  if (!owner || (owner->GetClassId() & ClassIdMask::SubFamily) != ClassId::NodeSurface) return 0.0;
  auto* surface = dynamic_cast<NodeSurfacePoly*>(owner);
  // A surface that is not a NodeSurfacePoly has no angle to ask for and also gives 0.
  return surface ? surface->GetSmoothingAngle() : 0.0;
}

ModifierSnapshot* NodeModifier::CreateSnapshot(Node*) { return nullptr; }

// Deletes through the virtual destructor, so derived snapshots made with new need no override, and
// null is allowed.
void NodeModifier::FreeSnapshot(Node*, ModifierSnapshot* snapshot) { delete snapshot; }

bool NodeModifier::NeedsNormals(Node*, CustomData*&) { return false; }

Vector NodeModifier::DeformPointWithNormal(ModifierSnapshot* snapshot, const Vector& point, const Vector&) {
  // Drops the normal, so a class that needs only the point can override DeformPoint alone and
  // still be reached from both loops.
  return DeformPoint(snapshot, point);
}

Vector NodeModifier::DeformPoint(ModifierSnapshot*, const Vector& point) { return point; }

void NodeModifier::ApplyByGeometryKind(Node* owner, CustomData*& geometry) {
  if (!geometry) return;
  switch (geometry->GetClassId()) {
    case ClassId::CustomDataSurface:
    case ClassId::CustomDataSurfacePoly:
      DeformSurface(owner, geometry);
      break;
    case ClassId::CustomDataCurve:
      DeformCurvePoints(owner, geometry);
      break;
    default:
      break;
  }
}

void NodeModifier::DeformSurface(Node* owner, CustomData*& geometry) {
  // ApplyByGeometryKind also sends plain CustomDataSurface geometry here; this base version leaves
  // it untouched.
  if (geometry && geometry->GetClassId() == ClassId::CustomDataSurfacePoly) DeformSurfacePoints(owner, geometry);
}

void NodeModifier::DeformSurfacePoints(Node* owner, CustomData*& geometry) {
  if (!geometry || geometry->GetClassId() != ClassId::CustomDataSurfacePoly) return;
  auto* mesh = static_cast<CustomDataSurfacePoly*>(geometry);
  const bool wantNormals = NeedsNormals(owner, geometry);
  const ModifierFrame frame = FrameOf(*this);
  ModifierSnapshot* snapshot = CreateSnapshot(owner);
  SurfaceChannel* positions = mesh->GetChannel(0);
  if (positions && frame.valid) {
    // One walk of the faces for every normal: asking each point on its own scans all faces.
    MeshArray<Vector> normals;
    // Gathered before the loop moves anything, so the array describes the undeformed mesh.
    if (wantNormals) mesh->GetVertexNormals(normals);
    // Indexing by point is valid only when the counts match; otherwise each point asks the mesh
    // for its own normal.
    const bool haveNormals = normals.GetCount() == positions->values.GetCount();
    const Vector none{0.0, 0.0, 0.0, 0.0};
    for (std::int32_t i = 0; i < positions->values.GetCount(); ++i) {
      Vector& p = positions->values[i];
      const Vector normal = !wantNormals ? none : haveNormals ? normals[i] : mesh->GetVertexNormal(i);
      const Vector q = DeformPointWithNormal(snapshot, Transformed(frame.inverse, p), normal);
      p = Transformed(frame.local, q);
    }
  }
  // Stands outside the frame test because the snapshot is created even when the frame cannot be
  // inverted.
  FreeSnapshot(owner, snapshot);
  // Comes after the loop, since the normals must follow the moved positions.
  mesh->ComputeNormals(GetSmoothingAngle());
}

void NodeModifier::DeformCurvePoints(Node* owner, CustomData*& geometry) {
  if (!geometry || geometry->GetClassId() != ClassId::CustomDataCurve) return;
  auto* curve = static_cast<CustomDataCurve*>(geometry);
  const ModifierFrame frame = FrameOf(*this);
  ModifierSnapshot* snapshot = CreateSnapshot(owner);
  CurveFragmentList& fragments = curve->GetFragments();
  const Vector none{0.0, 0.0, 0.0, 0.0};
  // An invalid frame skips every point, but the snapshot is still freed and the fragments are
  // still tessellated below.
  for (std::int32_t f = 0; frame.valid && f < fragments.GetCount(); ++f) {
    CurveFragment* fragment = fragments[f];
    if (!fragment) continue;
    // A point the deformer hands back as it came keeps its place exactly, and a fragment
    // none of whose points moved keeps its tangents: resetting them would change the shape
    // (the tension of a circle, tangents the user edited).
    bool moved = false;
    for (std::int32_t i = 0; i < fragment->points.GetCount(); ++i) {
      Vector& position = fragment->points[i].position;
      const Vector local = Transformed(frame.inverse, position);
      const Vector q = DeformPointWithNormal(snapshot, local, none);
      // Compared in the modifier's frame and skipped before the way back, because the rounding in
      // L (L^-1 p) could shift a point that did not move.
      if (SameVector(q, local)) continue;
      position = Transformed(frame.local, q);
      moved = true;
    }
    if (moved) fragment->UpdateTangents(1.0, true, true, false, -1);
  }
  FreeSnapshot(owner, snapshot);
  auto* curveOwner = owner && (owner->GetClassId() & ClassIdMask::SubFamily) == ClassId::NodeCurve
                         ? dynamic_cast<NodeCurve*>(owner)
                         : nullptr;
  // Without a curve node as owner, the fragments are tessellated with default settings.
  const CurveNodeSettings settings = curveOwner ? curveOwner->GetCurveSettings() : CurveNodeSettings{};
  for (std::int32_t f = 0; f < fragments.GetCount(); ++f) {
    // Runs once points and tangents are final, for unmoved fragments as well.
    if (CurveFragment* fragment = fragments[f]) fragment->Tessellate(settings);
  }
}

}  // namespace QEL
