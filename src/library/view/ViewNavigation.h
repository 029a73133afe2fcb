#pragma once
// The camera moves of a 3D view in answer to mouse drags and the wheel. Axis, Ortho-Ball and
// Orbit views keep their camera in their own view values, so moving them rewrites the view
// record; Camera and Spotlight views move or turn the node they look through, which is
// then evaluated like any other edit of its transform. Nothing here is undoable, but every
// call outside a locked view marks the document modified. A move that would leave the view
// degenerate (a vanishing, parallel or non-finite direction or up) keeps the previous values.
#include <cstdint>

#include "library/view/ViewGeometry.h"

namespace QEL {

class CustomDataView;
class Document;
class Node;

// What a move works on: the document, its view record (null reads as an empty view), the
// view kind as the view answers it, the node a Camera or Spotlight view looks through, and
// the view's geometry for turning pixels into world offsets.
struct ViewNavigationContext {
  Document* document = nullptr;
  CustomDataView* view = nullptr;
  std::int32_t kind = 0;
  Node* viewNode = nullptr;
  ViewGeometry geometry;
};

// What changed: the view values (the caller redraws) or the looked-through node, which has
// already been flagged and evaluated with its document (the caller announces it to the
// managers and the views).
struct ViewNavigationResult {
  bool viewChanged = false;
  Node* nodeChanged = nullptr;
};

// Delta: mouse movement since the last move event in pixels, y down. A locked view answers
// at once; every other call ends by marking the document changed, whatever the kind.
// Camera and Spotlight views move their node in its parent's space; turning them also
// writes the node's new world direction into the view record.
ViewNavigationResult NavigatePan(const ViewNavigationContext& context, std::int32_t dx, std::int32_t dy);
ViewNavigationResult NavigateDolly(const ViewNavigationContext& context, std::int32_t dx, std::int32_t dy);
ViewNavigationResult NavigateZoom(const ViewNavigationContext& context, std::int32_t dx, std::int32_t dy);
ViewNavigationResult NavigateRotate(const ViewNavigationContext& context, std::int32_t dx, std::int32_t dy);
ViewNavigationResult NavigateLook(const ViewNavigationContext& context, std::int32_t dx, std::int32_t dy);
ViewNavigationResult NavigateRoll(const ViewNavigationContext& context, std::int32_t dx, std::int32_t dy);

// 1 + 0.003 dy for dy of 1 or more, else 1 / (1 - 0.003 dy), never below 0.1.
double NavigationZoomFactor(std::int32_t dy);

}  // namespace QEL
