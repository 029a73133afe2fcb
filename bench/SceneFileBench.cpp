// Saving and opening a scene of 100,000 group nodes through the file commands against
// plain zlib on the same payload bytes, measured in the same run:
//   save_over_compress2     SaveDocument against compress2 at the default level;
//   pack_over_compress2     WritePackedFile of the payload alone against compress2;
//   load_over_uncompress    OpenDocument against uncompress;
//   unpack_over_uncompress  ReadPackedFile alone against uncompress.
// The load is split into inflate (ReadPackedFile), parsing (the records read into
// containers only) and object creation (the document read less the parsing). Rates are
// payload megabytes per second.
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "GroupTree.h"
#include "application/DocumentCommands.h"
#include "application/DocumentScene.h"
#include "application/Library.h"
#include "library/core/File.h"
#include "library/core/MemoryStream.h"
#include "library/data/ClassLibrary.h"
#include "library/data/DataContainer.h"
#include "library/nodes/Node.h"
#include "platform/win32/ui/VirtualScreen.h"

namespace {

using QEL::DocumentScene;
using QEL::Node;
using QEL::String;

constexpr std::int64_t kNodes = 100000;

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// A core object started headless with its settings in a folder of its own.
struct Program {
  Program() : folder(std::filesystem::temp_directory_path() / ("vantor-scene-bench-" + std::to_string(getpid()))) {
    std::filesystem::create_directories(folder);
    setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    VirtualScreen::Reset();
    library.Startup(nullptr);
  }
  ~Program() {
    for (auto* node = library.documents.GetHead(); node; node = node->next) {
      static_cast<DocumentScene*>(node->item)->SetModified(false);
    }
    library.Shutdown();
    std::filesystem::remove_all(folder);
  }
  String Path(const char* name) const { return String::FromUtf8((folder / name).c_str()); }

  std::filesystem::path folder;
  QEL::Library library;
};

DocumentScene* BuildScene(std::int64_t nodes) {
  auto* document = static_cast<DocumentScene*>(QEL::NewDocument(true));
  bench::AddGroupTree(*document, Node::FromObject(document->GetRootNode()), nodes);
  return document;
}

// The records of the payload read into containers alone, without making their objects.
bool ParseRecords(QEL::MemoryStream& stream) {
  std::int32_t nextId = 0;
  std::int32_t count = 0;
  if (!stream.ReadInt32(nextId) || !stream.ReadInt32(count)) return false;
  for (std::int32_t i = 0; i < count; ++i) {
    std::int32_t classId = 0;
    QEL::DataContainer record(String(), 0);
    if (!stream.ReadInt32(classId) || !record.Read(stream)) return false;
  }
  QEL::DataContainer attributes(String(), 0);
  return attributes.Read(stream);
}

void BM_SceneFile(benchmark::State& state) {
  static Program program;
  DocumentScene* scene = BuildScene(kNodes);
  const String saved = program.Path("scene.vnt");
  const String opened = program.Path("opened.vnt");
  const String packed = program.Path("packed.vnt");
  scene->GetAttributes()->SetString(DocumentScene::kFilePathId, saved);

  QEL::MemoryStream payload;
  bool ok = scene->Write(payload);
  const uLong payloadSize = static_cast<uLong>(payload.GetSize());
  std::vector<Bytef> compressed(compressBound(payloadSize));
  std::vector<Bytef> inflated(payloadSize);

  double save = 0, compress = 0, pack = 0, load = 0, uncompressTime = 0, unpack = 0, parse = 0, read = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    ok = QEL::SaveDocument(scene, false) && ok;
    save += Seconds(start);

    uLongf compressedSize = static_cast<uLongf>(compressed.size());
    start = std::chrono::steady_clock::now();
    ok = compress2(compressed.data(), &compressedSize, payload.GetData(), payloadSize, Z_DEFAULT_COMPRESSION) == Z_OK && ok;
    compress += Seconds(start);

    start = std::chrono::steady_clock::now();
    ok = QEL::WritePackedFile(packed, &payload, QEL::kSceneMagic) && ok;
    pack += Seconds(start);

    uLongf inflatedSize = payloadSize;
    start = std::chrono::steady_clock::now();
    ok = uncompress(inflated.data(), &inflatedSize, compressed.data(), compressedSize) == Z_OK && ok;
    uncompressTime += Seconds(start);

    // Changed, so that the open does not replace it as an untouched new document.
    scene->SetModified(true);
    std::filesystem::copy_file(saved.ToUtf8(), opened.ToUtf8(), std::filesystem::copy_options::overwrite_existing);
    start = std::chrono::steady_clock::now();
    ok = QEL::OpenDocument(opened) && ok;
    load += Seconds(start);
    QEL::Document* reopened = program.library.currentDocument;
    ok = reopened && reopened != scene && reopened->GetClassLibrary()->GetObjectCount() == scene->GetClassLibrary()->GetObjectCount() && ok;
    QEL::CloseDocument(reopened, false);
    program.library.SetCurrentDocument(scene);

    start = std::chrono::steady_clock::now();
    QEL::MemoryStream* unpacked = QEL::ReadPackedFile(saved, QEL::kSceneMagic);
    unpack += Seconds(start);
    ok = unpacked != nullptr && ok;
    if (!unpacked) continue;
    start = std::chrono::steady_clock::now();
    ok = ParseRecords(*unpacked) && ok;
    parse += Seconds(start);
    unpacked->SetPosition(0);
    DocumentScene target(DocumentScene::kUser);
    start = std::chrono::steady_clock::now();
    ok = target.Read(*unpacked) && ok;
    read += Seconds(start);
    unpacked->Destroy();
  }
  const double n = static_cast<double>(state.iterations());
  const double megabytes = static_cast<double>(payloadSize) / 1e6;
  state.counters["payload_MB"] = megabytes;
  state.counters["save_MBps"] = megabytes * n / save;
  state.counters["compress2_MBps"] = megabytes * n / compress;
  state.counters["load_MBps"] = megabytes * n / load;
  state.counters["uncompress_MBps"] = megabytes * n / uncompressTime;
  state.counters["save_over_compress2"] = save / compress;
  state.counters["pack_over_compress2"] = pack / compress;
  state.counters["load_over_uncompress"] = load / uncompressTime;
  state.counters["unpack_over_uncompress"] = unpack / uncompressTime;
  state.counters["inflate_ms"] = unpack / n * 1e3;
  state.counters["parse_ms"] = parse / n * 1e3;
  state.counters["create_ms"] = (read - parse) / n * 1e3;
  if (!ok) state.SkipWithError("a save or load failed or lost objects");
  scene->SetModified(false);
}

BENCHMARK(BM_SceneFile)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
