/*
 * Finds the vertices, edges or faces of a mesh under a pick request and turns them into selection
 * changes. The collectors run the view's hit tests and put element indices into a pick result;
 * ChooseClickedElement reduces that to one index, which ClickTakesEffect and ApplyClick weigh with
 * the modifier keys. A rectangle takes the same path with a list of indices. Positions come from
 * target.tested while the selection flags live in target.mesh, so the two may differ in length and
 * the loops check indices before reading points.
 */
#include "library/geometry/MeshComponentPick.h"

#include "library/core/PickHitList.h"
#include "library/geometry/CustomDataSurfacePoly.h"
#include "library/view/ControlView3D.h"
#include "library/view/PickRequest.h"
#include "platform/win32/ui/Messages.h"
#include "platform/win32/ui/User.h"

namespace QEL {

namespace {
// The high bit of GetAsyncKeyState's result is set while the key is down; the mask drops the low
// bit, which concerns earlier presses.
bool KeyDown(int left, int right) { return (GetAsyncKeyState(left) & 0x8000) || (GetAsyncKeyState(right) & 0x8000); }
}  // namespace

ClickKeys ReadClickKeys() {
  ClickKeys keys;
  keys.ctrl = KeyDown(VK_LCONTROL, VK_RCONTROL);
  keys.shift = KeyDown(VK_LSHIFT, VK_RSHIFT);
  return keys;
}

// Averages the corners that CornerCount reports. A face out of range, or with one of those corners
// out of range, gives the origin; the corners are all checked before summing, so no partial sum
// gets out. Corners (0,0,0), (3,0,0) and (0,3,0) give (1,1,0), with w left at 1.
Vector FaceCenter(const SurfaceChannel& positions, std::int32_t face) {
  Vector centre{0.0, 0.0, 0.0, 1.0};
  if (face < 0 || face >= positions.corners.GetCount()) return centre;
  const CornerQuad& quad = positions.corners[face];
  const std::int32_t corners = quad.CornerCount();
  for (std::int32_t c = 0; c < corners; ++c) {
    if (quad[c] < 0 || quad[c] >= positions.values.GetCount()) return Vector{0.0, 0.0, 0.0, 1.0};
  }
  for (std::int32_t c = 0; c < corners; ++c) {
    const Vector& p = positions.values[quad[c]];
    centre.x += p.x;
    centre.y += p.y;
    centre.z += p.z;
  }
  centre.x /= corners;
  centre.y /= corners;
  centre.z /= corners;
  return centre;
}

double ViewDepthOf(const ControlView3D& view, const Vector& point) { return view.GetGeometry().ViewDepth(point); }

namespace {

// Null when the mesh or the tested data is missing, which callers take as nothing to hit. Once
// this has returned a channel, target.mesh may be dereferenced.
const SurfaceChannel* TestedPositions(const ComponentPickTarget& target) {
  if (!target.mesh || !target.tested) return nullptr;
  return target.tested->GetChannel(CustomDataSurfacePoly::SlotPositions);
}

bool ValidPoint(const SurfaceChannel& positions, std::int32_t i) { return i >= 0 && i < positions.values.GetCount(); }

// The vertex records stand one per position; a copy that lost some tests only the common part.
std::int32_t VertexCount(const CustomDataSurfacePoly& mesh, const SurfaceChannel& positions) {
  const std::int32_t records = mesh.GetVertices().GetCount();
  return records < positions.values.GetCount() ? records : positions.values.GetCount();
}

// The 0 for None puts every index out of range in SelectionWord, so no flags are reached in that
// mode.
std::int32_t ElementCount(const CustomDataSurfacePoly& mesh, ComponentMode mode) {
  switch (mode) {
    case ComponentMode::Vertices: return mesh.GetVertices().GetCount();
    case ComponentMode::Edges: return mesh.GetEdges().GetCount();
    case ComponentMode::Faces: return mesh.GetFaces().GetCount();
    case ComponentMode::None: break;
  }
  return 0;
}

// Null outside the mode's array.
const std::uint32_t* SelectionWord(const CustomDataSurfacePoly& mesh, ComponentMode mode, std::int32_t i) {
  if (i < 0 || i >= ElementCount(mesh, mode)) return nullptr;
  switch (mode) {
    case ComponentMode::Vertices: return &mesh.GetVertices()[i].flags;
    case ComponentMode::Edges: return &mesh.GetEdges()[i].flags;
    case ComponentMode::Faces: return &mesh.GetFaces()[i].flags;
    case ComponentMode::None: break;
  }
  return nullptr;
}

// The const cast away here is only the one this call added: the caller's mesh is writable.
std::uint32_t* SelectionWord(CustomDataSurfacePoly& mesh, ComponentMode mode, std::int32_t i) {
  return const_cast<std::uint32_t*>(SelectionWord(static_cast<const CustomDataSurfacePoly&>(mesh), mode, i));
}

// Checks all four slots whatever CornerCount says, so a triangle passes only if its fourth slot
// holds a valid index too.
bool FaceCornersValid(const SurfaceChannel& positions, std::int32_t face) {
  if (face < 0 || face >= positions.corners.GetCount()) return false;
  const CornerQuad& quad = positions.corners[face];
  for (std::int32_t c = 0; c < 4; ++c) {
    if (!ValidPoint(positions, quad[c])) return false;
  }
  return true;
}

// Calls found(i) for every element of the mode that passes the view's test: vertices by
// their positions, edges by their segments, faces by their centres. Elements whose points
// lie outside the tested positions are passed over.
template <typename Found>
void ForEachElementUnder(const ControlView3D& view, const ComponentPickTarget& target, PickRequest& request,
                         ComponentMode mode, Found found) {
  const SurfaceChannel* positions = TestedPositions(target);
  if (!positions) return;
  const CustomDataSurfacePoly& mesh = *target.mesh;
  switch (mode) {
    case ComponentMode::Vertices: {
      const std::int32_t count = VertexCount(mesh, *positions);
      for (std::int32_t i = 0; i < count; ++i) {
        if (view.HitTestPoint(request, positions->values[i], target.scale)) found(i);
      }
      break;
    }
    case ComponentMode::Edges: {
      const EdgeArray& edges = mesh.GetEdges();
      for (std::int32_t i = 0; i < edges.GetCount(); ++i) {
        const MeshEdge& edge = edges[i];
        if (!ValidPoint(*positions, edge.vertex0) || !ValidPoint(*positions, edge.vertex1)) continue;
        if (view.HitTestSegment(request, positions->values[edge.vertex0], positions->values[edge.vertex1],
                                target.scale))
          found(i);
      }
      break;
    }
    case ComponentMode::Faces: {
      for (std::int32_t i = 0; i < mesh.GetFaces().GetCount(); ++i) {
        // The validity check must come first: FaceCenter answers the origin for a bad face, which
        // could then be picked there.
        if (FaceCornersValid(*positions, i) && view.HitTestPoint(request, FaceCenter(*positions, i), target.scale))
          found(i);
      }
      break;
    }
    case ComponentMode::None: break;
  }
}

// One hit per element under the request, with the depth and distance its test left.
bool CollectHits(const ControlView3D& view, const ComponentPickTarget& target, PickRequest& request,
                 ComponentMode mode, PickResult& hits) {
  bool added = false;
  ForEachElementUnder(view, target, request, mode, [&](std::int32_t i) {
    // The |= does not short-circuit, so every element is still added after the first success.
    added |= hits.AddElementHit(target.node, i, request.depth, request.distance);
  });
  return added;
}

}  // namespace

bool CollectVertexHits(const ControlView3D& view, const ComponentPickTarget& target, PickRequest& request,
                       PickResult& hits) {
  return CollectHits(view, target, request, ComponentMode::Vertices, hits);
}

bool CollectEdgeHits(const ControlView3D& view, const ComponentPickTarget& target, PickRequest& request,
                     PickResult& hits) {
  return CollectHits(view, target, request, ComponentMode::Edges, hits);
}

// Gathers faces in two ways: those whose centres pass the view's test, then the one a ray through
// the pixel strikes, which finds a large face clicked far from its centre. The same face can be
// handed to AddElementHit by both.
bool CollectFaceHits(const ControlView3D& view, const ComponentPickTarget& target, PickRequest& request,
                     PickResult& hits) {
  if (!TestedPositions(target)) return false;
  bool found = CollectHits(view, target, request, ComponentMode::Faces, hits);

  CustomDataSurfacePoly& mesh = *target.mesh;
  // Built on the first pick that finds none, which is why picking needs a writable mesh.
  if (!mesh.GetAccelerator()) mesh.BuildAccelerator();
  Vector start, second;
  view.GetPickRay(request.pixel[0], request.pixel[1], start, second);
  double distance = 1e14;
  std::int32_t face = -1;
  if (mesh.RayCast(target.toWorld, target.toLocal, start, second, &distance, &face) && face >= 0) {
    // The distance is a length from start, so the direction must be a unit vector before it is
    // scaled. With start (0,0,10), second (0,0,8) and distance 4, d is (0,0,-1) and the point
    // (0,0,6).
    const Vector d = Vector::Normalized(Vector{second.x - start.x, second.y - start.y, second.z - start.z, 0.0});
    const Vector point{start.x + distance * d.x, start.y + distance * d.y, start.z + distance * d.z, 1.0};
    // This hit did not come from the view's test, so its depth is worked out from the point; its
    // distance is 0 because the ray passes through the face itself.
    found |= hits.AddElementHit(target.node, face, ViewDepthOf(view, point), 0.0);
  }
  return found;
}

bool CollectComponentHits(ComponentMode mode, const ControlView3D& view, const ComponentPickTarget& target,
                          PickRequest& request, PickResult& hits) {
  switch (mode) {
    case ComponentMode::Vertices: return CollectVertexHits(view, target, request, hits);
    case ComponentMode::Edges: return CollectEdgeHits(view, target, request, hits);
    case ComponentMode::Faces: return CollectFaceHits(view, target, request, hits);
    case ComponentMode::None: break;
  }
  return false;
}

// Shift takes the front hit, otherwise the nearest one counts. The result is -1 both without a hit
// and for a hit that names no element.
std::int32_t ChooseClickedElement(const PickResult& hits, bool shift) {
  const PickHit* hit = shift ? hits.FindFrontHit() : hits.FindNearestHit();
  return hit && hit->element >= 0 ? hit->element : -1;
}

// A click on an element counts in any mode but None. A miss counts only with the select tool and
// neither key held, where ApplyClick clears the selection.
bool ClickTakesEffect(ComponentMode mode, std::int32_t element, ClickKeys keys, bool selectTool) {
  if (mode == ComponentMode::None) return false;
  if (element >= 0) return true;
  return !keys.ctrl && !keys.shift && selectTool;
}

// Ctrl toggles the element and Shift alone only adds it, leaving the rest selected; with both
// held, Ctrl decides. Otherwise the element replaces the selection. An element of -1 deselects
// even with a key held, so ask ClickTakesEffect first.
void ApplyClick(CustomDataSurfacePoly& mesh, ComponentMode mode, std::int32_t element, ClickKeys keys) {
  std::uint32_t* word = SelectionWord(mesh, mode, element);
  if ((keys.ctrl || keys.shift) && element >= 0) {
    if (!word) return;
    if (!(*word & MeshFlags::kSelected)) *word |= MeshFlags::kSelected;
    else if (keys.ctrl) *word &= ~MeshFlags::kSelected;
    return;
  }
  ChangeSelection(mesh, mode, SelectionChange::Deselect);
  // Set after the deselect, or it would be wiped again. The pointer was taken before that call,
  // which therefore must not reallocate the element records.
  if (word) *word |= MeshFlags::kSelected;
}

// Appends indices in ascending order without emptying the list first.
void CollectElementsInRectangle(const ControlView3D& view, const ComponentPickTarget& target, PickRequest& request,
                                ComponentMode mode, Array<std::int32_t>& inside) {
  ForEachElementUnder(view, target, request, mode, [&inside](std::int32_t i) { inside.Add(i); });
}

// Replacing counts as a change even with an empty list. Adding counts only if some listed element
// is not yet selected: with 3 and 5 selected, adding {3, 5} gives false and {3, 5, 7} true.
bool RectangleChangesSelection(const CustomDataSurfacePoly& mesh, ComponentMode mode,
                               const Array<std::int32_t>& inside, bool add) {
  if (mode == ComponentMode::None) return false;
  if (!add) return true;
  for (std::int32_t i = 0; i < inside.GetCount(); ++i) {
    const std::uint32_t* word = SelectionWord(mesh, mode, inside[i]);
    if (word && !(*word & MeshFlags::kSelected)) return true;
  }
  return false;
}

void ApplyRectangle(CustomDataSurfacePoly& mesh, ComponentMode mode, const Array<std::int32_t>& inside, bool add) {
  if (!add) ChangeSelection(mesh, mode, SelectionChange::Deselect);
  for (std::int32_t i = 0; i < inside.GetCount(); ++i) {
    // Indices outside the mode's array have no word and are passed over, so a list that has
    // outlived some elements does no harm.
    if (std::uint32_t* word = SelectionWord(mesh, mode, inside[i])) *word |= MeshFlags::kSelected;
  }
}

// Each vertex that passes the test overwrites out, so the last one in index order wins; out is
// unchanged when none passes.
bool FindSnapVertex(const ControlView3D& view, const ComponentPickTarget& target, PickRequest& request,
                    const MeshVertex* excluded, Vector& out) {
  const SurfaceChannel* positions = TestedPositions(target);
  if (!positions) return false;
  bool found = false;
  const std::int32_t count = VertexCount(*target.mesh, *positions);
  for (std::int32_t i = 0; i < count; ++i) {
    // Compared by address: excluded must point into this mesh's own vertex array, as a copy of the
    // record would match nothing. Null excludes no vertex.
    if (&target.mesh->GetVertices()[i] == excluded) continue;
    if (view.HitTestPoint(request, positions->values[i], target.scale)) {
      out = positions->values[i];
      found = true;
    }
  }
  return found;
}

}  // namespace QEL
