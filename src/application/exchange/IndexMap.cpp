/*
 * Stores int32 pairs in one flat slot array, where a shared probe finds the place of a key for
 * both lookup and insertion. The first value given for a key stays. Growing rebuilds the array and
 * moves entries, so a slot number holds only until the next Insert.
 */
#include "application/exchange/IndexMap.h"

#include <new>

#include "library/core/HashMap.h"

namespace QEL {

IndexMap::IndexMap() : slots(static_cast<std::size_t>(NextPrime(37))) {}

// Gives the slot holding the key or the first empty one on its probe path, so callers must check
// the state. In 41 slots, key -43 starts at 2, then tries 3, 6 and 11.
std::int32_t IndexMap::SlotOf(std::int32_t key) const {
  const auto size = static_cast<std::int64_t>(slots.size());
  // Widened before negating, as the lowest int32 has no positive int32 counterpart.
  const std::int64_t magnitude = key < 0 ? -static_cast<std::int64_t>(key) : key;
  std::int64_t at = magnitude % size;
  // Probes step by 1, 3, 5, ...: half the slots are reached before a step repeats a slot,
  // and the table never fills beyond half.
  for (std::int64_t step = 1; step <= 2 * size + 1; step += 2) {
    const Slot& slot = slots[static_cast<std::size_t>(at)];
    if (slot.state == 1 || slot.key == key) return static_cast<std::int32_t>(at);
    at = (at + step) % size;
  }
  return -1;
}

bool IndexMap::Insert(std::int32_t key, std::int32_t value) {
  std::int32_t at = SlotOf(key);
  if (at >= 0 && slots[static_cast<std::size_t>(at)].state == 0) return true;
  if (at < 0) {
    if (!Grow()) return false;
    at = SlotOf(key);
    if (at < 0) return false;
  }
  slots[static_cast<std::size_t>(at)] = Slot{key, value, 0};
  ++count;
  if (count > GetSize() / 2) return Grow();
  return true;
}

std::int32_t IndexMap::Find(std::int32_t key) const {
  const std::int32_t at = SlotOf(key);
  if (at < 0) return -1;
  const Slot& slot = slots[static_cast<std::size_t>(at)];
  return slot.state == 0 ? slot.value : -1;
}

bool IndexMap::Grow() {
  std::vector<Slot> old;
  try {
    old.swap(slots);
    slots.assign(static_cast<std::size_t>(NextPrime(2 * static_cast<std::int32_t>(old.size()))), Slot{});
  } catch (const std::bad_alloc&) {
    slots.swap(old);
    return false;
  }
  // A slot depends on the table size, so entries are placed anew and recounted, not copied across.
  count = 0;
  for (const Slot& slot : old) {
    if (slot.state != 0) continue;
    const std::int32_t at = SlotOf(slot.key);
    if (at < 0) return false;
    slots[static_cast<std::size_t>(at)] = slot;
    ++count;
  }
  return true;
}

void IndexMap::GetKeys(std::vector<std::int32_t>& keys) const {
  keys.clear();
  for (const Slot& slot : slots)
    if (slot.state == 0) keys.push_back(slot.key);
}

void IndexMap::GetValues(std::vector<std::int32_t>& values) const {
  values.clear();
  for (const Slot& slot : slots)
    if (slot.state == 0) values.push_back(slot.value);
}

}  // namespace QEL
