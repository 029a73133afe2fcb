#pragma once
// What every concrete texture class shares: its class id, its factory, its creator and the
// initialisation of its own attribute group.
#include <cstdint>
#include <new>

#include "library/core/ClassIds.h"
#include "library/core/String.h"
#include "library/data/AttributeTemplateRegistry.h"
#include "library/data/ClassRegistry.h"
#include "library/shading/Texture.h"

namespace QEL {

class AttributeTemplate;

// The base's attributes, then the class's group 0x200 from its template (an empty group while
// the class has no template). False when either cannot be made.
bool InitTextureGroup(Texture& texture, std::int32_t classId);
// The class's "Default" preset applied to the group 0x200.
void ApplyTexturePresets(Texture& texture, std::int32_t classId, const char16_t* className);

template <typename Kind, std::int32_t Id>
class TextureOfClass : public Texture {
 public:
  static constexpr std::int32_t kClassId = Id;
  static constexpr std::int32_t kClassIdMask = 0xFFF0;

  // The factory of the class id; null when allocation fails.
  static BaseClass* NewObject() { return new (std::nothrow) Kind; }
  // A new initialised texture attached to the document, not yet in its store; null when the
  // class is not registered or the texture cannot be made.
  static Kind* Create(Document* document) { return static_cast<Kind*>(CreateObjectOfExactClass(document, Id)); }
  static AttributeTemplate* FindTemplate() { return ::QEL::FindTemplate(Id); }

  std::int32_t GetClassId() const override { return Id; }
  std::int32_t GetClassIdMask() const override { return kClassIdMask; }
  std::int32_t GetClassLevel() const override { return ClassLevel::Second; }
  std::int32_t GetSampleSpace() const override { return 1; }
};

}  // namespace QEL
