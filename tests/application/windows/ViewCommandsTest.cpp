/*
 * Sends command numbers to a WindowView over one view of the running document and checks what they
 * write, tick, enable or put in a menu. The fixture starts the library and keeps the attributes of
 * view 1 and those of the library's space mouse. The tests act through OnWindowCommand and read
 * the result back from those containers, from IsCommandChecked and IsCommandEnabled, or from a
 * freshly built menu tree. The windows are constructed with index 1, the index SetUp passes to
 * GetView, so window and fixture look at the same view.
 */
#include <gtest/gtest.h>

#include "../files/RunningLibrary.h"
#include "application/PreferencesSpaceMouse.h"
#include "application/ProgramGlobals.h"
#include "library/data/ClassRegistry.h"
#include "library/data/CustomDataView.h"
#include "library/data/DataContainer.h"
#include "library/geometry/NodeSurfacePolyEdit.h"
#include "library/gui/MenuData.h"
#include "library/gui/WindowView.h"
#include "library/nodes/generators/NodeSurfacePolyCube.h"
#include "library/nodes/objects/NodeCameraOculus.h"
#include "library/nodes/objects/NodeLight.h"
#include "library/view/SpaceMouse.h"
#include "platform/spacemouse/SpaceWare.h"

namespace QEL::test {
namespace {

class ViewCommands : public RunningLibrary {
 protected:
  // The library must be started before the current document and its space mouse are read. A failed
  // assertion here makes the test framework skip the test body, but TearDown still runs.
  void SetUp() override {
    RunningLibrary::SetUp();
    Start();
    view = Current()->GetView(1);
    ASSERT_NE(view, nullptr);
    attributes = view->GetAttributes();
    ASSERT_NE(attributes, nullptr);
    ASSERT_NE(library->spaceMouse, nullptr);
    preferences = library->spaceMouse->GetAttributes();
    ASSERT_NE(preferences, nullptr);
  }
  void TearDown() override {
    // Most tests open no device, hence the check. The device is closed before the simulation is
    // switched off and before the base class takes the library down.
    if (GetSpaceMouse().IsOpen()) GetSpaceMouse().Close();
    SiSelectSimulatedDevice(false);
    RunningLibrary::TearDown();
  }

  // The node joins the class library first and is then hung under the root node. Null comes back
  // if the object could not be created, so callers assert on the result before using it.
  Node* AddNode(std::int32_t classId) const {
    Node* node = Node::FromObject(CreateObjectOfClass(Current(), nullptr, classId));
    if (!node) return nullptr;
    Current()->GetClassLibrary()->AddObject(node, nullptr);
    Node::AddChild(Node::FromObject(Current()->GetRootNode()), node, nullptr);
    return node;
  }
  // Replaces the selection instead of extending it, so an empty list leaves no node selected.
  // Entries are not checked for null.
  void Select(std::initializer_list<Node*> nodes) const {
    ClassLibrary* objects = Current()->GetClassLibrary();
    objects->DeselectAll(ClassLibrary::kSelectionNodes, nullptr);
    for (Node* node : nodes) objects->AddToSelection(ClassLibrary::kSelectionNodes, node, nullptr);
  }
  static void OpenSimulatedSpaceMouse() {
    SiSelectSimulatedDevice(true);
    ASSERT_EQ(SiInitialize(), SPW_NO_ERROR);
    SiOpenData open{};
    SiOpenWinInit(&open, nullptr);
    SiHdl device = SiOpen("Vantor", SI_ANY_DEVICE, nullptr, SI_EVENT, &open);
    ASSERT_NE(device, nullptr);
    GetSpaceMouse().SetDevice(device);
  }
  // The submenu directly under the root that holds the command; null without one.
  static const MenuData* SubMenuWith(const MenuData* root, std::int32_t commandId) {
    for (auto* node = root->children.GetHead(); node; node = node->next) {
      const MenuData* child = node->item;
      // A command that sits directly in the root is therefore not found; it has to be inside a
      // submenu.
      if (child->kind != MenuData::kSubMenu) continue;
      for (auto* item = child->children.GetHead(); item; item = item->next) {
        // The result points into the tree of the root and must not be used after that tree is
        // deleted.
        if (item->item->commandId == commandId) return child;
      }
    }
    return nullptr;
  }
  // A separator is listed as -1, so comparing the lists also checks where the groups are divided.
  static std::vector<std::int32_t> Commands(const MenuData* menu) {
    std::vector<std::int32_t> ids;
    for (auto* node = menu->children.GetHead(); node; node = node->next) {
      ids.push_back(node->item->kind == MenuData::kSeparator ? -1 : node->item->commandId);
    }
    return ids;
  }
  // The command of the item naming the object in the cameras or spotlights submenu; -1 without one.
  static std::int32_t CameraItemOf(WindowView& window, std::int32_t objectId) {
    MenuData* bar = window.BuildMenuBar();
    std::int32_t item = -1;
    // The test on item ends the two outer loops after a match. A null bar gives no menus to search
    // and so the result -1.
    for (auto* menu = bar ? bar->children.GetHead() : nullptr; menu && item < 0; menu = menu->next) {
      for (auto* sub = menu->item->children.GetHead(); sub && item < 0; sub = sub->next) {
        for (auto* entry = sub->item->children.GetHead(); entry; entry = entry->next) {
          // The id alone is not enough, because dataIndex is a plain number that an unrelated item
          // could share. The lower bound on the command leaves out the items numbered below the
          // camera and spotlight ranges.
          if (entry->item->dataIndex == objectId && entry->item->commandId >= 0x3101) item = entry->item->commandId;
        }
      }
    }
    MenuData::Delete(bar);
    return item;
  }
  // The menu's submenu holding each command, or null, in the order asked.
  static std::vector<bool> SubMenusPresent(WindowView& window, std::initializer_list<std::int32_t> commands) {
    MenuData* menu = window.BuildContextMenu();
    std::vector<bool> present;
    // A null menu counts as holding none of the commands. Plain booleans are stored, so nothing
    // refers to the tree once it is deleted.
    for (std::int32_t id : commands) present.push_back(menu && SubMenuWith(menu, id));
    MenuData::Delete(menu);
    return present;
  }

  CustomDataView* view = nullptr;
  DataContainer* attributes = nullptr;
  // Attributes of the library's space mouse, not of a view; the 0x38xx commands tested below write
  // here.
  DataContainer* preferences = nullptr;
};

TEST_F(ViewCommands, EachSettingCommandWritesItsValueAndTicksOnlyItself) {
  WindowView window(nullptr, 1, false);
  // The 0x391x to 0x393x commands are disabled while this flag is off, so it is switched on before
  // they are sent.
  attributes->SetBool(0x1600, true);
  // One command, the container and attribute it writes, the value expected there, and the other
  // commands that write the same attribute.
  struct Row {
    std::int32_t command;
    DataContainer* where;
    std::int32_t attribute;
    std::int32_t value;
    std::initializer_list<std::int32_t> siblings;
  };
  // Within a group the values run down to 0, so each command has to change what the previous one
  // left. Attribute 0x6200 goes 3, 2, 1, 0; were 0 first, its check could pass on an attribute
  // that was never written.
  const Row rows[] = {
      {0x3811, preferences, 0x6200, 3, {0x3800, 0x3801, 0x3810}},
      {0x3810, preferences, 0x6200, 2, {0x3800, 0x3801, 0x3811}},
      {0x3801, preferences, 0x6200, 1, {0x3800, 0x3810, 0x3811}},
      {0x3800, preferences, 0x6200, 0, {0x3801, 0x3810, 0x3811}},
      {0x3913, attributes, 0x1610, 2, {0x3911, 0x3912}},
      {0x3912, attributes, 0x1610, 1, {0x3911, 0x3913}},
      {0x3911, attributes, 0x1610, 0, {0x3912, 0x3913}},
      {0x3922, attributes, 0x1620, 1, {0x3921}},
      {0x3921, attributes, 0x1620, 0, {0x3922}},
      {0x3933, attributes, 0x1630, 2, {0x3931, 0x3932}},
      {0x3932, attributes, 0x1630, 1, {0x3931, 0x3933}},
      {0x3931, attributes, 0x1630, 0, {0x3932, 0x3933}},
  };
  for (const Row& row : rows) {
    window.OnWindowCommand(row.command);
    EXPECT_EQ(row.where->GetInt32(row.attribute), row.value) << std::hex << row.command;
    EXPECT_TRUE(window.IsCommandChecked(row.command)) << std::hex << row.command;
    for (std::int32_t sibling : row.siblings) EXPECT_FALSE(window.IsCommandChecked(sibling)) << std::hex << sibling;
  }
  struct Toggle {
    std::int32_t command;
    std::int32_t preference;
  };
  // Each toggle is sent twice and starts from whatever value the preference has. With false at the
  // start, the first command must give true and a tick, and the second must give false again,
  // which also restores the preference.
  for (const Toggle& toggle : {Toggle{0x3820, 0x6230}, Toggle{0x3821, 0x6240}, Toggle{0x3830, 0x6100},
                               Toggle{0x3831, 0x6140}, Toggle{0x3832, 0x6180}}) {
    const bool before = preferences->GetBool(toggle.preference);
    window.OnWindowCommand(toggle.command);
    EXPECT_NE(preferences->GetBool(toggle.preference), before) << std::hex << toggle.command;
    EXPECT_EQ(window.IsCommandChecked(toggle.command), !before) << std::hex << toggle.command;
    window.OnWindowCommand(toggle.command);
    EXPECT_EQ(preferences->GetBool(toggle.preference), before) << std::hex << toggle.command;
  }
}

TEST_F(ViewCommands, CommandsAreEnabledOnlyInTheStateTheyNeed) {
  WindowView window(nullptr, 1, false);
  attributes->SetInt32(CustomDataView::kViewTypeId, CustomDataView::kFront);
  EXPECT_FALSE(window.IsCommandEnabled(0x3010));
  // In a front view 0x3010 is disabled. This command brings the view into a state where 0x3010 is
  // both enabled and ticked, and with no selection the orbit target is -1.
  window.OnWindowCommand(0x3012);
  EXPECT_TRUE(window.IsCommandEnabled(0x3010));
  EXPECT_TRUE(window.IsCommandChecked(0x3010));
  EXPECT_EQ(attributes->GetInt32(CustomDataView::kOrbitTargetId), -1) << "nothing selected orbits the origin";

  Select({});
  EXPECT_FALSE(window.IsCommandEnabled(0x3303));
  Node* cube = AddNode(NodeSurfacePolyCube::kClassId);
  ASSERT_NE(cube, nullptr);
  Select({cube});
  EXPECT_TRUE(window.IsCommandEnabled(0x3303));
  // With the cube selected, the orbit target becomes the cube's object id instead of the -1 seen
  // above.
  window.OnWindowCommand(0x3011);
  EXPECT_EQ(attributes->GetInt32(CustomDataView::kOrbitTargetId), cube->GetObjectId());

  // The extra overlay belongs to the title overlay: it is live and ticked only with it.
  attributes->SetBool(0x1532, false);
  // This flag stays true through both halves of the check, so the change in the enabled state and
  // the tick can come only from 0x1532.
  attributes->SetBool(0x1534, true);
  EXPECT_FALSE(window.IsCommandEnabled(0x3444));
  EXPECT_FALSE(window.IsCommandChecked(0x3444));
  attributes->SetBool(0x1532, true);
  EXPECT_TRUE(window.IsCommandEnabled(0x3444));
  EXPECT_TRUE(window.IsCommandChecked(0x3444));

  const std::int32_t headsetSettings[] = {0x3911, 0x3912, 0x3913, 0x3921, 0x3922, 0x3931, 0x3932, 0x3933};
  // The flag is cleared explicitly so that the disabled state does not depend on how the document
  // starts. Command 0x3900 then has to enable all eight settings.
  attributes->SetBool(0x1600, false);
  for (std::int32_t id : headsetSettings) EXPECT_FALSE(window.IsCommandEnabled(id)) << std::hex << id;
  window.OnWindowCommand(0x3900);
  for (std::int32_t id : headsetSettings) EXPECT_TRUE(window.IsCommandEnabled(id)) << std::hex << id;
  EXPECT_TRUE(window.IsCommandEnabled(0x3900));
}

TEST_F(ViewCommands, AHeadsetCameraFeedsTheHeadsetOnlyWhenNoOtherViewDoes) {
  Node* headset = AddNode(NodeCameraOculus::kClassId);
  ASSERT_NE(headset, nullptr);
  WindowView window(nullptr, 1, false);
  const std::int32_t item = CameraItemOf(window, headset->GetObjectId());
  // Camera items are expected from 0x3101 up to 0x3200; spotlight items begin at 0x3201.
  ASSERT_GE(item, 0x3101);
  ASSERT_LT(item, 0x3201);

  DataContainer* other = Current()->GetView(0)->GetAttributes();
  // View 0 holds the headset flag before the camera is chosen for view 1. The choice must still
  // turn view 1 into a headset view, but without taking the flag away from view 0.
  other->SetBool(0x1600, true);
  window.OnWindowCommand(item);
  EXPECT_TRUE(window.IsHeadsetView());
  EXPECT_TRUE(window.IsCommandChecked(item));
  EXPECT_FALSE(attributes->GetBool(0x1600)) << "another view already feeds the headset";
  EXPECT_TRUE(other->GetBool(0x1600));

  // With the flag free, the same command now sets it on view 1. This differs from 0x3900, which
  // takes the flag over from other views.
  other->SetBool(0x1600, false);
  window.OnWindowCommand(item);
  EXPECT_TRUE(attributes->GetBool(0x1600));
  // GetView returning null ends the walk over the document's views.
  for (std::int32_t i = 0; CustomDataView* each = Current()->GetView(i); ++i) {
    if (each != view) {
      EXPECT_FALSE(each->GetAttributes()->GetBool(0x1600)) << i;
    }
  }
  // The headset menu comes with the headset camera.
  MenuData* withHeadset = window.BuildMenuBar();
  EXPECT_EQ(withHeadset->children.GetCount(), 6);
  MenuData::Delete(withHeadset);

  // The type is written directly and the camera choice is not touched, so the lost tick shows that
  // the view type counts as well.
  attributes->SetInt32(CustomDataView::kViewTypeId, CustomDataView::kFront);
  EXPECT_FALSE(window.IsCommandChecked(item)) << "a camera item is ticked only in a camera view";
  headset->SetGenerated(true);
  EXPECT_EQ(CameraItemOf(window, headset->GetObjectId()), -1) << "a generated camera has no item";
}

TEST_F(ViewCommands, EverySpotlightOfTheDocumentHasAnItemThatTurnsTheViewIntoItsView) {
  Node* spot = AddNode(NodeLight::kClassId);
  Node* point = AddNode(NodeLight::kClassId);
  Node* generated = AddNode(NodeLight::kClassId);
  ASSERT_TRUE(spot && point && generated);
  // The generated light is made a spotlight too, so that its generated state alone can explain why
  // it has no item.
  for (Node* light : {spot, generated}) light->GetLevel2Attributes()->SetInt32(NodeLight::kTypeId, NodeLight::kSpot);
  point->GetLevel2Attributes()->SetInt32(NodeLight::kTypeId, NodeLight::kPoint);
  generated->SetGenerated(true);
  WindowView window(nullptr, 1, false);
  const std::int32_t item = CameraItemOf(window, spot->GetObjectId());
  ASSERT_GE(item, 0x3201);
  EXPECT_EQ(CameraItemOf(window, point->GetObjectId()), -1) << "a point light is no spotlight";
  EXPECT_EQ(CameraItemOf(window, generated->GetObjectId()), -1) << "a generated light has no item";

  // One command has to write both the view type and the id of the light; the tick then confirms
  // that the window recognises that pair.
  window.OnWindowCommand(item);
  EXPECT_EQ(attributes->GetInt32(CustomDataView::kViewTypeId), CustomDataView::kSpotlight);
  EXPECT_EQ(attributes->GetInt32(CustomDataView::kLightId), spot->GetObjectId());
  EXPECT_TRUE(window.IsCommandChecked(item));
}

TEST_F(ViewCommands, TheSpaceMouseSettingsAreInTheContextMenuOnlyWithADeviceOpen) {
  WindowView window(nullptr, 1, false);
  EXPECT_EQ(SubMenusPresent(window, {0x3800}), std::vector<bool>{false});
  OpenSimulatedSpaceMouse();
  // A failed assertion inside the helper returns only from the helper, so the open device is
  // confirmed here before the menu is examined.
  ASSERT_TRUE(GetSpaceMouse().IsOpen());
  MenuData* menu = window.BuildContextMenu();
  ASSERT_NE(menu, nullptr);
  const MenuData* settings = SubMenuWith(menu, 0x3800);
  ASSERT_NE(settings, nullptr);
  EXPECT_EQ(settings->text, String(u"3Dconnexion"));
  // Nine commands in groups of four, two, two and one, with three separators between them, make
  // the twelve entries that the flat menu is checked for below.
  EXPECT_EQ(Commands(settings), (std::vector<std::int32_t>{0x3800, 0x3801, 0x3810, 0x3811, -1, 0x3820, 0x3821, -1,
                                                           0x3830, 0x3831, -1, 0x3832}));
  MenuData::Delete(menu);
  // The device's own menu holds the same items at its root.
  MenuData* flat = MenuData::CreateRoot();
  WindowView::AddSpaceMouseMenu(flat, true);
  EXPECT_EQ(Commands(flat).size(), 12u);
  EXPECT_EQ(Commands(flat).front(), 0x3800);
  MenuData::Delete(flat);
}

TEST_F(ViewCommands, TheComponentMenusFollowASingleEditedMeshOrCurve) {
  WindowView window(nullptr, 1, false);
  NodeSurfacePolyEdit* mesh = NodeSurfacePolyEdit::FromObject(AddNode(NodeSurfacePolyEdit::kClassId));
  ASSERT_NE(mesh, nullptr);
  Node* cube = AddNode(NodeSurfacePolyCube::kClassId);
  ASSERT_NE(cube, nullptr);
  Select({mesh});
  // The expected lists below follow this order, one boolean per command.
  const std::initializer_list<std::int32_t> menus = {0x1500, 0x1520, 0x1530, 0x1540, 0x1550};
  EXPECT_EQ(SubMenusPresent(window, menus), (std::vector<bool>{false, false, false, false, false}))
      << "the mesh's components are not being edited";

  // The selection mode is an attribute of the document, whereas BeginEdit acts on the mesh. After
  // both steps four of the five submenus appear and the one with 0x1520 stays absent.
  Current()->GetAttributes()->SetInt32(NodeSurfacePolyEdit::kDocumentSelectionModeId, 1);
  mesh->BeginEdit();
  EXPECT_EQ(SubMenusPresent(window, menus), (std::vector<bool>{true, false, true, true, true}));
  EXPECT_TRUE(window.IsCommandEnabled(0x1500));
  // The mesh is still being edited, but a second selected node is enough to remove the submenus
  // and to disable 0x1500.
  Select({mesh, cube});
  EXPECT_EQ(SubMenusPresent(window, menus), (std::vector<bool>{false, false, false, false, false}));
  EXPECT_FALSE(window.IsCommandEnabled(0x1500));
  EXPECT_FALSE(window.IsCommandChecked(0x1500));
  Select({cube});
  EXPECT_EQ(SubMenusPresent(window, menus), (std::vector<bool>{false, false, false, false, false}));
  // Ends the edit begun above even though the mesh is no longer selected.
  mesh->EndEdit();
}

TEST_F(ViewCommands, TheDeleteKeyRemovesTheSelectedObjectsButNotTheOneBeingCreated) {
  WindowView window(nullptr, 1, false);
  Node* cube = AddNode(NodeSurfacePolyCube::kClassId);
  ASSERT_NE(cube, nullptr);
  // The id is taken while the cube exists, because after the deletion the pointer must not be
  // followed.
  const std::int32_t id = cube->GetObjectId();
  Select({cube});
  // Marks the cube as the object being created. It is selected as well, so this mark is what has
  // to keep the command from deleting it.
  library->creation.object = cube;
  window.OnWindowCommand(0x3310);
  EXPECT_NE(Current()->GetClassLibrary()->FindObject(id), nullptr);
  library->creation.object = nullptr;
  window.OnWindowCommand(0x3310);
  EXPECT_EQ(Current()->GetClassLibrary()->FindObject(id), nullptr);

  // In a component mode the key goes to the edited mesh, which stays.
  NodeSurfacePolyEdit* mesh = NodeSurfacePolyEdit::FromObject(AddNode(NodeSurfacePolyEdit::kClassId));
  ASSERT_NE(mesh, nullptr);
  const std::int32_t meshId = mesh->GetObjectId();
  Select({mesh});
  Current()->GetAttributes()->SetInt32(NodeSurfacePolyEdit::kDocumentSelectionModeId, 1);
  mesh->BeginEdit();
  window.OnWindowCommand(0x3310);
  // Comparing pointers shows that the very same mesh is still registered. The assertion is fatal
  // so that EndEdit is not called on a mesh that has gone.
  ASSERT_EQ(Current()->GetClassLibrary()->FindObject(meshId), mesh);
  mesh->EndEdit();
}

}  // namespace
}  // namespace QEL::test
