/*
 * Creates, selects, describes and deletes the objects behind GDI handles. Creators check their
 * arguments, build the object and register it last, so that it is complete before a lookup can
 * find it. An HGDIOBJ does not tell its type, so the calls that take one try the lookup for one
 * kind after another. Refused arguments give null, FALSE or 0.
 */
#include <cairo.h>

#include <algorithm>
#include <cstring>

#include "platform/gdi/DeviceContext.h"

namespace {

template <class T>
T* MakeStock(T* object) {
  object->stock = true;
  object->Register();
  return object;
}

// The face must have at most 31 characters, since the copy checks no length; the zeroed struct
// supplies the terminator.
LOGFONTW StockFont(LONG height, LONG weight, const char16_t* face) {
  LOGFONTW log{};
  log.lfHeight = height;
  log.lfWeight = weight;
  std::char_traits<char16_t>::copy(log.lfFaceName, face, std::char_traits<char16_t>::length(face));
  return log;
}

// The object's address becomes the handle, and FindGdiObject reads it back as a GdiObject, so
// GdiObject has to stay the first base of every kind.
template <class T>
HGDIOBJ Registered(T* object) {
  object->Register();
  return object;
}

}  // namespace

// The position in the array is the stock index, so the order must follow the constants: NULL_PEN
// is 8, SYSTEM_FONT 13, DEFAULT_GUI_FONT 17, and the null entries fill the gaps. The objects are
// made together on the first call and shared by all later ones.
HGDIOBJ GetStockObject(int index) {
  static GdiObject* const stock[] = {
      MakeStock(new GdiBrush(RGB(255, 255, 255), false)),
      MakeStock(new GdiBrush(RGB(192, 192, 192), false)),
      MakeStock(new GdiBrush(RGB(128, 128, 128), false)),
      MakeStock(new GdiBrush(RGB(64, 64, 64), false)),
      MakeStock(new GdiBrush(RGB(0, 0, 0), false)),
      MakeStock(new GdiBrush(0, true)),
      MakeStock(new GdiPen(PS_SOLID, 0, RGB(255, 255, 255))),
      MakeStock(new GdiPen(PS_SOLID, 0, RGB(0, 0, 0))),
      MakeStock(new GdiPen(PS_NULL, 0, 0)),
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      MakeStock(new GdiFont(StockFont(16, FW_BOLD, u"System"))),
      nullptr,
      nullptr,
      nullptr,
      MakeStock(new GdiFont(StockFont(-11, FW_NORMAL, u"MS Shell Dlg"))),
  };
  if (index < 0 || index >= static_cast<int>(std::size(stock))) return nullptr;
  return stock[index];
}

// The DC only has to be valid; nothing is taken from it, as bitmaps here have one pixel format.
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height) {
  if (FindGdi<GdiDC>(dc) == nullptr) return nullptr;
  GdiBitmap* bitmap = GdiBitmap::Create(width, height);
  return bitmap != nullptr ? static_cast<HBITMAP>(Registered(bitmap)) : nullptr;
}

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits) {
  if (planes != 1 || bitsPerPixel != 32) return nullptr;
  GdiBitmap* bitmap = GdiBitmap::Create(width, height);
  if (bitmap == nullptr) return nullptr;
  // One copy is enough because the new bitmap is top-down with rows of exactly width * 4 bytes,
  // the layout `bits` must have.
  if (bits != nullptr) std::memcpy(bitmap->pixels, bits, static_cast<std::size_t>(width) * height * 4);
  return static_cast<HBITMAP>(Registered(bitmap));
}

HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD offset) {
  // Cleared before any check, so each failure leaves the caller with a null pointer.
  if (bits != nullptr) *bits = nullptr;
  if (info == nullptr || usage != DIB_RGB_COLORS || section != nullptr || offset != 0) return nullptr;
  if (dc != nullptr && FindGdi<GdiDC>(dc) == nullptr) return nullptr;
  const BITMAPINFOHEADER& header = info->bmiHeader;
  // INT32_MIN is refused because its negation below would overflow.
  if (header.biSize < sizeof(BITMAPINFOHEADER) || header.biPlanes != 1 || header.biBitCount != 32 ||
      header.biCompression != BI_RGB || header.biHeight == 0 || header.biHeight == INT32_MIN) {
    return nullptr;
  }
  bool bottomUp = header.biHeight > 0;
  // A height of -600 gives 600 rows, top row first; 600 gives as many rows, bottom row first.
  GdiBitmap* bitmap = GdiBitmap::Create(header.biWidth, bottomUp ? header.biHeight : -header.biHeight, bottomUp);
  if (bitmap == nullptr) return nullptr;
  bitmap->section = true;
  // The lowest address, not `pixels`, which for a bottom-up section points at the last row in
  // memory.
  if (bits != nullptr) *bits = bitmap->Memory();
  return static_cast<HBITMAP>(Registered(bitmap));
}

HPEN CreatePen(int style, int width, COLORREF color) {
  if (style != PS_SOLID && style != PS_NULL) return nullptr;
  // A negative width becomes 0, and the mask drops the colour's high byte: 0xFF0000FF is stored as
  // 0x000000FF, red.
  return static_cast<HPEN>(Registered(new GdiPen(style, std::max(0, width), color & 0x00FFFFFFu)));
}

HBRUSH CreateSolidBrush(COLORREF color) {
  return static_cast<HBRUSH>(Registered(new GdiBrush(color & 0x00FFFFFFu, false)));
}

HFONT CreateFontIndirectW(const LOGFONTW* font) {
  if (font == nullptr) return nullptr;
  LOGFONTW log = *font;
  // Ends the name inside the array even when the caller filled all 32 characters.
  log.lfFaceName[LF_FACESIZE - 1] = 0;
  return static_cast<HFONT>(Registered(new GdiFont(log)));
}

HFONT CreateFontW(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision,
                  DWORD quality, DWORD pitchAndFamily, LPCWSTR faceName) {
  LOGFONTW log{};
  log.lfHeight = height;
  log.lfWidth = width;
  log.lfEscapement = escapement;
  log.lfOrientation = orientation;
  log.lfWeight = weight;
  log.lfItalic = static_cast<BYTE>(italic);
  log.lfUnderline = static_cast<BYTE>(underline);
  log.lfStrikeOut = static_cast<BYTE>(strikeOut);
  log.lfCharSet = static_cast<BYTE>(charSet);
  log.lfOutPrecision = static_cast<BYTE>(outPrecision);
  log.lfClipPrecision = static_cast<BYTE>(clipPrecision);
  log.lfQuality = static_cast<BYTE>(quality);
  log.lfPitchAndFamily = static_cast<BYTE>(pitchAndFamily);
  if (faceName != nullptr) {
    // Copies at most 31 characters; a longer name is cut, and the zeroed struct ends it.
    for (int i = 0; i < LF_FACESIZE - 1 && faceName[i] != 0; ++i) log.lfFaceName[i] = faceName[i];
  }
  return CreateFontIndirectW(&log);
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
  GdiDC* context = FindGdi<GdiDC>(dc);
  if (context == nullptr || object == nullptr) return nullptr;
  if (auto* region = FindGdi<GdiRegion>(object)) {
    // For a region the result is the clip's region code cast to a pointer, such as 2 for
    // SIMPLEREGION. It is not a handle and must not be selected back.
    return reinterpret_cast<HGDIOBJ>(static_cast<std::intptr_t>(SelectClipRgn(dc, reinterpret_cast<HRGN>(region))));
  }
  // DC handles are not among these kinds, so passing one as the object gives null.
  for (GdiKind kind : {GdiKind::Pen, GdiKind::Brush, GdiKind::Font, GdiKind::Bitmap}) {
    if (GdiObject* found = FindGdiObject(object, kind)) return context->Select(found);
  }
  return nullptr;
}

BOOL DeleteObject(HGDIOBJ object) {
  for (GdiKind kind : {GdiKind::Pen, GdiKind::Brush, GdiKind::Font, GdiKind::Bitmap, GdiKind::Region}) {
    GdiObject* found = FindGdiObject(object, kind);
    if (found == nullptr) continue;
    // Stock objects report success but stay alive, since GetStockObject keeps handing them out. An
    // object still selected or held in a saved state fails instead, until its references are gone.
    if (found->stock) return TRUE;
    if (found->references > 0) return FALSE;
    DestroyGdiObject(found);
    return TRUE;
  }
  return FALSE;
}

int GetObjectW(HGDIOBJ object, int size, void* buffer) {
  if (auto* bitmap = FindGdi<GdiBitmap>(object)) {
    // A null buffer asks for the size needed; a buffer that is too small gets nothing and the
    // result is 0.
    if (buffer == nullptr) return sizeof(BITMAP);
    if (size < static_cast<int>(sizeof(BITMAP))) return 0;
    // Only DIB sections hand their memory out.
    BITMAP description{0, bitmap->width, bitmap->height, bitmap->width * 4, 1, 32,
                       bitmap->section ? bitmap->Memory() : nullptr};
    std::memcpy(buffer, &description, sizeof description);
    return sizeof(BITMAP);
  }
  if (auto* font = FindGdi<GdiFont>(object)) {
    if (buffer == nullptr) return sizeof(LOGFONTW);
    if (size < static_cast<int>(sizeof(LOGFONTW))) return 0;
    std::memcpy(buffer, &font->log, sizeof(LOGFONTW));
    return sizeof(LOGFONTW);
  }
  return 0;
}
