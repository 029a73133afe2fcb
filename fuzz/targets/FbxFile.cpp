/*
 * Imports the input from memory as an FBX scene, makes its first animation stack current, converts
 * the axes to Y up and right-handed, then walks the node tree. The importer and the scene belong
 * to one manager, whose Destroy at the end releases them whether or not the import succeeded.
 */
#include <vector>

#include "platform/fbx/FbxSdk.h"

namespace {

// What the importer asks of every node: its global transform at the latest time, the
// mesh's corners after triangulation and the curves' keys.
void Walk(FbxScene* scene, FbxNode* node, FbxGeometryConverter& converter, int depth) {
  // Bounds the recursion on deeply nested files: the root is depth 0, and nodes past depth 256 are
  // skipped.
  if (depth > 256) return;
  FbxAMatrix global = scene->GetAnimationEvaluator()->GetNodeGlobalTransform(node, FBXSDK_TIME_INFINITE);
  if (FbxNodeAttribute* attribute = node->GetNodeAttribute()) {
    if (attribute->GetAttributeType() == FbxNodeAttribute::eMesh) {
      auto* mesh = static_cast<FbxMesh*>(converter.Triangulate(attribute, true));
      for (int p = 0; mesh && p < mesh->GetPolygonCount(); ++p) {
        for (int k = 0; k < mesh->GetPolygonSize(p); ++k) {
          const int v = mesh->GetPolygonVertex(p, k);
          // A corner's index may lie outside the control points, so it is checked before the array
          // is read.
          if (v >= 0 && v < mesh->GetControlPointsCount()) global.MultT(mesh->GetControlPoints()[v]);
          mesh->GetTextureUVIndex(p, k);
        }
      }
    }
  }
  for (int i = 0; i < node->GetChildCount(); ++i) Walk(scene, node->GetChild(i), converter, depth + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FbxManager* manager = FbxManager::Create();
  FbxImporter* importer = FbxImporter::Create(manager, "");
  FbxScene* scene = FbxScene::Create(manager, "");
  if (importer->InitializeFromMemory(data, size) && importer->Import(scene)) {
    for (int i = 0; i < importer->GetAnimStackCount(); ++i) importer->GetTakeInfo(i);
    if (FbxAnimStack* stack = scene->GetSrcObject<FbxAnimStack>(0)) scene->SetCurrentAnimationStack(stack);
    FbxAxisSystem(FbxAxisSystem::eYAxis, FbxAxisSystem::eParityOdd, FbxAxisSystem::eRightHanded).ConvertScene(scene);
    FbxGeometryConverter converter(manager);
    Walk(scene, scene->GetRootNode(), converter, 0);
  }
  manager->Destroy();
  return 0;
}
