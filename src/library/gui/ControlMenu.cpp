/*
 * Shows the top level of a menu tree as a horizontal bar, opens a pop-up beneath an entry and
 * passes the chosen command on. SetMenuData turns the tree into measured entries, and the hovered
 * node, a pointer into that tree, decides what is highlighted and which pop-up opens. While a
 * pop-up is open the bar holds the mouse capture, so the mouse handlers first forward points
 * inside the pop-up and treat the rest as their own. Closing goes through ClosePopup on every
 * path, after which OnMenuCommand reports a choice. CreatePopupMenu is separate from the bar: it
 * runs a free-standing menu modally and returns its result.
 */
#include "library/gui/ControlMenu.h"

#include <new>

#include "library/core/Messages.h"
#include "library/gui/CQELWinWindow.h"
#include "library/gui/DrawContext.h"
#include "library/gui/OpenPopup.h"
#include "library/gui/Window.h"
#include "library/gui/WindowMenu.h"
#include "library/gui/WindowServices.h"
#include "platform/win32/ui/User.h"

namespace QEL {

namespace {

constexpr std::int32_t kFontLayout = 0x2620;
constexpr std::int32_t kFontPaint = 0x2610;
constexpr std::int32_t kHoverTracking = 10;
constexpr std::int32_t kHoverIdle = 1000;

bool Contains(const RectInt& rect, const PointInt& point) {
  return point.x >= rect.left && point.x < rect.right && point.y >= rect.top && point.y < rect.bottom;
}

// The record of MESSAGE_UI_MENU_COMMAND.
struct MenuCommand {
  std::int32_t menuId;
  std::int32_t commandId;
};

bool IsWindowCommand(std::int32_t commandId) {
  return commandId >= Window::kCommandClose && commandId <= Window::kCommandAlwaysEnabled;
}

// Window timers carry no control: the bar is found by its record.
void DeliverBarTimer(Window* window, WindowTimer* entry, std::int32_t fireCount) {
  if (!window) return;
  for (std::int32_t i = 0; i < window->GetControlCount(); ++i) {
    auto* bar = dynamic_cast<ControlMenu*>(window->GetControl(i));
    if (bar && entry && bar->GetTimer().timerId == entry->timerId) {
      bar->OnTimer(*entry, fireCount);
      return;
    }
  }
}

}  // namespace

ControlMenu::ControlMenu(Window* owner) : Control(owner) { timer.callback = &DeliverBarTimer; }

ControlMenu::~ControlMenu() {
  // The pop-up uses nodes of the tree, so it is closed before the entries and the tree are
  // deleted.
  ClosePopup();
  KillTimer(timer);
  items.Clear();
  MenuData::Delete(menu);
  menu = nullptr;
}

// A bar that was given no height reports 18.
std::int32_t ControlMenu::GetHeight() const {
  const std::int32_t height = Control::GetHeight();
  return height > 0 ? height : 18;
}

// Takes ownership of the tree: it is deleted when another replaces it or the bar goes away.
// Passing the same tree again keeps it and only rebuilds the entries.
void ControlMenu::SetMenuData(MenuData* data, std::int32_t id) {
  // An open pop-up lays out and chooses from nodes of the tree held until now: it must not
  // outlive that tree.
  if (menu && menu != data && popup) {
    ClosePopup();
    ReleaseCapture();
  }
  // Entries and both hover pointers refer to nodes of the old tree, so they are dropped before it
  // is deleted.
  items.Clear();
  hovered = nullptr;
  paintedHover = nullptr;
  if (menu && menu != data) MenuData::Delete(menu);
  menu = data;
  menuId = id;
  if (!menu) return;
  Window* window = GetWindow();
  DrawContext* context = window ? window->GetDrawContext() : nullptr;
  if (!context) return;
  context->SetFont(kFontLayout);
  // Entry rectangles start at 0 and lie side by side relative to the bar; Paint adds the bar's
  // position, and hit tests use them as they are.
  std::int32_t x = 0;
  for (auto* node = menu->children.GetHead(); node; node = node->next) {
    auto* entry = new (std::nothrow) MenuItem;
    if (!entry) continue;
    entry->data = node->item;
    entry->text = GetItemText(*node->item);
    const std::int32_t width = context->GetTextExtent(entry->text).cx + kEntryPadding;
    entry->rect = RectInt{x, 0, x + width, kEntryHeight};
    x += width;
    items.Add(entry);
  }
  delete context;
  AddTimer(timer, 0, kHoverIdle, &DeliverBarTimer);
}

MenuItem* ControlMenu::EntryAt(const PointInt& point) const {
  for (auto* node = items.GetHead(); node; node = node->next) {
    if (Contains(node->item->rect, point)) return node->item;
  }
  return nullptr;
}

// Finds the entry by the address of its tree node. The result is null for a null node or one that
// has no entry in the bar.
MenuItem* ControlMenu::EntryOf(const MenuData* node) const {
  if (!node) return nullptr;
  for (auto* at = items.GetHead(); at; at = at->next) {
    if (at->item->data == node) return at->item;
  }
  return nullptr;
}

PointInt ControlMenu::ToScreen(const PointInt& point) const {
  const RectInt screen = GetScreenRect();
  return PointInt{screen.left + point.x, screen.top + point.y};
}

bool ControlMenu::IsInPopup(const PointInt& point) const { return popup && popup->IsPointInMenuChain(ToScreen(point)); }

// Reads popup without a check, so it may be called only after IsInPopup has returned true.
PointInt ControlMenu::ToPopup(const PointInt& point) const { return popup->ScreenToClient(ToScreen(point)); }

// The pop-up's corner is the entry's lower left corner on the screen. If memory runs out popup
// stays null and the bar is not registered as the open pop-up's owner.
void ControlMenu::OpenPopup(MenuItem* entry) {
  popup = new (std::nothrow) WindowMenu(this, entry->data, ToScreen(PointInt{entry->rect.left, entry->rect.bottom}),
                                        menuId);
  if (popup) SetOpenPopupOwner(this);
}

void ControlMenu::ClosePopup() {
  if (!popup) return;
  WindowMenu* closing = popup;
  // Cleared before Delete, so that a focus or capture handler entered during the deletion finds no
  // pop-up and returns instead of closing it twice.
  popup = nullptr;
  ForgetOpenPopupOwner(this);
  closing->Delete();
}

void ControlMenu::Paint(DrawContext& context) {
  const RectInt r = GetRect();
  // Remembers which hover this picture shows; Refresh compares against it and asks for a redraw
  // only when the two differ.
  paintedHover = hovered;
  painted = true;
  context.FillRectangle(RectInt{r.left, r.top, r.right, r.bottom - 2}, context.GetSchemeColorRef(0x1100));
  const DrawContext::TextState saved = context.GetTextState();
  context.SetFont(kFontPaint);
  for (auto* node = items.GetHead(); node; node = node->next) {
    const MenuItem& entry = *node->item;
    const RectInt rect{entry.rect.left + r.left, entry.rect.top + r.top, entry.rect.right + r.left,
                       entry.rect.bottom + r.top};
    context.SetTextColor(context.GetSchemeColorRef((entry.data->flags & MenuData::kDisabled) ? 0x1140 : 0x1130));
    if (entry.data == hovered) {
      context.FillRectangle(rect, context.GetSchemeColorRef(0x1510));
      // The second fill is one pixel smaller on every side, which leaves the first colour visible
      // as a frame.
      context.FillRectangle(RectInt{rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1},
                            context.GetSchemeColorRef(0x1500));
      context.SetBackgroundColor(context.GetSchemeColorRef(0x1500));
      context.SetTextColor(context.GetSchemeColorRef(0x1520));
    } else {
      context.SetBackgroundColor(context.GetSchemeColorRef(0x1100));
    }
    context.DrawText(rect, DrawContext::kTextCentre | DrawContext::kTextVerticalCentre, entry.text);
  }
  context.SetTextState(saved);
}

bool ControlMenu::Refresh() {
  if (painted && hovered == paintedHover) return false;
  Redraw();
  return true;
}

void ControlMenu::OnMouseLButtonDown(std::int32_t flags, const PointInt& point) {
  TakeFocus();
  if (IsInPopup(point)) {
    popup->OnMouseLButtonDown(flags, ToPopup(point));
    return;
  }
  if (hovered) {
    MenuItem* entry = EntryOf(hovered);
    // A disabled entry, or a node without an entry, leaves the bar as it is and opens nothing.
    if (!entry || (hovered->flags & MenuData::kDisabled)) return;
    MenuItem* pressed = EntryAt(point);
    if (!popup) {
      SetCapture();
      OpenPopup(entry);
    } else if (pressed && pressed != EntryOf(hovered)) {
      // The pointer jumped onto another entry without a move in between: its pop-up opens
      // in place of the one open, as a move along the bar would have done.
      ClosePopup();
      hovered = pressed->data;
      if (hovered->flags & MenuData::kDisabled) {
        ReleaseCapture();
      } else {
        OpenPopup(pressed);
      }
    } else {
      // Reached when the press is on the entry whose pop-up is open, or on no entry at all: both
      // close the menu.
      ClosePopup();
      ReleaseCapture();
    }
  }
  RedrawWindow();
}

void ControlMenu::OnMouseLButtonUp(std::int32_t flags, const PointInt& point) {
  if (IsInPopup(point)) {
    popup->OnMouseLButtonUp(flags, ToPopup(point));
    return;
  }
  // Releasing over an entry keeps its pop-up, so one click opens a menu and leaves it open;
  // releasing anywhere else outside the pop-up closes it.
  if (popup && !EntryAt(point)) {
    ClosePopup();
    ReleaseCapture();
  }
  RedrawWindow();
}

void ControlMenu::OnMouseMove(std::int32_t flags, const PointInt& point) {
  if (IsInPopup(point)) {
    popup->OnMouseMove(flags, ToPopup(point));
    return;
  }
  MenuData* previous = hovered;
  // With a pop-up open the hover survives leaving the entries, so the open entry stays
  // highlighted; without one it is cleared and found anew.
  if (!popup) hovered = nullptr;
  if (MenuItem* entry = EntryAt(point)) hovered = entry->data;
  if (hovered == previous) return;
  // While something is highlighted the timer runs at a period of 10 instead of 1000, so that
  // OnTimer soon notices the pointer leaving the bar.
  if (hovered) SetTimer(timer, WindowTimer::kRepeating, kHoverTracking);
  if (!popup) {
    RedrawWindow();
    return;
  }
  // Moving along the bar with a menu open swaps pop-ups; the capture taken at the first press is
  // kept throughout.
  ClosePopup();
  RedrawWindow();
  if (MenuItem* entry = EntryOf(hovered)) OpenPopup(entry);
}

bool ControlMenu::OnMouseWheel(std::int32_t flags, const PointInt& point, std::int32_t delta) {
  if (!IsInPopup(point)) return false;
  // The wheel handler receives screen coordinates, unlike the button and move handlers above,
  // which receive the pop-up's client coordinates.
  popup->OnMouseWheel(flags, ToScreen(point), delta);
  return true;
}

void ControlMenu::OnKillFocus(Control*) {
  if (!popup) return;
  ClosePopup();
  ReleaseCapture();
  RedrawWindow();
  ReleasePreviousFocus();
}

void ControlMenu::ClosePopupWithoutChoice() {
  if (!popup) return;
  // Closed before the capture is released, so that an OnCaptureLost caused by the release sees no
  // pop-up and does nothing.
  ClosePopup();
  ReleaseCapture();
  RedrawWindow();
}

void ControlMenu::OnCaptureLost() {
  if (!popup) return;
  ClosePopup();
  RedrawWindow();
}

// Asks for the real cursor position, because a pointer that has left the bar sends it no more
// moves. Off the hovered entry, the highlight ends and the timer goes back to its slow period. An
// open pop-up suspends this check.
void ControlMenu::OnTimer(WindowTimer& entry, std::int32_t) {
  if (entry.timerId != timer.timerId || !hovered || popup) return;
  MenuItem* hoveredEntry = EntryOf(hovered);
  const RectInt screen = GetScreenRect();
  const PointInt cursor = GetCursorPos();
  const PointInt local{cursor.x - screen.left, cursor.y - screen.top};
  if (hoveredEntry && Contains(hoveredEntry->rect, local)) return;
  hovered = nullptr;
  SetTimer(timer, WindowTimer::kRepeating, kHoverIdle);
  RedrawWindow();
}

// A parent control answers first, then the window; the default counts only when there is neither,
// or as the parent uses it.
bool ControlMenu::IsCommandEnabled(std::int32_t commandId, bool defaultValue) {
  if (Control* parent = GetParent()) return parent->IsCommandEnabled(commandId, defaultValue);
  if (Window* window = GetWindow()) return window->IsCommandEnabled(commandId);
  return defaultValue;
}

bool ControlMenu::IsCommandVisible(std::int32_t commandId, bool defaultValue) {
  if (Control* parent = GetParent()) return parent->IsCommandVisible(commandId, defaultValue);
  if (Window* window = GetWindow()) return window->IsCommandVisible(commandId, defaultValue);
  return defaultValue;
}

bool ControlMenu::IsCommandChecked(std::int32_t commandId, bool defaultValue) {
  if (Control* parent = GetParent()) return parent->IsCommandChecked(commandId, defaultValue);
  if (Window* window = GetWindow()) return window->IsCommandChecked(commandId);
  return defaultValue;
}

String ControlMenu::GetCommandText(std::int32_t commandId, String text) {
  if (Control* parent = GetParent()) return parent->GetCommandText(commandId, static_cast<String&&>(text));
  // A window names only its own commands; every other entry keeps the text of its tree.
  Window* window = GetWindow();
  if (window && IsWindowCommand(commandId)) return window->GetCommandText(commandId);
  return text;
}

void ControlMenu::OnMenuCommand(std::int32_t commandId) {
  ClosePopup();
  ReleaseCapture();
  // The pop-up is closed and the capture released for every result, but an id below 1 is no
  // command and goes no further.
  if (commandId < 1) return;
  const WindowServices& services = GetWindowServices();
  // The value -1 sends no document message, 0 or more sends MESSAGE_DOCUMENT_CHANGED, and exactly
  // 1 sends the title bar update before it.
  const std::int32_t marked = services.CommandChangesDocument(commandId) ? services.MarkCurrentDocumentChanged() : -1;
  if (marked >= 0) {
    if (marked == 1) SendMessage(MESSAGE_UI_TITLEBAR_UPDATE, 0);
    SendMessage(MESSAGE_DOCUMENT_CHANGED, 0);
  }
  // Lives on the stack, so a receiver that needs the ids later must copy them. The same command
  // then also goes to the parent and to the window.
  MenuCommand record{menuId, commandId};
  SendMessage(MESSAGE_UI_MENU_COMMAND, reinterpret_cast<std::int64_t>(&record));
  if (Control* parent = GetParent()) parent->OnMenuCommand(commandId);
  if (Window* window = GetWindow()) window->OnWindowCommand(commandId);
}

std::int32_t ControlMenu::CreatePopupMenu(MenuHost* owner, MenuData* menu, String title,
                                          const PointInt& screenPoint, std::int32_t menuId) {
  if (!menu || !owner) return -1;
  const WindowServices& services = GetWindowServices();
  // The menu takes the keyboard focus while it runs: the window that had it gets it back,
  // unless it is gone by then.
  Window* focused = services.GetFocusWindow();
  // The handle is kept beside the pointer because it can be tested after the run without touching
  // a window object that may be gone by then.
  HWND focusedHandle = focused && focused->GetHostWindow() ? focused->GetHostWindow()->m_hWnd : nullptr;
  services.SetInputBlocked(true);
  std::int32_t result = -1;
  // The rectangle has no width or height: all four edges come from the one screen point.
  auto* shown = new (std::nothrow) WindowMenu(owner, menu,
                                              RectInt{screenPoint.x, screenPoint.y, screenPoint.x, screenPoint.y},
                                              static_cast<String&&>(title), nullptr, menuId, 0);
  if (shown) {
    // No key reaches the windows during the run: Escape ends it through the keyboard routing.
    Window* outer = SetModalPopupMenu(shown);
    const std::int32_t run = shown->RunModalLoop();
    SetModalPopupMenu(outer);
    // A run that never started answers at once; it chose nothing.
    if (shown->HasModalStarted()) result = run;
    shown->Delete();
  }
  if (focusedHandle && IsWindow(focusedHandle)) {
    services.SetFocusWindow(focused);
    focused->SetNativeFocus();
    focused->Redraw(u"ControlMenu::CreatePopupMenu", Window::kRedrawAll);
  }
  services.SetInputBlocked(false);
  return result;
}

}  // namespace QEL
