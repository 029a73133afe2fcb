/*
 * Implements GDI region and clip calls on top of cairo regions. A region handle is looked up with
 * FindGdi and the cairo region behind it is replaced or moved, so the handle stays valid while its
 * shape changes. The clip calls edit state.clip, a region the DC owns, where null means that no
 * clip is selected. A successful clip change ends in ClipResult, which tells the DC about the
 * change and then reports the kind of clip that results. A handle that is not found gives ERROR or
 * FALSE, and a null handle is accepted only to remove a clip.
 */
#include <cairo.h>

#include <algorithm>

#include "platform/gdi/DeviceContext.h"

namespace {

cairo_rectangle_int_t MakeRect(int left, int top, int right, int bottom) {
  // Windows orders the corners of a region rectangle; an empty one makes an empty region.
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  // Clamping comes before the subtraction, so width and height stay within twice kUnbounded.
  // Corners (30, 5) and (10, 25) end as x 10, y 5, width 20, height 20.
  left = std::clamp(left, -kUnbounded, kUnbounded);
  right = std::clamp(right, -kUnbounded, kUnbounded);
  top = std::clamp(top, -kUnbounded, kUnbounded);
  bottom = std::clamp(bottom, -kUnbounded, kUnbounded);
  return cairo_rectangle_int_t{left, top, right - left, bottom - top};
}

cairo_region_t* Unbounded() {
  cairo_rectangle_int_t all = MakeRect(-kUnbounded, -kUnbounded, kUnbounded, kUnbounded);
  return cairo_region_create_rectangle(&all);
}

// Combines into `destination`; false for an unknown mode.
bool Combine(cairo_region_t* destination, const cairo_region_t* other, int mode) {
  switch (mode) {
    case RGN_AND:
      return cairo_region_intersect(destination, other) == CAIRO_STATUS_SUCCESS;
    case RGN_OR:
      return cairo_region_union(destination, other) == CAIRO_STATUS_SUCCESS;
    case RGN_XOR:
      return cairo_region_xor(destination, other) == CAIRO_STATUS_SUCCESS;
    case RGN_DIFF:
      return cairo_region_subtract(destination, other) == CAIRO_STATUS_SUCCESS;
    default:
      return false;
  }
}

// The DC's clip as RegionType reports it after a change, in device coordinates.
int ClipResult(GdiDC* context) {
  // The DC is told first, so that the type below is taken from the clip after the change.
  context->ClipChanged();
  // Clip() only lends its region, so the shift to the DC's origin is made on a copy that is freed
  // here.
  cairo_region_t* visible = cairo_region_copy(context->Clip());
  cairo_region_translate(visible, -context->origin.x, -context->origin.y);
  int type = RegionType(visible);
  cairo_region_destroy(visible);
  return type;
}

// Changes the DC's clip in place by one rectangle.
int CombineClip(HDC dc, const cairo_rectangle_int_t& rect, int mode) {
  GdiDC* context = FindGdi<GdiDC>(dc);
  if (context == nullptr) return ERROR;
  // With no clip selected the operation starts from the unbounded region: excluding a rectangle
  // then leaves everything around it.
  if (context->state.clip == nullptr) context->state.clip = Unbounded();
  cairo_region_t* other = cairo_region_create_rectangle(&rect);
  bool ok = Combine(context->state.clip, other, mode);
  cairo_region_destroy(other);
  return ok ? ClipResult(context) : ERROR;
}

}  // namespace

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
  cairo_rectangle_int_t rect = MakeRect(left, top, right, bottom);
  auto* region = new GdiRegion(cairo_region_create_rectangle(&rect));
  region->Register();
  return reinterpret_cast<HRGN>(region);
}

// Swaps in a new cairo region behind the same handle, so whoever holds the handle sees the new
// shape.
BOOL SetRectRgn(HRGN handle, int left, int top, int right, int bottom) {
  GdiRegion* region = FindGdi<GdiRegion>(handle);
  if (region == nullptr) return FALSE;
  cairo_rectangle_int_t rect = MakeRect(left, top, right, bottom);
  cairo_region_destroy(region->region);
  region->region = cairo_region_create_rectangle(&rect);
  return TRUE;
}

// The result is built apart from the destination and stored only at the end, so a failure leaves
// the destination as it was. The destination must already be a region.
int CombineRgn(HRGN destination, HRGN source1, HRGN source2, int mode) {
  GdiRegion* target = FindGdi<GdiRegion>(destination);
  GdiRegion* first = FindGdi<GdiRegion>(source1);
  if (target == nullptr || first == nullptr) return ERROR;
  // Copy the sources first: the destination may be one of them.
  cairo_region_t* result = cairo_region_copy(first->region);
  // RGN_COPY needs only the first source; source2 is not even looked up and may be null.
  if (mode != RGN_COPY) {
    GdiRegion* second = FindGdi<GdiRegion>(source2);
    if (second == nullptr || !Combine(result, second->region, mode)) {
      cairo_region_destroy(result);
      return ERROR;
    }
  }
  // The old region is freed only now because second may be the target itself and was still read by
  // Combine.
  cairo_region_destroy(target->region);
  target->region = result;
  return RegionType(result);
}

int OffsetRgn(HRGN handle, int dx, int dy) {
  GdiRegion* region = FindGdi<GdiRegion>(handle);
  if (region == nullptr) return ERROR;
  cairo_region_translate(region->region, dx, dy);
  return RegionType(region->region);
}

int GetRgnBox(HRGN handle, RECT* box) {
  GdiRegion* region = FindGdi<GdiRegion>(handle);
  if (region == nullptr || box == nullptr) return ERROR;
  cairo_rectangle_int_t extents;
  cairo_region_get_extents(region->region, &extents);
  *box = RECT{extents.x, extents.y, extents.x + extents.width, extents.y + extents.height};
  // An empty region reports a box of zeros, whatever position its extents carry.
  if (cairo_region_is_empty(region->region)) *box = RECT{0, 0, 0, 0};
  return RegionType(region->region);
}

// The right and bottom edges lie outside: a region made from (0, 0, 10, 10) contains (9, 9) but
// not (10, 10).
BOOL PtInRegion(HRGN handle, int x, int y) {
  GdiRegion* region = FindGdi<GdiRegion>(handle);
  return region != nullptr && cairo_region_contains_point(region->region, x, y) ? TRUE : FALSE;
}

// A rectangle without area empties the clip here, while in ExcludeClipRect it removes nothing.
int IntersectClipRect(HDC dc, int left, int top, int right, int bottom) {
  return CombineClip(dc, MakeRect(left, top, right, bottom), RGN_AND);
}

int ExcludeClipRect(HDC dc, int left, int top, int right, int bottom) {
  return CombineClip(dc, MakeRect(left, top, right, bottom), RGN_DIFF);
}

int SelectClipRgn(HDC dc, HRGN region) { return ExtSelectClipRgn(dc, region, RGN_COPY); }

int ExtSelectClipRgn(HDC dc, HRGN handle, int mode) {
  GdiDC* context = FindGdi<GdiDC>(dc);
  if (context == nullptr) return ERROR;
  if (handle == nullptr) {
    // Without a region only a copy has a meaning: it removes the selected clip.
    if (mode != RGN_COPY) return ERROR;
    if (context->state.clip != nullptr) cairo_region_destroy(context->state.clip);
    context->state.clip = nullptr;
    return ClipResult(context);
  }
  GdiRegion* region = FindGdi<GdiRegion>(handle);
  if (region == nullptr) return ERROR;
  if (mode == RGN_COPY) {
    if (context->state.clip != nullptr) cairo_region_destroy(context->state.clip);
    // The DC keeps its own copy, so the caller may change or delete the region afterwards.
    context->state.clip = cairo_region_copy(region->region);
    return ClipResult(context);
  }
  // Works on a copy and swaps it in after success, so a failed combination or an unknown mode
  // keeps the current clip.
  cairo_region_t* clip = context->state.clip != nullptr ? cairo_region_copy(context->state.clip) : Unbounded();
  if (!Combine(clip, region->region, mode)) {
    cairo_region_destroy(clip);
    return ERROR;
  }
  if (context->state.clip != nullptr) cairo_region_destroy(context->state.clip);
  context->state.clip = clip;
  return ClipResult(context);
}

// Gives the clip's extents relative to the DC's origin: a left edge at 50 with origin.x 10 is
// reported as 40. An empty clip leaves the box at zeros.
int GetClipBox(HDC dc, RECT* box) {
  GdiDC* context = FindGdi<GdiDC>(dc);
  if (context == nullptr || box == nullptr) return ERROR;
  cairo_region_t* clip = context->Clip();
  *box = RECT{0, 0, 0, 0};
  if (!cairo_region_is_empty(clip)) {
    cairo_rectangle_int_t extents;
    cairo_region_get_extents(clip, &extents);
    *box = RECT{extents.x - context->origin.x, extents.y - context->origin.y,
                extents.x + extents.width - context->origin.x, extents.y + extents.height - context->origin.y};
  }
  return RegionType(clip);
}
