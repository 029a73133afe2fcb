#pragma once
// The capsule generator: one profile (bottom quarter arc, straight part, top quarter arc)
// turned around the y axis, optionally cut to a range of angles and closed at each cut by
// a flat cap of the profile's shape.
#include <cstdint>

#include "library/nodes/generators/NodeSurfaceGenerator.h"

namespace QEL {

class NodeSurfacePolyCapsule : public NodeSurfaceGenerator {
 public:
  static constexpr std::int32_t kClassId = 0x152B;
  static constexpr std::int32_t kIconId = 23;

  static constexpr std::int32_t kRadiusId = 0x5000;
  static constexpr std::int32_t kHeightId = 0x5010;
  static constexpr std::int32_t kRotationSegmentsId = 0x5020;
  static constexpr std::int32_t kHeightSegmentsId = 0x5030;
  static constexpr std::int32_t kCapSegmentsId = 0x5040;
  static constexpr std::int32_t kWeldSeamsId = 0x5050;
  static constexpr std::int32_t kOriginCenterId = 0x5060;
  static constexpr std::int32_t kCreateSweepSurfaceId = 0x5110;
  static constexpr std::int32_t kStartSweepAngleId = 0x5120;
  static constexpr std::int32_t kEndSweepAngleId = 0x5130;
  static constexpr std::int32_t kSweepCapsSegmentsId = 0x5140;

  // As NodeSurfacePolyCube's.
  static NodeSurfacePolyCapsule* Create(Document* document);
  static BaseClass* New();
  static bool RegisterTemplate();
  static AttributeTemplate* FindTemplate();

  // Angles in degrees; height is the straight part. The turned profile, welded. Null when
  // out of memory.
  // weld false leaves the weld to a caller that welds all parts afterwards: welding keeps
  // the first of near points in order, so that weld gives the same mesh.
  static CustomDataSurfacePoly* BuildCapsuleBody(double radius, double height, double startAngle, double endAngle,
                                                 std::int32_t rotationSegments, std::int32_t heightSegments,
                                                 std::int32_t capSegments, bool originCenter, bool weld = true);
  // The flat region between the axis and the profile at the angle, welded; mirror turns it
  // over and mirrors its texture.
  static CustomDataSurfacePoly* BuildCapsuleSweepCap(double radius, double height, double angle,
                                                     std::int32_t heightSegments, std::int32_t capSegments,
                                                     std::int32_t sweepCapSegments, bool mirror, bool originCenter,
                                                     bool weld = true);

  String GetClassName() const override;
  std::int32_t GetClassId() const override;
  Dialog* BuildDialog(Window* window, Control* parent) override;
  bool IsAttributeEnabled(std::int32_t attributeId) override;
  bool Init() override;
  std::int32_t GetIconId() const override;
  HandleList* GetHandles(ControlView3D* view) override;
  CustomData* BuildGeometry(bool rebuild) override;

  void AddGeneratorPanel(Dialog& dialog, Control* parent);
};

}  // namespace QEL
