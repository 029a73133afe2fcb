/*
 * Stores, loads, copies, transforms and mirrors a polygon mesh whose corner attributes live in
 * optional channels beside its vertex, edge and face records. Corners and links are indices, so
 * Read ends by checking them in IndicesAreValid. CopyFrom and CopyTransformedFrom share
 * CopyChangedFrom, which reuses storage, while TakeContents swaps it. Two caches depend on this
 * data: the normal-set stamp, dropped when a channel is created or deleted, and the object id
 * list, rebuilt from the face materials when objectIdsCurrent is false. RayCast finds hits only
 * after BuildAccelerator.
 */
#include "library/geometry/CustomDataSurfacePoly.h"

#include <cmath>
#include <cstring>
#include <new>
#include <utility>

#include "library/data/MergeOptions.h"
#include "library/geometry/MeshAccelerator.h"

namespace QEL {

SurfaceChannel* SurfaceChannel::Clone() const {
  SurfaceChannel* copy = new (std::nothrow) SurfaceChannel;
  if (!copy) return nullptr;
  // All or nothing: when either array fails to copy, the half-filled channel is freed, so the
  // caller gets a whole channel or null.
  if (!copy->values.Assign(values) || !copy->corners.Assign(corners)) {
    delete copy;
    return nullptr;
  }
  return copy;
}

namespace {

inline Vector TransformedValue(const Matrix& M, const Vector& v) {
  Vector out;
  Matrix::TransformVector(out, M, v);
  return out;
}

// Matrix::TransformVector's sums for the identity when the values are finite: every product
// but the one by 1 is a zero that leaves the sum as it is, and 0 + v turns -0 into +0 as the
// first sum does.
inline Vector IdentityValue(const Vector& v) {
  // Infinity or NaN times a zero matrix entry gives NaN, which spreads into the other components.
  // The short sums cannot reproduce that, so such values take the full transform.
  if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z) || !std::isfinite(v.w)) {
    return TransformedValue(Matrix::Identity(), v);
  }
  return Vector{0.0 + v.x, 0.0 + v.y, 0.0 + v.z, 0.0 + v.w};
}

bool IsIdentity(const Matrix& M) {
  const Matrix identity = Matrix::Identity();
  // Compares bits, not values: a matrix with -0 where the identity has +0 counts as different and
  // merely takes the general path.
  return std::memcmp(&M, &identity, sizeof(Matrix)) == 0;
}

}  // namespace

CustomData* CustomDataSurfacePoly::Create() { return new (std::nothrow) CustomDataSurfacePoly; }

CustomDataSurfacePoly::~CustomDataSurfacePoly() {
  DeleteChannels();
  delete accelerator;
}

String CustomDataSurfacePoly::GetClassName() const { return u"CustomDataSurfacePoly"; }

void CustomDataSurfacePoly::DeleteChannels() {
  // The stamp holds a channel's raw address, and a channel allocated later may get the same one,
  // so the stamp must not outlive the channels.
  ForgetNormalSets();
  for (SurfaceChannel*& channel : channels) {
    delete channel;
    channel = nullptr;
  }
}

void CustomDataSurfacePoly::DeleteChannel(std::int32_t slot) {
  ForgetNormalSets();
  if (slot < 0 || slot >= kChannelCount) return;
  delete channels[slot];
  channels[slot] = nullptr;
}

SurfaceChannel* CustomDataSurfacePoly::CreateChannel(std::int32_t slot, std::int32_t valueCount,
                                                     std::int32_t faceCount) {
  ForgetNormalSets();
  if (slot < 0 || slot >= kChannelCount) return nullptr;
  // The old channel goes first, so pointers to it become invalid, and a failed allocation below
  // leaves the slot empty.
  DeleteChannel(slot);
  SurfaceChannel* channel = new (std::nothrow) SurfaceChannel;
  if (!channel) return nullptr;
  if (!channel->values.Resize(valueCount) || !channel->corners.Resize(faceCount)) {
    delete channel;
    return nullptr;
  }
  channels[slot] = channel;
  return channel;
}

bool CustomDataSurfacePoly::Write(MemoryStream& stream) const {
  bool ok = CustomDataSurface::Write(stream);
  for (const SurfaceChannel* channel : channels) {
    // Every slot gets a presence byte, even an empty one, so that Read can put each channel back
    // in its own slot.
    ok = stream.WriteUInt8(channel ? 1 : 0) && ok;
    if (!channel) continue;
    ok = channel->values.Write(stream) && ok;
    ok = channel->corners.Write(stream) && ok;
  }
  ok = vertices.Write(stream) && ok;
  ok = edges.Write(stream) && ok;
  ok = faces.Write(stream) && ok;
  ok = stream.WriteInt32(auxValue) && ok;
  return stream.WriteUInt32(editFlags) && ok;
}

bool CustomDataSurfacePoly::Read(MemoryStream& stream) {
  ForgetNormalSets();
  if (!CustomDataSurface::Read(stream)) return false;
  DeleteChannels();
  for (std::int32_t slot = 0; slot < kChannelCount; ++slot) {
    std::uint8_t present = 0;
    if (!stream.ReadUInt8(present) || present == 0) continue;
    SurfaceChannel* channel = new (std::nothrow) SurfaceChannel;
    if (!channel) return false;
    // The mesh owns the channel before its arrays are read, so a failed read needs no delete here.
    channels[slot] = channel;
    if (!channel->values.Read(stream) || !channel->corners.Read(stream)) return false;
  }
  // Nothing proves that the ids just loaded match the faces, so the next collection rebuilds them.
  objectIdsCurrent = false;
  if (!vertices.Read(stream) || !edges.Read(stream) || !faces.Read(stream)) return false;
  if (!stream.ReadInt32(auxValue) || !stream.ReadUInt32(editFlags)) return false;
  return IndicesAreValid();
}

bool CustomDataSurfacePoly::IndicesAreValid() const {
  const std::int32_t faceCount = faces.GetCount();
  const std::int32_t edgeCount = edges.GetCount();
  for (const SurfaceChannel* channel : channels) {
    if (!channel) continue;
    if (channel->corners.GetCount() != faceCount) return false;
    const std::int32_t valueCount = channel->values.GetCount();
    for (std::int32_t f = 0; f < faceCount; ++f) {
      for (std::int32_t c : channel->corners[f].c) {
        if (c < 0 || c >= valueCount) return false;
      }
    }
  }
  const SurfaceChannel* positions = channels[SlotPositions];
  if (positions && positions->values.GetCount() != vertices.GetCount()) return false;
  const std::int32_t positionCount = vertices.GetCount();
  for (std::int32_t e = 0; e < edgeCount; ++e) {
    const MeshEdge& edge = edges[e];
    if (edge.vertex0 < 0 || edge.vertex0 >= positionCount || edge.vertex1 < 0 || edge.vertex1 >= positionCount) {
      return false;
    }
    // A link of -1 means no face: with 4 faces, -1 to 3 pass and 4 fails. Edge ends have no such
    // value and start at 0.
    if (edge.face0 < -1 || edge.face0 >= faceCount || edge.face1 < -1 || edge.face1 >= faceCount) return false;
  }
  for (std::int32_t f = 0; f < faceCount; ++f) {
    for (std::int32_t e : faces[f].edges) {
      if (e < -1 || e >= edgeCount) return false;
    }
  }
  return true;
}

void CustomDataSurfacePoly::CopyFrom(const CustomData& source) {
  if (const auto* other = dynamic_cast<const CustomDataSurfacePoly*>(&source)) CopyChangedFrom(*other, nullptr);
}

void CustomDataSurfacePoly::CopyTransformedFrom(const CustomDataSurfacePoly& source, const Matrix& M) {
  CopyChangedFrom(source, &M);
}

void CustomDataSurfacePoly::CopyChangedFrom(const CustomDataSurfacePoly& source, const Matrix* M) {
  ForgetNormalSets();
  CopyBaseFrom(source);
  SetDirty(true);
  if (&source == this) {
    // Copying a mesh onto itself leaves only the transform to do, in place.
    if (M) Transform(*M);
    return;
  }
  // The acceleration structure describes the faces being replaced.
  ReleaseAccelerator();
  const bool identity = M && IsIdentity(*M);
  // Called only for slots where moves is true, which implies that M is not null.
  const auto transformed = [M, identity](const Vector& v) {
    return identity ? IdentityValue(v) : TransformedValue(*M, v);
  };
  for (std::int32_t slot = 0; slot < kChannelCount; ++slot) {
    SurfaceChannel* own = channels[slot];
    const SurfaceChannel* copied = source.channels[slot];
    const bool moves = M && (slot == SlotPositions || slot == SlotNormals);
    // Reuses the slot's arrays when both meshes have the channel. If the values succeed and the
    // corners fail, the two may no longer match, so the channel is dropped and cloned afresh
    // below.
    if (own && copied &&
        (moves ? own->values.AssignMapped(copied->values, transformed) : own->values.AssignChanged(copied->values)) &&
        own->corners.AssignChanged(copied->corners)) {
      continue;
    }
    DeleteChannel(slot);
    if (!copied) continue;
    channels[slot] = copied->Clone();
    // The clone holds the source's untransformed values, so they are mapped in place.
    if (moves && channels[slot]) channels[slot]->values.AssignMapped(channels[slot]->values, transformed);
  }
  vertices.AssignChanged(source.vertices);
  edges.AssignChanged(source.edges);
  faces.AssignChanged(source.faces);
  objectIdsCurrent = source.objectIdsCurrent;
  auxValue = source.auxValue;
  editFlags = source.editFlags;
  // The qualified call moves only the bounds copied above; the virtual Transform would move
  // positions and normals a second time.
  if (M) CustomDataSurface::Transform(*M);
}

void CustomDataSurfacePoly::TakeContents(CustomDataSurfacePoly& other) {
  // Bounds and object ids are copied, not exchanged, so the other mesh keeps its own; only the
  // records, channels and stamp below change places.
  CopyBaseFrom(other);
  SetDirty(true);
  if (&other == this) return;
  ReleaseAccelerator();
  // The normal sets go with the channels they were found for.
  std::swap(normalSetsStamp, other.normalSetsStamp);
  for (std::int32_t slot = 0; slot < kChannelCount; ++slot) std::swap(channels[slot], other.channels[slot]);
  vertices.Swap(other.vertices);
  edges.Swap(other.edges);
  faces.Swap(other.faces);
  objectIdsCurrent = other.objectIdsCurrent;
  auxValue = other.auxValue;
  editFlags = other.editFlags;
}

CustomData* CustomDataSurfacePoly::Clone() const {
  CustomDataSurfacePoly* copy = new (std::nothrow) CustomDataSurfacePoly;
  if (copy) copy->CopyFrom(*this);
  return copy;
}

void CustomDataSurfacePoly::RemapObjectIds(BaseClass*, const MergeOptions* merge) {
  if (merge) {
    auto remap = [&](std::int32_t& id) {
      // An id of -1 means no material and is never mapped.
      if (id != -1) id = merge->MapId(id);
    };
    for (std::int32_t f = 0; f < faces.GetCount(); ++f) {
      remap(faces[f].frontMaterialId);
      remap(faces[f].backMaterialId);
    }
  } else if (objectIdsCurrent) {
    return;
  }
  // Mapping changed the face materials, so after a merge the list is rebuilt even if it was
  // current.
  RebuildObjectIds();
}

std::int64_t CustomDataSurfacePoly::GetMemorySize() const {
  // Counts allocated capacity, not items in use: a channel with room for 100 values and 50 quads
  // adds 3200 + 800 = 4000 bytes to its own size.
  std::int64_t size = sizeof(CustomDataSurfacePoly) + 48LL * vertices.GetAllocated() + 24LL * edges.GetAllocated() +
                      48LL * faces.GetAllocated();
  for (const SurfaceChannel* channel : channels) {
    if (channel) {
      size += sizeof(SurfaceChannel) + 32LL * channel->values.GetAllocated() + 16LL * channel->corners.GetAllocated();
    }
  }
  return size;
}

BoundingBox CustomDataSurfacePoly::GetBounds(const Matrix& M) const {
  BoundingBox box;
  const SurfaceChannel* positions = channels[SlotPositions];
  if (!positions) return box;
  for (std::int32_t i = 0; i < positions->values.GetCount(); ++i) {
    Vector p;
    // Each point is transformed before it is added, which keeps the box tight under rotation,
    // where transforming a finished box would enlarge it.
    Matrix::TransformVector(p, M, positions->values[i]);
    box.AddPoint(p);
  }
  return box;
}

void CustomDataSurfacePoly::Transform(const Matrix& M) {
  // Moves the stored bounds; the loop below then changes the values in place, so corners and
  // channel addresses stay as they were.
  CustomDataSurface::Transform(M);
  for (std::int32_t slot : {SlotPositions, SlotNormals}) {
    SurfaceChannel* channel = channels[slot];
    if (!channel) continue;
    Vector* values = channel->values.GetItems();
    const std::int32_t count = channel->values.GetCount();
    for (std::int32_t i = 0; i < count; ++i) values[i] = TransformedValue(M, values[i]);
  }
}

void CustomDataSurfacePoly::Translate(const Vector& offset) {
  SurfaceChannel* positions = channels[SlotPositions];
  if (!positions) return;
  for (std::int32_t i = 0; i < positions->values.GetCount(); ++i) {
    // Only positions shift, since a translation leaves directions alone; w is not touched.
    Vector& p = positions->values[i];
    p.x += offset.x;
    p.y += offset.y;
    p.z += offset.z;
  }
}

void CustomDataSurfacePoly::Mirror(std::int32_t type, bool keepOriginal) {
  ForgetNormalSets();
  // The copy must be taken before any value changes, because it supplies the unmirrored half.
  CustomDataSurfacePoly* original = keepOriginal ? static_cast<CustomDataSurfacePoly*>(Clone()) : nullptr;
  // Rows are the signs for x, y and z by type: type 0 negates x, type 3 negates x and y.
  static const double kScales[6][3] = {{-1, 1, 1}, {1, -1, 1}, {1, 1, -1}, {-1, -1, 1}, {1, -1, -1}, {-1, 1, -1}};
  const bool known = type >= 0 && type < 6;
  for (std::int32_t slot : {SlotPositions, SlotNormals}) {
    SurfaceChannel* channel = channels[slot];
    if (!channel || !known) continue;
    for (std::int32_t i = 0; i < channel->values.GetCount(); ++i) {
      Vector& v = channel->values[i];
      v.x *= kScales[type][0];
      v.y *= kScales[type][1];
      v.z *= kScales[type][2];
    }
  }
  // One negated axis turns faces inside out, while two amount to a half turn and keep the winding.
  // All channels are flipped alike, so that corner k still means the same corner in each.
  if (type >= 0 && type <= 2) {
    for (SurfaceChannel* channel : channels) {
      if (!channel) continue;
      for (std::int32_t f = 0; f < channel->corners.GetCount(); ++f) {
        CornerQuad& q = channel->corners[f];
        // A triangle repeats its third corner as the fourth, so this is asked before the swap: (5,
        // 6, 7, 7) becomes (7, 6, 5, 5), and the quad (0, 1, 2, 3) becomes (2, 1, 0, 3).
        const bool triangle = q.IsTriangle();
        const std::int32_t a = q[0];
        q[0] = q[2];
        q[2] = a;
        if (triangle) q[3] = q[2];
      }
    }
  }
  // Passing true hands the copy over to AppendMesh for deletion.
  if (original) AppendMesh(original, true);
}

bool CustomDataSurfacePoly::RayCast(const Matrix& toWorld, const Matrix& toLocal, const Vector& start,
                                    const Vector& end, double* bestDistance, std::int32_t* bestFace) {
  if (!accelerator) return false;
  return accelerator->CastSegment(toWorld, toLocal, start, end, bestDistance, bestFace);
}

void CustomDataSurfacePoly::ReleaseAccelerator() {
  delete accelerator;
  accelerator = nullptr;
}

void CustomDataSurfacePoly::BuildAccelerator() {
  // An existing structure is kept as it is, so call ReleaseAccelerator first when the faces have
  // changed.
  if (accelerator) return;
  accelerator = MeshAccelerator::Create(*this);
}

void CustomDataSurfacePoly::RebuildObjectIds() {
  ClearObjectIds();
  // Ids are listed in order of first use, front before back: faces with materials (7, 9) and (7,
  // 7) give 7, 9.
  for (std::int32_t f = 0; f < faces.GetCount(); ++f) {
    AddObjectId(faces[f].frontMaterialId);
    AddObjectId(faces[f].backMaterialId);
  }
  objectIdsCurrent = true;
}

void CustomDataSurfacePoly::CopyMappingChannel(std::int32_t from, std::int32_t to) {
  if (from < 0 || from > 2 || to < 0 || to > 2) return;
  const SurfaceChannel* source = channels[SlotMapping0 + from];
  if (!source || from == to) return;
  // Cloned before the target is deleted, so the target channel survives when memory runs out.
  // Copying 0 to 2 replaces slot 7 with a copy of slot 5.
  SurfaceChannel* copy = source->Clone();
  if (!copy) return;
  DeleteChannel(SlotMapping0 + to);
  channels[SlotMapping0 + to] = copy;
}

void CustomDataSurfacePoly::ResetChannel4() {
  DeleteChannel(SlotColors);
  const SurfaceChannel* positions = channels[SlotPositions];
  if (!positions) return;
  // One value per position and no quads yet; the position corners assigned below then index these
  // values directly.
  SurfaceChannel* colors = CreateChannel(SlotColors, positions->values.GetCount(), 0);
  if (!colors) return;
  for (std::int32_t i = 0; i < colors->values.GetCount(); ++i) colors->values[i] = {0, 0, 1, 0};
  colors->corners.Assign(positions->corners);
}

void CustomDataSurfacePoly::SetFaceGroupDefaults(std::int32_t materialId, std::int32_t group, bool setFront,
                                                 bool setBack) {
  for (std::int32_t f = 0; f < faces.GetCount(); ++f) {
    MeshFace& face = faces[f];
    // Zero or less matches every face, 1 to 15 only that group, and 16 or more any face whose
    // group is at least 16, so 20 also matches a face in group 17.
    const bool matches = group <= 0 || (group <= 15 && face.shadingGroup == group) ||
                         (group >= 16 && face.shadingGroup >= 16);
    if (!matches) continue;
    if (setFront && face.frontMaterialId == -1) face.frontMaterialId = materialId;
    if (setBack && face.backMaterialId == -1) face.backMaterialId = materialId;
  }
  // The loop writes to faces directly, not through GetFaces, so objectIdsCurrent was not cleared
  // and the list must be rebuilt here.
  RebuildObjectIds();
}

}  // namespace QEL
