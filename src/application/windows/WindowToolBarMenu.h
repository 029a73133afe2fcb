#pragma once
// The main menu: a one-line menu bar across the top of the main frame, rebuilt from command
// ids with every rebuild so that the recent files, the open documents and the debug-only
// entries are current. Its shortcut context is the global one, so every global shortcut's
// command reaches the command handler through this window.
#include <cstdint>

#include "application/windows/WindowToolBar.h"

namespace QEL {

class ControlMenu;

// A new tree the caller owns; null when memory runs out.
MenuData* BuildMainMenu();

class WindowToolBarMenu : public WindowToolBar {
 public:
  static constexpr std::int32_t kClassId = 0x900;
  static constexpr std::int32_t kContext = 0x10;
  static constexpr std::int32_t kMenuControlId = 0x100;
  // At most this many recent files are listed, 0x1031 to 0x103C.
  static constexpr std::int32_t kMaxRecentEntries = 12;
  static constexpr std::int32_t kRecentFileIcon = 656;

  explicit WindowToolBarMenu(Frame* parentFrame);

  String GetClassName() const override { return u"WindowToolBarMenu"; }
  std::int32_t GetClassId() const override { return kClassId; }
  bool CanToggleTitleBar() const override { return false; }
  void OnMessage(std::int32_t id, std::int64_t parameter) override;
  bool IsCommandEnabled(std::int32_t commandId) override;
  bool IsCommandChecked(std::int32_t commandId) override;
  void OnWindowCommand(std::int32_t commandId) override;
  bool IsControlEnabled(Control*) override { return true; }
  bool IsControlChecked(Control*) override { return false; }
  void ControlNotifyCommand(Control*, std::int32_t) override {}
  void ControlNotifyChange(Control* control) override;
  void OnSize(std::int32_t width, std::int32_t height) override;

  // False, with no tree and no listening, when the host cannot be made in the frame.
  bool CreateHost(Frame* parentFrame);
  void BuildControls();
  // The controls and the tree anew, laid out again.
  void Rebuild();

  ControlMenu* GetMenuControl() const { return menuControl; }

 private:
  ControlMenu* menuControl = nullptr;
};

}  // namespace QEL
