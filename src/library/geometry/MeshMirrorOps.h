#pragma once
// The whole of a mesh and its mirror image, joined where they meet.
#include <cstdint>

namespace QEL {

class CustomDataSurfacePoly;

// A new mesh the caller owns, the mesh itself unchanged: its mirror image across the plane
// x = 0, y = 0 or z = 0 (axis 0, 1 or 2) followed by a copy of it, with the points that lie
// closer than the tolerance to that plane welded to their twins within the tolerance, the
// edges rebuilt and the hard edges flagged at 60 degrees. Normals are left to the caller.
// Other axis values mirror as the mesh's Mirror types do and weld nothing; without
// positions the two halves are only joined. Null when memory runs out.
CustomDataSurfacePoly* BuildMirroredMesh(const CustomDataSurfacePoly& mesh, std::int32_t axis, double tolerance);

}  // namespace QEL
