#pragma once
// All planar shadow maps of an engine in one texture array, or all cube shadow maps in one
// cube-map array; the light update gives each shadowed light its index and sizes the array.
#include <cstdint>

namespace QEL {

class D3D11Engine;

class D3D11ShadowArray {
 public:
  // No texture until the first Update.
  D3D11ShadowArray(D3D11Engine* engine, bool cube) : engine(engine), cube(cube) {}
  D3D11ShadowArray(const D3D11ShadowArray&) = delete;
  D3D11ShadowArray& operator=(const D3D11ShadowArray&) = delete;
  virtual ~D3D11ShadowArray() = default;

  // (Re)creates the array when the resolution or the count changed.
  virtual bool Update(std::int32_t resolutionIndex, std::int32_t mapCount);

  D3D11Engine* GetEngine() const { return engine; }
  bool IsCube() const { return cube; }
  std::int32_t GetResolutionIndex() const { return resolutionIndex; }
  std::int32_t GetMapCount() const { return mapCount; }

 protected:
  D3D11Engine* engine;
  bool cube;
  std::int32_t resolutionIndex = -1;
  std::int32_t mapCount = 0;
};

}  // namespace QEL
