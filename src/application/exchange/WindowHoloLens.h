#pragma once
// The tool window of the HoloLens player export: figures of the current document counted
// when it opens, the export options, the output path, the camera for the player, a
// progress bar and a log. It starts the export thread and reports what the thread sends:
// the thread only queues lines and values under the window's lock, and the window's 50 ms
// timer on the user-interface thread shows them, so no control is touched from the thread.
// The window stops and joins the thread before it comes apart: on the close the user agreed
// to, and at the start of its destructor.
#include <cstdint>

#include "application/exchange/HoloLensExport.h"
#include "library/core/Array.h"
#include "library/core/String.h"
#include "library/gui/Window.h"
#include "library/gui/WindowTimer.h"
#include "platform/win32/Types.h"

namespace QEL {

class AttributeTemplate;
class ControlGroup;
class ControlStatus;
class DataContainer;
class DocumentScene;

class WindowHoloLens : public Window {
 public:
  static constexpr std::int32_t kClassId = 0x670;
  static constexpr std::int32_t kTitleId = 0x1020;
  static constexpr std::int32_t kTimerMilliseconds = 50;
  // Figures.
  static constexpr std::int32_t kSurfaceCountId = 0x1100;
  static constexpr std::int32_t kPolygonCountId = 0x1110;
  static constexpr std::int32_t kVertexCountId = 0x1120;
  static constexpr std::int32_t kLightCountId = 0x1130;
  static constexpr std::int32_t kMaterialCountId = 0x1140;
  static constexpr std::int32_t kTextureCountId = 0x1150;
  static constexpr std::int32_t kSurfaceMemoryId = 0x1180;
  static constexpr std::int32_t kTextureMemoryId = 0x1190;
  static constexpr std::int32_t kOtherMemoryId = 0x11A0;
  static constexpr std::int32_t kTotalMemoryId = 0x11B0;
  // Options.
  static constexpr std::int32_t kKeepNodeAnimationId = 0x1200;
  static constexpr std::int32_t kKeepModifierAnimationId = 0x1210;
  static constexpr std::int32_t kKeepMaterialAnimationId = 0x1230;
  static constexpr std::int32_t kKeepTextureAnimationId = 0x1240;
  static constexpr std::int32_t kLightsModeId = 0x1300;
  static constexpr std::int32_t kMaterialsModeId = 0x1310;
  static constexpr std::int32_t kEnvironmentModeId = 0x1320;
  static constexpr std::int32_t kProbeModeId = 0x1330;
  static constexpr std::int32_t kCompressTexturesId = 0x1400;
  static constexpr std::int32_t kMipMapsId = 0x1410;
  static constexpr std::int32_t kTextureSizeId = 0x1420;
  static constexpr std::int32_t kPathId = 0x1500;
  static constexpr std::int32_t kCameraId = 0x1510;
  static constexpr std::int32_t kStartId = 0x1520;
  static constexpr std::int32_t kCancelId = 0x1530;
  static constexpr std::int32_t kProgressId = 0x1540;
  static constexpr std::int32_t kLogId = 0x1550;
  // Controls without a value.
  static constexpr std::int32_t kOptionsGroupId = 0x1000;
  static constexpr std::int32_t kLogGroupId = 0x1010;
  static constexpr std::int32_t kPanelGroupId = 0x2000;
  static constexpr std::int32_t kFiguresSectionId = 0x2010;
  static constexpr std::int32_t kAnimationSectionId = 0x2020;
  static constexpr std::int32_t kAdjustmentsSectionId = 0x2030;
  static constexpr std::int32_t kTexturesSectionId = 0x2040;
  static constexpr std::int32_t kOutputSectionId = 0x2050;
  static constexpr std::int32_t kSeparatorId = 0x2100;

  // Counts and offers the current document; the path is the output file.
  explicit WindowHoloLens(String path);
  // With the export thread of the caller's choice.
  WindowHoloLens(String path, ThreadExportHoloLens& thread);
  WindowHoloLens(const WindowHoloLens&) = delete;
  WindowHoloLens& operator=(const WindowHoloLens&) = delete;
  ~WindowHoloLens() override;

  // Makes the top-level host, lists the window as open and starts its timer; false when
  // the native window cannot be made (the window is listed all the same).
  bool Open();

  String GetClassName() const override { return u"WindowHoloLens"; }
  std::int32_t GetClassId() const override { return kClassId; }
  void OnMessage(std::int32_t id, std::int64_t parameter) override;
  // Asks before a running export is cancelled; No keeps the window open, Yes stops the
  // export and waits for its thread to end.
  bool CanClose() override;
  // The Start button only while no export runs.
  bool IsControlEnabled(Control* control) override;
  bool IsControlVisible(Control* control) override;
  // Fills the camera combo with the current document's cameras.
  bool GetListColumns(Control* control) override;
  void ControlNotifyCommand(Control* control, std::int32_t argument) override;
  void OnSize(std::int32_t width, std::int32_t height) override;
  void OnTimer(WindowTimer* entry, std::int32_t fireCount) override;

  // Copies the options from the container and starts the export thread; false, with an
  // "ERROR: " line in the log, when the thread cannot start.
  bool StartExport();
  void CancelExport();
  // The log lines queued by the thread go to the log control; the progress is redrawn.
  void ShowProgress();

  bool IsExporting();
  void ClearLog();

  // The export thread's reports: queued under the lock, never drawn from the thread.
  void AddLogLine(const String& line);
  void SetProgress(double progress);
  void OnExportFinished();

  // A file chosen for the open window is the output of the next export, and its row shows it.
  void ChoosePath(const String& path);

  DataContainer* GetValues() const { return values; }
  const HoloLensExportOptions& GetOptions() const { return options; }
  ControlStatus* GetLogControl() const { return logControl; }
  ControlGroup* GetOptionsGroup() const { return optionsGroup; }
  // Every line of every export, in order.
  void GetLogLines(Array<String>& out);
  double GetProgress();

 protected:
  virtual bool ConfirmCancel();

 private:
  void BuildTemplate();
  void BuildDialog(ControlGroup* parent);
  void CreateControls();
  void UpdateStatistics();
  static std::int32_t ChooseDefaultCamera(DocumentScene* document);

  // What the thread calls: a member and not the window itself, so that the thread never
  // makes a virtual call of the window, whose table changes as a derived window is destroyed
  // before the window's own destructor has stopped the thread.
  class ExportReports final : public HoloLensExportReceiver {
   public:
    explicit ExportReports(WindowHoloLens& window) : window(window) {}
    void AddLogLine(const String& line) override { window.AddLogLine(line); }
    void SetProgress(double progress) override { window.SetProgress(progress); }
    void OnExportFinished() override { window.OnExportFinished(); }

   private:
    WindowHoloLens& window;
  };

  ThreadExportHoloLens& thread;
  ExportReports reports{*this};
  AttributeTemplate* optionTemplate = nullptr;
  DataContainer* values = nullptr;
  ControlGroup* optionsGroup = nullptr;
  ControlGroup* logGroup = nullptr;
  ControlStatus* logControl = nullptr;
  WindowTimer timer;
  HoloLensExportOptions options;
  Array<String> lines;
  // How many of the lines the log control already shows.
  std::int32_t shownLines = 0;
  // The thread's last progress, shown by the timer.
  double threadProgress = 0.0;
  bool exporting = false;
  bool logChanged = false;
  volatile LONG lock = 0;
};

}  // namespace QEL
