/*
 * Turns a create command into a new object of the current scene. A table gives the class and a
 * variant; the object is made and prepared for its variant while it is still outside the document.
 * Then a history step is pushed, and the object is added, put under the root node and selected
 * with that step. Target lights and target cameras also get a handle to aim at. At the end the
 * document is updated, the views are redrawn and the interface is told.
 */
#include "application/ObjectCreation.h"

#include <new>

#include "application/CommandHandler.h"
#include "application/DocumentScene.h"
#include "library/core/Messages.h"
#include "library/core/Vector.h"
#include "library/data/BaseClass.h"
#include "library/data/ClassLibrary.h"
#include "library/data/ClassRegistry.h"
#include "library/data/DataContainer.h"
#include "library/data/HistoryCommand.h"
#include "library/data/Link.h"
#include "library/data/ManagerHistory.h"
#include "library/geometry/CustomDataCurve.h"
#include "library/nodes/Node.h"
#include "library/tools/Tool.h"

namespace QEL {

namespace {

constexpr std::int32_t kHandleClassId = 0x1B10;
constexpr std::int32_t kDirectionConstraintClassId = 0x1915;
constexpr std::int32_t kCurvePointAddToolId = 0x4570;
constexpr std::int32_t kLightTypeId = 0x3000;
constexpr std::int32_t kConstraintTargetId = 0x4000;
constexpr std::int32_t kSweepSourceId = 16;
// These bounds let FindCreateCommand turn away foreign ids without walking the table; a row added
// outside them would never be found.
constexpr std::int32_t kFirstCreateCommand = 0x1210;
constexpr std::int32_t kLastCreateCommand = 0x12FF;

using V = CreateVariant;

// A row holds the command, the class, the variant and a value that only kLightType and
// kTargetLight read. The ids have gaps, 0x1236 for one, so a command within the bounds can still
// have no row. Several commands can share a class: 0x1290 to 0x1294 all make 0x1300, and 0x1293
// has the same value 2 as 0x1292 but adds a target.
constexpr CreateCommand kCreateCommands[] = {
    {0x1210, 0x1526, V::kPlain, 0},        {0x1211, 0x1521, V::kPlain, 0},
    {0x1212, 0x1527, V::kPlain, 0},        {0x1213, 0x1522, V::kPlain, 0},
    {0x1214, 0x1523, V::kPlain, 0},        {0x1215, 0x1529, V::kPlain, 0},
    {0x1216, 0x152B, V::kPlain, 0},        {0x1217, 0x152C, V::kPlain, 0},
    {0x1218, 0x1524, V::kPlain, 0},        {0x1219, 0x1525, V::kPlain, 0},
    {0x121A, 0x152D, V::kPlain, 0},        {0x121B, 0x152E, V::kPlain, 0},
    {0x121C, 0x152A, V::kPlain, 0},        {0x121D, 0x152F, V::kPlain, 0},
    {0x121E, 0x1528, V::kPlain, 0},        {0x1230, 0x1530, V::kSweep, 0},
    {0x1231, 0x1538, V::kPlain, 0},        {0x1232, 0x1532, V::kSweep, 0},
    {0x1233, 0x1531, V::kSweep, 0},        {0x1234, 0x1533, V::kPlain, 0},
    {0x1235, 0x1535, V::kSweep, 0},        {0x1237, 0x1536, V::kPlain, 0},
    {0x1260, 0x1D10, V::kEnvironment, 0},  {0x1261, 0x1D11, V::kEnvironment, 0},
    {0x1262, 0x1D12, V::kEnvironment, 0},  {0x1270, 0x1710, V::kEditCurve, 0},
    {0x1271, 0x1720, V::kPlain, 0},        {0x1272, 0x1721, V::kPlain, 0},
    {0x1273, 0x1722, V::kPlain, 0},        {0x1274, 0x1723, V::kPlain, 0},
    {0x1275, 0x1724, V::kPlain, 0},        {0x1276, 0x1725, V::kPlain, 0},
    {0x1280, 0x1B10, V::kPlain, 0},        {0x1281, 0x1B11, V::kPlain, 0},
    {0x1287, 0x1B14, V::kPlain, 0},        {0x1288, 0x1B15, V::kPlain, 0},
    {0x1289, 0x1B16, V::kPlain, 0},        {0x1290, 0x1300, V::kLightType, 0},
    {0x1291, 0x1300, V::kLightType, 1},    {0x1292, 0x1300, V::kLightType, 2},
    {0x1293, 0x1300, V::kTargetLight, 2},  {0x1294, 0x1300, V::kLightType, 3},
    {0x12A0, 0x1200, V::kPlain, 0},        {0x12A1, 0x1200, V::kTargetCamera, 0},
    {0x12A2, 0x1210, V::kPlain, 0},
};

DataContainer* ClassLevelAttributes(const BaseClass& object) {
  return object.GetAttributeGroup(object.GetClassLevel());
}

void SetTranslation(Node* node, const Vector& translation) {
  // A null node or one without transform attributes is passed over, so the callers pass their node
  // untested.
  if (DataContainer* xform = node ? node->GetXFormAttributes() : nullptr) xform->SetVector(Node::kTranslationId, translation);
}

// The element mode, the curve-point-add tool and the bars that show them.
void StartPointDrawing(DocumentScene& document, Node& curve) {
  curve.SetGeometry(CustomDataCurve::Create());
  if (DataContainer* attributes = document.GetAttributes())
    attributes->SetInt32(DocumentScene::kSelectionModeId, 1);
  ManagerTool* tools = document.GetToolManager();
  // When the tool is not found the current one stays, but the messages below still go out for the
  // selection mode set above.
  if (Tool* tool = tools->FindTool(kCurvePointAddToolId)) tools->SetCurrentTool(tool, false);
  CommandHandler& handler = GetCommandHandler();
  handler.SendMessage(MESSAGE_UI_MANAGER_ATTRIBUTES_REBUILD, -1);
  handler.SendMessage(MESSAGE_UI_VIEW_UPDATE, 0);
  handler.SendMessage(MESSAGE_UI_TOOLBAR_COMMAND_UPDATE, 0);
  handler.SendMessage(MESSAGE_UI_TOOLBAR_MODELING_UPDATE, 0);
  handler.SendMessage(MESSAGE_UI_TOOLBAR_TOOLS_UPDATE, 0);
  handler.SendMessage(MESSAGE_TOOLS_RESET, 0);
}

// A handle under the root and a direction constraint on the object that aims at it; a
// handle or constraint that cannot be made is left out.
void AimAtNewHandle(DocumentScene& document, Node& object, Node* root, HistoryCommand* step) {
  ClassLibrary* objects = document.GetClassLibrary();
  Node* handle = Node::FromObject(CreateObjectOfClass(&document, nullptr, kHandleClassId));
  if (handle) {
    // The handle and the constraint are recorded in the step of the object they serve, so that
    // they belong to the same undo.
    objects->AddObject(handle, step);
    if (root) Node::AddChild(root, handle, step);
  }
  Node* constraint = Node::FromObject(CreateObjectOfClass(&document, nullptr, kDirectionConstraintClassId));
  if (!constraint) return;
  objects->AddObject(constraint, step);
  Node::AddTag(&object, constraint, step);
  DataContainer* attributes = ClassLevelAttributes(*constraint);
  Link* target = attributes ? attributes->GetLink(kConstraintTargetId) : nullptr;
  // The target is given by object id, which is looked up in the class library, so the handle has
  // to be added there first. Without a handle the constraint stays on the object and its target is
  // not set.
  if (target && handle) target->SetTarget(&document, handle->GetObjectId());
}

}  // namespace

const CreateCommand* FindCreateCommand(std::int32_t commandId) {
  if (commandId < kFirstCreateCommand || commandId > kLastCreateCommand) return nullptr;
  for (const CreateCommand& row : kCreateCommands) {
    if (row.commandId == commandId) return &row;
  }
  return nullptr;
}

// Null when the command has no row, no scene is current, or the object or its history step cannot
// be made; the object is then not added to the document. The source id matters only for the kSweep
// variant, and -1 means no source.
BaseClass* CreateObjectByCommand(std::int32_t commandId, std::int32_t sourceObjectId, bool broadcast) {
  const CreateCommand* row = FindCreateCommand(commandId);
  DocumentScene* document = CurrentScene();
  if (!row || !document) return nullptr;
  BaseClass* object = CreateObjectOfClass(document, nullptr, row->classId);
  if (!object) return nullptr;
  // Null when the class is not a node: the object is then still added and selected, but not put
  // under the root.
  Node* node = Node::FromObject(object);

  Link* sourceLink = nullptr;
  switch (row->variant) {
    case V::kTargetLight:
      // The light is moved and its handle is not, since two objects at one point would leave no
      // direction to aim along. The case then runs on because a target light needs its type as
      // well.
      SetTranslation(node, Vector{0.0, 2.0, 0.0, 1.0});
      [[fallthrough]];
    case V::kLightType:
      if (DataContainer* attributes = ClassLevelAttributes(*object)) attributes->SetInt32(kLightTypeId, row->value);
      break;
    case V::kTargetCamera:
      SetTranslation(node, Vector{0.0, 2.0, -2.0, 1.0});
      break;
    case V::kSweep:
      // Only looked up here; the target is set further down, once the object is part of the
      // document.
      if (const DataContainer* entry = node ? node->GetSourceEntry(kSweepSourceId, 0) : nullptr)
        sourceLink = entry->GetLink(Node::kSourceLinkId);
      break;
    case V::kEditCurve:
      if (node) StartPointDrawing(*document, *node);
      break;
    case V::kPlain:
    case V::kEnvironment:
      break;
  }

  auto* step = new (std::nothrow) HistoryCommand(String(u"Creating ") + object->GetName());
  if (!step) {
    // The object is not in the class library yet, so nobody else would free it.
    object->Destroy(nullptr);
    return nullptr;
  }
  // The step is pushed while still empty; the calls below fill it through the same pointer.
  document->GetHistory()->PushUndo(step);
  ClassLibrary* objects = document->GetClassLibrary();
  objects->AddObject(object, step);
  Node* root = Node::FromObject(document->GetRootNode());
  if (node && root) Node::AddChild(root, node, step);
  // Only an environment made while none is active becomes the active one; a later one leaves the
  // present choice alone.
  if (row->variant == V::kEnvironment && !document->GetActiveEnvironment()) {
    if (DataContainer* attributes = document->GetAttributes())
      attributes->SetInt32(DocumentScene::kActiveEnvironmentId, object->GetObjectId());
  }
  if (node && (row->variant == V::kTargetLight || row->variant == V::kTargetCamera))
    AimAtNewHandle(*document, *node, root, step);
  if (sourceLink && sourceObjectId != -1) sourceLink->SetTarget(document, sourceObjectId);
  // Comes after the handle and constraint are added, so that the light or camera itself ends up as
  // the selection.
  objects->SelectOnly(ClassLibrary::kSelectionNodes, object, step);
  object->InvalidateOrder();
  // The update goes before the redraw, so that the views draw a document that already takes the
  // new object into account.
  object->UpdateDocument();
  document->RedrawViews();
  GetCommandHandler().SendMessage(MESSAGE_UI_MANAGER_ATTRIBUTES_MODE, 0);
  // A caller that passes false has to announce the structure change itself.
  if (broadcast) CommandHandler::BroadcastChange(CommandHandler::kChangeStructure);
  return object;
}

}  // namespace QEL
