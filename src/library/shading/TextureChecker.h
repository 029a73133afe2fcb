#pragma once
// Four fields of the unit square, split at "Width U" and "Width V", each filled by one of the
// first four entries of an editable component list: a flat colour, another texture (spanning
// its field or at the checker's own coordinates) or that texture tinted by the colour.
// Components after the fourth can be edited but are never sampled; a field without a
// component samples opaque black.
#include <cstdint>

#include "library/core/Color.h"
#include "library/shading/TextureComponents.h"
#include "library/shading/TextureOfClass.h"

namespace QEL {

class TextureChecker : public TextureOfClass<TextureChecker, 0x2060> {
 public:
  static constexpr std::int32_t kIconId = 833;
  static constexpr std::int32_t kComponentTemplateId = 0x2061;
  static constexpr std::int32_t kWidthUId = 0x3200;
  static constexpr std::int32_t kWidthVId = 0x3210;
  // A component.
  static constexpr std::int32_t kTypeId = 0x3F00;
  static constexpr std::int32_t kColorId = 0x3F10;
  static constexpr std::int32_t kTextureId = 0x3F20;
  static constexpr std::int32_t kMappingId = 0x3F30;
  static constexpr std::int32_t kGroupId = 0x3A00;
  static constexpr std::int32_t kWidthSectionId = 0x3A10;
  static constexpr std::int32_t kListSectionId = 0x3A20;
  static constexpr std::int32_t kListHeight = 116;
  // Component types.
  enum FieldType : std::int32_t { kFieldTexture = 0, kFieldColor = 1, kFieldTinted = 2 };

  // Registers "Texture Checker" and "Texture Checker Component"; false when out of memory.
  static bool BuildAttributeTemplate();
  static AttributeTemplate* FindComponentTemplate();
  // A white colour component whose empty texture link the owner holds; null when out of
  // memory.
  static DataContainer* NewItemTemplate(std::int32_t ownerId);

  String GetClassName() const override { return u"TextureChecker"; }
  std::int32_t GetIconId() const override { return kIconId; }
  bool Init() override;
  void PrepareSampling() override;
  Color SampleRaw(double u, double v, double w) override;
  SizeInt GetNativeSize() const override { return SizeInt{64, 64}; }
  // Every component's linked texture, not only the one the panel's enabled rules allow.
  void CollectDependencies() override;
  void OnDocumentLoaded(std::int32_t value) override;
  void OnLoaded() override;
  void OnDuplicated() override;
  void OnAttributesRestored(std::int32_t recordKind) override;
  void OnPresetApplied() override;
  void OnControlAction(std::int32_t attributeId, const ListAction& action) override;
  bool GetListColumns(Control* control) override;
  bool GetListRows(Control* control) override;
  bool IsAttributeEnabled(std::int32_t attributeId) override;
  Dialog* BuildDialog(Window* window, Control* parent) override;

  TextureComponents& GetComponents() { return components; }

 private:
  struct Field {
    std::int32_t type = -1;
    Color color{0.0, 0.0, 0.0, 1.0};
    Texture* texture = nullptr;
    bool mapping = false;
  };

  void Rebind();

  TextureComponents components;
  double widthU = 0.0;
  double widthV = 0.0;
  Field fields[4];
};

}  // namespace QEL
