#pragma once
// A texture the renderer samples: a texture object's image, an environment node's image or
// cube map, a material's planar reflection, a reflection probe's cube target, or one of the
// engine's system textures. Every creation first releases what the texture held.
#include <cstdint>

#include "library/core/Color.h"
#include "library/core/Matrix.h"
#include "library/core/String.h"
#include "library/core/Vector.h"
#include "library/d3d/d3d11/D3DResource.h"

struct ID3D11DepthStencilView;
struct ID3D11RenderTargetView;
struct ID3D11ShaderResourceView;
struct ID3D11Texture2D;

namespace QEL {

class BaseClass;
class Bitmap;
class BitmapDDS;
class D3D11RWBuffer;
class D3DView;
class DataContainer;
class Material;
class Node;
class NodeEnvironmentProbe;
struct RenderContext;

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
  static constexpr std::int32_t kPlanarResolutionId = 0x3540;
  static constexpr std::int32_t kPlanarSamplesId = 0x3550;
  static constexpr std::int32_t kPlanarRandomizeId = 0x3560;
  static constexpr std::int32_t kProbeResolutionId = 0x4000;
  static constexpr std::int32_t kProbeFloatId = 0x4050;
  static constexpr std::int32_t kHarmonicsCubeSide = 64;
  static constexpr std::int32_t kCheckerSide = 256;

  // No GPU objects yet; owner null for the system textures.
  D3D11Texture(D3D11Engine* engine, BaseClass* owner, std::int32_t flags = 0);
  ~D3D11Texture() override;

  // 1 plus the halvings of the smaller side while it is above 4.
  static std::int32_t MipLevels(std::int32_t width, std::int32_t height);
  // W, the summed solid-angle weight of the texels of a 64 x 64 cube: 6 times the sum of
  // 4 / ((u^2 + v^2 + 1) sqrt(u^2 + v^2 + 1)) over texel corners u, v = 2 i / 64 - 1.
  static double GetHarmonicsTexelWeight();
  // The 400-byte harmonics block: face f's look-at matrix from the origin at 64 f (float32,
  // rows in order), 4 pi / W at 384.
  static void FillHarmonicsConstants(float block[100]);

  // Recreates the GPU texture from the owner; false for an owner it cannot take.
  bool Rebuild(Document* document) override;
  virtual void Release();
  bool HasFlag(std::int32_t flag) const { return (flags & flag) != 0; }
  void SetFlag(std::int32_t flag) { flags |= flag; }
  void ClearFlag(std::int32_t flag) { flags &= ~flag; }

  // The flags are added to the stored ones.
  virtual bool Create2D(const String& name, std::int32_t width, std::int32_t height, std::int32_t addFlags);
  virtual bool CreateCube(const String& name, std::int32_t width, std::int32_t height, std::int32_t addFlags);
  // Pixel types 5 and 6 upload as they are, the other plain types converted to 8-bit RGBA;
  // the DDS types and failed conversions are refused. Null succeeds without a texture.
  virtual bool CreateFromBitmap(const String& name, const Bitmap* bitmap);
  // A strip one face wide and six high, faces +x, -x, +y, -y, +z, -z from the top.
  virtual bool CreateCubeFromBitmap(const String& name, const Bitmap* strip, std::int32_t addFlags);
  // Every slice and mip of the payload; a payload whose headers ask for more bytes than it
  // holds, or for a kind the renderer cannot sample, is refused before anything is made.
  virtual bool CreateFromDDS(const String& name, const BitmapDDS* payload);
  // A 4 x 4 texture of one colour, and a cube of 4 x 4 faces.
  virtual bool CreateSolid(const String& name, const Color& color);
  virtual bool CreateSolidCube(const String& name, const Color& color, std::int32_t cubeFlags);
  // Grey and white squares of 16 texels, alpha one half when asked.
  virtual bool CreateChecker(const String& name, bool halfTransparent);
  // The mirror plane of a planar reflection: the normal of the plane across the mirror node's
  // smallest local box extent, carried into the world as a normal (the inverse transpose of
  // the world matrix) and made unit length, so that a scaled mirror reflects as an unscaled
  // one, and turned to the camera's side; d = -(n . centre) - 0.0001 with the box centre in
  // the world. Without a mirror the plane is y = 0.
  static void ComputeMirrorPlane(const Node* mirror, const Vector& camera, Vector& normal, double& d);
  // The pattern side of "Reflectance Planar Samples": the setting + 1 for 1 to 15, else 1.
  static std::int32_t GetPlanarSampleSide(std::int32_t setting);
  // Writes the mirrored camera and the planar sampling settings of the material into the
  // engine's constant block and uploads it, before a material samples the reflection.
  virtual void SetPlanarReflectionConstants();
  // The scene as the material's mirror shows it, into this planar target (pass 5): the camera
  // mirrored in the mirror plane (the node linked in the material's 0x3510, else y = 0), what
  // lies behind the plane clipped. The view's collected events are drawn but for overlays
  // and the surfaces outside the mirrored frustum. False, drawing nothing, without a device
  // or a target.
  virtual bool RenderPlanarReflection(RenderContext& context, D3DView* view, Material* material);
  // The six faces around the probe into this cube target (pass 6, or 7 for the harmonics
  // cube, which then integrates into the probe's environment), as the probe's update mode
  // asks: never, once, or every time. The probe's harmonics cube goes first when its
  // environment computes harmonics. Overlays, the probe's excluded surfaces and, unless the
  // probe includes it, the environment are left out. False when nothing was rendered.
  virtual bool RenderCubeReflection(RenderContext& context, D3DView* view, NodeEnvironmentProbe* probe);
  // Hands the cube's level-0 texels to the probe that owns it as a strip bitmap.
  bool ReadBackCube(BaseClass* probe) override;
  // Integrates this harmonics cube into the irradiance matrices of the probe's environment
  // on the GPU; nothing without that environment.
  virtual bool ComputeHarmonics(BaseClass* probe);
  // The shader-resource view at that pixel-shader slot.
  virtual void Bind(std::int32_t slot) const;

  BaseClass* GetOwner() const { return owner; }
  D3D11Texture* GetChild() const { return child; }
  std::int32_t GetFlags() const { return flags; }
  std::int32_t GetWidth() const { return width; }
  std::int32_t GetHeight() const { return height; }
  std::int32_t GetMipLevelCount() const { return mipLevels; }
  ID3D11Texture2D* GetTexture() const { return texture; }
  ID3D11ShaderResourceView* GetShaderResourceView() const { return resourceView; }
  ID3D11ShaderResourceView* GetArrayView() const { return arrayView; }
  ID3D11RenderTargetView* GetTargetView() const { return targetView; }
  ID3D11DepthStencilView* GetDepthView() const { return depthView; }
  D3D11RWBuffer* GetHarmonicsRows() const { return harmonicsRows; }
  D3D11RWBuffer* GetHarmonicsSums() const { return harmonicsSums; }
  // x 0, y 0, width, height, depth 0 to 1.
  const float* GetViewport() const { return viewport; }
  // The last planar reflection's mirror plane (n, d with n . x + d = 0, n towards the camera)
  // and mirrored camera.
  const Vector& GetMirrorPlane() const { return mirrorPlane; }
  const Matrix& GetMirroredView() const { return mirroredView; }
  const Matrix& GetMirroredProjection() const { return mirroredProjection; }
  const Vector& GetMirroredPosition() const { return mirroredPosition; }

 protected:
  bool CreateFilled(const String& name, const Color& color, bool cube);
  bool CreateTexture(const String& name, std::int32_t w, std::int32_t h, std::int32_t addFlags, bool cube);
  bool CreateTargets(const String& name, bool cube);
  bool Fail(ID3D11Texture2D** made);
  bool CreateHarmonicsSetUp();
  // Binds the colour target with its depth over the whole texture and clears them: colour to
  // opaque black, depth to 1.
  void BeginReflectionTarget();

  BaseClass* owner;
  D3D11Texture* child = nullptr;
  std::int32_t flags;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t mipLevels = 1;
  ID3D11Texture2D* texture = nullptr;
  ID3D11ShaderResourceView* resourceView = nullptr;
  ID3D11ShaderResourceView* arrayView = nullptr;
  ID3D11RenderTargetView* targetView = nullptr;
  ID3D11Texture2D* depthTexture = nullptr;
  ID3D11DepthStencilView* depthView = nullptr;
  ID3D11Texture2D* staging = nullptr;
  D3D11RWBuffer* harmonicsRows = nullptr;
  D3D11RWBuffer* harmonicsSums = nullptr;
  float viewport[6] = {0, 0, 0, 0, 0, 1};
  // The planar reflection's plane and mirrored camera, set when the reflection is rendered.
  Vector mirrorPlane{0.0, 1.0, 0.0, -0.0001};
  Matrix mirroredView = Matrix::Identity();
  Matrix mirroredProjection = Matrix::Identity();
  Vector mirroredPosition{0.0, 0.0, 0.0, 1.0};
};

}  // namespace QEL
