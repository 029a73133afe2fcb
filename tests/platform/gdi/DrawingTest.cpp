/*
 * Draws with the platform's GDI calls into small bitmaps and checks the result pixel by pixel:
 * fills, lines, shapes, clipping, regions, blits, bitmaps, object lifetimes and surface DCs. Most
 * tests use a GdiCanvas, which offers a DC together with its pixel memory and helpers that count
 * or compare colours. Rectangles take in their left and top edges but not their right and bottom
 * ones, and many expected counts follow from that. A COLORREF has red in its low byte while 32-bit
 * pixel memory has blue there, so the same colour is written differently in the two. Pens, brushes
 * and bitmaps have to leave the DC before they can be deleted, which explains the order at the end
 * of many tests.
 */
#include <gtest/gtest.h>

#include <vector>

#include "GdiFixture.h"
#include "platform/gdi/Gdi.h"

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

TEST(GdiFill, FillsRightAndBottomExclusiveWithinTheBitmap) {
  GdiCanvas canvas(20, 10);
  // Covers x 2 to 6 and y 3 to 4, ten pixels in all.
  FillWith(canvas.dc, RECT{2, 3, 7, 5}, kRed);
  EXPECT_TRUE(canvas.Exactly(RECT{2, 3, 7, 5}, kRed));
  // Reaching past the bitmap writes only what lies inside it.
  FillWith(canvas.dc, RECT{-5, -5, 3, 2}, kBlue);
  EXPECT_EQ(canvas.Count(kBlue), 3 * 2);
  EXPECT_EQ(canvas.Pixel(0, 0), kBlue);
}

TEST(GdiPixels, SetPixelVAndGetPixelAgree) {
  GdiCanvas canvas(4, 4);
  // The canvas is four pixels wide, so (1, 2) is word 2 * 4 + 1 = 9 of the memory. 10, 20 and 30
  // are 0A, 14 and 1E in hex, and the mask leaves the top byte out of the comparison.
  EXPECT_TRUE(SetPixelV(canvas.dc, 1, 2, RGB(10, 20, 30)));
  EXPECT_EQ(GetPixel(canvas.dc, 1, 2), RGB(10, 20, 30));
  // Blue in the low byte of the memory, as 32-bit DIBs store it.
  EXPECT_EQ(canvas.bits[2 * 4 + 1] & 0xFFFFFFu, 0x0A141Eu);
  // Column 4 is one past the right edge. Outside the bitmap, reading returns the invalid colour
  // and writing reports failure.
  EXPECT_EQ(GetPixel(canvas.dc, 4, 0), CLR_INVALID);
  EXPECT_FALSE(SetPixelV(canvas.dc, -1, 0, kRed));
}

// Lists all pixels a line should colour. The test compares the number of red pixels as well as
// each place, so an extra pixel fails too.
struct LineCase {
  POINT from;
  POINT to;
  std::vector<POINT> drawn;
};

TEST(GdiLines, DrawFromTheStartUpToButNotIncludingTheEnd) {
  // Covers both directions along each axis, both diagonals, one shallow slope and a line of no
  // length. On the slope from (0, 5) to (3, 6) the exact heights are 5.33 at x = 1 and 5.67 at x =
  // 2, which round to 5 and 6; the end at x = 3 is left out.
  const LineCase cases[] = {
      {{1, 1}, {5, 1}, {{1, 1}, {2, 1}, {3, 1}, {4, 1}}},
      {{5, 2}, {1, 2}, {{5, 2}, {4, 2}, {3, 2}, {2, 2}}},
      {{3, 0}, {3, 3}, {{3, 0}, {3, 1}, {3, 2}}},
      {{6, 3}, {6, 0}, {{6, 3}, {6, 2}, {6, 1}}},
      {{0, 5}, {3, 6}, {{0, 5}, {1, 5}, {2, 6}}},
      {{0, 0}, {4, 4}, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
      {{4, 0}, {0, 4}, {{4, 0}, {3, 1}, {2, 2}, {1, 3}}},
      {{2, 2}, {2, 2}, {}},
  };
  for (const LineCase& line : cases) {
    GdiCanvas canvas(8, 8);
    HPEN pen = CreatePen(PS_SOLID, 1, kRed);
    HGDIOBJ old = SelectObject(canvas.dc, pen);
    POINT previous{-1, -1};
    // Sets a known position first, so that the next move has something definite to report as the
    // previous one.
    MoveToEx(canvas.dc, 7, 7, nullptr);
    MoveToEx(canvas.dc, line.from.x, line.from.y, &previous);
    EXPECT_EQ(previous.x, 7);
    LineTo(canvas.dc, line.to.x, line.to.y);
    SCOPED_TRACE(testing::Message() << "(" << line.from.x << "," << line.from.y << ") to (" << line.to.x << ","
                                    << line.to.y << ")");
    EXPECT_EQ(canvas.Count(kRed), static_cast<int>(line.drawn.size()));
    for (const POINT& p : line.drawn) EXPECT_EQ(canvas.Pixel(p.x, p.y), kRed) << p.x << "," << p.y;
    // The end point becomes the current position, so a polyline has no gaps or doubled corners.
    MoveToEx(canvas.dc, 0, 0, &previous);
    EXPECT_EQ(previous.x, line.to.x);
    EXPECT_EQ(previous.y, line.to.y);
    SelectObject(canvas.dc, old);
    EXPECT_TRUE(DeleteObject(pen));
  }
}

TEST(GdiLines, StayInsideTheClip) {
  // A wide pen also colours pixels beside the ideal line, so it could cross a clip edge that the
  // thin line respects.
  for (int width : {1, 4}) {
    GdiCanvas canvas(20, 20);
    HPEN pen = CreatePen(PS_SOLID, width, kRed);
    SelectObject(canvas.dc, pen);
    // The two calls leave a clip of two pieces, x 2 to 7 and x 12 to 17, both with y 2 to 17. Both
    // lines have to stop at the gap and start again behind it.
    ExcludeClipRect(canvas.dc, 8, 0, 12, 20);
    IntersectClipRect(canvas.dc, 2, 2, 18, 18);
    MoveToEx(canvas.dc, 0, 0, nullptr);
    LineTo(canvas.dc, 20, 20);
    MoveToEx(canvas.dc, 0, 10, nullptr);
    LineTo(canvas.dc, 20, 10);
    RECT ink = canvas.InkBox();
    EXPECT_GE(ink.left, 2) << width;
    EXPECT_GE(ink.top, 2) << width;
    EXPECT_LE(ink.right, 18) << width;
    EXPECT_LE(ink.bottom, 18) << width;
    EXPECT_EQ(canvas.Count(kRed, RECT{8, 0, 12, 20}), 0) << width;
    // With the thin pen each line keeps 12 pixels, six on either side of the gap, and their
    // crossing lies inside the gap. More than 12 therefore needs both lines.
    EXPECT_GT(canvas.Count(kRed), 12) << width;
    SelectObject(canvas.dc, GetStockObject(BLACK_PEN));
    DeleteObject(pen);
  }
}

TEST(GdiLines, NullPenDrawsNothingAndWidePenCoversMore) {
  GdiCanvas canvas(20, 20);
  SelectObject(canvas.dc, GetStockObject(NULL_PEN));
  MoveToEx(canvas.dc, 0, 10, nullptr);
  LineTo(canvas.dc, 20, 10);
  EXPECT_EQ(canvas.Count(kWhite), 400);
  HPEN wide = CreatePen(PS_SOLID, 5, kRed);
  SelectObject(canvas.dc, wide);
  MoveToEx(canvas.dc, 5, 10, nullptr);
  LineTo(canvas.dc, 15, 10);
  RECT ink = canvas.InkBox();
  // A five pixel pen may come out one row thinner or thicker, depending on how its edges are
  // rounded.
  EXPECT_GE(ink.bottom - ink.top, 4);
  EXPECT_LE(ink.bottom - ink.top, 6);
  SelectObject(canvas.dc, GetStockObject(BLACK_PEN));
  EXPECT_TRUE(DeleteObject(wide));
}

TEST(GdiRectangle, OutlinesWithThePenAndFillsWithTheBrush) {
  GdiCanvas canvas(12, 12);
  HPEN pen = CreatePen(PS_SOLID, 1, kRed);
  HBRUSH brush = CreateSolidBrush(kBlue);
  SelectObject(canvas.dc, pen);
  SelectObject(canvas.dc, brush);
  Rectangle(canvas.dc, 2, 2, 8, 6);
  // The outline is six wide and four high: two rows of six, plus two pixels on each side for the
  // rows between. That leaves 4 x 2 for the brush.
  EXPECT_EQ(canvas.Count(kRed), 2 * 6 + 2 * 2);
  EXPECT_EQ(canvas.Count(kBlue), 4 * 2);
  EXPECT_EQ(canvas.Pixel(7, 5), kRed);
  EXPECT_EQ(canvas.Pixel(8, 6), kWhite);

  // Without a pen the fill gives up the pen's right and bottom pixel.
  SelectObject(canvas.dc, GetStockObject(NULL_PEN));
  // Wipes the first rectangle so that the next check sees the second one alone. The blue brush is
  // still selected.
  FillWith(canvas.dc, RECT{0, 0, 12, 12}, kWhite);
  Rectangle(canvas.dc, 2, 2, 8, 6);
  EXPECT_TRUE(canvas.Exactly(RECT{2, 2, 7, 5}, kBlue));

  // Stock objects push the pen and brush out of the DC; the deletions below would be refused
  // otherwise.
  SelectObject(canvas.dc, GetStockObject(BLACK_PEN));
  SelectObject(canvas.dc, GetStockObject(WHITE_BRUSH));
  EXPECT_TRUE(DeleteObject(pen));
  EXPECT_TRUE(DeleteObject(brush));
}

TEST(GdiClip, SavedLevelsRestoreTheirClip) {
  GdiCanvas canvas(20, 20);
  int outer = SaveDC(canvas.dc);
  EXPECT_EQ(IntersectClipRect(canvas.dc, 0, 0, 10, 10), SIMPLEREGION);
  int inner = SaveDC(canvas.dc);
  EXPECT_EQ(inner, outer + 1);
  // A further clip can only shrink the current one: [0, 10) and [5, 15) leave [5, 10) in both
  // directions.
  IntersectClipRect(canvas.dc, 5, 5, 15, 15);
  FillWith(canvas.dc, RECT{0, 0, 20, 20}, kRed);
  EXPECT_TRUE(canvas.Exactly(RECT{5, 5, 10, 10}, kRed));

  // Level 0 is refused and changes nothing.
  EXPECT_FALSE(RestoreDC(canvas.dc, 0));
  FillWith(canvas.dc, RECT{0, 0, 20, 20}, kBlue);
  EXPECT_TRUE(canvas.Exactly(RECT{5, 5, 10, 10}, kBlue));

  // Restoring a level brings back the clip as it was when that level was saved, here the 10 x 10
  // square without the later cut.
  EXPECT_TRUE(RestoreDC(canvas.dc, inner));
  FillWith(canvas.dc, RECT{0, 0, 20, 20}, kRed);
  EXPECT_TRUE(canvas.Exactly(RECT{0, 0, 10, 10}, kRed));

  // A negative number counts back from the latest save. One level is left, saved before any
  // clipping, so the next fill reaches all 400 pixels.
  EXPECT_TRUE(RestoreDC(canvas.dc, -1));
  FillWith(canvas.dc, RECT{0, 0, 20, 20}, kBlue);
  EXPECT_EQ(canvas.Count(kBlue), 400);
  // Every saved level has been used up.
  EXPECT_FALSE(RestoreDC(canvas.dc, outer));
  EXPECT_FALSE(RestoreDC(canvas.dc, -1));
}

TEST(GdiClip, RestoringSkipsLaterLevelsAndBringsBackAttributes) {
  GdiCanvas canvas(4, 4);
  // Red differs from the default text colour, so finding it again proves the saved value came back
  // and not merely a reset.
  SetTextColor(canvas.dc, kRed);
  int first = SaveDC(canvas.dc);
  SetTextColor(canvas.dc, kBlue);
  SetBkMode(canvas.dc, TRANSPARENT);
  SaveDC(canvas.dc);
  SetBkColor(canvas.dc, kRed);
  SaveDC(canvas.dc);
  // Going straight to the first level drops the two saved after it, which is why first + 1 is
  // refused at the end.
  EXPECT_TRUE(RestoreDC(canvas.dc, first));
  EXPECT_EQ(GetTextColor(canvas.dc), kRed);
  EXPECT_EQ(GetBkMode(canvas.dc), OPAQUE);
  EXPECT_EQ(GetBkColor(canvas.dc), kWhite);
  EXPECT_FALSE(RestoreDC(canvas.dc, first + 1));
}

TEST(GdiClip, ExcludedRectanglesAndRegionsCombine) {
  GdiCanvas canvas(20, 20);
  // A rectangle with a hole cannot be described by one rectangle, so the result is complex.
  EXPECT_EQ(ExcludeClipRect(canvas.dc, 5, 5, 10, 10), COMPLEXREGION);
  FillWith(canvas.dc, RECT{0, 0, 20, 20}, kRed);
  // The hole is 5 x 5. Its corner (5, 5) stays white, while (10, 10) is already outside it.
  EXPECT_EQ(canvas.Count(kRed), 400 - 25);
  EXPECT_EQ(canvas.Pixel(5, 5), kWhite);
  EXPECT_EQ(canvas.Pixel(10, 10), kRed);

  // Removing the clip region opens the whole bitmap again.
  EXPECT_EQ(SelectClipRgn(canvas.dc, nullptr), SIMPLEREGION);
  FillWith(canvas.dc, RECT{0, 0, 20, 20}, kWhite);
  HRGN area = CreateRectRgn(0, 0, 12, 12);
  EXPECT_EQ(SelectClipRgn(canvas.dc, area), SIMPLEREGION);
  HRGN hole = CreateRectRgn(2, 2, 4, 4);
  EXPECT_EQ(ExtSelectClipRgn(canvas.dc, hole, RGN_DIFF), COMPLEXREGION);
  // The DC keeps its own copy: changing the region afterwards does not move the clip.
  SetRectRgn(area, 0, 0, 1, 1);
  FillWith(canvas.dc, RECT{0, 0, 20, 20}, kBlue);
  EXPECT_EQ(canvas.Count(kBlue), 144 - 4);
  RECT box{};
  // The box encloses the whole clip and ignores the hole; the return value still says that the
  // clip is complex.
  EXPECT_EQ(GetClipBox(canvas.dc, &box), COMPLEXREGION);
  EXPECT_EQ(box.right, 12);
  EXPECT_EQ(box.bottom, 12);

  // A null region has a meaning for RGN_COPY, where it removes the clip, but not for the other
  // modes.
  EXPECT_EQ(ExtSelectClipRgn(canvas.dc, nullptr, RGN_AND), ERROR);
  // The new rectangle does not touch the clip, so nothing is left of it and the next fill has no
  // effect.
  EXPECT_EQ(IntersectClipRect(canvas.dc, 30, 30, 40, 40), NULLREGION);
  FillWith(canvas.dc, RECT{0, 0, 20, 20}, kRed);
  EXPECT_EQ(canvas.Count(kRed), 0);
  DeleteObject(area);
  DeleteObject(hole);
}

// Gives each mode a point that must be inside the result and one that must be outside. OR joins
// the two into one rectangle, [0, 15), and DIFF leaves [0, 5), so both are simple. XOR leaves [0,
// 5) and [10, 15) with a gap between them, so it is complex.
TEST(GdiRegions, CombineModes) {
  struct Case {
    int mode;
    int type;
    POINT in;
    POINT out;
  };
  // a = [0,10)x[0,10), b = [5,15)x[0,10)
  const Case cases[] = {
      {RGN_AND, SIMPLEREGION, {7, 5}, {2, 5}},
      {RGN_OR, SIMPLEREGION, {12, 5}, {16, 5}},
      {RGN_XOR, COMPLEXREGION, {2, 5}, {7, 5}},
      {RGN_DIFF, SIMPLEREGION, {2, 5}, {7, 5}},
      {RGN_COPY, SIMPLEREGION, {2, 5}, {12, 5}},
  };
  for (const Case& test : cases) {
    HRGN a = CreateRectRgn(0, 0, 10, 10);
    HRGN b = CreateRectRgn(5, 0, 15, 10);
    // The destination may be a source.
    EXPECT_EQ(CombineRgn(a, a, b, test.mode), test.type) << test.mode;
    EXPECT_TRUE(PtInRegion(a, test.in.x, test.in.y)) << test.mode;
    EXPECT_FALSE(PtInRegion(a, test.out.x, test.out.y)) << test.mode;
    DeleteObject(a);
    DeleteObject(b);
  }
  HRGN a = CreateRectRgn(0, 0, 4, 4);
  HRGN b = CreateRectRgn(0, 0, 4, 4);
  // Two equal squares cancel out, leaving an empty region, which is a result and not an error. An
  // unknown mode is an error.
  EXPECT_EQ(CombineRgn(a, a, b, RGN_DIFF), NULLREGION);
  EXPECT_EQ(CombineRgn(a, a, b, 99), ERROR);
  // Moving [0, 4) by 3 across and 1 down puts the left edge at 3 and the bottom edge at 5.
  EXPECT_EQ(OffsetRgn(b, 3, 1), SIMPLEREGION);
  RECT box{};
  EXPECT_EQ(GetRgnBox(b, &box), SIMPLEREGION);
  EXPECT_EQ(box.left, 3);
  EXPECT_EQ(box.bottom, 5);
  DeleteObject(a);
  DeleteObject(b);
}

TEST(GdiBlit, CopiesAMemoryDCIntoAnother) {
  GdiCanvas source(10, 10);
  FillWith(source.dc, RECT{2, 2, 4, 4}, kRed);
  GdiCanvas target(10, 10, kBlue);
  EXPECT_TRUE(BitBlt(target.dc, 5, 1, 4, 4, source.dc, 1, 1, SRCCOPY));
  // The 4 x 4 block from (1, 1) lands at (5, 1): red at (6..7, 2..3), white around it.
  EXPECT_EQ(target.Count(kRed), 4);
  EXPECT_EQ(target.Pixel(6, 2), kRed);
  EXPECT_EQ(target.Pixel(7, 3), kRed);
  EXPECT_EQ(target.Count(kWhite), 16 - 4);
  EXPECT_EQ(target.Pixel(4, 1), kBlue);
  EXPECT_EQ(target.Pixel(9, 1), kBlue);
  // A raster operation other than SRCCOPY is reported as failure.
  EXPECT_FALSE(BitBlt(target.dc, 0, 0, 1, 1, source.dc, 0, 0, 0x00EE0086));

  // The destination's clip applies; the source's does not.
  IntersectClipRect(source.dc, 0, 0, 1, 1);
  IntersectClipRect(target.dc, 0, 0, 6, 10);
  // The four red pixels of the first copy lie at x 6 and 7, outside the target's clip, and stay.
  // Four more arrive at (2..3, 2..3), although the source's own clip would allow just one pixel.
  BitBlt(target.dc, 0, 0, 10, 10, source.dc, 0, 0, SRCCOPY);
  EXPECT_EQ(target.Count(kRed), 4 + 4);
  EXPECT_EQ(target.Pixel(2, 2), kRed);
  EXPECT_EQ(target.Pixel(6, 2), kRed);
  EXPECT_EQ(target.Count(kWhite, RECT{0, 0, 6, 10}), 60 - 4);
}

TEST(GdiBlit, SourceOutsideItsBitmapLeavesTheDestination) {
  GdiCanvas source(4, 4, kRed);
  GdiCanvas target(8, 8, kBlue);
  // Target pixel (x, y) reads source pixel (x - 2, y - 2), which exists for 2 to 5 alone. The rest
  // keeps its blue and is not filled with some substitute colour.
  BitBlt(target.dc, 0, 0, 8, 8, source.dc, -2, -2, SRCCOPY);
  EXPECT_TRUE(target.Exactly(RECT{2, 2, 6, 6}, kRed));
}

TEST(GdiBlit, OverlappingCopyWithinOneBitmapMovesTheOldPixels) {
  GdiCanvas canvas(10, 1);
  // Each pixel's red value is its own x, so a moved pixel tells where it came from.
  for (int x = 0; x < 10; ++x) SetPixelV(canvas.dc, x, 0, RGB(x, 0, 0));
  BitBlt(canvas.dc, 2, 0, 8, 1, canvas.dc, 0, 0, SRCCOPY);
  for (int x = 2; x < 10; ++x) EXPECT_EQ(canvas.Pixel(x, 0), RGB(x - 2, 0, 0));
  // Two clip rectangles must both see the pixels as they were before the copy.
  ExcludeClipRect(canvas.dc, 5, 0, 6, 1);
  // Before this copy the row reads 0, 1, 0, 1, 2, 3, 4, 5, 6, 7. Pixel 7 has to receive the old
  // pixel 9, which is 7, and pixel 6 the old pixel 8, which is 6. Pixel 5 is clipped out and keeps
  // its 3.
  BitBlt(canvas.dc, 0, 0, 8, 1, canvas.dc, 2, 0, SRCCOPY);
  EXPECT_EQ(canvas.Pixel(7, 0), RGB(7, 0, 0));
  EXPECT_EQ(canvas.Pixel(5, 0), RGB(3, 0, 0));
  EXPECT_EQ(canvas.Pixel(6, 0), RGB(6, 0, 0));
}

TEST(GdiBlit, StretchScalesAndMirrors) {
  GdiCanvas source(2, 1);
  SetPixelV(source.dc, 0, 0, kRed);
  SetPixelV(source.dc, 1, 0, kBlue);
  GdiCanvas target(4, 2);
  // Each source pixel grows into a 2 x 2 block.
  EXPECT_TRUE(StretchBlt(target.dc, 0, 0, 4, 2, source.dc, 0, 0, 2, 1, SRCCOPY));
  EXPECT_TRUE(target.Exactly(RECT{0, 0, 2, 2}, kRed));
  EXPECT_TRUE(target.Exactly(RECT{2, 0, 4, 2}, kBlue));
  // A negative width runs left from x = 4, so the first source pixel ends up on the right.
  EXPECT_TRUE(StretchBlt(target.dc, 4, 0, -4, 2, source.dc, 0, 0, 2, 1, SRCCOPY));
  EXPECT_TRUE(target.Exactly(RECT{0, 0, 2, 2}, kBlue));
  EXPECT_TRUE(target.Exactly(RECT{2, 0, 4, 2}, kRed));
}

TEST(GdiBlit, AlphaBlendMixesByConstantAndPremultipliedAlpha) {
  GdiCanvas source(2, 1);
  GdiCanvas target(2, 1, RGB(0, 0, 200));
  // Pixel 0: opaque red; pixel 1: red at alpha 128, premultiplied.
  source.bits[0] = 0xFFFF0000u;
  source.bits[1] = 0x80800000u;
  // The constant alpha of 255 changes nothing here, so the pixels' own alpha decides alone.
  BLENDFUNCTION perPixel{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  EXPECT_TRUE(AlphaBlend(target.dc, 0, 0, 2, 1, source.dc, 0, 0, 2, 1, perPixel));
  EXPECT_EQ(target.Pixel(0, 0), RGB(255, 0, 0));
  // The source colour is already multiplied by its alpha, so red is added as it is: 128. The blue
  // below is scaled by what remains, 200 * 127 / 255, about 100.
  COLORREF half = target.Pixel(1, 0);
  EXPECT_NEAR(GetRValue(half), 128, 1);
  EXPECT_NEAR(GetBValue(half), 100, 1);

  FillWith(target.dc, RECT{0, 0, 2, 1}, RGB(0, 0, 200));
  // Without AC_SRC_ALPHA the constant 64 weighs the whole source. The single red pixel is
  // stretched over both target pixels, giving red 64 and blue 200 * 191 / 255, about 150.
  BLENDFUNCTION constant{AC_SRC_OVER, 0, 64, 0};
  EXPECT_TRUE(AlphaBlend(target.dc, 0, 0, 2, 1, source.dc, 0, 0, 1, 1, constant));
  COLORREF quarter = target.Pixel(1, 0);
  EXPECT_NEAR(GetRValue(quarter), 64, 1);
  EXPECT_NEAR(GetBValue(quarter), 150, 1);

  // A source rectangle beyond the source bitmap is refused.
  EXPECT_FALSE(AlphaBlend(target.dc, 0, 0, 2, 1, source.dc, 1, 0, 2, 1, constant));
}

TEST(GdiBitmaps, DibSectionsLayOutTheirRowsAsAsked) {
  for (bool bottomUp : {false, true}) {
    BITMAPINFO info{};
    // A positive height stores the bottom row first, a negative one the top row first.
    info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 3, bottomUp ? 2 : -2, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* memory = nullptr;
    HBITMAP section = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &memory, nullptr, 0);
    ASSERT_NE(section, nullptr);
    ASSERT_NE(memory, nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, section);
    FillWith(dc, RECT{0, 0, 3, 2}, RGB(0, 0, 0));
    SetPixelV(dc, 2, 0, RGB(1, 2, 3));
    auto* bytes = static_cast<BYTE*>(memory);
    int topRow = bottomUp ? 1 : 0;
    // Pixels take four bytes in the order blue, green, red, and rows of three such pixels need no
    // padding. Pixel (2, 0) is at byte 8 in the top-down layout and at byte 20 in the bottom-up
    // one.
    BYTE* pixel = bytes + (topRow * 3 + 2) * 4;
    EXPECT_EQ(pixel[0], 3) << bottomUp;
    EXPECT_EQ(pixel[1], 2);
    EXPECT_EQ(pixel[2], 1);
    // Writing the memory shows through the DC.
    BYTE* other = bytes + ((1 - topRow) * 3) * 4;
    // Byte 2 is the red part of the first pixel in the lower row. The fill made that row black, so
    // GetPixel must now see pure red.
    other[2] = 0xFF;
    EXPECT_EQ(GetPixel(dc, 0, 1), RGB(255, 0, 0));
    BITMAP description{};
    EXPECT_EQ(GetObjectW(section, sizeof description, &description), static_cast<int>(sizeof description));
    EXPECT_EQ(description.bmWidth, 3);
    EXPECT_EQ(description.bmBits, memory);
    SelectObject(dc, old);
    DeleteDC(dc);
    EXPECT_TRUE(DeleteObject(section));
  }
}

TEST(GdiBitmaps, RejectsFormatsAndSizesItCannotHold) {
  BITMAPINFO info{};
  info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 4, 4, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  // Starts as a pointer that is not null, so the check after the call shows that a refused request
  // clears it.
  void* memory = reinterpret_cast<void*>(1);
  EXPECT_EQ(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &memory, nullptr, 0), nullptr);
  EXPECT_EQ(memory, nullptr);
  // Corrects the depth so that the zero height is the one thing left to refuse.
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biHeight = 0;
  EXPECT_EQ(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &memory, nullptr, 0), nullptr);
  EXPECT_EQ(CreateBitmap(4, 4, 1, 8, nullptr), nullptr);
  EXPECT_EQ(CreateBitmap(0, 4, 1, 32, nullptr), nullptr);
  // 100000 x 100000 pixels of four bytes are 40 billion bytes, more than a 32-bit size can
  // express.
  EXPECT_EQ(CreateBitmap(100000, 100000, 1, 32, nullptr), nullptr);
  HDC dc = CreateCompatibleDC(nullptr);
  EXPECT_EQ(CreateCompatibleBitmap(dc, -1, 4), nullptr);
  DeleteDC(dc);
}

TEST(GdiBitmaps, CreateBitmapTakesTopDownRows) {
  // Two pixels to a row, the top row first: the second value belongs at (1, 0) and the third at
  // (0, 1).
  const std::uint32_t rows[] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu};
  HBITMAP bitmap = CreateBitmap(2, 2, 1, 32, rows);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bitmap);
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(dc, 1, 0), RGB(0, 255, 0));
  EXPECT_EQ(GetPixel(dc, 0, 1), RGB(0, 0, 255));
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(bitmap);
}

TEST(GdiObjects, SelectionKeepsObjectsAliveAndHandlesAreChecked) {
  HDC first = CreateCompatibleDC(nullptr);
  HDC second = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(first, 4, 4);
  HGDIOBJ old = SelectObject(first, bitmap);
  // A new memory DC already has a bitmap selected, and that one must be kept to put back later.
  ASSERT_NE(old, nullptr);
  // One DC at a time, and not deletable while selected.
  EXPECT_EQ(SelectObject(second, bitmap), nullptr);
  EXPECT_FALSE(DeleteObject(bitmap));
  HBRUSH brush = CreateSolidBrush(kRed);
  HGDIOBJ oldBrush = SelectObject(first, brush);
  EXPECT_EQ(oldBrush, GetStockObject(WHITE_BRUSH));
  int level = SaveDC(first);
  SelectObject(first, oldBrush);
  // A saved state still holds the brush.
  EXPECT_FALSE(DeleteObject(brush));
  // Restoring selects the brush into the DC again, so it has to be taken out once more before it
  // can be deleted.
  RestoreDC(first, level);
  SelectObject(first, oldBrush);
  EXPECT_TRUE(DeleteObject(brush));
  // The handle is dead after its deletion: a second deletion fails, and so does selecting it.
  EXPECT_FALSE(DeleteObject(brush));
  EXPECT_EQ(SelectObject(first, brush), nullptr);

  // Taking the bitmap out of the first DC frees it for the second.
  EXPECT_EQ(SelectObject(first, old), bitmap);
  EXPECT_NE(SelectObject(second, bitmap), nullptr);
  // Deleting a DC releases what is selected in it, so the bitmap can be deleted without being
  // swapped out first.
  DeleteDC(second);
  EXPECT_TRUE(DeleteObject(bitmap));
  // Deleting a stock object reports success but leaves the object in place for others.
  EXPECT_TRUE(DeleteObject(GetStockObject(BLACK_PEN)));
  EXPECT_NE(GetStockObject(BLACK_PEN), nullptr);
  DeleteDC(first);
  EXPECT_FALSE(DeleteDC(first));
  EXPECT_EQ(GetPixel(first, 0, 0), CLR_INVALID);
  // The address of a plain variable has the look of a handle, yet it must be refused.
  int notAHandle = 0;
  EXPECT_FALSE(DeleteObject(&notAHandle));
}

TEST(GdiAttributes, ModesAndColoursReturnTheirPreviousValues) {
  GdiCanvas canvas(1, 1);
  EXPECT_EQ(GetBkMode(canvas.dc), OPAQUE);
  EXPECT_EQ(SetBkMode(canvas.dc, TRANSPARENT), OPAQUE);
  // Neither 0 nor 3 is a background mode. The call answers 0, and the mode set before stays in
  // force.
  EXPECT_EQ(SetBkMode(canvas.dc, 0), 0);
  EXPECT_EQ(SetBkMode(canvas.dc, 3), 0);
  EXPECT_EQ(GetBkMode(canvas.dc), TRANSPARENT);
  EXPECT_EQ(SetBkColor(canvas.dc, kRed), kWhite);
  EXPECT_EQ(GetBkColor(canvas.dc), kRed);
  EXPECT_EQ(SetTextColor(canvas.dc, kBlue), RGB(0, 0, 0));
  EXPECT_EQ(GetTextColor(canvas.dc), kBlue);
  EXPECT_EQ(GetDeviceCaps(canvas.dc, LOGPIXELSY), 96);
  EXPECT_EQ(GetDeviceCaps(canvas.dc, BITSPIXEL), 32);
}

TEST(GdiSurface, DrawsIntoCallerPixelsAtItsOriginWithinItsVisibleArea) {
  constexpr int kWidth = 16;
  constexpr int kHeight = 8;
  constexpr int kStride = 20 * 4;  // wider rows than the surface, as a padded buffer has
  std::vector<std::uint32_t> pixels(20 * kHeight, 0xFF000000u);
  HDC dc = CreateSurfaceDC(pixels.data(), kWidth, kHeight, kStride);
  ASSERT_NE(dc, nullptr);
  HRGN visible = CreateRectRgn(4, 2, 12, 6);
  // The origin and the region are in surface coordinates, while drawing through the DC is relative
  // to the origin. The region's handle is deleted straight away, and the visible area still holds
  // for the later calls.
  EXPECT_TRUE(SetSurfaceDCArea(dc, 4, 2, visible));
  DeleteObject(visible);
  FillWith(dc, RECT{-10, -10, 100, 100}, kRed);
  // Reads the buffer directly in surface coordinates, with its real row length of 20 pixels.
  auto at = [&](int x, int y) { return pixels[static_cast<std::size_t>(y) * 20 + x] & 0xFFFFFFu; };
  int red = 0;
  for (int y = 0; y < kHeight; ++y) {
    // Runs over all 20 columns, so red written into the padding behind the surface would spoil the
    // count.
    for (int x = 0; x < 20; ++x) red += at(x, y) == 0xFF0000u ? 1 : 0;
  }
  EXPECT_EQ(red, 8 * 4);
  EXPECT_EQ(at(4, 2), 0xFF0000u);
  EXPECT_EQ(at(3, 2), 0u);
  // Device (0, 0) is surface (4, 2).
  SetPixelV(dc, 1, 1, kBlue);
  EXPECT_EQ(at(5, 3), 0x0000FFu);
  RECT box{};
  // The visible x range 4 to 12 is reported relative to the origin 4, as 0 to 8.
  GetClipBox(dc, &box);
  EXPECT_EQ(box.left, 0);
  EXPECT_EQ(box.right, 8);
  // The DC's own clip works inside the visible area, in device coordinates.
  IntersectClipRect(dc, 0, 0, 1, 1);
  FillWith(dc, RECT{0, 0, 8, 4}, RGB(0, 255, 0));
  EXPECT_EQ(at(4, 2), 0x00FF00u);
  EXPECT_EQ(at(5, 2), 0xFF0000u);
  // A memory DC cannot take a bitmap away from a window surface.
  HBITMAP bitmap = CreateBitmap(1, 1, 1, 32, nullptr);
  EXPECT_EQ(SelectObject(dc, bitmap), nullptr);
  DeleteObject(bitmap);
  EXPECT_TRUE(DeleteDC(dc));
  // Sixteen pixels need 64 bytes a row. A stride of 60 would make rows overlap, so no DC is
  // created.
  EXPECT_EQ(CreateSurfaceDC(pixels.data(), kWidth, kHeight, kWidth * 4 - 4), nullptr);
}

}  // namespace
