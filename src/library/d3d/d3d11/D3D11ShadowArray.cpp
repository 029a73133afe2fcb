#include "library/d3d/d3d11/D3D11ShadowArray.h"

namespace QEL {

bool D3D11ShadowArray::Update(std::int32_t resolution, std::int32_t count) {
  resolutionIndex = resolution;
  mapCount = count < 1 ? 1 : count;
  return true;
}

}  // namespace QEL
