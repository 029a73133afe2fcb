#pragma once
// Reading one attribute of a container that may not exist yet: the container getters'
// zero defaults when it is missing, so that accessors never fail.
#include <cstdint>

#include "library/core/String.h"
#include "library/data/DataContainer.h"

namespace QEL {

inline std::int32_t ReadInt32(const DataContainer* a, std::int32_t id) { return a ? a->GetInt32(id) : 0; }
inline bool ReadBool(const DataContainer* a, std::int32_t id) { return a && a->GetBool(id); }
inline double ReadFloat64(const DataContainer* a, std::int32_t id) { return a ? a->GetFloat64(id) : 0.0; }
inline String ReadString(const DataContainer* a, std::int32_t id) { return a ? a->GetString(id) : String(); }

}  // namespace QEL
