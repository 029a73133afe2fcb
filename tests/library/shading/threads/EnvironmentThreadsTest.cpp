// An environment's layout conversion on the job scheduler with the program's profiler
// present, as the program converts its images: every worker times each pixel it sets on the
// same counter. Run under ThreadSanitizer too.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "../../core/TestServices.h"
#include "library/core/JobScheduler.h"
#include "library/core/Profiler.h"
#include "library/image/Bitmap.h"
#include "library/shading/NodeEnvironment.h"

namespace QEL {
namespace {

// Handed to GetCounter below; the calls on this counter must grow by one for each pixel of the
// converted image.
constexpr std::int32_t kSetPixelCounter = 1542;

TEST(EnvironmentThreads, ConversionsOnTheSchedulerMatchTheSingleThreadedOneAndCountEveryPixel) {
  Profiler profiler;
  TestServices services;
  services.profiler = &profiler;
  std::unique_ptr<Bitmap> source(Bitmap::CreateNew(RGBAFloat, 128, 64));
  ASSERT_NE(source, nullptr);
  for (std::int32_t y = 0; y < 64; ++y) {
    for (std::int32_t x = 0; x < 128; ++x) source->SetPixel(PointInt{x, y}, Color{x / 128.0, y / 64.0, 0.5, 1});
  }
  NodeEnvironment environment;
  const ProfilerCounter& pixels = *profiler.GetCounter(kSetPixelCounter);

  for (const std::int32_t layout : {NodeEnvironment::kVerticalCross, NodeEnvironment::kLatLong}) {
    // Without a scheduler in the services this conversion gives the reference image for the banded
    // one.
    services.scheduler = nullptr;
    std::unique_ptr<Bitmap> single(environment.ConvertToLayout(source.get(), layout, 1, 2));
    ASSERT_NE(single, nullptr);
    const std::int64_t count = static_cast<std::int64_t>(single->GetWidth()) * single->GetHeight();

    auto scheduler = std::make_unique<JobScheduler>();
    // With no running worker the comparison would say nothing about threads.
    ASSERT_GT(scheduler->GetRunningWorkerCount(), 0);
    services.scheduler = scheduler.get();
    // Read after the single conversion, whose pixels would otherwise be counted too.
    const std::int64_t before = pixels.GetCalls();
    std::unique_ptr<Bitmap> banded(environment.ConvertToLayout(source.get(), layout, 1, 2));
    // The scheduler goes before its results are read, and the pointer in the services is cleared
    // at once because it would dangle.
    scheduler.reset();
    services.scheduler = nullptr;
    ASSERT_NE(banded, nullptr);
    EXPECT_EQ(pixels.GetCalls() - before, count) << layout;
    ASSERT_EQ(banded->GetWidth(), single->GetWidth());
    ASSERT_EQ(banded->GetHeight(), single->GetHeight());
    // Four bytes per pixel; the equal width and height asserted above keep the comparison inside
    // both buffers.
    EXPECT_EQ(std::memcmp(banded->GetPixels(), single->GetPixels(), static_cast<std::size_t>(count) * 4), 0) << layout;
  }
}

}  // namespace
}  // namespace QEL
