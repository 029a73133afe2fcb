#pragma once
// What the import and export option windows share: a framed options panel built from the
// window's own container, and below it a status list with the operation's log, laid out
// to the panel's height. Each window owns its template, its container and its operation.
#include <cstdint>

#include "library/core/String.h"
#include "library/gui/Window.h"

namespace QEL {

class AttributeTemplate;
struct BoundingBox;
class ControlGroup;
class ControlStatus;
class DataContainer;
class Dialog;

class WindowExchange : public Window {
 public:
  static constexpr std::int32_t kTitleId = 0x1020;
  static constexpr std::int32_t kPathId = 0x1100;
  static constexpr std::int32_t kOptionsGroupId = 0x1000;
  static constexpr std::int32_t kLogGroupId = 0x1010;
  static constexpr std::int32_t kMinWidth = 300;
  static constexpr std::int32_t kMinHeight = 560;
  static constexpr std::int32_t kMaxWidth = 800;
  static constexpr std::int32_t kMaxHeight = 1200;
  // The scale modes of the import windows.
  static constexpr std::int32_t kScaleFixed = 0;
  static constexpr std::int32_t kScaleAutomatic = 1;
  static constexpr std::int32_t kScaleCustom = 2;

  ~WindowExchange() override;

  // The native window, centred on the monitor under the mouse; false when none could be made (the window
  // still works, as the tests use it).
  bool Open(std::int32_t width, std::int32_t height);

  void ControlNotifyGroupToggled(Control* group) override;
  // A change can alter what other rows show or whether they are enabled, so the whole window repaints.
  void ControlNotifyChange(Control* control) override;
  void OnSize(std::int32_t width, std::int32_t height) override;

  // A file chosen for the open window takes effect at once, as one chosen in its path row:
  // the row shows it and the import windows scan it.
  void ChoosePath(const String& path);

  DataContainer* GetOptions() const { return options; }
  ControlStatus* GetStatus() const { return status; }
  ControlGroup* GetOptionsGroup() const { return optionsGroup; }
  // The log lines the status shows.
  std::int32_t GetShownLineCount() const;
  // Empty out of range.
  String GetShownLine(std::int32_t index) const;

  // The factor of positions for a scale mode: fixed 0.01, custom the value x 0.01, automatic
  // 10 / 10^ceil(log10 A) for the largest extent A, which puts it in (1, 10].
  static double ScaleFor(std::int32_t mode, double custom, double largestExtent);
  // The largest of the three extents; 0 for a box with a negative extent.
  static double LargestExtent(const BoundingBox& bounds);
  // "(x, y, z)" of the extents at the fixed scale, three decimals each.
  static String SizeText(const BoundingBox& bounds);

 protected:
  // The class id selects the window's texts; the status is bound to statusId.
  WindowExchange(std::int32_t classId, std::int32_t statusId);
  void CreateControls();
  virtual void CreateAttributes() = 0;
  virtual void BuildPanel(Dialog& dialog, Control* parent) = 0;
  String Text(std::int32_t id) const;
  // The status shows exactly these lines.
  void ShowLines(std::int32_t count, String (*line)(const void*, std::int32_t), const void* record);

  std::int32_t classId;
  std::int32_t statusId;
  AttributeTemplate* optionTemplate = nullptr;
  DataContainer* options = nullptr;
  ControlGroup* optionsGroup = nullptr;
  ControlGroup* logGroup = nullptr;
  ControlStatus* status = nullptr;
};

}  // namespace QEL
