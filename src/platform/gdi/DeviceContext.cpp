/*
 * Keeps the drawing state of GDI device contexts and turns it into a cairo context on demand. A DC
 * draws either into a caller's pixel buffer or, as a memory DC, into the bitmap selected into it.
 * Selected objects are counted through Retain and Release for the current state and for each saved
 * one. Changes to target, origin or clip go through ClipChanged, which drops the cached region and
 * cairo context; Clip and Cairo rebuild them at the next use. The plain functions at the end
 * resolve a handle and return a failure value if it is not a DC.
 */
#include "platform/gdi/DeviceContext.h"

#include <cairo.h>

namespace {

// Created once, at the first call, and shared by all memory DCs as their initial bitmap. The stock
// mark lets Select accept it while another DC holds it.
GdiBitmap* StockBitmap() {
  static GdiBitmap* bitmap = [] {
    GdiBitmap* made = GdiBitmap::Create(1, 1);
    made->stock = true;
    made->Register();
    return made;
  }();
  return bitmap;
}

cairo_region_t* CopyRegion(const cairo_region_t* region) {
  return region != nullptr ? cairo_region_copy(region) : nullptr;
}

}  // namespace

// A null region reports ERROR, which differs from an existing region without rectangles.
int RegionType(const cairo_region_t* region) {
  if (region == nullptr) return ERROR;
  int count = cairo_region_num_rectangles(region);
  return count == 0 ? NULLREGION : count == 1 ? SIMPLEREGION : COMPLEXREGION;
}

GdiDC::GdiDC() : GdiObject(Kind) {}

GdiDC* GdiDC::CreateMemory() {
  auto* dc = new GdiDC();
  dc->state.pen = FindGdi<GdiPen>(GetStockObject(BLACK_PEN));
  dc->state.brush = FindGdi<GdiBrush>(GetStockObject(WHITE_BRUSH));
  dc->state.font = FindGdi<GdiFont>(GetStockObject(SYSTEM_FONT));
  dc->state.bitmap = StockBitmap();
  // Counted after the whole state is set, so each object gets one reference, which the destructor
  // gives back.
  dc->Retain(dc->state);
  dc->Register();
  return dc;
}

GdiDC* GdiDC::CreateSurface(BYTE* pixels, int width, int height, int stride) {
  auto* dc = new GdiDC();
  dc->surface_ = std::make_unique<GdiBitmap>(pixels, width, height, stride);
  dc->state.pen = FindGdi<GdiPen>(GetStockObject(BLACK_PEN));
  dc->state.brush = FindGdi<GdiBrush>(GetStockObject(WHITE_BRUSH));
  dc->state.font = FindGdi<GdiFont>(GetStockObject(SYSTEM_FONT));
  dc->Retain(dc->state);
  dc->Register();
  return dc;
}

GdiDC::~GdiDC() {
  if (cairo_ != nullptr) cairo_destroy(cairo_);
  Release(state);
  for (const GdiState& held : saved_) Release(held);
  if (visible_ != nullptr) cairo_region_destroy(visible_);
  if (clip_ != nullptr) cairo_region_destroy(clip_);
}

// Counts the objects only. The clip region must already be the state's own copy, because Release
// destroys it.
void GdiDC::Retain(const GdiState& held) {
  GdiObject* objects[] = {held.pen, held.brush, held.font, held.bitmap};
  for (GdiObject* object : objects) {
    if (object != nullptr) ++object->references;
  }
  if (held.bitmap != nullptr) held.bitmap->holder = this;
}

void GdiDC::Release(const GdiState& held) {
  GdiObject* objects[] = {held.pen, held.brush, held.font, held.bitmap};
  for (GdiObject* object : objects) {
    if (object != nullptr) --object->references;
  }
  // The bitmap stays bound to this DC while another state still refers to it, for example one
  // saved before a different bitmap was selected.
  if (held.bitmap != nullptr && held.bitmap->references == 0) held.bitmap->holder = nullptr;
  if (held.clip != nullptr) cairo_region_destroy(held.clip);
}

// Intersects the target's bounds, the visible area and the state's own clip, in surface
// coordinates. The DC keeps ownership of the result, and a later rebuild destroys it, so callers
// must not free or store it.
cairo_region_t* GdiDC::Clip() {
  if (clipValid_) return clip_;
  if (clip_ != nullptr) cairo_region_destroy(clip_);
  GdiBitmap* target = Target();
  cairo_rectangle_int_t bounds{0, 0, target->width, target->height};
  clip_ = cairo_region_create_rectangle(&bounds);
  if (visible_ != nullptr) cairo_region_intersect(clip_, visible_);
  if (state.clip != nullptr) {
    cairo_region_t* own = cairo_region_copy(state.clip);
    // The own clip is relative to the origin and has to be shifted: at origin (10, 20), a clip
    // starting at (0, 0) begins at (10, 20) on the surface. The copy keeps the stored clip
    // unshifted.
    cairo_region_translate(own, origin.x, origin.y);
    cairo_region_intersect(clip_, own);
    cairo_region_destroy(own);
  }
  clipValid_ = true;
  return clip_;
}

void GdiDC::ClipChanged() {
  clipValid_ = false;
  if (cairo_ != nullptr) cairo_destroy(cairo_);
  cairo_ = nullptr;
}

// Returns null when the clip is empty or the surface is in an error state, so callers need to
// check. Otherwise the context is kept until ClipChanged.
cairo_t* GdiDC::Cairo() {
  if (cairo_ != nullptr) return cairo_;
  cairo_region_t* clip = Clip();
  if (cairo_region_is_empty(clip)) return nullptr;
  GdiBitmap* target = Target();
  cairo_surface_t* surface = target->Surface();
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) return nullptr;
  cairo_t* cr = cairo_create(surface);
  if (target->BottomUp()) {
    // The surface holds the bottom row first.
    cairo_matrix_t flip;
    // Maps y to height - y. In a bitmap 100 high, the top row from 0 to 1 lands on 99 to 100, the
    // last row stored.
    cairo_matrix_init(&flip, 1, 0, 0, -1, 0, target->height);
    cairo_set_matrix(cr, &flip);
  }
  for (int i = 0, count = cairo_region_num_rectangles(clip); i < count; ++i) {
    cairo_rectangle_int_t rect;
    cairo_region_get_rectangle(clip, i, &rect);
    cairo_rectangle(cr, rect.x, rect.y, rect.width, rect.height);
  }
  cairo_clip(cr);
  // Comes after the clip, whose rectangles are already in surface coordinates; shifting earlier
  // would move them twice.
  cairo_translate(cr, origin.x, origin.y);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  cairo_ = cr;
  return cr;
}

// Copies the visible region, so the caller keeps its own; null means no limit beyond the target.
// The current own clip is dropped, while clips in saved states remain.
void GdiDC::SetArea(int originX, int originY, cairo_region_t* visible) {
  origin = POINT{originX, originY};
  if (visible_ != nullptr) cairo_region_destroy(visible_);
  visible_ = CopyRegion(visible);
  if (state.clip != nullptr) cairo_region_destroy(state.clip);
  state.clip = nullptr;
  ClipChanged();
}

int GdiDC::Save() {
  GdiState copy = state;
  // The copy needs a clip of its own, since both states will destroy theirs.
  copy.clip = CopyRegion(state.clip);
  Retain(copy);
  saved_.push_back(copy);
  return static_cast<int>(saved_.size());
}

bool GdiDC::Restore(int level) {
  int count = static_cast<int>(saved_.size());
  // A positive level counts from the first save, a negative one back from the latest. With 3 saved
  // states, -1 gives 3 and -3 gives 1; -4 gives 0 and fails, as does 4.
  int index = level > 0 ? level : count + level + 1;
  if (level == 0 || index < 1 || index > count) return false;
  while (static_cast<int>(saved_.size()) > index) {
    Release(saved_.back());
    saved_.pop_back();
  }
  // The saved state's references and clip region move into the current state.
  Release(state);
  state = saved_.back();
  saved_.pop_back();
  ClipChanged();
  return true;
}

// Returns the object replaced, or null if the selection is refused, in which case the state is
// unchanged. The object itself must not be null.
HGDIOBJ GdiDC::Select(GdiObject* object) {
  GdiObject* previous = nullptr;
  switch (object->kind) {
    case GdiKind::Pen:
      previous = state.pen;
      state.pen = static_cast<GdiPen*>(object);
      break;
    case GdiKind::Brush:
      previous = state.brush;
      state.brush = static_cast<GdiBrush*>(object);
      break;
    case GdiKind::Font:
      previous = state.font;
      state.font = static_cast<GdiFont*>(object);
      break;
    case GdiKind::Bitmap: {
      auto* bitmap = static_cast<GdiBitmap*>(object);
      // A bitmap lives in one DC at a time; window DCs draw into their window only.
      if (!IsMemory() || (!bitmap->stock && bitmap->holder != nullptr && bitmap->holder != this)) return nullptr;
      previous = state.bitmap;
      state.bitmap = bitmap;
      // Raised before the old count is lowered, so selecting the same bitmap again does not pass
      // through zero and lose its holder.
      ++bitmap->references;
      bitmap->holder = this;
      --previous->references;
      if (previous->references == 0) static_cast<GdiBitmap*>(previous)->holder = nullptr;
      ClipChanged();
      return previous;
    }
    default:
      return nullptr;
  }
  ++object->references;
  --previous->references;
  return previous;
}

HDC CreateSurfaceDC(void* pixels, int width, int height, int stride) {
  // Pixels take 4 bytes, so a width of 10 needs a stride of at least 40, and rows must start on a
  // 4-byte boundary.
  if (pixels == nullptr || width < 1 || height < 1 || stride < width * 4 || stride % 4 != 0) return nullptr;
  return reinterpret_cast<HDC>(GdiDC::CreateSurface(static_cast<BYTE*>(pixels), width, height, stride));
}

BOOL SetSurfaceDCArea(HDC dc, int originX, int originY, HRGN visible) {
  GdiDC* context = FindGdi<GdiDC>(dc);
  if (context == nullptr || context->IsMemory()) return FALSE;
  GdiRegion* region = nullptr;
  // A null handle is allowed and means no visible limit; a handle that is not a region fails
  // before anything changes.
  if (visible != nullptr && (region = FindGdi<GdiRegion>(visible)) == nullptr) return FALSE;
  context->SetArea(originX, originY, region != nullptr ? region->region : nullptr);
  return TRUE;
}

HDC CreateCompatibleDC(HDC dc) {
  // The given DC is only checked for validity; the new one takes nothing from it.
  if (dc != nullptr && FindGdi<GdiDC>(dc) == nullptr) return nullptr;
  return reinterpret_cast<HDC>(GdiDC::CreateMemory());
}

BOOL DeleteDC(HDC dc) {
  GdiDC* context = FindGdi<GdiDC>(dc);
  if (context == nullptr) return FALSE;
  DestroyGdiObject(context);
  return TRUE;
}

int SaveDC(HDC dc) {
  GdiDC* context = FindGdi<GdiDC>(dc);
  return context != nullptr ? context->Save() : 0;
}

BOOL RestoreDC(HDC dc, int level) {
  GdiDC* context = FindGdi<GdiDC>(dc);
  return context != nullptr && context->Restore(level) ? TRUE : FALSE;
}

int GetDeviceCaps(HDC dc, int index) {
  GdiDC* context = FindGdi<GdiDC>(dc);
  if (context == nullptr) return 0;
  switch (index) {
    case HORZRES:
      // The size is that of the current target, so for a memory DC it changes with the selected
      // bitmap.
      return context->Target()->width;
    case VERTRES:
      return context->Target()->height;
    case BITSPIXEL:
      return 32;
    case PLANES:
      return 1;
    case LOGPIXELSX:
    case LOGPIXELSY:
      return 96;
    default:
      return 0;
  }
}

COLORREF SetBkColor(HDC dc, COLORREF color) {
  GdiDC* context = FindGdi<GdiDC>(dc);
  if (context == nullptr) return CLR_INVALID;
  COLORREF previous = context->state.background;
  // Only the three colour bytes are kept; the top byte is cleared.
  context->state.background = color & 0x00FFFFFFu;
  return previous;
}

COLORREF GetBkColor(HDC dc) {
  GdiDC* context = FindGdi<GdiDC>(dc);
  return context != nullptr ? context->state.background : CLR_INVALID;
}

COLORREF SetTextColor(HDC dc, COLORREF color) {
  GdiDC* context = FindGdi<GdiDC>(dc);
  if (context == nullptr) return CLR_INVALID;
  COLORREF previous = context->state.text;
  context->state.text = color & 0x00FFFFFFu;
  return previous;
}

COLORREF GetTextColor(HDC dc) {
  GdiDC* context = FindGdi<GdiDC>(dc);
  return context != nullptr ? context->state.text : CLR_INVALID;
}

int SetBkMode(HDC dc, int mode) {
  GdiDC* context = FindGdi<GdiDC>(dc);
  // An unknown mode returns 0 and leaves the current one in place.
  if (context == nullptr || (mode != OPAQUE && mode != TRANSPARENT)) return 0;
  int previous = context->state.backgroundMode;
  context->state.backgroundMode = mode;
  return previous;
}

int GetBkMode(HDC dc) {
  GdiDC* context = FindGdi<GdiDC>(dc);
  return context != nullptr ? context->state.backgroundMode : 0;
}
