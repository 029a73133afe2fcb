#pragma once
// The noise deformer: every point of a mesh moved by a pseudo-random amount, along its vertex
// normal or in a random direction. The values come from an integer hash of a counter that
// restarts with every evaluation, so the pattern follows the order of the points, not their
// positions, and two evaluations of the same mesh give the same result.
#include <cstdint>

#include "library/nodes/modifiers/NodeModifier.h"

namespace QEL {

class NodeModifierNoise : public NodeModifier {
 public:
  static constexpr std::int32_t kClassId = 0x1816;
  static constexpr std::int32_t kGroupCaptionId = 0x4A00;
  static constexpr std::int32_t kIconId = 118;
  static constexpr std::int32_t kNoiseTypeId = 0x4000;
  static constexpr std::int32_t kStrengthId = 0x4010;
  static constexpr std::int32_t kCenterId = 0x4020;
  static constexpr std::int32_t kMinimumThresholdId = 0x4030;
  static constexpr std::int32_t kMaximumThresholdId = 0x4040;
  enum NoiseType : std::int32_t { kAlongNormal = 0, kRandomDirection = 1 };

  // The values of one evaluation and the position in the random sequence.
  struct Settings {
    std::int32_t type = kAlongNormal;
    double strength = 0.0;
    double center = 0.0;
    double minimum = 0.0;
    double maximum = 1.0;
    std::uint32_t counter = 0;
  };

  static NodeModifierNoise* Create(Document* document);
  static BaseClass* NewObject();
  static bool BuildAttributeTemplate();
  static AttributeTemplate* FindTemplate();

  String GetClassName() const override;
  std::int32_t GetClassId() const override;
  std::int32_t GetClassIdMask() const override;
  std::int32_t GetClassLevel() const override;
  std::int32_t GetIconId() const override;
  bool Init() override;
  Dialog* BuildDialog(Window* window, Control* parent) override;
  ModifierSnapshot* CreateSnapshot(Node* owner) override;
  // Also true when the type is missing: it then reads as along the normal.
  bool NeedsNormals(Node* owner, CustomData*& geometry) override;
  // The snapshot is the noise's own; the counter moves on with every draw.
  Vector DeformPointWithNormal(ModifierSnapshot* snapshot, const Vector& point, const Vector& normal) override;
  // Timed; poly meshes only.
  void DeformSurface(Node* owner, CustomData*& geometry) override;

  // The hash of the counter before the thresholds, in (-1, 1].
  static double HashValue(std::uint32_t counter);
  // The next value of the sequence, limited by the thresholds: the lower one first.
  static double Draw(Settings& settings);
  // Type 0 moves the point along the normal by the next draw about Center, type 1 by three
  // draws about 0.5 in x, y and z; another type or no strength leaves it where it is. w stays.
  static Vector Displace(Settings& settings, const Vector& point, const Vector& normal);
};

}  // namespace QEL
