// The refresh of an edited curve after a panel change (UpdateAfterEdit with 0x31: spans,
// soft selection along the control polygon, display flags, samples, the world copy) on one
// fragment of 100,000 points against one Tessellate of a copy of that fragment with the same
// settings (refresh_ratio), and with the soft-selection seed at the last point against the
// same refresh with the seed at point 0 (seed_ratio), all timed in the same iteration.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>

#include "BenchDocument.h"
#include "library/data/ClassRegistry.h"
#include "library/geometry/CustomDataCurve.h"
#include "library/geometry/SoftSelectionSettings.h"
#include "library/nodes/Node.h"
#include "library/nodes/curves/NodeCurve.h"
#include "library/nodes/curves/NodeCurveEdit.h"

namespace {

constexpr std::int32_t kPoints = 100000;

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void RegisterCurveClasses() {
  QEL::RegisterClass(u"Node", u"Node", 0x1000, -1, QEL::Node::Create, QEL::Node::BuildAttributeTemplate);
  QEL::RegisterClass(u"NodeCurve", u"Curve", QEL::NodeCurve::kClassId, -1, QEL::NodeCurve::New,
                     QEL::NodeCurve::RegisterTemplate);
  QEL::RegisterClass(u"NodeCurveEdit", u"Editable Curve", QEL::NodeCurveEdit::kClassId, 0x1270,
                     QEL::NodeCurveEdit::New, QEL::NodeCurveEdit::RegisterTemplate);
}

// Builds points (0,0), (1,1), (2,0), (3,1) and so on, with tangents of 0.3 to either side along x.
// Each point has to be added before its tangents can be set by index. The caller takes over the
// new fragment.
QEL::CurveFragment* Zigzag(std::int32_t seed) {
  auto* fragment = new QEL::CurveFragment;
  fragment->interpolation = QEL::CurveFragment::Bezier;
  fragment->subdivision = QEL::CurveFragment::FixedCount;
  fragment->count = 8;
  fragment->flags = QEL::NodeCurveEdit::kFragmentSelected;
  for (std::int32_t i = 0; i < kPoints; ++i) {
    QEL::NodeCurve::AddControlPoint(*fragment, QEL::Vector{double(i), double(i % 2), 0.0, 1.0});
    fragment->points[i].outTangent = QEL::Vector{0.3, 0.0, 0.0, 0.0};
    fragment->points[i].inTangent = QEL::Vector{-0.3, 0.0, 0.0, 0.0};
  }
  // One point is marked as selected, and it is the seed from which the soft selection spreads. The
  // flag is OR-ed in so that flags set by AddControlPoint stay.
  fragment->points[seed].flags |= QEL::NodeCurveEdit::kPointSelected;
  return fragment;
}

// Gives back null if the node cannot be created. Otherwise the geometry is set and the transform
// updated before editing begins, so the edit session starts from the finished curve.
QEL::NodeCurveEdit* EditedCurve(BenchDocument& document, std::int32_t seed) {
  QEL::NodeCurveEdit* node = QEL::NodeCurveEdit::Create(&document);
  if (!node) return nullptr;
  auto* curve = new QEL::CustomDataCurve;
  curve->GetFragments().Add(Zigzag(seed));
  node->SetGeometry(curve);
  node->UpdateTransform();
  node->BeginEditing();
  return node;
}

void BM_CurveEditRefresh(benchmark::State& state) {
  BenchProgram& program = StartBenchProgram(RegisterCurveClasses);
  BenchDocument document;
  program.document = &document;
  QEL::SoftSelectionSettings::Build();
  QEL::DataContainer* soft = QEL::SoftSelectionSettings::Get();
  soft->SetBool(QEL::SoftSelectionSettings::kEnabledId, true);
  soft->SetInt32(QEL::SoftSelectionSettings::kDistanceId, 1);
  // Neighbouring points are sqrt(2), about 1.414, apart, so a radius of 50 along the control
  // polygon reaches 35 neighbours (35 * 1.414 = 49.5). Both seeds sit at an end of the open zigzag
  // and reach equally many points, so a difference between their times comes from the seed's
  // position and not from the amount selected.
  soft->SetFloat64(QEL::SoftSelectionSettings::kRadiusId, 50.0);
  document.GetAttributes()->SetInt32(QEL::NodeCurveEdit::kDocumentSelectionModeId, 1);
  QEL::NodeCurveEdit* atEnd = EditedCurve(document, kPoints - 1);
  QEL::NodeCurveEdit* atStart = EditedCurve(document, 0);
  if (!atEnd || !atStart) {
    state.SkipWithError("the editable curve class is not registered");
    return;
  }
  const QEL::CurveNodeSettings settings = atEnd->GetCurveSettings();
  QEL::CurveFragment copy;
  // The copy is taken once, after the curve is in place, so Tessellate runs on the same points and
  // settings as the refresh it is compared with.
  copy.Copy(*atEnd->GetBaseCurve()->GetFragments()[0]);
  // 0x31 is the three bits 0x20, 0x10 and 0x01 combined.
  constexpr std::int32_t kPanelRefresh = 0x31;

  double end = 0.0, start = 0.0, tessellate = 0.0;
  for (auto _ : state) {
    auto begin = std::chrono::steady_clock::now();
    // The three spans follow one another within each iteration, so slow drift in machine speed
    // affects them about equally.
    atEnd->UpdateAfterEdit(kPanelRefresh);
    end += Seconds(begin);
    begin = std::chrono::steady_clock::now();
    atStart->UpdateAfterEdit(kPanelRefresh);
    start += Seconds(begin);
    begin = std::chrono::steady_clock::now();
    copy.Tessellate(settings);
    tessellate += Seconds(begin);
    benchmark::DoNotOptimize(copy.samples.GetCount());
  }
  const double iterations = static_cast<double>(state.iterations());
  state.counters["samples"] = copy.samples.GetCount();
  state.counters["refresh_end_ms"] = end / iterations * 1e3;
  state.counters["refresh_start_ms"] = start / iterations * 1e3;
  state.counters["tessellate_ms"] = tessellate / iterations * 1e3;
  state.counters["refresh_ratio"] = end / tessellate;
  // A value near 1 means the refresh costs the same wherever the seed is. A search that walked
  // from point 0 to the seed would push it up.
  state.counters["seed_ratio"] = end / start;
  // Editing is ended on both nodes before they are destroyed. The shared soft-selection settings
  // are released after that, and the program lets go of the local document last.
  atEnd->EndEditing();
  atStart->EndEditing();
  atEnd->Destroy(nullptr);
  atStart->Destroy(nullptr);
  QEL::SoftSelectionSettings::Release();
  program.document = nullptr;
}

}  // namespace

BENCHMARK(BM_CurveEditRefresh)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
