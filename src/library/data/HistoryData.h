#pragma once
// One elementary undo step: what is needed to reverse an object added, removed or replaced,
// a selection changed or an attribute tree overwritten.
#include <cstdint>

#include "library/core/Array.h"
#include "library/core/String.h"

namespace QEL {

class DataContainer;
class HistoryCommand;

struct HistoryData {
  enum Kind : std::int32_t {
    kSnapshot = 0,
    kCreate = 1,
    kDelete = 2,
    kReplace = 4,
    kSelection = 0x20,
    // Values of the current document's own attributes, under the ids listed in `ids`.
    kDocumentValues = 0x40,
  };

  HistoryData(String label, DataContainer* liveTree, DataContainer* savedTree, std::int32_t objectId,
              std::int32_t classId, std::int32_t kind);
  HistoryData(const HistoryData&) = delete;
  HistoryData& operator=(const HistoryData&) = delete;
  ~HistoryData();

  // A record of the values now under the ids of the document's attribute tree; null when it
  // cannot be allocated. Applying it writes them back and tells the document of the first id.
  static HistoryData* DocumentValues(String label, DataContainer* attributes, const Array<int>& ids);

  // Reverses the step on the current document's object store and adds the step that
  // reverses this one to the inverse command.
  void Apply(HistoryCommand* inverse);

  std::int32_t kind;
  String label;
  std::int32_t objectId;
  std::int32_t classId;
  DataContainer* liveTree;
  DataContainer* savedTree;
  std::int32_t listIndex = 0;
  Array<int> ids;
};

}  // namespace QEL
