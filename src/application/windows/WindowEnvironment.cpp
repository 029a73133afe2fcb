/*
 * Shows one environment, found by object id in the current scene, as a toned preview and saves it
 * as an image file. The constructor builds the settings and controls, opens the window and calls
 * UpdateImage, which bakes previewMap once and afterwards only tones it again into the displayed
 * bitmap. SaveEnvironmentMap does not use the preview: it bakes a new map at the chosen
 * resolution, converts it to the chosen layout and tones it with the same exposure and gamma
 * settings. Those settings live in values, which the controls edit directly.
 */
#include "application/windows/WindowEnvironment.h"

#include <new>

#include "application/DocumentScene.h"
#include "application/Shortcut.h"
#include "library/core/Assert.h"
#include "library/core/Messages.h"
#include "library/core/ProgramServices.h"
#include "library/core/StringTable.h"
#include "library/core/Timer.h"
#include "library/data/AttributeTemplate.h"
#include "library/data/ClassLibrary.h"
#include "library/data/Data.h"
#include "library/data/DataContainer.h"
#include "library/gui/Control.h"
#include "library/gui/ControlGroup.h"
#include "library/gui/Dialog.h"
#include "library/gui/WindowServices.h"
#include "library/image/Bitmap.h"
#include "library/shading/NodeEnvironment.h"

namespace QEL {

namespace {

constexpr std::int32_t kLatLongLayout = 2;
constexpr std::int32_t kFloatPixels = 1;
constexpr std::int32_t k8BitPixels = 2;
constexpr std::int32_t kRedrawUpdate = 0x10;
constexpr std::int32_t kSaveDialogMode = 2;
constexpr std::int32_t kEditStyle = 1;
constexpr std::int32_t kPanelFromBottom = 142;
constexpr std::int32_t kPanelHeight = 120;
// Pairs of label and pattern separated by bars and closed by a double bar, the filter format of
// MFC file dialogs.
constexpr char16_t kSaveFilter[] =
    u"HDR Files (*.hdr)|*.hdr|BMP Files (*.bmp)|*.bmp|GIF Files (*.gif)|*.gif|JPG Files (*.jpg)|*.jpg|JPEG Files "
    u"(*.jpeg)|*.jpeg|PNG Files (*.png)|*.png|TIF Files (*.tif)|*.tif|TIFF Files (*.tiff)|*.tiff|TGA Files "
    u"(*.tga)|*.tga|All Files (*.*)|*.*||";

// A missing or differently typed entry reads as 0.0, as IntOf does with 0.
double DoubleOf(const DataContainer* values, std::int32_t id) {
  const Data* value = values ? values->Find(id) : nullptr;
  return value && value->GetKind() == DataKindFloat64 ? value->GetFloat64() : 0.0;
}

std::int32_t IntOf(const DataContainer* values, std::int32_t id) {
  const Data* value = values ? values->Find(id) : nullptr;
  return value && value->GetKind() == DataKindInt32 ? value->GetInt32() : 0;
}

// The id is resolved anew at each call in whichever scene is current then. No node pointer is
// kept, so an object that has gone gives null instead of a dangling pointer.
NodeEnvironment* FindEnvironment(std::int32_t objectId) {
  DocumentScene* scene = CurrentScene();
  ClassLibrary* objects = scene ? scene->GetClassLibrary() : nullptr;
  return objects ? NodeEnvironment::FromObject(objects->FindObject(objectId)) : nullptr;
}

bool IsFloatMap(const Bitmap& map) { return map.GetType() == RGBAFloat || map.GetType() == RGBFloat; }

// The 8-bit table rounds every value down a step: toning that would change nothing is left
// out, so that the neutral settings keep the values.
void Tone8Bit(Bitmap& map, double exposure, double exponent) {
  // Exact comparison works for the defaults: with an 8-bit map, gamma 2.2 gives 2.2 / 2.2, which
  // is exactly 1.
  if (exposure == 1.0 && exponent == 1.0) return;
  map.ApplyExposureGamma(exposure, exponent);
}

// The pointer is dropped on purpose: the constructor registers the window, and closing it deletes
// it.
void OpenWindow(std::int32_t objectId) { new (std::nothrow) WindowEnvironment(objectId); }

}  // namespace

void WindowEnvironment::Install() { SetEnvironmentWindowOpener(OpenWindow); }

// The settings must exist before the controls that are tied to them. UpdateImage bakes the preview
// here, so opening takes as long as that render.
WindowEnvironment::WindowEnvironment(std::int32_t shownId) : objectId(shownId) {
  SetTitle(GetString(kTitleId));
  SetHasTitleBar(false);
  SetSizeLimits(kClientWidth, kClientHeight, kClientWidth, kClientHeight);
  CreateAttributes();
  CreateControls();
  CreateTopLevel(kPlaceInWorkArea, GetTitle(), RectInt{100, 100, 100 + kClientWidth, 100 + kClientHeight}, kClassId,
                 false, true);
  InitControls();
  UpdateImage();
  RegisterOpenWindow(this);
  Redraw(u"WindowEnvironment::WindowEnvironment", kRedrawAll);
}

// Controls go first because they are tied to values and attributeTemplate.
WindowEnvironment::~WindowEnvironment() {
  RemoveControls(true);
  delete previewMap;
  delete values;
  delete attributeTemplate;
  UnregisterOpenWindow(this);
}

String WindowEnvironment::GetString(std::int32_t stringId) const {
  StringTable* strings = Services().GetStringTable();
  return strings ? strings->GetText(kClassId, stringId) : String();
}

void WindowEnvironment::CreateAttributes() {
  attributeTemplate = new (std::nothrow) AttributeTemplate(u"Undefined", -1);
  if (!attributeTemplate) return;
  attributeTemplate->AddInt(kResolutionId, 3, 0, 6);
  attributeTemplate->AddInt(kLayoutId, kLatLongLayout, 0, 6);
  attributeTemplate->AddFloat(kExposureId, 1.0, 0.0, 100.0, 0.01, 0.01);
  // Gamma is a divisor in UpdateImage and SaveEnvironmentMap, so its range starts at 0.1 and not
  // at 0.
  attributeTemplate->AddFloat(kGammaId, 2.2, 0.1, 10.0, 0.01, 0.01);
  values = attributeTemplate->CreateContainer();
  // The container comes from the template and so starts with the four settings; the display bitmap
  // is no template attribute and is added to it separately.
  if (values) values->SetBitmap(kDisplayId, Bitmap::CreateNew(RGBA8, kPreviewWidth, kPreviewHeight));
}

void WindowEnvironment::CreateControls() {
  Dialog dialog(this);
  dialog.SetData(values, attributeTemplate, kClassId);
  imageGroup = new (std::nothrow) ControlGroup(this);
  if (imageGroup) {
    imageGroup->SetGroupKind(ControlGroup::kKindCaption);
    imageGroup->Bind(nullptr, nullptr, kImageGroupId, -1, kClassId);
    imageGroup->Create(0, 0, -1, -1, 0);
    AddControl(imageGroup);
    dialog.AddImage(imageGroup, kDisplayId, false, false);
  }
  rootGroup = new (std::nothrow) ControlGroup(this);
  if (!rootGroup) return;
  rootGroup->SetGroupKind(ControlGroup::kKindPlain);
  rootGroup->Bind(nullptr, nullptr, kRootGroupId, -1, kClassId);
  // A provisional size: OnSize sets the rectangles of both groups.
  rootGroup->Create(0, 0, 100, 100, 0);
  AddControl(rootGroup);
  Control* settings = dialog.AddGroup(rootGroup, kSettingsGroupId, ControlGroup::kKindCaption);
  dialog.AddCombo(settings, kResolutionId);
  dialog.AddCombo(settings, kLayoutId);
  dialog.AddSeparator(settings, kSeparatorId);
  dialog.AddEdit(settings, kExposureId, Dialog::kEditNumeric, kEditStyle, true, false);
  dialog.AddEdit(settings, kGammaId, Dialog::kEditNumeric, kEditStyle, true, false);
  dialog.AddButton(rootGroup, kSaveId);
  SetFocusControl(rootGroup);
}

const Bitmap* WindowEnvironment::GetDisplayImage() const { return values ? values->GetBitmap(kDisplayId) : nullptr; }

// The lower panel hangs from the bottom edge: at a height of 426 it starts at 284 and ends at 404,
// leaving the space above it to the picture.
void WindowEnvironment::OnSize(std::int32_t width, std::int32_t height) {
  if (imageGroup) imageGroup->SetRect(0, 2, width - 2, -1);
  if (rootGroup) rootGroup->SetRect(0, height - kPanelFromBottom, width - 2, kPanelHeight);
  Window::OnSize(width, height);
}

void WindowEnvironment::UpdateImage() {
  Bitmap* display = values ? values->GetBitmap(kDisplayId) : nullptr;
  if (!display) return;
  const double exposure = DoubleOf(values, kExposureId);
  const double gamma = DoubleOf(values, kGammaId);
  // After a failed lookup or bake previewMap stays null, so the next change of exposure or gamma
  // tries again.
  if (!previewMap) {
    NodeEnvironment* environment = FindEnvironment(objectId);
    if (!environment) return;
    environment->BeginSampling();
    previewMap = environment->BakeLatLong(kPreviewWidth, kPreviewHeight, true);
    // Sampling is ended before the result is tested, so that a failed bake does not leave it open.
    environment->EndSampling();
    if (!previewMap) return;
  }
  // Toning starts from the untouched previewMap each time, otherwise successive edits would add
  // up. An 8-bit map already carries gamma 2.2, hence 2.2 / gamma; a float map is linear and takes
  // 1 / gamma.
  if (previewMap->GetType() == RGBA8) {
    display->CopyFrom(*previewMap);
    Tone8Bit(*display, exposure, 2.2 / gamma);
  } else {
    Bitmap toned(*previewMap);
    toned.ApplyExposureGammaFloat(exposure, 1.0 / gamma);
    Bitmap* narrow = toned.ConvertToRGBA8();
    if (narrow) display->CopyFrom(*narrow);
    delete narrow;
  }
  Redraw(u"WindowEnvironment::UpdateImage", kRedrawAll);
}

// The map is baked before the file dialog opens, so cancelling still costs a full render.
WindowEnvironment::SaveResult WindowEnvironment::SaveEnvironmentMap() {
  NodeEnvironment* environment = FindEnvironment(objectId);
  if (!environment) return kNoEnvironment;
  const std::int32_t layout = IntOf(values, kLayoutId);
  const std::int32_t resolution = IntOf(values, kResolutionId);
  const double exposure = DoubleOf(values, kExposureId);
  const double gamma = DoubleOf(values, kGammaId);

  Timer sampleTimer;
  Timer saveTimer;
  sampleTimer.Start();
  saveTimer.Start();
  // The bake is always latitude-longitude, twice as wide as high, whatever layout was chosen: a
  // width of 1024 gives 512 rows. ConvertToLayout makes the chosen layout from it.
  const std::int32_t width = NodeEnvironment::GetLayoutSize(kLatLongLayout, resolution).cx;
  environment->BeginSampling();
  Bitmap* source = environment->BakeLatLong(width, width / 2, true);
  environment->EndSampling();
  sampleTimer.Stop();

  SaveResult result = kCancelled;
  const String path = GetWindowServices().ShowFileDialog(kSaveDialogMode, String(), kSaveFilter, u".*");
  saveTimer.Start();
  if (!path.IsEmpty()) {
    // The extension alone decides the pixel format: HDR files get float pixels, everything else
    // 8-bit ones.
    const bool floatTarget = GetImageFileType(String::GetPathExtension(path)) == ImageFileHdr;
    Bitmap* map =
        source ? environment->ConvertToLayout(source, layout, resolution, floatTarget ? kFloatPixels : k8BitPixels)
               : nullptr;
    // Covers both a failed bake and a failed conversion.
    if (!map) {
      result = kNoMap;
      GetWindowServices().ShowErrorMessage(String(u"The environment map for \"") + path +
                                           String(u"\" could not be made: not enough memory."));
    } else {
      const bool floatSource = IsFloatMap(*source);
      if (floatTarget) {
        // HDR output is linear at the default gamma of 2.2: a float source gets 2.2 / 2.2 = 1 and
        // keeps its values, while an 8-bit source gets 4.84 / 2.2 = 2.2, which undoes its
        // encoding.
        map->ApplyExposureGammaFloat(exposure, (floatSource ? 2.2 : 4.84) / gamma);
      } else {
        Tone8Bit(*map, exposure, (floatSource ? 1.0 : 2.2) / gamma);
      }
      if (Bitmap::SaveToFile(path, *map)) {
        result = kSaved;
      } else {
        result = kWriteFailed;
        GetWindowServices().ShowErrorMessage(String(u"The environment map could not be written to \"") + path +
                                             String(u"\"."));
      }
      delete map;
    }
  }
  saveTimer.Stop();
  DebugOutput(u"-----------------------------\n", false);
  DebugOutput(u" --- Save Environment Map ---\n", false);
  DebugOutput(String(u" Sample:  ") + String::FromDouble(sampleTimer.GetSeconds(), 1, 2) + String(u"\n"), false);
  DebugOutput(String(u" Save:\t\t") + String::FromDouble(saveTimer.GetSeconds(), 1, 2) + String(u"\n"), false);
  DebugOutput(u"-----------------------------\n", false);
  // Reached on cancel and failure too; the conversion leaves source with this method, and deleting
  // null does nothing.
  delete source;
  return result;
}

void WindowEnvironment::ControlNotifyChange(Control* control) {
  const std::int32_t id = control ? control->GetId() : -1;
  // Resolution and layout matter only when saving, so changing them leaves the picture alone.
  if (id == kExposureId || id == kGammaId) UpdateImage();
}

void WindowEnvironment::ControlNotifyCommand(Control* control, std::int32_t) {
  if (control && control->GetId() == kSaveId) SaveEnvironmentMap();
}

// Both messages only repaint. previewMap is not baked again, so later edits of the environment do
// not show in an open window.
void WindowEnvironment::OnMessage(std::int32_t id, std::int64_t parameter) {
  Window::OnMessage(id, parameter);
  if (id == MESSAGE_UI_REBUILD) Redraw(u"WindowEnvironment::MessageHandler", kRedrawAll);
  if (id == MESSAGE_UI_UPDATE) Redraw(u"WindowEnvironment::MessageHandler", kRedrawUpdate);
}

}  // namespace QEL
