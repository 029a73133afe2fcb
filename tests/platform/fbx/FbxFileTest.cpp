/*
 * Checks that a scene survives being written as FBX and read again, and that broken input and
 * failed writes end in an error status. The fixture builds the same scene for each of its tests;
 * the round trips write it through an exporter or as records in memory, import it into a new scene
 * and pass that to ExpectSameScene. That function repeats the numbers chosen in Build, so the two
 * have to change together. Assimp acts as a second reader of the binary file and as the source of
 * a text one. Other tests look at what an export leaves on disk, and the reader test feeds damaged
 * bytes from memory without the fixture.
 */
#include <assimp/Exporter.hpp>
#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "platform/fbx/FbxSdk.h"
#include "support/SyncRecorder.h"

namespace {

namespace fs = std::filesystem;

// Only makes a name; nothing is created, and each test removes what it writes there. The process
// id keeps parallel runs apart.
std::string TempPath(const std::string& name) {
  return (fs::temp_directory_path() / ("vantor_fbx_" + std::to_string(::getpid()) + "_" + name)).string();
}

// A file that cannot be opened gives an empty vector, so callers check the size before they index
// into it.
std::vector<std::uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Depth first, a node before its children, so the first match in child order wins. Null when no
// node below has the name; the starting node itself must not be null.
FbxNode* FindNode(FbxNode* node, const std::string& name) {
  if (name == node->GetName()) return node;
  for (int i = 0; i < node->GetChildCount(); ++i) {
    if (FbxNode* found = FindNode(node->GetChild(i), name)) return found;
  }
  return nullptr;
}

// A group holding a grid mesh of quads and a triangle, a spot light and a camera with its
// target, a two-fragment curve and a joint, one animated rotation and a Phong material
// with an embedded texture.
class FbxFileTest : public testing::Test {
 protected:
  void SetUp() override {
    manager = FbxManager::Create();
    FbxIOSettings* settings = FbxIOSettings::Create(manager, IOSROOT);
    // The settings have to be on the manager before a test exports: the tests that compare the
    // embedded texture pass GetIOSettings to the exporter, and the flag set here travels that way.
    manager->SetIOSettings(settings);
    settings->SetBoolProp(EXP_FBX_EMBEDDED, true);
    texturePath = TempPath("texture.png");
    // The length is explicit because the content has a zero byte inside; without it the string
    // would end there. The 19 bytes include the literal's own closing zero, and ExpectSameScene
    // compares the same 19. The temporary stream closes at the end of the statement, so the file
    // is complete before an export reads it.
    std::ofstream(texturePath, std::ios::binary) << std::string("\x89PNG fake bytes\0\1\2", 19);
    scene = Build(manager);
  }
  void TearDown() override {
    manager->Destroy();
    std::remove(texturePath.c_str());
  }

  // Creates everything under the given manager, which also frees it. The order of the AddChild
  // calls on the root matters, because ExpectSameScene finds nodes by index: Group 0, Camera 1 at
  // 1, its target 2, Curve 3, Joint 4.
  FbxScene* Build(FbxManager* m) {
    FbxScene* s = FbxScene::Create(m, "Vantor Scene");
    FbxGlobalSettings& g = s->GetGlobalSettings();
    g.SetAxisSystem(FbxAxisSystem(FbxAxisSystem::eYAxis, FbxAxisSystem::eParityOdd, FbxAxisSystem::eRightHanded));
    // The custom rate of 17 counts only in this mode. It is no standard rate, so a reader that
    // falls back to a preset is noticed.
    g.SetTimeMode(FbxTime::eCustom);
    g.SetCustomFrameRate(17);
    g.SetDefaultCamera("Camera 1");
    FbxDocumentInfo* info = FbxDocumentInfo::Create(m, "");
    // The name has a two-byte UTF-8 letter, which shows whether text passes through byte for byte.
    info->mAuthor = "Au\xc3\xa9thor";
    info->Original_ApplicationName.Set(FbxString("Vantor"));
    s->SetSceneInfo(info);

    FbxNode* group = FbxNode::Create(s, "Group");
    s->GetRootNode()->AddChild(group);

    FbxMesh* mesh = FbxMesh::Create(s, "Grid");
    const int n = 6;  // 6 x 6 points: enough for deflated arrays
    mesh->InitControlPoints(n * n);
    // Column, row and a height that grows with the index, so each point differs: point 35 is (5,
    // 5, 17.5).
    for (int i = 0; i < n * n; ++i) mesh->GetControlPoints()[i] = FbxVector4(i % n, i / n, 0.5 * i);
    FbxLayerElementUV* uv = mesh->CreateElementUV("UVW");
    uv->SetMappingMode(FbxLayerElement::eByPolygonVertex);
    uv->SetReferenceMode(FbxLayerElement::eIndexToDirect);
    // A single direct value that each corner refers to with index 0. The index arrays must
    // therefore get one entry per corner, 25 quads of 4 and a triangle of 3, which makes 103.
    uv->GetDirectArray().Add(FbxVector2(0.25, 0.25));
    FbxLayerElementNormal* normals = mesh->CreateElementNormal();
    normals->SetMappingMode(FbxLayerElement::eByPolygonVertex);
    normals->SetReferenceMode(FbxLayerElement::eIndexToDirect);
    normals->GetDirectArray().Add(FbxVector4(0, 0, 1, 0));
    // Added before the polygons, because each BeginPolygon call below hands over material index 0
    // and the mapping is by polygon.
    FbxLayerElementMaterial* materials = mesh->CreateElementMaterial();
    materials->SetMappingMode(FbxLayerElement::eByPolygon);
    materials->SetReferenceMode(FbxLayerElement::eIndexToDirect);
    for (int y = 0; y + 1 < n; ++y) {
      for (int x = 0; x + 1 < n; ++x) {
        mesh->BeginPolygon(0, -1, -1, false);
        // Walks round the cell, so the upper right point comes before the upper left. The first
        // cell is 0, 1, 7, 6; with the last two swapped the quad would cross itself.
        for (int v : {y * n + x, y * n + x + 1, (y + 1) * n + x + 1, (y + 1) * n + x}) {
          mesh->AddPolygon(v);
          uv->GetIndexArray().Add(0);
          normals->GetIndexArray().Add(0);
        }
        mesh->EndPolygon();
      }
    }
    // A triangle after 25 quads, as polygon 25 with points 0, 1, 6. With mixed sizes a reader
    // cannot assume four corners each and has to find where a polygon ends.
    mesh->BeginPolygon(0, -1, -1, false);
    for (int v : {0, 1, n}) {
      mesh->AddPolygon(v);
      uv->GetIndexArray().Add(0);
      normals->GetIndexArray().Add(0);
    }
    mesh->EndPolygon();
    // The node has the same name as its mesh, and the light and camera below do likewise, so names
    // alone cannot tell a node from its attribute in the file.
    FbxNode* meshNode = FbxNode::Create(s, "Grid");
    meshNode->SetNodeAttribute(mesh);
    meshNode->SetShadingMode(FbxNode::eFullShading);
    meshNode->LclTranslation.Set(FbxDouble3(100, -200, 300));
    group->AddChild(meshNode);

    FbxSurfacePhong* phong = FbxSurfacePhong::Create(s, "Red");
    phong->Diffuse.Set(FbxDouble3(1, 0, 0));
    phong->Shininess.Set(13.5);
    FbxFileTexture* texture = FbxFileTexture::Create(s, "Bricks");
    texture->SetFileName(texturePath.c_str());
    // Must equal the name given to the mesh's UV element, which is how the texture says which
    // coordinates it uses.
    texture->UVSet.Set(FbxString("UVW"));
    // The texture hangs on the Diffuse property, not on the material as a whole, and the reader
    // has to restore that very connection.
    phong->Diffuse.ConnectSrcObject(texture);
    meshNode->AddMaterial(phong);

    FbxLight* light = FbxLight::Create(s, "Spot");
    light->LightType.Set(FbxLight::eSpot);
    light->InnerAngle.Set(20.0);
    light->OuterAngle.Set(40.0);
    light->CastShadows.Set(true);
    light->DecayType.Set(FbxLight::eQuadratic);
    FbxNode* lightNode = FbxNode::Create(s, "Spot");
    lightNode->SetNodeAttribute(light);
    group->AddChild(lightNode);

    FbxCamera* camera = FbxCamera::Create(s, "Camera 1");
    camera->FieldOfView.Set(36.0);
    camera->NearPlane.Set(1.0);
    FbxNode* cameraNode = FbxNode::Create(s, "Camera 1");
    cameraNode->SetNodeAttribute(camera);
    FbxNode* target = FbxNode::Create(s, "Camera 1 Target");
    s->GetRootNode()->AddChild(cameraNode);
    s->GetRootNode()->AddChild(target);
    // The target is a sibling of the camera under the root. Only this link ties the two together,
    // not the hierarchy.
    cameraNode->SetTarget(target);

    FbxNode* curveNode = FbxNode::Create(s, "Curve");
    s->GetRootNode()->AddChild(curveNode);
    for (int f = 1; f <= 2; ++f) {
      const std::string name = "Fragment " + std::to_string(f);
      FbxNurbsCurve* curve = FbxNurbsCurve::Create(s, name.c_str());
      curve->SetOrder(2);
      // Comes before the knot count is asked for, since the number of knots follows from the
      // order, the point count and the type.
      curve->InitControlPoints(4, f == 1 ? FbxNurbsCurve::eOpen : FbxNurbsCurve::eClosed);
      const int k = curve->GetKnotCount();
      // The inner knots count up and the two end knots repeat their neighbours. Four points of
      // order 2 give the open curve six knots: 1, 1, 2, 3, 4, 4.
      for (int j = 0; j < k; ++j) curve->GetKnotVector()[j] = j == 0 ? 1 : j == k - 1 ? k - 2 : j;
      for (int j = 0; j < 4; ++j) curve->GetControlPoints()[j] = FbxVector4(j, j * j, 0, 1);
      FbxNode* fragment = FbxNode::Create(s, name.c_str());
      fragment->SetNodeAttribute(curve);
      curveNode->AddChild(fragment);
    }

    FbxSkeleton* joint = FbxSkeleton::Create(s, "Joint");
    joint->SetSkeletonType(FbxSkeleton::eRoot);
    FbxNode* jointNode = FbxNode::Create(s, "Joint");
    jointNode->SetNodeAttribute(joint);
    s->GetRootNode()->AddChild(jointNode);

    FbxAnimStack* stack = FbxAnimStack::Create(s, "Main Take");
    FbxTime stop;
    // Two seconds, which is 48 frames at 24 a second; the last key lies at one second.
    stop.SetSecondDouble(2.0);
    stack->LocalStop.Set(stop);
    FbxAnimLayer* layer = FbxAnimLayer::Create(s, "Layer0");
    stack->AddMember(layer);
    // The true flag creates the curve. Only X gets one, and the check later relies on Y having
    // none.
    FbxAnimCurve* rx = meshNode->LclRotation.GetCurve(layer, "X", true);
    rx->KeyModifyBegin();
    // Frames at 25 a second, turned into seconds because the scene's own rate is 17. The angle is
    // four times the frame: 0, 40, 80 and 100 at 0, 0.4, 0.8 and 1 second.
    for (int f : {0, 10, 20, 25}) {
      FbxTime t;
      t.SetSecondDouble(f / 25.0);
      // KeyAdd returns the index of the new key, which KeySet then fills with the time and value.
      rx->KeySet(rx->KeyAdd(t), t, static_cast<float>(f * 4));
    }
    rx->KeyModifyEnd();
    return s;
  }

  FbxManager* manager = nullptr;
  FbxScene* scene = nullptr;
  std::string texturePath;
};

// Compares a scene that was read back with the values set in Build. A failed ASSERT leaves only
// this function, so the calling test still carries on after it.
void ExpectSameScene(FbxScene* read, const std::string& texturePath) {
  FbxNode* root = read->GetRootNode();
  ASSERT_EQ(root->GetChildCount(), 5);
  FbxNode* group = root->GetChild(0);
  EXPECT_STREQ(group->GetName(), "Group");
  // Build gives the group no attribute. A reader may leave it so or supply a null attribute, and
  // both count as the same scene.
  EXPECT_EQ(group->GetNodeAttribute() == nullptr || group->GetNodeAttribute()->GetAttributeType() == FbxNodeAttribute::eNull, true);
  ASSERT_EQ(group->GetChildCount(), 2);
  FbxNode* meshNode = group->GetChild(0);
  FbxMesh* mesh = meshNode->GetMesh();
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh->GetControlPointsCount(), 36);
  EXPECT_DOUBLE_EQ(mesh->GetControlPoints()[35][2], 17.5);
  // 25 quads and the triangle, which has to stay last with its points in order.
  ASSERT_EQ(mesh->GetPolygonCount(), 26);
  EXPECT_EQ(mesh->GetPolygonSize(0), 4);
  EXPECT_EQ(mesh->GetPolygonSize(25), 3);
  EXPECT_EQ(mesh->GetPolygonVertex(0, 2), 7);
  EXPECT_EQ(mesh->GetPolygonVertex(25, 2), 6);
  const FbxDouble3 t = meshNode->LclTranslation.Get();
  EXPECT_EQ(t[1], -200);
  const FbxLayerElementUV* uv = mesh->GetLayer(0)->GetUVs();
  ASSERT_NE(uv, nullptr);
  EXPECT_STREQ(uv->GetName(), "UVW");
  EXPECT_EQ(uv->GetMappingMode(), FbxLayerElement::eByPolygonVertex);
  EXPECT_EQ(uv->GetReferenceMode(), FbxLayerElement::eIndexToDirect);
  EXPECT_EQ(uv->GetIndexArray().GetCount(), 103);
  // Goes through the index array and then the direct array, as a user of the mesh would: corner 1
  // of polygon 3 has to end at the one shared coordinate.
  EXPECT_DOUBLE_EQ(uv->GetDirectArray().GetAt(mesh->GetTextureUVIndex(3, 1))[1], 0.25);
  ASSERT_NE(mesh->GetElementNormal(), nullptr);
  EXPECT_EQ(mesh->GetElementNormal()->GetIndexArray().GetCount(), 103);

  ASSERT_EQ(meshNode->GetMaterialCount(), 1);
  FbxSurfaceMaterial* material = meshNode->GetMaterial(0);
  ASSERT_TRUE(material->Is<FbxSurfacePhong>());
  auto* phong = static_cast<FbxSurfacePhong*>(material);
  EXPECT_DOUBLE_EQ(phong->Shininess.Get(), 13.5);
  EXPECT_DOUBLE_EQ(phong->Diffuse.Get()[0], 1.0);
  ASSERT_EQ(phong->Diffuse.GetSrcObjectCount<FbxFileTexture>(), 1);
  FbxFileTexture* texture = phong->Diffuse.GetSrcObject<FbxFileTexture>(0);
  // The path comes back as it was set, while the picture's bytes are checked separately as
  // embedded content.
  EXPECT_STREQ(texture->GetFileName(), texturePath.c_str());
  EXPECT_EQ(texture->UVSet.Get(), "UVW");
  EXPECT_EQ(std::string(texture->Content().begin(), texture->Content().end()), std::string("\x89PNG fake bytes\0\1\2", 19));

  FbxLight* light = group->GetChild(1)->GetLight();
  ASSERT_NE(light, nullptr);
  EXPECT_EQ(light->LightType.Get(), FbxLight::eSpot);
  EXPECT_DOUBLE_EQ(light->InnerAngle.Get(), 20.0);
  EXPECT_DOUBLE_EQ(light->OuterAngle.Get(), 40.0);
  EXPECT_TRUE(light->CastShadows.Get());
  EXPECT_EQ(light->DecayType.Get(), FbxLight::eQuadratic);

  FbxNode* cameraNode = root->GetChild(1);
  ASSERT_NE(cameraNode->GetCamera(), nullptr);
  EXPECT_DOUBLE_EQ(cameraNode->GetCamera()->FieldOfView.Get(), 36.0);
  ASSERT_NE(cameraNode->GetTarget(), nullptr);
  EXPECT_STREQ(cameraNode->GetTarget()->GetName(), "Camera 1 Target");

  FbxNode* curveNode = root->GetChild(3);
  ASSERT_EQ(curveNode->GetChildCount(), 2);
  FbxNurbsCurve* open = curveNode->GetChild(0)->GetNurbsCurve();
  ASSERT_NE(open, nullptr);
  EXPECT_EQ(open->GetOrder(), 2);
  EXPECT_EQ(open->GetType(), FbxNurbsCurve::eOpen);
  ASSERT_EQ(open->GetKnotCount(), 6);
  // The sequence Build computes for four points of order 2, with the doubled ends intact.
  const double knots[] = {1, 1, 2, 3, 4, 4};
  for (int j = 0; j < 6; ++j) EXPECT_EQ(open->GetKnotVector()[j], knots[j]);
  EXPECT_EQ(curveNode->GetChild(1)->GetNurbsCurve()->GetType(), FbxNurbsCurve::eClosed);
  EXPECT_DOUBLE_EQ(open->GetControlPoints()[3][1], 9.0);

  FbxSkeleton* joint = root->GetChild(4)->GetSkeleton();
  ASSERT_NE(joint, nullptr);
  EXPECT_TRUE(joint->IsSkeletonRoot());

  const FbxGlobalSettings& g = read->GetGlobalSettings();
  EXPECT_TRUE(g.GetAxisSystem() == FbxAxisSystem(FbxAxisSystem::eYAxis, FbxAxisSystem::eParityOdd, FbxAxisSystem::eRightHanded));
  EXPECT_EQ(g.GetTimeMode(), FbxTime::eCustom);
  EXPECT_DOUBLE_EQ(g.GetCustomFrameRate(), 17.0);
  EXPECT_EQ(g.GetDefaultCamera(), "Camera 1");
  ASSERT_NE(read->GetSceneInfo(), nullptr);
  EXPECT_EQ(read->GetSceneInfo()->mAuthor, "Au\xc3\xa9thor");
  EXPECT_EQ(read->GetSceneInfo()->Original_ApplicationName.Get(), "Vantor");

  ASSERT_EQ(read->GetSrcObjectCount<FbxAnimStack>(), 1);
  FbxAnimStack* stack = read->GetSrcObject<FbxAnimStack>(0);
  EXPECT_STREQ(stack->GetName(), "Main Take");
  // Asked at 24 frames a second, whatever the scene's rate of 17: two seconds are 48 frames.
  EXPECT_EQ(stack->LocalStop.Get().GetFrameCount(FbxTime::eFrames24), 48);
  ASSERT_EQ(stack->GetSrcObjectCount<FbxAnimLayer>(), 1);
  FbxAnimLayer* layer = stack->GetSrcObject<FbxAnimLayer>(0);
  FbxAnimCurve* rx = meshNode->LclRotation.GetCurve(layer, "X");
  ASSERT_NE(rx, nullptr);
  ASSERT_EQ(rx->KeyGetCount(), 4);
  // Key 2 lies at 0.8 seconds, frame 20 at PAL's 25 a second.
  EXPECT_EQ(rx->KeyGetTime(2).GetFrameCount(FbxTime::ePAL), 20);
  EXPECT_FLOAT_EQ(rx->KeyGetValue(3), 100.0f);
  // Without the create flag a missing curve gives null, so this shows that the reader did not
  // invent one for an axis without keys.
  EXPECT_EQ(meshNode->LclRotation.GetCurve(layer, "Y"), nullptr);
  // The evaluator works on the current stack, so it has to be chosen before the transform is asked
  // for.
  read->SetCurrentAnimationStack(stack);
  FbxTime t10;
  t10.SetSecondDouble(10 / 25.0);
  // The time falls on the key of value 40, so the result does not depend on how the curve
  // interpolates. The tolerance is for the angle being taken back out of a computed transform.
  EXPECT_NEAR(read->GetAnimationEvaluator()->GetNodeLocalTransform(meshNode, t10).GetR()[0], 40.0, 1e-4);
}

TEST_F(FbxFileTest, WrittenFileReadsBackThroughTheLayer) {
  const std::string path = TempPath("scene.fbx");
  FbxExporter* exporter = FbxExporter::Create(manager, "Vantor Exporter");
  ASSERT_TRUE(exporter->Initialize(path.c_str(), manager->GetIOPluginRegistry()->GetNativeWriterFormat(), manager->GetIOSettings()));
  ASSERT_TRUE(exporter->Export(scene));
  // The exporter is gone before the file is read, so nothing of it can still be unwritten.
  exporter->Destroy();

  const std::vector<std::uint8_t> bytes = ReadBytes(path);
  // A binary file starts with a 27-byte header whose last four bytes are the version, lowest byte
  // first. 7400 is 0x1CE8, so bytes 23 and 24 are E8 and 1C.
  ASSERT_GT(bytes.size(), 27u);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 20), "Kaydara FBX Binary  ");
  EXPECT_EQ(bytes[23] | (bytes[24] << 8), 7400);

  FbxImporter* importer = FbxImporter::Create(manager, "");
  // The format -1 leaves it to the importer to recognise the file.
  ASSERT_TRUE(importer->Initialize(path.c_str(), -1, manager->GetIOSettings()));
  int major, minor, revision;
  importer->GetFileVersion(major, minor, revision);
  // Version 7.4.0 arrives as three numbers: 700 + 40 + 0.
  EXPECT_EQ(major * 100 + minor * 10 + revision, 740);
  EXPECT_TRUE(importer->IsFBX());
  ASSERT_EQ(importer->GetAnimStackCount(), 1);
  // The take's name is already known before Import; its time span is checked after it.
  EXPECT_EQ(importer->GetTakeInfo(0)->mName, "Main Take");
  FbxScene* read = FbxScene::Create(manager, "");
  ASSERT_TRUE(importer->Import(read));
  ExpectSameScene(read, texturePath);
  EXPECT_EQ(importer->GetTakeInfo(0)->mLocalTimeSpan.GetStop().GetFrameCount(FbxTime::eFrames24), 48);
  std::remove(path.c_str());
}

// From version 7500 on, record headers hold 64-bit offsets and counts. Writing the same records
// with that version exercises the wider layout, and the scene must not differ from the 7400 one.
TEST_F(FbxFileTest, SixtyFourBitOffsetsReadTheSameScene) {
  FbxRecord records;
  FbxSceneRecords(scene, true, records);
  const std::vector<std::uint8_t> wide = WriteFbxBinary(records, 7500);
  FbxImporter* importer = FbxImporter::Create(manager, "");
  ASSERT_TRUE(importer->InitializeFromMemory(wide.data(), wide.size())) << importer->GetStatus().GetErrorString();
  FbxScene* read = FbxScene::Create(manager, "");
  ASSERT_TRUE(importer->Import(read));
  ExpectSameScene(read, texturePath);
}

// The independent reader finds the same nodes, meshes and faces.
TEST_F(FbxFileTest, AssimpReadsTheWrittenFile) {
  const std::string path = TempPath("assimp.fbx");
  FbxExporter* exporter = FbxExporter::Create(manager, "");
  ASSERT_TRUE(exporter->Initialize(path.c_str(), 0, manager->GetIOSettings()));
  ASSERT_TRUE(exporter->Export(scene));
  Assimp::Importer importer;
  // With no flags Assimp does no post-processing. Triangulation would split the quads, and the
  // count of 26 faces below would no longer hold.
  const aiScene* read = importer.ReadFile(path, 0);
  ASSERT_NE(read, nullptr) << importer.GetErrorString();
  std::set<std::string> names;
  // A std::function and not a plain lambda, because it calls itself by name for the children.
  std::function<void(const aiNode*)> walk = [&](const aiNode* n) {
    names.insert(n->mName.C_Str());
    for (unsigned i = 0; i < n->mNumChildren; ++i) walk(n->mChildren[i]);
  };
  walk(read->mRootNode);
  for (const char* name : {"Group", "Grid", "Spot", "Camera 1", "Camera 1 Target", "Curve", "Fragment 1", "Joint"}) {
    EXPECT_TRUE(names.count(name)) << name;
  }
  // Only the grid is a mesh; the two curve fragments must not turn up as further ones.
  ASSERT_EQ(read->mNumMeshes, 1u);
  EXPECT_EQ(read->mMeshes[0]->mNumFaces, 26u);
  EXPECT_TRUE(read->mMeshes[0]->HasTextureCoords(0));
  EXPECT_EQ(read->mNumLights, 1u);
  EXPECT_EQ(read->mNumCameras, 1u);
  EXPECT_EQ(read->mNumAnimations, 1u);
  EXPECT_EQ(read->mNumTextures, 1u) << "the embedded texture";
  std::remove(path.c_str());
}

// Assimp's ASCII writer gives a text file of the same scene; the layer's reader builds the
// same nodes and polygons from it as from the binary file.
TEST_F(FbxFileTest, AsciiFileOfTheSameSceneBuildsTheSameModel) {
  const std::string binary = TempPath("ascii_source.fbx"), text = TempPath("ascii.fbx");
  FbxExporter* exporter = FbxExporter::Create(manager, "");
  ASSERT_TRUE(exporter->Initialize(binary.c_str(), 0, manager->GetIOSettings()));
  ASSERT_TRUE(exporter->Export(scene));
  Assimp::Importer importer;
  // The Assimp importer owns this scene, so it has to stay alive until the writer below has
  // exported it.
  const aiScene* read = importer.ReadFile(binary, 0);
  ASSERT_NE(read, nullptr);
  Assimp::Exporter writer;
  ASSERT_EQ(writer.Export(read, "fbxa", text), aiReturn_SUCCESS) << writer.GetErrorString();
  const std::vector<std::uint8_t> bytes = ReadBytes(text);
  ASSERT_FALSE(bytes.empty());
  // The binary header begins with K, so another first byte shows that Assimp wrote text.
  EXPECT_NE(bytes[0], 'K') << "a text file";

  FbxImporter* layerImporter = FbxImporter::Create(manager, "");
  ASSERT_TRUE(layerImporter->Initialize(text.c_str())) << layerImporter->GetStatus().GetErrorString();
  FbxScene* fromText = FbxScene::Create(manager, "");
  ASSERT_TRUE(layerImporter->Import(fromText));
  // Found by name and not by index, since the nodes have been through Assimp and may be arranged
  // differently.
  FbxNode* grid = FindNode(fromText->GetRootNode(), "Grid");
  ASSERT_NE(grid, nullptr);
  FbxMesh* mesh = grid->GetMesh();
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh->GetPolygonCount(), 26);
  EXPECT_EQ(mesh->GetPolygonSize(0), 4);
  EXPECT_EQ(mesh->GetPolygonSize(25), 3);
  EXPECT_NE(FindNode(fromText->GetRootNode(), "Spot"), nullptr);
  EXPECT_NE(FindNode(fromText->GetRootNode(), "Group"), nullptr);
  ASSERT_NE(mesh->GetElementUV(), nullptr);
  const int index = mesh->GetTextureUVIndex(0, 0);
  ASSERT_GE(index, 0);
  // Compared with a tolerance, because the coordinate went through Assimp's floats and decimal
  // text.
  EXPECT_NEAR(mesh->GetElementUV()->GetDirectArray().GetAt(index)[1], 0.25, 1e-6);
  std::remove(binary.c_str());
  std::remove(text.c_str());
}

TEST_F(FbxFileTest, FailedWriteKeepsTheOldFileAndSaysSo) {
  const std::string folder = TempPath("locked");
  fs::create_directories(folder);
  const std::string path = folder + "/scene.fbx";
  std::ofstream(path) << "old";
  FbxExporter* exporter = FbxExporter::Create(manager, "");
  // A missing folder is reported by Initialize already, before any scene is written. The same
  // exporter is then initialised again with a usable path.
  EXPECT_FALSE(exporter->Initialize((folder + "/missing/scene.fbx").c_str(), 0, nullptr));
  EXPECT_NE(std::string(exporter->GetStatus().GetErrorString()), "");
  ASSERT_TRUE(exporter->Initialize(path.c_str(), 0, nullptr));
  // The file is written beside its place first; when that cannot be made, nothing changes.
  fs::create_directories(path + ".part");
  // The name for the temporary file is taken by a folder, so it cannot be opened for writing.
  // Unlike a read-only permission, this also stops a test run by the superuser.
  EXPECT_FALSE(exporter->Export(scene));
  EXPECT_TRUE(exporter->GetStatus().Error());
  std::ifstream in(path);
  std::string kept;
  in >> kept;
  EXPECT_EQ(kept, "old");
  fs::remove_all(folder);
}

// The written file is on the disk before it replaces the old one, and the rename with its folder.
TEST_F(FbxFileTest, AnExportSyncsTheFileAndThenItsFolder) {
  const std::string folder = TempPath("syncs");
  fs::create_directories(folder);
  // The recorder's paths are compared in resolved form, as the temporary folder may be reached
  // through a link.
  const std::string canonical = fs::canonical(folder).string();
  std::ofstream(folder + "/scene.fbx") << "old";
  FbxExporter* exporter = FbxExporter::Create(manager, "");
  ASSERT_TRUE(exporter->Initialize((folder + "/scene.fbx").c_str(), 0, nullptr));
  // Created directly before Export and read after it, so the records come from this export alone.
  QEL::test::SyncRecorder syncs;
  EXPECT_TRUE(exporter->Export(scene));
  exporter->Destroy();
  const std::vector<QEL::test::SyncRecord> records = syncs.Records();
  // Exactly two syncs in this order: first the file while it still has its .part name, then the
  // folder. Swapped, the new name could reach the disk before the content it stands for.
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].path, canonical + "/scene.fbx.part");
  EXPECT_TRUE(records[1].folder);
  EXPECT_EQ(records[1].path, canonical);
  // The folder's entries as they were at its sync: only scene.fbx, so the rename had already
  // happened and no .part file was left.
  EXPECT_EQ(records[1].entries, std::vector<std::string>{"scene.fbx"});
  fs::remove_all(folder);
}

// Starts from a small valid file and damages it in several ways; each has to end in a status code
// and not in a crash or a huge allocation.
TEST(FbxReader, BadFilesFailCleanly) {
  FbxManager* manager = FbxManager::Create();
  FbxScene* scene = FbxScene::Create(manager, "");
  FbxRecord records;
  FbxSceneRecords(scene, false, records);
  const std::vector<std::uint8_t> good = WriteFbxBinary(records, 7400);
  // Returns -1 for a file that initialises and imports, and otherwise the importer's status code,
  // which is fetched before the importer is destroyed. Import is not tried when initialising
  // fails.
  auto reads = [&](std::vector<std::uint8_t> bytes) {
    FbxImporter* importer = FbxImporter::Create(manager, "");
    const bool ok = importer->InitializeFromMemory(bytes.data(), bytes.size()) && importer->Import(FbxScene::Create(manager, ""));
    const int code = importer->GetStatus().GetCode();
    importer->Destroy();
    return ok ? -1 : code;
  };
  // The undamaged bytes have to pass first, or the failures below would prove nothing.
  EXPECT_EQ(reads(good), -1);
  // The cuts fall inside the 20-character mark, right after the 27-byte header, shortly into the
  // first record and halfway through the file.
  for (size_t cut : {size_t(10), size_t(27), size_t(40), good.size() / 2}) {
    EXPECT_NE(reads(std::vector<std::uint8_t>(good.begin(), good.begin() + cut)), -1) << cut;
  }
  std::vector<std::uint8_t> version = good;
  version[23] = 0x10;
  version[24] = 0x17;  // 5904
  // The rest of the file is good, so the old version must be named as the cause with its own code.
  EXPECT_EQ(reads(version), FbxStatus::eInvalidFileVersion);
  EXPECT_EQ(reads(std::vector<std::uint8_t>{'h', 'e', 'l', 'l', 'o'}), FbxStatus::eInvalidFile);

  // An array claiming a billion elements behind a few bytes.
  FbxRecord hostile;
  hostile.Block("Objects").Block("Geometry").Prop(FbxRecordProperty::Long(5)).Prop(FbxRecordProperty::String("g\0\1Geometry"))
      .Prop(FbxRecordProperty::String("Mesh")).Add("Vertices").Prop(FbxRecordProperty::DoubleArray({1, 2, 3}));
  std::vector<std::uint8_t> big = WriteFbxBinary(hostile, 7400);
  const std::string needle = "Vertices";
  auto at = std::search(big.begin(), big.end(), needle.begin(), needle.end());
  ASSERT_NE(at, big.end());
  // After a record's name comes the type letter of its first property, and for an array its 32-bit
  // element count, lowest byte first.
  const size_t count = (at - big.begin()) + needle.size() + 1;  // past the 'd'
  // Sets the highest byte of the count, turning 3 into 0x40000003, more than a billion doubles.
  // The reader has to hold this against the bytes that are left before it reserves memory.
  big[count + 3] = 0x40;
  EXPECT_EQ(reads(big), FbxStatus::eInvalidFile);

  // Deeply nested text.
  std::string deep = "; FBX 7.4.0 project file\n";
  // Opens 200 blocks inside one another and closes none. A reader that recurses needs a limit
  // here, so that the input ends in a status and not in an exhausted stack.
  for (int i = 0; i < 200; ++i) deep += "A: {\n";
  EXPECT_EQ(reads(std::vector<std::uint8_t>(deep.begin(), deep.end())), FbxStatus::eInvalidFile);

  // Polygons naming missing control points are dropped, their corners' data with them.
  const std::string text =
      "; FBX 7.4.0 project file\nObjects: {\n Geometry: 7, \"Geometry::g\", \"Mesh\" {\n"
      "  Vertices: *9 { a: 0,0,0,1,0,0,0,1,0 }\n  PolygonVertexIndex: *6 { a: 0,1,-3,0,5,-3 }\n"
      "  LayerElementUV: 0 {\n   MappingInformationType: \"ByPolygonVertex\"\n   ReferenceInformationType: \"Direct\"\n"
      "   UV: *12 { a: 0,0,1,0,0,1,9,9,9,9,9,9 }\n  }\n }\n Model: 8, \"Model::m\", \"Mesh\" {\n }\n}\n"
      "Connections: {\n C: \"OO\",7,8\n C: \"OO\",8,0\n}\n";
  // In the text a negative index ends a polygon and stands for its complement, so -3 is point 2.
  // The six indices form the polygons 0, 1, 2 and 0, 5, 2, but nine coordinates make only points 0
  // to 2, so point 5 does not exist.
  FbxImporter* importer = FbxImporter::Create(manager, "");
  ASSERT_TRUE(importer->InitializeFromMemory(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  FbxScene* read = FbxScene::Create(manager, "");
  ASSERT_TRUE(importer->Import(read));
  // The connections put geometry 7 on model 8 and model 8 under the root, which has the id 0.
  FbxMesh* mesh = read->GetRootNode()->GetChild(0)->GetMesh();
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh->GetPolygonCount(), 1);
  // Twelve numbers are six coordinate pairs, one per corner. The dropped polygon takes its three
  // pairs of nines along; if they stayed, data by corner would no longer line up with the
  // polygons.
  EXPECT_EQ(mesh->GetElementUV()->GetDirectArray().GetCount(), 3);
  // Also frees the scenes and the last importer, which are not destroyed one by one.
  manager->Destroy();
}

}  // namespace
