/*
 * Lays out, draws and switches tabs and their pages. Paint stores a rectangle in each item, draws
 * the tabs and then the selected page; clicks are tested against those stored rectangles, so they
 * follow the last Paint. SelectTab changes page visibility and the window's host, while SetRect
 * places the pages. The selection is kept as an id, not an index, and both Paint and SelectTab
 * take the first item that has it.
 */
#include "library/gui/ControlTab.h"

#include <algorithm>

#include "library/data/WindowHost.h"
#include "library/gui/DrawContext.h"
#include "library/gui/Window.h"

namespace QEL {

namespace {

constexpr std::int32_t kFont = 0x2500;
constexpr std::int32_t kFaceKey = 0x1100;
constexpr std::int32_t kTextKey = 0x1130;
constexpr std::int32_t kOuterLightKey = 0x1200;
constexpr std::int32_t kOuterDarkKey = 0x1220;
constexpr std::int32_t kInnerDarkKey = 0x1230;
constexpr std::uint32_t kCentred = 0x11;

// A one-pixel run from..to (exclusive) along a row or a column.
void Row(DrawContext& context, std::int32_t x0, std::int32_t x1, std::int32_t y, std::uint32_t color) {
  if (x1 > x0) context.FillRectangle(x0, y, x1 - x0, 1, color);
}

void Column(DrawContext& context, std::int32_t x, std::int32_t y0, std::int32_t y1, std::uint32_t color) {
  if (y1 > y0) context.FillRectangle(x, y0, 1, y1 - y0, color);
}

}  // namespace

ControlTab::ControlTab(Window* window) : Control(window) { SetText(u"Tab"); }

ControlTab::~ControlTab() = default;

std::int32_t ControlTab::GetStripSize() const {
  if (style == kStyleTop) return 20;
  if (style == kStyleLeft) return 28;
  return 0;
}

// For a control from 0, 0 to 200, 100 the page gets 2, 22 to 198, 98 with tabs on top, and 30, 2
// to 198, 98 with tabs at the left.
RectInt ControlTab::GetPageArea() const {
  RectInt area = GetRect();
  area.left += 2;
  area.top += 2;
  area.right -= 2;
  area.bottom -= 2;
  if (style == kStyleTop) area.top += GetStripSize();
  if (style == kStyleLeft) area.left += GetStripSize();
  return area;
}

// Hidden pages are placed too, so SelectTab needs no layout. AddItem sets no rectangle itself, so
// a page added to a control that already has its size needs this call.
void ControlTab::LayoutPages() {
  const RectInt area = GetPageArea();
  for (std::int32_t i = 0; i < items.GetCount(); ++i) {
    if (Control* page = items[i]->page) {
      page->SetRect(area.left, area.top, area.right - area.left, area.bottom - area.top);
    }
  }
}

bool ControlTab::AddItem(TabItem* item) {
  if (!item) return false;
  if (!items.Add(item)) {
    delete item;
    return false;
  }
  if (item->page) item->page->SetParent(this);
  return true;
}

TabItem* ControlTab::GetItem(std::int32_t index) const {
  return index >= 0 && index < items.GetCount() ? items[index] : nullptr;
}

// Takes out the first item with this page; null finds the first item without a page. selectedId
// and the window's host stay as they are, so after removing the selected tab a new SelectTab is
// needed.
bool ControlTab::RemoveItem(Control* page) {
  for (std::int32_t i = 0; i < items.GetCount(); ++i) {
    if (items[i]->page == page) return items.RemoveAt(i);
  }
  return false;
}

bool ControlTab::RemoveItemAt(std::int32_t index) { return items.RemoveAt(index); }

void ControlTab::RemoveAllItems() { items.DeleteAll(); }

void ControlTab::SelectTab(std::int32_t id) {
  selectedId = id;
  Window* owner = GetWindow();
  TabItem* selected = nullptr;
  bool boundHere = false;
  for (std::int32_t i = 0; i < items.GetCount(); ++i) {
    TabItem* item = items[i];
    if (item->id == id && !selected) {
      selected = item;
      continue;
    }
    if (item->page) item->page->SetVisibleOption(false);
    // Notes whether the window is bound to a host of these tabs. With an unknown id that host is
    // then unbound, while a host bound from elsewhere stays.
    if (owner && item->host && owner->GetHost() == item->host) boundHere = true;
  }
  // Done after the loop, so a page shared by two items ends up visible.
  if (selected && selected->page) selected->page->SetVisibleOption(true);
  if (owner && (selected || boundHere)) owner->SetHost(selected ? selected->host : nullptr);
  if (owner) owner->InitControls();
}

void ControlTab::DrawTopTab(DrawContext& context, const RectInt& rect, const String& title) {
  const std::int32_t x0 = rect.left;
  const std::int32_t y0 = rect.top;
  const std::int32_t x1 = rect.right;
  const std::int32_t y1 = rect.bottom;
  const std::uint32_t light = context.GetSchemeColorRef(kOuterLightKey);
  const std::uint32_t face = context.GetSchemeColorRef(kFaceKey);
  Column(context, x0, y0 + 2, y1, light);
  Row(context, x0 + 1, x0 + 2, y0 + 1, light);
  Row(context, x0 + 2, x1, y0, light);
  Column(context, x1 - 1, y0 + 1, y1, context.GetSchemeColorRef(kInnerDarkKey));
  // This column lies one pixel right of the rectangle, which is why Paint advances x by the text
  // width plus 13 for a tab just 12 wider than its text.
  Column(context, x1, y0 + 2, y1, context.GetSchemeColorRef(kOuterDarkKey));
  Row(context, x0 + 1, x1 - 1, y1 - 1, face);
  Column(context, x0 + 1, y0 + 2, y1, face);
  context.SetTextColor(context.GetSchemeColorRef(kTextKey));
  context.SetBackgroundColor(face);
  context.DrawText(rect, kCentred, title);
}

void ControlTab::DrawSideTab(DrawContext& context, const RectInt& rect, std::int32_t icon) {
  const std::int32_t x0 = rect.left;
  const std::int32_t y0 = rect.top;
  const std::int32_t x1 = rect.right;
  const std::int32_t y1 = rect.bottom;
  const std::uint32_t light = context.GetSchemeColorRef(kOuterLightKey);
  const std::uint32_t face = context.GetSchemeColorRef(kFaceKey);
  Row(context, x0 + 2, x1, y0, light);
  Row(context, x0 + 1, x0 + 2, y0 + 1, light);
  Column(context, x0, y0 + 2, y1, light);
  // The two shadow rows lie below the rectangle; with its 25 rows they fill the pitch of 27 used
  // in Paint.
  Row(context, x0 + 1, x1, y1, context.GetSchemeColorRef(kInnerDarkKey));
  Row(context, x0 + 2, x1, y1 + 1, context.GetSchemeColorRef(kOuterDarkKey));
  Column(context, x1 - 1, y0 + 1, y1, face);
  Row(context, x0 + 4, x1 - 1, y0 + 1, face);
  context.DrawIcon(x0 + 4, y0 + 4, icon, 3, 0, face);
}

void ControlTab::DrawPage(DrawContext& context, const RectInt&, TabItem& item) {
  Control* page = item.page;
  if (!page || !page->IsVisible(false)) return;
  // Clips to the page's own rectangle, not to the one passed in.
  context.PushClip(page->GetRect());
  page->Paint(context);
  context.PopClip();
}

void ControlTab::Paint(DrawContext& context) {
  context.SetFont(kFont);
  const RectInt rect = GetRect();
  if (style != kStyleTop && style != kStyleLeft) return;
  // Tabs first take their places, then are drawn: the selected one last, grown over its
  // neighbours and toward its page.
  RectInt grow{2, 2, 1, 2};
  // The extra pixel toward the page lets the selected tab's face cover the border line, so the tab
  // looks open to its page. With rect.top 0 and titles 13 high, the border starts at 19 and the
  // selected tab spans 0 to 20, with its face row at 19.
  if (style == kStyleTop) {
    grow = RectInt{2, 2, 2, 1};
    std::int32_t tabHeight = 6;
    for (std::int32_t i = 0; i < items.GetCount(); ++i) {
      tabHeight = std::max(tabHeight, context.GetTextExtent(items[i]->title).cy);
    }
    context.DrawBorder(RectInt{rect.left, rect.top + tabHeight + 6, rect.right, rect.bottom}, 1, 0);
    std::int32_t x = rect.left + 2;
    for (std::int32_t i = 0; i < items.GetCount(); ++i) {
      const SizeInt text = context.GetTextExtent(items[i]->title);
      items[i]->tabRect = RectInt{x, rect.top + 2, x + text.cx + 12, rect.top + text.cy + 6};
      x += text.cx + 13;
    }
  } else {
    context.DrawBorder(RectInt{rect.left + 29, rect.top, rect.right, rect.bottom}, 1, 0);
    for (std::int32_t i = 0; i < items.GetCount(); ++i) {
      const std::int32_t y = rect.top + 2 + 27 * i;
      items[i]->tabRect = RectInt{rect.left + 4, y, rect.left + 29, y + 25};
    }
  }
  auto drawTab = [&](const TabItem& item, const RectInt& at) {
    if (style == kStyleTop) {
      DrawTopTab(context, at, item.title);
    } else {
      DrawSideTab(context, at, item.icon);
    }
  };
  TabItem* selected = nullptr;
  for (std::int32_t i = 0; i < items.GetCount(); ++i) {
    if (items[i]->id == selectedId && !selected) {
      selected = items[i];
    } else {
      drawTab(*items[i], items[i]->tabRect);
    }
  }
  if (selected) {
    const RectInt& tab = selected->tabRect;
    // The grown rectangle is not stored, so clicks are tested against the normal size.
    drawTab(*selected, RectInt{tab.left - grow.left, tab.top - grow.top, tab.right + grow.right, tab.bottom + grow.bottom});
  }
  pageRect = GetPageArea();
  if (selected) DrawPage(context, pageRect, *selected);
  // Painting a page can leave another mode behind, as ControlStatic does.
  context.SetBackgroundMode(0);
}

void ControlTab::OnMouseLButtonDown(std::int32_t, const PointInt& point) {
  const PointInt inWindow{point.x + GetX(), point.y + GetY()};
  TakeFocus();
  for (std::int32_t i = 0; i < items.GetCount(); ++i) {
    const TabItem* item = items[i];
    if (!ContainsWithEdges(item->tabRect, inWindow)) continue;
    // A click on the selected tab takes the focus but sends no notification.
    if (item->id == selectedId) return;
    SelectTab(item->id);
    // The action lives on the stack, so a receiver must not keep its address.
    ListAction action;
    action.code = selectedId;
    NotifyAction(&action);
    RedrawWindow();
    return;
  }
}

void ControlTab::SetRect(std::int32_t newX, std::int32_t newY, std::int32_t newWidth, std::int32_t newHeight) {
  // The base call comes first because LayoutPages reads the new rectangle through GetRect.
  Control::SetRect(newX, newY, newWidth, newHeight);
  LayoutPages();
}

}  // namespace QEL
