#pragma once
// Open-addressing map from non-negative int32 ids to borrowed pointers: a prime number of
// slots, quadratic probing, rehash to NextPrime(2 x size) once more than half the slots
// have been filled (deleted ones included).
#include <cstdint>
#include <new>

#include "library/core/Array.h"

namespace QEL {

// The smallest odd prime at least max(n, 3).
constexpr std::int32_t NextPrime(std::int32_t n) {
  std::int64_t candidate = n < 3 ? 3 : n;
  if (candidate % 2 == 0) ++candidate;
  for (;; candidate += 2) {
    bool prime = true;
    for (std::int64_t divisor = 3; divisor * divisor <= candidate; divisor += 2) {
      if (candidate % divisor == 0) {
        prime = false;
        break;
      }
    }
    if (prime) return static_cast<std::int32_t>(candidate);
  }
}

template <typename T>
class HashMap {
 public:
  enum SlotState : std::int32_t { InUse = 0, Empty = 1, Deleted = 2 };
  struct Slot {
    std::int32_t key = 0;
    T* value = nullptr;
    std::int32_t state = Empty;
  };

  HashMap() { Allocate(NextPrime(37)); }
  HashMap(const HashMap&) = delete;
  HashMap& operator=(const HashMap&) = delete;
  // The values are not deleted: owners that own them delete them first.
  ~HashMap() { delete[] slots; }

  // False when the key is in use; the stored value then stays.
  bool Insert(std::int32_t key, T* value) {
    Slot* slot = Probe(key);
    if (!slot || slot->state == InUse) return false;
    *slot = Slot{key, value, InUse};
    ++count;
    ++used;
    if (count > size / 2) Grow();
    return true;
  }

  T* Find(std::int32_t key) const {
    const Slot* slot = Probe(key);
    return slot && slot->state == InUse ? slot->value : nullptr;
  }

  // The slot stays counted as filled until the next rehash.
  bool Remove(std::int32_t key) {
    Slot* slot = Probe(key);
    if (!slot || slot->state != InUse) return false;
    slot->state = Deleted;
    --used;
    return true;
  }

  // A new array (the caller owns it) of the values in use, in slot order; null when it
  // cannot be allocated.
  Array<T*>* GetValues() const {
    Array<T*>* values = new (std::nothrow) Array<T*>;
    if (!values) return nullptr;
    for (std::int32_t i = 0; i < size; ++i) {
      if (slots[i].state == InUse && !values->Add(slots[i].value)) {
        delete values;
        return nullptr;
      }
    }
    return values;
  }

  // Rehashes into NextPrime(2 x size) slots, dropping deleted ones; the map stays as it was
  // when the new slots cannot be allocated.
  bool Grow() {
    Slot* old = slots;
    std::int32_t oldSize = size;
    if (oldSize > INT32_MAX / 4 || !Allocate(NextPrime(oldSize * 2))) return false;
    for (std::int32_t i = 0; i < oldSize; ++i) {
      if (old[i].state != InUse) continue;
      Slot* slot = Probe(old[i].key);
      *slot = old[i];
      ++count;
      ++used;
    }
    delete[] old;
    return true;
  }

  const Slot& GetSlot(std::int32_t index) const { return slots[index]; }
  std::int32_t GetSize() const { return size; }
  std::int32_t GetCount() const { return count; }
  std::int32_t GetUsed() const { return used; }

 private:
  bool Allocate(std::int32_t slotCount) {
    Slot* fresh = new (std::nothrow) Slot[slotCount];
    if (!fresh) return false;
    slots = fresh;
    size = slotCount;
    count = 0;
    used = 0;
    return true;
  }

  // The slot holding the key (in use or deleted) or the first empty one on its probe path.
  // The probe stops after size steps so that a table left over-full by a failed rehash
  // cannot loop forever.
  Slot* Probe(std::int32_t key) const {
    if (size == 0) return nullptr;
    std::uint32_t magnitude = key < 0 ? 0u - static_cast<std::uint32_t>(key) : static_cast<std::uint32_t>(key);
    std::int64_t h = magnitude % static_cast<std::uint32_t>(size);
    std::int64_t step = 1;
    for (std::int32_t visited = 0; visited < size; ++visited) {
      Slot& slot = slots[h];
      if (slot.state == Empty || slot.key == key) return &slot;
      h = (h + step) % size;
      step += 2;
    }
    return nullptr;
  }

  Slot* slots = nullptr;
  std::int32_t size = 0;
  std::int32_t count = 0;
  std::int32_t used = 0;
};

}  // namespace QEL
