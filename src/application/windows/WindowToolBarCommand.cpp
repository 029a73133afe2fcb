/*
 * Fills a horizontal tool bar with command buttons and with combos bound to attributes of the
 * current document. The constructor chooses the size set once, builds the controls, creates the
 * host and then registers the bar; a rebuild message repeats only the building. Presses and
 * questions about the look of a control go to the command handler by control id, while a changed
 * combo value comes back through ControlNotifyChange.
 */
#include "application/windows/WindowToolBarCommand.h"

#include <initializer_list>
#include <new>

#include "application/CommandHandler.h"
#include "application/DocumentScene.h"
#include "application/Library.h"
#include "library/core/Color.h"
#include "library/core/Messages.h"
#include "library/core/ProgramServices.h"
#include "library/data/AttributeTemplate.h"
#include "library/data/Data.h"
#include "library/data/DataContainer.h"
#include "library/data/DocumentInterface.h"
#include "library/gui/ControlCollection.h"
#include "library/gui/ControlCombo.h"
#include "library/gui/WindowServices.h"

namespace QEL {

namespace {

// In order: icon kind, button edge, icon offset and separator width. AddAttributeCombo recognises
// the large set by its icon offset of 3, so a change of that number also moves the combos.
constexpr WindowToolBar::Sizes kLarge{5, 30, 3, 6};
constexpr WindowToolBar::Sizes kSmall{4, 24, 2, 4};
constexpr std::int32_t kSeparator = -1;

}  // namespace

WindowToolBarCommand::WindowToolBarCommand(Frame* parentFrame)
    : WindowToolBar(parentFrame, kHorizontal), sizes(IsSmallMode() ? kSmall : kLarge) {
  title = u"Commands";
  // Both height limits are the same, which fixes the bar at 34 pixels with large buttons and 28
  // with small ones.
  SetSizeLimits(800, sizes.button + 4, -1, sizes.button + 4);
  Build();
  CreateHost(parentFrame, parentFrame ? RectInt{0, 0, 32, sizes.button + 2} : RectInt{0, 0, 1000, sizes.button + 4},
             kClassId, true);
  FinishConstruction();
}

void WindowToolBarCommand::Build() {
  RemoveControls(false);
  // A failed allocation leaves the member null instead of pointing at the removed collection, and
  // OnSize tests for that.
  collection = new (std::nothrow) ControlCollection(this);
  if (!collection) return;
  collection->Bind(nullptr, nullptr, kCollectionId, -1, kClassId);
  collection->Create(0, 0, 0, 0, 0);
  collection->SetFrameStyle(Control::kFrameNone);
  AddControl(collection);
  // Adds the ids in the order given. A command without a shortcut record makes no button and
  // leaves no gap.
  auto buttons = [this](std::initializer_list<std::int32_t> ids) {
    for (const std::int32_t id : ids) {
      if (id == kSeparator) {
        AddSeparator(collection, sizes, false);
      } else {
        AddCommandButton(collection, id, sizes, nullptr);
      }
    }
  };
  buttons({0x4100, kSeparator, 0x2800, 0x2801, 0x2802, 0x2803, kSeparator, 0x2810, 0x2830, kSeparator, 0x1140,
           0x1141, 0x1142, 0x1143, 0x1144, 0x1145, kSeparator});
  AddAttributeCombo(0x2900, 0x30, 0x1E00, 0x1E10);
  AddAttributeCombo(0x2901, 0x30, 0x1E20, 0x1E30);
  AddAttributeCombo(0x2902, 0x30, 0x1E40, 0x1E50);
  AddSeparator(collection, sizes, false);
  AddAttributeCombo(kLayoutComboId, 0x10, 0x1E60, 0x1E70);
  buttons({kSeparator, 0x1100, 0x1101, kSeparator, 0x1605, kSeparator, 0x1700, 0x1701});
  SetFocusControl(collection);
  InitControls();
}

// The combo is bound to the document's present value and to the attribute's descriptor, and either
// may be null. The value is looked up when the combo is built, so a rebuild binds it to the
// document that is current by then.
void WindowToolBarCommand::AddAttributeCombo(std::int32_t comboId, std::int32_t stringClass,
                                             std::int32_t backgroundKey, std::int32_t textKey) {
  // Which document attribute each combo writes.
  std::int32_t attributeId = 0;
  switch (comboId) {
    case 0x2900:
      attributeId = 0x1580;
      break;
    case 0x2901:
      attributeId = 0x1590;
      break;
    case 0x2902:
      attributeId = 0x15A0;
      break;
    // Every id without a case of its own ends here, so another combo needs its own case or it
    // would share the layout attribute.
    default:
      attributeId = 0x1980;
      break;
  }
  Document* document = Services().GetCurrentDocument();
  DataContainer* attributes = document ? document->GetAttributes() : nullptr;
  Data* value = attributes ? attributes->Find(attributeId) : nullptr;
  // A stored value of the null kind is treated like a missing one.
  if (value && value->GetKind() == DataKindNull) value = nullptr;
  const AttributeTemplate* documentTemplate = DocumentScene::GetAttributeTemplate();
  auto* descriptor =
      const_cast<AttributeDescriptor*>(documentTemplate ? documentTemplate->FindDescriptor(attributeId) : nullptr);
  auto* combo = new (std::nothrow) ControlCombo(this);
  if (!combo) return;
  combo->Bind(descriptor, value, comboId, -1, stringClass);
  const WindowServices& services = GetWindowServices();
  Color background{0.0, 0.0, 0.0, 1.0};
  Color text{0.0, 0.0, 0.0, 1.0};
  // The colours are set as a pair: if either key is not found, the combo keeps its own. The alpha
  // is forced to 1 so that both are opaque.
  if (services.GetSchemeColorValue(backgroundKey, background) && services.GetSchemeColorValue(textKey, text)) {
    background.alpha = 1.0;
    text.alpha = 1.0;
    combo->SetColors(background, text);
  }
  combo->SetButtonWidth(20);
  combo->SetShowIcons(true);
  // A new layout rebuilds the frame and its bars, this combo with them.
  combo->SetClassOption(comboId == kLayoutComboId);
  // A combo is moved down by 2 pixels among large buttons and not at all among small ones.
  AddItem(collection, combo, kComboWidth, sizes.button, 0, sizes.iconOffset == 3 ? 2 : 0);
}

void WindowToolBarCommand::OnMessage(std::int32_t id, std::int64_t parameter) {
  WindowToolBar::OnMessage(id, parameter);
  switch (id) {
    case MESSAGE_UI_REBUILD:
    case MESSAGE_UI_TOOLBAR_COMMAND_REBUILD:
      // Build creates the collection with an empty rectangle, so the layout has to follow it. The
      // size set is not read again here.
      Build();
      Relayout();
      Redraw(u"WindowToolBarCommand::MessageHandler", 16);
      break;
    case MESSAGE_UI_UPDATE:
    case MESSAGE_UI_TOOLBAR_COMMAND_UPDATE:
      Redraw(u"WindowToolBarCommand::MessageHandler", 16);
      break;
    default:
      break;
  }
}

bool WindowToolBarCommand::IsControlEnabled(Control* control) {
  // Without a control the answer is enabled here and unchecked below.
  return !control || CommandHandler::IsCommandEnabled(control->GetId(), true);
}

bool WindowToolBarCommand::IsControlChecked(Control* control) {
  return control && CommandHandler::IsCommandChecked(control->GetId(), false);
}

void WindowToolBarCommand::ControlNotifyCommand(Control* control, std::int32_t) {
  if (control) CommandHandler::ExecuteCommand(control->GetId());
}

void WindowToolBarCommand::ControlNotifyChange(Control* control) {
  if (control && control->GetId() == kLayoutComboId) {
    // The update may replace this bar and the combo that called, so nothing of either is touched
    // afterwards.
    if (Library* library = GetProgramLibrary()) library->UpdateMainFrameLayout();
    return;
  }
  Redraw(u"WindowToolBarCommand::ControlNotifyChange", 32);
}

void WindowToolBarCommand::OnSize(std::int32_t width, std::int32_t height) {
  // The insets are taken off both extents: at 1000 by 34 the call gets 14, 1, 986, 33.
  if (collection) collection->SetRect(GetLeftInset(), GetTopInset(), width - GetLeftInset(), height - GetTopInset());
  WindowToolBar::OnSize(width, height);
}

}  // namespace QEL
