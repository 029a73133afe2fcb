#pragma once
// The geographic location of a panel: latitude and longitude in degrees, minutes and seconds
// with a hemisphere each, and a time zone. Expanded, a world map below the fields shows the
// night side for the bound date and time, a 15-degree grid and a cross-hair at the location;
// a press or drag on the map moves the location. A small arrow at the top-left expands or
// collapses the control.
//
// Bound values: 0 expanded (Bool), 1 latitude in degrees north (Float64), 2 longitude in
// degrees east (Float64), 3 time zone in hours (Int32), 4 date and time (DateTime). Values
// of another kind read as 0 or as no date; latitudes and longitudes read clamped to the
// globe, and a value that is not a finite number reads as 0.
#include <cstdint>

#include "library/core/Rect.h"
#include "library/gui/Control.h"

namespace QEL {

class Bitmap;
class DateTime;

class ControlWorldMap : public Control {
 public:
  static constexpr std::int32_t kClassId = 0x5020;
  static constexpr std::int32_t kChildCount = 19;
  static constexpr std::int32_t kCollapsedWidth = 325;
  static constexpr std::int32_t kCollapsedHeight = 72;
  // The map's top-left, control-local, and what the control's size leaves out of it.
  static constexpr std::int32_t kMapLeft = 5;
  static constexpr std::int32_t kMapTop = 71;
  static constexpr std::int32_t kMapWidthMargin = 10;
  static constexpr std::int32_t kMapHeightMargin = 55;
  // Field ids of the control's own attribute set.
  static constexpr std::int32_t kLatitudeDegreesId = 0x1010;
  static constexpr std::int32_t kLatitudeMinutesId = 0x1020;
  static constexpr std::int32_t kLatitudeSecondsId = 0x1030;
  static constexpr std::int32_t kLatitudeHemisphereId = 0x1070;
  static constexpr std::int32_t kLongitudeDegreesId = 0x1110;
  static constexpr std::int32_t kLongitudeMinutesId = 0x1120;
  static constexpr std::int32_t kLongitudeSecondsId = 0x1130;
  static constexpr std::int32_t kLongitudeHemisphereId = 0x1170;
  static constexpr std::int32_t kTimeZoneId = 0x1210;
  // The pointers of a map drag.
  static constexpr std::int32_t kCursorMap = 13;
  static constexpr std::int32_t kCursorDragging = 150;

  // The "World Map" template; false when it cannot be built or stored.
  static bool RegisterAttributeTemplate();

  explicit ControlWorldMap(Window* window);
  // The window's pointer goes back to the default; the children stay with the window.
  ~ControlWorldMap() override;

  String GetClassName() const override { return u"ControlWorldMap"; }
  // Takes the base map from the resources package.
  bool Create(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, std::int32_t layer) override;
  std::int32_t GetControlType() const override { return kTypeWorldMap; }
  // The stored width when expanded, else the width of the fields.
  std::int32_t GetWidth() const override;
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
  // The bound date or zone changed: the map is shaded anew.
  void SetValue(std::int64_t value) override;
  void SetRect(std::int32_t newX, std::int32_t newY, std::int32_t newWidth, std::int32_t newHeight) override;

  // Map pixels to (longitude, map latitude) in degrees and back; map latitude is the
  // latitude measured downwards. Pixels are clamped to the map, (0, 0) without one.
  virtual PointFloat MapPixelToGeo(double x, double y) const;
  virtual PointFloat GeoToMapPixel(double longitude, double mapLatitude) const;
  // Control-local.
  virtual RectInt GetMapRect() const;
  // The sun's time for the shading: a date outside the calendar counts as none.
  virtual void SetSunTime(const DateTime* date, std::int32_t zone);
  // Minus the sun's elevation in radians at the place: positive on the night side.
  virtual double GetNightValue(double longitude, double mapLatitude) const;
  virtual void ValuesToFields();
  // Writes the values the fields give, each keyed at the current frame in auto-key mode.
  virtual void FieldsToValues();
  virtual void AddChild(Window* owner, Control* child, std::int32_t childWidth, std::int32_t childId);
  virtual void PlaceChild(Control* child, std::int32_t childX, std::int32_t childY);
  virtual void ShadeNight();
  virtual void DrawGrid();
  virtual void PaintChild(DrawContext& context, Control* child);

  // The location as shown: clamped, non-finite values as 0.
  double GetLatitude() const;
  double GetLongitude() const;
  DataContainer* GetFields() const { return fields; }
  Control* GetChild(std::int32_t index) const;
  const Bitmap* GetBaseMap() const { return baseMap; }
  const Bitmap* GetDisplayMap() const { return displayMap; }
  bool IsDragging() const { return dragging; }
  double GetDayOfYear() const { return dayOfYear; }
  double GetHourUtc() const { return hourUtc; }

 private:
  // Shades and grids a fresh copy of the scaled map.
  void FinishDisplayMap(bool redraw);
  void DragTo(const PointInt& point);
  void EndDrag();
  bool InMap(const PointInt& point) const;

  Bitmap* baseMap = nullptr;
  Bitmap* scaledMap = nullptr;
  Bitmap* displayMap = nullptr;
  double uScale = 0.0;
  double vScale = 0.0;
  bool dragging = false;
  DataContainer* fields = nullptr;
  RectInt toggleBox = kEmptyRectSentinel;
  Control* children[kChildCount] = {};
  bool childrenMade = false;
  double dayOfYear = 180.0;
  double hourUtc = 12.0;
};

}  // namespace QEL
