/*
 * Turns polygon surfaces into the text of an OBJ file. ExportFile picks the surfaces, from the
 * whole class library or from the selection, and passes each to WriteSurface, which formats it
 * into an ObjText and hands its bytes in blocks to the shared TextLines; the file itself is
 * written only at the end. The Bases object runs through all the calls, because face indices count
 * across the whole file and not per group. Progress and write errors go to the log, which the
 * exporter owns.
 */
#include "application/exchange/ExportOBJ.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <new>
#include <string>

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
// Comparing under this mask ignores the low byte, so class ids 0x1500 to 0x15FF all count as
// surfaces.
constexpr std::int32_t kSurfaceMask = 0xFF00;
constexpr const char16_t* kApplicationName = u"Vantor";

String Integer(std::int64_t value) {
  return String::FromUtf8(std::to_string(value).c_str());
}

// The matrix of normals: the inverse transpose of the 3 x 3 part, right also under
// non-uniform scale and shear; the 3 x 3 part itself when it has no inverse.
Matrix NormalMatrix(const Matrix& M) {
  // Translation and the rest of the last row and column are cleared, since a normal is a
  // direction. For a scale of (2, 1, 1) the result maps the normal (1, 1, 0) to (0.5, 1, 0), which
  // stays perpendicular to the stretched surface; the lengths are left to the caller to normalise.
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

// The text of a number as String::FromDouble writes it without minimum integer digits: NaN as
// 0, clamped to 1e9 in size, the decimals truncated. The decimals come from the value scaled
// by ten once per decimal; below 2^53 every digit of that step-by-step scaling and division
// is the digit of its integer part, so the integer is printed instead.
char* PutFixed(char* out, double value, std::int32_t decimals) {
  // NaN has to go first: it fails both comparisons of the clamp and could not be converted to an
  // integer.
  if (std::isnan(value)) value = 0;
  value = value < -1e9 ? -1e9 : (value > 1e9 ? 1e9 : value);
  const bool negative = value < 0;
  double scaled = negative ? -value : value;
  for (std::int32_t i = 0; i < decimals; ++i) scaled *= 10;
  // The digits are built from the last one backwards, so the text starts at the final position of
  // the pointer. With the clamp and 9 decimals the longest text is a sign, 10 digits, a point and
  // 9 decimals, 21 characters.
  char digits[48];
  char* at = digits + sizeof(digits);
  if (scaled < 9007199254740992.0) {
    auto whole = static_cast<std::uint64_t>(scaled);
    // This loop runs once per decimal whatever the value, which keeps leading zeros: 0.05 with 2
    // decimals scales to 5 and yields 5, then 0, then the point and a 0, read as 0.05.
    for (std::int32_t i = 0; i < decimals; ++i) {
      *--at = static_cast<char>('0' + whole % 10);
      whole /= 10;
    }
    *--at = '.';
    // Testing after the first digit gives values below 1 their 0 before the point.
    do {
      *--at = static_cast<char>('0' + whole % 10);
      whole /= 10;
    } while (whole > 0);
  } else {
    std::int32_t produced = 0;
    // Reached from 2^53 on, which with 9 decimals means values above about 9 million. The fraction
    // left by each division stays in the value, so it is truncated before a digit is taken.
    while (scaled >= 1 || produced < decimals) {
      *--at = static_cast<char>('0' + static_cast<int>(std::fmod(std::trunc(scaled), 10.0)));
      ++produced;
      if (produced == decimals) {
        *--at = '.';
        // Less than one further digit remains, so the loop may end here and the 0 before the point
        // must be added now.
        if (scaled < 10) *--at = '0';
      }
      scaled /= 10;
    }
  }
  if (negative) *--at = '-';
  const std::size_t length = static_cast<std::size_t>(digits + sizeof(digits) - at);
  // No terminating zero is written; the caller continues at the returned end and must provide the
  // room.
  std::memcpy(out, at, length);
  return out + length;
}

// The bytes of a surface's lines, handed to the file's lines in large blocks.
class ObjText {
 public:
  static constexpr std::size_t kBlock = std::size_t{1} << 20;
  // Flush is tested after a line is complete, so the block is exceeded by part of a line; the
  // extra 256 bytes absorb that without a reallocation.
  ObjText() { bytes.reserve(kBlock + 256); }

  void Append(char c) { bytes.push_back(c); }
  void Append(const char* text) { bytes.append(text); }
  void Append(const String& text) {
    // Only the low byte of each UTF-16 unit is kept, so characters from U+0100 on do not survive.
    for (std::int32_t i = 0; i < text.GetLength(); ++i) bytes.push_back(static_cast<char>(text[i] & 0xFF));
  }
  void LineEnd() { bytes.append("\r\n", 2); }
  void Integer(std::int64_t value) {
    char text[24];
    const auto end = std::to_chars(text, text + sizeof(text), value).ptr;
    bytes.append(text, end);
  }
  // A line of a keyword and three numbers.
  void Line(const char* keyword, double a, double b, double c, std::int32_t decimals) {
    // Three numbers of at most 21 characters at 9 decimals, plus the keyword, spaces and line end,
    // stay well below this size.
    char text[160];
    char* at = text;
    for (const char* k = keyword; *k; ++k) *at++ = *k;
    at = PutFixed(at, a, decimals);
    *at++ = ' ';
    at = PutFixed(at, b, decimals);
    *at++ = ' ';
    at = PutFixed(at, c, decimals);
    *at++ = '\r';
    *at++ = '\n';
    bytes.append(text, at);
  }
  // Hands the bytes over once a block is full (or now); false once the lines lost some.
  bool Flush(TextLines& lines, bool now = false) {
    if (!now && bytes.size() < kBlock) return true;
    const bool kept = lines.AddBytes(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    bytes.clear();
    return kept;
  }

 private:
  std::string bytes;
};

}  // namespace

ExportOBJ::~ExportOBJ() {
  log.Clear();
  delete[] buffer;
}

void ExportOBJ::AddLog(const String& line) {
  // The log takes ownership of the copy only when Add succeeds. When memory runs out the line is
  // dropped and the export goes on.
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
  // Scope 0 without a class library falls through to the selection branch. With a null document
  // neither branch finds a surface, and the file holds just its header and end line.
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

// Nodes without a polygon mesh or positions are skipped without a log line, and the index bases
// stay as they were.
void ExportOBJ::WriteSurface(TextLines& lines, Node& node, Bases& bases) {
  auto* surface = dynamic_cast<NodeSurface*>(&node);
  if (!surface) return;
  CustomDataSurface* geometry = evaluatedGeometry ? surface->GetSurface() : surface->GetBaseGeometry();
  const auto* mesh = dynamic_cast<const CustomDataSurfacePoly*>(geometry);
  const SurfaceChannel* positions = mesh ? mesh->GetChannel(CustomDataSurfacePoly::SlotPositions) : nullptr;
  if (!positions) return;
  Matrix S = Matrix::Identity();
  // Positions are written in hundredths of the document's unit: with a scale of 1, a coordinate of
  // 0.5 becomes 50.
  S.m[0][0] = S.m[1][1] = S.m[2][2] = 100.0 * scale;
  Matrix M;
  MultiplyMatrix(M, S, worldTransform ? node.GetWorldMatrix() : Matrix::Identity());
  const Matrix N = NormalMatrix(M);
  const SurfaceChannel* normalChannel = normals ? mesh->GetChannel(CustomDataSurfacePoly::SlotNormals) : nullptr;
  const SurfaceChannel* textureChannel =
      textureCoordinates ? mesh->GetChannel(CustomDataSurfacePoly::SlotMapping0) : nullptr;
  const std::int32_t positionCount = positions->values.GetCount();
  const std::int32_t normalCount = normalChannel ? normalChannel->values.GetCount() : 0;
  const std::int32_t textureCount = textureChannel ? textureChannel->values.GetCount() : 0;
  // The corner list of the positions decides the number of faces; the other channels are looked up
  // with the same face index.
  const std::int32_t faceCount = positions->corners.GetCount();

  // The surface's lines are formatted into one block of bytes, in batches of values.
  ObjText out;
  const String name = String::MakeIdentifier(node.GetName(), false);
  out.Append(String(u"g ") + name);
  out.LineEnd();
  out.LineEnd();
  out.Append("# Geometry vertices count ");
  out.Integer(positionCount);
  out.LineEnd();
  for (std::int32_t i = 0; i < positionCount; ++i) {
    Vector p;
    Matrix::TransformVector(p, M, positions->values[i]);
    // Negating z mirrors the surface into the other handedness. The normals below are negated in
    // the same way and must stay in step with this line.
    out.Line("v ", p.x, p.y, -p.z, 9);
    if (!out.Flush(lines)) return;
  }
  if (normalChannel) {
    out.LineEnd();
    out.Append("# Normal vertices count ");
    out.Integer(normalCount);
    out.LineEnd();
    for (std::int32_t i = 0; i < normalCount; ++i) {
      const Vector& n = normalChannel->values[i];
      Vector m;
      // A w of 0 marks a direction. Normalising afterwards removes the factor of 100 and the scale
      // that the matrix carries.
      Matrix::TransformVector(m, N, Vector{n.x, n.y, n.z, 0.0});
      const double length = std::sqrt(m.x * m.x + m.y * m.y + m.z * m.z);
      // A zero-length normal is written as zeros instead of being divided by zero; its line must
      // still appear, or later indices would shift.
      if (length > 0.0) {
        m.x /= length;
        m.y /= length;
        m.z /= length;
      } else {
        m = Vector{0.0, 0.0, 0.0, 0.0};
      }
      out.Line("vn ", m.x, m.y, -m.z, 9);
      if (!out.Flush(lines)) return;
    }
  }
  if (textureChannel) {
    out.LineEnd();
    out.Append("# UVW vertices count ");
    out.Integer(textureCount);
    out.LineEnd();
    for (std::int32_t i = 0; i < textureCount; ++i) {
      const Vector& t = textureChannel->values[i];
      // The vertical texture axis is flipped: 0.25 is written as 0.75.
      out.Line("vt ", t.x, 1.0 - t.y, t.z, 6);
      if (!out.Flush(lines)) return;
    }
  }
  out.Append("s 1");
  out.LineEnd();
  const bool withTextures = textureChannel != nullptr;
  const bool withNormals = normalChannel != nullptr;
  for (std::int32_t f = 0; f < faceCount; ++f) {
    const CornerQuad& quad = positions->corners[f];
    const std::int32_t corners = quad.CornerCount();
    // A channel can cover fewer faces than the positions. Faces past its end are written without
    // that index, so one group may mix forms such as 1/1/1, 1//1 and 1.
    const bool t = withTextures && f < textureChannel->corners.GetCount();
    const bool n = withNormals && f < normalChannel->corners.GetCount();
    out.Append("f ");
    // The mesh's corner order, as the import keeps it: with z mirrored the faces keep facing outward.
    for (std::int32_t k = 0; k < corners; ++k) {
      // Mesh indices start at 0 and the bases at 1. After a first surface of 8 positions the base
      // is 9, so corner 0 of the second surface is written as 9.
      out.Integer(quad[k] + bases.positions);
      if (t) {
        out.Append('/');
        out.Integer(textureChannel->corners[f][k] + bases.textures);
      }
      if (n) {
        out.Append(t ? "/" : "//");
        out.Integer(normalChannel->corners[f][k] + bases.normals);
      }
      out.Append(' ');
    }
    out.LineEnd();
    if (!out.Flush(lines)) return;
  }
  out.LineEnd();
  // The remainder must be handed over here, because the block is local and is lost on return.
  if (!out.Flush(lines, true)) return;
  // The bases move only after the faces have used them, and each by what was really written: a
  // surface without normals leaves the base of the normals alone.
  bases.positions += positionCount;
  if (normalChannel) bases.normals += normalCount;
  if (textureChannel) bases.textures += textureCount;
  AddLog(String(u"Exported \"") + name + String(u"\" (") + Integer(faceCount) + String(u" polys)"));
}

}  // namespace QEL
