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
  // The same without defines, made when the program is first used (or Realize is called), so
  // that a program nothing draws with costs no compile; the elements must outlive the program.
  void Defer(const String& file, const D3D11_INPUT_ELEMENT_DESC* elements, std::int32_t elementCount,
             std::int32_t stride, bool geometryShader);
  // Makes a deferred program now; showWindow as the shader cache takes it. False when nothing
  // was waiting.
  bool Realize(bool showWindow) const;
  bool IsDeferred() const { return deferred.elements != nullptr; }
  // Binds layout and shaders when layout, vertex and pixel shader exist (a missing geometry
  // shader clears that stage); otherwise nothing.
  void Apply() const;
  bool IsUsable() const {
    Realize(true);
    return layout && vertexShader && pixelShader;
  }

  D3D11Engine* GetEngine() const { return engine; }
  const String& GetFile() const { return file; }
  std::int32_t GetStride() const { return stride; }
  const ShaderDefinition* GetDefines() const { return defines; }
  ID3D11InputLayout* GetInputLayout() const {
    Realize(true);
    return layout;
  }
  ID3D11VertexShader* GetVertexShader() const {
    Realize(true);
    return vertexShader;
  }
  ID3D11GeometryShader* GetGeometryShader() const {
    Realize(true);
    return geometryShader;
  }
  ID3D11PixelShader* GetPixelShader() const {
    Realize(true);
    return pixelShader;
  }

 private:
  struct Deferred {
    const D3D11_INPUT_ELEMENT_DESC* elements = nullptr;
    std::int32_t elementCount = 0;
    bool geometryShader = false;
  };

  void Build(const D3D11_INPUT_ELEMENT_DESC* elements, std::int32_t elementCount, bool withGeometryShader,
             bool showWindow);
  bool CreateGeometryShader();

  D3D11Engine* engine;
  String file;
  ID3D11InputLayout* layout = nullptr;
  ID3D11VertexShader* vertexShader = nullptr;
  ID3D11GeometryShader* geometryShader = nullptr;
  ID3D11PixelShader* pixelShader = nullptr;
  std::int32_t stride = 0;
  ShaderDefinition* defines = nullptr;
  Deferred deferred;
};

class ComputeProgram {
 public:
  explicit ComputeProgram(D3D11Engine* engine) : engine(engine) {}
  ComputeProgram(const ComputeProgram&) = delete;
  ComputeProgram& operator=(const ComputeProgram&) = delete;
  ~ComputeProgram();

  // Profile cs_5_0, no defines.
  void Create(const String& file, const char* entryPoint);
  // The same, made when the shader is first asked for (or Realize is called); the entry
  // point's text must outlive the program.
  void Defer(const String& file, const char* entryPoint);
  // Makes a deferred shader now; false when nothing was waiting.
  bool Realize(bool showWindow) const;
  ID3D11ComputeShader* GetShader() const {
    Realize(true);
    return shader;
  }

 private:
  void Build(const char* entryPoint, bool showWindow);

  D3D11Engine* engine;
  ID3D11ComputeShader* shader = nullptr;
  String file;
  const char* deferredEntry = nullptr;
};

}  // namespace QEL
