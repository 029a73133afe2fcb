#pragma once
// One fixed shaded mesh the viewports draw as a handle or symbol, by kind 0-7: cube, unit
// sphere, cone, camera, sphere of radius 2, lamp, bone and half box. The engine makes one of
// each kind at initialisation; the meshes are built on the processor from constants.
//
// Triangles turn clockwise about their outward normal in the right-handed frame of the
// positions (so counter-clockwise, front-facing, through the engine's left-handed projections).
#include <cstdint>

#include "library/core/Array.h"
#include "library/core/Vector.h"
#include "library/d3d/d3d11/D3DResource.h"

namespace QEL {

class D3D11VertexBuffer;
struct Color;
struct Matrix;
struct RenderContext;

// The 24-byte vertex of the gizmo program.
struct GizmoVertex {
  float position[3];
  float normal[3];
};

class D3D11Gizmo : public D3D11Resource {
 public:
  // Builds the mesh of the kind.
  D3D11Gizmo(D3D11Engine* engine, std::int32_t gizmoKind);
  ~D3D11Gizmo() override;

  // A surface of revolution of profile[0 .. steps] about axis 0 (x), 1 (y) or 2 (z), with
  // (2 steps - 2) x segments x 3 vertices; false (nothing allocated) for fewer than 2 steps or
  // segments. The caller frees the vertices with delete[].
  static bool Lathe(std::int32_t* vertexCount, GizmoVertex** vertices, const Vector* profile, std::int32_t steps,
                    std::int32_t segments, std::int32_t axis);
  // The triangle corners of a kind's mesh; false (nothing) for a kind other than 0-7.
  static bool MakeMesh(std::int32_t kind, Array<GizmoVertex>& out);
  // Writes the corners (positions[a], normals[d]), (positions[b], normals[e]),
  // (positions[c], normals[f]) at the cursor and advances it by three.
  static void AddTriangle(GizmoVertex* vertices, std::int32_t* cursor, const Vector* positions, const Vector* normals,
                          std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d, std::int32_t e,
                          std::int32_t f);

  // Draws with the colour as the object colour: with see through once more first, blended at
  // 35 % of its alpha through everything in front. Always true.
  bool Draw(const RenderContext& context, const Matrix& world, const Color& color, bool seeThrough);
  void Release();

  std::int32_t GetGizmoKind() const { return gizmoKind; }
  std::int32_t GetVertexCount() const { return vertexCount; }
  D3D11VertexBuffer* GetVertexBuffer() const { return vertexBuffer; }

 protected:
  // Any other kind builds nothing.
  virtual void Build(std::int32_t kind);

  std::int32_t gizmoKind;
  std::int32_t vertexCount = 0;
  D3D11VertexBuffer* vertexBuffer = nullptr;
};

}  // namespace QEL
