#pragma once
// The OBJ import window: the chosen file's size, counts and outline, scanned when it opens
// and whenever the path changes; the import options; and the import, into the current
// document, as often as the button is pressed.
#include <cstdint>

#include "application/exchange/ImportOBJ.h"
#include "application/exchange/WindowExchange.h"

namespace QEL {

class WindowImportOBJ : public WindowExchange {
 public:
  static constexpr std::int32_t kClassId = 0x710;
  static constexpr std::int32_t kWidth = 420;
  static constexpr std::int32_t kHeight = 720;
  static constexpr std::int32_t kSizeId = 0x1110;
  static constexpr std::int32_t kSurfacesId = 0x1120;
  static constexpr std::int32_t kFacesId = 0x1130;
  static constexpr std::int32_t kVerticesId = 0x1140;
  static constexpr std::int32_t kCreateGroupId = 0x1200;
  static constexpr std::int32_t kFlipFacesId = 0x1250;
  static constexpr std::int32_t kScaleModeId = 0x1300;
  static constexpr std::int32_t kCustomScaleId = 0x1310;
  static constexpr std::int32_t kImportButtonId = 0x1400;
  static constexpr std::int32_t kStatusId = 0x1500;

  // Scans the file at once.
  explicit WindowImportOBJ(String path);

  String GetClassName() const override { return u"WindowImportOBJ"; }
  std::int32_t GetClassId() const override { return kClassId; }
  bool IsControlEnabled(Control* control) override;
  void ControlNotifyCommand(Control* control, std::int32_t argument) override;
  void ControlNotifyChange(Control* control) override;

  // Scans the file of the path attribute; a failed read or scan keeps what was shown.
  void ImportFile();
  // Runs the import with the window's options.
  void Import();
  ImportOBJ& GetImporter() { return importer; }

 protected:
  void CreateAttributes() override;
  void BuildPanel(Dialog& dialog, Control* parent) override;

 private:
  void ShowLog();
  ImportOBJ importer;
};

}  // namespace QEL
