/*
 * Holds the steps the curve generators share: setting up the class group, assembling the panel,
 * reading the values and making the creation handles. A subclass calls InitGenerator from its Init
 * and supplies AddClassPanel, which BuildDialog runs after the common curve rows. Values, class
 * rows and handles all work on the level 3 container, so that group has to be in place before they
 * are of use.
 */
#include "library/nodes/curves/NodeCurveGenerator.h"

#include <new>

#include "library/core/ClassIds.h"
#include "library/data/AttributeTemplateRegistry.h"
#include "library/data/Data.h"
#include "library/data/DataContainer.h"
#include "library/gui/Dialog.h"
#include "library/nodes/HandleList.h"

namespace QEL {

std::int32_t NodeCurveGenerator::GetClassIdMask() const { return 0xFFF0; }
std::int32_t NodeCurveGenerator::GetClassLevel() const { return ClassLevel::Third; }

Dialog* NodeCurveGenerator::BuildDialog(Window* window, Control* parent) {
  auto* dialog = new (std::nothrow) Dialog(window);
  if (!dialog) return nullptr;
  AddCurvePanel(*dialog, parent);
  AddClassPanel(*dialog, parent);
  return dialog;
}

bool NodeCurveGenerator::InitGenerator(std::int32_t classId, const char16_t* shortName, bool linear) {
  if (!NodeCurve::Init()) return false;
  // The level 2 group is written to directly, so this has to come after NodeCurve::Init has
  // succeeded.
  if (linear) {
    DataContainer* curve = GetLevel2Attributes();
    curve->SetInt32(kInterpolationId, CurveFragment::Linear);
    curve->SetInt32(kSubdivisionId, CurveFragment::ControlPoints);
  }
  return AddClassGroup(ClassLevel::Third, classId, shortName);
}

Control* NodeCurveGenerator::AddClassGroupRow(Dialog& dialog, Control* parent, std::int32_t classId,
                                              std::uint8_t* collapsed) {
  // The data is set before the group row is made, and subclasses add their own rows to the
  // returned group afterwards.
  dialog.SetData(GetLevel3Attributes(), ::QEL::FindTemplate(classId), classId);
  return dialog.AddGroup(parent, kClassGroupCaption, Dialog::kGroupOuter, collapsed);
}

GeneratorValues NodeCurveGenerator::ReadValues() const { return GeneratorValues(GetLevel3Attributes(), GetClassId()); }

namespace {

// The value of a numeric attribute in its own kind; 0 for others.
double CurrentValue(const Data* value) {
  if (!value) return 0.0;
  switch (value->GetKind()) {
    case DataKindInt32:
      return value->GetInt32();
    case DataKindFloat32:
      return value->GetFloat32();
    case DataKindFloat64:
      return value->GetFloat64();
    default:
      return 0.0;
  }
}

}  // namespace

HandleList* NodeCurveGenerator::NewHandles(std::initializer_list<StartRow> starts,
                                           std::initializer_list<HandleRow> handles) {
  auto* list = new (std::nothrow) HandleList;
  if (!list) return nullptr;
  const DataContainer* values = GetLevel3Attributes();
  // Without a class group each lookup gives null, and the rows are still offered to the list with
  // a null target.
  auto value = [values](std::int32_t id) { return values ? values->Find(id) : nullptr; };
  bool complete = true;
  // The call stands before the && so that a failed row does not keep later ones from being added;
  // the failure is only remembered.
  for (const StartRow& start : starts)
    complete = list->AddStartValue(value(start.attributeId), start.value) && complete;
  for (const HandleRow& row : handles) {
    CreationDragValue handle;
    handle.target = value(row.attributeId);
    // A gear with 10 teeth gives its teeth handle the offset 10, while its radius handle gets 0.
    handle.offset = row.fromCurrent ? CurrentValue(handle.target) : 0.0;
    handle.scale = row.scale;
    handle.lower = row.minimum;
    handle.upper = kHandleLimit;
    handle.dragKind = row.measure;
    handle.phase = row.phase;
    handle.reanchor = row.reanchor;
    handle.label = row.label;
    complete = list->AddHandle(handle) && complete;
  }
  // A list that lacks a row is deleted rather than returned, so callers get either the full set or
  // null.
  if (complete) return list;
  delete list;
  return nullptr;
}

void NodeCurveGenerator::AddEdits(Dialog& dialog, Control* group, std::initializer_list<std::int32_t> ids) {
  for (std::int32_t id : ids) dialog.AddEdit(group, id, Dialog::kEditNumeric, 0, true, false);
}

}  // namespace QEL
