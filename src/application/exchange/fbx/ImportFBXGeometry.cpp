#include "application/exchange/fbx/ImportFBX.h"

#include "platform/fbx/FbxSdk.h"

namespace QEL {

NodeSurfacePolyEdit* ImportFBX::ConvertMesh(Document*, FbxNode*) { return nullptr; }

NodeCurveEdit* ImportFBX::ConvertNurbsCurve(Document*, FbxNode*) { return nullptr; }

}  // namespace QEL
