/*
 * Checks the conversion between RGB and HSV in both directions, with its limits, and the clamping
 * of channels.
 */
#include "library/core/Color.h"

#include <gtest/gtest.h>

namespace QEL {

TEST(Color, HsvConversions) {
  struct Case {
    ColorHSV hsv;
    double red, green, blue;
  };
  const Case cases[] = {
      {{0, 1, 1}, 1, 0, 0},       {{120, 1, 1}, 0, 1, 0},     {{240, 1, 1}, 0, 0, 1},
      {{60, 1, 0.5f}, 0.5, 0.5, 0}, {{300, 0.5f, 1}, 1, 0.5, 1}, {{180, 0, 0.25f}, 0.25, 0.25, 0.25},
  };
  for (const Case& c : cases) {
    // The odd start values show that each channel is overwritten and alpha set to 1.
    Color color{9, 9, 9, 0};
    color.SetFromHSV(c.hsv);
    EXPECT_NEAR(color.red, c.red, 1e-7);
    EXPECT_NEAR(color.green, c.green, 1e-7);
    EXPECT_NEAR(color.blue, c.blue, 1e-7);
    EXPECT_EQ(color.alpha, 1.0);
    const ColorHSV back = color.GetHSV();
    // A grey has no hue of its own, so the 180 of the last case is not expected back.
    if (c.hsv.saturation > 0) {
      EXPECT_NEAR(back.hue, c.hsv.hue, 1e-4);
    }
    EXPECT_NEAR(back.saturation, c.hsv.saturation, 1e-6);
    EXPECT_NEAR(back.value, c.hsv.value, 1e-6);
  }
  Color at360, at3595;
  // Hue is capped at 359.5 instead of wrapping to 0, where blue would be exactly 0.
  at360.SetFromHSV(ColorHSV{360, 1, 1});
  at3595.SetFromHSV(ColorHSV{359.5f, 1, 1});
  EXPECT_EQ(at360.red, at3595.red);
  EXPECT_EQ(at360.blue, at3595.blue);
  Color negative{0.1, 0.2, 0.3, 0.0};
  // A negative hue leaves the three colors as they were and sets just alpha, even when it is far
  // outside the integer range.
  negative.SetFromHSV(ColorHSV{-30, 1, 1});
  EXPECT_EQ(negative.red, 0.1);
  EXPECT_EQ(negative.blue, 0.3);
  EXPECT_EQ(negative.alpha, 1.0);
  negative.SetFromHSV(ColorHSV{-3e38f, 1, 1});
  EXPECT_EQ(negative.green, 0.2);

  const ColorHSV grey = Color{0.5, 0.5, 0.5, 1}.GetHSV();
  EXPECT_EQ(grey.hue, 0.0f);
  EXPECT_EQ(grey.saturation, 0.0f);
  EXPECT_EQ(grey.value, 0.5f);
  EXPECT_EQ((Color{0, 0, 1, 1}.GetHSV().hue), 240.0f);
  // Here the hue works out as 60 * (0 - 0.5) = -30, and adding 360 gives 330.
  EXPECT_EQ((Color{1, 0, 0.5, 1}.GetHSV().hue), 330.0f);
  // The largest channel is 0, so saturation has to avoid dividing by it.
  const ColorHSV black = Color{0, 0, 0, 1}.GetHSV();
  EXPECT_EQ(black.saturation, 0.0f);
}

TEST(Color, ClampEveryChannel) {
  Color c{1.5, -0.25, 0.5, 2.0};
  c.Clamp();
  EXPECT_EQ(c.red, 1.0);
  EXPECT_EQ(c.green, 0.0);
  EXPECT_EQ(c.blue, 0.5);
  EXPECT_EQ(c.alpha, 1.0);
}

}  // namespace QEL
