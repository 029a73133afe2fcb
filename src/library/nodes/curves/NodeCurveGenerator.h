#pragma once
// What the curve generators share: the class level of their own group 0x300, the panel that
// follows the curve rows with the class's group, the Init that makes that group with the
// class presets over it, and the creation by class id.
#include <cstdint>
#include <initializer_list>

#include "library/nodes/curves/NodeCurve.h"
#include "library/nodes/generators/GeneratorValues.h"

namespace QEL {

class HandleList;

class NodeCurveGenerator : public NodeCurve {
 public:
  static constexpr std::int32_t kClassGroupCaption = 0x4A00;
  static constexpr std::int32_t kFirstSeparator = 0x4B00;
  static constexpr double kHandleLimit = 1e14;

  // A start value of the creation handles: stored into the attribute before the drag.
  struct StartRow {
    std::int32_t attributeId;
    double value;
  };
  // One creation handle; with fromCurrent its offset is the attribute's value when the
  // list is made, so that a drag of zero keeps it.
  struct HandleRow {
    const char16_t* label;
    std::int32_t attributeId;
    std::int32_t phase;
    bool reanchor;
    bool fromCurrent;
    double scale;
    double minimum;
    std::int32_t measure;
  };

  std::int32_t GetClassIdMask() const override;
  std::int32_t GetClassLevel() const override;
  // A new dialog: the curve rows, then the class's own.
  Dialog* BuildDialog(Window* window, Control* parent) override;
  // The class's rows under the parent row.
  virtual void AddClassPanel(Dialog& dialog, Control* parent) = 0;

 protected:
  // A new initialised generator of the class attached to the document, not yet in its
  // store; null when the class is not registered or cannot be made.
  template <class T>
  static T* CreateOfType(Document* document) {
    return static_cast<T*>(CreateOfClass(document, T::kClassId));
  }
  // NodeCurve::Init; with linear, interpolation and subdivision 0 before the class group is
  // made; then the class group from its template with the class presets over it.
  bool InitGenerator(std::int32_t classId, const char16_t* shortName, bool linear);
  // The class's group row 0x4A00 over group 0x300 with the class's own folded state.
  Control* AddClassGroupRow(Dialog& dialog, Control* parent, std::int32_t classId, std::uint8_t* collapsed);
  // The class's own values as the build reads them.
  GeneratorValues ReadValues() const;
  // A new handle list over group 0x300; null when out of memory.
  HandleList* NewHandles(std::initializer_list<StartRow> starts, std::initializer_list<HandleRow> handles);
  static void AddEdits(Dialog& dialog, Control* group, std::initializer_list<std::int32_t> ids);
};

}  // namespace QEL
