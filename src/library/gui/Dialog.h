#pragma once
// The short-lived builder of an attribute panel: each call appends one row (or three for a
// vector) to a group, binds the row's controls to the attribute of the container and
// template current at that moment and hands them to the window, which owns them. The
// caller chooses the builder per attribute; the builder never looks at the value's kind.
//
// GetRow lists the main control of every call in call order, for the panels that read their
// own rows back.
#include <cstdint>

#include "library/core/Array.h"
#include "library/core/String.h"
#include "library/gui/Control.h"

namespace QEL {

class ControlGroup;
class Window;

class Dialog {
 public:
  // Group kinds.
  static constexpr std::int32_t kGroupOuter = 5;
  static constexpr std::int32_t kGroupSubContainer = 7;
  static constexpr std::int32_t kGroupSection = 8;
  // Edit button kinds.
  static constexpr std::int32_t kEditPlain = 0;
  static constexpr std::int32_t kEditNumeric = 1;
  static constexpr std::int32_t kEditOpenFile = 2;
  static constexpr std::int32_t kEditSaveFile = 3;
  static constexpr std::int32_t kEditFolder = 4;
  static constexpr std::int32_t kEditFont = 5;
  // The fixed attribute ids of the builders that take none.
  static constexpr std::int32_t kTasksId = 0x3000;
  static constexpr std::int32_t kGradientId = 0x3030;
  static constexpr std::int32_t kDateTimeId = 0x4000;
  static constexpr std::int32_t kDateTimeValueId = 0x4010;
  static constexpr std::int32_t kWorldMapId = 0x4040;
  static constexpr std::int32_t kWorldMapLatitudeId = 0x4050;
  static constexpr std::int32_t kWorldMapLongitudeId = 0x4060;
  static constexpr std::int32_t kWorldMapZoneId = 0x4070;
  static constexpr std::int32_t kFontObjectId = 0x10A0;

  // Null: the controls belong to the builder and live as long as it does.
  explicit Dialog(Window* window);
  Dialog(const Dialog&) = delete;
  Dialog& operator=(const Dialog&) = delete;
  virtual ~Dialog();

  Window* GetWindow() const { return window; }
  // The container may be null (no values); the class id selects the texts in the string table.
  void SetData(DataContainer* data, const AttributeTemplate* attributeTemplate, std::int32_t stringClassId);
  void SetTemplateClassId(std::int32_t value) { templateClassId = value; }
  std::int32_t GetTemplateClassId() const { return templateClassId; }
  const ControlBinding& GetBinding() const { return binding; }

  // Each appends to the parent group (a null parent makes a free-standing control) and
  // answers the main control of the row, or null when it cannot be allocated.
  Control* AddGroup(Control* parent, std::int32_t attributeId, std::int32_t groupKind,
                     std::uint8_t* collapsedFlag = nullptr, std::int32_t presetClassId = -1,
                    const AttributeTemplate* ownTemplate = nullptr);
  Control* AddSection(Control* parent, std::int32_t attributeId, std::uint8_t* collapsedFlag);
  Control* AddSeparator(Control* parent, std::int32_t attributeId);
  Control* AddButton(Control* parent, std::int32_t attributeId);
  Control* AddEdit(Control* parent, std::int32_t attributeId, std::int32_t buttonKind, std::int32_t editType,
                   bool withLabel, bool readOnly);
  Control* AddColor(Control* parent, std::int32_t attributeId);
  // The first of the three edits; each edits one component.
  Control* AddVector(Control* parent, std::int32_t attributeId, std::int32_t editType, bool planar, bool readOnly);
  Control* AddCombo(Control* parent, std::int32_t attributeId, bool readOnly = false);
  Control* AddCheckBox(Control* parent, std::int32_t attributeId);
  Control* AddImage(Control* parent, std::int32_t attributeId, bool pointPicking = false, bool withFrame = true);
  Control* AddProgress(Control* parent, std::int32_t attributeId);
  Control* AddGradient(Control* parent);
  Control* AddTasks(Control* parent);
  Control* AddFont(Control* parent);
  Control* AddList(Control* parent, std::int32_t attributeId, std::int32_t height, std::int32_t rowButtonMode);
  Control* AddLink(Control* parent, std::int32_t attributeId, std::int32_t createMenuKind, bool withLabel);
  Control* AddSource(Control* parent, std::int32_t attributeId);
  Control* AddWorldMap(Control* parent);
  Control* AddDateTime(Control* parent);

  std::int32_t GetRowCount() const { return made.GetCount(); }
  // Null out of range.
  Control* GetRow(std::int32_t index) const;

  // The component suffixes of vector rows.
  static String GetComponentSuffix(std::int32_t component, bool planar);

 private:
  // The value controls of each builder with their class defaults.
  Control* MakeSeparator();
  Control* MakeButton();
  Control* MakeEdit(std::int32_t buttonKind, std::int32_t editType, bool readOnly);
  Control* MakeColor();
  Control* MakeCombo(bool readOnly);
  Control* MakeCheckBox();
  Control* MakeImage(bool pointPicking, bool withFrame);
  Control* MakeProgress();
  Control* MakeGradient();
  Control* MakeTasks();
  Control* MakeFont();
  Control* MakeWorldMap();
  Control* MakeDateTime();
  Control* MakeList(std::int32_t rowButtonMode);

  // The common setup of one control; false leaves the control to the caller.
  bool Setup(Control* parent, Control* control, std::int32_t attributeId, std::int32_t component,
             std::int32_t width, std::int32_t height);
  Control* Keep(Control* control);
  void Record(Control* control, ControlKind kind);
  void AppendRow(Control* parent, Control* label, Control* value, Control* extra = nullptr);
  Control* AddLabelled(Control* parent, Control* value, ControlKind kind, std::int32_t attributeId, bool withLabel,
                       std::int32_t height);
  Control* AddSingle(Control* parent, Control* value, ControlKind kind, std::int32_t attributeId, std::int32_t width,
                     std::int32_t height);

  Window* window;
  ControlBinding binding;
  std::int32_t templateClassId = 0;
  Array<Control*> made;
  ArrayPtr<Control> owned;
};

}  // namespace QEL
