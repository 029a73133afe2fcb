#pragma once
// A matched font file at one pixel size: its GDI metrics, its glyphs and their integer advances, and the
// cairo font that draws them. Shared by every HFONT that asks for the same face and size.
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/gdi/Gdi.h"

struct _cairo_scaled_font;
struct FontMatch;

class GdiFontFace {
 public:
  struct Glyph {
    UINT index = 0;
    int advance = 0;
    GdiFontFace* face = nullptr;  // this face, or the installed one that has the character
  };

  // Null when no font file can be found or loaded.
  static std::shared_ptr<GdiFontFace> Get(const LOGFONTW& log);
  ~GdiFontFace();
  GdiFontFace(const GdiFontFace&) = delete;
  GdiFontFace& operator=(const GdiFontFace&) = delete;

  // The glyph for a code point: this face's, else one of another installed font at the same size that
  // has it, else this face's missing-glyph box (glyph 0).
  Glyph Map(char32_t character);
  // 0 for a glyph index the face does not have.
  int Advance(UINT glyph);
  // Ink extents of one glyph as GDI's A, B and C spaces; all 0 for a glyph the face does not have.
  ABC Widths(UINT glyph);

  _cairo_scaled_font* scaled() const { return scaled_; }
  const TEXTMETRICW& metrics() const { return metrics_; }
  int pixelSize() const { return pixelSize_; }
  // Below the baseline, in pixels.
  int underlineOffset() const { return underlineOffset_; }
  int lineThickness() const { return lineThickness_; }

 private:
  GdiFontFace() = default;
  // pixelSize 0: the size the font's height asks for.
  static std::shared_ptr<GdiFontFace> Make(const FontMatch& match, const LOGFONTW& log, int pixelSize);
  Glyph MapOwn(char32_t character);

  LOGFONTW log_{};

  _cairo_scaled_font* scaled_ = nullptr;
  TEXTMETRICW metrics_{};
  int pixelSize_ = 0;
  UINT glyphCount_ = 0;
  int underlineOffset_ = 1;
  int lineThickness_ = 1;
  std::mutex mutex_;
  Glyph latin_[256]{};
  bool latinKnown_[256]{};
  std::unordered_map<char32_t, Glyph> others_;
  std::unordered_map<UINT, int> advances_;
  std::vector<std::shared_ptr<GdiFontFace>> fallbacks_;
};
