#pragma once
// The tool bars and managers of the main frame's layout without the application's content,
// for the library's own tests of the layout, docking and frames: each has the class, title,
// size limits and shortcut window id of the application's window of its class, and makes
// docked and floating copies of itself.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <new>
#include <utility>

#include "library/gui/Frame.h"
#include "library/gui/LayoutWindows.h"
#include "library/gui/Window.h"
#include "platform/mfc/Wnd.h"

namespace QEL {

class TestDockedWindow : public Window {
 public:
  static constexpr std::int32_t kToolBarMenu = 0x900;
  static constexpr std::int32_t kToolBarCommand = 0x910;
  static constexpr std::int32_t kToolBarModeling = 0x920;
  static constexpr std::int32_t kToolBarTimeline = 0x930;
  static constexpr std::int32_t kToolBarTools = 0x940;
  static constexpr std::int32_t kManagerNodes = 0x20;
  static constexpr std::int32_t kManagerAttributes = 0x21;
  static constexpr std::int32_t kManagerShading = 0x22;
  static constexpr std::int32_t kManagerTools = 0x24;
  static constexpr std::int32_t kAnimation = 0x300;

  // Class id and window id are separate: for the managers they agree (0x21 is 33), but the menu
  // bar has class 0x900 and window id 16. Lookups go by class id.
  struct Identity {
    const char16_t* className;
    std::int32_t classId;
    const char16_t* title;
    std::int32_t windowId;
    std::int32_t minWidth;
    std::int32_t minHeight;
    std::int32_t maxWidth;
    std::int32_t maxHeight;
    bool withMenuBar;
    bool withTitleBar;
  };

  // The button size of the tool bars.
  static constexpr std::int32_t kButton = 24;
  // Tool bars have equal minimum and maximum on one axis, which fixes their thickness: the command
  // bar is 24 + 4 = 28 high, the tools bar 28 wide. The order matters only within this header,
  // where makers are chosen by index.
  static constexpr Identity kIdentities[] = {
      {u"WindowToolBarMenu", kToolBarMenu, u"Menu", 16, 800, 17, -1, 17, true, false},
      {u"WindowToolBarCommand", kToolBarCommand, u"Commands", 0x910, 800, kButton + 4, -1, kButton + 4, false, true},
      {u"WindowToolBarModeling", kToolBarModeling, u"Modeling", 50, 800, kButton + 26, -1, kButton + 26, false, true},
      {u"WindowToolBarTimeline", kToolBarTimeline, u"Timeline", 52, 800, 54, -1, 54, false, true},
      {u"WindowToolBarTools", kToolBarTools, u"Tools", 48, kButton + 4, 340, kButton + 4, -1, false, true},
      {u"WindowManagerShading", kManagerShading, u"Shading Manager", 34, 200, 175, -1, -1, false, true},
      {u"WindowManagerNodes", kManagerNodes, u"Objects Manager", 32, 200, 200, -1, -1, false, true},
      {u"WindowManagerAttributes", kManagerAttributes, u"Attributes Manager", 33, 200, 200, -1, -1, false, true},
      {u"WindowManagerTools", kManagerTools, u"Tools Manager", 36, 200, 170, -1, -1, false, true},
      {u"WindowAnimation", kAnimation, u"Animation", 18, 200, 100, -1, -1, false, true},
  };

  // The class must be one of the table's. A child of the frame, or floating without one.
  TestDockedWindow(Frame* parentFrame, std::int32_t classId) : Window(parentFrame), identity(Find(classId)) {
    // The identity is bound before this body runs, so the class name and id overrides already
    // answer correctly if creating the window calls them.
    title = identity.title;
    hasTitleBar = identity.withTitleBar;
    SetSizeLimits(identity.minWidth, identity.minHeight, identity.maxWidth, identity.maxHeight);
    // The starting size is at least 320 by 240, raised to the minimum where that is larger: the
    // menu bar asks for 800 by 240, the tools bar for 320 by 340.
    const RectInt rect{0, 0, identity.minWidth > 320 ? identity.minWidth : 320,
                       identity.minHeight > 240 ? identity.minHeight : 240};
    if (parentFrame) {
      CreateChild(parentFrame, rect, identity.windowId, identity.withMenuBar, true);
    } else {
      CreateTopLevel(kPlaceOnCursor, title, rect, identity.windowId, identity.withMenuBar, false);
    }
  }

  String GetClassName() const override { return identity.className; }
  std::int32_t GetClassId() const override { return identity.classId; }
  Window* CreateCopy(Frame* parentFrame) override {
    auto* copy = new (std::nothrow) TestDockedWindow(parentFrame, identity.classId);
    // The constructor cannot return a failure, so a copy without a native window is detected here
    // and deleted; the caller gets null.
    if (copy && (!copy->GetNativeWindow() || !copy->GetNativeWindow()->m_hWnd)) {
      delete copy;
      return nullptr;
    }
    // Only a floating copy is placed; a child's position is left to its frame.
    return copy && !parentFrame ? PlaceCopy(copy) : copy;
  }

 private:
  static const Identity& Find(std::int32_t classId) {
    for (const Identity& entry : kIdentities) {
      if (entry.classId == classId) return entry;
    }
    // This marks the test as failed but does not stop it, so a valid entry must still be returned
    // for the reference member.
    ADD_FAILURE() << "no test window of class " << classId;
    return kIdentities[0];
  }

  // Refers into the static table, which outlives every window.
  const Identity& identity;
};

// While it lives, the main frame's layout is made of test windows; the makers registered
// before come back afterwards.
class TestLayoutWindows {
 public:
  TestLayoutWindows() {
    for (std::size_t i = 0; i < kCount; ++i) {
      // Setting a maker returns the one it replaces, kept under the same index for the destructor.
      // Nested instances must therefore end in reverse order.
      former[i] = SetLayoutWindowMaker(TestDockedWindow::kIdentities[i].classId, Maker(i));
    }
  }
  ~TestLayoutWindows() {
    for (std::size_t i = 0; i < kCount; ++i) SetLayoutWindowMaker(TestDockedWindow::kIdentities[i].classId, former[i]);
  }
  // A copy would restore the former makers a second time, possibly over newer ones.
  TestLayoutWindows(const TestLayoutWindows&) = delete;
  TestLayoutWindows& operator=(const TestLayoutWindows&) = delete;

 private:
  static constexpr std::size_t kCount = std::size(TestDockedWindow::kIdentities);

  template <std::size_t Index>
  static Window* Make(Frame* parentFrame, std::int32_t) {
    // The index is part of the function's type arguments, so the class id passed by the caller is
    // not needed.
    return new (std::nothrow) TestDockedWindow(parentFrame, TestDockedWindow::kIdentities[Index].classId);
  }
  template <std::size_t... Indices>
  static LayoutWindowMaker MakerOf(std::size_t index, std::index_sequence<Indices...>) {
    // Instantiates one maker per table entry, so that an index known only at run time can select a
    // compile-time one: index 6 yields the maker of the objects manager.
    constexpr LayoutWindowMaker makers[] = {&Make<Indices>...};
    return makers[index];
  }
  static LayoutWindowMaker Maker(std::size_t index) { return MakerOf(index, std::make_index_sequence<kCount>()); }

  LayoutWindowMaker former[kCount] = {};
};

}  // namespace QEL
