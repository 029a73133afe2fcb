#pragma once
// The OBJ export window: the file, which surfaces, the scale and the channels to write, and
// the export, as often as the button is pressed.
#include <cstdint>

#include "application/exchange/ExportOBJ.h"
#include "application/exchange/WindowExchange.h"

namespace QEL {

class WindowExportOBJ : public WindowExchange {
 public:
  static constexpr std::int32_t kClassId = 0x790;
  static constexpr std::int32_t kWidth = 420;
  static constexpr std::int32_t kHeight = 520;
  static constexpr std::int32_t kScopeId = 0x1200;
  static constexpr std::int32_t kScaleId = 0x1210;
  static constexpr std::int32_t kExportButtonId = 0x1300;
  static constexpr std::int32_t kStatusId = 0x1400;

  explicit WindowExportOBJ(String path);

  String GetClassName() const override { return u"WindowExportOBJ"; }
  std::int32_t GetClassId() const override { return kClassId; }
  void ControlNotifyCommand(Control* control, std::int32_t argument) override;

  // Runs the export with the window's options.
  void Export();
  ExportOBJ& GetExporter() { return exporter; }

 protected:
  void CreateAttributes() override;
  void BuildPanel(Dialog& dialog, Control* parent) override;

 private:
  ExportOBJ exporter;
};

}  // namespace QEL
