#pragma once
// The scratch form of a mesh for the editing kernels (subdivision, extrude, bevel): points
// with their positions, edges with both faces, and polygons that carry the channel values
// of their corners inline, so that a kernel appends points and polygons and flags old ones
// deleted without maintaining the channels' shared index tables. The source mesh is never
// changed; ToMesh makes a new one.
#include <cstdint>

#include "library/geometry/MeshRecords.h"

namespace QEL {

class CustomDataSurfacePoly;

// The bits an edit element shares with its mesh record keep the record's values, so that
// PropagateFlag can carry them over by mask.
namespace EditFlags {
constexpr std::int32_t kDeleted = MeshFlags::kDeleted;
constexpr std::int32_t kLocked = MeshFlags::kLocked;
constexpr std::int32_t kSelected = MeshFlags::kSelected;
constexpr std::int32_t kInnerEdge = 0x20;
constexpr std::int32_t kSubdivided = 0x100;
}  // namespace EditFlags

// A corner's values in the channels it carries, in slot order: values[i] belongs to the
// i-th carried slot. Only the slots from kFirstCarriedSlot on that the mesh has are
// carried; slot 0 (the positions live in the points) and the slots 1 to 3 (normals and
// tangent frames, which the conversion always rebuilds) never are.
struct EditMeshCornerBlock {
  static constexpr std::int32_t kFirstCarriedSlot = 4;
  static constexpr std::int32_t kMaxCarried = 8 - kFirstCarriedSlot;
  Vector values[kMaxCarried];
};

struct EditMeshPoint {
  MeshVertex vertex;
  Vector position;
  std::int32_t editFlags = 0;
};

struct EditMeshEdge {
  MeshEdge edge;
  std::int32_t point0 = 0;
  std::int32_t point1 = 0;
  std::int32_t face0 = -1;
  std::int32_t face1 = -1;
  std::int32_t editFlags = 0;
};

struct EditMeshPolygon {
  MeshFace face;
  std::int32_t cornerCount = 0;
  std::int32_t points[4] = {0, 0, 0, 0};
  // The first of its four corners in the mesh's corner values (counted in corners); -1
  // while the mesh carries no channel values.
  std::int32_t blocks = -1;
  std::int32_t edges[4] = {-1, -1, -1, -1};
  std::int32_t editFlags = 0;

  void Init() { *this = EditMeshPolygon{}; }
};

class EditMesh {
 public:
  // Room for extraPoints more points and extraPolygons more polygons is reserved as the
  // mesh is loaded, so that a kernel that knows what it adds never moves the arrays.
  explicit EditMesh(const CustomDataSurfacePoly& mesh, std::int64_t extraPoints = 0, std::int64_t extraPolygons = 0) {
    LoadFromMesh(mesh, extraPoints, extraPolygons);
  }
  EditMesh(const EditMesh&) = delete;
  EditMesh& operator=(const EditMesh&) = delete;

  void LoadFromMesh(const CustomDataSurfacePoly& mesh, std::int64_t extraPoints = 0, std::int64_t extraPolygons = 0);
  // A new mesh: every polygon corner gets values of its own in the channels 1 to 7, deleted
  // points and polygons are dropped, edges are derived from the faces and normals rebuilt
  // at 60 degrees.
  CustomDataSurfacePoly* ToMesh() const;
  void Free();

  EditMeshPolygon* GetPolygon(std::int32_t i) { return i >= 0 && i < polygons.GetCount() ? &polygons[i] : nullptr; }
  // Corner k of the polygon; all zero when the mesh carries no per-corner values.
  EditMeshCornerBlock GetCorner(const EditMeshPolygon& polygon, std::int32_t k) const;
  // The GetCarriedCount values of corner k in carried order, zeros when the polygon has no
  // values of its own. The pointer is valid until the next polygon is added.
  const Vector* GetCornerValues(const EditMeshPolygon& polygon, std::int32_t k) const;
  // Whether any channel slot from kFirstCarriedSlot on is present, so that values are kept.
  bool CarriesCorners() const { return carriedCount > 0; }
  std::int32_t GetCarriedCount() const { return carriedCount; }
  // ORs into the edit flags of every element the bits of mask its mesh record has.
  void PropagateFlag(std::int32_t mask);
  bool AddPoint(const EditMeshPoint& point) { return points.Add(point); }
  bool AddTriangle(const MeshFace& face, std::int32_t p0, std::int32_t p1, std::int32_t p2,
                   const EditMeshCornerBlock& b0, const EditMeshCornerBlock& b1, const EditMeshCornerBlock& b2);
  bool AddQuad(const MeshFace& face, std::int32_t p0, std::int32_t p1, std::int32_t p2, std::int32_t p3,
               const EditMeshCornerBlock& b0, const EditMeshCornerBlock& b1, const EditMeshCornerBlock& b2,
               const EditMeshCornerBlock& b3);
  // A quad with the source's face record (selection cleared), corners c0..c3 of the
  // source, and the shading group given (the source's for -1).
  bool AddQuadFromPolygon(std::int32_t source, std::int32_t p0, std::int32_t p1, std::int32_t p2, std::int32_t p3,
                          std::int32_t c0, std::int32_t c1, std::int32_t c2, std::int32_t c3, std::int32_t group);

  // corners[k] holds GetCarriedCount values of corner k and may point into this mesh's own
  // values; triangles repeat their last corner.
  bool AddPolygon(const MeshFace& face, std::int32_t cornerCount, const std::int32_t* indices,
                  const Vector* const* corners);
  // Room for n polygons and their corner values.
  bool Reserve(std::int32_t n);

  MeshArray<EditMeshPoint> points;
  MeshArray<EditMeshEdge> edges;
  MeshArray<EditMeshPolygon> polygons;
  // GetCarriedCount values per corner, four corners per polygon that has values.
  MeshArray<Vector> cornerValues;
  bool present[8] = {};

 private:
  std::int32_t carriedCount = 0;
  std::int32_t carriedSlots[EditMeshCornerBlock::kMaxCarried] = {};
};

}  // namespace QEL
