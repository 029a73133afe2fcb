#pragma once
// The camera through which a view renders to a head-mounted display. The headset service
// writes the headset's description and, while a headset view looks through the node, the
// tracked pose of both eyes into its attributes; the node turns them into per-eye
// positions, rotations, view and projection matrices, and shows itself in the other views
// as a truncated frustum sized from the headset's field of view.
#include <cstdint>

#include "library/nodes/Node.h"

namespace QEL {

class Dialog;

class NodeCameraOculus : public Node {
 public:
  static constexpr std::int32_t kClassId = 0x1210;
  static constexpr std::int32_t kProductNameId = 0x3000;
  static constexpr std::int32_t kManufacturerId = 0x3010;
  static constexpr std::int32_t kFirmwareId = 0x3020;
  static constexpr std::int32_t kTangentUpId = 0x3100;
  static constexpr std::int32_t kTangentDownId = 0x3110;
  static constexpr std::int32_t kTangentLeftId = 0x3120;
  static constexpr std::int32_t kTangentRightId = 0x3130;
  static constexpr std::int32_t kTrackingOriginId = 0x3140;
  static constexpr std::int32_t kNearPlaneId = 0x3180;
  static constexpr std::int32_t kFarPlaneId = 0x3190;
  static constexpr std::int32_t kNearFrameId = 0x31A0;
  static constexpr std::int32_t kFarFrameId = 0x31B0;
  // The left eye's values; the right eye's lie 0x100 above.
  static constexpr std::int32_t kEyePositionId = 0x3200;
  static constexpr std::int32_t kEyeOrientationId = 0x3210;
  static constexpr std::int32_t kEyeAnglesId = 0x3220;
  static constexpr std::int32_t kEyeProjectionId = 0x3230;
  static constexpr std::int32_t kRightEyeOffset = 0x100;
  // Eyes: 0 the centre (mean position, left orientation and projection), 1 left, 2 right.
  static constexpr std::int32_t kCentreEye = 0;
  static constexpr std::int32_t kLeftEye = 1;
  static constexpr std::int32_t kRightEye = 2;
  // The view-record value that picks the left eye for a view.
  static constexpr std::int32_t kViewEyeId = 0x1610;

  // The factory registered for the class id; null when allocation fails.
  static BaseClass* NewObject();
  // Builds and registers the "Camera Oculus" template; true.
  static bool BuildAttributeTemplate();
  static AttributeTemplate* GetTemplate();
  // A new initialised headset camera of the document, not in its store or the scene yet;
  // null when the class is not registered or the node cannot be made.
  static NodeCameraOculus* Create(Document* document);

  String GetClassName() const override;
  std::int32_t GetClassId() const override;
  std::int32_t GetClassIdMask() const override;
  std::int32_t GetClassLevel() const override;
  bool Init() override;
  std::int32_t GetIconId() const override;
  BoundingBox GetBounds(const Matrix& matrix) override;
  Vector GetViewDirection() override;
  Vector GetViewUp() override;
  // The headset renderer's view matrix of the view record's eye (the left one when its
  // eye value is 1, else the right one).
  Matrix GetViewMatrix(const CustomDataView* view) override;
  Matrix GetProjectionMatrix() override;
  // 55 degrees whatever the headset delivers.
  double GetFieldOfView() override;
  // The far frame distance.
  double GetViewDepth() override;
  double GetNearPlane() override;
  double GetFarPlane() override;
  bool Draw(ControlView3D* view) override;
  bool Pick(ControlView3D* view, PickResult* result, PickRequest* request) override;
  // Relative to the node; the zero vector for an unknown eye.
  virtual Vector GetEyePosition(std::int32_t eye);
  // The stored orientation (x, y, z, w) as the quaternion (w, x, y, -z), or with inverse
  // its conjugate, as a rotation matrix.
  virtual Matrix GetEyeRotation(std::int32_t eye, bool inverse);
  // While no headset is connected the 60-degree perspective with near 0.1 and far 1000.
  virtual Matrix GetEyeProjection(std::int32_t eye);
  // world x GetEyeRotation (eye, inverse) x translation by GetEyePosition (eye).
  virtual Matrix GetEyeWorldMatrix(std::int32_t eye);
  // What the headset renderer draws an eye with: GetEyeRotation (eye) x translation by
  // -GetEyePosition (eye) x the inverse world matrix.
  Matrix GetEyeViewMatrix(std::int32_t eye);

  // Refreshes the headset strings, then builds the panel; the caller owns the builder.
  Dialog* BuildDialog(Window* window, Control* parent) override;
  void AddHeadsetPanel(Dialog& dialog, Control* parent);
  // Product name, manufacturer and firmware from the headset service.
  void RefreshHeadsetStrings();

  // 0.0 for a missing value or one of another kind.
  double GetNearFrameDistance() const;
  double GetFarFrameDistance() const;

 private:
  DataContainer* GetHeadsetAttributes() const;
  double ReadFloat(std::int32_t id) const;
  Vector ReadVector(std::int32_t id) const;
  bool IsOwnView(const ControlView3D* view) const;
};

}  // namespace QEL
