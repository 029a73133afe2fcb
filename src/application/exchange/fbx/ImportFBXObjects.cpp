#include "application/exchange/fbx/ImportFBX.h"

#include "platform/fbx/FbxSdk.h"

namespace QEL {

NodeLight* ImportFBX::ConvertLight(Document*, FbxLight*, const String&) { return nullptr; }

NodeCamera* ImportFBX::ConvertCamera(Document*, FbxCamera*, const String&, FbxNode*) { return nullptr; }

NodeJoint* ImportFBX::ConvertSkeleton(Document*, FbxNode*) { return nullptr; }

void ImportFBX::AddCameraTarget(Document*, FbxCamera*, const String&, FbxNode*) {}

void ImportFBX::AddLightTarget(Document*, const String&, FbxNode*) {}

}  // namespace QEL
