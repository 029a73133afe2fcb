#pragma once
// The six preference pages (general, colour scheme, grid, font, search paths, 3Dconnexion)
// as the pages of a tab control, built once for the life of the window. The configuration
// file is written whenever the window closes.
#include <cstdint>

#include "library/gui/Window.h"

namespace QEL {

class ControlGroup;
class ControlTab;
class WindowHost;

class WindowPreferences : public Window {
 public:
  static constexpr std::int32_t kClassId = 0x310;
  static constexpr std::int32_t kTitleId = 0xF000;
  static constexpr std::int32_t kTabId = 0x100;
  static constexpr std::int32_t kGeneralPage = 0x2000;
  static constexpr std::int32_t kColorSchemePage = 0x2010;
  static constexpr std::int32_t kGridPage = 0x2020;
  static constexpr std::int32_t kPathPage = 0x2030;
  static constexpr std::int32_t kFontPage = 0x2040;
  static constexpr std::int32_t kSpaceMousePage = 0x2060;

  explicit WindowPreferences(std::int32_t firstPage);
  ~WindowPreferences() override;

  String GetClassName() const override { return u"WindowPreferences"; }
  std::int32_t GetClassId() const override { return kClassId; }

  ControlGroup* AddPage(WindowHost* preferences, std::int32_t pageId);
  void BuildControls(std::int32_t firstPage);
  void ShowPage(std::int32_t pageId);
  void OnMessage(std::int32_t id, std::int64_t parameter) override;
  void OnSize(std::int32_t width, std::int32_t height) override;

  ControlTab* GetTabControl() const { return tabs; }

 private:
  ControlTab* tabs = nullptr;
};

}  // namespace QEL
