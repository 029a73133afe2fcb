/*
 * Reads an FBX file into an FBX scene and then rebuilds that scene as nodes of a document.
 * ImportFile has to succeed before BuildScene, since it creates the scene, fills the take list and
 * gathers the bounds and counts. BuildScene reads the global settings and then walks the children
 * of the scene root three times: to convert nodes, to resolve links between them and to free the
 * per-node records. A record hangs on its FBX node as user data and points to the document object
 * made from that node, so a later walk can get from one to the other. Progress and errors go to
 * one shared log.
 */
#include "application/exchange/fbx/ImportFBX.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "application/CommandHandler.h"
#include "application/DocumentCommands.h"
#include "application/DocumentScene.h"
#include "library/core/Messages.h"
#include "library/core/ProgramServices.h"
#include "library/data/ClassLibrary.h"
#include "library/data/DataContainer.h"
#include "library/geometry/NodeSurfacePolyEdit.h"
#include "library/nodes/Node.h"
#include "library/nodes/NodeGroup.h"
#include "library/nodes/compounds/NodeCompoundHandle.h"
#include "library/nodes/curves/NodeCurveEdit.h"
#include "library/nodes/objects/NodeCamera.h"
#include "library/nodes/objects/NodeJoint.h"
#include "library/nodes/objects/NodeLight.h"
#include "platform/fbx/FbxSdk.h"

namespace QEL {

namespace {

const String kSeparator = u"-----------------------------------------------------------";

// Visits the node and every node below it, parents before their children and children in
// their order, on a stack of its own: a file's hierarchy may be far deeper than the thread's.
template <typename Visit>
void VisitSceneNodes(FbxNode* top, Visit visit) {
  // Children are pushed last to first so that the first is popped next: with children A, B and C,
  // all of A's subtree is visited before B. They are pushed before the visit runs, so the visit
  // must not destroy them. A null top visits nothing.
  std::vector<FbxNode*> pending;
  if (top) pending.push_back(top);
  while (!pending.empty()) {
    FbxNode* node = pending.back();
    pending.pop_back();
    for (int i = node->GetChildCount() - 1; i >= 0; --i) pending.push_back(node->GetChild(i));
    visit(node);
  }
}

// Counts the top node itself as well, which is why BuildScene takes one off for the scene root. A
// null top gives 0.
std::int64_t CountSceneNodes(FbxNode* top) {
  std::int64_t count = 0;
  VisitSceneNodes(top, [&count](FbxNode*) { ++count; });
  return count;
}

// Keeps the second byte of a class id and drops the lowest one, so that an id of 0x1105, for
// instance, compares equal to the group family 0x1100.
constexpr std::int32_t kFamilyMask = 0xFF00;
constexpr std::int32_t kGroupFamily = 0x1100;
constexpr std::int32_t kJointFamily = 0x1C00;

// Frames and rates from a file can lie far outside the document's int32 attributes.
std::int32_t Saturate(std::int64_t value) {
  // The clamp has to happen in 64 bits, before the cast: 4294967296 would narrow to 0, while here
  // it becomes 2147483647.
  constexpr std::int64_t low = std::numeric_limits<std::int32_t>::min();
  constexpr std::int64_t high = std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(std::clamp(value, low, high));
}

std::int32_t Saturate(double value) {
  // NaN passes through a clamp unchanged, and converting it to an integer is undefined, so it is
  // caught first. Both int32 limits are exact as doubles, so a clamped value fits the cast, which
  // drops the fraction: 29.97 gives 29.
  if (std::isnan(value)) return 0;
  return static_cast<std::int32_t>(std::clamp(value, static_cast<double>(std::numeric_limits<std::int32_t>::min()),
                                              static_cast<double>(std::numeric_limits<std::int32_t>::max())));
}

String Version(int major, int minor, int revision) {
  return String::FromInt(major, 0, false) + String(u".") + String::FromInt(minor, 0, false) + String(u".") +
         String::FromInt(revision, 0, false);
}

String TimeText(const FbxTime& time) {
  char text[255] = {};
  time.GetTimeString(text, sizeof(text), FbxTime::eResidual, FbxTime::eDefaultMode);
  return ImportFBX::FromUtf8(text);
}

// Null means there is no text for the type; ConvertOneNode then leaves the node out without a
// message of its own.
const char16_t* UnsupportedKind(FbxNodeAttribute::EType type) {
  switch (type) {
    case FbxNodeAttribute::eMarker: return u"Unsupported Marker object";
    case FbxNodeAttribute::eNurbs: return u"Unsupported NURBS object";
    case FbxNodeAttribute::ePatch: return u"Unsupported Patch object";
    case FbxNodeAttribute::eCameraStereo: return u"Unsupported Stereo Camera object";
    case FbxNodeAttribute::eCameraSwitcher: return u"Unsupported Camera Switcher object";
    case FbxNodeAttribute::eOpticalReference: return u"Unsupported Optical References object";
    case FbxNodeAttribute::eOpticalMarker: return u"Unsupported Optical Marker object";
    case FbxNodeAttribute::eTrimNurbsSurface: return u"Unsupported Trimmed NURBS Surface object";
    case FbxNodeAttribute::eBoundary: return u"Unsupported Boundary object";
    case FbxNodeAttribute::eNurbsSurface: return u"Unsupported NURBS Surface object";
    case FbxNodeAttribute::eShape: return u"Unsupported Shape object";
    case FbxNodeAttribute::eLODGroup: return u"Unsupported LOD Group object";
    case FbxNodeAttribute::eSubDiv: return u"Unsupported SubDiv object";
    case FbxNodeAttribute::eCachedEffect: return u"Unsupported Cached Effect object";
    case FbxNodeAttribute::eLine: return u"Unsupported Line object";
    default: return nullptr;
  }
}

// With collapseBelowRoot set, only a group directly under the document root stays expanded. A null
// parent does not count as the root, so that group is collapsed too.
Node* MakeGroup(Document* document, Node* parent, bool collapseBelowRoot) {
  Node* group = NodeGroup::Create(document);
  if (group && collapseBelowRoot && !(parent && parent->IsRoot())) group->SetExpanded(false);
  return group;
}

// Used for a node with neither attribute nor children, so that its name and transform still get a
// place in the hierarchy.
Node* MakeHiddenHandle(Document* document) {
  Node* handle = NodeCompoundHandle::Create(document);
  if (DataContainer* attributes = handle ? handle->GetLevel2Attributes() : nullptr) {
    attributes->SetInt32(NodeCompoundHandle::kStyleId, NodeCompoundHandle::kHidden);
  }
  return handle;
}

}  // namespace


ImportFBX::ImportFBX() { Reset(); }

ImportFBX::~ImportFBX() { Release(); }

// Clears the results but keeps the manager and the scene. ImportFile adds to the counts, bounds,
// takes and log without clearing them, so reading a second file with the same object needs a Reset
// in between.
void ImportFBX::Reset() {
  bounds = BoundingBox{Vector{0.0, 0.0, 0.0, 1.0}, Vector{0.0, 0.0, 0.0, 1.0}, false};
  selectedStack = 0;
  meshCount = nurbsCurveCount = lightCount = cameraCount = skeletonCount = triangleCount = controlPointCount = 0;
  takes.DeleteAll();
  log.DeleteAll();
}

// The scene goes before the manager, because destroying an FBX manager also destroys the objects
// created with it and would leave the scene pointer dangling. Both pointers are set to null, so a
// second call does nothing more to them.
void ImportFBX::Release() {
  if (scene) scene->Destroy();
  scene = nullptr;
  if (manager) manager->Destroy();
  manager = nullptr;
  takes.DeleteAll();
  log.DeleteAll();
}

void ImportFBX::AddMessage(const String& text) { log.Add(new String(text)); }

// An index outside the log gives an empty string.
String ImportFBX::GetMessage(std::int32_t index) const {
  return index >= 0 && index < log.GetCount() ? *log[index] : String();
}

// The rate follows the static global time mode, not a value kept in this object, so a change of
// that mode also changes how TicksToFrame numbers frames.
double ImportFBX::GetFrameRate() const { return FbxTime::GetFrameRate(FbxTime::GetGlobalTimeMode()); }

// At least one tick, so that a file's absurd custom rate cannot make a division by zero.
std::int64_t ImportFBX::GetFrameDuration() const {
  const double fps = GetFrameRate();
  // Written as a negation so that a NaN rate is caught as well; a test for fps <= 0 would let it
  // through. A frame then lasts a whole second.
  if (!(fps > 0.0)) return kTicksPerSecond;
  const double ticks = static_cast<double>(kTicksPerSecond) / fps;
  return ticks >= 1.0 ? static_cast<std::int64_t>(ticks) : 1;
}

// The division truncates toward zero: a time of 2.9 frames gives frame 2, and one of -0.5 frames
// gives frame 0.
std::int32_t ImportFBX::TicksToFrame(std::int64_t ticks) const { return Saturate(ticks / GetFrameDuration()); }

// Negating Z turns the right-handed scene set up by ImportFile into left-handed coordinates. With
// a scale of 2, the point (1, 2, 3) becomes (2, 4, -6). Such a mirroring also reverses the winding
// of polygons.
Vector ImportFBX::ToPoint(const FbxVector4& position) const {
  return Vector{position[0] * scale, position[1] * scale, -position[2] * scale, 1.0};
}

// A text of 1024 or more bytes gives an empty string, not a shortened one, since a cut path could
// name another file. The limit counts UTF-8 bytes, not characters: 600 letters of two bytes each
// are already too long.
std::string ImportFBX::ToUtf8(const String& text) {
  std::string utf8 = text.ToUtf8();
  return utf8.size() < 1024 ? utf8 : std::string();
}

String ImportFBX::FromUtf8(const char* text) { return String::FromUtf8(text ? text : ""); }

// The key is the object's own unique id, the same one ConvertOneNode stores the record under. The
// cast is valid only as long as nothing else is stored under that key.
ImportFBXRecord* ImportFBX::GetRecord(const FbxObject* object) {
  return object ? static_cast<ImportFBXRecord*>(object->GetUserDataPtr(object->GetUniqueID())) : nullptr;
}

// Null covers both an FBX object without a record and a node that was visited but gave no document
// object, so one test is enough for either case.
BaseClass* ImportFBX::GetRecordObject(const FbxObject* object) {
  const ImportFBXRecord* record = GetRecord(object);
  return record ? record->object : nullptr;
}

// Every failure returns false after adding an "ERROR: " line to the log. The manager is kept for
// further calls, while the scene of an earlier call is destroyed and replaced.
bool ImportFBX::ImportFile(const String& path) {
  if (!manager) manager = FbxManager::Create();
  if (!manager) {
    AddMessage(u"ERROR: Failed to create FBX Manager.");
    return false;
  }
  if (scene) scene->Destroy();
  scene = FbxScene::Create(manager, "");
  if (!scene) {
    AddMessage(u"ERROR: Failed to create FBX Scene.");
    return false;
  }
  AddMessage(kSeparator);
  // The version of the SDK interface the layer offers, as the export logs it too.
  AddMessage(String(u"FBX Version: ") + Version(2015, 1, 0));
  AddMessage(kSeparator);
  AddMessage(String(u" * Parsing: ") + path);

  manager->SetIOSettings(FbxIOSettings::Create(manager, IOSROOT));
  FbxImporter* importer = FbxImporter::Create(manager, "");
  int major = 0, minor = 0, revision = 0;
  if (!importer->Initialize(ToUtf8(path).c_str(), -1, manager->GetIOSettings())) {
    // The version is also fetched after a failed Initialize, because an unsupported version is one
    // of the reasons for failure and is then named in the log.
    importer->GetFileVersion(major, minor, revision);
    AddMessage(String(u"ERROR: Parsing failed with error: ") + FromUtf8(importer->GetStatus().GetErrorString()));
    if (importer->GetStatus().GetCode() == FbxStatus::eInvalidFileVersion) {
      AddMessage(String(u" - FBX version for this file is ") + Version(major, minor, revision));
    }
    return false;
  }
  // The -1 passed to Initialize leaves the file format to be detected, so a successful Initialize
  // does not yet prove that the file is FBX.
  if (!importer->IsFBX()) {
    AddMessage(u"ERROR: File is not a valid FBX file.");
    return false;
  }
  importer->GetFileVersion(major, minor, revision);
  AddMessage(String(u" - FBX version for this file is ") + Version(major, minor, revision));

  if (!importer->Import(scene, false)) {
    // The code is copied first because the status belongs to the importer, which is destroyed on
    // the next line. Setting the scene to null makes a later BuildScene return false at its first
    // test.
    const FbxStatus::EStatusCode code = importer->GetStatus().GetCode();
    importer->Destroy();
    scene->Destroy();
    scene = nullptr;
    AddMessage(code == FbxStatus::ePasswordError ? u"ERROR: FBX file is password protected."
                                                 : u"ERROR: FBX import failed.");
    return false;
  }
  if (const std::int64_t nonFinite = importer->GetNonFiniteCount(); nonFinite > 0) {
    AddMessage(String::FromUtf8((" - " + std::to_string(nonFinite) +
                                 " numbers of the file are not finite and were read as their defaults").c_str()));
  }
  // The take infos belong to the importer, so their names and times are copied before it is
  // destroyed below.
  for (int i = 0; i < importer->GetAnimStackCount(); ++i) {
    const FbxTakeInfo* info = importer->GetTakeInfo(i);
    if (!info) continue;
    auto* take = new ImportFBXTake;
    take->name = FromUtf8(info->mName.Buffer());
    take->importName = FromUtf8(info->mImportName.Buffer());
    take->description = FromUtf8(info->mDescription.Buffer());
    take->localStart = info->mLocalTimeSpan.GetStart().Get();
    take->localStop = info->mLocalTimeSpan.GetStop().Get();
    take->referenceStart = info->mReferenceTimeSpan.GetStart().Get();
    take->referenceStop = info->mReferenceTimeSpan.GetStop().Get();
    take->startFrame = TicksToFrame(take->localStart);
    take->stopFrame = TicksToFrame(take->localStop);
    takes.Add(take);
  }
  importer->Destroy();

  // Later steps rely on this axis system: ToPoint only flips Z and does not look at which axis is
  // up in the file.
  FbxAxisSystem(FbxAxisSystem::eYAxis, FbxAxisSystem::eParityOdd, FbxAxisSystem::eRightHanded).ConvertScene(scene);
  // The first flag replaces each mesh by its triangulated form, so the later GetMesh calls,
  // starting with those in CountNodes, see the triangles.
  FbxGeometryConverter(manager).Triangulate(scene, true, false);

  FbxNode* root = scene->GetRootNode();
  // The scene root stands for the scene itself, so counting, like conversion, starts at its
  // children.
  for (int i = 0; root && i < root->GetChildCount(); ++i) CountNodes(root->GetChild(i));
  return true;
}

bool ImportFBX::BuildScene(bool intoCurrentDocument) {
  if (!scene) return false;
  if (!intoCurrentDocument && !NewDocument(true)) return false;
  // Fetched only after NewDocument has run, so that the import goes into the new document and not
  // into the one that was current before.
  Document* document = Services().GetCurrentDocument();
  ClassLibrary* library = document ? document->GetClassLibrary() : nullptr;
  if (!library) return false;
  if (options[kOptionSeparator]) AddMessage(kSeparator);

  Node* parent = Node::FromObject(document->GetRootNode());
  if (options[kOptionGroup]) {
    // If the group cannot be created, parent stays the document root and the imported nodes go
    // directly below it.
    if (Node* group = NodeGroup::Create(document)) {
      group->SetName(u"FBX Import");
      library->AddObject(group, nullptr);
      if (parent) Node::AddChild(parent, group, nullptr);
      group->SetExpanded(true);
      parent = group;
    }
  }

  AddMessage(kSeparator);
  AddMessage(u"Animation Stacks: ");
  const int stackCount = scene->GetSrcObjectCount<FbxAnimStack>();
  for (int i = 0; i < stackCount; ++i) {
    AddMessage(String(u" -") + FromUtf8(scene->GetSrcObject<FbxAnimStack>(i)->GetName()));
  }
  // A selection outside the stacks of this file falls back to the first one. Without any stack the
  // pointer is null, and the scene is converted without animation.
  const int stackIndex = selectedStack >= 0 && selectedStack < stackCount ? selectedStack : 0;
  FbxAnimStack* stack = scene->GetSrcObject<FbxAnimStack>(stackIndex);
  FbxAnimLayer* layer = nullptr;
  if (stack) {
    AddMessage(kSeparator);
    AddMessage(String(u"Selected Animation Stack: ") + FromUtf8(stack->GetName()));
    AddMessage(String(u"Animation Layers: ") + String::FromInt(stack->GetSrcObjectCount<FbxAnimLayer>(), 0, false));
    // Must come before any evaluation for the conversion, because the scene's evaluator samples
    // the current animation stack.
    scene->SetCurrentAnimationStack(stack);
    // Only the first layer is handed to the conversion, although the log gives the number of all
    // layers in the stack.
    layer = stack->GetSrcObject<FbxAnimLayer>(0);
  }

  AddMessage(kSeparator);
  ReadGlobalSettings(document, &scene->GetGlobalSettings(), stack);
  AddMessage(kSeparator);

  FbxNode* root = scene->GetRootNode();
  const int count = root ? root->GetChildCount() : 0;
  // Set again on each run, since an earlier run with a long animation may have left it false.
  bakeAllowed = true;
  if (options[kOptionAnimation] && stack && layer) {
    const std::int64_t duration = GetFrameDuration();
    // The added one counts both end frames: a stack from frame 0 to frame 10 has 11 frames.
    const std::int64_t frames = stack->LocalStop.Get().Get() / duration - stack->LocalStart.Get().Get() / duration + 1;
    const std::int64_t nodes = CountSceneNodes(root) - 1;
    // Dividing the limit avoids the product frames * nodes, which could overflow with times from a
    // file, and gives the same answer. If the limit were 1000, 3 nodes would allow 333 frames, and
    // 334 frames, being 1002 node frames, would be refused. The nodes are still converted after a
    // refusal.
    if (frames > 0 && nodes > 0 && frames > kBakeLimit / nodes) {
      bakeAllowed = false;
      AddMessage(String::FromUtf8(("ERROR: The animation of " + std::to_string(frames) + " frames on " +
                                   std::to_string(nodes) + " nodes is too long to bake (limit " +
                                   std::to_string(kBakeLimit) + " node frames).")
                                      .c_str()));
    }
  }
  FbxAnimEvaluator* evaluator = scene->GetAnimationEvaluator();
  for (int i = 0; i < count; ++i) ConvertNode(document, evaluator, stack, layer, root->GetChild(i), parent);
  // Links wait until every child is converted, because a bone or a target may lie under a later
  // child of the root. The records are freed last, since they are the way from an FBX node to its
  // document object.
  for (int i = 0; i < count; ++i) ResolveLinks(document, root->GetChild(i));
  for (int i = 0; i < count; ++i) ReleaseNodeRecords(root->GetChild(i));

  library->SetOrderDirty();
  library->Update();
  auto* documentScene = dynamic_cast<DocumentScene*>(document);
  if (documentScene) {
    const DataContainer* attributes = document->GetAttributes();
    // ReadGlobalSettings has already written the play start, so the scene is evaluated at the
    // first frame of the imported range.
    documentScene->EvaluateAtTime(attributes ? attributes->GetInt32(DocumentScene::kPlayStartId) : 0);
    // The title bar is told only when the modified flag changes, while the message about the
    // changed document is sent in either case.
    if (!documentScene->IsModified()) {
      documentScene->SetModified(true);
      documentScene->SendMessage(MESSAGE_UI_TITLEBAR_UPDATE, 0);
    }
    documentScene->SendMessage(MESSAGE_DOCUMENT_CHANGED, 0);
  }
  CommandHandler::BroadcastChange(0);
  return true;
}

void ImportFBX::CountNodes(FbxNode* top) {
  FbxAnimEvaluator* evaluator = scene ? scene->GetAnimationEvaluator() : nullptr;
  // One cache serves the whole walk, so transforms found for one node can be used again for others
  // of the same subtree.
  ImportFBXGlobalCache globals;
  VisitSceneNodes(top, [&](FbxNode* node) {
    const FbxNodeAttribute* attribute = node->GetNodeAttribute();
    if (!attribute) return;
    switch (attribute->GetAttributeType()) {
      case FbxNodeAttribute::eSkeleton: ++skeletonCount; break;
      case FbxNodeAttribute::eMesh:
        if (FbxMesh* mesh = node->GetMesh()) {
          // An infinite time asks for the pose without animation, so the bounds do not depend on a
          // stack or a frame.
          const FbxAMatrix global = evaluator ? globals.Get(node, FBXSDK_TIME_INFINITE, evaluator) : FbxAMatrix();
          const FbxVector4* points = mesh->GetControlPoints();
          const int pointCount = mesh->GetControlPointsCount();
          for (int i = 0; i < pointCount; ++i) {
            const FbxVector4 p = global.MultT(points[i]);
            // The bounds stay in the scene's own units and axes: neither the scale nor the Z flip
            // of ToPoint is applied.
            bounds.AddPoint(Vector{p[0], p[1], p[2], 1.0});
          }
          for (int i = 0; i < mesh->GetPolygonCount(); ++i) {
            const int corners = mesh->GetPolygonSize(i);
            // A polygon of n corners counts as n - 2 triangles, so one of 5 that was left whole
            // adds 3. Points and lines add none.
            if (corners > 2) triangleCount += corners - 2;
          }
          // The counts are per node, so a mesh shared by two nodes is counted twice, along with
          // its points and triangles.
          ++meshCount;
          controlPointCount += pointCount;
        }
        break;
      case FbxNodeAttribute::eCamera: ++cameraCount; break;
      case FbxNodeAttribute::eLight: ++lightCount; break;
      case FbxNodeAttribute::eNurbsCurve: ++nurbsCurveCount; break;
      default: break;
    }
  });
}

// Everything up to the timeline text is only logged, which also happens without a document; the
// rest writes the frame rate and ranges into the document's attributes. The stack may be null.
void ImportFBX::ReadGlobalSettings(Document* document, FbxGlobalSettings* settings, FbxAnimStack* stack) {
  if (!settings) return;
  const FbxColor ambient = settings->GetAmbientColor();
  AddMessage(String(u" - Ambient Light Color: ") +
             String::FromVector(Vector{ambient.mRed, ambient.mGreen, ambient.mBlue, ambient.mAlpha}, 3));
  AddMessage(String(u" - Default Camera: ") + FromUtf8(settings->GetDefaultCamera().Buffer()));
  AddMessage(String(u" - Time Mode : ") + FromUtf8(FbxGetTimeModeName(settings->GetTimeMode())));
  FbxTimeSpan timeline;
  settings->GetTimelineDefaultTimeSpan(timeline);
  AddMessage(u" - Timeline default timespan: ");
  AddMessage(String(u"     Start: ") + TimeText(timeline.GetStart()));
  AddMessage(String(u"     Stop : ") + TimeText(timeline.GetStop()));

  DataContainer* attributes = document ? document->GetAttributes() : nullptr;
  if (!attributes) return;
  std::int32_t start = TicksToFrame(timeline.GetStart().Get());
  std::int32_t end = TicksToFrame(timeline.GetStop().Get());
  if (stack) {
    // The range covers both the timeline and the stack: a timeline of 0 to 100 and a stack of -10
    // to 50 give -10 to 100.
    start = std::min(start, TicksToFrame(stack->LocalStart.Get().Get()));
    end = std::max(end, TicksToFrame(stack->LocalStop.Get().Get()));
  }
  attributes->SetInt32(DocumentScene::kFrameRateChoiceId, 3);
  attributes->SetInt32(DocumentScene::kFramesPerSecondId, Saturate(GetFrameRate()));
  attributes->SetInt32(DocumentScene::kSceneStartId, start);
  // The play range is set to the full scene range, and BuildScene later reads its start to
  // evaluate the document.
  attributes->SetInt32(DocumentScene::kPlayStartId, start);
  attributes->SetInt32(DocumentScene::kSceneEndId, end);
  attributes->SetInt32(DocumentScene::kPlayEndId, end);
}

void ImportFBX::ConvertNode(Document* document, FbxAnimEvaluator* evaluator, FbxAnimStack* stack, FbxAnimLayer* layer,
                            FbxNode* top, Node* parent) {
  struct Pending {
    FbxNode* node;
    Node* parent;
    std::int32_t depth;
  };
  // The cache and the list of bakes belong to one subtree, so nothing from the previous child of
  // the root may remain when a new walk starts.
  startGlobals = ImportFBXGlobalCache();
  bakes.clear();
  inWalk = true;
  bool tooDeep = false;
  std::vector<Pending> pending;
  if (top) pending.push_back({top, parent, 1});
  while (!pending.empty()) {
    const Pending at = pending.back();
    pending.pop_back();
    // The top node has depth 1, so nodes at exactly kMaxDepth are still converted. A deeper node
    // is skipped without pushing its children, which drops its whole subtree; the flag makes this
    // one message per walk, not one per node.
    if (at.depth > kMaxDepth) {
      tooDeep = true;
      continue;
    }
    Node* placed = ConvertOneNode(document, evaluator, stack, layer, at.node, at.parent);
    // A node that gives no object takes its subtree with it, since its children would have no
    // parent to go under. With the light option off, for example, nodes below a light are not
    // converted either.
    if (!placed) continue;
    // Pushed in reverse so that siblings reach their parent in file order. Children go under the
    // returned node, which is the wrapping group where one was made.
    for (int i = at.node->GetChildCount() - 1; i >= 0; --i) pending.push_back({at.node->GetChild(i), placed, at.depth + 1});
  }
  if (tooDeep) {
    AddMessage(String::FromUtf8(("ERROR: The hierarchy is deeper than " + std::to_string(kMaxDepth) +
                                 " levels; the nodes below that are left out.")
                                    .c_str()));
  }
  inWalk = false;
  // Runs once the whole subtree exists and inWalk is false again.
  BakeTransforms(evaluator, stack);
}

Node* ImportFBX::ConvertOneNode(Document* document, FbxAnimEvaluator* evaluator, FbxAnimStack* stack,
                                FbxAnimLayer* layer, FbxNode* node, Node* parent) {
  ClassLibrary* library = document ? document->GetClassLibrary() : nullptr;
  if (!node || !library) return nullptr;
  const String name = FromUtf8(node->GetName());
  AddMessage(String(u"* Node: ") + name);
  // A record that a caller left behind is reused, so that it is neither leaked nor read.
  ImportFBXRecord* record = GetRecord(node);
  if (!record) {
    record = new ImportFBXRecord;
    node->SetUserDataPtr(node->GetUniqueID(), record);
  }
  // A reused record may still point to an object of an earlier conversion, so it is cleared before
  // any path below can return early.
  record->object = nullptr;

  const bool hasChildren = node->GetChildCount() > 0;
  const FbxNodeAttribute* attribute = node->GetNodeAttribute();
  Node* object = nullptr;
  if (!attribute) {
    object = hasChildren ? MakeGroup(document, parent, true) : MakeHiddenHandle(document);
  } else {
    const FbxNodeAttribute::EType type = attribute->GetAttributeType();
    switch (type) {
      case FbxNodeAttribute::eNull: object = MakeGroup(document, parent, false); break;
      case FbxNodeAttribute::eSkeleton:
        if (options[kOptionJoints]) object = ConvertSkeleton(document, node);
        break;
      case FbxNodeAttribute::eMesh: object = ConvertMesh(document, node); break;
      case FbxNodeAttribute::eCamera:
        if (options[kOptionCameras] && node->GetCamera()) {
          object = ConvertCamera(document, node->GetCamera(), name, node->GetTarget());
        }
        break;
      case FbxNodeAttribute::eLight:
        if (options[kOptionLights] && node->GetLight()) object = ConvertLight(document, node->GetLight(), name);
        break;
      case FbxNodeAttribute::eNurbsCurve:
        if (options[kOptionCurves]) {
          // Even with curves switched off, a curve node with children becomes a group, so that the
          // nodes below it are kept.
          object = ConvertNurbsCurve(document, node);
        } else if (hasChildren) {
          object = MakeGroup(document, parent, false);
        }
        break;
      default:
        if (const char16_t* line = UnsupportedKind(type)) AddMessage(line);
        break;
    }
  }
  if (!object) return nullptr;

  const std::int32_t family = object->GetClassId() & kFamilyMask;
  // Only groups and joints take children directly. A mesh with two children, for instance, becomes
  // a group that holds the mesh and, later, the two children.
  const bool wrap = hasChildren && family != kGroupFamily && family != kJointFamily;
  Node* wrapper = wrap ? NodeGroup::Create(document) : nullptr;
  Node* placed = wrapper ? wrapper : object;
  placed->SetName(name);
  // The transform goes on the wrapper when there is one, so the object and the node's children
  // inherit it alike. Applying it to the object as well would move the object twice.
  ConvertTransform(node, placed, evaluator, stack, layer);
  library->AddObject(placed, nullptr);
  if (parent) Node::AddChild(parent, placed, nullptr);
  // Links therefore lead to the node that carries the transform, not to an object inside a
  // wrapper.
  record->object = placed;
  if (wrapper) {
    object->SetName(name);
    library->AddObject(object, nullptr);
    // Added here, before ConvertNode gets to the node's own children, which join the same wrapper
    // afterwards.
    Node::AddChild(wrapper, object, nullptr);
  }
  return placed;
}

// Handles the references that need their other end in the document: the skin bones of a mesh and
// the target of a camera or light. Nodes without an attribute have none of these.
void ImportFBX::ResolveLinks(Document* document, FbxNode* top) {
  VisitSceneNodes(top, [&](FbxNode* node) {
    const FbxNodeAttribute* attribute = node->GetNodeAttribute();
    if (!attribute) return;
    switch (attribute->GetAttributeType()) {
      case FbxNodeAttribute::eMesh:
        if (FbxMesh* mesh = node->GetMesh()) LinkSkinBones(mesh);
        break;
      case FbxNodeAttribute::eCamera:
        if (FbxCamera* camera = node->GetCamera()) {
          AddCameraTarget(document, camera, FromUtf8(node->GetName()), node->GetTarget());
        }
        break;
      case FbxNodeAttribute::eLight:
        if (node->GetLight()) AddLightTarget(document, FromUtf8(node->GetName()), node->GetTarget());
        break;
      default: break;
    }
  });
}

void ImportFBX::ReleaseNodeRecords(FbxNode* top) {
  VisitSceneNodes(top, [](FbxNode* node) {
    // Nodes below a skipped one never got a record, and deleting null is harmless. Clearing the
    // pointer afterwards matters when the same scene is built again: ConvertOneNode would
    // otherwise take the freed record for one it can reuse.
    delete GetRecord(node);
    node->SetUserDataPtr(node->GetUniqueID(), nullptr);
  });
}

}  // namespace QEL
