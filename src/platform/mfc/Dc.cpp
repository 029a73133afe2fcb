#include "platform/mfc/Dc.h"

#include <memory>
#include <unordered_map>

#include "platform/mfc/Wnd.h"

namespace {

// Objects for handles that nobody made an object for, one per handle, freed when the thread is idle.
std::unordered_map<HGDIOBJ, std::unique_ptr<CBitmap>>& TemporaryBitmaps() {
  static thread_local std::unordered_map<HGDIOBJ, std::unique_ptr<CBitmap>> bitmaps;
  return bitmaps;
}

// The bitmap objects that own their handles.
std::unordered_map<HGDIOBJ, CBitmap*>& PermanentBitmaps() {
  // Allocated once and not destroyed at exit, so bitmap objects with static lifetime can still
  // look themselves up in their destructors.
  static auto* bitmaps = new std::unordered_map<HGDIOBJ, CBitmap*>;
  return *bitmaps;
}

}  // namespace

CBitmap* TemporaryBitmap(HGDIOBJ handle) {
  auto permanent = PermanentBitmaps().find(handle);
  if (permanent != PermanentBitmaps().end()) return permanent->second;
  // Indexing creates an empty slot for a new handle. A later call for the same handle finds it
  // filled and returns the same object until the table is cleared.
  std::unique_ptr<CBitmap>& bitmap = TemporaryBitmaps()[handle];
  if (!bitmap) {
    bitmap = std::make_unique<CBitmap>();
    bitmap->m_hObject = handle;
  }
  return bitmap.get();
}

void DeleteTemporaryGdiObjects() {
  // The handles belong to others.
  for (auto& [handle, bitmap] : TemporaryBitmaps()) bitmap->Detach();
  TemporaryBitmaps().clear();
}

// A virtual call in a destructor runs this class's own version, not an override. That is why
// CBitmap takes itself out of the table in its own destructor.
CGdiObject::~CGdiObject() { DeleteObject(); }

// Takes ownership: the handle is deleted with this object unless Detach is called first. An object
// that already holds a handle refuses another, since overwriting it would leak the first.
BOOL CGdiObject::Attach(HGDIOBJ object) {
  if (object == nullptr || m_hObject != nullptr) return FALSE;
  m_hObject = object;
  return TRUE;
}

HGDIOBJ CGdiObject::Detach() {
  HGDIOBJ object = m_hObject;
  m_hObject = nullptr;
  return object;
}

BOOL CGdiObject::DeleteObject() {
  if (m_hObject == nullptr) return FALSE;
  BOOL deleted = ::DeleteObject(m_hObject);
  // A handle still selected somewhere stays with its object, so that a later attempt can free it.
  if (deleted) m_hObject = nullptr;
  return deleted;
}

CBitmap::~CBitmap() { Forget(); }

BOOL CBitmap::CreateCompatibleBitmap(CDC* dc, int width, int height) {
  return Keep(::CreateCompatibleBitmap(dc != nullptr ? dc->m_hDC : nullptr, width, height));
}

BOOL CBitmap::CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits) {
  return Keep(::CreateBitmap(width, height, planes, bitsPerPixel, bits));
}

// Takes over a freshly created handle and registers this object as its owner. It fails when
// creation returned null or when this object already holds a bitmap; in the second case the new
// handle is deleted, as nobody else knows it, and the old one stays.
BOOL CBitmap::Keep(HGDIOBJ handle) {
  if (!Attach(handle)) {
    if (handle != nullptr) ::DeleteObject(handle);
    return FALSE;
  }
  PermanentBitmaps()[handle] = this;
  return TRUE;
}

// The comparison with this matters because another CBitmap may hold the same handle through
// Attach, and its end must not remove the owner's entry. A null handle finds nothing, since Keep
// does not register null.
void CBitmap::Forget() {
  auto found = PermanentBitmaps().find(m_hObject);
  if (found != PermanentBitmaps().end() && found->second == this) PermanentBitmaps().erase(found);
}

BOOL CBitmap::DeleteObject() {
  // Copied first because a successful delete clears m_hObject, and the table entry is found by the
  // old value. After a failed delete both the handle and the entry stay, so the bitmap can still
  // be found from its handle.
  HGDIOBJ handle = m_hObject;
  if (!CGdiObject::DeleteObject()) return FALSE;
  auto found = PermanentBitmaps().find(handle);
  if (found != PermanentBitmaps().end() && found->second == this) PermanentBitmaps().erase(found);
  return TRUE;
}

int CBitmap::GetBitmap(BITMAP* description) const { return GetObjectW(m_hObject, sizeof(BITMAP), description); }

CDC::~CDC() {
  if (owned_) DeleteDC();
}

// Borrows the DC: with owned_ false the destructor leaves it alone, and whoever supplied it must
// release it.
BOOL CDC::Attach(HDC dc) {
  if (dc == nullptr || m_hDC != nullptr) return FALSE;
  m_hDC = m_hAttribDC = dc;
  owned_ = false;
  return TRUE;
}

// Hands the DC to the caller together with the duty to delete it, even if CreateCompatibleDC made
// it.
HDC CDC::Detach() {
  HDC dc = m_hDC;
  m_hDC = m_hAttribDC = nullptr;
  owned_ = false;
  return dc;
}

BOOL CDC::CreateCompatibleDC(CDC* dc) {
  if (m_hDC != nullptr) return FALSE;
  HDC made = ::CreateCompatibleDC(dc != nullptr ? dc->m_hDC : nullptr);
  if (made == nullptr) return FALSE;
  m_hDC = m_hAttribDC = made;
  owned_ = true;
  return TRUE;
}

BOOL CDC::DeleteDC() {
  if (m_hDC == nullptr) return FALSE;
  // Detach runs before the delete, so the object is empty even if the delete fails, and the
  // destructor does not try again. This differs from CGdiObject::DeleteObject, which keeps its
  // handle on failure.
  BOOL deleted = ::DeleteDC(Detach());
  return deleted;
}

CBitmap* CDC::SelectObject(CBitmap* bitmap) {
  if (bitmap == nullptr) return nullptr;
  HGDIOBJ old = ::SelectObject(m_hDC, bitmap->m_hObject);
  return old != nullptr ? TemporaryBitmap(old) : nullptr;
}

HGDIOBJ CDC::SelectObject(HGDIOBJ object) { return ::SelectObject(m_hDC, object); }
int CDC::SaveDC() { return ::SaveDC(m_hDC); }
BOOL CDC::RestoreDC(int level) { return ::RestoreDC(m_hDC, level); }
int CDC::IntersectClipRect(int left, int top, int right, int bottom) {
  return ::IntersectClipRect(m_hDC, left, top, right, bottom);
}
int CDC::IntersectClipRect(const RECT* rect) { return ::IntersectClipRect(m_hDC, rect->left, rect->top, rect->right, rect->bottom); }
int CDC::ExcludeClipRect(int left, int top, int right, int bottom) {
  return ::ExcludeClipRect(m_hDC, left, top, right, bottom);
}
int CDC::SelectClipRgn(HRGN region, int mode) { return ::ExtSelectClipRgn(m_hDC, region, mode); }
int CDC::GetClipBox(RECT* box) const { return ::GetClipBox(m_hDC, box); }
COLORREF CDC::SetBkColor(COLORREF color) { return ::SetBkColor(m_hDC, color); }
COLORREF CDC::GetBkColor() const { return ::GetBkColor(m_hDC); }
COLORREF CDC::SetTextColor(COLORREF color) { return ::SetTextColor(m_hDC, color); }
COLORREF CDC::GetTextColor() const { return ::GetTextColor(m_hDC); }
int CDC::SetBkMode(int mode) { return ::SetBkMode(m_hDC, mode); }
int CDC::GetBkMode() const { return ::GetBkMode(m_hDC); }
// Asks the attribute DC, as the text measurements below do, while colours, modes and clipping go
// to m_hDC.
int CDC::GetDeviceCaps(int index) const { return ::GetDeviceCaps(m_hAttribDC, index); }

void CDC::FillSolidRect(const RECT* rect, COLORREF color) {
  HBRUSH brush = CreateSolidBrush(color);
  ::SetBkColor(m_hDC, color);
  ::FillRect(m_hDC, rect, brush);
  ::DeleteObject(brush);
}

void CDC::FillSolidRect(int x, int y, int width, int height, COLORREF color) {
  // Turns a size into edges: x 10, y 20, width 30 and height 40 give the rectangle 10, 20, 40, 60.
  RECT rect{x, y, x + width, y + height};
  FillSolidRect(&rect, color);
}

void CDC::FillRect(const RECT* rect, HBRUSH brush) { ::FillRect(m_hDC, rect, brush); }
BOOL CDC::Rectangle(int left, int top, int right, int bottom) { return ::Rectangle(m_hDC, left, top, right, bottom); }

CPoint CDC::MoveTo(int x, int y) {
  POINT previous{0, 0};
  ::MoveToEx(m_hDC, x, y, &previous);
  return CPoint(previous);
}

BOOL CDC::LineTo(int x, int y) { return ::LineTo(m_hDC, x, y); }
COLORREF CDC::GetPixel(int x, int y) const { return ::GetPixel(m_hDC, x, y); }
BOOL CDC::SetPixelV(int x, int y, COLORREF color) { return ::SetPixelV(m_hDC, x, y, color); }

// Without a source object it returns FALSE and draws nothing, even for a raster operation that
// reads no source. StretchBlt and AlphaBlend below do the same.
BOOL CDC::BitBlt(int x, int y, int width, int height, CDC* source, int sourceX, int sourceY, DWORD rop) {
  return source != nullptr && ::BitBlt(m_hDC, x, y, width, height, source->m_hDC, sourceX, sourceY, rop);
}

BOOL CDC::StretchBlt(int x, int y, int width, int height, CDC* source, int sourceX, int sourceY, int sourceWidth,
                     int sourceHeight, DWORD rop) {
  return source != nullptr &&
         ::StretchBlt(m_hDC, x, y, width, height, source->m_hDC, sourceX, sourceY, sourceWidth, sourceHeight, rop);
}

BOOL CDC::AlphaBlend(int x, int y, int width, int height, CDC* source, int sourceX, int sourceY, int sourceWidth,
                     int sourceHeight, BLENDFUNCTION blend) {
  return source != nullptr &&
         ::AlphaBlend(m_hDC, x, y, width, height, source->m_hDC, sourceX, sourceY, sourceWidth, sourceHeight, blend);
}

BOOL CDC::DrawState(CPoint point, CSize size, HBITMAP bitmap, UINT flags, HBRUSH) {
  // The low four bits hold the image type and the rest the state. Flags of 0x0004 pass; 0x0024 has
  // the right type but leaves 0x0020 as state, so it is refused.
  if ((flags & 0x000F) != DST_BITMAP || (flags & 0xFFF0) != DSS_NORMAL || bitmap == nullptr) return FALSE;
  BITMAP description{};
  if (GetObjectW(bitmap, sizeof description, &description) == 0) return FALSE;
  // A width or height of zero or less means the bitmap's own, chosen separately: size 0 x 10 with
  // a 32 x 16 bitmap copies 32 x 10.
  int width = size.cx > 0 ? size.cx : description.bmWidth;
  int height = size.cy > 0 ? size.cy : description.bmHeight;
  HDC memory = ::CreateCompatibleDC(m_hDC);
  HGDIOBJ old = ::SelectObject(memory, bitmap);
  BOOL drawn = old != nullptr && ::BitBlt(m_hDC, point.x, point.y, width, height, memory, 0, 0, SRCCOPY);
  // Takes the caller's bitmap out of the memory DC before that DC goes, so that it can be selected
  // or deleted elsewhere.
  if (old != nullptr) ::SelectObject(memory, old);
  ::DeleteDC(memory);
  return drawn;
}

BOOL CDC::TextOut(int x, int y, LPCWSTR text, int count) { return ::TextOutW(m_hDC, x, y, text, count); }
int CDC::DrawText(LPCWSTR text, int count, RECT* rect, UINT format) { return ::DrawTextW(m_hDC, text, count, rect, format); }

CSize CDC::GetTextExtent(LPCWSTR text, int count) const {
  // Starts at zero so that a failed measurement yields an empty size rather than garbage.
  SIZE size{0, 0};
  ::GetTextExtentPoint32W(m_hAttribDC, text, count, &size);
  return CSize(size);
}

BOOL CDC::GetTextMetrics(TEXTMETRICW* metrics) const { return ::GetTextMetricsW(m_hAttribDC, metrics); }

BOOL CDC::GetCharABCWidthsI(UINT firstGlyph, UINT count, WORD* glyphs, ABC* widths) const {
  return ::GetCharABCWidthsI(m_hAttribDC, firstGlyph, count, glyphs, widths);
}

DWORD CDC::GetCharacterPlacement(LPCWSTR text, int count, int maxExtent, GCP_RESULTSW* results, DWORD flags) const {
  return ::GetCharacterPlacementW(m_hAttribDC, text, count, maxExtent, results, flags);
}

// When there is no window or painting cannot begin, m_hDC stays null, which the destructor takes
// as the sign that there is nothing to end.
CPaintDC::CPaintDC(CWnd* window) : m_hWnd(window != nullptr ? window->m_hWnd : nullptr) {
  HDC dc = m_hWnd != nullptr ? BeginPaint(m_hWnd, &m_ps) : nullptr;
  if (dc != nullptr) Attach(dc);
}

CPaintDC::~CPaintDC() {
  if (m_hDC != nullptr) {
    // Empties the base object first, so that ~CDC finds no handle; the DC from BeginPaint is given
    // back by EndPaint, using the same m_ps.
    Detach();
    EndPaint(m_hWnd, &m_ps);
  }
}
