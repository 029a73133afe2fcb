/*
 * Runs a table of font faces through `NameFontFace` and checks the family name and the bold and
 * italic flags it returns. Bold and italic are expressed as flags, while other weights and widths
 * have to end up in the family name.
 */
#include <gtest/gtest.h>

#include "platform/win32/FontStyle.h"

// In each row the numbers after the style name go with weight, slant and width, in that order.
// Weight 200 sets the bold flag, but 180 and 210 do not and become `SemiBold` and `Black` in the
// name. A style of `Regular` with weight 50 says nothing about lightness, so the number decides
// and gives `Source Light`. When both are added, width comes before weight, as in `Source Expanded
// Medium`.
TEST(FontStyle, OnlyNormalWidthAndWeightKeepTheFamilyName) {
  struct Case {
    FontFaceTraits traits;
    const char* family;
    bool bold, italic;
  } cases[] = {
      {{{"DejaVu Sans"}, "Book", 80, 0, 100}, "DejaVu Sans", false, false},
      {{{"DejaVu Sans"}, "Bold", 200, 0, 100}, "DejaVu Sans", true, false},
      {{{"DejaVu Sans"}, "Oblique", 80, 110, 100}, "DejaVu Sans", false, true},
      {{{"Liberation Serif"}, "Bold Italic", 200, 100, 100}, "Liberation Serif", true, true},
      {{{"URW Gothic"}, "Book", 75, 0, 100}, "URW Gothic", false, false},
      // A narrower or lighter face that names its own family is listed under it.
      {{{"DejaVu Sans", "DejaVu Sans Condensed"}, "Condensed", 80, 0, 87}, "DejaVu Sans Condensed", false, false},
      {{{"DejaVu Sans", "DejaVu Sans Condensed"}, "Condensed Bold Oblique", 200, 110, 87},
       "DejaVu Sans Condensed", true, true},
      {{{"DejaVu Sans", "DejaVu Sans Light"}, "ExtraLight", 40, 0, 100}, "DejaVu Sans Light", false, false},
      // Without such a family the style name tells it apart, else the scales do.
      {{{"Source"}, "Light Italic", 50, 100, 100}, "Source Light", false, true},
      {{{"Source"}, "SemiBold", 180, 0, 100}, "Source SemiBold", false, false},
      {{{"Source"}, "Black", 210, 0, 100}, "Source Black", false, false},
      {{{"Source"}, "Condensed Bold", 200, 0, 75}, "Source Condensed", true, false},
      {{{"Source"}, "Regular", 50, 0, 100}, "Source Light", false, false},
      {{{"Source"}, "Bold", 200, 0, 75}, "Source Condensed", true, false},
      {{{"Source"}, "", 100, 0, 125}, "Source Expanded Medium", false, false},
      // A family that is narrow by name is not qualified again.
      {{{"Nimbus Sans Narrow"}, "Regular", 80, 0, 87}, "Nimbus Sans Narrow", false, false},
      {{{"Nimbus Sans Narrow"}, "Bold Oblique", 200, 110, 87}, "Nimbus Sans Narrow", true, true},
  };
  for (const Case& c : cases) {
    FontFaceName name = NameFontFace(c.traits);
    EXPECT_EQ(name.family, c.family) << c.traits.families.back() << " " << c.traits.style;
    EXPECT_EQ(name.bold, c.bold) << c.family << " " << c.traits.style;
    EXPECT_EQ(name.italic, c.italic) << c.family << " " << c.traits.style;
  }
}
