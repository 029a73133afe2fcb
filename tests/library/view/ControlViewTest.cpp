/*
 * Checks the arithmetic and default behaviour of the base view through a subclass whose world is
 * the plane from -1 to 1. Coordinates pass from pixel to centred to normalised and back, and the
 * tests pin which steps use a whole-number half size and which a fractional one. The later tests
 * cover grid and label helpers, number texts and the back bitmap that painting creates.
 */
#include "library/view/ControlView.h"

#include <gtest/gtest.h>

#include "library/gui/DrawContext.h"
#include "library/image/Bitmap.h"

namespace QEL {
namespace {

// The base with a world that is the normalised plane itself, so that the mappings built on
// the primitives can be seen.
class PlaneView : public ControlView {
 public:
  PlaneView() : ControlView(nullptr) {}
  Vector CenteredToWorld(double cx, double cy) const override { return Vector{cx, cy, 0.0, 1.0}; }
  Vector WorldToCentered(const Vector& point) const override { return Vector{point.x, point.y, 0.0, point.w}; }
};

TEST(ControlView, IntegerAndDoubleHalfSizesStayApart) {
  PlaneView view;
  view.SetRect(0, 0, 7, 5);
  EXPECT_EQ(view.PixelToCentered(3, 2).x, 0.0) << "7 >> 1 = 3";
  EXPECT_EQ(view.PixelToCentered(3, 2).y, 0.0);
  EXPECT_EQ(view.CenteredToNormalized(3.5, 2.5).x, 1.0) << "7 x 0.5 = 3.5";
  EXPECT_EQ(view.CenteredToNormalized(3.5, 2.5).y, 1.0);
  double px = 0.0, py = 0.0;
  view.NormalizedToPixel(1.0, -1.0, px, py);
  EXPECT_EQ(px, 3 + 3.5);
  EXPECT_EQ(py, 2 + 2.5);
  // World (1, 1) is centred (1, 1) here; y points up there and down in pixels, so the result is 3
  // + 1 = 4 and 2 - 1 = 1.
  const Vector pixel = view.WorldToPixel(Vector{1.0, 1.0, 0.0, 1.0});
  EXPECT_EQ(pixel.x, 4.0);
  EXPECT_EQ(pixel.y, 1.0);
  EXPECT_EQ(view.PixelToWorld(4.0, 1.0).x, 1.0);
  EXPECT_EQ(view.PixelToWorld(4.0, 1.0).y, 1.0);
}

TEST(ControlView, LabelStepsAndGridStarts) {
  PlaneView view;
  // A count rises to the next of 1, 5, 10, 50 and so on, so 7 gives 10 and 11 gives 50. One
  // already on a step stays, zero and negatives give 1, and 250000 comes back unchanged.
  const std::pair<std::int32_t, std::int32_t> steps[] = {{5, 5}, {7, 10}, {100, 100}, {0, 1}, {-3, 1}, {1, 1},
                                                         {2, 5}, {11, 50}, {99999, 100000}, {250000, 250000}};
  for (const auto& [count, step] : steps) EXPECT_EQ(view.RoundToNiceStep(count), step) << count;
  // The start is the last grid position below -1: 0.3 - 6 x 0.25 = -1.2. An offset that lands
  // exactly on -1, as -3 + 2 x 1 does, still starts one step earlier, at -2.
  EXPECT_NEAR(view.GetGridStart(0.3, 0.25), -1.2, 1e-12);
  EXPECT_NEAR(view.GetGridStart(-3, 1), -2, 1e-12);
}

TEST(ControlView, NumberLabelsAreRoundedToThreeDecimalsAndCutToTwo) {
  PlaneView view;
  view.SetRect(0, 0, 100, 50);
  // 1.2349 rounds to 1.235 and is cut to 1.23, while 1.2396 rounds to 1.240 and gives 1.24. The
  // small negative value must lose its minus sign.
  const std::pair<double, const char16_t*> labels[] = {
      {1.2349, u"1.23"}, {-0.0004, u"0.00"}, {2.5, u"2.50"}, {1.2396, u"1.24"}, {-1.2349, u"-1.23"}, {0.0999, u"0.10"},
  };
  for (const auto& [value, text] : labels) view.AddText(0.5, -0.5, value, 1, Color{1, 1, 1, 1});
  ASSERT_EQ(view.GetTexts().GetCount(), 6);
  for (std::int32_t i = 0; i < 6; ++i) {
    EXPECT_EQ(view.GetTexts()[i]->text, String(labels[i].second)) << labels[i].first;
    EXPECT_EQ(view.GetTexts()[i]->x, 75);
    // Half of 50 is 25, and 25 + 0.5 x 25 = 37.5 is cut to 37.
    EXPECT_EQ(view.GetTexts()[i]->y, 37);
  }
}

TEST(ControlView, TheBasePaintsRedRefusesDropsAndDrawsNothingWithoutABitmap) {
  PlaneView view;
  // No bitmap exists before the first paint, so this line has nowhere to go and must not create
  // one.
  view.DrawBackLine(Vector{-1, 0, 0, 1}, Vector{1, 0, 0, 1}, Color{0, 1, 0, 1});
  EXPECT_EQ(view.GetBackBitmap(), nullptr);
  EXPECT_FALSE(view.CanDrop(nullptr, PointInt{0, 0}));
  view.SetRect(0, 0, 8, 6);
  DrawContext context;
  view.Paint(context);
  ASSERT_NE(view.GetBackBitmap(), nullptr);
  Color pixel;
  view.GetBackBitmap()->GetPixel(pixel, PointInt{7, 5});
  EXPECT_NEAR(pixel.red, 1.0, 1.0 / 255);
  EXPECT_NEAR(pixel.green, 0.0, 1.0 / 255);
  EXPECT_EQ(view.GetBackBitmapWidth(), 8);
}

}  // namespace
}  // namespace QEL
