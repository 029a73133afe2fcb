/*
 * Builds dialogs row by row and checks what each added control ends up bound to. SetData makes a
 * container, template and class id current, the Add calls then create controls from whatever is
 * current, and a group arranges its children as label and value cells. The dialog and the group
 * therefore keep separate row counts, which the tests compare on purpose. Later tests cover state
 * that outlives a dialog, a complete panel built by Noise, and templates registered by two
 * controls; these rely on the template registry that the fixture creates before each test and
 * deletes after it.
 */
#include <gtest/gtest.h>

#include "../core/TestServices.h"
#include "library/data/AttributeTemplate.h"
#include "library/data/AttributeTemplateRegistry.h"
#include "library/data/DataContainer.h"
#include "library/data/Noise.h"
#include "library/core/Vector.h"
#include "library/gui/ControlDateTime.h"
#include "library/gui/ControlGroup.h"
#include "library/gui/ControlStatic.h"
#include "library/gui/ControlWorldMap.h"
#include "library/gui/Dialog.h"

namespace QEL {
namespace {

class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override { services.templates = new TemplateRegistry; }
  void TearDown() override { DeleteTemplateRegistry(services.templates); }

  TestServices services;
};

// A three-attribute template and its container: a number, a vector and a flag.
struct Panel {
  static constexpr std::int32_t kNumber = 0x1100;
  static constexpr std::int32_t kPosition = 0x1200;
  static constexpr std::int32_t kFlag = 0x1300;

  Panel() : attributes(u"Panel", 0x77) {
    attributeTemplate.AddFloat(kNumber, 1.5, 0.0, 10.0, 0.1, 1.0);
    attributeTemplate.AddVector(kPosition, Vector{1, 2, 3}, -100.0, 100.0, 1.0, 1.0);
    attributeTemplate.AddBool(kFlag, true);
    // The container is made last, once the template holds its three attributes. The caller owns
    // it, hence the delete in the destructor.
    values = attributeTemplate.CreateContainer();
  }
  ~Panel() { delete values; }

  AttributeTemplate attributeTemplate{u"Panel", 0x77};
  DataContainer attributes;
  DataContainer* values = nullptr;
};

// The type id is checked before the cast, and null passes through, so a wrong control shows up as
// null. Sections pass as groups here as well, although their ControlKind differs.
ControlGroup* AsGroup(Control* control) {
  return control && control->GetControlType() == Control::kTypeGroup ? static_cast<ControlGroup*>(control) : nullptr;
}

TEST_F(DialogTest, RowsBindToWhatWasCurrentWhenAdded) {
  DataContainer first(u"First", 1);
  DataContainer second(u"Second", 2);
  Dialog dialog(nullptr);
  dialog.SetData(&first, nullptr, 0x10);
  ControlGroup* group = AsGroup(dialog.AddGroup(nullptr, 0x1A00, Dialog::kGroupOuter));
  ASSERT_NE(group, nullptr);
  // The last two arguments are the label and read-only switches: this edit gets no label and is
  // read-only. The edit kind and the 9 come back as kind numbers 0 and 1.
  Control* edit = dialog.AddEdit(group, 0x1200, Dialog::kEditSaveFile, 9, false, true);
  // Switching the container affects only rows added from here on. The edit keeps class id 0x10,
  // while the list and check box below take the second container.
  dialog.SetData(&second, nullptr, 0x20);
  Control* list = dialog.AddList(group, 0x1300, 120, 2);
  Control* check = dialog.AddCheckBox(group, 0x1400);

  // The group counts as a row itself: group, edit, list and check box. An index outside 0 to 3
  // gives null.
  ASSERT_EQ(dialog.GetRowCount(), 4);
  EXPECT_EQ(dialog.GetRow(4), nullptr);
  EXPECT_EQ(dialog.GetRow(-1), nullptr);
  EXPECT_EQ(group->GetGroupKind(), Dialog::kGroupOuter);
  EXPECT_EQ(edit->GetParent(), group);
  EXPECT_EQ(edit->GetKindNumber(0), Dialog::kEditSaveFile);
  EXPECT_EQ(edit->GetKindNumber(1), 9);
  EXPECT_TRUE(edit->GetReadOnly());
  EXPECT_EQ(edit->GetStringClassId(), 0x10);
  EXPECT_EQ(check->GetStringClassId(), 0x20);
  EXPECT_EQ(list->GetBinding().data, &second);
  EXPECT_EQ(list->GetKindNumber(0), 120);
  EXPECT_EQ(list->GetKindNumber(1), 2);

  // The edit without label and the list each span their row alone.
  ASSERT_EQ(group->GetRowCount(), 3);
  EXPECT_EQ(group->GetRow(0)->label, nullptr);
  ASSERT_NE(group->GetRow(0)->value, nullptr);
  EXPECT_EQ(group->GetRow(0)->value->control, edit);
  EXPECT_EQ(group->GetRow(1)->label, nullptr);
  EXPECT_EQ(group->GetRow(1)->value->control, list);
  ASSERT_NE(group->GetRow(2)->label, nullptr);
  EXPECT_EQ(group->GetRow(2)->label->control->GetControlType(), Control::kTypeStatic);
  // A label is a control in its own right, carrying the same id as its value control and the same
  // parent.
  EXPECT_EQ(group->GetRow(2)->label->control->GetId(), 0x1400);
  EXPECT_EQ(group->GetRow(2)->label->control->GetParent(), group);
  EXPECT_EQ(group->GetRow(2)->value->control, check);
  // Unlike the dialog, a group answers an index past its last row with an empty row, so the result
  // can be dereferenced and its cells tested for null.
  EXPECT_EQ(group->GetRow(5)->value, nullptr);
}

TEST_F(DialogTest, ControlsBindTheTemplateEntryAndTheContainerValue) {
  Panel panel;
  Dialog dialog(nullptr);
  dialog.SetData(panel.values, &panel.attributeTemplate, 0x77);
  dialog.SetTemplateClassId(0x8000);
  Control* root = dialog.AddGroup(nullptr, 0x1000, 1);
  Control* number = dialog.AddEdit(root, Panel::kNumber, Dialog::kEditNumeric, 0, true, false);
  // No attribute has the id 0x9999. The control is still created, only without descriptor and
  // data, so code using either must allow for null.
  Control* missing = dialog.AddCheckBox(root, 0x9999);
  EXPECT_EQ(number->GetDescriptor(), panel.attributeTemplate.FindDescriptor(Panel::kNumber));
  EXPECT_EQ(number->GetData(0), panel.values->Find(Panel::kNumber));
  EXPECT_EQ(number->GetTemplateClassId(), 0x8000);
  // The layer follows from nesting: a child lies one above its parent.
  EXPECT_EQ(number->GetLayer(), root->GetLayer() + 1);
  EXPECT_EQ(missing->GetDescriptor(), nullptr);
  EXPECT_EQ(missing->GetData(0), nullptr);
  const GroupRow* row = AsGroup(root)->GetRow(0);
  // The label is bound to the same value as the control beside it.
  EXPECT_EQ(row->label->control->GetData(0), number->GetData(0));
}

TEST_F(DialogTest, VectorRowsCarryComponentsSuffixesAndSpinButtonsUnlessReadOnly) {
  Panel panel;
  struct Case {
    bool planar;
    bool readOnly;
    const char16_t* suffixes[3];
    std::int32_t buttonKind;
  };
  // The planar switch selects the suffixes and the read-only switch the edit kind: an editable
  // component is numeric, a read-only one plain.
  const Case cases[] = {
      {false, false, {u" . X", u" . Y", u" . Z"}, Dialog::kEditNumeric},
      {true, true, {u" . XY", u" . XZ", u" . YZ"}, Dialog::kEditPlain},
  };
  for (const Case& c : cases) {
    Dialog dialog(nullptr);
    dialog.SetData(panel.values, &panel.attributeTemplate, 0x77);
    ControlGroup* root = AsGroup(dialog.AddGroup(nullptr, 0x1000, 1));
    Control* first = dialog.AddVector(root, Panel::kPosition, 0, c.planar, c.readOnly);
    // The dialog lists only the group and the first component, which is also what AddVector
    // returns, while the group holds a row for each of the three. Code walking the dialog's rows
    // will not meet the second and third component.
    ASSERT_EQ(dialog.GetRowCount(), 2);
    EXPECT_EQ(dialog.GetRow(1), first);
    ASSERT_EQ(root->GetRowCount(), 3);
    for (std::int32_t component = 0; component < 3; ++component) {
      const GroupRow* row = root->GetRow(component);
      ASSERT_NE(row->label, nullptr);
      auto* label = static_cast<ControlStatic*>(row->label->control);
      EXPECT_EQ(label->GetSecondText(), String(c.suffixes[component]));
      // Label and edit share the component index, and it is what tells the three rows apart, as
      // they are all bound to the one vector value.
      EXPECT_EQ(label->GetComponent(), component);
      EXPECT_EQ(row->value->control->GetComponent(), component);
      EXPECT_EQ(row->value->control->GetKindNumber(0), c.buttonKind);
      EXPECT_EQ(row->value->control->GetReadOnly(), c.readOnly);
      EXPECT_EQ(row->value->control->GetData(0), panel.values->Find(Panel::kPosition));
    }
  }
}

TEST_F(DialogTest, NestedGroupsTakeDescriptorsFromTheirOwnTemplate) {
  Panel outer;
  AttributeTemplate nested(u"Nested", 0x78);
  // The nested template reuses the outer id on purpose, so the descriptor found shows which
  // template was searched.
  nested.AddInt(Panel::kNumber, 4, 0, 8);
  Dialog dialog(nullptr);
  dialog.SetData(outer.values, &outer.attributeTemplate, 0x77);
  Control* root = dialog.AddGroup(nullptr, 0x1000, 1);
  Control* inner = dialog.AddGroup(root, 0x1010, Dialog::kGroupSubContainer, nullptr, 0x55, &nested);
  Control* edit = dialog.AddEdit(inner, Panel::kNumber, Dialog::kEditNumeric, 0, true, false);
  // Added to the root after the nested group, this edit must find the outer descriptor again: the
  // nested template applies through the parent group and does not stay current for the dialog.
  Control* outside = dialog.AddEdit(root, Panel::kNumber, Dialog::kEditNumeric, 0, true, false);
  EXPECT_EQ(edit->GetDescriptor(), nested.FindDescriptor(Panel::kNumber));
  EXPECT_EQ(outside->GetDescriptor(), outer.attributeTemplate.FindDescriptor(Panel::kNumber));
  EXPECT_EQ(AsGroup(inner)->GetPresetClassId(), 0x55);
}

TEST_F(DialogTest, SectionStateLivesInTheCallersFlagAcrossRebuilds) {
  // The flag is declared outside the loop because each pass destroys its dialog; only the flag
  // carries the state into the second build. Zero means expanded.
  std::uint8_t collapsed = 0;
  for (int build = 0; build < 2; ++build) {
    Dialog dialog(nullptr);
    Control* root = dialog.AddGroup(nullptr, 0x1000, 1);
    ControlGroup* section = AsGroup(dialog.AddSection(root, 0x1010, &collapsed));
    dialog.AddEdit(section, 0x1020, Dialog::kEditPlain, 0, true, false);
    if (build == 0) {
      EXPECT_TRUE(section->IsExpanded());
      // An open section is as high as its 24 header plus 20 for its one row, 44 in all; collapsed,
      // only the 24 remain.
      EXPECT_EQ(section->GetHeight(), 24 + 20);
      section->SetExpanded(false);
      EXPECT_EQ(collapsed, 1);
    } else {
      EXPECT_FALSE(section->IsExpanded());
      EXPECT_EQ(section->GetHeight(), 24);
    }
  }
}

TEST_F(DialogTest, NoisePanel) {
  // Registration has to come first, because the rows are later compared with the template that
  // FindTemplate returns.
  ASSERT_TRUE(Noise::RegisterTemplate());
  DataContainer attributes(u"Noise", Noise::kClassId);
  Dialog dialog(nullptr);
  Noise::BuildDialog(dialog, nullptr, &attributes);
  struct Row {
    ControlKind kind;
    std::int32_t id;
  };
  // The order matters as well as the content, since rows are compared by index. Row 8 is the
  // section, and the last row lies inside it.
  const Row expected[] = {
      {ControlKind::Group, 0x1BA0}, {ControlKind::Edit, 0x1B40},    {ControlKind::Edit, 0x1B00},
      {ControlKind::Edit, 0x1B10},  {ControlKind::Edit, 0x1B20},    {ControlKind::Edit, 0x1B30},
      {ControlKind::Edit, 0x1B60},  {ControlKind::CheckBox, 0x1B70}, {ControlKind::Section, 0x1BB0},
      {ControlKind::CheckBox, 0x1B80}, {ControlKind::Edit, 0x1B50},
  };
  // An ASSERT, because the loop below indexes the expected rows by the dialog's count.
  ASSERT_EQ(dialog.GetRowCount(), static_cast<std::int32_t>(std::size(expected)));
  for (std::int32_t i = 0; i < dialog.GetRowCount(); ++i) {
    EXPECT_EQ(dialog.GetRow(i)->GetKind(), expected[i].kind) << i;
    EXPECT_EQ(dialog.GetRow(i)->GetAttributeId(), expected[i].id) << i;
    EXPECT_EQ(dialog.GetRow(i)->GetBinding().data, &attributes);
    EXPECT_EQ(dialog.GetRow(i)->GetBinding().attributeTemplate, Noise::FindTemplate());
    EXPECT_EQ(dialog.GetRow(i)->GetBinding().classId, Noise::kClassId);
  }
  EXPECT_EQ(dialog.GetRow(10)->GetParent(), dialog.GetRow(8));
  EXPECT_NE(dialog.GetRow(8)->GetCollapsedFlag(), nullptr);
}

TEST_F(DialogTest, ControlTemplatesRegisterUnderTheirNames) {
  ASSERT_TRUE(ControlDateTime::RegisterAttributeTemplate());
  ASSERT_TRUE(ControlWorldMap::RegisterAttributeTemplate());
  const AttributeTemplate* dateTime = FindTemplate(0x5010);
  const AttributeTemplate* worldMap = FindTemplate(0x5020);
  ASSERT_NE(dateTime, nullptr);
  ASSERT_NE(worldMap, nullptr);
  EXPECT_EQ(dateTime->GetName(), String(u"Date Time"));
  EXPECT_EQ(worldMap->GetName(), String(u"World Map"));
  // A container made from a template starts with the template's default values, which is how the
  // defaults are read here. The caller deletes it.
  DataContainer* date = dateTime->CreateContainer();
  ASSERT_NE(date, nullptr);
  EXPECT_EQ(date->GetInt32(ControlDateTime::kYearId), 2016);
  EXPECT_EQ(date->GetInt32(ControlDateTime::kHourId), 12);
  delete date;
  DataContainer* map = worldMap->CreateContainer();
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(map->GetInt32(0x1210), -8);
  delete map;
  ASSERT_NE(worldMap->FindDescriptor(0x1110), nullptr);
  EXPECT_EQ(worldMap->FindDescriptor(0x1110)->GetMaximum(), 180.0);
  EXPECT_TRUE(worldMap->FindDescriptor(0x1110)->IsAnimatable());
}

}  // namespace
}  // namespace QEL
