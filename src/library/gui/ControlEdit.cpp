/*
 * Shows a bound number, vector component or string as text and edits it by typing, spin buttons,
 * dragging or a browse dialog. While idle, Paint reloads the text from the bound value through
 * LoadText; while editing, the text is a private copy until Commit parses it and writes it back.
 * Numeric edits meet in SetNumericValue, which applies the range, sets the key and notifies, while
 * ResetToDefault does the same steps itself. Layout computes the rectangles in window coordinates
 * and has to run before a hit test, and MarkTextChanged has to follow a change of the text so that
 * the character positions are measured again.
 */
#include "library/gui/ControlEdit.h"

#include <cmath>
#include <cstdlib>
#include <limits>

#include "library/core/Vector.h"
#include "library/data/AttributeTemplate.h"
#include "library/data/Data.h"
#include "library/gui/AutoKey.h"
#include "library/gui/Clipboard.h"
#include "library/gui/ControlMenu.h"
#include "library/gui/DrawContext.h"
#include "library/gui/Window.h"
#include "library/gui/WindowFolderSelect.h"
#include "library/gui/WindowFontSelect.h"
#include "library/gui/WindowServices.h"
#include "platform/mfc/Wnd.h"
#include "platform/win32/ui/Messages.h"
#include "platform/win32/ui/User.h"

namespace QEL {

namespace {

// The application's own key codes.
constexpr std::int32_t kKeyReturn = 4;
constexpr std::int32_t kKeyBackspace = 5;
constexpr std::int32_t kKeyEnd = 10;
constexpr std::int32_t kKeyHome = 11;
constexpr std::int32_t kKeyLeft = 12;
constexpr std::int32_t kKeyUp = 13;
constexpr std::int32_t kKeyRight = 14;
constexpr std::int32_t kKeyDown = 15;
constexpr std::int32_t kKeyDelete = 17;
constexpr std::int32_t kKeyA = 28;
constexpr std::int32_t kKeyC = 30;
constexpr std::int32_t kKeyV = 49;
constexpr std::int32_t kKeyX = 51;

constexpr std::int32_t kCursorDefault = 0;
constexpr std::int32_t kCursorIBeam = 145;
constexpr std::int32_t kCursorResizeVertical = 195;
constexpr std::int32_t kFontEdit = 0x2500;
constexpr std::uint32_t kTextLeftCentred = 0x10;
constexpr std::uint32_t kTextCentred = 0x11;
constexpr std::int32_t kSpinWidth = 17;
constexpr std::int32_t kBrowseWidth = 22;
// During a drag the pointer wraps once it is this close to the top or bottom of the screen, and
// reappears kWrapInset pixels from the opposite edge.
constexpr std::int32_t kWrapNear = 2;
constexpr std::int32_t kWrapInset = 8;

const char16_t* const kDefaultFilter = u"All Files (*.*)|*.*|";

struct FilterEntry {
  std::int32_t editType;
  const char16_t* filter;
};

// Looked up by editType in GetBrowseFilter. Each string alternates a shown name with its patterns,
// separated by bars, so an entry must be added as a pair.
const FilterEntry kFilters[] = {
    {6, u"Image Files|*.bmp;*.dds;*.gif;*.hdr;*.jpg;*.jpeg;*.png;*.tif;*.tiff;*.tga|BMP Files (*.bmp)|*.bmp|"
        u"DDS Files (*.dds)|*.dds|GIF Files (*.gif)|*.gif|HDR Files (*.hdr)|*.hdr|JPG Files (*.jpg)|*.jpg|"
        u"JPEG Files (*.jpeg)|*.jpeg|PNG Files (*.png)|*.png|TIF Files (*.tif)|*.tif|TIFF Files (*.tiff)|*.tiff|"
        u"TGA Files (*.tga)|*.tga|All Files (*.*)|*.*||"},
    {7, u"HDR Files (*.hdr)|*.hdr|All Files (*.*)|*.*||"},
    {9, u"16 bit TGA Files (*.tga)|*.tga|Terragen Files (*.ter)|*.ter|All Files (*.*)|*.*||"},
    {10, u"Audio Files (*.wav;*.mp3;*.mka;*.m3u;*.au;*.snd;*.wma;*.wax;*.aif;*.aife;*.aiff)|"
         u"*.wav;*.mp3;*.mka;*.m3u;*.au;*.snd;*.wma;*.wax;*.aif;*.aife;*.aiff|All Files (*.*)|*.*||"},
    {11, u"Movie Files (*.avi;*.mpg;*.mpeg;*.wmv)|*.avi;*.mpg;*.mpeg;*.wmv|All Files (*.*)|*.*||"},
    {13, u"FBX Files (*.fbx)|*.fbx|All Files (*.*)|*.*||"},
    {14, u"OBJ Files (*.obj)|*.obj|All Files (*.*)|*.*||"},
    {15, u"vnt HoloLens Player Files (*.vntHolo)|*.vntHolo|All Files (*.*)|*.*||"},
};

// The right and bottom edges are outside, so two rectangles that meet at an edge do not both claim
// it, and an empty rectangle contains nothing.
bool Inside(const RectInt& rect, const PointInt& point) {
  return point.x >= rect.left && point.x < rect.right && point.y >= rect.top && point.y < rect.bottom;
}

// A rectangle that would turn inside out collapses to its centre line.
RectInt Inset(const RectInt& rect, std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) {
  RectInt result{rect.left + left, rect.top + top, rect.right - right, rect.bottom - bottom};
  if (result.left > result.right) result.left = result.right = (rect.left + rect.right) / 2;
  if (result.top > result.bottom) result.top = result.bottom = (rect.top + rect.bottom) / 2;
  return result;
}

bool ControlKeyDown() {
  // The high bit of the key state means that the key is down; the low bit is a toggle and must be
  // masked off.
  return (static_cast<std::uint16_t>(GetKeyState(VK_LCONTROL)) & 0x8000) != 0 ||
         (static_cast<std::uint16_t>(GetKeyState(VK_RCONTROL)) & 0x8000) != 0;
}

// Saturates to the integer kind's range; a half is rounded away from zero.
template <typename Integer>
Integer RoundSaturated(double x) {
  // Gives 3 for 2.5 and -3 for -2.5. The argument must not be NaN, which would pass both limit
  // tests and reach the cast; callers send their number through Clamp first, which turns NaN into
  // 0.
  const double rounded = x >= 0.0 ? std::floor(x + 0.5) : std::ceil(x - 0.5);
  constexpr double low = static_cast<double>(std::numeric_limits<Integer>::min());
  // The largest double below 2^(bits - 1), so the conversion stays defined.
  const double high = std::nextafter(-low, 0.0);
  if (rounded <= low) return std::numeric_limits<Integer>::min();
  if (rounded >= high) return std::numeric_limits<Integer>::max();
  return static_cast<Integer>(rounded);
}

// Limits before the cast, since converting a double outside the range of float is undefined. An
// infinity becomes the largest float of its sign.
float ToFloatSaturated(double x) {
  constexpr double limit = static_cast<double>(std::numeric_limits<float>::max());
  if (x > limit) return std::numeric_limits<float>::max();
  if (x < -limit) return -std::numeric_limits<float>::max();
  return static_cast<float>(x);
}

// For reading: an index outside 0 to 2 falls back to x. The writing version below answers null
// instead, so that a bad index changes no component.
double ComponentOf(const Vector& vector, std::int32_t component) {
  switch (component) {
    case 1:
      return vector.y;
    case 2:
      return vector.z;
    default:
      return vector.x;
  }
}

double* ComponentOf(Vector& vector, std::int32_t component) {
  switch (component) {
    case 0:
      return &vector.x;
    case 1:
      return &vector.y;
    case 2:
      return &vector.z;
    default:
      return nullptr;
  }
}

// Returns a copy, so callers change it and store it back with SetVector. A value of another kind
// gives a default vector.
Vector VectorOf(const Data& value) {
  const Vector* vector = value.GetKind() == DataKindVector ? value.GetVector() : nullptr;
  return vector ? *vector : Vector{};
}

}  // namespace

ControlEdit::ControlEdit(Window* owner) : Control(owner), text(u" --- "), fileFilter(kDefaultFilter) {}

ControlEdit::~ControlEdit() {
  // Both timers end with the control, and the window's cursor goes back to the default in case a
  // drag or a hover had changed it.
  KillTimer(caretTimer);
  KillTimer(spinTimer);
  if (Window* owner = GetWindow()) owner->SetCursorId(kCursorDefault);
}

// An edit type listed in the table takes its filter from there; fileFilter serves the remaining
// types.
String ControlEdit::GetBrowseFilter() const {
  for (const FilterEntry& entry : kFilters) {
    if (entry.editType == editType) return String(entry.filter);
  }
  return fileFilter;
}

// Keeps the caret within the text but leaves the selection as it is, so callers that shorten the
// text clear the selection themselves.
void ControlEdit::MarkTextChanged() {
  charXDirty = true;
  if (caret > text.GetLength()) caret = text.GetLength();
}

void ControlEdit::MeasureCharacters(DrawContext& context) {
  if (!charXDirty) return;
  context.SetFont(kFontEdit);
  const std::int32_t count = text.GetLength() < kMeasuredCharacters ? text.GetLength() : kMeasuredCharacters;
  charX[0] = 0;
  // charX[i] is the width of the first i characters, measured as one run instead of being summed,
  // so it matches the text as drawn.
  for (std::int32_t i = 1; i <= count; ++i) charX[i] = context.GetTextExtent(text.Mid(0, i)).cx;
  // The rest repeats the full width, so a look-up past the end of the text gives its right edge.
  // The loop includes kMeasuredCharacters, so the array needs one entry more than that.
  for (std::int32_t i = count + 1; i <= kMeasuredCharacters; ++i) charX[i] = charX[count];
  charXDirty = false;
}

std::int32_t ControlEdit::GetCharacterX(std::int32_t index) const {
  if (index <= 0) return 0;
  return charX[index < kMeasuredCharacters ? index : kMeasuredCharacters];
}

// Gives the caret position nearest to x in window coordinates. While editing, Layout has already
// moved textRect.left by the scroll, so no scroll is added here.
std::int32_t ControlEdit::HitTestCharacter(std::int32_t x) const {
  const std::int32_t relative = x - textRect.left;
  if (relative <= 0) return 0;
  for (std::int32_t i = 0; i < text.GetLength() && i < kMeasuredCharacters; ++i) {
    // The middle of a character decides. With edges 0, 8 and 16, an offset of 3 gives position 0
    // and an offset of 5 gives position 1.
    if (relative < (charX[i] + charX[i + 1]) / 2) return i;
  }
  return text.GetLength();
}

// Expects textRect without the scroll applied, as Paint lays it out, or the visible width would
// come out too large. With 100 pixels visible and no scroll, a caret at 130 sets scrollX to 30;
// moving it back to 10 then sets scrollX to 10.
void ControlEdit::ScrollToCaret() {
  const std::int32_t full = GetCharacterX(text.GetLength());
  const std::int32_t visible = textRect.right - textRect.left;
  const std::int32_t c = GetCharacterX(caret);
  if (full >= visible) {
    if (c - scrollX < 0) scrollX = c;
    if (c - scrollX > visible) scrollX += (c - scrollX) - visible;
    if (scrollX < 0) scrollX = 0;
  } else {
    scrollX = 0;
  }
}

// Shows the caret at once and starts a full blink period, so it does not vanish in the middle of
// typing.
void ControlEdit::RestartCaret() {
  caretHidden = false;
  SetTimer(caretTimer, WindowTimer::kRepeating, kCaretPeriod);
}

// The action record carries no text yet, so the edited text reaches no host.
void ControlEdit::NotifyTextChanged() { NotifyAction(nullptr); }

void ControlEdit::InsertText(const String& inserted) {
  // A selection is replaced, otherwise the text goes in at the caret. Inserting X into abcdef with
  // 2 to 4 selected gives abXef with the caret at 3.
  if (selStart >= 0) {
    text = text.Mid(0, selStart) + inserted + text.Mid(selEnd, text.GetLength() - selEnd);
    // Taken from selStart before ClearSelection resets it.
    caret = selStart;
    ClearSelection();
  } else {
    text = text.Mid(0, caret) + inserted + text.Mid(caret, text.GetLength() - caret);
  }
  caret += inserted.GetLength();
  modified = true;
  MarkTextChanged();
  RestartCaret();
  NotifyTextChanged();
}

// Returns the selected text, with or without removing it. With remove set and nothing selected,
// one character before or after the caret goes, and the result stays empty.
String ControlEdit::TakeText(bool remove, bool backward) {
  String taken;
  if (selStart >= 0) taken = text.Mid(selStart, selEnd - selStart);
  if (!remove) return taken;
  if (selStart >= 0) {
    text = text.Mid(0, selStart) + text.Mid(selEnd, text.GetLength() - selEnd);
    caret = selStart;
    ClearSelection();
  } else if (backward) {
    if (caret > 0) {
      text = text.Mid(0, caret - 1) + text.Mid(caret, text.GetLength() - caret);
      --caret;
    }
  } else if (caret < text.GetLength()) {
    text = text.Mid(0, caret) + text.Mid(caret + 1, text.GetLength() - caret - 1);
  }
  // Set even if there was nothing to delete at the end of the text; Commit then writes the same
  // text back.
  modified = true;
  MarkTextChanged();
  RestartCaret();
  NotifyTextChanged();
  return taken;
}

void ControlEdit::CopySelection(bool cut) {
  const String taken = TakeText(cut, false);
  // An empty result is not sent on, so the clipboard keeps what it held.
  if (!taken.IsEmpty()) {
    Window* owner = GetWindow();
    CWnd* native = owner ? owner->GetNativeWindow() : nullptr;
    SetClipboardUnicodeText(taken, native ? native->m_hWnd : nullptr);
  }
  Redraw();
}

void ControlEdit::Paste() {
  const String pasted = GetClipboardUnicodeText();
  if (!pasted.IsEmpty()) InsertText(pasted);
  Redraw();
}

void ControlEdit::ShowContextMenu(const PointInt& point) {
  MenuData* menu = MenuData::CreateRoot();
  if (!menu) return;
  MenuData::AddItemById(menu, kMenuStringClass, kCommandCut, 0);
  MenuData::AddItemById(menu, kMenuStringClass, kCommandCopy, 0);
  MenuData::AddItemById(menu, kMenuStringClass, kCommandPaste, 0);
  // Opening the menu may take the focus away. The flag makes OnKillFocus return early, so that the
  // edit and its selection survive until the chosen command runs.
  menuOpen = true;
  const std::int32_t chosen = ControlMenu::CreatePopupMenu(this, menu, String(), point, GetId());
  menuOpen = false;
  MenuData::Delete(menu);
  TakeFocus();
  switch (chosen) {
    case kCommandCut:
      CopySelection(true);
      break;
    case kCommandCopy:
      CopySelection(false);
      break;
    case kCommandPaste:
      Paste();
      break;
    default:
      break;
  }
}

// Cut and copy need a selection of at least one character, and paste needs text on the clipboard;
// other commands keep the caller's default.
bool ControlEdit::IsCommandEnabled(std::int32_t commandId, bool defaultValue) {
  if (commandId == kCommandCut || commandId == kCommandCopy) return selStart >= 0 && selEnd > selStart;
  if (commandId == kCommandPaste) return IsClipboardUnicodeTextAvailable();
  return defaultValue;
}

// Writes at most three decimals and drops trailing zeros: -1.25 becomes 1250 thousandths, then 1
// and 250, and finally -1.25. Values are shown within plus and minus 1e9, which keeps the whole
// part inside 32 bits.
String ControlEdit::FormatNumber(double value, bool integer) {
  if (!std::isfinite(value)) value = std::isnan(value) ? 0.0 : (value > 0 ? 1e9 : -1e9);
  if (value > 1e9) value = 1e9;
  if (value < -1e9) value = -1e9;
  const bool negative = value < 0.0;
  double magnitude = std::fabs(value);
  // Anything smaller than a thousandth shows as 0, and the test of n below keeps a minus sign away
  // from it.
  if (magnitude < 0.001) magnitude = 0.0;
  // Rounding happens on the whole number of thousandths, so a carry reaches the integer part:
  // 1.9996 becomes 2000 and shows as 2.
  const auto n = static_cast<std::int64_t>(magnitude * 1000.0 + 0.5);
  String digits = String::FromInt(static_cast<std::int32_t>(n / 1000), 1, false);
  const auto fraction = static_cast<std::int32_t>(n % 1000);
  String result = negative && n != 0 ? String(u"-") + digits : digits;
  if (!integer && fraction != 0) {
    // Three digits are needed here, so that 5 thousandths reads .005 and not .5.
    String decimals = String::FromInt(fraction, 3, false);
    std::int32_t length = decimals.GetLength();
    while (length > 0 && decimals[length - 1] == u'0') --length;
    result = result + String(u".") + decimals.Mid(0, length);
  }
  return result;
}

// Accepts a minus at the start, digits and one point, whatever the system's locale; any other
// character fails, and out is then left untouched. Empty text succeeds with 0. The placeholder of
// three dashes fails at its second character, so it cannot be written as a number.
bool ControlEdit::ParseNumber(const String& source, bool integer, double& out) {
  double value = 0.0;
  double scale = 0.1;
  bool negative = false;
  bool point = false;
  for (std::int32_t i = 0; i < source.GetLength() && source[i] != 0; ++i) {
    const char16_t c = source[i];
    if (c >= u'0' && c <= u'9') {
      const double digit = c - u'0';
      if (point) {
        // Each decimal weighs a tenth of the one before: 1.25 is 1, plus 2 * 0.1, plus 5 * 0.01.
        value += digit * scale;
        scale *= 0.1;
      } else {
        value = value * 10.0 + digit;
      }
    } else if (c == u'-' && i == 0) {
      negative = true;
    } else if (c == u'.' && !point) {
      // For integers the rest after the point is ignored, so 12.7 gives 12.
      if (integer) break;
      point = true;
    } else {
      return false;
    }
  }
  // A very long run of digits can reach infinity, which is refused here.
  if (!std::isfinite(value)) return false;
  out = negative ? -value : value;
  return true;
}

// Replaces the text with the bound value, so an uncommitted edit is lost; Paint calls it only
// outside editing. It also sets valueClass, which is 1 for whole numbers, 2 for fractions and 0
// for strings and decides which keys OnKeyDown accepts.
void ControlEdit::LoadText() {
  hasValue = false;
  Data* value = GetData(0);
  if (!value) {
    text = u"---";
    MarkTextChanged();
    modified = false;
    return;
  }
  switch (value->GetKind()) {
    case DataKindInt32:
      text = editType == kTypeByteSize ? String::FromByteSize(value->GetInt32())
                                       : FormatNumber(value->GetInt32(), true);
      valueClass = 1;
      break;
    case DataKindInt64:
      text = FormatNumber(static_cast<double>(value->GetInt64()), true);
      valueClass = 1;
      break;
    case DataKindFloat32:
      text = FormatNumber(value->GetFloat32(), false);
      valueClass = 2;
      break;
    case DataKindFloat64:
      text = FormatNumber(value->GetFloat64(), false);
      valueClass = 2;
      break;
    case DataKindVector:
      if (GetComponent() >= 0 && GetComponent() <= 2) text = FormatNumber(ComponentOf(VectorOf(*value), GetComponent()), false);
      valueClass = 2;
      break;
    case DataKindString: {
      const String* stored = value->GetString();
      text = stored ? *stored : String();
      valueClass = 0;
      break;
    }
    // hasValue stays false for other kinds, which keeps StartEditing from opening the field.
    default:
      modified = false;
      return;
  }
  hasValue = true;
  MarkTextChanged();
  modified = false;
}

// Text that does not parse is dropped: nothing is written, modified is cleared, and the next idle
// paint loads the bound value again. An untouched text still sends NotifyChange, but without
// NotifyValue and without a write.
void ControlEdit::Commit() {
  if (!modified) {
    NotifyChange();
    return;
  }
  Data* value = GetData(0);
  if (!value) return;
  switch (value->GetKind()) {
    case DataKindInt32:
    case DataKindInt64:
    case DataKindFloat32:
    case DataKindFloat64:
    case DataKindVector: {
      double parsed = 0.0;
      // Parsed with decimals even for integer kinds, so a pasted 2.6 reaches the rounding in
      // SetNumericValue and is stored as 3.
      if (ParseNumber(text, false, parsed)) SetNumericValue(parsed, true);
      break;
    }
    case DataKindString:
      NotifyValue();
      // Fetched again because NotifyValue may have replaced the bound data.
      if (Data* still = GetData(0)) still->SetString(text);
      NotifyChange();
      break;
    default:
      break;
  }
  modified = false;
}

// The common path for numeric writes: announce, limit, store in the value's own kind, set the key,
// notify. Pass beginChange as false for the later writes of a drag, so that they join the undo
// step already begun.
void ControlEdit::SetNumericValue(double x, bool beginChange) {
  if (!GetData(0)) return;
  if (beginChange) NotifyValue();
  // The snapshot may have replaced what the control is bound to.
  Data* value = GetData(0);
  if (!value) return;
  x = Clamp(x);
  switch (value->GetKind()) {
    case DataKindInt32:
      value->Clear();
      value->SetInt32(RoundSaturated<std::int32_t>(x));
      KeyAtCurrentFrame(*value);
      break;
    case DataKindInt64:
      value->Clear();
      value->SetInt64(RoundSaturated<std::int64_t>(x));
      KeyAtCurrentFrame(*value);
      break;
    case DataKindFloat32:
      value->SetFloat32(ToFloatSaturated(x));
      KeyAtCurrentFrame(*value);
      break;
    case DataKindFloat64:
      value->SetFloat64(x);
      KeyAtCurrentFrame(*value);
      break;
    case DataKindVector: {
      // The whole vector is read and written back so that the other two components keep their
      // values; the key covers just the edited one.
      Vector vector = VectorOf(*value);
      if (double* component = ComponentOf(vector, GetComponent())) *component = x;
      value->SetVector(vector);
      KeyComponentAtCurrentFrame(*value, GetComponent());
      break;
    }
    default:
      break;
  }
  NotifyChange();
}

double ControlEdit::Clamp(double x) const {
  // Must come first, since NaN fails both comparisons below and would pass through unchanged.
  if (std::isnan(x)) x = 0.0;
  // A descriptor without a range leaves the value free rather than pinning it to 0.
  if (const AttributeDescriptor* descriptor = GetDescriptor()) {
    if (descriptor->Find(AttributeDescriptor::kKeyMinimum) && x < descriptor->GetMinimum()) x = descriptor->GetMinimum();
    // Tested after the minimum, so the maximum wins if the two ever cross.
    if (descriptor->Find(AttributeDescriptor::kKeyMaximum) && x > descriptor->GetMaximum()) x = descriptor->GetMaximum();
  }
  return x;
}

// Reads the bound value and not the text, so digits typed but not yet committed do not count.
double ControlEdit::GetCurrentNumber() const {
  const Data* value = GetData(0);
  if (!value) return 0.0;
  switch (value->GetKind()) {
    case DataKindInt32:
      return value->GetInt32();
    case DataKindInt64:
      return static_cast<double>(value->GetInt64());
    case DataKindFloat32:
      return value->GetFloat32();
    case DataKindFloat64:
      return value->GetFloat64();
    case DataKindVector:
      return ComponentOf(VectorOf(*value), GetComponent());
    default:
      return 0.0;
  }
}

void ControlEdit::AddToValue(double delta, bool beginChange) {
  const Data* value = GetData(0);
  if (!value || !std::isfinite(delta)) return;
  switch (value->GetKind()) {
    case DataKindInt32:
    case DataKindInt64: {
      // Whole steps are applied and the rest is kept for the next mouse move. Two moves of 0.7 add
      // 0 and keep 0.7, then make 1.4, which adds 1 and keeps 0.4. Truncation works the same way
      // downward.
      const double whole = std::trunc(delta);
      dragRemainder = delta - whole;
      SetNumericValue(GetCurrentNumber() + whole, beginChange);
      break;
    }
    case DataKindFloat32:
    case DataKindFloat64:
    case DataKindVector:
      SetNumericValue(GetCurrentNumber() + delta, beginChange);
      break;
    default:
      break;
  }
}

// The direction comes from spinState, so it must be set before the call; in the idle, reset and
// dragging states nothing is added.
void ControlEdit::Step() {
  const AttributeDescriptor* descriptor = GetDescriptor();
  double step = descriptor ? descriptor->GetWheelStep() : 1.0;
  if (fastStep) step *= GetWindowServices().GetDragSensitivity();
  if (spinState == kSpinUp) AddToValue(step, true);
  if (spinState == kSpinDown) AddToValue(-step, true);
}

// Undoable like any edit, as NotifyValue comes before the write. A default of another kind counts
// as 0 and is then limited to the range. For a vector just the component shown here is reset.
void ControlEdit::ResetToDefault() {
  const AttributeDescriptor* descriptor = GetDescriptor();
  if (!GetData(0) || !descriptor) return;
  NotifyValue();
  Data* value = GetData(0);
  // The default belongs to this method, so each way out from here deletes it.
  Data* defaultValue = descriptor->GetDefault();
  if (!value || !defaultValue) {
    delete defaultValue;
    return;
  }
  const std::int32_t kind = value->GetKind();
  const bool sameKind = defaultValue->GetKind() == kind;
  switch (kind) {
    case DataKindInt32:
      value->SetInt32(RoundSaturated<std::int32_t>(Clamp(sameKind ? defaultValue->GetInt32() : 0)));
      break;
    case DataKindInt64:
      value->SetInt64(RoundSaturated<std::int64_t>(Clamp(sameKind ? static_cast<double>(defaultValue->GetInt64()) : 0)));
      break;
    case DataKindFloat32:
      value->SetFloat32(ToFloatSaturated(Clamp(sameKind ? defaultValue->GetFloat32() : 0.0f)));
      break;
    case DataKindFloat64:
      value->SetFloat64(Clamp(sameKind ? defaultValue->GetFloat64() : 0.0));
      break;
    case DataKindVector: {
      Vector vector = VectorOf(*value);
      if (double* component = ComponentOf(vector, GetComponent())) {
        *component = Clamp(ComponentOf(VectorOf(*defaultValue), GetComponent()));
      }
      value->SetVector(vector);
      break;
    }
    default:
      break;
  }
  delete defaultValue;
  if (kind == DataKindVector) {
    KeyComponentAtCurrentFrame(*value, GetComponent());
  } else if (kind >= DataKindInt32 && kind <= DataKindFloat64) {
    // The range test relies on the numeric kinds lying between DataKindInt32 and DataKindFloat64.
    KeyAtCurrentFrame(*value);
  }
  NotifyChange();
}

// Mouse points come relative to the control, while the rectangles from Layout are in window
// coordinates.
PointInt ControlEdit::ToWindow(const PointInt& point) const { return PointInt{point.x + GetX(), point.y + GetY()}; }

void ControlEdit::Layout() {
  const RectInt rect = GetRect();
  // One or two pixels more than the button itself, which leaves a gap. From 0 to 100 with a spin
  // button, the box ends at 82, the text spans 4 to 79 and the button starts at 83; a browse
  // button starts at 78 after a box that ends at 76.
  std::int32_t buttonArea = 0;
  if (buttonKind == kButtonSpin) buttonArea = 18;
  if (buttonKind >= kButtonOpenFile && buttonKind <= kButtonFont) buttonArea = 24;
  boxRect = Inset(rect, 0, 0, buttonArea, 0);
  textRect = Inset(boxRect, 4, 2, 3, 2);
  if (editing) textRect.left -= scrollX;
  spinRect = RectInt{rect.right - kSpinWidth, rect.top, rect.right, rect.bottom};
  // With an odd height the halves share a row: at 17, half is 8, so up covers rows 0 to 8 and down
  // 8 to 16. PressSpin tests up first, so the shared row counts as up.
  const std::int32_t half = (spinRect.bottom - spinRect.top) / 2;
  spinUpRect = Inset(spinRect, 0, 0, 0, half);
  spinDownRect = Inset(spinRect, 0, half, 0, 0);
  browseRect = RectInt{rect.right - kBrowseWidth, rect.top, rect.right, rect.bottom};
}

void ControlEdit::StartEditing(const PointInt& windowPoint) {
  // hasValue comes from the last LoadText, so a field that is unbound or of an unsupported kind
  // cannot be opened.
  if (GetReadOnly() || !hasValue) return;
  charXDirty = true;
  editing = true;
  caretHidden = false;
  SetCapture();
  AddTimer(caretTimer, WindowTimer::kRepeating, kCaretPeriod, nullptr);
  // Runs after editing is set, so that textRect includes the scroll when the click is turned into
  // a character position.
  Layout();
  // A set anchor makes the following mouse moves select text; the button release sets it back to
  // -1.
  caret = anchor = HitTestCharacter(windowPoint.x);
  ClearSelection();
  Redraw();
}

void ControlEdit::PressSpin(const PointInt& windowPoint) {
  // Drops the fraction left by an earlier drag, which would otherwise leak into this one.
  dragRemainder = 0.0;
  dragLast = windowPoint;
  spinPressed = true;
  if (Inside(spinUpRect, windowPoint)) {
    spinState = kSpinUp;
    spinPressedRect = spinUpRect;
  } else {
    spinState = kSpinDown;
    spinPressedRect = spinDownRect;
  }
  // The press itself counts as the first step and opens the undo step that a drag later continues.
  // The timer then waits kSpinFirstPeriod before it repeats.
  Step();
  TakeFocus();
  SetCapture();
  AddTimer(spinTimer, WindowTimer::kRepeating, kSpinFirstPeriod, nullptr);
  spinRepeatFirst = true;
}

void ControlEdit::PressButtons(const PointInt& windowPoint) {
  if (buttonKind == kButtonSpin && Inside(spinRect, windowPoint)) {
    PressSpin(windowPoint);
  } else if (buttonKind >= kButtonOpenFile && buttonKind <= kButtonFont && Inside(browseRect, windowPoint)) {
    browsePressed = browseHot = true;
    TakeFocus();
    SetCapture();
  }
}

void ControlEdit::OnMouseLButtonDown(std::int32_t, const PointInt& point) {
  const PointInt at = ToWindow(point);
  Layout();
  pressedHere = true;
  TakeFocus();
  if (IsEnabled(false)) {
    if (GetInner() && GetWindow() && GetWindow()->GetFocusControl() != this) NotifySelected(true);
    if (!Inside(boxRect, at)) {
      // Leaving the box ends the edit and commits it first, so a spin button steps from the number
      // just typed.
      if (editing) OnKillFocus(nullptr);
      PressButtons(at);
    } else if (IsThirdClick(at)) {
      SelectAll();
    } else {
      StartEditing(at);
    }
  }
  selectedAllByDouble = false;
  Redraw();
}

bool ControlEdit::IsThirdClick(const PointInt& windowPoint) const {
  if (!selectedAllByDouble || !editing) return false;
  // The unsigned difference stays right when the message clock wraps: from 0xFFFFFFF0 to 0x10 it
  // is 32 milliseconds.
  const std::uint32_t since = static_cast<std::uint32_t>(GetMessageTime()) - selectAllTime;
  return since <= GetDoubleClickTime() &&
         std::abs(windowPoint.x - selectAllPoint.x) <= GetSystemMetrics(SM_CXDOUBLECLK) / 2 &&
         std::abs(windowPoint.y - selectAllPoint.y) <= GetSystemMetrics(SM_CYDOUBLECLK) / 2;
}

// Does not redraw; callers do. The anchor is dropped so that a mouse move cannot shrink the
// selection.
void ControlEdit::SelectAll() {
  selStart = 0;
  selEnd = caret = text.GetLength();
  anchor = -1;
  caretHidden = false;
}

void ControlEdit::OnMouseMButtonDown(std::int32_t flags, const PointInt& point) {
  // Set before the press is handled, because PressSpin steps at once and that first step should be
  // fast too. If no spin began, the flag is taken back.
  fastStep = true;
  OnMouseLButtonDown(flags, point);
  if (spinState == kSpinIdle) fastStep = false;
}

void ControlEdit::ReleaseSpin(bool rightButton) {
  if (spinState == kSpinIdle) return;
  // The reset happens on release and only with the pointer still over the buttons, so moving away
  // cancels it.
  if (rightButton && spinState == kSpinReset && resetInside) ResetToDefault();
  KillTimer(spinTimer);
  spinState = kSpinIdle;
  spinPressed = fastStep = false;
  ReleaseCapture();
  if (Window* owner = GetWindow()) owner->SetCursorId(kCursorDefault);
}

void ControlEdit::ReleaseBrowse(const PointInt& windowPoint) {
  // State and capture are let go before a dialog opens, since the dialog needs the mouse and may
  // stay open for long.
  browsePressed = browseHot = false;
  ReleaseCapture();
  if (!Inside(browseRect, windowPoint)) {
    Redraw();
    return;
  }
  const WindowServices& services = GetWindowServices();
  if (buttonKind == kButtonOpenFile || buttonKind == kButtonSaveFile) {
    const String chosen = services.ShowFileDialog(buttonKind == kButtonOpenFile ? 1 : 2, browsePath,
                                                  GetBrowseFilter(), u".*");
    if (!chosen.IsEmpty()) {
      text = chosen;
      MarkTextChanged();
      // Without this flag Commit would notify but not write the chosen path.
      modified = true;
      Commit();
    }
  } else {
    // The dialog works on a copy, so cancelling leaves the text as it was.
    String choice = text;
    const bool chosen =
        buttonKind == kButtonFolder ? WindowFolderSelect::SelectFolder(choice) : WindowFontSelect::SelectFont(choice);
    if (!chosen) {
      if (buttonKind == kButtonFolder) Redraw();
      return;
    }
    text = choice;
    MarkTextChanged();
    modified = true;
    Commit();
  }
  Redraw();
}

void ControlEdit::OnMouseLButtonUp(std::int32_t, const PointInt& point) {
  const PointInt at = ToWindow(point);
  if (!GetReadOnly() && hasValue && editing) {
    ReleaseCapture();
    // Ends selecting by mouse; the edit itself goes on until the focus is lost.
    anchor = -1;
  }
  if (browsePressed) {
    ReleaseBrowse(at);
    return;
  }
  ReleaseSpin(false);
}

void ControlEdit::OnMouseMButtonUp(std::int32_t flags, const PointInt& point) { OnMouseLButtonUp(flags, point); }

// Windows sends the second press of a double click here instead of as a button-down, so the spin
// buttons are handled as well; otherwise quick clicking would lose every other step.
void ControlEdit::OnMouseLButtonDouble(std::int32_t, const PointInt& point) {
  const PointInt at = ToWindow(point);
  Layout();
  TakeFocus();
  if (!IsEnabled(false)) return;
  if (GetInner()) {
    if (Inside(boxRect, at)) StartEditing(at);
  } else if (Inside(boxRect, at) && editing) {
    SelectAll();
    // Remembered together with the time and place for IsThirdClick.
    selectedAllByDouble = true;
    selectAllTime = static_cast<std::uint32_t>(GetMessageTime());
    selectAllPoint = at;
  } else if (buttonKind == kButtonSpin && Inside(spinRect, at)) {
    PressSpin(at);
  }
  Redraw();
}

void ControlEdit::OnMouseRButtonDown(std::int32_t, const PointInt& point) {
  const PointInt at = ToWindow(point);
  Layout();
  pressedHere = true;
  TakeFocus();
  if (IsEnabled(false) && GetInner()) NotifySelected(true);
  if (buttonKind == kButtonSpin && Inside(spinRect, at) && spinState == kSpinIdle) {
    // Arms the reset without changing the value; ReleaseSpin decides when the button comes up.
    spinState = kSpinReset;
    resetInside = true;
    spinPressed = true;
    spinPressedRect = spinRect;
    SetCapture();
  }
}

void ControlEdit::OnMouseRButtonUp(std::int32_t, const PointInt& point) {
  const PointInt at = ToWindow(point);
  const bool onSpin = buttonKind == kButtonSpin && Inside(spinRect, at);
  const PointInt screen{GetScreenX() + point.x, GetScreenY() + point.y};
  // A field being edited shows its own cut, copy and paste menu, while an idle one passes the
  // request on. On the spin buttons of an idle field no menu appears, because the release there
  // may be a reset.
  if (pressedHere && IsEnabled(false) && !onSpin) {
    if (editing) {
      ShowContextMenu(screen);
    } else {
      NotifyContextMenu(screen);
    }
  } else if (editing) {
    ShowContextMenu(screen);
  }
  pressedHere = false;
  ReleaseSpin(true);
  Redraw();
}

void ControlEdit::OnMouseMove(std::int32_t, const PointInt& point) {
  PointInt at = ToWindow(point);
  if (anchor != -1) {
    const std::int32_t c = HitTestCharacter(at.x);
    const std::int32_t oldStart = selStart;
    const std::int32_t oldEnd = selEnd;
    // Keeps selStart below selEnd whichever way the mouse moves, as the cutting and painting code
    // relies on that order.
    if (c == anchor) {
      ClearSelection();
    } else if (c < anchor) {
      selStart = c;
      selEnd = anchor;
    } else {
      selStart = anchor;
      selEnd = c;
    }
    if (oldStart != selStart || oldEnd != selEnd) {
      caret = c;
      Redraw();
    }
  }
  if (browsePressed) {
    const bool hot = Inside(browseRect, at);
    if (hot != browseHot) {
      browseHot = hot;
      Redraw();
    }
  }
  // Leaving the pressed arrow upward or downward turns the held button into a drag. The repeat
  // timer stops, so that timed steps and the drag do not add up.
  if (spinPressed && (spinState == kSpinUp || spinState == kSpinDown) &&
      (at.y < spinPressedRect.top || at.y >= spinPressedRect.bottom)) {
    if (Window* owner = GetWindow()) owner->SetCursorId(kCursorResizeVertical);
    KillTimer(spinTimer);
    spinState = kSpinDragging;
  }
  if (spinState == kSpinDragging && GetDescriptor()) {
    // Upward is positive, and each pixel counts for two drag steps. With a step of 0.25, three
    // pixels up give 1.5; an integer takes 1 and carries 0.5 to the next move.
    double delta = GetDescriptor()->GetDragStep() * (dragLast.y - at.y) * 2.0 + dragRemainder;
    if (fastStep) delta *= GetWindowServices().GetDragSensitivity();
    dragLast = at;
    const std::int32_t screenY = GetScreenY() + point.y;
    const std::int32_t screenHeight = GetSystemMetrics(SM_CYSCREEN);
    std::int32_t shift = 0;
    // The pointer jumps to the other end so that a drag has no limit. On a screen 1080 high, y = 2
    // moves to 1072, and y = 1077 moves to 8.
    if (screenY <= kWrapNear) shift = screenHeight - kWrapInset - screenY;
    if (screenY >= screenHeight - 1 - kWrapNear) shift = kWrapInset - screenY;
    if (shift != 0) {
      SetCursorPos(PointInt{GetScreenX() + point.x, screenY + shift});
      // Shifted by the same distance, or the jump itself would count as a huge drag.
      dragLast.y += shift;
    }
    // No new snapshot: the step taken on the press has already sent NotifyValue.
    AddToValue(delta, false);
    Redraw();
  }
  if (spinState == kSpinReset) {
    const bool inside = Inside(spinRect, at);
    if (inside != resetInside) {
      resetInside = inside;
      Redraw();
    }
  }
}

void ControlEdit::UpdateCursor(std::int32_t, const PointInt& point) {
  // During a spin press or drag the cursor belongs to that gesture.
  if (spinState != kSpinIdle) return;
  Window* owner = GetWindow();
  if (!owner) return;
  Layout();
  const bool overText = IsEnabled(false) && Inside(textRect, ToWindow(point));
  owner->SetCursorId(overText ? kCursorIBeam : kCursorDefault);
}

void ControlEdit::OnKillFocus(Control*) {
  if (menuOpen) return;
  // Cleared before Commit, so that a repaint it causes takes the idle path and loads the stored
  // value.
  editing = false;
  if (Window* owner = GetWindow()) owner->SetCursorId(kCursorDefault);
  KillTimer(caretTimer);
  Commit();
  ReleasePreviousFocus();
}

// Starts from the text and not from the bound value, so digits typed but not committed count.
// LoadText then shows the result as stored, after range and rounding, and clears modified.
void ControlEdit::ArrowStep(bool up) {
  const AttributeDescriptor* descriptor = GetDescriptor();
  if (descriptor && (valueClass == 1 || valueClass == 2)) {
    double parsed = 0.0;
    if (ParseNumber(text, valueClass == 1, parsed)) {
      const double step = descriptor->GetDragStep();
      // Each step is its own undo step, recorded before it writes.
      SetNumericValue(up ? parsed + step : parsed - step, true);
      LoadText();
      if (caret > text.GetLength()) caret = text.GetLength();
    }
  }
  RestartCaret();
  NotifyTextChanged();
}

bool ControlEdit::OnKeyDown(std::int32_t keyCode, std::int32_t character, bool) {
  // While editing, the key-down handler reports keys as handled, even those it ignores, so they do
  // not reach other handlers as shortcuts.
  if (!editing) return false;
  if (ControlKeyDown()) {
    if (keyCode == kKeyX) CopySelection(true);
    if (keyCode == kKeyC) CopySelection(false);
    if (keyCode == kKeyV) Paste();
    if (keyCode == kKeyA) {
      SelectAll();
      Redraw();
    }
    return true;
  }
  if (character >= 0x20) {
    const auto c = static_cast<char16_t>(character);
    if (valueClass == 1 || valueClass == 2) {
      // Filters typing only. Pasted text skips this test and is judged by ParseNumber in Commit.
      const bool accepted = c == u'-' || (c >= u'0' && c <= u'9') || (c == u'.' && valueClass == 2) ||
                            (c == u':' && editType == kTypeTime);
      if (!accepted) return true;
    }
    const char16_t one[2] = {c, 0};
    InsertText(String(one));
    Redraw();
    return true;
  }
  switch (keyCode) {
    case kKeyReturn:
      // Writes nothing itself: giving up the focus leads to OnKillFocus, which commits.
      ClearFocus();
      break;
    case kKeyBackspace:
      TakeText(true, true);
      break;
    case kKeyDelete:
      TakeText(true, false);
      break;
    case kKeyEnd:
    case kKeyHome:
    case kKeyLeft:
    case kKeyRight:
      // These keys drop the selection and move the caret from where it stood, not from an end of
      // the selection.
      ClearSelection();
      if (keyCode == kKeyEnd) caret = text.GetLength();
      if (keyCode == kKeyHome) caret = 0;
      if (keyCode == kKeyLeft && caret > 0) --caret;
      if (keyCode == kKeyRight && caret < text.GetLength()) ++caret;
      RestartCaret();
      break;
    case kKeyUp:
    case kKeyDown:
      ArrowStep(keyCode == kKeyUp);
      break;
    default:
      return true;
  }
  Redraw();
  return true;
}

bool ControlEdit::OnKeyUp(std::int32_t, bool, std::int32_t) { return editing; }

void ControlEdit::OnTimer(WindowTimer& timer, std::int32_t) {
  // The host hands a copy of its record: the id tells the timers apart.
  if (timer.timerId == WindowTimer::kNotRunning) return;
  if (timer.timerId == caretTimer.timerId) {
    caretHidden = !caretHidden;
    Redraw();
  } else if (timer.timerId == spinTimer.timerId) {
    Step();
    // The first tick came after the longer wait; from now on the steps follow at the repeat
    // period.
    if (spinRepeatFirst) {
      SetTimer(spinTimer, WindowTimer::kRepeating, kSpinRepeatPeriod);
      spinRepeatFirst = false;
    }
    Redraw();
  }
}

void ControlEdit::Paint(DrawContext& context) {
  MeasureCharacters(context);
  const bool wasEditing = editing;
  // Switched off for a moment so that Layout leaves the scroll out. ScrollToCaret needs the plain
  // width, and the new scroll is applied just below.
  editing = false;
  Layout();
  editing = wasEditing;
  const std::uint32_t background = GetReadOnly() ? context.GetSchemeColorRef(0x1100) : GetKeyStateColor();
  const String suffix = editType == kTypeAngle ? String(u" ") + String::FromDegreeSign() : String();
  context.SetFont(kFontEdit);
  if (editing) {
    paintedIdle = false;
    ScrollToCaret();
    if (!GetCellStyle()) context.FillRectangle(boxRect, background);
    textRect.left -= scrollX;
    const std::uint32_t normal = context.GetSchemeColorRef(0x1620);
    context.SetBackgroundColor(background);
    context.SetTextColor(normal);
    // A selection is drawn in three parts, before, inside and after, each placed by the measured
    // widths. The suffix goes with the last part, as it is not part of the text.
    if (selStart < 0) {
      context.DrawText(textRect, kTextLeftCentred, text + suffix);
    } else {
      context.DrawText(textRect, kTextLeftCentred, text.Mid(0, selStart));
      RectInt selected{textRect.left + GetCharacterX(selStart), textRect.top, textRect.left + GetCharacterX(selEnd),
                       textRect.bottom};
      const std::uint32_t selectedFill = context.GetSchemeColorRef(0x1640);
      context.FillRectangle(selected, selectedFill);
      context.SetBackgroundColor(selectedFill);
      context.SetTextColor(context.GetSchemeColorRef(0x1650));
      context.DrawText(selected, kTextLeftCentred, text.Mid(selStart, selEnd - selStart));
      context.SetBackgroundColor(background);
      context.SetTextColor(normal);
      RectInt after = textRect;
      after.left += GetCharacterX(selEnd);
      context.DrawText(after, kTextLeftCentred, text.Mid(selEnd, text.GetLength() - selEnd) + suffix);
    }
    if (!caretHidden) {
      const std::int32_t x = textRect.left + GetCharacterX(caret) - 1;
      context.FillRectangle(RectInt{x, textRect.top, x + 2, textRect.bottom}, normal);
    }
  } else {
    LoadText();
    // LoadText marks the positions as stale, so they are measured again before a click can use
    // them.
    MeasureCharacters(context);
    paintedIdle = true;
    // Refresh compares against these to find out whether a redraw would change anything.
    paintedText = text;
    paintedEnabled = IsEnabled(false);
    paintedKeyState = GetKeyState();
    std::uint32_t textColor = context.GetSchemeColorRef(paintedEnabled ? 0x1620 : 0x1630);
    std::uint32_t fill = paintedEnabled ? background : context.GetSchemeColorRef(0x1100);
    if (!GetCellStyle()) context.FillRectangle(boxRect, fill);
    context.SetBackgroundColor(fill);
    context.SetTextColor(textColor);
    context.DrawText(textRect, kTextLeftCentred, text + suffix);
  }
  DrawFrame(context, boxRect, GetFrameStyle(), false, false);
  if (buttonKind == kButtonSpin) DrawSpinButtons(context);
  if (buttonKind >= kButtonOpenFile && buttonKind <= kButtonFont) DrawBrowseButton(context);
}

// Returns whether a redraw was requested. An idle field that would look the same is skipped, which
// saves painting when many fields are refreshed; during an edit, or before the first idle paint,
// it redraws without comparing.
bool ControlEdit::Refresh() {
  if (editing || !paintedIdle) {
    Redraw();
    return true;
  }
  LoadText();
  if (text == paintedText && IsEnabled(false) == paintedEnabled && GetKeyState() == paintedKeyState) return false;
  Redraw();
  return true;
}

void ControlEdit::DrawSpinButtons(DrawContext& context) {
  const bool enabled = IsEnabled(false);
  // A drag or an armed reset shows both arrows pressed, a plain press just its own. Moving off the
  // buttons during a reset releases the look, which shows that letting go will do nothing.
  upPressedLook = enabled && (spinState == kSpinDragging || (spinState == kSpinReset && resetInside) ||
                              spinState == kSpinUp);
  downPressedLook = enabled && (spinState == kSpinDragging || (spinState == kSpinReset && resetInside) ||
                                spinState == kSpinDown);
  context.FillRectangle(spinRect, context.GetSchemeColorRef(0x1100));
  context.DrawBorder(spinUpRect, 0, upPressedLook ? 1 : 2);
  context.DrawBorder(spinDownRect, 0, downPressedLook ? 1 : 2);
  const std::uint32_t arrow = context.GetSchemeColorRef(enabled ? 0x1110 : 0x1120);
  context.DrawArrowUp(spinUpRect, arrow);
  context.DrawArrowDown(spinDownRect, arrow);
}

void ControlEdit::DrawBrowseButton(DrawContext& context) {
  const std::uint32_t face = context.GetSchemeColorRef(0x1100);
  context.FillRectangle(browseRect, face);
  // Looks pressed only while the pointer is over it, matching ReleaseBrowse, which ignores a
  // release elsewhere.
  context.DrawBorder(browseRect, 0, browsePressed && browseHot ? 1 : 2);
  context.SetBackgroundColor(face);
  context.SetTextColor(context.GetSchemeColorRef(IsEnabled(false) ? 0x1130 : 0x1140));
  context.DrawText(browseRect, kTextCentred, u"...");
}

}  // namespace QEL
