#pragma once
// One batch of lines or points that nodes, tools and the view's own overlays hand to a 3D
// view for the frame: the renderer's line event draws it with Direct3D, the GDI path
// projects it through the view's mappings.
#include <cstdint>

#include "library/core/Array.h"
#include "library/core/Color.h"
#include "library/core/Matrix.h"
#include "library/core/VectorPair.h"

namespace QEL {

struct ViewLineBatch {
  static constexpr std::int32_t kPoints = 1;
  static constexpr std::int32_t kLines = 2;

  ViewLineBatch() = default;
  ViewLineBatch(const ViewLineBatch&) = delete;
  ViewLineBatch& operator=(const ViewLineBatch&) = delete;

  // Points are drawn only where the renderer offers a point event.
  std::int32_t kind = kLines;
  // Each pair holds the two ends of one segment; a point batch uses the first of each.
  Array<VectorPair> segments;
  Matrix matrix = Matrix::Identity();
  Color color;
  // Line width or point size in pixels.
  double size = 1.0;
  // Dotted on the GDI path.
  bool styled = false;
  // Drawn over the scene, ignoring its depth.
  bool onTop = false;
  // Also drawn, faded, where the scene hides it.
  bool seeThrough = false;
};

// A new line batch of the colour; null when out of memory.
ViewLineBatch* NewLineBatch(const Color& color);
// Appends the batch, deleting it when the list cannot grow; null is ignored.
void AppendLineBatch(ArrayPtr<ViewLineBatch>& batches, ViewLineBatch* batch);

}  // namespace QEL
