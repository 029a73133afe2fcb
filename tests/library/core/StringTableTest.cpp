/*
 * Checks how texts are looked up by class id and entry id in a tree of groups, classes and
 * entries. Each test starts with a table that has loaded nothing and, where it needs content,
 * hangs nodes under the root. IndexClasses then makes the classes known to the lookups, while the
 * entries themselves may still be filled in afterwards. The tests also cover what a miss returns,
 * languages, cloning and the marks on the nodes.
 */
#include "library/core/StringTable.h"

#include <gtest/gtest.h>

#include <memory>

namespace QEL {
namespace {

// A table that reads no file.
std::unique_ptr<StringTable> EmptyTable() { return std::make_unique<StringTable>(String()); }

TEST(StringTable, MissesNameTheClassAndTheStringInHexadecimal) {
  auto table = EmptyTable();
  // Ids are padded to four hexadecimal digits: 300 is 0x12C and appears as 0x012C.
  EXPECT_EQ(table->GetText(0x1000, 0x20), String(u"Not found - Class: 0x1000 ID: 0x0020"));
  EXPECT_EQ(table->GetText(5, 300), String(u"Not found - Class: 0x0005 ID: 0x012C"));
  EXPECT_EQ(table->GetTooltip(0x1510, 0x20), String(u"Not found - Class: 0x1510 ID: 0x0020"));
}

// The tree is root > Nodes > Surfaces > Cube, with Nested inside Cube and a second class 0x1521
// directly under Nodes. The second one sits a level higher than Cube but comes later, so a search
// level by level would pick the wrong class.
TEST(StringTable, FindsClassesOfGroupsButNotClassesInsideClasses) {
  auto table = EmptyTable();
  StringGroup* nodes = new StringGroup(1, u"Nodes");
  table->GetRoot()->AddChild(nodes);
  StringGroup* surfaces = new StringGroup(2, u"Surfaces");
  nodes->AddChild(surfaces);
  StringClass* cube = new StringClass(0x1521, u"Cube");
  surfaces->AddChild(cube);
  cube->AddChild(new StringEntry(0x20, u"Size", u"", u"Size", u"Edge length"));
  StringClass* nested = new StringClass(0x1522, u"Nested");
  cube->AddChild(nested);
  nested->AddChild(new StringEntry(0x20, u"X", u"", u"X", u""));
  StringClass* duplicate = new StringClass(0x1521, u"Second cube");
  nodes->AddChild(duplicate);
  duplicate->AddChild(new StringEntry(0x30, u"Other", u"", u"Other", u""));
  table->IndexClasses(table->GetRoot());

  EXPECT_EQ(table->FindClass(0x1521), cube);
  // Indexing does not descend into a class, so Nested is missed by id although it hangs in the
  // tree and has an entry of its own.
  EXPECT_EQ(table->FindClass(0x1522), nullptr);
  EXPECT_EQ(table->GetText(0x1521, 0x20), String(u"Size"));
  EXPECT_EQ(table->GetTooltip(0x1521, 0x20), String(u"Edge length"));
  // The first class of an id wins; the entries of the second are not reached.
  EXPECT_EQ(table->GetText(0x1521, 0x30), String(u"Not found - Class: 0x1521 ID: 0x0030"));
  // A miss keeps the class found before.
  EXPECT_EQ(table->FindClass(0x1000), nullptr);
  EXPECT_EQ(table->FindClass(0x1521), cube);
  EXPECT_EQ(cube->FindChild(0x22), nullptr);
  EXPECT_EQ(nested->GetParent(), cube);
}

TEST(StringTable, EntriesAnswerPerLanguage) {
  auto table = EmptyTable();
  StringClass* window = new StringClass(0x640, u"WindowWelcome");
  table->GetRoot()->AddChild(window);
  // CreateNode returns the base type; the cast holds because the kind asked for is an entry.
  StringEntry* close = static_cast<StringEntry*>(StringNode::CreateNode(StringNodeEntry));
  close->SetId(0x1030);
  window->AddChild(close);
  table->IndexClasses(table->GetRoot());

  EXPECT_EQ(close->GetLanguageCount(), 0);
  EXPECT_EQ(close->GetFlags(), 0u);
  EXPECT_EQ(close->GetExtra1(), -1);
  EXPECT_EQ(close->GetExtra2(), -1);
  // The entry exists but has no language yet, which gives an empty text and not the "Not found"
  // message.
  EXPECT_TRUE(table->GetText(0x640, 0x1030).IsEmpty());
  // The first text set, here the tooltip, creates the language; SetText then fills the same one,
  // so the count stays 1.
  ASSERT_TRUE(close->SetTooltip(u"Closes the window"));
  EXPECT_EQ(close->GetLanguageCount(), 1);
  EXPECT_EQ(close->GetFlags(), 1u);
  ASSERT_TRUE(close->SetText(u"Close"));
  EXPECT_EQ(close->GetLanguageCount(), 1);
  EXPECT_EQ(table->GetText(0x640, 0x1030), String(u"Close"));
  EXPECT_EQ(table->GetTooltip(0x640, 0x1030), String(u"Closes the window"));

  EXPECT_TRUE(close->GetText(1).IsEmpty());
  EXPECT_TRUE(close->GetText(-1).IsEmpty());
  // The entry has language 0 only. Selecting language 1 gives an empty text, with no fallback to
  // language 0.
  table->SetLanguage(1);
  EXPECT_TRUE(table->GetText(0x640, 0x1030).IsEmpty());

  // The clone belongs to the caller, hence the unique_ptr. Its kind is checked before the cast to
  // an entry.
  std::unique_ptr<StringNode> clone(close->Clone());
  ASSERT_NE(clone, nullptr);
  ASSERT_EQ(clone->GetKind(), StringNodeEntry);
  EXPECT_EQ(static_cast<StringEntry*>(clone.get())->GetText(0), String(u"Close"));
  EXPECT_EQ(StringNode::CreateNode(3), nullptr);
}

TEST(StringTable, ClearsMarksOfTheWholeTree) {
  auto table = EmptyTable();
  StringGroup* group = new StringGroup(1, u"General");
  table->GetRoot()->AddChild(group);
  StringEntry* entry = new StringEntry(1, u"a", u"", u"a", u"");
  group->AddChild(entry);
  // Root, group and entry get different marks, so one that is left over at any of the three depths
  // makes the sum nonzero.
  table->GetRoot()->SetMark(1);
  group->SetMark(2);
  entry->SetMark(3);
  table->GetRoot()->ClearMarks();
  EXPECT_EQ(table->GetRoot()->GetMark() + group->GetMark() + entry->GetMark(), 0);
  EXPECT_EQ(table->GetRoot()->GetName(), String(u"Root"));
}

}  // namespace
}  // namespace QEL
