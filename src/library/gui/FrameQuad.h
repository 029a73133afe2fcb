#pragma once
// Four layout frames in two rows and two columns, with one vertical and one horizontal
// splitter bar that cross. The bars sit at fractions of the area within the rows' and
// columns' size limits; dragging them keeps the positions until the next plain layout.
#include <cstdint>

#include "library/gui/FrameGroup.h"

namespace QEL {

class CWinFrameQuad;

class FrameQuad : public Frame {
 public:
  static constexpr std::int32_t kBarWidth = 6;

  // Cell index = row + 2 x column: 0 top-left, 1 bottom-left, 2 top-right, 3 bottom-right.
  struct Cell {
    Frame* frame = nullptr;
    RectInt rect = kUnsetRect;
    std::int32_t minWidth = 16;
    std::int32_t minHeight = 16;
    std::int32_t maxWidth = -1;
    std::int32_t maxHeight = -1;
  };

  FrameQuad(Frame* parentFrame, double fractionX, double fractionY);
  ~FrameQuad() override;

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
  void Relayout() override;
  void UpdateLimits() override;
  void RemoveChild(Frame* frame) override;
  void ForgetChild(Frame* child) override;
  void Paint(DrawContext& context) override;
  void SetPlacement(const PointInt& screenPosition, const RectInt& clientRect) override;

  void UpdateCellLimits(Cell& cell);
  // -1: no limit.
  std::int32_t GetRowMinHeight(std::int32_t row) const;
  std::int32_t GetRowMaxHeight(std::int32_t row) const;
  std::int32_t GetColumnMinWidth(std::int32_t column) const;
  std::int32_t GetColumnMaxWidth(std::int32_t column) const;
  // mode -1 places the bars by the fractions; any other keeps split x and y as a drag set
  // them, within the limits.
  void Layout(std::int32_t width, std::int32_t height, std::int32_t mode);

  // The quad becomes the frame's parent.
  void SetCell(std::int32_t index, Frame* frame);
  Cell& GetCell(std::int32_t index) { return cells[index]; }
  const Cell& GetCell(std::int32_t index) const { return cells[index]; }
  double GetFractionX() const { return fractionX; }
  double GetFractionY() const { return fractionY; }
  std::int32_t GetSplitX() const { return splitX; }
  std::int32_t GetSplitY() const { return splitY; }
  void SetSplit(std::int32_t x, std::int32_t y) {
    splitX = x;
    splitY = y;
  }
  const RectInt& GetHorizontalBar() const { return horizontalBar; }
  const RectInt& GetVerticalBar() const { return verticalBar; }
  const RectInt& GetCentreHandle() const { return centreHandle; }
  CWinFrameQuad* GetSplitterWindow() const { return splitter; }

 private:
  Cell cells[4];
  double fractionX;
  double fractionY;
  std::int32_t splitX = -1;
  std::int32_t splitY = -1;
  RectInt horizontalBar = kUnsetRect;
  RectInt verticalBar = kUnsetRect;
  RectInt centreHandle = kUnsetRect;
  CWinFrameQuad* splitter = nullptr;
};

}  // namespace QEL
