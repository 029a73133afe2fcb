#pragma once
// The render events that carry their own geometry: 3D lines, 2D overlay lines in pixels,
// filled arcs, points, triangles and quads, gizmo meshes and text. Each builds and uploads
// its vertex buffer once, when it is made, and draws it with fixed engine states.
#include <cstdint>

#include "library/core/Rect.h"
#include "library/core/String.h"
#include "library/d3d/d3d11/D3DRenderEventKinds.h"

namespace QEL {

class D3D11Engine;
class D3D11VertexBuffer;

// The see-through alpha of symbols drawn through the scene.
constexpr float kSeeThroughAlpha = 0.35f;

class D3D11RenderEventLines : public D3DRenderEventLines, public D3D11RenderEvent {
 public:
  // Points 2k and 2k + 1 make segment k; colours, when given, one per point, else the one
  // colour. With the see-through preference the alpha becomes 0.35, without it the flag is
  // cleared.
  D3D11RenderEventLines(D3D11Engine* engine, const Vector* points, const Color* colors, const Color& color,
                        std::int32_t segments, bool onTop, bool seeThrough);
  ~D3D11RenderEventLines() override;
  // Only in the colour pass.
  bool Execute(RenderContext& context) override;

 private:
  D3D11Engine* engine;
  D3D11VertexBuffer* vertices;
};

class D3D11RenderEventLines2D : public D3DRenderEvent, public D3D11RenderEvent {
 public:
  // Dashed lines carry the distance from each segment's start as their texture coordinate.
  D3D11RenderEventLines2D(D3D11Engine* engine, const Vector* points, const Color* colors, std::int32_t segments,
                          double width, bool dashed);
  ~D3D11RenderEventLines2D() override;
  std::int32_t GetKind() const override { return KindLines2D; }
  bool Execute(RenderContext& context) override;
  double GetWidth() const { return width; }
  bool IsDashed() const { return dashed; }

 private:
  D3D11Engine* engine;
  D3D11VertexBuffer* vertices;
  double width;
  bool dashed;
};

class D3D11RenderEventArc : public D3DRenderEvent, public D3D11RenderEvent {
 public:
  static constexpr std::int32_t kVertices = 182;
  static constexpr std::int32_t kIndices = 540;

  // A filled fan about the centre from the start direction (scaled by the radius) over the
  // angle in degrees, turned about the axis in 179 steps.
  D3D11RenderEventArc(D3D11Engine* engine, const Vector& centre, const Vector& axis, const Vector& start,
                      double radius, double degrees, const Color& color);
  ~D3D11RenderEventArc() override;
  std::int32_t GetKind() const override { return KindArc; }
  bool Execute(RenderContext& context) override;

 private:
  D3D11Engine* engine;
  D3D11VertexBuffer* vertices;
};

// Drawn in the world space of the matrix current when they execute.
class D3D11RenderEventPoints : public D3DRenderEventPoints, public D3D11RenderEvent {
 public:
  D3D11RenderEventPoints(D3D11Engine* engine, const Vector* points, std::int32_t count, const Color& color,
                         double size);
  ~D3D11RenderEventPoints() override;
  bool Execute(RenderContext& context) override;

 private:
  D3D11Engine* engine;
  D3D11VertexBuffer* vertices;
};

class D3D11RenderEventPoly : public D3DRenderEventPoly, public D3D11RenderEvent {
 public:
  // Corners 0, 1, 2 and for a quad also 2, 3, 0.
  D3D11RenderEventPoly(D3D11Engine* engine, const Vector* corners, const Color& color, bool quad, bool second,
                       bool seeThrough);
  ~D3D11RenderEventPoly() override;
  bool Execute(RenderContext& context) override;

 private:
  D3D11Engine* engine;
  D3D11VertexBuffer* vertices;
};

class D3D11RenderEventGizmo : public D3DRenderEventGizmo, public D3D11RenderEvent {
 public:
  D3D11RenderEventGizmo(D3D11Engine* engine, std::int32_t type, const Vector& at, const Vector& second,
                        const Matrix& orientation, const Color& color, bool seeThrough)
      : D3DRenderEventGizmo(type, at, second, orientation, color, seeThrough), engine(engine) {}
  D3D11Engine* GetEngine() const { return engine; }
  // The engine's mesh of the type at the world matrix; a type without a mesh draws nothing.
  bool Execute(RenderContext& context) override;

 private:
  D3D11Engine* engine;
};

class D3D11RenderEventText : public D3DRenderEvent, public D3D11RenderEvent {
 public:
  // Font 0 the engine's view font, 1 its console font; any other draws nothing.
  D3D11RenderEventText(D3D11Engine* engine, std::int32_t font, const String& text, const RectInt& rectangle)
      : engine(engine), font(font), text(text), rectangle(rectangle) {}
  std::int32_t GetKind() const override { return KindText; }
  // Lays the text out in the rectangle and draws it on the engine's Direct2D target.
  bool Execute(RenderContext& context) override;
  std::int32_t GetFont() const { return font; }
  const String& GetText() const { return text; }
  const RectInt& GetRectangle() const { return rectangle; }

 private:
  D3D11Engine* engine;
  std::int32_t font;
  String text;
  RectInt rectangle;
};

}  // namespace QEL
