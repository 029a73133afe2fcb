#pragma once
// A scene with the compound classes registered, and the test-side nodes the compounds
// take as sources: a node that picks itself, a node whose copies are made as separate
// instance nodes outside the store, a closed mesh surface and a curve.
#include <cstdint>
#include <vector>

#include "../NodeTestFixture.h"
#include "library/core/PickHitList.h"
#include "library/data/Link.h"
#include "library/data/Noise.h"
#include "library/geometry/CustomDataCurve.h"
#include "library/geometry/CustomDataSurfacePoly.h"
#include "library/nodes/compounds/NodeCompound.h"
#include "library/nodes/compounds/NodeCompoundArrayCircular.h"
#include "library/nodes/compounds/NodeCompoundArrayCubic.h"
#include "library/nodes/compounds/NodeCompoundArrayCurve.h"
#include "library/nodes/compounds/NodeCompoundHandle.h"
#include "library/nodes/compounds/NodeCompoundInstance.h"
#include "library/view/ControlView3D.h"
#include "library/view/PickRequest.h"

namespace QEL::test {

// Every pick hits it.
class PickableNode : public Node {
 public:
  static constexpr std::int32_t kClassId = 0x10F1;
  static BaseClass* Make() { return new PickableNode; }
  std::int32_t GetClassId() const override { return kClassId; }
  std::int32_t GetClassIdMask() const override { return 0xFFFF; }
  bool Pick(ControlView3D*, PickResult* result, PickRequest*) override {
    result->AddHit(this, 2.0, 0.5);
    return true;
  }
};

// What a polygon surface's instance is: a new node outside the store, made from a copy of
// the attributes it runs on.
class InstancedCopy : public Node {
 public:
  static constexpr std::int32_t kClassId = 0x10F3;
  static BaseClass* Make() { return new InstancedCopy; }
  std::int32_t GetClassId() const override { return kClassId; }
  std::int32_t GetClassIdMask() const override { return 0xFFFF; }
};

class InstancingNode : public Node {
 public:
  static constexpr std::int32_t kClassId = 0x10F2;
  static BaseClass* Make() { return new InstancingNode; }
  std::int32_t GetClassId() const override { return kClassId; }
  std::int32_t GetClassIdMask() const override { return 0xFFFF; }
  Node* CreateInstance(Node*, HistoryCommand*) override {
    return FromObject(CreateObjectOfClass(GetDocument(), GetAttributeTree()->Clone(), InstancedCopy::kClassId));
  }
};

// A surface whose evaluated mesh the test hands it.
class MeshNode : public Node {
 public:
  static constexpr std::int32_t kClassId = 0x15F1;
  static BaseClass* Make() { return new MeshNode; }
  ~MeshNode() override { delete mesh; }
  std::int32_t GetClassId() const override { return kClassId; }
  std::int32_t GetClassIdMask() const override { return 0xFFFF; }
  CustomData* GetEvaluatedGeometry() override { return mesh; }
  CustomDataSurfacePoly* mesh = nullptr;
};

// A curve node whose evaluated curve the test hands it.
class CurveNode : public Node {
 public:
  static constexpr std::int32_t kClassId = 0x17F1;
  static BaseClass* Make() { return new CurveNode; }
  ~CurveNode() override { delete curve; }
  std::int32_t GetClassId() const override { return kClassId; }
  std::int32_t GetClassIdMask() const override { return 0xFFFF; }
  CustomData* GetEvaluatedGeometry() override { return curve; }
  CustomDataCurve* curve = nullptr;
};

inline void RegisterCompoundClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterNodeClasses();
  Noise::RegisterTemplate();
  RegisterClass(u"NodeCompound", u"Compound", NodeCompound::kClassId, -1, NodeCompound::NewObject,
                NodeCompound::BuildAttributeTemplate);
  RegisterClass(u"NodeCompoundHandle", u"Handle", NodeCompoundHandle::kClassId, 0x1280, NodeCompoundHandle::NewObject,
                NodeCompoundHandle::BuildAttributeTemplate);
  RegisterClass(u"NodeCompoundInstance", u"Instance", NodeCompoundInstance::kClassId, 0x1281,
                NodeCompoundInstance::NewObject, NodeCompoundInstance::BuildAttributeTemplate);
  RegisterClass(u"NodeCompoundArrayCurve", u"Array Curve", NodeCompoundArrayCurve::kClassId, 0x1287,
                NodeCompoundArrayCurve::NewObject, NodeCompoundArrayCurve::BuildAttributeTemplate);
  RegisterClass(u"NodeCompoundArrayCubic", u"Array Cubic", NodeCompoundArrayCubic::kClassId, 0x1288,
                NodeCompoundArrayCubic::NewObject, NodeCompoundArrayCubic::BuildAttributeTemplate);
  RegisterClass(u"NodeCompoundArrayCircular", u"Array Circular", NodeCompoundArrayCircular::kClassId, 0x1289,
                NodeCompoundArrayCircular::NewObject, NodeCompoundArrayCircular::BuildAttributeTemplate);
  RegisterClass(u"Pickable", u"Pickable", PickableNode::kClassId, -1, PickableNode::Make, nullptr);
  RegisterClass(u"Instancing", u"Instancing", InstancingNode::kClassId, -1, InstancingNode::Make, nullptr);
  RegisterClass(u"Instanced", u"Instanced", InstancedCopy::kClassId, -1, InstancedCopy::Make, nullptr);
  RegisterClass(u"MeshNode", u"Mesh", MeshNode::kClassId, -1, MeshNode::Make, nullptr);
  RegisterClass(u"CurveNode", u"Curve", CurveNode::kClassId, -1, CurveNode::Make, nullptr);
}

class CompoundTest : public SceneTest {
 protected:
  void SetUp() override {
    RegisterCompoundClasses();
    SceneTest::SetUp();
    root = document.MakeRoot();
  }

  // A new node of the class under the parent (the root when null).
  Node* AddNode(std::int32_t classId, Node* parent = nullptr) {
    Node* node = document.Add(classId);
    Node::AddChild(parent ? parent : root, node, nullptr);
    return node;
  }

  // A compound under the root with a new source child of the class bound to it.
  Node* AddCompound(std::int32_t compoundClass, std::int32_t sourceClass, Node** source = nullptr) {
    Node* compound = AddNode(compoundClass);
    Node* child = AddNode(sourceClass, compound);
    compound->BindSourcesToChildren();
    if (source) *source = child;
    return compound;
  }

  static DataContainer* Values(Node* compound) { return compound->GetAttributeGroup(0x300); }

  // Evaluates the scene once after the compound's attributes changed.
  void Regenerate(Node* compound) {
    compound->SetChangeFlags(BaseClass::kAllChanged);
    Library().Update();
  }

  static Vector TranslationOf(Node* node) { return node->GetXFormAttributes()->GetVector(Node::kTranslationId); }

  Node* root = nullptr;
};

}  // namespace QEL::test
