// What a node contributes to the document's evaluation: its dependencies, the change flags
// that edits and time raise, the transform and geometry passes, the world matrices and the
// cached bounds.
#include "library/core/ClassIds.h"
#include "library/data/ClassLibrary.h"
#include "library/data/CustomData.h"
#include "library/data/DataContainer.h"
#include "library/nodes/Node.h"
#include "library/nodes/NodeWalk.h"

namespace QEL {

namespace {

// These bits differ from the change flags: transform is flag 4 but part 1, geometry flag 1 but
// part 2, rebuild flag 2 but part 4. Evaluate therefore translates them one by one, and the two
// masks must not be passed in place of each other.
constexpr std::int32_t kTransformParts = 1;
constexpr std::int32_t kGeometryParts = 2;
constexpr std::int32_t kRebuildParts = 4;

// True when any level from firstLevel upwards, up to the first missing one, is animated.
bool LevelsAnimated(const Node& node, std::int32_t firstLevel) {
  for (std::int32_t level = firstLevel; level <= 0xF00; level += 0x100) {
    DataContainer* group = node.GetAttributeGroup(level);
    if (!group) return false;
    if (group->IsAnimated()) return true;
  }
  return false;
}

// The fallback covers a missing group, a missing value and a value that holds no matrix, so a
// product built from the result can use identity where nothing is stored.
Matrix MatrixOr(const DataContainer* group, std::int32_t id, const Matrix& missing) {
  const Data* value = group ? group->Find(id) : nullptr;
  const Matrix* matrix = value ? value->GetMatrix() : nullptr;
  return matrix ? *matrix : missing;
}

}  // namespace

void Node::CollectDependencies() {
  BaseClass::CollectDependencies();
  // Every object runs this on every re-sort: the lists are read once, straight from the
  // node group.
  const DataContainer* group = GetNodeGroup();
  if (!group) return;
  if (!IsTag()) {
    Node* parent = GetParent();
    // With a group or joint as parent, the child depends on the parent; under other parents, the
    // parent lists its children as dependencies further down. The two tests must stay
    // complementary, or a parent and child would depend on each other.
    if (parent && (parent->IsGroup() || parent->IsJoint())) AddDependency(parent, 0);
  }
  auto addListed = [this, group](std::int32_t listId) {
    const ArrayPtr<Data>* items = group->GetArray(listId);
    const std::int32_t count = items ? items->GetCount() : 0;
    for (std::int32_t i = 0; i < count; ++i) AddDependency(NodeOfId(GetDocument(), ListItemId((*items)[i])), 0);
  };
  addListed(kTagsId);
  if (!IsGroup() && !IsJoint()) addListed(kChildrenId);
}

// The kind of change is taken over as it is, so a dependency's transform change marks the
// transform here, not the geometry.
void Node::OnDependencyChanged(std::int32_t changeFlags) { SetChangeFlags(changeFlags); }

void Node::InvalidateAttribute(std::int32_t attributeId) {
  if (attributeId == -1) {
    SetChangeFlags(kAllChanged);
  } else if ((attributeId & 0xFF00) == 0x1A00) {
    SetChangeFlags(kChangeTransform);
  } else {
    SetChangeFlags(kChangeGeometry);
    if ((attributeId & 0xFF00) == 0x2600 || attributeId >= 0x3000) SetChangeFlags(kChangeRebuild);
  }
  // The flags have to be set before this call, because Evaluate returns at once for a node without
  // any.
  UpdateDocument();
}

void Node::OnTimeChanged() {
  if (IsTransformAnimated()) SetChangeFlags(kChangeTransform);
  if (IsAttributesAnimated()) SetChangeFlags(kChangeGeometry);
  // Rebuild is raised together with geometry because EvaluateParts looks at the rebuild bit only
  // inside the geometry part.
  if (IsGeometryAnimated()) SetChangeFlags(kChangeGeometry | kChangeRebuild);
}

bool Node::IsTransformAnimated() {
  DataContainer* xform = GetXFormAttributes();
  return xform && xform->IsAnimated();
}

bool Node::IsAttributesAnimated() {
  if (const DataContainer* group = GetNodeGroup()) {
    // Every node is asked whenever the time changes, a private copy's all at once: the
    // values are visited in place, in post-order, and none is asked after an animated one.
    bool animated = false;
    group->GetEntries().ForEach([&animated](Data* value) {
      if (animated || !value) return;
      const std::int32_t id = value->GetId();
      // The X-Form group is left to IsTransformAnimated, and the matrices and positions in this id
      // range are results written by UpdateWorldMatrices. The return leaves only the lambda, so
      // the visit goes on with the next value.
      if (id >= kXFormId && id <= kBoundsMinimumId) return;
      animated = value->IsAnimated();
    });
    if (animated) return true;
  }
  return LevelsAnimated(*this, ClassLevel::Second);
}

bool Node::IsGeometryAnimated() { return LevelsAnimated(*this, ClassLevel::Third); }

void Node::Evaluate(std::int32_t pass) {
  if (!HasChangeFlags(kAllChanged)) return;
  std::int32_t parts = 0;
  if (HasChangeFlags(kChangeTransform)) parts |= kTransformParts;
  if (HasChangeFlags(kChangeGeometry)) parts |= kGeometryParts;
  if (HasChangeFlags(kChangeRebuild)) parts |= kRebuildParts;
  // Other passes leave the flags standing, so the work is still pending when pass 2 arrives.
  if (pass != 2) return;
  // Clearing before the work keeps a flag that is raised on this node during its own evaluation;
  // clearing afterwards would lose it.
  ClearChangeFlags();
  EvaluateParts(parts);
  for (std::int32_t i = 0; i < GetTagCount(); ++i) {
    // The tags are applied inside EvaluateParts, so their flags go only after it, including those
    // a tag raised on itself meanwhile.
    if (Node* tag = GetTag(i)) tag->ClearChangeFlags();
  }
}

void Node::EvaluateParts(std::int32_t parts) {
  // The transform goes first, so that tags working on the geometry find the matrices of this
  // evaluation. Parts 6 rebuilds and evaluates the geometry; 4 alone does nothing.
  if (parts & kTransformParts) UpdateTransform();
  if (parts & kGeometryParts) EvaluateGeometry((parts & kRebuildParts) != 0);
}

void Node::UpdateTransform() {
  // The stages let constraints build on the matrices of the stage before; without a tag
  // every further stage would compute the same matrices from the same values again.
  const std::int32_t stages = GetTagCount() > 0 ? 3 : 1;
  for (std::int32_t stage = 0; stage < stages; ++stage) {
    for (std::int32_t i = 0; i < GetTagCount(); ++i) {
      if (Node* tag = GetTag(i)) tag->ApplyConstraint(this, stage);
    }
    // UpdateWorldMatrices reads the local matrices from the X-Form group, so they must be brought
    // up to date first.
    UpdateLocalMatrices();
    UpdateWorldMatrices();
  }
}

void Node::EvaluateGeometry(bool rebuild) {
  CustomData* work = nullptr;
  bool unchanged = false;
  bool kept = false;
  // SetGeometry takes ownership of the new geometry. Without a rebuild, the stored base is used
  // again and only the tags run anew on a copy.
  if (rebuild) SetGeometry(BuildGeometry(rebuild));
  if (CustomData* base = GetGeometry()) {
    // Tags may hand out another object in place of the one they are given and free that one,
    // so only a node without tags has its evaluated geometry written over in place.
    kept = GetTagCount() == 0 && CopyToEvaluatedGeometry(*base);
    work = kept ? GetEvaluatedGeometry() : base->Clone();
    unchanged = !rebuild;
  }
  if (work) {
    for (std::int32_t i = 0; i < GetTagCount(); ++i) {
      if (Node* tag = GetTag(i)) tag->ApplyToGeometry(this, work, 0, unchanged);
    }
    // A clone belongs to this method until it is handed over here. A kept object is already the
    // node's own and must not be handed over a second time.
    if (!kept) SetEvaluatedGeometry(work);
    // Bounds come after the evaluated geometry is stored, and identity keeps them in the node's
    // own space. Without a base geometry, the earlier cached bounds stay.
    UpdateBounds(Matrix::Identity());
  }
  OnGeometryEvaluated();
}

void Node::UpdateWorldMatrices() {
  DataContainer* group = GetNodeGroup();
  if (!group) return;
  DataContainer* xform = GetXFormAttributes();
  const Matrix identity = Matrix::Identity();
  const Matrix local = MatrixOr(xform, kLocalMatrixId, identity);
  const Matrix localRotation = MatrixOr(xform, kLocalRotationId, identity);
  const Node* parent = GetParent();
  const DataContainer* parentGroup = parent ? parent->GetNodeGroup() : nullptr;

  Matrix world;
  Matrix rotation;
  if (parent) {
    // The parent's stored world matrix is used, not recomputed, so the parent must have been
    // updated before. With a parent moved by 10 along x and a child by 5, the child's origin lands
    // at 15.
    MultiplyMatrix(world, MatrixOr(parentGroup, kWorldMatrixId, identity), local);
    MultiplyMatrix(rotation, MatrixOr(parentGroup, kWorldRotationId, identity), localRotation);
  } else {
    world = local;
    rotation = localRotation;
  }
  const Vector localPivot = xform ? xform->GetVector(kLocalPivotId) : Vector{};
  Vector origin;
  Vector pivot;
  Matrix::TransformVector(origin, world, Vector{0.0, 0.0, 0.0, 1.0});
  // The fourth component is set to 1 so that the translation applies to the pivot as a point.
  Matrix::TransformVector(pivot, world, Vector{localPivot.x, localPivot.y, localPivot.z, 1.0});
  if (xform) {
    xform->SetVector(kWorldPivotId, pivot);
    // Current and previous world pivot get the same value, so the pair shows no difference after
    // an update.
    xform->SetVector(kPreviousWorldPivotId, pivot);
  }
  Matrix worldInverse = world;
  worldInverse.PseudoInvertAffine();
  Matrix rotationInverse = rotation;
  rotationInverse.PseudoInvertAffine();
  group->SetMatrix(kLocalMatrixCopyId, local);
  group->SetMatrix(kLocalRotationCopyId, localRotation);
  group->SetMatrix(kWorldMatrixId, world);
  group->SetMatrix(kWorldMatrixInverseId, worldInverse);
  group->SetMatrix(kWorldRotationId, rotation);
  group->SetMatrix(kWorldRotationInverseId, rotationInverse);
  group->SetVector(kWorldPositionId, origin);
  group->SetVector(kWorldPivotPositionId, pivot);
}

Matrix Node::GetWorldMatrix() const {
  const DataContainer* group = GetNodeGroup();
  return group ? group->GetMatrix(kWorldMatrixId) : Matrix{};
}

Matrix Node::GetWorldMatrixInverse() const {
  const DataContainer* group = GetNodeGroup();
  return group ? group->GetMatrix(kWorldMatrixInverseId) : Matrix{};
}

Matrix Node::GetWorldRotationMatrix() const {
  const DataContainer* group = GetNodeGroup();
  return group ? group->GetMatrix(kWorldRotationId) : Matrix{};
}

Matrix Node::GetWorldRotationMatrixInverse() const {
  const DataContainer* group = GetNodeGroup();
  return group ? group->GetMatrix(kWorldRotationInverseId) : Matrix{};
}

// This reads the copy in the node group, so a new local matrix shows here only after
// UpdateWorldMatrices has run.
Matrix Node::GetLocalMatrix() const {
  const DataContainer* group = GetNodeGroup();
  return group ? group->GetMatrix(kLocalMatrixCopyId) : Matrix{};
}

Matrix Node::GetLocalRotationMatrix() const {
  const DataContainer* group = GetNodeGroup();
  return group ? group->GetMatrix(kLocalRotationCopyId) : Matrix{};
}

Vector Node::GetWorldPosition() const {
  const DataContainer* group = GetNodeGroup();
  return group ? group->GetVector(kWorldPositionId) : Vector{};
}

Matrix Node::GetParentWorldMatrixInverse() const {
  const Node* parent = GetParent();
  // Without a parent, the parent's space is the world itself, hence identity.
  return parent ? parent->GetWorldMatrixInverse() : Matrix::Identity();
}

Matrix Node::GetParentWorldRotationMatrix() const {
  const Node* parent = GetParent();
  return parent ? parent->GetWorldRotationMatrix() : Matrix::Identity();
}

std::int32_t Node::GetRotationOrder() const {
  const DataContainer* xform = GetXFormAttributes();
  return xform ? xform->GetInt32(kRotationOrderId) : 0;
}

BoundingBox Node::GetBounds(const Matrix& matrix) {
  BoundingBox box;
  box.minimum = Vector{0.0, 0.0, 0.0, 1.0};
  box.maximum = box.minimum;
  const NodeWalk walk(kWalkBounds);
  // A node the walk refuses adds just the initial box, which ends the recursion on a node already
  // reached.
  if (!walk.Enter(*this)) return box;
  for (std::int32_t i = 0; i < GetChildCount(); ++i) {
    if (Node* child = GetChild(i)) box.Merge(child->GetBounds(matrix));
  }
  return box;
}

void Node::UpdateBounds(const Matrix& matrix) {
  DataContainer* group = GetNodeGroup();
  if (!group) return;
  const BoundingBox box = GetBounds(matrix);
  group->SetVector(kBoundsMinimumId, box.minimum);
  group->SetVector(kBoundsMaximumId, box.maximum);
  group->SetBool(kBoundsValidId, box.valid);
}

BoundingBox Node::GetCachedBounds() {
  BoundingBox box;
  box.minimum = Vector{0.0, 0.0, 0.0, 1.0};
  box.maximum = box.minimum;
  const DataContainer* group = GetNodeGroup();
  // Until UpdateBounds has stored a minimum, the answer is a box collapsed to the origin.
  if (!group || !group->Find(kBoundsMinimumId)) return box;
  box.minimum = group->GetVector(kBoundsMinimumId);
  box.maximum = group->GetVector(kBoundsMaximumId);
  box.valid = group->GetBool(kBoundsValidId);
  return box;
}

}  // namespace QEL
