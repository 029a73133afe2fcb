/*
 * Supplies what the tool bars share: the gripper strip, the creation of the host window and the
 * filling of a control collection with buttons and separators. A derived bar builds its controls
 * first, then calls CreateHost and last FinishConstruction, which enters it in the list of open
 * windows that the destructor takes it out of. The orientation given to the constructor decides
 * the insets, the drag rectangle and the side the gripper is drawn on.
 */
#include "application/windows/WindowToolBar.h"

#include <new>

#include "application/Library.h"
#include "application/PreferencesGeneral.h"
#include "application/Shortcut.h"
#include "library/core/Profiler.h"
#include "library/core/ProgramServices.h"
#include "library/core/StringTable.h"
#include "library/data/DataContainer.h"
#include "library/gui/ControlButton.h"
#include "library/gui/ControlCollection.h"
#include "library/gui/ControlProgress.h"
#include "library/gui/DrawContext.h"
#include "library/gui/ManagerWindow.h"
#include "library/gui/WindowServices.h"

namespace QEL {

namespace {

constexpr std::int32_t kActiveGripperKey = 0x1300;
constexpr std::int32_t kInactiveGripperKey = 0x1330;
constexpr std::int32_t kDotFaceKey = 0x1100;
constexpr std::int32_t kDotLightKey = 0x1210;
constexpr std::int32_t kDotShadowKey = 0x1230;

}  // namespace

WindowToolBar::WindowToolBar(Frame* parentFrame, std::int32_t barOrientation)
    : Window(parentFrame), orientation(barOrientation) {
  hasTitleBar = false;
  hasMenuRow = false;
  hasWindowMenuBox = false;
  borderSides = 0;
  // Cleared before the controls are built, so that not even their focus control takes the
  // keyboard focus from the window that has it.
  SetFocusEnabled(false);
}

WindowToolBar::~WindowToolBar() { UnregisterOpenWindow(this); }

// Without a library, a General object or its attributes the answer is false, so a bar falls back
// to the large buttons.
bool WindowToolBar::IsSmallMode() {
  const Library* library = GetProgramLibrary();
  const DataContainer* general = library && library->general ? library->general->GetAttributes() : nullptr;
  return general && general->GetBool(PreferencesGeneral::kCompactToolBarsId);
}

// Kept apart from the constructor so that a derived bar can join the list after its controls and
// host have been made.
void WindowToolBar::FinishConstruction() { RegisterOpenWindow(this); }

// The result is also kept in hostCreated. The rectangle serves both cases, but only the floating
// window is given the title.
bool WindowToolBar::CreateHost(Frame* parentFrame, const RectInt& rect, std::int32_t context, bool withRegistry) {
  if (parentFrame) {
    hostCreated = CreateChild(parentFrame, rect, context, false, true);
  } else {
    hostCreated = CreateTopLevel(kPlaceOnCursor, title, rect, context, false, false);
  }
  // A bar that is to stay out of the window registry has its entry removed once the host exists.
  if (hostCreated && !withRegistry) {
    if (ManagerWindow* registry = GetWindowServices().GetWindowRegistry()) registry->RemoveWindowEntry(this);
  }
  return hostCreated;
}

// Left and top are the insets, while right and bottom are the whole width and height, not reduced
// by them. A horizontal bar of 300 by 34 gives 14, 1, 300, 34.
RectInt WindowToolBar::GetClientArea() const {
  const RectInt client = GetClientRect();
  return RectInt{GetLeftInset(), GetTopInset(), client.right - client.left, client.bottom - client.top};
}

void WindowToolBar::OnSize(std::int32_t width, std::int32_t height) {
  Window::OnSize(width, height);
  // The drag rectangle follows the gripper strip and has to be set again at each new size. A
  // horizontal bar 34 high gets 1, 1, 11, 33. A derived bar that wants another one must set it
  // after this method has run.
  dragRect = orientation == kHorizontal ? RectInt{1, 1, 11, height - 1} : RectInt{1, 1, width - 1, 11};
}

// Each pair takes 4 pixels, and half of what is left over moves the first one in. The offset
// counts from the frame's edge, hence the added 2. A length of 30 gives 7 pairs with 2 left over,
// so the first offset is 3. A length below 4 gives no pairs and the offset 0.
std::int32_t WindowToolBar::GetGripperDots(std::int32_t length, std::int32_t& firstOffset) {
  const std::int32_t pairs = length / 4;
  firstOffset = pairs < 1 ? 0 : (length - 4 * pairs) / 2 + 2;
  return pairs < 1 ? 0 : pairs;
}

void WindowToolBar::OnPaint(DrawContext& context, const RectInt& clientRect) {
  Window::OnPaint(context, clientRect);
  DrawGripper(context);
}

void WindowToolBar::DrawGripper(DrawContext& context) {
  const RectInt frame = GetClientRect();
  const bool horizontal = orientation == kHorizontal;
  const std::uint32_t strip = context.GetSchemeColorRef(hasFocus ? kActiveGripperKey : kInactiveGripperKey);
  if (horizontal) {
    context.FillRectangle(RectInt{frame.left + 1, frame.top + 1, frame.left + 10, frame.bottom - 1}, strip);
  } else {
    context.FillRectangle(RectInt{frame.left + 1, frame.top + 1, frame.right - 1, frame.top + 10}, strip);
  }
  // The strip leaves one pixel free at both ends, so a bar 34 high has a length of 32, which makes
  // 8 pairs starting at offset 2.
  const std::int32_t length = horizontal ? frame.bottom - frame.top - 2 : frame.right - frame.left - 2;
  std::int32_t first = 0;
  const std::int32_t pairs = GetGripperDots(length, first);
  if (pairs < 1) return;
  // The scope measures until the method returns, so a gripper too short for dots is not timed.
  ProfilerScope timing(kGripperCounter);
  const std::uint32_t face = context.GetSchemeColorRef(kDotFaceKey);
  const std::uint32_t light = context.GetSchemeColorRef(kDotLightKey);
  const std::uint32_t shadow = context.GetSchemeColorRef(kDotShadowKey);
  for (std::int32_t k = 0; k < pairs; ++k) {
    const std::int32_t along = first + 4 * k;
    // The two dots of a pair start at 2 and 6 and are 3 wide, which keeps both inside the strip
    // that runs from 1 to 10.
    for (const std::int32_t across : {2, 6}) {
      const RectInt dot = horizontal ? RectInt{frame.left + across, frame.top + along, frame.left + across + 3,
                                               frame.top + along + 3}
                                     : RectInt{frame.left + along, frame.top + across, frame.left + along + 3,
                                               frame.top + across + 3};
      context.FillRectangle(dot, face);
      context.DrawBorderSides(dot, 0xF0, light, shadow);
    }
  }
}

// The control is created one layer above its collection and is added to the window as well as to
// the collection. The item only carries the pointer and the offsets.
void WindowToolBar::AddItem(ControlCollection* collection, Control* control, std::int32_t width,
                            std::int32_t height, std::int32_t offsetX, std::int32_t offsetY) {
  control->Create(0, 0, width, height, collection->GetLayer() + 1);
  AddControl(control);
  auto* item = new (std::nothrow) CollectionItem;
  if (!item) return;
  item->control = control;
  item->offsetX = offsetX;
  item->offsetY = offsetY;
  collection->AddItem(item);
}

// The button's id is the command id, so a bar can hand the id of a pressed control straight to the
// command handler. The result is also null when the button can't be allocated.
ControlButton* WindowToolBar::AddCommandButton(ControlCollection* collection, std::int32_t commandId,
                                               const Sizes& sizes, MenuData* menu) {
  const Shortcut* record = FindShortcutByCommand(commandId);
  if (!record) return nullptr;
  auto* button = new (std::nothrow) ControlButton(this, menu);
  if (!button) return nullptr;
  const std::int32_t context = record->GetContext();
  button->Bind(nullptr, nullptr, commandId, -1, context);
  button->SetIconStyled(sizes.iconKind, record->GetIconId(), sizes.iconOffset, sizes.iconOffset);
  // Only a command with a key gets a tooltip here: its text followed by the key's name in
  // brackets. Without a string table the text part is empty.
  if (record->GetKeyCode() != 0) {
    StringTable* strings = Services().GetStringTable();
    const String tip = strings ? strings->GetTooltip(context, commandId) : String();
    button->SetToolTip(tip + u" (" + record->GetText() + u")");
  }
  AddItem(collection, button, sizes.button, sizes.button, 0, 0);
  return button;
}

void WindowToolBar::AddSeparator(ControlCollection* collection, const Sizes& sizes, bool spacer) {
  auto* separator = new (std::nothrow) ControlSeparator(this);
  if (!separator) return;
  // In a side-by-side collection the line stands upright and the item is narrow and as high as a
  // button, for example 6 by 30. In a stacked one the two sizes change places.
  const bool across = collection->GetOrientation() == ControlCollection::kSideBySide;
  // A spacer is a separator of neither direction, which draws no line.
  constexpr std::int32_t kNoLine = -1;
  separator->SetOrientation(spacer ? kNoLine : across ? ControlSeparator::kVertical : ControlSeparator::kHorizontal);
  AddItem(collection, separator, across ? sizes.separator : sizes.button, across ? sizes.button : sizes.separator,
          0, 0);
}

}  // namespace QEL
