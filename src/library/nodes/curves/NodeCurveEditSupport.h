#pragma once
// What the parts of the editable curve share: the world matrix it draws and picks under, the
// interpolation a fragment really uses and the current tool.
#include <cstdint>

#include "library/core/Matrix.h"
#include "library/geometry/CurveFragment.h"

namespace QEL {

class Document;
class Node;

// Attribute 0x2220 of the node group; the identity when missing.
Matrix WorldMatrixOf(const Node& node);
// The fragment's interpolation, or the node's when the fragment takes it from the node.
std::int32_t EffectiveInterpolation(const CurveFragment& fragment, const CurveNodeSettings& settings);
// Whether the document's current tool has the class id.
bool CurrentToolIs(Document* document, std::int32_t toolClassId);

}  // namespace QEL
