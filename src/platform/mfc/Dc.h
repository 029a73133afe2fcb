#pragma once
// Device-context and GDI-object classes over the drawing layer's handles.
#include "platform/gdi/Gdi.h"
#include "platform/mfc/Geometry.h"
#include "platform/win32/ui/User.h"

class CWnd;

class CGdiObject {
 public:
  CGdiObject() = default;
  virtual ~CGdiObject();
  CGdiObject(const CGdiObject&) = delete;
  CGdiObject& operator=(const CGdiObject&) = delete;

  BOOL Attach(HGDIOBJ object);
  HGDIOBJ Detach();
  virtual BOOL DeleteObject();
  HGDIOBJ GetSafeHandle() const { return m_hObject; }

  HGDIOBJ m_hObject = nullptr;
};

// A bitmap made through its object is found again from its handle (a DC hands back the object that was
// selected before).
class CBitmap : public CGdiObject {
 public:
  CBitmap() = default;
  ~CBitmap() override;

  BOOL CreateCompatibleBitmap(class CDC* dc, int width, int height);
  BOOL CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits);
  BOOL DeleteObject() override;
  int GetBitmap(BITMAP* description) const;
  operator HBITMAP() const { return static_cast<HBITMAP>(m_hObject); }

 private:
  BOOL Keep(HGDIOBJ handle);
  void Forget();
};

class CDC {
 public:
  CDC() = default;
  virtual ~CDC();
  CDC(const CDC&) = delete;
  CDC& operator=(const CDC&) = delete;

  BOOL Attach(HDC dc);
  HDC Detach();
  BOOL CreateCompatibleDC(CDC* dc);
  BOOL DeleteDC();
  HDC GetSafeHdc() const { return m_hDC; }
  operator HDC() const { return m_hDC; }

  CBitmap* SelectObject(CBitmap* bitmap);
  HGDIOBJ SelectObject(HGDIOBJ object);
  int SaveDC();
  BOOL RestoreDC(int level);
  int IntersectClipRect(int left, int top, int right, int bottom);
  int IntersectClipRect(const RECT* rect);
  int ExcludeClipRect(int left, int top, int right, int bottom);
  int SelectClipRgn(HRGN region, int mode);
  int GetClipBox(RECT* box) const;

  COLORREF SetBkColor(COLORREF color);
  COLORREF GetBkColor() const;
  COLORREF SetTextColor(COLORREF color);
  COLORREF GetTextColor() const;
  int SetBkMode(int mode);
  int GetBkMode() const;
  int GetDeviceCaps(int index) const;

  // Also makes the colour the background colour, as FillSolidRect always has.
  void FillSolidRect(const RECT* rect, COLORREF color);
  void FillSolidRect(int x, int y, int width, int height, COLORREF color);
  void FillRect(const RECT* rect, HBRUSH brush);
  BOOL Rectangle(int left, int top, int right, int bottom);
  CPoint MoveTo(int x, int y);
  BOOL LineTo(int x, int y);
  COLORREF GetPixel(int x, int y) const;
  BOOL SetPixelV(int x, int y, COLORREF color);
  BOOL BitBlt(int x, int y, int width, int height, CDC* source, int sourceX, int sourceY, DWORD rop);
  BOOL StretchBlt(int x, int y, int width, int height, CDC* source, int sourceX, int sourceY, int sourceWidth,
                  int sourceHeight, DWORD rop);
  BOOL AlphaBlend(int x, int y, int width, int height, CDC* source, int sourceX, int sourceY, int sourceWidth,
                  int sourceHeight, BLENDFUNCTION blend);
  // A bitmap drawn unscaled as a plain copy at the point (the normal state of a bitmap's DrawState).
  BOOL DrawState(CPoint point, CSize size, HBITMAP bitmap, UINT flags, HBRUSH brush = nullptr);

  BOOL TextOut(int x, int y, LPCWSTR text, int count);
  int DrawText(LPCWSTR text, int count, RECT* rect, UINT format);
  // Measured on the attribute DC.
  CSize GetTextExtent(LPCWSTR text, int count) const;
  BOOL GetTextMetrics(TEXTMETRICW* metrics) const;
  BOOL GetCharABCWidthsI(UINT firstGlyph, UINT count, WORD* glyphs, ABC* widths) const;
  DWORD GetCharacterPlacement(LPCWSTR text, int count, int maxExtent, GCP_RESULTSW* results, DWORD flags) const;

  HDC m_hDC = nullptr;
  HDC m_hAttribDC = nullptr;  // where text is measured; the same DC here

 protected:
  bool owned_ = false;  // made by CreateCompatibleDC: deleted with the object
};

// Begins painting a window when made and ends it when destroyed.
class CPaintDC : public CDC {
 public:
  explicit CPaintDC(CWnd* window);
  ~CPaintDC() override;

  PAINTSTRUCT m_ps{};

 protected:
  HWND m_hWnd;
};

// The object standing for a handle that was handed back without one (a bitmap deselected from a DC); it
// stays valid until the thread next idles.
CBitmap* TemporaryBitmap(HGDIOBJ handle);
void DeleteTemporaryGdiObjects();

constexpr UINT DST_BITMAP = 0x0004;
constexpr UINT DSS_NORMAL = 0x0000;
