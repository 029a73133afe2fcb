/*
 * Manages the render settings that a document keeps in a container: their defaults, their typed
 * reading, their panel and the values that depend on each other. The static getters go to the
 * current document at each call and fall back to defaults where a value is missing. FillCombo
 * supplies the choices for the panel's combos, and GetListColumns passes them to a control. After
 * an edit, OnAttributesChanged first brings the size or frame range into line, then marks the
 * document modified and sends the update messages, so receivers read the settled values.
 */
#include "application/RenderProperties.h"

#include <new>

#include "application/DocumentScene.h"
#include "library/core/Messages.h"
#include "library/data/AttributeTemplate.h"
#include "library/data/AttributeTemplateRegistry.h"
#include "library/data/BaseClass.h"
#include "library/data/ClassLibrary.h"
#include "library/data/CustomDataView.h"
#include "library/data/Data.h"
#include "library/data/DataContainer.h"
#include "library/data/Preset.h"
#include "library/gui/ControlCombo.h"
#include "library/gui/Dialog.h"
#include "library/nodes/Node.h"

namespace QEL {

namespace {

constexpr std::int32_t kCameraFamily = 0x1200;
// Drops the low byte of a class id, so 0x1203 and 0x1200 count as the same family.
constexpr std::int32_t kFamilyMask = 0xFF00;
constexpr std::int32_t kFirstDocumentView = -5;
constexpr std::int32_t kDocumentViewCount = 4;

// The groups and sections hold the addresses of these flags, so what the user folded stays folded
// when the panel is built again, whichever document it then shows.
std::uint8_t outputGroupCollapsed = 0;
std::uint8_t sizeSectionCollapsed = 0;
std::uint8_t rangeSectionCollapsed = 0;
std::uint8_t viewGroupCollapsed = 0;

// A value of another kind counts as missing and gives the fallback. A stored 0 is a real value and
// is returned as 0.
std::int32_t IntOr(const DataContainer* render, std::int32_t id, std::int32_t fallback) {
  const Data* value = render ? render->Find(id) : nullptr;
  return value && value->GetKind() == DataKindInt32 ? value->GetInt32() : fallback;
}

bool BoolOr(const DataContainer* render, std::int32_t id, bool fallback) {
  const Data* value = render ? render->Find(id) : nullptr;
  return value && value->GetKind() == DataKindBool ? value->GetBool() : fallback;
}

// Here the null pointer from GetString, rather than a kind test, marks an entry that holds no
// text.
String StringOr(const DataContainer* render, std::int32_t id, const String& fallback) {
  const Data* value = render ? render->Find(id) : nullptr;
  const String* text = value ? value->GetString() : nullptr;
  return text ? *text : fallback;
}

DataContainer* RenderContainerOf(DocumentScene* document) { return document ? document->GetRenderSettings() : nullptr; }

// The caller picks the word for an id without an object, since the meaning differs: a camera or
// light is "Unknown", while an orbit without a target turns about the "World".
String ObjectName(DocumentScene& document, std::int32_t objectId, const char16_t* missing) {
  const BaseClass* object = document.GetClassLibrary() ? document.GetClassLibrary()->FindObject(objectId) : nullptr;
  return object ? object->GetName() : String(missing);
}

String ViewText(DocumentScene& document, const CustomDataView& view) {
  switch (view.GetViewType()) {
    case CustomDataView::kCamera:
      return String(u"Camera: ") + ObjectName(document, view.GetCameraNodeId(), u"Unknown");
    case CustomDataView::kSpotlight:
      return String(u"Spotlight: ") + ObjectName(document, view.GetLightNodeId(), u"Unknown");
    case CustomDataView::kOrbit:
      return String(u"Orbit: ") + ObjectName(document, view.GetOrbitTargetId(), u"World");
    case CustomDataView::kFront:
    case CustomDataView::kTop:
    case CustomDataView::kSide:
    case CustomDataView::kOrthoBall:
      return view.GetTitle();
    default:
      return String();
  }
}

}  // namespace

bool RenderProperties::RegisterTemplate() {
  auto* render = new (std::nothrow) AttributeTemplate(u"Render", kClassId);
  if (!render) return true;
  // The numeric and switch defaults mostly come from Settings, the same source GetSettings falls
  // back to, so a fresh container and a missing value agree.
  const Settings defaults;
  render->AddString(kOutputFileId, u"OutputFile");
  render->AddString(kOutputFolderId, String());
  render->AddInt(kOutputFormatId, defaults.outputFormat, 0, 0);
  render->AddInt(kRenderViewId, defaults.renderView, 0, 0);
  render->AddInt(kSizePresetId, 3, 0, 0);
  render->AddInt(kFrameRangeModeId, kCurrentFrame, 0, 0);
  render->AddInt(kOutputWidthId, defaults.width, 16, 8192);
  render->AddInt(kOutputHeightId, defaults.height, 16, 8192);
  render->AddInt(kStartFrameId, defaults.startFrame, 1, 100000);
  render->AddInt(kEndFrameId, defaults.endFrame, 1, 100000);
  render->AddInt(kFrameStepId, defaults.frameStep, 1, 100000);
  render->AddBool(kSaveOutputId, defaults.saveOutput);
  render->AddInt(kSupersamplingId, defaults.supersampling, 0, 4);
  QEL::RegisterTemplate(render);
  return true;
}

// RegisterTemplate has to run first: with no template found the result is null. The presets are
// applied last because they need the finished container to work on.
DataContainer* RenderProperties::CreateAttributes() {
  AttributeTemplate* render = FindTemplate(kClassId);
  DataContainer* settings = render ? render->CreateContainer() : nullptr;
  if (settings) ApplyClassPresets(kClassId, u"Render", render, settings);
  return settings;
}

// Starts from the defaults and passes each field as its own fallback, so a null container simply
// yields the defaults. Stored numbers are taken as they are, without a range check.
RenderProperties::Settings RenderProperties::GetSettings(const DataContainer* render) {
  Settings settings;
  settings.outputFile = StringOr(render, kOutputFileId, u"OutputFile");
  settings.outputFolder = StringOr(render, kOutputFolderId, settings.outputFolder);
  settings.outputFormat = IntOr(render, kOutputFormatId, settings.outputFormat);
  settings.renderView = IntOr(render, kRenderViewId, settings.renderView);
  settings.width = IntOr(render, kOutputWidthId, settings.width);
  settings.height = IntOr(render, kOutputHeightId, settings.height);
  settings.startFrame = IntOr(render, kStartFrameId, settings.startFrame);
  settings.endFrame = IntOr(render, kEndFrameId, settings.endFrame);
  settings.frameStep = IntOr(render, kFrameStepId, settings.frameStep);
  settings.saveOutput = BoolOr(render, kSaveOutputId, settings.saveOutput);
  settings.supersampling = IntOr(render, kSupersamplingId, settings.supersampling);
  return settings;
}

std::int32_t RenderProperties::GetFrameRangeMode(const DataContainer* render) {
  return render ? render->GetInt32(kFrameRangeModeId) : 0;
}

// Rewrites the stored start and end frames according to the stored range mode. The mode must
// therefore be in the container before the call. Without a document, render container or document
// attributes nothing happens.
void RenderProperties::UpdateFrameRange(DocumentScene* document) {
  DataContainer* render = RenderContainerOf(document);
  DataContainer* a = document ? document->GetAttributes() : nullptr;
  if (!render || !a) return;
  std::int32_t first = render->GetInt32(kStartFrameId);
  std::int32_t last = render->GetInt32(kEndFrameId);
  switch (GetFrameRangeMode(render)) {
    case kCustomRange: {
      const std::int32_t start = a->GetInt32(DocumentScene::kSceneStartId);
      const std::int32_t end = a->GetInt32(DocumentScene::kSceneEndId);
      // In a scene from 1 to 100, a stored 50 to 200 becomes 50 to 100. A stored 120 to 90 is
      // clamped to 100 and 90, and the end is then raised to 100, so the range holds at least one
      // frame.
      auto clamp = [&](std::int32_t frame) { return frame < start ? start : (frame > end ? end : frame); };
      first = clamp(first);
      last = clamp(last);
      if (last < first) last = first;
      break;
    }
    case kCurrentFrame:
      first = last = a->GetInt32(DocumentScene::kCurrentFrameId);
      break;
    case kSceneRange:
      first = a->GetInt32(DocumentScene::kSceneStartId);
      last = a->GetInt32(DocumentScene::kSceneEndId);
      break;
    case kPlaybackRange:
      first = a->GetInt32(DocumentScene::kPlayStartId);
      last = a->GetInt32(DocumentScene::kPlayEndId);
      break;
    default:
      // An unknown mode leaves the stored frames untouched.
      return;
  }
  render->SetInt32(kStartFrameId, first);
  render->SetInt32(kEndFrameId, last);
}

RenderProperties::Settings RenderProperties::GetCurrentSettings() {
  return GetSettings(RenderContainerOf(CurrentScene()));
}

// This getter and those below build a complete Settings, strings included, to return one field.
// Code that needs several values gets them from one reading with GetCurrentSettings.
String RenderProperties::GetOutputFile() { return GetSettings(RenderContainerOf(CurrentScene())).outputFile; }
String RenderProperties::GetOutputFolder() { return GetSettings(RenderContainerOf(CurrentScene())).outputFolder; }
std::int32_t RenderProperties::GetOutputFormat() {
  return GetSettings(RenderContainerOf(CurrentScene())).outputFormat;
}
std::int32_t RenderProperties::GetRenderView() { return GetSettings(RenderContainerOf(CurrentScene())).renderView; }
std::int32_t RenderProperties::GetOutputWidth() { return GetSettings(RenderContainerOf(CurrentScene())).width; }
std::int32_t RenderProperties::GetOutputHeight() { return GetSettings(RenderContainerOf(CurrentScene())).height; }
std::int32_t RenderProperties::GetStartFrame() { return GetSettings(RenderContainerOf(CurrentScene())).startFrame; }
std::int32_t RenderProperties::GetEndFrame() { return GetSettings(RenderContainerOf(CurrentScene())).endFrame; }
std::int32_t RenderProperties::GetFrameStep() { return GetSettings(RenderContainerOf(CurrentScene())).frameStep; }
bool RenderProperties::IsSaveOutputEnabled() { return GetSettings(RenderContainerOf(CurrentScene())).saveOutput; }
std::int32_t RenderProperties::GetSupersampling() {
  return GetSettings(RenderContainerOf(CurrentScene())).supersampling;
}

bool RenderProperties::FillCombo(std::int32_t attributeId, ComboItems& combo) {
  // The combo is emptied before the id is examined, so an id that is not handled returns false
  // with no items left behind.
  combo.Clear();
  switch (attributeId) {
    case kOutputFormatId: {
      // The number beside each name is what gets stored, not the row position: JPEG is the fourth
      // row but has the value 6. Renumbering would change the meaning of settings already stored.
      const ComboChoice formats[] = {{u"BMP", 1}, {u"GIF", 4},  {u"HDR", 5},    {u"JPEG", 6},
                                   {u"PNG", 7}, {u"TIFF", 9}, {u"TARGA", 10}};
      for (const ComboChoice& item : formats) combo.Add(item.text, item.value);
      combo.Select(GetOutputFormat());
      return true;
    }
    case kSizePresetId: {
      combo.Add(u" ---", 0);
      for (const SizePreset& preset : kSizePresets) {
        // Puts a divider row with the value 7 just ahead of the preset numbered 8.
        if (preset.value == 8) combo.Add(u" ---", 7);
        combo.Add(String::FromIntDefault(preset.width) + u" * " + String::FromIntDefault(preset.height),
            preset.value);
      }
      // The stored preset is not consulted: a size typed in shows the preset it matches.
      const std::int32_t width = GetOutputWidth();
      const std::int32_t height = GetOutputHeight();
      // If no preset has the current width and height, the selection stays at 0, the " ---" row
      // added first.
      combo.selected = 0;
      for (const SizePreset& preset : kSizePresets) {
        if (preset.width == width && preset.height == height) {
          combo.Select(preset.value);
          break;
        }
      }
      return true;
    }
    case kRenderViewId: {
      DocumentScene* document = CurrentScene();
      if (document) {
        for (std::int32_t i = 0; i < kDocumentViewCount; ++i) {
          // All four rows appear even where a view is missing; such a row just ends after the
          // dash. Index 0 reads "* View 1 - " and has the value -5, index 3 has -2, which
          // ChooseRenderCamera turns back into an index by adding 5.
          const CustomDataView* view = document->GetView(i);
          String text = String(u"* View ") + String::FromIntDefault(i + 1) + u" - ";
          if (view) text = text + view->GetName() + ViewText(*document, *view);
          combo.Add(text, kFirstDocumentView + i);
        }
      }
      combo.Add(u"* Current Active View", kActiveView);
      // The divider's value -1 lies outside the document views -5 to -2 and is no object id, so
      // choosing it renders the active view.
      combo.Add(String(u"----------------------------------------------------------"), -1);
      ClassLibrary* objects = document ? document->GetClassLibrary() : nullptr;
      // The null test sits in the loop condition because there may be no document or no class
      // library; the fixed rows above are still offered then.
      for (std::int32_t i = 0; objects && i < objects->GetObjectCount(); ++i) {
        BaseClass* object = objects->GetObject(i);
        if (!object || (object->GetClassId() & kFamilyMask) != kCameraFamily) continue;
        Node* node = Node::FromObject(object);
        // Generated nodes are left out of the choice. A camera object that has no node is still
        // listed.
        if (node && node->IsGenerated()) continue;
        combo.Add(object->GetName(), object->GetObjectId());
      }
      combo.Select(GetRenderView());
      return true;
    }
    case kFrameRangeModeId:
    case kSupersamplingId: {
      const std::int32_t last = attributeId == kFrameRangeModeId ? kPlaybackRange : 4;
      // The texts are found by id arithmetic: value 0 uses the attribute's id plus 1, value 4 the
      // id plus 5. The string ids must stay consecutive and in the order of the values.
      for (std::int32_t value = 0; value <= last; ++value) combo.Add(GetString(attributeId + 1 + value), value);
      const DataContainer* render = RenderContainerOf(CurrentScene());
      combo.Select(attributeId == kFrameRangeModeId ? GetFrameRangeMode(render) : GetSupersampling());
      return true;
    }
    default:
      return false;
  }
}

// Collects the choices in a local list first, so the control is touched only once FillCombo has
// accepted its id. A control that is no combo gives false.
bool RenderProperties::GetListColumns(Control* control) {
  ControlCombo* combo = AsComboControl(control);
  ComboItems items;
  if (!combo || !FillCombo(combo->GetId(), items)) return false;
  items.ShowIn(*combo);
  return true;
}

Dialog* RenderProperties::BuildDialog(Window* window, Control* parent) {
  // The panel is bound to the render container of the document that is current now; with no
  // document there is nothing to edit and the result is null.
  DataContainer* render = RenderContainerOf(CurrentScene());
  if (!render) return nullptr;
  auto* dialog = new (std::nothrow) Dialog(window);
  if (!dialog) return nullptr;
  dialog->SetData(render, FindTemplate(kClassId), kClassId);
  Control* output = dialog->AddGroup(parent, 0x6A00, Dialog::kGroupOuter);
  // AddGroup takes no collapse flag, so it is set afterwards, and only if the group was made.
  // AddSection takes its flag as an argument.
  if (output) output->SetCollapsedFlag(&outputGroupCollapsed);
  dialog->AddCheckBox(output, kSaveOutputId);
  dialog->AddEdit(output, kOutputFileId, Dialog::kEditPlain, 0, true, false);
  dialog->AddEdit(output, kOutputFolderId, Dialog::kEditFolder, 0, true, false);
  dialog->AddCombo(output, kOutputFormatId);
  Control* size = dialog->AddSection(output, 0x6B00, &sizeSectionCollapsed);
  dialog->AddCombo(size, kSizePresetId);
  dialog->AddEdit(size, kOutputWidthId, Dialog::kEditNumeric, 0, true, false);
  dialog->AddEdit(size, kOutputHeightId, Dialog::kEditNumeric, 0, true, false);
  Control* range = dialog->AddSection(output, 0x6B10, &rangeSectionCollapsed);
  dialog->AddCombo(range, kFrameRangeModeId);
  dialog->AddEdit(range, kStartFrameId, Dialog::kEditNumeric, 0, true, false);
  dialog->AddEdit(range, kEndFrameId, Dialog::kEditNumeric, 0, true, false);
  dialog->AddEdit(range, kFrameStepId, Dialog::kEditNumeric, 0, true, false);
  Control* view = dialog->AddGroup(parent, 0x6A10, Dialog::kGroupOuter);
  if (view) view->SetCollapsedFlag(&viewGroupCollapsed);
  dialog->AddCombo(view, kRenderViewId);
  dialog->AddCombo(view, kSupersamplingId);
  return dialog;
}

// The file, folder and format rows follow the save switch. The switch itself falls through to
// true, so saving can be turned on again.
bool RenderProperties::IsAttributeEnabled(std::int32_t attributeId) {
  if (attributeId == kOutputFileId || attributeId == kOutputFolderId || attributeId == kOutputFormatId) {
    return IsSaveOutputEnabled();
  }
  return true;
}

void RenderProperties::OnGroupToggled(std::int32_t) {
  // Folding changes the layout, so both places are sent a rebuild message rather than the plain
  // update used for changed values.
  SendMessage(MESSAGE_UI_MANAGER_ATTRIBUTES_REBUILD, 0);
  SendMessage(MESSAGE_UI_WINDOW_RENDER_SETUP_REBUILD, 0);
}

// Runs after the new value is in the container, which is why the cases read it from there.
// Attributes without a case of their own still reach the messages at the end.
void RenderProperties::OnAttributesChanged(std::int32_t attributeId) {
  DocumentScene* document = CurrentScene();
  DataContainer* render = RenderContainerOf(document);
  if (!document || !render) return;
  const std::int32_t first = render->GetInt32(kStartFrameId);
  const std::int32_t last = render->GetInt32(kEndFrameId);
  switch (attributeId) {
    case kStartFrameId:
    case kEndFrameId:
      // The end just edited wins and pulls the other along: a start of 80 with an end of 50 makes
      // the end 80, and an end of 30 with a start of 50 makes the start 30.
      if (last < first) render->SetInt32(attributeId == kStartFrameId ? kEndFrameId : kStartFrameId,
                                         attributeId == kStartFrameId ? first : last);
      // The custom mode must be stored before UpdateFrameRange reads it; under another mode that
      // call would overwrite the typed frames. In custom mode it only clamps them to the scene.
      render->SetInt32(kFrameRangeModeId, kCustomRange);
      UpdateFrameRange(document);
      break;
    case kSizePresetId: {
      const std::int32_t chosen = render->GetInt32(kSizePresetId);
      // A chosen value without an entry in the table leaves width and height as they are.
      for (const SizePreset& preset : kSizePresets) {
        if (preset.value != chosen) continue;
        render->SetInt32(kOutputWidthId, preset.width);
        render->SetInt32(kOutputHeightId, preset.height);
      }
      break;
    }
    case kFrameRangeModeId:
      UpdateFrameRange(document);
      break;
    default:
      break;
  }
  // The title bar is told only when the document turns from unmodified to modified; later edits
  // skip this.
  if (!document->IsModified()) {
    document->SetModified(true);
    SendMessage(MESSAGE_UI_TITLEBAR_UPDATE, 0);
  }
  // Sent for every edit, and only after the dependent values above are written, so listeners do
  // not see a half-adjusted range or size.
  document->SendMessage(MESSAGE_DOCUMENT_CHANGED, 0);
  SendMessage(MESSAGE_UI_VIEW_UPDATE, 0);
  SendMessage(MESSAGE_UI_MANAGER_ATTRIBUTES_UPDATE, 0);
  SendMessage(MESSAGE_UI_WINDOW_RENDER_SETUP_UPDATE, 0);
}

}  // namespace QEL
