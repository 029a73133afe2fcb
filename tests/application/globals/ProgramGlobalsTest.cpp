#include "application/ProgramGlobals.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "application/Application.h"
#include "application/Library.h"
#include "application/Shortcut.h"
#include "application/ShortcutTables.h"
#include "library/core/String.h"
#include "library/gui/Window.h"
#include "library/image/Bitmap.h"
#include "library/view/SpaceMouse.h"
#include "platform/mfc/WinApp.h"
#include "platform/spacemouse/SpaceWare.h"
#include "platform/win32/Threads.h"
#include "platform/win32/ui/User.h"

namespace QEL {
namespace {

TEST(ProgramGlobals, RandomTableHoldsTheSeededSequence) {
  const double* table = GetRandomTable();
  ASSERT_NE(table, nullptr);
  CrtSrand(11321);
  for (std::int32_t i = 0; i < kRandomTableSize; ++i) {
    const double expected = CrtRand() / 32767.0;
    ASSERT_EQ(table[i], expected) << i;
    ASSERT_GE(table[i], 0.0);
    ASSERT_LE(table[i], 1.0);
  }
}

TEST(ProgramGlobals, SpaceMouseMessageIsRegisteredByName) {
  const std::uint32_t id = GetSpaceMouseMessage();
  EXPECT_NE(id, 0u);
  EXPECT_EQ(RegisterWindowMessageW(u"SpaceWareMessage00"), id);
}

TEST(ProgramGlobals, AnOpenedSpaceMouseIsClosedAtExit) {
  EXPECT_EXIT(
      {
        SiSelectSimulatedDevice(true);
        SiInitialize();
        SiOpenData open{};
        SiOpenWinInit(&open, nullptr);
        GetSpaceMouse().SetDevice(SiOpen("Vantor", SI_ANY_DEVICE, nullptr, SI_EVENT, &open));
        if (!GetSpaceMouse().IsOpen()) std::_Exit(1);
        std::exit(3);
      },
      ::testing::ExitedWithCode(3), "");
}

TEST(ProgramGlobals, ApplicationObjectsExistBeforeTheEntryWithTheirId) {
  EXPECT_EQ(AfxGetApp(), &GetWinApp());
  EXPECT_EQ(String(GetWinApp().m_pszAppID), String(u"Vantor.App"));
  const Library& library = GetLibrary();
  EXPECT_FALSE(library.closing);
  EXPECT_EQ(library.documents.GetCount(), 0);
  EXPECT_EQ(library.messages, nullptr);
  EXPECT_TRUE(GetEmptyString().IsEmpty());
  EXPECT_EQ(GetEmptyBitmap().GetWidth(), 0);
}

// Like the tool windows: listed while it exists. Only the program's exit deletes these;
// the second one ends the process with 7 when both went and the list is empty.
struct ListedWindow : Window {
  ListedWindow() { RegisterOpenWindow(this); }
  ~ListedWindow() override {
    UnregisterOpenWindow(this);
    if (++deleted == 2) std::_Exit(GetOpenWindows().GetCount() == 0 ? 7 : 1);
  }
  static inline int deleted = 0;
};

// Exit in a child process: the tables and the windows still listed are released after
// the entry returns, each window unregistering itself while the list lets go of it.
TEST(ProgramGlobalsDeathTest, WindowsStillListedAtExitAreDeletedOnce) {
  EXPECT_EXIT(
      {
        BuildDefaultShortcutTables();
        new ListedWindow;
        new ListedWindow;
        std::exit(0);
      },
      ::testing::ExitedWithCode(7), "");
}

}  // namespace
}  // namespace QEL
