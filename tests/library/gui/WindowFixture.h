/*
 * Gives each GUI test a fresh virtual screen with a main frame, and answers the window system's
 * questions from plain fields that a test can set or read. WindowFixture attaches
 * TestWindowServices in SetUp and detaches it in TearDown, so windows may be created and closed
 * only between the two. Lookups with no entry fall back to a "none" answer, while requests such as
 * commands, errors and focus changes are recorded for later checks. Docking is played through in
 * the same object, from BeginDocking over the hovered target to the drop and EndDocking. RowFrame
 * and CountedWindow let a test see which children were removed and how often windows were deleted.
 */
#pragma once
// The window system on the virtual screen, with services of the test's own: a main frame
// owned by an application object, the registry of open windows, the drop clients, a
// keyboard focus, and the commands that reach the command handler.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "library/core/Color.h"
#include "library/gui/DragDropClient.h"
#include "library/gui/DrawContext.h"
#include "library/gui/Frame.h"
#include "library/gui/FrameGroup.h"
#include "library/gui/ManagerWindow.h"
#include "library/gui/Window.h"
#include "library/gui/WindowServices.h"
#include "platform/mfc/FrameWnd.h"
#include "platform/mfc/WinApp.h"
#include "platform/win32/ui/VirtualScreen.h"

namespace QEL {

// A layout frame of one row whose children are windows; it can remove them.
class RowFrame : public Frame {
 public:
  explicit RowFrame(CWnd* native) : Frame(nullptr, kRow) { SetNativeWindow(native); }
  void DetachWindows() override {}
  bool CanRemoveChild() const override { return removable; }
  void RemoveChild(Frame* frame) override {
    // Noted before the window is deleted. Afterwards the entry is good for comparing addresses but
    // must not be dereferenced.
    removed.push_back(frame);
    if (Window* window = Window::FromFrame(frame)) window->Delete();
  }
  void UpdateLimits() override { ++limitUpdates; }

  bool removable = true;
  std::vector<Frame*> removed;
  int limitUpdates = 0;
};

// The interface is const throughout, so whatever an override changes is mutable here; the other
// fields are inputs that a test fills in before it acts.
class TestWindowServices final : public WindowServices {
 public:
  CWnd* GetMainFrameWindow() const override { return mainFrame; }
  Frame* GetRootFrame() const override { return root; }
  ManagerWindow* GetWindowRegistry() const override { return registry; }
  DragDropClientList* GetDropClients() const override { return drops; }
  Window* GetFocusWindow() const override { return focus; }
  Window* GetPreviousFocusWindow() const override { return previousFocus; }
  void ClearPreviousFocusWindow() const override { previousFocus = nullptr; }
  bool SetFocusWindow(Window* window) const override {
    // Setting the same window again reports no change and keeps the previous one. After A, B, B
    // the focus is B and the previous focus is still A; without this test it would become B.
    if (window == focus) return false;
    previousFocus = focus;
    focus = window;
    return true;
  }
  Window* GetLastActiveView() const override { return lastActiveView; }
  void SetLastActiveView(Window* window) const override { lastActiveView = window; }
  // Each remembered pointer is compared by itself, since one window can be focus and last active
  // view at once. The list of forgotten windows keeps addresses for comparison, not for use.
  void ForgetWindow(Window* window) const override {
    forgotten.push_back(window);
    if (focus == window) focus = nullptr;
    if (previousFocus == window) previousFocus = nullptr;
    if (lastActiveView == window) lastActiveView = nullptr;
  }
  bool IsCommandEnabled(std::int32_t commandId) const override { return commandId != kDisabledCommand; }
  bool IsCommandChecked(std::int32_t commandId) const override { return commandId == kCheckedCommand; }
  void ExecuteCommand(std::int32_t commandId) const override { executed.push_back(commandId); }
  void ShowErrorMessage(String text) const override { errors.push_back(text); }
  bool GetSchemeColor(std::int32_t key, std::uint32_t& colorRef) const override {
    auto found = schemeColors.find(key);
    // With no entry the output is left untouched and false tells the caller to use its own
    // fallback.
    if (found == schemeColors.end()) return false;
    colorRef = PackColorRef(found->second);
    return true;
  }
  bool GetSchemeColorValue(std::int32_t key, Color& color) const override {
    auto found = schemeColors.find(key);
    if (found == schemeColors.end()) return false;
    color = found->second;
    return true;
  }
  std::int32_t GetCommandIcon(std::int32_t commandId) const override {
    auto found = commandIcons.find(commandId);
    // -1 stands for a command without an icon, because 0 could be a real index.
    return found == commandIcons.end() ? -1 : found->second;
  }
  String GetCommandShortcutText(std::int32_t commandId) const override {
    auto found = shortcutTexts.find(commandId);
    return found == shortcutTexts.end() ? String() : found->second;
  }
  bool GetObjectName(std::int32_t objectId, String& name) const override {
    auto found = objectNames.find(objectId);
    if (found == objectNames.end()) return false;
    name = found->second;
    return true;
  }
  bool GetOpenDocumentName(std::int32_t index, String& name) const override {
    // The range is tested while the index is still signed; after the cast a negative one would be
    // a huge number.
    if (index < 0 || index >= static_cast<std::int32_t>(documentNames.size())) return false;
    name = documentNames[static_cast<std::size_t>(index)];
    return true;
  }
  // Three answers: -1 without a document, 1 when this call sets the mark, and 0 when it was set
  // already. Two calls in a row on an open document give 1 and then 0.
  std::int32_t MarkCurrentDocumentChanged() const override {
    if (!hasDocument) return -1;
    if (documentChanged) return 0;
    documentChanged = true;
    return 1;
  }
  bool CommandChangesDocument(std::int32_t commandId) const override {
    // Every command counts as changing the document unless a test lists it as unchanging.
    return std::find(unchanging.begin(), unchanging.end(), commandId) == unchanging.end();
  }
  bool IsAutoKeyOn() const override { return autoKey; }
  const FontLibrary* GetFontLibrary() const override { return fonts; }
  // The last state and the full sequence are both kept, so a test can tell a block that was lifted
  // again from one that never came.
  void SetInputBlocked(bool blocked) const override {
    inputBlocked = blocked;
    inputBlockedChanges.push_back(blocked);
  }

  bool IsDockingActive() const override { return docking; }
  std::int32_t GetDockingGeneration() const override { return generation; }
  Window* GetDraggedWindow() const override { return dragged; }
  // The generation grows with every start, so one docking run can be told from the next. No target
  // is current until SetCurrentDockItem names one.
  void BeginDocking(Window* window) const override {
    ++generation;
    dragged = window;
    current = nullptr;
    docking = true;
  }
  // Takes ownership: the item must come from new and is deleted when EndDocking clears the
  // targets.
  void AddDockItem(DockItem* item) const override { targets.emplace_back(item); }
  std::int32_t GetDockItemCount() const override { return static_cast<std::int32_t>(targets.size()); }
  // The index is not checked; callers stay within 0 .. GetDockItemCount() - 1.
  const DockItem* GetDockItem(std::int32_t index) const override { return targets[static_cast<std::size_t>(index)].get(); }
  // All four edges belong to the target, so a point at x 10 hits one spanning 0 .. 10. Where
  // targets overlap or touch, the one added first wins; outside all of them the result is null.
  DockItem* FindDockItemAt(const PointInt& point) const override {
    for (const auto& item : targets) {
      if (point.x >= item->left && point.x <= item->right && point.y >= item->top && point.y <= item->bottom) {
        return item.get();
      }
    }
    return nullptr;
  }
  DockItem* GetCurrentDockItem() const override { return current; }
  void SetCurrentDockItem(DockItem* item) const override {
    current = item;
    // Counts calls, not changes: setting the same item twice adds 2, and setting null counts as
    // well.
    ++hoverChanges;
  }
  // The floating window is deleted only if there is a target and CompleteDockDrop accepts the
  // window. The pointer is cleared before Delete, so nothing that asks for the dragged window
  // during the deletion gets a dying one. Docking ends in either case.
  void DropDockedWindow() const override {
    if (current && dragged && CompleteDockDrop(*current, dragged)) {
      Window* floating = dragged;
      dragged = nullptr;
      floating->Delete();
    }
    EndDocking();
  }
  void EndDocking() const override {
    // A second call does nothing, so dockingEnds counts the runs that were really under way.
    if (!docking) return;
    // The current item points into targets, so it is cleared before they are destroyed.
    current = nullptr;
    targets.clear();
    docking = false;
    ++dockingEnds;
    if (root) root->UpdateLimits();
    RedrawMainFrameNow();
  }
  // The start-up calls append to one shared list, so a test can check their order and not just
  // that they came.
  void GiveEngineWindow(CWnd*) const override { steps.push_back("engine"); }
  void InitHeadset() const override { steps.push_back("headset"); }
  void OpenSpaceMouse(CWnd*) const override { steps.push_back("space mouse"); }
  void OnSpaceMouseMessage(std::uintptr_t, std::intptr_t) const override { steps.push_back("space mouse message"); }
  void StartBackgroundThreads() const override { steps.push_back("threads"); }
  void SetApplicationActive(bool active) const override { applicationActive = active; }
  void SetLayoutRebuilt() const override { layoutRebuilt = true; }

  static constexpr std::int32_t kDisabledCommand = 0x1234;
  static constexpr std::int32_t kCheckedCommand = 0x1235;

  CWnd* mainFrame = nullptr;
  Frame* root = nullptr;
  ManagerWindow* registry = nullptr;
  DragDropClientList* drops = nullptr;
  mutable Window* focus = nullptr;
  mutable Window* previousFocus = nullptr;
  mutable Window* lastActiveView = nullptr;
  mutable std::vector<Window*> forgotten;
  mutable std::vector<std::int32_t> executed;
  mutable std::vector<String> errors;
  mutable bool docking = false;
  mutable std::int32_t generation = 0;
  mutable Window* dragged = nullptr;
  mutable std::vector<std::unique_ptr<DockItem>> targets;
  mutable DockItem* current = nullptr;
  mutable int hoverChanges = 0;
  mutable int dockingEnds = 0;
  mutable std::vector<std::string> steps;
  mutable bool applicationActive = false;
  mutable bool layoutRebuilt = false;
  // Keys without a colour paint pure red, as without a colour scheme.
  std::map<std::int32_t, Color> schemeColors;
  std::map<std::int32_t, std::int32_t> commandIcons;
  std::map<std::int32_t, String> shortcutTexts;
  std::map<std::int32_t, String> objectNames;
  std::vector<String> documentNames;
  bool hasDocument = false;
  mutable bool documentChanged = false;
  // Menu commands that leave the document's changed mark alone.
  std::vector<std::int32_t> unchanging;
  bool autoKey = false;
  const FontLibrary* fonts = nullptr;
  mutable bool inputBlocked = false;
  mutable std::vector<bool> inputBlockedChanges;
};

// A derived fixture calls this SetUp first and this TearDown last, since its own windows need the
// screen and the services attached here.
class WindowFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // Starts from an empty screen, so nothing of an earlier test takes part in this one.
    VirtualScreen::Reset();
    mainFrame = new CFrameWnd;
    ASSERT_TRUE(mainFrame->Create(nullptr, u"Main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 800, 600)));
    application.m_pMainWnd = mainFrame;
    services.mainFrame = mainFrame;
    services.registry = &registry;
    services.drops = &drops;
    AttachWindowServices(&services);
  }
  void TearDown() override {
    // The windows close while the services are still attached, because closing may call them, and
    // Pump then works off the messages this leaves. The application lets go of the main frame
    // before the screen is reset, and the services are detached last.
    registry.CloseAll();
    VirtualScreen::Pump();
    application.m_pMainWnd = nullptr;
    VirtualScreen::Reset();
    AttachWindowServices(nullptr);
  }

  // A floating window with a native window, its client area w x h at (x, y).
  static bool CreateFloating(Window& window, std::int32_t x, std::int32_t y, std::int32_t width,
                             std::int32_t height, bool withMenuBar = false) {
    // RectInt holds edges, not sizes: position (10, 20) with size 50 by 50 becomes {10, 20, 60,
    // 70}.
    return window.CreateTopLevel(Window::kPlaceAsGiven, u"Floating", RectInt{x, y, x + width, y + height}, 7,
                                 withMenuBar, false);
  }
  // A shown pop-up over the screen rectangle, above the windows made before it.
  static bool CreateShownPopup(Window& window, const RectInt& rect) {
    // A pop-up that could not be created is not shown, and false is passed on for the test to
    // assert.
    if (!window.CreatePopup(Window::kPlaceAsGiven, u"", rect, 0)) return false;
    window.Show(true);
    return true;
  }
  // Works only for a window that has been created; the native window is dereferenced without a
  // check.
  static HWND Handle(const Window& window) { return window.GetNativeWindow()->m_hWnd; }

  CWinApp application{u"GuiTests"};
  CFrameWnd* mainFrame = nullptr;
  ManagerWindow registry;
  DragDropClientList drops;
  TestWindowServices services;
};

// Counts its deletion.
struct CountedWindow : Window {
  // The counter belongs to the test and must outlive the window, because the destructor writes to
  // it.
  explicit CountedWindow(int* deleted, Frame* parentFrame = nullptr) : Window(parentFrame), deleted(deleted) {}
  ~CountedWindow() override { ++*deleted; }
  int* deleted;
};

}  // namespace QEL
