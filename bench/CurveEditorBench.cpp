// A render of the animation window's curve editor at 1600 x 800 showing 32 smooth tracks of
// 500 keys each, against drawing the same pieces (the end points taken from the editor's
// own hit list) with the same ControlView line primitive after the same background fill,
// measured in the same run. render_over_pieces is the ratio (target at most 1.5). The grid
// is off, as it costs the same whatever the curves; the editor still draws its key points
// and current-frame line, which the baseline leaves out.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "GroupTree.h"
#include "application/ClassTable.h"
#include "application/DocumentScene.h"
#include "application/windows/animation/ControlAnimationView.h"
#include "application/windows/animation/WindowAnimation.h"
#include "library/core/ProgramServices.h"
#include "library/data/AnimationTrack.h"
#include "library/data/AttributeTemplateRegistry.h"
#include "library/data/ClassLibrary.h"
#include "library/data/CustomDataKinds.h"
#include "library/data/NodeQueries.h"
#include "library/nodes/Node.h"
#include "library/nodes/NodeGroup.h"
#include "platform/win32/ui/VirtualScreen.h"

namespace {

constexpr std::int32_t kTracks = 32;
constexpr std::int32_t kKeys = 500;
constexpr std::int32_t kWidth = 1600;
constexpr std::int32_t kHeight = 800;

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The services the window code asks for. The member initialisers run before the constructor body,
// so the template registry already exists when AttachServices publishes this object and the
// classes are registered.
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

// Builds the document, the window and the animated tracks, then lays the view out at the
// benchmark's size. An early return leaves ready false, which the benchmark turns into a skip.
struct Scene {
  Scene() {
    // Static, so that attaching the services and registering the classes happens once per process,
    // even if the benchmark function is entered again and builds a new Scene.
    static Program program;
    VirtualScreen::Reset();
    document = std::make_unique<QEL::DocumentScene>(QEL::DocumentScene::kUser);
    document->InitDefaults();
    // The program keeps a plain pointer to the document and gets it before the window is created,
    // so the window's code can ask for the current document from the start.
    program.document = document.get();
    window = std::make_unique<QEL::WindowAnimation>(nullptr, false);
    std::vector<QEL::AnimationTrack*> tracks;
    // One group is added per pass until 32 float tracks are found, so the loop does not depend on
    // how many such tracks a group has.
    while (static_cast<std::int32_t>(tracks.size()) < kTracks) {
      QEL::Node* node = bench::Adopt(QEL::NodeGroup::Create(document.get()), *document);
      window->CollectTracks();
      const std::size_t before = tracks.size();
      for (std::int32_t i = 0; i < window->GetTracks().GetCount(); ++i) {
        const QEL::AnimationTrackEntry& entry = window->GetTracks()[i];
        // CollectTracks lists the tracks of earlier groups again, so the object id test is what
        // keeps a track from being taken twice.
        if (entry.objectId != node->GetObjectId() || entry.track->GetType() != QEL::AnimationTrack::ValueFloat64) continue;
        if (static_cast<std::int32_t>(tracks.size()) < kTracks) tracks.push_back(entry.track);
      }
      // A group that yields no float track would make this loop endless, so setup stops here.
      if (tracks.size() == before) return;
    }
    for (std::size_t t = 0; t < tracks.size(); ++t) {
      for (std::int32_t k = 0; k < kKeys; ++k) {
        QEL::AnimationKey key;
        // Keys sit on even frames from 0 to 998. The track index shifts the sine's phase by one
        // radian per track, so the curves do not lie on top of one another.
        key.frame = 2 * k;
        key.value = 5.0 * std::sin(0.3 * k + static_cast<double>(t));
        key.flags = 12;
        tracks[t]->SetKey(key);
      }
      tracks[t]->SetFlags(tracks[t]->GetFlags() | QEL::AnimationTrack::kFlagSelected);
    }
    window->OnWindowCommand(QEL::WindowAnimation::kCommandShowGrid);
    view = window->GetCurveView();
    window->Show(true);
    VirtualScreen::Pump();
    view->SetRect(view->GetX(), view->GetY(), kWidth, kHeight);
    // The keys span about 1000 frames, so kKeys = 500 is also their middle frame.
    view->SetCenter(QEL::Vector{kKeys, 0.0, 0.0, 0.0});
    // Across, 1000 / 1600 = 0.625 frames per pixel fits all keys in the width. Down, 12 / 800 =
    // 0.015 units per pixel shows 12 units, which leaves room around the curves' range of -5 to 5.
    view->SetScale(QEL::Vector{2.0 * kKeys / kWidth, 12.0 / kHeight, 0.05, 0.0});
    window->Redraw(u"CurveEditorBench", QEL::Window::kRedrawAll);
    VirtualScreen::Pump();
    // Checked after the last pump, so a missing bitmap or one of another width skips the benchmark
    // instead of timing a different picture.
    ready = view->GetBackBitmap() != nullptr && view->GetBackBitmapWidth() == kWidth;
  }
  // Members are destroyed in reverse order, so the window goes before the document it was showing.
  // The view is a plain pointer obtained from the window.
  std::unique_ptr<QEL::DocumentScene> document;
  std::unique_ptr<QEL::WindowAnimation> window;
  QEL::ControlAnimationView* view = nullptr;
  bool ready = false;
};

void BM_CurveEditorRender(benchmark::State& state) {
  Scene scene;
  if (!scene.ready) {
    state.SkipWithError("no view");
    return;
  }
  QEL::ControlAnimationView& view = *scene.view;
  double editor = 0;
  double pieces = 0;
  std::int64_t rounds = 0;
  std::int64_t lines = 0;
  const QEL::Color color{1.0, 1.0, 0.8, 1.0};
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    view.RenderBitmap();
    editor += Seconds(start);

    // The hits come from the render just timed, so the baseline draws the same points. They are
    // gathered between the two timed spans, so the filtering is charged to neither.
    std::vector<QEL::AnimationViewHit> points;
    for (std::int32_t i = 0; i < view.GetHits().GetCount(); ++i) {
      if (view.GetHits()[i].kind == QEL::AnimationViewHit::kCurve) points.push_back(view.GetHits()[i]);
    }
    const double halfWidth = kWidth * 0.5, halfHeight = kHeight * 0.5;
    start = std::chrono::steady_clock::now();
    view.ClearBackBitmap();
    for (std::size_t i = 1; i < points.size(); ++i) {
      // The points of all tracks are in one list. Without this test a line would join the last
      // point of one curve to the first point of the next.
      if (points[i].track != points[i - 1].track) continue;
      // Dividing by half the size turns pixel offsets into a range of -1 to 1: an x of 400 becomes
      // 400 / 800 = 0.5.
      view.DrawBackLine(QEL::Vector{points[i - 1].x / halfWidth, points[i - 1].y / halfHeight, 0.0, 0.0},
                        QEL::Vector{points[i].x / halfWidth, points[i].y / halfHeight, 0.0, 0.0}, color);
    }
    pieces += Seconds(start);
    // Overwritten in each round, so the counter shows the point count of the last render and not a
    // sum.
    lines = static_cast<std::int64_t>(points.size());
    ++rounds;
  }
  state.counters["render_ms"] = editor / rounds * 1e3;
  state.counters["pieces_ms"] = pieces / rounds * 1e3;
  state.counters["curve_points"] = static_cast<double>(lines);
  state.counters["render_over_pieces"] = pieces > 0 ? editor / pieces : 0;
}
BENCHMARK(BM_CurveEditorRender)->Iterations(40)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
