#pragma once
// The node a view looks through: a Camera view takes its eye, orientation and perspective
// from it, and the other views show it as a wire frustum with a symbol at the eye. Its own
// state is four animated values; every value is read from the attributes when needed.
#include <cstdint>

#include "library/nodes/Node.h"

namespace QEL {

class Dialog;

class NodeCamera : public Node {
 public:
  static constexpr std::int32_t kClassId = 0x1200;
  static constexpr std::int32_t kFieldOfViewId = 0x3000;
  static constexpr std::int32_t kNearPlaneId = 0x3020;
  static constexpr std::int32_t kFarPlaneId = 0x3030;
  static constexpr std::int32_t kDepthId = 0x3040;

  // The factory registered for the class id; null when allocation fails.
  static BaseClass* NewObject();
  // Builds and registers the "Camera" template; true.
  static bool BuildAttributeTemplate();
  static AttributeTemplate* GetTemplate();
  // A new initialised camera of the document, not yet in its object store or the scene;
  // null when the class is not registered or the camera cannot be made.
  static NodeCamera* Create(Document* document);

  String GetClassName() const override;
  std::int32_t GetClassId() const override;
  std::int32_t GetClassIdMask() const override;
  std::int32_t GetClassLevel() const override;
  bool Init() override;
  std::int32_t GetIconId() const override;
  BoundingBox GetBounds(const Matrix& matrix) override;
  Vector GetViewDirection() override;
  Vector GetViewUp() override;
  Matrix GetViewMatrix(const CustomDataView* view) override;
  Matrix GetProjectionMatrix() override;
  double GetFieldOfView() override;
  double GetViewDepth() override;
  double GetNearPlane() override;
  double GetFarPlane() override;
  bool Draw(ControlView3D* view) override;
  bool Pick(ControlView3D* view, PickResult* result, PickRequest* request) override;

  // The camera's attribute panel; the caller owns the builder. Null when out of memory.
  Dialog* BuildDialog(Window* window, Control* parent) override;
  void AddCameraPanel(Dialog& dialog, Control* parent);

  // 0.0 when the value is missing or of another kind.
  double GetFieldOfViewValue() const;
  double GetNearPlaneValue() const;
  double GetFarPlaneValue() const;
  double GetDepth() const;

 private:
  DataContainer* GetCameraAttributes() const;
  // Whether the view looks through this camera.
  bool IsOwnView(const ControlView3D* view) const;
};

}  // namespace QEL
