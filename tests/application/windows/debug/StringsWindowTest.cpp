/*
 * Edits a small string table through its window and checks the tree, the fields, and loading and
 * saving. SetUp puts two groups, two classes and one entry into the fixture's table. The window
 * shows these nodes as tree items, and a selection makes one of them current. Fields are filled
 * from the current node and written back by StoreEntry. Selection and open state are kept in the
 * nodes, so they pass from one window to the next over the same table.
 */
#include "application/windows/debug/WindowStrings.h"

#include <filesystem>
#include <fstream>

#include "DeveloperFixture.h"
#include "library/gui/ControlTree.h"
#include "library/gui/TreeItem.h"
#include "library/gui/TreeSelection.h"

namespace QEL::test {
namespace {

class StringsWindow : public DeveloperFixture {
 protected:
  void SetUp() override {
    // The base creates the string table that is filled below, so it has to run first.
    DeveloperFixture::SetUp();
    folder = std::filesystem::temp_directory_path() / ("vantor-strings-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    StringGroup* root = strings->GetRoot();
    // Zeta goes in before Alpha and group 5 before group 1, so a sorted level can be told from one
    // left in the order of adding.
    auto* windows = new StringGroup(1, u"Windows");
    auto* zeta = new StringClass(0x390, u"Zeta");
    auto* alpha = new StringClass(0x380, u"Alpha");
    alpha->AddChild(new StringEntry(0x20, u"Title", String(), u"Editor", u"Edits"));
    windows->AddChild(zeta);
    windows->AddChild(alpha);
    root->AddChild(new StringGroup(5, u"Later"));
    root->AddChild(windows);
  }
  void TearDown() override {
    std::filesystem::remove_all(folder);
    DeveloperFixture::TearDown();
  }

  // Reads the direct children, in the order the tree shows them.
  static std::vector<std::string> Texts(const TreeItem& item) {
    std::vector<std::string> texts;
    for (std::int32_t i = 0; i < item.GetChildCount(); ++i) texts.push_back(item.GetChild(i)->GetText().ToUtf8());
    return texts;
  }
  static void Choose(WindowStrings& window, TreeItem* item) {
    // Clearing from the root down leaves one item selected at most. The notification is then sent
    // by hand, and without an item it reports an empty selection.
    window.GetTree()->ClearSelected(window.GetTree()->GetRoot());
    TreeSelection action(TreeSelection::kSelectionChanged);
    if (item) {
      item->SetSelected(true);
      action.items.Add(item);
    }
    window.ControlNotifyAction(window.GetTree(), action);
  }
  // Tests ask for the item again after AddNew or DeleteCurrent, so they do not rely on an old item
  // outlasting the change.
  static TreeItem* Top(const WindowStrings& window, std::int32_t index) {
    return window.GetTree()->GetRoot()->GetChild(index);
  }
  std::string PathOf(const char* name) const { return (folder / name).string(); }

  std::filesystem::path folder;
};

TEST_F(StringsWindow, OpensOnTheDefaultsAndSortsClassesButNotTheTopLevel) {
  WindowStrings window(strings.get());
  EXPECT_EQ(window.GetCurrentNode(), nullptr);
  EXPECT_EQ(Utf8(window.GetField(WindowStrings::kIdTextId)), "0x0");
  EXPECT_EQ(Utf8(window.GetField(WindowStrings::kTextId)), "") << "a fill with no current node shows empty fields";
  EXPECT_EQ(Texts(*window.GetTree()->GetRoot()), (std::vector<std::string>{"Later (0x0005)", "Windows (0x0001)"}));
  EXPECT_EQ(Texts(*Top(window, 1)), (std::vector<std::string>{"Alpha (0x0380)", "Zeta (0x0390)"}));
  // Alpha also has the lower id, so the classes keep their order. Sorting the top level by id
  // would put Windows (1) before Later (5), which must not happen.
  window.SetOrder(WindowStrings::kClassOrderId, WindowStrings::kSortById);
  window.ControlNotifyChange(window.GetTree());
  window.RebuildTree();
  EXPECT_EQ(Texts(*Top(window, 1)), (std::vector<std::string>{"Alpha (0x0380)", "Zeta (0x0390)"}));
  EXPECT_EQ(Texts(*window.GetTree()->GetRoot()), (std::vector<std::string>{"Later (0x0005)", "Windows (0x0001)"}));

  // A prefix comes before the longer text, and equal texts are not less, as a sort requires.
  // Capitals come before small letters, so "B" is less than "a".
  const struct {
    const char* a;
    const char* b;
    bool less;
  } names[] = {{"Ab", "Abc", true}, {"Abc", "Ab", false}, {"Ab", "Ab", false}, {"B", "a", true}};
  for (const auto& n : names) {
    TreeItem a(String::FromUtf8(n.a), 1, false, false);
    TreeItem b(String::FromUtf8(n.b), 1, false, false);
    EXPECT_EQ(WindowStrings::CompareByText(&a, &b), n.less) << n.a << " " << n.b;
  }
}

TEST_F(StringsWindow, SelectionAndOpenStateLiveInTheNodesAndOutlastTheWindow) {
  {
    WindowStrings window(strings.get());
    TreeItem* windows = Top(window, 1);
    windows->SetExpanded(true);
    // The open state is set on the item, and this notification lets the window carry it over to
    // the node.
    TreeSelection opened(TreeSelection::kExpandToggled);
    opened.items.Add(windows);
    window.ControlNotifyAction(window.GetTree(), opened);
    // After sorting, child 1 is Zeta.
    Choose(window, windows->GetChild(1));
    EXPECT_EQ(Utf8(window.GetField(WindowStrings::kNameId)), "Zeta");
    EXPECT_EQ(Utf8(window.GetField(WindowStrings::kTextId)), "") << "a class has no text";
  }
  // This window is new, so what it selects and opens can come from the nodes alone.
  WindowStrings window(strings.get());
  ASSERT_NE(window.GetCurrentNode(), nullptr);
  EXPECT_EQ(Utf8(window.GetCurrentNode()->GetName()), "Zeta");
  EXPECT_TRUE(Top(window, 1)->IsExpanded());
  EXPECT_TRUE(window.GetCurrentItem()->IsSelected());
  EXPECT_EQ(Utf8(window.GetField(WindowStrings::kIdTextId)), "0x0390");
}

TEST_F(StringsWindow, TheIdFieldParsesHexadecimalAndTheItemFollows) {
  WindowStrings window(strings.get());
  Choose(window, Top(window, 1)->GetChild(0));
  ASSERT_NE(window.GetCurrentNode(), nullptr);
  EXPECT_EQ(Utf8(window.GetField(WindowStrings::kIdTextId)), "0x0380");
  EXPECT_EQ(Utf8(window.GetField(WindowStrings::kNameId)), "Alpha");
  // Without the 0x prefix the id is 0, and parsing stops at the first bad digit, so 0x1G gives 1.
  // Nine digits keep the low 32 bits: 0x123456789 loses its leading 1.
  const struct {
    const char* text;
    std::int32_t id;
  } ids[] = {{"0x1a", 0x1A}, {"26", 0}, {"0x1G", 1}, {"0x", 0}, {"0x123456789", 0x23456789}};
  for (const auto& c : ids) {
    window.SetField(WindowStrings::kIdTextId, String::FromUtf8(c.text));
    window.StoreEntry();
    EXPECT_EQ(window.GetCurrentNode()->GetId(), c.id) << c.text;
  }
  // The loop left another id behind, so a known one is stored before the label is read. The label
  // pads it to four capital digits.
  window.SetField(WindowStrings::kIdTextId, u"0x1a");
  window.StoreEntry();
  EXPECT_EQ(Utf8(window.GetCurrentItem()->GetText()), "Alpha (0x001A)");
}

TEST_F(StringsWindow, AddNewMakesAGroupAClassOrAnEntryByWhatIsCurrent) {
  WindowStrings window(strings.get());
  // Nothing is current yet, so this makes a top-level group. It becomes current, and the next call
  // therefore adds a class inside it.
  window.AddNew();
  ASSERT_EQ(window.GetTree()->GetRoot()->GetChildCount(), 3);
  EXPECT_EQ(Utf8(Top(window, 2)->GetText()), "New Group (0x0000)");
  EXPECT_TRUE(Top(window, 2)->IsSelected());

  window.AddNew();
  ASSERT_EQ(Top(window, 2)->GetChildCount(), 1);
  EXPECT_EQ(Utf8(Top(window, 2)->GetChild(0)->GetText()), "New Class (0x0000)");
  EXPECT_TRUE(Top(window, 2)->IsExpanded());

  Choose(window, Top(window, 1)->GetChild(0)->GetChild(0));
  EXPECT_EQ(Utf8(window.GetField(WindowStrings::kTextId)), "Editor");
  EXPECT_EQ(Utf8(window.GetField(WindowStrings::kTooltipId)), "Edits");
  // With an entry current, the new entry goes below it and not beside it.
  window.AddNew();
  const TreeItem* entry = Top(window, 1)->GetChild(0)->GetChild(0);
  ASSERT_EQ(entry->GetChildCount(), 1);
  EXPECT_EQ(Utf8(entry->GetChild(0)->GetText()), "New Entry (0x0000)");
}

TEST_F(StringsWindow, ADeletedClassIsNoLongerFoundByTheProgram) {
  WindowStrings window(strings.get());
  // The lookup has to succeed first, or the "Not found" at the end would prove nothing about the
  // deletion.
  ASSERT_EQ(Utf8(strings->GetText(0x380, 0x20)), "Editor") << "the window indexes the table as it opens";
  Choose(window, Top(window, 1)->GetChild(0));
  // Deleting the class takes its entry out of the lookup as well and leaves no node current, so
  // the id field falls back to 0x0.
  window.DeleteCurrent();
  EXPECT_EQ(window.GetCurrentNode(), nullptr);
  EXPECT_EQ(Utf8(window.GetField(WindowStrings::kIdTextId)), "0x0");
  EXPECT_EQ(Texts(*Top(window, 1)), (std::vector<std::string>{"Zeta (0x0390)"}));
  EXPECT_EQ(Utf8(strings->GetText(0x380, 0x20)), "Not found - Class: 0x0380 ID: 0x0020");
}

TEST_F(StringsWindow, FilesAreLoadedBesideTheTableAndFailuresAreShown) {
  WindowStrings window(strings.get());
  const std::string saved = PathOf("saved.strings");
  window.SaveFile(String::FromUtf8(saved.c_str()));
  EXPECT_TRUE(window.GetLastError().IsEmpty());
  // Each load adds the two saved groups to those present: 2 + 2 + 2 = 6.
  window.LoadFile(String::FromUtf8(saved.c_str()));
  window.LoadFile(String::FromUtf8(saved.c_str()));
  EXPECT_EQ(window.GetTree()->GetRoot()->GetChildCount(), 6) << "a file loaded twice shows its groups twice";
  EXPECT_TRUE(window.GetLastError().IsEmpty());

  const std::string damaged = PathOf("damaged.strings");
  // The temporary stream closes at the end of the statement, so the file is complete before it is
  // loaded.
  std::ofstream(damaged, std::ios::binary) << "not a string table at all";
  window.LoadFile(String::FromUtf8(damaged.c_str()));
  EXPECT_EQ(window.GetTree()->GetRoot()->GetChildCount(), 6);
  EXPECT_FALSE(window.GetLastError().IsEmpty());
  EXPECT_EQ(window.GetLastError(), StringTable::GetLoadErrorText(strings->GetLoadError()));

  window.ImportLegacyFile(String::FromUtf8(damaged.c_str()));
  EXPECT_EQ(window.GetTree()->GetRoot()->GetChildCount(), 6);
  EXPECT_FALSE(window.GetLastError().IsEmpty()) << "the legacy reader's reason is shown";

  // The folder "missing" was not created, so the file cannot be opened for writing.
  window.SaveFile(String::FromUtf8((folder / "missing" / "x.strings").string().c_str()));
  EXPECT_EQ(window.GetLastError(), String(StringTable::kSaveFailedText));
}

}  // namespace
}  // namespace QEL::test
