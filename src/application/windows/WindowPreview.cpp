/*
 * Renders one object of a private document and shows a toned copy of the result. There are two
 * images: the float renderImage, which the thread fills, and an 8-bit display image held in
 * values, which UpdateImage computes from it. OnSize replaces both and starts a render, and
 * OnTimer then carries finished rows across. The thread holds on to renderImage while it runs, so
 * StopRender must come before that image is deleted or another render is started. The derived
 * classes supply the thread and the panel height, and the texture window adds repeat counts.
 */
#include "application/windows/WindowPreview.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "application/DocumentScene.h"
#include "application/Shortcut.h"
#include "library/core/ProgramServices.h"
#include "library/core/StringTable.h"
#include "library/data/AttributeTemplate.h"
#include "library/data/Data.h"
#include "library/data/DataContainer.h"
#include "library/gui/ControlGroup.h"
#include "library/gui/Dialog.h"
#include "library/image/Bitmap.h"
#include "library/core/Messages.h"

namespace QEL {

namespace {

// Side of the display image until the first OnSize replaces it.
constexpr std::int32_t kInitialDisplaySide = 360;
// Below the panel, within the room the window keeps for it.
constexpr std::int32_t kPanelBottomMargin = 12;
constexpr std::int32_t kRedrawUpdate = 0x10;
constexpr std::int32_t kMaximumSide = 1024;
// Both leave well over a hundred rows of image.
constexpr std::int32_t kMinimumWidth = 160;
// Less the panel heights of 154 and 238, the two minimum heights leave 126 and 122 rows.
constexpr std::int32_t kMaterialMinimumHeight = 280;
constexpr std::int32_t kTextureMinimumHeight = 360;

// A missing value, or one of another kind, reads as 0.
double DoubleOf(const DataContainer* values, std::int32_t id) {
  const Data* value = values ? values->Find(id) : nullptr;
  return value && value->GetKind() == DataKindFloat64 ? value->GetFloat64() : 0.0;
}

// The material window has no repeat attributes, so it renders with 1, 1, 1.
std::int32_t RepeatOf(const DataContainer* values, std::int32_t id) {
  const Data* value = values ? values->Find(id) : nullptr;
  return value && value->GetKind() == DataKindInt32 ? std::clamp(value->GetInt32(), 1, 16) : 1;
}

// The order of the arguments matters for a NaN, which std::pow returns for a negative base with a
// fractional exponent: std::min hands the NaN on and std::max then returns 0.
double Clamped(double value) { return std::max(0.0, std::min(value, 1.0)); }

}  // namespace

// Takes over the thread, which the destructor deletes. The class id comes in as an argument
// because a virtual GetClassId call would not reach the derived class from here. Without a current
// scene the private document stays null.
WindowPreview::WindowPreview(std::int32_t ownClassId, std::int32_t documentKind, std::int32_t shownId,
                             std::int32_t previewSize, std::int32_t ownPanelHeight, ThreadPreviewRender* renderThread)
    : thread(renderThread),
      classId(ownClassId),
      panelHeight(ownPanelHeight),
      objectId(shownId),
      imageWidth(previewSize),
      imageHeight(previewSize) {
  timer.callback = nullptr;
  timer.mode = WindowTimer::kRepeating;
  // Until AddTimer has run, this value keeps OnTimer from taking another timer's tick for its own.
  timer.timerId = WindowTimer::kNotRunning;
  SetHasTitleBar(false);
  SetSizeLimits(kMinimumWidth, ownClassId == WindowPreviewMaterial::kClassId ? kMaterialMinimumHeight : kTextureMinimumHeight,
                kMaximumSide, kMaximumSide);
  DocumentScene* current = CurrentScene();
  privateDocument = current ? current->CreateCopy(documentKind, true) : nullptr;
}

WindowPreview::~WindowPreview() {
  // The thread lets go of the document and the image before either goes.
  delete thread;
  // Steps further down may still reach StopRender or IsRendering, which then find no thread.
  thread = nullptr;
  KillTimer(&timer);
  // The controls are bound to the values and have to go before them.
  RemoveControls(true);
  delete privateDocument;
  delete renderImage;
  delete values;
  delete attributeTemplate;
  UnregisterOpenWindow(this);
}

String WindowPreview::GetString(std::int32_t stringId) const {
  StringTable* strings = Services().GetStringTable();
  return strings ? strings->GetText(classId, stringId) : String();
}

// Attributes come first, then the controls bound to them, then the native window. The size asked
// for adds what OnSize takes off again: a material preview of 360 asks for 382 by 514.
void WindowPreview::Open(std::int32_t previewSize) {
  SetTitle(GetString(kTitleId));
  CreateAttributes();
  CreateControls();
  CreateTopLevel(kPlaceInWorkArea, GetTitle(),
                 RectInt{0, 0, previewSize + kFrameWidth, previewSize + panelHeight}, classId, false, false);
  InitControls();
  AddTimer(&timer, WindowTimer::kRepeating, kTimerMilliseconds, nullptr);
  refreshCountdown = kRefreshCount;
  RegisterOpenWindow(this);
  Redraw(u"WindowPreview::WindowPreview", kRedrawAll);
}

void WindowPreview::CreateAttributes() {
  attributeTemplate = new (std::nothrow) AttributeTemplate(u"Undefined", -1);
  if (!attributeTemplate) return;
  attributeTemplate->AddFloat(kIntensityId, 1.0, 0.0, 10.0, 0.01, 0.01);
  // The lower end of 0.1 keeps the exponent off 0, where std::pow gives 1 for every input and the
  // picture would turn white.
  attributeTemplate->AddFloat(kExponentId, 1.0, 0.1, 10.0, 0.01, 0.01);
  attributeTemplate->AddFloat(kProgressId, 0.0, 0.0, 0.0, 0.0, 0.0);
  AddOwnAttributes(*attributeTemplate);
  values = attributeTemplate->CreateContainer();
  // Puts an image under the id before CreateControls binds the image control to it.
  if (values) values->SetBitmap(kDisplayId, Bitmap::CreateNew(RGBA8, kInitialDisplaySide, kInitialDisplaySide));
}

void WindowPreview::CreateControls() {
  imageGroup = new (std::nothrow) ControlGroup(this);
  if (imageGroup) {
    imageGroup->SetGroupKind(ControlGroup::kKindCaption);
    imageGroup->Bind(nullptr, nullptr, kImageGroupId, -1, classId);
    imageGroup->Create(0, 0, -1, -1, 0);
    AddControl(imageGroup);
    Dialog dialog(this);
    dialog.SetData(values, attributeTemplate, classId);
    dialog.AddImage(imageGroup, kDisplayId, false, false);
  }
  rootGroup = new (std::nothrow) ControlGroup(this);
  if (!rootGroup) return;
  rootGroup->SetGroupKind(ControlGroup::kKindPlain);
  rootGroup->Bind(nullptr, nullptr, kRootGroupId, -1, classId);
  rootGroup->Create(0, 0, 100, 100, 0);
  AddControl(rootGroup);
  Dialog dialog(this);
  dialog.SetData(values, attributeTemplate, classId);
  Control* panel = dialog.AddGroup(rootGroup, kPanelGroupId, ControlGroup::kKindFrame);
  Control* progress = dialog.AddGroup(panel, kProgressGroupId, ControlGroup::kKindCaption);
  dialog.AddProgress(progress, kProgressId);
  // The derived window's controls land between the progress bar and the toning fields.
  AddOwnPanel(dialog, panel);
  Control* tone = dialog.AddGroup(panel, kToneGroupId, ControlGroup::kKindCaption);
  dialog.AddEdit(tone, kIntensityId, Dialog::kEditNumeric, 1, true, false);
  dialog.AddEdit(tone, kExponentId, Dialog::kEditNumeric, 1, true, false);
  SetFocusControl(rootGroup);
}

const Bitmap* WindowPreview::GetDisplayImage() const { return values ? values->GetBitmap(kDisplayId) : nullptr; }

void WindowPreview::StopRender() {
  if (thread) thread->Stop();
}

// Each caller stops the running render first. The pending mark is cleared even if there is no
// thread or the start fails, so a failed start is not tried again by itself.
void WindowPreview::StartRender() {
  restartPending = false;
  if (!thread) return;
  const std::int32_t repeats[3] = {RepeatOf(values, kRepeatUId), RepeatOf(values, kRepeatVId),
                                   RepeatOf(values, kRepeatWId)};
  if (thread->Start(privateDocument, renderImage, objectId, imageWidth, imageHeight, repeats)) ++renderCount;
}

// The render is stopped before anything else because the thread may still be writing to the image
// deleted next. A texture window of 382 by 598 gets an image of 360 by 360.
void WindowPreview::OnSize(std::int32_t width, std::int32_t height) {
  StopRender();
  delete renderImage;
  renderImage = nullptr;
  imageWidth = width - kFrameWidth;
  imageHeight = height - panelHeight;
  if (width >= kFrameWidth + 1 && imageHeight > 0) {
    renderImage = Bitmap::CreateNew(RGBAFloat, imageWidth, imageHeight);
    // Opaque black is what shows if no render ever writes to the new image.
    const Color black{0.0, 0.0, 0.0, 1.0};
    for (std::int32_t y = 0; renderImage && y < imageHeight; ++y) {
      for (std::int32_t x = 0; x < imageWidth; ++x) renderImage->SetPixel(PointInt{x, y}, black);
    }
  }
  refreshCountdown = kRefreshCount;
  // StartRender below clears this at once, except during a border drag, when it stays set for
  // OnExitSizeMove.
  restartPending = true;
  if (values) {
    Bitmap* display = imageWidth > 0 && imageHeight > 0 ? Bitmap::CreateNew(RGBA8, imageWidth, imageHeight) : nullptr;
    values->SetBitmap(kDisplayId, display);
  }
  // A group is painted clipped to its own rectangle, so the image's group needs its height.
  const std::int32_t panelTop = height - panelHeight + kFrameWidth;
  // With a height of 514 and a panel height of 154, panelTop is 382: 360 rows of image and 22
  // more. The panel below is 154 - 22 - 12 = 120 high and ends at 502, 12 above the bottom.
  if (imageGroup) imageGroup->SetRect(0, 0, width - 2, panelTop);
  // The texture preview's panel has its repeat counts too: it takes all the room kept for it.
  if (rootGroup) rootGroup->SetRect(0, panelTop, width - 2, panelHeight - kFrameWidth - kPanelBottomMargin);
  if (!IsInSizeMove()) StartRender();
  Window::OnSize(width, height);
}

void WindowPreview::OnExitSizeMove() {
  // A drag that only moved the window leaves the mark unset, and the finished image is kept.
  if (restartPending) {
    restartPending = false;
    StopRender();
    StartRender();
  }
  Window::OnExitSizeMove();
}

void WindowPreview::OnTimer(WindowTimer* entry, std::int32_t fireCount) {
  // The host hands a copy of its entry: only the id tells it is ours.
  if (entry && timer.timerId != WindowTimer::kNotRunning && entry->timerId == timer.timerId) {
    if (IsRendering()) {
      UpdateImage();
      // Rows finished after the last tick of a render would otherwise not be shown. The full count
      // is restored on each tick while rendering, so four more updates follow the end, and then
      // the timer costs nothing until the next render.
      refreshCountdown = kRefreshCount;
    } else if (refreshCountdown > 0) {
      UpdateImage();
      --refreshCountdown;
    }
  }
  Window::OnTimer(entry, fireCount);
}

// Progress is stored before the test for images, so it advances even when there is nothing to
// draw. Toning reads renderImage and writes only the display image, so it can be repeated with
// other values without loss.
void WindowPreview::UpdateImage() {
  Bitmap* display = values ? values->GetBitmap(kDisplayId) : nullptr;
  const PreviewRenderJob* job = thread ? thread->GetJob() : nullptr;
  if (values && job) values->SetFloat64(kProgressId, job->progress.load(std::memory_order_acquire));
  if (!display || !renderImage) return;
  const double intensity = DoubleOf(values, kIntensityId);
  const double exponent = DoubleOf(values, kExponentId);
  // Only the rows the thread has finished: the others are its to write.
  std::int32_t rows = imageHeight;
  // The acquire load keeps the pixel reads below from being moved ahead of it. With no job, or one
  // for another image, all rows are taken.
  if (job && job->image == renderImage) rows = std::min(rows, job->finishedRows.load(std::memory_order_acquire));
  Color pixel;
  for (std::int32_t y = 0; y < rows; ++y) {
    for (std::int32_t x = 0; x < imageWidth; ++x) {
      renderImage->GetPixel(pixel, PointInt{x, y});
      // With an exponent of 2, a channel of 0.5 at intensity 1 becomes 0.25, while 0.8 at
      // intensity 1.5 gives 1.44 and is cut to 1. Alpha is only clamped, not toned.
      const Color toned{Clamped(std::pow(pixel.red * intensity, exponent)),
                        Clamped(std::pow(pixel.green * intensity, exponent)),
                        Clamped(std::pow(pixel.blue * intensity, exponent)), Clamped(pixel.alpha)};
      display->SetPixel(PointInt{x, y}, toned);
    }
  }
  Redraw(classId == WindowPreviewMaterial::kClassId ? u"WindowPreviewMaterial::UpdateImage"
                                                     : u"WindowPreviewTexture::UpdateImage",
         kRedrawAll);
}

// Neither message starts a render; the display image is painted as it stands.
void WindowPreview::OnMessage(std::int32_t id, std::int64_t parameter) {
  Window::OnMessage(id, parameter);
  const char16_t* source = classId == WindowPreviewMaterial::kClassId ? u"WindowPreviewMaterial::MessageHandler"
                                                                       : u"WindowPreviewTexture::MessageHandler";
  if (id == MESSAGE_UI_REBUILD) Redraw(source, kRedrawAll);
  if (id == MESSAGE_UI_UPDATE) Redraw(source, kRedrawUpdate);
}

WindowPreviewMaterial::WindowPreviewMaterial(std::int32_t shownId, std::int32_t previewSize)
    : WindowPreview(kClassId, kDocumentKind, shownId, previewSize, kPanelHeight,
                    new (std::nothrow) ThreadMaterialPreview) {
  Open(previewSize);
}

// This window's only editable values are intensity and exponent, so any change is met by toning
// again.
void WindowPreviewMaterial::ControlNotifyChange(Control*) { UpdateImage(); }

// Open is called here and not in the base constructor, because only now do AddOwnAttributes and
// AddOwnPanel resolve to this class.
WindowPreviewTexture::WindowPreviewTexture(std::int32_t shownId, std::int32_t previewSize)
    : WindowPreview(kClassId, kDocumentKind, shownId, previewSize, kPanelHeight,
                    new (std::nothrow) ThreadTexturePreview) {
  Open(previewSize);
}

// The range of 1 to 16 matches the clamp in RepeatOf; a wider one here would be cut there.
void WindowPreviewTexture::AddOwnAttributes(AttributeTemplate& attributes) {
  attributes.AddInt(kRepeatUId, 1, 1, 16);
  attributes.AddInt(kRepeatVId, 1, 1, 16);
  attributes.AddInt(kRepeatWId, 1, 1, 16);
}

void WindowPreviewTexture::AddOwnPanel(Dialog& dialog, Control* panel) {
  Control* repeats = dialog.AddGroup(panel, kRepeatGroupId, ControlGroup::kKindCaption);
  for (const std::int32_t id : {kRepeatUId, kRepeatVId, kRepeatWId})
    dialog.AddEdit(repeats, id, Dialog::kEditNumeric, 1, true, false);
}

void WindowPreviewTexture::ControlNotifyChange(Control* control) {
  // A null control gets -1, which matches no repeat id, so it leads to toning only.
  const std::int32_t id = control ? control->GetId() : -1;
  if (id == kRepeatUId || id == kRepeatVId || id == kRepeatWId) {
    StopRender();
    StartRender();
    return;
  }
  UpdateImage();
}

}  // namespace QEL
