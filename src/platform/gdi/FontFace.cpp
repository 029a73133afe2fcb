/*
 * Turns a LOGFONTW into a sized cairo font with GDI-style metrics, and maps characters to glyphs,
 * advances and ABC widths. Get finds a matching font and hands it to Make, which reads the face's
 * proportions, derives the pixel size from them and reuses a live face of that size if there is
 * one. Map asks this face first, then a fallback made at the same pixel size, and remembers the
 * answer. The cache lock may be held while a face's own lock is taken, so a face's lock must never
 * be held when calling Make.
 */
#include "platform/gdi/FontFace.h"

#include <cairo-ft.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

#include "platform/gdi/FontMatch.h"

namespace {

// Windows' default when a font asks for height 0.
constexpr int kDefaultPixelSize = 12;
constexpr int kMaximumPixelSize = 2048;

// Values in font units, independent of size. The defaults stand in where the face gives no usable
// value; unitsPerEm in particular must stay above zero because Scale divides by it.
struct FaceMetrics {
  int unitsPerEm = 2048;
  int ascent = 1854;  // the Windows ascent and descent in font units: they make up a GDI cell
  int descent = 434;
  int lineGap = 0;
  int averageWidth = 0;
  int maximumWidth = 0;
  int underlinePosition = -200;
  int underlineThickness = 100;
  UINT glyphCount = 0;
};

// Unsized faces are owned here for good, while sized ones are held weakly and go away with their
// last user. An expired entry stays in the map until Make replaces it under the same key.
struct Cache {
  std::mutex mutex;
  std::map<std::tuple<std::string, int, bool>, cairo_font_face_t*> faces;
  std::map<std::tuple<std::string, int, bool, int>, std::weak_ptr<GdiFontFace>> sized;
};

// Outlives the static objects that may still hold fonts at exit.
Cache& TheCache() {
  static auto* cache = new Cache;
  return *cache;
}

// The caller must hold the cache lock, as Make does. The returned face belongs to the cache and
// must not be destroyed. Failures aren't stored, so a later request tries again.
cairo_font_face_t* FontFaceFor(const FontMatch& match) {
  Cache& cache = TheCache();
  auto key = std::make_tuple(match.file, match.index, match.embolden);
  auto found = cache.faces.find(key);
  if (found != cache.faces.end()) return found->second;
  FcPattern* pattern = FcPatternCreate();
  if (pattern == nullptr) return nullptr;
  FcPatternAddString(pattern, FC_FILE, reinterpret_cast<const FcChar8*>(match.file.c_str()));
  FcPatternAddInteger(pattern, FC_INDEX, match.index);
  if (match.embolden) FcPatternAddBool(pattern, FC_EMBOLDEN, FcTrue);
  cairo_font_face_t* face = cairo_ft_font_face_create_for_pattern(pattern);
  FcPatternDestroy(pattern);
  // cairo reports failure through an object in an error state instead of a null pointer, so the
  // status has to be checked before the face is cached.
  if (cairo_font_face_status(face) != CAIRO_STATUS_SUCCESS) {
    cairo_font_face_destroy(face);
    return nullptr;
  }
  cache.faces[key] = face;  // faces live as long as the process: few, and shared by every size
  return face;
}

// The size matrix makes one em `pixelSize` pixels. The caller owns the result, which is null on
// failure.
cairo_scaled_font_t* ScaledFont(cairo_font_face_t* face, int pixelSize) {
  cairo_matrix_t size;
  cairo_matrix_t identity;
  cairo_matrix_init_scale(&size, pixelSize, pixelSize);
  cairo_matrix_init_identity(&identity);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
  // GDI advances are whole pixels.
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
  cairo_scaled_font_t* scaled = cairo_scaled_font_create(face, &size, &identity, options);
  cairo_font_options_destroy(options);
  if (cairo_scaled_font_status(scaled) != CAIRO_STATUS_SUCCESS) {
    cairo_scaled_font_destroy(scaled);
    return nullptr;
  }
  return scaled;
}

// The scaled font is needed only as the way to its FreeType face; the numbers read are design
// units, so the size it was made at doesn't matter.
bool ReadMetrics(cairo_scaled_font_t* scaled, FaceMetrics* metrics) {
  FT_Face face = cairo_ft_scaled_font_lock_face(scaled);
  if (face == nullptr) return false;
  if (face->units_per_EM > 0) metrics->unitsPerEm = face->units_per_EM;
  metrics->ascent = face->ascender;
  // FreeType gives the descender as negative below the baseline; here it's a positive distance.
  metrics->descent = -face->descender;
  // With height 2355, ascender 1854 and descender -434, the gap is 2355 - 2288 = 67.
  metrics->lineGap = std::max(0, face->height - (face->ascender - face->descender));
  metrics->maximumWidth = static_cast<int>(face->bbox.xMax - face->bbox.xMin);
  metrics->underlinePosition = face->underline_position;
  metrics->underlineThickness = face->underline_thickness;
  metrics->glyphCount = static_cast<UINT>(std::max<FT_Long>(0, face->num_glyphs));
  auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  // FreeType uses version 0xFFFF to mark a font without an OS/2 table.
  if (os2 != nullptr && os2->version != 0xFFFF) {
    // If both Windows values are zero, the ascender and descender read above stay in use.
    if (os2->usWinAscent + os2->usWinDescent > 0) {
      int hheaSpan = face->height;
      metrics->ascent = os2->usWinAscent;
      metrics->descent = os2->usWinDescent;
      metrics->lineGap = std::max(0, hheaSpan - (metrics->ascent + metrics->descent));
    }
    metrics->averageWidth = os2->xAvgCharWidth;
  }
  // The face stays locked until this call, so any new early return above needs to unlock it too.
  cairo_ft_scaled_font_unlock_face(scaled);
  return true;
}

// Rounds to the nearest pixel; working in double keeps the product from overflowing an int.
int Scale(int units, int pixelSize, int unitsPerEm) {
  return static_cast<int>(std::lround(static_cast<double>(units) * pixelSize / unitsPerEm));
}

}  // namespace

std::shared_ptr<GdiFontFace> GdiFontFace::Get(const LOGFONTW& log) {
  WCHAR name[LF_FACESIZE + 1] = {};
  std::copy(log.lfFaceName, log.lfFaceName + LF_FACESIZE, name);  // a face name without its zero stays bounded
  FontMatch match;
  if (!MatchFont(name, log.lfWeight, log.lfItalic != 0, &match)) return nullptr;
  return Make(match, log, 0);
}

// A requestedSize above zero overrides the height in `log`; Map uses it so that a fallback matches
// the size of the face that asked. Returns null when the font can't be opened or measured.
std::shared_ptr<GdiFontFace> GdiFontFace::Make(const FontMatch& match, const LOGFONTW& log, int requestedSize) {
  Cache& cache = TheCache();
  std::lock_guard lock(cache.mutex);
  cairo_font_face_t* face = FontFaceFor(match);
  if (face == nullptr) return nullptr;

  // The face's own proportions turn a cell height into a character height.
  FaceMetrics units;
  cairo_scaled_font_t* probe = ScaledFont(face, kDefaultPixelSize);
  if (probe == nullptr) return nullptr;
  bool read = ReadMetrics(probe, &units);
  cairo_scaled_font_destroy(probe);
  if (!read) return nullptr;

  double height = std::fabs(static_cast<double>(log.lfHeight));
  int pixelSize = kDefaultPixelSize;
  if (requestedSize > 0) {
    pixelSize = requestedSize;
  } else if (log.lfHeight < 0) {
    // A negative height is the character height itself, so -14 gives 14 pixels.
    pixelSize = static_cast<int>(std::lround(height));
  } else if (log.lfHeight > 0) {
    // A positive height is that of the whole cell. With 2048 units per em, ascent 1854 and descent
    // 434, a height of 16 gives 16 * 2048 / 2288, or 14 pixels. Scaled back, the ascent is 13 and
    // the descent 3, again 16 in total, with an internal leading of 2.
    pixelSize = static_cast<int>(std::lround(height * units.unitsPerEm / std::max(1, units.ascent + units.descent)));
  }
  pixelSize = std::clamp(pixelSize, 1, kMaximumPixelSize);

  // Keyed by the final pixel size, so different requested heights that round to the same size meet
  // in one entry.
  auto key = std::make_tuple(match.file, match.index, match.embolden, pixelSize);
  if (std::shared_ptr<GdiFontFace> existing = cache.sized[key].lock()) return existing;

  std::shared_ptr<GdiFontFace> sized(new GdiFontFace());
  sized->scaled_ = ScaledFont(face, pixelSize);
  if (sized->scaled_ == nullptr) return nullptr;
  sized->pixelSize_ = pixelSize;
  // Must be set before MapOwn is called below, because Advance returns 0 for glyphs at or above
  // this count.
  sized->glyphCount_ = units.glyphCount;
  sized->log_ = log;

  int em = units.unitsPerEm;
  TEXTMETRICW& tm = sized->metrics_;
  tm.tmAscent = Scale(units.ascent, pixelSize, em);
  tm.tmDescent = Scale(units.descent, pixelSize, em);
  tm.tmHeight = tm.tmAscent + tm.tmDescent;
  tm.tmInternalLeading = std::max(0, tm.tmHeight - pixelSize);
  tm.tmExternalLeading = Scale(units.lineGap, pixelSize, em);
  tm.tmMaxCharWidth = Scale(units.maximumWidth, pixelSize, em);
  tm.tmWeight = log.lfWeight > 0 ? log.lfWeight : FW_NORMAL;
  tm.tmDigitizedAspectX = 96;
  tm.tmDigitizedAspectY = 96;
  tm.tmFirstChar = 0x20;
  tm.tmLastChar = 0xFFFC;
  tm.tmDefaultChar = 0x1F;
  tm.tmBreakChar = 0x20;
  tm.tmItalic = log.lfItalic != 0 ? 1 : 0;
  tm.tmUnderlined = log.lfUnderline != 0 ? 1 : 0;
  tm.tmStruckOut = log.lfStrikeOut != 0 ? 1 : 0;
  tm.tmPitchAndFamily = 0x07;  // variable pitch, vector, TrueType
  tm.tmCharSet = 0;
  // The position is negative below the baseline, so it is negated; at small sizes both values are
  // kept to at least one pixel so the line stays visible.
  sized->underlineOffset_ = std::max(1, Scale(-units.underlinePosition, pixelSize, em));
  sized->lineThickness_ = std::max(1, Scale(units.underlineThickness, pixelSize, em));
  int average = units.averageWidth > 0 ? Scale(units.averageWidth, pixelSize, em) : 0;
  // Without a usable average in the font, the advance of a lowercase x takes its place.
  if (average <= 0) average = sized->MapOwn(U'x').advance;
  tm.tmAveCharWidth = average;
  cache.sized[key] = sized;
  return sized;
}

GdiFontFace::~GdiFontFace() {
  if (scaled_ != nullptr) cairo_scaled_font_destroy(scaled_);
}

// Glyph index 0 means the face lacks the character. The result names the face its index belongs
// to, which may be a fallback; an index means nothing in another face.
GdiFontFace::Glyph GdiFontFace::Map(char32_t character) {
  Glyph glyph = MapOwn(character);
  // Control characters have no glyph anywhere.
  if (glyph.index != 0 || character < 0x20 || (character >= 0x7F && character < 0xA0)) return glyph;
  {
    std::lock_guard lock(mutex_);
    auto found = others_.find(character | 0x80000000u);
    if (found != others_.end()) return found->second;
  }
  FontMatch match;
  std::shared_ptr<GdiFontFace> fallback;
  // No lock of this face is held here: Make takes the cache lock and may then lock a face through
  // MapOwn, so the opposite order could deadlock.
  if (MatchFallbackFont(character, log_.lfWeight, log_.lfItalic != 0, &match)) fallback = Make(match, log_, pixelSize_);
  Glyph other = fallback != nullptr && fallback.get() != this ? fallback->MapOwn(character) : Glyph{};
  // With no better font found, this face's own missing glyph is stored, which spares repeating the
  // search for that character.
  if (other.index == 0) other = glyph;
  std::lock_guard lock(mutex_);
  if (other.face != this && fallback != nullptr &&
      std::find(fallbacks_.begin(), fallbacks_.end(), fallback) == fallbacks_.end()) {
    // The stored glyph points to the fallback without owning it, and the cache holds only a weak
    // reference, so this list keeps it alive. Another thread may have added it meanwhile, hence
    // the search first.
    fallbacks_.push_back(fallback);
  }
  // Kept apart from this face's own mapping by the high bit, which no code point has.
  others_[character | 0x80000000u] = other;
  return other;
}

// Looks only in this face and caches misses too. Characters below 256 use a flat array, the rest
// the map. The lock is dropped during the lookup, so two threads may both compute a glyph, but
// they store the same result.
GdiFontFace::Glyph GdiFontFace::MapOwn(char32_t character) {
  {
    std::lock_guard lock(mutex_);
    if (character < 256 && latinKnown_[character]) return latin_[character];
    if (character >= 256) {
      auto found = others_.find(character);
      if (found != others_.end()) return found->second;
    }
  }
  Glyph glyph;
  FT_Face face = cairo_ft_scaled_font_lock_face(scaled_);
  if (face != nullptr) {
    glyph.index = FT_Get_Char_Index(face, character);
    cairo_ft_scaled_font_unlock_face(scaled_);
  }
  // Advance takes the same lock, so it has to be called before the lock is taken again.
  glyph.advance = Advance(glyph.index);
  glyph.face = this;
  std::lock_guard lock(mutex_);
  if (character < 256) {
    latin_[character] = glyph;
    latinKnown_[character] = true;
  } else {
    others_[character] = glyph;
  }
  return glyph;
}

int GdiFontFace::Advance(UINT glyph) {
  // cairo puts a font in a lasting error state when asked for a glyph the face lacks.
  if (glyph >= glyphCount_) return 0;
  {
    std::lock_guard lock(mutex_);
    auto found = advances_.find(glyph);
    if (found != advances_.end()) return found->second;
  }
  cairo_glyph_t one{glyph, 0, 0};
  cairo_text_extents_t extents;
  cairo_scaled_font_glyph_extents(scaled_, &one, 1, &extents);
  int advance = static_cast<int>(std::lround(extents.x_advance));
  std::lock_guard lock(mutex_);
  advances_[glyph] = advance;
  return advance;
}

// The three widths add up to the advance. With advance 10, bearing 0.6 and ink width 8.2, the ink
// covers 0 to 9, giving A 0, B 9 and C 1. C turns negative when ink reaches past the advance.
ABC GdiFontFace::Widths(UINT glyph) {
  if (glyph >= glyphCount_) return ABC{0, 0, 0};
  cairo_glyph_t one{glyph, 0, 0};
  cairo_text_extents_t extents;
  cairo_scaled_font_glyph_extents(scaled_, &one, 1, &extents);
  int advance = Advance(glyph);
  ABC widths{0, 0, advance};
  // A glyph without ink, such as a space, keeps A and B at 0 and puts the whole advance in C.
  if (extents.width > 0) {
    int left = static_cast<int>(std::floor(extents.x_bearing));
    int right = static_cast<int>(std::ceil(extents.x_bearing + extents.width));
    widths.abcA = left;
    widths.abcB = static_cast<UINT>(right - left);
    widths.abcC = advance - right;
  }
  return widths;
}
