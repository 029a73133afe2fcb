/*
 * Writes doubles into Data values and checks what each kind makes of them. CreationValue stores a
 * number in the kind its target already holds, while CreationDragValue first turns a distance into
 * distance × scale + offset and then limits the result. Targets are reused between steps, so a
 * check has to see the effect of the newest Apply.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "library/data/CreationValue.h"
#include "library/data/Data.h"

namespace QEL {
namespace {

TEST(CreationValue, StoresInTheTargetsKind) {
  Data flag(false);
  // Exactly 0.5 still gives false, so a flag turns on above one half, not at it.
  CreationValue{&flag, 0.6}.Apply();
  EXPECT_TRUE(flag.GetBool());
  CreationValue{&flag, 0.5}.Apply();
  EXPECT_FALSE(flag.GetBool());

  Data count(std::int32_t{0});
  // The fraction is cut toward zero; rounding or flooring would give -3.
  CreationValue{&count, -2.9}.Apply();
  EXPECT_EQ(count.GetInt32(), -2);
  Data size(0.0);
  CreationValue{&size, 2.25}.Apply();
  EXPECT_EQ(size.GetFloat64(), 2.25);
  Data text(String(u"keep"));
  CreationValue{&text, 4.0}.Apply();
  EXPECT_EQ(*text.GetString(), String(u"keep"));
  CreationValue{nullptr, 1.0}.Apply();
}

TEST(CreationValue, FarDragsSaturateIntegers) {
  Data count(std::int32_t{0});
  CreationValue{&count, 1e12}.Apply();
  EXPECT_EQ(count.GetInt32(), std::numeric_limits<std::int32_t>::max());
  CreationValue{&count, -1e12}.Apply();
  EXPECT_EQ(count.GetInt32(), std::numeric_limits<std::int32_t>::min());
  // The count holds the minimum by now, so 0 shows that NaN was stored as zero rather than
  // skipped.
  CreationValue{&count, std::nan("")}.Apply();
  EXPECT_EQ(count.GetInt32(), 0);
}

TEST(CreationDragValue, ScalesClampsAndHonoursNumericLimits) {
  Data radius(0.0);
  Data minimum(1.0);
  Data maximum(std::int32_t{50});
  Data notANumber(String(u"10"));
  struct Case {
    const Data* min;
    const Data* max;
    double distance;
    double expected;
  };
  const Case cases[] = {
      {nullptr, nullptr, 10.0, 10.5},   // 10 × 1 + 0.5
      {nullptr, nullptr, 1000.0, 100.0},  // upper
      {nullptr, nullptr, -10.0, 0.0},     // lower
      {&minimum, &maximum, 0.0, 1.0},     // minimum Data raises
      {&minimum, &maximum, 80.0, 50.0},   // maximum Data lowers
      {&notANumber, &notANumber, 0.2, 0.7},  // non-numeric limits take no part
  };
  // A distance of 80 makes 80.5, which upper lets through and maximum lowers to 50.
  for (const Case& c : cases) {
    CreationDragValue drag;
    drag.target = &radius;
    drag.minimum = const_cast<Data*>(c.min);
    drag.maximum = const_cast<Data*>(c.max);
    drag.offset = 0.5;
    drag.scale = 1.0;
    drag.lower = 0.0;
    drag.upper = 100.0;
    drag.Apply(c.distance);
    EXPECT_DOUBLE_EQ(radius.GetFloat64(), c.expected) << c.distance;
  }
  Data flag(false);
  CreationDragValue boolean;
  boolean.target = &flag;
  boolean.upper = 10.0;
  boolean.Apply(5.0);
  EXPECT_FALSE(flag.GetBool());
}

}  // namespace
}  // namespace QEL
