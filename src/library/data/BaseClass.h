#pragma once
// Base of every object that lives in a document (nodes, textures, materials, tools). Its
// state lives in its attribute tree; the members only link it to its document and hold
// the change flags and the dependencies that order evaluation.
#include <cstdint>

#include "library/core/List.h"
#include "library/core/String.h"
#include "library/data/WindowHost.h"

namespace QEL {

class DataContainer;
class Document;
class HistoryCommand;
struct MergeOptions;

class BaseClass : public WindowHost {
 public:
  static constexpr std::int32_t kNameId = 0x10;
  static constexpr std::int32_t kObjectIdId = 0x20;
  static constexpr std::int32_t kSelectedId = 0x50;
  static constexpr std::int32_t kState96Id = 0x60;
  static constexpr std::int32_t kState112Id = 0x70;
  static constexpr std::int32_t kAllChanged = 0xFFFF;

  BaseClass();
  ~BaseClass() override;

  String GetClassName() const override;
  void RecordAttributesChange(std::int32_t attributeId, String label) override;
  void OnAttributesChanged(std::int32_t attributeId) override;
  void OnControlValueWritten(std::int32_t attributeId) override;

  virtual void SetDocument(Document* document, DataContainer* attributes);
  virtual bool Init();
  virtual BaseClass* Duplicate(Document* target, HistoryCommand* command, bool rename);
  // Deletes the object; the attribute tree too unless a command's record holds it.
  virtual void Destroy(HistoryCommand* command);
  virtual void OnAttributesRestored(std::int32_t recordKind);
  virtual void OnPresetApplied();
  virtual void CollectDependencies();
  virtual void OnDependencyChanged(std::int32_t changeFlags);
  // True for the object itself or anything reached through dependencies of flag 0. Each
  // object is visited once, so cycles among the dependencies end.
  virtual bool DependsOn(const BaseClass* object) const;
  virtual bool HasKeyAt(std::int32_t frame) const;
  virtual bool IsAnimated();
  virtual void SetTime(double time);
  virtual void OnTimeChanged();
  virtual void OnLoaded();
  virtual void OnDocumentLoaded(std::int32_t value);
  // -1 for all attributes.
  virtual void InvalidateAttribute(std::int32_t attributeId);
  virtual void OnDuplicated();
  virtual void RemapObjectIds(const MergeOptions* options);
  virtual void Evaluate(std::int32_t pass);
  virtual void InvalidateOrder();
  virtual void UpdateDocument();
  virtual void CacheValues();
  virtual void PrepareData();
  // Frees what CacheValues kept, once a worker is done with its private copy.
  virtual void ReleaseValues();
  virtual bool HasChangeFlags(std::int32_t mask) const;
  virtual void SetChangeFlags(std::int32_t mask);
  virtual std::int32_t GetChangeFlags() const;
  virtual void ClearChangeFlags();
  virtual std::int32_t GetIconId() const;
  virtual void SetSelectedState(bool selected);
  virtual bool GetSelectedState() const;
  virtual void Select();
  virtual void Deselect();
  virtual void SetState96(bool value);
  virtual bool GetState96() const;
  virtual void SetState96Off();
  virtual void SetState96On();
  virtual void SetState112(bool value);
  virtual bool GetState112() const;
  virtual void SetState112On();
  virtual void SetState112Off();

  void SetName(String name);
  String GetName() const;
  std::int32_t GetObjectId() const;
  // Ignores null and objects already listed.
  void AddDependency(BaseClass* object, std::uint8_t flag);
  void ClearDependencies();

  // Attribute groups by class level: the Container value under 0x100 times the level.
  DataContainer* GetAttributes() const;
  DataContainer* GetLevel2Attributes() const;
  DataContainer* GetLevel3Attributes() const;
  DataContainer* GetLevel4Attributes() const;
  DataContainer* GetAttributeGroup(std::int32_t key) const;

  Document* GetDocument() const { return document; }
  DataContainer* GetAttributeTree() const { return attributes; }
  void SetAttributeTree(DataContainer* tree);
  ListPtr<BaseClass>& GetDependencies() { return dependencies; }
  const ListPtr<BaseClass>& GetDependencies() const { return dependencies; }
  const List<int>& GetDependencyFlags() const { return dependencyFlags; }
  std::int32_t GetPendingCount() const { return pendingCount; }
  void SetPendingCount(std::int32_t count) { pendingCount = count; }

 private:
  Document* document = nullptr;
  DataContainer* attributes = nullptr;
  std::int32_t changeFlags = kAllChanged;
  // Borrowed: entries are only unlinked, never deleted.
  ListPtr<BaseClass> dependencies;
  List<int> dependencyFlags;
  std::int32_t pendingCount = 0;
};

}  // namespace QEL
