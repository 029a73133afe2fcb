/*
 * Feeds the world map and the date control values that a damaged file could hold: NaN, infinities,
 * wrong kinds, impossible months and the ends of the integer range. Each table case sets a value,
 * paints into a recording context or uses the mouse, and compares what was read, drawn or written
 * back. The last test is separate: it decodes the shipped map and clock images and checks their
 * shape, colours and manifest entries.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "../PanelControlsTesting.h"
#include "library/data/DataContainer.h"
#include "library/gui/ControlCombo.h"
#include "library/image/Bitmap.h"

namespace QEL {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();
// At these ends a plain add, subtract or negate overflows, which is undefined for signed integers.
constexpr std::int32_t kMost = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kLeast = std::numeric_limits<std::int32_t>::min();

using DamagedMaps = PanelFixture;

TEST_F(DamagedMaps, LocationsOffTheGlobeOrNotFiniteReadClampedOrAsZero) {
  struct Case {
    const char* name;
    // Setters instead of numbers, so that a case can change the kind of the value as well. Finite
    // values are clamped, 95 to 90 and 200 to 180, while NaN and both infinities read as 0. An
    // integer 40 also reads as 0, as it is not converted.
    std::function<void(Data&)> latitude;
    std::function<void(Data&)> longitude;
    double shownLatitude, shownLongitude;
  } cases[] = {
      {"NaN", [](Data& v) { v.SetFloat64(kNaN); }, [](Data& v) { v.SetFloat64(kNaN); }, 0.0, 0.0},
      {"huge", [](Data& v) { v.SetFloat64(1e300); }, [](Data& v) { v.SetFloat64(-1e300); }, 90.0, -180.0},
      {"infinite", [](Data& v) { v.SetFloat64(-kInfinity); }, [](Data& v) { v.SetFloat64(kInfinity); }, 0.0, 0.0},
      {"past the poles", [](Data& v) { v.SetFloat64(95.0); }, [](Data& v) { v.SetFloat64(200.0); }, 90.0, 180.0},
      {"another kind", [](Data& v) { v.SetInt32(40); }, [](Data& v) { v.SetString(u"east"); }, 0.0, 0.0},
  };
  ControlWorldMap* map = AddMap(new ControlWorldMap(window));
  for (const Case& c : cases) {
    c.latitude(*latitude);
    c.longitude(*longitude);
    EXPECT_EQ(map->GetLatitude(), c.shownLatitude) << c.name;
    EXPECT_EQ(map->GetLongitude(), c.shownLongitude) << c.name;
    map->ValuesToFields();
    const AttributeTemplate* own = FindTemplate(ControlWorldMap::kClassId);
    for (std::int32_t id : {0x1010, 0x1020, 0x1030, 0x1110, 0x1120, 0x1130}) {
      // Whatever the location holds, the fields have to stay within the limits their own
      // descriptors declare.
      const std::int32_t field = map->GetFields()->GetInt32(id);
      EXPECT_GE(field, own->FindDescriptor(id)->GetMinimum()) << c.name << " " << id;
      EXPECT_LE(field, own->FindDescriptor(id)->GetMaximum()) << c.name << " " << id;
    }
    RecordingContext paint;
    map->Paint(paint);
    ASSERT_FALSE(paint.horizontal.empty()) << c.name;
    // The cross-hair stays on the map.
    bool found = false;
    for (const RectInt& line : paint.horizontal) {
      // The cross-hair is recognised by its width of 15, which puts its centre at left + 7. The
      // map covers x 15 to 374 and y 81 to 260, one pixel for each degree.
      if (line.right - line.left != 15) continue;
      found = true;
      EXPECT_GE(line.left + 7, 15) << c.name;
      EXPECT_LE(line.left + 7, 15 + 359) << c.name;
      EXPECT_GE(line.top, 81) << c.name;
      EXPECT_LE(line.top, 81 + 179) << c.name;
    }
    EXPECT_TRUE(found) << c.name;
  }
  // A drag from a damaged place writes finite values.
  latitude->SetFloat64(kNaN);
  // Mouse points start the map at (5, 71), ten less each way than in the paint checks. 90 pixels
  // across gives -180 + 90 = -90, and 45 down gives 90 - 45 = 45.
  map->OnMouseLButtonDown(1, PointInt{5 + 90, 71 + 45});
  map->OnMouseLButtonUp(0, PointInt{5 + 90, 71 + 45});
  EXPECT_EQ(latitude->GetFloat64(), 45.0);
  EXPECT_EQ(longitude->GetFloat64(), -90.0);
}

TEST_F(DamagedMaps, DatesAndZonesFromAFileShadeWithoutFaults) {
  struct Case {
    const char* name;
    std::int32_t month, day, hour, minute;
    std::int32_t zone;
    // A month outside 1 to 12 gives day 180 and hour 12. Day 172 for June 21 is 31 + 28 + 31 + 30
    // + 31 + 21. Hour -30 loses a whole day and keeps its sign, leaving -6.
    double dayOfYear, hourUtc;
  } cases[] = {
      {"month 13", 13, 1, 12, 0, 0, 180.0, 12.0},
      {"month 0", 0, 1, 12, 0, 0, 180.0, 12.0},
      {"month -5", -5, 1, 12, 0, 0, 180.0, 12.0},
      {"largest zone", 6, 21, 12, 0, kLeast, 172.0, 20.0},
      {"largest hour", 6, 21, kMost, 0, kMost, 172.0, 0.0},
      {"negative hour", 1, 1, -30, 0, 0, 1.0, -6.0},
  };
  ControlWorldMap* map = AddMap(new ControlWorldMap(window));
  for (const Case& c : cases) {
    std::unique_ptr<Data> when{MakeDate(2016, c.month, c.day, c.hour, c.minute, 0)};
    map->SetData(4, when.get());
    zone->SetInt32(c.zone);
    // Called once both the date and the zone are in place, so the values read below belong to this
    // case.
    map->SetValue(0);
    EXPECT_EQ(map->GetDayOfYear(), c.dayOfYear) << c.name;
    EXPECT_EQ(map->GetHourUtc(), c.hourUtc) << c.name;
    ASSERT_NE(map->GetDisplayMap(), nullptr) << c.name;
  }
  // A date value of another kind is no date.
  std::unique_ptr<Data> notADate{new Data(3.5)};
  map->SetData(4, notADate.get());
  map->SetValue(0);
  EXPECT_EQ(map->GetDayOfYear(), 180.0);
  // The map outlives notADate, so the pointer is taken back before the value is freed.
  map->SetData(4, nullptr);
}

class DamagedDates : public PanelFixture {
 protected:
  void SetUp() override {
    PanelFixture::SetUp();
    host.describe = [] { return std::string(); };
  }
};

TEST_F(DamagedDates, WithoutAValidDateTheCalendarAndClockShowAndChangeNothing) {
  struct Case {
    const char* name;
    std::function<Data*()> make;
  } cases[] = {
      {"month 13", [] { return MakeDate(2016, 13, 5, 10, 30, 0); }},
      {"month 0", [] { return MakeDate(2016, 0, 5, 10, 30, 0); }},
      {"month -5", [] { return MakeDate(2016, -5, 5, 10, 30, 0); }},
      {"another kind", [] { return new Data(2016.5); }},
      {"no value", [] { return Data::CreateNull(); }},
  };
  for (const Case& c : cases) {
    std::unique_ptr<Data> value{c.make()};
    ControlDateTime* control = AddDate(value.get());
    RecordingContext paint;
    control->Paint(paint);
    // Not even the weekday headings may be drawn without a valid date.
    for (const auto& text : paint.texts) EXPECT_NE(text.text, "Su") << c.name;
    EXPECT_TRUE(paint.bitmaps.empty()) << c.name;
    for (std::int32_t i = 0; i < ControlDateTime::kDayCellCount; ++i) EXPECT_EQ(control->GetDayCell(i).day, -1);
    // Every cell of the calendar and a drag on the clock.
    for (std::int32_t row = 0; row < 6; ++row) {
      for (std::int32_t column = 0; column < 7; ++column) {
        // Steps of 24 by 18 put one click in each of the 42 cells, from (28, 55) to (172, 145).
        control->OnMouseLButtonDown(1, PointInt{16 + 12 + 24 * column, 28 + 27 + 18 * row});
      }
    }
    control->OnMouseLButtonDown(1, PointInt{250, 90});
    control->OnMouseMove(1, PointInt{250, 60});
    control->OnMouseLButtonUp(0, PointInt{250, 60});
    EXPECT_TRUE(host.log.empty()) << c.name;
    // Null for the cases that hold no date; the bad months still have one, and its day and minute
    // must be as they were made.
    if (const DateTime* d = value->GetDateTime()) {
      EXPECT_EQ(d->day, 5) << c.name;
      EXPECT_EQ(d->minute, 30) << c.name;
    }
    // Removes the control while its value still exists; the value is freed at the end of the
    // round.
    window->RemoveControls(true);
  }
}

TEST_F(DamagedDates, AFieldEditMakesADamagedMonthOneThatExistsAndKeepsTheRest) {
  std::unique_ptr<Data> value{MakeDate(2015, 13, 31, 10, 30, 0)};
  ControlDateTime* control = AddDate(value.get());
  RecordingContext paint;
  control->Paint(paint);
  // The combo counts months from 0, so 1 selects February. Day 31 then drops to 28, the length of
  // February 2015.
  static_cast<ControlCombo*>(control->GetChild(0))->SelectValue(1);
  const DateTime* d = value->GetDateTime();
  EXPECT_EQ(d->month, 2);
  EXPECT_EQ(d->day, 28);
  EXPECT_EQ(d->year, 2015);
  EXPECT_EQ(d->hour, 10);
  EXPECT_EQ(d->minute, 30);
}

TEST_F(DamagedDates, ExtremeYearsHoursAndMinutesDrawAndDragWithoutFaults) {
  struct Case {
    const char* name;
    std::int32_t year, month, day, hour, minute;
    std::int32_t up;
    // Hour and minute are first clamped to 0-23 and 0-59, then one pixel moves one minute.
    // Crossing an end moves the hour by one and drops the excess: 23:58 plus 5 gives 0:00, and
    // 0:01 minus 5 gives 23:59.
    std::int32_t expectedHour, expectedMinute;
  } cases[] = {
      {"largest minute", 2016, 6, 21, 10, kMost, 1, 11, 0},
      {"least minute", 2016, 6, 21, 10, kLeast, -1, 9, 59},
      {"largest hour", 2016, 6, 21, kMost, 58, 5, 0, 0},
      {"least hour", 2016, 6, 21, kLeast, 1, -5, 23, 59},
      {"largest year", kMost, 2, 99, 10, 0, 1, 10, 1},
      {"least year", kLeast, 3, -99, 10, 0, 1, 10, 1},
  };
  for (const Case& c : cases) {
    std::unique_ptr<Data> value{MakeDate(c.year, c.month, c.day, c.hour, c.minute, 0)};
    ControlDateTime* control = AddDate(value.get());
    RecordingContext paint;
    control->Paint(paint);
    control->OnMouseLButtonDown(1, PointInt{250, 90});
    // Screen y grows downwards, so a positive up moves the pointer up and the time forward.
    control->OnMouseMove(1, PointInt{250, 90 - c.up});
    control->OnMouseLButtonUp(0, PointInt{250, 90 - c.up});
    EXPECT_EQ(value->GetDateTime()->hour, c.expectedHour) << c.name;
    EXPECT_EQ(value->GetDateTime()->minute, c.expectedMinute) << c.name;
    window->RemoveControls(true);
  }
}

// The images the resources package ships: decoded as the controls read them.
TEST(ShippedPanelImages, TheMapHasKeyColouredWaterAndLandAndTheClockIsSquare) {
  const std::string manifest = VANTOR_RESOURCES_MANIFEST;
  const String folder = String::GetPathFolder(String::FromUtf8(manifest.c_str()));
  std::unique_ptr<Bitmap> map{Bitmap::LoadFromFile(folder + u"images/WorldMap.tga")};
  std::unique_ptr<Bitmap> clock{Bitmap::LoadFromFile(folder + u"images/Clock.tga")};
  ASSERT_NE(map, nullptr);
  ASSERT_NE(clock, nullptr);
  EXPECT_EQ(map->GetWidth(), 2 * map->GetHeight());
  EXPECT_EQ(clock->GetWidth(), clock->GetHeight());
  std::int64_t water = 0;
  std::int64_t land = 0;
  for (std::int32_t y = 0; y < map->GetHeight(); ++y) {
    for (std::int32_t x = 0; x < map->GetWidth(); ++x) {
      Color c;
      map->GetPixel(c, PointInt{x, y});
      // Adding 0.5 rounds to the nearest byte; without it a channel stored slightly below its
      // exact value would truncate to one less and miss the water colour.
      const std::int32_t r = static_cast<std::int32_t>(c.red * 255 + 0.5);
      const std::int32_t g = static_cast<std::int32_t>(c.green * 255 + 0.5);
      const std::int32_t b = static_cast<std::int32_t>(c.blue * 255 + 0.5);
      // Only an exact match counts as water, so any blended or off-colour pixel is counted as
      // land.
      if (r == kWater.r && g == kWater.g && b == kWater.b) {
        ++water;
      } else {
        ++land;
      }
    }
  }
  const std::int64_t all = water + land;
  // The bounds are loose on purpose: more than half water and more than a fifth land rule out a
  // blank or wrongly decoded image.
  EXPECT_GT(water, all / 2);
  EXPECT_GT(land, all / 5);
  // Both manifest entries name these files.
  FILE* file = std::fopen(manifest.c_str(), "r");
  ASSERT_NE(file, nullptr);
  std::string lines;
  char buffer[4096];
  while (std::fgets(buffer, sizeof buffer, file)) lines += buffer;
  // Closed before the expectations. The pieces were joined into one string, so an entry split
  // across two reads is still found.
  std::fclose(file);
  EXPECT_NE(lines.find("WorldMap.tga | images/WorldMap.tga"), std::string::npos);
  EXPECT_NE(lines.find("Clock.tga | images/Clock.tga"), std::string::npos);
}

}  // namespace
}  // namespace QEL
