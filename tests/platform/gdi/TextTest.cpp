/*
 * Checks GDI text from font lookup to painted pixels: which installed font a face name leads to,
 * how heights and styles are read, and whether measuring and drawing agree. The drawing cases
 * typically select a font into a TextCanvas, measure the text, draw it on white, then compare the
 * ink box or pixel counts with the measurement. Expected sizes are mostly taken from the font's
 * own metrics and extents, so the tests check consistency rather than fixed glyph sizes. The
 * Liberation and DejaVu families must be installed, since some cases name them.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "GdiFixture.h"
#include "platform/gdi/FontMatch.h"
#include "platform/gdi/Gdi.h"

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);

// The caller owns the returned font, unless it is handed to a TextCanvas. The sign of height
// matters: positive asks for a cell height, negative for a character height.
HFONT MakeFont(const char16_t* face, LONG height, LONG weight = FW_NORMAL, bool italic = false, bool underline = false) {
  LOGFONTW log{};
  log.lfHeight = height;
  log.lfWeight = weight;
  log.lfItalic = italic ? 1 : 0;
  log.lfUnderline = underline ? 1 : 0;
  // Copies at most 31 units, so the last element of the zeroed array remains as the terminator.
  for (int i = 0; face[i] != 0 && i < LF_FACESIZE - 1; ++i) log.lfFaceName[i] = face[i];
  return CreateFontIndirectW(&log);
}

// A canvas with a font selected and black transparent text.
class TextCanvas : public GdiCanvas {
 public:
  // Takes over the font and deletes it at the end, so a font must not be shared between canvases
  // or deleted by the test.
  TextCanvas(int width, int height, HFONT font) : GdiCanvas(width, height), font(font) {
    old = SelectObject(dc, font);
    SetTextColor(dc, kBlack);
    SetBkMode(dc, TRANSPARENT);
  }
  ~TextCanvas() {
    // This runs before the base destructor, while dc still exists. The font has to leave the DC
    // before it is deleted.
    SelectObject(dc, old);
    DeleteObject(font);
  }
  SIZE Extent(const std::u16string& text) {
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    return size;
  }
  HFONT font;
  HGDIOBJ old;
};

// Touching edges count as inside. The box InkBox returns for a blank canvas passes as well, with
// its large left and top and zero right and bottom, so each test using this also checks that ink
// is present.
bool Inside(const RECT& inner, const RECT& outer) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right && inner.bottom <= outer.bottom;
}

TEST(GdiFontMatch, EveryWindowsFaceFindsAnInstalledStandIn) {
  struct Case {
    const char16_t* face;
    const char* family;
  };
  // The lower-case "arial" must give the same family as "Arial", so lookup may not depend on case.
  const Case cases[] = {
      {u"Tahoma", "DejaVu Sans"},          {u"MS Sans Serif", "Liberation Sans"},
      {u"Arial", "Liberation Sans"},       {u"Times New Roman", "Liberation Serif"},
      {u"Segoe UI", "DejaVu Sans"},        {u"arial", "Liberation Sans"},
  };
  for (const Case& test : cases) {
    for (bool bold : {false, true}) {
      FontMatch match;
      ASSERT_TRUE(MatchFont(test.face, bold ? FW_BOLD : FW_NORMAL, false, &match));
      EXPECT_EQ(match.family, test.family) << test.family;
      // A match is of use only if the file it names can be opened.
      EXPECT_TRUE(std::ifstream(match.file).good()) << match.file;
    }
  }
  // The styles asked for are the faces found.
  FontMatch regular;
  FontMatch bold;
  FontMatch italic;
  ASSERT_TRUE(MatchFont(u"Arial", FW_NORMAL, false, &regular));
  ASSERT_TRUE(MatchFont(u"Arial", FW_BOLD, false, &bold));
  ASSERT_TRUE(MatchFont(u"Arial", FW_NORMAL, true, &italic));
  // Distinct files show that bold and italic come from faces of their own and not from the regular
  // one.
  EXPECT_NE(regular.file, bold.file);
  EXPECT_NE(regular.file, italic.file);
  // A face nobody knows still gets a font.
  FontMatch unknown;
  EXPECT_TRUE(MatchFont(u"No Such Face At All", FW_NORMAL, false, &unknown));
  EXPECT_FALSE(unknown.file.empty());
}

// A positive height is the whole cell, a negative one the cell less its internal leading. For 20,
// the first font must measure 19 to 21 overall, while the second must have tmHeight minus
// tmInternalLeading equal to exactly 20 and so be the taller of the two.
TEST(GdiFonts, HeightSignChoosesCharacterOrCellHeight) {
  for (LONG height : {8, 13, 16, 20, 40}) {
    for (const char16_t* face : {u"MS Sans Serif", u"Tahoma", u"Arial"}) {
      TEXTMETRICW cell{};
      TEXTMETRICW character{};
      {
        TextCanvas canvas(4, 4, MakeFont(face, height));
        ASSERT_TRUE(GetTextMetricsW(canvas.dc, &cell));
      }
      {
        TextCanvas canvas(4, 4, MakeFont(face, -height));
        ASSERT_TRUE(GetTextMetricsW(canvas.dc, &character));
      }
      // Rounding of ascent and descent apart may cost one pixel.
      EXPECT_NEAR(cell.tmHeight, height, 1) << height;
      EXPECT_EQ(character.tmHeight - character.tmInternalLeading, height);
      EXPECT_GT(character.tmHeight, cell.tmHeight);
      EXPECT_EQ(cell.tmAscent + cell.tmDescent, cell.tmHeight);
      EXPECT_GT(cell.tmAveCharWidth, 0);
    }
  }
}

TEST(GdiFonts, WeightAndItalicChangeTheFont) {
  TextCanvas regular(4, 4, MakeFont(u"Arial", -20));
  TextCanvas bold(4, 4, MakeFont(u"Arial", -20, FW_BOLD));
  const std::u16string text = u"Weighty words";
  // The same words must come out wider in bold, which shows that the weight reaches the advances
  // as well as the reported metrics.
  EXPECT_GT(bold.Extent(text).cx, regular.Extent(text).cx);
  TEXTMETRICW metrics{};
  GetTextMetricsW(bold.dc, &metrics);
  EXPECT_EQ(metrics.tmWeight, FW_BOLD);
  LOGFONTW log{};
  // GetObjectW returns the number of bytes it wrote. The structure carries the face that was asked
  // for, not the family standing in for it.
  EXPECT_EQ(GetObjectW(bold.font, sizeof log, &log), static_cast<int>(sizeof log));
  EXPECT_EQ(log.lfHeight, -20);
  EXPECT_EQ(std::u16string(log.lfFaceName), u"Arial");
}

TEST(GdiFonts, FaceNamesAreCutTo31Characters) {
  HFONT font = CreateFontW(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0,
                           u"An extremely long face name that goes on and on");
  LOGFONTW log{};
  GetObjectW(font, sizeof log, &log);
  // LF_FACESIZE is 32 including the terminator, which leaves 31 characters of the longer name.
  EXPECT_EQ(std::char_traits<char16_t>::length(log.lfFaceName), 31u);
  TextCanvas canvas(40, 40, font);
  // The shortened name matches no real face, yet the font must still measure text.
  EXPECT_GT(canvas.Extent(u"x").cx, 0);
}

TEST(GdiText, TextOutDrawsInsideTheBoxItsExtentGives) {
  for (const char16_t* face : {u"Tahoma", u"Arial", u"Times New Roman"}) {
    for (LONG height : {-11, -20, 16}) {
      TextCanvas canvas(300, 60, MakeFont(face, height));
      const std::u16string text = u"Quick brown fox";
      SIZE extent = canvas.Extent(text);
      ASSERT_GT(extent.cx, 0);
      ASSERT_TRUE(TextOutW(canvas.dc, 10, 7, text.c_str(), static_cast<int>(text.size())));
      RECT ink = canvas.InkBox();
      ASSERT_LT(ink.left, ink.right);
      // Ink may not leave the cell; allow a pixel for glyphs that overhang their advance.
      EXPECT_TRUE(Inside(ink, RECT{10 - 1, 7, 10 + extent.cx + 1, 7 + extent.cy})) << height;
      // And it fills most of it: the text is really there, at that size.
      EXPECT_GT(ink.right - ink.left, extent.cx * 3 / 4);
      // For a cell 20 pixels high the ink must be more than 10 high, which rules out text drawn at
      // a much smaller size.
      EXPECT_GT(ink.bottom - ink.top, extent.cy / 2);
    }
  }
}

TEST(GdiText, BottomUpSectionsGetTheSameImageAsTopDownOnes) {
  constexpr int kWidth = 120;
  constexpr int kHeight = 40;
  // Index 0 is the top-down picture and index 1 the bottom-up one, both stored top row first so
  // they can be compared element by element.
  std::vector<std::uint32_t> images[2];
  for (int bottomUp = 0; bottomUp < 2; ++bottomUp) {
    BITMAPINFO info{};
    // A positive biHeight makes the first row in memory the bottom row of the picture.
    info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), kWidth, bottomUp ? kHeight : -kHeight, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* memory = nullptr;
    HBITMAP section = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &memory, nullptr, 0);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ oldBitmap = SelectObject(dc, section);
    HFONT font = MakeFont(u"Arial", -16);
    HGDIOBJ oldFont = SelectObject(dc, font);
    FillWith(dc, RECT{0, 0, kWidth, kHeight}, kWhite);
    // The clip is deliberately uneven from top to bottom: kept the right way up it covers rows 0
    // to 29, but flipped by mistake it would cover 10 to 39. Text starting at y 20 crosses its
    // lower edge.
    IntersectClipRect(dc, 0, 0, kWidth, 30);
    TextOutW(dc, 4, 20, u"Flip gj", -1);
    HPEN pen = CreatePen(PS_SOLID, 3, kRed);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    MoveToEx(dc, 80, 5, nullptr);
    LineTo(dc, 110, 15);
    // Read the rows top first, whichever way the memory holds them.
    auto* pixels = static_cast<std::uint32_t*>(memory);
    for (int y = 0; y < kHeight; ++y) {
      // In the bottom-up section y 0 reads memory row 39 and y 39 reads row 0.
      int row = bottomUp ? kHeight - 1 - y : y;
      images[bottomUp].insert(images[bottomUp].end(), pixels + row * kWidth, pixels + (row + 1) * kWidth);
    }
    // Everything created here has to be out of the DC before it can be deleted.
    SelectObject(dc, oldPen);
    SelectObject(dc, oldFont);
    SelectObject(dc, oldBitmap);
    DeleteObject(pen);
    DeleteObject(font);
    DeleteDC(dc);
    DeleteObject(section);
  }
  // Glyph edges drawn through the flip may round their coverage a few steps differently.
  int differ = 0;
  for (std::size_t i = 0; i < images[0].size(); ++i) {
    // Shifts 0, 8 and 16 compare blue, green and red and leave out the unused top byte. A channel
    // may be off by up to 8; beyond that the first ten differences are reported, which keeps a
    // badly wrong picture from flooding the log.
    for (int shift = 0; shift < 24; shift += 8) {
      int a = static_cast<int>((images[0][i] >> shift) & 0xFF);
      int b = static_cast<int>((images[1][i] >> shift) & 0xFF);
      if (std::abs(a - b) > 8 && differ++ < 10) ADD_FAILURE() << "at " << i % kWidth << "," << i / kWidth;
    }
  }
  // The text was cut at the clip's bottom edge, and it was there to cut.
  for (int x = 0; x < kWidth; ++x) EXPECT_EQ(images[0][30 * kWidth + x] & 0xFFFFFFu, 0xFFFFFFu) << x;
  // Counts fully black pixels only, so grey glyph edges do not help to reach the minimum.
  int dark = 0;
  for (std::uint32_t pixel : images[0]) dark += (pixel & 0xFFFFFFu) == 0 ? 1 : 0;
  EXPECT_GT(dark, 10);
}

TEST(GdiText, OpaqueModeFillsTheCellWithTheBackgroundColour) {
  TextCanvas canvas(200, 40, MakeFont(u"Arial", -14));
  SetBkMode(canvas.dc, OPAQUE);
  SetBkColor(canvas.dc, kRed);
  SIZE extent = canvas.Extent(u"Opaque");
  TextOutW(canvas.dc, 5, 5, u"Opaque", -1);
  // The red fill differs from the white canvas, so this box measures the painted cell and not just
  // the glyphs. It has to equal the extent exactly, with no allowance for overhang.
  RECT painted = canvas.InkBox();
  EXPECT_EQ(painted.left, 5);
  EXPECT_EQ(painted.top, 5);
  EXPECT_EQ(painted.right, 5 + extent.cx);
  EXPECT_EQ(painted.bottom, 5 + extent.cy);
  EXPECT_EQ(canvas.Pixel(5, 5), kRed);
}

TEST(GdiText, UnderlinedFontDrawsALineAcrossTheText) {
  TextCanvas plain(200, 40, MakeFont(u"Arial", -16));
  TextCanvas underlined(200, 40, MakeFont(u"Arial", -16, FW_NORMAL, false, true));
  TextOutW(plain.dc, 0, 0, u"under", -1);
  TextOutW(underlined.dc, 0, 0, u"under", -1);
  SIZE extent = underlined.Extent(u"under");
  // Underlining adds a line but must not change the advances.
  EXPECT_EQ(extent.cx, plain.Extent(u"under").cx);
  // Some row below the baseline is dark right across.
  TEXTMETRICW metrics{};
  GetTextMetricsW(underlined.dc, &metrics);
  bool found = false;
  // The text was drawn at y 0, so row tmAscent is the first one below the baseline. A strip one
  // row high without a single white pixel is a line that runs unbroken across the extent.
  for (int y = metrics.tmAscent; y < extent.cy && !found; ++y) {
    found = underlined.Count(kWhite, RECT{0, y, extent.cx, y + 1}) == 0;
  }
  EXPECT_TRUE(found);
  EXPECT_GT(underlined.Count(kBlack), plain.Count(kBlack));
}

TEST(GdiText, AdvancesCaretsAndAbcWidthsAddUp) {
  TextCanvas canvas(10, 10, MakeFont(u"Tahoma", -13));
  const std::u16string text = u"Caret W.i";
  int count = static_cast<int>(text.size());
  std::vector<int> dx(count, -1);
  std::vector<int> carets(count, -1);
  std::vector<WCHAR> glyphs(count, 0);
  GCP_RESULTSW results{};
  results.lStructSize = sizeof results;
  results.lpDx = dx.data();
  results.lpCaretPos = carets.data();
  results.lpGlyphs = glyphs.data();
  results.nGlyphs = static_cast<UINT>(count);
  DWORD size = GetCharacterPlacementW(canvas.dc, text.c_str(), count, 0, &results, 0);
  SIZE extent = canvas.Extent(text);
  // The return value packs the size of the text: width in the low word, height in the high word.
  EXPECT_EQ(static_cast<LONG>(size & 0xFFFF), extent.cx);
  EXPECT_EQ(static_cast<LONG>(size >> 16), extent.cy);
  int position = 0;
  for (int i = 0; i < count; ++i) {
    // A caret position is the sum of the advances before it: the first is 0, the second dx[0], and
    // the sum after the last character is the full extent.
    EXPECT_EQ(carets[i], position) << i;
    EXPECT_GT(dx[i], 0) << i;
    position += dx[i];
    ABC abc{};
    WORD glyph = glyphs[i];
    ASSERT_TRUE(GetCharABCWidthsI(canvas.dc, 0, 1, &glyph, &abc));
    // The three widths split an advance into left bearing, ink and right bearing. A and C may be
    // negative where a glyph overhangs; B is unsigned, hence the cast.
    EXPECT_EQ(abc.abcA + static_cast<int>(abc.abcB) + abc.abcC, dx[i]) << i;
  }
  EXPECT_EQ(position, extent.cx);
  // "W" is wider than "i", and the "i" is narrow enough to leave room on both sides of its stem.
  EXPECT_GT(dx[6], dx[8]);
  // A glyph index the font does not have measures as nothing rather than failing the font.
  ABC none{1, 1, 1};
  // With no glyph array, 60000 is itself the first glyph index. The structure starts with ones so
  // that a call leaving it untouched would be noticed.
  GetCharABCWidthsI(canvas.dc, 60000, 1, nullptr, &none);
  EXPECT_EQ(none.abcB, 0u);
  EXPECT_GT(canvas.Extent(u"still works").cx, 0);
  // The arrays are never written past nGlyphs.
  std::vector<int> small(3, -1);
  GCP_RESULTSW partial{};
  partial.lStructSize = sizeof partial;
  partial.lpDx = small.data();
  // The array has three slots but only two are offered, so the -1 in the third reveals a write
  // past the limit.
  partial.nGlyphs = 2;
  GetCharacterPlacementW(canvas.dc, text.c_str(), count, 0, &partial, 0);
  EXPECT_EQ(small[2], -1);
  EXPECT_EQ(partial.nGlyphs, 2u);
}

TEST(GdiText, CharactersTheFontLacksComeFromAnotherInstalledFont) {
  // Liberation Sans, standing in for Arial, has no check mark; DejaVu Sans has one.
  FontMatch arial;
  ASSERT_TRUE(MatchFont(u"Arial", FW_NORMAL, false, &arial));
  ASSERT_EQ(arial.family, "Liberation Sans");
  FontMatch other;
  ASSERT_TRUE(MatchFallbackFont(U'\u2713', FW_NORMAL, false, &other));
  // The fallback has to be another file, or the rest of the test would prove nothing about
  // switching fonts.
  EXPECT_NE(other.file, arial.file);

  TextCanvas canvas(100, 40, MakeFont(u"Arial", -20));
  const std::u16string text = u"a\u2713b";
  WCHAR glyphs[3] = {};
  int dx[3] = {};
  GCP_RESULTSW results{};
  results.lStructSize = sizeof results;
  results.lpGlyphs = glyphs;
  results.lpDx = dx;
  results.nGlyphs = 3;
  GetCharacterPlacementW(canvas.dc, text.c_str(), 3, 0, &results, 0);
  // Glyph 0 is the missing-glyph box, so any other index means a real glyph was found.
  EXPECT_NE(glyphs[1], 0);
  EXPECT_GT(dx[1], 0);
  // Drawn on the same baseline, inside the cell of the whole text.
  SIZE extent = canvas.Extent(text);
  TextOutW(canvas.dc, 5, 5, text.c_str(), 3);
  RECT mark = canvas.InkBox();
  EXPECT_TRUE(Inside(mark, RECT{4, 5, 5 + extent.cx + 1, 5 + extent.cy}));
  // Looks only at the column of the middle character, which starts after dx[0] and is dx[1] wide,
  // so ink from the a or the b beside it is not what is being sought.
  EXPECT_GT(canvas.Count(kBlack, RECT{5 + dx[0], 0, 5 + dx[0] + dx[1], 40}), 0);

  // Nothing has a glyph for a private-use code point: the font's own missing-glyph box stands in.
  FontMatch none;
  EXPECT_FALSE(MatchFallbackFont(U'\U0010FFFD', FW_NORMAL, false, &none));
}

TEST(GdiText, SurrogatePairsCountAsOneCharacter) {
  TextCanvas canvas(10, 10, MakeFont(u"DejaVu Sans", -13));
  const std::u16string pair = u"a\U0001D400b";
  ASSERT_EQ(pair.size(), 4u);
  std::vector<int> dx(4, -1);
  GCP_RESULTSW results{};
  results.lStructSize = sizeof results;
  results.lpDx = dx.data();
  results.nGlyphs = 4;
  GetCharacterPlacementW(canvas.dc, pair.c_str(), 4, 0, &results, 0);
  // The pair takes up units 1 and 2. Its whole advance belongs to the first unit and the second
  // gets 0, so the sum over the units still equals the extent.
  EXPECT_EQ(dx[2], 0);
  EXPECT_EQ(dx[0] + dx[1] + dx[3], canvas.Extent(pair).cx);
}

TEST(GdiDrawText, CalcRectMeasuresWithoutDrawing) {
  TextCanvas canvas(300, 200, MakeFont(u"Arial", -14));
  TEXTMETRICW metrics{};
  GetTextMetricsW(canvas.dc, &metrics);
  SIZE extent = canvas.Extent(u"Measure me");
  // A box of one pixel, far too small for the text: DT_CALCRECT must move right and bottom and
  // leave the left edge where it was.
  RECT rect{10, 20, 11, 21};
  int height = DrawTextW(canvas.dc, u"Measure me", -1, &rect, DT_SINGLELINE | DT_CALCRECT);
  EXPECT_EQ(height, metrics.tmHeight);
  EXPECT_EQ(rect.left, 10);
  EXPECT_EQ(rect.right - rect.left, extent.cx);
  EXPECT_EQ(rect.bottom - rect.top, metrics.tmHeight);
  // Every pixel is still white, so measuring painted nothing.
  EXPECT_EQ(canvas.Count(kWhite), 300 * 200);

  RECT lines{0, 0, 100, 0};
  // Both a lone newline and a carriage return with newline end one line, which makes three. The
  // width then shrinks from 100 to that of the longest line.
  EXPECT_EQ(DrawTextW(canvas.dc, u"one\ntwo\r\nthree", -1, &lines, DT_CALCRECT), 3 * metrics.tmHeight);
  EXPECT_EQ(lines.right, canvas.Extent(u"three").cx);

  // The prefix ampersand is not drawn; a doubled one is.
  RECT prefixed{0, 0, 0, 0};
  DrawTextW(canvas.dc, u"&File", -1, &prefixed, DT_SINGLELINE | DT_CALCRECT);
  EXPECT_EQ(prefixed.right, canvas.Extent(u"File").cx);
  RECT literal{0, 0, 0, 0};
  // With DT_NOPREFIX the ampersand is an ordinary character and adds its own width.
  DrawTextW(canvas.dc, u"&File", -1, &literal, DT_SINGLELINE | DT_CALCRECT | DT_NOPREFIX);
  EXPECT_EQ(literal.right, canvas.Extent(u"&File").cx);
  RECT doubled{0, 0, 0, 0};
  DrawTextW(canvas.dc, u"A&&B", -1, &doubled, DT_SINGLELINE | DT_CALCRECT);
  EXPECT_EQ(doubled.right, canvas.Extent(u"A&B").cx);
}

TEST(GdiDrawText, WordBreakKeepsLinesInsideTheBox) {
  TextCanvas canvas(300, 300, MakeFont(u"Tahoma", -13));
  TEXTMETRICW metrics{};
  GetTextMetricsW(canvas.dc, &metrics);
  const char16_t* text = u"several short words that need more than one line to fit";
  // Just wide enough for the first two words, with two pixels to spare, so that the rest has to
  // wrap.
  int width = canvas.Extent(u"several short").cx + 2;
  RECT measured{0, 0, width, 0};
  int height = DrawTextW(canvas.dc, text, -1, &measured, DT_WORDBREAK | DT_CALCRECT);
  EXPECT_GE(height, 4 * metrics.tmHeight);
  // The height must be a whole number of lines.
  EXPECT_EQ(height % metrics.tmHeight, 0);
  EXPECT_LE(measured.right, width);

  RECT box{5, 5, 5 + width, 5 + height};
  DrawTextW(canvas.dc, text, -1, &box, DT_WORDBREAK);
  RECT ink = canvas.InkBox();
  EXPECT_TRUE(Inside(ink, RECT{4, 5, 5 + width + 1, 5 + height}));
  // Ink has to reach into the last measured line, so drawing must wrap as measuring did. With five
  // lines of 16, the ink must go more than 64 pixels below the top of the box.
  EXPECT_GT(ink.bottom - 5, height - metrics.tmHeight);

  // A word wider than the box keeps its own line, unbroken.
  RECT narrow{0, 0, 5, 0};
  // Both words are wider than 5 pixels, so each takes a line and the rectangle grows to the wider
  // of them.
  EXPECT_EQ(DrawTextW(canvas.dc, u"unbreakable word", -1, &narrow, DT_WORDBREAK | DT_CALCRECT), 2 * metrics.tmHeight);
  EXPECT_EQ(narrow.right, canvas.Extent(u"unbreakable").cx);
}

TEST(GdiDrawText, AlignsInsideTheRectangle) {
  struct Case {
    UINT format;
    int horizontal;  // -1 left, 0 centre, 1 right
    int vertical;    // -1 top, 0 centre, 1 bottom
  };
  const Case cases[] = {
      {DT_SINGLELINE, -1, -1},
      {DT_SINGLELINE | DT_CENTER | DT_VCENTER, 0, 0},
      {DT_SINGLELINE | DT_RIGHT | DT_BOTTOM, 1, 1},
      // Vertical placement needs a single line.
      {DT_RIGHT | DT_BOTTOM, 1, -1},
  };
  for (const Case& test : cases) {
    TextCanvas canvas(300, 120, MakeFont(u"Arial", -16));
    TEXTMETRICW metrics{};
    GetTextMetricsW(canvas.dc, &metrics);
    SIZE extent = canvas.Extent(u"Aligned");
    RECT box{20, 10, 280, 110};
    int result = DrawTextW(canvas.dc, u"Aligned", -1, &box, test.format);
    RECT ink = canvas.InkBox();
    // The box is 260 wide and 100 high. Text 50 wide starts at 20 on the left, at 20 + 105 = 125
    // when centred and at 230 on the right.
    int left = test.horizontal < 0 ? 20 : test.horizontal == 0 ? 20 + (260 - extent.cx) / 2 : 280 - extent.cx;
    int top = test.vertical < 0 ? 10 : test.vertical == 0 ? 10 + (100 - metrics.tmHeight) / 2 : 110 - metrics.tmHeight;
    SCOPED_TRACE(test.format);
    EXPECT_TRUE(Inside(ink, RECT{left - 1, top, left + extent.cx + 1, top + metrics.tmHeight}));
    EXPECT_GT(ink.right - ink.left, extent.cx / 2);
    EXPECT_EQ(result, top - 10 + metrics.tmHeight);
  }
}

TEST(GdiDrawText, ClipsToTheRectangleUnlessToldNot) {
  for (bool noClip : {false, true}) {
    TextCanvas canvas(300, 60, MakeFont(u"Arial", -20));
    RECT box{10, 10, 40, 50};
    // The text is much wider than the 30-pixel box, so whether ink appears at x 40 or beyond
    // depends on DT_NOCLIP alone.
    DrawTextW(canvas.dc, u"Far too long for the box", -1, &box, DT_SINGLELINE | (noClip ? DT_NOCLIP : 0));
    RECT ink = canvas.InkBox();
    if (noClip) {
      EXPECT_GT(ink.right, 40);
    } else {
      EXPECT_LE(ink.right, 40);
      EXPECT_GE(ink.left, 10);
    }
    // The DC's clip is as it was.
    FillWith(canvas.dc, RECT{0, 0, 300, 60}, kRed);
    // A clip left behind by DrawTextW would have kept the fill from part of the canvas, and the
    // count would fall short.
    EXPECT_EQ(canvas.Count(kRed), 300 * 60);
  }
}

}  // namespace
