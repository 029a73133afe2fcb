/*
 * Lays out copies of a source object on a grid or over a surface. BuildAttributeTemplate registers
 * the parameters, Init adds the value group and noise settings to a node, and the panel methods
 * work from the stored shape and mode. Regenerate reads the values and collects one ArrayPlacement
 * per wanted copy, either from three nested grid indices or from the samples CollectSamples takes
 * off the mesh. Only then does it ask the base class for that many copies and apply scale,
 * rotation and translation to them.
 */
#include "library/nodes/compounds/NodeCompoundArrayCubic.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <numbers>

#include "library/core/Array.h"
#include "library/core/ClassIds.h"
#include "library/data/AttributeTemplate.h"
#include "library/data/AttributeTemplateRegistry.h"
#include "library/data/DataContainer.h"
#include "library/data/Noise.h"
#include "library/geometry/CustomDataSurfacePoly.h"
#include "library/geometry/MeshAccelerator.h"
#include "library/gui/Dialog.h"
#include "library/nodes/objects/NodeSymbols.h"
#include "library/nodes/compounds/MeshVolumeTest.h"

namespace QEL {

namespace {

struct SurfaceSample {
  Vector position;
  Vector normal;
};

// A displacement, Euler angles in degrees and a factor per axis for one copy. Placements are
// gathered before copies are requested, because culling makes the final number unknown until the
// loops end.
struct ArrayPlacement {
  Vector position;
  Vector rotation;
  Vector scale;
};

Vector Plus(const Vector& a, const Vector& b) { return Vector{a.x + b.x, a.y + b.y, a.z + b.z, 0.0}; }
Vector Scaled(const Vector& v, double f) { return Vector{v.x * f, v.y * f, v.z * f, 0.0}; }

// Share of the extent between neighbours. Grid points sit on both end faces, so 5 copies leave 4
// gaps and the result is 0.25; cells lie side by side, so 5 cells give 0.2. A count of 1 takes the
// first path, because count - 1 would divide by zero.
double Fraction(std::int32_t count, bool cells) {
  if (cells || count == 1) return 1.0 / count;
  return 1.0 / (count - 1);
}

Vector NormalizedSum(const Vector& a, const Vector& b) { return Vector::Normalized(Plus(a, b)); }

// Appends samples in the mesh's own point, edge or face order, which decides which ones survive
// when Regenerate stops at the copy limit. Nothing is added for kVolume, which is handled as a
// grid, and normals stay zero unless asked for.
void CollectSamples(const CustomDataSurfacePoly& mesh, std::int32_t mode, bool withNormals,
                    Array<SurfaceSample>& samples) {
  const SurfaceChannel* positions = mesh.GetChannel(CustomDataSurfacePoly::SlotPositions);
  if (!positions) return;
  const std::int32_t pointCount = positions->values.GetCount();
  auto normalOf = [&mesh, withNormals](std::int32_t p) { return withNormals ? mesh.GetVertexNormal(p) : Vector{}; };
  if (mode == NodeCompoundArrayCubic::kVertices) {
    for (std::int32_t p = 0; p < pointCount; ++p) samples.Add(SurfaceSample{positions->values[p], normalOf(p)});
  } else if (mode == NodeCompoundArrayCubic::kEdges) {
    const EdgeArray& edges = mesh.GetEdges();
    for (std::int32_t e = 0; e < edges.GetCount(); ++e) {
      const std::int32_t a = edges[e].vertex0, b = edges[e].vertex1;
      if (a < 0 || b < 0 || a >= pointCount || b >= pointCount) continue;
      const Vector& pa = positions->values[a];
      const Vector& pb = positions->values[b];
      const Vector mid{(pa.x + pb.x) / 2, (pa.y + pb.y) / 2, (pa.z + pb.z) / 2, pa.w};
      samples.Add(SurfaceSample{mid, withNormals ? NormalizedSum(normalOf(a), normalOf(b)) : Vector{}});
    }
  } else if (mode == NodeCompoundArrayCubic::kFaces) {
    for (std::int32_t f = 0; f < positions->corners.GetCount(); ++f) {
      const CornerQuad& q = positions->corners[f];
      // A triangle is stored as a quad with its last corner repeated, so corners 5, 6, 7, 7 count
      // as three; counting the repeat would pull the centre towards it.
      const std::int32_t corners = q[3] == q[2] ? 3 : 4;
      Vector sum, normal;
      bool valid = true;
      // The corners are checked before the summing loop reads any point through them; one bad
      // index drops the whole face.
      for (std::int32_t c = 0; c < corners; ++c) {
        if (q[c] < 0 || q[c] >= pointCount) valid = false;
      }
      if (!valid) continue;
      for (std::int32_t c = 0; c < corners; ++c) {
        sum = Plus(sum, positions->values[q[c]]);
        if (withNormals) normal = Plus(normal, normalOf(q[c]));
      }
      samples.Add(SurfaceSample{Vector{sum.x / corners, sum.y / corners, sum.z / corners, 1.0},
                                withNormals ? Vector::Normalized(normal) : Vector{}});
    }
  }
}

}  // namespace

BaseClass* NodeCompoundArrayCubic::NewObject() { return new (std::nothrow) NodeCompoundArrayCubic; }
Node* NodeCompoundArrayCubic::Create(Document* document) { return CreateOfClass(document, kClassId); }

// Returns false when the template cannot be allocated. The defaults give a row of 5 copies across
// a width of 5. The count ranges match the clamps in Regenerate, so change both together.
bool NodeCompoundArrayCubic::BuildAttributeTemplate() {
  auto* array = new (std::nothrow) AttributeTemplate(u"Array Cubic", kClassId);
  if (!array) return false;
  array->AddAnimatedInt(u"Shape", kShapeId, 0, 0, 3);
  array->AddAnimatedInt(u"Surface Mode", kSurfaceModeId, 0, 0, 3);
  array->AddAnimatedInt(u"Width Count", kWidthCountId, 5, 1, 100);
  array->AddAnimatedInt(u"Height Count", kHeightCountId, 1, 1, 100);
  array->AddAnimatedInt(u"Depth Count", kDepthCountId, 1, 1, 100);
  array->AddAnimatedFloat(u"Width", kWidthId, 5.0, -10000.0, 10000.0, 0.01, 0.01);
  array->AddAnimatedFloat(u"Height", kHeightId, 5.0, -10000.0, 10000.0, 0.01, 0.01);
  array->AddAnimatedFloat(u"Depth", kDepthId, 5.0, -10000.0, 10000.0, 0.01, 0.01);
  array->AddAnimatedBool(u"Adjust Orientation", kAdjustOrientationId, true);
  array->AddAnimatedBool(u"Shared Geometry", kSharedGeometryId, true);
  array->AddInt(kCopyLimitId, kMaximumCopies, kMaximumCopies, kMaximumCopies);
  const Vector none{0, 0, 0, 0};
  const Vector unit{1, 1, 1, 0};
  array->AddAnimatedVector(u"Width Rotation", kWidthRotationId, none, -3600.0, 3600.0, 0.1, 0.1);
  array->AddAnimatedVector(u"Height Rotation", kHeightRotationId, none, -3600.0, 3600.0, 0.1, 0.1);
  array->AddAnimatedVector(u"Depth Rotation", kDepthRotationId, none, -3600.0, 3600.0, 0.1, 0.1);
  array->AddAnimatedVector(u"Width Scale", kWidthScaleId, unit, 0.0, 1000.0, 0.01, 0.01);
  array->AddAnimatedVector(u"Height Scale", kHeightScaleId, unit, 0.0, 1000.0, 0.01, 0.01);
  array->AddAnimatedVector(u"Depth Scale", kDepthScaleId, unit, 0.0, 1000.0, 0.01, 0.01);
  array->AddAnimatedFloat(u"Randomize Time", kRandomizeTimeId, 0.0, 0.0, 10000.0, 0.01, 0.01);
  array->AddAnimatedFloat(u"Randomize Translation", kRandomizeTranslationId, 0.0, 0.0, 100.0, 0.01, 0.01);
  array->AddAnimatedFloat(u"Randomize Rotation", kRandomizeRotationId, 0.0, 0.0, 100.0, 0.01, 0.01);
  array->AddAnimatedFloat(u"Randomize Scale", kRandomizeScaleId, 0.0, 0.0, 100.0, 0.01, 0.01);
  RegisterTemplate(array);
  return true;
}

// Finds the template by class id, so BuildAttributeTemplate must have registered it first.
AttributeTemplate* NodeCompoundArrayCubic::GetTemplate() { return FindTemplate(kClassId); }

String NodeCompoundArrayCubic::GetClassName() const { return u"NodeCompoundArrayCubic"; }
std::int32_t NodeCompoundArrayCubic::GetClassId() const { return kClassId; }
std::int32_t NodeCompoundArrayCubic::GetClassIdMask() const { return ClassIdMask::Exact; }
std::int32_t NodeCompoundArrayCubic::GetClassLevel() const { return ClassLevel::Third; }
Dialog* NodeCompoundArrayCubic::BuildDialog(Window* window, Control* parent) {
  Dialog* dialog = BuildPanelHead(window, parent);
  if (!dialog) return nullptr;
  dialog->SetData(GetAttributeGroup(ClassLevel::Third), GetTemplate(), kClassId);
  Control* own = dialog->AddGroup(parent, 0x4A00, Dialog::kGroupOuter);
  Control* layout = dialog->AddSection(own, 0x4A10, nullptr);
  dialog->AddCombo(layout, kShapeId);
  dialog->AddCombo(layout, kSurfaceModeId);
  AddEdits(*dialog, layout, {kWidthCountId, kHeightCountId, kDepthCountId});
  // The separators have ids of their own so that IsAttributeVisible can hide them together with
  // the size rows.
  dialog->AddSeparator(layout, kSizeSeparatorId);
  AddEdits(*dialog, layout, {kWidthId, kHeightId, kDepthId});
  dialog->AddSeparator(layout, kOptionsSeparatorId);
  dialog->AddCheckBox(layout, kAdjustOrientationId);
  dialog->AddCheckBox(layout, kSharedGeometryId);
  dialog->AddEdit(layout, kCopyLimitId, Dialog::kEditNumeric, 0, true, true);
  Control* rotation = dialog->AddSection(own, 0x4A20, nullptr);
  for (std::int32_t id : {kWidthRotationId, kHeightRotationId, kDepthRotationId})
    dialog->AddVector(rotation, id, 3, false, 0);
  Control* scale = dialog->AddSection(own, 0x4A30, nullptr);
  for (std::int32_t id : {kWidthScaleId, kHeightScaleId, kDepthScaleId}) dialog->AddVector(scale, id, 0, false, 0);
  AddEdits(*dialog, dialog->AddSection(own, 0x4A40, nullptr),
           {kRandomizeTimeId, kRandomizeTranslationId, kRandomizeRotationId, kRandomizeScaleId});
  return dialog;
}

// Counts, per-axis rotation and scale, and jitter act only in the grid branch of Regenerate, so
// their rows are disabled when copies sit on vertices, edges or faces.
bool NodeCompoundArrayCubic::IsAttributeEnabled(std::int32_t attributeId) {
  const DataContainer* values = GetAttributeGroup(ClassLevel::Third);
  const Data* modeValue = values ? values->Find(kSurfaceModeId) : nullptr;
  const std::int32_t mode = values ? values->GetInt32(kSurfaceModeId) : 0;
  const bool surfaceSamples = values && values->GetInt32(kShapeId) == kSurface && mode != kVolume;
  // These are numeric range tests that rely on the id order in the header: a new id between 0x4020
  // and 0x4040, for example, would join the grid group without further code.
  const bool gridAttribute = (attributeId >= kWidthCountId && attributeId <= kDepthCountId) ||
                             (attributeId >= kWidthRotationId && attributeId <= kDepthRotationId) ||
                             (attributeId >= kWidthScaleId && attributeId <= kDepthScaleId) ||
                             (attributeId >= kRandomizeTimeId && attributeId <= kRandomizeScaleId);
  if (gridAttribute) return !surfaceSamples;
  // Orientation follows normals, which volume mode does not sample. The row stays enabled while no
  // mode value is stored.
  if (attributeId == kAdjustOrientationId) return !modeValue || (mode >= kVertices && mode <= kFaces);
  return true;
}

// With a surface the extent comes from the mesh bounds, so the size rows give way to the mode and
// orientation rows. A missing value group counts as not a surface.
bool NodeCompoundArrayCubic::IsAttributeVisible(std::int32_t attributeId) {
  const DataContainer* values = GetAttributeGroup(ClassLevel::Third);
  const bool surface = values && values->Find(kShapeId) && values->GetInt32(kShapeId) == kSurface;
  if (attributeId == kSurfaceModeId || attributeId == kAdjustOrientationId) return surface;
  if ((attributeId >= kWidthId && attributeId <= kDepthId) || attributeId == kSizeSeparatorId ||
      attributeId == kOptionsSeparatorId)
    return !surface;
  return true;
}

void NodeCompoundArrayCubic::OnAttributesChanged(std::int32_t attributeId) {
  // Of the attributes, only the shape changes what IsAttributeVisible answers; the base class is
  // told about the change in either case.
  if (attributeId == kShapeId) SendControlRedraw();
  Node::OnAttributesChanged(attributeId);
}

bool NodeCompoundArrayCubic::Init() {
  return Node::Init() && AddClassGroup(ClassLevel::Third, kClassId, u"Array Cubic") &&
         InitNoiseContainer(kNoiseId);
}

std::int32_t NodeCompoundArrayCubic::GetIconId() const { return 104; }

SourceDefinitionList* NodeCompoundArrayCubic::GetSourceDefinitions() {
  return NewSourceDefinitions(
      {{SourceDefinition::kAnyNode, u"Source Object", kSourceObjectId, SourceDefinition::kSingle},
       {SourceDefinition::kSurfaceNode, u"Shape Surface (Optional)", kShapeSurfaceId,
        SourceDefinition::kSingle | SourceDefinition::kOptional}});
}


// Works in two stages: compute the placements, then obtain the copies and move them. The mesh
// clone, noise and column test are released before the second stage, so its early return has
// nothing to free.
void NodeCompoundArrayCubic::Regenerate(bool rebuild) {
  const DataContainer* values = GetAttributeGroup(ClassLevel::Third);
  Node* source = GetSourceObject();
  Node* shapeNode = GetSourceNode(kShapeSurfaceId, 0);
  const std::int32_t shape = values ? values->GetInt32(kShapeId) : kBox;
  if (!values || !source || (shape == kSurface && !shapeNode)) {
    ClearGenerated();
    return;
  }
  const std::int32_t mode = values->GetInt32(kSurfaceModeId);
  // The counts become divisors in the step, root and noise terms, so they must be at least 1
  // whatever value is stored.
  const std::int32_t cw = std::clamp(values->GetInt32(kWidthCountId), 1, 100);
  const std::int32_t ch = std::clamp(values->GetInt32(kHeightCountId), 1, 100);
  const std::int32_t cd = std::clamp(values->GetInt32(kDepthCountId), 1, 100);
  const bool adjust = values->GetBool(kAdjustOrientationId);
  const Vector rw = values->GetVector(kWidthRotationId);
  const Vector rh = values->GetVector(kHeightRotationId);
  const Vector rd = values->GetVector(kDepthRotationId);
  const Vector sw = values->GetVector(kWidthScaleId);
  const Vector sh = values->GetVector(kHeightScaleId);
  const Vector sd = values->GetVector(kDepthScaleId);
  const double t = values->GetFloat64(kRandomizeTimeId);
  const double rt = values->GetFloat64(kRandomizeTranslationId) * 0.01;
  const double rr = values->GetFloat64(kRandomizeRotationId) * 0.01;
  const double rs = values->GetFloat64(kRandomizeScaleId) * 0.01;

  Vector minimum{-values->GetFloat64(kWidthId) / 2, -values->GetFloat64(kHeightId) / 2,
                 -values->GetFloat64(kDepthId) / 2, 1.0};
  Vector maximum{-minimum.x, -minimum.y, -minimum.z, 1.0};
  CustomDataSurfacePoly* mesh = nullptr;
  if (shape == kSurface) {
    CustomData* evaluated = shapeNode->GetEvaluatedGeometry();
    // The class id is checked before the cast. A clone is used because the transform below changes
    // the points, which must not alter the shape node's evaluated geometry.
    if (evaluated && evaluated->GetClassId() == CustomDataSurfacePoly::kClassId)
      mesh = static_cast<CustomDataSurfacePoly*>(evaluated->Clone());
    if (mesh) {
      mesh->Transform(shapeNode->GetWorldMatrix());
      // Built after the transform, so that the inside tests and the grid cells share world
      // coordinates.
      if (mode == kVolume) mesh->BuildAccelerator();
      const BoundingBox bounds = mesh->GetBounds(Matrix::Identity());
      minimum = bounds.minimum;
      maximum = bounds.maximum;
    }
  }

  Array<ArrayPlacement> placements;
  const std::int32_t limit = GetCopyLimit(source);
  const bool grid = shape != kSurface || mode == kVolume;
  if (grid && (shape != kSurface || mesh)) {
    const bool cells = shape == kSurface;
    const double fx = Fraction(cw, cells), fy = Fraction(ch, cells), fz = Fraction(cd, cells);
    const double ex = maximum.x - minimum.x, ey = maximum.y - minimum.y, ez = maximum.z - minimum.z;
    const double sx = ex * fx, sy = ey * fy, sz = ez * fz;
    const Vector centre{(minimum.x + maximum.x) / 2, (minimum.y + maximum.y) / 2, (minimum.z + maximum.z) / 2, 1.0};
    // Position of index 0. For an extent from -2.5 to 2.5 and a count of 5, cells have a step of 1
    // and start half a step in, at -2; grid points have a step of 1.25 and start at -2.5. A count
    // of 1 goes to the centre.
    double bx = cells ? minimum.x + sx / 2 : minimum.x;
    double by = cells ? minimum.y + sy / 2 : minimum.y;
    double bz = cells ? minimum.z + sz / 2 : minimum.z;
    if (cw == 1) bx = centre.x;
    if (ch == 1) by = centre.y;
    if (cd == 1) bz = centre.z;
    const Vector pw{rw.x * fx, rw.y * fy, rw.z * fz, 0.0};
    const Vector ph{rh.x * fx, rh.y * fy, rh.z * fz, 0.0};
    const Vector pd{rd.x * fx, rd.y * fy, rd.z * fz, 0.0};
    // Spreads the entered scale as a constant ratio per step: 32 over a count of 5 gives 2, so the
    // copies scale by 1, 2, 4, 8 and 16, and 32 itself would come one step after the last.
    auto root = [](double value, std::int32_t count) { return std::pow(value, 1.0 / count); };
    const Vector bw{root(sw.x, cw), root(sw.y, cw), root(sw.z, cw), 0.0};
    const Vector bh{root(sh.x, ch), root(sh.y, ch), root(sh.z, ch), 0.0};
    const Vector bd{root(sd.x, cd), root(sd.y, cd), root(sd.z, cd), 0.0};
    // Distance from the centre as a share of the half extent: 0 in the middle, 1 on a face. An
    // extent of at most 1e-7 gives 0, which avoids dividing by zero and lets a flat box pass the
    // culling tests on that axis.
    auto offsetOf = [](double p, double c, double e) { return e > 1e-7 ? std::fabs(p - c) / e * 2.0 : 0.0; };
    NoiseParameters* noise = NewNoiseParameters(kNoiseId);
    const MeshAccelerator* accelerator = mesh ? mesh->GetAccelerator() : nullptr;
    // If the accelerator or this object is missing, the loops skip each column and volume mode
    // yields no copies.
    MeshVolumeTest* column = accelerator ? new (std::nothrow) MeshVolumeTest(*accelerator) : nullptr;
    for (std::int32_t i = 0; i < cw && placements.GetCount() < limit; ++i) {
      for (std::int32_t j = 0; j < ch && placements.GetCount() < limit; ++j) {
        if (cells) {
          if (!column) continue;
          // One cast along z through the middle of the column serves all depths k; a column
          // without hits is skipped whole.
          column->CastColumn(minimum.x + (i + 0.5) * sx, minimum.y + (j + 0.5) * sy, minimum.z, maximum.z);
          if (column->GetHitCount() == 0) continue;
        }
        for (std::int32_t k = 0; k < cd && placements.GetCount() < limit; ++k) {
          const double x = static_cast<double>(i) / cw, y = static_cast<double>(j) / ch, z = static_cast<double>(k) / cd;
          // The offset separates the noise values by use: 0 to 2 for position, 3 to 5 for rotation
          // and scale. Without noise settings the result is 0.5, and 1 - 2 * 0.5 cancels the
          // jitter.
          auto q = [&](double offset) { return noise ? Noise::Fractal4D(*noise, offset, x, y, z, t) : 0.5; };
          double iT = i, jT = j, kT = k, iR = i, jR = j, kR = k, iS = i, jS = j, kS = k;
          if (rt > 1e-7) {
            // Jitter shifts the index, so it scales with the grid step: at 100 percent, a noise
            // value of 0 moves the copy half a step forward.
            iT += (1 - 2 * q(0)) * rt / 2;
            jT += (1 - 2 * q(1)) * rt / 2;
            kT += (1 - 2 * q(2)) * rt / 2;
          }
          if (rr > 1e-7 || rs > 1e-7) {
            // Rotation and scale share these three values, so their jitter on an axis goes the
            // same way.
            const double q3 = q(3), q4 = q(4), q5 = q(5);
            if (rr > 1e-7) {
              iR += (1 - 2 * q3) * rr;
              jR += (1 - 2 * q4) * rr;
              kR += (1 - 2 * q5) * rr;
            }
            if (rs > 1e-7) {
              iS += (1 - 2 * q3) * rs;
              jS += (1 - 2 * q4) * rs;
              kS += (1 - 2 * q5) * rs;
            }
          }
          const Vector grid{bx + i * sx, by + j * sy, bz + k * sz, 1.0};
          const double gx = offsetOf(grid.x, centre.x, ex), gy = offsetOf(grid.y, centre.y, ey),
                       gz = offsetOf(grid.z, centre.z, ez);
          // Culling uses the grid point before jitter, so jitter does not change which copies
          // exist. In a 3 by 3 by 3 grid a corner has offsets 1, 1, 1 with sum 3 and is dropped; a
          // face centre has sum 1 and stays.
          if (shape == kEllipsoid && gx * gx + gy * gy + gz * gz > 1.0) continue;
          // The cylinder stands along y, so height plays no part in the test.
          if (shape == kCylinder && gx * gx + gz * gz > 1.0) continue;
          if (cells && !column->Contains(minimum.z + (k + 0.5) * sz)) continue;
          ArrayPlacement placement;
          placement.position = Vector{bx + iT * sx, by + jT * sy, bz + kT * sz, 0.0};
          placement.rotation = Plus(Scaled(pw, iR), Plus(Scaled(ph, jR), Scaled(pd, kR)));
          placement.scale = Vector{std::pow(bw.x, iS) * std::pow(bh.x, jS) * std::pow(bd.x, kS),
                                   std::pow(bw.y, iS) * std::pow(bh.y, jS) * std::pow(bd.y, kS),
                                   std::pow(bw.z, iS) * std::pow(bh.z, jS) * std::pow(bd.z, kS), 0.0};
          placements.Add(placement);
        }
      }
    }
    delete column;
    delete noise;
  } else if (mesh) {
    Array<SurfaceSample> samples;
    CollectSamples(*mesh, mode, adjust, samples);
    const std::int32_t order = source->GetRotationOrder();
    const Vector surfaceScale = shapeNode->GetXFormAttributes() ? shapeNode->GetXFormAttributes()->GetVector(kScaleId)
                                                                : Vector{1, 1, 1, 0};
    const Vector surfaceAngles = shapeNode->GetWorldRotationMatrix().GetEulerAngles(0);
    for (std::int32_t s = 0; s < samples.GetCount() && s < limit; ++s) {
      const Vector& n = samples[s].normal;
      ArrayPlacement placement;
      placement.position = Vector{samples[s].position.x, samples[s].position.y, samples[s].position.z, 0.0};
      if (adjust) {
        // The angle between the y axis and the normal, used with an axis in the xz plane square to
        // both. A normal of (1, 0, 0) gives -90 degrees about (0, 0, 1). The clamp stops rounding
        // errors beyond 1 from turning acos into NaN.
        const double angle = -std::acos(std::clamp(n.y, -0.9999999, 0.9999999)) * 180.0 / std::numbers::pi;
        Matrix turn;
        turn.SetRotationAxis(Vector::Normalized(Vector{-n.z, 0.0, n.x, 0.0}), angle);
        // Extracted in the source's rotation order, because the same Euler angles describe a
        // different turn under another order.
        placement.rotation = turn.GetEulerAngles(order);
      } else {
        placement.rotation = surfaceAngles;
      }
      placement.rotation.w = 0.0;
      placement.scale = surfaceScale;
      placements.Add(placement);
    }
  }
  // The clone is freed only here, after the column test built from its accelerator is gone.
  delete mesh;

  // Asks for as many copies as there are placements, so placement i belongs to generated copy i.
  if (!PrepareCopies(placements.GetCount(), source, rebuild)) return;
  for (std::int32_t i = 0; i < placements.GetCount(); ++i) {
    Node* copy = GetGenerated(i);
    if (!copy) continue;
    copy->MultiplyScale(placements[i].scale);
    copy->RotateByAngles(placements[i].rotation);
    copy->Translate(placements[i].position);
    copy->SetChangeFlags(kChangeTransform);
  }
}

}  // namespace QEL
