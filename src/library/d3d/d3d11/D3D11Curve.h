#pragma once
// The GPU forms of curves: D3D11Curve draws a curve node's tessellated fragments as coloured
// lines with optional sample points and tangent and normal whiskers; D3D11CurveEdit draws the
// editing overlay of a curve (control points, tangent handles, control polygon and the curve),
// coloured by selection and weight. Every vertex carries its own colour.
#include <cstdint>

#include "library/core/Color.h"
#include "library/d3d/d3d11/D3DResource.h"

namespace QEL {

class CustomDataCurve;
class D3D11VertexBuffer;
class Node;
struct RenderContext;

// The 28-byte vertex of the curve programs.
struct CurveVertex {
  float position[3];
  float color[4];
};

class D3D11Curve : public D3D11Resource {
 public:
  enum Buffer : std::int32_t { BufferSamples, BufferLines, BufferTangents, BufferNormals, BufferCount };

  struct Options {
    bool useNodeColor = false;
    bool showDirection = false;
    bool showPoints = false;
    bool tangentWhiskers = false;
    bool normalWhiskers = false;
    Color nodeColor{1, 1, 1, 1};
    double displaySize = 0.1;
  };

  D3D11Curve(D3D11Engine* engine, Node* node);
  ~D3D11Curve() override;

  // From the owning node's curve and attributes. Always true.
  bool Rebuild(Document* document) override;
  // Fragment materials are looked up in the document (null: none found); each fragment keeps
  // the material colour and the node colour its samples are coloured with.
  void Build(CustomDataCurve& curve, const Options& options, Document* document);
  // Always true.
  bool Draw(const RenderContext& context);
  void ReleaseBuffers();

  bool IsReady() const { return ready; }
  D3D11VertexBuffer* GetBuffer(Buffer buffer) const { return buffers[buffer]; }

 private:
  Node* node;
  D3D11VertexBuffer* buffers[BufferCount] = {};
  bool ready = false;
};

class D3D11CurveEdit : public D3D11Resource {
 public:
  enum Buffer : std::int32_t {
    BufferControlPoints,
    BufferHandleLines,
    BufferHandleEnds,
    BufferPolygon,
    BufferCurveLines,
    BufferCurveSamples,
    BufferCount,
  };

  // Bits of the curve's elements set by the editable curve.
  static constexpr std::int32_t kPointShown = 0x100;
  static constexpr std::int32_t kPointHandles = 0x200;
  static constexpr std::int32_t kPointSelected = 0x400;
  static constexpr std::int32_t kPointInHot = 0x1000;
  static constexpr std::int32_t kPointOutHot = 0x2000;
  static constexpr std::int32_t kSpanShown = 0x100;
  static constexpr std::int32_t kSpanSelected = 0x400;
  static constexpr std::int32_t kFragmentSelected = 0x400;
  static constexpr std::int32_t kFragmentWeights = 0x800;

  D3D11CurveEdit(D3D11Engine* engine, CustomDataCurve* curve);
  ~D3D11CurveEdit() override;

  // Always true; the document is not used.
  bool Rebuild(Document* document) override;
  // Always true.
  bool Draw(const RenderContext& context);
  void ReleaseBuffers();

  bool IsReady() const { return ready; }
  D3D11VertexBuffer* GetBuffer(Buffer buffer) const { return buffers[buffer]; }

 private:
  CustomDataCurve* curve;
  D3D11VertexBuffer* buffers[BufferCount] = {};
  bool ready = false;
};

}  // namespace QEL
