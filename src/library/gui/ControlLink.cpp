/*
 * Shows the target of a link value as a field, lets the user pick another from a drop-down list or
 * by dropping an object, and creates new textures from a menu. Picking, dropping and creating all
 * end in SetTargetId, which changes the link and sends the notifications around it. Paint stores
 * the field and button rectangles that the mouse handlers later test clicks against. The list and
 * the menu are separate windows that call back through OnSelect and OnMenuCommand; while the menu
 * is open, mouse events are passed on to it. Creating an object may end with this control deleted,
 * so that path touches no member after its last messages.
 */
#include "library/gui/ControlLink.h"

#include <new>

#include "library/core/Messages.h"
#include "library/core/ProgramServices.h"
#include "library/data/BaseClass.h"
#include "library/data/ClassLibrary.h"
#include "library/data/ClassRegistry.h"
#include "library/data/Data.h"
#include "library/data/DataContainer.h"
#include "library/data/DocumentInterface.h"
#include "library/data/HistoryCommand.h"
#include "library/data/Link.h"
#include "library/data/ManagerHistory.h"
#include "library/gui/DragSource.h"
#include "library/gui/DrawContext.h"
#include "library/gui/Window.h"
#include "library/gui/WindowMenu.h"
#include "library/gui/WindowServices.h"

namespace QEL {

namespace {

// Shared by two menu commands: one fills the new object from a chosen file, the other leaves it as
// created.
constexpr std::int32_t kBitmapTextureClass = 0x2010;
// Where a bitmap texture keeps the path of its image.

struct CreateCommand {
  std::int32_t command;
  std::int32_t classId;
};

// In menu order; a zero command is a separator and a zero class makes nothing.
constexpr CreateCommand kTextureCommands[] = {
    {ControlLink::kCommandFromFile, kBitmapTextureClass},
    {0, 0},
    {0x7000, kBitmapTextureClass},
    {0x7001, 0x2060},
    {0x7004, 0},
    {0x7005, 0x2040},
    {0x7007, 0x2020},
    {0x7008, 0x2030},
    {0, 0},
    {0x7020, 0x2200},
    {0x7021, 0x2220},
    {0x7022, 0x2210},
};

// Labels and patterns alternate between single bars, and a double bar ends the list.
const char16_t kImageFilter[] =
    u"All Files (*.*)|*.*|BMP Files (*.bmp)|*.bmp|DDS Files (*.dds)|*.dds|GIF Files (*.gif)|*.gif|"
    u"JPG Files (*.jpg)|*.jpg|JPEG Files (*.jpeg)|*.jpeg|PNG Files (*.png)|*.png|TIF Files (*.tif)|*.tif|"
    u"TIFF Files (*.tiff)|*.tiff|TGA Files (*.tga)|*.tga||";

// One shared item stands in for every bad index. It is reset on each call, so nothing a caller
// wrote into it survives to the next, and a pointer kept from an earlier call sees the reset too.
ComboItem& OutOfRange() {
  static ComboItem empty;
  empty = ComboItem{};
  return empty;
}

ClassLibrary* CurrentLibrary() {
  Document* document = Services().GetCurrentDocument();
  return document ? document->GetClassLibrary() : nullptr;
}

// Accepts a drag of exactly one object; an empty or multiple drag gives null. The untyped pointer
// is cast unchecked, so it must really point to a DragSource.
BaseClass* SingleDragged(void* source) {
  auto* drag = static_cast<DragSource*>(source);
  if (!drag || drag->objects.GetCount() != 1) return nullptr;
  return static_cast<BaseClass*>(drag->objects[0]);
}

}  // namespace

ControlLink::ControlLink(Window* owner) : Control(owner), DragDropClient(owner, this) {
  if (DragDropClientList* list = GetWindowServices().GetDropClients()) list->Add(this);
}

// The windows go before the menu data, because the menu window was built on that data.
ControlLink::~ControlLink() {
  CloseList();
  CloseMenu();
  MenuData::Delete(menuData);
  items.Clear();
}

// A height of zero or less falls back to 18.
std::int32_t ControlLink::GetHeight() const {
  const std::int32_t height = Control::GetHeight();
  return height > 0 ? height : 18;
}

// The kind is tested before the link is taken, so a control bound to some other value behaves as
// one without a link.
Link* ControlLink::GetLink() const {
  Data* bound = GetData(0);
  return bound && bound->GetKind() == DataKindLink ? bound->GetLink() : nullptr;
}

MenuData* ControlLink::BuildCreateMenu() {
  if (createMenuKind != kCreateMenuTextures) return nullptr;
  MenuData* menu = MenuData::CreateRoot();
  if (!menu) return nullptr;
  for (const CreateCommand& entry : kTextureCommands) {
    if (entry.command == 0) {
      MenuData::AddSeparator(menu);
    } else {
      // The item's text is looked up by string class and command, so the table needs no captions.
      MenuData::AddItemById(menu, kCreateStringClass, entry.command, 0);
    }
  }
  return menu;
}

void ControlLink::OnCreateCommand(std::int32_t command) {
  if (createMenuKind == kCreateMenuTextures) CreateLinkedObject(command);
}

// Makes the object, fills it from a file if asked, registers it in the store, links it and then
// tells the other windows. Every failure returns before the store or the link has changed.
bool ControlLink::CreateLinkedObject(std::int32_t command) {
  std::int32_t classId = 0;
  for (const CreateCommand& entry : kTextureCommands) {
    // Separators carry command 0 and are skipped, so command 0 cannot match them. Command 0x7005
    // gives class 0x2040; 0x7004 gives 0 and ends in the test below.
    if (entry.command != 0 && entry.command == command) classId = entry.classId;
  }
  Document* document = Services().GetCurrentDocument();
  if (classId == 0 || !document || !document->GetClassLibrary()) return false;
  String path;
  if (command == kCommandFromFile) {
    path = GetWindowServices().ShowTitledFileDialog(1, String(), String(kImageFilter), String(u".*"),
                                                    String(u"File select"));
    // The path is asked for before anything is made, so cancelling leaves nothing to undo.
    if (path.GetLength() == 0) return false;
  }
  BaseClass* object = CreateObjectOfClass(document, nullptr, classId);
  if (!object) return false;
  if (command == kCommandFromFile) {
    const bool loaded = GetWindowServices().LoadTextureFile(object, path);
    if (!loaded) {
      // The store does not hold the object yet, so it is still deleted directly here.
      delete object;
      return false;
    }
  }
  OnObjectCreated(object);
  // The store holds the object before anything links to it, so that undoing either step
  // leaves no link to an object the store lacks.
  const bool showAttributes = command != kCommandFromFile;
  RegisterCreatedObject(object, showAttributes);
  SetTargetId(object->GetObjectId());
  // Last: rebuilding the attribute panel may delete this control.
  SendMessage(MESSAGE_UI_WINDOW_ANIMATION_REBUILD, -1);
  SendMessage(MESSAGE_UI_MANAGER_TEXTURES_REBUILD, -1);
  if (showAttributes) {
    SendMessage(MESSAGE_UI_MANAGER_ATTRIBUTES_MODE, 1);
    SendMessage(MESSAGE_UI_MANAGER_ATTRIBUTES_REBUILD, -1);
  }
  return true;
}

void ControlLink::RegisterCreatedObject(BaseClass* object, bool) {
  Document* document = Services().GetCurrentDocument();
  ClassLibrary* library = document ? document->GetClassLibrary() : nullptr;
  if (!object || !library) return;
  ManagerHistory* history = document->GetHistory();
  // Without a history, or when the allocation fails, the command stays null and the object is
  // still added, just without an undo step. The same command goes to both store calls, which puts
  // the addition and the selection in one step.
  HistoryCommand* command = history ? new (std::nothrow) HistoryCommand(String(u"Creating ") + object->GetName())
                                    : nullptr;
  if (command) history->PushUndo(command);
  library->AddObject(object, command);
  library->SelectOnly(ClassLibrary::kSelectionTextures, object, command);
  library->SetOrderDirty();
  library->Update();
}

// Row 0 is always the " --- " entry, so the first object listed gets row 1. Objects the link
// refuses are left out, except the present target, which is listed whatever CanLinkTo says.
void ControlLink::RebuildItems() {
  if (openList) return;
  DeleteItems();
  currentIndex = 0;
  currentId = kNoTarget;
  Link* link = GetLink();
  if (!link) return;
  AddItem(String(u" --- "), kNoTarget, -1);
  ClassLibrary* library = CurrentLibrary();
  if (!library) return;
  const std::int32_t target = link->GetTargetId();
  for (std::int32_t i = 0; i < library->GetObjectCount(); ++i) {
    BaseClass* object = library->GetObject(i);
    if (!object) continue;
    const std::int32_t id = object->GetObjectId();
    const bool isTarget = id == target;
    if (!isTarget && !link->CanLinkTo(object)) continue;
    const std::int32_t row = AddItem(object->GetName(), id, object->GetIconId());
    if (isTarget) {
      currentIndex = row;
      currentId = id;
    }
  }
}

// Finds only the id, with one lookup instead of a walk over the store. A target the store lacks
// becomes kNoTarget and is painted as " --- ".
void ControlLink::UpdateCurrent() {
  if (openList) return;
  currentId = kNoTarget;
  Link* link = GetLink();
  ClassLibrary* library = CurrentLibrary();
  if (!link || !library) return;
  if (BaseClass* target = library->FindObject(link->GetTargetId())) currentId = target->GetObjectId();
}

// NotifyValue is called while the link still holds its old target and NotifyChange once it holds
// the new one, so their order matters. Choosing the present target again sends neither.
void ControlLink::SetTargetId(std::int32_t id) {
  Link* link = GetLink();
  if (!link || id == link->GetTargetId()) return;
  NotifyValue();
  Document* document = Services().GetCurrentDocument();
  link->SetTarget(document, id);
  if (ClassLibrary* library = document ? document->GetClassLibrary() : nullptr) library->SetOrderDirty();
  NotifyChange();
}

// Returns the new row, or -1 when the allocation fails; the cast moves the text rather than
// copying it.
std::int32_t ControlLink::AddItem(String text, std::int32_t id, std::int32_t iconId) {
  auto* item = new (std::nothrow) ComboItem;
  if (!item) return -1;
  item->text = static_cast<String&&>(text);
  item->value = id;
  item->iconId = iconId;
  items.Add(item);
  return items.GetCount() - 1;
}

// The list has no index access, so the node is reached by walking from the head.
bool ControlLink::DeleteItemAt(std::int32_t index) {
  if (index < 0 || index >= items.GetCount()) return false;
  auto* node = items.GetHead();
  for (std::int32_t i = 0; i < index; ++i) node = node->next;
  return items.RemoveAndDelete(node->item);
}

void ControlLink::DeleteItems() { items.Clear(); }

// Never null for a bad index: the caller gets the shared empty item, which it must not delete or
// keep.
ComboItem* ControlLink::GetItem(std::int32_t index) {
  if (index < 0 || index >= items.GetCount()) return &OutOfRange();
  auto* node = items.GetHead();
  for (std::int32_t i = 0; i < index; ++i) node = node->next;
  return node->item;
}

void ControlLink::DrawCreateButton(DrawContext& context, const RectInt& rect) {
  // The button is 16 wide inside the 18 wide strip that Paint takes off the field. The rectangle
  // is kept because OnMouseLButtonDown tests clicks against it.
  buttonRect = RectInt{rect.left + 1, rect.top + 1, rect.left + 17, rect.bottom - 1};
  context.FillRectangle(buttonRect, context.GetSchemeColorRef(0x1100));
  context.DrawBorder(buttonRect, 0, openMenu ? 1 : 2);
  context.DrawSymbol(PointInt{buttonRect.left, buttonRect.top}, 12, !IsEnabled(false), false);
}

void ControlLink::Paint(DrawContext& context) {
  UpdateCurrent();
  const RectInt rect = GetRect();
  RectInt field = rect;
  // A kind that makes no menu shows no button that would open nothing.
  if (createMenuKind != probedKind) {
    // Runs once per change of kind. Both kinds start at 0, so a control without a create menu
    // never gets here and probedButton stays false.
    MenuData* probe = BuildCreateMenu();
    probedButton = probe != nullptr;
    MenuData::Delete(probe);
    probedKind = createMenuKind;
  }
  const bool withButton = probedButton;
  if (withButton) {
    field.left += kButtonWidth;
  } else {
    // Clears the place of a button painted under an earlier kind, so that it is not kept for hit
    // tests.
    buttonRect = kEmptyRectSentinel;
  }
  fieldRect = field;
  const bool enabled = IsEnabled(false);
  const bool readOnly = GetReadOnly();
  Link* link = GetLink();
  if (!GetCellStyle()) {
    std::int32_t key = 0x1100;
    if (enabled && !readOnly) {
      // Besides a missing link or target, the link's option 4144 also selects the colours of an
      // empty field.
      const bool empty = !link || link->GetOption4144() || currentId < 0;
      key = empty ? (pressed ? 0x1810 : 0x1800) : (pressed ? 0x1830 : 0x1820);
    }
    context.FillRectangle(field, context.GetSchemeColorRef(key));
  }
  context.SetFont(0x2500);
  DrawFrame(context, field, GetFrameStyle(), pressed, false);
  if (withButton) DrawCreateButton(context, rect);
  RectInt text{field.left + 4, field.top + 2, field.right - 18, field.bottom - 2};
  if (!readOnly) {
    const std::int32_t inset = GetFrameStyle() == kFrameDouble ? 2 : 0;
    // The arrow button is 17 wide and moves inside a double frame. For a field from 100 to 200 it
    // spans 183 to 200, or 181 to 198 with that frame.
    const RectInt button{field.right - inset - 17, field.top + inset, field.right - inset, field.bottom - inset};
    context.FillRectangle(button, context.GetSchemeColorRef(0x1100));
    if (!pressed) {
      context.DrawBorderSides(button, 0xF0, context.GetSchemeColorRef(0x1210), context.GetSchemeColorRef(0x1230));
    }
    context.DrawArrowDown(RectInt{button.left + 1, button.top + 4, button.right - 2, button.bottom - 4},
                          context.GetSchemeColorRef(enabled ? 0x1110 : 0x1120));
  } else {
    // No arrow is drawn when read-only, so the name may use the width it would have taken.
    text = RectInt{field.left + 4, field.top + 2, field.right - 4, field.bottom - 2};
  }
  context.SetTextColor(context.GetSchemeColorRef(enabled ? 0x1620 : 0x1630));
  String name(u" --- ");
  // Negative ids, such as kNoTarget at -2, keep the " --- " text.
  if (currentId >= 0) {
    ClassLibrary* library = CurrentLibrary();
    if (BaseClass* target = library ? library->FindObject(currentId) : nullptr) name = target->GetName();
  }
  context.SetBackgroundMode(1);
  context.DrawText(text, DrawContext::kTextVerticalCentre, name);
  context.SetBackgroundMode(0);
}

PointInt ControlLink::ToScreen(const PointInt& point) const {
  return PointInt{point.x + GetScreenX(), point.y + GetScreenY()};
}

// The pointer is cleared before the window is deleted, so a call that comes back in during the
// deletion finds no open list and does not delete it twice.
void ControlLink::CloseList() {
  if (!openList) return;
  WindowCombo* closing = openList;
  openList = nullptr;
  closing->Delete();
}

// Clears the pointer first for the same reason as CloseList. The menu data is left alone here.
void ControlLink::CloseMenu() {
  if (!openMenu) return;
  WindowMenu* closing = openMenu;
  openMenu = nullptr;
  closing->Delete();
}

void ControlLink::OnMouseLButtonDown(std::int32_t flags, const PointInt& point) {
  Window* window = GetWindow();
  // Must be read before TakeFocus, which would make the control look focused already and suppress
  // the selection notice below.
  const bool wasFocus = window && window->GetFocusControl() == this;
  TakeFocus();
  if (!IsEnabled(false) || GetReadOnly()) return;
  if (GetInner() && !wasFocus) NotifySelected(true);
  const PointInt screen = ToScreen(point);
  if (openMenu) {
    if (openMenu->IsPointInMenuChain(screen)) {
      openMenu->OnMouseLButtonDown(flags, openMenu->ScreenToClient(screen));
    } else {
      // A press outside the menu only closes it; the return below keeps the same click from
      // opening the list or a new menu.
      CloseMenu();
      ReleaseCapture();
    }
    return;
  }
  // The point is relative to the control, while the stored rectangles share the coordinates of
  // GetX and GetY.
  const PointInt at{point.x + GetX(), point.y + GetY()};
  if (ContainsWithEdges(fieldRect, at)) {
    pressed = true;
    Redraw();
    RebuildItems();
    CloseList();
    // Moves the field to screen coordinates. With the control at x 10, its screen x at 310 and the
    // field's left at 28, the anchor starts at 328.
    const RectInt anchor{fieldRect.left - GetX() + GetScreenX(), fieldRect.top - GetY() + GetScreenY(),
                         fieldRect.right - GetX() + GetScreenX(), fieldRect.bottom - GetY() + GetScreenY()};
    openList = new (std::nothrow) WindowCombo(this, anchor, currentId, true);
    return;
  }
  if (createMenuKind != 0 && ContainsWithEdges(buttonRect, at)) {
    // Frees the data of the previous menu, which OnMenuCommand left in place.
    MenuData::Delete(menuData);
    menuData = BuildCreateMenu();
    // Leaves before the capture is taken, so a kind without a menu does not hold the mouse.
    if (!menuData) return;
    SetCapture();
    const RectInt screenRect = GetScreenRect();
    openMenu = new (std::nothrow)
        WindowMenu(this, menuData, RectInt{screenRect.left, screenRect.top, screenRect.left + kButtonWidth,
                                           screenRect.bottom},
                   GetId());
    Redraw();
  }
}

// The pressed look ends wherever the button is released, but with a menu open only a release
// inside its chain is passed on.
void ControlLink::OnMouseLButtonUp(std::int32_t flags, const PointInt& point) {
  pressed = false;
  const PointInt screen = ToScreen(point);
  if (openMenu) {
    if (openMenu->IsPointInMenuChain(screen)) openMenu->OnMouseLButtonUp(flags, openMenu->ScreenToClient(screen));
    return;
  }
  Redraw();
}

// Moves matter only to an open menu, and it expects them in its own client coordinates.
void ControlLink::OnMouseMove(std::int32_t flags, const PointInt& point) {
  if (!openMenu) return;
  const PointInt screen = ToScreen(point);
  if (openMenu->IsPointInMenuChain(screen)) openMenu->OnMouseMove(flags, openMenu->ScreenToClient(screen));
}

void ControlLink::OnMouseRButtonDown(std::int32_t, const PointInt&) {
  pressed = true;
  TakeFocus();
  if (GetInner()) NotifySelected(true);
  Redraw();
}

void ControlLink::OnMouseRButtonUp(std::int32_t, const PointInt& point) {
  // The menu is asked for only if the press was seen here too; a release alone does nothing but
  // redraw.
  if (pressed && IsEnabled(false)) NotifyContextMenu(ToScreen(point));
  pressed = false;
  Redraw();
}

// Only an open list makes losing the focus matter; it is closed before the capture and the
// previous focus are given up.
void ControlLink::OnKillFocus(Control*) {
  if (!openList) return;
  CloseList();
  ReleaseCapture();
  RedrawWindow();
  ReleasePreviousFocus();
}

void ControlLink::OnSelect(std::int32_t id) {
  pressed = false;
  CloseList();
  // The id -1 closes the list without a choice. The " --- " row carries kNoTarget, -2, which
  // passes this test and is stored as the link's target.
  if (id != -1) {
    currentId = id;
    SetTargetId(id);
  }
  Redraw();
}

void ControlLink::OnMenuCommand(std::int32_t commandId) {
  // The menu window may still be handling the message that chose: its data stays until the
  // next menu or the control's end.
  CloseMenu();
  ReleaseCapture();
  pressed = false;
  // Comes last because creating an object may delete this control; nothing may use a member after
  // it. Ids of zero or less only close the menu.
  if (commandId > 0) OnCreateCommand(commandId);
}

// Refuses when no link is bound, when the drag does not hold exactly one object, or when the link
// rejects that object.
bool ControlLink::CanDrop(void* source, const PointInt&) {
  BaseClass* object = SingleDragged(source);
  Link* link = GetLink();
  return object && link && link->CanLinkTo(object);
}

// Whether the link accepts the object is settled in CanDrop; here only the single object and the
// link are checked again before the target is set.
void ControlLink::Drop(void* source, const PointInt&) {
  BaseClass* object = SingleDragged(source);
  if (!object || !GetLink()) return;
  currentId = object->GetObjectId();
  SetTargetId(currentId);
  Redraw();
}

}  // namespace QEL
