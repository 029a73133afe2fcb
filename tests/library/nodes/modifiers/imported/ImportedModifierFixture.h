#pragma once
// What the tests of the skin, blend and vertex cache modifiers share: the classes registered
// once per program, a cube owner of Width 2 with the modifier attached as the attach command
// will do it, and the owner's evaluated positions.
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "../ModifierFixture.h"
#include "library/data/ClassRegistry.h"
#include "library/geometry/CustomDataSurfacePoly.h"
#include "library/geometry/MeshRecords.h"
#include "library/nodes/modifiers/NodeModifier.h"
#include "library/nodes/modifiers/NodeModifierBlend.h"
#include "library/nodes/modifiers/NodeModifierSkin.h"
#include "library/nodes/modifiers/NodeModifierVertexCache.h"

namespace QEL::test {

inline void RegisterImportedModifiers() {
  RegisterModifierClasses();
  if (FindClassInfo(NodeModifierSkin::kClassId)) return;
  RegisterClass(u"NodeModifierVertexCache", u"Vertex Cache Deformation", NodeModifierVertexCache::kClassId, 0x430B,
                NodeModifierVertexCache::New, NodeModifierVertexCache::RegisterTemplate);
  RegisterClass(u"NodeModifierSkin", u"Skin Deformation", NodeModifierSkin::kClassId, 0x430C, NodeModifierSkin::New,
                NodeModifierSkin::RegisterTemplate);
  RegisterClass(u"NodeModifierBlend", u"Blend Deformation", NodeModifierBlend::kClassId, 0x430D,
                NodeModifierBlend::New, NodeModifierBlend::RegisterTemplates);
}

class ImportedModifierTest : public GeneratorTest {
 protected:
  void SetUp() override {
    RegisterImportedModifiers();
    GeneratorTest::SetUp();
    cube = Add<NodeSurfacePolyCube>();
    ASSERT_NE(cube, nullptr);
  }

  // Into the store and onto the cube, with the cube's flags all set.
  template <typename T>
  T* Attach(T* modifier) {
    EXPECT_NE(modifier, nullptr);
    Library().AddObject(modifier, nullptr);
    Node::AddTag(cube, modifier, nullptr);
    cube->SetChangeFlags(0xFFFF);
    return modifier;
  }

  CustomDataSurfacePoly* Evaluated() const {
    CustomData* geometry = cube->GetEvaluatedGeometry();
    EXPECT_NE(geometry, nullptr);
    EXPECT_EQ(geometry ? geometry->GetClassId() : 0, CustomDataSurfacePoly::kClassId);
    return static_cast<CustomDataSurfacePoly*>(geometry);
  }

  std::vector<Vector> Positions() const {
    std::vector<Vector> out;
    const SurfaceChannel* positions = Evaluated() ? Evaluated()->GetChannel(0) : nullptr;
    for (std::int32_t i = 0; positions && i < positions->values.GetCount(); ++i) out.push_back(positions->values[i]);
    return out;
  }

  std::int32_t CountEvents(const char16_t* source, std::int32_t since) const {
    std::int32_t n = 0;
    for (const EventRecord& e : EventsSince(since))
      if (e.source == String(source)) ++n;
    return n;
  }

  NodeSurfacePolyCube* cube = nullptr;
};

}  // namespace QEL::test
