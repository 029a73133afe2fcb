// The FBX exchange on 100 surfaces of 10,000 quads each under one group with one material,
// every row against Assimp reading the same file without post-processing in the same
// iteration (vs_assimp, target within 2):
// - layer_read, layer_round_trip: the layer's reader, and its writer and reader, alone;
// - import: the import window's two steps, the parse and BuildScene into a document;
// - build: BuildScene alone on a parsed scene;
// - export: the export of the imported document to a file.
// And the import of chains of Null models (a file of 1,000 to 40,000 levels, and 2,000 levels
// under a stack of 1,999 frames with one keyed level), whose time per level of the file must
// not grow with the depth (per_level_vs_smallest, within 1.5).
#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "application/DocumentScene.h"
#include "application/exchange/fbx/ExportFBX.h"
#include "application/exchange/fbx/ImportFBX.h"
#include "fuzz/SceneKinds.h"
#include "platform/fbx/FbxSdk.h"
#include "support/FbxChainFile.h"

namespace {

using namespace QEL;

constexpr int kSurfaces = 100;
constexpr int kSide = 100;  // 100 x 100 quads per surface

void BuildLayerScene(FbxScene* scene) {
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

std::string TempFile(const std::string& name) {
  return (std::filesystem::temp_directory_path() / ("vantor_fbx_bench_" + std::to_string(getpid()) + "_" + name)).string();
}

std::string BenchFile() {
  static const std::string path = TempFile("surfaces.fbx");
  static bool written = false;
  if (!written) {
    FbxManager* manager = FbxManager::Create();
    FbxScene* scene = FbxScene::Create(manager, "");
    BuildLayerScene(scene);
    FbxExporter* exporter = FbxExporter::Create(manager, "");
    exporter->Initialize(path.c_str());
    written = exporter->Export(scene);
    manager->Destroy();
  }
  return path;
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

double AssimpSeconds(const std::string& path) {
  const auto start = std::chrono::steady_clock::now();
  Assimp::Importer importer;
  const aiScene* read = importer.ReadFile(path, 0);
  benchmark::DoNotOptimize(read);
  return Seconds(start);
}

// A document with a root, current while it lives, as a new document of the program.
class BenchScene {
 public:
  BenchScene() : document(DocumentScene::kUser) {
    fuzz::StartSceneProgram().currentDocument = &document;
    fuzz::AddSceneRoot(document);
  }
  ~BenchScene() { fuzz::StartSceneProgram().currentDocument = nullptr; }
  DocumentScene document;
};

void Prepare(ImportFBX& importer) {
  for (bool& option : importer.options) option = true;
  importer.options[ImportFBX::kOptionWeld] = false;
  importer.scale = 0.01;
}

// One row: the work against Assimp's read of the same file, each in the same iteration.
template <typename Work>
void Measure(benchmark::State& state, const std::string& path, Work work) {
  double ours = 0.0, theirs = 0.0;
  for (auto _ : state) {
    const double seconds = work();
    if (seconds < 0.0) {
      state.SkipWithError("the work failed");
      return;
    }
    ours += seconds;
    state.SetIterationTime(seconds);
    theirs += AssimpSeconds(path);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["ours_s"] = ours / n;
  state.counters["assimp_s"] = theirs / n;
  state.counters["vs_assimp"] = ours / theirs;
}

void BM_LayerRead(benchmark::State& state) {
  const std::string path = BenchFile();
  Measure(state, path, [&] {
    const auto start = std::chrono::steady_clock::now();
    FbxManager* manager = FbxManager::Create();
    FbxImporter* importer = FbxImporter::Create(manager, "");
    FbxScene* read = FbxScene::Create(manager, "");
    const bool ok = importer->Initialize(path.c_str()) && importer->Import(read);
    manager->Destroy();
    return ok ? Seconds(start) : -1.0;
  });
}
BENCHMARK(BM_LayerRead)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_LayerRoundTrip(benchmark::State& state) {
  const std::string path = BenchFile();
  const std::string copy = TempFile("round_trip.fbx");
  FbxManager* source = FbxManager::Create();
  FbxScene* scene = FbxScene::Create(source, "");
  BuildLayerScene(scene);
  Measure(state, path, [&] {
    const auto start = std::chrono::steady_clock::now();
    FbxManager* manager = FbxManager::Create();
    FbxExporter* exporter = FbxExporter::Create(manager, "");
    bool ok = exporter->Initialize(copy.c_str()) && exporter->Export(scene);
    FbxImporter* importer = FbxImporter::Create(manager, "");
    FbxScene* read = FbxScene::Create(manager, "");
    ok = ok && importer->Initialize(copy.c_str()) && importer->Import(read);
    manager->Destroy();
    return ok ? Seconds(start) : -1.0;
  });
  source->Destroy();
  std::remove(copy.c_str());
}
BENCHMARK(BM_LayerRoundTrip)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// A whole import of the file into the current document: the parse, the build, the release.
bool ImportOnce(const std::string& path) {
  ImportFBX importer;
  Prepare(importer);
  const bool ok = importer.ImportFile(String::FromUtf8(path.c_str())) && importer.BuildScene(true);
  importer.Release();
  return ok;
}

void BM_Import(benchmark::State& state) {
  const std::string path = BenchFile();
  Measure(state, path, [&] {
    BenchScene scene;
    const auto start = std::chrono::steady_clock::now();
    return ImportOnce(path) ? Seconds(start) : -1.0;
  });
}
BENCHMARK(BM_Import)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_BuildScene(benchmark::State& state) {
  const std::string path = BenchFile();
  ImportFBX importer;
  Prepare(importer);
  if (!importer.ImportFile(String::FromUtf8(path.c_str()))) {
    state.SkipWithError("the parse failed");
    return;
  }
  Measure(state, path, [&] {
    BenchScene scene;
    const auto start = std::chrono::steady_clock::now();
    const bool ok = importer.BuildScene(true);
    return ok ? Seconds(start) : -1.0;
  });
  importer.Release();
}
BENCHMARK(BM_BuildScene)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Export(benchmark::State& state) {
  const std::string path = BenchFile();
  const std::string out = TempFile("export.fbx");
  BenchScene scene;
  ImportFBX importer;
  Prepare(importer);
  if (!importer.ImportFile(String::FromUtf8(path.c_str())) || !importer.BuildScene(true)) {
    state.SkipWithError("the import failed");
    return;
  }
  importer.Release();
  Measure(state, path, [&] {
    const auto start = std::chrono::steady_clock::now();
    ExportFBX exporter;
    const bool ok = exporter.ExportFile(String::FromUtf8(out.c_str()));
    return ok ? Seconds(start) : -1.0;
  });
  std::remove(out.c_str());
}
BENCHMARK(BM_Export)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

std::map<std::int64_t, double> perLevel;

// levels, frames (0: none); the animated chain keys its level three quarters down.
void BM_ChainImport(benchmark::State& state) {
  const auto levels = static_cast<int>(state.range(0));
  const auto frames = static_cast<int>(state.range(1));
  const std::string path = TempFile("chain_" + std::to_string(levels) + "_" + std::to_string(frames) + ".fbx");
  std::ofstream(path, std::ios::binary) << test::FbxChainFile(levels, frames, frames > 0 ? levels * 3 / 4 : -1);
  double total = 0.0;
  for (auto _ : state) {
    BenchScene scene;
    const auto start = std::chrono::steady_clock::now();
    const bool ok = ImportOnce(path);
    const double seconds = Seconds(start);
    if (!ok) {
      state.SkipWithError("the import failed");
      break;
    }
    total += seconds;
    state.SetIterationTime(seconds);
  }
  std::remove(path.c_str());
  const double each = total / static_cast<double>(state.iterations()) / levels;
  state.counters["per_level_s"] = each;
  if (frames == 0) {
    if (perLevel.empty()) perLevel[levels] = each;
    state.counters["per_level_vs_smallest"] = each / perLevel.begin()->second;
  }
}
BENCHMARK(BM_ChainImport)
    ->Args({1000, 0})
    ->Args({2000, 0})
    ->Args({4000, 0})
    ->Args({10000, 0})
    ->Args({40000, 0})
    ->Args({2000, 1999})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
