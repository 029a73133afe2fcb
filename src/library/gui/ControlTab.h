#pragma once
// Shows one of several pages, each a control paired with the host whose attributes it
// edits. The tabs run along the top with text or down the left edge with icons; selecting
// one shows its page, hides the others and binds the page's host to the window, so that the
// page's notifications reach the right object.
#include <cstdint>

#include "library/core/Array.h"
#include "library/core/Rect.h"
#include "library/core/String.h"
#include "library/gui/Control.h"

namespace QEL {

class WindowHost;

struct TabItem {
  // Not owned.
  Control* page = nullptr;
  // May be null.
  WindowHost* host = nullptr;
  String title;
  // Window client coordinates of the tab as last drawn.
  RectInt tabRect = kEmptyRectSentinel;
  std::int32_t id = 0;
  std::int32_t icon = 0;
};

class ControlTab : public Control {
 public:
  static constexpr std::int32_t kStyleTop = 0;
  static constexpr std::int32_t kStyleLeft = 1;

  explicit ControlTab(Window* window);
  ~ControlTab() override;

  String GetClassName() const override { return u"ControlTab"; }
  std::int32_t GetControlType() const override { return kTypeTab; }

  virtual void SetStyle(std::int32_t value) { style = value; }
  virtual std::int32_t GetStyle() const { return style; }
  virtual std::int32_t GetSelectedId() const { return selectedId; }
  // Shows the page of the tab with the id, hides every other and binds the page's host.
  virtual void SelectTab(std::int32_t id);
  // The height of the tab row or the width of the tab column.
  virtual std::int32_t GetStripSize() const;
  virtual void LayoutPages();
  // The tab control becomes the page's parent and owns the item; false (item deleted) when
  // out of memory.
  virtual bool AddItem(TabItem* item);
  virtual std::int32_t GetItemCount() const { return items.GetCount(); }
  virtual TabItem* GetItem(std::int32_t index) const;
  // The pages stay.
  virtual bool RemoveItem(Control* page);
  virtual bool RemoveItemAt(std::int32_t index);
  virtual void RemoveAllItems();
  virtual void DrawTopTab(DrawContext& context, const RectInt& rect, const String& title);
  virtual void DrawSideTab(DrawContext& context, const RectInt& rect, std::int32_t icon);
  virtual void DrawPage(DrawContext& context, const RectInt& rect, TabItem& item);

  void Paint(DrawContext& context) override;
  // A click on another tab selects it and tells the window the new id.
  void OnMouseLButtonDown(std::int32_t flags, const PointInt& point) override;
  void SetRect(std::int32_t newX, std::int32_t newY, std::int32_t newWidth, std::int32_t newHeight) override;

  const RectInt& GetPageRect() const { return pageRect; }

 private:
  RectInt GetPageArea() const;

  ArrayPtr<TabItem> items;
  std::int32_t style = kStyleTop;
  RectInt pageRect = kEmptyRectSentinel;
  std::int32_t selectedId = -1;
};

}  // namespace QEL
