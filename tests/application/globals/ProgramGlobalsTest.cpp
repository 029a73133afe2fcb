/*
 * Checks program-wide objects and tables that can be fetched without starting the library. The
 * random table is compared with a fresh run of the generator, the others with their expected
 * initial state.
 */
#include "application/ProgramGlobals.h"

#include <gtest/gtest.h>

#include "application/Application.h"
#include "application/Library.h"
#include "library/core/String.h"
#include "library/image/Bitmap.h"
#include "platform/mfc/WinApp.h"
#include "platform/win32/Threads.h"
#include "platform/win32/ui/User.h"

namespace QEL {
namespace {

TEST(ProgramGlobals, RandomTableHoldsTheSeededSequence) {
  const double* table = GetRandomTable();
  ASSERT_NE(table, nullptr);
  // The same seed restarts the same sequence, and both sides divide alike, so the doubles can be
  // compared exactly. A draw of 32767 gives 1.0, hence the inclusive upper bound.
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
  // Registering a name again returns the id it already has.
  EXPECT_EQ(RegisterWindowMessageW(u"SpaceWareMessage00"), id);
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

}  // namespace
}  // namespace QEL
