/*
 * Supplies the base behaviour of scene nodes: attribute templates, the attribute groups of a new
 * node, and neutral answers for what a derived class does not override. BuildAttributeTemplate
 * must have run before Init, which looks up both templates and fails without them. Init nests the
 * transform group inside the node group, and the getters read from there. Attribute changes pass
 * through OnAttributesChanged to the matrix, pivot or source updates, while drawing and picking
 * recurse through the children.
 */
#include "library/nodes/Node.h"

#include <new>

#include "library/core/ClassIds.h"
#include "library/core/Color.h"
#include "library/data/AttributeTemplate.h"
#include "library/data/AttributeTemplateRegistry.h"
#include "library/data/ClassLibrary.h"
#include "library/data/ClassRegistry.h"
#include "library/data/CustomData.h"
#include "library/data/DataContainer.h"
#include "library/data/DocumentInterface.h"
#include "library/data/NodeQueries.h"
#include "library/data/Preset.h"
#include "library/nodes/NodeWalk.h"
#include "library/view/ControlView3D.h"

namespace QEL {

namespace {

// The origin with a fourth component of 1, as homogeneous points have it; directions such as the
// one from GetViewUp carry 0 there.
constexpr Vector kPoint{0.0, 0.0, 0.0, 1.0};

// Node relations of links and the merge group under the root are node operations.
class SceneNodeQueries final : public NodeQueries {
 public:
  bool IsRoot(const BaseClass* object) const override {
    const Node* node = Node::FromObject(object);
    return node && node->IsRoot();
  }
  bool IsTag(const BaseClass* object) const override {
    const Node* node = Node::FromObject(object);
    return node && node->IsTag();
  }
  bool IsGenerated(const BaseClass* object) const override {
    Node* node = Node::FromObject(const_cast<BaseClass*>(object));
    return node && node->IsGenerated();
  }
  BaseClass* GetParent(const BaseClass* object) const override {
    const Node* node = Node::FromObject(object);
    return node ? node->GetParent() : nullptr;
  }
  // Both objects have to be nodes; otherwise nothing is attached, and the caller gets no sign of
  // it.
  void AttachMergeGroup(BaseClass* root, BaseClass* group) const override {
    Node* rootNode = Node::FromObject(root);
    Node* groupNode = Node::FromObject(group);
    if (rootNode && groupNode) Node::AddChild(rootNode, groupNode, nullptr);
  }
};

}  // namespace

Node::Node() = default;

// Takes the node out of the selection so that no pointer to a destroyed node stays there. This is
// skipped when the library is closing or the node has no document.
Node::~Node() {
  Document* document = GetDocument();
  ClassLibrary* library = document ? document->GetClassLibrary() : nullptr;
  if (library && !library->IsClosing()) library->RemoveFromSelection(ClassLibrary::kSelectionNodes, this);
}

// Gives a bare node, or null when memory runs out; its attribute groups do not exist until Init
// has run.
BaseClass* Node::Create() { return new (std::nothrow) Node; }

// Each template is registered as soon as it is filled, so a false return can still leave the node
// template registered.
bool Node::BuildAttributeTemplate() {
  auto* node = new (std::nothrow) AttributeTemplate(u"Node", ClassId::Node);
  if (!node) return false;
  node->AddAnimatedColor(u"Color", kColorId, Color{1.0, 1.0, 1.0, 1.0});
  node->AddAnimatedBool(u"Visible - Editor", kVisibleEditorId, true);
  node->AddAnimatedBool(u"Visible - Renderer", kVisibleRendererId, true);
  RegisterTemplate(node);

  auto* xform = new (std::nothrow) AttributeTemplate(u"X-Form", kXFormClassId);
  if (!xform) return false;
  xform->AddAnimatedVector(u"Translation", kTranslationId, kPoint, -1e14, 1e14, 0.01, 0.01);
  xform->AddAnimatedVector(u"Rotation", kRotationId, kPoint, -1e14, 1e14, 0.1, 0.1);
  // Scale starts at 1 on each axis, which leaves the size unchanged, and its lower limit is 0
  // where the other vectors allow negative values.
  xform->AddAnimatedVector(u"Scale", kScaleId, Vector{1.0, 1.0, 1.0, 1.0}, 0.0, 1e14, 0.01, 0.01);
  xform->AddAnimatedVector(u"Shear", kShearId, Vector{}, -1e14, 1e14, 0.01, 0.01);
  xform->AddVector(kLocalPivotId, kPoint, -1e14, 1e14, 0.01, 0.01);
  xform->AddVector(kWorldPivotId, kPoint, -1e14, 1e14, 0.01, 0.01);
  xform->AddInt(kRotationOrderId, 0, 0, 5);
  RegisterTemplate(xform);
  return true;
}

AttributeTemplate* Node::GetNodeTemplate() { return FindTemplate(ClassId::Node); }

AttributeTemplate* Node::GetXFormTemplate() { return FindTemplate(kXFormClassId); }

// The object is built on the first call and lives until the program ends, so callers may keep the
// reference. It has no state of its own.
const NodeQueries& Node::GetObjectModelQueries() {
  static const SceneNodeQueries queries;
  return queries;
}

// The family mask lets classes derived from Node pass as well as Node itself. The static_cast
// relies on ids of that family being used by Node subclasses only.
Node* Node::FromObject(BaseClass* object) {
  return object && IsClassIdOfKind(object->GetClassId(), ClassId::Node, ClassIdMask::Family) ? static_cast<Node*>(object)
                                                                                               : nullptr;
}

const Node* Node::FromObject(const BaseClass* object) { return FromObject(const_cast<BaseClass*>(object)); }

Node* Node::CreateOfClass(Document* document, std::int32_t classId) {
  BaseClass* object = CreateObjectOfClass(document, nullptr, classId);
  Node* node = FromObject(object);
  // The id must match exactly, not just by family. An object of another class is destroyed below,
  // so null covers both a wrong class and a failed creation.
  if (node && node->GetClassId() == classId) return node;
  if (object) object->Destroy(nullptr);
  return nullptr;
}

// Fails when the class has no registered template or the tree does not take the group. Presets
// come last because they write into a group that is already in place.
bool Node::AddClassGroup(std::int32_t level, std::int32_t classId, const char16_t* templateName) {
  AttributeTemplate* classTemplate = FindTemplate(classId);
  DataContainer* group = classTemplate ? classTemplate->CreateContainer() : nullptr;
  if (!group || !GetAttributeTree()->SetContainer(level, group)) return false;
  ApplyClassPresets(classId, String(templateName), classTemplate, group);
  return true;
}

String Node::GetClassName() const { return u"Node"; }
std::int32_t Node::GetClassId() const { return ClassId::Node; }
std::int32_t Node::GetClassIdMask() const { return ClassIdMask::Family; }
std::int32_t Node::GetClassLevel() const { return ClassLevel::First; }

void Node::OnAttributesChanged(std::int32_t attributeId) {
  switch (attributeId) {
    case kTranslationId:
    case kRotationId:
    case kScaleId:
    case kShearId:
      UpdateLocalMatrices();
      break;
    // The pivot can be edited in local or world terms, and the edited side decides which update
    // runs, so that the other is derived from it.
    case kLocalPivotId:
    case kPivotOffsetId:
      UpdatePivotFromLocal();
      break;
    case kWorldPivotId:
      UpdatePivotFromWorld();
      break;
    case kSourceLinkId:
    case kSourceWeightId:
    case kSourceOptionId:
      OnSourceLinkChanged(attributeId);
      break;
    default:
      break;
  }
  // Called after the switch, so the base class reacts when matrices and pivots are already up to
  // date; ids without a case come straight here.
  BaseClass::OnAttributesChanged(attributeId);
}

bool Node::Init() {
  if (!BaseClass::Init()) return false;
  AttributeTemplate* nodeTemplate = GetNodeTemplate();
  AttributeTemplate* xformTemplate = GetXFormTemplate();
  // Without the templates a node would have no groups to hold its relations.
  if (!nodeTemplate || !xformTemplate) return false;
  DataContainer* group = nodeTemplate->CreateContainer();
  if (!group || !GetAttributeTree()->SetContainer(kNodeGroupKey, group)) return false;

  // A new node has no parent yet, which -1 expresses.
  group->SetInt32(kParentId, -1);
  if (!SetEmptyList(group, kChildrenId) || !SetEmptyList(group, kGeneratedNodesId) || !SetEmptyList(group, kTagsId))
    return false;
  group->SetColor(kColorId, Color{1.0, 1.0, 1.0, 1.0});
  group->SetBool(kVisibleEditorId, true);
  group->SetBool(kVisibleRendererId, true);
  group->SetVector(kWorldPositionId, kPoint);
  group->SetVector(kWorldPivotPositionId, kPoint);
  const Matrix identity = Matrix::Identity();
  for (std::int32_t id : {kWorldMatrixId, kWorldMatrixInverseId, kWorldRotationId, kWorldRotationInverseId,
                          kLocalMatrixCopyId, kLocalRotationCopyId}) {
    // Identity agrees with the template defaults of zero translation, zero rotation and unit
    // scale.
    group->SetMatrix(id, identity);
  }
  group->SetVector(kBoundsMinimumId, kPoint);
  group->SetVector(kBoundsMaximumId, kPoint);
  // Both corners sit at the origin and would pass for a real box of zero size, so this flag marks
  // them as not computed.
  group->SetBool(kBoundsValidId, false);
  group->SetBool(kExpandedId, true);
  group->SetBool(kGeneratedId, false);
  generatedCache = -1;
  if (!SetEmptyList(group, kSourceEntriesId)) return false;
  // Has to follow the defaults written above, which would otherwise overwrite the values of a
  // preset.
  ApplyClassPresets(ClassId::Node, u"Node", nodeTemplate, group);

  DataContainer* xform = xformTemplate->CreateContainer();
  // The transform group is a child of the node group, not a tree level of its own;
  // GetXFormAttributes looks for it there.
  if (!xform || !group->SetContainer(kXFormId, xform)) return false;
  xform->SetVector(kPreviousLocalPivotId, kPoint);
  xform->SetVector(kPreviousWorldPivotId, kPoint);
  xform->SetVector(kPivotOffsetId, kPoint);
  for (std::int32_t id : {kLocalMatrixId, kLocalMatrixInverseId, kLocalRotationId, kLocalRotationInverseId}) {
    xform->SetMatrix(id, identity);
  }
  ApplyClassPresets(kXFormClassId, u"XForm", xformTemplate, xform);

  // Left until last, when both groups and the empty source list exist.
  CreateSources();
  return true;
}

// The restored attributes may hold a different generated flag, so the cached answer is reset to
// unknown, and all change flags are raised so that derived state is refreshed.
void Node::OnAttributesRestored(std::int32_t) {
  generatedCache = -1;
  SetChangeFlags(kAllChanged);
}

DataContainer* Node::GetXFormAttributes() const {
  const DataContainer* group = GetNodeGroup();
  return group ? group->GetContainer(kXFormId) : nullptr;
}

// Returns a reference, so the fallback is a static that outlives the call.
const Color& Node::GetColor() const {
  static const Color kMissing{};
  const DataContainer* group = GetNodeGroup();
  return group ? group->GetColor(kColorId) : kMissing;
}

// A node without its group counts as hidden, here and in IsVisibleInRenderer.
bool Node::IsVisibleInEditor() const {
  const DataContainer* group = GetNodeGroup();
  return group && group->GetBool(kVisibleEditorId);
}

bool Node::IsVisibleInRenderer() const {
  const DataContainer* group = GetNodeGroup();
  return group && group->GetBool(kVisibleRendererId);
}

// Passes the request down the chain of first children until a class with its own override answers.
// A chain that ends without one, or grows too deep, gives an empty list; null means that memory
// ran out.
HandleList* Node::GetHandles(ControlView3D* view) {
  const WalkDepth depth;
  Node* first = depth.Exceeded() ? nullptr : GetChild(0);
  if (first) return first->GetHandles(view);
  return new (std::nothrow) HandleList;
}

void Node::RequestRegenerate(bool) {}
void Node::ApplyConstraint(Node*, std::int32_t) {}
void Node::ApplyToGeometry(Node*, CustomData*&, std::int32_t, bool&) {}
// Sources are bound to children, so adding, removing or moving a child each requires binding them
// again.
void Node::OnChildAdded(Node*) { BindSourcesToChildren(); }
void Node::OnChildRemoved(Node*) { BindSourcesToChildren(); }
void Node::OnChildMoved(Node*) { BindSourcesToChildren(); }
CustomData* Node::BuildGeometry(bool) { return nullptr; }
void Node::OnGeometryEvaluated() {}
CustomData* Node::GetGeometry() { return nullptr; }
CustomData* Node::GetEvaluatedGeometry() { return nullptr; }
// A node without geometry has nowhere to keep what it is handed, and it owns it.
void Node::SetGeometry(CustomData* geometry) { delete geometry; }
// As with SetGeometry, the pointer is dead after this call and the caller must not touch it.
void Node::SetEvaluatedGeometry(CustomData* geometry) { delete geometry; }
// The argument is only borrowed, so nothing is deleted here; false says that no copy was made.
bool Node::CopyToEvaluatedGeometry(const CustomData&) { return false; }
void Node::TransformGeometry(const Matrix&) {}
bool Node::HasSelectedComponents() { return false; }
bool Node::IsCompound() const { return false; }
bool Node::IsEditable() const { return false; }
bool Node::HasEditableGeometry() const { return false; }
bool Node::IsTag() const { return false; }
bool Node::IsGroup() const { return false; }
bool Node::IsRoot() const { return false; }
bool Node::IsJoint() const { return false; }
bool Node::AcceptsChild(Node*) { return false; }
bool Node::CanAttachTo(Node*) { return false; }
std::int32_t Node::GetStatisticCount() { return 0; }
std::int32_t Node::GetVertexCount() { return 0; }
std::int32_t Node::GetFaceCount() { return 0; }
std::int32_t Node::GetEdgeCount() { return 0; }
// A plain node generates nothing itself, so regenerating only clears what was generated before.
void Node::Regenerate(bool) { ClearGenerated(); }
Vector Node::GetViewDirection() { return Vector{1.0, 0.0, 0.0, 0.0}; }
Vector Node::GetViewUp() { return Vector{0.0, 1.0, 0.0, 0.0}; }
Matrix Node::GetViewMatrix(const CustomDataView*) { return Matrix::Identity(); }
Matrix Node::GetProjectionMatrix() { return Matrix::Identity(); }
double Node::GetFieldOfView() { return 1.0; }
double Node::GetViewDepth() { return 1.0; }
double Node::GetNearPlane() { return 0.1; }
double Node::GetFarPlane() { return 1000.0; }
// The result is this same node, not a new one, so a caller must compare the pointers before it
// disposes of either; CreateInstance behaves alike.
Node* Node::MakeEditable(HistoryCommand*) { return this; }
Node* Node::CreateInstance(Node*, HistoryCommand*) { return this; }

// Visibility is tested on the children, not on the node itself, so a hidden child takes its whole
// subtree with it while the node the walk starts from is drawn regardless. The return value is
// false even when children were drawn.
bool Node::Draw(ControlView3D* view) {
  const NodeWalk walk(kWalkDraw);
  if (!walk.Enter(*this)) return false;
  if (view && view->ShowNodeAxes() && IsDescendantSelected(true)) {
    if (const DataContainer* group = GetNodeGroup()) view->AddPointCross(group->GetVector(kWorldPivotPositionId));
  }
  for (std::int32_t i = 0; i < GetChildCount(); ++i) {
    Node* child = GetChild(i);
    if (child && child->IsVisibleInEditor()) child->Draw(view);
  }
  return false;
}

bool Node::Pick(ControlView3D* view, PickResult* result, PickRequest* request) {
  const NodeWalk walk(kWalkPick);
  if (!walk.Enter(*this)) return false;
  bool hit = false;
  for (std::int32_t i = 0; i < GetChildCount(); ++i) {
    Node* child = GetChild(i);
    // Pick runs before hit is set and the loop has no early exit, so each visible child is tested
    // even after a hit. With a hit on the first child and a miss on the second, both are asked and
    // the result is true.
    if (child && child->IsVisibleInEditor() && child->Pick(view, result, request)) hit = true;
  }
  return hit;
}

// False tells the caller that the output vector was left as it was.
bool Node::SnapToComponent(ControlView3D*, const PointInt&, Vector&) { return false; }
bool Node::SelectComponentAt(ControlView3D*, const PointInt&, std::int32_t) { return false; }
bool Node::SelectComponentAtGizmo(ControlView3D*, const PointInt&, std::int32_t) { return false; }
bool Node::SelectComponentsInRect(ControlView3D*, const RectInt&, std::int32_t) { return false; }
bool Node::EditsComponents() { return false; }
bool Node::StoresGeometry() { return false; }

}  // namespace QEL
