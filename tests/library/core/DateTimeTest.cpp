/*
 * Checks an animated date and time: a value with current fields and a sorted list of keys by
 * frame. A key is made by setting the fields and then adding it at a frame; Evaluate goes the
 * other way and writes the interpolated moment back into the fields. Further tests cover the
 * calendar arithmetic behind this, copies and stream records, and the text form.
 */
#include "library/core/DateTime.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "library/core/MemoryStream.h"

namespace QEL {
namespace {

struct Moment {
  std::int32_t year, month, day, hour, minute, second;
  bool operator==(const Moment&) const = default;
};

// Milliseconds are left out because keys don't carry them; tests check that field on its own.
Moment Of(const DateTime& value) {
  return {value.year, value.month, value.day, value.hour, value.minute, value.second};
}

void Set(DateTime& value, const Moment& m) {
  value.year = m.year;
  value.month = m.month;
  value.day = m.day;
  value.hour = m.hour;
  value.minute = m.minute;
  value.second = m.second;
}

// AddKey takes its content from the value's current fields, so they must be set first, and they
// stay changed afterwards. The return type has to be void for ASSERT_TRUE to compile.
void Key(DateTime& value, std::int32_t frame, const Moment& m) {
  Set(value, m);
  ASSERT_TRUE(value.AddKey(frame));
}

std::vector<std::int32_t> Frames(const DateTime& value) {
  std::vector<std::int32_t> frames;
  for (std::int32_t i = 0; i < value.GetKeyCount(); ++i) frames.push_back(value.GetKey(i).frame);
  return frames;
}

TEST(DateTime, InterpolatesLinearlyInTimeBetweenKeys) {
  struct Case {
    Moment first;
    std::int32_t firstFrame;
    Moment second;
    std::int32_t secondFrame;
    double at;
    Moment expected;
  };
  // The case across the end of January spans two hours in four frames, so frame 3 is an hour and a
  // half after 23:00, which is 0:30 on February 1. Frames before the first key or after the last,
  // such as -4 and 99, hold that key's moment.
  const Case cases[] = {
      {{2016, 6, 1, 0, 0, 0}, 0, {2016, 6, 2, 0, 0, 0}, 10, 5, {2016, 6, 1, 12, 0, 0}},
      {{2015, 12, 31, 0, 0, 0}, 0, {2016, 1, 1, 0, 0, 0}, 2, 1, {2015, 12, 31, 12, 0, 0}},
      {{2016, 6, 1, 0, 0, 0}, 0, {2016, 6, 1, 0, 0, 3}, 3, 1, {2016, 6, 1, 0, 0, 1}},
      {{2017, 1, 31, 23, 0, 0}, 0, {2017, 2, 1, 1, 0, 0}, 4, 3, {2017, 2, 1, 0, 30, 0}},
      {{2016, 6, 1, 0, 0, 0}, 0, {2016, 6, 2, 0, 0, 0}, 10, -4, {2016, 6, 1, 0, 0, 0}},
      {{2016, 6, 1, 0, 0, 0}, 0, {2016, 6, 2, 0, 0, 0}, 10, 10, {2016, 6, 2, 0, 0, 0}},
      {{2016, 6, 1, 0, 0, 0}, 0, {2016, 6, 2, 0, 0, 0}, 10, 99, {2016, 6, 2, 0, 0, 0}},
      // Before 2000 the day numbers are negative and still name a date of the same calendar.
      {{1999, 12, 30, 0, 0, 0}, 0, {1999, 12, 31, 0, 0, 0}, 2, 1, {1999, 12, 30, 12, 0, 0}},
  };
  for (const Case& c : cases) {
    DateTime value;
    value.millisecond = 250;
    // The later key goes in first, so the result also depends on AddKey sorting by frame.
    Key(value, c.secondFrame, c.second);
    Key(value, c.firstFrame, c.first);
    value.Evaluate(c.at);
    EXPECT_EQ(Of(value), c.expected) << c.first.year << "-" << c.first.month << " at " << c.at;
    // Evaluation writes the six keyed fields and must leave the milliseconds as they were.
    EXPECT_EQ(value.millisecond, 250);
  }
}

TEST(DateTime, WithoutKeysEvaluationChangesNothing) {
  DateTime value;
  Set(value, {2020, 2, 29, 8, 7, 6});
  value.Evaluate(12);
  EXPECT_EQ(Of(value), (Moment{2020, 2, 29, 8, 7, 6}));
}

TEST(DateTime, KeysStaySortedWithOnePerFrame) {
  DateTime value;
  const std::int32_t frames[] = {40, -3, 17, 5, 90, 0, 12, 33, 8, 61, 2, 25, 70, 1, 19};
  for (std::int32_t frame : frames) Key(value, frame, {2000 + frame, 1, 1, 0, 0, 0});
  EXPECT_EQ(Frames(value), (std::vector<std::int32_t>{-3, 0, 1, 2, 5, 8, 12, 17, 19, 25, 33, 40, 61, 70, 90}));

  // A second key at frame 17 replaces the first instead of standing beside it: the count stays 15,
  // and index 7 now holds the new year.
  Key(value, 17, {1990, 5, 5, 5, 5, 5});
  EXPECT_EQ(value.GetKeyCount(), 15);
  EXPECT_EQ(value.GetKey(7).year, 1990);

  // Deleting at a frame that has no key does nothing.
  value.DeleteKey(18);
  EXPECT_EQ(value.GetKeyCount(), 15);
  value.DeleteKey(17);
  EXPECT_EQ(value.GetKeyCount(), 14);
  EXPECT_FALSE(value.HasKeyAt(17));
  EXPECT_TRUE(value.HasKeyAt(19));

  // The neighbour is searched strictly before or after the given frame, so the key at 19 itself
  // doesn't count. With 17 deleted, 12 comes before it.
  EXPECT_EQ(value.GetPreviousKeyFrame(19), 12);
  EXPECT_EQ(value.GetPreviousKeyFrame(-3), DateTime::kNoPreviousKey);
  EXPECT_EQ(value.GetNextKeyFrame(19), 25);
  EXPECT_EQ(value.GetNextKeyFrame(90), DateTime::kNoNextKey);
  value.ClearKeys();
  EXPECT_EQ(value.GetKeyCount(), 0);
  EXPECT_EQ(value.GetPreviousKeyFrame(0), DateTime::kNoPreviousKey);
  EXPECT_EQ(value.GetNextKeyFrame(0), DateTime::kNoNextKey);
}

TEST(DateTime, CountsDaysOfMonthsAndFromTheYear2000) {
  struct Case {
    std::int32_t year, month, days;
  };
  // 1900 is no leap year, as a century year must be divisible by 400, and 2000 is. A month outside
  // 1 to 12 has one day.
  const Case months[] = {{1900, 2, 28}, {2000, 2, 29}, {2016, 2, 29}, {2015, 2, 28}, {2015, 4, 30},
                         {2015, 11, 30}, {2015, 12, 31}, {2015, 13, 1}, {2015, 0, 1}};
  for (const Case& c : months) EXPECT_EQ(DateTime::GetDaysInMonth(c.year, c.month), c.days) << c.year << "-" << c.month;
  DateTime value;
  value.year = 2004;
  value.month = 2;
  EXPECT_EQ(value.GetDaysInMonth(), 29);

  EXPECT_DOUBLE_EQ(DateTime::GetDayNumber({0, 2000, 1, 1, 0, 0, 0}), 0.0);
  // January and February 2000 have 31 + 29 = 60 days, and 18:00 is three quarters of a day.
  EXPECT_DOUBLE_EQ(DateTime::GetDayNumber({0, 2000, 3, 1, 18, 0, 0}), 60.75);
  EXPECT_DOUBLE_EQ(DateTime::GetDayNumber({0, 2001, 1, 1, 0, 0, 0}), 365.0);
  // Months past December count one day each.
  EXPECT_DOUBLE_EQ(DateTime::GetDayNumber({0, 2001, 15, 1, 0, 0, 0}), 365.0 + 365 + 2);
}

TEST(DateTime, CopiesAndRecordsCarryFieldsAndKeys) {
  DateTime value;
  Key(value, 10, {2016, 6, 2, 3, 4, 5});
  Key(value, 0, {2016, 6, 1, 0, 0, 0});
  value.millisecond = 999;

  DateTime copy(value);
  // Clone gives the caller a new object to delete.
  std::unique_ptr<DateTime> clone(value.Clone());
  MemoryStream stream;
  ASSERT_TRUE(value.Write(stream));
  // Each of the two keys takes 28 bytes: seven 32-bit numbers, the frame and six date fields.
  EXPECT_EQ(stream.GetSize(), 4 + 7 * 4 + 8 + 2 * 28);
  // Writing leaves the position at the end, so reading needs it set back to the start.
  stream.SetPosition(0);
  DateTime read;
  ASSERT_TRUE(read.Read(stream));
  EXPECT_EQ(stream.GetRemaining(), 0);

  for (const DateTime* other : {&copy, clone.get(), &read}) {
    EXPECT_EQ(Of(*other), Of(value));
    EXPECT_EQ(other->millisecond, 999);
    EXPECT_EQ(Frames(*other), (std::vector<std::int32_t>{0, 10}));
    EXPECT_EQ(other->GetKey(1).second, 5);
  }
  // Copying onto itself must not clear the keys before they are read.
  EXPECT_TRUE(copy.CopyFrom(copy));
  EXPECT_EQ(copy.GetKeyCount(), 2);
}

TEST(DateTime, Texts) {
  DateTime value;
  Set(value, {2015, 3, 4, 9, 5, 3});
  // Day and hour are written without a leading zero, minute and second always with two digits.
  EXPECT_EQ(StringFromDateTime(value, true), String(u"March 4, 2015 9:05:03"));
  EXPECT_EQ(StringFromDateTime(value, false), String(u"9:05:03"));
  Set(value, {2016, 12, 31, 23, 59, 0});
  EXPECT_EQ(StringFromDateTime(value, true), String(u"December 31, 2016 23:59:00"));
  value.month = 13;
  // A month past 12 has an empty name, and the blank that follows it stays.
  EXPECT_EQ(StringFromDateTime(value, true), String(u" 31, 2016 23:59:00"));
}

}  // namespace
}  // namespace QEL
