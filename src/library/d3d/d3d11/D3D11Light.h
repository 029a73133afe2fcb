#pragma once
// The GPU record of one light node, which the engine's light update copies into its table.
#include <cstdint>

#include "library/d3d/d3d11/D3D11LightData.h"
#include "library/d3d/d3d11/D3DResource.h"

namespace QEL {

class BaseClass;

class D3D11Light : public D3D11Resource {
 public:
  D3D11Light(D3D11Engine* engine, BaseClass* node);

  // Fills the record from the node; false without a node.
  bool Rebuild(Document* document) override;

  BaseClass* GetNode() const { return node; }
  D3D11LightData& GetRecord() { return record; }
  const D3D11LightData& GetRecord() const { return record; }
  // The shadow kind the light asks for; the record's kind and index are what the frame's
  // shadow limits granted, so a light refused a slot gets one back once one frees.
  std::int32_t GetRequestedShadowKind() const { return requestedShadowKind; }

 protected:
  BaseClass* node;
  D3D11LightData record = {};
  std::int32_t requestedShadowKind = D3D11LightData::ShadowNone;
};

}  // namespace QEL
