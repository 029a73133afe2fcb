/*
 * Checks that scripted colour picker runs answer in the order queued, that Cancel leaves the
 * caller's colour alone, and that every run records its start colour.
 */
#include <gtest/gtest.h>

#include "library/gui/ColorPicker.h"

namespace QEL {
namespace {

TEST(ColorPickerTest, RunsAnswerFromTheScriptInOrderThenAskTheApplicationsPicker) {
  ColorPicker::ResetScript();
  const Color start{0.1, 0.2, 0.3, 1.0};
  const Color chosen{0.9, 0.8, 0.7, 0.5};
  ColorPicker::ScriptAnswer(ColorPicker::kResultCancel, chosen);
  ColorPicker::ScriptAnswer(ColorPicker::kResultOk, chosen);
  const struct {
    std::int32_t result;
    double red;
  } expected[] = {{ColorPicker::kResultCancel, 0.1},
                  {ColorPicker::kResultOk, 0.9},
                  {ColorPicker::kResultCancel, 0.1}};
  // The third run finds the script used up: it answers Cancel, so red stays at 0.1, yet its start
  // colour is still recorded.
  for (const auto& e : expected) {
    Color picked = start;
    EXPECT_EQ(ColorPicker::Run(start, picked), e.result);
    EXPECT_EQ(picked.red, e.red);
  }
  ASSERT_EQ(ColorPicker::GetRunStartColors().GetCount(), 3);
  EXPECT_EQ(ColorPicker::GetRunStartColors()[2].green, 0.2);
  ColorPicker::ResetScript();
  EXPECT_EQ(ColorPicker::GetRunStartColors().GetCount(), 0);
}

}  // namespace
}  // namespace QEL
