#pragma once
// The inputs a node class takes from other nodes, and the interactive handles it offers:
// both handed out as new lists that the caller frees.
#include <cstdint>

#include "library/core/Array.h"
#include "library/core/String.h"

namespace QEL {

class DataContainer;

struct SourceDefinition {
  // Flags.
  static constexpr std::int32_t kSingle = 4;
  static constexpr std::int32_t kOptional = 8;
  static constexpr std::int32_t kHeading = 0x80;
  static constexpr std::int32_t kUnitWeight = 0x100;
  // Kinds: which link a source entry holds.
  static constexpr std::int32_t kAnyNode = 0;
  static constexpr std::int32_t kCurveNode = 1;
  static constexpr std::int32_t kSurfaceNode = 2;

  std::int32_t kind = kAnyNode;
  String label;
  std::int32_t sourceId = 0;
  std::int32_t flags = 0;
};

// Clear frees every record with its label.
using SourceDefinitionList = ArrayPtr<SourceDefinition>;

// What the source-list control asks of its node: move up (1), move down (2) or remove (3)
// the row of the entry.
struct SourceListAction {
  std::int32_t action = 0;
  DataContainer* entry = nullptr;
};

struct HandleRecord {
  String label;
};

using HandleList = ArrayPtr<HandleRecord>;

}  // namespace QEL
