// The FBX import of lights, cameras and skeletons, and the aim constraints of the second pass,
// from scenes built in memory with the FBX layer.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "application/DocumentScene.h"
#include "application/Library.h"
#include "application/exchange/fbx/ExportFBX.h"
#include "application/exchange/fbx/ImportFBX.h"
#include "library/core/Color.h"
#include "library/data/ClassLibrary.h"
#include "library/data/CustomDataView.h"
#include "library/data/DataContainer.h"
#include "library/data/Link.h"
#include "library/nodes/Node.h"
#include "library/nodes/NodeGroup.h"
#include "library/nodes/objects/NodeCamera.h"
#include "library/nodes/objects/NodeJoint.h"
#include "library/nodes/objects/NodeLight.h"
#include "platform/fbx/FbxSdk.h"
#include "platform/win32/ui/VirtualScreen.h"
#include "support/ConfigFolder.h"

namespace QEL {
namespace {

namespace fs = std::filesystem;

// Runs the importer inside a started Library, because cameras change the document's view and the
// second pass searches its objects. Tests convert FBX attributes, put the results into the
// document with Place, tie them to their FBX nodes with Record and then call AddCameraTarget or
// AddLightTarget.
class FbxImportObjects : public ::testing::Test {
 protected:
  void SetUp() override {
    VirtualScreen::Reset();
    // The fresh configuration folder has to be in place before the library starts up.
    folder = test::UseFreshConfigFolder("vantor-fbx-import-objects");
    ASSERT_TRUE(library.Startup(nullptr));
    manager = FbxManager::Create();
    scene = FbxScene::Create(manager, "");
    // A file position of 100 becomes 1.0 in the document, so a missed scale is easy to see.
    importer.scale = 0.01;
  }
  void TearDown() override {
    // Destroying the manager also frees the scene with its nodes and attributes, which is why no
    // test frees them itself.
    manager->Destroy();
    // The tests add objects to the document, so its modified flag is cleared before the shutdown.
    // The folder is removed after the library has finished.
    Scene().SetModified(false);
    library.Shutdown();
    fs::remove_all(folder);
  }

  // The document that the library holds as current. The cast is unchecked, so this is valid
  // between Startup and Shutdown while that document is a DocumentScene.
  DocumentScene& Scene() { return *static_cast<DocumentScene*>(library.currentDocument); }
  ClassLibrary& Objects() { return *Scene().GetClassLibrary(); }
  Node* Root() { return Node::FromObject(Scene().GetRootNode()); }

  std::vector<std::string> Log() const {
    std::vector<std::string> lines;
    for (std::int32_t i = 0; i < importer.GetMessageCount(); ++i) lines.push_back(importer.GetMessage(i).ToUtf8());
    return lines;
  }

  FbxNode* MakeNode(const char* name, FbxNodeAttribute* attribute = nullptr, FbxNode* parent = nullptr) {
    FbxNode* node = FbxNode::Create(scene, name);
    if (attribute) node->SetNodeAttribute(attribute);
    (parent ? parent : scene->GetRootNode())->AddChild(node);
    return node;
  }

  // What a build does with a converted object before the second pass.
  Node* Place(Node* node, const char16_t* name, Node* parent = nullptr) {
    node->SetName(String(name));
    // Conversion leaves the object out of the store. It has to be added here before a search by id
    // can find it.
    Objects().AddObject(node, nullptr);
    Node::AddChild(parent ? parent : Root(), node, nullptr);
    return node;
  }

  // Ties an FBX node to its converted object through the node's user data, keyed by the node's
  // unique id, where the second pass looks it up. A null object is a meaningful value: the node
  // was visited but nothing was made for it.
  ImportFBXRecord* Record(FbxNode* node, BaseClass* object) {
    records.push_back(std::make_unique<ImportFBXRecord>());
    records.back()->object = object;
    node->SetUserDataPtr(node->GetUniqueID(), records.back().get());
    return records.back().get();
  }

  // The owner's one tag when it is a direction constraint.
  static const Node* ConstraintOf(const Node* owner) {
    // Exactly one tag is required, so a constraint added twice gives null and fails the test just
    // as a missing one does.
    const Node* tag = owner->GetTagCount() == 1 ? owner->GetTag(0) : nullptr;
    return tag && tag->GetClassId() == 0x1915 ? tag : nullptr;
  }

  // Returns null both without a constraint and with a constraint whose link has no target. Tests
  // that must tell these apart call ConstraintOf as well.
  const BaseClass* AimOf(const Node* owner) {
    const Node* constraint = ConstraintOf(owner);
    const Link* link = constraint ? constraint->GetLevel3Attributes()->GetLink(0x4000) : nullptr;
    return link ? link->GetTarget(&Scene()) : nullptr;
  }

  // The id of the camera that the first view looks through, which ConvertCamera changes.
  std::int32_t ViewCamera() { return Scene().GetView(0)->GetAttributes()->GetInt32(CustomDataView::kCameraId); }

  fs::path folder;
  Library library;
  FbxManager* manager = nullptr;
  FbxScene* scene = nullptr;
  ImportFBX importer;
  // Held by pointer so that a growing vector does not move a record whose address an FBX node
  // already stores.
  std::vector<std::unique_ptr<ImportFBXRecord>> records;
};

TEST_F(FbxImportObjects, LightTypesAndDecaysMapToTheLightsValuesWithTheirLines) {
  struct Case {
    // Plain integers, so that the table can hold the decay 7, which is no enumerator.
    int type;
    int decay;
    std::int32_t lightType;
    std::int32_t decayType;
    // Null means that the importer writes no such line.
    const char* typeLine;
    const char* decayLine;
  };
  // Point, spot and directional become 1, 2 and 3, while area and volume fall back to 0 without a
  // type line. Cubic decay shares the value 2 with quadratic but keeps its own wording in the log.
  // The unknown decay 7 gives 0 and no line.
  const Case cases[] = {
      {FbxLight::ePoint, FbxLight::eNone, 1, 0, "  * Light Type: Point", "  * Light Decay: Node"},
      {FbxLight::eDirectional, FbxLight::eLinear, 3, 1, "  * Light Type: Directional", "  * Light Decay: Linear"},
      {FbxLight::eSpot, FbxLight::eQuadratic, 2, 2, "  * Light Type: Spot", "  * Light Decay: Quadratic"},
      {FbxLight::eSpot, FbxLight::eCubic, 2, 2, "  * Light Type: Spot", "  * Light Decay: Cubic"},
      {FbxLight::eArea, 7, 0, 0, nullptr, nullptr},
      {FbxLight::eVolume, FbxLight::eLinear, 0, 1, nullptr, "  * Light Decay: Linear"},
  };
  for (const Case& c : cases) {
    importer.log.DeleteAll();
    FbxLight* light = FbxLight::Create(scene, "");
    light->LightType.Set(static_cast<FbxLight::EType>(c.type));
    light->DecayType.Set(static_cast<FbxLight::EDecayType>(c.decay));
    NodeLight* result = importer.ConvertLight(&Scene(), light, u"Lamp");
    ASSERT_NE(result, nullptr) << c.type;
    EXPECT_EQ(result->GetLevel2Attributes()->GetInt32(0x3000), c.lightType) << c.type;
    EXPECT_EQ(result->GetLevel2Attributes()->GetInt32(0x3100), c.decayType) << c.decay;
    std::vector<std::string> expected{"  * Light Name: Lamp"};
    if (c.typeLine) expected.push_back(c.typeLine);
    if (c.decayLine) expected.push_back(c.decayLine);
    EXPECT_EQ(Log(), expected) << c.type << " " << c.decay;
    // The light was not put into the document's store, so the test has to destroy it.
    result->Destroy(nullptr);
  }
}

TEST_F(FbxImportObjects, LightKeepsShadowsColourIntensityConeAndRendererVisibility) {
  struct Case {
    bool castLight;
    bool castShadows;
  };
  // The two flags are opposite in both cases, so mixing them up would fail.
  for (const Case c : {Case{false, true}, Case{true, false}}) {
    FbxLight* light = FbxLight::Create(scene, "");
    light->LightType.Set(FbxLight::eSpot);
    light->CastLight.Set(c.castLight);
    light->CastShadows.Set(c.castShadows);
    light->Color.Set(FbxDouble3(0.25, 0.5, 0.75));
    light->Intensity.Set(250.0);
    light->InnerAngle.Set(20.0);
    light->OuterAngle.Set(40.0);
    NodeLight* result = importer.ConvertLight(&Scene(), light, u"Spot");
    ASSERT_NE(result, nullptr);
    const DataContainer* a = result->GetLevel2Attributes();
    // CastLight ends up as the node's general visibility in the renderer, CastShadows in the
    // light's own attributes.
    EXPECT_EQ(result->GetAttributes()->GetBool(Node::kVisibleRendererId), c.castLight);
    EXPECT_EQ(a->GetBool(0x3040), c.castShadows);
    const Color& color = a->GetColor(0x3010);
    EXPECT_DOUBLE_EQ(color.red, 0.25);
    EXPECT_DOUBLE_EQ(color.green, 0.5);
    EXPECT_DOUBLE_EQ(color.blue, 0.75);
    // The file's colour has three components, and alpha is filled in as 1.
    EXPECT_DOUBLE_EQ(color.alpha, 1.0);
    // The stored intensity is the file's value divided by kFileIntensityFactor, so multiplying
    // must give back 250.
    EXPECT_DOUBLE_EQ(a->GetFloat64(0x3110) * kFileIntensityFactor, 250.0);
    EXPECT_DOUBLE_EQ(a->GetFloat64(0x3200), 20.0);
    EXPECT_DOUBLE_EQ(a->GetFloat64(0x3210), 40.0);
    // The converter hands over a light that is not yet in the store; adding it is left to the
    // caller.
    EXPECT_EQ(Objects().FindObject(result->GetObjectId()), nullptr);
    result->Destroy(nullptr);
  }
}

TEST_F(FbxImportObjects, PerspectiveCameraIsPlacedLoggedAndBecomesTheFirstViewsCamera) {
  FbxCamera* first = FbxCamera::Create(scene, "");
  first->Position.Set(FbxDouble3(100.0, 200.0, 300.0));
  first->InterestPosition.Set(FbxDouble3(1.0, 2.0, 3.0));
  first->Roll.Set(5.5);
  NodeCamera* camera = importer.ConvertCamera(&Scene(), first, u"Eye", nullptr);
  ASSERT_NE(camera, nullptr);
  // (100, 200, 300) times 0.01 is (1, 2, 3), and the change of handedness negates z.
  const Vector t = camera->GetXFormAttributes()->GetVector(Node::kTranslationId);
  EXPECT_NEAR(t.x, 1.0, 1e-12);
  EXPECT_NEAR(t.y, 2.0, 1e-12);
  EXPECT_NEAR(t.z, -3.0, 1e-12);
  // The local matrix must already agree with the translation attribute, without a separate update
  // by the caller.
  EXPECT_NEAR(camera->GetLocalMatrix().m[2][3], -3.0, 1e-12);
  EXPECT_EQ(ViewCamera(), camera->GetObjectId());
  const std::vector<std::string> lines = Log();
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], "  * Camera Name: Eye");
  EXPECT_EQ(lines[1], "  * Camera Projection: Perspective");
  // The log shows the file's own numbers, before the scale and the negated z.
  EXPECT_EQ(lines[2], "  * Camera Origin: " + String::FromVector(Vector{100, 200, 300, 1}, 3).ToUtf8());
  EXPECT_EQ(lines[3], "  * Camera Default Target: " + String::FromVector(Vector{1, 2, 3, 1}, 3).ToUtf8());
  EXPECT_EQ(lines[4], "  * Camera Roll: " + String::FromDouble(5.5, 3, 2).ToUtf8());

  // Clearing the log makes index 3 below count from the second camera's first line.
  importer.log.DeleteAll();
  FbxNode* target = MakeNode("Focus");
  NodeCamera* second = importer.ConvertCamera(&Scene(), FbxCamera::Create(scene, ""), u"Eye 2", target);
  ASSERT_NE(second, nullptr);
  // A later camera takes the view over from an earlier one, so the last one converted stays in it.
  EXPECT_EQ(ViewCamera(), second->GetObjectId());
  // With a target node, its name takes the place of the default target's coordinates in the fourth
  // line.
  EXPECT_EQ(Log()[3], "  * Camera Target Node: Focus");
  camera->Destroy(nullptr);
  second->Destroy(nullptr);
}

TEST_F(FbxImportObjects, OrthographicCameraGivesNothingAndLeavesTheViewAlone) {
  const std::int32_t before = ViewCamera();
  FbxCamera* camera = FbxCamera::Create(scene, "");
  camera->ProjectionType.Set(FbxCamera::eOrthogonal);
  EXPECT_EQ(importer.ConvertCamera(&Scene(), camera, u"Top", nullptr), nullptr);
  // The projection is logged before the camera is refused, so the log explains why it is absent.
  // Position, target and roll lines do not follow.
  EXPECT_EQ(Log(), (std::vector<std::string>{"  * Camera Name: Top", "  * Camera Projection: Orthogonal"}));
  EXPECT_EQ(ViewCamera(), before);
}

TEST_F(FbxImportObjects, SkeletonRolesComeFromTheRootTheTypeAndTheLastJoint) {
  struct Case {
    FbxSkeleton::EType type;
    bool hasChild;
    // The values expected in 0x3000, 0x3100 and 0x3200, in this order.
    std::int32_t role, bone, symbol;
  };
  // A root gets 0, 2, 0 with or without children. A limb node gets role 1 while it has a child and
  // role 2 as the last of its chain. An effector gets role 2 even with a child below it.
  const Case cases[] = {
      {FbxSkeleton::eRoot, true, 0, 2, 0},     {FbxSkeleton::eRoot, false, 0, 2, 0},
      {FbxSkeleton::eLimb, true, 1, 1, 1},     {FbxSkeleton::eLimbNode, true, 1, 1, 1},
      {FbxSkeleton::eLimbNode, false, 2, 1, 1}, {FbxSkeleton::eEffector, true, 2, 1, 1},
  };
  for (const Case& c : cases) {
    FbxSkeleton* skeleton = FbxSkeleton::Create(scene, "");
    skeleton->SetSkeletonType(c.type);
    skeleton->SetLimbNodeColor(FbxColor(0.1, 0.2, 0.3));
    FbxNode* node = MakeNode("Bone", skeleton);
    // The child carries no skeleton attribute, so a plain node is enough to keep a limb from being
    // the last joint.
    if (c.hasChild) MakeNode("Child", nullptr, node);
    NodeJoint* joint = importer.ConvertSkeleton(&Scene(), node);
    ASSERT_NE(joint, nullptr);
    const DataContainer* a = joint->GetLevel2Attributes();
    EXPECT_EQ(a->GetInt32(0x3000), c.role) << c.type << " " << c.hasChild;
    EXPECT_EQ(a->GetInt32(0x3100), c.bone) << c.type << " " << c.hasChild;
    EXPECT_EQ(a->GetInt32(0x3200), c.symbol) << c.type << " " << c.hasChild;
    const Color& color = joint->GetAttributes()->GetColor(Node::kColorId);
    EXPECT_DOUBLE_EQ(color.red, 0.1);
    EXPECT_DOUBLE_EQ(color.green, 0.2);
    EXPECT_DOUBLE_EQ(color.blue, 0.3);
    EXPECT_DOUBLE_EQ(color.alpha, 1.0);
    EXPECT_FALSE(joint->GetAttributes()->GetBool(0x2300));
    joint->Destroy(nullptr);
  }
  EXPECT_EQ(importer.GetMessageCount(), 0);
  // A node without a skeleton attribute gives no joint.
  EXPECT_EQ(importer.ConvertSkeleton(&Scene(), MakeNode("Plain")), nullptr);
}

TEST_F(FbxImportObjects, CameraAimsAtItsTargetsObjectOrAtANewHandleAtItsDefaultTarget) {
  FbxCamera* withTarget = FbxCamera::Create(scene, "");
  FbxNode* cameraNode = MakeNode("Cam", withTarget);
  FbxNode* targetNode = MakeNode("Aim");
  Node* camera = Place(importer.ConvertCamera(&Scene(), withTarget, u"Cam", targetNode), u"Cam");
  Node* aim = Place(NodeGroup::Create(&Scene()), u"Aim");
  // Both ends are recorded before the second pass, which goes from the FBX nodes to the document's
  // objects.
  Record(cameraNode, camera);
  Record(targetNode, aim);
  importer.AddCameraTarget(&Scene(), withTarget, u"Cam", targetNode);
  EXPECT_EQ(AimOf(camera), aim);

  // A target whose name matches nothing, and no target at all, both aim at a handle.
  for (const bool named : {true, false}) {
    FbxCamera* free = FbxCamera::Create(scene, "");
    free->InterestPosition.Set(FbxDouble3(100.0, 0.0, 50.0));
    FbxNode* node = MakeNode("Free", free);
    // This node gets neither a record nor an object of its name, so the search for it comes up
    // empty.
    FbxNode* nowhere = named ? MakeNode("Nowhere") : nullptr;
    Node* own = Place(importer.ConvertCamera(&Scene(), free, u"Free", nowhere), u"Free");
    Record(node, own);
    // The count taken before the call is also the index at which the new handle must appear.
    const std::int32_t children = Root()->GetChildCount();
    importer.AddCameraTarget(&Scene(), free, u"Free", nowhere);
    ASSERT_EQ(Root()->GetChildCount(), children + 1) << named;
    const Node* handle = Root()->GetChild(children);
    EXPECT_EQ(handle->GetClassId(), 0x1B10);
    // The handle must be in the store as well as in the tree, or the constraint's link could not
    // be relied on to find it by id.
    EXPECT_EQ(Objects().FindObject(handle->GetObjectId()), handle);
    EXPECT_EQ(AimOf(own), handle) << named;
    // The default target (100, 0, 50) is scaled by 0.01 and mirrored in z, which gives (1, 0,
    // -0.5).
    const Vector at = handle->GetXFormAttributes()->GetVector(Node::kTranslationId);
    EXPECT_NEAR(at.x, 1.0, 1e-12);
    EXPECT_NEAR(at.y, 0.0, 1e-12);
    EXPECT_NEAR(at.z, -0.5, 1e-12);
    EXPECT_DOUBLE_EQ(at.w, 1.0);
  }
}

TEST_F(FbxImportObjects, CameraTargetFindsTheImportedCameraBeforeAnOlderOneOfItsName) {
  // The older pair is placed first under the same names, so a search by name alone would be able
  // to pick the wrong objects.
  Node* older = Place(NodeCamera::Create(&Scene()), u"Cam");
  Node* olderAim = Place(NodeGroup::Create(&Scene()), u"Aim");
  FbxCamera* attribute = FbxCamera::Create(scene, "");
  FbxNode* node = MakeNode("Cam", attribute);
  FbxNode* target = MakeNode("Aim");
  Node* imported = Place(importer.ConvertCamera(&Scene(), attribute, u"Cam", target), u"Cam");
  Node* importedAim = Place(NodeGroup::Create(&Scene()), u"Aim");
  // The records are what tells the imported camera and aim from their older namesakes.
  Record(node, imported);
  Record(target, importedAim);
  importer.AddCameraTarget(&Scene(), attribute, u"Cam", target);
  EXPECT_EQ(older->GetTagCount(), 0);
  EXPECT_EQ(AimOf(imported), importedAim);
  EXPECT_NE(AimOf(imported), olderAim);

  // A camera with child nodes sits first in a group of its name that holds its transform.
  FbxCamera* wrappedAttribute = FbxCamera::Create(scene, "");
  FbxNode* wrappedNode = MakeNode("Rig", wrappedAttribute);
  Node* group = Place(NodeGroup::Create(&Scene()), u"Rig");
  Node* wrapped = Place(importer.ConvertCamera(&Scene(), wrappedAttribute, u"Rig", target), u"Rig", group);
  // The record points at the group, not the camera, so the importer has to step down to the camera
  // inside it. The constraint belongs on that camera, and the group must stay without tags.
  Record(wrappedNode, group);
  importer.AddCameraTarget(&Scene(), wrappedAttribute, u"Rig", target);
  EXPECT_EQ(group->GetTagCount(), 0);
  EXPECT_EQ(AimOf(wrapped), importedAim);
}

TEST_F(FbxImportObjects, CameraTargetWithoutACameraOfTheNameAddsNothing) {
  FbxCamera* attribute = FbxCamera::Create(scene, "");
  MakeNode("Ghost", attribute);
  // The name Ghost does exist in the document, but on a group with no camera in it.
  Place(NodeGroup::Create(&Scene()), u"Ghost");
  // Counted after the group is placed, so a handle or constraint left behind by either call would
  // show up.
  const std::int32_t objects = Objects().GetObjectCount();
  importer.AddCameraTarget(&Scene(), attribute, u"Ghost", nullptr);
  importer.AddCameraTarget(&Scene(), attribute, u"Missing", nullptr);
  EXPECT_EQ(Objects().GetObjectCount(), objects);

  // A camera node the build visited but made nothing for is not stood in for by name.
  FbxCamera* skipped = FbxCamera::Create(scene, "");
  FbxNode* skippedNode = MakeNode("Old", skipped);
  Node* old = Place(NodeCamera::Create(&Scene()), u"Old");
  // A record with a null object differs from having no record: it rules out the search by name,
  // which would otherwise reach the older camera.
  Record(skippedNode, nullptr);
  importer.AddCameraTarget(&Scene(), skipped, u"Old", nullptr);
  EXPECT_EQ(old->GetTagCount(), 0);
}

TEST_F(FbxImportObjects, LightGetsADirectionConstraintAimedAtItsTargetWhenOneIsFound) {
  struct Case {
    const char16_t* light;
    const char* target;
    bool targetExists;
  };
  // The constraint is added in all three cases, but its link is set just for the target that
  // exists. Unlike a camera, a light gets no handle to aim at instead. The light names differ so
  // that each search finds the light of its own case.
  for (const Case c : {Case{u"Found", "Goal", true}, Case{u"Unmatched", "Nothing", false}, Case{u"Lone", nullptr, false}}) {
    FbxLight* attribute = FbxLight::Create(scene, "");
    Node* light = Place(importer.ConvertLight(&Scene(), attribute, c.light), c.light);
    FbxNode* target = c.target ? MakeNode(c.target) : nullptr;
    // Nothing is recorded for lights here, so the goal has to be found by the name it shares with
    // the FBX node.
    Node* goal = c.targetExists ? Place(NodeGroup::Create(&Scene()), u"Goal") : nullptr;
    importer.AddLightTarget(&Scene(), c.light, target);
    EXPECT_NE(ConstraintOf(light), nullptr) << String(c.light).ToUtf8();
    // Where no goal was placed, both sides are null, which means a constraint without a target.
    EXPECT_EQ(AimOf(light), goal) << String(c.light).ToUtf8();
  }

  // A light with child nodes sits first in a group of its name, which the name finds first.
  Node* group = Place(NodeGroup::Create(&Scene()), u"Wrapped");
  Node* wrapped = Place(importer.ConvertLight(&Scene(), FbxLight::Create(scene, ""), u"Wrapped"), u"Wrapped", group);
  importer.AddLightTarget(&Scene(), u"Wrapped", nullptr);
  EXPECT_EQ(group->GetTagCount(), 0);
  EXPECT_NE(ConstraintOf(wrapped), nullptr);

  // Counted before the camera is placed, so the one extra object expected below is that camera. A
  // camera of the right name is not accepted as a light, and an unknown name adds nothing.
  const std::int32_t objects = Objects().GetObjectCount();
  Place(NodeCamera::Create(&Scene()), u"NotALight");
  importer.AddLightTarget(&Scene(), u"NotALight", nullptr);
  importer.AddLightTarget(&Scene(), u"NoSuchLight", nullptr);
  EXPECT_EQ(Objects().GetObjectCount(), objects + 1);
}

}  // namespace
}  // namespace QEL
