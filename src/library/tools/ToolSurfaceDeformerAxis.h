/*
 * Declares six axis tools on top of one shared middle class, which answers the tool queries from a
 * constant record and builds the options panel, while a subclass supplies the formula in
 * DeformPoint. Bend, skew and twist declare no option members; squeeze, stretch and taper also
 * register a template, override Init and ReadParameters, and hold their options in members.
 * ReadParameters has to run before a pass over the points, since DeformPoint receives the amount
 * but no options. Rows of a tool's own enter the panel through two hooks that add nothing unless
 * overridden.
 */
#pragma once
// The six axis deformers: bend, skew, squeeze, stretch, taper and twist reshape the weighted
// points along an axis through the deformation centre, each by one per-point formula; the
// snapshot, drags, gizmo, bounds and commit are the deformer base's.
#include <cstdint>

#include "library/tools/ToolSurfaceDeformer.h"

namespace QEL {

// The constant answers of one axis deformer.
struct AxisDeformerIdentity {
  // The record holds pointers, not text, so both names must point at storage that outlives the
  // tool, as string literals do.
  const char16_t* className;
  const char16_t* toolName;
  std::int32_t classId;
  std::int32_t iconId;
  std::int32_t hoverCursor;
  std::int32_t dragCursor;
  bool hasDirection;
};

// A subclass hands over its identity once, in the constructor, and the inline getters answer from
// it afterwards. The cursor getters ignore the view and the pointer position, so a tool shows one
// hover and one drag cursor wherever the pointer is.
class ToolSurfaceAxisDeformer : public ToolSurfaceDeformer {
 public:
  explicit ToolSurfaceAxisDeformer(const AxisDeformerIdentity& identity) : identity(identity) {}

  String GetClassName() const override;
  std::int32_t GetClassId() const override { return identity.classId; }
  std::int32_t GetClassLevel() const override;
  std::int32_t GetIconId() const override { return identity.iconId; }
  String GetToolName() const override;
  String GetToolTitle() const override;
  std::int32_t GetHoverCursor(ControlView3D*, const PointInt&) override { return identity.hoverCursor; }
  std::int32_t GetDragCursor(ControlView3D*, const PointInt&) override { return identity.dragCursor; }
  bool HasDirection() const override { return identity.hasDirection; }
  void BuildDeformerPanel(Dialog* dialog, Control* parent) override;

 protected:
  // The rows of the tool's own options between the separator and the axis combo.
  virtual void AddOwnRows(Dialog&, Control*) {}
  // The rows after the axis combo.
  virtual void AddTrailingRows(Dialog&, Control*) {}
  // A tool's own options in the level-3 container, from its template.
  bool InitOwnOptions();
  void BindOwnOptions(Dialog& dialog);

 private:
  // This is a copy, so the record given to the constructor may be a temporary; the two strings
  // behind its pointers are not copied with it.
  AxisDeformerIdentity identity;
};

class ToolSurfaceDeformerBend : public ToolSurfaceAxisDeformer {
 public:
  // GetClassId answers from the identity and not from this constant, so both have to carry the
  // same number.
  static constexpr std::int32_t kClassId = 0x4410;
  static BaseClass* New();
  ToolSurfaceDeformerBend();
  Vector& DeformPoint(Vector& out, ControlView3D* view, const Vector& point, const Vector& normal, double amount,
                      bool middleButton) override;

 protected:
  void AddOwnRows(Dialog& dialog, Control* group) override;
};

class ToolSurfaceDeformerSkew : public ToolSurfaceAxisDeformer {
 public:
  static constexpr std::int32_t kClassId = 0x4420;
  static BaseClass* New();
  ToolSurfaceDeformerSkew();
  Vector& DeformPoint(Vector& out, ControlView3D* view, const Vector& point, const Vector& normal, double amount,
                      bool middleButton) override;

 protected:
  void AddOwnRows(Dialog& dialog, Control* group) override;
};

class ToolSurfaceDeformerSqueeze : public ToolSurfaceAxisDeformer {
 public:
  static constexpr std::int32_t kClassId = 0x4430;
  // Option ids are distinct within one class and not across classes: 0x4000 is also an option of
  // stretch and of taper. An id therefore has to be used together with the class id of its
  // container.
  static constexpr std::int32_t kExponentId = 0x4000;
  static constexpr std::int32_t kRadialFactorId = 0x4010;
  static BaseClass* New();
  static bool RegisterTemplate();
  ToolSurfaceDeformerSqueeze();
  bool Init() override;
  void ReadParameters(ControlView3D* view, bool idleRefresh) override;
  Vector& DeformPoint(Vector& out, ControlView3D* view, const Vector& point, const Vector& normal, double amount,
                      bool middleButton) override;

 protected:
  void AddOwnRows(Dialog& dialog, Control* group) override;

 private:
  // The options are members because the signature of DeformPoint has no room for them;
  // ReadParameters is the place that renews them.
  double exponent = 0.0;
  double radialFactor = 1.0;
};

class ToolSurfaceDeformerStretch : public ToolSurfaceAxisDeformer {
 public:
  static constexpr std::int32_t kClassId = 0x4440;
  static constexpr std::int32_t kThinningId = 0x4000;
  static BaseClass* New();
  static bool RegisterTemplate();
  ToolSurfaceDeformerStretch();
  bool Init() override;
  void ReadParameters(ControlView3D* view, bool idleRefresh) override;
  Vector& DeformPoint(Vector& out, ControlView3D* view, const Vector& point, const Vector& normal, double amount,
                      bool middleButton) override;

 protected:
  void AddOwnRows(Dialog& dialog, Control* group) override;

 private:
  double thinning = 0.0;
};

class ToolSurfaceDeformerTaper : public ToolSurfaceAxisDeformer {
 public:
  static constexpr std::int32_t kClassId = 0x4450;
  static constexpr std::int32_t kCurveId = 0x4000;
  static constexpr std::int32_t kFirstCrossId = 0x4010;
  static constexpr std::int32_t kSecondCrossId = 0x4020;
  static constexpr std::int32_t kSymmetricId = 0x4030;
  static BaseClass* New();
  static bool RegisterTemplate();
  ToolSurfaceDeformerTaper();
  bool Init() override;
  void ReadParameters(ControlView3D* view, bool idleRefresh) override;
  Vector& DeformPoint(Vector& out, ControlView3D* view, const Vector& point, const Vector& normal, double amount,
                      bool middleButton) override;

 protected:
  void AddOwnRows(Dialog& dialog, Control* group) override;
  // Taper is the one tool here with rows on both sides of the axis combo, so it overrides both
  // hooks.
  void AddTrailingRows(Dialog& dialog, Control* group) override;

 private:
  bool firstCross = true;
  bool secondCross = true;
  bool symmetric = false;
  double curve = 0.0;
};

// Twist overrides neither row hook, so it adds no rows around the axis combo, and it needs no
// template or parameter reading of its own.
class ToolSurfaceDeformerTwist : public ToolSurfaceAxisDeformer {
 public:
  static constexpr std::int32_t kClassId = 0x4460;
  static BaseClass* New();
  ToolSurfaceDeformerTwist();
  Vector& DeformPoint(Vector& out, ControlView3D* view, const Vector& point, const Vector& normal, double amount,
                      bool middleButton) override;
};

}  // namespace QEL
