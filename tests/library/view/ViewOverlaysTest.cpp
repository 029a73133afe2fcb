/*
 * Feeds plain values to the overlay builders and reads back the texts and strips they append to a
 * ViewOverlays. The title tests fill a ViewTitle, the others pass sizes, rectangles and colours
 * directly. Results are found by index, so the order in which a builder appends is part of what is
 * checked.
 */
#include "library/view/ViewOverlays.h"

#include <gtest/gtest.h>

#include <limits>

namespace QEL {
namespace {

TEST(ViewOverlays, TitleTextsByMode) {
  struct Case {
    bool debug, rate;
    double frameTime;
    // The rate is the inverse of frameTime: 0.02 gives 50.00 and 0.03 gives 33.33. A time of zero
    // or NaN must print 0.00.
    const char16_t* text;
  } cases[] = {
      {true, false, 0.02, u"X-Y (Front) (42 - 50.00 FPS)"},
      {false, true, 0.03, u"X-Y (Front) (33.33 FPS)"},
      {false, false, 0.02, u"X-Y (Front)"},
      {false, true, 0.0, u"X-Y (Front) (0.00 FPS)"},
      {false, true, std::numeric_limits<double>::quiet_NaN(), u"X-Y (Front) (0.00 FPS)"},
  };
  for (const Case& c : cases) {
    ViewTitle title;
    title.title = u"X-Y (Front)";
    title.frameTime = c.frameTime;
    title.frameCounter = 42;
    title.debugMode = c.debug;
    title.showFrameRate = c.rate;
    title.viewWidth = 320;
    ViewOverlays overlays;
    BuildTitleOverlay(overlays, title);
    ASSERT_EQ(overlays.texts.GetCount(), 1);
    EXPECT_EQ(overlays.texts[0]->text, String(c.text));
    EXPECT_EQ(overlays.texts[0]->style, 0);
    EXPECT_EQ(overlays.texts[0]->rectangle.right, 320);
    EXPECT_EQ(overlays.texts[0]->rectangle.bottom, 36);
    EXPECT_EQ(overlays.strips.GetCount(), 0) << "no value label, no band";
  }
}

// The label is centred on x = 100: 32 pixels wide, it runs from 84 to 116, and the band from 82 to
// 118.
TEST(ViewOverlays, ValueLabelSitsOnABandWiderThanItsText) {
  ViewTitle title;
  title.title = u"Camera: cam";
  title.valueLabel = u"12.50";
  title.valuePosition = PointInt{100, 50};
  title.valueBackground = Color{0.2, 0.4, 0.6, 1.0};
  ViewOverlays overlays;
  BuildTitleOverlay(overlays, title);
  ASSERT_EQ(overlays.strips.GetCount(), 1);
  const ViewOverlayStrip& band = *overlays.strips[0];
  ASSERT_EQ(band.points.GetCount(), 2);
  EXPECT_EQ(band.points[1].x - band.points[0].x, 36.0) << "the label's 32 pixels and 2 more each side";
  EXPECT_EQ(band.points[0].y, 54.0);
  EXPECT_EQ(band.width, 12.0);
  // The background came in with alpha 1.0, so the band's own 0.7 must replace it.
  EXPECT_EQ(band.color.alpha, 0.7);
  ASSERT_EQ(overlays.texts.GetCount(), 2);
  const RectInt& r = overlays.texts[1]->rectangle;
  EXPECT_EQ(r.left, 100 - 16);
  EXPECT_EQ(r.right - r.left, 32);
  EXPECT_EQ(r.bottom - r.top, 10);
  EXPECT_EQ(overlays.texts[1]->style, 1);
}

TEST(ViewOverlays, BorderAndRubberBandAreClosedStrips) {
  ViewOverlays overlays;
  BuildActiveBorder(overlays, 64, 48, Color{1, 1, 0, 1});
  BuildRubberBand(overlays, RectInt{5, 6, 20, 30}, Color{0, 1, 1, 1});
  ASSERT_EQ(overlays.strips.GetCount(), 2);
  const ViewOverlayStrip& border = *overlays.strips[0];
  ASSERT_EQ(border.points.GetCount(), 5);
  // The border ends on the last pixel, 64 - 1 and 48 - 1, while the rubber band keeps its
  // rectangle's corners unchanged.
  EXPECT_EQ(border.points[2].x, 63.0);
  EXPECT_EQ(border.points[2].y, 47.0);
  EXPECT_EQ(border.width, 3.0);
  EXPECT_FALSE(border.flag);
  const ViewOverlayStrip& band = *overlays.strips[1];
  // The fifth point repeats the first, which closes the outline.
  EXPECT_EQ(band.points[4].x, 5.0);
  EXPECT_EQ(band.points[4].y, 6.0);
  EXPECT_EQ(band.points[2].y, 30.0);
  EXPECT_TRUE(band.flag);
}

TEST(ViewOverlays, RenderFrameBarsAndMask) {
  // For a square 300 view, aspect 1.5 leaves a picture 300 / 1.5 = 200 high, so two bars of 50.
  // Aspect 0.5 leaves it 150 wide, so two of 75.
  struct Case {
    bool shown;
    double render, viewport;
    std::int32_t w, h;
    bool any, vertical;
    double bar;
  } cases[] = {
      {true, 1.5, 1.0, 300, 300, true, false, 50.0},
      {true, 0.5, 1.0, 300, 300, true, true, 75.0},
      {false, 1.5, 1.0, 300, 300, false, false, 0.0},
      {true, 0.0, 1.0, 300, 300, false, false, 0.0},
  };
  for (const Case& c : cases) {
    // Start from the opposite answer so that the check passes only if the call writes it.
    bool vertical = !c.vertical;
    double bar = -1.0;
    ASSERT_EQ(GetRenderFrameBars(c.shown, c.render, c.viewport, c.w, c.h, vertical, bar), c.any) << c.render;
    if (!c.any) continue;
    EXPECT_EQ(vertical, c.vertical);
    EXPECT_DOUBLE_EQ(bar, c.bar);
    ViewOverlays overlays;
    BuildRenderFrameMask(overlays, vertical, bar, c.w, c.h, Color{1, 0, 0, 1});
    ASSERT_EQ(overlays.strips.GetCount(), 2);
    // This is 0.3 held as a float and widened to double, hence the exact comparison.
    EXPECT_EQ(overlays.strips[0]->color.alpha, 0.30000001192092896);
    EXPECT_EQ(overlays.strips[0]->width, c.bar);
    const PointFloat& far = overlays.strips[1]->points[0];
    // A strip is placed by its middle: a bar of 50 against the far edge lies at 300 - 25 = 275.
    EXPECT_EQ(vertical ? far.x : far.y, 300.0 - c.bar / 2) << "the bar's centre line";
  }
}

}  // namespace
}  // namespace QEL
