// A scene written by the FBX export and read back by the FBX import into a new document:
// the objects come back where they were, with the same surface.
#include <assimp/Exporter.hpp>
#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "application/DocumentScene.h"
#include "application/Library.h"
#include "application/ObjectCreation.h"
#include "application/exchange/fbx/ExportFBX.h"
#include "application/exchange/fbx/ImportFBX.h"
#include "library/data/ClassLibrary.h"
#include "library/data/DataContainer.h"
#include "library/geometry/CustomDataSurfacePoly.h"
#include "library/geometry/NodeSurface.h"
#include "library/data/Link.h"
#include "library/nodes/Node.h"
#include "library/nodes/constraints/NodeConstraintNodeDirection.h"
#include "library/nodes/modifiers/NodeModifierSkin.h"
#include "library/nodes/objects/NodeCamera.h"
#include "library/nodes/objects/NodeJoint.h"
#include "library/nodes/objects/NodeLight.h"
#include "library/geometry/NodeSurfacePolyEdit.h"
#include "platform/fbx/FbxSdk.h"
#include "platform/win32/ui/VirtualScreen.h"
#include "support/ConfigFolder.h"

namespace QEL {
namespace {

namespace fs = std::filesystem;

// Runs a scene through an FBX file and checks what comes back. A test puts a file at the fixture's
// path, through the program's own export, the FBX SDK or Assimp, then sets the importer's options
// and scale, calls ImportFile and checks its counters. BuildScene then turns what was read into
// nodes, which the test finds by name or type in the current document. The library must be started
// before any of this and is shut down after the importer has let go of the file.
class FbxRoundTrip : public ::testing::Test {
 protected:
  void SetUp() override {
    VirtualScreen::Reset();
    folder = test::UseFreshConfigFolder("vantor-fbx-round-trip");
    ASSERT_TRUE(library.Startup(nullptr));
    path = (folder / "scene.fbx").string();
  }
  // Release comes before Shutdown because the importer is a member and would otherwise outlive the
  // library's shutdown. Clearing the modified flag on each open document, those made by an import
  // included, means Shutdown meets none marked as changed.
  void TearDown() override {
    importer.Release();
    for (auto* node = library.documents.GetHead(); node; node = node->next) {
      static_cast<DocumentScene*>(node->item)->SetModified(false);
    }
    library.Shutdown();
    fs::remove_all(folder);
  }

  // Looked up afresh on each call because BuildScene can change the current document; a reference
  // kept from before it would still mean the old one.
  DocumentScene& Scene() { return *static_cast<DocumentScene*>(library.currentDocument); }

  // Searches depth first and tests a node before its children, so the outermost of two nodes with
  // one name wins. A null node gives null.
  static Node* Find(Node* node, const String& name) {
    if (!node) return nullptr;
    if (node->GetName() == name) return node;
    for (std::int32_t i = 0; i < node->GetChildCount(); ++i) {
      if (Node* found = Find(node->GetChild(i), name)) return found;
    }
    return nullptr;
  }
  // The world positions of the surface's points, in order.
  static std::vector<Vector> WorldPoints(Node* node) {
    std::vector<Vector> points;
    const auto* mesh = dynamic_cast<CustomDataSurfacePoly*>(node->GetLevel2Attributes()->GetCustomData(NodeSurface::kGeometryId));
    // A node without a polygon mesh gives an empty list, which the caller has to tell apart from a
    // real match.
    if (!mesh) return points;
    const Matrix world = node->GetWorldMatrix();
    const SurfaceChannel* positions = mesh->GetChannel(CustomDataSurfacePoly::SlotPositions);
    for (std::int32_t i = 0; i < positions->values.GetCount(); ++i) {
      Vector point;
      Vector local = positions->values[i];
      // With w at 1 the matrix's translation applies to the point; with w at 0 only rotation and
      // scale would.
      local.w = 1.0;
      Matrix::TransformVector(point, world, local);
      points.push_back(point);
    }
    return points;
  }

  fs::path folder;
  std::string path;
  Library library;
  ImportFBX importer;
};

TEST_F(FbxRoundTrip, AnExportedCubeComesBackInPlaceInANewDocument) {
  Node* cube = Node::FromObject(CreateObjectByCommand(0x1211, -1, true));
  ASSERT_NE(cube, nullptr);
  // The values differ on each axis and two axes are turned, so a swapped axis, a lost sign or a
  // changed rotation order would move the points.
  cube->GetXFormAttributes()->SetVector(Node::kTranslationId, Vector{0.5, 0.25, -0.75, 1.0});
  cube->GetXFormAttributes()->SetVector(Node::kRotationId, Vector{0.0, 30.0, 10.0, 0.0});
  cube->UpdateLocalMatrices();
  // WorldPoints reads the stored world matrix, so it has to be brought up to date after the local
  // one.
  cube->UpdateWorldMatrices();
  Node* light = Node::FromObject(CreateObjectByCommand(0x1292, -1, true));
  ASSERT_NE(light, nullptr);
  light->GetLevel2Attributes()->SetFloat64(NodeLight::kIntensityId, 1.5);
  const String lightName = light->GetName();
  Scene().FinishSceneEdit();
  const String name = cube->GetName();
  const std::vector<Vector> before = WorldPoints(cube);
  ASSERT_FALSE(before.empty());

  ExportFBX record;
  ASSERT_TRUE(record.ExportFile(String::FromUtf8(path.c_str())));
  // Kept to show below that BuildScene(false) made another document the current one.
  Document* exported = library.currentDocument;

  for (bool& option : importer.options) option = true;
  // Without welding the import leaves the number of points alone, which the size comparison below
  // relies on.
  importer.options[ImportFBX::kOptionWeld] = false;
  // The import multiplies lengths by this factor, so the cube keeps its size only if the file
  // holds them a hundred times larger.
  importer.scale = 0.01;
  ASSERT_TRUE(importer.ImportFile(String::FromUtf8(path.c_str())));
  EXPECT_EQ(importer.meshCount, 1);
  ASSERT_TRUE(importer.BuildScene(false));
  ASSERT_NE(library.currentDocument, exported);

  Node* root = Node::FromObject(Scene().GetRootNode());
  Node* group = Find(root, u"FBX Import");
  ASSERT_NE(group, nullptr);
  // The object comes back under the identifier form of its name, so the search converts the name
  // in the same way.
  Node* imported = Find(group, String::MakeIdentifier(name, true));
  ASSERT_NE(imported, nullptr);
  imported->UpdateWorldMatrices();
  const std::vector<Vector> after = WorldPoints(imported);
  ASSERT_EQ(after.size(), before.size());
  // The export may order the points its own way: every point must come back somewhere.
  for (const Vector& point : before) {
    // The 1e-6 allowed on each axis absorbs the rounding of the trip through scale and matrices.
    bool found = false;
    for (const Vector& candidate : after) {
      found = found || (std::abs(point.x - candidate.x) < 1e-6 && std::abs(point.y - candidate.y) < 1e-6 &&
                        std::abs(point.z - candidate.z) < 1e-6);
    }
    EXPECT_TRUE(found) << point.x << " " << point.y << " " << point.z;
  }
  Node* importedLight = Find(group, String::MakeIdentifier(lightName, true));
  ASSERT_NE(importedLight, nullptr);
  EXPECT_DOUBLE_EQ(importedLight->GetLevel2Attributes()->GetFloat64(NodeLight::kIntensityId), 1.5)
      << "a round trip keeps the light's intensity";
}


// A file with a skinned leg that has a child node, its two bones and a camera aimed at a
// null: the leg is wrapped in a group of its name, its skin reaches the joints made for the
// bones, and the camera's direction constraint aims at the object made for the null.
TEST_F(FbxRoundTrip, AFilesHierarchySkinAndCameraTargetAreBuiltAndLinked) {
  FbxManager* manager = FbxManager::Create();
  FbxScene* scene = FbxScene::Create(manager, "");
  FbxNode* root = scene->GetRootNode();
  // Makes a node under the given parent. A null attribute leaves a plain node, as for Foot.
  auto add = [&](FbxNode* parent, const char* name, FbxNodeAttribute* attribute) {
    FbxNode* node = FbxNode::Create(scene, name);
    if (attribute) node->SetNodeAttribute(attribute);
    parent->AddChild(node);
    return node;
  };
  FbxSkeleton* hipBone = FbxSkeleton::Create(scene, "");
  hipBone->SetSkeletonType(FbxSkeleton::eRoot);
  FbxNode* hip = add(root, "Hip", hipBone);
  FbxSkeleton* kneeBone = FbxSkeleton::Create(scene, "");
  kneeBone->SetSkeletonType(FbxSkeleton::eLimbNode);
  FbxNode* knee = add(hip, "Knee", kneeBone);
  knee->LclTranslation.Set(FbxDouble3(0.0, -50.0, 0.0));

  FbxMesh* mesh = FbxMesh::Create(scene, "");
  mesh->InitControlPoints(4);
  const FbxVector4 corners[4] = {{0, 0, 0}, {100, 0, 0}, {100, 100, 0}, {0, 100, 0}};
  for (int i = 0; i < 4; ++i) mesh->GetControlPoints()[i] = corners[i];
  // The three -1 values give the polygon no material, texture or group.
  mesh->BeginPolygon(-1, -1, -1, false);
  for (int i = 0; i < 4; ++i) mesh->AddPolygon(i);
  mesh->EndPolygon();
  FbxSkin* skin = FbxSkin::Create(scene, "");
  for (FbxNode* bone : {hip, knee}) {
    FbxCluster* cluster = FbxCluster::Create(scene, "");
    cluster->SetLink(bone);
    // Hip moves point 0 and Knee point 2, each with full weight; points 1 and 3 belong to no bone.
    // The order of the clusters is the order of the joint indices checked at the end.
    cluster->AddControlPointIndex(bone == hip ? 0 : 2, 1.0);
    skin->AddCluster(cluster);
  }
  mesh->AddDeformer(skin);
  FbxNode* leg = add(root, "Leg", mesh);
  add(leg, "Foot", nullptr);

  FbxNode* aim = add(root, "Aim", FbxNull::Create(scene, ""));
  FbxNode* camera = add(root, "Cam", FbxCamera::Create(scene, ""));
  camera->SetTarget(aim);

  FbxExporter* exporter = FbxExporter::Create(manager, "");
  ASSERT_TRUE(exporter->Initialize(path.c_str()));
  ASSERT_TRUE(exporter->Export(scene));
  // The scene, its nodes and the exporter go with the manager, so the pointers above are dead from
  // here on and the import has only the file to work from.
  manager->Destroy();

  for (bool& option : importer.options) option = true;
  importer.options[ImportFBX::kOptionWeld] = false;
  importer.scale = 0.01;
  ASSERT_TRUE(importer.ImportFile(String::FromUtf8(path.c_str())));
  EXPECT_EQ(importer.skeletonCount, 2);
  ASSERT_TRUE(importer.BuildScene(true));

  Node* group = Find(Node::FromObject(Scene().GetRootNode()), u"FBX Import");
  ASSERT_NE(group, nullptr);
  // The wrapping group and the surface inside it are both called Leg; Find returns the group
  // because it tests parents first.
  Node* legGroup = Find(group, u"Leg");
  ASSERT_NE(legGroup, nullptr);
  // The mask keeps the high byte, so any class id from 0x1100 to 0x11FF passes.
  EXPECT_EQ(legGroup->GetClassId() & 0xFF00, 0x1100);
  ASSERT_EQ(legGroup->GetChildCount(), 2);
  auto* legSurface = dynamic_cast<NodeSurfacePolyEdit*>(legGroup->GetChild(0));
  ASSERT_NE(legSurface, nullptr);
  EXPECT_EQ(legSurface->GetName(), String(u"Leg"));
  EXPECT_EQ(legGroup->GetChild(1)->GetName(), String(u"Foot"));

  auto* hipJoint = dynamic_cast<NodeJoint*>(Find(group, u"Hip"));
  auto* kneeJoint = dynamic_cast<NodeJoint*>(Find(group, u"Knee"));
  // A missing name and a node of another type both end as null in the casts above, and both fail
  // here.
  ASSERT_TRUE(hipJoint && kneeJoint);
  NodeModifierSkin* skinModifier = nullptr;
  for (std::int32_t i = 0; i < legSurface->GetTagCount(); ++i) {
    if (auto* tag = dynamic_cast<NodeModifierSkin*>(legSurface->GetTag(i))) skinModifier = tag;
  }
  ASSERT_NE(skinModifier, nullptr);
  // Joint indices follow the clusters in the file: 0 is Hip, 1 is Knee.
  EXPECT_EQ(skinModifier->GetJoint(0), hipJoint);
  EXPECT_EQ(skinModifier->GetJoint(1), kneeJoint);

  auto* cameraNode = dynamic_cast<NodeCamera*>(Find(group, u"Cam"));
  ASSERT_NE(cameraNode, nullptr);
  NodeConstraintNodeDirection* direction = nullptr;
  for (std::int32_t i = 0; i < cameraNode->GetTagCount(); ++i) {
    if (auto* tag = dynamic_cast<NodeConstraintNodeDirection*>(cameraNode->GetTag(i))) direction = tag;
  }
  ASSERT_NE(direction, nullptr);
  const Link* link = direction->GetLevel3Attributes()->GetLink(0x4000);
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(link->GetTarget(&Scene()), Find(group, u"Aim"));
}

// Another program's file: Assimp's ASCII FBX writer, fed a pyramid read from OBJ text. Its
// square base and four sides come back as one editable surface of five points.
TEST_F(FbxRoundTrip, AnAsciiFileOfAnotherWriterImportsItsMesh) {
  const char obj[] =
      "o Pyramid\nv -1 0 -1\nv 1 0 -1\nv 1 0 1\nv -1 0 1\nv 0 2 0\n"
      "f 1 2 3 4\nf 1 5 2\nf 2 5 3\nf 3 5 4\nf 4 5 1\n";
  Assimp::Importer reader;
  // The length leaves out the terminating zero. The reader owns the returned scene and has to live
  // until the writer is done with it.
  const aiScene* source = reader.ReadFileFromMemory(obj, sizeof(obj) - 1, aiProcess_JoinIdenticalVertices, "obj");
  ASSERT_NE(source, nullptr) << reader.GetErrorString();
  Assimp::Exporter writer;
  ASSERT_EQ(writer.Export(source, "fbxa", path), aiReturn_SUCCESS) << writer.GetErrorString();

  for (bool& option : importer.options) option = true;
  importer.options[ImportFBX::kOptionWeld] = true;
  importer.scale = 0.01;
  ASSERT_TRUE(importer.ImportFile(String::FromUtf8(path.c_str())));
  EXPECT_EQ(importer.meshCount, 1);
  // The square base counts as two triangles and each of the four sides as one: 2 + 4 = 6.
  EXPECT_EQ(importer.triangleCount, 6);
  ASSERT_TRUE(importer.BuildScene(true));

  NodeSurfacePolyEdit* surface = nullptr;
  // The surface is looked for by type, since its name is left to the other writer. The stack
  // visits the last child first and the walk ends at the first editable surface.
  std::vector<Node*> pending{Node::FromObject(Scene().GetRootNode())};
  while (!pending.empty() && !surface) {
    Node* node = pending.back();
    pending.pop_back();
    surface = dynamic_cast<NodeSurfacePolyEdit*>(node);
    for (std::int32_t i = 0; node && i < node->GetChildCount(); ++i) pending.push_back(node->GetChild(i));
  }
  ASSERT_NE(surface, nullptr);
  const auto* mesh =
      dynamic_cast<CustomDataSurfacePoly*>(surface->GetLevel2Attributes()->GetCustomData(NodeSurface::kGeometryId));
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh->GetVertices().GetCount(), 5);
  EXPECT_EQ(mesh->GetFaces().GetCount(), 5) << "the base's two triangles merge back into its square";
}

}  // namespace
}  // namespace QEL
