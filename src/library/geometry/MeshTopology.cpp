#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <numbers>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "library/geometry/CustomDataSurfacePoly.h"
#include "library/geometry/KdPointTree.h"
#include "library/geometry/MeshBands.h"
#include "library/geometry/PointCellGrid.h"
#include "library/geometry/VectorOps.h"

namespace QEL {

using namespace VectorOps;

namespace {


// The unit normal of the triangle c0, c1, c2: clockwise corners face the viewer.
inline Vector TriangleNormal(const Vector& p0, const Vector& p1, const Vector& p2) {
  return UnitDirection(Cross(Sub(p2, p1), Sub(p1, p0)));
}

#if defined(__SSE2__)
// A quad's normal is the mean of its two triangles' normals; first is the first triangle's,
// the normal of the smoothing pass. The two triangles are normalised side by side in the
// two lanes of each register: every lane sees the operations of UnitDirection in their
// order, so the results are those of the plain code below to the bit, with half the
// divisions and square roots issued.
inline Vector FaceNormals(const CornerQuad& q, const MeshArray<Vector>& P, Vector& first) {
  const Vector& p0 = P[q[0]];
  const Vector& p1 = P[q[1]];
  const Vector& p2 = P[q[2]];
  const Vector& p3 = P[q[3]];
  // Lane 0 the first triangle's edges p2 - p1 and p1 - p0, lane 1 the second's p0 - p3 and p3 - p2.
  const __m128d ax = _mm_sub_pd(_mm_set_pd(p0.x, p2.x), _mm_set_pd(p3.x, p1.x));
  const __m128d ay = _mm_sub_pd(_mm_set_pd(p0.y, p2.y), _mm_set_pd(p3.y, p1.y));
  const __m128d az = _mm_sub_pd(_mm_set_pd(p0.z, p2.z), _mm_set_pd(p3.z, p1.z));
  const __m128d bx = _mm_sub_pd(_mm_set_pd(p3.x, p1.x), _mm_set_pd(p2.x, p0.x));
  const __m128d by = _mm_sub_pd(_mm_set_pd(p3.y, p1.y), _mm_set_pd(p2.y, p0.y));
  const __m128d bz = _mm_sub_pd(_mm_set_pd(p3.z, p1.z), _mm_set_pd(p2.z, p0.z));
  const __m128d cx = _mm_sub_pd(_mm_mul_pd(ay, bz), _mm_mul_pd(az, by));
  const __m128d cy = _mm_sub_pd(_mm_mul_pd(az, bx), _mm_mul_pd(ax, bz));
  const __m128d cz = _mm_sub_pd(_mm_mul_pd(ax, by), _mm_mul_pd(ay, bx));
  const __m128d squared = _mm_add_pd(_mm_add_pd(_mm_mul_pd(cx, cx), _mm_mul_pd(cy, cy)), _mm_mul_pd(cz, cz));
  const __m128d length = _mm_sqrt_pd(squared);
  const __m128d zero = _mm_cmpeq_pd(length, _mm_setzero_pd());
  const __m128d nx = _mm_andnot_pd(zero, _mm_div_pd(cx, length));
  const __m128d ny = _mm_andnot_pd(zero, _mm_div_pd(cy, length));
  const __m128d nz = _mm_andnot_pd(zero, _mm_div_pd(cz, length));
  first = Vector{_mm_cvtsd_f64(nx), _mm_cvtsd_f64(ny), _mm_cvtsd_f64(nz), 0.0};
  if (q.IsTriangle()) return first;
  const double sx = first.x + _mm_cvtsd_f64(_mm_unpackhi_pd(nx, nx));
  const double sy = first.y + _mm_cvtsd_f64(_mm_unpackhi_pd(ny, ny));
  const double sz = first.z + _mm_cvtsd_f64(_mm_unpackhi_pd(nz, nz));
  const double sum = std::sqrt((sx * sx + sy * sy) + sz * sz);
  if (sum == 0.0) return Vector{};
  const __m128d xy = _mm_div_pd(_mm_set_pd(sy, sx), _mm_set1_pd(sum));
  return Vector{_mm_cvtsd_f64(xy), _mm_cvtsd_f64(_mm_unpackhi_pd(xy, xy)), sz / sum, 0.0};
}
#else
inline Vector FaceNormals(const CornerQuad& q, const MeshArray<Vector>& P, Vector& first) {
  first = TriangleNormal(P[q[0]], P[q[1]], P[q[2]]);
  if (q.IsTriangle()) return first;
  const Vector nb = UnitDirection(Cross(Sub(P[q[0]], P[q[3]]), Sub(P[q[3]], P[q[2]])));
  return UnitDirection(Add(first, nb));
}
#endif

// Scratch arrays of the normal passes, kept by each thread from one pass to the next: a
// drag step refreshes the normals of the same large mesh again and again, and fresh arrays
// of its size would have their pages faulted in each time. An array above kKeptScratch is
// given back at the end of the pass that needed it.
enum ScratchSlot : std::int32_t { kSidesScratch, kFirstNormalsScratch, kSharpScratch, kParentScratch, kJoinsScratch,
                                  kFramesScratch, kScratchSlots };
constexpr std::size_t kKeptScratch = std::size_t{64} << 20;

struct ScratchBlocks {
  void* blocks[kScratchSlots] = {};
  std::size_t sizes[kScratchSlots] = {};

  ScratchBlocks() = default;
  ScratchBlocks(const ScratchBlocks&) = delete;
  ScratchBlocks& operator=(const ScratchBlocks&) = delete;
  ~ScratchBlocks() {
    for (void* block : blocks) std::free(block);
  }
};

thread_local ScratchBlocks scratchBlocks;

// The slot's storage for count records, uninitialised; null when memory runs out.
template <typename T>
class ScratchArray {
 public:
  ScratchArray(ScratchSlot slot, std::int64_t count) : slot(slot) {
    const std::size_t bytes = sizeof(T) * static_cast<std::size_t>(count > 0 ? count : 1);
    ScratchBlocks& scratch = scratchBlocks;
    if (scratch.sizes[slot] < bytes) {
      std::free(scratch.blocks[slot]);
      scratch.blocks[slot] = std::malloc(bytes);
      scratch.sizes[slot] = scratch.blocks[slot] ? bytes : 0;
    }
    items = static_cast<T*>(scratch.blocks[slot]);
  }
  ScratchArray(const ScratchArray&) = delete;
  ScratchArray& operator=(const ScratchArray&) = delete;
  ~ScratchArray() {
    ScratchBlocks& scratch = scratchBlocks;
    if (scratch.sizes[slot] <= kKeptScratch) return;
    std::free(scratch.blocks[slot]);
    scratch.blocks[slot] = nullptr;
    scratch.sizes[slot] = 0;
  }
  T* Get() const { return items; }

 private:
  ScratchSlot slot;
  T* items = nullptr;
};

// FlagHardEdges; with firstNormals, also the normal of every face's first triangle there,
// and with changed, whether any edge's hard or border flag changed.
void FlagHardEdgesOf(CustomDataSurfacePoly& mesh, double angleDegrees, Vector* firstNormals, bool* changed) {
  const double limit = std::cos(angleDegrees * std::numbers::pi / 180.0);
  const FaceArray& faces = std::as_const(mesh).GetFaces();
  EdgeArray& edges = mesh.GetEdges();
  const std::int32_t faceCount = faces.GetCount();
  // Per face its normal and shading group side by side, so that an edge finds both in one
  // place; written before they are read, so they start uninitialised.
  struct FaceSide {
    double x, y, z;
    std::int32_t group;
  };
  ScratchArray<FaceSide> sideStorage(kSidesScratch, faceCount);
  FaceSide* sides = sideStorage.Get();
  if (!sides) return;
  const SurfaceChannel* positions = mesh.GetChannel(CustomDataSurfacePoly::SlotPositions);
  const std::int32_t quadCount = positions ? positions->corners.GetCount() : 0;
  auto faceBand = [&](std::int32_t begin, std::int32_t end) {
    for (std::int32_t f = begin; f < end; ++f) {
      Vector triangle;
      const Vector n = f < quadCount ? FaceNormals(positions->corners[f], positions->values, triangle) : Vector{};
      if (firstNormals) firstNormals[f] = triangle;
      sides[f] = {n.x, n.y, n.z, faces[f].shadingGroup};
    }
  };
  RunMeshBands(faceCount, faceBand);
  constexpr std::uint32_t kWritten = MeshFlags::kHardEdge | MeshFlags::kBorderEdge;
  std::atomic<bool> anyChanged = false;
  auto edgeBand = [&](std::int32_t begin, std::int32_t end) {
    bool differs = false;
    // An edge is written only when its flags change, which between drag steps is seldom.
    for (std::int32_t e = begin; e < end; ++e) {
      MeshEdge& edge = edges[e];
      std::uint32_t flags = edge.flags;
      if (edge.face0 < 0 || edge.face1 < 0 || edge.face0 >= faceCount || edge.face1 >= faceCount) {
        flags = (flags & ~MeshFlags::kHardEdge) | MeshFlags::kBorderEdge;
      } else {
        flags &= ~MeshFlags::kBorderEdge;
        const FaceSide& a = sides[edge.face0];
        const FaceSide& b = sides[edge.face1];
        if (a.group == b.group) {
          flags &= ~MeshFlags::kHardEdge;
          if (limit > a.x * b.x + a.y * b.y + a.z * b.z) flags |= MeshFlags::kHardEdge;
        } else {
          flags |= MeshFlags::kHardEdge;
        }
      }
      if (flags == edge.flags) continue;
      differs = differs || ((flags ^ edge.flags) & kWritten) != 0;
      edge.flags = flags;
    }
    if (differs) anyChanged.store(true, std::memory_order_relaxed);
  };
  RunMeshBands(edges.GetCount(), edgeBand);
  if (changed) *changed = anyChanged.load(std::memory_order_relaxed);
}

// Whether UnitDirection(n) is at least half a unit long. A squared length well inside the
// normal range makes the quotients a unit vector to rounding, so only the rest needs the
// division.
inline bool HasUnitDirection(const Vector& n) {
  const double squared = (n.x * n.x + n.y * n.y) + n.z * n.z;
  if (squared > 1e-280 && squared < 1e280) return true;
  return Length(UnitDirection(n)) >= 0.5;
}

// Items per round of a pass that computes in bands and then combines in order: the
// round's buffer stays small instead of growing with the mesh, and the rounds are few
// enough that the workers are seldom woken.
constexpr std::int32_t kBandChunk = 1 << 18;
// Faces per round of the face frames, three vectors each: a round's frames stay in the
// cache between being computed and summed, and their storage is a few pages reused.
constexpr std::int32_t kFrameChunk = 1 << 15;

inline void Accumulate(Vector& sum, const Vector& v) {
  sum.x += v.x;
  sum.y += v.y;
  sum.z += v.z;
}

// Items grouped by position: offsets[v] .. offsets[v] + fill[v] of slots hold those of v.
struct VertexBuckets {
  std::int32_t* offsets = nullptr;
  std::int32_t* fill = nullptr;
  std::int32_t* slots = nullptr;
  std::int64_t total = 0;
  std::int32_t count = 0;

  VertexBuckets() = default;
  VertexBuckets(const VertexBuckets&) = delete;
  VertexBuckets& operator=(const VertexBuckets&) = delete;
  ~VertexBuckets() {
    delete[] offsets;
    delete[] fill;
    delete[] slots;
  }

  // Counts go into offsets[v + 1] before Finish.
  bool Allocate(std::int32_t positions, std::int64_t items) {
    count = positions;
    offsets = new (std::nothrow) std::int32_t[positions + 1]();
    fill = new (std::nothrow) std::int32_t[positions > 0 ? positions : 1]();
    slots = new (std::nothrow) std::int32_t[items > 0 ? items : 1];
    return offsets && fill && slots && items <= INT32_MAX;
  }
  void Finish() {
    for (std::int32_t v = 0; v < count; ++v) offsets[v + 1] += offsets[v];
    total = offsets[count];
  }
};

}  // namespace

void CustomDataSurfacePoly::BuildEdges() { BuildEdgeList(false); }

void CustomDataSurfacePoly::BuildLinkedEdges() { BuildEdgeList(true); }

void CustomDataSurfacePoly::BuildEdgeList(bool link) {
  ForgetNormalSets();
  edges.Clear();
  const SurfaceChannel* positions = channels[SlotPositions];
  if (!positions) return;
  const std::int32_t faceCount = faces.GetCount() < positions->corners.GetCount() ? faces.GetCount()
                                                                                   : positions->corners.GetCount();
  const std::int32_t valueCount = positions->values.GetCount();
  if (faceCount == 0 || valueCount == 0) return;
  // Edges are found under their lower end: each position keeps the edges that start there,
  // with their other ends beside them, so that a side is looked up among the few edges of
  // one position without reading the edges themselves.
  struct Bucket {
    std::int32_t first;
    std::int32_t fill;
  };
  struct Slot {
    std::int32_t other;
    std::int32_t edge;
  };
  const std::int64_t sideCount = 4LL * faceCount;
  if (sideCount > INT32_MAX) return;
  std::unique_ptr<Bucket[]> buckets(new (std::nothrow) Bucket[valueCount + 1]());
  std::unique_ptr<Slot[]> slots(new (std::nothrow) Slot[sideCount]);
  if (!buckets || !slots) return;
  // A side that names a missing position has no edge: visit sees -1 for it.
  auto eachSide = [&](auto visit) {
    for (std::int32_t f = 0; f < faceCount; ++f) {
      const CornerQuad& q = positions->corners[f];
      const std::int32_t sides = q.CornerCount();
      for (std::int32_t k = 0; k < sides; ++k) {
        std::int32_t a = q[k];
        std::int32_t b = q[(k + 1) % sides];
        if (a > b) std::swap(a, b);
        visit(f, k, a >= 0 && b < valueCount ? a : -1, b);
      }
    }
  };
  eachSide([&](std::int32_t, std::int32_t, std::int32_t a, std::int32_t) {
    if (a >= 0) ++buckets[a + 1].first;
  });
  for (std::int32_t v = 0; v < valueCount; ++v) buckets[v + 1].first += buckets[v].first;
  const std::int32_t total = buckets[valueCount].first;
  // Room for every side, of which only the distinct edges are ever written.
  MeshArray<MeshEdge> built;
  if (!built.Reserve(total > 0 ? total : 1)) return;
  // Linking without any edge leaves the faces as they are, as LinkEdgesToFaces does.
  link = link && total > 0;
  auto edgeOf = [&](std::int32_t a, std::int32_t b) {
    Bucket& bucket = buckets[a];
    Slot* slot = slots.get() + bucket.first;
    for (std::int32_t i = 0; i < bucket.fill; ++i) {
      if (slot[i].other == b) return slot[i].edge;
    }
    const std::int32_t e = built.GetCount();
    slot[bucket.fill++] = {b, e};
    built.Add(MeshEdge{a, b, -1, -1, 0, 0});
    return e;
  };
  if (link) {
    // Faces and sides are met in the order of the linking pass, so every edge keeps the
    // same first two faces.
    eachSide([&](std::int32_t f, std::int32_t k, std::int32_t a, std::int32_t b) {
      MeshFace& face = faces[f];
      if (k == 0) face.edges[3] = -1;
      if (a < 0) {
        face.edges[k] = -1;
        return;
      }
      const std::int32_t e = edgeOf(a, b);
      face.edges[k] = e;
      MeshEdge& edge = built[e];
      if (edge.face0 == -1) {
        edge.face0 = f;
      } else if (edge.face1 == -1 && edge.face0 != f) {
        edge.face1 = f;
      }
    });
  } else {
    eachSide([&](std::int32_t, std::int32_t, std::int32_t a, std::int32_t b) {
      if (a >= 0) edgeOf(a, b);
    });
  }
  // Freed before the edges are copied, which may need memory of their own.
  buckets.reset();
  slots.reset();
  const std::int32_t edgeCount = built.GetCount();
  if (edges.TakeTrimmed(built)) return;
  if (edges.Resize(edgeCount)) {
    std::memcpy(edges.GetItems(), built.GetItems(), sizeof(MeshEdge) * edgeCount);
  } else if (link) {
    // Out of memory: no face may point at an edge the mesh does not have.
    for (std::int32_t f = 0; f < faceCount; ++f) std::fill(faces[f].edges, faces[f].edges + 4, -1);
  }
}

void CustomDataSurfacePoly::LinkEdgesToFaces() {
  ForgetNormalSets();
  const SurfaceChannel* positions = channels[SlotPositions];
  const std::int32_t edgeCount = edges.GetCount();
  for (std::int32_t e = 0; e < edgeCount; ++e) edges[e].face0 = edges[e].face1 = -1;
  if (!positions || edgeCount == 0) return;
  // Every position lists its edges in index order, so that of two edges on the same pair
  // the first one is found.
  std::int32_t ends = 0;
  for (std::int32_t e = 0; e < edgeCount; ++e) {
    ends = std::max(ends, std::max(edges[e].vertex0, edges[e].vertex1) + 1);
  }
  VertexBuckets buckets;
  if (!buckets.Allocate(ends, 2LL * edgeCount)) return;
  for (std::int32_t e = 0; e < edgeCount; ++e) {
    if (edges[e].vertex0 >= 0) ++buckets.offsets[edges[e].vertex0 + 1];
    if (edges[e].vertex1 >= 0) ++buckets.offsets[edges[e].vertex1 + 1];
  }
  buckets.Finish();
  for (std::int32_t e = 0; e < edgeCount; ++e) {
    for (std::int32_t v : {edges[e].vertex0, edges[e].vertex1}) {
      if (v >= 0) buckets.slots[buckets.offsets[v] + buckets.fill[v]++] = e;
    }
  }
  auto find = [&](std::int32_t a, std::int32_t b) {
    if (a < 0 || a >= ends) return -1;
    const std::int32_t* bucket = buckets.slots + buckets.offsets[a];
    for (std::int32_t i = 0; i < buckets.fill[a]; ++i) {
      const MeshEdge& edge = edges[bucket[i]];
      if ((edge.vertex0 == a && edge.vertex1 == b) || (edge.vertex0 == b && edge.vertex1 == a)) return bucket[i];
    }
    return -1;
  };
  const std::int32_t faceCount = faces.GetCount() < positions->corners.GetCount() ? faces.GetCount()
                                                                                   : positions->corners.GetCount();
  auto faceBand = [&](std::int32_t first, std::int32_t end) {
    for (std::int32_t f = first; f < end; ++f) {
      MeshFace& face = faces[f];
      const CornerQuad& q = positions->corners[f];
      face.edges[0] = find(q[0], q[1]);
      face.edges[1] = find(q[1], q[2]);
      if (q.IsTriangle()) {
        face.edges[2] = find(q[0], q[2]);
        face.edges[3] = -1;
      } else {
        face.edges[2] = find(q[2], q[3]);
        face.edges[3] = find(q[3], q[0]);
      }
    }
  };
  RunMeshBands(faceCount, faceBand);
  // An edge keeps the first two faces that use it: a third face of a non-manifold edge
  // must not take the place of one already linked.
  for (std::int32_t f = 0; f < faceCount; ++f) {
    for (std::int32_t e : faces[f].edges) {
      if (e < 0) continue;
      MeshEdge& edge = edges[e];
      if (edge.face0 == -1) {
        edge.face0 = f;
      } else if (edge.face1 == -1 && edge.face0 != f) {
        edge.face1 = f;
      }
    }
  }
}

Vector CustomDataSurfacePoly::GetFaceNormal(std::int32_t face) const {
  const SurfaceChannel* positions = channels[SlotPositions];
  if (!positions || face < 0 || face >= positions->corners.GetCount()) return {};
  Vector first;
  return FaceNormals(positions->corners[face], positions->values, first);
}

void CustomDataSurfacePoly::FlagHardEdges(double angleDegrees) {
  FlagHardEdgesOf(*this, angleDegrees, nullptr, nullptr);
}

void CustomDataSurfacePoly::ComputeFaceTangentFrame(std::int32_t face, Vector& tangent, Vector& bitangent) const {
  const SurfaceChannel* positions = channels[SlotPositions];
  const SurfaceChannel* mapping = channels[SlotMapping0];
  if (!positions || !mapping || face < 0 || face >= positions->corners.GetCount() ||
      face >= mapping->corners.GetCount()) {
    return;
  }
  const CornerQuad& q = positions->corners[face];
  const CornerQuad& m = mapping->corners[face];
  const auto& P = positions->values;
  const auto& T = mapping->values;
  tangent = {0, 0, 0, 0};
  bitangent = {0, 0, 0, 0};
  auto addTriangle = [&](std::int32_t i0, std::int32_t i1, std::int32_t base) {
    const Vector e1 = Sub(P[q[i0]], P[q[base]]);
    const Vector e2 = Sub(P[q[i1]], P[q[base]]);
    const double du1 = T[m[i0]].x - T[m[base]].x, dv1 = T[m[i0]].y - T[m[base]].y;
    const double du2 = T[m[i1]].x - T[m[base]].x, dv2 = T[m[i1]].y - T[m[base]].y;
    const double det = du1 * dv2 - du2 * dv1;
    if (std::fabs(det) <= 1e-14) return;
    const Vector t = Scale(Sub(Scale(e1, dv2), Scale(e2, dv1)), 1.0 / det);
    const Vector b = Scale(Sub(Scale(e2, du1), Scale(e1, du2)), 1.0 / det);
    tangent = {tangent.x + t.x, tangent.y + t.y, tangent.z + t.z, P[q[0]].w};
    bitangent = {bitangent.x + b.x, bitangent.y + b.y, bitangent.z + b.z, P[q[0]].w};
  };
  addTriangle(0, 1, 2);
  if (!m.IsTriangle()) addTriangle(2, 3, 0);
  tangent = Normalize(tangent);
  bitangent = Normalize(bitangent);
}

void CustomDataSurfacePoly::ComputeNormals(double angleDegrees) { FindNormals(angleDegrees, false); }

void CustomDataSurfacePoly::RefreshNormals(double angleDegrees) { FindNormals(angleDegrees, true); }

void CustomDataSurfacePoly::FindNormals(double angleDegrees, bool keepSets) {
  // The hard-edge pass computes every face's first triangle, whose normal is what the sums
  // below add: kept, it is not computed twice.
  ScratchArray<Vector> firstNormals(kFirstNormalsScratch, faces.GetCount());
  bool edgesChanged = false;
  FlagHardEdgesOf(*this, angleDegrees, firstNormals.Get(), &edgesChanged);
  // The channels of the last pass are filled again in their own storage: a drag step that
  // refreshes the normals then neither allocates them nor faults their pages in anew.
  std::unique_ptr<SurfaceChannel> spare[3];
  for (std::int32_t slot : {SlotNormals, SlotTangents, SlotBitangents}) {
    spare[slot - SlotNormals].reset(channels[slot]);
    channels[slot] = nullptr;
  }
  // Every value and quad of a channel placed unzeroed is written before anything reads it.
  auto place = [&](std::int32_t slot, std::int32_t valueCount, std::int32_t quadCount, bool zeroed) {
    std::unique_ptr<SurfaceChannel>& reused = spare[slot - SlotNormals];
    if (!reused || !reused->values.ResizeUnfilled(valueCount) || !reused->corners.ResizeUnfilled(quadCount)) {
      if (zeroed) return CreateChannel(slot, valueCount, quadCount);
      SurfaceChannel* made = CreateChannel(slot, 0, 0);
      if (made && made->values.ResizeUnfilled(valueCount) && made->corners.ResizeUnfilled(quadCount)) return made;
      DeleteChannel(slot);
      return static_cast<SurfaceChannel*>(nullptr);
    }
    // Values already zero, as the last pass left them, are read rather than written again.
    if (zeroed) {
      Vector* values = reused->values.GetItems();
      for (std::int32_t i = 0; i < valueCount; ++i) {
        if (values[i].x != 0.0 || values[i].y != 0.0 || values[i].z != 0.0 || values[i].w != 0.0 ||
            std::signbit(values[i].x) || std::signbit(values[i].y) || std::signbit(values[i].z) ||
            std::signbit(values[i].w)) {
          values[i] = Vector{};
        }
      }
    }
    channels[slot] = reused.release();
    return channels[slot];
  };
  const NormalSetsStamp last = normalSetsStamp;
  normalSetsStamp = NormalSetsStamp{};
  const SurfaceChannel* positions = channels[SlotPositions];
  if (!positions) return;
  const std::int32_t faceCount = faces.GetCount() < positions->corners.GetCount() ? faces.GetCount()
                                                                                   : positions->corners.GetCount();
  const std::int64_t cornerCount = 4LL * faceCount;
  const bool mapped = channels[SlotMapping0] != nullptr;
  const auto& P = positions->values;
  const CornerQuad* quads = positions->corners.GetItems();
  const NormalSetsStamp now{spare[0].get(), faces.GetCount(), edges.GetCount(), vertices.GetCount(),
                            positions->values.GetCount(), positions->corners.GetCount()};
  // The sets depend on the corners, the edges, their hard flags and the sharp points alone:
  // while those stay, the last pass's numbering in the normal quads still holds them.
  const bool keep = keepSets && !edgesChanged && now.normals && now.normals == last.normals &&
                    now.faces == last.faces && now.edges == last.edges && now.vertices == last.vertices &&
                    now.values == last.values && now.quads == last.quads &&
                    now.normals->corners.GetCount() == faceCount;
  // A mesh without faces has no corner storage to take the address of.
  auto numbers = [](SurfaceChannel* channel) {
    CornerQuad* first = channel->corners.GetItems();
    return first ? first->c : nullptr;
  };
  SurfaceChannel* normals = nullptr;
  std::int32_t* output = nullptr;
  std::int32_t outputCount = 0;
  if (keep) {
    normals = spare[0].release();
    channels[SlotNormals] = normals;
    output = numbers(normals);
    outputCount = normals->values.GetCount();
  } else {
    // The vertex records are wide and the edges visit them out of order: their sharp flags
    // are gathered first, and skipped when no vertex is sharp.
    const std::int32_t vertexCount = vertices.GetCount();
    ScratchArray<std::uint8_t> sharpStorage(kSharpScratch, vertexCount);
    std::uint8_t* sharp = sharpStorage.Get();
    if (!sharp) return;
    std::atomic<bool> anySharp = false;
    auto sharpBand = [&](std::int32_t first, std::int32_t end) {
      bool found = false;
      for (std::int32_t v = first; v < end; ++v) {
        sharp[v] = (vertices[v].flags & MeshFlags::kSharp) ? 1 : 0;
        found = found || sharp[v];
      }
      if (found) anySharp.store(true, std::memory_order_relaxed);
    };
    RunMeshBands(vertexCount, sharpBand);
    if (!anySharp.load(std::memory_order_relaxed)) sharp = nullptr;
    auto isSharp = [&](std::int32_t position) { return sharp && position < vertexCount && sharp[position]; };
    // Corner 4f + k is corner k of face f. Corners that share a normal form a set whose root
    // is its lowest corner: parent holds -1 for a root, kAbsent for the missing fourth corner
    // of a triangle, else a lower corner of the same set.
    constexpr std::int32_t kAbsent = -2;
    ScratchArray<std::int32_t> parentStorage(kParentScratch, cornerCount);
    std::int32_t* parent = parentStorage.Get();
    if (!parent) return;
    auto rootBand = [&](std::int32_t first, std::int32_t end) {
      for (std::int32_t f = first; f < end; ++f) {
        const bool triangle = quads[f].IsTriangle();
        for (std::int32_t k = 0; k < 4; ++k) parent[4LL * f + k] = k == 3 && triangle ? kAbsent : -1;
      }
    };
    RunMeshBands(faceCount, rootBand);
    auto rootOf = [&](std::int32_t i) {
      while (parent[i] >= 0) i = parent[i];
      return i;
    };
    // The last corner of a face at a position; -1 when the face has none there.
    // Selects rather than branches: which corner matches is as good as random.
    auto cornerAt = [&](std::int32_t f, std::int32_t position) {
      const CornerQuad& q = quads[f];
      std::int32_t found = q[0] == position ? 4 * f : -1;
      found = q[1] == position ? 4 * f + 1 : found;
      found = q[2] == position ? 4 * f + 2 : found;
      return q[3] == position && q[3] != q[2] ? 4 * f + 3 : found;
    };
    // A smooth edge joins the corners of its two faces at both its ends when either face
    // lists it; each edge is visited once, as the order of joins does not change the sets.
    // A further face of a non-manifold edge is linked to neither side and stays apart.
    auto lists = [&](std::int32_t f, std::int32_t e) {
      const std::int32_t* sides = faces[f].edges;
      return sides[0] == e || sides[1] == e || sides[2] == e || sides[3] == e;
    };
    // Which corners each edge joins is found in bands (the faces' records are read out of
    // order), a chunk of edges at a time so that the buffer stays small; the joins
    // themselves follow one by one. -1 marks an end that joins nothing.
    const std::int32_t edgeCount = edges.GetCount();
    struct EdgeJoin {
      std::int32_t mine[2], theirs[2];
    };
    const std::int32_t joinChunk = edgeCount < kBandChunk ? (edgeCount > 0 ? edgeCount : 1) : kBandChunk;
    ScratchArray<EdgeJoin> joinStorage(kJoinsScratch, joinChunk);
    EdgeJoin* joins = joinStorage.Get();
    if (!joins) return;
    for (std::int32_t base = 0; base < edgeCount; base += joinChunk) {
      const std::int32_t chunk = edgeCount - base < joinChunk ? edgeCount - base : joinChunk;
      auto joinBand = [&](std::int32_t first, std::int32_t end) {
        for (std::int32_t i = first; i < end; ++i) {
          const std::int32_t e = base + i;
          const MeshEdge& edge = edges[e];
          EdgeJoin& join = joins[i];
          join.mine[0] = join.mine[1] = -1;
          if (edge.flags & MeshFlags::kHardEdge) continue;
          if (edge.face0 < 0 || edge.face1 < 0 || edge.face0 >= faceCount || edge.face1 >= faceCount) continue;
          if (!lists(edge.face0, e) && !lists(edge.face1, e)) continue;
          const std::int32_t ends[2] = {edge.vertex0, edge.vertex1};
          for (std::int32_t k = 0; k < 2; ++k) {
            const std::int32_t mine = cornerAt(edge.face0, ends[k]);
            const std::int32_t theirs = cornerAt(edge.face1, ends[k]);
            if (mine < 0 || theirs < 0 || isSharp(ends[k])) continue;
            join.mine[k] = mine;
            join.theirs[k] = theirs;
          }
        }
      };
      RunMeshBands(chunk, joinBand);
      for (std::int32_t i = 0; i < chunk; ++i) {
        for (std::int32_t k = 0; k < 2; ++k) {
          if (joins[i].mine[k] < 0) continue;
          const std::int32_t a = rootOf(joins[i].mine[k]);
          const std::int32_t b = rootOf(joins[i].theirs[k]);
          if (a < b) {
            parent[b] = a;
          } else if (b < a) {
            parent[a] = b;
          }
        }
      }
    }
    normals = place(SlotNormals, 0, faceCount, false);
    if (!normals) return;
    // Sets are numbered by their roots in corner order. A root comes before the rest of its
    // set, so walking the corners in order finds every parent already pointing at its root
    // and the root's number already written.
    output = numbers(normals);
    for (std::int64_t i = 0; i < cornerCount; ++i) {
      const std::int32_t p = parent[i];
      if (p == kAbsent) continue;
      if (p == -1) {
        output[i] = outputCount++;
        continue;
      }
      const std::int32_t root = parent[p] == -1 ? p : parent[p];
      parent[i] = root;
      output[i] = output[root];
    }
    if (!normals->values.ResizeUnfilled(outputCount)) {
      DeleteChannel(SlotNormals);
      return;
    }
  }
  SurfaceChannel* tangents = place(SlotTangents, outputCount, faceCount, !mapped);
  SurfaceChannel* bitangents = tangents ? place(SlotBitangents, outputCount, faceCount, !mapped) : nullptr;
  if (!bitangents) {
    DeleteChannel(SlotNormals);
    DeleteChannel(SlotTangents);
    return;
  }
  // The face frames are independent of each other and computed in bands, a chunk of faces
  // at a time; the sums then run in corner order, each set starting from its root's face.
  const Vector* kept = firstNormals.Get();
  const std::int32_t frameWidth = mapped ? 3 : 1;
  const std::int32_t frameChunk = faceCount < kFrameChunk ? (faceCount > 0 ? faceCount : 1) : kFrameChunk;
  const std::int64_t frameCount = static_cast<std::int64_t>(frameWidth) * frameChunk;
  ScratchArray<Vector> frameStorage(kFramesScratch, !kept || mapped ? frameCount : 0);
  Vector* frames = frameStorage.Get();
  if (!frames) {
    DeleteChannel(SlotNormals);
    DeleteChannel(SlotTangents);
    DeleteChannel(SlotBitangents);
    return;
  }
  if (mapped) std::fill_n(frames, frameCount, Vector{});
  Vector* normalSums = normals->values.GetItems();
  Vector* tangentSums = tangents->values.GetItems();
  Vector* bitangentSums = bitangents->values.GetItems();
  // The corners of each set follow its root, which took the next number: a corner whose
  // number is the next one starts a set. Kept numbers that do not follow that order were
  // not written by a pass, and the sets are found again.
  std::int32_t next = 0;
  bool ordered = true;
  for (std::int32_t base = 0; ordered && base < faceCount; base += frameChunk) {
    const std::int32_t chunk = faceCount - base < frameChunk ? faceCount - base : frameChunk;
    auto frameBand = [&](std::int32_t first, std::int32_t end) {
      for (std::int32_t i = first; i < end; ++i) {
        const CornerQuad& q = quads[base + i];
        Vector* frame = frames + static_cast<std::int64_t>(frameWidth) * i;
        if (!kept) frame[0] = TriangleNormal(P[q[0]], P[q[1]], P[q[2]]);
        if (!mapped) continue;
        // A face the mapping does not reach adds no tangent, whatever the round before left here.
        frame[1] = frame[2] = Vector{};
        ComputeFaceTangentFrame(base + i, frame[1], frame[2]);
      }
    };
    if (!kept || mapped) RunMeshBands(chunk, frameBand);
    for (std::int32_t f = base; ordered && f < base + chunk; ++f) {
      const Vector* frame = frames + static_cast<std::int64_t>(frameWidth) * (f - base);
      const Vector& normal = kept ? kept[f] : frame[0];
      const Vector& tangent = mapped ? frame[1] : frame[0];
      const Vector& bitangent = mapped ? frame[2] : frame[0];
      const std::int64_t end = 4LL * f + quads[f].CornerCount();
      for (std::int64_t i = 4LL * f; i < end; ++i) {
        const std::int32_t out = output[i];
        if (out < 0 || out > next || out >= outputCount) {
          ordered = false;
          break;
        }
        if (out == next) {
          ++next;
          normalSums[out] = normal;
          normalSums[out].w = 0.0;
          if (mapped) {
            tangentSums[out] = tangent;
            bitangentSums[out] = bitangent;
          }
        } else {
          Accumulate(normalSums[out], normal);
          if (mapped) {
            Accumulate(tangentSums[out], tangent);
            Accumulate(bitangentSums[out], bitangent);
          }
        }
      }
    }
  }
  if (!ordered || next != outputCount) {
    FindNormals(angleDegrees, false);
    return;
  }
  auto normalizeBand = [&](std::int32_t first, std::int32_t end) {
    for (std::int32_t i = first; i < end; ++i) {
      normalSums[i] = Normalize(normalSums[i]);
      if (mapped) {
        tangentSums[i] = Normalize(tangentSums[i]);
        bitangentSums[i] = Normalize(bitangentSums[i]);
      }
    }
  };
  RunMeshBands(outputCount, normalizeBand);
  auto cornerBand = [&](std::int32_t first, std::int32_t end) {
    for (std::int32_t f = first; f < end; ++f) {
      CornerQuad& quad = normals->corners[f];
      if (quads[f].IsTriangle() && quad[3] != quad[2]) quad[3] = quad[2];
      // Written only where they differ: a kept pass finds them as it left them.
      if (std::memcmp(&tangents->corners[f], &quad, sizeof(CornerQuad)) != 0) tangents->corners[f] = quad;
      if (std::memcmp(&bitangents->corners[f], &quad, sizeof(CornerQuad)) != 0) bitangents->corners[f] = quad;
    }
  };
  RunMeshBands(faceCount, cornerBand);
  normalSetsStamp = NormalSetsStamp{normals, now.faces, now.edges, now.vertices, now.values, now.quads};
}

Vector CustomDataSurfacePoly::GetVertexNormal(std::int32_t position) const {
  const SurfaceChannel* positions = channels[SlotPositions];
  if (!positions) return {};
  Vector sum;
  const SurfaceChannel* normals = channels[SlotNormals];
  const std::int32_t faceCount = positions->corners.GetCount();
  for (std::int32_t f = 0; f < faceCount; ++f) {
    const CornerQuad& q = positions->corners[f];
    if (normals && f < normals->corners.GetCount()) {
      for (std::int32_t k = 0; k < q.CornerCount(); ++k) {
        if (q[k] == position) sum = Add(sum, normals->values[normals->corners[f][k]]);
      }
    } else if (!normals && (q[0] == position || q[1] == position || q[2] == position || q[3] == position)) {
      const auto& P = positions->values;
      sum = Add(sum, TriangleNormal(P[q[0]], P[q[1]], P[q[2]]));
    }
  }
  return UnitDirection(sum);
}

bool CustomDataSurfacePoly::GetVertexNormals(MeshArray<Vector>& out) const {
  out.Clear();
  const SurfaceChannel* positions = channels[SlotPositions];
  if (!positions) return true;
  const std::int32_t n = positions->values.GetCount();
  if (!out.Resize(n)) {
    out.Clear();
    return false;
  }
  for (std::int32_t i = 0; i < n; ++i) out[i] = Vector{};
  const SurfaceChannel* normals = channels[SlotNormals];
  const std::int32_t faceCount = positions->corners.GetCount();
  for (std::int32_t f = 0; f < faceCount; ++f) {
    const CornerQuad& q = positions->corners[f];
    if (normals && f < normals->corners.GetCount()) {
      for (std::int32_t k = 0; k < q.CornerCount(); ++k) {
        if (q[k] >= 0 && q[k] < n) out[q[k]] = Add(out[q[k]], normals->values[normals->corners[f][k]]);
      }
    } else if (!normals) {
      const auto& P = positions->values;
      const Vector normal = TriangleNormal(P[q[0]], P[q[1]], P[q[2]]);
      // Each position of the face once, as the single-position scan counts it.
      for (std::int32_t k = 0; k < 4; ++k) {
        bool seen = q[k] < 0 || q[k] >= n;
        for (std::int32_t j = 0; j < k && !seen; ++j) seen = q[j] == q[k];
        if (!seen) out[q[k]] = Add(out[q[k]], normal);
      }
    }
  }
  for (std::int32_t i = 0; i < n; ++i) out[i] = UnitDirection(out[i]);
  return true;
}

void CustomDataSurfacePoly::ClearDeletedFlags() {
  for (std::int32_t i = 0; i < vertices.GetCount(); ++i) vertices[i].flags &= ~MeshFlags::kDeleted;
  for (std::int32_t i = 0; i < edges.GetCount(); ++i) edges[i].flags &= ~MeshFlags::kDeleted;
  for (std::int32_t i = 0; i < faces.GetCount(); ++i) faces[i].flags &= ~MeshFlags::kDeleted;
}

void CustomDataSurfacePoly::FlagUnusedVertices() {
  const SurfaceChannel* positions = channels[SlotPositions];
  if (positions) {
    for (std::int32_t f = 0; f < faces.GetCount() && f < positions->corners.GetCount(); ++f) {
      if (faces[f].flags & MeshFlags::kDeleted) continue;
      const CornerQuad& q = positions->corners[f];
      for (std::int32_t k = 0; k < q.CornerCount(); ++k) vertices[q[k]].flags |= MeshFlags::kScratch;
    }
  }
  for (std::int32_t i = 0; i < vertices.GetCount(); ++i) {
    MeshVertex& v = vertices[i];
    if (v.flags & MeshFlags::kScratch) {
      v.flags &= ~MeshFlags::kScratch;
    } else {
      v.flags |= MeshFlags::kDeleted;
    }
  }
}

void CustomDataSurfacePoly::FlagDegenerateFaces() {
  const SurfaceChannel* positions = channels[SlotPositions];
  if (!positions) return;
  const auto& P = positions->values;
  for (std::int32_t f = 0; f < faces.GetCount() && f < positions->corners.GetCount(); ++f) {
    if (faces[f].flags & MeshFlags::kDeleted) continue;
    const CornerQuad& q = positions->corners[f];
    const bool repeated = q[0] == q[1] || q[1] == q[2] || q[0] == q[2];
    if (repeated || Length(Cross(Sub(P[q[2]], P[q[1]]), Sub(P[q[1]], P[q[0]]))) < 1e-14) {
      faces[f].flags |= MeshFlags::kDeleted;
    }
  }
}

void CustomDataSurfacePoly::PropagateDeleted() {
  auto deleted = [&](std::int32_t v) { return (vertices[v].flags & MeshFlags::kDeleted) != 0; };
  const SurfaceChannel* positions = channels[SlotPositions];
  if (positions) {
    for (std::int32_t f = 0; f < faces.GetCount() && f < positions->corners.GetCount(); ++f) {
      const CornerQuad& q = positions->corners[f];
      if (deleted(q[0]) || deleted(q[1]) || deleted(q[2]) || deleted(q[3])) faces[f].flags |= MeshFlags::kDeleted;
    }
  }
  for (std::int32_t e = 0; e < edges.GetCount(); ++e) {
    if (deleted(edges[e].vertex0) || deleted(edges[e].vertex1)) edges[e].flags |= MeshFlags::kDeleted;
  }
}

bool CustomDataSurfacePoly::Compact() {
  ForgetNormalSets();
  objectIdsCurrent = false;
  const std::int32_t vertexCount = vertices.GetCount();
  const std::int32_t edgeCount = edges.GetCount();
  const std::int32_t faceCount = faces.GetCount();
  Array<std::int32_t> vertexMap, edgeMap, faceMap;
  if (!vertexMap.Reserve(vertexCount + 1) || !edgeMap.Reserve(edgeCount + 1) || !faceMap.Reserve(faceCount + 1)) {
    return false;
  }
  auto buildMap = [](Array<std::int32_t>& map, std::int32_t count, auto isDeleted) {
    std::int32_t next = 0;
    for (std::int32_t i = 0; i < count; ++i) map.Add(isDeleted(i) ? -1 : next++);
    return next;
  };
  const std::int32_t keptVertices =
      buildMap(vertexMap, vertexCount, [&](std::int32_t i) { return (vertices[i].flags & MeshFlags::kDeleted) != 0; });
  const std::int32_t keptEdges =
      buildMap(edgeMap, edgeCount, [&](std::int32_t i) { return (edges[i].flags & MeshFlags::kDeleted) != 0; });
  const std::int32_t keptFaces =
      buildMap(faceMap, faceCount, [&](std::int32_t i) { return (faces[i].flags & MeshFlags::kDeleted) != 0; });

  CustomDataSurfacePoly* source = static_cast<CustomDataSurfacePoly*>(Clone());
  if (!source) return false;
  if (!vertices.Resize(keptVertices) || !edges.Resize(keptEdges) || !faces.Resize(keptFaces)) {
    delete source;
    return false;
  }
  for (std::int32_t i = 0; i < vertexCount; ++i) {
    if (vertexMap[i] >= 0) vertices[vertexMap[i]] = source->vertices[i];
  }
  for (std::int32_t i = 0; i < faceCount; ++i) {
    if (faceMap[i] >= 0) faces[faceMap[i]] = source->faces[i];
  }
  for (std::int32_t i = 0; i < edgeCount; ++i) {
    if (edgeMap[i] < 0) continue;
    MeshEdge e = source->edges[i];
    e.vertex0 = vertexMap[e.vertex0];
    e.vertex1 = vertexMap[e.vertex1];
    if (e.face0 != -1) e.face0 = faceMap[e.face0];
    if (e.face1 != -1) e.face1 = faceMap[e.face1];
    edges[edgeMap[i]] = e;
  }
  bool ok = true;
  for (std::int32_t slot = 0; slot < kChannelCount; ++slot) {
    const SurfaceChannel* from = source->channels[slot];
    SurfaceChannel* to = channels[slot];
    if (!from || !to) continue;
    const std::int32_t quadCount = from->corners.GetCount() < faceCount ? from->corners.GetCount() : faceCount;
    std::int32_t keptQuads = 0;
    for (std::int32_t f = 0; f < quadCount; ++f) keptQuads += faceMap[f] >= 0 ? 1 : 0;
    // Positions follow the vertices; the other channels keep the values some corner uses.
    const std::int32_t valueCount = from->values.GetCount();
    Array<std::int32_t> usedMap;
    const Array<std::int32_t>* valueMap = &vertexMap;
    std::int32_t keptValues = keptVertices;
    if (slot != SlotPositions) {
      if (!usedMap.Reserve(valueCount + 1)) {
        ok = false;
        break;
      }
      for (std::int32_t i = 0; i < valueCount; ++i) usedMap.Add(-1);
      for (std::int32_t f = 0; f < quadCount; ++f) {
        const CornerQuad& q = from->corners[f];
        for (std::int32_t k = 0; k < q.CornerCount(); ++k) usedMap[q[k]] = 0;
      }
      keptValues = 0;
      for (std::int32_t i = 0; i < valueCount; ++i) {
        if (usedMap[i] == 0) usedMap[i] = keptValues++;
      }
      valueMap = &usedMap;
    }
    ok = to->values.Resize(keptValues) && to->corners.Resize(keptQuads) && ok;
    if (!ok) break;
    const Array<std::int32_t>& map = *valueMap;
    for (std::int32_t i = 0; i < valueCount && i < map.GetCount(); ++i) {
      if (map[i] >= 0) to->values[map[i]] = from->values[i];
    }
    for (std::int32_t f = 0; f < quadCount; ++f) {
      if (faceMap[f] < 0) continue;
      CornerQuad q = from->corners[f];
      for (std::int32_t& c : q.c) c = map[c];
      to->corners[faceMap[f]] = q;
    }
  }
  LinkEdgesToFaces();
  delete source;
  return ok;
}

void CustomDataSurfacePoly::FixDegenerateQuads() {
  ForgetNormalSets();
  const SurfaceChannel* positions = channels[SlotPositions];
  if (!positions) return;
  const auto& P = positions->values;
  for (std::int32_t f = 0; f < positions->corners.GetCount(); ++f) {
    const CornerQuad q = positions->corners[f];
    if (q.IsTriangle()) continue;
    const bool firstSound = q[0] != q[1] && q[1] != q[2] && q[0] != q[2] &&
                            HasUnitDirection(Cross(Sub(P[q[2]], P[q[1]]), Sub(P[q[1]], P[q[0]])));
    const bool secondSound =
        q[2] != q[0] && q[3] != q[0] && HasUnitDirection(Cross(Sub(P[q[2]], P[q[3]]), Sub(P[q[3]], P[q[0]])));
    if (firstSound && secondSound) continue;
    for (SurfaceChannel* channel : channels) {
      if (!channel || f >= channel->corners.GetCount()) continue;
      CornerQuad& c = channel->corners[f];
      if (!firstSound && secondSound) {
        c = CornerQuad{{c[2], c[3], c[0], c[0]}};
      } else {
        c[3] = c[2];
      }
    }
  }
}

void CustomDataSurfacePoly::WeldVertices(double tolerance, bool all) {
  ForgetNormalSets();
  if (all) {
    for (std::int32_t i = 0; i < vertices.GetCount(); ++i) vertices[i].flags |= MeshFlags::kWeldCandidate;
  }
  SurfaceChannel* positions = channels[SlotPositions];
  if (!positions) return;
  // Positions without vertex records get default ones, so that every position can be welded.
  if (vertices.GetCount() < positions->values.GetCount() && !vertices.Resize(positions->values.GetCount())) return;
  const std::int32_t count = positions->values.GetCount();
  Array<std::int32_t> map;
  if (!map.Reserve(count + 1)) return;
  for (std::int32_t i = 0; i < count; ++i) map.Add(-1);
  // The cell grid answers most points without a search; the tree takes radii too small for
  // cell numbers over the spread of the points.
  PointCellGrid grid;
  KdPointTree tree;
  const bool gridded = grid.Build(positions->values.GetItems(), count, tolerance);
  if (!gridded) {
    if (!tree.Reserve(count)) return;
    for (std::int32_t i = 0; i < count; ++i) tree.Add(positions->values[i], i);
    if (!tree.Build()) return;
  }
  KdQuery query;
  query.radiusSquared = tolerance * tolerance;
  MeshArray<std::int32_t> near;
  auto findNear = [&](std::int32_t i) {
    if (gridded) {
      grid.Query(i, near);
      return;
    }
    query.point = positions->values[i];
    query.results.Resize(0);
    tree.Query(query);
    near.Resize(0);
    for (std::int32_t r = 0; r < query.results.GetCount(); ++r) near.Add(query.results[r]->index);
  };
  for (std::int32_t i = 0; i < count; ++i) vertices[i].flags &= ~MeshFlags::kDeleted;
  std::int32_t next = 0;
  const double toleranceSquared = tolerance * tolerance;
  for (std::int32_t i = 0; i < count; ++i) {
    MeshVertex& v = vertices[i];
    if (v.flags & MeshFlags::kDeleted) continue;
    map[i] = next++;
    if (!(v.flags & MeshFlags::kWeldCandidate)) continue;
    findNear(i);
    for (std::int32_t r = 0; r < near.GetCount(); ++r) {
      const std::int32_t j = near[r];
      MeshVertex& w = vertices[j];
      if (j == i || (w.flags & MeshFlags::kDeleted) || !(w.flags & MeshFlags::kWeldCandidate)) continue;
      if (DistanceSquared(positions->values[i], positions->values[j]) >= toleranceSquared) continue;
      w.flags |= MeshFlags::kDeleted;
      map[j] = map[i];
    }
  }
  for (std::int32_t f = 0; f < positions->corners.GetCount(); ++f) {
    for (std::int32_t& c : positions->corners[f].c) c = map[c];
  }
  for (std::int32_t e = 0; e < edges.GetCount(); ++e) {
    edges[e].vertex0 = map[edges[e].vertex0];
    edges[e].vertex1 = map[edges[e].vertex1];
  }
  for (std::int32_t i = 0; i < count; ++i) {
    if (vertices[i].flags & MeshFlags::kDeleted) continue;
    positions->values[map[i]] = positions->values[i];
    vertices[map[i]] = vertices[i];
  }
  positions->values.Resize(next);
  vertices.Resize(next);
  for (std::int32_t i = 0; i < next; ++i) vertices[i].flags &= ~MeshFlags::kWeldCandidate;
  FixDegenerateQuads();
}

void CustomDataSurfacePoly::AppendMesh(CustomDataSurfacePoly* other, bool deleteOther) {
  ForgetNormalSets();
  if (!other || other == this) return;
  const std::int32_t vertexBase = vertices.GetCount();
  const std::int32_t edgeBase = edges.GetCount();
  const std::int32_t faceBase = faces.GetCount();
  const std::int32_t otherFaces = other->faces.GetCount();
  // Every record grown into is written from the other mesh's, so none is filled with its
  // defaults first: appending many small parts is otherwise dominated by writing them twice.
  auto copyRecords = [](auto& into, std::int32_t base, const auto& from) {
    const std::int32_t n = from.GetCount();
    if (n == 0 || !into.ResizeUnfilled(base + n)) return;
    std::memcpy(into.GetItems() + base, from.GetItems(), sizeof(*from.GetItems()) * static_cast<std::size_t>(n));
  };
  copyRecords(vertices, vertexBase, other->vertices);
  if (edges.ResizeUnfilled(edgeBase + other->edges.GetCount())) {
    for (std::int32_t i = 0; i < other->edges.GetCount(); ++i) {
      MeshEdge e = other->edges[i];
      e.vertex0 += vertexBase;
      e.vertex1 += vertexBase;
      edges[edgeBase + i] = e;
    }
  }
  objectIdsCurrent = false;
  copyRecords(faces, faceBase, other->faces);
  for (std::int32_t slot = 0; slot < kChannelCount; ++slot) {
    SurfaceChannel* mine = channels[slot];
    const SurfaceChannel* theirs = other->channels[slot];
    if (!mine && !theirs) continue;
    if (!mine && faceBase == 0) {
      channels[slot] = theirs->Clone();
      continue;
    }
    if (mine && theirs) {
      const std::int32_t valueBase = mine->values.GetCount();
      const std::int32_t quadBase = mine->corners.GetCount();
      if (!mine->values.Reserve(valueBase + theirs->values.GetCount()) ||
          !mine->corners.ResizeUnfilled(quadBase + theirs->corners.GetCount())) {
        continue;
      }
      copyRecords(mine->values, valueBase, theirs->values);
      for (std::int32_t f = 0; f < theirs->corners.GetCount(); ++f) {
        CornerQuad q = theirs->corners[f];
        for (std::int32_t& c : q.c) c += valueBase;
        mine->corners[quadBase + f] = q;
      }
      continue;
    }
    if (mine) {
      // Only this mesh has the channel: the appended faces share one zero value.
      if (otherFaces == 0) continue;
      const std::int32_t zero = mine->values.GetCount();
      const std::int32_t quadBase = mine->corners.GetCount();
      if (!mine->values.Resize(zero + 1) || !mine->corners.ResizeUnfilled(quadBase + otherFaces)) continue;
      for (std::int32_t f = 0; f < otherFaces; ++f) mine->corners[quadBase + f] = CornerQuad{{zero, zero, zero, zero}};
      continue;
    }
    // Only the other mesh has it: this mesh's faces take a zero value placed first.
    SurfaceChannel* merged = new (std::nothrow) SurfaceChannel;
    if (!merged || !merged->values.Resize(theirs->values.GetCount() + 1) ||
        !merged->corners.Resize(faceBase + theirs->corners.GetCount())) {
      delete merged;
      continue;
    }
    for (std::int32_t i = 0; i < theirs->values.GetCount(); ++i) merged->values[i + 1] = theirs->values[i];
    for (std::int32_t f = 0; f < theirs->corners.GetCount(); ++f) {
      CornerQuad q = theirs->corners[f];
      for (std::int32_t& c : q.c) c += 1;
      merged->corners[faceBase + f] = q;
    }
    channels[slot] = merged;
  }
  SetDirty(true);
  if (deleteOther) delete other;
}

}  // namespace QEL
