#pragma once
// The date and time of a panel: fields for month, year, hour, minutes and seconds and,
// expanded, a month calendar whose days a click picks and an analogue clock whose minutes a
// vertical drag turns. A small arrow at the top-left expands or collapses the control.
//
// Bound values: 0 expanded (Bool), 1 the DateTime. A value 1 of another kind, or a date
// whose month lies outside 1-12, is no date: the calendar and the clock then show and
// change nothing.
#include <cstdint>

#include "library/core/Rect.h"
#include "library/gui/Control.h"

namespace QEL {

class Bitmap;
class DateTime;
class Poly;

class ControlDateTime : public Control {
 public:
  static constexpr std::int32_t kClassId = 0x5010;
  static constexpr std::int32_t kMonthId = 0x8000;
  static constexpr std::int32_t kYearId = 0x8010;
  static constexpr std::int32_t kHourId = 0x8100;
  static constexpr std::int32_t kMinutesId = 0x8110;
  static constexpr std::int32_t kSecondsId = 0x8120;
  static constexpr std::int32_t kChildCount = 5;
  static constexpr std::int32_t kDayCellCount = 32;
  static constexpr std::int32_t kWidth = 325;
  static constexpr std::int32_t kExpandedHeight = 159;
  static constexpr std::int32_t kCollapsedHeight = 28;
  // Control-local places of the calendar and the clock.
  static constexpr std::int32_t kCalendarLeft = 16;
  static constexpr std::int32_t kCalendarTop = 28;
  static constexpr RectInt kClockRect{194, 30, 314, 150};
  static constexpr std::int32_t kCursorDragging = 150;

  struct DayCell {
    RectInt rect;
    // -1 for an entry without a day.
    std::int32_t day;
  };

  // The "Date Time" template; false when it cannot be built or stored.
  static bool RegisterAttributeTemplate();

  explicit ControlDateTime(Window* window);
  // The window's pointer goes back to the default; the children stay with the window.
  ~ControlDateTime() override;

  String GetClassName() const override { return u"ControlDateTime"; }
  // Takes the clock face from the resources package.
  bool Create(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, std::int32_t layer) override;
  std::int32_t GetControlType() const override { return kTypeDateTime; }
  std::int32_t GetWidth() const override { return kWidth; }
  std::int32_t GetHeight() const override;
  bool OnChildValue(std::int32_t childId) override;
  bool OnChildChange(std::int32_t childId) override;
  void Paint(DrawContext& context) override;
  void OnMouseLButtonDown(std::int32_t flags, const PointInt& point) override;
  void OnMouseLButtonUp(std::int32_t flags, const PointInt& point) override;
  void OnMouseMove(std::int32_t flags, const PointInt& point) override;
  void UpdateCursor(std::int32_t flags, const PointInt& point) override;
  void OnKillFocus(Control* newFocus) override;
  // Makes the fields once; later calls keep them.
  void OnWindowCreated(Window* created) override;
  void SetRect(std::int32_t newX, std::int32_t newY, std::int32_t newWidth, std::int32_t newHeight) override;

  // A hand of the clock: a four-point outline pointing at the angle, clockwise from 12,
  // about the centre of a face of the size. The caller owns it; null when it cannot be made.
  virtual Poly* MakeHand(std::int32_t size, double widthFactor, double lengthFactor, double angle) const;
  virtual void ValuesToFields();
  // Writes the fields into the bound date, the day kept within the month; the date, or
  // null without one.
  virtual DateTime* FieldsToValues();
  virtual void AddChild(Window* owner, Control* child, std::int32_t childWidth, std::int32_t childId);
  virtual void PlaceChild(Control* child, std::int32_t childX, std::int32_t childY);
  // Both take window client coordinates and draw nothing without a date.
  virtual void DrawCalendar(DrawContext& context, std::int32_t left, std::int32_t top, const DateTime* date);
  virtual void DrawClock(DrawContext& context, std::int32_t left, std::int32_t top, const DateTime* date);
  virtual void PaintChild(DrawContext& context, Control* child);

  // The bound date when it is one the calendar can show.
  DateTime* GetDate() const;
  // Sunday 0; the Gregorian calendar for every year.
  static std::int32_t GetWeekday(std::int64_t year, std::int32_t month, std::int32_t day);
  DataContainer* GetFields() const { return fields; }
  Control* GetChild(std::int32_t index) const;
  // An entry without a day outside 0 .. kDayCellCount - 1.
  DayCell GetDayCell(std::int32_t index) const {
    return index >= 0 && index < kDayCellCount ? dayCells[index] : DayCell{kEmptyRectSentinel, -1};
  }
  const Bitmap* GetClockFace() const { return clockFace; }
  bool IsDragging() const { return dragging; }

 private:
  void EndGesture();

  Bitmap* clockFace = nullptr;
  bool dragging = false;
  // The drag has written: its undo step is open until the release.
  bool gestureOpen = false;
  PointInt dragLast;
  DayCell dayCells[kDayCellCount];
  RectInt toggleBox = kEmptyRectSentinel;
  RectInt clockRect = kEmptyRectSentinel;
  DataContainer* fields = nullptr;
  Control* children[kChildCount] = {};
  bool childrenMade = false;
};

}  // namespace QEL
