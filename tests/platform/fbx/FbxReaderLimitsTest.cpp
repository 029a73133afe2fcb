/*
 * Gives the FBX importer extreme input: a chain of nodes 100,000 deep, connections that form a
 * cycle, and numbers that are not finite. The files exist only in memory, as text from
 * FbxChainFile that a test may edit or as bytes the exporter writes from a scene. The fixture's
 * Read imports them into a new scene, and the tests walk that scene to see what was kept.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/fbx/FbxSdk.h"
#include "support/FbxChainFile.h"

namespace {

class FbxReaderLimits : public testing::Test {
 protected:
  void SetUp() override { manager = FbxManager::Create(); }
  void TearDown() override { manager->Destroy(); }

  // A failed import is reported with the importer's message but does not stop the test, and the
  // scene is returned all the same. The count of numbers that were not finite is copied out when
  // the caller passes a place for it.
  FbxScene* Read(const std::vector<std::uint8_t>& bytes, std::int64_t* nonFinite = nullptr) {
    FbxImporter* importer = FbxImporter::Create(manager, "");
    FbxScene* read = FbxScene::Create(manager, "");
    EXPECT_TRUE(importer->InitializeFromMemory(bytes.data(), bytes.size()) && importer->Import(read))
        << importer->GetStatus().GetErrorString();
    if (nonFinite) *nonFinite = importer->GetNonFiniteCount();
    return read;
  }
  FbxScene* Read(const std::string& text) { return Read(std::vector<std::uint8_t>(text.begin(), text.end())); }

  FbxManager* manager = nullptr;
};

// A chain of 100,000 models, the connections listed from the top down and from the bottom
// up, reads into a chain of that depth.
TEST_F(FbxReaderLimits, AChainOfAHundredThousandLevelsReads) {
  constexpr int kLevels = 100000;
  std::string text = QEL::test::FbxChainFile(kLevels);
  for (bool reversed : {false, true}) {
    SCOPED_TRACE(reversed);
    if (reversed) {
      // The same connections, the deepest first.
      const size_t at = text.find("Connections:");
      std::vector<std::string> lines;
      size_t line = text.find('\n', at) + 1;
      // Collects the run of connection lines and stops at the first line of another form, leaving
      // line at the start of what follows the block.
      while (text.compare(line, 4, "\tC: ") == 0) {
        const size_t next = text.find('\n', line) + 1;
        lines.push_back(text.substr(line, next - line));
        line = next;
      }
      std::string connections;
      for (auto l = lines.rbegin(); l != lines.rend(); ++l) connections += *l;
      // Joins everything up to and including the Connections header, the reversed lines, and the
      // rest of the file. The second pass therefore differs from the first in connection order
      // alone.
      text = text.substr(0, text.find('\n', at) + 1) + connections + text.substr(line);
    }
    FbxScene* scene = Read(text);
    FbxNode* node = scene->GetRootNode();
    int depth = 0;
    // Walks down with a loop rather than recursion, so the test itself needs no deep stack. A node
    // with no child or with several ends the walk and shows as a wrong depth.
    while (node->GetChildCount() == 1) {
      node = node->GetChild(0);
      ++depth;
    }
    EXPECT_EQ(depth, kLevels);
    EXPECT_STREQ(node->GetName(), "Level99999");
  }
}

// A cycle in the connections is refused whatever order the file lists them in.
TEST_F(FbxReaderLimits, ConnectionsThatWouldCloseACycleAreRefused) {
  std::string text = QEL::test::FbxChainFile(3);
  // The line goes in just before the last closing brace. It asks for object 1000 to become a child
  // of 1002, although 1002 already hangs below 1000 through the chain. The chain's own links must
  // survive and the added one must be dropped, leaving the third level without children.
  text.insert(text.rfind('}'), "\tC: \"OO\",1000,1002\n");
  FbxScene* scene = Read(text);
  FbxNode* top = scene->GetRootNode()->GetChild(0);
  ASSERT_NE(top, nullptr);
  EXPECT_STREQ(top->GetName(), "Level0");
  ASSERT_EQ(top->GetChildCount(), 1);
  ASSERT_EQ(top->GetChild(0)->GetChildCount(), 1);
  EXPECT_EQ(top->GetChild(0)->GetChild(0)->GetChildCount(), 0);
}

// Every number the file holds that is not finite reads as its default, and is counted.
TEST_F(FbxReaderLimits, NumbersThatAreNotFiniteReadAsTheirDefaults) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  FbxScene* scene = FbxScene::Create(manager, "");
  FbxNode* node = FbxNode::Create(scene, "Node");
  scene->GetRootNode()->AddChild(node);
  node->LclTranslation.Set(FbxDouble3(1, 2, 3));
  // Each bad number sits beside finite ones, so the checks can tell a single replaced component
  // from a whole vector thrown away.
  node->LclRotation.Set(FbxDouble3(nan, 10, 0));
  node->LclScaling.Set(FbxDouble3(2, inf, 2));
  FbxMesh* mesh = FbxMesh::Create(scene, "Mesh");
  mesh->InitControlPoints(3);
  mesh->GetControlPoints()[0] = FbxVector4(inf, 0, 0);
  mesh->GetControlPoints()[1] = FbxVector4(1, -inf, 0);
  mesh->GetControlPoints()[2] = FbxVector4(0, 1, nan);
  mesh->BeginPolygon();
  for (int v : {0, 1, 2}) mesh->AddPolygon(v);
  mesh->EndPolygon();
  node->SetNodeAttribute(mesh);
  FbxNode* lightNode = FbxNode::Create(scene, "Light");
  scene->GetRootNode()->AddChild(lightNode);
  FbxLight* light = FbxLight::Create(scene, "Light");
  light->Intensity.Set(inf);
  lightNode->SetNodeAttribute(light);
  FbxNode* cameraNode = FbxNode::Create(scene, "Camera");
  scene->GetRootNode()->AddChild(cameraNode);
  FbxCamera* camera = FbxCamera::Create(scene, "Camera");
  camera->FieldOfView.Set(nan);
  cameraNode->SetNodeAttribute(camera);
  FbxAnimStack* stack = FbxAnimStack::Create(scene, "Take");
  FbxAnimLayer* layer = FbxAnimLayer::Create(scene, "Base");
  stack->AddMember(layer);
  FbxAnimCurve* curve = node->LclTranslation.GetCurve(layer, "X", true);
  curve->KeyModifyBegin();
  for (int f = 0; f < 3; ++f) {
    FbxTime t;
    t.SetSecondDouble(f);
    // The keys hold 0, NaN and 10, so the bad one has a good neighbour on both sides.
    curve->KeySet(curve->KeyAdd(t), t, f == 1 ? std::numeric_limits<float>::quiet_NaN() : 5.0f * f);
  }
  curve->KeyModifyEnd();
  // The expected defaults come from newly created objects, so this test does not fix their values
  // itself.
  const double fieldOfView = FbxCamera::Create(scene, "")->FieldOfView.Get();
  const double intensity = FbxLight::Create(scene, "")->Intensity.Get();

  std::int64_t nonFinite = 0;
  FbxScene* read = Read(FbxExporter::WriteToMemory(scene, false), &nonFinite);
  // One rotation, one scale, three point coordinates, the light, the camera and one curve key make
  // eight.
  EXPECT_EQ(nonFinite, 8);
  FbxNode* n = read->GetRootNode()->GetChild(0);
  ASSERT_NE(n, nullptr);
  const FbxDouble3 t = n->LclTranslation.Get(), r = n->LclRotation.Get(), s = n->LclScaling.Get();
  EXPECT_EQ(t[0], 1);
  EXPECT_EQ(t[2], 3);
  EXPECT_EQ(r[0], 0) << "the default rotation";
  EXPECT_EQ(r[1], 10);
  EXPECT_EQ(s[0], 2);
  EXPECT_EQ(s[1], 1) << "the default scale";
  const FbxVector4* points = n->GetMesh()->GetControlPoints();
  EXPECT_EQ(points[0][0], 0);
  EXPECT_EQ(points[1][1], 0);
  EXPECT_EQ(points[2][2], 0);
  EXPECT_EQ(points[2][1], 1);
  // Children 1 and 2 are the light and the camera, in the order they were added to the root.
  EXPECT_EQ(read->GetRootNode()->GetChild(1)->GetLight()->Intensity.Get(), intensity);
  EXPECT_EQ(read->GetRootNode()->GetChild(2)->GetCamera()->FieldOfView.Get(), fieldOfView);
  FbxAnimLayer* readLayer = read->GetSrcObject<FbxAnimStack>(0)->GetSrcObject<FbxAnimLayer>(0);
  FbxAnimCurve* readCurve = n->LclTranslation.GetCurve(readLayer, "X");
  ASSERT_NE(readCurve, nullptr);
  ASSERT_EQ(readCurve->KeyGetCount(), 3);
  EXPECT_EQ(readCurve->KeyGetValue(1), 0.0f) << "the key before's value";
  EXPECT_EQ(readCurve->KeyGetValue(2), 10.0f);
}

}  // namespace
