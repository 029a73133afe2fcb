/*
 * Turns curve data into coloured line and point vertex buffers and draws them, for a curve node as
 * displayed and for the overlay shown while editing. Both classes work in the same steps: Rebuild
 * clears ready, counts the vertices each buffer needs, allocates the buffers, walks the same
 * fragments again to fill them, uploads them and sets ready last. Draw does nothing until ready is
 * set, so a rebuild has to come first. Allocation failures are tolerated: a buffer that could not
 * be made stays null and the helpers that fill, upload and draw skip it.
 */
#include "library/d3d/d3d11/D3D11Curve.h"

#include <new>

#include "library/d3d/d3d11/D3D11Engine.h"
#include "library/d3d/d3d11/D3D11VertexBuffer.h"
#include "library/d3d/d3d11/D3DView.h"
#include "library/data/ClassLibrary.h"
#include "library/data/DataContainer.h"
#include "library/data/DocumentInterface.h"
#include "library/geometry/CustomDataCurve.h"
#include "library/nodes/Node.h"
#include "library/shading/Material.h"
#include "platform/d3d11/D3D11.h"

namespace QEL {

namespace {

// The node colour is read from the kNodeLevel attribute group; the curve data and the display
// switches come from kCurveLevel.
constexpr std::int32_t kNodeLevel = 0x100;
constexpr std::int32_t kCurveLevel = 0x200;
constexpr std::int32_t kCurveId = 0x3010;
constexpr std::int32_t kUseNodeColorId = 0x3300;
constexpr std::int32_t kShowDirectionId = 0x3310;
constexpr std::int32_t kShowPointsId = 0x3320;
constexpr std::int32_t kTangentWhiskersId = 0x3330;
constexpr std::int32_t kNormalWhiskersId = 0x3340;
constexpr double kWhiskerScale = 1.5;
constexpr Color kTangentColor{0.1, 0.9, 0.3, 1.0};
constexpr Color kNormalColor{0.1, 0.3, 0.9, 1.0};

// Narrows doubles to the float layout of CurveVertex and drops w, which the vertex has no room
// for.
CurveVertex MakeVertex(const Vector& p, const Color& c) {
  return {{static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)},
          {static_cast<float>(c.red), static_cast<float>(c.green), static_cast<float>(c.blue),
           static_cast<float>(c.alpha)}};
}

// The result keeps w of p, so a moved position stays a position whatever w the direction has.
Vector Along(const Vector& p, const Vector& d, double s) { return {p.x + d.x * s, p.y + d.y * s, p.z + d.z * s, p.w}; }
Vector Plus(const Vector& p, const Vector& d) { return {p.x + d.x, p.y + d.y, p.z + d.z, p.w}; }

// Count is in vertices, not primitives, and has to cover what the filling pass adds later. Returns
// null when memory runs out; with a null engine the buffer is made without a program.
D3D11VertexBuffer* MakeBuffer(D3D11Engine* engine, D3D11Engine::Program program, std::int32_t count) {
  D3D11VertexBuffer* buffer =
      new (std::nothrow) D3D11VertexBuffer(engine, engine ? engine->GetProgram(program) : nullptr);
  if (buffer) buffer->Allocate(count);
  return buffer;
}

void Add(D3D11VertexBuffer* buffer, const Vector& p, const Color& c) {
  if (!buffer) return;
  const CurveVertex v = MakeVertex(p, c);
  buffer->AddVertex(&v);
}

void Upload(D3D11VertexBuffer* buffer) {
  if (buffer) buffer->UnlockBuffers();
}

void DrawBuffer(D3D11VertexBuffer* buffer, const RenderContext& context, D3D11_PRIMITIVE_TOPOLOGY topology) {
  if (buffer) buffer->Render(context, topology, 0, false, true);
}

// The engine must not be null here; both Draw methods test it first. The size holds for the draws
// that follow until it is set again.
void SetPointSize(D3D11Engine* engine, double size) {
  engine->SetPointSize(size);
  engine->UpdateDrawConstants();
}

Color Scheme(std::int32_t key) { return GetD3D11EngineSettings().GetSchemeColor(key); }

// From a to b by w on red, green and blue, with the alpha of a.
Color Ramp(const Color& a, const Color& b, double w) {
  // For example, red 0.2 to 0.6 at w 0.25 gives 0.75 * 0.2 + 0.25 * 0.6 = 0.3. The weight is not
  // clamped, so values outside 0 to 1 extrapolate.
  return {(1 - w) * a.red + w * b.red, (1 - w) * a.green + w * b.green, (1 - w) * a.blue + w * b.blue, a.alpha};
}

}  // namespace

// A null engine is accepted and registers the resource under engine id -1.
D3D11Curve::D3D11Curve(D3D11Engine* engine, Node* node)
    : D3D11Resource(engine, KindCurve, engine ? engine->GetEngineId() : -1), node(node) {}

D3D11Curve::~D3D11Curve() { ReleaseBuffers(); }

void D3D11Curve::ReleaseBuffers() {
  DeleteVertexBuffers(buffers, BufferCount);
}

// Reads the switches from the node's attributes and hands over to Build. The document argument is
// ignored in favour of the node's own. A node without curve data is no failure: ready stays false
// and Draw shows nothing.
bool D3D11Curve::Rebuild(Document*) {
  ready = false;
  DataContainer* attributes = node ? node->GetAttributeGroup(kCurveLevel) : nullptr;
  CustomData* data = attributes ? attributes->GetCustomData(kCurveId) : nullptr;
  // The class id is checked because the data is cast statically to CustomDataCurve below.
  if (!data || data->GetClassId() != CustomDataCurve::kClassId) return true;
  Options options;
  options.useNodeColor = attributes->GetBool(kUseNodeColorId);
  options.showDirection = attributes->GetBool(kShowDirectionId);
  options.showPoints = attributes->GetBool(kShowPointsId);
  options.tangentWhiskers = attributes->GetBool(kTangentWhiskersId);
  options.normalWhiskers = attributes->GetBool(kNormalWhiskersId);
  DataContainer* level1 = node->GetAttributeGroup(kNodeLevel);
  options.nodeColor = level1 ? level1->GetColor(Node::kColorId) : Color{};
  options.displaySize = GetD3D11EngineSettings().GetGeometryDisplaySize();
  Build(*static_cast<CustomDataCurve*>(data), options, node->GetDocument());
  return true;
}

// The first pass colours the fragments and counts vertices, the second fills the buffers. The two
// must agree on which samples produce vertices, since the buffers are sized from the counts.
void D3D11Curve::Build(CustomDataCurve& curve, const Options& options, Document* document) {
  ready = false;
  CurveFragmentList& fragments = curve.GetFragments();
  // An empty curve leaves here before the old buffers are released; they stay held, but ready is
  // already false, so they are not drawn.
  if (fragments.GetCount() == 0) return;
  ReleaseBuffers();
  ClassLibrary* library = document ? document->GetClassLibrary() : nullptr;
  std::int32_t samples = 0, lines = 0;
  for (std::int32_t f = 0; f < fragments.GetCount(); ++f) {
    CurveFragment& fragment = *fragments[f];
    // Without a document there is no library to search, and the fragment is marked as having no
    // material colour.
    Material* material = library ? Material::FromObject(library->FindObject(fragment.material)) : nullptr;
    fragment.hasMaterialColor = material != nullptr;
    fragment.materialColor = material ? material->GetBaseColor(0.0) : Color{};
    fragment.color = options.nodeColor;
    const std::int32_t count = fragment.samples.GetCount();
    samples += count;
    // A line list takes two vertices per segment: 5 samples make 4 segments and 8 vertices. The
    // test keeps an empty fragment from adding -2.
    if (count >= 2) lines += 2 * count - 2;
  }
  // Sample points take the curve-edit vertex program: the same vertex, widened as points.
  D3D11VertexBuffer* points =
      MakeBuffer(engine, D3D11Engine::ProgramCurveEditVertices, options.showPoints ? samples : 0);
  D3D11VertexBuffer* segments = MakeBuffer(engine, D3D11Engine::ProgramCurve, lines);
  // Each whisker is one line, so two vertices per sample; a whisker kind that is switched off gets
  // a buffer of zero vertices.
  D3D11VertexBuffer* tangents = MakeBuffer(engine, D3D11Engine::ProgramCurve, options.tangentWhiskers ? 2 * samples : 0);
  D3D11VertexBuffer* normals = MakeBuffer(engine, D3D11Engine::ProgramCurve, options.normalWhiskers ? 2 * samples : 0);
  const double whisker = kWhiskerScale * options.displaySize;
  for (std::int32_t f = 0; f < fragments.GetCount(); ++f) {
    const CurveFragment& fragment = *fragments[f];
    const std::int32_t count = fragment.samples.GetCount();
    for (std::int32_t j = 0; j < count; ++j) {
      const CurvePoint& sample = fragment.samples[j];
      const Color color = fragment.GetSampleColor(options.useNodeColor, options.showDirection, j);
      if (options.showPoints) Add(points, sample.position, color);
      // Each segment stores both of its ends, so inner samples appear twice. The last sample of a
      // fragment starts no segment, which also keeps fragments unconnected.
      if (j + 1 < count) {
        Add(segments, sample.position, color);
        Add(segments, fragment.samples[j + 1].position,
            fragment.GetSampleColor(options.useNodeColor, options.showDirection, j + 1));
      }
      if (options.tangentWhiskers) {
        Add(tangents, sample.position, kTangentColor);
        Add(tangents, Along(sample.position, sample.tangent, whisker), kTangentColor);
      }
      if (options.normalWhiskers) {
        Add(normals, sample.position, kNormalColor);
        Add(normals, Along(sample.position, sample.normal, whisker), kNormalColor);
      }
    }
  }
  buffers[BufferSamples] = points;
  buffers[BufferLines] = segments;
  buffers[BufferTangents] = tangents;
  buffers[BufferNormals] = normals;
  // Upload comes after the last Add, and ready is set only once each buffer has been through it.
  for (D3D11VertexBuffer* buffer : buffers) Upload(buffer);
  ready = true;
}

bool D3D11Curve::Draw(const RenderContext& context) {
  if (!ready || !engine) return true;
  SetPointSize(engine, 4.0);
  DrawBuffer(buffers[BufferSamples], context, D3D11_PRIMITIVE_TOPOLOGY_POINTLIST);
  DrawBuffer(buffers[BufferLines], context, D3D11_PRIMITIVE_TOPOLOGY_LINELIST);
  DrawBuffer(buffers[BufferTangents], context, D3D11_PRIMITIVE_TOPOLOGY_LINELIST);
  DrawBuffer(buffers[BufferNormals], context, D3D11_PRIMITIVE_TOPOLOGY_LINELIST);
  return true;
}

// The curve is borrowed: the destructor frees only the buffers, and Rebuild reads through this
// pointer, so the curve has to outlive the overlay or be null.
D3D11CurveEdit::D3D11CurveEdit(D3D11Engine* engine, CustomDataCurve* curve)
    : D3D11Resource(engine, KindCurveEdit, engine ? engine->GetEngineId() : -1), curve(curve) {}

D3D11CurveEdit::~D3D11CurveEdit() { ReleaseBuffers(); }

void D3D11CurveEdit::ReleaseBuffers() {
  DeleteVertexBuffers(buffers, BufferCount);
}

// Counts the shown elements, then fills six buffers using the same flag tests. A null or empty
// curve leaves ready false and still reports success.
bool D3D11CurveEdit::Rebuild(Document*) {
  ready = false;
  if (!curve || curve->GetFragments().GetCount() == 0) return true;
  const CurveFragmentList& fragments = curve->GetFragments();
  // The scheme colours are baked into the vertices, so a changed scheme shows only after the next
  // rebuild.
  const Color point = Scheme(0x8100), pointSelected = Scheme(0x8200);
  const Color polygon = Scheme(0x8110), polygonSelected = Scheme(0x8210);
  const Color curveStart = Scheme(0x8120), curveEnd = Scheme(0x8130);
  const Color selectedStart = Scheme(0x8220), selectedEnd = Scheme(0x8230);
  const Color handle = Scheme(0x8140), handleHot = Scheme(0x8240);
  ReleaseBuffers();
  std::int32_t points = 0, handles = 0, spans = 0, lines = 0, samples = 0;
  for (std::int32_t f = 0; f < fragments.GetCount(); ++f) {
    const CurveFragment& fragment = *fragments[f];
    for (std::int32_t i = 0; i < fragment.points.GetCount(); ++i) {
      if (fragment.points[i].flags & kPointShown) ++points;
      if (fragment.points[i].flags & kPointHandles) ++handles;
    }
    for (std::int32_t s = 0; s < fragment.spans.GetCount(); ++s) {
      if (fragment.spans[s].flags & kSpanShown) ++spans;
    }
    const std::int32_t count = fragment.samples.GetCount();
    samples += count;
    if (count >= 2) lines += 2 * count - 2;
  }
  D3D11VertexBuffer* controlPoints = MakeBuffer(engine, D3D11Engine::ProgramCurveEditVertices, points);
  // A point with handles has two lines and two end points: 3 such points need 12 line vertices and
  // 6 end vertices.
  D3D11VertexBuffer* handleLines = MakeBuffer(engine, D3D11Engine::ProgramCurveEditEdges, 4 * handles);
  D3D11VertexBuffer* handleEnds = MakeBuffer(engine, D3D11Engine::ProgramCurveEditVertices, 2 * handles);
  D3D11VertexBuffer* polygonLines = MakeBuffer(engine, D3D11Engine::ProgramCurveEditEdges, 2 * spans);
  D3D11VertexBuffer* curveLines = MakeBuffer(engine, D3D11Engine::ProgramCurveEditEdges, lines);
  D3D11VertexBuffer* curveSamples = MakeBuffer(engine, D3D11Engine::ProgramCurveEditVertices, samples);
  for (std::int32_t f = 0; f < fragments.GetCount(); ++f) {
    const CurveFragment& fragment = *fragments[f];
    const bool weights = fragment.flags & kFragmentWeights;
    const std::int32_t pointCount = fragment.points.GetCount();
    for (std::int32_t i = 0; i < pointCount; ++i) {
      const CurveControlPoint& p = fragment.points[i];
      if (p.flags & kPointShown) {
        // With fragment weights the colour blends by the point's selection weight; without them
        // the selected flag picks one of the two colours.
        const Color c = weights ? Ramp(point, pointSelected, p.selectionWeight)
                                : (p.flags & kPointSelected ? pointSelected : point);
        Add(controlPoints, p.position, c);
      }
      if (p.flags & kPointHandles) {
        const Color in = p.flags & kPointInHot ? handleHot : handle;
        const Color out = p.flags & kPointOutHot ? handleHot : handle;
        // Tangents are offsets from the control point: a point at x 1 with an in tangent of x -0.5
        // has its handle end at x 0.5.
        const Vector inEnd = Plus(p.position, p.inTangent), outEnd = Plus(p.position, p.outTangent);
        Add(handleLines, p.position, in);
        Add(handleLines, inEnd, in);
        Add(handleLines, p.position, out);
        Add(handleLines, outEnd, out);
        Add(handleEnds, inEnd, in);
        Add(handleEnds, outEnd, out);
      }
    }
    // The pointCount test guards the modulo below against dividing by zero.
    for (std::int32_t s = 0; pointCount > 0 && s < fragment.spans.GetCount(); ++s) {
      const CurveSpan& span = fragment.spans[s];
      if (!(span.flags & kSpanShown)) continue;
      for (const std::int32_t index : {span.from, span.to}) {
        // Wraps an index past either end, as a closed polygon needs: with 4 points, 4 becomes 0,
        // and -1 becomes (-1 + 4) % 4 = 3. The added pointCount is needed because % keeps the sign
        // in C++.
        const CurveControlPoint& p = fragment.points[((index % pointCount) + pointCount) % pointCount];
        // Weights are taken per end, so a span can fade from one colour to the other; the selected
        // flag colours both ends alike.
        const Color c = weights ? Ramp(polygon, polygonSelected, p.selectionWeight)
                                : (span.flags & kSpanSelected ? polygonSelected : polygon);
        Add(polygonLines, p.position, c);
      }
    }
    const bool selected = fragment.flags & kFragmentSelected;
    const Color& start = selected ? selectedStart : curveStart;
    const Color& end = selected ? selectedEnd : curveEnd;
    const std::int32_t count = fragment.samples.GetCount();
    for (std::int32_t j = 0; j < count; ++j) {
      const CurvePoint& sample = fragment.samples[j];
      // The curve is shaded along its length: parameter 0 gives the start colour and 1 the end
      // colour.
      const Color c = Ramp(start, end, sample.parameter);
      if (j + 1 < count) {
        Add(curveLines, sample.position, c);
        Add(curveLines, fragment.samples[j + 1].position, Ramp(start, end, fragment.samples[j + 1].parameter));
      }
      Add(curveSamples, sample.position, c);
    }
  }
  buffers[BufferControlPoints] = controlPoints;
  buffers[BufferHandleLines] = handleLines;
  buffers[BufferHandleEnds] = handleEnds;
  buffers[BufferPolygon] = polygonLines;
  buffers[BufferCurveLines] = curveLines;
  buffers[BufferCurveSamples] = curveSamples;
  for (D3D11VertexBuffer* buffer : buffers) Upload(buffer);
  ready = true;
  return true;
}

// The point size is engine state, so it is set anew before each group: 3 for curve samples, 6 for
// handle ends and 8 for control points, which are drawn last.
bool D3D11CurveEdit::Draw(const RenderContext& context) {
  if (!ready || !engine) return true;
  SetPointSize(engine, 3.0);
  DrawBuffer(buffers[BufferCurveLines], context, D3D11_PRIMITIVE_TOPOLOGY_LINELIST);
  DrawBuffer(buffers[BufferCurveSamples], context, D3D11_PRIMITIVE_TOPOLOGY_POINTLIST);
  DrawBuffer(buffers[BufferPolygon], context, D3D11_PRIMITIVE_TOPOLOGY_LINELIST);
  SetPointSize(engine, 6.0);
  DrawBuffer(buffers[BufferHandleLines], context, D3D11_PRIMITIVE_TOPOLOGY_LINELIST);
  DrawBuffer(buffers[BufferHandleEnds], context, D3D11_PRIMITIVE_TOPOLOGY_POINTLIST);
  SetPointSize(engine, 8.0);
  DrawBuffer(buffers[BufferControlPoints], context, D3D11_PRIMITIVE_TOPOLOGY_POINTLIST);
  return true;
}

}  // namespace QEL
