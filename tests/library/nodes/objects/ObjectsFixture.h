/*
 * Prepares the state that the object node tests share and the helpers they use to build and
 * inspect a scene. Tests hang nodes below the root with AddUnder, reach a class's own values
 * through Own, and pose nodes with Place, which ends in Update so that transforms are recomputed.
 * Tests that draw call UseDirect3D first and then read what the recorder collected through Events.
 */
#pragma once
// A scene with the camera, headset camera, light and joint classes registered, the
// document's display toggles on, and a Front view with its colour scheme; a renderer view
// is handed to the view only by the tests that draw through Direct3D.
#include <cmath>
#include <cstdint>

#include "ObjectClasses.h"
#include "support/D3DViewRecorder.h"
#include "library/view/ControlView3D.h"

namespace QEL::test {

class ObjectsTest : public SceneTest {
 protected:
  static constexpr std::uint32_t kSelected = 0x0000FF;
  static constexpr std::uint32_t kDescendant = 0x00FF00;
  static constexpr std::uint32_t kAncestor = 0xFF0000;
  static constexpr std::uint32_t kCameraColor = 0x404040;
  static constexpr std::uint32_t kLightColor = 0x808080;

  void SetUp() override {
    // Registration comes before the base set-up and the root, because nodes are created by class
    // id.
    RegisterObjectClasses();
    SceneTest::SetUp();
    root = document.MakeRoot();
    for (std::int32_t toggle : {0x1630, 0x1640, 0x1650}) document.GetAttributes()->SetBool(toggle, true);
    view.SetProjection(ControlView3D::kFront, Vector{0, 0, 0, 1}, 20.0, 200, 200);
    view.SetDocument(&document);
    view.SetSchemeColor(0x2500, kSelected);
    view.SetSchemeColor(0x2520, kDescendant);
    view.SetSchemeColor(0x2510, kAncestor);
    view.SetSchemeColor(0x2340, kCameraColor);
    view.SetSchemeColor(0x2330, kLightColor);
  }

  template <typename T>
  T* AddUnder(Node* parent, std::int32_t classId) {
    Node* node = document.Add(classId);
    // A null parent means the scene root. The cast below is unchecked, so classId must belong to T
    // or to a class derived from it.
    Node::AddChild(parent ? parent : root, node, nullptr);
    return static_cast<T*>(node);
  }

  static DataContainer* Own(Node* node) { return node->GetAttributeTree()->GetContainer(0x200); }

  void Place(Node* node, const Vector& translation, const Vector& rotation = Vector{}) {
    // The translation is stored with w = 1 and the rotation with w = 0, whatever w the arguments
    // carry.
    SetVector(node, Node::kTranslationId, translation.x, translation.y, translation.z, 1.0);
    SetVector(node, Node::kRotationId, rotation.x, rotation.y, rotation.z, 0.0);
    Update();
  }

  void Update() {
    for (std::int32_t i = 0; i < Library().GetObjectCount(); ++i) {
      // Objects that are not nodes give null and are skipped. The flags and the dirty order must
      // be set before Library().Update(), which acts on them.
      if (Node* node = Node::FromObject(Library().GetObject(i))) node->SetChangeFlags(Node::kChangeTransform);
    }
    Library().SetOrderDirty();
    Library().Update();
  }

  void UseDirect3D(bool helpers = true) {
    view.SetD3DView(&renderer);
    view.SetShowHelperObjects(helpers);
  }

  // The gizmo events of the frame, in order.
  std::vector<const RecordedRenderEvent*> Events(std::int32_t kind) const {
    // The pointers are borrowed from the renderer's collections, so they must not be used after
    // those are gone.
    std::vector<const RecordedRenderEvent*> found;
    for (std::int32_t c = 0; c < renderer.GetCollections().GetCount(); ++c) {
      const auto& events = renderer.GetCollections()[c]->GetEvents();
      for (std::int32_t e = 0; e < events.GetCount(); ++e) {
        if (events[e]->kind == kind) found.push_back(events[e]);
      }
    }
    return found;
  }

  // w is ignored: a segment from (0,0,0) to (3,4,0) gives 5.
  static double Length(const VectorPair& segment) {
    const double x = segment.second.x - segment.first.x, y = segment.second.y - segment.first.y,
                 z = segment.second.z - segment.first.z;
    return std::sqrt(x * x + y * y + z * z);
  }

  static bool IsFinite(const Matrix& m) {
    // One NaN or infinite entry is enough to fail the whole matrix.
    for (const auto& row : m.m)
      for (double value : row)
        if (!std::isfinite(value)) return false;
    return true;
  }

  Node* root = nullptr;
  ControlView3D view;
  D3DViewRecorder renderer;
};

}  // namespace QEL::test
