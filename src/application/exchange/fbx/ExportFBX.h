#pragma once
// The FBX export: the option record the FBX export window fills and the conversion of the
// current document into an FBX scene written through the FBX layer.
#include <cstdint>

#include "library/core/Array.h"
#include "library/core/Matrix.h"
#include "library/core/String.h"
#include "platform/fbx/FbxMath.h"

class FbxManager;
class FbxScene;
class FbxNode;
class FbxAnimLayer;
class FbxAnimCurve;
class FbxSurfacePhong;
class FbxFileTexture;

namespace QEL {

// A light's intensity in a file is this many times the program's.
constexpr double kFileIntensityFactor = 8.0;

class AnimationTrack;
class BaseClass;
class Document;
class Node;

struct FbxMaterialEntry {
  FbxSurfacePhong* material = nullptr;
  std::int32_t materialId = 0;
  std::int32_t useCount = 0;
};

class ExportFBX {
 public:
  ExportFBX();
  ExportFBX(const ExportFBX&) = delete;
  ExportFBX& operator=(const ExportFBX&) = delete;
  // Clears the log and the material list and frees the buffer; the layer objects of the
  // last run go with their manager.
  ~ExportFBX();

  void AddLog(const String& line);
  String GetLog(std::int32_t index) const;
  std::int32_t GetLogCount() const { return log.GetCount(); }
  void ClearLog() { log.DeleteAll(); }

  // Writes the current document's scene to the path; false, with an "ERROR: " line, when the
  // layer cannot be set up or the file cannot be written (an existing file then stays).
  bool ExportFile(const String& path);
  bool BuildScene();
  FbxNode* ExportNode(FbxAnimLayer* layer, Node* node);
  FbxTime FrameToTime(std::int32_t frame) const;
  FbxAnimCurve* GetChannelCurve(FbxNode* node, FbxAnimLayer* layer, std::int32_t channel) const;
  void WriteTrackKeys(FbxNode* node, FbxAnimLayer* layer, const AnimationTrack* track, std::int32_t channel,
                      double factor);
  static void GetFrameRange(const AnimationTrack* const tracks[3], std::int32_t& minimum, std::int32_t& maximum);

  void ExportMaterials();
  void ClearMaterials();
  FbxFileTexture* CreateFileTexture(std::int32_t use, std::int32_t textureId);
  FbxNode* CreateNode(BaseClass* object);
  FbxNode* ExportSurface(Node* node);
  FbxNode* ExportCurve(Node* node);
  FbxNode* ExportLight(Node* node);
  FbxNode* ExportCamera(Node* node);

  // Options in the order of the window's attributes 0x1240 .. 0x12D0.
  std::int32_t scope = 0;
  double scale = 1.0;
  bool worldTransform = true;
  bool evaluatedGeometry = true;
  bool normals = true;
  bool animation = true;
  bool fifthOption = false;
  bool materials = true;
  bool seventhOption = false;
  ArrayPtr<String> log;
  std::uint8_t* buffer = nullptr;
  std::int64_t bufferSize = 0;

  FbxManager* manager = nullptr;
  FbxScene* scene = nullptr;
  ArrayPtr<FbxMaterialEntry> materialList;
  Matrix lightCorrection;
  Matrix cameraCorrection;

 private:
  // The rotation angles a rotation matrix of the document gives in the file.
  Vector FileRotation(const Matrix& rotation, std::int32_t family) const;
  Document* document = nullptr;
};

}  // namespace QEL
