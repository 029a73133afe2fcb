/*
 * Opens the transform reset dialog on a started library and checks its size limits, control
 * positions, default options and the result of a modal run without an owner.
 */
#include <gtest/gtest.h>

#include "../files/RunningLibrary.h"
#include "application/WindowNodeResetXForm.h"
#include "library/gui/Control.h"

namespace QEL::test {
namespace {

using NodeWindows = RunningLibrary;

TEST_F(NodeWindows, TheResetDialogHasItsFourTickedRowsAndAnswersCancelWithoutAnOwner) {
  Start();
  WindowNodeResetXForm::SetScript(nullptr);
  WindowNodeResetXForm window;
  EXPECT_EQ(window.GetTitle(), String(u"Reset XForm"));
  EXPECT_EQ(window.GetMinWidth(), 230);
  EXPECT_EQ(window.GetMaxHeight(), 150);
  struct Row {
    std::int32_t id;
    std::int32_t type;
    std::int32_t x, y;
  };
  // The check boxes at y 20 and y 80 are the first and last option rows, 20 apart, so the label at
  // y 40 belongs to the second.
  const Row rows[] = {{0x1100, Control::kTypeCheckBox, 125, 20}, {0x1130, Control::kTypeCheckBox, 125, 80},
                      {0x1110, Control::kTypeStatic, 15, 40},    {0x1040, Control::kTypeButton, 15, 108},
                      {0x1050, Control::kTypeButton, 122, 108}};
  // Id and type must both match, because 0x1110 is looked up here as a static label and below as
  // an option.
  for (const Row& row : rows) {
    const Control* found = nullptr;
    for (std::int32_t i = 0; i < window.GetControlCount(); ++i) {
      const Control* control = window.GetControl(i);
      if (control->GetId() == row.id && control->GetControlType() == row.type) found = control;
    }
    // A fatal check, since found is dereferenced next.
    ASSERT_NE(found, nullptr) << std::hex << row.id;
    EXPECT_EQ(found->GetX(), row.x) << std::hex << row.id;
    EXPECT_EQ(found->GetY(), row.y) << std::hex << row.id;
  }
  for (const std::int32_t id : {0x1100, 0x1110, 0x1120, 0x1130}) EXPECT_TRUE(window.GetOption(id));
  // No main frame to stand over: the run ends at once as cancelled.
  EXPECT_EQ(window.RunModalLoop(), Window::kClosedByUser);
}

}  // namespace
}  // namespace QEL::test
