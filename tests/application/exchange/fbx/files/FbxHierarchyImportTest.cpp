// The FBX import of files whose node chains are far deeper than any scene holds: the import
// neither recurses nor slows with the square of the depth.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "application/DocumentScene.h"
#include "application/exchange/fbx/ImportFBX.h"
#include "fuzz/SceneKinds.h"
#include "library/data/AnimationTrack.h"
#include "library/data/Data.h"
#include "library/data/DataContainer.h"
#include "library/nodes/Node.h"
#include "platform/fbx/FbxSdk.h"
#include "support/FbxChainFile.h"

namespace QEL {
namespace {

namespace fs = std::filesystem;

class FbxHierarchyImport : public ::testing::Test {
 protected:
  void SetUp() override {
    fuzz::SceneProgram& program = fuzz::StartSceneProgram();
    document = std::make_unique<DocumentScene>(DocumentScene::kUser);
    program.currentDocument = document.get();
    ASSERT_NE(fuzz::AddSceneRoot(*document), nullptr);
    for (bool& option : importer.options) option = true;
    importer.options[ImportFBX::kOptionGroup] = false;
    importer.scale = 0.01;
  }
  void TearDown() override {
    importer.Release();
    fuzz::StartSceneProgram().currentDocument = nullptr;
    document.reset();
    FbxTime::SetGlobalTimeMode(FbxTime::eFrames30);
    std::error_code ignored;
    fs::remove(path, ignored);
  }

  bool Import(const std::string& text) {
    path = (fs::temp_directory_path() / ("vantor_fbx_chain_" + std::to_string(::getpid()) + ".fbx")).string();
    std::ofstream(path, std::ios::binary) << text;
    return importer.ImportFile(String::FromUtf8(path.c_str())) && importer.BuildScene(true);
  }
  bool Logged(const std::string& line) const {
    for (std::int32_t i = 0; i < importer.GetMessageCount(); ++i) {
      if (importer.GetMessage(i).ToUtf8() == line) return true;
    }
    return false;
  }
  Node* Root() { return Node::FromObject(document->GetRootNode()); }
  static Vector Translation(Node* node) { return node->GetXFormAttributes()->GetVector(Node::kTranslationId); }

  std::unique_ptr<DocumentScene> document;
  ImportFBX importer;
  std::string path;
};

// 40,000 levels: the levels down to the limit are built, each one unit above its parent,
// and the log says that the rest is left out.
TEST_F(FbxHierarchyImport, AChainDeeperThanTheLimitIsBuiltDownToTheLimit) {
  ASSERT_TRUE(Import(test::FbxChainFile(40000)));
  Node* node = Root();
  std::int32_t depth = 0;
  while (node->GetChildCount() == 1) {
    node = node->GetChild(0);
    ++depth;
    ASSERT_NEAR(Translation(node).y, 0.01, 1e-12) << depth;
  }
  EXPECT_EQ(depth, ImportFBX::kMaxDepth);
  EXPECT_EQ(node->GetName().ToUtf8(), "Level4095");
  EXPECT_TRUE(Logged("ERROR: The hierarchy is deeper than 4096 levels; the nodes below that are left out."));
  EXPECT_EQ(importer.ImportFile(String::FromUtf8(path.c_str())), true) << "the parse counts every level";
}

// A stack of 1,999 frames on 2,000 levels keys only the level with a curve, with the
// transforms of all the levels above it.
TEST_F(FbxHierarchyImport, ALongStackOnADeepChainKeysOnlyTheNodeWithCurves) {
  ASSERT_TRUE(Import(test::FbxChainFile(2000, 1999, 1500)));
  Node* node = Root();
  std::int32_t depth = 0;
  std::int32_t keyed = 0;
  while (node->GetChildCount() == 1) {
    node = node->GetChild(0);
    Data* translation = node->GetXFormAttributes()->Find(Node::kTranslationId);
    ASSERT_NE(translation, nullptr);
    const AnimationTrack* x = translation->GetTrack(0);
    const std::int32_t keys = x ? x->GetKeyCount() : 0;
    if (depth == 1500) {
      EXPECT_EQ(keys, 1999);
      if (keys == 1999) {
        EXPECT_NEAR(x->GetKey(0).value, 0.0, 1e-9);
        EXPECT_NEAR(x->GetKey(1998).value, 0.1, 1e-6);
        EXPECT_NEAR(x->GetKey(999).value, 0.05, 1e-6);
      }
    }
    keyed += keys > 0 ? 1 : 0;
    ++depth;
  }
  EXPECT_EQ(depth, 2000);
  EXPECT_EQ(keyed, 1);
}

}  // namespace
}  // namespace QEL
