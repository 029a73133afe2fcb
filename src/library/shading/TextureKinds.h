#pragma once
// The concrete texture classes as far as their creators need them: each made by class id
// through the registry, the bitmap texture with the image file it loads. The texture family
// gives them their sources, sampling and panels.
#include <cstdint>
#include <new>

#include "library/core/String.h"
#include "library/data/ClassRegistry.h"
#include "library/shading/Texture.h"

namespace QEL {

// Init of every texture class: the base's attributes, then the class's group 0x200.
bool InitTextureGroup(Texture& texture, std::int32_t classId);

// The part every texture class shares: its class id, its factory and its creator.
template <typename Kind, std::int32_t Id>
class TextureOfClass : public Texture {
 public:
  static constexpr std::int32_t kClassId = Id;

  // The factory of the class id; null when allocation fails.
  static BaseClass* NewObject() { return new (std::nothrow) Kind; }
  // A new initialised texture attached to the document, not yet in its store; null when the
  // class is not registered or the texture cannot be made.
  static Kind* Create(Document* document) { return static_cast<Kind*>(CreateObjectOfExactClass(document, Id)); }

  std::int32_t GetClassId() const override { return Id; }
  std::int32_t GetClassIdMask() const override { return 0xFFFF; }
  // The group 0x200 of the class.
  bool Init() override { return InitTextureGroup(*this, Id); }
};

class TextureBitmap : public TextureOfClass<TextureBitmap, 0x2010> {
 public:
  // Attributes of the group 0x200.
  static constexpr std::int32_t kFileId = 0x3010;
  static constexpr std::int32_t kImageWidthId = 0x3040;
  static constexpr std::int32_t kImageHeightId = 0x3050;

  String GetClassName() const override { return u"TextureBitmap"; }
  // Stores the path and loads its image, from the file or else the resources package entry of
  // that name; with rename the texture is named after the file. False when nothing loads: the
  // texture then has no image.
  virtual bool LoadImage(String path, bool rename);
};

class TextureRamp : public TextureOfClass<TextureRamp, 0x2020> {
 public:
  String GetClassName() const override { return u"TextureRamp"; }
};

class TextureWaves : public TextureOfClass<TextureWaves, 0x2030> {
 public:
  String GetClassName() const override { return u"TextureWaves"; }
};

class TextureNoise : public TextureOfClass<TextureNoise, 0x2040> {
 public:
  String GetClassName() const override { return u"TextureNoise"; }
};

class TextureChecker : public TextureOfClass<TextureChecker, 0x2060> {
 public:
  String GetClassName() const override { return u"TextureChecker"; }
};

class TextureColorMap : public TextureOfClass<TextureColorMap, 0x2200> {
 public:
  String GetClassName() const override { return u"TextureColorMap"; }
};

class TextureTurbulence : public TextureOfClass<TextureTurbulence, 0x2210> {
 public:
  String GetClassName() const override { return u"TextureTurbulence"; }
};

class TextureTile : public TextureOfClass<TextureTile, 0x2220> {
 public:
  String GetClassName() const override { return u"TextureTile"; }
};

}  // namespace QEL
