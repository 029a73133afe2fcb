#pragma once
// What a scene merge takes from the merged file, and the old-to-new object id table it
// leaves for the merged objects to translate the ids their attributes hold.
#include <cstdint>

#include "library/core/String.h"

namespace QEL {

struct MergeOptions {
  static constexpr std::int32_t kNodes = 1;
  static constexpr std::int32_t kCameras = 2;
  static constexpr std::int32_t kLights = 4;
  static constexpr std::int32_t kTextures = 8;
  static constexpr std::int32_t kMaterials = 0x10;
  static constexpr std::int32_t kGroupUnderNode = 0x1000;

  MergeOptions() = default;
  MergeOptions(const MergeOptions&) = delete;
  MergeOptions& operator=(const MergeOptions&) = delete;
  ~MergeOptions() { delete[] idTable; }

  struct IdMapping {
    std::int32_t oldId;
    std::int32_t newId;
  };

  // The new id of an old one; -1 for ids outside the table and objects not merged.
  std::int32_t MapId(std::int32_t oldId) const;
  // Ignores ids outside the table.
  void SetMapping(std::int32_t oldId, std::int32_t newId);
  // A table of the old ids given (any order, repeats allowed), each mapped to -1. It holds
  // one entry per id the merged file has, however large the ids are.
  bool AllocateIdTable(const std::int32_t* oldIds, std::int32_t count);

  String path;
  std::int32_t optionBits = 0;
  std::int32_t oldRootId = -1;
  IdMapping* idTable = nullptr;  // ascending old ids
  std::int32_t idTableCount = 0;
};

}  // namespace QEL
