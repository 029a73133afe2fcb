/*
 * Does the pixel work of bitmaps: conversion, cropping, drawing with soft edges, bilinear and
 * mip-mapped sampling, resizing and tone changes. General paths go through GetPixel and SetPixel,
 * while the direct ones address the rows themselves and take RGBA8 bytes in the order blue, green,
 * red, alpha. Methods returning a Bitmap pointer build a new bitmap for the caller and give null
 * when the input is unusable or memory runs out; the drawing methods change the bitmap in place.
 * Conversion to RGBA8 and float exposure run in row bands on the scheduler kept by
 * SetBitmapScheduler.
 */
#include <cmath>
#include <cstring>
#include <new>

#include "library/core/JobScheduler.h"
#include "library/core/Poly.h"
#include "library/core/Profiler.h"
#include "library/image/Bitmap.h"
#include "library/image/BitmapJobs.h"
#include "platform/bc7/BC7Compressor.h"

namespace QEL {

namespace {

constexpr std::int32_t kCounterConvert = 1537;
constexpr std::int32_t kCounterBlendColor = 1540;
constexpr std::int32_t kCounterDrawFill = 1543;
constexpr std::int32_t kCounterDrawLine = 1545;
constexpr std::int32_t kCounterDrawPoint = 1547;
constexpr std::int32_t kCounterDrawPoly = 1551;
constexpr std::int32_t kCounterDrawBitmap = 1552;
constexpr std::int32_t kCounterResample = 1554;
constexpr std::int32_t kCounterAlphaGrey = 1555;
constexpr std::int32_t kCounterBiColor = 1556;
constexpr std::int32_t kSerialLimit = 64;

JobScheduler* bitmapScheduler = nullptr;

// The low byte of the integer part of channel x 255 + 0.5; values no integer holds give 0.
std::uint8_t ChannelByte(double channel) {
  double v = channel * 255 + 0.5;
  // NaN fails both comparisons and so gives 0 as well. Values above 1 wrap rather than saturate:
  // 1.2 becomes 306.5 and keeps the low byte of 306, which is 50, so a caller that wants 255 there
  // must clamp first.
  if (!(v > -9.0e18 && v < 9.0e18)) return 0;
  return static_cast<std::uint8_t>(static_cast<std::int64_t>(v));
}

double Clamp01(double v) { return v < 0 ? 0 : v > 1 ? 1 : v; }

// Floor and the fraction above it, the fraction in 0-1 for negative values too.
void SplitFloor(double v, double& whole, double& fraction) {
  whole = std::floor(v);
  fraction = v - whole;
}

// Rows of a large image in bands on the scheduler, small ones on the calling thread.
void ForRows(std::int32_t width, std::int32_t height, JobScheduler::RowWork work, void* parameters) {
  if (width < 1 || height < 1) return;
  // Both sides must be within the limit to stay serial: 64 x 64 runs here, while 65 x 10 goes to
  // the scheduler if there is one.
  if ((width <= kSerialLimit && height <= kSerialLimit) || !bitmapScheduler) {
    work(parameters, 0, height, width);
    return;
  }
  bitmapScheduler->RunRowBands(width, height, work, parameters);
}

struct ConvertJob {
  const Bitmap* source;
  std::int32_t targetType;
  Bitmap* target;
};

void ConvertRowBand(void* data, std::int32_t firstRow, std::int32_t endRow, std::int32_t width) {
  auto* job = static_cast<ConvertJob*>(data);
  bool clamp = job->targetType == RGB8 || job->targetType == RGBA8;
  for (std::int32_t y = firstRow; y < endRow; ++y)
    for (std::int32_t x = 0; x < width; ++x) {
      Color c;
      job->source->GetPixel(c, {x, y});
      if (clamp) c.Clamp();
      job->target->SetPixel({x, y}, c);
    }
}

struct ExposureJob {
  float* pixels;
  float scale;
  float exponent;
};

void ExposureRowBand(void* data, std::int32_t firstRow, std::int32_t endRow, std::int32_t width) {
  auto* job = static_cast<ExposureJob*>(data);
  for (std::int32_t y = firstRow; y < endRow; ++y) {
    // The rows are packed, so row y starts y * width * 4 floats in, and width must be the full row
    // length. The inner loop stops at three channels and leaves alpha alone.
    float* p = job->pixels + static_cast<std::int64_t>(y) * width * 4;
    for (std::int32_t x = 0; x < width; ++x, p += 4)
      for (int k = 0; k < 3; ++k) p[k] = std::pow(p[k] * job->scale, job->exponent);
  }
}

// A column (or row) index in repeat mode, negative coordinates included.
std::int32_t Wrap(std::int32_t i, std::int32_t n) {
  // The remainder takes the sign of i: for -1 and a width of 4 it is -1, and adding 4 gives column
  // 3.
  std::int32_t m = i % n;
  return m < 0 ? m + n : m;
}

struct Taps {
  std::int32_t x0, x1, y0, y1;
  double tx, ty;
};

Taps BilinearTaps(double u, double v, std::int32_t wrap, std::int32_t width, std::int32_t height) {
  Taps t{};
  // There is no half-pixel shift: a u of i / width falls on column i. With width 4, u = 0.625
  // gives 2.5, so columns 2 and 3 count half each. Only columns repeat when wrap is 0; rows are
  // clamped in either mode.
  double fx = width * u;
  double fy = height * v;
  // NaN and values an int32 could not hold become 0, which keeps the casts below defined.
  if (!(fx > -2.0e9 && fx < 2.0e9)) fx = 0;
  if (!(fy > -2.0e9 && fy < 2.0e9)) fy = 0;
  // Floors, so that the weights stay in 0-1 for coordinates left of or above the image.
  std::int32_t ix = static_cast<std::int32_t>(std::floor(fx));
  if (wrap == 0) {
    t.x1 = Wrap(ix + 1, width);
    t.x0 = Wrap(ix, width);
  } else if (ix < 0) {
    t.x0 = 0;
    t.x1 = width > 1 ? 1 : 0;
  } else {
    t.x0 = ix < width - 1 ? ix : width - 1;
    t.x1 = t.x0 + 1 < width - 1 ? t.x0 + 1 : width - 1;
  }
  std::int32_t iy = static_cast<std::int32_t>(std::floor(fy));
  t.y0 = iy < 0 ? 0 : iy > height - 1 ? height - 1 : iy;
  t.y1 = t.y0 + 1 < height - 1 ? t.y0 + 1 : height - 1;
  t.tx = fx - std::floor(fx);
  t.ty = fy - std::floor(fy);
  return t;
}

Color Mix(const Taps& t, const Color& p00, const Color& p10, const Color& p01, const Color& p11) {
  // The weights add up to 1: tx 0.25 and ty 0.5 give 0.375, 0.125, 0.375 and 0.125. The source
  // alpha takes no part; the result is opaque.
  double a = (1 - t.tx) * (1 - t.ty), b = t.tx * (1 - t.ty), c = (1 - t.tx) * t.ty, d = t.tx * t.ty;
  return {a * p00.red + b * p10.red + c * p01.red + d * p11.red,
          a * p00.green + b * p10.green + c * p01.green + d * p11.green,
          a * p00.blue + b * p10.blue + c * p01.blue + d * p11.blue, 1.0};
}

}  // namespace

namespace {

struct ParallelBody {
  void* context;
  void (*body)(void* context, int index);
};

void RunParallelPart(JobContext*, void* data, std::int32_t part, std::int32_t) {
  auto* call = static_cast<ParallelBody*>(data);
  call->body(call->context, part);
}

// The block compressor's parallel loop as one job of count parts on the scheduler.
void SchedulerParallelFor(int count, void* context, void (*body)(void* context, int index)) {
  JobScheduler* scheduler = bitmapScheduler;
  // The job holds the address of this local, so the function must pass WaitAll before it returns.
  ParallelBody call{context, body};
  if (!scheduler || count < 2) {
    for (int i = 0; i < count; ++i) body(context, i);
    return;
  }
  scheduler->EnterBatch();
  // When the job cannot be added, the batch opened above is still closed with WaitAll, and the
  // loop then runs here so that no index is lost.
  if (!scheduler->AddJob(u"Lambda Image", JobScheduler::kAddBack, RunParallelPart, &call, count, nullptr, nullptr)) {
    scheduler->WaitAll();
    for (int i = 0; i < count; ++i) body(context, i);
    return;
  }
  scheduler->WaitAll();
}

}  // namespace

void SetBitmapScheduler(JobScheduler* scheduler) {
  // A plain pointer without a lock: change it only while no bitmap work is running. The block
  // compressor gets its parallel loop only together with a scheduler.
  bitmapScheduler = scheduler;
  SetBC7ParallelFor(scheduler ? SchedulerParallelFor : nullptr);
}
JobScheduler* GetBitmapScheduler() { return bitmapScheduler; }

Bitmap* Bitmap::ConvertToRGBA8() const {
  ProfilerScope scope(kCounterConvert);
  if (type == RGBA8) return Clone();
  if (type == BitmapTypeNone || type == Grey8 || type == GreyFloat) return nullptr;
  Bitmap* target = CreateNew(RGBA8, width, height);
  if (!target) return nullptr;
  ConvertJob job{this, RGBA8, target};
  ForRows(width, height, ConvertRowBand, &job);
  return target;
}

Bitmap* Bitmap::CreateCrop(const RectInt& rect) const {
  if (!pixels) return nullptr;
  std::int32_t x0 = rect.left < 0 ? 0 : rect.left > width ? width : rect.left;
  std::int32_t y0 = rect.top < 0 ? 0 : rect.top > height ? height : rect.top;
  // Right and bottom are exclusive, and 64 bits keep the difference of two extreme coordinates
  // from overflowing. On a width of 100, left 90 and right 130 ask for 40 columns and get 10.
  std::int64_t w = static_cast<std::int64_t>(rect.right) - rect.left;
  std::int64_t h = static_cast<std::int64_t>(rect.bottom) - rect.top;
  if (w > width - x0) w = width - x0;
  if (h > height - y0) h = height - y0;
  if (w <= 0 || h <= 0) return nullptr;
  Bitmap* crop = CreateNew(type, static_cast<std::int32_t>(w), static_cast<std::int32_t>(h));
  if (!crop) return nullptr;
  std::int32_t bpp = GetBytesPerPixel(type);
  for (std::int64_t row = 0; row < h; ++row)
    std::memcpy(crop->pixels + row * w * bpp, pixels + ((y0 + row) * width + x0) * bpp, static_cast<std::size_t>(w * bpp));
  return crop;
}

bool Bitmap::BlendColor(const Color& background) {
  ProfilerScope scope(kCounterBlendColor);
  if (!pixels) return false;
  if (type != RGBA8 && type != RGBAFloat) return true;
  for (std::int32_t y = 0; y < height; ++y)
    for (std::int32_t x = 0; x < width; ++x) {
      Color p;
      GetPixel(p, {x, y});
      double a = p.alpha;
      // Alpha weighs the pixel against the background: 0.25 with red 1 over red 0 leaves 0.25. The
      // pixel is then opaque.
      SetPixel({x, y}, {(1 - a) * background.red + a * p.red, (1 - a) * background.green + a * p.green,
                        (1 - a) * background.blue + a * p.blue, 1.0});
    }
  return true;
}

void Bitmap::DrawFill(PointInt from, PointInt to, const Color& c) {
  ProfilerScope scope(kCounterDrawFill);
  if (!pixels || type < 1 || type > 6) return;
  auto clampX = [this](std::int32_t v) { return v < 0 ? 0 : v > width - 1 ? width - 1 : v; };
  auto clampY = [this](std::int32_t v) { return v < 0 ? 0 : v > height - 1 ? height - 1 : v; };
  std::int32_t x0 = clampX(from.x), x1 = clampX(to.x), y0 = clampY(from.y), y1 = clampY(to.y);
  // Both corners belong to the rectangle, so equal corners paint one pixel. Corners in the wrong
  // order are not swapped and paint nothing.
  if (x1 < x0 || y1 < y0) return;
  std::int32_t bpp = GetBytesPerPixel(type);
  std::uint8_t a = ChannelByte(c.alpha);
  for (std::int32_t y = y0; y <= y1; ++y)
    for (std::int32_t x = x0; x <= x1; ++x) {
      std::uint8_t* at = pixels + (static_cast<std::int64_t>(y) * width + x) * bpp;
      switch (type) {
        case Grey8: {
          double v = c.red * 255;
          at[0] = static_cast<std::uint8_t>(v > -9.0e18 && v < 9.0e18 ? static_cast<std::int64_t>(v) : 0);
          break;
        }
        case RGBA8:
          if (a == 255) {
            at[0] = ChannelByte(c.blue);
            at[1] = ChannelByte(c.green);
            at[2] = ChannelByte(c.red);
            at[3] = 255;
          } else {
            const std::uint8_t s[3] = {ChannelByte(c.blue), ChannelByte(c.green), ChannelByte(c.red)};
            // The shift divides by 256, not 255: 200 under 100 with an alpha byte of 128 is (25400
            // + 12800) >> 8 = 149.
            for (int k = 0; k < 3; ++k) at[k] = static_cast<std::uint8_t>((at[k] * (255 - a) + s[k] * a) >> 8);
            at[3] = 255;
          }
          break;
        default:
          SetPixel({x, y}, c);
          break;
      }
    }
}

void Bitmap::DrawPoint(PointFloat centre, double size, const Color& c) {
  ProfilerScope scope(kCounterDrawPoint);
  if (!pixels || width < 1 || height < 1 || GetBytesPerPixel(type) != 4) return;
  if (centre.x < -1 || centre.x > 1 || centre.y < -1 || centre.y > 1) return;
  double r = size / 2;
  // The centre comes in -1 to 1 with y pointing up, the size in pixels; on a width of 100, x = 0
  // lands at 50.
  double X = (centre.x + 1) * width / 2, Y = (centre.y + 1) * height / 2;
  double left, leftFraction, right, rightFraction, bottom, bottomFraction, top, topFraction;
  // The edges of the square are split into a pixel and a fraction for partial cover. X = 50 and
  // size 2 give edges 49.5 and 51.5 after the shift, so column 49 counts half, 50 fully and 51
  // half: two pixels in total.
  SplitFloor(X - r + 0.5, left, leftFraction);
  SplitFloor(X + r + 0.5, right, rightFraction);
  SplitFloor(Y - r + 0.5, bottom, bottomFraction);
  SplitFloor(Y + r + 0.5, top, topFraction);
  const std::uint8_t s[3] = {ChannelByte(c.blue), ChannelByte(c.green), ChannelByte(c.red)};
  // Rows count upwards from the bottom row and column k is memory column k - 1, so the
  // ranges below reach every pixel of the image.
  for (double i = bottom < 0 ? 0 : bottom; i <= top && i < height; ++i) {
    double rowCoverage = 1;
    if (i == bottom) rowCoverage -= bottomFraction;
    if (i == top) rowCoverage -= 1 - topFraction;
    for (double k = left < 1 ? 1 : left; k <= right && k <= width; ++k) {
      double columnCoverage = 1;
      // Both cuts apply when the square lies within one column: edges at 0.25 and 0.75 leave 1 -
      // 0.25 - 0.25 = 0.5.
      if (k == left) columnCoverage -= leftFraction;
      if (k == right) columnCoverage -= 1 - rightFraction;
      double coverage = Clamp01(rowCoverage * columnCoverage);
      std::uint8_t* at = pixels + ((static_cast<std::int64_t>(height - 1 - static_cast<std::int32_t>(i)) * width) +
                                   static_cast<std::int32_t>(k) - 1) * 4;
      for (int ch = 0; ch < 3; ++ch)
        at[ch] = static_cast<std::uint8_t>(static_cast<std::int32_t>(at[ch] * (1 - coverage) + s[ch] * coverage));
    }
  }
}

// Walks the pixels of the polygon's clipped bounding box and finds the cover of each: 25 samples
// where an edge crosses the pixel, otherwise a single one, since such a pixel lies fully inside or
// outside. Coordinates are in pixels.
void Bitmap::DrawPoly(const Poly* poly, const Color& c) {
  ProfilerScope scope(kCounterDrawPoly);
  if (!poly || poly->GetCount() < 3 || !pixels || type < 1 || type > 6) return;
  // The box of an edge and its line as a * x + b * y + c = 0. a is 1 for a steep edge and b is 1
  // for a flat one, which keeps the other coefficient within -1 to 1.
  struct Edge {
    double minX, minY, maxX, maxY;
    double a, b, c, inverseA, inverseB;
    bool steep, degenerate;
  };
  std::int32_t count = poly->GetCount();
  auto* edges = new (std::nothrow) Edge[count];
  if (!edges) return;
  double minX = 1073741824.0, minY = 1073741824.0, maxX = -1073741824.0, maxY = -1073741824.0;
  for (std::int32_t i = 0; i < count; ++i) {
    const PointFloat& p = (*poly)[i];
    const PointFloat& q = (*poly)[(i + 1) % count];
    Edge& e = edges[i];
    double dx = q.x - p.x, dy = q.y - p.y;
    e.minX = std::fmin(p.x, q.x);
    e.maxX = std::fmax(p.x, q.x);
    e.minY = std::fmin(p.y, q.y);
    e.maxY = std::fmax(p.y, q.y);
    // A repeated vertex gives an edge without direction; it is marked so that no slope is formed
    // from zeros and the crossing test skips it.
    e.degenerate = std::fabs(dx) <= 1e-7 && std::fabs(dy) <= 1e-7;
    e.steep = std::fabs(dy) > std::fabs(dx);
    if (e.degenerate) {
      e.a = e.b = e.c = 0;
    } else if (!e.steep) {
      // From (0, 0) to (4, 2) this gives a = -0.5, b = 1 and c = 0, and at x = 2 the line stands
      // at y = 1.
      e.a = -dy / dx;
      e.b = 1;
    } else {
      e.a = 1;
      e.b = -dx / dy;
    }
    e.c = -(e.a * p.x + e.b * p.y);
    // The factor that gets used is the one whose coefficient is 1; the fallback spares the other a
    // division by zero.
    e.inverseA = std::fabs(e.a) > 1e-7 ? 1 / e.a : 1;
    e.inverseB = std::fabs(e.b) > 1e-7 ? 1 / e.b : 1;
    minX = std::fmin(minX, p.x);
    maxX = std::fmax(maxX, p.x);
    minY = std::fmin(minY, p.y);
    maxY = std::fmax(maxY, p.y);
  }
  auto clampTo = [](double v, std::int32_t hi) {
    return v < 0 ? 0 : v > hi ? hi : static_cast<std::int32_t>(v);
  };
  std::int32_t k0 = clampTo(static_cast<std::int32_t>(minX) - 1.0, width - 1);
  std::int32_t k1 = clampTo(static_cast<std::int32_t>(maxX) + 1.0, width - 1);
  std::int32_t j0 = clampTo(static_cast<std::int32_t>(minY) - 1.0, height - 1);
  std::int32_t j1 = clampTo(static_cast<std::int32_t>(maxY) + 1.0, height - 1);
  const PointFloat& origin = (*poly)[0];
  // Counts the triangles of the fan around vertex 0 that hold the point; the fan matches the
  // polygon when it is convex. s and r are the point's shares along the two sides times gram, so
  // no division is needed. With sides (4, 0) and (0, 4) and the point (1, 1), gram is 256 and s
  // and r are 64 each: inside.
  auto inside = [&](double x, double y) {
    std::int32_t hits = 0;
    for (std::int32_t t = 1; t + 1 < count; ++t) {
      const PointFloat& p1 = (*poly)[t];
      const PointFloat& p2 = (*poly)[t + 1];
      double ux = p1.x - origin.x, uy = p1.y - origin.y, vx = p2.x - origin.x, vy = p2.y - origin.y;
      double wx = x - origin.x, wy = y - origin.y;
      double uu = ux * ux + uy * uy, vv = vx * vx + vy * vy, uv = ux * vx + uy * vy;
      double wu = wx * ux + wy * uy, wv = wx * vx + wy * vy;
      double gram = uu * vv - uv * uv;
      double s = wu * vv - wv * uv, r = wv * uu - wu * uv;
      // Collinear vertices make gram 0 and their triangle is left out; otherwise every point would
      // pass with s and r at 0.
      if (gram != 0 && s >= 0 && r >= 0 && s + r <= gram) ++hits;
    }
    return hits;
  };
  for (std::int32_t j = j0; j <= j1; ++j)
    for (std::int32_t k = k0; k <= k1; ++k) {
      bool crossed = false;
      for (std::int32_t i = 0; i < count && !crossed; ++i) {
        const Edge& e = edges[i];
        if (e.degenerate || !(k + 1 > e.minX && j + 1 > e.minY && k < e.maxX && j < e.maxY)) continue;
        if (e.steep) {
          // Where the edge's line meets the two borders of the pixel row; it crosses the pixel
          // when the span between them overlaps k to k + 1.
          double xa = -(e.b * j + e.c) * e.inverseA, xb = -(e.b * (j + 1) + e.c) * e.inverseA;
          crossed = std::fmax(xa, xb) > k && std::fmin(xa, xb) < k + 1;
        } else {
          double ya = -(e.a * k + e.c) * e.inverseB, yb = -(e.a * (k + 1) + e.c) * e.inverseB;
          crossed = std::fmax(ya, yb) > j && std::fmin(ya, yb) < j + 1;
        }
      }
      std::int32_t hits = 0, samples = 0;
      if (crossed) {
        // A 5 x 5 grid of samples 0.2 apart. The slightly different offsets in x and y keep
        // samples off pixel borders and off the pixel's diagonal, where a point on a side shared
        // by two triangles would be counted twice.
        for (int m = 0; m < 5; ++m)
          for (int n = 0; n < 5; ++n) hits += inside(k + 0.1009 + 0.2 * m, j + 0.1001 + 0.2 * n);
        samples = 25;
      } else {
        hits = inside(k + 0.5007, j + 0.5002);
        samples = 1;
      }
      if (hits <= 0) continue;
      // 10 hits of 25 give 0.4. The clamp caps pixels where overlapping triangles counted more
      // hits than there are samples.
      double coverage = Clamp01(static_cast<double>(hits) / samples);
      Color old;
      GetPixel(old, {k, j});
      // The colour's alpha is mixed in like a fourth channel and does not weaken the paint.
      SetPixel({k, j}, {coverage * c.red + (1 - coverage) * old.red, coverage * c.green + (1 - coverage) * old.green,
                        coverage * c.blue + (1 - coverage) * old.blue,
                        coverage * c.alpha + (1 - coverage) * old.alpha});
    }
  delete[] edges;
}

// The band across the minor axis at one step of the line: the first pixel holds the near
// edge at depth f, further pixels follow away from it.
namespace {

// Gives put the mean cover of each pixel over a one-pixel step. f is the depth of the near edge in
// the first pixel at one side of the step and g, lower by the slope, at the other. While g is not
// negative the cover is a trapezoid: f 0.5 and slope 0.2 give (0.5 + 0.3) / 2 = 0.4. w is the
// band's extent along the minor axis.
template <typename Put>
void LineStep(double f, double w, double slope, Put put) {
  double as = std::fabs(slope);
  // Half the inverse slope, which turns a squared depth into the area of the triangle the edge
  // cuts. On a level line g equals f and the triangle branches are not reached, so 0 will do.
  double h = as > 0 ? 1 / (2 * as) : 0;
  double g = f - as;
  double first, e;
  if (g >= 0) {
    first = (f + g) / 2;
    if (first > w) first = w;
    e = 1;
  } else {
    // The edge leaves the pixel within the step: f 0.1 and slope 0.2 give h 2.5 and a first cover
    // of 0.025, and the next pixel lacks another 0.025, so e is 0.975.
    first = f * f * h;
    e = 1 - g * g * h;
  }
  if (!put(0, first)) return;
  double r = f - (w - 1), g2 = g - (w - 1);
  std::int32_t k = 1;
  bool middle = false;
  // r is negative as long as the band reaches beyond pixel k. The first of these pixels takes e
  // for the corner the near edge cuts off, the later ones are full.
  while (r < 0) {
    if (!put(k, middle ? 1.0 : e)) return;
    middle = true;
    ++k;
    r += 1;
    g2 += 1;
  }
  // The far edge ends inside pixel k: a band 2 deep from f 0.5 on a level line covers 0.5, 1 and
  // 0.5.
  if (g2 >= 0) {
    double v = 1 - (r + g2) / 2;
    if (v > 0) put(k, v);
  } else {
    // The far edge runs on into pixel k + 1: pixel k lacks a triangle r deep, and the next one
    // gains a triangle of depth g2.
    double cut = r * r * h;
    if (!middle && w < 1.15) cut += g * g * h;
    if (cut < 1 && !put(k, 1 - cut)) return;
    put(k + 1, g2 * g2 * h);
  }
}

// Moves the end of a segment along the line so that its coordinate `axis` equals limit.
void MoveTo(double& x, double& y, double ox, double oy, int axis, double limit) {
  if (axis == 0) {
    // The other coordinate is moved first, since it needs the old x. The end (-3, 0) of a line to
    // (1, 4) with limit -1 moves to (-1, 2); an equal x would divide by zero and leaves y as it
    // is.
    if (ox != x) y = y + (oy - y) * (limit - x) / (ox - x);
    x = limit;
  } else {
    if (oy != y) x = x + (ox - x) * (limit - y) / (oy - y);
    y = limit;
  }
}

}  // namespace

// Takes the ends in pixels with y down, maps them to -1 to 1 with y up, clips them there and maps
// them back to pixels. The band is then walked along its longer axis, with LineStep giving the
// cover across it, so the line width counts along the shorter axis.
void Bitmap::DrawLine(PointFloat from, PointFloat to, double lineWidth, std::int32_t skip, const Color& c) {
  ProfilerScope scope(kCounterDrawLine);
  if (!pixels || width < 1 || height < 1 || GetBytesPerPixel(type) != 4) return;
  double x0 = 2 * from.x / width - 1, y0 = 1 - 2 * from.y / height;
  double x1 = 2 * to.x / width - 1, y1 = 1 - 2 * to.y / height;
  auto outside = [&] {
    return (x0 < -1 && x1 < -1) || (x0 > 1 && x1 > 1) || (y0 < -1 && y1 < -1) || (y0 > 1 && y1 > 1);
  };
  if (outside()) return;
  // Both spans carry the factor 4 / (width * height), so comparing them compares pixel lengths: 30
  // across and 20 down on 100 x 100 give 0.012 and 0.008, and x is the major axis.
  double spanX = std::fabs(x1 - x0) * 2 / height, spanY = std::fabs(y1 - y0) * 2 / width;
  if (spanX < 1e-7 && spanY < 1e-7) return;
  if (!(std::isfinite(x0) && std::isfinite(x1) && std::isfinite(y0) && std::isfinite(y1))) return;
  const std::uint8_t s[3] = {ChannelByte(c.blue), ChannelByte(c.green), ChannelByte(c.red)};
  bool xMajor = spanX > spanY;
  int major = xMajor ? 0 : 1, minor = 1 - major;
  double* a0 = xMajor ? &x0 : &y0;
  double* a1 = xMajor ? &x1 : &y1;
  if (*a0 > *a1) {
    std::swap(x0, x1);
    std::swap(y0, y1);
  }
  // Clip: the major ends first, then the minor coordinate of each end.
  if (*a0 < -1) MoveTo(x0, y0, x1, y1, major, -1);
  if (*a1 > 1) MoveTo(x1, y1, x0, y0, major, 1);
  double* b0 = xMajor ? &y0 : &x0;
  double* b1 = xMajor ? &y1 : &x1;
  if (*b0 < -1) MoveTo(x0, y0, x1, y1, minor, -1);
  else if (*b0 > 1) MoveTo(x0, y0, x1, y1, minor, 1);
  if (*b1 < -1) MoveTo(x1, y1, x0, y0, minor, -1);
  else if (*b1 > 1) MoveTo(x1, y1, x0, y0, minor, 1);
  // A line that only passes a corner of the image may lie beyond one side once its ends have been
  // moved, so the test is repeated.
  if (outside()) return;
  double px0 = (x0 + 1) * width / 2, py0 = (y0 + 1) * height / 2;
  double px1 = (x1 + 1) * width / 2, py1 = (y1 + 1) * height / 2;
  double majorSpan = xMajor ? px1 - px0 : py1 - py0;
  if (!(majorSpan > 1e-12)) return;
  double slope = (xMajor ? py1 - py0 : px1 - px0) / majorSpan;
  // skip is the number of positions left out between two drawn ones; negative values count as 0.
  std::int32_t step = skip + 1 > 1 ? skip + 1 : 1;
  std::int32_t a = static_cast<std::int32_t>(xMajor ? px0 : py0);
  std::int32_t b = static_cast<std::int32_t>(xMajor ? px1 : py1);

  // Pixels of the band outside the image are left out.
  auto blend = [&](std::int32_t column, std::int32_t rowUp, double coverage) {
    if (column < 0 || column >= width || rowUp < 0 || rowUp >= height) return;
    coverage = Clamp01(coverage);
    std::uint8_t* at = pixels + (static_cast<std::int64_t>(height - 1 - rowUp) * width + column) * 4;
    for (int ch = 0; ch < 3; ++ch)
      at[ch] = static_cast<std::uint8_t>(static_cast<std::int32_t>(at[ch] * (1 - coverage) + s[ch] * coverage));
  };
  double as = std::fabs(slope);
  if (xMajor) {
    // The walk goes the way the band's upper edge falls, from the right when the line rises, so
    // the edge only sinks from one column to the next. Both directions stay within columns a + 1
    // to b.
    bool fromRight = slope >= 0;
    double edge = (fromRight ? py1 : py0) + lineWidth / 2;
    double rowWhole, f;
    SplitFloor(edge, rowWhole, f);
    if (rowWhole > 4.0e9 || rowWhole < -4.0e9) return;
    std::int64_t row = static_cast<std::int64_t>(rowWhole);
    for (std::int64_t column = fromRight ? b : a + 1; fromRight ? column > a : column <= b;
         column += fromRight ? -step : step) {
      LineStep(f, lineWidth, slope, [&](std::int32_t k, double coverage) {
        // Pixels follow downwards from the upper edge. Below row 0 nothing more can show, so the
        // step ends; above the image it goes on, as lower pixels may still be inside.
        std::int64_t r = row - k;
        if (r < 0) return false;
        if (r < height) blend(static_cast<std::int32_t>(column), static_cast<std::int32_t>(r), coverage);
        return true;
      });
      // Carries the edge to the next column: f 0.2 with slope 0.5 becomes -0.3, which is depth 0.7
      // one row further down.
      f -= step * as;
      while (f < 0) {
        f += 1;
        --row;
      }
    }
  } else {
    bool fromBottom = slope >= 0;
    // The same walk with the axes exchanged, started at the left edge of the band and going the
    // way that edge moves right. Depth counts from the pixel's right border, hence 1 - fraction
    // below.
    double edge = (fromBottom ? px0 : px1) - lineWidth / 2;
    double columnWhole, fraction;
    SplitFloor(edge, columnWhole, fraction);
    if (columnWhole > 4.0e9 || columnWhole < -4.0e9) return;
    std::int64_t column = static_cast<std::int64_t>(columnWhole);
    double f = 1 - fraction;
    for (std::int64_t row = fromBottom ? a : b; fromBottom ? row < b : row > a; row += fromBottom ? step : -step) {
      LineStep(f, lineWidth, slope, [&](std::int32_t k, double coverage) {
        std::int64_t x = column + k;
        if (x >= width) return false;
        if (x >= 0) blend(static_cast<std::int32_t>(x), static_cast<std::int32_t>(row), coverage);
        return true;
      });
      f -= step * as;
      while (f < 0) {
        f += 1;
        ++column;
      }
    }
  }
}

// Every source pixel is laid over this bitmap with the one opacity, which replaces the pixel's own
// alpha. Positions are not clipped here but handed to BlendPixel as they are.
void Bitmap::DrawBitmap(PointInt offset, const Bitmap& source, double opacity, double multiplier) {
  ProfilerScope scope(kCounterDrawBitmap);
  if (!pixels || !source.pixels) return;
  for (std::int32_t y = 0; y < source.height; ++y)
    for (std::int32_t x = 0; x < source.width; ++x) {
      Color p;
      source.GetPixel(p, {x, y});
      if (multiplier != 1.0) {
        p.red = Clamp01(p.red * multiplier);
        p.green = Clamp01(p.green * multiplier);
        p.blue = Clamp01(p.blue * multiplier);
      }
      p.alpha = opacity;
      BlendPixel({x + offset.x, y + offset.y}, p);
    }
}

Color& Bitmap::Sample(Color& out, PointFloat uv, std::int32_t wrap) const {
  if (!pixels || width < 1 || height < 1) {
    out = {0, 0, 0, 1};
    return out;
  }
  if (type == RGBA8) return SampleRGBA8(out, uv.x, uv.y, wrap);
  if (type == RGBAFloat) return SampleRGBAFloat(out, uv.x, uv.y, wrap);
  Taps t = BilinearTaps(uv.x, uv.y, wrap, width, height);
  Color p00, p10, p01, p11;
  GetPixel(p00, {t.x0, t.y0});
  GetPixel(p10, {t.x1, t.y0});
  GetPixel(p01, {t.x0, t.y1});
  GetPixel(p11, {t.x1, t.y1});
  out = Mix(t, p00, p10, p01, p11);
  return out;
}

Color& Bitmap::SampleRGBA8(Color& out, double u, double v, std::int32_t wrap) const {
  Taps t = BilinearTaps(u, v, wrap, width, height);
  auto read = [this](std::int32_t x, std::int32_t y) {
    const std::uint8_t* p = pixels + (static_cast<std::int64_t>(y) * width + x) * 4;
    return Color{p[2] * kByteScale, p[1] * kByteScale, p[0] * kByteScale, p[3] * kByteScale};
  };
  out = Mix(t, read(t.x0, t.y0), read(t.x1, t.y0), read(t.x0, t.y1), read(t.x1, t.y1));
  return out;
}

Color& Bitmap::SampleRGBAFloat(Color& out, double u, double v, std::int32_t wrap) const {
  Taps t = BilinearTaps(u, v, wrap, width, height);
  auto read = [this](std::int32_t x, std::int32_t y) {
    const float* p = reinterpret_cast<const float*>(pixels) + (static_cast<std::int64_t>(y) * width + x) * 4;
    return Color{p[0], p[1], p[2], p[3]};
  };
  out = Mix(t, read(t.x0, t.y0), read(t.x1, t.y0), read(t.x0, t.y1), read(t.x1, t.y1));
  return out;
}

Color& Bitmap::SampleMipMapped(Color& out, PointFloat uv, PointFloat footprint) const {
  double du = static_cast<float>(width) * footprint.x, dv = static_cast<float>(height) * footprint.y;
  std::int64_t nu = du > -9.0e18 && du < 9.0e18 ? static_cast<std::int64_t>(du) : 0;
  std::int64_t nv = dv > -9.0e18 && dv < 9.0e18 ? static_cast<std::int64_t>(dv) : 0;
  std::int64_t n = nu > nv ? nu : nv;
  std::int32_t levels = mipLevels.GetCount();
  if (n <= 1 || levels == 0) return Sample(out, uv, 0);
  // A footprint of n texels calls for level log2(n), mixed from two entries of mipLevels: 6 gives
  // 2.585, so entries 1 and 2 are mixed with 0.585 for the second. n is at least 2 here, which
  // keeps level - 1 from going below 0.
  double L = std::log(static_cast<double>(n)) / std::log(2.0);
  std::int32_t level = static_cast<std::int32_t>(L);
  double t = L - level;
  const Bitmap* first = mipLevels[(level - 1 < levels ? level - 1 : levels - 1)];
  const Bitmap* second = mipLevels[(level < levels ? level : levels - 1)];
  Color a, b;
  if (first) first->Sample(a, uv, 0);
  if (second) second->Sample(b, uv, 0);
  out = {a.red * (1 - t) + b.red * t, a.green * (1 - t) + b.green * t, a.blue * (1 - t) + b.blue * t, a.alpha};
  return out;
}

Bitmap* Bitmap::Resample(std::int32_t newWidth, std::int32_t newHeight, bool filter) const {
  return ResampleRegion(newWidth, newHeight, {0, 0}, {static_cast<double>(width), static_cast<double>(height)},
                        filter);
}

namespace {

template <std::size_t Bytes>
void CopyColumns(std::uint8_t* out, const std::uint8_t* row, const std::int32_t* columns, std::int32_t count) {
  for (std::int32_t i = 0; i < count; ++i)
    std::memcpy(out + static_cast<std::int64_t>(i) * Bytes, row + static_cast<std::int64_t>(columns[i]) * Bytes, Bytes);
}

// The power of two by which the source side is the target side, or 0. Only at these
// ratios are the area weights exact binary fractions, so that integer sums give the very
// bytes of the weighted path.
std::int32_t PowerOfTwoRatio(std::int32_t source, std::int32_t target) {
  if (source % target != 0) return 0;
  const std::int32_t ratio = source / target;
  return (ratio & (ratio - 1)) == 0 ? ratio : 0;
}

}  // namespace

// Scales the region between two corners, given in any order, to the new size. Without filter each
// target pixel copies one source pixel; with it, it becomes the mean of the source pixels it
// covers, weighted by overlap.
Bitmap* Bitmap::ResampleRegion(std::int32_t newWidth, std::int32_t newHeight, PointFloat corner, PointFloat opposite,
                               bool filter) const {
  ProfilerScope scope(kCounterResample);
  if (newWidth < 1 || newHeight < 1 || !pixels || type < 1 || type > 8) return nullptr;
  double x0 = std::fmin(corner.x, opposite.x), x1 = std::fmax(corner.x, opposite.x);
  double y0 = std::fmin(corner.y, opposite.y), y1 = std::fmax(corner.y, opposite.y);
  if (!(x1 - x0 >= 1e-7) || !(y1 - y0 >= 1e-7)) return nullptr;
  if (filter && type == RGBA8) return ResampleRegionRGBA8(newWidth, newHeight, x0, y0, x1, y1);
  Bitmap* target = CreateNew(type, newWidth, newHeight);
  if (!target) return nullptr;
  auto clampColumn = [this](double v) {
    return v < 0 ? 0 : v > width - 1 ? width - 1 : static_cast<std::int32_t>(v);
  };
  auto clampRow = [this](double v) {
    return v < 0 ? 0 : v > height - 1 ? height - 1 : static_cast<std::int32_t>(v);
  };
  double sx = (x1 - x0) / newWidth, sy = (y1 - y0) / newHeight;
  if (!filter) {
    std::int32_t bpp = GetBytesPerPixel(type);
    auto* sourceColumns = new (std::nothrow) std::int32_t[newWidth];
    if (!sourceColumns) {
      delete target;
      return nullptr;
    }
    // Regions that leave the image read its nearest edge pixel.
    for (std::int32_t i = 0; i < newWidth; ++i) sourceColumns[i] = clampColumn(std::trunc(sx * i + x0));
    const std::int64_t outRowBytes = static_cast<std::int64_t>(newWidth) * bpp;
    std::int32_t previousRow = -1;
    for (std::int32_t j = 0; j < newHeight; ++j) {
      const std::int32_t sourceRow = clampRow(std::trunc(sy * j + y0));
      std::uint8_t* out = target->pixels + static_cast<std::int64_t>(j) * outRowBytes;
      // Enlarging repeats source rows: a row met again is the previous target row.
      if (sourceRow == previousRow) {
        std::memcpy(out, out - outRowBytes, static_cast<std::size_t>(outRowBytes));
        continue;
      }
      previousRow = sourceRow;
      const std::uint8_t* row = pixels + static_cast<std::int64_t>(sourceRow) * width * bpp;
      if (bpp == 4) {
        CopyColumns<4>(out, row, sourceColumns, newWidth);
      } else {
        for (std::int32_t i = 0; i < newWidth; ++i)
          std::memcpy(out + static_cast<std::int64_t>(i) * bpp, row + static_cast<std::int64_t>(sourceColumns[i]) * bpp,
                      static_cast<std::size_t>(bpp));
      }
    }
    delete[] sourceColumns;
    return target;
  }
  for (std::int32_t j = 0; j < newHeight; ++j) {
    std::int32_t rowFirst = clampRow(std::trunc(y0 + j * sy)), rowLast = clampRow(std::trunc(y0 + (j + 1) * sy));
    for (std::int32_t i = 0; i < newWidth; ++i) {
      std::int32_t colFirst = clampColumn(std::trunc(i * sx + x0));
      std::int32_t colLast = clampColumn(std::trunc((i + 1) * sx + x0));
      double r = 0, g = 0, b = 0, total = 0;
      for (std::int32_t y = rowFirst; y <= rowLast; ++y) {
        // Where the source row starts and ends, counted in target rows from j. What sticks out on
        // either side is taken off 1: at 3 rows to 2, source row 0 weighs 2/3 in target row 0 and
        // source row 1 weighs 1/3.
        double o = (y - y0) / sy - j, o2 = (y + 1 - y0) / sy - j;
        double wy = 1 - (o > 0 ? o : 0) - (o2 < 1 ? 1 - o2 : 0);
        for (std::int32_t x = colFirst; x <= colLast; ++x) {
          double p = (x - x0) / sx - i, p2 = (x + 1 - x0) / sx - i;
          double wx = 1 - (p > 0 ? p : 0) - (p2 < 1 ? 1 - p2 : 0);
          double weight = (wx > 0 ? wx : 0) * (wy > 0 ? wy : 0);
          Color c;
          GetPixel(c, {x, y});
          r += c.red * weight;
          g += c.green * weight;
          b += c.blue * weight;
          total += weight;
        }
      }
      // Where the region lies outside the image the weights can sum to 0; the floor avoids that
      // division and the pixel turns out black.
      if (total < 0.01) total = 0.01;
      target->SetPixel({i, j}, {r / total, g / total, b / total, 1.0});
    }
  }
  return target;
}

namespace {

// The source range and overlap weights of every target column (or row), computed once: they
// are the same for every row (or column) of the target.
struct Footprint {
  std::int32_t first = 0, last = 0;
  std::int32_t weightAt = 0;  // index of the first weight in the shared list
};

// Runs twice over the targets: the first pass fixes the ranges and their places in the shared
// list, the second fills in the weights after a single allocation, which the caller frees. 5
// source pixels to 2 targets give ranges 0-2 and 2-4 with weights 0.4, 0.4, 0.2 and 0.2, 0.4, 0.4.
bool BuildFootprints(std::int32_t targets, std::int32_t sourceSize, double origin, double span, Footprint* out,
                     double*& weights) {
  double scale = span / targets;
  auto clampTo = [sourceSize](double v) {
    return v < 0 ? 0 : v > sourceSize - 1 ? sourceSize - 1 : static_cast<std::int32_t>(v);
  };
  std::int64_t total = 0;
  for (std::int32_t i = 0; i < targets; ++i) {
    out[i].first = clampTo(std::trunc(i * scale + origin));
    out[i].last = clampTo(std::trunc((i + 1) * scale + origin));
    out[i].weightAt = static_cast<std::int32_t>(total);
    total += out[i].last - out[i].first + 1;
    if (total > INT32_MAX) return false;
  }
  weights = new (std::nothrow) double[static_cast<std::size_t>(total)];
  if (!weights) return false;
  for (std::int32_t i = 0; i < targets; ++i)
    for (std::int32_t k = out[i].first; k <= out[i].last; ++k) {
      double o = (k - origin) / scale - i, o2 = (k + 1 - origin) / scale - i;
      double w = 1 - (o > 0 ? o : 0) - (o2 < 1 ? 1 - o2 : 0);
      weights[out[i].weightAt + k - out[i].first] = w > 0 ? w : 0;
    }
  return true;
}

}  // namespace

namespace {

// One target row from the column sums of its source rows, blocks of Ratio pixels (0: of
// ratio pixels, known only at run time).
template <std::int32_t Ratio>
void SumColumns(std::uint8_t* out, const std::uint32_t* sums, std::int32_t count, std::int32_t ratio,
                std::int32_t shift) {
  const std::int32_t span = Ratio ? Ratio : ratio;
  for (std::int32_t i = 0; i < count; ++i, sums += 4 * span) {
    std::uint32_t total[4] = {};
    for (std::int32_t x = 0; x < span; ++x)
      for (int k = 0; k < 4; ++k) total[k] += sums[4 * x + k];
    for (int k = 0; k < 4; ++k) out[4 * i + k] = static_cast<std::uint8_t>(total[k] >> shift);
  }
}

}  // namespace

// Reducing the whole image by powers of two: each target pixel is the truncated mean of
// its block, summed down the rows first so that the inner loops run over whole rows.
Bitmap* Bitmap::ReduceRGBA8(std::int32_t newWidth, std::int32_t newHeight) const {
  const std::int32_t ratioX = width / newWidth, ratioY = height / newHeight;
  // Both ratios are powers of two, which the caller has checked, so the division is a shift:
  // blocks of 4 x 2 hold 8 pixels and shift is 3.
  std::int32_t shift = 0;
  while ((1 << shift) < ratioX * ratioY) ++shift;
  Bitmap* target = CreateNew(RGBA8, newWidth, newHeight);
  const std::size_t rowValues = static_cast<std::size_t>(width) * 4;
  auto* sums = new (std::nothrow) std::uint32_t[rowValues];
  if (!target || !sums) {
    delete target;
    delete[] sums;
    return nullptr;
  }
  for (std::int32_t j = 0; j < newHeight; ++j) {
    const std::uint8_t* row = pixels + static_cast<std::int64_t>(j) * ratioY * static_cast<std::int64_t>(rowValues);
    for (std::size_t k = 0; k < rowValues; ++k) sums[k] = row[k];
    for (std::int32_t y = 1; y < ratioY; ++y) {
      row += rowValues;
      for (std::size_t k = 0; k < rowValues; ++k) sums[k] += row[k];
    }
    std::uint8_t* out = target->pixels + static_cast<std::int64_t>(j) * newWidth * 4;
    switch (ratioX) {
      case 1: SumColumns<1>(out, sums, newWidth, 1, shift); break;
      case 2: SumColumns<2>(out, sums, newWidth, 2, shift); break;
      case 4: SumColumns<4>(out, sums, newWidth, 4, shift); break;
      case 8: SumColumns<8>(out, sums, newWidth, 8, shift); break;
      default: SumColumns<0>(out, sums, newWidth, ratioX, shift);
    }
  }
  delete[] sums;
  return target;
}

Bitmap* Bitmap::ResampleRegionRGBA8(std::int32_t newWidth, std::int32_t newHeight, double x0, double y0, double x1,
                                    double y1) const {
  // Blocks of up to 2^24 pixels keep the byte sums within 32 bits.
  const std::int64_t block = static_cast<std::int64_t>(PowerOfTwoRatio(width, newWidth)) * PowerOfTwoRatio(height, newHeight);
  if (x0 == 0 && y0 == 0 && x1 == width && y1 == height && block > 0 && block <= (1 << 24))
    return ReduceRGBA8(newWidth, newHeight);
  Bitmap* target = CreateNew(RGBA8, newWidth, newHeight);
  auto* columns = new (std::nothrow) Footprint[newWidth];
  auto* rows = new (std::nothrow) Footprint[newHeight];
  double* columnWeights = nullptr;
  double* rowWeights = nullptr;
  // The tests stop at the first failure and weight lists not reached stay null, so the one
  // clean-up below fits every outcome.
  bool ready = target && columns && rows && BuildFootprints(newWidth, width, x0, x1 - x0, columns, columnWeights) &&
               BuildFootprints(newHeight, height, y0, y1 - y0, rows, rowWeights);
  if (ready) {
    for (std::int32_t j = 0; j < newHeight; ++j) {
      const Footprint& r = rows[j];
      for (std::int32_t i = 0; i < newWidth; ++i) {
        const Footprint& c = columns[i];
        double sum[4] = {}, total = 0;
        for (std::int32_t y = r.first; y <= r.last; ++y) {
          double wy = rowWeights[r.weightAt + y - r.first];
          const std::uint8_t* row = pixels + static_cast<std::int64_t>(y) * width * 4;
          for (std::int32_t x = c.first; x <= c.last; ++x) {
            double weight = columnWeights[c.weightAt + x - c.first] * wy;
            const std::uint8_t* p = row + static_cast<std::int64_t>(x) * 4;
            // Alpha is averaged as well, unlike in the general path, which writes 1.
            for (int k = 0; k < 4; ++k) sum[k] += p[k] * weight;
            total += weight;
          }
        }
        if (total < 0.01) total = 0.01;
        std::uint8_t* out = target->pixels + (static_cast<std::int64_t>(j) * newWidth + i) * 4;
        for (int k = 0; k < 4; ++k) out[k] = static_cast<std::uint8_t>(static_cast<std::int32_t>(sum[k] / total));
      }
    }
  }
  delete[] columns;
  delete[] rows;
  delete[] columnWeights;
  delete[] rowWeights;
  if (!ready) {
    delete target;
    return nullptr;
  }
  return target;
}

Bitmap* Bitmap::CreateHalfSize() const {
  if (!pixels) return nullptr;
  if (type == RGBA8) return CreateHalfSizeRGBA8();
  if (type == RGBAFloat) return CreateHalfSizeRGBAFloat();
  if (type < 1 || type > 6) return nullptr;
  // An odd last column or row is dropped: a width of 5 gives 2, made from columns 0 to 3.
  Bitmap* half = CreateNew(type, width >> 1, height >> 1);
  if (!half) return nullptr;
  for (std::int32_t y = 0; y < half->height; ++y)
    for (std::int32_t x = 0; x < half->width; ++x) {
      Color a, b, c, d;
      GetPixel(a, {2 * x, 2 * y});
      GetPixel(b, {2 * x + 1, 2 * y});
      GetPixel(c, {2 * x, 2 * y + 1});
      GetPixel(d, {2 * x + 1, 2 * y + 1});
      half->SetPixel({x, y}, {0.25 * (a.red + b.red + c.red + d.red), 0.25 * (a.green + b.green + c.green + d.green),
                              0.25 * (a.blue + b.blue + c.blue + d.blue), 1.0});
    }
  return half;
}

Bitmap* Bitmap::CreateHalfSizeRGBA8() const {
  Bitmap* half = CreateNew(RGBA8, width >> 1, height >> 1);
  if (!half) return nullptr;
  for (std::int32_t y = 0; y < half->height; ++y) {
    const std::uint8_t* top = pixels + static_cast<std::int64_t>(2 * y) * width * 4;
    const std::uint8_t* bottom = top + static_cast<std::int64_t>(width) * 4;
    std::uint8_t* out = half->pixels + static_cast<std::int64_t>(y) * half->width * 4;
    for (std::int32_t x = 0; x < half->width; ++x)
      for (int k = 0; k < 4; ++k)
        out[x * 4 + k] = static_cast<std::uint8_t>(
            (top[8 * x + k] + top[8 * x + 4 + k] + bottom[8 * x + k] + bottom[8 * x + 4 + k]) >> 2);
  }
  return half;
}

Bitmap* Bitmap::CreateHalfSizeRGBAFloat() const {
  Bitmap* half = CreateNew(RGBAFloat, width >> 1, height >> 1);
  if (!half) return nullptr;
  const auto* source = reinterpret_cast<const float*>(pixels);
  auto* out = reinterpret_cast<float*>(half->pixels);
  for (std::int32_t y = 0; y < half->height; ++y) {
    const float* top = source + static_cast<std::int64_t>(2 * y) * width * 4;
    const float* bottom = top + static_cast<std::int64_t>(width) * 4;
    float* row = out + static_cast<std::int64_t>(y) * half->width * 4;
    for (std::int32_t x = 0; x < half->width; ++x) {
      for (int k = 0; k < 3; ++k)
        row[x * 4 + k] = 0.25f * (top[8 * x + k] + top[8 * x + 4 + k] + bottom[8 * x + k] + bottom[8 * x + 4 + k]);
      row[x * 4 + 3] = 1.0f;
    }
  }
  return half;
}

bool Bitmap::DownsampleFrom(const Bitmap& source) {
  if (!pixels || !source.pixels || GetBytesPerPixel(type) != 4 || GetBytesPerPixel(source.type) != 4) return false;
  std::int32_t block = 1, shift = 0;
  // Looks for the power of two that brings this width up to the source's: 160 against 640 stops at
  // block 4 with shift 2. The sums cover block * block pixels and are later shifted by twice that.
  while (static_cast<std::int64_t>(block) * width < source.width && block < (1 << 15)) {
    block *= 2;
    ++shift;
  }
  // The source must be exactly block times larger in both directions.
  if (static_cast<std::int64_t>(block) * width != source.width ||
      static_cast<std::int64_t>(block) * height != source.height)
    return false;
  for (std::int32_t y = 0; y < height; ++y)
    for (std::int32_t x = 0; x < width; ++x) {
      std::uint64_t sum[4] = {};
      for (std::int32_t by = 0; by < block; ++by) {
        const std::uint8_t* row = source.pixels + (static_cast<std::int64_t>(y) * block + by) * source.width * 4;
        for (std::int32_t bx = 0; bx < block; ++bx)
          for (int k = 0; k < 4; ++k) sum[k] += row[(static_cast<std::int64_t>(x) * block + bx) * 4 + k];
      }
      std::uint8_t* out = pixels + (static_cast<std::int64_t>(y) * width + x) * 4;
      for (int k = 0; k < 4; ++k) out[k] = static_cast<std::uint8_t>(sum[k] >> (2 * shift));
    }
  return true;
}

void Bitmap::ApplyExposureGamma(double scale, double exponent) {
  if (!pixels || GetBytesPerPixel(type) != 4 || type == GreyFloat) return;
  // A byte has only 256 values, so each result is worked out once and then looked up. With scale 2
  // and exponent 1, byte 64 becomes 127.
  std::uint8_t table[256];
  for (int i = 0; i < 256; ++i)
    table[i] = static_cast<std::uint8_t>(static_cast<std::int32_t>(255 * Clamp01(std::pow(i / 255.1 * scale, exponent))));
  std::int64_t count = PixelCount();
  for (std::int64_t i = 0; i < count; ++i)
    for (int k = 0; k < 3; ++k) pixels[i * 4 + k] = table[pixels[i * 4 + k]];
}

void Bitmap::ApplyExposureGammaFloat(double scale, double exponent) {
  if (!pixels || GetBytesPerPixel(type) != 16) return;
  ExposureJob job{reinterpret_cast<float*>(pixels), static_cast<float>(scale), static_cast<float>(exponent)};
  ForRows(width, height, ExposureRowBand, &job);
}

void Bitmap::ComputeAlphaGrey() {
  ProfilerScope scope(kCounterAlphaGrey);
  for (std::int32_t y = 0; y < height; ++y)
    for (std::int32_t x = 0; x < width; ++x) {
      Color p;
      if (!Contains({x, y})) return;
      GetPixel(p, {x, y});
      // The largest difference between two channels: 0 for a grey, which becomes opaque, while (1,
      // 0.25, 0.25) gives 0.75 and an alpha of 0.25.
      double spread = std::fmax(std::fabs(p.green - p.blue), std::fmax(std::fabs(p.red - p.blue), std::fabs(p.red - p.green)));
      SetPixel({x, y}, {p.red, p.green, p.blue, 1 - spread});
    }
}

Bitmap* Bitmap::ComputeBiColorMap(const Color& key, const Color& a, const Color& b) const {
  ProfilerScope scope(kCounterBiColor);
  Bitmap* result = Clone();
  if (!result) return nullptr;
  for (std::int32_t y = 0; y < height; ++y)
    for (std::int32_t x = 0; x < width; ++x) {
      Color p;
      GetPixel(p, {x, y});
      double d = std::fabs(key.red - p.red) + std::fabs(key.green - p.green) + std::fabs(key.blue - p.blue);
      Color out;
      if (d < 1e-7) {
        out = a;
      } else if (d > 0.5) {
        out = b;
      } else {
        // Doubling stretches the distances up to 0.5 over the whole blend: 0.2 gives t 0.4, so 60
        // % of a and 40 % of b, and at 0.5 only b is left.
        double t = 2 * d;
        out = {(1 - t) * a.red + t * b.red, (1 - t) * a.green + t * b.green, (1 - t) * a.blue + t * b.blue,
               (1 - t) * a.alpha + t * b.alpha};
      }
      result->SetPixel({x, y}, out);
    }
  return result;
}

}  // namespace QEL
