#include "application/exchange/ExportOBJ.h"

#include <cmath>
#include <new>

#include "application/DocumentScene.h"
#include "application/exchange/TextLines.h"
#include "library/core/Matrix.h"
#include "library/core/ProgramServices.h"
#include "library/data/ClassLibrary.h"
#include "library/geometry/CustomDataSurfacePoly.h"
#include "library/geometry/NodeSurface.h"
#include "library/nodes/Node.h"

namespace QEL {

namespace {

constexpr std::int32_t kSurfaceClass = 0x1510;
constexpr std::int32_t kSurfaceMask = 0xFF00;
constexpr const char16_t* kApplicationName = u"Vantor";

String Number(double value, std::int32_t decimals) { return String::FromDouble(value, 0, decimals); }
String Integer(std::int64_t value) {
  return String::FromUtf8(std::to_string(value).c_str());
}

// The matrix of normals: the inverse transpose of the 3 x 3 part, right also under
// non-uniform scale and shear; the 3 x 3 part itself when it has no inverse.
Matrix NormalMatrix(const Matrix& M) {
  Matrix linear = M;
  for (std::int32_t i = 0; i < 3; ++i) {
    linear.m[i][3] = 0.0;
    linear.m[3][i] = 0.0;
  }
  linear.m[3][3] = 1.0;
  Matrix inverse = linear;
  if (!inverse.InvertAffine()) return linear;
  Matrix transposed = Matrix::Identity();
  for (std::int32_t r = 0; r < 3; ++r)
    for (std::int32_t c = 0; c < 3; ++c) transposed.m[r][c] = inverse.m[c][r];
  return transposed;
}

}  // namespace

ExportOBJ::~ExportOBJ() {
  log.Clear();
  delete[] buffer;
}

void ExportOBJ::AddLog(const String& line) {
  if (auto* copy = new (std::nothrow) String(line)) {
    if (!log.Add(copy)) delete copy;
  }
}

String ExportOBJ::GetLog(std::int32_t index) const {
  return index >= 0 && index < log.GetCount() ? *log[index] : String();
}

bool ExportOBJ::ExportFile(const String& path) { return ExportFile(path, Services().GetCurrentDocument()); }

bool ExportOBJ::ExportFile(const String& path, Document* document) {
  AddLog(u"Exporting objects... ");
  if (path.IsEmpty()) return false;
  TextLines lines;
  lines.Add(String(u"# Exported using ") + String(kApplicationName));
  lines.Add(String());
  Bases bases;
  ClassLibrary* library = document ? document->GetClassLibrary() : nullptr;
  if (library && scope == 0) {
    for (std::int32_t i = 0; i < library->GetObjectCount(); ++i) {
      BaseClass* object = library->GetObject(i);
      Node* node = (object->GetClassId() & kSurfaceMask) == (kSurfaceClass & kSurfaceMask) ? Node::FromObject(object)
                                                                                           : nullptr;
      if (node) WriteSurface(lines, *node, bases);
    }
  } else if (auto* scene = dynamic_cast<DocumentScene*>(document)) {
    const std::int32_t count = scene->CountSelectedOfClass(kSurfaceClass, kSurfaceMask);
    for (std::int32_t i = 0; i < count; ++i) {
      if (Node* node = Node::FromObject(scene->GetSelectedObjectOfClass(kSurfaceClass, kSurfaceMask, i)))
        WriteSurface(lines, *node, bases);
    }
  }
  lines.Add(u"# End");
  if (!lines.WriteFile(path)) {
    AddLog(String(u"ERROR: The file could not be written: ") + path);
    return false;
  }
  return true;
}

void ExportOBJ::WriteSurface(TextLines& lines, Node& node, Bases& bases) {
  auto* surface = dynamic_cast<NodeSurface*>(&node);
  if (!surface) return;
  CustomDataSurface* geometry = evaluatedGeometry ? surface->GetSurface() : surface->GetBaseGeometry();
  const auto* mesh = dynamic_cast<const CustomDataSurfacePoly*>(geometry);
  const SurfaceChannel* positions = mesh ? mesh->GetChannel(CustomDataSurfacePoly::SlotPositions) : nullptr;
  if (!positions) return;
  Matrix S = Matrix::Identity();
  S.m[0][0] = S.m[1][1] = S.m[2][2] = 100.0 * scale;
  Matrix M;
  MultiplyMatrix(M, S, worldTransform ? node.GetWorldMatrix() : Matrix::Identity());
  const Matrix N = NormalMatrix(M);
  const SurfaceChannel* normalChannel = normals ? mesh->GetChannel(CustomDataSurfacePoly::SlotNormals) : nullptr;
  const SurfaceChannel* textureChannel =
      textureCoordinates ? mesh->GetChannel(CustomDataSurfacePoly::SlotMapping0) : nullptr;

  const String name = String::MakeIdentifier(node.GetName(), false);
  lines.Add(String(u"g ") + name);
  lines.Add(String());
  lines.Add(String(u"# Geometry vertices count ") + Integer(positions->values.GetCount()));
  for (std::int32_t i = 0; i < positions->values.GetCount(); ++i) {
    Vector p;
    Matrix::TransformVector(p, M, positions->values[i]);
    lines.Add(String(u"v ") + Number(p.x, 9) + String(u" ") + Number(p.y, 9) + String(u" ") + Number(-p.z, 9));
  }
  if (normalChannel) {
    lines.Add(String());
    lines.Add(String(u"# Normal vertices count ") + Integer(normalChannel->values.GetCount()));
    for (std::int32_t i = 0; i < normalChannel->values.GetCount(); ++i) {
      const Vector& n = normalChannel->values[i];
      Vector m;
      Matrix::TransformVector(m, N, Vector{n.x, n.y, n.z, 0.0});
      const double length = std::sqrt(m.x * m.x + m.y * m.y + m.z * m.z);
      if (length > 0.0) {
        m.x /= length;
        m.y /= length;
        m.z /= length;
      } else {
        m = Vector{0.0, 0.0, 0.0, 0.0};
      }
      lines.Add(String(u"vn ") + Number(m.x, 9) + String(u" ") + Number(m.y, 9) + String(u" ") + Number(-m.z, 9));
    }
  }
  if (textureChannel) {
    lines.Add(String());
    lines.Add(String(u"# UVW vertices count ") + Integer(textureChannel->values.GetCount()));
    for (std::int32_t i = 0; i < textureChannel->values.GetCount(); ++i) {
      const Vector& t = textureChannel->values[i];
      lines.Add(String(u"vt ") + Number(t.x, 6) + String(u" ") + Number(1.0 - t.y, 6) + String(u" ") +
                Number(t.z, 6));
    }
  }
  lines.Add(u"s 1");
  const std::int32_t faceCount = positions->corners.GetCount();
  for (std::int32_t f = 0; f < faceCount; ++f) {
    const CornerQuad& quad = positions->corners[f];
    const std::int32_t corners = quad.CornerCount();
    String line(u"f ");
    // The mesh's corner order, as the import keeps it: with z mirrored the faces keep facing outward.
    for (std::int32_t k = 0; k < corners; ++k) {
      String corner = Integer(quad[k] + bases.positions);
      const bool t = textureChannel && f < textureChannel->corners.GetCount();
      const bool n = normalChannel && f < normalChannel->corners.GetCount();
      if (t) corner = corner + String(u"/") + Integer(textureChannel->corners[f][k] + bases.textures);
      if (n) corner = corner + (t ? String(u"/") : String(u"//")) + Integer(normalChannel->corners[f][k] + bases.normals);
      line = line + corner + String(u" ");
    }
    lines.Add(line);
  }
  lines.Add(String());
  bases.positions += positions->values.GetCount();
  if (normalChannel) bases.normals += normalChannel->values.GetCount();
  if (textureChannel) bases.textures += textureChannel->values.GetCount();
  AddLog(String(u"Exported \"") + name + String(u"\" (") + Integer(faceCount) + String(u" polys)"));
}

}  // namespace QEL
