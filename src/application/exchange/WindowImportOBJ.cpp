/*
 * Scans an OBJ file for its extent and counts, shows them in an option container, and runs the
 * import when the button is pressed. The constructor and each change of the path call ImportFile,
 * which reads and parses the file through the window's importer. Import copies the panel's options
 * into the same importer and derives the scale from the bounds found by the scan, so the scan must
 * come before it.
 */
#include "application/exchange/WindowImportOBJ.h"

#include <new>

#include "library/core/ProgramServices.h"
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
constexpr std::int32_t kOpenFile = 2;  // the edit's browse button opens a file
constexpr std::int32_t kObjFiles = 14;  // the edit type of OBJ files
// The position in this list is the link between a check box, its default in CreateAttributes and
// the importer flag it sets in Import; the three arrays have to keep the same order.
constexpr std::int32_t kOptionIds[6] = {0x1200, 0x1210, 0x1220, 0x1230, 0x1240, 0x1250};

// The sections keep their state while the program runs, for every window that shows them.
std::uint8_t fileSectionCollapsed = 0;
std::uint8_t optionsSectionCollapsed = 0;

// ShowLog passes the address of an ImportOBJ as the record, which is what makes this cast valid.
String LogLine(const void* record, std::int32_t index) { return static_cast<const ImportOBJ*>(record)->GetLog(index); }

}  // namespace

// The attributes are made before the controls that refer to their ids, and the path is stored
// before ImportFile reads it back.
WindowImportOBJ::WindowImportOBJ(String path) : WindowExchange(kClassId, kStatusId) {
  CreateAttributes();
  CreateControls();
  if (options) options->SetString(kPathId, path);
  ImportFile();
}

// On a failed allocation options stays null, and the methods below check for that.
void WindowImportOBJ::CreateAttributes() {
  optionTemplate = new (std::nothrow) AttributeTemplate(u"Undefined", -1);
  if (!optionTemplate) return;
  optionTemplate->AddString(kPathId, String());
  optionTemplate->AddString(kSizeId, u"(0.000, 0.000, 0.000)");
  for (std::int32_t id : {kSurfacesId, kFacesId, kVerticesId}) optionTemplate->AddInt(id, 0, 0, 0);
  const bool defaults[6] = {true, true, true, false, false, false};
  for (std::int32_t i = 0; i < 6; ++i) optionTemplate->AddBool(kOptionIds[i], defaults[i]);
  // The scale starts in automatic mode, with the modes from fixed to custom as its range.
  optionTemplate->AddInt(kScaleModeId, kScaleAutomatic, kScaleFixed, kScaleCustom);
  optionTemplate->AddFloat(kCustomScaleId, 1.0, 0.001, 10000.0, 0.1, 0.1);
  options = optionTemplate->CreateContainer();
}

void WindowImportOBJ::BuildPanel(Dialog& dialog, Control* parent) {
  Control* group = dialog.AddGroup(parent, kGroupId, kFramedGroup);
  Control* file = dialog.AddSection(group, kFileSectionId, &fileSectionCollapsed);
  dialog.AddEdit(file, kPathId, kOpenFile, kObjFiles, false, false);
  dialog.AddSeparator(file, 0x1B00);
  dialog.AddEdit(file, kSizeId, Dialog::kEditPlain, 0, true, true);
  dialog.AddEdit(file, kSurfacesId, Dialog::kEditPlain, 0, true, true);
  dialog.AddSeparator(file, 0x1B10);
  dialog.AddEdit(file, kFacesId, Dialog::kEditPlain, 0, true, true);
  dialog.AddEdit(file, kVerticesId, Dialog::kEditPlain, 0, true, true);
  Control* section = dialog.AddSection(group, kOptionsSectionId, &optionsSectionCollapsed);
  // One box per option, in list order, so a new id in kOptionIds shows up here by itself.
  for (std::int32_t id : kOptionIds) dialog.AddCheckBox(section, id);
  dialog.AddSeparator(section, 0x1B20);
  dialog.AddCombo(section, kScaleModeId);
  dialog.AddEdit(section, kCustomScaleId, Dialog::kEditNumeric, 0, true, false);
  dialog.AddSeparator(section, 0x1B30);
  dialog.AddButton(section, kImportButtonId);
}

// The custom scale is open for editing only in the custom mode, and stays closed when there are no
// options.
bool WindowImportOBJ::IsControlEnabled(Control* control) {
  if (control && control->GetAttributeId() == kCustomScaleId)
    return options && options->GetInt32(kScaleModeId) == kScaleCustom;
  return Window::IsControlEnabled(control);
}

void WindowImportOBJ::ShowLog() { ShowLines(importer.GetLogCount(), LogLine, &importer); }

void WindowImportOBJ::ImportFile() {
  // The importer is reused from scan to scan, so its options, statistics and log are cleared
  // before the new path is set.
  importer.ResetOptions();
  importer.ResetStatistics();
  importer.ClearLog();
  importer.SetPath(options ? options->GetString(kPathId) : String());
  // ReadFile has to succeed before Parse runs. If either fails, the method ends before the fields,
  // the log view and the redraw are touched.
  if (!importer.ReadFile() || !importer.Parse(false, Services().GetCurrentDocument())) return;
  if (options) {
    options->SetString(kSizeId, SizeText(importer.bounds));
    options->SetInt32(kSurfacesId, importer.surfaceCount);
    options->SetInt32(kFacesId, importer.faceCount);
    options->SetInt32(kVerticesId, importer.vertexCount);
  }
  ShowLog();
  Redraw(u"WindowImportOBJ::ImportFile", 0);
}

// Runs the import with the panel's values. The old lines are cleared first in both the status view
// and the importer, so that a repeated import shows its own messages alone.
void WindowImportOBJ::Import() {
  if (status) status->ClearLines();
  importer.ClearLog();
  if (options) {
    // Pointers to the importer's flags in the order of kOptionIds: the box at index 4, id 0x1240,
    // sets swapYZ. Swapping two entries would silently cross two options.
    bool* flags[6] = {&importer.createGroup, &importer.readMaterials, &importer.weldVertices,
                      &importer.center,      &importer.swapYZ,        &importer.flipFaces};
    for (std::int32_t i = 0; i < 6; ++i) *flags[i] = options->GetBool(kOptionIds[i]);
    // The bounds are still those of the scan here, because the importer's own ImportFile runs
    // after this line.
    importer.scale =
        ScaleFor(options->GetInt32(kScaleModeId), options->GetFloat64(kCustomScaleId), LargestExtent(importer.bounds));
  }
  importer.ImportFile();
  ShowLog();
  Relayout();
}

// The import runs before the base class is told of the command; a null control goes straight to
// the base.
void WindowImportOBJ::ControlNotifyCommand(Control* control, std::int32_t argument) {
  if (control && control->GetAttributeId() == kImportButtonId) Import();
  Window::ControlNotifyCommand(control, argument);
}

// Any change of the path scans the file again, before the base class handles the change.
void WindowImportOBJ::ControlNotifyChange(Control* control) {
  if (control && control->GetAttributeId() == kPathId) ImportFile();
  WindowExchange::ControlNotifyChange(control);
}

}  // namespace QEL
