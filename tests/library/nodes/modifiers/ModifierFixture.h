#pragma once
// A scene of cubes and circles with deformers attached as the attach command does it (the
// tag added, the owner's flags all set), the modifier classes registered as the class table
// registers them, and an event log the generators and modifiers write into.
#include <cstdint>
#include <initializer_list>
#include <utility>

#include "../curves/CurveFixture.h"
#include "../generators/GeneratorFixture.h"
#include "library/data/Data.h"
#include "library/nodes/modifiers/NodeModifier.h"
#include "library/nodes/modifiers/NodeModifierBend.h"

namespace QEL::test {

inline void RegisterModifierClasses() {
  RegisterSurfacePrimitives();
  RegisterCurveClasses();
  static bool done = false;
  if (done) return;
  done = true;
  RegisterClass(u"NodeModifier", u"Modifier", NodeModifier::kClassId, -1, NodeModifier::NewObject,
                NodeModifier::BuildAttributeTemplate);
  RegisterClass(u"NodeModifierBend", u"Bend Deformation", NodeModifierBend::kClassId, 0x4300,
                NodeModifierBend::NewObject, NodeModifierBend::BuildAttributeTemplate);
}

// One attribute value of a case: written as the kind the group stores under the id.
struct Setting {
  std::int32_t id;
  double value;
};

inline void Apply(DataContainer& group, std::initializer_list<Setting> settings) {
  for (const Setting& s : settings) {
    const Data* stored = group.Find(s.id);
    const std::int32_t kind = stored ? stored->GetKind() : DataKindFloat64;
    if (kind == DataKindBool) {
      group.SetBool(s.id, s.value != 0.0);
    } else if (kind == DataKindInt32) {
      group.SetInt32(s.id, static_cast<std::int32_t>(s.value));
    } else {
      group.SetFloat64(s.id, s.value);
    }
  }
}

class ModifierTest : public GeneratorTest {
 protected:
  void SetUp() override {
    RegisterModifierClasses();
    GeneratorTest::SetUp();
    root = document.MakeRoot();
  }

  Node* AddCube() {
    Node* cube = document.Add(NodeSurfacePolyCube::kClassId);
    Node::AddChild(root, cube, nullptr);
    return cube;
  }

  Node* AddCircle() {
    Node* circle = document.Add(NodeCurveCircle::kClassId);
    Node::AddChild(root, circle, nullptr);
    return circle;
  }

  // Attached as the attach command does: the owner rebuilds and runs its whole stack.
  template <typename T>
  T* Attach(Node* owner, std::int32_t classId = T::kClassId) {
    Node* tag = document.Add(classId);
    Node::AddTag(owner, tag, nullptr);
    owner->SetChangeFlags(BaseClass::kAllChanged);
    Library().SetOrderDirty();
    return static_cast<T*>(tag);
  }

  void Update() { Library().Update(); }

  // An edit as the panel makes it: the value, then the modifier's invalidation.
  static void Edit(Node* modifier, std::initializer_list<Setting> settings) {
    Apply(*modifier->GetLevel3Attributes(), settings);
    modifier->InvalidateAttribute(settings.begin()->id);
  }

  static const CustomDataSurfacePoly& Mesh(Node* owner) {
    return *static_cast<const CustomDataSurfacePoly*>(owner->GetEvaluatedGeometry());
  }

  // The point through one snapshot of the modifier, as one point of a loop.
  static Vector Deform(NodeModifier* modifier, const Vector& point) {
    ModifierSnapshot* snapshot = modifier->CreateSnapshot(nullptr);
    const Vector q = modifier->DeformPoint(snapshot, point);
    modifier->FreeSnapshot(nullptr, snapshot);
    return q;
  }

  std::int32_t CountEvents(std::int32_t first, const char16_t* source) const {
    std::int32_t n = 0;
    for (const EventRecord& record : EventsSince(first)) n += record.source == String(source) ? 1 : 0;
    return n;
  }

  Node* root = nullptr;
};

}  // namespace QEL::test
