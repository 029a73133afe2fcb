#pragma once
// A program of one effect file: an input layout with a vertex shader, an optional geometry
// shader and a pixel shader, compiled (or taken from the shader cache) for one set of defines;
// and a compute program of one entry point. A program whose compile or creation failed keeps
// what it made, is logged, and applies nothing.
#include <cstdint>

#include "library/core/String.h"

struct D3D11_INPUT_ELEMENT_DESC;
struct ID3D11ComputeShader;
struct ID3D11GeometryShader;
struct ID3D11InputLayout;
struct ID3D11PixelShader;
struct ID3D11VertexShader;

namespace QEL {

class D3D11Engine;
class ShaderDefinition;

class ShaderProgram {
 public:
  explicit ShaderProgram(D3D11Engine* engine) : engine(engine) {}
  ShaderProgram(const ShaderProgram&) = delete;
  ShaderProgram& operator=(const ShaderProgram&) = delete;
  ~ShaderProgram();

  // Entry points VS, GS (when asked for) and PS; the defines are copied (null stays null). A
  // second Create replaces what the first made, in place, so holders of the program keep it.
  void Create(const String& file, const ShaderDefinition* defines, const D3D11_INPUT_ELEMENT_DESC* elements,
              std::int32_t elementCount, std::int32_t stride, bool geometryShader);
  // Binds layout and shaders when layout, vertex and pixel shader exist (a missing geometry
  // shader clears that stage); otherwise nothing.
  void Apply() const;
  bool IsUsable() const { return layout && vertexShader && pixelShader; }

  D3D11Engine* GetEngine() const { return engine; }
  const String& GetFile() const { return file; }
  std::int32_t GetStride() const { return stride; }
  const ShaderDefinition* GetDefines() const { return defines; }
  ID3D11InputLayout* GetInputLayout() const { return layout; }
  ID3D11VertexShader* GetVertexShader() const { return vertexShader; }
  ID3D11GeometryShader* GetGeometryShader() const { return geometryShader; }
  ID3D11PixelShader* GetPixelShader() const { return pixelShader; }

 private:
  bool CreateGeometryShader();

  D3D11Engine* engine;
  String file;
  ID3D11InputLayout* layout = nullptr;
  ID3D11VertexShader* vertexShader = nullptr;
  ID3D11GeometryShader* geometryShader = nullptr;
  ID3D11PixelShader* pixelShader = nullptr;
  std::int32_t stride = 0;
  ShaderDefinition* defines = nullptr;
};

class ComputeProgram {
 public:
  explicit ComputeProgram(D3D11Engine* engine) : engine(engine) {}
  ComputeProgram(const ComputeProgram&) = delete;
  ComputeProgram& operator=(const ComputeProgram&) = delete;
  ~ComputeProgram();

  // Profile cs_5_0, no defines.
  void Create(const String& file, const char* entryPoint);
  ID3D11ComputeShader* GetShader() const { return shader; }

 private:
  D3D11Engine* engine;
  ID3D11ComputeShader* shader = nullptr;
};

}  // namespace QEL
