/*
 * Asks what to take from a scene file and packs the answer into a MergeOptions record. The
 * constructor makes a container of default answers first and then builds rows bound to it, so a
 * tick in a row changes the container directly. Once the modal loop has answered kMerge,
 * GetMergeOptions reads the container. Lights, cameras and the new group depend on objects, a rule
 * kept in both IsControlEnabled and GetMergeOptions.
 */
#include "application/WindowMerge.h"

#include <new>

#include "library/core/ProgramServices.h"
#include "library/core/StringTable.h"
#include "library/data/AttributeTemplate.h"
#include "library/data/DataContainer.h"
#include "library/data/MergeOptions.h"
#include "library/gui/CQELWinWindow.h"
#include "library/gui/ControlGroup.h"
#include "library/gui/Dialog.h"
#include "library/gui/WindowPicker.h"

namespace QEL {

namespace {

constexpr std::int32_t kGroupId = 0x1A00;
constexpr std::int32_t kGroupKind = 4;
constexpr std::int32_t kPathSectionId = 0x1A10;
constexpr std::int32_t kOptionsSectionId = 0x1A20;
constexpr std::int32_t kFirstSeparatorId = 0x2B00;
constexpr std::int32_t kSecondSeparatorId = 0x2B10;
constexpr std::int32_t kPathFormat = 2;
constexpr std::int32_t kPathOption = 12;
constexpr std::int32_t kInitialPanelSize = 100;
constexpr std::int32_t kPanelMargin = 4;

String WindowText(std::int32_t id) {
  StringTable* strings = Services().GetStringTable();
  return strings ? strings->GetText(WindowMerge::kClassId, id) : String();
}

}  // namespace

// The order matters: the panel is given the options and the template as they are when
// BuildControls runs, so both must exist by then. The path overwrites the empty default last.
WindowMerge::WindowMerge(String path) {
  SetTitle(WindowText(kTitleId));
  SetHasTitleBar(false);
  SetHasMenuRow(false);
  BuildAttributes();
  BuildControls();
  if (options) options->SetString(kPathId, path);
}

WindowMerge::~WindowMerge() {
  // The rows are bound to the options: they go first.
  RemoveControls(true);
  // The panel was given pointers to the template and the options, so it goes before them.
  delete panel;
  delete optionTemplate;
  delete options;
}

std::int32_t WindowMerge::RunModalLoop() {
  // Made before the window is created, while the focus is still where it was, and given back after
  // the loop.
  const WindowPicker::FocusReturn focus;
  const CQELWinWindow* native = GetHostWindow();
  if (!native || !native->m_hWnd) {
    if (!CreateTopLevel(kPlaceInWorkArea, title, RectInt{0, 0, kClientWidth, kClientHeight}, kClassId, false,
                        false)) {
      return kClosedByUser;
    }
  }
  const std::int32_t result = Window::RunModalLoop();
  focus.Restore(u"WindowMerge::RunModalLoop");
  // Any other answer of the loop becomes kClosedByUser, so callers need to test only for kMerge.
  return result == kMerge ? kMerge : kClosedByUser;
}

void WindowMerge::BuildAttributes() {
  optionTemplate = new (std::nothrow) AttributeTemplate(u"Undefined", -1);
  if (!optionTemplate) return;
  optionTemplate->AddString(kPathId, String());
  optionTemplate->AddBool(kNewGroupId, true);
  optionTemplate->AddBool(kObjectsId, true);
  optionTemplate->AddBool(kLightsId, true);
  optionTemplate->AddBool(kCamerasId, false);
  optionTemplate->AddBool(kMaterialsId, true);
  optionTemplate->AddBool(kTexturesId, true);
  // The explanation is stored as an attribute value, so an edit row can show it just like the
  // path.
  optionTemplate->AddString(kExplanationId, WindowText(kExplanationId));
  options = optionTemplate->CreateContainer();
}

void WindowMerge::BuildDialog(Dialog& dialog, Control* parent) {
  Control* group = dialog.AddGroup(parent, kGroupId, kGroupKind);
  Control* pathSection = dialog.AddSection(group, kPathSectionId, nullptr);
  dialog.AddEdit(pathSection, kPathId, kPathOption, kPathFormat, false, false);
  Control* section = dialog.AddSection(group, kOptionsSectionId, nullptr);
  dialog.AddCheckBox(section, kNewGroupId);
  dialog.AddSeparator(section, kFirstSeparatorId);
  for (std::int32_t id : {kObjectsId, kLightsId, kCamerasId, kMaterialsId, kTexturesId}) dialog.AddCheckBox(section, id);
  dialog.AddSeparator(section, kSecondSeparatorId);
  dialog.AddEdit(section, kExplanationId, Dialog::kEditPlain, 0, false, true);
  dialog.AddButton(section, kMergeButtonId);
}

void WindowMerge::BuildControls() {
  group = new (std::nothrow) ControlGroup(this);
  if (!group) return;
  group->Bind(nullptr, nullptr, kPanelControlId, -1, kClassId);
  AddControl(group);
  // Provisional size; OnSize stretches the group to the client area less the margin.
  group->SetRect(0, 0, kInitialPanelSize, kInitialPanelSize);
  panel = new (std::nothrow) Dialog(this);
  if (!panel) return;
  panel->SetData(options, optionTemplate, kClassId);
  BuildDialog(*panel, group);
}

bool WindowMerge::IsControlEnabled(Control* control) {
  if (!control) return true;
  const std::int32_t id = control->GetAttributeId();
  // With objects unticked these three rows are disabled but keep their stored values; materials
  // and textures stay independent. Without a container the three are disabled too.
  if (id == kNewGroupId || id == kLightsId || id == kCamerasId) return options && options->GetBool(kObjectsId);
  return Window::IsControlEnabled(control);
}

void WindowMerge::ControlNotifyCommand(Control* control, std::int32_t argument) {
  if (control && control->GetAttributeId() == kMergeButtonId) EndModalLoop(kMerge);
  Window::ControlNotifyCommand(control, argument);
}

void WindowMerge::ControlNotifyChange(Control* control) {
  ++refreshCount;
  Redraw(u"WindowMerge", kRedrawAll);
  // The rows that follow "objects" sit beside it: its section refreshes them all.
  Control* row = control && control->GetParent() ? control->GetParent() : control;
  if (row) row->Refresh();
  Window::ControlNotifyChange(control);
}

void WindowMerge::OnSize(std::int32_t width, std::int32_t height) {
  if (group) group->SetRect(0, 0, width - kPanelMargin, height - kPanelMargin);
  Window::OnSize(width, height);
}

// The dependency on objects is applied again here because disabled rows keep their ticks. With the
// defaults and objects unticked, lights and new group are still true in the container, yet only
// kMaterials and kTextures are set. Without a container the record is returned with its initial
// values.
MergeOptions* WindowMerge::GetMergeOptions() const {
  auto* merge = new (std::nothrow) MergeOptions;
  if (!merge) return nullptr;
  if (!options) return merge;
  merge->path = options->GetString(kPathId);
  const bool objects = options->GetBool(kObjectsId);
  std::int32_t bits = 0;
  if (objects) bits |= MergeOptions::kNodes;
  if (objects && options->GetBool(kLightsId)) bits |= MergeOptions::kLights;
  if (objects && options->GetBool(kCamerasId)) bits |= MergeOptions::kCameras;
  if (options->GetBool(kMaterialsId)) bits |= MergeOptions::kMaterials;
  if (options->GetBool(kTexturesId)) bits |= MergeOptions::kTextures;
  if (objects && options->GetBool(kNewGroupId)) bits |= MergeOptions::kGroupUnderNode;
  merge->optionBits = bits;
  merge->oldRootId = -1;
  return merge;
}

}  // namespace QEL
