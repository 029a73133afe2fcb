/*
 * Scans an FBX file through the importer the window owns, shows the result in an option container
 * whose ids the panel's controls share, and builds the scanned scene when a button asks for it.
 * The constructor and each change of the path run ImportFile, which fills the importer and copies
 * its counts, extent and take frames into the options. Import goes the other way: it copies the
 * options into the importer and calls BuildScene on what the scan left there, so a scan has to
 * come first. Both end by showing the importer's messages.
 */
#include "application/exchange/WindowImportFBX.h"

#include <algorithm>
#include <new>

#include "library/data/AttributeTemplate.h"
#include "library/data/DataContainer.h"
#include "library/gui/Control.h"
#include "library/gui/ControlCombo.h"
#include "library/gui/Dialog.h"

namespace QEL {

namespace {

constexpr std::int32_t kGroupId = 0x1A00;
constexpr std::int32_t kFileSectionId = 0x1A10;
constexpr std::int32_t kOptionsSectionId = 0x1A20;
constexpr std::int32_t kFramedGroup = 4;
constexpr std::int32_t kFbxFiles = 13;  // the edit type of FBX files
constexpr std::int32_t kWeldOptionId = 0x1280;
// ImportFile fills these from a counts array in the same order, and BuildPanel shows the first
// five above a separator, so a reordering has to be made in all three places.
constexpr std::int32_t kStatisticIds[7] = {
    WindowImportFBX::kMeshesId,  WindowImportFBX::kCurvesId,   WindowImportFBX::kLightsId,  WindowImportFBX::kCamerasId,
    WindowImportFBX::kJointsId,  WindowImportFBX::kPolygonsId, WindowImportFBX::kVerticesId};

// The sections keep their state while the program runs, for every window that shows them.
std::uint8_t fileSectionCollapsed = 0;
std::uint8_t optionsSectionCollapsed = 0;

// The record arrives untyped from ShowLines; the cast holds because ShowLog passes the address of
// an ImportFBX.
String LogLine(const void* record, std::int32_t index) {
  return static_cast<const ImportFBX*>(record)->GetMessage(index);
}

// Returns null for an index outside the scanned takes, which includes index 0 of a file without
// takes; ShowTakeFrames relies on that to show 0 and 0.
const ImportFBXTake* TakeAt(const ImportFBX& importer, std::int32_t index) {
  return index >= 0 && index < importer.takes.GetCount() ? importer.takes[index] : nullptr;
}

}  // namespace

// The set-up calls sit here because a virtual call from the base constructor would not reach this
// class's overrides. The path goes into the options before ImportFile, which reads it from there.
WindowImportFBX::WindowImportFBX(String path) : WindowExchange(kClassId, kStatusId) {
  CreateAttributes();
  CreateControls();
  if (options) options->SetString(kPathId, path);
  ImportFile();
}

// Leaves options null when the template cannot be allocated, so the other methods test options
// before they use it.
void WindowImportFBX::CreateAttributes() {
  optionTemplate = new (std::nothrow) AttributeTemplate(u"Undefined", -1);
  if (!optionTemplate) return;
  optionTemplate->AddString(kPathId, String());
  optionTemplate->AddString(kSizeId, u"(0.000, 0.000, 0.000)");
  for (std::int32_t id : kStatisticIds) optionTemplate->AddInt(id, 0, 0, 0);
  // Every option starts on except welding.
  for (std::int32_t id : kOptionIds) optionTemplate->AddBool(id, id != kWeldOptionId);
  optionTemplate->AddInt(kScaleModeId, kScaleFixed, kScaleFixed, kScaleCustom);
  optionTemplate->AddFloat(kCustomScaleId, 1.0, 0.001, 10000.0, 0.1, 0.1);
  // The choice is bounded by the file's takes, which the combo lists, not by the template.
  optionTemplate->AddInt(kTakeId, 0, 0, 0x7FFFFFFF);
  optionTemplate->AddInt(kTakeStartId, 0, 0, 0);
  optionTemplate->AddInt(kTakeEndId, 0, 0, 0);
  options = optionTemplate->CreateContainer();
}

void WindowImportFBX::BuildPanel(Dialog& dialog, Control* parent) {
  Control* group = dialog.AddGroup(parent, kGroupId, kFramedGroup);
  Control* file = dialog.AddSection(group, kFileSectionId, &fileSectionCollapsed);
  dialog.AddEdit(file, kPathId, Dialog::kEditOpenFile, kFbxFiles, false, false);
  dialog.AddSeparator(file, 0x1B00);
  dialog.AddEdit(file, kSizeId, Dialog::kEditPlain, 0, true, true);
  // The first five statistics are the object counts; polygons and vertices follow below the next
  // separator.
  for (std::int32_t i = 0; i < 5; ++i) dialog.AddEdit(file, kStatisticIds[i], Dialog::kEditPlain, 0, true, true);
  dialog.AddSeparator(file, 0x1B10);
  dialog.AddEdit(file, kPolygonsId, Dialog::kEditPlain, 0, true, true);
  dialog.AddEdit(file, kVerticesId, Dialog::kEditPlain, 0, true, true);
  Control* section = dialog.AddSection(group, kOptionsSectionId, &optionsSectionCollapsed);
  // The ids are looked up by the importer's own option index, the same index Import uses to copy
  // the values back, so a box and its option byte stay paired.
  dialog.AddCheckBox(section, kOptionIds[ImportFBX::kOptionGroup]);
  dialog.AddCheckBox(section, kOptionIds[ImportFBX::kOptionWeld]);
  for (std::int32_t i = ImportFBX::kOptionCurves; i < ImportFBX::kOptionCount; ++i)
    dialog.AddCheckBox(section, kOptionIds[i]);
  dialog.AddSeparator(section, 0x1B20);
  dialog.AddCombo(section, kScaleModeId);
  dialog.AddEdit(section, kCustomScaleId, Dialog::kEditNumeric, 0, true, false);
  dialog.AddSeparator(section, 0x1B40);
  dialog.AddCombo(section, kTakeId);
  dialog.AddEdit(section, kTakeStartId, Dialog::kEditPlain, 0, true, true);
  dialog.AddEdit(section, kTakeEndId, Dialog::kEditPlain, 0, true, true);
  dialog.AddSeparator(section, 0x1B30);
  dialog.AddButton(section, kNewDocumentButtonId);
  dialog.AddButton(section, kCurrentDocumentButtonId);
}

// A null control gets id -1, which matches neither case and goes on to the base class. The custom
// scale can be edited only while the custom scale mode is chosen.
bool WindowImportFBX::IsControlEnabled(Control* control) {
  const std::int32_t id = control ? control->GetAttributeId() : -1;
  if (id == kCustomScaleId) return options && options->GetInt32(kScaleModeId) == kScaleCustom;
  // A scene left empty by a failed scan is not worth a document of its own.
  if (id == kNewDocumentButtonId) return scanned && importer.scene != nullptr;
  return Window::IsControlEnabled(control);
}

bool WindowImportFBX::GetListColumns(Control* control) {
  auto* combo = dynamic_cast<ControlCombo*>(control);
  if (!combo || combo->GetAttributeId() != kTakeId) return Window::GetListColumns(control);
  combo->ClearItems();
  // A file without takes still lists one entry with value 0, the same value ImportFile keeps as
  // valid for such a file.
  if (importer.takes.GetCount() == 0) {
    combo->AddItem(u"Default", 0, -1);
    combo->SetValue(0);
  } else {
    for (std::int32_t i = 0; i < importer.takes.GetCount(); ++i) combo->AddItem(importer.takes[i]->importName, i, -1);
    combo->SetValue(options ? options->GetInt32(kTakeId) : 0);
  }
  ShowTakeFrames();
  return true;
}

// Copies the chosen take's frame range into the two read-only fields, or 0 and 0 when there is no
// such take.
void WindowImportFBX::ShowTakeFrames() {
  if (!options) return;
  const ImportFBXTake* take = TakeAt(importer, options->GetInt32(kTakeId));
  options->SetInt32(kTakeStartId, take ? take->startFrame : 0);
  options->SetInt32(kTakeEndId, take ? take->stopFrame : 0);
}

void WindowImportFBX::ShowLog() { ShowLines(importer.GetMessageCount(), LogLine, &importer); }

void WindowImportFBX::ImportFile() {
  // The reset comes first so that a scan that fails leaves no counts or takes of the previous file
  // to be shown below.
  importer.Reset();
  scanned = importer.ImportFile(options ? options->GetString(kPathId) : String());
  if (options) {
    options->SetString(kSizeId, SizeText(importer.bounds));
    // The order follows kStatisticIds, since the loop pairs the two arrays by index.
    const std::int32_t counts[7] = {importer.meshCount,     importer.nurbsCurveCount, importer.lightCount,
                                    importer.cameraCount,   importer.skeletonCount,   importer.triangleCount,
                                    importer.controlPointCount};
    for (std::int32_t i = 0; i < 7; ++i) options->SetInt32(kStatisticIds[i], counts[i]);
    // A take chosen in another file would build a take the combo does not show.
    const std::int32_t take = options->GetInt32(kTakeId);
    // With take 3 chosen and a new file of 2 takes, the choice falls back to 0. With no takes the
    // limit is max(1, 0) = 1, so 0 stays valid.
    if (take < 0 || take >= std::max(1, importer.takes.GetCount())) options->SetInt32(kTakeId, 0);
    ShowTakeFrames();
  }
  ShowLog();
  Redraw(u"WindowImportFBX::ImportFile", 0);
}

// Hands the panel's choices to the importer and builds from the last scan without reading the path
// again. Without options the importer keeps the settings it already has.
void WindowImportFBX::Import(bool intoCurrentDocument) {
  if (options) {
    for (std::int32_t i = 0; i < ImportFBX::kOptionCount; ++i) importer.options[i] = options->GetBool(kOptionIds[i]);
    importer.scaleMode = options->GetInt32(kScaleModeId);
    importer.selectedStack = options->GetInt32(kTakeId);
    // The scale is worked out from the extent measured by the scan, so it has to be computed again
    // for every build.
    importer.scale = ScaleFor(importer.scaleMode, options->GetFloat64(kCustomScaleId), LargestExtent(importer.bounds));
  }
  importer.BuildScene(intoCurrentDocument);
  // The record keeps the scan's lines ahead of the build's, and the status shows them all.
  ShowLog();
  Relayout();
}

// Both buttons share one path; the id alone decides whether the scene goes into the current
// document. The base class hears of the command after the import.
void WindowImportFBX::ControlNotifyCommand(Control* control, std::int32_t argument) {
  const std::int32_t id = control ? control->GetAttributeId() : -1;
  if (id == kNewDocumentButtonId || id == kCurrentDocumentButtonId) Import(id == kCurrentDocumentButtonId);
  Window::ControlNotifyCommand(control, argument);
}

// A new path triggers a full scan, a new take only refreshes its frame range.
void WindowImportFBX::ControlNotifyChange(Control* control) {
  const std::int32_t id = control ? control->GetAttributeId() : -1;
  if (id == kPathId) ImportFile();
  if (id == kTakeId) ShowTakeFrames();
  WindowExchange::ControlNotifyChange(control);
}

}  // namespace QEL
