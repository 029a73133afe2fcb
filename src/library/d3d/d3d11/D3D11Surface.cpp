/*
 * Turns a polygon mesh into vertex buffers for points, edges, normal whiskers, shaded triangles
 * and shadow triangles, and draws those that suit the current pass. Rebuild reads the node's
 * settings, colour and mesh and calls Build, which fills the buffers and sets ready as its last
 * step; until then Draw does nothing. The shaded buffer also carries a command list that switches
 * material and sampler between runs of triangles, and ReplaceMaterialId edits that list in place.
 * Draw depends on the engine's current pass and shading mode, so the caller has to set both first.
 */
#include "library/d3d/d3d11/D3D11Surface.h"

#include <cmath>
#include <new>
#include <vector>

#include "library/d3d/d3d11/D3D11Engine.h"
#include "library/d3d/d3d11/D3D11VertexBuffer.h"
#include "library/shading/DefaultMaterial.h"
#include "library/d3d/d3d11/D3DView.h"
#include "library/d3d/d3d11/GlobalConstantBlock.h"
#include "library/d3d/d3d11/ShaderProgram.h"
#include "library/data/ClassLibrary.h"
#include "library/data/CustomDataView.h"
#include "library/data/DataContainer.h"
#include "library/data/DocumentInterface.h"
#include "library/geometry/CustomDataSurfacePoly.h"
#include "library/geometry/NodeSurface.h"
#include "library/geometry/NodeSurfacePoly.h"
#include "library/nodes/Node.h"
#include "library/shading/Material.h"
#include "platform/d3d11/D3D11.h"

namespace QEL {

namespace {

constexpr std::int32_t kNodeLevel = 0x100;
constexpr std::int32_t kSurfaceLevel = 0x200;
constexpr std::int32_t kPolySurfaceLevel = 0x300;
// Indexed by selection state. Entry 0 is a placeholder, as Draw keeps the node's own colour for
// states outside 1 to 3.
constexpr std::int32_t kSelectedColorKeys[4] = {0, 0x2600, 0x2620, 0x2610};
constexpr std::int32_t kFaceNormalColorKey = 0x2400;
constexpr double kHighlight = 0.2;
constexpr double kDrawPointSize = 5.0;

Vector Add(const Vector& a, const Vector& b) { return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w}; }
Vector Scaled(const Vector& a, double s) { return {a.x * s, a.y * s, a.z * s, a.w}; }
Vector Negated(const Vector& a) { return {-a.x, -a.y, -a.z, a.w}; }
Vector Offset(const Vector& p, const Vector& n, double d) { return {p.x + n.x * d, p.y + n.y * d, p.z + n.z * d, p.w}; }

// x, y and z made unit length, w kept; zero when the length is 0.
Vector Unit3(const Vector& v) {
  const double length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  if (length == 0.0) return {};
  return {v.x / length, v.y / length, v.z / length, v.w};
}

void Put3(float* out, const Vector& v) {
  out[0] = static_cast<float>(v.x);
  out[1] = static_cast<float>(v.y);
  out[2] = static_cast<float>(v.z);
}

void AddPoint(D3D11VertexBuffer* buffer, const Vector& p) {
  float v[3];
  Put3(v, p);
  buffer->AddVertex(v);
}

// The value of a channel at one corner of a face, through the channel's own quad.
const Vector* CornerValue(const SurfaceChannel* channel, std::int32_t face, std::int32_t corner) {
  // Null stands for a missing channel, a face beyond its end or an index outside its values, so
  // callers need just one test. The face index itself must not be negative.
  if (!channel || face >= channel->corners.GetCount()) return nullptr;
  const std::int32_t index = channel->corners[face][corner];
  return index >= 0 && index < channel->values.GetCount() ? &channel->values[index] : nullptr;
}

// The normalised sum of a face's corner values in a channel; zero when the sum has no length.
Vector CornerSum(const SurfaceChannel* channel, std::int32_t face, std::int32_t corners) {
  Vector sum;
  for (std::int32_t k = 0; k < corners; ++k) {
    if (const Vector* v = CornerValue(channel, face, k)) sum = Add(sum, *v);
  }
  return Unit3(sum);
}

Color SchemeColor(std::int32_t key) { return GetD3D11EngineSettings().GetSchemeColor(key); }

}  // namespace

D3D11Surface::D3D11Surface(D3D11Engine* engine, Node* node, bool buildFlag)
    : D3D11Resource(engine, KindSurface, engine ? engine->GetEngineId() : -1), node(node), buildFlag(buildFlag) {}

D3D11Surface::~D3D11Surface() { ReleaseBuffers(); }

void D3D11Surface::ReleaseBuffers() {
  DeleteVertexBuffers(buffers, BufferCount);
}

// Overwrites the slot without deleting what it held, so ReleaseBuffers has to run first, as Build
// does. The result is null when memory runs out.
D3D11VertexBuffer* D3D11Surface::NewBuffer(Buffer slot, std::int32_t program) {
  ShaderProgram* shader = engine ? engine->GetProgram(static_cast<D3D11Engine::Program>(program)) : nullptr;
  buffers[slot] = new (std::nothrow) D3D11VertexBuffer(engine, shader);
  return buffers[slot];
}

bool D3D11Surface::Rebuild(Document*) {
  // Cleared first, so a node without a polygon mesh ends up drawing nothing. That case still
  // returns true and does not count as an error.
  ready = false;
  if (!node) return true;
  DataContainer* surface = node->GetAttributeGroup(kSurfaceLevel);
  CustomData* data = surface ? surface->GetCustomData(NodeSurface::kGeometryId) : nullptr;
  // The class id check is what makes the static_cast to CustomDataSurfacePoly further down valid.
  if (!data || data->GetClassId() != CustomDataSurfacePoly::kClassId) return true;
  Options options;
  if (DataContainer* poly = node->GetAttributeGroup(kPolySurfaceLevel)) {
    options.smoothShading = poly->GetBool(NodeSurfacePoly::kSmoothShadingId);
    options.flipNormals = poly->GetBool(NodeSurfacePoly::kFlipNormalsId);
    options.doubleSided = poly->GetBool(NodeSurfacePoly::kDoubleSidedId);
    options.alwaysUseNodeColor = poly->GetBool(NodeSurfacePoly::kAlwaysUseNodeColorId);
    options.polyNormals = poly->GetBool(NodeSurfacePoly::kPolyNormalsId);
    options.polyVertices = poly->GetBool(NodeSurfacePoly::kPolyVerticesId);
  }
  options.mappingChannel = surface->GetInt32(NodeSurface::kPreviewMappingChannelId);
  const D3D11EngineSettings& settings = GetD3D11EngineSettings();
  options.displaySize = settings.GetGeometryDisplaySize();
  options.displayOffset = settings.GetGeometryDisplayOffset();
  DataContainer* level1 = node->GetAttributeGroup(kNodeLevel);
  color = level1 ? level1->GetColor(Node::kColorId) : Color{};
  Build(*static_cast<CustomDataSurfacePoly*>(data), options, node->GetDocument());
  return true;
}

void D3D11Surface::Build(const CustomDataSurfacePoly& mesh, const Options& options, Document* document) {
  // Stays false on each early return below, so Draw skips a surface whose triangle buffers are
  // incomplete.
  ready = false;
  const SurfaceChannel* positions = mesh.GetChannel(CustomDataSurfacePoly::SlotPositions);
  if (!positions) return;
  ReleaseBuffers();
  const SurfaceChannel* normals = mesh.GetChannel(CustomDataSurfacePoly::SlotNormals);
  const SurfaceChannel* tangents = mesh.GetChannel(CustomDataSurfacePoly::SlotTangents);
  const SurfaceChannel* binormals = mesh.GetChannel(CustomDataSurfacePoly::SlotBitangents);
  // There are three mapping channels, 0 to 2. With any other number the pointer is null and the
  // texture coordinates stay 0.
  const SurfaceChannel* mapping = options.mappingChannel >= 0 && options.mappingChannel <= 2
                                      ? mesh.GetChannel(CustomDataSurfacePoly::SlotMapping0 + options.mappingChannel)
                                      : nullptr;
  // Points and edges are lifted off the surface by this distance along the vertex normals, so they
  // do not coincide with the shaded triangles.
  const double d = 2.0 * options.displayOffset;
  const std::int32_t valueCount = positions->values.GetCount();
  // The loops index both the faces and the position corners with f, so the shorter array sets the
  // limit.
  const std::int32_t faceCount = std::min(mesh.GetFaces().GetCount(), positions->corners.GetCount());

  // Vertex normals of the overlays: the corners' normals (or the faces') summed per position.
  std::vector<Vector> vertexNormals(static_cast<std::size_t>(valueCount));
  for (std::int32_t f = 0; f < faceCount; ++f) {
    const CornerQuad& quad = positions->corners[f];
    const Vector faceNormal = normals ? Vector{} : mesh.GetFaceNormal(f);
    for (std::int32_t k = 0; k < quad.CornerCount(); ++k) {
      const std::int32_t p = quad[k];
      // A corner that names no existing position is skipped, as it would write outside
      // vertexNormals.
      if (p < 0 || p >= valueCount) continue;
      const Vector* n = normals ? CornerValue(normals, f, k) : &faceNormal;
      if (n) vertexNormals[p] = Add(vertexNormals[p], *n);
    }
  }
  // The sums are made unit length, not averaged by count. A vertex with normals (0,0,1), (0,0,1)
  // and (1,0,0) sums to (1,0,2) and ends near (0.45, 0, 0.89).
  for (Vector& n : vertexNormals) n = Unit3(n);

  if (D3D11VertexBuffer* points = NewBuffer(BufferVertices, D3D11Engine::ProgramSurfaceVertices)) {
    // With the option off the buffer still exists but is sized for no vertices. The loop tests the
    // option again so that nothing is added to it.
    if (points->Allocate(options.polyVertices ? valueCount : 0)) {
      for (std::int32_t i = 0; options.polyVertices && i < valueCount; ++i) {
        AddPoint(points, Offset(positions->values[i], vertexNormals[i], d));
      }
    }
    points->UnlockBuffers();
  }

  const EdgeArray& edgeArray = mesh.GetEdges();
  if (D3D11VertexBuffer* edges = NewBuffer(BufferEdges, D3D11Engine::ProgramSurfaceEdges)) {
    if (edges->Allocate(valueCount, 2 * edgeArray.GetCount())) {
      // Every position is added in order, even if no edge uses it, because the edges' vertex
      // numbers serve directly as indexes. Skipping one would shift all that follow.
      for (std::int32_t i = 0; i < valueCount; ++i) AddPoint(edges, Offset(positions->values[i], vertexNormals[i], d));
      for (std::int32_t e = 0; e < edgeArray.GetCount(); ++e) {
        edges->AddIndex(static_cast<std::uint32_t>(edgeArray[e].vertex0));
        edges->AddIndex(static_cast<std::uint32_t>(edgeArray[e].vertex1));
      }
    }
    edges->UnlockBuffers();
  }

  // Whiskers from each face's centre along a direction per face.
  auto whiskers = [&](Buffer slot, bool wanted, const SurfaceChannel* channel, bool faceNormalFallback) {
    D3D11VertexBuffer* buffer = NewBuffer(slot, D3D11Engine::ProgramSurfaceEdges);
    if (!buffer) return;
    // Each face gives one line, so two vertices. A face without a usable direction still adds
    // both, as a line of zero length, which keeps the count in step with the allocation.
    if (buffer->Allocate(wanted ? 2 * faceCount : 0)) {
      for (std::int32_t f = 0; wanted && f < faceCount; ++f) {
        const CornerQuad& quad = positions->corners[f];
        const std::int32_t corners = quad.CornerCount();
        Vector centre;
        for (std::int32_t k = 0; k < corners; ++k) {
          if (const Vector* p = CornerValue(positions, f, k)) centre = Add(centre, *p);
        }
        centre = Scaled(centre, 1.0 / corners);
        // Add sums w as well and Scaled leaves it alone, so four corners with w 1 would leave w 4.
        // The first corner's w replaces it.
        if (const Vector* first = CornerValue(positions, f, 0)) centre.w = first->w;
        const Vector direction =
            channel ? CornerSum(channel, f, corners) : (faceNormalFallback ? mesh.GetFaceNormal(f) : Vector{});
        AddPoint(buffer, centre);
        AddPoint(buffer, Offset(centre, direction, options.displaySize));
      }
    }
    buffer->UnlockBuffers();
  };
  whiskers(BufferFaceNormals, options.polyNormals, normals, true);
  // Without the option or the channel these two slots stay null, and Draw skips them.
  if (options.polyNormals && tangents) whiskers(BufferFaceTangents, true, tangents, false);
  if (options.polyNormals && binormals) whiskers(BufferFaceBinormals, true, binormals, false);

  // Flipped normals alone give just the back side, double-sided gives both whether flipped or not,
  // and neither option gives just the front.
  const bool front = options.doubleSided || !options.flipNormals;
  const bool back = options.doubleSided || options.flipNormals;
  std::int32_t perSide = 0;
  // A quad is drawn as two triangles, so it takes 6 vertices. A box of six quads needs 36 per side
  // and 72 when double-sided.
  for (std::int32_t f = 0; f < faceCount; ++f) perSide += positions->corners[f].IsTriangle() ? 3 : 6;
  const std::int32_t capacity = perSide * ((front ? 1 : 0) + (back ? 1 : 0));
  D3D11VertexBuffer* shaded = NewBuffer(BufferShaded, D3D11Engine::ProgramMaterialDefault);
  D3D11VertexBuffer* shadow = NewBuffer(BufferShadow, D3D11Engine::ProgramShadowTriangles);
  if (!shaded || !shadow || !shaded->Allocate(capacity) || !shadow->Allocate(capacity)) return;
  DrawCommand shading;
  shading.kind = DrawCommand::KindShading;
  shading.flag = options.smoothShading ? 0 : 1;
  shaded->AddCommand(shading);

  ClassLibrary* library = document ? document->GetClassLibrary() : nullptr;
  // -1 marks faces without a usable material: a negative id, no library, an object that is no
  // material, or the option to use the node's colour everywhere.
  auto materialResource = [&](std::int32_t id) {
    if (id < 0 || options.alwaysUseNodeColor || !library) return -1;
    Material* material = Material::FromObject(library->FindObject(id));
    return material ? material->GetResourceId() : -1;
  };
  const bool tangentFrame = tangents && binormals;
  const double shadowOffset = 10.0 * options.displayOffset;
  const FaceArray& faces = mesh.GetFaces();
  for (const bool backSide : {false, true}) {
    if (backSide ? !back : !front) continue;
    auto materialOf = [&](std::int32_t f) { return backSide ? faces[f].backMaterialId : faces[f].frontMaterialId; };
    // Collects the material ids in order of first use, so each material is set once per side.
    // Faces with ids 5, 5, 7, 5 give the order 5, 7. Comparing with the previous face merely saves
    // the search through the list in long runs.
    std::vector<std::int32_t> order;
    for (std::int32_t f = 0; f < faceCount; ++f) {
      const std::int32_t id = materialOf(f);
      if (f > 0 && id == materialOf(f - 1)) continue;
      bool seen = false;
      for (std::int32_t known : order) seen = seen || known == id;
      if (!seen) order.push_back(id);
    }
    std::int32_t wrapU = 0, wrapV = 0, pending = 0;
    // Turns the vertices added since the last draw command into a new one. It does nothing when
    // none are waiting, so two state changes in a row leave no empty draw.
    auto flush = [&]() {
      if (pending <= 0) return;
      DrawCommand draw;
      draw.count = pending;
      shaded->AddCommand(draw);
      pending = 0;
    };
    // Quads are split along the diagonal from corner 0 to corner 2. The first three entries alone
    // also serve a triangle. The back table visits the same triangles in the opposite winding, so
    // they face the other way.
    static constexpr std::int32_t kFrontCorners[6] = {0, 1, 2, 0, 2, 3};
    static constexpr std::int32_t kBackCorners[6] = {2, 1, 0, 2, 0, 3};
    for (const std::int32_t id : order) {
      DrawCommand material;
      material.kind = DrawCommand::KindMaterial;
      material.value = materialResource(id);
      shaded->AddCommand(material);
      for (std::int32_t f = 0; f < faceCount; ++f) {
        if (materialOf(f) != id) continue;
        const Vector faceNormal = normals ? Vector{} : mesh.GetFaceNormal(f);
        if (faces[f].wrapU != wrapU || faces[f].wrapV != wrapV) {
          // The waiting faces belong to the previous wrap modes, so their draw command has to
          // enter the list before the sampler change.
          flush();
          DrawCommand sampler;
          sampler.kind = DrawCommand::KindSampler;
          sampler.wrapU = wrapU = faces[f].wrapU;
          sampler.wrapV = wrapV = faces[f].wrapV;
          shaded->AddCommand(sampler);
        }
        const std::int32_t corners = positions->corners[f].IsTriangle() ? 3 : 6;
        for (std::int32_t c = 0; c < corners; ++c) {
          const std::int32_t k = backSide ? kBackCorners[c] : kFrontCorners[c];
          // Zeroed first, so channels the mesh lacks, or corners without a value, leave zeros in
          // the vertex.
          ShadedVertex v = {};
          const Vector* p = CornerValue(positions, f, k);
          const Vector position = p ? *p : Vector{};
          const Vector* n = normals ? CornerValue(normals, f, k) : &faceNormal;
          Vector normal = n ? *n : Vector{};
          if (backSide) normal = Negated(normal);
          Put3(v.position, position);
          Put3(v.normal, normal);
          // Tangents are written when the mesh has both tangents and binormals; one without the
          // other is ignored.
          if (tangentFrame) {
            if (const Vector* t = CornerValue(tangents, f, k)) Put3(v.tangent, *t);
            if (const Vector* b = CornerValue(binormals, f, k)) Put3(v.binormal, *b);
          }
          if (const Vector* uv = CornerValue(mapping, f, k)) {
            v.texcoord[0] = static_cast<float>(uv->x);
            v.texcoord[1] = static_cast<float>(uv->y);
          }
          shaded->AddVertex(&v);
          // The shadow copy is pushed against the normal, inward for a front side, which helps
          // keep the surface from shadowing itself. A display offset of 0.01 moves it by 0.1. Both
          // buffers get the same number of vertices, so one capacity serves both.
          AddPoint(shadow, Offset(position, normal, -shadowOffset));
        }
        pending += corners;
      }
      flush();
    }
  }
  shaded->UnlockBuffers();
  shadow->UnlockBuffers();
  ready = true;
}

bool D3D11Surface::Draw(const RenderContext& context, std::int32_t selectionState, bool highlight) {
  if (!ready || !engine) return true;
  engine->SetPointSize(kDrawPointSize);
  Color c = color;
  if (selectionState >= 1 && selectionState <= 3) c = SchemeColor(kSelectedColorKeys[selectionState]);
  // The highlight can push a channel past 1, which the clamp below catches: 0.9 + 0.2 is stored as
  // 1.0.
  if (highlight) {
    c.red += kHighlight;
    c.green += kHighlight;
    c.blue += kHighlight;
  }
  auto clamp = [](double v) { return static_cast<float>(v < 0.0 ? 0.0 : v > 1.0 ? 1.0 : v); };
  engine->WriteConstantVector(GlobalConstantBlock::kDrawColor, clamp(c.red), clamp(c.green), clamp(c.blue),
                              clamp(c.alpha));
  engine->UpdateDrawConstants();
  // Faces naming no material draw through the default material in the node's colour.
  if (Material* fallback = GetDefaultMaterial(context.document)) fallback->SetColorConstants(color);
  const std::int32_t pass = engine->GetCurrentPass();
  const std::int32_t shadingMode = engine->GetShadingMode();
  auto drawOverlay = [&](Buffer slot, D3D11_PRIMITIVE_TOPOLOGY topology, const float* overlayColor) {
    if (!buffers[slot]) return;
    // Without a colour of its own an overlay uses the draw colour already written, with selection
    // and highlight. Points and edges therefore come before the whiskers, which overwrite that
    // constant.
    if (overlayColor) {
      engine->WriteConstantVector(GlobalConstantBlock::kDrawColor, overlayColor[0], overlayColor[1], overlayColor[2],
                                  overlayColor[3]);
      engine->UpdateDrawConstants();
    }
    buffers[slot]->Render(context, topology, 0, false, true);
  };
  // Overlays belong to the colour pass alone, so points, edges and whiskers cast no shadows.
  if (pass == D3DEngine::PassColor) {
    if (shadingMode == 0 || selectionState != 0) drawOverlay(BufferVertices, D3D11_PRIMITIVE_TOPOLOGY_POINTLIST, nullptr);
    if (shadingMode == 0 || engine->ShowEdgesOverShading() || selectionState != 0) {
      drawOverlay(BufferEdges, D3D11_PRIMITIVE_TOPOLOGY_LINELIST, nullptr);
    }
    float normalColor[4];
    D3D11Engine::GetSchemeColorFloat(kFaceNormalColorKey, normalColor);
    const float red[4] = {1, 0, 0, 1}, green[4] = {0, 1, 0, 1};
    drawOverlay(BufferFaceNormals, D3D11_PRIMITIVE_TOPOLOGY_LINELIST, normalColor);
    drawOverlay(BufferFaceTangents, D3D11_PRIMITIVE_TOPOLOGY_LINELIST, red);
    drawOverlay(BufferFaceBinormals, D3D11_PRIMITIVE_TOPOLOGY_LINELIST, green);
  }
  const bool headset = context.viewRecord && context.viewRecord->IsOculusCameraView() &&
                       context.viewRecord->GetHeadsetPassMode() == 1;
  // Mode 0 shows just the overlays. The return comes before the shadow branch, so such a surface
  // casts no shadow either, unless a headset view with pass mode 1 asks for the triangles.
  if (shadingMode == 0 && !headset) return true;
  if (pass == D3DEngine::PassPlanarShadows || pass == D3DEngine::PassCubeShadows) {
    const D3D11Engine::Program program =
        pass == D3DEngine::PassPlanarShadows ? D3D11Engine::ProgramShadowPlanar : D3D11Engine::ProgramShadowCube;
    if (ShaderProgram* shadowProgram = engine->GetProgram(program)) shadowProgram->Apply();
    if (buffers[BufferShadow]) buffers[BufferShadow]->Render(context, D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST, 0, false, false);
    return true;
  }
  ID3D11DeviceContext* deviceContext = engine->GetContext();
  deviceContext->OMSetBlendState(engine->GetBlendState(D3D11Engine::BlendSimple), nullptr, 0xFFFFFFFF);
  if (buffers[BufferShaded]) buffers[BufferShaded]->Render(context, D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST, 0, true, true);
  // Blending is switched on just for the shaded triangles and off again here, so that it does not
  // carry over into whatever is drawn next.
  deviceContext->OMSetBlendState(engine->GetBlendState(D3D11Engine::BlendNone), nullptr, 0xFFFFFFFF);
  return true;
}

// Both ids are resource ids as materialResource returned them, not object ids. Changing the
// commands in place avoids rebuilding the buffers. An old id of -1 would match all faces without a
// material, and a new id of -1 sends faces back to the default one.
void D3D11Surface::ReplaceMaterialId(std::int32_t oldId, std::int32_t newId) {
  D3D11VertexBuffer* shaded = buffers[BufferShaded];
  if (!shaded) return;
  ArrayPtr<DrawCommand>& commands = shaded->GetCommands();
  for (std::int32_t i = 0; i < commands.GetCount(); ++i) {
    if (commands[i]->kind == DrawCommand::KindMaterial && commands[i]->value == oldId) commands[i]->value = newId;
  }
}

}  // namespace QEL
