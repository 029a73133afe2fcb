/*
 * Turns styled UTF-16 text into positioned glyphs and draws them into a 32-bit pixel buffer. Lay
 * gets a FreeType face from FindFace, measures and wraps the text, and leaves glyph indices with
 * pen positions; Bounds and Render work from that result, so Lay has to succeed first. Faces live
 * in one process-wide cache shared by all layouts, which keep a borrowed pointer. Lay and Render
 * hold the face lock throughout, because both change the face's size and its single glyph slot.
 */
#include "platform/d3d11/TextEngine.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <tuple>

namespace D3D11Layer {

namespace {

// FreeType faces are not thread-safe: one lock for the library and every face it opened.
std::mutex& FaceLock() {
  static std::mutex lock;
  return lock;
}

FT_Library Library() {
  // The initialiser runs once, so a failed FreeType start stays null for the whole process and
  // FindFace then finds nothing.
  static FT_Library library = [] {
    FT_Library l = nullptr;
    return FT_Init_FreeType(&l) == 0 ? l : nullptr;
  }();
  return library;
}

// Rounds a weight down to a step fontconfig names: 650 becomes demibold, anything under 300 thin.
int FontconfigWeight(int weight) {
  if (weight >= 800) return FC_WEIGHT_HEAVY;
  if (weight >= 700) return FC_WEIGHT_BOLD;
  if (weight >= 600) return FC_WEIGHT_DEMIBOLD;
  if (weight >= 500) return FC_WEIGHT_MEDIUM;
  if (weight >= 400) return FC_WEIGHT_REGULAR;
  if (weight >= 300) return FC_WEIGHT_LIGHT;
  return FC_WEIGHT_THIN;
}

// The face fontconfig picks for a family, weight and slant; null when nothing loads.
FT_Face FindFace(const TextStyle& style) {
  // Call with FaceLock held, as the map has no lock of its own. The key uses the rounded weight,
  // so 400 and 450 share a face.
  static std::map<std::tuple<std::string, int, bool>, FT_Face> faces;
  const auto key = std::make_tuple(style.family, FontconfigWeight(style.weight), style.italic);
  auto it = faces.find(key);
  if (it != faces.end()) return it->second;
  FT_Face face = nullptr;
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(style.family.c_str()));
  FcPatternAddInteger(pattern, FC_WEIGHT, std::get<1>(key));
  FcPatternAddInteger(pattern, FC_SLANT, style.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcChar8* file = nullptr;
  int index = 0;
  if (match && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && Library()) {
    FcPatternGetInteger(match, FC_INDEX, 0, &index);
    // `file` points into `match`, so the pattern may be destroyed only after FreeType has opened
    // the path.
    if (FT_New_Face(Library(), reinterpret_cast<const char*>(file), index, &face) != 0) face = nullptr;
  }
  if (match) FcPatternDestroy(match);
  FcPatternDestroy(pattern);
  if (face) faces.emplace(key, face);
  return face;
}

std::u32string CodePoints(const std::u16string& text) {
  std::u32string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
      // Joins a surrogate pair: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The
      // extra ++i skips the low half.
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c < 0xE000) {
      // An unpaired surrogate becomes the replacement character.
      c = 0xFFFD;
    }
    out += c;
  }
  return out;
}

}  // namespace

bool TextLayoutData::Lay(const std::u16string& text, const TextStyle& style, float maxWidth, float maxHeight) {
  std::lock_guard<std::mutex> guard(FaceLock());
  FT_Face face = FindFace(style);
  if (!face) return false;
  const FT_UInt pixels = static_cast<FT_UInt>(std::max(1.0f, std::round(style.size)));
  if (FT_Set_Pixel_Sizes(face, 0, pixels) != 0) return false;
  face_ = face;
  style_ = style;
  maxWidth_ = maxWidth;
  maxHeight_ = maxHeight;
  glyphs.clear();

  struct Laid {
    UINT index;
    float x;
    float advance;
    bool space;
  };
  // Measures to the last visible glyph, so spaces left at a wrap don't push centred or trailing
  // lines sideways.
  auto inkWidth = [](const std::vector<Laid>& line) {
    float w = 0;
    for (const Laid& g : line)
      if (!g.space) w = std::max(w, g.x + g.advance);
    return w;
  };
  // One line exists from the start, so empty text still has the height of a line.
  std::vector<std::vector<Laid>> laidLines(1);
  std::vector<float> lineWidths(1, 0.0f);
  const std::u32string points = CodePoints(text);
  float pen = 0;
  FT_UInt previous = 0;
  std::size_t wordStart = 0;  // index into the current line where the current word began
  for (std::size_t i = 0; i < points.size(); ++i) {
    const char32_t c = points[i];
    // Drops the CR of a CR LF pair, which would otherwise break the line twice.
    if (c == U'\r' && i + 1 < points.size() && points[i + 1] == U'\n') continue;
    if (c == U'\n' || c == U'\r') {
      laidLines.emplace_back();
      lineWidths.push_back(0);
      pen = 0;
      previous = 0;
      wordStart = 0;
      continue;
    }
    const FT_UInt index = FT_Get_Char_Index(face, c);
    if (previous && index && FT_HAS_KERNING(face)) {
      FT_Vector kerning;
      // FreeType counts in 64ths of a pixel: a kerning of -32 moves the pen back by half a pixel.
      if (FT_Get_Kerning(face, previous, index, FT_KERNING_DEFAULT, &kerning) == 0) pen += kerning.x / 64.0f;
    }
    if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) != 0) continue;
    const float advance = face->glyph->advance.x / 64.0f;
    const bool space = c == U' ' || c == U'\t';
    auto& line = laidLines.back();
    // Stays 0 until the line has a space, so a first word wider than the box runs over its edge
    // instead of being split.
    if (space) wordStart = line.size() + 1;
    // Wrap before a word that would cross the box, moving the whole word when the line has more.
    if (!space && pen + advance > maxWidth && !line.empty() && wordStart > 0 && wordStart <= line.size()) {
      // With 10-pixel advances and a 50-pixel box, "aaa bbb" overflows at the second b (50 + 10).
      // wordStart is 4, so the first b moves from x 40 to 0 on a new line, the pen drops from 50
      // to 10 and the second b follows there. If the overflowing glyph itself starts the word,
      // `word` is empty and the shift is the whole pen.
      std::vector<Laid> word(line.begin() + static_cast<std::ptrdiff_t>(wordStart), line.end());
      line.resize(wordStart);
      lineWidths.back() = inkWidth(line);
      const float shift = word.empty() ? pen : word.front().x;
      laidLines.emplace_back();
      for (Laid& g : word) {
        g.x -= shift;
        laidLines.back().push_back(g);
      }
      lineWidths.push_back(inkWidth(laidLines.back()));
      pen -= shift;
      wordStart = 0;
    }
    laidLines.back().push_back({index, pen, advance, space});
    pen += advance;
    if (!space) lineWidths.back() = pen;
    previous = index;
  }

  const float lineHeight = face->size->metrics.height / 64.0f;
  const float ascender = face->size->metrics.ascender / 64.0f;
  lines = static_cast<UINT>(laidLines.size());
  height = lineHeight * static_cast<float>(lines);
  width = 0;
  for (float w : lineWidths) width = std::max(width, w);
  float top = 0;
  // Text 40 high in a box of 100 starts at 30 when centred and at 60 when far; text taller than
  // the box gets a negative top.
  if (style.paragraph == 2) top = (maxHeight - height) / 2;       // centre
  else if (style.paragraph == 1) top = maxHeight - height;        // far
  for (UINT l = 0; l < lines; ++l) {
    float left = 0;
    if (style.alignment == 2) left = (maxWidth - lineWidths[l]) / 2;   // centre
    else if (style.alignment == 1) left = maxWidth - lineWidths[l];    // trailing
    const float baseline = top + lineHeight * static_cast<float>(l) + ascender;
    for (const Laid& g : laidLines[l])
      if (!g.space) glyphs.push_back({g.index, left + g.x, baseline});
  }
  return true;
}

TextLayoutData::Box TextLayoutData::Bounds() const {
  if (glyphs.empty()) return {0, 0, 0, 0};
  // Glyph positions are pen points, not ink edges, so the box grows by a margin on each side: 20
  // pixels at size 12.
  const float margin = style_.size * 1.5f + 2;
  float left = glyphs.front().x, right = left, top = glyphs.front().y, bottom = top;
  for (const Glyph& g : glyphs) {
    left = std::min(left, g.x);
    right = std::max(right, g.x);
    top = std::min(top, g.y);
    bottom = std::max(bottom, g.y);
  }
  return {static_cast<int>(std::floor(left - margin)), static_cast<int>(std::floor(top - margin)),
          static_cast<int>(std::ceil(right + margin)), static_cast<int>(std::ceil(bottom + margin))};
}

void TextLayoutData::Render(BYTE* pixels, UINT pitch, int regionX, int regionY, int width, int height, float originX,
                            float originY, const float colour[4], bool bgra, bool aliased) const {
  std::lock_guard<std::mutex> guard(FaceLock());
  auto* face = static_cast<FT_Face>(face_);
  if (!face) return;
  // The face is shared, and another layout may have set a different size since Lay.
  FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(std::max(1.0f, std::round(style_.size))));
  const float clamped[4] = {std::clamp(colour[0], 0.0f, 1.0f), std::clamp(colour[1], 0.0f, 1.0f),
                            std::clamp(colour[2], 0.0f, 1.0f), std::clamp(colour[3], 0.0f, 1.0f)};
  const int red = bgra ? 2 : 0, blue = bgra ? 0 : 2;
  for (const Glyph& g : glyphs) {
    if (FT_Load_Glyph(face, g.index, FT_LOAD_RENDER | (aliased ? FT_LOAD_TARGET_MONO : FT_LOAD_TARGET_NORMAL)) != 0)
      continue;
    const FT_Bitmap& bitmap = face->glyph->bitmap;
    // Layout positions are fractional but bitmaps land on whole pixels. bitmap_top counts upwards
    // from the baseline, hence the subtraction below.
    const int x0 = static_cast<int>(std::lround(originX + g.x)) + face->glyph->bitmap_left - regionX;
    const int y0 = static_cast<int>(std::lround(originY + g.y)) - face->glyph->bitmap_top - regionY;
    for (unsigned row = 0; row < bitmap.rows; ++row) {
      const int y = y0 + static_cast<int>(row);
      if (y < 0 || y >= height) continue;
      const unsigned char* source = bitmap.buffer + static_cast<std::ptrdiff_t>(row) * bitmap.pitch;
      for (unsigned column = 0; column < bitmap.width; ++column) {
        const int x = x0 + static_cast<int>(column);
        if (x < 0 || x >= width) continue;
        // Mono bitmaps pack eight pixels a byte, leftmost in the high bit: column 10 is byte 1
        // shifted right by 5.
        const float coverage = bitmap.pixel_mode == FT_PIXEL_MODE_MONO
                                   ? ((source[column >> 3] >> (7 - (column & 7))) & 1 ? 1.0f : 0.0f)
                                   : source[column] / 255.0f;
        const float a = coverage * clamped[3];
        if (a <= 0) continue;
        BYTE* p = pixels + static_cast<std::size_t>(y) * pitch + static_cast<std::size_t>(x) * 4;
        // Source-over with premultiplied colour: half-transparent red on opaque white gives red
        // 127.5 + 127.5 = 255, green 128 and alpha 255.
        const float src[3] = {clamped[0] * a, clamped[1] * a, clamped[2] * a};
        const int channel[3] = {red, 1, blue};
        for (int c = 0; c < 3; ++c)
          p[channel[c]] = static_cast<BYTE>(std::lround(src[c] * 255 + p[channel[c]] * (1 - a)));
        p[3] = static_cast<BYTE>(std::lround(a * 255 + p[3] * (1 - a)));
      }
    }
  }
}

}  // namespace D3D11Layer
