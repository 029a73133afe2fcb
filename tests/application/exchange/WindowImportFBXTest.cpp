// The FBX import window: its panel, the statistics and takes of a scanned file, its options
// and scale reaching the importer, and the builds its two buttons start.
#include "application/exchange/WindowImportFBX.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../document/DocumentFixture.h"
#include "../files/RunningLibrary.h"
#include "application/CommandHandler.h"
#include "application/exchange/WindowImportOBJ.h"
#include "library/gui/ControlCombo.h"
#include "library/gui/ControlGripper.h"
#include "library/gui/ControlGroup.h"
#include "library/gui/ManagerWindow.h"
#include "platform/fbx/FbxSdk.h"

namespace QEL {
namespace {

namespace fs = std::filesystem;

// Times are in seconds; at the file's 24 frames per second a take from 1.0 to 3.0 shows as frames
// 24 to 72.
struct TakeSpan {
  const char* name;
  double startSeconds, stopSeconds;
};

// A file the layer writes at 24 frames per second: a mesh of two quads and a triangle over
// 250 x 10 units, a light, a camera, a joint, a NURBS curve and the given takes.
bool WriteSceneFile(const std::string& path, const std::vector<TakeSpan>& takes) {
  FbxManager* manager = FbxManager::Create();
  FbxScene* s = FbxScene::Create(manager, "");
  FbxGlobalSettings& g = s->GetGlobalSettings();
  g.SetAxisSystem(FbxAxisSystem(FbxAxisSystem::eYAxis, FbxAxisSystem::eParityOdd, FbxAxisSystem::eRightHanded));
  g.SetTimeMode(FbxTime::eFrames24);

  FbxMesh* mesh = FbxMesh::Create(s, "Grid");
  mesh->InitControlPoints(6);
  // i % 3 picks the column and i / 3 the row, giving x of 0, 125 and 250 and y of 0 and 10. Point
  // 4, for example, lies at (125, 10, 0).
  for (int i = 0; i < 6; ++i) mesh->GetControlPoints()[i] = FbxVector4(125.0 * (i % 3), 10.0 * (i / 3), 0.0);
  // The first element names its type so that the braced lists after it are taken as vectors as
  // well. The triangle reuses points 0, 1 and 3 and so adds a polygon but no vertex.
  for (const std::vector<int>& polygon : {std::vector<int>{0, 1, 4, 3}, {1, 2, 5, 4}, {0, 1, 3}}) {
    mesh->BeginPolygon();
    for (int v : polygon) mesh->AddPolygon(v);
    mesh->EndPolygon();
  }
  FbxNode* grid = FbxNode::Create(s, "Grid");
  grid->SetNodeAttribute(mesh);
  s->GetRootNode()->AddChild(grid);

  FbxNode* lamp = FbxNode::Create(s, "Lamp");
  lamp->SetNodeAttribute(FbxLight::Create(s, "Lamp"));
  s->GetRootNode()->AddChild(lamp);
  FbxNode* view = FbxNode::Create(s, "View");
  view->SetNodeAttribute(FbxCamera::Create(s, "View"));
  s->GetRootNode()->AddChild(view);
  FbxSkeleton* bone = FbxSkeleton::Create(s, "Bone");
  bone->SetSkeletonType(FbxSkeleton::eRoot);
  FbxNode* boneNode = FbxNode::Create(s, "Bone");
  boneNode->SetNodeAttribute(bone);
  s->GetRootNode()->AddChild(boneNode);
  FbxNurbsCurve* curve = FbxNurbsCurve::Create(s, "Path");
  curve->SetOrder(2);
  // Four control points of order 2 on an open curve need 4 + 2 = 6 knots. The points have to be
  // set up before the knot loop, which takes its length from the curve.
  curve->InitControlPoints(4, FbxNurbsCurve::eOpen);
  for (int j = 0; j < curve->GetKnotCount(); ++j) curve->GetKnotVector()[j] = j;
  // The points run from (0, 0) to (3, 9), inside the grid's 250 x 10 box, so the curve cannot
  // change the measured size.
  for (int j = 0; j < 4; ++j) curve->GetControlPoints()[j] = FbxVector4(j, j * j, 0, 1);
  FbxNode* curveNode = FbxNode::Create(s, "Path");
  curveNode->SetNodeAttribute(curve);
  s->GetRootNode()->AddChild(curveNode);

  for (const TakeSpan& take : takes) {
    FbxAnimStack* stack = FbxAnimStack::Create(s, take.name);
    FbxTime start, stop;
    start.SetSecondDouble(take.startSeconds);
    stop.SetSecondDouble(take.stopSeconds);
    stack->LocalStart.Set(start);
    stack->LocalStop.Set(stop);
    stack->AddMember(FbxAnimLayer::Create(s, "Layer0"));
  }
  FbxExporter* exporter = FbxExporter::Create(manager, "");
  // The scene is exported only if the exporter could be initialized. The result is kept in a
  // variable because the manager, and the exporter with it, is destroyed before the return.
  const bool written = exporter->Initialize(path.c_str(), -1, manager->GetIOSettings()) && exporter->Export(s);
  manager->Destroy();
  return written;
}

// Returns the first control that has both the wanted type and the attribute id, or null. With
// Control as the type any control with the id fits, so FindAny yields the first one of a row.
template <typename Kind>
Kind* Find(Window& window, std::int32_t id) {
  for (std::int32_t i = 0; i < window.GetControlCount(); ++i) {
    auto* control = dynamic_cast<Kind*>(window.GetControl(i));
    if (control && control->GetAttributeId() == id) return control;
  }
  return nullptr;
}

Control* FindAny(Window& window, std::int32_t id) { return Find<Control>(window, id); }

std::vector<std::string> ComboTexts(ControlCombo& combo) {
  std::vector<std::string> texts;
  for (std::int32_t i = 0; i < combo.GetItemCount(); ++i) texts.push_back(combo.GetItem(i)->text.ToUtf8());
  return texts;
}

// The count is asserted first because both lists are read with the same index. A failed ASSERT
// leaves only this helper, so the calling test goes on after a mismatch.
void ExpectShowsTheImportersLog(WindowImportFBX& window) {
  const ImportFBX& importer = window.GetImporter();
  ASSERT_EQ(window.GetShownLineCount(), importer.GetMessageCount());
  for (std::int32_t i = 0; i < importer.GetMessageCount(); ++i) {
    EXPECT_EQ(window.GetShownLine(i), importer.GetMessage(i)) << i;
  }
}

bool Shows(WindowExchange& window, const String& line) {
  for (std::int32_t i = 0; i < window.GetShownLineCount(); ++i)
    if (window.GetShownLine(i) == line) return true;
  return false;
}

// What a scan shows of what the file holds, in the order size, meshes ... vertices.
struct Shown {
  std::string size;
  std::int32_t counts[7];
};

// The ids follow the order promised for Shown, so counts[5] is polygons and counts[6] vertices.
// The expected array in the scan test depends on this order.
Shown ShownStatistics(WindowImportFBX& window) {
  DataContainer* options = window.GetOptions();
  Shown shown{options->GetString(WindowImportFBX::kSizeId).ToUtf8(), {}};
  const std::int32_t ids[7] = {WindowImportFBX::kMeshesId,   WindowImportFBX::kCurvesId,   WindowImportFBX::kLightsId,
                               WindowImportFBX::kCamerasId,  WindowImportFBX::kJointsId,   WindowImportFBX::kPolygonsId,
                               WindowImportFBX::kVerticesId};
  for (std::int32_t i = 0; i < 7; ++i) shown.counts[i] = options->GetInt32(ids[i]);
  return shown;
}

void ExpectNothingHeld(WindowImportFBX& window) {
  const Shown shown = ShownStatistics(window);
  EXPECT_EQ(shown.size, "(0.000, 0.000, 0.000)");
  for (std::int32_t i = 0; i < 7; ++i) EXPECT_EQ(shown.counts[i], 0) << i;
}

// The fixture for tests that do without the running library. Many of them open the window on a
// file that is not FBX and then put takes, bounds or a scene into the importer by hand, which
// isolates the window's own logic from the reading of files.
class WindowImportFBXTest : public test::DocumentFixture {
 protected:
  void SetUp() override {
    DocumentFixture::SetUp();
    scene = NewScene();
    services.currentDocument = scene.get();
    folder = fs::temp_directory_path() / ("vantor-fbx-import-window-" + std::to_string(getpid()));
    fs::create_directories(folder);
    // Has the right extension but no FBX content, so the window opens and its first scan fails.
    notFbx = Write("notes.fbx", "not a scene\n");
  }
  void TearDown() override {
    services.currentDocument = nullptr;
    scene.reset();
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    DocumentFixture::TearDown();
  }

  std::string Write(const std::string& name, const std::string& text) const {
    const std::string file = (folder / name).string();
    std::ofstream(file, std::ios::binary) << text;
    return file;
  }
  std::string PathOf(const std::string& name) const { return (folder / name).string(); }
  static String Text(const std::string& text) { return String::FromUtf8(text.c_str()); }
  // The tests pass the new object straight to the importer's list and do not delete it. The name
  // is the same for every take while importName differs, so a combo that showed the wrong one
  // would be noticed.
  static ImportFBXTake* Take(const char* importName, std::int32_t start, std::int32_t stop) {
    auto* take = new ImportFBXTake;
    take->name = u"Take";
    take->importName = Text(importName);
    take->startFrame = start;
    take->stopFrame = stop;
    return take;
  }
  // The path edit committed with a new path, as the user types or browses it.
  static void ChangePath(WindowImportFBX& window, const std::string& path) {
    // The path goes into the options first, since the notification that follows makes the window
    // scan the file named there.
    window.GetOptions()->SetString(WindowExchange::kPathId, Text(path));
    window.ControlNotifyChange(FindAny(window, WindowExchange::kPathId));
  }

  std::unique_ptr<DocumentScene> scene;
  fs::path folder;
  std::string notFbx;
};

TEST_F(WindowImportFBXTest, OpensOnTheChosenFileWithTheDefaultOptionsAndThePanelInItsOrder) {
  WindowImportFBX window(Text(notFbx));
  EXPECT_EQ(window.GetClassName(), String(u"WindowImportFBX"));
  EXPECT_EQ(window.GetClassId(), 0x700);
  DataContainer* options = window.GetOptions();
  ASSERT_NE(options, nullptr);
  EXPECT_EQ(options->GetString(WindowExchange::kPathId).ToUtf8(), notFbx);
  // Only the second option starts off. The order is that of kOptionIds, which is also the order of
  // the importer's option bytes.
  const bool defaults[ImportFBX::kOptionCount] = {true, false, true, true, true, true, true, true, true};
  for (std::int32_t i = 0; i < ImportFBX::kOptionCount; ++i) {
    EXPECT_EQ(options->GetBool(WindowImportFBX::kOptionIds[i]), defaults[i])
        << std::hex << WindowImportFBX::kOptionIds[i];
  }
  EXPECT_EQ(options->GetInt32(WindowImportFBX::kScaleModeId), 0);
  EXPECT_DOUBLE_EQ(options->GetFloat64(WindowImportFBX::kCustomScaleId), 1.0);
  EXPECT_EQ(options->GetInt32(WindowImportFBX::kTakeId), 0);
  ASSERT_NE(window.GetStatus(), nullptr);
  EXPECT_EQ(window.GetStatus()->GetId(), WindowImportFBX::kStatusId);

  const std::vector<std::int32_t> rows{0x1A00, 0x1A10, 0x1100, 0x1B00, 0x1110, 0x1120, 0x1130, 0x1140, 0x1150,
                                       0x1160, 0x1B10, 0x1170, 0x1180, 0x1A20, 0x1200, 0x1280, 0x1210, 0x1220,
                                       0x1230, 0x1240, 0x1250, 0x1260, 0x1270, 0x1B20, 0x1300, 0x1310, 0x1B40,
                                       0x1340, 0x1350, 0x1360, 0x1B30, 0x1400, 0x1410};
  // Several controls can share a row's id, so only its first appearance is recorded, and ids not
  // in the list are skipped. The comparison therefore checks that the listed rows exist and in
  // which order, not that there are no others.
  std::vector<std::int32_t> found;
  for (std::int32_t i = 0; i < window.GetControlCount(); ++i) {
    const std::int32_t id = window.GetControl(i)->GetAttributeId();
    const bool listed = std::find(rows.begin(), rows.end(), id) != rows.end();
    if (listed && std::find(found.begin(), found.end(), id) == found.end()) found.push_back(id);
  }
  EXPECT_EQ(found, rows);
  ASSERT_NE(Find<ControlCombo>(window, WindowImportFBX::kTakeId), nullptr);
}

TEST_F(WindowImportFBXTest, SectionsKeepTheirStateForTheNextWindowOfTheirKindOnly) {
  auto section = [](Window& window, std::int32_t id) -> ControlGroup* {
    for (std::int32_t i = 0; i < window.GetControlCount(); ++i) {
      auto* group = dynamic_cast<ControlGroup*>(window.GetControl(i));
      if (group && group->GetAttributeId() == id && group->GetCollapsedStorage()) return group;
    }
    return nullptr;
  };
  for (std::int32_t id : {0x1A10, 0x1A20}) {
    WindowImportFBX first(Text(notFbx));
    ASSERT_NE(section(first, id), nullptr) << std::hex << id;
    ASSERT_TRUE(section(first, id)->IsExpanded());
    section(first, id)->SetExpanded(false);
    WindowImportFBX second(Text(notFbx));
    EXPECT_FALSE(section(second, id)->IsExpanded()) << std::hex << id;
    EXPECT_TRUE(section(second, id == 0x1A10 ? 0x1A20 : 0x1A10)->IsExpanded()) << std::hex << id;
    WindowImportOBJ obj(String{});
    EXPECT_TRUE(section(obj, id)->IsExpanded()) << std::hex << id;
    // The state outlives the windows, so it is reset for the next round, which expects both
    // sections to start expanded.
    section(second, id)->SetExpanded(true);
  }
}

TEST_F(WindowImportFBXTest, AFailedScanShowsNothingHeldWhateverAnEarlierScanShowed) {
  WindowImportFBX window(Text(notFbx));
  ExpectNothingHeld(window);
  ExpectShowsTheImportersLog(window);

  // What an earlier file showed, and a take chosen in it.
  DataContainer* options = window.GetOptions();
  // Stale values are planted by hand, since the file behind this window gave none. One that
  // survived the failed scan would make the checks below fail.
  options->SetString(WindowImportFBX::kSizeId, u"(1.000, 2.000, 3.000)");
  for (std::int32_t id = WindowImportFBX::kMeshesId; id <= WindowImportFBX::kVerticesId; id += 0x10) {
    options->SetInt32(id, 7);
  }
  options->SetInt32(WindowImportFBX::kTakeId, 3);
  options->SetInt32(WindowImportFBX::kTakeStartId, 10);
  options->SetInt32(WindowImportFBX::kTakeEndId, 20);
  window.GetImporter().takes.Add(Take("Old", 10, 20));

  // Three ways to fail: a file that does not exist, one that is not FBX, and an empty path. The
  // first has the planted values to clear, and the others must keep the panel empty.
  for (const std::string& path : {PathOf("missing.fbx"), notFbx, std::string()}) {
    ChangePath(window, path);
    ExpectNothingHeld(window);
    EXPECT_EQ(window.GetImporter().takes.GetCount(), 0) << path;
    EXPECT_EQ(options->GetInt32(WindowImportFBX::kTakeId), 0) << path;
    EXPECT_EQ(options->GetInt32(WindowImportFBX::kTakeStartId), 0) << path;
    EXPECT_EQ(options->GetInt32(WindowImportFBX::kTakeEndId), 0) << path;
    ExpectShowsTheImportersLog(window);
    EXPECT_FALSE(window.IsControlEnabled(FindAny(window, WindowImportFBX::kNewDocumentButtonId))) << path;
  }
}

TEST_F(WindowImportFBXTest, TheTakeComboListsTheTakesByImportNameAndShowsTheFramesOfTheChosenOne) {
  WindowImportFBX window(Text(notFbx));
  ControlCombo* combo = Find<ControlCombo>(window, WindowImportFBX::kTakeId);
  ASSERT_NE(combo, nullptr);
  DataContainer* options = window.GetOptions();

  // A file without takes: one entry, chosen, with no frames.
  combo->Update();
  EXPECT_EQ(ComboTexts(*combo), std::vector<std::string>{"Default"});
  EXPECT_EQ(combo->GetValue(), 0);
  EXPECT_EQ(combo->GetText(), String(u"Default"));
  EXPECT_EQ(options->GetInt32(WindowImportFBX::kTakeStartId), 0);
  EXPECT_EQ(options->GetInt32(WindowImportFBX::kTakeEndId), 0);

  // Takes are put directly into the importer, so the combo can be tested without a readable file.
  // After Update the entries follow the new list, and the options hold the frames of the chosen
  // index 0, which are 0 to 48.
  window.GetImporter().takes.Add(Take("Walk", 0, 48));
  window.GetImporter().takes.Add(Take("Run", 24, 72));
  combo->Update();
  EXPECT_EQ(ComboTexts(*combo), (std::vector<std::string>{"Walk", "Run"}));
  EXPECT_EQ(combo->GetText(), String(u"Walk"));
  EXPECT_EQ(options->GetInt32(WindowImportFBX::kTakeStartId), 0);
  EXPECT_EQ(options->GetInt32(WindowImportFBX::kTakeEndId), 48);

  // The user's choice goes through the combo's change notification.
  combo->SelectValue(1);
  EXPECT_EQ(options->GetInt32(WindowImportFBX::kTakeId), 1);
  EXPECT_EQ(options->GetInt32(WindowImportFBX::kTakeStartId), 24);
  EXPECT_EQ(options->GetInt32(WindowImportFBX::kTakeEndId), 72);
  combo->Update();
  EXPECT_EQ(combo->GetText(), String(u"Run"));

  // An index the file does not have shows no frames rather than those of another take.
  for (std::int32_t index : {2, -1}) {
    // Index 2 is one past the last take and -1 lies before the first. The notification is sent by
    // hand because the option is set without going through the combo.
    options->SetInt32(WindowImportFBX::kTakeId, index);
    window.ControlNotifyChange(combo);
    EXPECT_EQ(options->GetInt32(WindowImportFBX::kTakeStartId), 0) << index;
    EXPECT_EQ(options->GetInt32(WindowImportFBX::kTakeEndId), 0) << index;
  }
}

TEST_F(WindowImportFBXTest, TheCustomScaleIsEditableOnlyInTheCustomModeAndANewDocumentNeedsAScannedFile) {
  WindowImportFBX window(Text(notFbx));
  Control* custom = FindAny(window, WindowImportFBX::kCustomScaleId);
  ASSERT_NE(custom, nullptr);
  for (std::int32_t mode : {0, 1, 2}) {
    // The mode is only stored, with no notification, so IsControlEnabled has to work out its
    // answer from the options at the time of the call.
    window.GetOptions()->SetInt32(WindowImportFBX::kScaleModeId, mode);
    EXPECT_EQ(window.IsControlEnabled(custom), mode == 2) << mode;
  }
  Control* intoNew = FindAny(window, WindowImportFBX::kNewDocumentButtonId);
  ASSERT_NE(intoNew, nullptr);
  EXPECT_FALSE(window.IsControlEnabled(intoNew));
  // The empty scene a failed scan leaves behind is not a scene read from the file.
  ImportFBX& importer = window.GetImporter();
  // Makes sure both objects exist, whatever the failed scan left, so the check shows that the
  // button depends on more than a scene pointer being set.
  if (!importer.manager) importer.manager = FbxManager::Create();
  if (!importer.scene) importer.scene = FbxScene::Create(importer.manager, "");
  EXPECT_FALSE(window.IsControlEnabled(intoNew));
  for (std::int32_t id : {WindowImportFBX::kCurrentDocumentButtonId, WindowImportFBX::kTakeId, 0x1200}) {
    EXPECT_TRUE(window.IsControlEnabled(FindAny(window, id))) << std::hex << id;
  }
}

TEST_F(WindowImportFBXTest, EachOptionReachesItsByteOfTheImporter) {
  WindowImportFBX window(Text(notFbx));
  // Without a scene the build stops at once: what it was given is all there is to see.
  window.GetImporter().Release();
  DataContainer* options = window.GetOptions();
  const ImportFBX& importer = window.GetImporter();
  for (std::int32_t flipped = 0; flipped < ImportFBX::kOptionCount; ++flipped) {
    const std::int32_t id = WindowImportFBX::kOptionIds[flipped];
    options->SetBool(id, !options->GetBool(id));
    // The options have to be copied into the importer before the build gives up, so the bytes can
    // be compared even though nothing is made.
    window.Import(true);
    for (std::int32_t i = 0; i < ImportFBX::kOptionCount; ++i) {
      EXPECT_EQ(importer.options[i], options->GetBool(WindowImportFBX::kOptionIds[i]))
          << "flipped " << std::hex << id << ", byte " << i;
    }
    options->SetBool(id, !options->GetBool(id));
  }
  options->SetInt32(WindowImportFBX::kTakeId, 2);
  options->SetInt32(WindowImportFBX::kScaleModeId, 2);
  window.Import(false);
  EXPECT_EQ(importer.selectedStack, 2);
  EXPECT_EQ(importer.scaleMode, 2);
}

TEST_F(WindowImportFBXTest, TheScaleFollowsTheModeAndTheScannedBounds) {
  // The custom value matters in mode 2 only, where it is multiplied by 0.01, so 2.0 gives 0.02.
  // Mode 0 gives 0.01 whatever it is. Mode 1 goes by the largest extent: 250 and 1000 get 0.01 and
  // land on 2.5 and 10, while 0.5 along z gets 10.0 and lands on 5. A box with no extent, or with
  // its minimum beyond its maximum, falls back to 0.01.
  const struct {
    const char* name;
    std::int32_t mode;
    double custom;
    Vector minimum, maximum;
    double scale;
  } cases[] = {
      {"fixed", 0, 5.0, {0, 0, 0, 1}, {250, 10, 0, 1}, 0.01},
      {"custom", 2, 2.0, {0, 0, 0, 1}, {250, 10, 0, 1}, 0.02},
      {"automatic, 250 wide", 1, 1.0, {-50, 0, 0, 1}, {200, 10, 0, 1}, 0.01},
      {"automatic, 1000 wide lands on 10", 1, 1.0, {0, 0, 0, 1}, {1000, 1, 1, 1}, 0.01},
      {"automatic, deepest along z", 1, 1.0, {0, 0, -0.25, 1}, {0.1, 0.1, 0.25, 1}, 10.0},
      {"automatic, nothing measured", 1, 7.0, {0, 0, 0, 1}, {0, 0, 0, 1}, 0.01},
      {"automatic, an inverted box", 1, 7.0, {5, 0, 0, 1}, {-5, 0, 0, 1}, 0.01},
  };
  WindowImportFBX window(Text(notFbx));
  DataContainer* options = window.GetOptions();
  ImportFBX& importer = window.GetImporter();
  // With the scan dropped, pressing the button builds nothing, and the scale comes from the bounds
  // set in each round.
  importer.Release();
  for (const auto& c : cases) {
    importer.bounds = BoundingBox{c.minimum, c.maximum, true};
    options->SetInt32(WindowImportFBX::kScaleModeId, c.mode);
    options->SetFloat64(WindowImportFBX::kCustomScaleId, c.custom);
    // Pressed twice: the scale is made afresh, not multiplied again.
    for (int press = 0; press < 2; ++press) {
      window.ControlNotifyCommand(FindAny(window, WindowImportFBX::kCurrentDocumentButtonId), 0);
      EXPECT_DOUBLE_EQ(importer.scale, c.scale) << c.name << " press " << press;
    }
  }
}

// The tests below read files the layer writes, through the importer.

TEST_F(WindowImportFBXTest, ScanningAFileShowsWhatItHoldsAndItsTakes) {
  const std::string path = PathOf("scene.fbx");
  ASSERT_TRUE(WriteSceneFile(path, {{"Walk", 0.0, 2.0}, {"Run", 1.0, 3.0}}));
  WindowImportFBX window(Text(path));
  const Shown shown = ShownStatistics(window);
  // The 250 x 10 units at the default factor of 0.01 give 2.5 and 0.1.
  EXPECT_EQ(shown.size, "(2.500, 0.100, 0.000)");
  // The file has two quads and a triangle, yet 5 polygons are expected: each quad counts as two
  // triangles, so 2 + 2 + 1. The 6 vertices are the grid's control points.
  const std::int32_t counts[7] = {1, 1, 1, 1, 1, 5, 6};
  for (std::int32_t i = 0; i < 7; ++i) EXPECT_EQ(shown.counts[i], counts[i]) << i;
  ExpectShowsTheImportersLog(window);
  EXPECT_TRUE(Shows(window, u"FBX Version: 2015.1.0"));
  EXPECT_TRUE(Shows(window, Text(" * Parsing: " + path)));
  EXPECT_TRUE(window.IsControlEnabled(FindAny(window, WindowImportFBX::kNewDocumentButtonId)));

  ControlCombo* combo = Find<ControlCombo>(window, WindowImportFBX::kTakeId);
  ASSERT_NE(combo, nullptr);
  combo->Update();
  EXPECT_EQ(ComboTexts(*combo), (std::vector<std::string>{"Walk", "Run"}));
  DataContainer* options = window.GetOptions();
  // Walk is chosen without any selection, as the first take, and its stop at 2.0 seconds is frame
  // 2.0 * 24 = 48.
  EXPECT_EQ(options->GetInt32(WindowImportFBX::kTakeEndId), 48);
  combo->SelectValue(1);
  EXPECT_EQ(options->GetInt32(WindowImportFBX::kTakeStartId), 24);
  EXPECT_EQ(options->GetInt32(WindowImportFBX::kTakeEndId), 72);

  // Automatic scale brings the 250 units of the file to 2.5.
  options->SetInt32(WindowImportFBX::kScaleModeId, 1);
  window.Import(true);
  EXPECT_DOUBLE_EQ(window.GetImporter().scale, 0.01);

  // A file without takes offers the default one; a file that cannot be read shows nothing.
  const std::string still = PathOf("still.fbx");
  ASSERT_TRUE(WriteSceneFile(still, {}));
  // Run, index 1, is still chosen at this point, so the change of file has to reset the choice as
  // well as the frames.
  ChangePath(window, still);
  EXPECT_EQ(ShownStatistics(window).counts[0], 1);
  EXPECT_EQ(options->GetInt32(WindowImportFBX::kTakeId), 0) << "the take chosen in the other file is gone";
  combo->Update();
  EXPECT_EQ(ComboTexts(*combo), std::vector<std::string>{"Default"});
  EXPECT_EQ(options->GetInt32(WindowImportFBX::kTakeStartId), 0);
  EXPECT_EQ(options->GetInt32(WindowImportFBX::kTakeEndId), 0);
  // The window now holds a good scan, so this shows that a failed one clears real results and
  // disables the new document button again.
  ChangePath(window, notFbx);
  ExpectNothingHeld(window);
  EXPECT_FALSE(window.IsControlEnabled(FindAny(window, WindowImportFBX::kNewDocumentButtonId)));
  bool error = false;
  for (std::int32_t i = 0; i < window.GetShownLineCount(); ++i) {
    error |= window.GetShownLine(i).ToUtf8().rfind("ERROR: ", 0) == 0;
  }
  EXPECT_TRUE(error) << "the scan's error is shown";
}

// Tests that really build need documents, windows and commands at work, which RunningLibrary
// supplies. A test that makes its own window stores it in the member, and TearDown deletes it.
class WindowImportFBXBuild : public test::RunningLibrary {
 protected:
  void SetUp() override {
    RunningLibrary::SetUp();
    Start();
  }
  // The window has to go before the library it was opened in. Deleting null does nothing, which
  // covers the test whose window is opened by a command and not stored here.
  void TearDown() override {
    delete window;
    window = nullptr;
    RunningLibrary::TearDown();
  }
  // Sends the button's command notification, so the test goes through the window's own handling
  // and not straight to Import.
  void PressButton(std::int32_t button) { window->ControlNotifyCommand(FindAny(*window, button), 0); }

  WindowImportFBX* window = nullptr;
};

TEST_F(WindowImportFBXBuild, TheButtonsBuildIntoTheCurrentDocumentOrANewOneAsOftenAsPressed) {
  const std::string path = PathOf("scene.fbx");
  ASSERT_TRUE(WriteSceneFile(path, {{"Walk", 0.0, 2.0}}));
  window = new WindowImportFBX(Text(path));
  DocumentScene* first = Current();
  ASSERT_NE(first, nullptr);
  const std::int32_t documents = DocumentCount();

  PressButton(WindowImportFBX::kCurrentDocumentButtonId);
  // One build may make more than one object named Grid, so the count after the first press serves
  // as the unit for the checks that follow.
  const std::int32_t grids = CountNamed(*first, u"Grid");
  EXPECT_GE(grids, 1);
  PressButton(WindowImportFBX::kCurrentDocumentButtonId);
  EXPECT_EQ(DocumentCount(), documents);
  EXPECT_EQ(Current(), first);
  EXPECT_EQ(CountNamed(*first, u"FBX Import"), 2) << "pressed twice, built twice";
  EXPECT_EQ(CountNamed(*first, u"Grid"), 2 * grids);
  ExpectShowsTheImportersLog(*window);
  EXPECT_TRUE(Shows(*window, u"FBX Version: 2015.1.0")) << "the scan's lines stay ahead of the build's";
  // This line comes from the build and the version line from the scan; both being shown means that
  // building adds to the log instead of starting a new one.
  EXPECT_TRUE(Shows(*window, u"Animation Stacks: "));

  PressButton(WindowImportFBX::kNewDocumentButtonId);
  EXPECT_EQ(DocumentCount(), documents + 1);
  ASSERT_NE(Current(), first);
  EXPECT_EQ(CountNamed(*Current(), u"FBX Import"), 1);
  EXPECT_EQ(CountNamed(*Current(), u"Grid"), grids);
  EXPECT_EQ(CountNamed(*first, u"FBX Import"), 2);
  ExpectShowsTheImportersLog(*window);
}

TEST_F(WindowImportFBXBuild, TheImportCommandOpensTheWindowOnTheChosenFileWithItsTexts) {
  const std::string path = PathOf("chosen.fbx");
  std::ofstream(path) << "chosen";
  // The answer has to be in place before the command runs, because the command asks for the file.
  AnswerDialog(path);
  CommandHandler::ExecuteCommand(0x10A0);
  auto* opened = dynamic_cast<WindowImportFBX*>(library->windows->FindWindow(WindowImportFBX::kClassId));
  ASSERT_NE(opened, nullptr);
  EXPECT_EQ(opened->GetOptions()->GetString(WindowExchange::kPathId).ToUtf8(), path);
  ASSERT_NE(opened->GetNativeWindow(), nullptr);
  EXPECT_NE(opened->GetNativeWindow()->m_hWnd, nullptr);
  const RectInt client = opened->GetClientRect();
  EXPECT_EQ(client.right - client.left, WindowImportFBX::kWidth);
  EXPECT_EQ(client.bottom - client.top, WindowImportFBX::kHeight);
  EXPECT_EQ(opened->GetTitle(), String(u"FBX Import"));
  for (std::int32_t i = 0; i < opened->GetControlCount(); ++i) {
    const std::string text = opened->GetControl(i)->GetText().ToUtf8();
    EXPECT_NE(text.rfind("Not found", 0), 0u) << std::hex << opened->GetControl(i)->GetAttributeId() << " " << text;
  }
  // This command closes the window and the manager no longer finds it, so opened must not be used
  // after this point.
  opened->OnWindowCommand(0xF000);
  EXPECT_EQ(library->windows->FindWindow(WindowImportFBX::kClassId), nullptr);
}

}  // namespace
}  // namespace QEL
