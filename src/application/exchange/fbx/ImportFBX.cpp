#include "application/exchange/fbx/ImportFBX.h"

#include <cstring>

#include "platform/fbx/FbxSdk.h"

namespace QEL {

ImportFBX::ImportFBX() { Reset(); }

ImportFBX::~ImportFBX() { Release(); }

void ImportFBX::Reset() {
  bounds = BoundingBox{Vector{0.0, 0.0, 0.0, 1.0}, Vector{0.0, 0.0, 0.0, 1.0}, false};
  selectedStack = 0;
  meshCount = nurbsCurveCount = lightCount = cameraCount = skeletonCount = triangleCount = controlPointCount = 0;
  takes.DeleteAll();
  log.DeleteAll();
}

void ImportFBX::Release() {
  if (scene) scene->Destroy();
  scene = nullptr;
  if (manager) manager->Destroy();
  manager = nullptr;
  takes.DeleteAll();
  log.DeleteAll();
}

void ImportFBX::AddMessage(const String& text) { log.Add(new String(text)); }

String ImportFBX::GetMessage(std::int32_t index) const {
  return index >= 0 && index < log.GetCount() ? *log[index] : String();
}

double ImportFBX::GetFrameRate() const { return FbxTime::GetFrameRate(FbxTime::GetGlobalTimeMode()); }

std::int64_t ImportFBX::GetFrameDuration() const {
  const double fps = GetFrameRate();
  return fps > 0.0 ? static_cast<std::int64_t>(static_cast<double>(kTicksPerSecond) / fps) : kTicksPerSecond;
}

std::int32_t ImportFBX::TicksToFrame(std::int64_t ticks) const {
  return static_cast<std::int32_t>(ticks / GetFrameDuration());
}

Vector ImportFBX::ToPoint(const FbxVector4& position) const {
  return Vector{position[0] * scale, position[1] * scale, -position[2] * scale, 1.0};
}

std::string ImportFBX::ToUtf8(const String& text) {
  std::string utf8 = text.ToUtf8();
  return utf8.size() < 1024 ? utf8 : std::string();
}

String ImportFBX::FromUtf8(const char* text) { return String::FromUtf8(text ? text : ""); }

ImportFBXRecord* ImportFBX::GetRecord(const FbxObject* object) {
  return object ? static_cast<ImportFBXRecord*>(object->GetUserDataPtr(object->GetUniqueID())) : nullptr;
}

BaseClass* ImportFBX::GetRecordObject(const FbxObject* object) {
  const ImportFBXRecord* record = GetRecord(object);
  return record ? record->object : nullptr;
}

bool ImportFBX::ImportFile(const String&) { return false; }

bool ImportFBX::BuildScene(bool) { return false; }

void ImportFBX::CountNodes(FbxNode*) {}

void ImportFBX::ReadGlobalSettings(Document*, FbxGlobalSettings*, FbxAnimStack*) {}

void ImportFBX::ConvertNode(Document*, FbxAnimEvaluator*, FbxAnimStack*, FbxAnimLayer*, FbxNode*, Node*) {}

void ImportFBX::ResolveLinks(Document*, FbxNode*) {}

void ImportFBX::ReleaseNodeRecords(FbxNode*) {}

}  // namespace QEL
