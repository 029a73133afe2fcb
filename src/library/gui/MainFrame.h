#pragma once
// The main frame: the program's top-level frame window. Its client area is covered by the
// root of a tree of layout frames holding the tool bars, the managers and the view area,
// built from one of four presets; the view area shows one of fourteen arrangements of the
// document's four views. Creating it starts the program's background work, closing it shuts
// the core down before the window goes.
#include <cstdint>

#include "library/core/CoreClass.h"
#include "library/core/String.h"
#include "platform/mfc/FrameWnd.h"

namespace QEL {

class Frame;
class FrameGroup;
class Window;

class CQELWinMainFrame : public CFrameWnd, public CoreClass {
  DECLARE_DYNCREATE(CQELWinMainFrame)

 public:
  using Handler = void (*)(void* context);
  // True lets the close go on.
  using CloseHandler = bool (*)(void* context);

  // Layout ids of the view area.
  static constexpr std::int32_t kViewToggle = 0x3700;
  static constexpr std::int32_t kViewSingle = 0x3710;
  static constexpr std::int32_t kViewQuad = 0x3740;
  static constexpr std::int32_t kViewLast = 0x3746;
  // The document's layout attributes.
  static constexpr std::int32_t kAttributeViewLayout = 0x1380;
  static constexpr std::int32_t kAttributeMultiViewLayout = 0x1390;
  static constexpr std::int32_t kAttributeActiveView = 0x13A0;
  // Sent under the class name after every view-layout change.
  static constexpr std::int32_t kMessageViewLayoutChanged = 0x1112;
  static constexpr DWORD kFrameStyle = 0xCF8000;

  CQELWinMainFrame();
  ~CQELWinMainFrame() override;

  String GetClassName() const override { return u"CQELWinMainFrame"; }

  // The registered message of the 3-D mouse driver; the program registers it at start-up.
  static void SetSpaceWareMessage(UINT message) { spaceWareMessage = message; }

  // With the title and the default rectangle, no parent and no menu.
  bool CreateFrame(const String& title);
  void SetTitle(const String& title);
  String GetTitle() const;

  // The close handler runs before a close destroys the frame and may refuse it (the user kept
  // working); the gone handler when the frame object is about to be deleted, however its
  // window went.
  void SetHandlers(CloseHandler close, Handler gone, void* context);
  void SetClosing(bool value) { closing = value; }
  bool IsClosing() const { return closing; }
  // The layout tree goes; its windows go with their native windows.
  void DeleteFrameTree() { DeleteLayout(); }

  // preset 0-3 (any other builds 0); the view area by SetViewLayout.
  void BuildLayout(std::int32_t preset, std::int32_t activeView, std::int32_t viewLayout);
  void SetViewLayout(std::int32_t activeView, std::int32_t layoutId, bool relayout);
  // The document's stored multi-view layout and active view, for the next toggle.
  void SetViewLayouts(std::int32_t multiViewLayout, std::int32_t active);
  virtual void OnActivationChange(bool active, HWND window, HWND other);
  virtual void CloseFrame();

  FrameGroup* GetRootFrame() const { return rootFrame; }
  FrameGroup* GetWorkRow() const { return workRow; }
  // The frame the view area holds; null while it is empty.
  Frame* GetViewAreaFrame() const;
  // The window the keyboard starts with: the layout's active view, else its first window.
  Window* GetStartFocusWindow() const;
  std::int32_t GetViewLayout() const { return viewLayout; }
  std::int32_t GetActiveView() const { return activeView; }
  bool IsSingleView() const { return singleView; }
  std::int32_t GetLayoutPreset() const { return layoutPreset; }

 protected:
  BOOL PreCreateWindow(CREATESTRUCTW& create) override;
  int OnCreate(CREATESTRUCTW* create);
  void OnClose();
  void OnDestroy();
  void OnSize(UINT type, int width, int height);
  void OnSizing(UINT edge, RECT* rect);
  void OnKillFocus(CWnd* next);
  BOOL OnEraseBkgnd(CDC* dc);
  void OnActivate(UINT state, CWnd* other, BOOL minimized);
  LRESULT OnSpaceWareMessage(WPARAM wParam, LPARAM lParam);
  void PostNcDestroy() override;

  DECLARE_MESSAGE_MAP()

 private:
  void DeleteLayout();
  // The arrangement of the table for the id; false for an id without one.
  bool BuildViews(std::int32_t active, std::int32_t layoutId);
  void WriteDocument(std::int32_t attribute, std::int32_t value) const;

  static UINT spaceWareMessage;

  CloseHandler closeHandler = nullptr;
  Handler goneHandler = nullptr;
  void* handlerContext = nullptr;
  bool closing = false;
  // True while the close handler runs: its questions run a modal loop in which the user may
  // close the frame again.
  bool closeRunning = false;
  FrameGroup* rootFrame = nullptr;
  FrameGroup* workRow = nullptr;
  // The work row's item index of the view area.
  std::int32_t viewAreaItem = -1;
  std::int32_t viewLayout = kViewQuad;
  std::int32_t activeView = 0;
  bool singleView = false;
  std::int32_t layoutPreset = 0;
};

// A layout id of the view area that is in the table or leaves it empty (0x3711-0x3746).
bool IsViewLayoutId(std::int32_t layoutId);

}  // namespace QEL
