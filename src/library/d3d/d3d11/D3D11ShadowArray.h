#pragma once
// All planar shadow maps of an engine in one texture array, or all cube shadow maps in one
// cube-map array; the light update gives each shadowed light its index and sizes the array.
#include <cstdint>

#include "library/core/String.h"

struct ID3D11ShaderResourceView;
struct ID3D11Texture2D;

namespace QEL {

class Bitmap;
class D3D11Engine;
class D3D11Light;
class Document;
class Node;
struct RenderContext;

class D3D11ShadowArray {
 public:
  // Render settings of the document.
  static constexpr std::int32_t kPlanarCountId = 0x1900;
  static constexpr std::int32_t kPlanarResolutionId = 0x1910;
  static constexpr std::int32_t kCubeCountId = 0x1920;
  static constexpr std::int32_t kCubeResolutionId = 0x1930;
  static constexpr std::int32_t kSaveMapsId = 0x19F0;

  // 0 64, 1 128 ... 6 4096; any other index 512.
  static std::int32_t GetTexels(std::int32_t resolutionIndex);
  // The document's planar (0x1910, default 4, 0-6) or cube (0x1930, default 3, 0-5)
  // resolution index.
  static std::int32_t GetDocumentResolution(Document* document, bool cube);
  // The images of depths: grey (c, c, c, 1) with c the depth clamped to 0-1 and stretched
  // from the smallest to the largest depth of all maps (scale 1 when they are equal).
  // Planar maps give one image per slice, cube maps one per cube with its six faces stacked.
  static bool BuildImages(const float* depths, std::int32_t side, std::int32_t slices, bool cube,
                          Bitmap** images, std::int32_t imageCount);

  // When the document asks for it (0x19F0), turns the request off and saves the engine's
  // planar maps as "ShadowPlane" and its cube maps as "ShadowCube" into the folder; true
  // when nothing was asked or everything was saved.
  static bool SaveRequestedShadowMaps(Document* document, D3D11Engine* engine, const String& folder);

  // No texture until the first Update.
  D3D11ShadowArray(D3D11Engine* engine, bool cube) : engine(engine), cube(cube) {}
  D3D11ShadowArray(const D3D11ShadowArray&) = delete;
  D3D11ShadowArray& operator=(const D3D11ShadowArray&) = delete;
  virtual ~D3D11ShadowArray();

  // (Re)creates the array when the resolution or the count changed.
  virtual bool Update(std::int32_t resolutionIndex, std::int32_t mapCount);
  void Release();
  // Writes every map as a grey TGA image named prefix + "_" + n + ".tga" (n from 1) into
  // the folder, and logs each file written; false when any image could not be read or saved.
  bool SaveShadowMaps(const String& folder, const String& prefix);

  D3D11Engine* GetEngine() const { return engine; }
  bool IsCube() const { return cube; }
  std::int32_t GetResolutionIndex() const { return resolutionIndex; }
  std::int32_t GetMapCount() const { return mapCount; }
  std::int32_t GetSide() const { return side; }
  ID3D11Texture2D* GetTexture() const { return texture; }
  ID3D11ShaderResourceView* GetShaderResourceView() const { return resourceView; }
  // x 0, y 0, width, height, depth 0 to 1.
  const float* GetViewport() const { return viewport; }

 protected:
  D3D11Engine* engine;
  bool cube;
  std::int32_t resolutionIndex = -1;
  std::int32_t mapCount = 0;
  std::int32_t side = 0;
  ID3D11Texture2D* texture = nullptr;
  ID3D11ShaderResourceView* resourceView = nullptr;
  float viewport[6] = {0, 0, 0, 0, 0, 1};
};

// What a shadowed light holds to render its map; the view's shadow pass calls it.
class D3D11ShadowMap {
 public:
  explicit D3D11ShadowMap(D3D11Engine* engine) : engine(engine) {}
  D3D11Engine* GetEngine() const { return engine; }

  // Renders the depths of the view's collected events as the light sees them into slice
  // index of a planar array, or into the six faces of cube index of a cube array (seen from
  // the node's world position). False, drawing nothing, without a device, an array texture
  // or a depth view of it, or for an index outside the array.
  bool RenderShadowMap(RenderContext& context, const D3D11Light& light, D3D11ShadowArray& array, Node* node,
                       std::int32_t index);

 private:
  D3D11Engine* engine;
};

}  // namespace QEL
