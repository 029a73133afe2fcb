/*
 * Checks how CQELWinWindow's cursor table is filled from resource entries and how a window picks
 * its cursor from it. The fixture attaches a WindowServices whose package holds one good entry and
 * two that are refused; constructing the first Window then fills the table. That table outlives a
 * window and is shared by the tests, so it is reset before and after each one.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "CursorEntries.h"
#include "library/core/String.h"
#include "library/gui/CQELWinWindow.h"
#include "library/gui/Window.h"
#include "library/gui/WindowServices.h"
#include "library/image/ResourceSource.h"
#include "platform/win32/ui/VirtualScreen.h"

namespace QEL {
namespace {

struct Package final : ResourceSource {
  // The pointer handed out refers to the map's own vector and is good only until that entry is
  // erased or changed.
  bool FindEntry(const String& name, const std::uint8_t** bytes, std::int64_t* size) const override {
    auto found = entries.find(name.ToUtf8());
    if (found == entries.end()) return false;
    *bytes = found->second.data();
    *size = static_cast<std::int64_t>(found->second.size());
    return true;
  }
  std::map<std::string, std::vector<std::uint8_t>> entries;
};

struct WithPackage final : WindowServices {
  const ResourceSource* GetResources() const override { return package; }
  const ResourceSource* package = nullptr;
};

class CursorTable : public ::testing::Test {
 protected:
  void SetUp() override {
    VirtualScreen::Reset();
    // Without the reset, a table filled earlier would stay and this package would never be read.
    CQELWinWindow::ResetCursorTable();
    package.entries["CursorPointer"] = MakeCursorEntry(1, 1);
    std::vector<std::uint8_t> cut = MakeCursorEntry(1, 1);
    cut.resize(197);
    package.entries["CursorPointerSelect"] = cut;
    package.entries["CursorDrag"] = MakeCursorEntry(40, 3);
    services.package = &package;
    AttachWindowServices(&services);
  }
  // The services are a member of the fixture, so they are detached before it is destroyed.
  void TearDown() override {
    AttachWindowServices(nullptr);
    CQELWinWindow::ResetCursorTable();
    VirtualScreen::Reset();
  }

  // Predefined system cursors are shared, so loading one again gives the same handle and handles
  // can be compared directly.
  static HCURSOR Arrow() { return LoadCursorW(nullptr, MAKEINTRESOURCEW(IDC_ARROW)); }

  Package package;
  WithPackage services;
};

TEST_F(CursorTable, TheFirstHostFillsTheTableAndRefusedEntriesShowTheArrow) {
  // Refused entries are reported on stderr while the constructor runs, so the capture has to
  // enclose it.
  testing::internal::CaptureStderr();
  Window window;
  const std::string output = testing::internal::GetCapturedStderr();
  EXPECT_NE(output.find("CursorPointerSelect"), std::string::npos) << output;
  EXPECT_NE(output.find("CursorDrag"), std::string::npos) << output;
  EXPECT_EQ(output.find("CursorPointerMove"), std::string::npos) << "a missing entry is not refused: " << output;

  const HCURSOR made = CQELWinWindow::GetTableCursor(0);
  ASSERT_NE(made, nullptr);
  EXPECT_NE(made, Arrow());
  struct Slot {
    std::int32_t id;
    HCURSOR expected;
  };
  // Ids 9 and 1023 have no cursor, and -1 and 1024 lie outside the table; the lookup gives null
  // for both kinds.
  for (const Slot& slot : {Slot{1, Arrow()}, Slot{208, Arrow()}, Slot{16, Arrow()}, Slot{150, Arrow()},
                           Slot{144, LoadCursorW(nullptr, MAKEINTRESOURCEW(IDC_HAND))},
                           Slot{196, LoadCursorW(nullptr, MAKEINTRESOURCEW(IDC_SIZEALL))}, Slot{9, nullptr},
                           Slot{1023, nullptr}, Slot{-1, nullptr}, Slot{1024, nullptr}}) {
    EXPECT_EQ(CQELWinWindow::GetTableCursor(slot.id), slot.expected) << slot.id;
  }

  // A second host leaves the table as it is.
  package.entries.erase("CursorPointer");
  Window second;
  // With its entry erased, a refill could not produce this handle again, so equality shows the
  // table was kept.
  EXPECT_EQ(CQELWinWindow::GetTableCursor(0), made);
}

TEST_F(CursorTable, IdsOutsideTheTableShowThePointerAndUndefinedIdsHideIt) {
  Window window;
  ASSERT_TRUE(window.CreatePopup(Window::kPlaceAsGiven, u"", RectInt{0, 0, 50, 50}, 0));
  const HCURSOR pointer = CQELWinWindow::GetTableCursor(0);
  struct Case {
    std::int32_t id;
    HCURSOR shown;
  };
  // Here the two kinds of null differ: 9 hides the cursor, while -1, 1024 and 0x7FFFFFFF show the
  // cursor of slot 0. GetCursorId still returns the id as it was set.
  for (const Case& c : {Case{144, LoadCursorW(nullptr, MAKEINTRESOURCEW(IDC_HAND))}, Case{-1, pointer},
                        Case{9, nullptr}, Case{1024, pointer}, Case{0x7FFFFFFF, pointer}, Case{1, Arrow()}}) {
    window.SetCursorId(c.id);
    EXPECT_EQ(window.GetCursorId(), c.id);
    EXPECT_EQ(GetCursor(), c.shown) << c.id;
  }
  // 127 and 128 pin the upper edge of the ids that count as tool cursors.
  window.SetCursorId(127);
  EXPECT_TRUE(window.HasToolCursor());
  window.SetCursorId(128);
  EXPECT_FALSE(window.HasToolCursor());
}

}  // namespace
}  // namespace QEL
