// A key added in the animation editor: WindowAnimation::AddInsertKey on a track of 10,000
// keys of an object holding 200 attributes, against the floor of that work measured in the
// same run, DataContainer::Clone of the object's container (the undo snapshot) plus one
// AnimationTrack::SetKey. Both sides free their snapshot outside the timing.
// add_key_over_floor is the ratio.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>

#include "GroupTree.h"
#include "application/ClassTable.h"
#include "application/DocumentScene.h"
#include "application/windows/animation/WindowAnimation.h"
#include "library/core/ProgramServices.h"
#include "library/data/AnimationTrack.h"
#include "library/data/AttributeTemplateRegistry.h"
#include "library/data/ClassLibrary.h"
#include "library/data/CustomDataKinds.h"
#include "library/data/DataContainer.h"
#include "library/data/ManagerHistory.h"
#include "library/data/NodeQueries.h"
#include "library/nodes/Node.h"
#include "library/nodes/NodeGroup.h"

namespace {

constexpr std::int32_t kKeys = 10000;
constexpr std::int32_t kAttributes = 200;

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

struct Program : QEL::ProgramServices {
  Program() {
    QEL::AttachServices(this);
    QEL::RegisterCustomDataKinds(nullptr);
    QEL::RegisterAllClasses();
    QEL::AttachNodeQueries(&QEL::Node::GetObjectModelQueries());
  }
  QEL::TemplateRegistry* GetTemplateRegistry() const override { return templates; }
  QEL::Document* GetCurrentDocument() const override { return document; }

  QEL::TemplateRegistry* templates = new QEL::TemplateRegistry;
  QEL::Document* document = nullptr;
};

struct Scene {
  Scene() {
    static Program program;
    document = std::make_unique<QEL::DocumentScene>(QEL::DocumentScene::kUser);
    document->InitDefaults();
    program.document = document.get();
    node = bench::Adopt(QEL::NodeGroup::Create(document.get()), *document);
    QEL::DataContainer* attributes = node->GetAttributes();
    for (std::int32_t i = 0; i < kAttributes; ++i) attributes->SetFloat64(0x7000 + i, i * 0.5);
    window = std::make_unique<QEL::WindowAnimation>(nullptr, false);
    // Hidden, so that the redraw the command asks for paints nothing: the paint is the
    // window system's cost, measured by its own benchmarks.
    window->Show(false);
    window->CollectTracks();
    for (std::int32_t i = 0; i < window->GetTracks().GetCount() && !track; ++i) {
      if (window->GetTracks()[i].objectId == node->GetObjectId()) track = window->GetTracks()[i].track;
    }
    if (!track) return;
    for (std::int32_t k = 0; k < kKeys; ++k) {
      QEL::AnimationKey key;
      key.frame = k;
      key.value = (k % 13) * 0.25;
      key.flags = 12;
      track->SetKey(key);
    }
    window->SetSelection(1, node->GetObjectId(), track, nullptr);
  }
  std::unique_ptr<QEL::DocumentScene> document;
  QEL::Node* node = nullptr;
  std::unique_ptr<QEL::WindowAnimation> window;
  QEL::AnimationTrack* track = nullptr;
};

void BM_AddInsertKey(benchmark::State& state) {
  Scene scene;
  if (!scene.track) {
    state.SkipWithError("no track");
    return;
  }
  double editor = 0;
  double floor = 0;
  std::int64_t rounds = 0;
  for (auto _ : state) {
    const double frame = kKeys / 2 + (rounds % 100);
    auto start = std::chrono::steady_clock::now();
    const double point[2] = {frame, 1.5};
    scene.window->AddInsertKey(point);
    editor += Seconds(start);
    scene.document->GetHistory()->ClearUndo();
    scene.window->SetSelection(1, scene.node->GetObjectId(), scene.track, nullptr);

    start = std::chrono::steady_clock::now();
    QEL::DataContainer* snapshot = scene.node->GetAttributes()->Clone();
    QEL::AnimationKey key;
    key.frame = static_cast<std::int32_t>(frame);
    key.value = 1.5;
    key.flags = 12;
    scene.track->SetKey(key);
    floor += Seconds(start);
    delete snapshot;
    ++rounds;
  }
  state.counters["add_key_us"] = editor / rounds * 1e6;
  state.counters["floor_us"] = floor / rounds * 1e6;
  state.counters["add_key_over_floor"] = floor > 0 ? editor / floor : 0;
}
BENCHMARK(BM_AddInsertKey)->Iterations(400)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
