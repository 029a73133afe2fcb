// The curve generators' create commands and their editable-curve step with the program's own
// class table.
#include <gtest/gtest.h>

#include <filesystem>

#include "application/DocumentScene.h"
#include "application/Library.h"
#include "application/ObjectCreation.h"
#include "library/data/ClassLibrary.h"
#include "library/data/DataContainer.h"
#include "library/data/HistoryCommand.h"
#include "library/data/ManagerHistory.h"
#include "application/CommandHandler.h"
#include "library/geometry/CustomDataCurve.h"
#include "library/nodes/Node.h"
#include "library/nodes/curves/NodeCurveEdit.h"
#include "platform/win32/ui/VirtualScreen.h"
#include "support/ConfigFolder.h"

namespace QEL {
namespace {

// Each test gets its own started Library on a fresh config folder. No factories are replaced here,
// so the commands build their objects from the class table as Startup leaves it.
class CurveCreation : public ::testing::Test {
 protected:
  void SetUp() override {
    VirtualScreen::Reset();
    folder = test::UseFreshConfigFolder("vantor-curve-creation");
    ASSERT_TRUE(library.Startup(nullptr));
  }
  void TearDown() override {
    // The tests leave the document modified, so the flag is cleared before the shutdown has to
    // close it.
    Scene().SetModified(false);
    library.Shutdown();
    std::filesystem::remove_all(folder);
  }

  // The cast is unchecked and holds only between Startup and Shutdown, while there is a current
  // document.
  DocumentScene& Scene() { return *static_cast<DocumentScene*>(library.currentDocument); }

  std::filesystem::path folder;
  Library library;
};

TEST_F(CurveCreation, EachCurveCommandMakesItsGeneratorLastUnderTheRootSelectedInOneStep) {
  DocumentScene& scene = Scene();
  ClassLibrary& objects = *scene.GetClassLibrary();
  Node* root = Node::FromObject(scene.GetRootNode());
  ASSERT_NE(root, nullptr);
  struct Case {
    std::int32_t command;
    std::int32_t classId;
    const char16_t* name;
    std::int32_t points;
  };
  const Case cases[] = {{0x1271, 0x1720, u"Circle Curve 1", 4},
                        {0x1272, 0x1721, u"NGon Curve 1", 6},
                        {0x1273, 0x1722, u"Spiral Curve 1", 25},
                        {0x1274, 0x1723, u"Gear Curve 1", 80},
                        {0x1275, 0x1724, u"Wave Curve 1", 90}};
  for (const Case& c : cases) {
    // The count is read again on each pass because the cases share one document and its history
    // keeps growing.
    const std::int32_t steps = scene.GetHistory()->GetUndoCount();
    Node* node = Node::FromObject(CreateObjectByCommand(c.command, -1, true));
    ASSERT_NE(node, nullptr) << std::hex << c.command;
    EXPECT_EQ(node->GetClassId(), c.classId);
    EXPECT_EQ(node->GetName(), String(c.name));
    EXPECT_EQ(root->GetChild(root->GetChildCount() - 1), node);
    // A count of 1 on every pass shows that a new curve replaces the previous selection instead of
    // joining it.
    ASSERT_EQ(objects.GetSelectedCount(ClassLibrary::kSelectionNodes), 1);
    EXPECT_EQ(objects.GetSelected(ClassLibrary::kSelectionNodes, 0), node);
    ASSERT_EQ(scene.GetHistory()->GetUndoCount(), steps + 1);
    EXPECT_EQ(scene.GetHistory()->GetUndo(0)->GetLabel(), String(u"Creating ") + String(c.name));
    // The pending edit is finished first, so that the geometry and point count read below belong
    // to an evaluated node.
    scene.FinishSceneEdit();
    ASSERT_NE(node->GetEvaluatedGeometry(), nullptr) << std::hex << c.command;
    EXPECT_EQ(node->GetVertexCount(), c.points) << std::hex << c.command;
  }
}

TEST_F(CurveCreation, MakeEditableReplacesTheCurveByAnEditableCurveUnderTheSameId) {
  DocumentScene& scene = Scene();
  Node* circle = Node::FromObject(CreateObjectByCommand(0x1271, -1, true));
  ASSERT_NE(circle, nullptr);
  scene.FinishSceneEdit();
  // The id is taken before the conversion, because afterwards the circle has been replaced and its
  // pointer serves for comparison only.
  const std::int32_t id = circle->GetObjectId();
  const std::int32_t count = scene.GetClassLibrary()->GetObjectCount();
  // The step is already in the history when MakeEditable receives it to record the replacement.
  // The test never deletes it.
  auto* step = new HistoryCommand(u"Make Editable");
  scene.GetHistory()->PushUndo(step);
  Node* edit = circle->MakeEditable(step);
  ASSERT_NE(edit, circle);
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->GetClassId(), 0x1710);
  // One object leaves and one arrives, so the count stays equal and the old id now finds the new
  // curve.
  EXPECT_EQ(scene.GetClassLibrary()->GetObjectCount(), count);
  EXPECT_EQ(scene.GetClassLibrary()->FindObject(id), edit);
  scene.FinishSceneEdit();
  EXPECT_EQ(edit->GetVertexCount(), 4);
}

TEST_F(CurveCreation, AnEditableCurveShownInItsElementModeAnswersTheElementCommands) {
  auto* curve = NodeCurveEdit::FromObject(CreateObjectByCommand(0x1270, -1, true));
  ASSERT_NE(curve, nullptr);
  ASSERT_EQ(Scene().GetSelectionMode(), 1);
  auto* fragment = new CurveFragment;
  // The points lie at x = 0, 1 and 2 with a fourth component of 1. Three of them give the selected
  // count checked further down.
  for (int i = 0; i < 3; ++i) NodeCurve::AddControlPoint(*fragment, Vector{double(i), 0.0, 0.0, 1.0});
  curve->GetBaseCurve()->GetFragments().Add(fragment);
  // The command handler reaches the curve through this pointer, and the attach call then starts
  // the editing. Both are undone at the end, after which 0x1500 is no longer enabled.
  library.commandHost = curve;
  curve->OnWindowAttached(nullptr);
  ASSERT_TRUE(curve->IsBeingEdited());
  EXPECT_TRUE(CommandHandler::IsCommandEnabled(0x1500, false));
  EXPECT_FALSE(CommandHandler::IsCommandEnabled(0x1513, true));
  EXPECT_TRUE(CommandHandler::IsCommandEnabled(0x1514, false)) << "split, with the one fragment active";
  // Selecting points is undoable: the command must add exactly one labelled step and write the
  // number of selected points, 3, into the curve's level-3 attributes.
  const std::int32_t steps = Scene().GetHistory()->GetUndoCount();
  CommandHandler::ExecuteCommand(0x1500);
  ASSERT_EQ(Scene().GetHistory()->GetUndoCount(), steps + 1);
  EXPECT_EQ(Scene().GetHistory()->GetUndo(0)->GetLabel(), String(u"Select All Points"));
  EXPECT_EQ(curve->GetLevel3Attributes()->GetInt32(NodeCurveEdit::kSelectedCountId), 3);
  curve->OnWindowDetached(nullptr);
  library.commandHost = nullptr;
  EXPECT_FALSE(curve->IsBeingEdited());
  EXPECT_FALSE(CommandHandler::IsCommandEnabled(0x1500, true));
}

}  // namespace
}  // namespace QEL
