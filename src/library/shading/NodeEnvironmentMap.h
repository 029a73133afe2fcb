#pragma once
// The environment lit from an image file (class id 0x1D10): a mirror ball, an angular map,
// a latitude-longitude panorama or a cube cross. Loading turns the file into a
// latitude-longitude image of a power-of-two width in parallel row bands and projects it
// once into its own harmonics; sampling reads that image through its mip levels with an
// intensity and a gamma. Everything else is the base's.
#include <cstdint>

#include "library/shading/NodeEnvironment.h"

namespace QEL {

class JobScheduler;

class NodeEnvironmentMap : public NodeEnvironment {
 public:
  static constexpr std::int32_t kMapClassId = 0x1D10;
  static constexpr std::int32_t kCommandId = 0x1260;
  static constexpr std::int32_t kIconId = 48;
  // Attributes of the group 0x300.
  static constexpr std::int32_t kLatLongImageId = 0x4000;
  static constexpr std::int32_t kFileNameId = 0x4010;
  static constexpr std::int32_t kFileLayoutId = 0x4020;
  static constexpr std::int32_t kMapIntensityId = 0x4030;
  static constexpr std::int32_t kMapGammaId = 0x4040;
  static constexpr std::int32_t kFileWidthId = 0x4050;
  static constexpr std::int32_t kFileHeightId = 0x4060;
  static constexpr std::int32_t kImageHarmonicsId = 0x4100;
  static constexpr std::int32_t kMapGroupId = 0x4A00;
  static constexpr std::int32_t kMapSeparatorId = 0x4B00;

  static BaseClass* NewObject();
  // Registers the "Environment Map" template; false when it cannot be made.
  static bool BuildAttributeTemplate();
  static AttributeTemplate* GetTemplate();
  static NodeEnvironmentMap* FromObject(BaseClass* object);
  // A new map environment made through the class registry, attached to the document and
  // initialised; null when either fails.
  static NodeEnvironmentMap* Create(Document* document);

  NodeEnvironmentMap();

  String GetClassName() const override;
  std::int32_t GetClassIdMask() const override;
  std::int32_t GetClassLevel() const override;
  std::int32_t GetIconId() const override;
  bool Init() override;
  void OnDocumentLoaded(std::int32_t value) override;
  void OnAttributesChanged(std::int32_t attributeId) override;
  Dialog* BuildDialog(Window* window, Control* parent) override;
  // Never baked wider than the loaded image.
  void LimitMapSize(std::int32_t& sizeIndex) override;
  // Caches the image and its settings and builds its mip chain once.
  void BeginSampling() override;
  // Copies, enlarges or halves the loaded image (the result may be smaller than asked);
  // adjust applies the intensity and the gamma.
  Bitmap* BakeLatLong(std::int32_t width, std::int32_t height, bool adjust) override;
  Color SampleLatLong(double u, double v, double du, double dv, bool raw) override;
  // The loaded image's projection scaled by the intensities; zero with compute off.
  void ComputeHarmonics() override;

  // The power-of-two width of the latitude-longitude image made from a file of the layout.
  virtual std::int32_t GetLatLongWidth(std::int32_t layout, std::int32_t width, std::int32_t height);
  // Reads the file (or the resources entry of that name) and converts it; a file that
  // cannot be read leaves no image and zero harmonics.
  virtual void LoadImage(const String& fileName);

  // A new latitude-longitude image of the width (height half of it) sampled from a file
  // image of the layout, in row bands on the scheduler or, without one, on this thread;
  // null when it cannot be made or a cube layout leaves no pixel per face.
  static Bitmap* ConvertToLatLong(const Bitmap& file, std::int32_t fileLayout, std::int32_t width,
                                  JobScheduler* scheduler);

  Bitmap* GetLatLongImage() const;
  CustomDataSphericalHarmonics* GetImageHarmonics() const;

 private:
  DataContainer* MapGroup() const;

  Bitmap* image = nullptr;
  std::int32_t layout = kLatLong;
  double intensity = 1.0;
  double gamma = 2.2;
};

}  // namespace QEL
