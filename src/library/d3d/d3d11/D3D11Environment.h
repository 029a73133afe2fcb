#pragma once
// The GPU side of an environment: three irradiance matrices (red, green, blue) made from the
// spherical harmonics of its node, which the pixel shaders read at t10. The engine keeps one
// without a node, all zero, for scenes without an environment.
#include <cstdint>

#include "library/d3d/d3d11/D3DResource.h"

namespace QEL {

class BaseClass;
class D3D11RWStructuredBuffer;

class D3D11Environment : public D3D11Resource {
 public:
  static constexpr std::int32_t kIrradianceSlot = 10;

  D3D11Environment(D3D11Engine* engine, BaseClass* node);
  ~D3D11Environment() override;

  // The node-less default: the buffer with three zero matrices.
  bool InitDefault();
  // Refreshes the irradiance matrices from the node.
  virtual bool UpdateHarmonics(Document* document);
  // The irradiance buffer at that pixel-shader slot.
  virtual void Bind(std::int32_t slot) const;

  BaseClass* GetNode() const { return node; }
  D3D11RWStructuredBuffer* GetIrradiance() const { return irradiance; }

 protected:
  bool CreateIrradiance(const float* matrices);

  BaseClass* node;
  D3D11RWStructuredBuffer* irradiance = nullptr;
};

}  // namespace QEL
