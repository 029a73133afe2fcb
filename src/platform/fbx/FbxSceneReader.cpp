// The scene model from the records of a binary or ASCII FBX file.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include "platform/fbx/FbxAnimation.h"
#include "platform/fbx/FbxIO.h"

namespace {

// A number of the file that is not finite reads as its fallback, and is counted, so that
// nothing the reader makes holds an infinity or a NaN.
struct FiniteGuard {
  // The fallback goes back unchecked, so callers must pass a finite one. Code that shares a guard
  // by reference adds to one count, which is how the helpers outside SceneReader report into its
  // total.
  double operator()(double value, double fallback) {
    if (std::isfinite(value)) return value;
    ++count;
    return fallback;
  }
  std::int64_t count = 0;
};

// Splits "name\x00\x01Class" (binary) or "Class::name" (ASCII) into the name.
std::string PlainName(const std::string& full) {
  // The explicit length of 2 is needed because the separator begins with a NUL, which would end an
  // ordinary C string at once.
  const size_t binary = full.find(std::string("\0\1", 2));
  if (binary != std::string::npos) return full.substr(0, binary);
  const size_t ascii = full.find("::");
  if (ascii != std::string::npos) return full.substr(ascii + 2);
  return full;
}

// Type names with a meaning of their own are tested first; for the others the number of values
// decides, so "Color" with three values becomes eFbxDouble3, and zero or one value becomes
// eFbxDouble. It is consulted just for properties the object does not already have.
EFbxType TypeOfFile(const std::string& type, size_t values) {
  if (type == "KString" || type == "object") return eFbxString;
  if (type == "bool" || type == "Bool") return eFbxBool;
  if (type == "enum" || type == "Enum") return eFbxEnum;
  if (type == "int" || type == "Int" || type == "Integer") return eFbxInt;
  if (type == "KTime" || type == "ULongLong") return eFbxTime;
  if (values >= 4) return eFbxDouble4;
  if (values == 3) return eFbxDouble3;
  if (values == 2) return eFbxDouble2;
  return eFbxDouble;
}

// A "P" record holds the name at 0, the type at 1, flags at 3 and its values from 4 on. A record
// with fewer than four entries is ignored. A property the object already has keeps its own type;
// an unknown one is created from the file's type text, with an 'A' among the flags passed on to
// CreateProperty.
void ApplyProperty(FbxObject* object, const FbxRecord& p, FiniteGuard& finite) {
  if (p.properties.size() < 4) return;
  const std::string name = p.Text(0), type = p.Text(1), flags = p.Text(3);
  FbxProperty property = object->FindProperty(name.c_str());
  if (!property.IsValid()) {
    property = object->CreateProperty(name.c_str(), TypeOfFile(type, p.properties.size() - 4), type.c_str(),
                                      flags.find('A') != std::string::npos);
  }
  // Starting from the current value matters: components the file leaves out stay as they are. With
  // two values in the record, number[0] and number[1] are replaced while number[2] and number[3]
  // survive.
  FbxPropertyValue v = property.GetValue();
  // A value that is not a number keeps the property's default.
  for (size_t i = 0; i < 4 && 4 + i < p.properties.size(); ++i) v.number[i] = finite(p.Double(4 + i), v.number[i]);
  v.integer = p.Long(4);
  // A numeric first value leaves the text alone, so a number is not turned into a string here.
  if (p.properties.size() > 4 && p.properties[4].IsText()) v.text = p.Text(4);
  property.SetValue(v);
}

void ApplyProperties(FbxObject* object, const FbxRecord& record, FiniteGuard& finite) {
  if (const FbxRecord* table = record.Find("Properties70")) {
    for (const FbxRecord& p : table->children) {
      if (p.name == "P") ApplyProperty(object, p, finite);
    }
  }
}

// Several spellings lead to the same mode. An unknown or absent mapping becomes eNone, which
// ReadElementMapping turns into false, and the mesh reader then skips that element.
FbxLayerElement::EMappingMode Mapping(const std::string& s) {
  if (s == "ByPolygonVertex") return FbxLayerElement::eByPolygonVertex;
  if (s == "ByVertice" || s == "ByVertex" || s == "ByControlPoint") return FbxLayerElement::eByControlPoint;
  if (s == "ByPolygon") return FbxLayerElement::eByPolygon;
  if (s == "ByEdge") return FbxLayerElement::eByEdge;
  if (s == "AllSame") return FbxLayerElement::eAllSame;
  return FbxLayerElement::eNone;
}

std::string ChildText(const FbxRecord& r, const char* name) {
  const FbxRecord* c = r.Find(name);
  return c ? c->Text(0) : std::string();
}

// Returns a pointer into the record tree, or null when the child record is missing, so callers
// test it before use. The records must stay alive while the pointer is in use.
const FbxRecordProperty* ChildArray(const FbxRecord& r, const char* name) {
  const FbxRecord* c = r.Find(name);
  return c ? c->Array(0) : nullptr;
}

// A missing child and a child without values give the fallback uncounted; only a number that is
// present but not finite adds to the guard's count.
double ChildDouble(const FbxRecord& r, const char* name, double fallback, FiniteGuard& finite) {
  const FbxRecord* c = r.Find(name);
  return c && !c->properties.empty() ? finite(c->Double(0), fallback) : fallback;
}

// The sixteen numbers fill the matrix row by row: entry 7 lands in mData[1][3]. A missing array,
// or one of another size, leaves the default-constructed matrix, and a single bad number keeps
// that matrix's own entry.
FbxAMatrix MatrixOf(const FbxRecordProperty* a, FiniteGuard& finite) {
  FbxAMatrix m;
  if (a && a->ArraySize() == 16) {
    for (int i = 0; i < 16; ++i) m.mData[i / 4][i % 4] = finite(a->ArrayDouble(i), m.mData[i / 4][i % 4]);
  }
  return m;
}

// Works in two phases joined by file ids: Object creates scene objects and files them in mObjects,
// then Connect looks both ends up there and links them. The later passes need the finished links.
// The maps hold plain pointers to scene objects and to records, so a reader must not outlive the
// scene or the record tree it was given. The methods share mFinite, which totals the bad numbers.
class SceneReader {
 public:
  SceneReader(FbxScene* scene) : mScene(scene) {}

  // Fails only when there is no "Objects" record, and that test comes before the scene is touched,
  // so a failed build leaves the scene as it was.
  bool Build(const FbxRecord& root, std::string& error) {
    const FbxRecord* objects = root.Find("Objects");
    if (!objects) {
      error = "The file holds no objects";
      return false;
    }
    Settings(root);
    Info(root);
    // Id 0 stands for the scene's root node, so a connection whose destination is 0 attaches a
    // model to the root without a special case in Connect.
    mObjects[0] = mScene->GetRootNode();
    // Objects are created before a single connection is read, because Connect drops a link if it
    // cannot find an end of it.
    for (const FbxRecord& r : objects->children) Object(r);
    if (const FbxRecord* connections = root.Find("Connections")) {
      for (const FbxRecord& c : connections->children) {
        if (c.name == "C" || c.name == "Connect") Connect(c);
      }
    }
    // These passes wait until the connections are done: a curve node's target and its layers come
    // from separate records in no promised order, and a shape reaches its mesh through a channel
    // and a deformer.
    BindCurveNodes();
    ResolveShapes();
    Takes(root);
    return true;
  }

 private:
  void Settings(const FbxRecord& root) {
    FbxGlobalSettings& s = mScene->GetGlobalSettings();
    const FbxRecord* g = root.Find("GlobalSettings");
    // Keyed by property name, so a name that occurs twice keeps its last record.
    std::map<std::string, const FbxRecord*> p;
    if (g) {
      if (const FbxRecord* table = g->Find("Properties70")) {
        for (const FbxRecord& r : table->children) {
          if (r.name == "P") p[r.Text(0)] = &r;
        }
      }
    }
    // The count test comes first because operator[] on a missing name would insert a null pointer,
    // which would then be dereferenced.
    auto integer = [&](const char* name, std::int64_t fallback) { return p.count(name) ? p[name]->Long(4) : fallback; };
    auto real = [&](const char* name, double fallback) { return p.count(name) ? mFinite(p[name]->Double(4), fallback) : fallback; };
    s.SetAxisSystem(FbxAxisSystem::FromFile(static_cast<int>(integer("UpAxis", 1)), static_cast<int>(integer("UpAxisSign", 1)),
                                            static_cast<int>(integer("FrontAxis", 2)), static_cast<int>(integer("FrontAxisSign", 1)),
                                            static_cast<int>(integer("CoordAxis", 0)), static_cast<int>(integer("CoordAxisSign", 1))));
    const int originalUp = static_cast<int>(integer("OriginalUpAxis", 1));
    const int originalSign = static_cast<int>(integer("OriginalUpAxisSign", 1));
    // An axis outside 0 to 2 has no matching up vector, so the original up axis is then left
    // untouched. The file counts axes from 0, while the enum is built from a signed number counted
    // from 1: axis 1 with sign -1 gives (1 + 1) * -1 = -2.
    if (originalUp >= 0 && originalUp <= 2) {
      s.SetOriginalUpAxis(FbxAxisSystem(static_cast<FbxAxisSystem::EUpVector>((originalUp + 1) * (originalSign < 0 ? -1 : 1)),
                                        FbxAxisSystem::eParityOdd, FbxAxisSystem::eRightHanded));
    }
    s.SetSystemUnit(FbxSystemUnit(real("UnitScaleFactor", 1.0)));
    s.SetOriginalSystemUnit(FbxSystemUnit(real("OriginalUnitScaleFactor", 1.0)));
    if (p.count("AmbientColor")) {
      const FbxRecord& a = *p["AmbientColor"];
      s.SetAmbientColor(FbxColor(mFinite(a.Double(4), 0), mFinite(a.Double(5), 0), mFinite(a.Double(6), 0)));
    }
    if (p.count("DefaultCamera")) s.SetDefaultCamera(p["DefaultCamera"]->Text(4).c_str());
    const std::int64_t mode = integer("TimeMode", FbxTime::eDefaultMode);
    // The range is checked before the cast so that an unknown number from the file does not become
    // an enum value outside the known modes.
    s.SetTimeMode(mode >= 0 && mode < FbxTime::eModesCount ? static_cast<FbxTime::EMode>(mode) : FbxTime::eDefaultMode);
    s.SetCustomFrameRate(real("CustomFrameRate", -1.0));
    // Without a stop in the file the span ends at kTicksPerSecond, which with the default start of
    // 0 makes it one second long.
    s.SetTimelineDefaultTimeSpan(FbxTimeSpan(FbxTime(integer("TimeSpanStart", 0)),
                                             FbxTime(integer("TimeSpanStop", FbxTime::kTicksPerSecond))));
  }

  // A file without a "SceneInfo" record gets no document info from here. The fixed "MetaData"
  // texts are read first and the property table after them.
  void Info(const FbxRecord& root) {
    const FbxRecord* header = root.Find("FBXHeaderExtension");
    const FbxRecord* scene = header ? header->Find("SceneInfo") : nullptr;
    if (!scene) return;
    FbxDocumentInfo* info = FbxDocumentInfo::Create(mScene, "GlobalInfo");
    if (!info) return;
    if (const FbxRecord* meta = scene->Find("MetaData")) {
      info->mTitle = ChildText(*meta, "Title");
      info->mSubject = ChildText(*meta, "Subject");
      info->mAuthor = ChildText(*meta, "Author");
      info->mKeywords = ChildText(*meta, "Keywords");
      info->mRevision = ChildText(*meta, "Revision");
      info->mComment = ChildText(*meta, "Comment");
    }
    ApplyProperties(info, *scene, mFinite);
    mScene->SetSceneInfo(info);
  }

  // Turns one record into a scene object and files it under its id. A record without entries, with
  // id 0 or with an id already taken is ignored, so the first object of an id wins. Records of an
  // unknown kind leave o null and are not filed, which makes Connect drop the links that name
  // them.
  void Object(const FbxRecord& r) {
    if (r.properties.empty()) return;
    const std::int64_t id = r.Long(0);
    if (id == 0 || mObjects.count(id)) return;
    const std::string name = PlainName(r.Text(1));
    const std::string kind = r.Text(2);
    FbxObject* o = nullptr;
    if (r.name == "Model") {
      FbxNode* node = FbxNode::Create(mScene, name.c_str());
      ApplyProperties(node, r, mFinite);
      o = node;
    } else if (r.name == "NodeAttribute") {
      o = Attribute(r, name, kind);
    } else if (r.name == "Geometry") {
      o = Geometry(r, name, kind);
    } else if (r.name == "Material") {
      std::string model = ChildText(r, "ShadingModel");
      // Lowers ASCII letters by hand, so "Phong" and "phong" compare alike whatever the locale.
      // Every other shading model, including a missing one, becomes a Lambert material.
      for (char& c : model) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
      FbxSurfaceMaterial* m = model == "phong" ? static_cast<FbxSurfaceMaterial*>(FbxSurfacePhong::Create(mScene, name.c_str()))
                                               : FbxSurfaceLambert::Create(mScene, name.c_str());
      ApplyProperties(m, r, mFinite);
      o = m;
    } else if (r.name == "Texture") {
      FbxFileTexture* t = FbxFileTexture::Create(mScene, name.c_str());
      ApplyProperties(t, r, mFinite);
      t->SetFileName(ChildText(r, "FileName").c_str());
      t->SetRelativeFileName(ChildText(r, "RelativeFilename").c_str());
      o = t;
    } else if (r.name == "Video") {
      // A video does not become a scene object. Its record waits here until a connection joins it
      // to a texture, and Connect then takes the file name and the embedded bytes from it.
      mVideos[id] = &r;
      return;
    } else if (r.name == "AnimationStack") {
      FbxAnimStack* s = FbxAnimStack::Create(mScene, name.c_str());
      ApplyProperties(s, r, mFinite);
      o = s;
    } else if (r.name == "AnimationLayer") {
      FbxAnimLayer* l = FbxAnimLayer::Create(mScene, name.c_str());
      ApplyProperties(l, r, mFinite);
      o = l;
    } else if (r.name == "AnimationCurveNode") {
      FbxAnimCurveNode* n = FbxAnimCurveNode::Create(mScene, name.c_str());
      if (const FbxRecord* table = r.Find("Properties70")) {
        for (const FbxRecord& p : table->children) {
          const std::string channel = p.Text(0);
          // rfind with position 0 is a "starts with" test. "d|X" becomes channel "X" with its
          // default value; Connect strips the same prefix, so a curve finds the channel made here.
          if (p.name == "P" && channel.rfind("d|", 0) == 0) n->AddChannel(channel.substr(2).c_str(), mFinite(p.Double(4), 0));
        }
      }
      o = n;
    } else if (r.name == "AnimationCurve") {
      o = Curve(r);
    } else if (r.name == "Deformer") {
      o = Deformer(r, name, kind);
    } else if (r.name == "Cache") {
      FbxCache* c = FbxCache::Create(mScene, name.c_str());
      std::string relative, absolute;
      // A cache without a "CacheFileType" keeps 0 and is therefore read as eMaxPointCacheV2; 1
      // means eMayaCache, and other numbers give eUnknownFileFormat.
      std::int64_t type = 0;
      if (const FbxRecord* table = r.Find("Properties70")) {
        for (const FbxRecord& p : table->children) {
          if (p.Text(0) == "CacheFile") relative = p.Text(4);
          if (p.Text(0) == "CacheFileAbsolutePath") absolute = p.Text(4);
          if (p.Text(0) == "CacheFileType") type = p.Long(4);
        }
      }
      c->SetCacheFileName(relative.c_str(), absolute.c_str());
      c->SetCacheFileFormat(type == 1 ? FbxCache::eMayaCache : type == 0 ? FbxCache::eMaxPointCacheV2 : FbxCache::eUnknownFileFormat);
      o = c;
    }
    if (o) {
      // mRecords keeps the way back from object to record, since some data can be used only at
      // connection time: Connect reads a channel's "FullWeights" through it.
      mObjects[id] = o;
      mRecords[o] = &r;
    }
  }

  // Always returns an attribute: a kind without a class of its own here becomes a plain
  // FbxNodeAttribute, tagged from the table when its text is listed. Properties are applied last,
  // so the table of the record has the final say over what the branches set, such as a camera's
  // place.
  FbxObject* Attribute(const FbxRecord& r, const std::string& name, const std::string& kind) {
    FbxNodeAttribute* a = nullptr;
    if (kind == "Light") {
      a = FbxLight::Create(mScene, name.c_str());
    } else if (kind == "Camera") {
      FbxCamera* c = FbxCamera::Create(mScene, name.c_str());
      // Older writers keep the camera's place in plain records.
      if (const FbxRecord* p = r.Find("Position")) c->Position.Set(Point3(*p));
      if (const FbxRecord* p = r.Find("LookAt")) c->InterestPosition.Set(Point3(*p));
      a = c;
    } else if (kind == "LimbNode" || kind == "Limb" || kind == "Root" || kind == "Effector") {
      FbxSkeleton* s = FbxSkeleton::Create(mScene, name.c_str());
      // The last alternative covers "LimbNode", the one remaining kind that can reach this branch.
      s->SetSkeletonType(kind == "Root" ? FbxSkeleton::eRoot
                         : kind == "Limb" ? FbxSkeleton::eLimb
                         : kind == "Effector" ? FbxSkeleton::eEffector : FbxSkeleton::eLimbNode);
      a = s;
    } else if (kind == "Null") {
      a = FbxNull::Create(mScene, name.c_str());
    } else {
      a = FbxNodeAttribute::Create(mScene, name.c_str());
      static const std::pair<const char*, FbxNodeAttribute::EType> kKinds[] = {
          {"Marker", FbxNodeAttribute::eMarker}, {"CameraStereo", FbxNodeAttribute::eCameraStereo},
          {"CameraSwitcher", FbxNodeAttribute::eCameraSwitcher}, {"OpticalReference", FbxNodeAttribute::eOpticalReference},
          {"OpticalMarker", FbxNodeAttribute::eOpticalMarker}, {"Boundary", FbxNodeAttribute::eBoundary},
          {"LodGroup", FbxNodeAttribute::eLODGroup}, {"LODGroup", FbxNodeAttribute::eLODGroup},
          {"CachedEffect", FbxNodeAttribute::eCachedEffect}};
      for (const auto& [text, type] : kKinds) {
        if (kind == text) a->SetAttributeType(type);
      }
    }
    ApplyProperties(a, r, mFinite);
    return a;
  }

  // Reads the header that the layer elements have in common, and must run before Fill, which
  // relies on both modes. An absent reference mode counts as direct, while any text other than
  // "Direct" means indexed. False tells the caller that the mapping is unknown and the element
  // cannot be placed.
  template <typename Element>
  bool ReadElementMapping(const FbxRecord& e, Element* out) {
    out->SetName(ChildText(e, "Name").c_str());
    out->SetMappingMode(Mapping(ChildText(e, "MappingInformationType")));
    const std::string reference = ChildText(e, "ReferenceInformationType");
    out->SetReferenceMode(reference == "Direct" || reference.empty() ? FbxLayerElement::eDirect : FbxLayerElement::eIndexToDirect);
    return out->GetMappingMode() != FbxLayerElement::eNone;
  }

  // The entries an element needs: one per corner, polygon, control point, edge or one.
  static size_t Needed(FbxLayerElement::EMappingMode m, size_t corners, size_t polygons, size_t points, size_t edges) {
    switch (m) {
      case FbxLayerElement::eByPolygonVertex: return corners;
      case FbxLayerElement::eByPolygon: return polygons;
      case FbxLayerElement::eByControlPoint: return points;
      case FbxLayerElement::eByEdge: return edges;
      default: return 1;
    }
  }

  // Meshes, curves and shapes are read in full. Other kinds become a plain attribute that carries
  // at most the type, without geometry, so nodes still get an attribute to hold.
  FbxObject* Geometry(const FbxRecord& r, const std::string& name, const std::string& kind) {
    if (kind == "Mesh") return Mesh(r, name);
    if (kind == "NurbsCurve") return NurbsCurve(r, name);
    if (kind == "Shape") {
      // Offsets for now, for the control points Indexes lists (all, in order, without it);
      // ResolveShapes makes them positions once the shape's mesh is known.
      FbxShape* s = FbxShape::Create(mScene, name.c_str());
      const FbxRecordProperty* indices = ChildArray(r, "Indexes");
      const FbxRecordProperty* vertices = ChildArray(r, "Vertices");
      const size_t offsets = vertices ? vertices->ArraySize() / 3 : 0;
      // Indexes and offsets go in pairs, so the shorter list sets the count: five indexes with
      // four offsets give four points. This keeps mIndices and the control points the same length,
      // which ResolveShapes relies on.
      const size_t n = indices ? std::min(indices->ArraySize(), offsets) : offsets;
      s->InitControlPoints(static_cast<int>(n));
      for (size_t i = 0; i < n; ++i) {
        if (indices) s->mIndices.push_back(static_cast<int>(indices->ArrayLong(i)));
        // The weight is 0 because this is an offset and not a position.
        s->GetControlPoints()[i] = Point(vertices, i, 0);
      }
      return s;
    }
    FbxNodeAttribute* a = FbxNodeAttribute::Create(mScene, name.c_str());
    if (kind == "Nurb" || kind == "Nurbs") a->SetAttributeType(FbxNodeAttribute::eNurbs);
    if (kind == "NurbsSurface") a->SetAttributeType(FbxNodeAttribute::eNurbsSurface);
    if (kind == "TrimNurbsSurface") a->SetAttributeType(FbxNodeAttribute::eTrimNurbsSurface);
    if (kind == "Patch") a->SetAttributeType(FbxNodeAttribute::ePatch);
    if (kind == "Line") a->SetAttributeType(FbxNodeAttribute::eLine);
    if (kind == "SubDiv") a->SetAttributeType(FbxNodeAttribute::eSubDiv);
    return a;
  }

  // Reads points first, then polygons, edges and layer elements, since each stage needs the counts
  // of the ones before. Dropped polygons make two numberings: layer data in the file follows the
  // file's corners and polygons, while the mesh holds just the kept ones. keptCorners and
  // keptPolygons translate from mesh numbers to file numbers.
  FbxObject* Mesh(const FbxRecord& r, const std::string& name) {
    FbxMesh* mesh = FbxMesh::Create(mScene, name.c_str());
    ApplyProperties(mesh, r, mFinite);
    const FbxRecordProperty* vertices = ChildArray(r, "Vertices");
    const size_t points = vertices ? vertices->ArraySize() / 3 : 0;
    mesh->InitControlPoints(static_cast<int>(points));
    for (size_t i = 0; i < points; ++i) {
      mesh->GetControlPoints()[i] = Point(vertices, i);
    }
    // Polygons naming a control point the file does not have are left out, with their
    // per-corner and per-polygon data; corners and polygons keep their file numbers.
    const FbxRecordProperty* corners = ChildArray(r, "PolygonVertexIndex");
    const size_t cornerCount = corners ? corners->ArraySize() : 0;
    std::vector<size_t> keptCorners, keptPolygons;
    size_t filePolygons = 0;
    {
      size_t start = 0;
      for (size_t i = 0; i < cornerCount; ++i) {
        // A negative entry marks the last corner of a polygon and stores the bitwise complement of
        // its point: 0, 1, 2, -4 is a quad over points 0, 1, 2 and 3, as ~-4 is 3. The end of the
        // array also closes a polygon, so a list whose last entry is not negative loses nothing.
        if (corners->ArrayLong(i) >= 0 && i + 1 < cornerCount) continue;
        bool valid = i + 1 - start >= 1;
        for (size_t k = start; k <= i; ++k) {
          std::int64_t v = corners->ArrayLong(k);
          if (v < 0) v = ~v;
          // One bad corner rules out the whole polygon; leaving out just that corner would change
          // its shape.
          valid = valid && v < static_cast<std::int64_t>(points);
        }
        if (valid) {
          mesh->BeginPolygon(-1, -1, -1, false);
          for (size_t k = start; k <= i; ++k) {
            std::int64_t v = corners->ArrayLong(k);
            mesh->AddPolygon(static_cast<int>(v < 0 ? ~v : v));
            // k is the corner's number in the file, so entry n of keptCorners tells where the data
            // of the mesh's corner n is found.
            keptCorners.push_back(k);
          }
          mesh->EndPolygon();
          keptPolygons.push_back(filePolygons);
        }
        // Counted for dropped polygons as well, because the file's per-polygon arrays have entries
        // for them too.
        ++filePolygons;
        start = i + 1;
      }
    }
    if (const FbxRecordProperty* edges = ChildArray(r, "Edges")) {
      std::vector<std::pair<int, int>> list;
      for (size_t e = 0; e < edges->ArraySize(); ++e) {
        // An edge is stored as the number of a corner, not of a point. Numbers outside the corner
        // list are passed over.
        const std::int64_t at = edges->ArrayLong(e);
        if (at < 0 || static_cast<size_t>(at) >= cornerCount) continue;
        // The edge runs from that corner to the next one of its polygon.
        size_t end = static_cast<size_t>(at);
        while (end < cornerCount && corners->ArrayLong(end) >= 0) ++end;
        // Walks back to the first corner of the polygon, that is, to just after the previous
        // negative entry. It is needed for the closing edge.
        size_t start = static_cast<size_t>(at);
        while (start > 0 && corners->ArrayLong(start - 1) >= 0) --start;
        // The last corner wraps round to the first. With corners 0, 1, 2, -4, an edge at corner 1
        // joins points 1 and 2, and an edge at corner 3 joins points 3 and 0.
        const size_t next = static_cast<size_t>(at) == end ? start : static_cast<size_t>(at) + 1;
        auto vertex = [&](size_t k) {
          const std::int64_t v = corners->ArrayLong(k);
          return static_cast<int>(v < 0 ? ~v : v);
        };
        list.emplace_back(vertex(static_cast<size_t>(at)), vertex(next));
      }
      mesh->SetMeshEdges(std::move(list));
    }
    // Only elements mapped by edge need the edges; they are made then.
    bool byEdge = false;
    for (const FbxRecord& e : r.children) byEdge = byEdge || ChildText(e, "MappingInformationType") == "ByEdge";
    const size_t edgeCount = byEdge ? static_cast<size_t>(mesh->GetMeshEdgeCount()) : 0;
    // Picks the entries of the kept corners or polygons.
    auto pick = [&](FbxLayerElement::EMappingMode m, size_t i) {
      if (m == FbxLayerElement::eByPolygonVertex) return keptCorners[i];
      if (m == FbxLayerElement::eByPolygon) return keptPolygons[i];
      return i;
    };
    // Has to agree with pick: for corners and polygons it gives the length of the list that pick
    // indexes, so pick stays inside it.
    auto keptCount = [&](FbxLayerElement::EMappingMode m) {
      if (m == FbxLayerElement::eByPolygonVertex) return keptCorners.size();
      if (m == FbxLayerElement::eByPolygon) return keptPolygons.size();
      return Needed(m, cornerCount, filePolygons, points, edgeCount);
    };
    for (const FbxRecord& e : r.children) {
      if (e.Long(0) != 0) continue;  // elements of layer 0 only
      if (e.name == "LayerElementNormal") {
        // The element is filled as a local and moved into the mesh only when Fill succeeds, so
        // incomplete data does not leave an empty element behind. The other branches work in the
        // same way.
        FbxLayerElementNormal element;
        if (!ReadElementMapping(e, &element)) continue;
        const FbxRecordProperty* values = ChildArray(e, "Normals");
        const FbxRecordProperty* indices = ChildArray(e, "NormalsIndex");
        if (!Fill(element, values, 3, indices, cornerCount, filePolygons, points, edgeCount, keptCount, pick,
                  [this](const FbxRecordProperty* v, size_t i) { return Point(v, i, 0); })) {
          continue;
        }
        *mesh->CreateElementNormal() = std::move(element);
      } else if (e.name == "LayerElementUV") {
        FbxLayerElementUV element;
        if (!ReadElementMapping(e, &element)) continue;
        const FbxRecordProperty* values = ChildArray(e, "UV");
        const FbxRecordProperty* indices = ChildArray(e, "UVIndex");
        if (!Fill(element, values, 2, indices, cornerCount, filePolygons, points, edgeCount, keptCount, pick,
                  [this](const FbxRecordProperty* v, size_t i) {
                    return FbxVector2(mFinite(v->ArrayDouble(2 * i), 0), mFinite(v->ArrayDouble(2 * i + 1), 0));
                  })) {
          continue;
        }
        FbxLayerElementUV* uv = mesh->CreateElementUV(element.GetName());
        *uv = std::move(element);
      } else if (e.name == "LayerElementSmoothing" || e.name == "LayerElementPolygonGroup") {
        FbxLayerElementSmoothing element;
        if (!ReadElementMapping(e, &element)) continue;
        const bool smoothing = e.name == "LayerElementSmoothing";
        // These values are plain integers with no index list, so the mode is forced to direct
        // whatever the file says; Fill gets null for the indices and would refuse an indexed
        // element.
        element.SetReferenceMode(FbxLayerElement::eDirect);
        const FbxRecordProperty* values = ChildArray(e, smoothing ? "Smoothing" : "PolygonGroup");
        if (!Fill(element, values, 1, nullptr, cornerCount, filePolygons, points, edgeCount, keptCount, pick,
                  [](const FbxRecordProperty* v, size_t i) { return static_cast<int>(v->ArrayLong(i)); })) {
          continue;
        }
        if (smoothing) {
          *mesh->CreateElementSmoothing() = std::move(element);
        } else {
          *mesh->CreateElementPolygonGroup() = std::move(element);
        }
      } else if (e.name == "LayerElementMaterial") {
        FbxLayerElementMaterial element;
        if (!ReadElementMapping(e, &element)) continue;
        // The file's numbers are themselves the material indices, so they go straight to the index
        // array and the direct array stays empty. That is why this branch does not use Fill.
        element.SetReferenceMode(FbxLayerElement::eIndexToDirect);
        const FbxRecordProperty* values = ChildArray(e, "Materials");
        const size_t have = values ? values->ArraySize() : 0;
        // Per-polygon data is used only when it covers every polygon of the file, dropped ones
        // included. Otherwise the first number serves the whole mesh: with 6 polygons and 2
        // numbers, the mapping becomes eAllSame with the first one.
        if (element.GetMappingMode() == FbxLayerElement::eByPolygon && have >= filePolygons) {
          for (size_t i : keptPolygons) element.GetIndexArray().Add(static_cast<int>(values->ArrayLong(i)));
        } else if (have >= 1) {
          element.SetMappingMode(FbxLayerElement::eAllSame);
          element.GetIndexArray().Add(static_cast<int>(values->ArrayLong(0)));
        } else {
          continue;
        }
        *mesh->CreateElementMaterial() = std::move(element);
      }
    }
    return mesh;
  }

  // Copies one layer element, with width as the count of numbers per value: 3 for normals, 2 for
  // UVs, 1 for integers. Sizes are checked against the file's counts, because pick returns file
  // positions; the copy then runs over the kept counts. False means that values or indices are
  // missing or too few, and the element is still empty at that point.
  template <typename Element, typename Count, typename Pick, typename Value>
  bool Fill(Element& element, const FbxRecordProperty* values, size_t width, const FbxRecordProperty* indices,
            size_t corners, size_t polygons, size_t points, size_t edges, Count keptCount, Pick pick, Value value) {
    if (!values) return false;
    const FbxLayerElement::EMappingMode m = element.GetMappingMode();
    const size_t needed = Needed(m, corners, polygons, points, edges);
    const size_t direct = values->ArraySize() / width;
    if (element.GetReferenceMode() == FbxLayerElement::eDirect) {
      // Extra values are harmless and ignored; too few would make pick read past the end of the
      // array.
      if (direct < needed) return false;
      const size_t n = keptCount(m);
      for (size_t i = 0; i < n; ++i) element.GetDirectArray().Add(value(values, pick(m, i)));
      return true;
    }
    if (!indices || indices->ArraySize() < needed) return false;
    // In indexed mode the values are copied whole and just the index list is thinned out. The
    // remaining indices therefore still point at the same values, even if some values are no
    // longer used.
    for (size_t i = 0; i < direct; ++i) element.GetDirectArray().Add(value(values, i));
    const size_t n = keptCount(m);
    for (size_t i = 0; i < n; ++i) element.GetIndexArray().Add(static_cast<int>(indices->ArrayLong(pick(m, i))));
    return true;
  }

  FbxObject* NurbsCurve(const FbxRecord& r, const std::string& name) {
    FbxNurbsCurve* curve = FbxNurbsCurve::Create(mScene, name.c_str());
    const std::string form = ChildText(r, "Form");
    const FbxRecord* order = r.Find("Order");
    const std::int64_t o = order ? order->Long(0) : 4;
    // An order outside 1 to 64 falls back to 4, the same order used when the record is missing.
    curve->SetOrder(o >= 1 && o <= 64 ? static_cast<int>(o) : 4);
    curve->SetRational(ChildDouble(r, "Rational", 0, mFinite) != 0);
    const FbxRecordProperty* points = ChildArray(r, "Points");
    // Points come as x, y, z and weight, so 12 numbers make three points. A bad coordinate becomes
    // 0 but a bad weight becomes 1.
    const size_t n = points ? points->ArraySize() / 4 : 0;
    curve->InitControlPoints(static_cast<int>(n), form == "Closed" ? FbxNurbsCurve::eClosed
                                                  : form == "Periodic" ? FbxNurbsCurve::ePeriodic : FbxNurbsCurve::eOpen);
    for (size_t i = 0; i < n; ++i) {
      curve->GetControlPoints()[i] = FbxVector4(mFinite(points->ArrayDouble(4 * i), 0), mFinite(points->ArrayDouble(4 * i + 1), 0),
                                                mFinite(points->ArrayDouble(4 * i + 2), 0), mFinite(points->ArrayDouble(4 * i + 3), 1));
    }
    if (const FbxRecordProperty* knots = ChildArray(r, "KnotVector")) {
      std::vector<double>& k = curve->Knots();
      // A knot that is not a number repeats the one before, which keeps the vector ordered.
      for (size_t i = 0; i < k.size() && i < knots->ArraySize(); ++i) k[i] = mFinite(knots->ArrayDouble(i), i > 0 ? k[i - 1] : 0);
    }
    return curve;
  }

  // Builds the keys from parallel arrays of times and values. Flags and slopes are run-length
  // coded: "KeyAttrRefCount" says how many keys in a row share one set of attributes, and each set
  // takes four entries of "KeyAttrDataFloat", of which the first two are used, as right slope and
  // next left slope.
  FbxObject* Curve(const FbxRecord& r) {
    FbxAnimCurve* curve = FbxAnimCurve::Create(mScene, "");
    const FbxRecordProperty* times = ChildArray(r, "KeyTime");
    const FbxRecordProperty* values = ChildArray(r, "KeyValueFloat");
    if (!values) values = ChildArray(r, "KeyValueDouble");
    // A key needs both a time and a value, so the shorter array sets the count, and a missing
    // array gives a curve without keys.
    const size_t n = std::min(times ? times->ArraySize() : 0, values ? values->ArraySize() : 0);
    const FbxRecordProperty* flags = ChildArray(r, "KeyAttrFlags");
    const FbxRecordProperty* data = ChildArray(r, "KeyAttrDataFloat");
    const FbxRecordProperty* counts = ChildArray(r, "KeyAttrRefCount");
    // The attribute arrays are used together or not at all. Three sets of flags need at least 12
    // data entries and 3 counts; otherwise the keys keep their default attributes.
    const bool attributes = flags && data && counts && data->ArraySize() >= 4 * flags->ArraySize() &&
                            counts->ArraySize() >= flags->ArraySize();
    size_t run = 0;
    std::int64_t left = attributes && flags->ArraySize() > 0 ? counts->ArrayLong(0) : 0;
    std::vector<FbxAnimCurve::Key>& keys = curve->Keys();
    keys.reserve(n);
    for (size_t i = 0; i < n; ++i) {
      FbxAnimCurve::Key k;
      k.time = times->ArrayLong(i);
      // A key without a number holds the value of the key before it.
      k.value = FiniteFloat(values->ArrayDouble(i), keys.empty() ? 0.0f : keys.back().value);
      if (attributes) {
        while (left <= 0 && run + 1 < flags->ArraySize()) left = counts->ArrayLong(++run);
        k.flags = static_cast<int>(flags->ArrayLong(run));
        k.rightSlope = FiniteFloat(data->ArrayDouble(4 * run), 0.0f);
        k.nextLeftSlope = FiniteFloat(data->ArrayDouble(4 * run + 1), 0.0f);
        k.automatic = false;
        --left;
      }
      keys.push_back(k);
    }
    // Sorting has to wait until here, because the runs above and the fallback to the previous
    // value follow the file's order. The stable sort keeps keys with equal times in that order.
    std::stable_sort(keys.begin(), keys.end(), [](const FbxAnimCurve::Key& a, const FbxAnimCurve::Key& b) { return a.time < b.time; });
    if (!attributes) curve->KeyModifyEnd();
    return curve;
  }

  // An unknown kind gives null, so Object does not file it and its connections are dropped.
  FbxObject* Deformer(const FbxRecord& r, const std::string& name, const std::string& kind) {
    if (kind == "Skin") return FbxSkin::Create(mScene, name.c_str());
    if (kind == "BlendShape") return FbxBlendShape::Create(mScene, name.c_str());
    if (kind == "VertexCacheDeformer") {
      FbxVertexCacheDeformer* d = FbxVertexCacheDeformer::Create(mScene, name.c_str());
      ApplyProperties(d, r, mFinite);
      return d;
    }
    if (kind == "BlendShapeChannel") {
      FbxBlendShapeChannel* c = FbxBlendShapeChannel::Create(mScene, name.c_str());
      // Set from the plain record first, so a "DeformPercent" in the property table, applied next,
      // takes its place.
      c->DeformPercent.Set(ChildDouble(r, "DeformPercent", 0.0, mFinite));
      ApplyProperties(c, r, mFinite);
      return c;
    }
    if (kind == "Cluster") {
      FbxCluster* c = FbxCluster::Create(mScene, name.c_str());
      const FbxRecordProperty* indices = ChildArray(r, "Indexes");
      const FbxRecordProperty* weights = ChildArray(r, "Weights");
      // Index and weight go in pairs; entries beyond the shorter array are dropped. A weight that
      // is not finite counts as 0.
      const size_t n = std::min(indices ? indices->ArraySize() : 0, weights ? weights->ArraySize() : 0);
      for (size_t i = 0; i < n; ++i) c->AddControlPointIndex(static_cast<int>(indices->ArrayLong(i)), mFinite(weights->ArrayDouble(i), 0));
      c->SetTransformMatrix(MatrixOf(ChildArray(r, "Transform"), mFinite));
      c->SetTransformLinkMatrix(MatrixOf(ChildArray(r, "TransformLink"), mFinite));
      c->SetTransformAssociateModelMatrix(MatrixOf(ChildArray(r, "TransformAssociateModel"), mFinite));
      // Unlike the three matrices above, this one is set only if the file has it, so a cluster
      // without a parent matrix is not given a default one.
      if (const FbxRecordProperty* parent = ChildArray(r, "TransformParent")) c->SetTransformParentMatrix(MatrixOf(parent, mFinite));
      const std::string mode = ChildText(r, "Mode");
      c->SetLinkMode(mode == "Additive" ? FbxCluster::eAdditive : mode == "Total1" ? FbxCluster::eTotalOne : FbxCluster::eNormalize);
      return c;
    }
    return nullptr;
  }

  FbxObject* Find(std::int64_t id) const {
    auto it = mObjects.find(id);
    return it == mObjects.end() ? nullptr : it->second;
  }

  // Joins two objects by a record that holds the kind of link at 0, the source id at 1, the
  // destination id at 2 and a property name at 3. The type of the source picks the block, and the
  // type of the destination decides what the link means; pairs without a meaning here are silently
  // ignored. Each block returns, so a source is handled once.
  void Connect(const FbxRecord& c) {
    const std::string type = c.Text(0);
    FbxObject* src = Find(c.Long(1));
    const std::int64_t dstId = c.Long(2);
    const std::string property = c.Text(3);
    // Videos are not in mObjects, so a link from one arrives here with a null source. Links with
    // an unknown source that is not a video end here too.
    if (!src) {
      auto video = mVideos.find(c.Long(1));
      auto* texture = dynamic_cast<FbxFileTexture*>(Find(dstId));
      if (video != mVideos.end() && texture) {
        const FbxRecord& v = *video->second;
        // The video's name only fills a gap: a texture that has its own file name keeps it.
        if (!*texture->GetFileName()) texture->SetFileName(ChildText(v, "Filename").c_str());
        if (const FbxRecord* content = v.Find("Content")) {
          const std::string bytes = content->Text(0);
          texture->Content().assign(bytes.begin(), bytes.end());
        }
      }
      return;
    }
    FbxObject* dst = Find(dstId);
    // Dropping a link from an object to itself keeps a node from becoming its own child.
    if (!dst || src == dst) return;
    auto* dstNode = dynamic_cast<FbxNode*>(dst);
    if (auto* node = dynamic_cast<FbxNode*>(src)) {
      if (dstNode) {
        if (type == "OP" && property == "LookAtProperty") {
          dstNode->SetTarget(node);
        } else if (type == "OO" && node != mScene->GetRootNode()) {
          dstNode->AddChild(node);
        }
      } else if (auto* cluster = dynamic_cast<FbxCluster*>(dst)) {
        if (property == "AssociateModel") {
          cluster->SetAssociateModel(node);
        } else {
          cluster->SetLink(node);
        }
      }
      return;
    }
    if (auto* attribute = dynamic_cast<FbxNodeAttribute*>(src)) {
      if (dstNode) {
        // The first attribute connected to a node stays; later ones do not replace it.
        if (!dstNode->GetNodeAttribute()) dstNode->SetNodeAttribute(attribute);
      } else if (auto* channel = dynamic_cast<FbxBlendShapeChannel*>(dst); channel && attribute->Is<FbxShape>()) {
        const FbxRecord* record = mRecords[channel];
        const FbxRecordProperty* weights = record ? ChildArray(*record, "FullWeights") : nullptr;
        // Weights are matched by order of connection: the count before adding is the new shape's
        // place, so the third shape takes entry 2 of "FullWeights". A missing or short list, or a
        // bad number, gives 100.
        const size_t index = static_cast<size_t>(channel->GetTargetShapeCount());
        channel->AddTargetShape(static_cast<FbxShape*>(attribute),
                                weights && index < weights->ArraySize() ? mFinite(weights->ArrayDouble(index), 100.0) : 100.0);
      }
      return;
    }
    if (auto* material = dynamic_cast<FbxSurfaceMaterial*>(src)) {
      if (dstNode) dstNode->AddMaterial(material);
      return;
    }
    if (auto* texture = dynamic_cast<FbxTexture*>(src)) {
      if (type == "OP" && dynamic_cast<FbxSurfaceMaterial*>(dst)) {
        FbxProperty p = dst->FindProperty(property.c_str());
        // Textures can be linked to a property that the material class does not define, so it is
        // created as a colour to keep the link.
        if (!p.IsValid()) p = dst->CreateProperty(property.c_str(), eFbxDouble3, "Color", true);
        p.ConnectSrcObject(texture);
      }
      return;
    }
    if (auto* curve = dynamic_cast<FbxAnimCurve*>(src)) {
      if (auto* node = dynamic_cast<FbxAnimCurveNode*>(dst)) {
        std::string channel = property.rfind("d|", 0) == 0 ? property.substr(2) : property;
        int index = node->FindChannel(channel.c_str());
        // A curve may name a channel that its node's property table did not list; the channel is
        // then added with default 0 so that the curve is not lost.
        if (index < 0) index = node->AddChannel(channel.c_str(), 0.0);
        node->ConnectToChannel(curve, index);
      }
      return;
    }
    if (auto* node = dynamic_cast<FbxAnimCurveNode*>(src)) {
      if (auto* layer = dynamic_cast<FbxAnimLayer*>(dst)) {
        // A curve node takes two kinds of link: to its layers, and by "OP" to the property it
        // drives. Here they are just recorded; BindCurveNodes brings them together.
        layer->ConnectSrcObject(node);
      } else if (type == "OP") {
        node->SetTarget(dst, property.c_str());
      }
      return;
    }
    if (auto* layer = dynamic_cast<FbxAnimLayer*>(src)) {
      if (auto* stack = dynamic_cast<FbxAnimStack*>(dst)) stack->AddMember(layer);
      return;
    }
    if (auto* deformer = dynamic_cast<FbxDeformer*>(src)) {
      if (auto* geometry = dynamic_cast<FbxGeometry*>(dst)) geometry->AddDeformer(deformer);
      return;
    }
    if (auto* cluster = dynamic_cast<FbxCluster*>(src)) {
      if (auto* skin = dynamic_cast<FbxSkin*>(dst)) skin->AddCluster(cluster);
      return;
    }
    if (auto* channel = dynamic_cast<FbxBlendShapeChannel*>(src)) {
      if (auto* shape = dynamic_cast<FbxBlendShape*>(dst)) shape->AddBlendShapeChannel(channel);
      return;
    }
    if (auto* cache = dynamic_cast<FbxCache*>(src)) {
      if (auto* deformer = dynamic_cast<FbxVertexCacheDeformer*>(dst)) deformer->SetCache(cache);
    }
  }

  // The model holds a shape as a position for every control point of its mesh: the mesh's
  // point plus the shape's offset where the shape moves it.
  void ResolveShapes() {
    // A shape can be reached more than once, through several channels or meshes. It is converted
    // only the first time, against the mesh met first; a second pass would take its finished
    // positions for offsets and add the mesh's points again.
    std::unordered_set<const FbxShape*> resolved;
    for (const FbxObject* object : mScene->Sources()) {
      const auto* mesh = dynamic_cast<const FbxMesh*>(object);
      if (!mesh) continue;
      const int count = mesh->GetControlPointsCount();
      for (int b = 0; b < mesh->GetDeformerCount(FbxDeformer::eBlendShape); ++b) {
        auto* deformer = static_cast<FbxBlendShape*>(mesh->GetDeformer(b, FbxDeformer::eBlendShape));
        for (int c = 0; c < deformer->GetBlendShapeChannelCount(); ++c) {
          FbxBlendShapeChannel* channel = deformer->GetBlendShapeChannel(c);
          for (int t = 0; t < channel->GetTargetShapeCount(); ++t) {
            FbxShape* shape = channel->GetTargetShape(t);
            if (!shape || !resolved.insert(shape).second) continue;
            std::vector<FbxVector4> points(mesh->GetControlPoints(), mesh->GetControlPoints() + count);
            for (int i = 0; i < shape->GetControlPointsCount(); ++i) {
              // Without an index list, offset i belongs to point i. Offsets for points the mesh
              // does not have are skipped, and two offsets for one point add up.
              const int index = shape->mIndices.empty() ? i : shape->mIndices[static_cast<size_t>(i)];
              if (index < 0 || index >= count) continue;
              const FbxVector4& offset = shape->GetControlPoints()[i];
              FbxVector4& point = points[static_cast<size_t>(index)];
              // Only x, y and z are added, so the mesh point's fourth component carries over. A
              // point at (1, 2, 3) with offset (0, 0.5, 0) ends at (1, 2.5, 3).
              for (int k = 0; k < 3; ++k) point[k] += offset[k];
            }
            shape->InitControlPoints(count);
            std::copy(points.begin(), points.end(), shape->GetControlPoints());
            // The list must go once the shape has one position for every point of the mesh; its
            // old entries would no longer match the points.
            shape->mIndices.clear();
          }
        }
      }
    }
  }

  // Curve nodes drive their target's property on every layer they belong to.
  void BindCurveNodes() {
    for (int i = 0; i < mScene->GetSrcObjectCount<FbxAnimCurveNode>(); ++i) {
      FbxAnimCurveNode* node = mScene->GetSrcObject<FbxAnimCurveNode>(i);
      FbxObject* target = node->GetTargetObject();
      if (!target) continue;
      FbxProperty p = target->FindProperty(node->GetTargetProperty());
      if (!p.IsValid()) continue;
      for (FbxObject* d : node->Destinations()) {
        if (auto* layer = dynamic_cast<FbxAnimLayer*>(d)) p.Slot()->curveNodes.emplace_back(layer, node);
      }
    }
  }

  // Makes one take for every animation stack, whether or not the file has a "Takes" record. The
  // spans come from the stack and are replaced by those of a "Take" with the same name; if several
  // match, the last one that gives a span wins.
  void Takes(const FbxRecord& root) {
    const FbxRecord* takes = root.Find("Takes");
    std::vector<FbxTakeInfo>& out = mScene->Takes();
    for (int i = 0; i < mScene->GetSrcObjectCount<FbxAnimStack>(); ++i) {
      FbxAnimStack* stack = mScene->GetSrcObject<FbxAnimStack>(i);
      FbxTakeInfo info;
      info.mName = stack->GetName();
      info.mImportName = stack->GetName();
      info.mDescription = stack->Description.Get();
      info.mLocalTimeSpan = stack->GetLocalTimeSpan();
      info.mReferenceTimeSpan = stack->GetReferenceTimeSpan();
      if (takes) {
        for (const FbxRecord& t : takes->children) {
          if (t.name != "Take" || t.Text(0) != stack->GetName()) continue;
          if (const FbxRecord* local = t.Find("LocalTime")) {
            info.mLocalTimeSpan = FbxTimeSpan(FbxTime(local->Long(0)), FbxTime(local->Long(1)));
          }
          if (const FbxRecord* reference = t.Find("ReferenceTime")) {
            info.mReferenceTimeSpan = FbxTimeSpan(FbxTime(reference->Long(0)), FbxTime(reference->Long(1)));
          }
        }
      }
      out.push_back(info);
    }
  }

  // Reads the i-th group of three numbers: i = 2 takes entries 6, 7 and 8. The caller must make
  // sure that the array reaches that far. w is 1 for positions, and shapes and normals pass 0.
  FbxVector4 Point(const FbxRecordProperty* v, size_t i, double w = 1) {
    return FbxVector4(mFinite(v->ArrayDouble(3 * i), 0), mFinite(v->ArrayDouble(3 * i + 1), 0), mFinite(v->ArrayDouble(3 * i + 2), 0), w);
  }

  FbxDouble3 Point3(const FbxRecord& r) { return FbxDouble3(mFinite(r.Double(0), 0), mFinite(r.Double(1), 0), mFinite(r.Double(2), 0)); }

  // Key values are single precision: a number beyond its range is not finite there.
  float FiniteFloat(double value, float fallback) {
    // Comparing before the cast covers the bad cases in one test: a NaN fails the comparison, and
    // infinities and numbers such as 1e39 exceed the largest float. The count goes into the same
    // total as the double-precision reads.
    if (std::fabs(value) <= static_cast<double>(std::numeric_limits<float>::max())) return static_cast<float>(value);
    ++mFinite.count;
    return fallback;
  }

 public:
  std::int64_t NonFiniteCount() const { return mFinite.count; }

 private:
  FbxScene* mScene;
  FiniteGuard mFinite;
  // Filled by Object and read through Find; the reader uses these pointers but never deletes the
  // objects.
  std::unordered_map<std::int64_t, FbxObject*> mObjects;
  std::unordered_map<const FbxObject*, const FbxRecord*> mRecords;
  std::unordered_map<std::int64_t, const FbxRecord*> mVideos;
};

}  // namespace

// Returns false with a message in error when there is no scene or the records hold no "Objects";
// on success error is not written. nonFinite is reset first, so it is valid on every return. The
// reader lives only for this call, which keeps its pointers into the records from outliving them.
bool FbxBuildScene(const FbxRecord& records, FbxScene* scene, std::string& error, std::int64_t& nonFinite) {
  nonFinite = 0;
  if (!scene) {
    error = "No scene";
    return false;
  }
  SceneReader reader(scene);
  const bool built = reader.Build(records, error);
  nonFinite = reader.NonFiniteCount();
  return built;
}
