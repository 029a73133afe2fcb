#include "library/gui/Frame.h"

#include <new>

#include "library/core/Array.h"
#include "library/image/Bitmap.h"

namespace QEL {

namespace {

struct Junctions {
  Array<PointInt> points;
  bool rebuildNeeded = false;
};

Junctions& SharedJunctions() {
  static Junctions junctions;
  return junctions;
}

Frame* rootFrame = nullptr;

double Doubled(double channel) { return channel * 2.0 > 1.0 ? 1.0 : channel * 2.0; }

}  // namespace

Frame::Frame(Frame* parentFrame, std::int32_t frameKind) : parent(parentFrame), kind(frameKind) {}

Frame::~Frame() {
  delete dragPreview;
  delete highlightedDragPreview;
}

void Frame::SetRootFrame(Frame* root) { rootFrame = root; }

void Frame::SetBorderSides(std::uint32_t) {}
void Frame::SetRect(const RectInt&) {}
void Frame::Redraw(String, std::int32_t) {}

void Frame::AddJunction(const PointInt& point) {
  SharedJunctions().points.Add(PointInt{point.x + screenPosition.x, point.y + screenPosition.y});
}

std::int32_t Frame::GetJunctionCount() const { return SharedJunctions().points.GetCount(); }

PointInt Frame::GetJunction(std::int32_t index) const {
  const Array<PointInt>& points = SharedJunctions().points;
  return index >= 0 && index < points.GetCount() ? points[index] : PointInt{};
}

void Frame::InvalidateJunctions() { SharedJunctions().rebuildNeeded = true; }

void Frame::RebuildJunctions() {
  Junctions& junctions = SharedJunctions();
  if (!junctions.rebuildNeeded) return;
  junctions.rebuildNeeded = false;
  junctions.points.Clear();
  if (rootFrame) rootFrame->SetBorderSides(kAllSides);
}

void Frame::AddDockTargets(Frame*, std::int32_t, std::int32_t, std::int32_t, std::int32_t, bool) {}
void Frame::ReplaceChild(Frame*, Frame*) {}

void Frame::BuildDragPreview() {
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
      color.red = Doubled(color.red);
      color.green = Doubled(color.green);
      color.blue = Doubled(color.blue);
      color.alpha = 0.0;
      highlightedDragPreview->SetPixel(PointInt{x, y}, color);
    }
  }
}

void Frame::InsertWindow(std::int32_t, Window*) {}
void Frame::SplitWithWindow(std::int32_t, Window*, Window*) {}
void Frame::ReplaceGroup(Frame*, Frame*) {}
void Frame::RemoveChild(Frame*) {}
void Frame::PaintSplitterVertical(DrawContext&, const RectInt&) {}
void Frame::PaintSplitterHorizontal(DrawContext&, const RectInt&) {}
void Frame::Paint(DrawContext&) {}

void Frame::SetPlacement(const PointInt& position, const RectInt&) { screenPosition = position; }

}  // namespace QEL
