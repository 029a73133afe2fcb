/*
 * Runs the docking drag: it collects the screen rectangles a window can be dropped on, paints them
 * into pictures of this window and follows the mouse until a button is released. ToggleDockDrag
 * has the root frame register its targets with the window services, which hold the list and the
 * current target during the drag. BuildDragPreviewFrom reads that list, so the targets must be
 * registered first; DrawDockPreview then shows the plain picture with rows of the brighter one for
 * the current target.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "library/gui/DrawContext.h"
#include "library/gui/FrameGroup.h"
#include "library/gui/Window.h"
#include "library/gui/WindowServices.h"
#include "library/image/Bitmap.h"

namespace QEL {

namespace {

// Rectangles are half-open, so two that only share an edge do not overlap: 0 to 6 and 6 to 12 give
// left 6 and right 6, which is false.
bool Intersect(const RectInt& a, const RectInt& b, RectInt& out) {
  out = RectInt{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  return out.left < out.right && out.top < out.bottom;
}

std::uint8_t ToByte(double value) { return static_cast<std::uint8_t>(std::clamp(value, 0.0, 255.0)); }

}  // namespace

void Window::ToggleDockDrag() {
  const WindowServices& services = GetWindowServices();
  if (services.IsDockingActive()) {
    services.EndDocking();
    return;
  }
  services.BeginDocking(this);
  if (Frame* root = services.GetRootFrame()) root->AddDockTargets(nullptr, 0, 0, 0, 0, true);
  RedrawMainFrameNow();
  RedrawMainFrameNow();
}

void Window::AddDockTargets(Frame* group, std::int32_t topDepth, std::int32_t bottomDepth, std::int32_t leftDepth,
                            std::int32_t rightDepth, bool withSides) {
  RectInt area = GetClientRectScreen();
  // Each depth moves its side inward by 6, the thickness of a strip, so nested targets do not
  // cover one another: a top depth of 2 starts the area 12 lower.
  area.top += 6 * topDepth;
  area.bottom -= 6 * bottomDepth;
  area.left += 6 * leftDepth;
  area.right -= 6 * rightDepth;
  const WindowServices& services = GetWindowServices();
  auto add = [&](std::int32_t kind, std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) {
    auto* item = new (std::nothrow) DockItem{group, this, kind, left, top, right, bottom, 0};
    if (item) services.AddDockItem(item);
  };
  if (withSides && CanDockBeside()) {
    add(DockItem::kAbove, area.left, area.top, area.right, area.top + 6);
    add(DockItem::kBelow, area.left, area.bottom - 6, area.right, area.bottom);
    // The left and right strips run between the upper and lower ones, which own the corners. An
    // area of 0, 0, 100, 80 gives a left strip of 0, 6, 6, 74.
    add(DockItem::kLeft, area.left, area.top + 6, area.left + 6, area.bottom - 6);
    add(DockItem::kRight, area.right - 6, area.top + 6, area.right, area.bottom - 6);
  } else {
    // Without side strips the replace target gets the whole area: growing it by 6 here cancels the
    // inset of 6 below.
    area = RectInt{area.left - 6, area.top - 6, area.right + 6, area.bottom + 6};
  }
  if (CanDockReplace()) add(DockItem::kReplace, area.left + 6, area.top + 6, area.right - 6, area.bottom - 6);
}

void Window::BuildDragPreviewFrom(const Bitmap& picture) {
  Bitmap* preview = new (std::nothrow) Bitmap(picture);
  Bitmap* highlighted = new (std::nothrow) Bitmap(picture);
  // On failure the previous pair of previews stays. The arithmetic below relies on four bytes per
  // pixel.
  if (!preview || !highlighted || !preview->GetPixels() || !highlighted->GetPixels() || picture.GetType() != RGBA8) {
    delete preview;
    delete highlighted;
    return;
  }
  const RectInt window = GetClientRectScreen();
  const std::int32_t width = picture.GetWidth();
  const std::uint8_t* source = picture.GetPixels();
  std::uint8_t* p = preview->GetPixels();
  std::uint8_t* h = highlighted->GetPixels();
  const WindowServices& services = GetWindowServices();
  for (std::int32_t t = 0; t < services.GetDockItemCount(); ++t) {
    const DockItem* item = services.GetDockItem(t);
    if (!item) continue;
    const RectInt target{item->left, item->top, item->right, item->bottom};
    RectInt area;
    if (target.right <= target.left || target.bottom <= target.top || !Intersect(target, window, area)) continue;
    for (std::int32_t y = area.top; y < area.bottom; ++y) {
      for (std::int32_t x = area.left; x < area.right; ++x) {
        const std::int32_t row = y - window.top;
        const std::int32_t column = x - window.left;
        if (row >= picture.GetHeight() || column >= width) continue;
        const std::size_t at = (static_cast<std::size_t>(row) * width + column) * 4;
        // Distance to the nearest edge of the whole target, 0 on its border. The window's cut does
        // not count, so the shading does not restart there.
        const std::int32_t s = std::min(std::min(y - target.top, target.bottom - y - 1),
                                        std::min(x - target.left, target.right - x - 1));
        // Bytes red, green, blue.
        double tint[3];
        if (item->kind == DockItem::kReplace) {
          // The tint rises quickly from the border and levels off 64 pixels in: s = 0 gives 0, 32
          // gives 0.75, and 64 or more gives 1.
          const double e = 1.0 - std::pow(1.0 - std::min(s / 64.0, 1.0), 2.0);
          const bool grid = x % 64 == 0 || y % 64 == 0;
          tint[0] = grid ? e * 16 : e * 16 + 8;
          tint[1] = grid ? e * 32 + 8 : e * 32 + 16;
          tint[2] = grid ? e * 64 + 24 : e * 64 + 32;
          for (std::int32_t c = 0; c < 3; ++c) {
            // Reads `source` and not `p`, so where targets overlap the later item replaces the
            // earlier tint instead of adding to it. Well inside and off the grid, a red of 200
            // becomes 100 + 24 = 124, and 186 when highlighted.
            p[at + c] = ToByte(source[at + c] / 2 + static_cast<std::int32_t>(tint[c]));
            h[at + c] = ToByte(p[at + c] + p[at + c] / 2);
          }
        } else {
          const double e = 1.0 - std::pow(1.0 - std::min(s / 3.0, 1.0), 2.0);
          const bool insert = item->kind == DockItem::kInsert;
          tint[0] = insert ? e * 32 + 32 : e * 16 + 16;
          tint[1] = insert ? e * 64 + 64 : e * 32 + 32;
          tint[2] = insert ? e * 16 + 16 : e * 64 + 80;
          for (std::int32_t c = 0; c < 3; ++c) {
            p[at + c] = static_cast<std::uint8_t>(static_cast<std::int32_t>(tint[c]));
            h[at + c] = ToByte(2.0 * p[at + c]);
          }
        }
      }
    }
  }
  delete dragPreview;
  delete highlightedDragPreview;
  dragPreview = preview;
  highlightedDragPreview = highlighted;
}

void Window::DrawDockPreview(DrawContext& context) {
  if (!dragPreview) return;
  const DockItem* current = GetWindowServices().GetCurrentDockItem();
  const RectInt window = GetClientRectScreen();
  RectInt area;
  if (!current || !highlightedDragPreview ||
      !Intersect(RectInt{current->left, current->top, current->right, current->bottom}, window, area)) {
    context.DrawBitmap(PointInt{0, 0}, dragPreview);
    return;
  }
  // Works on a copy, so dragPreview stays plain for the next target.
  Bitmap mixed(*dragPreview);
  const std::int32_t width = mixed.GetWidth();
  for (std::int32_t y = area.top; y < area.bottom; ++y) {
    const std::int32_t row = y - window.top;
    if (row < 0 || row >= mixed.GetHeight() || !mixed.GetPixels()) continue;
    const std::size_t at = static_cast<std::size_t>(row) * width * 4;
    std::memcpy(mixed.GetPixels() + at, highlightedDragPreview->GetPixels() + at, static_cast<std::size_t>(width) * 4);
  }
  context.DrawBitmap(PointInt{0, 0}, &mixed);
}

void Window::OnDockDragMove(const PointInt& point) {
  const WindowServices& services = GetWindowServices();
  // Dock items hold screen coordinates, hence the conversion. Moves within the same target stop at
  // the next line, which spares a redraw each time.
  DockItem* item = services.FindDockItemAt(ClientToScreen(point));
  if (item == services.GetCurrentDockItem()) return;
  services.SetCurrentDockItem(item);
  RedrawMainFrameNow();
}

void Window::OnDockDragLeftRelease() { GetWindowServices().DropDockedWindow(); }

// Ends the drag without asking for a drop.
void Window::OnDockDragRightRelease() { GetWindowServices().EndDocking(); }

}  // namespace QEL
