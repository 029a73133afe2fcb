// The mesh finishing chain, one subdivision step and ray casts on a quad sphere with noise
// (a cube whose faces are k x k grids pushed onto the sphere; the grid seams are stored
// twice, so welding has work to do). Every figure is a ratio against a baseline measured
// in the same run:
//   weld_vs_sort        WeldVertices against std::sort + std::unique of the same positions;
//   edges_vs_osd        BuildEdges + LinkEdgesToFaces against building OpenSubdiv's
//                       topology refiner from the same quads;
//   normals_vs_plain    FlagHardEdges + ComputeNormals (their face loops on a job scheduler
//                       of one worker) against face normals accumulated per vertex in a
//                       plain loop, both on the same single CPU and both allocating their
//                       results; normals_all_cpus_s is the time of the same passes on the
//                       program's scheduler over every CPU;
//   *_per_face_ratio    time per face against the smallest size of the same pass;
//   subdivide_vs_osd    SubdivideMesh against refining to level 1 and interpolating the
//                       positions with OpenSubdiv;
//   raycast_vs_embree   BuildAccelerator + RayCast against the same triangles and rays
//                       through Embree directly; each side's Embree device is made and
//                       warmed by one build before the timed iterations.
#include <benchmark/benchmark.h>
#include <embree3/rtcore.h>
#include <sched.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <memory>
#include <vector>

#include "OsdRefiner.h"
#include "library/core/JobScheduler.h"
#include "library/core/ProgramServices.h"
#include "library/geometry/CustomDataSurfacePoly.h"
#include "library/geometry/Subdivide.h"

namespace {

using QEL::CornerQuad;
using QEL::CustomDataSurfacePoly;
using QEL::Vector;
using Mesh = std::unique_ptr<CustomDataSurfacePoly>;

// Keeps the calling thread on the first CPU it may use while it lives; a job scheduler made
// meanwhile has one worker, pinned to the same CPU.
class OnOneCpu {
 public:
  OnOneCpu() {
    CPU_ZERO(&allowed);
    // Process id 0 means the calling thread. The mask is saved before it is narrowed so that the
    // destructor can put it back.
    sched_getaffinity(0, sizeof allowed, &allowed);
    cpu_set_t one;
    CPU_ZERO(&one);
    // Takes the lowest permitted CPU instead of CPU 0, which the process may not be allowed to
    // use: with 2 and 3 permitted, the thread goes to 2.
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
      if (CPU_ISSET(cpu, &allowed)) {
        CPU_SET(cpu, &one);
        break;
      }
    }
    sched_setaffinity(0, sizeof one, &one);
  }
  ~OnOneCpu() { sched_setaffinity(0, sizeof allowed, &allowed); }
  // A copy would restore the mask when it died, ending the pinning while the first object still
  // lives.
  OnOneCpu(const OnOneCpu&) = delete;
  OnOneCpu& operator=(const OnOneCpu&) = delete;

 private:
  cpu_set_t allowed;
};

QEL::JobScheduler* MakeOneCpuScheduler() {
  // The scheduler is constructed while the mask is narrow. The guard goes at the return, so the
  // caller is free to use its other CPUs again while the scheduler keeps its one worker.
  OnOneCpu pinned;
  return new QEL::JobScheduler;
}

// The program's services as its start-up attaches them: the finishing passes run their
// data-parallel loops on the job scheduler.
struct Program : QEL::ProgramServices {
  // Member initialisers run before this body, so the schedulers exist by the time the services are
  // attached.
  Program() { QEL::AttachServices(this); }
  ~Program() {
    delete allCpus;
    delete oneCpu;
    QEL::AttachServices(nullptr);
  }
  // Returns whatever the pointer holds at the moment of the call, so a benchmark moves the passes
  // to another scheduler by assigning to it.
  QEL::JobScheduler* GetJobScheduler() const override { return scheduler; }

  QEL::JobScheduler* allCpus = new QEL::JobScheduler;
  QEL::JobScheduler* oneCpu = MakeOneCpuScheduler();
  // Points at one of the two above and owns nothing. It has to be declared after allCpus, because
  // members are initialised in order of declaration.
  QEL::JobScheduler* scheduler = allCpus;
};
// A global, so the services are attached before main runs the first benchmark.
Program program;

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

std::uint32_t seed = 1;
// A linear congruential generator modulo 2^32. The low 8 bits, the least random ones, are dropped,
// and the other 24 are scaled to the range from 0 up to but not including 1: seed 1 gives 3967065
// / 16777216, about 0.236. Callers set the seed first to get the same sequence again.
double Random() {
  seed = seed * 1664525u + 1013904223u;
  return static_cast<double>(seed >> 8) / (1 << 24);
}

// About faces quads: six grids of k x k.
Mesh Sphere(std::int64_t faces) {
  // Rounding down gives slightly fewer faces than asked: 62,500 gives k = 102 and 62,424 faces,
  // 1,000,000 gives k = 408 and 998,784. The argument must be at least 6, since k = 0 would make
  // the divisions below meaningless.
  const int k = static_cast<int>(std::sqrt(faces / 6.0));
  const int side = k + 1;
  Mesh mesh(new CustomDataSurfacePoly);
  const int pointCount = 6 * side * side;
  const int faceCount = 6 * k * k;
  QEL::SurfaceChannel* positions = mesh->CreateChannel(0, pointCount, faceCount);
  mesh->GetVertices().Resize(pointCount);
  mesh->GetFaces().Resize(faceCount);
  // Reseeded so that a given size always yields the same mesh.
  seed = 7;
  int p = 0, f = 0;
  for (int cube = 0; cube < 6; ++cube) {
    // Pairs of grids share an axis, with the even one on the negative side: cube 3 lies on axis 1
    // at +1.
    const int axis = cube / 2;
    const double sign = cube % 2 ? 1.0 : -1.0;
    for (int j = 0; j < side; ++j) {
      for (int i = 0; i < side; ++i) {
        const double u = 2.0 * i / k - 1, v = 2.0 * j / k - 1;
        double c[3];
        c[axis] = sign;
        // Swapping u and v on the negative sides mirrors the grid there, so that the one corner
        // order used below turns the same way, seen from outside, on all six sides.
        c[(axis + 1) % 3] = sign > 0 ? u : v;
        c[(axis + 2) % 3] = sign > 0 ? v : u;
        const double length = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
        // Border points get no noise, because the neighbouring grid stores them too and both
        // copies must land on the same position for the weld to join them. Inner points get a
        // radius between 0.999 and 1.001.
        const bool seam = i == 0 || j == 0 || i == k || j == k;
        const double r = seam ? 1.0 : 1.0 + 0.002 * (Random() - 0.5);
        positions->values[p++] = {c[0] / length * r, c[1] / length * r, c[2] / length * r, 1};
      }
    }
    const int base = cube * side * side;
    for (int j = 0; j < k; ++j) {
      for (int i = 0; i < k; ++i) {
        // Points lie row by row, side to a row, after those of the earlier grids. With k = 102 and
        // side = 103, the second quad of the first grid has a = 1 and the corners 1, 104, 105 and
        // 2.
        const int a = base + j * side + i;
        positions->corners[f++] = CornerQuad{{a, a + side, a + side + 1, a + 1}};
      }
    }
  }
  return mesh;
}

// Runs the whole chain untimed, for the benchmarks that need a finished mesh to start from. Each
// step builds on the one before: shared vertices, then edges, their links to faces, the hard flags
// and the normals.
Mesh Finished(std::int64_t faces) {
  Mesh mesh = Sphere(faces);
  mesh->WeldVertices(1e-10, true);
  mesh->BuildEdges();
  mesh->LinkEdgesToFaces();
  mesh->FlagHardEdges(60);
  mesh->ComputeNormals(60);
  return mesh;
}

// Keyed by the pass number given to Report and kept between runs, since each size is a run of its
// own.
std::map<int, double> smallestPerFace;

void Report(benchmark::State& state, const char* name, int pass, double seconds, double faces) {
  const double perFace = seconds / faces;
  // The first run to report a pass becomes its base and shows 1.0, so the sizes have to be
  // registered in ascending order. A pass at 100 ns per face in the first run and 130 ns later
  // shows 1.3.
  if (!smallestPerFace.count(pass)) smallestPerFace[pass] = perFace;
  state.counters[std::string(name) + "_per_face_ratio"] = perFace / smallestPerFace[pass];
}

void BM_FinishingChain(benchmark::State& state) {
  double weld = 0, sortUnique = 0, edges = 0, osd = 0, normals = 0, plain = 0, normalsAllCpus = 0;
  double faces = 0;
  for (auto _ : state) {
    // A fresh mesh for each iteration, because the weld merges its points and would find nothing
    // to do the second time.
    Mesh mesh = Sphere(state.range(0));
    faces = mesh->GetFaces().GetCount();
    const QEL::SurfaceChannel* unwelded = mesh->GetChannel(0);
    // Copied before the weld and outside the timing, so the sort gets the same points, duplicates
    // included.
    std::vector<std::array<double, 3>> points(unwelded->values.GetCount());
    for (int i = 0; i < unwelded->values.GetCount(); ++i)
      points[i] = {unwelded->values[i].x, unwelded->values[i].y, unwelded->values[i].z};
    auto start = std::chrono::steady_clock::now();
    std::sort(points.begin(), points.end());
    // std::unique drops only neighbouring equals, hence the sort first. It joins exact matches,
    // while the weld is given a distance.
    points.erase(std::unique(points.begin(), points.end()), points.end());
    sortUnique += Seconds(start);
    benchmark::DoNotOptimize(points.data());

    start = std::chrono::steady_clock::now();
    mesh->WeldVertices(1e-10, true);
    weld += Seconds(start);

    start = std::chrono::steady_clock::now();
    mesh->BuildEdges();
    mesh->LinkEdgesToFaces();
    edges += Seconds(start);

    std::vector<int> counts, indices;
    start = std::chrono::steady_clock::now();
    OpenSubdiv::Far::TopologyRefiner* refiner = OsdRefiner(*mesh, counts, indices);
    osd += Seconds(start);
    delete refiner;

    // Fetched again after the weld, so the plain loop runs over the merged points and the corners
    // that refer to them.
    const QEL::SurfaceChannel* positions = mesh->GetChannel(0);
    std::vector<Vector> accumulated;
    {
      // Lives to the end of this block, so both timed sides share one CPU and the run over all
      // CPUs below has the full mask back.
      OnOneCpu pinned;
      // Changed before the clock starts and set back after it has been read. The plain loop calls
      // no pass and needs no scheduler.
      program.scheduler = program.oneCpu;
      start = std::chrono::steady_clock::now();
      mesh->FlagHardEdges(60);
      mesh->ComputeNormals(60);
      normals += Seconds(start);
      program.scheduler = program.allCpus;

      start = std::chrono::steady_clock::now();
      accumulated.resize(positions->values.GetCount());
      for (int f = 0; f < positions->corners.GetCount(); ++f) {
        const CornerQuad& q = positions->corners[f];
        const Vector& a = positions->values[q[0]];
        const Vector& b = positions->values[q[1]];
        const Vector& c = positions->values[q[2]];
        // Two sides of the quad, from corner 0 to 1 and from 1 to 2, are enough for the cross
        // product; the fourth corner has no part in the direction.
        const double ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z;
        const double vx = c.x - b.x, vy = c.y - b.y, vz = c.z - b.z;
        double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
        const double l = std::sqrt(nx * nx + ny * ny + nz * nz);
        // A face without area has a zero normal. Leaving it at zero adds nothing to its vertices,
        // where dividing would spread NaN.
        if (l > 0) nx /= l, ny /= l, nz /= l;
        // Unit normals are added, so a large face counts no more than a small one.
        for (int k = 0; k < 4; ++k) {
          Vector& s = accumulated[q[k]];
          s.x += nx, s.y += ny, s.z += nz;
        }
      }
      for (Vector& s : accumulated) s = Vector::Normalized(s);
      plain += Seconds(start);
      benchmark::DoNotOptimize(accumulated.data());
    }

    start = std::chrono::steady_clock::now();
    // The same two passes once more on the same mesh, now with the scheduler and the thread's mask
    // both back to all CPUs.
    mesh->FlagHardEdges(60);
    mesh->ComputeNormals(60);
    normalsAllCpus += Seconds(start);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["faces"] = faces;
  state.counters["weld_s"] = weld / n;
  state.counters["weld_vs_sort"] = weld / sortUnique;
  state.counters["edges_s"] = edges / n;
  state.counters["edges_vs_osd"] = edges / osd;
  state.counters["normals_s"] = normals / n;
  state.counters["plain_s"] = plain / n;
  state.counters["normals_vs_plain"] = normals / plain;
  state.counters["normals_all_cpus_s"] = normalsAllCpus / n;
  Report(state, "weld", 0, weld / n, faces);
  Report(state, "edges", 1, edges / n, faces);
  Report(state, "normals", 2, normals / n, faces);
}
// Ascending, as Report needs. The fixed count of iterations limits how often the large meshes are
// made.
BENCHMARK(BM_FinishingChain)->Arg(62500)->Arg(250000)->Arg(1000000)->Iterations(2)->Unit(benchmark::kMillisecond);

void BM_SubdivideStep(benchmark::State& state) {
  Mesh mesh = Finished(state.range(0));
  double ours = 0, theirs = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    // The result is freed at the end of the iteration, after both times have been taken, just as
    // the refiner is deleted outside its own timing.
    Mesh result(QEL::SubdivideMesh(*mesh, 1.0, true, false, true));
    ours += Seconds(start);
    benchmark::DoNotOptimize(result.get());

    std::vector<int> counts, indices;
    start = std::chrono::steady_clock::now();
    OpenSubdiv::Far::TopologyRefiner* refiner = OsdRefiner(*mesh, counts, indices);
    refiner->RefineUniform(OpenSubdiv::Far::TopologyRefiner::UniformOptions(1));
    const QEL::SurfaceChannel* positions = mesh->GetChannel(0);
    // Copying into OpenSubdiv's point type counts towards its time, since the refiner cannot read
    // the mesh's channel directly.
    std::vector<OsdPoint> coarse(positions->values.GetCount());
    for (int i = 0; i < positions->values.GetCount(); ++i)
      coarse[i] = {positions->values[i].x, positions->values[i].y, positions->values[i].z};
    // A refined vertex comes from each old vertex, edge and face. For the closed mesh of 998,784
    // quads that is 998,786 + 1,997,568 + 998,784 = 3,995,138.
    std::vector<OsdPoint> fine(refiner->GetLevel(1).GetNumVertices());
    OsdPoint* from = coarse.data();
    // Interpolate takes its destination by non-const reference, so the pointer needs a name.
    OsdPoint* to = fine.data();
    OpenSubdiv::Far::PrimvarRefiner(*refiner).Interpolate(1, from, to);
    theirs += Seconds(start);
    benchmark::DoNotOptimize(fine.data());
    delete refiner;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["subdivide_s"] = ours / n;
  state.counters["osd_s"] = theirs / n;
  state.counters["subdivide_vs_osd"] = ours / theirs;
}
BENCHMARK(BM_SubdivideStep)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_RayCasts(benchmark::State& state) {
  Mesh mesh = Finished(state.range(0));
  const int rays = 1000000;
  std::vector<Vector> starts(rays), ends(rays);
  seed = 11;
  for (int i = 0; i < rays; ++i) {
    // Rays run from a wide square at z = 3 to a narrow one at z = -3. One that starts over the
    // middle hits the sphere, while one from (2, 2, 3) to (0, 0, -3) passes about 1.28 from the
    // centre and misses, so the casts cover both outcomes.
    starts[i] = {Random() * 4 - 2, Random() * 4 - 2, 3, 1};
    ends[i] = {Random() * 0.5 - 0.25, Random() * 0.5 - 0.25, -3, 1};
  }
  const QEL::Matrix identity = QEL::Matrix::Identity();
  const QEL::SurfaceChannel* positions = mesh->GetChannel(0);
  RTCDevice device = rtcNewDevice(nullptr);
  auto buildDirect = [&] {
    RTCGeometry geometry = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_TRIANGLE);
    auto* v = static_cast<float*>(rtcSetNewGeometryBuffer(geometry, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3,
                                                          12, positions->values.GetCount()));
    for (int i = 0; i < positions->values.GetCount(); ++i) {
      v[3 * i] = static_cast<float>(positions->values[i].x);
      v[3 * i + 1] = static_cast<float>(positions->values[i].y);
      v[3 * i + 2] = static_cast<float>(positions->values[i].z);
    }
    const int faces = positions->corners.GetCount();
    // Two triangles for each quad, at 12 bytes of three indices each.
    auto* t = static_cast<unsigned*>(
        rtcSetNewGeometryBuffer(geometry, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3, 12, 2 * faces));
    for (int f = 0; f < faces; ++f) {
      const CornerQuad& q = positions->corners[f];
      // The quad is split along the diagonal from corner 0 to corner 2.
      const unsigned tri[6] = {unsigned(q[0]), unsigned(q[1]), unsigned(q[2]),
                               unsigned(q[0]), unsigned(q[2]), unsigned(q[3])};
      std::copy(tri, tri + 6, t + 6 * f);
    }
    rtcCommitGeometry(geometry);
    RTCScene scene = rtcNewScene(device);
    rtcAttachGeometry(scene, geometry);
    // The scene holds its own reference after the attach, so this one can go; releasing the scene
    // later frees the geometry.
    rtcReleaseGeometry(geometry);
    rtcCommitScene(scene);
    return scene;
  };
  // Both devices exist and have built once before anything is timed.
  rtcReleaseScene(buildDirect());
  mesh->BuildAccelerator();
  double ours = 0, direct = 0, oursBuild = 0, directBuild = 0;
  std::int64_t hits = 0, directHits = 0;
  for (auto _ : state) {
    // The direct calls run first, so that neither side gains from caches the other warmed.
    auto start = std::chrono::steady_clock::now();
    RTCScene scene = buildDirect();
    directBuild += Seconds(start);
    RTCIntersectContext context;
    rtcInitIntersectContext(&context);
    for (int i = 0; i < rays; ++i) {
      RTCRayHit query{};
      const double dx = ends[i].x - starts[i].x, dy = ends[i].y - starts[i].y, dz = ends[i].z - starts[i].z;
      // The direction is divided by this length, so distances along the ray are true lengths and
      // tfar = l stops it at the end point.
      const double l = std::sqrt(dx * dx + dy * dy + dz * dz);
      query.ray.org_x = float(starts[i].x), query.ray.org_y = float(starts[i].y), query.ray.org_z = float(starts[i].z);
      query.ray.dir_x = float(dx / l), query.ray.dir_y = float(dy / l), query.ray.dir_z = float(dz / l);
      query.ray.tnear = 1e-10f;
      query.ray.tfar = float(l);
      query.ray.mask = 0xFFFFFFFFu;
      // Needed after the zero fill: 0 is a valid geometry id, and each miss would otherwise count
      // as a hit.
      query.hit.geomID = RTC_INVALID_GEOMETRY_ID;
      rtcIntersect1(scene, &context, &query);
      directHits += query.hit.geomID != RTC_INVALID_GEOMETRY_ID ? 1 : 0;
    }
    rtcReleaseScene(scene);
    direct += Seconds(start);
    // Drops the accelerator of the warm-up or of the previous round, untimed, so that the next
    // call has to build a new one.
    mesh->ReleaseAccelerator();
    start = std::chrono::steady_clock::now();
    mesh->BuildAccelerator();
    // The clock is not restarted, so the total taken after the casts includes this build, as it
    // does on the direct side.
    oursBuild += Seconds(start);
    for (int i = 0; i < rays; ++i) {
      // Set afresh for each ray, so nothing carries over from the one before.
      double best = 1e14;
      std::int32_t face = -1;
      hits += mesh->RayCast(identity, identity, starts[i], ends[i], &best, &face) ? 1 : 0;
    }
    ours += Seconds(start);
  }
  rtcReleaseDevice(device);
  const double n = static_cast<double>(state.iterations());
  state.counters["ours_s"] = ours / n;
  state.counters["embree_s"] = direct / n;
  state.counters["raycast_vs_embree"] = ours / direct;
  state.counters["build_vs_embree"] = oursBuild / directBuild;
  // Taking the builds out leaves the casts, and on the direct side the release of the scene as
  // well: 3.0 s with a 1.0 s build against 2.5 s with 0.5 s gives 2.0 / 2.0 = 1.
  state.counters["casts_vs_embree"] = (ours - oursBuild) / (direct - directBuild);
  state.counters["hit_share"] = static_cast<double>(hits) / (n * rays);
  // Compares the two totals, not ray by ray.
  state.counters["same_hits"] = hits == directHits ? 1 : 0;
}
BENCHMARK(BM_RayCasts)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
