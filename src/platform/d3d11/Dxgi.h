/*
 * Declares the part of DXGI that the D3D11 layer implements: result codes, descriptions,
 * interfaces and the factory entry point. Calls start at CreateDXGIFactory1, whose factory
 * enumerates the adapter and makes swap chains. A swap chain hands out its back buffer as a
 * surface or texture and presents it to a window.
 */
#pragma once
// DXGI: the factory, its one adapter, the device's DXGI face and swap chains on a window's native surface.
#include "platform/d3d11/D3D11.h"

// Never defined here: a window handle is an opaque pointer that is passed on and compared, not
// dereferenced.
struct HWND__;
using HWND = HWND__*;

// The top bit marks a failure and makes the signed value negative, hence the cast from an unsigned
// literal. Within this group the low 16 bits tell the errors apart. Callers compare against these
// numbers, so they must keep the platform's values.
constexpr HRESULT DXGI_ERROR_INVALID_CALL = static_cast<HRESULT>(0x887A0001u);
constexpr HRESULT DXGI_ERROR_NOT_FOUND = static_cast<HRESULT>(0x887A0002u);
constexpr HRESULT DXGI_ERROR_MORE_DATA = static_cast<HRESULT>(0x887A0003u);
constexpr HRESULT DXGI_ERROR_UNSUPPORTED = static_cast<HRESULT>(0x887A0004u);
constexpr HRESULT DXGI_ERROR_DEVICE_REMOVED = static_cast<HRESULT>(0x887A0005u);
constexpr HRESULT DXGI_ERROR_DEVICE_HUNG = static_cast<HRESULT>(0x887A0006u);
constexpr HRESULT DXGI_ERROR_DEVICE_RESET = static_cast<HRESULT>(0x887A0007u);
constexpr HRESULT DXGI_ERROR_WAS_STILL_DRAWING = static_cast<HRESULT>(0x887A000Au);
constexpr HRESULT DXGI_ERROR_FRAME_STATISTICS_DISJOINT = static_cast<HRESULT>(0x887A000Bu);
constexpr HRESULT DXGI_ERROR_GRAPHICS_VIDPN_SOURCE_IN_USE = static_cast<HRESULT>(0x887A000Cu);
constexpr HRESULT DXGI_ERROR_DRIVER_INTERNAL_ERROR = static_cast<HRESULT>(0x887A0020u);
constexpr HRESULT DXGI_ERROR_NONEXCLUSIVE = static_cast<HRESULT>(0x887A0021u);
constexpr HRESULT DXGI_ERROR_NOT_CURRENTLY_AVAILABLE = static_cast<HRESULT>(0x887A0022u);
constexpr HRESULT DXGI_ERROR_REMOTE_CLIENT_DISCONNECTED = static_cast<HRESULT>(0x887A0023u);
constexpr HRESULT DXGI_ERROR_REMOTE_OUTOFMEMORY = static_cast<HRESULT>(0x887A0024u);
constexpr HRESULT DXGI_ERROR_ACCESS_LOST = static_cast<HRESULT>(0x887A0026u);
constexpr HRESULT DXGI_ERROR_WAIT_TIMEOUT = static_cast<HRESULT>(0x887A0027u);
constexpr HRESULT DXGI_ERROR_SESSION_DISCONNECTED = static_cast<HRESULT>(0x887A0028u);
constexpr HRESULT DXGI_ERROR_RESTRICT_TO_OUTPUT_STALE = static_cast<HRESULT>(0x887A0029u);
constexpr HRESULT DXGI_ERROR_CANNOT_PROTECT_CONTENT = static_cast<HRESULT>(0x887A002Au);
constexpr HRESULT DXGI_ERROR_ACCESS_DENIED = static_cast<HRESULT>(0x887A002Bu);
constexpr HRESULT DXGI_ERROR_NAME_ALREADY_EXISTS = static_cast<HRESULT>(0x887A002Cu);

// Single bits that can be combined: both together are 0x30.
constexpr UINT DXGI_USAGE_SHADER_INPUT = 0x10;
constexpr UINT DXGI_USAGE_RENDER_TARGET_OUTPUT = 0x20;

enum DXGI_SCALING : int { DXGI_SCALING_STRETCH = 0, DXGI_SCALING_NONE = 1, DXGI_SCALING_ASPECT_RATIO_STRETCH = 2 };
// The values are part of the interface, including the unused 2, so new entries must not renumber
// the old ones.
enum DXGI_SWAP_EFFECT : int {
  DXGI_SWAP_EFFECT_DISCARD = 0,
  DXGI_SWAP_EFFECT_SEQUENTIAL = 1,
  DXGI_SWAP_EFFECT_FLIP_SEQUENTIAL = 3,
  DXGI_SWAP_EFFECT_FLIP_DISCARD = 4,
};
enum DXGI_ALPHA_MODE : int {
  DXGI_ALPHA_MODE_UNSPECIFIED = 0,
  DXGI_ALPHA_MODE_PREMULTIPLIED = 1,
  DXGI_ALPHA_MODE_STRAIGHT = 2,
  DXGI_ALPHA_MODE_IGNORE = 3,
};

// A 64-bit identifier in two halves; two adapters are the same when both halves match.
struct LUID {
  DWORD LowPart;
  LONG HighPart;
};

struct DXGI_ADAPTER_DESC {
  // Room for 127 characters and the terminating zero.
  WCHAR Description[128];
  UINT VendorId;
  UINT DeviceId;
  UINT SubSysId;
  UINT Revision;
  std::size_t DedicatedVideoMemory;
  std::size_t DedicatedSystemMemory;
  std::size_t SharedSystemMemory;
  LUID AdapterLuid;
};

// A width or height of 0 asks for the window's size, and a sample count of 0 is taken as 1.
// Creation requires at least one buffer and no stereo. Usage, scaling, swap effect, alpha mode and
// flags are kept and returned by GetDesc1 but do not change how this layer's swap chain works.
struct DXGI_SWAP_CHAIN_DESC1 {
  UINT Width;
  UINT Height;
  DXGI_FORMAT Format;
  BOOL Stereo;
  DXGI_SAMPLE_DESC SampleDesc;
  UINT BufferUsage;
  UINT BufferCount;
  DXGI_SCALING Scaling;
  DXGI_SWAP_EFFECT SwapEffect;
  DXGI_ALPHA_MODE AlphaMode;
  UINT Flags;
};

struct DXGI_SURFACE_DESC {
  UINT Width;
  UINT Height;
  DXGI_FORMAT Format;
  DXGI_SAMPLE_DESC SampleDesc;
};

// Declared by name only: CreateSwapChainForHwnd takes pointers to both, and its implementation
// does not read them.
struct DXGI_SWAP_CHAIN_FULLSCREEN_DESC;
struct IDXGIOutput;

struct IDXGIObject : IUnknown {
  // Returns the object that this one belongs to; adapters and swap chains answer with a factory.
  virtual HRESULT GetParent(REFIID riid, void** parent) = 0;
};

struct IDXGIAdapter : IDXGIObject {
  virtual HRESULT GetDesc(DXGI_ADAPTER_DESC* desc) = 0;
};

struct IDXGIDevice : IDXGIObject {
  virtual HRESULT GetAdapter(IDXGIAdapter** adapter) = 0;
};

struct IDXGISurface : IDXGIObject {
  virtual HRESULT GetDesc(DXGI_SURFACE_DESC* desc) = 0;
};

struct IDXGISwapChain1 : IDXGIObject {
  virtual HRESULT Present(UINT syncInterval, UINT flags) = 0;
  // Each successful call adds a reference that the caller must release before ResizeBuffers can
  // succeed.
  virtual HRESULT GetBuffer(UINT index, REFIID riid, void** surface) = 0;
  // A width or height of 0 follows the window, and DXGI_FORMAT_UNKNOWN keeps the current format.
  virtual HRESULT ResizeBuffers(UINT count, UINT width, UINT height, DXGI_FORMAT format, UINT flags) = 0;
  virtual HRESULT GetDesc1(DXGI_SWAP_CHAIN_DESC1* desc) = 0;
};

struct IDXGIFactory2 : IDXGIObject {
  // Callers count the index up from 0 until DXGI_ERROR_NOT_FOUND ends the enumeration.
  virtual HRESULT EnumAdapters(UINT index, IDXGIAdapter** adapter) = 0;
  virtual HRESULT CreateSwapChainForHwnd(IUnknown* device, HWND window, const DXGI_SWAP_CHAIN_DESC1* desc,
                                         const DXGI_SWAP_CHAIN_FULLSCREEN_DESC* fullscreen, IDXGIOutput* restrictTo,
                                         IDXGISwapChain1** swapChain) = 0;
};

// Constants have internal linkage in C++ unless declared extern, so a source file that defines
// these must see the declarations first.
extern const IID IID_IDXGIObject;
extern const IID IID_IDXGIAdapter;
extern const IID IID_IDXGIDevice;
extern const IID IID_IDXGISurface;
extern const IID IID_IDXGISwapChain1;
extern const IID IID_IDXGIFactory1;
extern const IID IID_IDXGIFactory2;

HRESULT CreateDXGIFactory1(REFIID riid, void** factory);
