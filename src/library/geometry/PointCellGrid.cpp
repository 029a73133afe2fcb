/*
 * Answers radius queries by hashing points into cells and sorting them by cell key. Build first
 * tries wide cells and sorts again with narrow ones if too many points share a cell. Sort measures
 * the extent of the finite points, packs key and index into one integer per point, and notes which
 * cell faces each point is near. Query scans the point's own run and looks up a neighbouring cell
 * only across those faces. The points are not copied, so queries read the caller's array again.
 */
#include "library/geometry/PointCellGrid.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "library/geometry/VectorOps.h"

namespace QEL {

namespace {

// Cells start this many radii wide, so that few points sit near a face; crowded cells send
// the grid down to the narrowest cells, two radii wide.
constexpr double kCoarseCells = 1024.0;
// Cell numbers stay below 2^32, where rounding moves a point by less than 2^-20 of a cell;
// the margin covers two such points with room to spare.
constexpr double kCellLimit = 4294967296.0;
constexpr double kMargin = 1.0 / 65536.0;

// Converting a NaN or infinite cell number to an integer is undefined, so such points stay out of
// the grid and a query for them finds nothing.
bool IsFinite(const Vector& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// Cells with the same key share a run of the sort; points of two cells that collide are
// told apart by their distance like any other.
std::uint32_t CellKey(std::int64_t x, std::int64_t y, std::int64_t z) {
  // Query may ask for cell -1 beside the lowest cell. The unsigned cast makes it wrap in a defined
  // way, and the products may overflow freely.
  std::uint64_t h = static_cast<std::uint64_t>(x) * 0x9E3779B97F4A7C15ull;
  h ^= static_cast<std::uint64_t>(y) * 0xC2B2AE3D27D4EB4Full;
  h ^= static_cast<std::uint64_t>(z) * 0x165667B19E3779F9ull;
  h ^= h >> 29;
  h *= 0xBF58476D1CE4E5B9ull;
  h ^= h >> 32;
  return static_cast<std::uint32_t>(h);
}

std::uint32_t KeyOf(std::uint64_t entry) { return static_cast<std::uint32_t>(entry >> 32); }

// Least significant digit first, 11 bits at a time, over the keys in the high halves.
bool RadixSortByKey(std::uint64_t* entries, std::int32_t n) {
  std::uint64_t* scratch = new (std::nothrow) std::uint64_t[n > 0 ? n : 1];
  if (!scratch) return false;
  std::uint64_t* from = entries;
  std::uint64_t* to = scratch;
  // The shifts are 32, 43 and 54, the last digit having only 10 bits. Each pass keeps the order of
  // equal digits, which is what lets the next pass build on it.
  for (int shift = 32; shift < 64; shift += 11) {
    std::int32_t offsets[2048] = {};
    for (std::int32_t i = 0; i < n; ++i) ++offsets[(from[i] >> shift) & 2047];
    std::int32_t total = 0;
    // Turns counts into starting places: counts 3, 0, 2 become 0, 3, 3.
    for (std::int32_t& offset : offsets) {
      const std::int32_t size = offset;
      offset = total;
      total += size;
    }
    for (std::int32_t i = 0; i < n; ++i) to[offsets[(from[i] >> shift) & 2047]++] = from[i];
    std::swap(from, to);
  }
  // Three passes, each ending in a swap, leave the result in scratch, so it is copied back.
  if (from != entries) std::copy(from, from + n, entries);
  delete[] scratch;
  return true;
}

}  // namespace

PointCellGrid::~PointCellGrid() { Release(); }

void PointCellGrid::Release() {
  delete[] sorted;
  delete[] cellStart;
  delete[] nearFaces;
  sorted = nullptr;
  cellStart = nullptr;
  nearFaces = nullptr;
  sortedCount = 0;
}

bool PointCellGrid::Build(const Vector* items, std::int32_t n, double radius) {
  Release();
  points = items;
  count = n;
  radiusSquared = radius * radius;
  const double width = std::fabs(radius);
  // Written as a negation so that NaN fails too. A radius whose square underflows to zero, such as
  // 1e-200, is also refused.
  if (!(radiusSquared > 0.0) || !std::isfinite(radiusSquared) || n < 0) return false;
  std::int64_t crowding = 0;
  const double coarse = kCoarseCells * width;
  if (!Sort(coarse, crowding)) return false;
  // For 1000 finite points the limit is 5024. Groups of four add up to 250 times 16, or 4000, and
  // the wide cells stay; all points in one cell give 1000000 and force the narrow ones.
  if (crowding <= 4LL * sortedCount + 1024) return true;
  return Sort(2.0 * width, crowding);
}

void PointCellGrid::CellOf(const Vector& p, std::int64_t cell[3], double offset[3]) const {
  const double c[3] = {p.x, p.y, p.z};
  for (int axis = 0; axis < 3; ++axis) {
    const double u = (c[axis] - origin[axis]) * inverseCell;
    const double whole = std::floor(u);
    cell[axis] = static_cast<std::int64_t>(whole);
    offset[axis] = u - whole;
  }
}

bool PointCellGrid::Sort(double cellSize, std::int64_t& crowding) {
  // Needed for the second sort as well: it frees the first arrays and sets sortedCount to 0, from
  // where entries are appended below.
  Release();
  double low[3] = {0, 0, 0}, high[3] = {0, 0, 0};
  bool any = false;
  for (std::int32_t i = 0; i < count; ++i) {
    const Vector& p = points[i];
    if (!IsFinite(p)) continue;
    const double c[3] = {p.x, p.y, p.z};
    for (int axis = 0; axis < 3; ++axis) {
      // The first finite point sets both bounds. Otherwise the initial zeros would stretch the box
      // of points lying far from the origin.
      low[axis] = any ? std::min(low[axis], c[axis]) : c[axis];
      high[axis] = any ? std::max(high[axis], c[axis]) : c[axis];
    }
    any = true;
  }
  inverseCell = 1.0 / cellSize;
  for (int axis = 0; axis < 3; ++axis) {
    origin[axis] = low[axis];
    // An extent that overflows to infinity fails here as well, before any cell number is converted
    // to an integer.
    if (!((high[axis] - low[axis]) * inverseCell < kCellLimit)) return false;
  }
  // With wide cells this is 1/1024 plus the margin, so few points look across a face. With narrow
  // cells it is just over one half.
  reach = std::sqrt(radiusSquared) * inverseCell + kMargin;
  sorted = new (std::nothrow) std::uint64_t[count > 0 ? count : 1];
  cellStart = new (std::nothrow) std::int32_t[count > 0 ? count : 1];
  nearFaces = new (std::nothrow) std::uint8_t[count > 0 ? count : 1];
  if (!sorted || !cellStart || !nearFaces) {
    Release();
    return false;
  }
  for (std::int32_t i = 0; i < count; ++i) {
    cellStart[i] = -1;
    nearFaces[i] = 0;
    if (!IsFinite(points[i])) continue;
    std::int64_t cell[3];
    double offset[3];
    CellOf(points[i], cell, offset);
    std::uint8_t near = 0;
    for (int axis = 0; axis < 3; ++axis) {
      // Low x, y, z get the bits 1, 4, 16 and high x, y, z the bits 2, 8, 32, as Query tests them.
      // In the middle of a narrow cell both bits of an axis can be set.
      if (offset[axis] < reach) near |= 1 << (2 * axis);
      if (offset[axis] > 1.0 - reach) near |= 2 << (2 * axis);
    }
    nearFaces[i] = near;
    sorted[sortedCount++] = static_cast<std::uint64_t>(CellKey(cell[0], cell[1], cell[2])) << 32 |
                            static_cast<std::uint32_t>(i);
  }
  if (!RadixSortByKey(sorted, sortedCount)) {
    Release();
    return false;
  }
  crowding = 0;
  for (std::int32_t start = 0; start < sortedCount;) {
    std::int32_t end = start + 1;
    while (end < sortedCount && KeyOf(sorted[end]) == KeyOf(sorted[start])) ++end;
    // The square counts the comparisons if every point of the run is queried: runs of 3 and 1 add
    // 9 and 1. The cast comes first because a run of 50000 would overflow 32 bits.
    crowding += static_cast<std::int64_t>(end - start) * (end - start);
    for (std::int32_t k = start; k < end; ++k) {
      const auto i = static_cast<std::int32_t>(sorted[k] & 0xFFFFFFFFu);
      if (end - start > 1 || nearFaces[i] != 0) cellStart[i] = start;
    }
    start = end;
  }
  return true;
}

// The scan only goes forward, so start must be the first entry of its run.
void PointCellGrid::Collect(std::int32_t i, std::int32_t start, MeshArray<std::int32_t>& results) const {
  const std::uint32_t key = KeyOf(sorted[start]);
  for (std::int32_t k = start; k < sortedCount && KeyOf(sorted[k]) == key; ++k) {
    const auto j = static_cast<std::int32_t>(sorted[k] & 0xFFFFFFFFu);
    if (j != i && VectorOps::DistanceSquared(points[i], points[j]) < radiusSquared) results.Add(j);
  }
}

void PointCellGrid::Query(std::int32_t i, MeshArray<std::int32_t>& results) const {
  // Cleared before the tests, so a bad index, a grid that failed to build or an isolated point
  // gives an empty list instead of old results.
  results.Resize(0);
  if (i < 0 || i >= count || !cellStart || cellStart[i] < 0) return;
  Collect(i, cellStart[i], results);
  const std::uint8_t near = nearFaces[i];
  if (near == 0) return;
  std::int64_t cell[3];
  double offset[3];
  CellOf(points[i], cell, offset);
  // Each axis steps to the sides the point is near; every cell is searched once even when
  // two keys collide.
  std::uint32_t visited[27];
  std::int32_t visitedCount = 0;
  // The own key is entered first, so a neighbour that collides with it is not scanned again, which
  // would add the same points twice. Own cell and neighbours number at most 3 * 3 * 3, which fits
  // the array.
  visited[visitedCount++] = KeyOf(sorted[cellStart[i]]);
  for (int dx = -1; dx <= 1; ++dx) {
    // For example, near 9 means low x and high y: dx runs over -1 and 0, dy over 0 and 1, dz stays
    // 0, leaving three neighbours to look up.
    if ((dx < 0 && !(near & 1)) || (dx > 0 && !(near & 2))) continue;
    for (int dy = -1; dy <= 1; ++dy) {
      if ((dy < 0 && !(near & 4)) || (dy > 0 && !(near & 8))) continue;
      for (int dz = -1; dz <= 1; ++dz) {
        if ((dz < 0 && !(near & 16)) || (dz > 0 && !(near & 32))) continue;
        if (dx == 0 && dy == 0 && dz == 0) continue;
        const std::uint32_t key = CellKey(cell[0] + dx, cell[1] + dy, cell[2] + dz);
        if (std::find(visited, visited + visitedCount, key) != visited + visitedCount) continue;
        visited[visitedCount++] = key;
        // With a zero low half the search lands on the first entry of that key, whatever its
        // index. For an empty cell it lands on a later key or the end, hence the test below.
        const std::uint64_t* first =
            std::lower_bound(sorted, sorted + sortedCount, static_cast<std::uint64_t>(key) << 32);
        if (first != sorted + sortedCount && KeyOf(*first) == key) {
          Collect(i, static_cast<std::int32_t>(first - sorted), results);
        }
      }
    }
  }
}

}  // namespace QEL
