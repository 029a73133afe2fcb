#include "application/exchange/fbx/ImportFBX.h"

#include "platform/fbx/FbxSdk.h"

namespace QEL {

Matrix ImportFBX::ToMatrix(const FbxAMatrix&) { return Matrix::Identity(); }

FbxAMatrix ImportFBX::MirrorZ(const FbxAMatrix& matrix) { return matrix; }

FbxAMatrix ImportFBX::GetGeometricMatrix(FbxNode*) { return FbxAMatrix(); }

FbxAMatrix ImportFBX::GetGlobalWithGeometry(FbxNode*, FbxTime, FbxAnimEvaluator*) { return FbxAMatrix(); }

bool ImportFBX::GetLocalMatrix(FbxNode*, FbxTime, FbxAnimEvaluator*, bool, Matrix& local) {
  local = Matrix::Identity();
  return true;
}

void ImportFBX::ConvertTransform(FbxNode*, Node*, FbxAnimEvaluator*, FbxAnimStack*, FbxAnimLayer*) {}

void ImportFBX::BakeCurve(FbxAnimCurve*, Data*) {}

}  // namespace QEL
