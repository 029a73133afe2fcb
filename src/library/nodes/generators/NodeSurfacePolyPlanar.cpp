/*
 * Caps each linked profile curve with flat surfaces where it lies, one built for the curve's mean
 * normal and one for its opposite. BuildGeometry takes the links in turn, copies the fragments of
 * a curve into two matching contour lists, has both lists capped and appends the caps to one
 * result mesh. A single mesh budget runs through the whole loop, and exceeding it discards
 * everything built up to then. Init prepares the caps attributes, and the template registered here
 * holds the flip switch that the build reads.
 */
#include "library/nodes/generators/NodeSurfacePolyPlanar.h"

#include <new>

#include "library/data/AttributeTemplate.h"
#include "library/data/AttributeTemplateRegistry.h"
#include "library/data/DataContainer.h"
#include "library/geometry/Contour.h"
#include "library/geometry/CurveFragment.h"
#include "library/geometry/CustomDataCurve.h"
#include "library/geometry/CustomDataSurfacePoly.h"
#include "library/geometry/MeshBudget.h"
#include "library/gui/Dialog.h"
#include "library/nodes/generators/GeneratorEvent.h"
#include "library/nodes/generators/SweepSources.h"

namespace QEL {

namespace {

std::uint8_t collapsedGroup = 0;

}  // namespace

NodeSurfacePolyPlanar* NodeSurfacePolyPlanar::Create(Document* document) {
  return static_cast<NodeSurfacePolyPlanar*>(CreateOfClass(document, kClassId));
}

BaseClass* NodeSurfacePolyPlanar::New() { return new (std::nothrow) NodeSurfacePolyPlanar; }

bool NodeSurfacePolyPlanar::RegisterTemplate() {
  auto* planar = new (std::nothrow) AttributeTemplate(u"Planar", kClassId);
  if (!planar) return false;
  planar->AddAnimatedBool(u"Flip Normals", kFlipNormalsId, false);
  // The qualifier is needed because inside the class the plain name finds the member without
  // parameters, which hides the namespace function.
  QEL::RegisterTemplate(planar);
  return true;
}

AttributeTemplate* NodeSurfacePolyPlanar::FindTemplate() { return QEL::FindTemplate(kClassId); }

String NodeSurfacePolyPlanar::GetClassName() const { return u"NodeSurfacePolyPlanar"; }
std::int32_t NodeSurfacePolyPlanar::GetClassId() const { return kClassId; }
std::int32_t NodeSurfacePolyPlanar::GetIconId() const { return kIconId; }

bool NodeSurfacePolyPlanar::Init() {
  if (!InitSweep(kClassId, u"Planar", {u"Cap Surface - Start", u"Cap Surface - End"})) return false;
  // Comes after InitSweep has succeeded, so a failed setup returns before the caps attributes are
  // touched.
  GetCapsAttributes()->SetInt32(kCapsEndTypeId, 0);
  return true;
}

void NodeSurfacePolyPlanar::OnDependencyChanged(std::int32_t changeFlags) {
  NodeSurfaceGenerator::OnDependencyChanged(SweepSources::WidenChangeFlags(changeFlags));
}

SourceDefinitionList* NodeSurfacePolyPlanar::GetSourceDefinitions() {
  return NewSourceDefinitions({{SourceDefinition::kCurveNode, u"Profile Curve", SweepSources::kProfileId, 0}});
}

Dialog* NodeSurfacePolyPlanar::BuildDialog(Window* window, Control* parent) {
  Dialog* dialog = NewPanel(window, parent);
  if (!dialog) return nullptr;
  AddSourcePanel(*dialog, parent);
  AddGeneratorPanel(*dialog, parent);
  BuildCapsPanel(*dialog, parent);
  return dialog;
}

void NodeSurfacePolyPlanar::AddGeneratorPanel(Dialog& dialog, Control* parent) {
  Control* group = AddGeneratorGroup(dialog, parent, kClassId, &collapsedGroup);
  dialog.AddCheckBox(dialog.AddSection(group, kSectionId, nullptr), kFlipNormalsId);
}

CustomData* NodeSurfacePolyPlanar::BuildGeometry(bool) {
  GeneratorEvent event(u"Surface Poly Planar", GetName());
  auto* result = new (std::nothrow) CustomDataSurfacePoly;
  if (!result) return nullptr;
  const bool flip = ReadValues(kClassId).GetBool(kFlipNormalsId);
  const std::int32_t links = GetSourceEntryCount(SweepSources::kProfileId);
  MeshBudget budget;
  // The budget is tested before each link, so no further curve is read once it is spent. A link
  // that cannot be read is skipped and the others still build.
  for (std::int32_t i = 0; i < links && !budget.IsExceeded(); ++i) {
    SweepCurve linked;
    if (!SweepSources::ReadCurve(*this, SweepSources::kProfileId, i, false, linked)) continue;
    const Vector n = linked.meanNormal;
    const Vector back{-n.x, -n.y, -n.z, n.w};
    ContourList start;
    ContourList end;
    const CurveFragmentList& fragments = linked.curve->GetFragments();
    // A null or unusable fragment still adds an empty contour to both lists, so contour f belongs
    // to fragment f in each.
    for (std::int32_t f = 0; f < fragments.GetCount(); ++f) {
      Contour startContour;
      Contour endContour;
      startContour.SetClosed(true);
      endContour.SetClosed(true);
      const CurveFragment* fragment = fragments[f];
      if (fragment && SweepSources::IsUsable(*fragment)) {
        // A closed fragment leaves out its last sample because the contour closes itself: 5
        // samples give 4 points. An open fragment keeps all of its samples.
        const std::int32_t count = fragment->samples.GetCount() - (fragment->closed ? 1 : 0);
        for (std::int32_t s = 0; s < count; ++s) {
          const Vector p = SweepSources::Transformed(linked.placement, fragment->samples[s].position);
          startContour.AddPoint(p, n);
          endContour.AddPoint(p, back);
        }
      }
      start.AddContour(startContour);
      end.AddContour(endContour);
    }
    auto* part = new (std::nothrow) CustomDataSurfacePoly;
    if (!part) continue;
    // Both lists hold the same points, so the end cap needs the opposite flip as well as the
    // opposite normals. Groups 1 and 2 keep the caps apart, and a null cap is left out.
    for (CustomDataSurfacePoly* cap : {BuildCaps(start, true, false, flip, false, false, 1, &budget),
                                       BuildCaps(end, false, true, !flip, false, false, 2, &budget)})
      if (cap) part->AppendMesh(cap, true);
    result->AppendMesh(part, true);
  }
  // An exceeded budget gives up the whole mesh, including links that were already finished, so no
  // partial surface is returned.
  if (budget.IsExceeded()) {
    delete result;
    return budget.Refuse(u"Surface Poly Planar", GetName());
  }
  FinishMesh(*result, false);
  return result;
}

}  // namespace QEL
