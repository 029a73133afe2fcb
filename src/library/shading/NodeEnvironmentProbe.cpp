/*
 * Keeps a cube capture as a strip of six faces, turns it into latitude-longitude previews and
 * baked maps, and manages a list of excluded objects. ReadBackCapture asks the graphics resource
 * for pixels; ProcessCapture takes over a capture bitmap, derives the preview and stores the
 * capture in the attribute group, where BakeLatLong finds it. List edits and link changes go
 * through EnsureEmptyExclusion, which keeps a free entry available, before the list is rebuilt.
 * The getters check kind and range on each read, so callers get usable values even without a
 * group.
 */
#include "library/shading/NodeEnvironmentProbe.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "library/core/Assert.h"
#include "library/core/ClassIds.h"
#include "library/core/JobScheduler.h"
#include "library/core/Messages.h"
#include "library/core/ProgramServices.h"
#include "library/core/Timer.h"
#include "library/d3d/d3d11/D3DResource.h"
#include "library/data/AttributeTemplate.h"
#include "library/data/AttributeTemplateRegistry.h"
#include "library/data/ClassRegistry.h"
#include "library/data/Data.h"
#include "library/data/DataContainer.h"
#include "library/data/DocumentInterface.h"
#include "library/data/HistoryCommand.h"
#include "library/data/Link.h"
#include "library/data/ManagerHistory.h"
#include "library/data/Preset.h"
#include "library/gui/ControlSource.h"
#include "library/gui/Dialog.h"
#include "library/image/Bitmap.h"

namespace QEL {

namespace {

constexpr std::int32_t kWindowEngineId = 17;
// One preview pixel per degree: 360 around and 180 from pole to pole.
constexpr std::int32_t kPreviewWidth = 360;
constexpr std::int32_t kPreviewHeight = 180;

// Shared read-only by all row bands; each band writes only its own rows of the target. It lives on
// the stack of LatLongOfCapture, so the bands must be done before that returns.
struct CaptureJob {
  const Bitmap* capture;
  Bitmap* target;
  std::int32_t width;
  std::int32_t height;
};

// The capture seen in every latitude-longitude direction, clamped to 0..1.
void CaptureRows(void* parameters, std::int32_t firstRow, std::int32_t endRow, std::int32_t) {
  const auto& job = *static_cast<const CaptureJob*>(parameters);
  // The faces are stacked vertically, so the capture's width is the edge of one face: a 256 by
  // 1536 capture has faces of 256.
  const std::int32_t face = job.capture->GetWidth();
  for (std::int32_t i = firstRow; i < endRow; ++i) {
    for (std::int32_t j = 0; j < job.width; ++j) {
      const Vector d = NodeEnvironment::DirectionFromLayout(
          NodeEnvironment::kLatLong, PointFloat{static_cast<double>(j) / job.width, static_cast<double>(i) / job.height});
      Color c{0.0, 0.0, 0.0, 1.0};
      // A proper direction has a squared length of 1. Anything at or below 0.5 is no usable
      // direction, and the pixel stays opaque black.
      if (d.x * d.x + d.y * d.y + d.z * d.z > 0.5) {
        job.capture->Sample(c, NodeEnvironment::LayoutFromDirection(NodeEnvironment::kVerticalStrip, d, face), 2);
        c.Clamp();
      }
      job.target->SetPixel(PointInt{j, i}, c);
    }
  }
}

// The caller picks the pixel type and owns the result. Without a scheduler the same row function
// covers all rows on this thread, so both ways give the same image.
Bitmap* LatLongOfCapture(const Bitmap& capture, std::int32_t type, std::int32_t width, std::int32_t height) {
  Bitmap* target = Bitmap::CreateNew(type, width, height);
  if (!target) return nullptr;
  CaptureJob job{&capture, target, width, height};
  if (JobScheduler* scheduler = Services().GetJobScheduler()) {
    scheduler->RunRowBands(width, height, CaptureRows, &job);
  } else {
    CaptureRows(&job, 0, height, width);
  }
  return target;
}

template <typename T>
T Clamped(T value, T low, T high, T fallback) {
  // std::clamp lets NaN through, because every comparison with it is false, so values that are not
  // finite are caught first. With limits 0.01 to 100 and fallback 1, infinity gives 1 while 250
  // gives 100. Integers need no such test.
  if constexpr (std::is_floating_point_v<T>) {
    if (!std::isfinite(value)) return fallback;
  }
  return std::clamp(value, low, high);
}

}  // namespace

BaseClass* NodeEnvironmentProbe::NewObject() { return new (std::nothrow) NodeEnvironmentProbe; }

// The defaults and limits here are repeated in the getters below, so a change to one side needs
// the same change on the other.
bool NodeEnvironmentProbe::BuildAttributeTemplate() {
  auto* own = new (std::nothrow) AttributeTemplate(u"Environment Probe", kProbeClassId);
  if (!own) return false;
  own->AddInt(kResolutionIndexId, 3, 0, 5);
  own->AddInt(kCaptureModeId, kAlways, 0, 2);
  own->AddAnimatedFloat(u"Intensity - Reflections", kReflectionIntensityId, 1.0, 0.01, 100.0, 0.01, 0.01);
  own->AddAnimatedFloat(u"Distance - Min", kDistanceMinId, 0.1, 0.01, 100.0, 0.01, 0.01);
  own->AddAnimatedFloat(u"Distance - Max", kDistanceMaxId, 100.0, 1.0, 10000.0, 1.0, 1.0);
  own->AddBool(kFloatCaptureId, true);
  own->AddBool(kCaptureEnvironmentsId, false);
  RegisterTemplate(own);
  return true;
}

AttributeTemplate* NodeEnvironmentProbe::GetTemplate() { return FindTemplate(kProbeClassId); }

// The cast rests on the exact class id; any other object, or null, gives null.
NodeEnvironmentProbe* NodeEnvironmentProbe::FromObject(BaseClass* object) {
  return object && object->GetClassId() == kProbeClassId ? static_cast<NodeEnvironmentProbe*>(object) : nullptr;
}

NodeEnvironmentProbe* NodeEnvironmentProbe::Create(Document* document) {
  return FromObject(CreateOfClass(document, kProbeClassId));
}

NodeEnvironmentProbe::NodeEnvironmentProbe() : NodeEnvironment(kProbeClassId) {}

String NodeEnvironmentProbe::GetClassName() const { return u"NodeEnvironmentProbe"; }
std::int32_t NodeEnvironmentProbe::GetClassIdMask() const { return 0xFFFF; }
std::int32_t NodeEnvironmentProbe::GetClassLevel() const { return ClassLevel::Third; }
std::int32_t NodeEnvironmentProbe::GetIconId() const { return kIconId; }

DataContainer* NodeEnvironmentProbe::ProbeGroup() const {
  DataContainer* tree = GetAttributeTree();
  return tree ? tree->GetContainer(ClassLevel::Third) : nullptr;
}

// The base comes first because it supplies the attribute tree. When the group cannot be made or
// placed, Init still succeeds and the getters answer with their fallbacks.
bool NodeEnvironmentProbe::Init() {
  if (!NodeEnvironment::Init()) return false;
  AttributeTemplate* own = GetTemplate();
  DataContainer* group = own ? own->CreateContainer() : new (std::nothrow) DataContainer(String(), kProbeClassId);
  if (!group || !GetAttributeTree()->SetContainer(ClassLevel::Third, group)) return true;
  ApplyClassPresets(kProbeClassId, u"Environment Probe", own, group);
  // A transparent placeholder until a real capture arrives. Its height of 64 is less than 6 * 64 =
  // 384, so BakeLatLong does not mistake it for a strip of faces.
  Bitmap* capture = Bitmap::CreateNew(RGBA8, 64, 64);
  if (capture) capture->DrawFill(PointInt{0, 0}, PointInt{64, 64}, Color{0.0, 0.0, 0.0, 0.0});
  group->SetBitmap(kCaptureImageId, capture);
  // The array has to exist, and the group has to be in the tree, before InitExclusions: it reaches
  // both through ProbeGroup to append the first entry.
  group->SetArray(kExclusionsId, new (std::nothrow) ArrayPtr<Data>);
  InitExclusions();
  return true;
}

// The kind is checked before the value is read, so a missing or wrongly typed attribute gives the
// default 3. A stored 9 is clamped to 5.
std::int32_t NodeEnvironmentProbe::GetResolutionIndex() const {
  const DataContainer* group = ProbeGroup();
  const Data* value = group ? group->Find(kResolutionIndexId) : nullptr;
  return value && value->GetKind() == DataKindInt32 ? std::clamp(value->GetInt32(), 0, 5) : 3;
}

std::int32_t NodeEnvironmentProbe::GetCaptureMode() const {
  const DataContainer* group = ProbeGroup();
  const Data* value = group ? group->Find(kCaptureModeId) : nullptr;
  return value && value->GetKind() == DataKindInt32 ? value->GetInt32() : kAlways;
}

namespace {

// The fallback covers a missing group, a missing value, another kind and a number that is not
// finite; a finite number out of range is clamped instead. For the minimum distance, a stored 0
// gives 0.01 but a missing value gives 0.1.
double FloatOf(const DataContainer* group, std::int32_t id, double fallback, double low, double high) {
  const Data* value = group ? group->Find(id) : nullptr;
  return value && value->GetKind() == DataKindFloat64 ? Clamped(value->GetFloat64(), low, high, fallback) : fallback;
}

bool BoolOf(const DataContainer* group, std::int32_t id, bool fallback) {
  const Data* value = group ? group->Find(id) : nullptr;
  return value && value->GetKind() == DataKindBool ? value->GetBool() : fallback;
}

}  // namespace

double NodeEnvironmentProbe::GetReflectionIntensity() const {
  return FloatOf(ProbeGroup(), kReflectionIntensityId, 1.0, 0.01, 100.0);
}
double NodeEnvironmentProbe::GetDistanceMin() const { return FloatOf(ProbeGroup(), kDistanceMinId, 0.1, 0.01, 100.0); }
double NodeEnvironmentProbe::GetDistanceMax() const {
  return FloatOf(ProbeGroup(), kDistanceMaxId, 100.0, 1.0, 10000.0);
}
bool NodeEnvironmentProbe::IsFloatCapture() const { return BoolOf(ProbeGroup(), kFloatCaptureId, true); }
bool NodeEnvironmentProbe::CapturesEnvironments() const { return BoolOf(ProbeGroup(), kCaptureEnvironmentsId, false); }

// Borrowed from the group. ProcessCapture replaces the bitmap, so do not hold the pointer across a
// new capture.
Bitmap* NodeEnvironmentProbe::GetCaptureImage() const {
  const DataContainer* group = ProbeGroup();
  return group ? group->GetBitmap(kCaptureImageId) : nullptr;
}

void NodeEnvironmentProbe::InitExclusions() { AppendExclusion(); }

// Writing at the index equal to the current count adds the entry at the end. If the link cannot be
// made, the entry is added without one and counts as empty, because GetExclusionTarget gives null
// for it.
void NodeEnvironmentProbe::AppendExclusion() {
  DataContainer* group = ProbeGroup();
  if (!group) return;
  auto* entry = new (std::nothrow) DataContainer(String(), kProbeClassId);
  if (!entry) return;
  if (Link* link = LinkNodeSurface::CreateForObject(GetObjectId())) entry->SetLink(kExclusionLinkId, link);
  group->SetArrayItemContainer(kExclusionsId, GetExclusionCount(), entry);
}

std::int32_t NodeEnvironmentProbe::GetExclusionCount() const {
  const DataContainer* group = ProbeGroup();
  return group ? group->GetArrayCount(kExclusionsId) : 0;
}

DataContainer* NodeEnvironmentProbe::GetExclusion(std::int32_t index) const {
  const DataContainer* group = ProbeGroup();
  const Data* item = group ? group->GetArrayItem(kExclusionsId, index) : nullptr;
  return item && item->GetKind() == DataKindContainer ? item->GetContainer() : nullptr;
}

// Null for a missing entry, a missing link or a link that resolves to nothing.
// EnsureEmptyExclusion treats all three as a free entry.
BaseClass* NodeEnvironmentProbe::GetExclusionTarget(std::int32_t index) const {
  const DataContainer* entry = GetExclusion(index);
  const Link* link = entry ? entry->GetLink(kExclusionLinkId) : nullptr;
  return link ? link->GetTarget(GetDocument()) : nullptr;
}

// Compares by address, not content: list rows carry the entry pointers themselves, so two entries
// with equal links are still told apart. A null or unknown entry gives -1.
std::int32_t NodeEnvironmentProbe::FindExclusion(const DataContainer* entry) const {
  for (std::int32_t i = 0; entry && i < GetExclusionCount(); ++i) {
    if (GetExclusion(i) == entry) return i;
  }
  return -1;
}

// One free entry anywhere is enough. With three entries that all have targets a fourth is added;
// an empty list gets its first.
void NodeEnvironmentProbe::EnsureEmptyExclusion() {
  for (std::int32_t i = 0; i < GetExclusionCount(); ++i) {
    if (!GetExclusionTarget(i)) return;
  }
  AppendExclusion();
}

bool NodeEnvironmentProbe::IsExcluded(const Node* node) const {
  // The null test on the node matters: a free entry has a null target, which would otherwise match
  // a null node and report it as excluded.
  for (std::int32_t i = 0; node && i < GetExclusionCount(); ++i) {
    if (GetExclusionTarget(i) == node) return true;
  }
  return false;
}

void NodeEnvironmentProbe::RebuildExclusionList() {
  SetControlValue(kExclusionListId, ControlSource::kRebuild);
  SendGroupsChanged();
}

// Filling the last free entry uses it up, so a new one is added first and the rebuilt list then
// shows it.
void NodeEnvironmentProbe::OnExclusionChanged(std::int32_t attributeId) {
  if (attributeId != kExclusionLinkId) return;
  EnsureEmptyExclusion();
  RebuildExclusionList();
}

void NodeEnvironmentProbe::OnExclusionListAction(std::int32_t actionCode, const DataContainer* entry) {
  // Looked up before anything changes, while the entry pointer from the row still belongs to the
  // array.
  const std::int32_t index = FindExclusion(entry);
  Document* document = Services().GetCurrentDocument();
  ManagerHistory* history = document ? document->GetHistory() : nullptr;
  const String label = String(u"Exclusion change - ") + GetName();
  // The snapshot has to be taken before the removal, or undo would restore a list that already
  // lacks the entry. Without a document or history the edit goes ahead with no undo step.
  if (history) {
    if (auto* command = new (std::nothrow) HistoryCommand(label)) {
      command->AddSnapshot(this, label);
      history->PushUndo(command);
    }
  }
  // An entry that was not found has index -1 and must not reach RemoveAt.
  if (actionCode == kDeleteAction && index >= 0) {
    if (DataContainer* group = ProbeGroup()) {
      if (ArrayPtr<Data>* items = group->GetArray(kExclusionsId)) items->RemoveAt(index);
    }
  }
  // If the deleted entry was the only free one, the rest all have targets and a new free entry is
  // added here.
  EnsureEmptyExclusion();
  RebuildExclusionList();
  OnExclusionChanged(kExclusionLinkId);
  UpdateDocument();
  SendMessage(MESSAGE_UI_MANAGER_ATTRIBUTES_UPDATE, 0);
  SendMessage(MESSAGE_UI_MANAGER_NODES_UPDATE, 0);
  SendMessage(MESSAGE_UI_VIEW_UPDATE, 0);
}

// Without a resource list, or without a resource for this engine, nothing happens and the stored
// capture stays as it was.
void NodeEnvironmentProbe::ReadBackCapture() {
  D3DResourceList* list = FindD3DResources(GetCubeResourceId());
  D3DResource* resource = list ? list->FindForEngine(kWindowEngineId) : nullptr;
  if (resource) resource->ReadBackCube(this);
}

// Takes ownership of the capture: it goes to the group or, when there is none, is deleted here.
// Callers must not use it afterwards.
void NodeEnvironmentProbe::ProcessCapture(Bitmap* capture) {
  if (!capture) return;
  Timer timer;
  timer.Start();
  // Made while the capture is surely still alive, since the next step may delete it. A capture of
  // zero width has no faces to sample and gives no preview.
  Bitmap* preview = capture->GetWidth() > 0 ? LatLongOfCapture(*capture, RGBA8, kPreviewWidth, kPreviewHeight) : nullptr;
  if (DataContainer* group = ProbeGroup()) {
    group->SetBitmap(kCaptureImageId, capture);
  } else {
    delete capture;
  }
  if (preview) SetPreviewImage(preview);
  timer.Stop();
  DebugOutput(String(u"Environment Probe process time: ") + String::FromDouble(timer.GetSeconds() * 1000.0, -1, 2) +
                  String(u" ms\n"),
              false);
}

Bitmap* NodeEnvironmentProbe::BakeLatLong(std::int32_t width, std::int32_t height, bool) {
  if (width < 1 || height < 1) return nullptr;
  const Bitmap* capture = GetCaptureImage();
  // Only a bitmap at least six times as high as wide can hold the six stacked faces: 256 by 1536
  // passes, the 64 by 64 placeholder does not and leads to a transparent image. Float captures
  // keep a float result, though CaptureRows has already clamped the values to 0..1.
  if (capture && capture->GetWidth() > 0 && capture->GetHeight() >= 6 * capture->GetWidth()) {
    return LatLongOfCapture(*capture, capture->GetType() == RGBAFloat ? RGBAFloat : RGBA8, width, height);
  }
  Bitmap* cleared = Bitmap::CreateNew(RGBA8, width, height);
  if (cleared) cleared->DrawFill(PointInt{0, 0}, PointInt{width, height}, Color{0.0, 0.0, 0.0, 0.0});
  return cleared;
}

void NodeEnvironmentProbe::OnControlCommand(std::int32_t attributeId, std::int32_t argument) {
  if (attributeId == kUpdateButtonId) {
    // The captured mark is cleared before the read-back is requested. The button is handled fully
    // here, so the base does not see it.
    SetCaptured(false);
    ReadBackCapture();
    return;
  }
  NodeEnvironment::OnControlCommand(attributeId, argument);
}

// The base reacts first. OnExclusionChanged ignores every id except the link's, while the
// read-back is requested for any attribute.
void NodeEnvironmentProbe::OnAttributesChanged(std::int32_t attributeId) {
  NodeEnvironment::OnAttributesChanged(attributeId);
  OnExclusionChanged(attributeId);
  ReadBackCapture();
}

bool NodeEnvironmentProbe::GetListRows(Control* control) {
  // The type test is what makes the cast to ControlSource valid; every other control is left to
  // the base.
  if (!control || control->GetControlType() != Control::kTypeSource || control->GetAttributeId() != kExclusionListId)
    return NodeEnvironment::GetListRows(control);
  auto* list = static_cast<ControlSource*>(control);
  for (std::int32_t i = 0; i < GetExclusionCount(); ++i) {
    SourceEntry* row = list->NewEntry();
    if (!row) break;
    // The row carries the entry's own pointer, which comes back in OnControlAction and is matched
    // by FindExclusion. Labels count from 1, so index 0 reads "Exclusion 1". A row is marked valid
    // only when its link has the option set and resolves to an object.
    DataContainer* entry = GetExclusion(i);
    const Link* link = entry ? entry->GetLink(kExclusionLinkId) : nullptr;
    const std::int32_t flags = link && link->GetOption4144() && GetExclusionTarget(i) ? SourceEntry::kValid : 0;
    row->Set(entry, 2, String(u"Exclusion ") + String::FromIntDefault(i + 1), flags, false, false);
  }
  return true;
}

void NodeEnvironmentProbe::OnControlAction(std::int32_t attributeId, const ListAction& action) {
  if (attributeId != kExclusionListId) {
    NodeEnvironment::OnControlAction(attributeId, action);
    return;
  }
  // The id test above justifies this cast: only the exclusion list sends its actions under this
  // id. An action without an entry passes null, which is not found and so deletes nothing.
  const auto& pressed = static_cast<const SourceAction&>(action);
  OnExclusionListAction(pressed.code, pressed.entry ? pressed.entry->container : nullptr);
  ReadBackCapture();
  SendControlRedraw();
}

Dialog* NodeEnvironmentProbe::BuildDialog(Window* window, Control* parent) {
  // Requested before any control is built, so the dialog does not start from an older capture when
  // a newer one can be read.
  ReadBackCapture();
  Dialog* dialog = NodeEnvironment::BuildDialog(window, parent);
  if (!dialog) return nullptr;
  // From here on the ids refer to the probe's own group and template; the base has already added
  // its controls.
  dialog->SetData(ProbeGroup(), GetTemplate(), kProbeClassId);
  Control* group = dialog->AddGroup(parent, kCaptureGroupId, Dialog::kGroupOuter);
  dialog->AddCombo(group, kResolutionIndexId);
  dialog->AddCombo(group, kCaptureModeId);
  for (const std::int32_t id : {kReflectionIntensityId, kDistanceMinId, kDistanceMaxId})
    dialog->AddEdit(group, id, Dialog::kEditNumeric, 0, true, false);
  dialog->AddCheckBox(group, kFloatCaptureId);
  dialog->AddCheckBox(group, kCaptureEnvironmentsId);
  dialog->AddSeparator(group, kCaptureSeparatorId);
  dialog->AddButton(group, kUpdateButtonId);
  // A second outer group beside the capture settings. Its list gets its rows from GetListRows,
  // which recognises it by this id.
  Control* exclusions = dialog->AddGroup(parent, kExclusionGroupId, Dialog::kGroupOuter);
  dialog->AddSource(exclusions, kExclusionListId);
  return dialog;
}

}  // namespace QEL
