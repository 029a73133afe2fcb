/*
 * Turns the selected bits of vertices, edges or faces into per-vertex weights, a centre and
 * counts, and changes those bits. Weights and centre share one walk over the selected elements'
 * corners, which yields position indices. For a soft selection the touched positions become
 * distance 0, the others get a straight or along-edge distance, and a falloff curve maps distance
 * to weight. Changing the selection leaves the weights as they were, so they have to be updated
 * afterwards.
 */
#include "library/geometry/MeshSelection.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "library/geometry/CustomDataSurfacePoly.h"

namespace QEL {

namespace {

double Distance(const Vector& a, const Vector& b) {
  const double dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

bool IsSelected(std::uint32_t flags) { return (flags & MeshFlags::kSelected) != 0; }

// Calls visit(position index) for each corner of each selected element of the mode; corner
// indices outside the position array are skipped.
template <typename Visit>
void ForEachSelectedCorner(const CustomDataSurfacePoly& mesh, ComponentMode mode, Visit visit) {
  const SurfaceChannel* positions = mesh.GetChannel(0);
  if (!positions) return;
  const std::int32_t n = positions->values.GetCount();
  // Guards each index here, so that visitors can use it on the position array unchecked. A corner
  // shared by several selected elements is visited once for each of them.
  auto corner = [&](std::int32_t i) {
    if (i >= 0 && i < n) visit(i);
  };
  switch (mode) {
    case ComponentMode::Vertices: {
      const VertexArray& vertices = mesh.GetVertices();
      for (std::int32_t i = 0; i < vertices.GetCount(); ++i)
        if (IsSelected(vertices[i].flags)) corner(i);
      break;
    }
    case ComponentMode::Edges: {
      const EdgeArray& edges = mesh.GetEdges();
      for (std::int32_t i = 0; i < edges.GetCount(); ++i)
        if (IsSelected(edges[i].flags)) {
          corner(edges[i].vertex0);
          corner(edges[i].vertex1);
        }
      break;
    }
    case ComponentMode::Faces: {
      const FaceArray& faces = mesh.GetFaces();
      // Face records and corner quads pair by index, so the walk stops at the shorter array.
      const std::int32_t quads = std::min(faces.GetCount(), positions->corners.GetCount());
      for (std::int32_t i = 0; i < quads; ++i) {
        if (!IsSelected(faces[i].flags)) continue;
        const CornerQuad& q = positions->corners[i];
        // A triangle repeats corner 2 as corner 3; stopping at the corner count keeps that point
        // from being visited twice and weighing double in the centre.
        for (std::int32_t k = 0; k < q.CornerCount(); ++k) corner(q[k]);
      }
      break;
    }
    case ComponentMode::None:
      break;
  }
}

// Compares each untouched position with every touched one, so the cost grows with the product of
// their numbers. Without touched positions, d keeps its -1 entries and the weights come out 0.
void StraightDistances(const MeshArray<Vector>& p, const std::vector<char>& touched, std::vector<double>& d) {
  std::vector<std::int32_t> sources;
  for (std::int32_t i = 0; i < static_cast<std::int32_t>(touched.size()); ++i)
    if (touched[i]) sources.push_back(i);
  if (sources.empty()) return;
  for (std::int32_t i = 0; i < static_cast<std::int32_t>(d.size()); ++i) {
    if (touched[i]) continue;
    double best = Distance(p[i], p[sources[0]]);
    for (std::int32_t s : sources) best = std::min(best, Distance(p[i], p[s]));
    d[i] = best;
  }
}

// Relaxes distances over the edges until a whole pass changes nothing, so the edge order affects
// the number of passes but not which vertices are reached. With edges 1-2 (length 2) and 0-1
// (length 1) stored in that order and vertex 0 selected, the first pass sets vertex 1 to 1, the
// second sets vertex 2 to 3, and the third ends the loop. Vertices with no path to the selection
// stay at -1.
void EdgeDistances(const CustomDataSurfacePoly& mesh, const MeshArray<Vector>& p, std::vector<double>& d) {
  const EdgeArray& edges = mesh.GetEdges();
  const std::int32_t n = p.GetCount();
  for (bool changed = true; changed;) {
    changed = false;
    for (std::int32_t i = 0; i < edges.GetCount(); ++i) {
      const std::int32_t a = edges[i].vertex0, b = edges[i].vertex1;
      if (a < 0 || a >= n || b < 0 || b >= n) continue;
      double& da = d[a];
      double& db = d[b];
      if (da < 0 && db < 0) continue;
      const double length = Distance(p[a], p[b]);
      if (da < 0) {
        da = db + length;
        changed = true;
      } else if (db < 0) {
        db = da + length;
        changed = true;
      } else {
        // The second test needs the value from before this edge's update; as lengths are not
        // negative, at most one end can get shorter.
        const double before = db;
        if (da + length < db) {
          db = da + length;
          changed = true;
        }
        if (before + length < da) {
          da = before + length;
          changed = true;
        }
      }
    }
  }
}

}  // namespace

// The radius itself is inside the range: there Constant still gives 1 and the other curves reach
// 0. At half the radius, Quadratic gives 0.75, Linear 0.5 and SquareRoot about 0.29.
double SoftSelectionWeight(double d, double radius, std::int32_t falloff) {
  if (d < 0 || d > radius) return 0.0;
  // With a radius of 0 only d = 0 gets this far; it takes t = 0 instead of dividing 0 by 0, and
  // keeps full weight.
  const double t = radius > 0 ? d / radius : 0.0;
  double w = 0.0;
  switch (static_cast<SoftFalloff>(falloff)) {
    case SoftFalloff::Constant: w = 1.0; break;
    case SoftFalloff::Quadratic: w = 1.0 - t * t; break;
    case SoftFalloff::Linear: w = 1.0 - t; break;
    case SoftFalloff::SquareRoot: w = 1.0 - std::sqrt(t); break;
    case SoftFalloff::CubeRoot: w = 1.0 - std::cbrt(t); break;
    // An unknown falloff number gives 0 even at distance 0, so the selected vertices lose their
    // weight too.
    default: return 0.0;
  }
  return std::clamp(w, 0.0, 1.0);
}

std::int32_t UpdateSelectionWeights(CustomDataSurfacePoly& mesh, ComponentMode mode, const SoftSelection& soft) {
  const SurfaceChannel* positions = mesh.GetChannel(0);
  if (!positions) return 0;
  // Vertex records and positions pair by index; weights go only where both exist.
  VertexArray& vertices = mesh.GetVertices();
  const std::int32_t n = std::min(vertices.GetCount(), positions->values.GetCount());
  // Sized by the positions rather than by n, because the corner walk can report any valid position
  // index.
  std::vector<char> touched(positions->values.GetCount(), 0);
  ForEachSelectedCorner(mesh, mode, [&](std::int32_t i) { touched[i] = 1; });

  std::int32_t group = 0;
  if (mode == ComponentMode::Faces) {
    const FaceArray& faces = mesh.GetFaces();
    for (std::int32_t i = 0; i < faces.GetCount(); ++i)
      if (IsSelected(faces[i].flags)) group = faces[i].shadingGroup;
  }

  if (!soft.enabled) {
    for (std::int32_t i = 0; i < n; ++i) vertices[i].weight = touched[i] ? 1.0f : 0.0f;
    return group;
  }
  // -1 marks a position as unreached; the edge search relies on it and the weight function turns
  // it into 0.
  std::vector<double> d(touched.size(), -1.0);
  for (std::size_t i = 0; i < touched.size(); ++i)
    if (touched[i]) d[i] = 0.0;
  if (soft.distance == SoftDistance::AlongEdges)
    EdgeDistances(mesh, positions->values, d);
  else
    StraightDistances(positions->values, touched, d);
  for (std::int32_t i = 0; i < n; ++i)
    vertices[i].weight = static_cast<float>(SoftSelectionWeight(d[i], soft.radius, soft.falloff));
  return group;
}

// Shared corners pull the centre towards themselves: selected edges from x = 0 to 1 and from 1 to
// 4 give (0 + 1 + 1 + 4) / 4 = 1.5.
Vector ComputeSelectionCenter(const CustomDataSurfacePoly& mesh, ComponentMode mode) {
  const SurfaceChannel* positions = mesh.GetChannel(0);
  Vector sum;
  std::int64_t count = 0;
  // Without positions the walk never calls this visitor, so the null pointer is not read and the
  // count stays 0.
  ForEachSelectedCorner(mesh, mode, [&](std::int32_t i) {
    sum.x += positions->values[i].x;
    sum.y += positions->values[i].y;
    sum.z += positions->values[i].z;
    ++count;
  });
  if (count == 0) return {0, 0, 0, 1};
  const double c = static_cast<double>(count);
  return {sum.x / c, sum.y / c, sum.z / c, 1};
}

namespace {

// Works for any record with a flags word. The total is the array's length, entries flagged as
// deleted included.
template <typename Record>
SelectionCounts Count(const MeshArray<Record>& items) {
  SelectionCounts counts;
  counts.total = items.GetCount();
  for (std::int32_t i = 0; i < items.GetCount(); ++i)
    if (IsSelected(items[i].flags)) ++counts.selected;
  return counts;
}

// Only the selected bit changes; the other bits of the flags word, such as sharp or hard edge, are
// kept.
template <typename Record>
void Change(MeshArray<Record>& items, SelectionChange change) {
  for (std::int32_t i = 0; i < items.GetCount(); ++i) {
    std::uint32_t& flags = items[i].flags;
    switch (change) {
      case SelectionChange::Select: flags |= MeshFlags::kSelected; break;
      case SelectionChange::Deselect: flags &= ~MeshFlags::kSelected; break;
      case SelectionChange::Toggle: flags ^= MeshFlags::kSelected; break;
    }
  }
}

}  // namespace

SelectionCounts CountSelection(const CustomDataSurfacePoly& mesh, ComponentMode mode) {
  switch (mode) {
    case ComponentMode::Vertices: return Count(mesh.GetVertices());
    case ComponentMode::Edges: return Count(mesh.GetEdges());
    case ComponentMode::Faces: return Count(mesh.GetFaces());
    case ComponentMode::None: break;
  }
  // Without a component mode both counts are 0, whatever the mesh holds.
  return {};
}

void ChangeSelection(CustomDataSurfacePoly& mesh, ComponentMode mode, SelectionChange change) {
  switch (mode) {
    case ComponentMode::Vertices: Change(mesh.GetVertices(), change); break;
    case ComponentMode::Edges: Change(mesh.GetEdges(), change); break;
    case ComponentMode::Faces: Change(mesh.GetFaces(), change); break;
    case ComponentMode::None: break;
  }
}

}  // namespace QEL
