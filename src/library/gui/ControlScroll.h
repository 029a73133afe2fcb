#pragma once
// The base of every control whose content can outgrow it: two bars drawn by the toolkit
// (15 pixels wide, arrows at both ends, a proportional thumb), thumb drags, track jumps,
// auto-repeating arrows, the middle-button pan and the wheel. It routes no input itself: a
// subclass's mouse handlers call the scroll handlers first and stop when they answer true.
// Every rectangle here is relative to the control's own x and y.
#include <cstdint>

#include "library/core/Rect.h"
#include "library/gui/Control.h"
#include "library/gui/WindowTimer.h"

namespace QEL {

struct BarAxis;

class ControlScroll : public Control {
 public:
  // What the mouse is doing with the bars.
  static constexpr std::int32_t kPartNone = 0;
  static constexpr std::int32_t kPartUp = 1;
  static constexpr std::int32_t kPartDown = 2;
  static constexpr std::int32_t kPartLeft = 3;
  static constexpr std::int32_t kPartRight = 4;
  static constexpr std::int32_t kPartVerticalThumb = 5;
  static constexpr std::int32_t kPartHorizontalThumb = 6;
  static constexpr std::int32_t kPartPan = 7;

  static constexpr std::int32_t kBarWidth = 15;
  static constexpr std::int32_t kMinimumThumb = 12;
  static constexpr std::int32_t kStep = 21;
  static constexpr std::int32_t kPanCursor = 196;

  explicit ControlScroll(Window* window);
  ~ControlScroll() override;

  bool Create(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, std::int32_t layer) override;
  RectInt GetVisibleRect(bool clipToContent) const override;
  void SetRect(std::int32_t newX, std::int32_t newY, std::int32_t newWidth, std::int32_t newHeight) override;
  void OnTimer(WindowTimer& timer, std::int32_t fireCount) override;
  void OnKillFocus(Control* newFocus) override;

  // 1-2.
  virtual RectInt GetScrollContentRect() const;
  virtual void LayoutContent() {}
  virtual void ArrangeContent() {}

  // 3-4.
  virtual void SetVerticalScroll(bool value) { verticalScroll = value; }
  virtual void SetHorizontalScroll(bool value) { horizontalScroll = value; }
  virtual bool HasVerticalScroll() const { return verticalScroll; }
  virtual bool HasHorizontalScroll() const { return horizontalScroll; }
  virtual std::int32_t GetHeaderHeight() const { return headerHeight; }
  virtual std::int32_t GetContentWidth() const { return contentWidth; }
  virtual std::int32_t GetContentHeight() const { return contentHeight; }
  virtual std::int32_t GetScrollY() const { return scrollY; }
  virtual std::int32_t GetScrollX() const { return scrollX; }

  // 5-7.
  virtual void UpdateVerticalBar();
  virtual void UpdateHorizontalBar();
  virtual void ScrollVertical(std::int32_t delta, bool redraw);
  virtual void ScrollHorizontal(std::int32_t delta, bool redraw);
  virtual void StartArrowRepeat(std::int32_t part);

  // 8.
  virtual void DrawVerticalBar(DrawContext& context, const PointInt& origin);
  virtual void DrawHorizontalBar(DrawContext& context, const PointInt& origin);
  virtual void PaintScrollBars(DrawContext& context);

  // 9. Control-local points; true when the bars took the event.
  virtual bool OnScrollButtonUp(const PointInt& point);
  virtual bool OnScrollButtonDown(const PointInt& point);
  virtual bool OnScrollPanEnd(const PointInt& point);
  virtual bool OnScrollPanStart(const PointInt& point);
  virtual bool OnScrollMouseMove(const PointInt& point);
  virtual bool UpdateScrollCursor(const PointInt& point);
  virtual bool OnScrollWheel(std::int32_t flags, const PointInt& point, std::int32_t delta);

  std::int32_t GetScrollPart() const { return scrollPart; }
  const RectInt& GetVerticalTrack() const { return verticalTrack; }
  const RectInt& GetVerticalThumb() const { return verticalThumb; }
  const RectInt& GetHorizontalTrack() const { return horizontalTrack; }
  const RectInt& GetHorizontalThumb() const { return horizontalThumb; }
  const RectInt& GetUpArrow() const { return upArrow; }
  const RectInt& GetDownArrow() const { return downArrow; }
  const RectInt& GetLeftArrow() const { return leftArrow; }
  const RectInt& GetRightArrow() const { return rightArrow; }
  std::int32_t GetVisibleHeight() const { return visibleHeight; }
  std::int32_t GetVisibleWidth() const { return visibleWidth; }

 protected:
  std::int32_t scrollPart = kPartNone;
  bool verticalScroll = true;
  bool horizontalScroll = true;
  std::int32_t headerHeight = 0;
  std::int32_t visibleWidth = 0;
  std::int32_t visibleHeight = 0;
  std::int32_t contentWidth = 0;
  std::int32_t contentHeight = 0;
  std::int32_t scrollY = 0;
  std::int32_t scrollX = 0;

 private:
  bool AnyBar() const { return verticalScroll || horizontalScroll; }
  BarAxis VerticalAxis();
  BarAxis HorizontalAxis();
  // What a press on one bar took: an arrow (scrolled, repeating) or the thumb (dragging).
  enum class BarPress { None, Arrow, Thumb };
  BarPress PressBar(bool vertical, const PointInt& point);
  void DrawArrowButton(DrawContext& context, const RectInt& arrow, const PointInt& origin, bool pressed,
                       std::int32_t direction);

  RectInt verticalTrack = kEmptyRectSentinel;
  RectInt upArrow = kEmptyRectSentinel;
  RectInt downArrow = kEmptyRectSentinel;
  RectInt horizontalTrack = kEmptyRectSentinel;
  RectInt leftArrow = kEmptyRectSentinel;
  RectInt rightArrow = kEmptyRectSentinel;
  RectInt verticalThumb = kEmptyRectSentinel;
  RectInt horizontalThumb = kEmptyRectSentinel;
  PointInt pressPoint;
  PointInt dragLast;
  PointInt panLast;
  bool repeatFirst = false;
  WindowTimer repeatTimer;
};

}  // namespace QEL
