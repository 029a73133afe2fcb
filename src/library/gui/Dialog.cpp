/*
 * Builds the rows of a dialog: an Add method makes a control, Setup binds it to an attribute and
 * creates it, Record notes its kind and lists it, and AppendRow puts it into its parent group.
 * AddSingle and AddLabelled run these steps in that order for one control, and AddVector repeats
 * them for three components. SetData has to come first, because descriptors and values are looked
 * up while a control is being added. A parent has to be added before its children, since Setup
 * reads its layer.
 */
#include "library/gui/Dialog.h"

#include <new>

#include "library/data/AttributeTemplate.h"
#include "library/data/DataContainer.h"
#include "library/gui/ControlGroup.h"
#include "library/gui/ControlLink.h"
#include "library/gui/ControlSource.h"
#include "library/gui/ControlStatic.h"
#include "library/gui/Window.h"

namespace QEL {

namespace {

// Checks the type before the cast, so a null or a control of another type gives null and callers
// need only one test.
ControlGroup* AsGroup(Control* control) {
  return control && control->GetControlType() == Control::kTypeGroup ? static_cast<ControlGroup*>(control) : nullptr;
}

}  // namespace

Dialog::Dialog(Window* window) : window(window) {}

Dialog::~Dialog() = default;

void Dialog::SetData(DataContainer* data, const AttributeTemplate* attributeTemplate, std::int32_t stringClassId) {
  binding.data = data;
  binding.attributeTemplate = attributeTemplate;
  binding.classId = stringClassId;
}

// Counts recorded controls, not labels: after a vector and then a check box in an empty dialog,
// index 0 is the vector's first edit and index 1 the check box.
Control* Dialog::GetRow(std::int32_t index) const {
  return index >= 0 && index < made.GetCount() ? made[index] : nullptr;
}

String Dialog::GetComponentSuffix(std::int32_t component, bool planar) {
  static const char16_t* const kPlain[] = {u" . X", u" . Y", u" . Z"};
  static const char16_t* const kPlanar[] = {u" . XY", u" . XZ", u" . YZ"};
  if (component < 0 || component > 2) return String();
  return String(planar ? kPlanar[component] : kPlain[component]);
}

bool Dialog::Setup(Control* parent, Control* control, std::int32_t attributeId, std::int32_t component,
                   std::int32_t width, std::int32_t height) {
  if (!control) return false;
  const AttributeTemplate* source = binding.attributeTemplate;
  ControlGroup* group = AsGroup(parent);
  // Children of a nested group are described by that group's own template, while their values
  // still come from the dialog's data. Only the direct parent is asked, so controls in another
  // kind of group inside it use the dialog's template again.
  if (group && group->GetGroupKind() == ControlGroup::kKindNested) source = group->GetOwnTemplate();
  // Templates hand out read-only descriptors; controls only read them.
  auto* descriptor = const_cast<AttributeDescriptor*>(source ? source->FindDescriptor(attributeId) : nullptr);
  Data* value = binding.data ? binding.data->Find(attributeId) : nullptr;
  // Bind goes before Create, so the control has its descriptor and value by the time it is
  // created. The layer is one above the parent's: 3 under a parent in layer 2, and 0 without a
  // parent.
  control->Bind(descriptor, value, attributeId, component, binding.classId);
  control->Create(0, 0, width, height, parent ? parent->GetLayer() + 1 : 0);
  control->SetTemplateClassId(templateClassId);
  Keep(control);
  return true;
}

Control* Dialog::Keep(Control* control) {
  // With a window the control is handed to it; owned is used only when the dialog has none.
  if (window) {
    window->AddControl(control);
  } else if (!owned.Add(control)) {
    delete control;
    return nullptr;
  }
  return control;
}

void Dialog::Record(Control* control, ControlKind kind) {
  if (!control) return;
  control->SetRecord(kind, binding);
  made.Add(control);
}

void Dialog::AppendRow(Control* parent, Control* label, Control* value, Control* extra) {
  ControlGroup* group = AsGroup(parent);
  if (!group) {
    // A free-standing control still knows where it was added.
    for (Control* control : {label, value, extra}) {
      if (control) control->SetParent(parent);
    }
    return;
  }
  auto* row = new (std::nothrow) GroupRow(label, value, extra);
  if (row) group->AddRow(row);
}

// Passes component -1, which lies outside the 0 to 2 of a vector. A null value ends here as a null
// result, so callers can pass on what a Make method or a failed allocation gave them without a
// test.
Control* Dialog::AddSingle(Control* parent, Control* value, ControlKind kind, std::int32_t attributeId,
                           std::int32_t width, std::int32_t height) {
  if (!value) return nullptr;
  if (!Setup(parent, value, attributeId, -1, width, height)) return nullptr;
  Record(value, kind);
  AppendRow(parent, nullptr, value);
  return value;
}

Control* Dialog::AddLabelled(Control* parent, Control* value, ControlKind kind, std::int32_t attributeId,
                             bool withLabel, std::int32_t height) {
  // Tested before the label is made, so a value that could not be made leaves no lone label
  // behind.
  if (!value) return nullptr;
  Control* label = nullptr;
  if (withLabel) {
    label = new (std::nothrow) ControlStatic(window);
    if (label) Setup(parent, label, attributeId, -1, 0, height);
  }
  Setup(parent, value, attributeId, -1, 0, height);
  Record(value, kind);
  // Follows whether a label was really made: if its allocation failed, the value still gets its
  // row and is told that it has none.
  value->SetLabel(label != nullptr);
  AppendRow(parent, label, value);
  return value;
}

Control* Dialog::AddGroup(Control* parent, std::int32_t attributeId, std::int32_t groupKind,
                               std::uint8_t* collapsedFlag, std::int32_t presetClassId,
                               const AttributeTemplate* ownTemplate) {
  auto* group = new (std::nothrow) ControlGroup(window);
  if (!group) return nullptr;
  // These are set before AddSingle, which creates the group. The own template serves the children
  // added later; the group itself is described through its parent like other controls.
  group->SetGroupKind(groupKind);
  group->SetCollapsedStorage(collapsedFlag);
  group->SetPresetClassId(presetClassId);
  group->SetOwnTemplate(ownTemplate);
  if (!AddSingle(parent, group, groupKind == kGroupSection ? ControlKind::Section : ControlKind::Group, attributeId,
                 0, 0)) {
    return nullptr;
  }
  group->SetKindNumber(0, groupKind);
  group->SetCollapsedFlag(collapsedFlag);
  return group;
}

Control* Dialog::AddSection(Control* parent, std::int32_t attributeId, std::uint8_t* collapsedFlag) {
  return AddGroup(parent, attributeId, kGroupSection, collapsedFlag);
}

Control* Dialog::AddSeparator(Control* parent, std::int32_t attributeId) {
  Control* control = AddSingle(parent, MakeSeparator(), ControlKind::Separator, attributeId, -1, 6);
  if (control) control->SetLabel(false);
  return control;
}

Control* Dialog::AddButton(Control* parent, std::int32_t attributeId) {
  return AddSingle(parent, MakeButton(), ControlKind::Button, attributeId, -1, -1);
}

Control* Dialog::AddEdit(Control* parent, std::int32_t attributeId, std::int32_t buttonKind, std::int32_t editType,
                         bool withLabel, bool readOnly) {
  Control* edit = MakeEdit(buttonKind, editType, readOnly);
  if (!AddLabelled(parent, edit, ControlKind::Edit, attributeId, withLabel, 0)) return nullptr;
  edit->SetKindNumber(0, buttonKind);
  edit->SetKindNumber(1, editType);
  return edit;
}

Control* Dialog::AddColor(Control* parent, std::int32_t attributeId) {
  return AddLabelled(parent, MakeColor(), ControlKind::Color, attributeId, true, 24);
}

Control* Dialog::AddVector(Control* parent, std::int32_t attributeId, std::int32_t editType, bool planar,
                           bool readOnly) {
  Control* first = nullptr;
  // Read-only components get no spin buttons.
  const std::int32_t buttonKind = readOnly ? kEditPlain : kEditNumeric;
  for (std::int32_t component = 0; component < 3; ++component) {
    Control* edit = MakeEdit(buttonKind, editType, readOnly);
    // A component whose edit cannot be made is left out together with its label, and the first
    // edit that was made is the one returned, even if it is not component 0.
    if (!edit) continue;
    auto* label = new (std::nothrow) ControlStatic(window);
    if (label) {
      Setup(parent, label, attributeId, component, 0, 0);
      label->SetSecondText(GetComponentSuffix(component, planar));
    }
    Setup(parent, edit, attributeId, component, 0, 0);
    edit->SetKindNumber(0, buttonKind);
    edit->SetKindNumber(1, editType);
    edit->SetKindNumber(2, planar ? 1 : 0);
    AppendRow(parent, label, edit);
    if (!first) {
      first = edit;
      Record(edit, ControlKind::Vector);
    } else {
      // Components after the first carry a record but stay out of made, so the whole vector is one
      // entry for GetRow.
      edit->SetRecord(ControlKind::Vector, binding);
    }
  }
  return first;
}

Control* Dialog::AddCombo(Control* parent, std::int32_t attributeId, bool readOnly) {
  return AddLabelled(parent, MakeCombo(readOnly), ControlKind::Combo, attributeId, true, 0);
}

Control* Dialog::AddCheckBox(Control* parent, std::int32_t attributeId) {
  return AddLabelled(parent, MakeCheckBox(), ControlKind::CheckBox, attributeId, true, 0);
}

Control* Dialog::AddImage(Control* parent, std::int32_t attributeId, bool pointPicking, bool withFrame) {
  return AddSingle(parent, MakeImage(pointPicking, withFrame), ControlKind::Image, attributeId, 0, 0);
}

Control* Dialog::AddProgress(Control* parent, std::int32_t attributeId) {
  return AddSingle(parent, MakeProgress(), ControlKind::Other, attributeId, 0, 18);
}

Control* Dialog::AddGradient(Control* parent) {
  return AddSingle(parent, MakeGradient(), ControlKind::Other, kGradientId, 0, 0);
}

Control* Dialog::AddTasks(Control* parent) {
  return AddSingle(parent, MakeTasks(), ControlKind::Other, kTasksId, 0, 0);
}

Control* Dialog::AddFont(Control* parent) {
  Control* control = AddSingle(parent, MakeFont(), ControlKind::FontPreview, kFontObjectId, 0, 48);
  if (control) control->SetLabel(false);
  return control;
}

Control* Dialog::AddList(Control* parent, std::int32_t attributeId, std::int32_t height, std::int32_t rowButtonMode) {
  Control* control = AddSingle(parent, MakeList(rowButtonMode), ControlKind::List, attributeId, 0, height);
  if (!control) return nullptr;
  // What a kind number means depends on the control's kind: number 0 is the height here, but the
  // button kind for an edit.
  control->SetKindNumber(0, height);
  control->SetKindNumber(1, rowButtonMode);
  return control;
}

Control* Dialog::AddLink(Control* parent, std::int32_t attributeId, std::int32_t createMenuKind, bool withLabel) {
  auto* link = new (std::nothrow) ControlLink(window);
  if (!link) return nullptr;
  link->SetCreateMenuKind(createMenuKind);
  if (!AddLabelled(parent, link, ControlKind::Link, attributeId, withLabel, 0)) return nullptr;
  link->SetKindNumber(0, createMenuKind);
  return link;
}

Control* Dialog::AddSource(Control* parent, std::int32_t attributeId) {
  return AddSingle(parent, new (std::nothrow) ControlSource(window), ControlKind::Source, attributeId, 0, 0);
}

Control* Dialog::AddWorldMap(Control* parent) {
  Control* control = AddSingle(parent, MakeWorldMap(), ControlKind::Other, kWorldMapId, 0, 0);
  if (!control || !binding.data) return control;
  const std::int32_t extra[] = {kWorldMapLatitudeId, kWorldMapLongitudeId, kWorldMapZoneId, kDateTimeValueId};
  // The order of extra has to follow the map's value numbers: i = 0 sets the latitude as value 1,
  // and i = 3 the date and time as value 4. Without data the control is returned with these unset.
  for (std::int32_t i = 0; i < 4; ++i) control->SetData(i + 1, binding.data->Find(extra[i]));
  return control;
}

Control* Dialog::AddDateTime(Control* parent) {
  Control* control = AddSingle(parent, MakeDateTime(), ControlKind::Other, kDateTimeId, 0, 0);
  // Looks up the same id that the world map takes as its value 4, so both controls in one dialog
  // show one date and time.
  if (control && binding.data) control->SetData(1, binding.data->Find(kDateTimeValueId));
  return control;
}

}  // namespace QEL
