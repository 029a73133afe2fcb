// The FBX import's parse of files through the FBX layer and its build of the node tree, the
// time settings and the log into a running document.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "application/DocumentScene.h"
#include "application/Library.h"
#include "application/exchange/fbx/ImportFBX.h"
#include "library/data/AnimationTrack.h"
#include "library/data/ClassLibrary.h"
#include "library/data/Data.h"
#include "library/data/DataContainer.h"
#include "library/nodes/Node.h"
#include "library/nodes/compounds/NodeCompoundHandle.h"
#include "platform/fbx/FbxSdk.h"
#include "platform/win32/ui/VirtualScreen.h"
#include "support/ConfigFolder.h"

namespace QEL {
namespace {

namespace fs = std::filesystem;

// Class id the built nodes are compared with wherever a test expects a group instead of a compound
// handle.
constexpr std::int32_t kGroupClass = 0x1100;
// Compared with log lines character for character, so it has to match the importer's rule in
// length as well as in its dashes.
const String kSeparator = u"-----------------------------------------------------------";

// Gives each test a started library with a current document and an importer of its own. A test
// either writes a file and calls ImportFile, or fills a scene from Adopt by hand, then calls
// BuildScene and reads the nodes through Root and Child and the log through Log, Logged and
// IndexOf.
class FbxImport : public ::testing::Test {
 protected:
  // The configuration folder is redirected before the library starts, so startup meets a fresh
  // one. A failed startup ends SetUp at once and the test body is then skipped.
  void SetUp() override {
    VirtualScreen::Reset();
    folder = test::UseFreshConfigFolder("vantor-fbx-import");
    ASSERT_TRUE(library.Startup(nullptr));
    // Every option is switched on and welding alone is taken back, so a test that expects
    // something to be left out has to switch that option off itself.
    for (bool& option : importer.options) option = true;
    importer.options[ImportFBX::kOptionWeld] = false;
    // A translation of 100 in the file becomes 1.0 in the document, the value that the bake limit
    // test checks.
    importer.scale = 0.01;
  }
  // The order matters: the importer lets go of its FBX objects first, the documents are then
  // marked as unmodified, and after that the library shuts down and the folder goes.
  void TearDown() override {
    importer.Release();
    // Builds set the modified flag, and a build with false adds a document, so the whole list is
    // walked to let Shutdown meet no unsaved changes.
    for (auto* node = library.documents.GetHead(); node; node = node->next) {
      static_cast<DocumentScene*>(node->item)->SetModified(false);
    }
    library.Shutdown();
    // The time mode is static state of FbxTime and outlives the fixture. Left at PAL or at the
    // custom rate that some tests set, it would change the frame numbers of the next test, where
    // two seconds are expected to be 60 frames.
    FbxTime::SetGlobalTimeMode(FbxTime::eFrames30);
    fs::remove_all(folder);
  }

  // Looks up the current document on each call, so after BuildScene(false) it refers to the new
  // document and no longer to the one from startup.
  DocumentScene& Current() { return *static_cast<DocumentScene*>(library.currentDocument); }
  Node* Root() { return Node::FromObject(Current().GetRootNode()); }

  // An empty scene of the importer's own, as a parse leaves it, for the build to read.
  FbxScene* Adopt() {
    // Written straight into the importer's fields, where BuildScene looks for its scene. The old
    // pointers are simply overwritten, so a test that calls this in a loop has to call
    // importer.Release first.
    importer.manager = FbxManager::Create();
    importer.scene = FbxScene::Create(importer.manager, "");
    return importer.scene;
  }
  // Returns the new child, so calls nest: Add(Add(root, "Inner"), "Leaf") puts Leaf below Inner.
  // Without an attribute the node stays bare, which is a case of its own for the build.
  static FbxNode* Add(FbxNode* parent, const char* name, FbxNodeAttribute* attribute = nullptr) {
    FbxNode* node = FbxNode::Create(parent->GetScene(), name);
    if (attribute) node->SetNodeAttribute(attribute);
    parent->AddChild(node);
    return node;
  }
  // The type is set by hand on a plain attribute, so a test can pass a kind without building a
  // real object of it, even a number cast to the enum.
  static FbxNodeAttribute* Kind(FbxScene* scene, FbxNodeAttribute::EType type) {
    FbxNodeAttribute* attribute = FbxNodeAttribute::Create(scene, "");
    attribute->SetAttributeType(type);
    return attribute;
  }

  // Looks at direct children and returns the first match, without descending. A null parent gives
  // nullptr, so lookups can be chained and the failure shows at the test's own ASSERT.
  static Node* Child(Node* parent, const String& name) {
    for (std::int32_t i = 0; parent && i < parent->GetChildCount(); ++i) {
      if (parent->GetChild(i)->GetName() == name) return parent->GetChild(i);
    }
    return nullptr;
  }
  // Keeps the order of the children, so comparing with a list checks order and completeness
  // together. A null parent gives an empty list.
  static std::vector<std::u16string> Names(Node* parent) {
    std::vector<std::u16string> names;
    for (std::int32_t i = 0; parent && i < parent->GetChildCount(); ++i) {
      names.push_back(parent->GetChild(i)->GetName().GetText());
    }
    return names;
  }
  // Returns the first import group below the current root, so after two builds into one document
  // it still finds the older one. It gives nullptr when the group option is off.
  Node* ImportGroup() { return Child(Root(), u"FBX Import"); }

  // Copies the lines into standard strings, so that a whole log can be compared with one
  // EXPECT_EQ.
  std::vector<std::u16string> Log() const {
    std::vector<std::u16string> lines;
    for (std::int32_t i = 0; i < importer.GetMessageCount(); ++i) lines.push_back(importer.GetMessage(i).GetText());
    return lines;
  }
  // The whole line has to match; part of a line does not count.
  bool Logged(const String& line) const {
    for (std::int32_t i = 0; i < importer.GetMessageCount(); ++i) {
      if (importer.GetMessage(i) == line) return true;
    }
    return false;
  }
  // Gives the first matching position, or -1, for tests that look at what was logged right after a
  // line.
  std::int32_t IndexOf(const String& line) const {
    for (std::int32_t i = 0; i < importer.GetMessageCount(); ++i) {
      if (importer.GetMessage(i) == line) return i;
    }
    return -1;
  }

  // The stream is a temporary that closes at the end of its statement, so the file is complete on
  // disk before the path is returned. Binary mode keeps the bytes from being translated.
  std::string Write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    const std::string path = (folder / name).string();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    return path;
  }
  std::int32_t Attribute(std::int32_t id) { return Current().GetAttributes()->GetInt32(id); }

  // Searches the node and its whole subtree for a record of the importer. Tests call it after a
  // build to show that the records were taken off the FBX nodes again.
  static bool HasRecords(FbxNode* node) {
    if (ImportFBX::GetRecord(node)) return true;
    for (int i = 0; i < node->GetChildCount(); ++i) {
      if (HasRecords(node->GetChild(i))) return true;
    }
    return false;
  }

  // The seven counters are added up, so one check covers them all, but a failure shows the sum and
  // not which counter was off.
  void ExpectStatisticsEmpty() const {
    EXPECT_EQ(importer.meshCount + importer.nurbsCurveCount + importer.lightCount + importer.cameraCount +
                  importer.skeletonCount + importer.triangleCount + importer.controlPointCount,
              0);
    EXPECT_FALSE(importer.bounds.valid);
    EXPECT_EQ(importer.takes.GetCount(), 0);
  }

  fs::path folder;
  // Declared before the importer, so it is destroyed after it.
  Library library;
  ImportFBX importer;
};

// Makes a well-formed binary file with a header block and no objects. The version decides how far
// a parse gets: 6100 is turned down as unsupported, while 7400 passes the version check and fails
// later for lack of a scene.
std::vector<std::uint8_t> RecordsFile(std::uint32_t version) {
  FbxRecord root;
  root.Block("FBXHeaderExtension").Add("FBXHeaderVersion").Prop(FbxRecordProperty::Int(1003));
  return WriteFbxBinary(root, version);
}

// A rejected file still leaves an empty scene behind, and the second half of the test builds from
// the one the last case left. That separates these failures from the next test, where no scene
// remains.
TEST_F(FbxImport, FilesTheLayerRejectsGiveOneErrorLineAndAnEmptySceneToBuild) {
  struct Case {
    const char* what;
    std::string path;
    std::u16string error;
    std::u16string version;
  };
  // Only the old file has a version line, as its header could be read before the rejection. The
  // path of more than 1100 characters has to fail like a missing file, and the log still has to
  // show it in full.
  const std::vector<Case> cases = {
      {"missing", (folder / "missing.fbx").string(), u"ERROR: Parsing failed with error: Unable to open file", u""},
      {"not fbx", Write("text.fbx", {'h', 'e', 'l', 'l', 'o', '\n'}),
       u"ERROR: Parsing failed with error: Not an FBX file", u""},
      {"old version", Write("old.fbx", RecordsFile(6100)),
       u"ERROR: Parsing failed with error: File version not supported", u" - FBX version for this file is 6.1.0"},
      {"path past the buffer", (folder / std::string(1100, 'a')).string() + ".fbx",
       u"ERROR: Parsing failed with error: Unable to open file", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears the previous case's messages; otherwise the whole-log comparison below would see them
    // too.
    importer.Reset();
    EXPECT_FALSE(importer.ImportFile(String::FromUtf8(c.path.c_str())));
    // These five lines are the same in each case but for the path and the error; the version line,
    // where there is one, comes after the error.
    std::vector<std::u16string> expected = {kSeparator.GetText(), u"FBX Version: 2015.1.0", kSeparator.GetText(),
                                            (String(u" * Parsing: ") + String::FromUtf8(c.path.c_str())).GetText(),
                                            c.error};
    if (!c.version.empty()) expected.push_back(c.version);
    EXPECT_EQ(Log(), expected);
    ExpectStatisticsEmpty();
    ASSERT_NE(importer.scene, nullptr);
  }

  importer.options[ImportFBX::kOptionSeparator] = false;
  const std::int32_t rootChildren = Root()->GetChildCount();
  // True builds into the current document, so the import group must appear as exactly one more
  // child of its root, even though the scene has nothing to put in it.
  ASSERT_TRUE(importer.BuildScene(true));
  ASSERT_EQ(Root()->GetChildCount(), rootChildren + 1);
  Node* group = ImportGroup();
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->GetClassId(), kGroupClass);
  EXPECT_TRUE(group->IsExpanded());
  EXPECT_EQ(group->GetChildCount(), 0);
  EXPECT_EQ(Attribute(DocumentScene::kFrameRateChoiceId), 3);
  EXPECT_TRUE(Current().IsModified());
}

// The version is accepted here but the records describe no scene. The importer then keeps a null
// scene, and a later build has to return false without a log line, a node or a modified flag.
TEST_F(FbxImport, AFileTheLayerCannotBuildLeavesNoSceneAndNothingToBuild) {
  const std::string path = Write("empty.fbx", RecordsFile(7400));
  EXPECT_FALSE(importer.ImportFile(String::FromUtf8(path.c_str())));
  const std::vector<std::u16string> log = Log();
  ASSERT_EQ(log.size(), 6u);
  EXPECT_EQ(log[4], u" - FBX version for this file is 7.4.0");
  EXPECT_EQ(log[5], u"ERROR: FBX import failed.");
  EXPECT_EQ(importer.scene, nullptr);
  ExpectStatisticsEmpty();

  const std::int32_t rootChildren = Root()->GetChildCount();
  EXPECT_FALSE(importer.BuildScene(true));
  EXPECT_EQ(Root()->GetChildCount(), rootChildren);
  EXPECT_EQ(importer.GetMessageCount(), 6);
  EXPECT_FALSE(Current().IsModified());
}

// A group moved by (10, 0, 0) holding a mesh moved by (0, 2, 0) with a quad and a triangle
// over five points, a light, a camera and a joint, and one take of two seconds.
class FbxImportFile : public FbxImport {
 protected:
  // Writes the file with a manager of its own and destroys it at the end, so the importer shares
  // no objects with this scene and has to get everything from disk.
  void SetUp() override {
    FbxImport::SetUp();
    FbxManager* manager = FbxManager::Create();
    FbxScene* s = FbxScene::Create(manager, "");
    FbxNode* group = Add(s->GetRootNode(), "Group", FbxNull::Create(s, "Group"));
    group->LclTranslation.Set(FbxDouble3(10, 0, 0));
    FbxMesh* mesh = FbxMesh::Create(s, "Box");
    mesh->InitControlPoints(5);
    const FbxVector4 points[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, -3}};
    for (int i = 0; i < 5; ++i) mesh->GetControlPoints()[i] = points[i];
    // The lists hold indices into the control points. A quad splits into two triangles and the
    // triangle stays one, which gives the three triangles the tests expect.
    for (const std::vector<int>& polygon : {std::vector<int>{0, 1, 2, 3}, std::vector<int>{0, 1, 4}}) {
      mesh->BeginPolygon();
      for (int v : polygon) mesh->AddPolygon(v);
      mesh->EndPolygon();
    }
    Add(group, "Box", mesh)->LclTranslation.Set(FbxDouble3(0, 2, 0));
    Add(group, "Lamp", FbxLight::Create(s, "Lamp"));
    Add(s->GetRootNode(), "Camera", FbxCamera::Create(s, "Camera"));
    Add(s->GetRootNode(), "Bone", FbxSkeleton::Create(s, "Bone"));
    FbxAnimStack* stack = FbxAnimStack::Create(s, "Take 001");
    stack->AddMember(FbxAnimLayer::Create(s, "Layer0"));
    // The local and reference spans are both two seconds, so at 30 frames per second the take runs
    // from frame 0 to 60.
    stack->SetLocalTimeSpan(FbxTimeSpan(FbxTime(0), FbxTime(2 * ImportFBX::kTicksPerSecond)));
    stack->SetReferenceTimeSpan(FbxTimeSpan(FbxTime(0), FbxTime(2 * ImportFBX::kTicksPerSecond)));
    path = (folder / "scene.fbx").string();
    FbxExporter* exporter = FbxExporter::Create(manager, "");
    ASSERT_TRUE(exporter->Initialize(path.c_str()));
    ASSERT_TRUE(exporter->Export(s));
    // Destroying the manager also frees the scene and the exporter created from it.
    manager->Destroy();
  }

  std::string path;
};

// Checks the statistics that ImportFile gathers before any build, then parses the same file a
// second time to show that nothing adds up.
TEST_F(FbxImportFile, AFileOfTheLayersExporterIsParsedCountedAndBounded) {
  ASSERT_TRUE(importer.ImportFile(String::FromUtf8(path.c_str())));
  const std::vector<std::u16string> expected = {
      kSeparator.GetText(), u"FBX Version: 2015.1.0", kSeparator.GetText(),
      (String(u" * Parsing: ") + String::FromUtf8(path.c_str())).GetText(), u" - FBX version for this file is 7.4.0"};
  EXPECT_EQ(Log(), expected);
  EXPECT_EQ(importer.meshCount, 1);
  // Counted as triangles, not as the two polygons in the file: 2 from the quad and 1 from the
  // triangle.
  EXPECT_EQ(importer.triangleCount, 3);
  EXPECT_EQ(importer.controlPointCount, 5);
  EXPECT_EQ(importer.lightCount, 1);
  EXPECT_EQ(importer.cameraCount, 1);
  EXPECT_EQ(importer.skeletonCount, 1);
  EXPECT_EQ(importer.nurbsCurveCount, 0);
  ASSERT_TRUE(importer.bounds.valid);
  // The parents' moves are included: the group's 10 and the mesh's 2 shift points of 0 to 1 to x
  // 10 to 11 and y 2 to 3. The bounds stay in file units, with neither the scale of 0.01 nor the
  // mirrored z of the build.
  EXPECT_DOUBLE_EQ(importer.bounds.minimum.x, 10.0);
  EXPECT_DOUBLE_EQ(importer.bounds.maximum.x, 11.0);
  EXPECT_DOUBLE_EQ(importer.bounds.minimum.y, 2.0);
  EXPECT_DOUBLE_EQ(importer.bounds.maximum.y, 3.0);
  EXPECT_DOUBLE_EQ(importer.bounds.minimum.z, -3.0);
  EXPECT_DOUBLE_EQ(importer.bounds.maximum.z, 0.0);
  ASSERT_EQ(importer.takes.GetCount(), 1);
  const ImportFBXTake& take = *importer.takes[0];
  EXPECT_EQ(take.name, String(u"Take 001"));
  EXPECT_EQ(take.importName, String(u"Take 001"));
  EXPECT_EQ(take.localStop, 2 * ImportFBX::kTicksPerSecond);
  EXPECT_EQ(take.referenceStop, 2 * ImportFBX::kTicksPerSecond);
  EXPECT_EQ(take.startFrame, 0);
  // Two seconds at 30 frames per second.
  EXPECT_EQ(take.stopFrame, 60);

  // A parse after the window's reset replaces the scene rather than adding to it.
  FbxManager* manager = importer.manager;
  // Reset keeps the manager, whose address is compared below, while counts, takes and messages
  // start again: 3 triangles and not 6, 5 lines and not 10.
  importer.Reset();
  ASSERT_TRUE(importer.ImportFile(String::FromUtf8(path.c_str())));
  EXPECT_EQ(importer.manager, manager);
  EXPECT_NE(importer.scene, nullptr);
  EXPECT_EQ(importer.meshCount, 1);
  EXPECT_EQ(importer.triangleCount, 3);
  EXPECT_EQ(importer.takes.GetCount(), 1);
  EXPECT_EQ(importer.GetMessageCount(), 5);
}

// Triangulation is already part of ImportFile, so the polygons are checked before the build. The
// build then has to turn the group into a document group and take its time range from the file's
// stack.
TEST_F(FbxImportFile, TheParsedSceneIsTriangulatedAndItsGroupsBuild) {
  ASSERT_TRUE(importer.ImportFile(String::FromUtf8(path.c_str())));
  FbxNode* group = importer.scene->GetRootNode()->GetChild(0);
  ASSERT_NE(group, nullptr);
  FbxMesh* mesh = group->GetChild(0)->GetMesh();
  ASSERT_NE(mesh, nullptr);
  ASSERT_EQ(mesh->GetPolygonCount(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(mesh->GetPolygonSize(i), 3);

  // With joints and cameras off, Bone and Camera drop out, so Group is left as the one child of
  // the import group.
  importer.options[ImportFBX::kOptionJoints] = false;
  importer.options[ImportFBX::kOptionCameras] = false;
  ASSERT_TRUE(importer.BuildScene(true));
  Node* imported = ImportGroup();
  ASSERT_NE(imported, nullptr);
  Node* built = Child(imported, u"Group");
  ASSERT_NE(built, nullptr);
  EXPECT_EQ(built->GetClassId(), kGroupClass);
  EXPECT_EQ(Names(imported), (std::vector<std::u16string>{u"Group"}));
  EXPECT_TRUE(Logged(u"Selected Animation Stack: Take 001"));
  EXPECT_TRUE(Logged(u"Animation Layers: 1"));
  // The stack's two seconds reach the document as frame 60.
  EXPECT_EQ(Attribute(DocumentScene::kSceneEndId), 60);
  EXPECT_FALSE(HasRecords(importer.scene->GetRootNode()));
}

// A bare node becomes a hidden handle when it has no children and a group when it has some, while
// one with a null attribute becomes a group. The same scene is built twice, with and without the
// import group.
TEST_F(FbxImport, NodesWithoutAnAttributeBecomeHiddenHandlesOrGroupsCollapsedBelowTheTop) {
  FbxScene* s = Adopt();
  FbxNode* root = s->GetRootNode();
  Add(root, "Empty");
  FbxNode* folderNode = Add(root, "Folder");
  Add(Add(folderNode, "Inner"), "Leaf");
  Add(Add(root, "Null", FbxNull::Create(s, "")), "Locator");

  struct Case {
    bool group;
    bool topExpanded;
  };
  // The expanded level is the top of what was imported. With the option on that is the import
  // group, so Folder is collapsed; without it Folder itself is at the top and is expanded.
  for (const Case c : {Case{true, false}, Case{false, true}}) {
    SCOPED_TRACE(c.group ? "under the import group" : "under the scene root");
    importer.options[ImportFBX::kOptionGroup] = c.group;
    // Taken anew in each pass, as the first pass has already left its group under the root.
    const std::int32_t before = Root()->GetChildCount();
    ASSERT_TRUE(importer.BuildScene(true));
    // In the second pass the first import's nodes sit one level deeper, inside their group, so a
    // lookup among direct children finds the new ones.
    Node* top = c.group ? ImportGroup() : Root();
    ASSERT_NE(top, nullptr);
    if (c.group) {
      EXPECT_TRUE(top->IsExpanded());
      EXPECT_EQ(Names(top), (std::vector<std::u16string>{u"Empty", u"Folder", u"Null"}));
      EXPECT_EQ(Root()->GetChildCount(), before + 1);
    } else {
      // Empty, Folder and Null are placed directly under the root.
      EXPECT_EQ(Root()->GetChildCount(), before + 3);
    }

    Node* empty = Child(top, u"Empty");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->GetClassId(), NodeCompoundHandle::kClassId);
    EXPECT_EQ(empty->GetLevel2Attributes()->GetInt32(NodeCompoundHandle::kStyleId), NodeCompoundHandle::kHidden);

    Node* folderGroup = Child(top, u"Folder");
    ASSERT_NE(folderGroup, nullptr);
    EXPECT_EQ(folderGroup->GetClassId(), kGroupClass);
    EXPECT_EQ(folderGroup->IsExpanded(), c.topExpanded);
    Node* inner = Child(folderGroup, u"Inner");
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->GetClassId(), kGroupClass);
    EXPECT_FALSE(inner->IsExpanded());
    Node* leaf = Child(inner, u"Leaf");
    ASSERT_NE(leaf, nullptr);
    EXPECT_EQ(leaf->GetClassId(), NodeCompoundHandle::kClassId);

    Node* null = Child(top, u"Null");
    ASSERT_NE(null, nullptr);
    EXPECT_EQ(null->GetClassId(), kGroupClass);
    EXPECT_NE(Child(null, u"Locator"), nullptr);

    // Each built node has to be registered under its own id; finding another node there would mean
    // that two share one.
    ClassLibrary* objects = Current().GetClassLibrary();
    for (Node* node : {empty, folderGroup, inner, leaf, null}) {
      EXPECT_EQ(objects->FindObject(node->GetObjectId()), node) << node->GetName().ToUtf8();
    }
    // Also makes sure that the second pass starts from a scene without traces of the first.
    EXPECT_FALSE(HasRecords(root));
  }
}

// All build options but welding are on, so nodes are missing because of their kind. Each has a
// child below it, which must not be visited either.
TEST_F(FbxImport, UnsupportedKindsAreLoggedAndLeftOutWithTheirSubtrees) {
  FbxScene* s = Adopt();
  struct Case {
    FbxNodeAttribute::EType type;
    const char16_t* line;
  };
  // A null line means the kind is dropped without a message; this covers eUnknown and a bare 22
  // cast to the enum.
  const std::vector<Case> cases = {
      {FbxNodeAttribute::eMarker, u"Unsupported Marker object"},
      {FbxNodeAttribute::eNurbs, u"Unsupported NURBS object"},
      {FbxNodeAttribute::ePatch, u"Unsupported Patch object"},
      {FbxNodeAttribute::eCameraStereo, u"Unsupported Stereo Camera object"},
      {FbxNodeAttribute::eCameraSwitcher, u"Unsupported Camera Switcher object"},
      {FbxNodeAttribute::eOpticalReference, u"Unsupported Optical References object"},
      {FbxNodeAttribute::eOpticalMarker, u"Unsupported Optical Marker object"},
      {FbxNodeAttribute::eTrimNurbsSurface, u"Unsupported Trimmed NURBS Surface object"},
      {FbxNodeAttribute::eBoundary, u"Unsupported Boundary object"},
      {FbxNodeAttribute::eNurbsSurface, u"Unsupported NURBS Surface object"},
      {FbxNodeAttribute::eShape, u"Unsupported Shape object"},
      {FbxNodeAttribute::eLODGroup, u"Unsupported LOD Group object"},
      {FbxNodeAttribute::eSubDiv, u"Unsupported SubDiv object"},
      {FbxNodeAttribute::eCachedEffect, u"Unsupported Cached Effect object"},
      {FbxNodeAttribute::eLine, u"Unsupported Line object"},
      {FbxNodeAttribute::eUnknown, nullptr},
      {static_cast<FbxNodeAttribute::EType>(22), nullptr},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    // The index in the name lets the second loop find the log line of each case.
    const std::string name = "Kind " + std::to_string(i);
    Add(Add(s->GetRootNode(), name.c_str(), Kind(s, cases[i].type)), "Below");
  }
  ASSERT_TRUE(importer.BuildScene(true));
  EXPECT_EQ(ImportGroup()->GetChildCount(), 0);
  EXPECT_FALSE(Logged(u"* Node: Below"));
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    const std::int32_t at = IndexOf(String::FromUtf8(("* Node: Kind " + std::to_string(i)).c_str()));
    ASSERT_GE(at, 0);
    // The message for an unsupported kind has to follow directly after the line that names its
    // node.
    const String next = importer.GetMessage(at + 1);
    if (cases[i].line) {
      EXPECT_EQ(next, String(cases[i].line));
    } else {
      // For a silent kind the next line must be the next node's, or there is none. rfind with
      // position 0 tests for a prefix.
      EXPECT_TRUE(at + 1 == importer.GetMessageCount() || next.ToUtf8().rfind("* Node: ", 0) == 0) << next.ToUtf8();
    }
  }
}

// Joints, cameras and lights that are switched off take their subtrees with them. A curve differs:
// with children it stays as a group to hold them, and without any it is left out.
TEST_F(FbxImport, OptionsTurnedOffLeaveTheirNodesOutWithEverythingBelow) {
  FbxScene* s = Adopt();
  FbxNode* root = s->GetRootNode();
  // The children carry null attributes, which build on their own, so their absence can only come
  // from the parent's being skipped.
  Add(Add(root, "Bone", FbxSkeleton::Create(s, "")), "Under Bone", FbxNull::Create(s, ""));
  Add(Add(root, "Camera", FbxCamera::Create(s, "")), "Under Camera", FbxNull::Create(s, ""));
  Add(Add(root, "Lamp", FbxLight::Create(s, "")), "Under Lamp", FbxNull::Create(s, ""));
  Add(Add(root, "Path", FbxNurbsCurve::Create(s, "")), "Under Path", FbxNull::Create(s, ""));
  Add(root, "Lone Path", FbxNurbsCurve::Create(s, ""));
  for (ImportFBX::Option option : {ImportFBX::kOptionJoints, ImportFBX::kOptionCameras, ImportFBX::kOptionLights,
                                   ImportFBX::kOptionCurves}) {
    importer.options[option] = false;
  }
  ASSERT_TRUE(importer.BuildScene(true));
  Node* top = ImportGroup();
  EXPECT_EQ(Names(top), (std::vector<std::u16string>{u"Path"}));
  Node* path = Child(top, u"Path");
  ASSERT_NE(path, nullptr);
  EXPECT_EQ(path->GetClassId(), kGroupClass);
  EXPECT_EQ(Names(path), (std::vector<std::u16string>{u"Under Path"}));
  for (const char16_t* name : {u"* Node: Under Bone", u"* Node: Under Camera", u"* Node: Under Lamp"}) {
    EXPECT_FALSE(Logged(name)) << String(name).ToUtf8();
  }
  // The node's own line is logged even when its option then leaves it out, whereas its children
  // get no line.
  for (const char16_t* name : {u"* Node: Bone", u"* Node: Camera", u"* Node: Lamp", u"* Node: Lone Path"}) {
    EXPECT_TRUE(Logged(name)) << String(name).ToUtf8();
  }
  EXPECT_FALSE(HasRecords(root));
}

// Builds scenes with two stacks or none at PAL, 25 frames per second, and compares the complete
// log and the document's time range.
TEST_F(FbxImport, StacksAndTheTimelineSetTheLogAndTheDocumentTime) {
  const std::int64_t second = ImportFBX::kTicksPerSecond;
  struct Case {
    const char* what;
    bool stacks;
    std::int32_t selected;
    const char16_t* stackLine;
    std::int32_t layers;
    std::int32_t start;
    std::int32_t end;
  };
  // The range joins the timeline, seconds 1 to 4 or frames 25 to 100, with the chosen stack. Run
  // spans -1 to 6 seconds and widens it to -25 to 150; Walk spans 0 to 2 and moves just the start
  // to 0. An index of 5 with two stacks falls back to the first.
  const std::vector<Case> cases = {
      {"second stack", true, 1, u"Selected Animation Stack: Run", 2, -25, 150},
      {"past the last", true, 5, u"Selected Animation Stack: Walk", 1, 0, 100},
      {"no stacks", false, 0, nullptr, 0, 25, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Drops the previous scene and its messages, which the comparison of the whole log depends on.
    importer.Release();
    FbxScene* s = Adopt();
    // This scene does not come from ImportFile, so the global mode that frame numbers are worked
    // out from is set here as well as the scene's own mode.
    FbxTime::SetGlobalTimeMode(FbxTime::ePAL);
    FbxGlobalSettings& settings = s->GetGlobalSettings();
    settings.SetTimeMode(FbxTime::ePAL);
    settings.SetAmbientColor(FbxColor(0.25, 0.5, 0.75, 1));
    settings.SetDefaultCamera("Producer Perspective");
    settings.SetTimelineDefaultTimeSpan(FbxTimeSpan(FbxTime(second), FbxTime(4 * second)));
    FbxAnimStack* walk = nullptr;
    FbxAnimStack* run = nullptr;
    if (c.stacks) {
      walk = FbxAnimStack::Create(s, "Walk");
      walk->AddMember(FbxAnimLayer::Create(s, "Base"));
      walk->SetLocalTimeSpan(FbxTimeSpan(FbxTime(0), FbxTime(2 * second)));
      run = FbxAnimStack::Create(s, "Run");
      run->AddMember(FbxAnimLayer::Create(s, "Base"));
      run->AddMember(FbxAnimLayer::Create(s, "Extra"));
      run->SetLocalTimeSpan(FbxTimeSpan(FbxTime(-second), FbxTime(6 * second)));
    }
    importer.selectedStack = c.selected;
    // Leaves one separator at the top of the log; with the option on there would be two.
    importer.options[ImportFBX::kOptionSeparator] = false;
    ASSERT_TRUE(importer.BuildScene(true));

    std::vector<std::u16string> expected = {kSeparator.GetText(), u"Animation Stacks: "};
    if (c.stacks) {
      const String layers = String(u"Animation Layers: ") + String::FromInt(c.layers, 0, false);
      expected.insert(expected.end(), {u" -Walk", u" -Run", kSeparator.GetText(), c.stackLine, layers.GetText()});
    }
    const String ambient = String(u" - Ambient Light Color: ") + String::FromVector(Vector{0.25, 0.5, 0.75, 1.0}, 3);
    expected.insert(expected.end(), {kSeparator.GetText(), ambient.GetText(),
                                     u" - Default Camera: Producer Perspective", u" - Time Mode : PAL", u" - Timeline default timespan: ", u"     Start: 25",
                                     u"     Stop : 100", kSeparator.GetText()});
    EXPECT_EQ(Log(), expected);
    // The build also makes the chosen stack current in the FBX scene, so that evaluation uses it.
    // Without stacks it stays null.
    EXPECT_EQ(s->GetCurrentAnimationStack(), c.stacks ? (c.selected == 1 ? run : walk) : nullptr);
    EXPECT_EQ(Attribute(DocumentScene::kFrameRateChoiceId), 3);
    EXPECT_EQ(Attribute(DocumentScene::kFramesPerSecondId), 25);
    EXPECT_EQ(Attribute(DocumentScene::kSceneStartId), c.start);
    EXPECT_EQ(Attribute(DocumentScene::kPlayStartId), c.start);
    EXPECT_EQ(Attribute(DocumentScene::kSceneEndId), c.end);
    EXPECT_EQ(Attribute(DocumentScene::kPlayEndId), c.end);
  }
}

// A stack whose frames times the scene's nodes exceed the bake limit is not baked: the build
// says so once and still places every node; inside the limit the same scene is baked.
TEST_F(FbxImport, AnAnimationTooLongForTheBakeLimitIsPlacedButNotKeyed) {
  // The limit counts frames times nodes. With a limit of 4000000 the first pass has 2000001 frames
  // on 2 nodes, 4000002 in all, and is refused; the second has 20.
  for (const std::int64_t frames : {ImportFBX::kBakeLimit / 2 + 1, std::int64_t{10}}) {
    SCOPED_TRACE(frames);
    importer.Release();
    FbxScene* s = Adopt();
    FbxAnimStack* stack = FbxAnimStack::Create(s, "Take");
    FbxAnimLayer* layer = FbxAnimLayer::Create(s, "Base");
    stack->AddMember(layer);
    const FbxLongLong frame = ImportFBX::kTicksPerSecond / 30;
    // Both ends count, so a stack of n frames stops at frame n - 1: 10 frames run from 0 to 9.
    stack->SetLocalTimeSpan(FbxTimeSpan(FbxTime(0), FbxTime((frames - 1) * frame)));
    FbxNode* mover = Add(s->GetRootNode(), "Mover", FbxNull::Create(s, ""));
    Add(mover, "Child", FbxNull::Create(s, ""));
    mover->LclTranslation.Set(FbxDouble3(100, 0, 0));
    FbxAnimCurve* curve = mover->LclTranslation.GetCurve(layer, "X", true);
    curve->KeyModifyBegin();
    // The key equals the static translation of 100, so the placed x is 1.0 after scaling whether
    // or not the animation is baked.
    curve->KeySet(curve->KeyAdd(FbxTime(0)), FbxTime(0), 100.0f);
    curve->KeyModifyEnd();
    // False gives each pass a new document, so ImportGroup cannot find the group of the pass
    // before.
    ASSERT_TRUE(importer.BuildScene(false));

    const bool refused = frames > 10;
    const String error = String(u"ERROR: The animation of ") + String::FromInt(static_cast<std::int32_t>(frames), 0, false) +
                         u" frames on 2 nodes is too long to bake (limit 4000000 node frames).";
    // Checked both ways: the line must be there when refused and absent when baked.
    EXPECT_EQ(Logged(error), refused);
    Node* placed = Child(ImportGroup(), u"Mover");
    ASSERT_NE(placed, nullptr);
    EXPECT_NEAR(placed->GetXFormAttributes()->GetVector(Node::kTranslationId).x, 1.0, 1e-9);
    const Data* translation = placed->GetXFormAttributes()->Find(Node::kTranslationId);
    ASSERT_NE(translation, nullptr);
    const AnimationTrack* track = translation->GetTrack(0);
    // A missing track counts as no keys. The accepted pass has one key per frame, though the file
    // has just one.
    EXPECT_EQ(track ? track->GetKeyCount() : 0, refused ? 0 : 10);
  }
}

// The first separator comes from the option and the second opens the list of stacks, which is
// logged even for an empty scene.
TEST_F(FbxImport, TheSeparatorOptionOpensTheBuildLog) {
  Adopt();
  importer.options[ImportFBX::kOptionSeparator] = true;
  ASSERT_TRUE(importer.BuildScene(true));
  ASSERT_GE(importer.GetMessageCount(), 3);
  EXPECT_EQ(importer.GetMessage(0), kSeparator);
  EXPECT_EQ(importer.GetMessage(1), kSeparator);
  EXPECT_EQ(importer.GetMessage(2), String(u"Animation Stacks: "));
}

// False adds a document and makes it current without touching the old one; true adds to the
// current document and does not reuse an import group already there.
TEST_F(FbxImport, ABuildIntoANewDocumentMakesItCurrentAndEveryBuildMakesNewObjects) {
  FbxScene* s = Adopt();
  Add(s->GetRootNode(), "Null", FbxNull::Create(s, ""));
  // Kept because the build changes library.currentDocument, and the old document is checked for
  // being unmodified afterwards.
  Document* first = library.currentDocument;
  const std::int32_t documents = library.documents.GetCount();
  ASSERT_TRUE(importer.BuildScene(false));
  EXPECT_EQ(library.documents.GetCount(), documents + 1);
  ASSERT_NE(library.currentDocument, first);
  EXPECT_TRUE(Current().IsModified());
  EXPECT_FALSE(static_cast<DocumentScene*>(first)->IsModified());
  Node* group = ImportGroup();
  ASSERT_NE(group, nullptr);
  EXPECT_NE(Child(group, u"Null"), nullptr);

  ASSERT_TRUE(importer.BuildScene(true));
  std::int32_t imports = 0;
  // Counts the groups by name, since ImportGroup would stop at the first.
  for (const std::u16string& name : Names(Root())) imports += name == u"FBX Import" ? 1 : 0;
  EXPECT_EQ(imports, 2);
  EXPECT_EQ(library.documents.GetCount(), documents + 1);
}

// With neither ImportFile nor Adopt called the scene is null. The check has to come before a
// document is made, so even BuildScene(false) leaves the count alone.
TEST_F(FbxImport, WithoutASceneTheBuildDoesNothing) {
  const std::int32_t documents = library.documents.GetCount();
  EXPECT_FALSE(importer.BuildScene(false));
  EXPECT_FALSE(importer.BuildScene(true));
  EXPECT_EQ(library.documents.GetCount(), documents);
  EXPECT_EQ(importer.GetMessageCount(), 0);
  EXPECT_FALSE(Current().IsModified());
}

// At this rate a frame is shorter than one tick, and whole-number division would give 0. The
// duration is held at 1, so ticks equal frames and the 64-bit extremes have to clamp to the 32-bit
// ones.
TEST_F(FbxImport, AnAbsurdFrameRateNeitherDividesByZeroNorWrapsTheFrames) {
  FbxTime::SetGlobalTimeMode(FbxTime::eCustom, 1e12);
  EXPECT_EQ(importer.GetFrameDuration(), 1);
  EXPECT_EQ(importer.TicksToFrame(std::numeric_limits<std::int64_t>::max()), std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(importer.TicksToFrame(std::numeric_limits<std::int64_t>::min()), std::numeric_limits<std::int32_t>::min());

  FbxScene* s = Adopt();
  s->GetGlobalSettings().SetTimelineDefaultTimeSpan(FbxTimeSpan(FbxTime(-4 * ImportFBX::kTicksPerSecond),
                                                                FbxTime(4 * ImportFBX::kTicksPerSecond)));
  // Called directly, without a build. Four seconds in ticks exceed 32 bits, and the signs of start
  // and end show that neither has wrapped around.
  importer.ReadGlobalSettings(&Current(), &s->GetGlobalSettings(), nullptr);
  EXPECT_LT(Attribute(DocumentScene::kSceneStartId), 0);
  EXPECT_GT(Attribute(DocumentScene::kSceneEndId), 0);
  EXPECT_GT(Attribute(DocumentScene::kFramesPerSecondId), 0);
}

}  // namespace
}  // namespace QEL
