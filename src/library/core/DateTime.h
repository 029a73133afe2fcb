#pragma once
// A calendar date and time of day, year to millisecond, animated by keys of its own: one
// complete date and time per frame, moving linearly in time between keys.
#include <cstdint>

#include "library/core/Array.h"
#include "library/core/String.h"

namespace QEL {

class MemoryStream;

struct DateTimeKey {
  std::int32_t frame = 0;
  std::int32_t year = 0;
  std::int32_t month = 0;
  std::int32_t day = 0;
  std::int32_t hour = 0;
  std::int32_t minute = 0;
  std::int32_t second = 0;
};

class DateTime {
 public:
  // What the key queries answer when there is no previous or next key.
  static constexpr std::int32_t kNoPreviousKey = -100000000;
  static constexpr std::int32_t kNoNextKey = 100000000;

  DateTime() = default;
  DateTime(const DateTime& other);
  DateTime& operator=(const DateTime& other);
  virtual ~DateTime() = default;

  // Record: int32 version 1, the seven fields, int32 key capacity, int32 key count, then
  // the keys. A record that is short, whose key count is negative, above its capacity or
  // beyond the bytes present, is refused and leaves this value unchanged.
  virtual bool Write(MemoryStream& stream) const;
  virtual bool Read(MemoryStream& stream);
  virtual bool CopyFrom(const DateTime& other);
  // Null when it cannot be allocated.
  virtual DateTime* Clone() const;

  // 28 or 29 for February, 30 or 31 for the other months, 1 outside 1-12.
  static std::int32_t GetDaysInMonth(std::int32_t year, std::int32_t month);
  std::int32_t GetDaysInMonth() const { return GetDaysInMonth(year, month); }
  // Days since 1 January 2000 counted with 365-day years, the time of day as a fraction.
  static double GetDayNumber(const DateTimeKey& key);

  // Replaces the key of the same frame or adds one; the keys stay sorted by frame.
  bool AddKey(std::int32_t frame);
  void DeleteKey(std::int32_t frame);
  std::int32_t GetPreviousKeyFrame(std::int32_t frame) const;
  std::int32_t GetNextKeyFrame(std::int32_t frame) const;
  // Sets the date and time from the keys; the millisecond is never animated.
  void Evaluate(double frame);
  void ClearKeys();

  std::int32_t GetKeyCount() const { return keys.GetCount(); }
  const DateTimeKey& GetKey(std::int32_t index) const { return keys[index]; }
  bool HasKeyAt(std::int32_t frame) const;

  std::int32_t year = 0;
  std::int32_t month = 0;
  std::int32_t day = 0;
  std::int32_t hour = 0;
  std::int32_t minute = 0;
  std::int32_t second = 0;
  std::int32_t millisecond = 0;

 private:
  bool CopyKeys(const DateTime& other);
  void TakeKey(const DateTimeKey& key);

  Array<DateTimeKey> keys;
};

// "9:05:03", or with the date "March 4, 2015 9:05:03".
String StringFromDateTime(const DateTime& value, bool withDate);

}  // namespace QEL
