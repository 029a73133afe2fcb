/*
 * Writes the current document to an FBX file through the FBX SDK. ExportFile sets up the manager,
 * exporter and scene, BuildScene fills the scene, and the exporter then writes it out. Materials
 * are made first and kept in a list, because ExportNode, which walks the node tree recursively,
 * has ExportSurface look them up by object id. Positions are multiplied by the shared scale and
 * mirrored in z on their way into the file, and rotations are converted to match in FileRotation.
 * The log gathers the messages of the run.
 */
#include "application/exchange/fbx/ExportFBX.h"

#include <cmath>

#include "application/DocumentScene.h"
#include "application/Library.h"
#include "application/exchange/ObjectList.h"
#include "library/core/ProgramServices.h"
#include "library/core/Quaternion.h"
#include "library/data/AnimationTrack.h"
#include "library/data/ClassLibrary.h"
#include "library/data/CustomDataView.h"
#include "library/data/Data.h"
#include "library/data/DataContainer.h"
#include "library/data/Link.h"
#include "library/geometry/CustomDataCurve.h"
#include "library/geometry/CustomDataSurfacePoly.h"
#include "library/geometry/NodeSurface.h"
#include "library/nodes/Node.h"
#include "platform/fbx/FbxSdk.h"

namespace QEL {

namespace {

const String kSeparator = u"-----------------------------------------------------------";

// An object's name as the file gets it: an identifier with spaces kept, UTF-8.
std::string FileName(const BaseClass* object) { return String::MakeIdentifier(object->GetName(), true).ToUtf8(); }

// The name comes as the UTF-8 text given to the file and is turned back into a String, so the log
// shows the name as exported.
String Quoted(const char16_t* head, const std::string& name) {
  String line(head);
  line.Append(u"\"");
  line.Append(String::FromUtf8(name.c_str()));
  line.Append(u"\"");
  return line;
}

// Gives black when the container, the attribute or its color is missing.
FbxDouble3 ColorOf(const DataContainer* attributes, std::int32_t id) {
  const Data* data = attributes ? attributes->Find(id) : nullptr;
  const Color* c = data ? data->GetColor() : nullptr;
  return c ? FbxDouble3(c->red, c->green, c->blue) : FbxDouble3(0, 0, 0);
}

double Number(const DataContainer* attributes, std::int32_t id) { return attributes ? attributes->GetFloat64(id) : 0.0; }

// The kind is tested before the value is read, so an attribute of another kind counts as off.
bool Switch(const DataContainer* attributes, std::int32_t id) {
  const Data* data = attributes ? attributes->Find(id) : nullptr;
  return data && data->GetKind() == DataKindBool && data->GetBool();
}

// Gives 0 when there is no link; callers pass it on to a lookup by object id.
std::int32_t LinkTarget(const DataContainer* attributes, std::int32_t id) {
  const Link* link = attributes ? attributes->GetLink(id) : nullptr;
  return link ? link->GetTargetId() : 0;
}

// The track of one component of a vector attribute; null when the value has fewer tracks.
const AnimationTrack* TrackOf(const DataContainer* xform, std::int32_t id, std::int32_t component) {
  const Data* data = xform ? xform->Find(id) : nullptr;
  if (!data || component >= data->GetTrackCount()) return nullptr;
  return data->GetTrack(component);
}

// Gives the zero vector when the attribute is missing or holds no vector, so pivots and shear then
// have no effect.
Vector VectorOf(const DataContainer* xform, std::int32_t id) {
  const Data* data = xform ? xform->Find(id) : nullptr;
  const Vector* v = data ? data->GetVector() : nullptr;
  return v ? *v : Vector{0, 0, 0, 0};
}

bool HasKeys(const AnimationTrack* track) { return track && track->GetKeyCount() > 0; }

double Component(const Vector& v, std::int32_t i) { return i == 0 ? v.x : i == 1 ? v.y : v.z; }

// The value's components at the frame: a track with keys, else the static value.
Vector Evaluated(const DataContainer* xform, std::int32_t id, std::int32_t frame) {
  // The static value fills in for components without keys: with keys on x alone, y and z come from
  // here, and so does w.
  const Vector fixed = VectorOf(xform, id);
  double c[3];
  for (std::int32_t i = 0; i < 3; ++i) {
    const AnimationTrack* track = TrackOf(xform, id, i);
    c[i] = HasKeys(track) ? track->Evaluate(frame) : Component(fixed, i);
  }
  return Vector{c[0], c[1], c[2], fixed.w};
}

// A sign of -1 gives the inverse translation, which is used to undo a pivot. The offsets sit in
// the last column, where ExportNode also reads them.
Matrix Translation(const Vector& v, double sign = 1.0) {
  Matrix m = Matrix::Identity();
  m.m[0][3] = v.x * sign;
  m.m[1][3] = v.y * sign;
  m.m[2][3] = v.z * sign;
  return m;
}

// Adds a key with cubic interpolation and automatic, unweighted tangents, so the SDK shapes the
// curve between keys. Callers bracket their calls with KeyModifyBegin and KeyModifyEnd.
void AddKey(FbxAnimCurve* curve, const FbxTime& time, double value) {
  const int index = curve->KeyAdd(time);
  curve->KeySet(index, time, static_cast<float>(value), FbxAnimCurveDef::eInterpolationCubic,
                FbxAnimCurveDef::eTangentAuto, 0, 0, FbxAnimCurveDef::eWeightedNone, 1.0f / 3, 1.0f / 3, 0, 0);
}

}  // namespace

// Sets up quarter turns for lights and cameras, since an FBX light shines along its node's
// negative y axis and an FBX camera looks along positive x. FileRotation inverts them along with
// the rotation: the inverse of the light matrix takes (0, -1, 0) to (0, 0, -1), and that of the
// camera matrix takes (1, 0, 0) to (0, 0, -1).
ExportFBX::ExportFBX() {
  const double light[4][4] = {{1, 0, 0, 0}, {0, 0, 1, 0}, {0, -1, 0, 0}, {0, 0, 0, 1}};
  const double camera[4][4] = {{0, 0, -1, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, 0, 1}};
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      lightCorrection.m[r][c] = light[r][c];
      cameraCorrection.m[r][c] = camera[r][c];
    }
  }
}

// The materials go before the manager, because ClearMaterials still calls Destroy on SDK objects
// that the manager owns.
ExportFBX::~ExportFBX() {
  log.DeleteAll();
  ClearMaterials();
  delete[] buffer;
  if (manager) manager->Destroy();
}

void ExportFBX::AddLog(const String& line) { log.Add(new String(line)); }

// An index out of range gives an empty string.
String ExportFBX::GetLog(std::int32_t index) const {
  return index >= 0 && index < log.GetCount() ? *log[index] : String();
}

// Destroys the materials that no mesh took, then deletes the entries themselves. A material with a
// use count was attached to a node by ExportSurface, so it is left to the scene and goes with the
// manager.
void ExportFBX::ClearMaterials() {
  for (std::int32_t i = 0; i < materialList.GetCount(); ++i) {
    FbxMaterialEntry* entry = materialList[i];
    if (entry->useCount == 0 && entry->material) entry->material->Destroy();
  }
  materialList.DeleteAll();
}

// Every failure is logged and returns false. SDK objects made before an early return belong to the
// manager, which is destroyed at the next run or in the destructor.
bool ExportFBX::ExportFile(const String& path) {
  document = Services().GetCurrentDocument();
  // Handles of the last run that no node took go before their manager does.
  ClearMaterials();
  if (manager) manager->Destroy();
  // The scene belonged to the manager just destroyed, so the pointer is cleared before anything
  // can fail.
  scene = nullptr;
  manager = FbxManager::Create();
  if (!manager) {
    AddLog(u"ERROR: Failed to create FBX Manager");
    return false;
  }
  AddLog(kSeparator);
  AddLog(u"FBX Version: 2015.1.0");
  AddLog(kSeparator);
  AddLog(String());
  FbxIOSettings* settings = FbxIOSettings::Create(manager, IOSROOT);
  manager->SetIOSettings(settings);
  // Asks the writer to embed media in the file; the exporter gets these settings through
  // Initialize below.
  if (settings) settings->SetBoolProp(EXP_FBX_EMBEDDED, true);
  FbxExporter* exporter = FbxExporter::Create(manager, "Vantor Exporter");
  if (!exporter) {
    AddLog(u"ERROR: Failed to create FBX Exporter");
    return false;
  }
  const std::string file = path.ToUtf8();
  if (!exporter->Initialize(file.c_str(), manager->GetIOPluginRegistry()->GetNativeWriterFormat(),
                            manager->GetIOSettings())) {
    AddLog(u"ERROR: Failed to initialize FBX Exporter");
    String line(u"Error returned: ");
    line.Append(String::FromUtf8(exporter->GetStatus().GetErrorString()));
    AddLog(line);
    return false;
  }
  scene = FbxScene::Create(manager, "Vantor Scene");
  // A missing document ends here as well, so BuildScene can use both pointers without a test.
  if (!scene || !document) {
    AddLog(u"ERROR: Failed to create FBX Scene");
    return false;
  }
  AddLog(u"Exporting objects... ");
  BuildScene();
  // Nothing reaches the file before this call; BuildScene has only filled the scene in memory.
  const bool written = exporter->Export(scene);
  if (!written) {
    String line(u"ERROR: Failed to write the FBX file");
    AddLog(line);
    line = String(u"Error returned: ");
    line.Append(String::FromUtf8(exporter->GetStatus().GetErrorString()));
    AddLog(line);
  }
  exporter->Destroy();
  return written;
}

bool ExportFBX::BuildScene() {
  FbxGlobalSettings& settings = scene->GetGlobalSettings();
  // The file is declared y-up and right-handed. This goes with the mirrored z of the points,
  // normals, translations and rotations written below; changing one without the other would flip
  // the model.
  const FbxAxisSystem axes(FbxAxisSystem::eYAxis, FbxAxisSystem::eParityOdd, FbxAxisSystem::eRightHanded);
  settings.SetAxisSystem(axes);
  settings.SetOriginalUpAxis(axes);
  // In the SDK a system unit with scale factor 1 is one centimeter.
  settings.SetSystemUnit(FbxSystemUnit(1.0, 1.0));
  scale *= 100.0;

  auto* sceneDocument = dynamic_cast<DocumentScene*>(document);
  if (FbxDocumentInfo* info = FbxDocumentInfo::Create(manager, "")) {
    DataContainer* attributes = document->GetAttributes();
    info->mAuthor = attributes ? attributes->GetString(0x1220).ToUtf8() : std::string();
    info->mComment = attributes ? attributes->GetString(0x1240).ToUtf8() : std::string();
    info->Original_ApplicationVendor.Set(FbxString(""));
    info->Original_ApplicationName.Set(FbxString("Vantor"));
    info->Original_ApplicationVersion.Set(FbxString(GetBuildText().ToUtf8()));
    scene->SetSceneInfo(info);
  }

  // A document that is not a scene has no frame rate of its own and counts as 30 frames per
  // second, here as in FrameToTime.
  const std::int32_t fps = sceneDocument ? sceneDocument->GetFramesPerSecond() : 30;
  const FbxTime::EMode mode = FbxTime::ConvertFrameRateToTimeMode(static_cast<double>(fps), 1e-8);
  // The conversion gives the default mode when no standard rate matches within the tolerance. A
  // rate of 30 finds its mode, while one such as 37 is stored as a custom rate.
  if (mode != FbxTime::eDefaultMode) {
    settings.SetTimeMode(mode);
  } else {
    settings.SetTimeMode(FbxTime::eCustom);
    settings.SetCustomFrameRate(fps);
  }

  // The layer stays null when animation is off or the stack cannot be made; ExportNode then writes
  // the static transforms alone.
  FbxAnimLayer* layer = nullptr;
  if (animation) {
    if (FbxAnimStack* stack = FbxAnimStack::Create(scene, "Main Take")) {
      layer = FbxAnimLayer::Create(scene, "Layer0");
      if (layer) stack->AddMember(layer);
    }
  }
  // This has to come before the nodes, because ExportSurface searches the list. With materials off
  // the list is empty and each mesh gets a plain one of its own.
  if (materials) {
    ExportMaterials();
  } else {
    ClearMaterials();
  }
  ExportNode(layer, Node::FromObject(document->GetRootNode()));

  ClassLibrary* objects = document->GetClassLibrary();
  // Takes the first camera view whose camera still exists in the document as the default camera.
  // The name goes through FileName, as the camera's node name does, so the two match in the file.
  for (std::int32_t i = 0; sceneDocument && i < sceneDocument->GetViewCount(); ++i) {
    const CustomDataView* view = sceneDocument->GetView(i);
    if (!view || view->GetViewType() != CustomDataView::kCamera) continue;
    const DataContainer* attributes = view->GetAttributes();
    const std::int32_t cameraId = attributes ? attributes->GetInt32(0x1100) : 0;
    const BaseClass* camera = objects ? objects->FindObject(cameraId) : nullptr;
    if (!camera) continue;
    settings.SetDefaultCamera(FileName(camera).c_str());
    break;
  }
  return true;
}

// Converts through seconds, so frame 45 at 30 frames per second becomes 1.5 s. The division is
// done in double; an integer division would drop the half second.
FbxTime ExportFBX::FrameToTime(std::int32_t frame) const {
  const auto* sceneDocument = dynamic_cast<const DocumentScene*>(document);
  const std::int32_t fps = sceneDocument ? sceneDocument->GetFramesPerSecond() : 30;
  FbxTime time;
  time.SetSecondDouble(static_cast<double>(frame) / fps);
  return time;
}

// Channels 0 to 2 are translation, 3 to 5 rotation and 6 to 8 scaling, in x, y, z order: channel 7
// is scaling, and 7 % 3 = 1 picks Y. The last argument makes the curve when it does not exist yet.
// Gives null for a missing node or layer or a channel out of range.
FbxAnimCurve* ExportFBX::GetChannelCurve(FbxNode* node, FbxAnimLayer* layer, std::int32_t channel) const {
  if (!node || !layer || channel < 0 || channel > 8) return nullptr;
  static const char* const kComponents[3] = {"X", "Y", "Z"};
  FbxProperty property = channel < 3 ? node->LclTranslation : channel < 6 ? node->LclRotation : node->LclScaling;
  return property.GetCurve(layer, kComponents[channel % 3], true);
}

// Widens the given range to the first and last keys of the three tracks, which relies on keys
// being stored in frame order. The caller starts with a minimum above and a maximum below any
// frame; if no track has keys the range stays reversed and a loop over it does not run.
void ExportFBX::GetFrameRange(const AnimationTrack* const tracks[3], std::int32_t& minimum, std::int32_t& maximum) {
  for (std::int32_t i = 0; i < 3; ++i) {
    if (!HasKeys(tracks[i])) continue;
    minimum = std::min(minimum, tracks[i]->GetKey(0).frame);
    maximum = std::max(maximum, tracks[i]->GetKey(tracks[i]->GetKeyCount() - 1).frame);
  }
}

// Copies a track key by key, which suits values that need no more than a factor. The curve is
// requested only when there are keys, so a track without them leaves no empty curve behind.
void ExportFBX::WriteTrackKeys(FbxNode* node, FbxAnimLayer* layer, const AnimationTrack* track, std::int32_t channel,
                               double factor) {
  FbxAnimCurve* curve = HasKeys(track) ? GetChannelCurve(node, layer, channel) : nullptr;
  if (!curve) return;
  curve->KeyModifyBegin();
  for (std::int32_t i = 0; i < track->GetKeyCount(); ++i) {
    const AnimationKey key = track->GetKey(i);
    AddKey(curve, FrameToTime(key.frame), key.value * factor);
  }
  curve->KeyModifyEnd();
}

// Turns a rotation of the document into the file's Euler angles. Mirroring z maps a quaternion (w,
// x, y, z) to (w, -x, -y, z); negating z alone gives the inverse of that, and the inversion near
// the end turns it back. The correction for lights and cameras is multiplied in between, so after
// the inversion it acts on the node's own axes.
Vector ExportFBX::FileRotation(const Matrix& rotation, std::int32_t family) const {
  Quaternion q{1, 0, 0, 0};
  QuaternionFromMatrix(q, rotation);
  q.z = -q.z;
  Matrix m;
  q.ToMatrix(m);
  // The copy keeps the right operand intact while m is being written.
  if (family == 0x1300) MultiplyMatrix(m, lightCorrection, Matrix(m));
  if (family == 0x1200) MultiplyMatrix(m, cameraCorrection, Matrix(m));
  // Makes the axes unit length and perpendicular again, so the angles are read from a pure
  // rotation.
  m.Orthonormalize();
  m.InvertAffine();
  return m.GetEulerAngles(5);
}

// Exports a node and, through recursion, its children. The high byte of the class id picks the
// exporter; the document's root maps to the root the scene already has, so its children hang
// directly below that.
FbxNode* ExportFBX::ExportNode(FbxAnimLayer* layer, Node* node) {
  if (!node) return nullptr;
  const std::int32_t family = node->GetClassId() & 0xFF00;
  FbxNode* out = nullptr;
  switch (family) {
    case 0x1F00: out = scene->GetRootNode(); break;
    case 0x1100: out = CreateNode(node); break;
    case 0x1500: out = ExportSurface(node); break;
    case 0x1700: out = ExportCurve(node); break;
    case 0x1300: out = ExportLight(node); break;
    case 0x1200: out = ExportCamera(node); break;
    default: break;
  }
  // A null result ends the branch: the children are not visited, so an unselected surface in scope
  // 1, or a light of type 0, leaves out what is below it too.
  if (!out) return nullptr;

  const DataContainer* xform = node->GetXFormAttributes();
  // The root keeps the SDK's default transform. For other nodes translation and rotation come from
  // the local matrix, which includes the pivots, while scaling is read from its attribute.
  if (family != 0x1F00) {
    const Matrix local = node->GetLocalMatrix();
    out->LclTranslation.Set(FbxDouble3(local.m[0][3] * scale, local.m[1][3] * scale, -local.m[2][3] * scale));
    const Vector r = FileRotation(local, family);
    out->LclRotation.Set(FbxDouble3(r.x, r.y, r.z));
    const Vector k = VectorOf(xform, Node::kScaleId);
    out->LclScaling.Set(FbxDouble3(k.x, k.y, k.z));
  }

  if (layer && xform && family != 0x1F00) {
    const std::int32_t order = xform->GetInt32(Node::kRotationOrderId);
    const AnimationTrack* translation[3] = {TrackOf(xform, Node::kTranslationId, 0), TrackOf(xform, Node::kTranslationId, 1),
                                            TrackOf(xform, Node::kTranslationId, 2)};
    const AnimationTrack* rotation[3] = {TrackOf(xform, Node::kRotationId, 0), TrackOf(xform, Node::kRotationId, 1),
                                         TrackOf(xform, Node::kRotationId, 2)};
    const Vector shear = VectorOf(xform, Node::kShearId);
    const Vector p1 = VectorOf(xform, Node::kLocalPivotId), p2 = VectorOf(xform, Node::kPivotOffsetId);
    // Tells whether at least one of the three tracks has a key exactly at the frame; missing
    // tracks are skipped.
    auto anyKey = [](const AnimationTrack* const t[3], std::int32_t frame) {
      for (std::int32_t i = 0; i < 3; ++i) {
        if (t[i] && t[i]->FindKey(frame, nullptr)) return true;
      }
      return false;
    };
    FbxAnimCurve* curves[3] = {nullptr, nullptr, nullptr};
    // The three tracks must exist and at least one must have keys; otherwise the static
    // translation set above stands.
    if (translation[0] && translation[1] && translation[2] &&
        (HasKeys(translation[0]) || HasKeys(translation[1]) || HasKeys(translation[2]))) {
      for (std::int32_t i = 0; i < 3; ++i) curves[i] = GetChannelCurve(out, layer, i);
    }
    if (curves[0] && curves[1] && curves[2]) {
      for (FbxAnimCurve* c : curves) c->KeyModifyBegin();
      std::int32_t minimum = 1 << 30, maximum = -(1 << 30);
      GetFrameRange(translation, minimum, maximum);
      for (std::int32_t f = minimum; f <= maximum; ++f) {
        // With x keys at 0 and 10 and a y key at 5, the three curves get keys at 0, 5 and 10. Keys
        // are written to the curves together, because the pivots let one component depend on the
        // others.
        if (!anyKey(translation, f)) continue;
        // Rotation and scale are evaluated too, since around a pivot they move the node's origin.
        const Vector T = Evaluated(xform, Node::kTranslationId, f);
        const Vector R = Evaluated(xform, Node::kRotationId, f);
        const Vector K = Evaluated(xform, Node::kScaleId, f);
        Matrix euler;
        euler.SetEulerRotation(R, order);
        euler.InvertAffine();
        Matrix H = Matrix::Identity();
        H.m[1][0] = shear.x;
        H.m[2][0] = shear.y;
        H.m[2][1] = shear.z;
        Matrix S = Matrix::Identity();
        S.m[0][0] = K.x;
        S.m[1][1] = K.y;
        S.m[2][2] = K.z;
        // Chains translation, pivot offset, pivot, rotation, shear, scale and the inverse pivot;
        // the order must stay, as these products do not commute. Without pivots the last column is
        // just T. With a pivot at x = 1, a scale of 2 and no rotation, x becomes T.x + 1 - 2 = T.x
        // - 1.
        Matrix M = Translation(T);
        MultiplyMatrix(M, M, Translation(p2));
        MultiplyMatrix(M, M, Translation(p1));
        MultiplyMatrix(M, M, euler);
        MultiplyMatrix(M, M, H);
        MultiplyMatrix(M, M, S);
        MultiplyMatrix(M, M, Translation(p1, -1.0));
        const FbxTime time = FrameToTime(f);
        AddKey(curves[0], time, M.m[0][3] * scale);
        AddKey(curves[1], time, M.m[1][3] * scale);
        // The same sign and scale as for the static translation, so that the curve agrees with it.
        AddKey(curves[2], time, -M.m[2][3] * scale);
      }
      for (FbxAnimCurve* c : curves) c->KeyModifyEnd();
    }
    FbxAnimCurve* turns[3] = {nullptr, nullptr, nullptr};
    if (rotation[0] && rotation[1] && rotation[2] && (HasKeys(rotation[0]) || HasKeys(rotation[1]) || HasKeys(rotation[2]))) {
      for (std::int32_t i = 0; i < 3; ++i) turns[i] = GetChannelCurve(out, layer, 3 + i);
    }
    if (turns[0] && turns[1] && turns[2]) {
      for (FbxAnimCurve* c : turns) c->KeyModifyBegin();
      std::int32_t minimum = 1 << 30, maximum = -(1 << 30);
      GetFrameRange(rotation, minimum, maximum);
      Vector previous{0, 0, 0, 0};
      for (std::int32_t f = minimum; f <= maximum; ++f) {
        // Besides the key frames, each frame divisible by ten gets a key, because converted angles
        // do not interpolate like the document's own. Keys at 3 and 25 give file keys at 3, 10, 20
        // and 25.
        if (!anyKey(rotation, f) && f % 10 != 0) continue;
        Matrix turn;
        turn.SetEulerRotation(Evaluated(xform, Node::kRotationId, f), order);
        turn.InvertAffine();
        Vector A = FileRotation(turn, family);
        // The same turn has several sets of Euler angles. Taking the one nearest to the previous
        // key keeps the curve from jumping, say from 179 to -179 degrees; the first frame has
        // nothing to compare with.
        if (f != minimum) A = GetNearestEulerAngles(previous, A);
        previous = A;
        const FbxTime time = FrameToTime(f);
        AddKey(turns[0], time, A.x);
        AddKey(turns[1], time, A.y);
        AddKey(turns[2], time, A.z);
      }
      for (FbxAnimCurve* c : turns) c->KeyModifyEnd();
    }
    // Scale factors do not change when z is mirrored, so these tracks are copied as they are, with
    // factor 1.
    for (std::int32_t i = 0; i < 3; ++i) WriteTrackKeys(out, layer, TrackOf(xform, Node::kScaleId, i), 6 + i, 1.0);
  }

  for (std::int32_t i = 0; i < node->GetChildCount(); ++i) {
    // Children that gave no node are skipped, and the rest are attached in document order.
    if (FbxNode* child = ExportNode(layer, node->GetChild(i))) out->AddChild(child);
  }
  return out;
}

// Makes a Phong material for every object of class 0x3010 in the list and records it with its
// object id and a use count of 0. Other classes are passed over; a mesh linked to one of them gets
// the plain material in ExportSurface.
void ExportFBX::ExportMaterials() {
  ClearMaterials();
  const ObjectList list(document->GetClassLibrary(), 0x3000, 0xF000);
  for (std::int32_t i = 0; i < list.GetCount(); ++i) {
    BaseClass* material = list.Get(i);
    if (material->GetClassId() != 0x3010) continue;
    FbxSurfacePhong* phong = FbxSurfacePhong::Create(scene, FileName(material).c_str());
    if (!phong) continue;
    const DataContainer* a = material->GetLevel2Attributes();
    // Makes a new file texture for each slot, even when two slots share a link, as ambient and
    // diffuse do. A link that leads to no suitable texture leaves the slot with its plain value.
    auto texture = [&](FbxProperty property, std::int32_t link, std::int32_t use) {
      if (FbxFileTexture* t = CreateFileTexture(use, LinkTarget(a, link))) property.ConnectSrcObject(t);
    };
    phong->ShadingModel.Set(FbxString("Phong"));
    phong->Ambient.Set(ColorOf(a, 0x3100));
    phong->AmbientFactor.Set(0.2);
    phong->Diffuse.Set(ColorOf(a, 0x3100));
    phong->DiffuseFactor.Set(Number(a, 0x3120));
    texture(phong->Ambient, 0x3110, 0);
    texture(phong->Diffuse, 0x3110, 0);
    // The switches gate whole groups of properties. Specular, reflection and transparency are set
    // to zero when off, so no SDK default shows through.
    if (Switch(a, 0x3000)) {
      phong->Specular.Set(ColorOf(a, 0x3200));
      phong->SpecularFactor.Set(Number(a, 0x3220));
      const double g = Number(a, 0x3230);
      // Maps the attribute to an exponent by its cube: 0 gives 1, 0.5 gives 0.125 * 100 + 1 =
      // 13.5, and 1 gives 101.
      phong->Shininess.Set(g * g * g * 100.0 + 1.0);
      texture(phong->Specular, 0x3210, 0);
    } else {
      phong->Specular.Set(FbxDouble3(0, 0, 0));
      phong->SpecularFactor.Set(0.0);
    }
    if (Switch(a, 0x3010)) {
      phong->Emissive.Set(ColorOf(a, 0x3300));
      phong->EmissiveFactor.Set(Number(a, 0x3320));
      texture(phong->Emissive, 0x3310, 0);
    }
    if (Switch(a, 0x3020)) {
      phong->Reflection.Set(ColorOf(a, 0x3400));
      phong->ReflectionFactor.Set(Number(a, 0x3420));
      texture(phong->Reflection, 0x3410, 0);
    } else {
      phong->Reflection.Set(FbxDouble3(0, 0, 0));
      phong->ReflectionFactor.Set(0.0);
    }
    if (Switch(a, 0x3030)) {
      phong->TransparentColor.Set(FbxDouble3(1, 1, 1));
      phong->TransparencyFactor.Set(Number(a, 0x3610));
      texture(phong->TransparentColor, 0x3600, 0);
    } else {
      phong->TransparentColor.Set(FbxDouble3(0, 0, 0));
      phong->TransparencyFactor.Set(0.0);
    }
    if (Switch(a, 0x3040)) {
      phong->Bump.Set(FbxDouble3(1, 1, 1));
      phong->BumpFactor.Set(Number(a, 0x3710));
      texture(phong->Bump, 0x3700, 5);
    }
    if (Switch(a, 0x3050)) {
      phong->NormalMap.Set(FbxDouble3(1, 1, 1));
      texture(phong->NormalMap, 0x3800, 5);
    }
    materialList.Add(new FbxMaterialEntry{phong, material->GetObjectId(), 0});
  }
}

// Gives null when the id finds no object or one outside the classes 0x2010 to 0x201F. The texture
// refers to the image by the path stored in its attributes.
FbxFileTexture* ExportFBX::CreateFileTexture(std::int32_t use, std::int32_t textureId) {
  ClassLibrary* objects = document->GetClassLibrary();
  BaseClass* texture = objects ? objects->FindObject(textureId) : nullptr;
  if (!texture || (texture->GetClassId() & 0xFFF0) != 0x2010) return nullptr;
  FbxFileTexture* out = FbxFileTexture::Create(scene, FileName(texture).c_str());
  if (!out) return nullptr;
  const DataContainer* a = texture->GetLevel2Attributes();
  out->SetFileName(a ? a->GetString(0x3010).ToUtf8().c_str() : "");
  out->SetTextureUse(static_cast<FbxTexture::ETextureUse>(use));
  out->SetMappingType(FbxTexture::eUV);
  out->SetMaterialUse(FbxFileTexture::eModelMaterial);
  out->SetSwapUV(false);
  out->SetTranslation(0, 0);
  out->SetScale(1, 1);
  out->SetRotation(0, 0, 0);
  // Has to equal the name of the UV element made in ExportSurface, as that is how a reader finds
  // the coordinates for the texture.
  out->UVSet.Set(FbxString("UVW"));
  return out;
}

FbxNode* ExportFBX::CreateNode(BaseClass* object) { return FbxNode::Create(scene, FileName(object).c_str()); }

// Writes a polygon mesh with its normals, UVs and one material, and gives null when scope 1
// excludes the node or it has no polygon data with positions.
FbxNode* ExportFBX::ExportSurface(Node* node) {
  if (scope == 1 && !node->IsSelected()) return nullptr;
  const DataContainer* level2 = node->GetLevel2Attributes();
  auto* mesh = dynamic_cast<CustomDataSurfacePoly*>(level2 ? level2->GetCustomData(NodeSurface::kGeometryId) : nullptr);
  SurfaceChannel* positions = mesh ? mesh->GetChannel(0) : nullptr;
  if (!positions) return nullptr;
  const std::string name = FileName(node);
  FbxMesh* out = FbxMesh::Create(scene, name.c_str());
  if (!out) return nullptr;
  const std::int32_t points = positions->values.GetCount();
  out->InitControlPoints(points);
  for (std::int32_t i = 0; i < points; ++i) {
    const Vector& p = positions->values[i];
    out->GetControlPoints()[i] = FbxVector4(p.x * scale, p.y * scale, -p.z * scale, p.w);
  }
  const std::int32_t faces = positions->corners.GetCount();
  std::int32_t corners = 0;
  // Counts polygon corners for the index arrays: a triangle and a quad make 3 + 4 = 7.
  for (std::int32_t f = 0; f < faces; ++f) corners += positions->corners[f].IsTriangle() ? 3 : 4;
  SurfaceChannel* normalChannel = mesh->GetChannel(1);
  SurfaceChannel* uvChannel = mesh->GetChannel(5);
  FbxLayerElementNormal* normalElement = nullptr;
  FbxLayerElementUV* uvElement = nullptr;
  // Index arrays hold one entry per polygon corner, so that a triangle takes three.
  if (normalChannel) {
    normalElement = out->CreateElementNormal();
    normalElement->SetMappingMode(FbxLayerElement::eByPolygonVertex);
    normalElement->SetReferenceMode(FbxLayerElement::eIndexToDirect);
    for (std::int32_t i = 0; i < normalChannel->values.GetCount(); ++i) {
      const Vector& n = normalChannel->values[i];
      // Normals are mirrored in z like the points but not scaled.
      normalElement->GetDirectArray().Add(FbxVector4(n.x, n.y, -n.z, n.w));
    }
    normalElement->GetIndexArray().SetCount(corners);
  }
  if (uvChannel) {
    uvElement = out->CreateElementUV("UVW", FbxLayerElement::eTextureDiffuse);
    uvElement->SetMappingMode(FbxLayerElement::eByPolygonVertex);
    uvElement->SetReferenceMode(FbxLayerElement::eIndexToDirect);
    for (std::int32_t i = 0; i < uvChannel->values.GetCount(); ++i) {
      const Vector& t = uvChannel->values[i];
      // The v axis is flipped for the file: 0.25 becomes 0.75.
      uvElement->GetDirectArray().Add(FbxVector2(t.x, 1.0 - t.y));
    }
    uvElement->GetIndexArray().SetCount(corners);
  }
  FbxLayerElementMaterial* materialElement = out->CreateElementMaterial();
  materialElement->SetMappingMode(FbxLayerElement::eByPolygon);
  materialElement->SetReferenceMode(FbxLayerElement::eIndexToDirect);
  // Runs over the corners of the whole mesh, in step with the corner count above. After a triangle
  // the next quad fills entries 3 to 6.
  std::int32_t k = 0;
  for (std::int32_t f = 0; f < faces; ++f) {
    const CornerQuad& quad = positions->corners[f];
    const std::int32_t n = quad.IsTriangle() ? 3 : 4;
    // Normals and UVs have corner indices of their own, so a point can carry different values in
    // neighboring polygons.
    const CornerQuad* normalQuad = normalChannel ? normalChannel->GetCornerIndices(f) : nullptr;
    const CornerQuad* uvQuad = uvChannel ? uvChannel->GetCornerIndices(f) : nullptr;
    out->BeginPolygon(0, -1, -1, false);
    for (std::int32_t j = 0; j < n; ++j) {
      out->AddPolygon(quad[j], -1);
      if (normalElement && normalQuad) normalElement->GetIndexArray().SetAt(k, (*normalQuad)[j]);
      if (uvElement && uvQuad) uvElement->GetIndexArray().SetAt(k, (*uvQuad)[j]);
      ++k;
    }
    out->EndPolygon();
  }
  FbxNode* result = FbxNode::Create(scene, name.c_str());
  result->SetNodeAttribute(out);
  result->SetShadingMode(FbxNode::eFullShading);

  FbxSurfaceMaterial* material = nullptr;
  // The first material tag whose link is found in the list wins; a tag whose material was not
  // exported lets the search go on.
  for (std::int32_t t = 0; t < node->GetTagCount() && !material; ++t) {
    const Node* tag = node->GetTag(t);
    if (!tag || tag->GetClassId() != 0x1A10) continue;
    const std::int32_t materialId = LinkTarget(tag->GetLevel3Attributes(), 0x4000);
    for (std::int32_t i = 0; i < materialList.GetCount(); ++i) {
      FbxMaterialEntry* entry = materialList[i];
      if (entry->materialId != materialId) continue;
      // The count marks the material as used by the scene, which keeps ClearMaterials from
      // destroying it.
      ++entry->useCount;
      material = entry->material;
      break;
    }
  }
  // Without a listed material the mesh gets a Lambert one in the node's own color, named after the
  // mesh: a mesh called Box gets "Box Material".
  if (!material) {
    FbxSurfaceLambert* lambert = FbxSurfaceLambert::Create(scene, (name + " Material").c_str());
    if (lambert) {
      lambert->Emissive.Set(FbxDouble3(0, 0, 0));
      lambert->Ambient.Set(FbxDouble3(0, 0, 0));
      lambert->Diffuse.Set(ColorOf(node->GetAttributes(), 0x2100));
      lambert->TransparencyFactor.Set(0.0);
      lambert->ShadingModel.Set(FbxString("Lambert"));
    }
    material = lambert;
  }
  result->AddMaterial(material);
  String line = Quoted(u"Exported object ", name);
  line.Append(u" (");
  line.Append(String::FromInt(faces, 0, false));
  line.Append(u" polys)");
  AddLog(line);
  return result;
}

// Makes one node for the curve and, below it, a child with a NURBS curve for each fragment. The
// numbers in the names start at 1, and a skipped fragment leaves a gap in them.
FbxNode* ExportFBX::ExportCurve(Node* node) {
  const DataContainer* level2 = node->GetLevel2Attributes();
  auto* curve = dynamic_cast<CustomDataCurve*>(level2 ? level2->GetCustomData(0x3010) : nullptr);
  if (!curve) return nullptr;
  FbxNode* out = CreateNode(node);
  CurveFragmentList& fragments = curve->GetFragments();
  for (std::int32_t n = 1; n <= fragments.GetCount(); ++n) {
    const CurveFragment* fragment = fragments[n - 1];
    if (!fragment) continue;
    const std::string name = "Fragment " + std::to_string(n);
    FbxNurbsCurve* nurbs = FbxNurbsCurve::Create(scene, name.c_str());
    FbxNode* child = FbxNode::Create(scene, name.c_str());
    if (!nurbs || !child) continue;
    child->SetNodeAttribute(nurbs);
    out->AddChild(child);
    // Order 2 is degree 1, so the curve runs in straight lines from point to point.
    nurbs->SetOrder(2);
    const std::int32_t count = fragment->points.GetCount();
    nurbs->InitControlPoints(count, fragment->closed ? FbxNurbsCurve::eClosed : FbxNurbsCurve::eOpen);
    const int knots = nurbs->GetKnotCount();
    // Numbers the knots upward and repeats the value at both ends, so that an open curve starts
    // and stops at its end points. Six knots become 1, 1, 2, 3, 4, 4.
    for (int j = 0; j < knots; ++j) nurbs->GetKnotVector()[j] = j == 0 ? 1 : j == knots - 1 ? knots - 2 : j;
    for (std::int32_t j = 0; j < count; ++j) {
      const Vector& p = fragment->points[j].position;
      nurbs->GetControlPoints()[j] = FbxVector4(p.x * scale, p.y * scale, -p.z * scale, p.w);
    }
  }
  AddLog(Quoted(u"Exported curve ", FileName(node)));
  return out;
}

FbxNode* ExportFBX::ExportLight(Node* node) {
  const DataContainer* a = node->GetLevel2Attributes();
  const std::int32_t type = a ? a->GetInt32(0x3000) : 0;
  // Type 0 gives no light. A missing container also reads as type 0, so the attributes are known
  // to exist from here on.
  if (type == 0) return nullptr;
  FbxLight* light = FbxLight::Create(scene, FileName(node).c_str());
  if (!light) return nullptr;
  light->CastLight.Set(true);
  if (type == 1) light->LightType.Set(FbxLight::ePoint);
  if (type == 2) light->LightType.Set(FbxLight::eSpot);
  if (type == 3) light->LightType.Set(FbxLight::eDirectional);
  // The cone angles are written for spot lights only.
  if (type == 2) {
    light->InnerAngle.Set(Number(a, 0x3200));
    light->OuterAngle.Set(Number(a, 0x3210));
  }
  light->Color.Set(ColorOf(a, 0x3010));
  light->Intensity.Set(Number(a, 0x3110) * kFileIntensityFactor);
  const std::int32_t decay = a->GetInt32(0x3100);
  // The value is cast straight to the SDK's enum, so one outside 0 to 2 is left out and the SDK's
  // default stays.
  if (decay >= 0 && decay <= 2) light->DecayType.Set(static_cast<FbxLight::EDecayType>(decay));
  light->CastShadows.Set(a->GetBool(0x3040));
  FbxNode* out = CreateNode(node);
  out->SetNodeAttribute(light);
  AddLog(Quoted(u"Exported light ", FileName(node)));
  return out;
}

FbxNode* ExportFBX::ExportCamera(Node* node) {
  FbxCamera* camera = FbxCamera::Create(scene, FileName(node).c_str());
  if (!camera) return nullptr;
  const DataContainer* a = node->GetLevel2Attributes();
  camera->ProjectionType.Set(FbxCamera::ePerspective);
  camera->SetApertureFormat(FbxCamera::eCustomAperture);
  camera->SetApertureMode(FbxCamera::eVertical);
  camera->SetFormat(FbxCamera::eCustomFormat);
  // A window aspect of 1 to 1 with square pixels; the picture size of the document is not written.
  camera->SetAspect(FbxCamera::eWindowSize, 1.0, 1.0);
  camera->SetPixelRatio(1.0);
  camera->FieldOfView.Set(Number(a, 0x3000) * 1.2);
  camera->Roll.Set(0.0);
  // The clip distances are lengths and take the same scale as the positions, or they would cut the
  // scaled scene at the wrong depth.
  camera->NearPlane.Set(Number(a, 0x3020) * scale);
  camera->FarPlane.Set(Number(a, 0x3030) * scale);
  FbxNode* out = CreateNode(node);
  out->SetNodeAttribute(camera);
  AddLog(Quoted(u"Exported camera ", FileName(node)));
  return out;
}

}  // namespace QEL
