#pragma once
// The native host of one toolkit window: registers the two native window classes, creates
// the native window in one of three styles, turns mouse, focus, timer, size, paint and
// close messages into calls of the window's handlers, keeps the back buffer and the
// window's timers, runs modal loops and owns the program-wide cursor table.
#include <cstdint>

#include "library/core/Array.h"
#include "library/core/Rect.h"
#include "library/core/String.h"
#include "library/gui/WindowTimer.h"
#include "platform/mfc/Wnd.h"

class CBitmap;

namespace QEL {

class DrawContext;
class TreeItem;
class Window;

class CQELWinWindow : public CWnd {
 public:
  static constexpr const char16_t* kNormalClassName = u"CQELWinWindowNormal";
  static constexpr const char16_t* kToolboxClassName = u"CQELWinWindowToolbox";
  static constexpr UINT kNormalClassStyle = 0x0B;
  static constexpr UINT kToolboxClassStyle = 0x20808;
  static constexpr DWORD kTopLevelStyle = 0xCC0000;
  static constexpr DWORD kTopLevelMinimizeStyle = 0xCE0000;
  static constexpr DWORD kPopupExStyle = 0x88;
  static constexpr UINT kMoveFlags = 0x55;
  static constexpr UINT kSizeFlags = 0x56;
  static constexpr UINT kRectFlags = 0x54;
  // What a modal run answers when it could not start or the window was closed.
  static constexpr int kModalCancelled = 2;
  // The extra width or height a border may take without a maximum.
  static constexpr int kNoMaximum = 0x4000;

  // Fills the cursor table the first time.
  explicit CQELWinWindow(Window* window);
  // The back buffer and the timer list go before the native part.
  ~CQELWinWindow() override;

  // Creation in the three styles; the class is the one of the window's type, asked
  // of the finished window.
  virtual bool CreateChild(CWnd* parent, const RectInt& rect, std::int32_t id, bool visible);
  virtual bool CreateTopLevel(String title, const RectInt& rect, bool fixedFrame);
  virtual bool CreatePopup(String title, const RectInt& rect);
  // 2 at once when there is no enabled owner.
  int RunModalLoop(DWORD flags = 0) override;
  void EndModalLoop(int result) override;
  virtual bool RegisterNormalClass();
  virtual bool RegisterToolboxClass();
  virtual Window* GetWindow() const { return window; }
  virtual std::uint32_t GetSchemeColor(std::int32_t key) const;
  virtual void Show(bool show);
  virtual void SuppressPainting() { paintingSuppressed = true; }
  virtual void MoveTo(const PointInt& point);
  virtual void SetSize(const SizeInt& size);
  virtual void SetRect(const RectInt& rect);
  virtual RectInt GetNativeWindowRect() const;
  virtual RectInt GetNativeClientRect() const;
  virtual void RedrawNow();
  // The deepest visible native window under the screen point is this one.
  virtual bool IsUnderPoint(const PointInt& screenPoint) const;
  // Cursors, capture and focus.
  virtual void SetCursorById(std::int32_t id);
  virtual PointInt GetCursorPos() const;
  virtual void SetCursorPos(const PointInt& screenPoint);
  virtual void ShowCursor();
  virtual void HideCursor();
  virtual void SetCapture();
  virtual bool HasCapture() const;
  virtual void ReleaseCapture();
  virtual void SetFocus();
  // The timer list; the record receives the timer id.
  virtual void AddTimer(WindowTimer* record, std::int32_t mode, std::int32_t milliseconds,
                        WindowTimerCallback callback);
  virtual void SetTimer(WindowTimer* record, std::int32_t mode, std::int32_t milliseconds,
                        WindowTimerCallback callback);
  virtual void KillTimer(WindowTimer* record);
  virtual std::int32_t FindTimer(const WindowTimer* record) const;
  // Null without a native window; the caller deletes the context.
  virtual DrawContext* CreateDrawContext();
  virtual void CaptureForDockPreview(CDC* paintContext);

  bool IsModal() const { return modal; }
  bool IsPaintingSuppressed() const { return paintingSuppressed; }
  CBitmap* GetBackBuffer() const { return backBuffer; }
  std::int32_t GetTimerCount() const { return timers.GetCount(); }
  const WindowTimer& GetTimerEntry(std::int32_t index) const { return timers[index]; }

  // The window is deleted once the outermost message being handled has returned (at once
  // when none is).
  static void DeleteWindowLater(Window* window);
  // The window was deleted another way: it leaves the pending deletions.
  static void ForgetPendingDelete(const Window* window);
  // While a message of a toolkit window is being handled.
  static bool IsHandlingMessage();
  // The window frees the controls it retired once the outermost message has returned.
  static void FreeRetiredControlsLater(Window* window);
  // Deleted once the outermost message has returned, at once outside any message.
  static void DeleteRowsLater(TreeItem* rows);
  // The window is being deleted: later messages no longer reach it.
  void ForgetWindow();

  // The cursor table: 1024 slots by cursor id.
  static constexpr std::int32_t kCursorCount = 1024;
  static HCURSOR GetTableCursor(std::int32_t id);
  // Empties the table so that the next host fills it again.
  static void ResetCursorTable();

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void PostNcDestroy() override;

  void OnLButtonUp(UINT flags, CPoint point);
  void OnLButtonDown(UINT flags, CPoint point);
  void OnLButtonDblClk(UINT flags, CPoint point);
  void OnMButtonUp(UINT flags, CPoint point);
  void OnMButtonDown(UINT flags, CPoint point);
  void OnMButtonDblClk(UINT flags, CPoint point);
  void OnRButtonUp(UINT flags, CPoint point);
  void OnRButtonDown(UINT flags, CPoint point);
  void OnRButtonDblClk(UINT flags, CPoint point);
  void OnMouseMove(UINT flags, CPoint point);
  BOOL OnMouseWheel(UINT flags, short delta, CPoint point);
  void OnPaint();
  BOOL OnEraseBkgnd(CDC* dc);
  void OnSetFocus(CWnd* previous);
  void OnKillFocus(CWnd* next);
  void OnCaptureChanged(CWnd* gaining);
  void OnTimer(UINT_PTR id);
  void OnSize(UINT type, int width, int height);
  void OnSizing(UINT edge, RECT* rect);
  void OnEnterSizeMove();
  void OnExitSizeMove();
  void OnActivate(UINT state, CWnd* other, BOOL minimized);
  // The window's drag rectangle is a caption while it floats.
  LRESULT OnNcHitTest(CPoint screenPoint);
  void OnClose();
  void OnDestroy();

  DECLARE_MESSAGE_MAP()

 private:
  // Every button and move message reaches its handler with the toolkit's mouse flags.
  void ForwardMouse(void (Window::*handler)(std::int32_t, const PointInt&), UINT flags, CPoint point);
  const char16_t* ClassNameForType() const;
  bool PrepareClass();
  std::int32_t FindTimerIndex(std::int32_t timerId) const;
  bool RegisterClassOnce(const char16_t* name, UINT style, HBRUSH background);
  void DeleteBackBuffer();

  Window* window;
  const char16_t* className = kNormalClassName;
  CBitmap* backBuffer = nullptr;
  bool modal = false;
  bool paintingSuppressed = false;
  bool destroyed = false;
  Array<WindowTimer> timers;
  std::int32_t nextTimerId = 1;
};

}  // namespace QEL
