/*
 * Arranges rows of controls inside a group and draws the frame, caption, header or tab strip that
 * its kind calls for. Layout runs from the outside in: UpdateLayout builds the tabs, sizes the
 * content, then places the cells, and placing a nested group through SetRect lays out that group
 * in turn. Painting also records the header and box rectangles that the mouse handlers test later.
 * Expansion state links the parts: it decides row heights, which tabs are selected, and whether
 * painting, refreshing and collecting attributes descend into the rows. Key queries and edits are
 * passed on to the value and extra controls.
 */
#include "library/gui/ControlGroup.h"

#include "library/data/Data.h"
#include "library/data/DataContainer.h"
#include "library/gui/DrawContext.h"
#include "library/gui/Window.h"

namespace QEL {

namespace {

constexpr std::int32_t kShiftFlag = 0x20;
constexpr std::int32_t kBackgroundOpaque = 0;
constexpr std::int32_t kBackgroundTransparent = 1;
constexpr std::int32_t kCtrlFlag = 0x10;
// Width taken off the content of root and tab groups, the kinds that have a vertical scroll bar.
constexpr std::int32_t kRootScrollRoom = 17;
constexpr std::int32_t kCaptionFont = 0x2550;
constexpr std::int32_t kSectionFont = 0x2500;
constexpr std::uint32_t kTextCentered = 0x11;
constexpr std::uint32_t kTextDisabled = 0x200;
constexpr std::uint32_t kTextVerticalCentre = 0x10;

// Answers null for a null control and also when memory runs out, so users of a row test the cell
// before its control.
GroupCell* MakeCell(Control* control) {
  if (!control) return nullptr;
  auto* cell = new (std::nothrow) GroupCell;
  if (cell) cell->control = control;
  return cell;
}

// Insetting a 3 pixel wide rectangle by 2 puts its right edge 1 pixel left of its left edge;
// CollapseInverted is there for that case.
RectInt Inset(const RectInt& rect, std::int32_t by) {
  return CollapseInverted(RectInt{rect.left + by, rect.top + by, rect.right - by, rect.bottom - by});
}

// Rectangles that merely touch do not overlap: 0 to 10 and 10 to 20 share no pixel.
bool Overlaps(const RectInt& a, const RectInt& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Mouse points are relative to the control, while the tab, header and box rectangles are kept in
// window coordinates.
PointInt ToWindow(const Control& control, const PointInt& point) {
  return PointInt{point.x + control.GetX(), point.y + control.GetY()};
}

bool IsGroup(const Control* control) { return control && control->GetControlType() == Control::kTypeGroup; }

}  // namespace

GroupRow::GroupRow(Control* labelControl, Control* valueControl, Control* extraControl)
    : label(MakeCell(labelControl)), value(MakeCell(valueControl)), extra(MakeCell(extraControl)) {}

// The row owns its three cells; deleting a null one does nothing.
GroupRow::~GroupRow() {
  delete label;
  delete value;
  delete extra;
}

// The tallest visible cell decides. Controls 20 and 16 high with dy 0 give 22, the extra 2 being
// the gap to the next row. A row with nothing visible has height 0, so the rows below it close up.
std::int32_t GroupRow::GetHeight() const {
  std::int32_t height = 0;
  for (const GroupCell* cell : {label, value, extra}) {
    if (!cell || !cell->control || !cell->control->IsVisible(false)) continue;
    const std::int32_t cellHeight = cell->dy + cell->control->GetHeight() + 2;
    if (cellHeight > height) height = cellHeight;
  }
  return height;
}

ControlGroup::ControlGroup(Window* window) : ControlScroll(window) {
  SetText(u"Group");
  SetGroupKind(kKindPlain);
}

ControlGroup::~ControlGroup() = default;

void ControlGroup::SetGroupKind(std::int32_t value) {
  kind = value;
  // This also changes how GetHeight answers: a scrolling group reports its assigned height, not
  // the height of its rows.
  SetVerticalScroll(kind == kKindRoot || kind == kKindTabs);
  SetHorizontalScroll(false);
}

// The external flag wins when it is set, and it is inverted: 0 means expanded.
bool ControlGroup::IsExpanded() const { return collapsedStorage ? *collapsedStorage == 0 : expanded; }

void ControlGroup::SetExpanded(bool value) {
  // The member is written as well, so that it holds the last state set if there is no external
  // flag.
  expanded = value;
  if (collapsedStorage) *collapsedStorage = value ? 0 : 1;
}

// The distance from the top of the group to its first row, for tab groups counted after the tab
// strip.
std::int32_t ControlGroup::GetKindHeaderHeight() const {
  switch (kind) {
    case kKindPlain:
    case kKindRoot:
    case kKindTabs:
      return 2;
    case kKindFrame:
      return 12;
    case kKindCaption:
    case kKindCaptionBox:
      return 16;
    case kKindHeader:
    case kKindNested:
    case kKindSection:
    case kKindHeaderFrame:
      return 24;
    default:
      return 0;
  }
}

std::int32_t ControlGroup::GetKindTopInset() const {
  // The range test depends on the numeric order of the kind constants; a kind inserted between
  // kKindFrame and kKindNested gets this inset and the side margin too.
  return kind >= kKindFrame && kind <= kKindNested ? 6 : (kind == kKindHeaderFrame ? 6 : 0);
}

std::int32_t ControlGroup::GetKindSideMargin() const { return kind >= kKindFrame && kind <= kKindNested ? 4 : 0; }

std::int32_t ControlGroup::GetRowsHeight() const {
  // A collapsed group keeps just its header and inset, which lets the rows of the parent move up.
  if (!IsExpanded()) return 0;
  std::int32_t height = 0;
  for (std::int32_t i = 0; i < rows.GetCount(); ++i) height += rows[i]->GetHeight();
  return height;
}

// A fixed height comes first, then the assigned height of a scrolling group, then the sum of the
// parts. An expanded kKindHeaderFrame group with two rows of 22 is 6 + 44 + 24 = 74 high.
// ArrangeContent starts the rows right after the 24, so the 6 ends up beneath them.
std::int32_t ControlGroup::GetHeight() const {
  if (fixedHeight >= 0) return fixedHeight;
  if (HasVerticalScroll()) return Control::GetHeight();
  return GetKindTopInset() + GetRowsHeight() + GetKindHeaderHeight();
}

// Takes ownership of the row even on failure: if Add fails the row is deleted, so the caller must
// not use the pointer afterwards without checking. The layout is not updated here.
void ControlGroup::AddRow(GroupRow* row) {
  if (!row) return;
  for (GroupCell* cell : {row->label, row->value, row->extra}) {
    if (cell && cell->control) cell->control->SetParent(this);
  }
  if (!rows.Add(row)) delete row;
}

// Out of range it answers a shared empty row instead of null. Callers must not delete or fill that
// row, since it is the same object for all groups.
GroupRow* ControlGroup::GetRow(std::int32_t index) const {
  static GroupRow empty;
  return index >= 0 && index < rows.GetCount() ? rows[index] : &empty;
}

void ControlGroup::RemoveRow(GroupRow* row) { rows.DeleteItem(row); }

void ControlGroup::RemoveRowAt(std::int32_t index) { rows.RemoveAt(index); }

void ControlGroup::RemoveAllRows() { rows.DeleteAll(); }

void ControlGroup::AddTab(GroupTab* tab) {
  if (tab && !tabs.Add(tab)) delete tab;
}

// Uses a shared empty tab out of range, under the same rule as GetRow.
GroupTab* ControlGroup::GetTab(std::int32_t index) const {
  static GroupTab empty;
  return index >= 0 && index < tabs.GetCount() ? tabs[index] : &empty;
}

void ControlGroup::RemoveTab(GroupTab* tab) {
  // pressedTab points into the array, so it is cleared before the tab is deleted; otherwise the
  // button release would read a dead tab.
  if (tab == pressedTab) pressedTab = nullptr;
  tabs.DeleteItem(tab);
}

void ControlGroup::RemoveTabAt(std::int32_t index) {
  if (index >= 0 && index < tabs.GetCount() && tabs[index] == pressedTab) pressedTab = nullptr;
  tabs.RemoveAt(index);
}

void ControlGroup::RemoveAllTabs() {
  pressedTab = nullptr;
  tabs.DeleteAll();
}

// A fixed width or height replaces the computed one. ArrangeContent divides contentWidth into
// columns, so this has to run first.
void ControlGroup::LayoutContent() {
  contentWidth = fixedWidth >= 0 ? fixedWidth
                                 : GetWidth() - (kind == kKindRoot || kind == kKindTabs ? kRootScrollRoom : 0);
  contentHeight = fixedHeight >= 0 ? fixedHeight : GetKindTopInset() + GetRowsHeight() + GetKindHeaderHeight();
  UpdateVerticalBar();
  UpdateHorizontalBar();
}

// Splits the content into a label half and a value half. With contentWidth 200 and no margin, m =
// 200, o = 100 and t = 94: the label runs from 4 to 98 and the value from 102 to 196. With an
// extra control the value shrinks to 16 pixels, 102 to 118, and the extra runs from 120 to 198.
void ControlGroup::ArrangeContent() {
  const std::int32_t margin = GetKindSideMargin();
  const std::int32_t m = contentWidth - 2 * margin;
  const std::int32_t o = m / 2;
  // An odd width gives its spare pixel to the value column.
  const std::int32_t t = o - 6 + (m % 2 != 0 ? 1 : 0);
  const std::int32_t x0 = GetX() + margin;
  // Subtracting scrollY moves the controls themselves, so a changed scroll position needs a new
  // arrangement to show in their rectangles.
  std::int32_t y = GetY() + headerHeight - scrollY + GetKindHeaderHeight();
  for (std::int32_t i = 0; i < rows.GetCount(); ++i) {
    const GroupRow* row = rows[i];
    const GroupCell* label = row->label && row->label->control ? row->label : nullptr;
    const GroupCell* value = row->value && row->value->control ? row->value : nullptr;
    const GroupCell* extra = row->extra && row->extra->control ? row->extra : nullptr;
    if (label) {
      Control* control = label->control;
      control->SetRect(x0 + label->dx + 4, y + label->dy, o - label->dx - 6, control->GetHeight());
      if (value) {
        value->control->SetRect(x0 + o + value->dx + 2, y + value->dy, extra ? 16 : t - value->dx,
                                value->control->GetHeight());
      }
      if (extra) {
        extra->control->SetRect(x0 + o + extra->dx + 20, y + extra->dy, t - extra->dx - 16,
                                extra->control->GetHeight());
      }
    } else if (value) {
      Control* control = value->control;
      // A nested group gets the full width because it applies its own side margin; other controls
      // keep 4 pixels free on both sides.
      if (IsGroup(control)) {
        control->SetRect(x0 + value->dx, y + value->dy, m - value->dx, control->GetHeight());
      } else {
        control->SetRect(x0 + 4 + value->dx, y + value->dy, m - value->dx - 8, control->GetHeight());
      }
    }
    y += row->GetHeight();
  }
}

// Rebuilds the strip from the rows whose value is a group. Tab pointers held from before are
// invalid afterwards.
void ControlGroup::LayoutTabs() {
  RemoveAllTabs();
  Window* owner = GetWindow();
  std::int32_t widest = 0;
  DrawContext* context = owner ? owner->GetDrawContext() : nullptr;
  if (context) context->SetFont(kTabFont);
  for (std::int32_t i = 0; i < rows.GetCount(); ++i) {
    const GroupCell* cell = rows[i]->value;
    if (!cell || !IsGroup(cell->control)) continue;
    auto* group = static_cast<ControlGroup*>(cell->control);
    // A group that the window does not show gets no tab.
    if (owner && !owner->IsControlVisible(group)) continue;
    auto* tab = new (std::nothrow) GroupTab;
    if (!tab) continue;
    tab->group = group;
    // The selection is not carried over from the old tabs but read from the group's expansion
    // state, which is why SelectTab has to write that state.
    tab->selected = group->IsExpanded();
    group->SetVisibleOption(tab->selected);
    AddTab(tab);
    if (context) {
      const std::int32_t width = context->GetTextExtent(group->GetText()).cx;
      // The tabs share the width of the longest caption. Without a drawing context it stays 0.
      if (width > widest) widest = width;
    }
  }
  delete context;
  const RectInt rect = GetRect();
  std::int32_t x = rect.left + 5;
  std::int32_t lineTop = rect.top + 5;
  std::int32_t breaks = 0;
  // With rect from 0 to 200 and widest 50, tabs start at 5, 61 and 117; a fourth at 173 would pass
  // 182, so it wraps to x = 5 one line down. Tabs are 1 pixel wider and taller than the step, so
  // neighbours share a border line.
  for (std::int32_t i = 0; i < tabs.GetCount(); ++i) {
    if (x + widest + 6 > rect.right - 18) {
      x = rect.left + 5;
      lineTop += 19;
      ++breaks;
    }
    tabs[i]->rect = RectInt{x, lineTop, x + widest + 7, lineTop + 20};
    x += widest + 6;
  }
  // Ends at the bottom of the last line: 5 + 20 = 25 for one line, 44 for two.
  headerHeight = 25 + 19 * breaks;
  if (owner) owner->Redraw(u"Group", Window::kRedrawAll);
}

// The order matters: LayoutTabs sets headerHeight and the visibility of the tab groups,
// LayoutContent then sets contentWidth, and ArrangeContent reads the results.
void ControlGroup::UpdateLayout() {
  if (kind == kKindTabs) {
    LayoutTabs();
  } else {
    headerHeight = 0;
  }
  LayoutContent();
  ArrangeContent();
  UpdateVerticalBar();
  UpdateHorizontalBar();
}

void ControlGroup::SetRect(std::int32_t newX, std::int32_t newY, std::int32_t newWidth, std::int32_t newHeight) {
  Control::SetRect(newX, newY, newWidth, newHeight);
  // A nested group is laid out from here when its parent arranges it, so one call at the root
  // reaches the groups placed below it.
  UpdateLayout();
}

// The layout is repeated once the window exists, because the captions of tabs are measured with
// the window's drawing context.
void ControlGroup::OnWindowCreated(Window*) {
  UpdateLayout();
  RebindNested();
}

// The argument is not used; the nested controls are bound again from the data in slot 0.
void ControlGroup::SetValue(std::int64_t) { RebindNested(); }

// Shift adds the tab to the selection, Ctrl toggles it, and a plain click leaves it as the sole
// selection. Shift is tested first, so it wins when both are held. The caller has to trigger the
// new layout.
void ControlGroup::SelectTab(GroupTab* tab, std::int32_t flags) {
  if (!tab || !tab->group) return;
  auto show = [](GroupTab* shown, bool selected) {
    shown->selected = selected;
    if (!shown->group) return;
    shown->group->SetVisibleOption(selected);
    shown->group->SetExpanded(selected);
  };
  if (flags & kShiftFlag) {
    show(tab, true);
  } else if (flags & kCtrlFlag) {
    show(tab, !tab->selected);
  } else {
    for (std::int32_t i = 0; i < tabs.GetCount(); ++i) show(tabs[i], false);
    show(tab, true);
  }
}

// Gives the row controls the entry of the container that matches their id. A null container clears
// their binding, while a value of another kind leaves the old bindings in place.
void ControlGroup::RebindNested() {
  if (kind != kKindNested) return;
  const Data* value = GetData(0);
  if (!value || value->GetKind() != DataKindContainer) return;
  const DataContainer* nested = value->GetContainer();
  for (std::int32_t i = 0; i < rows.GetCount(); ++i) {
    for (GroupCell* cell : {rows[i]->label, rows[i]->value, rows[i]->extra}) {
      if (!cell || !cell->control) continue;
      cell->control->SetData(0, nested ? nested->Find(cell->control->GetId()) : nullptr);
    }
  }
}

// Adds the labels of expanded rows to the window's selected controls, descending into nested
// groups. Rows in a collapsed group are left out.
void ControlGroup::CollectAttributes() {
  if (!IsExpanded()) return;
  Window* owner = GetWindow();
  for (std::int32_t i = 0; i < rows.GetCount(); ++i) {
    const GroupRow* row = rows[i];
    if (row->value && IsGroup(row->value->control)) {
      static_cast<ControlGroup*>(row->value->control)->CollectAttributes();
      continue;
    }
    if (!owner || !row->label || !row->label->control) continue;
    Control* label = row->label->control;
    const Data* value = label->GetData(0);
    // A vector spread over several rows is collected once: labels for components above 0 are
    // skipped.
    if (value && value->GetKind() == DataKindVector && label->GetComponent() > 0) continue;
    auto* selection = new (std::nothrow) ControlSelection(label, false);
    // The window's list owns the selection once Add succeeds.
    if (selection && !owner->GetSelectedControls().Add(selection)) delete selection;
  }
}

void ControlGroup::RefreshVisibility() {
  for (std::int32_t i = 0; i < rows.GetCount(); ++i) {
    for (GroupCell* cell : {rows[i]->label, rows[i]->value, rows[i]->extra}) {
      if (cell && cell->control) cell->control->RefreshVisibility();
    }
  }
  Control::RefreshVisibility();
}

template <typename Visit>
void ControlGroup::ForEachKeyedControl(Visit visit) const {
  for (std::int32_t i = 0; i < rows.GetCount(); ++i) {
    for (GroupCell* cell : {rows[i]->value, rows[i]->extra}) {
      if (cell && cell->control) visit(cell->control);
    }
  }
}

// The component is ignored and -1 is passed on, as in the three key queries below. Once one
// control has answered yes, the rest are not asked.
bool ControlGroup::IsAnimatable(std::int32_t) {
  bool any = false;
  ForEachKeyedControl([&](Control* control) { any = any || control->IsAnimatable(-1); });
  return any;
}

bool ControlGroup::HasKeyAt(std::int32_t frame, std::int32_t) {
  bool any = false;
  ForEachKeyedControl([&](Control* control) { any = any || control->HasKeyAt(frame, -1); });
  return any;
}

bool ControlGroup::HasNextKey(std::int32_t frame, std::int32_t) {
  bool any = false;
  ForEachKeyedControl([&](Control* control) { any = any || control->HasNextKey(frame, -1); });
  return any;
}

bool ControlGroup::HasPreviousKey(std::int32_t frame, std::int32_t) {
  bool any = false;
  ForEachKeyedControl([&](Control* control) { any = any || control->HasPreviousKey(frame, -1); });
  return any;
}

// Unlike the queries above, this hands the component on unchanged, as do DeleteKey and
// SelectAnimation.
void ControlGroup::SetKey(std::int32_t frame, std::int32_t component) {
  ForEachKeyedControl([&](Control* control) { control->SetKey(frame, component); });
}

void ControlGroup::DeleteKey(std::int32_t frame, std::int32_t component) {
  ForEachKeyedControl([&](Control* control) { control->DeleteKey(frame, component); });
}

void ControlGroup::SelectAnimation(std::int32_t component) {
  ForEachKeyedControl([&](Control* control) { control->SelectAnimation(component); });
}

// Takes the smallest answer, starting from the kNoNextKey sentinel: answers of 30 and 12 give 12.
// With no controls the sentinel itself comes back.
std::int32_t ControlGroup::GetNextKeyFrame(std::int32_t frame, std::int32_t component) {
  std::int32_t next = kNoNextKey;
  ForEachKeyedControl([&](Control* control) {
    const std::int32_t answer = control->GetNextKeyFrame(frame, component);
    if (answer < next) next = answer;
  });
  return next;
}

// The mirror of GetNextKeyFrame: the largest answer wins, so 5 and 18 give 18.
std::int32_t ControlGroup::GetPreviousKeyFrame(std::int32_t frame, std::int32_t component) {
  std::int32_t previous = kNoPreviousKey;
  ForEachKeyedControl([&](Control* control) {
    const std::int32_t answer = control->GetPreviousKeyFrame(frame, component);
    if (answer > previous) previous = answer;
  });
  return previous;
}

bool ControlGroup::Refresh() {
  if (!IsExpanded()) return false;
  bool any = false;
  for (std::int32_t i = 0; i < rows.GetCount(); ++i) {
    for (GroupCell* cell : {rows[i]->label, rows[i]->value, rows[i]->extra}) {
      // Refresh stands before the || so that it runs for further controls after one has already
      // reported a change.
      if (cell && cell->control && cell->control->IsVisible(false)) any = cell->control->Refresh() || any;
    }
  }
  return any;
}

void ControlGroup::DrawCell(DrawContext& context, const RectInt& clip, const GroupCell* cell) {
  if (!cell || !cell->control) return;
  Control* control = cell->control;
  // The overlap test compares screen rectangles and skips cells scrolled out of the window, while
  // the clip pushed below uses the control's own rectangle.
  if (!control->IsVisible(true) || !Overlaps(control->GetScreenRect(), clip)) return;
  context.PushClip(control->GetRect());
  control->Paint(context);
  context.PopClip();
}

void ControlGroup::DrawRow(DrawContext& context, const RectInt& clip, std::int32_t, std::int32_t,
                           const GroupRow* row) {
  if (!row) return;
  DrawCell(context, clip, row->label);
  DrawCell(context, clip, row->value);
  DrawCell(context, clip, row->extra);
}

// The rows go first, so the tab strip and the scroll bars cover rows that have been scrolled
// beneath them.
void ControlGroup::Paint(DrawContext& context) {
  if (IsExpanded()) {
    const RectInt clip = GetWindowClientRectScreen();
    for (std::int32_t i = 0; i < rows.GetCount(); ++i) DrawRow(context, clip, GetX(), GetY(), rows[i]);
  }
  DrawGroupFrame(context, GetRect(), GetX() - scrollX + 2, GetY());
  PaintScrollBars(context);
  // The kKindCaptionBox branch switches to a transparent background; this puts the opaque mode
  // back for whatever is drawn next.
  context.SetBackgroundMode(kBackgroundOpaque);
}

// Besides drawing, it stores headerRect, frameRect and boxRect. The mouse handlers test the header
// and box as last painted, so a changed layout needs a repaint before clicks match it.
void ControlGroup::DrawGroupFrame(DrawContext& context, const RectInt& rect, std::int32_t a, std::int32_t b) {
  const std::int32_t w = contentWidth;
  const std::int32_t h = GetHeight();
  const bool enabled = IsEnabled(false);
  auto color = [&context](std::int32_t key) { return context.GetSchemeColorRef(key); };
  auto border = [&](std::int32_t top) {
    frameRect = CollapseInverted(RectInt{a + 2, b + top, a - 4 + w, b - 2 + h});
    context.DrawBorder(frameRect, 2, 0);
  };
  auto headerText = [&](std::int32_t offset) {
    context.SetBackgroundColor(color(0x1400));
    context.SetTextColor(color(0x1430));
    context.DrawText(CollapseInverted(RectInt{headerRect.left + offset, headerRect.top, headerRect.right,
                                              headerRect.bottom}),
                     kTextVerticalCentre, GetText());
  };
  switch (kind) {
    case kKindTabs: {
      context.SetFont(kTabFont);
      // Filling the strip hides rows that were scrolled up behind the tabs.
      context.FillRectangle(RectInt{rect.left, rect.top, rect.right, rect.top + headerHeight}, color(0x1100));
      for (std::int32_t i = 0; i < tabs.GetCount(); ++i) {
        const GroupTab* tab = tabs[i];
        context.DrawRectangle(tab->rect, color(0x1410));
        std::int32_t fill = 0x1440;
        std::int32_t text = 0x1450;
        // The pressed look takes precedence over the selected one.
        if (tab == pressedTab) {
          fill = 0x1480;
          text = 0x1490;
        } else if (tab->selected) {
          fill = 0x1460;
          text = 0x1470;
        }
        context.FillRectangle(Inset(tab->rect, 1), color(fill));
        context.SetTextColor(color(text));
        context.DrawText(Inset(tab->rect, 2), kTextCentered, tab->group ? tab->group->GetText() : String());
      }
      break;
    }
    case kKindFrame:
      border(10);
      break;
    case kKindCaption: {
      context.SetFont(kCaptionFont);
      border(6);
      // Covers a stretch of the border drawn at b + 6, so the caption seems to interrupt the line.
      // A 40 pixel text gives a box of 46, with 3 to spare on both sides.
      const RectInt box = CollapseInverted(RectInt{a + 10, b, a + 16 + context.GetTextExtent(GetText()).cx, b + 14});
      context.FillRectangle(box, color(0x1100));
      context.SetTextColor(color(0x1130));
      context.DrawText(Inset(box, 2), enabled ? kTextCentered : kTextCentered | kTextDisabled, GetText());
      break;
    }
    case kKindHeader:
    case kKindNested:
      context.SetFont(kCaptionFont);
      border(10);
      headerRect = CollapseInverted(RectInt{a + 5, b + 2, a + w - 8, b + 20});
      context.DrawRectangle(headerRect, color(0x1410));
      context.DrawRectangle(Inset(headerRect, 1), color(0x1420));
      context.FillRectangle(Inset(headerRect, 2), color(0x1400));
      context.SetTextColor(color(0x1430));
      context.DrawText(Inset(headerRect, 2), kTextCentered, GetText());
      break;
    case kKindCaptionBox: {
      context.SetFont(kCaptionFont);
      border(6);
      // 20 pixels wider than the text: the text area starts 16 in, past the 13 pixel box, which
      // leaves 4 spare.
      const RectInt caption = CollapseInverted(RectInt{a + 10, b, a + 30 + context.GetTextExtent(GetText()).cx, b + 14});
      context.FillRectangle(caption, color(0x1100));
      boxRect = RectInt{a + 12, b + 1, a + 25, b + 14};
      context.FillRectangle(boxRect, color(0x1600));
      context.DrawBorder(boxRect, 0, 1);
      context.SetBackgroundMode(kBackgroundTransparent);
      context.SetTextColor(color(0x1130));
      context.DrawText(CollapseInverted(RectInt{caption.left + 16, caption.top, caption.right, caption.bottom}),
                       kTextCentered, GetText());
      break;
    }
    case kKindSection: {
      context.SetFont(kSectionFont);
      headerRect = CollapseInverted(RectInt{a + 4, b + 2, a + w - 8, b + 18});
      context.FillRectangle(headerRect, color(0x1400));
      const RectInt expander{headerRect.left, headerRect.top, headerRect.left + 16, headerRect.top + 14};
      const std::uint32_t arrow = color(enabled ? 0x1110 : 0x1120);
      if (IsExpanded()) {
        context.DrawArrowDown(expander, arrow);
      } else {
        context.DrawArrowRight(expander, arrow);
      }
      headerText(16);
      break;
    }
    case kKindHeaderFrame:
      context.SetFont(kSectionFont);
      headerRect = CollapseInverted(RectInt{a + 2, b + 2, a - 4 + w, b + 18});
      context.FillRectangle(headerRect, color(0x1400));
      // The frame starts 2 pixels below the header strip, which ends at b + 18.
      frameRect = CollapseInverted(RectInt{a + 2, b + 20, a - 4 + w, b - 2 + h});
      headerText(4);
      context.DrawBorder(frameRect, 0, 1);
      break;
    default:
      break;
  }
}

void ControlGroup::OnMouseLButtonDown(std::int32_t, const PointInt& point) {
  // The scroll bars get the press first; a press they use must not also hit a header or tab.
  if (OnScrollButtonDown(point)) return;
  const PointInt at = ToWindow(*this, point);
  if ((kind == kKindHeader || kind == kKindNested) && ContainsWithEdges(headerRect, at)) {
    NotifySelected(false);
  } else if (kind == kKindTabs) {
    for (std::int32_t i = 0; i < tabs.GetCount(); ++i) {
      if (!ContainsWithEdges(tabs[i]->rect, at)) continue;
      // Remembered here but selected on release, so sliding off the tab before letting go cancels
      // the choice.
      pressedTab = tabs[i];
      SetCapture();
      Redraw();
      break;
    }
  }
}

void ControlGroup::OnMouseLButtonUp(std::int32_t flags, const PointInt& point) {
  if (OnScrollButtonUp(point)) return;
  const PointInt at = ToWindow(*this, point);
  if (kind == kKindCaptionBox && ContainsWithEdges(boxRect, at)) {
    OnBoxClicked();
    RedrawWindow();
  } else if (kind == kKindSection && ContainsWithEdges(headerRect, at)) {
    // Only the state changes here; the rows move when a new layout runs after the notification.
    SetExpanded(!IsExpanded());
    NotifyGroupToggled();
  } else if (kind == kKindTabs && pressedTab) {
    ReleaseCapture();
    if (ContainsWithEdges(pressedTab->rect, at)) SelectTab(pressedTab, flags);
    // Cleared before the notification, so a handler that rebuilds the tabs leaves no stale pointer
    // in use. The notification goes out even if the release missed the tab.
    pressedTab = nullptr;
    NotifyGroupToggled();
  }
}

void ControlGroup::OnMouseRButtonDown(std::int32_t, const PointInt& point) {
  if ((kind == kKindHeader || kind == kKindNested || kind == kKindSection) &&
      ContainsWithEdges(headerRect, ToWindow(*this, point))) {
    // Selecting on the press means the group is already selected when the release asks for the
    // menu.
    NotifySelected(false);
  }
}

void ControlGroup::OnMouseRButtonUp(std::int32_t, const PointInt& point) {
  if ((kind == kKindHeader || kind == kKindNested || kind == kKindSection) &&
      ContainsWithEdges(headerRect, ToWindow(*this, point))) {
    const RectInt screen = GetScreenRect();
    // The menu wants screen coordinates: a group at screen position 300, 200 clicked at 10, 5
    // gives 310, 205.
    NotifyContextMenu(PointInt{screen.left + point.x, screen.top + point.y});
  }
}

void ControlGroup::OnMouseMButtonDown(std::int32_t, const PointInt& point) { OnScrollPanStart(point); }

void ControlGroup::OnMouseMButtonUp(std::int32_t, const PointInt& point) { OnScrollPanEnd(point); }

void ControlGroup::OnMouseMove(std::int32_t, const PointInt& point) {
  // A scroll in progress takes the move, so the cursor does not change while it passes over a
  // header.
  if (OnScrollMouseMove(point)) return;
  if (kind == kKindSection && ContainsWithEdges(headerRect, ToWindow(*this, point))) SetCursorId(kHandCursor);
}

bool ControlGroup::OnMouseWheel(std::int32_t flags, const PointInt& point, std::int32_t delta) {
  // False tells the caller that the wheel was not used here. Root and tab groups answer true
  // whether or not the content moved.
  if (kind != kKindRoot && kind != kKindTabs) return false;
  OnScrollWheel(flags, point, delta);
  return true;
}

}  // namespace QEL
