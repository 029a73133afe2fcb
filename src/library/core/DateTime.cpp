/*
 * Stores, serialises and interpolates a calendar date with keys. AddKey snapshots the current
 * fields under a frame and keeps the list sorted by frame, an order that Evaluate and the previous
 * and next queries rely on. Evaluate goes the other way: it turns the two keys around a frame into
 * day numbers, blends them and splits the result back into the fields. Both directions use 365-day
 * years starting from 2000, so a change to one needs the same change in the other. Write and Read
 * must agree on the order of the values.
 */
#include "library/core/DateTime.h"

#include <cmath>
#include <new>

#include "library/core/MemoryStream.h"
#include "library/core/QuickSort.h"

namespace QEL {

namespace {

constexpr std::int32_t kRecordVersion = 1;
// Size of one stored key: seven int32 values, 28 bytes.
constexpr std::int64_t kKeyBytes = 7 * 4;
// Half a second as a fraction of a day, so that truncating gives the nearest second.
constexpr double kHalfSecond = 5.787037037037037e-6;

bool ReadKey(MemoryStream& stream, DateTimeKey& key) {
  return stream.ReadInt32(key.frame) && stream.ReadInt32(key.year) && stream.ReadInt32(key.month) &&
         stream.ReadInt32(key.day) && stream.ReadInt32(key.hour) && stream.ReadInt32(key.minute) &&
         stream.ReadInt32(key.second);
}

// Must write the values in the order ReadKey takes them. The writes go on after a failure, and the
// result reports whether all of them succeeded.
bool WriteKey(MemoryStream& stream, const DateTimeKey& key) {
  bool ok = stream.WriteInt32(key.frame);
  ok &= stream.WriteInt32(key.year);
  ok &= stream.WriteInt32(key.month);
  ok &= stream.WriteInt32(key.day);
  ok &= stream.WriteInt32(key.hour);
  ok &= stream.WriteInt32(key.minute);
  ok &= stream.WriteInt32(key.second);
  return ok;
}

}  // namespace

DateTime::DateTime(const DateTime& other) { CopyFrom(other); }

DateTime& DateTime::operator=(const DateTime& other) {
  CopyFrom(other);
  return *this;
}

bool DateTime::Write(MemoryStream& stream) const {
  bool ok = stream.WriteInt32(kRecordVersion);
  for (std::int32_t field : {year, month, day, hour, minute, second, millisecond}) ok &= stream.WriteInt32(field);
  ok &= stream.WriteInt32(keys.GetCapacity());
  ok &= stream.WriteInt32(keys.GetCount());
  for (std::int32_t i = 0; i < keys.GetCount(); ++i) ok &= WriteKey(stream, keys[i]);
  return ok;
}

// The counts are checked before a field is touched, so a refused record does not leave half of
// itself here.
bool DateTime::Read(MemoryStream& stream) {
  std::int32_t version = 0;
  std::int32_t fields[7] = {};
  std::int32_t capacity = 0;
  std::int32_t count = 0;
  bool ok = stream.ReadInt32(version);
  for (std::int32_t& field : fields) ok = ok && stream.ReadInt32(field);
  ok = ok && stream.ReadInt32(capacity) && stream.ReadInt32(count);
  // Bounds the count by the bytes really present before memory is reserved: with 100 bytes left,
  // at most 3 keys of 28 bytes are accepted. Dividing avoids the overflow that multiplying a huge
  // count could bring.
  if (!ok || count < 0 || count > capacity || count > stream.GetRemaining() / kKeyBytes) return false;

  // A capacity is kept as written while it is one the growth rule can have produced for
  // this many keys; a larger one would only ask for memory the record does not describe.
  std::int32_t storage = capacity;
  // Above the minimum, a capacity of 64 for 10 keys is cut to 10, because 32 exceeds 10, while 16
  // for 10 keys is kept, because 8 does not.
  if (capacity > ArrayGrowth::kMinimum && capacity / 2 > count) storage = count;
  year = fields[0];
  month = fields[1];
  day = fields[2];
  hour = fields[3];
  minute = fields[4];
  second = fields[5];
  millisecond = fields[6];
  keys.Clear();
  if (storage > 0 && !keys.Reserve(storage)) return false;
  for (std::int32_t i = 0; i < count; ++i) {
    DateTimeKey key;
    // The count was already checked against the remaining bytes, so these reads have their data.
    ReadKey(stream, key);
    keys.Add(key);
  }
  return true;
}

bool DateTime::CopyFrom(const DateTime& other) {
  year = other.year;
  month = other.month;
  day = other.day;
  hour = other.hour;
  minute = other.minute;
  second = other.second;
  millisecond = other.millisecond;
  // Copying onto itself would clear the keys before they were read.
  if (&other != this) CopyKeys(other);
  return true;
}

bool DateTime::CopyKeys(const DateTime& other) {
  keys.Clear();
  // The capacity is part of the record Write produces, so the source's capacity is reserved and
  // not just room for its keys.
  if (other.keys.GetCapacity() > 0 && !keys.Reserve(other.keys.GetCapacity())) return false;
  for (std::int32_t i = 0; i < other.keys.GetCount(); ++i) keys.Add(other.keys[i]);
  return true;
}

// The caller owns the copy and has to delete it.
DateTime* DateTime::Clone() const {
  DateTime* copy = new (std::nothrow) DateTime;
  if (copy) copy->CopyFrom(*this);
  return copy;
}

std::int32_t DateTime::GetDaysInMonth(std::int32_t year, std::int32_t month) {
  switch (month) {
    case 2: {
      // Centuries are leap years only when divisible by 400: 1900 has 28 days in February and 2000
      // has 29.
      bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
      return leap ? 29 : 28;
    }
    case 4:
    case 6:
    case 9:
    case 11:
      return 30;
    case 1:
    case 3:
    case 5:
    case 7:
    case 8:
    case 10:
    case 12:
      return 31;
    default:
      return 1;
  }
}

// Noon on March 4, 2015 gives 15 * 365 + 3 = 5478 for the year and day, plus 31 + 28 for the two
// full months, plus 0.5: 5537.5.
double DateTime::GetDayNumber(const DateTimeKey& key) {
  std::int64_t days = (static_cast<std::int64_t>(key.year) - 2000) * 365 + (static_cast<std::int64_t>(key.day) - 1);
  // Stopping at 13 lets all twelve months be added once; a month below 2 adds nothing.
  std::int32_t lastMonth = key.month > 13 ? 13 : key.month;
  for (std::int32_t m = 1; m < lastMonth; ++m) days += GetDaysInMonth(key.year, m);
  // Months past December count one day each; summed at once so that no count of them loops.
  if (key.month > 13) days += static_cast<std::int64_t>(key.month) - 13;
  return static_cast<double>(days) +
         ((static_cast<double>(key.second) / 60 + key.minute) / 60 + key.hour) / 24;
}

// Takes the date and time from the current fields, so they have to be set first. False means the
// new key could not be stored.
bool DateTime::AddKey(std::int32_t frame) {
  DateTimeKey key{frame, year, month, day, hour, minute, second};
  for (std::int32_t i = 0; i < keys.GetCount(); ++i) {
    if (keys[i].frame == frame) {
      keys[i] = key;
      return true;
    }
  }
  if (!keys.Add(key)) return false;
  // Only a newly added key can break the order; a replaced one keeps its frame and therefore its
  // place.
  QuickSort(keys.GetItems(), keys.GetCount(),
            [](const DateTimeKey& a, const DateTimeKey& b) { return a.frame < b.frame; });
  return true;
}

void DateTime::DeleteKey(std::int32_t frame) {
  for (std::int32_t i = 0; i < keys.GetCount(); ++i) {
    if (keys[i].frame == frame) {
      keys.RemoveAt(i);
      return;
    }
  }
}

std::int32_t DateTime::GetPreviousKeyFrame(std::int32_t frame) const {
  // Searching from the end makes the first smaller frame the nearest one. The comparison is
  // strict, so a key at the frame itself is passed over.
  for (std::int32_t i = keys.GetCount() - 1; i >= 0; --i) {
    if (keys[i].frame < frame) return keys[i].frame;
  }
  return kNoPreviousKey;
}

std::int32_t DateTime::GetNextKeyFrame(std::int32_t frame) const {
  for (std::int32_t i = 0; i < keys.GetCount(); ++i) {
    if (keys[i].frame > frame) return keys[i].frame;
  }
  return kNoNextKey;
}

bool DateTime::HasKeyAt(std::int32_t frame) const {
  for (std::int32_t i = 0; i < keys.GetCount(); ++i) {
    if (keys[i].frame == frame) return true;
  }
  return false;
}

void DateTime::TakeKey(const DateTimeKey& key) {
  year = key.year;
  month = key.month;
  day = key.day;
  hour = key.hour;
  minute = key.minute;
  second = key.second;
}

// Outside the keyed range the first or last key holds. With no keys, or with a frame that is not a
// number, the fields stay as they are.
void DateTime::Evaluate(double frame) {
  std::int32_t count = keys.GetCount();
  if (count == 0 || std::isnan(frame)) return;
  if (frame <= keys[0].frame) {
    TakeKey(keys[0]);
    return;
  }
  if (frame >= keys[count - 1].frame) {
    TakeKey(keys[count - 1]);
    return;
  }
  // The frame lies strictly between the first and last keys here, so the search may start at 1 and
  // must stop before the end of the list.
  std::int32_t next = 1;
  while (keys[next].frame < frame) ++next;
  const DateTimeKey& p = keys[next - 1];
  const DateTimeKey& n = keys[next];
  if (static_cast<double>(n.frame) - p.frame < 1e-14) {
    TakeKey(p);
    return;
  }
  // With keys at frames 10 and 20, frame 15 gives 0.5 and so the midpoint of both day numbers.
  double t = (frame - p.frame) / (static_cast<double>(n.frame) - p.frame);
  double v = GetDayNumber(n) * t + (1 - t) * GetDayNumber(p) + kHalfSecond;

  // Rounded down rather than toward zero, so that day numbers before 2000 still give a
  // date of the 365-day calendar and a time of day within 0..86399 seconds.
  double wholeDays = std::floor(v);
  std::int64_t whole = static_cast<std::int64_t>(wholeDays);
  std::int64_t yearOffset = whole / 365;
  std::int64_t r = whole % 365;
  // Integer division rounds toward zero, so day -1 first gives offset 0 and remainder -1. The
  // correction makes that day 364 of 1999, which is December 31.
  if (r < 0) {
    r += 365;
    --yearOffset;
  }
  year = static_cast<std::int32_t>(2000 + yearOffset);
  // The remainder counts days from zero. In 2015 a remainder of 59 loses 31 and then 28, leaving
  // 0, so the result is March 1.
  for (std::int32_t m = 1; m <= 12; ++m) {
    std::int32_t length = GetDaysInMonth(year, m);
    if (length >= r + 1) {
      month = m;
      day = static_cast<std::int32_t>(r + 1);
      break;
    }
    r -= length;
  }
  // A remaining fraction worth 32703 seconds splits into 9 hours, 545 - 540 = 5 minutes and 3
  // seconds.
  std::int32_t s = static_cast<std::int32_t>((v - wholeDays) * 86400);
  hour = s / 3600;
  minute = s / 60 - hour * 60;
  second = s % 60;
}

void DateTime::ClearKeys() { keys.Clear(); }

String StringFromDateTime(const DateTime& value, bool withDate) {
  static const char16_t* const kMonthNames[12] = {u"January", u"February", u"March",     u"April",
                                                  u"May",     u"June",     u"July",      u"August",
                                                  u"September", u"October", u"November", u"December"};
  String text;
  if (withDate) {
    // A month outside 1 to 12 has no name and is left out, while the day and year are still
    // printed.
    if (value.month >= 1 && value.month <= 12) text = kMonthNames[value.month - 1];
    text = text + u" " + String::FromIntDefault(value.day) + u", " + String::FromIntDefault(value.year) + u" ";
  }
  return text + String::FromIntDefault(value.hour) + u":" + String::FromInt(value.minute, 2, false) + u":" +
         String::FromInt(value.second, 2, false);
}

}  // namespace QEL
