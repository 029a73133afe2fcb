/*
 * Runs the program's main window: it builds a tree of layout frames, fills one item of it with one
 * to four views, and passes size, activation and close events on. OnCreate builds the first tree
 * through BuildLayout, which makes the columns and tool windows and then calls SetViewLayout for
 * the view area. SetViewLayout can later swap that area alone, with BuildViews making the frames.
 * Both rely on workRow and viewAreaItem, which are valid only while rootFrame exists and are reset
 * with it by DeleteLayout.
 */
#include "library/gui/MainFrame.h"

#include <new>
#include <string>

#include "library/core/Messages.h"
#include "library/core/ProgramServices.h"
#include "library/data/DataContainer.h"
#include "library/data/DocumentInterface.h"
#include "library/gui/CQELWinWindow.h"
#include "library/gui/FrameGroup.h"
#include "library/gui/FrameQuad.h"
#include "library/gui/LayoutWindows.h"
#include "library/gui/WindowMenu.h"
#include "library/gui/WindowServices.h"
#include "library/gui/WindowView.h"

namespace QEL {

namespace {

// The smallest width and height that dragging an edge can leave the window with; see OnSizing.
constexpr std::int32_t kMinimumSide = 120;

bool IsTableLayout(std::int32_t id) {
  switch (id) {
    case 0x3700:
    case 0x3710:
    case 0x3720:
    case 0x3721:
    case 0x3730:
    case 0x3731:
    case 0x3732:
    case 0x3733:
    case 0x3740:
    case 0x3741:
    case 0x3742:
    case 0x3743:
    case 0x3744:
    case 0x3745:
    case 0x3746:
      return true;
    default:
      return false;
  }
}

// The layout the toggle returns to: a multi-view layout, never the toggle itself.
std::int32_t MultiViewLayout(std::int32_t id) {
  return id != CQELWinMainFrame::kViewToggle && IsViewLayoutId(id) ? id : CQELWinMainFrame::kViewQuad;
}

HWND TopLevelOwner(HWND window) {
  if (!window) return nullptr;
  // GA_ROOTOWNER follows parents and owners, so a dialog owned by the main window answers the main
  // window.
  HWND owner = GetAncestor(window, GA_ROOTOWNER);
  return owner ? owner : window;
}

// A menu opens in a pop-up of its own without an owner; the activation it takes and gives
// back stays inside the program.
bool IsMenuPopup(HWND window) {
  // The permanent map only knows windows that already have an MFC object, so a foreign window
  // gives null, which the casts pass on as false.
  auto* native = dynamic_cast<CQELWinWindow*>(CWnd::FromHandlePermanent(window));
  return native && dynamic_cast<WindowMenu*>(native->GetWindow());
}

}  // namespace

// The message map keeps the address of this variable, not its value, so the message number can be
// filled in at run time.
UINT CQELWinMainFrame::spaceWareMessage = 0;

// The range already covers the table's ids except 0x3700 and 0x3710, so the table decides only for
// those two.
bool IsViewLayoutId(std::int32_t id) { return IsTableLayout(id) || (id >= 0x3711 && id <= 0x3746); }

IMPLEMENT_DYNCREATE(CQELWinMainFrame, CFrameWnd)

BEGIN_MESSAGE_MAP(CQELWinMainFrame, CFrameWnd)
  ON_WM_CREATE()
  ON_WM_CLOSE()
  ON_WM_DESTROY()
  ON_WM_SIZE()
  ON_WM_SIZING()
  ON_WM_KILLFOCUS()
  ON_WM_ERASEBKGND()
  ON_WM_ACTIVATE()
  ON_REGISTERED_MESSAGE(spaceWareMessage, &CQELWinMainFrame::OnSpaceWareMessage)
END_MESSAGE_MAP()

CQELWinMainFrame::CQELWinMainFrame() = default;

CQELWinMainFrame::~CQELWinMainFrame() { DeleteLayout(); }

BOOL CQELWinMainFrame::PreCreateWindow(CREATESTRUCTW& create) {
  if (!CFrameWnd::PreCreateWindow(create)) return FALSE;
  // Set after the base class has run, so any style bits it adds are replaced.
  create.style = kFrameStyle;
  return TRUE;
}

bool CQELWinMainFrame::CreateFrame(const String& title) {
  // WM_CREATE is handled inside this call, so OnCreate has already built the layout when it
  // succeeds.
  return Create(nullptr, title.GetText(), kFrameStyle, rectDefault, nullptr, nullptr) != FALSE;
}

void CQELWinMainFrame::SetTitle(const String& title) { SetWindowText(title.GetText()); }

String CQELWinMainFrame::GetTitle() const {
  if (!m_hWnd) return String();
  const int length = GetWindowTextLengthW(m_hWnd);
  // One character more than the title, for the terminating zero: a title of 4 characters needs a
  // buffer of 5, and copied is then 4.
  std::u16string text(static_cast<std::size_t>(length) + 1, u'\0');
  const int copied = GetWindowTextW(m_hWnd, text.data(), length + 1);
  return String::FromWide(text.data(), copied);
}

void CQELWinMainFrame::SetHandlers(CloseHandler close, Handler gone, void* context) {
  closeHandler = close;
  goneHandler = gone;
  handlerContext = context;
}

int CQELWinMainFrame::OnCreate(CREATESTRUCTW* create) {
  // Answering -1 makes Windows abandon the creation of the window, before any service has been
  // given it.
  if (CFrameWnd::OnCreate(create) == -1) return -1;
  const WindowServices& services = GetWindowServices();
  services.GiveEngineWindow(this);
  services.InitHeadset();
  services.OpenSpaceMouse(this);
  BuildLayout(0, 0, kViewQuad);
  // Started last, when the window tree already exists.
  services.StartBackgroundThreads();
  return 0;
}

void CQELWinMainFrame::DeleteLayout() {
  if (!rootFrame) return;
  // The windows are detached while the whole tree still stands; the global root is cleared before
  // the delete, so it never refers to a freed frame. workRow points into the same tree and must be
  // reset with it.
  rootFrame->DetachWindows();
  if (Frame::GetRootFrame() == rootFrame) Frame::SetRootFrame(nullptr);
  delete rootFrame;
  rootFrame = nullptr;
  workRow = nullptr;
  viewAreaItem = -1;
}

Frame* CQELWinMainFrame::GetViewAreaFrame() const {
  if (!workRow || viewAreaItem < 0 || viewAreaItem >= workRow->GetItemCount()) return nullptr;
  // Still null while the view area holds no frame.
  return workRow->GetItem(viewAreaItem).frame;
}

namespace {

// Depth first in layout order, the parent's children before their own children's.
template <typename Visit>
Window* FindWindowInTree(Frame* frame, const Visit& accept) {
  if (!frame) return nullptr;
  if (frame->GetKind() == Frame::kWindow) {
    auto* window = static_cast<Window*>(frame);
    return accept(window) ? window : nullptr;
  }
  if (frame->GetKind() == Frame::kQuad) {
    auto* quad = static_cast<FrameQuad*>(frame);
    // Cells run down the columns, so in the quad layout view 2 (cell 1) is visited before view 1
    // (cell 2).
    for (std::int32_t cell = 0; cell < 4; ++cell) {
      if (Window* found = FindWindowInTree(quad->GetCell(cell).frame, accept)) return found;
    }
    return nullptr;
  }
  // Every kind other than a window or a quad is taken to be a group, so a new kind of frame needs
  // its own branch above this cast.
  auto* group = static_cast<FrameGroup*>(frame);
  for (std::int32_t index = 0; index < group->GetItemCount(); ++index) {
    if (Window* found = FindWindowInTree(group->GetItem(index).frame, accept)) return found;
  }
  return nullptr;
}

}  // namespace

Window* CQELWinMainFrame::GetStartFocusWindow() const {
  auto isActiveView = [](Window* window) {
    auto* view = dynamic_cast<WindowView*>(window);
    return view && view->IsActive();
  };
  // An active view wins; otherwise the first window of the tree is taken, and an empty tree gives
  // null.
  if (Window* view = FindWindowInTree(rootFrame, isActiveView)) return view;
  return FindWindowInTree(rootFrame, [](Window*) { return true; });
}

void CQELWinMainFrame::BuildLayout(std::int32_t preset, std::int32_t active, std::int32_t layoutId) {
  const WindowServices& services = GetWindowServices();
  services.SetLayoutRebuilt();
  const bool rebuilt = rootFrame != nullptr;
  // Read before DeleteLayout frees the old root; the new tree is given this size at the end.
  const SizeInt oldSize = rebuilt ? rootFrame->GetSize() : SizeInt{};
  DeleteLayout();
  // The new view area shows no view yet, so a stored toggle makes it a single view again.
  singleView = false;
  // Presets come from scene files: an unknown one builds the first.
  if (preset < 0 || preset > 3) preset = 0;
  layoutPreset = preset;

  auto* root = new (std::nothrow) FrameGroup(nullptr, Frame::kRow);
  if (!root) return;
  rootFrame = root;
  Frame::SetRootFrame(root);
  // Hidden while it is built, so each window paints once at its laid-out size instead of
  // also at the size it was created with.
  CWnd* rootWindow = root->GetNativeWindow();
  if (rootWindow && rootWindow->m_hWnd) rootWindow->ShowWindow(SW_HIDE);
  auto* left = new (std::nothrow) FrameGroup(root, Frame::kColumn);
  auto* right = new (std::nothrow) FrameGroup(root, Frame::kColumn);
  auto* work = new (std::nothrow) FrameGroup(left, Frame::kRow);
  FrameGroup* animation = preset == 2 ? new (std::nothrow) FrameGroup(left, Frame::kRow) : nullptr;
  // None of the groups has been added to a parent yet, so each is deleted here by hand. workRow
  // stays null, which makes later calls of SetViewLayout return without doing anything.
  if (!left || !right || !work || (preset == 2 && !animation)) {
    delete left;
    delete right;
    delete work;
    delete animation;
    return;
  }
  root->AddItem(left, 0.75);
  root->AddItem(right, 0.25);
  workRow = work;

  left->AddItem(MakeLayoutWindow(0x900, left, 0), 0.0);
  left->AddItem(MakeLayoutWindow(0x910, left, 0), 0.0);
  if (preset != 3) left->AddItem(MakeLayoutWindow(0x920, left, 0), 0.0);
  // In preset 2 the work row's 0.6 and the animation row's 0.4 add up to 1.
  left->AddItem(work, preset == 0 ? 0.7 : preset == 1 ? 1.0 : 0.6);
  work->AddItem(MakeLayoutWindow(0x940, work, 1), 0.0);
  // An empty item reserves the place of the views. Its index is taken from the count right after
  // adding, so it does not depend on how many items came before it.
  work->AddItem(nullptr, 1.0);
  viewAreaItem = work->GetItemCount() - 1;
  if (preset != 1) left->AddItem(MakeLayoutWindow(0x930, left, 0), 0.0);
  if (preset == 2) {
    left->AddItem(animation, 0.4);
    animation->AddItem(MakeLayoutWindow(0x300, animation, 1), 0.8);
    animation->AddItem(MakeLayoutWindow(0x24, animation, 1), 0.2);
  } else if (preset != 1) {
    left->AddItem(MakeLayoutWindow(0x22, left, 0), 0.0);
  }
  // Preset 1 has three windows here with 0.2, 0.4 and 0.4, the others two with 0.4 and 0.6, so the
  // shares add up to 1 in both cases.
  right->AddItem(MakeLayoutWindow(0x20, right, 0), preset == 1 ? 0.2 : 0.4);
  if (preset == 1) right->AddItem(MakeLayoutWindow(0x24, right, 1), 0.4);
  right->AddItem(MakeLayoutWindow(0x21, right, 0), preset == 1 ? 0.4 : 0.6);

  // No relayout is asked for, because the limits and the rectangle are set for the whole tree just
  // below. On the first build there is no old size, and the rectangle comes from OnSize.
  SetViewLayout(active, layoutId, false);
  root->UpdateLimits();
  if (rebuilt) root->SetRect(RectInt{0, 0, oldSize.cx, oldSize.cy});
  if (rootWindow && rootWindow->m_hWnd) {
    // SW_SHOWNA shows the tree without activating it, so a rebuild does not take the activation
    // from another window.
    rootWindow->ShowWindow(SW_SHOWNA);
    rootWindow->RedrawWindow(nullptr, nullptr, RDW_UPDATENOW);
  }
}

void CQELWinMainFrame::SetViewLayouts(std::int32_t multiViewLayout, std::int32_t active) {
  // Only remembers the values and builds nothing. The layout stored here is the one a later toggle
  // returns to from the single view.
  viewLayout = MultiViewLayout(multiViewLayout);
  activeView = active >= 0 && active <= 3 ? active : 0;
}

void CQELWinMainFrame::WriteDocument(std::int32_t attribute, std::int32_t value) const {
  Document* document = Services().GetCurrentDocument();
  DataContainer* attributes = document ? document->GetAttributes() : nullptr;
  // Without a current document or its attributes the value is silently not recorded.
  if (attributes) attributes->SetInt32(attribute, value);
}

void CQELWinMainFrame::SetViewLayout(std::int32_t active, std::int32_t layoutId, bool relayout) {
  // Both come from scene files: an unknown view is the first, an unknown layout the quad.
  if (active < 0 || active > 3) active = 0;
  if (!IsViewLayoutId(layoutId)) layoutId = kViewQuad;
  if (!workRow || viewAreaItem < 0 || viewAreaItem >= workRow->GetItemCount()) return;
  // Runs at most twice. A toggle out of the single view replaces layoutId with a multi-view
  // layout, which is never the toggle, so the second pass finds the area already empty and breaks
  // out.
  for (;;) {
    GetWindowServices().SetLayoutRebuilt();
    FrameGroup::Item& area = workRow->GetItem(viewAreaItem);
    if (Frame* old = area.frame) {
      // The item lets go of the old frame before it is detached and deleted, so the tree holds no
      // pointer to it meanwhile.
      area.frame = nullptr;
      old->DetachWindows();
      Frame::DeleteFrame(old);
    }
    if (layoutId != kViewToggle) break;
    if (singleView) {
      singleView = false;
      layoutId = MultiViewLayout(viewLayout);
      continue;
    }
    // viewLayout is left alone on this path, so the next toggle can restore it: from the quad, one
    // toggle shows a single view and the next brings the quad back.
    singleView = true;
    auto* view = new (std::nothrow) WindowView(workRow, active, true);
    area.frame = view;
    workRow->Relayout();
    workRow->UpdateLimits();
    // kAttributeMultiViewLayout is not written here, so the document keeps the layout to return
    // to.
    WriteDocument(kAttributeViewLayout, kViewToggle);
    WriteDocument(kAttributeActiveView, active);
    return;
  }
  viewLayout = layoutId;
  activeView = active;
  singleView = false;
  WriteDocument(kAttributeViewLayout, layoutId);
  WriteDocument(kAttributeMultiViewLayout, layoutId);
  WriteDocument(kAttributeActiveView, active);
  BuildViews(active, layoutId);
  // Sent once the new views exist, but before they are laid out.
  CoreClass::SendMessage(kMessageViewLayoutChanged, 0);
  if (relayout) {
    workRow->Relayout();
    workRow->UpdateLimits();
  }
}

bool CQELWinMainFrame::BuildViews(std::int32_t a, std::int32_t id) {
  FrameGroup::Item& area = workRow->GetItem(viewAreaItem);
  // Views are numbered by rows: 0 and 1 on top, 2 and 3 below. c is the active view's column and r
  // the first view of its row. For a = 3, c is 1 and r is 2, so 0x3720 stacks views 1 and 3, and
  // 0x3721 sets views 2 and 3 side by side. The layouts that show fewer than four views use these
  // to keep the active one among them.
  const std::int32_t c = a == 0 || a == 2 ? 0 : 1;
  const std::int32_t r = a == 0 || a == 1 ? 0 : 2;
  std::int32_t others[3] = {};
  for (std::int32_t i = 0, n = 0; i < 4; ++i) {
    // The remaining views in ascending order: for a = 1 they are 0, 2 and 3.
    if (i != a) others[n++] = i;
  }
  auto view = [a](Frame* parentFrame, std::int32_t index) { return new (std::nothrow) WindowView(parentFrame, index, index == a); };
  auto group = [](Frame* parentFrame, std::int32_t direction) { return new (std::nothrow) FrameGroup(parentFrame, direction); };
  // Two views in a new group of the given direction, each with fraction 0.5.
  auto pair = [&](Frame* parentFrame, std::int32_t direction, std::int32_t first, std::int32_t second) {
    FrameGroup* made = group(parentFrame, direction);
    if (!made) return made;
    made->AddItem(view(made, first), 0.5);
    made->AddItem(view(made, second), 0.5);
    return made;
  };
  // The three small views beside the large active one.
  auto three = [&](Frame* parentFrame, std::int32_t direction) {
    FrameGroup* made = group(parentFrame, direction);
    if (!made) return made;
    static constexpr double kFractions[3] = {0.33, 0.34, 0.33};
    for (std::int32_t i = 0; i < 3; ++i) made->AddItem(new (std::nothrow) WindowView(made, others[i], false), kFractions[i]);
    return made;
  };
  Frame* built = nullptr;
  switch (id) {
    case kViewSingle:
      built = view(workRow, a);
      break;
    case 0x3720:
      built = pair(workRow, Frame::kColumn, c, c + 2);
      break;
    case 0x3721:
      built = pair(workRow, Frame::kRow, r, r + 1);
      break;
    case 0x3730:
    case 0x3731:
    case 0x3732:
    case 0x3733: {
      // Two views share one half and a single view fills the other. 0x3730 has the pair on top,
      // 0x3731 at the bottom, 0x3732 on the left and 0x3733 on the right. With a = 3, 0x3730 shows
      // views 0 and 1 above view 3.
      const bool column = id == 0x3730 || id == 0x3731;
      FrameGroup* outer = group(workRow, column ? Frame::kColumn : Frame::kRow);
      if (!outer) break;
      const std::int32_t inner = column ? Frame::kRow : Frame::kColumn;
      if (id == 0x3730) {
        outer->AddItem(pair(outer, inner, 0, 1), 0.5);
        outer->AddItem(view(outer, c + 2), 0.5);
      } else if (id == 0x3731) {
        outer->AddItem(view(outer, c), 0.5);
        outer->AddItem(pair(outer, inner, 2, 3), 0.5);
      } else if (id == 0x3732) {
        outer->AddItem(pair(outer, inner, 0, 2), 0.5);
        outer->AddItem(view(outer, r + 1), 0.5);
      } else {
        outer->AddItem(view(outer, r), 0.5);
        outer->AddItem(pair(outer, inner, 1, 3), 0.5);
      }
      built = outer;
      break;
    }
    case kViewQuad: {
      auto* quad = new (std::nothrow) FrameQuad(workRow, 0.5, 0.5);
      if (!quad) break;
      // The quad counts its cells by columns and the views are numbered by rows, so views 1 and 2
      // go to cells 2 and 1.
      quad->SetCell(0, view(quad, 0));
      quad->SetCell(2, view(quad, 1));
      quad->SetCell(1, view(quad, 2));
      quad->SetCell(3, view(quad, 3));
      built = quad;
      break;
    }
    case 0x3741:
    case 0x3742:
    case 0x3743:
    case 0x3744: {
      // The active view takes one half and the other three share the rest. The small ones are on
      // top in 0x3741, at the bottom in 0x3742, on the left in 0x3743 and on the right in 0x3744.
      const bool column = id == 0x3741 || id == 0x3742;
      FrameGroup* outer = group(workRow, column ? Frame::kColumn : Frame::kRow);
      if (!outer) break;
      const std::int32_t inner = column ? Frame::kRow : Frame::kColumn;
      const bool smallFirst = id == 0x3741 || id == 0x3743;
      if (smallFirst) outer->AddItem(three(outer, inner), 0.5);
      outer->AddItem(new (std::nothrow) WindowView(outer, a, true), 0.5);
      if (!smallFirst) outer->AddItem(three(outer, inner), 0.5);
      built = outer;
      break;
    }
    case 0x3745:
    case 0x3746: {
      // All four views in nested groups instead of a quad: 0x3745 stacks the rows 0, 1 and 2, 3,
      // while 0x3746 sets the columns 0, 2 and 1, 3 side by side.
      const bool column = id == 0x3745;
      FrameGroup* outer = group(workRow, column ? Frame::kColumn : Frame::kRow);
      if (!outer) break;
      const std::int32_t inner = column ? Frame::kRow : Frame::kColumn;
      outer->AddItem(pair(outer, inner, 0, column ? 1 : 2), 0.5);
      outer->AddItem(pair(outer, inner, column ? 2 : 1, 3), 0.5);
      built = outer;
      break;
    }
    default:
      break;
  }
  // The item exists already, so the frame is put into it directly and its parent is set here. When
  // nothing was built the item stays empty.
  area.frame = built;
  if (built) built->SetParentFrame(workRow);
  return built != nullptr;
}

void CQELWinMainFrame::OnActivationChange(bool active, HWND window, HWND other) {
  // A change between windows with the same top-level owner, or to or from a menu, leaves the
  // program active and is not reported. Without a known other window the change counts as real.
  if (other && (TopLevelOwner(window) == TopLevelOwner(other) || IsMenuPopup(other))) return;
  GetWindowServices().SetApplicationActive(active);
  if (active) CoreClass::SendMessage(MESSAGE_UI_VIEW_REBUILD, 0);
}

void CQELWinMainFrame::CloseFrame() {
  // A second close while the first one still asks its questions is the same request: destroying
  // the frame under the running shut-down would leave it working on freed windows.
  if (closeRunning) return;
  closeRunning = true;
  // Without a handler the close is allowed; a handler refuses it by answering false.
  const bool allowed = !closeHandler || closeHandler(handlerContext);
  // Reset before the base class call, which destroys the window and with it this object, so no
  // member may be touched after that.
  closeRunning = false;
  if (allowed) CFrameWnd::OnClose();
}

void CQELWinMainFrame::OnClose() { CloseFrame(); }

void CQELWinMainFrame::OnDestroy() {
  // The windows of the tree go with their native windows, which are destroyed after this.
  if (rootFrame) rootFrame->DetachWindows();
  CWnd::OnDestroy();
}

void CQELWinMainFrame::PostNcDestroy() {
  // Called before the base class, whose PostNcDestroy deletes this object together with the
  // handler and its context pointer.
  if (goneHandler) goneHandler(handlerContext);
  CFrameWnd::PostNcDestroy();
}

void CQELWinMainFrame::OnSize(UINT type, int width, int height) {
  CFrameWnd::OnSize(type, width, height);
  // There is no root yet when a size arrives before OnCreate has built the layout.
  if (rootFrame) rootFrame->SetRect(RectInt{0, 0, width, height});
}

void CQELWinMainFrame::OnSizing(UINT edge, RECT* rect) {
  if (rect) {
    // Only the dragged edge is moved, so the opposite one stays put. With the left edge at 500 and
    // the right at 560 the width is 60, and dragging the left edge sets it back to 440. A dragged
    // corner is held in both directions.
    if (rect->right - rect->left < kMinimumSide) {
      if (edge == WMSZ_LEFT || edge == WMSZ_TOPLEFT || edge == WMSZ_BOTTOMLEFT) rect->left = rect->right - kMinimumSide;
      if (edge == WMSZ_RIGHT || edge == WMSZ_TOPRIGHT || edge == WMSZ_BOTTOMRIGHT) rect->right = rect->left + kMinimumSide;
    }
    if (rect->bottom - rect->top < kMinimumSide) {
      if (edge == WMSZ_TOP || edge == WMSZ_TOPLEFT || edge == WMSZ_TOPRIGHT) rect->top = rect->bottom - kMinimumSide;
      if (edge == WMSZ_BOTTOM || edge == WMSZ_BOTTOMLEFT || edge == WMSZ_BOTTOMRIGHT) {
        rect->bottom = rect->top + kMinimumSide;
      }
    }
  }
  CFrameWnd::OnSizing(edge, rect);
}

void CQELWinMainFrame::OnKillFocus(CWnd* next) { CFrameWnd::OnKillFocus(next); }

// Reports the background as erased without painting it, so it is not filled before the layout's
// windows draw.
BOOL CQELWinMainFrame::OnEraseBkgnd(CDC*) { return TRUE; }

void CQELWinMainFrame::OnActivate(UINT state, CWnd* other, BOOL minimized) {
  CWnd::OnActivate(state, other, minimized);
  // Activation by mouse and by other means both count as active.
  OnActivationChange(state != WA_INACTIVE, m_hWnd, other ? other->m_hWnd : nullptr);
}

LRESULT CQELWinMainFrame::OnSpaceWareMessage(WPARAM wParam, LPARAM lParam) {
  GetWindowServices().OnSpaceMouseMessage(static_cast<std::uintptr_t>(wParam), static_cast<std::intptr_t>(lParam));
  return 0;
}

}  // namespace QEL
