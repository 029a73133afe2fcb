/*
 * Drives the command handler by numeric command ids and checks what each one does to the document,
 * the windows, the tools and the undo history, and which messages it broadcasts. The fixture
 * starts a whole Library with its own configuration folder and listens with a Recorder, so a test
 * clears the record, executes a command and compares the messages. Dialog answers and key presses
 * must be queued before the command that needs them. The bool given to IsCommandEnabled and
 * IsCommandChecked is the fallback answer; tests mostly pass the opposite of what they expect,
 * which shows that a rule decided.
 */
#include "library/geometry/NodeSurfacePoly.h"
#include "library/nodes/curves/NodeCurve.h"
#include "application/CommandHandler.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "application/exchange/WindowExchange.h"
#include "application/exchange/WindowExportFBX.h"
#include "application/exchange/WindowExportOBJ.h"
#include "application/exchange/WindowImportFBX.h"
#include "application/exchange/WindowImportOBJ.h"
#include "application/WindowRender.h"
#include "application/WindowRenderSetup.h"
#include "application/exchange/WindowHoloLens.h"
#include "application/exchange/WindowHoloLensSelect.h"
#include "application/windows/WindowAbout.h"
#include "application/windows/WindowHistory.h"
#include "application/windows/WindowPreferences.h"
#include "application/windows/WindowProjectSettings.h"
#include "application/windows/animation/WindowAnimation.h"
#include "application/windows/debug/WindowDebugClasses.h"
#include "application/windows/debug/WindowDebugD3D.h"
#include "application/windows/debug/WindowDebugEvents.h"
#include "application/windows/debug/WindowDebugHistory.h"
#include "application/windows/debug/WindowResources.h"
#include "application/DocumentScene.h"
#include "application/Library.h"
#include "application/PreferencesGeneral.h"
#include "library/core/File.h"
#include "library/core/MessageDispatcher.h"
#include "library/core/Messages.h"
#include "library/data/BaseClass.h"
#include "library/data/ClassLibrary.h"
#include "library/data/ClassRegistry.h"
#include "library/data/DataContainer.h"
#include "library/data/HistoryCommand.h"
#include "library/data/ManagerHistory.h"
#include "library/data/WindowHost.h"
#include "library/geometry/CustomDataSurfacePoly.h"
#include "library/geometry/NodeSurface.h"
#include "library/geometry/NodeSurfacePolyEdit.h"
#include "support/AttributeManager.h"
#include "library/gui/Control.h"
#include "library/gui/ControlEdit.h"
#include "library/gui/ManagerWindow.h"
#include "library/gui/Window.h"
#include "library/nodes/Node.h"
#include "library/nodes/NodeGroup.h"
#include "library/tools/Tool.h"
#include "platform/mfc/FileDialog.h"
#include "platform/win32/ui/VirtualScreen.h"
#include "support/ConfigFolder.h"

namespace QEL {
namespace {

using Sent = std::vector<std::pair<std::int32_t, std::int64_t>>;

// Keeps messages in the order of arrival, repeats included, so that a test can compare a whole
// broadcast with one expected list.
class Recorder : public CoreClass {
 public:
  String GetClassName() const override { return u"Recorder"; }
  void OnMessage(std::int32_t id, std::int64_t parameter) override { sent.emplace_back(id, parameter); }
  Sent sent;
};

// A tool whose class id and enabled state the test chooses. Tests make it on the stack and hand
// its address to the tool manager, and it counts resets so that an interrupted interaction can be
// seen.
class TestTool : public Tool {
 public:
  explicit TestTool(std::int32_t classId) : classId(classId) {}
  void Reset() override { ++resets; }
  bool IsEnabled() const override { return enabled; }
  std::int32_t GetClassId() const override { return classId; }
  std::int32_t classId;
  bool enabled = true;
  std::int32_t resets = 0;
};

// A host that answers one command with fixed answers, and counts what reached it.
class TestHost : public WindowHost {
 public:
  String GetClassName() const override { return u"TestHost"; }
  bool IsCommandEnabled(std::int32_t id, bool* enabled) override {
    // Counted before the id is compared, so that questions the host declines are counted too.
    ++asked;
    // False means that the host has no opinion; the out parameter is left alone and the handler
    // goes on with its own rules.
    if (id != answered) return false;
    *enabled = answer;
    return true;
  }
  bool IsCommandChecked(std::int32_t id, bool* checked) override {
    if (id != answered) return false;
    *checked = answer;
    return true;
  }
  bool ExecuteCommand(std::int32_t id) override {
    if (id != answered) return false;
    ++executed;
    return true;
  }
  std::int32_t answered = -1;
  bool answer = false;
  std::int32_t asked = 0;
  std::int32_t executed = 0;
};

// A node of a class family that no built class belongs to yet.
template <std::int32_t kClassId>
class FamilyObject : public Node {
 public:
  String GetClassName() const override { return u"FamilyObject"; }
  std::int32_t GetClassId() const override { return kClassId; }
};

// Gives the class registry a plain function to use as a factory; the caller receives a new object.
template <typename T>
BaseClass* Make() {
  return new T;
}

// SetUp registers these two ids, so that a test can select something that counts as a curve or a
// surface but holds no geometry.
constexpr std::int32_t kCurveClass = 0x17F0;
constexpr std::int32_t kSurfaceClass = 0x15F0;

// A core object of its own, started headless with its own configuration folder, whose
// messages are recorded.
class Commands : public ::testing::Test {
 protected:
  // The screen, the dialog answers and the configuration folder are prepared before Startup, which
  // may use them. The recorder is added last and so hears nothing of the start-up itself.
  void SetUp() override {
    VirtualScreen::Reset();
    CFileDialog::ClearAnswers();
    folder = test::UseFreshConfigFolder("vantor-commands");
    ASSERT_TRUE(library.Startup(nullptr));
    RegisterClass(u"CurveObject", u"Curve", kCurveClass, -1, Make<FamilyObject<kCurveClass>>, nullptr);
    RegisterClass(u"SurfaceObject", u"Surface", kSurfaceClass, -1, Make<FamilyObject<kSurfaceClass>>, nullptr);
    library.messages->AddListener(&recorder);
  }
  void TearDown() override {
    library.commandHost = nullptr;
    // The exit tests shut the library down themselves, after which messages is null.
    if (library.messages) library.messages->RemoveListener(&recorder);
    // Commands leave changed documents behind, which shut-down would ask about: nobody
    // answers here.
    for (auto* node = library.documents.GetHead(); node; node = node->next)
      static_cast<DocumentScene*>(node->item)->SetModified(false);
    library.Shutdown();
    CFileDialog::ClearAnswers();
    std::filesystem::remove_all(folder);
  }

  // Looked up on each call, because commands can close the current document or switch to another.
  // A reference kept across such a command may belong to a document that is gone.
  DocumentScene& Scene() { return *static_cast<DocumentScene*>(library.currentDocument); }
  DataContainer& Attributes() { return *Scene().GetAttributes(); }

  String PathIn(const char16_t* name) const {
    return String::FromUtf8(folder.string().c_str()) + u"/" + name;
  }

  // The file dialog of an open command accepts only a file that exists.
  String ExistingFile(const char* name) const {
    std::fclose(std::fopen((folder / name).c_str(), "w"));
    return String::FromUtf8((folder / name).string().c_str());
  }

  // The id finds the window in the window manager, and the cast makes sure that it is an exchange
  // window before its path option is read.
  void ExpectWindowOn(std::int32_t classId, const String& path) {
    Window* window = library.windows->FindWindow(classId);
    ASSERT_NE(window, nullptr) << std::hex << classId;
    auto* exchange = dynamic_cast<WindowExchange*>(window);
    ASSERT_NE(exchange, nullptr) << std::hex << classId;
    EXPECT_EQ(exchange->GetOptions()->GetString(WindowExchange::kPathId), path) << std::hex << classId;
  }

  // The object comes from the factory registered for its class and joins what is already selected,
  // so two calls leave two objects selected.
  BaseClass* AddSelected(std::int32_t classId) {
    BaseClass* object = CreateObjectOfClass(&Scene(), nullptr, classId);
    EXPECT_NE(object, nullptr);
    if (!object) return nullptr;
    Scene().GetClassLibrary()->AddObject(object, nullptr);
    Scene().GetClassLibrary()->AddToSelection(ClassLibrary::kSelectionNodes, object, nullptr);
    return object;
  }

  std::filesystem::path folder;
  Library library;
  Recorder recorder;
};

TEST_F(Commands, EachChangeKindSendsItsMessagesInOrder) {
  const Sent replaced = {{MESSAGE_TOOLS_RESET, 0},
                         {MESSAGE_UI_MANAGER_NODES_REBUILD, 0},
                         {MESSAGE_UI_MANAGER_ATTRIBUTES_REBUILD, -1},
                         {MESSAGE_UI_MANAGER_TOOLS_REBUILD, -1},
                         {MESSAGE_UI_MANAGER_MATERIALS_REBUILD, 0},
                         {MESSAGE_UI_MANAGER_TEXTURES_REBUILD, 0},
                         {MESSAGE_UI_WINDOW_ANIMATION_REBUILD, -1},
                         {MESSAGE_UI_WINDOW_RENDER_REBUILD, 0},
                         {MESSAGE_UI_WINDOW_RENDER_SETUP_REBUILD, 0},
                         {MESSAGE_UI_WINDOW_PROJECT_SETTINGS_REBUILD, 0},
                         {MESSAGE_UI_WINDOW_PROFILER_REBUILD, 0},
                         {MESSAGE_UI_WINDOW_HISTORY_REBUILD, 0},
                         {MESSAGE_UI_TOOLBAR_TIMELINE_REBUILD, 0},
                         {MESSAGE_UI_TOOLBAR_MENU_REBUILD, 0},
                         {MESSAGE_UI_TOOLBAR_COMMAND_REBUILD, 0},
                         {MESSAGE_UI_TOOLBAR_MODELING_REBUILD, 0},
                         {MESSAGE_UI_TOOLBAR_TOOLS_REBUILD, 0},
                         {MESSAGE_UI_TITLEBAR_UPDATE, 0},
                         {MESSAGE_UI_VIEW_REBUILD, 0},
                         {MESSAGE_UI_VIEW_UPDATE, 0}};
  // The same order as for a replaced document, less six messages: those for the render, render
  // setup, project settings, profiler and history windows and for the title bar. That leaves 14 of
  // the 20.
  const Sent structure = {{MESSAGE_TOOLS_RESET, 0},
                          {MESSAGE_UI_MANAGER_NODES_REBUILD, 0},
                          {MESSAGE_UI_MANAGER_ATTRIBUTES_REBUILD, -1},
                          {MESSAGE_UI_MANAGER_TOOLS_REBUILD, -1},
                          {MESSAGE_UI_MANAGER_MATERIALS_REBUILD, 0},
                          {MESSAGE_UI_MANAGER_TEXTURES_REBUILD, 0},
                          {MESSAGE_UI_WINDOW_ANIMATION_REBUILD, -1},
                          {MESSAGE_UI_TOOLBAR_TIMELINE_REBUILD, 0},
                          {MESSAGE_UI_TOOLBAR_MENU_REBUILD, 0},
                          {MESSAGE_UI_TOOLBAR_COMMAND_REBUILD, 0},
                          {MESSAGE_UI_TOOLBAR_MODELING_REBUILD, 0},
                          {MESSAGE_UI_TOOLBAR_TOOLS_REBUILD, 0},
                          {MESSAGE_UI_VIEW_REBUILD, 0},
                          {MESSAGE_UI_VIEW_UPDATE, 0}};
  // A change of time sends only updates and no rebuilds, and it does not reset the tools.
  const Sent time = {{MESSAGE_UI_WINDOW_ANIMATION_UPDATE, 0},  {MESSAGE_UI_WINDOW_RENDER_SETUP_UPDATE, 0},
                     {MESSAGE_UI_TOOLBAR_TIMELINE_UPDATE, 0},  {MESSAGE_UI_MANAGER_ATTRIBUTES_UPDATE, -1},
                     {MESSAGE_UI_MANAGER_MATERIALS_UPDATE, 0}, {MESSAGE_UI_MANAGER_TEXTURES_UPDATE, 0},
                     {MESSAGE_UI_VIEW_UPDATE, 0}};
  // The selection list rebuilds the attribute and tool managers with parameter 0, where the other
  // lists that rebuild them pass -1.
  const Sent selection = {{MESSAGE_UI_MANAGER_NODES_UPDATE, 0},    {MESSAGE_UI_MANAGER_ATTRIBUTES_REBUILD, 0},
                          {MESSAGE_UI_MANAGER_TOOLS_REBUILD, 0},   {MESSAGE_UI_TOOLBAR_TOOLS_REBUILD, 0},
                          {MESSAGE_UI_TOOLBAR_TIMELINE_UPDATE, 0}, {MESSAGE_UI_TOOLBAR_COMMAND_UPDATE, 0},
                          {MESSAGE_UI_TOOLBAR_MODELING_UPDATE, 0}, {MESSAGE_UI_VIEW_UPDATE, 0}};
  const Sent tool = {{MESSAGE_TOOLS_RESET, 0},
                     {MESSAGE_UI_MANAGER_ATTRIBUTES_REBUILD, -1},
                     {MESSAGE_UI_MANAGER_TOOLS_REBUILD, -1},
                     {MESSAGE_UI_TOOLBAR_COMMAND_UPDATE, 0},
                     {MESSAGE_UI_TOOLBAR_MODELING_UPDATE, 0},
                     {MESSAGE_UI_TOOLBAR_TOOLS_UPDATE, 0},
                     {MESSAGE_UI_VIEW_UPDATE, 0}};
  const Sent view = {{MESSAGE_UI_VIEW_UPDATE, 0}};
  // Kinds 6 and -1 lie just outside the known range of 0 to 5 and must send nothing at all.
  const struct {
    std::int32_t kind;
    const Sent& expected;
  } kinds[] = {{0, replaced}, {1, structure}, {2, time}, {3, selection}, {4, tool}, {5, view}, {6, {}}, {-1, {}}};
  for (const auto& kind : kinds) {
    recorder.sent.clear();
    CommandHandler::BroadcastChange(kind.kind);
    EXPECT_EQ(recorder.sent, kind.expected) << "kind " << kind.kind;
  }
  EXPECT_EQ(GetCommandHandler().GetClassName(), String(u"CommandHandler"));
}

TEST_F(Commands, SaveUndoAndRedoFollowTheDocument) {
  EXPECT_FALSE(CommandHandler::IsCommandEnabled(0x1020, true)) << "nothing to save";
  EXPECT_TRUE(CommandHandler::IsCommandEnabled(0x1021, true));
  Scene().SetModified(true);
  EXPECT_TRUE(CommandHandler::IsCommandEnabled(0x1020, false)) << "changed and never saved: Save asks for a name";
  // Unchanged again, the document has nothing to save until it has a file path; with a path, Save
  // is on even without a change.
  Scene().SetModified(false);
  Attributes().SetString(DocumentScene::kFilePathId, u"/tmp/scene.vnt");
  EXPECT_TRUE(CommandHandler::IsCommandEnabled(0x1020, false));

  for (std::int32_t id : {0x1100, 0x1101}) {
    EXPECT_FALSE(CommandHandler::IsCommandEnabled(id, true)) << std::hex << id;
  }
  Scene().GetHistory()->PushUndo(new HistoryCommand(u"Edit"));
  EXPECT_TRUE(CommandHandler::IsCommandEnabled(0x1100, true));
  EXPECT_FALSE(CommandHandler::IsCommandEnabled(0x1100, false));
  // Undoing the only step empties the undo list and makes redo possible.
  CommandHandler::ExecuteCommand(0x1100);
  EXPECT_EQ(Scene().GetHistory()->GetUndoCount(), 0);
  EXPECT_TRUE(CommandHandler::IsCommandEnabled(0x1101, true));
  // After 0x1102 the step that could be redone is gone as well.
  CommandHandler::ExecuteCommand(0x1102);
  EXPECT_FALSE(CommandHandler::IsCommandEnabled(0x1101, true));
}

TEST_F(Commands, TheCommandHostAnswersFirst) {
  TestHost host;
  library.commandHost = &host;
  // The host is attached but answers no id yet, and the command is off although the fallback is
  // true.
  EXPECT_FALSE(CommandHandler::IsCommandEnabled(0x1510, true));
  host.answered = 0x1510;
  host.answer = true;
  EXPECT_TRUE(CommandHandler::IsCommandEnabled(0x1510, false));
  EXPECT_TRUE(CommandHandler::IsCommandChecked(0x1510, false));
  CommandHandler::ExecuteCommand(0x1510);
  EXPECT_EQ(host.executed, 1);

  // A host that answers an id of the fixed rules overrides them; one that does not leaves them.
  host.answered = 0x1020;
  // The document is unchanged and has no path, so the fixed rule would say no; the host's yes
  // wins.
  EXPECT_TRUE(CommandHandler::IsCommandEnabled(0x1020, false));
  host.answered = -1;
  EXPECT_FALSE(CommandHandler::IsCommandEnabled(0x1020, true));
  Attributes().SetInt32(DocumentScene::kMoveSnapId, 2);
  // The last digit of 0x2912 is 2, the value just stored as the move snap.
  EXPECT_TRUE(CommandHandler::IsCommandChecked(0x2912, false));

  // Tool commands do not ask the host whether they are enabled.
  const std::int32_t asked = host.asked;
  CommandHandler::IsCommandEnabled(0x2020, true);
  EXPECT_EQ(host.asked, asked);
  library.commandHost = nullptr;
  // Without a host 0x15FF is off in spite of the fallback, while the next id, 0x1600, keeps it:
  // ids that depend on a host end between the two.
  EXPECT_FALSE(CommandHandler::IsCommandEnabled(0x15FF, true));
  EXPECT_TRUE(CommandHandler::IsCommandEnabled(0x1600, true));
}

TEST_F(Commands, ToolCommandsSelectAndAnswerForTheDocumentsTools) {
  // Command 0x2020 looks for the tool of class 0x4120 and 0x2060 for the one of class 0x4390, so
  // these ids decide which command finds which double.
  TestTool move(0x4120);
  TestTool extrude(0x4390);
  extrude.enabled = false;
  ManagerTool& tools = *Scene().GetToolManager();
  // Only these two doubles stand for the document's tools here.
  tools.CollectTools(nullptr);
  tools.AddTool(&move);
  tools.AddTool(&extrude);

  EXPECT_TRUE(CommandHandler::IsCommandEnabled(0x2020, false));
  // The tool exists but reports itself disabled, and the command follows it.
  EXPECT_FALSE(CommandHandler::IsCommandEnabled(0x2060, true));
  EXPECT_FALSE(CommandHandler::IsCommandEnabled(0x2030, true)) << "no rotate tool in the document";
  EXPECT_TRUE(CommandHandler::IsCommandEnabled(0x2070, true)) << "an unlisted id of the block keeps the default";
  EXPECT_FALSE(CommandHandler::IsCommandChecked(0x2020, false)) << "no current tool";

  recorder.sent.clear();
  CommandHandler::ExecuteCommand(0x2020);
  EXPECT_EQ(tools.GetCurrentTool(), &move);
  // Selecting a tool sends its own short list, not the broadcast of change kind 4: there is no
  // tools reset, and the tool manager is rebuilt with parameter 0.
  const Sent notified = {{MESSAGE_UI_MANAGER_ATTRIBUTES_REBUILD, -1},
                         {MESSAGE_UI_MANAGER_TOOLS_REBUILD, 0},
                         {MESSAGE_UI_TOOLBAR_TOOLS_UPDATE, 0},
                         {MESSAGE_UI_TOOLBAR_MODELING_UPDATE, 0},
                         {MESSAGE_UI_VIEW_UPDATE, 0}};
  EXPECT_EQ(recorder.sent, notified);
  EXPECT_TRUE(CommandHandler::IsCommandChecked(0x2020, false));
  EXPECT_FALSE(CommandHandler::IsCommandChecked(0x2060, true));

  // No tool belongs to 0x2070, so the current one must stay.
  CommandHandler::ExecuteCommand(0x2070);
  EXPECT_EQ(tools.GetCurrentTool(), &move);

  // A tool or mode change resets the current tool's interaction.
  const std::int32_t resets = move.resets;
  CommandHandler::ExecuteCommand(0x2802);
  EXPECT_EQ(move.resets, resets + 1);
}

TEST_F(Commands, ModeCommandsSetTheirAttributeAndAreCheckedByIt) {
  // Each block is a run of ids that stand for the values of one attribute, counted from 0.
  // Executing 0x2922, for example, stores 2 as the rotate snap.
  const struct {
    std::int32_t first;
    std::int32_t last;
    std::int32_t attributeId;
  } blocks[] = {{0x2800, 0x2803, DocumentScene::kSelectionModeId},
                {0x2910, 0x2913, DocumentScene::kMoveSnapId},
                {0x2920, 0x2924, DocumentScene::kRotateSnapId},
                {0x2930, 0x2933, DocumentScene::kScaleSnapId}};
  for (const auto& block : blocks) {
    for (std::int32_t id = block.first; id <= block.last; ++id) {
      CommandHandler::ExecuteCommand(id);
      EXPECT_EQ(Attributes().GetInt32(block.attributeId), id - block.first) << std::hex << id;
      // With the fallback true, the ids that were not chosen have to be switched off by the
      // attribute, so exactly one of the block is checked.
      for (std::int32_t other = block.first; other <= block.last; ++other) {
        EXPECT_EQ(CommandHandler::IsCommandChecked(other, true), other == id) << std::hex << id << " " << other;
      }
    }
  }

  recorder.sent.clear();
  CommandHandler::ExecuteCommand(0x2801);
  EXPECT_EQ(recorder.sent.front().first, MESSAGE_TOOLS_RESET) << "element modes broadcast a tool or mode change";
  recorder.sent.clear();
  // A snap mode only refreshes the command toolbar; unlike an element mode it does not reset the
  // tools.
  CommandHandler::ExecuteCommand(0x2911);
  EXPECT_EQ(recorder.sent, (Sent{{MESSAGE_UI_TOOLBAR_COMMAND_UPDATE, 0}}));

  // The check mark is the inverse of the attribute: it is on while the value is 0 and goes off
  // when the command stores 1.
  EXPECT_TRUE(CommandHandler::IsCommandChecked(0x2810, false));
  CommandHandler::ExecuteCommand(0x2810);
  EXPECT_EQ(Attributes().GetInt32(DocumentScene::kToggleWId), 1);
  EXPECT_FALSE(CommandHandler::IsCommandChecked(0x2810, true));
  CommandHandler::ExecuteCommand(0x2810);
  EXPECT_EQ(Attributes().GetInt32(DocumentScene::kToggleWId), 0);
}

TEST_F(Commands, DisplayTogglesRestoreTheirAttributeWhenPressedTwice) {
  for (std::int32_t id = 0x1140; id <= 0x1145; ++id) {
    // The six attributes lie 0x10 apart in the order of their commands, so 0x1143 belongs to
    // kModifierDisplayId + 0x30.
    const std::int32_t attributeId = DocumentScene::kModifierDisplayId + 0x10 * (id - 0x1140);
    // The displays start switched on, so the first press must turn one off and the second turns it
    // on again.
    for (bool expected : {false, true}) {
      recorder.sent.clear();
      CommandHandler::ExecuteCommand(id);
      EXPECT_EQ(Attributes().GetBool(attributeId), expected) << std::hex << id;
      EXPECT_EQ(CommandHandler::IsCommandChecked(id, !expected), expected) << std::hex << id;
      EXPECT_EQ(recorder.sent, (Sent{{MESSAGE_UI_TOOLBAR_COMMAND_UPDATE, 0}}));
    }
  }
}

TEST_F(Commands, SelectionRulesOfPivotModeExportAndMakeEditable) {
  // Nothing is selected yet, and all three commands need a selection.
  EXPECT_FALSE(CommandHandler::IsCommandEnabled(0x2830, true));
  EXPECT_FALSE(CommandHandler::IsCommandEnabled(0x10B2, true));
  EXPECT_FALSE(CommandHandler::IsCommandEnabled(0x4100, true));
  BaseClass* surface = AddSelected(kSurfaceClass);
  ASSERT_NE(surface, nullptr);
  EXPECT_TRUE(CommandHandler::IsCommandEnabled(0x2830, false));
  EXPECT_TRUE(CommandHandler::IsCommandEnabled(0x10B2, false)) << "one surface is selected";
  EXPECT_FALSE(CommandHandler::IsCommandEnabled(0x4100, true)) << "not a node with editable geometry";
  // Pivot mode also needs selection mode 0; the single surface is still selected here.
  Attributes().SetInt32(DocumentScene::kSelectionModeId, 1);
  EXPECT_FALSE(CommandHandler::IsCommandEnabled(0x2830, true));
  // Now two surfaces are selected, which is one too many for pivot mode and for the code export
  // alike.
  AddSelected(kSurfaceClass);
  Attributes().SetInt32(DocumentScene::kSelectionModeId, 0);
  EXPECT_FALSE(CommandHandler::IsCommandEnabled(0x2830, true));
  EXPECT_FALSE(CommandHandler::IsCommandEnabled(0x10B2, true));
  // These imports and exports do not depend on the selection.
  for (std::int32_t id : {0x10A0, 0x10A1, 0x10B0, 0x10B1, 0x10B3}) {
    EXPECT_TRUE(CommandHandler::IsCommandEnabled(id, false)) << std::hex << id;
  }

  // The command counts as disabled at this point, with two surfaces selected, yet it still sets
  // the mode. Executing it does not ask whether it is enabled, so that is left to the caller.
  CommandHandler::ExecuteCommand(0x2830);
  EXPECT_TRUE(Attributes().GetBool(DocumentScene::kPivotModeId));
  EXPECT_TRUE(CommandHandler::IsCommandChecked(0x2830, false));
}

// A generated surface or curve turns into its editable node: the step a user takes before
// editing points, edges or faces.
TEST_F(Commands, MakeEditableTurnsAGeneratedSurfaceOrCurveIntoItsEditableNode) {
  // The create command makes an object of generatedClass and leaves it selected; 0x4100 must then
  // replace it with one of editableClass.
  struct Case {
    std::int32_t createCommand;
    std::int32_t generatedClass;
    std::int32_t editableClass;
  };
  for (const Case& c : {Case{0x1211, 0x1521, NodeSurfacePoly::kEditClassId}, Case{0x1271, 0x1720, NodeCurve::kEditClassId}}) {
    ClassLibrary& objects = *Scene().GetClassLibrary();
    CommandHandler::ExecuteCommand(c.createCommand);
    ASSERT_EQ(objects.GetSelectedCount(ClassLibrary::kSelectionNodes), 1) << std::hex << c.generatedClass;
    ASSERT_EQ(objects.GetSelected(ClassLibrary::kSelectionNodes, 0)->GetClassId(), c.generatedClass);
    EXPECT_TRUE(CommandHandler::IsCommandEnabled(0x4100, false)) << std::hex << c.generatedClass;
    // Creating the object may have added steps of its own, so the test compares with the count
    // taken just before the conversion.
    const std::int32_t steps = Scene().GetHistory()->GetUndoCount();
    const std::int32_t id = objects.GetSelected(ClassLibrary::kSelectionNodes, 0)->GetObjectId();
    CommandHandler::ExecuteCommand(0x4100);
    EXPECT_EQ(Scene().GetHistory()->GetUndoCount(), steps + 1);
    ASSERT_EQ(objects.GetSelectedCount(ClassLibrary::kSelectionNodes), 1);
    EXPECT_EQ(objects.GetSelected(ClassLibrary::kSelectionNodes, 0)->GetClassId(), c.editableClass);
    // The editable node takes over the object id, so whatever refers to the object by id still
    // finds it.
    EXPECT_EQ(objects.GetSelected(ClassLibrary::kSelectionNodes, 0)->GetObjectId(), id);
    EXPECT_FALSE(CommandHandler::IsCommandEnabled(0x4100, true)) << "already editable";
    CommandHandler::ExecuteCommand(0x1100);
    // Searched by id, because the undo puts a different object in place of the editable one and
    // the selection is not relied on.
    ASSERT_NE(objects.FindObject(id), nullptr);
    EXPECT_EQ(objects.FindObject(id)->GetClassId(), c.generatedClass) << "undo brings the generator back";
    // Leaves nothing selected for the next case, which expects exactly one selected object after
    // its create command.
    objects.DeselectAll(ClassLibrary::kSelectionNodes, nullptr);
  }
}

// With nothing selected the commands must not leave an empty undo step or send a broadcast.
TEST_F(Commands, TagCommandsWithoutASelectionDoNothing) {
  for (std::int32_t id : {0x4100, 0x4102, 0x4103}) {
    recorder.sent.clear();
    CommandHandler::ExecuteCommand(id);
    EXPECT_EQ(Scene().GetHistory()->GetUndoCount(), 0) << std::hex << id;
    EXPECT_TRUE(recorder.sent.empty()) << std::hex << id;
  }
}

TEST_F(Commands, CollapsingTagsIsOneUndoStepThatEndsWithAStructureChange) {
  Node* group = NodeGroup::Create(&Scene());
  ASSERT_NE(group, nullptr);
  Scene().GetClassLibrary()->AddObject(group, nullptr);
  // The group is hung under the root so that it is part of the scene tree. None of these calls
  // adds an undo step, as the count of 1 after the command shows.
  Node::AddChild(Node::FromObject(Scene().GetRootNode()), group, nullptr);
  Scene().GetClassLibrary()->AddToSelection(ClassLibrary::kSelectionNodes, group, nullptr);
  EXPECT_FALSE(CommandHandler::IsCommandEnabled(0x4100, true)) << "a group has no editable geometry";

  recorder.sent.clear();
  CommandHandler::ExecuteCommand(0x4102);
  ManagerHistory& history = *Scene().GetHistory();
  ASSERT_EQ(history.GetUndoCount(), 1);
  EXPECT_EQ(history.GetUndo(0)->GetLabel(), String(u"Collapse All Tags"));
  // Guards the iterator arithmetic below: going back 14 from the end of a shorter list would be
  // undefined.
  ASSERT_GE(recorder.sent.size(), 14u);
  // 14 is the length of a structure change's message list, which begins with the tools reset and
  // ends with the view update. Other messages may come before it.
  const Sent tail(recorder.sent.end() - 14, recorder.sent.end());
  EXPECT_EQ(tail.front(), (std::pair<std::int32_t, std::int64_t>{MESSAGE_TOOLS_RESET, 0}));
  EXPECT_EQ(tail.back(), (std::pair<std::int32_t, std::int64_t>{MESSAGE_UI_VIEW_UPDATE, 0}));
}

TEST_F(Commands, ExitAsksForAChangedDocumentFirstAndCancelKeepsTheProgramRunning) {
  Scene().SetModified(true);
  // The question is asked inside ExecuteCommand, so the key that answers it has to be waiting
  // already. Escape cancels the exit.
  VirtualScreen::Key(VK_ESCAPE, true);
  VirtualScreen::Key(VK_ESCAPE, false);
  CommandHandler::ExecuteCommand(0x1040);
  EXPECT_FALSE(library.closing);
  EXPECT_NE(library.messages, nullptr);
  // Cancelling must not clear the mark, or the next exit would drop the changes without asking.
  EXPECT_TRUE(Scene().IsModified());

  // The exit that follows destroys the dispatcher, so the recorder leaves it while it still
  // exists.
  library.messages->RemoveListener(&recorder);
  // N refuses to save, and the exit goes on.
  VirtualScreen::Key('N', true);
  VirtualScreen::Key('N', false);
  CommandHandler::ExecuteCommand(0x1040);
  EXPECT_TRUE(library.closing);
  EXPECT_EQ(library.messages, nullptr);
}

TEST_F(Commands, ExitShutsTheCoreDown) {
  // TearDown cannot remove the listener any more once the command has set messages to null.
  library.messages->RemoveListener(&recorder);
  CommandHandler::ExecuteCommand(0x1040);
  EXPECT_TRUE(library.closing);
  EXPECT_EQ(library.messages, nullptr);
}

// A sweep on one curve: its first entry of source id 16 is the source the command links.
class SweepObject : public Node {
 public:
  static constexpr std::int32_t kClassId = 0x1531;
  String GetClassName() const override { return u"SweepObject"; }
  std::int32_t GetClassId() const override { return kClassId; }
  // Builds a new list on each call and keeps no pointer to it, so the caller has to free it.
  SourceDefinitionList* GetSourceDefinitions() override {
    auto* list = new SourceDefinitionList;
    list->Add(new SourceDefinition{SourceDefinition::kCurveNode, u"Curve", 16, SourceDefinition::kSingle});
    return list;
  }
};

TEST_F(Commands, CreateCommandsFollowTheCreationModeAndTheCreateTool) {
  // With the factories replaced, the create commands build plain nodes, and the test sees the
  // handler's work without that of the real generators.
  FindClassInfo(0x1521)->factory = Make<FamilyObject<0x1521>>;
  FindClassInfo(SweepObject::kClassId)->factory = Make<SweepObject>;
  ClassLibrary& objects = *Scene().GetClassLibrary();
  const std::int32_t before = objects.GetObjectCount();
  // In the initial creation mode the object is made at once and becomes the only selected node.
  CommandHandler::ExecuteCommand(0x1211);
  EXPECT_EQ(Attributes().GetInt32(DocumentScene::kCreateCommandId), 0x1211);
  ASSERT_EQ(objects.GetObjectCount(), before + 1);
  ASSERT_EQ(objects.GetSelectedCount(ClassLibrary::kSelectionNodes), 1);
  EXPECT_EQ(objects.GetSelected(ClassLibrary::kSelectionNodes, 0)->GetClassId(), 0x1521);
  EXPECT_EQ(recorder.sent.back().first, MESSAGE_UI_VIEW_UPDATE) << "a structure change ends the creation";

  // Reads the first source stored under id 16 from the selected sweep, or null if none was linked.
  auto sweepSource = [&]() -> BaseClass* {
    Node* sweep = Node::FromObject(objects.GetSelected(ClassLibrary::kSelectionNodes, 0));
    EXPECT_TRUE(sweep && sweep->GetClassId() == SweepObject::kClassId);
    return sweep ? sweep->GetSourceNode(16, 0) : nullptr;
  };
  // The object made above is still selected and must go, so that the curve is the whole selection
  // when the sweep is created.
  objects.DeselectAll(ClassLibrary::kSelectionNodes, nullptr);
  BaseClass* curve = AddSelected(kCurveClass);
  ASSERT_NE(curve, nullptr);
  CommandHandler::ExecuteCommand(0x1233);
  EXPECT_EQ(sweepSource(), curve);
  // The new sweep has taken the selection. The first curve is selected again and a second one
  // added, so the command finds two candidates and links neither.
  objects.SelectOnly(ClassLibrary::kSelectionNodes, curve, nullptr);
  AddSelected(kCurveClass);
  CommandHandler::ExecuteCommand(0x1233);
  EXPECT_EQ(sweepSource(), nullptr) << "two curves are no source";

  TestTool create(0x4210);
  TestTool select(0x4110);
  ManagerTool& tools = *Scene().GetToolManager();
  // Empties the manager first, so that the commands can find only the two tools added here.
  tools.CollectTools(nullptr);
  tools.AddTool(&create);
  tools.AddTool(&select);
  CommandHandler::ExecuteCommand(0x1201);
  EXPECT_EQ(library.general->GetCreationMode(), 1);
  recorder.sent.clear();
  // In creation mode 1 the command selects the tool of class 0x4210 and leaves the making of the
  // object to it.
  CommandHandler::ExecuteCommand(0x1212);
  EXPECT_EQ(tools.GetCurrentTool(), &create);
  EXPECT_EQ(recorder.sent.back(), (std::pair<std::int32_t, std::int64_t>{MESSAGE_UI_VIEW_UPDATE, 0}));
  // The check mark follows the stored create command, so it moves to the command executed last.
  EXPECT_TRUE(CommandHandler::IsCommandChecked(0x1212, false));
  EXPECT_FALSE(CommandHandler::IsCommandChecked(0x1211, true));

  const std::int32_t made = objects.GetObjectCount();
  recorder.sent.clear();
  // The create tool is already current, so only the stored command changes and a single update
  // goes out.
  CommandHandler::ExecuteCommand(0x1211);
  EXPECT_EQ(Attributes().GetInt32(DocumentScene::kCreateCommandId), 0x1211);
  EXPECT_EQ(recorder.sent, (Sent{{MESSAGE_UI_MANAGER_TOOLS_UPDATE, 0}}));
  EXPECT_EQ(objects.GetObjectCount(), made) << "the create tool places it; nothing is made";

  // Going back to mode 0 also leaves the create tool, for the one of class 0x4110.
  CommandHandler::ExecuteCommand(0x1200);
  EXPECT_EQ(library.general->GetCreationMode(), 0);
  EXPECT_EQ(tools.GetCurrentTool(), &select);
}

TEST_F(Commands, ClosingAndSwitchingDocuments) {
  Document* first = library.currentDocument;
  // The only document is closed, yet one is there afterwards: the program never stays without a
  // current document.
  CommandHandler::ExecuteCommand(0x1010);
  ASSERT_EQ(library.documents.GetCount(), 1);
  EXPECT_NE(library.currentDocument, nullptr);
  // If this flag stayed set after the close, view updates would remain held back.
  EXPECT_FALSE(library.suspendViewUpdates);
  (void)first;

  // A new document goes to the end of the list and becomes the current one.
  CommandHandler::ExecuteCommand(0x1000);
  ASSERT_EQ(library.documents.GetCount(), 2);
  Document* oldest = library.documents.GetHead()->item;
  Document* newest = library.documents.GetHead()->next->item;
  EXPECT_EQ(library.currentDocument, newest);
  // The last digit counts the documents from 1: 0x1A02 is the second of the two. 0x1A00 and 0x1A03
  // name no document and are off in spite of the fallback.
  EXPECT_TRUE(CommandHandler::IsCommandChecked(0x1A02, false));
  EXPECT_FALSE(CommandHandler::IsCommandChecked(0x1A01, true));
  EXPECT_FALSE(CommandHandler::IsCommandChecked(0x1A00, true));
  EXPECT_FALSE(CommandHandler::IsCommandChecked(0x1A03, true));

  recorder.sent.clear();
  CommandHandler::ExecuteCommand(0x1A01);
  EXPECT_EQ(library.currentDocument, oldest);
  EXPECT_EQ(recorder.sent.front().first, MESSAGE_TOOLS_RESET);
  recorder.sent.clear();
  // Ids just below and just above the valid ones must neither switch the document nor broadcast.
  CommandHandler::ExecuteCommand(0x1A03);
  CommandHandler::ExecuteCommand(0x1A00);
  EXPECT_EQ(library.currentDocument, oldest);
  EXPECT_TRUE(recorder.sent.empty());

  // Makes the second document current, so that the close has to fall back on another one.
  CommandHandler::ExecuteCommand(0x1A02);
  CommandHandler::ExecuteCommand(0x1010);
  ASSERT_EQ(library.documents.GetCount(), 1);
  EXPECT_EQ(library.currentDocument, oldest) << "the first remaining document becomes current";

  CommandHandler::ExecuteCommand(0x1000);
  // A single document is left, and it is not the oldest one.
  CommandHandler::ExecuteCommand(0x1011);
  EXPECT_EQ(library.documents.GetCount(), 1);
  EXPECT_NE(library.currentDocument, oldest);
}

TEST_F(Commands, LayoutCommandsSetTheLayoutWithoutBroadcasting) {
  recorder.sent.clear();
  for (std::int32_t id = 0x1621; id <= 0x1624; ++id) {
    CommandHandler::ExecuteCommand(id);
    // The four ids stand for layouts 0 to 3; 0x1623, for example, sets layout 2.
    EXPECT_EQ(Scene().GetLayout(), id - 0x1621);
  }
  EXPECT_TRUE(recorder.sent.empty());
}

TEST_F(Commands, SingleWindowsOpenOnceAndOthersOncePerCommand) {
  ManagerWindow& windows = *library.windows;
  // The library may have windows of its own after its start, so later counts are relative to this
  // one.
  const std::int32_t start = windows.GetWindowCount();
  const struct {
    std::int32_t command;
    std::int32_t classId;
  } singles[] = {{0x1103, WindowHistory::kClassId},   {0x1190, WindowPreferences::kClassId},
                 {0x11A0, WindowProjectSettings::kClassId}, {0x1605, WindowAnimation::kClassId},
                 {0x1700, WindowRenderSetup::kClassId}, {0x1701, WindowRender::kClassId},
                 {0x1800, WindowAbout::kClassId},     {0x1803, WindowHoloLensSelect::kClassId}};
  for (const auto& single : singles) {
    // Each command runs twice. The second run must reuse the open window, so the eight commands
    // add eight windows in total.
    CommandHandler::ExecuteCommand(single.command);
    CommandHandler::ExecuteCommand(single.command);
    Window* window = windows.FindWindow(single.classId);
    ASSERT_NE(window, nullptr) << std::hex << single.command;
    if (single.command == 0x1701) {
      EXPECT_NE(dynamic_cast<WindowRender*>(window), nullptr);
      ASSERT_NE(window->GetNativeWindow(), nullptr);
      EXPECT_NE(window->GetNativeWindow()->m_hWnd, nullptr) << "the render window shows itself";
      EXPECT_EQ(window->GetWindowId(), 19);
    } else if (single.command == 0x1103 || single.command == 0x1190 || single.command == 0x11A0 ||
               single.command == 0x1605) {
      EXPECT_EQ(window->GetClassId(), single.classId);
      ASSERT_NE(window->GetNativeWindow(), nullptr);
      EXPECT_NE(window->GetNativeWindow()->m_hWnd, nullptr);
      // The window id is the class id for three of these windows, while the animation window has
      // its own id, 18.
      EXPECT_EQ(window->GetWindowId(), single.command == 0x1605 ? 18 : single.classId);
    } else if (single.command == 0x1700) {
      EXPECT_NE(dynamic_cast<WindowRenderSetup*>(window), nullptr);
      ASSERT_NE(window->GetNativeWindow(), nullptr);
      EXPECT_NE(window->GetNativeWindow()->m_hWnd, nullptr) << "the render settings window shows itself";
    } else if (single.command == 0x1803) {
      EXPECT_NE(dynamic_cast<WindowHoloLensSelect*>(window), nullptr);
      ASSERT_NE(window->GetNativeWindow(), nullptr);
      EXPECT_NE(window->GetNativeWindow()->m_hWnd, nullptr) << "the preset window shows itself";
    } else {
      EXPECT_NE(dynamic_cast<WindowAbout*>(window), nullptr);
      EXPECT_NE(window->GetNativeWindow(), nullptr) << "the about window shows itself";
    }
  }
  EXPECT_EQ(windows.GetWindowCount(), start + 8);

  // The five developer commands open a new window on each run, so two runs add 10.
  for (std::int32_t id = 0x1810; id <= 0x1814; ++id) {
    CommandHandler::ExecuteCommand(id);
    CommandHandler::ExecuteCommand(id);
  }
  EXPECT_EQ(windows.GetWindowCount(), start + 8 + 10);
  const struct {
    std::int32_t classId;
    const char* name;
  } developers[] = {{WindowDebugD3D::kClassId, "WindowDebugD3D"},
                    {WindowDebugClasses::kClassId, "WindowDebugClasses"},
                    {WindowDebugHistory::kClassId, "WindowDebugHistory"},
                    {WindowDebugEvents::kClassId, "WindowDebugEvents"},
                    {WindowResources::kClassId, "WindowResources"}};
  for (const auto& developer : developers) {
    Window* window = windows.FindWindow(developer.classId);
    ASSERT_NE(window, nullptr) << developer.name;
    EXPECT_EQ(window->GetClassName().ToUtf8(), developer.name);
    EXPECT_NE(window->GetNativeWindow(), nullptr) << "a developer window shows itself";
  }

  // The modal windows are gone when their command returns.
  CommandHandler::ExecuteCommand(0x1180);
  CommandHandler::ExecuteCommand(0x1802);
  // The count is still 8 + 10 above the start, so neither of the two commands left a window
  // behind.
  EXPECT_EQ(windows.GetWindowCount(), start + 18);
}

TEST_F(Commands, ImportAndExportAskForTheirFileEveryTime) {
  ManagerWindow& windows = *library.windows;
  // An empty answer stands for a cancelled dialog. Answers are used up in the order in which they
  // are queued, one for each dialog.
  CFileDialog::QueueAnswer(u"");
  CommandHandler::ExecuteCommand(0x10A0);
  EXPECT_EQ(windows.FindWindow(WindowImportFBX::kClassId), nullptr) << "cancelled";

  const String input = ExistingFile("in.fbx");
  CFileDialog::QueueAnswer(input.GetText());
  CommandHandler::ExecuteCommand(0x10A0);
  ExpectWindowOn(WindowImportFBX::kClassId, input);

  // A second command asks again and the open window takes the file; a cancel keeps the one it has.
  const String second = ExistingFile("second.fbx");
  CFileDialog::QueueAnswer(second.GetText());
  CommandHandler::ExecuteCommand(0x10A0);
  ExpectWindowOn(WindowImportFBX::kClassId, second);
  CFileDialog::QueueAnswer(u"");
  CommandHandler::ExecuteCommand(0x10A0);
  ExpectWindowOn(WindowImportFBX::kClassId, second);
  const String output = PathIn(u"out.obj");
  CFileDialog::QueueAnswer(output.GetText());
  CommandHandler::ExecuteCommand(0x10B1);
  ExpectWindowOn(WindowExportOBJ::kClassId, output);

  // The code export asks nothing without a selected surface, so the answer meant for it
  // reaches the next dialog.
  const String code = PathIn(u"mesh.cpp");
  CFileDialog::QueueAnswer(code.GetText());
  CommandHandler::ExecuteCommand(0x10B2);
  CommandHandler::ExecuteCommand(0x10B3);
  auto* holoLens = dynamic_cast<WindowHoloLens*>(windows.FindWindow(WindowHoloLens::kClassId));
  ASSERT_NE(holoLens, nullptr);
  // The path queued before the code export ended up here, which proves that 0x10B2 opened no
  // dialog.
  EXPECT_EQ(holoLens->GetValues()->GetString(WindowHoloLens::kPathId), code);
  ASSERT_NE(holoLens->GetNativeWindow(), nullptr);
  EXPECT_NE(holoLens->GetNativeWindow()->m_hWnd, nullptr) << "the export window shows itself";
}

// The text the window's path row shows.
String ShownPath(Window& window, std::int32_t pathId) {
  for (std::int32_t i = 0; i < window.GetControlCount(); ++i) {
    auto* edit = dynamic_cast<ControlEdit*>(window.GetControl(i));
    // The edit field is found by the attribute it is bound to. The text comes from the control and
    // not from the options, so a field that was not refreshed shows up.
    if (edit && edit->GetAttributeId() == pathId) return edit->GetEditText();
  }
  return String();
}

TEST_F(Commands, AFileChosenAgainIsTheOneEachExchangeReadsOrWrites) {
  ManagerWindow& windows = *library.windows;
  Node* root = Node::FromObject(Scene().GetRootNode());
  BaseClass* cube = nullptr;
  const auto addCube = [&] {
    // The objects are made by the class's registered factory, and cube keeps the latest one for
    // the code export at the end.
    cube = AddSelected(0x1521);
    Node::AddChild(root, Node::FromObject(cube), nullptr);
    Scene().FinishSceneEdit();
  };
  const auto choose = [](std::int32_t command, const String& path) {
    // The answer is queued first because the command opens the dialog before it returns.
    CFileDialog::QueueAnswer(path.GetText());
    CommandHandler::ExecuteCommand(command);
  };
  const auto surfaces = [&] {
    std::int32_t count = 0;
    ClassLibrary* objects = Scene().GetClassLibrary();
    // Counts only editable surfaces. Generated cubes have another class id and do not disturb the
    // numbers before and after an import.
    for (std::int32_t i = 0; i < objects->GetObjectCount(); ++i)
      count += objects->GetObject(i)->GetClassId() == NodeSurfacePolyEdit::kClassId ? 1 : 0;
    return count;
  };
  addCube();

  // The exports write the file chosen second and leave the first alone.
  const struct {
    std::int32_t command, classId;
    const char16_t *first, *second;
  } exports[] = {{0x10B1, WindowExportOBJ::kClassId, u"first.obj", u"second.obj"},
                 {0x10B0, WindowExportFBX::kClassId, u"first.fbx", u"second.fbx"}};
  for (const auto& c : exports) {
    SCOPED_TRACE(c.command);
    // The first choice opens the window and the second reaches the window that is already open.
    choose(c.command, PathIn(c.first));
    choose(c.command, PathIn(c.second));
    auto* window = dynamic_cast<WindowExchange*>(windows.FindWindow(c.classId));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(ShownPath(*window, WindowExchange::kPathId), PathIn(c.second));
    // Only one of the two casts succeeds, so each round runs the export of its own window class.
    if (auto* obj = dynamic_cast<WindowExportOBJ*>(window)) obj->Export();
    if (auto* fbx = dynamic_cast<WindowExportFBX*>(window)) fbx->Export();
    EXPECT_TRUE(FileExists(PathIn(c.second)));
    EXPECT_FALSE(FileExists(PathIn(c.first)));
  }
  // A file of two cubes for the FBX import, through the open window once more.
  addCube();
  // The export window is still open from the loop above and takes a third path. With the second
  // cube in the scene the file holds two meshes.
  choose(0x10B0, PathIn(u"two.fbx"));
  dynamic_cast<WindowExportFBX*>(windows.FindWindow(WindowExportFBX::kClassId))->Export();
  ASSERT_TRUE(FileExists(PathIn(u"two.fbx")));

  // The imports scan the file chosen second at once, show it, and import it.
  const String oneFace = String::FromUtf8((folder / "one.obj").string().c_str());
  const String twoFaces = String::FromUtf8((folder / "two.obj").string().c_str());
  std::FILE* file = std::fopen((folder / "one.obj").c_str(), "w");
  // Three vertices and one triangle; the second file has four vertices and two triangles, so the
  // face count tells which of them was read.
  std::fputs("v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n", file);
  std::fclose(file);
  file = std::fopen((folder / "two.obj").c_str(), "w");
  std::fputs("v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\nf 1 2 3\nf 2 4 3\n", file);
  std::fclose(file);
  choose(0x10A1, oneFace);
  choose(0x10A1, twoFaces);
  auto* obj = dynamic_cast<WindowImportOBJ*>(windows.FindWindow(WindowImportOBJ::kClassId));
  ASSERT_NE(obj, nullptr);
  EXPECT_EQ(ShownPath(*obj, WindowExchange::kPathId), twoFaces);
  // The count is there before Import is called, so choosing the file was enough to scan it.
  EXPECT_EQ(obj->GetOptions()->GetInt32(WindowImportOBJ::kFacesId), 2) << "scanned at once";
  const std::int32_t before = surfaces();
  obj->Import();
  // The OBJ file becomes one surface, however many faces it has.
  EXPECT_EQ(surfaces(), before + 1);
  const CustomDataSurfacePoly* mesh = nullptr;
  ClassLibrary* objects = Scene().GetClassLibrary();
  // There is no break, so mesh ends as the geometry of the last editable surface in the library.
  for (std::int32_t i = 0; i < objects->GetObjectCount(); ++i) {
    if (objects->GetObject(i)->GetClassId() != NodeSurfacePolyEdit::kClassId) continue;
    mesh = dynamic_cast<const CustomDataSurfacePoly*>(dynamic_cast<NodeSurface*>(objects->GetObject(i))->GetBaseGeometry());
  }
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh->GetFaces().GetCount(), 2) << "the second file's faces";

  // This file was written when the scene held one cube, and two.fbx when it held two, so a count
  // of 2 below means that the second choice was scanned.
  choose(0x10A0, PathIn(u"second.fbx"));
  choose(0x10A0, PathIn(u"two.fbx"));
  auto* fbx = dynamic_cast<WindowImportFBX*>(windows.FindWindow(WindowImportFBX::kClassId));
  ASSERT_NE(fbx, nullptr);
  EXPECT_EQ(ShownPath(*fbx, WindowExchange::kPathId), PathIn(u"two.fbx"));
  EXPECT_EQ(fbx->GetOptions()->GetInt32(WindowImportFBX::kMeshesId), 2) << "scanned at once";
  const std::int32_t beforeFbx = surfaces();
  fbx->Import(true);
  // Each mesh of the FBX file becomes a surface of its own.
  EXPECT_EQ(surfaces(), beforeFbx + 2);

  // The code export writes each file it is given, of the one selected surface.
  Scene().GetClassLibrary()->SelectOnly(ClassLibrary::kSelectionNodes, cube, nullptr);
  // This export writes while the command runs and keeps no window open, so here the file chosen
  // first exists too.
  choose(0x10B2, PathIn(u"first.cpp"));
  choose(0x10B2, PathIn(u"second.cpp"));
  EXPECT_TRUE(FileExists(PathIn(u"first.cpp")));
  EXPECT_TRUE(FileExists(PathIn(u"second.cpp")));

  // The HoloLens export writes the file chosen second.
  choose(0x10B3, PathIn(u"first.vntHolo"));
  choose(0x10B3, PathIn(u"second.vntHolo"));
  auto* holoLens = dynamic_cast<WindowHoloLens*>(windows.FindWindow(WindowHoloLens::kClassId));
  ASSERT_NE(holoLens, nullptr);
  EXPECT_EQ(ShownPath(*holoLens, WindowHoloLens::kPathId), PathIn(u"second.vntHolo"));
  // The export goes on after this call returns, so its files can only be checked once IsExporting
  // is false.
  ASSERT_TRUE(holoLens->StartExport());
  // Waits at most 4000 * 5 ms, about 20 s of sleep, so that a stuck export fails the test and does
  // not hang it.
  for (int i = 0; i < 4000 && holoLens->IsExporting(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_FALSE(holoLens->IsExporting());
  EXPECT_TRUE(FileExists(PathIn(u"second.vntHolo")));
  EXPECT_FALSE(FileExists(PathIn(u"first.vntHolo")));
}

TEST_F(Commands, FbxExportOpensItsWindowOnTheChosenFileWithItsTexts) {
  ManagerWindow& windows = *library.windows;
  CFileDialog::QueueAnswer(u"");
  CommandHandler::ExecuteCommand(0x10B0);
  EXPECT_EQ(windows.FindWindow(WindowExportFBX::kClassId), nullptr) << "cancelled";

  const String output = PathIn(u"out.fbx");
  CFileDialog::QueueAnswer(output.GetText());
  CommandHandler::ExecuteCommand(0x10B0);
  auto* window = dynamic_cast<WindowExportFBX*>(windows.FindWindow(WindowExportFBX::kClassId));
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->GetOptions()->GetString(WindowExchange::kPathId), output);
  ASSERT_NE(window->GetNativeWindow(), nullptr);
  EXPECT_NE(window->GetNativeWindow()->m_hWnd, nullptr) << "the export window shows itself";
  // The size is compared on the client area, which leaves out the title bar and the borders.
  const RectInt client = window->GetClientRect();
  EXPECT_EQ(client.right - client.left, WindowExportFBX::kWidth);
  EXPECT_EQ(client.bottom - client.top, WindowExportFBX::kHeight);
  EXPECT_EQ(window->GetTitle(), String(u"FBX Export"));
  for (std::int32_t i = 0; i < window->GetControlCount(); ++i) {
    const std::string text = window->GetControl(i)->GetText().ToUtf8();
    // rfind with position 0 matches only at the start of the text, so a result of 0 means that a
    // label begins with the words shown for a missing string.
    EXPECT_NE(text.rfind("Not found", 0), 0u) << text;
  }
  EXPECT_FALSE(FileExists(output)) << "opening the window writes nothing";

  // Open already: the window comes up with the file chosen now.
  const String other = PathIn(u"other.fbx");
  CFileDialog::QueueAnswer(other.GetText());
  CommandHandler::ExecuteCommand(0x10B0);
  // The same object as before: the second choice changed the path of the open window and made no
  // second window.
  EXPECT_EQ(windows.FindWindow(WindowExportFBX::kClassId), window);
  EXPECT_EQ(window->GetOptions()->GetString(WindowExchange::kPathId), other);

  // Closed after an export, the window goes with its record and the next command asks again.
  window->Export();
  EXPECT_TRUE(FileExists(other));
  EXPECT_FALSE(FileExists(output));
  // Closing deletes the window, so the pointer must not be used after this line; the checks below
  // search by class id again.
  window->OnWindowCommand(0xF000);
  EXPECT_EQ(windows.FindWindow(WindowExportFBX::kClassId), nullptr);
  const String again = PathIn(u"again.fbx");
  CFileDialog::QueueAnswer(again.GetText());
  CommandHandler::ExecuteCommand(0x10B0);
  ExpectWindowOn(WindowExportFBX::kClassId, again);
}

TEST_F(Commands, MergeAsksForItsSceneAndTheCodeExportForItsFile) {
  AddSelected(kSurfaceClass);
  EXPECT_TRUE(CommandHandler::IsCommandEnabled(0x1002, true));
  // A cancelled scene dialog merges nothing and takes only its own answer.
  const std::int32_t objects = Scene().GetClassLibrary()->GetObjectCount();
  // Two answers are waiting: the cancel for the merge and a path for the OBJ export. If the merge
  // took both or none, the export would open on the wrong file or not at all.
  CFileDialog::QueueAnswer(u"");
  const String output = PathIn(u"out.obj");
  CFileDialog::QueueAnswer(output.GetText());
  CommandHandler::ExecuteCommand(0x1002);
  EXPECT_EQ(Scene().GetClassLibrary()->GetObjectCount(), objects);
  CommandHandler::ExecuteCommand(0x10B1);
  ExpectWindowOn(WindowExportOBJ::kClassId, output);

  // The selected surface holds no mesh: the file is asked for and nothing is written.
  const String code = PathIn(u"mesh.cpp");
  CFileDialog::QueueAnswer(code.GetText());
  CommandHandler::ExecuteCommand(0x10B2);
  EXPECT_FALSE(FileExists(code));
  // Had the code export left its answer in the queue, this command would take that path and open
  // its window. It takes the cancel, so no window appears.
  CFileDialog::QueueAnswer(u"");
  CommandHandler::ExecuteCommand(0x10B3);
  EXPECT_EQ(library.windows->FindWindow(WindowHoloLens::kClassId), nullptr)
      << "the answer for the code export was taken by it";
}

TEST_F(Commands, WindowsPassTheCommandsTheyDoNotHandleToTheHandler) {
  Window window;
  // The window has no rule for this id, and the answer is the handler's: an unchanged document
  // without a path has nothing to save.
  EXPECT_FALSE(window.IsCommandEnabled(0x1020));
  EXPECT_TRUE(window.IsCommandChecked(0x1140));
  // The same route works for execution: the display that was on is switched off in the current
  // document.
  window.OnWindowCommand(0x1140);
  EXPECT_FALSE(Scene().IsModifierDisplayOn());

  // The window's own commands stay with it: closing a floating window deletes it and tells
  // the handler nothing.
  EXPECT_TRUE(window.IsCommandEnabled(0xF000));
  EXPECT_TRUE(window.IsCommandEnabled(0xF011));
  recorder.sent.clear();
  // Made with new because the close command deletes it; a window on the stack could not be closed
  // this way.
  auto* closing = new Window;
  closing->OnWindowCommand(0xF000);
  EXPECT_TRUE(recorder.sent.empty());
}

TEST_F(Commands, RecentFileEntriesThatTheListDoesNotHoldAskForNothing) {
  // The list holds this single entry, so at most one of the ids below can find a file name.
  library.general->AddRecentFile(PathIn(u"missing.vnt"));
  const String answer = ExistingFile("in.fbx");
  CFileDialog::QueueAnswer(answer.GetText());
  recorder.sent.clear();
  // The entry the list holds names a file that is gone: its open says so, once.
  VirtualScreen::StartRecording();
  // Return closes the error box that opens during the loop.
  VirtualScreen::Key(VK_RETURN, true);
  VirtualScreen::Key(VK_RETURN, false);
  for (std::int32_t id : {0x1031, 0x1032, 0x1038, 0x1039, 0x103C}) CommandHandler::ExecuteCommand(id);
  VirtualScreen::StopRecording();
  EXPECT_TRUE(recorder.sent.empty()) << "nothing opened, nothing broadcast";
  // Exactly one text is expected: the ids without an entry must stay silent.
  EXPECT_EQ(VirtualScreen::RecordedBoxTexts(),
            std::vector<std::u16string>{(String(u"\"") + PathIn(u"missing.vnt") +
                                         u"\" cannot be read: No such file or directory.")
                                            .GetText()});

  // The answer is still queued: no recent-file command showed a dialog.
  CommandHandler::ExecuteCommand(0x10A0);
  // If a recent-file command had opened a dialog, it would have used up the answer and the import
  // would have nothing to open.
  ExpectWindowOn(WindowImportFBX::kClassId, answer);
}

TEST_F(Commands, TheShownEditableMeshAnswersItsCommandsWhileAComponentModeIsOn) {
  NodeSurfacePolyEdit* node = NodeSurfacePolyEdit::Create(&Scene());
  ASSERT_NE(node, nullptr);
  Scene().GetClassLibrary()->AddObject(node, nullptr);
  auto* mesh = new CustomDataSurfacePoly;
  // Room for three positions and the corners of one face, in step with the vertex and face counts
  // set next.
  SurfaceChannel* positions = mesh->CreateChannel(CustomDataSurfacePoly::SlotPositions, 3, 1);
  mesh->GetVertices().Resize(3);
  mesh->GetFaces().Resize(1);
  positions->values[1] = Vector{1.0, 0.0, 0.0, 1.0};
  positions->values[2] = Vector{0.0, 1.0, 0.0, 1.0};
  // A face always has four corner slots; a triangle repeats its third corner, here 2, in the last
  // one.
  positions->corners[0] = CornerQuad{{0, 1, 2, 2}};
  // The edges have to exist before they can be linked to the faces.
  mesh->BuildEdges();
  mesh->LinkEdgesToFaces();
  node->SetGeometry(mesh);
  node->EvaluateGeometry(false);

  AttributeManager manager;
  // The manager has to hear the broadcasts, since it is a change of mode, and not another call of
  // Show, that starts and ends the editing below.
  library.messages->AddListener(&manager);
  library.commandHost = node;
  manager.Show(node);
  // The node is shown, but the selection mode is still 0, so it is not being edited and its
  // commands are off.
  EXPECT_FALSE(node->IsBeingEdited());
  EXPECT_FALSE(CommandHandler::IsCommandEnabled(NodeSurfacePolyEdit::kSelectAll, true));

  // Sets selection mode 3, in which the elements are faces, as the undo label below shows.
  CommandHandler::ExecuteCommand(0x2803);
  EXPECT_TRUE(node->IsBeingEdited());
  EXPECT_TRUE(CommandHandler::IsCommandEnabled(NodeSurfacePolyEdit::kSelectAll, false));
  EXPECT_FALSE(CommandHandler::IsCommandEnabled(NodeSurfacePolyEdit::kCombine, true));
  CommandHandler::ExecuteCommand(NodeSurfacePolyEdit::kSelectAll);
  // The mesh has a single face, so selecting all gives a count of 1.
  EXPECT_EQ(node->GetAttributeInt32(NodeSurfacePolyEdit::kSelectedCountId), 1);
  ASSERT_NE(Scene().GetHistory()->GetUndo(0), nullptr);
  EXPECT_EQ(Scene().GetHistory()->GetUndo(0)->GetLabel(), String(u"Select All Faces"));
  // A face is selected now, so the command that works on selected faces is on.
  EXPECT_TRUE(CommandHandler::IsCommandEnabled(NodeSurfacePolyEdit::kFlipFaces, false));

  CommandHandler::ExecuteCommand(0x2800);
  EXPECT_FALSE(node->IsBeingEdited());
  EXPECT_FALSE(CommandHandler::IsCommandEnabled(NodeSurfacePolyEdit::kSelectAll, true));

  // The manager is a local object and is destroyed before TearDown runs, so it lets go of the node
  // and leaves the dispatcher here.
  manager.Show(nullptr);
  library.messages->RemoveListener(&manager);
}

TEST_F(Commands, HoverHighlightingNeedsThePreferenceAndAWillingTool) {
  // The same tool double with one difference, so a change in the result can only come from its
  // refusal.
  class RefusingTool : public TestTool {
   public:
    RefusingTool() : TestTool(0x4210) {}
    bool RefusesHoverHighlight() const override { return true; }
  };
  DataContainer* general = library.general->GetAttributes();
  ManagerTool& tools = *Scene().GetToolManager();
  TestTool select(0x4110);
  RefusingTool refusing;
  general->SetBool(PreferencesGeneral::kHoverHighlightId, true);
  // No tool has been set by the test at this point, and the preference alone is enough.
  EXPECT_TRUE(Scene().IsHoverHighlightActive());
  tools.SetCurrentTool(&select, false);
  EXPECT_TRUE(Scene().IsHoverHighlightActive());
  tools.SetCurrentTool(&refusing, false);
  EXPECT_FALSE(Scene().IsHoverHighlightActive());
  // The willing tool comes back first, so that the false below is due to the preference and not to
  // the tool.
  tools.SetCurrentTool(&select, false);
  general->SetBool(PreferencesGeneral::kHoverHighlightId, false);
  EXPECT_FALSE(Scene().IsHoverHighlightActive());
  // The tools are locals and the scene outlives them until TearDown, so the manager must not keep
  // a pointer to one.
  tools.SetCurrentTool(nullptr, false);
}

}  // namespace
}  // namespace QEL
