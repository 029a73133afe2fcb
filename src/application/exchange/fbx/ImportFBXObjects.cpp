/*
 * Turns the lights, cameras and skeletons of an FBX scene into the program's own nodes and gives
 * lights and cameras a direction constraint. The Convert methods read an SDK object's properties,
 * log them and fill the attributes of the new node. The two target methods are a second step: they
 * look the imported objects up again, by build record or by name, so the light or camera and the
 * node it aims at must be in the document before they run. Of positions, this code writes a
 * camera's own and that of the handle made for a default target.
 */
#include "application/exchange/fbx/ImportFBX.h"

#include <cmath>

#include "application/exchange/fbx/ExportFBX.h"
#include "library/core/Color.h"
#include "library/data/ClassLibrary.h"
#include "library/data/CustomDataView.h"
#include "library/data/DataContainer.h"
#include "library/data/DocumentInterface.h"
#include "library/data/Link.h"
#include "library/nodes/Node.h"
#include "library/nodes/compounds/NodeCompoundHandle.h"
#include "library/nodes/constraints/NodeConstraintNodeDirection.h"
#include "library/nodes/objects/NodeCamera.h"
#include "library/nodes/objects/NodeJoint.h"
#include "library/nodes/objects/NodeLight.h"
#include "platform/fbx/FbxSdk.h"

namespace QEL {

namespace {

// The second lowest byte of a class id tells the family: 0x1234 & 0xFF00 gives 0x1200, a camera.
constexpr std::int32_t kFamilyMask = 0xFF00;
constexpr std::int32_t kGroupFamily = 0x1100;
constexpr std::int32_t kCameraFamily = 0x1200;
constexpr std::int32_t kLightFamily = 0x1300;

constexpr std::int32_t kJointRoleId = 0x3000;
constexpr std::int32_t kJointBoneId = 0x3100;
constexpr std::int32_t kJointSymbolId = 0x3200;

// A null object belongs to no family, so the result of a failed lookup can be passed straight in.
bool IsOfFamily(const BaseClass* object, std::int32_t family) {
  return object && (object->GetClassId() & kFamilyMask) == family;
}

// An object that has SDK children sits in a group of its name as the group's first child,
// so the group is what a name or a record finds first.
Node* MemberOfFamily(BaseClass* object, std::int32_t family) {
  Node* node = Node::FromObject(object);
  if (!node) return nullptr;
  if (IsOfFamily(node, family)) return node;
  if (!IsOfFamily(node, kGroupFamily) || node->GetChildCount() == 0) return nullptr;
  Node* first = node->GetChild(0);
  // The name has to match too, so that a group that merely happens to begin with a camera or light
  // is not taken for its wrapper.
  return IsOfFamily(first, family) && first->GetName() == node->GetName() ? first : nullptr;
}

// What this build made for the SDK node; by name only for a node the build never visited,
// so that an older object of the same name does not stand in for an imported one.
BaseClass* FindImported(Document* document, const FbxNode* node, const String& name) {
  // A record settles the matter even when its object is null: the caller then gets null, and no
  // search by name follows.
  if (node && ImportFBX::GetRecord(node)) return ImportFBX::GetRecordObject(node);
  ClassLibrary* objects = document ? document->GetClassLibrary() : nullptr;
  return objects ? objects->FindObjectByName(name) : nullptr;
}

// The class library is used without a test, so callers check it first. The constraint joins the
// library before it is hung on the owner as a tag. If it cannot be created, the owner stays
// unchanged.
NodeConstraintNodeDirection* AddDirectionConstraint(Document* document, Node* owner) {
  NodeConstraintNodeDirection* constraint = NodeConstraintNodeDirection::CreateAndInit(document);
  if (!constraint) return nullptr;
  document->GetClassLibrary()->AddObject(constraint, nullptr);
  Node::AddTag(owner, constraint, nullptr);
  return constraint;
}

// The link is given the target's object id, not its pointer, so the target has to be in the
// document by now. A null constraint, a missing link or a null target changes nothing.
void AimAt(Document* document, NodeConstraintNodeDirection* constraint, const BaseClass* target) {
  DataContainer* attributes = constraint ? constraint->GetLevel3Attributes() : nullptr;
  Link* link = attributes ? attributes->GetLink(NodeConstraint::kTargetLinkId) : nullptr;
  if (link && target) link->SetTarget(document, target->GetObjectId());
}

Vector ToVector(const FbxDouble3& value) { return Vector{value[0], value[1], value[2], 1.0}; }

// Without a target node a camera looks where its node turns it, along the node's x axis; its
// default target only says how far off. Writers disagree on that target's direction (one
// writes it a quarter turn off the view), so the aim point is put on the view axis itself.
FbxVector4 DefaultTarget(const FbxCamera& camera, FbxScene* scene) {
  const FbxDouble3 interest = camera.InterestPosition.Get();
  FbxNode* node = camera.GetNode();
  FbxAnimEvaluator* evaluator = scene ? scene->GetAnimationEvaluator() : nullptr;
  if (!node || !evaluator) return FbxVector4(interest[0], interest[1], interest[2]);
  const FbxAMatrix global = evaluator->GetNodeGlobalTransform(node, FbxTime(0), FbxNode::eSourcePivot, false, false);
  const FbxVector4 eye = global.GetT();
  // The transformed unit point on x less the eye is the view direction, with the node's scale
  // still in it; dividing by its length takes the scale out. With the eye at (10, 0, 0), no turn,
  // a scale of 2 and a distance of 50, along is (2, 0, 0), the factor is 50 / 2 = 25 and the aim
  // point is (60, 0, 0).
  const FbxVector4 along = global.MultT(FbxVector4(1.0, 0.0, 0.0)) - eye;
  const FbxDouble3 position = camera.Position.Get();
  double distance = FbxVector4(interest[0] - position[0], interest[1] - position[1], interest[2] - position[2]).Length();
  const double length = along.Length();
  // The negated comparison also catches NaN. Without a usable axis the file's own target is
  // returned as it is.
  if (!(length > 0.0) || !std::isfinite(length)) return FbxVector4(interest[0], interest[1], interest[2]);
  // A target on the camera's own position gives distance 0; the aim point would then fall on the
  // eye and leave no direction, so one unit is used.
  if (!(distance > 0.0) || !std::isfinite(distance)) distance = 1.0;
  return eye + along * (distance / length);
}

}  // namespace

NodeLight* ImportFBX::ConvertLight(Document* document, FbxLight* light, const String& nodeName) {
  if (!document || !light) return nullptr;
  AddMessage(String(u"  * Light Name: ") + nodeName);

  // A light type outside the three cases below stays ambient and gets no type line in the log.
  std::int32_t type = NodeLight::kAmbient;
  switch (light->LightType.Get()) {
    case FbxLight::ePoint:
      type = NodeLight::kPoint;
      AddMessage(u"  * Light Type: Point");
      break;
    case FbxLight::eDirectional:
      type = NodeLight::kDirectional;
      AddMessage(u"  * Light Type: Directional");
      break;
    case FbxLight::eSpot:
      type = NodeLight::kSpot;
      AddMessage(u"  * Light Type: Spot");
      break;
    default:
      break;
  }

  std::int32_t decay = 0;
  switch (light->DecayType.Get()) {
    case FbxLight::eNone:
      AddMessage(u"  * Light Decay: Node");
      break;
    case FbxLight::eLinear:
      decay = 1;
      AddMessage(u"  * Light Decay: Linear");
      break;
    case FbxLight::eQuadratic:
      decay = 2;
      AddMessage(u"  * Light Decay: Quadratic");
      break;
    case FbxLight::eCubic:
      // Cubic shares the value 2 with quadratic, so after the import the log alone tells them
      // apart.
      decay = 2;
      AddMessage(u"  * Light Decay: Cubic");
      break;
    default:
      break;
  }

  NodeLight* result = NodeLight::Create(document);
  DataContainer* common = result ? result->GetAttributes() : nullptr;
  DataContainer* attributes = result ? result->GetLevel2Attributes() : nullptr;
  // A light that lacks one of the two groups is returned as created, with none of the file's
  // values; a null result leaves here too.
  if (!common || !attributes) return result;
  common->SetBool(Node::kVisibleRendererId, light->CastLight.Get());
  attributes->SetInt32(NodeLight::kTypeId, type);
  attributes->SetInt32(NodeLight::kDecayTypeId, decay);
  attributes->SetBool(NodeLight::kEnableShadowsId, light->CastShadows.Get());
  const FbxDouble3 color = light->Color.Get();
  attributes->SetColor(NodeLight::kLightColorId, Color{color[0], color[1], color[2], 1.0});
  // The export writes the intensity eight times over; reading it back divided keeps a
  // light's intensity through a round trip.
  attributes->SetFloat64(NodeLight::kIntensityId, light->Intensity.Get() / kFileIntensityFactor);
  attributes->SetFloat64(NodeLight::kConeAngleId, light->InnerAngle.Get());
  attributes->SetFloat64(NodeLight::kPenumbraAngleId, light->OuterAngle.Get());
  return result;
}

NodeCamera* ImportFBX::ConvertCamera(Document* document, FbxCamera* camera, const String& nodeName, FbxNode* target) {
  if (!document || !camera) return nullptr;
  AddMessage(String(u"  * Camera Name: ") + nodeName);
  // Null tells the caller that no camera was made. If the node's record then holds no camera
  // either, AddCameraTarget finds no owner and adds no constraint.
  if (camera->ProjectionType.Get() != FbxCamera::ePerspective) {
    AddMessage(u"  * Camera Projection: Orthogonal");
    return nullptr;
  }
  AddMessage(u"  * Camera Projection: Perspective");

  const FbxDouble3 position = camera->Position.Get();
  AddMessage(String(u"  * Camera Origin: ") + String::FromVector(ToVector(position), 3));
  // The target serves the log here; the constraint that follows it is made by AddCameraTarget.
  if (target) {
    AddMessage(String(u"  * Camera Target Node: ") + FromUtf8(target->GetName()));
  } else {
    AddMessage(String(u"  * Camera Default Target: ") + String::FromVector(ToVector(camera->InterestPosition.Get()), 3));
  }
  AddMessage(String(u"  * Camera Roll: ") + String::FromDouble(camera->Roll.Get(), 3, 2));

  NodeCamera* result = NodeCamera::Create(document);
  if (!result) return nullptr;
  if (DataContainer* xform = result->GetXFormAttributes()) {
    xform->SetVector(Node::kTranslationId, ToPoint(FbxVector4(position[0], position[1], position[2], 1.0)));
  }
  // World matrices build on the local ones, so the local update comes first, and both come after
  // the translation is written.
  result->UpdateLocalMatrices();
  result->UpdateWorldMatrices();
  // A later camera overwrites the id of an earlier one, so the first view ends up with the
  // perspective camera converted last.
  if (CustomDataView* view = document->GetView(0)) {
    if (DataContainer* attributes = view->GetAttributes()) {
      attributes->SetInt32(CustomDataView::kCameraId, result->GetObjectId());
    }
  }
  return result;
}

NodeJoint* ImportFBX::ConvertSkeleton(Document* document, FbxNode* node) {
  const FbxSkeleton* skeleton = node ? node->GetSkeleton() : nullptr;
  if (!document || !skeleton) return nullptr;
  NodeJoint* joint = NodeJoint::CreateAndInit(document);
  DataContainer* common = joint ? joint->GetAttributes() : nullptr;
  DataContainer* attributes = joint ? joint->GetLevel2Attributes() : nullptr;
  if (!common || !attributes) return joint;
  joint->SetExpanded(false);

  // Every skeleton of the layer carries a type, the root's by default.
  const std::int32_t type = skeleton->GetSkeletonType();
  const FbxColor color = skeleton->GetLimbNodeColor();
  std::int32_t role = type;
  // The place in the hierarchy outranks the stored type: a limb node without children becomes an
  // effector and gets role 2. The root test comes first, so a root without children stays a root.
  if (skeleton->IsSkeletonRoot()) {
    role = FbxSkeleton::eRoot;
  } else if (node->GetChildCount() == 0) {
    role = FbxSkeleton::eEffector;
  }

  // Defaults for joints below the root; the root case overwrites both. A type the switch does not
  // know keeps them and gets no role.
  attributes->SetInt32(kJointBoneId, 1);
  attributes->SetInt32(kJointSymbolId, 1);
  switch (role) {
    case FbxSkeleton::eRoot:
      attributes->SetInt32(kJointRoleId, 0);
      attributes->SetInt32(kJointBoneId, 2);
      attributes->SetInt32(kJointSymbolId, 0);
      break;
    case FbxSkeleton::eLimb:
    case FbxSkeleton::eLimbNode:
      attributes->SetInt32(kJointRoleId, 1);
      break;
    case FbxSkeleton::eEffector:
      attributes->SetInt32(kJointRoleId, 2);
      break;
    default:
      break;
  }
  common->SetColor(Node::kColorId, Color{color.mRed, color.mGreen, color.mBlue, 1.0});
  return joint;
}

void ImportFBX::AddCameraTarget(Document* document, FbxCamera* camera, const String& nodeName, FbxNode* target) {
  if (!document || !camera || !document->GetClassLibrary()) return;
  // For a camera wrapped in a group this leads to the camera, so the constraint is hung there and
  // not on the group that also holds the children.
  Node* owner = MemberOfFamily(FindImported(document, camera->GetNode(), nodeName), kCameraFamily);
  if (!owner) return;
  NodeConstraintNodeDirection* constraint = AddDirectionConstraint(document, owner);
  if (!constraint) return;

  BaseClass* aim = target ? FindImported(document, target, FromUtf8(target->GetName())) : nullptr;
  // Without a target node, or with one that produced no object, a handle is made to aim at. It
  // hangs under the scene root, so its translation can come from the global point of
  // DefaultTarget. It joins the library first, because AimAt refers to it by object id.
  if (!aim) {
    Node* handle = NodeCompoundHandle::Create(document);
    if (!handle) return;
    document->GetClassLibrary()->AddObject(handle, nullptr);
    if (Node* root = Node::FromObject(document->GetRootNode())) Node::AddChild(root, handle, nullptr);
    if (DataContainer* xform = handle->GetXFormAttributes()) {
      xform->SetVector(Node::kTranslationId, ToPoint(DefaultTarget(*camera, scene)));
    }
    aim = handle;
  }
  AimAt(document, constraint, aim);
}

void ImportFBX::AddLightTarget(Document* document, const String& nodeName, FbxNode* target) {
  if (!document || !document->GetClassLibrary()) return;
  Node* owner = MemberOfFamily(document->GetClassLibrary()->FindObjectByName(nodeName), kLightFamily);
  if (!owner) return;
  NodeConstraintNodeDirection* constraint = AddDirectionConstraint(document, owner);
  // Unlike a camera, a light gets no handle in place of a missing target node; its constraint is
  // then left without a link target.
  if (!constraint || !target) return;
  AimAt(document, constraint, FindImported(document, target, FromUtf8(target->GetName())));
}

}  // namespace QEL
