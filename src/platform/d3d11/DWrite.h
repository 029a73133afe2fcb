/*
 * Declares the DirectWrite side of text drawing, from font choice to measured layout.
 * DWriteCreateFactory gives the factory, which makes a reusable format from a font description and
 * then a layout from a string, a format and a box. The layout can be measured with GetMetrics or
 * passed to Direct2D for drawing.
 */
#pragma once
// DirectWrite, the subset the renderer's text uses: text formats (family, weight, style, size,
// alignment) and layouts of one string in a box. Faces are found through fontconfig.
#include "platform/win32/Com.h"

enum DWRITE_FACTORY_TYPE : int { DWRITE_FACTORY_TYPE_SHARED = 0, DWRITE_FACTORY_TYPE_ISOLATED = 1 };

enum DWRITE_FONT_WEIGHT : int {
  DWRITE_FONT_WEIGHT_THIN = 100,
  DWRITE_FONT_WEIGHT_LIGHT = 300,
  DWRITE_FONT_WEIGHT_NORMAL = 400,
  DWRITE_FONT_WEIGHT_MEDIUM = 500,
  DWRITE_FONT_WEIGHT_SEMI_BOLD = 600,
  DWRITE_FONT_WEIGHT_BOLD = 700,
  DWRITE_FONT_WEIGHT_BLACK = 900,
};

enum DWRITE_FONT_STYLE : int { DWRITE_FONT_STYLE_NORMAL = 0, DWRITE_FONT_STYLE_OBLIQUE = 1, DWRITE_FONT_STYLE_ITALIC = 2 };

enum DWRITE_FONT_STRETCH : int { DWRITE_FONT_STRETCH_UNDEFINED = 0, DWRITE_FONT_STRETCH_NORMAL = 5 };

enum DWRITE_TEXT_ALIGNMENT : int {
  DWRITE_TEXT_ALIGNMENT_LEADING = 0,
  DWRITE_TEXT_ALIGNMENT_TRAILING = 1,
  DWRITE_TEXT_ALIGNMENT_CENTER = 2,
};

enum DWRITE_PARAGRAPH_ALIGNMENT : int {
  // NEAR is the top of the box and FAR the bottom; this is the vertical counterpart of the text
  // alignment.
  DWRITE_PARAGRAPH_ALIGNMENT_NEAR = 0,
  DWRITE_PARAGRAPH_ALIGNMENT_FAR = 1,
  DWRITE_PARAGRAPH_ALIGNMENT_CENTER = 2,
};

struct DWRITE_TEXT_METRICS {
  float left;
  float top;
  float width;
  // width leaves out trailing spaces, so use this one to place a caret or to append more text.
  float widthIncludingTrailingWhitespace;
  float height;
  float layoutWidth;
  float layoutHeight;
  UINT maxBidiReorderingDepth;
  UINT lineCount;
};

struct IDWriteFontCollection;

struct IDWriteTextFormat : IUnknown {
  virtual HRESULT SetTextAlignment(DWRITE_TEXT_ALIGNMENT alignment) = 0;
  virtual HRESULT SetParagraphAlignment(DWRITE_PARAGRAPH_ALIGNMENT alignment) = 0;
  virtual DWRITE_TEXT_ALIGNMENT GetTextAlignment() = 0;
  virtual DWRITE_PARAGRAPH_ALIGNMENT GetParagraphAlignment() = 0;
  virtual float GetFontSize() = 0;
  virtual DWRITE_FONT_WEIGHT GetFontWeight() = 0;
  virtual DWRITE_FONT_STYLE GetFontStyle() = 0;
};

// Being a format itself, a layout can have its alignment changed without affecting the format it
// was made from.
struct IDWriteTextLayout : IDWriteTextFormat {
  virtual HRESULT GetMetrics(DWRITE_TEXT_METRICS* metrics) = 0;
};

struct IDWriteFactory : IUnknown {
  virtual HRESULT CreateTextFormat(LPCWSTR family, IDWriteFontCollection* collection, DWRITE_FONT_WEIGHT weight,
                                   DWRITE_FONT_STYLE style, DWRITE_FONT_STRETCH stretch, float size, LPCWSTR locale,
                                   IDWriteTextFormat** format) = 0;
  // length counts UTF-16 units without a terminator, so part of a longer string can be laid out.
  virtual HRESULT CreateTextLayout(LPCWSTR text, UINT length, IDWriteTextFormat* format, float maxWidth,
                                   float maxHeight, IDWriteTextLayout** layout) = 0;
};

extern const IID IID_IDWriteFactory;
extern const IID IID_IDWriteTextFormat;
extern const IID IID_IDWriteTextLayout;

HRESULT DWriteCreateFactory(DWRITE_FACTORY_TYPE type, REFIID riid, IUnknown** factory);
