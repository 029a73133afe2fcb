/*
 * Recomputes texture coordinates from point positions and shows the settings for it in a panel.
 * DeformSurfacePoints checks the geometry's class, then passes the mesh, the inverse of the tag's
 * matrix and a Settings read from the attributes to Project. Project walks the faces the selector
 * matches, gets raw coordinates in the gizmo's frame from Projected, and then applies scale,
 * offset and flips in that order. Project is static and takes its input as arguments, so it can
 * run on a mesh without a tag.
 */
#include "library/nodes/modifiers/NodeShadingAdjustUVW.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "library/core/Matrix.h"
#include "library/core/Vector.h"
#include "library/data/AttributeTemplate.h"
#include "library/data/AttributeTemplateRegistry.h"
#include "library/data/ClassRegistry.h"
#include "library/data/DataContainer.h"
#include "library/geometry/CustomDataSurfacePoly.h"
#include "library/gui/Control.h"
#include "library/gui/Dialog.h"
#include "library/nodes/modifiers/ModifierEvent.h"
#include "library/nodes/modifiers/NodeShadingAssign.h"

namespace QEL {

namespace {

constexpr std::int32_t kPanelGroupId = 0x4A00;
constexpr std::int32_t kSeparatorId = 0x4B00;
// Translation, rotation with its order, scale and shear: the gizmo's own frame.
constexpr std::int32_t kGizmoRows = 15;
constexpr double kPi = 3.14159265358979323846;
constexpr std::int32_t kLastWrapMode = 2;
std::uint8_t collapsed = 0;

std::int32_t IntOf(const DataContainer* attributes, std::int32_t id) {
  return attributes ? attributes->GetInt32(id) : 0;
}

// The renderer picks its sampler from the pair of wrap modes: a mode a file holds outside
// the three would pick another pair's, so it wraps as mode 0 does.
std::int32_t WrapOf(const DataContainer* attributes, std::int32_t id) {
  const std::int32_t mode = IntOf(attributes, id);
  return mode >= 0 && mode <= kLastWrapMode ? mode : 0;
}

bool BoolOf(const DataContainer* attributes, std::int32_t id) { return attributes && attributes->GetBool(id); }

// A non-finite value from a file reads as the default, so that no NaN reaches the mesh.
double FloatOf(const DataContainer* attributes, std::int32_t id, double fallback) {
  // The fallback replaces a non-finite value, not a missing container: without attributes a scale
  // reads as 0 rather than 1.
  const double value = attributes ? attributes->GetFloat64(id) : 0.0;
  return std::isfinite(value) ? value : fallback;
}

// u of the spherical and cylindrical kinds from the point's direction in the XZ plane. The
// negation is a real one: on the Y axis atan2(-0, -0) is -pi, so u is 0 there.
double AroundY(double x, double z) {
  // u goes once round the Y axis: 0 at +X, 0.25 at +Z, 0.5 at -X and 0.75 at -Z, with the jump
  // from 1 back to 0 at +X. For x = 0 and z = 1 the angle is -pi / 2, which gives -0.25 + 0.5 =
  // 0.25.
  const double h = std::sqrt(x * x + z * z);
  if (h > 0.0) {
    x /= h;
    z /= h;
  } else {
    x = 0.0;
    z = 0.0;
  }
  return std::atan2(-z, -x) / (2.0 * kPi) + 0.5;
}

// p and n are in the gizmo's frame, where the shapes reach from -1 to 1. That range maps to 0 to 1
// with v running downwards: y = 1 gives v = 0 and y = -1 gives v = 1. The linear sums are not
// clamped, so points outside the shape get values outside 0 to 1.
Vector Projected(std::int32_t kind, const Vector& current, const Vector& p, const Vector& n) {
  double x = p.x, y = p.y, z = p.z;
  switch (kind) {
    case NodeShadingAdjustUVW::kKeep:
      // The existing coordinates come back, so Project still scales, offsets and flips them.
      return current;
    case NodeShadingAdjustUVW::kPlanar:
      return {0.5 + 0.5 * x, 0.5 - 0.5 * y, 0.5, 0.0};
    case NodeShadingAdjustUVW::kSpherical: {
      const double r = std::sqrt(x * x + y * y + z * z);
      // The centre has no direction: it ends up with u = 0 and v = acos(0) / pi = 0.5.
      if (r > 0.0) {
        x /= r;
        y /= r;
        z /= r;
      } else {
        x = y = z = 0.0;
      }
      // Rounding can put a unit y a hair outside acos's domain.
      const double v = std::acos(std::clamp(y, -1.0, 1.0)) / kPi;
      return {AroundY(x, z), v, 0.5, 0.0};
    }
    case NodeShadingAdjustUVW::kCylindrical:
      return {AroundY(x, z), 0.5 - 0.5 * y, 0.5, 0.0};
    case NodeShadingAdjustUVW::kBox: {
      // The largest normal component picks the plane; a tie goes to x, then to y, so (0.7, 0.7, 0)
      // takes the z and y coordinates. The sign is dropped, which gives opposite sides the same
      // mapping.
      const double ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
      if (ax >= ay && ax >= az) return {0.5 + 0.5 * z, 0.5 - 0.5 * y, 0.5, 0.0};
      if (ay >= ax && ay >= az) return {0.5 + 0.5 * x, 0.5 - 0.5 * z, 0.5, 0.0};
      return {0.5 + 0.5 * x, 0.5 - 0.5 * y, 0.5, 0.0};
    }
    case NodeShadingAdjustUVW::kVolume:
      return {0.5 + 0.5 * x, 0.5 - 0.5 * y, 0.5 - 0.5 * z, 0.0};
    default:
      // ReadSettings does not check the projection number; one outside the enum collapses the
      // coordinates to 0, to which scale, offset and flips still apply.
      return {0.0, 0.0, 0.0, 0.0};
  }
}

}  // namespace

BaseClass* NodeShadingAdjustUVW::New() { return new (std::nothrow) NodeShadingAdjustUVW; }

bool NodeShadingAdjustUVW::RegisterTemplate() {
  auto* adjust = new (std::nothrow) AttributeTemplate(u"Adjust UVW", kClassId);
  if (!adjust) return false;
  adjust->AddInt(kSelectorId, 0, 0, 0);
  adjust->AddAnimatedInt(u"Projection", kProjectionId, kKeep, kKeep, kVolume);
  adjust->AddAnimatedInt(u"Wrap U", kWrapUId, 0, 0, 2);
  adjust->AddAnimatedInt(u"Wrap V", kWrapVId, 0, 0, 2);
  adjust->AddAnimatedBool(u"Flip U", kFlipUId, false);
  adjust->AddAnimatedBool(u"Flip V", kFlipVId, false);
  adjust->AddAnimatedFloat(u"Offset U", kOffsetUId, 0.0, -1.0, 1.0, 0.01, 0.01);
  adjust->AddAnimatedFloat(u"Offset V", kOffsetVId, 0.0, -1.0, 1.0, 0.01, 0.01);
  adjust->AddAnimatedFloat(u"Scale U", kScaleUId, 1.0, 0.0, 10000.0, 0.01, 0.01);
  adjust->AddAnimatedFloat(u"Scale V", kScaleVId, 1.0, 0.0, 10000.0, 0.01, 0.01);
  return QEL::RegisterTemplate(adjust);
}

AttributeTemplate* NodeShadingAdjustUVW::FindTemplate() { return QEL::FindTemplate(kClassId); }

NodeShadingAdjustUVW* NodeShadingAdjustUVW::Create(Document* document) {
  return static_cast<NodeShadingAdjustUVW*>(CreateObjectOfExactClass(document, kClassId));
}

std::int32_t NodeShadingAdjustUVW::GetProjection(const DataContainer* attributes) {
  return IntOf(attributes, kProjectionId);
}

NodeShadingAdjustUVW::Settings NodeShadingAdjustUVW::ReadSettings(const DataContainer* attributes) {
  Settings settings;
  settings.selector = IntOf(attributes, kSelectorId);
  settings.projection = GetProjection(attributes);
  settings.wrapU = WrapOf(attributes, kWrapUId);
  settings.wrapV = WrapOf(attributes, kWrapVId);
  settings.flipU = BoolOf(attributes, kFlipUId);
  settings.flipV = BoolOf(attributes, kFlipVId);
  settings.offsetU = FloatOf(attributes, kOffsetUId, 0.0);
  settings.offsetV = FloatOf(attributes, kOffsetVId, 0.0);
  settings.scaleU = FloatOf(attributes, kScaleUId, 1.0);
  settings.scaleV = FloatOf(attributes, kScaleVId, 1.0);
  return settings;
}

void NodeShadingAdjustUVW::Project(CustomDataSurfacePoly& mesh, const Matrix& toGizmo, const Settings& settings) {
  const SurfaceChannel* positions = mesh.GetChannel(CustomDataSurfacePoly::SlotPositions);
  const SurfaceChannel* normals = mesh.GetChannel(CustomDataSurfacePoly::SlotNormals);
  SurfaceChannel* texture = mesh.GetChannel(5);
  if (!positions || !texture) return;
  FaceArray& faces = mesh.GetFaces();
  // Faces and both corner arrays are indexed by the same f, so the shortest of them sets the
  // limit.
  const std::int32_t faceCount = std::min({faces.GetCount(), positions->corners.GetCount(), texture->corners.GetCount()});
  const bool cornerNormals = normals && normals->corners.GetCount() >= faceCount;
  // Several corners may share a texture value, which must be rewritten just once: with kKeep and a
  // scale of 2, a second pass would turn 0.3 into 0.6 and then 1.2. The first usable corner
  // decides the value for the others.
  std::vector<std::uint8_t> done(static_cast<std::size_t>(texture->values.GetCount()), 0);
  for (std::int32_t f = 0; f < faceCount; ++f) {
    MeshFace& face = faces[f];
    // Faces of other groups keep their wrap modes, but a texture value they share with a matched
    // face changes for both.
    if (!NodeShadingAssign::MatchesSelector(settings.selector, face.shadingGroup)) continue;
    face.wrapU = settings.wrapU;
    face.wrapV = settings.wrapV;
    for (std::int32_t c = 0; c < 4; ++c) {
      const std::int32_t t = texture->corners[f][c];
      const std::int32_t at = positions->corners[f][c];
      // Corners outside their channels, as a damaged file may hold, are passed over.
      if (t < 0 || t >= texture->values.GetCount() || done[t]) continue;
      if (at < 0 || at >= positions->values.GetCount()) continue;
      // Marked after the position check, so that a corner with a bad position leaves the value
      // open to a later corner with a good one.
      done[t] = 1;
      Vector n;
      // A corner normal is used when its channel covers the faces counted above and the index is
      // in range; otherwise the mesh supplies a normal for the vertex.
      const std::int32_t normalAt = cornerNormals ? normals->corners[f][c] : -1;
      if (cornerNormals && normalAt >= 0 && normalAt < normals->values.GetCount()) {
        n = normals->values[normalAt];
      } else {
        n = mesh.GetVertexNormal(at);
      }
      Vector p, gn;
      Matrix::TransformVector(p, toGizmo, positions->values[at]);
      Matrix::TransformVector(gn, toGizmo, n);
      Vector uvw = Projected(settings.projection, texture->values[t], p, gn);
      // The flip comes last and mirrors about 0.5: u = 0.25 with scale 2 and offset 0.1 becomes
      // 0.6, then 0.4 when flipped.
      uvw.x = uvw.x * settings.scaleU + settings.offsetU;
      uvw.y = uvw.y * settings.scaleV + settings.offsetV;
      if (settings.flipU) uvw.x = 1.0 - uvw.x;
      if (settings.flipV) uvw.y = 1.0 - uvw.y;
      texture->values[t] = uvw;
    }
  }
}

String NodeShadingAdjustUVW::GetClassName() const { return u"NodeShadingAdjustUVW"; }
std::int32_t NodeShadingAdjustUVW::GetClassId() const { return kClassId; }
std::int32_t NodeShadingAdjustUVW::GetClassIdMask() const { return ClassIdMask::Exact; }
std::int32_t NodeShadingAdjustUVW::GetClassLevel() const { return ClassLevel::Third; }
std::int32_t NodeShadingAdjustUVW::GetIconId() const { return kIconId; }

bool NodeShadingAdjustUVW::Init() {
  return InitModifier(kClassId, u"Adjust UVW");
}

bool NodeShadingAdjustUVW::Pick(ControlView3D*, PickResult*, PickRequest*) { return false; }

void NodeShadingAdjustUVW::DeformSurface(Node* owner, CustomData*& geometry) {
  ModifierEvent event(u"Shading Adjust", owner);
  NodeModifier::DeformSurface(owner, geometry);
}

void NodeShadingAdjustUVW::DeformSurfacePoints(Node*, CustomData*& geometry) {
  if (!geometry || geometry->GetClassId() != CustomDataSurfacePoly::kClassId) return;
  // The tag's matrix is relative to its owner, as Draw shows by combining it with the owner's, so
  // its inverse alone takes the owner's mesh points into the gizmo's frame.
  Project(*static_cast<CustomDataSurfacePoly*>(geometry), GetWorldMatrixInverse(), ReadSettings(GetLevel3Attributes()));
}

Dialog* NodeShadingAdjustUVW::BuildDialog(Window* window, Control* parent) {
  auto* dialog = new (std::nothrow) Dialog(window);
  if (!dialog) return nullptr;
  AddXFormPanel(*dialog, parent, kGizmoRows);
  dialog->SetData(GetLevel3Attributes(), FindTemplate(), kClassId);
  Control* group = dialog->AddGroup(parent, kPanelGroupId, Dialog::kGroupOuter, &collapsed);
  dialog->AddCombo(group, kSelectorId);
  dialog->AddCombo(group, kProjectionId);
  dialog->AddSeparator(group, kSeparatorId);
  dialog->AddCheckBox(group, kFlipUId);
  dialog->AddCheckBox(group, kFlipVId);
  dialog->AddCombo(group, kWrapUId);
  dialog->AddCombo(group, kWrapVId);
  for (std::int32_t id : {kOffsetUId, kOffsetVId, kScaleUId, kScaleVId})
    dialog->AddEdit(group, id, Dialog::kEditNumeric, 0, true, false);
  return dialog;
}

bool NodeShadingAdjustUVW::GetListColumns(Control* control) {
  // The selector combo is filled here from the tag's parent and its stored selector; other
  // controls, and null, go to the base class.
  if (!control || control->GetAttributeId() != kSelectorId) return NodeModifier::GetListColumns(control);
  NodeShadingAssign::FillSelectorCombo(control, GetParent(), IntOf(GetLevel3Attributes(), kSelectorId));
  return false;
}

}  // namespace QEL
