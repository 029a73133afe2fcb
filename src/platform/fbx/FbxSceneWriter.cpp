// The scene model as the records of a binary FBX 7.4 file.
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

#include "platform/fbx/FbxAnimation.h"
#include "platform/fbx/FbxIO.h"

namespace {

using P = FbxRecordProperty;

// "name\x00\x01Class", the binary form of an object's name.
std::string ObjectName(const char* name, const char* kind) {
  // A null name counts as empty. The two separator bytes are pushed one at a time because a string
  // literal appended with += would end at its zero byte. "Cube" with "Model" gives 11 bytes: 4,
  // the 2 separators and 5.
  std::string s = name ? name : "";
  s.push_back('\0');
  s.push_back('\1');
  s += kind;
  return s;
}

// The returned strings are the format's own spellings, "ByVertice" included, so a tidier spelling
// here would change what readers see.
const char* MappingName(FbxLayerElement::EMappingMode m) {
  switch (m) {
    case FbxLayerElement::eByControlPoint: return "ByVertice";
    case FbxLayerElement::eByPolygonVertex: return "ByPolygonVertex";
    case FbxLayerElement::eByPolygon: return "ByPolygon";
    case FbxLayerElement::eByEdge: return "ByEdge";
    case FbxLayerElement::eAllSame: return "AllSame";
    default: return "NoMappingInformation";
  }
}

// Any mode but eDirect is declared as IndexToDirect. Mesh writes the index arrays of normals and
// UVs under the same test, so the declaration and the data agree.
const char* ReferenceName(FbxLayerElement::EReferenceMode r) {
  return r == FbxLayerElement::eDirect ? "Direct" : "IndexToDirect";
}

// Writes the four leading strings of a "P" record and returns it, so that the caller can append
// the values behind them. The order name, type, label, flags is fixed by position; the values must
// come last.
FbxRecord& Property(FbxRecord& table, const std::string& name, const char* type, const char* label, const char* flags) {
  FbxRecord& p = table.Add("P");
  p.Prop(P::String(name)).Prop(P::String(type)).Prop(P::String(label)).Prop(P::String(flags));
  return p;
}

// The type of the stored value picks the record's type name, label and value layout. The "A" flag
// is passed on for floating-point numbers, vectors and colours; booleans, enums, integers, times
// and strings get empty flags even if the slot is animatable. A slot of a type not listed here
// produces no record.
void WriteSlot(FbxRecord& table, const FbxPropertySlot& slot) {
  const char* flags = slot.animatable ? "A" : "";
  const FbxPropertyValue& v = slot.value;
  const char* type = slot.fileType.c_str();
  switch (v.type) {
    case eFbxBool: Property(table, slot.name, "bool", "", "").Prop(P::Int(v.integer ? 1 : 0)); break;
    case eFbxEnum: Property(table, slot.name, "enum", "", "").Prop(P::Int(static_cast<std::int32_t>(v.integer))); break;
    case eFbxInt:
    case eFbxLongLong:
      Property(table, slot.name, "int", "Integer", "").Prop(P::Int(static_cast<std::int32_t>(v.integer)));
      break;
    case eFbxFloat:
    case eFbxDouble:
      // The slot's own file type is kept as the type name, and the label "Number" goes with plain
      // "double" alone.
      Property(table, slot.name, type, slot.fileType == "double" ? "Number" : "", flags).Prop(P::Double(v.number[0]));
      break;
    case eFbxDouble2:
      Property(table, slot.name, "Vector2D", "Vector2", flags).Prop(P::Double(v.number[0])).Prop(P::Double(v.number[1]));
      break;
    case eFbxDouble3: {
      // The label has to fit the type name: "Vector3D" takes "Vector", "ColorRGB" takes "Color",
      // and other three-component types keep an empty label.
      const char* label = slot.fileType == "Vector3D" ? "Vector" : slot.fileType == "ColorRGB" ? "Color" : "";
      FbxRecord& p = Property(table, slot.name, type, label, flags);
      for (int i = 0; i < 3; ++i) p.Prop(P::Double(v.number[i]));
      break;
    }
    case eFbxDouble4: {
      FbxRecord& p = Property(table, slot.name, "ColorAndAlpha", "", flags);
      for (int i = 0; i < 4; ++i) p.Prop(P::Double(v.number[i]));
      break;
    }
    // Times are stored as the raw 64-bit count, without conversion to seconds or frames.
    case eFbxTime: Property(table, slot.name, "KTime", "Time", "").Prop(P::Long(v.integer)); break;
    case eFbxString: Property(table, slot.name, "KString", "", "").Prop(P::String(v.text)); break;
    default: break;
  }
}

// Adds one "P" record per slot in the object's own order, and an empty table if it has no
// properties. Only values are written here; links from other objects into a property are added by
// the callers through ConnectProperty.
void WriteProperties(FbxRecord& record, const FbxObject* object) {
  FbxRecord& table = record.Block("Properties70");
  for (int i = 0; i < object->GetPropertyCount(); ++i) WriteSlot(table, *object->GetSlot(i));
}

// Flattens four-component points into one array, keeping the first components of each. Positions
// and normals ask for 3 and drop the fourth value, curve points ask for 4. Two points at 3
// components give 6 numbers; a count of zero gives an empty array without touching the pointer.
std::vector<double> Doubles(const FbxVector4* points, int count, int components) {
  std::vector<double> out;
  out.reserve(static_cast<size_t>(count) * components);
  for (int i = 0; i < count; ++i) {
    for (int c = 0; c < components; ++c) out.push_back(points[i][c]);
  }
  return out;
}

std::vector<std::int64_t> Ints(const std::vector<int>& v) { return std::vector<std::int64_t>(v.begin(), v.end()); }

// Turns one scene into a record tree in a single run of Write. Objects go flat into the Objects
// block, and their relations go into Connections as pairs of ids. Nodes are walked depth first,
// each pulling in its attribute, materials, textures and deformers; animation follows. mWritten
// keeps a shared object from being written twice, while its connections are still added for each
// user. mCounts collects the totals for Definitions, and relations that have to wait for the whole
// tree are parked in mTargets and mLinks.
class SceneWriter {
 public:
  SceneWriter(FbxScene* scene, bool embed, FbxRecord& out) : mScene(scene), mEmbed(embed), mOut(out) {}

  // The order of the calls matters. Animation has to follow the node walk, because it checks
  // mWritten to see whether a driven object was reached. Definitions has to follow both, because
  // it reports the counts they build up.
  void Write() {
    Header();
    Settings();
    Documents();
    mOut.Block("References");
    // The three blocks are created now to fix their place in the file, and filled later through
    // these pointers. This relies on a record keeping its address while siblings are added after
    // it.
    mDefinitions = &mOut.Block("Definitions");
    mObjects = &mOut.Block("Objects");
    mConnections = &mOut.Block("Connections");
    FbxNode* root = mScene->GetRootNode();
    // The root gets no Model record of its own. Its children are connected to id 0, which stands
    // for the root in the file; without a root no models are written.
    for (int i = 0; root && i < root->GetChildCount(); ++i) Node(root->GetChild(i), 0);
    Animation();
    Definitions();
    Takes();
  }

 private:
  // The root maps to 0, the same value that Documents writes as RootNode. Other objects use their
  // unique id, so records and connections must both take ids from here to match.
  FbxLongLong Id(const FbxObject* o) const { return o == mScene->GetRootNode() ? 0 : o->GetUniqueID(); }

  void Connect(const FbxObject* child, const FbxObject* parent) { Connect(Id(child), Id(parent)); }
  // "OO" links object to object. The child id comes first and the parent id second; swapping them
  // would reverse the hierarchy.
  void Connect(FbxLongLong child, FbxLongLong parent) {
    mConnections->Add("C").Prop(P::String("OO")).Prop(P::Long(child)).Prop(P::Long(parent));
  }
  // "OP" links an object to a named property of the parent, as for a texture feeding a material
  // colour or a curve node driving a transform.
  void ConnectProperty(FbxLongLong child, FbxLongLong parent, const std::string& property) {
    mConnections->Add("C").Prop(P::String("OP")).Prop(P::Long(child)).Prop(P::Long(parent)).Prop(P::String(property));
  }

  // Starts an object record and counts it under the same type name that Definitions reports, so a
  // record added to mObjects without this call has to raise its count itself. The kind becomes
  // part of the name and may differ from the type: a cluster is a "Deformer" record of kind
  // "SubDeformer" and subclass "Cluster".
  FbxRecord& Object(const char* type, const FbxObject* o, const char* kind, const char* subclass) {
    ++mCounts[type];
    FbxRecord& r = mObjects->Block(type);
    r.Prop(P::Long(Id(o))).Prop(P::String(ObjectName(o->GetName(), kind))).Prop(P::String(subclass));
    return r;
  }

  // True on the first call for an object and false afterwards. The object is marked before its
  // record is written, so a second path to it meanwhile finds it taken.
  bool Once(const FbxObject* o) { return mWritten.insert(o).second; }

  void Header() {
    FbxRecord& h = mOut.Block("FBXHeaderExtension");
    h.Add("FBXHeaderVersion").Prop(P::Int(1003));
    h.Add("FBXVersion").Prop(P::Int(7400));
    h.Add("EncryptionType").Prop(P::Int(0));
    h.Add("Creator").Prop(P::String("FBX SDK/FBX Plugins version 2015.1"));
    FbxRecord& info = h.Block("SceneInfo");
    info.Prop(P::String(ObjectName("GlobalInfo", "SceneInfo"))).Prop(P::String("UserData"));
    info.Add("Type").Prop(P::String("UserData"));
    info.Add("Version").Prop(P::Int(100));
    FbxRecord& meta = info.Block("MetaData");
    meta.Add("Version").Prop(P::Int(100));
    const FbxDocumentInfo* d = mScene->GetSceneInfo();
    meta.Add("Title").Prop(P::String(d ? d->mTitle.Text() : ""));
    meta.Add("Subject").Prop(P::String(d ? d->mSubject.Text() : ""));
    meta.Add("Author").Prop(P::String(d ? d->mAuthor.Text() : ""));
    meta.Add("Keywords").Prop(P::String(d ? d->mKeywords.Text() : ""));
    meta.Add("Revision").Prop(P::String(d ? d->mRevision.Text() : ""));
    meta.Add("Comment").Prop(P::String(d ? d->mComment.Text() : ""));
    // Without document info the texts above are blank and the property table is empty, but the
    // same records are present in either case.
    if (d) {
      WriteProperties(info, d);
    } else {
      info.Block("Properties70");
    }
    mOut.Add("Creator").Prop(P::String("FBX SDK/FBX Plugins version 2015.1"));
  }

  void Settings() {
    const FbxGlobalSettings& s = mScene->GetGlobalSettings();
    FbxRecord& g = mOut.Block("GlobalSettings");
    g.Add("Version").Prop(P::Int(1000));
    FbxRecord& t = g.Block("Properties70");
    // Each axis is stored as an index and a separate sign, which ToFile splits out of the axis
    // system.
    int up, upSign, front, frontSign, coord, coordSign;
    s.GetAxisSystem().ToFile(up, upSign, front, frontSign, coord, coordSign);
    // Of the original axis system only the up axis goes into the file; the other four results land
    // in a scratch array.
    int originalUp, originalUpSign, unused[4];
    s.GetOriginalUpAxisSystem().ToFile(originalUp, originalUpSign, unused[0], unused[1], unused[2], unused[3]);
    Property(t, "UpAxis", "int", "Integer", "").Prop(P::Int(up));
    Property(t, "UpAxisSign", "int", "Integer", "").Prop(P::Int(upSign));
    Property(t, "FrontAxis", "int", "Integer", "").Prop(P::Int(front));
    Property(t, "FrontAxisSign", "int", "Integer", "").Prop(P::Int(frontSign));
    Property(t, "CoordAxis", "int", "Integer", "").Prop(P::Int(coord));
    Property(t, "CoordAxisSign", "int", "Integer", "").Prop(P::Int(coordSign));
    Property(t, "OriginalUpAxis", "int", "Integer", "").Prop(P::Int(originalUp));
    Property(t, "OriginalUpAxisSign", "int", "Integer", "").Prop(P::Int(originalUpSign));
    Property(t, "UnitScaleFactor", "double", "Number", "").Prop(P::Double(s.GetSystemUnit().GetScaleFactor()));
    Property(t, "OriginalUnitScaleFactor", "double", "Number", "")
        .Prop(P::Double(s.GetOriginalSystemUnit().GetScaleFactor()));
    const FbxColor a = s.GetAmbientColor();
    Property(t, "AmbientColor", "ColorRGB", "Color", "").Prop(P::Double(a.mRed)).Prop(P::Double(a.mGreen)).Prop(P::Double(a.mBlue));
    Property(t, "DefaultCamera", "KString", "", "").Prop(P::String(s.GetDefaultCamera().Text()));
    Property(t, "TimeMode", "enum", "", "").Prop(P::Int(s.GetTimeMode()));
    // This value and the next are constants, whatever the scene's settings hold.
    Property(t, "TimeProtocol", "enum", "", "").Prop(P::Int(2));
    Property(t, "SnapOnFrameMode", "enum", "", "").Prop(P::Int(0));
    FbxTimeSpan span;
    s.GetTimelineDefaultTimeSpan(span);
    Property(t, "TimeSpanStart", "KTime", "Time", "").Prop(P::Long(span.GetStart().Get()));
    Property(t, "TimeSpanStop", "KTime", "Time", "").Prop(P::Long(span.GetStop().Get()));
    Property(t, "CustomFrameRate", "double", "Number", "").Prop(P::Double(s.GetCustomFrameRate()));
  }

  void Documents() {
    FbxRecord& d = mOut.Block("Documents");
    d.Add("Count").Prop(P::Int(1));
    FbxRecord& doc = d.Block("Document");
    doc.Prop(P::Long(mScene->GetUniqueID())).Prop(P::String("Scene")).Prop(P::String("Scene"));
    FbxRecord& t = doc.Block("Properties70");
    // This property is declared with its four strings but carries no value.
    Property(t, "SourceObject", "object", "", "");
    const FbxAnimStack* current = mScene->GetCurrentAnimationStack();
    // With no current stack chosen, the first one is named, and with no stack at all the name is
    // blank. Takes uses the same fallback, so the two places name the same stack.
    if (!current) current = mScene->GetSrcObject<FbxAnimStack>(0);
    Property(t, "ActiveAnimStackName", "KString", "", "").Prop(P::String(current ? current->GetName() : ""));
    doc.Add("RootNode").Prop(P::Long(0));
  }

  // Gives the subclass of a Model record. A node without an attribute, or with one of a kind not
  // listed, becomes "Null". Attribute reuses this for skeletons, so that a joint's model and its
  // attribute carry the same string.
  static const char* ModelClass(const FbxNode* node) {
    const FbxNodeAttribute* a = node->GetNodeAttribute();
    if (!a) return "Null";
    switch (a->GetAttributeType()) {
      case FbxNodeAttribute::eMesh: return "Mesh";
      case FbxNodeAttribute::eNurbsCurve: return "NurbsCurve";
      case FbxNodeAttribute::eLight: return "Light";
      case FbxNodeAttribute::eCamera: return "Camera";
      case FbxNodeAttribute::eSkeleton: {
        const auto* s = static_cast<const FbxSkeleton*>(a);
        // A skeleton type other than root, limb or effector falls through to "LimbNode".
        return s->GetSkeletonType() == FbxSkeleton::eRoot ? "Root"
               : s->GetSkeletonType() == FbxSkeleton::eLimb ? "Limb"
               : s->GetSkeletonType() == FbxSkeleton::eEffector ? "Effector" : "LimbNode";
      }
      default: return "Null";
    }
  }

  // Writes one node, then what hangs on it, then its children. The parent is passed as an id
  // rather than a node, so that the top-level call can hand in 0 for the root.
  void Node(FbxNode* node, FbxLongLong parent) {
    if (!Once(node)) return;
    FbxRecord& m = Object("Model", node, "Model", ModelClass(node));
    m.Add("Version").Prop(P::Int(232));
    WriteProperties(m, node);
    m.Add("Shading").Prop(P::Bool(node->GetShadingMode() != FbxNode::eWireFrame));
    m.Add("Culling").Prop(P::String("CullingOff"));
    Connect(Id(node), parent);
    if (FbxNodeAttribute* a = node->GetNodeAttribute()) Attribute(a, node);
    for (int i = 0; i < node->GetMaterialCount(); ++i) {
      // Material writes a record only at the first use, but the connection is added for each slot
      // of each node. Connections follow the slot order, and the material indices of the mesh's
      // polygons count by that order.
      Material(node->GetMaterial(i));
      Connect(node->GetMaterial(i), node);
    }
    // The target may lie further on in the tree and not be written yet, so the pair waits until
    // Animation can tell whether it was reached.
    if (node->GetTarget()) mTargets.emplace_back(node->GetTarget(), node);
    for (int i = 0; i < node->GetChildCount(); ++i) Node(node->GetChild(i), Id(node));
  }

  void Attribute(FbxNodeAttribute* a, FbxNode* node) {
    // An attribute shared by several nodes gets one record and one connection per node. The
    // connection therefore comes before the early return.
    const bool first = Once(a);
    Connect(a, node);
    if (!first) return;
    switch (a->GetAttributeType()) {
      case FbxNodeAttribute::eMesh: Mesh(static_cast<FbxMesh*>(a)); break;
      case FbxNodeAttribute::eNurbsCurve: Curve(static_cast<FbxNurbsCurve*>(a)); break;
      case FbxNodeAttribute::eLight: {
        FbxRecord& r = Object("NodeAttribute", a, "NodeAttribute", "Light");
        WriteProperties(r, a);
        r.Add("TypeFlags").Prop(P::String("Light"));
        r.Add("GeometryVersion").Prop(P::Int(124));
        break;
      }
      case FbxNodeAttribute::eCamera: {
        auto* c = static_cast<FbxCamera*>(a);
        FbxRecord& r = Object("NodeAttribute", a, "NodeAttribute", "Camera");
        WriteProperties(r, a);
        r.Add("TypeFlags").Prop(P::String("Camera"));
        r.Add("GeometryVersion").Prop(P::Int(124));
        const FbxDouble3 pos = c->Position.Get(), up = c->UpVector.Get(), look = c->InterestPosition.Get();
        r.Add("Position").Prop(P::Double(pos[0])).Prop(P::Double(pos[1])).Prop(P::Double(pos[2]));
        r.Add("Up").Prop(P::Double(up[0])).Prop(P::Double(up[1])).Prop(P::Double(up[2]));
        r.Add("LookAt").Prop(P::Double(look[0])).Prop(P::Double(look[1])).Prop(P::Double(look[2]));
        // These display records are fixed values and do not depend on the camera.
        r.Add("ShowInfoOnMoving").Prop(P::Int(1));
        r.Add("ShowAudio").Prop(P::Int(0));
        r.Add("AudioColor").Prop(P::Double(0)).Prop(P::Double(1)).Prop(P::Double(0));
        r.Add("CameraOrthoZoom").Prop(P::Double(1));
        break;
      }
      case FbxNodeAttribute::eSkeleton: {
        FbxRecord& r = Object("NodeAttribute", a, "NodeAttribute", ModelClass(node));
        WriteProperties(r, a);
        r.Add("TypeFlags").Prop(P::String("Skeleton"));
        break;
      }
      // Other attribute kinds are kept as a "Null" attribute with their properties, matching the
      // "Null" class that ModelClass gives their node.
      default: {
        FbxRecord& r = Object("NodeAttribute", a, "NodeAttribute", "Null");
        WriteProperties(r, a);
        r.Add("TypeFlags").Prop(P::String("Null"));
      }
    }
  }

  // Writes the head that layer elements share and lets fill add the data arrays. A null element
  // writes nothing and is not listed, and fill is not called, so the callbacks may use the element
  // without a check. The name pushed into mLayerTypes is what later gets the element into the
  // mesh's Layer block.
  template <typename Element, typename Fill>
  void LayerElement(FbxRecord& g, const char* name, const Element* e, int version, Fill fill) {
    if (!e) return;
    FbxRecord& r = g.Block(name);
    // The element's index within its type. The Layer block refers to it as TypedIndex 0, so the
    // two must stay equal.
    r.Prop(P::Int(0));
    r.Add("Version").Prop(P::Int(version));
    r.Add("Name").Prop(P::String(e->GetName()));
    r.Add("MappingInformationType").Prop(P::String(MappingName(e->GetMappingMode())));
    r.Add("ReferenceInformationType").Prop(P::String(ReferenceName(e->GetReferenceMode())));
    fill(r);
    mLayerTypes.push_back(name);
  }

  // Writes positions, then polygon corners, then the layer elements, then the Layer block that
  // ties those elements together. The deformers come last, as objects of their own connected to
  // this geometry.
  void Mesh(FbxMesh* mesh) {
    FbxRecord& g = Object("Geometry", mesh, "Geometry", "Mesh");
    g.Block("Properties70");
    g.Add("GeometryVersion").Prop(P::Int(124));
    g.Add("Vertices").Prop(P::DoubleArray(Doubles(mesh->GetControlPoints(), mesh->GetControlPointsCount(), 3)));
    std::vector<std::int64_t> corners;
    corners.reserve(mesh->GetPolygonVertexCount());
    for (int p = 0; p < mesh->GetPolygonCount(); ++p) {
      const int size = mesh->GetPolygonSize(p);
      for (int k = 0; k < size; ++k) {
        const int v = mesh->GetPolygonVertex(p, k);
        // The last corner of a polygon is stored as -v - 1, which marks where the polygon ends
        // without a separate size array. A triangle 0, 1, 2 becomes 0, 1, -3. Plain negation would
        // not do, since a polygon ending at vertex 0 could not be marked; here it ends in -1.
        corners.push_back(k + 1 == size ? -v - 1 : v);
      }
    }
    g.Add("PolygonVertexIndex").Prop(P::IntArray(std::move(corners)));
    // The list is a member shared by all meshes, so without this the Layer block would also name
    // elements of the mesh written before.
    mLayerTypes.clear();
    if (const FbxLayerElementNormal* n = mesh->GetElementNormal()) {
      LayerElement(g, "LayerElementNormal", n, 101, [n](FbxRecord& r) {
        const auto& d = n->GetDirectArray().Items();
        r.Add("Normals").Prop(P::DoubleArray(Doubles(d.data(), static_cast<int>(d.size()), 3)));
        if (n->GetReferenceMode() != FbxLayerElement::eDirect) {
          r.Add("NormalsIndex").Prop(P::IntArray(Ints(n->GetIndexArray().Items())));
        }
      });
    }
    if (const FbxLayerElementUV* uv = mesh->GetElementUV()) {
      LayerElement(g, "LayerElementUV", uv, 101, [uv](FbxRecord& r) {
        std::vector<double> values;
        // Coordinates are interleaved as u, v, u, v, so the array holds two numbers per entry.
        for (const FbxVector2& v : uv->GetDirectArray().Items()) {
          values.push_back(v[0]);
          values.push_back(v[1]);
        }
        r.Add("UV").Prop(P::DoubleArray(std::move(values)));
        if (uv->GetReferenceMode() != FbxLayerElement::eDirect) r.Add("UVIndex").Prop(P::IntArray(Ints(uv->GetIndexArray().Items())));
      });
    }
    // Smoothing and polygon groups may each be missing from the layer; LayerElement skips a null
    // one before the callback could follow it.
    if (const FbxLayer* layer = mesh->GetLayer(0)) {
      LayerElement(g, "LayerElementSmoothing", layer->GetSmoothing(), 102, [layer](FbxRecord& r) {
        r.Add("Smoothing").Prop(P::IntArray(Ints(layer->GetSmoothing()->GetDirectArray().Items())));
      });
      LayerElement(g, "LayerElementPolygonGroup", layer->GetPolygonGroups(), 101, [layer](FbxRecord& r) {
        r.Add("PolygonGroup").Prop(P::IntArray(Ints(layer->GetPolygonGroups()->GetDirectArray().Items())));
      });
    }
    if (const FbxLayerElementMaterial* m = mesh->GetElementMaterial()) {
      LayerElement(g, "LayerElementMaterial", m, 101, [m, mesh](FbxRecord& r) {
        // This is a copy, so fitting its length below leaves the mesh as it was.
        std::vector<int> indices = m->GetIndexArray().Items();
        // Every polygon names a material, or the one entry covers all.
        if (m->GetMappingMode() == FbxLayerElement::eByPolygon) {
          // Missing entries are filled with material 0 and surplus ones cut. With 5 polygons and
          // the indices 1, 2, 0 the file gets 1, 2, 0, 0, 0.
          indices.resize(mesh->GetPolygonCount(), 0);
        } else {
          indices.resize(1, 0);
        }
        r.Add("Materials").Prop(P::IntArray(Ints(indices)));
      });
    }
    // The one Layer block lists the elements actually written above. A mesh without any gets no
    // Layer block.
    if (!mLayerTypes.empty()) {
      FbxRecord& layer = g.Block("Layer");
      layer.Prop(P::Int(0));
      layer.Add("Version").Prop(P::Int(100));
      for (const std::string& type : mLayerTypes) {
        FbxRecord& e = layer.Block("LayerElement");
        e.Add("Type").Prop(P::String(type));
        e.Add("TypedIndex").Prop(P::Int(0));
      }
    }
    Deformers(mesh);
  }

  // Writes a NURBS curve as geometry; the overload taking an FbxAnimCurve writes animation keys
  // instead, and the argument type decides between them.
  void Curve(FbxNurbsCurve* curve) {
    FbxRecord& g = Object("Geometry", curve, "Geometry", "NurbsCurve");
    g.Block("Properties70");
    g.Add("Type").Prop(P::String("NurbsCurve"));
    g.Add("NurbsCurveVersion").Prop(P::Int(100));
    g.Add("Order").Prop(P::Int(curve->GetOrder()));
    g.Add("Dimension").Prop(P::Int(curve->GetDimension()));
    g.Add("Form").Prop(P::String(curve->GetType() == FbxNurbsCurve::eClosed     ? "Closed"
                                 : curve->GetType() == FbxNurbsCurve::ePeriodic ? "Periodic"
                                                                                 : "Open"));
    g.Add("Rational").Prop(P::Int(curve->IsRational() ? 1 : 0));
    // Four numbers per point, so the fourth component goes into the file along with x, y and z,
    // for rational and other curves alike.
    g.Add("Points").Prop(P::DoubleArray(Doubles(curve->GetControlPoints(), curve->GetControlPointsCount(), 4)));
    g.Add("KnotVector").Prop(P::DoubleArray(curve->Knots()));
  }

  // Writes the skins, blend shapes and vertex caches of a geometry, with their parts, and connects
  // them to it. A deformer met again through another geometry is only connected, since its
  // clusters or channels are already written.
  void Deformers(FbxGeometry* geometry) {
    for (int i = 0; i < geometry->GetDeformerCount(); ++i) {
      FbxDeformer* d = geometry->GetDeformer(i);
      if (!Once(d)) {
        Connect(d, geometry);
        continue;
      }
      if (d->GetDeformerType() == FbxDeformer::eSkin) {
        auto* skin = static_cast<FbxSkin*>(d);
        FbxRecord& r = Object("Deformer", skin, "Deformer", "Skin");
        r.Add("Version").Prop(P::Int(101));
        r.Add("Link_DeformAcuracy").Prop(P::Double(50));
        for (int c = 0; c < skin->GetClusterCount(); ++c) Cluster(skin->GetCluster(c), skin);
      } else if (d->GetDeformerType() == FbxDeformer::eBlendShape) {
        auto* shape = static_cast<FbxBlendShape*>(d);
        FbxRecord& r = Object("Deformer", shape, "Deformer", "BlendShape");
        r.Add("Version").Prop(P::Int(100));
        // The geometry goes along because target shapes are stored as offsets from its control
        // points.
        for (int c = 0; c < shape->GetBlendShapeChannelCount(); ++c) Channel(shape->GetBlendShapeChannel(c), shape, geometry);
      } else if (d->GetDeformerType() == FbxDeformer::eVertexCache) {
        auto* cacheDeformer = static_cast<FbxVertexCacheDeformer*>(d);
        FbxRecord& r = Object("Deformer", d, "Deformer", "VertexCacheDeformer");
        r.Add("Version").Prop(P::Int(100));
        WriteProperties(r, d);
        if (FbxCache* cache = cacheDeformer->GetCache()) {
          // Several deformers may play the same cache: it gets one record, while the connection
          // below is added for each of them.
          if (Once(cache)) {
            FbxRecord& c = Object("Cache", cache, "Cache", "");
            c.Add("Version").Prop(P::Int(100));
            FbxRecord& t = c.Block("Properties70");
            FbxString relative, absolute;
            cache->GetCacheFileName(relative, absolute);
            Property(t, "CacheFile", "KString", "", "").Prop(P::String(relative.Text()));
            Property(t, "CacheFileAbsolutePath", "KString", "", "").Prop(P::String(absolute.Text()));
            Property(t, "CacheFileType", "enum", "", "").Prop(P::Int(cache->GetCacheFileFormat() == FbxCache::eMayaCache ? 1 : 0));
          }
          Connect(cache, d);
        }
      } else {
        continue;
      }
      Connect(d, geometry);
    }
  }

  // Lists the 16 values row by row, with the column running fastest.
  static std::vector<double> MatrixValues(const FbxAMatrix& m) {
    std::vector<double> v;
    for (int i = 0; i < 4; ++i) {
      for (int j = 0; j < 4; ++j) v.push_back(m.Get(i, j));
    }
    return v;
  }

  void Cluster(FbxCluster* cluster, FbxSkin* skin) {
    FbxRecord& r = Object("Deformer", cluster, "SubDeformer", "Cluster");
    r.Add("Version").Prop(P::Int(100));
    r.Add("UserData").Prop(P::String("")).Prop(P::String(""));
    // The same count bounds both arrays, so entry k of Weights belongs to the control point at
    // entry k of Indexes.
    const int n = cluster->GetControlPointIndicesCount();
    r.Add("Indexes").Prop(P::IntArray(std::vector<std::int64_t>(cluster->GetControlPointIndices(), cluster->GetControlPointIndices() + n)));
    r.Add("Weights").Prop(P::DoubleArray(std::vector<double>(cluster->GetControlPointWeights(), cluster->GetControlPointWeights() + n)));
    // One matrix serves as the buffer for the calls below. MatrixValues copies the numbers out
    // each time, before the next call overwrites them.
    FbxAMatrix m;
    r.Add("Transform").Prop(P::DoubleArray(MatrixValues(cluster->GetTransformMatrix(m))));
    r.Add("TransformLink").Prop(P::DoubleArray(MatrixValues(cluster->GetTransformLinkMatrix(m))));
    r.Add("TransformAssociateModel").Prop(P::DoubleArray(MatrixValues(cluster->GetTransformAssociateModelMatrix(m))));
    if (cluster->IsTransformParentSet()) r.Add("TransformParent").Prop(P::DoubleArray(MatrixValues(cluster->GetTransformParentMatrix(m))));
    // The order follows the numeric values of the link mode, which is used directly as the index,
    // so a reordered list would mislabel the clusters.
    const char* modes[] = {"Normalize", "Additive", "Total1"};
    r.Add("Mode").Prop(P::String(modes[cluster->GetLinkMode()]));
    Connect(cluster, skin);
    // The links to the bone and the associate model are kept as ids and written by Animation,
    // after the connections of the node walk. The cluster is the parent in both, and the third
    // field names the property for the second.
    if (cluster->GetLink()) mLinks.emplace_back(Id(cluster->GetLink()), Id(cluster), "");
    if (cluster->GetAssociateModel()) mLinks.emplace_back(Id(cluster->GetAssociateModel()), Id(cluster), "AssociateModel");
  }

  void Channel(FbxBlendShapeChannel* channel, FbxBlendShape* shape, const FbxGeometry* base) {
    FbxRecord& r = Object("Deformer", channel, "SubDeformer", "BlendShapeChannel");
    r.Add("Version").Prop(P::Int(100));
    r.Add("DeformPercent").Prop(P::Double(channel->DeformPercent.Get()));
    const int n = channel->GetTargetShapeCount();
    // One full weight per target shape. The loop below connects the shapes in the same order,
    // which is how a weight and its shape are matched.
    r.Add("FullWeights").Prop(P::DoubleArray(std::vector<double>(channel->GetTargetShapeFullWeights(), channel->GetTargetShapeFullWeights() + n)));
    WriteProperties(r, channel);
    Connect(channel, shape);
    for (int i = 0; i < n; ++i) {
      FbxShape* target = channel->GetTargetShape(i);
      if (Once(target)) {
        FbxRecord& g = Object("Geometry", target, "Geometry", "Shape");
        g.Add("Version").Prop(P::Int(100));
        // The file holds a shape as offsets from its mesh's control points.
        const int baseCount = base->GetControlPointsCount();
        std::vector<std::int64_t> indices;
        std::vector<double> offsets;
        for (int k = 0; k < target->GetControlPointsCount(); ++k) {
          if (!target->mIndices.empty() && static_cast<size_t>(k) >= target->mIndices.size()) break;
          // Without an index list, point k of the shape stands for point k of the mesh. With one,
          // it stands for the mesh point the list names, and the loop stops where the list ends.
          // If the list is 5, 9 and the second shape point has x 1.5 where mesh point 9 has 1.0,
          // the file gets index 9 with offset 0.5.
          const int index = target->mIndices.empty() ? k : target->mIndices[static_cast<size_t>(k)];
          // An index outside the base mesh is skipped before either array grows, so that there are
          // still three offsets for each index.
          if (index < 0 || index >= baseCount) continue;
          indices.push_back(index);
          for (int c = 0; c < 3; ++c) offsets.push_back(target->GetControlPoints()[k][c] - base->GetControlPoints()[index][c]);
        }
        // The model keeps no normals of a shape: they move with nothing, and readers that
        // take a shape only with its normals get offsets of zero.
        std::vector<double> normals(offsets.size(), 0.0);
        g.Add("Indexes").Prop(P::IntArray(std::move(indices)));
        // Moved only now, after the normals took their length from this array: 2 indices mean 6
        // offsets and 6 zeros.
        g.Add("Vertices").Prop(P::DoubleArray(std::move(offsets)));
        g.Add("Normals").Prop(P::DoubleArray(std::move(normals)));
      }
      Connect(target, channel);
    }
  }

  void Material(FbxSurfaceMaterial* material) {
    if (!Once(material)) return;
    FbxRecord& r = Object("Material", material, "Material", "");
    r.Add("Version").Prop(P::Int(102));
    std::string model = material->ShadingModel.Get().Text();
    // Lowers ASCII letters only, independent of the locale: 'P' is 80 and becomes 112, 'p', so
    // "Phong" is written as "phong".
    for (char& c : model) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    r.Add("ShadingModel").Prop(P::String(model));
    r.Add("MultiLayer").Prop(P::Int(0));
    WriteProperties(r, material);
    for (int i = 0; i < material->GetPropertyCount(); ++i) {
      const FbxPropertySlot* slot = material->GetSlot(i);
      for (FbxObject* source : slot->sources) {
        // Other kinds of source are passed over. A texture feeding two slots gets one record but
        // two connections, each naming its slot.
        if (!source->Is<FbxFileTexture>()) continue;
        Texture(static_cast<FbxFileTexture*>(source));
        ConnectProperty(Id(source), Id(material), slot->name);
      }
    }
  }

  // Writes the texture and, next to it, the Video record that refers to the media file. The early
  // return covers both, so a reused texture does not repeat its media.
  void Texture(FbxFileTexture* texture) {
    if (!Once(texture)) return;
    FbxRecord& r = Object("Texture", texture, "Texture", "");
    r.Add("Type").Prop(P::String("TextureVideoClip"));
    r.Add("Version").Prop(P::Int(202));
    r.Add("TextureName").Prop(P::String(ObjectName(texture->GetName(), "Texture")));
    WriteProperties(r, texture);
    r.Add("Media").Prop(P::String(ObjectName(texture->GetName(), "Video")));
    r.Add("FileName").Prop(P::String(texture->GetFileName()));
    r.Add("RelativeFilename").Prop(P::String(texture->GetRelativeFileName()));
    r.Add("ModelUVTranslation").Prop(P::Double(0)).Prop(P::Double(0));
    r.Add("ModelUVScaling").Prop(P::Double(1)).Prop(P::Double(1));
    r.Add("Texture_Alpha_Source").Prop(P::String("None"));
    r.Add("Cropping").Prop(P::Int(0)).Prop(P::Int(0)).Prop(P::Int(0)).Prop(P::Int(0));
    // The video shares the texture's name; its id follows from the texture's, far above
    // the ids the manager hands out.
    const FbxLongLong videoId = Id(texture) + (FbxLongLong(1) << 40);
    // The video has no scene object behind it, so it cannot go through Object and raises its count
    // here.
    ++mCounts["Video"];
    FbxRecord& v = mObjects->Block("Video");
    v.Prop(P::Long(videoId)).Prop(P::String(ObjectName(texture->GetName(), "Video"))).Prop(P::String("Clip"));
    v.Add("Type").Prop(P::String("Clip"));
    FbxRecord& t = v.Block("Properties70");
    Property(t, "Path", "KString", "XRefUrl", "").Prop(P::String(texture->GetFileName()));
    v.Add("UseMipMap").Prop(P::Int(0));
    v.Add("Filename").Prop(P::String(texture->GetFileName()));
    v.Add("RelativeFilename").Prop(P::String(texture->GetRelativeFileName()));
    if (mEmbed) {
      std::string bytes(texture->Content().begin(), texture->Content().end());
      // Content already held in memory wins; otherwise the file is read from its full path. If
      // that yields nothing, no Content record is added and the file names above remain the only
      // reference.
      if (bytes.empty() && *texture->GetFileName()) {
        std::ifstream in(texture->GetFileName(), std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
      }
      if (!bytes.empty()) v.Add("Content").Prop(P::Raw(std::move(bytes)));
    }
    Connect(videoId, Id(texture));
  }

  // Writes the stacks, their layers and the curve nodes, then the connections that were put off
  // during the node walk.
  void Animation() {
    for (int s = 0; s < mScene->GetSrcObjectCount<FbxAnimStack>(); ++s) {
      FbxAnimStack* stack = mScene->GetSrcObject<FbxAnimStack>(s);
      FbxRecord& r = Object("AnimationStack", stack, "AnimStack", "");
      WriteProperties(r, stack);
      for (int l = 0; l < stack->GetSrcObjectCount<FbxAnimLayer>(); ++l) {
        FbxAnimLayer* layer = stack->GetSrcObject<FbxAnimLayer>(l);
        // A layer found in more than one stack is written with its curve nodes once and connected
        // to each stack.
        if (Once(layer)) {
          FbxRecord& lr = Object("AnimationLayer", layer, "AnimLayer", "");
          WriteProperties(lr, layer);
          for (int n = 0; n < layer->GetSrcObjectCount<FbxAnimCurveNode>(); ++n) CurveNode(layer->GetSrcObject<FbxAnimCurveNode>(n), layer);
        }
        Connect(layer, stack);
      }
    }
    for (const auto& [target, owner] : mTargets) {
      // A target that the node walk did not reach has no Model record, so the connection is left
      // out rather than point at an unknown id.
      if (mWritten.count(target)) ConnectProperty(Id(target), Id(owner), "LookAtProperty");
    }
    for (const auto& [child, parent, property] : mLinks) {
      // An entry with a property name becomes a property connection, one without becomes a plain
      // object connection.
      if (property.empty()) {
        Connect(child, parent);
      } else {
        ConnectProperty(child, parent, property);
      }
    }
  }

  void CurveNode(FbxAnimCurveNode* node, FbxAnimLayer* layer) {
    FbxObject* target = node->GetTargetObject();
    // A curve node whose object is not in the file has nothing to drive.
    if (!target || !mWritten.count(target)) return;
    FbxRecord& r = Object("AnimationCurveNode", node, "AnimCurveNode", "");
    FbxRecord& t = r.Block("Properties70");
    // The channels are listed with their values first, including those that have no curve, so a
    // channel skipped below still has its value in the file.
    for (unsigned int c = 0; c < node->GetChannelsCount(); ++c) {
      Property(t, std::string("d|") + node->GetChannelName(c), "Number", "", "A").Prop(P::Double(node->GetChannelValue(c, 0)));
    }
    Connect(node, layer);
    // The curve node hangs on its layer and also feeds the target's property; its curves feed its
    // own "d|" channels in turn.
    ConnectProperty(Id(node), Id(target), node->GetTargetProperty());
    for (unsigned int c = 0; c < node->GetChannelsCount(); ++c) {
      FbxAnimCurve* curve = node->GetCurve(c);
      // A curve without keys leaves the channel at its value; other readers do not take it.
      if (!curve || curve->KeyGetCount() == 0) continue;
      Curve(curve);
      ConnectProperty(Id(curve), Id(node), std::string("d|") + node->GetChannelName(c));
    }
  }

  void Curve(FbxAnimCurve* curve) {
    if (!Once(curve)) return;
    // Ends any open key edit before the keys are read, so the arrays below come from the finished
    // curve.
    curve->KeyModifyEnd();
    FbxRecord& r = Object("AnimationCurve", curve, "AnimCurve", "");
    const auto& keys = curve->Keys();
    // The default is the first key's value, or 0 without keys.
    r.Add("Default").Prop(P::Double(keys.empty() ? 0.0 : keys[0].value));
    r.Add("KeyVer").Prop(P::Int(4009));
    std::vector<std::int64_t> times, flags, counts;
    std::vector<double> values, data;
    // Default tangent weights of one third each, as packed into the key data.
    const std::uint32_t weights = 0x0D050D05;
    float weightFloat;
    // The bit pattern is copied, since a cast would convert the number instead. Passing through
    // the double array is harmless because float to double is exact.
    std::memcpy(&weightFloat, &weights, 4);
    // Each key gets its own attribute entry: one flag, a reference count of 1 and four data
    // values. Two keys make 2 times, 2 values, 2 flags, 2 counts and 8 data values, and readers
    // depend on these lengths agreeing.
    for (const FbxAnimCurve::Key& k : keys) {
      times.push_back(k.time);
      values.push_back(k.value);
      flags.push_back(k.flags);
      counts.push_back(1);
      data.push_back(k.rightSlope);
      // The slope arriving at the next key is stored with this one, so a data group describes the
      // segment that starts at its key.
      data.push_back(k.nextLeftSlope);
      data.push_back(weightFloat);
      data.push_back(0);
    }
    r.Add("KeyTime").Prop(P::LongArray(std::move(times)));
    r.Add("KeyValueFloat").Prop(P::FloatArray(std::move(values)));
    r.Add("KeyAttrFlags").Prop(P::IntArray(std::move(flags)));
    r.Add("KeyAttrDataFloat").Prop(P::FloatArray(std::move(data)));
    r.Add("KeyAttrRefCount").Prop(P::IntArray(std::move(counts)));
  }

  void Definitions() {
    FbxRecord& d = *mDefinitions;
    d.Add("Version").Prop(P::Int(100));
    // Starts at 1 for GlobalSettings, which does not pass through Object. With 3 models and 2
    // geometries the total is 6.
    int total = 1;
    for (const auto& [type, count] : mCounts) total += count;
    d.Add("Count").Prop(P::Int(total));
    d.Block("ObjectType").Prop(P::String("GlobalSettings")).Add("Count").Prop(P::Int(1));
    for (const auto& [type, count] : mCounts) d.Block("ObjectType").Prop(P::String(type)).Add("Count").Prop(P::Int(count));
  }

  void Takes() {
    FbxRecord& t = mOut.Block("Takes");
    const FbxAnimStack* current = mScene->GetCurrentAnimationStack();
    if (!current) current = mScene->GetSrcObject<FbxAnimStack>(0);
    t.Add("Current").Prop(P::String(current ? current->GetName() : ""));
    // One take per stack, with its times as raw 64-bit counts. The ".tak" name is built from the
    // stack's name.
    for (int s = 0; s < mScene->GetSrcObjectCount<FbxAnimStack>(); ++s) {
      const FbxAnimStack* stack = mScene->GetSrcObject<FbxAnimStack>(s);
      FbxRecord& take = t.Block("Take");
      take.Prop(P::String(stack->GetName()));
      take.Add("FileName").Prop(P::String(std::string(stack->GetName()) + ".tak"));
      take.Add("LocalTime").Prop(P::Long(stack->LocalStart.Get().Get())).Prop(P::Long(stack->LocalStop.Get().Get()));
      take.Add("ReferenceTime").Prop(P::Long(stack->ReferenceStart.Get().Get())).Prop(P::Long(stack->ReferenceStop.Get().Get()));
    }
  }

  FbxScene* mScene;
  bool mEmbed;
  FbxRecord& mOut;
  // This pointer and the next two point into mOut and are null until Write creates the blocks, so
  // helpers that add objects or connections cannot run earlier.
  FbxRecord* mDefinitions = nullptr;
  FbxRecord* mObjects = nullptr;
  FbxRecord* mConnections = nullptr;
  // Objects that Once has seen; CurveNode and the target loop in Animation also look here to
  // decide whether an object can be connected to.
  std::set<const FbxObject*> mWritten;
  std::map<std::string, int> mCounts;
  std::vector<std::string> mLayerTypes;
  // Pairs of look-at target and the node that looks at it, in that order.
  std::vector<std::pair<FbxNode*, FbxNode*>> mTargets;
  // Child id, parent id and property name.
  std::vector<std::tuple<FbxLongLong, FbxLongLong, std::string>> mLinks;
};

}  // namespace

// Whatever records held before is discarded, and a null scene leaves it empty. The writer is
// temporary and fills the caller's record by reference.
void FbxSceneRecords(FbxScene* scene, bool embedMedia, FbxRecord& records) {
  records = FbxRecord();
  if (scene) SceneWriter(scene, embedMedia, records).Write();
}
