#pragma once
// The attribute manager: the panel of whatever is current (the single selected object,
// texture or material, the render settings, the project settings or the 3Dconnexion
// settings), built by that host into a scrolled group. The shown host answers the
// application's editing commands while it is shown. The manager keeps a back and forward
// history of what it showed, can be pinned to what it shows and locked in its mode, and
// offers key commands for the attributes selected in the panel and the presets of the
// class levels the panel shows.
#include <cstdint>

#include "application/RenderProperties.h"
#include "library/core/Array.h"
#include "library/gui/Window.h"

namespace QEL {

class BaseClass;
class ControlGroup;
class MenuData;
class PresetGroup;

struct AttributesHistory {
  std::int32_t mode = 0;
  std::int32_t shownId = -1;
};

class WindowManagerAttributes : public Window {
 public:
  static constexpr std::int32_t kClassId = 0x21;
  static constexpr std::int32_t kTitleId = 0xF000;
  static constexpr std::int32_t kMenuBarValue = 0x150;
  static constexpr std::int32_t kContextMenuValue = 0x151;

  // What is shown: the selected node, texture or material, the render, project or
  // 3Dconnexion settings.
  static constexpr std::int32_t kModeNode = 0;
  static constexpr std::int32_t kModeTexture = 1;
  static constexpr std::int32_t kModeMaterial = 2;
  static constexpr std::int32_t kModeRender = 3;
  static constexpr std::int32_t kModeProject = 4;
  static constexpr std::int32_t kModeSpaceMouse = 5;
  // The shown ids of the hosts that are no document objects.
  static constexpr std::int32_t kRenderId = -2;
  static constexpr std::int32_t kProjectId = -3;
  static constexpr std::int32_t kSpaceMouseId = -4;

  enum Command : std::int32_t {
    kCommandBack = 0x2000,
    kCommandForward = 0x2010,
    kCommandModeFirst = 0x5000,
    kCommandModeLast = 0x5005,
    kCommandPin = 0x5010,
    kCommandModeLock = 0x5011,
    kCommandDebugFirst = 0x5020,
    kCommandDebugLast = 0x5024,
    kCommandSetKey = 0x5110,
    kCommandDeleteKey = 0x5111,
    kCommandNextKey = 0x5112,
    kCommandPreviousKey = 0x5113,
    kCommandShowAnimation = 0x5120,
    kCommandDebugSelection = 0x5200,
    kCommandDebugAny = 0x5210,
    kCommandPresetFirst = 0x5300,
    kCommandPresetEnd = 0x6000,
  };
  // Preset commands: 0x100 per tab from 0x5300; within one, reset, save default, save new
  // and then the listed presets.
  static constexpr std::int32_t kPresetTabCount = 13;
  static constexpr std::int32_t kPresetsPerTab = 253;

  // A child of the frame, or a floating window without one.
  explicit WindowManagerAttributes(Frame* parentFrame);
  ~WindowManagerAttributes() override;

  String GetClassName() const override { return u"WindowManagerAttributes"; }
  std::int32_t GetClassId() const override { return kClassId; }
  Window* CreateCopy(Frame* parentFrame) override;

  // Ignored under the mode lock.
  void SetMode(std::int32_t value);
  std::int32_t GetMode() const { return mode; }
  // Decides what to show and shows it; a change of what is shown goes on the back stack.
  void UpdateAttributes(bool redraw);
  // Shows the entry without touching the stacks.
  void ShowHistoryEntry(const AttributesHistory& entry);
  // Rebuilds the panel of the host; the scroll position stays when the object is the one
  // shown already.
  void ShowPanel(WindowHost* host, BaseClass* object);
  MenuData* BuildMenuBar();
  MenuData* BuildContextMenu();

  void OnMessage(std::int32_t id, std::int64_t parameter) override;
  void OnPaint(DrawContext& context, const RectInt& clientRect) override;
  void OnHostPanelLost() override;
  bool IsCommandEnabled(std::int32_t commandId) override;
  bool IsCommandChecked(std::int32_t commandId) override;
  void OnWindowCommand(std::int32_t commandId) override;
  // The key selection draws as selected.
  bool IsControlHighlighted(Control* control, bool* partial) override;
  void ControlNotifyGroupToggled(Control* group) override;
  void ControlNotifyChange(Control* control) override;
  // component: the control's own component is selected, not the whole value.
  void ControlNotifySelected(Control* control, bool component) override;
  void ControlNotifyContextMenu(Control* control, const PointInt* screenPoint) override;
  bool IsButtonEnabled(std::int32_t buttonId) override;
  void OnWindowToolCommand(std::int32_t buttonId) override;

  bool IsPinned() const { return pinned; }
  bool IsRebuildPending() const { return rebuildPending; }
  bool IsModeLocked() const { return modeLocked; }
  std::int32_t GetShownId() const { return shownId; }
  const AttributesHistory& GetCurrentEntry() const { return current; }
  std::int32_t GetBackCount() const { return backStack.GetCount(); }
  std::int32_t GetForwardCount() const { return forwardStack.GetCount(); }
  ControlGroup* GetPanelGroup() const { return panel; }
  // The Shift and Ctrl keys as the key selection reads them; tests may replace it.
  using ModifierReader = std::int32_t (*)();
  static constexpr std::int32_t kShift = 1;
  static constexpr std::int32_t kControl = 2;
  static void SetModifierReader(ModifierReader reader);

 private:
  struct Shown {
    WindowHost* host = nullptr;
    BaseClass* object = nullptr;
    std::int32_t id = -1;
    String suffix;
  };
  struct PresetTab {
    std::int32_t index;
    ControlGroup* group;
    PresetGroup* presets;
  };

  Shown FindShown(std::int32_t forMode) const;
  Shown FindFixed(std::int32_t id) const;
  void ApplyShown(const Shown& shown);
  void SetCommandHook(WindowHost* host);
  void RebuildMenuBar();
  void CollectPresetTabs(Array<PresetTab>& tabs) const;
  void AddPresetEntries(MenuData* parent, const PresetTab& tab, const String& prefix) const;
  void RunPresetCommand(std::int32_t commandId);
  void RunKeyCommand(std::int32_t commandId);
  void ShowInAnimationEditor();
  static std::int32_t PopStack(Array<AttributesHistory>& stack, AttributesHistory& entry);

  RenderProperties renderProperties;
  Array<AttributesHistory> backStack;
  Array<AttributesHistory> forwardStack;
  AttributesHistory current;
  std::int32_t mode = kModeNode;
  std::int32_t shownId = -1;
  bool pinned = false;
  bool modeLocked = false;
  bool rebuildPending = false;
  ControlGroup* panel = nullptr;
  WindowHost* hooked = nullptr;
};

}  // namespace QEL
