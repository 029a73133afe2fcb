/*
 * Checks device context wrappers by drawing into memory bitmaps and reading pixels back, so no
 * window is needed. Bitmaps are selected, drawn on, swapped back and only then deleted, because a
 * selected bitmap refuses deletion. Each test ends by releasing the temporary wrappers made along
 * the way.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/mfc/Dc.h"

namespace {

TEST(MfcDc, SelectedBitmapsComeBackAsObjectsThatReselectTheRightHandle) {
  CDC first;
  CDC second;
  ASSERT_TRUE(first.CreateCompatibleDC(nullptr));
  ASSERT_TRUE(second.CreateCompatibleDC(nullptr));
  CBitmap a;
  CBitmap b;
  ASSERT_TRUE(a.CreateCompatibleBitmap(&first, 4, 4));
  ASSERT_TRUE(b.CreateCompatibleBitmap(&second, 4, 4));
  // Two contexts are used at once so that each previous bitmap must be matched to its own context
  // when it is selected again below.
  CBitmap* oldFirst = first.SelectObject(&a);
  CBitmap* oldSecond = second.SelectObject(&b);
  ASSERT_NE(oldFirst, nullptr);
  ASSERT_NE(oldSecond, nullptr);
  first.FillSolidRect(0, 0, 4, 4, RGB(255, 0, 0));
  // FillSolidRect leaves its colour behind as the background colour.
  EXPECT_EQ(first.GetBkColor(), RGB(255, 0, 0));
  second.BitBlt(0, 0, 4, 4, &first, 0, 0, SRCCOPY);
  EXPECT_EQ(second.GetPixel(3, 3), RGB(255, 0, 0));
  // Still selected: the object keeps its handle.
  EXPECT_FALSE(a.DeleteObject());
  EXPECT_NE(a.m_hObject, nullptr);
  // The object selected before comes back itself.
  EXPECT_EQ(first.SelectObject(oldFirst), &a);
  EXPECT_EQ(second.SelectObject(oldSecond), &b);
  EXPECT_TRUE(a.DeleteObject());
  DeleteTemporaryGdiObjects();
}

TEST(MfcDc, DrawStateCopiesABitmapUnscaledAndTextIsMeasuredOnTheAttributeDc) {
  CDC dc;
  ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
  CBitmap target;
  ASSERT_TRUE(target.CreateBitmap(8, 8, 1, 32, nullptr));
  CBitmap* original = dc.SelectObject(&target);
  const std::uint32_t pixels[] = {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0xFFFFFFFFu};
  CBitmap source;
  ASSERT_TRUE(source.CreateBitmap(2, 2, 1, 32, pixels));
  EXPECT_TRUE(dc.DrawState(CPoint(3, 4), CSize(2, 2), source, DST_BITMAP | DSS_NORMAL));
  EXPECT_EQ(dc.GetPixel(3, 4), RGB(0, 0, 255));
  EXPECT_EQ(dc.GetPixel(4, 5), RGB(255, 255, 255));
  // The 2 by 2 source covers x 3 to 4 and y 4 to 5. This pixel lies one column to the right and
  // keeps its black, which shows that nothing was stretched.
  EXPECT_EQ(dc.GetPixel(5, 4), RGB(0, 0, 0));
  BITMAP description{};
  EXPECT_GT(source.GetBitmap(&description), 0);
  EXPECT_EQ(description.bmWidth, 2);

  HFONT font = CreateFontW(-13, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, u"Tahoma");
  HGDIOBJ old = dc.SelectObject(font);
  CSize extent = dc.GetTextExtent(u"Measured", 8);
  TEXTMETRICW metrics{};
  ASSERT_TRUE(dc.GetTextMetrics(&metrics));
  EXPECT_GT(extent.cx, 0);
  EXPECT_EQ(extent.cy, metrics.tmHeight);
  // The font must leave the context before it is deleted, as must the target bitmap below.
  dc.SelectObject(old);
  DeleteObject(font);
  dc.SelectObject(original);
  EXPECT_TRUE(target.DeleteObject());
  DeleteTemporaryGdiObjects();
}

}  // namespace
