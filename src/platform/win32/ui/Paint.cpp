/*
 * Keeps each window's back buffer and pending update area, and runs painting over both.
 * Invalidation grows one rectangle per window; PaintNow sends WM_PAINT while it is pending;
 * BeginPaint clears it and opens a device context confined to it; EndPaint closes the context and
 * presents that part. Buffers replaced by a resize go to a spare list for reuse, or are held while
 * a context still draws into them, so contexts from BeginPaint and GetDC must be closed with
 * EndPaint or ReleaseDC.
 */
#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "platform/win32/Kernel.h"
#include "platform/win32/ui/Backend.h"
#include "platform/win32/ui/User.h"
#include "platform/win32/ui/WindowState.h"

using namespace WindowLayer;

namespace {

// Refers to the window by handle, not by pointer, because the window may be destroyed while the
// context is still open.
struct WindowDC {
  HDC dc;
  HWND window;
};

std::vector<WindowDC>& OpenDCs() {
  static std::vector<WindowDC> dcs;
  return dcs;
}

// Back buffers a window gave up (to a resize, or as it was destroyed) while a device context
// still drew into them: they live on until the window's last context closes.
struct HeldSurface {
  HWND window;
  std::vector<std::uint32_t> pixels;
};

std::vector<HeldSurface>& HeldSurfaces() {
  static std::vector<HeldSurface> held;
  return held;
}

bool DrawnInto(HWND window) {
  const auto& dcs = OpenDCs();
  return std::any_of(dcs.begin(), dcs.end(), [window](const WindowDC& entry) { return entry.window == window; });
}

// Enough for every window of a full-screen layout to find its old buffer again; small buffers come
// cheaply from the heap and are not worth a place.
constexpr std::size_t kSpareSurfaceBytes = std::size_t{96} << 20;
constexpr std::size_t kSpareSurfaceCount = 64;
// Compared with a capacity in pixels, unlike the byte limit above: 4096 pixels are 16 KiB.
constexpr std::size_t kSpareSurfaceMinimum = 4096;

// The smallest kept buffer that holds count pixels without wasting more than it uses.
std::vector<std::uint32_t> TakeSpareSurface(std::size_t count) {
  auto& spares = Ui().spareSurfaces;
  auto best = spares.end();
  // For 10000 pixels, capacities from 10000 to 20001 qualify and the smallest wins. An empty
  // result means none fitted, and the caller then allocates. A buffer that is found still has its
  // old size and contents, so the caller must overwrite it.
  for (auto spare = spares.begin(); spare != spares.end(); ++spare)
    if (spare->capacity() >= count && spare->capacity() / 2 <= count &&
        (best == spares.end() || spare->capacity() < best->capacity()))
      best = spare;
  if (best == spares.end()) return {};
  std::vector<std::uint32_t> pixels = std::move(*best);
  spares.erase(best);
  return pixels;
}

void KeepSpareSurface(std::vector<std::uint32_t> pixels) {
  if (pixels.capacity() < kSpareSurfaceMinimum) return;
  auto& spares = Ui().spareSurfaces;
  spares.push_back(std::move(pixels));
  std::size_t bytes = 0;
  // Capacity counts rather than size, since that is the memory really held. A single buffer above
  // the byte limit pushes out all the older ones and then itself.
  for (const auto& spare : spares) bytes += spare.capacity() * sizeof(std::uint32_t);
  // The oldest go first: a rebuild asks again for the sizes it has just given back.
  while (!spares.empty() && (spares.size() > kSpareSurfaceCount || bytes > kSpareSurfaceBytes)) {
    bytes -= spares.front().capacity() * sizeof(std::uint32_t);
    spares.erase(spares.begin());
  }
}

// A buffer under a device context still open is neither freed nor handed to another window.
void GiveUpSurface(HWND window, std::vector<std::uint32_t> pixels) {
  if (DrawnInto(window))
    HeldSurfaces().push_back(HeldSurface{window, std::move(pixels)});
  else
    KeepSpareSurface(std::move(pixels));
}

void ReleaseHeldSurfaces(HWND window) {
  auto& held = HeldSurfaces();
  for (auto surface = held.begin(); surface != held.end();) {
    if (surface->window != window) {
      ++surface;
      continue;
    }
    KeepSpareSurface(std::move(surface->pixels));
    surface = held.erase(surface);
  }
}

RECT ClientArea(const UiWindow* window) { return RECT{0, 0, window->surfaceWidth, window->surfaceHeight}; }

// Over the window's back buffer, confined to area (client coordinates).
HDC MakeWindowDC(UiWindow* window, const RECT& area) {
  // The lower bound of 1 matches ResizeSurface: a client area 0 wide and 50 high has a buffer of 1
  // by 50 pixels, with rows of 4 bytes.
  HDC dc = CreateSurfaceDC(window->pixels.data(), std::max(1, window->surfaceWidth),
                           std::max(1, window->surfaceHeight), std::max(1, window->surfaceWidth) * 4);
  if (!dc) return nullptr;
  HRGN visible = CreateRectRgn(area.left, area.top, area.right, area.bottom);
  SetSurfaceDCArea(dc, 0, 0, visible);
  DeleteObject(visible);
  OpenDCs().push_back(WindowDC{dc, window->handle});
  return dc;
}

// Closes a context opened here and returns its window, which may already be destroyed. An unknown
// context gives null and is not deleted, so closing one twice does nothing the second time.
HWND ForgetDC(HDC dc) {
  auto& dcs = OpenDCs();
  auto found = std::find_if(dcs.begin(), dcs.end(), [dc](const WindowDC& entry) { return entry.dc == dc; });
  if (found == dcs.end()) return nullptr;
  HWND window = found->window;
  dcs.erase(found);
  DeleteDC(dc);
  // The entry must be gone from the list before this test, or the context just closed would itself
  // keep the held buffers waiting.
  if (!DrawnInto(window)) ReleaseHeldSurfaces(window);
  return window;
}

// Takes rect in the window's client coordinates, null for all of it, and clips it to the client
// area. The union may cover more than was asked: (0,0,10,10) and (90,90,100,100) become
// (0,0,100,100). An erase request sticks until the area is validated, even if later calls ask for
// none.
void Invalidate(UiWindow* window, const RECT* rect, bool erase, bool children) {
  RECT area = ClientArea(window);
  if (rect) IntersectRect(&area, &area, rect);
  if (!IsRectEmpty(&area)) {
    if (window->hasUpdate)
      UnionRect(&window->update, &window->update, &area);
    else
      window->update = area;
    window->hasUpdate = true;
    window->updateErase = window->updateErase || erase;
  }
  if (!children) return;
  for (auto* child : window->children) {
    RECT childArea = rect ? *rect : ClientArea(window);
    RECT childClient = ClientRectOnScreen(child);
    RECT parentClient = ClientRectOnScreen(window);
    // Moves the rectangle into the child's client coordinates. For a child whose client area
    // starts at (30,20) in the parent, (40,40,60,60) becomes (10,20,30,40).
    OffsetRect(&childArea, parentClient.left - childClient.left, parentClient.top - childClient.top);
    Invalidate(child, &childArea, erase, true);
  }
}

void Validate(UiWindow* window, const RECT* rect, bool children) {
  // With (0,0,50,50) pending, validating (0,0,50,30) gives a union larger than rect, so the whole
  // area stays pending.
  RECT covered;
  // The update area is kept as one rectangle, so only a validation covering all of it clears it.
  if (!rect || (UnionRect(&covered, &window->update, rect) && EqualRect(&covered, rect))) {
    window->hasUpdate = false;
    window->updateErase = false;
    SetRectEmpty(&window->update);
  }
  if (children)
    for (auto* child : window->children) Validate(child, nullptr, true);
}

const DWORD kSystemColors[31] = {
    0xC8D0D4, 0x984E00, 0xD1B499, 0xDBCDBF, 0xF0F0F0, 0xFFFFFF, 0x646464, 0x000000, 0x000000, 0x000000,
    0xB4B4B4, 0xFCF7F4, 0xABABAB, 0xD77800, 0xFFFFFF, 0xF0F0F0, 0xA0A0A0, 0x6D6D6D, 0x000000, 0x000000,
    0xFFFFFF, 0x696969, 0xE3E3E3, 0x000000, 0xE1FFFF, 0x000000, 0xCC6600, 0xEAD1B9, 0xF2E4D7, 0xD77800,
    0xF0F0F0};

}  // namespace

// Fits the back buffer to the current client size, keeping the old picture where both sizes
// overlap at the top left; the rest is opaque black. The check for empty pixels makes a released
// surface get a buffer again even if the size is still 0 by 0.
void WindowLayer::ResizeSurface(UiWindow* window) {
  RECT client = ClientRectOnScreen(window);
  int width = client.right - client.left;
  int height = client.bottom - client.top;
  if (width == window->surfaceWidth && height == window->surfaceHeight && !window->pixels.empty()) return;
  const std::size_t count = static_cast<std::size_t>(std::max(1, width)) * std::max(1, height);
  std::vector<std::uint32_t> pixels = TakeSpareSurface(count);
  try {
    pixels.assign(count, 0xFF000000u);
  } catch (const std::bad_alloc&) {
    // The window keeps no surface and paints nothing until a size it can hold.
    OutputDebugStringA(("window surface of " + std::to_string(width) + " x " + std::to_string(height) +
                        " pixels cannot be allocated\n").c_str());
    window->pixels.clear();
    window->surfaceWidth = 0;
    window->surfaceHeight = 0;
    return;
  }
  // Rows are copied singly because their starts differ between the buffers. Going from 100 x 80 to
  // 150 x 60 copies 60 rows of 100 pixels, 400 bytes each.
  int keepWidth = std::min(width, window->surfaceWidth);
  for (int y = 0; y < std::min(height, window->surfaceHeight); ++y)
    std::memcpy(&pixels[static_cast<std::size_t>(y) * std::max(1, width)],
                &window->pixels[static_cast<std::size_t>(y) * std::max(1, window->surfaceWidth)],
                static_cast<std::size_t>(keepWidth) * 4);
  // After the swap the local vector holds the old buffer, which an open context may still be
  // drawing into.
  window->pixels.swap(pixels);
  window->surfaceWidth = width;
  window->surfaceHeight = height;
  GiveUpSurface(window->handle, std::move(pixels));
  RECT area = ClientArea(window);
  IntersectRect(&window->update, &window->update, &area);
  if (IsRectEmpty(&window->update)) window->hasUpdate = false;
}

void WindowLayer::ReleaseSurface(UiWindow* window) {
  GiveUpSurface(window->handle, std::move(window->pixels));
  window->pixels.clear();
  window->surfaceWidth = 0;
  window->surfaceHeight = 0;
}

void WindowLayer::PresentWindow(UiWindow* window, const RECT& area) {
  if (IsShownOnScreen(window) && Ui().backend) Ui().backend->Present(window, area);
}

void WindowLayer::ShowExposedFirst(UiWindow* window) {
  // A paint going on already had its turn to show them.
  if (window->hasUpdate && !window->painting && IsShownOnScreen(window) && Ui().backend) Ui().backend->ShowExposed();
}

// The painting flag stops a WM_PAINT handler that asks for an update from being entered again. The
// update area is not cleared here: that is left to the handler, through BeginPaint or
// ValidateRect.
void WindowLayer::PaintNow(UiWindow* window, bool children) {
  HWND handle = window->handle;
  if (window->hasUpdate && IsShownOnScreen(window) && !window->painting) {
    window->painting = true;
    CallWindowRecord(window, WM_PAINT, 0, 0);
    // The handler may have destroyed the window, so the pointer is not used again until the handle
    // is found.
    if (!FindWindowRecord(handle)) return;
    window->painting = false;
  }
  if (!children) return;
  // Handles are gathered first because a child's paint handler may create or destroy siblings,
  // which would upset a walk over the live list.
  std::vector<HWND> handles;
  for (auto* child : window->children) handles.push_back(child->handle);
  for (HWND child : handles)
    if (UiWindow* record = FindWindowRecord(child)) PaintNow(record, true);
}

// A null handle ignores rect and invalidates all top-level windows with their descendants; a given
// handle leaves its children alone.
BOOL InvalidateRect(HWND handle, const RECT* rect, BOOL erase) {
  if (!handle) {
    for (auto* window : Ui().topLevels) Invalidate(window, nullptr, erase, true);
    return TRUE;
  }
  UiWindow* window = FindWindowRecord(handle);
  if (!window) return FALSE;
  Invalidate(window, rect, erase, false);
  return TRUE;
}

BOOL ValidateRect(HWND handle, const RECT* rect) {
  UiWindow* window = FindWindowRecord(handle);
  if (!window) return FALSE;
  Validate(window, rect, false);
  return TRUE;
}

BOOL GetUpdateRect(HWND handle, RECT* rect, BOOL) {
  UiWindow* window = FindWindowRecord(handle);
  if (!window) return FALSE;
  if (rect) {
    if (window->hasUpdate)
      *rect = window->update;
    else
      SetRectEmpty(rect);
  }
  return window->hasUpdate ? TRUE : FALSE;
}

BOOL UpdateWindow(HWND handle) {
  UiWindow* window = FindWindowRecord(handle);
  if (!window) return FALSE;
  ShowExposedFirst(window);
  if (!FindWindowRecord(handle)) return FALSE;
  PaintNow(window, false);
  return TRUE;
}

// A region counts only by its bounding box, which replaces rect. RDW_NOCHILDREN wins over
// RDW_ALLCHILDREN, even where a null handle has added the latter.
BOOL RedrawWindow(HWND handle, const RECT* rect, HRGN region, UINT flags) {
  std::vector<HWND> targets;
  if (handle) {
    if (!FindWindowRecord(handle)) return FALSE;
    targets.push_back(handle);
  } else {
    for (auto* window : Ui().topLevels) targets.push_back(window->handle);
    flags |= RDW_ALLCHILDREN;
  }
  RECT box;
  if (region && GetRgnBox(region, &box) != ERROR) rect = &box;
  bool children = (flags & RDW_ALLCHILDREN) && !(flags & RDW_NOCHILDREN);
  for (HWND target : targets) {
    UiWindow* window = FindWindowRecord(target);
    if (!window) continue;
    if (flags & RDW_INVALIDATE) Invalidate(window, rect, (flags & RDW_ERASE) != 0, children);
    if (flags & RDW_VALIDATE) Validate(window, rect, children);
    if (!(flags & RDW_UPDATENOW)) continue;
    ShowExposedFirst(window);
    // Painting goes down to the children unless RDW_NOCHILDREN is set, whereas invalidation
    // reaches them only with RDW_ALLCHILDREN.
    if (UiWindow* record = FindWindowRecord(target)) PaintNow(record, !(flags & RDW_NOCHILDREN));
  }
  return TRUE;
}

HDC BeginPaint(HWND handle, PAINTSTRUCT* paint) {
  UiWindow* window = FindWindowRecord(handle);
  if (!window || !paint) return nullptr;
  std::memset(paint, 0, sizeof(*paint));
  // Copied before Validate empties it. Validating ahead of WM_ERASEBKGND also means that anything
  // the handler invalidates stays pending for a later paint.
  RECT area = window->hasUpdate ? window->update : RECT{0, 0, 0, 0};
  bool erase = window->updateErase;
  Validate(window, nullptr, false);
  HDC dc = MakeWindowDC(window, area);
  if (!dc) return nullptr;
  paint->hdc = dc;
  paint->rcPaint = area;
  paint->fErase = FALSE;
  // A non-zero answer means the background was erased, so fErase is TRUE only when the painter
  // still has to do it.
  if (erase && !IsRectEmpty(&area))
    paint->fErase = CallWindowRecord(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) ? FALSE : TRUE;
  return dc;
}

// The context is closed even if the window has been destroyed meanwhile. Only rcPaint is
// presented, so the caller must pass on the structure as BeginPaint filled it.
BOOL EndPaint(HWND handle, const PAINTSTRUCT* paint) {
  if (!paint || !paint->hdc) return FALSE;
  ForgetDC(paint->hdc);
  if (UiWindow* window = FindWindowRecord(handle)) PresentWindow(window, paint->rcPaint);
  return TRUE;
}

HDC GetDC(HWND handle) {
  UiWindow* window = FindWindowRecord(handle);
  if (!window) return nullptr;
  return MakeWindowDC(window, ClientArea(window));
}

// The window comes from the record of the context, not from the argument. What was drawn is not
// tracked, so the whole client area is presented.
int ReleaseDC(HWND, HDC dc) {
  HWND window = ForgetDC(dc);
  if (!window) return 0;
  if (UiWindow* record = FindWindowRecord(window)) PresentWindow(record, ClientArea(record));
  return 1;
}

DWORD GetSysColor(int index) { return index >= 0 && index < 31 ? kSystemColors[index] : 0; }

// Brushes are made on first use and shared by later callers, who must not delete them: the cached
// handle would go on being returned.
HBRUSH GetSysColorBrush(int index) {
  static HBRUSH brushes[31]{};
  if (index < 0 || index >= 31) return nullptr;
  if (!brushes[index]) brushes[index] = CreateSolidBrush(kSystemColors[index]);
  return brushes[index];
}
