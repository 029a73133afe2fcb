/*
 * Runs a ring wave's attribute panel on a virtual screen and checks that its component list stays
 * tied to the node's data. The fixture builds the panel in a real window; the tests send list
 * actions directly to the node and read back the rows, the component array and the undo history.
 * Rows and editors point into the node's current attribute tree, so an undo that swaps the tree
 * drops the controls, and BuildPanel has to run again before the list is used.
 */
#include <gtest/gtest.h>

#include "../../gui/WindowFixture.h"
#include "GeneratorFixture.h"
#include "library/gui/ControlCheckBox.h"
#include "library/gui/ControlGroup.h"
#include "library/gui/ControlList.h"
#include "library/gui/Dialog.h"
#include "library/gui/ListRow.h"
#include "library/gui/Window.h"

namespace QEL::test {
namespace {

// A ring wave's panel in a window on the virtual screen, bound to the ring: the component
// list with its columns, one row of bound editors per component, and the list's buttons
// editing the components of the node's current attributes.
class RingWavePanelTest : public GeneratorTest {
 protected:
  // The order matters: the screen is reset before any window exists, the services are filled in
  // and attached before the panel window is created, and the ring is in the document and updated
  // before it becomes the window's host and builds its controls.
  void SetUp() override {
    RegisterSurfacePrimitives();
    GeneratorTest::SetUp();
    VirtualScreen::Reset();
    mainFrame = new CFrameWnd;
    ASSERT_TRUE(mainFrame->Create(nullptr, u"Main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 800, 600)));
    application.m_pMainWnd = mainFrame;
    services.mainFrame = mainFrame;
    services.registry = &registry;
    services.drops = &drops;
    AttachWindowServices(&services);
    Node* root = document.MakeRoot();
    ring = Add<NodeSurfacePolyRingWave>();
    Node::AddChild(root, ring, nullptr);
    Library().Update();
    window = new Window;
    ASSERT_TRUE(window->CreateTopLevel(Window::kPlaceAsGiven, u"Panel", RectInt{0, 0, 600, 2400}, 7, false, false));
    window->Show(true);
    window->SetHost(ring);
    BuildPanel();
  }
  // As the attributes manager builds a panel, and builds it again when the one shown lost
  // its values.
  void BuildPanel() {
    auto* group = new ControlGroup(window);
    group->SetGroupKind(ControlGroup::kKindRoot);
    window->AddControl(group);
    window->SetDefaultControl(group);
    group->SetRect(0, 30, 600, 2360);
    // Only the returned dialog object is deleted; the controls it made stay with the window, where
    // FindList looks them up.
    delete ring->BuildDialog(window, group);
    // The window already exists when these controls are added, so each is told about it by hand
    // before the layout and the first redraw.
    for (std::int32_t i = 0; i < window->GetControlCount(); ++i) window->GetControl(i)->OnWindowCreated(window);
    group->Relayout();
    window->Redraw(u"test", Window::kRedrawAll);
    VirtualScreen::Pump();
  }
  // Undoes the set-up from the inside out. The host is cleared first so that the window lets go of
  // the ring before it closes, and the services stay attached until the windows are gone and their
  // messages are pumped.
  void TearDown() override {
    window->SetHost(nullptr);
    registry.CloseAll();
    VirtualScreen::Pump();
    application.m_pMainWnd = nullptr;
    VirtualScreen::Reset();
    AttachWindowServices(nullptr);
    GeneratorTest::TearDown();
  }

  // Returns null when the panel has no component list, which is how a test sees that an undo has
  // dropped the controls.
  ControlList* FindList() const {
    for (std::int32_t i = 0; i < window->GetControlCount(); ++i) {
      Control* control = window->GetControl(i);
      if (control->GetControlType() == Control::kTypeList &&
          control->GetId() == NodeSurfacePolyRingWave::kComponentListId)
        return static_cast<ControlList*>(control);
    }
    return nullptr;
  }

  // Stands in for a press of a list button or a click on a row; adding uses row -1 because it
  // concerns no existing row. Pumping afterwards lets posted messages finish before the test looks
  // at the result.
  void Act(std::int32_t code, std::int32_t row) {
    ListNotification action;
    action.code = code;
    action.row = row;
    ring->OnControlAction(NodeSurfacePolyRingWave::kComponentListId, action);
    VirtualScreen::Pump();
  }

  // The list's rows without its row of the add button.
  std::int32_t ComponentRows() const { return FindList()->GetRowCount() - 1; }

  // The pointer leads into the current attribute tree, so fetch it again after an undo or a list
  // edit instead of keeping it.
  DataContainer* Component(std::int32_t index) const {
    const Data* item = Values(ring).GetArrayItem(NodeSurfacePolyRingWave::kComponentsId, index);
    return item ? item->GetContainer() : nullptr;
  }

  CWinApp application{u"RingWavePanelTests"};
  CFrameWnd* mainFrame = nullptr;
  ManagerWindow registry;
  DragDropClientList drops;
  TestWindowServices services;
  NodeSurfacePolyRingWave* ring = nullptr;
  Window* window = nullptr;
};

TEST_F(RingWavePanelTest, TheListShowsOneRowOfBoundEditorsPerComponent) {
  ControlList* list = FindList();
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->GetColumnCount(), 8);
  EXPECT_EQ(list->GetColumn(0)->width, 28);
  EXPECT_EQ(list->GetColumn(0)->caption, String());
  EXPECT_EQ(list->GetColumn(1)->caption, String(u"Type"));
  EXPECT_EQ(list->GetColumn(7)->caption, String(u"Cycle"));
  for (std::int32_t c = 1; c < 8; ++c) EXPECT_EQ(list->GetColumn(c)->width, 60);
  ASSERT_EQ(ComponentRows(), 2);
  const ListRow* second = list->GetRow(1);
  ASSERT_EQ(second->cells.GetCount(), 8);
  // Addresses are compared, not values: an editor must be bound to the component's own data for an
  // edit to reach the node.
  EXPECT_EQ(second->cells[0].value, Component(1)->Find(NodeSurfacePolyRingWave::kEnabledId));
  EXPECT_EQ(second->cells[5].value, Component(1)->Find(NodeSurfacePolyRingWave::kFrequencyId));
  for (std::int32_t c = 0; c < 8; ++c) EXPECT_NE(second->cells[c].editor, nullptr) << c;
}

TEST_F(RingWavePanelTest, ListButtonsAfterAnUndoneAddEditTheRestoredComponents) {
  ring->RecordAttributesChange(NodeSurfacePolyRingWave::kComponentListId, u"Add Wave");
  Act(ListNotification::kAdd, -1);
  ControlList* list = FindList();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(ComponentRows(), 3);
  History().Undo();
  ASSERT_EQ(Values(ring).GetArrayCount(NodeSurfacePolyRingWave::kComponentsId), 2);
  // The tree changed shape, so the panel's controls went with the old values.
  ASSERT_EQ(FindList(), nullptr);
  BuildPanel();
  ASSERT_EQ(ComponentRows(), 2);
  Act(ListNotification::kMoveUp, 1);
  // The second component, with frequency 50, has moved to the front, and the current component has
  // moved along with it.
  EXPECT_EQ(Component(0)->GetInt32(NodeSurfacePolyRingWave::kFrequencyId), 50);
  EXPECT_EQ(Values(ring).GetContainer(NodeSurfacePolyRingWave::kCurrentComponentId), Component(0));
  Act(ListNotification::kRemove, 0);
  ASSERT_EQ(Values(ring).GetArrayCount(NodeSurfacePolyRingWave::kComponentsId), 1);
  EXPECT_EQ(ComponentRows(), 1);
  Component(0)->SetInt32(NodeSurfacePolyRingWave::kFormId, 1);
  Values(ring).SetFloat64(NodeSurfacePolyRingWave::kRingHeightId, 1.0);
  // The two values above were written straight into the containers, so the node is marked as
  // changed by hand for the update to rebuild its mesh.
  ring->SetChangeFlags(BaseClass::kAllChanged);
  Library().Update();
  EXPECT_EQ(ring->GetFaceCount(), 4 * 160);
}

// Each press of a list button is one undo step that gives the list back; choosing a row is
// none.
TEST_F(RingWavePanelTest, EveryListEditIsOneUndoStep) {
  struct Edit {
    std::int32_t code;
    std::int32_t row;
    std::int32_t countAfter;
  };
  // Every round starts from two components, hence 3 after adding, 1 after removing and 2 after
  // moving.
  for (const Edit& edit : {Edit{ListAction::kAdd, -1, 3}, Edit{ListAction::kRemove, 0, 1}, Edit{ListAction::kMoveDown, 0, 2}}) {
    const std::int32_t steps = History().GetUndoCount();
    // Moving a row leaves the count at 2, so the count alone cannot show that the undo restored
    // the order; the first component's frequency does.
    const std::int32_t firstFrequency = Component(0)->GetInt32(NodeSurfacePolyRingWave::kFrequencyId);
    Act(edit.code, edit.row);
    ASSERT_EQ(Values(ring).GetArrayCount(NodeSurfacePolyRingWave::kComponentsId), edit.countAfter) << edit.code;
    ASSERT_EQ(History().GetUndoCount(), steps + 1) << edit.code;
    History().Undo();
    ASSERT_EQ(Values(ring).GetArrayCount(NodeSurfacePolyRingWave::kComponentsId), 2) << edit.code;
    EXPECT_EQ(Component(0)->GetInt32(NodeSurfacePolyRingWave::kFrequencyId), firstFrequency) << edit.code;
    BuildPanel();
  }
  const std::int32_t steps = History().GetUndoCount();
  Act(ListNotification::kClick, 1);
  EXPECT_EQ(History().GetUndoCount(), steps);
}

}  // namespace
}  // namespace QEL::test
