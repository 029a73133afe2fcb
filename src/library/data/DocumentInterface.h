#pragma once
// What the object model needs of a document: its object store, its undo history and the
// keys-added flag. The application's document class derives from this and supplies the
// members; the current document is the core object's (Services().GetCurrentDocument()).
#include <cstdint>

#include "library/data/WindowHost.h"

namespace QEL {

class ClassLibrary;
class DataContainer;
class ManagerHistory;

class Document : public WindowHost {
 public:
  // The Int32 document attribute holding the value handed to every object after a load.
  static constexpr std::int32_t kLoadedValueId = 0x1280;
  static constexpr std::int32_t kRootObjectId = 0x1000;

  virtual ClassLibrary* GetClassLibrary() = 0;
  virtual ManagerHistory* GetHistory() = 0;
  virtual DataContainer* GetAttributes() = 0;

  // Set when a track got its first key; the animation window clears it.
  bool GetKeysAdded() const { return keysAdded != 0; }
  void SetKeysAdded(bool value) { keysAdded = value ? 1 : 0; }

 private:
  std::uint8_t keysAdded = 0;
};

}  // namespace QEL
