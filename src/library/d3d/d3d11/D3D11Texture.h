#pragma once
// A texture the renderer samples: a texture object's image, an environment node's image or
// cube map, a material's planar reflection, or one of the engine's system textures.
#include <cstdint>

#include "library/core/Color.h"
#include "library/core/String.h"
#include "library/d3d/d3d11/D3DResource.h"

struct ID3D11ShaderResourceView;
struct ID3D11Texture2D;

namespace QEL {

class BaseClass;

class D3D11Texture : public D3D11Resource {
 public:
  enum Flag : std::int32_t {
    FlagFloat = 0x1,
    FlagMipMapped = 0x2,
    FlagCube = 0x4,
    FlagRenderTarget = 0x8,
    FlagHarmonicsSource = 0x10,
    FlagGpuMips = 0x20,
  };

  // No GPU objects yet; owner null for the system textures.
  D3D11Texture(D3D11Engine* engine, BaseClass* owner, std::int32_t flags = 0);
  ~D3D11Texture() override;

  virtual void Release();
  bool HasFlag(std::int32_t flag) const { return (flags & flag) != 0; }
  void SetFlag(std::int32_t flag) { flags |= flag; }
  void ClearFlag(std::int32_t flag) { flags &= ~flag; }

  // A 4 x 4 texture of one colour, and a cube of 4 x 4 faces.
  virtual bool CreateSolid(const String& name, const Color& color);
  virtual bool CreateSolidCube(const String& name, const Color& color, std::int32_t cubeFlags);
  // Brings a planar reflection's constants up to date before a material samples it.
  virtual void SetPlanarReflectionConstants() {}
  // The shader-resource view at that pixel-shader slot.
  virtual void Bind(std::int32_t slot) const;

  BaseClass* GetOwner() const { return owner; }
  std::int32_t GetFlags() const { return flags; }
  std::int32_t GetWidth() const { return width; }
  std::int32_t GetHeight() const { return height; }
  ID3D11Texture2D* GetTexture() const { return texture; }
  ID3D11ShaderResourceView* GetShaderResourceView() const { return resourceView; }

 protected:
  bool CreateFilled(const String& name, const Color& color, bool cube);

  BaseClass* owner;
  std::int32_t flags;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t mipLevels = 1;
  ID3D11Texture2D* texture = nullptr;
  ID3D11ShaderResourceView* resourceView = nullptr;
};

}  // namespace QEL
