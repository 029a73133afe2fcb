/*
 * Creates frame windows and ties the object's life to its window. Create turns a rectangle into
 * position and size, and PreCreateWindow supplies a window class if the caller named none. Closing
 * destroys the window, and PostNcDestroy then deletes the object, so frames must be made with new
 * and not touched afterwards.
 */
#include "platform/mfc/FrameWnd.h"

IMPLEMENT_DYNCREATE(CFrameWnd, CWnd)

const CRect CFrameWnd::rectDefault(CW_USEDEFAULT, CW_USEDEFAULT, 0, 0);

CFrameWnd::CFrameWnd() = default;
CFrameWnd::~CFrameWnd() = default;

BOOL CFrameWnd::Create(LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT& rect, CWnd* parent,
                       LPCWSTR, DWORD exStyle, void* context) {
  // The default rectangle's width would overflow if taken as right - left.
  bool byDefault = rect.left == CW_USEDEFAULT;
  // The left edge alone decides: if it is CW_USEDEFAULT, right and bottom are ignored. Otherwise
  // 10, 20, 110, 220 gives 100 x 200.
  int width = byDefault ? CW_USEDEFAULT : rect.right - rect.left;
  int height = byDefault ? CW_USEDEFAULT : rect.bottom - rect.top;
  return CreateEx(exStyle, className, windowName, style, rect.left, rect.top, width, height,
                  parent != nullptr ? parent->m_hWnd : nullptr, nullptr, context);
}

BOOL CFrameWnd::PreCreateWindow(CREATESTRUCTW& create) {
  if (create.lpszClass == nullptr) {
    // A system colour index plus one stands for that colour's brush, which keeps index 0 distinct
    // from a null brush.
    create.lpszClass = AfxRegisterWndClass(CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, LoadCursorW(nullptr, MAKEINTRESOURCEW(IDC_ARROW)),
                                           reinterpret_cast<HBRUSH>(static_cast<std::uintptr_t>(COLOR_WINDOW + 1)));
    if (create.lpszClass == nullptr) return FALSE;
  }
  create.dwExStyle |= WS_EX_CLIENTEDGE;
  return TRUE;
}

void CFrameWnd::PostNcDestroy() { delete this; }

int CFrameWnd::OnCreate(CREATESTRUCTW* create) { return CWnd::OnCreate(create); }

void CFrameWnd::OnClose() { DestroyWindow(); }

void CFrameWnd::OnSize(UINT type, int width, int height) { CWnd::OnSize(type, width, height); }

void CFrameWnd::OnSizing(UINT edge, RECT* rect) { CWnd::OnSizing(edge, rect); }

void CFrameWnd::OnKillFocus(CWnd* next) { CWnd::OnKillFocus(next); }

BEGIN_MESSAGE_MAP(CFrameWnd, CWnd)
  ON_WM_CREATE()
  ON_WM_CLOSE()
  ON_WM_SIZE()
  ON_WM_SIZING()
  ON_WM_KILLFOCUS()
END_MESSAGE_MAP()
