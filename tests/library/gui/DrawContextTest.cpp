/*
 * Draws through QELWinDrawContext into a 40 x 40 memory surface and compares the pixels with
 * colours and masks worked out here. DrawServices stands behind the contexts: it turns each scheme
 * key into a distinct colour and serves one synthetic icon, so expected values can be computed
 * from formulas. The fixture attaches these services before a test and detaches them after it,
 * which the tests of the plain base class depend on. Those tests use a context that draws nowhere
 * or one that records the fills it receives.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "library/core/Profiler.h"
#include "library/core/ProgramServices.h"
#include "library/gui/DrawContext.h"
#include "library/gui/QELWinDrawContext.h"
#include "library/gui/Window.h"
#include "library/gui/WindowServices.h"
#include "library/image/Bitmap.h"
#include "platform/mfc/Dc.h"

namespace QEL {
namespace {

// Every scheme key answers a colour of its own: red from the low byte, green from the high.
Color KeyColor(std::int32_t key) { return Color{(key & 0xFF) / 255.0, ((key >> 8) & 0xFF) / 255.0, 0.5, 1.0}; }
// Red sits in the low byte, so key 0x1210 becomes 0x00801210: red 0x10, green 0x12 and blue 0x80
// from the fixed 0.5.
std::uint32_t KeyRef(std::int32_t key) { return PackColorRef(KeyColor(key)); }

constexpr std::int32_t kIconId = 7;
constexpr std::int32_t kIconSizeClass = 0;  // 12 pixels
constexpr std::int32_t kIconEdge = 12;

struct DrawServices final : WindowServices {
  // The table has 32 cells per row at 5 bytes each even though the icon used here is 12 pixels
  // wide, so rows are 160 bytes apart.
  DrawServices() : icon(32 * 32 * 5) {
    for (int row = 0; row < 32; ++row) {
      for (int column = 0; column < 32; ++column) {
        std::uint8_t* p = &icon[(row * 32 + column) * 5];
        // Bytes 0 to 2 are blue, green and red, byte 3 is the coverage and byte 4 the grey level
        // used by the dimmed states. Coverage runs from 0 in column 0 to 253 in column 11, the
        // last one drawn; later columns wrap in the cast.
        p[0] = static_cast<std::uint8_t>(10 * column);
        p[1] = static_cast<std::uint8_t>(40 + row);
        p[2] = static_cast<std::uint8_t>(220);
        p[3] = static_cast<std::uint8_t>(column * 23);
        p[4] = static_cast<std::uint8_t>(90 + row);
      }
    }
  }
  bool GetSchemeColor(std::int32_t key, std::uint32_t& colorRef) const override {
    colorRef = KeyRef(key);
    return true;
  }
  bool GetSchemeColorValue(std::int32_t key, Color& color) const override {
    color = KeyColor(key);
    return true;
  }
  const std::uint8_t* GetIconPixels(std::int32_t iconId, std::int32_t sizeClass) const override {
    return iconId == kIconId && sizeClass == kIconSizeClass ? icon.data() : nullptr;
  }
  std::vector<std::uint8_t> icon;
};

// A memory surface of the drawing layer with a context drawing straight into it.
class Surface {
 public:
  static constexpr int kWidth = 40;
  static constexpr int kHeight = 40;
  explicit Surface(std::uint32_t fill = 0x00ABCDEF) : pixels(kWidth * kHeight) {
    // The DC draws straight into the vector's storage, so the vector must not be resized while the
    // DC exists.
    dc.Attach(CreateSurfaceDC(pixels.data(), kWidth, kHeight, kWidth * 4));
    dc.FillSolidRect(0, 0, kWidth, kHeight, fill);
  }
  // Detach gives up the handle before it is deleted, so the CDC member has nothing left to
  // release.
  ~Surface() { DeleteDC(dc.Detach()); }
  // Read from memory: the DC answers nothing for pixels outside its clip region.
  std::uint32_t Pixel(int x, int y) {
    const std::uint32_t p = pixels[y * kWidth + x];
    // Memory holds 0x00RRGGBB while the tests compare colour references, which have red in the low
    // byte. Red and blue change places: 0x00123456 becomes 0x00563412.
    return (p >> 16 & 0xFF) | (p & 0xFF00) | (p & 0xFF) << 16;
  }
  std::vector<std::uint32_t> Snapshot() {
    std::vector<std::uint32_t> out;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) out.push_back(Pixel(x, y));
    }
    return out;
  }
  // Counting over the whole surface also reveals strokes that land outside the area a test looks
  // at.
  int Count(std::uint32_t color) {
    int n = 0;
    for (std::uint32_t p : Snapshot()) n += p == color;
    return n;
  }

  std::vector<std::uint32_t> pixels;
  CDC dc;
};

class DrawContextTest : public ::testing::Test {
 protected:
  void SetUp() override { AttachWindowServices(&services); }
  // Detaching keeps a pointer to this fixture's member from outliving it, and gives the tests
  // outside the fixture the state without services.
  void TearDown() override { AttachWindowServices(nullptr); }
  DrawServices services;
};

// Equal to the default fill of Surface, so a count of 1600 in this colour means that nothing was
// drawn.
constexpr std::uint32_t kBack = 0x00ABCDEF;
constexpr std::uint32_t kA = 0x000000FF;
constexpr std::uint32_t kB = 0x0000FF00;

TEST_F(DrawContextTest, BorderSidesGiveTheFarCornersColourB) {
  Surface surface;
  QELWinDrawContext context(&surface.dc, false);
  context.DrawBorderSides(RectInt{0, 0, 10, 10}, 0xF0, kA, kB);
  struct Case {
    int x, y;
    // The right and bottom edges are exclusive, so 9 is the last column and row. The corners (9,
    // 0) and (0, 9), where both colours meet, go to the second colour.
    std::uint32_t color;
  } cases[] = {{0, 0, kA}, {8, 0, kA}, {9, 0, kB}, {0, 8, kA}, {0, 9, kB}, {9, 9, kB}, {5, 5, kBack}, {10, 0, kBack}};
  for (const Case& c : cases) EXPECT_EQ(surface.Pixel(c.x, c.y), c.color) << c.x << "," << c.y;
}

TEST_F(DrawContextTest, BorderStyles) {
  Surface sides;
  QELWinDrawContext sidesContext(&sides.dc, false);
  sidesContext.DrawBorderSides(RectInt{2, 2, 12, 12}, 0xF0, KeyRef(0x1210), KeyRef(0x1230));
  Surface style0;
  QELWinDrawContext style0Context(&style0.dc, false);
  style0Context.DrawBorder(RectInt{2, 2, 12, 12}, 0, 0);
  // Style 0 is a single ring, the same as drawing the sides with the colours of keys 0x1210 and
  // 0x1230.
  EXPECT_EQ(style0.Snapshot(), sides.Snapshot());

  for (int style : {3, -1}) {
    Surface none;
    QELWinDrawContext context(&none.dc, false);
    context.DrawBorder(RectInt{2, 2, 12, 12}, style, 0);
    EXPECT_EQ(none.Count(kBack), Surface::kWidth * Surface::kHeight) << style;
  }

  // Flag 1 swaps the two colours of each ring. Style 2 has the outer ring of style 1 and swaps the
  // inner one.
  struct Case {
    int style;
    std::uint32_t flags;
    std::uint32_t outerTopLeft, outerBottomRight, innerTopLeft, innerBottomRight;
  } cases[] = {
      {1, 0, 0x1200, 0x1220, 0x1210, 0x1230},
      {1, 1, 0x1220, 0x1200, 0x1230, 0x1210},
      {2, 0, 0x1200, 0x1220, 0x1230, 0x1210},
      {2, 1, 0x1220, 0x1200, 0x1210, 0x1230},
  };
  for (const Case& c : cases) {
    Surface surface;
    QELWinDrawContext context(&surface.dc, false);
    context.DrawBorder(RectInt{2, 2, 12, 12}, c.style, c.flags);
    // In the rectangle from 2 to 12 the outer ring lies on 2 and 11 and the inner one on 3 and 10.
    // The pixel at (5, 5) must stay untouched, since a border does not fill.
    EXPECT_EQ(surface.Pixel(2, 2), KeyRef(c.outerTopLeft)) << c.style << c.flags;
    EXPECT_EQ(surface.Pixel(11, 11), KeyRef(c.outerBottomRight)) << c.style << c.flags;
    EXPECT_EQ(surface.Pixel(3, 3), KeyRef(c.innerTopLeft)) << c.style << c.flags;
    EXPECT_EQ(surface.Pixel(10, 10), KeyRef(c.innerBottomRight)) << c.style << c.flags;
    EXPECT_EQ(surface.Pixel(5, 5), kBack);
  }
}

TEST_F(DrawContextTest, InvertedBordersCollapseToTheirMiddle) {
  Surface surface;
  QELWinDrawContext context(&surface.dc, false);
  // Left 20 over right 10 collapses to the column 15; the height stays.
  context.DrawBorder(RectInt{20, 2, 10, 8}, 1, 0);
  EXPECT_EQ(surface.Pixel(15, 2), KeyRef(0x1200));
  // With left and right both at 15, the right side is still drawn at right - 1, which is column
  // 14. The bottom row is 8 - 1 = 7.
  EXPECT_EQ(surface.Pixel(14, 7), KeyRef(0x1220));
  EXPECT_EQ(surface.Pixel(9, 2), kBack);
  EXPECT_EQ(surface.Pixel(20, 2), kBack);
}

// The cells of a w x h box that the surface holds in the colour, as rows of X and '.'.
std::vector<std::string> Cells(Surface& surface, int x0, int y0, int w, int h, std::uint32_t color) {
  // Pixel reads memory without a range check, so the box has to lie within the surface.
  std::vector<std::string> rows;
  for (int y = y0; y < y0 + h; ++y) {
    std::string row;
    for (int x = x0; x < x0 + w; ++x) row += surface.Pixel(x, y) == color ? 'X' : '.';
    rows.push_back(row);
  }
  return rows;
}

TEST_F(DrawContextTest, ArrowsCentreInEvenAndOddRectangles) {
  using Draw = void (DrawContext::*)(const RectInt&, std::uint32_t);
  struct Case {
    Draw draw;
    RectInt rect;
    std::vector<std::string> expected;  // the 9 x 9 box around the centre
  } cases[] = {
      {&DrawContext::DrawArrowUp, {0, 0, 10, 10},
       {".........", ".........", "....X....", "...XXX...", "..XXXXX..", ".XXXXXXX.", ".........", ".........", "........."}},
      {&DrawContext::DrawArrowUp, {0, 0, 9, 9},
       {".........", ".........", "....X....", "...XXX...", "..XXXXX..", ".XXXXXXX.", ".........", ".........", "........."}},
      {&DrawContext::DrawArrowDown, {0, 0, 10, 10},
       {".........", ".........", ".........", ".XXXXXXX.", "..XXXXX..", "...XXX...", "....X....", ".........", "........."}},
      {&DrawContext::DrawArrowLeft, {0, 0, 10, 10},
       {".........", ".....X...", "....XX...", "...XXX...", "..XXXX...", "...XXX...", "....XX...", ".....X...", "........."}},
      {&DrawContext::DrawArrowRight, {0, 0, 9, 9},
       {".........", "...X.....", "...XX....", "...XXX...", "...XXXX..", "...XXX...", "...XX....", "...X.....", "........."}},
  };
  for (const Case& c : cases) {
    Surface surface;
    QELWinDrawContext context(&surface.dc, false);
    (context.*c.draw)(RectInt{c.rect.left + 10, c.rect.top + 10, c.rect.right + 10, c.rect.bottom + 10}, kA);
    // The halves are cut to integers: a width of 10 gives centre 5 and a width of 9 gives 4.
    // Around its own centre the up arrow looks the same in both. The shift by 10 keeps the 9 x 9
    // box inside the surface.
    const int cx = 10 + (c.rect.left + c.rect.right) / 2;
    const int cy = 10 + (c.rect.top + c.rect.bottom) / 2;
    EXPECT_EQ(Cells(surface, cx - 4, cy - 4, 9, 9, kA), c.expected) << c.rect.right;
    // Each arrow has 16 pixels, such as 1 + 3 + 5 + 7 for the one pointing up. The total shows
    // that none fell outside the box.
    EXPECT_EQ(surface.Count(kA), 16);
  }
}

TEST_F(DrawContextTest, GlyphsCentreTheirMasks) {
  const std::vector<std::string> check = {"......X", ".....XX", "X...XXX", "XX.XXX.", "XXXXX..", ".XXX...", "..X...."};
  const std::vector<std::string> ring = {"..XXX..", ".X...X.", "X.....X", "X.....X", "X.....X", ".X...X.", "..XXX.."};
  struct Case {
    RectInt rect;
    // The 7 x 7 mask has one spare pixel in a rectangle of 8. It goes to the left side, giving x0
    // = 1, but below the mask, giving y0 = 0. A size of 9 leaves one pixel on each side.
    int x0, y0;
  } cases[] = {{{0, 0, 7, 7}, 0, 0}, {{0, 0, 8, 8}, 1, 0}, {{4, 6, 13, 15}, 5, 7}};
  for (const Case& c : cases) {
    Surface surface;
    QELWinDrawContext context(&surface.dc, false);
    context.DrawCheckGlyph(c.rect, kA);
    EXPECT_EQ(Cells(surface, c.x0, c.y0, 7, 7, kA), check) << c.rect.right;
    // The ring goes 20 pixels further right and down in another colour, so it doesn't touch the
    // check mark on the same surface.
    context.DrawRingGlyph(RectInt{c.rect.left + 20, c.rect.top + 20, c.rect.right + 20, c.rect.bottom + 20}, kB);
    EXPECT_EQ(Cells(surface, c.x0 + 20, c.y0 + 20, 7, 7, kB), ring) << c.rect.right;
  }
}

TEST_F(DrawContextTest, SymbolsDrawTheirMasksAndNothingOutsideTheKinds) {
  const std::vector<std::string> diamond = {".....X..........", "....X.X.........", "...X...X........",
                                            "..X..X..X.......", ".X..XXX..X......", "X..XXXXX..X.....",
                                            ".X..XXX..X......", "..X..X..X.......", "...X...X........",
                                            "....X.X.........", ".....X..........", "................",
                                            "................", "................", "................",
                                            "................"};
  for (bool accent : {false, true}) {
    Surface surface;
    QELWinDrawContext context(&surface.dc, false);
    context.DrawSymbol(PointInt{3, 4}, 0, accent, true);
    // The accent argument picks the key for the whole mask, and the highlight argument changes
    // nothing for this kind.
    EXPECT_EQ(Cells(surface, 3, 4, 16, 16, KeyRef(accent ? 0x1120 : 0x1190)), diamond);
  }
  for (int kind : {15, -1, 1000}) {
    Surface surface;
    QELWinDrawContext context(&surface.dc, false);
    context.DrawSymbol(PointInt{3, 4}, kind, false, false);
    EXPECT_EQ(surface.Count(kBack), Surface::kWidth * Surface::kHeight) << kind;
  }
}

TEST_F(DrawContextTest, BallRamps) {
  auto pack = [](double r, double g, double b) { return PackColorRef(Color{r, g, b, 1.0}); };
  const Color background = KeyColor(0x1100);
  const Color accentColor = KeyColor(0x1120);
  // Mixes the two scheme colours linearly: t = 0 gives the background colour and t = 1 the accent
  // colour.
  auto ramp = [&](double t) {
    return Color{background.red * (1 - t) + accentColor.red * t, background.green * (1 - t) + accentColor.green * t,
                 background.blue * (1 - t) + accentColor.blue * t, 1.0};
  };
  auto clamp = [](double v) { return v > 1.0 ? 1.0 : v; };
  struct Case {
    bool accent, highlight;
    // Digits from 1 up stand for palette entries, and digit d of the ramp is the step t = (d - 1)
    // / 8. Entry 9 is therefore t = 1, the end of the ramp.
    std::uint32_t step8;  // palette entry 9
  } cases[] = {
      {false, false, pack(1, 1, 0)},
      {false, true, pack(1, 1, 1)},
      {true, false, PackColorRef(ramp(1.0))},
      {true, true, pack(clamp(accentColor.red * 1.5), clamp(accentColor.green * 1.5), clamp(accentColor.blue * 1.5))},
  };
  for (const Case& c : cases) {
    Surface surface;
    QELWinDrawContext context(&surface.dc, false);
    context.DrawSymbol(PointInt{0, 0}, 14, c.accent, c.highlight);
    // Row 2 reads 0155555555555510, row 3 0159999999999510, row 5 0159853333589510.
    EXPECT_EQ(surface.Pixel(2, 1), KeyRef(c.accent ? 0x1120 : 0x1190)) << c.accent << c.highlight;
    EXPECT_EQ(surface.Pixel(3, 3), c.step8) << c.accent << c.highlight;
    EXPECT_EQ(surface.Pixel(0, 0), kBack);
    EXPECT_EQ(surface.Pixel(15, 15), kBack);
    // Digit 3 is the step t = 2/8.
    const double t3 = 0.25;
    Color expected3 = c.accent ? ramp(t3) : Color{t3, t3, 0, 1};
    // Highlighting multiplies by 1.5 and cuts at 1. Without the accent it also lifts blue, so
    // yellow (t, t, 0) turns into grey: at t = 0.25 each channel is 0.375. At t = 1 the cut gives
    // white.
    if (c.highlight) {
      expected3 = c.accent ? Color{clamp(expected3.red * 1.5), clamp(expected3.green * 1.5), clamp(expected3.blue * 1.5), 1}
                           : Color{t3 * 1.5, t3 * 1.5, t3 * 1.5, 1};
    }
    EXPECT_EQ(surface.Pixel(7, 5), PackColorRef(expected3)) << c.accent << c.highlight;
  }
}

// The icon pixel at (column, row) of the synthetic table over a background, by the formulas.
std::uint32_t ExpectedIcon(const DrawServices& services, int column, int row, int state, std::uint32_t background,
                           bool blended) {
  const std::uint8_t* p = &services.icon[(row * 32 + column) * 5];
  const std::uint32_t back[3] = {background & 0xFF, (background >> 8) & 0xFF, (background >> 16) & 0xFF};
  // The table stores blue first while the result has red in the low byte, so the order is reversed
  // here.
  const std::uint32_t rgb[3] = {p[2], p[1], p[0]};
  std::uint32_t out[3];
  for (int i = 0; i < 3; ++i) {
    if (state == 0 || state == 3) {
      std::uint32_t c = rgb[i];
      // State 3 brightens by a quarter before mixing. Red 220 gives 1100 >> 2 = 275, which is held
      // at 255.
      if (state == 3) c = std::min<std::uint32_t>((c * 5) >> 2, 255);
      // The weights add up to 256, which the shift divides out. For red in column 11 over a
      // background of 16 this is (220 * 253 + 16 * 3) >> 8 = 217.
      out[i] = (c * p[3] + back[i] * (256 - p[3])) >> 8;
    } else {
      // States other than 0 and 3 draw the grey level with reduced coverage. From 253, state 1
      // uses 253 when blended and 126 otherwise; the rest use 126 and 63.
      const std::uint32_t f = state == 1 ? (blended ? p[3] : p[3] >> 1) : (blended ? p[3] >> 1 : p[3] >> 2);
      out[i] = (p[4] * f + back[i] * (256 - f)) >> 8;
    }
  }
  return out[0] | out[1] << 8 | out[2] << 16;
}

TEST_F(DrawContextTest, IconsCompositeOverTheBackground) {
  const std::uint32_t background = 0x00302010;
  // 5 and -4 are outside the named states and must look like state 2.
  for (int state : {0, 1, 2, 3, 5, -4}) {
    for (bool blended : {false, true}) {
      Surface surface(background);
      QELWinDrawContext context(&surface.dc, false);
      if (blended) {
        // The blended call gets no background and has to read it from the surface. The surface is
        // filled with the same colour that DrawIcon is given, so one formula serves both.
        context.DrawIconBlended(4, 5, kIconId, kIconSizeClass, state);
      } else {
        context.DrawIcon(4, 5, kIconId, kIconSizeClass, state, background);
      }
      int wrong = 0;
      for (int row = 0; row < kIconEdge; ++row) {
        for (int column = 0; column < kIconEdge; ++column) {
          wrong += surface.Pixel(4 + column, 5 + row) != ExpectedIcon(services, column, row, state, background, blended);
        }
      }
      EXPECT_EQ(wrong, 0) << "state " << state << " blended " << blended;
      // The first pixels to the right of and below the icon must keep the background, though the
      // table itself goes on to 32 columns and rows.
      EXPECT_EQ(surface.Pixel(4 + kIconEdge, 5), background);
      EXPECT_EQ(surface.Pixel(4, 5 + kIconEdge), background);
    }
  }
}

TEST_F(DrawContextTest, IconsOutsideTheTableDrawNothing) {
  // DrawServices answers null for each of these pairs, so the context must cope with having no
  // pixels as well as with ids and size classes out of range.
  struct Case {
    int id, sizeClass;
  } cases[] = {{1024, 0}, {-1, 0}, {kIconId, 8}, {kIconId, -1}, {3, 0}};
  for (const Case& c : cases) {
    Surface surface;
    QELWinDrawContext context(&surface.dc, false);
    context.DrawIcon(0, 0, c.id, c.sizeClass, 0, 0);
    context.DrawIconBlended(0, 0, c.id, c.sizeClass, 0);
    EXPECT_EQ(surface.Count(kBack), Surface::kWidth * Surface::kHeight) << c.id << " " << c.sizeClass;
  }
}

TEST_F(DrawContextTest, ClipsNestAndAnUnmatchedPopChangesNothing) {
  Surface surface;
  QELWinDrawContext context(&surface.dc, false);
  context.PopClip();
  context.FillRectangle(0, 0, 40, 40, kA);
  EXPECT_EQ(surface.Count(kA), 1600);

  context.PushClip(RectInt{0, 0, 20, 20});
  context.PushClip(RectInt{10, 10, 30, 30});
  EXPECT_EQ(context.GetClipDepth(), 2);
  context.FillRectangle(0, 0, 40, 40, kB);
  // Nested clips intersect: 0 to 20 and 10 to 30 leave 10 to 20, which is 100 pixels. If the
  // second clip replaced the first, the count would be 400.
  EXPECT_EQ(surface.Count(kB), 100);
  EXPECT_EQ(surface.Pixel(10, 10), kB);
  EXPECT_EQ(surface.Pixel(20, 20), kA);
  context.PopClip();
  context.FillRectangle(0, 0, 40, 40, kBack);
  EXPECT_EQ(surface.Count(kBack), 400);
  context.PopClip();
  // One pop more than there were pushes: the depth has to stop at 0, or a later push would be
  // counted wrongly.
  context.PopClip();
  EXPECT_EQ(context.GetClipDepth(), 0);
  context.FillRectangle(0, 0, 40, 40, kB);
  EXPECT_EQ(surface.Count(kB), 1600);
}

TEST_F(DrawContextTest, ExcludedAreaSurvivesTheCopyToTheScreen) {
  Surface screen(kA);
  Surface back(kB);
  {
    QELWinDrawContext context(&screen.dc, &back.dc);
    context.ExcludeClip(RectInt{5, 5, 15, 10});
    context.FillRectangle(0, 0, 40, 40, kBack);
    // Drawing goes to the back surface and ignores the excluded area there. The exclusion applies
    // to the screen, where the copy below must skip 10 x 5 = 50 pixels.
    EXPECT_EQ(back.Count(kBack), 1600);
    // The copy runs while the context is still alive, so its exclusion is in force on the screen
    // DC.
    screen.dc.BitBlt(0, 0, 40, 40, &back.dc, 0, 0, SRCCOPY);
  }
  EXPECT_EQ(screen.Count(kA), 50);
  EXPECT_EQ(screen.Pixel(5, 5), kA);
  EXPECT_EQ(screen.Pixel(14, 9), kA);
  EXPECT_EQ(screen.Pixel(15, 9), kBack);
}

TEST_F(DrawContextTest, BitmapsOfOtherTypesDrawNothingAndRGBAIsAPlainCopy) {
  for (std::int32_t type : {Grey8, RGBA8DDS, GreyFloat}) {
    std::unique_ptr<Bitmap> bitmap(Bitmap::CreateNew(type, 4, 4));
    Surface surface;
    QELWinDrawContext context(&surface.dc, false);
    context.DrawBitmap(PointInt{1, 1}, bitmap.get());
    EXPECT_EQ(surface.Count(kBack), 1600) << type;
  }
  Surface surface;
  QELWinDrawContext context(&surface.dc, false);
  context.DrawBitmap(PointInt{1, 1}, nullptr);
  EXPECT_EQ(surface.Count(kBack), 1600);

  std::unique_ptr<Bitmap> rgba(Bitmap::CreateNew(RGBA8, 3, 2));
  ASSERT_TRUE(rgba && rgba->GetPixels());
  // Alpha is 0 here and 0.5 in the next pixel, yet both are expected at full colour, since the
  // copy does not blend.
  rgba->SetPixel(PointInt{0, 0}, Color{1.0, 0.0, 0.0, 0.0});
  rgba->SetPixel(PointInt{2, 1}, Color{0.0, 0.0, 1.0, 0.5});
  context.DrawBitmap(PointInt{5, 6}, rgba.get());
  EXPECT_EQ(surface.Pixel(5, 6), 0x000000FFu);
  // Bitmap pixel (2, 1) drawn at (5, 6) lands on (7, 7). Column 8 is just past the bitmap's width
  // of 3.
  EXPECT_EQ(surface.Pixel(7, 7), 0x00FF0000u);
  EXPECT_EQ(surface.Pixel(8, 7), kBack);

  std::unique_ptr<Bitmap> rgb(Bitmap::CreateNew(RGB8, 2, 2));
  ASSERT_TRUE(rgb && rgb->GetPixels());
  rgb->SetPixel(PointInt{1, 1}, Color{0.0, 1.0, 0.0, 1.0});
  context.DrawBitmap(PointInt{20, 20}, rgb.get());
  EXPECT_EQ(surface.Pixel(21, 21), 0x0000FF00u);
}

TEST_F(DrawContextTest, TextStateBackgroundModeAndDimmedText) {
  Surface surface;
  QELWinDrawContext context(&surface.dc, false);
  context.SetTextColor(0x00112233);
  context.SetBackgroundColor(0x00445566);
  context.SetBackgroundMode(0);
  const DrawContext::TextState opaque = context.GetTextState();
  EXPECT_EQ(opaque.textColor, 0x00112233u);
  EXPECT_EQ(opaque.backgroundColor, 0x00445566u);
  // 2 is not a known mode, so the call must leave the opaque mode as it was.
  context.SetBackgroundMode(2);
  EXPECT_EQ(context.GetTextState().backgroundMode, opaque.backgroundMode);
  context.SetBackgroundMode(1);
  EXPECT_NE(context.GetTextState().backgroundMode, opaque.backgroundMode);
  context.SetBackgroundMode(0);

  // Drawing dimmed text needs other colours for a moment, so the three checks below make sure that
  // the caller's text state comes back.
  context.DrawText(RectInt{0, 0, 40, 20}, 0x200, u"Ab");
  const DrawContext::TextState after = context.GetTextState();
  EXPECT_EQ(after.textColor, opaque.textColor);
  EXPECT_EQ(after.backgroundMode, opaque.backgroundMode);
  EXPECT_EQ(after.backgroundColor, opaque.backgroundColor);

  const SizeInt one = context.GetTextExtent(u"W");
  const SizeInt three = context.GetTextExtent(u"WWW");
  EXPECT_GT(one.cx, 0);
  EXPECT_EQ(three.cx, 3 * one.cx);
  EXPECT_EQ(three.cy, context.GetTextHeight());
  std::int32_t widths[3] = {};
  std::int32_t carets[3] = {};
  context.GetCharacterPlacement(u"WWW", 3, widths, carets);
  EXPECT_EQ(widths[0], one.cx);
  // A caret position is where its character starts, so the third one is at the width of the two
  // before it.
  EXPECT_EQ(carets[2], 2 * one.cx);
  // A null text and a null output array must both be accepted.
  context.GetCharacterPlacement(nullptr, 3, widths, nullptr);
}

TEST(DrawTextFlags, ConvertToThePlatformsFormatBits) {
  // Left and top alignment are zero in the platform's bits, so flags of 0 leave just the
  // single-line bit. Bit 0x100 replaces it with word wrapping. Of the two bits in 0x600 the format
  // gains no more than DT_NOPREFIX.
  struct Case {
    std::uint32_t flags, format;
  } cases[] = {
      {0x0, DT_SINGLELINE},
      {0x1, DT_CENTER | DT_SINGLELINE},
      {0x2, DT_RIGHT | DT_SINGLELINE},
      {0x11, DT_CENTER | DT_VCENTER | DT_SINGLELINE},
      {0x20, DT_BOTTOM | DT_SINGLELINE},
      {0x111, DT_CENTER | DT_VCENTER | DT_WORDBREAK},
      {0x600, DT_NOPREFIX | DT_SINGLELINE},
  };
  for (const Case& c : cases) EXPECT_EQ(ConvertDrawTextFlags(c.flags), c.format) << std::hex << c.flags;
}

TEST(MouseKeyFlags, ConvertToTheToolkitsWord) {
  // The keys are the platform's MK_ bits. 0x1D differs from 0x19 by Shift, which adds 0x20 to the
  // result. The extra mouse buttons 0x20 and 0x40 have no counterpart and are dropped.
  struct Case {
    std::uint32_t keys;
    std::int32_t flags;
  } cases[] = {{0x19, 0x15}, {0x06, 0x22}, {0x1D, 0x35}, {0x20, 0}, {0x40, 0}, {0, 0}};
  for (const Case& c : cases) EXPECT_EQ(ConvertMouseKeyFlags(c.keys), c.flags) << std::hex << c.keys;
}

// Records the primitive calls the base class reaches.
struct RecordingContext : DrawContext {
  using DrawContext::FillRectangle;
  // Stores edges instead of sizes and ignores the colour. The base class routes its lines and
  // rectangles through this override, so the fills show how they are split up.
  void FillRectangle(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, std::uint32_t) override {
    fills.push_back({x, y, x + w, y + h});
  }
  std::vector<RectInt> fills;
};

TEST(DrawContextBase, DrawsNowhereAndForwardsLinesAndRectangles) {
  DrawContext nowhere;
  EXPECT_EQ(nowhere.GetPixel(1, 1), 0u);
  EXPECT_EQ(nowhere.GetTextExtent(u"abc").cx, 0);
  EXPECT_EQ(nowhere.GetTextHeight(), 0);
  nowhere.SetSizeMoveState(1);
  EXPECT_EQ(nowhere.GetSizeMoveState(), 1);
  // Without services a scheme colour is opaque red.
  EXPECT_EQ(nowhere.GetSchemeColorRef(0x1100), 0x0000FFu);
  EXPECT_EQ(GetColorSchemeColorRef(0x1100), 0x0000FFu);

  RecordingContext recording;
  recording.DrawRectangle(2, 3, 1, 4, 0);
  ASSERT_EQ(recording.fills.size(), 4u);
  // The order is top, bottom, left, right. The bottom line is at 3 + 4 - 1 = 6, and with a width
  // of 1 the right line falls on the left one, so the same fill comes twice.
  const RectInt expected[] = {{2, 3, 3, 4}, {2, 6, 3, 7}, {2, 3, 3, 7}, {2, 3, 3, 7}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(recording.fills[i].left, expected[i].left) << i;
    EXPECT_EQ(recording.fills[i].top, expected[i].top) << i;
    EXPECT_EQ(recording.fills[i].right, expected[i].right) << i;
    EXPECT_EQ(recording.fills[i].bottom, expected[i].bottom) << i;
  }
  recording.fills.clear();
  // The end of a line is exclusive: from 5 to 5 is forwarded as a fill of width 0, and from 5 to 6
  // covers one pixel.
  recording.DrawLineHorizontal(5, 1, 5, 0);
  recording.DrawLineHorizontal(5, 1, 6, 0);
  ASSERT_EQ(recording.fills.size(), 2u);
  EXPECT_EQ(recording.fills[0].right - recording.fills[0].left, 0);
  EXPECT_EQ(recording.fills[1].right - recording.fills[1].left, 1);
}

TEST_F(DrawContextTest, SchemeColoursComeFromTheServices) {
  DrawContext context;
  EXPECT_EQ(context.GetSchemeColorRef(0x1210), KeyRef(0x1210));
  EXPECT_EQ(GetColorSchemeColorRef(0x1230), KeyRef(0x1230));
  EXPECT_EQ(PackColorRef(Color{1.0, 0.5, 0.0, 0.0}), 0x000080FFu);
}

struct ProfiledServices final : ProgramServices {
  Profiler* GetProfiler() const override { return profiler; }
  Profiler* profiler = nullptr;
};

TEST_F(DrawContextTest, TimedOperationsCountInEveryCounterTheyReach) {
  Profiler profiler;
  ProfiledServices programServices;
  programServices.profiler = &profiler;
  // The services are local to this test, so the previous ones are kept and attached again at the
  // end.
  const ProgramServices* previous = AttachServices(&programServices);
  auto calls = [&](std::int32_t id) { return profiler.GetCounter(id)->GetCalls(); };
  // The test compares differences from these starting values, so calls counted earlier don't
  // matter.
  const std::int64_t rectangles = calls(DrawContext::kCounterRectangles);
  const std::int64_t lines = calls(DrawContext::kCounterLines);
  const std::int64_t fills = calls(DrawContext::kCounterFill);
  const std::int64_t borders = calls(DrawContext::kCounterBorders);
  {
    Surface surface;
    QELWinDrawContext context(&surface.dc, false);
    context.DrawRectangle(RectInt{0, 0, 5, 5}, kA);
    EXPECT_EQ(calls(DrawContext::kCounterRectangles) - rectangles, 1);
    // A rectangle is made of four lines and each line of one fill, and each level has a counter of
    // its own.
    EXPECT_EQ(calls(DrawContext::kCounterLines) - lines, 4);
    EXPECT_EQ(calls(DrawContext::kCounterFill) - fills, 4);
    context.DrawBorder(RectInt{0, 0, 5, 5}, 1, 0);
    EXPECT_EQ(calls(DrawContext::kCounterBorders) - borders, 1);
    // Style 1 draws two rings of four lines each, so 8 more are added to the first 4.
    EXPECT_EQ(calls(DrawContext::kCounterLines) - lines, 12);
  }
  AttachServices(previous);
}

}  // namespace
}  // namespace QEL
