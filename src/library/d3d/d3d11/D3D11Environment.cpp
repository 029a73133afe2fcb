/*
 * Turns the node's spherical harmonics into irradiance matrices, generates a textured sky sphere,
 * and hands both to the shaders. Rebuild refreshes the matrices first and then, unless the node is
 * a probe, computes the sphere on the CPU and copies it into a vertex buffer; Render draws nothing
 * until that has set the built flag. Bind puts the matrix buffer on a pixel-shader slot. Render
 * and Bind both write the one orientation constant, so the last environment to write it decides
 * what later draws see, and either call has to come just before the draws that depend on it.
 */
#include "library/d3d/d3d11/D3D11Environment.h"

#include <cmath>
#include <new>
#include <numbers>

#include "library/d3d/d3d11/D3D11Buffers.h"
#include "library/d3d/d3d11/D3D11Engine.h"
#include "library/d3d/d3d11/D3D11Texture.h"
#include "library/d3d/d3d11/D3D11VertexBuffer.h"
#include "library/d3d/d3d11/D3DRenderEvent.h"
#include "library/d3d/d3d11/D3DResourceHolder.h"
#include "library/d3d/d3d11/MaterialProgramRecord.h"
#include "library/data/CustomDataView.h"
#include "library/d3d/d3d11/FloatMatrix.h"
#include "library/d3d/d3d11/GlobalConstantBlock.h"
#include "library/data/CustomDataSphericalHarmonics.h"
#include "library/nodes/Node.h"
#include "library/shading/NodeEnvironment.h"
#include "platform/d3d11/D3D11.h"

namespace QEL {

namespace {

constexpr std::int32_t kMatrixBytes = 64;
constexpr std::int32_t kChannels = 3;
constexpr std::int32_t kLatitudes = 37;
constexpr std::int32_t kLongitudes = 73;

// The irradiance-map constants of the nine-coefficient approximation.
constexpr double c1 = 0.429043, c2 = 0.511664, c3 = 0.743125, c4 = 0.886227, c5 = 0.247708;

// Any index other than 0 or 1 reads blue, and alpha takes no part in the lighting.
double Channel(const Color& c, std::int32_t channel) {
  return channel == 0 ? c.red : (channel == 1 ? c.green : c.blue);
}

}  // namespace

// Without an engine the resource carries the engine id -1.
D3D11Environment::D3D11Environment(D3D11Engine* engine, BaseClass* node)
    : D3D11Resource(engine, KindEnvironment, engine ? engine->GetEngineId() : -1), node(node) {}

// Only the two GPU buffers are owned here; the node is left alone.
D3D11Environment::~D3D11Environment() {
  delete irradiance;
  delete sky;
}

// Each channel becomes a symmetric matrix M, and the irradiance for a unit normal n is (n, 1) M
// (n, 1). Because M equals its transpose, reading it by rows or by columns gives the same result.
// With only L[0].red = 1, out[15] is 0.886227 and the rest is 0, the same light from all sides.
// With only L[3].red = 1 the negated coefficient gives out[3] = out[12] = -0.511664, light that
// depends on x.
void D3D11Environment::BuildIrradianceMatrices(const CustomDataSphericalHarmonics* sh, float out[48]) {
  for (std::int32_t i = 0; i < 48; ++i) out[i] = 0.0f;
  if (!sh) return;
  const CustomDataSphericalHarmonics& L = *sh;
  for (std::int32_t c = 0; c < kChannels; ++c) {
    // Stored coefficients follow the project's basis, whose odd orders carry a minus sign; the
    // irradiance formula is that of the sign-free basis, so those four enter negated.
    const double l00 = Channel(L[0], c), l1m1 = -Channel(L[1], c), l10 = Channel(L[2], c), l11 = -Channel(L[3], c);
    const double l2m2 = Channel(L[4], c), l2m1 = -Channel(L[5], c), l20 = Channel(L[6], c), l21 = -Channel(L[7], c);
    const double l22 = Channel(L[8], c);
    const double m[16] = {
        c1 * l22,  c1 * l2m2,  c1 * l21,  c2 * l11,   //
        c1 * l2m2, -c1 * l22,  c1 * l2m1, c2 * l1m1,  //
        c1 * l21,  c1 * l2m1,  c3 * l20,  c2 * l10,   //
        c2 * l11,  c2 * l1m1,  c2 * l10,  c4 * l00 - c5 * l20,
    };
    // The channels lie one after another, 16 floats each, so the constant term of red is out[15],
    // of green out[31] and of blue out[47].
    for (std::int32_t i = 0; i < 16; ++i) out[16 * c + i] = static_cast<float>(m[i]);
  }
}

// Row f is the angle from the +y pole and column j the turn about y, both in steps of 5 degrees.
// Column 72 repeats the positions of column 0 but has u = 1 instead of 0; without it the last
// strip would run the whole texture backwards. For example, f = 18, j = 0 lies at about (0, 0,
// -512) with u = 0, v = 0.5.
bool D3D11Environment::BuildSkySphere(Array<SkyVertex>& vertices) {
  vertices.Clear();
  SkyVertex points[kLatitudes * kLongitudes];
  for (std::int32_t f = 0; f < kLatitudes; ++f) {
    const double a = 5.0 * f * std::numbers::pi / 180.0;
    for (std::int32_t j = 0; j < kLongitudes; ++j) {
      const double b = 5.0 * j * std::numbers::pi / 180.0;
      points[kLongitudes * f + j] = SkyVertex{static_cast<float>(-kSkyRadius * std::sin(b) * std::sin(a)),
                                              static_cast<float>(kSkyRadius * std::cos(a)),
                                              static_cast<float>(-kSkyRadius * std::cos(b) * std::sin(a)),
                                              static_cast<float>(j / 72.0), static_cast<float>(f / 36.0)};
    }
  }
  auto P = [](std::int32_t r, std::int32_t j) { return kLongitudes * r + j; };
  // 144 pole triangles of 3 vertices and 2,448 quads of 6 make 432 + 14,688 = 15,120 vertices,
  // reserved at once.
  if (!vertices.Reserve(15120)) return false;
  for (std::int32_t k = 0; k < kLatitudes - 1; ++k) {
    for (std::int32_t j = 0; j < kLongitudes - 1; ++j) {
      std::int32_t q[4];
      // At a pole all columns share one position, so one half of the quad would have no area. Such
      // a cell repeats its last index, and q[2] == q[3] then tells the code below to add a single
      // triangle. The corner order keeps the winding of the full quads.
      if (k == 0) {
        q[0] = P(0, j), q[1] = P(1, j), q[2] = P(1, j + 1), q[3] = P(1, j + 1);
      } else if (k == kLatitudes - 2) {
        q[0] = P(k, j + 1), q[1] = P(k, j), q[2] = P(k + 1, j), q[3] = P(k + 1, j);
      } else {
        q[0] = P(k, j + 1), q[1] = P(k, j), q[2] = P(k + 1, j), q[3] = P(k + 1, j + 1);
      }
      const std::int32_t first[3] = {q[0], q[1], q[2]};
      for (std::int32_t i : first) vertices.Add(points[i]);
      if (q[2] != q[3]) {
        const std::int32_t second[3] = {q[0], q[2], q[3]};
        for (std::int32_t i : second) vertices.Add(points[i]);
      }
    }
  }
  return true;
}

// Replaces any earlier buffer. When Init fails the object stays in place, which is why
// UpdateHarmonics also tests the inner buffer before it writes to it.
bool D3D11Environment::CreateIrradiance(const float* matrices) {
  delete irradiance;
  irradiance = new (std::nothrow) D3D11RWStructuredBuffer(engine);
  return irradiance && irradiance->Init(kMatrixBytes, kChannels, matrices);
}

bool D3D11Environment::InitDefault() {
  const float zero[kChannels * 16] = {};
  return CreateIrradiance(zero);
}

bool D3D11Environment::UpdateHarmonics(Document*) {
  const NodeEnvironment* environment = NodeEnvironment::FromObject(node);
  float matrices[kChannels * 16];
  // Without an environment or its harmonics the matrices are all zero, so lighting from an earlier
  // state is cleared and not kept.
  BuildIrradianceMatrices(environment ? environment->GetHarmonics() : nullptr, matrices);
  ID3D11DeviceContext* context = engine ? engine->GetContext() : nullptr;
  // A missing buffer is created with the matrices as its initial data, so this path needs no
  // separate upload.
  if (!irradiance || !irradiance->GetBuffer()) return CreateIrradiance(matrices);
  if (!context) return false;
  // A null box replaces the whole buffer, all 192 bytes; the two pitches have no meaning for a
  // buffer.
  context->UpdateSubresource(irradiance->GetBuffer(), 0, nullptr, matrices, 0, 0);
  return true;
}

// The result tells whether the sky vertices were built, not whether the matrices or the vertex
// buffer reached the GPU. A probe returns before built is touched, so Render leaves at its first
// test.
bool D3D11Environment::Rebuild(Document* document) {
  UpdateHarmonics(document);
  if (node && node->GetClassId() == kProbeClassId) return true;
  built = BuildSkySphere(skyVertices);
  // Without an engine the vertices remain available on the CPU and no vertex buffer is made.
  if (!built || !engine) return built;
  delete sky;
  sky = new (std::nothrow) D3D11VertexBuffer(engine, engine->GetProgram(D3D11Engine::ProgramEnvironment));
  if (sky && sky->Allocate(skyVertices.GetCount())) {
    for (std::int32_t i = 0; i < skyVertices.GetCount(); ++i) sky->AddVertex(&skyVertices[i]);
    DrawCommand all;
    all.count = skyVertices.GetCount();
    sky->AddCommand(all);
    sky->UnlockBuffers();
  }
  return built;
}

void D3D11Environment::Render(const RenderContext& context, std::int32_t backgroundMode) {
  if (!built || !engine) return;
  static constexpr std::int32_t kSchemeBackgrounds[] = {0x2600, 0x2620, 0x2610};
  // The modes count from 1 and the table from 0, so mode 2 takes entry 1, 0x2620. Any value
  // outside 1 to 3 falls back to the resource's own colour.
  const Color color = backgroundMode >= 1 && backgroundMode <= 3
                          ? GetD3D11EngineSettings().GetSchemeColor(kSchemeBackgrounds[backgroundMode - 1])
                          : background;
  engine->WriteConstantVector(GlobalConstantBlock::kDrawColor, static_cast<float>(color.red),
                              static_cast<float>(color.green), static_cast<float>(color.blue),
                              static_cast<float>(color.alpha));
  // The sky's shader turns its sphere with this environment's orientation, which otherwise
  // only material draws write: before any of them, or after one of another environment's, the
  // sphere would be flattened to nothing or turned wrongly.
  WriteOrientation();
  // Has to follow both constant writes above, so that the draw below sees the new colour and
  // orientation.
  engine->UpdateDrawConstants();
  const bool headset = context.viewRecord && context.viewRecord->GetHeadsetPassMode() == 1;
  if (engine->GetShadingMode() == 0 && !headset) return;
  if (!sky) return;
  if (const auto* holder = dynamic_cast<const D3DResourceHolder*>(node)) {
    D3DResourceList* list = FindD3DResources(holder->GetD3DResourceId(D3DResourceHolder::kEnvironmentImage));
    D3DResource* texture = list ? list->FindForEngine(engine->GetEngineId()) : nullptr;
    // The list is searched by engine only, so the kind has to be checked before the cast.
    if (texture && texture->GetKind() == KindTexture) static_cast<D3D11Texture*>(texture)->Bind(1);
  }
  ApplyEnvironmentProgram(engine->GetEnvironmentProgramRecord(), engine->GetCurrentPass());
  sky->Render(context, D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST, 0, false, false);
}

void D3D11Environment::Bind(std::int32_t slot) const {
  ID3D11DeviceContext* context = engine ? engine->GetContext() : nullptr;
  // A null engine gives a null context, so this test also protects WriteOrientation, which uses
  // the engine unchecked.
  if (!context || !irradiance || slot < 0) return;
  ID3D11ShaderResourceView* views[1] = {irradiance->GetShaderResourceView()};
  context->PSSetShaderResources(static_cast<UINT>(slot), 1, views);
  WriteOrientation();
}

void D3D11Environment::WriteOrientation() const {
  // A null node makes the cast null, and the condition below then stops before it asks the node
  // for its class id.
  const Node* environment = dynamic_cast<const Node*>(node);
  const FloatMatrix orientation = environment && node->GetClassId() == kMapClassId
                                      ? FloatMatrix::FromMatrix(environment->GetWorldMatrixInverse())
                                      : FloatMatrix::Identity();
  engine->WriteConstantMatrix(GlobalConstantBlock::kEnvironmentOrientation, orientation);
}

}  // namespace QEL
