/*
 * Keeps a bound DateTime and a private container of five integer fields in step, and offers a
 * calendar and a clock as further ways to edit the same date. Paint copies the date into the
 * fields before the children draw; a child's change runs the other way through OnChildChange and
 * FieldsToValues. Painting also records the hit areas for the arrow, the days and the clock, so
 * the mouse handlers depend on an earlier Paint. Each edit calls NotifyValue before its first
 * write and NotifyChange after the last, and reads the bound date again in between.
 */
#include "library/gui/ControlDateTime.h"

#include <cmath>
#include <new>

#include "library/core/Color.h"
#include "library/core/DateTime.h"
#include "library/core/Poly.h"
#include "library/data/AttributeTemplate.h"
#include "library/data/AttributeTemplateRegistry.h"
#include "library/data/Data.h"
#include "library/data/DataContainer.h"
#include "library/gui/AutoKey.h"
#include "library/gui/ControlCombo.h"
#include "library/gui/ControlEdit.h"
#include "library/gui/DrawContext.h"
#include "library/gui/InnerFields.h"
#include "library/gui/Window.h"
#include "library/gui/WindowServices.h"
#include "library/image/Bitmap.h"

namespace QEL {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr std::int32_t kBackgroundTransparent = 1;
constexpr std::uint32_t kCentredText = 0x11;
constexpr std::int32_t kColumnWidth = 24;
constexpr std::int32_t kRowHeight = 18;

struct ChildPlace {
  std::int32_t id;
  std::int32_t width;
  std::int32_t x;
};

// The order is that of children[]: entry 0 becomes the combo for the month, the others become spin
// edits. Each row holds id, width and x, so the month spans 16 to 116 and the year starts at 120.
constexpr ChildPlace kChildren[ControlDateTime::kChildCount] = {
    {ControlDateTime::kMonthId, 100, 16},  {ControlDateTime::kYearId, 64, 120},
    {ControlDateTime::kHourId, 40, 192},   {ControlDateTime::kMinutesId, 40, 234},
    {ControlDateTime::kSecondsId, 40, 276},
};
constexpr std::int32_t kChildTop = 5;

// A missing container, a missing field and a field of another kind all read as 0.
std::int32_t FieldInt(const DataContainer* fields, std::int32_t id) {
  const Data* value = fields ? fields->Find(id) : nullptr;
  return value && value->GetKind() == DataKindInt32 ? value->GetInt32() : 0;
}

void SetField(DataContainer* fields, std::int32_t id, std::int32_t value) {
  if (Data* field = fields ? fields->Find(id) : nullptr) field->SetInt32(value);
}

// Takes 64 bits so that adding or subtracting 1 at the edge of the 32-bit range cannot overflow
// before the limits apply.
std::int32_t Clamp(std::int64_t v, std::int32_t low, std::int32_t high) {
  return static_cast<std::int32_t>(v < low ? low : v > high ? high : v);
}

}  // namespace

bool ControlDateTime::RegisterAttributeTemplate() {
  auto* dateTime = new (std::nothrow) AttributeTemplate(u"Date Time", kClassId);
  if (!dateTime) return false;
  // The month field counts from 0 to 11 while DateTime counts from 1 to 12; ValuesToFields and
  // FieldsToValues convert between them.
  dateTime->AddAnimatedInt(u"Date - Month", kMonthId, 0, 0, 11);
  dateTime->AddAnimatedInt(u"Date - Year", kYearId, 2016, 2000, 2100);
  dateTime->AddAnimatedInt(u"Time - Hour", kHourId, 12, 0, 23);
  dateTime->AddAnimatedInt(u"Time - Minutes", kMinutesId, 0, 0, 59);
  dateTime->AddAnimatedInt(u"Time - Seconds", kSecondsId, 0, 0, 59);
  return RegisterTemplate(dateTime);
}

ControlDateTime::ControlDateTime(Window* window) : Control(window) {
  for (DayCell& cell : dayCells) cell = DayCell{kEmptyRectSentinel, -1};
}

ControlDateTime::~ControlDateTime() {
  SetCursorId(0);
  delete clockFace;
  delete fields;
}

bool ControlDateTime::Create(std::int32_t newX, std::int32_t newY, std::int32_t newWidth, std::int32_t newHeight,
                             std::int32_t newLayer) {
  // The face is loaded and tinted once, and later calls reuse it. A failed load does not fail
  // Create; DrawClock then draws nothing.
  if (!clockFace) {
    clockFace = Bitmap::LoadFromResources(u"Clock.tga");
    if (clockFace) {
      clockFace->ComputeAlphaGrey();
      std::uint32_t packed = 0;
      GetWindowServices().GetSchemeColor(0x1100, packed);
      // The packed colour has red in its low byte: 0x00C08040 gives red 0x40, green 0x80 and blue
      // 0xC0, each divided by 255.
      clockFace->BlendColor(Color{(packed & 0xFF) / 255.0, (packed >> 8 & 0xFF) / 255.0, (packed >> 16 & 0xFF) / 255.0, 1.0});
    }
  }
  return Control::Create(newX, newY, newWidth, newHeight, newLayer);
}

std::int32_t ControlDateTime::GetHeight() const {
  return IsExpandedValue(*this) && GetData(1) ? kExpandedHeight : kCollapsedHeight;
}

Control* ControlDateTime::GetChild(std::int32_t index) const {
  return index >= 0 && index < kChildCount ? children[index] : nullptr;
}

// Stricter than ValuesToFields: a month outside 1-12 gives null here, while the fields still show
// such a date with the nearest month.
DateTime* ControlDateTime::GetDate() const {
  const Data* value = GetData(1);
  DateTime* date = value ? value->GetDateTime() : nullptr;
  return date && date->month >= 1 && date->month <= 12 ? date : nullptr;
}

std::int32_t ControlDateTime::GetWeekday(std::int64_t year, std::int32_t month, std::int32_t day) {
  // Days from 1 March of year 0, counted in whole 400-year eras, so that any year works.
  const std::int64_t y = month <= 2 ? year - 1 : year;
  // Division truncates toward zero, so negative years are moved down first. Year -1 gives era -1
  // and year 399 of that era.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yearOfEra = y - era * 400;
  const std::int64_t m = month;
  // Months count from March, which puts the leap day at the end of the year. The formula gives the
  // days before the month: 0 for March, 31 for April, 61 for May and 306 for January.
  const std::int64_t dayOfYear = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + day - 1;
  const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  // 719468 is the distance from 1 March of year 0 to 1 January 1970. For 1 March 2000 the era is 5
  // and the day of the era 0, so days is 730485 - 719468 = 11017, and (11017 + 4) % 7 = 3, a
  // Wednesday.
  const std::int64_t days = era * 146097 + dayOfEra - 719468;
  // 1 January 1970 was a Thursday.
  const std::int64_t weekday = (days + 4) % 7;
  // Before 1970 the remainder can be negative: 27 December 1969 has days -5, which gives -1 and
  // then 6, a Saturday.
  return static_cast<std::int32_t>(weekday < 0 ? weekday + 7 : weekday);
}

void ControlDateTime::OnWindowCreated(Window* created) {
  if (childrenMade) return;
  childrenMade = true;
  // Made before the children, since AddChild hands this container on with each of them. Without
  // the template fields stays null, and both copying methods then change nothing.
  if (const AttributeTemplate* own = FindTemplate(kClassId)) fields = own->CreateContainer();
  Window* owner = created ? created : GetWindow();
  for (std::int32_t i = 0; i < kChildCount; ++i) {
    Control* child = nullptr;
    if (i == 0) {
      child = new (std::nothrow) ControlCombo(owner);
    } else if (auto* edit = new (std::nothrow) ControlEdit(owner)) {
      edit->SetButtonKind(ControlEdit::kButtonSpin);
      child = edit;
    }
    children[i] = child;
    AddChild(owner, child, kChildren[i].width, kChildren[i].id);
    // Slot 1 of a child gets the DateTime itself; slot 0 is the one the combo and the edit read
    // their number from.
    if (child) child->SetData(1, GetData(1));
  }
  // Run for its loop, which places the children just made.
  SetRect(-1, -1, -1, -1);
}

void ControlDateTime::AddChild(Window* owner, Control* child, std::int32_t childWidth, std::int32_t childId) {
  AddInnerField(*this, owner, child, childWidth, childId, kClassId, fields);
}

void ControlDateTime::PlaceChild(Control* child, std::int32_t childX, std::int32_t childY) {
  PlaceInnerField(*this, child, childX, childY);
}

void ControlDateTime::PaintChild(DrawContext& context, Control* child) { PaintInnerField(context, child); }

void ControlDateTime::SetRect(std::int32_t newX, std::int32_t newY, std::int32_t newWidth, std::int32_t newHeight) {
  Control::SetRect(newX, newY, newWidth, newHeight);
  for (std::int32_t i = 0; i < kChildCount; ++i) PlaceChild(children[i], kChildren[i].x, kChildTop);
}

// Writes the fields without any notification, so a paint does not count as an edit.
void ControlDateTime::ValuesToFields() {
  const Data* value = GetData(1);
  const DateTime* date = value ? value->GetDateTime() : nullptr;
  if (!date || !fields) return;
  // A month outside the calendar shows as the nearest one, so that an edit of any field
  // writes a date that exists and keeps the parts that were sound.
  SetField(fields, kMonthId, Clamp(static_cast<std::int64_t>(date->month) - 1, 0, 11));
  SetField(fields, kYearId, date->year);
  SetField(fields, kHourId, date->hour);
  SetField(fields, kMinutesId, date->minute);
  SetField(fields, kSecondsId, date->second);
}

// Year and month must be written before the day is limited, because the length of the month
// depends on both. With a date but no fields, the date comes back unchanged.
DateTime* ControlDateTime::FieldsToValues() {
  Data* value = GetData(1);
  DateTime* date = value ? value->GetDateTime() : nullptr;
  if (!date || !fields) return date;
  date->month = Clamp(static_cast<std::int64_t>(FieldInt(fields, kMonthId)) + 1, 1, 12);
  date->year = FieldInt(fields, kYearId);
  date->hour = FieldInt(fields, kHourId);
  date->minute = FieldInt(fields, kMinutesId);
  date->second = FieldInt(fields, kSecondsId);
  // 31 January moved to February is the last day of February, not a day that does not exist.
  date->day = Clamp(date->day, 1, date->GetDaysInMonth());
  KeyAtCurrentFrame(*value);
  return date;
}

// Passes a child's announcement of a coming write on as this control's own, while the date still
// holds its old parts.
bool ControlDateTime::OnChildValue(std::int32_t) {
  NotifyValue();
  return true;
}

// The id is not needed, since the five fields are copied together whichever one changed.
bool ControlDateTime::OnChildChange(std::int32_t) {
  FieldsToValues();
  NotifyChange();
  return true;
}

Poly* ControlDateTime::MakeHand(std::int32_t size, double widthFactor, double lengthFactor, double angle) const {
  auto* hand = new (std::nothrow) Poly;
  if (!hand) return nullptr;
  const double s = size;
  // The tip comes first and lies above the centre, because y grows downward; the other three
  // points form the short base around the pivot.
  const PointFloat outline[4] = {{0.0, -s * lengthFactor}, {s * widthFactor, 0.0}, {0.0, s * widthFactor},
                                 {-s * widthFactor, 0.0}};
  const double a = angle * kPi / 180.0;
  const double c = std::cos(a);
  const double n = std::sin(a);
  for (const PointFloat& p : outline) {
    // Rotates the point and moves it to the centre of the face. With size 120, length factor 0.2
    // and 90 degrees, the tip (0, -24) lands at (84, 60), to the right of the centre.
    if (!hand->AddPoint(PointFloat{p.x * c - p.y * n + s / 2.0, p.x * n + p.y * c + s / 2.0})) {
      delete hand;
      return nullptr;
    }
  }
  return hand;
}

void ControlDateTime::DrawCalendar(DrawContext& context, std::int32_t left, std::int32_t top, const DateTime* date) {
  // Cleared before the early return, so that no day of an earlier date can still be clicked once
  // there is nothing to draw.
  for (DayCell& cell : dayCells) cell = DayCell{kEmptyRectSentinel, -1};
  if (!date || date->month < 1 || date->month > 12) return;
  for (std::int32_t i = 0; i <= 6; ++i) {
    context.DrawLineVertical(left + kColumnWidth * i, top, top + 125, 0x808080);
    context.DrawLineHorizontal(left, top + kRowHeight * i, left + 167, 0x808080);
  }
  context.DrawLineHorizontal(left, top + 18, left + 167, 0x606060);
  context.DrawLineHorizontal(left, top + 19, left + 167, 0x606060);

  context.SetFont(0x2500);
  context.SetBackgroundMode(kBackgroundTransparent);
  static const char16_t* const kHeaders[7] = {u"Su", u"Mo", u"Tu", u"We", u"Th", u"Fr", u"Sa"};
  context.SetTextColor(context.GetSchemeColorRef(0x1160));
  for (std::int32_t i = 0; i < 7; ++i) {
    context.DrawText(RectInt{left + 1 + kColumnWidth * i, top + 1, left + kColumnWidth + kColumnWidth * i, top + 18},
                     kCentredText, String(kHeaders[i]));
  }

  const std::int32_t weekday = GetWeekday(date->year, date->month, 1);
  // A month that starts on a Sunday gets lead 7, so the first row is filled with the previous
  // month. Even then 7 + 31 = 38 cells fit into the 42 of the grid.
  const std::int32_t lead = weekday == 0 ? 7 : weekday;
  const std::int32_t length = date->GetDaysInMonth();
  // Only February's length depends on the year, and January comes before it.
  const std::int32_t previousLength = DateTime::GetDaysInMonth(date->year, date->month == 1 ? 12 : date->month - 1);
  const std::uint32_t otherColor = context.GetSchemeColorRef(0x1140);
  const std::uint32_t dayColor = context.GetSchemeColorRef(0x1160);
  for (std::int32_t row = 0; row < 6; ++row) {
    const std::int32_t rowTop = top + 19 + kRowHeight * row;
    for (std::int32_t column = 0; column < 7; ++column) {
      // The day number relative to this month. If the 1st is a Wednesday, lead is 3 and column 3
      // of the first row gives 1; columns 0 to 2 give -2 to 0.
      const std::int32_t k = row * 7 + column + 1 - lead;
      const RectInt cell{left + 1 + kColumnWidth * column, rowTop, left + kColumnWidth + kColumnWidth * column,
                         rowTop + 17};
      std::int32_t shown = k;
      if (k < 1) {
        // k = 0 is the last day of the previous month, so with 31 days there k = -2 shows 29.
        shown = previousLength + k;
        context.SetTextColor(otherColor);
      } else if (k > length) {
        shown = k - length;
        context.SetTextColor(otherColor);
      } else {
        if (k == date->day) context.FillRectangle(cell, 0x646464);
        context.SetTextColor(dayColor);
        // Mouse points arrive relative to the control while drawing uses window coordinates, so
        // the origin is taken off. k runs from 1 to 31 at most and fits the 32 entries; entry 0
        // stays empty.
        dayCells[k] = DayCell{RectInt{cell.left - GetX(), cell.top - GetY(), cell.right - GetX(), cell.bottom - GetY()}, k};
      }
      context.DrawText(cell, kCentredText, String::FromIntDefault(shown));
    }
  }

  context.DrawLineHorizontal(left, top, left + 167, context.GetSchemeColorRef(0x1230));
  context.DrawLineVertical(left, top, top + 125, context.GetSchemeColorRef(0x1230));
  context.DrawLineHorizontal(left, top + 125, left + 168, context.GetSchemeColorRef(0x1210));
  context.DrawLineVertical(left + 167, top, top + 126, context.GetSchemeColorRef(0x1210));
}

void ControlDateTime::DrawClock(DrawContext& context, std::int32_t left, std::int32_t top, const DateTime* date) {
  if (!date || !clockFace) return;
  // The hands are drawn into a copy, so the stored face stays without them for the next paint.
  Bitmap* face = clockFace->Clone();
  if (!face) return;
  const std::int32_t size = face->GetWidth();
  struct Hand {
    double widthFactor, lengthFactor, angle, grey;
  };
  // The hour hand turns 30 degrees an hour and half a degree a minute: 15:30 gives 465, the same
  // direction as 105. The minute hand moves 0.1 degree with each second.
  const Hand hands[3] = {
      {0.04, 0.2, date->hour * 30.0 + date->minute * 0.5, 0.941176464},
      {0.03, 0.3, date->minute * 6.0 + date->second * 0.1, 0.705882348},
      {0.015, 0.4, date->second * 6.0, 0.470588232},
  };
  // The array order is the drawing order, so the second hand ends up on top.
  for (const Hand& hand : hands) {
    Poly* outline = MakeHand(size, hand.widthFactor, hand.lengthFactor, hand.angle);
    face->DrawPoly(outline, Color{hand.grey, hand.grey, hand.grey, 0.999999993});
    delete outline;
  }
  context.DrawBitmap(PointInt{left, top}, face);
  delete face;
}

void ControlDateTime::Paint(DrawContext& context) {
  ValuesToFields();
  for (Control* child : children) PaintChild(context, child);
  toggleBox = kToggleBox;
  const bool expanded = IsExpandedValue(*this);
  PaintToggleArrow(context, *this, expanded);
  if (expanded && GetData(1)) {
    const DateTime* date = GetDate();
    DrawCalendar(context, GetX() + kCalendarLeft, GetY() + kCalendarTop, date);
    DrawClock(context, GetX() + kClockRect.left, GetY() + kClockRect.top, date);
    // Stays set after a collapse; OnMouseLButtonDown therefore checks the expanded state before it
    // tests this rectangle.
    clockRect = kClockRect;
  }
  context.DrawBorderSides(GetRect(), 0xF1, context.GetSchemeColorRef(0x1230), context.GetSchemeColorRef(0x1210));
}

void ControlDateTime::OnMouseLButtonDown(std::int32_t, const PointInt& point) {
  if (!IsEnabled(false)) return;
  if (ContainsWithEdges(toggleBox, point)) {
    FlipExpandedValue(*this);
    NotifyGroupToggled();
    Redraw();
    return;
  }
  DateTime* date = GetDate();
  if (!IsExpandedValue(*this) || !date || dragging) return;
  for (const DayCell& cell : dayCells) {
    if (cell.day < 0 || !ContainsWithEdges(cell.rect, point)) continue;
    // A click on the day already chosen opens no undo step.
    if (cell.day != date->day) {
      NotifyValue();
      // The snapshot may have replaced what the control is bound to.
      if (Data* value = GetData(1); value && (date = GetDate()) != nullptr) {
        date->day = cell.day;
        KeyAtCurrentFrame(*value);
      }
      NotifyChange();
    }
    Redraw();
    return;
  }
  if (ContainsWithEdges(clockRect, point)) {
    dragging = true;
    // Set by the first move that writes, so a press and release without movement notifies nobody.
    gestureOpen = false;
    dragLast = point;
    // Focus is taken before the capture, because a control that loses focus may release the
    // capture in its OnKillFocus, as this one does.
    TakeFocus();
    SetCapture();
    SetCursorId(kCursorDragging);
    Redraw();
  }
}

void ControlDateTime::OnMouseMove(std::int32_t, const PointInt& point) {
  if (!dragging) return;
  // Moving up is positive: from y 100 to 97 adds 3 minutes.
  const std::int64_t turn = static_cast<std::int64_t>(dragLast.y) - point.y;
  dragLast = point;
  DateTime* date = GetDate();
  if (turn == 0 || !date) return;
  // One undo step for the whole drag: the snapshot before its first write.
  if (!gestureOpen) {
    gestureOpen = true;
    NotifyValue();
    if (!(date = GetDate())) return;
  }
  // Crossing either end moves one hour and lands on the border minute, whatever the distance: 58 +
  // 5 gives minute 0 of the next hour. The hour wraps between 23 and 0 without touching the day.
  std::int64_t minute = date->minute + turn;
  std::int64_t hour = date->hour;
  if (minute < 0) {
    minute = 59;
    --hour;
  } else if (minute > 59) {
    minute = 0;
    ++hour;
  }
  if (hour < 0) hour = 23;
  if (hour > 23) hour = 0;
  date->minute = static_cast<std::int32_t>(minute);
  date->hour = static_cast<std::int32_t>(hour);
  Redraw();
}

// The moves write the date without a key, so the key is set here once for the whole drag. Both
// flags are cleared before NotifyChange, so a nested call cannot end the gesture twice.
void ControlDateTime::EndGesture() {
  dragging = false;
  if (!gestureOpen) return;
  gestureOpen = false;
  if (Data* value = GetData(1); value && GetDate()) KeyAtCurrentFrame(*value);
  NotifyChange();
}

void ControlDateTime::OnMouseLButtonUp(std::int32_t, const PointInt&) {
  if (!dragging) return;
  ReleaseCapture();
  SetCursorId(0);
  Redraw();
  EndGesture();
}

void ControlDateTime::UpdateCursor(std::int32_t, const PointInt&) {
  // While dragging, the cursor set by the press has to stay.
  if (!dragging) SetCursorId(0);
}

void ControlDateTime::OnKillFocus(Control*) {
  // A drag cut short still ends its undo step, so that the host applies what was written.
  if (dragging) EndGesture();
  SetCursorId(0);
  ReleaseCapture();
  ReleasePreviousFocus();
}

}  // namespace QEL
