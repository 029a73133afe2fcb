#pragma once
// CWnd: a C++ object attached to a window. Messages reach it through its message map, from the window's
// first message on; what the map does not handle goes to the window's previous procedure (the class's), so
// a window class made with the default procedure behaves as before.
#include "platform/mfc/MessageMap.h"
#include "platform/mfc/Object.h"
#include "platform/win32/ui/User.h"

class CMenu;

class CWnd : public CObject {
  DECLARE_DYNAMIC(CWnd)

 public:
  CWnd();
  ~CWnd() override;

  // The object attached to the window, or null.
  static CWnd* FromHandlePermanent(HWND window);
  // The attached object, or a temporary one that lives until the thread idles; null for no window.
  static CWnd* FromHandle(HWND window);
  // The window a modal loop of `parent` (or of the main window) disables: its top-level window.
  static CWnd* GetSafeOwner(CWnd* parent = nullptr);
  static CWnd* GetFocus();
  static CWnd* GetCapture();

  // A child window: WS_CHILD is added to the style.
  virtual BOOL Create(LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                      void* context = nullptr);
  virtual BOOL CreateEx(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                        int height, HWND parent, HMENU menu, void* param = nullptr);
  BOOL CreateEx(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT& rect, CWnd* parent,
                UINT id, void* param = nullptr);
  virtual BOOL DestroyWindow();
  BOOL Attach(HWND window);
  HWND Detach();
  // Attaches and routes the window's messages through this object.
  BOOL SubclassWindow(HWND window);

  virtual BOOL PreCreateWindow(CREATESTRUCTW& create);
  virtual BOOL PreTranslateMessage(MSG* message);
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  // True when the message map handled the message.
  virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
  virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  // After the window's last message; frames delete themselves here.
  virtual void PostNcDestroy();
  // The default processing of the message being handled.
  LRESULT Default();

  // Runs messages until EndModalLoop; the result given there. -1 when the application quits meanwhile.
  virtual int RunModalLoop(DWORD flags = 0);
  virtual BOOL ContinueModal();
  virtual void EndModalLoop(int result);

  HWND GetSafeHwnd() const { return m_hWnd; }
  operator HWND() const { return m_hWnd; }
  CWnd* GetParent() const;
  CWnd* GetTopLevelParent() const;
  DWORD GetStyle() const;
  DWORD GetExStyle() const;
  BOOL ShowWindow(int command);
  BOOL UpdateWindow();
  BOOL SetWindowPos(const CWnd* insertAfter, int x, int y, int width, int height, UINT flags);
  BOOL MoveWindow(int x, int y, int width, int height, BOOL repaint = TRUE);
  void GetWindowRect(RECT* rect) const;
  void GetClientRect(RECT* rect) const;
  void ClientToScreen(POINT* point) const;
  void ScreenToClient(POINT* point) const;
  void Invalidate(BOOL erase = TRUE);
  void InvalidateRect(const RECT* rect, BOOL erase = TRUE);
  BOOL RedrawWindow(const RECT* rect = nullptr, HRGN region = nullptr, UINT flags = RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE);
  CWnd* SetFocus();
  CWnd* SetCapture();
  BOOL EnableWindow(BOOL enable = TRUE);
  BOOL IsWindowEnabled() const;
  BOOL IsWindowVisible() const;
  LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
  BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
  UINT_PTR SetTimer(UINT_PTR id, UINT milliseconds, TIMERPROC procedure);
  BOOL KillTimer(UINT_PTR id);
  void SetWindowText(LPCWSTR text);
  HICON SetIcon(HICON icon, BOOL big);
  // The layer has no menu bars; only removing the menu succeeds.
  BOOL SetMenu(CMenu* menu);

  HWND m_hWnd = nullptr;

 protected:
  // The standard processing of each message, for handlers to fall back on.
  int OnCreate(CREATESTRUCTW* create);
  void OnDestroy();
  void OnNcDestroy();
  void OnClose();
  void OnPaint();
  BOOL OnEraseBkgnd(CDC* dc);
  void OnSize(UINT type, int width, int height);
  void OnSizing(UINT edge, RECT* rect);
  void OnEnterSizeMove();
  void OnExitSizeMove();
  void OnSetFocus(CWnd* previous);
  void OnKillFocus(CWnd* next);
  void OnTimer(UINT_PTR id);
  void OnActivate(UINT state, CWnd* other, BOOL minimized);
  void OnMouseMove(UINT flags, CPoint point);
  BOOL OnMouseWheel(UINT flags, short delta, CPoint point);
  void OnLButtonDown(UINT flags, CPoint point);
  void OnLButtonUp(UINT flags, CPoint point);
  void OnLButtonDblClk(UINT flags, CPoint point);
  void OnMButtonDown(UINT flags, CPoint point);
  void OnMButtonUp(UINT flags, CPoint point);
  void OnMButtonDblClk(UINT flags, CPoint point);
  void OnRButtonDown(UINT flags, CPoint point);
  void OnRButtonUp(UINT flags, CPoint point);
  void OnRButtonDblClk(UINT flags, CPoint point);

  static const AFX_MSGMAP* GetThisMessageMap();
  virtual const AFX_MSGMAP* GetMessageMap() const;

  enum : UINT { WF_MODALLOOP = 0x0008, WF_CONTINUEMODAL = 0x0010 };
  UINT m_nFlags = 0;
  int m_nModalResult = 0;
  WNDPROC m_pfnSuper = nullptr;  // the procedure messages fall back on

 private:
  friend LRESULT AfxWndProc(HWND, UINT, WPARAM, LPARAM);
  friend class CWinThread;
  static void DeleteTemporaryWindows();
};

// The window procedure of windows that have an object: every message goes to the object's WindowProc.
LRESULT AfxWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Registers a window class with AfxWndProc as its procedure; the name, or null on failure.
LPCWSTR AfxRegisterWndClass(UINT classStyle, HCURSOR cursor = nullptr, HBRUSH background = nullptr, HICON icon = nullptr);
// Class registration failed: reported on the debugger output. Creation then fails, which callers handle.
void AfxThrowResourceException();
