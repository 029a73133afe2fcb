#pragma once
// The attribute manager of the window layout until the application's own exists: it shows
// the panel of the current document's single selected object, or of the document itself,
// built by the shown host into a scrolling root group. It rebuilds when the shown object
// changes, when asked to (MESSAGE_UI_MANAGER_ATTRIBUTES_REBUILD) and when the shown values
// were replaced by new objects (before it paints again).
#include <cstdint>

#include "library/gui/DockedWindows.h"

namespace QEL {

class ControlGroup;
class WindowHost;

class WindowManagerAttributes : public WindowDocked {
 public:
  static constexpr std::int32_t kRootGroupId = 0x1000;

  // A child of the frame, or a floating window without one.
  explicit WindowManagerAttributes(Frame* parentFrame, std::int32_t argument = 0);
  ~WindowManagerAttributes() override;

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

 protected:
  Window* MakeCopy(Frame* parentFrame) const override;

 private:
  void PlaceRoot();

  std::int32_t argument;
  ControlGroup* root = nullptr;
  bool rebuildPending = false;
  bool building = false;
};

}  // namespace QEL
