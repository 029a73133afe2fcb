// The default text surface of 2,000 characters of the default face, the whole build (both
// caps, walls, weld and the finishing sequence), against triangulating the same flattened
// contours, front caps only, with direct calls of the GLU tessellator that collect the same
// triangles (text_ratio). The flattening of the baseline's contours is not timed. finish_ms
// is the finishing sequence (edges, hard edges, normals) run again over a copy of the result,
// for its share of the build.
#include <benchmark/benchmark.h>

#include <GL/glu.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "BenchDocument.h"
#include "library/geometry/CustomDataSurfacePoly.h"
#include "library/image/fonts/FontLibrary.h"
#include "library/image/fonts/GlyphOutline.h"
#include "library/nodes/curves/GlyphLayout.h"
#include "library/nodes/generators/NodeSurfacePolyText.h"

namespace {

using namespace QEL;

// Sets up one text node and one GLU tessellator, then in each iteration times the node's build,
// the finishing steps on a clone and the direct triangulation. LongText supplies the string for
// both sides, and FlattenedText turns it into contours before timing starts. TriangulateDirectly
// feeds these to GLU, whose callbacks gather vertex numbers in a Collected record. The program
// object must have its fonts and document set before the node is created.
constexpr std::int32_t kCharacters = 2000;

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void RegisterClasses() {
  RegisterSurfaceBaseClasses();
  RegisterClass(u"NodeSurfacePolyText", u"Poly Text", NodeSurfacePolyText::kClassId, 0x1237, NodeSurfacePolyText::New,
                NodeSurfacePolyText::RegisterTemplate);
}

String LongText() {
  const String sentence = u"The quick brown fox jumps over the lazy dog. ";
  // Each character is picked by the current length modulo the sentence length. The sentence has 45
  // characters, so the text is 44 whole copies plus the first 20 characters of another.
  String text;
  while (text.GetLength() < kCharacters) text.AppendChar(sentence[text.GetLength() % sentence.GetLength()]);
  return text;
}

// The flattened contours of one glyph as the tessellator takes them.
struct GlyphContours {
  // Each inner vector is a flat run of x, y, z triples, because gluTessVertex reads three doubles
  // from the address it is given.
  std::vector<std::vector<GLdouble>> contours;
};

std::vector<GlyphContours> FlattenedText(const String& text) {
  std::vector<GlyphContours> glyphs;
  GlyphLayout layout(u"Times New Roman", false, false);
  layout.Start(text, 0.05);
  const GlyphOutline* glyph = nullptr;
  double pen = 0.0, scale = 0.0;
  std::vector<NodeSurfacePolyText::FlatContour> flat;
  while (layout.Next(glyph, pen, scale)) {
    NodeSurfacePolyText::FlattenGlyph(*glyph, 0.0, 1.0, 0.01, scale, flat);
    GlyphContours& out = glyphs.emplace_back();
    for (const NodeSurfacePolyText::FlatContour& contour : flat) {
      // Fewer than three points enclose no area. A glyph left without contours keeps its entry, so
      // it still counts in the glyphs counter but yields no triangles.
      if (contour.size() < 3) continue;
      std::vector<GLdouble>& xyz = out.contours.emplace_back();
      // The pen moves the glyph along x to its place in the line; z stays 0 because the front cap
      // is flat.
      for (const NodeSurfacePolyText::FlatPoint& p : contour) xyz.insert(xyz.end(), {p.x + pen, p.y, 0.0});
    }
  }
  return glyphs;
}

// Passed to GLU as the polygon data, which is how the vertex and error callbacks reach it without
// a global.
struct Collected {
  std::vector<std::int32_t> indices;
  bool error = false;
};

void GLAPIENTRY OnBegin(GLenum) {}
void GLAPIENTRY OnEnd() {}
// Does nothing, but its registration matters: with an edge flag callback GLU emits separate
// triangles only, never fans or strips. That is why OnBegin can ignore the primitive type and the
// index count can be divided by 3.
void GLAPIENTRY OnEdgeFlag(GLboolean) {}
void GLAPIENTRY OnCombine(GLdouble[3], void*[4], GLfloat[4], void**) {}
// The vertex pointer is a number in disguise, not an address: TriangulateDirectly passes the
// vertex's running index, so vertex 5 arrives as the pointer value 5. It must not be dereferenced.
void GLAPIENTRY OnVertex(void* vertex, void* polygon) {
  static_cast<Collected*>(polygon)->indices.push_back(static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(vertex)));
}
void GLAPIENTRY OnError(GLenum, void* polygon) { static_cast<Collected*>(polygon)->error = true; }

using Callback = void(GLAPIENTRY*)();

// One tessellator for the whole text, one polygon per glyph: the triangles of every front cap.
std::int64_t TriangulateDirectly(GLUtesselator* tess, std::vector<GlyphContours>& glyphs) {
  std::int64_t triangles = 0;
  Collected collected;
  for (GlyphContours& glyph : glyphs) {
    collected.indices.clear();
    collected.error = false;
    gluTessBeginPolygon(tess, &collected);
    // Runs on across the contours of one glyph and restarts for the next. If an outer contour has
    // 40 points, the first point of its hole is number 40.
    std::intptr_t index = 0;
    for (std::vector<GLdouble>& contour : glyph.contours) {
      gluTessBeginContour(tess);
      // Steps by one xyz triple. The coordinates must stay in place and unchanged until the
      // polygon ends.
      for (std::size_t i = 0; i < contour.size(); i += 3)
        gluTessVertex(tess, &contour[i], reinterpret_cast<void*>(index++));
      gluTessEndContour(tess);
    }
    // GLU delivers its triangles and errors by the time this returns, so the record is read only
    // afterwards.
    gluTessEndPolygon(tess);
    // A glyph that raised an error adds nothing; otherwise every three indices are one triangle,
    // so 36 indices count as 12.
    if (!collected.error) triangles += static_cast<std::int64_t>(collected.indices.size() / 3);
  }
  benchmark::DoNotOptimize(collected.indices.data());
  return triangles;
}

void BM_TextSurfaceOf2000Characters(benchmark::State& state) {
  BenchProgram& program = StartBenchProgram(RegisterClasses);
  // The library may call this function several times while it settles the iteration count. The
  // font library is created once and never deleted, so later calls reuse it.
  static FontLibrary* const fonts = new FontLibrary;
  program.fonts = fonts;
  BenchDocument document;
  program.document = &document;
  const String text = LongText();
  auto* node = static_cast<NodeSurfacePolyText*>(CreateObjectOfClass(&document, nullptr, NodeSurfacePolyText::kClassId));
  document.GetClassLibrary()->AddObject(node, nullptr);
  node->GetLevel4Attributes()->SetString(NodeSurfacePolyText::kTextId, text);
  std::vector<GlyphContours> glyphs = FlattenedText(text);
  if (glyphs.empty()) {
    state.SkipWithError("no font");
    return;
  }

  GLUtesselator* tess = gluNewTess();
  gluTessCallback(tess, GLU_TESS_BEGIN, reinterpret_cast<Callback>(OnBegin));
  gluTessCallback(tess, GLU_TESS_END, reinterpret_cast<Callback>(OnEnd));
  gluTessCallback(tess, GLU_TESS_COMBINE, reinterpret_cast<Callback>(OnCombine));
  gluTessCallback(tess, GLU_TESS_EDGE_FLAG, reinterpret_cast<Callback>(OnEdgeFlag));
  gluTessCallback(tess, GLU_TESS_VERTEX_DATA, reinterpret_cast<Callback>(OnVertex));
  gluTessCallback(tess, GLU_TESS_ERROR_DATA, reinterpret_cast<Callback>(OnError));

  double buildTime = 0, baselineTime = 0, finishTime = 0;
  std::int64_t faces = 0, triangles = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    std::unique_ptr<CustomData> built(node->BuildGeometry(true));
    buildTime += Seconds(start);
    auto* mesh = static_cast<CustomDataSurfacePoly*>(built.get());
    faces = mesh->GetFaces().GetCount();
    // Finishing changes the mesh, so it runs on a clone. Cloning and freeing the built mesh fall
    // between the timed spans.
    std::unique_ptr<CustomDataSurfacePoly> copy(static_cast<CustomDataSurfacePoly*>(mesh->Clone()));
    built.reset();
    start = std::chrono::steady_clock::now();
    copy->BuildEdges();
    copy->LinkEdgesToFaces();
    copy->ComputeNormals(node->GetSmoothingAngle());
    finishTime += Seconds(start);
    copy.reset();
    start = std::chrono::steady_clock::now();
    triangles = TriangulateDirectly(tess, glyphs);
    baselineTime += Seconds(start);
  }
  gluDeleteTess(tess);
  // The document is a local, so the program must not keep pointing at it after the return.
  program.document = nullptr;
  const double iterations = static_cast<double>(state.iterations());
  state.counters["glyphs"] = static_cast<double>(glyphs.size());
  state.counters["faces"] = static_cast<double>(faces);
  state.counters["front_triangles"] = static_cast<double>(triangles);
  state.counters["build_ms"] = buildTime / iterations * 1e3;
  state.counters["baseline_ms"] = baselineTime / iterations * 1e3;
  state.counters["finish_ms"] = finishTime / iterations * 1e3;
  state.counters["text_ratio"] = buildTime / baselineTime;
}

}  // namespace

BENCHMARK(BM_TextSurfaceOf2000Characters)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
