#pragma once
// Two texts and a number: a message's name and label, or one language slot of a string
// table entry (text and tool tip).
#include <cstdint>

#include "library/core/String.h"

namespace QEL {

struct StringPair {
  String first;
  String second;
  std::int32_t value = 0;
};

}  // namespace QEL
