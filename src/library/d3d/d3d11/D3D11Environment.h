#pragma once
// The GPU side of an environment: three irradiance matrices (red, green, blue) made from the
// spherical harmonics of its node, which the pixel shaders read at t10. The engine keeps one
// without a node, all zero, for scenes without an environment.
#include <cstdint>

#include "library/core/Array.h"
#include "library/core/Color.h"
#include "library/d3d/d3d11/D3DResource.h"

namespace QEL {

class BaseClass;
class CustomDataSphericalHarmonics;
class D3D11RWStructuredBuffer;
class D3D11VertexBuffer;
struct RenderContext;

// A vertex of the sky sphere, the input layout of the environment program (20 bytes).
struct SkyVertex {
  float x, y, z;
  float u, v;
};
static_assert(sizeof(SkyVertex) == 20, "the environment program reads 20-byte vertices");

class D3D11Environment : public D3D11Resource {
 public:
  static constexpr std::int32_t kIrradianceSlot = 10;
  static constexpr std::int32_t kProbeClassId = 0x1D12;
  static constexpr std::int32_t kMapClassId = 0x1D10;
  static constexpr double kSkyRadius = 512.0;

  // The three float32 4 x 4 irradiance matrices (red, green, blue; rows in order) of nine
  // coefficients; zeros for null.
  static void BuildIrradianceMatrices(const CustomDataSphericalHarmonics* coefficients, float out[48]);
  // The triangles of the sky sphere: 37 x 73 points on a sphere of radius 512, 5 degrees
  // apart, as 144 pole triangles and 2,448 quads of two triangles.
  static bool BuildSkySphere(Array<SkyVertex>& vertices);

  D3D11Environment(D3D11Engine* engine, BaseClass* node);
  ~D3D11Environment() override;

  // The node-less default: the buffer with three zero matrices.
  bool InitDefault();
  // The matrices, then the sky sphere for every node but a probe.
  bool Rebuild(Document* document) override;
  // Refreshes the irradiance matrices from the node, making the buffer when missing.
  virtual bool UpdateHarmonics(Document* document);
  // The irradiance buffer at that pixel-shader slot.
  virtual void Bind(std::int32_t slot) const;
  // Background mode 0 keeps the resource's colour, 1-3 take the scheme's background colours;
  // the sky is drawn only while shading is on or for the headset.
  void Render(const RenderContext& context, std::int32_t backgroundMode);

  BaseClass* GetNode() const { return node; }
  D3D11RWStructuredBuffer* GetIrradiance() const { return irradiance; }
  const Array<SkyVertex>& GetSkyVertices() const { return skyVertices; }
  bool IsBuilt() const { return built; }
  // The background of mode 0, which no setting chooses: the engine's clear colour.
  const Color& GetBackgroundColor() const { return background; }

 protected:
  bool CreateIrradiance(const float* matrices);
  // Shared by the materials and the sky through the constant block: a map turns with its
  // node, every other environment keeps the world's axes.
  void WriteOrientation() const;

  BaseClass* node;
  D3D11RWStructuredBuffer* irradiance = nullptr;
  Array<SkyVertex> skyVertices;
  D3D11VertexBuffer* sky = nullptr;
  Color background{0.0, 0.0, 0.0, 1.0};
  bool built = false;
};

}  // namespace QEL
