#pragma once
// The two list shapes of custom-data records. Both keep the capacity their record names
// apart from the storage they hold, so that a record reads back and writes again byte for
// byte while a reader allocates only what the stream can describe.
//   OwnedList: int32 capacity, int32 count, then per slot a byte 1 and the item's record,
//   or a byte 0 for an empty slot.
//   RecordArray: int32 capacity, int32 count, then count fixed-size value records.
#include <cstdint>
#include <new>

#include "library/core/Array.h"
#include "library/core/MemoryStream.h"
#include "library/core/Vector.h"

namespace QEL {

// T offers Write(MemoryStream&) const, Read(MemoryStream&) and CopyFrom(const T&), each
// returning bool.
template <typename T>
class OwnedList {
 public:
  OwnedList() = default;
  OwnedList(const OwnedList&) = delete;
  OwnedList& operator=(const OwnedList&) = delete;
  ~OwnedList() { Clear(); }

  // Null fills an empty slot. False, with the item not taken, when the slots cannot grow.
  bool Add(T* item) {
    if (count == allocated && !Grow()) return false;
    items[count++] = item;
    return true;
  }

  // Deletes the item and moves the later slots down; the capacity stays.
  bool Remove(T* item) {
    for (std::int32_t i = 0; i < count; ++i) {
      if (items[i] != item) continue;
      delete items[i];
      for (std::int32_t j = i; j + 1 < count; ++j) items[j] = items[j + 1];
      items[--count] = nullptr;
      return true;
    }
    return false;
  }

  void Clear() {
    for (std::int32_t i = 0; i < count; ++i) delete items[i];
    delete[] items;
    items = nullptr;
    allocated = capacity = count = 0;
  }

  // Capacity, count and empty slots as in the source; empty when an item cannot be copied.
  bool CopyFrom(const OwnedList& source) {
    if (&source == this) return true;
    Clear();
    if (source.count > 0 && !Allocate(source.count)) return false;
    capacity = source.capacity;
    for (std::int32_t i = 0; i < source.count; ++i) {
      T* copy = nullptr;
      if (source.items[i]) {
        copy = new (std::nothrow) T;
        if (!copy || !copy->CopyFrom(*source.items[i])) {
          delete copy;
          Clear();
          return false;
        }
      }
      items[count++] = copy;
    }
    return true;
  }

  bool Write(MemoryStream& stream) const {
    bool ok = stream.WriteInt32(capacity);
    ok = stream.WriteInt32(count) && ok;
    for (std::int32_t i = 0; i < count && ok; ++i) {
      ok = stream.WriteUInt8(items[i] ? 1 : 0);
      if (ok && items[i]) ok = items[i]->Write(stream);
    }
    return ok;
  }

  // A bad count leaves the list empty; an item that fails keeps the slots read before it.
  bool Read(MemoryStream& stream) {
    Clear();
    std::int32_t recordCapacity = 0;
    std::int32_t recordCount = 0;
    if (!stream.ReadInt32(recordCapacity) || !stream.ReadInt32(recordCount)) return false;
    if (recordCount < 0 || recordCount > recordCapacity || recordCount > stream.GetRemaining()) return false;
    if (recordCount > 0 && !Allocate(recordCount)) return false;
    capacity = recordCapacity;
    for (std::int32_t i = 0; i < recordCount; ++i) {
      std::uint8_t present = 0;
      if (!stream.ReadUInt8(present) || present > 1) return false;
      T* item = nullptr;
      if (present == 1) {
        item = new (std::nothrow) T;
        if (!item) return false;
        if (!item->Read(stream)) {
          delete item;
          return false;
        }
      }
      items[count++] = item;
    }
    return true;
  }

  T* operator[](std::int32_t index) const { return items[index]; }
  T** GetItems() const { return items; }
  std::int32_t GetCount() const { return count; }
  std::int32_t GetCapacity() const { return capacity; }

 private:
  bool Allocate(std::int32_t slots) {
    T** storage = new (std::nothrow) T*[slots]();
    if (!storage) return false;
    for (std::int32_t i = 0; i < count; ++i) storage[i] = items[i];
    delete[] items;
    items = storage;
    allocated = slots;
    return true;
  }

  // Up to the recorded capacity first, then by the array growth rule.
  bool Grow() {
    std::int32_t slots = ArrayGrowth::Next(allocated);
    if (slots == 0) return false;
    if (allocated < capacity && slots > capacity) slots = capacity;
    if (!Allocate(slots)) return false;
    if (capacity < allocated) capacity = allocated;
    return true;
  }

  T** items = nullptr;
  std::int32_t allocated = 0;
  std::int32_t capacity = 0;
  std::int32_t count = 0;
};

// T is a value with Write(MemoryStream&) const and Read(MemoryStream&) of recordSize bytes.
template <typename T, std::int32_t recordSize>
class RecordArray {
 public:
  RecordArray() = default;
  RecordArray(const RecordArray&) = delete;
  RecordArray& operator=(const RecordArray&) = delete;

  bool Add(const T& value) { return values.Add(value); }
  void Clear() {
    values.Clear();
    recordedCapacity = 0;
  }
  std::int32_t GetCount() const { return values.GetCount(); }
  std::int32_t GetCapacity() const {
    return recordedCapacity > values.GetCapacity() ? recordedCapacity : values.GetCapacity();
  }
  T& operator[](std::int32_t index) { return values[index]; }
  const T& operator[](std::int32_t index) const { return values[index]; }
  Array<T>& GetValues() { return values; }

  bool CopyFrom(const RecordArray& source) {
    if (&source == this) return true;
    Clear();
    if (!values.Reserve(source.GetCount())) return false;
    for (std::int32_t i = 0; i < source.GetCount(); ++i) values.Add(source.values[i]);
    recordedCapacity = source.GetCapacity();
    return true;
  }

  bool Write(MemoryStream& stream) const {
    bool ok = stream.WriteInt32(GetCapacity());
    ok = stream.WriteInt32(GetCount()) && ok;
    for (std::int32_t i = 0; i < GetCount() && ok; ++i) ok = values[i].Write(stream);
    return ok;
  }

  bool Read(MemoryStream& stream) {
    Clear();
    std::int32_t capacity = 0;
    std::int32_t count = 0;
    if (!stream.ReadInt32(capacity) || !stream.ReadInt32(count)) return false;
    if (count < 0 || count > capacity || count > stream.GetRemaining() / recordSize) return false;
    if (!values.Reserve(count)) return false;
    recordedCapacity = capacity;
    for (std::int32_t i = 0; i < count; ++i) {
      T value{};
      if (!value.Read(stream)) return false;
      values.Add(value);
    }
    return true;
  }

 private:
  Array<T> values;
  std::int32_t recordedCapacity = 0;
};

// Point positions, four doubles each.
using PositionArray = RecordArray<Vector, 32>;

}  // namespace QEL
