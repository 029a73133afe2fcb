#pragma once
// The crash window: one of the ten crash pictures, the message that names the report
// folder, and OK. The crash handler runs it modally once and ends the process after it.
#include <cstdint>

#include "library/core/String.h"
#include "library/gui/Window.h"

namespace QEL {

class ControlButton;
class ControlGroup;
class ControlImage;
class ControlText;
class Data;

class WindowException : public Window {
 public:
  static constexpr std::int32_t kClassId = 0x650;
  static constexpr std::int32_t kRootId = 0x1000;
  static constexpr std::int32_t kTitleId = 0x1010;
  static constexpr std::int32_t kPictureId = 0x1020;
  static constexpr std::int32_t kMessageId = 0x1030;
  static constexpr std::int32_t kOkId = 0x1040;
  static constexpr std::int32_t kResultOk = 1;
  static constexpr std::int32_t kWidth = 400;
  static constexpr std::int32_t kHeight = 490;
  static constexpr const char16_t* kSupportAddress = u"support@vantor.example.org";

  // The folder ends with the separator; the picture number is 0-9.
  WindowException(String folder, std::int32_t picture);
  ~WindowException() override;

  String GetClassName() const override { return u"WindowException"; }
  std::int32_t GetClassId() const override { return kClassId; }

  // "Crash7.png" for picture 7.
  static String GetPictureName(std::int32_t picture);
  // The message with the folder part of the path.
  static String GetMessageText(const String& folder);

  bool OnModalStart() override { return true; }
  std::int32_t RunModalLoop() override;
  void ControlNotifyCommand(Control* control, std::int32_t argument) override;
  void OnSize(std::int32_t width, std::int32_t height) override;

  // Null when the picture is missing from the resources.
  const Data* GetPicture() const { return picture; }
  ControlText* GetMessage() const { return message; }
  ControlImage* GetImage() const { return image; }
  ControlButton* GetOkButton() const { return okButton; }

 private:
  void CreateControls();
  void PlaceControl(Control* control, std::int32_t width, std::int32_t height, std::int32_t level, Data* value,
                    std::int32_t id);

  ControlGroup* root = nullptr;
  ControlText* message = nullptr;
  ControlButton* okButton = nullptr;
  ControlImage* image = nullptr;
  Data* picture = nullptr;
  String folder;
  std::int32_t pictureNumber;
};

// The crash handler's window hook: constructs the window, runs it and deletes it.
void ShowExceptionWindow(const String& folder, std::int32_t picture);

}  // namespace QEL
