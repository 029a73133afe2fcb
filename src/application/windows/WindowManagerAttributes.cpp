/*
 * Shows the editable attributes of one thing at a time: the single selected object, or one of the
 * fixed property sets, chosen by the mode. UpdateAttributes works out what to show, records it for
 * the back and forward buttons and hands it to ApplyShown, which sets the title, builds the panel
 * through the host's BuildDialog and then builds the menu bar from that panel. Key commands act on
 * the selected controls, and preset commands act on the shown object. When the host drops its
 * values, OnHostPanelLost only marks a rebuild, which the next update message or paint carries
 * out.
 */
#include "application/windows/WindowManagerAttributes.h"

#include <new>

#include "application/CommandHandler.h"
#include "application/DocumentScene.h"
#include "application/Library.h"
#include "application/PreferencesSpaceMouse.h"
#include "application/Shortcut.h"
#include "application/windows/WindowValue.h"
#include "application/windows/animation/WindowAnimation.h"
#include "library/core/Messages.h"
#include "library/data/AnimationTrack.h"
#include "library/core/ProgramServices.h"
#include "library/core/StringTable.h"
#include "library/data/BaseClass.h"
#include "library/data/ClassLibrary.h"
#include "library/data/DataContainer.h"
#include "library/data/DocumentInterface.h"
#include "library/data/HistoryCommand.h"
#include "library/data/HistoryData.h"
#include "library/data/ManagerHistory.h"
#include "library/data/Preset.h"
#include "library/data/WindowHost.h"
#include "library/gui/ControlGroup.h"
#include "library/gui/ControlMenu.h"
#include "library/gui/Dialog.h"
#include "library/gui/ManagerWindow.h"
#include "library/gui/MenuData.h"
#include "library/gui/WindowServices.h"
#include "platform/mfc/Wnd.h"
#include "platform/win32/ui/User.h"

namespace QEL {

namespace {

constexpr std::int32_t kOpenAnimationCommand = 0x1605;
// Start value of the key search in RunKeyCommand, negated when searching backwards. If it is still
// there after the search, no key was found.
constexpr std::int32_t kNoNextKey = 100000000;

// GetKeyState reports a held key in its high bit. The low bit is the toggle state, so the mask
// keeps a past key press from counting as a held key.
std::int32_t ReadModifiers() {
  std::int32_t keys = 0;
  if ((static_cast<std::uint16_t>(GetKeyState(VK_SHIFT)) & 0x8000) != 0) keys |= WindowManagerAttributes::kShift;
  if ((static_cast<std::uint16_t>(GetKeyState(VK_CONTROL)) & 0x8000) != 0) keys |= WindowManagerAttributes::kControl;
  return keys;
}

// One reader serves every attributes window of the process. ControlNotifySelected calls it without
// a test, so it must not be null; SetModifierReader puts ReadModifiers back when given null.
WindowManagerAttributes::ModifierReader modifierReader = ReadModifiers;

Document* CurrentDocument() { return Services().GetCurrentDocument(); }

ClassLibrary* CurrentObjects() {
  Document* document = CurrentDocument();
  return document ? document->GetClassLibrary() : nullptr;
}

// The store's group of the class, without making one.
PresetGroup* FindPresetGroup(std::int32_t classId) {
  // A store that is not loaded and the class id -1 both give null, the same answer as a class
  // without presets, so callers need a single test.
  PresetStore* store = Services().GetPresetStore();
  if (!store || !store->IsLoaded() || classId == -1) return nullptr;
  for (std::int32_t i = 0; i < store->GetGroupCount(); ++i) {
    PresetGroup* group = store->GetGroupAt(i);
    if (group && group->classId == classId) return group;
  }
  return nullptr;
}

// The type test is what makes the static_cast valid; other controls and null give null.
ControlGroup* AsGroup(Control* control) {
  return control && control->GetControlType() == Control::kTypeGroup ? static_cast<ControlGroup*>(control) : nullptr;
}

// The class levels of a panel: the groups in the value cells of its rows, in row order.
void CollectLevels(const ControlGroup* panel, Array<ControlGroup*>& levels) {
  // Rows without a group in the value cell are skipped, so a position in the result is not a row
  // number: a group, a button and a group give levels 0 and 1. CollectPresetTabs and
  // RunPresetCommand both count levels this way and must keep doing so.
  if (!panel) return;
  for (std::int32_t i = 0; i < panel->GetRowCount(); ++i) {
    const GroupRow* row = panel->GetRow(i);
    ControlGroup* level = row && row->value ? AsGroup(row->value->control) : nullptr;
    if (level) levels.Add(level);
  }
}

// A group with its own text uses it; otherwise the text is looked up by the group's string class
// and id. Without a string table the result is empty.
String TabText(const ControlGroup* group) {
  const String text = group->GetText();
  if (!text.IsEmpty()) return text;
  StringTable* table = Services().GetStringTable();
  return table ? table->GetText(group->GetStringClassId(), group->GetId()) : String();
}

}  // namespace

void WindowManagerAttributes::SetModifierReader(ModifierReader reader) {
  modifierReader = reader ? reader : ReadModifiers;
}

WindowManagerAttributes::WindowManagerAttributes(Frame* parentFrame) : Window(parentFrame) {
  title = GetString(kTitleId);
  SetSizeLimits(200, 200, -1, -1);
  SetMenuData(BuildMenuBar(), kMenuBarValue, false);
  captionButtons.Add(new (std::nothrow) WindowButton(0, kClassId, kCommandForward, 11));
  captionButtons.Add(new (std::nothrow) WindowButton(0, kClassId, kCommandBack, 10));
  if (parentFrame) {
    CreateChild(parentFrame, RectInt{0, 0, 480, 480}, kClassId, true, true);
  } else {
    SetHasTitleBar(false);
    CreateTopLevel(kPlaceInWorkArea, title, RectInt{0, 0, 480, 480}, kClassId, true, false);
    Redraw(u"WindowManagerAttributes", kRedrawAll);
  }
  // The native window exists by now, which ShowPanel needs to lay the panel out in the client
  // area. No redraw is asked for here.
  UpdateAttributes(false);
  RegisterOpenWindow(this);
}

// The controls go first, then the pointers to them, and the command hook is given back last, so
// that the library does not keep a host set by a window that no longer exists.
WindowManagerAttributes::~WindowManagerAttributes() {
  RemovePanelControls();
  panel = nullptr;
  GetSelectedControls().Clear();
  SetObjectId(-1);
  SetHost(nullptr);
  SetCommandHook(nullptr);
  UnregisterOpenWindow(this);
}

Window* WindowManagerAttributes::CreateCopy(Frame* parentFrame) {
  auto* copy = new (std::nothrow) WindowManagerAttributes(parentFrame);
  // A constructor cannot report failure, so a missing native window handle is taken as the sign
  // that creation failed, and the half-made copy is deleted. Only a copy without a parent frame
  // goes through PlaceCopy.
  if (!copy || !copy->GetNativeWindow() || !copy->GetNativeWindow()->m_hWnd) {
    delete copy;
    return nullptr;
  }
  return parentFrame ? copy : PlaceCopy(copy);
}

// Menu commands, the mode message and ShowHistoryEntry all change the mode through here, so the
// lock holds for each of them and a refused change is silent.
void WindowManagerAttributes::SetMode(std::int32_t value) {
  if (!modeLocked) mode = value;
}

void WindowManagerAttributes::SetCommandHook(WindowHost* host) {
  Library* library = GetProgramLibrary();
  if (!library) {
    hooked = nullptr;
    return;
  }
  // Only the hook this window set is taken back: another window may have set its own since.
  if (!host && library->commandHost != hooked) {
    hooked = nullptr;
    return;
  }
  library->commandHost = host;
  hooked = host;
}

// An id that is not one of the fixed three returns an empty result, which lets UpdateAttributes go
// on and try it as an object id. The host can be null for a known id too, for example the project
// without a document.
WindowManagerAttributes::Shown WindowManagerAttributes::FindFixed(std::int32_t id) const {
  Shown shown;
  Library* library = GetProgramLibrary();
  switch (id) {
    case kRenderId:
      // The method is const, but the panel edits these values through the host, hence the cast.
      shown.host = const_cast<RenderProperties*>(&renderProperties);
      shown.suffix = u" - Render Properties";
      break;
    case kProjectId:
      shown.host = CurrentDocument();
      shown.suffix = u" - Project Properties";
      break;
    case kSpaceMouseId:
      shown.host = library ? library->spaceMouse : nullptr;
      shown.suffix = u" - 3Dconnexion Properties";
      break;
    default:
      return shown;
  }
  shown.id = id;
  return shown;
}

WindowManagerAttributes::Shown WindowManagerAttributes::FindShown(std::int32_t forMode) const {
  // Indexed directly by mode, so the order must follow kModeNode to kModeMaterial and those must
  // run from 0 to 2.
  static constexpr std::int32_t kLists[] = {ClassLibrary::kSelectionNodes, ClassLibrary::kSelectionTextures,
                                            ClassLibrary::kSelectionMaterials};
  switch (forMode) {
    case kModeRender:
      return FindFixed(kRenderId);
    case kModeProject:
      return FindFixed(kProjectId);
    case kModeSpaceMouse:
      return FindFixed(kSpaceMouseId);
    default:
      break;
  }
  Shown shown;
  ClassLibrary* objects = CurrentObjects();
  if (forMode < kModeNode || forMode > kModeMaterial || !objects) return shown;
  const std::int32_t list = kLists[forMode];
  // With nothing selected, or with several objects selected, the result is empty and the panel is
  // cleared instead of showing one of them.
  if (objects->GetSelectedCount(list) != 1) return shown;
  shown.object = objects->GetSelected(list, 0);
  return shown;
}

// An object is its own host and lends its name to the title; a fixed set brings a ready suffix.
// The menu bar must come after ShowPanel, because its preset entries are collected from the levels
// of the new panel.
void WindowManagerAttributes::ApplyShown(const Shown& shown) {
  String text = GetString(kTitleId);
  WindowHost* host = shown.host;
  if (shown.object) {
    text = text + u" - " + shown.object->GetName();
    host = shown.object;
  } else {
    text = text + shown.suffix;
  }
  SetTitle(text);
  ShowPanel(host, shown.object);
  RebuildMenuBar();
}

// A pinned window ignores the selection and looks up shownId again, first as a fixed set and then
// as an object. The lookup runs on each update because the object may have gone since.
void WindowManagerAttributes::UpdateAttributes(bool redraw) {
  rebuildPending = false;
  Shown shown = FindShown(mode);
  if (pinned) {
    shown = FindFixed(shownId);
    if (!shown.host && shownId != -1) {
      ClassLibrary* objects = CurrentObjects();
      shown.object = objects ? objects->FindObject(shownId) : nullptr;
    }
  }
  if (shown.object) shown.id = shown.object->GetObjectId();
  // An empty result does not overwrite shownId, so the last real id survives a moment when nothing
  // is shown.
  if (shown.id != -1) shownId = shown.id;
  // A rebuild of what is already shown leaves the stacks alone. A real change pushes the old entry
  // onto the back stack and drops the forward entries, as in a web browser: from B with forward
  // entry C, selecting D leaves B behind and nothing ahead.
  if (mode != current.mode || shown.id != current.shownId) {
    forwardStack.Clear();
    backStack.Add(current);
    current = AttributesHistory{mode, shown.id};
  }
  ApplyShown(shown);
  if (redraw) Redraw(u"WindowManagerAttributes::UpdateAttributes", kRedrawAll);
}

// Shows an entry without touching either stack, since OnWindowToolCommand has already moved the
// entries. Objects are found by their stored id and not through the selection, so one that has
// been deleted gives an empty panel.
void WindowManagerAttributes::ShowHistoryEntry(const AttributesHistory& entry) {
  rebuildPending = false;
  SetMode(entry.mode);
  Shown shown;
  if (entry.mode >= kModeNode && entry.mode <= kModeMaterial) {
    ClassLibrary* objects = CurrentObjects();
    shown.object = objects && entry.shownId != -1 ? objects->FindObject(entry.shownId) : nullptr;
  } else {
    shown = FindShown(entry.mode);
  }
  current = entry;
  ApplyShown(shown);
}

void WindowManagerAttributes::ShowPanel(WindowHost* host, BaseClass* object) {
  std::int32_t scrollX = 0;
  std::int32_t scrollY = 0;
  // The scroll position has to be read before the controls are removed. It carries over when the
  // same object is built again, while a different object starts at the top left.
  if (panel && (!object || object->GetObjectId() == GetObjectId())) {
    scrollX = panel->GetScrollX();
    scrollY = panel->GetScrollY();
  }
  RemovePanelControls();
  panel = nullptr;
  GetSelectedControls().Clear();
  if (!host) {
    SetObjectId(-1);
    SetHost(nullptr);
    SetCommandHook(nullptr);
    return;
  }
  // Object id, host and command hook are set before the dialog is built, so the builder already
  // finds the window in its new state. A fixed set has no object and leaves the id at -1.
  SetObjectId(object ? object->GetObjectId() : -1);
  SetHost(host);
  SetCommandHook(host);
  auto* group = new (std::nothrow) ControlGroup(this);
  if (!group) return;
  group->SetGroupKind(ControlGroup::kKindRoot);
  group->SetKeep(false);
  group->SetStretch(true);
  AddControl(group);
  panel = group;
  // Only the returned dialog description is deleted; the controls it produced stay in the group.
  delete host->BuildDialog(this, group);
  // The builder may have lost the panel again (a host that let go of its values).
  if (panel != group) return;
  const RectInt area = GetClientArea();
  group->SetRect(area.left + 2, area.top + 2, area.right - area.left - 2, area.bottom - area.top - 2);
  SetPanelFocusControl(group);
  InitControls();
  // Scrolling comes last, after the group has its size and its controls are initialised.
  group->ScrollHorizontal(scrollX, false);
  group->ScrollVertical(scrollY, false);
}

void WindowManagerAttributes::RebuildMenuBar() { SetMenuData(BuildMenuBar(), kMenuBarValue, true); }

void WindowManagerAttributes::CollectPresetTabs(Array<PresetTab>& tabs) const {
  Array<ControlGroup*> levels;
  CollectLevels(panel, levels);
  // A tab past the thirteenth would leave the preset commands' range.
  const std::int32_t count = levels.GetCount() < kPresetTabCount ? levels.GetCount() : kPresetTabCount;
  for (std::int32_t t = 0; t < count; ++t) {
    ControlGroup* level = levels[t];
    // Collapsed levels are left out, but t still counts them. If only the third level is expanded,
    // its tab has index 2 and its commands start at kCommandPresetFirst + 0x200, which
    // RunPresetCommand turns back into level 2.
    if (!level->IsExpanded()) continue;
    PresetGroup* presets = FindPresetGroup(level->GetPresetClassId());
    if (presets) tabs.Add(PresetTab{t, level, presets});
  }
}

// Each tab owns a block of 0x100 command ids: offset 0 resets, 1 saves the default, 2 saves a new
// preset, and 2 + k loads preset k. Preset 3 of tab 1 is therefore kCommandPresetFirst + 0x105.
// RunPresetCommand decodes the same layout, so the two must change together.
void WindowManagerAttributes::AddPresetEntries(MenuData* parent, const PresetTab& tab, const String& prefix) const {
  const std::int32_t base = kCommandPresetFirst + 0x100 * tab.index;
  // Preset 0 is the factory defaults; past 253 the ids would reach the next tab's.
  std::int32_t last = tab.presets->GetPresetCount() - 1;
  if (last > kPresetsPerTab) last = kPresetsPerTab;
  for (std::int32_t k = 1; k <= last; ++k) {
    const Preset* preset = tab.presets->GetPreset(k);
    MenuData::AddItem(parent, kClassId, base + 2 + k, prefix + u"Load " + (preset ? preset->name : String()), 0);
  }
  MenuData::AddSeparator(parent);
  MenuData::AddItem(parent, kClassId, base + 1, prefix + u"Save Default", 0);
  MenuData::AddItem(parent, kClassId, base + 2, prefix + u"Save Custom Preset", 0);
  MenuData::AddSeparator(parent);
  MenuData::AddItem(parent, kClassId, base, prefix + u"Reset to Standard", 0);
}

MenuData* WindowManagerAttributes::BuildMenuBar() {
  MenuData* root = MenuData::CreateRoot();
  if (!root) return nullptr;
  MenuData* modes = MenuData::AddSubMenuById(root, kClassId, 0x510, -1);
  MenuData::AddItemById(modes, kClassId, kCommandPin, 0);
  MenuData::AddItemById(modes, kClassId, kCommandModeLock, 0);
  MenuData::AddSeparator(modes);
  // The mode number is the offset from kCommandModeFirst. IsCommandChecked and OnWindowCommand
  // subtract it again, so the command ids must stay in mode order.
  for (std::int32_t i = 0; i <= kModeSpaceMouse; ++i) {
    MenuData::AddItemById(modes, kClassId, kCommandModeFirst + i, MenuData::kRadio);
  }
  if (GetWindowServices().IsDebugMode()) {
    MenuData::AddSeparator(modes);
    for (std::int32_t id = kCommandDebugFirst; id <= kCommandDebugLast; ++id) MenuData::AddItemById(modes, kClassId, id, 0);
  }
  MenuData* keys = MenuData::AddSubMenuById(root, kClassId, 0x520, -1);
  for (std::int32_t id = kCommandSetKey; id <= kCommandPreviousKey; ++id) MenuData::AddItemById(keys, kClassId, id, 0);
  MenuData::AddSeparator(keys);
  MenuData::AddItemById(keys, kClassId, kCommandShowAnimation, 0);
  // Render and project modes get no preset menu, because presets are applied to the attributes of
  // an object.
  if (mode == kModeRender || mode == kModeProject) return root;
  MenuData* presets = MenuData::AddSubMenuById(root, kClassId, 0x530, -1);
  Array<PresetTab> tabs;
  CollectPresetTabs(tabs);
  // A single tab puts its entries straight into the preset menu with the tab's name in front of
  // each. Several tabs get a submenu each, where the submenu's title already names the tab.
  if (tabs.GetCount() == 1) {
    AddPresetEntries(presets, tabs[0], TabText(tabs[0].group) + u" - ");
    return root;
  }
  for (std::int32_t i = 0; i < tabs.GetCount(); ++i) {
    AddPresetEntries(MenuData::AddSubMenu(presets, TabText(tabs[i].group)), tabs[i], String());
  }
  return root;
}

// The caller owns the returned menu and frees it with MenuData::Delete. Unlike in the menu bar, a
// single tab gets a submenu here as well.
MenuData* WindowManagerAttributes::BuildContextMenu() {
  MenuData* root = MenuData::CreateRoot();
  if (!root) return nullptr;
  for (std::int32_t id = kCommandSetKey; id <= kCommandPreviousKey; ++id) MenuData::AddItemById(root, kClassId, id, 0);
  MenuData::AddSeparator(root);
  MenuData::AddItemById(root, kClassId, kCommandShowAnimation, 0);
  Array<PresetTab> tabs;
  CollectPresetTabs(tabs);
  if (tabs.GetCount() > 0) MenuData::AddSeparator(root);
  for (std::int32_t i = 0; i < tabs.GetCount(); ++i) {
    AddPresetEntries(MenuData::AddSubMenu(root, TabText(tabs[i].group)), tabs[i], String());
  }
  if (GetWindowServices().IsDebugMode()) {
    MenuData::AddSeparator(root);
    MenuData::AddItemById(root, kClassId, kCommandDebugSelection, 0);
    MenuData::AddItemById(root, kClassId, kCommandDebugAny, 0);
  }
  return root;
}

void WindowManagerAttributes::OnMessage(std::int32_t id, std::int64_t parameter) {
  Window::OnMessage(id, parameter);
  switch (id) {
    case MESSAGE_UI_REBUILD:
    case MESSAGE_UI_MANAGER_ATTRIBUTES_REBUILD:
      UpdateAttributes(true);
      break;
    case MESSAGE_UI_UPDATE:
    case MESSAGE_UI_MANAGER_ATTRIBUTES_UPDATE:
      // Values change on every step of a drag in a view: only a panel whose shown values
      // changed paints again.
      if (rebuildPending) {
        UpdateAttributes(true);
      } else if (panel && panel->Refresh()) {
        Redraw(u"WindowManagerAttributes::MessageHandler", 0);
      }
      break;
    case MESSAGE_UI_MANAGER_ATTRIBUTES_MODE:
      // Only the mode is stored; the panel follows at the next UpdateAttributes.
      SetMode(static_cast<std::int32_t>(parameter));
      break;
    default:
      break;
  }
}

void WindowManagerAttributes::OnPaint(DrawContext& context, const RectInt& clientRect) {
  // Last chance to replace a lost panel before it is drawn. No redraw is requested, as the
  // painting is already under way.
  if (rebuildPending) UpdateAttributes(false);
  Window::OnPaint(context, clientRect);
}

void WindowManagerAttributes::OnHostPanelLost() {
  // The shown values are gone or about to be replaced: the panel is built again on the new
  // ones before the window paints, and the host no longer answers commands.
  panel = nullptr;
  // The entries point at controls of the lost panel, so they must not outlive it.
  GetSelectedControls().Clear();
  SetCommandHook(nullptr);
  rebuildPending = true;
  Window::OnHostPanelLost();
}

bool WindowManagerAttributes::IsCommandEnabled(std::int32_t commandId) {
  // One selected control that can carry out the command is enough to enable it, and the loop stops
  // there. Without a document the keys are looked up at frame 0.
  if (commandId >= kCommandSetKey && commandId <= kCommandPreviousKey) {
    Document* document = CurrentDocument();
    const std::int32_t frame = document ? document->GetCurrentFrame() : 0;
    bool any = false;
    ArrayPtr<ControlSelection>& keys = GetSelectedControls();
    for (std::int32_t i = 0; i < keys.GetCount() && !any; ++i) {
      Control* control = keys[i]->control;
      const std::int32_t component = keys[i]->component;
      if (!control) continue;
      switch (commandId) {
        case kCommandSetKey:
          any = control->IsAnimatable(component);
          break;
        case kCommandDeleteKey:
          any = control->HasKeyAt(frame, component);
          break;
        case kCommandNextKey:
          any = control->HasNextKey(frame, component);
          break;
        default:
          any = control->HasPreviousKey(frame, component);
          break;
      }
    }
    return any;
  }
  if (commandId == kCommandShowAnimation) return GetObjectId() != -1;
  if (commandId == kCommandDebugSelection) return GetSelectedControls().GetCount() == 1;
  if (commandId == kCommandDebugAny) return true;
  if ((commandId >= 0 && commandId <= 2) || (commandId >= kCommandDebugFirst && commandId <= kCommandDebugLast)) {
    return false;
  }
  return Window::IsCommandEnabled(commandId);
}

bool WindowManagerAttributes::IsCommandChecked(std::int32_t commandId) {
  if (commandId >= kCommandModeFirst && commandId <= kCommandModeLast) {
    return mode == commandId - kCommandModeFirst;
  }
  if (commandId == kCommandPin) return pinned;
  if (commandId == kCommandModeLock) return modeLocked;
  if (commandId == kCommandToggleTitleBar) return HasTitleBar();
  return CommandHandler::IsCommandChecked(commandId, false);
}

// Setting and deleting keys applies to each selected control at the current frame. Next and
// previous instead look for one frame across the whole selection and move the document there.
void WindowManagerAttributes::RunKeyCommand(std::int32_t commandId) {
  Document* document = CurrentDocument();
  if (!document) return;
  const std::int32_t frame = document->GetCurrentFrame();
  ArrayPtr<ControlSelection>& keys = GetSelectedControls();
  if (commandId == kCommandSetKey || commandId == kCommandDeleteKey) {
    for (std::int32_t i = 0; i < keys.GetCount(); ++i) {
      Control* control = keys[i]->control;
      if (!control) continue;
      if (commandId == kCommandSetKey) {
        control->SetKey(frame, keys[i]->component);
      } else {
        control->DeleteKey(frame, keys[i]->component);
      }
    }
    Redraw(commandId == kCommandSetKey ? u"WindowManagerAttributes::ControlNotifySelected"
                                       : u"WindowManagerAttributes::OnWindowCommand",
           kRedrawAll);
    CommandHandler::BroadcastChange(CommandHandler::kChangeTime);
    return;
  }
  const bool next = commandId == kCommandNextKey;
  // The nearest key wins. At frame 10 with next keys at 15 and 12 the result is 12; with previous
  // keys at 4 and 7 it is 7.
  std::int32_t found = next ? kNoNextKey : -kNoNextKey;
  for (std::int32_t i = 0; i < keys.GetCount(); ++i) {
    Control* control = keys[i]->control;
    if (!control) continue;
    if (next && control->HasNextKey(frame, keys[i]->component)) {
      const std::int32_t at = control->GetNextKeyFrame(frame, keys[i]->component);
      if (at < found) found = at;
    } else if (!next && control->HasPreviousKey(frame, keys[i]->component)) {
      const std::int32_t at = control->GetPreviousKeyFrame(frame, keys[i]->component);
      if (at > found) found = at;
    }
  }
  // No selected control has a key in that direction, so the time stays where it is and nothing is
  // broadcast.
  if (found == (next ? kNoNextKey : -kNoNextKey)) return;
  if (auto* scene = dynamic_cast<DocumentScene*>(document)) scene->SetCurrentFrame(found, true);
  CommandHandler::BroadcastChange(CommandHandler::kChangeTime);
}

void WindowManagerAttributes::ShowInAnimationEditor() {
  Library* library = GetProgramLibrary();
  ManagerWindow* windows = library ? library->windows : nullptr;
  // An editor that is already open is brought forward, otherwise the command opens one. The lookup
  // comes afterwards so that a newly opened window is found too.
  if (!windows || !windows->ActivateWindow(WindowAnimation::kClassId)) {
    CommandHandler::ExecuteCommand(kOpenAnimationCommand);
  }
  auto* animation = windows ? dynamic_cast<WindowAnimation*>(windows->FindWindow(WindowAnimation::kClassId)) : nullptr;
  if (animation) {
    // The old tree selection is cleared before the selected controls mark their tracks, and the
    // tree is rebuilt after it, so the editor ends up with this window's choice alone.
    animation->CollectTracks();
    animation->ClearTreeSelection();
    animation->ClearTreePrimary();
  }
  ArrayPtr<ControlSelection>& keys = GetSelectedControls();
  for (std::int32_t i = 0; i < keys.GetCount(); ++i) {
    if (keys[i]->control) keys[i]->control->SelectAnimation(keys[i]->component);
  }
  // The controls have marked their tracks even when no editor could be found; the remaining steps
  // need the window.
  if (!animation) return;
  animation->RebuildTree();
  animation->FrameKeys(true);
  // Until the controller tree picks tracks, the first chosen one is the track the key
  // commands edit.
  for (std::int32_t i = 0; i < animation->GetTracks().GetCount(); ++i) {
    const AnimationTrackEntry& entry = animation->GetTracks()[i];
    if (!entry.track || (entry.track->GetFlags() & AnimationTrack::kFlagSelected) == 0) continue;
    animation->SetSelection(AnimationSelection::kTrack, entry.objectId, entry.track, nullptr);
    break;
  }
  animation->Redraw(u"OnWindowCommand", kRedrawAll);
}

// The id is taken apart into the tab's level and the action in its low byte, which requires
// kCommandPresetFirst to be a multiple of 0x100. The levels are collected anew, so a level that no
// longer exists gives class id -1, no preset group and an early return.
void WindowManagerAttributes::RunPresetCommand(std::int32_t commandId) {
  const std::int32_t tab = (commandId - kCommandPresetFirst) / 0x100;
  const std::int32_t sub = commandId % 0x100;
  Array<ControlGroup*> levels;
  CollectLevels(panel, levels);
  const std::int32_t classId = tab < levels.GetCount() ? levels[tab]->GetPresetClassId() : -1;
  PresetGroup* presets = FindPresetGroup(classId);
  ClassLibrary* objects = CurrentObjects();
  BaseClass* object = objects && GetObjectId() != -1 ? objects->FindObject(GetObjectId()) : nullptr;
  DataContainer* attributes = object ? object->GetAttributes() : nullptr;
  if (!presets || !attributes) return;
  if (sub == 1) {
    Preset* standard = presets->GetPreset(PresetGroup::kDefault);
    if (!standard) return;
    // The old values are cleared first, so the default holds just what is captured now. The object
    // itself does not change, which is why no undo step is made.
    standard->values.Clear();
    presets->CaptureValues(standard, attributes);
    Services().SavePresets();
    return;
  }
  if (sub == 2) {
    String name = u"New Preset";
    // Cancelling the name dialog leaves the presets as they were.
    if (!WindowValue::ProcessString(u"Enter Preset Name", name)) return;
    Preset* added = presets->AddPreset(name);
    if (!added) return;
    presets->CaptureValues(added, attributes);
    Services().SavePresets();
    // The new preset needs its own Load entry in the menu.
    RebuildMenuBar();
    return;
  }
  // Undoes the offset of AddPresetEntries: action 3 loads preset 1. From here on loaded is null
  // only for action 0, the reset.
  const Preset* loaded = sub >= 3 ? presets->GetPreset(sub - 2) : nullptr;
  if (sub >= 3 && !loaded) return;
  // The document cannot be null at this point, since the object was found in its class library.
  ManagerHistory* history = CurrentDocument()->GetHistory();
  const String label = sub == 0 ? String(u"Restore Preset - ") + object->GetName()
                                : String(u"Load Preset (") + loaded->name + u") - " + object->GetName();
  auto* command = new (std::nothrow) HistoryCommand(label);
  // The copy must be taken before a preset is applied, because it holds the values that undo
  // brings back.
  DataContainer* saved = command ? attributes->Clone() : nullptr;
  auto* record = saved ? new (std::nothrow) HistoryData(u"Attributes Changed", attributes, saved, object->GetObjectId(),
                                                        object->GetClassId(), HistoryData::kSnapshot)
                       : nullptr;
  // Without a complete undo record nothing is applied. The copy was not handed to a record, so it
  // is deleted here; deleting a null pointer does nothing.
  if (!record) {
    delete saved;
    delete command;
    return;
  }
  command->AddData(record);
  if (history) {
    history->PushUndo(command);
  } else {
    // Without a history the command has no owner and is deleted, but the preset is still applied,
    // only without an undo step.
    delete command;
  }
  if (sub == 0) {
    presets->ResetDefaultPreset();
    Services().SavePresets();
    presets->ApplyDefaultPreset(attributes);
  } else {
    presets->ApplyPreset(loaded, attributes);
  }
  objects->OnObjectRenamed(object);
  object->UpdateDocument();
  object->OnPresetApplied();
  objects->SetOrderDirty();
  objects->Update();
  CommandHandler::BroadcastChange(CommandHandler::kChangeStructure);
}

// Preset commands end here, while the others also go on to the base class. Pinning and locking
// only flip their flag and leave the panel as it is.
void WindowManagerAttributes::OnWindowCommand(std::int32_t commandId) {
  if (commandId >= kCommandPresetFirst && commandId < kCommandPresetEnd) {
    RunPresetCommand(commandId);
    return;
  }
  if (commandId >= kCommandModeFirst && commandId <= kCommandModeLast) {
    SetMode(commandId - kCommandModeFirst);
    // Runs even if the lock refused the mode; the panel is then rebuilt for the old mode.
    UpdateAttributes(true);
  } else if (commandId == kCommandPin) {
    pinned = !pinned;
  } else if (commandId == kCommandModeLock) {
    modeLocked = !modeLocked;
  } else if (commandId >= kCommandSetKey && commandId <= kCommandPreviousKey) {
    RunKeyCommand(commandId);
  } else if (commandId == kCommandShowAnimation) {
    ShowInAnimationEditor();
  }
  Window::OnWindowCommand(commandId);
}

bool WindowManagerAttributes::IsControlHighlighted(Control* control, bool* partial) {
  if (control) {
    ArrayPtr<ControlSelection>& keys = GetSelectedControls();
    for (std::int32_t i = 0; i < keys.GetCount(); ++i) {
      if (keys[i]->id != control->GetId()) continue;
      // An entry for the whole control, component -1, highlights all of its components and reports
      // the highlight as not partial. A component entry highlights only the matching component.
      if (keys[i]->component == -1) {
        if (partial) *partial = false;
        return true;
      }
      if (keys[i]->component == control->GetComponent()) return true;
    }
  }
  return Window::IsControlHighlighted(control, partial);
}

void WindowManagerAttributes::ControlNotifyGroupToggled(Control* group) {
  // CollectPresetTabs lists only expanded levels, so the preset menus can change with a toggle.
  if (group && group == panel) RebuildMenuBar();
  Window::ControlNotifyGroupToggled(group);
}

void WindowManagerAttributes::ControlNotifyChange(Control* control) {
  if (control && control == panel) RebuildMenuBar();
  Window::ControlNotifyChange(control);
}

void WindowManagerAttributes::ControlNotifySelected(Control* control, bool component) {
  if (!control) return;
  ArrayPtr<ControlSelection>& keys = GetSelectedControls();
  // Picking a group replaces the selection with whatever the group collects, whichever modifier
  // keys are held.
  if (control->GetControlType() == Control::kTypeGroup) {
    keys.Clear();
    static_cast<ControlGroup*>(control)->CollectAttributes();
  } else {
    const std::int32_t index = component ? control->GetComponent() : -1;
    std::int32_t present = -1;
    for (std::int32_t i = 0; i < keys.GetCount() && present < 0; ++i) {
      const bool componentEntry = keys[i]->component != -1;
      if (keys[i]->id == control->GetId() && componentEntry == component) present = i;
    }
    const std::int32_t modifiers = modifierReader();
    auto add = [&] {
      auto* entry = new (std::nothrow) ControlSelection(control, component);
      if (!entry) return;
      entry->component = index;
      // The array owns an entry only once Add succeeds, so a refused one is deleted here.
      if (!keys.Add(entry)) delete entry;
    };
    // Shift is tested first and so wins when both keys are held: it only ever adds. Control
    // toggles an entry, and without a modifier the control becomes the sole selection.
    if ((modifiers & kShift) != 0) {
      if (present < 0) add();
    } else if ((modifiers & kControl) != 0) {
      if (present >= 0) {
        keys.RemoveAt(present);
      } else {
        add();
      }
    } else {
      keys.Clear();
      add();
    }
  }
  Redraw(u"WindowManagerAttributes::ControlNotifySelected", kRedrawAll);
}

void WindowManagerAttributes::ControlNotifyContextMenu(Control*, const PointInt* screenPoint) {
  MenuData* menu = BuildContextMenu();
  if (!menu) return;
  auto* opener = new (std::nothrow) ControlMenu(this);
  std::int32_t chosen = -1;
  if (opener) {
    // Without a screen point the menu opens at the mouse cursor.
    chosen = ControlMenu::CreatePopupMenu(opener, menu, String(), screenPoint ? *screenPoint : GetCursorPos(),
                                          kContextMenuValue);
    delete opener;
  }
  // The menu is freed before the command runs, which needs only the id. A value of -1, also kept
  // when no opener could be made, runs nothing.
  MenuData::Delete(menu);
  if (chosen > 0) OnWindowCommand(chosen);
}

bool WindowManagerAttributes::IsButtonEnabled(std::int32_t buttonId) {
  if (pinned) return false;
  if (buttonId == kCommandBack) return backStack.GetCount() > 0;
  if (buttonId == kCommandForward) return forwardStack.GetCount() > 0;
  return true;
}

// Returns the count before removal, so 3 entries give 3 and leave 2; an empty stack gives 0 and
// resets the entry.
std::int32_t WindowManagerAttributes::PopStack(Array<AttributesHistory>& stack, AttributesHistory& entry) {
  const std::int32_t count = stack.GetCount();
  if (count == 0) {
    entry = AttributesHistory{};
    return 0;
  }
  entry = stack[count - 1];
  stack.RemoveAt(count - 1);
  return count;
}

void WindowManagerAttributes::OnWindowToolCommand(std::int32_t buttonId) {
  if (pinned) return;
  AttributesHistory entry;
  if (buttonId == kCommandBack && backStack.GetCount() > 0) {
    // The current entry goes onto the opposite stack before ShowHistoryEntry overwrites it. With A
    // and B behind and C shown, Back leaves A behind, shows B and puts C ahead.
    forwardStack.Add(current);
    PopStack(backStack, entry);
    ShowHistoryEntry(entry);
  } else if (buttonId == kCommandForward && forwardStack.GetCount() > 0) {
    backStack.Add(current);
    PopStack(forwardStack, entry);
    ShowHistoryEntry(entry);
  }
  Redraw(u"WindowManagerAttributes::OnWindowToolCommand", kRedrawAll);
}

}  // namespace QEL
