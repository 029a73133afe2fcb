#pragma once
// The constraint that moves its owner along a curve node: in stage 1 it places the owner
// on the first fragment of the path curve at a percentage of the curve parameter, and in
// stage 2, when "Orientation Adjust" is on, turns it to follow the tangent, with the other
// axes set by the direction to an up curve or by the world Y axis.
#include <cstdint>

#include "library/nodes/constraints/NodeConstraint.h"

namespace QEL {

class CurveFragment;

class NodeConstraintCurveAlign : public NodeConstraint {
 public:
  static constexpr std::int32_t kClassId = 0x1916;
  static constexpr std::int32_t kPathLinkId = 0x4000;
  static constexpr std::int32_t kUpCurveLinkId = 0x4010;
  static constexpr std::int32_t kPositionId = 0x4100;
  static constexpr std::int32_t kOrientationAdjustId = 0x4200;
  static constexpr std::int32_t kOrientationAxisId = 0x4210;
  static constexpr std::int32_t kOrientationRollId = 0x4220;

  static BaseClass* Create();
  // Builds and registers the "Curve Align Constraint" template.
  static bool BuildAttributeTemplate();
  static NodeConstraintCurveAlign* CreateAndInit(Document* document);
  // The curve parameter of a "Position %": wraps around, so 0 maps to 1e-7, 100 to just
  // below 1, 150 to about 0.5 and -25 to about 0.75. NaN for a value that is not finite.
  static double PositionToParameter(double percent);

  String GetClassName() const override;
  std::int32_t GetClassId() const override;
  // The orientation rows only while "Orientation Adjust" is on.
  bool IsAttributeEnabled(std::int32_t attributeId) override;
  bool Init() override;
  std::int32_t GetIconId() const override;
  void ApplyConstraint(Node* owner, std::int32_t stage) override;
  bool UsesTranslation() const override;

 protected:
  void AddKindRows(Dialog& dialog, Control* group) override;

 private:
  // The first fragment of the linked curve's evaluated geometry, prepared; null when there
  // is none or it cannot be evaluated (fewer than two points).
  CurveFragment* PreparedFirstFragment(std::int32_t linkId, Node*& curve) const;
};

}  // namespace QEL
