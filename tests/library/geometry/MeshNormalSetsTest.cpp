/*
 * Compares the mesh's normal and tangent channels, edge flags and face links with a slow, direct
 * construction written out here. Prepare gives a fixture its welds, groups, sharp vertices,
 * triangles and edges; ExpectSameNormals then flags hard edges, builds the reference with
 * ReferenceNormals and compares it with what ComputeNormals stores. Further tests hold
 * RefreshNormals to a full pass after a chain of edits, and a run with a job scheduler attached to
 * one without. Comparisons of values are made on bytes, so the order of summing and the sign of
 * zero matter as much as the numbers.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "MeshFixtures.h"
#include "library/core/JobScheduler.h"
#include "library/core/MemoryStream.h"
#include "library/core/ProgramServices.h"
#include "library/geometry/VectorOps.h"

namespace QEL {
namespace {

using namespace VectorOps;
using Mesh = std::unique_ptr<CustomDataSurfacePoly>;

// Entry c stands for mesh channel 1 + c: the normals first, then the two tangent directions. The
// corner quads hold one entry per face and index into the values of the same entry.
struct NormalChannels {
  std::vector<Vector> values[3];
  std::vector<CornerQuad> corners[3];
};

// Corner sets built the plain way: every corner its own set, joined across each smooth
// edge of its face at both ends unless the end is sharp; sets numbered by their lowest
// corner, sums taken in corner order from the face normals and tangent frames.
NormalChannels ReferenceNormals(const CustomDataSurfacePoly& mesh) {
  const SurfaceChannel* positions = mesh.GetChannel(0);
  const auto& P = positions->values;
  // Only faces that have both a face record and a position quad can be handled.
  const int faceCount = std::min(mesh.GetFaces().GetCount(), positions->corners.GetCount());
  const bool mapped = mesh.GetChannel(5) != nullptr;
  // A forest over corners, where corner k of face f is 4 * f + k. An entry of -1 marks a root; any
  // other entry is the parent, which always has a lower index, so the walk in find ends.
  std::vector<int> set(4 * faceCount, -1);
  // Leaves out the fourth slot of a triangle, which only repeats the third corner.
  auto valid = [&](int i) { return i % 4 < positions->corners[i / 4].CornerCount(); };
  auto find = [&](int i) {
    while (set[i] != -1) i = set[i];
    return i;
  };
  // When a face uses a position more than once the last corner wins: in {0, 0, 2, 3} position 0 is
  // found at corner 1. Returns -1 when the face does not use the position.
  auto cornerAt = [&](int f, int position) {
    int found = -1;
    for (int k = 0; k < positions->corners[f].CornerCount(); ++k)
      if (positions->corners[f][k] == position) found = 4 * f + k;
    return found;
  };
  const auto& edges = mesh.GetEdges();
  const auto& vertices = mesh.GetVertices();
  for (int f = 0; f < faceCount; ++f) {
    for (int e : mesh.GetFaces()[f].edges) {
      if (e < 0 || e >= edges.GetCount()) continue;
      const MeshEdge& edge = edges[e];
      if ((edge.flags & MeshFlags::kHardEdge) || edge.face0 < 0 || edge.face1 < 0) continue;
      // An edge names two faces at most, so where three faces meet, a face the edge does not name
      // is not joined across it.
      if (edge.face0 != f && edge.face1 != f) continue;
      const int other = edge.face0 == f ? edge.face1 : edge.face0;
      if (other >= faceCount) continue;
      for (int position : {edge.vertex0, edge.vertex1}) {
        const int a = cornerAt(f, position), b = cornerAt(other, position);
        if (a < 0 || b < 0) continue;
        // A sharp vertex blocks the join at this end only; the other end of the same edge can
        // still join. A position without a vertex record counts as not sharp.
        if (position < vertices.GetCount() && (vertices[position].flags & MeshFlags::kSharp)) continue;
        const int ra = find(a), rb = find(b);
        // The higher root goes under the lower one, so each root is the lowest corner of its set.
        // Joining roots 9 and 4 sets entry 9 to 4.
        if (ra != rb) set[std::max(ra, rb)] = std::min(ra, rb);
      }
    }
  }
  NormalChannels out;
  std::vector<int> number(4 * faceCount, -1);
  // Ascending order guarantees that a root gets its number before any other member of its set
  // looks it up, and it also fixes the order of the floating-point sums.
  for (int i = 0; i < 4 * faceCount; ++i) {
    if (!valid(i)) continue;
    const int root = find(i);
    const bool first = root == i;
    if (first) {
      number[i] = static_cast<int>(out.values[0].size());
      // All three channels get a slot for the set even without a mapping, so their counts stay
      // equal.
      for (auto& values : out.values) values.push_back({});
    }
    const int n = number[root];
    const int f = i / 4;
    const CornerQuad& q = positions->corners[f];
    // Corners 0, 1 and 2 alone give the direction summed here, for quads too. PlainFaceNormal,
    // used for the edge flags, takes both halves of a quad instead.
    Vector frame[3] = {UnitDirection(Cross(Sub(P[q[2]], P[q[1]]), Sub(P[q[1]], P[q[0]])))};
    if (mapped) mesh.ComputeFaceTangentFrame(f, frame[1], frame[2]);
    for (int c = 0; c < 3; ++c) {
      if (c > 0 && !mapped) continue;
      Vector& sum = out.values[c][n];
      // The first frame is assigned, not added to zero: 0.0 + -0.0 is 0.0, so adding would lose
      // the sign of a negative zero and fail the byte comparison. Later corners leave w as the
      // first one set it.
      if (first) {
        sum = frame[c];
      } else {
        sum = {sum.x + frame[c].x, sum.y + frame[c].y, sum.z + frame[c].z, sum.w};
      }
    }
  }
  for (auto& values : out.values)
    for (Vector& v : values) v = Normalize(v);
  for (int c = 0; c < 3; ++c) {
    for (int f = 0; f < faceCount; ++f) {
      CornerQuad quad;
      // The fourth slot of a triangle gets a placeholder 0, which the next step replaces with the
      // number of the third corner.
      for (int k = 0; k < 4; ++k) quad[k] = valid(4 * f + k) ? number[find(4 * f + k)] : 0;
      if (positions->corners[f].IsTriangle()) quad[3] = quad[2];
      out.corners[c].push_back(quad);
    }
  }
  return out;
}

// Changes the mesh it is given. Hard edges must be flagged before the reference is built, because
// ReferenceNormals reads kHardEdge, and the angle must be the one ComputeNormals uses.
void ExpectSameNormals(CustomDataSurfacePoly& mesh, const char* name) {
  mesh.FlagHardEdges(50.0);
  const NormalChannels expected = ReferenceNormals(mesh);
  mesh.ComputeNormals(50.0);
  for (int c = 0; c < 3; ++c) {
    const SurfaceChannel* channel = mesh.GetChannel(1 + c);
    // The tangent channels are expected even on a mesh without a mapping channel.
    ASSERT_NE(channel, nullptr) << name;
    ASSERT_EQ(channel->values.GetCount(), static_cast<int>(expected.values[c].size())) << name << " channel " << c;
    ASSERT_EQ(channel->corners.GetCount(), static_cast<int>(expected.corners[c].size())) << name;
    // Bytes are compared because == would accept 0.0 for -0.0.
    EXPECT_EQ(std::memcmp(channel->values.GetItems(), expected.values[c].data(), expected.values[c].size() * sizeof(Vector)), 0)
        << name << " channel " << c;
    EXPECT_EQ(std::memcmp(channel->corners.GetItems(), expected.corners[c].data(),
                          expected.corners[c].size() * sizeof(CornerQuad)),
              0)
        << name << " channel " << c;
  }
}

// Welded, with shading groups, sharp vertices and triangles spread over the faces, and a
// mapping channel when asked.
void Prepare(CustomDataSurfacePoly& mesh, bool mapped) {
  // Welding comes first, so that neighbouring faces share position indices and can share edges.
  mesh.WeldVertices(1e-10, true);
  if (mapped) {
    const SurfaceChannel* positions = mesh.GetChannel(0);
    // One mapping value per position and the same quads, so a corner has the same index in both
    // channels.
    SurfaceChannel* uv = mesh.CreateChannel(5, positions->values.GetCount(), positions->corners.GetCount());
    for (int i = 0; i < uv->values.GetCount(); ++i)
      uv->values[i] = {positions->values[i].x + positions->values[i].z, positions->values[i].y, 0, 0};
    for (int f = 0; f < uv->corners.GetCount(); ++f) uv->corners[f] = positions->corners[f];
  }
  const int faces = mesh.GetFaces().GetCount();
  for (int f = 0; f < faces; f += 7) mesh.GetFaces()[f].shadingGroup = 2;
  for (int v = 0; v < mesh.GetVertices().GetCount(); v += 11) mesh.GetVertices()[v].flags |= MeshFlags::kSharp;
  for (int f = 3; f < faces; f += 13) {
    // The fourth corner is folded onto the third in every channel present, so that all of them
    // agree on which faces are triangles.
    for (int slot = 0; slot < CustomDataSurfacePoly::kChannelCount; ++slot) {
      if (SurfaceChannel* channel = mesh.GetChannel(slot)) channel->corners[f][3] = channel->corners[f][2];
    }
  }
  // Edges come last, since folding corners changes the sides of the faces; linking then writes the
  // edge indices back into the faces.
  mesh.BuildEdges();
  mesh.LinkEdgesToFaces();
}

// Bit for bit: groups, hard folds, sharp vertices, triangles, a mapping channel, border
// and non-manifold edges, on the shared fixtures and a noisy sphere.
TEST(MeshNormalSets, MatchThePlainConstructionBitForBit) {
  Mesh cube(MeshFixtures::Cube(true));
  Mesh grid(MeshFixtures::Grid(5, 4, true));
  Mesh open(MeshFixtures::HalfCube(1));
  // Three triangles share the side from 0 to 1, and the second runs along it in the opposite
  // direction.
  Mesh fan(MeshFixtures::Make({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}},
                              {{0, 1, 2, 2}, {1, 0, 3, 3}, {0, 1, 4, 4}}));
  Mesh sphere(MeshFixtures::NoisySphere(30, 0.2));
  Mesh mappedSphere(MeshFixtures::NoisySphere(12, 0.05));
  struct Case {
    const char* name;
    CustomDataSurfacePoly* mesh;
  };
  for (const Case& c : {Case{"cube", cube.get()}, Case{"grid", grid.get()}, Case{"open", open.get()},
                        Case{"fan", fan.get()}, Case{"sphere", sphere.get()}, Case{"mapped", mappedSphere.get()}}) {
    CustomDataSurfacePoly& mesh = *c.mesh;
    Prepare(mesh, &mesh == mappedSphere.get());
    ExpectSameNormals(mesh, c.name);
  }
}

// Faces past the end of the mapping channel add no tangent frame, also in the later rounds
// of a mesh summed a chunk of faces at a time.
TEST(MeshNormalSets, FacesTheMappingDoesNotReachAddNoTangents) {
  // From a mapping channel that exists but covers no face up to one that stops shortly before the
  // end; the assertion below makes sure some faces always lie beyond it.
  for (const int reached : {0, 5000, 36000}) {
    Mesh mesh(MeshFixtures::NoisySphere(80, 0.1));
    Prepare(*mesh, true);
    ASSERT_GT(mesh->GetFaces().GetCount(), reached);
    // Cut after Prepare, which fills the channel for every face; positions and edges are left as
    // they were.
    mesh->GetChannel(5)->corners.Resize(reached);
    ExpectSameNormals(*mesh, "partly mapped");
  }
}

std::vector<unsigned char> Bytes(const CustomDataSurfacePoly& mesh) {
  MemoryStream stream;
  EXPECT_TRUE(mesh.Write(stream));
  const auto* data = static_cast<const unsigned char*>(stream.GetData());
  return std::vector<unsigned char>(data, data + stream.GetSize());
}

// A face's normal the plain way: the normalised mean of its two triangles' unit normals.
Vector PlainFaceNormal(const CustomDataSurfacePoly& mesh, int f) {
  const SurfaceChannel* positions = mesh.GetChannel(0);
  const auto& P = positions->values;
  const CornerQuad& q = positions->corners[f];
  // The quad is split along the diagonal from corner 0 to corner 2. Each half is normalised before
  // the two are added, so both weigh the same whatever their area.
  const Vector na = UnitDirection(Cross(Sub(P[q[2]], P[q[1]]), Sub(P[q[1]], P[q[0]])));
  if (q.IsTriangle()) return na;
  const Vector nb = UnitDirection(Cross(Sub(P[q[0]], P[q[3]]), Sub(P[q[3]], P[q[2]])));
  return UnitDirection(Add(na, nb));
}

// The hard and border flags of every edge from the faces' plain normals and shading groups;
// GetFaceNormal gives the same normals bit for bit.
void ExpectReferenceEdgeFlags(const CustomDataSurfacePoly& mesh, double angle, const std::string& name) {
  // The face normals are checked first, because the flags below are derived from the plain ones.
  for (int f = 0; f < mesh.GetFaces().GetCount(); ++f) {
    const Vector plain = PlainFaceNormal(mesh, f);
    const Vector given = mesh.GetFaceNormal(f);
    ASSERT_EQ(std::memcmp(&plain, &given, sizeof(Vector)), 0) << name << " face " << f;
  }
  // Cosine falls as the angle grows, so an edge is hard when the dot product is below the limit.
  // At 50 degrees the limit is about 0.643: perpendicular faces give 0 and are hard, coplanar ones
  // give 1 and are smooth.
  const double limit = std::cos(angle * 3.141592653589793 / 180.0);
  const int faceCount = mesh.GetFaces().GetCount();
  for (int e = 0; e < mesh.GetEdges().GetCount(); ++e) {
    const MeshEdge& edge = mesh.GetEdges()[e];
    std::uint32_t expected = MeshFlags::kBorderEdge;
    if (edge.face0 >= 0 && edge.face1 >= 0 && edge.face0 < faceCount && edge.face1 < faceCount) {
      const Vector a = PlainFaceNormal(mesh, edge.face0);
      const Vector b = PlainFaceNormal(mesh, edge.face1);
      const bool sameGroup = mesh.GetFaces()[edge.face0].shadingGroup == mesh.GetFaces()[edge.face1].shadingGroup;
      // Faces of different shading groups make a hard edge at any angle. The comparison is strict,
      // so a dot product equal to the limit stays smooth.
      expected = !sameGroup || limit > a.x * b.x + a.y * b.y + a.z * b.z ? MeshFlags::kHardEdge : 0;
    }
    ASSERT_EQ(edge.flags & (MeshFlags::kHardEdge | MeshFlags::kBorderEdge), expected) << name << " edge " << e;
  }
}

// A refresh after the points moved gives, bit for bit, what a full pass gives: while the
// sets stay, when moves turn edges hard or smooth, and when the mesh changed in ways the
// refresh must not take for a move (a mirror, rebuilt edges, normal quads written over).
TEST(MeshNormalSets, ARefreshAfterMovedPointsMatchesAFullPass) {
  Mesh cube(MeshFixtures::Cube(true));
  Mesh grid(MeshFixtures::Grid(6, 5, true));
  Mesh sphere(MeshFixtures::NoisySphere(14, 0.3));
  // Three coplanar faces and two degenerate ones: one uses a single point for all its corners, the
  // other repeats its first corner, so the cross product of its first half is zero.
  Mesh flat(MeshFixtures::Make({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}, {2, 1, 0}, {3, 0, 0}},
                               {{0, 1, 2, 3}, {1, 4, 5, 2}, {4, 6, 6, 5}, {1, 1, 1, 1}, {0, 0, 2, 3}}));
  using Move = void (*)(CustomDataSurfacePoly&);
  struct Step {
    const char* name;
    Move move;
  };
  // The steps run one after another on the same mesh, each starting from what the previous ones
  // left behind.
  const Step steps[] = {
      {"jitter",
       [](CustomDataSurfacePoly& m) {
         SurfaceChannel& p = *m.GetChannel(0);
         // Shifts x by 0 to 4e-4, for example 2e-4 for point 1, since 7 % 5 is 2.
         for (int i = 0; i < p.values.GetCount(); ++i) p.values[i].x += 1e-4 * ((i * 7) % 5);
       }},
      {"fold",
       [](CustomDataSurfacePoly& m) {
         SurfaceChannel& p = *m.GetChannel(0);
         p.values[p.values.GetCount() / 2].z += 3.0;
         p.values[1].y -= 2.0;
       }},
      {"flatten",
       [](CustomDataSurfacePoly& m) {
         SurfaceChannel& p = *m.GetChannel(0);
         for (int i = 0; i < p.values.GetCount(); ++i) p.values[i].z = 0.0;
       }},
      {"negative zeros",
       [](CustomDataSurfacePoly& m) {
         SurfaceChannel& p = *m.GetChannel(0);
         // These compare equal to the 0.0 left by the flatten step, so only a look at the bits
         // shows that the points changed.
         for (int i = 0; i < p.values.GetCount(); i += 2) p.values[i].z = -0.0;
       }},
      {"mirror", [](CustomDataSurfacePoly& m) { m.Mirror(0, false); }},
      {"contents taken from a moved copy",
       [](CustomDataSurfacePoly& m) {
         std::unique_ptr<CustomDataSurfacePoly> copy(static_cast<CustomDataSurfacePoly*>(m.Clone()));
         copy->GetChannel(0)->values[0].z += 0.5;
         copy->ComputeNormals(50.0);
         // Moved again after its normals were computed, so the contents handed over carry normals
         // that no longer fit their points.
         copy->GetChannel(0)->values[0].x -= 0.25;
         m.TakeContents(*copy);
       }},
      {"rebuilt edges",
       [](CustomDataSurfacePoly& m) {
         m.GetChannel(0)->corners[0][3] = m.GetChannel(0)->corners[0][2];
         m.BuildEdges();
         m.LinkEdgesToFaces();
       }},
      {"normal quads written over",
       [](CustomDataSurfacePoly& m) {
         SurfaceChannel& normals = *m.GetChannel(1);
         // Points past the end of the normal values, so a refresh that trusted the old quads would
         // read outside the array.
         normals.corners[0][0] = normals.values.GetCount() + 5;
       }},
      {"normal sets out of order",
       [](CustomDataSurfacePoly& m) {
         SurfaceChannel& normals = *m.GetChannel(1);
         // Both indices stay in range here, but the sets are no longer numbered by their lowest
         // corner.
         std::swap(normals.corners[0][0], normals.corners[normals.corners.GetCount() - 1][1]);
       }},
  };
  struct Case {
    const char* name;
    CustomDataSurfacePoly* mesh;
    bool mapped;
  };
  for (const Case& c : {Case{"cube", cube.get(), false}, Case{"grid", grid.get(), false},
                        Case{"sphere", sphere.get(), true}, Case{"flat", flat.get(), false}}) {
    CustomDataSurfacePoly& mesh = *c.mesh;
    Prepare(mesh, c.mapped);
    // Gives the first refresh a finished set of normals to start from.
    mesh.ComputeNormals(50.0);
    for (const Step& step : steps) {
      const std::string name = std::string(c.name) + " after " + step.name;
      step.move(mesh);
      // Cloned after the move and before the refresh, so both passes start from the same state.
      Mesh full(static_cast<CustomDataSurfacePoly*>(mesh.Clone()));
      mesh.RefreshNormals(50.0);
      full->ComputeNormals(50.0);
      ExpectReferenceEdgeFlags(mesh, 50.0, name);
      EXPECT_TRUE(Bytes(mesh) == Bytes(*full)) << name;
      // ExpectSameNormals recomputes the normals of its mesh, so it gets a clone; the next step
      // must start from the refreshed mesh itself.
      Mesh plain(static_cast<CustomDataSurfacePoly*>(mesh.Clone()));
      ExpectSameNormals(*plain, name.c_str());
    }
  }
}

// Makes a job scheduler available through the program services for as long as the object lives.
// The member initialisers run before the constructor body, so the scheduler exists by the time it
// is attached.
struct SchedulerServices : ProgramServices {
  SchedulerServices() { previous = AttachServices(this); }
  ~SchedulerServices() {
    // The previous services go back first, so that no lookup can reach the scheduler while it is
    // being deleted.
    AttachServices(previous);
    delete scheduler;
  }
  JobScheduler* GetJobScheduler() const override { return scheduler; }

  const ProgramServices* previous = nullptr;
  JobScheduler* scheduler = new JobScheduler;
};

// Meshes large enough to be cut into bands and into several rounds give the same links, edge
// flags and channels as the plain construction and as the single-threaded run.
TEST(MeshNormalSets, BandsOnTheSchedulerMatchTheSingleThreadedRun) {
  for (const bool mapped : {false, true}) {
    Mesh mesh(MeshFixtures::NoisySphere(210, 0.2));
    Prepare(*mesh, mapped);
    // Cloned and computed before the scheduler is attached, from the same prepared state.
    Mesh single(static_cast<CustomDataSurfacePoly*>(mesh->Clone()));
    single->FlagHardEdges(50.0);
    single->ComputeNormals(50.0);
    {
      SchedulerServices services;
      // Without running workers the comparison would prove nothing about work split into bands.
      ASSERT_GT(services.scheduler->GetRunningWorkerCount(), 0);
      // Prepare linked the edges without the scheduler, so the links are made again here to cover
      // that pass as well.
      mesh->LinkEdgesToFaces();
      ExpectSameNormals(*mesh, mapped ? "mapped" : "plain");
    }
    for (int f = 0; f < mesh->GetFaces().GetCount(); ++f) {
      for (int k = 0; k < 4; ++k) ASSERT_EQ(mesh->GetFaces()[f].edges[k], single->GetFaces()[f].edges[k]) << f;
    }
    ASSERT_EQ(mesh->GetEdges().GetCount(), single->GetEdges().GetCount());
    for (int e = 0; e < mesh->GetEdges().GetCount(); ++e)
    {
      const MeshEdge& a = mesh->GetEdges()[e];
      const MeshEdge& b = single->GetEdges()[e];
      ASSERT_EQ(a.flags, b.flags) << e;
      ASSERT_EQ(a.face0, b.face0) << e;
      ASSERT_EQ(a.face1, b.face1) << e;
    }
    for (int c = 1; c <= 3; ++c) {
      const SurfaceChannel* a = mesh->GetChannel(c);
      const SurfaceChannel* b = single->GetChannel(c);
      ASSERT_EQ(a->values.GetCount(), b->values.GetCount());
      EXPECT_EQ(std::memcmp(a->values.GetItems(), b->values.GetItems(), a->values.GetCount() * sizeof(Vector)), 0);
    }
  }
}

}  // namespace
}  // namespace QEL
