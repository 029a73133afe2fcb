#pragma once
// Points sorted into cubic cells at least twice a radius wide: which points lie strictly
// within the radius of one of them. A point alone in its cell and away from the cell's
// faces is answered without looking at any other, which is the common case when welding
// seams. Build refuses radii so small against the spread of the points that the cell
// numbers would not fit; the caller then needs another search.
#include <cstdint>

#include "library/core/Vector.h"
#include "library/geometry/MeshArray.h"

namespace QEL {

class PointCellGrid {
 public:
  PointCellGrid() = default;
  PointCellGrid(const PointCellGrid&) = delete;
  PointCellGrid& operator=(const PointCellGrid&) = delete;
  ~PointCellGrid();

  // The points must stay unchanged while the grid is queried. False when the radius is
  // not positive and finite, the cells would be too fine for the spread of the points, or
  // memory runs out.
  bool Build(const Vector* points, std::int32_t count, double radius);
  // Replaces results by the other points whose squared distance from point i, taken as
  // in VectorOps::DistanceSquared(points[i], points[j]), is below the squared radius.
  void Query(std::int32_t i, MeshArray<std::int32_t>& results) const;

 private:
  // Sorts the finite points into cells of the size; false when the cell numbers would not
  // fit or memory runs out. crowding: the sum over cells of the squared point counts.
  bool Sort(double cellSize, std::int64_t& crowding);
  void CellOf(const Vector& p, std::int64_t cell[3], double offset[3]) const;
  // Adds the points of the cell beginning at start in sorted that are near point i.
  void Collect(std::int32_t i, std::int32_t start, MeshArray<std::int32_t>& results) const;
  void Release();

  const Vector* points = nullptr;
  std::int32_t count = 0;
  double radiusSquared = 0.0;
  double origin[3] = {0, 0, 0};
  double inverseCell = 0.0;
  // How close to a cell face, as a share of the cell, a point must be to look across it.
  double reach = 0.0;
  // Cell key in the high half, point index in the low half, in key order.
  std::uint64_t* sorted = nullptr;
  // Per point: where its cell starts in sorted, or -1 for points that cannot have a
  // neighbour (alone in their cell and away from its faces, or not finite).
  std::int32_t* cellStart = nullptr;
  // Per point: the cell faces it is near, bits 0..5 for low x, high x, low y, ... .
  std::uint8_t* nearFaces = nullptr;
  std::int32_t sortedCount = 0;
};

}  // namespace QEL
