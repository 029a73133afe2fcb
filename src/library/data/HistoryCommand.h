#pragma once
// One undoable change of a document: a label for menus and the history window and the
// records that reverse it, newest first.
#include <cstdint>

#include "library/core/CoreClass.h"
#include "library/core/List.h"
#include "library/core/String.h"
#include "library/data/HistoryData.h"

namespace QEL {

class BaseClass;

class HistoryCommand : public CoreClass {
 public:
  explicit HistoryCommand(String label);
  ~HistoryCommand() override;

  String GetClassName() const override;

  // Ignores null; the record goes in front so that undo runs it before the older ones.
  void AddData(HistoryData* data);
  // A snapshot of the object's whole attribute tree, taken before an edit; nothing, and
  // false, without a tree or memory.
  bool AddSnapshot(BaseClass* object, String label);
  // Applies every record, newest first, filling the inverse with the reversing steps.
  void Execute(HistoryCommand* inverse);
  std::int32_t GetMemorySize() const;

  const String& GetLabel() const { return label; }
  void SetLabel(const String& text) { label = text; }
  std::int32_t GetSequenceNumber() const { return sequenceNumber; }
  void SetSequenceNumber(std::int32_t number) { sequenceNumber = number; }
  std::int32_t GetDataCount() const { return records.GetCount(); }
  // The i-th record counted from the newest; null out of range.
  HistoryData* GetData(std::int32_t i) const;

 private:
  std::int32_t sequenceNumber = 0;
  String label;
  ListPtr<HistoryData> records;
};

}  // namespace QEL
