#pragma once
// Small meshes the geometry tests share.
#include <cmath>
#include <cstdint>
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

// nx x ny unit quads in the z = 0 plane: vertex y * (nx + 1) + x, faces row by row.
inline CustomDataSurfacePoly* Grid(int nx, int ny, bool mapping = false) {
  std::vector<Vector> points;
  for (int y = 0; y <= ny; ++y)
    for (int x = 0; x <= nx; ++x) points.push_back({double(x), double(y), 0, 1});
  std::vector<Quad> quads;
  for (int y = 0; y < ny; ++y)
    for (int x = 0; x < nx; ++x) {
      const int a = y * (nx + 1) + x;
      quads.push_back({a, a + 1, a + nx + 2, a + nx + 1});
    }
  return Make(points, quads, mapping);
}

// 2 x 2 quads in the z = 0 plane, the centre vertex is 4.
inline CustomDataSurfacePoly* Grid2x2() { return Grid(2, 2); }

// The unit cube without its face in the plane through the origin across the axis (0 x,
// 1 y, 2 z), so open there.
inline CustomDataSurfacePoly* HalfCube(int axis) {
  const std::vector<Quad> sides = {{0, 1, 2, 3}, {7, 6, 5, 4}, {4, 5, 1, 0}, {5, 6, 2, 1}, {6, 7, 3, 2}, {7, 4, 0, 3}};
  const int open = axis == 0 ? 5 : axis == 1 ? 2 : 0;
  std::vector<Quad> kept;
  for (int f = 0; f < 6; ++f)
    if (f != open) kept.push_back(sides[f]);
  return Make({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}}, kept);
}

// A cube of k x k grids pushed onto a sphere with noise, its grid seams stored twice.
inline CustomDataSurfacePoly* NoisySphere(int k, double noise) {
  std::uint32_t state = 9;
  auto random = [&] {
    state = state * 1664525u + 1013904223u;
    return static_cast<double>(state >> 8) / (1 << 24);
  };
  std::vector<Vector> points;
  std::vector<Quad> quads;
  const int side = k + 1;
  for (int cube = 0; cube < 6; ++cube) {
    const int axis = cube / 2;
    const double sign = cube % 2 ? 1.0 : -1.0;
    const int base = static_cast<int>(points.size());
    for (int j = 0; j < side; ++j) {
      for (int i = 0; i < side; ++i) {
        double c[3];
        c[axis] = sign;
        c[(axis + 1) % 3] = 2.0 * i / k - 1;
        c[(axis + 2) % 3] = 2.0 * j / k - 1;
        const double length = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
        const double r = 1.0 + noise * (random() - 0.5);
        points.push_back({c[0] / length * r, c[1] / length * r, c[2] / length * r, 1});
      }
    }
    for (int j = 0; j < k; ++j)
      for (int i = 0; i < k; ++i) quads.push_back({base + j * side + i, base + (j + 1) * side + i,
                                                   base + (j + 1) * side + i + 1, base + j * side + i + 1});
  }
  return Make(points, quads);
}

inline void Finish(CustomDataSurfacePoly& mesh, double angle = 60.0) {
  mesh.WeldVertices(1e-10, true);
  mesh.BuildEdges();
  mesh.LinkEdgesToFaces();
  mesh.FlagHardEdges(angle);
  mesh.ComputeNormals(angle);
}

}  // namespace QEL::MeshFixtures
