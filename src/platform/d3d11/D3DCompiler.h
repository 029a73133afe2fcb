#pragma once
// The HLSL compiler: shader model 5 source in, this layer's own bytecode (GLSL 450 and binding
// tables, versioned) out, which the device's Create*Shader calls accept and a shader cache may store.
#include "platform/win32/Com.h"

struct D3D_SHADER_MACRO {
  LPCSTR Name;
  LPCSTR Definition;
};

enum D3D_INCLUDE_TYPE : int { D3D_INCLUDE_LOCAL = 0, D3D_INCLUDE_SYSTEM = 1 };

struct ID3DInclude {
  virtual HRESULT Open(D3D_INCLUDE_TYPE type, LPCSTR fileName, const void* parentData, const void** data,
                       UINT* bytes) = 0;
  virtual HRESULT Close(const void* data) = 0;

 protected:
  ~ID3DInclude() = default;
};

// Opens included files relative to the including file's folder (D3DCompileFromFile only).
#define D3D_COMPILE_STANDARD_FILE_INCLUDE (reinterpret_cast<ID3DInclude*>(static_cast<std::uintptr_t>(1)))

struct ID3DBlob : IUnknown {
  virtual void* GetBufferPointer() = 0;
  virtual std::size_t GetBufferSize() = 0;
};
using ID3D10Blob = ID3DBlob;

extern const IID IID_ID3DBlob;

constexpr UINT D3DCOMPILE_DEBUG = 0x1;
constexpr UINT D3DCOMPILE_SKIP_VALIDATION = 0x2;
constexpr UINT D3DCOMPILE_SKIP_OPTIMIZATION = 0x4;
constexpr UINT D3DCOMPILE_PACK_MATRIX_ROW_MAJOR = 0x8;
constexpr UINT D3DCOMPILE_PACK_MATRIX_COLUMN_MAJOR = 0x10;
constexpr UINT D3DCOMPILE_ENABLE_STRICTNESS = 0x800;
constexpr UINT D3DCOMPILE_OPTIMIZATION_LEVEL3 = 0x8000;
constexpr UINT D3DCOMPILE_WARNINGS_ARE_ERRORS = 0x40000;

// Profiles vs_5_0, gs_5_0, ps_5_0 and cs_5_0. On failure the error blob holds the messages as
// "file(line): error: text" lines (E_FAIL); a profile this layer does not know is E_INVALIDARG.
HRESULT D3DCompile(const void* source, std::size_t size, LPCSTR sourceName, const D3D_SHADER_MACRO* defines,
                   ID3DInclude* include, LPCSTR entryPoint, LPCSTR target, UINT flags1, UINT flags2, ID3DBlob** code,
                   ID3DBlob** errors);
HRESULT D3DCompileFromFile(LPCWSTR fileName, const D3D_SHADER_MACRO* defines, ID3DInclude* include,
                           LPCSTR entryPoint, LPCSTR target, UINT flags1, UINT flags2, ID3DBlob** code,
                           ID3DBlob** errors);
HRESULT D3DCreateBlob(std::size_t size, ID3DBlob** blob);
