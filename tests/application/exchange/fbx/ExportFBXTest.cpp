// The FBX export of the current document, read back through the FBX layer and by Assimp.
#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

#include "application/DocumentScene.h"
#include "application/Library.h"
#include "application/ObjectCreation.h"
#include "application/exchange/fbx/ExportFBX.h"
#include "library/data/AnimationTrack.h"
#include "library/data/ClassRegistry.h"
#include "library/data/CustomDataView.h"
#include "library/data/Link.h"
#include "library/nodes/modifiers/NodeShadingAssign.h"
#include "library/data/ClassLibrary.h"
#include "library/data/Data.h"
#include "library/data/DataContainer.h"
#include "library/geometry/CustomDataCurve.h"
#include "library/geometry/CustomDataSurfacePoly.h"
#include "library/nodes/curves/NodeCurveEdit.h"
#include "library/geometry/NodeSurface.h"
#include "library/nodes/Node.h"
#include "platform/fbx/FbxSdk.h"
#include "platform/win32/ui/VirtualScreen.h"
#include "support/ConfigFolder.h"

namespace QEL {
namespace {

namespace fs = std::filesystem;

// Each test gets its own fixture object, so the library, the folder and the output path are never
// shared between tests. SetUp chooses the folder before Startup and derives the path from it.
class FbxExport : public ::testing::Test {
 protected:
  // If Startup fails, the fatal assertion makes gtest skip the test body but still run TearDown,
  // with path left empty.
  void SetUp() override {
    VirtualScreen::Reset();
    folder = test::UseFreshConfigFolder("vantor-fbx-export");
    ASSERT_TRUE(library.Startup(nullptr));
    path = (folder / "scene.fbx").string();
  }
  // The modified mark must be cleared before Shutdown, since Scene() reaches the document through
  // the running library. The folder is deleted last, once the library is down.
  void TearDown() override {
    Scene().SetModified(false);
    library.Shutdown();
    fs::remove_all(folder);
  }

  // The cast is unchecked and the pointer is looked up on each call, so this is usable only
  // between Startup and Shutdown while the current document is a DocumentScene.
  DocumentScene& Scene() { return *static_cast<DocumentScene*>(library.currentDocument); }

  // ASSERT macros need a function returning void, so a failed creation is only recorded here and
  // null still reaches the caller. Tests that use the node must check it themselves.
  Node* Make(std::int32_t command) {
    Node* node = Node::FromObject(CreateObjectByCommand(command, -1, true));
    EXPECT_NE(node, nullptr) << std::hex << command;
    return node;
  }

  void SetFramesPerSecond(std::int32_t fps) { Scene().GetAttributes()->SetInt32(DocumentScene::kFramesPerSecondId, fps); }

  // Reads the written file back through the layer.
  FbxScene* ReadBack(FbxManager* manager) {
    // The importer and the scene both belong to the manager passed in: nothing here is destroyed,
    // and the returned scene and its nodes stay valid until the caller destroys that manager. A
    // failed read is recorded, but a scene is still returned.
    FbxImporter* importer = FbxImporter::Create(manager, "");
    EXPECT_TRUE(importer->Initialize(path.c_str())) << importer->GetStatus().GetErrorString();
    FbxScene* read = FbxScene::Create(manager, "");
    EXPECT_TRUE(importer->Import(read));
    return read;
  }

  // Depth-first search that tests the node itself before its children. When several nodes share a
  // name, the first one met in file order wins; no match gives null.
  static FbxNode* Find(FbxNode* node, const std::string& name) {
    if (name == node->GetName()) return node;
    for (int i = 0; i < node->GetChildCount(); ++i) {
      if (FbxNode* found = Find(node->GetChild(i), name)) return found;
    }
    return nullptr;
  }

  fs::path folder;
  // Both the export and ReadBack use this member, so a test that wants another file name must
  // change it before exporting.
  std::string path;
  Library library;
};

TEST_F(FbxExport, ObjectsLightsAndCamerasReachTheFileWithTheirConversions) {
  SetFramesPerSecond(25);
  Node* cube = Make(0x1211);
  Node* light = Make(0x1292);
  Node* camera = Make(0x12A0);
  ASSERT_TRUE(cube && light && camera);
  // Lengths are multiplied by 100 and Z changes sign on the way out, so (0.01, 0.02, 0.03) is
  // expected in the file as (1, 2, -3).
  cube->GetXFormAttributes()->SetVector(Node::kTranslationId, Vector{0.01, 0.02, 0.03, 0});
  cube->UpdateLocalMatrices();
  cube->UpdateWorldMatrices();
  light->GetLevel2Attributes()->SetFloat64(0x3200, 20.0);
  light->GetLevel2Attributes()->SetFloat64(0x3210, 40.0);
  light->GetLevel2Attributes()->SetFloat64(0x3110, 1.0);
  camera->GetLevel2Attributes()->SetFloat64(0x3000, 30.0);
  // The same factor of 100 applies to this distance: 0.01 comes back as a near plane of 1.0.
  camera->GetLevel2Attributes()->SetFloat64(0x3020, 0.01);
  // This follows the last edit and precedes the export, an order the other tests that edit objects
  // keep too.
  Scene().FinishSceneEdit();
  const auto* mesh = dynamic_cast<CustomDataSurfacePoly*>(cube->GetLevel2Attributes()->GetCustomData(NodeSurface::kGeometryId));
  ASSERT_NE(mesh, nullptr);
  // The expected polygon count is taken from the live mesh rather than written as a number, so the
  // test does not depend on how finely the default object is divided.
  const std::int32_t faces = mesh->GetChannel(0)->corners.GetCount();

  ExportFBX record;
  ASSERT_TRUE(record.ExportFile(String::FromUtf8(path.c_str())));
  EXPECT_EQ(record.GetLog(1), String(u"FBX Version: 2015.1.0"));
  // Nodes are looked up under the identifier form of the object name, so the test runs the name
  // through the same conversion instead of comparing it raw.
  const std::string cubeName = String::MakeIdentifier(cube->GetName(), true).ToUtf8();
  // For an object named Box with 6 faces the expected line reads: Exported object "Box" (6 polys).
  String surfaceLine(u"Exported object \"");
  surfaceLine.Append(String::FromUtf8(cubeName.c_str()));
  surfaceLine.Append(u"\" (");
  surfaceLine.Append(String::FromInt(faces, 0, false));
  surfaceLine.Append(u" polys)");
  bool logged = false;
  // The whole log is scanned because only the presence of the line matters, not its position.
  for (std::int32_t i = 0; i < record.GetLogCount(); ++i) logged = logged || record.GetLog(i) == surfaceLine;
  EXPECT_TRUE(logged);

  FbxManager* manager = FbxManager::Create();
  FbxScene* read = ReadBack(manager);
  FbxNode* cubeNode = Find(read->GetRootNode(), cubeName);
  ASSERT_NE(cubeNode, nullptr);
  const FbxDouble3 t = cubeNode->LclTranslation.Get();
  EXPECT_NEAR(t[0], 1.0, 1e-9);
  EXPECT_NEAR(t[1], 2.0, 1e-9);
  EXPECT_NEAR(t[2], -3.0, 1e-9);
  FbxMesh* fileMesh = cubeNode->GetMesh();
  ASSERT_NE(fileMesh, nullptr);
  EXPECT_EQ(fileMesh->GetPolygonCount(), faces);
  // UVs and normals are optional here. When they are present, there must be one index per polygon
  // corner, not one per shared point, or the corners of neighbouring faces could not differ.
  if (const FbxLayerElementUV* uv = fileMesh->GetElementUV()) {
    EXPECT_EQ(uv->GetIndexArray().GetCount(), fileMesh->GetPolygonVertexCount());
    EXPECT_STREQ(uv->GetName(), "UVW");
  }
  if (const FbxLayerElementNormal* n = fileMesh->GetElementNormal()) {
    EXPECT_EQ(n->GetIndexArray().GetCount(), fileMesh->GetPolygonVertexCount());
  }
  ASSERT_EQ(cubeNode->GetMaterialCount(), 1);

  FbxNode* lightNode = Find(read->GetRootNode(), String::MakeIdentifier(light->GetName(), true).ToUtf8());
  ASSERT_NE(lightNode, nullptr);
  ASSERT_NE(lightNode->GetLight(), nullptr);
  EXPECT_EQ(lightNode->GetLight()->LightType.Get(), FbxLight::eSpot);
  EXPECT_DOUBLE_EQ(lightNode->GetLight()->InnerAngle.Get(), 20.0);
  EXPECT_DOUBLE_EQ(lightNode->GetLight()->OuterAngle.Get(), 40.0);
  EXPECT_DOUBLE_EQ(lightNode->GetLight()->Intensity.Get(), 8.0);
  FbxNode* cameraNode = Find(read->GetRootNode(), String::MakeIdentifier(camera->GetName(), true).ToUtf8());
  ASSERT_NE(cameraNode, nullptr);
  ASSERT_NE(cameraNode->GetCamera(), nullptr);
  EXPECT_DOUBLE_EQ(cameraNode->GetCamera()->FieldOfView.Get(), 36.0);
  EXPECT_NEAR(cameraNode->GetCamera()->NearPlane.Get(), 1.0, 1e-12);
  EXPECT_EQ(read->GetGlobalSettings().GetTimeMode(), FbxTime::ePAL);
  // No track was given a key in this test, yet a stack is expected: it depends on the animation
  // option, which is on by default, and not on there being keys.
  ASSERT_EQ(read->GetSrcObjectCount<FbxAnimStack>(), 1);
  EXPECT_STREQ(read->GetSrcObject<FbxAnimStack>(0)->GetName(), "Main Take");
  // This ends the life of the scene and of each node pointer taken from it. Only the file and
  // values copied earlier are used from here on.
  manager->Destroy();

  // The independent reader finds the same nodes and faces.
  Assimp::Importer importer;
  // Flags of 0 request no post-processing, so polygons are not split into triangles and the face
  // count can match the exported one. The importer owns the returned scene.
  const aiScene* other = importer.ReadFile(path, 0);
  ASSERT_NE(other, nullptr) << importer.GetErrorString();
  std::set<std::string> names;
  // The lambda calls itself through the std::function it captures by reference, which a plain auto
  // lambda could not do.
  std::function<void(const aiNode*)> walk = [&](const aiNode* n) {
    names.insert(n->mName.C_Str());
    for (unsigned i = 0; i < n->mNumChildren; ++i) walk(n->mChildren[i]);
  };
  walk(other->mRootNode);
  EXPECT_TRUE(names.count(cubeName));
  ASSERT_EQ(other->mNumMeshes, 1u);
  EXPECT_EQ(other->mMeshes[0]->mNumFaces, static_cast<unsigned>(faces));
  EXPECT_EQ(other->mNumLights, 1u);
  EXPECT_GE(other->mNumCameras, 1u);
}

TEST_F(FbxExport, TimeModesFollowTheFrameRate) {
  struct Case {
    std::int32_t fps;
    FbxTime::EMode mode;
  };
  // The first three rates have a named time mode. 17 has none, so it must come back as custom with
  // the rate stored beside it.
  for (const Case& c : {Case{24, FbxTime::eFrames24}, Case{25, FbxTime::ePAL}, Case{30, FbxTime::eFrames30},
                        Case{17, FbxTime::eCustom}}) {
    SetFramesPerSecond(c.fps);
    ExportFBX record;
    // With animation off the time mode must still be written, while the stack must be missing.
    record.animation = false;
    ASSERT_TRUE(record.ExportFile(String::FromUtf8(path.c_str())));
    FbxManager* manager = FbxManager::Create();
    FbxScene* read = ReadBack(manager);
    EXPECT_EQ(read->GetGlobalSettings().GetTimeMode(), c.mode) << c.fps;
    if (c.mode == FbxTime::eCustom) {
      EXPECT_DOUBLE_EQ(read->GetGlobalSettings().GetCustomFrameRate(), 17.0);
    }
    EXPECT_EQ(read->GetSrcObjectCount<FbxAnimStack>(), 0) << "no stack with the animation option off";
    manager->Destroy();
  }
}

TEST_F(FbxExport, RotationKeysAtTheTrackKeysAndEveryTenthFrameWithoutWholeTurns) {
  SetFramesPerSecond(25);
  Node* cube = Make(0x1211);
  ASSERT_NE(cube, nullptr);
  Data* rotation = cube->GetXFormAttributes()->Find(Node::kRotationId);
  ASSERT_NE(rotation, nullptr);
  ASSERT_GE(rotation->GetTrackCount(), 3);
  AnimationKey first, last;
  first.frame = 0;
  first.value = 179.0;
  last.frame = 25;
  last.value = -179.0;
  // Keys go on track 1 alone, and the result is read from the Y curve below.
  rotation->GetTrack(1)->SetKey(first);
  rotation->GetTrack(1)->SetKey(last);
  Scene().FinishSceneEdit();

  ExportFBX record;
  ASSERT_TRUE(record.ExportFile(String::FromUtf8(path.c_str())));
  FbxManager* manager = FbxManager::Create();
  FbxScene* read = ReadBack(manager);
  FbxNode* node = Find(read->GetRootNode(), String::MakeIdentifier(cube->GetName(), true).ToUtf8());
  ASSERT_NE(node, nullptr);
  FbxAnimLayer* layer = read->GetSrcObject<FbxAnimStack>(0)->GetSrcObject<FbxAnimLayer>(0);
  FbxAnimCurve* curve = node->LclRotation.GetCurve(layer, "Y");
  ASSERT_NE(curve, nullptr);
  // The two track keys give frames 0 and 25, and the steps of ten between them add 10 and 20,
  // which makes four.
  ASSERT_EQ(curve->KeyGetCount(), 4);
  const int frames[] = {0, 10, 20, 25};
  // PAL mode counts 25 frames per second, matching the document rate. In a 24 frame mode the last
  // key, at one second, would read as frame 24.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(curve->KeyGetTime(i).GetFrameCount(FbxTime::ePAL), frames[i]);
  // Neighbouring keys must stay less than half a turn apart. A stray 360 degrees added between two
  // of them would break this bound and make the object spin during playback.
  for (int i = 1; i < 4; ++i) EXPECT_LT(std::fabs(curve->KeyGetValue(i) - curve->KeyGetValue(i - 1)), 180.0f) << i;
  EXPECT_EQ(node->LclTranslation.GetCurve(layer, "X"), nullptr) << "translation keys only where a track has keys";
  manager->Destroy();
}

TEST_F(FbxExport, AFailedWriteReportsAnErrorAndKeepsTheOldFile) {
  Make(0x1211);
  Scene().FinishSceneEdit();
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // export starts.
  std::ofstream(path) << "old";
  // A directory occupying the .part name means no ordinary file can be opened there for writing.
  // This is what makes the export fail, before the existing file at the final path is touched.
  fs::create_directories(path + ".part");
  ExportFBX record;
  EXPECT_FALSE(record.ExportFile(String::FromUtf8(path.c_str())));
  bool reported = false;
  for (std::int32_t i = 0; i < record.GetLogCount(); ++i) {
    reported = reported || record.GetLog(i) == String(u"ERROR: Failed to write the FBX file");
  }
  EXPECT_TRUE(reported);
  std::ifstream in(path);
  std::string kept;
  in >> kept;
  EXPECT_EQ(kept, "old");
}

TEST_F(FbxExport, UnicodeNamesAndPathsAreWrittenAsUtf8) {
  Node* cube = Make(0x1211);
  ASSERT_NE(cube, nullptr);
  // The two bytes C3 BC are one letter in UTF-8 and must become a single underscore, giving
  // W_rfel. A hex escape runs on through any following hex digit, so the letter after it must not
  // be a to f.
  cube->SetName(String::FromUtf8("W\xc3\xbcrfel"));
  Scene().FinishSceneEdit();
  path = (folder / "sc\xc3\xa8ne.fbx").string();
  ExportFBX record;
  ASSERT_TRUE(record.ExportFile(String::FromUtf8(path.c_str())));
  // u8path decodes the bytes as UTF-8, so the check looks for the real accented name. A file
  // created under bytes misread in a local code page would not be found.
  ASSERT_TRUE(fs::exists(fs::u8path(path)));
  FbxManager* manager = FbxManager::Create();
  FbxScene* read = ReadBack(manager);
  // The identifier rule turns the non-ASCII letter into '_'.
  EXPECT_NE(Find(read->GetRootNode(), "W_rfel"), nullptr);
  manager->Destroy();
}

TEST_F(FbxExport, MaterialsBecomePhongWithTexturesAndSurfacesWithoutOneGetALambert) {
  ClassLibrary& objects = *Scene().GetClassLibrary();
  BaseClass* texture = CreateObjectOfClass(&Scene(), nullptr, 0x2010);
  ASSERT_NE(texture, nullptr);
  objects.AddObject(texture, nullptr);
  const std::string image = (folder / "bricks.png").string();
  // The exporter has to embed these bytes without decoding them as an image. Binary mode keeps
  // them exactly as written for the comparison at the end.
  std::ofstream(image, std::ios::binary) << "not really a png";
  texture->GetLevel2Attributes()->SetString(0x3010, String::FromUtf8(image.c_str()));
  // 0x3010 is a class number here but an attribute number in the texture call above. Attribute
  // numbers likewise have a meaning only within their own kind of object.
  BaseClass* shiny = CreateObjectOfClass(&Scene(), nullptr, 0x3010);
  BaseClass* matte = CreateObjectOfClass(&Scene(), nullptr, 0x3010);
  ASSERT_TRUE(shiny && matte);
  objects.AddObject(shiny, nullptr);
  objects.AddObject(matte, nullptr);
  DataContainer* a = shiny->GetLevel2Attributes();
  a->SetBool(0x3000, true);
  a->SetFloat64(0x3230, 0.5);
  ASSERT_NE(a->GetLink(0x3110), nullptr);
  a->GetLink(0x3110)->SetTarget(&Scene(), texture->GetObjectId());
  // With this switch off, the expectations below are black specular, a factor of zero and a
  // shininess still at the default 20.
  matte->GetLevel2Attributes()->SetBool(0x3000, false);

  Node* first = Make(0x1211);
  Node* second = Make(0x1211);
  Node* plain = Make(0x1211);
  ASSERT_TRUE(first && second && plain);
  // Two surfaces link to the same material through separate tags, while the third gets no tag and
  // matte is linked by nothing.
  for (Node* node : {first, second}) {
    NodeShadingAssign* tag = NodeShadingAssign::Create(&Scene());
    ASSERT_NE(tag, nullptr);
    objects.AddObject(tag, nullptr);
    Node::AddTag(node, tag, nullptr);
    tag->GetLevel3Attributes()->GetLink(0x4000)->SetTarget(&Scene(), shiny->GetObjectId());
  }
  Scene().FinishSceneEdit();

  ExportFBX record;
  ASSERT_TRUE(record.ExportFile(String::FromUtf8(path.c_str())));
  FbxSurfacePhong* phongShiny = nullptr;
  FbxSurfacePhong* phongMatte = nullptr;
  // The record is examined after the export while it is still in scope, because use counts are not
  // part of the file. An unused material must be listed too, with a count of 0.
  for (std::int32_t i = 0; i < record.materialList.GetCount(); ++i) {
    if (record.materialList[i]->materialId == shiny->GetObjectId()) {
      phongShiny = record.materialList[i]->material;
      EXPECT_EQ(record.materialList[i]->useCount, 2) << "both surfaces share it";
    }
    if (record.materialList[i]->materialId == matte->GetObjectId()) {
      phongMatte = record.materialList[i]->material;
      EXPECT_EQ(record.materialList[i]->useCount, 0);
    }
  }
  ASSERT_TRUE(phongShiny && phongMatte);
  EXPECT_DOUBLE_EQ(phongShiny->Shininess.Get(), 13.5);
  EXPECT_DOUBLE_EQ(phongMatte->Specular.Get()[0], 0.0);
  EXPECT_DOUBLE_EQ(phongMatte->SpecularFactor.Get(), 0.0);
  EXPECT_DOUBLE_EQ(phongMatte->Shininess.Get(), 20.0) << "left as the layer made it";
  ASSERT_EQ(phongShiny->Ambient.GetSrcObjectCount<FbxFileTexture>(), 1);
  ASSERT_EQ(phongShiny->Diffuse.GetSrcObjectCount<FbxFileTexture>(), 1);
  FbxFileTexture* ambient = phongShiny->Ambient.GetSrcObject<FbxFileTexture>(0);
  FbxFileTexture* diffuse = phongShiny->Diffuse.GetSrcObject<FbxFileTexture>(0);
  // One texture link feeds two channels, each with its own texture object under the same name.
  // Their UV set must match the name of the mesh UV layer, UVW, for the coordinates to be found.
  EXPECT_NE(ambient, diffuse);
  EXPECT_STREQ(ambient->GetName(), diffuse->GetName());
  EXPECT_EQ(diffuse->UVSet.Get(), "UVW");

  FbxManager* manager = FbxManager::Create();
  FbxScene* read = ReadBack(manager);
  FbxNode* plainNode = Find(read->GetRootNode(), String::MakeIdentifier(plain->GetName(), true).ToUtf8());
  FbxNode* firstNode = nullptr;
  // The node is found by its material, not its name. There is no break, so the last match wins,
  // which is fine because both tagged surfaces carry the same material.
  for (int i = 0; i < read->GetRootNode()->GetChildCount(); ++i) {
    FbxNode* n = read->GetRootNode()->GetChild(i);
    if (n->GetMaterialCount() == 1 && n->GetMaterial(0)->Is<FbxSurfacePhong>()) firstNode = n;
  }
  ASSERT_NE(plainNode, nullptr);
  ASSERT_EQ(plainNode->GetMaterialCount(), 1);
  // In the FBX class tree Phong derives from Lambert, so a test for Lambert would pass for both
  // kinds. Ruling out Phong is what tells them apart.
  EXPECT_FALSE(plainNode->GetMaterial(0)->Is<FbxSurfacePhong>());
  EXPECT_EQ(std::string(plainNode->GetMaterial(0)->GetName()), std::string(plainNode->GetName()) + " Material");
  ASSERT_NE(firstNode, nullptr);
  auto* readPhong = static_cast<FbxSurfacePhong*>(firstNode->GetMaterial(0));
  ASSERT_EQ(readPhong->Diffuse.GetSrcObjectCount<FbxFileTexture>(), 1);
  FbxFileTexture* embedded = readPhong->Diffuse.GetSrcObject<FbxFileTexture>(0);
  EXPECT_EQ(std::string(embedded->Content().begin(), embedded->Content().end()), "not really a png");
  manager->Destroy();
}

TEST_F(FbxExport, CurveFragmentsBecomePolylineChildren) {
  auto* curve = NodeCurveEdit::FromObject(CreateObjectByCommand(0x1270, -1, true));
  ASSERT_NE(curve, nullptr);
  // The first fragment is open with 4 points and the second is closed with 3.
  for (int f = 0; f < 2; ++f) {
    auto* fragment = new CurveFragment;
    for (int i = 0; i < 4 - f; ++i) NodeCurve::AddControlPoint(*fragment, Vector{double(i), 0.0, 0.01 * i, 1.0});
    fragment->closed = f == 1;
    // The raw pointer is handed to the curve's list and is not deleted by the test.
    curve->GetBaseCurve()->GetFragments().Add(fragment);
  }
  // The fragments were filled in place, bypassing the attribute setters, so the curve has to be
  // told of the change by hand before the edit is finished.
  curve->OnAttributesChanged(NodeCurve::kBaseGeometryId);
  Scene().FinishSceneEdit();
  ExportFBX record;
  ASSERT_TRUE(record.ExportFile(String::FromUtf8(path.c_str())));
  FbxManager* manager = FbxManager::Create();
  FbxScene* read = ReadBack(manager);
  FbxNode* node = Find(read->GetRootNode(), String::MakeIdentifier(curve->GetName(), true).ToUtf8());
  ASSERT_NE(node, nullptr);
  ASSERT_EQ(node->GetChildCount(), 2);
  EXPECT_STREQ(node->GetChild(0)->GetName(), "Fragment 1");
  EXPECT_STREQ(node->GetChild(1)->GetName(), "Fragment 2");
  FbxNurbsCurve* open = node->GetChild(0)->GetNurbsCurve();
  ASSERT_NE(open, nullptr);
  // Order 2 means degree 1, so the curve is drawn as straight segments between its points.
  EXPECT_EQ(open->GetOrder(), 2);
  EXPECT_EQ(open->GetType(), FbxNurbsCurve::eOpen);
  // A knot vector holds points plus order entries, here 4 + 2 = 6. The first and last knots are
  // doubled so that the line reaches its end points.
  ASSERT_EQ(open->GetKnotCount(), 6);
  const double knots[] = {1, 1, 2, 3, 4, 4};
  for (int j = 0; j < 6; ++j) EXPECT_EQ(open->GetKnotVector()[j], knots[j]) << j;
  // The last point was given Z = 0.03, which becomes -3 by the same scaling and sign change as
  // object positions.
  EXPECT_NEAR(open->GetControlPoints()[3][2], -3.0, 1e-9);
  EXPECT_EQ(node->GetChild(1)->GetNurbsCurve()->GetType(), FbxNurbsCurve::eClosed);
  manager->Destroy();
}

TEST_F(FbxExport, TranslationKeysOnOneComponentKeyAllThreeCurves) {
  SetFramesPerSecond(25);
  Node* cube = Make(0x1211);
  ASSERT_NE(cube, nullptr);
  cube->GetXFormAttributes()->SetVector(Node::kTranslationId, Vector{0.0, 0.02, 0.03, 0});
  Data* translation = cube->GetXFormAttributes()->Find(Node::kTranslationId);
  ASSERT_NE(translation, nullptr);
  ASSERT_GE(translation->GetTrackCount(), 3);
  // Only track 0 is keyed, at frames 5 and 15. The static X of 0.0 set above must therefore not
  // appear in the file.
  for (const auto& [frame, value] : {std::pair{5, 0.01}, std::pair{15, 0.05}}) {
    AnimationKey key;
    key.frame = frame;
    key.value = value;
    translation->GetTrack(0)->SetKey(key);
  }
  Scene().FinishSceneEdit();
  ExportFBX record;
  ASSERT_TRUE(record.ExportFile(String::FromUtf8(path.c_str())));
  FbxManager* manager = FbxManager::Create();
  FbxScene* read = ReadBack(manager);
  FbxNode* node = Find(read->GetRootNode(), String::MakeIdentifier(cube->GetName(), true).ToUtf8());
  ASSERT_NE(node, nullptr);
  FbxAnimLayer* layer = read->GetSrcObject<FbxAnimStack>(0)->GetSrcObject<FbxAnimLayer>(0);
  // X follows its keys, 0.01 to 1 and 0.05 to 5, while the unkeyed Y and Z repeat their static
  // values, 2 and -3, at both keys.
  const double expected[3][2] = {{1.0, 5.0}, {2.0, 2.0}, {-3.0, -3.0}};
  const char* components[3] = {"X", "Y", "Z"};
  for (int c = 0; c < 3; ++c) {
    FbxAnimCurve* curve = node->LclTranslation.GetCurve(layer, components[c]);
    ASSERT_NE(curve, nullptr) << components[c];
    // Frame 10 lies between the keys but gets none: unlike rotation, translation is not sampled at
    // every tenth frame.
    ASSERT_EQ(curve->KeyGetCount(), 2) << components[c];
    EXPECT_EQ(curve->KeyGetTime(0).GetFrameCount(FbxTime::ePAL), 5);
    EXPECT_EQ(curve->KeyGetTime(1).GetFrameCount(FbxTime::ePAL), 15);
    // The tolerance is wider than for static positions because curve keys hold single precision
    // values.
    for (int k = 0; k < 2; ++k) EXPECT_NEAR(curve->KeyGetValue(k), expected[c][k], 1e-5) << components[c] << k;
  }
  EXPECT_EQ(node->LclRotation.GetCurve(layer, "X"), nullptr);
  manager->Destroy();
}

TEST_F(FbxExport, TheFirstCameraViewWhoseCameraExistsNamesTheDefaultCamera) {
  Node* gone = Make(0x12A0);
  Node* camera = Make(0x12A0);
  ASSERT_TRUE(gone && camera);
  camera->SetName(u"Shot Cam");
  ASSERT_GE(Scene().GetViewCount(), 2);
  const std::int32_t goneId = gone->GetObjectId();
  for (std::int32_t i = 0; i < 2; ++i) {
    DataContainer* view = Scene().GetView(i)->GetAttributes();
    view->SetInt32(CustomDataView::kViewTypeId, CustomDataView::kCamera);
    // View 0 points at an id 1000 above a real one, which no object is expected to have, so the
    // search must pass over it and settle on view 1. The object called gone stays in the scene;
    // only its id is borrowed.
    view->SetInt32(CustomDataView::kCameraId, i == 0 ? goneId + 1000 : camera->GetObjectId());
  }
  Scene().FinishSceneEdit();
  ExportFBX record;
  ASSERT_TRUE(record.ExportFile(String::FromUtf8(path.c_str())));
  FbxManager* manager = FbxManager::Create();
  FbxScene* read = ReadBack(manager);
  // The setting must carry the object's name with its space intact.
  EXPECT_EQ(read->GetGlobalSettings().GetDefaultCamera(), "Shot Cam");
  manager->Destroy();
}

}  // namespace
}  // namespace QEL
