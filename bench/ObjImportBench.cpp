// The OBJ import of a grid of quads written by the benchmark (positions and texture
// coordinates, one group), in the same run as Assimp's reader of the same file:
// - import: the import pass with the defaults (weld on), read and scan included, into a new
//   document up to the class library's update, against ReadFile with joined vertices and
//   smooth normals, the same work (import_vs_assimp, at most 1.0);
// - scan: the scan pass against ReadFile without post-processing (scan_vs_assimp, at most 1.0);
// - growth: the import's time per quad at 62,500, 250,000 and 1,000,000 quads against the
//   smallest (per_quad_vs_smallest, within 1.5).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "application/ClassTable.h"
#include "application/DocumentScene.h"
#include "application/exchange/ImportOBJ.h"
#include "library/core/ProgramServices.h"
#include "library/data/AttributeTemplateRegistry.h"
#include "library/data/ClassLibrary.h"
#include "library/data/ClassRegistry.h"
#include "library/data/CustomDataKinds.h"
#include "library/data/DataContainer.h"
#include "library/data/LinkRegistry.h"
#include "library/data/NodeQueries.h"
#include "library/geometry/GeometryKinds.h"
#include "library/nodes/Node.h"

namespace {

using namespace QEL;

struct ImportProgram final : ProgramServices {
  HashMap<AttributeTemplate>* GetTemplateRegistry() const override { return templates; }
  Document* GetCurrentDocument() const override { return document; }
  HashMap<AttributeTemplate>* templates = nullptr;
  Document* document = nullptr;
};

ImportProgram& Program() {
  static ImportProgram program;
  static const bool started = [] {
    AttachServices(&program);
    program.templates = new TemplateRegistry;
    RegisterCustomDataKinds(RegisterGeometryCustomData);
    RegisterLinkKinds();
    RegisterAllClasses();
    AttachNodeQueries(&Node::GetObjectModelQueries());
    return true;
  }();
  (void)started;
  return program;
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// A grid of side x side quads with a texture coordinate per position, written once.
std::string GridFile(std::int32_t side) {
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("vantor-bench-grid-" + std::to_string(getpid()) + "-" + std::to_string(side) + ".obj"))
                               .string();
  if (std::filesystem::exists(path)) return path;
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return std::string();
  std::fprintf(file, "g grid\n");
  const std::int32_t n = side + 1;
  for (std::int32_t j = 0; j < n; ++j)
    for (std::int32_t i = 0; i < n; ++i) std::fprintf(file, "v %.6f 0.000000 %.6f\n", i * 0.01, j * 0.01);
  for (std::int32_t j = 0; j < n; ++j)
    for (std::int32_t i = 0; i < n; ++i) std::fprintf(file, "vt %.6f %.6f\n", static_cast<double>(i) / side, static_cast<double>(j) / side);
  for (std::int32_t j = 0; j < side; ++j) {
    for (std::int32_t i = 0; i < side; ++i) {
      const std::int32_t a = j * n + i + 1, b = a + 1, c = a + n + 1, d = a + n;
      std::fprintf(file, "f %d/%d %d/%d %d/%d %d/%d\n", a, a, b, b, c, c, d, d);
    }
  }
  std::fclose(file);
  return path;
}

// Seconds of the scan (import false) or of reading, scanning and importing into a new document.
double ImportSeconds(const std::string& path, bool import) {
  ImportProgram& program = Program();
  DocumentScene document(DocumentScene::kUser);
  program.document = &document;
  document.InitDefaults();
  BaseClass* root = CreateObjectOfClass(&document, nullptr, 0x1F00);
  document.GetClassLibrary()->AddObject(root, nullptr);
  document.GetAttributes()->SetInt32(DocumentScene::kRootNodeId, root->GetObjectId());
  const auto start = std::chrono::steady_clock::now();
  ImportOBJ importer;
  importer.SetPath(String::FromUtf8(path.c_str()));
  importer.ReadFile();
  importer.Parse(false, &document);
  if (import) importer.ImportFile();
  const double seconds = Seconds(start);
  benchmark::DoNotOptimize(document.GetClassLibrary()->GetObjectCount());
  program.document = nullptr;
  return seconds;
}

double AssimpSeconds(const std::string& path, unsigned flags) {
  Assimp::Importer importer;
  const auto start = std::chrono::steady_clock::now();
  const aiScene* scene = importer.ReadFile(path, flags);
  const double seconds = Seconds(start);
  benchmark::DoNotOptimize(scene);
  return seconds;
}

std::map<std::int64_t, double> perQuad;

void BM_ObjImport(benchmark::State& state) {
  const auto side = static_cast<std::int32_t>(state.range(0));
  const std::string path = GridFile(side);
  if (path.empty()) {
    state.SkipWithError("the grid file cannot be written");
    return;
  }
  const double quads = static_cast<double>(side) * side;
  double ours = 0.0, theirs = 0.0, scan = 0.0, plainRead = 0.0;
  for (auto _ : state) {
    const double import = ImportSeconds(path, true);
    ours += import;
    state.SetIterationTime(import);
    theirs += AssimpSeconds(path, aiProcess_JoinIdenticalVertices | aiProcess_GenSmoothNormals);
    scan += ImportSeconds(path, false);
    plainRead += AssimpSeconds(path, 0);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["import_s"] = ours / n;
  state.counters["assimp_s"] = theirs / n;
  state.counters["import_vs_assimp"] = ours / theirs;
  state.counters["scan_s"] = scan / n;
  state.counters["assimp_read_s"] = plainRead / n;
  state.counters["scan_vs_assimp"] = scan / plainRead;
  const double each = ours / n / quads;
  if (perQuad.empty()) perQuad[side] = each;
  state.counters["per_quad_vs_smallest"] = each / perQuad.begin()->second;
}
BENCHMARK(BM_ObjImport)->Arg(250)->Arg(500)->Arg(1000)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
