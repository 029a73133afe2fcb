/*
 * Checks the debug window that lists a document's objects and shows the attributes of the clicked
 * one as a tree with a details pane. The path tested runs from a row click, to the tree built for
 * that object, to the selection of a tree item, which looks the attribute up again. Further tests
 * cover the text and icon made for each kind of value and the layout at minimum size.
 */
#include "application/windows/debug/WindowDebugClasses.h"

#include "DeveloperFixture.h"
#include "application/ClassTable.h"
#include "library/data/BaseClass.h"
#include "library/gui/ControlGroup.h"
#include "library/gui/ControlTree.h"
#include "library/gui/TreeItem.h"
#include "library/gui/TreeSelection.h"

namespace QEL::test {
namespace {

class ClassesWindow : public DeveloperFixture {
 protected:
  // Gives null if the class cannot be created; otherwise the cube is registered in the document,
  // which is what makes the window list it.
  BaseClass* AddCube() {
    BaseClass* cube = CreateObjectOfClass(document.get(), nullptr, 0x1521);
    if (cube) document->GetClassLibrary()->AddObject(cube, nullptr);
    return cube;
  }
  // Searches depth first, testing a child before its descendants and those before the next
  // sibling. Only the end of the text is compared, because the part before it is the attribute's
  // name. The starting item itself is not tested.
  static const TreeItem* FindItem(const TreeItem* item, const std::string& ending) {
    for (std::int32_t i = 0; i < item->GetChildCount(); ++i) {
      const TreeItem* child = item->GetChild(i);
      const std::string text = child->GetText().ToUtf8();
      if (text.size() >= ending.size() && text.compare(text.size() - ending.size(), ending.size(), ending) == 0)
        return child;
      if (const TreeItem* found = FindItem(child, ending)) return found;
    }
    return nullptr;
  }
  // Marks the item and then sends the notification by hand, as the window reacts to that and not
  // to the mark. A null item leaves nothing selected.
  static void Select(WindowDebugClasses& window, TreeItem* item) {
    window.GetAttributesTree()->ClearSelected(window.GetAttributesTree()->GetRoot());
    if (item) item->SetSelected(true);
    TreeSelection action(TreeSelection::kSelectionChanged);
    window.ControlNotifyAction(window.GetAttributesTree(), action);
  }
};

TEST_F(ClassesWindow, ValuesReadAsTheirKindSays) {
  const struct {
    Data value;
    const char* ending;
    std::int32_t icon;
  } cases[] = {{Data(true), "- 0x50 (True)", 176},
               {Data(std::int32_t{-7}), "- 0x50 (-7)", 177},
               {Data(2.5), "- 0x50 (2.50)", 179},
               {Data(String(u"text")), "- 0x50 (text)", 182},
               {Data(Color{1.0, 0.5, 0.0, 1.0}), "- 0x50(1.00, 0.50, 0.00, 1.00)", 180}};
  for (const auto& c : cases) {
    // The table is const, so each value is copied before it gets the id that appears in the text
    // as 0x50.
    Data value;
    value.CopyFrom(c.value);
    value.SetId(0x50);
    std::int32_t icon = 0;
    const std::string text = WindowDebugClasses::GetValueText(0x1000, value, &icon).ToUtf8();
    EXPECT_TRUE(text.size() >= std::strlen(c.ending) &&
                text.compare(text.size() - std::strlen(c.ending), std::strlen(c.ending), c.ending) == 0)
        << text;
    EXPECT_EQ(icon, c.icon) << text;
  }
  const struct {
    // A 64-bit value is shown by its low 32 bits as a signed number: 2147483648 is 2^31 and reads
    // as -2147483648, while 4294967296 is 2^32 and reads as 0.
    std::int64_t value;
    const char* ending;
  } wide[] = {{2147483648LL, "(-2147483648)"}, {4294967296LL, "(0)"}, {5, "(5)"}};
  for (const auto& c : wide) {
    Data value;
    value.SetInt64(c.value);
    value.SetId(0x60);
    const std::string text = WindowDebugClasses::GetValueText(0x1000, value, nullptr).ToUtf8();
    EXPECT_EQ(text.substr(text.size() - std::strlen(c.ending)), c.ending);
  }
}

TEST_F(ClassesWindow, ACubeIsListedTintedAndItsAttributesAreLookedUpAgainOnAClick) {
  BaseClass* cube = AddCube();
  ASSERT_NE(cube, nullptr);
  WindowDebugClasses window;
  ControlList& objects = *window.GetObjectsList();
  std::int32_t row = -1;
  // The row is found by the object id in the first column, since the document may list other
  // objects too.
  for (std::int32_t i = 0; i < objects.GetRowCount(); ++i) {
    if (Cell(objects, i, 0) == String::FromIntDefault(cube->GetObjectId())) row = i;
  }
  ASSERT_GE(row, 0);
  EXPECT_EQ(Cell(objects, row, 1), cube->GetName());
  // Colour channels run from 0 to 1, so they are scaled by 255 to compare with whole byte values.
  const Color tint = objects.GetRow(row)->rowColor;
  EXPECT_NEAR(tint.red * 255.0, 64, 1e-9);
  EXPECT_NEAR(tint.green * 255.0, 90, 1e-9);
  EXPECT_NEAR(tint.blue * 255.0, 96, 1e-9);

  window.ControlNotifyAction(&objects, ListAction{ListNotification::kClick, row});
  EXPECT_EQ(window.GetShownObject(), cube);
  // The tree's own root is only a holder; its first child stands for the object, and the
  // attributes hang below that.
  TreeItem* root = window.GetAttributesTree()->GetRoot()->GetChild(0);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->GetText(), cube->GetName());
  ASSERT_GT(root->GetChildCount(), 0);

  // The first attribute of a node is its int32 under 0x2000, read again through the item.
  TreeItem* name = root->GetChild(0);
  ASSERT_NE(FindItem(root, "- 0x2000 (-1)"), nullptr);
  Select(window, name);
  EXPECT_EQ(Utf8(window.GetDetailText(WindowDebugClasses::kAttributeIdText)), "0x2000");
  EXPECT_EQ(Utf8(window.GetDetailText(WindowDebugClasses::kKindText)), Utf8(Data::GetKindName(DataKindInt32)));

  // The object's item is not an attribute, so the details must fall back to the placeholder and to
  // 0 and not keep the values of the last attribute.
  Select(window, root);
  EXPECT_EQ(Utf8(window.GetDetailText(WindowDebugClasses::kAttributeIdText)), " --- ");
  EXPECT_EQ(window.GetDetailNumber(WindowDebugClasses::kMinimum), 0.0);

  // The object goes while the tree still shows it: the item finds nothing.
  document->GetClassLibrary()->RemoveObject(cube, nullptr);
  Select(window, name);
  EXPECT_EQ(Utf8(window.GetDetailText(WindowDebugClasses::kAttributeIdText)), " --- ");
  // The list still has the row of the removed object. A click on it finds no object and must empty
  // the tree, not leave the old one standing.
  window.ControlNotifyAction(&objects, ListAction{ListNotification::kClick, row});
  EXPECT_EQ(window.GetAttributesTree()->GetRoot()->GetChildCount(), 0);
}

TEST_F(ClassesWindow, ThreeColumnsAtTheMinimumSize) {
  WindowDebugClasses window;
  EXPECT_EQ(window.GetMinWidth(), 640);
  // The columns are 160 wide with gaps of 2: the second starts at 162, and 162 + 160 + 2 puts the
  // third at 324.
  window.OnSize(640, 540);
  EXPECT_EQ(window.GetAttributesFrame()->GetX(), 162);
  EXPECT_EQ(window.GetAttributesFrame()->GetWidth(), 160);
  EXPECT_EQ(window.GetOrderFrame()->GetX(), 324);
  EXPECT_EQ(window.GetObjectsList()->GetHeight(), 240);
  EXPECT_EQ(window.GetDetails()->GetY(), 276);
}

}  // namespace
}  // namespace QEL::test
