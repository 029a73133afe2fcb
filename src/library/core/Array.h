#pragma once
// Growable arrays: Array<T> of values, ArrayPtr<T> of owned object pointers. Both grow to
// 1.5 times their capacity, at least 16 elements.
#include <cstdint>
#include <new>

#include "library/core/Assert.h"

namespace QEL {

namespace ArrayGrowth {
constexpr std::int32_t kMinimum = 16;

// The next capacity, or 0 when it would no longer fit the 32-bit element count.
constexpr std::int32_t Next(std::int32_t capacity) {
  std::int64_t grown = static_cast<std::int64_t>(capacity) * 3 / 2;
  if (grown < kMinimum) grown = kMinimum;
  return grown > INT32_MAX ? 0 : static_cast<std::int32_t>(grown);
}
}  // namespace ArrayGrowth

template <typename T>
class Array {
 public:
  Array() = default;
  Array(const Array&) = delete;
  Array& operator=(const Array&) = delete;
  ~Array() { Clear(); }

  // Grows first when full; an array flagged fixed-capacity reports that it had to grow.
  bool Add(const T& value) {
    if (count == capacity) {
      if (fixedCapacity) ShouldNotHappen();
      std::int32_t grown = ArrayGrowth::Next(capacity);
      if (grown == 0 || !Resize(grown, &value)) return false;
      ++count;
      return true;
    }
    items[count++] = value;
    return true;
  }

  // Sizes the storage once for an owner that knows its element count in advance.
  bool Reserve(std::int32_t newCapacity) {
    if (newCapacity <= capacity) return true;
    return Resize(newCapacity, nullptr);
  }

  // Appends n values with at most one growth, to exactly the room they need.
  bool AddRange(const T* values, std::int32_t n) {
    if (n < 0 || n > INT32_MAX - count) return false;
    if (count + n > capacity) {
      if (fixedCapacity) ShouldNotHappen();
      if (!Resize(count + n, nullptr)) return false;
    }
    for (std::int32_t i = 0; i < n; ++i) items[count + i] = values[i];
    count += n;
    return true;
  }

  bool RemoveAt(std::int32_t index) {
    if (index < 0 || index >= count) return false;
    for (std::int32_t i = index; i + 1 < count; ++i) items[i] = static_cast<T&&>(items[i + 1]);
    items[count - 1] = T{};
    --count;
    return true;
  }

  // Destroys every element and frees the storage.
  void Clear() {
    delete[] items;
    items = nullptr;
    capacity = 0;
    count = 0;
  }

  // Empties the array but keeps its storage, for arrays refilled again and again; the old
  // elements stay until overwritten.
  void RemoveAll() { count = 0; }

  // The release for arrays of plain elements; fixedCapacity is kept.
  void FreeStorage() { Clear(); }

  void SetFixedCapacity(bool fixed) { fixedCapacity = fixed; }
  bool IsFixedCapacity() const { return fixedCapacity; }

  T& operator[](std::int32_t index) { return items[index]; }
  const T& operator[](std::int32_t index) const { return items[index]; }
  T* GetItems() const { return items; }
  std::int32_t GetCount() const { return count; }
  std::int32_t GetCapacity() const { return capacity; }

 private:
  // With a pending value, stores it at index count in the new storage before the old
  // elements move, so that a value taken from this array itself stays valid.
  bool Resize(std::int32_t newCapacity, const T* pending) {
    T* grown = new (std::nothrow) T[newCapacity];
    if (!grown) return false;
    if (pending) grown[count] = *pending;
    for (std::int32_t i = 0; i < count; ++i) grown[i] = static_cast<T&&>(items[i]);
    delete[] items;
    items = grown;
    capacity = newCapacity;
    return true;
  }

  T* items = nullptr;
  std::int32_t capacity = 0;
  std::int32_t count = 0;
  bool fixedCapacity = false;
};

// Owns its items (null entries allowed); destroying deletes them.
template <typename T>
class ArrayPtr {
 public:
  ArrayPtr() = default;
  ArrayPtr(const ArrayPtr&) = delete;
  ArrayPtr& operator=(const ArrayPtr&) = delete;
  ~ArrayPtr() { DeleteAll(); }

  bool Add(T* item) {
    if (count == capacity) {
      std::int32_t grown = ArrayGrowth::Next(capacity);
      if (grown == 0 || !Reserve(grown)) return false;
    }
    items[count++] = item;
    return true;
  }

  // Sizes the storage once for an owner that knows its item count in advance.
  bool Reserve(std::int32_t newCapacity) {
    if (newCapacity <= capacity) return true;
    T** storage = new (std::nothrow) T*[newCapacity];
    if (!storage) return false;
    for (std::int32_t i = 0; i < count; ++i) storage[i] = items[i];
    delete[] items;
    items = storage;
    capacity = newCapacity;
    return true;
  }

  // Deletes the item at the index and moves the later ones down.
  bool RemoveAt(std::int32_t index) {
    if (index < 0 || index >= count) return false;
    delete items[index];
    for (std::int32_t i = index; i + 1 < count; ++i) items[i] = items[i + 1];
    --count;
    return true;
  }

  void DeleteAll() {
    for (std::int32_t i = 0; i < count; ++i) delete items[i];
    ReleaseStorage();
  }

  // Arrays of plain records: deleting a record without a virtual destructor frees exactly
  // its storage, so this is the same release.
  void Clear() { DeleteAll(); }

  // For arrays that only borrow their items.
  void ReleaseStorage() {
    delete[] items;
    items = nullptr;
    capacity = 0;
    count = 0;
  }

  bool DeleteItem(T* item) {
    for (std::int32_t i = 0; i < count; ++i) {
      if (items[i] != item) continue;
      delete items[i];
      for (std::int32_t j = i; j + 1 < count; ++j) items[j] = items[j + 1];
      --count;
      return true;
    }
    return false;
  }

  // Each entry becomes the clone of the other's item (null stays null); empty on failure.
  bool CopyFrom(const ArrayPtr& other) {
    if (&other == this) return true;
    DeleteAll();
    if (other.capacity == 0) return true;
    items = new (std::nothrow) T*[other.capacity];
    if (!items) return false;
    capacity = other.capacity;
    for (std::int32_t i = 0; i < other.count; ++i) {
      items[i] = other.items[i] ? static_cast<T*>(other.items[i]->Clone()) : nullptr;
      count = i + 1;
      if (other.items[i] && !items[i]) {
        DeleteAll();
        return false;
      }
    }
    return true;
  }

  T*& operator[](std::int32_t index) { return items[index]; }
  T* operator[](std::int32_t index) const { return items[index]; }
  T** GetItems() const { return items; }
  std::int32_t GetCount() const { return count; }
  std::int32_t GetCapacity() const { return capacity; }

 private:
  T** items = nullptr;
  std::int32_t capacity = 0;
  std::int32_t count = 0;
};

}  // namespace QEL
