#pragma once
// The texture of an image file. The path lives in the attributes; the image is loaded when
// the path is edited and again after a scene is read (the image itself is never saved),
// searching the document's folder, the current folder, the search folders and the resources
// package when the path does not lead to a file. Eight-bit images sample through a tone
// table, float images through a power curve; an image read from a DDS file keeps its
// compressed payload, which the bake hands to the renderer unchanged.
#include <cstdint>

#include "library/core/String.h"
#include "library/shading/TextureOfClass.h"

namespace QEL {

class Bitmap;

class TextureBitmap : public TextureOfClass<TextureBitmap, 0x2010> {
 public:
  static constexpr std::int32_t kIconId = 832;
  // Attributes of the group 0x200.
  static constexpr std::int32_t kLoadedImageId = 0x3000;
  static constexpr std::int32_t kFileId = 0x3010;
  static constexpr std::int32_t kIntensityId = 0x3020;
  static constexpr std::int32_t kGammaId = 0x3030;
  static constexpr std::int32_t kImageWidthId = 0x3040;
  static constexpr std::int32_t kImageHeightId = 0x3050;
  static constexpr std::int32_t kGroupId = 0x3A00;
  static constexpr std::int32_t kSeparatorId = 0x3B00;

  // Registers "Texture Bitmap"; false when it cannot be made.
  static bool BuildAttributeTemplate();
  // The tone curve of 8-bit channels: trunc(255 clamp((i / 255.1 intensity)^(2.2 / gamma))).
  static void BuildLevelTable(std::uint8_t* table, double intensity, double inverseGamma);
  // The file name of a path written with either folder separator: what follows the last one.
  static String FileNameOf(const String& path);
  // A loaded image as sampling reads it: grey images become RGBA of their depth (8-bit or
  // float), every other type is kept. Takes the image; null when the copy cannot be made.
  static Bitmap* ToSampledType(Bitmap* image);

  String GetClassName() const override { return u"TextureBitmap"; }
  std::int32_t GetIconId() const override { return kIconId; }
  bool Init() override;
  void PrepareSampling() override;
  void ReleaseSampling() override;
  Color SampleRaw(double u, double v, double w) override;
  bool IsHighDynamicRange() const override;
  SizeInt GetNativeSize() const override;
  const Bitmap* GetCompressedImage() const override;
  void OnLoaded() override;
  void OnAttributesChanged(std::int32_t attributeId) override;
  bool IsAttributeEnabled(std::int32_t attributeId) override;
  Dialog* BuildDialog(Window* window, Control* parent) override;

  // Drops the image and stores the path as given; with rename names the texture after the
  // file. Then tries the path, the path against the document's folder, against the current
  // folder, each search folder with the file name, and the resources entry of exactly that
  // name. False when nothing loads: the texture then samples opaque black.
  virtual bool LoadImage(String path, bool rename);

  // The image of the attributes, or null.
  Bitmap* GetLoadedImage() const;

 private:
  // Sampling's copies of the attributes, valid between PrepareSampling and ReleaseSampling.
  const Bitmap* image = nullptr;
  double intensity = 0.0;
  double inverseGamma = 0.0;
  std::uint8_t levels[256] = {};
};

}  // namespace QEL
