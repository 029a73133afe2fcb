/*
 * Holds one scene: its objects in a class library, and the document's own values, from view list
 * to play range, in one attribute container. That container can be missing until InitDefaults,
 * Read or CreateCopy supplies it, hence the many null tests. In playback, StepPlayback works out
 * the next frame, SetCurrentFrame stores it, and EvaluateAtTime hands the time to the attributes
 * and objects before updating them. Edited attributes pass through OnAttributesChanged, which
 * adjusts dependent values and tells the user interface. Private documents run the same code but
 * send no messages of their own, record no attribute changes and get no audio.
 */
#include "application/DocumentScene.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <initializer_list>
#include <new>
#include <utility>

#include "application/AttributeReads.h"
#include "application/AudioSystem.h"
#include "application/CommandHandler.h"
#include "application/Library.h"
#include "application/PreferencePages.h"
#include "application/PreferencesGeneral.h"
#include "application/ProgramGlobals.h"
#include "application/RenderProperties.h"

#include "library/core/MemoryStream.h"
#include "library/core/MessageDispatcher.h"
#include "library/core/Messages.h"
#include "library/data/AttributeTemplate.h"
#include "library/core/ProgramServices.h"
#include "library/data/AttributeTemplateRegistry.h"
#include "library/data/BaseClass.h"
#include "library/data/ClassLibrary.h"
#include "library/data/ClassRegistry.h"
#include "library/data/CustomDataView.h"
#include "library/data/Data.h"
#include "library/data/DataContainer.h"
#include "library/data/HistoryCommand.h"
#include "library/gui/Dialog.h"
#include "library/nodes/Node.h"

namespace QEL {

namespace {

constexpr std::int32_t kCameraClassId = 0x1200;
// CreateCopy takes class ids from 0x1000 to 0x1FFF as nodes, both ends included.
constexpr std::int32_t kNodeFamilyFirst = 0x1000;
constexpr std::int32_t kNodeFamilyLast = 0x1FFF;
// Compared after masking an id with 0xFF00, so 0x1D00 and 0x1D50 both belong to the family.
constexpr std::int32_t kEnvironmentFamily = 0x1D00;

// The cast lets a null document, or one of another type, count as unmodified; SetDocumentModified
// ignores such a document in the same way.
bool IsDocumentModified(const Document* document) {
  auto* scene = dynamic_cast<const DocumentScene*>(document);
  return scene && scene->IsModified();
}

void SetDocumentModified(Document* document, bool modified) {
  if (auto* scene = dynamic_cast<DocumentScene*>(document)) scene->SetModified(modified);
}

// The render settings of a new document; an empty set of the render class while the
// "Render" template is not registered.
DataContainer* CreateRenderSettings() {
  DataContainer* settings = RenderProperties::CreateAttributes();
  return settings ? settings : new (std::nothrow) DataContainer(u"Render", RenderProperties::kClassId);
}

bool DuplicateInto(BaseClass* object, DocumentScene& copy) {
  return object->Duplicate(&copy, nullptr, false) != nullptr;
}

// One hook shared by all documents. While it is null, RedrawViews does nothing, not even move the
// selection center.
DocumentScene::ViewRedrawer viewRedrawer = nullptr;

// Collapsed states of the panel's sections, kept for the whole run.
std::uint8_t playRangeCollapsed = 0;
std::uint8_t playbackCollapsed = 0;
std::uint8_t audioCollapsed = 0;

// The program's audio follows the current user document only: the offline renderer's copy
// evaluates on its own thread and must not reach into it.
AudioSystem* AudioOf(const DocumentScene& document) {
  // Null is an ordinary answer, for a private document, one in the background or a program without
  // audio. Callers test for it and carry on.
  if (document.IsPrivate()) return nullptr;
  Library* library = GetProgramLibrary();
  if (!library || library->currentDocument != &document) return nullptr;
  return library->audio;
}

}  // namespace

// A private document returns before it joins the message dispatcher. The destructor makes the same
// test before leaving it, so the kind has to stay the same for the document's whole life.
DocumentScene::DocumentScene(std::int32_t kind) : kind(kind), objects(new ClassLibrary(this)) {
  SetDocumentModifiedAccess(IsDocumentModified, SetDocumentModified);
  playbackTimer.Start();
  if (IsPrivate()) return;
  if (MessageDispatcher* dispatcher = Services().GetMessageDispatcher()) dispatcher->AddListener(this);
}

DocumentScene::~DocumentScene() {
  // The tools go with the objects; nothing may reach them through the manager meanwhile.
  tools.CollectTools(nullptr);
  // The objects go before the attributes, so an object that asks the document for a value while it
  // is being destroyed still finds the container.
  delete objects;
  objects = nullptr;
  delete attributes;
  attributes = nullptr;
  if (!IsPrivate()) {
    if (MessageDispatcher* dispatcher = Services().GetMessageDispatcher()) dispatcher->RemoveListener(this);
  }
  history.ClearUndo();
  history.ClearRedo();
}

String DocumentScene::GetClassName() const { return u"Document"; }

// Private documents are silenced here, so most methods can send without testing the kind.
// CommandHandler::BroadcastChange does not pass through this method, which is why
// AnnounceSelectionChange and ApplyTimeRangeChange test the kind themselves.
void DocumentScene::SendMessage(std::int32_t id, std::int64_t parameter) {
  if (!IsPrivate()) Document::SendMessage(id, parameter);
}

void DocumentScene::SendTextMessage(String text, std::int32_t value) {
  if (!IsPrivate()) Document::SendTextMessage(static_cast<String&&>(text), value);
}

// Answers true even when the template could not be allocated. InitDefaults then falls back on a
// bare container, which lacks the values declared here, because InitDefaults does not set them
// itself.
bool DocumentScene::RegisterTemplate() {
  auto* document = new (std::nothrow) AttributeTemplate(u"Document", kClassId);
  if (!document) return true;
  document->AddAnimatedFloat(u"Audio Volume", kAudioVolumeId, 80.0, 0.0, 100.0, 1.0, 1.0);
  document->AddAnimatedFloat(u"Audio Balance", kAudioBalanceId, 0.0, -100.0, 100.0, 1.0, 1.0);
  document->AddInt(0x1900, 8, 1, 64);
  document->AddInt(0x1910, 4, 0, 6);
  document->AddInt(0x1920, 4, 1, 16);
  document->AddInt(0x1930, 3, 0, 5);
  document->AddBool(0x19F0, false);
  QEL::RegisterTemplate(document);
  return true;
}

AttributeTemplate* DocumentScene::GetAttributeTemplate() { return FindTemplate(kClassId); }

// The new container replaces the old one before it is filled. A failure while the views are made
// therefore answers false with a partly filled container in place, which the document still owns.
// Read uses the same defaults to bring a loaded file into shape.
bool DocumentScene::InitDefaults() {
  AttributeTemplate* documentTemplate = GetAttributeTemplate();
  DataContainer* a =
      documentTemplate ? documentTemplate->CreateContainer() : new (std::nothrow) DataContainer(u"Document", kClassId);
  if (!a) return false;
  delete attributes;
  attributes = a;
  // Minus one holds the place until an id is assigned; NewDocument fills in the root and the
  // default material once their objects exist.
  for (std::int32_t id : {kRootNodeId, kActiveEnvironmentId, kDefaultMaterialId, kExportValueId}) a->SetInt32(id, -1);
  for (std::int32_t i = 0; i < kViewCount; ++i) {
    auto* view = static_cast<CustomDataView*>(CustomDataView::Create());
    if (!view) return false;
    if (!view->InitDefaultAttributes()) {
      delete view;
      return false;
    }
    Data* item = a->GetOrAddArrayItem(kViewsId, i);
    if (!item) {
      delete view;
      return false;
    }
    // From here the array item holds the view. Until this call the view belongs to the loop, so
    // both failure paths above delete it.
    item->SetCustomData(view);
  }
  if (DataContainer* render = CreateRenderSettings()) a->SetContainer(kRenderSettingsId, render);
  a->SetString(kNameId, u"New Document");
  for (std::int32_t id : {kFilePathId, kProjectText1Id, kProjectText2Id, kProjectText3Id}) a->SetString(id, u"");
  a->SetInt32(0x1250, 1);
  a->SetString(0x1260, u"");
  a->SetString(0x1270, u"");
  a->SetInt32(kContentVersionId, 1);
  a->SetString(kSavedById, u"");
  a->SetString(kSavedAtId, u"");
  a->SetInt32(kCreateCommandId, 0x1210);
  a->SetBool(kElementEditingId, false);
  a->SetFloat64(kGridSizeId, 1.0);
  a->SetFloat64(kSnapStepId, 1.0);
  a->SetInt32(0x1380, 0x3740);
  a->SetInt32(0x1390, 0x3740);
  a->SetInt32(0x13A0, 0);
  for (std::int32_t id : {kSelectedStateId, kSecondStateId, kThirdStateId}) a->SetBool(id, false);
  for (std::int32_t id : {kAxisModeId, kSelectionModeId, kToggleWId, 0x1530}) a->SetInt32(id, 0);
  a->SetBool(kPivotModeId, false);
  a->SetVector(kSelectionCenterId, Vector{0.0, 0.0, 0.0, 1.0});
  a->SetInt32(kMoveSnapId, 0);
  a->SetInt32(kRotateSnapId, 1);
  a->SetInt32(kScaleSnapId, 1);
  for (std::int32_t id :
       {kModifierDisplayId, kSurfaceDisplayId, kCurveDisplayId, kLightDisplayId, kCameraDisplayId, kJointDisplayId}) {
    a->SetBool(id, true);
  }
  a->SetInt32(kTimeFormatId, 0);
  a->SetInt32(kFrameRateChoiceId, 0);
  a->SetInt32(kFramesPerSecondId, kDefaultFramesPerSecond);
  a->SetBool(kLoopId, true);
  a->SetBool(kRealTimeId, false);
  a->SetFloat64(kPlaybackSpeedId, 1.0);
  // The current frame, the scene range and the play range start out consistent: each start lies
  // below its end and the play range lies inside the scene. ApplyTimeRangeChange keeps these
  // relations when one of them is edited.
  a->SetInt32(kCurrentFrameId, 1);
  a->SetInt32(kSceneStartId, 1);
  a->SetInt32(kSceneEndId, 100);
  a->SetInt32(kPlayStartId, 1);
  a->SetInt32(kPlayEndId, 100);
  a->SetInt32(kPlayStateId, 0);
  a->SetBool(kAutoKeyId, false);
  a->SetString(kAudioFileId, u"");
  a->SetInt32(kLayoutId, 0);
  return true;
}

// Objects come first, then attributes, and Read relies on that order. The attributes are written
// even after the objects failed, but the answer is true only when both succeeded; a missing
// container counts as a failure.
bool DocumentScene::Write(MemoryStream& stream) const {
  const bool wroteObjects = objects->Write(stream);
  const bool wroteAttributes = attributes && attributes->Write(stream);
  return wroteObjects && wroteAttributes;
}

// Whatever was read replaces the old attributes, even when reading broke off halfway. After false
// the document is in a mixed state and should be dropped, as ReadDocument does.
bool DocumentScene::Read(MemoryStream& stream) {
  const bool readObjects = objects->Read(stream);
  auto* read = new (std::nothrow) DataContainer(String(), 0);
  const bool readAttributes = read && read->Read(stream);
  if (read) {
    delete attributes;
    attributes = read;
  }
  if (!readObjects || !readAttributes) return false;
  const std::int32_t version = attributes->GetInt32(kContentVersionId);
  // The objects are told the file's version before ConformTo changes the attributes, so an object
  // that looks at the document here sees the values as the file had them.
  for (std::int32_t i = 0; i < objects->GetObjectCount(); ++i) objects->GetObject(i)->OnDocumentLoaded(version);
  // A throwaway document supplies the complete set of defaults that ConformTo works from; it
  // disappears when the method returns.
  DocumentScene defaults(kUser);
  if (!defaults.InitDefaults()) return false;
  attributes->ConformTo(defaults.GetAttributes());
  tools.CollectTools(this);
  return true;
}

// Copies in two passes. The first takes the objects outside the node family, and the second takes
// either the environment nodes or the root. With environmentOnly set, the root is left out,
// although the cloned attributes still carry its id. A failed clone of the attributes gives null,
// with the half-made copy deleted.
DocumentScene* DocumentScene::CreateCopy(std::int32_t copyKind, bool environmentOnly) const {
  auto* copy = new (std::nothrow) DocumentScene(copyKind);
  if (!copy) return nullptr;
  if (attributes) {
    copy->attributes = attributes->Clone();
    if (!copy->attributes) {
      delete copy;
      return nullptr;
    }
  }
  for (std::int32_t i = 0; i < objects->GetObjectCount(); ++i) {
    BaseClass* object = objects->GetObject(i);
    const std::int32_t classId = object->GetClassId();
    // The default material, 0x3021, passes this test, while a camera, 0x1200, and the root,
    // 0x1F00, are skipped. Nodes are left to the second pass, when the objects they may refer to
    // are already in the copy.
    if (classId >= kNodeFamilyFirst && classId <= kNodeFamilyLast) continue;
    DuplicateInto(object, *copy);
  }
  if (environmentOnly) {
    for (std::int32_t i = 0; i < objects->GetObjectCount(); ++i) {
      BaseClass* object = objects->GetObject(i);
      if ((object->GetClassId() & 0xFF00) == kEnvironmentFamily) DuplicateInto(object, *copy);
    }
  } else if (BaseClass* root = FindObjectOfAttribute(kRootNodeId)) {
    DuplicateInto(root, *copy);
  }
  ClassLibrary* copied = copy->objects;
  // Carrying the counter over lets new ids in the copy continue where the original stands, so they
  // do not collide with ids taken over from it.
  copied->SetNextObjectId(objects->GetNextObjectId());
  copied->SetOrderDirty();
  // Sorting comes before the loop below, so that OnTimeChanged reaches the objects in dependency
  // order.
  copied->SortByDependencies();
  for (std::int32_t i = 0; i < copied->GetObjectCount(); ++i) copied->GetObject(i)->OnTimeChanged();
  copy->tools.CollectTools(copy);
  return copy;
}

// Takes nothing from this document. The result has no values until InitDefaults or Read gives it
// some.
DocumentScene* DocumentScene::CreateEmpty(std::int32_t emptyKind) const {
  return new (std::nothrow) DocumentScene(emptyKind);
}

// Does nothing when the camera cannot be made. Without a root the camera still joins the library,
// but gets no parent.
void DocumentScene::CreateDefaultCamera() {
  Node* camera = Node::FromObject(CreateObjectOfClass(this, nullptr, kCameraClassId));
  if (!camera) return;
  objects->AddObject(camera, nullptr);
  if (DataContainer* xform = camera->GetXFormAttributes()) {
    // Five units up and five back put the origin on a 45 degree line from the camera, which
    // matches the size of the rotation.
    xform->SetVector(Node::kRotationId, Vector{-45.0, 0.0, 0.0, 0.0});
    xform->SetVector(Node::kTranslationId, Vector{0.0, 5.0, -5.0, 0.0});
  }
  // The transform was written straight into the container, so the node has to be told about it
  // before Update runs.
  camera->SetChangeFlags(Node::kChangeTransform);
  if (Node* root = Node::FromObject(GetRootNode())) Node::AddChild(root, camera, nullptr);
  objects->SetOrderDirty();
  objects->Update();
  // Only the first view is switched to the camera; the others keep the settings they were created
  // with.
  if (CustomDataView* view = GetView(0)) {
    if (DataContainer* viewAttributes = view->GetAttributes()) {
      viewAttributes->SetInt32(CustomDataView::kViewTypeId, CustomDataView::kCamera);
      viewAttributes->SetInt32(CustomDataView::kShadingModeId, 2);
      viewAttributes->SetInt32(CustomDataView::kCameraId, camera->GetObjectId());
    }
  }
}

void DocumentScene::SetViewRedrawer(ViewRedrawer redrawer) { viewRedrawer = redrawer; }

// The last step of an edit to the scene. Order and values are brought up to date before the views
// are drawn, so that they show the result, and the attributes panel is told at the end.
void DocumentScene::FinishSceneEdit() {
  objects->SetOrderDirty();
  objects->Update();
  RedrawViews();
  SendMessage(MESSAGE_UI_MANAGER_ATTRIBUTES_MODE, 0);
}

// The center moves only when the redrawer reports true. It is forced, so it follows even with
// several nodes selected or with pivot mode on.
void DocumentScene::RedrawViews() {
  if (viewRedrawer && viewRedrawer()) UpdateSelectionCenter(true);
}

// Sets the center to the mean pivot position of the selected nodes: pivots at (0, 0, 0) and (4, 2,
// 0) give (2, 1, 0). Answers whether any node counted, not whether the center moved. With none,
// the center returns to the origin, forced or not, and the early return also keeps the division
// below away from zero.
bool DocumentScene::UpdateSelectionCenter(bool force) {
  if (!attributes) return false;
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
  std::int32_t counted = 0;
  const std::int32_t selected = CountSelectedObjects();
  for (std::int32_t i = 0; i < selected; ++i) {
    Node* node = Node::FromObject(GetSelectedObject(i));
    // A node below a selected ancestor is left out, since it moves along with that ancestor and
    // would otherwise pull the center towards its branch.
    if (!node || node->IsRoot() || node->IsAncestorSelected(false)) continue;
    const DataContainer* group = node->GetAttributes();
    const Vector& position = group ? group->GetVector(Node::kWorldPivotPositionId) : Vector{};
    x += position.x;
    y += position.y;
    z += position.z;
    ++counted;
  }
  if (counted == 0) {
    attributes->SetVector(kSelectionCenterId, Vector{0.0, 0.0, 0.0, 1.0});
    return false;
  }
  if (!force) {
    // Unforced, the center follows a single node with pivot mode off; in the other cases it stays
    // where it is.
    if (counted > 1) return true;
    const Data* pivotMode = attributes->Find(kPivotModeId);
    if (pivotMode && pivotMode->GetKind() == DataKindBool && pivotMode->GetBool()) return true;
  }
  attributes->SetVector(kSelectionCenterId, Vector{x / counted, y / counted, z / counted, 1.0});
  return true;
}

namespace {

bool IsTagObject(const BaseClass* object) {
  const Node* node = Node::FromObject(object);
  return node && node->IsTag();
}

}  // namespace

// The node selection may contain tags, which are not counted. GetSelectedObject skips the same
// entries, so indexes from zero up to this count fit it; a change to the rule has to go into both.
std::int32_t DocumentScene::CountSelectedObjects() const {
  std::int32_t count = 0;
  for (std::int32_t i = 0; i < objects->GetSelectedCount(ClassLibrary::kSelectionNodes); ++i) {
    if (!IsTagObject(objects->GetSelected(ClassLibrary::kSelectionNodes, i))) ++count;
  }
  return count;
}

BaseClass* DocumentScene::GetSelectedObject(std::int32_t n) const {
  for (std::int32_t i = 0; i < objects->GetSelectedCount(ClassLibrary::kSelectionNodes); ++i) {
    BaseClass* object = objects->GetSelected(ClassLibrary::kSelectionNodes, i);
    if (IsTagObject(object)) continue;
    // With a node, a tag and a node selected, index 1 gives the third entry, because the tag does
    // not lower n. A negative index finds nothing.
    if (n-- == 0) return object;
  }
  return nullptr;
}

// Unlike CountSelectedObjects this includes tags, so its count belongs with
// GetSelectedObjectOfClass and not with GetSelectedObject.
std::int32_t DocumentScene::CountSelectedOfClass(std::int32_t classId, std::int32_t mask) const {
  std::int32_t count = 0;
  for (std::int32_t i = 0; i < objects->GetSelectedCount(ClassLibrary::kSelectionNodes); ++i) {
    if (objects->GetSelected(ClassLibrary::kSelectionNodes, i)->IsClassId(classId, mask)) ++count;
  }
  return count;
}

BaseClass* DocumentScene::GetSelectedObjectOfClass(std::int32_t classId, std::int32_t mask, std::int32_t n) const {
  for (std::int32_t i = 0; i < objects->GetSelectedCount(ClassLibrary::kSelectionNodes); ++i) {
    BaseClass* object = objects->GetSelected(ClassLibrary::kSelectionNodes, i);
    // The class test has to stay on the left: n may go down for matching objects only.
    if (object->IsClassId(classId, mask) && n-- == 0) return object;
  }
  return nullptr;
}

Dialog* DocumentScene::BuildDialog(Window* window, Control* parent) {
  auto* dialog = new (std::nothrow) Dialog(window);
  if (!dialog) return nullptr;
  dialog->SetData(attributes, GetAttributeTemplate(), kClassId);
  Control* project = dialog->AddGroup(parent, 0x1A00, 0);
  dialog->AddEdit(project, kNameId, 0, 0, true, false);
  dialog->AddEdit(project, kFilePathId, 0, 0, true, true);
  for (std::int32_t id : {kProjectText1Id, kProjectText2Id, kProjectText3Id}) dialog->AddEdit(project, id, 0, 0, true, false);
  dialog->AddSeparator(project, 0x1B00);
  for (std::int32_t id : {0x1260, 0x1250, 0x1270}) dialog->AddEdit(project, id, 0, 0, true, true);
  dialog->AddSeparator(project, 0x1B10);
  for (std::int32_t id : {kSavedById, kContentVersionId, kSavedAtId}) dialog->AddEdit(project, id, 0, 0, true, true);

  Control* time = dialog->AddGroup(parent, 0x1A10, 0);
  dialog->AddCombo(time, kTimeFormatId);
  dialog->AddCombo(time, kFrameRateChoiceId);
  dialog->AddEdit(time, kFramesPerSecondId, Dialog::kEditNumeric, 0, true, false);
  // The dialog gets the address of a variable that outlives it and is shared by all documents, so
  // a section stays folded when another document is shown.
  Control* ranges = dialog->AddSection(time, 0x1A12, &playRangeCollapsed);
  // An edit to one of these five can change the others, as OnAttributesChanged passes it to
  // ApplyTimeRangeChange.
  for (std::int32_t id : {kCurrentFrameId, kSceneStartId, kSceneEndId, kPlayStartId, kPlayEndId}) {
    dialog->AddEdit(ranges, id, Dialog::kEditNumeric, 4, true, false);
  }
  Control* playback = dialog->AddSection(time, 0x1A13, &playbackCollapsed);
  dialog->AddCheckBox(playback, kLoopId);
  dialog->AddCheckBox(playback, kRealTimeId);
  dialog->AddEdit(playback, kPlaybackSpeedId, Dialog::kEditNumeric, 2, true, false);
  Control* audio = dialog->AddSection(time, 0x1A14, &audioCollapsed);
  dialog->AddEdit(audio, kAudioFileId, Dialog::kEditOpenFile, 10, true, false);
  dialog->AddEdit(audio, kAudioVolumeId, Dialog::kEditNumeric, 2, true, false);
  dialog->AddEdit(audio, kAudioBalanceId, Dialog::kEditNumeric, 2, true, false);

  Control* shadows = dialog->AddGroup(parent, 0x1A15, 0);
  dialog->AddEdit(shadows, 0x1900, Dialog::kEditNumeric, 0, true, false);
  dialog->AddCombo(shadows, 0x1910);
  dialog->AddEdit(shadows, 0x1920, Dialog::kEditNumeric, 0, true, false);
  dialog->AddCombo(shadows, 0x1930);
  dialog->AddCheckBox(shadows, 0x19F0);
  return dialog;
}

// The frame rate can be typed only with choice 3, because choices 0 to 2 write a fixed rate over
// it. The speed needs real time, since StepPlayback otherwise moves one frame a step whatever the
// speed. A missing value, or one of the wrong kind, leaves the field disabled.
bool DocumentScene::IsAttributeEnabled(std::int32_t attributeId) {
  if (attributeId != kFramesPerSecondId && attributeId != kPlaybackSpeedId) return true;
  if (!attributes) return false;
  if (attributeId == kFramesPerSecondId) {
    const Data* choice = attributes->Find(kFrameRateChoiceId);
    return choice && choice->GetKind() == DataKindInt32 && choice->GetInt32() == 3;
  }
  const Data* realTime = attributes->Find(kRealTimeId);
  return realTime && realTime->GetKind() == DataKindBool && realTime->GetBool();
}

// Records the edited attribute together with those that OnAttributesChanged rewrites because of
// it: the frame rate for its choice, and all five frame values for any one of them. One undo step
// thus covers the whole group.
void DocumentScene::RecordAttributesChange(std::int32_t attributeId, String label) {
  if (!attributes || IsPrivate()) return;
  Array<int> ids;
  ids.Add(attributeId);
  switch (attributeId) {
    case kFrameRateChoiceId:
      ids.Add(kFramesPerSecondId);
      break;
    case kCurrentFrameId:
    case kSceneStartId:
    case kSceneEndId:
    case kPlayStartId:
    case kPlayEndId:
      for (std::int32_t id : {kCurrentFrameId, kSceneStartId, kSceneEndId, kPlayStartId, kPlayEndId}) {
        if (id != attributeId) ids.Add(id);
      }
      break;
    default:
      break;
  }
  // Without a label the document's name stands in, so a new document gets the step "New Document
  // Change".
  auto* command = new (std::nothrow) HistoryCommand((label.IsEmpty() ? GetName() : label) + String(u" Change"));
  if (!command) return;
  HistoryData* record = HistoryData::DocumentValues(u"Attributes Changed", attributes, ids);
  if (!record) {
    // The command belongs to this method until PushUndo takes it, so it has to be deleted here.
    delete command;
    return;
  }
  command->AddData(record);
  history.PushUndo(command);
  // The history marks the current document; the panel may show this one while another is.
  if (!modified) MarkDocumentChanged(this);
}

// Adjusts what depends on the edited value first and sends the messages afterwards, so that the
// title bar, panel and timeline read final values. The four messages at the end go out for any
// attribute.
void DocumentScene::OnAttributesChanged(std::int32_t attributeId) {
  if (attributes) {
    switch (attributeId) {
      case kFrameRateChoiceId: {
        static constexpr std::int32_t kRates[] = {30, 25, 24};
        const std::int32_t choice = attributes->GetInt32(kFrameRateChoiceId);
        // Choices 0, 1 and 2 give 30, 25 and 24 frames per second; 3 keeps the rate the user
        // typed. The test also keeps odd values from reaching past the table.
        if (choice >= 0 && choice < 3) attributes->SetInt32(kFramesPerSecondId, kRates[choice]);
        break;
      }
      case kCurrentFrameId:
      case kSceneStartId:
      case kSceneEndId:
      case kPlayStartId:
      case kPlayEndId:
        ApplyTimeRangeChange(attributeId);
        break;
      case kAudioFileId:
        // Real time makes StepPlayback count frames by the clock, so that the picture can keep
        // pace with the sound.
        attributes->SetBool(kRealTimeId, true);
        if (AudioSystem* audio = AudioOf(*this)) audio->LoadDocumentAudio();
        SendMessage(MESSAGE_UI_WINDOW_ANIMATION_UPDATE, 0);
        SendMessage(MESSAGE_UI_TOOLBAR_TIMELINE_REBUILD, 0);
        break;
      default:
        break;
    }
  }
  SendMessage(MESSAGE_UI_TITLEBAR_UPDATE, 0);
  SendMessage(MESSAGE_UI_MANAGER_ATTRIBUTES_UPDATE, 0);
  SendMessage(MESSAGE_UI_TOOLBAR_TIMELINE_UPDATE, 0);
  SendMessage(MESSAGE_UI_WINDOW_PROJECT_SETTINGS_UPDATE, 0);
}

// Writes the document's own flag and nothing else. Select and Deselect also pass the change on to
// the values in the container.
void DocumentScene::SetSelectedState(bool value) {
  if (attributes) attributes->SetBool(kSelectedStateId, value);
}

bool DocumentScene::GetSelectedState() const { return attributes && attributes->GetBool(kSelectedStateId); }

void DocumentScene::Select() {
  if (!attributes) return;
  attributes->SetBool(kSelectedStateId, true);
  attributes->SelectAll();
}

void DocumentScene::Deselect() {
  if (!attributes) return;
  attributes->SetBool(kSelectedStateId, false);
  attributes->DeselectAll();
}

// Touches the document's flag alone, whereas SetSecondStateOff and SetSecondStateOn also change
// the flags inside the container.
void DocumentScene::SetSecondState(bool value) {
  if (attributes) attributes->SetBool(kSecondStateId, value);
}

bool DocumentScene::GetSecondState() const { return attributes && attributes->GetBool(kSecondStateId); }

void DocumentScene::SetSecondStateOff() {
  if (!attributes) return;
  attributes->SetBool(kSecondStateId, false);
  attributes->ClearState96Flags();
}

void DocumentScene::SetSecondStateOn() {
  if (!attributes) return;
  attributes->SetBool(kSecondStateId, true);
  attributes->SetState96Flags();
}

void DocumentScene::SetThirdState(bool value) {
  if (attributes) attributes->SetBool(kThirdStateId, value);
}

bool DocumentScene::GetThirdState() const { return attributes && attributes->GetBool(kThirdStateId); }

void DocumentScene::SetThirdStateOn() {
  if (attributes) attributes->SetBool(kThirdStateId, true);
}

void DocumentScene::SetThirdStateOff() {
  if (!attributes) return;
  attributes->SetBool(kThirdStateId, false);
  attributes->ClearState112Flags();
}

void DocumentScene::CacheClassValues() {
  for (std::int32_t i = 0; i < objects->GetObjectCount(); ++i) objects->GetObject(i)->CacheValues();
}

void DocumentScene::PrepareClassData() {
  for (std::int32_t i = 0; i < objects->GetObjectCount(); ++i) objects->GetObject(i)->PrepareData();
}

namespace {

// Frame numbers come from files: sums past the int32 range stop at its ends.
std::int32_t ClampFrame(std::int64_t frame) {
  return static_cast<std::int32_t>(
      std::clamp<std::int64_t>(frame, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

// The time may lie between two frames, such as 12.4, and is not stored as the current frame.
// Volume and balance can be animated, so the audio gets them again after the attributes are
// evaluated.
bool DocumentScene::EvaluateAtTime(double frame) {
  if (attributes && attributes->IsAnimated()) {
    attributes->Evaluate(frame);
    if (AudioSystem* audio = AudioOf(*this)) audio->ApplyVolumeAndBalance();
  }
  // All objects get the new time before the single Update, so that none is computed from another
  // that still stands at the old time.
  for (std::int32_t i = 0; i < objects->GetObjectCount(); ++i) objects->GetObject(i)->SetTime(frame);
  return objects->Update();
}

// The frame is stored before the audio seeks, because SeekToCurrentFrame is given no frame and has
// to find it in the document.
bool DocumentScene::SetCurrentFrame(std::int32_t frame, bool seekAudio) {
  if (attributes) attributes->SetInt32(kCurrentFrameId, frame);
  if (seekAudio) {
    if (AudioSystem* audio = AudioOf(*this)) audio->SeekToCurrentFrame();
  }
  return EvaluateAtTime(ReadInt32(attributes, kCurrentFrameId));
}

// Makes one step of playback. State 0, or a missing one, answers false; 1 plays forwards and any
// other value backwards. Without real time a step is one frame; with it, the time since the last
// step decides. The step that reaches the end without looping still answers true, and the next one
// answers false.
bool DocumentScene::StepPlayback() {
  const Data* state = attributes ? attributes->Find(kPlayStateId) : nullptr;
  if (!state || state->GetKind() != DataKindInt32 || state->GetInt32() == 0) return false;
  const std::int32_t playState = state->GetInt32();

  std::int32_t frames = 1;
  const bool realTime = IsRealTimeOn();
  const double speed = GetPlaybackSpeed();
  if (realTime) {
    const double fps = ReadInt32(attributes, kFramesPerSecondId);
    playbackTimer.Update();
    const std::int64_t total = playbackTimer.elapsedMilliseconds;
    // Emptied after reading, so that the next step measures its own time only.
    playbackTimer.elapsedMilliseconds = 0;
    double elapsed = static_cast<double>(total) / 1000.0;
    // A gap of more than a second, as after a stall, counts as no time, so playback goes on from
    // where it was instead of leaping ahead.
    if (elapsed < 0.0 || elapsed > 1.0) elapsed = 0.0;
    // At speed 1 and 30 frames per second, 50 milliseconds make 1.5 frames. With 0.2 left from the
    // last step that is 1.7: one frame is moved and 0.7 is kept for the next. A speed of zero
    // makes a frame infinitely long, so no time turns into frames.
    double moved = elapsed / (1.0 / (speed * fps)) + frameRemainder;
    // A rate or speed read from a file may be anything; what is not a sane number of
    // frames moves nothing.
    constexpr double kFrameLimit = 1.0e6;
    if (!std::isfinite(moved) || std::fabs(moved) > kFrameLimit) moved = 0.0;
    frames = static_cast<std::int32_t>(moved);
    frameRemainder = moved - frames;
  }

  const std::int32_t current = GetCurrentFrame();
  const std::int32_t playStart = GetPlayStartFrame();
  const std::int32_t playEnd = GetPlayEndFrame();
  double time = 0.0;
  if (playState == 1) {
    if (playEnd < current) {
      SetCurrentFrame(playStart, true);
      // Playback has already been put back to the first frame here, so without looping it ends
      // there.
      if (!IsLoopOn()) StopPlayback();
      frameRemainder = 0.0;
    } else if (current < playStart) {
      SetCurrentFrame(playStart, true);
      frameRemainder = 0.0;
    } else {
      // At normal speed in real time the audio is left to run on. Otherwise it is set right again
      // when the step starts from a frame divisible by ten, such as 40.
      const bool seek = !(realTime && speed == 1.0) && current % 10 == 0;
      SetCurrentFrame(ClampFrame(std::int64_t{current} + frames), seek);
    }
    time = GetCurrentFrame() + frameRemainder;
  } else {
    // The mirror image of playing forwards: passing the play start leads to the play end, and that
    // is where playback stops without looping.
    if (current < playStart) {
      SetCurrentFrame(playEnd, true);
      if (!IsLoopOn()) StopPlayback();
      frameRemainder = 0.0;
    } else if (playEnd < current) {
      SetCurrentFrame(playEnd, true);
      frameRemainder = 0.0;
    } else {
      SetCurrentFrame(ClampFrame(std::int64_t{current} - frames), true);
    }
    // The remainder points in the direction of play, so it is subtracted here: frame 20 with 0.4
    // left over is shown at 19.6.
    time = GetCurrentFrame() - frameRemainder;
  }
  // SetCurrentFrame has evaluated the whole frame; this puts the scene at the time in between,
  // while the stored frame stays whole.
  EvaluateAtTime(time);
  CommandHandler::BroadcastChange(CommandHandler::kChangeTime);
  return true;
}

// The attributes must exist. StepPlayback has read the play state from them before it calls this.
void DocumentScene::StopPlayback() {
  attributes->SetInt32(kPlayStateId, 0);
  SendMessage(MESSAGE_UI_TOOLBAR_TIMELINE_REBUILD, 0);
}

// Throws away time that passed before playback, so the first real-time step does not count it.
void DocumentScene::RestartPlaybackTimer() {
  if (!IsRealTimeOn()) return;
  playbackTimer.Update();
  playbackTimer.Start();
  playbackTimer.elapsedMilliseconds = 0;
}

// Takes the edited value as given where it can and moves the other limits out of its way. In each
// case the order matters, as later lines use limits that earlier ones have corrected. A scene
// start of 150, with both ranges at 1 to 100, gives 150 to 151 for both.
void DocumentScene::ApplyTimeRangeChange(std::int32_t attributeId) {
  if (!attributes) return;
  // Held in 64 bits so that adding or subtracting one at the ends of the int32 range cannot
  // overflow; ClampFrame brings the results back.
  std::int64_t ss = GetSceneStartFrame();
  std::int64_t se = GetSceneEndFrame();
  std::int64_t ps = GetPlayStartFrame();
  std::int64_t pe = GetPlayEndFrame();
  switch (attributeId) {
    case kSceneStartId:
      if (ss >= se) se = ss + 1;
      if (ps < ss) ps = ss;
      if (ps >= pe) pe = ps + 1;
      break;
    case kSceneEndId:
      if (se <= 0) se = 1;
      if (ss >= se) ss = se - 1;
      // A scene end of 40 with a play range of 60 to 80 cuts the play end to 40 and then pulls the
      // play start to 39.
      if (se < pe) pe = se;
      if (ps >= pe) ps = pe - 1;
      break;
    case kPlayStartId:
      if (ps < ss) ps = ss;
      if (ps >= pe) pe = ps + 1;
      // The play start may push the scene end outwards: 120, with both ranges at 1 to 100, gives a
      // play end and a scene end of 121. An edited play end is cut to the scene instead.
      if (se < pe) se = pe;
      break;
    case kPlayEndId:
      // An end of 0 becomes 1. With both ranges starting at 1, the play start then drops to 0 and
      // takes the scene start with it.
      if (pe <= 0) pe = 1;
      if (se < pe) pe = se;
      if (ps >= pe) ps = pe - 1;
      if (ps < ss) ss = ps;
      break;
    default:
      break;
  }
  const std::pair<std::int32_t, std::int64_t> ranges[] = {
      {kSceneStartId, ss}, {kSceneEndId, se}, {kPlayStartId, ps}, {kPlayEndId, pe}};
  for (const auto& [id, value] : ranges) {
    const std::int32_t frame = ClampFrame(value);
    const Data* stored = attributes->Find(id);
    // Limits that did not change are not written again; a value of the wrong kind is replaced even
    // so.
    if (!stored || stored->GetKind() != DataKindInt32 || stored->GetInt32() != frame) attributes->SetInt32(id, frame);
  }
  const std::int32_t playStart = GetPlayStartFrame();
  const std::int32_t playEnd = GetPlayEndFrame();
  // An edited current frame has no case of its own above; it is held inside the play range here.
  if (GetCurrentFrame() < playStart) SetCurrentFrame(playStart, true);
  if (playEnd < GetCurrentFrame()) SetCurrentFrame(playEnd, true);
  if (IsPrivate()) return;
  RenderProperties::UpdateFrameRange(this);
  CommandHandler::BroadcastChange(CommandHandler::kChangeTime);
}

namespace {

// Null for the root and for objects that are not nodes, so neither gets keys.
DataContainer* KeyedTransform(BaseClass* object) {
  Node* node = Node::FromObject(object);
  return node && !node->IsRoot() ? node->GetXFormAttributes() : nullptr;
}

void AddTransformKeys(DataContainer& xform, std::int32_t frame) {
  for (std::int32_t id : {Node::kTranslationId, Node::kRotationId, Node::kScaleId, Node::kShearId}) {
    if (Data* value = xform.Find(id)) value->AddKey(frame, false);
  }
}

}  // namespace

// Sets keys without an undo step; RecordTransformKeys does the same work with one.
void DocumentScene::KeySelectedTransforms() {
  const std::int32_t frame = GetCurrentFrame();
  const std::int32_t selected = CountSelectedObjects();
  for (std::int32_t i = 0; i < selected; ++i) {
    if (DataContainer* xform = KeyedTransform(GetSelectedObject(i))) AddTransformKeys(*xform, frame);
  }
}

void DocumentScene::RecordTransformKeys(String label) {
  const std::int32_t frame = GetCurrentFrame();
  const std::int32_t selected = CountSelectedObjects();
  HistoryCommand* step = nullptr;
  for (std::int32_t i = 0; i < selected; ++i) {
    BaseClass* object = GetSelectedObject(i);
    DataContainer* xform = KeyedTransform(object);
    if (!xform) continue;
    // The step is made at the first object that can take keys, so a selection without one leaves
    // no empty entry in the history.
    if (!step) {
      step = new (std::nothrow) HistoryCommand(label);
      if (!step) return;
      history.PushUndo(step);
      // If the newest step is another one, the history did not keep this command and the pointer
      // must not be used again. No key has been set yet.
      if (history.GetUndo(0) != step) return;
    }
    // A node whose former state could not be kept gets no keys, so that Undo takes back
    // every key it made.
    const std::int32_t before = step->GetDataCount();
    step->AddSnapshot(object, u"Data Changed");
    if (step->GetDataCount() > before) AddTransformKeys(*xform, frame);
  }
}

// From here until FinishMergeSource, GetFilePath answers this path instead of the document's own.
// The two calls belong together, even after a failed merge: SaveDocument takes its target from
// GetFilePath and would otherwise write over the merged file.
void DocumentScene::SetMergeSourcePath(String path) {
  mergeSourcePath = static_cast<String&&>(path);
  mergePathActive = true;
}

void DocumentScene::FinishMergeSource() {
  opened = true;
  mergePathActive = false;
}

String DocumentScene::GetFilePath() const {
  if (mergePathActive) return mergeSourcePath;
  return ReadString(attributes, kFilePathId);
}

BaseClass* DocumentScene::FindObjectOfAttribute(std::int32_t attributeId) const {
  return objects->FindObject(ReadInt32(attributes, attributeId));
}

std::int32_t DocumentScene::GetActiveEnvironmentId() const { return ReadInt32(attributes, kActiveEnvironmentId); }
BaseClass* DocumentScene::GetActiveEnvironment() const { return FindObjectOfAttribute(kActiveEnvironmentId); }
BaseClass* DocumentScene::GetDefaultMaterial() const { return FindObjectOfAttribute(kDefaultMaterialId); }
std::int32_t DocumentScene::GetViewCount() const { return attributes ? attributes->GetArrayCount(kViewsId) : 0; }

// Null without attributes, or when the item is missing or holds something else, so callers have to
// test the result.
CustomDataView* DocumentScene::GetView(std::int32_t index) const {
  const Data* item = attributes ? attributes->GetArrayItem(kViewsId, index) : nullptr;
  if (!item || item->GetKind() != DataKindCustom) return nullptr;
  return dynamic_cast<CustomDataView*>(item->GetCustomData());
}

DataContainer* DocumentScene::GetRenderSettings() const {
  return attributes ? attributes->GetContainer(kRenderSettingsId) : nullptr;
}

String DocumentScene::GetName() const { return ReadString(attributes, kNameId); }
String DocumentScene::GetProjectText1() const { return ReadString(attributes, kProjectText1Id); }
String DocumentScene::GetProjectText3() const { return ReadString(attributes, kProjectText3Id); }
std::int32_t DocumentScene::GetCreateCommand() const { return ReadInt32(attributes, kCreateCommandId); }
double DocumentScene::GetGridSize() const { return ReadFloat64(attributes, kGridSizeId); }
double DocumentScene::GetSnapStep() const { return ReadFloat64(attributes, kSnapStepId); }
std::int32_t DocumentScene::GetAxisMode() const { return ReadInt32(attributes, kAxisModeId); }
// Needs the preference switched on and a current tool that does not refuse. Having no tool counts
// as consent, having no preferences as a no.
bool DocumentScene::IsHoverHighlightActive() {
  const Library* library = GetProgramLibrary();
  const DataContainer* general = library && library->general ? library->general->GetAttributes() : nullptr;
  if (!general || !general->GetBool(PreferencesGeneral::kHoverHighlightId)) return false;
  const Tool* tool = tools.GetCurrentTool();
  return !tool || !tool->RefusesHoverHighlight();
}

void DocumentScene::AnnounceSelectionChange() {
  if (!IsPrivate()) CommandHandler::BroadcastChange(CommandHandler::kChangeSelection);
}

std::int32_t DocumentScene::GetSelectionMode() const { return ReadInt32(attributes, kSelectionModeId); }
std::int32_t DocumentScene::GetToggleW() const { return ReadInt32(attributes, kToggleWId); }
bool DocumentScene::IsPivotModeOn() const { return ReadBool(attributes, kPivotModeId); }

Vector DocumentScene::GetSelectionCenter() const {
  return attributes ? attributes->GetVector(kSelectionCenterId) : Vector{};
}

std::int32_t DocumentScene::GetMoveSnapMode() const { return ReadInt32(attributes, kMoveSnapId); }
std::int32_t DocumentScene::GetRotateSnapMode() const { return ReadInt32(attributes, kRotateSnapId); }
std::int32_t DocumentScene::GetScaleSnapMode() const { return ReadInt32(attributes, kScaleSnapId); }
bool DocumentScene::IsModifierDisplayOn() const { return ReadBool(attributes, kModifierDisplayId); }
bool DocumentScene::IsSurfaceDisplayOn() const { return ReadBool(attributes, kSurfaceDisplayId); }
bool DocumentScene::IsCurveDisplayOn() const { return ReadBool(attributes, kCurveDisplayId); }
bool DocumentScene::IsLightDisplayOn() const { return ReadBool(attributes, kLightDisplayId); }
bool DocumentScene::IsCameraDisplayOn() const { return ReadBool(attributes, kCameraDisplayId); }
bool DocumentScene::IsJointDisplayOn() const { return ReadBool(attributes, kJointDisplayId); }
std::int32_t DocumentScene::GetTimeFormat() const { return ReadInt32(attributes, kTimeFormatId); }

// At least 1, so 0 or -5 from a file gives 1 and callers can divide by it. StepPlayback reads the
// stored value directly and has its own check.
std::int32_t DocumentScene::GetFramesPerSecond() const {
  const std::int32_t rate = ReadInt32(attributes, kFramesPerSecondId);
  return rate >= 1 ? rate : 1;
}

bool DocumentScene::IsLoopOn() const { return ReadBool(attributes, kLoopId); }
bool DocumentScene::IsRealTimeOn() const { return ReadBool(attributes, kRealTimeId); }
double DocumentScene::GetPlaybackSpeed() const { return ReadFloat64(attributes, kPlaybackSpeedId); }
std::int32_t DocumentScene::GetSceneStartFrame() const { return ReadInt32(attributes, kSceneStartId); }
std::int32_t DocumentScene::GetSceneEndFrame() const { return ReadInt32(attributes, kSceneEndId); }
std::int32_t DocumentScene::GetPlayStartFrame() const { return ReadInt32(attributes, kPlayStartId); }
std::int32_t DocumentScene::GetPlayEndFrame() const { return ReadInt32(attributes, kPlayEndId); }
std::int32_t DocumentScene::GetPlayState() const { return ReadInt32(attributes, kPlayStateId); }
bool DocumentScene::IsAutoKeyOn() const { return ReadBool(attributes, kAutoKeyId); }
String DocumentScene::GetAudioFile() const { return ReadString(attributes, kAudioFileId); }
std::int32_t DocumentScene::GetLayout() const { return ReadInt32(attributes, kLayoutId); }

// Null when no document is current, and also when the current one is of another type.
DocumentScene* CurrentScene() { return dynamic_cast<DocumentScene*>(Services().GetCurrentDocument()); }

}  // namespace QEL
