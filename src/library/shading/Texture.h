#pragma once
// Base of every texture of a document (class ids 0x2000 under mask 0xF000): an object that
// answers a colour for texture coordinates. Textures run only on the processor; each is
// baked into a thumbnail, a preview and a full-size image that the renderer uploads. The
// base owns what every texture shares: the filter and bake attributes, the bake size rule,
// wrapping and filtering, and the program-wide sample tables. Concrete textures give the
// colour function (SampleRaw), cache their attributes in PrepareSampling and may have a
// natural size. The base answers opaque black.
#include <cstdint>

#include "library/core/Color.h"
#include "library/core/Rect.h"
#include "library/core/String.h"
#include "library/core/Vector.h"
#include "library/d3d/d3d11/D3DResourceHolder.h"
#include "library/data/BaseClass.h"

namespace QEL {

class AttributeTemplate;
class Bitmap;
class Control;
class Dialog;
class Link;

// The filter attributes as sampling reads them.
struct TextureFilter {
  std::int32_t type = 0;
  double size = 0.0;
  std::int32_t samples = 1;
  bool acrossU = false;
  bool acrossV = false;
  bool acrossW = false;
};

// What a bake hands over: the 88 x 88 thumbnail, the 256 x 256 preview and the baked image,
// each owned by the receiver.
struct TextureBakeResult {
  Bitmap* thumbnail = nullptr;
  Bitmap* preview = nullptr;
  Bitmap* image = nullptr;
};

// Asked after every row of a bake; true stops it.
using TextureBakeStop = bool (*)(void* context);

class Texture : public BaseClass, public D3DResourceHolder {
 public:
  static constexpr std::int32_t kClassId = 0x2000;
  static constexpr std::int32_t kClassIdMask = 0xF000;
  static constexpr std::int32_t kIconId = 577;
  // The change flag of textures.
  static constexpr std::int32_t kChangeFlag = 8;
  // Attributes of the first level.
  static constexpr std::int32_t kThumbnailId = 0x2000;
  static constexpr std::int32_t kPreviewId = 0x2010;
  static constexpr std::int32_t kImageBitmapId = 0x2020;
  static constexpr std::int32_t kBakeStateId = 0x2030;
  static constexpr std::int32_t kBenchmarkButtonId = 0x2080;
  static constexpr std::int32_t kFilterTypeId = 0x2100;
  static constexpr std::int32_t kFilterSizeId = 0x2110;
  static constexpr std::int32_t kFilterSamplesId = 0x2120;
  static constexpr std::int32_t kFilterAcrossUId = 0x2130;
  static constexpr std::int32_t kFilterAcrossVId = 0x2140;
  static constexpr std::int32_t kFilterAcrossWId = 0x2150;
  static constexpr std::int32_t kResolutionId = 0x2200;
  static constexpr std::int32_t kBakeWidthId = 0x2210;
  static constexpr std::int32_t kBakeHeightId = 0x2220;
  // Panel rows of class 0x2000's strings.
  static constexpr std::int32_t kNameGroupId = 0x2A00;
  static constexpr std::int32_t kPreviewGroupId = 0x2A10;
  static constexpr std::int32_t kResolutionSectionId = 0x2A30;
  static constexpr std::int32_t kThumbnailSize = 88;
  static constexpr std::int32_t kPreviewSize = 256;
  static constexpr std::int32_t kTableSize = 256;
  // At most this many nested evaluations.
  static constexpr std::int32_t kMaximumDepth = 8;
  // Bake states: new, changed, with the texture thread, baked.
  enum BakeState : std::int32_t { kBakeNew = 0, kBakeChanged = 1, kBaking = 2, kBaked = 3 };
  // Filter types: none, box, tent, jittered box, disc.
  enum FilterType : std::int32_t { kFilterNone = 0, kFilterBox = 1, kFilterTent = 2, kFilterJitter = 3, kFilterDisc = 4 };

  static BaseClass* NewObject();
  // Registers the "Texture" template; false when it cannot be made.
  static bool BuildAttributeTemplate();
  static AttributeTemplate* GetTemplate();
  // The object as a texture: null for null and for objects outside the texture family.
  static Texture* FromObject(BaseClass* object);
  // The baked size of a resolution value and a native size: 2^(r + 3) for 1..10; for 0
  // the nearest powers of two of a native size in [16, 8192], 512 without one; else 512.
  static SizeInt BakeSizeOf(std::int32_t resolution, SizeInt native);

  Texture();
  Texture(const Texture&) = delete;
  Texture& operator=(const Texture&) = delete;
  ~Texture() override;

  String GetClassName() const override;
  std::int32_t GetClassId() const override;
  std::int32_t GetClassIdMask() const override;
  std::int32_t GetClassLevel() const override;
  std::int32_t GetIconId() const override;
  bool Init() override;
  void OnAttributesRestored(std::int32_t recordKind) override;
  void OnTimeChanged() override;
  // Passes the change on only when the dependency changed as a texture.
  void OnDependencyChanged(std::int32_t changeFlags) override;
  void OnAttributesChanged(std::int32_t attributeId) override;
  void Evaluate(std::int32_t pass) override;
  void CacheValues() override;
  void OnControlCommand(std::int32_t attributeId, std::int32_t argument) override;

  // False when the depth is already above kMaximumDepth.
  virtual bool EnterEvaluation();
  virtual void LeaveEvaluation();
  virtual std::int32_t GetEvaluationDepth() const { return depth; }
  // Writes the bake width and height from the resolution and the native size.
  virtual void UpdateBakeSize();
  void SetResourceId(std::int32_t id) { resourceId = id; }
  std::int32_t GetResourceId() const { return resourceId; }
  std::int32_t GetD3DResourceId(std::int32_t slot) const override { return slot == SlotMain ? resourceId : -1; }
  void SetD3DResourceId(std::int32_t slot, std::int32_t id) override {
    if (slot == SlotMain) resourceId = id;
  }
  virtual void SetResourcesDirty(bool dirty);
  // (radical inverse of i in base 2, in base 3, 0, 0).
  static Vector GetHaltonPoint(std::int32_t i);
  // Three draws of the start-up random sequence over [0, 1], stored z, y, x.
  static Vector GetRandomOffset(std::int32_t i);
  // Fills the program-wide tables once; on the user-interface thread.
  static void InitSampleTables();
  static const Vector& GetTableHalton(std::int32_t i);
  static const Vector& GetTableOffset(std::int32_t i);
  // Filters only at an evaluation depth of at most 1.
  virtual Color Sample(double u, double v, bool filtered);
  virtual Color Sample3D(double u, double v, double w, bool filtered);
  // Wrapped into [0, 1); the raw colour at (u, v, 0.5). Non-finite coordinates give
  // opaque black.
  virtual Color SamplePlain(double u, double v);
  virtual Color SamplePlain3D(double u, double v, double w);
  virtual Color SampleFiltered(double u, double v, std::int32_t type, double size, std::int32_t samples,
                               bool acrossU, bool acrossV);
  virtual Color SampleFiltered3D(double u, double v, double w, const TextureFilter& filter);
  // Copies the filter attributes; every concrete texture extends it and calls it first.
  virtual void PrepareSampling();
  virtual void ReleaseSampling() {}
  // The colour function without wrapping or filtering.
  virtual Color SampleRaw(double u, double v, double w);
  virtual void RefreshSampling() { PrepareSampling(); }
  virtual void EndSampling() { ReleaseSampling(); }
  // Black unless the texture samples two-dimensional space.
  virtual Color SamplePreview(double u, double v, std::int32_t repeatU, std::int32_t repeatV);
  // Times a million filtered samples and shows the seconds in a window.
  virtual void RunSamplingBenchmark();
  double MeasureSampling(std::int32_t count);
  virtual bool IsSelected();
  virtual bool IsHighDynamicRange() const { return false; }
  virtual std::int32_t GetSampleSpace() const { return 0; }
  virtual SizeInt GetNativeSize() const { return SizeInt{0, 0}; }
  // An image whose block-compressed payload the bake passes on unchanged; null for none.
  virtual const Bitmap* GetCompressedImage() const { return nullptr; }

  // The thumbnail, preview and baked image of the current attributes, after the caller
  // prepared sampling; false when a bitmap cannot be made or the stop test answered true,
  // with nothing handed over.
  bool Bake(TextureBakeResult& result, TextureBakeStop stop, void* context);
  // The baked image's pixels into the target, from filtered samples; false when stopped.
  bool BakeImage(Bitmap& target, TextureBakeStop stop, void* context) { return BakeInto(target, false, stop, context); }

  Bitmap* GetThumbnailBitmap() const;
  std::int32_t GetBakeState() const;
  const TextureFilter& GetFilter() const { return filter; }

  // The baked image: it changed, so its GPU copies are rebuilt before they are drawn again.
  virtual void OnImageChanged();
  std::int32_t GetImageChangeCount() const { return imageChanges; }
  // Takes the bitmap over as the baked image; null removes the image.
  void SetImageBitmap(Bitmap* bitmap);
  Bitmap* GetImageBitmap() const;

  const String& GetTextureName() const { return name; }
  void SetTextureName(String value) { name = value; }

  // The rows every concrete panel starts with: name, preview, in debug mode the benchmark
  // button, and the resolution section.
  void BuildNamePanel(Dialog& dialog, Control* parent);
  void BuildPreviewPanel(Dialog& dialog, Control* parent);

  // The texture a link names, for a texture that samples others: null for an empty or
  // dangling link, for a target outside the texture family, and for an input whose own
  // inputs lead back to this texture or run deeper than any sampler recursion may go.
  Texture* ResolveInput(const Link* link) const;

 private:
  bool BakeInto(Bitmap& target, bool preview, TextureBakeStop stop, void* context);

  std::int32_t depth = 0;
  std::int32_t resourceId = -1;
  TextureFilter filter;
  // Holds the baked image of a texture without attributes.
  Bitmap* image = nullptr;
  std::int32_t imageChanges = 0;
  String name;
};

}  // namespace QEL
