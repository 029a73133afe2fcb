/*
 * Feeds DateTime::Read with records built from 32-bit integers and checks which ones it accepts.
 * RecordOf lays out the fields, and ReadInto puts a chosen number of their bytes into a stream and
 * reads from the start. A refused record has to leave the value as it was.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "library/core/DateTime.h"
#include "library/core/MemoryStream.h"

namespace QEL {
namespace {

// The count field and the number of keys really appended are separate, so a record can claim more
// than it holds. Two keys give 10 + 2 * 7 = 24 integers, or 96 bytes.
std::vector<std::int32_t> RecordOf(std::int32_t capacity, std::int32_t count, std::int32_t keysPresent) {
  std::vector<std::int32_t> fields = {1, 2016, 6, 1, 12, 30, 15, 500, capacity, count};
  for (std::int32_t k = 0; k < keysPresent; ++k) {
    for (std::int32_t field : {k * 10, 2016, 6, 1 + k, 0, 0, 0}) fields.push_back(field);
  }
  return fields;
}

bool ReadInto(DateTime& value, const std::vector<std::int32_t>& fields, std::size_t bytes) {
  MemoryStream stream;
  if (bytes > 0) stream.Write(fields.data(), static_cast<std::int64_t>(bytes));
  stream.SetPosition(0);
  return value.Read(stream);
}

TEST(DateTimeReader, RefusesShortAndInconsistentRecordsAndKeepsTheValue) {
  struct Case {
    const char* what;
    std::vector<std::int32_t> fields;
    bool accepted;
    std::int32_t keys;
  };
  const Case cases[] = {
      {"two keys", RecordOf(16, 2, 2), true, 2},
      {"no keys", RecordOf(0, 0, 0), true, 0},
      {"huge capacity without keys", RecordOf(0x7FFFFFFF, 0, 0), true, 0},
      {"count above capacity", RecordOf(1, 2, 2), false, 0},
      {"negative count", RecordOf(16, -1, 0), false, 0},
      {"more keys than bytes", RecordOf(0x7FFFFFFF, 0x7FFFFFFF, 1), false, 0},
      {"last key cut short", [] { auto f = RecordOf(16, 2, 2); f.pop_back(); return f; }(), false, 0},
  };
  for (const Case& c : cases) {
    DateTime value;
    // A year found in no record shows whether a refused read has touched the value.
    value.year = 1999;
    bool accepted = ReadInto(value, c.fields, c.fields.size() * 4);
    EXPECT_EQ(accepted, c.accepted) << c.what;
    EXPECT_EQ(value.year, accepted ? 2016 : 1999) << c.what;
    EXPECT_EQ(value.GetKeyCount(), c.keys) << c.what;
    if (accepted) {
      EXPECT_EQ(value.millisecond, 500) << c.what;
    }
  }

  const std::vector<std::int32_t> whole = RecordOf(16, 2, 2);
  // Cuts at each byte from 0 to 95, so the data also ends in the middle of a field.
  for (std::size_t bytes = 0; bytes < whole.size() * 4; ++bytes) {
    DateTime value;
    EXPECT_FALSE(ReadInto(value, whole, bytes)) << "cut at " << bytes;
  }
}

}  // namespace
}  // namespace QEL
