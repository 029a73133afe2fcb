#pragma once
// How a value keeps its payload: the small records in the value's own storage, the larger
// ones and the owned objects allocated. Shared by the value and its record reader.
#include <new>
#include <type_traits>

#include "library/core/Color.h"
#include "library/core/Rect.h"
#include "library/core/String.h"
#include "library/core/Vector.h"
#include "library/data/Data.h"

namespace QEL::DataStorage {

inline bool IsScalarKind(std::int32_t kind) { return kind >= DataKindBool && kind <= DataKindFloat64; }

inline bool HasOwnTracks(std::int32_t kind) {
  return kind <= DataKindFloat64 || kind == DataKindVector || kind == DataKindColor;
}

inline bool MayHoldNoObject(std::int32_t kind) { return kind == DataKindBitmap || kind == DataKindCustom; }

// Small records live in the value's own storage, which spares most values an allocation
// of their own; the larger ones and the owned objects are allocated.
template <typename T>
constexpr bool kStoredInPlace = std::is_same_v<T, PointInt> || std::is_same_v<T, SizeInt> ||
                                std::is_same_v<T, RectInt> || std::is_same_v<T, PointFloat> ||
                                std::is_same_v<T, SizeFloat> || std::is_same_v<T, RectFloat> ||
                                std::is_same_v<T, Vector> || std::is_same_v<T, Color> || std::is_same_v<T, String>;

// Null only when allocation fails.
template <typename T, typename... Args>
T* MakeRecord(void* storage, const Args&... args) {
  if constexpr (kStoredInPlace<T>) {
    static_assert(sizeof(T) <= Data::kRecordBytes && alignof(T) <= 8);
    return new (storage) T(args...);
  } else {
    return new (std::nothrow) T(args...);
  }
}

template <typename T>
void DisposeRecord(void* object) {
  if constexpr (kStoredInPlace<T>) {
    static_cast<T*>(object)->~T();
  } else {
    delete static_cast<T*>(object);
  }
}

}  // namespace QEL::DataStorage
