/*
 * Shows figures about the current scene, collects the export options and starts the export on a
 * ThreadExportHoloLens. The options and figures live in a container that the panel's rows are
 * bound to; StartExport copies them into a plain record for the thread. Log lines, progress and
 * the exporting flag are shared state behind one spin lock. The methods that report into that
 * state touch no controls; a timer started by Open calls ShowProgress, which copies the news under
 * the lock and updates the controls after releasing it.
 */
#include "application/exchange/WindowHoloLens.h"

#include <new>

#include "application/DocumentScene.h"
#include "application/ProgramGlobals.h"
#include "application/Shortcut.h"
#include "application/exchange/ObjectList.h"
#include "library/core/Messages.h"
#include "library/core/ProgramServices.h"
#include "library/core/SpinLockGuard.h"
#include "library/core/StringTable.h"
#include "library/data/AttributeTemplate.h"
#include "library/data/BaseClass.h"
#include "library/data/ClassLibrary.h"
#include "library/data/CustomDataView.h"
#include "library/data/Data.h"
#include "library/data/DataContainer.h"
#include "library/gui/ControlCombo.h"
#include "library/gui/ControlEdit.h"
#include "library/gui/ControlGripper.h"
#include "library/gui/ControlGroup.h"
#include "library/gui/Dialog.h"
#include "platform/win32/ui/Messages.h"
#include "library/nodes/Node.h"
#include "platform/win32/ui/User.h"

namespace QEL {

namespace {

constexpr std::int32_t kCameraFamily = 0x1200;
constexpr std::int32_t kSurfaceFamily = 0x1500;
constexpr std::int32_t kLightFamily = 0x1300;
// Keeps the family part of a class id: 0x1512 & 0xFF00 is 0x1500, a surface.
constexpr std::int32_t kFamilyMask = 0xFF00;
constexpr std::int32_t kPlainNumber = 0;
constexpr std::int32_t kByteSize = 5;
constexpr std::int32_t kFilePath = 15;
constexpr std::int32_t kOptionsGroupKind = 0;
constexpr std::int32_t kInnerGroupKind = 4;
constexpr std::int32_t kMinWidth = 0x1E0;
constexpr std::int32_t kMinHeight = 600;
// Both ends count, so the default camera is looked for in views 0 to 3.
constexpr std::int32_t kFirstView = 0;
constexpr std::int32_t kLastView = 3;

// The panel's collapsed states live as long as the program: a later window shows the
// sections as the user left them.
std::uint8_t sectionStates[6] = {};

// Counts the attribute tree alone; an object without one adds 0. The object itself must not be
// null.
std::int64_t MemoryOf(const BaseClass* object) {
  const DataContainer* tree = object->GetAttributeTree();
  return tree ? tree->GetMemorySize() : 0;
}

// The sums are kept in 64 bits but the container holds 32, so 3000000000 is shown as 2147483647
// instead of wrapping to a negative number. Just the upper end is checked, since the sums start at
// 0 and count upwards.
std::int32_t Saturated(std::int64_t value) { return value > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(value); }

// A missing container, a missing id and a value of another kind all read as false.
bool BoolOf(const DataContainer* values, std::int32_t id) {
  const Data* value = values ? values->Find(id) : nullptr;
  return value && value->GetKind() == DataKindBool && value->GetBool();
}

// Falls back to 0, which is not always the template's default: the lights mode starts at 1 there.
std::int32_t IntOf(const DataContainer* values, std::int32_t id) {
  const Data* value = values ? values->Find(id) : nullptr;
  return value && value->GetKind() == DataKindInt32 ? value->GetInt32() : 0;
}

}  // namespace

// Uses the thread object that the program provides; the other constructor accepts any, which is
// held by reference and must outlive the window.
WindowHoloLens::WindowHoloLens(String path) : WindowHoloLens(static_cast<String&&>(path), GetThreadExportHoloLens()) {}

WindowHoloLens::WindowHoloLens(String path, ThreadExportHoloLens& thread) : thread(thread) {
  timer.callback = nullptr;
  timer.mode = WindowTimer::kRepeating;
  // Marks the timer as not started, because the destructor passes it to KillTimer even when Open
  // was never called.
  timer.timerId = WindowTimer::kNotRunning;
  SetTitle(GetString(kTitleId));
  SetHasTitleBar(false);
  SetHasMenuRow(false);
  SetSizeLimits(kMinWidth, kMinHeight, -1, -1);
  // The order matters: the template step creates the container, CreateControls binds the rows to
  // it, and the path and statistics are written into it last.
  BuildTemplate();
  CreateControls();
  if (values) values->SetString(kPathId, path);
  UpdateStatistics();
}

WindowHoloLens::~WindowHoloLens() {
  // The thread was given a pointer to the reports member, so it is stopped while the window's
  // members still exist. The controls are removed before the container they were bound to.
  thread.Stop();
  UnregisterOpenWindow(this);
  KillTimer(&timer);
  RemoveControls(true);
  delete values;
  delete optionTemplate;
}

bool WindowHoloLens::Open() {
  const bool created =
      CreateTopLevel(kPlaceInWorkArea, GetTitle(), RectInt{100, 20, 640, 960}, kClassId, false, false);
  // Registration and timer do not depend on the native window having been made; the destructor
  // takes both back.
  RegisterOpenWindow(this);
  AddTimer(&timer, WindowTimer::kRepeating, kTimerMilliseconds, nullptr);
  AddRedrawFlags(kRedrawAll);
  Redraw(u"WindowHoloLens::WindowHoloLens", kRedrawAll);
  return created;
}

void WindowHoloLens::BuildTemplate() {
  optionTemplate = new (std::nothrow) AttributeTemplate(u"Undefined", -1);
  if (!optionTemplate) return;
  for (std::int32_t id : {kSurfaceCountId, kPolygonCountId, kVertexCountId, kLightCountId, kMaterialCountId,
                          kTextureCountId, kSurfaceMemoryId, kTextureMemoryId, kOtherMemoryId, kTotalMemoryId}) {
    // The figures get the full 32-bit range, so the template puts no limit on a count or a memory
    // size.
    optionTemplate->AddInt(id, 0, INT32_MIN, INT32_MAX);
  }
  optionTemplate->AddBool(kKeepNodeAnimationId, true);
  optionTemplate->AddBool(kKeepModifierAnimationId, true);
  optionTemplate->AddBool(kKeepMaterialAnimationId, true);
  optionTemplate->AddBool(kKeepTextureAnimationId, false);
  optionTemplate->AddInt(kLightsModeId, 1, 0, 3);
  optionTemplate->AddInt(kMaterialsModeId, 1, 0, 2);
  optionTemplate->AddInt(kEnvironmentModeId, 0, 0, 1);
  optionTemplate->AddInt(kProbeModeId, 1, 0, 2);
  optionTemplate->AddBool(kCompressTexturesId, true);
  optionTemplate->AddBool(kMipMapsId, true);
  optionTemplate->AddInt(kTextureSizeId, 4, 0, 5);
  optionTemplate->AddString(kPathId, String());
  optionTemplate->AddFloat(kProgressId, 0.0, 0.0, 0.0, 0.0, 0.0);
  values = optionTemplate->CreateContainer();
  // The camera has no entry in the template; its id goes straight into the container, and is -1
  // when there is no scene or no camera.
  if (values) values->SetInt32(kCameraId, ChooseDefaultCamera(CurrentScene()));
}

// The last camera view among the first four decides; without one, the first camera.
std::int32_t WindowHoloLens::ChooseDefaultCamera(DocumentScene* document) {
  if (!document) return -1;
  // -1 stands for no camera view found so far. With camera views at 0 and 2 holding the ids 7 and
  // 9, the later one wins and 9 is returned.
  std::int32_t camera = -1;
  for (std::int32_t i = kFirstView; i <= kLastView; ++i) {
    const CustomDataView* view = document->GetView(i);
    if (!view || view->GetViewType() != CustomDataView::kCamera) continue;
    const DataContainer* attributes = view->GetAttributes();
    // A camera view without attributes yields 0, which counts as a choice and keeps the first
    // camera in the list from being used.
    camera = attributes ? attributes->GetInt32(CustomDataView::kCameraId) : 0;
  }
  if (camera != -1) return camera;
  const ObjectList cameras(document->GetClassLibrary(), kCameraFamily, kFamilyMask);
  return cameras.GetCount() > 0 ? cameras.Get(0)->GetObjectId() : camera;
}

// Takes a snapshot of the scene and writes it into the container; without a container or a scene
// the old figures stay. If a surface has 200 bytes, a light 20, a material 30 and a texture 500,
// the surface memory is 200, the texture memory 500 and the total 750.
void WindowHoloLens::UpdateStatistics() {
  DocumentScene* document = CurrentScene();
  if (!values || !document) return;
  std::int64_t surfaces = 0, polygons = 0, vertices = 0, lights = 0, surfaceMemory = 0, textureMemory = 0,
               totalMemory = 0;
  // The mask compares the top digit alone, so cameras, lights and surfaces come in one list and
  // are told apart in the loop.
  const ObjectList nodes(document->GetClassLibrary(), 0x1000, 0xF000);
  for (std::int32_t i = 0; i < nodes.GetCount(); ++i) {
    Node* node = Node::FromObject(nodes.Get(i));
    // The root is left out of the counts and of the memory.
    if (!node || node->IsRoot()) continue;
    const std::int32_t family = node->GetClassId() & kFamilyMask;
    if (family == kSurfaceFamily) {
      ++surfaces;
      vertices += node->GetVertexCount();
      polygons += node->GetFaceCount();
      surfaceMemory += MemoryOf(node);
    } else if (family == kLightFamily) {
      ++lights;
    }
    // Outside the family test, so nodes that are neither surface nor light still add to the total.
    totalMemory += MemoryOf(node);
  }
  const ObjectList materials(document->GetClassLibrary(), 0x3000, 0xF000);
  const std::int32_t materialCount = materials.GetCount();
  for (std::int32_t i = 0; i < materialCount; ++i) totalMemory += MemoryOf(materials.Get(i));
  const ObjectList textures(document->GetClassLibrary(), 0x2000, 0xF000);
  const std::int32_t textureCount = textures.GetCount();
  for (std::int32_t i = 0; i < textureCount; ++i) {
    textureMemory += MemoryOf(textures.Get(i));
    // Textures go into their own sum and into the total, as the surfaces do above.
    totalMemory += MemoryOf(textures.Get(i));
  }
  values->SetInt32(kSurfaceCountId, Saturated(surfaces));
  values->SetInt32(kPolygonCountId, Saturated(polygons));
  values->SetInt32(kVertexCountId, Saturated(vertices));
  values->SetInt32(kLightCountId, Saturated(lights));
  values->SetInt32(kMaterialCountId, materialCount);
  values->SetInt32(kTextureCountId, textureCount);
  values->SetInt32(kSurfaceMemoryId, Saturated(surfaceMemory));
  values->SetInt32(kTextureMemoryId, Saturated(textureMemory));
  values->SetInt32(kOtherMemoryId, 0);
  values->SetInt32(kTotalMemoryId, Saturated(totalMemory));
}

void WindowHoloLens::CreateControls() {
  optionsGroup = new (std::nothrow) ControlGroup(this);
  if (optionsGroup) {
    optionsGroup->SetGroupKind(kOptionsGroupKind);
    optionsGroup->Bind(nullptr, nullptr, kOptionsGroupId, -1, kClassId);
    optionsGroup->Create(0, 0, 100, 100, 0);
    AddControl(optionsGroup);
    // The group already belongs to the window when the rows are built into it.
    BuildDialog(optionsGroup);
    SetFocusControl(optionsGroup);
  }
  logGroup = new (std::nothrow) ControlGroup(this);
  if (logGroup) {
    logGroup->SetGroupKind(kInnerGroupKind);
    logGroup->Bind(nullptr, nullptr, kLogGroupId, -1, kClassId);
    logGroup->Create(0, 0, 380, -1, 0);
    AddControl(logGroup);
  }
  logControl = new (std::nothrow) ControlStatus(this);
  if (!logControl) return;
  logControl->Bind(nullptr, nullptr, kLogId, -1, kClassId);
  logControl->Create(0, 0, 524, 430, 1);
  AddControl(logControl);
  // The log control has been added to the window itself, so it is there even when the frame could
  // not be made; the frame merely gets a row that refers to it.
  if (!logGroup) return;
  auto* row = new (std::nothrow) GroupRow(nullptr, logControl);
  if (row) logGroup->AddRow(row);
}

void WindowHoloLens::BuildDialog(ControlGroup* parent) {
  Dialog dialog(this);
  // Each row below finds its value by id in this container, so an id used here needs a value from
  // BuildTemplate.
  dialog.SetData(values, optionTemplate, kClassId);
  // The group uses state 0 and the five sections states 1 to 5; another section needs a larger
  // array.
  Control* group = dialog.AddGroup(parent, kPanelGroupId, kInnerGroupKind, &sectionStates[0]);
  Control* figures = dialog.AddSection(group, kFiguresSectionId, &sectionStates[1]);
  for (std::int32_t id :
       {kSurfaceCountId, kPolygonCountId, kVertexCountId, kLightCountId, kMaterialCountId, kTextureCountId}) {
    dialog.AddEdit(figures, id, Dialog::kEditPlain, kPlainNumber, true, true);
  }
  dialog.AddSeparator(figures, kSeparatorId);
  for (std::int32_t id : {kSurfaceMemoryId, kTextureMemoryId, kOtherMemoryId, kTotalMemoryId}) {
    // The memory rows use another number format than the plain counts above.
    dialog.AddEdit(figures, id, Dialog::kEditPlain, kByteSize, true, true);
  }
  Control* animation = dialog.AddSection(group, kAnimationSectionId, &sectionStates[2]);
  for (std::int32_t id :
       {kKeepNodeAnimationId, kKeepModifierAnimationId, kKeepMaterialAnimationId, kKeepTextureAnimationId}) {
    dialog.AddCheckBox(animation, id);
  }
  Control* adjustments = dialog.AddSection(group, kAdjustmentsSectionId, &sectionStates[3]);
  for (std::int32_t id : {kLightsModeId, kMaterialsModeId, kEnvironmentModeId, kProbeModeId}) {
    dialog.AddCombo(adjustments, id);
  }
  Control* textures = dialog.AddSection(group, kTexturesSectionId, &sectionStates[4]);
  dialog.AddCheckBox(textures, kCompressTexturesId);
  dialog.AddCheckBox(textures, kMipMapsId);
  dialog.AddCombo(textures, kTextureSizeId);
  Control* output = dialog.AddSection(group, kOutputSectionId, &sectionStates[5]);
  dialog.AddEdit(output, kPathId, Dialog::kEditSaveFile, kFilePath, true, false);
  dialog.AddCombo(output, kCameraId);
  dialog.AddProgress(output, kProgressId);
  dialog.AddButton(output, kStartId);
  dialog.AddButton(output, kCancelId);
}

void WindowHoloLens::OnMessage(std::int32_t id, std::int64_t parameter) {
  // The base class acts on the message first, so the repaint requested below comes after its work.
  Window::OnMessage(id, parameter);
  if (id == MESSAGE_UI_REBUILD) Redraw(u"WindowHoloLens::MessageHandler", kRedrawAll);
  if (id == MESSAGE_UI_UPDATE) Redraw(u"WindowHoloLens::MessageHandler", 0x10);
}

bool WindowHoloLens::CanClose() {
  // An idle window closes without a question. During an export the user has to agree, and the
  // thread is then told to stop before closing is allowed; a refusal leaves both the window and
  // the export as they are.
  if (!IsExporting()) return true;
  if (!ConfirmCancel()) return false;
  CancelExport();
  return true;
}

bool WindowHoloLens::ConfirmCancel() {
  // The lock is not held while the box is open, so the export goes on and can even finish
  // meanwhile. Anything but Yes, including the 0 that MessageBoxW returns when it fails, means
  // that the export is kept.
  return MessageBoxW(nullptr, u"Are you sure you want to cancel the export in progress? ", GetTitle().GetText(),
                     MB_YESNO | MB_ICONEXCLAMATION) == IDYES;
}

bool WindowHoloLens::IsControlEnabled(Control* control) {
  // Greys out the start button during a run; StartExport makes the same test itself for calls that
  // do not come from the button.
  if (control && control->GetId() == kStartId && IsExporting()) return false;
  return Window::IsControlEnabled(control);
}

// The two button ids are decided here, and the base class is asked about other controls.
bool WindowHoloLens::IsControlVisible(Control* control) {
  if (control && control->GetId() == kStartId) return true;
  if (control && control->GetId() == kCancelId) return false;
  return Window::IsControlVisible(control);
}

bool WindowHoloLens::GetListColumns(Control* control) {
  // The type test also makes the static_cast below valid, so it has to stay in front of it.
  if (!control || control->GetId() != kCameraId || control->GetControlType() != Control::kTypeCombo) {
    return Window::GetListColumns(control);
  }
  auto* combo = static_cast<ControlCombo*>(control);
  DocumentScene* document = CurrentScene();
  const ObjectList cameras(document ? document->GetClassLibrary() : nullptr, kCameraFamily, kFamilyMask);
  for (std::int32_t i = 0; i < cameras.GetCount(); ++i) {
    BaseClass* camera = cameras.Get(i);
    Node* node = Node::FromObject(camera);
    // Generated cameras are not offered; an object that is not a node passes this test and is
    // listed.
    if (node && node->IsGenerated()) continue;
    // The item's value is the object id, the same number that kCameraId holds and StartExport
    // passes on.
    combo->AddItem(camera->GetName(), camera->GetObjectId(), -1);
  }
  // The selection is set after the items are in, as it names one of them by id.
  combo->SetValue(values ? values->GetInt32(kCameraId) : 0);
  return true;
}

void WindowHoloLens::ControlNotifyCommand(Control* control, std::int32_t argument) {
  if (control && control->GetId() == kStartId) StartExport();
  if (control && control->GetId() == kCancelId) CancelExport();
  Window::ControlNotifyCommand(control, argument);
}

// Returns true once the thread has started, not when the export is done. The options record is
// rewritten just here, and the first test keeps that from happening while an export runs.
bool WindowHoloLens::StartExport() {
  if (IsExporting()) return false;
  options.keepNodeAnimation = BoolOf(values, kKeepNodeAnimationId);
  options.keepModifierAnimation = BoolOf(values, kKeepModifierAnimationId);
  options.keepMaterialAnimation = BoolOf(values, kKeepMaterialAnimationId);
  options.keepTextureAnimation = BoolOf(values, kKeepTextureAnimationId);
  options.compressTextures = BoolOf(values, kCompressTexturesId);
  options.generateMipMaps = BoolOf(values, kMipMapsId);
  options.lightsMode = IntOf(values, kLightsModeId);
  options.materialsMode = IntOf(values, kMaterialsModeId);
  options.environmentMode = IntOf(values, kEnvironmentModeId);
  options.probeMode = IntOf(values, kProbeModeId);
  options.textureSize = IntOf(values, kTextureSizeId);
  const Data* path = values ? values->Find(kPathId) : nullptr;
  // The path must be present, be of the string kind and hold a string; otherwise the export gets
  // an empty path.
  options.path = path && path->GetKind() == DataKindString && path->GetString() ? *path->GetString() : String();
  // These counts come from the last UpdateStatistics and are not taken anew from the scene.
  options.polygonCount = IntOf(values, kPolygonCountId);
  options.vertexCount = IntOf(values, kVertexCountId);
  options.cameraId = IntOf(values, kCameraId);
  DocumentScene* document = CurrentScene();
  // Stands for the case without a document, where Start is not called; a failing Start can put its
  // own reason here.
  String error = u"There is no document to export.";
  {
    SpinLockGuard::Acquire(&lock);
    SpinLockGuard guard(&lock);
    // Set before the thread starts. Set afterwards, it could overwrite the false from an export
    // that had already finished, and the window would count as exporting for good. The block ends
    // here so that the lock is free while Start runs.
    exporting = true;
  }
  if (document && thread.Start(&reports, options, *document, &error)) return true;
  // AddLogLine takes the lock itself, so it is called before the lock is taken below. The line
  // reaches the log control with the next timer tick.
  AddLogLine(String(u"ERROR: ") + error);
  SpinLockGuard::Acquire(&lock);
  SpinLockGuard guard(&lock);
  // No thread is running that would report the end, so the flag is taken back here.
  exporting = false;
  return false;
}

// Leaves the exporting flag alone; OnExportFinished is what clears it after a started export.
void WindowHoloLens::CancelExport() { thread.Stop(); }

void WindowHoloLens::OnSize(std::int32_t width, std::int32_t height) {
  {
    SpinLockGuard::Acquire(&lock);
    SpinLockGuard guard(&lock);
    const RectInt area = GetClientArea();
    const std::int32_t top = area.top, left = area.left;
    if (optionsGroup) optionsGroup->SetRect(left, top + 6, width - 6, height - top - 10);
    // The log starts below the option rows. In a 640 x 960 window with a content height of 400,
    // the log control gets 10, 418, 618, 530 and its frame 0, 402, 636, 550.
    const std::int32_t d = optionsGroup ? optionsGroup->GetContentHeight() : 0;
    if (logControl) logControl->SetRect(10, d + 18, width - 22, height - d - 30);
    if (logGroup) logGroup->SetRect(0, d + 2, width - 4, height - d - 10);
  }
  Window::OnSize(width, height);
}

void WindowHoloLens::OnTimer(WindowTimer* entry, std::int32_t fireCount) {
  // Other timers of the window pass through here too, so the id is compared first.
  if (entry && entry->timerId == timer.timerId) ShowProgress();
  Window::OnTimer(entry, fireCount);
}

// Works in two steps: the shared state is copied under the lock, then the controls are updated
// without it, so a reporting thread waits for the copying and not for the drawing.
void WindowHoloLens::ShowProgress() {
  Array<String> fresh;
  double progress = 0.0;
  bool running = false;
  {
    SpinLockGuard::Acquire(&lock);
    SpinLockGuard guard(&lock);
    if (logChanged) {
      for (std::int32_t i = shownLines; i < lines.GetCount(); ++i) fresh.Add(lines[i]);
      shownLines = lines.GetCount();
      logChanged = false;
    }
    progress = threadProgress;
    running = exporting;
  }
  if (logControl && fresh.GetCount() > 0) {
    for (std::int32_t i = 0; i < fresh.GetCount(); ++i) logControl->AddLine(fresh[i]);
    logControl->Refresh();
  }
  if (values) values->SetFloat64(kProgressId, progress);
  // An idle window without new lines is not repainted on each tick.
  if (running || fresh.GetCount() > 0) Redraw(u"WindowHoloLens::OnTimer", kRedrawAll);
}

bool WindowHoloLens::IsExporting() {
  SpinLockGuard::Acquire(&lock);
  SpinLockGuard guard(&lock);
  return exporting;
}

void WindowHoloLens::ChoosePath(const String& path) {
  if (!values) return;
  // The container comes first, so that the path rows reload the new value from it.
  values->SetString(kPathId, path);
  for (std::int32_t i = 0; i < GetControlCount(); ++i) {
    auto* edit = dynamic_cast<ControlEdit*>(GetControl(i));
    if (!edit || edit->GetAttributeId() != kPathId) continue;
    edit->LoadText();
    edit->Refresh();
  }
  Redraw(u"WindowHoloLens::ChoosePath", 0);
}

void WindowHoloLens::ClearLog() {
  if (logControl) logControl->ClearLines();
  SpinLockGuard::Acquire(&lock);
  SpinLockGuard guard(&lock);
  lines.Clear();
  // Reset together with the lines: if it stayed at 5 over an empty list, the next five lines would
  // never reach the log control.
  shownLines = 0;
  logChanged = false;
}

// Stores the line and raises the flag in one locked step; showing it is left to ShowProgress.
void WindowHoloLens::AddLogLine(const String& line) {
  SpinLockGuard::Acquire(&lock);
  SpinLockGuard guard(&lock);
  lines.Add(line);
  logChanged = true;
}

// Keeps the latest value alone; steps reported between two ticks are not shown one by one.
void WindowHoloLens::SetProgress(double progress) {
  SpinLockGuard::Acquire(&lock);
  SpinLockGuard guard(&lock);
  threadProgress = progress;
}

// Ends the exporting state that StartExport set, which lets the next export start and the window
// close without a question.
void WindowHoloLens::OnExportFinished() {
  SpinLockGuard::Acquire(&lock);
  SpinLockGuard guard(&lock);
  exporting = false;
}

// Replaces the content of out with a copy of all stored lines, including those that the timer has
// not shown yet.
void WindowHoloLens::GetLogLines(Array<String>& out) {
  SpinLockGuard::Acquire(&lock);
  SpinLockGuard guard(&lock);
  out.Clear();
  for (std::int32_t i = 0; i < lines.GetCount(); ++i) out.Add(lines[i]);
}

// Gives the last reported value, which can be ahead of the one in the container until the next
// tick.
double WindowHoloLens::GetProgress() {
  SpinLockGuard::Acquire(&lock);
  SpinLockGuard guard(&lock);
  return threadProgress;
}

}  // namespace QEL
