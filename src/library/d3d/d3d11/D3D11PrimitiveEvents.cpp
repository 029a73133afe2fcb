/*
 * Turns points, colours and sizes into GPU vertices when an event is made, and replays them when
 * it executes. A constructor asks NewBuffer for a buffer, fills it vertex by vertex and ends with
 * Upload. A buffer that could not be had stays null, which the constructors, Upload and Ready
 * accept, so such an event draws nothing and still returns true. Execute methods that change
 * blend, depth or raster state do it through States on the engine's shared context and set the
 * defaults back by hand. Gizmo and text events hold no buffer and use the engine's meshes, fonts
 * and Direct2D context.
 */
#include "library/d3d/d3d11/D3D11PrimitiveEvents.h"

#include "library/d3d/d3d11/D3D11Gizmo.h"

#include <cmath>
#include <new>

#include "library/d3d/d3d11/D3D11Engine.h"
#include "library/d3d/d3d11/D3D11Font.h"
#include "library/d3d/d3d11/D3D11VertexBuffer.h"
#include "platform/d3d11/D2D1.h"
#include "platform/d3d11/D3D11.h"
#include "platform/d3d11/DWrite.h"

namespace QEL {

namespace {

// Position, then colour: seven 4-byte floats make the 28 bytes asserted below. A new or reordered
// field changes what the shader programs read.
struct ColorVertex {
  float position[3];
  float color[4];
};
static_assert(sizeof(ColorVertex) == 28, "the line, point and polygon programs read 28 bytes a vertex");

// The first texture component carries the dash distance; nine floats make 36 bytes.
struct Line2DVertex {
  float position[3];
  float color[4];
  float texture[2];
};
static_assert(sizeof(Line2DVertex) == 36, "the 2D line program reads 36 bytes a vertex");

// Alpha is a separate argument because some callers replace the colour's own alpha with the
// see-through value or zero.
ColorVertex MakeVertex(double x, double y, double z, const Color& c, float alpha) {
  return ColorVertex{{static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)},
                     {static_cast<float>(c.red), static_cast<float>(c.green), static_cast<float>(c.blue), alpha}};
}

// Read only while an event is being made, so a changed preference reaches just the events made
// afterwards.
bool SeeThroughPreference() { return GetD3D11EngineSettings().IsSeeThrough(); }

// A buffer of the program sized for the counts; null, with nothing held, when it cannot be had.
D3D11VertexBuffer* NewBuffer(D3D11Engine* engine, D3D11Engine::Program program, std::int32_t vertexCount,
                             std::int32_t indexCount = 0) {
  // A null engine ends in null here, so constructors need not test it first; so does a count below
  // one, as from zero segments.
  ShaderProgram* shaders = engine ? engine->GetProgram(program) : nullptr;
  if (!shaders || vertexCount < 1) return nullptr;
  auto* buffer = new (std::nothrow) D3D11VertexBuffer(engine, shaders);
  // Allocate can fail after the object exists. The delete below then drops it, so the caller gets
  // an allocated buffer or null.
  if (buffer && buffer->Allocate(vertexCount, indexCount)) return buffer;
  delete buffer;
  return nullptr;
}

void Upload(D3D11VertexBuffer* buffer) {
  if (buffer) buffer->UnlockBuffers();
}

void Render(D3D11VertexBuffer* buffer, const RenderContext& context, D3D11_PRIMITIVE_TOPOLOGY topology) {
  if (buffer) buffer->Render(context, topology, 0, false, true);
}

// Lives for one Execute. The constructor dereferences the engine, so Ready must have passed first.
// There is no restoring destructor: each user has to set the states back itself.
class States {
 public:
  explicit States(D3D11Engine* engine) : engine(engine), context(engine->GetContext()) {}
  void Blend(D3D11Engine::BlendState state) { context->OMSetBlendState(engine->GetBlendState(state), nullptr, 0xFFFFFFFF); }
  void Depth(D3D11Engine::DepthState state) { context->OMSetDepthStencilState(engine->GetDepthState(state), 0); }
  void Raster(D3D11Engine::RasterState state) { context->RSSetState(engine->GetRasterState(state)); }
  // The event's geometry is in world coordinates.
  void IdentityWorld() {
    // The matrix goes in before the constants are updated, so the next draw uses it. The former
    // matrix is not put back here; an event that depends on one needs it set again.
    engine->SetWorldMatrix(Matrix::Identity());
    engine->UpdateDrawConstants();
  }

 private:
  D3D11Engine* engine;
  ID3D11DeviceContext* context;
};

// Has to come before States is built, which uses the engine and its context unchecked.
bool Ready(D3D11Engine* engine, D3D11VertexBuffer* buffer) { return engine && engine->GetContext() && buffer; }

}  // namespace

D3D11RenderEventLines::D3D11RenderEventLines(D3D11Engine* engine, const Vector* points, const Color* colors,
                                             const Color& color, std::int32_t segments, bool onTop, bool seeThrough)
    : D3DRenderEventLines(onTop, seeThrough && SeeThroughPreference()),
      engine(engine),
      vertices(points ? NewBuffer(engine, D3D11Engine::ProgramLines, 2 * segments) : nullptr) {
  const bool preference = SeeThroughPreference();
  // A null buffer stops the loop before points is read, which also covers null points.
  for (std::int32_t i = 0; vertices && i < 2 * segments; ++i) {
    const Color& c = colors ? colors[i] : color;
    // With the preference on, each vertex gets 0.35 whatever the seeThrough argument was. With it
    // off, per-point colours get 0 and the single colour keeps its own alpha, so 0.8 stays 0.8.
    const float alpha = preference ? kSeeThroughAlpha : colors ? 0.0f : static_cast<float>(color.alpha);
    const ColorVertex v = MakeVertex(points[i].x, points[i].y, points[i].z, c, alpha);
    vertices->AddVertex(&v);
  }
  Upload(vertices);
}

// The event owns the buffer it got from NewBuffer; deleting a null one does nothing.
D3D11RenderEventLines::~D3D11RenderEventLines() { delete vertices; }

bool D3D11RenderEventLines::Execute(RenderContext& context) {
  if (!Ready(engine, vertices) || engine->GetCurrentPass() != D3DEngine::PassColor) return true;
  States states(engine);
  states.IdentityWorld();
  if (IsOnTop()) states.Depth(D3D11Engine::DepthAlways);
  Render(vertices, context, D3D11_PRIMITIVE_TOPOLOGY_LINELIST);
  // The draw above obeys the depth state in force, or ignores depth when on top. This second draw
  // blends the same lines with depth ignored, so stretches hidden behind nearer geometry still
  // show.
  if (IsSeeThrough()) {
    states.Blend(D3D11Engine::BlendSimple);
    states.Depth(D3D11Engine::DepthAlways);
    Render(vertices, context, D3D11_PRIMITIVE_TOPOLOGY_LINELIST);
    states.Blend(D3D11Engine::BlendNone);
  }
  // Needed on both paths, since on-top and see-through each leave DepthAlways set.
  states.Depth(D3D11Engine::DepthDefault);
  return true;
}

D3D11RenderEventLines2D::D3D11RenderEventLines2D(D3D11Engine* engine, const Vector* points, const Color* colors,
                                                 std::int32_t segments, double width, bool dashed)
    : engine(engine),
      vertices(points && colors ? NewBuffer(engine, D3D11Engine::ProgramLines2D, 2 * segments) : nullptr),
      width(width),
      dashed(dashed) {
  for (std::int32_t i = 0; vertices && i < 2 * segments; ++i) {
    double d = 0.0;
    // Distance is measured from the previous point: a segment from (0, 0, 0) to (30, 40, 0) gives
    // its second point sqrt(900 + 1600) = 50. Undashed lines carry 0 throughout.
    if (dashed && i > 0) {
      const double dx = points[i].x - points[i - 1].x, dy = points[i].y - points[i - 1].y,
                   dz = points[i].z - points[i - 1].z;
      d = std::sqrt(dx * dx + dy * dy + dz * dz);
    }
    const Color& c = colors[i];
    // The points' own z counts in the distance above but not in the position, which gets a fixed
    // depth of 0.5.
    const Line2DVertex v = {
        {static_cast<float>(points[i].x), static_cast<float>(points[i].y), 0.5f},
        {static_cast<float>(c.red), static_cast<float>(c.green), static_cast<float>(c.blue), static_cast<float>(c.alpha)},
        {static_cast<float>(d), 0.0f}};
    vertices->AddVertex(&v);
  }
  Upload(vertices);
}

D3D11RenderEventLines2D::~D3D11RenderEventLines2D() { delete vertices; }

bool D3D11RenderEventLines2D::Execute(RenderContext& context) {
  if (!Ready(engine, vertices)) return true;
  States states(engine);
  // The width stays with the engine, which every view shares: left at the strip's, every
  // later view and this view's next frame would draw their world lines, the dense minor grid
  // among them, as wide.
  const double worldWidth = engine->GetLineWidth();
  // Set before IdentityWorld, whose UpdateDrawConstants call must come after both changes.
  engine->SetLineWidth(width);
  states.IdentityWorld();
  states.Blend(D3D11Engine::BlendSimple);
  states.Depth(D3D11Engine::DepthAlways);
  Render(vertices, context, D3D11_PRIMITIVE_TOPOLOGY_LINELIST);
  states.Blend(D3D11Engine::BlendNone);
  states.Depth(D3D11Engine::DepthDefault);
  engine->SetLineWidth(worldWidth);
  return true;
}

D3D11RenderEventArc::D3D11RenderEventArc(D3D11Engine* engine, const Vector& centre, const Vector& axis,
                                         const Vector& start, double radius, double degrees, const Color& color)
    // A filled fan of triangles: the line program's geometry stage takes lines only, so the arc draws
    // through the polygon program, which reads the same 28-byte vertex.
    : engine(engine), vertices(NewBuffer(engine, D3D11Engine::ProgramPolygons, kVertices, kIndices)) {
  if (!vertices) return;
  Matrix step;
  // Dividing by 179 ends the fan exactly on the requested angle: vertex 1 is the rim at k = 0 and
  // vertex 180, the last one indexed, the rim at k = 179. For 90 degrees a step is about 0.503.
  step.SetRotationAxis(axis, degrees / 179.0);
  const float alpha = static_cast<float>(color.alpha);
  const ColorVertex middle = MakeVertex(centre.x, centre.y, centre.z, color, alpha);
  vertices->AddVertex(&middle);
  // An offset from the centre, not a point: the rotation is about the origin, and the centre is
  // added only when a rim vertex is made.
  Vector v{radius * start.x, radius * start.y, radius * start.z, start.w};
  for (std::int32_t k = 0; k <= 180; ++k) {
    const ColorVertex rim = MakeVertex(centre.x + v.x, centre.y + v.y, centre.z + v.z, color, alpha);
    vertices->AddVertex(&rim);
    // The product needs its own vector, because each row reads all the old components of v.
    Vector turned;
    turned.x = step.m[0][0] * v.x + step.m[0][1] * v.y + step.m[0][2] * v.z + step.m[0][3] * v.w;
    turned.y = step.m[1][0] * v.x + step.m[1][1] * v.y + step.m[1][2] * v.z + step.m[1][3] * v.w;
    turned.z = step.m[2][0] * v.x + step.m[2][1] * v.y + step.m[2][2] * v.z + step.m[2][3] * v.w;
    turned.w = step.m[3][0] * v.x + step.m[3][1] * v.y + step.m[3][2] * v.z + step.m[3][3] * v.w;
    v = turned;
  }
  // Vertex 0 is the centre and rim point k is vertex k + 1. The first triangle (0, 0, 1) has no
  // area, the last is (0, 179, 180); 180 triangles of 3 indices fill the 540 of kIndices.
  for (std::uint32_t i = 0; i < 180; ++i) {
    vertices->AddIndex(0);
    vertices->AddIndex(i);
    vertices->AddIndex(i + 1);
  }
  Upload(vertices);
}

D3D11RenderEventArc::~D3D11RenderEventArc() { delete vertices; }

bool D3D11RenderEventArc::Execute(RenderContext& context) {
  if (!Ready(engine, vertices)) return true;
  States states(engine);
  states.IdentityWorld();
  // The fan's winding follows the axis and the sign of the angle, so culling could remove it.
  states.Raster(D3D11Engine::RasterNoCull);
  states.Blend(D3D11Engine::BlendSimple);
  states.Depth(D3D11Engine::DepthAlways);
  Render(vertices, context, D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
  states.Raster(D3D11Engine::RasterDefault);
  states.Blend(D3D11Engine::BlendNone);
  states.Depth(D3D11Engine::DepthDefault);
  return true;
}

bool D3D11RenderEventGizmo::Execute(RenderContext& context) {
  // A missing gizmo counts as success. Otherwise Draw's own result is returned, unlike the other
  // Execute methods here, which return true in all cases.
  D3D11Gizmo* gizmo = engine ? engine->GetGizmo(GetGizmoType()) : nullptr;
  if (!gizmo) return true;
  return gizmo->Draw(context, GetWorldMatrix(), GetColor(), IsSeeThrough());
}

D3D11RenderEventPoints::D3D11RenderEventPoints(D3D11Engine* engine, const Vector* points, std::int32_t count,
                                               const Color& color, double size)
    : D3DRenderEventPoints(size),
      engine(engine),
      vertices(points ? NewBuffer(engine, D3D11Engine::ProgramPoints, count) : nullptr) {
  for (std::int32_t i = 0; vertices && i < count; ++i) {
    const ColorVertex v = MakeVertex(points[i].x, points[i].y, points[i].z, color, static_cast<float>(color.alpha));
    vertices->AddVertex(&v);
  }
  Upload(vertices);
}

D3D11RenderEventPoints::~D3D11RenderEventPoints() { delete vertices; }

bool D3D11RenderEventPoints::Execute(RenderContext& context) {
  if (!Ready(engine, vertices)) return true;
  // The size must be set before the constants are updated. World matrix, blend and depth are left
  // as earlier events set them.
  engine->SetPointSize(GetSize());
  engine->UpdateDrawConstants();
  Render(vertices, context, D3D11_PRIMITIVE_TOPOLOGY_POINTLIST);
  return true;
}

D3D11RenderEventPoly::D3D11RenderEventPoly(D3D11Engine* engine, const Vector* corners, const Color& color, bool quad,
                                           bool second, bool seeThrough)
    : D3DRenderEventPoly(quad, second, seeThrough && SeeThroughPreference()),
      engine(engine),
      vertices(corners ? NewBuffer(engine, D3D11Engine::ProgramPolygons, quad ? 6 : 3) : nullptr) {
  const float alpha = SeeThroughPreference() ? kSeeThroughAlpha : static_cast<float>(color.alpha);
  static const int kTriangle[3] = {0, 1, 2};
  static const int kQuad[6] = {0, 1, 2, 2, 3, 0};
  const int* order = quad ? kQuad : kTriangle;
  for (std::int32_t i = 0; vertices && i < (quad ? 6 : 3); ++i) {
    // No index buffer is used, so a quad repeats corners 0 and 2 and takes 6 vertices for its two
    // triangles.
    const Vector& p = corners[order[i]];
    const ColorVertex v = MakeVertex(p.x, p.y, p.z, color, alpha);
    vertices->AddVertex(&v);
  }
  Upload(vertices);
}

D3D11RenderEventPoly::~D3D11RenderEventPoly() { delete vertices; }

bool D3D11RenderEventPoly::Execute(RenderContext& context) {
  if (!Ready(engine, vertices)) return true;
  States states(engine);
  states.IdentityWorld();
  states.Raster(D3D11Engine::RasterNoCull);
  // The blended, depth-ignoring draw comes first; the depth-tested one then covers it where the
  // polygon is visible, leaving the faint version where it is hidden.
  if (IsSeeThrough()) {
    states.Blend(D3D11Engine::BlendSimple);
    states.Depth(D3D11Engine::DepthAlways);
    Render(vertices, context, D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
  }
  states.Blend(D3D11Engine::BlendNone);
  states.Depth(D3D11Engine::DepthDefault);
  Render(vertices, context, D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
  states.Raster(D3D11Engine::RasterDefault);
  return true;
}

bool D3D11RenderEventText::Execute(RenderContext&) {
  D3D11Font* style = font == 0 ? engine->GetViewFont() : font == 1 ? engine->GetConsoleFont() : nullptr;
  ID2D1DeviceContext* d2d = engine ? engine->GetD2DContext() : nullptr;
  IDWriteFactory* factory = engine ? engine->GetDWriteFactory() : nullptr;
  if (!style || !style->GetTextFormat() || !style->GetBrush() || !d2d || !factory) return true;
  IDWriteTextLayout* layout = nullptr;
  const float maxWidth = static_cast<float>(rectangle.right - rectangle.left);
  const float maxHeight = static_cast<float>(rectangle.bottom - rectangle.top);
  if (FAILED(factory->CreateTextLayout(text.GetText(), static_cast<UINT>(text.GetLength()), style->GetTextFormat(),
                                       maxWidth, maxHeight, &layout)))
    return true;
  ID2D1DrawingStateBlock* saved = engine->GetDrawingStateBlock();
  // Saved before the transform is replaced, so the identity set below does not outlast this event
  // when a state block is available.
  if (saved) d2d->SaveDrawingState(saved);
  d2d->BeginDraw();
  const D2D1_MATRIX_3X2_F identity = {1, 0, 0, 1, 0, 0};
  d2d->SetTransform(&identity);
  d2d->DrawTextLayout(D2D1_POINT_2F{static_cast<float>(rectangle.left), static_cast<float>(rectangle.top)}, layout,
                      style->GetBrush(), D2D1_DRAW_TEXT_OPTIONS_NONE);
  d2d->EndDraw(nullptr, nullptr);
  if (saved) d2d->RestoreDrawingState(saved);
  // CreateTextLayout handed over a reference, which is given up here on the only path that
  // obtained a layout.
  layout->Release();
  return true;
}

}  // namespace QEL
