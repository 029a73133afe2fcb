#pragma once
// The current document's project settings as its panel builder lays them out, in a
// scrolled group that is built again on every rebuild message, at the scroll position it
// had.
#include <cstdint>

#include "library/gui/Window.h"

namespace QEL {

class ControlGroup;

class WindowProjectSettings : public Window {
 public:
  static constexpr std::int32_t kClassId = 0x3A0;
  static constexpr std::int32_t kTitleId = 0xF000;

  WindowProjectSettings();
  ~WindowProjectSettings() override;

  String GetClassName() const override { return u"WindowProjectSettings"; }
  std::int32_t GetClassId() const override { return kClassId; }

  void BuildControls(bool rebuild);
  void OnMessage(std::int32_t id, std::int64_t parameter) override;
  void OnHostPanelLost() override;

  ControlGroup* GetPanelGroup() const { return panel; }

 private:
  ControlGroup* panel = nullptr;
};

}  // namespace QEL
