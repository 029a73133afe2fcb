#pragma once
// Renumbers indices in order of first use: an open-addressing map from int32 key to int32
// value with quadratic probing, grown to the next prime of twice its size once more than
// half its slots are used.
#include <cstdint>
#include <vector>

namespace QEL {

class IndexMap {
 public:
  IndexMap();

  // Nothing changes for a key already there; false only when the table cannot grow.
  bool Insert(std::int32_t key, std::int32_t value);
  // -1 when the key is not there.
  std::int32_t Find(std::int32_t key) const;
  std::int32_t GetCount() const { return count; }
  std::int32_t GetSize() const { return static_cast<std::int32_t>(slots.size()); }
  // Keys and values in slot order; the two arrays pair up slot by slot.
  void GetKeys(std::vector<std::int32_t>& keys) const;
  void GetValues(std::vector<std::int32_t>& values) const;

 private:
  struct Slot {
    std::int32_t key = 0;
    std::int32_t value = 0;
    // 1 empty, 0 used.
    std::int32_t state = 1;
  };
  std::int32_t SlotOf(std::int32_t key) const;
  bool Grow();

  std::vector<Slot> slots;
  std::int32_t count = 0;
};

}  // namespace QEL
