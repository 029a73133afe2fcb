/*
 * Generates the triangle meshes of gizmo kinds 0 to 7 in code and draws them with a given world
 * matrix and colour. The constructor calls Build, which has MakeMesh assemble the vertices on the
 * CPU and then copies them into a vertex buffer owned by the object. Kinds 1, 4 and 5 are profiles
 * turned about an axis by Lathe; the others are put together from boxes, quads and triangles in a
 * MeshBuilder. Every mesh is a plain triangle list without indices, so shared corners are
 * repeated. Draw sets the constants first and then renders the buffer once or twice.
 */
#include "library/d3d/d3d11/D3D11Gizmo.h"

#include <cmath>
#include <new>
#include <numbers>
#include <vector>

#include "library/core/Color.h"
#include "library/core/Matrix.h"
#include "library/d3d/d3d11/D3D11Engine.h"
#include "library/d3d/d3d11/D3D11VertexBuffer.h"
#include "library/d3d/d3d11/GlobalConstantBlock.h"
#include "platform/d3d11/D3D11.h"

namespace QEL {

namespace {

constexpr double kSeeThroughAlpha = 0.35;

// Meshes are computed in double and narrowed to float only in MakeVertex.
struct Point {
  double x, y, z;
};

Point operator-(const Point& a, const Point& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Point operator+(const Point& a, const Point& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Point operator*(const Point& a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double Dot(const Point& a, const Point& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Point Cross(const Point& a, const Point& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// A zero vector stays zero, which avoids a division by zero.
Point Normalized(const Point& a) {
  const double length = std::sqrt(Dot(a, a));
  return length > 0.0 ? a * (1.0 / length) : Point{0.0, 0.0, 0.0};
}

GizmoVertex MakeVertex(const Point& p, const Point& n) {
  return {{static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)},
          {static_cast<float>(n.x), static_cast<float>(n.y), static_cast<float>(n.z)}};
}

// Hand-built meshes: each triangle is turned to the winding of the lathe's, about its normal.
class MeshBuilder {
 public:
  // The corners are ordered so that the cross product of the edges points against the normals; b
  // and c change places, together with their normals, when it does not. For a = (0, 0, 0), b = (1,
  // 0, 0), c = (0, 1, 0) and the normal (0, 0, 1) the cross product is (0, 0, 1), so the order
  // becomes a, c, b. Callers may therefore pass corners either way round, while code that pushes
  // vertices directly has to keep this order itself.
  void Triangle(Point a, Point b, Point c, const Point& na, const Point& nb, const Point& nc) {
    Point pb = b, pc = c, nb2 = nb, nc2 = nc;
    if (Dot(Cross(b - a, c - a), na + nb + nc) > 0.0) {
      pb = c, pc = b, nb2 = nc, nc2 = nb;
    }
    vertices.push_back(MakeVertex(a, na));
    vertices.push_back(MakeVertex(pb, nb2));
    vertices.push_back(MakeVertex(pc, nc2));
  }
  void Flat(const Point& a, const Point& b, const Point& c, const Point& n) { Triangle(a, b, c, n, n, n); }
  // The corners have to run round the edge, in either direction, because the quad is split along
  // the diagonal from a to c.
  void Quad(const Point& a, const Point& b, const Point& c, const Point& d, const Point& n) {
    Flat(a, b, c, n);
    Flat(a, c, d, n);
  }
  // An axis-aligned box with its six flat faces.
  void Box(const Point& low, const Point& high) {
    // Bit 0 of the index picks x, bit 1 y and bit 2 z, so corner(6) is (low.x, high.y, high.z).
    // Each face below lists four indices that share one bit, in order round the face.
    auto corner = [&](int i) { return Point{i & 1 ? high.x : low.x, i & 2 ? high.y : low.y, i & 4 ? high.z : low.z}; };
    Quad(corner(0), corner(2), corner(6), corner(4), {-1, 0, 0});
    Quad(corner(1), corner(3), corner(7), corner(5), {1, 0, 0});
    Quad(corner(0), corner(1), corner(5), corner(4), {0, -1, 0});
    Quad(corner(2), corner(3), corner(7), corner(6), {0, 1, 0});
    Quad(corner(0), corner(1), corner(3), corner(2), {0, 0, -1});
    Quad(corner(4), corner(5), corner(7), corner(6), {0, 0, 1});
  }
  std::vector<GizmoVertex> vertices;
};

// A cone of base radius 1 in the plane x = 0 with its apex at x = 2, made of 16 side and 16 base
// triangles, 96 vertices in all.
void BuildCone(MeshBuilder& mesh) {
  constexpr int kSegments = 16;
  const Point apex = {2, 0, 0}, centre = {0, 0, 0};
  auto circle = [](int j) {
    const double t = j * 2.0 * std::numbers::pi / kSegments;
    return Point{0, std::cos(t), std::sin(t)};
  };
  auto side = [](int j) {
    const double t = j * 2.0 * std::numbers::pi / kSegments;
    // With height 2 and radius 1 the slanted side faces along (1, 2 cos t, 2 sin t), which is this
    // vector before scaling.
    return Normalized({0.5, std::cos(t), std::sin(t)});
  };
  for (int j = 0; j < kSegments; ++j) {
    mesh.vertices.push_back(MakeVertex(circle(j), side(j)));
    // The apex has no single side normal, so it is repeated for each segment with the normal of
    // that segment's first edge.
    mesh.vertices.push_back(MakeVertex(apex, side(j)));
    mesh.vertices.push_back(MakeVertex(circle(j + 1), side(j + 1)));
  }
  for (int j = 0; j < kSegments; ++j) {
    const Point down = {-1, 0, 0};
    mesh.vertices.push_back(MakeVertex(centre, down));
    mesh.vertices.push_back(MakeVertex(circle(j), down));
    mesh.vertices.push_back(MakeVertex(circle(j + 1), down));
  }
}

// Modelled with the lens towards +x and the reels at y = -4, then turned as a whole by the loop at
// the end.
void BuildCamera(MeshBuilder& mesh) {
  mesh.Box({-4, -2, -2}, {4, 2, 2});
  // The lens widens from the body to its front.
  const double s = 1, l = 2;
  const Point small[4] = {{4, -s, -s}, {4, s, -s}, {4, s, s}, {4, -s, s}};
  const Point large[4] = {{6, -l, -l}, {6, l, -l}, {6, l, l}, {6, -l, l}};
  const Point sides[4] = {{-0.5, -0.866, 0}, {-0.5, 0, -0.866}, {-0.5, 0.866, 0}, {-0.5, 0, 0.866}};
  for (int k = 0; k < 4; ++k) {
    // The side between corners k and k + 1 faces away from the lens axis.
    const int n = (k + 1) % 4;
    const Point mid = (small[k] + small[n] + large[k] + large[n]) * 0.25;
    Point normal = sides[k];
    // Picks the side normal that points most towards the middle of this side, seen across the lens
    // axis. For k = 0 the middle is y = 0, z = -1.5, so (-0.5, 0, -0.866) wins with 1.299.
    for (const Point& candidate : sides) {
      if (Dot(candidate, Point{0, mid.y, mid.z}) > Dot(normal, Point{0, mid.y, mid.z})) normal = candidate;
    }
    mesh.Quad(small[k], small[n], large[n], large[k], normal);
  }
  mesh.Quad(small[0], small[1], small[2], small[3], {-1, 0, 0});
  mesh.Quad(large[0], large[1], large[2], large[3], {1, 0, 0});
  // Two film reels on the body.
  constexpr int kSegments = 16;
  for (const double cx : {-2.0, 2.0}) {
    const double cy = -4;
    auto ring = [&](int j, double z) {
      // The modulo makes segment 16 give exactly the same point as segment 0, so the rim closes
      // without a gap.
      const double t = (j % kSegments) * 2.0 * std::numbers::pi / kSegments;
      return Point{cx + 2 * std::cos(t), cy + 2 * std::sin(t), z};
    };
    auto radial = [&](int j) {
      const double t = (j % kSegments) * 2.0 * std::numbers::pi / kSegments;
      return Point{std::cos(t), std::sin(t), 0};
    };
    const Point front = {0, 0, -1}, back = {0, 0, 1};
    for (int j = 0; j < kSegments; ++j) {
      mesh.vertices.push_back(MakeVertex({cx, cy, -1}, front));
      mesh.vertices.push_back(MakeVertex(ring(j, -1), front));
      mesh.vertices.push_back(MakeVertex(ring(j + 1, -1), front));
      mesh.Triangle(ring(j, -1), ring(j + 1, -1), ring(j + 1, 1), radial(j), radial(j + 1), radial(j + 1));
      mesh.Triangle(ring(j, -1), ring(j + 1, 1), ring(j, 1), radial(j), radial(j + 1), radial(j));
      // The back is a fan from ring point 0, unlike the front, which fans from the centre. The
      // triangles of j = 0 and j = 15 touch that point twice and so have no area, but they still
      // count as vertices.
      mesh.vertices.push_back(MakeVertex(ring(j + 1, 1), back));
      mesh.vertices.push_back(MakeVertex(ring(j, 1), back));
      mesh.vertices.push_back(MakeVertex(ring(0, 1), back));
    }
  }
  // Turned so that the lens looks along +z and the reels stand on top: (x, y, z) -> (-x, -y, z),
  // then (x, y, z) -> (z, y, -x).
  for (GizmoVertex& v : mesh.vertices) {
    for (float* p : {v.position, v.normal}) {
      const double x = -p[0], y = -p[1], z = p[2];
      Point turned = {z, y, -x};
      if (p == v.normal) turned = Normalized(turned);
      p[0] = static_cast<float>(turned.x), p[1] = static_cast<float>(turned.y), p[2] = static_cast<float>(turned.z);
    }
  }
}

// Two four-sided pyramids share a square at z = 0.15 and have their tips at z = 0 and z = 1, so
// the shape has length 1 along z and is thickest near its start.
void BuildBone(MeshBuilder& mesh) {
  const Point square[4] = {{-1, -1, 0.15}, {1, -1, 0.15}, {1, 1, 0.15}, {-1, 1, 0.15}};
  const Point centre = {0, 0, 0.15};
  for (const Point& tip : {Point{0, 0, 0}, Point{0, 0, 1}}) {
    for (int k = 0; k < 4; ++k) {
      const Point& a = square[k];
      const Point& b = square[(k + 1) % 4];
      Point normal = Normalized(Cross(a - tip, b - tip));
      // The same edge order gives opposite cross products for the two tips, so the normal is
      // turned to face away from the centre. For the tip at 0 and k = 0 it starts along (0, 0.3,
      // 2) and is flipped to (0, -0.3, -2).
      if (Dot(normal, (tip + a + b) * (1.0 / 3.0) - centre) < 0) normal = normal * -1.0;
      mesh.Flat(tip, a, b, normal);
    }
  }
}

// Rows of profile points (x, y) for the lathed kinds.
bool LatheKind(std::int32_t kind, std::vector<GizmoVertex>& out) {
  std::vector<Vector> profile;
  std::int32_t segments = 24, axis = 1;
  switch (kind) {
    case 1:
      // Thirteen points on a half circle from y = 1 to y = -1, 15 degrees apart, which the lathe
      // turns into a unit sphere of 22 * 16 = 352 triangles.
      for (int i = 0; i <= 12; ++i) {
        profile.push_back({std::sin(i * std::numbers::pi / 12), std::cos(i * std::numbers::pi / 12), 0, 0});
      }
      segments = 16;
      break;
    case 4:
      profile = {{0, 2, 0, 0},   {1, 1.7, 0, 0},   {1.7, 1, 0, 0}, {1.9, 0.7, 0, 0}, {2, 0, 0, 0},
                 {1.9, -0.7, 0, 0}, {1.7, -1, 0, 0}, {1, -1.7, 0, 0}, {0, -2, 0, 0}};
      break;
    case 5:
      profile = {{0, -4, 0, 0},   {1.2, -4, 0, 0}, {1.6, -3.2, 0, 0}, {1.6, 0.8, 0, 0}, {3.6, 2.4, 0, 0},
                 {4, 3.2, 0, 0}, {3.6, 4, 0, 0},   {0.4, 4, 0, 0},    {0, 4, 0, 0}};
      axis = 2;
      break;
    default:
      return false;
  }
  std::int32_t count = 0;
  GizmoVertex* vertices = nullptr;
  // Lathe counts the intervals between profile points, hence the size less one.
  if (!D3D11Gizmo::Lathe(&count, &vertices, profile.data(), static_cast<std::int32_t>(profile.size()) - 1, segments,
                         axis)) {
    return true;
  }
  out.assign(vertices, vertices + count);
  // Lathe hands over an array made with new[], which has to be freed here once it is copied.
  delete[] vertices;
  return true;
}

}  // namespace

D3D11Gizmo::D3D11Gizmo(D3D11Engine* engine, std::int32_t gizmoKind)
    : D3D11Resource(engine, KindGizmo, engine ? engine->GetEngineId() : -1), gizmoKind(gizmoKind) {
  Build(gizmoKind);
}

D3D11Gizmo::~D3D11Gizmo() { Release(); }

// Turns a profile of steps + 1 points about axis 0, 1 or 2 (x, y or z). On success the caller owns
// *out and frees it with delete[]; on failure the count is 0 and the pointer null. The first and
// last profile points become single end points, and each point between them becomes a ring of
// segments points.
bool D3D11Gizmo::Lathe(std::int32_t* count, GizmoVertex** out, const Vector* profile, std::int32_t steps,
                       std::int32_t segments, std::int32_t axis) {
  *count = 0;
  *out = nullptr;
  if (steps < 2 || segments < 2 || axis < 0 || axis > 2) return false;
  // Each end has one triangle per segment and each of the steps - 2 bands between rings has two,
  // which gives (2 * steps - 2) * segments triangles.
  const std::int32_t vertices = (2 * steps - 2) * segments * 3;
  // Entry 0 is the first end, the rings follow with segments entries each, and the last entry is
  // the other end.
  const std::int32_t entries = segments * (steps - 1) + 2;
  std::vector<Vector> positions(entries), normals(entries);
  // The distance from the y axis, so a profile may lie in any plane through that axis.
  auto radius = [&](std::int32_t i) { return std::sqrt(profile[i].x * profile[i].x + profile[i].z * profile[i].z); };
  auto height = [&](std::int32_t i) { return profile[i].y; };
  // The point at height h, radius r and angle t, and the unit vectors along the axis and out.
  auto place = [axis](double h, double a, double b) {
    Vector v;
    if (axis == 0) v = {h, a, b, 0};
    else if (axis == 1) v = {a, h, b, 0};
    else v = {a, b, h, 0};
    return v;
  };
  const Vector up = place(1, 0, 0);
  positions[0] = place(height(0), radius(0), 0);
  normals[0] = up;
  positions[entries - 1] = place(height(steps), radius(steps), 0);
  normals[entries - 1] = {-up.x, -up.y, -up.z, 0};
  for (std::int32_t i = 1; i < steps; ++i) {
    // The normal of a ring is taken from the two neighbouring profile points: the height
    // difference weighs the outward part and the radius difference the part along the axis. For
    // the sphere's first ring these are 0.134 and 0.5, which normalizes to 0.259 outward and 0.966
    // up, exactly the direction of the point at 15 degrees.
    const double m = std::fabs(height(i + 1) - height(i - 1));
    const double o = radius(i + 1) - radius(i - 1);
    for (std::int32_t j = 0; j < segments; ++j) {
      const double t = j * 2.0 * std::numbers::pi / segments;
      const double c = std::cos(t), s = std::sin(t);
      const std::int32_t index = 1 + segments * (i - 1) + j;
      positions[index] = place(height(i), radius(i) * c, radius(i) * s);
      const Vector outward = place(0, c, s);
      normals[index] = Vector::Normalized({m * outward.x + o * up.x, m * outward.y + o * up.y,
                                           m * outward.z + o * up.z, 0});
    }
  }
  GizmoVertex* data = new (std::nothrow) GizmoVertex[vertices];
  if (!data) return false;
  // The index wraps, so j + 1 in the last segment returns to the first point of the ring.
  auto ring = [segments](std::int32_t i, std::int32_t j) { return 1 + segments * (i - 1) + (j % segments); };
  const std::int32_t last = entries - 1;
  std::int32_t cursor = 0;
  const Vector* p = positions.data();
  const Vector* n = normals.data();
  // Rings about x and z run the other way round their axis than rings about y, so their
  // triangles take the second and third corners the other way round to keep the winding.
  const bool swap = axis != 1;
  auto triangle = [&](std::int32_t a, std::int32_t b, std::int32_t c) {
    if (swap) AddTriangle(data, &cursor, p, n, a, c, b, a, c, b);
    else AddTriangle(data, &cursor, p, n, a, b, c, a, b, c);
  };
  for (std::int32_t j = 0; j < segments; ++j) {
    triangle(0, ring(1, j), ring(1, j + 1));
    // Joins ring i to ring i + 1 with two triangles. With steps = 2 there is one ring only, the
    // loop does not run, and the two ends meet directly.
    for (std::int32_t i = 1; i <= steps - 2; ++i) {
      triangle(ring(i + 1, j + 1), ring(i, j + 1), ring(i, j));
      triangle(ring(i, j), ring(i + 1, j), ring(i + 1, j + 1));
    }
    triangle(last, ring(steps - 1, j + 1), ring(steps - 1, j));
  }
  *count = vertices;
  *out = data;
  return true;
}

// Positions are picked by a, b, c and normals by d, e, f, and the cursor moves on by three
// vertices. The caller must have sized the array, as no bound is checked here.
void D3D11Gizmo::AddTriangle(GizmoVertex* vertices, std::int32_t* cursor, const Vector* positions,
                             const Vector* normals, std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d,
                             std::int32_t e, std::int32_t f) {
  const std::int32_t corners[3][2] = {{a, d}, {b, e}, {c, f}};
  for (const auto& corner : corners) {
    const Vector& p = positions[corner[0]];
    const Vector& n = normals[corner[1]];
    vertices[(*cursor)++] = MakeVertex({p.x, p.y, p.z}, {n.x, n.y, n.z});
  }
}

// Clears out first and returns false for an unknown kind or when the space cannot be reserved.
bool D3D11Gizmo::MakeMesh(std::int32_t kind, Array<GizmoVertex>& out) {
  out.Clear();
  MeshBuilder mesh;
  switch (kind) {
    case 0:
      mesh.Box({-1, -1, -1}, {1, 1, 1});
      break;
    case 2:
      BuildCone(mesh);
      break;
    case 3:
      BuildCamera(mesh);
      break;
    case 6:
      BuildBone(mesh);
      break;
    case 7:
      mesh.Box({-1, -1, 0}, {1, 1, 1});
      break;
    default:
      if (!LatheKind(kind, mesh.vertices)) return false;
      break;
  }
  if (!out.Reserve(static_cast<std::int32_t>(mesh.vertices.size()))) return false;
  for (const GizmoVertex& v : mesh.vertices) out.Add(v);
  return true;
}

void D3D11Gizmo::Build(std::int32_t kind) {
  Array<GizmoVertex> mesh;
  // The new mesh is made before the old buffer is released, so an unknown kind leaves the current
  // one in place. The constructor comes through here too, so vertexBuffer has to be null from the
  // start for Release to be valid.
  if (!MakeMesh(kind, mesh)) return;
  Release();
  ShaderProgram* program = engine ? engine->GetProgram(D3D11Engine::ProgramGizmo) : nullptr;
  vertexBuffer = new (std::nothrow) D3D11VertexBuffer(engine, program);
  if (!vertexBuffer) return;
  vertexCount = mesh.GetCount();
  if (!vertexBuffer->Allocate(vertexCount)) return;
  for (std::int32_t i = 0; i < mesh.GetCount(); ++i) vertexBuffer->AddVertex(&mesh[i]);
  vertexBuffer->UnlockBuffers();
}

// Every path returns true, also when there is no engine or no vertex buffer and so nothing is
// drawn. The blend and depth states set for the last pass stay on the context afterwards.
bool D3D11Gizmo::Draw(const RenderContext& context, const Matrix& world, const Color& color, bool seeThrough) {
  if (!engine) return true;
  // The colour is written once and serves both passes. With seeThrough an alpha of 0.8 is sent as
  // 0.28.
  engine->WriteConstantVector(GlobalConstantBlock::kObjectColor, static_cast<float>(color.red),
                              static_cast<float>(color.green), static_cast<float>(color.blue),
                              static_cast<float>(seeThrough ? color.alpha * kSeeThroughAlpha : color.alpha));
  engine->SetWorldMatrix(world);
  engine->UpdateDrawConstants();
  if (!vertexBuffer) return true;
  ID3D11DeviceContext* deviceContext = engine->GetContext();
  // This pass comes first so that the second, depth-tested one draws over it where the gizmo is in
  // view; where something hides the gizmo, only the faint pass remains.
  if (seeThrough) {
    deviceContext->OMSetBlendState(engine->GetBlendState(D3D11Engine::BlendSimple), nullptr, 0xFFFFFFFF);
    deviceContext->OMSetDepthStencilState(engine->GetDepthState(D3D11Engine::DepthAlways), 0);
    vertexBuffer->Render(context, D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST, 0, false, true);
  }
  deviceContext->OMSetBlendState(engine->GetBlendState(D3D11Engine::BlendNone), nullptr, 0xFFFFFFFF);
  deviceContext->OMSetDepthStencilState(engine->GetDepthState(D3D11Engine::DepthDefault), 0);
  vertexBuffer->Render(context, D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST, 0, false, true);
  return true;
}

// Resets the pointer so that a later Build or the destructor cannot delete the same buffer twice,
// and Draw skips rendering.
void D3D11Gizmo::Release() {
  delete vertexBuffer;
  vertexBuffer = nullptr;
}

}  // namespace QEL
