/*
 * Checks the font picker against the fonts installed on the machine: what it lists, how the filter
 * and style change that, and which face ends up chosen and previewed. Since the installed families
 * are unknown, expected names are worked out from the same font library the picker gets, and a
 * test is skipped when no suitable family exists. The library is built once for the suite and
 * handed to the services before each test. Most tests drive the picker through notifications;
 * those for clicks and layout give it a window, and the last runs the dialog through a driver
 * window.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "PickerTesting.h"
#include "WindowFixture.h"
#include "library/data/Data.h"
#include "library/data/WindowHost.h"
#include "library/gui/ControlButton.h"
#include "library/gui/ControlCombo.h"
#include "library/gui/ControlEdit.h"
#include "library/gui/ControlList.h"
#include "library/gui/ControlProgress.h"
#include "library/gui/WindowFontSelect.h"
#include "library/image/fonts/FontLibrary.h"
#include "platform/win32/ui/VirtualScreen.h"

namespace QEL {
namespace {

// Folds A to Z alone, 32 being the distance from 'A' (65) to 'a' (97). Bytes of other UTF-8
// characters stay as they are, which agrees with the picker's filter: "Ä" and "ä" do not match
// there.
std::string Lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return text;
}

class FontSelectTest : public WindowFixture {
 protected:
  // One library serves all tests of the suite, so the installed fonts are read in one place and
  // the entry pointers that pickers hand out stay comparable within a test.
  static void SetUpTestSuite() { fonts = new FontLibrary; }
  static void TearDownTestSuite() {
    delete fonts;
    fonts = nullptr;
  }
  void SetUp() override {
    WindowFixture::SetUp();
    services.fonts = fonts;
    // A skip in SetUp keeps the test body from running, so the tests may call front() and back()
    // on the names without checking for an empty list.
    if (RegularNames().empty()) GTEST_SKIP() << "no fonts installed";
  }

  // Names of the style 0 entries in library order. Tests compare this with the picker's list as it
  // stands, so the order matters as well as the content.
  static std::vector<std::string> RegularNames() {
    std::vector<std::string> names;
    for (std::int32_t i = 0; i < fonts->GetEntryCount(); ++i)
      if (fonts->GetEntry(i).style == 0) names.push_back(fonts->GetEntry(i).faceName.ToUtf8());
    return names;
  }
  static bool HasFace(const std::string& name, std::int32_t style) {
    for (std::int32_t i = 0; i < fonts->GetEntryCount(); ++i)
      if (fonts->GetEntry(i).style == style && fonts->GetEntry(i).faceName.ToUtf8() == name) return true;
    return false;
  }
  static std::vector<std::string> Listed(const WindowFontSelect& picker) {
    std::vector<std::string> names;
    for (std::int32_t i = 0; i < picker.GetListedCount(); ++i) names.push_back(picker.GetListed(i)->faceName.ToUtf8());
    return names;
  }
  // Data first, then the edit's own text, then the notification, which carries no text. The picker
  // hears of the filter as an action here, whereas the style below is reported as a change.
  static void TypeFilter(WindowFontSelect& picker, const std::string& text) {
    picker.GetFilterEdit()->GetData(0)->SetString(String::FromUtf8(text.c_str()));
    picker.GetFilterEdit()->LoadText();
    picker.ControlNotifyAction(picker.GetFilterEdit(), ListAction{0, -1});
  }
  // The value is set before the change is reported, so that the picker finds the new style when it
  // reacts.
  static void SetStyle(WindowFontSelect& picker, std::int32_t style) {
    picker.GetStyleValue()->SetInt32(style);
    picker.ControlNotifyChange(picker.GetStyleCombo());
  }

  // Owned by the suite: set before its first test and deleted after its last. Pickers and services
  // just borrow it.
  static FontLibrary* fonts;
};

FontLibrary* FontSelectTest::fonts = nullptr;

TEST_F(FontSelectTest, ListsTheRegularFaceOfEveryFamily) {
  WindowFontSelect picker(u"", fonts);
  EXPECT_EQ(Listed(picker), RegularNames());
  ControlList* list = picker.GetFontList();
  // The rows are there without a window having been created, so this test can read the cells
  // straight after construction.
  ASSERT_EQ(list->GetRowCount(), picker.GetListedCount());
  ASSERT_EQ(list->GetColumnCount(), 3);
  for (std::int32_t row = 0; row < picker.GetListedCount(); ++row) {
    const FontEntry& entry = *picker.GetListed(row);
    EXPECT_EQ(entry.style, 0);
    EXPECT_TRUE(CellText(*list, row, 0) == entry.faceName);
    EXPECT_TRUE(CellText(*list, row, 1) == entry.fileName);
    EXPECT_TRUE(CellText(*list, row, 2) == WindowFontSelect::GetTypeText(entry)) << row;
  }
  // An empty start name matches no face, so no row is selected and nothing is chosen.
  EXPECT_EQ(list->GetSelectedRow(), -1);
  EXPECT_EQ(picker.GetChosen(), nullptr);
}

// The face index appears in the text for collections alone: an Open Type entry with index 2 still
// reads "Open Type", while a collection shows its index even when it is 0.
TEST_F(FontSelectTest, TypeTextsByKind) {
  const struct {
    std::int32_t kind;
    std::int32_t index;
    const char* text;
  } cases[] = {{FontEntry::KindTrueType, 0, "True Type"},
               {FontEntry::KindOpenType, 2, "Open Type"},
               {FontEntry::KindCollection, 0, "Collection (0)"},
               {FontEntry::KindCollection, 13, "Collection (13)"}};
  for (const auto& c : cases) {
    FontEntry entry;
    entry.kind = c.kind;
    entry.faceIndex = c.index;
    EXPECT_EQ(WindowFontSelect::GetTypeText(entry).ToUtf8(), c.text);
  }
}

// The filter must begin the name: "arl" fails for "Arial" although its letters occur in order, and
// "arial black" fails because it is longer than the name. The name is folded but the filter is
// expected in lower case already, hence "Arial" against "Arial" is false.
TEST_F(FontSelectTest, FilterIsAPrefixOfTheWholeFilterWithoutCase) {
  const struct {
    const char* name;
    const char* filter;
    bool matches;
  } cases[] = {{"Arial", "", true},           {"Arial", "ar", true},         {"Arial Black", "arial b", true},
               {"Arial", "arial black", false}, {"Arial", "arl", false},       {"ARIAL", "arial", true},
               {"Ärial", "ärial", false},        {"Arial", "Arial", false}};
  for (const auto& c : cases)
    EXPECT_EQ(WindowFontSelect::MatchesFilter(String::FromUtf8(c.name), String::FromUtf8(c.filter)), c.matches)
        << c.name << " / " << c.filter;

  // Over the installed fonts: a family that begins another one's name is hidden by the longer.
  const std::vector<std::string> names = RegularNames();
  std::string shorter, longer;
  // Finds the first pair where one name, ignoring case, begins a longer one, as "Arial" begins
  // "Arial Black". The check for an empty shorter keeps that first pair through the rest of both
  // loops.
  for (const std::string& a : names)
    for (const std::string& b : names)
      if (shorter.empty() && b.size() > a.size() && Lower(b).compare(0, a.size(), Lower(a)) == 0) shorter = a, longer = b;
  if (shorter.empty()) GTEST_SKIP() << "no family name begins another";

  WindowFontSelect picker(u"", fonts);
  std::string typed = longer;
  // Typed in capitals to show that the picker folds the text before matching; GetFilter must give
  // it back in lower case.
  for (char& c : typed)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  TypeFilter(picker, typed);
  EXPECT_EQ(picker.GetFilter().ToUtf8(), Lower(longer));
  const std::vector<std::string> listed = Listed(picker);
  EXPECT_NE(std::find(listed.begin(), listed.end(), longer), listed.end());
  EXPECT_EQ(std::find(listed.begin(), listed.end(), shorter), listed.end());
  for (const std::string& name : listed) EXPECT_EQ(Lower(name).compare(0, longer.size(), Lower(longer)), 0) << name;
  EXPECT_EQ(picker.GetFontList()->GetRowCount(), static_cast<std::int32_t>(listed.size()));

  // The shorter name as filter begins both names, so both are listed, and clearing the filter
  // afterwards must restore the full list in its first order.
  TypeFilter(picker, shorter);
  const std::vector<std::string> both = Listed(picker);
  EXPECT_NE(std::find(both.begin(), both.end(), shorter), both.end());
  EXPECT_NE(std::find(both.begin(), both.end(), longer), both.end());
  TypeFilter(picker, "");
  EXPECT_EQ(Listed(picker), names);
}

TEST_F(FontSelectTest, CurrentNameIsSelectedAndPreviewed) {
  // The last name is used so that a picker which simply selected its first row would fail wherever
  // several families are installed.
  const std::string name = RegularNames().back();
  WindowFontSelect picker(String::FromUtf8(name.c_str()), fonts);
  const std::int32_t row = picker.GetFontList()->GetSelectedRow();
  ASSERT_GE(row, 0);
  EXPECT_EQ(picker.GetListed(row)->faceName.ToUtf8(), name);
  ASSERT_NE(picker.GetChosen(), nullptr);
  EXPECT_EQ(picker.GetChosen()->faceName.ToUtf8(), name);
  EXPECT_EQ(picker.GetPreviewWeight(), 400);

  // A click on another row previews that one; a row outside the list changes nothing.
  picker.ControlNotifyAction(picker.GetFontList(), ListAction{ListAction::kSelect, 0});
  EXPECT_TRUE(picker.GetChosen() == picker.GetListed(0));
  picker.ControlNotifyAction(picker.GetFontList(), ListAction{ListAction::kSelect, -1});
  EXPECT_TRUE(picker.GetChosen() == picker.GetListed(0));

  // A name that no face has is treated like an empty one: no selection and no chosen face.
  WindowFontSelect unknown(u"No Such Family 123", fonts);
  EXPECT_EQ(unknown.GetFontList()->GetSelectedRow(), -1);
  EXPECT_EQ(unknown.GetChosen(), nullptr);
}

// Looks for one family with all four styles and one with the regular face alone, and tests
// whichever it finds. Families with only some of the styles are passed over, and the test is
// skipped if neither kind turns up.
TEST_F(FontSelectTest, StylePreviewsTheFamilysFaceOrTheRegularOneAsItIs) {
  std::string styled, plain;
  for (const std::string& name : RegularNames()) {
    const bool all = HasFace(name, 1) && HasFace(name, 2) && HasFace(name, 3);
    if (all && styled.empty()) styled = name;
    if (!HasFace(name, 1) && !HasFace(name, 2) && !HasFace(name, 3) && plain.empty()) plain = name;
  }
  const struct {
    std::int32_t style;
    std::int32_t weight;
    bool italic;
  } styles[] = {{1, 400, true}, {2, 700, false}, {3, 700, true}, {0, 400, false}};
  if (!styled.empty()) {
    WindowFontSelect picker(String::FromUtf8(styled.c_str()), fonts);
    for (const auto& s : styles) {
      SetStyle(picker, s.style);
      ASSERT_NE(picker.GetChosen(), nullptr);
      EXPECT_EQ(picker.GetChosen()->style, s.style);
      EXPECT_EQ(picker.GetChosen()->faceName.ToUtf8(), styled);
      EXPECT_EQ(picker.GetPreviewWeight(), s.weight) << s.style;
      EXPECT_EQ(picker.GetPreviewItalic(), s.italic) << s.style;
    }
  }
  if (!plain.empty()) {
    WindowFontSelect picker(String::FromUtf8(plain.c_str()), fonts);
    for (const auto& s : styles) {
      SetStyle(picker, s.style);
      ASSERT_NE(picker.GetChosen(), nullptr);
      // The chosen face falls back to the regular one, and the preview stays at 400 and upright:
      // asking for style 3 must not make a bold italic out of a face that has none.
      EXPECT_EQ(picker.GetChosen()->style, 0);
      EXPECT_EQ(picker.GetPreviewWeight(), 400) << s.style;
      EXPECT_FALSE(picker.GetPreviewItalic()) << s.style;
    }
  }
  if (styled.empty() && plain.empty()) GTEST_SKIP() << "no family with all styles or with only one";
}

// Starts at the last name, the row furthest from the top, so a list longer than its window has to
// scroll to show it.
TEST_F(FontSelectTest, ClicksPreviewAndTheCurrentRowIsScrolledTo) {
  const std::vector<std::string> names = RegularNames();
  WindowFontSelect picker(String::FromUtf8(names.back().c_str()), fonts);
  ASSERT_TRUE(CreateFloating(picker, 100, 100, 500, 700));
  ControlList& list = *picker.GetFontList();
  ASSERT_EQ(list.GetRowCount(), picker.GetListedCount());
  const std::int32_t last = list.GetRowCount() - 1;
  EXPECT_EQ(list.GetSelectedRow(), last);
  // The current face's row is in view however long the list.
  const std::int32_t top = ControlList::kHeaderBottom + last * ControlList::kRowHeight - list.GetScrollY();
  EXPECT_GE(top, ControlList::kHeaderBottom);
  EXPECT_LE(top + ControlList::kRowHeight, list.GetHeight());

  for (const bool twice : {false, true}) {
    // The single click takes the middle row and the double click the last one, so with three or
    // more rows the second click has to move the choice again.
    const std::int32_t row = twice ? last : list.GetRowCount() / 2;
    ClickRow(list, row, twice);
    EXPECT_EQ(list.GetSelectedRow(), row);
    EXPECT_TRUE(picker.GetChosen() == picker.GetListed(row)) << row;
  }
  picker.Redraw(u"test", Window::kRedrawAll);
  VirtualScreen::Pump();
}

// Calls OnSize directly with two widths. The filter edit takes up the whole difference: 500 - 276
// = 224 and 640 - 276 = 364, so the other controls of the row keep their sizes.
TEST_F(FontSelectTest, ControlsFollowTheWindowsSize) {
  WindowFontSelect picker(u"", fonts);
  ASSERT_TRUE(CreateFloating(picker, 100, 100, 500, 700));
  // Listed from left to right, since the loop below compares each control's right edge with the
  // left edge of the next.
  const Control* row[] = {picker.GetFilterEdit(), picker.GetStyleCombo(), picker.GetOkButton(),
                          picker.GetCancelButton()};
  for (const std::int32_t width : {500, 640}) {
    picker.OnSize(width, 700);
    // The filter, the style, OK and Cancel side by side above the list, the preview below it,
    // all inside the window.
    for (std::size_t i = 1; i < std::size(row); ++i) EXPECT_LE(row[i - 1]->GetRect().right, row[i]->GetX()) << i;
    EXPECT_EQ(picker.GetFilterEdit()->GetWidth(), width - 276);
    EXPECT_LE(picker.GetCancelButton()->GetRect().right, width);
    for (const Control* control : row) EXPECT_LE(control->GetRect().bottom, picker.GetFontList()->GetY());
    EXPECT_LE(picker.GetFontList()->GetRect().bottom, picker.GetPreview()->GetY());
    // The list gets what the row above and the preview below leave of the height, here 700 - 110 =
    // 590.
    EXPECT_EQ(picker.GetFontList()->GetHeight(), 700 - 110);
    EXPECT_LE(picker.GetPreview()->GetRect().bottom, 700);
    EXPECT_GT(picker.GetFontList()->GetWidth(), width / 2);
  }
}

// SelectFont answers true and changes the name only if a face was chosen and OK pressed. OK
// without a choice answers false just as Cancel does, and both leave the caller's name alone, even
// one that no font has.
TEST_F(FontSelectTest, SelectFontAnswersTheChosenFaceAfterOk) {
  Window focused;
  ASSERT_TRUE(CreateFloating(focused, 900, 100, 100, 100));
  PickerDriver driver;
  ASSERT_TRUE(CreateFloating(driver, 1000, 600, 100, 100));
  // With no filter the list follows the library's order, so row 0, which the callback selects, is
  // the first regular name.
  const std::string first = RegularNames().front();

  const struct {
    const char* start;
    bool pick;
    bool ok;
    bool answer;
    std::string name;
  } cases[] = {{"No Such Family 123", true, true, true, first},
               {"No Such Family 123", false, true, false, "No Such Family 123"},
               {"No Such Family 123", true, false, false, "No Such Family 123"}};
  for (const auto& c : cases) {
    // The keyboard manager's focus as the browse button finds it.
    services.focus = &focused;
    // The callback works on the picker while SelectFont is still running, so it has to be armed
    // before that call.
    driver.Arm<WindowFontSelect>([&c](WindowFontSelect& picker) {
      if (c.pick) picker.ControlNotifyAction(picker.GetFontList(), ListAction{ListAction::kSelect, 0});
      picker.ControlNotifyCommand(c.ok ? picker.GetOkButton() : picker.GetCancelButton(), 0);
    });
    String name = String::FromUtf8(c.start);
    const std::int32_t paints = focused.GetPaintCount();
    EXPECT_EQ(WindowFontSelect::SelectFont(name), c.answer);
    EXPECT_TRUE(driver.done);
    EXPECT_EQ(name.ToUtf8(), c.name);
    // The focused window's new paint is counted after the waiting messages are handled, and is
    // expected after OK and Cancel alike.
    VirtualScreen::Pump();
    EXPECT_GT(focused.GetPaintCount(), paints) << c.name;
    driver.Disarm();
  }
}

}  // namespace
}  // namespace QEL
