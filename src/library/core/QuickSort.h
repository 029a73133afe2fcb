#pragma once
// The in-place sort of keyed records: quicksort around the median of the first, middle and
// last element down to ranges of 10, which insertion finishes. Equal elements keep no
// particular order.
#include <cstdint>
#include <utility>

namespace QEL {

template <typename T, typename Less>
void QuickSort(T* items, std::int32_t count, Less less) {
  std::int32_t low = 0;
  std::int32_t high = count - 1;
  while (high - low + 1 > 10) {
    std::int32_t middle = low + (high - low) / 2;
    if (less(items[middle], items[low])) std::swap(items[middle], items[low]);
    if (less(items[high], items[low])) std::swap(items[high], items[low]);
    if (less(items[high], items[middle])) std::swap(items[high], items[middle]);
    // The first and last elements now bound both scans, so neither needs an index check.
    std::swap(items[middle], items[high - 1]);
    const std::int32_t pivot = high - 1;
    std::int32_t i = low;
    std::int32_t j = pivot;
    for (;;) {
      while (less(items[++i], items[pivot])) {
      }
      while (less(items[pivot], items[--j])) {
      }
      if (i >= j) break;
      std::swap(items[i], items[j]);
    }
    std::swap(items[i], items[pivot]);
    QuickSort(items + low, i - low, less);
    low = i + 1;
  }
  for (std::int32_t i = low + 1; i <= high; ++i) {
    for (std::int32_t j = i; j > low && less(items[j], items[j - 1]); --j) std::swap(items[j], items[j - 1]);
  }
}

}  // namespace QEL
