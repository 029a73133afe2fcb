#pragma once
// What the cameras, lights and joints share in drawing themselves: the symbol colour by the
// node's selection state, the frame axes across a view direction, the overlay line lists,
// the gizmo symbol with Direct3D and the plain values of their own groups.
#include <cstdint>

#include "library/core/BoundingBox.h"
#include "library/core/Color.h"
#include "library/core/Matrix.h"
#include "library/core/Vector.h"

namespace QEL {

class ControlView3D;
class DataContainer;
class Node;
struct ViewLineBatch;

namespace NodeSymbols {

// Colour-scheme keys of the selection states: selected, a descendant selected, an ancestor
// selected.
constexpr std::int32_t kSelectedKey = 0x2500;
constexpr std::int32_t kDescendantSelectedKey = 0x2520;
constexpr std::int32_t kAncestorSelectedKey = 0x2510;
constexpr std::int32_t kPassOverlay = 8;
constexpr double kGizmoScale = 0.04;

// The scheme key of the node's selection state in the view, or ownKey when no relative is
// selected.
std::int32_t SelectionKey(const ControlView3D& view, Node& node, std::int32_t ownKey);
// The scheme colour of the selection state, or own when no relative is selected.
Color SelectionColor(const ControlView3D& view, Node& node, const Color& own);

// right = normalize(up x direction), upright = normalize(direction x right); each zero when
// its length is 0.
void FrameAxes(const Vector& direction, const Vector& up, Vector& right, Vector& upright);
// p + s * axis in x, y and z, keeping p's w.
Vector Along(const Vector& p, const Vector& axis, double s);
double Distance(const Vector& a, const Vector& b);
// The stored world position; (0, 0, 0, 0) when missing or of another kind.
Vector WorldPositionOf(const Node& node);
// The affine inverse; the identity when the matrix cannot be inverted.
Matrix InverseOrIdentity(const Matrix& matrix);
Matrix UniformScale(double factor);
// Widens the box by the point as the matrix moves it.
void AddMovedPoint(BoundingBox& box, const Matrix& matrix, const Vector& point);
Matrix Translation(const Vector& offset);

// Projections from stored values: a field of view is kept inside (0, 180) degrees and the
// far plane at least kMinimumDepthRange beyond the near plane, so that files holding 0,
// 180 or equal planes still give finite matrices.
constexpr double kMinimumFieldOfView = 0.01;
constexpr double kMaximumFieldOfView = 179.99;
constexpr double kMinimumDepthRange = 0.001;
double SafeFieldOfView(double degrees);
void SafeClipPlanes(double& nearPlane, double& farPlane);
Matrix SafePerspective(double nearPlane, double farPlane, double fovX, double fovY);
// The inverse of a world matrix; for one that cannot be inverted (a zero scale), the
// inverse of its rotation and position alone.
Matrix ViewMatrixOf(const Node& node);

// The document's display toggles that picking reads (lights, cameras, joints); false
// without a document or value.
constexpr std::int32_t kLightDisplayId = 0x1630;
constexpr std::int32_t kCameraDisplayId = 0x1640;
constexpr std::int32_t kJointDisplayId = 0x1650;
bool IsDisplayOn(const Node& node, std::int32_t toggleId);

// Helper symbols go through Direct3D only when the view renders through it and the general
// preference for helper objects is on.
bool DrawsHelperSymbols(const ControlView3D& view);
// A collection of the overlay pass at the position with an identity matrix event, then the
// gizmo; nothing without Direct3D.
void AddGizmoSymbol(ControlView3D& view, const Vector& collectionPosition, std::int32_t shape,
                    const Vector& position, const Matrix& matrix, const Color& color, bool seeThrough);
// A new kind-2 list of width 1, not styled, identity matrix; null when out of memory.
ViewLineBatch* NewLines(const Color& color);
void AddSegment(ViewLineBatch& list, const Vector& a, const Vector& b);
// Hands the list to the view; an empty or null list is dropped.
void Submit(ControlView3D& view, ViewLineBatch* list);

// The level-2 group and its plain values; zero (false) for a missing value or one of
// another kind.
DataContainer* OwnGroup(const Node& node);
bool OwnBool(const Node& node, std::int32_t id);
std::int32_t OwnInt(const Node& node, std::int32_t id);
double OwnFloat(const Node& node, std::int32_t id);

}  // namespace NodeSymbols

}  // namespace QEL
