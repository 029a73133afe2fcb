/*
 * Connects a native window with the toolkit window it hosts, in both directions. Messages enter
 * through WindowProc, go through the message map to the On handlers and from there to the toolkit
 * window, as long as the window pointer is set. WindowProc also counts nested messages, because a
 * handler may ask for the deletion of the very window it runs in; such deletions wait in one
 * program-wide list until the count is back at zero. Painting goes through a back buffer that
 * lives until the next size change, and the cursor table is shared by all hosts.
 */
#include "library/gui/Control.h"
#include "library/gui/CQELWinWindow.h"

#include <memory>
#include <new>
#include <string>

#include "library/core/String.h"
#include "library/gui/CursorEntry.h"
#include "library/gui/QELWinDrawContext.h"
#include "library/gui/TreeItem.h"
#include "library/gui/Window.h"
#include "library/gui/WindowServices.h"
#include "library/image/Bitmap.h"
#include "library/image/ResourceSource.h"
#include "platform/mfc/Dc.h"
#include "platform/win32/Kernel.h"

namespace QEL {

namespace {

// The id is the slot in the cursor table, so it must stay below kCursorCount and appear once: a
// second entry with the same id would overwrite the first cursor.
struct NamedCursor {
  std::int32_t id;
  const char16_t* name;
};

// The ids have gaps, for instance 9, 14 and 15. A slot that no list fills stays null, and
// GetTableCursor returns that null.
constexpr NamedCursor kNamedCursors[] = {
    {0, u"CursorPointer"},
    {1, u"CursorPointerSelect"},
    {2, u"CursorPointerSelectMulti"},
    {3, u"CursorPointerSelectCurve"},
    {4, u"CursorPointerSelectCurveMulti"},
    {5, u"CursorPointerSelectKey"},
    {6, u"CursorPointerSelectKeyMulti"},
    {7, u"CursorPointerSelectTangent"},
    {8, u"CursorPointerSelectTimeline"},
    {10, u"CursorPointerScale"},
    {11, u"CursorPointerRotate"},
    {12, u"CursorPointerCreate"},
    {13, u"CursorPointerCross"},
    {16, u"CursorPointerMove"},
    {17, u"CursorPointerMoveMagnet"},
    {18, u"CursorPointerMoveNormal"},
    {19, u"CursorPointerMoveNormalMagnet"},
    {20, u"CursorPointerMovePivot"},
    {21, u"CursorPointerMoveTangent"},
    {32, u"CursorPointerPointAdd"},
    {33, u"CursorPointerPointInsert"},
    {48, u"CursorPointerSurfaceBevel"},
    {49, u"CursorPointerSurfaceExtrude"},
    {50, u"CursorPointerSurfaceInset"},
    {51, u"CursorPointerSurfaceBend"},
    {52, u"CursorPointerSurfaceNoise"},
    {53, u"CursorPointerSurfaceSkew"},
    {54, u"CursorPointerSurfaceSmooth"},
    {55, u"CursorPointerSurfaceSqueeze"},
    {56, u"CursorPointerSurfaceStretch"},
    {57, u"CursorPointerSurfaceTaper"},
    {58, u"CursorPointerSurfaceTwist"},
    {151, u"CursorSelector"},
    {152, u"CursorSelectorSelect"},
    {153, u"CursorMove"},
    {154, u"CursorScale"},
    {155, u"CursorRotate"},
    {160, u"CursorOperatorMoveAll"},
    {161, u"CursorOperatorMoveHorz"},
    {162, u"CursorOperatorMoveVert"},
    {163, u"CursorOperatorMoveTangent"},
    {164, u"CursorOperatorPivotAll"},
    {165, u"CursorOperatorPivotHorz"},
    {166, u"CursorOperatorPivotVert"},
    {167, u"CursorOperatorRotate"},
    {168, u"CursorOperatorRotateAround"},
    {169, u"CursorOperatorRotateHorizontal"},
    {170, u"CursorOperatorRotateVertical"},
    {171, u"CursorOperatorRotateTangent"},
    {172, u"CursorOperatorScaleAll"},
    {173, u"CursorOperatorScaleHorz"},
    {174, u"CursorOperatorScaleVert"},
    {175, u"CursorOperatorCreate"},
    {176, u"CursorOperatorSurfaceBevel"},
    {177, u"CursorOperatorSurfaceExtrude"},
    {178, u"CursorOperatorSurfaceInset"},
    {179, u"CursorOperatorSurfaceBend"},
    {180, u"CursorOperatorSurfaceNoise"},
    {181, u"CursorOperatorSurfaceSkew"},
    {182, u"CursorOperatorSurfaceSmooth"},
    {183, u"CursorOperatorSurfaceSqueeze"},
    {184, u"CursorOperatorSurfaceStretch"},
    {185, u"CursorOperatorSurfaceTaper"},
    {186, u"CursorOperatorSurfaceTwist"},
    {208, u"CursorDrag"},
    {209, u"CursorDragTarget"},
    {210, u"CursorDragMove"},
    {211, u"CursorDragInsert"},
};

struct SystemCursor {
  std::int32_t id;
  int resource;
};

// 150 asks for resource 0x137, which no system offers: it shows the arrow, as every named
// cursor does that the package lacks.
constexpr std::int32_t kUnknownSystemCursorId = 150;
constexpr int kUnknownSystemCursorResource = 0x137;

// These cursors belong to the system and are shared, so nobody destroys them. The resource is a
// plain number that MAKEINTRESOURCEW turns into the pointer form LoadCursorW expects.
constexpr SystemCursor kSystemCursors[] = {
    {144, IDC_HAND},     {145, IDC_IBEAM},    {146, IDC_WAIT},   {147, IDC_CROSS},
    {148, IDC_UPARROW},  {149, IDC_NO},       {192, IDC_SIZENWSE}, {193, IDC_SIZENESW},
    {194, IDC_SIZEWE},   {195, IDC_SIZENS},   {196, IDC_SIZEALL},
};

// The flag is kept apart from the handles because a null handle proves nothing: slots outside the
// lists are null in a filled table too.
struct CursorTable {
  HCURSOR cursors[CQELWinWindow::kCursorCount] = {};
  bool filled = false;
};

// The table is built on first use, so a host created early in the program's start still finds it
// ready.
CursorTable& Cursors() {
  static CursorTable table;
  return table;
}

HCURSOR SystemArrow() { return LoadCursorW(nullptr, MAKEINTRESOURCEW(IDC_ARROW)); }

void Report(const std::string& text) { OutputDebugStringA(text.c_str()); }

// Returns null when there are no resources, no such entry or an unusable entry, and the caller
// then puts in the arrow. Only the unusable entry is reported to the debugger; a missing one
// passes silently.
HCURSOR MakeNamedCursor(const ResourceSource* resources, const NamedCursor& named) {
  const std::uint8_t* bytes = nullptr;
  std::int64_t size = 0;
  if (!resources || !resources->FindEntry(String(named.name), &bytes, &size)) return nullptr;
  CursorImage image;
  if (!ReadCursorEntry(bytes, size, image)) {
    Report("Cursor entry refused (not a whole 32 x 32 cursor with its hot spot inside): " +
           String(named.name).ToUtf8() + "\n");
    return nullptr;
  }
  return CreateCursorFromMasks(image.hotSpotX, image.hotSpotY, CursorImage::kSize, CursorImage::kSize, image.andMask,
                               sizeof image.andMask, image.xorMask, sizeof image.xorMask);
}

void FillCursorTable() {
  CursorTable& table = Cursors();
  if (table.filled) return;
  // The flag is set whether or not the drawings are found. A table filled without resources keeps
  // its arrows until ResetCursorTable runs and another host is constructed.
  table.filled = true;
  const ResourceSource* resources = GetWindowServices().GetResources();
  for (const NamedCursor& named : kNamedCursors) {
    HCURSOR cursor = MakeNamedCursor(resources, named);
    // Without its drawing a named cursor shows the arrow, so the pointer never vanishes.
    table.cursors[named.id] = cursor ? cursor : SystemArrow();
  }
  for (const SystemCursor& system : kSystemCursors) {
    table.cursors[system.id] = LoadCursorW(nullptr, MAKEINTRESOURCEW(system.resource));
  }
  HCURSOR unknown = LoadCursorW(nullptr, MAKEINTRESOURCEW(kUnknownSystemCursorResource));
  table.cursors[kUnknownSystemCursorId] = unknown ? unknown : SystemArrow();
}

// Windows whose deletion waits for the outermost message to return, and windows holding
// controls removed while a message was handled.
struct PendingDeletes {
  // Deleted in the order they were added; DeleteWindowLater keeps each window in here only once.
  Array<Window*> windows;
  // These windows stay alive as far as this list is concerned; only their retired controls are
  // freed.
  Array<Window*> retiring;
  ArrayPtr<TreeItem> rows;
  // The number of WindowProc calls now running, counted over all hosts together. Nothing is
  // deleted from these lists while it is above zero.
  std::int32_t depth = 0;
};

// One set of lists serves all hosts. There is no lock, so the code that uses it has to run on one
// thread.
PendingDeletes& Pending() {
  static PendingDeletes pending;
  return pending;
}

// A window may be in both lists, so its retired controls are freed first, while it still exists.
// Each entry leaves its list before the call that acts on it, because deleting a window can send
// messages whose WindowProc ends up here again. For the same reason the loops read the depth and
// the count anew on each turn.
void DeletePendingWindows() {
  PendingDeletes& pending = Pending();
  while (pending.depth == 0 && pending.retiring.GetCount() > 0) {
    Window* window = pending.retiring[0];
    pending.retiring.RemoveAt(0);
    window->FreeRetiredControls();
  }
  if (pending.depth == 0) pending.rows.DeleteAll();
  while (pending.depth == 0 && pending.windows.GetCount() > 0) {
    Window* window = pending.windows[0];
    pending.windows.RemoveAt(0);
    delete window;
  }
}

RectInt ToRect(const RECT& rect) { return RectInt{rect.left, rect.top, rect.right, rect.bottom}; }

PointInt ToPoint(const CPoint& point) { return PointInt{point.x, point.y}; }

int Width(const RECT& rect) { return rect.right - rect.left; }
int Height(const RECT& rect) { return rect.bottom - rect.top; }

// One dimension of a dragged border: the moving side gives way until the size is within
// the limits.
void LimitLow(LONG& low, LONG high, int minimum, int maximum) {
  // With high at 500, low at 450 and a minimum of 100, the size 50 is too small and low moves to
  // 400, while the opposite side stays put.
  if (high - low < minimum) {
    low = high - minimum;
  } else if (high - low > maximum) {
    low = high - maximum;
  }
}

void LimitHigh(LONG low, LONG& high, int minimum, int maximum) {
  // With low at 100, high at 900 and a maximum of 600, the size 800 is too large and high moves
  // back to 700.
  if (high - low < minimum) {
    high = low + minimum;
  } else if (high - low > maximum) {
    high = low + maximum;
  }
}

}  // namespace

// The macros bind each message to a handler of fixed name and signature. A handler without its
// entry here compiles but is not called, and messages not listed go to the base class.
BEGIN_MESSAGE_MAP(CQELWinWindow, CWnd)
  ON_WM_LBUTTONUP()
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONDBLCLK()
  ON_WM_MBUTTONUP()
  ON_WM_MBUTTONDOWN()
  ON_WM_MBUTTONDBLCLK()
  ON_WM_RBUTTONUP()
  ON_WM_RBUTTONDOWN()
  ON_WM_RBUTTONDBLCLK()
  ON_WM_MOUSEMOVE()
  ON_WM_MOUSEWHEEL()
  ON_WM_PAINT()
  ON_WM_ERASEBKGND()
  ON_WM_SETFOCUS()
  ON_WM_KILLFOCUS()
  ON_WM_CAPTURECHANGED()
  ON_WM_TIMER()
  ON_WM_SIZE()
  ON_WM_SIZING()
  ON_WM_ENTERSIZEMOVE()
  ON_WM_EXITSIZEMOVE()
  ON_WM_ACTIVATE()
  ON_WM_NCHITTEST()
  ON_WM_CLOSE()
  ON_WM_DESTROY()
END_MESSAGE_MAP()

CQELWinWindow::CQELWinWindow(Window* owner) : window(owner) { FillCursorTable(); }

CQELWinWindow::~CQELWinWindow() {
  DeleteBackBuffer();
  timers.Clear();
  // The window is going: the native window's last messages find no window to tell.
  window = nullptr;
  // DestroyWindow sends its last messages before it returns, and they still arrive in this object.
  // With the pointer already null, PostNcDestroy does not ask for a second deletion of the owner.
  if (m_hWnd) DestroyWindow();
}

void CQELWinWindow::ForgetWindow() { window = nullptr; }

HCURSOR CQELWinWindow::GetTableCursor(std::int32_t id) {
  return id >= 0 && id < kCursorCount ? Cursors().cursors[id] : nullptr;
}

void CQELWinWindow::ResetCursorTable() {
  CursorTable& table = Cursors();
  for (HCURSOR& cursor : table.cursors) cursor = nullptr;
  table.filled = false;
}

void CQELWinWindow::DeleteWindowLater(Window* doomed) {
  if (!doomed) return;
  PendingDeletes& pending = Pending();
  // A window listed twice would be deleted twice, so a repeated request ends here.
  for (std::int32_t i = 0; i < pending.windows.GetCount(); ++i) {
    if (pending.windows[i] == doomed) return;
  }
  pending.windows.Add(doomed);
  // A pop-up (a menu that closed) whose deletion waits for the message being handled goes
  // off the screen now: the command that follows may open a modal box, under which the
  // windows below must not keep the pop-up's picture.
  CQELWinWindow* native = doomed->GetHostWindow();
  if (pending.depth > 0 && native && native->m_hWnd && doomed->GetWindowType() == 1) native->ShowWindow(SW_HIDE);
  // Outside any message this deletes the window before returning, so the caller must not touch it
  // after the call.
  DeletePendingWindows();
}

void CQELWinWindow::ForgetPendingDelete(const Window* deleted) {
  PendingDeletes& pending = Pending();
  // Going backwards keeps the remaining indexes valid after a removal. Only the pointers are
  // compared, so this also works while the window is being destroyed.
  for (std::int32_t i = pending.windows.GetCount() - 1; i >= 0; --i) {
    if (pending.windows[i] == deleted) pending.windows.RemoveAt(i);
  }
  for (std::int32_t i = pending.retiring.GetCount() - 1; i >= 0; --i) {
    if (pending.retiring[i] == deleted) pending.retiring.RemoveAt(i);
  }
}

bool CQELWinWindow::IsHandlingMessage() { return Pending().depth > 0; }

void CQELWinWindow::DeleteRowsLater(TreeItem* rows) {
  if (!rows) return;
  PendingDeletes& pending = Pending();
  // The rows belong to this call from here on: they either enter the list or, outside a message or
  // when the list cannot take them, are deleted at once.
  if (pending.depth == 0 || !pending.rows.Add(rows)) delete rows;
}

// This only makes a note, even outside a message; the controls are freed the next time
// DeletePendingWindows runs at depth zero. The owner must not be null, since it is used there
// without a check.
void CQELWinWindow::FreeRetiredControlsLater(Window* owner) {
  PendingDeletes& pending = Pending();
  for (std::int32_t i = 0; i < pending.retiring.GetCount(); ++i) {
    if (pending.retiring[i] == owner) return;
  }
  pending.retiring.Add(owner);
}

LRESULT CQELWinWindow::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // A handler can cause further messages before it returns. If a click handler forces a repaint,
  // the depth goes 1, 2, 1 and nothing is deleted when the paint returns; only the end of the
  // click brings it to 0 and lets the deletions run.
  ++Pending().depth;
  const LRESULT result = CWnd::WindowProc(message, wParam, lParam);
  --Pending().depth;
  // This object may be among the windows deleted now: nothing of it is used afterwards.
  DeletePendingWindows();
  return result;
}

// MFC calls this at the end of the last message, still inside WindowProc, so the depth is above
// zero and the owner is deleted only after that message has returned. After ForgetWindow or in the
// destructor the pointer is null and nothing is requested.
void CQELWinWindow::PostNcDestroy() {
  Window* owner = window;
  if (destroyed && owner) DeleteWindowLater(owner);
}

const char16_t* CQELWinWindow::ClassNameForType() const {
  return window && window->GetWindowType() == 1 ? kToolboxClassName : kNormalClassName;
}

bool CQELWinWindow::RegisterClassOnce(const char16_t* name, UINT style, HBRUSH background) {
  WNDCLASSEXW info{};
  info.cbSize = sizeof info;
  // The class outlives the window that first needed it, so later windows find it registered and
  // stop here.
  if (GetClassInfoExW(GetModuleHandleW(nullptr), name, &info)) return true;
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.style = style;
  // The class carries only the default procedure. MFC puts its own in front of it while a window
  // is created, and that is how messages reach WindowProc.
  windowClass.lpfnWndProc = &DefWindowProcW;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.hbrBackground = background;
  windowClass.lpszClassName = name;
  if (RegisterClassExW(&windowClass)) return true;
  AfxThrowResourceException();
  return false;
}

// Without a background brush the system paints nothing of its own before OnPaint fills the client
// area.
bool CQELWinWindow::RegisterNormalClass() { return RegisterClassOnce(kNormalClassName, kNormalClassStyle, nullptr); }

bool CQELWinWindow::RegisterToolboxClass() {
  return RegisterClassOnce(kToolboxClassName, kToolboxClassStyle, GetSysColorBrush(COLOR_BTNFACE + 1));
}

bool CQELWinWindow::PrepareClass() {
  // The type is the finished window's: only now, when a create operation runs, is it known.
  className = ClassNameForType();
  // This compares addresses, not text, which works because ClassNameForType returns one of these
  // two constants itself.
  return className == kToolboxClassName ? RegisterToolboxClass() : RegisterNormalClass();
}

bool CQELWinWindow::CreateChild(CWnd* parent, const RectInt& rect, std::int32_t id, bool visible) {
  if (!parent || m_hWnd || !PrepareClass()) return false;
  const RECT area{rect.left, rect.top, rect.right, rect.bottom};
  // CWnd::Create adds the child style by itself. OnNcHitTest later reads that style to tell a
  // docked window from a floating one.
  return CWnd::Create(className, u"", visible ? WS_VISIBLE : 0, area, parent, static_cast<UINT>(id)) != FALSE;
}

bool CQELWinWindow::CreateTopLevel(String title, const RectInt& rect, bool fixedFrame) {
  if (m_hWnd || !PrepareClass() || !window) return false;
  // Equal limits in both directions leave nothing to resize, so such a window gets the same style
  // as one asked for with a fixed frame.
  const bool fixedSize = window->GetMinWidth() == window->GetMaxWidth() &&
                         window->GetMinHeight() == window->GetMaxHeight();
  const DWORD style = (fixedFrame || fixedSize ? kTopLevelStyle : kTopLevelMinimizeStyle) | WS_VISIBLE;
  CWnd* mainFrame = GetWindowServices().GetMainFrameWindow();
  // For a top-level window the handle passed as parent is the owner: the window stays above the
  // main frame and is hidden when that is minimized.
  if (!CWnd::CreateEx(0, className, title.GetText(), style, rect.left, rect.top, rect.right - rect.left,
                      rect.bottom - rect.top, mainFrame ? mainFrame->m_hWnd : nullptr, nullptr)) {
    return false;
  }
  RECT outer{};
  RECT client{};
  CWnd::GetWindowRect(&outer);
  CWnd::GetClientRect(&client);
  // The rectangle gives the wanted client size, but the border is known only once the window
  // exists. If 400 x 300 was asked for and the client area came out as 384 x 261, the border is 16
  // x 39 and the window grows to 416 x 339.
  const int width = (rect.right - rect.left) + (Width(outer) - Width(client));
  const int height = (rect.bottom - rect.top) + (Height(outer) - Height(client));
  SetWindowPos(nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  if (HICON icon = GetWindowServices().GetLargeIcon()) SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
  return true;
}

bool CQELWinWindow::CreatePopup(String title, const RectInt& rect) {
  if (m_hWnd || !PrepareClass()) return false;
  // The pop-up has no owner and is created hidden, so it appears only after Show.
  return CWnd::CreateEx(kPopupExStyle, className, title.GetText(), WS_POPUP, rect.left, rect.top,
                        rect.right - rect.left, rect.bottom - rect.top, nullptr, nullptr) != FALSE;
}

int CQELWinWindow::RunModalLoop(DWORD) {
  CWnd* owner = CWnd::GetSafeOwner(nullptr);
  // An owner that is already disabled is refused, because the end of this run enables it without
  // asking what its state was before.
  if (!m_hWnd || !owner || !owner->m_hWnd || !owner->IsWindowEnabled()) return kModalCancelled;
  HWND ownerWindow = owner->m_hWnd;
  // The owner is disabled before the loop starts, so that no input reaches it during the run.
  owner->EnableWindow(FALSE);
  // While this is set, OnClose ends the loop instead of letting the window be destroyed.
  modal = true;
  if (window) window->OnModalStart();
  CWnd::SetFocus();
  RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  // When the run is started from a message handler, that message keeps the depth above zero, so
  // deletions requested during the loop wait until after it.
  const int result = CWnd::RunModalLoop(0);
  modal = false;
  // The owner may have gone while the loop ran; only its handle is trusted.
  if (IsWindow(ownerWindow)) {
    ::EnableWindow(ownerWindow, TRUE);
    ::SetFocus(ownerWindow);
  }
  return result;
}

void CQELWinWindow::EndModalLoop(int result) { CWnd::EndModalLoop(result); }

std::uint32_t CQELWinWindow::GetSchemeColor(std::int32_t key) const {
  // A COLORREF holds red in its lowest byte, so this is pure red; it remains the answer when the
  // service leaves the value untouched.
  std::uint32_t colorRef = 0x0000FF;
  GetWindowServices().GetSchemeColor(key, colorRef);
  return colorRef;
}

void CQELWinWindow::Show(bool show) {
  if (m_hWnd) ShowWindow(show ? SW_SHOW : SW_HIDE);
}

void CQELWinWindow::MoveTo(const PointInt& point) {
  if (m_hWnd) SetWindowPos(nullptr, point.x, point.y, 0, 0, kMoveFlags);
}

void CQELWinWindow::SetSize(const SizeInt& size) {
  if (m_hWnd) SetWindowPos(nullptr, 0, 0, size.cx, size.cy, kSizeFlags);
}

void CQELWinWindow::SetRect(const RectInt& rect) {
  if (m_hWnd) SetWindowPos(nullptr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, kRectFlags);
}

// Without a native window the result is the empty rectangle at 0, 0, which callers cannot tell
// from a real empty one.
RectInt CQELWinWindow::GetNativeWindowRect() const {
  RECT rect{};
  if (m_hWnd) CWnd::GetWindowRect(&rect);
  return ToRect(rect);
}

RectInt CQELWinWindow::GetNativeClientRect() const {
  RECT rect{};
  if (m_hWnd) CWnd::GetClientRect(&rect);
  return ToRect(rect);
}

void CQELWinWindow::RedrawNow() {
  if (m_hWnd) RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

bool CQELWinWindow::IsUnderPoint(const PointInt& screenPoint) const {
  if (!m_hWnd) return false;
  const POINT screen{screenPoint.x, screenPoint.y};
  HWND current = WindowFromPoint(screen);
  // WindowFromPoint passes over disabled windows, so the walk goes on down through the children,
  // which here may be disabled but not hidden. The point is converted again at each level, because
  // the child search expects coordinates of the window being searched. It ends when that window
  // answers with itself or with nothing.
  while (current) {
    POINT local = screen;
    ::ScreenToClient(current, &local);
    HWND child = ChildWindowFromPointEx(current, local, CWP_SKIPINVISIBLE);
    if (!child || child == current) break;
    current = child;
  }
  return current == m_hWnd;
}

void CQELWinWindow::SetCursorById(std::int32_t id) {
  // Ids outside the table (callers pass -1 for the default pointer) show the pointer.
  HCURSOR cursor = GetTableCursor(id >= 0 && id < kCursorCount ? id : 0);
  if (::GetCursor() != cursor) ::SetCursor(cursor);
}

PointInt CQELWinWindow::GetCursorPos() const {
  POINT point{};
  ::GetCursorPos(&point);
  return PointInt{point.x, point.y};
}

void CQELWinWindow::SetCursorPos(const PointInt& screenPoint) { ::SetCursorPos(screenPoint.x, screenPoint.y); }

void CQELWinWindow::ShowCursor() {
  // The system keeps a counter and shows the pointer while it is zero or more. From -3 the calls
  // return -2, -1 and 0, so the third one ends the loop, however many hides came before.
  while (::ShowCursor(TRUE) < 0) {
  }
}

void CQELWinWindow::HideCursor() {
  // The reverse: from 2 the calls return 1, 0 and -1, and the pointer is gone after the third.
  while (::ShowCursor(FALSE) >= 0) {
  }
}

void CQELWinWindow::SetCapture() {
  if (m_hWnd) CWnd::SetCapture();
}

// This is true when any window of the calling thread holds the capture, not just this one.
bool CQELWinWindow::HasCapture() const { return ::GetCapture() != nullptr; }

void CQELWinWindow::ReleaseCapture() { ::ReleaseCapture(); }

void CQELWinWindow::SetFocus() {
  if (m_hWnd) CWnd::SetFocus();
}

void CQELWinWindow::AddTimer(WindowTimer* record, std::int32_t mode, std::int32_t milliseconds,
                             WindowTimerCallback callback) {
  if (!record) return;
  record->mode = mode;
  record->callback = callback;
  record->fireCount = 0;
  // Ids count up and are not handed out again by this host. The id must be set before the record
  // is added, because the list keeps its own copy and OnTimer finds that copy by the id.
  record->timerId = nextTimerId++;
  timers.Add(*record);
  if (m_hWnd) CWnd::SetTimer(static_cast<UINT_PTR>(record->timerId), static_cast<UINT>(milliseconds), nullptr);
}

void CQELWinWindow::SetTimer(WindowTimer* record, std::int32_t mode, std::int32_t milliseconds,
                             WindowTimerCallback callback) {
  if (!record) return;
  // A record whose timer is still listed restarts under its old id, and Windows then replaces the
  // running interval instead of adding a timer. The list entry and the caller's record are
  // separate copies, so both are reset.
  const std::int32_t index = FindTimerIndex(record->timerId);
  if (index < 0) {
    AddTimer(record, mode, milliseconds, callback);
    return;
  }
  WindowTimer& entry = timers[index];
  entry.callback = callback;
  entry.mode = mode;
  entry.fireCount = 0;
  record->callback = callback;
  record->mode = mode;
  record->fireCount = 0;
  if (entry.timerId > 0 && m_hWnd) {
    CWnd::SetTimer(static_cast<UINT_PTR>(entry.timerId), static_cast<UINT>(milliseconds), nullptr);
  }
}

void CQELWinWindow::KillTimer(WindowTimer* record) {
  if (!record) return;
  // The record keeps its old id. A second stop finds no entry and does nothing, and a later
  // SetTimer adds the record as a new timer.
  const std::int32_t index = FindTimerIndex(record->timerId);
  if (index < 0) return;
  const std::int32_t id = timers[index].timerId;
  if (id > 0 && m_hWnd) CWnd::KillTimer(static_cast<UINT_PTR>(id));
  // A stopped timer leaves the list, so that windows restarting their hover timer on every
  // move keep it bounded.
  timers.RemoveAt(index);
}

// Returns the timer's id, not its place in the list, or -1 when the record has no entry.
std::int32_t CQELWinWindow::FindTimer(const WindowTimer* record) const {
  if (!record) return -1;
  const std::int32_t index = FindTimerIndex(record->timerId);
  return index < 0 ? -1 : timers[index].timerId;
}

std::int32_t CQELWinWindow::FindTimerIndex(std::int32_t timerId) const {
  if (timerId == WindowTimer::kNotRunning) return -1;
  for (std::int32_t i = 0; i < timers.GetCount(); ++i) {
    if (timers[i].timerId == timerId) return i;
  }
  return -1;
}

DrawContext* CQELWinWindow::CreateDrawContext() {
  if (!m_hWnd) return nullptr;
  auto* paint = new (std::nothrow) CPaintDC(this);
  if (!paint) return nullptr;
  auto* context = new (std::nothrow) QELWinDrawContext(paint, true);
  // The paint DC begins painting when it is constructed and ends it when deleted, so it must not
  // be left over when no context takes it.
  if (!context) delete paint;
  return context;
}

void CQELWinWindow::CaptureForDockPreview(CDC* paint) {
  const std::int32_t generation = GetWindowServices().GetDockingGeneration();
  // Reading every pixel is slow, so a docked window is captured once per docking generation, not
  // at each paint.
  if (!paint || !window || !window->IsDocked() || window->GetPreviewGeneration() == generation) return;
  RECT client{};
  CWnd::GetClientRect(&client);
  const std::int32_t width = Width(client);
  const std::int32_t height = Height(client);
  std::unique_ptr<Bitmap> picture(width > 0 && height > 0 ? Bitmap::CreateNew(RGBA8, width, height) : nullptr);
  if (!picture || !picture->GetPixels()) return;
  std::uint8_t* pixels = picture->GetPixels();
  // The paint DC draws into this window's own surface, so reading it back needs no screen.
  for (std::int32_t y = 0; y < height; ++y) {
    for (std::int32_t x = 0; x < width; ++x) {
      const COLORREF color = paint->GetPixel(x, y);
      // Rows follow each other without padding, four bytes per pixel: with a width of 100, x 3 and
      // y 2 give (200 + 3) * 4 = 812. A color of 0x00112233 is stored as 0x33, 0x22, 0x11 and an
      // opaque alpha, since GetPixel returns none.
      std::uint8_t* pixel = pixels + (static_cast<std::size_t>(y) * width + x) * 4;
      pixel[0] = static_cast<std::uint8_t>(color & 0xFF);
      pixel[1] = static_cast<std::uint8_t>((color >> 8) & 0xFF);
      pixel[2] = static_cast<std::uint8_t>((color >> 16) & 0xFF);
      pixel[3] = 255;
    }
  }
  window->BuildDragPreviewFrom(*picture);
  // Recorded only after the preview was built, so a capture that failed is tried again at the next
  // paint.
  window->SetPreviewGeneration(generation);
}

void CQELWinWindow::DeleteBackBuffer() {
  delete backBuffer;
  // OnPaint takes the null as the sign to create a buffer of the current client size.
  backBuffer = nullptr;
}

void CQELWinWindow::ForwardMouse(void (Window::*handler)(std::int32_t, const PointInt&), UINT flags, CPoint point) {
  // The point is in client coordinates here. The message ends with this call and is not passed on
  // to the default handling.
  if (window) (window->*handler)(ConvertMouseKeyFlags(flags), ToPoint(point));
}

void CQELWinWindow::OnLButtonUp(UINT flags, CPoint point) { ForwardMouse(&Window::OnMouseLButtonUp, flags, point); }
void CQELWinWindow::OnLButtonDown(UINT flags, CPoint point) { ForwardMouse(&Window::OnMouseLButtonDown, flags, point); }
void CQELWinWindow::OnLButtonDblClk(UINT flags, CPoint point) { ForwardMouse(&Window::OnMouseLButtonDouble, flags, point); }
void CQELWinWindow::OnMButtonUp(UINT flags, CPoint point) { ForwardMouse(&Window::OnMouseMButtonUp, flags, point); }
void CQELWinWindow::OnMButtonDown(UINT flags, CPoint point) { ForwardMouse(&Window::OnMouseMButtonDown, flags, point); }
void CQELWinWindow::OnMButtonDblClk(UINT flags, CPoint point) { ForwardMouse(&Window::OnMouseMButtonDouble, flags, point); }
void CQELWinWindow::OnRButtonUp(UINT flags, CPoint point) { ForwardMouse(&Window::OnMouseRButtonUp, flags, point); }
void CQELWinWindow::OnRButtonDown(UINT flags, CPoint point) { ForwardMouse(&Window::OnMouseRButtonDown, flags, point); }
void CQELWinWindow::OnRButtonDblClk(UINT flags, CPoint point) { ForwardMouse(&Window::OnMouseRButtonDouble, flags, point); }
void CQELWinWindow::OnMouseMove(UINT flags, CPoint point) { ForwardMouse(&Window::OnMouseMove, flags, point); }

BOOL CQELWinWindow::OnMouseWheel(UINT flags, short delta, CPoint point) {
  // Unlike the other mouse messages, the wheel message carries screen coordinates, and they are
  // handed on unconverted.
  if (window) window->OnMouseWheel(ConvertMouseKeyFlags(flags), ToPoint(point), delta);
  return TRUE;
}

void CQELWinWindow::OnPaint() {
  // This comes before every early return: constructing the paint DC marks the area as painted, and
  // without that Windows would keep sending paint messages.
  CPaintDC paint(this);
  if (!window) return;
  if (paintingSuppressed) {
    // A viewport shows what another renderer presented into it: when the system lost that
    // picture, the control it belongs to draws it again.
    if (Control* control = window->GetExclusiveControl()) control->Redraw();
    return;
  }
  RECT client{};
  CWnd::GetClientRect(&client);
  if (Width(client) <= 0 || Height(client) <= 0) return;
  if (!backBuffer) {
    backBuffer = new (std::nothrow) CBitmap;
    // The bitmap is made to match the paint DC, because a fresh memory DC is monochrome and would
    // give a monochrome bitmap.
    if (backBuffer && !backBuffer->CreateCompatibleBitmap(&paint, Width(client), Height(client))) DeleteBackBuffer();
  }
  if (!backBuffer) return;
  CDC memory;
  if (!memory.CreateCompatibleDC(&paint)) return;
  CBitmap* previous = memory.SelectObject(backBuffer);
  {
    // The inner block ends the context before the bitmap it draws into is taken out of the memory
    // DC.
    QELWinDrawContext context(&paint, &memory);
    const DrawContext::TextState state = context.GetTextState();
    window->OnPaint(context, RectInt{client.left, client.top, client.right, client.bottom});
    context.SetTextState(state);
    paint.BitBlt(0, 0, Width(client), Height(client), &memory, 0, 0, SRCCOPY);
    // The capture reads back from the paint DC, so it must follow the copy of the finished
    // picture.
    if (GetWindowServices().IsDockingActive()) CaptureForDockPreview(&paint);
  }
  // The old bitmap goes back in so that the buffer is free when the memory DC ends and can be
  // selected again at the next paint.
  memory.SelectObject(previous);
}

// Answering that the background is erased avoids a flash before OnPaint copies the whole client
// area.
BOOL CQELWinWindow::OnEraseBkgnd(CDC*) { return TRUE; }

void CQELWinWindow::OnSetFocus(CWnd*) {
  if (window) window->OnFocusGot();
  Default();
}

void CQELWinWindow::OnKillFocus(CWnd* next) {
  if (next == this) return;
  if (window) window->OnFocusLost();
  Default();
}

void CQELWinWindow::OnCaptureChanged(CWnd* gaining) {
  // Setting the capture again on the same window is no loss. Releasing it gives a null gaining
  // window, so the toolkit window is also told when the host itself let go.
  if (gaining != this && window) window->OnCaptureLost();
  Default();
}

void CQELWinWindow::OnTimer(UINT_PTR id) {
  const auto timerId = static_cast<std::int32_t>(id);
  for (std::int32_t i = 0; i < timers.GetCount(); ++i) {
    if (timers[i].timerId != timerId) continue;
    // A native timer keeps ticking until it is killed. One that is not repeating therefore stays
    // listed after its first call, and its later ticks are ignored here.
    if (timers[i].mode != WindowTimer::kRepeating && timers[i].fireCount > 0) continue;
    // The handler may start and stop timers: it sees a copy, and the count goes to the
    // entry if it is still there.
    WindowTimer entry = timers[i];
    if (!window) return;
    if (entry.callback) {
      entry.callback(window, &entry, entry.fireCount);
    } else {
      window->OnTimer(&entry, entry.fireCount);
    }
    // The handler may have removed entries, so the old index could now mean another timer. The
    // entry is looked up again by id, and a timer stopped by its own handler ends the search.
    const std::int32_t index = FindTimerIndex(timerId);
    if (index < 0) return;
    ++timers[index].fireCount;
    i = index;
  }
}

void CQELWinWindow::OnSize(UINT, int width, int height) {
  // The old buffer has the wrong size now. It goes first, and the redraw comes last, so that the
  // immediate paint shows the new layout in a buffer that fits.
  DeleteBackBuffer();
  if (window) window->OnSize(width, height);
  RedrawNow();
}

void CQELWinWindow::OnSizing(UINT edge, RECT* proposed) {
  if (!proposed || !window) return;
  RECT outer{};
  RECT client{};
  CWnd::GetWindowRect(&outer);
  CWnd::GetClientRect(&client);
  const int borderWidth = Width(outer) - Width(client);
  const int borderHeight = Height(outer) - Height(client);
  // The proposed rectangle includes the border while the window's limits are client sizes, with -1
  // for no limit. A minimum of 200 with a border of 16 becomes 216; no maximum becomes 16384 + 16
  // = 16400.
  const int minWidth = borderWidth + (window->GetMinWidth() == -1 ? 0 : window->GetMinWidth());
  const int maxWidth = borderWidth + (window->GetMaxWidth() == -1 ? kNoMaximum : window->GetMaxWidth());
  const int minHeight = borderHeight + (window->GetMinHeight() == -1 ? 0 : window->GetMinHeight());
  const int maxHeight = borderHeight + (window->GetMaxHeight() == -1 ? kNoMaximum : window->GetMaxHeight());
  // A corner counts for two sides, so dragging it limits both the width and the height.
  const bool left = edge == WMSZ_LEFT || edge == WMSZ_TOPLEFT || edge == WMSZ_BOTTOMLEFT;
  const bool right = edge == WMSZ_RIGHT || edge == WMSZ_TOPRIGHT || edge == WMSZ_BOTTOMRIGHT;
  const bool top = edge == WMSZ_TOP || edge == WMSZ_TOPLEFT || edge == WMSZ_TOPRIGHT;
  const bool bottom = edge == WMSZ_BOTTOM || edge == WMSZ_BOTTOMLEFT || edge == WMSZ_BOTTOMRIGHT;
  if (left) LimitLow(proposed->left, proposed->right, minWidth, maxWidth);
  if (right) LimitHigh(proposed->left, proposed->right, minWidth, maxWidth);
  if (top) LimitLow(proposed->top, proposed->bottom, minHeight, maxHeight);
  if (bottom) LimitHigh(proposed->top, proposed->bottom, minHeight, maxHeight);
  // The client size goes first, then the outer size with the height before the width. An outer 516
  // x 339 with a border of 16 x 39 is passed as 500, 300, 339, 516.
  window->OnSizing(Width(*proposed) - borderWidth, Height(*proposed) - borderHeight, Height(*proposed),
                   Width(*proposed));
  Invalidate(TRUE);
}

void CQELWinWindow::OnEnterSizeMove() {
  if (window) window->OnEnterSizeMove();
}

void CQELWinWindow::OnExitSizeMove() {
  if (window) window->OnExitSizeMove();
}

// The empty handler keeps the message from the default handling, which would give the activated
// window the focus.
void CQELWinWindow::OnActivate(UINT, CWnd*, BOOL) {}

LRESULT CQELWinWindow::OnNcHitTest(CPoint screenPoint) {
  const LRESULT area = Default();
  // A docked window stays in its layout: only a floating one is moved by its drag rectangle.
  if (area != HTCLIENT || !window || !window->IsDraggable() || (GetStyle() & WS_CHILD)) return area;
  POINT point{screenPoint.x, screenPoint.y};
  ScreenToClient(&point);
  const RectInt& drag = window->GetDragRect();
  // The right and bottom edges are outside, so a rectangle from 0 to 20 covers the points 0 to 19.
  const bool inside = point.x >= drag.left && point.x < drag.right && point.y >= drag.top && point.y < drag.bottom;
  // Windows moves a window dragged by its caption. Button presses in this area arrive as caption
  // messages, so OnLButtonDown does not see them.
  return inside ? HTCAPTION : HTCLIENT;
}

void CQELWinWindow::OnClose() {
  // The window may refuse first, and this holds for a modal run too.
  if (window && !window->CanClose()) return;
  if (modal) {
    EndModalLoop(kModalCancelled);
    return;
  }
  CWnd* mainFrame = GetWindowServices().GetMainFrameWindow();
  // The focus moves to the main frame before the default handling destroys this window, so that it
  // does not fall to whichever window the system picks.
  if (mainFrame && mainFrame->m_hWnd) mainFrame->SetFocus();
  Default();
}

void CQELWinWindow::OnDestroy() {
  // The window goes once the native window's last message has been handled.
  destroyed = true;
}

}  // namespace QEL
