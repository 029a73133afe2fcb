/*
 * Runs the start window as a modal loop, offering an introduction, example scenes and a switch
 * that hides the window at startup. The constructor builds the option container, then the controls
 * bound to it, then places them. BuildControls and Layout share the order of the controls list, so
 * the index alone joins a control to its place. A button press stores the switch in the general
 * preferences, then closes the window or opens an example, and an example that opens also closes
 * it.
 */
#include "application/WindowWelcome.h"

#include <cmath>
#include <new>

#include "application/CommandHandler.h"
#include "application/DocumentCommands.h"
#include "application/KeyboardManager.h"
#include "application/Library.h"
#include "application/PreferencesColorScheme.h"
#include "application/PreferencesGeneral.h"
#include "application/SettingsFiles.h"
#include "library/core/ProgramServices.h"
#include "library/core/StringTable.h"
#include "library/data/AttributeTemplate.h"
#include "library/data/Data.h"
#include "library/data/DataContainer.h"
#include "library/gui/CQELWinWindow.h"
#include "library/gui/ControlButton.h"
#include "library/gui/ControlCheckBox.h"
#include "library/gui/ControlGroup.h"
#include "library/gui/ControlStatic.h"
#include "library/gui/Dialog.h"
#include "library/gui/MainFrame.h"
#include "library/gui/WindowPicker.h"
#include "library/image/Bitmap.h"

namespace QEL {

namespace {

constexpr std::int32_t kBackgroundGroupKind = 0;
constexpr std::int32_t kExampleGroupKind = 9;
constexpr std::int32_t kLogoBackgroundKey = 0x1100;
constexpr std::int32_t kIntroductionFont = 0x2420;
constexpr std::int32_t kDescriptionFont = 0x2500;
// Passed to Place as a width or height, it keeps the control's current one.
constexpr std::int32_t kOwnSize = -1;
constexpr std::int32_t kPictureMargin = 6;
constexpr const char16_t* kLogoName = u"WelcomeLogo.png";
// The images, scenes, descriptions and group ids are parallel arrays: index k means the same
// example in each.
constexpr const char16_t* kImageNames[WindowWelcome::kExampleCount] = {u"ExampleImage1.png", u"ExampleImage2.png",
                                                                       u"ExampleImage3.png"};
constexpr const char16_t* kSceneNames[WindowWelcome::kExampleCount] = {u"ExampleScene1", u"ExampleScene2",
                                                                       u"ExampleScene3"};

constexpr const char16_t* kIntroduction =
    u"Welcome to the early Alpha version of Vantor. We hope you enjoy the software as it continues to be "
    u"developed and improved before the first initial release. We are providing it publicly at this early stage "
    u"as we believe that community support, feedback, and bug reports are crucial to the software's success. "
    u"Please visit our web page, register on the forum, and start participating. Below we have provided a few "
    u"example scenes to showcase just some of the many available features. We believe they are just a starting "
    u"point of the many great things to come. \r\n\r\n"
    u"Few additional notes:\r\n"
    u"- The memory consumption is rather large now, thus we recommend using the x64 version. It will be "
    u"improved over time. \r\n\r\n"
    u"-To improve the viewport performance, consider disabling Anti-Aliasing in the Preferences Dialog.\r\n\r\n"
    u"-The first time new material features are used, there will be a slight delay as the shaders are being "
    u"compiled. Since they are stored on the disk afterwards, the delays should be limited to only the first few "
    u"hours.\r\n\r\n"
    u"-The file format will be updated and changed, so please keep that in mind as the scene files could become "
    u"incompatible with future versions during the early Alpha and Beta stages. The release version will, of "
    u"course, provide full compatibility between versions.";

constexpr const char16_t* kDescriptions[WindowWelcome::kExampleCount] = {
    u"A collection of ten objects with various materials and deformers applied. We also demonstrate the main D3D "
    u"renderer capabilities including soft shadow, planar and spherical reflections, environments with spherical "
    u"harmonics, and various examples of the Universal shader.\r\n\r\n"
    u"The background environment is a high dynamic range panorama photograph, used with the kind permission of "
    u"its author.",
    u"A simple animation of a bouncing ball. The ball is animated in the Y-Axis with the Stretch deformer applied "
    u"and animated along to simulate the ball shape as it bounces of the ground. The stretch values are "
    u"exaggerated on purpose to better demonstrate the effect. The camera and lights are animated as well.\r\n\r\n"
    u"Just press \"space bar\" to start the animation.",
    u"A cathedral interior. Originally created for a rendering contest and since adopted by the 3D community as a "
    u"test model. We added the environment, lights, reflective floor, and made few fixes to the geometry. The "
    u"shading is very complex with soft shadows and blurry reflections. When using Oculus Rift please acknowledge "
    u"the health advisory first.\r\n\r\n"
    u"The model and its textures are the work of their original author, who made them freely available to the "
    u"3D community.",
};

String WindowText(std::int32_t id) {
  StringTable* strings = Services().GetStringTable();
  return strings ? strings->GetText(WindowWelcome::kClassId, id) : String();
}

// Null while the library or its general preferences are missing, so BuildTemplate and StoreSwitch
// test the result.
DataContainer* GeneralAttributes() {
  Library* library = GetProgramLibrary();
  return library && library->general ? library->general->GetAttributes() : nullptr;
}

// The 8-bit reading of a scheme colour, back in the 0-1 range.
double EightBit(double channel) { return std::trunc(channel * 255.0 + 0.5) / 255.0; }

Color LogoBackground() {
  Library* library = GetProgramLibrary();
  Color colour{1.0, 0.0, 0.0, 1.0};
  if (library && library->colorScheme) colour = library->colorScheme->GetColor(kLogoBackgroundKey);
  return Color{EightBit(colour.red), EightBit(colour.green), EightBit(colour.blue), 1.0};
}

// Null without the resource; the bitmap Data owns the picture.
Data* LoadPicture(const char16_t* name, const Color* background) {
  Bitmap* bitmap = Bitmap::LoadFromResources(name);
  if (!bitmap) return nullptr;
  if (background) bitmap->BlendColor(*background);
  auto* data = new (std::nothrow) Data(bitmap);
  if (!data) delete bitmap;
  return data;
}

}  // namespace

WindowWelcome::WindowWelcome() {
  SetTitle(WindowText(kTitleId));
  SetHasTitleBar(false);
  SetHasMenuRow(false);
  SetSizeLimits(kMinWidth, kMinHeight, kWidth, kHeight);
  BuildTemplate();
  BuildControls();
  Layout(kWidth, kHeight);
}

WindowWelcome::~WindowWelcome() {
  // The check box is bound to the options and the image to the logo: the controls go first.
  RemoveControls(true);
  delete logo;
  for (Data* image : exampleImages) delete image;
  delete optionTemplate;
  delete options;
  // The mouse-up that closed the window must not reach the window beneath it.
  if (Library* library = GetProgramLibrary()) library->ignoreNextButtonUp = true;
}

// Returns the same code however the run goes. A window already closed neither opens nor loops, and
// one whose native window exists is not created again.
std::int32_t WindowWelcome::RunModalLoop() {
  // The window that had the keyboard focus gets it back; after an example replaced the
  // layout, the main frame's first window takes it.
  const WindowPicker::FocusReturn focus;
  const CQELWinWindow* native = GetHostWindow();
  if (!closed && (!native || !native->m_hWnd) &&
      CreateTopLevel(kPlaceInWorkArea, title, RectInt{0, 0, kWidth, kHeight}, kClassId, false, false)) {
    // The groups arranged their rows as the window was made: the table places them again.
    const RectInt client = GetClientRect();
    Layout(client.right - client.left, client.bottom - client.top);
  }
  // Read again because CreateTopLevel may have just made the host window; the loop is entered only
  // with a native handle.
  native = GetHostWindow();
  if (!closed && native && native->m_hWnd) {
    Window::RunModalLoop();
    focus.Restore(u"WindowWelcome::RunModalLoop");
    Library* library = GetProgramLibrary();
    if (library && library->keyboard && library->mainFrame && !library->keyboard->GetFocusWindow()) {
      library->keyboard->SetFocusWindow(library->mainFrame->GetStartFocusWindow());
    }
  }
  // A run that could not start, or ended without the close query, still keeps the switch.
  if (!closed && CanClose()) closed = true;
  return kClosedByUser;
}

// The window works on its own container, whose one option is the inverse of the preference: shown
// there means not hidden here. A preference that is missing, not a boolean or false ticks the
// switch, and StoreSwitch turns it back the other way.
void WindowWelcome::BuildTemplate() {
  optionTemplate = new (std::nothrow) AttributeTemplate(u"Undefined", -1);
  if (!optionTemplate) return;
  optionTemplate->AddBool(kHideAtStartId, false);
  options = optionTemplate->CreateContainer();
  if (!options) return;
  const DataContainer* general = GeneralAttributes();
  const Data* show = general ? general->Find(PreferencesGeneral::kShowWelcomeId) : nullptr;
  options->SetBool(kHideAtStartId, !(show && show->GetKind() == DataKindBool && show->GetBool()));
}

// An entry is appended even for a null control. Dropping it would shift the later entries, and
// Layout, which counts through the list, would give them the wrong places.
void WindowWelcome::AddControl(Control* control, std::int32_t id, std::int32_t font, String text) {
  WelcomeControl entry;
  entry.control = control;
  entry.id = id;
  entry.font = font;
  entry.text = text;
  controls.Add(entry);
}

// Makes a wrapped label of zero size, since Layout gives it its rectangle later. Its layer is one
// above the group's, or 0 without a group. The result is null when memory runs out, and the caller
// still lists it as an entry.
Control* WindowWelcome::AddText(Dialog& panel, Control* group, std::int32_t id, std::int32_t font,
                               const String& text) {
  auto* label = new (std::nothrow) ControlText(this, font);
  if (!label) return nullptr;
  label->SetWrap(true);
  label->Bind(nullptr, nullptr, id, -1, kClassId);
  label->Create(0, 0, 0, 0, group ? group->GetLayer() + 1 : 0);
  label->SetText(text);
  label->SetRecord(ControlKind::Other, panel.GetBinding());
  // The qualified name is needed: this class's own AddControl, which records the layout entry,
  // hides the base one.
  Window::AddControl(label);
  // A ControlGroup takes the label as a row; when the parent is another kind of control, or the
  // row cannot be allocated, the label is only parented to it.
  auto* rows = dynamic_cast<ControlGroup*>(group);
  auto* row = rows ? new (std::nothrow) GroupRow(nullptr, label) : nullptr;
  if (row) {
    rows->AddRow(row);
  } else {
    label->SetParent(group);
  }
  return label;
}

// Adds the controls in the order Layout places them: background group, logo, introduction, then
// group, button and description for each example, then the switch's label, its check box and the
// close button. Inserting or moving one here needs the same change in Layout.
void WindowWelcome::BuildControls() {
  Dialog panel(this);
  panel.SetData(options, optionTemplate, kClassId);
  if (!logo) {
    const Color background = LogoBackground();
    logo = LoadPicture(kLogoName, &background);
  }
  Control* background = panel.AddGroup(nullptr, kBackgroundId, kBackgroundGroupKind);
  AddControl(background, kBackgroundId, 0, String());
  Control* image = panel.AddImage(background, kLogoId, false, false);
  if (image) {
    image->Bind(nullptr, logo, kLogoId, -1, kClassId);
    // Without the picture the place stays empty.
    image->SetVisibleOption(logo != nullptr);
  }
  AddControl(image, kLogoId, 0, String());
  AddControl(AddText(panel, background, kIntroductionId, kIntroductionFont, kIntroduction), kIntroductionId,
             kIntroductionFont, kIntroduction);
  for (std::int32_t k = 0; k < kExampleCount; ++k) {
    const std::int32_t group = kExampleGroupIds[k];
    if (!exampleImages[k]) exampleImages[k] = LoadPicture(kImageNames[k], nullptr);
    Control* box = panel.AddGroup(background, group, kExampleGroupKind);
    if (box) {
      box->SetKindNumber(1, kExampleGroupHeight);
      box->SetText(WindowText(group));
    }
    AddControl(box, group, 0, WindowText(group));
    Control* button = panel.AddButton(box, group + kButtonOffset);
    if (button) {
      button->SetKindNumber(1, kPictureMargin);
      // The button gets a clone because the Data keeps owning the original, which GetExampleImage
      // still hands out. Without a picture the button is given none.
      const Bitmap* picture = exampleImages[k] ? exampleImages[k]->GetBitmap() : nullptr;
      if (auto* pictureButton = dynamic_cast<ControlButton*>(button); pictureButton && picture) {
        pictureButton->SetBitmap(picture->Clone(), kPictureMargin, kPictureMargin);
      }
    }
    AddControl(button, group + kButtonOffset, 0, WindowText(group + kButtonOffset));
    AddControl(AddText(panel, box, group + kDescriptionOffset, kDescriptionFont, kDescriptions[k]),
               group + kDescriptionOffset, kDescriptionFont, kDescriptions[k]);
  }
  // The label carries the same id as the check box, so FindControl needs its second argument to
  // tell the two apart.
  AddControl(AddText(panel, background, kHideAtStartId, kDescriptionFont, WindowText(kHideAtStartId)),
             kHideAtStartId, kDescriptionFont, WindowText(kHideAtStartId));
  AddControl(panel.AddCheckBox(background, kHideAtStartId), kHideAtStartId, 0, String());
  Control* close = panel.AddButton(background, kCloseId);
  if (close) close->SetText(WindowText(kCloseId));
  AddControl(close, kCloseId, 0, WindowText(kCloseId));
}

// Records the requested rectangle, then applies it. The entry keeps a negative size as given while
// the control gets its current one, so Layout can pass kOwnSize on each run. An index past the
// list is ignored, and a null control still has its rectangle recorded.
void WindowWelcome::Place(std::int32_t index, std::int32_t x, std::int32_t y, std::int32_t width,
                          std::int32_t height) {
  if (index >= controls.GetCount()) return;
  WelcomeControl& entry = controls[index];
  entry.x = x;
  entry.y = y;
  entry.width = width;
  entry.height = height;
  if (!entry.control) return;
  // The rows of a group stretch what they hold: a control of its own size gets it back.
  entry.control->SetRect(x, y, width < 0 ? entry.control->GetWidth() : width,
                         height < 0 ? entry.control->GetHeight() : height);
}

// Only the background group follows the height; the rest sit at fixed vertical positions. Widths
// follow w: at w = 600 the introduction starts at 10 and is 580 wide, and the close button starts
// at 300 and is 292 wide, which leaves 8 at the right.
void WindowWelcome::Layout(std::int32_t w, std::int32_t h) {
  std::int32_t index = 0;
  Place(index++, 0, 0, w - 4, h - 4);
  Place(index++, 4, 4, kOwnSize, kOwnSize);
  Place(index++, 10, 60, w - 20, 330);
  for (std::int32_t k = 0; k < kExampleCount; ++k) {
    // The examples repeat every 130 units: for k = 2 the group starts at 660, its button at 685
    // and its description at 684.
    Place(index++, 2, 400 + 130 * k, w - 6, kExampleGroupHeight);
    Place(index++, 11, 425 + 130 * k, 92, 92);
    Place(index++, 116, 424 + 130 * k, w - 130, 92);
  }
  Place(index++, 26, 792, (w - 32) / 2, 20);
  Place(index++, 8, 790, (w - 16) / 2, kOwnSize);
  Place(index++, w / 2, 790, (w - 16) / 2, kOwnSize);
}

// Entries whose control could not be made are skipped, so the caller gets null rather than an
// entry without a control.
const WelcomeControl* WindowWelcome::FindControl(std::int32_t id, bool checkBox) const {
  for (std::int32_t i = 0; i < controls.GetCount(); ++i) {
    const WelcomeControl& entry = controls[i];
    if (entry.id != id || !entry.control) continue;
    if ((dynamic_cast<const ControlCheckBox*>(entry.control) != nullptr) == checkBox) return &entry;
  }
  return nullptr;
}

const Data* WindowWelcome::GetExampleImage(std::int32_t index) const {
  return index >= 0 && index < kExampleCount ? exampleImages[index] : nullptr;
}

// Undoes the inversion made in BuildTemplate: a ticked switch writes false to the show preference.
// The configuration is saved straight after, so the choice does not wait for a later save.
void WindowWelcome::StoreSwitch() {
  DataContainer* general = GeneralAttributes();
  if (general && options) general->SetBool(PreferencesGeneral::kShowWelcomeId, !options->GetBool(kHideAtStartId));
  SaveConfigFile();
}

// Never refuses; the close query serves as the moment to store the switch.
bool WindowWelcome::CanClose() {
  StoreSwitch();
  return true;
}

void WindowWelcome::Close() {
  // Set before the loop is ended so that RunModalLoop, once it resumes, does not ask CanClose
  // again.
  closed = true;
  EndModalLoop(kClosedByUser);
}

void WindowWelcome::ControlNotifyCommand(const Control* control) {
  if (!control) return;
  // Stored before the id is looked at, so the choice is kept whether the button closes the window,
  // opens an example or fails to open one.
  StoreSwitch();
  const std::int32_t id = control->GetAttributeId();
  if (id == kCloseId) {
    Close();
    return;
  }
  for (std::int32_t k = 0; k < kExampleCount; ++k) {
    if (id != kExampleGroupIds[k] + kButtonOffset) continue;
    // A scene that did not open is said so, and the window stays for another choice.
    if (!OpenExampleScene(kSceneNames[k])) {
      failureText = WindowText(kOpenFailedId);
      ShowErrorMessage(failureText);
      return;
    }
    CommandHandler::BroadcastChange(CommandHandler::kChangeDocument);
    Close();
    return;
  }
}

// Handles only the close button and the example buttons here; other controls go to the base
// window, as does a null one, which counts as id 0.
void WindowWelcome::ControlNotifyCommand(Control* control, std::int32_t argument) {
  const std::int32_t id = control ? control->GetAttributeId() : 0;
  if (id == kCloseId || id == kExampleGroupIds[0] + kButtonOffset || id == kExampleGroupIds[1] + kButtonOffset ||
      id == kExampleGroupIds[2] + kButtonOffset) {
    ControlNotifyCommand(static_cast<const Control*>(control));
    return;
  }
  Window::ControlNotifyCommand(control, argument);
}

void WindowWelcome::ControlNotifyChange(Control* control) {
  ++refreshCount;
  Redraw(u"WindowWelcome", kRedrawAll);
  Window::ControlNotifyChange(control);
}

// The controls are placed for the new size before the base window handles it.
void WindowWelcome::OnSize(std::int32_t width, std::int32_t height) {
  Layout(width, height);
  Window::OnSize(width, height);
}

}  // namespace QEL
