// The private copy a renderer or preview thread takes of a scene: DocumentScene::CreateCopy
// of a document of N group nodes (a tree three wide, about ten deep below the root) against
// the floor of that work, cloning the same attribute containers alone (the document's and
// every object's), measured in the same run. copy_over_clone is the ratio of the two;
// copy_per_node_growth and clone_per_node_growth are each one's time per node over that of
// the smallest scene (1.0 = linear).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "GroupTree.h"
#include "application/ClassTable.h"
#include "application/DocumentScene.h"
#include "library/core/ProgramServices.h"
#include "library/core/Vector.h"
#include "library/data/AttributeTemplateRegistry.h"
#include "library/data/BaseClass.h"
#include "library/data/ClassLibrary.h"
#include "library/data/ClassRegistry.h"
#include "library/data/CustomDataKinds.h"
#include "library/data/DataContainer.h"
#include "library/data/NodeQueries.h"
#include "library/nodes/Node.h"
#include "library/nodes/NodeGroup.h"

namespace {

using QEL::DocumentScene;
using QEL::Node;

constexpr std::int64_t kSmallestScene = 6250;

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The allocator merges the small chunks freed by deleting one side at its next large
// request; made here, outside the timing, so that neither side pays for the other's
// deletion and both start from the same allocator state.
void MergeFreedChunks() {
  void* large = std::malloc(64 << 10);
  benchmark::DoNotOptimize(large);
  std::free(large);
}

// The benchmark's program-wide services: a template registry that lasts the whole run.
struct Program : QEL::ProgramServices {
  Program() {
    QEL::AttachServices(this);
    QEL::RegisterCustomDataKinds(nullptr);
    QEL::RegisterAllClasses();
    QEL::AttachNodeQueries(&QEL::Node::GetObjectModelQueries());
  }
  QEL::TemplateRegistry* GetTemplateRegistry() const override { return templates; }

  QEL::TemplateRegistry* templates = new QEL::TemplateRegistry;
};

std::unique_ptr<DocumentScene> BuildScene(std::int64_t nodes) {
  static Program program;
  auto document = std::make_unique<DocumentScene>(DocumentScene::kUser);
  document->InitDefaults();
  DocumentScene maker(DocumentScene::kUser);
  QEL::BaseClass* root = bench::Adopt(QEL::CreateObjectOfClass(&maker, nullptr, 0x1F00), *document);
  document->GetAttributes()->SetInt32(DocumentScene::kRootNodeId, root->GetObjectId());
  document->GetClassLibrary()->SetNextObjectId(maker.GetClassLibrary()->GetNextObjectId());
  bench::AddGroupTree(*document, Node::FromObject(root), nodes);
  return document;
}

double smallestCopyPerNode = 0;
double smallestClonePerNode = 0;

void BM_DocumentCopy(benchmark::State& state) {
  const std::unique_ptr<DocumentScene> scene = BuildScene(state.range(0));
  QEL::ClassLibrary* objects = scene->GetClassLibrary();
  double copyTime = 0;
  double cloneTime = 0;
  bool ok = true;
  // The first copy of a run takes its memory fresh from the system and pays a page fault
  // per page, which the clones that follow, reusing what it freed, would not: one untimed
  // copy first, so that both sides start from a heap of the same size.
  delete scene->CreateCopy(DocumentScene::kOfflineRenderer, false);
  MergeFreedChunks();
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    DocumentScene* copy = scene->CreateCopy(DocumentScene::kOfflineRenderer, false);
    copyTime += Seconds(start);
    ok = copy && copy->GetClassLibrary()->GetObjectCount() == objects->GetObjectCount() && ok;
    delete copy;
    MergeFreedChunks();

    std::vector<QEL::DataContainer*> clones(static_cast<std::size_t>(objects->GetObjectCount()) + 1);
    start = std::chrono::steady_clock::now();
    clones[0] = scene->GetAttributes()->Clone();
    for (std::int32_t i = 0; i < objects->GetObjectCount(); ++i) {
      clones[static_cast<std::size_t>(i) + 1] = objects->GetObject(i)->GetAttributeTree()->Clone();
    }
    cloneTime += Seconds(start);
    for (QEL::DataContainer* clone : clones) delete clone;
    MergeFreedChunks();
  }
  const double iterations = static_cast<double>(state.iterations());
  const double nodes = static_cast<double>(state.range(0));
  const double copyPerNode = copyTime / iterations / nodes;
  const double clonePerNode = cloneTime / iterations / nodes;
  if (state.range(0) == kSmallestScene) {
    smallestCopyPerNode = copyPerNode;
    smallestClonePerNode = clonePerNode;
  }
  state.counters["copy_ms"] = copyTime / iterations * 1e3;
  state.counters["clone_ms"] = cloneTime / iterations * 1e3;
  state.counters["copy_over_clone"] = copyTime / cloneTime;
  state.counters["copy_per_node_growth"] = copyPerNode / smallestCopyPerNode;
  state.counters["clone_per_node_growth"] = clonePerNode / smallestClonePerNode;
  if (!ok) state.SkipWithError("a copy failed or lost objects");
}

BENCHMARK(BM_DocumentCopy)
    ->Arg(kSmallestScene)
    ->Arg(25000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
