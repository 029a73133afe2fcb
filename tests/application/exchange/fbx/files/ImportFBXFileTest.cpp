// The FBX import of files another program wrote and of files holding numbers that are not
// finite.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "application/DocumentScene.h"
#include "application/exchange/fbx/ImportFBX.h"
#include "fuzz/SceneKinds.h"
#include "library/data/CustomDataBlend.h"
#include "library/data/DataContainer.h"
#include "library/geometry/CustomDataSurfacePoly.h"
#include "library/nodes/Node.h"
#include "library/nodes/modifiers/NodeModifierBlend.h"
#include "library/nodes/objects/NodeCamera.h"
#include "platform/fbx/FbxSdk.h"
#include "support/ExchangeFiles.h"

namespace QEL {
namespace {

namespace fs = std::filesystem;

using test::ExchangeFile;

// Runs the FBX importer on whole files and checks the scene that it builds. Two tests import
// example files found through ExchangeFile; the third writes its own small scene to a temporary
// file first. The fixture owns a document that has to be the program's current one while
// BuildScene runs, and a test then looks nodes up by name and compares their values. The expected
// values come from outside the importer: from the file's raw records, from constants put into the
// written scene, or from projecting points through the imported camera.
bool IsFinite(const Vector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Gives each test a fresh document, importer and option set. The current document and the FBX time
// mode are shared by the whole process, so TearDown has to put both back.
class FbxFileImport : public ::testing::Test {
 protected:
  void SetUp() override {
    fuzz::SceneProgram& program = fuzz::StartSceneProgram();
    document = std::make_unique<DocumentScene>(DocumentScene::kUser);
    program.currentDocument = document.get();
    ASSERT_NE(fuzz::AddSceneRoot(*document), nullptr);
    // Every option is turned on first and two are then turned off, so an option added later is on
    // here as well. Welding is off because the tests compare points with the file's index by index
    // and count them.
    for (bool& option : importer.options) option = true;
    importer.options[ImportFBX::kOptionGroup] = false;
    importer.options[ImportFBX::kOptionWeld] = false;
    importer.scale = 0.01;
  }
  void TearDown() override {
    // The importer lets go of its data while the document still exists, and the program's pointer
    // is cleared before the document is destroyed, so it never points at a dead one.
    importer.Release();
    fuzz::StartSceneProgram().currentDocument = nullptr;
    document.reset();
    FbxTime::SetGlobalTimeMode(FbxTime::eFrames30);
    // Only a file made by Write is removed; the example files are imported from their own place
    // and never stored in this field.
    if (!written.empty()) fs::remove(written);
  }

  bool Import(const std::string& path) {
    // The scene is built only if the file could be read; a failure of either step makes the result
    // false.
    return importer.ImportFile(String::FromUtf8(path.c_str())) && importer.BuildScene(true);
  }
  std::string Write(const std::vector<std::uint8_t>& bytes) {
    // The process id keeps test processes that run at the same time from overwriting each other's
    // file. A second call in one test replaces the first file.
    written = (fs::temp_directory_path() / ("vantor_fbx_file_" + std::to_string(::getpid()) + ".fbx")).string();
    // The stream is a temporary that closes at the end of this statement, so all bytes are written
    // out before the path is handed to the importer.
    std::ofstream(written, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return written;
  }
  bool Logged(const std::string& line) const {
    for (std::int32_t i = 0; i < importer.GetMessageCount(); ++i) {
      if (importer.GetMessage(i).ToUtf8() == line) return true;
    }
    return false;
  }
  // Depth first, the first node of the name.
  Node* Find(const String& name) {
    std::vector<Node*> pending{Node::FromObject(document->GetRootNode())};
    while (!pending.empty()) {
      Node* node = pending.back();
      pending.pop_back();
      if (node->GetName() == name) return node;
      // The last child pushed is the first one popped, so later siblings and their subtrees are
      // searched before earlier ones. The root itself is compared too.
      for (std::int32_t i = 0; i < node->GetChildCount(); ++i) pending.push_back(node->GetChild(i));
    }
    return nullptr;
  }

  std::unique_ptr<DocumentScene> document;
  ImportFBX importer;
  std::string written;
};

// Finds the shape geometry whose stored name begins with the given name, since the record's text
// may go on after it. The result points into the records passed in and lasts only as long as they
// do; it is null if no shape matches.
const FbxRecord* ShapeRecord(const FbxRecord& objects, const std::string& name) {
  for (const FbxRecord& r : objects.children) {
    if (r.name == "Geometry" && r.Text(2) == "Shape" && r.Text(1).rfind(name, 0) == 0) return &r;
  }
  return nullptr;
}

// Each of the ball's two targets holds, for every point of the mesh, the mesh's point plus
// the file's offset where the shape lists it, converted as every point is.
TEST_F(FbxFileImport, TheBallsTargetsAreItsPointsPlusTheFilesOffsets) {
  const std::string path = ExchangeFile("ball-shapes.fbx");
  ASSERT_FALSE(path.empty()) << "ball-shapes.fbx is missing";
  ASSERT_TRUE(Import(path));

  std::ifstream in(path, std::ios::binary);
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  FbxRecord records;
  std::uint32_t version = 0;
  std::string error;
  // The file is parsed a second time into plain records, so the expected points don't depend on
  // what the importer made of them.
  ASSERT_EQ(ReadFbxRecords(bytes.data(), bytes.size(), records, version, error), FbxReadResult::kOk);
  const FbxRecord& objects = *records.Find("Objects");
  const FbxRecordProperty* base = nullptr;
  for (const FbxRecord& r : objects.children) {
    if (r.name == "Geometry" && r.Text(2) == "Mesh") base = r.Find("Vertices")->Array(0);
  }
  ASSERT_NE(base, nullptr);
  // The array is flat, three doubles to a point.
  const std::int32_t count = static_cast<std::int32_t>(base->ArraySize() / 3);

  Node* ball = Find(u"Ball");
  ASSERT_NE(ball, nullptr);
  const NodeModifierBlend* modifier = nullptr;
  for (std::int32_t i = 0; i < ball->GetTagCount(); ++i) {
    if (auto* blend = dynamic_cast<NodeModifierBlend*>(ball->GetTag(i))) modifier = blend;
  }
  ASSERT_NE(modifier, nullptr);
  const CustomDataBlend* blend = modifier->GetBlend();
  ASSERT_NE(blend, nullptr);
  ASSERT_EQ(blend->GetChannels().GetCount(), 2);
  for (std::int32_t c = 0; c < 2; ++c) {
    const BlendChannel& channel = *blend->GetChannels()[c];
    const std::string name = channel.name.ToUtf8();
    SCOPED_TRACE(name);
    const FbxRecord* shape = ShapeRecord(objects, name);
    ASSERT_NE(shape, nullptr);
    const FbxRecordProperty* indexes = shape->Find("Indexes")->Array(0);
    const FbxRecordProperty* offsets = shape->Find("Vertices")->Array(0);
    // Starts as a copy of the mesh's points in the file's own units; points that the shape doesn't
    // list keep these values.
    std::vector<FbxVector4> expected;
    for (std::int32_t i = 0; i < count; ++i) expected.emplace_back(base->ArrayDouble(3 * i), base->ArrayDouble(3 * i + 1), base->ArrayDouble(3 * i + 2));
    for (std::size_t i = 0; i < indexes->ArraySize(); ++i) {
      // The shape is sparse: entry i of the indexes names the point that the i-th offset triple
      // moves. If entry 1 is 9, offsets 3 to 5 are added to point 9.
      FbxVector4& point = expected[static_cast<std::size_t>(indexes->ArrayLong(i))];
      for (int k = 0; k < 3; ++k) point[k] += offsets->ArrayDouble(3 * i + k);
    }
    ASSERT_EQ(channel.targets.GetCount(), 1);
    const BlendTarget& target = *channel.targets[0];
    ASSERT_EQ(target.positions.GetCount(), count);
    double low = 1e9, high = -1e9;
    for (std::int32_t i = 0; i < count; ++i) {
      // The sum is converted once, after the offset is added, with the importer's own conversion.
      const Vector want = importer.ToPoint(expected[static_cast<std::size_t>(i)]);
      ASSERT_NEAR(target.positions[i].x, want.x, 1e-9) << i;
      ASSERT_NEAR(target.positions[i].y, want.y, 1e-9) << i;
      ASSERT_NEAR(target.positions[i].z, want.z, 1e-9) << i;
      low = std::min(low, target.positions[i].z);
      high = std::max(high, target.positions[i].z);
    }
    // The file's ball is 2 units across along its z, which the squash flattens.
    if (name == "Squash") {
      // Unflattened, the ball would measure 2 * 0.01 = 0.02 here; the squashed target has to stay
      // below three quarters of that, 0.015.
      EXPECT_LT(high - low, 0.75 * 2.0 * importer.scale);
    }
  }
}

// A transform, a light, a camera, a key and mesh points that are not finite come in as their
// defaults, the rest of each as the file has it, and the log says how many there were.
TEST_F(FbxFileImport, ValuesThatAreNotFiniteComeInAsTheirDefaults) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  FbxManager* manager = FbxManager::Create();
  FbxScene* scene = FbxScene::Create(manager, "");
  FbxNode* node = FbxNode::Create(scene, "Node");
  scene->GetRootNode()->AddChild(node);
  node->LclTranslation.Set(FbxDouble3(100, 200, 300));
  // Each bad value sits beside finite ones in the same property, which shows whether only the bad
  // component is replaced.
  node->LclRotation.Set(FbxDouble3(nan, 0, 0));
  node->LclScaling.Set(FbxDouble3(2, 2, inf));
  FbxMesh* mesh = FbxMesh::Create(scene, "Node");
  mesh->InitControlPoints(3);
  mesh->GetControlPoints()[0] = FbxVector4(inf, 0, 0);
  mesh->GetControlPoints()[1] = FbxVector4(1, 0, 0);
  mesh->GetControlPoints()[2] = FbxVector4(0, 1, nan);
  mesh->BeginPolygon();
  for (int v : {0, 1, 2}) mesh->AddPolygon(v);
  mesh->EndPolygon();
  node->SetNodeAttribute(mesh);
  FbxNode* lightNode = FbxNode::Create(scene, "Lamp");
  scene->GetRootNode()->AddChild(lightNode);
  FbxLight* light = FbxLight::Create(scene, "Lamp");
  light->Intensity.Set(nan);
  light->Color.Set(FbxDouble3(inf, 0.5, 0.5));
  lightNode->SetNodeAttribute(light);
  FbxNode* cameraNode = FbxNode::Create(scene, "View");
  scene->GetRootNode()->AddChild(cameraNode);
  FbxCamera* camera = FbxCamera::Create(scene, "View");
  camera->Position.Set(FbxDouble3(nan, 0, 0));
  cameraNode->LclTranslation.Set(FbxDouble3(inf, 0, 0));
  cameraNode->SetNodeAttribute(camera);
  const std::string path = Write(FbxExporter::WriteToMemory(scene, false));
  // The bytes are already on disk, so the scene can go; none of the pointers into it are used
  // after this.
  manager->Destroy();

  ASSERT_TRUE(Import(path));
  // The camera's position is written twice: as its property and in the older plain record.
  EXPECT_TRUE(Logged(" - 9 numbers of the file are not finite and were read as their defaults"));
  Node* placed = Find(u"Node");
  ASSERT_NE(placed, nullptr);
  const DataContainer* xform = placed->GetXFormAttributes();
  const Vector t = xform->GetVector(Node::kTranslationId);
  const Vector r = xform->GetVector(Node::kRotationId);
  const Vector s = xform->GetVector(Node::kScaleId);
  // The translation (100, 200, 300) is scaled by 0.01 and its z changes sign, giving (1, 2, -3).
  EXPECT_NEAR(t.x, 1.0, 1e-12);
  EXPECT_NEAR(t.y, 2.0, 1e-12);
  EXPECT_NEAR(t.z, -3.0, 1e-12);
  EXPECT_NEAR(r.x, 0.0, 1e-12);
  EXPECT_NEAR(s.x, 2.0, 1e-12);
  // The infinite z scale falls back to 1, not 0, while x keeps the file's 2. Scale factors aren't
  // multiplied by the import scale.
  EXPECT_NEAR(s.z, 1.0, 1e-12);
  const auto* surface = dynamic_cast<const CustomDataSurfacePoly*>(placed->GetGeometry());
  ASSERT_NE(surface, nullptr);
  const SurfaceChannel* positions = surface->GetChannel(CustomDataSurfacePoly::SlotPositions);
  ASSERT_EQ(positions->values.GetCount(), 3);
  for (std::int32_t i = 0; i < 3; ++i) EXPECT_TRUE(IsFinite(positions->values[i])) << i;
  EXPECT_EQ(positions->values[0].x, 0.0);
  for (const char16_t* name : {u"Lamp", u"View"}) {
    Node* other = Find(name);
    ASSERT_NE(other, nullptr);
    EXPECT_TRUE(IsFinite(other->GetXFormAttributes()->GetVector(Node::kTranslationId)));
  }
}

// Blender's start-up camera looks at the cube: through the imported camera's own view and
// projection the cube's centre lies in the middle of the frame and all its corners inside it,
// between the clip planes.
TEST_F(FbxFileImport, TheStartUpCameraFramesTheCube) {
  const std::string path = ExchangeFile("startup-scene.fbx");
  ASSERT_FALSE(path.empty()) << "startup-scene.fbx is missing";
  ASSERT_TRUE(Import(path));
  auto* camera = dynamic_cast<NodeCamera*>(Find(u"Camera"));
  Node* cube = Find(u"Cube");
  ASSERT_NE(camera, nullptr);
  ASSERT_NE(cube, nullptr);
  // The matrices below are read after this evaluation, so they belong to time 0.
  document->EvaluateAtTime(0);
  Matrix frustum;
  MultiplyMatrix(frustum, camera->GetProjectionMatrix(), camera->GetViewMatrix(nullptr));
  const Matrix world = cube->GetWorldMatrix();
  // Takes a point from the cube's space to the world and on to clip space, then divides by w. The
  // undivided w is kept as the fourth component because the division hides its sign: a point
  // behind the camera could otherwise seem to lie inside the frame.
  auto project = [&](const Vector& local) {
    Vector at, clip;
    Matrix::TransformVector(at, world, local);
    Matrix::TransformVector(clip, frustum, at);
    return Vector{clip.x / clip.w, clip.y / clip.w, clip.z / clip.w, clip.w};
  };
  const Vector centre = project(Vector{0, 0, 0, 1});
  {
    // The camera's own turn, without its aim constraint, looks at the cube as well.
    const Matrix local = camera->GetLocalMatrix();
    Vector forward, eye;
    // A fourth component of 0 makes this a direction, which the matrix turns but doesn't move; the
    // 1 on the next line makes the eye a position.
    Matrix::TransformVector(forward, local, Vector{0, 0, 1, 0});
    Matrix::TransformVector(eye, local, Vector{0, 0, 0, 1});
    // The cosine of the angle between the forward axis and the line from the eye to the origin,
    // where the cube is taken to stand. Above 0.99 means within about 8 degrees.
    const double along = -(forward.x * eye.x + forward.y * eye.y + forward.z * eye.z) /
                         std::sqrt((forward.x * forward.x + forward.y * forward.y + forward.z * forward.z) *
                                   (eye.x * eye.x + eye.y * eye.y + eye.z * eye.z));
    EXPECT_GT(along, 0.99);
  }
  EXPECT_GT(centre.w, 0.0) << "in front of the camera";
  // The frame runs from -1 to 1, so 0.1 allows the centre to be off by a twentieth of the frame's
  // width.
  EXPECT_NEAR(centre.x, 0.0, 0.1);
  EXPECT_NEAR(centre.y, 0.0, 0.1);
  const auto* mesh = dynamic_cast<const CustomDataSurfacePoly*>(cube->GetGeometry());
  ASSERT_NE(mesh, nullptr);
  const SurfaceChannel* positions = mesh->GetChannel(CustomDataSurfacePoly::SlotPositions);
  ASSERT_EQ(positions->values.GetCount(), 8);
  for (std::int32_t i = 0; i < 8; ++i) {
    const Vector corner = project(positions->values[i]);
    EXPECT_GT(corner.w, 0.0) << i;
    EXPECT_LT(std::fabs(corner.x), 1.0) << i;
    EXPECT_LT(std::fabs(corner.y), 1.0) << i;
    // Depth after the division runs from 0 to 1 between the clip planes, unlike x and y, which run
    // from -1 to 1.
    EXPECT_GT(corner.z, 0.0) << i;
    EXPECT_LT(corner.z, 1.0) << i;
  }
}

}  // namespace
}  // namespace QEL
