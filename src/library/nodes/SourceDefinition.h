#pragma once
// The inputs a node class takes from other nodes, handed out as new lists that the caller
// frees.
#include <cstdint>
#include <initializer_list>

#include "library/core/Array.h"
#include "library/core/String.h"

namespace QEL {

class DataContainer;

struct SourceDefinition {
  // Flags; kToggle puts a toggle on every row of the source, read with Node::GetSourceOption.
  static constexpr std::int32_t kToggle = 1;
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

// A new list holding copies of the definitions, in order; null when out of memory.
SourceDefinitionList* NewSourceDefinitions(std::initializer_list<SourceDefinition> definitions);

// What the source-list control asks of its node: move up (1), move down (2) or remove (3)
// the row of the entry.
struct SourceListAction {
  static constexpr std::int32_t kMoveUp = 1;
  static constexpr std::int32_t kMoveDown = 2;
  static constexpr std::int32_t kRemove = 3;

  std::int32_t action = 0;
  DataContainer* entry = nullptr;
};

// One row of the source list as the panel shows it: a heading has no entry.
struct SourceListRow {
  // Row flags on top of the definition's own.
  static constexpr std::int32_t kValid = 0x10;
  static constexpr std::int32_t kMissing = 0x20;
  static constexpr std::int32_t kBound = 0x40;

  DataContainer* entry = nullptr;
  std::int32_t kind = 0;
  String text;
  std::int32_t flags = 0;
  bool canMoveDown = false;
  bool canMoveUp = false;
};

using SourceListRows = Array<SourceListRow>;

}  // namespace QEL
