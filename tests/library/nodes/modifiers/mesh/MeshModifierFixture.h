#pragma once
// What the tests of the mesh modifiers share: the classes registered once per program, owners
// with a modifier attached as the attach command leaves them, the evaluated mesh of an owner,
// and textures of one colour or that record where they were sampled.
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "../../curves/CurveFixture.h"
#include "../../generators/GeneratorFixture.h"
#include "library/core/Color.h"
#include "library/data/Link.h"
#include "library/nodes/modifiers/NodeModifier.h"
#include "library/nodes/modifiers/NodeModifierDisplace.h"
#include "library/nodes/modifiers/NodeModifierMirror.h"
#include "library/nodes/modifiers/NodeModifierNoise.h"
#include "library/nodes/modifiers/NodeModifierSubdivide.h"
#include "library/shading/Texture.h"

namespace QEL::test {

inline void RegisterMeshModifiers() {
  RegisterSurfacePrimitives();
  RegisterCurveClasses();
  static bool done = false;
  if (done) return;
  done = true;
  RegisterClass(u"Texture", u"Texture", Texture::kClassId, -1, Texture::NewObject, Texture::BuildAttributeTemplate);
  RegisterClass(u"NodeModifier", u"Modifier", NodeModifier::kClassId, -1, NodeModifier::NewObject,
                NodeModifier::BuildAttributeTemplate);
  RegisterClass(u"NodeModifierMirror", u"Mirror Deformation", NodeModifierMirror::kClassId, 0x4305,
                NodeModifierMirror::NewObject, NodeModifierMirror::BuildAttributeTemplate);
  RegisterClass(u"NodeModifierNoise", u"Noise Deformation", NodeModifierNoise::kClassId, 0x4306,
                NodeModifierNoise::NewObject, NodeModifierNoise::BuildAttributeTemplate);
  RegisterClass(u"NodeModifierSubdivide", u"Subdivide Deformation", NodeModifierSubdivide::kClassId, 0x4308,
                NodeModifierSubdivide::NewObject, NodeModifierSubdivide::BuildAttributeTemplate);
  RegisterClass(u"NodeModifierDisplace", u"Displace Deformation", NodeModifierDisplace::kClassId, 0x430A,
                NodeModifierDisplace::NewObject, NodeModifierDisplace::BuildAttributeTemplate);
}

// A texture of one colour that remembers the coordinates of its samples.
class ColorTexture : public Texture {
 public:
  Color Sample3D(double u, double v, double w, bool) override {
    samples.push_back(Vector{u, v, w, 0.0});
    return color;
  }
  Color color{1.0, 1.0, 1.0, 1.0};
  std::vector<Vector> samples;
};

class MeshModifierTest : public GeneratorTest {
 protected:
  void SetUp() override {
    RegisterMeshModifiers();
    GeneratorTest::SetUp();
  }

  // A modifier of the class attached to the owner, with the owner's flags all set.
  template <typename Kind>
  Kind* Attach(Node* owner) {
    auto* modifier = static_cast<Kind*>(document.Add(Kind::kClassId));
    EXPECT_NE(modifier, nullptr);
    Node::AddTag(owner, modifier, nullptr);
    owner->SetChangeFlags(0xFFFF);
    return modifier;
  }

  // A 16 x 16 grid of edge 4 in the XZ plane facing +y, its points row by row.
  NodeSurfacePolyPlane* AddFlatGrid() {
    auto* plane = Add<NodeSurfacePolyPlane>();
    DataContainer& values = Values(plane);
    values.SetFloat64(NodeSurfacePolyPlane::kWidthId, 4.0);
    values.SetFloat64(NodeSurfacePolyPlane::kDepthId, 4.0);
    values.SetInt32(NodeSurfacePolyPlane::kWidthSegmentsId, 16);
    values.SetInt32(NodeSurfacePolyPlane::kDepthSegmentsId, 16);
    return plane;
  }

  ColorTexture* AddTexture(const Color& color) {
    auto* texture = new ColorTexture;
    texture->color = color;
    texture->SetDocument(&document, nullptr);
    EXPECT_TRUE(texture->Init());
    Library().AddObject(texture, nullptr);
    return texture;
  }

  // The owner's mesh after a document update.
  const CustomDataSurfacePoly& Evaluated(Node* owner) {
    owner->SetChangeFlags(0xFFFF);
    Library().Update();
    const CustomData* mesh = owner->GetEvaluatedGeometry();
    EXPECT_NE(mesh, nullptr);
    EXPECT_EQ(mesh ? mesh->GetClassId() : 0, CustomDataSurfacePoly::kClassId);
    return *static_cast<const CustomDataSurfacePoly*>(mesh);
  }

  static std::vector<Vector> Positions(const CustomDataSurfacePoly& mesh) {
    std::vector<Vector> out;
    if (const SurfaceChannel* positions = mesh.GetChannel(0))
      for (std::int32_t i = 0; i < positions->values.GetCount(); ++i) out.push_back(positions->values[i]);
    return out;
  }

  std::int32_t CountEvents(std::int32_t first, const char16_t* source) const {
    std::int32_t count = 0;
    for (const EventRecord& record : EventsSince(first))
      if (record.source == String(source)) ++count;
    return count;
  }
};

}  // namespace QEL::test
