// The surface resource's build of a polygon mesh against a plain loop that writes the same vertex
// bytes from the mesh arrays and uploads them the same way; and the build's time per face from
// 62,500 to 1,000,000 faces.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <vector>

#include "library/d3d/d3d11/D3D11Engine.h"
#include "library/d3d/d3d11/D3D11Surface.h"
#include "library/d3d/d3d11/D3DLog.h"
#include "library/d3d/d3d11/D3DResource.h"
#include "library/geometry/CustomDataSurfacePoly.h"
#include "platform/d3d11/D3D11.h"

namespace {

using namespace QEL;

// A grid of side x side quads with smooth normals and one mapping channel.
CustomDataSurfacePoly* MakeGrid(std::int32_t side) {
  auto* mesh = new CustomDataSurfacePoly;
  // Neighbouring quads share their points, so a side of 2 gives 9 points for 4 faces.
  const std::int32_t points = (side + 1) * (side + 1), faces = side * side;
  SurfaceChannel* positions = mesh->CreateChannel(CustomDataSurfacePoly::SlotPositions, points, faces);
  SurfaceChannel* normals = mesh->CreateChannel(CustomDataSurfacePoly::SlotNormals, points, faces);
  SurfaceChannel* mapping = mesh->CreateChannel(CustomDataSurfacePoly::SlotMapping0, points, faces);
  for (std::int32_t y = 0; y <= side; ++y) {
    for (std::int32_t x = 0; x <= side; ++x) {
      const std::int32_t i = y * (side + 1) + x;
      const double h = 0.1 * std::sin(x * 0.1) * std::cos(y * 0.1);
      positions->values[i] = {static_cast<double>(x), h, static_cast<double>(y), 1};
      normals->values[i] = Vector::Normalized({-0.01 * std::cos(x * 0.1), 1, 0.01 * std::sin(y * 0.1), 0});
      // Dividing by side keeps the mapping within 0 to 1 at every grid size, while the positions
      // grow with the grid at one unit per quad.
      mapping->values[i] = {static_cast<double>(x) / side, static_cast<double>(y) / side, 0, 0};
    }
  }
  // The vertex and face arrays are sized to match the channels. PlainLoop takes its face count
  // from GetFaces, so a missing resize would leave it nothing to do.
  mesh->GetVertices().Resize(points);
  mesh->GetFaces().Resize(faces);
  for (std::int32_t y = 0; y < side; ++y) {
    for (std::int32_t x = 0; x < side; ++x) {
      const std::int32_t f = y * side + x, a = y * (side + 1) + x;
      // The corners go round the quad's outline. With side 2, face 0 gets 0, 1, 4, 3, so cutting
      // from corner 0 to corner 2 gives two triangles that cover it.
      const std::int32_t quad[4] = {a, a + 1, a + side + 2, a + side + 1};
      // All three channels use the same indices, so a grid point has one position, one normal and
      // one mapping value however many faces meet there.
      for (SurfaceChannel* channel : {positions, normals, mapping}) {
        for (int k = 0; k < 4; ++k) channel->corners[f][k] = quad[k];
      }
    }
  }
  // Needs the corners filled in above. PlainLoop reads the resulting edges for its index buffer,
  // and the caller owns the returned mesh.
  mesh->BuildEdges();
  return mesh;
}

// Owns the engine that all grid sizes share, so its start-up cost is paid once. Debug mode and the
// resource registry are set up before the engine is created and initialized.
struct Bench {
  Bench() {
    D3DLog::SetDebugMode(true);  // the effects come from the source tree
    CreateD3DResourceRegistry();
    engine = new D3D11Engine(D3D11Engine::kRenderEngineId);
    engine->InitCommon();
  }
  ~Bench() { delete engine; }
  D3D11Engine* engine;
};

Bench& Get() {
  // Constructed on the first call rather than at program start, so nothing touches the device
  // until a benchmark runs; destroyed at normal process exit.
  static Bench bench;
  return bench;
}

// Creates a buffer with its contents supplied at creation, so no separate copy call is needed. The
// caller must release the result, which stays null if creation fails. The size is narrowed to a
// 32-bit UINT, so one buffer has to stay below 4 GiB.
ID3D11Buffer* Upload(ID3D11Device* device, const void* data, std::size_t bytes, UINT bind) {
  const D3D11_BUFFER_DESC desc = {static_cast<UINT>(bytes), D3D11_USAGE_DEFAULT, bind, 0, 0, 0};
  const D3D11_SUBRESOURCE_DATA init = {data, 0, 0};
  ID3D11Buffer* buffer = nullptr;
  device->CreateBuffer(&desc, &init, &buffer);
  return buffer;
}

// What the build writes, straight from the arrays: shaded and shadow triangles, the edge points
// and their indices.
void PlainLoop(const CustomDataSurfacePoly& mesh, ID3D11Device* device) {
  const SurfaceChannel* positions = mesh.GetChannel(CustomDataSurfacePoly::SlotPositions);
  const SurfaceChannel* normals = mesh.GetChannel(CustomDataSurfacePoly::SlotNormals);
  const SurfaceChannel* mapping = mesh.GetChannel(CustomDataSurfacePoly::SlotMapping0);
  const std::int32_t faces = mesh.GetFaces().GetCount();
  // The triangles are not indexed: each face writes six full vertices, and the shadow array holds
  // 6 x 3 = 18 floats for them.
  std::vector<ShadedVertex> shaded(static_cast<std::size_t>(faces) * 6);
  std::vector<float> shadow(static_cast<std::size_t>(faces) * 18);
  std::size_t v = 0;
  // Splits a quad into triangles 0-1-2 and 0-2-3. Each face is taken to have four corners, which
  // MakeGrid guarantees.
  static constexpr int kCorners[6] = {0, 1, 2, 0, 2, 3};
  for (std::int32_t f = 0; f < faces; ++f) {
    for (int c : kCorners) {
      const Vector& p = positions->values[positions->corners[f][c]];
      const Vector& n = normals->values[normals->corners[f][c]];
      const Vector& t = mapping->values[mapping->corners[f][c]];
      ShadedVertex& out = shaded[v];
      // Clears whatever the vertex holds besides the position, normal and texture coordinates
      // written below.
      out = {};
      out.position[0] = static_cast<float>(p.x), out.position[1] = static_cast<float>(p.y);
      out.position[2] = static_cast<float>(p.z);
      out.normal[0] = static_cast<float>(n.x), out.normal[1] = static_cast<float>(n.y);
      out.normal[2] = static_cast<float>(n.z);
      out.texcoord[0] = static_cast<float>(t.x), out.texcoord[1] = static_cast<float>(t.y);
      // The shadow vertex is the same point moved 0.01 against its normal: a point at height 0
      // with normal (0, 1, 0) lands at -0.01. Three floats per vertex put vertex v at v * 3.
      float* s = &shadow[v * 3];
      s[0] = static_cast<float>(p.x - n.x * 0.01), s[1] = static_cast<float>(p.y - n.y * 0.01);
      s[2] = static_cast<float>(p.z - n.z * 0.01);
      ++v;
    }
  }
  const std::int32_t points = positions->values.GetCount();
  // Unlike the triangles, edge points are stored once per position and reached through the indices
  // built below.
  std::vector<float> edgePoints(static_cast<std::size_t>(points) * 3);
  for (std::int32_t i = 0; i < points; ++i) {
    const Vector& p = positions->values[i];
    edgePoints[i * 3] = static_cast<float>(p.x), edgePoints[i * 3 + 1] = static_cast<float>(p.y);
    edgePoints[i * 3 + 2] = static_cast<float>(p.z);
  }
  const EdgeArray& edges = mesh.GetEdges();
  std::vector<std::uint32_t> indices(static_cast<std::size_t>(edges.GetCount()) * 2);
  for (std::int32_t e = 0; e < edges.GetCount(); ++e) {
    indices[e * 2] = static_cast<std::uint32_t>(edges[e].vertex0);
    indices[e * 2 + 1] = static_cast<std::uint32_t>(edges[e].vertex1);
  }
  // The list is evaluated in full before the loop body runs, so all four buffers exist together
  // before the first is released. The factor 4 is the size of a float or a 32-bit index.
  for (ID3D11Buffer* b : {Upload(device, shaded.data(), shaded.size() * sizeof(ShadedVertex), D3D11_BIND_VERTEX_BUFFER),
                          Upload(device, shadow.data(), shadow.size() * 4, D3D11_BIND_VERTEX_BUFFER),
                          Upload(device, edgePoints.data(), edgePoints.size() * 4, D3D11_BIND_VERTEX_BUFFER),
                          Upload(device, indices.data(), indices.size() * 4, D3D11_BIND_INDEX_BUFFER)}) {
    if (b) b->Release();
  }
}

// Each iteration builds the surface once and runs the plain loop once; the reported time is the
// build's, the counter "build_vs_loop" the ratio of the two.
void BM_SurfaceBuild(benchmark::State& state) {
  Bench& bench = Get();
  const auto side = static_cast<std::int32_t>(state.range(0));
  CustomDataSurfacePoly* mesh = MakeGrid(side);
  D3D11Surface::Options options;
  options.smoothShading = true;
  // One untimed round first: each size then starts warm, as the smaller ones otherwise do
  // from their many iterations while the largest runs once.
  {
    D3D11Surface surface(bench.engine, nullptr, true);
    surface.Build(*mesh, options, nullptr);
    PlainLoop(*mesh, bench.engine->GetDevice());
  }
  double build = 0, loop = 0;
  for (auto _ : state) {
    // Constructed before the clock starts and destroyed at the end of the iteration, so neither
    // its set-up nor its release is charged to the build or the loop.
    D3D11Surface surface(bench.engine, nullptr, true);
    auto start = std::chrono::steady_clock::now();
    surface.Build(*mesh, options, nullptr);
    const double b = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    start = std::chrono::steady_clock::now();
    PlainLoop(*mesh, bench.engine->GetDevice());
    const double l = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    build += b;
    loop += l;
    // Only the build's seconds reach the library. The minimum time of 3 seconds therefore counts
    // builds alone, and the wall time of a run is longer because the plain loop comes on top.
    state.SetIterationTime(b);
  }
  // Totals the faces over all iterations, so that dividing the summed seconds by it gives the mean
  // cost per face.
  const double faces = static_cast<double>(side) * side * static_cast<double>(state.iterations());
  state.counters["ns_per_face_build"] = build * 1e9 / faces;
  state.counters["ns_per_face_loop"] = loop * 1e9 / faces;
  state.counters["build_vs_loop"] = build / loop;
  delete mesh;
}
// The arguments are side lengths: 250, 500 and 1000 give 62,500, 250,000 and 1,000,000 faces.
BENCHMARK(BM_SurfaceBuild)->Arg(250)->Arg(500)->Arg(1000)->MinTime(3.0)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
