/*
 * Stores an environment's images, harmonics and settings in an attribute group, maps between
 * directions and seven image layouts, and keeps a document's active environment consistent.
 * Conversions and bakes run one way: a pixel becomes a direction or latitude-longitude coordinate,
 * which is sampled and written to a new bitmap. Sampling ends in the virtual SampleLatLong, so a
 * derived class that overrides it changes the bake, the direction samples and the harmonics
 * together. The active state lives in two places, a flag on each environment and an id on the
 * document; MakeActive writes both, and the undo, restore and merge handlers bring them back into
 * step.
 */
#include "library/shading/NodeEnvironment.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <numbers>

#include "library/core/Assert.h"
#include "library/core/ClassIds.h"
#include "library/core/JobScheduler.h"
#include "library/core/ProgramServices.h"
#include "library/core/String.h"
#include "library/d3d/d3d11/D3DResource.h"
#include "library/d3d/d3d11/D3DView.h"
#include "library/data/AttributeTemplate.h"
#include "library/data/AttributeTemplateRegistry.h"
#include "library/data/ClassLibrary.h"
#include "library/data/Data.h"
#include "library/data/DataContainer.h"
#include "library/data/DocumentInterface.h"
#include "library/data/HistoryCommand.h"
#include "library/data/ManagerHistory.h"
#include "library/data/Preset.h"
#include "library/gui/Dialog.h"
#include "library/image/Bitmap.h"
#include "library/shading/Material.h"
#include "library/view/ControlView3D.h"
#include "library/view/ViewServices.h"

namespace QEL {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr Color kBlack{0.0, 0.0, 0.0, 1.0};
constexpr std::int32_t kSeparators[] = {0x3B00, 0x3B10, 0x3B20, 0x3B30};

// Null until an opener is installed; the dialog's window button then does nothing.
EnvironmentWindowOpener windowOpener = nullptr;

// A position counted in whole cube faces, not pixels; kGrids uses the same type for a layout's
// extent.
struct Cell {
  std::int32_t column;
  std::int32_t row;
};

// Faces +X, -X, +Y, -Y, +Z, -Z per cube layout (vertical cross, horizontal cross,
// vertical strip, horizontal strip), then the grid's columns and rows.
constexpr Cell kCells[4][6] = {
    {{2, 1}, {0, 1}, {1, 0}, {1, 2}, {1, 1}, {1, 3}},
    {{2, 1}, {0, 1}, {1, 0}, {1, 2}, {1, 1}, {3, 1}},
    {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5}},
    {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}},
};
// Indexed like kCells by layout - kVerticalCross, so the four cube layouts must keep consecutive
// values in this order.
constexpr Cell kGrids[4] = {{3, 4}, {4, 3}, {1, 6}, {6, 1}};

bool IsCubeLayout(std::int32_t layout) { return layout >= NodeEnvironment::kVerticalCross && layout <= NodeEnvironment::kHorizontalStrip; }

double Finite(double value, double fallback) { return std::isfinite(value) ? value : fallback; }

// NaN fails the first comparison and becomes 0, so no NaN gets past this clamp.
double Unit(double value) { return value > 0.0 ? (value < 1.0 ? value : 1.0) : 0.0; }

// A null group, a missing id and a value of another kind all give null, which lets each getter
// fall back to its default with one test.
const Data* ValueOfKind(const DataContainer* group, std::int32_t id, std::int32_t kind) {
  const Data* value = group ? group->Find(id) : nullptr;
  return value && value->GetKind() == kind ? value : nullptr;
}

bool FlagOf(BaseClass* object) {
  const DataContainer* group = object ? object->GetLevel2Attributes() : nullptr;
  const Data* value = ValueOfKind(group, NodeEnvironment::kActiveId, DataKindBool);
  return value && value->GetBool();
}

// Shared by all row bands of one conversion. It lives on ConvertToLayout's stack, so no band may
// still run once that method returns.
struct Conversion {
  const NodeEnvironment* environment;
  const Bitmap* source;
  Bitmap* target;
  std::int32_t layout;
  double inverseWidth;
  double inverseHeight;
  bool clamp;
};

// Fills rows firstRow up to but not including endRow. A band writes only its own rows and reads
// the rest, so bands need no lock between them.
void ConvertRows(void* parameters, std::int32_t firstRow, std::int32_t endRow, std::int32_t width) {
  const Conversion& c = *static_cast<const Conversion*>(parameters);
  for (std::int32_t i = firstRow; i < endRow; ++i) {
    // Coordinates are taken at a pixel's top left corner: with 64 rows, row 0 gives v = 0, row 32
    // gives 0.5, and the last row stays below 1.
    const double v = i * c.inverseHeight;
    for (std::int32_t j = 0; j < width; ++j) {
      const double u = j * c.inverseWidth;
      Color color = kBlack;
      // The source is already latitude-longitude, so this layout is a plain resize without the
      // detour through a direction.
      if (c.layout == NodeEnvironment::kLatLong) {
        c.source->Sample(color, PointFloat{u, v}, 0);
      } else {
        const Vector d = NodeEnvironment::DirectionFromLayout(c.layout, PointFloat{u, v});
        // A direction here has length 1 or 0, so 0.5 separates the two whatever the rounding.
        // Pixels that show no direction, such as the corners around a ball, stay black.
        if (d.x * d.x + d.y * d.y + d.z * d.z > 0.5) {
          c.source->Sample(color, NodeEnvironment::LayoutFromDirection(NodeEnvironment::kLatLong, d, 0), 0);
        }
      }
      // Only 8-bit targets are clamped; float targets keep radiance above 1.
      if (c.clamp) color = Color{Unit(color.red), Unit(color.green), Unit(color.blue), Unit(color.alpha)};
      c.target->SetPixel(PointInt{j, i}, color);
    }
  }
}

}  // namespace

void SetEnvironmentWindowOpener(EnvironmentWindowOpener opener) { windowOpener = opener; }

// Only constructs the node, null when memory runs out; the attribute group is attached later by
// Init.
BaseClass* NodeEnvironment::NewObject() { return new (std::nothrow) NodeEnvironment; }

bool NodeEnvironment::BuildAttributeTemplate() {
  auto* own = new (std::nothrow) AttributeTemplate(u"Environment", kClassId);
  if (!own) return false;
  own->AddBool(kActiveId, false);
  own->AddAnimatedBool(u"Harmonics - Compute", kComputeId, true);
  own->AddAnimatedFloat(u"Harmonics - Intensity", kIntensityId, 1.0, 0.01, 100.0, 0.01, 0.01);
  own->AddInt(kMapSizeIndexId, 2, 0, 6);
  RegisterTemplate(own);
  return true;
}

AttributeTemplate* NodeEnvironment::GetTemplate() { return FindTemplate(kClassId); }

NodeEnvironment* NodeEnvironment::FromObject(BaseClass* object) {
  // The mask lets derived classes with ids 0x1D00 to 0x1DFF through. The cast itself is unchecked,
  // so each class using an id in that range must derive from NodeEnvironment.
  return object && IsClassIdOfKind(object->GetClassId(), kClassId, kClassIdMask)
             ? static_cast<NodeEnvironment*>(object)
             : nullptr;
}

Vector NodeEnvironment::DirectionFromLayout(std::int32_t layout, PointFloat uv) {
  const double u = uv.x, v = uv.y;
  if (!std::isfinite(u) || !std::isfinite(v)) return Vector{};
  if (layout == kMirrorBall) {
    // Centres the coordinate, with y pointing up, and reflects the view off the ball. The centre
    // (0.5, 0.5) gives x = y = 0 and s = 1, so +Z; x = 0.7071 with y = 0 gives s = 0.7071, so +X.
    const double x = 2.0 * (u - 0.5), y = 2.0 * (0.5 - v), r2 = x * x + y * y;
    // The rim itself counts as outside, as does any radius too large to square.
    if (!(std::sqrt(r2) < 1.0)) return Vector{};
    const double s = std::sqrt(1.0 - r2);
    return Vector{2.0 * x * s, 2.0 * y * s, 2.0 * s * s - 1.0, 0.0};
  }
  if (layout == kAngular) {
    // The inverse of the angular mapping, so that conversions to this layout show the
    // environment.
    const double x = 2.0 * (u - 0.5), y = 2.0 * (0.5 - v), r = std::sqrt(x * x + y * y);
    // The rim stays valid here: r = 1 gives theta = pi, which is straight back along -Z.
    if (r > 1.0) return Vector{};
    // The centre needs its own case, because sin(theta) / r below would be 0 / 0.
    if (r == 0.0) return Vector{0.0, 0.0, 1.0, 0.0};
    // The angle from +Z grows linearly with the radius, and dividing by r turns (x, y) into a unit
    // vector in the image plane. For (0.75, 0.5), x = r = 0.5, theta = pi / 2 and s = 2, which
    // gives +X.
    const double theta = r * kPi, s = std::sin(theta) / r;
    return Vector{x * s, y * s, std::cos(theta), 0.0};
  }
  if (layout == kLatLong) {
    // The top row is +Y and the image centre is +Z: (0.5, 0.5) gives phi = pi and theta = pi / 2.
    // At u = 0.75 the direction is +X. LayoutFromDirection inverts exactly this convention, so the
    // two must change together.
    const double theta = v * kPi, phi = 2.0 * kPi * u;
    return Vector{-std::sin(phi) * std::sin(theta), std::cos(theta), -std::cos(phi) * std::sin(theta), 0.0};
  }
  if (!IsCubeLayout(layout)) return Vector{};
  const std::int32_t k = layout - kVerticalCross;
  // Rescales to units of whole faces. In the horizontal cross (0.5, 0.5) becomes (2.0, 1.5), the
  // left edge of the +X cell, and so the direction halfway between +Z and +X.
  const double U = u * kGrids[k].column, V = v * kGrids[k].row;
  for (std::int32_t face = 0; face < 6; ++face) {
    const Cell cell = kCells[k][face];
    // Cells include their left and top edges but not the right and bottom ones, so a shared edge
    // belongs to one face. Empty cells of a cross, and u = 1 or v = 1, match no face and end in
    // the zero vector.
    if (!(cell.column <= U && U < cell.column + 1 && cell.row <= V && V < cell.row + 1)) continue;
    const double s = U - cell.column, t = V - cell.row;
    Vector d;
    switch (face) {
      case 0: d = Vector{1.0, 1.0 - 2.0 * t, 1.0 - 2.0 * s, 0.0}; break;
      case 1: d = Vector{-1.0, 1.0 - 2.0 * t, 2.0 * s - 1.0, 0.0}; break;
      case 2: d = Vector{2.0 * s - 1.0, 1.0, 2.0 * t - 1.0, 0.0}; break;
      case 3: d = Vector{2.0 * s - 1.0, -1.0, 1.0 - 2.0 * t, 0.0}; break;
      case 4: d = Vector{2.0 * s - 1.0, 1.0 - 2.0 * t, 1.0, 0.0}; break;
      default:
        // In the vertical cross the -Z face hangs below -Y and is therefore turned by half a turn
        // against the other layouts. LayoutFromDirection undoes the same turn.
        d = layout == kVerticalCross ? Vector{2.0 * s - 1.0, 2.0 * t - 1.0, -1.0, 0.0}
                                     : Vector{1.0 - 2.0 * s, 1.0 - 2.0 * t, -1.0, 0.0};
        break;
    }
    // One component is 1 or -1, so the length is at least 1 and the division cannot meet zero.
    const double length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    return Vector{d.x / length, d.y / length, d.z / length, 0.0};
  }
  return Vector{};
}

// The ball, angular and latitude-longitude branches expect a unit vector, since they read an angle
// or radius straight from a component. The cube branch uses ratios only, so there any length
// works.
PointFloat NodeEnvironment::LayoutFromDirection(std::int32_t layout, const Vector& d, std::int32_t faceSize) {
  PointFloat out{-1.0, -1.0};
  const double x = Finite(d.x, 0.0), y = Finite(d.y, 0.0), z = Finite(d.z, 0.0);
  if (layout == kMirrorBall) {
    // For a unit vector from the ball mapping m equals 2s, so x / m and y / m return the centred
    // image coordinates. A z slightly below -1 makes m NaN, which the negated test below catches
    // as well.
    const double m = std::sqrt(2.0 * (z + 1.0));
    // Straight behind the ball is its whole rim; the top of the rim stands for it.
    if (!(m > 0.0)) return PointFloat{0.5, 0.0};
    out.x = Unit((x / m + 1.0) / 2.0);
    out.y = Unit((1.0 - y / m) / 2.0);
    return out;
  }
  if (layout == kAngular) {
    // The clamp keeps acos defined when rounding pushes z past 1. For +X, r is 0.5 and the result
    // is (0.75, 0.5), the inverse of the example in DirectionFromLayout.
    const double r = std::acos(std::clamp(z, -1.0, 1.0)) / kPi, t = std::sqrt(x * x + y * y);
    // On the z axis the direction of the radius is free: it is taken upwards.
    const double cx = t > 0.0 ? x / t : 0.0, cy = t > 0.0 ? y / t : 1.0;
    out.x = Unit((cx * r + 1.0) / 2.0);
    out.y = Unit((1.0 - cy * r) / 2.0);
    return out;
  }
  if (layout == kLatLong) {
    // Gives 0.5 for +Z and 0.75 for +X. At the poles x and z are both 0 and atan2 returns 0, so u
    // settles at 0.5.
    out.x = (std::atan2(x, z) + kPi) / (2.0 * kPi);
    out.y = std::acos(std::clamp(y, -1.0, 1.0)) / kPi;
    return out;
  }
  if (!IsCubeLayout(layout)) return out;
  // At most half a face, so that the clamp range never turns round for small faces.
  const double e = faceSize >= 1 ? std::min(2.0 / faceSize, 0.5) : 0.5;
  const double ax = std::fabs(x), ay = std::fabs(y), az = std::fabs(z);
  std::int32_t face = 0;
  double s = 0.5, t = 0.5;
  // X wins only when strictly largest; a tie with Y goes to Y and a tie between X and Z goes to Z.
  // So (1, 1, 0) lands on +Y.
  if (ax > ay && ax > az) {
    face = x > 0.0 ? 0 : 1;
    // Dividing by the signed x already mirrors z for the -X face, so one formula serves both
    // faces; y must not be mirrored, hence the two cases for t.
    s = 1.0 - (z / x + 1.0) / 2.0;
    t = x > 0.0 ? 1.0 - (y / x + 1.0) / 2.0 : (y / x + 1.0) / 2.0;
  } else if (ay >= ax && ay >= az) {
    face = y > 0.0 ? 2 : 3;
    s = y > 0.0 ? (x / y + 1.0) / 2.0 : 1.0 - (x / y + 1.0) / 2.0;
    t = (z / y + 1.0) / 2.0;
  } else {
    face = z > 0.0 ? 4 : 5;
    s = (x / z + 1.0) / 2.0;
    t = z > 0.0 ? 1.0 - (y / z + 1.0) / 2.0 : (y / z + 1.0) / 2.0;
    // Matches the half turn that DirectionFromLayout gives this face.
    if (face == 5 && layout == kVerticalCross) {
      s = 1.0 - s;
      t = 1.0 - t;
    }
  }
  // The zero vector picks the -Y face with 0 / 0 coordinates: its centre stands for it.
  s = std::clamp(Finite(s, 0.5), e, 1.0 - e);
  // A face of 256 pixels gives e = 0.0078125, so s and t stay within 0.0078125 to 0.9921875. A
  // face size below 1 gives e = 0.5 and moves every cube result to its face centre, so cube
  // callers must pass the real size.
  t = std::clamp(Finite(t, 0.5), e, 1.0 - e);
  const std::int32_t k = layout - kVerticalCross;
  // Places the face coordinate in its cell and scales back to the whole image: the middle of +Z in
  // the vertical cross is (1.5 / 3, 1.5 / 4) = (0.5, 0.375).
  out.x = (kCells[k][face].column + s) / kGrids[k].column;
  out.y = (kCells[k][face].row + t) / kGrids[k].row;
  return out;
}

SizeInt NodeEnvironment::GetLayoutSize(std::int32_t layout, std::int32_t sizeIndex) {
  // Strip faces are b / 2 pixels wide and cross faces about b / 3, rounded down by the integer
  // division. Index 2 gives b = 512: a 256 x 1536 vertical strip, but a 512 x 682 vertical cross.
  const std::int32_t b = sizeIndex >= 0 && sizeIndex <= 6 ? 128 << sizeIndex : 128;
  switch (layout) {
    case kLatLong: return SizeInt{b, b / 2};
    case kVerticalCross: return SizeInt{b, 4 * b / 3};
    case kHorizontalCross: return SizeInt{4 * b / 3, b};
    case kVerticalStrip: return SizeInt{b / 2, 3 * b};
    case kHorizontalStrip: return SizeInt{3 * b, b / 2};
    default: return SizeInt{b, b};
  }
}

NodeEnvironment::NodeEnvironment(std::int32_t classId) : classId(classId) {}

// Deletes only the node's private group; the group in the attribute tree is not touched here.
NodeEnvironment::~NodeEnvironment() {
  for (std::int32_t id : resourceIds) ReleaseD3DResources(id);
  delete ownGroup;
}

String NodeEnvironment::GetClassName() const { return u"NodeEnvironment"; }
std::int32_t NodeEnvironment::GetClassId() const { return classId; }
std::int32_t NodeEnvironment::GetClassIdMask() const { return kClassIdMask; }
std::int32_t NodeEnvironment::GetClassLevel() const { return ClassLevel::Second; }

// Fails only when the base fails. If the group cannot be made or attached the node still counts as
// initialised, and WritableGroup creates a private group on the first write.
bool NodeEnvironment::Init() {
  if (!Node::Init()) return false;
  AttributeTemplate* own = GetTemplate();
  // Without a template the container starts empty, and the getters then answer with their own
  // defaults.
  DataContainer* group = own ? own->CreateContainer() : new (std::nothrow) DataContainer(String(), kClassId);
  if (!group || !GetAttributeTree()->SetContainer(ClassLevel::Second, group)) return true;
  ApplyClassPresets(kClassId, u"Environment", own, group);
  // The strip must be six times as high as wide, 64 x 384 here, or SampleStrip returns black.
  const struct {
    std::int32_t id;
    std::int32_t width;
    std::int32_t height;
  } images[] = {{kPreviewImageId, 360, 180}, {kImageId, 512, 256}, {kStripId, 64, 384}};
  for (const auto& image : images) {
    group->SetBitmap(image.id, Bitmap::CreateNew(RGBA8, image.width, image.height));
    group->SetPersistent(image.id, false);
  }
  group->SetInt32(kUpdateStateId, kNew);
  group->SetCustomData(kHarmonicsId, new (std::nothrow) CustomDataSphericalHarmonics);
  // The first environment in a document activates itself; later ones leave a valid active
  // environment alone.
  Document* document = GetDocument();
  if (document && !FromObject(document->GetActiveEnvironment())) MakeActive();
  return true;
}

// The tree's group takes precedence, so values written to the private group are no longer read
// once the tree has one.
DataContainer* NodeEnvironment::Group() const {
  DataContainer* group = GetLevel2Attributes();
  return group ? group : ownGroup;
}

// Returns null only when the private group cannot be allocated, so callers must test the result.
DataContainer* NodeEnvironment::WritableGroup() {
  if (DataContainer* group = Group()) return group;
  ownGroup = new (std::nothrow) DataContainer(String(), kClassId);
  return ownGroup;
}

Bitmap* NodeEnvironment::GroupBitmap(std::int32_t id) const {
  const Data* value = ValueOfKind(Group(), id, DataKindBitmap);
  return value ? value->GetBitmap() : nullptr;
}

// Owns the bitmap from the moment of the call: it is deleted here if no group can take it.
void NodeEnvironment::SetGroupBitmap(std::int32_t id, Bitmap* bitmap) {
  // Setting the bitmap that is already held changes nothing, so it is not replaced by itself. Null
  // passes through and clears the entry.
  if (bitmap && bitmap == GroupBitmap(id)) return;
  DataContainer* group = WritableGroup();
  if (!group) {
    delete bitmap;
    return;
  }
  group->SetBitmap(id, bitmap);
  group->SetPersistent(id, false);
}

void NodeEnvironment::SetImage(Bitmap* bitmap) { SetGroupBitmap(kImageId, bitmap); }
Bitmap* NodeEnvironment::GetImage() const { return GroupBitmap(kImageId); }
// The hooks around the swap do nothing in this class; an override can use them to act before and
// after the strip changes.
void NodeEnvironment::SetStrip(Bitmap* bitmap) {
  BeginImageUpdate();
  SetGroupBitmap(kStripId, bitmap);
  EndImageUpdate();
}
Bitmap* NodeEnvironment::GetStrip() const { return GroupBitmap(kStripId); }
Bitmap* NodeEnvironment::GetPreviewImage() const { return GroupBitmap(kPreviewImageId); }

void NodeEnvironment::SetPreviewImage(Bitmap* bitmap) {
  BeginImageUpdate();
  SetGroupBitmap(kPreviewImageId, bitmap);
  EndImageUpdate();
}

// The cast is checked, so custom data of another class reads as no harmonics.
CustomDataSphericalHarmonics* NodeEnvironment::GetHarmonics() const {
  const Data* value = ValueOfKind(Group(), kHarmonicsId, DataKindCustom);
  return value ? dynamic_cast<CustomDataSphericalHarmonics*>(value->GetCustomData()) : nullptr;
}

// Stores a copy, so the caller keeps its own object. Null is stored as null, and so is a copy that
// could not be allocated.
void NodeEnvironment::SetHarmonics(const CustomDataSphericalHarmonics* coefficients) {
  DataContainer* group = WritableGroup();
  if (!group) return;
  CustomDataSphericalHarmonics* copy = nullptr;
  if (coefficients) {
    copy = new (std::nothrow) CustomDataSphericalHarmonics;
    if (copy) copy->CopyFrom(*coefficients);
  }
  group->SetCustomData(kHarmonicsId, copy);
}

bool NodeEnvironment::GetComputeHarmonics() const {
  const Data* value = ValueOfKind(Group(), kComputeId, DataKindBool);
  return value ? value->GetBool() : true;
}

void NodeEnvironment::SetComputeHarmonics(bool value) {
  if (DataContainer* group = WritableGroup()) group->SetBool(kComputeId, value);
}

double NodeEnvironment::GetIntensity() const {
  const Data* value = ValueOfKind(Group(), kIntensityId, DataKindFloat64);
  return value ? value->GetFloat64() : 1.0;
}

void NodeEnvironment::SetIntensity(double value) {
  if (DataContainer* group = WritableGroup()) group->SetFloat64(kIntensityId, value);
}

std::int32_t NodeEnvironment::GetMapSizeIndex() const {
  const Data* value = ValueOfKind(Group(), kMapSizeIndexId, DataKindInt32);
  return value ? value->GetInt32() : 0;
}

// A missing state reads as 0, which is kNew, so such a node counts as not yet updated.
std::int32_t NodeEnvironment::GetUpdateState() const {
  const Data* value = ValueOfKind(Group(), kUpdateStateId, DataKindInt32);
  return value ? value->GetInt32() : 0;
}

void NodeEnvironment::SetUpdateState(std::int32_t state) {
  if (DataContainer* group = WritableGroup()) group->SetInt32(kUpdateStateId, state);
}

bool NodeEnvironment::IsActive() const {
  const Data* value = ValueOfKind(Group(), kActiveId, DataKindBool);
  return value && value->GetBool();
}

// Slots outside 0 to 2 answer -1, the same value as an id that has not been set.
std::int32_t NodeEnvironment::GetD3DResourceId(std::int32_t slot) const {
  return slot >= 0 && slot < 3 ? resourceIds[slot] : -1;
}

void NodeEnvironment::SetD3DResourceId(std::int32_t slot, std::int32_t id) {
  if (slot >= 0 && slot < 3) resourceIds[slot] = id;
}

// Marks the resources dirty but keeps their ids.
void NodeEnvironment::InvalidateResources() {
  for (std::int32_t id : resourceIds) SetD3DResourcesDirty(id, true);
}

void NodeEnvironment::MarkMaterialsChanged() {
  Document* document = GetDocument();
  ClassLibrary* library = document ? document->GetClassLibrary() : nullptr;
  if (!library) return;
  for (std::int32_t i = 0; i < library->GetObjectCount(); ++i) {
    if (Material* material = Material::FromObject(library->GetObject(i))) material->SetDefinesChanged(1);
  }
}

// Clears the other flags before setting its own, then updates the document and the materials. It
// writes the attributes directly and records no undo step; RecordAttributesChange covers that
// beforehand.
void NodeEnvironment::MakeActive() {
  Document* document = GetDocument();
  ClassLibrary* library = document ? document->GetClassLibrary() : nullptr;
  if (library) {
    for (std::int32_t i = 0; i < library->GetObjectCount(); ++i) {
      BaseClass* object = library->GetObject(i);
      // The masked comparison also catches derived environment classes.
      if (object == this || !IsClassIdOfKind(object->GetClassId(), kClassId, kClassIdMask)) continue;
      if (DataContainer* group = object->GetLevel2Attributes()) group->SetBool(kActiveId, false);
    }
  }
  if (DataContainer* group = WritableGroup()) group->SetBool(kActiveId, true);
  if (DataContainer* attributes = document ? document->GetAttributes() : nullptr) {
    attributes->SetInt32(kActiveEnvironmentId, GetObjectId());
  }
  MarkMaterialsChanged();
}

// The base runs first, so that MakeActive stores the id this node has after the remapping.
void NodeEnvironment::RemapObjectIds(const MergeOptions* options) {
  Node::RemapObjectIds(options);
  if (IsActive()) MakeActive();
}

// Passes other than 2 return at once, without reaching the base either.
void NodeEnvironment::Evaluate(std::int32_t pass) {
  if (pass != 2) return;
  // Overwrites whatever state was there, so a change that arrives during kUpdating is recorded as
  // kChanged.
  if (HasChangeFlags(1)) {
    if (DataContainer* group = Group()) group->SetInt32(kUpdateStateId, kChanged);
  }
  Node::Evaluate(pass);
}

// The active box is locked while it is ticked: an environment is switched off by activating
// another one, not by clearing its own box. Intensity can be edited only while harmonics are
// computed.
bool NodeEnvironment::IsAttributeEnabled(std::int32_t attributeId) {
  if (attributeId == kActiveId) return !IsActive();
  if (attributeId == kIntensityId) return GetComputeHarmonics();
  return Node::IsAttributeEnabled(attributeId);
}

// The window button is handled completely here, even with no opener installed, and does not reach
// the base.
void NodeEnvironment::OnControlCommand(std::int32_t attributeId, std::int32_t argument) {
  if (attributeId == kWindowButtonId) {
    if (windowOpener) windowOpener(GetObjectId());
    return;
  }
  Node::OnControlCommand(attributeId, argument);
}

// The base records first, and the snapshots then join the command at undo position 0. This must
// run before MakeActive clears the flags, because only environments still flagged are added.
void NodeEnvironment::RecordAttributesChange(std::int32_t attributeId, String label) {
  Node::RecordAttributesChange(attributeId, label);
  if (attributeId != kActiveId) return;
  Document* document = GetDocument();
  ManagerHistory* history = document ? document->GetHistory() : nullptr;
  ClassLibrary* library = document ? document->GetClassLibrary() : nullptr;
  HistoryCommand* command = history && history->GetUndoCount() > 0 ? history->GetUndo(0) : nullptr;
  if (!command || !library) return;
  for (std::int32_t i = 0; i < library->GetObjectCount(); ++i) {
    BaseClass* object = library->GetObject(i);
    if (object != this && FlagOf(object)) command->AddSnapshot(object, u"Attributes Changed");
  }
}

// An edit of the flag activates this node whichever value was written, so the document is not left
// without an active environment.
void NodeEnvironment::OnAttributesChanged(std::int32_t attributeId) {
  if (attributeId == kActiveId) MakeActive();
  if (attributeId == kMapSizeIndexId) InvalidateResources();
  Node::OnAttributesChanged(attributeId);
}

// The restored snapshots already hold the right flags, so only the document's id is repaired here.
// When it already matches, the method stops and spares every material a new define table.
void NodeEnvironment::OnAttributesRestored(std::int32_t recordKind) {
  Node::OnAttributesRestored(recordKind);
  if (!IsActive()) return;
  Document* document = GetDocument();
  DataContainer* attributes = document ? document->GetAttributes() : nullptr;
  if (!attributes) return;
  const Data* current = ValueOfKind(attributes, kActiveEnvironmentId, DataKindInt32);
  if (current && current->GetInt32() == GetObjectId()) return;
  attributes->SetInt32(kActiveEnvironmentId, GetObjectId());
  MarkMaterialsChanged();
}

Dialog* NodeEnvironment::BuildDialog(Window* window, Control* parent) {
  auto* dialog = new (std::nothrow) Dialog(window);
  if (!dialog) return nullptr;
  AddNodeRows(*dialog, parent, false);
  // Hands the dialog the same group the getters read, including the private one of a node made
  // without Init.
  dialog->SetData(Group(), GetTemplate(), kClassId);
  Control* group = dialog->AddGroup(parent, kGroupId, Dialog::kGroupOuter);
  dialog->AddImage(group, kPreviewImageId);
  dialog->AddSeparator(group, kSeparators[0]);
  dialog->AddCheckBox(group, kActiveId);
  dialog->AddSeparator(group, kSeparators[1]);
  dialog->AddCheckBox(group, kComputeId);
  dialog->AddEdit(group, kIntensityId, Dialog::kEditNumeric, 0, true, false);
  dialog->AddSeparator(group, kSeparators[2]);
  dialog->AddCombo(group, kMapSizeIndexId);
  dialog->AddSeparator(group, kSeparators[3]);
  dialog->AddButton(group, kWindowButtonId);
  return dialog;
}

bool NodeEnvironment::Draw(ControlView3D* view) {
  D3DView* renderer = view ? view->GetD3DView() : nullptr;
  // The view needs no test of its own here, since a renderer can only have come from a view that
  // is not null.
  if (renderer && view->ShowEnvironments() && GetViewServices().IsDirect3DReady()) {
    D3DRenderEventCollection* collection = renderer->CreateRenderEventCollection(kSortKey, GetWorldPosition());
    if (collection) {
      renderer->CreateMatrixEvent(collection, -1, GetWorldMatrix());
      // The background keeps its colours in every component mode.
      renderer->CreateEnvironmentEvent(collection, this, 0);
    }
  }
  return Node::Draw(view);
}

// Picks the target's size and type, then lets ConvertRows fill it in bands. The source is only
// read and stays with the caller.
Bitmap* NodeEnvironment::ConvertToLayout(const Bitmap* source, std::int32_t layout, std::int32_t sizeIndex,
                                         std::int32_t pixelChoice) {
  if (!source || (source->GetType() != RGBA8 && source->GetType() != RGBAFloat)) return nullptr;
  const SizeInt size = GetLayoutSize(layout, sizeIndex);
  const std::int32_t type = pixelChoice == 1 ? RGBAFloat : (pixelChoice == 2 ? RGBA8 : source->GetType());
  Bitmap* target = Bitmap::CreateNew(type, size.cx, size.cy);
  if (!target) return nullptr;
  Conversion conversion{this, source, target, layout, 1.0 / size.cx, 1.0 / size.cy, type == RGBA8};
  if (JobScheduler* scheduler = Services().GetJobScheduler()) {
    // Must not return before all bands are done, as they point to the local conversion and the
    // target is handed out right after.
    scheduler->RunRowBands(size.cx, size.cy, ConvertRows, &conversion);
  } else {
    // Without a scheduler the whole image is one band on the calling thread.
    ConvertRows(&conversion, 0, size.cy, size.cx);
  }
  return target;
}

// Runs on the calling thread, one virtual SampleLatLong call per pixel.
Bitmap* NodeEnvironment::BakeLatLong(std::int32_t width, std::int32_t height, bool floatPixels) {
  if (width < 1 || height < 1) return nullptr;
  Bitmap* target = Bitmap::CreateNew(floatPixels ? RGBAFloat : RGBA8, width, height);
  if (!target) return nullptr;
  for (std::int32_t i = 0; i < height; ++i) {
    for (std::int32_t j = 0; j < width; ++j) {
      // Passes half a pixel as the sample's extent in each direction: a width of 512 gives du =
      // 0.5 / 512, about 0.00098.
      Color c = SampleLatLong(static_cast<double>(j) / width, static_cast<double>(i) / height, 0.5 / width,
                              0.5 / height, false);
      if (!floatPixels) c = Color{Unit(c.red), Unit(c.green), Unit(c.blue), Unit(c.alpha)};
      target->SetPixel(PointInt{j, i}, c);
    }
  }
  return target;
}

// Blur becomes the same extent in u and v, so a blur of 24 gives 0.01 for both. The direction
// should have unit length, as the mapping reads its y as a cosine.
Color NodeEnvironment::SampleDirection(const Vector& direction, double blur) {
  const PointFloat uv = LayoutFromDirection(kLatLong, direction, 0);
  const double f = blur / 2400.0;
  return SampleLatLong(uv.x, uv.y, f, f, false);
}

// Ignores its arguments. Overriding this one method is enough to feed BakeLatLong, SampleDirection
// and SampleEnvironment.
Color NodeEnvironment::SampleLatLong(double, double, double, double, bool) { return kBlack; }

Color NodeEnvironment::SampleEnvironment(double u, double v, double du, double dv, bool pointSampling) {
  return SampleLatLong(u, v, du, dv, pointSampling);
}

// Existing coefficients are overwritten in place, so pointers from GetHarmonics see the new
// values; an object is created only when none is there. The projection receives this node as its
// sampler and so reads it through SampleEnvironment.
void NodeEnvironment::ComputeHarmonics() {
  DataContainer* group = WritableGroup();
  if (!group) return;
  CustomDataSphericalHarmonics* target = GetHarmonics();
  if (!target) {
    target = new (std::nothrow) CustomDataSphericalHarmonics;
    if (!target || !group->SetCustomData(kHarmonicsId, target)) return;
  }
  Array<Vector> sums;
  ComputeEnvironmentSH(*target, sums, group, *this, true);
  String text(u"SH Cooefs: \n");
  for (std::int32_t i = 0; i < 9; ++i) {
    const Color& c = (*target)[i];
    text = text + String::FromVector(Vector{c.red, c.green, c.blue, c.alpha}, 2) + String(u"\n");
  }
  DebugOutput(text, false);
}

// Not interchangeable with the kLatLong mapping: v = 0 is -Y here but +Y there, and at v = 0.5, u
// = 0.25 is +X here but -X there.
Vector NodeEnvironment::DirectionOf(double u, double v) {
  // The angles of the harmonics projection, so that its basis and these samples agree.
  const double phi = 1.5 * kPi - 2.0 * kPi * u;
  const double theta = kPi * v;
  const double s = std::sin(theta);
  return Vector{-std::cos(phi) * s, -std::cos(theta), std::sin(phi) * s, 0.0};
}

Color NodeEnvironment::SampleStrip(const Vector& d) const {
  Color c = kBlack;
  const Bitmap* strip = GetStrip();
  if (!strip) return c;
  const std::int32_t side = strip->GetWidth();
  // A strip too short for six square faces gives black instead of reads past its end.
  if (side <= 0 || strip->GetHeight() < 6 * side) return c;
  // Ties prefer X, then Y, then Z, unlike LayoutFromDirection: (1, 1, 0) reads the +X face here.
  const double ax = std::fabs(d.x), ay = std::fabs(d.y), az = std::fabs(d.z);
  std::int32_t face = 0;
  double sc = 0.0, tc = 0.0, ma = 1.0;
  // Face axes of a Direct3D cube, so that the strip reads as the GPU samples it.
  if (ax >= ay && ax >= az) {
    face = d.x >= 0.0 ? 0 : 1;
    ma = ax;
    sc = d.x >= 0.0 ? -d.z : d.z;
    tc = -d.y;
  } else if (ay >= az) {
    face = d.y >= 0.0 ? 2 : 3;
    ma = ay;
    sc = d.x;
    tc = d.y >= 0.0 ? d.z : -d.z;
  } else {
    face = d.z >= 0.0 ? 4 : 5;
    ma = az;
    sc = d.z >= 0.0 ? d.x : -d.x;
    tc = -d.y;
  }
  // Only the zero vector gets here with ma = 0, and it has no face to read.
  if (ma <= 0.0) return c;
  // Dividing by the largest component makes the vector's length irrelevant. With a side of 64, +Z
  // gives face 4 and s = t = 0.5, so pixel (32, 4 * 64 + 32) = (32, 288).
  const double s = (sc / ma + 1.0) * 0.5, t = (tc / ma + 1.0) * 0.5;
  // The nearest pixel is taken without filtering. The clamp is needed because s = 1 would give
  // column 64 in a face of 64; for t the same slip would read the next face down.
  const std::int32_t x = std::clamp(static_cast<std::int32_t>(s * side), 0, side - 1);
  const std::int32_t y = std::clamp(static_cast<std::int32_t>(t * side), 0, side - 1);
  strip->GetPixel(c, PointInt{x, face * side + y});
  return c;
}

}  // namespace QEL
