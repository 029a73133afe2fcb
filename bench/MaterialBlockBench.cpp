// What the renderer asks of every universal material before a frame: the constant block and
// the define table of 1,000 materials in a document with an active environment, against a
// plain loop reading the same attributes and links through the container getters.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "BenchDocument.h"
#include "library/data/AttributeTemplate.h"
#include "library/data/CustomDataView.h"
#include "library/data/Data.h"
#include "library/data/Link.h"
#include "library/shading/Material.h"
#include "library/shading/MaterialUniversal.h"
#include "library/shading/NodeEnvironment.h"

namespace {

using namespace QEL;

constexpr std::int32_t kMaterials = 1000;
// The position in this list is also the position in PlainValues::links.
constexpr std::int32_t kLinkIds[10] = {0x3110, 0x3210, 0x3310, 0x3410, 0x3600, 0x3700, 0x3800, 0x3190, 0x3480, 0x3510};

void RegisterShadingClasses() {
  RegisterClass(u"Node", u"Node", ClassId::Node, -1, Node::Create, Node::BuildAttributeTemplate);
  RegisterClass(u"Material", u"Material", Material::kClassId, -1, Material::NewObject,
                Material::BuildAttributeTemplate);
  RegisterClass(u"NodeEnvironment", u"Environment", NodeEnvironment::kClassId, -1, NodeEnvironment::NewObject,
                NodeEnvironment::BuildAttributeTemplate);
  RegisterClass(u"Material Universal", u"Material Universal", MaterialUniversal::kUniversalClassId, -1,
                MaterialUniversal::NewObject, MaterialUniversal::BuildAttributeTemplate);
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The values of one material as a plain reader collects them.
struct PlainValues {
  // The size must stay a power of two that matches the mask 63 in ReadPlain.
  double numbers[64];
  std::int32_t links[10];
};

// Every attribute of the universal template read by its kind, then the ten links' targets.
void ReadPlain(const DataContainer& group, const std::vector<std::pair<std::int32_t, DataKind>>& ids,
               PlainValues& out) {
  std::int32_t n = 0;
  for (const auto& [id, kind] : ids) {
    const Data* value = group.Find(id);
    double v = 0.0;
    // A missing attribute, or one whose kind differs from the template's default, is not read and
    // counts as 0.
    if (value && value->GetKind() == kind) {
      switch (kind) {
        case DataKindBool: v = value->GetBool(); break;
        case DataKindInt32: v = value->GetInt32(); break;
        case DataKindFloat64: v = value->GetFloat64(); break;
        case DataKindColor:
          // Adding the three components makes the reader touch each of them; a null colour leaves
          // 0.
          if (const Color* c = value->GetColor()) v = c->red + c->green + c->blue;
          break;
        // Other kinds are only looked up and checked, not read; 1 marks that the attribute was
        // there.
        default: v = 1.0; break;
      }
    }
    // The index wraps, so a 65th value overwrites slot 0 instead of running past the array. The
    // numbers only keep the reads from being optimized away, so overwriting does no harm.
    out.numbers[n++ & 63] = v;
  }
  for (std::int32_t i = 0; i < 10; ++i) {
    const Link* link = group.GetLink(kLinkIds[i]);
    out.links[i] = link ? link->GetTargetId() : -1;
  }
}

void BM_UniversalBlocksAndDefines(benchmark::State& state) {
  BenchProgram& program = StartBenchProgram(RegisterShadingClasses);
  BenchDocument document;
  // Set before any object is created, so that the document is already the current one while the
  // scene is built.
  program.document = &document;
  ClassLibrary* library = document.GetClassLibrary();
  BaseClass* environmentObject = CreateObjectOfClass(&document, nullptr, NodeEnvironment::kClassId);
  NodeEnvironment* environment = NodeEnvironment::FromObject(environmentObject);
  if (!environment) {
    state.SkipWithError("no environment");
    return;
  }
  library->AddObject(environment, nullptr);
  environment->MakeActive();
  std::vector<MaterialUniversal*> materials;
  for (std::int32_t i = 0; i < kMaterials; ++i) {
    MaterialUniversal* material = MaterialUniversal::Create(&document);
    // Stopping early leaves the list short, which the size check after the loop turns into a
    // skipped benchmark.
    if (!material) break;
    library->AddObject(material, nullptr);
    materials.push_back(material);
  }
  if (materials.size() != static_cast<std::size_t>(kMaterials)) {
    state.SkipWithError("materials not made");
    return;
  }
  // The ids and kinds are collected once, outside the timed loop, so the plain side pays for
  // reading values and not for walking the template.
  std::vector<std::pair<std::int32_t, DataKind>> ids;
  Array<AttributeDescriptor*> descriptors;
  MaterialUniversal::GetTemplate()->GetDescriptors().Collect(descriptors);
  for (std::int32_t i = 0; i < descriptors.GetCount(); ++i) {
    // The kind is taken from the default value; a descriptor without one has no kind to compare
    // with and is left out.
    const Data* value = descriptors[i]->GetDefault();
    if (value) ids.emplace_back(descriptors[i]->GetId(), static_cast<DataKind>(value->GetKind()));
  }
  CustomDataView view;
  // The defaults are set up first, so that the three flags below are written over them and not the
  // other way round.
  view.InitDefaultAttributes();
  for (std::int32_t id : {0x1220, 0x1230, 0x1240}) view.GetAttributes()->SetBool(id, true);
  // One entry per material, allocated before timing, so the plain loop writes into memory that is
  // already there.
  std::vector<PlainValues> plain(materials.size());

  double materialTotal = 0.0, plainTotal = 0.0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    // The plain side runs first in each iteration, over the same materials the second half then
    // processes.
    for (std::size_t i = 0; i < materials.size(); ++i) ReadPlain(*materials[i]->GetLevel2Attributes(), ids, plain[i]);
    plainTotal += Seconds(start);
    benchmark::DoNotOptimize(plain.data());
    start = std::chrono::steady_clock::now();
    // Both calls are timed together for each material, so the ratio covers the block and the
    // defines as one cost.
    for (MaterialUniversal* material : materials) {
      material->FillConstantBlock();
      material->FillShaderDefines(&view);
    }
    const double elapsed = Seconds(start);
    materialTotal += elapsed;
    // Only the materials' share is reported as the iteration's time; the plain loop shows up in
    // the counters alone.
    state.SetIterationTime(elapsed);
    benchmark::DoNotOptimize(materials.back()->GetConstantBlock());
  }
  state.counters["materials_ms"] = 1000.0 * materialTotal / state.iterations();
  state.counters["plain_ms"] = 1000.0 * plainTotal / state.iterations();
  // A ratio of totals over all iterations, so long iterations weigh more than in a mean of ratios:
  // 6 ms against 4 ms gives 1.5.
  state.counters["ratio"] = materialTotal / plainTotal;
  state.counters["attributes"] = static_cast<double>(ids.size());
  // The program outlives this function, so the pointer is cleared before the local document is
  // destroyed.
  program.document = nullptr;
}
// Manual time is what makes the framework use SetIterationTime. The minimum of one second
// therefore counts material time only, and the run itself lasts longer.
BENCHMARK(BM_UniversalBlocksAndDefines)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

BENCHMARK_MAIN();
