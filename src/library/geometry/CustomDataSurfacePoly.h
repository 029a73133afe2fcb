#pragma once
// The polygon mesh of the system: vertex, edge and face records and eight attribute
// channels (0 positions, 1 normals, 2 tangents, 3 bitangents, 4 display colours, 5 to 7
// mapping channels 0 to 2), each with its own values and one corner quad per face. The
// finishing passes that every builder runs after changing geometry (weld or compact,
// BuildEdges, LinkEdgesToFaces, FlagHardEdges, ComputeNormals) are members too.
//
// A mesh has no locks: one thread builds or changes it at a time.
#include <cstdint>

#include "library/geometry/CustomDataSurface.h"

namespace QEL {

class MeshAccelerator;

class CustomDataSurfacePoly : public CustomDataSurface {
 public:
  static constexpr std::int32_t kClassId = 0x2310;
  static constexpr std::int32_t kChannelCount = 8;
  enum Slot : std::int32_t {
    SlotPositions = 0,
    SlotNormals = 1,
    SlotTangents = 2,
    SlotBitangents = 3,
    SlotColors = 4,
    SlotMapping0 = 5,
  };

  static CustomData* Create();

  CustomDataSurfacePoly() = default;
  ~CustomDataSurfacePoly() override;

  String GetClassName() const override;
  std::int32_t GetClassId() const override { return kClassId; }
  bool Write(MemoryStream& stream) const override;
  // Fails, besides on short or inconsistent arrays, when an index points outside its
  // array: a corner outside its channel's values, an edge end outside the positions, a
  // face or edge link outside the faces or edges, a channel whose quads are not one per
  // face, or vertex records that are not one per position.
  bool Read(MemoryStream& stream) override;
  // Deep copy; the accelerator and the resource id stay this mesh's own. Storage this mesh
  // already holds is written only where it differs from the source, so a copy refreshed again
  // and again from one source, as a snapshot or a display copy is, costs reads, not writes.
  void CopyFrom(const CustomData& source) override;
  CustomData* Clone() const override;
  // CopyFrom followed by Transform, the positions and normals transformed on their way in.
  void CopyTransformedFrom(const CustomDataSurfacePoly& source, const Matrix& M);
  // The result of CopyFrom(other) without copying the records: the two meshes exchange
  // them, and the other is left holding this one's old contents.
  void TakeContents(CustomDataSurfacePoly& other);
  void RemapObjectIds(BaseClass* owner, const MergeOptions* merge) override;
  std::int64_t GetMemorySize() const override;

  BoundingBox GetBounds(const Matrix& M) const override;
  // Positions and normals by the full matrix; tangents and mapping channels stay.
  void Transform(const Matrix& M) override;
  // 0..2 mirror across one plane (reversing the winding), 3..5 across two; keepOriginal
  // appends the unmirrored copy.
  void Mirror(std::int32_t type, bool keepOriginal) override;
  // Casts the world segment start..end; true when the ray hit within the segment. Only a
  // hit nearer than *bestDistance updates the outputs.
  bool RayCast(const Matrix& toWorld, const Matrix& toLocal, const Vector& start, const Vector& end,
               double* bestDistance, std::int32_t* bestFace) override;
  void Translate(const Vector& offset);
  void ReleaseAccelerator();
  void BuildAccelerator();
  MeshAccelerator* GetAccelerator() const { return accelerator; }
  void RebuildObjectIds();
  void CopyMappingChannel(std::int32_t from, std::int32_t to);
  void ResetChannel4();
  void SetFaceGroupDefaults(std::int32_t materialId, std::int32_t group, bool setFront, bool setBack);

  // Replaces the slot's channel by one of valueCount zero values and faceCount zero quads;
  // null when memory runs out.
  SurfaceChannel* CreateChannel(std::int32_t slot, std::int32_t valueCount, std::int32_t faceCount);
  SurfaceChannel* GetChannel(std::int32_t slot) const {
    return slot >= 0 && slot < kChannelCount ? channels[slot] : nullptr;
  }
  void DeleteChannel(std::int32_t slot);

  VertexArray& GetVertices() { return vertices; }
  const VertexArray& GetVertices() const { return vertices; }
  EdgeArray& GetEdges() { return edges; }
  const EdgeArray& GetEdges() const { return edges; }
  // Writable faces may change their materials: the id list is rebuilt at the next collection.
  FaceArray& GetFaces() {
    objectIdsCurrent = false;
    return faces;
  }
  const FaceArray& GetFaces() const { return faces; }
  std::int32_t GetAuxValue() const { return auxValue; }
  void SetAuxValue(std::int32_t value) { auxValue = value; }
  std::uint32_t GetEditFlags() const { return editFlags; }
  void SetEditFlags(std::uint32_t flags) { editFlags = flags; }

  // Topology, normals and clean-up.
  void BuildEdges();
  void LinkEdgesToFaces();
  // BuildEdges followed by LinkEdgesToFaces, with the same result, in one walk of the faces.
  void BuildLinkedEdges();
  void FlagHardEdges(double angleDegrees);
  void ComputeNormals(double angleDegrees);
  // ComputeNormals for a mesh whose points alone moved since its last ComputeNormals (a
  // drag step): the sets of corners that share a normal are taken from that pass while no
  // edge turned hard or smooth, with the same result.
  void RefreshNormals(double angleDegrees);
  Vector GetFaceNormal(std::int32_t face) const;
  Vector GetVertexNormal(std::int32_t position) const;
  // GetVertexNormal of every position, in one walk of the faces with the same sums; false,
  // and the array empty, when memory runs out.
  bool GetVertexNormals(MeshArray<Vector>& normals) const;
  void ComputeFaceTangentFrame(std::int32_t face, Vector& tangent, Vector& bitangent) const;
  void ClearDeletedFlags();
  void FlagUnusedVertices();
  void FlagDegenerateFaces();
  void PropagateDeleted();
  bool Compact();
  void FixDegenerateQuads();
  void WeldVertices(double tolerance, bool all);
  // A channel only one of two meshes with faces has is filled for the other's faces with
  // one added zero value, so that every channel keeps one quad per face.
  void AppendMesh(CustomDataSurfacePoly* other, bool deleteOther);

  // Editing kernels: new meshes the caller owns, null without positions; no point moves.
  // Extrude duplicates the points of the selected faces, moves the faces onto them and
  // joins their borders to the old points with side quads (regions: connected faces
  // together). Bevel also separates neighbouring selected faces, filling the gaps with
  // bevel quads, wedge triangles and corner triangles.
  CustomDataSurfacePoly* ExtrudeFaces(bool regions, bool newGroups) const;
  CustomDataSurfacePoly* BevelFaces(bool regions, bool newGroups) const;

 private:
  bool IndicesAreValid() const;
  void DeleteChannels();
  void BuildEdgeList(bool link);
  void FindNormals(double angleDegrees, bool keepSets);
  void CopyChangedFrom(const CustomDataSurfacePoly& source, const Matrix* M);
  void ForgetNormalSets() { normalSetsStamp = NormalSetsStamp{}; }

  // The normal channel the last ComputeNormals wrote and the counts it was found for.
  struct NormalSetsStamp {
    const SurfaceChannel* normals = nullptr;
    std::int32_t faces = 0, edges = 0, vertices = 0, values = 0, quads = 0;
  };

  std::int32_t auxValue = 0;
  std::uint32_t editFlags = 0;
  // The id list was rebuilt from the faces and no face can have changed since, so the
  // dependency collection need not read every face again.
  bool objectIdsCurrent = false;
  VertexArray vertices;
  EdgeArray edges;
  FaceArray faces;
  SurfaceChannel* channels[kChannelCount] = {};
  MeshAccelerator* accelerator = nullptr;
  NormalSetsStamp normalSetsStamp;
};

}  // namespace QEL
