/*
 * Computes the matrix of a single bone and blends such matrices over an array of points.
 * SkinPoints works in two passes because influences are stored by bone, not by point: the first
 * gathers a matrix and a weight total for each point, the second transforms the points. No point
 * is written before all bones have been gathered, so an allocation failure leaves the array
 * untouched. boneMatrices is indexed by bone slot, and empty slots still count.
 */
#include "library/nodes/modifiers/SkinMixing.h"

#include <cmath>
#include <memory>
#include <new>

#include "library/data/CustomDataSkin.h"

namespace QEL {

Matrix ComputeSkinBoneMatrix(const Matrix& ownerWorld, const Matrix* jointWorld, const Matrix& geometry,
                             const SkinBone& bone) {
  if (!jointWorld) return Matrix::Identity();
  Matrix bind;
  // The right-hand factor acts on a point first, so the order of these products must not be
  // swapped.
  MultiplyMatrix(bind, bone.matrices[0], geometry);
  Matrix rest;
  MultiplyMatrix(rest, bone.matrices[1], bind);
  Matrix ownerInverse = ownerWorld;
  ownerInverse.InvertAffine();
  Matrix pose;
  MultiplyMatrix(pose, ownerInverse, *jointWorld);
  Matrix result;
  MultiplyMatrix(result, pose, rest);
  return result;
}

namespace {

void AddScaled(Matrix& sum, const Matrix& m, double weight) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) sum.m[r][c] += weight * m.m[r][c];
}

}  // namespace

bool SkinPoints(const CustomDataSkin& skin, const Matrix* boneMatrices, Vector* points, std::int32_t count) {
  if (count <= 0) return true;
  std::unique_ptr<Matrix[]> sums(new (std::nothrow) Matrix[count]);
  std::unique_ptr<double[]> totals(new (std::nothrow) double[count]());
  if (!sums || !totals) return false;
  const std::int32_t mode = skin.GetMode();
  if (mode == SkinMode::Additive)
    for (std::int32_t i = 0; i < count; ++i) sums[i] = Matrix::Identity();

  const OwnedList<SkinBone>& bones = skin.GetBones();
  for (std::int32_t b = 0; b < bones.GetCount(); ++b) {
    const SkinBone* bone = bones[b];
    if (!bone) continue;
    const Matrix& boneMatrix = boneMatrices[b];
    for (std::int32_t k = 0; k < bone->influences.GetCount(); ++k) {
      const SkinInfluence& influence = bone->influences[k];
      const std::int32_t i = influence.vertex;
      const double w = influence.weight;
      if (i < 0 || i >= count || w == 0.0 || !std::isfinite(w)) continue;
      if (mode == SkinMode::Additive) {
        Matrix weighted;
        for (int r = 0; r < 4; ++r)
          for (int c = 0; c < 4; ++c) weighted.m[r][c] = w * boneMatrix.m[r][c];
        // Gives w x M + (1 - w) x I. With w = 0.25 a bone that shifts by 8 shifts by 2, and the
        // diagonal stays at 1.
        for (int d = 0; d < 4; ++d) weighted.m[d][d] += 1.0 - w;
        Matrix product;
        // The new bone multiplies from the left, so it acts after the earlier ones and the order
        // of the bones matters.
        MultiplyMatrix(product, weighted, sums[i]);
        sums[i] = product;
        // Only marks the point as touched; this mode never divides by the total.
        totals[i] = 1.0;
      } else {
        AddScaled(sums[i], boneMatrix, w);
        totals[i] += w;
      }
    }
  }

  for (std::int32_t i = 0; i < count; ++i) {
    const double t = totals[i];
    // Also true when weights cancel, such as 0.5 and -0.5, which keeps the division below from
    // dividing by zero.
    if (t == 0.0) continue;
    const Vector before = points[i];
    Vector moved;
    Matrix::TransformVector(moved, sums[i], before);
    if (mode == SkinMode::Normalize) {
      moved.x /= t;
      moved.y /= t;
      moved.z /= t;
      moved.w /= t;
    } else if (mode == SkinMode::TotalOne) {
      // With a total of 0.75, a quarter of the old position is added back, w included.
      const double rest = 1.0 - t;
      moved.x += rest * before.x;
      moved.y += rest * before.y;
      moved.z += rest * before.z;
      moved.w += rest * before.w;
    } else if (mode != SkinMode::Additive) {
      moved.w = before.w;
    }
    // Weights or bone matrices past the double range give no position; the point stays.
    if (!std::isfinite(moved.x) || !std::isfinite(moved.y) || !std::isfinite(moved.z) || !std::isfinite(moved.w))
      continue;
    points[i] = moved;
  }
  return true;
}

}  // namespace QEL
