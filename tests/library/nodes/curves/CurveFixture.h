/*
 * Prepares what the curve tests share. SetUp registers the classes, lets the base fixture set up
 * its scene and then connects the log, so that events of the generators can be read back with
 * EventsOfType. A test adds a node with AddCurve, runs Evaluate on it and reads the result through
 * FirstFragment, in that order, because the fragment comes from the evaluated curve. TearDown
 * disconnects the log before the base fixture cleans up.
 */
#pragma once
// A scene of curve nodes: the curve classes registered once per test program as the class
// table registers them, an event log the generators write into, and the evaluation a
// document update would run.
#include <cmath>

#include "../NodeTestFixture.h"
#include "library/core/ManagerEvent.h"
#include "library/data/CustomDataKinds.h"
#include "library/geometry/CustomDataCurve.h"
#include "library/geometry/GeometryKinds.h"
#include "library/nodes/curves/NodeCurve.h"
#include "library/nodes/curves/NodeCurveCircle.h"
#include "library/nodes/curves/NodeCurveGear.h"
#include "library/nodes/curves/NodeCurveSpiral.h"
#include "library/nodes/curves/NodeCurveWave.h"

namespace QEL::test {

// The static flag of an inline function is shared by all source files that include it, so the
// classes are registered once even when several test files are linked together.
inline void RegisterCurveClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterNodeClasses();
  RegisterCustomDataKinds(RegisterGeometryCustomData);
  RegisterClass(u"NodeCurve", u"Curve", NodeCurve::kClassId, -1, NodeCurve::New, NodeCurve::RegisterTemplate);
  RegisterClass(u"NodeCurveCircle", u"Circle Curve", NodeCurveCircle::kClassId, 0x1271, NodeCurveCircle::New,
                NodeCurveCircle::RegisterTemplate);
  RegisterClass(u"NodeCurveNGon", u"NGon Curve", NodeCurveNGon::kClassId, 0x1272, NodeCurveNGon::New,
                NodeCurveNGon::RegisterTemplate);
  RegisterClass(u"NodeCurveSpiral", u"Spiral Curve", NodeCurveSpiral::kClassId, 0x1273, NodeCurveSpiral::New,
                NodeCurveSpiral::RegisterTemplate);
  RegisterClass(u"NodeCurveGear", u"Gear Curve", NodeCurveGear::kClassId, 0x1274, NodeCurveGear::New,
                NodeCurveGear::RegisterTemplate);
  RegisterClass(u"NodeCurveWave", u"Wave Curve", NodeCurveWave::kClassId, 0x1275, NodeCurveWave::New,
                NodeCurveWave::RegisterTemplate);
}

class CurveTest : public SceneTest {
 protected:
  void SetUp() override {
    RegisterCurveClasses();
    SceneTest::SetUp();
    // The program keeps a bare pointer to a member of this fixture, which is why TearDown must
    // clear it before the fixture is destroyed.
    TestProgram().events = &log;
    document.GetAttributes()->SetBool(NodeCurve::kDocumentCurvePickId, true);
  }
  void TearDown() override {
    TestProgram().events = nullptr;
    SceneTest::TearDown();
  }

  template <class T>
  T* AddCurve() {
    // The cast is unchecked and relies on the class table creating a T for T::kClassId.
    return static_cast<T*>(document.Add(T::kClassId));
  }

  // Builds the base curve and its evaluated copy.
  static void Evaluate(Node* node) {
    node->UpdateTransform();
    node->EvaluateGeometry(true);
  }

  // The reference leads into the node's own curve. Fetch it again after another Evaluate, as the
  // tests do.
  static const CurveFragment& FirstFragment(const NodeCurve* node) { return *node->GetCurve()->GetFragments()[0]; }

  // Leaves out w, which is 1 for a point and would falsify the length.
  static double Length3(const Vector& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

  // The events of the log of one type.
  std::vector<EventRecord> EventsOfType(std::int32_t type) const {
    std::vector<EventRecord> found;
    for (std::int32_t i = 0; i < log.GetListedCount(); ++i) {
      EventRecord record = log.GetListedEvent(i);
      if (record.type == type) found.push_back(record);
    }
    return found;
  }

  ManagerEvent log;
};

}  // namespace QEL::test
