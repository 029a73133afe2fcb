/*
 * Checks the attributes window: which object it shows, its back and forward stacks, scrolling, pin
 * and mode lock, the selection of attributes, and the command ids of its preset menus. Most tests
 * select an object in the scene, send the window its rebuild message and then issue commands or
 * control notifications. The modifier keys are read through a callback that returns a variable the
 * tests set before a click. The preset tests swap the panel's rows for tabs of their own, because
 * the order of the tabs decides which command id belongs to which tab.
 */
#include "application/windows/WindowManagerAttributes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "WindowsFixture.h"
#include "application/windows/animation/WindowAnimation.h"
#include "library/core/MemoryStream.h"
#include "library/data/AnimationTrack.h"
#include "library/gui/ManagerWindow.h"
#include "library/core/Messages.h"
#include "library/data/HistoryCommand.h"
#include "library/data/ManagerHistory.h"
#include "library/data/Preset.h"
#include "library/gui/ControlGroup.h"
#include "library/gui/MenuData.h"

namespace QEL::test {
namespace {

// Lives outside the fixture because the reader below is a plain function with no access to a
// fixture object. SetUp puts it back to 0, so no test inherits a held key.
std::int32_t modifiers = 0;
std::int32_t ReadTestModifiers() { return modifiers; }

class AttributesManager : public WindowsFixture {
 protected:
  void SetUp() override {
    WindowsFixture::SetUp();
    modifiers = 0;
    WindowManagerAttributes::SetModifierReader(ReadTestModifiers);
    manager = new WindowManagerAttributes(nullptr);
  }
  // The reader is set on the class and would outlive the manager, so it is taken back here. The
  // manager goes before the library shuts down.
  void TearDown() override {
    delete manager;
    WindowManagerAttributes::SetModifierReader(nullptr);
    WindowsFixture::TearDown();
  }
  // Sends the rebuild to the manager directly, so the new selection is shown by the time the call
  // returns. A null object clears the selection.
  void Show(BaseClass* object) {
    Select(object);
    manager->OnMessage(MESSAGE_UI_MANAGER_ATTRIBUTES_REBUILD, 0);
  }
  // Several controls can carry the same attribute id, among them labels and groups. Those two
  // types are skipped so that the result is the control that holds the value of the given
  // component, or null if there is none.
  Control* ValueControl(std::int32_t id, std::int32_t component) const {
    for (std::int32_t i = 0; i < manager->GetControlCount(); ++i) {
      Control* control = manager->GetControl(i);
      if (control->GetId() == id && control->GetComponent() == component &&
          control->GetControlType() != Control::kTypeStatic && control->GetControlType() != Control::kTypeGroup) {
        return control;
      }
    }
    return nullptr;
  }
  // The panel's class levels replaced by tabs of the classes, each open, with a preset
  // group in the loaded store (the factory defaults and the listed Default preset).
  void UsePresetTabs(const std::vector<std::int32_t>& classes) {
    PresetStore* store = library.presets;
    ASSERT_NE(store, nullptr);
    // A store that is not loaded is brought into that state by writing an empty store to memory
    // and reading it back. The stream must return to position 0 first, as writing leaves it at the
    // end.
    if (!store->IsLoaded()) {
      PresetStore empty;
      MemoryStream stream;
      ASSERT_TRUE(empty.Write(stream));
      stream.SetPosition(0);
      ASSERT_TRUE(store->Read(stream));
    }
    ControlGroup* panel = manager->GetPanelGroup();
    ASSERT_NE(panel, nullptr);
    // The panel's own rows go first, so that only the tabs added below can count for the menus.
    panel->RemoveAllRows();
    for (std::int32_t classId : classes) {
      PresetGroup* group = store->GetGroup(classId, u"Level");
      ASSERT_NE(group, nullptr);
      auto* tab = new ControlGroup(manager);
      tab->SetPresetClassId(classId);
      // The label takes the low four bits of the class id: 0x7A01 gives "Level 1".
      tab->SetText(String(u"Level ") + String::FromIntDefault(classId & 0xF));
      manager->AddControl(tab);
      panel->AddRow(new GroupRow(nullptr, tab));
    }
  }

  WindowManagerAttributes* manager = nullptr;
};

// Collects the ids in menu order from the direct children only. Submenus and other kinds of entry
// are left out, so their commands have to be read by a call on the submenu itself.
std::vector<std::int32_t> CommandsOf(const MenuData* menu) {
  std::vector<std::int32_t> ids;
  for (auto* node = menu->children.GetHead(); node; node = node->next) {
    if (node->item->kind == MenuData::kCommand) ids.push_back(node->item->commandId);
  }
  return ids;
}

// Counts entries of every kind from 0, and gives null when the index lies past the end.
const MenuData* Child(const MenuData* menu, std::int32_t index) {
  for (auto* node = menu->children.GetHead(); node; node = node->next) {
    if (index-- == 0) return node->item;
  }
  return nullptr;
}

TEST_F(AttributesManager, BackAndForwardWalkWhatWasShownAndANewObjectEndsTheForwardStack) {
  Node* cube = AddGroup(u"Cube");
  Node* sphere = AddGroup(u"Sphere");
  Node* third = AddGroup(u"Third");
  Show(cube);
  EXPECT_EQ(manager->GetHost(), cube);
  EXPECT_EQ(library.commandHost, cube) << "the shown object answers the editing commands";
  EXPECT_NE(manager->GetTitle().ToUtf8().find(" - Cube"), std::string::npos);
  Show(sphere);
  EXPECT_TRUE(manager->IsButtonEnabled(WindowManagerAttributes::kCommandBack));
  EXPECT_FALSE(manager->IsButtonEnabled(WindowManagerAttributes::kCommandForward));

  // Going back to the cube moves the sphere to the forward stack, which is why Forward becomes
  // available and leads to the sphere again.
  manager->OnWindowToolCommand(WindowManagerAttributes::kCommandBack);
  EXPECT_EQ(manager->GetHost(), cube);
  EXPECT_EQ(manager->GetObjectId(), cube->GetObjectId());
  EXPECT_TRUE(manager->IsButtonEnabled(WindowManagerAttributes::kCommandForward));
  manager->OnWindowToolCommand(WindowManagerAttributes::kCommandForward);
  EXPECT_EQ(manager->GetHost(), sphere);
  // Leaves one entry on the forward stack, so that showing the third object has something to
  // clear.
  manager->OnWindowToolCommand(WindowManagerAttributes::kCommandBack);
  ASSERT_EQ(manager->GetForwardCount(), 1);

  Show(third);
  EXPECT_EQ(manager->GetHost(), third);
  EXPECT_EQ(manager->GetForwardCount(), 0);
  EXPECT_FALSE(manager->IsButtonEnabled(WindowManagerAttributes::kCommandForward));

  // Nothing selected: no panel, and the hook is taken back.
  Show(nullptr);
  EXPECT_EQ(manager->GetHost(), nullptr);
  EXPECT_EQ(manager->GetPanelGroup(), nullptr);
  EXPECT_EQ(library.commandHost, nullptr);
  EXPECT_EQ(manager->GetShownId(), third->GetObjectId()) << "the last shown id stays";
}

TEST_F(AttributesManager, ARebuildKeepsTheScrollPositionOnlyForTheSameObject) {
  Node* cube = AddGroup(u"Cube");
  Node* sphere = AddGroup(u"Sphere");
  // A window this small makes the panel overflow; without that there would be no scroll position
  // to keep.
  manager->SetSize(240, 200);
  Show(cube);
  ControlGroup* panel = manager->GetPanelGroup();
  ASSERT_NE(panel, nullptr);
  panel->ScrollVertical(40, false);
  // The position is read back and not assumed to be 40, since the panel may limit the scroll.
  // After each rebuild the panel is fetched again, because the old pointer may no longer be the
  // one shown.
  const std::int32_t scrolled = panel->GetScrollY();
  ASSERT_GT(scrolled, 0) << "the panel is taller than the window";
  manager->OnMessage(MESSAGE_UI_MANAGER_ATTRIBUTES_REBUILD, 0);
  ASSERT_NE(manager->GetPanelGroup(), nullptr);
  EXPECT_EQ(manager->GetPanelGroup()->GetScrollY(), scrolled);
  Show(sphere);
  ASSERT_NE(manager->GetPanelGroup(), nullptr);
  EXPECT_EQ(manager->GetPanelGroup()->GetScrollY(), 0);
}

TEST_F(AttributesManager, TheWheelOverAFieldOrALabelScrollsThePanel) {
  Node* cube = AddGroup(u"Cube");
  manager->SetSize(240, 200);
  Show(cube);
  ControlGroup* panel = manager->GetPanelGroup();
  ASSERT_NE(panel, nullptr);
  Control* field = nullptr;
  Control* label = nullptr;
  for (std::int32_t i = 0; i < manager->GetControlCount(); ++i) {
    Control* control = manager->GetControl(i);
    // Takes only controls lying wholly between 0 and 150, inside the window's 200 pixels, so that
    // the wheel is turned over a visible spot. The panel itself is excluded because the test is
    // about the wheel over its children.
    if (control == panel || control->GetRect().top < 0 || control->GetRect().bottom > 150) continue;
    if (!label && control->GetControlType() == Control::kTypeStatic) label = control;
    if (!field && control->GetControlType() == Control::kTypeEdit) field = control;
  }
  ASSERT_NE(field, nullptr);
  ASSERT_NE(label, nullptr);
  for (Control* under : {field, label}) {
    // Both rounds start from the top, so each must end at the same position. The rectangle is read
    // after this reset, when it gives the place the wheel event will meet.
    panel->ScrollVertical(-100000, false);
    ASSERT_EQ(panel->GetScrollY(), 0);
    const RectInt rect = under->GetRect();
    // The wheel handler takes screen coordinates, so the centre of the control is converted from
    // client coordinates.
    const PointInt screen = manager->ClientToScreen(PointInt{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2});
    EXPECT_TRUE(manager->OnMouseWheel(0, screen, -120));
    EXPECT_EQ(panel->GetScrollY(), 21) << "a notch toward the user scrolls the panel down, type " << under->GetControlType();
  }
}

TEST_F(AttributesManager, PinAndModeLockHoldWhatIsShown) {
  Node* cube = AddGroup(u"Cube");
  Node* sphere = AddGroup(u"Sphere");
  Show(cube);
  // While pinned, the window ignores the new selection and disables both history buttons.
  manager->OnWindowCommand(WindowManagerAttributes::kCommandPin);
  EXPECT_TRUE(manager->IsCommandChecked(WindowManagerAttributes::kCommandPin));
  Show(sphere);
  EXPECT_EQ(manager->GetHost(), cube);
  EXPECT_FALSE(manager->IsButtonEnabled(WindowManagerAttributes::kCommandBack));
  EXPECT_FALSE(manager->IsButtonEnabled(WindowManagerAttributes::kCommandForward));
  manager->OnWindowCommand(WindowManagerAttributes::kCommandModeFirst + WindowManagerAttributes::kModeRender);
  EXPECT_EQ(manager->GetHost(), cube) << "the pinned object stays in another mode";
  manager->OnWindowCommand(WindowManagerAttributes::kCommandPin);
  // Removing the pin is followed by a rebuild, which lets the window turn from the cube to the
  // object of the render mode chosen while it was pinned.
  manager->OnMessage(MESSAGE_UI_MANAGER_ATTRIBUTES_REBUILD, 0);
  EXPECT_NE(manager->GetHost(), nullptr);
  EXPECT_NE(manager->GetHost(), cube);
  EXPECT_NE(manager->GetTitle().ToUtf8().find(" - Render Properties"), std::string::npos);

  manager->OnWindowCommand(WindowManagerAttributes::kCommandModeLock);
  // A locked mode refuses the message that asks for another one. After the second toggle the same
  // kind of message gets through.
  manager->OnMessage(MESSAGE_UI_MANAGER_ATTRIBUTES_MODE, WindowManagerAttributes::kModeNode);
  EXPECT_EQ(manager->GetMode(), WindowManagerAttributes::kModeRender);
  manager->OnWindowCommand(WindowManagerAttributes::kCommandModeLock);
  manager->OnMessage(MESSAGE_UI_MANAGER_ATTRIBUTES_MODE, WindowManagerAttributes::kModeProject);
  EXPECT_EQ(manager->GetMode(), WindowManagerAttributes::kModeProject);
  EXPECT_TRUE(manager->IsCommandChecked(WindowManagerAttributes::kCommandModeFirst + 4));
}

TEST_F(AttributesManager, ShiftAndCtrlEditTheKeySelection) {
  Node* cube = AddGroup(u"Cube");
  Show(cube);
  Control* x = ValueControl(Node::kTranslationId, 0);
  ASSERT_NE(x, nullptr);
  auto& keys = manager->GetSelectedControls();
  // The second argument chooses the kind of entry: false selects the whole attribute, stored as
  // component -1, and true selects just the component of the control.
  manager->ControlNotifySelected(x, false);
  ASSERT_EQ(keys.GetCount(), 1);
  EXPECT_EQ(keys[0]->component, -1);
  // Starts as true so that the false checked below must have been written by the call.
  bool partial = true;
  EXPECT_TRUE(manager->IsControlHighlighted(x, &partial));
  EXPECT_FALSE(partial);

  modifiers = WindowManagerAttributes::kShift;
  manager->ControlNotifySelected(x, false);
  EXPECT_EQ(keys.GetCount(), 1) << "Shift adds nothing that is there";
  manager->ControlNotifySelected(x, true);
  EXPECT_EQ(keys.GetCount(), 2) << "the component entry is of another kind";
  modifiers = WindowManagerAttributes::kControl;
  // Removes only the whole-attribute entry; the component entry added with Shift stays, which the
  // next check reads.
  manager->ControlNotifySelected(x, false);
  ASSERT_EQ(keys.GetCount(), 1) << "Ctrl takes a present entry away";
  EXPECT_EQ(keys[0]->component, x->GetComponent());
  modifiers = 0;
  // Without a modifier a click replaces the selection, so the count stays 1 and does not grow to
  // 2.
  manager->ControlNotifySelected(x, false);
  EXPECT_EQ(keys.GetCount(), 1);

  // No key after the current frame: the next-key command changes and sends nothing.
  const std::int32_t frame = Scene().GetCurrentFrame();
  EXPECT_FALSE(manager->IsCommandEnabled(WindowManagerAttributes::kCommandNextKey));
  // Messages from the earlier steps would hide the result, so the log is emptied right before the
  // command.
  log.sent.clear();
  manager->OnWindowCommand(WindowManagerAttributes::kCommandNextKey);
  EXPECT_EQ(Scene().GetCurrentFrame(), frame);
  EXPECT_TRUE(log.sent.empty());
}

TEST_F(AttributesManager, ShowInAnimationEditorOpensItWithTheSelectedAttributesTracks) {
  Node* cube = AddGroup(u"Cube");
  Show(cube);
  Control* x = ValueControl(Node::kTranslationId, 0);
  ASSERT_NE(x, nullptr);
  // Selects the whole translation and not its first component, which is why all three of its
  // tracks are marked below.
  manager->ControlNotifySelected(x, false);
  EXPECT_TRUE(manager->IsCommandEnabled(WindowManagerAttributes::kCommandShowAnimation));
  manager->OnWindowCommand(WindowManagerAttributes::kCommandShowAnimation);
  auto* animation = dynamic_cast<WindowAnimation*>(library.windows->FindWindow(WindowAnimation::kClassId));
  ASSERT_NE(animation, nullptr);
  std::int32_t selected = 0;
  for (std::int32_t i = 0; i < animation->GetTracks().GetCount(); ++i) {
    const AnimationTrack* track = animation->GetTracks()[i].track;
    if ((track->GetFlags() & AnimationTrack::kFlagSelected) != 0) ++selected;
  }
  EXPECT_EQ(selected, 3) << "the three tracks of the translation";
  EXPECT_EQ(animation->GetSelection().kind, AnimationSelection::kTrack);
  EXPECT_EQ(animation->GetSelection().objectId, cube->GetObjectId());
  const double point[2] = {5.0, 1.0};
  // Adding a key works only with a track selected, so this shows that the command left the editor
  // ready for editing.
  animation->AddInsertKey(point);
  ASSERT_NE(animation->GetSelection().track, nullptr);
  EXPECT_EQ(animation->GetSelection().track->GetKeyCount(), 1);
  manager->OnWindowCommand(WindowManagerAttributes::kCommandShowAnimation);
  EXPECT_EQ(library.windows->FindWindow(WindowAnimation::kClassId), animation) << "the open one is used";
}

TEST_F(AttributesManager, PresetMenusFollowTheCountingTabsAndLoadingIsOneUndoStep) {
  Node* cube = AddGroup(u"Cube");
  Show(cube);
  // Each tab owns 0x100 ids, starting at 0x5300 for the first and 0x5400 for the second. Within a
  // tab, offset 0 restores and offsets from 3 on load the listed presets, so 0x5303 loads the
  // first one.
  UsePresetTabs({0x7A01, 0x7A02});
  MenuData* bar = manager->BuildMenuBar();
  const MenuData* presets = Child(bar, 2);
  ASSERT_NE(presets, nullptr);
  ASSERT_EQ(presets->children.GetCount(), 2);
  EXPECT_EQ(Child(presets, 0)->text, String(u"Level 1"));
  EXPECT_EQ(CommandsOf(Child(presets, 0)), (std::vector<std::int32_t>{0x5303, 0x5301, 0x5302, 0x5300}));
  EXPECT_EQ(CommandsOf(Child(presets, 1)), (std::vector<std::int32_t>{0x5403, 0x5401, 0x5402, 0x5400}));
  MenuData::Delete(bar);

  // With a single tab the level of submenus disappears: its commands stand directly in the presets
  // menu, and the tab's name moves into the text of the first entry.
  UsePresetTabs({0x7A01});
  bar = manager->BuildMenuBar();
  presets = Child(bar, 2);
  ASSERT_NE(presets, nullptr);
  EXPECT_EQ(Child(presets, 0)->text, String(u"Level 1 - Load Default"));
  EXPECT_EQ(CommandsOf(presets), (std::vector<std::int32_t>{0x5303, 0x5301, 0x5302, 0x5300}));
  MenuData::Delete(bar);

  ManagerHistory& history = *Scene().GetHistory();
  const std::int32_t before = history.GetUndoCount();
  manager->OnWindowCommand(0x5303);
  ASSERT_EQ(history.GetUndoCount(), before + 1);
  EXPECT_EQ(history.GetUndo(0)->GetLabel(), String(u"Load Preset (Default) - Cube"));
  // The tabs are put in again after the load, so the next command meets exactly one counted tab
  // whatever the load did to the panel.
  UsePresetTabs({0x7A01});
  manager->OnWindowCommand(0x5300);
  ASSERT_EQ(history.GetUndoCount(), before + 2);
  EXPECT_EQ(history.GetUndo(0)->GetLabel(), String(u"Restore Preset - Cube"));
  // A tab without presets or an id past the listed ones does nothing.
  UsePresetTabs({0x7A01});
  // 0x5400 belongs to a second tab, which does not exist. 0x5310 is offset 16, the listed preset
  // with index 13, while the group has only one.
  manager->OnWindowCommand(0x5400);
  manager->OnWindowCommand(0x5310);
  EXPECT_EQ(history.GetUndoCount(), before + 2);
}

TEST_F(AttributesManager, PresetIdsStayInsideTheirTabsRangeWhateverTheStoredCounts) {
  Node* cube = AddGroup(u"Cube");
  Show(cube);
  std::vector<std::int32_t> classes;
  for (std::int32_t t = 0; t < 15; ++t) classes.push_back(0x7B00 + t);
  UsePresetTabs(classes);
  // Fills the first group beyond what one range can hold; presets already in the group count
  // toward the 300.
  PresetGroup* first = library.presets->GetGroup(0x7B00, u"Level");
  while (first->GetPresetCount() < 300) first->AddPreset(u"More");
  MenuData* bar = manager->BuildMenuBar();
  const MenuData* presets = Child(bar, 2);
  ASSERT_NE(presets, nullptr);
  EXPECT_EQ(presets->children.GetCount(), WindowManagerAttributes::kPresetTabCount) << "the first 13 tabs";
  const std::vector<std::int32_t> ids = CommandsOf(Child(presets, 0));
  // A range of 256 ids less the three fixed commands leaves 253 presets, so 47 of the 300 are not
  // listed. One more would reach 0x5400 and load from the second tab.
  ASSERT_EQ(ids.size(), 253u + 3u);
  for (std::int32_t id : ids) EXPECT_LT(id, 0x5400);
  const std::vector<std::int32_t> last = CommandsOf(Child(presets, 12));
  // The thirteenth tab begins at 0x5300 + 12 * 0x100 = 0x5F00, so its range ends at 0x5FFF.
  for (std::int32_t id : last) EXPECT_LT(id, 0x6000);
  MenuData::Delete(bar);
}

TEST_F(AttributesManager, RenderAndProjectModesListPresetsOnlyInTheContextMenu) {
  Node* cube = AddGroup(u"Cube");
  Show(cube);
  // The pin keeps the cube and its panel through the change of mode, which gives the tabs a panel
  // to go into.
  manager->OnWindowCommand(WindowManagerAttributes::kCommandPin);
  manager->OnWindowCommand(WindowManagerAttributes::kCommandModeFirst + WindowManagerAttributes::kModeProject);
  UsePresetTabs({0x7A01});
  MenuData* bar = manager->BuildMenuBar();
  EXPECT_EQ(bar->children.GetCount(), 2);
  MenuData::Delete(bar);
  MenuData* context = manager->BuildContextMenu();
  // The presets are not in this list because they sit in a submenu, which CommandsOf skips; the
  // last child is read separately below.
  EXPECT_EQ(CommandsOf(context), (std::vector<std::int32_t>{0x5110, 0x5111, 0x5112, 0x5113, 0x5120}));
  const MenuData* last = Child(context, context->children.GetCount() - 1);
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->kind, MenuData::kSubMenu);
  EXPECT_EQ(CommandsOf(last), (std::vector<std::int32_t>{0x5303, 0x5301, 0x5302, 0x5300}));
  MenuData::Delete(context);
}

}  // namespace
}  // namespace QEL::test
