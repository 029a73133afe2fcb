/*
 * Builds, places, paints and hit-tests a column of source rows whose edit fields are pooled window
 * controls. A rebuild goes through GetListRows: the old rows are dropped and their fields parked,
 * the host supplies new rows, fields are dealt out in row order, and LayoutRows positions them.
 * The rectangles LayoutRows stores are what painting and the mouse handlers read, so it has to run
 * again after the rows or the bounds change. A press only remembers a toggle row or a button; the
 * release does the work, flipping a value in the row's container or sending the host an action.
 */
#include "library/gui/ControlSource.h"

#include <new>

#include "library/core/Profiler.h"
#include "library/data/AttributeTemplate.h"
#include "library/data/DataContainer.h"
#include "library/gui/ControlEdit.h"
#include "library/gui/ControlLink.h"
#include "library/gui/DragDropClient.h"
#include "library/gui/DrawContext.h"
#include "library/gui/Window.h"
#include "library/gui/WindowServices.h"

namespace QEL {

namespace {

// LayoutRows and Paint both step by these pitches; if they differed, fields and hit areas would
// drift away from the painted frames. A normal row paints 26 pixels and leaves a gap of 3 before
// the next.
constexpr std::int32_t kRowPitch = 29;
constexpr std::int32_t kSpacerPitch = 7;
constexpr std::int32_t kRowHeight = 26;

constexpr std::int32_t kIconDown = 689;
constexpr std::int32_t kIconUp = 688;
constexpr std::int32_t kIconRemove = 691;
constexpr std::int32_t kIconValid = 692;
constexpr std::int32_t kIconMissing = 693;
constexpr std::int32_t kIconBound = 694;
constexpr std::int32_t kIconToggle = 695;

// Passed to DrawIcon as the icon's look. Disabled also serves for a toggle that is off, not just
// for buttons that cannot be pressed.
constexpr std::int32_t kStateNormal = 0;
constexpr std::int32_t kStateDisabled = 1;
constexpr std::int32_t kStateFaint = 2;
constexpr std::int32_t kStateHighlighted = 3;

constexpr std::int32_t kCounterPaint = 657;
constexpr std::int32_t kCounterPress = 394;
constexpr std::int32_t kCounterRelease = 666;

// Types outside 0 to 2 get a black band.
std::uint32_t BandColor(std::int32_t type) {
  switch (type) {
    case 0:
      return 0x404040;
    case 1:
      return 0x485C38;
    case 2:
      return 0x5C5620;
    default:
      return 0x000000;
  }
}

// Compares addresses without touching the control, so it can be asked about a pointer whose
// control may already be gone. Without a window the answer is false.
bool IsInWindow(const Window* window, const Control* control) {
  if (!window) return false;
  for (std::int32_t i = 0; i < window->GetControlCount(); ++i) {
    if (window->GetControl(i) == control) return true;
  }
  return false;
}

// Drops the pointers the window no longer holds. Must run before a loop that calls into the
// fields, since the window owns them and may have removed some.
template <typename T>
void KeepPresent(const Window* window, Array<T*>& fields) {
  // Backwards, so that removing an element does not shift one that is still to be checked.
  for (std::int32_t i = fields.GetCount() - 1; i >= 0; --i) {
    if (!IsInWindow(window, fields[i])) fields.RemoveAt(i);
  }
}

}  // namespace

// Expects an entry whose button list is still empty, because the buttons are appended. Each button
// keeps a pointer back to this entry, so the entry must stay at its address while they exist.
void SourceEntry::Set(DataContainer* rowContainer, std::int32_t rowType, String rowName, std::int32_t rowFlags,
                      bool downEnabled, bool upEnabled) {
  container = rowContainer;
  type = rowType;
  flags = rowFlags;
  name = static_cast<String&&>(rowName);
  if (flags & kNoButtons) return;
  const SourceButton made[] = {
      {SourceButton::kMoveDown, this, kIconDown, downEnabled, kEmptyRectSentinel},
      {SourceButton::kMoveUp, this, kIconUp, upEnabled, kEmptyRectSentinel},
      {SourceButton::kRemove, this, kIconRemove, (flags & kBound) == 0, kEmptyRectSentinel},
  };
  for (const SourceButton& button : made) buttons.Add(button);
}

ControlSource::ControlSource(Window* owner) : Control(owner) {
  // Supplies the descriptor that TakeNumberField binds to the number fields. If the allocation
  // fails, those fields are bound with a null descriptor instead.
  ownTemplate = new (std::nothrow) AttributeTemplate(u"Undefined", -1);
  if (ownTemplate) ownTemplate->AddFloat(kNumberId, 0.0, 0.0, 10000.0, 0.01, 0.1);
}

ControlSource::~ControlSource() {
  Window* window = GetWindow();
  // With no window both lists come out empty and the loops below do nothing.
  KeepPresent(window, linkFields);
  KeepPresent(window, numberFields);
  for (std::int32_t i = 0; i < linkFields.GetCount(); ++i) {
    ParkField(linkFields[i]);
    linkFields[i]->SetParent(nullptr);
  }
  for (std::int32_t i = 0; i < numberFields.GetCount(); ++i) {
    ParkField(numberFields[i]);
    numberFields[i]->SetParent(nullptr);
    // The descriptor belongs to ownTemplate, which is deleted below while the field lives on in
    // the window, so the link has to be cut first.
    numberFields[i]->SetDescriptor(nullptr);
  }
  rows.Clear();
  delete ownTemplate;
}

void ControlSource::AddEntry(SourceEntry* entry) {
  // Ownership passes even on failure: an entry the list cannot take is deleted here, so the caller
  // should not count on the pointer afterwards.
  if (entry && !rows.Add(entry)) delete entry;
}

SourceEntry* ControlSource::GetEntry(std::int32_t index) const {
  return index >= 0 && index < rows.GetCount() ? rows[index] : nullptr;
}

bool ControlSource::DeleteEntry(SourceEntry* entry) {
  for (std::int32_t i = 0; i < rows.GetCount(); ++i) {
    if (rows[i] == entry) return DeleteEntryAt(i);
  }
  return false;
}

bool ControlSource::DeleteEntryAt(std::int32_t index) {
  SourceEntry* row = GetEntry(index);
  if (!row) return false;
  // pressedButton points into the row's own button array, so both press pointers are cleared
  // before the row goes.
  if (pressedRow == row || (pressedButton && pressedButton->entry == row)) {
    pressedRow = nullptr;
    pressedButton = nullptr;
  }
  // The fields are parked, not destroyed; they stay in linkFields and numberFields for the next
  // rebuild to hand out.
  ParkField(row->linkControl);
  ParkField(row->numberControl);
  return rows.RemoveAt(index);
}

void ControlSource::DeleteEntries() {
  pressedRow = nullptr;
  pressedButton = nullptr;
  // ParkField calls into each field, so removed ones are weeded out first.
  KeepPresent(GetWindow(), linkFields);
  KeepPresent(GetWindow(), numberFields);
  for (std::int32_t i = 0; i < linkFields.GetCount(); ++i) ParkField(linkFields[i]);
  for (std::int32_t i = 0; i < numberFields.GetCount(); ++i) ParkField(numberFields[i]);
  rows.Clear();
}

SourceEntry* ControlSource::NewEntry() {
  auto* entry = new (std::nothrow) SourceEntry;
  if (!entry) return nullptr;
  if (!rows.Add(entry)) {
    delete entry;
    return nullptr;
  }
  // The list already owns the returned entry; the caller fills it in but must not delete it.
  return entry;
}

// Null is accepted, since a row may have no link or number field. The field stays in the window
// and in its pool.
void ControlSource::ParkField(Control* field) {
  if (!field) return;
  field->SetVisibleOption(false);
  field->SetData(0, nullptr);
  // Only link fields are registered as drop clients, and the type check is also what makes the
  // cast below valid.
  if (field->GetControlType() != kTypeLink) return;
  if (DragDropClientList* list = GetWindowServices().GetDropClients()) list->Remove(static_cast<ControlLink*>(field));
}

// The counterpart of ParkField. A null value leaves the field shown but without data, as when the
// row has no container.
void ControlSource::ShowField(Control* field, Data* value) {
  field->SetData(0, value);
  field->SetVisibleOption(true);
  if (field->GetControlType() != kTypeLink) return;
  if (DragDropClientList* list = GetWindowServices().GetDropClients()) list->Add(static_cast<ControlLink*>(field));
}

// The window must not be null; both callers check it before they create the field.
bool ControlSource::AdoptField(Control* field) {
  Window* window = GetWindow();
  window->AddControl(field);
  // Looking the field up again is how a refused add is noticed. After false the caller must not
  // touch the field.
  if (!IsInWindow(window, field)) return false;
  field->SetParent(this);
  field->SetFrameStyle(kFrameNone);
  field->SetInner(true);
  // Created with no size, one layer above the list; LayoutRows gives it its real rectangle.
  field->Create(0, 0, 0, 0, GetLayer() + 1);
  return true;
}

// Returns the pooled field at the index or makes one at the end of the pool. GetListRows counts up
// only after a success, so the index never runs past the end of the pool.
ControlLink* ControlSource::TakeLinkField(std::int32_t index) {
  if (index < linkFields.GetCount()) return linkFields[index];
  auto* field = GetWindow() ? new (std::nothrow) ControlLink(GetWindow()) : nullptr;
  if (!field || !AdoptField(field)) return nullptr;
  field->Bind(nullptr, nullptr, kLinkId, -1, GetStringClassId());
  if (!linkFields.Add(field)) {
    // A field the pool cannot record could not be reused or parked later, so it is taken out of
    // the window again.
    GetWindow()->RemoveControl(field);
    return nullptr;
  }
  return field;
}

ControlEdit* ControlSource::TakeNumberField(std::int32_t index) {
  if (index < numberFields.GetCount()) return numberFields[index];
  auto* field = GetWindow() ? new (std::nothrow) ControlEdit(GetWindow()) : nullptr;
  if (!field || !AdoptField(field)) return nullptr;
  field->SetButtonKind(ControlEdit::kButtonSpin);
  // Templates hand out read-only descriptors; controls only read them.
  auto* descriptor =
      const_cast<AttributeDescriptor*>(ownTemplate ? ownTemplate->FindDescriptor(kNumberId) : nullptr);
  field->Bind(descriptor, nullptr, kNumberId, -1, GetStringClassId());
  if (!numberFields.Add(field)) {
    GetWindow()->RemoveControl(field);
    return nullptr;
  }
  return field;
}

bool ControlSource::GetListRows() {
  // Parks every pooled field before any is handed out, so fields left over when the new list is
  // shorter stay hidden.
  DeleteEntries();
  const bool answered = Control::GetListRows();
  // Links and numbers are counted apart because not every row has a number. With numbers on the
  // first and third of three rows, the links take indexes 0, 1, 2 and the numbers 0 and 1.
  std::int32_t links = 0;
  std::int32_t numbers = 0;
  for (std::int32_t i = 0; i < rows.GetCount(); ++i) {
    SourceEntry& row = *rows[i];
    if (row.IsSpacer()) continue;
    if (ControlLink* link = TakeLinkField(links)) {
      ++links;
      link->SetReadOnly((row.flags & SourceEntry::kBound) != 0);
      ShowField(link, row.container ? row.container->Find(kLinkId) : nullptr);
      row.linkControl = link;
    }
    if (!(row.flags & SourceEntry::kNumber)) continue;
    if (ControlEdit* number = TakeNumberField(numbers)) {
      ++numbers;
      ShowField(number, row.container ? row.container->Find(kNumberId) : nullptr);
      row.numberControl = number;
    }
  }
  // Last, because it positions the fields just assigned to the rows.
  LayoutRows();
  return answered;
}

std::int32_t ControlSource::GetHeight() const {
  std::int32_t height = 16;
  for (std::int32_t i = 0; i < rows.GetCount(); ++i) height += rows[i]->IsSpacer() ? 6 : 28;
  return height;
}

// Stores rectangles in the coordinates of GetRect, not relative to the control. Spacers get none
// and only push the next row down.
void ControlSource::LayoutRows() {
  const RectInt rect = GetRect();
  const std::int32_t x0 = rect.left;
  const std::int32_t w = rect.right - rect.left;
  std::int32_t y = rect.top + 8;
  for (std::int32_t i = 0; i < rows.GetCount(); ++i) {
    SourceEntry& row = *rows[i];
    if (row.IsSpacer()) {
      y += kSpacerPitch;
      continue;
    }
    // f + 52 is where the link field ends, after room is set aside for the parts to its right.
    // With w = 400, x0 = 0, a number, a toggle and buttons, f = 400 - 120 - 26 - 64 = 190: the
    // name spans 52 to 152, the link 153 to 242, the number 243 to 302, the toggle 304 to 325, and
    // the buttons start at 330. Without the number the link ends at 302, so toggles and buttons
    // still line up between rows.
    std::int32_t f = (row.flags & SourceEntry::kNumber) ? w - 120 : w - 60;
    if (row.flags & SourceEntry::kToggle) f -= 26;
    if (!(row.flags & SourceEntry::kNoButtons)) f -= 64;
    row.nameRect = RectInt{x0 + 52, y + 1, x0 + 52 + w / 4, y + 25};
    std::int32_t g = x0 + 52 + w / 4;
    if (row.linkControl) {
      row.linkControl->SetRect(g + 1, y + 1, f - w / 4 - 1, 24);
      g = x0 + f + 52;
    }
    if ((row.flags & SourceEntry::kNumber) && row.numberControl) {
      row.numberControl->SetRect(g + 1, y + 1, 59, 24);
      g += 60;
    }
    if (row.flags & SourceEntry::kToggle) {
      row.toggleRect = RectInt{g + 2, y + 3, g + 23, y + 23};
      g += 26;
    }
    for (std::int32_t j = 0; j < row.buttons.GetCount(); ++j) {
      // Each button is 18 pixels wide on a 20-pixel step, in the order Set added them.
      row.buttons[j].rect = RectInt{g + 2 + 20 * j, y + 4, g + 20 + 20 * j, y + 22};
    }
    y += kRowPitch;
  }
}

void ControlSource::SetRect(std::int32_t newX, std::int32_t newY, std::int32_t newWidth, std::int32_t newHeight) {
  // The base goes first because LayoutRows reads the new bounds through GetRect.
  Control::SetRect(newX, newY, newWidth, newHeight);
  LayoutRows();
}

void ControlSource::DrawChild(DrawContext& context, Control* child) {
  if (!child || !child->GetVisibleOption()) return;
  // Keeps the field's painting inside its own rectangle.
  context.PushClip(child->GetRect());
  child->Paint(context);
  context.PopClip();
}

void ControlSource::DrawRow(DrawContext& context, const RectInt&, std::int32_t x, std::int32_t y, SourceEntry& row,
                            std::int32_t, std::int32_t width) {
  if (row.IsSpacer()) return;
  const std::uint32_t face = context.GetSchemeColorRef(0x1100);
  const std::uint32_t dark = context.GetSchemeColorRef(0x1230);
  const std::uint32_t light = context.GetSchemeColorRef(0x1210);
  // The frame ends as far from the control's right edge as it starts from its left.
  const RectInt frame{x + 4, y, x + width - 8, y + kRowHeight};
  context.FillRectangle(frame, face);
  context.DrawBorderSides(frame, 0xF1, dark, light);

  // Missing wins if both flags are set; with neither, the valid icon is drawn faint.
  const std::int32_t first = (row.flags & SourceEntry::kMissing) ? kIconMissing : kIconValid;
  const std::int32_t firstState =
      (row.flags & (SourceEntry::kMissing | SourceEntry::kValid)) ? kStateNormal : kStateFaint;
  context.DrawIcon(x + 10, y + 4, first, 3, firstState, face);
  context.DrawIcon(x + 30, y + 4, kIconBound, 3, (row.flags & SourceEntry::kBound) ? kStateNormal : kStateFaint,
                   face);

  const RectInt& band = row.nameRect;
  context.FillRectangle(band, BandColor(row.type));
  context.DrawLineVertical(band.left, y + 1, y + 25, dark);
  context.DrawLineVertical(band.right, y + 1, y + 25, dark);
  context.SetTextColor(context.GetSchemeColorRef(0x1B40));
  context.SetBackgroundMode(1);
  context.DrawText(RectInt{band.left + 6, band.top + 1, band.right - 6, band.bottom - 1},
                   DrawContext::kTextVerticalCentre, row.name);

  DrawChild(context, row.linkControl);
  if (row.flags & SourceEntry::kNumber) DrawChild(context, row.numberControl);

  if (row.flags & SourceEntry::kToggle) {
    const RectInt& toggle = row.toggleRect;
    const bool on = row.container && row.container->GetBool(kToggleId);
    const bool held = pressedRow == &row;
    // A held toggle is highlighted whatever its value; otherwise the icon follows the value in the
    // row's container.
    std::int32_t state = held ? kStateHighlighted : (on ? kStateNormal : kStateDisabled);
    context.DrawIcon(toggle.left + 1, toggle.top + 1, kIconToggle, 3, state, face);
    if (on || held) {
      context.DrawBorderSides(toggle, 0xF1, dark, light);
    } else {
      context.DrawBorderSides(toggle, 0xF0, light, dark);
    }
    if (!(row.flags & SourceEntry::kNoButtons)) context.DrawLineVertical(toggle.right + 2, y + 1, y + 25, dark);
  }
  for (std::int32_t j = 0; j < row.buttons.GetCount(); ++j) {
    SourceButton& button = row.buttons[j];
    context.DrawIcon(button.rect.left, button.rect.top, button.icon, 3,
                     button.enabled ? kStateNormal : kStateDisabled, face);
    if (pressedButton == &button) context.DrawBorderSides(button.rect, 0xF1, dark, light);
  }
}

void ControlSource::Paint(DrawContext& context) {
  ProfilerScope timed(kCounterPaint);
  const RectInt rect = GetRect();
  const std::int32_t w = rect.right - rect.left;
  context.SetFont(0x2500);
  std::int32_t y = rect.top + 8;
  for (std::int32_t i = 0; i < rows.GetCount(); ++i) {
    SourceEntry& row = *rows[i];
    const std::int32_t pitch = row.IsSpacer() ? kSpacerPitch : kRowPitch;
    // Rows that lie outside the control vertically are skipped, but y still advances for them.
    if (y < rect.bottom && y + pitch > rect.top) DrawRow(context, rect, rect.left + 2, y, row, i, w);
    y += pitch;
  }
  context.DrawBorder(rect, 1, 1);
  context.SetBackgroundMode(0);
}

bool ControlSource::Refresh() {
  bool any = false;
  for (std::int32_t i = 0; i < rows.GetCount(); ++i) {
    // Every field is refreshed even after one has reported a change, and the list then redraws
    // once.
    if (rows[i]->linkControl && rows[i]->linkControl->Refresh()) any = true;
    if (rows[i]->numberControl && rows[i]->numberControl->Refresh()) any = true;
  }
  if (any) Redraw();
  return any;
}

void ControlSource::OnMouseLButtonDown(std::int32_t, const PointInt& point) {
  ProfilerScope timed(kCounterPress);
  // The point is relative to the control while the stored rectangles are not, so the control's
  // position is added before testing.
  const PointInt at{point.x + GetX(), point.y + GetY()};
  for (std::int32_t i = 0; i < rows.GetCount(); ++i) {
    SourceEntry& row = *rows[i];
    if ((row.flags & SourceEntry::kToggle) && ContainsWithEdges(row.toggleRect, at)) {
      pressedRow = &row;
      SetCapture();
    }
    for (std::int32_t j = 0; j < row.buttons.GetCount(); ++j) {
      SourceButton& button = row.buttons[j];
      // A disabled button never becomes the pressed one, so the release cannot send its action.
      if (!button.enabled || !ContainsWithEdges(button.rect, at)) continue;
      pressedButton = &button;
      SetCapture();
    }
  }
  Redraw();
}

// On Windows the second press of a double click can arrive as this message instead of a button
// down; treating it as a press makes quick repeated clicks all count.
void ControlSource::OnMouseLButtonDouble(std::int32_t flags, const PointInt& point) { OnMouseLButtonDown(flags, point); }

void ControlSource::OnMouseLButtonUp(std::int32_t flags, const PointInt& point) {
  ProfilerScope timed(kCounterRelease);
  ReleaseCapture();
  const PointInt at{point.x + GetX(), point.y + GetY()};
  // The press moves into locals and the members are cleared before the host is called, so a
  // repaint during the notifications no longer shows anything as held.
  SourceEntry* row = pressedRow;
  SourceButton* button = pressedButton;
  pressedRow = nullptr;
  pressedButton = nullptr;
  // Releasing outside the pressed toggle or button cancels it.
  if (row && ContainsWithEdges(row->toggleRect, at) && row->container) {
    // The host takes its undo snapshot before the flip, as with every value edit.
    NotifyValue();
    row->container->SetBool(kToggleId, !row->container->GetBool(kToggleId));
    NotifyChange();
  }
  if (button && ContainsWithEdges(button->rect, at)) {
    SourceAction action;
    action.code = button->id;
    action.entry = button->entry;
    // The index is looked up at release time by the entry's address. Pressing remove on the third
    // row, for example, sends code 3 with row 2.
    for (std::int32_t i = 0; i < rows.GetCount(); ++i) {
      if (rows[i] == button->entry) action.row = i;
    }
    NotifyAction(&action);
  }
  UpdateCursor(flags, point);
  Redraw();
}

void ControlSource::OnKillFocus(Control*) {
  if (!pressedButton) return;
  ReleaseCapture();
  pressedButton = nullptr;
}

void ControlSource::OnWindowCreated(Window*) {
  DeleteEntries();
  GetListColumns();
  GetListRows();
}

void ControlSource::SetValue(std::int64_t value) {
  // Other codes are ignored. A host that has changed its sources sends kRebuild to have the rows
  // asked for again.
  if (value != kRebuild) return;
  GetListRows();
  Redraw();
}

}  // namespace QEL
