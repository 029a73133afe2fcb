#pragma once
// The tools manager: the options panel of the current document's current tool, which the
// tool builds into a scrolled group and which is built again whenever the tool, the
// selection or the structure changes. Its menu offers the tool, element-mode and snapping
// commands of the command handler.
#include <cstdint>

#include "library/gui/Window.h"

namespace QEL {

class ControlGroup;
class MenuData;
class Tool;

class WindowManagerTools : public Window {
 public:
  static constexpr std::int32_t kClassId = 0x24;
  static constexpr std::int32_t kTitleId = 0xF000;
  static constexpr std::int32_t kMenuBarValue = 0x130;
  static constexpr std::int32_t kPanelId = 0x1000;

  // A child of the frame, or a floating window without one (redrawn at once when asked).
  WindowManagerTools(Frame* parentFrame, bool redraw);
  ~WindowManagerTools() override;

  String GetClassName() const override { return u"WindowManagerTools"; }
  std::int32_t GetClassId() const override { return kClassId; }
  // A new tools manager in the frame; a floating one 80 pixels right of and below this one,
  // at its size.
  Window* CreateCopy(Frame* parentFrame) override;

  // The title and the panel for the current tool.
  void UpdateAttributes(bool redraw);
  static MenuData* BuildMenuBar();
  // Null without a current document or tool.
  static Tool* GetCurrentTool();

  void OnMessage(std::int32_t id, std::int64_t parameter) override;
  bool IsCommandEnabled(std::int32_t commandId) override;
  bool IsCommandChecked(std::int32_t commandId) override;
  void OnHostPanelLost() override;

  ControlGroup* GetPanelGroup() const { return panel; }

 private:
  ControlGroup* panel = nullptr;
};

}  // namespace QEL
