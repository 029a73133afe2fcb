// The map environment's conversion of a horizontal cross into a latitude-longitude image on
// the job scheduler against the same per-pixel body on one thread, and one full cycle of the
// texture thread (hand-out with the private copy, bake of a 512 x 512 texture, collection)
// in a document of 20 other textures against the bake body alone, in the same run. The
// conversion's figure is its time over the one-thread time divided by the worker count
// (target at most 2.5); the cycle's is its time over the bake's (target at most 1.5).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>

#include "application/ClassTable.h"
#include "application/DocumentScene.h"
#include "library/core/JobScheduler.h"
#include "library/core/ProgramServices.h"
#include "library/data/AttributeTemplateRegistry.h"
#include "library/data/BaseClass.h"
#include "library/data/ClassLibrary.h"
#include "library/data/ClassRegistry.h"
#include "library/data/CustomDataKinds.h"
#include "library/data/DataContainer.h"
#include "library/data/NodeQueries.h"
#include "library/image/Bitmap.h"
#include "library/nodes/Node.h"
#include "library/shading/NodeEnvironmentMap.h"
#include "library/shading/PreviewThreads.h"
#include "library/shading/Texture.h"
#include "platform/win32/Kernel.h"

namespace {

using QEL::Bitmap;
using QEL::Color;

constexpr std::int32_t kWavesClassId = 0x20F0;

QEL::JobScheduler& Scheduler() {
  static QEL::JobScheduler scheduler;
  return scheduler;
}

// A texture with some work per sample, standing in for the procedural textures.
class WavesTexture : public QEL::Texture {
 public:
  static QEL::BaseClass* NewObject() { return new WavesTexture; }
  std::int32_t GetClassId() const override { return kWavesClassId; }
  std::int32_t GetSampleSpace() const override { return 1; }
  Color SampleRaw(double u, double v, double) override {
    const double a = std::sin(20.0 * u) * std::cos(17.0 * v), b = std::sin(31.0 * (u + v));
    return Color{0.5 + 0.5 * a, 0.5 + 0.5 * b, 0.5, 1.0};
  }
};

struct Program : QEL::ProgramServices {
  Program() {
    QEL::AttachServices(this);
    QEL::RegisterCustomDataKinds(nullptr);
    QEL::RegisterAllClasses();
    QEL::AttachNodeQueries(&QEL::Node::GetObjectModelQueries());
    QEL::RegisterClass(u"BenchWavesTexture", u"Waves", kWavesClassId, -1, WavesTexture::NewObject, nullptr);
    QEL::DocumentScene::RegisterTemplate();
  }
  QEL::TemplateRegistry* GetTemplateRegistry() const override { return templates; }
  QEL::JobScheduler* GetJobScheduler() const override { return &Scheduler(); }
  QEL::Document* GetCurrentDocument() const override { return currentDocument; }

  QEL::TemplateRegistry* templates = new QEL::TemplateRegistry;
  QEL::Document* currentDocument = nullptr;
};

Program& TheProgram() {
  static Program program;
  return program;
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void BM_MapConversion(benchmark::State& state) {
  TheProgram();
  Bitmap* cross = Bitmap::CreateNew(QEL::RGBA8, 4096, 3072);
  for (std::int32_t y = 0; y < 3072; ++y)
    for (std::int32_t x = 0; x < 4096; ++x) cross->SetPixel(QEL::PointInt{x, y}, Color{x / 4096.0, y / 3072.0, 0.5, 1});
  double parallelTotal = 0.0, serialTotal = 0.0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    Bitmap* serial = QEL::NodeEnvironmentMap::ConvertToLatLong(*cross, QEL::NodeEnvironment::kHorizontalCross, 8192, nullptr);
    serialTotal += Seconds(start);
    start = std::chrono::steady_clock::now();
    Bitmap* parallel =
        QEL::NodeEnvironmentMap::ConvertToLatLong(*cross, QEL::NodeEnvironment::kHorizontalCross, 8192, &Scheduler());
    const double elapsed = Seconds(start);
    parallelTotal += elapsed;
    state.SetIterationTime(elapsed);
    delete parallel;
    delete serial;
  }
  delete cross;
  const double workers = std::max(1, Scheduler().GetWorkerCount());
  state.counters["workers"] = workers;
  state.counters["convert_ms"] = 1000.0 * parallelTotal / state.iterations();
  state.counters["one_thread_ms"] = 1000.0 * serialTotal / state.iterations();
  state.counters["ratio_to_ideal"] = parallelTotal / (serialTotal / workers);
}
BENCHMARK(BM_MapConversion)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

QEL::BaseClass* AddTexture(QEL::DocumentScene& document, std::int32_t classId) {
  QEL::BaseClass* texture = QEL::CreateObjectOfClass(&document, nullptr, classId);
  if (texture) document.GetClassLibrary()->AddObject(texture, nullptr);
  return texture;
}

void BM_TextureHandOver(benchmark::State& state) {
  Program& program = TheProgram();
  QEL::DocumentScene document(QEL::DocumentScene::kUser);
  document.InitDefaults();
  // Twenty baked textures of 512 x 512 images, which the private copy carries along.
  for (int i = 0; i < 20; ++i) {
    QEL::BaseClass* other = AddTexture(document, QEL::Texture::kClassId);
    if (other) other->GetAttributes()->SetInt32(QEL::Texture::kBakeStateId, QEL::Texture::kBaked);
  }
  QEL::BaseClass* texture = AddTexture(document, kWavesClassId);
  texture->GetAttributes()->SetInt32(QEL::Texture::kResolutionId, 6);
  texture->GetAttributes()->SetInt32(QEL::Texture::kBakeWidthId, 512);
  texture->GetAttributes()->SetInt32(QEL::Texture::kBakeHeightId, 512);
  program.currentDocument = &document;
  QEL::ThreadTexture thread;
  thread.Start();
  double cycleTotal = 0.0, bakeTotal = 0.0;
  for (auto _ : state) {
    // The bake body alone, on a private copy made outside the timing.
    QEL::Document* copy = document.CreateCopy(1, true);
    QEL::Texture* copied = QEL::Texture::FromObject(copy->GetClassLibrary()->FindObject(texture->GetObjectId()));
    copy->CacheClassValues();
    QEL::TextureBakeResult result;
    auto start = std::chrono::steady_clock::now();
    copied->Bake(result, nullptr, nullptr);
    bakeTotal += Seconds(start);
    copy->ReleaseClassValues();
    delete result.thumbnail;
    delete result.preview;
    delete result.image;
    delete copy;

    texture->GetAttributes()->SetInt32(QEL::Texture::kBakeStateId, QEL::Texture::kBakeChanged);
    start = std::chrono::steady_clock::now();
    thread.OnIdle();
    while (thread.GetState()->status.load() != QEL::kStatusReady) Sleep(0);
    thread.OnIdle();
    const double elapsed = Seconds(start);
    cycleTotal += elapsed;
    state.SetIterationTime(elapsed);
  }
  thread.Stop();
  program.currentDocument = nullptr;
  state.counters["cycle_ms"] = 1000.0 * cycleTotal / state.iterations();
  state.counters["bake_ms"] = 1000.0 * bakeTotal / state.iterations();
  state.counters["ratio"] = cycleTotal / bakeTotal;
}
BENCHMARK(BM_TextureHandOver)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
