/*
 * Owns the Direct3D 11 device and everything shared by what is drawn with it: the DXGI, Direct2D
 * and DirectWrite objects, fonts, pipeline states, shader programs, samplers, constant buffers and
 * default textures. InitDefault and InitOculusAdapter differ in how they choose the adapter and
 * meet in InitCommon, which builds the rest in order of dependency. The creation steps test for
 * null before making an object, so a repeated initialisation fills only the gaps. Shutdown takes
 * things down in the reverse sense, users of the device first and the device last, and nulls the
 * pointers so that initialisation can run again. The lookup methods return borrowed pointers,
 * which may be null.
 */
#include "library/d3d/d3d11/D3D11Engine.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <new>

#include "library/d3d/d3d11/ComRelease.h"
#include "library/d3d/d3d11/D3D11Buffers.h"
#include "library/d3d/d3d11/D3D11Environment.h"
#include "library/d3d/d3d11/D3D11Font.h"
#include "library/d3d/d3d11/D3D11Gizmo.h"
#include "library/d3d/d3d11/D3D11Noise.h"
#include "library/d3d/d3d11/D3D11Sampler.h"
#include "library/d3d/d3d11/D3D11ShadowArray.h"
#include "library/d3d/d3d11/D3D11Texture.h"
#include "library/d3d/d3d11/D3DLog.h"
#include "library/d3d/d3d11/D3DResource.h"
#include "library/d3d/d3d11/D3DView.h"
#include "library/d3d/d3d11/MaterialProgramRecord.h"
#include "library/d3d/d3d11/ShaderProgram.h"
#include "library/shading/Material.h"
#include "platform/d3d11/D2D1.h"
#include "platform/d3d11/D3D11.h"
#include "platform/d3d11/Dxgi.h"
#include "platform/win32/ui/Messages.h"
#include "platform/win32/ui/User.h"

namespace QEL {

namespace {

// Shared by all engines and atomic, so engines constructed on different threads still get
// different serials; the first one gets 1.
std::atomic<std::uint64_t> nextSerial{1};

const D3D11EngineSettings defaultSettings;
// Null means the defaults above are in force. The pointer is borrowed, so the settings object must
// live until another one, or null, is set.
const D3D11EngineSettings* engineSettings = nullptr;

// In order of preference: the runtime takes the first level the adapter supports. CreateDevice
// passes the length as a literal 3, so it must change along with this list.
constexpr D3D_FEATURE_LEVEL kFeatureLevels[] = {D3D_FEATURE_LEVEL_11_0, D3D_FEATURE_LEVEL_10_1,
                                                D3D_FEATURE_LEVEL_10_0};

constexpr DXGI_FORMAT kFloat3 = DXGI_FORMAT_R32G32B32_FLOAT;
constexpr DXGI_FORMAT kFloat4 = DXGI_FORMAT_R32G32B32A32_FLOAT;
constexpr DXGI_FORMAT kFloat2 = DXGI_FORMAT_R32G32_FLOAT;

// Semantic index 0, input slot 0 and per-vertex stepping are fixed, so a layout made with this
// reads one interleaved vertex buffer.
D3D11_INPUT_ELEMENT_DESC Element(const char* semantic, DXGI_FORMAT format, UINT offset) {
  return D3D11_INPUT_ELEMENT_DESC{semantic, 0, format, 0, offset, D3D11_INPUT_PER_VERTEX_DATA, 0};
}

// The input layout and source file of one program. Count tells how many of the five element slots
// are filled; stride is the vertex size in bytes.
struct ProgramRow {
  const char16_t* file;
  D3D11_INPUT_ELEMENT_DESC elements[5];
  std::int32_t count;
  std::int32_t stride;
  bool geometryShader;
};

// Indexed by D3D11Engine::Program, so the rows must keep the order of that enumeration. Offsets
// are running sums of the element sizes, 12 bytes for three floats, 16 for four and 8 for two: the
// default material row ends with a texture coordinate at 48, which gives a stride of 56. The curve
// rows have to match the 28 bytes of CurveVertex.
const ProgramRow kProgramRows[D3D11Engine::ProgramCount] = {
    {u"d3d11shader_base_gizmo.fx", {Element("POSITION", kFloat3, 0), Element("NORMAL", kFloat3, 12)}, 2, 24, false},
    {u"d3d11shader_base_line.fx", {Element("POSITION", kFloat3, 0), Element("DIFFUSE", kFloat4, 12)}, 2, 28, true},
    {u"d3d11shader_base_line_2d.fx",
     {Element("POSITION", kFloat3, 0), Element("DIFFUSE", kFloat4, 12), Element("TEXCOORD", kFloat2, 28)},
     3,
     36,
     true},
    {u"d3d11shader_base_point.fx", {Element("POSITION", kFloat3, 0), Element("DIFFUSE", kFloat4, 12)}, 2, 28, true},
    {u"d3d11shader_base_poly.fx", {Element("POSITION", kFloat3, 0), Element("DIFFUSE", kFloat4, 12)}, 2, 28, true},
    {u"d3d11shader_material_default.fx",
     {Element("POSITION", kFloat3, 0), Element("NORMAL", kFloat3, 12), Element("TANGENT", kFloat3, 24),
      Element("BINORMAL", kFloat3, 36), Element("TEXCOORD", kFloat2, 48)},
     5,
     56,
     true},
    {u"d3d11shader_shadow_map.fx", {Element("POSITION", kFloat3, 0)}, 1, 12, true},
    {u"d3d11shader_shadow_map.fx", {Element("POSITION", kFloat3, 0)}, 1, 12, true},
    {u"d3d11shader_shadow_map_cube.fx", {Element("POSITION", kFloat3, 0)}, 1, 12, true},
    {u"d3d11shader_curve.fx", {Element("POSITION", kFloat3, 0), Element("DIFFUSE", kFloat4, 12)}, 2, 28, true},
    {u"d3d11shader_curve_edit_edge.fx", {Element("POSITION", kFloat3, 0), Element("DIFFUSE", kFloat4, 12)}, 2, 28,
     true},
    {u"d3d11shader_curve_edit_vertex.fx", {Element("POSITION", kFloat3, 0), Element("DIFFUSE", kFloat4, 12)}, 2,
     28, true},
    {u"d3d11shader_surface_base_edge.fx", {Element("POSITION", kFloat3, 0)}, 1, 12, true},
    {u"d3d11shader_surface_base_vertex.fx", {Element("POSITION", kFloat3, 0)}, 1, 12, true},
    {u"d3d11shader_surface_edit_edge.fx", {Element("POSITION", kFloat3, 0), Element("DIFFUSE", kFloat4, 12)}, 2,
     28, true},
    {u"d3d11shader_surface_edit_poly.fx",
     {Element("POSITION", kFloat3, 0), Element("NORMAL", kFloat3, 12), Element("DIFFUSE", kFloat4, 24),
      Element("TEXCOORD", kFloat2, 40)},
     4,
     48,
     true},
    {u"d3d11shader_surface_edit_vertex.fx", {Element("POSITION", kFloat3, 0), Element("DIFFUSE", kFloat4, 12)}, 2,
     28, true},
    {u"d3d11shader_surface_environment.fx", {Element("POSITION", kFloat3, 0), Element("TEXCOORD", kFloat2, 12)}, 2,
     20, true},
};

constexpr const char16_t* kHarmonicsFile = u"d3d11shader_cs_harmonics.hlsl";
// Entry points in the one harmonics file, in the order of D3D11Engine::Compute.
constexpr const char* kComputeEntries[D3D11Engine::ComputeCount] = {"IntegrateCS", "ReduceCS", "FinalizeCS"};

// In the order Direct3D numbers cube faces: +X, -X, +Y, -Y, +Z, -Z.
const Vector kCubeFaceDirections[6] = {{1, 0, 0, 0}, {-1, 0, 0, 0}, {0, 1, 0, 0},
                                       {0, -1, 0, 0}, {0, 0, 1, 0}, {0, 0, -1, 0}};
// The two Y faces take a Z axis as up, because an up vector parallel to the viewing direction
// would leave the orientation undefined.
const Vector kCubeFaceUps[6] = {{0, 1, 0, 0}, {0, 1, 0, 0}, {0, 0, -1, 0},
                                {0, 0, 1, 0}, {0, 1, 0, 0}, {0, 1, 0, 0}};

// Sixteen characters are enough: a 32-bit value prints at most eight digits after the prefix.
// Flags 0x20 and 0x2 together give "0x22".
String HexFlags(std::uint32_t flags) {
  char text[16];
  std::snprintf(text, sizeof(text), "0x%X", flags);
  return String::FromAnsi(text);
}

// Takes the pointer by reference so that it is null afterwards; the null tests in the creation
// methods rely on that when the engine is initialised again.
template <typename T>
void DeleteObject(T*& object) {
  delete object;
  object = nullptr;
}

D3D11_RASTERIZER_DESC RasterDescription(D3D11_CULL_MODE cull) {
  D3D11_RASTERIZER_DESC desc{};
  desc.FillMode = D3D11_FILL_SOLID;
  desc.CullMode = cull;
  // Triangles wound counter-clockwise face the viewer, so culling the back removes the clockwise
  // ones.
  desc.FrontCounterClockwise = TRUE;
  desc.DepthBias = 0;
  desc.DepthBiasClamp = 0.0f;
  desc.SlopeScaledDepthBias = 0.0f;
  desc.DepthClipEnable = TRUE;
  desc.ScissorEnable = FALSE;
  desc.MultisampleEnable = TRUE;
  desc.AntialiasedLineEnable = TRUE;
  return desc;
}

D3D11_BLEND_DESC BlendDescription(bool blend) {
  D3D11_BLEND_DESC desc{};
  desc.AlphaToCoverageEnable = FALSE;
  desc.IndependentBlendEnable = FALSE;
  D3D11_RENDER_TARGET_BLEND_DESC& target = desc.RenderTarget[0];
  target.BlendEnable = blend ? TRUE : FALSE;
  // With blending, colour is source * alpha + target * (1 - alpha): at alpha 0.25 a quarter comes
  // from the source and three quarters from the target. Without it the source replaces the target.
  target.SrcBlend = blend ? D3D11_BLEND_SRC_ALPHA : D3D11_BLEND_ONE;
  target.DestBlend = blend ? D3D11_BLEND_INV_SRC_ALPHA : D3D11_BLEND_ZERO;
  target.BlendOp = D3D11_BLEND_OP_ADD;
  target.SrcBlendAlpha = D3D11_BLEND_SRC_ALPHA;
  target.DestBlendAlpha = D3D11_BLEND_DEST_ALPHA;
  target.BlendOpAlpha = D3D11_BLEND_OP_ADD;
  target.RenderTargetWriteMask = D3D11_COLOR_WRITE_ENABLE_ALL;
  return desc;
}

D3D11_DEPTH_STENCIL_DESC DepthDescription(bool always) {
  D3D11_DEPTH_STENCIL_DESC desc{};
  desc.DepthEnable = TRUE;
  // The "always" state passes every pixel and writes no depth, so what is drawn with it appears
  // over the scene and leaves the stored depth as it was.
  desc.DepthWriteMask = always ? D3D11_DEPTH_WRITE_MASK_ZERO : D3D11_DEPTH_WRITE_MASK_ALL;
  desc.DepthFunc = always ? D3D11_COMPARISON_ALWAYS : D3D11_COMPARISON_LESS_EQUAL;
  desc.StencilEnable = FALSE;
  desc.StencilReadMask = 0xFF;
  desc.StencilWriteMask = 0xFF;
  const D3D11_DEPTH_STENCILOP_DESC face{D3D11_STENCIL_OP_KEEP, D3D11_STENCIL_OP_KEEP, D3D11_STENCIL_OP_KEEP,
                                        D3D11_COMPARISON_ALWAYS};
  desc.FrontFace = face;
  desc.BackFace = face;
  return desc;
}

// The name tables run parallel to the state enumerations and serve only as debug names.
constexpr const char16_t* kRasterNames[D3D11Engine::RasterStateCount] = {
    u"Raster - Default", u"Raster - No Cull", u"Raster - Inverted Cull"};
constexpr const char16_t* kBlendNames[D3D11Engine::BlendStateCount] = {u"Blend State - None",
                                                                       u"Blend State - Simple"};
constexpr const char16_t* kDepthNames[D3D11Engine::DepthStateCount] = {u"Depth State - Default",
                                                                       u"Depth State - Always"};

}  // namespace

// The base settings have no scheme, so each key gives opaque red.
Color D3D11EngineSettings::GetSchemeColor(std::int32_t) const { return Color{1.0, 0.0, 0.0, 1.0}; }

void SetD3D11EngineSettings(const D3D11EngineSettings* settings) { engineSettings = settings; }

const D3D11EngineSettings& GetD3D11EngineSettings() { return engineSettings ? *engineSettings : defaultSettings; }

std::uint32_t D3D11Engine::GetDeviceFlags() {
  // Direct2D can share the device only if it was created with BGRA support. The debug flag needs
  // the Direct3D debug layer to be installed, otherwise device creation fails.
  return D3D11_CREATE_DEVICE_BGRA_SUPPORT | (D3DLog::IsDebugMode() ? D3D11_CREATE_DEVICE_DEBUG : 0u);
}

// Sets up values that need no device: identity matrices and a clip box equal to Direct3D's clip
// space, x and y from -1 to 1 and z from 0 to 1.
D3D11Engine::D3D11Engine(std::int32_t engineId) : engineId(engineId), serial(nextSerial.fetch_add(1)) {
  viewMatrix = Matrix::Identity();
  projectionMatrix = Matrix::Identity();
  floatWorld = FloatMatrix::Identity();
  floatView = FloatMatrix::Identity();
  floatProjection = FloatMatrix::Identity();
  clipBox.minimum = Vector{-1.0, -1.0, 0.0, 1.0};
  clipBox.maximum = Vector{1.0, 1.0, 1.0, 1.0};
  clipBox.valid = true;
}

// Shutdown leaves the per-class material records in place; they are cleared here, after it.
D3D11Engine::~D3D11Engine() {
  Shutdown();
  programRecords.Clear();
}

bool D3D11Engine::Init(void*) {
  LogEvent(u"D3D11Engine::Init");
  return InitDefault();
}

// Creates the device and its immediate context. The HRESULT goes to result on success as well as
// on failure, so callers can log it.
bool D3D11Engine::CreateDevice(IDXGIAdapter* adapter, std::int32_t* result) {
  D3D_FEATURE_LEVEL obtained = D3D_FEATURE_LEVEL_10_0;
  // Direct3D rejects an explicit adapter combined with any driver type but UNKNOWN; without an
  // adapter, HARDWARE picks the default one.
  const HRESULT hr = D3D11CreateDevice(adapter, adapter ? D3D_DRIVER_TYPE_UNKNOWN : D3D_DRIVER_TYPE_HARDWARE, nullptr,
                                       GetDeviceFlags(), kFeatureLevels, 3, D3D11_SDK_VERSION, &device, &obtained,
                                       &context);
  *result = hr;
  // Both pointers are nulled so that later tests for a missing device stay true and another
  // attempt can be made.
  if (hr < 0) {
    device = nullptr;
    context = nullptr;
    return false;
  }
  featureLevel = obtained;
  return true;
}

// Uses the default adapter and keeps a device that already exists. Only a failure to create the
// device brings up a message box; later failures are logged and returned.
bool D3D11Engine::InitDefault() {
  std::int32_t hr = 0;
  if (!device && !CreateDevice(nullptr, &hr)) {
    MessageBoxW(nullptr,
                reinterpret_cast<LPCWSTR>(u"Vantor has failed to initialize Direct3D 11 device. Please verify you "
                                          u"have the latest graphics driver installed and your graphics card "
                                          u"supports D3D11."),
                reinterpret_cast<LPCWSTR>(u"Vantor Error"), MB_ICONERROR | MB_OK);
    LogErrorHr(u"D3D11Engine::InitDefault - D3D11CreateDevice Failed", hr);
    LogError(String(u" - Flags: ") + HexFlags(GetDeviceFlags()));
    return false;
  }
  if (!QueryDxgiObjects()) return false;
  return InitCommon();
}

// Creates the device on the adapter with the given LUID, which a headset needs when the machine
// has more than one adapter. Returns false without a log entry if no adapter matches.
bool D3D11Engine::InitOculusAdapter(const LUID& adapterLuid) {
  IDXGIFactory2* factory = nullptr;
  HRESULT hr = CreateDXGIFactory1(IID_IDXGIFactory2, reinterpret_cast<void**>(&factory));
  if (hr < 0) {
    LogErrorHr(u"D3D11Engine::Init - CreateDXGIFactory1", hr);
    return false;
  }
  IDXGIAdapter* found = nullptr;
  for (UINT index = 0;; ++index) {
    IDXGIAdapter* adapter = nullptr;
    // Enumeration has no count to ask for; it ends when an index is reported as not found.
    if (factory->EnumAdapters(index, &adapter) == DXGI_ERROR_NOT_FOUND || !adapter) break;
    DXGI_ADAPTER_DESC desc{};
    if (adapter->GetDesc(&desc) >= 0 && desc.AdapterLuid.LowPart == adapterLuid.LowPart &&
        desc.AdapterLuid.HighPart == adapterLuid.HighPart) {
      // Leaves the loop before the Release below, so the reference from EnumAdapters is kept for
      // the matching adapter alone.
      found = adapter;
      break;
    }
    adapter->Release();
  }
  if (!found) {
    factory->Release();
    return false;
  }
  std::int32_t created = 0;
  if (!device && !CreateDevice(found, &created)) {
    LogError(u"D3D11Engine::Init - D3D11CreateDevice Failed");
    found->Release();
    factory->Release();
    return false;
  }
  // The members take over the local references to the factory and the adapter, so neither is
  // released here. With both set, QueryDxgiObjects leaves them alone and the chosen adapter stays
  // in use.
  ReleaseCom(dxgiFactory);
  ReleaseCom(dxgiAdapter);
  dxgiFactory = factory;
  dxgiAdapter = found;
  hr = device->QueryInterface(IID_IDXGIDevice, reinterpret_cast<void**>(&dxgiDevice));
  if (hr < 0) {
    dxgiDevice = nullptr;
    LogErrorHr(u"D3D11Engine::Init - QueryInterface(IDXGIDevice)", hr);
    return false;
  }
  return InitCommon();
}

// Walks from the device to its DXGI device, then to the adapter and the factory that is its
// parent; each step needs the one before. Swap chains for a device have to come from that same
// factory. A failed step nulls its pointer, so a later call tries it again.
bool D3D11Engine::QueryDxgiObjects() {
  // What an earlier entry point queried stays held: querying again would drop references.
  HRESULT hr = S_OK;
  if (!dxgiDevice) {
    hr = device->QueryInterface(IID_IDXGIDevice, reinterpret_cast<void**>(&dxgiDevice));
    if (hr < 0) {
      dxgiDevice = nullptr;
      LogErrorHr(u"D3D11Engine::Init - QueryInterface(IDXGIDevice)", hr);
      return false;
    }
  }
  if (!dxgiAdapter) {
    hr = dxgiDevice->GetAdapter(&dxgiAdapter);
    if (hr < 0) {
      dxgiAdapter = nullptr;
      LogErrorHr(u"D3D11Engine::Init - GetAdapter", hr);
      return false;
    }
  }
  if (!dxgiFactory) {
    hr = dxgiAdapter->GetParent(IID_IDXGIFactory2, reinterpret_cast<void**>(&dxgiFactory));
    if (hr < 0) {
      dxgiFactory = nullptr;
      LogErrorHr(u"D3D11Engine::Init - GetParent", hr);
      return false;
    }
  }
  return true;
}

// The order matters: the text objects need the DXGI device, the fonts follow the text objects, and
// the noise has to exist before CreateBuffers fills the sample patterns from it. A failure returns
// false with the earlier objects still held, for a later call to reuse or Shutdown to free.
bool D3D11Engine::InitCommon() {
  if (!device) {
    std::int32_t hr = 0;
    if (!CreateDevice(nullptr, &hr)) {
      LogErrorHr(u"D3D11Engine::InitCommon - D3D11CreateDevice Failed", hr);
      LogError(String(u" - Flags: ") + HexFlags(GetDeviceFlags()));
      return false;
    }
  }
  // The debug interface exists only on a device made with the debug flag, so failing to get it is
  // normal and leaves debug null.
  if (!debug && device->QueryInterface(IID_ID3D11Debug, reinterpret_cast<void**>(&debug)) < 0) debug = nullptr;
  if (!QueryDxgiObjects()) return false;
  if (!CreateTextObjects()) return false;

  const D3D11EngineSettings& settings = GetD3D11EngineSettings();
  D3D11FontStyle viewStyle;
  viewStyle.family = settings.GetViewFontFamily();
  viewStyle.weight = DWRITE_FONT_WEIGHT_MEDIUM;
  viewStyle.italic = settings.IsViewFontItalic();
  viewStyle.size = static_cast<float>(settings.GetViewFontSize());
  viewStyle.textAlignment = DWRITE_TEXT_ALIGNMENT_LEADING;
  viewStyle.paragraphAlignment = DWRITE_PARAGRAPH_ALIGNMENT_NEAR;
  viewStyle.color = settings.GetSchemeColor(0x2140);
  if (!viewFont) viewFont = new (std::nothrow) D3D11Font(this);
  // Runs even if the font object already existed, so a repeated initialisation picks up the
  // current settings.
  if (viewFont) viewFont->Create(viewStyle);

  D3D11FontStyle consoleStyle;
  consoleStyle.family = u"Lucida Console";
  consoleStyle.weight = DWRITE_FONT_WEIGHT_NORMAL;
  consoleStyle.size = 10.0f;
  consoleStyle.textAlignment = DWRITE_TEXT_ALIGNMENT_CENTER;
  consoleStyle.paragraphAlignment = DWRITE_PARAGRAPH_ALIGNMENT_CENTER;
  consoleStyle.color = settings.GetSchemeColor(0x2190);
  if (!consoleFont) consoleFont = new (std::nothrow) D3D11Font(this);
  if (consoleFont) consoleFont->Create(consoleStyle);

  if (!noise) noise = new (std::nothrow) D3D11Noise;
  if (!CreateStates()) return false;
  CreatePrograms();
  CreateSamplers();
  CreateBuffers();
  CreateSharedResources();
  initialised = true;
  return true;
}

// Builds the chain from the Direct2D factory to a device on the shared DXGI device and then its
// context, so text can go to surfaces of the same GPU device. DirectWrite is independent of that
// chain.
bool D3D11Engine::CreateTextObjects() {
  if (!d2dFactory) {
    D2D1_FACTORY_OPTIONS options{D3DLog::IsDebugMode() ? D2D1_DEBUG_LEVEL_INFORMATION : D2D1_DEBUG_LEVEL_NONE};
    if (D2D1CreateFactory(D2D1_FACTORY_TYPE_SINGLE_THREADED, IID_ID2D1Factory1, &options,
                          reinterpret_cast<void**>(&d2dFactory)) < 0) {
      d2dFactory = nullptr;
      LogError(u"D3D11Engine::Init - D2D1CreateFactory Failed");
      return false;
    }
  }
  if (!d2dDevice && d2dFactory->CreateDevice(dxgiDevice, &d2dDevice) < 0) {
    d2dDevice = nullptr;
    LogError(u"D3D11Engine::Init - CreateDevice Failed");
    return false;
  }
  if (!d2dContext && d2dDevice->CreateDeviceContext(D2D1_DEVICE_CONTEXT_OPTIONS_NONE, &d2dContext) < 0) {
    d2dContext = nullptr;
    LogError(u"D3D11Engine::Init - CreateDeviceContext Failed");
    return false;
  }
  if (!dwriteFactory) {
    IUnknown* factory = nullptr;
    if (DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, IID_IDWriteFactory, &factory) < 0 || !factory) {
      LogError(u"D3D11Engine::Init - DWriteCreateFactory Failed");
      return false;
    }
    // The function returns IUnknown, but the pointer was requested by the IDWriteFactory id, so
    // the static cast fits.
    dwriteFactory = static_cast<IDWriteFactory*>(factory);
  }
  if (!drawingStateBlock && d2dFactory->CreateDrawingStateBlock(nullptr, nullptr, &drawingStateBlock) < 0) {
    drawingStateBlock = nullptr;
    LogError(u"D3D11Engine::Init - CreateDrawingStateBlock Failed");
    return false;
  }
  return true;
}

bool D3D11Engine::CreateStates() {
  // Position in this list is the raster state index, and kRasterNames uses the same order.
  const D3D11_CULL_MODE culls[RasterStateCount] = {D3D11_CULL_BACK, D3D11_CULL_NONE, D3D11_CULL_FRONT};
  for (std::int32_t i = 0; i < RasterStateCount; ++i) {
    if (rasterStates[i]) continue;
    const D3D11_RASTERIZER_DESC desc = RasterDescription(culls[i]);
    const HRESULT hr = device->CreateRasterizerState(&desc, &rasterStates[i]);
    if (hr < 0) {
      rasterStates[i] = nullptr;
      LogErrorHr(u"D3D11Engine::Init - CreateRasterizerState failed", hr);
      return false;
    }
    SetDebugName(rasterStates[i], kRasterNames[i]);
  }
  // Raster and depth defaults are bound to the context at once, so the first draws need not set
  // them; no blend state is bound here.
  context->RSSetState(rasterStates[RasterDefault]);

  const BlendState blendOrder[BlendStateCount] = {BlendSimple, BlendNone};
  // Slots are addressed by the state itself, so this list affects only the order of creation.
  for (BlendState state : blendOrder) {
    if (blendStates[state]) continue;
    const D3D11_BLEND_DESC desc = BlendDescription(state == BlendSimple);
    const HRESULT hr = device->CreateBlendState(&desc, &blendStates[state]);
    if (hr < 0) {
      blendStates[state] = nullptr;
      LogErrorHr(u"D3D11Engine::Init - CreateBlendState failed", hr);
      return false;
    }
    SetDebugName(blendStates[state], kBlendNames[state]);
  }

  for (std::int32_t i = 0; i < DepthStateCount; ++i) {
    if (depthStates[i]) continue;
    const D3D11_DEPTH_STENCIL_DESC desc = DepthDescription(i == DepthAlways);
    const HRESULT hr = device->CreateDepthStencilState(&desc, &depthStates[i]);
    if (hr < 0) {
      depthStates[i] = nullptr;
      LogErrorHr(u"D3D11Engine::Init - CreateDepthStencilState failed", hr);
      return false;
    }
    SetDebugName(depthStates[i], kDepthNames[i]);
  }
  context->OMSetDepthStencilState(depthStates[DepthDefault], 0);
  return true;
}

// Only program objects are made here, each told what to build later. A failed allocation leaves a
// null slot, which GetProgram passes on to its callers.
void D3D11Engine::CreatePrograms() {
  for (std::int32_t i = 0; i < ProgramCount; ++i) {
    if (programs[i]) continue;
    programs[i] = new (std::nothrow) ShaderProgram(this);
    if (!programs[i]) continue;
    // Made when first drawn with, or by RealizeNextProgram once the program is idle: compiling
    // every effect before the first frame held the main window back.
    const ProgramRow& row = kProgramRows[i];
    programs[i]->Defer(row.file, row.elements, row.count, row.stride, row.geometryShader);
  }
  for (std::int32_t i = 0; i < ComputeCount; ++i) {
    if (computePrograms[i]) continue;
    computePrograms[i] = new (std::nothrow) ComputeProgram(this);
    if (computePrograms[i]) computePrograms[i]->Defer(kHarmonicsFile, kComputeEntries[i]);
  }
  if (!environmentRecord) environmentRecord = new (std::nothrow) MaterialProgramRecord(this, 0, 0);
}

// Fills the first nine slots with linear samplers for each pair of address modes, at index 3 * u +
// v: u 1 with v 2 is slot 5. Four special samplers follow in slots 9 to 12.
void D3D11Engine::CreateSamplers() {
  std::int32_t index = 0;
  for (std::int32_t u = 0; u < 3; ++u) {
    // The index advances in the loop header, so skipping an existing sampler still moves on to the
    // next slot.
    for (std::int32_t v = 0; v < 3; ++v, ++index) {
      if (samplers[index]) continue;
      samplers[index] = new (std::nothrow) D3D11Sampler(this, 0);
      if (samplers[index]) samplers[index]->Init(D3D11Sampler::TypeLinear, u, v);
    }
  }
  const std::int32_t types[4] = {D3D11Sampler::TypeLinear, D3D11Sampler::TypeLinearBorder,
                                 D3D11Sampler::TypePointBorder, D3D11Sampler::TypeShadowCompare};
  for (std::int32_t i = 0; i < 4; ++i, ++index) {
    if (samplers[index]) continue;
    samplers[index] = new (std::nothrow) D3D11Sampler(this, i + 1);
    if (samplers[index]) samplers[index]->Init(types[i], 0, 0);
  }
}

// In the combined conditions the assignment runs only for a missing buffer, so Init is called just
// once per object and not at all when the allocation fails.
void D3D11Engine::CreateBuffers() {
  if (!globalConstants && (globalConstants = new (std::nothrow) D3D11ConstantBuffer(this)))
    globalConstants->Init(GlobalConstantBlock::kSize);
  if (!samplePatterns && (samplePatterns = new (std::nothrow) D3D11ConstantBuffer(this))) {
    samplePatterns->Init(kSamplePatternBlockSize);
    // The trailing parentheses zero the block, so bytes that the noise does not write reach the
    // GPU as zero.
    std::uint8_t* block = new (std::nothrow) std::uint8_t[kSamplePatternBlockSize]();
    if (block && noise) {
      noise->FillPatternBlock(block);
      samplePatterns->Update(block);
    }
    delete[] block;
  }
  if (!harmonicsConstants && (harmonicsConstants = new (std::nothrow) D3D11ConstantBuffer(this)))
    harmonicsConstants->Init(kHarmonicsBlockSize);

  // These values are reset on each call, even when all the buffers already exist: the world
  // matrix, the ambient colour and the marks of lights in use.
  floatWorld = FloatMatrix::Identity();
  ambientFloat[0] = ambientFloat[1] = ambientFloat[2] = 0.0f;
  std::memset(lightInUse, 0, sizeof(lightInUse));

  if (!lightBuffer && (lightBuffer = new (std::nothrow) D3D11RWStructuredBuffer(this)))
    lightBuffer->Init(kLightRecordSize, kLightRecordCount, lightTable);
}

// Shared objects used by many draws: a planar and a cube shadow array, one gizmo per kind, solid
// white and black textures in flat and cube form, and the default environment.
void D3D11Engine::CreateSharedResources() {
  if (!planarShadows) planarShadows = new (std::nothrow) D3D11ShadowArray(this, false);
  if (!cubeShadows) cubeShadows = new (std::nothrow) D3D11ShadowArray(this, true);
  for (std::int32_t kind = 0; kind < kGizmoKinds; ++kind)
    if (!gizmos[kind]) gizmos[kind] = new (std::nothrow) D3D11Gizmo(this, kind);

  const Color white{1.0, 1.0, 1.0, 1.0};
  const Color black{0.0, 0.0, 0.0, 1.0};
  if (!whiteTexture && (whiteTexture = new (std::nothrow) D3D11Texture(this, nullptr)))
    whiteTexture->CreateSolid(u"System White", white);
  if (!blackTexture && (blackTexture = new (std::nothrow) D3D11Texture(this, nullptr)))
    blackTexture->CreateSolid(u"System Black", black);
  if (!whiteCube && (whiteCube = new (std::nothrow) D3D11Texture(this, nullptr)))
    whiteCube->CreateSolidCube(u"System White", white, 0);
  if (!blackCube && (blackCube = new (std::nothrow) D3D11Texture(this, nullptr)))
    blackCube->CreateSolidCube(u"System Black", black, 0);
  if (!defaultEnvironment && (defaultEnvironment = new (std::nothrow) D3D11Environment(this, nullptr)))
    defaultEnvironment->InitDefault();
}

// Empties the list from the head until nothing is left. The views are not deleted, only dropped
// from the list.
void D3D11Engine::ForgetViews() {
  while (views.GetHead()) views.Remove(views.GetHead()->item);
}

// Frees everything that uses the device before the device goes. The pointers are nulled on the
// way, so a second call, such as the one from the destructor, finds nothing more to free. Views
// are dropped first so that device notices no longer reach them.
bool D3D11Engine::Shutdown() {
  LogEvent(u"D3D11Engine::Shutdown");
  ForgetViews();

  // Resources are found by engine id: a later engine of the same id must not find these.
  DeleteD3DResourcesOfEngine(engineId);

  DeleteObject(whiteTexture);
  DeleteObject(blackTexture);
  DeleteObject(whiteCube);
  DeleteObject(blackCube);
  DeleteObject(defaultEnvironment);
  for (D3D11Gizmo*& gizmo : gizmos) DeleteObject(gizmo);
  DeleteObject(planarShadows);
  DeleteObject(cubeShadows);
  DeleteObject(viewFont);
  DeleteObject(consoleFont);
  DeleteObject(noise);
  for (ShaderProgram*& program : programs) DeleteObject(program);
  for (ComputeProgram*& program : computePrograms) DeleteObject(program);
  DeleteObject(environmentRecord);
  for (D3D11Sampler*& sampler : samplers) DeleteObject(sampler);

  for (ID3D11RasterizerState*& state : rasterStates) ReleaseCom(state);
  for (ID3D11BlendState*& state : blendStates) ReleaseCom(state);
  for (ID3D11DepthStencilState*& state : depthStates) ReleaseCom(state);
  DeleteObject(globalConstants);
  DeleteObject(samplePatterns);
  DeleteObject(harmonicsConstants);
  DeleteObject(lightBuffer);

  ReleaseDevice();
  initialised = false;
  return true;
}

// Releases the text objects from the context up to the factory, then the Direct3D context and
// device, and the DXGI objects last.
void D3D11Engine::ReleaseDevice() {
  ReleaseCom(dwriteFactory);
  ReleaseCom(drawingStateBlock);
  ReleaseCom(d2dContext);
  ReleaseCom(d2dDevice);
  ReleaseCom(d2dFactory);
  ReleaseCom(context);
  ReleaseCom(device);
  if (debug) {
    // Reported after the engine's own references are gone, so the list shows what others still
    // hold. The debug interface belongs to the device object and keeps it alive for this call, so
    // the device itself still appears.
    debug->ReportLiveDeviceObjects(D3D11_RLDO_DETAIL);
    ReleaseCom(debug);
  }
  ReleaseCom(dxgiDevice);
  ReleaseCom(dxgiAdapter);
  ReleaseCom(dxgiFactory);
}

// Tells the views in list order and stops at the first that fails, so those after it are not told.
// The next node is read after the call, so a view must not remove itself from the list while
// handling it.
bool D3D11Engine::CallViews(bool reset) {
  for (auto* node = views.GetHead(); node; node = node->next) {
    D3DView* view = node->item;
    if (!(reset ? view->OnResetDevice() : view->OnLostDevice())) return false;
  }
  return true;
}

bool D3D11Engine::OnLostDevice() {
  LogEvent(u"D3D11Engine::OnLostDevice");
  return CallViews(false);
}

bool D3D11Engine::OnResetDevice() {
  LogEvent(u"D3D11Engine::OnResetDevice");
  return CallViews(true);
}

void D3D11Engine::GetResultText(HRESULT code, String& name, String& message) const {
  D3DEngine::GetResultText(code, name, message);
}

// Gives a device object a name that the debug layer prints in its messages. Failing to allocate
// only loses the name.
void D3D11Engine::SetDebugName(ID3D11DeviceChild* object, const String& name) {
  if (!object) return;
  const std::int32_t length = name.GetLength();
  char* bytes = new (std::nothrow) char[static_cast<std::size_t>(length) + 1];
  if (!bytes) return;
  // Keeps the low byte of each character, which is exact up to U+00FF; U+0416 would become 0x16.
  for (std::int32_t i = 0; i < length; ++i) bytes[i] = static_cast<char>(name[i] & 0xFF);
  bytes[length] = 0;
  // The length leaves out the terminator. Direct3D copies the bytes, so the array can be deleted
  // right after.
  object->SetPrivateData(WKPDID_D3DDebugObjectName, static_cast<UINT>(length), bytes);
  delete[] bytes;
}

// Null for a value outside the enumeration as well as for a program that could not be allocated.
ShaderProgram* D3D11Engine::GetProgram(Program program) const {
  return program >= 0 && program < ProgramCount ? programs[program] : nullptr;
}

// Stops at the first program whose Realize reports true, graphics programs before compute
// programs, so the work is spread over many calls. False means that no program had anything to
// report and the caller can stop asking.
bool D3D11Engine::RealizeNextProgram() {
  for (ShaderProgram* program : programs) {
    if (program && program->Realize(false)) return true;
  }
  for (ComputeProgram* program : computePrograms) {
    if (program && program->Realize(false)) return true;
  }
  return false;
}

ComputeProgram* D3D11Engine::GetComputeProgram(Compute program) const {
  return program >= 0 && program < ComputeCount ? computePrograms[program] : nullptr;
}

ID3D11RasterizerState* D3D11Engine::GetRasterState(RasterState state) const {
  return state >= 0 && state < RasterStateCount ? rasterStates[state] : nullptr;
}

ID3D11BlendState* D3D11Engine::GetBlendState(BlendState state) const {
  return state >= 0 && state < BlendStateCount ? blendStates[state] : nullptr;
}

ID3D11DepthStencilState* D3D11Engine::GetDepthState(DepthState state) const {
  return state >= 0 && state < DepthStateCount ? depthStates[state] : nullptr;
}

D3D11Sampler* D3D11Engine::GetSampler(std::int32_t index) const {
  return index >= 0 && index < kSamplerCount ? samplers[index] : nullptr;
}

// Binds the samplers from kSamplerLinearWrap to the end of the table; the address-mode
// combinations before it are left to whoever needs them.
void D3D11Engine::BindSpecialSamplers() {
  for (std::int32_t i = kSamplerLinearWrap; i < kSamplerCount; ++i)
    if (samplers[i]) samplers[i]->Bind();
}

// Materials of one class share a record, found by a linear search on the class id and made on
// first request. The constant block size comes from the material that caused the record to be
// made, so it has to be the same for the whole class.
MaterialProgramRecord* D3D11Engine::GetProgramRecord(Material* material) {
  if (!material) return nullptr;
  const std::int32_t classId = material->GetClassId();
  for (std::int32_t i = 0; i < programRecords.GetCount(); ++i)
    if (programRecords[i] && programRecords[i]->GetClassId() == classId) return programRecords[i];
  MaterialProgramRecord* record =
      new (std::nothrow) MaterialProgramRecord(this, classId, material->GetConstantBlockSize());
  if (!record) return nullptr;
  if (!programRecords.Add(record)) {
    // A record that did not get into the list has no owner, so it is deleted here and the caller
    // gets null.
    delete record;
    return nullptr;
  }
  return record;
}

D3D11Gizmo* D3D11Engine::GetGizmo(std::int32_t kind) const {
  return kind >= 0 && kind < kGizmoKinds ? gizmos[kind] : nullptr;
}

// The remainder wraps larger face numbers, so 7 gives face 1, -X. The face must not be negative,
// since % would keep the sign.
const Vector& D3D11Engine::GetCubeFaceDirection(std::int32_t face) { return kCubeFaceDirections[face % 6]; }

const Vector& D3D11Engine::GetCubeFaceUp(std::int32_t face) { return kCubeFaceUps[face % 6]; }

// One resource id can have a version per engine: the list for the id is found first, then the
// entry carrying this engine's id. Null if either is missing.
D3DResource* D3D11Engine::FindResource(std::int32_t resourceId) const {
  D3DResourceList* list = FindD3DResources(resourceId);
  return list ? list->FindForEngine(engineId) : nullptr;
}

}  // namespace QEL
