#pragma once
// The Wavefront OBJ importer of the OBJ import window: the file read once and parsed twice, a
// scan that only counts and measures, then an import that reads the MTL libraries and makes
// one editable surface per group, one universal material per MTL material and one bitmap
// texture per image file in the current document, without an undo step.
#include <cstdint>

#include "application/exchange/TextBuffer.h"
#include "library/core/Array.h"
#include "library/core/BoundingBox.h"
#include "library/core/String.h"
#include "library/core/Vector.h"

namespace QEL {

class BaseClass;
class CustomDataSurfacePoly;
class Document;
class Node;

// 0-based after resolution, -1 for none.
struct ObjCorner {
  std::int32_t position = -1;
  std::int32_t texture = -1;
  std::int32_t normal = -1;
};

struct ObjFace {
  Array<ObjCorner> corners;
  std::int32_t smoothingGroup = 0;
  std::int32_t materialId = -1;

  bool AddCorner(const ObjCorner& corner) { return corners.Add(corner); }
};

class ImportOBJ {
 public:
  ImportOBJ();
  ImportOBJ(const ImportOBJ&) = delete;
  ImportOBJ& operator=(const ImportOBJ&) = delete;
  ~ImportOBJ();

  // The options as a new importer has them.
  void ResetOptions();
  void ResetStatistics();

  void AddLog(const String& line);
  String GetLog(std::int32_t index) const;
  std::int32_t GetLogCount() const { return log.GetCount(); }
  void ClearLog() { log.Clear(); }

  void SetPath(const String& value) { path = value; }
  const String& GetPath() const { return path; }
  // The OBJ file into the text both passes read.
  bool ReadFile();
  TextBuffer& GetText() { return objText; }

  // The scan (create false) or the import pass over the text, into the document; true.
  bool Parse(bool create, Document* document);
  // Logs "Importing objects... " and runs the import pass into the current document.
  bool ImportFile();

  // Options.
  bool createGroup = true;
  bool readMaterials = true;
  bool weldVertices = true;
  bool center = false;
  bool swapYZ = false;
  bool flipFaces = false;
  double scale = 1.0;

  // Statistics of the scan.
  BoundingBox bounds;
  std::int32_t surfaceCount = 0;
  std::int32_t faceCount = 0;
  std::int32_t vertexCount = 0;

 private:
  struct Pass;
  bool ReadMtlFile(const String& mtlPath, Document* document);
  // A new mesh of the collected faces, or null when none of them makes a face.
  CustomDataSurfacePoly* BuildMesh(bool& multipleMaterials);
  void CreateSurface(Document* document, Node* parent, CustomDataSurfacePoly* mesh, const String& name,
                     std::int32_t materialId);
  ObjFace* ReadFace(std::int32_t& position);
  void EndSurface(Pass& pass);
  void ClearFaces();
  // A value that is not a finite number reads as the fallback and is counted for the log.
  double Finite(double value, double fallback = 0.0);
  double ReadFinite(std::int32_t& position);
  void LogNonFinite();

  ArrayPtr<String> log;
  String path;
  TextBuffer objText;
  TextBuffer mtlText;
  Array<Vector> positions;
  Array<Vector> textureCoordinates;
  Array<Vector> normals;
  ArrayPtr<ObjFace> faces;
  std::int32_t nonFiniteCount = 0;
};

// The document's material of exactly that name: the last one in the object array; -1 when
// there is none.
std::int32_t FindMaterialByName(Document* document, const String& name);

}  // namespace QEL
