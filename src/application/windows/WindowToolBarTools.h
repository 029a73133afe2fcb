#pragma once
// The tools tool bar: the tool-selection buttons, four of them flyouts that remember the
// tool last chosen from their group, and a decorative side-bar picture in the room below
// the buttons when the bar is tall. Docked it runs top to bottom, floating left to right.
#include <cstdint>

#include "application/windows/WindowToolBar.h"

namespace QEL {

class ControlImage;
class Data;

class WindowToolBarTools : public WindowToolBar {
 public:
  static constexpr std::int32_t kClassId = 0x940;
  static constexpr std::int32_t kContext = 0x30;
  static constexpr std::int32_t kCollectionId = 0x100;
  static constexpr std::int32_t kSideBarId = 0x110;
  static constexpr std::int32_t kGroupCount = 4;
  // The side bar's room: the bar's height less this, at most kSideBarMaximum.
  static constexpr std::int32_t kSideBarStart = 380;
  static constexpr std::int32_t kSideBarMaximum = 256;

  WindowToolBarTools(Frame* parentFrame, std::int32_t orientation);
  ~WindowToolBarTools() override;

  String GetClassName() const override { return u"WindowToolBarTools"; }
  std::int32_t GetClassId() const override { return kClassId; }
  Window* CreateCopy(Frame* parentFrame) override;
  void OnMessage(std::int32_t id, std::int64_t parameter) override;
  bool IsControlEnabled(Control* control) override;
  bool IsControlChecked(Control* control) override;
  void ControlNotifyCommand(Control* control, std::int32_t argument) override;
  void ControlNotifyChange(Control* control) override;
  void OnSize(std::int32_t width, std::int32_t height) override;

  // The current document's current tool; -1 when there is none.
  static std::int32_t GetCurrentToolClassId();

  void Build(std::int32_t buildOrientation);
  const Sizes& GetSizes() const { return sizes; }
  ControlCollection* GetCollection() const { return collection; }
  ControlImage* GetSideBar() const { return sideBar; }
  // The command a flyout group's button shows, groups 0 to 3.
  std::int32_t GetGroupCommand(std::int32_t group) const { return groupCommands[group]; }

 private:
  void CreateFlyoutMenus();
  void LoadSideBar();

  Sizes sizes;
  std::int32_t builtOrientation;
  ControlCollection* collection = nullptr;
  ControlImage* sideBar = nullptr;
  Data* sideBarValue = nullptr;
  MenuData* flyouts[kGroupCount] = {};
  std::int32_t groupCommands[kGroupCount] = {0x2020, 0x2050, 0x2060, 0x2080};
};

}  // namespace QEL
