// Every installed TrueType face read by the reader and by FreeType, unscaled and unhinted:
// the same glyphs, contours and points. FreeType keeps outlines in whole font units, so a
// scaled component's points may lie a fraction of a unit from the exact ones kept here.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_FONT_FORMATS_H

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "library/core/String.h"
#include "library/image/fonts/GlyphOutline.h"
#include "library/image/fonts/TrueTypeFont.h"

using namespace QEL;

namespace {

// Less than this: FreeType rounds each scaled point to a whole unit, and an implied
// midpoint of two rounded points moves by as much again at most.
constexpr double kUnit = 1.0;

std::vector<std::string> InstalledFontFiles() {
  std::vector<std::string> files;
  std::error_code error;
  for (std::filesystem::recursive_directory_iterator it("/usr/share/fonts", error), end; !error && it != end;
       it.increment(error)) {
    const std::string extension = it->path().extension().string();
    if (extension == ".ttf" || extension == ".ttc") files.push_back(it->path().string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// FreeType's contour as the reader gives its own: implied on-curve midpoints inserted.
GlyphContour ReferenceContour(const FT_Outline& outline, int first, int last) {
  GlyphContour contour;
  contour.SetPointCount(last - first + 1);
  for (int p = first; p <= last; ++p) {
    contour[p - first].x = static_cast<double>(outline.points[p].x);
    contour[p - first].y = static_cast<double>(outline.points[p].y);
    contour[p - first].onCurve = FT_CURVE_TAG(outline.tags[p]) == FT_CURVE_TAG_ON;
  }
  contour.InsertImpliedPoints();
  return contour;
}

// How far the glyph's points lie from FreeType's; infinity when the contours differ.
double Deviation(const GlyphOutline& ours, const FT_Outline& outline) {
  if (ours.GetContourCount() != outline.n_contours) return INFINITY;
  double worst = 0.0;
  for (int c = 0, first = 0; c < outline.n_contours; first = outline.contours[c] + 1, ++c) {
    const GlyphContour reference = ReferenceContour(outline, first, outline.contours[c]);
    const GlyphContour& contour = ours[c];
    if (contour.GetPointCount() != reference.GetPointCount()) return INFINITY;
    for (int p = 0; p < contour.GetPointCount(); ++p) {
      if (contour[p].onCurve != reference[p].onCurve) return INFINITY;
      worst = std::max({worst, std::fabs(contour[p].x - reference[p].x), std::fabs(contour[p].y - reference[p].y)});
    }
  }
  return worst;
}

}  // namespace

TEST(InstalledFaces, ReadAsFreeTypeReadsThem) {
  FT_Library library;
  ASSERT_EQ(FT_Init_FreeType(&library), 0);
  int faces = 0, glyphs = 0, mapDifferences = 0, outlineDifferences = 0;
  for (const std::string& path : InstalledFontFiles()) {
    const String name = String::FromUtf8(path.c_str());
    for (int index = 0;; ++index) {
      FT_Face face;
      if (FT_New_Face(library, path.c_str(), index, &face)) break;
      const bool trueType = FT_IS_SFNT(face) && std::string(FT_Get_Font_Format(face)) == "TrueType";
      std::unique_ptr<TrueTypeFont> font;
      if (trueType) {
        font.reset(TrueTypeFont::LoadCollectionFace(name, index));
        if (!font && index == 0) {
          font = std::make_unique<TrueTypeFont>();
          if (!font->LoadFile(name)) font.reset();
        }
      }
      if (trueType) {
        EXPECT_NE(font, nullptr) << path << " face " << index << " was not read";
      }
      if (font) {
        ++faces;
        EXPECT_EQ(font->GetGlyphCount(), face->num_glyphs) << path;
        for (FT_ULong unit = 0; unit < 0x10000; ++unit) {
          if (font->GetGlyphIndex(static_cast<std::int32_t>(unit)) != FT_Get_Char_Index(face, unit) &&
              ++mapDifferences <= 5)
            ADD_FAILURE() << path << ": U+" << std::hex << unit << " maps to another glyph";
        }
        for (int g = 0; g < face->num_glyphs; ++g) {
          if (FT_Load_Glyph(face, static_cast<FT_UInt>(g), FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP)) continue;
          ++glyphs;
          const double deviation = Deviation(*font->GetGlyph(g), face->glyph->outline);
          if (deviation >= kUnit && ++outlineDifferences <= 5)
            ADD_FAILURE() << path << ": glyph " << g << " lies " << deviation << " units from FreeType's";
        }
      }
      FT_Done_Face(face);
    }
  }
  FT_Done_FreeType(library);
  EXPECT_EQ(mapDifferences, 0);
  EXPECT_EQ(outlineDifferences, 0) << "of " << glyphs << " glyphs in " << faces << " faces";
  if (faces == 0) GTEST_SKIP() << "no TrueType fonts are installed";
}
