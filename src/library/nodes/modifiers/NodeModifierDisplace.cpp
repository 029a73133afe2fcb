/*
 * Turns the colour of a linked texture into vertex offsets on a poly mesh. DeformSurface filters
 * the geometry and times the work, then DeformSurfacePoints clones the mesh, reads the attributes
 * once into a snapshot and runs Displace between the texture's PrepareSampling and EndSampling.
 * Displace works in two passes: the first adds up one colour per face corner in a sum for its
 * vertex, the second averages, limits and moves. The first pass has to be complete before any
 * vertex moves, because object and world space sampling read the same positions that the second
 * pass overwrites.
 */
#include "library/nodes/modifiers/NodeModifierDisplace.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "library/core/ClassIds.h"
#include "library/data/AttributeTemplate.h"
#include "library/data/AttributeTemplateRegistry.h"
#include "library/data/ClassRegistry.h"
#include "library/data/DataContainer.h"
#include "library/data/Link.h"
#include "library/geometry/CustomDataSurfacePoly.h"
#include "library/gui/Dialog.h"
#include "library/nodes/generators/GeneratorValues.h"
#include "library/nodes/modifiers/ModifierEvent.h"
#include "library/shading/Texture.h"

namespace QEL {

namespace {

// Handed to AddGroup by address, so it needs static storage; the dialogs of this modifier share
// the one flag.
std::uint8_t collapsed = 0;

struct DisplaceSnapshot : ModifierSnapshot {
  NodeModifierDisplace::Settings settings;
};

// The maximum is applied last and wins when the thresholds cross: value 0.2 with minimum 0.8 and
// maximum 0.5 gives 0.5.
double Limited(double value, double minimum, double maximum) { return std::min(std::max(value, minimum), maximum); }

// Within 1e-5 of 1.0 a coordinate samples just inside the texture rather than across its edge.
double InsideEdge(double t) { return std::fabs(t - 1.0) < 1e-5 ? 0.9999 : t; }

}  // namespace

void NodeModifierDisplace::Displace(CustomDataSurfacePoly& mesh, const Settings& settings) {
  SurfaceChannel* positions = mesh.GetChannel(CustomDataSurfacePoly::SlotPositions);
  const SurfaceChannel* mapping = mesh.GetChannel(CustomDataSurfacePoly::SlotMapping0);
  if (!positions || !mapping) return;
  const std::int32_t count = positions->values.GetCount();
  struct Sum {
    double red = 0.0, green = 0.0, blue = 0.0;
    std::int32_t samples = 0;
  };
  // One sum per vertex. Corners with different texture coordinates, as along a seam, meet in the
  // same sum, so the vertex gets a single offset and the surface does not tear open there.
  std::vector<Sum> sums(static_cast<std::size_t>(count));
  // The smaller count keeps f valid in both corner arrays when the mapping covers fewer faces than
  // the positions, or more.
  const std::int32_t faces = std::min(mapping->corners.GetCount(), positions->corners.GetCount());
  for (std::int32_t f = 0; f < faces; ++f) {
    const CornerQuad& corners = positions->corners[f];
    const CornerQuad& coordinates = mapping->corners[f];
    for (std::int32_t k = 0; k < corners.CornerCount(); ++k) {
      // Corner k has two separate indices: this one picks the position and the sum, coordinates[k]
      // picks the texture coordinate. They may differ, so they must not be swapped.
      const std::int32_t i = corners[k];
      Vector s;
      if (settings.coordinates == kObjectSpace) {
        s = positions->values[i];
      } else if (settings.coordinates == kWorldSpace) {
        Matrix::TransformVector(s, settings.world, positions->values[i]);
      } else {
        s = mapping->values[coordinates[k]];
      }
      // Black is a colour like any other here, not a sign to skip the vertex. With no texture,
      // minimum 0, center 0.5 and strength 0.1, every vertex still moves by (0 - 0.5) * 0.1 =
      // -0.05 along its normal or chosen axis.
      Color color{0.0, 0.0, 0.0, 1.0};
      if (settings.texture) color = settings.texture->Sample3D(InsideEdge(s.x), InsideEdge(s.y), s.z, true);
      Sum& sum = sums[i];
      sum.red += color.red;
      sum.green += color.green;
      sum.blue += color.blue;
      ++sum.samples;
    }
  }
  // The normals the mesh came with, each summed as GetVertexNormal sums it.
  MeshArray<Vector> normals;
  // Fetched in one go before the loop below starts writing positions, and only for the one
  // direction that reads normals.
  if (settings.direction == kAlongNormal) mesh.GetVertexNormals(normals);
  // False when the array does not match the vertices one to one; each normal is then asked for by
  // itself, so normals[i] is never read past its end.
  const bool haveNormals = normals.GetCount() == count;
  const double S = settings.strength;
  const double C = settings.center;
  for (std::int32_t i = 0; i < count; ++i) {
    const Sum& sum = sums[i];
    const double n = sum.samples;
    // A vertex that no face uses has no samples; the test avoids dividing by zero and gives 0,
    // which the thresholds can still raise to the minimum. The limits act on the average, not on
    // the single samples.
    const double r = Limited(sum.samples ? sum.red / n : 0.0, settings.minimum, settings.maximum);
    const double g = Limited(sum.samples ? sum.green / n : 0.0, settings.minimum, settings.maximum);
    const double b = Limited(sum.samples ? sum.blue / n : 0.0, settings.minimum, settings.maximum);
    // Brightness is the plain mean of the three channels, and Center is the brightness that causes
    // no movement. White (1, 1, 1) with center 0.5 gives about 0.5, which at strength 0.1 is an
    // offset of 0.05; black gives -0.05.
    const double a = (r + g + b) * 0.3333333 - C;
    Vector& p = positions->values[i];
    switch (settings.direction) {
      case kAlongNormal: {
        const Vector n = haveNormals ? normals[i] : mesh.GetVertexNormal(i);
        p.x += a * S * n.x;
        p.y += a * S * n.y;
        p.z += a * S * n.z;
        break;
      }
      case kAlongX:
        p.x += a * S;
        break;
      case kAlongY:
        p.y += a * S;
        break;
      case kAlongZ:
        p.z += a * S;
        break;
      // Each channel drives its own axis and is centred separately: colour (1, 0.5, 0) with center
      // 0.5 and strength 2 moves the vertex by (1, 0, -1).
      case kColorVector:
        p.x += S * (r - C);
        p.y += S * (g - C);
        p.z += S * (b - C);
        break;
      // A direction outside the five items leaves the vertex where it is.
      default:
        break;
    }
  }
}

NodeModifierDisplace* NodeModifierDisplace::Create(Document* document) {
  return static_cast<NodeModifierDisplace*>(CreateObjectOfExactClass(document, kClassId));
}

BaseClass* NodeModifierDisplace::NewObject() { return new (std::nothrow) NodeModifierDisplace; }

bool NodeModifierDisplace::BuildAttributeTemplate() {
  auto* displace = new (std::nothrow) AttributeTemplate(u"Displace", kClassId);
  if (!displace) return false;
  displace->AddAnimatedInt(u"Coordinates", kCoordinatesId, kTextureCoordinates, 0, 2, 0.1, 1.0);
  displace->AddAnimatedInt(u"Direction", kDirectionId, kAlongNormal, 0, 4, 0.1, 1.0);
  // The range reaches below zero, so a negative strength pushes bright areas inwards where a
  // positive one pushes them out.
  displace->AddAnimatedFloat(u"Strength", kStrengthId, 0.1, -10000.0, 10000.0, 0.01, 0.01);
  displace->AddAnimatedFloat(u"Center", kCenterId, 0.5, 0.0, 1.0, 0.01, 0.01);
  displace->AddAnimatedFloat(u"Minimum Threshold", kMinimumThresholdId, 0.0, 0.0, 1.0, 0.01, 0.01);
  displace->AddAnimatedFloat(u"Maximum Threshold", kMaximumThresholdId, 1.0, 0.0, 1.0, 0.01, 0.01);
  return QEL::RegisterTemplate(displace);
}

AttributeTemplate* NodeModifierDisplace::FindTemplate() { return QEL::FindTemplate(kClassId); }

Link* NodeModifierDisplace::GetTextureLink() const {
  const DataContainer* group = GetLevel3Attributes();
  return group ? group->GetLink(kTextureId) : nullptr;
}

Texture* NodeModifierDisplace::GetTexture() const {
  const Link* link = GetTextureLink();
  return link ? Texture::FromObject(link->GetTarget(GetDocument())) : nullptr;
}

String NodeModifierDisplace::GetClassName() const { return u"NodeModifierDisplace"; }
std::int32_t NodeModifierDisplace::GetClassId() const { return kClassId; }
std::int32_t NodeModifierDisplace::GetClassIdMask() const { return ClassIdMask::Exact; }
std::int32_t NodeModifierDisplace::GetClassLevel() const { return ClassLevel::Third; }
std::int32_t NodeModifierDisplace::GetIconId() const { return kIconId; }

// InitModifier comes first because SetLink writes into the level 3 attributes, which must exist by
// then. A link that cannot be made or stored fails the whole Init.
bool NodeModifierDisplace::Init() {
  if (!InitModifier(kClassId, u"Displace")) return false;
  Link* link = LinkTexture::CreateForObject(GetObjectId());
  return link && GetLevel3Attributes()->SetLink(kTextureId, link);
}

Dialog* NodeModifierDisplace::BuildDialog(Window* window, Control* parent) {
  auto* dialog = new (std::nothrow) Dialog(window);
  if (!dialog) return nullptr;
  AddXFormPanel(*dialog, parent, 15);
  dialog->SetData(GetLevel3Attributes(), FindTemplate(), kClassId);
  Control* group = dialog->AddGroup(parent, kGroupCaptionId, Dialog::kGroupOuter, &collapsed);
  dialog->AddLink(group, kTextureId, 0, true);
  dialog->AddCombo(group, kCoordinatesId);
  dialog->AddCombo(group, kDirectionId);
  for (std::int32_t id : {kStrengthId, kCenterId, kMinimumThresholdId, kMaximumThresholdId})
    dialog->AddEdit(group, id, Dialog::kEditNumeric, 0, true, false);
  return dialog;
}

ModifierSnapshot* NodeModifierDisplace::CreateSnapshot(Node* owner) {
  auto* snapshot = new (std::nothrow) DisplaceSnapshot;
  if (!snapshot) return nullptr;
  const GeneratorValues values(GetLevel3Attributes(), kClassId);
  Settings& settings = snapshot->settings;
  settings.coordinates = values.GetInt(kCoordinatesId);
  settings.direction = values.GetInt(kDirectionId);
  // Without an owner the matrix is the identity, so world space sampling gives the same result as
  // object space.
  settings.world = owner ? owner->GetWorldMatrix() : Matrix::Identity();
  settings.texture = GetTexture();
  settings.strength = values.GetFloat(kStrengthId);
  settings.center = values.GetFloat(kCenterId);
  settings.minimum = values.GetFloat(kMinimumThresholdId);
  settings.maximum = values.GetFloat(kMaximumThresholdId);
  return snapshot;
}

// The kind is tested before the event is opened, so geometry that is passed over leaves no timing
// entry.
void NodeModifierDisplace::DeformSurface(Node* owner, CustomData*& geometry) {
  if (!geometry || geometry->GetClassId() != ClassId::CustomDataSurfacePoly) return;
  ModifierEvent event(u"Modifier Displace", owner);
  DeformSurfacePoints(owner, geometry);
}

void NodeModifierDisplace::DeformSurfacePoints(Node* owner, CustomData*& geometry) {
  if (!geometry || geometry->GetClassId() != ClassId::CustomDataSurfacePoly) return;
  // All work happens on the clone; when cloning fails, the slot keeps the incoming mesh untouched.
  auto* mesh = static_cast<CustomDataSurfacePoly*>(geometry->Clone());
  if (!mesh) return;
  ModifierSnapshot* snapshot = CreateSnapshot(owner);
  // The cast also yields null for a null snapshot. The displacement is then skipped, but the clone
  // still gets new normals and replaces the mesh.
  if (auto* displace = dynamic_cast<DisplaceSnapshot*>(snapshot)) {
    Texture* texture = displace->settings.texture;
    if (texture) texture->PrepareSampling();
    Displace(*mesh, displace->settings);
    if (texture) texture->EndSampling();
  }
  FreeSnapshot(owner, snapshot);
  // Has to follow Displace, since the normals copied with the mesh describe the surface before it
  // moved.
  mesh->ComputeNormals(GetSmoothingAngle());
  // The slot owns its mesh: the old one is deleted only once the clone is finished, and the
  // reference then hands the clone to the caller.
  delete geometry;
  geometry = mesh;
}

}  // namespace QEL
