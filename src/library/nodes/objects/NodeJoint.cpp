/*
 * Draws and picks the bone between a linked joint and its parent, and holds the settings that
 * shape it. Draw derives a frame from the parent's rotation or from two successive bones, resolves
 * the bone and symbol settings through Inherited, and issues render events, or a plain line when
 * helper symbols are off. Bone and symbol use the same numbers for "none" and "inherit", which
 * lets one resolver serve both. Pick works on the joint's position and the line to the parent,
 * without the resolved shapes.
 */
#include "library/nodes/objects/NodeJoint.h"

#include <new>

#include "library/core/ClassIds.h"
#include "library/core/PickHitList.h"
#include "library/d3d/d3d11/D3DView.h"
#include "library/data/AttributeTemplate.h"
#include "library/data/AttributeTemplateRegistry.h"
#include "library/data/Data.h"
#include "library/data/DataContainer.h"
#include "library/gui/Dialog.h"
#include "library/nodes/objects/NodeSymbols.h"
#include "library/view/ControlView3D.h"
#include "library/view/PickRequest.h"

namespace QEL {

namespace {

constexpr std::int32_t kJointGroupId = 0x3A00;
constexpr std::int32_t kBoneSectionId = 0x3A10;
constexpr std::int32_t kSymbolSectionId = 0x3A20;
constexpr std::int32_t kPassJoints = 24;
// Shapes start at 2 because 0 and 1 are "none" and "inherit" for bones and symbols alike. The
// numbers are stored as attribute values, so renumbering them changes the look of existing joints;
// the template's upper limit of 4 has to follow any addition.
constexpr std::int32_t kBoneGizmo = 2;
constexpr std::int32_t kBoneLine = 3;
constexpr std::int32_t kBoneBox = 4;
constexpr std::int32_t kSymbolTripod = 2;
constexpr std::int32_t kSymbolCube = 3;
constexpr std::int32_t kSymbolRound = 4;
// Inheritance walks up no further than the parent-chain walks of the node core.
constexpr std::int32_t kMaximumDepth = 4096;

std::uint8_t collapsedSections[2] = {};

// Read from one node as a set, so a width or size never comes from a different node than the shape
// it belongs to.
struct ShapeSettings {
  std::int32_t shape;
  bool seeThrough;
  double factor;
};

// The joint's own settings, or while they say "inherit" those of the parent, whatever its
// kind, and then of each further ancestor that is a joint.
ShapeSettings Inherited(const Node& joint, std::int32_t shapeId, std::int32_t flagId, std::int32_t factorId) {
  // A negative flagId means the settings have no see-through flag: the attribute is then not read
  // and the flag is false. The symbol settings use this.
  auto read = [&](const Node& node) {
    return ShapeSettings{NodeSymbols::OwnInt(node, shapeId), flagId >= 0 && NodeSymbols::OwnBool(node, flagId),
                         NodeSymbols::OwnFloat(node, factorId)};
  };
  ShapeSettings settings = read(joint);
  const Node* node = joint.GetParent();
  // If a joint and its parent both inherit and the grandparent joint has shape 3 and factor 2.0,
  // the result is 3 and 2.0. The result can still say "inherit" when the parents run out, a
  // non-joint follows above the parent or the depth limit is reached, so the caller has to supply
  // a default.
  for (std::int32_t depth = 0; node && settings.shape == NodeJoint::kShapeInherit && depth < kMaximumDepth; ++depth) {
    if (depth > 0 && !node->IsJoint()) break;
    settings = read(*node);
    node = node->GetParent();
  }
  return settings;
}

// With the scale on the right, each factor stretches one of the frame's own axes, whatever way the
// frame is turned.
Matrix ScaledFrame(const Matrix& frame, double x, double y, double z) {
  Matrix scale = Matrix::Identity();
  scale.m[0][0] = x;
  scale.m[1][1] = y;
  scale.m[2][2] = z;
  Matrix out;
  MultiplyMatrix(out, frame, scale);
  return out;
}

}  // namespace

BaseClass* NodeJoint::NewObject() { return new (std::nothrow) NodeJoint; }

bool NodeJoint::BuildAttributeTemplate() {
  auto* joint = new (std::nothrow) AttributeTemplate(u"Joint", kClassId);
  if (!joint) return false;
  // Link mode 0 is the default, so a new joint is the root of its own chain and shows no bone
  // until it is linked.
  joint->AddInt(kLinkModeId, 0, 0, 2);
  joint->AddInt(kBoneShapeId, kBoneGizmo, 0, 4);
  joint->AddBool(kBoneSeeThroughId, true);
  joint->AddFloat(kBoneWidthId, 1.0, 0.1, 10.0, 0.1, 0.1);
  joint->AddInt(kSymbolShapeId, kSymbolTripod, 0, 4);
  joint->AddFloat(kSymbolSizeId, 1.0, 0.1, 10.0, 0.1, 0.1);
  RegisterTemplate(joint);
  return true;
}

AttributeTemplate* NodeJoint::GetTemplate() { return FindTemplate(kClassId); }

NodeJoint* NodeJoint::CreateAndInit(Document* document) {
  return static_cast<NodeJoint*>(CreateOfClass(document, kClassId));
}

std::int32_t NodeJoint::GetBoneShape(const Node& node) { return NodeSymbols::OwnInt(node, kBoneShapeId); }
std::int32_t NodeJoint::GetSymbolShape(const Node& node) { return NodeSymbols::OwnInt(node, kSymbolShapeId); }

String NodeJoint::GetClassName() const { return u"NodeJoint"; }
std::int32_t NodeJoint::GetClassId() const { return kClassId; }
std::int32_t NodeJoint::GetClassIdMask() const { return ClassIdMask::SubFamily; }
std::int32_t NodeJoint::GetClassLevel() const { return ClassLevel::Second; }
bool NodeJoint::IsAttributeEnabled(std::int32_t attributeId) {
  if (attributeId == kBoneSeeThroughId || attributeId == kBoneWidthId) {
    // While the shape is inherited the joint's own width and flag have no effect, because
    // Inherited replaces the whole set. The joint's own shape is tested, not the resolved one, and
    // "none" leaves the rows enabled.
    return NodeSymbols::OwnInt(*this, kBoneShapeId) != kShapeInherit;
  }
  if (attributeId == kSymbolSizeId) return NodeSymbols::OwnInt(*this, kSymbolShapeId) != kShapeInherit;
  return true;
}

bool NodeJoint::Init() {
  if (!Node::Init()) return false;
  return AddClassGroup(ClassLevel::Second, kClassId, u"Joint");
}

std::int32_t NodeJoint::GetIconId() const { return 106; }
bool NodeJoint::IsAttributesAnimated() { return true; }
bool NodeJoint::IsJoint() const { return true; }

DataContainer* NodeJoint::GetJointAttributes() const { return NodeSymbols::OwnGroup(*this); }

std::int32_t NodeJoint::GetLinkMode() const { return NodeSymbols::OwnInt(*this, kLinkModeId); }

Node* NodeJoint::GetChainRoot() {
  NodeJoint* joint = this;
  // The limit makes the walk end, with null, even if the parent links were to form a loop.
  for (std::int32_t depth = 0; depth < kMaximumDepth; ++depth) {
    if (joint->GetLinkMode() == 0) return joint;
    Node* parent = joint->GetParent();
    // IsJoint is virtual and could be true for another class; the class id test is what the cast
    // below relies on.
    if (!parent || !parent->IsJoint() || parent->GetClassId() != kClassId) return nullptr;
    joint = static_cast<NodeJoint*>(parent);
  }
  return nullptr;
}

Dialog* NodeJoint::BuildDialog(Window* window, Control* parent) {
  auto* dialog = new (std::nothrow) Dialog(window);
  if (!dialog) return nullptr;
  AddNodeRows(*dialog, parent, true);
  AddJointPanel(*dialog, parent);
  return dialog;
}

void NodeJoint::AddJointPanel(Dialog& dialog, Control* parent) {
  dialog.SetData(GetJointAttributes(), GetTemplate(), kClassId);
  Control* group = dialog.AddGroup(parent, kJointGroupId, Dialog::kGroupOuter);
  dialog.AddCombo(group, kLinkModeId);
  Control* bone = dialog.AddSection(group, kBoneSectionId, &collapsedSections[0]);
  dialog.AddCombo(bone, kBoneShapeId);
  dialog.AddCheckBox(bone, kBoneSeeThroughId);
  dialog.AddEdit(bone, kBoneWidthId, Dialog::kEditNumeric, 0, true, false);
  Control* symbol = dialog.AddSection(group, kSymbolSectionId, &collapsedSections[1]);
  dialog.AddCombo(symbol, kSymbolShapeId);
  dialog.AddEdit(symbol, kSymbolSizeId, Dialog::kEditNumeric, 0, true, false);
}

bool NodeJoint::Draw(ControlView3D* view) {
  using namespace NodeSymbols;
  // The base drawing comes first and its result is dropped: this method returns false on every
  // path.
  Node::Draw(view);
  Node* parent = GetParent();
  if (!view || !view->ShowJoints() || view->IsHeadsetPass() || GetLinkMode() == 0 || !parent) return false;
  const Vector j = GetWorldPosition();
  const Vector p = parent->GetWorldPosition();
  // Widths and symbol sizes below are fractions of this length, so a joint lying exactly on its
  // parent gets shapes of zero size.
  const double length = Distance(j, p);
  Matrix frame = GetParentWorldRotationMatrix();
  // A linked parent has a bone of its own coming from the grandparent, and the frame then follows
  // the directions of both bones. The first bone after a root has no such predecessor and keeps
  // the parent's rotation.
  if (NodeSymbols::OwnInt(*parent, kLinkModeId) != 0) {
    if (const Node* grandparent = parent->GetParent()) {
      const Vector g = grandparent->GetWorldPosition();
      // A separate matrix, because the current frame is still an input of the call that fills it.
      Matrix directions;
      directions.SetFrameFromDirections(frame, Vector{j.x - p.x, j.y - p.y, j.z - p.z, 0.0},
                                        Vector{p.x - g.x, p.y - g.y, p.z - g.z, 0.0});
      frame = directions;
    }
  }
  const Color color = SelectionColor(*view, *this, GetColor());
  D3DView* renderer = view->GetD3DView();
  if (!renderer || !DrawsHelperSymbols(*view)) {
    // The shape settings are not consulted here, so even a bone set to "none" appears as a line.
    if (ViewLineBatch* line = NewLines(color)) {
      AddSegment(*line, j, p);
      view->AddLineBatch(line);
    }
    return false;
  }
  D3DRenderEventCollection* collection = renderer->CreateRenderEventCollection(kPassJoints, j);
  if (!collection) return false;
  renderer->CreateMatrixEvent(collection, -1, Matrix::Identity());
  const Vector light = view->GetViewDirection();

  ShapeSettings bone = Inherited(*this, kBoneShapeId, kBoneSeeThroughId, kBoneWidthId);
  // Nobody up the chain chose a shape, so the template's defaults for a bone apply. An unresolved
  // symbol is treated differently below and is left out.
  if (bone.shape == kShapeInherit) bone = ShapeSettings{kBoneGizmo, true, 1.0};
  // A bone of length 10 with width 2.0 becomes 10 x 2.0 x 0.05 = 1.0 across, while its third axis
  // takes the full length.
  const double across = bone.factor * length * 0.05;
  const Matrix boneMatrix = ScaledFrame(frame, across, across, length);
  // "None" matches neither branch, so no bone is drawn, but the symbol is still handled.
  if (bone.shape == kBoneGizmo || bone.shape == kBoneBox) {
    renderer->CreateGizmoEvent(collection, bone.shape == kBoneGizmo ? 6 : 7, p, boneMatrix, light, color,
                               bone.seeThrough);
  } else if (bone.shape == kBoneLine) {
    const Vector ends[2] = {j, p};
    renderer->CreateLinesEvent(collection, ends, 1, color, false, bone.seeThrough);
  }

  ShapeSettings symbol = Inherited(*this, kSymbolShapeId, -1, kSymbolSizeId);
  if (symbol.shape == kShapeInherit) symbol = ShapeSettings{kShapeNone, false, 1.0};
  const double size = symbol.factor * length * 0.05;
  const Matrix symbolMatrix = ScaledFrame(frame, size, size, size);
  if (symbol.shape == kSymbolTripod) {
    const Color axes[3] = {Color{1.0, 0.0, 0.0, 1.0}, Color{0.0, 1.0, 0.0, 1.0}, Color{0.0, 0.0, 1.0, 1.0}};
    // Each axis needs its own batch because the colour belongs to the batch. A failed allocation
    // drops only that axis.
    for (std::int32_t k = 0; k < 3; ++k) {
      ViewLineBatch* line = NewLines(axes[k]);
      if (!line) continue;
      // Column k is the frame's axis k already multiplied by the symbol size. For length 10 and
      // factor 1.0 the size is 0.5, and the factor 2.0 below makes each arm 1.0 long.
      const Vector column{symbolMatrix.m[0][k], symbolMatrix.m[1][k], symbolMatrix.m[2][k], 0.0};
      AddSegment(*line, p, Along(p, column, 2.0));
      view->AddLineBatch(line);
    }
  } else if (symbol.shape == kSymbolCube || symbol.shape == kSymbolRound) {
    // Drawn at the parent's position, so the last joint of a chain has no symbol at its own place.
    renderer->CreateGizmoEvent(collection, symbol.shape == kSymbolCube ? 0 : 1, p, symbolMatrix, light, color, false);
  }
  return false;
}

bool NodeJoint::Pick(ControlView3D* view, PickResult* result, PickRequest* request) {
  using namespace NodeSymbols;
  Node::Pick(view, result, request);
  Node* parent = GetParent();
  if (!view || !result || !request || !view->ShowJoints() || !IsDisplayOn(*this, kJointDisplayId) ||
      GetLinkMode() == 0 || !parent) {
    return false;
  }
  const Vector j = GetWorldPosition();
  // Point and bone are tested independently, so a click near the joint can add two hits for the
  // same node.
  if (view->HitTestPoint(*request, j, 1.0)) result->AddHit(this, request->depth, request->distance);
  if (view->HitTestSegment(*request, j, parent->GetWorldPosition(), 2.0)) {
    result->AddHit(this, request->depth, request->distance);
  }
  return false;
}

}  // namespace QEL
