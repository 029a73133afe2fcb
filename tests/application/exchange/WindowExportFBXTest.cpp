// The FBX export window: its panel, its options reaching the export, and the files it
// writes, read back through the FBX layer.
#include "application/exchange/WindowExportFBX.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../document/DocumentFixture.h"
#include "application/exchange/WindowExportOBJ.h"
#include "library/data/LinkRegistry.h"
#include "library/geometry/CustomDataSurfacePoly.h"
#include "library/geometry/NodeSurface.h"
#include "library/gui/ControlGripper.h"
#include "library/gui/ControlGroup.h"
#include "library/nodes/NodeGroup.h"
#include "platform/fbx/FbxSdk.h"

namespace QEL {
namespace {

namespace fs = std::filesystem;

constexpr std::int32_t kCubeClass = 0x1521;
constexpr std::int32_t kMaterialClass = 0x3010;
const String kWriteError(u"ERROR: Failed to write the FBX file");

// Each test gets a fresh scene, installed as the current document, and a folder to export into.
// The helpers build scene content, read the panel, and open the written file again through an FBX
// manager that the export knows nothing about.
class WindowExportFBXTest : public test::DocumentFixture {
 protected:
  // The base fixture has to be up before a scene is made. services.currentDocument is a plain
  // pointer to the scene this fixture owns, and the process id in the folder name keeps test
  // processes running side by side from overwriting each other's scene.fbx.
  void SetUp() override {
    DocumentFixture::SetUp();
    RegisterLinkKinds();
    scene = NewScene();
    services.currentDocument = scene.get();
    folder = fs::temp_directory_path() / ("vantor-fbx-window-" + std::to_string(getpid()));
    fs::create_directories(folder);
    path = (folder / "scene.fbx").string();
  }
  // Undoes SetUp in reverse: the current document is cleared before the scene is freed, so the
  // services are not left pointing at a dead scene. The error code overload of remove_all keeps a
  // failed cleanup from throwing.
  void TearDown() override {
    services.currentDocument = nullptr;
    scene.reset();
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    DocumentFixture::TearDown();
  }

  Node* Add(Node* node) {
    scene->GetClassLibrary()->AddObject(node, nullptr);
    Node::AddChild(Node::FromObject(scene->GetRootNode()), node, nullptr);
    return node;
  }
  Node* AddCube() { return Add(Node::FromObject(CreateObjectOfClass(scene.get(), nullptr, kCubeClass))); }
  std::string FileName(const Node* node) const { return String::MakeIdentifier(node->GetName(), true).ToUtf8(); }

  static std::string Read(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  static std::vector<std::string> Shown(const WindowExchange& window) {
    std::vector<std::string> lines;
    for (std::int32_t i = 0; i < window.GetShownLineCount(); ++i) lines.push_back(window.GetShownLine(i).ToUtf8());
    return lines;
  }
  static bool Contains(const std::vector<std::string>& lines, const String& line) {
    for (const std::string& shown : lines)
      if (shown == line.ToUtf8()) return true;
    return false;
  }
  // A group counts as a section only when it has storage for its collapsed state; one with the
  // same id but no such storage is passed over. Null means the window has no such section.
  static ControlGroup* Section(Window& window, std::int32_t id) {
    for (std::int32_t i = 0; i < window.GetControlCount(); ++i) {
      auto* group = dynamic_cast<ControlGroup*>(window.GetControl(i));
      if (group && group->GetAttributeId() == id && group->GetCollapsedStorage()) return group;
    }
    return nullptr;
  }
  static FbxNode* Find(FbxNode* node, const std::string& name) {
    if (name == node->GetName()) return node;
    for (int i = 0; i < node->GetChildCount(); ++i) {
      if (FbxNode* found = Find(node->GetChild(i), name)) return found;
    }
    return nullptr;
  }
  // The written file as the layer's reader sees it; null when it cannot be read.
  FbxScene* ReadBack(FbxManager* manager) const {
    // Importer and scene are created under the caller's manager and not freed here. The caller
    // destroys the manager once it has finished with the returned scene, and must not touch the
    // scene afterwards.
    FbxImporter* importer = FbxImporter::Create(manager, "");
    if (!importer->Initialize(path.c_str())) return nullptr;
    FbxScene* read = FbxScene::Create(manager, "");
    return importer->Import(read) ? read : nullptr;
  }

  std::unique_ptr<DocumentScene> scene;
  fs::path folder;
  std::string path;
};

TEST_F(WindowExportFBXTest, OpensWithTheChosenFileTheDefaultOptionsAndThePanelInItsOrder) {
  WindowExportFBX window(String::FromUtf8(path.c_str()));
  EXPECT_EQ(window.GetClassName(), String(u"WindowExportFBX"));
  EXPECT_EQ(window.GetClassId(), 0x780);
  DataContainer* options = window.GetOptions();
  ASSERT_NE(options, nullptr);
  EXPECT_EQ(options->GetString(WindowExchange::kPathId).ToUtf8(), path);
  EXPECT_EQ(options->GetInt32(WindowExportFBX::kScopeId), 0);
  EXPECT_DOUBLE_EQ(options->GetFloat64(WindowExportFBX::kScaleId), 1.0);
  // Only the fifth entry starts off. It is also the option without a row in the panel, so the
  // tests reach it through the options container.
  const bool defaults[7] = {true, true, true, true, false, true, true};
  for (std::int32_t i = 0; i < 7; ++i) {
    EXPECT_EQ(options->GetBool(WindowExportFBX::kOptionIds[i]), defaults[i]) << std::hex << WindowExportFBX::kOptionIds[i];
  }
  ASSERT_NE(window.GetStatus(), nullptr);
  EXPECT_EQ(window.GetStatus()->GetId(), WindowExportFBX::kStatusId);
  EXPECT_EQ(window.GetShownLineCount(), 0) << "nothing is exported before the button is pressed";
  EXPECT_FALSE(fs::exists(path));

  // The rows in panel order; the fifth option byte has none.
  const std::vector<std::int32_t> rows{0x1A00, 0x1A10, 0x1100, 0x1A20, 0x1200, 0x1210, 0x1B00, 0x1240, 0x1250,
                                       0x1260, 0x1A30, 0x1280, 0x1A40, 0x12C0, 0x12D0, 0x1B10, 0x1300};
  // Collects each expected id at its first appearance, since several controls can carry one id.
  // Ids outside the list are dropped, so the final comparison proves presence and order only; that
  // is why 0x1290 is checked by itself in the loop.
  std::vector<std::int32_t> found;
  for (std::int32_t i = 0; i < window.GetControlCount(); ++i) {
    const std::int32_t id = window.GetControl(i)->GetAttributeId();
    EXPECT_NE(id, 0x1290);
    const bool listed = std::find(rows.begin(), rows.end(), id) != rows.end();
    if (listed && std::find(found.begin(), found.end(), id) == found.end()) found.push_back(id);
  }
  EXPECT_EQ(found, rows);
}

TEST_F(WindowExportFBXTest, SectionsKeepTheirStateForTheNextWindowOfTheirKindOnly) {
  for (std::int32_t id : {0x1A10, 0x1A20, 0x1A30, 0x1A40}) {
    WindowExportFBX first(String{});
    ControlGroup* section = Section(first, id);
    ASSERT_NE(section, nullptr) << std::hex << id;
    ASSERT_TRUE(section->IsExpanded()) << std::hex << id;
    section->SetExpanded(false);
    WindowExportFBX second(String{});
    for (std::int32_t other : {0x1A10, 0x1A20, 0x1A30, 0x1A40}) {
      EXPECT_EQ(Section(second, other)->IsExpanded(), other != id) << std::hex << id << " " << other;
    }
    WindowExportOBJ obj(String{});
    if (ControlGroup* same = Section(obj, id)) {
      EXPECT_TRUE(same->IsExpanded()) << std::hex << id;
    }
    // The collapsed state outlives the windows, so it is put back here. Without this the next
    // round would find two sections collapsed, and a later test in the same process would start
    // from a changed panel.
    Section(second, id)->SetExpanded(true);
  }
}

TEST_F(WindowExportFBXTest, EachOptionReachesItsFieldOfTheExport) {
  AddCube();
  scene->FinishSceneEdit();
  const struct {
    std::int32_t id;
    bool ExportFBX::*field;
  } cases[] = {{0x1240, &ExportFBX::worldTransform}, {0x1250, &ExportFBX::evaluatedGeometry},
               {0x1260, &ExportFBX::normals},        {0x1280, &ExportFBX::animation},
               {0x1290, &ExportFBX::fifthOption},    {0x12C0, &ExportFBX::materials},
               {0x12D0, &ExportFBX::seventhOption}};
  for (const auto& c : cases) {
    // A new window per case starts from the defaults, leaving exactly one option changed. For
    // 0x1290 that is false to true, for the others true to false.
    WindowExportFBX window(String::FromUtf8(path.c_str()));
    const bool flipped = !window.GetOptions()->GetBool(c.id);
    window.GetOptions()->SetBool(c.id, flipped);
    window.Export();
    const ExportFBX& record = window.GetExporter();
    // Every field is read after each flip. If two options that start alike were swapped, the
    // flipped field would keep its default while the other one changed, and both would be
    // reported.
    for (const auto& other : cases) {
      const bool expected = other.id == c.id ? flipped : window.GetOptions()->GetBool(other.id);
      EXPECT_EQ(record.*other.field, expected) << std::hex << "flipped " << c.id << ", read " << other.id;
    }
  }
}

TEST_F(WindowExportFBXTest, ScopeScaleAnimationAndMaterialsShapeTheFileAtEveryPress) {
  Node* group = Add(NodeGroup::Create(scene.get()));
  Node* cube = AddCube();
  ASSERT_TRUE(group && cube);
  // The material goes into the class library only and is assigned to nothing, yet it must be
  // counted when materials are on.
  scene->GetClassLibrary()->AddObject(CreateObjectOfClass(scene.get(), nullptr, kMaterialClass), nullptr);
  // The file holds these values times 100 with z negated: 0.01 becomes 1.0 and 0.03 becomes -3.0.
  // At half scale they become 0.5 and -1.5.
  group->GetXFormAttributes()->SetVector(Node::kTranslationId, Vector{0.01, 0.02, 0.03, 0});
  scene->FinishSceneEdit();

  // The last three fields are expected results. With scope 1 and nothing selected the cube is left
  // out, while the group is still looked up in the file and must be there.
  const struct {
    const char* name;
    std::int32_t scope;
    double scale;
    bool animation, materials;
    bool cubeWritten;
    int stacks;
    std::int32_t materialCount;
  } cases[] = {
      {"defaults", 0, 1.0, true, true, true, 1, 1},
      {"selected surfaces, none selected", 1, 1.0, true, true, false, 1, 1},
      {"half scale", 0, 0.5, true, true, true, 1, 1},
      {"no animation", 0, 1.0, false, true, true, 0, 1},
      {"no materials", 0, 1.0, true, false, true, 1, 0},
  };
  // One window serves all the cases, so anything an earlier export left in the exporter would show
  // in the next. For the same reason each case sets all four options again.
  WindowExportFBX window(String::FromUtf8(path.c_str()));
  DataContainer* options = window.GetOptions();
  for (const auto& c : cases) {
    options->SetInt32(WindowExportFBX::kScopeId, c.scope);
    options->SetFloat64(WindowExportFBX::kScaleId, c.scale);
    options->SetBool(WindowExportFBX::kAnimationId, c.animation);
    options->SetBool(WindowExportFBX::kMaterialsId, c.materials);
    // Pressed twice: the second run writes the same file, not one scaled again.
    for (int press = 0; press < 2; ++press) {
      window.Export();
      FbxManager* manager = FbxManager::Create();
      FbxScene* read = ReadBack(manager);
      ASSERT_NE(read, nullptr) << c.name;
      FbxNode* groupNode = Find(read->GetRootNode(), FileName(group));
      ASSERT_NE(groupNode, nullptr) << c.name;
      const FbxDouble3 t = groupNode->LclTranslation.Get();
      EXPECT_NEAR(t[0], 1.0 * c.scale, 1e-9) << c.name << " press " << press;
      EXPECT_NEAR(t[2], -3.0 * c.scale, 1e-9) << c.name << " press " << press;
      EXPECT_EQ(Find(read->GetRootNode(), FileName(cube)) != nullptr, c.cubeWritten) << c.name;
      EXPECT_EQ(read->GetSrcObjectCount<FbxAnimStack>(), c.stacks) << c.name;
      EXPECT_EQ(window.GetExporter().materialList.GetCount(), c.materialCount) << c.name;
      manager->Destroy();
    }
  }
}

TEST_F(WindowExportFBXTest, AnExportWritesAFileTheLayerReadsAndShowsItsLog) {
  Node* cube = AddCube();
  scene->FinishSceneEdit();
  const auto* mesh = dynamic_cast<const CustomDataSurfacePoly*>(
      cube->GetLevel2Attributes()->GetCustomData(NodeSurface::kGeometryId));
  ASSERT_NE(mesh, nullptr);

  WindowExportFBX window(String::FromUtf8(path.c_str()));
  window.Export();
  FbxManager* manager = FbxManager::Create();
  FbxScene* read = ReadBack(manager);
  ASSERT_NE(read, nullptr);
  FbxNode* node = Find(read->GetRootNode(), FileName(cube));
  ASSERT_NE(node, nullptr);
  ASSERT_NE(node->GetMesh(), nullptr);
  // The surface's first channel has one corners entry per polygon, so its length is the polygon
  // count that the written mesh must have.
  EXPECT_EQ(node->GetMesh()->GetPolygonCount(), mesh->GetChannel(0)->corners.GetCount());
  manager->Destroy();

  const ExportFBX& record = window.GetExporter();
  ASSERT_GT(record.GetLogCount(), 0);
  ASSERT_EQ(window.GetShownLineCount(), record.GetLogCount());
  for (std::int32_t i = 0; i < record.GetLogCount(); ++i) EXPECT_EQ(window.GetShownLine(i), record.GetLog(i)) << i;
  EXPECT_EQ(window.GetShownLine(1), String(u"FBX Version: 2015.1.0"));
  EXPECT_FALSE(Contains(Shown(window), kWriteError));
}

TEST_F(WindowExportFBXTest, AFailedWriteShowsItsErrorAndKeepsTheOldFileUntilAWriteSucceeds) {
  AddCube();
  scene->FinishSceneEdit();
  // The temporary stream is destroyed at the end of the statement, so the text is in the file
  // before the export runs.
  std::ofstream(path) << "old";
  // A folder where the export puts its file before it replaces the old one.
  const fs::path obstacle = path + ".part";
  // A directory of that name cannot be opened as a file for writing, so the export fails before it
  // gets to replace the old file.
  fs::create_directories(obstacle);
  WindowExportFBX window(String::FromUtf8(path.c_str()));
  window.Export();
  EXPECT_TRUE(Contains(Shown(window), kWriteError));
  EXPECT_EQ(Read(path), "old");

  fs::remove_all(obstacle);
  window.Export();
  EXPECT_FALSE(Contains(Shown(window), kWriteError)) << "each export shows its own log only";
  EXPECT_NE(Read(path), "old");

  // No file chosen: the error is shown and nothing is written.
  window.GetOptions()->SetString(WindowExchange::kPathId, String());
  window.Export();
  const std::vector<std::string> shown = Shown(window);
  // Calling back() on an empty vector is undefined, so the test stops here if no line is shown.
  ASSERT_FALSE(shown.empty());
  // rfind with position 0 can match only at the start, which makes this a prefix test; the rest of
  // the line is left open.
  EXPECT_EQ(shown.back().rfind("Error returned: ", 0), 0u) << shown.back();
  EXPECT_TRUE(Contains(shown, String(u"ERROR: Failed to initialize FBX Exporter")));
}

}  // namespace
}  // namespace QEL
