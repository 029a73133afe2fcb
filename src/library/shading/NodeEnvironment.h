#pragma once
// The scene node that lights the scene from all directions and shows a background (class
// ids 0x1D00 under mask 0xFF00). One environment of a document is the active one: materials
// take their diffuse light from its harmonics and their reflections from its images, and
// the renderer draws it behind the scene. It keeps three images (a preview, a
// latitude-longitude map and a strip of six cube faces) and its nine harmonics
// coefficients as attributes that are not saved; the update thread rebuilds them through
// the sampling below. The base is a black environment. The layout mappings are pure and
// run in job workers at once.
#include <cstdint>

#include "library/core/Array.h"
#include "library/core/Color.h"
#include "library/core/Rect.h"
#include "library/core/Vector.h"
#include "library/d3d/d3d11/D3DResourceHolder.h"
#include "library/data/CustomDataSphericalHarmonics.h"
#include "library/nodes/Node.h"

namespace QEL {

class Bitmap;

// Opens the environment window for an object id; the application installs it.
using EnvironmentWindowOpener = void (*)(std::int32_t objectId);
void SetEnvironmentWindowOpener(EnvironmentWindowOpener opener);

class NodeEnvironment : public Node, public EnvironmentSampler, public D3DResourceHolder {
 public:
  static constexpr std::int32_t kClassId = 0x1D00;
  static constexpr std::int32_t kClassIdMask = 0xFF00;
  // Attributes of the group 0x200.
  static constexpr std::int32_t kPreviewImageId = 0x3000;
  static constexpr std::int32_t kImageId = 0x3010;
  static constexpr std::int32_t kStripId = 0x3020;
  static constexpr std::int32_t kUpdateStateId = 0x3030;
  static constexpr std::int32_t kActiveId = 0x3080;
  static constexpr std::int32_t kMapSizeIndexId = 0x3100;
  static constexpr std::int32_t kHarmonicsId = 0x3200;
  static constexpr std::int32_t kComputeId = kHarmonicsComputeId;
  static constexpr std::int32_t kIntensityId = kHarmonicsIntensityId;
  static constexpr std::int32_t kWindowButtonId = 0x3300;
  static constexpr std::int32_t kGroupId = 0x3A00;
  // The document's attribute naming the active environment.
  static constexpr std::int32_t kActiveEnvironmentId = 0x1010;
  // Update states: new, changed, updating, up to date.
  enum UpdateState : std::int32_t { kNew = 0, kChanged = 1, kUpdating = 2, kUpToDate = 3 };
  enum Layout : std::int32_t {
    kMirrorBall = 0,
    kAngular = 1,
    kLatLong = 2,
    kVerticalCross = 3,
    kHorizontalCross = 4,
    kVerticalStrip = 5,
    kHorizontalStrip = 6,
  };
  // The collection an environment draws in.
  static constexpr std::int32_t kSortKey = 4;

  static BaseClass* NewObject();
  // Registers the "Environment" template; false when it cannot be made.
  static bool BuildAttributeTemplate();
  static AttributeTemplate* GetTemplate();
  // The object as an environment node: null for null and for other objects.
  static NodeEnvironment* FromObject(BaseClass* object);

  // The direction seen at an image coordinate of a layout; the zero vector where the
  // coordinate shows none and for layouts outside 0-6.
  static Vector DirectionFromLayout(std::int32_t layout, PointFloat uv);
  // The image coordinate at which a direction is seen; the face size (pixels of one cube
  // face) keeps cube samples off the faces' two outer pixel rows. (-1, -1) for layouts
  // outside 0-6; always finite.
  static PointFloat LayoutFromDirection(std::int32_t layout, const Vector& direction, std::int32_t faceSize);
  // Pixels of a layout at a size index (base 128 .. 8192 for 0 .. 6, else 128).
  static SizeInt GetLayoutSize(std::int32_t layout, std::int32_t sizeIndex);

  explicit NodeEnvironment(std::int32_t classId = kClassId);
  NodeEnvironment(const NodeEnvironment&) = delete;
  NodeEnvironment& operator=(const NodeEnvironment&) = delete;
  ~NodeEnvironment() override;

  String GetClassName() const override;
  std::int32_t GetClassId() const override;
  std::int32_t GetClassIdMask() const override;
  std::int32_t GetClassLevel() const override;
  bool Init() override;
  // A merged active environment becomes the document's only active one.
  void RemapObjectIds(const MergeOptions* options) override;
  void Evaluate(std::int32_t pass) override;
  bool IsAttributeEnabled(std::int32_t attributeId) override;
  void OnControlCommand(std::int32_t attributeId, std::int32_t argument) override;
  // An activation's undo step also holds the other environments it clears.
  void RecordAttributesChange(std::int32_t attributeId, String label) override;
  void OnAttributesChanged(std::int32_t attributeId) override;
  // Undoing an activation points the document back at the environment that is active again.
  void OnAttributesRestored(std::int32_t recordKind) override;
  Dialog* BuildDialog(Window* window, Control* parent) override;
  // Only with the view showing environments and the renderer ready: one collection with
  // the node's matrix and its environment event.
  bool Draw(ControlView3D* view) override;

  virtual void BeginImageUpdate() {}
  virtual void EndImageUpdate() {}
  // Clears the flag of every other environment of the document, sets its own and points
  // the document at it.
  virtual void MakeActive();
  // A new bitmap of the source latitude-longitude image in the layout, owned by the caller:
  // pixel choice 1 float, 2 8-bit, else the source's type. Null for a missing source or one
  // that is neither 8-bit nor float RGBA.
  virtual Bitmap* ConvertToLayout(const Bitmap* source, std::int32_t layout, std::int32_t sizeIndex,
                                  std::int32_t pixelChoice);
  void SetEventResourceId(std::int32_t id) { resourceIds[kEnvironment] = id; }
  std::int32_t GetEventResourceId() const { return resourceIds[kEnvironment]; }
  void SetMapResourceId(std::int32_t id) { resourceIds[kEnvironmentImage] = id; }
  std::int32_t GetMapResourceId() const { return resourceIds[kEnvironmentImage]; }
  void SetCubeResourceId(std::int32_t id) { resourceIds[kEnvironmentCube] = id; }
  std::int32_t GetCubeResourceId() const { return resourceIds[kEnvironmentCube]; }
  std::int32_t GetResourceId() const { return GetEventResourceId(); }
  std::int32_t GetImageResourceId() const { return GetMapResourceId(); }
  std::int32_t GetD3DResourceId(std::int32_t slot) const override;
  void SetD3DResourceId(std::int32_t slot, std::int32_t id) override;
  // Every GPU resource of the three ids is rebuilt before it is drawn again.
  virtual void InvalidateResources();
  virtual void LimitMapSize(std::int32_t&) {}
  virtual void BeginSampling() {}
  virtual void EndSampling() {}
  // A map of the given size sampled from SampleLatLong, 8-bit channels clamped; null for a
  // size below 1.
  virtual Bitmap* BakeLatLong(std::int32_t width, std::int32_t height, bool floatPixels);
  virtual Color SampleDirection(const Vector& direction, double blur);
  // The radiance at a latitude-longitude coordinate; black in the base.
  virtual Color SampleLatLong(double u, double v, double du, double dv, bool raw);
  // Projects the environment onto its harmonics and writes the coefficients to the
  // debugger output.
  virtual void ComputeHarmonics();
  Color SampleEnvironment(double u, double v, double du, double dv, bool pointSampling) override;

  std::int32_t GetMapSizeIndex() const;
  std::int32_t GetUpdateState() const;
  void SetUpdateState(std::int32_t state);
  bool IsActive() const;
  void SetPreviewImage(Bitmap* bitmap);
  void SetStripImage(Bitmap* bitmap) { SetStrip(bitmap); }

  // Null coefficients stand for an environment that has none.
  CustomDataSphericalHarmonics* GetHarmonics() const;
  void SetHarmonics(const CustomDataSphericalHarmonics* coefficients);
  // Take the bitmap over; null removes it. The strip is one face wide and six high, faces
  // +x, -x, +y, -y, +z, -z from the top.
  void SetImage(Bitmap* bitmap);
  Bitmap* GetImage() const;
  void SetStrip(Bitmap* bitmap);
  Bitmap* GetStrip() const;
  Bitmap* GetPreviewImage() const;

  // "Harmonics - Compute" and "Harmonics - Intensity"; true and 1 when missing.
  bool GetComputeHarmonics() const;
  void SetComputeHarmonics(bool value);
  double GetIntensity() const;
  void SetIntensity(double value);

  // The direction of texture coordinates as the harmonics projection walks them:
  // u around the y axis, v along the polar angle from -y (0) to +y (1).
  static Vector DirectionOf(double u, double v);
  // The strip's colour towards a direction as the GPU samples the cube; black without a
  // strip.
  Color SampleStrip(const Vector& direction) const;

 protected:
  // The group 0x200; a node made without Init keeps its values in a group of its own.
  DataContainer* Group() const;
  DataContainer* WritableGroup();

 private:
  Bitmap* GroupBitmap(std::int32_t id) const;
  void SetGroupBitmap(std::int32_t id, Bitmap* bitmap);
  // Every material of the document draws with a new define table.
  void MarkMaterialsChanged();

  std::int32_t classId;
  std::int32_t resourceIds[3] = {-1, -1, -1};
  DataContainer* ownGroup = nullptr;
};

}  // namespace QEL
