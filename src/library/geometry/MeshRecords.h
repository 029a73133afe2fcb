#pragma once
// Vertex, edge and face records of the polygon mesh, the corner quad of a face in one
// channel, and the channel itself. A face is a quad; it is a triangle when corner 3 equals
// corner 2, in every channel.
#include <cstdint>

#include "library/core/Color.h"
#include "library/core/Vector.h"
#include "library/geometry/MeshArray.h"

namespace QEL {

namespace MeshFlags {
constexpr std::uint32_t kDeleted = 0x1;
constexpr std::uint32_t kScratch = 0x2;
constexpr std::uint32_t kLocked = 0x4;
constexpr std::uint32_t kSelected = 0x8;
constexpr std::uint32_t kEditScratch = 0x10;
constexpr std::uint32_t kWeldCandidate = 0x20;
constexpr std::uint32_t kSharp = 0x1000;
constexpr std::uint32_t kHardEdge = 0x4000;
constexpr std::uint32_t kBorderEdge = 0x8000;
}  // namespace MeshFlags

// Bits of the displayFlags words, written by the editable node for the edit overlay.
namespace MeshDisplayFlags {
constexpr std::uint32_t kShown = 0x1;
constexpr std::uint32_t kSelected = 0x2;
constexpr std::uint32_t kHot = 0x1000;
}  // namespace MeshDisplayFlags

// 48 bytes in the record.
struct MeshVertex {
  std::uint32_t flags = 0;
  std::uint32_t displayFlags = 0;
  float weight = 0.0f;
  std::int32_t aux = 0;
  Color color;
};

// 24 bytes in the record; vertex0 < vertex1 when built from the faces.
struct MeshEdge {
  std::int32_t vertex0 = 0;
  std::int32_t vertex1 = 0;
  std::int32_t face0 = 0;
  std::int32_t face1 = 0;
  std::uint32_t flags = 0;
  std::uint32_t displayFlags = 0;
};

// 48 bytes in the record. Side k runs from corner k to corner k + 1, the last back to 0.
struct MeshFace {
  std::uint32_t flags = 0;
  std::uint32_t displayFlags = 0;
  std::int32_t shadingGroup = 0;
  std::int32_t frontMaterialId = -1;
  std::int32_t backMaterialId = -1;
  std::int32_t wrapU = 0;
  std::int32_t wrapV = 0;
  std::int32_t aux = 0;
  std::int32_t edges[4] = {-1, -1, -1, -1};
};

struct CornerQuad {
  std::int32_t c[4] = {0, 0, 0, 0};

  std::int32_t& operator[](std::int32_t i) { return c[i]; }
  std::int32_t operator[](std::int32_t i) const { return c[i]; }
  bool IsTriangle() const { return c[3] == c[2]; }
  std::int32_t CornerCount() const { return c[3] == c[2] ? 3 : 4; }
};

static_assert(sizeof(MeshVertex) == 48 && sizeof(MeshEdge) == 24 && sizeof(MeshFace) == 48);
static_assert(sizeof(CornerQuad) == 16 && sizeof(Vector) == 32);

using VertexArray = MeshArray<MeshVertex>;
using EdgeArray = MeshArray<MeshEdge>;
using FaceArray = MeshArray<MeshFace>;
using ChannelIndexArray = MeshArray<CornerQuad>;
using ObjectIdArray = MeshArray<std::int32_t>;

// Values and one corner quad of value indices per face.
struct SurfaceChannel {
  MeshArray<Vector> values;
  ChannelIndexArray corners;

  // Null for a face outside the channel.
  CornerQuad* GetCornerIndices(std::int32_t face) {
    return face >= 0 && face < corners.GetCount() ? &corners[face] : nullptr;
  }
  bool ResizeValues(std::int32_t n) { return values.Resize(n); }
  // Null when memory runs out.
  SurfaceChannel* Clone() const;
};

}  // namespace QEL
