#pragma once
// The FBX export window: the file, which surfaces, the scale, whether the objects' animation
// and the materials go along, and the export, as often as the button is pressed. The log of
// the last export shows below the options.
#include <cstdint>

#include "application/exchange/WindowExchange.h"
#include "application/exchange/fbx/ExportFBX.h"

namespace QEL {

class WindowExportFBX : public WindowExchange {
 public:
  static constexpr std::int32_t kClassId = 0x780;
  static constexpr std::int32_t kWidth = 420;
  static constexpr std::int32_t kHeight = 640;
  static constexpr std::int32_t kScopeId = 0x1200;
  static constexpr std::int32_t kScaleId = 0x1210;
  static constexpr std::int32_t kAnimationId = 0x1280;
  static constexpr std::int32_t kMaterialsId = 0x12C0;
  static constexpr std::int32_t kExportButtonId = 0x1300;
  static constexpr std::int32_t kStatusId = 0x1400;
  // The options in the order of the record's seven option bytes.
  static constexpr std::int32_t kOptionIds[7] = {0x1240, 0x1250, 0x1260, kAnimationId, 0x1290, kMaterialsId, 0x12D0};

  explicit WindowExportFBX(String path);

  String GetClassName() const override { return u"WindowExportFBX"; }
  std::int32_t GetClassId() const override { return kClassId; }
  void ControlNotifyCommand(Control* control, std::int32_t argument) override;

  // Runs the export with the window's options to the path attribute and shows its log.
  void Export();
  ExportFBX& GetExporter() { return exporter; }

 protected:
  void CreateAttributes() override;
  void BuildPanel(Dialog& dialog, Control* parent) override;

 private:
  ExportFBX exporter;
};

}  // namespace QEL
