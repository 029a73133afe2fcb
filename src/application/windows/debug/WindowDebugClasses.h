#pragma once
// The classes browser: the current document's objects with their ids, names, class names
// and memory use, the same objects in evaluation order, the dependencies and the whole
// attribute tree of a selected object, and the texts, kind, size and limits of a selected
// attribute. Rows and items name objects and attributes by id and are looked up again on
// a click, so a click never reaches an object or value the document has since freed.
#include <cstdint>

#include "application/windows/debug/WindowDeveloper.h"
#include "library/core/Array.h"
#include "library/core/Color.h"
#include "library/core/String.h"

namespace QEL {

class AttributeTemplate;
class BaseClass;
class DataContainer;
class TreeItem;

class WindowDebugClasses : public WindowDeveloper {
 public:
  static constexpr std::int32_t kClassId = 0x3F0;
  static constexpr std::int32_t kObjectsFrameId = 0x1000;
  static constexpr std::int32_t kDependenciesFrameId = 0x1010;
  static constexpr std::int32_t kAttributesFrameId = 0x1020;
  static constexpr std::int32_t kDetailsId = 0x1030;
  static constexpr std::int32_t kOrderFrameId = 0x1040;
  static constexpr std::int32_t kObjectsListId = 0x1050;
  static constexpr std::int32_t kDependenciesListId = 0x1060;
  static constexpr std::int32_t kOrderListId = 0x1070;
  static constexpr std::int32_t kAttributesTreeId = 0x1080;
  // The detail fields: five texts, then seven numbers.
  static constexpr std::int32_t kAttributeIdText = 0x1100;
  static constexpr std::int32_t kAttributeText = 0x1110;
  static constexpr std::int32_t kAttributeTooltip = 0x1120;
  static constexpr std::int32_t kKindText = 0x1130;
  static constexpr std::int32_t kSizeText = 0x1140;
  static constexpr std::int32_t kMinimum = 0x1200;
  static constexpr std::int32_t kLastNumber = 0x1260;

  WindowDebugClasses();
  ~WindowDebugClasses() override;

  String GetClassName() const override { return u"WindowDebugClasses"; }
  std::int32_t GetClassId() const override { return kClassId; }

  static Color GetClassColor(const BaseClass* object);
  // What the attribute tree shows for the value and which icon; empty for a value that
  // gets no item of its own.
  static String GetValueText(std::int32_t classId, const Data& value, std::int32_t* icon);

  void ShowObject(BaseClass* object);
  void ShowAttribute(std::int32_t classId, const Data* value);
  BaseClass* GetShownObject() const;
  String GetDetailText(std::int32_t id) const;
  double GetDetailNumber(std::int32_t id) const;

  bool GetListColumns(Control* control) override;
  bool GetListRows(Control* control) override;
  void ControlNotifyAction(Control* control, const ListAction& action) override;
  void OnMessage(std::int32_t id, std::int64_t parameter) override;
  void OnSize(std::int32_t width, std::int32_t height) override;

  ControlList* GetObjectsList() const { return objectsList; }
  ControlList* GetDependenciesList() const { return dependenciesList; }
  ControlList* GetOrderList() const { return orderList; }
  ControlTree* GetAttributesTree() const { return attributesTree; }
  ControlGroup* GetDetails() const { return details; }
  ControlGroup* GetOrderFrame() const { return orderFrame; }
  ControlGroup* GetAttributesFrame() const { return attributesFrame; }
  // The value the item stands for, found again in the shown object; null for none.
  const Data* FindItemValue(const TreeItem* item) const;

 private:
  void BuildAttributes();
  void BuildControls();
  void BuildDetailsPanel();
  void FillObjects(ControlList* list, bool evaluationOrder);
  void FillDependencies();
  void FillAttributes();
  void AddContainerItems(TreeItem* parent, const DataContainer& container, const void* path);
  void AddAttributeItem(TreeItem* parent, std::int32_t classId, const Data& value, const void* path);

  AttributeTemplate* attributes = nullptr;
  DataContainer* values = nullptr;
  std::int32_t shownObject = -1;
  Array<std::int32_t> objectRows;
  ControlGroup* objectsFrame = nullptr;
  ControlGroup* dependenciesFrame = nullptr;
  ControlGroup* attributesFrame = nullptr;
  ControlGroup* details = nullptr;
  ControlGroup* orderFrame = nullptr;
  ControlList* objectsList = nullptr;
  ControlList* dependenciesList = nullptr;
  ControlList* orderList = nullptr;
  ControlTree* attributesTree = nullptr;
};

}  // namespace QEL
