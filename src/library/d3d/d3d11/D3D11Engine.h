#pragma once
// One Direct3D 11 device with its immediate context and everything its views and GPU
// resources share: the Direct2D and DirectWrite objects for text, two fonts, the named
// states, the built-in programs, the samplers and shared buffers, the light table, the
// shadow arrays, the gizmo meshes, the default textures and environment.
//
// Engines are told apart by the id their creator gives: 17 draws the main window's
// viewports, 18 the head-mounted display, 19 a render thread's frames. Resources of document
// objects are kept per engine id, so one id belongs to one live engine at a time; shut-down
// removes the id's resources. An engine is used on one thread only.
#include <cstdint>

#include "library/core/Array.h"
#include "library/core/BoundingBox.h"
#include "library/d3d/d3d11/D3DEngine.h"
#include "library/d3d/d3d11/D3D11LightData.h"
#include "library/d3d/d3d11/FloatMatrix.h"
#include "library/d3d/d3d11/GlobalConstantBlock.h"

struct ID3D11BlendState;
struct ID3D11DepthStencilState;
struct ID3D11Device;
struct ID3D11DeviceChild;
struct ID3D11DeviceContext;
struct ID3D11Debug;
struct ID3D11RasterizerState;
struct IDXGIAdapter;
struct IDXGIDevice;
struct IDXGIFactory2;
struct ID2D1Device;
struct ID2D1DeviceContext;
struct ID2D1DrawingStateBlock;
struct ID2D1Factory1;
struct IDWriteFactory;
struct LUID;

namespace QEL {

class BaseClass;
class ComputeProgram;
class D3D11ConstantBuffer;
class D3D11Environment;
class D3D11Font;
class D3D11Gizmo;
class D3D11Noise;
class D3D11RWStructuredBuffer;
class D3D11Sampler;
class D3D11ShadowArray;
class D3D11Texture;
class D3DResource;
class D3DResourceList;
class Material;
class MaterialProgramRecord;
class Node;
class ShaderProgram;

// Settings the engine reads from the program at initialisation: the view font of the font
// preferences and the colour-scheme colours of both fonts' brushes. The application installs
// its own; without one the view font has no family (its text format fails, which is logged).
class D3D11EngineSettings {
 public:
  virtual ~D3D11EngineSettings() = default;
  virtual String GetViewFontFamily() const { return String(); }
  virtual std::int32_t GetViewFontSize() const { return 0; }
  virtual bool IsViewFontItalic() const { return false; }
  // The colour-scheme colour under the key; opaque red when the scheme has none.
  virtual Color GetSchemeColor(std::int32_t key) const;
  // The general preferences' geometry display size and offset: the length of normal whiskers
  // and how far overlays stand off the surfaces they mark.
  virtual double GetGeometryDisplaySize() const { return 0.1; }
  virtual double GetGeometryDisplayOffset() const { return 0.001; }
  // General preference 0x1200: window views ask for 8-sample back buffers.
  virtual bool IsMultisampling() const { return false; }
  // General preference 0x1220: see-through symbols show through the scene.
  virtual bool IsSeeThrough() const { return true; }
};

void SetD3D11EngineSettings(const D3D11EngineSettings* settings);
const D3D11EngineSettings& GetD3D11EngineSettings();

class D3D11Engine : public D3DEngine {
 public:
  static constexpr std::int32_t kWindowEngineId = 17;
  static constexpr std::int32_t kHeadsetEngineId = 18;
  static constexpr std::int32_t kRenderEngineId = 19;

  // The built-in programs, in the order initialisation makes them.
  enum Program : std::int32_t {
    ProgramGizmo,
    ProgramLines,
    ProgramLines2D,
    ProgramPoints,
    ProgramPolygons,
    ProgramMaterialDefault,
    ProgramShadowTriangles,
    ProgramShadowPlanar,
    ProgramShadowCube,
    ProgramCurve,
    ProgramCurveEditEdges,
    ProgramCurveEditVertices,
    ProgramSurfaceEdges,
    ProgramSurfaceVertices,
    ProgramSurfaceEditEdges,
    ProgramSurfaceEditPolygons,
    ProgramSurfaceEditVertices,
    ProgramEnvironment,
    ProgramCount,
  };
  enum Compute : std::int32_t { ComputeIntegrate, ComputeReduce, ComputeFinalize, ComputeCount };
  enum RasterState : std::int32_t { RasterDefault, RasterNoCull, RasterInvertedCull, RasterStateCount };
  enum BlendState : std::int32_t { BlendNone, BlendSimple, BlendStateCount };
  enum DepthState : std::int32_t { DepthDefault, DepthAlways, DepthStateCount };

  // Samplers 0-8 are linear with the wrap modes of a face, index 3 u + v (0 wrap, 1 mirror,
  // 2 clamp), on pixel-shader slot 0; then the four on their own slots.
  static constexpr std::int32_t kSamplerLinearWrap = 9;
  static constexpr std::int32_t kSamplerLinearBorder = 10;
  static constexpr std::int32_t kSamplerPointBorder = 11;
  static constexpr std::int32_t kSamplerShadowCompare = 12;
  static constexpr std::int32_t kSamplerCount = 13;
  static constexpr std::int32_t kGizmoSlots = 16;
  static constexpr std::int32_t kGizmoKinds = 8;

  // Byte sizes of the shared constant blocks as the shaders see them.
  static constexpr std::int32_t kSamplePatternBlockSize = 32768;
  static constexpr std::int32_t kHarmonicsBlockSize = 400;

  // Device creation flags: BGRA support, plus the debug layer in debug mode.
  static std::uint32_t GetDeviceFlags();

  explicit D3D11Engine(std::int32_t engineId);
  // Shuts down, then frees the program records.
  ~D3D11Engine() override;

  std::int32_t GetId() const override { return engineId; }
  std::int32_t GetEngineId() const { return engineId; }
  // A number no other engine of this process had: what caches keep to recognise an engine,
  // where an address may be reused by a later one.
  std::uint64_t GetSerial() const { return serial; }

  // The window views' engine: a device on the default adapter, a message box when there is
  // none. The handle is not used.
  bool Init(void* windowHandle) override;
  bool InitDefault();
  // The head-mounted display's engine: a device on the adapter of that LUID; false without
  // a message box when no adapter matches.
  bool InitOculusAdapter(const LUID& adapterLuid);
  // Makes a device on the default adapter when there is none yet, then everything the views
  // share. A fatal step logs and answers false; Shutdown releases what was made.
  bool InitCommon();
  bool IsInitialised() const { return initialised; }
  bool HasDevice() const { return device != nullptr; }

  // Releases everything (a second call releases nothing) and removes this engine id's
  // resources from the registry. Always true.
  bool Shutdown() override;
  bool OnLostDevice() override;
  bool OnResetDevice() override;

  D3DView* CreateView(Window* owner, ControlView3D* control) override;
  D3DView* CreateOculusView(Window* owner) override;
  D3DView* CreateBufferView() override;
  void GetResultText(HRESULT code, String& name, String& message) const override;

  // The debug-object name: the name's units narrowed to 8 bits; nothing for null.
  void SetDebugName(ID3D11DeviceChild* object, const String& name);

  ID3D11Device* GetDevice() const { return device; }
  ID3D11DeviceContext* GetContext() const { return context; }
  std::int32_t GetFeatureLevel() const { return featureLevel; }
  IDXGIDevice* GetDxgiDevice() const { return dxgiDevice; }
  IDXGIAdapter* GetDxgiAdapter() const { return dxgiAdapter; }
  IDXGIFactory2* GetDxgiFactory() const { return dxgiFactory; }
  ID3D11Debug* GetDebug() const { return debug; }
  ID2D1Factory1* GetD2DFactory() const { return d2dFactory; }
  ID2D1Device* GetD2DDevice() const { return d2dDevice; }
  ID2D1DeviceContext* GetD2DContext() const { return d2dContext; }
  ID2D1DrawingStateBlock* GetDrawingStateBlock() const { return drawingStateBlock; }
  IDWriteFactory* GetDWriteFactory() const { return dwriteFactory; }
  D3D11Font* GetViewFont() const { return viewFont; }
  D3D11Font* GetConsoleFont() const { return consoleFont; }
  D3D11Noise* GetNoise() const { return noise; }

  ShaderProgram* GetProgram(Program program) const;
  // Makes one of the programs still waiting for their first use, without the compile window;
  // false when none waits. For idle time, so that a first use later does not wait.
  bool RealizeNextProgram();
  ComputeProgram* GetComputeProgram(Compute program) const;
  ID3D11RasterizerState* GetRasterState(RasterState state) const;
  ID3D11BlendState* GetBlendState(BlendState state) const;
  ID3D11DepthStencilState* GetDepthState(DepthState state) const;
  // Null outside 0-12.
  D3D11Sampler* GetSampler(std::int32_t index) const;
  // Binds samplers 9-12 to their pixel-shader slots.
  void BindSpecialSamplers();

  D3D11ConstantBuffer* GetGlobalConstants() const { return globalConstants; }
  D3D11ConstantBuffer* GetSamplePatterns() const { return samplePatterns; }
  D3D11ConstantBuffer* GetHarmonicsConstants() const { return harmonicsConstants; }
  D3D11RWStructuredBuffer* GetLightBuffer() const { return lightBuffer; }

  // The engine's record for the material's class, made on first use; null for null.
  MaterialProgramRecord* GetProgramRecord(Material* material);
  MaterialProgramRecord* GetEnvironmentProgramRecord() const { return environmentRecord; }

  D3D11ShadowArray* GetPlanarShadows() const { return planarShadows; }
  D3D11ShadowArray* GetCubeShadows() const { return cubeShadows; }
  // Null for any kind other than 0-7.
  virtual D3D11Gizmo* GetGizmo(std::int32_t kind) const;
  virtual D3D11Texture* GetWhiteTexture() const { return whiteTexture; }
  virtual D3D11Texture* GetBlackTexture() const { return blackTexture; }
  virtual D3D11Texture* GetWhiteCube() const { return whiteCube; }
  virtual D3D11Texture* GetBlackCube() const { return blackCube; }
  virtual D3D11Environment* GetDefaultEnvironment() const { return defaultEnvironment; }

  // The six cube faces +x, -x, +y, -y, +z, -z: view direction and up vector (w 0).
  static const Vector& GetCubeFaceDirection(std::int32_t face);
  static const Vector& GetCubeFaceUp(std::int32_t face);
  const BoundingBox& GetClipBox() const { return clipBox; }

  // This engine's resource in the list of that id; null when there is none.
  D3DResource* FindResource(std::int32_t resourceId) const;

  // Frame constants, matrices and lights.
  bool SetViewMatrix(const Matrix& view) override;
  bool SetProjectionMatrix(const Matrix& projection) override;
  bool SetViewProjection(const Matrix& view, const Matrix& projection) override;
  bool SetOrthoCamera(const Vector& eye, const Vector& direction, const Vector& up, double width,
                      double height) override;
  virtual bool SetWorldMatrix(const Matrix& world);
  virtual void SetPointSize(double size) { pointSize = size; }
  virtual double GetPointSize() const { return pointSize; }
  virtual void SetLineWidth(double width) { lineWidth = width; }
  virtual double GetLineWidth() const { return lineWidth; }
  virtual void SetReflectionIntensity(double intensity) { reflectionIntensity = intensity; }
  virtual double GetReflectionIntensity() const { return reflectionIntensity; }
  const Matrix& GetViewMatrix() const { return viewMatrix; }
  const Matrix& GetProjectionMatrix() const { return projectionMatrix; }
  const FloatMatrix& GetFloatWorld() const { return floatWorld; }
  const FloatMatrix& GetFloatView() const { return floatView; }
  const FloatMatrix& GetFloatProjection() const { return floatProjection; }

  // The CPU copy of the global constant block (offsets in GlobalConstantBlock); the views
  // and resources write their entries into it before UpdateDrawConstants uploads it whole.
  std::uint8_t* GetConstantBlock() { return constantBlock; }
  const std::uint8_t* GetConstantBlock() const { return constantBlock; }
  void WriteConstants(std::int32_t offset, const void* data, std::int32_t size);
  void WriteConstantMatrix(std::int32_t offset, const FloatMatrix& matrix);
  void WriteConstantVector(std::int32_t offset, float x, float y, float z, float w);
  std::int32_t GetLightCount() const;
  void SetLightCount(std::int32_t count);
  // Fills world, combined matrix and the draw settings into the block and uploads it.
  bool UpdateDrawConstants();
  // Whether the node's cached box, through the frustum matrix and the node's world matrix,
  // reaches the clip volume; never for a node without a valid box. Corners behind the eye are
  // judged in clip space, so a box across the near plane is not lost.
  bool IsNodeInFrustum(const Matrix& frustum, Node* node) const;

  bool UpdateLights(Document* document, D3DView* view, bool selectedOnly) override;
  bool UpdateTextures(Document* document, D3DView* view) override;
  bool UpdateMaterials(Document* document, D3DView* view) override;
  bool UpdateEnvironments(Document* document, D3DView* view) override;
  bool SetAmbient(const Color& color) override;
  // False for an index outside 0-14.
  bool SetDirectionalLight(std::int32_t index, const Vector& direction, const Color& color) override;
  bool ClearLights() override;
  virtual bool UploadLights();
  // Binds what every pass that lights surfaces reads: the global block as constant buffer 0 of
  // the vertex, geometry and pixel stages, the sample patterns as pixel constant buffer 1, the
  // light records as shader resource 0 of the vertex and pixel stages.
  void BindFrameBlocks();
  void ReplaceMaterialId(std::int32_t oldId, std::int32_t newId) override;

  D3D11LightData& GetLightRecord(std::int32_t index) { return lightTable[index]; }
  const D3D11LightData& GetLightRecord(std::int32_t index) const { return lightTable[index]; }
  bool IsLightInUse(std::int32_t index) const { return lightInUse[index] != 0; }
  const float* GetAmbientFloat() const { return ambientFloat; }

  // Colour-scheme colours as four floats; opaque red when the scheme has no colour table.
  static void GetSchemeColorFloat(std::int32_t key, float out[4]);
  // Alpha 1, or 0.5 when dim; bright adds 0.25 to the colour and clamps all four.
  static void GetSchemeColorFloatVariant(std::int32_t key, bool dim, bool bright, float out[4]);

 private:
  bool CreateDevice(IDXGIAdapter* adapter, std::int32_t* result);
  bool QueryDxgiObjects();
  bool CreateTextObjects();
  bool CreateStates();
  void CreatePrograms();
  void CreateSamplers();
  void CreateBuffers();
  void CreateSharedResources();
  void ReleaseDevice();
  void ForgetViews();
  bool CallViews(bool reset);

  std::int32_t engineId;
  std::uint64_t serial;
  std::int32_t featureLevel = 0;
  bool initialised = false;

  IDXGIDevice* dxgiDevice = nullptr;
  IDXGIAdapter* dxgiAdapter = nullptr;
  IDXGIFactory2* dxgiFactory = nullptr;
  ID3D11Device* device = nullptr;
  ID3D11Debug* debug = nullptr;
  ID3D11DeviceContext* context = nullptr;
  ID2D1Factory1* d2dFactory = nullptr;
  ID2D1Device* d2dDevice = nullptr;
  ID2D1DeviceContext* d2dContext = nullptr;
  ID2D1DrawingStateBlock* drawingStateBlock = nullptr;
  IDWriteFactory* dwriteFactory = nullptr;

  D3D11Font* viewFont = nullptr;
  D3D11Font* consoleFont = nullptr;
  D3D11Noise* noise = nullptr;

  ShaderProgram* programs[ProgramCount] = {};
  ComputeProgram* computePrograms[ComputeCount] = {};
  ArrayPtr<MaterialProgramRecord> programRecords;
  MaterialProgramRecord* environmentRecord = nullptr;

  ID3D11RasterizerState* rasterStates[RasterStateCount] = {};
  ID3D11BlendState* blendStates[BlendStateCount] = {};
  ID3D11DepthStencilState* depthStates[DepthStateCount] = {};

  D3D11Sampler* samplers[kSamplerCount] = {};
  D3D11ConstantBuffer* globalConstants = nullptr;
  D3D11ConstantBuffer* samplePatterns = nullptr;
  D3D11ConstantBuffer* harmonicsConstants = nullptr;
  D3D11RWStructuredBuffer* lightBuffer = nullptr;

  std::uint8_t constantBlock[GlobalConstantBlock::kSize] = {};
  double pointSize = 1.0;
  double lineWidth = 1.0;
  double reflectionIntensity = 1.0;
  Matrix viewMatrix;
  Matrix projectionMatrix;
  FloatMatrix floatWorld;
  FloatMatrix floatView;
  FloatMatrix floatProjection;
  float ambientFloat[3] = {};
  D3D11LightData lightTable[kLightRecordCount] = {};
  std::uint8_t lightInUse[kLightRecordCount] = {};

  D3D11ShadowArray* planarShadows = nullptr;
  D3D11ShadowArray* cubeShadows = nullptr;
  D3D11Gizmo* gizmos[kGizmoSlots] = {};
  D3D11Texture* whiteTexture = nullptr;
  D3D11Texture* blackTexture = nullptr;
  D3D11Texture* whiteCube = nullptr;
  D3D11Texture* blackCube = nullptr;
  D3D11Environment* defaultEnvironment = nullptr;

  BoundingBox clipBox;
};

}  // namespace QEL
