/*
 * Runs an offline render on the render thread and shows, logs and saves its results on the
 * user-interface thread. StartRender checks the settings, opens the output and starts the thread,
 * which reports back through calls such as BeginFrame, SetProgress, FrameDone and RenderFinished.
 * Those calls only store values, log lines and bitmaps under one spin lock. A repeating timer
 * collects them, saves the frames, refreshes the controls and calls Finish once the thread has
 * reported its end. Cancel stops the thread and then runs the same collecting step itself, so
 * frames already handed over are not lost.
 */
#include "application/WindowRender.h"

#include "application/CommandHandler.h"
#include "application/DocumentScene.h"
#include "application/ProgramGlobals.h"
#include "application/RenderCamera.h"
#include "library/core/SpinLockGuard.h"
#include "library/data/CustomDataView.h"
#include "library/data/Data.h"
#include "library/core/Messages.h"
#include "library/gui/ControlGripper.h"
#include "library/gui/ControlGroup.h"
#include "library/gui/ControlImageView.h"
#include "library/gui/Dialog.h"
#include "library/gui/MenuData.h"
#include "library/image/Bitmap.h"
#include "platform/win32/Com.h"
#include "platform/win32/ui/Messages.h"
#include "platform/win32/ui/User.h"

namespace QEL {

namespace {

// Shared by all render windows; while it is null, StartRender fails with a line in the log.
WindowRender::RendererFactory rendererFactory = nullptr;
const CustomDataView* activeViewRecord = nullptr;

constexpr std::int32_t kSettingsGroupId = 0x2000;
constexpr std::int32_t kProgressSectionId = 0x2010;
constexpr std::int32_t kFrameGroupId = 0x2020;
constexpr std::int32_t kTotalGroupId = 0x2030;
constexpr std::int32_t kSettingsSectionId = 0x2040;
constexpr std::int32_t kPanelWidth = 354;
constexpr std::int32_t kLogWidth = 360;
constexpr std::int32_t kLogHeight = 180;

// What the panel shows: the render thread's values, copied for the user-interface thread.
constexpr std::int32_t kShownIds[] = {
    WindowRender::kOutputWidthId, WindowRender::kOutputHeightId, WindowRender::kOutputFormatId,
    WindowRender::kFirstFrameId,  WindowRender::kLastFrameId,    WindowRender::kFrameStepId,
    WindowRender::kFrameIndexId,  WindowRender::kFrameCountId,   WindowRender::kFrameProgressId,
    WindowRender::kStatusId,      WindowRender::kCurrentFrameId, WindowRender::kFrameTimeId,
    WindowRender::kProgressId,    WindowRender::kIndexTextId,    WindowRender::kTotalTimeId};

// None means that no end has been reported since TakeHandedFrames last looked.
constexpr std::int32_t kFinishedNone = 0;
constexpr std::int32_t kFinishedComplete = 1;
constexpr std::int32_t kFinishedIncomplete = 2;

String Number(std::int32_t value) { return String::FromIntDefault(value); }

String TwoDigits(std::int64_t value) { return String::FromInt(static_cast<std::int32_t>(value), 2, false); }

bool IsVideo(const RenderProperties::Settings& settings) {
  return settings.outputFormat == RenderProperties::kFormatVideo;
}

String UpperExtension(std::int32_t format) {
  const String extension = GetImageFileExtension(static_cast<ImageFileType>(format));
  String upper;
  // Only the letters a to z are changed; digits and other characters pass through.
  for (std::int32_t i = 0; i < extension.GetLength(); ++i) {
    const char16_t unit = extension[i];
    upper.AppendChar(unit >= u'a' && unit <= u'z' ? static_cast<char16_t>(unit - u'a' + u'A') : unit);
  }
  return upper;
}

}  // namespace

void WindowRender::SetRendererFactory(RendererFactory factory) { rendererFactory = factory; }

void WindowRender::SetActiveViewRecord(const CustomDataView* record) { activeViewRecord = record; }

// Folder "out" and file "shot" give "out/shot.avi" for video, whatever the frame, so all its
// frames share one name. Stills add an underscore, the frame number and the extension of their
// format. An empty folder gets no slash, which keeps the name relative.
String WindowRender::BuildOutputFileName(const RenderProperties::Settings& s, std::int32_t frame) {
  String name = s.outputFolder;
  if (!name.IsEmpty() && name[name.GetLength() - 1] != u'/') name.AppendChar(u'/');
  name.Append(s.outputFile);
  if (IsVideo(s)) {
    name.Append(u".avi");
  } else {
    name.Append(String(u"_") + String::FromInt(frame, 5, false) + u"." +
                GetImageFileExtension(static_cast<ImageFileType>(s.outputFormat)));
  }
  return name;
}

String WindowRender::FormatDuration(std::int64_t seconds) {
  if (seconds < 0) seconds = 0;
  // The days keep a single digit and start again at 0 after ten days. For example, 90061 seconds
  // split into 1 day, 1 hour, 1 minute and 1 second.
  const std::int64_t days = seconds / 86400 % 10;
  return Number(static_cast<std::int32_t>(days)) + u":" + TwoDigits(seconds / 3600 % 24) + u":" +
         TwoDigits(seconds / 60 % 60) + u":" + TwoDigits(seconds % 60);
}

WindowRender::WindowRender() : thread(GetThreadRender()) {
  values.SetBitmap(kFrameImageId, nullptr);
  values.SetFloat64(0x1090, 1.0);
  for (std::int32_t id : {kOutputWidthId, kOutputHeightId, kFirstFrameId, kLastFrameId, kFrameStepId, kFrameIndexId,
                          kFrameCountId, kCurrentFrameId})
    values.SetInt32(id, 0);
  for (std::int32_t id : {kOutputFormatId, kStatusId, kFrameTimeId, kIndexTextId, kTotalTimeId})
    values.SetString(id, String());
  values.SetFloat64(kFrameProgressId, 0.0);
  values.SetFloat64(kProgressId, 0.0);
  // Find's result is dereferenced unchecked, so an id added to kShownIds must also be given a
  // value above. Both containers must be filled before BuildControls binds controls to them.
  for (std::int32_t id : kShownIds) shown.SetData(id, *values.Find(id));
  SetTitle(GetString(kTitleId));
  SetHasTitleBar(false);
  SetSizeLimits(kMinWidth, kMinHeight, -1, -1);
  SetMenuData(BuildMenu(), 0, false);
  BuildControls();
  CoInitialize(nullptr);
}

WindowRender::~WindowRender() {
  paused = false;
  // The thread is stopped before the handed frames are collected, so that it adds no more behind
  // them.
  thread.Stop();
  KillTimer(&timer);
  // The controls are bound to the values, which go before the window's own part.
  RemoveControls(true);
  // Frames the timer has not yet taken still belong to the window; they are freed here without
  // being saved.
  Array<HandedFrame> frames;
  std::int32_t finished = kFinishedNone;
  TakeHandedFrames(frames, finished);
  for (std::int32_t i = 0; i < frames.GetCount(); ++i) delete frames[i].bitmap;
  delete lastFrame;
}

MenuData* WindowRender::BuildMenu() {
  MenuData* root = MenuData::CreateRoot();
  MenuData* menu = root ? MenuData::AddSubMenuById(root, kMenuStrings, kMenuId, -1) : nullptr;
  if (!menu) return root;
  MenuData::AddItemById(menu, kMenuStrings, kCommandLastFrame, 0);
  MenuData::AddSeparator(menu);
  for (std::int32_t id : {kCommandCancel, kCommandPause, kCommandResume}) MenuData::AddItemById(menu, kMenuStrings, id, 0);
  return root;
}

void WindowRender::BuildControls() {
  for (ControlGroup** group : {&imageGroup, &logGroup}) {
    *group = new (std::nothrow) ControlGroup(this);
    // A group that could not be made stays null, and OnSize skips it.
    if (!*group) continue;
    (*group)->SetGroupKind(ControlGroup::kKindFrame);
    AddControl(*group);
  }
  imageView = new (std::nothrow) ControlImageView(this);
  if (imageView) {
    // Unlike the panel's rows, the image view is bound to the thread-shared values. OnTimer
    // exchanges the bitmap inside this same entry, so the binding holds from frame to frame.
    imageView->Bind(nullptr, values.Find(kFrameImageId), kFrameImageId, -1, kClassId);
    imageView->SetZoomValue(values.Find(kZoomId));
    imageView->Create(8, 40, 100, 100, 1);
    AddControl(imageView);
  }
  logControl = new (std::nothrow) ControlStatus(this);
  if (logControl) {
    logControl->Create(8, 40, kLogWidth, kLogHeight, 1);
    AddControl(logControl);
  }
  panelGroup = new (std::nothrow) ControlGroup(this);
  if (!panelGroup) return;
  AddControl(panelGroup);
  // The builder lives only for this call; the controls it makes stay with the window. They are
  // bound to the copy in shown, which CopyShownValues renews on every tick.
  Dialog panel(this);
  panel.SetData(&shown, nullptr, kClassId);
  Control* settingsGroup = panel.AddGroup(panelGroup, kSettingsGroupId, Dialog::kGroupOuter);
  Control* settingsSection = panel.AddSection(settingsGroup, kSettingsSectionId, nullptr);
  for (std::int32_t id : {kOutputWidthId, kOutputHeightId, kOutputFormatId, kFrameStepId, kFirstFrameId, kLastFrameId})
    panel.AddEdit(settingsSection, id, Dialog::kEditPlain, 0, true, true);
  Control* progressSection = panel.AddSection(settingsGroup, kProgressSectionId, nullptr);
  Control* frameGroup = panel.AddGroup(progressSection, kFrameGroupId, ControlGroup::kKindFrame);
  panel.AddProgress(frameGroup, kFrameProgressId);
  for (std::int32_t id : {kStatusId, kCurrentFrameId, kFrameTimeId}) panel.AddEdit(frameGroup, id, Dialog::kEditPlain, 0, true, true);
  Control* totalGroup = panel.AddGroup(progressSection, kTotalGroupId, ControlGroup::kKindFrame);
  panel.AddProgress(totalGroup, kProgressId);
  for (std::int32_t id : {kIndexTextId, kTotalTimeId}) panel.AddEdit(totalGroup, id, Dialog::kEditPlain, 0, true, true);
  panel.AddButton(progressSection, kCancelButtonId);
  pauseButton = panel.AddButton(progressSection, kPauseButtonId);
  if (pauseButton) pauseButton->SetText(GetString(kPauseTextId));
}

bool WindowRender::Open(std::int32_t id) {
  if (!CreateTopLevel(kPlaceAsGiven, title, GetInitialRect(), id, true, false)) return false;
  // Apart from Cancel, this timer is what moves frames and log lines out of the shared state, so a
  // window without it would show and save nothing while rendering.
  SetTimer(&timer, WindowTimer::kRepeating, kTimerMilliseconds);
  const RectInt client = GetClientRect();
  // Lays the controls out at once from the real client size; BuildControls gave them only
  // provisional places.
  OnSize(client.right - client.left, client.bottom - client.top);
  Redraw(u"WindowRender::Open", kRedrawAll);
  return true;
}

// Returns true only when the thread is running. The steps go from cheap to costly: the range is
// checked before a file is created, and the AVI file is opened before a renderer is made, so the
// later failures have to close it again.
bool WindowRender::StartRender() {
  if (rendering) return false;
  settings = RenderProperties::GetCurrentSettings();
  // Leftovers of the previous run are cleared here; an old saveFailed would make Finish report
  // this render as failed.
  cancelled = false;
  saveFailed = false;
  aviOpen = false;
  finishedState = kFinishedNone;
  ShowSettings();
  RenderRange range;
  range.width = settings.width;
  range.height = settings.height;
  range.firstFrame = settings.startFrame;
  range.lastFrame = settings.endFrame;
  range.frameStep = settings.frameStep;
  // An empty string means the range was accepted; otherwise it holds the reason shown in the log.
  const String refused = range.Check();
  if (!refused.IsEmpty()) {
    AddLine(String(u" *** Render settings refused: ") + refused);
    SetStatus(u"Render Failed.");
    return false;
  }
  if (settings.saveOutput) {
    // For stills this is just the name of the first frame, shown in the log; for video it is the
    // file opened below. The 0 has no effect, since a video name ignores the frame.
    const String first = BuildOutputFileName(settings, IsVideo(settings) ? 0 : settings.startFrame);
    if (IsVideo(settings)) {
      String error = u"None";
      if (!avi.Open(nullptr, first, settings.width, settings.height, error)) {
        AddLine(String(u" *** Failed creating AVI file: ") + error);
        return false;
      }
      aviOpen = true;
    }
    AddLine(String(u" * Output: ") + first);
  }
  auto* scene = CurrentScene();
  CustomDataView* camera = scene ? ChooseRenderCamera(*scene, settings.renderView, activeViewRecord) : nullptr;
  RenderFrameSource* source = nullptr;
  if (rendererFactory) {
    // The camera is handed to the factory and not deleted here afterwards.
    source = rendererFactory(settings, camera);
  } else {
    // With no factory to take the camera, it is freed here.
    delete camera;
  }
  // Covers both the lack of a factory and a factory that returned no source.
  if (!source) {
    AddLine(u" *** No renderer is available for offline rendering.");
    SetStatus(u"Render Failed.");
    if (aviOpen) avi.Close();
    aviOpen = false;
    return false;
  }
  // Set before the start so that a failed start can go through Finish, which clears the flag,
  // stops both clocks and closes the AVI file.
  rendering = true;
  totalTime.Start();
  frameTime.Start();
  String error;
  if (!thread.Start(this, source, range, &error)) {
    AddLine(String(u" *** ") + error);
    Finish(false);
    return false;
  }
  return true;
}

void WindowRender::AddLine(String text) {
  SpinLockGuard::Acquire(&lock);
  SpinLockGuard guard(&lock);
  log.Add(text);
  // Set under the same lock as the line itself, so ShowLog cannot see one without the other.
  logChanged = true;
}

void WindowRender::SetStatus(String text) {
  SpinLockGuard::Acquire(&lock);
  SpinLockGuard guard(&lock);
  values.SetString(kStatusId, text);
}

// The index counts from 1, and the total bar counts only the frames before the current one: at
// frame 3 of 10 the text is "3/10" and the bar stands at (3 - 1) / 10 = 0.2, whatever the
// fraction. When not busy, or when the count is 0, the total is 0, which also avoids the division.
void WindowRender::SetProgress(double fraction, bool busy) {
  SpinLockGuard::Acquire(&lock);
  SpinLockGuard guard(&lock);
  const std::int32_t index = values.GetInt32(kFrameIndexId), count = values.GetInt32(kFrameCountId);
  values.SetString(kIndexTextId, Number(index) + u"/" + Number(count));
  values.SetFloat64(kFrameProgressId, fraction);
  values.SetFloat64(kProgressId, busy && count > 0 ? static_cast<double>(index - 1) / count : 0.0);
}

bool WindowRender::BeginFrame(std::int32_t frame, std::int32_t index, std::int32_t total) {
  SpinLockGuard::Acquire(&lock);
  SpinLockGuard guard(&lock);
  values.SetInt32(kFirstFrameId, settings.startFrame);
  values.SetInt32(kLastFrameId, settings.endFrame);
  values.SetInt32(kFrameStepId, settings.frameStep);
  values.SetInt32(kFrameIndexId, index);
  values.SetInt32(kFrameCountId, total);
  values.SetInt32(kCurrentFrameId, frame);
  // Every frame starts a new log. The extra flag is needed because the number of lines cannot show
  // a clear: five old lines replaced by five new ones would look unchanged.
  log.Clear();
  logChanged = true;
  logCleared = true;
  return true;
}

void WindowRender::FrameDone(std::int32_t frame, const Bitmap& bitmap) {
  // The thread's bitmap is overwritten by its next frame: the window keeps a copy.
  Bitmap* copy = bitmap.Clone();
  // The lock is taken only after the copy is made, so the user-interface thread does not wait
  // while a large bitmap is duplicated.
  SpinLockGuard::Acquire(&lock);
  SpinLockGuard guard(&lock);
  // On success the list owns the copy until TakeHandedFrames passes it on. A frame that could not
  // be copied or queued sets saveFailed, and Finish then reports the render as failed even if the
  // thread completed.
  if (!copy || !handedFrames.Add(HandedFrame{frame, copy})) {
    delete copy;
    saveFailed = true;
  }
}

// Only leaves a note for the timer: closing the file and reporting the result happen in Finish on
// the user-interface thread.
void WindowRender::RenderFinished(bool completed) {
  SpinLockGuard::Acquire(&lock);
  SpinLockGuard guard(&lock);
  finishedState = completed ? kFinishedComplete : kFinishedIncomplete;
}

// Takes the frames and the end state in one locked step, so a reported end arrives together with
// the frames handed over before it. The bitmaps now belong to the caller, and clearing the state
// lets one report be acted on only once.
void WindowRender::TakeHandedFrames(Array<HandedFrame>& frames, std::int32_t& finished) {
  SpinLockGuard::Acquire(&lock);
  SpinLockGuard guard(&lock);
  for (std::int32_t i = 0; i < handedFrames.GetCount(); ++i) frames.Add(handedFrames[i]);
  handedFrames.Clear();
  finished = finishedState;
  finishedState = kFinishedNone;
}

void WindowRender::OnTimer() {
  Array<HandedFrame> frames;
  std::int32_t finished = kFinishedNone;
  TakeHandedFrames(frames, finished);
  for (std::int32_t i = 0; i < frames.GetCount(); ++i) {
    Bitmap* frame = frames[i].bitmap;
    if (settings.saveOutput) {
      const String name = BuildOutputFileName(settings, frames[i].frame);
      if (!SaveFrame(name, *frame)) {
        AddLine(String(u" *** Failed saving frame ") + Number(frames[i].frame) + u" to " + name);
        // The render goes on after a failed save; the flag makes Finish report the failure at the
        // end.
        saveFailed = true;
      } else if (!IsVideo(settings)) {
        AddLine(String(u" * Saved ") + name);
      }
    }
    // A frame may be 8192 pixels square: the render thread, which takes the same lock for
    // every progress step, waits only for the exchange of the pointers.
    Bitmap* shown = frame->Clone();
    Bitmap* replaced = nullptr;
    {
      SpinLockGuard::Acquire(&lock);
      SpinLockGuard guard(&lock);
      if (Data* image = values.FindAny(kFrameImageId)) {
        replaced = image->ExchangeBitmap(shown);
      } else {
        values.SetBitmap(kFrameImageId, shown);
      }
    }
    // Freed after the lock is released, to keep the locked part short.
    delete replaced;
    delete lastFrame;
    // The handed bitmap itself becomes lastFrame while its clone is on display, so each has its
    // own owner and can be freed separately.
    lastFrame = frame;
    // The time per frame therefore runs from the moment the window picked up the previous frame.
    frameTime.Start();
  }
  // Comes after the loop because Finish closes the AVI file, which the last frames still had to be
  // written to. The check of rendering keeps a late report from finishing a render twice.
  if (finished != kFinishedNone && rendering) Finish(finished == kFinishedComplete);
  if (rendering) UpdateTimes();
}

void WindowRender::Finish(bool completed) {
  rendering = false;
  paused = false;
  frameTime.Stop();
  totalTime.Stop();
  // Called once more after both clocks have stopped, so the panel keeps the final times.
  UpdateTimes();
  if (aviOpen) avi.Close();
  aviOpen = false;
  // Cancel writes its own "Stopped" texts, which the failure report below would contradict.
  if (cancelled) return;
  // The thread's last status speaks of its last frame; the render as a whole failed when
  // a frame was not rendered or not saved.
  if (!completed || saveFailed) {
    AddLine(u" *** The render did not complete.");
    SetStatus(u"Render Failed.");
    SetProgress(0.0, false);
  }
}

bool WindowRender::SaveFrame(const String& name, const Bitmap& bitmap) {
  // The extension decides the path: anything but AVI becomes a file of its own, while AVI frames
  // are appended to the open file and fail when none is open.
  if (GetImageFileType(String::GetPathExtension(name)) != ImageFileAvi) return Bitmap::SaveToFile(name, bitmap);
  return aviOpen && avi.WriteFrame(bitmap);
}

void WindowRender::UpdateTimes() {
  frameTime.Update();
  totalTime.Update();
  SpinLockGuard::Acquire(&lock);
  SpinLockGuard guard(&lock);
  // Whole seconds only: 61999 milliseconds become 61 seconds, shown as 1 minute and 1 second.
  values.SetString(kFrameTimeId, FormatDuration(frameTime.elapsedMilliseconds / 1000));
  values.SetString(kTotalTimeId, FormatDuration(totalTime.elapsedMilliseconds / 1000));
}

// Writes the shared values without the lock, so it has to run before the thread is started. The
// frame range follows with BeginFrame.
void WindowRender::ShowSettings() {
  values.SetInt32(kOutputWidthId, settings.width);
  values.SetInt32(kOutputHeightId, settings.height);
  values.SetString(kOutputFormatId, UpperExtension(settings.outputFormat));
}

void WindowRender::GetLogLines(Array<String>& lines) {
  SpinLockGuard::Acquire(&lock);
  SpinLockGuard guard(&lock);
  lines.Clear();
  for (std::int32_t i = 0; i < log.GetCount(); ++i) lines.Add(log[i]);
}

bool WindowRender::ConfirmCancel() {
  // Every answer but No counts as consent, including the 0 that MessageBoxW returns when it cannot
  // show the box.
  return MessageBoxW(nullptr, u"Are you sure you want to cancel the render in progress? ",
                     u"Vantor", MB_YESNO | MB_ICONEXCLAMATION) != IDNO;
}

void WindowRender::Cancel() {
  // The flag is tested again after the question because the message box handles messages while it
  // is open: the timer can fire and finish the render before the user answers.
  if (!rendering || !ConfirmCancel() || !rendering) return;
  paused = false;
  // The pause is lifted first, so that the thread is not held in it while being stopped.
  thread.SetPause(false);
  thread.Stop();
  // Must be set before OnTimer, which may call Finish and would otherwise report a failed render.
  cancelled = true;
  // Frames finished before the quit are still shown and saved.
  OnTimer();
  AddLine(u"Stopped");
  SetStatus(u"Stopped");
  SetProgress(0.0, false);
  // If the thread reported its end, OnTimer has already finished the render; otherwise it is done
  // here.
  if (rendering) Finish(false);
}

bool WindowRender::IsCommandEnabled(std::int32_t commandId) {
  switch (commandId) {
    case kCommandLastFrame: return lastFrame != nullptr;
    case kCommandCancel: return rendering;
    case kCommandPause: return rendering && !paused;
    case kCommandResume: return rendering && paused;
    default: return Window::IsCommandEnabled(commandId);
  }
}

void WindowRender::OnWindowCommand(std::int32_t commandId) {
  switch (commandId) {
    case kCommandLastFrame: return;
    case kCommandCancel: Cancel(); return;
    case kCommandPause:
      // The state is checked again, so a repeated command does not signal the thread twice.
      if (rendering && !paused) {
        paused = true;
        thread.SetPause(true);
      }
      return;
    case kCommandResume:
      if (rendering && paused) {
        paused = false;
        thread.SetPause(false);
      }
      return;
    default: Window::OnWindowCommand(commandId);
  }
}

void WindowRender::ShowLog() {
  if (!logControl) return;
  Array<String> lines;
  bool changed = false, cleared = false;
  {
    SpinLockGuard::Acquire(&lock);
    SpinLockGuard guard(&lock);
    changed = logChanged;
    cleared = logCleared;
    logChanged = false;
    logCleared = false;
    if (cleared) logLinesShown = 0;
    // The log only grows between clears: only the lines the control lacks are copied.
    for (std::int32_t i = logLinesShown; changed && i < log.GetCount(); ++i) lines.Add(log[i]);
    logLinesShown = log.GetCount();
  }
  if (!changed) return;
  if (cleared) logControl->ClearLines();
  for (std::int32_t i = 0; i < lines.GetCount(); ++i) logControl->AddLine(lines[i]);
  logControl->Refresh();
}

void WindowRender::CopyShownValues() {
  SpinLockGuard::Acquire(&lock);
  SpinLockGuard guard(&lock);
  for (std::int32_t id : kShownIds) {
    if (const Data* value = values.Find(id)) shown.SetData(id, *value);
  }
}

void WindowRender::OnTimer(WindowTimer* entry, std::int32_t fireCount) {
  // Ticks of other timers belong to the base class.
  if (!entry || entry->timerId != timer.timerId) {
    Window::OnTimer(entry, fireCount);
    return;
  }
  const bool wasRendering = rendering, wasPaused = paused;
  // Only compared, never read, since OnTimer may have deleted this bitmap.
  const Bitmap* shownBefore = lastFrame;
  OnTimer();
  // Follows OnTimer so that the lines about saved frames appear in the same tick.
  ShowLog();
  // The bitmap was exchanged inside the bound entry, so the view has to be told of the change.
  if (lastFrame != shownBefore && imageView) imageView->SetValue(0);
  if (pauseButton) {
    const String caption = GetString(paused ? kPauseButtonId : kPauseTextId);
    if (pauseButton->GetText() != caption) pauseButton->SetText(caption);
  }
  // The controls read only the window's copy: the lock is never held while they paint.
  CopyShownValues();
  if (panelGroup) panelGroup->Refresh();
  // An idle window is not redrawn. The tick that ends a render still passes, because wasRendering
  // was true.
  if (!wasRendering && !rendering && lastFrame == shownBefore) return;
  Redraw(u"WindowRender::OnTimer", kRedrawAll);
  // Starting, ending and pausing change which commands are enabled, so the toolbar is asked to
  // update.
  if (rendering != wasRendering || paused != wasPaused) {
    GetCommandHandler().SendMessage(MESSAGE_UI_TOOLBAR_COMMAND_UPDATE, 0);
  }
}

bool WindowRender::IsControlEnabled(Control* control) {
  const std::int32_t id = control ? control->GetAttributeId() : 0;
  if (id == kCancelButtonId || id == kPauseButtonId) return rendering;
  return Window::IsControlEnabled(control);
}

bool WindowRender::IsControlChecked(Control* control) {
  if (control && control->GetAttributeId() == kPauseButtonId) return paused;
  return Window::IsControlChecked(control);
}

void WindowRender::ControlNotifyCommand(Control* control, std::int32_t argument) {
  const std::int32_t id = control ? control->GetAttributeId() : 0;
  if (id == kCancelButtonId) {
    OnWindowCommand(kCommandCancel);
  } else if (id == kPauseButtonId) {
    // One button serves both commands; the current state picks which one it sends.
    OnWindowCommand(paused ? kCommandResume : kCommandPause);
    if (pauseButton) pauseButton->SetText(GetString(paused ? kPauseButtonId : kPauseTextId));
  } else {
    Window::ControlNotifyCommand(control, argument);
    return;
  }
  Redraw(u"WindowRender::ControlNotifyCommand", kRedrawAll);
}

void WindowRender::OnMessage(std::int32_t id, std::int64_t parameter) {
  Window::OnMessage(id, parameter);
  if (id == MESSAGE_UI_REBUILD) Redraw(u"WindowRender::MessageHandler", kRedrawAll);
  if (id == MESSAGE_UI_UPDATE) Redraw(u"WindowRender::MessageHandler", 16);
}

// At a width of 1000 the left column is 638 wide and the panel runs from 640 to 994. At a height
// of 700 the image group ends at 498 and the log group spans 500 to 696, the same lower edge as
// the panel.
void WindowRender::OnSize(std::int32_t width, std::int32_t height) {
  const std::int32_t top = GetHeaderHeight();
  const std::int32_t left = width - 362;
  if (imageGroup) imageGroup->SetRect(0, 20, left, height - 222);
  if (imageView) imageView->SetRect(8, 40, left - 16, height - 240);
  if (logGroup) logGroup->SetRect(0, height - 200, left, 196);
  if (logControl) logControl->SetRect(8, height - 200, kLogWidth, kLogHeight);
  if (panelGroup) panelGroup->SetRect(width - 360, top + 6, kPanelWidth, height - top - 10);
  Window::OnSize(width, height);
}

bool WindowRender::OnCloseQuery() {
  if (!rendering) return true;
  Cancel();
  // If the user declined to cancel, the render is still going and the window stays open.
  return !rendering;
}

}  // namespace QEL
