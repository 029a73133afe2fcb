/*
 * Turns the channels of a surface into C array definitions, collected as lines in memory and
 * written to disk in one go at the end. WriteMeshAsSource finds the mesh behind the node and
 * passes the channels it has to WriteChannelAsSource, which appends a vertex block and an index
 * block. The channel name ends up in macros and array names, so it must be a valid part of a C
 * identifier.
 */
#include "application/exchange/MeshSource.h"

#include "application/exchange/TextLines.h"
#include "library/geometry/CustomDataSurfacePoly.h"
#include "library/geometry/NodeSurface.h"

namespace QEL {

namespace {

// Changes ASCII letters only; other characters pass through as they are.
String Upper(const String& text) {
  String upper;
  for (std::int32_t i = 0; i < text.GetLength(); ++i) {
    const char16_t c = text[i];
    upper.AppendChar(c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c);
  }
  return upper;
}

String Number(double value) { return String::FromDouble(value, 0, 6); }
String Integer(std::int32_t value) { return String::FromInt(value, 0, false); }

}  // namespace

// The macros count rows, not numbers: Position with 8 vertices defines POSITION_VERTICES as 8, and
// g_PositionVertices gets 24 elements.
void WriteChannelAsSource(TextLines& lines, const SurfaceChannel& channel, const String& name) {
  const String upper = Upper(name);
  lines.Add(String(u"// --- ") + name + String(u" Vertices"));
  lines.Add(String(u"#define ") + upper + String(u"_VERTICES ") + Integer(channel.values.GetCount()));
  lines.Add(String(u"const Float64 g_") + name + String(u"Vertices[") + upper + String(u"_VERTICES * 3] = "));
  lines.Add(u"{");
  for (std::int32_t i = 0; i < channel.values.GetCount(); ++i) {
    const Vector& v = channel.values[i];
    lines.Add(Number(v.x) + String(u", ") + Number(v.y) + String(u", ") + Number(v.z) + String(u","));
  }
  lines.Add(u"};");
  lines.Add(String());
  lines.Add(String(u"// --- ") + name + String(u" Indices"));
  lines.Add(String(u"#define ") + upper + String(u"_INDICES ") + Integer(channel.corners.GetCount()));
  lines.Add(String(u"const Float64 g_") + name + String(u"Indices[") + upper + String(u"_INDICES * 4] = "));
  lines.Add(u"{");
  for (std::int32_t f = 0; f < channel.corners.GetCount(); ++f) {
    const CornerQuad& q = channel.corners[f];
    lines.Add(Integer(q[0]) + String(u", ") + Integer(q[1]) + String(u", ") + Integer(q[2]) + String(u", ") +
              Integer(q[3]) + String(u","));
  }
  lines.Add(u"};");
  lines.Add(String());
}

bool WriteMeshAsSource(const String& path, BaseClass* surface) {
  // A dynamic_cast of null gives null, so a null surface also ends in the false return below.
  auto* node = dynamic_cast<NodeSurface*>(surface);
  const auto* mesh = node ? dynamic_cast<const CustomDataSurfacePoly*>(node->GetSurface()) : nullptr;
  if (!mesh || path.IsEmpty()) return false;
  TextLines lines;
  const struct {
    std::int32_t slot;
    const char16_t* name;
  } channels[] = {{CustomDataSurfacePoly::SlotPositions, u"Position"},
                  {CustomDataSurfacePoly::SlotNormals, u"Normal"},
                  {CustomDataSurfacePoly::SlotMapping0, u"UVW"}};
  for (const auto& c : channels) {
    // A channel the mesh lacks is left out together with its macros, so code using the output
    // cannot count on all three.
    if (const SurfaceChannel* channel = mesh->GetChannel(c.slot)) WriteChannelAsSource(lines, *channel, c.name);
  }
  return lines.WriteFile(path);
}

}  // namespace QEL
