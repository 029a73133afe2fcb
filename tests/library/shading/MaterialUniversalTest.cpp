/*
 * Checks how the universal material reads its switches, sample count and resource ids from
 * attributes, using hand-built containers and no document or class registry. The static reader
 * takes a group directly, while the member functions find their group through the attribute tree
 * under id 0x200.
 */
#include "library/shading/MaterialUniversal.h"

#include <gtest/gtest.h>

#include "library/data/DataContainer.h"

namespace QEL {
namespace {

TEST(MaterialUniversalTest, SamplesAreReadAsStored) {
  DataContainer group(u"", 0x200);
  // A null group and a missing attribute both read as 0, as does a value stored as another kind.
  EXPECT_EQ(MaterialUniversal::GetPlanarReflectionSamples(nullptr), 0);
  EXPECT_EQ(MaterialUniversal::GetPlanarReflectionSamples(&group), 0);
  group.SetFloat64(MaterialUniversal::kPlanarSamplesId, 7.0);
  EXPECT_EQ(MaterialUniversal::GetPlanarReflectionSamples(&group), 0) << "another kind";
  // The value comes back as stored, with no clamping of 42.
  group.SetInt32(MaterialUniversal::kPlanarSamplesId, 42);
  EXPECT_EQ(MaterialUniversal::GetPlanarReflectionSamples(&group), 42);
}

TEST(MaterialUniversalTest, SwitchesAndResourceSlots) {
  DataContainer tree(u"", 0);
  auto* group = new DataContainer(u"", 0x200);
  tree.SetContainer(0x200, group);
  MaterialUniversal material;
  material.SetAttributeTree(&tree);
  EXPECT_FALSE(material.UsesAlpha());
  EXPECT_FALSE(material.UsesPlanarReflection());
  group->SetBool(MaterialUniversal::kTransparentId, true);
  group->SetBool(MaterialUniversal::kPlanarEnableId, true);
  EXPECT_TRUE(material.UsesAlpha());
  EXPECT_FALSE(material.UsesPlanarReflection()) << "without the reflectance layer and an intensity";
  group->SetBool(MaterialUniversal::kReflectanceSwitchId, true);
  group->SetFloat64(MaterialUniversal::kPlanarIntensityId, 1.0);
  EXPECT_TRUE(material.UsesPlanarReflection());
  // The reflection's texture and the material's own resources keep separate ids.
  material.SetD3DResourceId(D3DResourceHolder::kPlanarReflection, 5);
  material.SetResourceId(7);
  EXPECT_EQ(material.GetPlanarResourceId(), 5);
  EXPECT_EQ(material.GetResourceId(), 7);
  material.SetD3DResourceId(D3DResourceHolder::kPlanarReflection, -1);
  material.SetResourceId(-1);
  EXPECT_EQ(Material::FromObject(&material), &material);
  // The tree is a local of this test that the material was given by address, so it is detached
  // before both are destroyed.
  material.SetAttributeTree(nullptr);
}

}  // namespace
}  // namespace QEL
