/*
 * Builds the Direct3D shader objects of a program from cached or freshly compiled code and binds
 * them for drawing. Create builds at once; Defer only notes what is needed, and Realize builds it
 * later, at the latest when ShaderProgram::Apply runs. Build first releases the old objects, then
 * asks GetShader for each stage's code and makes the device object from it, logging failures
 * through the engine. ComputeProgram follows the same pattern with a single shader and no defines.
 */
#include "library/d3d/d3d11/ShaderProgram.h"

#include <new>

#include "library/d3d/d3d11/ComRelease.h"
#include "library/d3d/d3d11/D3D11Engine.h"
#include "library/d3d/d3d11/ShaderCache.h"
#include "library/d3d/d3d11/ShaderCompiler.h"
#include "library/d3d/d3d11/ShaderDefinition.h"
#include "platform/d3d11/D3D11.h"

namespace QEL {

namespace {

// A missing compile result is logged with code 1, whose message is "Failed".
constexpr HRESULT kCompileFailed = S_FALSE;

}  // namespace

ShaderProgram::~ShaderProgram() {
  ReleaseCom(layout);
  ReleaseCom(vertexShader);
  ReleaseCom(geometryShader);
  ReleaseCom(pixelShader);
  delete defines;
}

void ShaderProgram::Create(const String& effect, const ShaderDefinition* definesIn,
                           const D3D11_INPUT_ELEMENT_DESC* elements, std::int32_t elementCount,
                           std::int32_t vertexStride, bool withGeometryShader) {
  // Forgets an earlier Defer, so that a later Realize does not build the old request over this
  // one.
  deferred = Deferred{};
  file = effect;
  stride = vertexStride;
  delete defines;
  // A private copy, so the caller's definition need not outlive the call.
  defines = definesIn ? new (std::nothrow) ShaderDefinition(*definesIn) : nullptr;
  Build(elements, elementCount, withGeometryShader, true);
}

// Only the pointer to the elements is kept, so the array has to stay valid until Realize has run.
// A deferred program is built without defines.
void ShaderProgram::Defer(const String& effect, const D3D11_INPUT_ELEMENT_DESC* elements, std::int32_t elementCount,
                          std::int32_t vertexStride, bool withGeometryShader) {
  ReleaseCom(layout);
  ReleaseCom(vertexShader);
  ReleaseCom(geometryShader);
  ReleaseCom(pixelShader);
  file = effect;
  stride = vertexStride;
  delete defines;
  defines = nullptr;
  deferred = Deferred{elements, elementCount, withGeometryShader};
}

bool ShaderProgram::Realize(bool showWindow) const {
  if (!IsDeferred()) return false;
  // A deferred program is still the same program to its holders: making it completes it in place.
  auto* self = const_cast<ShaderProgram*>(this);
  // The request is copied and cleared before building, so a failed build is not repeated at each
  // Apply. True therefore means that a build was attempted, not that it succeeded.
  const Deferred waiting = deferred;
  self->deferred = Deferred{};
  self->Build(waiting.elements, waiting.elementCount, waiting.geometryShader, showWindow);
  return true;
}

// The stages are made in the order vertex shader, input layout, geometry shader, pixel shader. A
// failure that stops the build leaves the objects made before it in place: if the pixel code does
// not compile, the vertex shader and layout still exist.
void ShaderProgram::Build(const D3D11_INPUT_ELEMENT_DESC* elements, std::int32_t elementCount,
                          bool withGeometryShader, bool showWindow) {
  ReleaseCom(layout);
  ReleaseCom(vertexShader);
  ReleaseCom(geometryShader);
  ReleaseCom(pixelShader);
  ID3D11Device* device = engine ? engine->GetDevice() : nullptr;
  // The old objects are already gone at this point, so without a device the program ends up empty.
  if (!device) return;
  const String name = String::GetPathFileName(file);

  const ShaderCacheEntry* vertexCode = GetShader(file, "VS", "vs_5_0", defines, showWindow);
  // An entry can exist without code, for instance one read from the file with a code size of 0, so
  // both pointers are tested.
  if (!vertexCode || !vertexCode->code) {
    engine->LogErrorHr(String(u"Failed to compile vertex shader: ") + file, kCompileFailed);
    return;
  }
  HRESULT hr = device->CreateVertexShader(vertexCode->code, static_cast<std::size_t>(vertexCode->codeSize), nullptr,
                                          &vertexShader);
  if (hr < 0) {
    vertexShader = nullptr;
    engine->LogErrorHr(String(u"Failed to create vertex shader: ") + file, hr);
    return;
  }
  engine->SetDebugName(vertexShader, String(u"Vertex Shader - ") + name);
  // Direct3D checks the elements against the input signature inside the vertex shader's code,
  // which is why the layout needs that code and follows the vertex stage.
  hr = device->CreateInputLayout(elements, static_cast<UINT>(elementCount), vertexCode->code,
                                 static_cast<std::size_t>(vertexCode->codeSize), &layout);
  if (hr < 0) {
    layout = nullptr;
    engine->LogErrorHr(String(u"Failed to create input layout for shader: ") + file, hr);
    return;
  }
  engine->SetDebugName(layout, String(u"Input Layout - ") + name);

  // Only a failed creation ends the build here; after a failed compile the function returns true
  // and the pixel shader is still made.
  if (withGeometryShader && !CreateGeometryShader()) return;

  const ShaderCacheEntry* pixelCode = GetShader(file, "PS", "ps_5_0", defines, showWindow);
  if (!pixelCode || !pixelCode->code) {
    engine->LogErrorHr(String(u"Failed to compile pixel shader: ") + file, kCompileFailed);
    return;
  }
  hr = device->CreatePixelShader(pixelCode->code, static_cast<std::size_t>(pixelCode->codeSize), nullptr,
                                 &pixelShader);
  if (hr < 0) {
    pixelShader = nullptr;
    engine->LogErrorHr(String(u"Failed to create pixel shader: ") + file, hr);
    return;
  }
  engine->SetDebugName(pixelShader, String(u"Pixel Shader - ") + name);
}

bool ShaderProgram::CreateGeometryShader() {
  // No compile window for geometry code; a failed compile is logged, so that a program
  // drawing without its geometry stage is not a silent failure, and is compiled again by
  // the next program that asks for it.
  const ShaderCacheEntry* code = GetShader(file, "GS", "gs_5_0", defines, false);
  if (!code || !code->code) {
    engine->LogErrorHr(String(u"Failed to compile geometry shader: ") + file, kCompileFailed);
    return true;
  }
  const HRESULT hr = engine->GetDevice()->CreateGeometryShader(code->code, static_cast<std::size_t>(code->codeSize),
                                                               nullptr, &geometryShader);
  if (hr < 0) {
    geometryShader = nullptr;
    engine->LogErrorHr(String(u"Failed to create geometry shader: ") + file, hr);
    return false;
  }
  engine->SetDebugName(geometryShader, String(u"Geometry Shader - ") + String::GetPathFileName(file));
  return true;
}

// A program still deferred is compiled here, at its first use, so that call can take much longer
// than later ones. Realizing ahead of time avoids the wait.
void ShaderProgram::Apply() const {
  Realize(true);
  ID3D11DeviceContext* context = engine ? engine->GetContext() : nullptr;
  // When the program cannot be used nothing is bound, and the context keeps the shaders of
  // whichever program was applied before.
  if (!context || !IsUsable()) return;
  context->IASetInputLayout(layout);
  context->VSSetShader(vertexShader, nullptr, 0);
  // Set even when null, which switches the stage off; otherwise the geometry shader of the program
  // applied before would stay active.
  context->GSSetShader(geometryShader, nullptr, 0);
  context->PSSetShader(pixelShader, nullptr, 0);
}

ComputeProgram::~ComputeProgram() { ReleaseCom(shader); }

void ComputeProgram::Create(const String& effect, const char* entryPoint) {
  file = effect;
  // Cancels a waiting Defer, as ShaderProgram::Create does.
  deferredEntry = nullptr;
  Build(entryPoint, true);
}

// The entry point is kept as a pointer, not copied, so its text has to stay valid until Realize; a
// string literal does. Being non-null is also what marks the program as deferred.
void ComputeProgram::Defer(const String& effect, const char* entryPoint) {
  ReleaseCom(shader);
  file = effect;
  deferredEntry = entryPoint;
}

bool ComputeProgram::Realize(bool showWindow) const {
  if (!deferredEntry) return false;
  auto* self = const_cast<ComputeProgram*>(this);
  const char* entryPoint = deferredEntry;
  // Cleared before the build, so a shader that fails is tried once and not at each call.
  self->deferredEntry = nullptr;
  self->Build(entryPoint, showWindow);
  return true;
}

void ComputeProgram::Build(const char* entryPoint, bool showWindow) {
  ReleaseCom(shader);
  ID3D11Device* device = engine ? engine->GetDevice() : nullptr;
  if (!device) return;
  // Null defines match only entries compiled without any, so programs naming the same file and
  // entry point share one cached entry.
  const ShaderCacheEntry* code = QEL::GetShader(file, entryPoint, "cs_5_0", nullptr, showWindow);
  if (!code || !code->code) {
    engine->LogErrorHr(String(u"Failed to compile compute shader: ") + file, kCompileFailed);
    return;
  }
  const HRESULT hr =
      device->CreateComputeShader(code->code, static_cast<std::size_t>(code->codeSize), nullptr, &shader);
  if (hr < 0) {
    shader = nullptr;
    engine->LogErrorHr(String(u"Failed to create compute shader: ") + file, hr);
    return;
  }
  engine->SetDebugName(shader, String(u"Compute Shader - ") + String::GetPathFileName(file));
}

}  // namespace QEL
