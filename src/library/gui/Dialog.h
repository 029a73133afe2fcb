#pragma once
// The attribute-panel builder of a window: every row it adds is bound to the container,
// template and class id current at that moment (the class id selects the label texts).
// The builder owns its rows and keeps them in the order they were added.
#include <cstdint>

#include "library/core/Array.h"
#include "library/gui/Control.h"

namespace QEL {

class Window;

class Dialog {
 public:
  // Group kinds.
  static constexpr std::int32_t kGroupOuter = 5;
  static constexpr std::int32_t kGroupSubContainer = 7;
  // Edit button kinds.
  static constexpr std::int32_t kEditPlain = 0;
  static constexpr std::int32_t kEditNumeric = 1;
  static constexpr std::int32_t kEditOpenFile = 2;
  static constexpr std::int32_t kEditSaveFile = 3;
  static constexpr std::int32_t kEditFolder = 4;
  static constexpr std::int32_t kEditFont = 5;
  static constexpr std::int32_t kFontObjectId = 0x10A0;

  explicit Dialog(Window* window);
  Dialog(const Dialog&) = delete;
  Dialog& operator=(const Dialog&) = delete;
  ~Dialog() = default;

  Window* GetWindow() const { return window; }
  void SetData(DataContainer* data, const AttributeTemplate* attributeTemplate, std::int32_t classId);
  const ControlBinding& GetBinding() const { return binding; }

  // Each answers the new row, or null when it cannot be allocated.
  Control* AddGroup(Control* parent, std::int32_t captionId, std::int32_t groupKind);
  Control* AddSection(Control* parent, std::int32_t captionId, std::uint8_t* collapsedFlag);
  Control* AddSeparator(Control* parent, std::int32_t id);
  Control* AddEdit(Control* parent, std::int32_t attributeId, std::int32_t buttonKind, std::int32_t formatKind,
                   bool withLabel, bool readOnly);
  Control* AddCombo(Control* parent, std::int32_t attributeId, bool readOnly = false);
  Control* AddCheckBox(Control* parent, std::int32_t attributeId);
  Control* AddColor(Control* parent, std::int32_t attributeId);
  Control* AddList(Control* parent, std::int32_t attributeId, std::int32_t height, std::int32_t listOption);
  Control* AddImage(Control* parent, std::int32_t attributeId);
  Control* AddButton(Control* parent, std::int32_t attributeId);
  Control* AddVector(Control* parent, std::int32_t attributeId, std::int32_t format, bool planarLabels,
                     std::int32_t option);
  Control* AddFontPreview(Control* parent);
  Control* AddSource(Control* parent, std::int32_t attributeId);
  Control* AddLink(Control* parent, std::int32_t attributeId, std::int32_t option, bool withLabel);

  std::int32_t GetRowCount() const { return rows.GetCount(); }
  // Null out of range.
  Control* GetRow(std::int32_t index) const;

 private:
  Control* Add(ControlKind kind, Control* parent, std::int32_t attributeId);

  Window* window;
  ControlBinding binding;
  ArrayPtr<Control> rows;
};

}  // namespace QEL
