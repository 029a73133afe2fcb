// The ray-cast image of a 640 x 480 Front view over one sphere of 20,000 faces against
// casting the same rays straight into the sphere's mesh, over the same run:
//   image_rays_per_s    pixels of RenderRaycastImage per second (each also makes its ray);
//   direct_rays_per_s   ray casts per second of the precomputed rays;
//   image_vs_direct     the ratio of their times, which should stay under 1.5.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "BenchDocument.h"
#include "library/core/ClassIds.h"
#include "library/data/ClassLibrary.h"
#include "library/data/ClassRegistry.h"
#include "library/data/CustomDataView.h"
#include "library/data/DataContainer.h"
#include "library/geometry/CustomDataSurfacePoly.h"
#include "library/geometry/NodeSurface.h"
#include "library/geometry/NodeSurfacePoly.h"
#include "library/nodes/Node.h"
#include "library/view/ControlView3D.h"

namespace {

using namespace QEL;

// Builds a sphere mesh, puts it into a document as a surface node and times two ways of casting
// one ray per pixel at it. The control renders the whole image and makes its rays on the way,
// while the direct loop runs over rays prepared from the same view geometry. Both work on the
// node's evaluated mesh, whose accelerator is built before the clock starts.
constexpr std::int32_t kWidth = 640, kHeight = 480;
constexpr int kRings = 100, kSegments = 200;

// A sphere of radius 3 about the origin: kRings bands of kSegments quads, the bands at the
// poles closing on one point.
CustomDataSurfacePoly* SphereMesh() {
  auto* mesh = new CustomDataSurfacePoly;
  // There is one more ring of vertices than of faces: 101 * 200 = 20,200 vertices for 100 * 200 =
  // 20,000 quads. Each pole is a full ring of 200 vertices at the same place.
  const int vertexCount = (kRings + 1) * kSegments;
  SurfaceChannel* positions = mesh->CreateChannel(CustomDataSurfacePoly::SlotPositions, vertexCount, kRings * kSegments);
  mesh->GetVertices().Resize(vertexCount);
  mesh->GetFaces().Resize(kRings * kSegments);
  for (int r = 0; r <= kRings; ++r) {
    // The angle runs from 0 to pi inclusive: ring 0 lies at y = 3, ring 50 on the equator and ring
    // 100 at y = -3.
    const double polar = std::numbers::pi * r / kRings;
    for (int s = 0; s < kSegments; ++s) {
      const double around = 2.0 * std::numbers::pi * s / kSegments;
      positions->values[r * kSegments + s] =
          Vector{3.0 * std::sin(polar) * std::cos(around), 3.0 * std::cos(polar), 3.0 * std::sin(polar) * std::sin(around), 1.0};
    }
  }
  for (int r = 0; r < kRings; ++r) {
    for (int s = 0; s < kSegments; ++s) {
      // The last segment wraps to the first vertex of its ring (199 to 0), which closes the sphere
      // without a doubled seam column.
      const int next = (s + 1) % kSegments;
      CornerQuad& quad = positions->corners[r * kSegments + s];
      // The corners go around the quad: the first one is 0, 1, 201, 200. In the top band the first
      // two corners coincide, in the bottom band the last two.
      quad.c[0] = r * kSegments + s;
      quad.c[1] = r * kSegments + next;
      quad.c[2] = (r + 1) * kSegments + next;
      quad.c[3] = (r + 1) * kSegments + s;
    }
  }
  mesh->BuildEdges();
  return mesh;
}

// A document whose first view is a default Front view.
class Scene : public BenchDocument {
 public:
  Scene() {
    auto* view = static_cast<CustomDataView*>(CustomDataView::Create());
    view->InitDefaultAttributes();
    // RaycastImage selects this entry with SetViewIndex(0).
    GetAttributes()->GetOrAddArrayItem(kViewsId, 0)->SetCustomData(view);
  }
};

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void RaycastImage(benchmark::State& state) {
  BenchProgram& program = StartBenchProgram(RegisterSurfaceBaseClasses);
  Scene scene;
  // The program only borrows the scene, which is a local object; the pointer is cleared again at
  // the end of the run.
  program.document = &scene;
  auto* sphere = static_cast<NodeSurfacePoly*>(CreateObjectOfClass(&scene, nullptr, NodeSurfacePoly::kClassId));
  if (!sphere) {
    state.SkipWithError("no surface class");
    return;
  }
  scene.GetClassLibrary()->AddObject(sphere, nullptr);
  sphere->SetGeometry(SphereMesh());
  sphere->EvaluateGeometry(false);
  // The rays are cast into the evaluated geometry rather than the mesh handed to SetGeometry, so
  // the evaluation has to come first. The cast gives null if there is no result or it is of
  // another class.
  auto* mesh = dynamic_cast<CustomDataSurfacePoly*>(sphere->GetEvaluatedGeometry());
  if (!mesh) {
    state.SkipWithError("no evaluated mesh");
    return;
  }
  // Building here keeps the cost out of both timed parts.
  mesh->BuildAccelerator();

  ControlView3D control;
  control.SetDocument(&scene);
  control.SetViewIndex(0);
  control.SetRect(0, 0, kWidth, kHeight);
  // Taken after the rectangle is set, so that the pick rays belong to a 640 x 480 view.
  const ViewGeometry geometry = control.GetGeometry();
  struct Ray {
    Vector start, end;
  };
  std::vector<Ray> rays;
  // Makes 640 * 480 = 307,200 rays, row by row, before the timing, so the direct side pays for the
  // casts alone.
  for (std::int32_t y = 0; y < kHeight; ++y) {
    for (std::int32_t x = 0; x < kWidth; ++x) {
      Ray ray{{0.0, 0.0, 0.0, 1.0}, {0.0, 0.0, 0.0, 1.0}};
      geometry.GetPickRay(x, y, ray.start, ray.end);
      rays.push_back(ray);
    }
  }
  const DataContainer* level1 = sphere->GetAttributes();
  // Both matrices are read once; the direct loop does not look up attributes for each ray.
  const Matrix toWorld = level1->GetMatrix(Node::kWorldMatrixId);
  const Matrix toLocal = level1->GetMatrix(Node::kWorldMatrixInverseId);
  // Four bytes per pixel, 1,228,800 in all.
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(kWidth) * kHeight * 4);

  double imageSeconds = 0.0, directSeconds = 0.0;
  std::int64_t hits = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    control.RenderRaycastImage(pixels.data(), kWidth, kHeight);
    benchmark::DoNotOptimize(pixels.data());
    const double image = Seconds(start);
    imageSeconds += image;

    start = std::chrono::steady_clock::now();
    for (const Ray& ray : rays) {
      // Distance and face start afresh for each ray, so a near hit of one ray cannot limit the
      // next.
      double distance = 1e14;
      std::int32_t face = -1;
      hits += mesh->RayCast(toWorld, toLocal, ray.start, ray.end, &distance, &face) ? 1 : 0;
    }
    benchmark::DoNotOptimize(hits);
    directSeconds += Seconds(start);
    // The reported time is that of the image alone; the direct casts enter only through the
    // counters.
    state.SetIterationTime(image);
  }
  // Every iteration casts the full set once on each side, so one count serves both rates and the
  // hit share.
  const double rayCount = static_cast<double>(rays.size()) * static_cast<double>(state.iterations());
  state.counters["image_rays_per_s"] = imageSeconds > 0 ? rayCount / imageSeconds : 0;
  state.counters["direct_rays_per_s"] = directSeconds > 0 ? rayCount / directSeconds : 0;
  state.counters["image_vs_direct"] = directSeconds > 0 ? imageSeconds / directSeconds : 0;
  state.counters["hit_share"] = rayCount > 0 ? static_cast<double>(hits) / rayCount : 0;
  // Must happen before the scene goes out of scope.
  program.document = nullptr;
}
BENCHMARK(RaycastImage)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
