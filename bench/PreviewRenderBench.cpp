// A 512 x 512 preview of the debug material through the preview window's render thread body against a
// plain loop of the material's preview pixel into a float array, on the same private copy in
// the same run. The figure is the thread body's time over the loop's (target at most 1.1).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "application/ClassTable.h"
#include "application/DocumentScene.h"
#include "application/windows/PreviewRenderThreads.h"
#include "library/core/JobScheduler.h"
#include "library/core/ProgramServices.h"
#include "library/data/AttributeTemplateRegistry.h"
#include "library/data/BaseClass.h"
#include "library/data/ClassLibrary.h"
#include "library/data/ClassRegistry.h"
#include "library/data/CustomDataKinds.h"
#include "library/data/NodeQueries.h"
#include "library/image/Bitmap.h"
#include "library/nodes/Node.h"
#include "library/shading/Material.h"

namespace {

// Compares two ways to render the same square material preview and reports the ratio of their
// total times. Program installs itself as the program services and registers the classes once per
// process; the benchmark then builds a document with one material and copies it. Each iteration
// runs the thread body on the copy through a job, then calls the copied material directly for each
// pixel. Only the first half is passed to the library as the iteration's time; the loop's time
// appears in the counters.
constexpr std::int32_t kSide = 512;

struct Program : QEL::ProgramServices {
  Program() {
    // The services go in first, so registration code can already reach the template registry; the
    // members are initialised before this body runs.
    QEL::AttachServices(this);
    QEL::RegisterCustomDataKinds(nullptr);
    QEL::RegisterAllClasses();
    QEL::AttachNodeQueries(&QEL::Node::GetObjectModelQueries());
    QEL::DocumentScene::RegisterTemplate();
  }
  QEL::TemplateRegistry* GetTemplateRegistry() const override { return templates; }
  QEL::JobScheduler* GetJobScheduler() const override { return &scheduler; }
  QEL::Document* GetCurrentDocument() const override { return currentDocument; }

  QEL::TemplateRegistry* templates = new QEL::TemplateRegistry;
  mutable QEL::JobScheduler scheduler;
  QEL::Document* currentDocument = nullptr;
};

Program& TheProgram() {
  // Built on first use and kept until exit, so repeated benchmark calls do not register the
  // classes again.
  static Program program;
  return program;
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void BM_MaterialPreview(benchmark::State& state) {
  Program& program = TheProgram();
  QEL::DocumentScene document(QEL::DocumentScene::kUser);
  document.InitDefaults();
  program.currentDocument = &document;
  QEL::BaseClass* material = QEL::CreateObjectOfClass(&document, nullptr, 0x3020);
  document.GetClassLibrary()->AddObject(material, nullptr);
  document.GetClassLibrary()->Update();
  QEL::Document* copy = document.CreateCopy(4, true);
  // The copy is a separate document, so the material is looked up again in it by object id.
  QEL::Material* copied = QEL::Material::FromObject(copy->GetClassLibrary()->FindObject(material->GetObjectId()));
  QEL::Bitmap* image = QEL::Bitmap::CreateNew(QEL::RGBAFloat, kSide, kSide);
  std::vector<float> plain(static_cast<std::size_t>(kSide) * kSide * 4);
  double threadTotal = 0.0, loopTotal = 0.0;
  for (auto _ : state) {
    QEL::PreviewRenderJob job;
    job.document = copy;
    job.objectId = material->GetObjectId();
    job.width = kSide;
    job.height = kSide;
    job.image = image;
    auto start = std::chrono::steady_clock::now();
    QEL::ThreadMaterialPreview::Run(&job);
    const double elapsed = Seconds(start);
    threadTotal += elapsed;

    start = std::chrono::steady_clock::now();
    // The per-pixel calls run between caching and releasing the class values, and both steps count
    // in the loop's time.
    copy->CacheClassValues();
    for (std::int32_t y = 0; y < kSide; ++y) {
      for (std::int32_t x = 0; x < kSide; ++x) {
        // Coordinates are the pixel's index over the side: 0 for the first, 511/512 for the last,
        // with a step of 1/512.
        const QEL::Color c = copied->RenderPreviewPixel(static_cast<double>(x) / kSide,
                                                       static_cast<double>(y) / kSide, 1.0 / kSide, 1.0 / kSide);
        // Four floats per pixel, row by row: x = 2, y = 1 starts at (512 + 2) * 4 = 2056.
        float* pixel = &plain[(static_cast<std::size_t>(y) * kSide + x) * 4];
        pixel[0] = static_cast<float>(c.red);
        pixel[1] = static_cast<float>(c.green);
        pixel[2] = static_cast<float>(c.blue);
        pixel[3] = static_cast<float>(c.alpha);
      }
    }
    copy->ReleaseClassValues();
    loopTotal += Seconds(start);
    benchmark::DoNotOptimize(plain.data());
    state.SetIterationTime(elapsed);
  }
  state.counters["thread_body_ms"] = 1000.0 * threadTotal / state.iterations();
  state.counters["plain_loop_ms"] = 1000.0 * loopTotal / state.iterations();
  state.counters["ratio"] = threadTotal / loopTotal;
  delete image;
  delete copy;
  // The program outlives this function's document, so its pointer is cleared before the document
  // is destroyed.
  program.currentDocument = nullptr;
}
BENCHMARK(BM_MaterialPreview)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
