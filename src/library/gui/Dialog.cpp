#include "library/gui/Dialog.h"

#include <new>

namespace QEL {

Dialog::Dialog(Window* window) : window(window) {}

void Dialog::SetData(DataContainer* data, const AttributeTemplate* attributeTemplate, std::int32_t classId) {
  binding.data = data;
  binding.attributeTemplate = attributeTemplate;
  binding.classId = classId;
}

Control* Dialog::GetRow(std::int32_t index) const {
  return index >= 0 && index < rows.GetCount() ? rows[index] : nullptr;
}

Control* Dialog::Add(ControlKind kind, Control* parent, std::int32_t attributeId) {
  auto* row = new (std::nothrow) Control(kind, parent, attributeId, binding);
  if (!row) return nullptr;
  if (rows.Add(row)) return row;
  delete row;
  return nullptr;
}

Control* Dialog::AddGroup(Control* parent, std::int32_t captionId, std::int32_t groupKind) {
  Control* row = Add(ControlKind::Group, parent, captionId);
  if (row) row->SetKindNumber(0, groupKind);
  return row;
}

Control* Dialog::AddSection(Control* parent, std::int32_t captionId, std::uint8_t* collapsedFlag) {
  Control* row = Add(ControlKind::Section, parent, captionId);
  if (row) row->SetCollapsedFlag(collapsedFlag);
  return row;
}

Control* Dialog::AddSeparator(Control* parent, std::int32_t id) {
  Control* row = Add(ControlKind::Separator, parent, id);
  if (row) row->SetLabel(false);
  return row;
}

Control* Dialog::AddEdit(Control* parent, std::int32_t attributeId, std::int32_t buttonKind,
                         std::int32_t formatKind, bool withLabel, bool readOnly) {
  Control* row = Add(ControlKind::Edit, parent, attributeId);
  if (!row) return nullptr;
  row->SetKindNumber(0, buttonKind);
  row->SetKindNumber(1, formatKind);
  row->SetLabel(withLabel);
  row->SetReadOnly(readOnly);
  return row;
}

Control* Dialog::AddCombo(Control* parent, std::int32_t attributeId, bool readOnly) {
  Control* row = Add(ControlKind::Combo, parent, attributeId);
  if (row) row->SetReadOnly(readOnly);
  return row;
}

Control* Dialog::AddCheckBox(Control* parent, std::int32_t attributeId) {
  return Add(ControlKind::CheckBox, parent, attributeId);
}

Control* Dialog::AddColor(Control* parent, std::int32_t attributeId) {
  return Add(ControlKind::Color, parent, attributeId);
}

Control* Dialog::AddList(Control* parent, std::int32_t attributeId, std::int32_t height, std::int32_t listOption) {
  Control* row = Add(ControlKind::List, parent, attributeId);
  if (!row) return nullptr;
  row->SetKindNumber(0, height);
  row->SetKindNumber(1, listOption);
  return row;
}

Control* Dialog::AddImage(Control* parent, std::int32_t attributeId) {
  return Add(ControlKind::Image, parent, attributeId);
}

Control* Dialog::AddButton(Control* parent, std::int32_t attributeId) {
  return Add(ControlKind::Button, parent, attributeId);
}

Control* Dialog::AddVector(Control* parent, std::int32_t attributeId, std::int32_t format, bool planarLabels,
                           std::int32_t option) {
  Control* row = Add(ControlKind::Vector, parent, attributeId);
  if (!row) return nullptr;
  row->SetKindNumber(0, format);
  row->SetKindNumber(1, option);
  row->SetKindNumber(2, planarLabels ? 1 : 0);
  return row;
}

Control* Dialog::AddFontPreview(Control* parent) {
  Control* row = Add(ControlKind::FontPreview, parent, kFontObjectId);
  if (row) row->SetLabel(false);
  return row;
}

Control* Dialog::AddSource(Control* parent, std::int32_t attributeId) {
  return Add(ControlKind::Source, parent, attributeId);
}

Control* Dialog::AddLink(Control* parent, std::int32_t attributeId, std::int32_t option, bool withLabel) {
  Control* row = Add(ControlKind::Link, parent, attributeId);
  if (!row) return nullptr;
  row->SetKindNumber(0, option);
  row->SetLabel(withLabel);
  return row;
}

}  // namespace QEL
