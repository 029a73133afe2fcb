/*
 * Gives frames their common behaviour: the shared junction list, the root pointer, deletion, the
 * brightened drag preview and the painting of splitter bars. Junctions are stored in screen
 * coordinates so that frames at different positions can share one list; the painters subtract
 * their own screenPosition to return to client pixels. InvalidateJunctions only marks the list
 * stale, and the next RebuildJunctions empties it and passes the border sides to the root again.
 * The remaining methods are defaults that do nothing or answer false.
 */
#include "library/gui/Frame.h"

#include <new>

#include "library/core/Array.h"
#include "library/gui/DrawContext.h"
#include "library/gui/Window.h"
#include "library/image/Bitmap.h"

namespace QEL {

namespace {

struct Junctions {
  Array<PointInt> points;
  bool rebuildNeeded = false;
};

// Built on the first call, so use does not depend on the initialisation order of other source
// files.
Junctions& SharedJunctions() {
  static Junctions junctions;
  return junctions;
}

// Not owned: SetRootFrame replaces it without deleting the previous root.
Frame* rootFrame = nullptr;

// Doubles a channel and caps it at 1.0: 0.3 gives 0.6, 0.7 gives 1.0.
double Doubled(double channel) { return channel * 2.0 > 1.0 ? 1.0 : channel * 2.0; }

}  // namespace

Frame::Frame(Frame* parentFrame, std::int32_t frameKind) : parent(parentFrame), kind(frameKind) {}

Frame::~Frame() {
  delete dragPreview;
  delete highlightedDragPreview;
}

void Frame::SetRootFrame(Frame* root) { rootFrame = root; }

Frame* Frame::GetRootFrame() { return rootFrame; }

void Frame::DeleteFrame(Frame* frame) {
  if (!frame) return;
  if (Window* window = Window::FromFrame(frame)) {
    window->SetParentFrame(nullptr);
    window->Delete();
    // The window's own Delete takes over from here; falling through would delete the frame a
    // second time.
    return;
  }
  // Cleared before the delete, or RebuildJunctions would call through a dangling pointer.
  if (frame == rootFrame) rootFrame = nullptr;
  delete frame;
}

void Frame::SetBorderSides(std::uint32_t) {}
void Frame::SetRect(const RectInt&) {}
void Frame::Redraw(String, std::int32_t) {}

void Frame::AddJunction(const PointInt& point) {
  SharedJunctions().points.Add(PointInt{point.x + screenPosition.x, point.y + screenPosition.y});
}

std::int32_t Frame::GetJunctionCount() const { return SharedJunctions().points.GetCount(); }

// An index out of range gives a default point that looks like a real junction, so callers stay
// below GetJunctionCount.
PointInt Frame::GetJunction(std::int32_t index) const {
  const Array<PointInt>& points = SharedJunctions().points;
  return index >= 0 && index < points.GetCount() ? points[index] : PointInt{};
}

void Frame::InvalidateJunctions() { SharedJunctions().rebuildNeeded = true; }

void Frame::RebuildJunctions() {
  Junctions& junctions = SharedJunctions();
  if (!junctions.rebuildNeeded) return;
  // Lowered before the root is called, so an invalidation raised during the pass survives for the
  // next call.
  junctions.rebuildNeeded = false;
  junctions.points.Clear();
  if (rootFrame) rootFrame->SetBorderSides(kAllSides);
}

void Frame::AddDockTargets(Frame*, std::int32_t, std::int32_t, std::int32_t, std::int32_t, bool) {}
void Frame::ReplaceChild(Frame*, Frame*) {}

void Frame::BuildDragPreview() {
  // The old copy goes first: with no preview, or after a failed allocation, the pointer is null
  // instead of stale.
  delete highlightedDragPreview;
  highlightedDragPreview = nullptr;
  if (!dragPreview) return;
  highlightedDragPreview = new (std::nothrow) Bitmap(*dragPreview);
  if (!highlightedDragPreview) return;
  const std::int32_t width = highlightedDragPreview->GetWidth();
  const std::int32_t height = highlightedDragPreview->GetHeight();
  for (std::int32_t y = 0; y < height; ++y) {
    for (std::int32_t x = 0; x < width; ++x) {
      Color color;
      highlightedDragPreview->GetPixel(color, PointInt{x, y});
      // A pixel of 0.2, 0.4, 0.6 becomes 0.4, 0.8, 1.0; dragPreview itself keeps its colours.
      color.red = Doubled(color.red);
      color.green = Doubled(color.green);
      color.blue = Doubled(color.blue);
      color.alpha = 0.0;
      highlightedDragPreview->SetPixel(PointInt{x, y}, color);
    }
  }
}

bool Frame::InsertWindow(std::int32_t, Window*) { return false; }
bool Frame::SplitWithWindow(std::int32_t, Window*, Window*) { return false; }
void Frame::ReplaceGroup(Frame*, Frame*) {}
void Frame::RemoveChild(Frame*) {}
void Frame::PaintSplitterVertical(DrawContext& context, const RectInt& bar) {
  const std::uint32_t face = GetColorSchemeColorRef(0x1100);
  const std::uint32_t light = GetColorSchemeColorRef(0x1200);
  const std::uint32_t dark = GetColorSchemeColorRef(0x1220);
  context.FillRectangle(bar, face);
  context.DrawLineVertical(bar.left + 1, bar.top, bar.bottom, light);
  context.DrawLineVertical(bar.left + 4, bar.top, bar.bottom, dark);
  // Junction pixels go last because they overwrite the two lines. Offsets 1 and 4 along y match
  // the light and dark lines of a horizontal bar whose top is at the junction, with face colour
  // between them.
  for (std::int32_t i = 0; i < GetJunctionCount(); ++i) {
    const PointInt junction = GetJunction(i);
    const std::int32_t x = junction.x - screenPosition.x;
    const std::int32_t y = junction.y - screenPosition.y;
    if (y < bar.top || y > bar.bottom) continue;
    // With bar.left 100, x from 100 to 103 counts as the left side and 103 to 106 as the right, so
    // 103 runs both blocks. At x 101 the face pixels open a two-pixel gap in the light line; at
    // 105 they open the dark line at 104.
    if (x >= bar.left && x <= bar.left + 3) {
      context.SetPixel(x - 1, y + 1, light);
      context.SetPixel(x, y + 2, face);
      context.SetPixel(x, y + 3, face);
      context.SetPixel(x - 1, y + 4, dark);
      context.SetPixel(x, y + 4, dark);
    }
    if (x >= bar.left + 3 && x <= bar.left + 6) {
      context.SetPixel(x, y + 1, light);
      context.SetPixel(x - 1, y + 2, face);
      context.SetPixel(x - 1, y + 3, face);
      context.SetPixel(x, y + 4, dark);
    }
  }
}

void Frame::PaintSplitterHorizontal(DrawContext& context, const RectInt& bar) {
  const std::uint32_t face = GetColorSchemeColorRef(0x1100);
  const std::uint32_t light = GetColorSchemeColorRef(0x1200);
  const std::uint32_t dark = GetColorSchemeColorRef(0x1220);
  context.FillRectangle(bar, face);
  context.DrawLineHorizontal(bar.left, bar.top + 1, bar.right, light);
  context.DrawLineHorizontal(bar.left, bar.top + 4, bar.right, dark);
  for (std::int32_t i = 0; i < GetJunctionCount(); ++i) {
    const PointInt junction = GetJunction(i);
    const std::int32_t x = junction.x - screenPosition.x;
    const std::int32_t y = junction.y - screenPosition.y;
    if (x < bar.left || x > bar.right) continue;
    // The vertical case with the axes swapped: for bar.top 50, a junction at y 51 opens the light
    // line at x + 2 and x + 3, and one at 55 opens the dark line at 54.
    if (y >= bar.top && y <= bar.top + 3) {
      context.SetPixel(x + 1, y - 1, light);
      context.SetPixel(x + 2, y, face);
      context.SetPixel(x + 3, y, face);
      context.SetPixel(x + 4, y - 1, dark);
      context.SetPixel(x + 4, y, dark);
    }
    if (y >= bar.top + 3 && y <= bar.top + 6) {
      context.SetPixel(x + 1, y, light);
      context.SetPixel(x + 2, y - 1, face);
      context.SetPixel(x + 3, y - 1, face);
      context.SetPixel(x + 4, y, dark);
    }
  }
}
void Frame::Paint(DrawContext&) {}

// Set this before junctions are collected, since AddJunction adds the position at that moment;
// points already stored do not follow a later move.
void Frame::SetPlacement(const PointInt& position, const RectInt&) { screenPosition = position; }

}  // namespace QEL
