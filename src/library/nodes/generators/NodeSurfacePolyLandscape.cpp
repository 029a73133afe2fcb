/*
 * Raises a flat grid into terrain by writing a height into every vertex. BuildGeometry makes the
 * grid, then samples either the linked texture or, without one, fractal noise at each vertex's
 * texture coordinates, scales the result by the height and finishes the mesh last, once the points
 * are final. Init creates the texture link and the noise settings that the build reads, and
 * OnDependencyChanged turns a texture change into a geometry rebuild.
 */
#include "library/nodes/generators/NodeSurfacePolyLandscape.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

#include "library/core/ClassIds.h"
#include "library/core/Color.h"
#include "library/data/AttributeTemplate.h"
#include "library/data/AttributeTemplateRegistry.h"
#include "library/data/DataContainer.h"
#include "library/data/Link.h"
#include "library/data/Noise.h"
#include "library/geometry/CustomDataSurfacePoly.h"
#include "library/gui/Dialog.h"
#include "library/nodes/generators/GeneratorEvent.h"
#include "library/nodes/generators/NodeSurfacePolyPlane.h"
#include "library/shading/Texture.h"

namespace QEL {

namespace {

// One byte for each foldable part of the panel. They are static because their addresses are handed
// to the dialog, and so all landscape panels share them.
std::uint8_t collapsed = 0;
std::uint8_t textureCollapsed = 0;
std::uint8_t noiseCollapsed = 0;

// The template's range of "Noise Roughness": each octave is one more pass per vertex.
constexpr double kFewestOctaves = 2.0;
constexpr double kMostOctaves = 16.0;

}  // namespace

NodeSurfacePolyLandscape* NodeSurfacePolyLandscape::Create(Document* document) {
  return static_cast<NodeSurfacePolyLandscape*>(CreateOfClass(document, kClassId));
}

BaseClass* NodeSurfacePolyLandscape::New() { return new (std::nothrow) NodeSurfacePolyLandscape; }

bool NodeSurfacePolyLandscape::RegisterTemplate() {
  auto* landscape = new (std::nothrow) AttributeTemplate(u"Landscape", kClassId);
  if (!landscape) return false;
  landscape->AddAnimatedFloat(u"Width", kWidthId, 4.0, -10000.0, 10000.0, 0.01, 0.01);
  landscape->AddAnimatedFloat(u"Depth", kDepthId, 4.0, -10000.0, 10000.0, 0.01, 0.01);
  landscape->AddAnimatedFloat(u"Height", kHeightId, 1.0, -10000.0, 10000.0, 0.01, 0.01);
  landscape->AddAnimatedInt(u"Width Segments", kWidthSegmentsId, 64, 16, 512);
  landscape->AddAnimatedInt(u"Depth Segments", kDepthSegmentsId, 64, 16, 512);
  landscape->AddAnimatedBool(u"Origin Center", kOriginCenterId, true);
  landscape->AddAnimatedFloat(u"Noise Scale", kNoiseScaleId, 4.0, 0.1, 100.0, 0.1, 0.1);
  landscape->AddAnimatedFloat(u"Noise Roughness", kNoiseRoughnessId, 8.0, 2.0, 16.0, 1.0, 1.0);
  landscape->AddAnimatedFloat(u"Noise Lower Limit", kNoiseLowerLimitId, 0.0, 0.0, 1.0, 0.01, 0.01);
  landscape->AddAnimatedFloat(u"Noise Upper Limit", kNoiseUpperLimitId, 1.0, 0.0, 1.0, 0.01, 0.01);
  QEL::RegisterTemplate(landscape);
  return true;
}

AttributeTemplate* NodeSurfacePolyLandscape::FindTemplate() { return QEL::FindTemplate(kClassId); }

String NodeSurfacePolyLandscape::GetClassName() const { return u"NodeSurfacePolyLandscape"; }
std::int32_t NodeSurfacePolyLandscape::GetClassId() const { return kClassId; }
std::int32_t NodeSurfacePolyLandscape::GetIconId() const { return kIconId; }

bool NodeSurfacePolyLandscape::Init() {
  if (!NodeSurfacePoly::Init()) return false;
  if (!AddClassGroup(ClassLevel::Fourth, kClassId, u"Landscape")) return false;
  // Fetched after AddClassGroup, which sets up the fourth level that the link and the noise
  // settings are stored in.
  DataContainer* own = GetLevel4Attributes();
  if (!own) return false;
  // Each store takes its value and deletes it when it cannot keep it.
  Link* texture = LinkTexture::CreateForObject(GetObjectId());
  if (!texture || !own->SetLink(kTextureLinkId, texture)) return false;
  AttributeTemplate* noise = Noise::FindTemplate();
  DataContainer* settings = noise ? noise->CreateContainer() : nullptr;
  if (!settings || !own->SetContainer(kNoiseId, settings)) return false;
  AddShadingGroup(1, u"Main Surface");
  return true;
}

Dialog* NodeSurfacePolyLandscape::BuildDialog(Window* window, Control* parent) {
  Dialog* dialog = NewPanel(window, parent);
  if (dialog) AddGeneratorPanel(*dialog, parent);
  return dialog;
}

void NodeSurfacePolyLandscape::AddGeneratorPanel(Dialog& dialog, Control* parent) {
  Control* group = AddGeneratorGroup(dialog, parent, kClassId, &collapsed);
  AddEdits(dialog, group, {kWidthId, kDepthId, kHeightId});
  dialog.AddSeparator(group, kSeparatorIds[0]);
  AddEdits(dialog, group, {kWidthSegmentsId, kDepthSegmentsId});
  dialog.AddSeparator(group, kSeparatorIds[1]);
  dialog.AddCheckBox(group, kOriginCenterId);
  dialog.AddLink(dialog.AddSection(group, kSweepSectionId, &textureCollapsed), kTextureLinkId, 0, true);
  AddEdits(dialog, dialog.AddSection(group, kSecondSectionId, &noiseCollapsed),
           {kNoiseScaleId, kNoiseRoughnessId, kNoiseUpperLimitId, kNoiseLowerLimitId});
}

HandleList* NodeSurfacePolyLandscape::GetHandles(ControlView3D*) {
  return NewHandles({{kWidthId, 0.0}, {kDepthId, 0.0}, {kHeightId, 0.0}, {kOriginCenterId, 0.0}},
                    {{u"Width and Depth", kWidthId, 0, false, -kHandleLimit, kHandleLimit, 1},
                     {u"", kDepthId, 0, false, -kHandleLimit, kHandleLimit, 2},
                     {u"Height", kHeightId, 1, true, -kHandleLimit, kHandleLimit, 2}});
}

CustomDataSurfacePoly* NodeSurfacePolyLandscape::BuildGrid(double width, double depth, std::int32_t nx,
                                                           std::int32_t nz, bool flip, bool originCenter) {
  // The plane's grid, vertex for vertex and face for face.
  return NodeSurfacePolyPlane::BuildPlaneGrid(width, depth, nx, nz, flip, originCenter);
}

void NodeSurfacePolyLandscape::OnDependencyChanged(std::int32_t changeFlags) {
  // The heights are baked into the vertices, so a changed texture shows only after a new build.
  // The flags are added before the base class sees them, and those already set are kept.
  if (changeFlags & Texture::kChangeFlag) changeFlags |= kChangeGeometry | kChangeRebuild;
  NodeSurfacePoly::OnDependencyChanged(changeFlags);
}

CustomData* NodeSurfacePolyLandscape::BuildGeometry(bool) {
  GeneratorEvent event(u"Surface Poly Landscape", GetName());
  const GeneratorValues values = ReadValues(kClassId);
  const DataContainer* own = GetLevel4Attributes();
  const Link* link = own ? own->GetLink(kTextureLinkId) : nullptr;
  // Decides the source of the heights for the whole build: null, as when no link is stored, means
  // noise.
  Texture* texture = link ? Texture::FromObject(link->GetTarget(GetDocument())) : nullptr;

  const double width = values.GetFloat(kWidthId);
  const double depth = values.GetFloat(kDepthId);
  const double height = values.GetFloat(kHeightId);
  // The flip is set when exactly one size is negative, since mirroring one axis reverses the
  // winding and mirroring both restores it: -4 by 4 flips, -4 by -4 does not.
  CustomDataSurfacePoly* mesh =
      BuildGrid(width, depth, values.GetCount(kWidthSegmentsId), values.GetCount(kDepthSegmentsId),
                (width < 0) != (depth < 0), values.GetBool(kOriginCenterId));
  if (!mesh) return nullptr;
  SetShadingGroup(*mesh, 1);

  const DataContainer* settings = own ? own->GetContainer(kNoiseId) : nullptr;
  std::unique_ptr<NoiseParameters> noise;
  if (!texture) {
    // Takes the place of missing settings, so CreateParameters has a container to read in either
    // case.
    const DataContainer empty(u"", -1);
    noise.reset(Noise::CreateParameters(settings ? *settings : empty));
    if (!noise) {
      // The mesh is a raw pointer until it is returned, so this exit has to free it.
      delete mesh;
      return nullptr;
    }
    // These three replace whatever the stored noise settings hold; the landscape's own attributes
    // decide them.
    noise->amplitude = kNoiseAmplitude;
    noise->frequency = values.GetFloat(kNoiseScaleId);
    // Cut to a whole number and limited while still a double, so a huge value cannot overflow the
    // integer conversion: 8.7 gives 8, 1.5 gives 2 and 40 gives 16.
    noise->depth = static_cast<std::int32_t>(
        std::clamp(std::trunc(values.GetFloat(kNoiseRoughnessId)), kFewestOctaves, kMostOctaves));
  }
  const double lower = values.GetFloat(kNoiseLowerLimitId);
  const double upper = values.GetFloat(kNoiseUpperLimitId);

  // The loop uses one index for both channels, so it depends on the grid having a texture
  // coordinate for each vertex, in the same order.
  SurfaceChannel& positions = *mesh->GetChannel(0);
  const SurfaceChannel& coordinates = *mesh->GetChannel(5);
  // Pairs with EndSampling after the loop; an early return added between them would have to call
  // it too.
  if (texture) texture->PrepareSampling();
  for (std::int32_t i = 0; i < positions.values.GetCount(); ++i) {
    const double s = coordinates.values[i].x;
    const double t = coordinates.values[i].y;
    double h;
    if (texture) {
      const Color c = texture->SamplePlain3D(s, t, 0.5);
      // Texture heights skip the lower and upper limits, which apply to noise alone.
      h = (c.red + c.green + c.blue) * kChannelWeight;
    } else {
      h = Noise::Fractal2D(*noise, 0.0, s, t);
      // The upper limit is applied last and wins when the two are crossed: with lower 0.8 and
      // upper 0.3, a noise value of 0.5 becomes 0.8, then 0.3, and the terrain is level.
      if (h < lower) h = lower;
      if (h > upper) h = upper;
    }
    // Replaces the grid's y instead of adding to it. The height scales after the limits, and a
    // negative one turns hills into hollows: 0.5 with height -2 gives -1.
    positions.values[i].y = h * height;
  }
  if (texture) texture->EndSampling();
  FinishMesh(*mesh, false);
  return mesh;
}

}  // namespace QEL
