// The texture bake, the environment layout conversion and the universal material's
// processor preview against plain loops doing the same per-pixel work in the same run: the
// bake's wrapping, dispatch and clamping on a trivial colour function, the conversion's
// speed-up over the row bands of the job scheduler, and the preview's dispatch over an
// inline sphere with the same diffuse and specular terms.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "library/core/JobScheduler.h"
#include "library/core/ProgramServices.h"
#include "library/data/AttributeTemplate.h"
#include "library/data/AttributeTemplateRegistry.h"
#include "library/data/DataContainer.h"
#include "library/shading/MaterialUniversal.h"
#include "library/image/Bitmap.h"
#include "library/shading/NodeEnvironment.h"
#include "library/shading/Texture.h"

namespace {

using QEL::Bitmap;
using QEL::Color;

// The bake image is 1024 x 1024 pixels, or 4 MiB at four bytes each.
constexpr std::int32_t kBakeSide = 1024;

// Made on first use and shared, so the worker counts in the counters come from the same scheduler
// that the services hand out.
QEL::JobScheduler& Scheduler() {
  static QEL::JobScheduler scheduler;
  return scheduler;
}

struct BenchServices final : QEL::ProgramServices {
  BenchServices() { QEL::AttachServices(this); }
  QEL::JobScheduler* GetJobScheduler() const override { return &Scheduler(); }
  QEL::TemplateRegistry* GetTemplateRegistry() const override { return &templates; }
  // Mutable because the const getter has to return a pointer through which templates can be
  // registered.
  mutable QEL::TemplateRegistry templates;
};

// The first call builds the services and attaches them, so a benchmark calls this before it uses
// anything that needs the scheduler or the templates.
BenchServices& Program() {
  static BenchServices services;
  return services;
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

Color Gradient(double u, double v) { return Color{u, v, 0.5, 1.0}; }

// Returns the plain loop's colour function, so the two arms differ only in the work around it.
class GradientTexture : public QEL::Texture {
 public:
  Color SampleRaw(double u, double v, double) override { return Gradient(u, v); }
  std::int32_t GetSampleSpace() const override { return 1; }
};

std::uint8_t Byte(double channel) { return static_cast<std::uint8_t>(std::clamp(channel, 0.0, 1.0) * 255 + 0.5); }

// The baked image's bytes straight from the colour function, called as the bake calls it:
// through a pointer the compiler cannot see through.
Color (*volatile colourFunction)(double, double) = Gradient;

void PlainBake(std::vector<std::uint8_t>& out) {
  // The volatile pointer is read once for each image. The compiler still cannot tell its target,
  // so the calls are not inlined.
  Color (*function)(double, double) = colourFunction;
  for (std::int32_t y = 0; y < kBakeSide; ++y) {
    for (std::int32_t x = 0; x < kBakeSide; ++x) {
      const Color c = function(static_cast<double>(x) / kBakeSide, static_cast<double>(y) / kBakeSide);
      // Four bytes a pixel, blue first. Pixel x = 2, y = 1 starts at 4 * (1024 + 2) = 4104.
      std::uint8_t* at = out.data() + 4 * (static_cast<std::size_t>(y) * kBakeSide + x);
      at[0] = Byte(c.blue);
      at[1] = Byte(c.green);
      at[2] = Byte(c.red);
      at[3] = Byte(c.alpha);
    }
  }
}

void BM_TextureBake(benchmark::State& state) {
  GradientTexture texture;
  // Done once, ahead of the loop, so preparing the texture is not part of the bake time.
  texture.PrepareSampling();
  std::vector<std::uint8_t> plain(static_cast<std::size_t>(kBakeSide) * kBakeSide * 4);
  double bakeTotal = 0.0, plainTotal = 0.0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    PlainBake(plain);
    plainTotal += Seconds(start);
    benchmark::DoNotOptimize(plain.data());
    // Each pass bakes into a new image, created and deleted outside the timed span.
    Bitmap* image = Bitmap::CreateNew(QEL::RGBA8, kBakeSide, kBakeSide);
    start = std::chrono::steady_clock::now();
    texture.BakeImage(*image, nullptr, nullptr);
    const double elapsed = Seconds(start);
    bakeTotal += elapsed;
    // Only the bake counts as iteration time. The plain loop adds to its own total and does not
    // use up the minimum time.
    state.SetIterationTime(elapsed);
    delete image;
  }
  state.counters["bake_ms"] = 1000.0 * bakeTotal / state.iterations();
  state.counters["plain_ms"] = 1000.0 * plainTotal / state.iterations();
  state.counters["ratio"] = bakeTotal / plainTotal;
}
BENCHMARK(BM_TextureBake)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

struct Strip {
  const Bitmap* source;
  Bitmap* target;
};

// Shaped like a row band function, but called here once with all rows to give the serial time.
void StripRows(void* parameters, std::int32_t first, std::int32_t end, std::int32_t width) {
  const Strip& s = *static_cast<const Strip*>(parameters);
  // The vertical step comes from the full height of the target and not from the band, so a row
  // gets the same coordinates whichever band it falls in.
  const double iw = 1.0 / width, ih = 1.0 / s.target->GetHeight();
  for (std::int32_t i = first; i < end; ++i) {
    for (std::int32_t j = 0; j < width; ++j) {
      Color c{0.0, 0.0, 0.0, 1.0};
      const QEL::Vector d = QEL::NodeEnvironment::DirectionFromLayout(QEL::NodeEnvironment::kVerticalStrip,
                                                                       QEL::PointFloat{j * iw, i * ih});
      // A unit direction has squared length 1 and passes. A zero vector fails, and its pixel stays
      // opaque black without sampling the source.
      if (d.x * d.x + d.y * d.y + d.z * d.z > 0.5) {
        s.source->Sample(c, QEL::NodeEnvironment::LayoutFromDirection(QEL::NodeEnvironment::kLatLong, d, 0), 0);
      }
      s.target->SetPixel(QEL::PointInt{j, i}, c);
    }
  }
}

void BM_ConvertToStrip(benchmark::State& state) {
  Program();
  QEL::NodeEnvironment environment;
  Bitmap* source = Bitmap::CreateNew(QEL::RGBAFloat, 2048, 1024);
  for (std::int32_t y = 0; y < 1024; ++y)
    for (std::int32_t x = 0; x < 2048; ++x) source->SetPixel(QEL::PointInt{x, y}, Color{x / 2048.0, y / 1024.0, 0.5, 1});
  double parallelTotal = 0.0, serialTotal = 0.0;
  for (auto _ : state) {
    // 6144 is 6 * 1024, the height of six square faces stacked in one column.
    Bitmap* serial = Bitmap::CreateNew(QEL::RGBAFloat, 1024, 6144);
    Strip strip{source, serial};
    auto start = std::chrono::steady_clock::now();
    // The whole strip as one band on the calling thread, the base for the speed-up.
    StripRows(&strip, 0, 6144, 1024);
    serialTotal += Seconds(start);
    start = std::chrono::steady_clock::now();
    Bitmap* converted = environment.ConvertToLayout(source, QEL::NodeEnvironment::kVerticalStrip, 4, 0);
    const double elapsed = Seconds(start);
    parallelTotal += elapsed;
    state.SetIterationTime(elapsed);
    delete converted;
    delete serial;
  }
  delete source;
  const double speedUp = serialTotal / parallelTotal;
  state.counters["workers"] = Scheduler().GetRunningWorkerCount();
  state.counters["convert_ms"] = 1000.0 * parallelTotal / state.iterations();
  state.counters["one_band_ms"] = 1000.0 * serialTotal / state.iterations();
  state.counters["speed_up"] = speedUp;
  // Divides by half the workers, held between 1 and 8. With 8 workers a speed-up of 6 gives 6 / 4
  // = 1.5; a single worker divides by 1 and not by 0.5.
  state.counters["speed_up_per_half_worker"] =
      speedUp / std::min(8.0, std::max(1.0, Scheduler().GetRunningWorkerCount() / 2.0));
}
BENCHMARK(BM_ConvertToStrip)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

constexpr std::int32_t kPreviewSide = 256;
double irradiance[16] = {};

// The default universal material's sphere pixel with its terms written out: lit diffuse white
// and a highlight of half intensity, exponent 13.5, over the checkerboard.
double PlainPreviewPixel(double x, double y, double pw, double ph, double diffuse, double specular,
                         double exponent) {
  // The background checkerboard has 16 squares a side, coloured by the parity of column plus row.
  // At x = 0.1, y = 0 the sum is 1, giving 0.4; at x = y = 0.1 it is 2, giving 0.6.
  const double k = std::trunc(16.0 * x) + std::trunc(16.0 * y);
  const double g = std::fmod(k, 2.0) != 0.0 ? 0.4 : 0.6;
  const double dx = x - 0.5 - pw, dy = y - 0.5 - ph, r2 = dx * dx + dy * dy;
  // 0.2025 is 0.45 squared, the sphere's radius. Returning here also keeps the square root below
  // from getting a negative argument.
  if (r2 >= 0.2025) return g;
  // Takes the half of the sphere towards negative z, where the viewer is. The normal's y is
  // negated below because image rows run downwards.
  const double pz = -std::sqrt(0.2025 - r2), length = std::sqrt(dx * dx + dy * dy + pz * pz);
  const double nx = dx / length, ny = -dy / length, nz = pz / length;
  // The direction to the light is (-1, 1.5, -2) made unit length: 1 + 2.25 + 4 = 7.25.
  const double ll = std::sqrt(7.25), lx = -1.0 / ll, ly = 1.5 / ll, lz = -2.0 / ll;
  const double light = static_cast<double>(0.7f);
  // The texture coordinates and frame of the sphere point, as the preview makes them.
  const double hl = std::sqrt(nx * nx + nz * nz), hx = hl > 0 ? nx / hl : 0.0, hz = hl > 0 ? nz / hl : 0.0;
  const double u = (3.14159265358979323846 - std::atan2(hz, -hx)) / 3.14159265358979323846, v = 0.5 - 0.5 * ny;
  // The coordinates do not affect the colour, so without this the compiler could drop the
  // arctangent and the comparison would lose its cost.
  benchmark::DoNotOptimize(u + v);
  const double nl = nx * lx + ny * ly + nz * lz;
  double out = nl > 0.0 ? diffuse * light * nl : 0.0;
  // The irradiance of the (empty) environment matrices.
  const double n4[4] = {nx, ny, nz, 1.0};
  double e = 0.0;
  for (int row = 0; row < 4; ++row)
    for (int col = 0; col < 4; ++col) e += n4[row] * irradiance[4 * row + col] * n4[col];
  out += 3.0 * e * diffuse;
  // This is the mirrored light ray reversed, so its z part is positive where the reflection heads
  // for the viewer. For a normal of (0, 0, -1), nl is about 0.743 and rz is -0.743 + 1.486 =
  // 0.743.
  const double rx = lx - 2 * nl * nx, ry = ly - 2 * nl * ny, rz = lz - 2 * nl * nz;
  const double rl = std::sqrt(rx * rx + ry * ry + rz * rz);
  const double r = rz / rl;
  if (r > 0.0) out += specular * light * std::pow(r, exponent);
  return out;
}

void BM_UniversalPreview(benchmark::State& state) {
  Program();
  // Both templates have to be built before GetTemplate is asked for their default containers
  // below.
  QEL::Material::BuildAttributeTemplate();
  QEL::MaterialUniversal::BuildAttributeTemplate();
  QEL::DataContainer tree(QEL::String(), -1);
  tree.SetContainer(0x100, QEL::Material::GetTemplate()->CreateContainer());
  tree.SetContainer(0x200, QEL::MaterialUniversal::GetTemplate()->CreateContainer());
  QEL::MaterialUniversal material;
  material.SetAttributeTree(&tree);
  // The order matters: the tree is attached, then its values are cached, and only then are the
  // shading terms read.
  material.CacheValues();
  // The plain loop gets its terms from the material itself, so both arms shade with the same
  // numbers. It works on one channel, hence only red.
  const double diffuse = material.GetDiffuseColor().red, specular = material.GetSpecularIntensity();
  const double exponent = material.GetSpecularExponent();
  double previewTotal = 0.0, plainTotal = 0.0, sum = 0.0;
  // The size of one pixel, 1/256, passed on as pw and ph to both versions.
  const double step = 1.0 / kPreviewSide;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    for (std::int32_t j = 0; j < kPreviewSide; ++j)
      for (std::int32_t k = 0; k < kPreviewSide; ++k)
        sum += PlainPreviewPixel(k * step, j * step, step, step, diffuse, specular, exponent);
    plainTotal += Seconds(start);
    start = std::chrono::steady_clock::now();
    for (std::int32_t j = 0; j < kPreviewSide; ++j)
      for (std::int32_t k = 0; k < kPreviewSide; ++k) sum += material.RenderPreviewPixel(k * step, j * step, step, step).red;
    const double elapsed = Seconds(start);
    previewTotal += elapsed;
    state.SetIterationTime(elapsed);
  }
  // Using the sum keeps the compiler from removing either loop as having no effect.
  benchmark::DoNotOptimize(sum);
  // Detached while the tree, a local of this function, still exists.
  material.SetAttributeTree(nullptr);
  state.counters["preview_ms"] = 1000.0 * previewTotal / state.iterations();
  state.counters["plain_ms"] = 1000.0 * plainTotal / state.iterations();
  state.counters["ratio"] = previewTotal / plainTotal;
}
BENCHMARK(BM_UniversalPreview)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
