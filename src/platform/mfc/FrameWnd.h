#pragma once
// A top-level frame window. Frames delete themselves after their window is gone, and closing one
// destroys it.
#include "platform/mfc/Wnd.h"

// The frame title shows the document title as well.
constexpr DWORD FWS_ADDTOTITLE = 0x00008000;

class CFrameWnd : public CWnd {
  DECLARE_DYNCREATE(CFrameWnd)

 public:
  CFrameWnd();
  ~CFrameWnd() override;

  // The rectangle that lets the window layer choose position and size.
  static const CRect rectDefault;

  virtual BOOL Create(LPCWSTR className, LPCWSTR windowName, DWORD style = WS_OVERLAPPEDWINDOW,
                      const RECT& rect = rectDefault, CWnd* parent = nullptr, LPCWSTR menuName = nullptr,
                      DWORD exStyle = 0, void* context = nullptr);
  // Without a class, the frame class (arrow cursor, double clicks, redrawn on resizing); adds the client
  // edge every frame has.
  BOOL PreCreateWindow(CREATESTRUCTW& create) override;
  void PostNcDestroy() override;

 protected:
  int OnCreate(CREATESTRUCTW* create);
  void OnClose();
  void OnSize(UINT type, int width, int height);
  void OnSizing(UINT edge, RECT* rect);
  void OnKillFocus(CWnd* next);

  DECLARE_MESSAGE_MAP()
};
