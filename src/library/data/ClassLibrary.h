#pragma once
// The document's object store: owns every document object, hands out object ids, keeps the
// user's selections, orders the objects by their dependencies and brings the document up to
// date after every change; writes, reads and merges the object part of a scene.
#include <cstdint>

#include "library/core/Array.h"
#include "library/core/CoreClass.h"
#include "library/core/HashMap.h"
#include "library/core/String.h"
#include "library/data/ClassNameIndex.h"

namespace QEL {

class BaseClass;
class DataContainer;
class Document;
class HistoryCommand;
class MemoryStream;
struct MergeOptions;

class ClassLibrary : public CoreClass {
 public:
  static constexpr std::int32_t kSelectionListCount = 16;
  static constexpr std::int32_t kSelectionNodes = 0;
  static constexpr std::int32_t kSelectionMaterials = 1;
  static constexpr std::int32_t kSelectionTextures = 2;

  explicit ClassLibrary(Document* document);
  ~ClassLibrary() override;

  String GetClassName() const override;

  bool Write(MemoryStream& stream) const;
  // Into an empty store. A truncated or damaged object part fails and leaves the store as
  // it was; records of unregistered classes are skipped.
  bool Read(MemoryStream& stream);
  // Adds the accepted objects of another scene's object part under fresh ids, without undo
  // records; the options receive the old-to-new id table. Damaged input fails and merges
  // nothing.
  bool Merge(MemoryStream& stream, MergeOptions& options);

  void AddObject(BaseClass* object, HistoryCommand* command);
  void RemoveObject(BaseClass* object, HistoryCommand* command);
  BaseClass* ReplaceObject(BaseClass* oldObject, BaseClass* newObject, HistoryCommand* command);

  BaseClass* GetObject(std::int32_t index) const;
  std::int32_t GetObjectCount() const { return objects.GetCount(); }
  BaseClass* FindObject(std::int32_t objectId) const;
  BaseClass* FindObjectByName(String name) const;
  // Every change of a stored object's name comes here, so that FindObjectByName sees it.
  void OnObjectRenamed(BaseClass* object);
  // The caller frees the result with ArrayPtr<T>::ReleaseStorage and deletes it.
  ArrayPtr<BaseClass>* GetObjectsOfClass(std::int32_t classId, std::int32_t mask) const;

  std::int32_t GetNextObjectId() const { return nextObjectId; }
  void SetNextObjectId(std::int32_t id) { nextObjectId = id; }
  // Every object creation, temporary default instances included, takes one id.
  std::int32_t TakeNextObjectId() { return nextObjectId++; }

  bool SortByDependencies();
  bool Update();
  void SetOrderDirty() { orderDirty = true; }
  bool IsOrderDirty() const { return orderDirty; }
  const ArrayPtr<BaseClass>& GetEvaluationOrder() const { return evaluationOrder; }

  void SelectAll(std::int32_t list, HistoryCommand* command);
  void DeselectAll(std::int32_t list, HistoryCommand* command);
  void InvertSelection(std::int32_t list, HistoryCommand* command);
  void AddToSelection(std::int32_t list, BaseClass* object, HistoryCommand* command);
  void SelectOnly(std::int32_t list, BaseClass* object, HistoryCommand* command);
  // Takes the object out of the list without recording anything.
  void RemoveFromSelection(std::int32_t list, BaseClass* object);
  bool IsSelected(std::int32_t list, BaseClass* object) const;
  BaseClass* GetSelected(std::int32_t list, std::int32_t i) const;
  std::int32_t GetSelectedCount(std::int32_t list) const;
  void RecordSelectionChange(std::int32_t list, HistoryCommand* command);
  // Empties the list and appends the objects of the ids that still resolve, in order.
  void RestoreSelection(std::int32_t list, const Array<int>& ids);

  Document* GetDocument() const { return document; }
  // True while the store deletes all its objects: each object then goes on its own, so
  // objects leave the others alone.
  bool IsClosing() const { return closing; }

 private:
  struct Record;
  static bool ReadRecords(MemoryStream& stream, std::int32_t count, Array<Record>& records);
  static void DeleteTrees(Array<Record>& records);
  void ConformToDefaults(std::int32_t classId, DataContainer* tree);
  void ClearDefaultTrees();
  BaseClass* CreateFromRecord(std::int32_t classId, DataContainer*& tree);
  void Unregister(BaseClass* object);
  void IndexName(BaseClass* object);
  void DropNameIndex();
  ArrayPtr<BaseClass>* GetList(std::int32_t list) const;
  bool EvaluateInOrder();

  Document* document;
  ArrayPtr<BaseClass> objects;
  HashMap<BaseClass> byId;
  ClassNameIndex byName;
  // Cleared for good once the index failed to follow a change: the names are then read.
  bool byNameValid = true;
  std::int32_t nextObjectId = 0;
  ArrayPtr<BaseClass> evaluationOrder;
  bool orderDirty = true;
  bool closing = false;
  ArrayPtr<BaseClass>* selectionLists[kSelectionListCount] = {};
  // The default attributes of each class met during one read, made once: a default
  // instance per record would look its unique name up among every object read before it.
  struct DefaultTree {
    std::int32_t classId;
    DataContainer* tree;
  };
  Array<DefaultTree> defaultTrees;
};

}  // namespace QEL
