#pragma once
// The record arrays of the polygon mesh. Records are plain and stored in the mesh record
// exactly as they lie in memory (little-endian), so arrays are written and read in one
// block. Every record an array grows into starts from its type's defaults.
//
// Reading takes capacity and count from the stream and allocates only the count, which
// the remaining bytes must hold; the stored capacity is kept to be written again.
//
// Room past the count is left unwritten until the count grows into it, so that reserving
// for a large build costs no memory traffic; records whose defaults are all zero bytes
// come from zeroed storage, which the system hands out without writing it either.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

#include "library/core/Array.h"
#include "library/core/Assert.h"
#include "library/core/MemoryStream.h"

namespace QEL {

template <typename T>
class MeshArray {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>,
                "records are copied as bytes");

 public:
  MeshArray() = default;
  MeshArray(const MeshArray&) = delete;
  MeshArray& operator=(const MeshArray&) = delete;
  ~MeshArray() { std::free(items); }

  // Sets the count; storage grows to exactly max(n, 16) records. False, with the array
  // unchanged, when memory runs out.
  bool Resize(std::int32_t n) {
    if (n < 0) return false;
    if (n > allocated) {
      if (!Allocate(n < ArrayGrowth::kMinimum ? ArrayGrowth::kMinimum : n, count)) return false;
      if (!ZeroDefaults()) Fill(count, n);
    } else {
      Fill(count, n);
    }
    count = n;
    return true;
  }

  // Resize for a caller that writes every record it grows into before anything reads
  // them: those records are left as the storage holds them, so that a large copy pays for
  // its memory once.
  bool ResizeUnfilled(std::int32_t n) {
    if (n < 0) return false;
    if (n > allocated && !Allocate(n < ArrayGrowth::kMinimum ? ArrayGrowth::kMinimum : n, n)) return false;
    count = n;
    return true;
  }

  bool Reserve(std::int32_t n) { return n <= allocated || Allocate(n, count); }

  bool Add(const T& record) {
    if (count == allocated) {
      if (fixedCapacity) ShouldNotHappen();
      const T copy = record;
      const std::int32_t grown = ArrayGrowth::Next(allocated);
      if (grown == 0 || !Allocate(grown, count)) return false;
      items[count++] = copy;
      return true;
    }
    items[count++] = record;
    return true;
  }

  void Clear() {
    std::free(items);
    items = nullptr;
    allocated = count = recordedCapacity = 0;
  }

  // Storage of the same capacity is written over in place: a mesh evaluated again and again
  // keeps its arrays instead of freeing and allocating them each time.
  bool Assign(const MeshArray& other) {
    if (&other == this) return true;
    if (items && allocated == other.allocated) {
      if (other.count > 0) std::memcpy(items, other.items, sizeof(T) * static_cast<std::size_t>(other.count));
    } else {
      T* copy = nullptr;
      if (other.allocated > 0) {
        copy = NewStorage(other.allocated, other.count);
        if (!copy) return false;
        if (other.count > 0) std::memcpy(copy, other.items, sizeof(T) * static_cast<std::size_t>(other.count));
      }
      std::free(items);
      items = copy;
      allocated = other.allocated;
    }
    count = other.count;
    recordedCapacity = other.recordedCapacity;
    fixedCapacity = other.fixedCapacity;
    return true;
  }

  bool Write(MemoryStream& stream) const {
    bool ok = stream.WriteInt32(GetCapacity());
    ok = stream.WriteInt32(count) && ok;
    if (count > 0) ok = stream.Write(items, static_cast<std::int64_t>(count) * sizeof(T)) && ok;
    return ok;
  }

  // Fails on a short stream, a negative count, a count above the capacity or more records
  // than the stream holds; the array is empty then.
  bool Read(MemoryStream& stream) {
    Clear();
    std::int32_t capacity = 0;
    std::int32_t stored = 0;
    if (!stream.ReadInt32(capacity) || !stream.ReadInt32(stored)) return false;
    if (stored < 0 || stored > capacity) return false;
    if (stored > stream.GetRemaining() / static_cast<std::int64_t>(sizeof(T))) return false;
    if (stored > 0) {
      if (!Allocate(stored, stored)) return false;
      if (!stream.Read(items, static_cast<std::int64_t>(stored) * sizeof(T))) return false;
      count = stored;
    }
    recordedCapacity = capacity;
    return true;
  }

  // Assign for a copy refreshed again and again from its source: the storage in place is
  // written only where it differs, block by block, so that records that stayed the same
  // cost a read instead of a write.
  bool AssignChanged(const MeshArray& other) {
    if (&other == this || !items || allocated != other.allocated) return Assign(other);
    constexpr std::size_t kBlock = 4096;
    const std::size_t bytes = sizeof(T) * static_cast<std::size_t>(other.count);
    auto* to = reinterpret_cast<unsigned char*>(items);
    const auto* from = reinterpret_cast<const unsigned char*>(other.items);
    for (std::size_t at = 0; at < bytes; at += kBlock) {
      const std::size_t n = bytes - at < kBlock ? bytes - at : kBlock;
      if (std::memcmp(to + at, from + at, n) != 0) std::memcpy(to + at, from + at, n);
    }
    count = other.count;
    recordedCapacity = other.recordedCapacity;
    fixedCapacity = other.fixedCapacity;
    return true;
  }

  // Assign with every record passed through map on its way in.
  template <typename Map>
  bool AssignMapped(const MeshArray& other, Map map) {
    if (&other == this) {
      for (std::int32_t i = 0; i < count; ++i) items[i] = map(items[i]);
      return true;
    }
    if (!items || allocated != other.allocated) {
      T* copy = other.allocated > 0 ? NewStorage(other.allocated, other.count) : nullptr;
      if (other.allocated > 0 && !copy) return false;
      std::free(items);
      items = copy;
      allocated = other.allocated;
    }
    for (std::int32_t i = 0; i < other.count; ++i) items[i] = map(other.items[i]);
    count = other.count;
    recordedCapacity = other.recordedCapacity;
    fixedCapacity = other.fixedCapacity;
    return true;
  }

  // Exchanges the records, storage and recorded capacities of the two arrays.
  void Swap(MeshArray& other) {
    std::swap(items, other.items);
    std::swap(allocated, other.allocated);
    std::swap(count, other.count);
    std::swap(recordedCapacity, other.recordedCapacity);
    std::swap(fixedCapacity, other.fixedCapacity);
  }

  // Takes the other array's records and storage, trimmed to max(count, 16) records as
  // Resize leaves them, so a build into generous room ends without a copy; the other
  // array ends empty. False, with both unchanged, when memory runs out.
  bool TakeTrimmed(MeshArray& other) {
    if (&other == this) return true;
    if (other.count == 0) {
      Clear();
      other.Clear();
      return true;
    }
    const std::int32_t slots = other.count < ArrayGrowth::kMinimum ? ArrayGrowth::kMinimum : other.count;
    T* trimmed = other.items;
    if (slots != other.allocated) {
      trimmed = static_cast<T*>(std::realloc(other.items, sizeof(T) * static_cast<std::size_t>(slots)));
      if (!trimmed) return false;
    }
    std::free(items);
    items = trimmed;
    allocated = slots;
    count = other.count;
    recordedCapacity = 0;
    other.items = nullptr;
    other.allocated = other.count = other.recordedCapacity = 0;
    return true;
  }

  void SetFixedCapacity(bool fixed) { fixedCapacity = fixed; }

  T& operator[](std::int32_t index) { return items[index]; }
  const T& operator[](std::int32_t index) const { return items[index]; }
  T* GetItems() const { return items; }
  std::int32_t GetCount() const { return count; }
  std::int32_t GetCapacity() const { return recordedCapacity > allocated ? recordedCapacity : allocated; }
  // The records the storage holds room for, whatever capacity a record named.
  std::int32_t GetAllocated() const { return allocated; }

 private:
  // Whether a value-initialised record is all zero bytes, padding included.
  static bool ZeroDefaults() {
    static const bool zero = [] {
      alignas(T) unsigned char bytes[sizeof(T)] = {};
      new (bytes) T();
      for (unsigned char b : bytes) {
        if (b != 0) return false;
      }
      return true;
    }();
    return zero;
  }

  // Storage for slots records whose first `written` the caller writes at once: only the
  // rest starts from the defaults' zero bytes, so that a large copy into storage the
  // allocator reuses writes it once rather than clearing it first.
  static T* NewStorage(std::int32_t slots, std::int32_t written) {
    const auto n = static_cast<std::size_t>(slots);
    if (!ZeroDefaults()) return static_cast<T*>(std::malloc(n * sizeof(T)));
    if (written <= 0) return static_cast<T*>(std::calloc(n, sizeof(T)));
    T* storage = static_cast<T*>(std::malloc(n * sizeof(T)));
    const auto kept = static_cast<std::size_t>(written < slots ? written : slots);
    if (storage && n > kept) std::memset(static_cast<void*>(storage + kept), 0, (n - kept) * sizeof(T));
    return storage;
  }

  void Fill(std::int32_t from, std::int32_t to) {
    for (std::int32_t i = from; i < to; ++i) items[i] = T{};
  }

  // New storage holding the records up to count; those up to written are the caller's to write.
  bool Allocate(std::int32_t slots, std::int32_t written) {
    T* grown = NewStorage(slots, written > count ? written : count);
    if (!grown) return false;
    if (count > 0) std::memcpy(grown, items, sizeof(T) * static_cast<std::size_t>(count));
    std::free(items);
    items = grown;
    allocated = slots;
    recordedCapacity = 0;
    return true;
  }

  T* items = nullptr;
  std::int32_t allocated = 0;
  std::int32_t count = 0;
  // The capacity a record named; reported until the array next allocates.
  std::int32_t recordedCapacity = 0;
  bool fixedCapacity = false;
};

}  // namespace QEL
