#pragma once
// What the parts of the editable curve share: the world matrix it draws and picks under, the
// interpolation a fragment really uses, the tools that take clicks themselves (by their
// ids: this folder comes before the tools) and the current tool.
#include <cstdint>

#include "library/core/Matrix.h"
#include "library/geometry/CurveFragment.h"

namespace QEL {

class Document;
class Node;

constexpr std::int32_t kToolPivot = 0x4550;
constexpr std::int32_t kToolCurvePointAdd = 0x4570;
constexpr std::int32_t kToolCurvePointInsert = 0x4580;

// Attribute 0x2220 of the node group; the identity when missing.
Matrix WorldMatrixOf(const Node& node);
// The fragment's interpolation, or the node's when the fragment takes it from the node.
std::int32_t EffectiveInterpolation(const CurveFragment& fragment, const CurveNodeSettings& settings);
// Whether the document's current tool has the class id.
bool CurrentToolIs(Document* document, std::int32_t toolClassId);

}  // namespace QEL
