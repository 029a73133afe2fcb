#pragma once
// One row of an attribute panel: what the panel builder was asked to show, bound to an
// attribute id of the container, template and class id that were current when the row was
// added. The drawn and interactive controls take this shape over.
#include <cstdint>

namespace QEL {

class AttributeTemplate;
class DataContainer;

enum class ControlKind : std::int32_t {
  Group,
  Section,
  Separator,
  Edit,
  Combo,
  CheckBox,
  Color,
  List,
  Image,
  Button,
  Vector,
  FontPreview,
  Source,
  Link,
};

struct ControlBinding {
  DataContainer* data = nullptr;
  const AttributeTemplate* attributeTemplate = nullptr;
  std::int32_t classId = -1;
};

class Control {
 public:
  static constexpr std::int32_t kOptionCount = 3;

  Control(ControlKind kind, Control* parent, std::int32_t attributeId, const ControlBinding& binding);
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;
  virtual ~Control() = default;

  ControlKind GetKind() const { return kind; }
  Control* GetParent() const { return parent; }
  std::int32_t GetAttributeId() const { return attributeId; }
  const ControlBinding& GetBinding() const { return binding; }

  // The kind's own numbers in the order the builder takes them (group kind; button and
  // format kind of an edit; list height and option; vector format and option ...); 0 past
  // what the kind has.
  std::int32_t GetOption(std::int32_t index) const;
  void SetOption(std::int32_t index, std::int32_t value);
  bool IsReadOnly() const { return readOnly; }
  void SetReadOnly(bool value) { readOnly = value; }
  bool HasLabel() const { return withLabel; }
  void SetLabel(bool value) { withLabel = value; }
  // A section's collapsed state lives outside the panel, so that it survives reopening.
  std::uint8_t* GetCollapsedFlag() const { return collapsedFlag; }
  void SetCollapsedFlag(std::uint8_t* flag) { collapsedFlag = flag; }

 private:
  ControlKind kind;
  Control* parent;
  std::int32_t attributeId;
  ControlBinding binding;
  std::int32_t options[kOptionCount] = {};
  bool readOnly = false;
  bool withLabel = true;
  std::uint8_t* collapsedFlag = nullptr;
};

}  // namespace QEL
