#pragma once
// A scene document with the constraint classes registered beside the node classes, and
// the two node kinds the constraints read besides plain nodes: a curve node whose
// evaluated geometry is a curve, and a node that looks along its local Z as cameras and
// lights do.
#include <cstdint>
#include <vector>

#include "../NodeTestFixture.h"
#include "library/data/AttributeTemplate.h"
#include "library/data/Link.h"
#include "library/geometry/CustomDataCurve.h"
#include "library/nodes/constraints/NodeConstraint.h"
#include "library/nodes/constraints/NodeConstraintCurveAlign.h"
#include "library/nodes/constraints/NodeConstraintLock.h"
#include "library/nodes/constraints/NodeConstraintNodeDirection.h"
#include "library/nodes/constraints/NodeConstraintNodePlacement.h"

namespace QEL::test {

class TestCurve : public Node {
 public:
  static constexpr std::int32_t kClassId = 0x17F0;
  static BaseClass* Make() { return new TestCurve; }
  ~TestCurve() override { delete curve; }
  String GetClassName() const override { return u"TestCurve"; }
  std::int32_t GetClassId() const override { return kClassId; }
  std::int32_t GetClassIdMask() const override { return 0xFFFF; }
  CustomData* GetEvaluatedGeometry() override { return curve; }

  // One fragment through the points; none at all for an empty list.
  void SetPoints(const std::vector<Vector>& positions, std::int32_t interpolation = CurveFragment::Linear) {
    delete curve;
    curve = new CustomDataCurve;
    if (positions.empty()) return;
    auto* fragment = new CurveFragment;
    for (const Vector& p : positions) {
      CurveControlPoint point;
      point.position = Vector{p.x, p.y, p.z, 1.0};
      fragment->points.Add(point);
    }
    fragment->interpolation = interpolation;
    fragment->RebuildSpans();
    curve->GetFragments().Add(fragment);
  }

  CustomDataCurve* curve = nullptr;
};

// Looks along its local Z, as cameras and lights do.
class TestViewer : public Node {
 public:
  static constexpr std::int32_t kClassId = 0x12F0;
  static BaseClass* Make() { return new TestViewer; }
  String GetClassName() const override { return u"TestViewer"; }
  std::int32_t GetClassId() const override { return kClassId; }
  std::int32_t GetClassIdMask() const override { return 0xFFFF; }
  Vector GetViewDirection() override { return Vector{0.0, 0.0, 1.0, 0.0}; }
};

inline void RegisterConstraintClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterNodeClasses();
  RegisterClass(u"NodeConstraint", u"Constraint", 0x1900, -1, NodeConstraint::Create,
                NodeConstraint::BuildAttributeTemplate);
  RegisterClass(u"NodeConstraintLockPosition", u"Lock Position Constraint", 0x1910, 0x4200,
                NodeConstraintLockPosition::Create, NodeConstraintLockPosition::BuildAttributeTemplate);
  RegisterClass(u"NodeConstraintLockXForm", u"Lock XForm Constraint", 0x1911, 0x4201, NodeConstraintLockXForm::Create,
                NodeConstraintLockXForm::BuildAttributeTemplate);
  RegisterClass(u"NodeConstraintNodeAverage", u"Object Average Constraint", 0x1912, 0x4202,
                NodeConstraintNodeAverage::Create, nullptr);
  RegisterClass(u"NodeConstraintNodeDistance", u"Object Distance Constraint", 0x1913, 0x4203,
                NodeConstraintNodeDistance::Create, NodeConstraintNodeDistance::BuildAttributeTemplate);
  RegisterClass(u"NodeConstraintNodeOffset", u"Object Offset Constraint", 0x1914, 0x4204,
                NodeConstraintNodeOffset::Create, NodeConstraintNodeOffset::BuildAttributeTemplate);
  RegisterClass(u"NodeConstraintNodeDirection", u"Object Direction Constraint", 0x1915, 0x4205,
                NodeConstraintNodeDirection::Create, NodeConstraintNodeDirection::BuildAttributeTemplate);
  RegisterClass(u"NodeConstraintCurveAlign", u"Curve Align Constraint", 0x1916, 0x4206,
                NodeConstraintCurveAlign::Create, NodeConstraintCurveAlign::BuildAttributeTemplate);
  RegisterClass(u"TestCurve", u"Curve", TestCurve::kClassId, -1, TestCurve::Make, nullptr);
  RegisterClass(u"TestViewer", u"Viewer", TestViewer::kClassId, -1, TestViewer::Make, nullptr);
}

class ConstraintTest : public SceneTest {
 protected:
  void SetUp() override {
    RegisterConstraintClasses();
    SceneTest::SetUp();
  }

  // A plain node of the store at a world position, under the parent when one is given.
  Node* NodeAt(double x, double y, double z, Node* parent = nullptr, std::int32_t classId = ClassId::Node) {
    Node* node = document.Add(classId);
    SetVector(node, Node::kTranslationId, x, y, z);
    if (parent) Node::AddChild(parent, node, nullptr);
    Settle(node);
    return node;
  }

  // A new constraint of the class in the store, tagged to the owner.
  template <class Kind>
  Kind* Tag(Node* owner) {
    Kind* constraint = Kind::CreateAndInit(&document);
    EXPECT_NE(constraint, nullptr);
    Library().AddObject(constraint, nullptr);
    Node::AddTag(owner, constraint, nullptr);
    return constraint;
  }

  // The node's matrices from its X-Form, without its tags.
  static void Settle(Node* node) {
    node->UpdateLocalMatrices();
    node->UpdateWorldMatrices();
  }

  // Evaluates every object of the document in dependency order.
  void Evaluate() {
    Library().SetOrderDirty();
    Library().Update();
  }

  static DataContainer* Kind(NodeConstraint* constraint) { return constraint->GetLevel3Attributes(); }
  static DataContainer* Flags(NodeConstraint* constraint) { return constraint->GetLevel2Attributes(); }
  static Vector XForm(Node* node, std::int32_t id) { return node->GetXFormAttributes()->GetVector(id); }

  // Where the node's local axis points in world space.
  static Vector WorldAxis(Node* node, double x, double y, double z) {
    return Transformed(node->GetWorldMatrix(), x, y, z, 0.0);
  }
};

}  // namespace QEL::test
