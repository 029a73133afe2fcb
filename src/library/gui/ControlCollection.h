#pragma once
// A container control that places its child controls side by side or one under the other,
// each at its slot plus an offset of its own, and that can be collapsed. Its size is what
// its children need.
#include <cstdint>

#include "library/core/Array.h"
#include "library/gui/Control.h"

namespace QEL {

struct CollectionItem {
  // Not owned.
  Control* control = nullptr;
  std::int32_t offsetX = 0;
  std::int32_t offsetY = 0;
};

class ControlCollection : public Control {
 public:
  static constexpr std::int32_t kSideBySide = 0;
  static constexpr std::int32_t kOneUnderTheOther = 1;

  explicit ControlCollection(Window* window);
  ~ControlCollection() override;

  String GetClassName() const override { return u"ControlCollection"; }
  std::int32_t GetControlType() const override { return kTypeCollection; }

  virtual void SetOrientation(std::int32_t value) { orientation = value; }
  virtual std::int32_t GetOrientation() const { return orientation; }
  // A stored collapsed flag, when set, is the one that counts.
  virtual bool IsExpanded() const;
  virtual void SetExpanded(bool value);
  // The flag lives elsewhere and holds the inverse of the expanded state.
  virtual void SetCollapsedFlag(bool* flag) { collapsedFlag = flag; }
  virtual std::int32_t GetGap() const { return 0; }
  // Along the orientation; 0 when collapsed.
  virtual std::int32_t GetContentLength() const;
  virtual void LayoutItems();
  // The collection becomes the control's parent and owns the item; false (item deleted)
  // when out of memory.
  virtual bool AddItem(CollectionItem* item);
  virtual std::int32_t GetItemCount() const { return items.GetCount(); }
  virtual CollectionItem* GetItem(std::int32_t index) const;
  // The controls stay.
  virtual bool RemoveItem(Control* control);
  virtual bool RemoveItemAt(std::int32_t index);
  virtual void RemoveAllItems();
  virtual void DrawItem(DrawContext& context, const RectInt& clip, CollectionItem& item);

  // The preferred sizes, border included.
  std::int32_t GetWidth() const override;
  std::int32_t GetHeight() const override;
  void RefreshVisibility() override;
  void Paint(DrawContext& context) override;
  bool Refresh() override;
  void OnKillFocus(Control* newFocus) override;
  void SetRect(std::int32_t newX, std::int32_t newY, std::int32_t newWidth, std::int32_t newHeight) override;

 private:
  std::int32_t GetBorderInset() const;

  ArrayPtr<CollectionItem> items;
  std::int32_t orientation = kSideBySide;
  bool expanded = true;
  bool* collapsedFlag = nullptr;
};

}  // namespace QEL
