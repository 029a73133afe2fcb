#pragma once
// The stored state of one 3D viewport: its kind (axis, free orthographic, camera,
// spotlight, orbit), centre, direction and up vector, display switches, and the view and
// projection matrices derived for a viewport size.
#include <cstdint>

#include "library/core/Matrix.h"
#include "library/core/String.h"
#include "library/core/Vector.h"
#include "library/data/CustomData.h"

namespace QEL {

class BaseClass;
class CustomDataView;
class DataContainer;

// What a view asks of the scene: the nodes answer for the objects a view follows.
class ViewSceneQueries {
 public:
  struct ViewSource {
    Vector direction;
    Vector up;
    Matrix viewMatrix;
    double nearPlane = 0.0;
    double farPlane = 0.0;
    double fieldOfView = 0.0;
  };

  virtual ~ViewSceneQueries() = default;
  // The current document's render output size; false when there is none.
  virtual bool GetRenderOutputSize(std::int32_t& width, std::int32_t& height) = 0;
  // The camera or light as a view source; false when the object cannot be one.
  virtual bool GetViewSource(BaseClass& object, const CustomDataView& view, ViewSource& source) = 0;
  virtual Vector GetWorldPosition(BaseClass& object) = 0;
};

// Borrowed; null until the node layer registers its queries.
void SetViewSceneQueries(ViewSceneQueries* queries);

class CustomDataView : public CustomData {
 public:
  static constexpr std::int32_t kClassId = 0x2500;
  enum ViewType : std::int32_t {
    kEmpty = 0,
    kFront = 1,
    kTop = 2,
    kSide = 3,
    kOrthoBall = 4,
    kCamera = 5,
    kSpotlight = 6,
    kOrbit = 7,
  };
  static constexpr std::int32_t kValue4096Id = 0x1000;
  static constexpr std::int32_t kNameId = 0x1010;
  static constexpr std::int32_t kViewTypeId = 0x1020;
  static constexpr std::int32_t kValue4144Id = 0x1030;
  static constexpr std::int32_t kLockedId = 0x1040;
  static constexpr std::int32_t kCameraId = 0x1100;
  static constexpr std::int32_t kLightId = 0x1110;
  static constexpr std::int32_t kOrbitTargetId = 0x1120;
  static constexpr std::int32_t kShadingModeId = 0x1200;
  static constexpr std::int32_t kViewMatrixId = 0x1300;
  static constexpr std::int32_t kProjectionMatrixId = 0x1310;
  static constexpr std::int32_t kNearPlaneId = 0x1320;
  static constexpr std::int32_t kFarPlaneId = 0x1330;
  static constexpr std::int32_t kCenterId = 0x1400;
  static constexpr std::int32_t kDirectionId = 0x1410;
  static constexpr std::int32_t kUpVectorId = 0x1420;
  static constexpr std::int32_t kExtentId = 0x1430;
  static constexpr std::int32_t kHeadsetMirrorId = 0x1610;
  static constexpr std::int32_t kHeadsetPassModeId = 0x1620;
  static constexpr std::int32_t kHeadsetOptionId = 0x1630;
  // Orbit views render and store the same far plane.
  static constexpr double kOrbitNearPlane = 0.1;
  static constexpr double kOrbitFarPlane = 1024.0;

  static CustomData* Create();
  ~CustomDataView() override;

  String GetClassName() const override;
  std::int32_t GetClassId() const override { return kClassId; }
  // The attribute container's record, then scaleX, scaleY, cameraAngle, spotAngle,
  // viewportAspect and renderAspect.
  bool Write(MemoryStream& stream) const override;
  bool Read(MemoryStream& stream) override;
  void CopyFrom(const CustomData& source) override;
  CustomData* Clone() const override;

  bool InitDefaultAttributes();
  // Camera and spotlight views whose object is gone answer kFront.
  std::int32_t GetViewType() const;
  double GetViewAngle() const;
  bool IsOculusCameraView() const;
  String GetTitle() const;
  Vector GetEyePosition() const;
  Vector GetViewDirection() const;
  void UpdateProjection(std::int32_t width, std::int32_t height);

  std::int32_t GetValue4096() const { return Int(kValue4096Id); }
  String GetName() const;
  std::int32_t GetValue4144() const { return Int(kValue4144Id); }
  bool IsViewLocked() const { return Bool(kLockedId); }
  std::int32_t GetCameraNodeId() const { return Int(kCameraId); }
  std::int32_t GetLightNodeId() const { return Int(kLightId); }
  std::int32_t GetOrbitTargetId() const { return Int(kOrbitTargetId); }
  std::int32_t GetShadingMode() const { return Int(kShadingModeId); }
  bool ShowShadows() const { return Bool(0x1210); }
  bool ShowSpecular() const { return Bool(0x1220); }
  bool ShowReflections() const { return Bool(0x1230); }
  bool ShowEnvironmentLighting() const { return Bool(0x1240); }
  bool ShowEdgesOverShading() const { return Bool(0x1280); }
  const Matrix& GetViewMatrix() const;
  const Matrix& GetMatrix4880() const;
  const Vector& GetCenter() const;
  const Vector& GetDirection() const;
  const Vector& GetUpVector() const;
  const Vector& GetExtent() const;
  bool ShowCompoundHandles() const { return Bool(0x1500); }
  bool ShowSurfaces() const { return Bool(0x1501); }
  bool ShowCurves() const { return Bool(0x1502); }
  bool ShowLights() const { return Bool(0x1503); }
  bool ShowCameras() const { return Bool(0x1504); }
  bool ShowJoints() const { return Bool(0x1505); }
  bool ShowEnvironments() const { return Bool(0x1506); }
  bool ShowNodeAxes() const { return Bool(0x1510); }
  bool ShowConstraints() const { return Bool(0x1511); }
  bool ShowModifiers() const { return Bool(0x1512); }
  bool ShowShadingGizmos() const { return Bool(0x1513); }
  bool GetEditDisplayFlag1() const { return Bool(0x1520); }
  bool GetEditDisplayFlag2() const { return Bool(0x1521); }
  bool ShowGrid() const { return Bool(0x1530); }
  bool ShowOrientationAxes() const { return Bool(0x1531); }
  bool ShowTitleOverlay() const { return Bool(0x1532); }
  bool ShowRenderFrameMask() const { return Bool(0x1533); }
  bool GetOption5428() const { return Bool(0x1534); }
  bool IsHeadsetOutput() const { return Bool(0x1600); }
  std::int32_t GetHeadsetMirror() const { return Int(kHeadsetMirrorId); }
  std::int32_t GetHeadsetPassMode() const { return Int(kHeadsetPassModeId); }
  std::int32_t GetHeadsetOption() const { return Int(kHeadsetOptionId); }

  DataContainer* GetAttributes() const { return attributes; }
  double GetScaleX() const { return scaleX; }
  double GetScaleY() const { return scaleY; }
  double GetCameraAngle() const { return cameraAngle; }
  void SetCameraAngle(double degrees) { cameraAngle = degrees; }
  double GetSpotAngle() const { return spotAngle; }
  void SetSpotAngle(double degrees) { spotAngle = degrees; }
  double GetViewportAspect() const { return viewportAspect; }
  double GetRenderAspect() const { return renderAspect; }

 private:
  std::int32_t Int(std::int32_t id) const;
  bool Bool(std::int32_t id) const;
  // The orbit's look-at point and eye.
  void GetOrbit(Vector& target, Vector& eye) const;

  DataContainer* attributes = nullptr;
  double scaleX = 1.0;
  double scaleY = 1.0;
  double cameraAngle = 90.0;
  double spotAngle = 90.0;
  double viewportAspect = 1.0;
  double renderAspect = 1.0;
};

}  // namespace QEL
