#pragma once
// The overlay of a polygon mesh being edited: vertices as points, edges as lines, faces as
// tinted polygons, face centres and face normals, coloured by selection and by the element
// under the cursor; or, by overlay type, the mirror and subdivision previews as tinted cages and
// the mesh tinted by its display colours.
#include <cstdint>

#include "library/d3d/d3d11/D3DResource.h"

namespace QEL {

class CustomDataSurfacePoly;
class D3D11VertexBuffer;
struct RenderContext;

// The 48-byte vertex of the edit polygon program.
struct EditFaceVertex {
  float position[3];
  float normal[3];
  float color[4];
  float texcoord[2];
};

class D3D11SurfaceEdit : public D3D11Resource {
 public:
  enum OverlayType : std::int32_t { TypeEdit = 0, TypeMirror = 1, TypeSubdivision = 2, TypeDisplayColors = 3 };
  enum Buffer : std::int32_t { BufferPoints, BufferEdges, BufferFaces, BufferCentres, BufferNormals, BufferCount };

  // Bits of the mesh's edit flags read here.
  static constexpr std::uint32_t kVertexColors = 0x40;
  static constexpr std::uint32_t kSecondEdgeColors = 0x80;
  static constexpr std::uint32_t kSeeThroughFaces = 0x100;
  static constexpr std::uint32_t kNoCull = 0x200;
  static constexpr std::uint32_t kTexturedFaces = 0x400;
  static constexpr std::uint32_t kWeights = 0x800;

  D3D11SurfaceEdit(D3D11Engine* engine, CustomDataSurfacePoly* mesh, std::int32_t overlayType);
  ~D3D11SurfaceEdit() override;

  // From the owning mesh; the document is not used. Always true.
  bool Rebuild(Document* document) override;
  // The flags are the view options the editable node passes. Always true.
  bool Draw(const RenderContext& context, bool showFaceNormals, bool showFaceCentres);
  void ReleaseBuffers();

  bool IsReady() const { return ready; }
  bool IsSeeThrough() const { return seeThrough; }
  std::int32_t GetOverlayType() const { return overlayType; }
  D3D11VertexBuffer* GetBuffer(Buffer buffer) const { return buffers[buffer]; }

 private:
  void BuildEdit(const CustomDataSurfacePoly& mesh);
  void BuildPreview(const CustomDataSurfacePoly& mesh);

  CustomDataSurfacePoly* mesh;
  D3D11VertexBuffer* buffers[BufferCount] = {};
  bool ready = false;
  bool noCull = false;
  bool seeThrough = false;
  bool textured = false;
  std::int32_t overlayType;
};

}  // namespace QEL
