/*
 * Builds a pyramid from four separate triangular sides and an optional rectangular base.
 * BuildGeometry reads the attributes and derives one flip value for the whole shape. BuildPyramid
 * places the parts and gives each its own group, and BuildPyramidSide fills one side with rows of
 * points from the apex down to the base edge. The parts share no points while they are put
 * together; they only meet at equal positions, and the Weld Seams value goes to FinishMesh at the
 * end.
 */
#include "library/nodes/generators/NodeSurfacePolyPyramid.h"

#include <new>

#include "library/core/Vector.h"
#include "library/data/AttributeTemplate.h"
#include "library/data/AttributeTemplateRegistry.h"
#include "library/geometry/CustomDataSurfacePoly.h"
#include "library/gui/Dialog.h"
#include "library/nodes/generators/GeneratorEvent.h"
#include "library/nodes/generators/GeneratorMesh.h"

namespace QEL {

namespace {

std::uint8_t collapsed = 0;

}  // namespace

NodeSurfacePolyPyramid* NodeSurfacePolyPyramid::Create(Document* document) {
  return static_cast<NodeSurfacePolyPyramid*>(CreateOfClass(document, kClassId));
}

BaseClass* NodeSurfacePolyPyramid::New() { return new (std::nothrow) NodeSurfacePolyPyramid; }

bool NodeSurfacePolyPyramid::RegisterTemplate() {
  auto* pyramid = new (std::nothrow) AttributeTemplate(u"Pyramid", kClassId);
  if (!pyramid) return false;
  pyramid->AddAnimatedFloat(u"Width", kWidthId, 2.0, -10000.0, 10000.0, 0.01, 0.01);
  pyramid->AddAnimatedFloat(u"Depth", kDepthId, 2.0, -10000.0, 10000.0, 0.01, 0.01);
  pyramid->AddAnimatedFloat(u"Height", kHeightId, 2.0, -10000.0, 10000.0, 0.01, 0.01);
  pyramid->AddAnimatedInt(u"Width Segments", kWidthSegmentsId, 1, 1, 100);
  pyramid->AddAnimatedInt(u"Depth Segments", kDepthSegmentsId, 1, 1, 100);
  pyramid->AddAnimatedInt(u"Height Segments", kHeightSegmentsId, 1, 1, 100);
  pyramid->AddAnimatedBool(u"Cap", kCapId, true);
  pyramid->AddAnimatedBool(u"Weld Seams", kWeldSeamsId, true);
  pyramid->AddAnimatedBool(u"Origin Center", kOriginCenterId, true);
  QEL::RegisterTemplate(pyramid);
  return true;
}

AttributeTemplate* NodeSurfacePolyPyramid::FindTemplate() { return QEL::FindTemplate(kClassId); }

String NodeSurfacePolyPyramid::GetClassName() const { return u"NodeSurfacePolyPyramid"; }
std::int32_t NodeSurfacePolyPyramid::GetClassId() const { return kClassId; }
std::int32_t NodeSurfacePolyPyramid::GetIconId() const { return kIconId; }

bool NodeSurfacePolyPyramid::Init() {
  // The names stand in the order of groups 1 to 5 that BuildPyramid gives its parts, so a change
  // to one order needs the same change in the other.
  return InitGenerator(kClassId, u"Pyramid",
                       {u"Side A Surface", u"Side B Surface", u"Side C Surface", u"Side D Surface",
                        u"Bottom Surface"});
}

Dialog* NodeSurfacePolyPyramid::BuildDialog(Window* window, Control* parent) {
  Dialog* dialog = NewPanel(window, parent);
  if (dialog) AddGeneratorPanel(*dialog, parent);
  return dialog;
}

void NodeSurfacePolyPyramid::AddGeneratorPanel(Dialog& dialog, Control* parent) {
  Control* group = AddGeneratorGroup(dialog, parent, kClassId, &collapsed);
  AddEdits(dialog, group, {kWidthId, kDepthId, kHeightId});
  dialog.AddSeparator(group, kSeparatorIds[0]);
  AddEdits(dialog, group, {kWidthSegmentsId, kDepthSegmentsId, kHeightSegmentsId});
  dialog.AddSeparator(group, kSeparatorIds[1]);
  AddCheckBoxes(dialog, group, {kCapId, kWeldSeamsId, kOriginCenterId});
}

HandleList* NodeSurfacePolyPyramid::GetHandles(ControlView3D*) {
  return NewHandles({{kWidthId, 0.0}, {kDepthId, 0.0}, {kHeightId, 0.0}, {kOriginCenterId, 0.0}},
                    {{u"Width and Depth", kWidthId, 0, false, -kHandleLimit, kHandleLimit, 1},
                     {u"", kDepthId, 0, false, -kHandleLimit, kHandleLimit, 2},
                     {u"Height", kHeightId, 1, true, -kHandleLimit, kHandleLimit, 2}});
}

// Each side is described from a point above the middle of its base edge, at apex height. Half of
// apexOffset leads from there to the apex, baseOffset leads down to the base edge, and baseAxis
// runs along that edge, centred on its middle. Both segment counts must be at least 1, since both
// are divisors.
CustomDataSurfacePoly* NodeSurfacePolyPyramid::BuildPyramidSide(const Vector& origin, const Vector& baseAxis,
                                                                const Vector& apexOffset, const Vector& baseOffset,
                                                                std::int32_t baseSegments,
                                                                std::int32_t heightSegments, bool flip) {
  const std::int32_t nb = baseSegments, nh = heightSegments;
  GeneratorMesh out((nb + 1) * (nh + 1), nb * nh);
  if (!out.IsValid()) return nullptr;
  for (std::int32_t j = 0; j <= nh; ++j) {
    const double w = static_cast<double>(j) / nh;
    // The weight w is 0 at the apex and 1 at the base. The offset spans the full base, so half of
    // it reaches the centre.
    const double toApex = (1.0 - w) * 0.5;
    for (std::int32_t k = 0; k <= nb; ++k) {
      const double v = static_cast<double>(k) / nb - 0.5;
      // For a centred pyramid of extents 2, 2, 2 the first side has origin (-1, 1, 0) and
      // apexOffset (2, 0, 0). Row 0 puts all its points at (0, 1, 0), and the last row runs from
      // (-1, -1, 1) to (-1, -1, -1). The first texture value narrows to 0.5 at the apex in the
      // same way.
      out.SetPoint(j * (nb + 1) + k, origin.x + toApex * apexOffset.x + w * v * baseAxis.x + w * baseOffset.x,
                   origin.y + toApex * apexOffset.y + w * v * baseAxis.y + w * baseOffset.y,
                   origin.z + toApex * apexOffset.z + w * v * baseAxis.z + w * baseOffset.z, v * w + 0.5, w);
    }
  }
  for (std::int32_t k = 0; k < nb; ++k) {
    for (std::int32_t j = 0; j < nh; ++j) {
      const std::int32_t p = j * (nb + 1) + k, below = p + nb + 1;
      const std::int32_t face = k * nh + j;
      // The points of row 0 coincide, so a quad there would have an edge of no length. The face
      // becomes a triangle by repeating its last corner: with two segments each way, column 1
      // gives 1, 4, 5, 5.
      if (j == 0) {
        if (flip) {
          out.SetFace(face, p, below + 1, below, below);
        } else {
          out.SetFace(face, p, below, below + 1, below + 1);
        }
      } else if (flip) {
        out.SetFace(face, p, p + 1, below + 1, below);
      } else {
        // Runs in the same direction as the triangles above it, so a side faces one way
        // throughout. With two segments each way, column 0 of row 1 gives 4, 3, 6, 7.
        out.SetFace(face, p + 1, p, below, below + 1);
      }
    }
  }
  return out.Take();
}

CustomDataSurfacePoly* NodeSurfacePolyPyramid::BuildPyramid(double w, double d, double h, std::int32_t sw,
                                                            std::int32_t sd, std::int32_t sh, bool cap,
                                                            bool originCenter, bool flip) {
  auto* mesh = new (std::nothrow) CustomDataSurfacePoly;
  if (!mesh) return nullptr;
  // A centred width of 4 spans -2 to 2, otherwise 0 to 4. With a negative extent the first bound
  // is the larger one, which the flip makes up for.
  const double x0 = originCenter ? -w / 2 : 0.0;
  const double y0 = originCenter ? -h / 2 : 0.0;
  const double z0 = originCenter ? -d / 2 : 0.0;
  const double x1 = originCenter ? w / 2 : w;
  const double y1 = originCenter ? h / 2 : h;
  const double z1 = originCenter ? d / 2 : d;
  const double xc = (x0 + x1) / 2, zc = (z0 + z1) / 2;
  const Vector down{0, -h, 0, 0};
  struct Side {
    Vector origin, baseAxis, apexOffset;
    std::int32_t segments;
  };
  // Opposite sides have opposite base axes and apex offsets, which makes each a half turn of the
  // other, so one flip value suits all four. The first two base edges run along z and take the
  // depth segments; the last two run along x and take the width segments.
  const Side sides[] = {
      {{x0, y1, zc, 1}, {0, 0, -d, 0}, {w, 0, 0, 0}, sd},
      {{x1, y1, zc, 1}, {0, 0, d, 0}, {-w, 0, 0, 0}, sd},
      {{xc, y1, z0, 1}, {w, 0, 0, 0}, {0, 0, d, 0}, sw},
      {{xc, y1, z1, 1}, {-w, 0, 0, 0}, {0, 0, -d, 0}, sw},
  };
  std::int32_t group = 1;
  for (const Side& side : sides)
    AppendPart(*mesh, BuildPyramidSide(side.origin, side.baseAxis, side.apexOffset, down, side.segments, sh, flip),
               group++);
  // The base uses the same segment counts as the sides' lowest rows, so that their edge points can
  // meet. Its group is fixed at 5, and the sides keep 1 to 4 whether or not there is a base.
  if (cap) AppendPart(*mesh, BuildPatch({x0, y0, z0, 1}, {w, 0, 0, 0}, {0, 0, d, 0}, sw, sd, flip), 5);
  return mesh;
}

CustomData* NodeSurfacePolyPyramid::BuildGeometry(bool) {
  GeneratorEvent event(u"Surface Poly Pyramid", GetName());
  const GeneratorValues values = ReadValues(kClassId);
  const double w = values.GetFloat(kWidthId);
  const double d = values.GetFloat(kDepthId);
  const double h = values.GetFloat(kHeightId);
  // True for an odd number of negative extents, because each one mirrors the shape and two mirrors
  // cancel out. A width of -2 alone flips the faces; a width and a depth of -2 do not.
  const bool flip = ((d < 0) != (h < 0)) != (w < 0);
  CustomDataSurfacePoly* mesh =
      BuildPyramid(w, d, h, values.GetCount(kWidthSegmentsId), values.GetCount(kDepthSegmentsId),
                   values.GetCount(kHeightSegmentsId), values.GetBool(kCapId), values.GetBool(kOriginCenterId), flip);
  if (mesh) FinishMesh(*mesh, values.GetBool(kWeldSeamsId));
  return mesh;
}

}  // namespace QEL
