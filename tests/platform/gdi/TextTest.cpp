#include <gtest/gtest.h>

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

HFONT MakeFont(const char16_t* face, LONG height, LONG weight = FW_NORMAL, bool italic = false, bool underline = false) {
  LOGFONTW log{};
  log.lfHeight = height;
  log.lfWeight = weight;
  log.lfItalic = italic ? 1 : 0;
  log.lfUnderline = underline ? 1 : 0;
  for (int i = 0; face[i] != 0 && i < LF_FACESIZE - 1; ++i) log.lfFaceName[i] = face[i];
  return CreateFontIndirectW(&log);
}

// A canvas with a font selected and black transparent text.
class TextCanvas : public GdiCanvas {
 public:
  TextCanvas(int width, int height, HFONT font) : GdiCanvas(width, height), font(font) {
    old = SelectObject(dc, font);
    SetTextColor(dc, kBlack);
    SetBkMode(dc, TRANSPARENT);
  }
  ~TextCanvas() {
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

bool Inside(const RECT& inner, const RECT& outer) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right && inner.bottom <= outer.bottom;
}

TEST(GdiFontMatch, EveryWindowsFaceFindsAnInstalledStandIn) {
  struct Case {
    const char16_t* face;
    const char* family;
  };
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
  EXPECT_NE(regular.file, bold.file);
  EXPECT_NE(regular.file, italic.file);
  // A face nobody knows still gets a font.
  FontMatch unknown;
  EXPECT_TRUE(MatchFont(u"No Such Face At All", FW_NORMAL, false, &unknown));
  EXPECT_FALSE(unknown.file.empty());
}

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
  EXPECT_GT(bold.Extent(text).cx, regular.Extent(text).cx);
  TEXTMETRICW metrics{};
  GetTextMetricsW(bold.dc, &metrics);
  EXPECT_EQ(metrics.tmWeight, FW_BOLD);
  LOGFONTW log{};
  EXPECT_EQ(GetObjectW(bold.font, sizeof log, &log), static_cast<int>(sizeof log));
  EXPECT_EQ(log.lfHeight, -20);
  EXPECT_EQ(std::u16string(log.lfFaceName), u"Arial");
}

TEST(GdiFonts, FaceNamesAreCutTo31Characters) {
  HFONT font = CreateFontW(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0,
                           u"An extremely long face name that goes on and on");
  LOGFONTW log{};
  GetObjectW(font, sizeof log, &log);
  EXPECT_EQ(std::char_traits<char16_t>::length(log.lfFaceName), 31u);
  TextCanvas canvas(40, 40, font);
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
      EXPECT_GT(ink.bottom - ink.top, extent.cy / 2);
    }
  }
}

TEST(GdiText, OpaqueModeFillsTheCellWithTheBackgroundColour) {
  TextCanvas canvas(200, 40, MakeFont(u"Arial", -14));
  SetBkMode(canvas.dc, OPAQUE);
  SetBkColor(canvas.dc, kRed);
  SIZE extent = canvas.Extent(u"Opaque");
  TextOutW(canvas.dc, 5, 5, u"Opaque", -1);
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
  EXPECT_EQ(extent.cx, plain.Extent(u"under").cx);
  // Some row below the baseline is dark right across.
  TEXTMETRICW metrics{};
  GetTextMetricsW(underlined.dc, &metrics);
  bool found = false;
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
  EXPECT_EQ(static_cast<LONG>(size & 0xFFFF), extent.cx);
  EXPECT_EQ(static_cast<LONG>(size >> 16), extent.cy);
  int position = 0;
  for (int i = 0; i < count; ++i) {
    EXPECT_EQ(carets[i], position) << i;
    EXPECT_GT(dx[i], 0) << i;
    position += dx[i];
    ABC abc{};
    WORD glyph = glyphs[i];
    ASSERT_TRUE(GetCharABCWidthsI(canvas.dc, 0, 1, &glyph, &abc));
    EXPECT_EQ(abc.abcA + static_cast<int>(abc.abcB) + abc.abcC, dx[i]) << i;
  }
  EXPECT_EQ(position, extent.cx);
  // "W" is wider than "i", and the "i" is narrow enough to leave room on both sides of its stem.
  EXPECT_GT(dx[6], dx[8]);
  // A glyph index the font does not have measures as nothing rather than failing the font.
  ABC none{1, 1, 1};
  GetCharABCWidthsI(canvas.dc, 60000, 1, nullptr, &none);
  EXPECT_EQ(none.abcB, 0u);
  EXPECT_GT(canvas.Extent(u"still works").cx, 0);
  // The arrays are never written past nGlyphs.
  std::vector<int> small(3, -1);
  GCP_RESULTSW partial{};
  partial.lStructSize = sizeof partial;
  partial.lpDx = small.data();
  partial.nGlyphs = 2;
  GetCharacterPlacementW(canvas.dc, text.c_str(), count, 0, &partial, 0);
  EXPECT_EQ(small[2], -1);
  EXPECT_EQ(partial.nGlyphs, 2u);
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
  EXPECT_EQ(dx[2], 0);
  EXPECT_EQ(dx[0] + dx[1] + dx[3], canvas.Extent(pair).cx);
}

TEST(GdiDrawText, CalcRectMeasuresWithoutDrawing) {
  TextCanvas canvas(300, 200, MakeFont(u"Arial", -14));
  TEXTMETRICW metrics{};
  GetTextMetricsW(canvas.dc, &metrics);
  SIZE extent = canvas.Extent(u"Measure me");
  RECT rect{10, 20, 11, 21};
  int height = DrawTextW(canvas.dc, u"Measure me", -1, &rect, DT_SINGLELINE | DT_CALCRECT);
  EXPECT_EQ(height, metrics.tmHeight);
  EXPECT_EQ(rect.left, 10);
  EXPECT_EQ(rect.right - rect.left, extent.cx);
  EXPECT_EQ(rect.bottom - rect.top, metrics.tmHeight);
  EXPECT_EQ(canvas.Count(kWhite), 300 * 200);

  RECT lines{0, 0, 100, 0};
  EXPECT_EQ(DrawTextW(canvas.dc, u"one\ntwo\r\nthree", -1, &lines, DT_CALCRECT), 3 * metrics.tmHeight);
  EXPECT_EQ(lines.right, canvas.Extent(u"three").cx);

  // The prefix ampersand is not drawn; a doubled one is.
  RECT prefixed{0, 0, 0, 0};
  DrawTextW(canvas.dc, u"&File", -1, &prefixed, DT_SINGLELINE | DT_CALCRECT);
  EXPECT_EQ(prefixed.right, canvas.Extent(u"File").cx);
  RECT literal{0, 0, 0, 0};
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
  int width = canvas.Extent(u"several short").cx + 2;
  RECT measured{0, 0, width, 0};
  int height = DrawTextW(canvas.dc, text, -1, &measured, DT_WORDBREAK | DT_CALCRECT);
  EXPECT_GE(height, 4 * metrics.tmHeight);
  EXPECT_EQ(height % metrics.tmHeight, 0);
  EXPECT_LE(measured.right, width);

  RECT box{5, 5, 5 + width, 5 + height};
  DrawTextW(canvas.dc, text, -1, &box, DT_WORDBREAK);
  RECT ink = canvas.InkBox();
  EXPECT_TRUE(Inside(ink, RECT{4, 5, 5 + width + 1, 5 + height}));
  EXPECT_GT(ink.bottom - 5, height - metrics.tmHeight);

  // A word wider than the box keeps its own line, unbroken.
  RECT narrow{0, 0, 5, 0};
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
    EXPECT_EQ(canvas.Count(kRed), 300 * 60);
  }
}

}  // namespace
