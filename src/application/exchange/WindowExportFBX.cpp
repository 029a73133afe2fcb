/*
 * Lets the user set up an FBX export and runs it on the calling thread when the button is pressed.
 * The constructor fills a template, creates the option container from it and binds the panel's
 * rows to that container by id. Export copies the container into the exporter, runs it and shows
 * the exporter's log in the status list.
 */
#include "application/exchange/WindowExportFBX.h"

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
constexpr std::int32_t kAnimationSectionId = 0x1A30;
constexpr std::int32_t kMaterialsSectionId = 0x1A40;
constexpr std::int32_t kFramedGroup = 4;
constexpr std::int32_t kSaveFile = 3;  // the edit's browse button saves a file
constexpr std::int32_t kFbxFiles = 13;  // the edit type of FBX files
// This option has no row in the panel and starts out false, unlike the other six; Export still
// passes it on.
constexpr std::int32_t kUnshownOptionId = 0x1290;

// The sections keep their state while the program runs, for every window that shows them.
std::uint8_t fileSectionCollapsed = 0;
std::uint8_t optionsSectionCollapsed = 0;
std::uint8_t animationSectionCollapsed = 0;
std::uint8_t materialsSectionCollapsed = 0;

// Matches the callback of ShowLines; the record must be the ExportFBX that Export hands over.
String LogLine(const void* record, std::int32_t index) { return static_cast<const ExportFBX*>(record)->GetLog(index); }

}  // namespace

WindowExportFBX::WindowExportFBX(String path) : WindowExchange(kClassId, kStatusId) {
  // The container has to exist before CreateControls, which binds the panel to it.
  CreateAttributes();
  CreateControls();
  if (options) options->SetString(kPathId, path);
}

void WindowExportFBX::CreateAttributes() {
  optionTemplate = new (std::nothrow) AttributeTemplate(u"Undefined", -1);
  if (!optionTemplate) return;
  optionTemplate->AddString(kPathId, String());
  optionTemplate->AddInt(kScopeId, 0, 0, 1);
  optionTemplate->AddFloat(kScaleId, 1.0, 0.001, 10000.0, 0.1, 0.1);
  // Going through the same id list as Export gives each flag that is read there an entry here.
  for (std::int32_t id : kOptionIds) optionTemplate->AddBool(id, id != kUnshownOptionId);
  options = optionTemplate->CreateContainer();
}

void WindowExportFBX::BuildPanel(Dialog& dialog, Control* parent) {
  Control* group = dialog.AddGroup(parent, kGroupId, kFramedGroup);
  Control* file = dialog.AddSection(group, kFileSectionId, &fileSectionCollapsed);
  dialog.AddEdit(file, kPathId, kSaveFile, kFbxFiles, false, false);
  Control* section = dialog.AddSection(group, kOptionsSectionId, &optionsSectionCollapsed);
  dialog.AddCombo(section, kScopeId);
  dialog.AddEdit(section, kScaleId, Dialog::kEditNumeric, 0, true, false);
  dialog.AddSeparator(section, 0x1B00);
  // The first three ids have no names of their own; index 6 below is the last one, shown with the
  // materials.
  for (std::int32_t i = 0; i < 3; ++i) dialog.AddCheckBox(section, kOptionIds[i]);
  Control* animation = dialog.AddSection(group, kAnimationSectionId, &animationSectionCollapsed);
  dialog.AddCheckBox(animation, kAnimationId);
  Control* materials = dialog.AddSection(group, kMaterialsSectionId, &materialsSectionCollapsed);
  dialog.AddCheckBox(materials, kMaterialsId);
  dialog.AddCheckBox(materials, kOptionIds[6]);
  dialog.AddSeparator(group, 0x1B10);
  dialog.AddButton(group, kExportButtonId);
}

void WindowExportFBX::Export() {
  if (status) status->ClearLines();
  exporter.ClearLog();
  if (options) {
    exporter.scope = options->GetInt32(kScopeId);
    exporter.scale = options->GetFloat64(kScaleId);
    // The order must match kOptionIds: index 3 is kAnimationId and fills animation, index 5 is
    // kMaterialsId and fills materials. Swapping entries in one list alone would silently cross
    // two options.
    bool* flags[7] = {&exporter.worldTransform, &exporter.evaluatedGeometry, &exporter.normals,
                      &exporter.animation,      &exporter.fifthOption,       &exporter.materials,
                      &exporter.seventhOption};
    for (std::int32_t i = 0; i < 7; ++i) *flags[i] = options->GetBool(kOptionIds[i]);
  }
  // Without a container the exporter keeps its current settings and gets an empty path.
  exporter.ExportFile(options ? options->GetString(kPathId) : String());
  ShowLines(exporter.GetLogCount(), LogLine, &exporter);
  // The log is filled in first, then the window is laid out and repainted with it.
  Relayout();
  Redraw(u"WindowExportFBX::OnControlNotifyCommand", 0);
}

void WindowExportFBX::ControlNotifyCommand(Control* control, std::int32_t argument) {
  if (control && control->GetAttributeId() == kExportButtonId) Export();
  Window::ControlNotifyCommand(control, argument);
}

}  // namespace QEL
