#pragma once
// The FBX import window: the chosen file's size, what its scene holds and its takes, scanned
// when it opens and whenever the path changes; the import options; and the build of the
// scanned scene into a new document or the current one, as often as a button is pressed.
#include <cstdint>

#include "application/exchange/WindowExchange.h"
#include "application/exchange/fbx/ImportFBX.h"

namespace QEL {

class WindowImportFBX : public WindowExchange {
 public:
  static constexpr std::int32_t kClassId = 0x700;
  static constexpr std::int32_t kWidth = 420;
  static constexpr std::int32_t kHeight = 960;
  static constexpr std::int32_t kSizeId = 0x1110;
  static constexpr std::int32_t kMeshesId = 0x1120;
  static constexpr std::int32_t kCurvesId = 0x1130;
  static constexpr std::int32_t kLightsId = 0x1140;
  static constexpr std::int32_t kCamerasId = 0x1150;
  static constexpr std::int32_t kJointsId = 0x1160;
  static constexpr std::int32_t kPolygonsId = 0x1170;
  static constexpr std::int32_t kVerticesId = 0x1180;
  static constexpr std::int32_t kScaleModeId = 0x1300;
  static constexpr std::int32_t kCustomScaleId = 0x1310;
  static constexpr std::int32_t kTakeId = 0x1340;
  static constexpr std::int32_t kTakeStartId = 0x1350;
  static constexpr std::int32_t kTakeEndId = 0x1360;
  static constexpr std::int32_t kNewDocumentButtonId = 0x1400;
  static constexpr std::int32_t kCurrentDocumentButtonId = 0x1410;
  static constexpr std::int32_t kStatusId = 0x1500;
  // The options in the order of the importer's option bytes.
  static constexpr std::int32_t kOptionIds[ImportFBX::kOptionCount] = {0x1200, 0x1280, 0x1210, 0x1220, 0x1230,
                                                                       0x1240, 0x1250, 0x1260, 0x1270};

  // Scans the file at once.
  explicit WindowImportFBX(String path);

  String GetClassName() const override { return u"WindowImportFBX"; }
  std::int32_t GetClassId() const override { return kClassId; }
  bool IsControlEnabled(Control* control) override;
  // The take combo lists the scanned file's takes.
  bool GetListColumns(Control* control) override;
  void ControlNotifyCommand(Control* control, std::int32_t argument) override;
  void ControlNotifyChange(Control* control) override;

  // Scans the file of the path attribute and shows what it holds; a failed scan shows nothing held.
  void ImportFile();
  // Builds the scanned scene with the window's options.
  void Import(bool intoCurrentDocument);
  ImportFBX& GetImporter() { return importer; }

 protected:
  void CreateAttributes() override;
  void BuildPanel(Dialog& dialog, Control* parent) override;

 private:
  void ShowLog();
  void ShowTakeFrames();

  ImportFBX importer;
  bool scanned = false;
};

}  // namespace QEL
