// The OBJ export of a 1,000 x 1,000 grid of quads (1M faces, with texture coordinates and the
// normals the import computes), in the same run as a plain writer of the same lines: the
// same numbers, each formatted by std::to_chars into one large buffer, written by one fwrite.
// - export: ExportOBJ::ExportFile with its defaults, file written and closed
//   (export_vs_plain, target within 1.5);
// - the sizes of both files, which differ only where rounding and truncation give other
//   digits (bytes_vs_plain, about 1).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "application/DocumentScene.h"
#include "application/exchange/ExportOBJ.h"
#include "fuzz/SceneKinds.h"
#include "library/core/Matrix.h"
#include "library/data/ClassLibrary.h"
#include "library/data/DataContainer.h"
#include "library/geometry/CustomDataSurfacePoly.h"
#include "library/geometry/NodeSurfacePolyEdit.h"
#include "library/nodes/Node.h"

namespace {

using namespace QEL;

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// A gently rolling grid of side x side quads, with a texture coordinate per position and the
// normals the import computes.
CustomDataSurfacePoly* Grid(std::int32_t side) {
  auto* mesh = new CustomDataSurfacePoly;
  // One more position than quads along each side: 1,000 quads need 1,001 positions, which makes
  // 1,002,001 positions for 1,000,000 faces.
  const std::int32_t n = side + 1;
  const std::int32_t points = n * n, faces = side * side;
  // A channel holds one value per point and one set of corner indices per face, so the two counts
  // size different arrays.
  SurfaceChannel* positions = mesh->CreateChannel(CustomDataSurfacePoly::SlotPositions, points, faces);
  SurfaceChannel* mapping = mesh->CreateChannel(CustomDataSurfacePoly::SlotMapping0, points, faces);
  mesh->GetVertices().Resize(points);
  mesh->GetFaces().Resize(faces);
  for (std::int32_t j = 0; j < n; ++j) {
    for (std::int32_t i = 0; i < n; ++i) {
      const double x = i * 0.01, z = j * 0.01;
      positions->values[j * n + i] = Vector{x, 0.05 * std::sin(x * 3.0) * std::cos(z * 2.0), z, 1.0};
      // Dividing by side, not by n, makes the last row and column reach exactly 1.
      mapping->values[j * n + i] = Vector{static_cast<double>(i) / side, static_cast<double>(j) / side, 0.0, 0.0};
    }
  }
  for (std::int32_t j = 0; j < side; ++j) {
    for (std::int32_t i = 0; i < side; ++i) {
      const std::int32_t a = j * n + i;
      // Corners run around the quad: along the row, to the next row, and back. With side 2, n is
      // 3, and the quad at i = 1, j = 1 has corners 4, 5, 8, 7.
      const CornerQuad quad{{a, a + 1, a + n + 1, a + n}};
      positions->corners[j * side + i] = quad;
      mapping->corners[j * side + i] = quad;
    }
  }
  // Edges come first, then their links to faces; the hard edges and normals are worked out on top
  // of them, with the same angle for both.
  mesh->BuildEdges();
  mesh->LinkEdgesToFaces();
  mesh->FlagHardEdges(60.0);
  mesh->ComputeNormals(60.0);
  return mesh;
}

// The same lines as the export writes, with the same numbers: positions and normals scaled by
// 100 and z mirrored, texture coordinates with v flipped, corners in order.
void AppendNumber(std::string& out, double value, int decimals) {
  char text[64];
  // std::to_chars writes no terminating zero, so the end pointer it returns marks how much to
  // append.
  const auto end = std::to_chars(text, text + sizeof(text), value, std::chars_format::fixed, decimals).ptr;
  out.append(text, end);
}
void AppendInteger(std::string& out, std::int64_t value) {
  // Enough for any 64-bit value, which takes at most 20 characters with its sign.
  char text[24];
  const auto end = std::to_chars(text, text + sizeof(text), value).ptr;
  out.append(text, end);
}

// Builds the whole text in memory, writes it at once and returns its size in bytes, or -1 if the
// file cannot be opened.
std::int64_t PlainWrite(const CustomDataSurfacePoly& mesh, const std::string& path) {
  const SurfaceChannel* positions = mesh.GetChannel(CustomDataSurfacePoly::SlotPositions);
  const SurfaceChannel* normals = mesh.GetChannel(CustomDataSurfacePoly::SlotNormals);
  const SurfaceChannel* mapping = mesh.GetChannel(CustomDataSurfacePoly::SlotMapping0);
  std::string out;
  // An estimate per line, not a limit: the string still grows by itself where lines run longer.
  out.reserve(static_cast<std::size_t>(positions->values.GetCount()) * 48 +
              static_cast<std::size_t>(normals->values.GetCount()) * 40 +
              static_cast<std::size_t>(mapping->values.GetCount()) * 32 +
              static_cast<std::size_t>(positions->corners.GetCount()) * 64 + 4096);
  out += "# Exported using Vantor\r\n\r\ng Grid\r\n\r\n# Geometry vertices count ";
  AppendInteger(out, positions->values.GetCount());
  out += "\r\n";
  for (std::int32_t i = 0; i < positions->values.GetCount(); ++i) {
    const Vector& p = positions->values[i];
    out += "v ";
    AppendNumber(out, p.x * 100.0, 9);
    out += ' ';
    AppendNumber(out, p.y * 100.0, 9);
    out += ' ';
    // The sign change turns a z of 0 into negative zero, which prints as "-0.000000000", one byte
    // longer than plain zero.
    AppendNumber(out, -p.z * 100.0, 9);
    out += "\r\n";
  }
  out += "\r\n# Normal vertices count ";
  AppendInteger(out, normals->values.GetCount());
  out += "\r\n";
  for (std::int32_t i = 0; i < normals->values.GetCount(); ++i) {
    const Vector& m = normals->values[i];
    out += "vn ";
    // Normals go out unscaled; only their z changes sign.
    AppendNumber(out, m.x, 9);
    out += ' ';
    AppendNumber(out, m.y, 9);
    out += ' ';
    AppendNumber(out, -m.z, 9);
    out += "\r\n";
  }
  out += "\r\n# UVW vertices count ";
  AppendInteger(out, mapping->values.GetCount());
  out += "\r\n";
  for (std::int32_t i = 0; i < mapping->values.GetCount(); ++i) {
    const Vector& t = mapping->values[i];
    out += "vt ";
    AppendNumber(out, t.x, 6);
    out += ' ';
    // A v of 0.25 is written as 0.75. Texture coordinates take six decimals where positions and
    // normals take nine, which matters for the byte comparison.
    AppendNumber(out, 1.0 - t.y, 6);
    out += ' ';
    AppendNumber(out, t.z, 6);
    out += "\r\n";
  }
  out += "s 1\r\n";
  for (std::int32_t f = 0; f < positions->corners.GetCount(); ++f) {
    const CornerQuad& q = positions->corners[f];
    out += "f ";
    for (std::int32_t k = 0; k < q.CornerCount(); ++k) {
      // OBJ counts from 1 and lists position, texture coordinate and normal in that order. The
      // first quad of a 1,000 grid has positions 0, 1, 1002, 1001, written as 1, 2, 1003, 1002.
      AppendInteger(out, q[k] + 1);
      out += '/';
      AppendInteger(out, mapping->corners[f][k] + 1);
      out += '/';
      AppendInteger(out, normals->corners[f][k] + 1);
      out += ' ';
    }
    out += "\r\n";
  }
  out += "\r\n# End\r\n";
  // Binary mode keeps the line ends exactly as built, so the returned size matches the bytes
  // handed to the file.
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return -1;
  std::fwrite(out.data(), 1, out.size(), file);
  std::fclose(file);
  return static_cast<std::int64_t>(out.size());
}

void BM_ObjExport(benchmark::State& state) {
  fuzz::SceneProgram& program = fuzz::StartSceneProgram();
  DocumentScene document(DocumentScene::kUser);
  program.currentDocument = &document;
  BaseClass* root = fuzz::AddSceneRoot(document);
  NodeSurfacePolyEdit* node = NodeSurfacePolyEdit::Create(&document);
  // The pointer is kept after the node receives the mesh, because PlainWrite reads the same mesh
  // directly.
  CustomDataSurfacePoly* mesh = Grid(static_cast<std::int32_t>(state.range(0)));
  node->SetGeometry(mesh);
  node->SetName(u"Grid");
  document.GetClassLibrary()->AddObject(node, nullptr);
  Node::AddChild(Node::FromObject(root), node, nullptr);
  // The node was just added and linked, so the order is marked stale and the scene is brought up
  // to date before the first export.
  document.GetClassLibrary()->SetOrderDirty();
  document.GetClassLibrary()->Update();

  const std::string folder = std::filesystem::temp_directory_path().string();
  // The process id keeps runs at the same time from writing to each other's files.
  const std::string ours = folder + "/vantor-bench-export-" + std::to_string(getpid()) + ".obj";
  const std::string plain = folder + "/vantor-bench-plain-" + std::to_string(getpid()) + ".obj";
  double exportSeconds = 0.0, plainSeconds = 0.0;
  std::int64_t plainBytes = 0;
  for (auto _ : state) {
    ExportOBJ exporter;
    const auto start = std::chrono::steady_clock::now();
    const bool written = exporter.ExportFile(String::FromUtf8(ours.c_str()), &document);
    const double seconds = Seconds(start);
    if (!written) state.SkipWithError("the export failed");
    exportSeconds += seconds;
    // Only the export counts as the iteration's time; the plain writer is timed apart and reaches
    // the counters alone.
    state.SetIterationTime(seconds);
    const auto plainStart = std::chrono::steady_clock::now();
    plainBytes = PlainWrite(*mesh, plain);
    plainSeconds += Seconds(plainStart);
  }
  const double n = static_cast<double>(state.iterations());
  // With an error code, the size query and the removals below report failure through it instead of
  // throwing.
  std::error_code ignored;
  // Both files are rewritten in each iteration, so the sizes compared are those of the last one,
  // read before the files are removed.
  const auto ourBytes = static_cast<double>(std::filesystem::file_size(ours, ignored));
  state.counters["export_s"] = exportSeconds / n;
  state.counters["plain_s"] = plainSeconds / n;
  state.counters["export_vs_plain"] = exportSeconds / plainSeconds;
  state.counters["bytes_vs_plain"] = ourBytes / static_cast<double>(plainBytes);
  state.counters["file_mb"] = ourBytes / 1e6;
  std::filesystem::remove(ours, ignored);
  std::filesystem::remove(plain, ignored);
  // The document is local to this function, so the program must let go of it before it is
  // destroyed on return.
  program.currentDocument = nullptr;
}
BENCHMARK(BM_ObjExport)->Arg(1000)->Iterations(3)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
