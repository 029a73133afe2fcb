// The modifier stack on a grid of 512 x 512 quads (263,169 points), each against a baseline
// timed in the same iteration:
// - cache: bend, twist, taper and stretch on the grid, one update after an edit of the last
//   one, against that deformer's own DeformSurface on a copy of the base plus copies of the
//   three caches before it and of its result, the copies the stack makes (cache_ratio);
// - point loop: the bend's DeformSurfacePoints against a plain loop over the same positions
//   in a std::vector doing L^-1, the bend formula and L inline, each followed by the same
//   ComputeNormals (loop_ratio).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <vector>

#include "BenchDocument.h"
#include "library/core/Matrix.h"
#include "library/data/CustomData.h"
#include "library/geometry/CustomDataSurfacePoly.h"
#include "library/nodes/NodeRoot.h"
#include "library/nodes/generators/NodeSurfacePolyPlane.h"
#include "library/nodes/modifiers/NodeModifier.h"
#include "library/nodes/modifiers/NodeModifierBend.h"
#include "library/nodes/modifiers/NodeModifierStretch.h"
#include "library/nodes/modifiers/NodeModifierTaper.h"
#include "library/nodes/modifiers/NodeModifierTwist.h"

namespace {

using namespace QEL;

constexpr std::int32_t kSegments = 512;

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void RegisterClasses() {
  RegisterSurfaceBaseClasses();
  RegisterClass(u"NodeRoot", u"Root", ClassId::NodeRoot, -1, NodeRoot::NewObject, nullptr);
  RegisterClass(u"NodeModifier", u"Modifier", NodeModifier::kClassId, -1, NodeModifier::NewObject,
                NodeModifier::BuildAttributeTemplate);
  RegisterClass(u"NodeModifierBend", u"Bend Deformation", NodeModifierBend::kClassId, 0x4300,
                NodeModifierBend::NewObject, NodeModifierBend::BuildAttributeTemplate);
  RegisterClass(u"NodeModifierTwist", u"Twist Deformation", NodeModifierTwist::kClassId, 0x4301,
                NodeModifierTwist::NewObject, NodeModifierTwist::BuildAttributeTemplate);
  RegisterClass(u"NodeModifierStretch", u"Stretch Deformation", NodeModifierStretch::kClassId, 0x4304,
                NodeModifierStretch::NewObject, NodeModifierStretch::BuildAttributeTemplate);
  RegisterClass(u"NodeModifierTaper", u"Taper Deformation", NodeModifierTaper::kClassId, 0x4307,
                NodeModifierTaper::NewObject, NodeModifierTaper::BuildAttributeTemplate);
}

// The program reference is declared before the document, so the classes are registered before the
// document is built. The destructor clears the program's pointer while the document still exists.
struct Scene {
  Scene() : program(StartBenchProgram(RegisterClasses)) { program.document = &document; }
  ~Scene() { program.document = nullptr; }
  BenchProgram& program;
  BenchDocument document;
};

// Each call builds a new mesh that the caller must place: the cache benchmark hands it to the
// surface, the bend benchmark keeps it in a unique_ptr.
CustomDataSurfacePoly* NewGrid() {
  return NodeSurfacePolyPlane::BuildPlaneGrid(4.0, 4.0, kSegments, kSegments, false, true);
}

// The class must have been registered by RegisterClasses, and the scene must be alive, as the
// object is made for its document and added to its library.
Node* AddObject(Scene& scene, std::int32_t classId) {
  Node* node = Node::FromObject(CreateObjectOfClass(&scene.document, nullptr, classId));
  scene.document.GetClassLibrary()->AddObject(node, nullptr);
  return node;
}

void BM_CacheAfterEditingTheLastDeformer(benchmark::State& state) {
  Scene scene;
  ClassLibrary& library = *scene.document.GetClassLibrary();
  auto* surface = static_cast<NodeSurfacePoly*>(AddObject(scene, NodeSurfacePoly::kClassId));
  surface->SetGeometry(NewGrid());
  // The order matters: the loop below edits the last modifier through the stretch's ratio id, so
  // the stretch has to stay at the end. The three before it are the ones whose caches the baseline
  // copies.
  const std::int32_t classes[] = {NodeModifierBend::kClassId, NodeModifierTwist::kClassId,
                                  NodeModifierTaper::kClassId, NodeModifierStretch::kClassId};
  std::vector<NodeModifier*> modifiers;
  for (std::int32_t classId : classes) {
    auto* modifier = NodeModifier::FromNode(AddObject(scene, classId));
    modifier->GetLevel3Attributes()->SetFloat64(0x4020, 0.5);
    Node::AddTag(surface, modifier, nullptr);
    modifiers.push_back(modifier);
  }
  surface->SetChangeFlags(Node::kChangeGeometry | Node::kChangeTransform);
  library.SetOrderDirty();
  // This first update runs before timing and evaluates the whole stack, so the loop starts with
  // the caches filled and GetCachedResult has results to return.
  library.Update();
  NodeModifier* last = modifiers.back();
  double ratio = 0.5;
  double updateTime = 0, baselineTime = 0;
  for (auto _ : state) {
    // A new value in each iteration, 0.51, then 0.52 and so on, so that every update follows a
    // real change.
    ratio += 0.01;
    last->GetLevel3Attributes()->SetFloat64(NodeModifierStretch::kRatioId, ratio);
    auto start = std::chrono::steady_clock::now();
    // Storing the value is left outside the clock; the invalidation is the timed call, and the
    // update it sets off is what is measured.
    last->InvalidateAttribute(NodeModifierStretch::kRatioId);
    updateTime += Seconds(start);

    start = std::chrono::steady_clock::now();
    // The baseline rebuilds by hand what one update costs: a copy of the base to deform, the
    // earlier caches, the deformer itself and a copy of its result.
    CustomData* slot = surface->GetGeometry()->Clone();
    // Each copy is deleted at once because only the cost of making it matters. The limit of 3 is
    // the number of modifiers before the last and must follow the list of classes.
    for (int i = 0; i < 3; ++i) delete modifiers[i]->GetCachedResult()->Clone();
    last->DeformSurface(surface, slot);
    // Stands for storing the result in the last modifier's own cache; it has to come after
    // DeformSurface to copy the deformed mesh.
    delete slot->Clone();
    delete slot;
    baselineTime += Seconds(start);
  }
  const double iterations = static_cast<double>(state.iterations());
  state.counters["update_ms"] = updateTime / iterations * 1e3;
  state.counters["baseline_ms"] = baselineTime / iterations * 1e3;
  state.counters["cache_ratio"] = updateTime / baselineTime;
}

void BM_BendPointLoop(benchmark::State& state) {
  Scene scene;
  auto* bend = static_cast<NodeModifierBend*>(AddObject(scene, NodeModifierBend::kClassId));
  // Must equal the angle constant of the baseline below. The radius is not set here, so the
  // baseline's 1.0 has to match the value the bend starts with, or the two loops compute different
  // shapes.
  bend->GetLevel3Attributes()->SetFloat64(NodeModifierBend::kAngleId, 45.0);
  // The grid lies in the XZ plane: bent about Z.
  bend->GetLevel3Attributes()->SetInt32(NodeModifierAxis::kAxisId, 2);
  std::unique_ptr<CustomDataSurfacePoly> grid(NewGrid());
  const Matrix local = bend->GetLocalMatrix();
  Matrix inverse = local;
  // Inverts in place, hence the copy: the loop needs both the matrix and its inverse.
  inverse.InvertAffine();
  const double angle = 45.0, radius = 1.0;
  double loopTime = 0, baselineTime = 0;
  for (auto _ : state) {
    CustomData* slot = grid->Clone();
    auto start = std::chrono::steady_clock::now();
    bend->DeformSurfacePoints(nullptr, slot);
    loopTime += Seconds(start);
    // Deleted after the clock has been read, like the baseline's copy below, so neither side pays
    // for freeing its mesh.
    delete slot;

    auto* copy = static_cast<CustomDataSurfacePoly*>(grid->Clone());
    SurfaceChannel& positions = *copy->GetChannel(0);
    // The copy into the vector is made before the clock starts; only the way back into the mesh is
    // timed.
    std::vector<Vector> points(positions.values.GetItems(), positions.values.GetItems() + positions.values.GetCount());
    start = std::chrono::steady_clock::now();
    // The x coordinate of the bend's centre: 1 * 180 / (45 * pi) is about 1.273. An angle of 0
    // would divide by zero here, which the constant 45 rules out.
    const double r = radius * 180.0 / (angle * std::numbers::pi);
    for (Vector& p : points) {
      Vector m;
      Matrix::TransformVector(m, inverse, p);
      // The angle in radians grows with the distance along z. At z = 1 it is 45 degrees, about
      // 0.785; at z = 0 it is 0 and the point stays where it is.
      const double theta = angle * m.z * std::numbers::pi / (radius * 180.0);
      // Turns the point about the centre at x = r. For x = 0 and z = 1 the offset is -1.273, which
      // gives x = -1.273 * 0.707 + 1.273, about 0.373, and z = 0.707 * 1.273, about 0.900. y and w
      // pass through unchanged.
      const Vector bent{(m.x - r) * std::cos(theta) + r, m.y, -std::sin(theta) * (m.x - r), m.w};
      Matrix::TransformVector(p, local, bent);
    }
    // The points go back into the mesh before the normals are computed, because ComputeNormals
    // works on the mesh and not on the vector. This copying counts as baseline time.
    for (std::size_t i = 0; i < points.size(); ++i) positions.values[static_cast<std::int32_t>(i)] = points[i];
    copy->ComputeNormals(0.0);
    baselineTime += Seconds(start);
    delete copy;
  }
  const double iterations = static_cast<double>(state.iterations());
  state.counters["loop_ms"] = loopTime / iterations * 1e3;
  state.counters["baseline_ms"] = baselineTime / iterations * 1e3;
  state.counters["loop_ratio"] = loopTime / baselineTime;
}

// The time printed for this benchmark and the next covers the whole iteration, with the baseline
// and the untimed copies in it. The comparison is to be read from the counters.
BENCHMARK(BM_CacheAfterEditingTheLastDeformer)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BendPointLoop)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
