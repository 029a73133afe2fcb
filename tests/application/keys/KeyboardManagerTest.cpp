/*
 * Checks the names of key codes, the state of the modifier keys and the way the keyboard manager
 * routes a key press. Apart from Escape, a key goes to the focused window first. If that window
 * does not handle it, the shortcut tables turn it into a command for an open window of the
 * matching context, or for the last active view. RecordingWindow notes what arrives, and
 * KeyboardRouting sets up the library, the manager and the tables. Shortcuts depend on held
 * modifiers, so these have to be pumped through the virtual screen before the press.
 */
#include "application/KeyboardManager.h"

#include <gtest/gtest.h>

#include <vector>

#include "application/Library.h"
#include "application/LibraryWindowServices.h"
#include "application/Shortcut.h"
#include "application/ShortcutTables.h"
#include "library/gui/FrameLayout.h"
#include "library/gui/Control.h"
#include "library/gui/OpenPopup.h"
#include "library/gui/Window.h"
#include "../RecordingWindow.h"
#include "platform/win32/ui/VirtualScreen.h"

namespace QEL {
namespace {

// These are the program's own key codes, not virtual keys. Letters run from 28 for A to 53 for Z,
// so W is 28 + 22 = 50.
constexpr std::int32_t kA = 28;
constexpr std::int32_t kQ = 44;
constexpr std::int32_t kW = 50;
constexpr std::int32_t kDelete = 17;
constexpr std::int32_t kF1 = 69;

TEST(KeyNames, EveryCodeHasItsNameAndOthersAreBlank) {
  const struct {
    std::int32_t code;
    const char16_t* name;
  } rows[] = {
      {0, u" "},         {1, u"Shift"},     {2, u"Control"},   {3, u"Escape"},     {4, u"Return"},  {5, u"Backspace"},
      {6, u"Tab"},       {7, u"Space"},     {8, u"PageUp"},    {9, u"PageDown"},   {10, u"End"},    {11, u"Home"},
      {12, u"Left"},     {13, u"Up"},       {14, u"Right"},    {15, u"Down"},      {16, u"Insert"}, {17, u"Delete"},
      {18, u"0"},        {27, u"9"},        {28, u"A"},        {53, u"Z"},         {54, u"NumPad 0"},
      {63, u"NumPad 9"}, {64, u"Grey *"},   {65, u"Grey +"},   {66, u"Grey -"},    {67, u"Grey ."}, {68, u"Grey /"},
      {69, u"F1"},       {80, u"F12"},      {81, u";"},        {82, u"+"},         {83, u","},      {84, u"-"},
      {85, u"."},        {86, u"/"},        {87, u"`"},        {88, u"["},         {89, u"\\"},     {90, u"]"},
      {91, u"'"},        {92, u" "},        {-1, u" "},
  };
  for (const auto& row : rows) EXPECT_EQ(GetKeyName(row.code), String(row.name)) << row.code;
  // Starts at 1 because code 0 is blank itself. Inside the table no other code may have the blank
  // name that stands for an unknown key.
  for (std::int32_t code = 1; code < kKeyCodeCount; ++code) {
    EXPECT_NE(GetKeyName(code), String(u" ")) << code;
    EXPECT_NE(GetVirtualKey(code), -1) << code;
  }
}

TEST(ModifierKeys, EitherSideCountsAsOfTheLastMessage) {
  VirtualScreen::Reset();
  const struct {
    int virtualKey;
    bool shift;
    bool control;
    bool menu;
  } rows[] = {{VK_LSHIFT, true, false, false},   {VK_RSHIFT, true, false, false}, {VK_LCONTROL, false, true, false},
              {VK_RCONTROL, false, true, false}, {VK_LMENU, false, false, true},  {VK_RMENU, false, false, true}};
  for (const auto& row : rows) {
    VirtualScreen::Key(row.virtualKey, true);
    // Queued input is not the key state yet.
    EXPECT_FALSE(IsShiftKeyDown() || IsControlKeyDown() || IsMenuKeyDown()) << row.virtualKey;
    VirtualScreen::Pump();
    EXPECT_EQ(IsShiftKeyDown(), row.shift) << row.virtualKey;
    EXPECT_EQ(IsControlKeyDown(), row.control) << row.virtualKey;
    EXPECT_EQ(IsMenuKeyDown(), row.menu) << row.virtualKey;
    // The release is pumped too, so that the next row starts with no modifier held.
    VirtualScreen::Key(row.virtualKey, false);
    VirtualScreen::Pump();
    EXPECT_FALSE(IsShiftKeyDown() || IsControlKeyDown() || IsMenuKeyDown()) << row.virtualKey;
  }
}

// A window of a given class and shortcut context that records the commands it was sent
// and answers key-downs as told.
struct RecordingWindow : InputRecordingWindow {
  // The context is stored as the window id, which is what decides the shortcuts a window answers
  // to. Only a class id of kViewClassId makes it a view.
  explicit RecordingWindow(std::int32_t context, std::int32_t classId = 0) : classId(classId) {
    SetWindowId(context);
  }
  std::int32_t GetClassId() const override { return classId; }
  bool OnKeyDown(std::int32_t keyCode, std::int32_t character, bool extended) override {
    // The base class records the key, but its answer is ignored: the test decides through
    // handlesKeys whether the key counts as handled.
    InputRecordingWindow::OnKeyDown(keyCode, character, extended);
    return handlesKeys;
  }
  void OnWindowCommand(std::int32_t commandId) override { commands.push_back(commandId); }
  std::vector<WindowInput::Kind> Kinds() const {
    std::vector<WindowInput::Kind> kinds;
    for (std::int32_t i = 0; i < GetInputs().GetCount(); ++i) kinds.push_back(GetInputs()[i].kind);
    return kinds;
  }

  std::int32_t classId;
  bool handlesKeys = false;
  std::vector<std::int32_t> commands;
};

// A core object of its own with the default tables, its keyboard manager told of every
// destroyed window as start-up arranges it.
class KeyboardRouting : public ::testing::Test {
 protected:
  void SetUp() override {
    VirtualScreen::Reset();
    // A failed ASSERT in SetUp keeps the test body from running without its tables.
    ASSERT_TRUE(BuildDefaultShortcutTables());
    library.keyboard = &keyboard;
    AttachWindowServices(&services);
  }
  void TearDown() override {
    // Services, open windows and tables are reachable from outside the fixture, so they are
    // cleared before its members go. The library outlives the keyboard manager, so its pointer is
    // cleared as well.
    AttachWindowServices(nullptr);
    library.keyboard = nullptr;
    ClearOpenWindows();
    DeleteShortcutTables();
  }
  void Hold(int virtualKey, bool down) {
    VirtualScreen::Key(virtualKey, down);
    // The key counts as held or released only once its message has been pumped.
    VirtualScreen::Pump();
  }
  // Calls the manager directly instead of going through the screen, and returns whether the key
  // was consumed.
  bool Press(std::int32_t keyCode) { return keyboard.OnKeyDown(keyCode, -1, false); }

  // Declared first because the two members below hold on to it; they are then also destroyed
  // before it.
  Library library;
  KeyboardManager keyboard{library};
  LibraryWindowServices services{library};
};

TEST_F(KeyboardRouting, EscapeIsConsumedOnKeyDownAndCancelsOnlyADockingDrag) {
  RecordingWindow focus(0);
  // The window would handle any key, so an Escape passed on to it would show up among its inputs.
  focus.handlesKeys = true;
  keyboard.SetFocusWindow(&focus);
  EXPECT_TRUE(Press(kKeyEscape));

  library.dockingActive = true;
  library.AddDockItem(new DockItem);
  library.AddDockItem(new DockItem);
  EXPECT_TRUE(Press(kKeyEscape));
  // The first Escape with a drag in progress ends the drag and empties the list of dock items.
  EXPECT_FALSE(library.dockingActive);
  EXPECT_EQ(library.dockItems.GetCount(), 0);
  // Taking the focus is the only input recorded, so neither Escape reached the window.
  EXPECT_EQ(focus.Kinds(), std::vector<WindowInput::Kind>{WindowInput::GotFocus});

  // An open menu or drop-down list closes, whichever window has the focus.
  struct Opener : Control {
    explicit Opener(Window* owner) : Control(owner) {}
    void ClosePopupWithoutChoice() override { ++closed; }
    int closed = 0;
  };
  Opener opener(&focus);
  SetOpenPopupOwner(&opener);
  EXPECT_TRUE(Press(kKeyEscape));
  EXPECT_EQ(opener.closed, 1);
  // The first Escape also forgot the popup's owner, so this one is consumed without closing
  // anything.
  EXPECT_TRUE(Press(kKeyEscape));
  EXPECT_EQ(opener.closed, 1) << "closed once";
  EXPECT_EQ(focus.Kinds(), std::vector<WindowInput::Kind>{WindowInput::GotFocus});
}

TEST_F(KeyboardRouting, TheFocusedWindowComesFirstAndModifiersGoOnToThePlatform) {
  RecordingWindow tools(48);
  RegisterOpenWindow(&tools);
  RecordingWindow focus(0);
  keyboard.SetFocusWindow(&focus);

  focus.handlesKeys = true;
  EXPECT_TRUE(Press(kW));
  // Shift and Control are reported as not consumed even though the window handled them, so the
  // platform still gets to see them.
  EXPECT_FALSE(Press(kKeyShift));
  EXPECT_FALSE(Press(kKeyControl));
  EXPECT_TRUE(tools.commands.empty());

  focus.handlesKeys = false;
  EXPECT_FALSE(Press(kKeyShift));
  EXPECT_FALSE(Press(kKeyControl));
  // The window now declines W, and the shortcut lookup sends command 0x2810 to the tools window
  // instead.
  EXPECT_TRUE(Press(kW));
  EXPECT_EQ(tools.commands, std::vector<std::int32_t>{0x2810});
  // One input for gaining the focus and six for the two rounds of three keys make seven, so index
  // 6 is the last W.
  EXPECT_EQ(focus.GetInputs().GetCount(), 7);
  EXPECT_EQ(focus.GetInputs()[6].kind, WindowInput::KeyDown);
  EXPECT_EQ(focus.GetInputs()[6].values[0], kW);
}

TEST_F(KeyboardRouting, FoundCommandsGoToTheOpenWindowOfTheirContext) {
  RecordingWindow timeline(52);
  RecordingWindow tools(48);
  RecordingWindow objects(32);
  RecordingWindow secondTimeline(52);
  // The order matters: of the two windows with context 52, the one registered first gets the
  // commands.
  for (Window* window : {static_cast<Window*>(&timeline), static_cast<Window*>(&tools),
                         static_cast<Window*>(&objects), static_cast<Window*>(&secondTimeline)}) {
    RegisterOpenWindow(window);
  }
  // The panel's context is 0, so the keys below are answered by other contexts than that of the
  // focused window.
  RecordingWindow panel(0);
  keyboard.SetFocusWindow(&panel);
  EXPECT_TRUE(Press(kDelete));
  EXPECT_TRUE(Press(kA));
  // No window of the main menu is open; the key is still consumed.
  EXPECT_TRUE(Press(kF1));
  // Neither Q nor code 0 leaves a command in the windows checked here, yet both are consumed.
  EXPECT_TRUE(Press(kQ));
  EXPECT_TRUE(Press(0));
  EXPECT_EQ(timeline.commands, (std::vector<std::int32_t>{0xD0F0, 0xD040}));
  EXPECT_TRUE(secondTimeline.commands.empty());

  keyboard.SetFocusWindow(&objects);
  // With the objects window focused its own context comes first, so Delete now gives 0x4001
  // instead of the timeline's 0xD0F0.
  EXPECT_TRUE(Press(kDelete));
  EXPECT_TRUE(Press(kA));
  EXPECT_EQ(objects.commands, (std::vector<std::int32_t>{0x4001, 0x4010}));

  // Without a focused window only the global contexts answer.
  keyboard.SetFocusWindow(nullptr);
  EXPECT_TRUE(Press(kW));
  Hold(VK_RCONTROL, true);
  // Control+A is consumed, but neither the tools nor the objects window receives a command for it.
  EXPECT_TRUE(Press(kA));
  Hold(VK_RCONTROL, false);
  EXPECT_EQ(tools.commands, std::vector<std::int32_t>{0x2810});
  EXPECT_EQ(objects.commands.size(), 2u);
}

TEST_F(KeyboardRouting, ViewCommandsReachTheLastActiveViewOnly) {
  RecordingWindow otherView(17, Window::kViewClassId);
  RecordingWindow view(17, Window::kViewClassId);
  // This view is registered first, so it would get the commands if views were chosen like other
  // windows.
  RegisterOpenWindow(&otherView);
  RegisterOpenWindow(&view);
  // A window of the view context that is no view never becomes the last active view.
  RecordingWindow notAView(17);
  keyboard.SetFocusWindow(&notAView);
  Hold(VK_LSHIFT, true);
  // Shift+W is a view command, and with no active view yet it is consumed without reaching any
  // window.
  EXPECT_TRUE(Press(kW));
  EXPECT_EQ(library.lastActiveView, nullptr);

  keyboard.SetFocusWindow(&view);
  EXPECT_EQ(library.lastActiveView, &view);
  EXPECT_TRUE(Press(kW));
  Hold(VK_LSHIFT, false);
  EXPECT_TRUE(Press(kDelete));
  // Shift+W gives 0x3600 and Delete, pressed after Shift was released, gives 0x3310.
  EXPECT_EQ(view.commands, (std::vector<std::int32_t>{0x3600, 0x3310}));
  EXPECT_TRUE(otherView.commands.empty());
  EXPECT_TRUE(notAView.commands.empty());
}

TEST_F(KeyboardRouting, FocusChangesTellBothWindowsAndKeepTheLastView) {
  RecordingWindow panel(32);
  RecordingWindow firstView(17, Window::kViewClassId);
  RecordingWindow secondView(17, Window::kViewClassId);
  EXPECT_TRUE(keyboard.SetFocusWindow(&firstView));
  // Setting the same window again reports no change, sends no second focus event and leaves the
  // previous window alone.
  EXPECT_FALSE(keyboard.SetFocusWindow(&firstView));
  EXPECT_EQ(keyboard.GetPreviousFocusWindow(), nullptr);
  EXPECT_TRUE(keyboard.SetFocusWindow(&panel));
  EXPECT_EQ(keyboard.GetFocusWindow(), &panel);
  EXPECT_EQ(keyboard.GetPreviousFocusWindow(), &firstView);
  // The panel is no view, so the view that had the focus before stays the last active one.
  EXPECT_EQ(library.lastActiveView, &firstView);

  // The former view loses its view focus when another view takes it.
  EXPECT_TRUE(keyboard.SetFocusWindow(&secondView));
  EXPECT_EQ(library.lastActiveView, &secondView);
  using K = WindowInput::Kind;
  // The first view is told twice: once when the panel takes the keyboard focus, and again when the
  // second view replaces it as the active view.
  EXPECT_EQ(firstView.Kinds(), (std::vector<K>{K::GotFocus, K::LostFocus, K::LostFocus}));
  EXPECT_EQ(panel.Kinds(), (std::vector<K>{K::GotFocus, K::LostFocus}));
  EXPECT_EQ(secondView.Kinds(), std::vector<K>{K::GotFocus});

  EXPECT_TRUE(keyboard.SetFocusWindow(nullptr));
  EXPECT_EQ(keyboard.GetPreviousFocusWindow(), &secondView);
  // Giving up the focus altogether does not clear the last active view.
  EXPECT_EQ(library.lastActiveView, &secondView);
}

TEST_F(KeyboardRouting, DestroyedWindowsLeaveTheFocusAndTheLastActiveView) {
  // Both windows are on the heap so that the test can destroy them in the middle of the routing.
  auto* view = new RecordingWindow(17, Window::kViewClassId);
  auto* panel = new RecordingWindow(32);
  keyboard.SetFocusWindow(view);
  keyboard.SetFocusWindow(panel);
  // The view is both the previous focus window and the last active view, and its destruction has
  // to clear both pointers while the panel keeps the focus.
  delete view;
  EXPECT_EQ(keyboard.GetPreviousFocusWindow(), nullptr);
  EXPECT_EQ(library.lastActiveView, nullptr);
  EXPECT_EQ(keyboard.GetFocusWindow(), panel);
  // A view key after the view went away reaches nothing.
  Hold(VK_LSHIFT, true);
  EXPECT_TRUE(Press(kW));
  Hold(VK_LSHIFT, false);
  delete panel;
  EXPECT_EQ(keyboard.GetFocusWindow(), nullptr);
  // With no focused window and no open one, the key is still consumed.
  EXPECT_TRUE(Press(kW));
}

}  // namespace
}  // namespace QEL
