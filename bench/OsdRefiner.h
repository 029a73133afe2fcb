#pragma once
// The same quads as OpenSubdiv's refiner sees them, and the point type its primvar refiner
// interpolates, for the benchmarks that compare the subdivision kernel with it.
#include <opensubdiv/far/primvarRefiner.h>
#include <opensubdiv/far/topologyDescriptor.h>

#include <vector>

#include "library/geometry/CustomDataSurfacePoly.h"

// A Catmull-Clark refiner of the mesh's quads, boundaries interpolated along edges only.
inline OpenSubdiv::Far::TopologyRefiner* OsdRefiner(const QEL::CustomDataSurfacePoly& mesh, std::vector<int>& counts,
                                                    std::vector<int>& indices) {
  using namespace OpenSubdiv;
  const QEL::SurfaceChannel* positions = mesh.GetChannel(0);
  const int faces = positions->corners.GetCount();
  counts.assign(faces, 4);
  indices.resize(4 * faces);
  for (int f = 0; f < faces; ++f)
    for (int c = 0; c < 4; ++c) indices[4 * f + c] = positions->corners[f][c];
  Far::TopologyDescriptor descriptor;
  descriptor.numVertices = positions->values.GetCount();
  descriptor.numFaces = faces;
  descriptor.numVertsPerFace = counts.data();
  descriptor.vertIndicesPerFace = indices.data();
  Sdc::Options options;
  options.SetVtxBoundaryInterpolation(Sdc::Options::VTX_BOUNDARY_EDGE_ONLY);
  using Factory = Far::TopologyRefinerFactory<Far::TopologyDescriptor>;
  return Factory::Create(descriptor, Factory::Options(Sdc::SCHEME_CATMARK, options));
}

struct OsdPoint {
  double x = 0, y = 0, z = 0;
  void Clear(void* = nullptr) { x = y = z = 0; }
  void AddWithWeight(const OsdPoint& p, float w) {
    x += w * p.x;
    y += w * p.y;
    z += w * p.z;
  }
};
