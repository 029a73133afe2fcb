// Skinning 263,169 points (the vertex count of a 512 x 512 grid) by four bones that each
// weigh every point: SkinPoints against a plain loop that sums the four weighted matrices
// per point and applies the sum, timed in the same iteration on the same points
// (skin_ratio). Both sides allocate their per-point sums.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "library/core/Matrix.h"
#include "library/core/Vector.h"
#include "library/data/CustomDataSkin.h"
#include "library/nodes/modifiers/SkinMixing.h"

namespace {

// Builds a four-bone skin and a flat grid of points once, then times SkinPoints and PlainSkin in
// turn inside each iteration. Both overwrite the points they are given, so each works on a fresh
// copy of the untouched start grid, made outside the timed spans. The two running totals become
// averages and a ratio after the loop.
constexpr std::int32_t kPoints = 513 * 513;
constexpr std::int32_t kBones = 4;

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void PlainSkin(const QEL::Matrix* matrices, const double* weights, std::vector<QEL::Vector>& points) {
  std::vector<QEL::Matrix> sums(points.size());
  std::vector<double> totals(points.size(), 0.0);
  for (std::int32_t b = 0; b < kBones; ++b) {
    const double w = weights[b];
    for (std::size_t i = 0; i < points.size(); ++i) {
      for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) sums[i].m[r][c] += w * matrices[b].m[r][c];
      totals[i] += w;
    }
  }
  for (std::size_t i = 0; i < points.size(); ++i) {
    QEL::Vector moved;
    QEL::Matrix::TransformVector(moved, sums[i], points[i]);
    // The summed matrix grows with the weights, so dividing by their total makes the result a
    // weighted mean. Four weights of 0.25 total 1.0 here; a total of zero would give infinities or
    // NaNs.
    const double t = totals[i];
    points[i] = {moved.x / t, moved.y / t, moved.z / t, moved.w / t};
  }
}

void BM_SkinFourBones(benchmark::State& state) {
  QEL::CustomDataSkin skin;
  QEL::Matrix matrices[kBones];
  double weights[kBones];
  for (std::int32_t b = 0; b < kBones; ++b) {
    auto* bone = new QEL::SkinBone;
    bone->joint = b;
    weights[b] = 0.25;
    for (std::int32_t i = 0; i < kPoints; ++i) bone->influences.Add({weights[b], i});
    skin.GetBones().Add(bone);
    matrices[b].SetRotationY(10.0 * (b + 1));
    // Written after SetRotationY so that the rotation cannot overwrite it. The bones turn by 10,
    // 20, 30 and 40 degrees and rise by 0, 0.1, 0.2 and 0.3.
    matrices[b].m[1][3] = 0.1 * b;
  }
  std::vector<QEL::Vector> start(kPoints);
  // Rows of 513 points at a spacing of 1/128 span -2 to 2: index 512 gives x = 512 / 128 - 2 = 2,
  // and index 513 starts the next row at x = -2.
  for (std::int32_t i = 0; i < kPoints; ++i) start[i] = {(i % 513) / 128.0 - 2.0, 0.0, (i / 513) / 128.0 - 2.0, 1.0};

  double skinned = 0.0, baseline = 0.0;
  for (auto _ : state) {
    std::vector<QEL::Vector> points = start;
    auto begin = std::chrono::steady_clock::now();
    QEL::SkinPoints(skin, matrices, points.data(), kPoints);
    skinned += Seconds(begin);
    benchmark::DoNotOptimize(points.data());
    points = start;
    begin = std::chrono::steady_clock::now();
    PlainSkin(matrices, weights, points);
    baseline += Seconds(begin);
    benchmark::DoNotOptimize(points.data());
  }
  const double iterations = static_cast<double>(state.iterations());
  state.counters["points"] = kPoints;
  state.counters["skin_ms"] = skinned / iterations * 1e3;
  state.counters["plain_ms"] = baseline / iterations * 1e3;
  state.counters["skin_ratio"] = skinned / baseline;
}

}  // namespace

BENCHMARK(BM_SkinFourBones)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
