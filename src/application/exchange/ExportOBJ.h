#pragma once
// The OBJ exporter of the OBJ export window: the document's polygon surfaces, or the selected
// ones, each as a group of positions, normals, texture coordinates and faces in one text
// file, without materials.
#include <cstdint>

#include "library/core/Array.h"
#include "library/core/String.h"

namespace QEL {

class Document;
class Node;
class TextLines;

class ExportOBJ {
 public:
  ExportOBJ() = default;
  ExportOBJ(const ExportOBJ&) = delete;
  ExportOBJ& operator=(const ExportOBJ&) = delete;
  virtual ~ExportOBJ();

  void AddLog(const String& line);
  String GetLog(std::int32_t index) const;
  std::int32_t GetLogCount() const { return log.GetCount(); }
  void ClearLog() { log.Clear(); }

  // Writes the surfaces of the current document; false, with "ERROR: " in the log when the
  // file could not be written, when the path is empty or nothing could be written.
  bool ExportFile(const String& path);
  bool ExportFile(const String& path, Document* document);

  // 0 every surface, any other value the selected ones.
  std::int32_t scope = 0;
  double scale = 1.0;
  bool worldTransform = true;
  bool evaluatedGeometry = true;
  bool normals = true;
  bool textureCoordinates = true;
  bool fifthOption = true;

 protected:
  // The running 1-based index bases of positions, normals and texture coordinates.
  struct Bases {
    std::int64_t positions = 1;
    std::int64_t normals = 1;
    std::int64_t textures = 1;
  };
  void WriteSurface(TextLines& lines, Node& node, Bases& bases);

  ArrayPtr<String> log;
  // Owned working memory of the FBX export.
  std::uint8_t* buffer = nullptr;
  std::int64_t bufferSize = 0;
};

}  // namespace QEL
