/*
 * Shows a menu tree as a popup, follows the mouse over it and reports one command id, or -1 when
 * nothing was chosen. BuildItems turns the visible nodes into rows and places the window; rows
 * keep unscrolled positions, and painting and hit tests go through ShownRect. Mouse messages are
 * handed down the chain of open submenus, which the hover timer opens and closes by a countdown.
 * Results go through Deliver to the root's modal loop, or to the owner when there is no root. Rows
 * point into the menu data, which must outlive the window.
 */
#include "library/gui/WindowMenu.h"

#include <algorithm>

#include "library/core/Messages.h"
#include "library/gui/CQELWinWindow.h"
#include "library/gui/Control.h"
#include "library/gui/DrawContext.h"
#include "library/gui/WindowServices.h"
#include "library/gui/WindowToolTip.h"

namespace QEL {

namespace {

constexpr std::int32_t kFontItems = 0x2620;
constexpr std::int32_t kFontTitle = 0x2600;

RectInt Shrunk(const RectInt& rect, std::int32_t by) {
  return RectInt{rect.left + by, rect.top + by, rect.right - by, rect.bottom - by};
}

}  // namespace

WindowMenu::WindowMenu(MenuHost* owner, MenuData* menu, const PointInt& point, std::int32_t menuId)
    : owner(owner), point(point), menuId(menuId), menu(menu), usesPoint(true) {
  Open();
}

WindowMenu::WindowMenu(MenuHost* owner, MenuData* menu, const RectInt& anchor, std::int32_t menuId)
    : owner(owner), anchor(anchor), menuId(menuId), menu(menu) {
  Open();
}

WindowMenu::WindowMenu(MenuHost* owner, MenuData* menu, const RectInt& anchor, String title, WindowMenu* root,
                       std::int32_t menuId, std::int32_t depth)
    : owner(owner),
      anchor(anchor),
      menuId(menuId),
      title(static_cast<String&&>(title)),
      menu(menu),
      depth(depth),
      root(root) {
  // A top menu opened this way is its own root: it runs the modal loop and holds the mouse for the
  // whole chain. Submenus are given that root and take no capture.
  if (depth == 0 && !root) this->root = this;
  Open();
  if (this->root == this) {
    delete toolTip;
    toolTip = nullptr;
    captureControl = nullptr;
    if (CQELWinWindow* native = GetHostWindow()) native->SetCapture();
  }
}

WindowMenu::~WindowMenu() {
  CloseChild();
  // The release below tells this window it lost the capture; its run is over already.
  modalStarted = false;
  if (root == this && !captureControl && IsMouseCaptured()) GetHostWindow()->ReleaseCapture();
  scroll.Stop(*this);
  KillTimer(&hoverTimer);
  items.Clear();
}

void WindowMenu::Open() {
  // The rectangle is only a start. The window must exist before BuildItems, which measures text
  // with its draw context and sets the real place, and it is shown last so that it does not appear
  // at the first one.
  if (CreatePopup(kPlaceAsGiven, String(), RectInt{100, 100, 200, 200}, 0)) {
    BuildItems();
    // A menu shows without taking the activation: the bar or the run that opened it keeps
    // the keyboard, and a submenu leaves the focus with the menu it opens from, whose run
    // ends when that focus goes elsewhere.
    if (CQELWinWindow* native = GetHostWindow()) native->ShowWindow(SW_SHOWNA);
  }
}

bool WindowMenu::OnModalStart() {
  // Until this is set, a lost capture does not end the run in OnCaptureLost.
  modalStarted = true;
  return false;
}

bool WindowMenu::IsItemVisible(MenuData* node) {
  if (!node) return false;
  bool visible = owner ? owner->IsCommandVisible(node->commandId, (node->flags & MenuData::kHidden) == 0)
                       : (node->flags & MenuData::kHidden) == 0;
  if (node->flags & MenuData::kAskListeners) {
    MenuItemState state;
    state.menuId = menuId;
    state.commandId = node->commandId;
    state.visible = visible;
    // The node's flag is the default, the owner may overrule it and the listeners have the last
    // word. They write into a local through the pointer, so it is valid only during the call.
    SendMessage(MESSAGE_UI_MENU_STATE, reinterpret_cast<std::int64_t>(&state));
    visible = state.visible;
  }
  return visible;
}

String WindowMenu::ResolveText(MenuData* node) {
  if (!node) return String();
  String text = node->text;
  const WindowServices& services = GetWindowServices();
  if (node->flags & MenuData::kObjectName) {
    services.GetObjectName(node->dataIndex, text);
  } else if (node->flags & MenuData::kDocumentName) {
    services.GetOpenDocumentName(node->dataIndex, text);
  }
  // The owner sees the object or document name already filled in and may replace it; listeners
  // then get the owner's text.
  if (owner) text = owner->GetCommandText(node->commandId, static_cast<String&&>(text));
  if (node->flags & MenuData::kAskListeners) {
    MenuItemState state;
    state.menuId = menuId;
    state.commandId = node->commandId;
    state.text = static_cast<String&&>(text);
    SendMessage(MESSAGE_UI_MENU_STATE, reinterpret_cast<std::int64_t>(&state));
    text = static_cast<String&&>(state.text);
  }
  return text;
}

bool WindowMenu::IsItemDisabled(MenuData* node) {
  if (!node) return true;
  // The flag says disabled while the owner is asked for enabled, so the value is turned round here
  // and again on return.
  const bool byDefault = (node->flags & MenuData::kDisabled) == 0;
  bool enabled = owner ? owner->IsCommandEnabled(node->commandId, byDefault) : byDefault;
  if (node->flags & MenuData::kAskListeners) {
    MenuItemState state;
    state.menuId = menuId;
    state.commandId = node->commandId;
    state.disabled = !enabled;
    state.visible = true;
    SendMessage(MESSAGE_UI_MENU_STATE, reinterpret_cast<std::int64_t>(&state));
    enabled = !state.disabled;
  }
  return !enabled;
}

bool WindowMenu::IsItemChecked(MenuData* node) {
  if (!node) return false;
  const bool byDefault = (node->flags & MenuData::kChecked) != 0;
  return owner ? owner->IsCommandChecked(node->commandId, byDefault) : byDefault;
}

void WindowMenu::BuildItems() {
  DrawContext* context = GetDrawContext();
  if (!context || !menu) {
    delete context;
    return;
  }
  const WindowServices& services = GetWindowServices();
  context->SetFont(kFontItems);
  std::int32_t maxWidth = title.GetLength() > 0 ? context->GetTextExtent(title).cx : 0;
  // Rows are stacked from here. Without a title, a command, a separator and a command take 4 to
  // 24, 26 to 29 and 30 to 50, and y ends at 50.
  std::int32_t y = title.GetLength() > 0 ? 26 : 4;
  items.Clear();
  for (auto* node = menu->children.GetHead(); node; node = node->next) {
    MenuData* data = node->item;
    // Hidden nodes get no row, so the rows below close up.
    if (!IsItemVisible(data)) continue;
    auto* item = new (std::nothrow) MenuItem;
    if (!item) continue;
    item->data = data;
    if (data->kind == MenuData::kSeparator) {
      item->rect = RectInt{0, y + 2, 0, y + 5};
      y += 6;
    } else {
      item->text = ResolveText(data);
      item->rect = RectInt{0, y, 0, y + 20};
      y += 20;
      const std::int32_t width = context->GetTextExtent(item->text).cx +
                                 context->GetTextExtent(services.GetCommandShortcutText(data->commandId)).cx;
      maxWidth = std::max(maxWidth, width);
    }
    items.Add(item);
  }
  delete context;

  const PointInt origin = usesPoint ? point : PointInt{anchor.left, anchor.top};
  const RectInt screen = PopupMonitorAt(origin);
  const std::int32_t top = usesPoint ? point.y : anchor.top;
  const std::int32_t bottom = usesPoint ? point.y : anchor.bottom;
  // Scrolling is needed only when the rows fit neither below nor above. On a screen from 0 to 1080
  // with the point at 500 and y = 600, 1132 is past the bottom and -132 past the top; with the
  // point at 300, 932 still fits below.
  const bool scrolling = bottom + 32 + y >= screen.bottom && top - y - 32 < screen.top + 1;
  scroll.scrolling = scrolling;
  for (auto* node = items.GetHead(); node; node = node->next) {
    RectInt& rect = node->item->rect;
    rect.left = 4;
    rect.right = maxWidth + 44;
    if (scrolling) {
      // Makes room for the upper scroll button.
      rect.top += 14;
      rect.bottom += 14;
    }
  }
  const std::int32_t content = scrolling ? y + 32 : y;
  const std::int32_t ww = maxWidth + 48;
  const std::int32_t hh = content + 4;

  std::int32_t x0;
  if (usesPoint) {
    x0 = point.x + ww < screen.right ? point.x : screen.right - ww;
  } else {
    // A submenu opens to the right of its row and flips to the left when the screen ends there.
    x0 = anchor.right + ww < screen.right ? anchor.right : anchor.left - ww;
  }

  std::int32_t y0;
  std::int32_t y1;
  if (!scrolling) {
    if (usesPoint) {
      // Below the point if it fits, else above it with a gap of 16, else from the top of the
      // screen. At point 1000 with hh = 200 and a bottom of 1080, the menu runs from 784 to 984.
      y0 = point.y + hh < screen.bottom ? point.y : (point.y - hh > screen.top ? point.y - hh - 16 : screen.top);
    } else {
      y0 = anchor.top + hh < screen.bottom ? anchor.top : (anchor.top - hh > screen.top ? anchor.top - hh : screen.top);
    }
    y1 = y0 + hh;
    itemsRect = RectInt{4, 4, maxWidth + 44, content};
  } else {
    const std::int32_t band = usesPoint ? 16 : 20;
    if (usesPoint) {
      // The side with more room is used, and the window fills it.
      if (point.y - screen.top < screen.bottom - point.y) {
        y0 = point.y;
        y1 = screen.bottom - 4;
      } else {
        y0 = screen.top;
        y1 = point.y - 16;
      }
    } else if (anchor.top - screen.top < screen.bottom - anchor.bottom) {
      y0 = anchor.bottom;
      y1 = screen.bottom - 4;
    } else {
      y0 = screen.top + 4;
      y1 = anchor.top;
    }
    const std::int32_t visible = y1 - y0;
    itemsRect = RectInt{4, band + 2, maxWidth + 44, visible - band - 2};
    scroll.upButton = RectInt{4, 4, maxWidth + 44, band};
    scroll.downButton = RectInt{4, visible - band, maxWidth + 44, visible - 4};
    // Continuing the example with the point at 500 and y = 600: the window runs from 500 to 1076,
    // so 576 are visible of a content of 632 and maxScroll is 56. The last row then ends at 614 -
    // 56 = 558, just where itemsRect ends.
    scroll.maxScroll = content - visible;
  }
  // Kept in screen coordinates, which IsPointInMenuChain relies on.
  windowRect = RectInt{x0, y0, x0 + ww, y1};
  Window::SetRect(windowRect);
  SetTimer(&hoverTimer, WindowTimer::kRepeating, kHoverIdle);
}

bool WindowMenu::IsPointInMenuChain(const PointInt& screenPoint) const {
  if (screenPoint.x >= windowRect.left && screenPoint.x <= windowRect.right && screenPoint.y >= windowRect.top &&
      screenPoint.y <= windowRect.bottom) {
    return true;
  }
  return child && child->IsPointInMenuChain(screenPoint);
}

void WindowMenu::ScrollBy(std::int32_t pixels) { scroll.ScrollBy(*this, pixels); }

void WindowMenu::Deliver(std::int32_t result) {
  // With a root, the whole chain ends through its loop, however deep the choice was made. Callers
  // return right after this and do not use the menu again.
  if (root) {
    root->EndModalLoop(result);
  } else if (owner) {
    owner->OnMenuCommand(result);
  }
}

RectInt WindowMenu::ShownRect(const MenuItem& item) const { return scroll.Shown(item.rect); }

MenuItem* WindowMenu::ItemAt(const PointInt& at) const {
  // Rows scrolled beneath the title or the scroll buttons must not be hit, so the clip area is
  // tested before the rows.
  if (!PopupContains(itemsRect, at)) return nullptr;
  for (auto* node = items.GetHead(); node; node = node->next) {
    if (PopupContains(ShownRect(*node->item), at)) return node->item;
  }
  return nullptr;
}

void WindowMenu::CloseChild() {
  if (!child) return;
  WindowMenu* closing = child;
  // Cleared first, so that anything called during the deletion finds no child.
  child = nullptr;
  closing->Delete();
}

void WindowMenu::OnPaint(DrawContext& context, const RectInt& clientRect) {
  const DrawContext::TextState saved = context.GetTextState();
  context.SetFont(kFontItems);
  context.DrawBorder(clientRect, 1, 0);
  const RectInt inner = Shrunk(clientRect, 2);
  context.FillRectangle(inner, context.GetSchemeColorRef(0x1100));
  if (title.GetLength() > 0) {
    context.FillRectangle(RectInt{inner.left, inner.top, inner.right, inner.top + 22}, context.GetSchemeColorRef(0x1310));
    context.SetFont(kFontTitle);
    context.SetTextColor(context.GetSchemeColorRef(0x1320));
    context.SetBackgroundColor(context.GetSchemeColorRef(0x1310));
    context.DrawText(RectInt{inner.left + 4, inner.top + 2, inner.right, inner.top + 22}, DrawContext::kTextVerticalCentre,
                     title);
    context.SetFont(kFontItems);
  }
  scroll.PaintButtons(context);
  const WindowServices& services = GetWindowServices();
  context.PushClip(itemsRect);
  for (auto* node = items.GetHead(); node; node = node->next) {
    const MenuItem& item = *node->item;
    const RectInt rect = ShownRect(item);
    MenuData* data = item.data;
    if (data->kind == MenuData::kSeparator) {
      context.DrawSeparatorHorizontal(rect);
      continue;
    }
    MenuItemState state;
    // The state is asked for afresh at each paint, as it may have changed since the rows were
    // built. Listeners get the visible, enabled and checked state in one message and can change
    // the text and icon for this paint too.
    state.menuId = menuId;
    state.commandId = data->commandId;
    state.visible = owner ? owner->IsCommandVisible(data->commandId, (data->flags & MenuData::kHidden) == 0)
                          : (data->flags & MenuData::kHidden) == 0;
    state.text = item.text;
    state.iconId = data->iconId;
    const bool byDefault = (data->flags & MenuData::kDisabled) == 0;
    state.disabled = !(owner ? owner->IsCommandEnabled(data->commandId, byDefault) : byDefault);
    state.checked = IsItemChecked(data);
    if (data->flags & MenuData::kAskListeners) SendMessage(MESSAGE_UI_MENU_STATE, reinterpret_cast<std::int64_t>(&state));
    // The layout is fixed by now: a row hidden since then leaves its space empty.
    if (!state.visible) continue;
    const bool isSubMenu = data->kind == MenuData::kSubMenu;
    const bool hasChildren = data->children.GetCount() > 0;
    if (isSubMenu && !hasChildren) state.disabled = true;
    context.SetTextColor(context.GetSchemeColorRef(state.disabled ? 0x1140 : 0x1130));
    if (data == hovered) {
      context.FillRectangle(rect, context.GetSchemeColorRef(0x1510));
      const std::uint32_t face = context.GetSchemeColorRef(state.disabled ? 0x1100 : 0x1500);
      context.FillRectangle(Shrunk(rect, 1), face);
      context.SetBackgroundColor(face);
      if (!state.disabled) context.SetTextColor(context.GetSchemeColorRef(0x1520));
    } else {
      context.SetBackgroundColor(context.GetSchemeColorRef(0x1100));
    }
    // Text and shortcut share this rectangle, one at each end. It is maxWidth + 14 wide, so even
    // in the widest row 14 pixels stay between the two as measured.
    const RectInt textRect{rect.left + 22, rect.top, rect.right - 4, rect.bottom};
    context.DrawText(textRect, DrawContext::kTextVerticalCentre, state.text);
    context.DrawText(textRect, DrawContext::kTextVerticalCentre | DrawContext::kTextRight,
                     services.GetCommandShortcutText(data->commandId));
    // Without an icon a checked row gets a dot or tick; with one, the icon keeps the place and the
    // check becomes a frame behind it.
    if (state.iconId == -1) {
      if (state.checked) {
        const RectInt glyph{rect.left, rect.top, rect.left + 18, rect.bottom};
        if (data->flags & MenuData::kRadio) {
          context.DrawDotGlyph(glyph, context.GetSchemeColorRef(0x1110));
        } else {
          context.DrawCheckGlyph(glyph, context.GetSchemeColorRef(0x1110));
        }
      }
    } else {
      if (state.checked) {
        const RectInt frame{rect.left, rect.top, rect.left + 20, rect.bottom};
        context.FillRectangle(frame, context.GetSchemeColorRef(0x1110));
        context.FillRectangle(Shrunk(frame, 1), context.GetSchemeColorRef(0x1500));
      }
      context.DrawIconBlended(rect.left + 1, rect.top + 1, state.iconId, 3, state.disabled ? 1 : 0);
    }
    if (isSubMenu) {
      context.DrawArrowRight(RectInt{rect.right - 12, rect.top, rect.right, rect.bottom},
                             context.GetSchemeColorRef(hasChildren ? 0x1110 : 0x1120));
    }
  }
  context.PopClip();
  context.SetTextState(saved);
}

void WindowMenu::OnMouseLButtonDown(std::int32_t, const PointInt& at) {
  // Tells a press begun on this menu from a button already held when the pointer came in, which
  // OnMouseMove treats as a drag onto the scroll buttons.
  pressedInside = true;
  if (scroll.scrolling && PopupContains(scroll.upButton, at)) {
    scroll.Press(*this, true);
  } else if (scroll.scrolling && PopupContains(scroll.downButton, at)) {
    scroll.Press(*this, false);
  }
  Redraw(u"OnMouseLButtonDown", kRedrawAll);
}

void WindowMenu::ChooseItem(MenuItem* item) {
  MenuData* data = item->data;
  if (data->kind != MenuData::kCommand) {
    // The next hover tick brings this to 0, so a click opens the pending submenu without the usual
    // wait.
    countdown = 1;
    return;
  }
  // A click on a disabled command closes the menu with nothing chosen.
  Deliver(IsItemDisabled(data) ? -1 : data->commandId);
}

void WindowMenu::OnMouseLButtonUp(std::int32_t flags, const PointInt& at) {
  pressedInside = false;
  const PointInt screenPoint = ClientToScreen(at);
  // The menu with the capture gets the release even over an open submenu, so it is passed on, by
  // way of screen coordinates.
  if (child && child->IsPointInMenuChain(screenPoint)) {
    child->OnMouseLButtonUp(flags, child->ScreenToClient(screenPoint));
    return;
  }
  if (scroll.IsHeld()) {
    scroll.Release(*this, u"OnMouseLButtonUp");
    return;
  }
  if (scroll.IsOnButton(at)) return;
  if (!hovered) {
    Deliver(-1);
    return;
  }
  MenuItem* item = nullptr;
  // Without a submenu the highlighted row is the one meant. With one open, the highlight may stay
  // on its parent row while the pointer is elsewhere, so the row under the point decides.
  if (!child) {
    for (auto* node = items.GetHead(); node; node = node->next) {
      if (node->item->data == hovered) item = node->item;
    }
  } else {
    item = ItemAt(at);
  }
  if (!item) {
    Deliver(-1);
    return;
  }
  ChooseItem(item);
}

void WindowMenu::OnMouseMove(std::int32_t flags, const PointInt& at) {
  Window::OnMouseMove(flags, at);
  if (scroll.scrolling && (flags & 1) && !pressedInside) {
    if (scroll.TrackDragIn(*this, at) || scroll.IsOnButton(at)) return;
  }
  const PointInt screenPoint = ClientToScreen(at);
  if (child && child->IsPointInMenuChain(screenPoint)) {
    // Counting down from here moves away from 0, so the submenu stays open while the pointer is in
    // it.
    countdown = -1;
    child->OnMouseMove(flags, child->ScreenToClient(screenPoint));
    return;
  }
  MenuData* previous = hovered;
  // With a submenu open, the parent row keeps its highlight until the pointer reaches another row.
  if (!child) hovered = nullptr;
  MenuItem* under = ItemAt(at);
  if (under) hovered = under->data;
  if (hovered == previous) return;
  if (hovered) SetTimer(&hoverTimer, WindowTimer::kRepeating, kHoverTracking);
  // Another row restarts the wait; when it runs out, the open submenu closes and this row's own
  // opens, if it has one.
  pendingItem = under;
  countdown = kSubMenuTicks;
  Redraw(u"MouseMove", kRedrawAll);
}

bool WindowMenu::OnMouseWheel(std::int32_t, const PointInt&, std::int32_t delta) {
  // Windows reports a turn away from the user as positive, which has to move towards the top.
  if (scroll.scrolling) ScrollBy(-delta);
  return true;
}

void WindowMenu::OnFocusLost() {
  Window::OnFocusLost();
  if (!root) {
    Deliver(-1);
    return;
  }
  // With a root the run is not ended here but at the next hover tick.
  focusLost = true;
}

void WindowMenu::OnCaptureLost() {
  Window::OnCaptureLost();
  if (root == this && modalStarted) EndModalLoop(-1);
}

void WindowMenu::OnTimer(WindowTimer* entry, std::int32_t) {
  // The scroll buttons have a timer of their own, which must not count down the hover wait.
  if (scroll.OnTimer(*this, entry)) return;
  if (!entry || entry->timerId != hoverTimer.timerId) return;
  if (focusLost && root) {
    root->EndModalLoop(-1);
    return;
  }
  if (--countdown == 0) {
    CloseChild();
    if (pendingItem && pendingItem->data->kind == MenuData::kSubMenu && pendingItem->data->children.GetCount() > 0 &&
        !IsItemDisabled(pendingItem->data)) {
      // A submenu is placed on the screen, so the row as shown, scrolling included, is converted
      // before it becomes the anchor.
      const RectInt rect = ShownRect(*pendingItem);
      const PointInt topLeft = ClientToScreen(PointInt{rect.left, rect.top});
      const PointInt bottomRight = ClientToScreen(PointInt{rect.right, rect.bottom});
      child = new (std::nothrow) WindowMenu(owner, pendingItem->data,
                                            RectInt{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y}, String(),
                                            root, menuId, depth + 1);
    }
  }
  // The pointer can leave the menu without a further mouse move, so the highlight is checked
  // against the real cursor position. While a submenu is open its row stays lit.
  if (hovered && !child) {
    RectInt rect = kEmptyRectSentinel;
    for (auto* node = items.GetHead(); node; node = node->next) {
      if (node->item->data == hovered) rect = ShownRect(*node->item);
    }
    if (!PopupContains(rect, ScreenToClient(GetCursorPos()))) {
      hovered = nullptr;
      SetTimer(&hoverTimer, WindowTimer::kRepeating, kHoverIdle);
      Redraw(u"Timer", kRedrawAll);
    }
  }
}

}  // namespace QEL
