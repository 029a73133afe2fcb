/*
 * Imports Wavefront OBJ text, with its MTL materials, into a scene document. Parse walks the lines
 * either to count and log what is there or to create objects. Positions and texture coordinates
 * collect over the whole file, while faces collect only until the next group line or the end, when
 * EndSurface has BuildMesh and CreateSurface make one node of them. ReadFile must load the text
 * before Parse or ImportFile has anything to walk. Bounds and counts carry over from one pass to
 * the next until ResetStatistics.
 */
#include "application/exchange/ImportOBJ.h"

#include <cmath>
#include <new>
#include <vector>

#include "application/CommandHandler.h"
#include "application/DocumentScene.h"
#include "application/exchange/IndexMap.h"
#include "application/exchange/MtlMaterial.h"
#include "library/core/Messages.h"
#include "library/core/ProgramServices.h"
#include "library/data/ClassLibrary.h"
#include "library/data/DataContainer.h"
#include "library/data/DocumentInterface.h"
#include "library/data/Link.h"
#include "library/geometry/CustomDataSurfacePoly.h"
#include "library/geometry/NodeSurfacePolyEdit.h"
#include "library/nodes/Node.h"
#include "library/nodes/NodeGroup.h"
#include "library/nodes/modifiers/NodeShadingAssign.h"

namespace QEL {

namespace {

constexpr std::int32_t kMaterialFamily = 0x3000;
constexpr std::int32_t kFamilyMask = 0xF000;
constexpr double kWeldTolerance = 1e-7;
constexpr double kHardEdgeAngle = 60.0;

// Callback for the text reader, which passes back the importer it was given as owner.
void LogTo(void* owner, const String& line) { static_cast<ImportOBJ*>(owner)->AddLog(line); }

// A face index of the file as a 0-based index into the entries read so far: negative counts
// back from the last one, 0 or none is -1.
std::int32_t Resolve(std::int32_t index, bool present, std::int32_t count) {
  // With 10 entries read, 1 gives 0 and -1 gives 9. An index beyond the list is not caught here;
  // BuildMesh tests the range once the faces are collected.
  if (!present || index == 0) return -1;
  return index < 0 ? count + index : index - 1;
}

// The faces one OBJ face makes: itself for three or four corners, a fan beyond.
std::int32_t RecordsOf(const ObjFace& face) {
  // A hexagon makes 6 - 2 = 4 triangles. Fewer than three corners make none, and BuildMesh skips
  // such faces.
  const std::int32_t n = face.corners.GetCount();
  return n < 3 ? 0 : n <= 4 ? 1 : n - 2;
}

}  // namespace

// What one pass keeps while it walks the text.
struct ImportOBJ::Pass {
  bool create = false;
  Document* document = nullptr;
  Node* parent = nullptr;
  // Names the faces that come before the first group line.
  String groupName{u"Surface"};
  // Like the smoothing group, it stays in force across group lines until the file changes it; -1
  // means no material.
  std::int32_t materialId = -1;
  std::int32_t smoothingGroup = 0;
};

// The search does not stop at the first match, so among equal names the last one in the library
// wins. Gives -1 when there is no match, no document or no library.
std::int32_t FindMaterialByName(Document* document, const String& name) {
  ClassLibrary* library = document ? document->GetClassLibrary() : nullptr;
  if (!library) return -1;
  std::int32_t found = -1;
  for (std::int32_t i = 0; i < library->GetObjectCount(); ++i) {
    const BaseClass* object = library->GetObject(i);
    if ((object->GetClassId() & kFamilyMask) == kMaterialFamily && object->GetName() == name)
      found = object->GetObjectId();
  }
  return found;
}

ImportOBJ::ImportOBJ() { ResetStatistics(); }

ImportOBJ::~ImportOBJ() { ClearFaces(); }

void ImportOBJ::ResetOptions() {
  createGroup = true;
  readMaterials = true;
  weldVertices = true;
  center = false;
  swapYZ = false;
  flipFaces = false;
}

// Parse only adds to these figures, so call this before reading another file or the counts add up.
void ImportOBJ::ResetStatistics() {
  bounds = BoundingBox{};
  bounds.minimum = bounds.maximum = Vector{0.0, 0.0, 0.0, 1.0};
  surfaceCount = faceCount = vertexCount = 0;
}

void ImportOBJ::AddLog(const String& line) {
  if (auto* copy = new (std::nothrow) String(line)) {
    // The log holds pointers, so a line it does not accept must be freed here. When memory runs
    // out the line is simply lost.
    if (!log.Add(copy)) delete copy;
  }
}

String ImportOBJ::GetLog(std::int32_t index) const {
  return index >= 0 && index < log.GetCount() ? *log[index] : String();
}

bool ImportOBJ::ReadFile() { return objText.ReadFile(path, LogTo, this); }

void ImportOBJ::ClearFaces() { faces.DeleteAll(); }

bool ImportOBJ::ImportFile() {
  AddLog(u"Importing objects... ");
  return Parse(true, Services().GetCurrentDocument());
}

// Starts just after the letter f and reads corners written as p, p/t, p//n or p/t/n. The first
// thing that does not fit ends the face, which keeps the corners read so far. Null only when
// memory runs out; the caller owns the face.
ObjFace* ImportOBJ::ReadFace(std::int32_t& position) {
  auto* face = new (std::nothrow) ObjFace;
  if (!face) return nullptr;
  for (;;) {
    if (objText.At(position) != ' ' || objText.AtEnd(position)) break;
    ++position;
    std::int32_t p = 0, t = 0, n = 0;
    if (!objText.ReadInteger(position, p)) break;
    bool hasTexture = false, hasNormal = false;
    if (objText.At(position) == '/' && !objText.AtEnd(position)) {
      ++position;
      // In 1//3 a second slash follows at once, so no texture index is read and the corner is
      // marked as having none.
      if (objText.At(position) != '/') hasTexture = objText.ReadInteger(position, t);
      if (objText.At(position) == '/' && !objText.AtEnd(position)) {
        ++position;
        hasNormal = objText.ReadInteger(position, n);
      }
    }
    ObjCorner corner;
    // Resolved now, not later, because negative indices count back from the entries read up to
    // this line.
    corner.position = Resolve(p, true, positions.GetCount());
    corner.texture = Resolve(t, hasTexture, textureCoordinates.GetCount());
    corner.normal = Resolve(n, hasNormal, normals.GetCount());
    if (!face->AddCorner(corner)) break;
  }
  return face;
}

// Builds a compact mesh from the collected faces: it filters them, renumbers the entries they use,
// fills the channels and face records, then cleans up. The caller owns the result. Null when no
// face is usable, the records exceed 32 bits or memory runs out. The corners' normal indices are
// not used; normals are computed at the end.
CustomDataSurfacePoly* ImportOBJ::BuildMesh(bool& multipleMaterials) {
  multipleMaterials = false;
  const std::int32_t positionCount = positions.GetCount();
  const std::int32_t textureCount = textureCoordinates.GetCount();
  // A face naming an entry the file does not have is dropped rather than read outside the
  // lists.
  std::vector<const ObjFace*> kept;
  kept.reserve(static_cast<std::size_t>(faces.GetCount()));
  std::int32_t dropped = 0;
  std::int64_t records = 0;
  for (std::int32_t f = 0; f < faces.GetCount(); ++f) {
    const ObjFace& face = *faces[f];
    // Not counted among the dropped faces, which are only those with bad indices.
    if (RecordsOf(face) == 0) continue;
    bool inside = true;
    for (std::int32_t k = 0; k < face.corners.GetCount() && inside; ++k) {
      const ObjCorner& c = face.corners[k];
      // A negative texture index passes because it only means that the corner has none; a position
      // is required.
      inside = c.position >= 0 && c.position < positionCount && c.texture < textureCount;
    }
    if (!inside) {
      ++dropped;
      continue;
    }
    // Comparing with the first kept face is enough: if all equal it, they equal each other.
    if (!kept.empty() && face.materialId != kept.front()->materialId) multipleMaterials = true;
    kept.push_back(&face);
    records += RecordsOf(face);
  }
  if (dropped > 0) {
    AddLog(String(u"   - Dropped ") + String::FromInt(dropped, 0, false) +
           String(u" faces with indices outside the file's lists"));
  }
  if (kept.empty() || records > INT32_MAX) return nullptr;

  // The lists cover the whole file, but a surface uses only part of them. Entries are renumbered
  // in order of first use: positions 7, 3, 7, 9 become 0, 1, 0, 2, and usedPositions holds 7, 3, 9
  // for the way back.
  IndexMap positionMap, textureMap;
  std::vector<std::int32_t> usedPositions, usedTextures;
  for (const ObjFace* face : kept) {
    for (std::int32_t k = 0; k < face->corners.GetCount(); ++k) {
      const ObjCorner& c = face->corners[k];
      if (positionMap.Find(c.position) < 0) {
        positionMap.Insert(c.position, static_cast<std::int32_t>(usedPositions.size()));
        usedPositions.push_back(c.position);
      }
      if (c.texture >= 0 && textureMap.Find(c.texture) < 0) {
        textureMap.Insert(c.texture, static_cast<std::int32_t>(usedTextures.size()));
        usedTextures.push_back(c.texture);
      }
    }
  }

  auto* mesh = new (std::nothrow) CustomDataSurfacePoly;
  if (!mesh) return nullptr;
  const auto faceCount32 = static_cast<std::int32_t>(records);
  const auto vertexTotal = static_cast<std::int32_t>(usedPositions.size());
  SurfaceChannel* positionChannel = mesh->CreateChannel(CustomDataSurfacePoly::SlotPositions, vertexTotal, faceCount32);
  // Depends on the file having texture coordinates at all, not on this surface using them; a
  // surface without them loses the channel again below.
  SurfaceChannel* textureChannel =
      textureCount > 0 ? mesh->CreateChannel(CustomDataSurfacePoly::SlotMapping0,
                                             static_cast<std::int32_t>(usedTextures.size()), faceCount32)
                       : nullptr;
  if (!positionChannel || (textureCount > 0 && !textureChannel) || !mesh->GetVertices().Resize(vertexTotal) ||
      !mesh->GetFaces().Resize(faceCount32)) {
    delete mesh;
    return nullptr;
  }
  Vector middle{0.0, 0.0, 0.0, 0.0};
  // Uses the bounds gathered so far. A counting pass over the same text beforehand has already
  // covered all points, so every surface is moved by the same amount.
  if (center) {
    // Halved before the sum, which would overflow for values near the largest double.
    middle = Vector{bounds.minimum.x / 2.0 + bounds.maximum.x / 2.0, bounds.minimum.y / 2.0 + bounds.maximum.y / 2.0,
                    bounds.minimum.z / 2.0 + bounds.maximum.z / 2.0, 0.0};
  }
  for (std::int32_t i = 0; i < vertexTotal; ++i) {
    const Vector& p = positions[usedPositions[static_cast<std::size_t>(i)]];
    // A finite value can still overflow when centred and scaled.
    Vector q{Finite((p.x - middle.x) * scale), Finite((p.y - middle.y) * scale), Finite((p.z - middle.z) * scale),
             p.w};
    // Done after centring, because the bounds are in unswapped axes.
    if (swapYZ) q = Vector{q.x, q.z, q.y, q.w};
    positionChannel->values[i] = q;
  }
  for (std::size_t i = 0; textureChannel && i < usedTextures.size(); ++i)
    textureChannel->values[static_cast<std::int32_t>(i)] = textureCoordinates[usedTextures[i]];

  // The file's corner order faces outward once z is mirrored; swapping Y and Z mirrors once more.
  const bool reversed = swapYZ != flipFaces;
  // Set by a single corner without a texture coordinate.
  bool missingTexture = false;
  FaceArray& meshFaces = mesh->GetFaces();
  std::int32_t at = 0;
  const auto corner = [&](const ObjFace& face, std::int32_t k, std::int32_t& p, std::int32_t& t) {
    const ObjCorner& c = face.corners[k];
    p = positionMap.Find(c.position);
    t = c.texture >= 0 ? textureMap.Find(c.texture) : -1;
    if (t < 0) missingTexture = true;
  };
  for (const ObjFace* face : kept) {
    const std::int32_t n = face->corners.GetCount();
    // Must agree with RecordsOf, which sized the arrays, so that the running index ends exactly at
    // their length.
    const std::int32_t fans = n <= 4 ? 1 : n - 2;
    for (std::int32_t j = 0; j < fans; ++j) {
      std::int32_t order[4];
      std::int32_t count = 0;
      if (n <= 4) {
        for (std::int32_t k = 0; k < n; ++k) order[count++] = reversed ? n - 1 - k : k;
      } else {
        // All triangles share corner 0: five corners give 0 1 2, 0 2 3 and 0 3 4. Reversed, the
        // first is 2 1 0.
        const std::int32_t fan[3] = {0, j + 1, j + 2};
        for (std::int32_t k = 0; k < 3; ++k) order[count++] = reversed ? fan[2 - k] : fan[k];
      }
      CornerQuad positionQuad, textureQuad;
      for (std::int32_t k = 0; k < 4; ++k) {
        // A record has four corners, so a triangle repeats its last one: a, b, c, c.
        const std::int32_t from = order[k < count ? k : count - 1];
        corner(*face, from, positionQuad.c[k], textureQuad.c[k]);
      }
      positionChannel->corners[at] = positionQuad;
      if (textureChannel) textureChannel->corners[at] = textureQuad;
      MeshFace& record = meshFaces[at];
      record.shadingGroup = face->smoothingGroup;
      // With one material for all faces the records keep their defaults, and CreateSurface assigns
      // the material through a tag.
      if (multipleMaterials) record.frontMaterialId = record.backMaterialId = face->materialId;
      ++at;
    }
  }
  // A corner without a coordinate holds -1, which points at no value, so the whole channel goes
  // rather than part of it.
  if (textureChannel && missingTexture) mesh->DeleteChannel(CustomDataSurfacePoly::SlotMapping0);

  // Unused vertices and degenerate faces are flagged first and removed together by Compact.
  // Welding changes the vertex numbers, so edges are built only after it, and hard edges and
  // normals after those.
  mesh->ClearDeletedFlags();
  mesh->FlagUnusedVertices();
  mesh->FlagDegenerateFaces();
  mesh->PropagateDeleted();
  mesh->Compact();
  if (weldVertices) mesh->WeldVertices(kWeldTolerance, true);
  mesh->BuildEdges();
  mesh->LinkEdgesToFaces();
  mesh->FlagHardEdges(kHardEdgeAngle);
  mesh->ComputeNormals(kHardEdgeAngle);
  mesh->SetDirty(true);
  return mesh;
}

// Takes over the mesh: it goes to the new node, or is deleted when no node can be made. A material
// id of -1 makes no tag, which is also how a surface with several materials arrives.
void ImportOBJ::CreateSurface(Document* document, Node* parent, CustomDataSurfacePoly* mesh, const String& name,
                              std::int32_t materialId) {
  ClassLibrary* library = document ? document->GetClassLibrary() : nullptr;
  NodeSurfacePolyEdit* node = library ? NodeSurfacePolyEdit::Create(document) : nullptr;
  if (!node) {
    delete mesh;
    return;
  }
  // Counted after cleaning and welding, so the logged figures can differ from those in the file.
  const std::int32_t faces = mesh->GetFaces().GetCount();
  const SurfaceChannel* values = mesh->GetChannel(CustomDataSurfacePoly::SlotPositions);
  const std::int32_t vertices = values ? values->values.GetCount() : 0;
  node->SetGeometry(mesh);
  node->SetName(name);
  mesh->RebuildObjectIds();
  node->UpdateMaterialLinks();
  library->AddObject(node, nullptr);
  if (parent) Node::AddChild(parent, node, nullptr);
  if (materialId != -1) {
    if (NodeShadingAssign* tag = NodeShadingAssign::Create(document)) {
      library->AddObject(tag, nullptr);
      Node::AddTag(node, tag, nullptr);
      if (Link* link = tag->GetMaterialLink()) link->SetTarget(document, materialId);
    }
  }
  AddLog(String(u"   - Created Surface (") + name + String(u") Polys: ") + String::FromInt(faces, 0, false) +
         String(u" Vertices: ") + String::FromInt(vertices, 0, false));
}

// Without faces nothing happens, so empty groups make no surface and are not counted. A counting
// pass also comes through here, but only clears the faces and raises the count.
void ImportOBJ::EndSurface(Pass& pass) {
  if (faces.GetCount() == 0) return;
  if (pass.groupName.IsEmpty()) pass.groupName = String(u"OBJ surface");
  if (pass.create) {
    bool multiple = false;
    if (CustomDataSurfacePoly* mesh = BuildMesh(multiple)) {
      CreateSurface(pass.document, pass.parent, mesh, pass.groupName, multiple ? -1 : pass.materialId);
    }
  }
  ClearFaces();
  ++surfaceCount;
}

// Collects the settings of one material until the next newmtl line, then creates it. False only
// when the file cannot be read.
bool ImportOBJ::ReadMtlFile(const String& mtlPath, Document* document) {
  if (!mtlText.ReadFile(mtlPath, LogTo, this)) return false;
  const String folder = String::GetPathFolder(mtlPath);
  MtlMaterial record;
  const auto finish = [&] {
    // Settings before the first newmtl belong to no material and are left out.
    if (record.name.IsEmpty()) return;
    if (record.CreateMaterial(document, folder)) AddLog(String(u"   - Added Material: ") + record.name);
  };
  const TextBuffer& text = mtlText;
  std::int32_t position = 0;
  while (!text.AtEnd(position)) {
    const String keyword = text.ReadToken(position, false, true);
    if (text.At(position) == ' ' && !text.AtEnd(position)) {
      ++position;
      const auto is = [&](const char16_t* word) { return keyword == String(word); };
      if (is(u"newmtl")) {
        finish();
        record = MtlMaterial{};
        record.name = text.ReadToken(position, true, false);
      } else if (is(u"Ka") || is(u"Kd") || is(u"Ks")) {
        Color& c = is(u"Ka") ? record.ambient : is(u"Kd") ? record.diffuse : record.specular;
        // Separate declarations are evaluated in order, so the three reads take red, green and
        // blue as they stand in the file; function arguments would not promise that.
        const double r = Finite(text.ReadNumber(position), c.red), g = Finite(text.ReadNumber(position), c.green),
                     b = Finite(text.ReadNumber(position), c.blue);
        c = Color{r, g, b, 1.0};
      } else if (is(u"d")) {
        // d is opacity, so 0.25 becomes a transparency of 0.75. The fallback is the opacity now in
        // force, which leaves the transparency as it was.
        record.transparency = 1.0 - Finite(text.ReadNumber(position), 1.0 - record.transparency);
      } else if (is(u"Tr")) {
        record.transparency = Finite(text.ReadNumber(position), record.transparency);
      } else if (is(u"Ns")) {
        record.shininess = Finite(text.ReadNumber(position), record.shininess);
      } else if (is(u"illum")) {
        text.ReadInteger(position, record.illumination);
      } else if (is(u"map_Kd")) {
        record.diffuseMap = String::NormalizePath(text.ReadToken(position, true, false), false);
      } else if (is(u"map_bump")) {
        record.bumpMap = String::NormalizePath(text.ReadToken(position, true, false), false);
      }
    }
    // Runs for unknown keywords and leftover text too, so each round starts at a new line.
    text.SkipLine(position);
  }
  // No newmtl follows the last material, so it is finished here.
  finish();
  return true;
}

// Counts each replaced value, so that LogNonFinite can report them in one line instead of one by
// one.
double ImportOBJ::Finite(double value, double fallback) {
  if (std::isfinite(value)) return value;
  ++nonFiniteCount;
  return fallback;
}

double ImportOBJ::ReadFinite(std::int32_t& position) { return Finite(objText.ReadNumber(position), 0.0); }

void ImportOBJ::LogNonFinite() {
  if (nonFiniteCount == 0) return;
  AddLog(String(u"   - Read ") + String::FromInt(nonFiniteCount, 0, false) +
         String(u" values that are not finite numbers as their defaults"));
  // Reset after the report so that the same values are not reported twice.
  nonFiniteCount = 0;
}

bool ImportOBJ::Parse(bool create, Document* document) {
  nonFiniteCount = 0;
  positions.Clear();
  textureCoordinates.Clear();
  normals.Clear();
  ClearFaces();
  Pass pass;
  pass.create = create;
  pass.document = document;
  ClassLibrary* library = document ? document->GetClassLibrary() : nullptr;
  Node* root = document ? Node::FromObject(document->GetRootNode()) : nullptr;
  pass.parent = root;
  // Without a library there is nothing to add objects to, so the text is not walked. This also
  // lets the code below use the library without a test.
  if (create && !library) return true;
  if (create && createGroup) {
    if (Node* group = NodeGroup::Create(document)) {
      group->SetName(u"OBJ Import");
      library->AddObject(group, nullptr);
      if (root) Node::AddChild(root, group, nullptr);
      group->SetExpanded(true);
      // If the group cannot be made, the parent stays the root and the surfaces go there.
      pass.parent = group;
    }
  }

  const TextBuffer& text = objText;
  std::int32_t position = 0;
  while (!text.AtEnd(position)) {
    const char first = text.At(position);
    const char second = text.At(position + 1);
    const bool secondBlank = !text.AtEnd(position + 1) && (second == ' ' || second == '\t');
    const bool secondSpace = !text.AtEnd(position + 1) && second == ' ';
    // A separate cursor: position stays at the start of the line, so SkipLine moves on by one line
    // however much was read.
    std::int32_t p = position + 1;
    switch (first) {
      case 'v':
        if (secondBlank) {
          const double x = ReadFinite(p), y = ReadFinite(p), z = ReadFinite(p);
          // Mirrors z, so 1 2 3 is stored as 1 2 -3. BuildMesh chooses its corner order to suit
          // this, so the two must change together.
          const Vector point{x, y, -z, 1.0};
          positions.Add(point);
          bounds.AddPoint(point);
          ++vertexCount;
        } else if (second == 'n') {
          ++p;
          const double x = ReadFinite(p), y = ReadFinite(p), z = ReadFinite(p);
          // ReadFace needs the number of normals to resolve negative indices.
          normals.Add(Vector{x, y, z, 0.0});
        } else if (second == 't') {
          ++p;
          const double u = ReadFinite(p), v = ReadFinite(p), w = ReadFinite(p);
          // Turns the vertical axis round: 0.25 becomes 0.75.
          textureCoordinates.Add(Vector{u, 1.0 - v, w, 0.0});
        }
        break;
      case 'f':
        if (ObjFace* face = ReadFace(p)) {
          // Stored with each face because later s and usemtl lines apply only to the faces after
          // them.
          face->smoothingGroup = pass.smoothingGroup;
          face->materialId = pass.materialId;
          if (!faces.Add(face)) delete face;
        }
        // Counts face lines, including faces that BuildMesh later drops.
        ++faceCount;
        break;
      case 'g':
        // Must come before the new name is read, since the faces collected so far belong to the
        // old group. A group line without a name keeps the old one.
        EndSurface(pass);
        if (secondSpace) {
          ++p;
          pass.groupName = text.ReadToken(p, true, false);
          if (!create) AddLog(String(u"   - Group: ") + pass.groupName);
        }
        break;
      // Object lines are only logged; surfaces are divided by group lines alone.
      case 'o':
        if (secondSpace && !create) {
          ++p;
          AddLog(String(u" * Object: ") + text.ReadToken(p, true, false));
        }
        break;
      case 's':
        if (secondSpace) {
          ++p;
          std::int32_t group = 0;
          // Recognises off by its first letter; 0 means no smoothing group.
          if (text.At(p) == 'o') {
            pass.smoothingGroup = 0;
          } else {
            pass.smoothingGroup = text.ReadInteger(p, group) ? group : 0;
          }
        }
        break;
      case 'm':
        if (text.StartsWith(position, "mtllib")) {
          // Six letters and the separator after them. The materials are created at once, so that
          // usemtl lines further down find them by name.
          p = position + 7;
          const String name = String::NormalizePath(text.ReadToken(p, true, false), false);
          if (create && readMaterials) ReadMtlFile(String::GetPathFolder(path) + name, document);
        }
        break;
      case 'u':
        if (text.StartsWith(position, "usemtl")) {
          p = position + 7;
          const String name = text.ReadToken(p, true, false);
          if (!create) AddLog(String(u"   - Using Material: ") + name);
          // Searches the whole document, so a material that was there before the import can be
          // used too. An unknown name gives -1.
          pass.materialId = FindMaterialByName(document, name);
        }
        break;
      default:
        break;
    }
    text.SkipLine(position);
  }

  if (!create) {
    // No group line follows the last surface, so it is counted here.
    if (faces.GetCount() > 0) ++surfaceCount;
    ClearFaces();
    LogNonFinite();
    return true;
  }
  EndSurface(pass);
  LogNonFinite();
  library->SetOrderDirty();
  library->Update();
  if (auto* scene = dynamic_cast<DocumentScene*>(document)) {
    // The title bar needs an update only when the document changes from unmodified to modified;
    // the change message below is sent every time.
    if (!scene->IsModified()) {
      scene->SetModified(true);
      scene->SendMessage(MESSAGE_UI_TITLEBAR_UPDATE, 0);
    }
    scene->SendMessage(MESSAGE_DOCUMENT_CHANGED, 0);
  }
  CommandHandler::BroadcastChange(0);
  return true;
}

}  // namespace QEL
