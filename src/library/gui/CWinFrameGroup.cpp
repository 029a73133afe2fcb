/*
 * Gives layout frames a native window that turns mouse input on their splitter bars into layout
 * changes. The shared base receives the window messages: while docking is active the mouse goes to
 * the docking services, otherwise presses and moves go to BeginDrag and DragTo of the group or
 * quad version. A drag takes the mouse capture, applies pointer movement as differences from the
 * last position, and ends on button release or loss of focus. OnSize stores the client size that
 * later drags lay out with. Once the frame pointer is cleared, the handlers still run but leave
 * the frame alone.
 */
#include "library/gui/CWinFrameGroup.h"

#include "library/gui/FrameGroup.h"
#include "library/gui/FrameQuad.h"
#include "library/gui/QELWinDrawContext.h"
#include "library/gui/WindowServices.h"
#include "platform/mfc/Dc.h"

namespace QEL {

namespace {

// Registers the class once per module: a later window of the same name finds it through
// GetClassInfoExW and returns early. Failure leaves by the MFC resource exception, not by the
// return value.
bool RegisterSplitterClass(const char16_t* name) {
  WNDCLASSEXW info{};
  info.cbSize = sizeof info;
  if (GetClassInfoExW(GetModuleHandleW(nullptr), name, &info)) return true;
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  // Without CS_DBLCLKS the window would get no double-click messages, and OnLButtonDblClk would
  // not run.
  windowClass.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
  windowClass.lpfnWndProc = &DefWindowProcW;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(IDC_ARROW));
  windowClass.lpszClassName = name;
  if (RegisterClassExW(&windowClass)) return true;
  AfxThrowResourceException();
  return false;
}

// All four edges count as inside, so a bar from x = 100 to 104 is hit at 5 pixel columns, 100 and
// 104 included.
bool Inside(const RectInt& rect, const PointInt& point) {
  return point.x >= rect.left && point.x <= rect.right && point.y >= rect.top && point.y <= rect.bottom;
}

// Falls back to the main frame window when the frame is null, has no parent, or its parent has no
// native window yet.
CWnd* ParentWindowOf(const Frame* frame) {
  Frame* parent = frame ? frame->GetParentFrame() : nullptr;
  if (parent && parent->GetNativeWindow()) return parent->GetNativeWindow();
  return GetWindowServices().GetMainFrameWindow();
}

}  // namespace

BEGIN_MESSAGE_MAP(CWinFrameSplitter, CWnd)
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONDBLCLK()
  ON_WM_LBUTTONUP()
  ON_WM_RBUTTONDOWN()
  ON_WM_MOUSEMOVE()
  ON_WM_KILLFOCUS()
  ON_WM_ERASEBKGND()
  ON_WM_SIZE()
  ON_WM_PAINT()
END_MESSAGE_MAP()

CWinFrameSplitter::CWinFrameSplitter(Frame*, const char16_t* name) : className(name) {
  arrowCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(IDC_ARROW));
  westEastCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(IDC_SIZEWE));
  northSouthCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(IDC_SIZENS));
  moveCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(IDC_SIZEALL));
  RegisterSplitterClass(className);
}

CWinFrameSplitter::~CWinFrameSplitter() {
  if (m_hWnd) DestroyWindow();
  for (HCURSOR cursor : {arrowCursor, westEastCursor, northSouthCursor, moveCursor}) {
    if (cursor) DestroyCursor(cursor);
  }
}

bool CWinFrameSplitter::CreateUnder(CWnd* parentWindow) {
  // A second call replaces the window, so moving to another parent means creating it anew; the old
  // one is gone even if the new parent is refused.
  if (m_hWnd) DestroyWindow();
  if (!parentWindow || !parentWindow->m_hWnd) return false;
  return Create(className, u"", WS_VISIBLE | WS_CLIPCHILDREN, CRect(0, 0, 512, 512), parentWindow, 0) != FALSE;
}

void CWinFrameSplitter::PlaceFrame() {
  Frame* frame = GetFrame();
  if (!frame || !m_hWnd) return;
  RECT screen{};
  GetWindowRect(&screen);
  RECT client{};
  GetClientRect(&client);
  width = client.right - client.left;
  height = client.bottom - client.top;
  frame->SetPlacement(PointInt{screen.left, screen.top}, RectInt{0, 0, width, height});
}

SizeInt CWinFrameSplitter::GetClientSize() const {
  if (!m_hWnd) return SizeInt{};
  RECT client{};
  GetClientRect(&client);
  return SizeInt{client.right - client.left, client.bottom - client.top};
}

void CWinFrameSplitter::MoveTo(const RectInt& rect) {
  if (!m_hWnd) return;
  const SizeInt before = GetClientSize();
  SetWindowPos(nullptr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
               SWP_NOZORDER | SWP_NOACTIVATE);
  const SizeInt after = GetClientSize();
  // A changed size has already reached the frame through OnSize during SetWindowPos. A pure move
  // sends no WM_SIZE, yet the frame's screen origin has to follow it.
  if (before.cx == after.cx && before.cy == after.cy) PlaceFrame();
}

void CWinFrameSplitter::RedrawNow() {
  if (m_hWnd) RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

void CWinFrameSplitter::EndSplitterDrag() {
  // Without a drag the capture is left alone, as this also runs on plain button releases and focus
  // changes.
  if (!dragging) return;
  dragging = false;
  ReleaseCapture();
}

void CWinFrameSplitter::OnLButtonDown(UINT, CPoint point) {
  if (GetWindowServices().IsDockingActive()) return;
  BeginDrag(PointInt{point.x, point.y});
}

// The second press of a quick pair arrives as a double click; treating it as a press lets it start
// a drag too.
void CWinFrameSplitter::OnLButtonDblClk(UINT flags, CPoint point) { OnLButtonDown(flags, point); }

void CWinFrameSplitter::OnLButtonUp(UINT, CPoint) {
  const WindowServices& services = GetWindowServices();
  if (services.IsDockingActive()) {
    services.DropDockedWindow();
    return;
  }
  EndSplitterDrag();
}

void CWinFrameSplitter::OnRButtonDown(UINT, CPoint) {
  const WindowServices& services = GetWindowServices();
  if (services.IsDockingActive()) services.EndDocking();
}

void CWinFrameSplitter::OnMouseMove(UINT, CPoint point) {
  const WindowServices& services = GetWindowServices();
  if (services.IsDockingActive()) {
    RECT screen{};
    GetWindowRect(&screen);
    // The mouse point is relative to the client area, so the window's screen origin is added: (10,
    // 5) in a window at (300, 200) looks up (310, 205).
    DockItem* item = services.FindDockItemAt(PointInt{point.x + screen.left, point.y + screen.top});
    // The main frame is redrawn only when the hovered item changes, not on every mouse move.
    if (item != services.GetCurrentDockItem()) {
      services.SetCurrentDockItem(item);
      RedrawMainFrameNow();
    }
    return;
  }
  DragTo(PointInt{point.x, point.y});
}

void CWinFrameSplitter::OnKillFocus(CWnd* next) {
  CWnd::OnKillFocus(next);
  AbandonDrag();
}

// Reports the background as erased without drawing it, which avoids a flash before OnPaint.
BOOL CWinFrameSplitter::OnEraseBkgnd(CDC*) { return TRUE; }

void CWinFrameSplitter::OnSize(UINT, int cx, int cy) {
  // Stored before the frame check, so the size stays current even when the frame has been
  // forgotten.
  width = cx;
  height = cy;
  Frame* frame = GetFrame();
  if (!frame) return;
  RECT screen{};
  GetWindowRect(&screen);
  frame->SetPlacement(PointInt{screen.left, screen.top}, RectInt{0, 0, cx, cy});
}

void CWinFrameSplitter::OnPaint() {
  // Must be constructed before the early return: it validates the update region, and without that
  // Windows would keep sending WM_PAINT.
  CPaintDC paint(this);
  Frame* frame = GetFrame();
  if (!frame) return;
  QELWinDrawContext context(&paint, &paint);
  frame->Paint(context);
  if (GetWindowServices().IsDockingActive()) PrepareDragPreview();
}

// The window is created in this body and not in the base constructor, because messages sent during
// creation call GetFrame, which is pure virtual in the base and needs the pointer set.
CWinFrameGroup::CWinFrameGroup(FrameGroup* owner) : CWinFrameSplitter(owner, u"CWinFrameGroup"), group(owner) {
  CreateUnder(ParentWindowOf(owner));
}

Frame* CWinFrameGroup::GetFrame() const { return group; }

void CWinFrameGroup::BeginDrag(const PointInt& point) {
  if (!group) return;
  // The last item is left out because a bar is dragged between an item and the one after it; 3
  // items give the indices 0 and 1.
  for (std::int32_t i = 0; i + 1 < group->GetItemCount(); ++i) {
    const FrameGroup::Item& item = group->GetItem(i);
    if (!item.draggable || !Inside(item.splitter, point)) continue;
    dragging = true;
    dragIndex = i;
    lastX = point.x;
    lastY = point.y;
    SetCapture();
    SetCursor(group->IsRow() ? westEastCursor : northSouthCursor);
    return;
  }
}

void CWinFrameGroup::DragTo(const PointInt& point) {
  if (!group) return;
  if (dragging) {
    if (point.x == lastX && point.y == lastY) return;
    const std::int32_t delta = group->IsRow() ? point.x - lastX : point.y - lastY;
    // The layout gets only the step since the last move: in a row, a pointer going from x = 200 to
    // 207 passes 7 for the bar at dragIndex.
    if (delta != 0) group->Layout(width, height, dragIndex, delta);
    lastX = point.x;
    lastY = point.y;
    return;
  }
  SetCursor(arrowCursor);
  for (std::int32_t i = 0; i < group->GetItemCount(); ++i) {
    const FrameGroup::Item& item = group->GetItem(i);
    if (item.draggable && Inside(item.splitter, point)) {
      SetCursor(group->IsRow() ? westEastCursor : northSouthCursor);
      return;
    }
  }
}

void CWinFrameGroup::AbandonDrag() {
  EndSplitterDrag();
  // Only this path resets the index; after a normal button release it keeps the last bar, so
  // IsDragging tells whether it is current.
  dragIndex = -1;
}

void CWinFrameGroup::PrepareDragPreview() {
  const std::int32_t generation = GetWindowServices().GetDockingGeneration();
  // OnPaint calls this on every paint while docking, so the generation stamp limits the preview to
  // one build per docking generation.
  if (!group || group->GetPreviewGeneration() == generation) return;
  group->BuildDragPreview();
  group->SetPreviewGeneration(generation);
}

CWinFrameQuad::CWinFrameQuad(FrameQuad* owner) : CWinFrameSplitter(owner, u"CWinFrameQuad"), quad(owner) {
  CreateUnder(ParentWindowOf(owner));
}

Frame* CWinFrameQuad::GetFrame() const { return quad; }

void CWinFrameQuad::BeginDrag(const PointInt& point) {
  if (!quad) return;
  // The centre handle is tested before the bars, so where they overlap it wins and both splits
  // move together.
  if (Inside(quad->GetCentreHandle(), point)) {
    draggingHorizontal = draggingVertical = true;
    dragSplitY = quad->GetSplitY();
    dragSplitX = quad->GetSplitX();
    SetCursor(moveCursor);
  } else if (Inside(quad->GetHorizontalBar(), point)) {
    draggingHorizontal = true;
    dragSplitY = quad->GetSplitY();
    SetCursor(northSouthCursor);
  } else if (Inside(quad->GetVerticalBar(), point)) {
    draggingVertical = true;
    dragSplitX = quad->GetSplitX();
    SetCursor(westEastCursor);
  } else {
    return;
  }
  dragging = true;
  lastX = point.x;
  lastY = point.y;
  SetCapture();
}

void CWinFrameQuad::DragTo(const PointInt& point) {
  if (!quad) return;
  if (dragging) {
    if (point.x == lastX && point.y == lastY) return;
    std::int32_t splitX = quad->GetSplitX();
    std::int32_t splitY = quad->GetSplitY();
    if (draggingHorizontal) {
      // Movement adds up in the drag's own copy instead of a value read back from the quad. From
      // 300, pointer steps of +5 and -2 ask for 305 and then 303, whatever SetSplit stored in
      // between.
      dragSplitY += point.y - lastY;
      splitY = dragSplitY;
    }
    if (draggingVertical) {
      dragSplitX += point.x - lastX;
      splitX = dragSplitX;
    }
    // The axis that is not being dragged is passed back with its current value.
    quad->SetSplit(splitX, splitY);
    quad->Layout(width, height, 0);
    lastX = point.x;
    lastY = point.y;
    return;
  }
  SetCursor(arrowCursor);
  if (Inside(quad->GetCentreHandle(), point)) {
    SetCursor(moveCursor);
  } else if (Inside(quad->GetHorizontalBar(), point)) {
    SetCursor(northSouthCursor);
  } else if (Inside(quad->GetVerticalBar(), point)) {
    SetCursor(westEastCursor);
  }
}

// The bar flags are cleared even when no drag is running, since the base returns early then.
// AbandonDrag gets here through the virtual call, so losing focus clears them as well.
void CWinFrameQuad::EndSplitterDrag() {
  draggingHorizontal = draggingVertical = false;
  CWinFrameSplitter::EndSplitterDrag();
}

}  // namespace QEL
