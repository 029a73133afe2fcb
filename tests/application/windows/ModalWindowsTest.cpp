/*
 * Runs the modal colour picker and the value prompt with scripts in place of a user. A test hands
 * a plain function to SetScript; the modal run calls it with the open window, and it sends the
 * notifications a click would cause, usually ending with OK. Scripts pass what they saw to their
 * test through variables at namespace level, which the test reads once the modal call is back.
 * DoModal answers 1 for OK and 2 for cancel. The conversion test works on a picker's values
 * directly and opens nothing.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "WindowsFixture.h"
#include "application/PreferencesGeneral.h"
#include "application/windows/WindowColorSelect.h"
#include "application/windows/WindowValue.h"
#include "library/data/Data.h"
#include "library/data/DataContainer.h"
#include "library/data/WindowHost.h"
#include "library/gui/ColorPicker.h"
#include "library/gui/ControlButton.h"
#include "library/gui/ControlEdit.h"
#include "library/gui/ControlImage.h"
#include "library/gui/CQELWinWindow.h"
#include "library/gui/ControlPalette.h"
#include "library/gui/MainFrame.h"
#include "library/image/Bitmap.h"
#include "platform/win32/ui/VirtualScreen.h"

namespace QEL::test {
namespace {

class ModalWindows : public WindowsFixture {
 protected:
  void SetUp() override {
    WindowsFixture::SetUp();
    ASSERT_NE(library.CreateMainFrame(u"Vantor"), nullptr);
  }
  void TearDown() override {
    // Scripts are set for the class, not for one window, so one left behind would drive the
    // windows of the next test.
    WindowColorSelect::SetScript(nullptr);
    WindowValue::SetScript(nullptr);
    // The frame tells the core object when it goes: it goes while that object is alive.
    if (library.mainFrame) library.mainFrame->DestroyWindow();
    WindowsFixture::TearDown();
  }
};

WindowColorSelect* running = nullptr;

// The picker's control of the id that is no label.
Control* Find(const WindowColorSelect& picker, std::int32_t id) {
  for (std::int32_t i = 0; i < picker.GetControlCount(); ++i) {
    Control* control = picker.GetControl(i);
    // A label can carry the same id as the control it names, so static controls are passed over.
    // The result is null when the picker has no other control of that id.
    if (control->GetId() == id && control->GetControlType() != Control::kTypeStatic) return control;
  }
  return nullptr;
}
// Written by OpenSecond while the outer picker runs and read by its test afterwards.
std::int32_t nestedResult = 0;

// The last step of the picker scripts: it sends the OK button's notification, which lets DoModal
// return 1.
void PressOk(WindowColorSelect& picker) {
  running = &picker;
  picker.ControlNotifyCommand(Find(picker, WindowColorSelect::kOkId), 0);
}

std::int32_t Channel(const WindowColorSelect& picker, std::int32_t id) { return picker.GetValues()->GetInt32(id); }

// Changes one value only. The others follow with UpdateAllControls: true works out red, green and
// blue from hue, saturation and value, and false goes the other way.
void Set(WindowColorSelect& picker, std::int32_t id, std::int32_t value) { picker.GetValues()->SetInt32(id, value); }

TEST_F(ModalWindows, OkAtOnceGivesTheStartColourInEightBitsWithAlphaOne) {
  WindowColorSelect::SetScript(PressOk);
  struct Case {
    Color start;
    Color expected;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // 0.5 * 255 = 127.5 rounds to 128 and 0.25 * 255 = 63.75 to 64, while the alpha of 0.3 is
  // dropped for 1. In the second case NaN becomes 0, and 2.0 and -1.0 are cut to 1 and 0.
  for (const Case& c : {Case{{0.5, 0.25, 1.0, 0.3}, {128 / 255.0, 64 / 255.0, 1.0, 1.0}},
                        Case{{nan, 2.0, -1.0, 1.0}, {0.0, 1.0, 0.0, 1.0}}}) {
    Color chosen{};
    ASSERT_EQ(ColorPicker::Run(c.start, chosen), ColorPicker::kResultOk);
    EXPECT_NEAR(chosen.red, c.expected.red, 1e-12);
    EXPECT_NEAR(chosen.green, c.expected.green, 1e-12);
    EXPECT_NEAR(chosen.blue, c.expected.blue, 1e-12);
    EXPECT_EQ(chosen.alpha, 1.0);
  }
}

TEST_F(ModalWindows, TheEditsConvertBothWaysWithTheirRoundings) {
  WindowColorSelect picker(Color{0, 0, 0, 1});
  Set(picker, WindowColorSelect::kHueId, 360);
  Set(picker, WindowColorSelect::kSaturationId, 100);
  Set(picker, WindowColorSelect::kValueId, 100);
  picker.UpdateAllControls(true);
  EXPECT_EQ(Channel(picker, WindowColorSelect::kRedId), 255);
  EXPECT_EQ(Channel(picker, WindowColorSelect::kGreenId), 0);
  // Half a degree short of the full circle leaves a little blue: 0.5 / 60 * 255 is about 2.1,
  // stored as 2.
  EXPECT_EQ(Channel(picker, WindowColorSelect::kBlueId), 2) << "hue 360 is hue 359.5";

  // Grey has no hue and no saturation, so both must come out as 0. 100 / 255 is 39 percent. Black
  // is the case where the largest channel is zero and cannot be divided by.
  for (const std::int32_t grey : {100, 0}) {
    Set(picker, WindowColorSelect::kRedId, grey);
    Set(picker, WindowColorSelect::kGreenId, grey);
    Set(picker, WindowColorSelect::kBlueId, grey);
    picker.UpdateAllControls(false);
    EXPECT_EQ(Channel(picker, WindowColorSelect::kHueId), 0);
    EXPECT_EQ(Channel(picker, WindowColorSelect::kSaturationId), 0);
    EXPECT_EQ(Channel(picker, WindowColorSelect::kValueId), grey == 0 ? 0 : 39);
  }

  // Field column 72 is hue 180 at full saturation in the top row; bar row 72 is value 0.5.
  Set(picker, WindowColorSelect::kHueId, 0);
  Set(picker, WindowColorSelect::kSaturationId, 0);
  Set(picker, WindowColorSelect::kValueId, 100);
  picker.UpdateAllControls(true);
  const Bitmap* field = picker.GetValues()->GetBitmap(WindowColorSelect::kFieldId);
  ASSERT_NE(field, nullptr);
  // Four bytes for each pixel, in the order blue, green, red, alpha. Hue 180 is cyan, so blue and
  // green are full and red is 0.
  const std::uint8_t* pixel = field->GetPixels() + 72 * 4;
  EXPECT_EQ(pixel[0], 255);
  EXPECT_EQ(pixel[1], 255);
  EXPECT_EQ(pixel[2], 0);
  EXPECT_EQ(pixel[3], 255);
  const Bitmap* bar = picker.GetValues()->GetBitmap(WindowColorSelect::kBarId);
  ASSERT_NE(bar, nullptr);
  // The first pixel of row 72; 0.5 * 255 = 127.5 is stored as 128.
  EXPECT_EQ(bar->GetPixels()[72 * bar->GetWidth() * 4], 128);
}

void PickCorner(WindowColorSelect& picker) {
  ControlImage* field = picker.GetField();
  // The selection is written into the control before the notification goes out, because the
  // notification itself carries only a code and no position.
  field->GetSelection() = ImageSelection{3, 0, 143, 143, 0, 0};
  ListAction action;
  action.code = 3;
  picker.ControlNotifyAction(field, action);
  PressOk(picker);
}

TEST_F(ModalWindows, APickAtTheFieldsCornerGivesHue360AndNoSaturation) {
  WindowColorSelect::SetScript(PickCorner);
  // The start colour has hue 210 and saturation 67, so the 360 and 0 expected below can only come
  // from the pick.
  WindowColorSelect picker(Color{0.2, 0.4, 0.6, 1.0});
  ASSERT_EQ(picker.DoModal(), 1);
  EXPECT_EQ(Channel(picker, WindowColorSelect::kHueId), 360);
  EXPECT_EQ(Channel(picker, WindowColorSelect::kSaturationId), 0);
}

// What the picker shows on the screen, as 0x00RRGGBB pixels of its client area.
std::vector<std::uint32_t> shownField;
// Read from the picker's own bitmap in the same script that reads the screen, so both lists
// describe the same moment.
std::vector<std::uint32_t> expectedField;
std::uint32_t shownOld = 0;
std::uint32_t shownNew = 0;
std::uint32_t shownNewAfterPreset = 0;

std::uint32_t ShownAt(WindowColorSelect& picker, std::int32_t x, std::int32_t y) {
  // The picker is repainted and pumped before each reading, so a change made just before is
  // already on the screen. The mask drops the top byte, which is no part of the colour.
  picker.Redraw(u"test", Window::kRedrawAll);
  VirtualScreen::Pump();
  return VirtualScreen::Pixel(picker.GetHostWindow()->m_hWnd, x, y) & 0xFFFFFF;
}

void LookAtThePicker(WindowColorSelect& picker) {
  // The field's image starts one pixel inside its control at (10, 16); the swatches' at
  // (410, 24) and (410, 72).
  shownField.clear();
  expectedField.clear();
  const Bitmap* field = picker.GetValues()->GetBitmap(WindowColorSelect::kFieldId);
  // A column is 2.5 degrees of hue, so columns 4, 48 and 96 are hues 10, 120 and 240. The fourth
  // point lies low in the field, where the colours are paler.
  for (const PointInt& at : {PointInt{4, 4}, PointInt{48, 4}, PointInt{96, 4}, PointInt{48, 100}}) {
    shownField.push_back(ShownAt(picker, 11 + at.x, 17 + at.y));
    const std::uint8_t* pixel = field->GetPixels() + (at.y * field->GetWidth() + at.x) * 4;
    // The bitmap's blue, green and red bytes are put together as 0x00RRGGBB to match what ShownAt
    // returns.
    expectedField.push_back(static_cast<std::uint32_t>(pixel[2]) << 16 | pixel[1] << 8 | pixel[0]);
  }
  shownOld = ShownAt(picker, 411 + 60, 25 + 12);
  shownNew = ShownAt(picker, 411 + 60, 73 + 12);
  PaletteNotification cell;
  cell.code = PaletteNotification::kClick;
  // Row 1 is the pure hues; column 4 is hue 120, green.
  cell.index = 13 + 4;
  picker.ControlNotifyAction(Find(picker, WindowColorSelect::kPresetsId), cell);
  // Read before OK is pressed: the swatch has to follow a preset while the picker is still open.
  shownNewAfterPreset = ShownAt(picker, 411 + 60, 73 + 12);
  PressOk(picker);
}

TEST_F(ModalWindows, ThePickerShowsItsFieldAndTheOldAndNewColours) {
  WindowColorSelect::SetScript(LookAtThePicker);
  WindowColorSelect picker(Color{1.0, 0.0, 0.0, 1.0});
  ASSERT_EQ(picker.DoModal(), 1);
  // Near the top the field runs through the saturated hues: red, green, blue.
  ASSERT_EQ(expectedField.size(), 4u);
  EXPECT_EQ(expectedField[0] & 0xFF0000, 0xFF0000u);
  EXPECT_EQ(expectedField[1] & 0x00FF00, 0x00FF00u);
  EXPECT_EQ(expectedField[2] & 0x0000FF, 0x0000FFu);
  // The three checks above make sure the bitmap really holds red, green and blue, so two blank
  // images could not pass as equal.
  EXPECT_EQ(shownField, expectedField);
  EXPECT_EQ(shownOld, 0xFF0000u);
  EXPECT_EQ(shownNew, 0xFF0000u);
  EXPECT_EQ(shownNewAfterPreset, 0x00FF00u);
}

void StoreCustomSeven(WindowColorSelect& picker) {
  PaletteNotification cell;
  cell.code = PaletteNotification::kRightClick;
  cell.index = 7;
  picker.ControlNotifyAction(Find(picker, WindowColorSelect::kCustomId), cell);
  // A right click on a preset stores nothing.
  cell.index = 8;
  // Index 8 is chosen on purpose: the test later asks custom cell 8 and expects white, which it
  // would not be if this click had stored the red.
  picker.ControlNotifyAction(Find(picker, WindowColorSelect::kPresetsId), cell);
  PressOk(picker);
}

TEST_F(ModalWindows, ARightClickedCustomCellKeepsTheColourForTheNextPicker) {
  WindowColorSelect::SetScript(StoreCustomSeven);
  {
    // This picker is destroyed at the end of the block, so the stored colour has to outlive the
    // window that stored it.
    WindowColorSelect picker(Color{1.0, 0.0, 0.0, 1.0});
    ASSERT_EQ(picker.DoModal(), 1);
  }
  WindowColorSelect next(Color{0, 0, 0, 1});
  PaletteNotification query;
  query.code = PaletteNotification::kColorQuery;
  query.index = 7;
  // The picker answers by filling in the colour of the notification it is given, so the same
  // object is read afterwards.
  next.ControlNotifyAction(Find(next, WindowColorSelect::kCustomId), query);
  EXPECT_EQ(query.color.red, 1.0);
  EXPECT_EQ(query.color.green, 0.0);
  query.index = 8;
  next.ControlNotifyAction(Find(next, WindowColorSelect::kCustomId), query);
  // Green tells white from the stored red, as both have full red.
  EXPECT_EQ(query.color.green, 1.0) << "a cell never set is white";
}

void OpenSecond(WindowColorSelect& picker) {
  WindowColorSelect second(Color{});
  // The second window must return without running the script. The script set at this point is this
  // very function, so running it would open one picker inside another without end.
  nestedResult = second.DoModal();
  PressOk(picker);
}

TEST_F(ModalWindows, ASecondModalWindowAnswersCancelAtOnce) {
  WindowColorSelect::SetScript(OpenSecond);
  nestedResult = 0;
  WindowColorSelect picker(Color{});
  EXPECT_EQ(picker.DoModal(), 1);
  EXPECT_EQ(nestedResult, 2);
}

void ConfirmPrompt(WindowValue& prompt) {
  prompt.ControlNotifyCommand(prompt.GetOkButton(), 0);
}
void CancelPrompt(WindowValue& prompt) {
  prompt.ControlNotifyCommand(prompt.GetCancelButton(), 0);
}
void CommitEdit(WindowValue& prompt) {
  // The text goes into the edit's data first, since the change notification brings only the
  // control and the prompt has to read the text from there.
  prompt.GetEdit()->GetData(0)->SetString(u"Typed");
  prompt.ControlNotifyChange(prompt.GetEdit());
}

TEST_F(ModalWindows, TheValuePromptGivesTheTextOnOkAndFalseOnCancel) {
  struct Case {
    WindowValue::Script script;
    const char16_t* start;
    bool confirmed;
    const char16_t* text;
  };
  // An empty text still counts as confirmed. On cancel the caller's string stays as it was. A
  // committed edit confirms the prompt without the OK button being pressed.
  for (const Case& c : {Case{ConfirmPrompt, u"", true, u""}, Case{CancelPrompt, u"Kept", false, u"Kept"},
                        Case{CommitEdit, u"New Preset", true, u"Typed"}}) {
    WindowValue::SetScript(c.script);
    String text = c.start;
    EXPECT_EQ(WindowValue::ProcessString(u"Enter Preset Name", text), c.confirmed);
    EXPECT_EQ(text, String(c.text));
  }
}

}  // namespace
}  // namespace QEL::test
