/*
 * Declares the Direct3D 11 types, constants and interfaces a renderer programs against.
 * D3D11CreateDevice yields a device, which creates resources, views, state objects and shaders,
 * and an immediate context, which binds them and issues draws, copies and clears. Resources reach
 * the pipeline mostly through views, while vertex, index and constant buffers are bound directly.
 * Bindings persist in the context until replaced or cleared, so one pass inherits what the last
 * one left. Objects are COM reference counted, and a pointer handed out through an out parameter
 * is a reference the caller must release.
 */
#pragma once
// Direct3D 11: the device, its immediate context and the objects the renderer creates, with
// D3D semantics (top-row-first targets, depth 0..1, clockwise front faces, HLSL registers).
#include "platform/win32/DxgiFormat.h"
#include "platform/win32/Com.h"

struct IDXGIAdapter;

constexpr HRESULT D3D11_ERROR_TOO_MANY_UNIQUE_STATE_OBJECTS = static_cast<HRESULT>(0x887C0001u);
constexpr HRESULT D3D11_ERROR_FILE_NOT_FOUND = static_cast<HRESULT>(0x887C0002u);

constexpr UINT D3D11_SDK_VERSION = 7;
// Must stay equal to the length of D3D11_BLEND_DESC::RenderTarget, which is written there as a
// literal 8.
constexpr UINT D3D11_SIMULTANEOUS_RENDER_TARGET_COUNT = 8;
// Limits a slot range as a whole: start + count may reach 14 but not pass it, so start 12 with
// count 2 fits and with count 3 does not.
constexpr UINT D3D11_COMMONSHADER_CONSTANT_BUFFER_API_SLOT_COUNT = 14;
constexpr UINT D3D11_COMMONSHADER_INPUT_RESOURCE_SLOT_COUNT = 128;
constexpr UINT D3D11_COMMONSHADER_SAMPLER_SLOT_COUNT = 16;
constexpr UINT D3D11_PS_CS_UAV_REGISTER_COUNT = 8;
// As an AlignedByteOffset this places the element right after the previous one in the same input
// slot: a two-float element that follows a three-float one lands at byte 12.
constexpr UINT D3D11_APPEND_ALIGNED_ELEMENT = 0xFFFFFFFFu;
constexpr float D3D11_FLOAT32_MAX = 3.402823466e+38f;
// One bit for each sample, all set. Passing 0 as the sample mask instead would discard every
// sample, and nothing would be drawn.
constexpr UINT D3D11_DEFAULT_SAMPLE_MASK = 0xFFFFFFFFu;

enum D3D_DRIVER_TYPE : int {
  D3D_DRIVER_TYPE_UNKNOWN = 0,
  D3D_DRIVER_TYPE_HARDWARE = 1,
  D3D_DRIVER_TYPE_REFERENCE = 2,
  D3D_DRIVER_TYPE_NULL = 3,
  D3D_DRIVER_TYPE_SOFTWARE = 4,
  D3D_DRIVER_TYPE_WARP = 5,
};

// The values rise with capability (0xB100 > 0xB000 > 0xA100), so levels can be compared with < and
// >=.
enum D3D_FEATURE_LEVEL : int {
  D3D_FEATURE_LEVEL_9_1 = 0x9100,
  D3D_FEATURE_LEVEL_10_0 = 0xA000,
  D3D_FEATURE_LEVEL_10_1 = 0xA100,
  D3D_FEATURE_LEVEL_11_0 = 0xB000,
  D3D_FEATURE_LEVEL_11_1 = 0xB100,
};

enum D3D11_CREATE_DEVICE_FLAG : UINT {
  D3D11_CREATE_DEVICE_SINGLETHREADED = 0x1,
  D3D11_CREATE_DEVICE_DEBUG = 0x2,
  // Direct2D needs this flag on the device it shares, so a device used for text must be created
  // with it.
  D3D11_CREATE_DEVICE_BGRA_SUPPORT = 0x20,
};

// The usage decides who may touch the memory: IMMUTABLE needs its data at creation, DYNAMIC is for
// CPU writes through Map, and STAGING can be mapped for reading but not bound to the pipeline.
enum D3D11_USAGE : int { D3D11_USAGE_DEFAULT = 0, D3D11_USAGE_IMMUTABLE = 1, D3D11_USAGE_DYNAMIC = 2, D3D11_USAGE_STAGING = 3 };

// Bits to be OR-ed into the UINT BindFlags fields. A texture that is rendered to and then sampled
// needs 0x20 | 0x8 = 0x28; creating a view fails if the matching bit was left out.
enum D3D11_BIND_FLAG : UINT {
  D3D11_BIND_VERTEX_BUFFER = 0x1,
  D3D11_BIND_INDEX_BUFFER = 0x2,
  D3D11_BIND_CONSTANT_BUFFER = 0x4,
  D3D11_BIND_SHADER_RESOURCE = 0x8,
  D3D11_BIND_STREAM_OUTPUT = 0x10,
  D3D11_BIND_RENDER_TARGET = 0x20,
  D3D11_BIND_DEPTH_STENCIL = 0x40,
  D3D11_BIND_UNORDERED_ACCESS = 0x80,
};

enum D3D11_CPU_ACCESS_FLAG : UINT { D3D11_CPU_ACCESS_WRITE = 0x10000, D3D11_CPU_ACCESS_READ = 0x20000 };

enum D3D11_RESOURCE_MISC_FLAG : UINT {
  // Needs both the render target and shader resource bind flags, since the smaller levels are
  // produced by drawing from the larger ones.
  D3D11_RESOURCE_MISC_GENERATE_MIPS = 0x1,
  D3D11_RESOURCE_MISC_SHARED = 0x2,
  D3D11_RESOURCE_MISC_TEXTURECUBE = 0x4,
  D3D11_RESOURCE_MISC_DRAWINDIRECT_ARGS = 0x10,
  D3D11_RESOURCE_MISC_BUFFER_ALLOW_RAW_VIEWS = 0x20,
  D3D11_RESOURCE_MISC_BUFFER_STRUCTURED = 0x40,
};

enum D3D11_RESOURCE_DIMENSION : int {
  D3D11_RESOURCE_DIMENSION_UNKNOWN = 0,
  D3D11_RESOURCE_DIMENSION_BUFFER = 1,
  D3D11_RESOURCE_DIMENSION_TEXTURE1D = 2,
  D3D11_RESOURCE_DIMENSION_TEXTURE2D = 3,
  D3D11_RESOURCE_DIMENSION_TEXTURE3D = 4,
};

// These are modes, not flags to combine. WRITE_DISCARD leaves the old contents undefined, so
// everything still needed must be written again. WRITE_NO_OVERWRITE keeps them, on the caller's
// promise not to touch ranges that earlier draws may still be reading.
enum D3D11_MAP : int {
  D3D11_MAP_READ = 1,
  D3D11_MAP_WRITE = 2,
  D3D11_MAP_READ_WRITE = 3,
  D3D11_MAP_WRITE_DISCARD = 4,
  D3D11_MAP_WRITE_NO_OVERWRITE = 5,
};

enum D3D11_CLEAR_FLAG : UINT { D3D11_CLEAR_DEPTH = 0x1, D3D11_CLEAR_STENCIL = 0x2 };

enum D3D11_PRIMITIVE_TOPOLOGY : int {
  D3D11_PRIMITIVE_TOPOLOGY_UNDEFINED = 0,
  D3D11_PRIMITIVE_TOPOLOGY_POINTLIST = 1,
  D3D11_PRIMITIVE_TOPOLOGY_LINELIST = 2,
  D3D11_PRIMITIVE_TOPOLOGY_LINESTRIP = 3,
  D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST = 4,
  D3D11_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP = 5,
};

enum D3D11_FILL_MODE : int { D3D11_FILL_WIREFRAME = 2, D3D11_FILL_SOLID = 3 };
enum D3D11_CULL_MODE : int { D3D11_CULL_NONE = 1, D3D11_CULL_FRONT = 2, D3D11_CULL_BACK = 3 };

// The numbering starts at 1 and skips 12 and 13, so a lookup table indexed by these values needs
// 16 entries with holes at 0, 12 and 13. The COLOR factors are not valid in the alpha fields of a
// blend description.
enum D3D11_BLEND : int {
  D3D11_BLEND_ZERO = 1,
  D3D11_BLEND_ONE = 2,
  D3D11_BLEND_SRC_COLOR = 3,
  D3D11_BLEND_INV_SRC_COLOR = 4,
  D3D11_BLEND_SRC_ALPHA = 5,
  D3D11_BLEND_INV_SRC_ALPHA = 6,
  D3D11_BLEND_DEST_ALPHA = 7,
  D3D11_BLEND_INV_DEST_ALPHA = 8,
  D3D11_BLEND_DEST_COLOR = 9,
  D3D11_BLEND_INV_DEST_COLOR = 10,
  D3D11_BLEND_SRC_ALPHA_SAT = 11,
  D3D11_BLEND_BLEND_FACTOR = 14,
  D3D11_BLEND_INV_BLEND_FACTOR = 15,
};

// SUBTRACT is source minus destination and REV_SUBTRACT is destination minus source. MIN and MAX
// ignore the blend factors.
enum D3D11_BLEND_OP : int {
  D3D11_BLEND_OP_ADD = 1,
  D3D11_BLEND_OP_SUBTRACT = 2,
  D3D11_BLEND_OP_REV_SUBTRACT = 3,
  D3D11_BLEND_OP_MIN = 4,
  D3D11_BLEND_OP_MAX = 5,
};

enum D3D11_COLOR_WRITE_ENABLE : UINT {
  D3D11_COLOR_WRITE_ENABLE_RED = 1,
  D3D11_COLOR_WRITE_ENABLE_GREEN = 2,
  D3D11_COLOR_WRITE_ENABLE_BLUE = 4,
  D3D11_COLOR_WRITE_ENABLE_ALPHA = 8,
  D3D11_COLOR_WRITE_ENABLE_ALL = 15,
};

enum D3D11_COMPARISON_FUNC : int {
  D3D11_COMPARISON_NEVER = 1,
  D3D11_COMPARISON_LESS = 2,
  D3D11_COMPARISON_EQUAL = 3,
  D3D11_COMPARISON_LESS_EQUAL = 4,
  D3D11_COMPARISON_GREATER = 5,
  D3D11_COMPARISON_NOT_EQUAL = 6,
  D3D11_COMPARISON_GREATER_EQUAL = 7,
  D3D11_COMPARISON_ALWAYS = 8,
};

enum D3D11_DEPTH_WRITE_MASK : int { D3D11_DEPTH_WRITE_MASK_ZERO = 0, D3D11_DEPTH_WRITE_MASK_ALL = 1 };

// The SAT forms clamp and the plain ones wrap: an 8-bit stencil value of 255 stays 255 under
// INCR_SAT and becomes 0 under INCR.
enum D3D11_STENCIL_OP : int {
  D3D11_STENCIL_OP_KEEP = 1,
  D3D11_STENCIL_OP_ZERO = 2,
  D3D11_STENCIL_OP_REPLACE = 3,
  D3D11_STENCIL_OP_INCR_SAT = 4,
  D3D11_STENCIL_OP_DECR_SAT = 5,
  D3D11_STENCIL_OP_INVERT = 6,
  D3D11_STENCIL_OP_INCR = 7,
  D3D11_STENCIL_OP_DECR = 8,
};

// Filter numbers are bit fields: mip linear 0x1, mag linear 0x4, min linear 0x10, anisotropic 0x40, comparison 0x80.
enum D3D11_FILTER : int {
  D3D11_FILTER_MIN_MAG_MIP_POINT = 0,
  D3D11_FILTER_MIN_MAG_POINT_MIP_LINEAR = 0x1,
  D3D11_FILTER_MIN_POINT_MAG_LINEAR_MIP_POINT = 0x4,
  D3D11_FILTER_MIN_POINT_MAG_MIP_LINEAR = 0x5,
  D3D11_FILTER_MIN_LINEAR_MAG_MIP_POINT = 0x10,
  D3D11_FILTER_MIN_LINEAR_MAG_POINT_MIP_LINEAR = 0x11,
  D3D11_FILTER_MIN_MAG_LINEAR_MIP_POINT = 0x14,
  D3D11_FILTER_MIN_MAG_MIP_LINEAR = 0x15,
  // 0x40 with all three linear bits: 0x40 | 0x10 | 0x4 | 0x1 = 0x55. Adding the comparison bit
  // 0x80 gives the 0xD5 of COMPARISON_ANISOTROPIC.
  D3D11_FILTER_ANISOTROPIC = 0x55,
  D3D11_FILTER_COMPARISON_MIN_MAG_MIP_POINT = 0x80,
  D3D11_FILTER_COMPARISON_MIN_MAG_LINEAR_MIP_POINT = 0x94,
  D3D11_FILTER_COMPARISON_MIN_MAG_MIP_LINEAR = 0x95,
  D3D11_FILTER_COMPARISON_ANISOTROPIC = 0xD5,
};

enum D3D11_TEXTURE_ADDRESS_MODE : int {
  D3D11_TEXTURE_ADDRESS_WRAP = 1,
  D3D11_TEXTURE_ADDRESS_MIRROR = 2,
  D3D11_TEXTURE_ADDRESS_CLAMP = 3,
  D3D11_TEXTURE_ADDRESS_BORDER = 4,
  D3D11_TEXTURE_ADDRESS_MIRROR_ONCE = 5,
};

enum D3D11_INPUT_CLASSIFICATION : int { D3D11_INPUT_PER_VERTEX_DATA = 0, D3D11_INPUT_PER_INSTANCE_DATA = 1 };

enum D3D11_SRV_DIMENSION : int {
  D3D11_SRV_DIMENSION_UNKNOWN = 0,
  D3D11_SRV_DIMENSION_BUFFER = 1,
  D3D11_SRV_DIMENSION_TEXTURE1D = 2,
  D3D11_SRV_DIMENSION_TEXTURE1DARRAY = 3,
  D3D11_SRV_DIMENSION_TEXTURE2D = 4,
  D3D11_SRV_DIMENSION_TEXTURE2DARRAY = 5,
  D3D11_SRV_DIMENSION_TEXTURE2DMS = 6,
  D3D11_SRV_DIMENSION_TEXTURE2DMSARRAY = 7,
  D3D11_SRV_DIMENSION_TEXTURE3D = 8,
  D3D11_SRV_DIMENSION_TEXTURECUBE = 9,
  D3D11_SRV_DIMENSION_TEXTURECUBEARRAY = 10,
  D3D11_SRV_DIMENSION_BUFFEREX = 11,
};

enum D3D11_RTV_DIMENSION : int {
  D3D11_RTV_DIMENSION_UNKNOWN = 0,
  D3D11_RTV_DIMENSION_BUFFER = 1,
  D3D11_RTV_DIMENSION_TEXTURE2D = 4,
  D3D11_RTV_DIMENSION_TEXTURE2DARRAY = 5,
  D3D11_RTV_DIMENSION_TEXTURE2DMS = 6,
  D3D11_RTV_DIMENSION_TEXTURE2DMSARRAY = 7,
};

// The numbering differs from the other view enums: TEXTURE2D is 3 here but 4 for shader resource,
// render target and unordered access views. Translate by name, not with a cast.
enum D3D11_DSV_DIMENSION : int {
  D3D11_DSV_DIMENSION_UNKNOWN = 0,
  D3D11_DSV_DIMENSION_TEXTURE2D = 3,
  D3D11_DSV_DIMENSION_TEXTURE2DARRAY = 4,
  D3D11_DSV_DIMENSION_TEXTURE2DMS = 5,
  D3D11_DSV_DIMENSION_TEXTURE2DMSARRAY = 6,
};

enum D3D11_UAV_DIMENSION : int {
  D3D11_UAV_DIMENSION_UNKNOWN = 0,
  D3D11_UAV_DIMENSION_BUFFER = 1,
  D3D11_UAV_DIMENSION_TEXTURE2D = 4,
  D3D11_UAV_DIMENSION_TEXTURE2DARRAY = 5,
};

enum D3D11_RLDO_FLAGS : int { D3D11_RLDO_SUMMARY = 0x1, D3D11_RLDO_DETAIL = 0x2, D3D11_RLDO_IGNORE_INTERNAL = 0x4 };

struct DXGI_SAMPLE_DESC {
  UINT Count;
  UINT Quality;
};

struct D3D11_BUFFER_DESC {
  // For a constant buffer the size must be a multiple of 16, so 68 bytes of data need a ByteWidth
  // of 80.
  UINT ByteWidth;
  D3D11_USAGE Usage;
  UINT BindFlags;
  UINT CPUAccessFlags;
  UINT MiscFlags;
  // Size of one element, read when the STRUCTURED misc flag is set; it has to match the struct the
  // shader declares.
  UINT StructureByteStride;
};

struct D3D11_TEXTURE2D_DESC {
  UINT Width;
  UINT Height;
  // Zero asks for the full chain down to 1x1, which for 256x256 is 9 levels. A multisampled
  // texture must have exactly 1.
  UINT MipLevels;
  // Counts 2D slices, so a cube map uses 6, and an array of cubes 6 for each cube.
  UINT ArraySize;
  DXGI_FORMAT Format;
  DXGI_SAMPLE_DESC SampleDesc;
  D3D11_USAGE Usage;
  UINT BindFlags;
  UINT CPUAccessFlags;
  UINT MiscFlags;
};

// Creating a texture with initial data takes an array of these, one for each subresource in
// D3D11CalcSubresource order: all mips of slice 0, then all mips of slice 1.
struct D3D11_SUBRESOURCE_DATA {
  const void* pSysMem;
  UINT SysMemPitch;
  UINT SysMemSlicePitch;
};

struct D3D11_MAPPED_SUBRESOURCE {
  void* pData;
  // Bytes from one row to the next, which may exceed the bytes in a row because of padding. With
  // 400 bytes of pixels and a pitch of 512, row 3 starts at byte 1536, so copy row by row rather
  // than in one block.
  UINT RowPitch;
  UINT DepthPitch;
};

// The right, bottom and back edges are exclusive: left 0 with right 16 covers 16 texels. A 2D
// texture needs front 0 and back 1, because equal edges make the box empty and nothing is copied.
struct D3D11_BOX {
  UINT left;
  UINT top;
  UINT front;
  UINT right;
  UINT bottom;
  UINT back;
};

// The origin is the top-left corner of the target with y growing downward. MinDepth and MaxDepth
// are normally 0 and 1; left zero-filled, they would flatten all depth to 0.
struct D3D11_VIEWPORT {
  float TopLeftX;
  float TopLeftY;
  float Width;
  float Height;
  float MinDepth;
  float MaxDepth;
};

struct D3D11_RECT {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
};

// The union members share storage, so writing ElementOffset also changes FirstElement. Both are
// read as element counts when the view has a format or structure, not as bytes.
struct D3D11_BUFFER_SRV {
  union {
    UINT FirstElement;
    UINT ElementOffset;
  };
  union {
    UINT NumElements;
    UINT ElementWidth;
  };
};
struct D3D11_BUFFEREX_SRV {
  UINT FirstElement;
  UINT NumElements;
  UINT Flags;
};
struct D3D11_TEX2D_SRV {
  UINT MostDetailedMip;
  // 0xFFFFFFFF (UINT -1) means all levels from MostDetailedMip down.
  UINT MipLevels;
};
struct D3D11_TEX2D_ARRAY_SRV {
  UINT MostDetailedMip;
  UINT MipLevels;
  UINT FirstArraySlice;
  UINT ArraySize;
};
struct D3D11_TEX2DMS_SRV {
  // A multisampled texture has a single level, so there is nothing to select; the field just gives
  // the struct a body. The render target and depth view descriptions reuse it.
  UINT UnusedField_NothingToDefine;
};
struct D3D11_TEXCUBE_SRV {
  UINT MostDetailedMip;
  UINT MipLevels;
};
struct D3D11_TEXCUBE_ARRAY_SRV {
  UINT MostDetailedMip;
  UINT MipLevels;
  // Counted in faces while NumCubes is counted in cubes: the second cube of an array starts at
  // face 6.
  UINT First2DArrayFace;
  UINT NumCubes;
};

// ViewDimension says which union member is meant, so it must agree with both the member filled in
// and the kind of resource. Passing a null description to the create call instead takes the whole
// resource in its own format, which fails for typeless formats.
struct D3D11_SHADER_RESOURCE_VIEW_DESC {
  DXGI_FORMAT Format;
  D3D11_SRV_DIMENSION ViewDimension;
  union {
    D3D11_BUFFER_SRV Buffer;
    D3D11_TEX2D_SRV Texture2D;
    D3D11_TEX2D_ARRAY_SRV Texture2DArray;
    D3D11_TEX2DMS_SRV Texture2DMS;
    D3D11_TEXCUBE_SRV TextureCube;
    D3D11_TEXCUBE_ARRAY_SRV TextureCubeArray;
    D3D11_BUFFEREX_SRV BufferEx;
  };
};

// One level of a 2D texture. Render target, depth and unordered access views share this struct,
// since each of them writes to a single level.
struct D3D11_TEX2D_RTV {
  UINT MipSlice;
};
struct D3D11_TEX2D_ARRAY_RTV {
  UINT MipSlice;
  UINT FirstArraySlice;
  UINT ArraySize;
};
struct D3D11_TEX2DMS_ARRAY_RTV {
  UINT FirstArraySlice;
  UINT ArraySize;
};

struct D3D11_RENDER_TARGET_VIEW_DESC {
  DXGI_FORMAT Format;
  D3D11_RTV_DIMENSION ViewDimension;
  union {
    D3D11_TEX2D_RTV Texture2D;
    D3D11_TEX2D_ARRAY_RTV Texture2DArray;
    D3D11_TEX2DMS_SRV Texture2DMS;
    D3D11_TEX2DMS_ARRAY_RTV Texture2DMSArray;
  };
};

struct D3D11_DEPTH_STENCIL_VIEW_DESC {
  DXGI_FORMAT Format;
  D3D11_DSV_DIMENSION ViewDimension;
  // Read-only bits for depth and stencil, which allow the same texture to be tested against and
  // sampled at once. Zero gives an ordinary writable view.
  UINT Flags;
  union {
    D3D11_TEX2D_RTV Texture2D;
    D3D11_TEX2D_ARRAY_RTV Texture2DArray;
    D3D11_TEX2DMS_SRV Texture2DMS;
    D3D11_TEX2DMS_ARRAY_RTV Texture2DMSArray;
  };
};

struct D3D11_BUFFER_UAV {
  UINT FirstElement;
  UINT NumElements;
  UINT Flags;
};

struct D3D11_UNORDERED_ACCESS_VIEW_DESC {
  DXGI_FORMAT Format;
  D3D11_UAV_DIMENSION ViewDimension;
  union {
    D3D11_BUFFER_UAV Buffer;
    D3D11_TEX2D_RTV Texture2D;
    D3D11_TEX2D_ARRAY_RTV Texture2DArray;
  };
};

struct D3D11_SAMPLER_DESC {
  D3D11_FILTER Filter;
  D3D11_TEXTURE_ADDRESS_MODE AddressU;
  D3D11_TEXTURE_ADDRESS_MODE AddressV;
  D3D11_TEXTURE_ADDRESS_MODE AddressW;
  float MipLODBias;
  // Used by the anisotropic filters alone; ComparisonFunc likewise matters only for the COMPARISON
  // ones.
  UINT MaxAnisotropy;
  D3D11_COMPARISON_FUNC ComparisonFunc;
  float BorderColor[4];
  float MinLOD;
  // Leaving this at 0 pins sampling to the most detailed level; D3D11_FLOAT32_MAX removes the
  // upper limit.
  float MaxLOD;
};

struct D3D11_RASTERIZER_DESC {
  D3D11_FILL_MODE FillMode;
  D3D11_CULL_MODE CullMode;
  // FALSE keeps the D3D rule that clockwise triangles face front. Flipping it swaps what
  // CULL_FRONT and CULL_BACK remove, and which of the two stencil descriptions applies.
  BOOL FrontCounterClockwise;
  INT DepthBias;
  float DepthBiasClamp;
  float SlopeScaledDepthBias;
  // D3D's default state has this TRUE, so a zero-filled description turns clipping against the
  // near and far planes off rather than giving the default.
  BOOL DepthClipEnable;
  // When TRUE, a scissor rectangle must also have been set, because the initial one is empty and
  // rejects every pixel. When FALSE the rectangles are ignored.
  BOOL ScissorEnable;
  BOOL MultisampleEnable;
  BOOL AntialiasedLineEnable;
};

struct D3D11_RENDER_TARGET_BLEND_DESC {
  BOOL BlendEnable;
  D3D11_BLEND SrcBlend;
  D3D11_BLEND DestBlend;
  D3D11_BLEND_OP BlendOp;
  D3D11_BLEND SrcBlendAlpha;
  D3D11_BLEND DestBlendAlpha;
  D3D11_BLEND_OP BlendOpAlpha;
  // Set this even when BlendEnable is FALSE: a mask of 0 writes no channel, so a zero-filled
  // description draws no color.
  BYTE RenderTargetWriteMask;
};

struct D3D11_BLEND_DESC {
  BOOL AlphaToCoverageEnable;
  // When FALSE, RenderTarget[0] governs all targets and entries 1 to 7 are ignored.
  BOOL IndependentBlendEnable;
  D3D11_RENDER_TARGET_BLEND_DESC RenderTarget[8];
};

struct D3D11_DEPTH_STENCILOP_DESC {
  D3D11_STENCIL_OP StencilFailOp;
  // Applied when the stencil test passes but the depth test fails; StencilPassOp needs both to
  // pass.
  D3D11_STENCIL_OP StencilDepthFailOp;
  D3D11_STENCIL_OP StencilPassOp;
  D3D11_COMPARISON_FUNC StencilFunc;
};

struct D3D11_DEPTH_STENCIL_DESC {
  BOOL DepthEnable;
  D3D11_DEPTH_WRITE_MASK DepthWriteMask;
  D3D11_COMPARISON_FUNC DepthFunc;
  BOOL StencilEnable;
  BYTE StencilReadMask;
  BYTE StencilWriteMask;
  D3D11_DEPTH_STENCILOP_DESC FrontFace;
  D3D11_DEPTH_STENCILOP_DESC BackFace;
};

// One vertex shader input. The semantic name and index must match the shader's input signature,
// and InputSlot picks the vertex buffer the element is read from.
struct D3D11_INPUT_ELEMENT_DESC {
  LPCSTR SemanticName;
  UINT SemanticIndex;
  DXGI_FORMAT Format;
  UINT InputSlot;
  UINT AlignedByteOffset;
  D3D11_INPUT_CLASSIFICATION InputSlotClass;
  // Number of instances drawn before the element advances; it must be 0 for per-vertex data.
  UINT InstanceDataStepRate;
};

struct ID3D11Device;
struct ID3D11ClassLinkage;
struct ID3D11ClassInstance;

struct ID3D11DeviceChild : IUnknown {
  // Adds a reference to the device, so the caller has to release it or the device will outlive its
  // owner.
  virtual void GetDevice(ID3D11Device** device) = 0;
  virtual HRESULT GetPrivateData(REFGUID guid, UINT* size, void* data) = 0;
  virtual HRESULT SetPrivateData(REFGUID guid, UINT size, const void* data) = 0;
};

struct ID3D11Resource : ID3D11DeviceChild {
  virtual void GetType(D3D11_RESOURCE_DIMENSION* dimension) = 0;
};

struct ID3D11Buffer : ID3D11Resource {
  virtual void GetDesc(D3D11_BUFFER_DESC* desc) = 0;
};

struct ID3D11Texture2D : ID3D11Resource {
  virtual void GetDesc(D3D11_TEXTURE2D_DESC* desc) = 0;
};

struct ID3D11View : ID3D11DeviceChild {
  // Hands out an added reference. The view itself also keeps its resource alive, so releasing the
  // texture pointer alone does not free the texture.
  virtual void GetResource(ID3D11Resource** resource) = 0;
};

struct ID3D11ShaderResourceView : ID3D11View {
  virtual void GetDesc(D3D11_SHADER_RESOURCE_VIEW_DESC* desc) = 0;
};
struct ID3D11RenderTargetView : ID3D11View {
  virtual void GetDesc(D3D11_RENDER_TARGET_VIEW_DESC* desc) = 0;
};
struct ID3D11DepthStencilView : ID3D11View {
  virtual void GetDesc(D3D11_DEPTH_STENCIL_VIEW_DESC* desc) = 0;
};
struct ID3D11UnorderedAccessView : ID3D11View {
  virtual void GetDesc(D3D11_UNORDERED_ACCESS_VIEW_DESC* desc) = 0;
};

struct ID3D11SamplerState : ID3D11DeviceChild {
  virtual void GetDesc(D3D11_SAMPLER_DESC* desc) = 0;
};
struct ID3D11RasterizerState : ID3D11DeviceChild {
  virtual void GetDesc(D3D11_RASTERIZER_DESC* desc) = 0;
};
struct ID3D11BlendState : ID3D11DeviceChild {
  virtual void GetDesc(D3D11_BLEND_DESC* desc) = 0;
};
struct ID3D11DepthStencilState : ID3D11DeviceChild {
  virtual void GetDesc(D3D11_DEPTH_STENCIL_DESC* desc) = 0;
};

// These add no methods of their own; being distinct types, they stop a shader of one stage from
// being passed to the setter of another.
struct ID3D11InputLayout : ID3D11DeviceChild {};
struct ID3D11VertexShader : ID3D11DeviceChild {};
struct ID3D11GeometryShader : ID3D11DeviceChild {};
struct ID3D11PixelShader : ID3D11DeviceChild {};
struct ID3D11ComputeShader : ID3D11DeviceChild {};

struct ID3D11DeviceContext : ID3D11DeviceChild {
  // Unbinds everything and restores default state. Bound views keep their resources alive, so this
  // also helps release back buffers before a swap chain resize.
  virtual void ClearState() = 0;
  virtual void Flush() = 0;

  virtual void RSSetState(ID3D11RasterizerState* state) = 0;
  virtual void RSSetViewports(UINT count, const D3D11_VIEWPORT* viewports) = 0;
  virtual void RSSetScissorRects(UINT count, const D3D11_RECT* rects) = 0;
  // A null blendFactor stands for 1, 1, 1, 1. The factor matters only with the BLEND_FACTOR blend
  // values.
  virtual void OMSetBlendState(ID3D11BlendState* state, const float blendFactor[4], UINT sampleMask) = 0;
  virtual void OMSetDepthStencilState(ID3D11DepthStencilState* state, UINT stencilRef) = 0;
  // Replaces the whole set: binding one target leaves slots 1 to 7 empty. A texture cannot be a
  // target and a shader input at once, so unbind its shader resource view first.
  virtual void OMSetRenderTargets(UINT count, ID3D11RenderTargetView* const* targets, ID3D11DepthStencilView* depth) = 0;

  virtual void IASetInputLayout(ID3D11InputLayout* layout) = 0;
  // The three arrays run in parallel with count entries each; strides and offsets are in bytes.
  virtual void IASetVertexBuffers(UINT startSlot, UINT count, ID3D11Buffer* const* buffers, const UINT* strides,
                                  const UINT* offsets) = 0;
  // The format is R16_UINT or R32_UINT, and the offset is in bytes, unlike startIndex in
  // DrawIndexed, which counts indices.
  virtual void IASetIndexBuffer(ID3D11Buffer* buffer, DXGI_FORMAT format, UINT offset) = 0;
  virtual void IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY topology) = 0;

  virtual void VSSetShader(ID3D11VertexShader* shader, ID3D11ClassInstance* const* instances, UINT count) = 0;
  // A null shader switches the stage off. A geometry shader left bound from an earlier pass would
  // otherwise go on processing later draws.
  virtual void GSSetShader(ID3D11GeometryShader* shader, ID3D11ClassInstance* const* instances, UINT count) = 0;
  virtual void PSSetShader(ID3D11PixelShader* shader, ID3D11ClassInstance* const* instances, UINT count) = 0;
  virtual void CSSetShader(ID3D11ComputeShader* shader, ID3D11ClassInstance* const* instances, UINT count) = 0;

  // Changes only slots start to start + count - 1; start 2 with count 3 touches 2, 3 and 4 and
  // leaves the rest bound. The resource and sampler setters below work the same way.
  virtual void VSSetConstantBuffers(UINT start, UINT count, ID3D11Buffer* const* buffers) = 0;
  virtual void GSSetConstantBuffers(UINT start, UINT count, ID3D11Buffer* const* buffers) = 0;
  virtual void PSSetConstantBuffers(UINT start, UINT count, ID3D11Buffer* const* buffers) = 0;
  virtual void CSSetConstantBuffers(UINT start, UINT count, ID3D11Buffer* const* buffers) = 0;
  virtual void VSSetShaderResources(UINT start, UINT count, ID3D11ShaderResourceView* const* views) = 0;
  virtual void GSSetShaderResources(UINT start, UINT count, ID3D11ShaderResourceView* const* views) = 0;
  virtual void PSSetShaderResources(UINT start, UINT count, ID3D11ShaderResourceView* const* views) = 0;
  virtual void CSSetShaderResources(UINT start, UINT count, ID3D11ShaderResourceView* const* views) = 0;
  virtual void VSSetSamplers(UINT start, UINT count, ID3D11SamplerState* const* samplers) = 0;
  virtual void GSSetSamplers(UINT start, UINT count, ID3D11SamplerState* const* samplers) = 0;
  virtual void PSSetSamplers(UINT start, UINT count, ID3D11SamplerState* const* samplers) = 0;
  virtual void CSSetSamplers(UINT start, UINT count, ID3D11SamplerState* const* samplers) = 0;
  // initialCounts sets the hidden counters of append and counter buffers; -1 keeps the current
  // count, and other views ignore it.
  virtual void CSSetUnorderedAccessViews(UINT start, UINT count, ID3D11UnorderedAccessView* const* views,
                                         const UINT* initialCounts) = 0;

  virtual void Draw(UINT vertexCount, UINT startVertex) = 0;
  // baseVertex is added to each index after it is read, so index 5 with base 100 fetches vertex
  // 105. This lets several meshes share one vertex buffer without rewriting their indices.
  virtual void DrawIndexed(UINT indexCount, UINT startIndex, INT baseVertex) = 0;
  // Counts thread groups, not threads. Covering 100 texels with groups 8 wide takes (100 + 7) / 8
  // = 13 groups in x.
  virtual void Dispatch(UINT x, UINT y, UINT z) = 0;

  // Clears the whole view, regardless of the viewport and scissor rectangles.
  virtual void ClearRenderTargetView(ID3D11RenderTargetView* view, const float color[4]) = 0;
  virtual void ClearDepthStencilView(ID3D11DepthStencilView* view, UINT flags, float depth, BYTE stencil) = 0;

  // Each successful Map needs an Unmap of the same subresource, after which pData must no longer
  // be used. Check the result before writing, since on failure there is no memory behind the
  // pointer.
  virtual HRESULT Map(ID3D11Resource* resource, UINT subresource, D3D11_MAP type, UINT flags,
                      D3D11_MAPPED_SUBRESOURCE* mapped) = 0;
  virtual void Unmap(ID3D11Resource* resource, UINT subresource) = 0;
  // A null box updates the whole subresource. The data pointer refers to the first texel of the
  // box, not of the texture, and rowPitch describes the source memory.
  virtual void UpdateSubresource(ID3D11Resource* resource, UINT subresource, const D3D11_BOX* box, const void* data,
                                 UINT rowPitch, UINT depthPitch) = 0;
  virtual void CopyResource(ID3D11Resource* destination, ID3D11Resource* source) = 0;
  // Averages a multisampled source into a single-sampled destination of the same size; the format
  // says how to read typeless ones.
  virtual void ResolveSubresource(ID3D11Resource* destination, UINT destinationSubresource, ID3D11Resource* source,
                                  UINT sourceSubresource, DXGI_FORMAT format) = 0;
  // Rebuilds the lower levels from the view's most detailed one, so call it after that level was
  // written. The texture must carry the GENERATE_MIPS misc flag.
  virtual void GenerateMips(ID3D11ShaderResourceView* view) = 0;
};

struct ID3D11Device : IUnknown {
  virtual HRESULT CreateBuffer(const D3D11_BUFFER_DESC* desc, const D3D11_SUBRESOURCE_DATA* initial,
                               ID3D11Buffer** buffer) = 0;
  virtual HRESULT CreateTexture2D(const D3D11_TEXTURE2D_DESC* desc, const D3D11_SUBRESOURCE_DATA* initial,
                                  ID3D11Texture2D** texture) = 0;
  virtual HRESULT CreateShaderResourceView(ID3D11Resource* resource, const D3D11_SHADER_RESOURCE_VIEW_DESC* desc,
                                           ID3D11ShaderResourceView** view) = 0;
  virtual HRESULT CreateRenderTargetView(ID3D11Resource* resource, const D3D11_RENDER_TARGET_VIEW_DESC* desc,
                                         ID3D11RenderTargetView** view) = 0;
  virtual HRESULT CreateDepthStencilView(ID3D11Resource* resource, const D3D11_DEPTH_STENCIL_VIEW_DESC* desc,
                                         ID3D11DepthStencilView** view) = 0;
  virtual HRESULT CreateUnorderedAccessView(ID3D11Resource* resource, const D3D11_UNORDERED_ACCESS_VIEW_DESC* desc,
                                            ID3D11UnorderedAccessView** view) = 0;
  // Takes the bytecode of a vertex shader because the elements are checked against its input
  // signature; the layout then works with other shaders whose inputs match.
  virtual HRESULT CreateInputLayout(const D3D11_INPUT_ELEMENT_DESC* elements, UINT count, const void* bytecode,
                                    std::size_t length, ID3D11InputLayout** layout) = 0;
  virtual HRESULT CreateVertexShader(const void* bytecode, std::size_t length, ID3D11ClassLinkage* linkage,
                                     ID3D11VertexShader** shader) = 0;
  virtual HRESULT CreateGeometryShader(const void* bytecode, std::size_t length, ID3D11ClassLinkage* linkage,
                                       ID3D11GeometryShader** shader) = 0;
  virtual HRESULT CreatePixelShader(const void* bytecode, std::size_t length, ID3D11ClassLinkage* linkage,
                                    ID3D11PixelShader** shader) = 0;
  virtual HRESULT CreateComputeShader(const void* bytecode, std::size_t length, ID3D11ClassLinkage* linkage,
                                      ID3D11ComputeShader** shader) = 0;
  virtual HRESULT CreateBlendState(const D3D11_BLEND_DESC* desc, ID3D11BlendState** state) = 0;
  virtual HRESULT CreateDepthStencilState(const D3D11_DEPTH_STENCIL_DESC* desc, ID3D11DepthStencilState** state) = 0;
  virtual HRESULT CreateRasterizerState(const D3D11_RASTERIZER_DESC* desc, ID3D11RasterizerState** state) = 0;
  virtual HRESULT CreateSamplerState(const D3D11_SAMPLER_DESC* desc, ID3D11SamplerState** state) = 0;
  // Zero levels means the format does not support that sample count; otherwise valid Quality
  // values run from 0 to levels - 1.
  virtual HRESULT CheckMultisampleQualityLevels(DXGI_FORMAT format, UINT sampleCount, UINT* levels) = 0;
  virtual D3D_FEATURE_LEVEL GetFeatureLevel() = 0;
  virtual UINT GetCreationFlags() = 0;
  virtual void GetImmediateContext(ID3D11DeviceContext** context) = 0;
};

// Present only on devices made with D3D11_CREATE_DEVICE_DEBUG.
struct ID3D11Debug : IUnknown {
  virtual HRESULT ReportLiveDeviceObjects(D3D11_RLDO_FLAGS flags) = 0;
};

extern const IID IID_ID3D11DeviceChild;
extern const IID IID_ID3D11Resource;
extern const IID IID_ID3D11Buffer;
extern const IID IID_ID3D11Texture2D;
extern const IID IID_ID3D11View;
extern const IID IID_ID3D11ShaderResourceView;
extern const IID IID_ID3D11RenderTargetView;
extern const IID IID_ID3D11DepthStencilView;
extern const IID IID_ID3D11UnorderedAccessView;
extern const IID IID_ID3D11SamplerState;
extern const IID IID_ID3D11RasterizerState;
extern const IID IID_ID3D11BlendState;
extern const IID IID_ID3D11DepthStencilState;
extern const IID IID_ID3D11InputLayout;
extern const IID IID_ID3D11VertexShader;
extern const IID IID_ID3D11GeometryShader;
extern const IID IID_ID3D11PixelShader;
extern const IID IID_ID3D11ComputeShader;
extern const IID IID_ID3D11DeviceContext;
extern const IID IID_ID3D11Device;
extern const IID IID_ID3D11Debug;
// Key for SetPrivateData that attaches a readable name to an object, for debug messages and tools.
extern const GUID WKPDID_D3DDebugObjectName;

// A null adapter with HARDWARE, or an adapter from the factory with UNKNOWN. There is one device kind:
// OpenGL 4.5 core through EGL (headless when no display is registered), so every listed feature level is met by 11_0.
HRESULT D3D11CreateDevice(IDXGIAdapter* adapter, D3D_DRIVER_TYPE driverType, void* software, UINT flags,
                          const D3D_FEATURE_LEVEL* featureLevels, UINT featureLevelCount, UINT sdkVersion,
                          ID3D11Device** device, D3D_FEATURE_LEVEL* featureLevel, ID3D11DeviceContext** context);

// Subresource index as D3D numbers them: mip level first within an array slice.
constexpr UINT D3D11CalcSubresource(UINT mipSlice, UINT arraySlice, UINT mipLevels) {
  // With 5 levels, mip 2 of slice 3 is 2 + 3 * 5 = 17. mipSlice must be below mipLevels, or the
  // index runs into the next slice: mip 5 of slice 0 gives 5, which is mip 0 of slice 1. Pass the
  // real level count, not the 0 that requests a full chain.
  return mipSlice + arraySlice * mipLevels;
}
