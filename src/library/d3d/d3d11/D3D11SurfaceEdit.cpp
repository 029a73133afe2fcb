/*
 * Builds and draws the vertex buffers of a mesh overlay, either the editing view or one of the
 * tinted previews. Rebuild copies the mesh's edit flags into members, clears ready and hands the
 * mesh to BuildEdit or BuildPreview by overlay type. Both builds read the mesh through a MeshView,
 * which supplies positions, averaged vertex normals and face normals, and both end by unlocking
 * the buffers and setting ready. Draw does nothing until ready is set, so a Rebuild has to come
 * first; it then renders the filled slots, points and lines before the blended faces.
 */
#include "library/d3d/d3d11/D3D11SurfaceEdit.h"

#include <cmath>
#include <new>
#include <vector>

#include "library/d3d/d3d11/D3D11Curve.h"
#include "library/d3d/d3d11/D3D11Engine.h"
#include "library/d3d/d3d11/D3D11VertexBuffer.h"
#include "library/d3d/d3d11/D3DView.h"
#include "library/geometry/CustomDataSurfacePoly.h"
#include "platform/d3d11/D3D11.h"

namespace QEL {

namespace {

// The default is black with zero alpha, which is what a position keeps in BuildEdit when no face
// refers to it.
struct Rgba {
  float c[4] = {0, 0, 0, 0};
};

Rgba Scheme(std::int32_t key, bool dim, bool bright) {
  Rgba out;
  D3D11Engine::GetSchemeColorFloatVariant(key, dim, bright, out.c);
  return out;
}

float Clamp01(double v) { return static_cast<float>(v < 0.0 ? 0.0 : v > 1.0 ? 1.0 : v); }

// Lifts red, green and blue by a quarter and leaves alpha alone: 0.5 becomes 0.75, while 0.9 is
// held at 1.
Rgba Brightened(const Rgba& color, bool bright) {
  if (!bright) return color;
  return {{Clamp01(color.c[0] + 0.25), Clamp01(color.c[1] + 0.25), Clamp01(color.c[2] + 0.25), Clamp01(color.c[3])}};
}

Vector Sum(const Vector& a, const Vector& b) { return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w}; }
// Moves a point along a direction by d and keeps the point's own w; a zero direction leaves the
// point where it is.
Vector Offset(const Vector& p, const Vector& n, double d) { return {p.x + n.x * d, p.y + n.y * d, p.z + n.z * d, p.w}; }
// A zero vector has no direction, so the default vector comes back instead of a division by zero;
// w is passed through unscaled.
Vector Unit3(const Vector& v) {
  const double length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  return length == 0.0 ? Vector{} : Vector{v.x / length, v.y / length, v.z / length, v.w};
}

// Looks a face corner up through the channel's own index table. A missing channel, a face beyond
// the table and an index outside the values all give null, so callers need one test for an absent
// value; the corner number itself is not checked.
const Vector* CornerValue(const SurfaceChannel* channel, std::int32_t face, std::int32_t corner) {
  if (!channel || face >= channel->corners.GetCount()) return nullptr;
  const std::int32_t index = channel->corners[face][corner];
  return index >= 0 && index < channel->values.GetCount() ? &channel->values[index] : nullptr;
}

// A null buffer is ignored, so a build whose buffer could not be allocated runs on and just lacks
// that part.
void AddColored(D3D11VertexBuffer* buffer, const Vector& p, const Rgba& color) {
  if (!buffer) return;
  const CurveVertex v = {{static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)},
                         {color.c[0], color.c[1], color.c[2], color.c[3]}};
  buffer->AddVertex(&v);
}

void AddFace(D3D11VertexBuffer* buffer, const Vector& p, const Vector& n, const Rgba& color, double u, double v) {
  if (!buffer) return;
  const EditFaceVertex vertex = {{static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)},
                                 {static_cast<float>(n.x), static_cast<float>(n.y), static_cast<float>(n.z)},
                                 {color.c[0], color.c[1], color.c[2], color.c[3]},
                                 {static_cast<float>(u), static_cast<float>(v)}};
  buffer->AddVertex(&vertex);
}

bool Shown(std::uint32_t flags) { return flags & MeshDisplayFlags::kShown; }
bool Selected(std::uint32_t flags) { return flags & MeshDisplayFlags::kSelected; }
bool Hot(std::uint32_t flags) { return flags & MeshDisplayFlags::kHot; }

// Splits a quad along its 0-2 diagonal into 0,1,2 and 0,2,3. A triangle uses the first three
// entries.
constexpr std::int32_t kTriangleCorners[6] = {0, 1, 2, 0, 2, 3};

// What both builds share: the positions, the vertex normals the overlays stand off along and the
// face polygons' normals.
struct MeshView {
  // The face count is the smaller of the mesh's faces and the position channel's corner entries,
  // so one index is valid in both. Without positions it is zero and the vertex normals stay empty.
  explicit MeshView(const CustomDataSurfacePoly& mesh)
      : mesh(mesh),
        positions(mesh.GetChannel(CustomDataSurfacePoly::SlotPositions)),
        normals(mesh.GetChannel(CustomDataSurfacePoly::SlotNormals)),
        faceCount(positions ? std::min(mesh.GetFaces().GetCount(), positions->corners.GetCount()) : 0) {
    if (!positions) return;
    vertexNormals.resize(static_cast<std::size_t>(positions->values.GetCount()));
    for (std::int32_t f = 0; f < faceCount; ++f) {
      const CornerQuad& quad = positions->corners[f];
      // The face normal is fetched once per face, and just when there is no normal channel to give
      // a value per corner.
      const Vector faceNormal = normals ? Vector{} : mesh.GetFaceNormal(f);
      for (std::int32_t k = 0; k < quad.CornerCount(); ++k) {
        const std::int32_t p = quad[k];
        // A corner pointing outside the positions is left out, as it would write past the end of
        // vertexNormals.
        if (p < 0 || p >= positions->values.GetCount()) continue;
        const Vector* n = normals ? CornerValue(normals, f, k) : &faceNormal;
        if (n) vertexNormals[p] = Sum(vertexNormals[p], *n);
      }
    }
    // Scaling the sum to unit length gives the average direction. Normals that cancel out leave
    // zero, and such a point gets no stand-off.
    for (Vector& n : vertexNormals) n = Unit3(n);
  }
  // With a normal channel the polygon takes the average of its corner normals, otherwise the
  // mesh's own face normal. The face index must be below faceCount, since the corner table is read
  // unchecked.
  Vector FaceNormal(std::int32_t f) const {
    if (!normals) return mesh.GetFaceNormal(f);
    Vector sum;
    for (std::int32_t k = 0; k < positions->corners[f].CornerCount(); ++k) {
      if (const Vector* n = CornerValue(normals, f, k)) sum = Sum(sum, *n);
    }
    return Unit3(sum);
  }
  // Indices out of range give a default vector, so edges and corners can be passed in unchecked
  // and still add the vertex that was counted for them.
  Vector Point(std::int32_t i) const { return i >= 0 && i < positions->values.GetCount() ? positions->values[i] : Vector{}; }
  Vector Normal(std::int32_t i) const {
    return i >= 0 && i < static_cast<std::int32_t>(vertexNormals.size()) ? vertexNormals[i] : Vector{};
  }
  // The number of vertices a face takes in a triangle list, 3 or 6, as opposed to CornerCount,
  // which counts the polygon's own corners.
  std::int32_t Corners(std::int32_t f) const { return positions->corners[f].IsTriangle() ? 3 : 6; }

  // Held by reference, and the channels by pointer, so a view must not outlive the mesh or span a
  // change to it.
  const CustomDataSurfacePoly& mesh;
  const SurfaceChannel* positions;
  const SurfaceChannel* normals;
  std::int32_t faceCount;
  std::vector<Vector> vertexNormals;
};

}  // namespace

D3D11SurfaceEdit::D3D11SurfaceEdit(D3D11Engine* engine, CustomDataSurfacePoly* mesh, std::int32_t overlayType)
    : D3D11Resource(engine, KindSurfaceEdit, engine ? engine->GetEngineId() : -1), mesh(mesh), overlayType(overlayType) {}

D3D11SurfaceEdit::~D3D11SurfaceEdit() { ReleaseBuffers(); }

// The ready flag is not touched here; Rebuild clears it before calling this.
void D3D11SurfaceEdit::ReleaseBuffers() {
  DeleteVertexBuffers(buffers, BufferCount);
}

// The order matters: the flags are read into members first because BuildEdit uses textured and
// seeThrough, and ready goes false before the early return, so a mesh that lost its positions is
// no longer drawn even though its old buffers remain.
bool D3D11SurfaceEdit::Rebuild(Document*) {
  if (!mesh) return true;
  const std::uint32_t flags = mesh->GetEditFlags();
  noCull = flags & kNoCull;
  seeThrough = flags & kSeeThroughFaces;
  textured = overlayType == TypeEdit && (flags & kTexturedFaces);
  ready = false;
  if (!mesh->GetChannel(CustomDataSurfacePoly::SlotPositions)) return true;
  ReleaseBuffers();
  if (overlayType == TypeEdit) BuildEdit(*mesh);
  else if (overlayType >= TypeMirror && overlayType <= TypeDisplayColors) BuildPreview(*mesh);
  return true;
}

// Works in two rounds, counting the shown elements and then adding their vertices. Both rounds
// must apply the same Shown test, or the allocated sizes would not match what is added. Rebuild
// has already made sure that the positions exist, which this method relies on.
void D3D11SurfaceEdit::BuildEdit(const CustomDataSurfacePoly& source) {
  const MeshView view(source);
  const std::uint32_t flags = source.GetEditFlags();
  const D3D11EngineSettings& settings = GetD3D11EngineSettings();
  const double d = settings.GetGeometryDisplayOffset(), length = settings.GetGeometryDisplaySize();
  const VertexArray& vertices = source.GetVertices();
  const EdgeArray& edges = source.GetEdges();
  const FaceArray& faces = source.GetFaces();
  // Vertex records and positions are parallel arrays; the shorter one sets the limit, so an index
  // below it may be used in both.
  const std::int32_t pointCount = std::min(vertices.GetCount(), view.positions->values.GetCount());

  // Each position takes the colour of its vertex through the faces that use it; unused ones stay clear.
  std::vector<Rgba> vertexColors(static_cast<std::size_t>(view.positions->values.GetCount()));
  for (std::int32_t f = 0; f < view.faceCount; ++f) {
    const CornerQuad& quad = view.positions->corners[f];
    for (std::int32_t k = 0; k < quad.CornerCount(); ++k) {
      const std::int32_t p = quad[k];
      if (p < 0 || p >= pointCount) continue;
      const Color& c = vertices[p].color;
      vertexColors[p] = {{static_cast<float>(c.red), static_cast<float>(c.green), static_cast<float>(c.blue),
                          static_cast<float>(c.alpha)}};
    }
  }

  // Points and edges count once per element here and are doubled for lines later. Faces count
  // triangle vertices: one quad and one triangle make 6 + 3 = 9.
  std::int32_t shownPoints = 0, shownEdges = 0, shownFaces = 0, faceVertices = 0;
  for (std::int32_t i = 0; i < pointCount; ++i) shownPoints += Shown(vertices[i].displayFlags);
  for (std::int32_t e = 0; e < edges.GetCount(); ++e) shownEdges += Shown(edges[e].displayFlags);
  for (std::int32_t f = 0; f < view.faceCount; ++f) {
    if (!Shown(faces[f].displayFlags)) continue;
    ++shownFaces;
    faceVertices += view.Corners(f);
  }
  // A failed allocation leaves the slot null, which the add helpers, the unlocking loop and Draw
  // all skip. A missing engine gives a buffer without a program.
  auto make = [&](Buffer slot, D3D11Engine::Program program, std::int32_t count) {
    buffers[slot] = new (std::nothrow) D3D11VertexBuffer(engine, engine ? engine->GetProgram(program) : nullptr);
    if (buffers[slot]) buffers[slot]->Allocate(count);
    return buffers[slot];
  };

  D3D11VertexBuffer* points = make(BufferPoints, D3D11Engine::ProgramSurfaceEditVertices, shownPoints);
  for (std::int32_t i = 0; i < pointCount; ++i) {
    const std::uint32_t f = vertices[i].displayFlags;
    if (!Shown(f)) continue;
    // With vertex colours on, selection has no effect on the point's colour and just the element
    // under the cursor is lifted. Otherwise selection picks the scheme entry.
    const Rgba color = flags & kVertexColors ? Brightened(vertexColors[i], Hot(f))
                                             : Scheme(Selected(f) ? 0x9200 : 0x9100, false, Hot(f));
    // The stand-off along the normal keeps the marker from lying in the same plane as the surface,
    // where depth testing would make it flicker.
    AddColored(points, Offset(view.Point(i), view.Normal(i), d), color);
  }

  D3D11VertexBuffer* lines = make(BufferEdges, D3D11Engine::ProgramSurfaceEditEdges, 2 * shownEdges);
  const bool second = flags & kSecondEdgeColors;
  for (std::int32_t e = 0; e < edges.GetCount(); ++e) {
    const std::uint32_t f = edges[e].displayFlags;
    if (!Shown(f)) continue;
    const std::int32_t key = Selected(f) ? (second ? 0x9220 : 0x9210) : (second ? 0x9120 : 0x9110);
    const Rgba color = Scheme(key, false, Hot(f));
    for (const std::int32_t p : {edges[e].vertex0, edges[e].vertex1}) {
      AddColored(lines, Offset(view.Point(p), view.Normal(p), d), color);
    }
  }

  D3D11VertexBuffer* polygons = make(BufferFaces, D3D11Engine::ProgramSurfaceEditPolygons, faceVertices);
  // Without the textured flag the mapping stays null, CornerValue then returns null and the
  // texture coordinates fall back to zero.
  const SurfaceChannel* mapping = textured ? source.GetChannel(CustomDataSurfacePoly::SlotMapping0) : nullptr;
  const bool weights = flags & kWeights;
  Color plain, selected;
  // The two end colours are fetched once here, as they are the same for the whole mesh and blended
  // per corner below.
  if (weights) {
    plain = GetD3D11EngineSettings().GetSchemeColor(0x9130);
    selected = GetD3D11EngineSettings().GetSchemeColor(0x9230);
  }
  for (std::int32_t f = 0; f < view.faceCount; ++f) {
    const std::uint32_t flag = faces[f].displayFlags;
    if (!Shown(flag)) continue;
    const Vector normal = view.FaceNormal(f);
    const Rgba color = Scheme(Selected(flag) ? 0x9230 : 0x9130, seeThrough, Hot(flag));
    for (std::int32_t c = 0; c < view.Corners(f); ++c) {
      const std::int32_t k = kTriangleCorners[c];
      const std::int32_t p = view.positions->corners[f][k];
      Rgba corner = color;
      // Weights replace the face's scheme colour, so selection and hover do not show in this mode.
      // A weight of 0.25 takes a quarter of the selected colour and three quarters of the plain
      // one; a corner without a vertex record counts as weight 0.
      if (weights) {
        const double w = p >= 0 && p < pointCount ? vertices[p].weight : 0.0;
        corner = {{static_cast<float>(w * selected.red + (1 - w) * plain.red),
                   static_cast<float>(w * selected.green + (1 - w) * plain.green),
                   static_cast<float>(w * selected.blue + (1 - w) * plain.blue), seeThrough ? 0.5f : 1.0f}};
      }
      const Vector* uv = CornerValue(mapping, f, k);
      AddFace(polygons, view.Point(p), normal, corner, uv ? uv->x : 0.0, uv ? uv->y : 0.0);
    }
  }

  D3D11VertexBuffer* centres = make(BufferCentres, D3D11Engine::ProgramSurfaceEditVertices, shownFaces);
  D3D11VertexBuffer* whiskers = make(BufferNormals, D3D11Engine::ProgramSurfaceEditEdges, 2 * shownFaces);
  for (std::int32_t f = 0; f < view.faceCount; ++f) {
    const std::uint32_t flag = faces[f].displayFlags;
    if (!Shown(flag)) continue;
    const std::int32_t corners = view.positions->corners[f].CornerCount();
    // The centre is the plain average of the corners, so a quad divides its sum by 4.
    Vector centre;
    for (std::int32_t k = 0; k < corners; ++k) centre = Sum(centre, view.Point(view.positions->corners[f][k]));
    centre = {centre.x / corners, centre.y / corners, centre.z / corners, centre.w / corners};
    // Taken from the mesh even when there is a normal channel, so a whisker may point elsewhere
    // than the averaged normal used for the filled polygon.
    const Vector normal = source.GetFaceNormal(f);
    AddColored(centres, Offset(centre, normal, d), Scheme(Selected(flag) ? 0x9250 : 0x9150, false, Hot(flag)));
    const Rgba color = Scheme(Selected(flag) ? 0x9240 : 0x9140, false, Hot(flag));
    // The whisker starts on the face itself and ends at the display size, whereas the centre point
    // is lifted by the small display offset.
    AddColored(whiskers, centre, color);
    AddColored(whiskers, Offset(centre, normal, length), color);
  }
  // Unlocking comes after the last vertex is added and before ready lets Draw use the buffers.
  for (D3D11VertexBuffer* buffer : buffers) {
    if (buffer) buffer->UnlockBuffers();
  }
  ready = true;
}

// Unlike BuildEdit this takes all edges and all counted faces without looking at their display
// flags, so the sizes follow from the counts directly. It too relies on Rebuild having checked the
// positions.
void D3D11SurfaceEdit::BuildPreview(const CustomDataSurfacePoly& source) {
  const MeshView view(source);
  const double d = GetD3D11EngineSettings().GetGeometryDisplayOffset();
  const EdgeArray& edges = source.GetEdges();
  const Rgba edgeColor = Scheme(overlayType == TypeMirror ? 0x9300 : 0x9400, false, false);
  // Opaque black is what a corner keeps under the display colours type when the colour channel is
  // missing or too short.
  const Rgba faceColor = overlayType == TypeDisplayColors ? Rgba{{0, 0, 0, 1}}
                                                          : Scheme(overlayType == TypeMirror ? 0x9310 : 0x9410, true, false);
  // The display colours type tints the faces alone, so its edge slot stays null.
  if (overlayType != TypeDisplayColors) {
    buffers[BufferEdges] =
        new (std::nothrow) D3D11VertexBuffer(engine, engine ? engine->GetProgram(D3D11Engine::ProgramSurfaceEditEdges) : nullptr);
    if (D3D11VertexBuffer* lines = buffers[BufferEdges]) {
      lines->Allocate(2 * edges.GetCount());
      for (std::int32_t e = 0; e < edges.GetCount(); ++e) {
        for (const std::int32_t p : {edges[e].vertex0, edges[e].vertex1}) {
          AddColored(lines, Offset(view.Point(p), view.Normal(p), d), edgeColor);
        }
      }
    }
  }
  std::int32_t faceVertices = 0;
  for (std::int32_t f = 0; f < view.faceCount; ++f) faceVertices += view.Corners(f);
  buffers[BufferFaces] =
      new (std::nothrow) D3D11VertexBuffer(engine, engine ? engine->GetProgram(D3D11Engine::ProgramSurfaceEditPolygons) : nullptr);
  const SurfaceChannel* colors =
      overlayType == TypeDisplayColors ? source.GetChannel(CustomDataSurfacePoly::SlotColors) : nullptr;
  if (D3D11VertexBuffer* polygons = buffers[BufferFaces]) {
    polygons->Allocate(faceVertices);
    for (std::int32_t f = 0; f < view.faceCount; ++f) {
      const Vector normal = view.FaceNormal(f);
      for (std::int32_t c = 0; c < view.Corners(f); ++c) {
        const std::int32_t p = view.positions->corners[f][kTriangleCorners[c]];
        Rgba color = faceColor;
        // Colours are looked up by position index, not through the colour channel's corner table,
        // and alpha is set to 1 whatever the channel holds.
        if (colors && p >= 0 && p < colors->values.GetCount()) {
          const Vector& v = colors->values[p];
          color = {{static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z), 1.0f}};
        }
        AddFace(polygons, view.Point(p), normal, color, 0.0, 0.0);
      }
    }
  }
  for (D3D11VertexBuffer* buffer : buffers) {
    if (buffer) buffer->UnlockBuffers();
  }
  ready = true;
}

bool D3D11SurfaceEdit::Draw(const RenderContext& context, bool showFaceNormals, bool showFaceCentres) {
  if (!ready || !engine) return true;
  engine->SetPointSize(5.0);
  engine->UpdateDrawConstants();
  // Slots that the last build did not fill are null and skipped; a preview, for example, has no
  // points, centres or normals.
  auto draw = [&](Buffer slot, D3D11_PRIMITIVE_TOPOLOGY topology) {
    if (buffers[slot]) buffers[slot]->Render(context, topology, 0, false, true);
  };
  draw(BufferPoints, D3D11_PRIMITIVE_TOPOLOGY_POINTLIST);
  if (showFaceCentres) draw(BufferCentres, D3D11_PRIMITIVE_TOPOLOGY_POINTLIST);
  draw(BufferEdges, D3D11_PRIMITIVE_TOPOLOGY_LINELIST);
  if (showFaceNormals) draw(BufferNormals, D3D11_PRIMITIVE_TOPOLOGY_LINELIST);
  ID3D11DeviceContext* deviceContext = engine->GetContext();
  deviceContext->RSSetState(engine->GetRasterState(noCull ? D3D11Engine::RasterNoCull : D3D11Engine::RasterDefault));
  deviceContext->OMSetBlendState(engine->GetBlendState(D3D11Engine::BlendSimple), nullptr, 0xFFFFFFFF);
  // Blending depends on drawing order, so see-through faces go in two passes: first with culling
  // inverted for the far sides, then with default culling for the near sides on top. Both sides
  // are covered that way, which is why the no-cull state is not set again for the second pass.
  if (seeThrough) {
    deviceContext->RSSetState(engine->GetRasterState(D3D11Engine::RasterInvertedCull));
    draw(BufferFaces, D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    deviceContext->RSSetState(engine->GetRasterState(D3D11Engine::RasterDefault));
  }
  draw(BufferFaces, D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
  // Raster and blend state belong to the shared device context, so they are put back for whatever
  // is drawn next.
  deviceContext->RSSetState(engine->GetRasterState(D3D11Engine::RasterDefault));
  deviceContext->OMSetBlendState(engine->GetBlendState(D3D11Engine::BlendNone), nullptr, 0xFFFFFFFF);
  return true;
}

}  // namespace QEL
