#pragma once
// The window that runs an offline render: it starts the render thread on the current
// document's render settings, shows each finished frame, keeps the progress log and times,
// saves every frame as a numbered image or appends it to a video, and lets the user pause,
// resume or cancel. The render thread reaches it only through the progress operations,
// which take the window's lock and queue what they bring; the window's timer, on the
// user-interface thread, shows and saves it, so no user-interface object and no file
// writer is touched from the render thread.
#include <atomic>
#include <cstdint>

#include "application/RenderProperties.h"
#include "library/core/Array.h"
#include "library/core/String.h"
#include "library/core/Timer.h"
#include "library/d3d/d3d11/AviWriter.h"
#include "library/data/DataContainer.h"
#include "library/gui/Window.h"
#include "library/renderer/RenderProgress.h"
#include "library/renderer/ThreadRender.h"
#include "platform/win32/Kernel.h"

namespace QEL {

class Bitmap;
class Control;
class ControlGroup;
class ControlImageView;
class ControlStatus;
class CustomDataView;
class MenuData;

class WindowRender : public Window, public RenderProgress {
 public:
  static constexpr std::int32_t kClassId = 800;
  static constexpr std::int32_t kTimerMilliseconds = 50;
  // Window attributes.
  static constexpr std::int32_t kFrameImageId = 0x1040;
  static constexpr std::int32_t kOutputWidthId = 0x1100;
  static constexpr std::int32_t kOutputHeightId = 0x1110;
  static constexpr std::int32_t kOutputFormatId = 0x1120;
  static constexpr std::int32_t kFirstFrameId = 0x1130;
  static constexpr std::int32_t kLastFrameId = 0x1140;
  static constexpr std::int32_t kFrameStepId = 0x1150;
  static constexpr std::int32_t kFrameIndexId = 0x1160;
  static constexpr std::int32_t kFrameCountId = 0x1170;
  static constexpr std::int32_t kFrameProgressId = 0x1200;
  static constexpr std::int32_t kStatusId = 0x1210;
  static constexpr std::int32_t kCurrentFrameId = 0x1220;
  static constexpr std::int32_t kFrameTimeId = 0x1230;
  static constexpr std::int32_t kProgressId = 0x1300;
  static constexpr std::int32_t kIndexTextId = 0x1310;
  static constexpr std::int32_t kTotalTimeId = 0x1320;
  static constexpr std::int32_t kZoomId = 0x1090;
  // Controls and texts.
  static constexpr std::int32_t kTitleId = 0x1030;
  static constexpr std::int32_t kCancelButtonId = 0x1380;
  static constexpr std::int32_t kPauseButtonId = 0x1390;
  // The pause button's caption while paused is its own text; while running, this one.
  static constexpr std::int32_t kPauseTextId = 0x13A0;
  static constexpr std::int32_t kMenuStrings = 19;
  static constexpr std::int32_t kMenuId = 0x910;
  static constexpr std::int32_t kMinWidth = 600;
  static constexpr std::int32_t kMinHeight = 600;
  // Commands.
  static constexpr std::int32_t kCommandLastFrame = 0xA000;
  static constexpr std::int32_t kCommandCancel = 0xA010;
  static constexpr std::int32_t kCommandPause = 0xA020;
  static constexpr std::int32_t kCommandResume = 0xA030;

  // Makes the renderer of one render on the user-interface thread, from the settings and
  // the camera view it is given (it takes the view over, also when it fails); null when it
  // cannot. The application installs the engine's; without one no render starts.
  using RendererFactory = RenderFrameSource* (*)(const RenderProperties::Settings& settings, CustomDataView* camera);
  static void SetRendererFactory(RendererFactory factory);
  // The record of the active 3D view window, which renders of the active view look
  // through; null when no view window is active. The application windows keep it current.
  static void SetActiveViewRecord(const CustomDataView* record);

  // The output of a frame: the folder and the platform separator (none for an empty
  // folder), the file name, and for images "_", the frame in at least five digits and the
  // format's extension; ".avi" for a video.
  static String BuildOutputFileName(const RenderProperties::Settings& settings, std::int32_t frame);
  // D:HH:MM:SS, the days modulo 10.
  static String FormatDuration(std::int64_t seconds);

  // The window is idle until StartRender: the render thread calls the window's virtual
  // operations, so whoever opens it starts the render once the object is complete.
  WindowRender();
  ~WindowRender() override;

  String GetClassName() const override { return u"WindowRender"; }
  std::int32_t GetClassId() const override { return kClassId; }
  // Where a new top-level window opens.
  static RectInt GetInitialRect() { return RectInt{100, 20, 1170, 800}; }
  // Creates the top-level window with its menu and starts the 50 ms timer; the id is the
  // shortcut context. False when the native window cannot be made.
  bool Open(std::int32_t id);

  // Starts a render when none runs; false, with the reason in the log, when it cannot.
  bool StartRender();
  bool RestartRenderer() { return StartRender(); }
  bool IsRendering() const { return rendering; }
  bool IsPaused() const { return paused; }

  // The render thread's progress operations.
  void AddLine(String text) override;
  void SetStatus(String text) override;
  void SetProgress(double frameFraction, bool busy) override;
  bool BeginFrame(std::int32_t frame, std::int32_t index, std::int32_t total) override;
  void FrameDone(std::int32_t frame, const Bitmap& bitmap) override;
  void RenderFinished(bool completed) override;

  // The 50 ms timer: shows and saves the frames handed over, ends a finished render and
  // brings the times up to date.
  void OnTimer();
  // The window's own timer: the step above, then the log, the image and the panel shown
  // again.
  void OnTimer(WindowTimer* entry, std::int32_t fireCount) override;
  bool IsCommandEnabled(std::int32_t commandId) override;
  void OnWindowCommand(std::int32_t commandId) override;
  // False keeps the window open: a running render is cancelled only when the user agrees.
  bool OnCloseQuery();
  bool CanClose() override { return OnCloseQuery(); }
  bool IsControlEnabled(Control* control) override;
  bool IsControlChecked(Control* control) override;
  void ControlNotifyCommand(Control* control, std::int32_t argument) override;
  void OnMessage(std::int32_t id, std::int64_t parameter) override;
  void OnSize(std::int32_t width, std::int32_t height) override;

  ControlImageView* GetImageView() const { return imageView; }
  ControlStatus* GetLogControl() const { return logControl; }
  ControlGroup* GetPanelGroup() const { return panelGroup; }
  Control* GetPauseButton() const { return pauseButton; }
  bool IsTimerRunning() const { return timer.timerId > 0; }

  const DataContainer& GetValues() const { return values; }
  // The progress log as the status control shows it.
  void GetLogLines(Array<String>& lines);
  const Bitmap* GetLastFrame() const { return lastFrame; }
  const RenderProperties::Settings& GetSettings() const { return settings; }

 protected:
  // Asks whether to cancel the render in progress; Yes answers true.
  virtual bool ConfirmCancel();

 private:
  struct HandedFrame {
    std::int32_t frame = 0;
    Bitmap* bitmap = nullptr;
  };

  void BuildControls();
  static MenuData* BuildMenu();
  // The log lines into the log control when they changed.
  void ShowLog();
  // The panel's values from the render thread's, under the lock.
  void CopyShownValues();
  void Cancel();
  void Finish(bool completed);
  bool SaveFrame(const String& name, const Bitmap& bitmap);
  void UpdateTimes();
  void ShowSettings();
  void TakeHandedFrames(Array<HandedFrame>& frames, std::int32_t& finishedState);

  RenderProperties::Settings settings;
  DataContainer values{u"WindowRender", -1};
  // The panel's copy of the values, read and written on the user-interface thread only.
  DataContainer shown{u"WindowRender", -1};
  Array<String> log;
  Array<HandedFrame> handedFrames;
  Bitmap* lastFrame = nullptr;
  AviWriter avi;
  ThreadRender& thread;
  ElapsedTimer frameTime;
  ElapsedTimer totalTime;
  // 0 running, 1 finished complete, 2 finished incomplete, handed over by the thread.
  std::int32_t finishedState = 0;
  bool rendering = false;
  bool paused = false;
  bool cancelled = false;
  bool logChanged = false;
  // Set when the log is emptied, so that the control starts again; the control holds the
  // first logLinesShown lines of the log.
  bool logCleared = false;
  std::int32_t logLinesShown = 0;
  // Set by the render thread when it cannot keep a frame and by the timer when it cannot
  // save one.
  std::atomic<bool> saveFailed{false};
  bool aviOpen = false;
  volatile LONG lock = 0;
  WindowTimer timer;
  ControlGroup* imageGroup = nullptr;
  ControlGroup* logGroup = nullptr;
  ControlGroup* panelGroup = nullptr;
  ControlImageView* imageView = nullptr;
  ControlStatus* logControl = nullptr;
  Control* pauseButton = nullptr;
};

}  // namespace QEL
