/*
 * Measures and draws UTF-16 text with the font selected in a DC. Resolve finds the DC, its font
 * and the face, and LayOut turns a string into glyphs and running offsets. Measuring and drawing
 * share those offsets, so a measured width matches what DrawRun puts on the surface. DrawTextW
 * adds prefix handling, line splitting and alignment before it hands each line to DrawRun.
 * GetTextMetricsW and GetCharABCWidthsI need no layout and ask the face directly.
 */
#include <cairo.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/FontFace.h"

namespace {

// Glyphs and advances of a text, one entry per UTF-16 unit: the second unit of a surrogate pair has no
// glyph of its own and no width.
struct Layout {
  std::vector<UINT> glyphs;
  std::vector<GdiFontFace*> faces;  // the face each glyph is drawn with
  std::vector<int> advances;
  std::vector<int> offsets;  // offsets[i]: where unit i starts; offsets[size]: the whole width

  // Valid for from <= to <= size; the extra last offset lets `to` be the end of the text.
  int Width(std::size_t from, std::size_t to) const { return offsets[to] - offsets[from]; }
};

constexpr UINT kNoGlyph = 0xFFFFFFFFu;

// Builds the offsets as a running sum, so the width of a range is one subtraction. Advances 8, 7
// and 9 give offsets 0, 8, 15, 24.
Layout LayOut(GdiFontFace* face, const WCHAR* text, std::size_t count) {
  Layout layout;
  layout.glyphs.resize(count, kNoGlyph);
  layout.faces.resize(count, face);
  layout.advances.resize(count, 0);
  layout.offsets.resize(count + 1, 0);
  for (std::size_t i = 0; i < count; ++i) {
    char32_t character = text[i];
    // The bound on i + 1 comes before the read of the next unit. A surrogate without its partner
    // is mapped as it stands.
    bool pair = character >= 0xD800 && character < 0xDC00 && i + 1 < count && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000;
    // D83D DE00 becomes 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    if (pair) character = 0x10000 + ((character - 0xD800) << 10) + (text[i + 1] - 0xDC00);
    GdiFontFace::Glyph glyph = face->Map(character);
    layout.glyphs[i] = glyph.index;
    // The face that supplied the glyph is kept with it, since a glyph index means something only
    // in its own font.
    layout.faces[i] = glyph.face != nullptr ? glyph.face : face;
    layout.advances[i] = glyph.advance;
    layout.offsets[i + 1] = layout.offsets[i] + glyph.advance;
    if (pair) {
      ++i;
      // The second unit starts and ends where the pair ends. Left at its initial 0, this offset
      // would restart the sum for the text that follows.
      layout.offsets[i + 1] = layout.offsets[i];
    }
  }
  return layout;
}

// What Resolve finds for a DC. The pointers are borrowed; nothing here frees them.
struct TextTarget {
  GdiDC* context;
  GdiFont* font;
  GdiFontFace* face;
};

// The fields may be used only after a true result; on false some of them can be unset or null.
bool Resolve(HDC dc, TextTarget* target) {
  target->context = FindGdi<GdiDC>(dc);
  if (target->context == nullptr) return false;
  target->font = target->context->state.font;
  target->face = target->font->Face();
  return target->face != nullptr;
}

// A negative count means the text ends at its null terminator; null text has length 0 whatever the
// count.
std::size_t Length(LPCWSTR text, int count) {
  if (text == nullptr) return 0;
  if (count >= 0) return static_cast<std::size_t>(count);
  return std::char_traits<char16_t>::length(text);
}

// `bounds` (device coordinates, may be null) limits the fill further than the DC's clip.
void FillDevice(GdiDC* context, RECT area, const RECT* bounds, COLORREF color) {
  if (bounds != nullptr) {
    area = RECT{std::max(area.left, bounds->left), std::max(area.top, bounds->top), std::min(area.right, bounds->right),
                std::min(area.bottom, bounds->bottom)};
  }
  // Clipping to bounds can leave nothing, for example an area from 0 to 10 against bounds from 20
  // to 60, which gives left 20 and right 10.
  if (area.left >= area.right || area.top >= area.bottom) return;
  HBRUSH brush = CreateSolidBrush(color);
  FillRect(reinterpret_cast<HDC>(context), &area, brush);
  DeleteObject(brush);
}

// Draws units [from, to) of a laid-out text with its cell's top-left at (x, y), in device coordinates;
// `marked` is the unit a prefix underlines, if any; nothing leaves `bounds` when it is given.
void DrawRun(const TextTarget& target, const Layout& layout, std::size_t from, std::size_t to, int x, int y,
             std::size_t marked, const RECT* bounds) {
  GdiDC* context = target.context;
  const TEXTMETRICW& metrics = target.face->metrics();
  int width = layout.Width(from, to);
  // The background goes first, or it would cover the glyphs. It spans the full cell height, not
  // just the ink.
  if (context->state.backgroundMode == OPAQUE && width > 0) {
    FillDevice(context, RECT{x, y, x + width, y + metrics.tmHeight}, bounds, context->state.background);
  }
  COLORREF color = context->state.text;
  // An empty run, such as a blank line, needs no cairo context.
  cairo_t* cr = to > from ? context->Cairo() : nullptr;
  if (cr != nullptr) {
    // The save and restore pair keeps the clip, colour and font set here from reaching later
    // drawing.
    cairo_save(cr);
    if (bounds != nullptr) {
      cairo_rectangle(cr, bounds->left, bounds->top, bounds->right - bounds->left, bounds->bottom - bounds->top);
      cairo_clip(cr);
    }
    cairo_set_source_rgb(cr, GetRValue(color) / 255.0, GetGValue(color) / 255.0, GetBValue(color) / 255.0);
    // One run of glyphs per face: characters the font lacks come from another font, on the same baseline.
    std::vector<cairo_glyph_t> glyphs;
    glyphs.reserve(to - from);
    for (std::size_t start = from; start < to;) {
      GdiFontFace* face = layout.faces[start];
      glyphs.clear();
      std::size_t i = start;
      for (; i < to && layout.faces[i] == face; ++i) {
        if (layout.glyphs[i] == kNoGlyph) continue;
        // Positions count from the run's own start, so a wrapped line begins at x although its
        // units lie deep in the layout. The y given to cairo is the baseline, tmAscent below the
        // cell's top.
        glyphs.push_back(cairo_glyph_t{layout.glyphs[i], static_cast<double>(x + layout.Width(from, i)),
                                       static_cast<double>(y + metrics.tmAscent)});
      }
      // A run can be empty: the second unit of a pair keeps the DC font's face, so after a first
      // unit drawn from another font it forms a run without glyphs.
      if (!glyphs.empty()) {
        cairo_set_scaled_font(cr, face->scaled());
        cairo_show_glyphs(cr, glyphs.data(), static_cast<int>(glyphs.size()));
      }
      start = i;
    }
    cairo_restore(cr);
    // The pixels are read and written directly as well.
    cairo_surface_flush(context->Target()->Surface());
  }
  // Offsets count down from the baseline: y 10, ascent 12, offset 2 and thickness 1 give a line
  // from 24 to 25. The prefix mark below uses the same line.
  int lineTop = y + metrics.tmAscent + target.face->underlineOffset();
  int lineBottom = lineTop + target.face->lineThickness();
  if (target.font->log.lfUnderline != 0 && width > 0) FillDevice(context, RECT{x, lineTop, x + width, lineBottom}, bounds, color);
  if (target.font->log.lfStrikeOut != 0 && width > 0) {
    // A third of the ascent above the baseline: with y 10 and ascent 12 the line starts at 18.
    int strike = y + metrics.tmAscent - metrics.tmAscent / 3;
    FillDevice(context, RECT{x, strike, x + width, strike + target.face->lineThickness()}, bounds, color);
  }
  // npos means no mark and fails the second test. When text is split into lines, only the line
  // holding the unit draws the mark.
  if (marked >= from && marked < to) {
    int left = x + layout.Width(from, marked);
    FillDevice(context, RECT{left, lineTop, left + layout.advances[marked], lineBottom}, bounds, color);
  }
}

// A range [from, to) of units in the layout; the break characters and the spaces dropped at a wrap
// lie between ranges.
struct Line {
  std::size_t from;
  std::size_t to;
};

bool IsBreak(char16_t c) { return c == u'\r' || c == u'\n'; }

// Greedy word wrap of a paragraph: a word that does not fit on a line of its own stays whole.
void WrapParagraph(const std::u16string& text, const Layout& layout, std::size_t from, std::size_t to, int width,
                   std::vector<Line>* lines) {
  // With 10 pixels per unit and width 60, "aa bbb c" gives "aa bbb" (exactly 60 fits) and "c". An
  // empty paragraph still adds one empty line, so blank lines keep their height.
  std::size_t cursor = from;
  bool first = true;
  while (true) {
    // Only lines after a wrap lose their leading spaces; the paragraph's own indentation stays.
    if (!first) {
      while (cursor < to && text[cursor] == u' ') ++cursor;
    }
    std::size_t start = cursor;
    std::size_t end = cursor;
    while (cursor < to) {
      std::size_t word = cursor;
      while (word < to && text[word] == u' ') ++word;
      while (word < to && text[word] != u' ') ++word;
      // The test on end lets the first word in at any width. Without it an overlong word would
      // never be consumed and the loop would not end.
      if (end != start && layout.Width(start, word) > width) break;
      end = word;
      cursor = word;
    }
    lines->push_back(Line{start, end});
    first = false;
    while (cursor < to && text[cursor] == u' ') ++cursor;
    // Spaces that remain at the end of the paragraph do not open another line.
    if (cursor >= to) break;
  }
}

}  // namespace

// Draws one run without splitting lines or handling prefixes. Null text is accepted with a count
// of 0 only.
BOOL TextOutW(HDC dc, int x, int y, LPCWSTR text, int count) {
  TextTarget target;
  if (!Resolve(dc, &target) || (text == nullptr && count != 0)) return FALSE;
  std::size_t length = Length(text, count);
  Layout layout = LayOut(target.face, text, length);
  DrawRun(target, layout, 0, length, x, y, std::string::npos, nullptr);
  return TRUE;
}

int DrawTextW(HDC dc, LPCWSTR text, int count, RECT* rect, UINT format) {
  TextTarget target;
  if (!Resolve(dc, &target) || rect == nullptr || text == nullptr) return 0;
  std::size_t length = Length(text, count);

  // Prefix processing: "&&" shows one ampersand, "&x" underlines x.
  std::u16string shown;
  std::size_t marked = std::string::npos;
  for (std::size_t i = 0; i < length; ++i) {
    if ((format & DT_NOPREFIX) == 0 && text[i] == u'&') {
      if (i + 1 < length && text[i + 1] == u'&') {
        shown.push_back(u'&');
        ++i;
      } else if (i + 1 < length) {
        // The mark is an index into shown, not text, because the layout is built from shown. "A &&
        // &B" becomes "A & B" with mark 4. With several prefixes the last one wins, and a lone
        // ampersand at the end is dropped.
        marked = shown.size();
      }
      continue;
    }
    shown.push_back(text[i]);
  }
  Layout layout = LayOut(target.face, shown.data(), shown.size());

  int boxWidth = rect->right - rect->left;
  std::vector<Line> lines;
  if ((format & DT_SINGLELINE) != 0) {
    lines.push_back(Line{0, shown.size()});
  } else {
    std::size_t start = 0;
    // The loop runs one step past the last unit so that the paragraph without a closing break is
    // added too.
    for (std::size_t i = 0; i <= shown.size(); ++i) {
      if (i < shown.size() && !IsBreak(shown[i])) continue;
      if ((format & DT_WORDBREAK) != 0) {
        WrapParagraph(shown, layout, start, i, boxWidth, &lines);
      } else {
        lines.push_back(Line{start, i});
      }
      // A carriage return and line feed count as one break: "a\r\nb" gives the ranges [0, 1) and
      // [3, 4).
      if (i + 1 < shown.size() && shown[i] == u'\r' && shown[i + 1] == u'\n') ++i;
      start = i + 1;
    }
  }

  const TEXTMETRICW& metrics = target.face->metrics();
  int lineHeight = metrics.tmHeight;
  int total = lineHeight * static_cast<int>(lines.size());
  // Measures only: left and top stay, right and bottom are moved to fit. Wrapping has already used
  // the width the caller passed in.
  if ((format & DT_CALCRECT) != 0) {
    int widest = 0;
    for (const Line& line : lines) widest = std::max(widest, layout.Width(line.from, line.to));
    rect->right = rect->left + widest;
    rect->bottom = rect->top + total;
    return total;
  }

  int y = rect->top;
  if ((format & DT_SINGLELINE) != 0) {
    if ((format & DT_VCENTER) != 0) {
      // A box 40 high with a line of 16 starts the text 12 down. A line taller than the box starts
      // above its top.
      y = rect->top + (rect->bottom - rect->top - lineHeight) / 2;
    } else if ((format & DT_BOTTOM) != 0) {
      y = rect->bottom - lineHeight;
    }
  }

  const RECT* bounds = (format & DT_NOCLIP) == 0 ? rect : nullptr;
  int lineTop = y;
  for (const Line& line : lines) {
    int width = layout.Width(line.from, line.to);
    int x = rect->left;
    if ((format & DT_CENTER) != 0) {
      // Centring wins if both flags are set. A line wider than the box starts left of it and is
      // cut by bounds unless DT_NOCLIP is given.
      x = rect->left + (boxWidth - width) / 2;
    } else if ((format & DT_RIGHT) != 0) {
      x = rect->right - width;
    }
    DrawRun(target, layout, line.from, line.to, x, lineTop, marked, bounds);
    lineTop += lineHeight;
  }
  // Distance from the box's top to the last line's bottom; the centred line above gives 12 + 16 =
  // 28.
  return y - rect->top + total;
}

BOOL GetTextExtentPoint32W(HDC dc, LPCWSTR text, int count, SIZE* size) {
  TextTarget target;
  if (!Resolve(dc, &target) || size == nullptr || (text == nullptr && count != 0)) return FALSE;
  std::size_t length = Length(text, count);
  Layout layout = LayOut(target.face, text, length);
  *size = SIZE{layout.Width(0, length), target.face->metrics().tmHeight};
  return TRUE;
}

BOOL GetTextMetricsW(HDC dc, TEXTMETRICW* metrics) {
  TextTarget target;
  if (!Resolve(dc, &target) || metrics == nullptr) return FALSE;
  // Fonts that differ only in these share their face.
  const LOGFONTW& log = target.font->log;
  *metrics = target.face->metrics();
  // These overwrite what the face's metrics hold, so they must follow the copy. A weight of 0 asks
  // for the default.
  metrics->tmWeight = log.lfWeight > 0 ? log.lfWeight : FW_NORMAL;
  metrics->tmItalic = log.lfItalic != 0 ? 1 : 0;
  metrics->tmUnderlined = log.lfUnderline != 0 ? 1 : 0;
  metrics->tmStruckOut = log.lfStrikeOut != 0 ? 1 : 0;
  return TRUE;
}

BOOL GetCharABCWidthsI(HDC dc, UINT firstGlyph, UINT count, WORD* glyphs, ABC* widths) {
  TextTarget target;
  if (!Resolve(dc, &target) || widths == nullptr) return FALSE;
  // Without a glyph array the indices run on from firstGlyph: 40 with a count of 3 gives 40, 41,
  // 42.
  for (UINT i = 0; i < count; ++i) widths[i] = target.face->Widths(glyphs != nullptr ? glyphs[i] : firstGlyph + i);
  return TRUE;
}

// Fills whichever result arrays the caller supplied, one entry per UTF-16 unit. A negative count
// is refused here, not taken as null-terminated text.
DWORD GetCharacterPlacementW(HDC dc, LPCWSTR text, int count, int, GCP_RESULTSW* results, DWORD) {
  TextTarget target;
  if (!Resolve(dc, &target) || text == nullptr || count < 0) return 0;
  std::size_t length = static_cast<std::size_t>(count);
  Layout layout = LayOut(target.face, text, length);
  if (results != nullptr) {
    // The arrays hold nGlyphs entries.
    std::size_t room = std::min<std::size_t>(length, results->nGlyphs);
    for (std::size_t i = 0; i < room; ++i) {
      if (results->lpDx != nullptr) results->lpDx[i] = layout.advances[i];
      if (results->lpCaretPos != nullptr) results->lpCaretPos[i] = layout.offsets[i];
      // The second unit of a pair reports glyph 0, with an advance of 0.
      if (results->lpGlyphs != nullptr) results->lpGlyphs[i] = static_cast<WCHAR>(layout.glyphs[i] == kNoGlyph ? 0 : layout.glyphs[i]);
      if (results->lpOrder != nullptr) results->lpOrder[i] = static_cast<UINT>(i);
      if (results->lpOutString != nullptr) results->lpOutString[i] = text[i];
    }
    // nGlyphs goes in as the room in the arrays and comes back as the number of entries filled.
    results->nGlyphs = static_cast<UINT>(room);
    results->nMaxFit = static_cast<int>(room);
  }
  int width = layout.Width(0, length);
  int height = target.face->metrics().tmHeight;
  // Height is in the high word and width in the low one: 16 and 120 give 0x00100078. The width
  // covers the whole text even when the arrays held less.
  return (static_cast<DWORD>(height & 0xFFFF) << 16) | static_cast<DWORD>(width & 0xFFFF);
}
