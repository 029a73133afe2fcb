#pragma once
// How a skin moves points: the matrix a bone contributes, and the per-point mix of the
// bones' matrices by their weights in the skin's mode.
#include <cstdint>

#include "library/core/Matrix.h"
#include "library/core/Vector.h"

namespace QEL {

struct SkinBone;
class CustomDataSkin;

namespace SkinMode {
// Positions are divided by the weight total.
constexpr std::int32_t Normalize = 0;
// Each weighted bone matrix is applied on top of the ones before it.
constexpr std::int32_t Additive = 1;
// The weight missing to 1 keeps the position before skinning.
constexpr std::int32_t TotalOne = 2;
}  // namespace SkinMode

// Q x P with P = L x T x G (T = matrices[0], L = matrices[1], G the skin's geometry matrix)
// and Q = ownerWorld^-1 x the joint's world matrix; the identity without a joint.
Matrix ComputeSkinBoneMatrix(const Matrix& ownerWorld, const Matrix* jointWorld, const Matrix& geometry,
                             const SkinBone& bone);

// Moves points by the skin's bones; boneMatrices holds one matrix per bone slot. Entries whose
// vertex lies outside [0, count) or whose weight is zero or not finite are skipped, and a point
// without weight keeps its position, as does one whose result is not finite. Every moved
// point leaves with w = 1 whatever its weight total, so later deformers see points, not
// scaled points. False, with nothing moved, when the per-point sums cannot be allocated.
bool SkinPoints(const CustomDataSkin& skin, const Matrix* boneMatrices, Vector* points, std::int32_t count);

}  // namespace QEL
