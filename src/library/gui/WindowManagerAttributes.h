#pragma once
// The attribute manager of the window layout until the application's own exists: it shows
// the panel of the current document's single selected object, or of the document itself,
// built by the shown host into a scrolling root group. It rebuilds when the shown object
// changes, when asked to (MESSAGE_UI_MANAGER_ATTRIBUTES_REBUILD) and when the shown values
// were replaced by new objects (before it paints again).
#include <cstdint>

#include "library/gui/Window.h"

namespace QEL {

class ControlGroup;
class WindowHost;

class WindowManagerAttributes : public Window {
 public:
  static constexpr std::int32_t kRootGroupId = 0x1000;

  explicit WindowManagerAttributes(Frame* parentFrame = nullptr);
  ~WindowManagerAttributes() override;

  String GetClassName() const override { return u"WindowManagerAttributes"; }
  void OnMessage(std::int32_t id, std::int64_t parameter) override;
  void OnSize(std::int32_t width, std::int32_t height) override;
  void OnPaint(DrawContext& context, const RectInt& clientRect) override;
  void OnHostPanelLost() override;

  // The host the manager should show now: the single selected object, else the document.
  static WindowHost* FindCurrentHost();
  // Shows the current host, rebuilding only when it is another one than shown.
  void ShowCurrent();
  // Builds the shown host's panel anew.
  void Rebuild();

  WindowHost* GetShown() const { return GetHost(); }
  ControlGroup* GetRootGroup() const { return root; }
  bool IsRebuildPending() const { return rebuildPending; }

 private:
  void PlaceRoot();

  ControlGroup* root = nullptr;
  bool rebuildPending = false;
  bool building = false;
};

}  // namespace QEL
