/*
 * Edits a geographic position and a time zone through number fields and, when expanded, through a
 * map with night shading, a grid and a crosshair. The host's values 1 to 4 hold latitude,
 * longitude, zone and date; Paint copies the first three into the fields, and an edit goes back
 * through FieldsToValues. The picture is built in stages: Create recolours the base map, SetRect
 * resamples it for a new size, and FinishDisplayMap clones, shades and rules the result, again
 * after SetValue or a zone edit. Dragging on the map writes the angles straight to the host's
 * values.
 */
#include "library/gui/ControlWorldMap.h"

#include <cmath>
#include <new>

#include "library/core/Color.h"
#include "library/core/DateTime.h"
#include "library/data/AttributeTemplate.h"
#include "library/data/AttributeTemplateRegistry.h"
#include "library/data/Data.h"
#include "library/data/DataContainer.h"
#include "library/gui/AutoKey.h"
#include "library/gui/ControlCombo.h"
#include "library/gui/ControlEdit.h"
#include "library/gui/ControlStatic.h"
#include "library/gui/DrawContext.h"
#include "library/gui/InnerFields.h"
#include "library/gui/Window.h"
#include "library/image/Bitmap.h"

namespace QEL {

namespace {

constexpr double kPi = 3.14159265358979323846;

enum ChildKind { kCaption, kEdit, kUnit, kHemisphere, kZoneText };

struct ChildPlace {
  ChildKind kind;
  std::int32_t id;
  std::int32_t width;
  std::int32_t x;
  std::int32_t y;
  // The host value whose key state the child shows: latitude 1, longitude 2, zone 3.
  std::int32_t hostValue;
};

constexpr ChildPlace kChildren[ControlWorldMap::kChildCount] = {
    {kCaption, 0x1000, 80, 16, 5, 1},     {kEdit, 0x1010, 48, 90, 5, 1},        {kEdit, 0x1020, 48, 150, 5, 1},
    {kEdit, 0x1030, 48, 210, 5, 1},       {kUnit, 0x1040, 8, 141, 4, 1},        {kUnit, 0x1050, 8, 201, 4, 1},
    {kUnit, 0x1060, 8, 261, 4, 1},        {kHemisphere, 0x1070, 44, 270, 5, 1}, {kCaption, 0x1100, 80, 16, 27, 2},
    {kEdit, 0x1110, 48, 90, 27, 2},       {kEdit, 0x1120, 48, 150, 27, 2},      {kEdit, 0x1130, 48, 210, 27, 2},
    {kUnit, 0x1140, 8, 141, 26, 2},       {kUnit, 0x1150, 8, 201, 26, 2},       {kUnit, 0x1160, 8, 261, 26, 2},
    {kHemisphere, 0x1170, 44, 270, 27, 2}, {kCaption, 0x1200, 80, 16, 49, 3},   {kEdit, 0x1210, 48, 90, 49, 3},
    {kZoneText, 0x1220, 100, 141, 49, 3},
};

// Water in the map image is exactly this colour; the land is anything far from it.
const Color kWaterKey{0.5411764668, 0.7568627398, 0.999999993, 1.0};
const Color kWaterGrey{0.313725488, 0.313725488, 0.313725488, 1.0};
const Color kLandGrey{0.627450976, 0.627450976, 0.627450976, 1.0};

// Indexed by month - 1, for a year of 365 days: 15 March is day 59 + 15 = 74.
constexpr std::int32_t kDaysBefore[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

// A stored angle as the control reads it: a finite Float64 within the limit, else 0.
double ReadAngle(const Data* value, double limit) {
  if (!value || value->GetKind() != DataKindFloat64) return 0.0;
  const double angle = value->GetFloat64();
  if (!std::isfinite(angle)) return 0.0;
  return angle < -limit ? -limit : angle > limit ? limit : angle;
}

// A missing value or one of another kind reads as 0.
std::int32_t ReadInt(const Data* value) { return value && value->GetKind() == DataKindInt32 ? value->GetInt32() : 0; }

std::int32_t FieldInt(const DataContainer* fields, std::int32_t id) {
  const Data* value = fields ? fields->Find(id) : nullptr;
  return ReadInt(value);
}

// A missing container or field is passed over, so callers need no check of their own.
void SetField(DataContainer* fields, std::int32_t id, std::int32_t value) {
  if (Data* field = fields ? fields->Find(id) : nullptr) field->SetInt32(value);
}

// Degrees, minutes and seconds of an angle's magnitude, rounded to the nearest second.
void SplitAngle(double magnitude, std::int32_t parts[3]) {
  // Half a second, 1/7200 of a degree, is added before the flooring, so that rounding carries into
  // minutes and degrees: 10.9999 becomes 11, 0, 0 and not 10, 59, 60.
  double v = magnitude + 1.0 / 7200.0;
  for (std::int32_t i = 0; i < 3; ++i) {
    const double whole = std::floor(v);
    parts[i] = static_cast<std::int32_t>(whole);
    v = (v - whole) * 60.0;
  }
}

// Both comparisons fail for NaN, which therefore gives 0.
double Clamp01(double v) { return v > 1.0 ? 1.0 : v > 0.0 ? v : 0.0; }

void WriteAngle(Data* value, double angle) {
  if (!value) return;
  value->SetFloat64(angle);
  KeyAtCurrentFrame(*value);
}

}  // namespace

bool ControlWorldMap::RegisterAttributeTemplate() {
  auto* map = new (std::nothrow) AttributeTemplate(u"World Map", kClassId);
  if (!map) return false;
  // The limits hold field by field: 90 degrees with 59 minutes passes them, and FieldsToValues
  // clamps the sum.
  map->AddAnimatedInt(u"Latitude Degrees", kLatitudeDegreesId, 0, 0, 90);
  map->AddAnimatedInt(u"Latitude Minutes", kLatitudeMinutesId, 0, 0, 59);
  map->AddAnimatedInt(u"Latitude Seconds", kLatitudeSecondsId, 0, 0, 59);
  map->AddAnimatedInt(u"Latitude Hemisphere", kLatitudeHemisphereId, 0, 0, 1);
  map->AddAnimatedInt(u"Longitude Degrees", kLongitudeDegreesId, 0, 0, 180);
  map->AddAnimatedInt(u"Longitude Minutes", kLongitudeMinutesId, 0, 0, 59);
  map->AddAnimatedInt(u"Longitude Seconds", kLongitudeSecondsId, 0, 0, 59);
  map->AddAnimatedInt(u"Longitude Hemisphere", kLongitudeHemisphereId, 0, 0, 1);
  map->AddAnimatedInt(u"Time Zone", kTimeZoneId, -8, -12, 12);
  return RegisterTemplate(map);
}

ControlWorldMap::ControlWorldMap(Window* window) : Control(window) {}

// The control owns the three bitmaps and the field container. Those not made are null, which
// delete accepts.
ControlWorldMap::~ControlWorldMap() {
  SetCursorId(0);
  delete baseMap;
  delete scaledMap;
  delete displayMap;
  delete fields;
}

bool ControlWorldMap::Create(std::int32_t newX, std::int32_t newY, std::int32_t newWidth, std::int32_t newHeight,
                             std::int32_t newLayer) {
  // Made once and kept at the image's own size, as the source for each later resampling. If the
  // image does not load, SetRect builds no map, but the fields still work.
  if (!baseMap) {
    if (Bitmap* image = Bitmap::LoadFromResources(u"WorldMap.tga")) {
      baseMap = image->ComputeBiColorMap(kWaterKey, kWaterGrey, kLandGrey);
      delete image;
    }
  }
  return Control::Create(newX, newY, newWidth, newHeight, newLayer);
}

std::int32_t ControlWorldMap::GetWidth() const {
  return IsExpandedValue(*this) ? Control::GetWidth() : kCollapsedWidth;
}

std::int32_t ControlWorldMap::GetHeight() const {
  // The map covers 360 by 180 degrees, so its height is half the width, plus 70 for the rest: a
  // width of 400 gives 270. Code that needs the stored size calls Control::GetHeight instead.
  return IsExpandedValue(*this) ? GetWidth() / 2 + 70 : kCollapsedHeight;
}

Control* ControlWorldMap::GetChild(std::int32_t index) const {
  return index >= 0 && index < kChildCount ? children[index] : nullptr;
}

void ControlWorldMap::OnWindowCreated(Window* created) {
  // A second call would create a second set of children and replace the container that the first
  // set uses.
  if (childrenMade) return;
  childrenMade = true;
  // The container has to exist before the loop, because AddChild hands it on with each child.
  // Without a template it stays null.
  if (const AttributeTemplate* own = FindTemplate(kClassId)) fields = own->CreateContainer();
  Window* owner = created ? created : GetWindow();
  for (std::int32_t i = 0; i < kChildCount; ++i) {
    const ChildPlace& place = kChildren[i];
    Control* child = nullptr;
    switch (place.kind) {
      case kCaption:
        child = new (std::nothrow) ControlStatic(owner);
        break;
      case kEdit:
        if (auto* edit = new (std::nothrow) ControlEdit(owner)) {
          edit->SetButtonKind(ControlEdit::kButtonSpin);
          child = edit;
        }
        break;
      case kUnit:
      case kZoneText:
        child = new (std::nothrow) ControlText(owner);
        break;
      case kHemisphere:
        child = new (std::nothrow) ControlCombo(owner);
        break;
    }
    children[i] = child;
    AddChild(owner, child, place.width, place.id);
  }
  // Captions, edits and combos are tied to the host value whose key state they show, captions in
  // slot 0 and the others in slot 1. Units and the zone text have no such tie.
  for (std::int32_t i = 0; i < kChildCount; ++i) {
    const ChildPlace& place = kChildren[i];
    if (!children[i] || place.kind == kUnit || place.kind == kZoneText) continue;
    children[i]->SetData(place.kind == kCaption ? 0 : 1, GetData(place.hostValue));
  }
  // The children exist now, so SetRect can put them in their places.
  SetRect(-1, -1, -1, -1);
}

void ControlWorldMap::AddChild(Window* owner, Control* child, std::int32_t childWidth, std::int32_t childId) {
  AddInnerField(*this, owner, child, childWidth, childId, kClassId, fields);
}

void ControlWorldMap::PlaceChild(Control* child, std::int32_t childX, std::int32_t childY) {
  PlaceInnerField(*this, child, childX, childY);
}

void ControlWorldMap::PaintChild(DrawContext& context, Control* child) { PaintInnerField(context, child); }

// Relative to the control, as the mouse points are; Paint adds the control's position itself. The
// margins must match those in SetRect, or a click would miss the place shown under it.
RectInt ControlWorldMap::GetMapRect() const {
  const std::int32_t w = Control::GetWidth() - kMapWidthMargin;
  const std::int32_t h = Control::GetHeight() - kMapHeightMargin;
  return RectInt{kMapLeft, kMapTop, kMapLeft + w, kMapTop + h};
}

void ControlWorldMap::SetRect(std::int32_t newX, std::int32_t newY, std::int32_t newWidth, std::int32_t newHeight) {
  Control::SetRect(newX, newY, newWidth, newHeight);
  for (std::int32_t i = 0; i < kChildCount; ++i) PlaceChild(children[i], kChildren[i].x, kChildren[i].y);
  const std::int32_t w = Control::GetWidth() - kMapWidthMargin;
  const std::int32_t h = Control::GetHeight() - kMapHeightMargin;
  // A mere move keeps the bitmaps, so it costs no resampling or shading.
  if (displayMap && displayMap->GetWidth() == w && displayMap->GetHeight() == h) return;
  delete scaledMap;
  delete displayMap;
  scaledMap = nullptr;
  displayMap = nullptr;
  // Both pointers are null by now, so a control too small for a map has none. Paint and the mouse
  // code test displayMap for this.
  if (Control::GetWidth() < 16 || Control::GetHeight() <= 60 || !baseMap) return;
  // The scales turn pixels into fractions of the map. They must be set before FinishDisplayMap,
  // whose shading goes through MapPixelToGeo.
  uScale = 1.0 / w;
  vScale = 1.0 / h;
  scaledMap = baseMap->Resample(w, h, true);
  if (scaledMap) FinishDisplayMap(false);
}

// The number passed plays no part: the call redoes the picture from the host's current date and
// zone.
void ControlWorldMap::SetValue(std::int64_t) {
  if (scaledMap) FinishDisplayMap(true);
}

// Starts from a fresh clone, because shading and grid are blended into the pixels and would add up
// on a bitmap used twice. The sun time must be set before the shading, and the grid comes last so
// that its lines lie over the night.
void ControlWorldMap::FinishDisplayMap(bool redraw) {
  delete displayMap;
  displayMap = scaledMap ? scaledMap->Clone() : nullptr;
  const Data* date = GetData(4);
  SetSunTime(date ? date->GetDateTime() : nullptr, ReadInt(GetData(3)));
  ShadeNight();
  DrawGrid();
  if (redraw) Redraw();
}

void ControlWorldMap::SetSunTime(const DateTime* date, std::int32_t zone) {
  // Without a usable date the picture shows day 180 at noon UTC, close to the June solstice.
  if (!date || date->month < 1 || date->month > 12) {
    dayOfYear = 180.0;
    hourUtc = 12.0;
    return;
  }
  dayOfYear = static_cast<double>(kDaysBefore[date->month - 1]) + date->day;
  // In 64 bits, so that no stored hour or zone overflows; the remainder keeps the sign.
  const std::int64_t hours = (static_cast<std::int64_t>(date->hour) - zone) % 24;
  // The hour may be negative: 3 o'clock in zone 8 gives -5. GetNightValue feeds it to a cosine
  // with a period of 24 hours, where -5 equals 19.
  hourUtc = static_cast<double>(hours) + date->minute / 60.0 + date->second / 3600.0;
}

// Returns how far the sun stands below the horizon, in radians: positive at night, negative by
// day. mapLatitude grows southwards, so it is the negated geographic latitude, and the sum in s is
// the sine of the sun's altitude with its sign reversed.
double ControlWorldMap::GetNightValue(double longitude, double mapLatitude) const {
  const double n = dayOfYear;
  // The declination swings by 0.4093 radians, about 23.45 degrees, and passes 0 at day 81.
  const double declination = 0.4093 * std::sin(2.0 * kPi * (n - 81.0) / 368.0);
  // Local solar time in hours: 15 degrees of longitude make one hour, and the two sine terms are
  // the equation of time. At longitude 90 and 12:00 UTC it is about 18.
  const double t = longitude / 15.0 + hourUtc + 0.17 * std::sin(4.0 * kPi * (n - 80.0) / 373.0) -
                   0.129 * std::sin(2.0 * kPi * (n - 8.0) / 355.0);
  const double mu = mapLatitude * kPi / 180.0;
  double s = std::cos(t * kPi / 12.0) * std::cos(declination) * std::cos(mu) + std::sin(declination) * std::sin(mu);
  // Rounding can carry the sine a hair past 1, where the arc sine has no value.
  s = s > 1.0 ? 1.0 : s < -1.0 ? -1.0 : s;
  return std::asin(s);
}

// Row 0 gives -90 although it is the north edge, so latitudes here have the opposite sign to the
// host's. DragTo and Paint negate them for this reason.
PointFloat ControlWorldMap::MapPixelToGeo(double px, double py) const {
  return PointFloat{uScale * px * 360.0 - 180.0, vScale * py * 180.0 - 90.0};
}

PointFloat ControlWorldMap::GeoToMapPixel(double longitude, double mapLatitude) const {
  if (!displayMap || !std::isfinite(longitude) || !std::isfinite(mapLatitude)) return PointFloat{};
  const double w = displayMap->GetWidth();
  const double h = displayMap->GetHeight();
  auto clamp = [](double v, double high) { return v < 0.0 ? 0.0 : v > high ? high : v; };
  // Longitude 180 would land on column w, one past the bitmap; the clamp brings it to w - 1. It
  // also keeps the result small enough for the casts to int in the callers.
  return PointFloat{clamp((longitude + 180.0) / 360.0 * w, w - 1.0), clamp((mapLatitude + 90.0) / 180.0 * h, h - 1.0)};
}

void ControlWorldMap::ShadeNight() {
  if (!displayMap) return;
  for (std::int32_t py = 0; py < displayMap->GetHeight(); ++py) {
    for (std::int32_t px = 0; px < displayMap->GetWidth(); ++px) {
      const PointFloat geo = MapPixelToGeo(px, py);
      // Shading starts at 0.01 radians below the horizon, about 0.6 degrees, and is full at 0.11,
      // about 6.3 degrees, where the opacity reaches 0.75. Between them it rises evenly, which
      // gives a soft twilight band.
      const double v = Clamp01(10.0 * GetNightValue(geo.x, geo.y) - 0.1);
      // A blend of opacity 0 changes nothing, and the byte blend would darken a step.
      if (v > 0.0) displayMap->BlendPixel(PointInt{px, py}, Color{0.0, 0.0, 0.0, 0.75 * v});
    }
  }
}

void ControlWorldMap::DrawGrid() {
  if (!displayMap) return;
  const double line = 0.4f;
  const Color color{line, line, line, line};
  const std::int32_t w = displayMap->GetWidth();
  const std::int32_t h = displayMap->GetHeight();
  // Meridians at 15-degree steps, one hour of sun apart, on both sides of 0. The sign test keeps
  // the line at 0 from being laid on twice, which would make it stronger than the rest.
  for (std::int32_t c = 0; c <= 165; c += 15) {
    for (std::int32_t sign : {-1, 1}) {
      if (sign > 0 && c == 0) continue;
      const auto column = static_cast<std::int32_t>(GeoToMapPixel(sign * c, 0.0).x);
      if (column > 0 && column < w) displayMap->DrawFill(PointInt{column, 0}, PointInt{column, h}, color);
    }
  }
  // The parallels stop at 75, since 90 is the edge of the map.
  for (std::int32_t c = 0; c <= 75; c += 15) {
    for (std::int32_t sign : {-1, 1}) {
      if (sign > 0 && c == 0) continue;
      const auto row = static_cast<std::int32_t>(GeoToMapPixel(0.0, sign * c).y);
      if (row > 0 && row < h) displayMap->DrawFill(PointInt{0, row}, PointInt{w, row}, color);
    }
  }
}

double ControlWorldMap::GetLatitude() const { return ReadAngle(GetData(1), 90.0); }

double ControlWorldMap::GetLongitude() const { return ReadAngle(GetData(2), 180.0); }

void ControlWorldMap::ValuesToFields() {
  // With either angle missing nothing is copied, not even the zone, and the fields keep what they
  // had.
  if (!fields || !GetData(1) || !GetData(2)) return;
  const double latitude = GetLatitude();
  const double longitude = GetLongitude();
  std::int32_t parts[3];
  // The sign goes into the hemisphere field and the magnitude is split: -33.5 becomes 33, 30, 0
  // with hemisphere 1.
  SplitAngle(std::fabs(latitude), parts);
  SetField(fields, kLatitudeHemisphereId, latitude < 0.0 ? 1 : 0);
  SetField(fields, kLatitudeDegreesId, parts[0]);
  SetField(fields, kLatitudeMinutesId, parts[1]);
  SetField(fields, kLatitudeSecondsId, parts[2]);
  SplitAngle(std::fabs(longitude), parts);
  // Longitude is coded the other way round from latitude: 0 is negative here and 1 is negative
  // there. FieldsToValues decodes them in the same way, so both places must change together.
  SetField(fields, kLongitudeHemisphereId, longitude < 0.0 ? 0 : 1);
  SetField(fields, kLongitudeDegreesId, parts[0]);
  SetField(fields, kLongitudeMinutesId, parts[1]);
  SetField(fields, kLongitudeSecondsId, parts[2]);
  if (const Data* zone = GetData(3); zone && zone->GetKind() == DataKindInt32) {
    const std::int32_t hours = zone->GetInt32();
    // The clamp applies to the field; the host's zone keeps its value until an edit writes the
    // fields back.
    SetField(fields, kTimeZoneId, hours < -12 ? -12 : hours > 12 ? 12 : hours);
  }
}

void ControlWorldMap::FieldsToValues() {
  if (!fields) return;
  auto sum = [this](std::int32_t degrees, std::int32_t minutes, std::int32_t seconds) {
    return FieldInt(fields, degrees) + FieldInt(fields, minutes) / 60.0 + FieldInt(fields, seconds) / 3600.0;
  };
  const double latitude = sum(kLatitudeDegreesId, kLatitudeMinutesId, kLatitudeSecondsId) *
                          (FieldInt(fields, kLatitudeHemisphereId) == 1 ? -1.0 : 1.0);
  const double longitude = sum(kLongitudeDegreesId, kLongitudeMinutesId, kLongitudeSecondsId) *
                           (FieldInt(fields, kLongitudeHemisphereId) == 1 ? 1.0 : -1.0);
  // The fields can add up to more than the limit: 90 degrees and 30 minutes give 90.5, which is
  // stored as 90.
  auto clamp = [](double v, double limit) { return v < -limit ? -limit : v > limit ? limit : v; };
  WriteAngle(GetData(1), clamp(latitude, 90.0));
  WriteAngle(GetData(2), clamp(longitude, 180.0));
  // The zone the field shows is the host's own: the shading reads it from there.
  if (Data* zone = GetData(3); zone && zone->GetKind() == DataKindInt32) {
    const std::int32_t hours = FieldInt(fields, kTimeZoneId);
    // This runs for an edit of any field, so the zone is written and keyed only when it differs.
    // The angles are written each time.
    if (zone->GetInt32() != hours) {
      zone->SetInt32(hours);
      KeyAtCurrentFrame(*zone);
    }
  }
}

bool ControlWorldMap::OnChildValue(std::int32_t) {
  NotifyValue();
  return true;
}

bool ControlWorldMap::OnChildChange(std::int32_t childId) {
  FieldsToValues();
  // The zone moves the sun, so the picture must be redone. The angles just move the crosshair,
  // which Paint draws over the finished bitmap.
  if (childId == kTimeZoneId && scaledMap) FinishDisplayMap(true);
  NotifyChange();
  return true;
}

void ControlWorldMap::Paint(DrawContext& context) {
  // Must come before the children are painted, or they would show the numbers of the previous
  // paint.
  ValuesToFields();
  for (Control* child : children) PaintChild(context, child);
  toggleBox = kToggleBox;
  const bool expanded = IsExpandedValue(*this);
  PaintToggleArrow(context, *this, expanded);
  if (expanded && displayMap) {
    const std::int32_t left = GetX() + kMapLeft;
    const std::int32_t top = GetY() + kMapTop;
    context.DrawBitmap(PointInt{left, top}, displayMap);
    // Latitude is negated to match the map's downward axis: 48 degrees north becomes -48 and lands
    // above the middle.
    const PointFloat at = GeoToMapPixel(GetLongitude(), -GetLatitude());
    const std::int32_t cx = left + static_cast<std::int32_t>(at.x);
    const std::int32_t cy = top + static_cast<std::int32_t>(at.y);
    const std::uint32_t cross = context.GetSchemeColorRef(0x1110);
    context.DrawLineHorizontal(cx - 7, cy, cx + 8, cross);
    context.DrawLineVertical(cx, cy - 7, cy + 8, cross);
  }
  context.DrawBorderSides(GetRect(), 0xF1, context.GetSchemeColorRef(0x1230), context.GetSchemeColorRef(0x1210));
}

bool ControlWorldMap::InMap(const PointInt& point) const {
  return ContainsWithEdges(GetMapRect(), point);
}

void ControlWorldMap::DragTo(const PointInt& point) {
  // A point 90 pixels into a map 360 pixels wide gives 0.25 * 360 - 180 = -90, which is 90 degrees
  // west.
  const PointFloat geo = MapPixelToGeo(point.x - kMapLeft, point.y - kMapTop);
  auto clamp = [](double v, double limit) { return v < -limit ? -limit : v > limit ? limit : v; };
  WriteAngle(GetData(2), clamp(geo.x, 180.0));
  // Written as a difference, so that the equator is +0 rather than -0.
  WriteAngle(GetData(1), clamp(0.0 - geo.y, 90.0));
}

void ControlWorldMap::OnMouseLButtonDown(std::int32_t, const PointInt& point) {
  if (ContainsWithEdges(toggleBox, point)) {
    FlipExpandedValue(*this);
    NotifyGroupToggled();
    Redraw();
    return;
  }
  // A press during a running drag is dropped here, so it cannot open a second undo step.
  if (dragging || !IsEnabled(false) || !IsExpandedValue(*this) || !displayMap || !InMap(point)) return;
  dragging = true;
  // One undo step for the whole drag: the snapshot before the first write.
  NotifyValue();
  DragTo(point);
  TakeFocus();
  SetCapture();
  SetCursorId(kCursorDragging);
  Redraw();
}

void ControlWorldMap::OnMouseMove(std::int32_t, const PointInt& point) {
  // Points outside the map are skipped and not clamped: the position stays at the last point
  // inside, and the drag goes on when the pointer comes back.
  if (!dragging || !InMap(point)) return;
  DragTo(point);
  Redraw();
}

void ControlWorldMap::EndDrag() {
  // Cleared before the notice, so that a call back into the control finds the drag over and does
  // not end it twice.
  dragging = false;
  NotifyChange();
}

void ControlWorldMap::OnMouseLButtonUp(std::int32_t, const PointInt&) {
  if (!dragging) return;
  ReleaseCapture();
  SetCursorId(kCursorMap);
  Redraw();
  EndDrag();
}

void ControlWorldMap::UpdateCursor(std::int32_t, const PointInt& point) {
  // The cursor set at the press stays for the whole drag, even outside the map.
  if (dragging) return;
  if (IsExpandedValue(*this)) SetCursorId(InMap(point) ? kCursorMap : 0);
}

void ControlWorldMap::OnKillFocus(Control*) {
  // A drag cut short still ends its undo step, so that the host applies what was written.
  if (dragging) EndDrag();
  SetCursorId(0);
  ReleaseCapture();
  ReleasePreviousFocus();
}

}  // namespace QEL
