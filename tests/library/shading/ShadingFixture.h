/*
 * Provides the common ground for shading tests: one-time class registration, a per-test event log
 * and a helper that creates stored objects. SetUp registers the classes, prepares the scene and
 * then connects the log to the shared test program; TearDown undoes this in reverse.
 */
#pragma once
// A scene document with the shading classes registered once per test program.
#include <gtest/gtest.h>

#include "../nodes/NodeTestFixture.h"
#include "library/core/ManagerEvent.h"
#include "library/shading/Material.h"
#include "library/shading/MaterialDebug.h"
#include "library/shading/MaterialDefault.h"
#include "library/shading/MaterialUniversal.h"
#include "library/shading/NodeEnvironment.h"
#include "library/shading/Texture.h"

namespace QEL::test {

inline void RegisterShadingClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  // The node classes are registered along with the shading ones, so tests need no separate call.
  RegisterNodeClasses();
  RegisterClass(u"Material", u"Material", Material::kClassId, -1, Material::NewObject,
                Material::BuildAttributeTemplate);
  RegisterClass(u"Material Debug", u"Material Debug", MaterialDebug::kDebugClassId, 0x6010, MaterialDebug::NewObject,
                MaterialDebug::BuildAttributeTemplate);
  RegisterClass(u"Material Default", u"Material Default", MaterialDefault::kDefaultClassId, -1,
                MaterialDefault::NewObject, MaterialDefault::BuildAttributeTemplate);
  RegisterClass(u"Texture", u"Texture", Texture::kClassId, -1, Texture::NewObject, Texture::BuildAttributeTemplate);
  RegisterClass(u"NodeEnvironment", u"Environment", NodeEnvironment::kClassId, -1, NodeEnvironment::NewObject,
                NodeEnvironment::BuildAttributeTemplate);
}

class ShadingTest : public SceneTest {
 protected:
  void SetUp() override {
    RegisterShadingClasses();
    SceneTest::SetUp();
    TestProgram().events = &events;
  }
  void TearDown() override {
    // The log is a member of this fixture, so the program's pointer to it is cleared before the
    // fixture goes away.
    TestProgram().events = nullptr;
    SceneTest::TearDown();
  }

  // A new object of the class in the document's store.
  template <typename Kind>
  Kind* AddObject(std::int32_t classId) {
    // Gives null if the class cannot be created, and also if the object is not a Kind; in that
    // second case it is already in the store.
    BaseClass* object = CreateObjectOfClass(&document, nullptr, classId);
    if (object) Library().AddObject(object, nullptr);
    return dynamic_cast<Kind*>(object);
  }

  ManagerEvent events;
};

}  // namespace QEL::test
