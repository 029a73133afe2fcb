#pragma once
// Small meshes the geometry tests share.
#include <initializer_list>
#include <vector>

#include "library/geometry/CustomDataSurfacePoly.h"

namespace QEL::MeshFixtures {

struct Quad {
  int a, b, c, d;
};

// Positions and faces filled the way the builders fill them, with one vertex record per
// position; a face whose d equals c is a triangle.
inline CustomDataSurfacePoly* Make(const std::vector<Vector>& points, const std::vector<Quad>& quads,
                                   bool mapping = false) {
  auto* mesh = new CustomDataSurfacePoly;
  const int n = static_cast<int>(points.size());
  const int f = static_cast<int>(quads.size());
  SurfaceChannel* positions = mesh->CreateChannel(0, n, f);
  SurfaceChannel* uv = mapping ? mesh->CreateChannel(5, n, f) : nullptr;
  mesh->GetVertices().Resize(n);
  mesh->GetFaces().Resize(f);
  for (int i = 0; i < n; ++i) {
    positions->values[i] = points[i];
    positions->values[i].w = 1.0;
    if (uv) uv->values[i] = {points[i].x, points[i].y, 0, 0};
  }
  for (int i = 0; i < f; ++i) {
    positions->corners[i] = CornerQuad{{quads[i].a, quads[i].b, quads[i].c, quads[i].d}};
    if (uv) uv->corners[i] = positions->corners[i];
  }
  return mesh;
}

// Unit cube whose face normals point outwards.
inline CustomDataSurfacePoly* Cube(bool mapping = false) {
  return Make({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}},
              {{0, 1, 2, 3}, {7, 6, 5, 4}, {4, 5, 1, 0}, {5, 6, 2, 1}, {6, 7, 3, 2}, {7, 4, 0, 3}}, mapping);
}

// 2 x 2 quads in the z = 0 plane, the centre vertex is 4.
inline CustomDataSurfacePoly* Grid2x2() {
  std::vector<Vector> points;
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) points.push_back({double(x), double(y), 0, 1});
  return Make(points, {{0, 1, 4, 3}, {1, 2, 5, 4}, {3, 4, 7, 6}, {4, 5, 8, 7}});
}

inline void Finish(CustomDataSurfacePoly& mesh, double angle = 60.0) {
  mesh.WeldVertices(1e-10, true);
  mesh.BuildEdges();
  mesh.LinkEdgesToFaces();
  mesh.FlagHardEdges(angle);
  mesh.ComputeNormals(angle);
}

}  // namespace QEL::MeshFixtures
