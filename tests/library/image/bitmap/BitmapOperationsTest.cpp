/*
 * Exercises conversion, filling, sampling, resampling and shape drawing by comparing pixels with
 * worked-out values. Each test builds its own bitmaps through Make, so no pixels pass from one
 * test to another; the scheduler installed by the first test is state outside the bitmaps and is
 * cleared at that test's end. Word serves where exact bytes matter, GetPixel where a colour within
 * a tolerance is enough. Several expected values also fix how results are rounded, so a change in
 * arithmetic shows up here even when pictures look the same.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "library/core/JobScheduler.h"
#include "library/core/Poly.h"
#include "library/image/Bitmap.h"
#include "library/image/BitmapJobs.h"

using namespace QEL;

namespace {

// Gives one pixel of a four-byte type as a word, 0xAARRGGBB on a little-endian machine because
// blue comes first in memory. Widening y before the multiplication keeps the offset in 64 bits.
// Nothing checks x or y, so callers must stay inside the image.
std::uint32_t Word(const Bitmap& b, std::int32_t x, std::int32_t y) {
  std::uint32_t w;
  std::memcpy(&w, b.GetPixels() + (static_cast<std::int64_t>(y) * b.GetWidth() + x) * 4, 4);
  return w;
}

std::unique_ptr<Bitmap> Make(std::int32_t type, std::int32_t w, std::int32_t h) {
  return std::unique_ptr<Bitmap>(Bitmap::CreateNew(type, w, h));
}

}  // namespace

TEST(BitmapOperations, ConversionIsTheSameSeriallyAndInBands) {
  JobScheduler scheduler;
  SetBitmapScheduler(&scheduler);
  // The sizes run from one row of 65 pixels to 300 x 257, which is 77,100 pixels. Dividing by 300
  // below keeps red and green under 1 for the largest of them.
  for (auto [w, h] : {std::pair{64, 64}, {65, 1}, {300, 257}}) {
    auto source = Make(RGB8, w, h);
    for (std::int32_t y = 0; y < h; ++y)
      for (std::int32_t x = 0; x < w; ++x) source->SetPixel({x, y}, {x / 300.0, y / 300.0, 0.5, 1});
    std::unique_ptr<Bitmap> converted(source->ConvertToRGBA8());
    ASSERT_NE(converted, nullptr);
    for (std::int32_t y = 0; y < h; y += 7)
      for (std::int32_t x = 0; x < w; x += 5) {
        Color c;
        source->GetPixel(c, {x, y});
        Color d;
        converted->GetPixel(d, {x, y});
        EXPECT_DOUBLE_EQ(c.red, d.red);
        // RGB8 stores no alpha, so the conversion has to supply 255 itself.
        EXPECT_EQ(d.alpha, 255 * Bitmap::kByteScale);
      }
  }
  // The scheduler is a local of this test, so it is detached before it is destroyed.
  SetBitmapScheduler(nullptr);
  EXPECT_EQ(Make(Grey8, 2, 2)->ConvertToRGBA8(), nullptr);
}

TEST(BitmapOperations, FillsBlendIntoOpaqueTargets) {
  auto b = Make(RGBA8, 3, 3);
  b->DrawFill({0, 0}, {2, 2}, {0, 0, 0, 1});
  // Both corners belong to the filled area: equal corners still fill one pixel.
  b->DrawFill({0, 0}, {0, 0}, {1, 0, 0, 1});
  EXPECT_EQ(Word(*b, 0, 0), 0xFFFF0000u);
  // Half red over opaque black gives 0.5 * 255 = 127.5, stored as 127 (0x7F); the target's alpha
  // stays 255.
  b->DrawFill({1, 1}, {1, 1}, {1, 0, 0, 0.5});
  EXPECT_EQ(Word(*b, 1, 1), 0xFF7F0000u);
  b->DrawFill({2, 2}, {1, 2}, {1, 1, 1, 1});  // second corner left of the first
  EXPECT_EQ(Word(*b, 2, 2), 0xFF000000u);
}

TEST(BitmapOperations, SamplingWrapsOrClamps) {
  auto b = Make(RGBA8, 2, 1);
  b->SetPixel({0, 0}, {0, 0, 0, 1});
  b->SetPixel({1, 0}, {1, 1, 1, 1});
  Color c;
  // In a row of two pixels 0.75 lies at 1.5, halfway between white column 1 and column 0, which
  // follows it again by repetition: the mean is 0.5.
  b->Sample(c, {0.75, 0}, 0);
  EXPECT_NEAR(c.red, 0.5, 1e-6);
  b->Sample(c, {1.0, 0}, 0);
  EXPECT_NEAR(c.red, 0.0, 1e-9);  // repeat reads column 0
  b->Sample(c, {1.0, 0}, 2);
  EXPECT_NEAR(c.red, 255 * Bitmap::kByteScale, 1e-9);
  // Negative coordinates repeat like positive ones instead of reading outside the row.
  Color negative, positive;
  // -0.25 plus one whole repeat is 0.75, so both reads must mix the same two columns.
  b->Sample(negative, {-0.25, 0}, 0);
  b->Sample(positive, {0.75, 0}, 0);
  EXPECT_NEAR(negative.red, positive.red, 1e-9);
}

TEST(BitmapOperations, WholeRatioReductionMatchesTheAreaWeights) {
  // The whole image reduced by powers of two against the same area taken as a region of
  // an image twice the size, which goes through the weighted path, and the plain box mean.
  constexpr std::int32_t w = 32, h = 16;
  auto large = Make(RGBA8, 2 * w, 2 * h);
  auto image = Make(RGBA8, w, h);
  std::uint32_t state = 12345;
  for (std::int32_t y = 0; y < 2 * h; ++y)
    for (std::int32_t x = 0; x < 2 * w; ++x) {
      // A fixed seed and unsigned wrap-around give the same noise on every run. The word fills all
      // four channels, alpha included.
      state = state * 1664525u + 1013904223u;
      std::memcpy(large->GetPixels() + (static_cast<std::int64_t>(y) * 2 * w + x) * 4, &state, 4);
      // The small image is the top left quarter of the large one, so the region {0, 0} to {w, h}
      // below covers identical pixels.
      if (x < w && y < h) std::memcpy(image->GetPixels() + (static_cast<std::int64_t>(y) * w + x) * 4, &state, 4);
    }
  // Each size divides 32 x 16 exactly. The blocks range from 1 x 1 (a plain copy) through 8 x 1 to
  // the whole image, so the two axes are also reduced by different factors.
  for (auto [nw, nh] : {std::pair{8, 4}, {16, 16}, {32, 8}, {1, 1}, {32, 16}, {4, 16}}) {
    std::unique_ptr<Bitmap> reduced(image->Resample(nw, nh, true));
    std::unique_ptr<Bitmap> weighted(large->ResampleRegion(nw, nh, {0, 0}, {w, h}, true));
    ASSERT_NE(reduced, nullptr);
    ASSERT_NE(weighted, nullptr);
    EXPECT_EQ(std::memcmp(reduced->GetPixels(), weighted->GetPixels(), static_cast<std::size_t>(nw) * nh * 4), 0)
        << nw << " x " << nh;
    const std::int32_t bx = w / nw, by = h / nh;
    // Only the first reduced pixel is compared with the box mean. The integer division rounds
    // down, as the reduction must; the largest sum, 512 * 255 = 130,560, fits easily.
    for (std::int32_t k = 0; k < 4; ++k) {
      unsigned sum = 0;
      for (std::int32_t y = 0; y < by; ++y)
        for (std::int32_t x = 0; x < bx; ++x) sum += image->GetPixels()[(y * w + x) * 4 + k];
      EXPECT_EQ(reduced->GetPixels()[k], sum / (bx * by)) << nw << " x " << nh;
    }
  }
  // Enlarging without filter repeats each pixel.
  std::unique_ptr<Bitmap> enlarged(image->Resample(4 * w, 2 * h, false));
  ASSERT_NE(enlarged, nullptr);
  for (std::int32_t y = 0; y < 2 * h; y += 3)
    for (std::int32_t x = 0; x < 4 * w; x += 5) EXPECT_EQ(Word(*enlarged, x, y), Word(*image, x / 4, y / 2));
}

TEST(BitmapOperations, HalvingAndResampling) {
  // Halves round down: a width of 1 would become 0 and gives no bitmap, while 5 becomes 2.
  EXPECT_EQ(Make(RGBA8, 1, 8)->CreateHalfSize(), nullptr);
  std::unique_ptr<Bitmap> half(Make(RGBAFloat, 5, 5)->CreateHalfSize());
  ASSERT_NE(half, nullptr);
  EXPECT_EQ(half->GetWidth(), 2);
  auto b = Make(RGBA8, 4, 4);
  b->DrawFill({0, 0}, {3, 3}, {1, 1, 1, 1});
  // A region only 1e-8 pixels wide is refused instead of being divided by.
  EXPECT_EQ(b->ResampleRegion(2, 2, {0, 0}, {1e-8, 4}, true), nullptr);
  std::unique_ptr<Bitmap> small(b->Resample(2, 2, true));
  ASSERT_NE(small, nullptr);
  EXPECT_EQ(Word(*small, 1, 1), 0xFFFFFFFFu);
  // Without filtering a region past the image reads its edge.
  std::unique_ptr<Bitmap> outside(b->ResampleRegion(2, 2, {2, 2}, {10, 10}, false));
  ASSERT_NE(outside, nullptr);
  EXPECT_EQ(Word(*outside, 1, 1), 0xFFFFFFFFu);
  auto target = Make(RGBA8, 2, 2);
  EXPECT_TRUE(target->DownsampleFrom(*b));
  EXPECT_EQ(Word(*target, 0, 0), 0xFFFFFFFFu);
  // A source width of 3 is not twice the target's 2, so the call reports failure.
  auto odd = Make(RGBA8, 3, 4);
  EXPECT_FALSE(target->DownsampleFrom(*odd));
}

TEST(BitmapOperations, PointsCoverExactlyTheirSquare) {
  auto b = Make(RGBA8, 8, 8);
  // X = Y = 4: column 3 of memory row 8 - 1 - 4.
  b->DrawPoint({0.0, 0.0}, 1.0, {1, 1, 1, 1});
  EXPECT_EQ(Word(*b, 3, 3) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(Word(*b, 4, 3) & 0xFFFFFF, 0u);
  EXPECT_EQ(Word(*b, 3, 2) & 0xFFFFFF, 0u);
  // The last column and the bottom row can be drawn.
  b->DrawPoint({1.0, -1.0}, 1.0, {1, 1, 1, 1});
  EXPECT_EQ(Word(*b, 7, 7) & 0xFFFFFF, 0xFFFFFFu);
}

TEST(BitmapOperations, LinesCoverTheirBandAndStayInside) {
  auto b = Make(RGBA8, 16, 16);
  b->DrawLine({-5, 3}, {-1, 9}, 1.0, 0, {1, 1, 1, 1});  // left of the image
  b->DrawLine({4, 4}, {4, 4}, 1.0, 0, {1, 1, 1, 1});    // zero length
  // Neither line above may leave a trace, which has to be checked before the next one is drawn.
  for (std::int32_t y = 0; y < 16; ++y)
    for (std::int32_t x = 0; x < 16; ++x) ASSERT_EQ(Word(*b, x, y) & 0xFFFFFF, 0u);
  // A horizontal line of width 2 centred on the boundary between rows 7 and 8.
  b->DrawLine({2, 8}, {14, 8}, 2.0, 0, {1, 1, 1, 1});
  // Width 2 around y = 8 spans 7 to 9, which covers rows 7 and 8 completely.
  EXPECT_EQ(Word(*b, 8, 7) & 0xFF, 255u);
  EXPECT_EQ(Word(*b, 8, 8) & 0xFF, 255u);
  EXPECT_EQ(Word(*b, 8, 5) & 0xFF, 0u);
  EXPECT_EQ(Word(*b, 8, 10) & 0xFF, 0u);
  // A wide line along the image's edge never wraps to the other side.
  auto edge = Make(RGBA8, 16, 16);
  // The band spans 12.5 to 18.5, so its lower part lies beyond row 15 and has to be cut off.
  edge->DrawLine({0, 15.5}, {16, 15.5}, 6.0, 0, {1, 1, 1, 1});
  for (std::int32_t x = 0; x < 16; ++x) EXPECT_EQ(Word(*edge, x, 0) & 0xFF, 0u);
  // A diagonal band keeps its width across every row and stays on the line.
  auto diagonal = Make(RGBA8, 16, 16);
  diagonal->DrawLine({1.3, 1.3}, {14.7, 14.7}, 1.5, 0, {1, 1, 1, 1});
  for (std::int32_t y = 4; y < 12; ++y) {
    // Sum is the row's total coverage in pixels, and moment / sum is the centre of that coverage.
    // Pixel centres lie at x + 0.5, so on the line x = y the centre should be near y + 0.5. Rows 4
    // to 11 keep clear of the line's ends.
    double sum = 0, moment = 0;
    for (std::int32_t x = 0; x < 16; ++x) {
      double coverage = (Word(*diagonal, x, y) & 0xFF) / 255.0;
      sum += coverage;
      moment += coverage * (x + 0.5);
    }
    EXPECT_NEAR(sum, 1.5, 0.35) << y;
    EXPECT_NEAR(moment / sum, y + 0.5, 1.1) << y;
  }
}

TEST(BitmapOperations, PolygonsFillInsideAndBlendTheirEdges) {
  auto b = Make(RGBAFloat, 10, 10);
  Poly square;
  for (auto [x, y] : {std::pair{2.0, 2.0}, {8.0, 2.0}, {8.0, 8.0}, {2.0, 8.0}}) square.AddPoint({x, y});
  b->DrawPoly(&square, {1, 0, 0, 1});
  Color c;
  // The probes avoid the blended edges: the first pixel is well inside the square from 2 to 8, the
  // other two a full pixel outside.
  EXPECT_NEAR(b->GetPixel(c, {5, 5}).red, 1.0, 1e-6);
  EXPECT_NEAR(b->GetPixel(c, {0, 0}).red, 0.0, 1e-6);
  EXPECT_NEAR(b->GetPixel(c, {9, 9}).red, 0.0, 1e-6);
}

TEST(BitmapOperations, ColourMaps) {
  auto b = Make(RGBAFloat, 2, 1);
  b->SetPixel({0, 0}, {0.25, 0, 0, 1});
  b->SetPixel({1, 0}, {0.2, 0.9, 0.2, 1});
  std::unique_ptr<Bitmap> map(b->ComputeBiColorMap({0, 0, 0, 1}, {0, 0, 0, 1}, {1, 1, 1, 1}));
  Color c;
  EXPECT_NEAR(map->GetPixel(c, {0, 0}).red, 0.5, 1e-6);
  b->ComputeAlphaGrey();
  b->GetPixel(c, {1, 0});
  EXPECT_NEAR(c.red, 0.2, 1e-6);  // the hue is kept; only alpha changes
  // The channels spread from 0.2 to 0.9, and alpha becomes 1 minus that spread: 0.3.
  EXPECT_NEAR(c.alpha, 1 - 0.7, 1e-6);
  auto bytes = Make(RGBA8, 1, 1);
  bytes->SetPixel({0, 0}, {1, 1, 1, 1});
  bytes->ApplyExposureGamma(1, 1);
  // Even with both arguments at 1 the bytes change: colour drops from 255 to 254, while alpha
  // stays.
  EXPECT_EQ(Word(*bytes, 0, 0), 0xFFFEFEFEu);
}
