#pragma once
// A developer aid: the geometry of one surface as C source text, a vertex and an index array
// with their size macros per channel (positions, normals, texture coordinates).
#include "library/core/String.h"

namespace QEL {

class BaseClass;
struct SurfaceChannel;
class TextLines;

// False when the node has no evaluated mesh, the path is empty or the file cannot be written.
bool WriteMeshAsSource(const String& path, BaseClass* surface);
void WriteChannelAsSource(TextLines& lines, const SurfaceChannel& channel, const String& name);

}  // namespace QEL
