/*
 * Checks that noise parameters are read from a container by attribute id: one made from the
 * registered template yields the template's defaults, and values stored under another type yield
 * zero.
 */
#include "library/data/Noise.h"

#include <gtest/gtest.h>

#include <memory>

#include "../core/TestServices.h"
#include "library/data/AttributeTemplate.h"
#include "library/data/AttributeTemplateRegistry.h"
#include "library/data/DataContainer.h"

namespace QEL {
namespace {

TEST(Noise, TemplateDefaultsBecomeParameters) {
  TemplateRegistry registry;
  TestServices services;
  // RegisterTemplate takes no registry argument, so the services must point at one before it is
  // called.
  services.templates = &registry;
  ASSERT_TRUE(Noise::RegisterTemplate());
  AttributeTemplate* noise = Noise::FindTemplate();
  ASSERT_NE(noise, nullptr);
  EXPECT_TRUE(noise->GetName() == String(u"Noise"));
  const AttributeDescriptor* depth = noise->FindDescriptor(Noise::kDepthId);
  ASSERT_NE(depth, nullptr);
  EXPECT_EQ(depth->GetMaximum(), 16.0);
  EXPECT_TRUE(depth->IsAnimatable());
  std::unique_ptr<DataContainer> attributes(noise->CreateContainer());
  ASSERT_NE(attributes, nullptr);
  std::unique_ptr<NoiseParameters> p(Noise::CreateParameters(*attributes));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->amplitude, 0.5);
  EXPECT_EQ(p->amplitudeRatio, 0.5);
  EXPECT_EQ(p->frequency, 1.0);
  EXPECT_EQ(p->frequencyRatio, 2.0);
  EXPECT_EQ(p->threshold, 0.0);
  EXPECT_EQ(p->depth, 8);
  EXPECT_FALSE(p->smooth);
  DeleteAllTemplates(registry);

  // Attributes of another kind read as zero.
  DataContainer odd(u"", Noise::kClassId);
  // Amplitude is stored as a bool and depth as a float. Depth must come out as 0, neither
  // converted to 3 nor replaced by the default 8.
  odd.SetBool(Noise::kAmplitudeId, true);
  odd.SetFloat64(Noise::kDepthId, 3.0);
  std::unique_ptr<NoiseParameters> zero(Noise::CreateParameters(odd));
  EXPECT_EQ(zero->amplitude, 0.0);
  EXPECT_EQ(zero->depth, 0);
}

}  // namespace
}  // namespace QEL
