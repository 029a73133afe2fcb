#include "application/exchange/fbx/ImportFBX.h"

#include "platform/fbx/FbxSdk.h"

namespace QEL {

void ImportFBX::ConvertBlendShapes(Document*, FbxMesh*, NodeSurfacePolyEdit*) {}

void ImportFBX::ConvertSkin(Document*, FbxMesh*, NodeSurfacePolyEdit*) {}

void ImportFBX::LinkSkinBones(FbxMesh*) {}

void ImportFBX::ConvertVertexCache(FbxNode*, Node*) {}

}  // namespace QEL
