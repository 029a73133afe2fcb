/*
 * Turns the edit state of a mesh into something a view can draw, by one of two routes:
 * surface-edit events created through the Direct3D renderer, or point and line batches built here.
 * On the second route each kind of element gets a pair of batches, and an element's display flags
 * pick the batch it lands in. A pair is filled first and then handed to the view, giving up its
 * pointers at that moment. The mesh itself is only read.
 */
#include "library/geometry/MeshEditDraw.h"

#include <new>

#include "library/d3d/d3d11/D3DView.h"
#include "library/geometry/CustomDataSurfacePoly.h"
#include "library/geometry/MeshComponentPick.h"
#include "library/geometry/MeshRecords.h"
#include "library/view/ControlView3D.h"

namespace QEL {

// A null mesh adds no event, so a caller leaves out whatever preview it does not have.
void AddEditEvents(D3DView& renderer, D3DRenderEventCollection* collection, Document* document,
                   const EditDrawMeshes& meshes, bool hideCage, bool faceNormals, bool faceCenters) {
  if (meshes.subdivision) {
    renderer.CreateSurfaceEditEvent(collection, document, meshes.subdivision, EditOverlay::kSubdivision, false, false);
    if (hideCage) return;
  }
  if (meshes.mirror) renderer.CreateSurfaceEditEvent(collection, document, meshes.mirror, EditOverlay::kMirror, false, false);
  if (meshes.cage)
    renderer.CreateSurfaceEditEvent(collection, document, meshes.cage, EditOverlay::kCage, faceNormals, faceCenters);
}

namespace {

// A plain and a selected list of one kind, handed to the view together.
struct OverlayPair {
  // Index 0 is the plain list, 1 the selected one. An entry is null when its allocation failed or
  // once it was handed on, and the methods then skip it.
  ViewLineBatch* lists[2] = {nullptr, nullptr};

  OverlayPair(ControlView3D& view, std::int32_t kind, double size, std::int32_t plainKey, std::int32_t selectedKey) {
    const std::int32_t keys[2] = {plainKey, selectedKey};
    for (std::int32_t i = 0; i < 2; ++i) {
      lists[i] = new (std::nothrow) ViewLineBatch;
      if (!lists[i]) continue;
      lists[i]->kind = kind;
      lists[i]->matrix = Matrix::Identity();
      lists[i]->color = view.GetSchemeColor(keys[i]);
      lists[i]->size = size;
    }
  }

  OverlayPair(const OverlayPair&) = delete;
  OverlayPair& operator=(const OverlayPair&) = delete;
  // Frees just the lists that never reached the view, since HandTo clears the others.
  ~OverlayPair() {
    for (ViewLineBatch* list : lists) delete list;
  }

  void Add(std::uint32_t displayFlags, const Vector& a, const Vector& b) {
    ViewLineBatch* list = lists[displayFlags & MeshDisplayFlags::kSelected ? 1 : 0];
    if (list) list->segments.Add(VectorPair{a, b});
  }

  void HandTo(ControlView3D& view) {
    // Taken by reference so that the reset below reaches the member; otherwise the destructor
    // would delete a batch the view now holds.
    for (ViewLineBatch*& list : lists) {
      if (list) view.AddLineBatch(list);
      list = nullptr;
    }
  }
};

}  // namespace

void AddEditCageOverlays(ControlView3D& view, const CustomDataSurfacePoly& mesh, bool allShown) {
  const SurfaceChannel* positions = mesh.GetChannel(CustomDataSurfacePoly::SlotPositions);
  if (!positions) return;
  // With allShown the real flags are replaced by the shown bit alone, so the selected bit is gone
  // and Add picks the plain list.
  const auto flagsOf = [allShown](std::uint32_t displayFlags) {
    return allShown ? MeshDisplayFlags::kShown : displayFlags;
  };
  const auto shown = [](std::uint32_t displayFlags) { return (displayFlags & MeshDisplayFlags::kShown) != 0; };
  const MeshArray<Vector>& points = positions->values;
  const Vector zero{};

  OverlayPair vertices(view, ViewLineBatch::kPoints, 4.0, 0x9100, 0x9200);
  const VertexArray& vertexArray = mesh.GetVertices();
  // Vertex i has its position at values[i], so the shorter of the two arrays ends the loop.
  for (std::int32_t i = 0; i < vertexArray.GetCount() && i < points.GetCount(); ++i) {
    const std::uint32_t flags = flagsOf(vertexArray[i].displayFlags);
    if (shown(flags)) vertices.Add(flags, points[i], zero);
  }
  vertices.HandTo(view);

  const FaceArray& faces = mesh.GetFaces();
  // FaceCenter answers the origin for a bad face, which would draw a stray point there; this test
  // drops such faces first.
  auto faceValid = [&](std::int32_t f) {
    if (f >= positions->corners.GetCount()) return false;
    const CornerQuad& quad = positions->corners[f];
    for (std::int32_t c = 0; c < 4; ++c) {
      if (quad[c] < 0 || quad[c] >= points.GetCount()) return false;
    }
    return true;
  };

  OverlayPair centres(view, ViewLineBatch::kPoints, 3.0, 0x9150, 0x9250);
  if (view.GetEditDisplayFlag2()) {
    for (std::int32_t f = 0; f < faces.GetCount(); ++f) {
      const std::uint32_t flags = flagsOf(faces[f].displayFlags);
      if (shown(flags) && faceValid(f)) centres.Add(flags, FaceCenter(*positions, f), zero);
    }
  }
  centres.HandTo(view);

  OverlayPair edges(view, ViewLineBatch::kLines, 1.0, 0x9110, 0x9210);
  const EdgeArray& edgeArray = mesh.GetEdges();
  for (std::int32_t e = 0; e < edgeArray.GetCount(); ++e) {
    const MeshEdge& edge = edgeArray[e];
    const std::uint32_t flags = flagsOf(edge.displayFlags);
    if (!shown(flags) || edge.vertex0 < 0 || edge.vertex1 < 0 || edge.vertex0 >= points.GetCount() ||
        edge.vertex1 >= points.GetCount())
      continue;
    edges.Add(flags, points[edge.vertex0], points[edge.vertex1]);
  }
  edges.HandTo(view);

  OverlayPair normals(view, ViewLineBatch::kLines, 1.0, 0x9140, 0x9240);
  if (view.GetEditDisplayFlag1()) {
    // Scaling by the pixel size keeps the normals equally long on screen at different zooms: at
    // 0.5 units per pixel they are 8 units long.
    const double length = view.GetPixelSize() * 16.0;
    for (std::int32_t f = 0; f < faces.GetCount(); ++f) {
      const std::uint32_t flags = flagsOf(faces[f].displayFlags);
      if (!shown(flags) || !faceValid(f)) continue;
      const Vector centre = FaceCenter(*positions, f);
      const Vector n = mesh.GetFaceNormal(f);
      normals.Add(flags, centre,
                  Vector{centre.x + n.x * length, centre.y + n.y * length, centre.z + n.z * length, 1.0});
    }
  }
  normals.HandTo(view);
}

}  // namespace QEL
