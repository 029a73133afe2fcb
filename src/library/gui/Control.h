#pragma once
// One row of an attribute panel: what the panel builder was asked to show, bound to an
// attribute id of the container, template and class id that were current when the row was
// added. The drawn and interactive controls take this shape over.
#include <cstdint>

#include "library/core/Rect.h"

namespace QEL {

class AttributeTemplate;
class DataContainer;
class Window;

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
  MenuBar,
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
  // The id a window finds the control by, with the class id of its template.
  std::int32_t GetId() const { return attributeId; }
  std::int32_t GetTemplateClassId() const { return binding.classId; }
  virtual std::int32_t GetTypeId() const { return 0; }

  // The window that owns the control; set when the window takes it.
  Window* GetOwner() const { return owner; }
  void SetOwner(Window* window) { owner = window; }
  // Window coordinates; right and bottom belong to the control in hit tests.
  const RectInt& GetRect() const { return rect; }
  void SetRect(const RectInt& value) { rect = value; }
  std::int32_t GetLayer() const { return layer; }
  void SetLayer(std::int32_t value) { layer = value; }
  bool IsVisible() const { return visible; }
  void SetVisible(bool value) { visible = value; }
  virtual bool HitTest(const PointInt& point) const {
    return point.x >= rect.left && point.x <= rect.right && point.y >= rect.top && point.y <= rect.bottom;
  }
  // A kept control stays when its window removes all but the kept ones.
  bool IsKept() const { return kept; }
  void SetKept(bool value) { kept = value; }
  // An inner control's visibility is not asked of the window's host.
  bool IsInner() const { return inner; }
  void SetInner(bool value) { inner = value; }

  virtual void OnWindowCreated(Window* /*window*/) {}
  virtual void RefreshVisibility() {}
  virtual void Relayout() {}
  virtual void SetValue(std::int64_t /*value*/) {}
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
  Window* owner = nullptr;
  RectInt rect;
  std::int32_t layer = 0;
  bool visible = true;
  bool kept = false;
  bool inner = false;
};

}  // namespace QEL
