/*
 * Exercises the world map control and the date and time control in a window, with host values
 * bound to them. A press, drag or typed field passes through the control into those values, and
 * the host logs a "record" line with the state before the first write and a "changed" line with
 * the state after the last, which together form one undo step. The two fixtures here supply the
 * function that turns the values into text, so comparing the log checks values, order and keys at
 * once. Drawing is mostly checked through a recording context, and the last tests build both
 * controls through the dialog.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "PanelControlsTesting.h"
#include "library/core/Poly.h"
#include "library/data/DataContainer.h"
#include "library/gui/ControlCombo.h"
#include "library/gui/ControlEdit.h"
#include "library/gui/ControlGroup.h"
#include "library/gui/Dialog.h"
#include "library/image/Bitmap.h"

namespace QEL {
namespace {

// Four fixed decimals make the log text comparable as a string, so tiny floating-point differences
// do not fail a test.
std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.4f", value);
  return text;
}

// Reads the red channel alone, which is enough for a grey pixel. Adding 0.5 before the cast rounds
// to the nearest level: a stored 80/255 comes back as 80 even if the product falls just below it.
std::int32_t Grey(const Bitmap& bitmap, std::int32_t x, std::int32_t y) {
  Color c;
  bitmap.GetPixel(c, PointInt{x, y});
  return static_cast<std::int32_t>(c.red * 255 + 0.5);
}

// Binds latitude and longitude as animated values with automatic keys on, so a write through the
// control also sets a key at the current frame. The log text ends in "keyed" as soon as either
// value has one.
class WorldMaps : public PanelFixture {
 protected:
  void SetUp() override {
    PanelFixture::SetUp();
    Animate(*latitude);
    Animate(*longitude);
    document.autoKey = true;
    host.describe = [this] {
      return Number(latitude->GetFloat64()) + " " + Number(longitude->GetFloat64()) +
             (latitude->HasKeyAt(kFrame) || longitude->HasKeyAt(kFrame) ? " keyed" : "");
    };
  }
  // Returns the eight fields in the order the cases list them: degrees, minutes, seconds and
  // hemisphere of the latitude, then the same of the longitude.
  std::vector<std::int32_t> Fields(const ControlWorldMap& map) {
    std::vector<std::int32_t> out;
    for (std::int32_t id : {0x1010, 0x1020, 0x1030, 0x1070, 0x1110, 0x1120, 0x1130, 0x1170})
      out.push_back(map.GetFields()->GetInt32(id));
    return out;
  }
};

// Counts the sun formula's evaluations.
struct CountingMap final : ControlWorldMap {
  using ControlWorldMap::ControlWorldMap;
  // Counts and then defers to the real formula, so the shading stays the same and the count tells
  // how many pixels were worked out.
  double GetNightValue(double longitude, double mapLatitude) const override {
    ++evaluations;
    return ControlWorldMap::GetNightValue(longitude, mapLatitude);
  }
  // Mutable because the overridden method is const.
  mutable std::int64_t evaluations = 0;
};

TEST_F(WorldMaps, FieldsShowDegreesMinutesAndSecondsRoundedToTheNearestSecond) {
  struct Case {
    double latitude, longitude;
    // Seconds are rounded before they are split: 10.99999 is 0.036 seconds short of 11 degrees and
    // must read 11 0 0, not 10 59 60. For -33.8688, 0.8688 degrees is 52.128 minutes and 0.128
    // minutes is 7.68 seconds, hence 33 52 8. Hemisphere 1 means south for latitude but east for
    // longitude, and zero counts as north and east.
    std::vector<std::int32_t> fields;  // degrees, minutes, seconds, hemisphere; latitude then longitude
  } cases[] = {
      {-33.8688, 151.2093, {33, 52, 8, 1, 151, 12, 33, 1}},
      {10.99999, -0.5, {11, 0, 0, 0, 0, 30, 0, 0}},
      {0.0, 0.0, {0, 0, 0, 0, 0, 0, 0, 1}},
      {89.99999, -179.99999, {90, 0, 0, 0, 180, 0, 0, 0}},
  };
  ControlWorldMap* map = AddMap(new ControlWorldMap(window));
  ASSERT_NE(map->GetFields(), nullptr);
  for (const Case& c : cases) {
    latitude->SetFloat64(c.latitude);
    longitude->SetFloat64(c.longitude);
    map->ValuesToFields();
    EXPECT_EQ(Fields(*map), c.fields) << c.latitude << " " << c.longitude;
  }
}

TEST_F(WorldMaps, ATypedFieldOrHemisphereWritesTheHostValueInOneUndoStep) {
  struct Case {
    const char* name;
    double latitude, longitude;
    // Index of the child that is edited: 1 and 2 are latitude degrees and minutes, 7 its
    // hemisphere, 9 longitude degrees and 15 its hemisphere. A typed number has no sign of its
    // own; the hemisphere decides, so 10 typed over -5 gives -10.
    std::int32_t childIndex;
    double typed;
    double expectedLatitude, expectedLongitude;
  } cases[] = {
      {"west longitude degrees", 20.0, -5.0, 9, 10.0, 20.0, -10.0},
      {"east longitude degrees", 20.0, 5.0, 9, 10.0, 20.0, 10.0},
      {"north latitude degrees", 20.0, 5.0, 1, 45.0, 45.0, 5.0},
      {"south latitude degrees", -20.0, 5.0, 1, 45.0, -45.0, 5.0},
      {"latitude minutes", 20.0, 5.0, 2, 30.0, 20.5, 5.0},
      {"longitude hemisphere to east", 20.0, -5.0, 15, 1.0, 20.0, 5.0},
      {"latitude hemisphere to south", 20.0, 5.0, 7, 1.0, -20.0, 5.0},
  };
  for (const Case& c : cases) {
    latitude->SetFloat64(c.latitude);
    longitude->SetFloat64(c.longitude);
    // Keys left by the previous case would add "keyed" to the record line, which is expected to
    // show an unkeyed state.
    latitude->ClearKeys();
    longitude->ClearKeys();
    ControlWorldMap* map = AddMap(new ControlWorldMap(window));
    // The fields are loaded from the host first, because an edit of one field combines it with the
    // others: 30 typed as minutes turns 20 degrees into 20.5.
    map->ValuesToFields();
    host.log.clear();
    Control* child = map->GetChild(c.childIndex);
    ASSERT_NE(child, nullptr) << c.name;
    // The hemisphere is a combo that takes an integer choice; the remaining fields in the table
    // are numeric edits.
    if (child->GetControlType() == Control::kTypeCombo) {
      static_cast<ControlCombo*>(child)->SelectValue(static_cast<std::int32_t>(c.typed));
    } else {
      static_cast<ControlEdit*>(child)->SetNumericValue(c.typed, true);
    }
    EXPECT_EQ(host.log, (std::vector<std::string>{"record " + Number(c.latitude) + " " + Number(c.longitude),
                                                  "changed " + Number(c.expectedLatitude) + " " +
                                                      Number(c.expectedLongitude) + " keyed"}))
        << c.name;
    // Each case builds its own map, so the old one and its fields leave the window before the next
    // is added.
    window->RemoveControls(true);
  }
}

TEST_F(WorldMaps, ChildrenSitAtTheirPlacesAndShowTheHostValuesKeys) {
  ControlWorldMap* map = AddMap(new ControlWorldMap(window));
  struct Place {
    std::int32_t index, type, id, x, y, width;
    Data* hostValue;
    // Slot of the child's data that must point at the host value itself, which lets the child show
    // that value's keys. The label uses slot 0 and the fields slot 1; the plain texts are bound to
    // nothing.
    std::int32_t hostIndex;
  } places[] = {
      {0, Control::kTypeStatic, 0x1000, 16, 5, 80, latitude.get(), 0},
      {1, Control::kTypeEdit, 0x1010, 90, 5, 48, latitude.get(), 1},
      {6, Control::kTypeText, 0x1060, 261, 4, 8, nullptr, 1},
      {7, Control::kTypeCombo, 0x1070, 270, 5, 44, latitude.get(), 1},
      {11, Control::kTypeEdit, 0x1130, 210, 27, 48, longitude.get(), 1},
      {17, Control::kTypeEdit, 0x1210, 90, 49, 48, zone.get(), 1},
      {18, Control::kTypeText, 0x1220, 141, 49, 100, nullptr, 1},
  };
  for (const Place& p : places) {
    Control* child = map->GetChild(p.index);
    ASSERT_NE(child, nullptr) << p.index;
    EXPECT_EQ(child->GetControlType(), p.type) << p.index;
    EXPECT_EQ(child->GetId(), p.id) << p.index;
    EXPECT_EQ(child->GetParent(), map) << p.index;
    EXPECT_TRUE(child->GetInner()) << p.index;
    EXPECT_EQ(child->GetTemplateClassId(), ControlWorldMap::kClassId) << p.index;
    // The control was added at (10, 10), and children are placed in window coordinates, so the
    // offset is added to the control's own position.
    EXPECT_EQ(child->GetX(), 10 + p.x) << p.index;
    EXPECT_EQ(child->GetY(), 10 + p.y) << p.index;
    EXPECT_EQ(child->GetWidth(), p.width) << p.index;
    EXPECT_EQ(child->GetData(p.hostIndex), p.hostValue) << p.index;
  }
  // A second creation call keeps the fields it made.
  const std::int32_t count = window->GetControlCount();
  map->OnWindowCreated(window);
  EXPECT_EQ(window->GetControlCount(), count);
  map->SetRect(40, 60, -1, -1);
  // Moving the control must carry its children along, since their coordinates are not relative to
  // it.
  EXPECT_EQ(map->GetChild(7)->GetX(), 40 + 270);
  EXPECT_EQ(map->GetChild(7)->GetY(), 60 + 5);
}

TEST_F(WorldMaps, PressesOnTheMapPlaceTheLocationByPixel) {
  struct Case {
    // The map starts at (5, 71) inside the control and shows one degree per pixel, 360 by 180.
    // Longitude is x - 5 - 180 and latitude is 90 - (y - 71), so the offset (90, 45) gives -90 and
    // 45. The far edges at offsets 360 and 180 still count as inside; offset 361, tried after the
    // loop, does not.
    PointInt point;
    double longitude, latitude;
  } cases[] = {
      {{5 + 180, 71 + 90}, 0.0, 0.0},
      {{5, 71}, -180.0, 90.0},
      {{5 + 360, 71 + 180}, 180.0, -90.0},
      {{5 + 90, 71 + 45}, -90.0, 45.0},
  };
  ControlWorldMap* map = AddMap(new ControlWorldMap(window));
  ASSERT_NE(map->GetDisplayMap(), nullptr);
  for (const Case& c : cases) {
    // The starting place differs from all four targets, so each press really changes the values
    // and a log line is due.
    latitude->SetFloat64(12.5);
    longitude->SetFloat64(-7.25);
    latitude->ClearKeys();
    longitude->ClearKeys();
    host.log.clear();
    map->OnMouseLButtonDown(1, c.point);
    EXPECT_TRUE(map->IsDragging());
    map->OnMouseLButtonUp(0, c.point);
    EXPECT_EQ(host.log, (std::vector<std::string>{"record 12.5000 -7.2500", "changed " + Number(c.latitude) + " " +
                                                                                  Number(c.longitude) + " keyed"}));
  }
  // Outside the map a press moves nothing.
  host.log.clear();
  map->OnMouseLButtonDown(1, PointInt{5 + 361, 71});
  map->OnMouseLButtonUp(0, PointInt{5 + 361, 71});
  EXPECT_TRUE(host.log.empty());
}

TEST_F(WorldMaps, ADragIsOneUndoStepWhoseSnapshotPrecedesTheFirstWrite) {
  ControlWorldMap* map = AddMap(new ControlWorldMap(window));
  latitude->SetFloat64(1.0);
  longitude->SetFloat64(2.0);
  map->OnMouseLButtonDown(1, PointInt{5 + 180, 71 + 90});
  map->OnMouseMove(1, PointInt{5 + 200, 71 + 80});
  // Outside the map the drag holds its last place.
  map->OnMouseMove(1, PointInt{5 + 500, 71 + 10});
  map->OnMouseMove(1, PointInt{5 + 270, 71 + 45});
  // Three moves have been handled, yet only the snapshot is logged; the closing line waits for the
  // release.
  EXPECT_EQ(host.log, (std::vector<std::string>{"record 1.0000 2.0000"}));
  map->OnMouseLButtonUp(0, PointInt{5 + 270, 71 + 45});
  // The last move was at offset (270, 45): 270 - 180 is longitude 90 and 90 - 45 is latitude 45.
  // The places in between leave no line of their own.
  EXPECT_EQ(host.log, (std::vector<std::string>{"record 1.0000 2.0000", "changed 45.0000 90.0000 keyed"}));

  // Losing the focus mid-drag still closes the step once.
  host.log.clear();
  map->OnMouseLButtonDown(1, PointInt{5 + 180, 71 + 90});
  map->OnKillFocus(nullptr);
  EXPECT_FALSE(map->IsDragging());
  map->OnMouseMove(1, PointInt{5 + 10, 71 + 10});
  map->OnMouseLButtonUp(0, PointInt{5 + 10, 71 + 10});
  // The press wrote (0, 0), and the loss of focus closed that step. The later move and release
  // find no drag, so they neither move the place nor log a second closing line.
  EXPECT_EQ(host.log, (std::vector<std::string>{"record 45.0000 90.0000 keyed", "changed 0.0000 0.0000 keyed"}));
}

TEST_F(WorldMaps, TheMapExistsOnlyForSizesOfAtLeast16By61) {
  // The map is 10 narrower and 55 lower than the control, so 16 by 100 leaves 6 by 45 and 370 by
  // 61 leaves 360 by 6. One pixel less than either minimum removes the map. The last case checks
  // that it returns once the control has grown again.
  struct Case {
    std::int32_t width, height;
    bool hasMap;
  } cases[] = {{370, 235, true}, {15, 235, false}, {370, 60, false}, {370, 61, true}, {16, 100, true}, {370, 235, true}};
  ControlWorldMap* map = AddMap(new ControlWorldMap(window));
  for (const Case& c : cases) {
    map->SetRect(-1, -1, c.width, c.height);
    ASSERT_EQ(map->GetDisplayMap() != nullptr, c.hasMap) << c.width << " x " << c.height;
    if (!c.hasMap) continue;
    EXPECT_EQ(map->GetDisplayMap()->GetWidth(), c.width - 10);
    EXPECT_EQ(map->GetDisplayMap()->GetHeight(), c.height - 55);
  }
  map->SetRect(-1, -1, 15, 235);
  // Painting without a map must be harmless and draw no bitmap.
  RecordingContext paint;
  map->Paint(paint);
  EXPECT_TRUE(paint.bitmaps.empty());

  // Without the image no size makes a map.
  images.entries.clear();
  ControlWorldMap* bare = AddMap(new ControlWorldMap(window));
  EXPECT_EQ(bare->GetBaseMap(), nullptr);
  EXPECT_EQ(bare->GetDisplayMap(), nullptr);
  bare->OnMouseLButtonDown(1, PointInt{100, 100});
  EXPECT_FALSE(bare->IsDragging());
}

TEST_F(WorldMaps, TheBaseMapIsTwoGreysAndTheNightIsShadedOnlyWhenTheMapIsRebuilt) {
  // AddMap hands back the base type; the cast is valid because the object passed in is a
  // CountingMap.
  auto* map = static_cast<CountingMap*>(AddMap(new CountingMap(window)));
  ASSERT_NE(map->GetBaseMap(), nullptr);
  EXPECT_EQ(Grey(*map->GetBaseMap(), 10, 10), 80);
  EXPECT_EQ(Grey(*map->GetBaseMap(), 300, 10), 160);
  // One evaluation for each pixel of the 360 by 180 map, 64800 in all.
  const std::int64_t perMap = 360 * 180;
  EXPECT_EQ(map->evaluations, perMap);
  RecordingContext paint;
  map->Paint(paint);
  map->Paint(paint);
  // Only the position changes here, so neither this nor the two paints may repeat the costly
  // shading.
  map->SetRect(20, 20, 370, 235);
  EXPECT_EQ(map->evaluations, perMap);
  // Setting the control's value rebuilds the map, which doubles the count.
  map->SetValue(0);
  EXPECT_EQ(map->evaluations, 2 * perMap);
  // The time-zone field shades anew; its other siblings do not.
  static_cast<ControlEdit*>(map->GetChild(17))->SetNumericValue(3.0, true);
  EXPECT_EQ(map->evaluations, 3 * perMap);
  EXPECT_EQ(zone->GetInt32(), 3);
  // Latitude moves the cross-hair but not the sun, so the shaded map stays as it is.
  static_cast<ControlEdit*>(map->GetChild(1))->SetNumericValue(3.0, true);
  EXPECT_EQ(map->evaluations, 3 * perMap);
}

TEST_F(WorldMaps, TheJuneSolsticeDarkensTheSouthPoleAndTheFarSideAndTheGridMarks15Degrees) {
  ControlWorldMap* map = AddMap(new ControlWorldMap(window));
  // The expected light follows from this date and hour: at 12 UTC the sun stands near longitude 0,
  // so both sides of longitude 180 are in the night, and in June the north pole is lit while the
  // south pole is dark.
  EXPECT_EQ(map->GetDayOfYear(), 172.0);
  EXPECT_EQ(map->GetHourUtc(), 12.0);
  const Bitmap& shown = *map->GetDisplayMap();
  struct Probe {
    const char* where;
    // Map pixels stand for longitude x - 180 and latitude 90 - y. The probes keep off the 15
    // degree grid lines, which would change the grey: y = 92 is two rows below the equator's line.
    std::int32_t x, y;
    bool darker;
  } probes[] = {
      {"north pole, water", 100, 5, false},
      {"south pole, water", 100, 176, true},
      {"equator at longitude 1, land", 181, 92, false},
      {"equator at longitude 178, land", 358, 92, true},
      {"equator at longitude -178, water", 2, 92, true},
  };
  for (const Probe& p : probes) {
    // The base image is 80 in its left half and 160 from x = 180 on, so a probe is compared with
    // the grey it would have in full daylight.
    const std::int32_t base = p.x < 180 ? 80 : 160;
    EXPECT_EQ(Grey(shown, p.x, p.y) < base, p.darker) << p.where;
  }
  // Grid lines at longitude 0 and -165 and latitude 0; none at -180 (in full night, like its
  // neighbour) or between the lines.
  EXPECT_NE(Grey(shown, 180, 40), 160);
  // Neighbouring columns are compared because the night alters both; a difference between them can
  // then only come from the line at x = 15, longitude -165.
  EXPECT_NE(Grey(shown, 15, 40), Grey(shown, 16, 40));
  EXPECT_NE(Grey(shown, 120, 90), 80);
  EXPECT_EQ(Grey(shown, 0, 40), Grey(shown, 1, 40));
  EXPECT_EQ(Grey(shown, 181, 40), 160);
}

TEST_F(WorldMaps, TheCrossHairMarksTheLocationWithNorthUp) {
  ControlWorldMap* map = AddMap(new ControlWorldMap(window));
  latitude->SetFloat64(45.0);
  longitude->SetFloat64(-90.0);
  RecordingContext paint;
  map->Paint(paint);
  ASSERT_EQ(paint.bitmaps.size(), 1u);
  // The control sits at (10, 10) and the map at (5, 71) within it, hence (15, 81) in the window.
  EXPECT_EQ(paint.bitmaps[0].x, 15);
  EXPECT_EQ(paint.bitmaps[0].y, 81);
  // Longitude -90 is column 90 and latitude 45 is row 45, which puts the centre at (105, 126). The
  // line runs from x = 98 to 113, 7 before the centre and 8 after. With south up the row would be
  // 135 instead.
  const RectInt across{15 + 90 - 7, 81 + 45, 15 + 90 + 8, 81 + 45};
  const RectInt down{15 + 90, 81 + 45 - 7, 15 + 90, 81 + 45 + 8};
  // Searches the whole list, so the test does not depend on the order of the lines or on what else
  // is drawn.
  auto has = [](const std::vector<RectInt>& lines, const RectInt& line) {
    for (const RectInt& l : lines)
      if (l.left == line.left && l.top == line.top && l.right == line.right && l.bottom == line.bottom) return true;
    return false;
  };
  EXPECT_TRUE(has(paint.horizontal, across));
  EXPECT_TRUE(has(paint.vertical, down));
}

TEST_F(WorldMaps, TheArrowTogglesEvenADisabledControlWhoseMapIgnoresPresses) {
  ControlWorldMap* map = AddMap(new ControlWorldMap(window));
  RecordingContext paint;
  map->Paint(paint);
  map->SetEnabledOption(false);
  map->OnMouseLButtonDown(1, PointInt{5 + 180, 71 + 90});
  EXPECT_FALSE(map->IsDragging());
  EXPECT_TRUE(host.log.empty());
  // This press hits the arrow. It closes the control although it is disabled, and the log shows
  // "toggled" alone, so opening and closing is no undo step of the values.
  map->OnMouseLButtonDown(1, PointInt{12, 18});
  EXPECT_FALSE(expanded->GetBool());
  EXPECT_EQ(host.log, (std::vector<std::string>{"toggled"}));
  EXPECT_EQ(map->GetWidth(), 325);
  EXPECT_EQ(map->GetHeight(), 72);
  map->SetEnabledOption(true);
  map->OnMouseLButtonDown(1, PointInt{4, 8});
  EXPECT_TRUE(expanded->GetBool());
  // When open, the height follows from the width: 370 / 2 + 70 = 255.
  EXPECT_EQ(map->GetHeight(), 370 / 2 + 70);
}

// Gives the calendar's two kinds of day text different scheme colours, so a recorded text's colour
// tells whether it belongs to the shown month. The log text is read from the date that Start
// binds, and is "none" if there is no date.
class DateTimes : public PanelFixture {
 protected:
  void SetUp() override {
    PanelFixture::SetUp();
    services.schemeColors[0x1140] = Color{0.5, 0.0, 0.0, 1.0};
    services.schemeColors[0x1160] = Color{0.0, 0.5, 0.0, 1.0};
    document.autoKey = true;
    host.describe = [this] {
      const DateTime* d = bound->GetDateTime();
      if (!d) return std::string("none");
      char text[64];
      std::snprintf(text, sizeof text, "%d-%d-%d %d:%d", d->year, d->month, d->day, d->hour, d->minute);
      return std::string(text) + (d->HasKeyAt(kFrame) ? " keyed" : "");
    };
  }
  // Binds a new date to a new control and paints it once before the test clicks on it. The log is
  // cleared last, so it holds only what the test itself causes.
  void Start(std::int32_t year, std::int32_t month, std::int32_t day, std::int32_t hour, std::int32_t minute) {
    bound.reset(MakeDate(year, month, day, hour, minute, 0));
    control = AddDate(bound.get());
    RecordingContext paint;
    control->Paint(paint);
    host.log.clear();
  }
  // Control-local centre of the calendar cell.
  static PointInt Cell(std::int32_t row, std::int32_t column) {
    // Cells are 24 wide and 18 high and start below the row of day names. Row 0, column 3 gives
    // (16 + 1 + 72 + 11, 28 + 19 + 8) = (100, 55).
    return PointInt{16 + 1 + 24 * column + 11, 28 + 19 + 18 * row + 8};
  }
  std::uint32_t Other() const { return PackColorRef(services.schemeColors.at(0x1140)); }
  std::uint32_t Day() const { return PackColorRef(services.schemeColors.at(0x1160)); }

  // The fixture owns the date and the control is bound to it, so a test that calls Start again
  // removes the old control first.
  std::unique_ptr<Data> bound;
  ControlDateTime* control = nullptr;
};

TEST_F(DateTimes, TheCalendarStartsOnSundayWithTheDaysOfTheMonthsAround) {
  struct Case {
    std::int32_t year, month;
    std::vector<std::string> firstRow;
    // How many cells of the first row belong to the month before. June 2016 starts on a Wednesday,
    // which leaves 3. A month that starts on a Sunday, such as February 2015, still gets a full
    // week of 7 before it, so its 1st opens the second row.
    std::int32_t others;
    std::string secondRowStart;
  } cases[] = {
      {2016, 6, {"29", "30", "31", "1", "2", "3", "4"}, 3, "5"},
      {2015, 2, {"25", "26", "27", "28", "29", "30", "31"}, 7, "1"},
      {2015, 3, {"22", "23", "24", "25", "26", "27", "28"}, 7, "1"},
      {2017, 1, {"25", "26", "27", "28", "29", "30", "31"}, 7, "1"},
      {2016, 3, {"28", "29", "1", "2", "3", "4", "5"}, 2, "6"},
  };
  ControlDateTime* calendar = AddDate(date.get());
  for (const Case& c : cases) {
    std::unique_ptr<Data> value{MakeDate(c.year, c.month, 10, 12, 0, 0)};
    RecordingContext paint;
    calendar->DrawCalendar(paint, 26, 38, value->GetDateTime());
    // Seven day names, then six weeks of seven days. The first week is therefore texts 7 to 13,
    // and text 14 starts the second.
    ASSERT_EQ(paint.texts.size(), 7u + 42u) << c.year << "-" << c.month;
    EXPECT_EQ(paint.texts[0].text, "Su");
    EXPECT_EQ(paint.texts[6].text, "Sa");
    std::vector<std::string> row;
    std::int32_t others = 0;
    for (std::size_t i = 7; i < 14; ++i) {
      row.push_back(paint.texts[i].text);
      if (paint.texts[i].color == Other()) ++others;
    }
    EXPECT_EQ(row, c.firstRow) << c.year << "-" << c.month;
    EXPECT_EQ(others, c.others) << c.year << "-" << c.month;
    EXPECT_EQ(paint.texts[14].text, c.secondRowStart);
    EXPECT_EQ(paint.texts[14].color, Day());
    // The last cell is of the next month, and the 10th alone is filled.
    EXPECT_EQ(paint.texts.back().color, Other());
    std::int32_t filled = 0;
    for (const auto& fill : paint.fills) filled += fill.second == 0x646464 ? 1 : 0;
    EXPECT_EQ(filled, 1);
    // Cells are looked up by day of the month, so 0 is no day and yields -1.
    EXPECT_EQ(calendar->GetDayCell(10).day, 10);
    EXPECT_EQ(calendar->GetDayCell(0).day, -1);
  }
}

TEST_F(DateTimes, ADayClickIsOneUndoStepAndOtherMonthsCellsChangeNothing) {
  Start(2016, 6, 21, 12, 0);
  // In June 2016 this last cell is 9 July and the next one is 29 May. Row 3, column 2 is the 21st,
  // the day already set, so that click must not open an undo step either.
  control->OnMouseLButtonDown(1, Cell(5, 6));
  control->OnMouseLButtonDown(1, Cell(0, 0));
  control->OnMouseLButtonDown(1, Cell(3, 2));
  EXPECT_TRUE(host.log.empty());
  EXPECT_EQ(bound->GetDateTime()->day, 21);
  // Three days of May come first, so column 3 of the first row is 1 June.
  control->OnMouseLButtonDown(1, Cell(0, 3));
  EXPECT_EQ(host.log, (std::vector<std::string>{"record 2016-6-21 12:0", "changed 2016-6-1 12:0 keyed"}));
}

TEST_F(DateTimes, TheClockDragTurnsTheMinutesWithOneWrapPerStepInOneUndoStep) {
  struct Case {
    std::int32_t hour, minute;
    // Pixels moved upwards per mouse move, one minute each. A step that passes the end of the hour
    // stops at the wrap instead of carrying the rest: 10:58 and 5 up gives 11:00, not 11:03, and
    // 10:02 and 5 down gives 9:59. Separate moves add up, as in 20 + 30 - 10 = 40.
    std::vector<std::int32_t> ups;
    std::int32_t expectedHour, expectedMinute;
  } cases[] = {
      {10, 58, {5}, 11, 0}, {10, 2, {-5}, 9, 59}, {23, 59, {1}, 0, 0},
      {0, 0, {-1}, 23, 59}, {10, 20, {3, 4}, 10, 27}, {10, 20, {30, -10}, 10, 40},
  };
  for (const Case& c : cases) {
    Start(2016, 6, 21, c.hour, c.minute);
    PointInt at{250, 90};
    control->OnMouseLButtonDown(1, at);
    ASSERT_TRUE(control->IsDragging());
    for (std::int32_t up : c.ups) {
      // Window coordinates grow downwards, so moving up lowers y.
      at.y -= up;
      control->OnMouseMove(1, at);
    }
    control->OnMouseLButtonUp(0, at);
    const DateTime* d = bound->GetDateTime();
    EXPECT_EQ(d->hour, c.expectedHour) << c.hour << ":" << c.minute;
    EXPECT_EQ(d->minute, c.expectedMinute) << c.hour << ":" << c.minute;
    // However many moves the case has, there is one snapshot and one closing line.
    ASSERT_EQ(host.log.size(), 2u);
    EXPECT_EQ(host.log[0], "record 2016-6-21 " + std::to_string(c.hour) + ":" + std::to_string(c.minute));
    EXPECT_EQ(host.log[1].substr(host.log[1].size() - 5), "keyed");
    // The next Start replaces the bound date, so the control that refers to the old one has to go
    // first.
    window->RemoveControls(true);
  }
  // A press and release without motion changes nothing.
  Start(2016, 6, 21, 10, 0);
  control->OnMouseLButtonDown(1, PointInt{250, 90});
  control->OnMouseLButtonUp(0, PointInt{250, 90});
  // Unlike a press on the world map, which writes at once, a press on the clock only starts the
  // drag.
  EXPECT_TRUE(host.log.empty());
}

TEST_F(DateTimes, AMonthChangeKeepsTheDayInsideTheNewMonth) {
  struct Case {
    // The month field counts from 0, so 1 selects February. From 31 January it gives the 28th in
    // 2015 and the 29th in 2016; the 15th fits into each month and stays.
    std::int32_t year, month, day, monthField, expectedDay;
  } cases[] = {
      {2015, 1, 31, 1, 28}, {2016, 1, 31, 1, 29}, {2015, 3, 31, 3, 30}, {2015, 1, 15, 1, 15}, {2015, 5, 31, 11, 31},
  };
  for (const Case& c : cases) {
    Start(c.year, c.month, c.day, 12, 0);
    static_cast<ControlCombo*>(control->GetChild(0))->SelectValue(c.monthField);
    const DateTime* d = bound->GetDateTime();
    EXPECT_EQ(d->month, c.monthField + 1);
    EXPECT_EQ(d->day, c.expectedDay) << c.year << "-" << c.month << "-" << c.day;
    EXPECT_EQ(host.log.size(), 2u);
    window->RemoveControls(true);
  }
  // The other fields write their own part.
  Start(2016, 6, 21, 12, 0);
  // Child 2 holds the hour; the date and the minutes must come through unchanged.
  static_cast<ControlEdit*>(control->GetChild(2))->SetNumericValue(7.0, true);
  EXPECT_EQ(host.log, (std::vector<std::string>{"record 2016-6-21 12:0", "changed 2016-6-21 7:0 keyed"}));
}

TEST_F(DateTimes, ADisabledControlIgnoresEveryClickItsArrowIncluded) {
  Start(2016, 6, 21, 12, 0);
  control->SetEnabledOption(false);
  // The arrow, a day cell and the clock are pressed in turn. Here the arrow obeys the disabled
  // state too, unlike that of the world map.
  control->OnMouseLButtonDown(1, PointInt{8, 12});
  control->OnMouseLButtonDown(1, Cell(0, 3));
  control->OnMouseLButtonDown(1, PointInt{250, 90});
  EXPECT_TRUE(expanded->GetBool());
  EXPECT_FALSE(control->IsDragging());
  EXPECT_TRUE(host.log.empty());
  control->SetEnabledOption(true);
  control->OnMouseLButtonDown(1, PointInt{8, 12});
  EXPECT_FALSE(expanded->GetBool());
  EXPECT_EQ(control->GetHeight(), 28);
  EXPECT_EQ(host.log, (std::vector<std::string>{"toggled"}));
}

TEST_F(DateTimes, TheClockDrawsTheFaceWithItsHandsWhereTheDragStarts) {
  Start(2016, 6, 21, 3, 0);
  ASSERT_NE(control->GetClockFace(), nullptr);
  RecordingContext paint;
  control->Paint(paint);
  ASSERT_EQ(paint.bitmaps.size(), 1u);
  EXPECT_EQ(paint.bitmaps[0].x, 10 + 194);
  EXPECT_EQ(paint.bitmaps[0].y, 10 + 30);
  // Hands point clockwise from 12 about the face's centre.
  struct Case {
    // The hand's tip on a 120 pixel face with length 0.4: 48 pixels from the centre (60, 60), at x
    // = 60 + 48 sin(angle) and y = 60 - 48 cos(angle). At 90 degrees that is (108, 60).
    double angle, tipX, tipY;
  } cases[] = {{0.0, 60.0, 12.0}, {90.0, 108.0, 60.0}, {180.0, 60.0, 108.0}, {270.0, 12.0, 60.0}};
  for (const Case& c : cases) {
    std::unique_ptr<Poly> hand{control->MakeHand(120, 0.05, 0.4, c.angle)};
    ASSERT_NE(hand, nullptr);
    ASSERT_EQ(hand->GetCount(), 4);
    // Point 0 of the four is the tip. The small tolerance allows for rounding in the trigonometry.
    EXPECT_NEAR((*hand)[0].x, c.tipX, 1e-9) << c.angle;
    EXPECT_NEAR((*hand)[0].y, c.tipY, 1e-9) << c.angle;
  }
}

// Weekdays count from Sunday as 0. The 1 March cases fall in 1900 and 2100, which are divisible by
// 4 but have no 29 February, while 2000 has one. The function is static, so no window fixture is
// needed.
TEST(DateTimeWeekdays, FollowTheGregorianCalendarInEveryYear) {
  struct Case {
    std::int64_t year;
    std::int32_t month, day, weekday;
  } cases[] = {{1970, 1, 1, 4}, {2000, 1, 1, 6}, {2016, 6, 1, 3}, {2015, 2, 1, 0},
               {1900, 3, 1, 4}, {2100, 3, 1, 1}, {1, 1, 1, 1},    {2000, 2, 29, 2}};
  for (const Case& c : cases) {
    EXPECT_EQ(ControlDateTime::GetWeekday(c.year, c.month, c.day), c.weekday) << c.year << "-" << c.month << "-" << c.day;
  }
}

TEST_F(PanelFixture, TheBuildersMakeTheRealControlsWithTheirExtraValues) {
  DataContainer values(u"Sky", 0x7777);
  values.SetBool(Dialog::kDateTimeId, true);
  values.SetBool(Dialog::kWorldMapId, true);
  values.SetFloat64(Dialog::kWorldMapLatitudeId, 51.5);
  values.SetFloat64(Dialog::kWorldMapLongitudeId, -0.1);
  values.SetInt32(Dialog::kWorldMapZoneId, 1);
  std::unique_ptr<Data> when{MakeDate(2016, 6, 21, 12, 0, 0)};
  values.SetData(Dialog::kDateTimeValueId, *when);
  Dialog dialog(window);
  dialog.SetData(&values, nullptr, 0x7777);
  Control* map = dialog.AddWorldMap(nullptr);
  Control* clock = dialog.AddDateTime(nullptr);
  ASSERT_NE(map, nullptr);
  ASSERT_NE(clock, nullptr);
  EXPECT_EQ(map->GetControlType(), Control::kTypeWorldMap);
  EXPECT_EQ(clock->GetControlType(), Control::kTypeDateTime);
  EXPECT_EQ(map->GetId(), Dialog::kWorldMapId);
  EXPECT_EQ(clock->GetId(), Dialog::kDateTimeId);
  // The map's data slots in order: its open state, latitude, longitude, zone and date. The date is
  // the same value the clock holds in its slot 1, so both controls work on one date.
  const std::int32_t mapIds[] = {Dialog::kWorldMapId, Dialog::kWorldMapLatitudeId, Dialog::kWorldMapLongitudeId,
                                 Dialog::kWorldMapZoneId, Dialog::kDateTimeValueId};
  for (std::int32_t i = 0; i < 5; ++i) EXPECT_EQ(map->GetData(i), values.Find(mapIds[i])) << i;
  EXPECT_EQ(clock->GetData(0), values.Find(Dialog::kDateTimeId));
  EXPECT_EQ(clock->GetData(1), values.Find(Dialog::kDateTimeValueId));
  // This is the height of an open clock, as its flag is true; in the next test the flag is false
  // and the height is 28.
  EXPECT_EQ(clock->GetHeight(), 159);
  EXPECT_EQ(map->GetWindow(), window);
}

TEST_F(PanelFixture, InAPanelTheRowsTakeTheGroupsWidthAndTheirFieldsFollow) {
  DataContainer values(u"Sky", 0x7777);
  values.SetBool(Dialog::kWorldMapId, true);
  values.SetBool(Dialog::kDateTimeId, false);
  values.SetFloat64(Dialog::kWorldMapLatitudeId, -33.8688);
  values.SetFloat64(Dialog::kWorldMapLongitudeId, 151.2093);
  values.SetInt32(Dialog::kWorldMapZoneId, 10);
  std::unique_ptr<Data> when{MakeDate(2016, 6, 21, 12, 0, 0)};
  values.SetData(Dialog::kDateTimeValueId, *when);
  auto* root = new ControlGroup(window);
  root->SetGroupKind(ControlGroup::kKindRoot);
  window->AddControl(root);
  root->SetRect(0, 0, 420, 480);
  Dialog dialog(window);
  dialog.SetData(&values, nullptr, 0x7777);
  auto* map = static_cast<ControlWorldMap*>(dialog.AddWorldMap(root));
  auto* clock = static_cast<ControlDateTime*>(dialog.AddDateTime(root));
  ASSERT_NE(map, nullptr);
  ASSERT_NE(clock, nullptr);
  // As the attribute manager does once the panel is built.
  for (std::int32_t i = 0; i < window->GetControlCount(); ++i) window->GetControl(i)->OnWindowCreated(window);
  root->SetRect(0, 0, 420, 480);
  root->SetRect(0, 0, 420, 480);
  EXPECT_EQ(map->GetParent(), root);
  ASSERT_NE(map->GetDisplayMap(), nullptr);
  EXPECT_EQ(map->GetDisplayMap()->GetWidth(), map->GetWidth() - 10);
  EXPECT_EQ(map->GetHeight(), map->GetWidth() / 2 + 70);
  EXPECT_EQ(clock->GetHeight(), 28);
  // The rows are stacked with a gap of 2 pixels, so the clock's place depends on the height the
  // map took from its width.
  EXPECT_EQ(clock->GetY(), map->GetY() + map->GetHeight() + 2);
  for (std::int32_t i = 0; i < ControlWorldMap::kChildCount; ++i) {
    ASSERT_NE(map->GetChild(i), nullptr) << i;
    EXPECT_EQ(map->GetChild(i)->GetWindow(), window) << i;
  }
  // The same offset of 49 as for a map placed by hand: the fields have followed the row to where
  // the group put it.
  EXPECT_EQ(map->GetChild(17)->GetY(), map->GetY() + 49);
  EXPECT_EQ(clock->GetChild(4)->GetX(), clock->GetX() + 276);
  EXPECT_EQ(clock->GetChild(4)->GetY(), clock->GetY() + 5);
  // The host's zone reaches its field and the place its degrees.
  map->ValuesToFields();
  EXPECT_EQ(map->GetFields()->GetInt32(ControlWorldMap::kTimeZoneId), 10);
  // The field shows the size of -33.8688 without its sign, cut to whole degrees.
  EXPECT_EQ(map->GetFields()->GetInt32(ControlWorldMap::kLatitudeDegreesId), 33);
  // Ends with a real drawing pass through the window; nothing is compared, it only has to run
  // through.
  window->Redraw(u"test", Window::kRedrawAll);
  VirtualScreen::Pump();
}

}  // namespace
}  // namespace QEL
