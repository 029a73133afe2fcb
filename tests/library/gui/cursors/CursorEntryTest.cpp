/*
 * Feeds ReadCursorEntry whole, cut, altered and random entries, all derived from MakeCursorEntry.
 * The row markers that helper writes show whether the bottom-up masks come back top row first.
 * Refusal is checked by the return value, and the random rounds also check what an accepted entry
 * must satisfy.
 */
#include "library/gui/CursorEntry.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "CursorEntries.h"

namespace QEL {
namespace {

TEST(CursorEntry, MasksComeBackTopRowFirstWithTheHotSpot) {
  const std::vector<std::uint8_t> entry = MakeCursorEntry(5, 7);
  CursorImage image;
  ASSERT_TRUE(ReadCursorEntry(entry.data(), static_cast<std::int64_t>(entry.size()), image));
  EXPECT_EQ(image.hotSpotX, 5);
  EXPECT_EQ(image.hotSpotY, 7);
  for (int row = 0; row < 32; ++row) {
    EXPECT_EQ(image.xorMask[row * 4], XorRowMarker(row)) << row;
    // Row 0 is stored last, its AND marker 0xF0 at byte 198 + 31 * 4 = 322, and must arrive at
    // byte 0.
    EXPECT_EQ(image.andMask[row * 4], AndRowMarker(row)) << row;
    EXPECT_EQ(image.xorMask[row * 4 + 3], 0) << row;
  }
}

TEST(CursorEntry, EntriesWithoutAWhole32By32ImageAndHotSpotInsideAreRefused) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> entry;
    bool accepted;
  };
  std::vector<Case> cases;
  // 21 ends one byte before the image header, 197 just before the AND mask and 325 one byte before
  // the end.
  for (std::size_t length : {0u, 21u, 197u, 325u}) {
    std::vector<std::uint8_t> cut = MakeCursorEntry(0, 0);
    cut.resize(length);
    cases.push_back({"cut", cut, false});
  }
  std::vector<std::uint8_t> wide = MakeCursorEntry(0, 0);
  wide[6] = 64;
  cases.push_back({"width 64", wide, false});
  std::vector<std::uint8_t> empty = MakeCursorEntry(0, 0);
  empty[7] = 0;
  cases.push_back({"height 0", empty, false});
  cases.push_back({"hot spot 40, 3", MakeCursorEntry(40, 3), false});
  // -1 is stored as the bytes FF FF, so it has to be refused whether read as signed or as 65535.
  cases.push_back({"hot spot -1, 0", MakeCursorEntry(-1, 0), false});
  cases.push_back({"hot spot 31, 31", MakeCursorEntry(31, 31), true});
  std::vector<std::uint8_t> longer = MakeCursorEntry(1, 1);
  // Bytes after the first 326 do not matter; an entry may be longer than its image.
  longer.resize(400, 0xAA);
  cases.push_back({"trailing bytes", longer, true});
  for (const Case& c : cases) {
    CursorImage image;
    EXPECT_EQ(ReadCursorEntry(c.entry.data(), static_cast<std::int64_t>(c.entry.size()), image), c.accepted)
        << c.what << " " << c.entry.size();
  }
  CursorImage image;
  // A null pointer is refused even when the size given would be enough.
  EXPECT_FALSE(ReadCursorEntry(nullptr, 326, image));
}

TEST(CursorEntry, MutatedEntriesAreReadOrRefusedWithinTheirBytes) {
  // The fixed seed repeats the same entries on every run, so a failing round can be reproduced.
  std::mt19937 random(19);
  const std::vector<std::uint8_t> good = MakeCursorEntry(3, 4);
  for (int round = 0; round < 2000; ++round) {
    std::vector<std::uint8_t> entry = good;
    const int flips = 1 + static_cast<int>(random() % 8);
    for (int i = 0; i < flips; ++i) entry[random() % entry.size()] = static_cast<std::uint8_t>(random());
    // The new length runs from 0 to 326, so only about one round in 327 keeps the whole entry.
    entry.resize(random() % (entry.size() + 1));
    // Exactly the bytes of the entry: the sanitizer build sees any read past them.
    std::vector<std::uint8_t> exact(entry.begin(), entry.end());
    CursorImage image;
    if (ReadCursorEntry(exact.data(), static_cast<std::int64_t>(exact.size()), image)) {
      EXPECT_GE(exact.size(), 326u);
      EXPECT_LT(image.hotSpotX, 32);
      EXPECT_LT(image.hotSpotY, 32);
    }
  }
}

}  // namespace
}  // namespace QEL
