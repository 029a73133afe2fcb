#pragma once
// The FBX import: the record the FBX import window fills, the parse of a file into an FBX
// scene through the FBX layer, and the build of that scene into document objects. The
// conversions of single scene objects (transforms and animation, meshes and curves, lights,
// cameras and joints, deformers) are members too, each group in a source file of its own.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "library/core/Array.h"
#include "library/core/BoundingBox.h"
#include "library/core/Matrix.h"
#include "library/core/String.h"
#include "library/core/Vector.h"
#include "platform/fbx/FbxMath.h"

class FbxAnimCurve;
class FbxAnimEvaluator;
class FbxAnimLayer;
class FbxAnimStack;
class FbxCamera;
class FbxGlobalSettings;
class FbxLight;
class FbxManager;
class FbxMesh;
class FbxNode;
class FbxObject;
class FbxScene;

namespace QEL {

class BaseClass;
class Data;
class Document;
class Node;
class NodeCamera;
class NodeCurveEdit;
class NodeJoint;
class NodeLight;
class NodeSurfacePolyEdit;

// A take the file declares; times in the layer's ticks, frames by the frame duration.
struct ImportFBXTake {
  String name;
  String importName;
  String description;
  std::int64_t localStart = 0;
  std::int64_t localStop = 0;
  std::int64_t referenceStart = 0;
  std::int64_t referenceStop = 0;
  std::int32_t startFrame = 0;
  std::int32_t stopFrame = 0;
};

// What one build made for a scene node or a skin deformer; kept in the layer object's user
// data under its unique id for that build only.
struct ImportFBXRecord {
  BaseClass* object = nullptr;
};

// The global transforms of the scene's nodes, each made from its parent's, so that a build
// over a deep hierarchy evaluates one local transform per node and time. A node whose
// transform and ancestors' transforms have no curves keeps its entry at every time; the
// others are made again for each new time.
class ImportFBXGlobalCache {
 public:
  // The node's global transform with the source pivots.
  const FbxAMatrix& Get(FbxNode* node, FbxTime time, FbxAnimEvaluator* evaluator);

 private:
  struct Entry {
    FbxAMatrix global;
    bool still = false;
  };
  FbxLongLong time = 0;
  bool started = false;
  std::unordered_map<const FbxNode*, Entry> still;
  std::unordered_map<const FbxNode*, Entry> moving;
  std::vector<FbxNode*> uncached;
};

// A node whose transform the build keys at every frame of the stack, after all nodes are made.
struct ImportFBXBake {
  FbxNode* node = nullptr;
  Node* target = nullptr;
  bool isLight = false;
  bool isCamera = false;
  bool translation = false;
  bool rotation = false;
  bool scale = false;
};

class ImportFBX {
 public:
  static constexpr std::int64_t kTicksPerSecond = 46186158000;
  // The most frames times nodes one build bakes into keys, and the most frames one curve
  // gives: a file's time range is outside input.
  static constexpr std::int64_t kBakeLimit = 4000000;
  // The deepest level of the file's hierarchy the build makes, as deep as a scene file may
  // nest; nodes below it are left out with a line in the log.
  static constexpr std::int32_t kMaxDepth = 4096;
  // The option bytes, in the order the window writes them.
  enum Option : std::int32_t {
    kOptionGroup = 0,
    kOptionWeld = 1,
    kOptionCurves = 2,
    kOptionLights = 3,
    kOptionCameras = 4,
    kOptionJoints = 5,
    kOptionBlendShapes = 6,
    kOptionSeparator = 7,
    kOptionAnimation = 8,
    kOptionCount = 9
  };

  ImportFBX();
  ImportFBX(const ImportFBX&) = delete;
  ImportFBX& operator=(const ImportFBX&) = delete;
  ~ImportFBX();

  // Empties the statistics, bounds, takes and log; options, manager and scene stay.
  void Reset();
  // Destroys the scene and the manager and empties the takes and the log.
  void Release();
  void AddMessage(const String& text);
  // Empty outside the log.
  String GetMessage(std::int32_t index) const;
  std::int32_t GetMessageCount() const { return log.GetCount(); }

  // The parse: reads the file into a new scene, converts its axes, triangulates it, lists
  // its takes and counts what it holds. False, with one "ERROR: " line, when it cannot.
  bool ImportFile(const String& path);
  // The build into the current document or a new one; false without a scene.
  bool BuildScene(bool intoCurrentDocument);

  // Shared rules of the conversions.
  double GetFrameRate() const;
  std::int64_t GetFrameDuration() const;
  std::int32_t TicksToFrame(std::int64_t ticks) const;
  // The layer's position scaled and mirrored through the XY plane, w 1.
  Vector ToPoint(const FbxVector4& position) const;
  // Empty when the UTF-8 form does not fit the layer's 1024-byte buffer.
  static std::string ToUtf8(const String& text);
  static String FromUtf8(const char* text);
  static ImportFBXRecord* GetRecord(const FbxObject* object);
  static BaseClass* GetRecordObject(const FbxObject* object);

  // The steps of the parse and the build; the walks over the node tree keep their own
  // stacks, so any depth of hierarchy reads.
  void CountNodes(FbxNode* node);
  void ReadGlobalSettings(Document* document, FbxGlobalSettings* settings, FbxAnimStack* stack);
  void ConvertNode(Document* document, FbxAnimEvaluator* evaluator, FbxAnimStack* stack, FbxAnimLayer* layer,
                   FbxNode* node, Node* parent);
  // One node of ConvertNode's walk, without its children: the object its children go under,
  // or null when the node is left out with its subtree.
  Node* ConvertOneNode(Document* document, FbxAnimEvaluator* evaluator, FbxAnimStack* stack, FbxAnimLayer* layer,
                       FbxNode* node, Node* parent);
  void ResolveLinks(Document* document, FbxNode* node);
  void ReleaseNodeRecords(FbxNode* node);

  // Transforms and animation.
  static Matrix ToMatrix(const FbxAMatrix& matrix);
  static FbxAMatrix MirrorZ(const FbxAMatrix& matrix);
  static FbxAMatrix GetGeometricMatrix(FbxNode* node);
  // With a cache, the global transforms come from it instead of the whole chain of parents.
  static FbxAMatrix GetGlobalWithGeometry(FbxNode* node, FbxTime time, FbxAnimEvaluator* evaluator,
                                          ImportFBXGlobalCache* cache = nullptr);
  // False, with the identity, when the node's global scaling has a zero component. Lights
  // and cameras of the file aim along other axes than the program's: theirs are turned.
  static bool GetLocalMatrix(FbxNode* node, FbxTime time, FbxAnimEvaluator* evaluator, bool isLight, Matrix& local,
                             ImportFBXGlobalCache* cache = nullptr, bool isCamera = false);
  // Places the node at the start time and keys a node with curves of its own at every frame;
  // within ConvertNode's walk the keys are left to BakeTransforms at its end.
  void ConvertTransform(FbxNode* node, Node* target, FbxAnimEvaluator* evaluator, FbxAnimStack* stack,
                        FbxAnimLayer* layer);
  // Keys every node ConvertTransform put aside at every frame of the stack, frame by frame,
  // so that each frame's global transforms are made once.
  void BakeTransforms(FbxAnimEvaluator* evaluator, FbxAnimStack* stack);
  void BakeCurve(FbxAnimCurve* curve, Data* value);

  // Meshes and curves; null when the node gives no object.
  NodeSurfacePolyEdit* ConvertMesh(Document* document, FbxNode* node);
  NodeCurveEdit* ConvertNurbsCurve(Document* document, FbxNode* node);

  // Lights, cameras and joints.
  NodeLight* ConvertLight(Document* document, FbxLight* light, const String& nodeName);
  // Null for an orthographic camera.
  NodeCamera* ConvertCamera(Document* document, FbxCamera* camera, const String& nodeName, FbxNode* target);
  NodeJoint* ConvertSkeleton(Document* document, FbxNode* node);
  void AddCameraTarget(Document* document, FbxCamera* camera, const String& nodeName, FbxNode* target);
  void AddLightTarget(Document* document, const String& nodeName, FbxNode* target);

  // Deformers.
  void ConvertBlendShapes(Document* document, FbxMesh* mesh, NodeSurfacePolyEdit* target);
  void ConvertSkin(Document* document, FbxMesh* mesh, NodeSurfacePolyEdit* target);
  void LinkSkinBones(FbxMesh* mesh);
  void ConvertVertexCache(FbxNode* node, Node* target);

  bool options[kOptionCount] = {};
  std::int32_t scaleMode = 0;
  double scale = 1.0;
  BoundingBox bounds;
  ArrayPtr<ImportFBXTake> takes;
  std::int32_t selectedStack = 0;
  std::int32_t meshCount = 0;
  std::int32_t nurbsCurveCount = 0;
  std::int32_t lightCount = 0;
  std::int32_t cameraCount = 0;
  std::int32_t skeletonCount = 0;
  std::int32_t triangleCount = 0;
  std::int32_t controlPointCount = 0;
  ArrayPtr<String> log;
  FbxManager* manager = nullptr;
  FbxScene* scene = nullptr;
  // Cleared by a build whose animation range is too long to bake.
  bool bakeAllowed = true;
  // Within ConvertNode's walk: the global transforms at the start time, and the nodes the
  // walk keys at its end.
  bool inWalk = false;
  ImportFBXGlobalCache startGlobals;
  std::vector<ImportFBXBake> bakes;
};

}  // namespace QEL
