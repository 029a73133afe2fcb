#pragma once
// A row or column of layout frames with a 6-pixel splitter bar after each child. The group
// shares out its length by the children's fractions within their size limits, lets the bars
// be dragged through its splitter window, offers the drop targets of a docking drag over its
// edges and bars, and docks dragged windows into itself.
#include <cstdint>

#include "library/core/Array.h"
#include "library/gui/Frame.h"

namespace QEL {

class CWinFrameGroup;

// One drop target of a docking drag: screen rectangle inclusive of its bounds.
struct DockItem {
  // 0-3 a side of the target window (above, below, left, right), 4 a new child of the group
  // at the index, 5 in place of the target window.
  enum Kind : std::int32_t { kAbove = 0, kBelow = 1, kLeft = 2, kRight = 3, kInsert = 4, kReplace = 5 };

  // The frame that takes the drop: a row or column group, or the quad of a view cell.
  Frame* group = nullptr;
  Window* target = nullptr;
  std::int32_t kind = 0;
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t right = 0;
  std::int32_t bottom = 0;
  std::int32_t index = 0;
};

// The rectangle of a frame that was not placed yet.
constexpr RectInt kUnsetRect{0x40000000, 0x40000000, -0x40000000, -0x40000000};

class FrameGroup : public Frame {
 public:
  static constexpr std::int32_t kBarWidth = 6;
  static constexpr std::int32_t kDefaultMinimum = 16;

  struct Item {
    Frame* frame = nullptr;
    RectInt rect = kUnsetRect;
    // The bar after the child; the last child's lies just outside the group.
    RectInt splitter = kUnsetRect;
    bool draggable = false;
    // Along the group's direction; maximum -1: none.
    std::int32_t minimum = kDefaultMinimum;
    std::int32_t maximum = -1;
    double fraction = 0.5;
    std::int32_t size = 0;
    double minimumFraction = 0.0;
    double maximumFraction = 0.0;
  };

  // direction: kRow or kColumn. Makes the splitter window under the parent's native window,
  // or under the main frame without a parent.
  FrameGroup(Frame* parentFrame, std::int32_t direction);
  // The splitter window goes first, then every child still linked, then the previews.
  ~FrameGroup() override;

  void DetachWindows() override;
  SizeInt GetSize() const override;
  std::int32_t GetMinWidth() const override;
  std::int32_t GetMinHeight() const override;
  std::int32_t GetMaxWidth() const override;
  std::int32_t GetMaxHeight() const override;
  void SetBorderSides(std::uint32_t sides) override;
  void SetRect(const RectInt& rect) override;
  void Redraw(String source, std::int32_t flags) override;
  void AddDockTargets(Frame* parentFrame, std::int32_t topDepth, std::int32_t bottomDepth, std::int32_t leftDepth,
                      std::int32_t rightDepth, bool withSides) override;
  void ReplaceChild(Frame* oldFrame, Frame* newFrame) override;
  void BuildDragPreview() override;
  bool InsertWindow(std::int32_t index, Window* window) override;
  bool SplitWithWindow(std::int32_t side, Window* target, Window* dragged) override;
  void Relayout() override;
  void UpdateLimits() override;
  void ReplaceGroup(Frame* oldFrame, Frame* newFrame) override;
  bool CanRemoveChild() const override { return true; }
  void RemoveChild(Frame* frame) override;
  void ForgetChild(Frame* child) override;
  void PaintSplitterVertical(DrawContext& context, const RectInt& bar) override;
  void PaintSplitterHorizontal(DrawContext& context, const RectInt& bar) override;
  void Paint(DrawContext& context) override;
  void SetPlacement(const PointInt& screenPosition, const RectInt& clientRect) override;

  void RemoveItem(Item* item);
  void DeleteItems();
  void UpdateItemLimits(Item& item);
  // splitterIndex -1 with delta 0: a plain layout; otherwise the bar after that child is
  // dragged by delta pixels.
  void Layout(std::int32_t width, std::int32_t height, std::int32_t splitterIndex, std::int32_t delta);

  // Appends a child with minimum 16, no maximum and the fraction; the group becomes its
  // parent.
  Item* AddItem(Frame* frame, double fraction);
  std::int32_t GetItemCount() const { return items.GetCount(); }
  Item& GetItem(std::int32_t index) { return *items[index]; }
  const Item& GetItem(std::int32_t index) const { return *items[index]; }
  // -1 when no item holds the frame.
  std::int32_t FindItem(const Frame* frame) const;
  CWinFrameGroup* GetSplitterWindow() const { return splitter; }
  bool IsRow() const { return kind == kRow; }

 private:
  using LimitGetter = std::int32_t (Frame::*)() const;
  // Along the direction: the bar plus the children's limits (minimums without a value are
  // skipped; one maximum without a value makes none).
  std::int32_t SumOfMinimums(LimitGetter limit) const;
  std::int32_t SumOfMaximums(LimitGetter limit) const;
  // Across the direction: the largest child value.
  std::int32_t Largest(LimitGetter limit) const;
  std::int32_t Along(const SizeInt& size) const { return IsRow() ? size.cx : size.cy; }
  void InsertItem(std::int32_t index, Item* item);

  ArrayPtr<Item> items;
  CWinFrameGroup* splitter = nullptr;
};

// Where the window system redraws the main frame with the windows inside it at once.
void RedrawMainFrameNow();
// After a splitter drag of the frame: its own windows, and the enclosing frames' bars that
// show where its bars end; the windows outside it keep their pixels.
void RedrawDraggedFrameNow(Frame* frame);
// The docking drop at the target: a side of the target window, a new child of the group, or
// in place of the target. False, with the layout unchanged, when a window the drop needs
// makes no docked copy.
bool CompleteDockDrop(const DockItem& item, Window* dragged);

}  // namespace QEL
