#include <gtest/gtest.h>

#include "../core/TestServices.h"
#include "library/data/AttributeTemplate.h"
#include "library/data/AttributeTemplateRegistry.h"
#include "library/data/DataContainer.h"
#include "library/data/Noise.h"
#include "library/gui/ControlDateTime.h"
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

TEST_F(DialogTest, RowsBindToWhatWasCurrentWhenAdded) {
  DataContainer first(u"First", 1);
  DataContainer second(u"Second", 2);
  Dialog dialog(nullptr);
  dialog.SetData(&first, nullptr, 0x10);
  Control* group = dialog.AddGroup(nullptr, 0x1A00, Dialog::kGroupOuter);
  Control* edit = dialog.AddEdit(group, 0x1200, Dialog::kEditSaveFile, 9, false, true);
  dialog.SetData(&second, nullptr, 0x20);
  Control* list = dialog.AddList(group, 0x1300, 120, 2);
  Control* vector = dialog.AddVector(group, 0x1400, 3, true, 5);

  ASSERT_EQ(dialog.GetRowCount(), 4);
  EXPECT_EQ(dialog.GetRow(0), group);
  EXPECT_EQ(dialog.GetRow(4), nullptr);
  EXPECT_EQ(dialog.GetRow(-1), nullptr);
  EXPECT_EQ(group->GetKindNumber(0), Dialog::kGroupOuter);
  EXPECT_EQ(edit->GetParent(), group);
  EXPECT_EQ(edit->GetKindNumber(0), Dialog::kEditSaveFile);
  EXPECT_EQ(edit->GetKindNumber(1), 9);
  EXPECT_FALSE(edit->HasLabel());
  EXPECT_TRUE(edit->GetReadOnly());
  EXPECT_EQ(edit->GetBinding().data, &first);
  EXPECT_EQ(edit->GetBinding().classId, 0x10);
  EXPECT_EQ(list->GetBinding().data, &second);
  EXPECT_EQ(list->GetKindNumber(0), 120);
  EXPECT_EQ(list->GetKindNumber(1), 2);
  EXPECT_EQ(vector->GetKindNumber(0), 3);
  EXPECT_EQ(vector->GetKindNumber(1), 5);
  EXPECT_EQ(vector->GetKindNumber(2), 1);
  EXPECT_EQ(vector->GetKindNumber(3), 0);
}

TEST_F(DialogTest, NoisePanel) {
  ASSERT_TRUE(Noise::RegisterTemplate());
  DataContainer attributes(u"Noise", Noise::kClassId);
  Dialog dialog(nullptr);
  Noise::BuildDialog(dialog, nullptr, &attributes);
  struct Row {
    ControlKind kind;
    std::int32_t id;
  };
  const Row expected[] = {
      {ControlKind::Group, 0x1BA0}, {ControlKind::Edit, 0x1B40},    {ControlKind::Edit, 0x1B00},
      {ControlKind::Edit, 0x1B10},  {ControlKind::Edit, 0x1B20},    {ControlKind::Edit, 0x1B30},
      {ControlKind::Edit, 0x1B60},  {ControlKind::CheckBox, 0x1B70}, {ControlKind::Section, 0x1BB0},
      {ControlKind::CheckBox, 0x1B80}, {ControlKind::Edit, 0x1B50},
  };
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
