#pragma once
// The GPU form of one polygon surface node for one engine: the shaded triangles grouped by
// material and sampler with their draw commands, the triangles of the shadow maps, and the
// overlays (vertex points, edges, face normals, tangents and binormals). Built once from the
// node's mesh, drawn every pass until an edit flags it dirty.
#include <cstdint>

#include "library/core/Color.h"
#include "library/d3d/d3d11/D3DResource.h"

namespace QEL {

class CustomDataSurfacePoly;
class D3D11VertexBuffer;
class Node;
struct RenderContext;

// The 56-byte vertex of the default material's layout.
struct ShadedVertex {
  float position[3];
  float normal[3];
  float tangent[3];
  float binormal[3];
  float texcoord[2];
};

class D3D11Surface : public D3D11Resource {
 public:
  enum Buffer : std::int32_t {
    BufferVertices,
    BufferEdges,
    BufferFaceNormals,
    BufferFaceTangents,
    BufferFaceBinormals,
    BufferShaded,
    BufferShadow,
    BufferCount,
  };

  // What a build takes from the node and the preferences.
  struct Options {
    bool smoothShading = false;
    bool flipNormals = false;
    bool doubleSided = false;
    bool alwaysUseNodeColor = false;
    bool polyNormals = false;
    bool polyVertices = false;
    // 0-2, or 3 for none.
    std::int32_t mappingChannel = 0;
    double displaySize = 0.1;
    double displayOffset = 0.001;
  };

  // The build flag of the render event is kept and read by neither build nor draw.
  D3D11Surface(D3D11Engine* engine, Node* node, bool buildFlag);
  ~D3D11Surface() override;

  // Rebuilds everything from the owning node's mesh; a node without mesh or positions leaves
  // the surface not ready. Always true.
  bool Rebuild(Document* document) override;
  // The buffers of a mesh; material ids are looked up in the document (null: none found).
  void Build(const CustomDataSurfacePoly& mesh, const Options& options, Document* document);
  // Selection state 0 none, 1 the node, 2 a descendant, 3 an ancestor selected. Always true.
  bool Draw(const RenderContext& context, std::int32_t selectionState, bool highlight);
  void ReleaseBuffers();
  void ReplaceMaterialId(std::int32_t oldId, std::int32_t newId) override;

  Node* GetNode() const { return node; }
  bool IsReady() const { return ready; }
  bool GetBuildFlag() const { return buildFlag; }
  const Color& GetColor() const { return color; }
  D3D11VertexBuffer* GetBuffer(Buffer buffer) const { return buffers[buffer]; }

 private:
  D3D11VertexBuffer* NewBuffer(Buffer buffer, std::int32_t program);

  Node* node;
  bool buildFlag;
  D3D11VertexBuffer* buffers[BufferCount] = {};
  Color color;
  bool ready = false;
};

}  // namespace QEL
