/*
 * Resizes 2D images and builds mip chains by point, box, linear, cubic, triangle and area
 * filtering. Each filter decodes source rows into float pixels, combines them and encodes the
 * finished rows into a destination allocated beforehand. ResizeImage and ResizeImages set up the
 * result and pass each image to ResizeOwnFilter, which picks the filter. GenerateMipMaps copies
 * the base images into a new chain, and GenerateMipsOf then derives each level from the one above
 * it. Point sampling uses the plain row calls, while the other filters use the linear ones with
 * the caller's flags.
 */
#include "library/image/texture/Resize.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "library/image/texture/Convert.h"
#include "library/image/texture/FormatInfo.h"
#include "library/image/texture/ScanLine.h"

namespace QEL {

namespace {

// Sizes within 32 bits can be shifted left by 16 in ResizePoint without leaving 64 bits.
bool Fits32(std::size_t v) { return v <= 0xFFFFFFFFu; }

// v & (v - 1) clears the lowest set bit, which leaves nothing of a power of two: 8 & 7 is 0, but 6
// & 5 is 4. Zero would pass that test and is excluded first.
bool IsPowerOfTwo(std::size_t v) { return v != 0 && (v & (v - 1)) == 0; }

const std::uint8_t* RowOf(const SubImage& image, std::size_t y) {
  return image.pixels + y * image.rowPitch;
}

// The const covers only the description; its pixels pointer leads to writable bytes, so a
// destination passed by const reference can still be filled.
std::uint8_t* MutableRowOf(const SubImage& image, std::size_t y) {
  return image.pixels + y * image.rowPitch;
}

FloatPixel Scale(const FloatPixel& p, float w) { return {p.r * w, p.g * w, p.b * w, p.a * w}; }

FloatPixel Add(const FloatPixel& a, const FloatPixel& b) {
  return {a.r + b.r, a.g + b.g, a.b + b.b, a.a + b.a};
}

void AddScaled(FloatPixel& sum, const FloatPixel& p, float w) {
  sum = {sum.r + p.r * w, sum.g + p.g * w, sum.b + p.b * w, sum.a + p.a * w};
}

bool IsAlphaBiasFormat(DXGI_FORMAT format) {
  return format == DXGI_FORMAT_R10G10B10A2_UNORM || format == DXGI_FORMAT_R10G10B10A2_UINT;
}

// Steps through the source in fixed point with 16 fraction bits and takes the pixel at the whole
// part. From 5 pixels to 3 the step is 109226, so the positions 0, 109226 and 218452 pick source
// pixels 0, 1 and 3. Nothing is blended, which is why no filter flags are needed.
HRESULT ResizePoint(const SubImage& source, const SubImage& destination) {
  FloatRowBuffer sourceRow(source.width);
  FloatRowBuffer row(destination.width);
  if (!sourceRow.Get() || !row.Get()) return E_OUTOFMEMORY;
  const std::uint64_t xStep = (std::uint64_t(source.width) << 16) / destination.width;
  const std::uint64_t yStep = (std::uint64_t(source.height) << 16) / destination.height;
  // No row has this number, so the first pass always decodes. When enlarging, neighbouring
  // destination rows often share a source row, which is then decoded only once.
  std::size_t loaded = ~std::size_t(0);
  std::uint64_t sy = 0;
  for (std::size_t y = 0; y < destination.height; ++y, sy += yStep) {
    const std::size_t line = std::min<std::size_t>(sy >> 16, source.height - 1);
    if (line != loaded) {
      if (!DecodeRow(sourceRow.Get(), source.width, RowOf(source, line), source.rowPitch,
                     source.format))
        return E_FAIL;
      loaded = line;
    }
    std::uint64_t sx = 0;
    for (std::size_t x = 0; x < destination.width; ++x, sx += xStep)
      row.Get()[x] = sourceRow.Get()[std::min<std::size_t>(sx >> 16, source.width - 1)];
    if (!EncodeRow(MutableRowOf(destination, y), destination.rowPitch, destination.format,
                   row.Get(), destination.width, 0.0f))
      return E_FAIL;
  }
  return S_OK;
}

// 2 by 2 averages; allowEdge lets a side of 1 pair its single row or column with itself.
HRESULT ResizeBox(const SubImage& source, FilterFlags flags, const SubImage& destination,
                  bool allowEdge) {
  // Each side must halve exactly, since the loops read pixels 2x and 2x + 1 without a bounds
  // check. The edge case serves the thin end of a mip chain, such as 4 by 1 going to 2 by 1.
  auto halves = [allowEdge](std::size_t from, std::size_t to) {
    return from == to * 2 || (allowEdge && from == 1 && to == 1);
  };
  if (!halves(source.width, destination.width) || !halves(source.height, destination.height))
    return E_FAIL;
  FloatRowBuffer row0(source.width);
  FloatRowBuffer row1(source.width);
  FloatRowBuffer row(destination.width);
  if (!row0.Get() || !row1.Get() || !row.Get()) return E_OUTOFMEMORY;
  const bool pairColumns = source.width > 1;
  const bool pairRows = source.height > 1;
  for (std::size_t y = 0; y < destination.height; ++y) {
    const std::size_t y0 = pairRows ? y * 2 : 0;
    const std::size_t y1 = pairRows ? y * 2 + 1 : 0;
    if (!DecodeRowLinear(row0.Get(), source.width, RowOf(source, y0), source.rowPitch,
                         source.format, flags) ||
        !DecodeRowLinear(row1.Get(), source.width, RowOf(source, y1), source.rowPitch,
                         source.format, flags))
      return E_FAIL;
    for (std::size_t x = 0; x < destination.width; ++x) {
      const std::size_t x0 = pairColumns ? x * 2 : 0;
      const std::size_t x1 = pairColumns ? x * 2 + 1 : 0;
      // Always four samples, so the factor of 0.25 holds for edges too: with a source one column
      // wide, each of the two rows counts twice and the result is still their mean.
      const FloatPixel sum =
          Add(Add(row0.Get()[x0], row0.Get()[x1]), Add(row1.Get()[x0], row1.Get()[x1]));
      row.Get()[x] = Scale(sum, 0.25f);
    }
    if (!EncodeRowLinear(MutableRowOf(destination, y), destination.rowPitch, destination.format,
                         row.Get(), destination.width, flags, 0.0f))
      return E_FAIL;
  }
  return S_OK;
}

struct LinearEntry {
  std::size_t u0, u1;
  float w0, w1;
};

// Gives each destination position the two source positions around its centre and their shares.
// From 4 to 2, position 0 has b = 1.5, so sources 0 and 1 weigh 0.5 each. From 2 to 4, position 0
// has b = 0.75, so the pair is -1 and 0 with weights 0.25 and 0.75, and -1 becomes 1 when wrapping
// or 0 otherwise.
std::vector<LinearEntry> LinearTable(std::size_t source, std::size_t destination, bool wrap) {
  std::vector<LinearEntry> table(destination);
  const float scale = float(source) / float(destination);
  for (std::size_t u = 0; u < destination; ++u) {
    const float b = (float(u) + 0.5f) * scale + 0.5f;
    const auto upper = static_cast<std::ptrdiff_t>(b);
    // The weights come from the unwrapped positions, so a wrapped index keeps its share.
    const float w0 = 1.0f + float(upper) - b;
    std::ptrdiff_t a = upper - 1;
    std::ptrdiff_t bIndex = upper;
    const auto last = static_cast<std::ptrdiff_t>(source) - 1;
    if (a < 0) a = wrap ? last : 0;
    if (bIndex > last) bIndex = wrap ? 0 : last;
    table[u] = {std::size_t(a), std::size_t(bIndex), w0, 1.0f - w0};
  }
  return table;
}

// Keeps just two decoded source rows and blends first across, then down. The tables do not depend
// on pixel values, so they are built once per axis.
HRESULT ResizeLinear(const SubImage& source, FilterFlags flags, const SubImage& destination) {
  const std::vector<LinearEntry> xTable =
      LinearTable(source.width, destination.width, (flags & FilterWrapU) != 0);
  const std::vector<LinearEntry> yTable =
      LinearTable(source.height, destination.height, (flags & FilterWrapV) != 0);
  FloatRowBuffer buffer0(source.width);
  FloatRowBuffer buffer1(source.width);
  FloatRowBuffer row(destination.width);
  if (!buffer0.Get() || !buffer1.Get() || !row.Get()) return E_OUTOFMEMORY;
  FloatPixel* rows[2] = {buffer0.Get(), buffer1.Get()};
  std::size_t loaded[2] = {~std::size_t(0), ~std::size_t(0)};
  // The slot is marked as loaded before the decode has succeeded; that is fine only because a
  // failed decode ends the whole resize.
  auto decode = [&](int slot, std::size_t line) {
    loaded[slot] = line;
    return DecodeRowLinear(rows[slot], source.width, RowOf(source, line), source.rowPitch,
                           source.format, flags);
  };
  for (std::size_t y = 0; y < destination.height; ++y) {
    const LinearEntry& ey = yTable[y];
    // The lower row of the previous destination row is often this one's upper row.
    if (loaded[0] != ey.u0 && loaded[1] == ey.u0) {
      std::swap(rows[0], rows[1]);
      std::swap(loaded[0], loaded[1]);
    }
    // At a clamped edge u0 and u1 are the same row, and each slot then holds its own copy of it.
    if ((loaded[0] != ey.u0 && !decode(0, ey.u0)) || (loaded[1] != ey.u1 && !decode(1, ey.u1)))
      return E_FAIL;
    for (std::size_t x = 0; x < destination.width; ++x) {
      const LinearEntry& ex = xTable[x];
      const FloatPixel top = Add(Scale(rows[0][ex.u0], ex.w0), Scale(rows[0][ex.u1], ex.w1));
      const FloatPixel bottom = Add(Scale(rows[1][ex.u0], ex.w0), Scale(rows[1][ex.u1], ex.w1));
      row.Get()[x] = Add(Scale(top, ey.w0), Scale(bottom, ey.w1));
    }
    if (!EncodeRowLinear(MutableRowOf(destination, y), destination.rowPitch, destination.format,
                         row.Get(), destination.width, flags, 0.0f))
      return E_FAIL;
  }
  return S_OK;
}

struct CubicEntry {
  std::size_t u[4];
  float t;
};

// Brings an index back into 0 to m. Wrapping sends -1 to m and m + 1 to 0; mirroring repeats the
// edge pixel, so -1 gives 0, -2 gives 1 and m + 1 gives m. The fold is done once, and the final
// clamp covers sources too small for it: with m = 0 an index of 2 wraps to 1 and is clamped to 0.
// Wrap wins when both are set.
std::ptrdiff_t BoundIndex(std::ptrdiff_t i, std::ptrdiff_t m, bool wrap, bool mirror) {
  if (wrap) {
    if (i < 0)
      i = m + i + 1;
    else if (i > m)
      i = i - m - 1;
  } else if (mirror) {
    if (i < 0)
      i = -i - 1;
    else if (i > m)
      i = m - (i - m - 1);
  }
  return std::clamp<std::ptrdiff_t>(i, 0, m);
}

// Gives each destination position four neighbouring source positions and the offset t from the
// second of them. From 4 to 2, position 1 has b = 2.5, so the base is 2, t is 0.5 and the
// neighbours are 1, 2, 3 and 4. That last one lies outside and becomes 0 when wrapping, 3
// otherwise.
std::vector<CubicEntry> CubicTable(std::size_t source, std::size_t destination, bool wrap,
                                   bool mirror) {
  std::vector<CubicEntry> table(destination);
  const float scale = float(source) / float(destination);
  const auto m = static_cast<std::ptrdiff_t>(source) - 1;
  for (std::size_t u = 0; u < destination; ++u) {
    const float b = (float(u) + 0.5f) * scale - 0.5f;
    const std::ptrdiff_t base = BoundIndex(static_cast<std::ptrdiff_t>(b), m, wrap, mirror);
    CubicEntry& e = table[u];
    e.u[0] = std::size_t(BoundIndex(base - 1, m, wrap, mirror));
    e.u[1] = std::size_t(base);
    e.u[2] = std::size_t(BoundIndex(base + 1, m, wrap, mirror));
    e.u[3] = std::size_t(BoundIndex(base + 2, m, wrap, mirror));
    e.t = b - float(base);
  }
  return table;
}

// Evaluates the cubic that passes through p0, p1, p2 and p3 at t = -1, 0, 1 and 2, so t = 0
// returns p1 and t = 1 returns p2. The result can leave the range of its inputs: 0, 1, 1, 0 at t =
// 0.5 gives 1.125.
float CubicInterpolate(float p0, float p1, float p2, float p3, float t) {
  const float d0 = p0 - p1;
  const float d2 = p2 - p1;
  const float d3 = p3 - p1;
  return p1 + t * (d2 - d0 / 3.0f - d3 / 6.0f) + t * t * (d0 / 2.0f + d2 / 2.0f) +
         t * t * t * (d3 / 6.0f - d0 / 6.0f - d2 / 2.0f);
}

FloatPixel CubicInterpolate(const FloatPixel* p[4], float t) {
  return {CubicInterpolate(p[0]->r, p[1]->r, p[2]->r, p[3]->r, t),
          CubicInterpolate(p[0]->g, p[1]->g, p[2]->g, p[3]->g, t),
          CubicInterpolate(p[0]->b, p[1]->b, p[2]->b, p[3]->b, t),
          CubicInterpolate(p[0]->a, p[1]->a, p[2]->a, p[3]->a, t)};
}

// Holds four decoded source rows in slots that are found by row number, not by position. Each
// destination pixel takes four interpolations across, one per row, and a fifth down the column of
// results.
HRESULT ResizeCubic(const SubImage& source, FilterFlags flags, const SubImage& destination) {
  const std::vector<CubicEntry> xTable = CubicTable(
      source.width, destination.width, (flags & FilterWrapU) != 0, (flags & FilterMirrorU) != 0);
  const std::vector<CubicEntry> yTable = CubicTable(
      source.height, destination.height, (flags & FilterWrapV) != 0, (flags & FilterMirrorV) != 0);
  FloatRowBuffer buffers[4] = {FloatRowBuffer(source.width), FloatRowBuffer(source.width),
                               FloatRowBuffer(source.width), FloatRowBuffer(source.width)};
  FloatRowBuffer row(destination.width);
  for (const FloatRowBuffer& b : buffers)
    if (!b.Get()) return E_OUTOFMEMORY;
  if (!row.Get()) return E_OUTOFMEMORY;
  std::size_t loaded[4] = {~std::size_t(0), ~std::size_t(0), ~std::size_t(0), ~std::size_t(0)};
  for (std::size_t y = 0; y < destination.height; ++y) {
    const CubicEntry& ey = yTable[y];
    // Rows already loaded for the previous destination row stay; the others are replaced.
    const FloatPixel* lines[4];
    for (int k = 0; k < 4; ++k) {
      int slot = -1;
      for (int s = 0; s < 4; ++s)
        if (loaded[s] == ey.u[k]) slot = s;
      if (slot < 0) {
        // Looks for a slot whose row this destination row does not want. There is one: a row is
        // decoded only when no slot has it, so the other three wanted rows fill at most three
        // slots. Skipping wanted slots also keeps the pointers already put in lines valid.
        for (int s = 0; s < 4 && slot < 0; ++s) {
          bool needed = false;
          for (int j = 0; j < 4; ++j) needed = needed || loaded[s] == ey.u[j];
          if (!needed) slot = s;
        }
        loaded[slot] = ey.u[k];
        if (!DecodeRowLinear(buffers[slot].Get(), source.width, RowOf(source, ey.u[k]),
                             source.rowPitch, source.format, flags))
          return E_FAIL;
      }
      lines[k] = buffers[slot].Get();
    }
    for (std::size_t x = 0; x < destination.width; ++x) {
      const CubicEntry& ex = xTable[x];
      FloatPixel columns[4];
      for (int k = 0; k < 4; ++k) {
        const FloatPixel* samples[4] = {&lines[k][ex.u[0]], &lines[k][ex.u[1]], &lines[k][ex.u[2]],
                                        &lines[k][ex.u[3]]};
        columns[k] = CubicInterpolate(samples, ex.t);
      }
      const FloatPixel* samples[4] = {&columns[0], &columns[1], &columns[2], &columns[3]};
      row.Get()[x] = CubicInterpolate(samples, ey.t);
    }
    if (!EncodeRowLinear(MutableRowOf(destination, y), destination.rowPitch, destination.format,
                         row.Get(), destination.width, flags, 0.0f))
      return E_FAIL;
  }
  return S_OK;
}

// Per source position, the destination positions it reaches and their weights.
struct ScatterEntry {
  std::size_t destination;
  float weight;
};
using ScatterTable = std::vector<std::vector<ScatterEntry>>;

// Only the last entry is compared, which is enough where pieces of one cell follow each other. A
// wrapped table can still name a cell twice, and the users of the list have to add up both
// entries.
void AddScatter(std::vector<ScatterEntry>& list, std::size_t destination, float weight) {
  if (!list.empty() && list.back().destination == destination)
    list.back().weight += weight;
  else
    list.push_back({destination, weight});
}

// Runs after the pieces have been merged, so the threshold applies to a merged share rather than
// to each fragment. A zero weight goes too.
void DropSmallWeights(ScatterTable& table) {
  for (auto& list : table)
    list.erase(std::remove_if(list.begin(), list.end(),
                              [](const ScatterEntry& e) { return e.weight <= 1e-5f; }),
               list.end());
}

// Spreads each source pixel as a tent that peaks at its centre and reaches zero at the centres of
// its neighbours. Tents of neighbouring pixels add up to 1, so the weights arriving at a
// destination cell do as well, up to rounding. From 4 to 2 without wrapping, cell 0 gets 0.5,
// 0.4375 and 0.0625 from sources 0, 1 and 2.
ScatterTable TriangleTable(std::size_t source, std::size_t destination, bool wrap) {
  ScatterTable table(source);
  const float scale = float(destination) / float(source);
  const float end = float(destination);
  const auto cells = static_cast<std::ptrdiff_t>(destination);
  for (std::size_t j = 0; j < source; ++j) {
    for (int k = 0; k < 2; ++k) {
      // Half k = 0 is the rising side of the tent and k = 1 the falling side. Each is one source
      // pixel wide and starts at h, so source 1 covers 0.5 to 1.5 and then 1.5 to 2.5.
      const float h = float(j) + float(k) - 0.5f;
      float start = h * scale;
      float stop = (h + 1.0f) * scale;
      if (!wrap) {
        start = std::max(start, 0.0f);
        stop = std::min(stop, end);
      }
      // With wrapping the start can be negative, and floor then gives the cell below, where a
      // plain cast would give 0.
      for (auto c = static_cast<std::ptrdiff_t>(std::floor(start)); float(c) < stop; ++c) {
        const float from = std::max(start, float(c));
        const float to = std::min(float(c + 1), stop);
        if (to <= from) continue;
        // The middle of the covered piece as a fraction of this half, from 0 to 1. The tent is
        // straight within a half, so its height there times the length of the piece is the exact
        // area.
        float position = (0.5f / scale) * (from + to) - h;
        // The outermost halves have no neighbour to share with. These positions make the height 1
        // on both sides, so the edge cells keep their full weight.
        if (!wrap) {
          if (h < 0.0f)
            position = 1.0f;
          else if (float(source) <= h + 1.0f)
            position = 0.0f;
        }
        const float height = k == 0 ? position : 1.0f - position;
        std::ptrdiff_t cell = c;
        // The remainder keeps the sign of c in C++, so the count is added before the second
        // remainder: with 2 cells, -1 becomes 1.
        if (wrap) cell = ((c % cells) + cells) % cells;
        if (cell < 0 || cell >= cells) continue;
        AddScatter(table[j], std::size_t(cell), (to - from) * height);
      }
    }
  }
  DropSmallWeights(table);
  return table;
}

// Area averaging: each source position covers its share of the destination uniformly.
ScatterTable AreaTable(std::size_t source, std::size_t destination) {
  ScatterTable table(source);
  // Source pixel j covers the stretch from j * scale to (j + 1) * scale, and each cell gets the
  // length it overlaps. From 3 to 2, source 1 covers 0.667 to 1.333 and gives a third to both
  // cells, while source 0 gives two thirds to cell 0.
  const double scale = double(destination) / double(source);
  for (std::size_t j = 0; j < source; ++j) {
    const double start = double(j) * scale;
    const double stop = double(j + 1) * scale;
    for (auto c = static_cast<std::size_t>(start); double(c) < stop && c < destination; ++c) {
      const double from = std::max(start, double(c));
      const double to = std::min(double(c + 1), stop);
      if (to > from) AddScatter(table[j], c, float(to - from));
    }
  }
  DropSmallWeights(table);
  return table;
}

// Every source row is read once and added into the destination rows it reaches; a
// destination row is stored as soon as its last contribution has arrived.
HRESULT ResizeScatter(const SubImage& source, FilterFlags flags, const SubImage& destination,
                      const ScatterTable& xTable, const ScatterTable& yTable, bool alphaBias) {
  const std::size_t none = ~std::size_t(0);
  // The sources are visited in rising order, so the last write for a destination row names the
  // final source row that adds to it. That row decides when the destination row can be encoded.
  std::vector<std::size_t> lastSource(destination.height, none);
  for (std::size_t j = 0; j < yTable.size(); ++j)
    for (const ScatterEntry& e : yTable[j]) lastSource[e.destination] = j;
  FloatRowBuffer sourceRow(source.width);
  if (!sourceRow.Get()) return E_OUTOFMEMORY;
  std::vector<FloatPixel*> rows(destination.height, nullptr);
  std::vector<FloatPixel*> spare;
  // Frees the rows on every way out. A row sits in either rows or spare, not in both, so none is
  // freed twice.
  struct Release {
    std::vector<FloatPixel*>& a;
    std::vector<FloatPixel*>& b;
    ~Release() {
      for (FloatPixel* p : a) FreeAligned(p);
      for (FloatPixel* p : b) FreeAligned(p);
    }
  } release{rows, spare};
  auto rowFor = [&](std::size_t y) -> FloatPixel* {
    if (!rows[y]) {
      if (!spare.empty()) {
        rows[y] = spare.back();
        spare.pop_back();
      } else {
        rows[y] =
            reinterpret_cast<FloatPixel*>(AllocateAligned(destination.width * sizeof(FloatPixel)));
        if (!rows[y]) return nullptr;
      }
      // A spare row still holds the sums of the destination row it served before, so it is cleared
      // on reuse just like a new one.
      std::fill(rows[y], rows[y] + destination.width, FloatPixel{0, 0, 0, 0});
    }
    return rows[y];
  };
  // The row moves to spare only after it has been encoded; on failure it stays in rows and is
  // freed from there. The alpha offset is added once per row, after all contributions are in.
  auto store = [&](std::size_t y) {
    FloatPixel* row = rowFor(y);
    if (!row) return E_OUTOFMEMORY;
    if (alphaBias)
      for (std::size_t x = 0; x < destination.width; ++x) row[x].a += 0.1f;
    if (!EncodeRowLinear(MutableRowOf(destination, y), destination.rowPitch, destination.format,
                         row, destination.width, flags, 0.0f))
      return E_FAIL;
    spare.push_back(row);
    rows[y] = nullptr;
    return S_OK;
  };
  for (std::size_t j = 0; j < source.height; ++j) {
    if (!DecodeRowLinear(sourceRow.Get(), source.width, RowOf(source, j), source.rowPitch,
                         source.format, flags))
      return E_FAIL;
    for (const ScatterEntry& ey : yTable[j]) {
      FloatPixel* row = rowFor(ey.destination);
      if (!row) return E_OUTOFMEMORY;
      for (std::size_t i = 0; i < source.width; ++i) {
        const FloatPixel& pixel = sourceRow.Get()[i];
        for (const ScatterEntry& ex : xTable[i])
          AddScaled(row[ex.destination], pixel, ey.weight * ex.weight);
      }
    }
    // Storing waits for a second pass, because a wrapped list can name a row more than once and
    // all its shares must be in first. Enlarging 1 row to 2 gives the list 1, 0, 1, 0; the null
    // left by the first store skips the repeats.
    for (const ScatterEntry& ey : yTable[j])
      if (lastSource[ey.destination] == j && rows[ey.destination]) {
        const HRESULT hr = store(ey.destination);
        if (FAILED(hr)) return hr;
      }
  }
  // Rows no source reached stay black rather than unwritten.
  for (std::size_t y = 0; y < destination.height; ++y)
    if (lastSource[y] == none) {
      const HRESULT hr = store(y);
      if (FAILED(hr)) return hr;
    }
  return S_OK;
}

HRESULT ResizeTriangle(const SubImage& source, FilterFlags flags, const SubImage& destination) {
  const ScatterTable xTable =
      TriangleTable(source.width, destination.width, (flags & FilterWrapU) != 0);
  const ScatterTable yTable =
      TriangleTable(source.height, destination.height, (flags & FilterWrapV) != 0);
  return ResizeScatter(source, flags, destination, xTable, yTable,
                       IsAlphaBiasFormat(destination.format));
}

// Passes no alpha offset, unlike ResizeTriangle, which decides it by the destination format.
HRESULT ResizeArea(const SubImage& source, FilterFlags flags, const SubImage& destination) {
  return ResizeScatter(source, flags, destination, AreaTable(source.width, destination.width),
                       AreaTable(source.height, destination.height), false);
}

bool IsExactHalf(const SubImage& source, const SubImage& destination) {
  return source.width == destination.width * 2 && source.height == destination.height * 2;
}

// Fills levels 1 and up of one item, each from the level before it, so level 0 must already hold
// its pixels. Errors build up along the chain, since every level is read back from its encoded
// form.
HRESULT GenerateMipsOf(FilterFlags kind, std::size_t levels, FilterFlags flags,
                       const ImageSet& chain, std::size_t item) {
  if (!chain.GetImages()) return E_INVALIDARG;
  if (kind == FilterBox) {
    const SubImage* base = chain.GetImage(0, item, 0);
    if (!base) return E_POINTER;
    // Powers of two halve exactly until a side reaches 1, which ResizeBox with allowEdge then
    // accepts: 8 by 2 goes to 4 by 1, 2 by 1 and 1 by 1. A side of 6 would reach 3 and fail at the
    // next level.
    if (!IsPowerOfTwo(base->width) || !IsPowerOfTwo(base->height)) return E_FAIL;
  }
  for (std::size_t level = 1; level < levels; ++level) {
    const SubImage* source = chain.GetImage(level - 1, item, 0);
    const SubImage* destination = chain.GetImage(level, item, 0);
    if (!source || !destination || !source->pixels || !destination->pixels) return E_POINTER;
    HRESULT hr;
    switch (kind) {
      case FilterPoint:
        hr = ResizePoint(*source, *destination);
        break;
      case FilterBox:
        hr = ResizeBox(*source, flags, *destination, true);
        break;
      case FilterLinear:
        hr = ResizeLinear(*source, flags, *destination);
        break;
      case FilterCubic:
        hr = ResizeCubic(*source, flags, *destination);
        break;
      // Only the triangle filter is left here, because GenerateMipMaps has refused the other
      // kinds.
      default:
        hr = ResizeTriangle(*source, flags, *destination);
        break;
    }
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

}  // namespace

// The destination's size sets the scale, so it must be allocated beforehand. Default and box both
// use 2 by 2 averages for an exact halving of both sides; otherwise default falls back to linear
// and box to area averaging.
HRESULT ResizeOwnFilter(const SubImage& source, FilterFlags flags, const SubImage& destination) {
  if (!source.pixels || !destination.pixels) return E_POINTER;
  if (source.width == 0 || source.height == 0 || destination.width == 0 || destination.height == 0)
    return E_INVALIDARG;
  switch (flags & FilterKindMask) {
    case FilterDefault:
      return IsExactHalf(source, destination) ? ResizeBox(source, flags, destination, false)
                                              : ResizeLinear(source, flags, destination);
    case FilterPoint:
      return ResizePoint(source, destination);
    case FilterLinear:
      return ResizeLinear(source, flags, destination);
    case FilterCubic:
      return ResizeCubic(source, flags, destination);
    case FilterBox:
      return IsExactHalf(source, destination) ? ResizeBox(source, flags, destination, false)
                                              : ResizeArea(source, flags, destination);
    case FilterTriangle:
      return ResizeTriangle(source, flags, destination);
    default:
      return HRESULT_ERROR_NOT_SUPPORTED;
  }
}

// The source must not lie in result, whose old pixel block is freed before the source is read. On
// failure the result comes back empty.
HRESULT ResizeImage(const SubImage& source, std::size_t width, std::size_t height,
                    FilterFlags flags, ImageSet& result) {
  if (width == 0 || height == 0 || !Fits32(width) || !Fits32(height) || !Fits32(source.width) ||
      !Fits32(source.height))
    return E_INVALIDARG;
  if (!source.pixels) return E_POINTER;
  if (IsCompressedFormat(source.format)) return HRESULT_ERROR_NOT_SUPPORTED;
  HRESULT hr = result.Initialize2D(source.format, width, height, 1, 1, LayoutNone);
  if (FAILED(hr)) return hr;
  const SubImage* destination = result.GetImage(0, 0, 0);
  hr = destination ? ResizeOwnFilter(source, flags, *destination) : E_POINTER;
  if (FAILED(hr)) result.Release();
  return hr;
}

// Resizes only the top level of each array item or each slice of a volume; slices are not blended
// with one another. The images must not belong to result, which is set up anew before they are
// read.
HRESULT ResizeImages(const SubImage* images, std::size_t count, const ImageMetadata& metadata,
                     std::size_t width, std::size_t height, FilterFlags flags, ImageSet& result) {
  if (!images || count == 0 || width == 0 || height == 0 || !Fits32(width) || !Fits32(height) ||
      !Fits32(metadata.width) || !Fits32(metadata.height))
    return E_INVALIDARG;
  ImageMetadata resized = metadata;
  resized.width = width;
  resized.height = height;
  resized.mipLevels = 1;
  HRESULT hr = result.Initialize(resized, LayoutNone);
  if (FAILED(hr)) return hr;
  // The two indices can differ, because the source table may hold mips: with 3 levels, item 1 is
  // source image 3 but image 1 of the result. An index that does not exist is NoImageIndex and
  // fails the comparison with count.
  auto resizeOne = [&](std::size_t sourceIndex, const SubImage* destination) {
    if (sourceIndex >= count || !destination) return E_POINTER;
    const SubImage& source = images[sourceIndex];
    if (!source.pixels) return E_POINTER;
    if (source.format != metadata.format || !Fits32(source.width) || !Fits32(source.height))
      return E_FAIL;
    return ResizeOwnFilter(source, flags, *destination);
  };
  if (metadata.dimension == TextureDimension3D) {
    for (std::size_t slice = 0; slice < metadata.depth && SUCCEEDED(hr); ++slice)
      hr = resizeOne(metadata.GetImageIndex(0, 0, slice), result.GetImage(0, 0, slice));
  } else {
    for (std::size_t item = 0; item < metadata.arraySize && SUCCEEDED(hr); ++item)
      hr = resizeOne(metadata.GetImageIndex(0, item, 0), result.GetImage(0, item, 0));
  }
  if (FAILED(hr)) result.Release();
  return hr;
}

// Allocates the chain and fills level 0 of each item; the lower levels are left for the caller.
// Each base must have the format of metadata and at least its height in rows, which
// GenerateMipMaps checks before calling.
HRESULT SetupMipChain(const SubImage* const* baseImages, std::size_t itemCount,
                      const ImageMetadata& metadata, ImageSet& chain) {
  if (!baseImages) return E_POINTER;
  HRESULT hr = chain.Initialize(metadata, LayoutNone);
  if (FAILED(hr)) return hr;
  for (std::size_t item = 0; item < itemCount; ++item) {
    const SubImage* base = baseImages[item];
    const SubImage* level0 = chain.GetImage(0, item, 0);
    if (!base || !base->pixels || !level0 || !level0->pixels) {
      chain.Release();
      return E_POINTER;
    }
    // The two images may pad their rows differently, and the smaller pitch keeps the copy inside
    // both.
    const std::size_t bytes = std::min(base->rowPitch, level0->rowPitch);
    for (std::size_t y = 0; y < metadata.height; ++y)
      std::memcpy(MutableRowOf(*level0, y), RowOf(*base, y), bytes);
  }
  return S_OK;
}

HRESULT GenerateMipMaps(const SubImage* images, std::size_t count, const ImageMetadata& metadata,
                        FilterFlags flags, std::size_t levels, ImageSet& result) {
  if (!images || count == 0 || !IsValidFormat(metadata.format)) return E_INVALIDARG;
  if (metadata.dimension == TextureDimension3D || IsCompressedFormat(metadata.format) ||
      IsTypelessFormat(metadata.format, true) || IsPlanarFormat(metadata.format) ||
      IsPalettizedFormat(metadata.format))
    return HRESULT_ERROR_NOT_SUPPORTED;
  // A request of 0 has become the full chain by now. A single level is refused since nothing would
  // be generated, so a 1 by 1 image ends here.
  if (!ValidateMipLevels(metadata.width, metadata.height, levels) || levels <= 1)
    return E_INVALIDARG;
  if (metadata.arraySize == 0 || metadata.arraySize > count) return E_FAIL;
  std::vector<const SubImage*> bases(metadata.arraySize);
  // The bases are all checked before result is touched, so a bad one leaves its old contents
  // alone. The index skips any mips the source already has, and the pointers must stay valid until
  // SetupMipChain has copied them, so they must not lead into result.
  for (std::size_t item = 0; item < metadata.arraySize; ++item) {
    const std::size_t index = metadata.GetImageIndex(0, item, 0);
    if (index >= count) return E_FAIL;
    const SubImage& base = images[index];
    if (!base.pixels) return E_POINTER;
    if (base.format != metadata.format || base.width != metadata.width ||
        base.height != metadata.height)
      return E_FAIL;
    bases[item] = &base;
  }
  FilterFlags kind = flags & FilterKindMask;
  // The choice is made once from the base size, so every level uses the same filter: 256 by 64
  // takes the box filter, 300 by 64 the linear one.
  if (kind == FilterDefault)
    kind = IsPowerOfTwo(metadata.width) && IsPowerOfTwo(metadata.height) ? FilterBox : FilterLinear;
  if (kind != FilterPoint && kind != FilterLinear && kind != FilterCubic && kind != FilterBox &&
      kind != FilterTriangle)
    return HRESULT_ERROR_NOT_SUPPORTED;
  ImageMetadata chainMetadata = metadata;
  chainMetadata.mipLevels = levels;
  HRESULT hr = SetupMipChain(bases.data(), bases.size(), chainMetadata, result);
  if (FAILED(hr)) return hr;
  for (std::size_t item = 0; item < metadata.arraySize && SUCCEEDED(hr); ++item)
    hr = GenerateMipsOf(kind, levels, flags, result, item);
  // A failure in one item drops the whole set, including chains already finished for earlier
  // items.
  if (FAILED(hr)) result.Release();
  return hr;
}

}  // namespace QEL
