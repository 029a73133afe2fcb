/*
 * Exercises attribute templates from the builder calls to the containers made out of them. The
 * first tests add attributes to a template in memory, look the descriptors up by id and compare
 * limits, steps and defaults. A further test creates a container from a template and follows its
 * values down to their animation tracks and keys. The last one turns to registration, where free
 * functions reach the registry through the services object that was given a pointer to it.
 */
#include "library/data/AttributeTemplate.h"

#include <gtest/gtest.h>

#include <memory>

#include "../core/TestServices.h"
#include "library/core/Color.h"
#include "library/core/Vector.h"
#include "library/data/AnimationTrack.h"
#include "library/data/AttributeTemplateRegistry.h"

namespace QEL {
namespace {

TEST(AttributeTemplateTest, BuildersStoreLimitsAndStepsAsFloat64) {
  AttributeTemplate schema(u"Test", 0x4500);
  schema.AddInt(1, 5, 0, 10);
  schema.AddBool(2, true);
  schema.AddColor(3, Color{1, 0, 0, 1});
  // A negative id is accepted by the call, but the lookup below must not find a descriptor for it.
  schema.AddInt(-4, 1, 0, 1);
  const AttributeDescriptor* integer = schema.FindDescriptor(1);
  ASSERT_NE(integer, nullptr);
  EXPECT_EQ(integer->GetMinimum(), 0.0);
  EXPECT_EQ(integer->GetMaximum(), 10.0);
  // AddInt was given no steps, so 0.1 and 1.0 are its own. The exact comparison holds because the
  // step stays a double: 0.1 narrowed to a float and widened again would no longer equal 0.1.
  EXPECT_EQ(integer->GetDragStep(), 0.1);
  EXPECT_EQ(integer->GetWheelStep(), 1.0);
  EXPECT_EQ(integer->Find(AttributeDescriptor::kKeyMinimum)->GetKind(), DataKindFloat64);
  // The caller owns the returned default. It keeps the attribute's own kind, Int32, although the
  // limits beside it are Float64.
  std::unique_ptr<Data> value(integer->GetDefault());
  EXPECT_EQ(value->GetKind(), DataKindInt32);
  EXPECT_EQ(value->GetInt32(), 5);
  const AttributeDescriptor* flag = schema.FindDescriptor(2);
  EXPECT_EQ(flag->GetMaximum(), 1.0);
  EXPECT_EQ(flag->GetDragStep(), 0.0);
  // A plain colour gets no upper limit and reads 0.0, while an animated colour gets the range 0 to
  // 1.
  EXPECT_EQ(schema.FindDescriptor(3)->GetMaximum(), 0.0);
  EXPECT_EQ(schema.FindDescriptor(-4), nullptr);
  EXPECT_TRUE(schema.FindDescriptor(1)->GetName().IsEmpty());
}

TEST(AttributeTemplateTest, AnimatedIntAndColorStoreTheStepsAndLimitsTheyAreGiven) {
  AttributeTemplate schema(u"Test", 0x4501);
  schema.AddAnimatedInt(u"Count", 1, 4, 1, 100);
  schema.AddAnimatedInt(u"Teeth", 2, 10, 3, 50, 0.5, 2.0);
  schema.AddAnimatedColor(u"Tint", 3, Color{1, 1, 1, 1});
  schema.AddAnimatedColor(u"Glow", 4, Color{1, 1, 1, 1}, 0.0, 4.0, 0.05, 0.1);
  struct Row {
    std::int32_t id;
    double minimum, maximum, drag, wheel;
  };
  // Rows 1 and 3 come from calls without the trailing arguments, so they pin the built-in steps
  // and the colour range; rows 2 and 4 must return what was passed in.
  const Row rows[] = {{1, 1, 100, 0.1, 1.0}, {2, 3, 50, 0.5, 2.0}, {3, 0, 1, 0.01, 0.01}, {4, 0, 4, 0.05, 0.1}};
  for (const Row& row : rows) {
    const AttributeDescriptor* descriptor = schema.FindDescriptor(row.id);
    ASSERT_NE(descriptor, nullptr) << row.id;
    EXPECT_EQ(descriptor->GetMinimum(), row.minimum) << row.id;
    EXPECT_EQ(descriptor->GetMaximum(), row.maximum) << row.id;
    EXPECT_EQ(descriptor->GetDragStep(), row.drag) << row.id;
    EXPECT_EQ(descriptor->GetWheelStep(), row.wheel) << row.id;
    EXPECT_TRUE(descriptor->IsAnimatable()) << row.id;
  }
}

TEST(AttributeTemplateTest, ContainerHasDefaultsAndTracksOfAnimatedAttributes) {
  AttributeTemplate schema(u"Light", 0x1300);
  schema.AddAnimatedColor(u"Colour", 0x10, Color{1, 1, 1, 1});
  schema.AddColor(0x11, Color{0, 0, 0, 1});
  schema.AddAnimatedFloat(u"Intensity", 0x12, 1.0, 0.0, 5.0, 0.1, 1.0);
  schema.AddAnimatedVector(u"Offset", 0x13, Vector{}, -1, 1, 0.1, 0.1);
  schema.AddString(0x14, u"label");
  std::unique_ptr<DataContainer> container(schema.CreateContainer());
  ASSERT_NE(container, nullptr);
  EXPECT_EQ(container->GetName(), String(u"Light"));
  EXPECT_EQ(container->GetClassId(), 0x1300);
  const Data* colour = container->Find(0x10);
  ASSERT_EQ(colour->GetTrackCount(), 4);
  const char16_t* names[] = {u"Red Component", u"Green Component", u"Blue Component", u"Alpha Component"};
  for (std::int32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(colour->GetTrack(i)->GetName(), String(names[i]));
    EXPECT_EQ(colour->GetTrack(i)->GetMinimum(), 0.0);
    EXPECT_EQ(colour->GetTrack(i)->GetMaximum(), 1.0);
  }
  // The track points into the colour held by the value, not at a copy, so what it writes lands in
  // the attribute itself.
  EXPECT_EQ(colour->GetTrack(0)->GetTarget(), &colour->GetColor()->red);
  EXPECT_EQ(container->Find(0x11)->GetTrackCount(), 0);
  const Data* intensity = container->Find(0x12);
  ASSERT_EQ(intensity->GetTrackCount(), 1);
  // A single-track value names its track after the attribute, where a colour names its four by
  // component.
  EXPECT_EQ(intensity->GetTrack(0)->GetName(), String(u"Intensity"));
  EXPECT_EQ(intensity->GetTrack(0)->GetMaximum(), 5.0);
  EXPECT_EQ(container->Find(0x13)->GetTrackCount(), 3);
  EXPECT_EQ(container->GetString(0x14), String(u"label"));
  EXPECT_TRUE(container->IsAnimatable());
  EXPECT_FALSE(container->IsAnimated());
  // Having tracks makes the container animatable, but only a key makes it animated; deleting the
  // sole key at 4 turns the answer back.
  container->AddKey(4, false);
  EXPECT_TRUE(container->IsAnimated());
  EXPECT_TRUE(container->HasKeyAt(4));
  container->DeleteKey(4);
  EXPECT_FALSE(container->IsAnimated());
}

TEST(AttributeTemplateTest, RegistryKeepsTheFirstTemplateOfAnId) {
  TemplateRegistry registry;
  TestServices services;
  // This must come before the first RegisterTemplate call, which takes no registry argument.
  services.templates = &registry;
  auto* first = new AttributeTemplate(u"First", 0x4AB0);
  auto* second = new AttributeTemplate(u"Second", 0x4AB0);
  EXPECT_TRUE(RegisterTemplate(first));
  EXPECT_FALSE(RegisterTemplate(second));
  EXPECT_EQ(FindTemplate(0x4AB0), first);
  EXPECT_EQ(FindTemplate(0x4AB1), nullptr);
  DeleteAllTemplates(registry);
}

}  // namespace
}  // namespace QEL
