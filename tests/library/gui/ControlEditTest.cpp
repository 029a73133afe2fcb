/*
 * Exercises an edit control bound to a Data value: number formatting, committing, clamping, spin
 * buttons, undo records, text editing, clipboard, caret blinking and browse buttons. Loading turns
 * the bound value into text; typing changes only that text, and Return parses it, limits it and
 * writes it back. Around a write the host is told twice, before it for the undo step and after it
 * for the change. Character positions come from the last paint, so a repaint must precede checks
 * that place the caret by x. Time passes only through the virtual clock, and a Pump delivers the
 * timers that have fallen due.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "MenuTesting.h"
#include "ValueTesting.h"
#include "WindowFixture.h"
#include "library/core/ProgramServices.h"
#include "library/core/Vector.h"
#include "library/data/AnimationTrack.h"
#include "library/data/AttributeTemplate.h"
#include "library/data/ClassLibrary.h"
#include "library/data/Data.h"
#include "library/data/DataContainer.h"
#include "library/data/DocumentInterface.h"
#include "library/data/ManagerHistory.h"
#include "library/data/WindowHost.h"
#include "library/gui/Clipboard.h"
#include "library/gui/ControlEdit.h"
#include "library/gui/Window.h"
#include "platform/win32/ui/Messages.h"
#include "platform/win32/ui/User.h"

namespace QEL {
namespace {

// These are codes in the numbering that OnKeyDown takes as its first argument, not Windows virtual
// keys. Its second argument is the character, 0 for keys that type none.
constexpr std::int32_t kKeyReturn = 4;
constexpr std::int32_t kKeyBackspace = 5;
constexpr std::int32_t kKeyEnd = 10;
constexpr std::int32_t kKeyUp = 13;
constexpr std::int32_t kKeyDelete = 17;
constexpr std::int32_t kKeyA = 28;

// Records each undo snapshot and change with the bound value as it is at that moment.
struct RecordingHost : WindowHost {
  String GetClassName() const override { return u"RecordingHost"; }
  void RecordAttributesChange(std::int32_t, String) override { log.push_back("record " + Now()); }
  void OnAttributesChanged(std::int32_t) override { log.push_back("changed " + Now()); }
  // Reads the value at the moment of the call, so a log entry proves whether a notification came
  // before or after the write. Numbers that are not integers get six decimals: 1.5 is logged as
  // 1.500000.
  std::string Now() const {
    if (!bound) return "-";
    if (bound->GetKind() == DataKindInt32) return std::to_string(bound->GetInt32());
    // Only y is logged for a vector, because the vector test edits component 1.
    if (bound->GetKind() == DataKindVector) return std::to_string(bound->GetVector()->y);
    return std::to_string(bound->GetFloat64());
  }
  std::int32_t Records() const {
    std::int32_t count = 0;
    // rfind with position 0 matches only at the start of the entry, so "changed" lines are not
    // counted.
    for (const std::string& entry : log) count += entry.rfind("record", 0) == 0 ? 1 : 0;
    return count;
  }
  const Data* bound = nullptr;
  std::vector<std::string> log;
};

// A descriptor with a range only when asked for one.
AttributeDescriptor* MakeDescriptor(double dragStep, double wheelStep, bool ranged, double minimum = 0.0,
                                    double maximum = 0.0, double defaultValue = 0.0) {
  auto* descriptor = new AttributeDescriptor(7);
  descriptor->SetFloat64(AttributeDescriptor::kKeyDragStep, dragStep);
  descriptor->SetFloat64(AttributeDescriptor::kKeyWheelStep, wheelStep);
  descriptor->SetFloat64(AttributeDescriptor::kKeyDefault, defaultValue);
  // Leaving both keys unset is different from storing 0 and 0: a range from 0 to 0 would pull
  // every value to 0.
  if (ranged) {
    descriptor->SetFloat64(AttributeDescriptor::kKeyMinimum, minimum);
    descriptor->SetFloat64(AttributeDescriptor::kKeyMaximum, maximum);
  }
  return descriptor;
}

void EmptyClipboardForTest() {
  // The clipboard has to be open before it can be emptied, and closed again before the edit can
  // open it.
  if (!OpenClipboard(nullptr)) return;
  EmptyClipboard();
  CloseClipboard();
}

// Sets up one edit of 120 x 18 with id 7 in a floating window, bound to a value that each test
// gives its kind. The value and the descriptor belong to the fixture, while the edit only points
// at them. The services of a test document are attached for the length of the test and the
// previous ones are put back afterwards.
class ControlEditTest : public WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    previousServices = AttachServices(&programServices);
    programServices.document = &document;
    window = new Window;
    ASSERT_TRUE(CreateFloating(*window, 0, 0, 300, 200));
    window->SetHost(&host);
    edit = new ControlEdit(window);
    window->AddControl(edit);
    edit->SetRect(10, 10, 120, 18);
    edit->SetId(7);
    bound = Data::CreateNull();
    host.bound = bound;
  }
  void TearDown() override {
    // The controls go first, since they still point at the descriptor and the value that are
    // deleted next.
    window->RemoveControls(true);
    window->SetHost(nullptr);
    delete descriptor;
    delete bound;
    AttachServices(previousServices);
    WindowFixture::TearDown();
  }
  // Binds the value (already given its kind) and loads it.
  void BindValue(std::int32_t buttonKind, AttributeDescriptor* withDescriptor, std::int32_t component = -1) {
    // The fixture takes over the descriptor and deletes only the last one, so a test that binds a
    // second must delete the first itself. Text is loaded last because what it shows depends on
    // the binding: component 1 of a vector shows y alone, and -1 stands for the whole value.
    descriptor = withDescriptor;
    edit->SetButtonKind(buttonKind);
    edit->SetDescriptor(descriptor);
    edit->SetData(0, bound);
    edit->SetComponent(component);
    edit->LoadText();
    edit->Layout();
  }
  // A left press in the middle of the field.
  void StartEditing() {
    edit->OnMouseLButtonDown(0, PointInt{20, 9});
    ASSERT_TRUE(edit->IsEditing());
    // The paint measures the characters, which later presses and drags need to find the caret
    // position.
    Repaint();
  }
  // Measures the text as a paint does.
  void Repaint() {
    window->Redraw(u"test", 0);
    VirtualScreen::Pump();
  }
  // Through the clipboard, past the filter of numeric edits.
  void PasteText(const char* pasted) {
    SetClipboardUnicodeText(String::FromUtf8(pasted), nullptr);
    // Ctrl must be down on the virtual keyboard before the 'v' arrives, or it would count as a
    // typed letter. It is released afterwards so that later keys type again.
    ControlKey(true);
    edit->OnKeyDown(49, 'v', false);
    ControlKey(false);
  }
  static void ControlKey(bool down) {
    VirtualScreen::Key(VK_LCONTROL, down);
    VirtualScreen::Pump();
  }
  void Type(const char* characters) {
    // Key code 0 leaves only the character, so each one passes the filter that numeric edits apply
    // to typed input.
    for (const char* c = characters; *c; ++c) edit->OnKeyDown(0, *c, false);
  }
  void SelectAll() { edit->OnMouseLButtonDouble(0, PointInt{20, 9}); }
  // Control-local points of the spin halves.
  PointInt SpinUp() const { return PointInt{115, 2}; }
  // Both points are near the right edge of the 120 wide field. It is 18 high, so y 2 falls in the
  // upper half and y 15 in the lower.
  PointInt SpinDown() const { return PointInt{115, 15}; }

  const ProgramServices* previousServices = nullptr;
  DocumentServices programServices;
  // The current frame is 10, where the automatic key test looks for its key.
  KeyDocument document{10};
  RecordingHost host;
  Window* window = nullptr;
  ControlEdit* edit = nullptr;
  Data* bound = nullptr;
  AttributeDescriptor* descriptor = nullptr;
};

TEST(ControlEditNumbers, FormatAndParse) {
  // Shown numbers are limited to a thousand million either way and to three decimals, without
  // trailing zeros. -0.0004 therefore becomes "0" with no minus sign left over. Integer display
  // cuts 12.5 to 12, and a value that is not a number shows as 0.
  struct FormatCase {
    double value;
    bool integer;
    const char16_t* shown;
  } formats[] = {
      {1e10, false, u"1000000000"}, {-1e10, false, u"-1000000000"}, {0.0004, false, u"0"},
      {-0.0004, false, u"0"},        {-0.25, false, u"-0.25"},       {1.50, false, u"1.5"},
      {2.0, false, u"2"},            {0.012, false, u"0.012"},      {12.345, false, u"12.345"},
      {12.5, true, u"12"},           {std::nan(""), false, u"0"},
  };
  for (const FormatCase& c : formats) {
    EXPECT_EQ(ControlEdit::FormatNumber(c.value, c.integer).ToUtf8(), String(c.shown).ToUtf8()) << c.value;
  }

  // An empty text and a lone minus both count as 0. Integer parsing stops at the point, so "7.x"
  // still gives 7, while the other mode refuses any stray character, as in "12a".
  struct ParseCase {
    const char16_t* text;
    bool integer;
    bool parses;
    double value;
  } parses[] = {
      {u"12.5", false, true, 12.5}, {u"-12.5", false, true, -12.5}, {u"", false, true, 0.0},
      {u"1-2", false, false, 0.0},  {u"1.2.3", false, false, 0.0},  {u"12a", false, false, 0.0},
      {u"7.9", true, true, 7.0},    {u"7.x", true, true, 7.0},      {u"-", false, true, 0.0},
  };
  for (const ParseCase& c : parses) {
    // Starting from 99 shows that a refused text leaves the output untouched.
    double out = 99.0;
    EXPECT_EQ(ControlEdit::ParseNumber(c.text, c.integer, out), c.parses) << String(c.text).ToUtf8();
    EXPECT_DOUBLE_EQ(out, c.parses ? c.value : 99.0) << String(c.text).ToUtf8();
  }
  // Four hundred digits overflow a double: refused like any text that is not a number.
  std::u16string huge(400, u'9');
  double out = 1.0;
  EXPECT_FALSE(ControlEdit::ParseNumber(String(huge.c_str()), false, out));
  EXPECT_EQ(out, 1.0);
}

TEST_F(ControlEditTest, CommittedTextIsRoundedHalfAwayAndSaturatedForIntegers) {
  // A committed integer is not cut as in integer parsing but rounded: 12.5 is stored as 13 and
  // -12.5 as -13. The long rows of nines still fit a double, so they parse and are then held at
  // the limits of 32 bits. Texts that do not parse leave the 5 in place.
  struct Case {
    const char* typed;
    std::int32_t stored;
  } cases[] = {
      {"12.5", 13},
      {"-12.5", -13},
      {"0.49", 0},
      {"", 0},
      {"1-2", 5},
      {"1.2.3", 5},
      {"9999999999999999999999999999999999999999", std::numeric_limits<std::int32_t>::max()},
      {"-9999999999999999999999999999999999999999", std::numeric_limits<std::int32_t>::min()},
  };
  BindValue(ControlEdit::kButtonNone, nullptr);
  for (const Case& c : cases) {
    // Every pass starts again from 5, so a refused text can be told from one that stored 0.
    bound->SetInt32(5);
    edit->LoadText();
    StartEditing();
    SelectAll();
    // The field is emptied first, which is all that happens in the case of an empty text: Return
    // then commits nothing but "", stored as 0.
    edit->OnKeyDown(kKeyDelete, 0, false);
    if (*c.typed) PasteText(c.typed);
    edit->OnKeyDown(kKeyReturn, 0, false);
    EXPECT_FALSE(edit->IsEditing());
    EXPECT_EQ(bound->GetInt32(), c.stored) << c.typed;
  }
}

TEST_F(ControlEditTest, EveryPathClampsToTheDescriptorAndAnUnrangedDescriptorDoesNot) {
  bound->SetFloat64(5.0);
  // The range is 0 to 10, with a drag step of 1, a wheel step of 4 and a default of 50 that lies
  // outside the range on purpose.
  BindValue(ControlEdit::kButtonSpin, MakeDescriptor(1.0, 4.0, true, 0.0, 10.0, 50.0));
  StartEditing();
  SelectAll();
  Type("25");
  edit->OnKeyDown(kKeyReturn, 0, false);
  EXPECT_EQ(bound->GetFloat64(), 10.0) << "typed";
  bound->SetFloat64(8.0);
  // A click on the buttons moves by the wheel step: 8 + 4 = 12, held at 10.
  edit->OnMouseLButtonDown(0, SpinUp());
  edit->OnMouseLButtonUp(0, SpinUp());
  EXPECT_EQ(bound->GetFloat64(), 10.0) << "spin step";
  bound->SetFloat64(1.0);
  // The press steps down by 4 from 1 and the drag goes further down, so both stop at the minimum
  // of 0.
  edit->OnMouseLButtonDown(0, SpinDown());
  edit->OnMouseMove(0, PointInt{115, 60});
  edit->OnMouseLButtonUp(0, PointInt{115, 60});
  EXPECT_EQ(bound->GetFloat64(), 0.0) << "drag";
  bound->SetFloat64(9.5);
  edit->LoadText();
  StartEditing();
  // An arrow key moves by the drag step: 9.5 + 1 = 10.5, held at 10.
  edit->OnKeyDown(kKeyUp, 0, false);
  EXPECT_EQ(bound->GetFloat64(), 10.0) << "arrow key";
  // Ends the edit before the mouse is used on the buttons again.
  edit->OnKillFocus(nullptr);
  edit->OnMouseRButtonDown(0, SpinUp());
  edit->OnMouseRButtonUp(0, SpinUp());
  EXPECT_EQ(bound->GetFloat64(), 10.0) << "reset to a default above the maximum";

  // Without a range nothing pulls the value to 0.
  delete descriptor;
  BindValue(ControlEdit::kButtonSpin, MakeDescriptor(1.0, 4.0, false));
  // -3 + 4 = 1. If a missing range were read as 0 to 0, the result would be 0.
  bound->SetFloat64(-3.0);
  edit->OnMouseLButtonDown(0, SpinUp());
  edit->OnMouseLButtonUp(0, SpinUp());
  EXPECT_EQ(bound->GetFloat64(), 1.0);
}

TEST_F(ControlEditTest, SpinClicksStepAtOnceThenRepeatAndDragsFollowThePointer) {
  bound->SetFloat64(0.0);
  BindValue(ControlEdit::kButtonSpin, MakeDescriptor(0.5, 2.0, true, -1000.0, 1000.0));
  edit->OnMouseLButtonDown(0, SpinUp());
  EXPECT_EQ(bound->GetFloat64(), 2.0);
  // The press steps at once, the first repeat comes after 500 milliseconds and the next after
  // another 80. At 499 nothing may have happened yet, and the one millisecond added below brings
  // the second step.
  VirtualScreen::AdvanceClock(499);
  VirtualScreen::Pump();
  EXPECT_EQ(bound->GetFloat64(), 2.0);
  VirtualScreen::AdvanceClock(1);
  VirtualScreen::Pump();
  EXPECT_EQ(bound->GetFloat64(), 4.0);
  VirtualScreen::AdvanceClock(80);
  VirtualScreen::Pump();
  EXPECT_EQ(bound->GetFloat64(), 6.0);
  edit->OnMouseLButtonUp(0, SpinUp());
  VirtualScreen::AdvanceClock(500);
  VirtualScreen::Pump();
  EXPECT_EQ(bound->GetFloat64(), 6.0) << "the timer stops with the release";

  // Press and drag are one undo step: 20 pixels upward add 20 x 2 x the drag step.
  for (bool middle : {false, true}) {
    bound->SetFloat64(0.0);
    host.log.clear();
    if (middle) {
      edit->OnMouseMButtonDown(0, SpinUp());
    } else {
      edit->OnMouseLButtonDown(0, SpinUp());
    }
    const double afterPress = bound->GetFloat64();
    edit->OnMouseMove(0, PointInt{115, -18});
    EXPECT_EQ(edit->GetSpinState(), ControlEdit::kSpinDragging);
    // The drag is measured from after the first move, so the step of the press and the start of
    // the drag do not enter the difference.
    const double start = bound->GetFloat64();
    edit->OnMouseMove(0, PointInt{115, -38});
    // The middle button multiplies both steps by five: the press adds 2 * 5 = 10 and the 20 pixels
    // add 20 * 2 * 0.5 * 5 = 100. The range up to 1000 is wide enough that no clamping blurs this.
    const double scale = middle ? 5.0 : 1.0;
    EXPECT_DOUBLE_EQ(afterPress, 2.0 * scale) << middle;
    EXPECT_DOUBLE_EQ(bound->GetFloat64() - start, 20 * 2 * 0.5 * scale) << middle;
    if (middle) {
      edit->OnMouseMButtonUp(0, PointInt{115, -38});
    } else {
      edit->OnMouseLButtonUp(0, PointInt{115, -38});
    }
    // The step on the press and all the drag moves share the one snapshot taken before the first
    // write.
    EXPECT_EQ(host.Records(), 1) << middle;
    EXPECT_EQ(edit->GetSpinState(), ControlEdit::kSpinIdle);
  }
}

TEST_F(ControlEditTest, DragOfAnIntegerCarriesTheRemainderAndAPressResetsIt) {
  bound->SetInt32(0);
  // A pixel counts as twice the drag step, here 0.3, which is less than one unit of an integer.
  BindValue(ControlEdit::kButtonSpin, MakeDescriptor(0.15, 0.0, true, -100.0, 100.0));
  edit->OnMouseLButtonDown(0, SpinDown());
  edit->OnMouseMove(0, PointInt{115, 40});
  const std::int32_t start = bound->GetInt32();
  // The first move may leave a fraction behind, so the expected totals below start from it instead
  // of from 0.
  const double carried = edit->GetDragRemainder();
  // Each pixel upward is 0.3: whole units only, the rest carried.
  std::int32_t y = 40;
  for (std::int32_t pixels = 1; pixels <= 7; ++pixels) {
    edit->OnMouseMove(0, PointInt{115, --y});
    const double total = carried + 0.3 * pixels;
    // With nothing carried in, the first three pixels give 0.3, 0.6 and 0.9 and no change; the
    // fourth gives 1.2, one unit with 0.2 left over. The tiny addition keeps a sum that should be
    // whole from being cut to the unit below through rounding in the doubles.
    EXPECT_EQ(bound->GetInt32() - start, static_cast<std::int32_t>(std::trunc(total + 1e-9))) << pixels;
    // The stored units and the remainder together must equal the whole path of the drag, so no
    // fraction is lost.
    EXPECT_NEAR(edit->GetDragRemainder(), total - (bound->GetInt32() - start), 1e-9) << pixels;
  }
  edit->OnMouseLButtonUp(0, PointInt{115, y});
  edit->OnMouseLButtonDown(0, SpinUp());
  EXPECT_EQ(edit->GetDragRemainder(), 0.0);
  edit->OnMouseLButtonUp(0, SpinUp());
}

TEST_F(ControlEditTest, TheSpinDragWrapsThePointerWithoutAJump) {
  bound->SetFloat64(0.0);
  // The wide range keeps clamping out of the way, so every difference comes from the pointer alone
  // at 2 per pixel.
  BindValue(ControlEdit::kButtonSpin, MakeDescriptor(1.0, 0.0, true, -1e6, 1e6));
  const std::int32_t screenHeight = GetSystemMetrics(SM_CYSCREEN);
  const std::int32_t top = edit->GetScreenY();
  edit->OnMouseLButtonDown(0, SpinUp());
  // Subtracting the control's screen position turns a screen y into a local one: this puts the
  // pointer at screen y 3, just short of the wrap.
  edit->OnMouseMove(0, PointInt{115, 3 - top});
  const double beforeWrap = bound->GetFloat64();
  // One pixel up to 2 from the top edge: the value moves by that pixel only.
  edit->OnMouseMove(0, PointInt{115, 2 - top});
  EXPECT_DOUBLE_EQ(bound->GetFloat64() - beforeWrap, 2.0);
  EXPECT_EQ(edit->GetCursorPos().y, screenHeight - 8);
  // The next move starts from the warped position.
  edit->OnMouseMove(0, PointInt{115, screenHeight - 9 - top});
  // Screen height - 9 is one pixel above the new pointer position, so another 2 is added. Measured
  // from the old position near the top it would count as a long drag downward.
  EXPECT_DOUBLE_EQ(bound->GetFloat64() - beforeWrap, 4.0);
  edit->OnMouseLButtonUp(0, PointInt{115, 0});
}

TEST_F(ControlEditTest, RightClickOnTheSpinButtonsResetsUnlessThePointerLeft) {
  for (bool leave : {false, true}) {
    bound->SetFloat64(3.0);
    // On the first pass this is null and the delete does nothing; on the second it frees the
    // descriptor that BindValue is about to replace.
    delete descriptor;
    BindValue(ControlEdit::kButtonSpin, MakeDescriptor(1.0, 1.0, true, -10.0, 10.0, 1.25));
    edit->OnMouseRButtonDown(0, SpinDown());
    EXPECT_EQ(edit->GetSpinState(), ControlEdit::kSpinReset);
    if (leave) {
      // The pointer leaves the buttons, comes back and leaves again, and the release happens
      // outside. The value must then stay 3 instead of taking the default of 1.25.
      edit->OnMouseMove(0, PointInt{40, 9});
      edit->OnMouseMove(0, SpinDown());
      edit->OnMouseMove(0, PointInt{40, 9});
    }
    edit->OnMouseRButtonUp(0, leave ? PointInt{40, 9} : SpinDown());
    EXPECT_EQ(bound->GetFloat64(), leave ? 3.0 : 1.25) << leave;
    EXPECT_EQ(edit->GetSpinState(), ControlEdit::kSpinIdle);
  }
}

TEST_F(ControlEditTest, AnArrowKeyStepIsOneUndoStepRecordedBeforeItWrites) {
  bound->SetFloat64(1.0);
  BindValue(ControlEdit::kButtonSpin, MakeDescriptor(0.5, 1.0, true, -10.0, 10.0));
  StartEditing();
  // The arrow key uses the drag step of 0.5, not the wheel step of 1, and writes at once without
  // waiting for Return.
  edit->OnKeyDown(kKeyUp, 0, false);
  EXPECT_EQ(host.log, (std::vector<std::string>{"record 1.000000", "changed 1.500000"}));
  EXPECT_EQ(edit->GetEditText().ToUtf8(), "1.5");
  // The text already agrees with the stored value after the step, so losing the focus has nothing
  // left to commit.
  EXPECT_FALSE(edit->IsModified());
  host.log.clear();
  edit->OnKillFocus(nullptr);
  EXPECT_EQ(host.Records(), 0) << "the focus loss adds no empty step";
}

TEST_F(ControlEditTest, TheWritingOrderAndTheAutomaticKey) {
  for (bool autoKey : {false, true}) {
    document.autoKey = autoKey;
    Vector start{1.0, 2.0, 3.0};
    bound->SetVector(start);
    AttributeTemplate attributes(u"Keys", 1);
    attributes.AddAnimatedVector(u"Position", 7, start, -100.0, 100.0, 1.0, 1.0);
    // Builds the tracks from the template's attribute 7, so that the value can take keys. Track 1
    // checked below is the one for y.
    bound->CreateTracks(*attributes.FindDescriptor(7));
    host.log.clear();
    BindValue(ControlEdit::kButtonNone, nullptr, 1);
    EXPECT_EQ(edit->GetEditText().ToUtf8(), "2");
    StartEditing();
    SelectAll();
    Type("2.5");
    edit->OnKeyDown(kKeyReturn, 0, false);
    // One entry with the old y and one with the new prove the order: undo snapshot, write,
    // notification. The automatic key must not add entries of its own.
    EXPECT_EQ(host.log, (std::vector<std::string>{"record 2.000000", "changed 2.500000"})) << autoKey;
    ASSERT_NE(bound->GetTrack(1), nullptr);
    // A key at the document's frame 10 may exist only when automatic keys are on.
    EXPECT_EQ(bound->GetTrack(1)->FindKey(10, nullptr), autoKey);
    EXPECT_EQ(bound->GetVector()->x, 1.0);
  }
}

TEST_F(ControlEditTest, TextEditing) {
  bound->SetString(u"abcdef");
  BindValue(ControlEdit::kButtonNone, nullptr);
  StartEditing();
  // Backspace with a selection removes exactly it and leaves the caret at its start.
  edit->OnMouseLButtonDown(0, PointInt{0, 9});
  edit->OnKeyDown(kKeyEnd, 0, false);
  EXPECT_EQ(edit->GetCaret(), 6);
  edit->OnMouseLButtonDown(0, PointInt{0, 9});
  // Three pixels past the fourth boundary still resolves to that boundary, so "abcd" is selected.
  edit->OnMouseMove(0, PointInt{edit->GetCharacterX(4) + 3, 9});
  edit->OnMouseLButtonUp(0, PointInt{0, 9});
  ASSERT_EQ(edit->GetSelectionStart(), 0);
  ASSERT_EQ(edit->GetSelectionEnd(), 4);
  edit->OnKeyDown(kKeyBackspace, 0, false);
  EXPECT_EQ(edit->GetEditText().ToUtf8(), "ef");
  EXPECT_EQ(edit->GetCaret(), 0);
  // At the edges nothing changes but the text counts as modified.
  edit->LoadText();
  // Nothing was committed, so the reload above brought back "abcdef" from the bound value.
  StartEditing();
  edit->OnMouseLButtonDown(0, PointInt{0, 9});
  EXPECT_FALSE(edit->IsModified());
  edit->OnKeyDown(kKeyBackspace, 0, false);
  EXPECT_EQ(edit->GetEditText().ToUtf8(), "abcdef");
  EXPECT_TRUE(edit->IsModified());
  // Ctrl+A selects all and types nothing; so does a double click.
  ControlKey(true);
  // The result true means that the key was consumed, and the 'a' passed along with Ctrl down must
  // not be inserted.
  EXPECT_TRUE(edit->OnKeyDown(kKeyA, 'a', false));
  ControlKey(false);
  EXPECT_EQ(edit->GetEditText().ToUtf8(), "abcdef");
  EXPECT_EQ(edit->GetSelectionStart(), 0);
  EXPECT_EQ(edit->GetSelectionEnd(), 6);
  edit->OnMouseLButtonDown(0, PointInt{0, 9});
  // A start of -1 means that nothing is selected.
  EXPECT_EQ(edit->GetSelectionStart(), -1);
  SelectAll();
  EXPECT_EQ(edit->GetSelectionStart(), 0);
  EXPECT_EQ(edit->GetSelectionEnd(), 6);
  edit->OnKeyDown(kKeyDelete, 0, false);
  EXPECT_EQ(edit->GetEditText().ToUtf8(), "");

  // A numeric edit drops letters and takes '-' anywhere.
  edit->OnKillFocus(nullptr);
  // The same Data changes from a string to a number here, so the text has to be loaded again
  // before the edit treats it as numeric.
  bound->SetFloat64(0.0);
  edit->LoadText();
  StartEditing();
  SelectAll();
  // Typing is filtered one character at a time, so the letters vanish but "1-2.5" is let through.
  // Whether the text is a number is decided only when it is parsed.
  Type("1a-2.b5");
  EXPECT_EQ(edit->GetEditText().ToUtf8(), "1-2.5");
}

// Clicks as the user gives them: the second is the double click that selects all, the third
// keeps the whole text selected, so that typing replaces it. A press later or elsewhere
// places the caret again.
TEST_F(ControlEditTest, ATripleClickSelectsAllAndTypingReplacesTheText) {
  bound->SetFloat64(63.0);
  BindValue(ControlEdit::kButtonNone, nullptr);
  window->Show(true);
  const RectInt screen = edit->GetScreenRect();
  const PointInt middle{screen.left + 20, screen.top + 9};
  // The clock stands still and the point stays the same, so the second and third click count as
  // belonging to the first.
  for (int click = 0; click < 3; ++click) ClickAt(middle);
  VirtualScreen::Pump();
  ASSERT_TRUE(edit->IsEditing());
  EXPECT_EQ(edit->GetSelectionStart(), 0);
  EXPECT_EQ(edit->GetSelectionEnd(), 2);
  // Both digits of "63" are selected, so the typed 6 replaces them instead of joining them.
  Type("6");
  EXPECT_EQ(edit->GetEditText().ToUtf8(), "6");

  struct Late {
    DWORD wait;
    int dx;
  };
  // Each case breaks one condition of the click series: one waits a millisecond longer than the
  // double click time, the other comes at once but 30 pixels to the side.
  for (const Late& late : {Late{GetDoubleClickTime() + 1, 0}, Late{0, 30}}) {
    // This double click lies at the same local point as the click that follows, which therefore
    // counts as the third and keeps the selection.
    SelectAll();
    ClickAt(middle);
    VirtualScreen::Pump();
    ASSERT_NE(edit->GetSelectionStart(), -1) << "the double click selected all";
    VirtualScreen::AdvanceClock(late.wait);
    ClickAt(PointInt{middle.x + late.dx, middle.y});
    VirtualScreen::Pump();
    EXPECT_EQ(edit->GetSelectionStart(), -1) << late.wait << " " << late.dx;
  }
}

TEST_F(ControlEditTest, LongPastesReadTheLastMeasuredBoundary) {
  bound->SetString(u"");
  BindValue(ControlEdit::kButtonNone, nullptr);
  StartEditing();
  PasteText(std::string(2000, 'w').c_str());
  ASSERT_EQ(edit->GetEditText().GetLength(), 2000);
  // The positions compared below exist only after the pasted text has been painted once.
  Repaint();
  const std::int32_t last = edit->GetCharacterX(1024);
  EXPECT_GT(last, edit->GetCharacterX(1023));
  // Positions are measured up to index 1024. A higher index answers with that last one, so 1500
  // and 2000 give the same x.
  EXPECT_EQ(edit->GetCharacterX(1500), last);
  EXPECT_EQ(edit->GetCharacterX(2000), last);
}

TEST_F(ControlEditTest, ContextMenuCutAndPasteAvailability) {
  bound->SetString(u"hello");
  BindValue(ControlEdit::kButtonNone, nullptr);
  StartEditing();
  SelectAll();
  EmptyClipboardForTest();
  // The second argument is a state handed in. For Paste and Cut the edit decides for itself,
  // against the value passed here, while the command 0x1000 keeps the true it came with.
  EXPECT_FALSE(edit->IsCommandEnabled(ControlEdit::kCommandPaste, true));
  EXPECT_TRUE(edit->IsCommandEnabled(ControlEdit::kCommandCut, false));
  EXPECT_TRUE(edit->IsCommandEnabled(0x1000, true));
  // The menu opens at the pointer; its first item, Cut, is answered by a click queued before it runs.
  const PointInt at{edit->GetScreenX() + 20, edit->GetScreenY() + 9};
  ClickAt(PointInt{at.x + 20, at.y + 4 + 10});
  edit->OnMouseRButtonDown(0, PointInt{20, 9});
  // The menu runs to its end inside this call, so the clipboard and the text can be checked right
  // after it.
  edit->OnMouseRButtonUp(0, PointInt{20, 9});
  EXPECT_EQ(GetClipboardUnicodeText().ToUtf8(), "hello");
  EXPECT_EQ(edit->GetEditText().ToUtf8(), "");
  EXPECT_TRUE(edit->IsEditing()) << "the menu does not end the edit";
  // Cut has just filled the clipboard, so Paste is available now even though false is passed in.
  EXPECT_TRUE(edit->IsCommandEnabled(ControlEdit::kCommandPaste, false));
}

TEST_F(ControlEditTest, TheCaretBlinksEvery500MillisecondsAndAKeyRestartsThePeriod) {
  bound->SetString(u"ab");
  BindValue(ControlEdit::kButtonNone, nullptr);
  StartEditing();
  EXPECT_FALSE(edit->IsCaretHidden());
  VirtualScreen::AdvanceClock(500);
  VirtualScreen::Pump();
  EXPECT_TRUE(edit->IsCaretHidden());
  VirtualScreen::AdvanceClock(300);
  VirtualScreen::Pump();
  Type("c");
  EXPECT_FALSE(edit->IsCaretHidden());
  // 600 milliseconds have passed since the last blink but only 300 since the key. A period that
  // had not restarted would have hidden the caret by now.
  VirtualScreen::AdvanceClock(300);
  VirtualScreen::Pump();
  EXPECT_FALSE(edit->IsCaretHidden());
  // This completes 500 milliseconds since the key, when the caret goes off again.
  VirtualScreen::AdvanceClock(200);
  VirtualScreen::Pump();
  EXPECT_TRUE(edit->IsCaretHidden());
}

TEST_F(ControlEditTest, ARefreshRepaintsOnlyWhenTheShownValueChanged) {
  bound->SetFloat64(1.5);
  BindValue(ControlEdit::kButtonNone, nullptr);
  window->Redraw(u"test", Window::kRedrawAll);
  VirtualScreen::Pump();
  const std::int32_t paints = window->GetPaintCount();
  EXPECT_FALSE(edit->Refresh());
  VirtualScreen::Pump();
  EXPECT_EQ(window->GetPaintCount(), paints);
  // With three decimals 1.5004 still reads "1.5", so the stored value differs but the shown text
  // does not and no repaint is due.
  bound->SetFloat64(1.5004);
  EXPECT_FALSE(edit->Refresh()) << "the same text";
  bound->SetFloat64(2.0);
  EXPECT_TRUE(edit->Refresh());
}

TEST_F(ControlEditTest, DisplayOfByteSizesAndAngles) {
  bound->SetInt32(2048);
  // The type is set before the binding loads its text, because the text of 2048 depends on it.
  edit->SetEditType(ControlEdit::kTypeByteSize);
  BindValue(ControlEdit::kButtonNone, nullptr);
  EXPECT_EQ(edit->GetEditText().ToUtf8(), String::FromByteSize(2048).ToUtf8());
  edit->SetEditType(ControlEdit::kTypeAngle);
  bound->SetFloat64(45.0);
  edit->LoadText();
  // The degree sign is drawn after the text, never part of it.
  EXPECT_EQ(edit->GetEditText().ToUtf8(), "45");
  StartEditing();
  Type("5");
  edit->OnKeyDown(kKeyReturn, 0, false);
  // The text reads "455" and parses. A sign inside it would make the parse refuse it, just as it
  // refuses "12a".
  EXPECT_EQ(bound->GetFloat64(), 455.0);
}

// Hands each file dialog's filter to the test and answers with a path or a cancel.
struct BrowseServices final : WindowServices {
  String ShowFileDialog(std::int32_t mode, String, String filter, String extension) const override {
    modes.push_back(mode);
    filters.push_back(filter.ToUtf8());
    extensions.push_back(extension.ToUtf8());
    return answer;
  }
  String answer;
  // The dialog call is const, so the records it leaves have to be mutable.
  mutable std::vector<std::int32_t> modes;
  mutable std::vector<std::string> filters;
  mutable std::vector<std::string> extensions;
};

TEST_F(ControlEditTest, BrowseButtonsHandTheFilterToTheDialogAndCommitTheAnswer) {
  // A null answer turns into an empty string, which is also how the dialog reports a cancel, and
  // then the text stays "old". A null filter means that the dialog's records are not checked for
  // that case.
  struct Case {
    std::int32_t buttonKind;
    std::int32_t editType;
    const char* answer;
    const char* filter;
    const char* text;
  } cases[] = {
      {ControlEdit::kButtonOpenFile, 6, "/tmp/sky.hdr",
       "Image Files|*.bmp;*.dds;*.gif;*.hdr;*.jpg;*.jpeg;*.png;*.tif;*.tiff;*.tga|BMP Files (*.bmp)|*.bmp|"
       "DDS Files (*.dds)|*.dds|GIF Files (*.gif)|*.gif|HDR Files (*.hdr)|*.hdr|JPG Files (*.jpg)|*.jpg|"
       "JPEG Files (*.jpeg)|*.jpeg|PNG Files (*.png)|*.png|TIF Files (*.tif)|*.tif|TIFF Files (*.tiff)|*.tiff|"
       "TGA Files (*.tga)|*.tga|All Files (*.*)|*.*||",
       "/tmp/sky.hdr"},
      {ControlEdit::kButtonOpenFile, 6, "", nullptr, "old"},
      {ControlEdit::kButtonSaveFile, 8, "/tmp/a.x", "Own (*.x)|*.x||", "/tmp/a.x"},
      {ControlEdit::kButtonOpenFile, 12, "/tmp/b.x", "Own (*.x)|*.x||", "/tmp/b.x"},
      {ControlEdit::kButtonOpenFile, 14, "/tmp/c.obj", "OBJ Files (*.obj)|*.obj|All Files (*.*)|*.*||", "/tmp/c.obj"},
      {ControlEdit::kButtonFolder, 0, nullptr, nullptr, "old"},
      {ControlEdit::kButtonFont, 0, nullptr, nullptr, "old"},
  };
  BrowseServices browse;
  const WindowServices* previous = AttachWindowServices(&browse);
  for (const Case& c : cases) {
    bound->SetString(u"old");
    browse.answer = c.answer ? String::FromUtf8(c.answer) : String();
    browse.filters.clear();
    edit->SetEditType(c.editType);
    // Set in every case, but handed on only for types 8 and 12. Types 6 and 14 must pass their own
    // image and OBJ filters instead.
    edit->SetFileFilter(u"Own (*.x)|*.x||");
    BindValue(c.buttonKind, nullptr);
    const PointInt button{110, 9};
    // Without a main window the pickers' modal runs cannot start: they answer Cancel.
    const bool picker = c.buttonKind == ControlEdit::kButtonFolder || c.buttonKind == ControlEdit::kButtonFont;
    if (picker) application.m_pMainWnd = nullptr;
    edit->OnMouseLButtonDown(0, button);
    edit->OnMouseLButtonUp(0, button);
    // Put back straight after the click, so that the next case and the rest of the test have their
    // main window again.
    application.m_pMainWnd = mainFrame;
    if (c.filter) {
      ASSERT_EQ(browse.filters.size(), 1u) << c.editType;
      EXPECT_EQ(browse.filters[0], c.filter);
      // The open button asks for mode 1 and the save button for mode 2. Only the filters are
      // cleared between cases, so the other two records are read from the back.
      EXPECT_EQ(browse.modes.back(), c.buttonKind == ControlEdit::kButtonOpenFile ? 1 : 2);
      EXPECT_EQ(browse.extensions.back(), ".*");
    }
    EXPECT_EQ(bound->GetString()->ToUtf8(), c.text) << c.editType;
  }
  // A release outside the button opens nothing.
  browse.filters.clear();
  // The same press on the button is followed by a release over the text at x 40, so the click does
  // not count and no dialog may have been asked for.
  BindValue(ControlEdit::kButtonOpenFile, nullptr);
  edit->OnMouseLButtonDown(0, PointInt{110, 9});
  edit->OnMouseLButtonUp(0, PointInt{40, 9});
  EXPECT_TRUE(browse.filters.empty());
  AttachWindowServices(previous);
}

}  // namespace
}  // namespace QEL
