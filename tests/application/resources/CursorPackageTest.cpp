#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "application/ResourcePackage.h"
#include "library/gui/CursorEntry.h"

namespace QEL {
namespace {

// The cursors the build draws into the package beside the program: every one a whole
// cursor the reader accepts, each a drawing of its own.
TEST(ProgramResources, TheBuildWritesEveryCursorAsAnEntryTheReaderAccepts) {
  ResourcePackage package(String::FromUtf8(VANTOR_PROGRAM_FOLDER));
  std::set<std::vector<std::uint8_t>> images;
  int cursors = 0;
  for (std::int32_t i = 0; i < package.GetResources().GetCount(); ++i) {
    const ResourceEntry* entry = package.GetResources()[i];
    if (!entry || entry->name.ToUtf8().rfind("Cursor", 0) != 0) continue;
    ++cursors;
    CursorImage image;
    ASSERT_EQ(entry->data.GetCount(), 326) << entry->name.ToUtf8();
    EXPECT_TRUE(ReadCursorEntry(entry->data.GetItems(),
                                entry->data.GetCount(), image))
        << entry->name.ToUtf8();
    std::vector<std::uint8_t> masks(image.andMask, image.andMask + CursorImage::kMaskBytes);
    masks.insert(masks.end(), image.xorMask, image.xorMask + CursorImage::kMaskBytes);
    EXPECT_TRUE(images.insert(masks).second) << entry->name.ToUtf8() << " repeats another cursor";
  }
  EXPECT_EQ(cursors, 68);
  for (const char16_t* name : {u"CursorPointer", u"CursorPointerSurfaceTwist", u"CursorOperatorSurfaceTwist",
                               u"CursorSelectorSelect", u"CursorDragInsert"}) {
    EXPECT_NE(package.FindEntry(name), nullptr) << String(name).ToUtf8();
  }

  // The pointer's tip is its hot spot, black, with nothing drawn in the far corner.
  const ResourceEntry* pointer = package.FindEntry(u"CursorPointer");
  ASSERT_NE(pointer, nullptr);
  CursorImage image;
  ASSERT_TRUE(ReadCursorEntry(pointer->data.GetItems(),
                              pointer->data.GetCount(), image));
  EXPECT_EQ(image.hotSpotX, 0);
  EXPECT_EQ(image.hotSpotY, 0);
  EXPECT_EQ(image.andMask[0] & 0x80, 0);
  EXPECT_EQ(image.xorMask[0] & 0x80, 0);
  EXPECT_EQ(image.andMask[CursorImage::kMaskBytes - 1] & 0x01, 0x01);
}

}  // namespace
}  // namespace QEL
