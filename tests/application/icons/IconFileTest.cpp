#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>

#include "application/IconTable.h"
#include "application/ShortcutTableRows.h"

namespace QEL {
namespace {

bool IsBlank(const IconTable& table, std::int32_t iconId, std::int32_t sizeIndex) {
  const std::uint8_t* pixels = table.GetPixels(iconId, sizeIndex);
  for (std::int32_t i = 0; i < IconTable::kVariantBytes; ++i) {
    if (pixels[i] != 0) return false;
  }
  return true;
}

const std::uint8_t* PixelAt(const IconTable& table, std::int32_t iconId, std::int32_t sizeIndex, std::int32_t row,
                            std::int32_t column) {
  return table.GetPixels(iconId, sizeIndex) + row * IconTable::kRowBytes + column * IconTable::kPixelBytes;
}

TEST(IconFile, TheProgramsIconsLoadInEverySize) {
  IconTable table;
  ASSERT_TRUE(table.Load(String::FromUtf8(VANTOR_ICONS_FILE)));
  // The editable mesh's row icon (16), the folder picker's buttons (672, 674, 675) and the
  // source list's buttons, status icons and toggle (688-695) among them.
  for (std::int32_t iconId : {16, 18, 336, 337, 561, 641, 644, 672, 674, 675, 688, 689, 691, 692, 693, 694, 695}) {
    for (std::int32_t s = 0; s < IconTable::kSizeCount; ++s) {
      EXPECT_FALSE(IsBlank(table, iconId, s)) << iconId << " " << s;
    }
    // Drawn at 16 pixels with a clear corner, which 16 and 32 keep clear.
    EXPECT_EQ(PixelAt(table, iconId, 2, 0, 0)[3], 0) << iconId;
    EXPECT_EQ(PixelAt(table, iconId, 7, 1, 1)[3], 0) << iconId;
  }
  // The 16-pixel size is the drawing itself: the folder's yellow, blue-green-red.
  const std::uint8_t* yellow = PixelAt(table, 641, 2, 4, 1);
  EXPECT_EQ(yellow[0], 0x38);
  EXPECT_EQ(yellow[1], 0xB8);
  EXPECT_EQ(yellow[2], 0xE8);
  EXPECT_EQ(yellow[3], 0xFF);
  EXPECT_TRUE(IsBlank(table, 0, 0));
}

// Every icon a shortcut record names is drawn.
TEST(IconFile, TheShortcutRecordsIconsAreDrawn) {
  IconTable table;
  ASSERT_TRUE(table.Load(String::FromUtf8(VANTOR_ICONS_FILE)));
  const ShortcutTable* tables[] = {&kMainShortcuts,      &kCreationShortcuts,   &kToolShortcuts,
                                   &kViewShortcuts,      &kTimelineShortcuts,   &kModelingShortcuts,
                                   &kObjectsShortcuts,   &kAttributesShortcuts, &kMaterialsShortcuts,
                                   &kTexturesShortcuts,  &kAnimationShortcuts,  &kRenderShortcuts,
                                   &kEditShortcuts,      &kWindowShortcuts};
  std::set<std::int32_t> named;
  for (const ShortcutTable* shortcuts : tables) {
    for (std::int32_t i = 0; i < shortcuts->rowCount; ++i) {
      const ShortcutRow& row = shortcuts->rows[i];
      if (row.group || row.iconId < 0) continue;
      named.insert(row.iconId);
      EXPECT_FALSE(IsBlank(table, row.iconId, 2)) << "icon " << row.iconId << " of a shortcut record has no image";
    }
  }
  EXPECT_GT(named.size(), 150u);
}

class IconTool : public ::testing::Test {
 protected:
  void SetUp() override {
    base = ::testing::TempDir() + "icontool_" + std::to_string(getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
    output = base + ".icons";
  }
  void TearDown() override {
    std::remove(output.c_str());
    std::remove((base + ".txt").c_str());
  }

  int Run(const std::string& image) {
    std::ofstream(base + ".txt") << image;
    return std::system(("'" + std::string(VANTOR_MAKE_ICONS) + "' '" + output + "' '" + base + ".txt' 2>/dev/null").c_str());
  }

  std::string base;
  std::string output;
};

TEST_F(IconTool, ScalesByAreaWithoutBleedingTransparentColour) {
  // Left half transparent red, right half opaque blue.
  ASSERT_EQ(Run("# two halves\nid 9\ncolour . ff000000\ncolour b 0000ffff\nrow .b\nrow .b\n"), 0);
  IconTable table;
  ASSERT_TRUE(table.Load(String::FromUtf8(output.c_str())));
  for (std::int32_t s = 0; s < IconTable::kSizeCount; ++s) {
    const std::int32_t edge = IconTable::GetEdgeLength(s);
    for (std::int32_t column = 0; column < edge; ++column) {
      const std::uint8_t* p = PixelAt(table, 9, s, edge / 2, column);
      const bool opaque = column >= edge / 2;
      EXPECT_EQ(p[3], opaque ? 255 : 0) << s << " " << column;
      EXPECT_EQ(p[0], opaque ? 255 : 0) << s << " " << column;
      EXPECT_EQ(p[2], 0) << s << " " << column;
    }
  }
}

TEST_F(IconTool, EdgesBlendOnlyTheOpaqueColours) {
  // Three columns scaled to 16: output column 10 covers 2/3 of a transparent red column and
  // 1/3 of an opaque green one, and keeps the green at a third of full alpha.
  ASSERT_EQ(Run("id 4\ncolour . ff000000\ncolour g 00ff00ff\nrow ..g\nrow ..g\nrow ..g\n"), 0);
  IconTable table;
  ASSERT_TRUE(table.Load(String::FromUtf8(output.c_str())));
  const std::uint8_t* straddling = PixelAt(table, 4, 2, 0, 10);
  EXPECT_EQ(straddling[1], 255);
  EXPECT_EQ(straddling[2], 0);
  EXPECT_EQ(straddling[3], 85);
}

TEST_F(IconTool, RefusesBadImages) {
  const char* images[] = {
      "id 9\ncolour . 00000000\nrow ..\nrow .\n",        // not square
      "id 9\ncolour . 00000000\nrow .x\nrow ..\n",       // a pixel without colour
      "id 1024\ncolour . 00000000\nrow .\n",             // outside the table
      "colour . 00000000\nrow .\n",                      // no id
      "id 9\ncolour . 0000000\nrow .\n",                 // a short colour
      "id 9\npixel . 00000000\nrow .\n",                 // an unknown line
  };
  for (const char* image : images) {
    std::remove(output.c_str());
    EXPECT_NE(Run(image), 0) << image;
    EXPECT_FALSE(std::ifstream(output).good()) << image;
  }
}

}  // namespace
}  // namespace QEL
