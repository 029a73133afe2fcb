/*
 * Shows a modal error report window with a picture, a message naming the report location and an OK
 * button. ShowExceptionWindow creates the object, runs it and deletes it. The constructor only
 * builds the controls; the window itself is created by RunModalLoop, and OnSize gives the controls
 * their places.
 */
#include "application/windows/WindowException.h"

#include <new>

#include "library/core/Color.h"
#include "library/data/Data.h"
#include "library/gui/CQELWinWindow.h"
#include "library/gui/ControlButton.h"
#include "library/gui/ControlGroup.h"
#include "library/gui/ControlImage.h"
#include "library/gui/ControlStatic.h"
#include "library/gui/WindowServices.h"
#include "library/image/Bitmap.h"

namespace QEL {

namespace {

constexpr std::int32_t kMessageFont = 0x2510;
constexpr std::int32_t kBackgroundKey = 0x1100;
constexpr std::int32_t kSingleFrame = 1;

}  // namespace

// Number 3 gives Crash3.png, looked up among the program's resources.
String WindowException::GetPictureName(std::int32_t number) {
  return String(u"Crash") + String::FromIntDefault(number) + String(u".png");
}

String WindowException::GetMessageText(const String& folder) {
  return String(
             u"Vantor has encountered a problem and needs to close. We are sorry for the inconvenience. If you were "
             u"in the middle of something, the information you were working on might be lost. \n\nPlease tell us "
             u"about this problem. We have created an error report that you can send to us. We will treat this "
             u"report as confidential and anonymous.\n\nTo help us diagnose the cause of this error and improve "
             u"this software, please send us e-mail with the report files and describe what you were doing when "
             u"this error occurred, and send this report to us at ") +
         String(u"\"") + String(kSupportAddress) + String(u"\"") + String(u"\n\nReport location:\n") +
         String::GetPathFolder(folder);
}

// The initialisers matter to the body: CreateControls reads both folder and pictureNumber. The
// cast moves the string instead of copying it.
WindowException::WindowException(String reportFolder, std::int32_t number)
    : folder(static_cast<String&&>(reportFolder)), pictureNumber(number) {
  SetTitle(GetString(kTitleId));
  SetHasTitleBar(false);
  SetHasMenuRow(false);
  SetSizeLimits(kWidth, kHeight, kWidth, kHeight);
  CreateControls();
}

// The image control is bound to picture, so it must go before the data is deleted.
WindowException::~WindowException() {
  RemoveControls(true);
  delete picture;
}

// Position 0, 0 is provisional, as OnSize moves the controls later.
void WindowException::PlaceControl(Control* control, std::int32_t width, std::int32_t height, std::int32_t level,
                                   Data* value, std::int32_t id) {
  control->Bind(nullptr, value, id, 0, kClassId);
  control->Create(0, 0, width, height, level);
  AddControl(control);
}

void WindowException::CreateControls() {
  if (!picture) {
    if (Bitmap* bitmap = Bitmap::LoadFromResources(GetPictureName(pictureNumber))) {
      // Opaque black is the fallback if the scheme lookup leaves the colour unset. Alpha is forced
      // to 1 so that the picture is blended onto a solid background.
      Color background{0.0, 0.0, 0.0, 1.0};
      GetWindowServices().GetSchemeColorValue(kBackgroundKey, background);
      background.alpha = 1.0;
      bitmap->BlendColor(background);
      picture = new (std::nothrow) Data(bitmap);
      // The data object takes over the bitmap; only when it could not be allocated is the bitmap
      // still ours to delete. The window then opens without a picture.
      if (!picture) delete bitmap;
    }
  }
  root = new ControlGroup(this);
  root->SetGroupKind(ControlGroup::kKindPlain);
  PlaceControl(root, 100, 100, 0, nullptr, kRootId);
  image = new ControlImage(this);
  PlaceControl(image, 0, 0, 8, picture, kPictureId);
  image->SetFrameStyle(kSingleFrame);
  message = new ControlText(this, kMessageFont);
  PlaceControl(message, 0, 0, 1, nullptr, kMessageId);
  message->SetText(GetMessageText(folder));
  message->SetWrap(true);
  okButton = new ControlButton(this, nullptr);
  PlaceControl(okButton, 0, 0, 1, nullptr, kOkId);
  SetFocusControl(root);
}

// Creates the window only if none exists yet; if that fails, the caller gets the same result as
// for a window closed by the user.
std::int32_t WindowException::RunModalLoop() {
  if (!(GetHostWindow() && GetHostWindow()->m_hWnd) &&
      !CreateTopLevel(kPlaceInWorkArea, GetTitle(), RectInt{0, 0, kWidth, kHeight}, kClassId, false, true))
    return kClosedByUser;
  return Window::RunModalLoop();
}

void WindowException::ControlNotifyCommand(Control* control, std::int32_t argument) {
  if (control && control->GetId() == kOkId) EndModalLoop(kResultOk);
  Window::ControlNotifyCommand(control, argument);
}

// The picture is only moved and keeps its own size. The message spans 276 to 456, two above the
// button at 458.
void WindowException::OnSize(std::int32_t width, std::int32_t height) {
  if (root) root->SetRect(0, 0, width - 4, height - 4);
  if (image) {
    image->SetX(19);
    image->SetY(19);
  }
  if (message) message->SetRect(16, 276, width - 32, 180);
  if (okButton) okButton->SetRect(16, 458, width - 32, okButton->GetHeight());
  Window::OnSize(width, height);
}

// Blocks until the window is closed. If memory is too short for the window object, it returns
// without showing anything.
void ShowExceptionWindow(const String& folder, std::int32_t picture) {
  auto* window = new (std::nothrow) WindowException(folder, picture);
  if (!window) return;
  window->RunModalLoop();
  delete window;
}

}  // namespace QEL
