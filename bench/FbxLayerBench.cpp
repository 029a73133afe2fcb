// The FBX layer's writer and reader on 100 surfaces of 10,000 quads each under one group with
// one material, against Assimp reading the same file without post-processing. Both read the
// file from a warm disk cache into their own scene.
#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/fbx/FbxSdk.h"

namespace {

constexpr int kSurfaces = 100;
constexpr int kSide = 100;  // 100 x 100 quads per surface

void BuildScene(FbxScene* scene) {
  FbxNode* group = FbxNode::Create(scene, "Group");
  scene->GetRootNode()->AddChild(group);
  FbxSurfacePhong* material = FbxSurfacePhong::Create(scene, "Material");
  for (int s = 0; s < kSurfaces; ++s) {
    const std::string name = "Surface " + std::to_string(s);
    FbxMesh* mesh = FbxMesh::Create(scene, name.c_str());
    const int n = kSide + 1;
    mesh->InitControlPoints(n * n);
    for (int i = 0; i < n * n; ++i) mesh->GetControlPoints()[i] = FbxVector4(i % n, i / n, s);
    FbxLayerElementUV* uv = mesh->CreateElementUV("UVW");
    uv->SetMappingMode(FbxLayerElement::eByPolygonVertex);
    uv->SetReferenceMode(FbxLayerElement::eIndexToDirect);
    for (int i = 0; i < n * n; ++i) uv->GetDirectArray().Add(FbxVector2(double(i % n) / kSide, double(i / n) / kSide));
    FbxLayerElementMaterial* materials = mesh->CreateElementMaterial();
    materials->SetMappingMode(FbxLayerElement::eByPolygon);
    materials->SetReferenceMode(FbxLayerElement::eIndexToDirect);
    for (int y = 0; y < kSide; ++y) {
      for (int x = 0; x < kSide; ++x) {
        mesh->BeginPolygon(0, -1, -1, false);
        for (int v : {y * n + x, y * n + x + 1, (y + 1) * n + x + 1, (y + 1) * n + x}) {
          mesh->AddPolygon(v);
          uv->GetIndexArray().Add(v);
        }
        mesh->EndPolygon();
      }
    }
    FbxNode* node = FbxNode::Create(scene, name.c_str());
    node->SetNodeAttribute(mesh);
    node->AddMaterial(material);
    group->AddChild(node);
  }
}

std::string BenchFile() {
  static const std::string path = (std::filesystem::temp_directory_path() / "vantor_fbx_layer_bench.fbx").string();
  static bool written = false;
  if (!written) {
    FbxManager* manager = FbxManager::Create();
    FbxScene* scene = FbxScene::Create(manager, "");
    BuildScene(scene);
    FbxExporter* exporter = FbxExporter::Create(manager, "");
    exporter->Initialize(path.c_str());
    written = exporter->Export(scene);
    manager->Destroy();
  }
  return path;
}

// Writing the scene and reading the file back into a new scene through the layer.
void BM_LayerRoundTrip(benchmark::State& state) {
  const std::string path = BenchFile();
  FbxManager* source = FbxManager::Create();
  FbxScene* scene = FbxScene::Create(source, "");
  BuildScene(scene);
  for (auto _ : state) {
    FbxManager* manager = FbxManager::Create();
    FbxExporter* exporter = FbxExporter::Create(manager, "");
    exporter->Initialize(path.c_str());
    if (!exporter->Export(scene)) state.SkipWithError("export failed");
    FbxImporter* importer = FbxImporter::Create(manager, "");
    FbxScene* read = FbxScene::Create(manager, "");
    if (!importer->Initialize(path.c_str()) || !importer->Import(read)) state.SkipWithError("import failed");
    benchmark::DoNotOptimize(read->GetRootNode()->GetChildCount());
    manager->Destroy();
  }
  source->Destroy();
}
BENCHMARK(BM_LayerRoundTrip)->Unit(benchmark::kMillisecond);

// Reading alone, as the import's part of the round trip.
void BM_LayerRead(benchmark::State& state) {
  const std::string path = BenchFile();
  for (auto _ : state) {
    FbxManager* manager = FbxManager::Create();
    FbxImporter* importer = FbxImporter::Create(manager, "");
    FbxScene* read = FbxScene::Create(manager, "");
    if (!importer->Initialize(path.c_str()) || !importer->Import(read)) state.SkipWithError("import failed");
    benchmark::DoNotOptimize(read->GetRootNode()->GetChildCount());
    manager->Destroy();
  }
}
BENCHMARK(BM_LayerRead)->Unit(benchmark::kMillisecond);

// The baseline: Assimp's reader of the same file, no post-processing.
void BM_AssimpRead(benchmark::State& state) {
  const std::string path = BenchFile();
  for (auto _ : state) {
    Assimp::Importer importer;
    const aiScene* read = importer.ReadFile(path, 0);
    if (!read) state.SkipWithError("Assimp failed");
    benchmark::DoNotOptimize(read);
  }
}
BENCHMARK(BM_AssimpRead)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
