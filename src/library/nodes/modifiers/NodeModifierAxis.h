#pragma once
// What the six axis deformers (bend, twist, skew, squeeze, stretch, taper) share: an axis of
// their frame, a weight that blends the deformed point with the incoming one, an optional
// range along the axis, the deformer box as gizmo, a timed surface pass and one panel
// layout. Each class adds its own attributes and its per-point formula.
#include <cstdint>

#include "library/core/String.h"
#include "library/nodes/modifiers/NodeModifier.h"

namespace QEL {

// The values every axis deformer reads, in its template's order.
struct AxisSnapshot : ModifierSnapshot {
  std::int32_t axis = 1;
  double weight = 1.0;
  bool bounding = false;
  double upper = 1.0;
  double lower = -1.0;
};

class NodeModifierAxis : public NodeModifier {
 public:
  static constexpr std::int32_t kAxisId = 0x4000;
  static constexpr std::int32_t kWeightId = 0x4010;
  static constexpr std::int32_t kBoundingId = 0x4100;
  static constexpr std::int32_t kUpperBoundId = 0x4110;
  static constexpr std::int32_t kLowerBoundId = 0x4120;
  // Panel captions.
  static constexpr std::int32_t kPanelGroupId = 0x4A00;
  static constexpr std::int32_t kBoundsSectionId = 0x4A10;

  // One row of a class's panel.
  struct PanelRow {
    enum Kind : std::int32_t { kEnd, kCombo, kCheckBox, kEdit, kSection };
    Kind kind = kEnd;
    // The attribute, or for kSection the caption id of a section that takes the rows after it.
    std::int32_t id = 0;
  };

  // The class's fixed facts.
  struct Description {
    std::int32_t classId;
    const char16_t* className;
    const char16_t* templateName;
    std::int32_t iconId;
    const char16_t* eventSource;
    std::int32_t upperBoundId;
    std::int32_t lowerBoundId;
    // The rows under the panel's group, ending with kEnd.
    const PanelRow* panel;
  };

  explicit NodeModifierAxis(const Description& description);

  String GetClassName() const override;
  std::int32_t GetClassId() const override;
  std::int32_t GetClassIdMask() const override;
  std::int32_t GetClassLevel() const override;
  Dialog* BuildDialog(Window* window, Control* parent) override;
  // The bounds are enabled only while Bounding is on.
  bool IsAttributeEnabled(std::int32_t attributeId) override;
  bool Init() override;
  std::int32_t GetIconId() const override;
  bool Draw(ControlView3D* view) override;
  bool Pick(ControlView3D* view, PickResult* result, PickRequest* request) override;
  // Times the poly point loop into the event log; the event is logged for any geometry.
  void DeformSurface(Node* owner, CustomData*& geometry) override;

  const Description& GetDescription() const { return description; }

  // The template rows all six share: Axis and Weight first, the bounds at the end (the
  // squeeze deformer places its bounds itself).
  static void AddAxisAttributes(AttributeTemplate& attributes);
  static void AddBoundAttributes(AttributeTemplate& attributes);

  // The component along the axis (0 X, 1 Y, 2 Z).
  static double AxisComponent(const Vector& point, std::int32_t axis);
  static void SetAxisComponent(Vector& point, std::int32_t axis, double value);
  static bool IsValidAxis(std::int32_t axis) { return axis >= 0 && axis <= 2; }
  // c clamped to the bounds while Bounding is on: first to the upper, then to the lower.
  static double Bounded(const AxisSnapshot& snapshot, double c);
  // W q + (1 - W) p per coordinate; w is q's.
  static Vector Blend(const Vector& point, const Vector& deformed, double weight);

 protected:
  // The class's values for its snapshot. Enumerations read as stored; every number is
  // clamped into its template's range, so a file's out-of-range value cannot divide by zero
  // or take a root of a negative (the stored value stays as the file had it); a value that
  // is not finite reads as its default.
  bool ReadBool(std::int32_t id) const;
  std::int32_t ReadInt(std::int32_t id) const;
  double ReadFloat(std::int32_t id) const;
  // The common part of the snapshot, with the class's own bound ids.
  void ReadAxisValues(AxisSnapshot& snapshot) const;

 private:
  const Description& description;
};

}  // namespace QEL
