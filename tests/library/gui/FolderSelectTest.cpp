/*
 * Runs the folder picker against a scratch folder tree on disk and checks what it lists, where it
 * goes and what it remembers. The base fixture builds the tree anew for each test, and its helpers
 * stand in for the user by changing the path edit or handing list actions straight to the picker.
 * Tests that need real rows or clicks first give the picker a floating window. A derived fixture
 * adds a mount table, labels and device entries under the same tree, so that the places list does
 * not depend on the machine. The last test runs the whole dialog through a driver window that
 * answers it from a callback.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "../../platform/win32/drives/DriveSourcesScope.h"
#include "PickerTesting.h"
#include "WindowFixture.h"
#include "library/core/Folders.h"
#include "library/data/WindowHost.h"
#include "library/data/Data.h"
#include "library/gui/ControlButton.h"
#include "library/gui/ControlEdit.h"
#include "library/gui/ControlList.h"
#include "library/gui/WindowFolderSelect.h"
#include "platform/win32/Drives.h"
#include "platform/win32/ui/VirtualScreen.h"

namespace QEL {
namespace {

String Utf8(const std::string& text) { return String::FromUtf8(text.c_str()); }

class FolderSelectTest : public WindowFixture {
 protected:
  // The process id in the name keeps test processes running side by side out of each other's tree.
  // "$x", ".hidden" and the file note.txt are there to be left out of listings, and "alpha" and
  // "alphabet" to give two names where one begins the other.
  void SetUp() override {
    WindowFixture::SetUp();
    base = ::testing::TempDir() + "folders-" + std::to_string(getpid());
    // A process with the same id may have left its tree behind, and mkdir fails on a folder that
    // exists, so the old tree goes first.
    std::system(("rm -rf '" + base + "'").c_str());
    // Parents stand before their children because mkdir makes one level at a time: "" is the base
    // itself, and "/alpha" must exist before "/alpha/inner".
    for (const char* leaf : {"", "/Beta", "/alpha", "/alpha/inner", "/Gamma", "/$x", "/.hidden", "/alphabet"})
      ASSERT_EQ(mkdir((base + leaf).c_str(), 0755), 0) << leaf;
    std::ofstream(base + "/note.txt") << "x";
    // The picker reports its paths with a closing slash, so the expected paths are built from this
    // form, while base without the slash serves for typed paths.
    folder = base + "/";
  }
  void TearDown() override {
    std::system(("rm -rf '" + base + "'").c_str());
    WindowFixture::TearDown();
  }

  static std::vector<std::string> Names(const WindowFolderSelect& picker) {
    std::vector<std::string> names;
    for (std::int32_t i = 0; i < picker.GetFolderCount(); ++i) names.push_back(picker.GetFolder(i).name.ToUtf8());
    return names;
  }
  // Returns the row of the first entry with exactly this name, or -1 when it is not listed. Tests
  // look rows up this way because the order of "alpha" and "alphabet" is not fixed.
  static std::int32_t RowOf(const WindowFolderSelect& picker, const char* name) {
    for (std::int32_t i = 0; i < picker.GetFolderCount(); ++i)
      if (picker.GetFolder(i).name.ToUtf8() == name) return i;
    return -1;
  }
  // Sends the action with code 2 directly to the picker, so no window is needed. The ASSERT leaves
  // just this helper when the name is missing: the test is marked failed but its remaining lines
  // still run.
  static void DoubleClick(WindowFolderSelect& picker, const char* name) {
    const std::int32_t row = RowOf(picker, name);
    ASSERT_GE(row, 0) << name;
    picker.ControlNotifyAction(picker.GetFolderList(), ListAction{2, row});
  }
  // The text has to be in the edit's data before the change is reported, since the notification
  // names the control and carries no text.
  static void Type(WindowFolderSelect& picker, const std::string& path) {
    picker.GetPathEdit()->GetData(0)->SetString(Utf8(path));
    picker.ControlNotifyChange(picker.GetPathEdit());
  }

  std::string base;
  std::string folder;
};

// Of the base folder's entries four are shown, and with ".." that makes five: "$x", ".hidden" and
// note.txt are missing. Sorting by character code would put "Beta" before "alpha", so "Beta" at
// row 3 shows that case is ignored.
TEST_F(FolderSelectTest, ListsOnlyShownFoldersSortedWithoutCase) {
  WindowFolderSelect picker(Utf8(folder));
  const std::vector<std::string> names = Names(picker);
  ASSERT_EQ(names.size(), 5u);
  EXPECT_EQ(names[0], "..");
  EXPECT_TRUE(picker.GetFolder(0).isParent);
  // "alpha" and "alphabet" do not order against each other.
  EXPECT_TRUE((names[1] == "alpha" && names[2] == "alphabet") || (names[1] == "alphabet" && names[2] == "alpha"));
  EXPECT_EQ(names[3], "Beta");
  EXPECT_EQ(names[4], "Gamma");
  for (std::int32_t i = 1; i < picker.GetFolderCount(); ++i) EXPECT_FALSE(picker.GetFolder(i).isParent);

  // The list shows them once its window exists.
  ASSERT_TRUE(CreateFloating(picker, 100, 100, 600, 500));
  ControlList* list = picker.GetFolderList();
  ASSERT_EQ(list->GetRowCount(), 5);
  EXPECT_EQ(CellText(*list, 3, 0).ToUtf8(), "Beta");
  EXPECT_EQ(list->GetColumnCount(), 1);
}

// Sixty folders with alternating "N" and "n" and falling numbers, from N1000 down to n587, are
// made in an order unlike the sorted one. Together with ".." they give 61 entries.
TEST_F(FolderSelectTest, SortKeepsOrderOverManyNamesAndRuns) {
  for (int i = 0; i < 60; ++i) {
    const std::string name = base + "/Gamma/" + (i % 2 ? "n" : "N") + std::to_string(1000 - i * 7);
    ASSERT_EQ(mkdir(name.c_str(), 0755), 0);
  }
  Array<WindowFolderSelect::FolderEntry> entries;
  WindowFolderSelect::ListFolder(Utf8(base + "/Gamma"), entries);
  ASSERT_EQ(entries.GetCount(), 61);
  const String::CompareFlags folded{true, false};
  // Asks that no entry be less than the one before it, not that each be greater, so names that
  // compare as equal pass in either order. Starting at 1 also compares the first name with "..".
  for (std::int32_t i = 1; i < entries.GetCount(); ++i)
    EXPECT_FALSE(String::CompareLess(entries[i].name, entries[i - 1].name, &folded)) << i;
  // The array still holds 61 entries here, so a count of 0 shows that listing a missing folder
  // empties it and does not just leave it alone.
  WindowFolderSelect::ListFolder(Utf8(base + "/missing"), entries);
  EXPECT_EQ(entries.GetCount(), 0);
}

TEST_F(FolderSelectTest, StartAndTypedPaths) {
  // The current folder is normalized the way the picker's own path is, with a closing slash, or
  // the two strings could differ for the same folder.
  const String current = String::NormalizePath(GetCurrentFolder(), true);
  WindowFolderSelect missing(Utf8(base + "/no-such-folder"));
  EXPECT_TRUE(missing.GetCurrent() == current);
  EXPECT_TRUE(missing.GetPath() == current);

  WindowFolderSelect picker(Utf8(folder));
  // A missing path puts the current folder back and remembers nothing.
  Type(picker, base + "/nowhere");
  EXPECT_EQ(picker.GetPath().ToUtf8(), folder);
  EXPECT_EQ(picker.GetBackCount(), 0);
  // A folder is gone to, and the one before remembered.
  Type(picker, base + "/alpha");
  EXPECT_EQ(picker.GetPath().ToUtf8(), folder + "alpha/");
  EXPECT_EQ(Names(picker), (std::vector<std::string>{"..", "inner"}));
  EXPECT_EQ(picker.GetBackCount(), 1);
  // A file's path is gone to as a folder, which lists nothing.
  Type(picker, base + "/note.txt");
  EXPECT_EQ(picker.GetPath().ToUtf8(), folder + "note.txt/");
  EXPECT_EQ(picker.GetFolderCount(), 0);
  EXPECT_TRUE(picker.IsControlEnabled(picker.GetOkButton()));
  // A hidden folder is reached by its typed path.
  Type(picker, base + "/.hidden");
  EXPECT_EQ(picker.GetPath().ToUtf8(), folder + ".hidden/");
}

// Going a, b, a, b leaves a, b, a to go back through, so repeated folders are kept as separate
// steps. Three steps back return a, b, a and leave three steps forward.
TEST_F(FolderSelectTest, BackAndForwardRetraceTheFolderList) {
  WindowFolderSelect picker(Utf8(folder));
  EXPECT_FALSE(picker.IsControlEnabled(picker.GetBackButton()));
  EXPECT_FALSE(picker.IsControlEnabled(picker.GetForwardButton()));
  const std::string a = folder, b = folder + "alpha/";
  DoubleClick(picker, "alpha");
  DoubleClick(picker, "..");
  DoubleClick(picker, "alpha");
  ASSERT_EQ(picker.GetPath().ToUtf8(), b);
  EXPECT_TRUE(picker.IsControlEnabled(picker.GetBackButton()));

  const std::string backSteps[] = {a, b, a};
  for (const std::string& expected : backSteps) {
    picker.ControlNotifyCommand(picker.GetBackButton(), 0);
    EXPECT_EQ(picker.GetPath().ToUtf8(), expected);
  }
  EXPECT_EQ(picker.GetBackCount(), 0);
  EXPECT_FALSE(picker.IsControlEnabled(picker.GetBackButton()));
  EXPECT_EQ(picker.GetForwardCount(), 3);
  // With nothing left behind, the command is sent although the button is disabled; the picker must
  // stay at a.
  picker.ControlNotifyCommand(picker.GetBackButton(), 0);
  EXPECT_EQ(picker.GetPath().ToUtf8(), a);

  picker.ControlNotifyCommand(picker.GetForwardButton(), 0);
  EXPECT_EQ(picker.GetPath().ToUtf8(), b);
  // A new step forgets the way forward.
  DoubleClick(picker, "inner");
  EXPECT_EQ(picker.GetForwardCount(), 0);
  EXPECT_EQ(picker.GetPath().ToUtf8(), b + "inner/");

  // Up from "alpha/inner/" leads to "alpha/", which gives the following clicks a known folder to
  // stay in.
  picker.ControlNotifyCommand(picker.GetUpButton(), 0);
  EXPECT_EQ(picker.GetPath().ToUtf8(), b);
  // A single click in the folder list goes nowhere; a row outside the list neither.
  picker.ControlNotifyAction(picker.GetFolderList(), ListAction{ListAction::kSelect, 1});
  picker.ControlNotifyAction(picker.GetFolderList(), ListAction{2, 99});
  picker.ControlNotifyAction(picker.GetFolderList(), ListAction{2, -1});
  EXPECT_EQ(picker.GetPath().ToUtf8(), b);
}

// Here the clicks go through the list controls in a real window, unlike the tests that call the
// picker's notifications themselves.
TEST_F(FolderSelectTest, ListClicksAndDoubleClicks) {
  WindowFolderSelect picker(Utf8(folder));
  ASSERT_TRUE(CreateFloating(picker, 100, 100, 600, 500));
  ControlList& folders = *picker.GetFolderList();
  ControlList& places = *picker.GetPlacesList();
  // The first place depends on the machine, so its path is read from the picker and used as the
  // expected one.
  ASSERT_GT(picker.GetPlaceCount(), 0);
  const std::string root = picker.GetPlace(0).path.ToUtf8();

  const struct {
    bool inPlaces;
    const char* name;  // a folder's row, else the row below
    std::int32_t row;
    bool twice;
    std::string path;
    // Row expected to be selected afterwards, -1 for none. "Beta" is row 3, after "..", "alpha"
    // and "alphabet". For a place the value is not compared.
    std::int32_t selected;
  } cases[] = {
      // A single click only selects; going there takes a double click, which selects the
      // first row of the new folder.
      {false, "Beta", 0, false, folder, 3},
      {false, "alpha", 0, true, folder + "alpha/", 0},
      // Below the last row nothing is selected and nothing gone to.
      {false, nullptr, 12, false, folder, -1},
      {false, nullptr, 12, true, folder, -1},
      // A place is gone to on a single click.
      {true, nullptr, 0, false, root, -1},
  };
  for (const auto& c : cases) {
    Type(picker, folder);
    // Taken after Type, because returning from the previous case's folder is itself a step that
    // can be remembered. The difference below then counts the click alone: 1 if it changed the
    // folder, else 0.
    const std::int32_t before = picker.GetBackCount();
    const std::int32_t row = c.name ? RowOf(picker, c.name) : c.row;
    ASSERT_GE(row, 0);
    ClickRow(c.inPlaces ? places : folders, row, c.twice);
    EXPECT_EQ(picker.GetPath().ToUtf8(), c.path) << row;
    EXPECT_EQ(picker.GetBackCount() - before, c.path == folder ? 0 : 1) << row;
    if (c.inPlaces) continue;
    EXPECT_EQ(folders.GetSelectedRow(), c.selected) << row;
    ASSERT_EQ(folders.GetRowCount(), picker.GetFolderCount());
    // After a double click into "alpha" the list must show the new folder's rows, so the cells are
    // compared with the picker's entries again for each case.
    for (std::int32_t i = 0; i < folders.GetRowCount(); ++i)
      EXPECT_TRUE(CellText(folders, i, 0) == picker.GetFolder(i).name) << i;
  }
  // The header goes nowhere.
  Type(picker, folder);
  folders.OnMouseLButtonDouble(0, PointInt{40, 8});
  EXPECT_EQ(picker.GetPath().ToUtf8(), folder);
  picker.Redraw(u"test", Window::kRedrawAll);
  VirtualScreen::Pump();
}

// At "/" there is neither a ".." row nor an enabled Up button, and an Up command sent anyway
// changes no path and adds no step back.
TEST_F(FolderSelectTest, RootHasNoWayUp) {
  WindowFolderSelect root(u"/");
  EXPECT_FALSE(root.IsControlEnabled(root.GetUpButton()));
  EXPECT_EQ(RowOf(root, ".."), -1);
  root.ControlNotifyCommand(root.GetUpButton(), 0);
  EXPECT_EQ(root.GetPath().ToUtf8(), "/");
  EXPECT_EQ(root.GetBackCount(), 0);

  WindowFolderSelect picker(Utf8(folder));
  EXPECT_TRUE(picker.IsControlEnabled(picker.GetUpButton()));
  EXPECT_TRUE(picker.IsControlEnabled(picker.GetOkButton()));
  // No change is reported after this, so the OK button's state must follow the edit's data itself.
  picker.GetPathEdit()->GetData(0)->SetString(String());
  EXPECT_FALSE(picker.IsControlEnabled(picker.GetOkButton()));
}

// The places from a mount table of the test's own.
class FolderPlacesTest : public FolderSelectTest {
 protected:
  // The table mixes volumes that belong in the places with ones that do not: proc, tmpfs, nfs, a
  // CD, a loop device and a stick. "/plain" appears twice, first for the loop device and then for
  // sdc1, yet must yield a single place.
  void SetUp() override {
    FolderSelectTest::SetUp();
    for (const char* leaf : {"/home", "/data disk", "/plain", "/stick", "/cdrom", "/net", "/ram", "/labels", "/sys",
                             "/sys/sdd", "/sys/sdd/sdd1"})
      ASSERT_EQ(mkdir((base + leaf).c_str(), 0755), 0) << leaf;
    // Marks the disk sdd as removable. The mounted device is its partition sdd1, which leads to
    // the disk through the sdd1 link into the sdd folder made below.
    std::ofstream(base + "/sys/sdd/removable") << "1\n";
    ASSERT_EQ(symlink("sdd/sdd1", (base + "/sys/sdd1").c_str()), 0);
    // The link's name is the label and the end of its target the device, so "Data" belongs to sdb1
    // and "C" to sdc1. The targets need not exist for symlink to succeed.
    ASSERT_EQ(symlink("../../sdb1", (base + "/labels/Data").c_str()), 0);
    ASSERT_EQ(symlink("../../sdc1", (base + "/labels/C").c_str()), 0);
    const std::string b = base;
    // Mount tables write a space in a path as the octal escape \040, and the doubled backslash
    // puts that text into the file. The expected place has the plain space again: "/data disk/".
    std::ofstream(base + "/mounts") << "/dev/sda1 / ext4 rw 0 0\n"
                                    << "proc /proc proc rw 0 0\n"
                                    << "tmpfs " << b << "/ram tmpfs rw 0 0\n"
                                    << "/dev/sdb1 " << b << "/data\\040disk ext4 rw 0 0\n"
                                    << "server:/export " << b << "/net nfs rw 0 0\n"
                                    << "/dev/sr0 " << b << "/cdrom iso9660 ro 0 0\n"
                                    << "/dev/loop1 " << b << "/plain squashfs ro 0 0\n"
                                    << "/dev/sdd1 " << b << "/stick vfat rw 0 0\n"
                                    << "/dev/sdc1 " << b << "/plain ext4 rw 0 0\n";
    sources = std::make_unique<DriveSourcesScope>(base);
  }
  // The scope is given up before the base fixture deletes the files it was built on.
  void TearDown() override {
    sources.reset();
    FolderSelectTest::TearDown();
  }
  std::unique_ptr<DriveSourcesScope> sources;
};

// Root and home lead, although home has no line in the mount table. After them come sdb1 and sdc1
// in table order.
TEST_F(FolderPlacesTest, FixedVolumesByLabelWithRootAndHomeFirst) {
  WindowFolderSelect picker(Utf8(folder));
  const std::vector<std::pair<std::string, std::string>> expected{
      {"Local Disk (/)", "/"},
      {"Home (" + base + "/home)", base + "/home/"},
      {"Data (" + base + "/data disk)", base + "/data disk/"},
      // A label of one letter says nothing: the volume is a local disk.
      {"Local Disk (" + base + "/plain)", base + "/plain/"},
  };
  ASSERT_EQ(picker.GetPlaceCount(), static_cast<std::int32_t>(expected.size()));
  for (std::int32_t i = 0; i < picker.GetPlaceCount(); ++i) {
    EXPECT_EQ(picker.GetPlace(i).text.ToUtf8(), expected[i].first);
    EXPECT_EQ(picker.GetPlace(i).path.ToUtf8(), expected[i].second);
  }

  picker.ControlNotifyAction(picker.GetPlacesList(), ListAction{ListAction::kSelect, 2});
  EXPECT_EQ(picker.GetPath().ToUtf8(), base + "/data disk/");
  EXPECT_EQ(picker.GetBackCount(), 1);
  // There are four places, so row 7 is outside the list and the picker stays where it was.
  picker.ControlNotifyAction(picker.GetPlacesList(), ListAction{ListAction::kSelect, 7});
  EXPECT_EQ(picker.GetPath().ToUtf8(), base + "/data disk/");
}

// In both cases the callback first goes into "Beta", so the cancelled case shows that the caller's
// path keeps its start value even after the picker has moved.
TEST_F(FolderSelectTest, SelectFolderAnswersOkAndCancel) {
  Window focused;
  ASSERT_TRUE(CreateFloating(focused, 900, 100, 100, 100));
  PickerDriver driver;
  ASSERT_TRUE(CreateFloating(driver, 1000, 600, 100, 100));

  const struct {
    bool ok;
    bool answer;
    std::string path;
  } cases[] = {{true, true, folder + "Beta/"}, {false, false, folder}};
  for (const auto& c : cases) {
    // The keyboard manager's focus as the browse button finds it.
    services.focus = &focused;
    // Armed before SelectFolder is called, because the callback has to act on the picker while
    // that call is still running; done then tells that it did.
    driver.Arm<WindowFolderSelect>([&c](WindowFolderSelect& picker) {
      picker.ControlNotifyAction(picker.GetFolderList(), ListAction{2, RowOf(picker, "Beta")});
      picker.ControlNotifyCommand(c.ok ? picker.GetOkButton() : picker.GetCancelButton(), 0);
    });
    String path = Utf8(folder);
    const std::int32_t paints = focused.GetPaintCount();
    EXPECT_EQ(WindowFolderSelect::SelectFolder(path), c.answer);
    EXPECT_TRUE(driver.done);
    EXPECT_EQ(path.ToUtf8(), c.path);
    // The repaint of the focused window is counted after pending messages have been handled,
    // against the count taken before the dialog.
    VirtualScreen::Pump();
    EXPECT_GT(focused.GetPaintCount(), paints);
    driver.Disarm();
  }
}

}  // namespace
}  // namespace QEL
