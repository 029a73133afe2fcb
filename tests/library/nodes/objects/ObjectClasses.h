/*
 * Adds four object node classes to the class registry on top of the base node classes, passing
 * each one's id, factory and attribute template builder, so that a document can create them by
 * class id.
 */
#pragma once
// The camera, headset camera, light and joint classes, registered once per test program
// over the node classes.
#include "../NodeTestFixture.h"
#include "library/nodes/objects/NodeCamera.h"
#include "library/nodes/objects/NodeCameraOculus.h"
#include "library/nodes/objects/NodeJoint.h"
#include "library/nodes/objects/NodeLight.h"

namespace QEL::test {

inline void RegisterObjectClasses() {
  static bool done = false;
  // A local static of an inline function is one object for the whole program, so every source file
  // shares this flag. Later calls return here and no class id is registered twice.
  if (done) return;
  done = true;
  RegisterNodeClasses();
  RegisterClass(u"NodeCamera", u"Camera", NodeCamera::kClassId, 0x12A0, NodeCamera::NewObject,
                NodeCamera::BuildAttributeTemplate);
  RegisterClass(u"NodeCameraOculus", u"Camera Oculus", NodeCameraOculus::kClassId, 0x12A2,
                NodeCameraOculus::NewObject, NodeCameraOculus::BuildAttributeTemplate);
  RegisterClass(u"NodeLight", u"Light", NodeLight::kClassId, 0x1291, NodeLight::NewObject,
                NodeLight::BuildAttributeTemplate);
  RegisterClass(u"NodeJoint", u"Joint", NodeJoint::kClassId, -1, NodeJoint::NewObject,
                NodeJoint::BuildAttributeTemplate);
}

}  // namespace QEL::test
