/*
 * Supplies the default behaviour of a GUI control: its rectangle, its bound data, its cached host
 * state and its notifications. Most requests are passed to the owning window, and without one they
 * do nothing or return a neutral value. State questions combine the control's own flag, its
 * parents and the host's answer, while value, command and change notifications are offered to the
 * parent before the window. Edits to bound data go through WriteBoundValue, which fixes the order
 * of notifying, assigning and keying. The input handlers are mostly empty defaults for derived
 * controls to override.
 */
#include "library/gui/Control.h"

#include <new>

#include "library/core/MessageDispatcher.h"
#include "library/core/ProgramServices.h"
#include "library/core/StringTable.h"
#include "library/data/Data.h"
#include "library/data/DocumentInterface.h"
#include "library/gui/AutoKey.h"
#include "library/gui/DrawContext.h"
#include "library/gui/OpenPopup.h"
#include "library/gui/Window.h"
#include "library/gui/WindowServices.h"

namespace QEL {

namespace {

// Also gets the growth started: 0 * 3 / 2 is 0 and 1 * 3 / 2 is 1, so without a minimum the loop
// in SetData would not end from there.
constexpr std::int32_t kMinimumValueCapacity = 16;

}  // namespace

Control::Control(Window* window) : window(window) {}

// Starts without a window, so window requests have no effect until one is set.
Control::Control(ControlKind kind, Control* parent, std::int32_t attributeId, const ControlBinding& binding)
    : id(attributeId),
      templateClassId(binding.classId),
      window(nullptr),
      parent(parent),
      kind(kind),
      binding(binding) {}

Control::~Control() {
  // The open popup must not keep pointing at a control that is being destroyed.
  ForgetOpenPopupOwner(this);
  // Only the pointer array belongs to the control, not the data it points to.
  delete[] values;
}

void Control::SendMessage(std::int32_t messageId, std::int64_t parameter) {
  MessageDispatcher* dispatcher = Services().GetMessageDispatcher();
  if (!dispatcher) return;
  dispatcher->Send(GetText() + u" - " + String::FromInt(GetControlType(), 4, true),
                   static_cast<std::uint32_t>(messageId), parameter);
}

bool Control::Create(std::int32_t newX, std::int32_t newY, std::int32_t newWidth, std::int32_t newHeight,
                     std::int32_t newLayer) {
  x = newX;
  y = newY;
  width = newWidth;
  height = newHeight;
  layer = newLayer;
  return true;
}

// Connects the control to an attribute and takes its text and tooltip from the string table. The
// entry stays null when the table or class is missing, or when the id names a node that is not an
// entry.
void Control::Bind(AttributeDescriptor* boundDescriptor, Data* value, std::int32_t boundId,
                   std::int32_t boundComponent, std::int32_t boundStringClassId) {
  descriptor = boundDescriptor;
  component = boundComponent;
  stringClassId = boundStringClassId;
  id = boundId;
  // Appends instead of replacing: the first call fills slot 0, the one WriteBoundValue edits, and
  // a second call fills slot 1.
  SetData(valueCount, value);
  StringTable* strings = Services().GetStringTable();
  StringEntry* entry = nullptr;
  if (strings) {
    if (StringClass* stringClass = strings->FindClass(boundStringClassId)) {
      StringNode* node = stringClass->FindChild(boundId);
      if (node && node->GetKind() == StringNodeEntry) entry = static_cast<StringEntry*>(node);
    }
  }
  SetStringEntry(entry);
  SetText(strings ? strings->GetText(boundStringClassId, boundId) : String());
  SetToolTip(strings ? strings->GetTooltip(boundStringClassId, boundId) : String());
}

// Stores a value at any index from 0 up, growing the array as needed. On an empty control, index 5
// gives capacity 16 and count 6, with slots 0 to 4 null. False means nothing was changed.
bool Control::SetData(std::int32_t index, Data* value) {
  if (index < 0) return false;
  if (index >= valueCapacity) {
    std::int64_t capacity = valueCapacity;
    // Grows by half until the index fits: from 16, index 40 goes through 24 and 36 to 54. The
    // 64-bit arithmetic keeps the steps from overflowing before the limit check.
    while (index >= capacity) {
      const std::int64_t grown = capacity * 3 / 2;
      capacity = grown < kMinimumValueCapacity ? kMinimumValueCapacity : grown;
    }
    if (capacity > INT32_MAX) return false;
    // The trailing parentheses set the slots to null, so gaps below the index read as no data.
    Data** grownValues = new (std::nothrow) Data*[static_cast<std::size_t>(capacity)]();
    if (!grownValues) return false;
    for (std::int32_t i = 0; i < valueCount; ++i) grownValues[i] = values[i];
    delete[] values;
    values = grownValues;
    valueCapacity = static_cast<std::int32_t>(capacity);
  }
  values[index] = value;
  if (index >= valueCount) valueCount = index + 1;
  return true;
}

Data* Control::GetData(std::int32_t index) const {
  return index >= 0 && index < valueCount ? values[index] : nullptr;
}

// The search starts at the parent, so a control is not its own descendant.
bool Control::IsDescendantOf(const Control* ancestor) const {
  for (const Control* up = parent; up; up = up->GetParent()) {
    if (up == ancestor) return true;
  }
  return false;
}

// The tests run from left to right and stop at the first false, so the host is asked, and its
// cached answer refreshed, only if the control and its parents are enabled. An inner control
// relies on its parent and skips the host.
bool Control::IsEnabled(bool refresh) {
  return enabled && (!parent || parent->IsEnabled(refresh)) && (inner || IsEnabledByHost(refresh));
}

bool Control::IsVisible(bool refresh) {
  return visible && (!parent || parent->IsVisible(refresh)) && (inner || IsVisibleByHost(refresh));
}

bool Control::IsChecked(bool refresh) { return IsCheckedByHost(refresh); }

bool Control::IsHighlighted() {
  bool partial = false;
  IsHighlightedByHost(partial);
  return false;
}

void Control::SetText(String value) { text = static_cast<String&&>(value); }

void Control::SetToolTip(String value) { toolTip = static_cast<String&&>(value); }

String Control::GetToolTip(const PointInt&) const { return toolTip; }

bool Control::HasToolTip(const PointInt&) const { return toolTip.GetLength() > 0; }

bool Control::IsToolTipChangedAt(const PointInt&) const { return false; }

// The position is relative to the window's client area; without a window the offset is 0.
std::int32_t Control::GetScreenX() const { return x + GetWindowClientRectScreen().left; }

std::int32_t Control::GetScreenY() const { return y + GetWindowClientRectScreen().top; }

RectInt Control::GetLocalRect() const { return RectInt{0, 0, width, height}; }

RectInt Control::GetContentRect() const { return GetRect(); }

RectInt Control::GetRect() const { return RectInt{x, y, x + width, y + height}; }

RectInt Control::GetScreenRect() const {
  const std::int32_t screenX = GetScreenX();
  const std::int32_t screenY = GetScreenY();
  return RectInt{screenX, screenY, screenX + width, screenY + height};
}

RectInt Control::GetWindowClientRectScreen() const { return window ? window->GetClientRectScreen() : RectInt{}; }

// Clips the control's rectangle to the visible rectangle of its parent, which does the same up the
// chain, or to the window's client area at the top. For example, {10, 10, 110, 40} inside {0, 0,
// 80, 200} gives {10, 10, 80, 40}.
RectInt Control::GetVisibleRect(bool) const {
  const RectInt outer = parent ? parent->GetVisibleRect(true) : (window ? window->GetClientRect() : RectInt{});
  const RectInt own = GetRect();
  // A rectangle counts as empty here only when both its width and its height are zero; the
  // sentinel then stands for nothing visible.
  if ((outer.left == outer.right && outer.top == outer.bottom) || (own.left == own.right && own.top == own.bottom)) {
    return kEmptyRectSentinel;
  }
  return RectInt{own.left > outer.left ? own.left : outer.left, own.top > outer.top ? own.top : outer.top,
                 own.right < outer.right ? own.right : outer.right,
                 own.bottom < outer.bottom ? own.bottom : outer.bottom};
}

bool Control::HitTest(const PointInt& point) const { return ContainsWithEdges(GetVisibleRect(false), point); }

// Asks the host directly, so the cached answer is renewed even if the control or a parent is
// hidden, where IsVisible would stop early.
void Control::RefreshVisibility() { IsVisibleByHost(true); }

// Each -1 means keep, so the base SetRect changes nothing; the call serves overrides that place
// their parts there.
void Control::Relayout() { SetRect(-1, -1, -1, -1); }

// An inner control passes the request up until a control that is not inner, or has no parent, is
// marked dirty, so the whole composite is repainted.
void Control::Redraw() {
  if (parent && inner) {
    parent->Redraw();
  } else if (window) {
    window->AddDirtyControl(this);
  }
}

void Control::RedrawWindow() {
  if (window) window->Redraw(u"CQELControl::RedrawWindow", Window::kRedrawAll);
}

bool Control::HasToolCursor() const { return window && window->HasToolCursor(); }

void Control::SetCursorId(std::int32_t cursorId) {
  if (window) window->SetCursorId(cursorId);
}

std::int32_t Control::GetCursorId() const { return window ? window->GetCursorId() : 0; }

void Control::SetCursorPos(const PointInt& screenPoint) {
  if (window) window->SetCursorPos(screenPoint);
}

PointInt Control::GetCursorPos() const { return window ? window->GetCursorPos() : PointInt{}; }

bool Control::HasMouseCapture() const { return window && window->IsMouseCaptured(); }

void Control::SetCapture() {
  if (window) window->SetCaptureControl(this);
}

void Control::ReleaseCapture() {
  if (window) window->ReleaseCaptureControl(this);
}

void Control::TakeFocus() {
  if (window && focusable) window->SetFocusControl(this);
}

void Control::ClearFocus() {
  if (window) window->ClearFocusControl();
}

void Control::ReleasePreviousFocus() {
  if (window && releasesPreviousFocus) window->ClearPreviousFocus();
}

void Control::AddTimer(WindowTimer& timer, std::int32_t mode, std::int32_t milliseconds,
                       WindowTimerCallback callback) {
  if (window) window->AddTimer(&timer, mode, milliseconds, callback);
}

void Control::SetTimer(WindowTimer& timer, std::int32_t mode, std::int32_t milliseconds) {
  if (window) window->SetTimer(&timer, mode, milliseconds);
}

void Control::KillTimer(WindowTimer& timer) {
  if (window) window->KillTimer(&timer);
}


// With refresh false the last answer is returned without calling the window. Without a window a
// refresh yields enabled; the visible state below works alike, while checked becomes false.
bool Control::IsEnabledByHost(bool refresh) {
  if (refresh) enabledByHost = window ? window->IsControlEnabled(this) : true;
  return enabledByHost;
}

bool Control::IsVisibleByHost(bool refresh) {
  if (refresh) visibleByHost = window ? window->IsControlVisible(this) : true;
  return visibleByHost;
}

bool Control::IsCheckedByHost(bool refresh) {
  if (refresh) checkedByHost = window ? window->IsControlChecked(this) : false;
  return checkedByHost;
}

bool Control::IsHighlightedByHost(bool& partial) {
  // Set first, so the caller has a defined value even without a window.
  partial = false;
  return window && window->IsControlHighlighted(this, &partial);
}

bool Control::GetListColumns() { return window && window->GetListColumns(this); }

bool Control::GetListRows() { return window && window->GetListRows(this); }

// These three hooks return false to let a child's notification go on to the window; an override
// that returns true consumes it.
bool Control::OnChildValue(std::int32_t) { return false; }

bool Control::OnChildCommand(std::int32_t, std::int32_t) { return false; }

bool Control::OnChildChange(std::int32_t) { return false; }

bool Control::NotifyGroupToggled() {
  if (window) window->ControlNotifyGroupToggled(this);
  return true;
}

// The parent sees the value first, and the window is told only if the parent declines.
// NotifyCommand and NotifyChange follow the same path.
bool Control::NotifyValue() {
  if (parent && parent->OnChildValue(id)) return true;
  if (window) window->ControlNotifyValue(this, GetText());
  return true;
}

bool Control::NotifyCommand(std::int32_t argument) {
  if (parent && parent->OnChildCommand(id, argument)) return true;
  if (window) window->ControlNotifyCommand(this, argument);
  return true;
}

bool Control::NotifyChange() {
  if (parent && parent->OnChildChange(id)) return true;
  if (window) window->ControlNotifyChange(this);
  return true;
}

bool Control::NotifySelected(bool selected) {
  if (window) window->ControlNotifySelected(this, selected);
  return true;
}

bool Control::NotifyAction(const ListAction* action) {
  if (window && action) window->ControlNotifyAction(this, *action);
  return true;
}

bool Control::NotifyContextMenu(const PointInt& screenPoint) {
  if (window) window->ControlNotifyContextMenu(this, &screenPoint);
  return true;
}

// Writes an edit into the first bound value; false when there is none or the assignment fails.
bool Control::WriteBoundValue(const Data& value) {
  Data* bound = GetData(0);
  if (!bound) return false;
  // Sent before the assignment, so receivers still find the old value in the data. It has already
  // gone out if the assignment then fails, whereas NotifyChange follows only a successful write.
  NotifyValue();
  if (!bound->AssignValue(value)) return false;
  // Keyed after the assignment, so the new value is already in place.
  KeyAtCurrentFrame(*bound);
  NotifyChange();
  return true;
}

void Control::Paint(DrawContext&) {}

void Control::DrawFrame(DrawContext& context, const RectInt& rect, std::int32_t style, bool pressed, bool hot) {
  switch (style) {
    case kFrameSingle:
      context.DrawBorder(rect, 0, pressed ? 1 : 0);
      break;
    case kFrameDouble:
      context.DrawBorder(rect, 1, pressed ? 1 : 0);
      break;
    case kFrameButton:
      // Hot is tested before the flat setting and so overrides it. A button that is neither hot
      // nor pressed gets a border only when flat borders are on.
      if (hot) {
        context.DrawBorder(rect, pressed ? 1 : 0, 1);
      } else if (GetWindowServices().IsFlatBordersOn()) {
        context.DrawBorder(rect, pressed ? 0 : 2, 1);
      } else if (pressed) {
        context.DrawBorder(rect, 0, 1);
      }
      break;
    default:
      break;
  }
}

bool Control::Refresh() {
  Redraw();
  return true;
}

// The menu defaults hand back what the caller passed in, so a derived control overrides only the
// commands it knows.
bool Control::IsCommandEnabled(std::int32_t, bool defaultValue) { return defaultValue; }

bool Control::IsCommandVisible(std::int32_t, bool defaultValue) { return defaultValue; }

bool Control::IsCommandChecked(std::int32_t, bool defaultValue) { return defaultValue; }

String Control::GetCommandText(std::int32_t, String value) { return value; }

void Control::OnMenuCommand(std::int32_t) {}

void Control::OnMouseLButtonDown(std::int32_t, const PointInt&) { TakeFocus(); }

void Control::OnMouseLButtonUp(std::int32_t, const PointInt&) {}

// Goes through the virtual press handler, so a control that overrides only the press also gets the
// second click of a pair; the right and middle buttons do the same.
void Control::OnMouseLButtonDouble(std::int32_t flags, const PointInt& point) { OnMouseLButtonDown(flags, point); }

void Control::OnMouseRButtonDown(std::int32_t, const PointInt&) { TakeFocus(); }

void Control::OnMouseRButtonUp(std::int32_t, const PointInt&) {}

void Control::OnMouseRButtonDouble(std::int32_t flags, const PointInt& point) { OnMouseRButtonDown(flags, point); }

void Control::OnMouseMButtonDown(std::int32_t, const PointInt&) { TakeFocus(); }

void Control::OnMouseMButtonUp(std::int32_t, const PointInt&) {}

void Control::OnMouseMButtonDouble(std::int32_t flags, const PointInt& point) { OnMouseMButtonDown(flags, point); }

void Control::OnMouseMove(std::int32_t, const PointInt&) {}

void Control::UpdateCursor(std::int32_t, const PointInt&) { SetCursorId(0); }

bool Control::OnMouseWheel(std::int32_t, const PointInt&, std::int32_t) { return false; }

void Control::OnKillFocus(Control*) {}

void Control::OnFocusChanged(Control*) {}

bool Control::OnKeyDown(std::int32_t, std::int32_t, bool) { return false; }

bool Control::OnKeyUp(std::int32_t, bool, std::int32_t) { return false; }

void Control::OnWindowCreated(Window*) {}

void Control::OnTimer(WindowTimer&, std::int32_t) {}

void Control::SetValue(std::int64_t) {}

// -1 keeps the current value, so this method cannot place a control at coordinate -1; Create
// stores its arguments unchanged.
void Control::SetRect(std::int32_t newX, std::int32_t newY, std::int32_t newWidth, std::int32_t newHeight) {
  if (newX != -1) x = newX;
  if (newY != -1) y = newY;
  if (newWidth != -1) width = newWidth;
  if (newHeight != -1) height = newHeight;
}

// An index out of range reads as 0, and SetKindNumber ignores it.
std::int32_t Control::GetKindNumber(std::int32_t index) const {
  return index >= 0 && index < kKindNumberCount ? kindNumbers[index] : 0;
}

void Control::SetKindNumber(std::int32_t index, std::int32_t value) {
  if (index >= 0 && index < kKindNumberCount) kindNumbers[index] = value;
}

}  // namespace QEL
