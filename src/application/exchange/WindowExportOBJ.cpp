/*
 * Lets the user set up an OBJ export and runs it on the calling thread when the button is pressed.
 * The options live in a container made from a template, and the panel's rows and Export both reach
 * them by id. Each run starts with an empty log, and the status list shows the exporter's lines
 * once the run has returned.
 */
#include "application/exchange/WindowExportOBJ.h"

#include <new>

#include "library/data/AttributeTemplate.h"
#include "library/data/DataContainer.h"
#include "library/gui/Control.h"
#include "library/gui/ControlGripper.h"
#include "library/gui/Dialog.h"

namespace QEL {

namespace {

constexpr std::int32_t kGroupId = 0x1A00;
constexpr std::int32_t kFileSectionId = 0x1A10;
constexpr std::int32_t kOptionsSectionId = 0x1A20;
constexpr std::int32_t kFramedGroup = 4;
constexpr std::int32_t kSaveFile = 3;  // the edit's browse button saves a file
constexpr std::int32_t kObjFiles = 14;  // the edit type of OBJ files
// World transform, evaluated geometry, normals, texture coordinates, and the fifth option
// byte, which has no row.
constexpr std::int32_t kOptionIds[5] = {0x1220, 0x1230, 0x1240, 0x1250, 0x1260};

// Shared by the OBJ export windows of one program run; 0 is the state at program start.
std::uint8_t fileSectionCollapsed = 0;
std::uint8_t optionsSectionCollapsed = 0;

// The record must be an ExportOBJ, as passed by Export.
String LogLine(const void* record, std::int32_t index) { return static_cast<const ExportOBJ*>(record)->GetLog(index); }

}  // namespace

WindowExportOBJ::WindowExportOBJ(String path) : WindowExchange(kClassId, kStatusId) {
  // Creates the container that CreateControls then binds to the rows.
  CreateAttributes();
  CreateControls();
  if (options) options->SetString(kPathId, path);
}

void WindowExportOBJ::CreateAttributes() {
  optionTemplate = new (std::nothrow) AttributeTemplate(u"Undefined", -1);
  if (!optionTemplate) return;
  optionTemplate->AddString(kPathId, String());
  optionTemplate->AddInt(kScopeId, 0, 0, 1);
  optionTemplate->AddFloat(kScaleId, 1.0, 0.001, 10000.0, 0.1, 0.1);
  // All five flags start out true, including the one without a row.
  for (std::int32_t id : kOptionIds) optionTemplate->AddBool(id, true);
  options = optionTemplate->CreateContainer();
}

void WindowExportOBJ::BuildPanel(Dialog& dialog, Control* parent) {
  Control* group = dialog.AddGroup(parent, kGroupId, kFramedGroup);
  Control* file = dialog.AddSection(group, kFileSectionId, &fileSectionCollapsed);
  dialog.AddEdit(file, kPathId, kSaveFile, kObjFiles, false, false);
  Control* section = dialog.AddSection(group, kOptionsSectionId, &optionsSectionCollapsed);
  dialog.AddCombo(section, kScopeId);
  dialog.AddEdit(section, kScaleId, Dialog::kEditNumeric, 0, true, false);
  // Stops at four, one short of the list, as the fifth option has no row.
  for (std::int32_t i = 0; i < 4; ++i) dialog.AddCheckBox(section, kOptionIds[i]);
  dialog.AddSeparator(section, 0x1B00);
  // The button belongs to the options section, not to the outer group.
  dialog.AddButton(section, kExportButtonId);
}

void WindowExportOBJ::Export() {
  if (status) status->ClearLines();
  // Cleared before the run, so that the lines shown afterwards belong to this export alone.
  exporter.ClearLog();
  if (options) {
    exporter.scope = options->GetInt32(kScopeId);
    exporter.scale = options->GetFloat64(kScaleId);
    // Paired with kOptionIds by position: index 3 reads 0x1250 into textureCoordinates. A new
    // option needs its place in both lists and in both counts of 5.
    bool* flags[5] = {&exporter.worldTransform, &exporter.evaluatedGeometry, &exporter.normals,
                      &exporter.textureCoordinates, &exporter.fifthOption};
    for (std::int32_t i = 0; i < 5; ++i) *flags[i] = options->GetBool(kOptionIds[i]);
  }
  exporter.ExportFile(options ? options->GetString(kPathId) : String());
  ShowLines(exporter.GetLogCount(), LogLine, &exporter);
  Relayout();
  Redraw(u"WindowExportOBJ::OnControlNotifyCommand", 0);
}

void WindowExportOBJ::ControlNotifyCommand(Control* control, std::int32_t argument) {
  // The export has finished, and its log is shown, before the base class sees the command.
  if (control && control->GetAttributeId() == kExportButtonId) Export();
  Window::ControlNotifyCommand(control, argument);
}

}  // namespace QEL
