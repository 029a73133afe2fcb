/*
 * Drives the value controls, the image, task list, separator and buttons by calling their mouse,
 * paint and setter methods directly, then checks what they wrote, sent or drew. The fixture puts
 * one floating window on the virtual screen, hosts it with a recording host and binds controls to
 * a shared value. Program services supply a document at frame 10 with auto-key on, so a write by a
 * control also makes a key there. The host looks at that same value whenever it is notified, which
 * lets a log line prove the order of snapshot, write and notification. Paint tests pass a logging
 * draw context instead of a real one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "MenuTesting.h"
#include "ValueTesting.h"
#include "WindowFixture.h"
#include "library/core/Color.h"
#include "library/core/ProgramServices.h"
#include "library/data/AttributeTemplate.h"
#include "library/data/ClassLibrary.h"
#include "library/data/Data.h"
#include "library/data/DataContainer.h"
#include "library/data/DocumentInterface.h"
#include "library/data/ManagerHistory.h"
#include "library/data/WindowHost.h"
#include "library/gui/ControlButton.h"
#include "library/gui/ControlCheckBox.h"
#include "library/gui/ControlColor.h"
#include "library/gui/ControlEdit.h"
#include "library/gui/ControlImage.h"
#include "library/gui/ControlProgress.h"
#include "library/gui/DrawContext.h"
#include "library/gui/MenuData.h"
#include "library/gui/Window.h"
#include "library/gui/ColorPicker.h"
#include "library/image/Bitmap.h"

namespace QEL {
namespace {

// Numbers go through std::to_string, so doubles have six decimals: 2.5 becomes "2.500000". A
// colour is reduced to its red channel, so colour cases must change red to be visible in the log.
std::string Describe(const Data* value) {
  if (!value) return "-";
  switch (value->GetKind()) {
    case DataKindBool:
      return value->GetBool() ? "true" : "false";
    case DataKindInt32:
      return std::to_string(value->GetInt32());
    case DataKindFloat64:
      return std::to_string(value->GetFloat64());
    case DataKindColor:
      return std::to_string(value->GetColor()->red);
    default:
      return "?";
  }
}

// Logs the snapshot, the change and the commands, each with the bound value of that moment.
struct RecordingHost : WindowHost {
  String GetClassName() const override { return u"RecordingHost"; }
  // The text is built during the call, not afterwards, so a control that wrote before asking for
  // the snapshot would log the new value here.
  void RecordAttributesChange(std::int32_t, String) override {
    log.push_back("record " + Describe(bound) + (HasKey() ? " keyed" : ""));
  }
  void OnAttributesChanged(std::int32_t) override {
    log.push_back("changed " + Describe(bound) + (HasKey() ? " keyed" : ""));
  }
  void OnControlCommand(std::int32_t id, std::int32_t argument) override {
    log.push_back("command " + std::to_string(id) + " " + std::to_string(argument));
  }
  // Frame 10 must match the frame given to the fixture's KeyDocument, since auto-key puts the key
  // at the document's current frame.
  bool HasKey() const { return bound && bound->HasKeyAt(10); }
  const Data* bound = nullptr;
  std::vector<std::string> log;
};

// What a paint fills and writes.
struct PaintLog : DrawContext {
  using DrawContext::FillRectangle;
  // Colour and width are pushed together, so index i in both vectors belongs to the same fill.
  void FillRectangle(std::int32_t, std::int32_t, std::int32_t w, std::int32_t, std::uint32_t color) override {
    fills.push_back(color);
    widths.push_back(w);
  }
  void DrawText(const RectInt&, std::uint32_t, String text) override { texts.push_back(text.ToUtf8()); }
  std::vector<std::uint32_t> fills;
  std::vector<std::int32_t> widths;
  std::vector<std::string> texts;
};

// Gives the value the tracks of an animated attribute of that kind.
void Animate(Data& value, std::int32_t kind) {
  // Just the three kinds tested below add attribute 9. The descriptor is dereferenced without a
  // check, so a new kind needs its own line here before it is passed in.
  AttributeTemplate attributes(u"Keys", 1);
  if (kind == DataKindBool) attributes.AddAnimatedBool(u"Flag", 9, false);
  if (kind == DataKindFloat64) attributes.AddAnimatedFloat(u"Number", 9, 0.0, -10.0, 10.0, 1.0, 1.0);
  if (kind == DataKindColor) attributes.AddAnimatedColor(u"Colour", 9, Color{});
  value.CreateTracks(*attributes.FindDescriptor(9));
}

// Adds a hosted window and one bound value to the window fixture. Controls keep using the value
// after SetData, so it has to outlive them.
class ValueControlsTest : public WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    // Without auto-key a write would change the value but leave no key, and the "keyed" endings
    // expected below would be missing.
    document.autoKey = true;
    // The services attached before are kept so that TearDown can put them back; programServices is
    // a member and ends with the test.
    previousServices = AttachServices(&programServices);
    programServices.document = &document;
    window = new Window;
    ASSERT_TRUE(CreateFloating(*window, 0, 0, 300, 200));
    window->SetHost(&host);
    bound = Data::CreateNull();
    host.bound = bound;
    ColorPicker::ResetScript();
  }
  // Undoes SetUp from the outside in: controls go before the value they are bound to, and the host
  // is unbound before the fixture that holds it ends. The base TearDown comes last because it
  // closes the windows still registered.
  void TearDown() override {
    ColorPicker::ResetScript();
    window->RemoveControls(true);
    window->SetHost(nullptr);
    delete bound;
    AttachServices(previousServices);
    WindowFixture::TearDown();
  }

 public:
  template <typename Made>
  Made* Add(Made* control) {
    // Every control gets id 9 and the same 100 by 18 rectangle, so expected commands start with
    // "command 9" and a point such as (3, 3) lies within its size.
    window->AddControl(control);
    control->SetRect(10, 10, 100, 18);
    control->SetId(9);
    return control;
  }

  const ProgramServices* previousServices = nullptr;
  DocumentServices programServices;
  KeyDocument document{10};
  RecordingHost host;
  Window* window = nullptr;
  Data* bound = nullptr;
};

// Each case prepares the value, then acts as the user would. The first log line must show the old
// value without a key, the second the new value with one: the edit goes from "record 1.000000" to
// "changed 2.500000 keyed". A missing, extra or swapped notification makes the vectors differ.
TEST_F(ValueControlsTest, EveryValueControlSnapshotsWritesKeysAndNotifiesInThatOrder) {
  struct Case {
    const char* name;
    std::function<void(Data&)> start;
    std::function<void(ValueControlsTest&)> act;
    std::vector<std::string> expected;
  } cases[] = {
      {"edit", [](Data& value) { value.SetFloat64(1.0); Animate(value, DataKindFloat64); },
       [](ValueControlsTest& test) {
         auto* edit = test.Add(new ControlEdit(test.window));
         edit->SetData(0, test.bound);
         // The current text is loaded first, so the edit starts from the bound 1.0 before 2.5 is
         // set.
         edit->LoadText();
         edit->SetNumericValue(2.5, true);
       },
       {"record 1.000000", "changed 2.500000 keyed"}},
      {"check box", [](Data& value) { value.SetBool(false); Animate(value, DataKindBool); },
       [](ValueControlsTest& test) {
         auto* box = test.Add(new ControlCheckBox(test.window));
         box->SetData(0, test.bound);
         box->OnMouseLButtonDown(0, PointInt{3, 3});
         box->OnMouseLButtonUp(0, PointInt{3, 3});
       },
       {"record false", "changed true keyed"}},
      {"colour swatch", [](Data& value) {
         value.SetColor(Color{0.25, 0.5, 0.5, 1.0});
         Animate(value, DataKindColor);
       },
       [](ValueControlsTest& test) {
         auto* swatch = test.Add(new ControlColor(test.window));
         swatch->SetData(0, test.bound);
         // The answer has to be scripted before the click, because the click runs the picker and
         // takes the answer within the same call.
         ColorPicker::ScriptAnswer(ColorPicker::kResultOk, Color{0.75, 0.5, 0.5, 1.0});
         swatch->OnMouseLButtonDown(0, PointInt{3, 3});
         swatch->OnMouseLButtonUp(0, PointInt{3, 3});
       },
       {"record 0.250000", "changed 0.750000 keyed"}},
  };
  for (Case& c : cases) {
    // All cases reuse one value. A key left at frame 10 by the case before would mark the next
    // snapshot as keyed.
    bound->ClearKeys();
    c.start(*bound);
    // Cleared after the value is prepared, so the log holds just what the control itself causes.
    host.log.clear();
    c.act(*this);
    EXPECT_EQ(host.log, c.expected) << c.name;
    window->RemoveControls(true);
  }
}

TEST_F(ValueControlsTest, ACheckBoxOnAnotherKindShowsUncheckedAndNeverWrites) {
  auto* box = Add(new ControlCheckBox(window));
  // An integer 1 would read as true if it were converted, so an unchecked box shows that the kind
  // is tested and not just the number.
  bound->SetInt32(1);
  box->SetData(0, bound);
  box->ReadValue();
  EXPECT_FALSE(box->IsBoxChecked());
  // Two clicks would bring a toggling box back to its start, so the empty log matters as much as
  // the unchanged value.
  for (int click = 0; click < 2; ++click) {
    box->OnMouseLButtonDown(0, PointInt{3, 3});
    box->OnMouseLButtonUp(0, PointInt{3, 3});
  }
  EXPECT_TRUE(host.log.empty());
  EXPECT_EQ(bound->GetKind(), DataKindInt32);
  EXPECT_EQ(bound->GetInt32(), 1);
  EXPECT_FALSE(box->IsBoxChecked());
}

TEST_F(ValueControlsTest, TheSwatchRecordsNothingForTheSameColourOrACancel) {
  auto* swatch = Add(new ControlColor(window));
  const Color stored{0.2, 0.4, 0.6, 1.0};
  bound->SetColor(stored);
  swatch->SetData(0, bound);
  // The answers are used in order, one for each click: first OK with the stored colour, then
  // Cancel with a different one. Neither may reach the host or the value.
  ColorPicker::ScriptAnswer(ColorPicker::kResultOk, stored);
  ColorPicker::ScriptAnswer(ColorPicker::kResultCancel, Color{1, 1, 1, 1});
  for (int click = 0; click < 2; ++click) {
    swatch->OnMouseLButtonDown(0, PointInt{3, 3});
    swatch->OnMouseLButtonUp(0, PointInt{3, 3});
  }
  EXPECT_TRUE(host.log.empty());
  EXPECT_EQ(bound->GetColor()->red, 0.2);
  // Two recorded runs prove that the picker did open on both clicks; otherwise the empty log could
  // simply mean that nothing happened. The start colour's blue of 0.6 shows that it opened on the
  // bound colour.
  ASSERT_EQ(ColorPicker::GetRunStartColors().GetCount(), 2);
  EXPECT_EQ(ColorPicker::GetRunStartColors()[0].blue, 0.6);

  // Channels outside 0 .. 1 are limited before they become bytes; a disabled swatch shows the face.
  EXPECT_EQ(ClampedColorRef(Color{1.5, -0.2, std::nan(""), 1.0}), PackColorRef(Color{1.0, 0.0, 0.0, 1.0}));
  bound->SetColor(Color{2.0, 0.5, -1.0, 1.0});
  PaintLog enabled;
  swatch->Paint(enabled);
  ASSERT_FALSE(enabled.fills.empty());
  EXPECT_EQ(enabled.fills[0], PackColorRef(Color{1.0, 0.5, 0.0, 1.0}));
  swatch->SetEnabledOption(false);
  PaintLog disabled;
  swatch->Paint(disabled);
  ASSERT_FALSE(disabled.fills.empty());
  EXPECT_EQ(disabled.fills[0], disabled.GetSchemeColorRef(0x1100));
}

// The percentage is the value times 100, held to 0 .. 100, and the filled columns are that share
// of the width: 0.5 at width 60 is 50 percent and 30 columns, too narrow for the text. 0.004 gives
// 0 percent and so no text, 1e300 stops at 100, and NaN, negative numbers and values that are not
// Float64 count as 0.
TEST_F(ValueControlsTest, ProgressSaturatesAndShowsItsTextOnlyWhenThereIsRoomAndProgress) {
  struct Case {
    std::int32_t kind;
    double value;
    std::int32_t width;
    std::int32_t percent;
    std::int32_t columns;
    const char* text;
  } cases[] = {
      {DataKindFloat64, 0.004, 100, 0, 0, nullptr},  {DataKindFloat64, 1.0, 100, 100, 100, "100 %"},
      {DataKindFloat64, 0.5, 100, 50, 50, "50 %"},   {DataKindFloat64, 0.5, 60, 50, 30, nullptr},
      {DataKindFloat64, 1e300, 100, 100, 100, "100 %"}, {DataKindFloat64, -3.0, 100, 0, 0, nullptr},
      {DataKindFloat64, std::nan(""), 100, 0, 0, nullptr}, {DataKindInt32, 1.0, 100, 0, 0, nullptr},
  };
  auto* progress = Add(new ControlProgress(window));
  progress->SetData(0, bound);
  for (const Case& c : cases) {
    if (c.kind == DataKindFloat64) {
      bound->SetFloat64(c.value);
    } else {
      // Stored as an integer, 1 must not be taken for the full bar that 1.0 gives as Float64.
      bound->SetInt32(1);
    }
    progress->SetRect(0, 0, c.width, 18);
    EXPECT_EQ(progress->GetPercent(), c.percent) << c.value;
    PaintLog log;
    progress->Paint(log);
    // The border is drawn alone into a second log, so that its own fills of width 1 can be taken
    // off the count.
    PaintLog border;
    border.DrawBorder(RectInt{0, 0, c.width, 18}, 1, 1);
    std::int32_t columns = 0;
    // The bar is made of fills one pixel wide, so counting them gives its length. Counting starts
    // at 1 to leave out the first fill, and the border's narrow fills are subtracted after that.
    for (std::size_t i = 1; i < log.widths.size(); ++i) columns += log.widths[i] == 1 ? 1 : 0;
    for (std::int32_t width : border.widths) columns -= width == 1 ? 1 : 0;
    EXPECT_EQ(columns, c.columns) << c.value << " " << c.width;
    EXPECT_EQ(log.texts, c.text ? std::vector<std::string>{c.text} : std::vector<std::string>{}) << c.value;
  }
}

// Counts the image's selections and may move the anchor it hands back.
struct SelectionHost : WindowHost {
  String GetClassName() const override { return u"SelectionHost"; }
  // With moveAnchor set, the anchor is pushed out on both axes during the callback, right of the
  // image in x and above it in y, so the control has to limit it once the host returns.
  void OnControlAction(std::int32_t, const ListAction& action) override {
    codes.push_back(action.code);
    if (image && moveAnchor) {
      image->GetSelection().x = 5000;
      image->GetSelection().y = -40;
    }
  }
  ControlImage* image = nullptr;
  bool moveAnchor = false;
  std::vector<std::int32_t> codes;
};

TEST_F(ValueControlsTest, ARectangleIsSentOnlyAfterMoreThanThreePixelsAndPointsStayInTheImage) {
  SelectionHost selections;
  window->SetHost(&selections);
  auto* image = Add(new ControlImage(window));
  selections.image = image;
  Bitmap* bitmap = new Bitmap;
  ASSERT_TRUE(bitmap->Create(RGBA8, 40, 30));
  bound->SetBitmap(bitmap);
  image->SetData(0, bound);
  image->SetMode(1);
  // The rectangle takes the control's own size, which it has after the bitmap is bound and the
  // mode set.
  image->SetRect(10, 10, image->GetWidth(), image->GetHeight());
  for (std::int32_t distance : {3, 4}) {
    selections.codes.clear();
    image->OnMouseLButtonDown(0, PointInt{11, 11});
    image->OnMouseMove(0, PointInt{11 + distance, 11});
    image->OnMouseLButtonUp(0, PointInt{11 + distance, 11});
    // A drag of 3 pixels sends nothing, one of 4 does. The selection then starts at column 10 for
    // a press at 11 and is as wide as the drag.
    EXPECT_EQ(selections.codes.empty(), distance == 3) << distance;
    if (distance == 4) {
      EXPECT_EQ(image->GetSelection().x, 10);
      EXPECT_EQ(image->GetSelection().width, 4);
    }
  }
  // Presses and drags beyond the image stop at its last pixel.
  image->OnMouseLButtonDown(0, PointInt{500, 500});
  // The bitmap is 40 by 30, so the last pixel is (39, 29).
  EXPECT_EQ(image->GetAnchor().x, 39);
  EXPECT_EQ(image->GetAnchor().y, 29);
  image->OnMouseLButtonUp(0, PointInt{500, 500});
  // An anchor the host hands back is limited too, before mode 3 reads the pixel under it.
  image->SetMode(3);
  selections.moveAnchor = true;
  image->OnWindowCreated(window);
  // The host's 5000 becomes column 39 and its -40 becomes row 0.
  EXPECT_EQ(image->GetAnchor().x, 39);
  EXPECT_EQ(image->GetAnchor().y, 0);
  PaintLog log;
  image->Paint(log);
  ImageSelection record;
  record.kind = 2;
  record.x = -7;
  record.y = 1000;
  // A selection set from outside passes the same limits: -7 becomes 0 and 1000 becomes 29.
  image->TakeSelection(record);
  EXPECT_EQ(image->GetAnchor().x, 0);
  EXPECT_EQ(image->GetAnchor().y, 29);
  // The local host ends with this scope, so the window goes back to the fixture's host, which
  // TearDown expects.
  window->SetHost(&host);
}

TEST_F(ValueControlsTest, AnEmptyTaskListIsEightPixelsHigh) {
  auto* tasks = Add(new ControlTasks(window));
  // A height of 0 is not taken over: the list sets its height from its tasks and keeps 8 pixels
  // when it has none.
  tasks->SetHeight(0);
  EXPECT_EQ(tasks->GetHeight(), 8);
  tasks->AddTask(u"Model");
  tasks->AddTask(u"Render");
  EXPECT_GT(tasks->GetHeight(), 8 + 2 * 2);
  tasks->ClearTasks();
  EXPECT_EQ(tasks->GetHeight(), 8);
}

TEST_F(ValueControlsTest, ASeparatorOfAnUnknownOrientationDrawsNothing) {
  auto* separator = Add(new ControlSeparator(window));
  for (std::int32_t orientation : {0, 1, 2}) {
    separator->SetOrientation(orientation);
    PaintLog log;
    separator->Paint(log);
    EXPECT_EQ(log.fills.empty(), orientation == 2) << orientation;
  }
}

// The first release lies at x 300, beyond the button's width of 100, and cancels the press. The
// second stays over the button and sends id 9 with argument -1, the value for a click without a
// menu choice.
TEST_F(ValueControlsTest, ButtonsSendTheirCommandOnlyOnAReleaseOverThem) {
  auto* button = Add(new ControlButton(window, nullptr));
  button->OnMouseLButtonDown(0, PointInt{5, 5});
  button->OnMouseMove(0, PointInt{300, 5});
  button->OnMouseLButtonUp(0, PointInt{300, 5});
  EXPECT_TRUE(host.log.empty());
  button->OnMouseLButtonDown(0, PointInt{5, 5});
  button->OnMouseLButtonUp(0, PointInt{5, 5});
  EXPECT_EQ(host.log, (std::vector<std::string>{"command 9 -1"}));
}

TEST_F(ValueControlsTest, ARightClickOpensTheButtonMenuBesideItAndSendsTheChoice) {
  MenuData* menu = MenuData::CreateRoot();
  ASSERT_NE(menu, nullptr);
  MenuData::AddItem(menu, 0, 0x2001, u"First", 0);
  MenuData::AddItem(menu, 0, 0x2002, u"Second", 0);
  auto* button = Add(new ControlButton(window, menu));
  const RectInt screen = button->GetScreenRect();
  // The second item, 20 pixels below the first, of a menu at (right + 4, top).
  ClickAt(PointInt{screen.right + 4 + 20, screen.top + 4 + 20 + 10});
  // The click on the menu was placed beforehand because this call returns only after the choice
  // has been made and sent.
  button->OnMouseRButtonDown(0, PointInt{5, 5});
  // 8194 is 0x2002, the id of the second item, passed as the command's argument.
  EXPECT_EQ(host.log, (std::vector<std::string>{"command 9 8194"}));
  EXPECT_FALSE(button->IsPressed());
  // A press arms the menu; a release before 500 ms is the button's own command.
  host.log.clear();
  button->OnMouseLButtonDown(0, PointInt{5, 5});
  // 499 ms is one short of the menu delay. The further 600 ms after the release would open the
  // menu if the release had left the timer armed; the log must still hold one command.
  VirtualScreen::AdvanceClock(499);
  VirtualScreen::Pump();
  button->OnMouseLButtonUp(0, PointInt{5, 5});
  VirtualScreen::AdvanceClock(600);
  VirtualScreen::Pump();
  EXPECT_EQ(host.log, (std::vector<std::string>{"command 9 -1"}));
  // The button holds the menu pointer, so the button goes before the test deletes the menu.
  window->RemoveControls(true);
  MenuData::Delete(menu);
}

}  // namespace
}  // namespace QEL
