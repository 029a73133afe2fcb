// Writes the example scenes the welcome window opens, and their pictures, into the output
// folder: MakeExampleScenes <resources manifest> <output folder>. The scenes are built with the
// program's own classes, so that they always read back; the pictures are renders of them
// through the offline renderer, which compiles the effects the manifest lists.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "application/ClassTable.h"
#include "application/DocumentCommands.h"
#include "application/DocumentScene.h"
#include "application/PreferencesColorScheme.h"
#include "application/RenderCamera.h"
#include "application/RenderProperties.h"
#include "application/SceneViewQueries.h"
#include "application/WindowRenderSource.h"
#include "library/core/File.h"
#include "library/core/MemoryStream.h"
#include "library/core/ProgramServices.h"
#include "library/d3d/d3d11/ShaderCache.h"
#include "library/d3d/d3d11/ShaderCompiler.h"
#include "library/d3d/d3d11/D3D11Engine.h"
#include "library/d3d/d3d11/D3DResource.h"
#include "library/data/AttributeTemplateRegistry.h"
#include "library/data/ClassLibrary.h"
#include "library/data/ClassRegistry.h"
#include "library/data/CustomDataKinds.h"
#include "library/data/CustomDataView.h"
#include "library/data/Data.h"
#include "library/data/DataContainer.h"
#include "library/data/LinkRegistry.h"
#include "library/data/NodeQueries.h"
#include "library/image/Bitmap.h"
#include "library/image/ResourceSource.h"
#include "library/nodes/Node.h"
#include "library/nodes/generators/NodeSurfacePolyPlane.h"
#include "library/nodes/generators/NodeSurfacePolySphere.h"
#include "library/nodes/modifiers/NodeModifierStretch.h"
#include "platform/gdiplus/Gdiplus.h"

namespace {

using namespace QEL;

// Gives the library the template registry and the current document. The member initialisers run
// before the constructor's body, so the registry exists by the time the services are attached.
struct ToolServices final : ProgramServices {
  ToolServices() { AttachServices(this); }
  HashMap<AttributeTemplate>* GetTemplateRegistry() const override { return templates; }
  Document* GetCurrentDocument() const override { return document; }
  HashMap<AttributeTemplate>* templates = new TemplateRegistry;
  Document* document = nullptr;
};

// The default colour scheme, as a fresh configuration shows the views.
class DefaultScheme final : public D3D11EngineSettings {
 public:
  // Colours are set only once the attributes that hold them could be created.
  DefaultScheme() {
    if (scheme.CreateAttributes()) scheme.SetDefaultColors();
  }
  Color GetSchemeColor(std::int32_t key) const override { return scheme.GetColor(key); }

 private:
  PreferencesColorScheme scheme;
};

// The effect sources the manifest names, read from their files.
class EffectFiles final : public ResourceSource {
 public:
  // A line reads name|path, with the path relative to the manifest's own folder. Comments, lines
  // without a bar and names without the shader prefix are passed over, while a source that cannot
  // be opened fails the whole load. If a name occurs twice, the later line wins. A manifest that
  // yields no effect counts as a failure too.
  bool Load(const std::filesystem::path& manifest) {
    std::ifstream input(manifest);
    if (!input) return false;
    std::string line;
    while (std::getline(input, line)) {
      if (line.empty() || line[0] == '#') continue;
      const std::size_t bar = line.find('|');
      if (bar == std::string::npos) continue;
      const std::string name = Trim(line.substr(0, bar));
      if (name.rfind("d3d11shader_", 0) != 0) continue;
      std::ifstream source(manifest.parent_path() / Trim(line.substr(bar + 1)), std::ios::binary);
      std::ostringstream text;
      text << source.rdbuf();
      if (!source) return false;
      files[name] = text.str();
    }
    return !files.empty();
  }
  // The bytes handed out belong to the map's strings, so they hold as long as this object lives
  // and Load is not run again.
  bool FindEntry(const String& name, const std::uint8_t** bytes, std::int64_t* size) const override {
    const auto found = files.find(name.ToUtf8());
    if (found == files.end()) return false;
    *bytes = reinterpret_cast<const std::uint8_t*>(found->second.data());
    *size = static_cast<std::int64_t>(found->second.size());
    return true;
  }
  bool GetEntry(std::int32_t index, String* name, const std::uint8_t** bytes, std::int64_t* size) const override {
    if (index < 0 || index >= static_cast<std::int32_t>(files.size())) return false;
    // The index follows the map's order, which is sorted by name and not the order of the
    // manifest. The range test above keeps the iterator from running past the end.
    auto it = files.begin();
    std::advance(it, index);
    *name = String::FromUtf8(it->first.c_str());
    *bytes = reinterpret_cast<const std::uint8_t*>(it->second.data());
    *size = static_cast<std::int64_t>(it->second.size());
    return true;
  }

 private:
  static std::string Trim(const std::string& s) {
    const std::size_t first = s.find_first_not_of(" \t\r");
    // Text made of blanks alone has no first character to cut from, so it is answered here.
    // Otherwise " a b " has its first at 1 and its last at 3, and the three characters "a b"
    // remain.
    if (first == std::string::npos) return std::string();
    return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
  }
  std::map<std::string, std::string> files;
};

// The attribute group of the object that holds the value: generators and modifiers keep
// their own values a level below the node's.
DataContainer* GroupOf(BaseClass* object, std::int32_t id) {
  // The search goes from the most derived level down to the second and stops at the first group
  // that has the id. Null means that no level holds it, which callers test before writing.
  for (DataContainer* group : {object->GetLevel4Attributes(), object->GetLevel3Attributes(), object->GetLevel2Attributes()})
    if (group && group->Find(id)) return group;
  return nullptr;
}

// The document must have its root node by now, since the new node is hung under it. Null comes
// back when the class cannot be created, and nothing is added then.
Node* AddNode(DocumentScene& document, std::int32_t classId, const Vector& translation) {
  Node* node = Node::FromObject(CreateObjectOfClass(&document, nullptr, classId));
  if (!node) return nullptr;
  document.GetClassLibrary()->AddObject(node, nullptr);
  node->GetXFormAttributes()->SetVector(Node::kTranslationId, translation);
  Node::AddChild(Node::FromObject(document.GetRootNode()), node, nullptr);
  return node;
}

// Keys the value at each frame with the value given for it.
template <typename Set>
void KeyAt(Data* value, std::initializer_list<std::pair<std::int32_t, double>> keys, Set&& set) {
  for (const auto& [frame, amount] : keys) {
    set(amount);
    // The key takes the value the attribute holds, so set has to run first. Afterwards the
    // attribute keeps the amount of the last pair; both lists below end with the amount they begin
    // with, so the scene is left in the pose of frame 0.
    value->AddKey(frame, false);
  }
}

// A ball dropping onto a plane and bouncing back over 30 frames: it squashes as it meets the
// plane and stretches as it leaves, through a stretch deformer along its vertical axis.
bool BuildBouncingBall(DocumentScene& document, std::int32_t& cameraId) {
  if (!document.InitDefaults()) return false;
  BaseClass* root = CreateObjectOfClass(&document, nullptr, 0x1F00);
  if (!root) return false;
  document.GetClassLibrary()->AddObject(root, nullptr);
  // The document refers to its root by object id. This has to stand before the first AddNode,
  // which asks for the root.
  document.GetAttributes()->SetInt32(DocumentScene::kRootNodeId, root->GetObjectId());
  DataContainer* attributes = document.GetAttributes();
  for (std::int32_t id : {DocumentScene::kSceneStartId, DocumentScene::kPlayStartId, DocumentScene::kCurrentFrameId})
    attributes->SetInt32(id, 0);
  for (std::int32_t id : {DocumentScene::kSceneEndId, DocumentScene::kPlayEndId}) attributes->SetInt32(id, 30);
  Node* plane = AddNode(document, NodeSurfacePolyPlane::kClassId, Vector{0.0, 0.0, 0.0, 0.0});
  Node* ball = AddNode(document, NodeSurfacePolySphere::kClassId, Vector{0.0, 4.0, 0.0, 0.0});
  Node* light = AddNode(document, 0x1300, Vector{3.0, 6.0, -4.0, 0.0});
  Node* camera = AddNode(document, 0x1200, Vector{0.0, 3.0, -10.0, 0.0});
  if (!plane || !ball || !light || !camera) return false;
  // Width and radius sit in a group whose level depends on the class, so the group is found
  // through one of its values.
  DataContainer* floor = GroupOf(plane, NodeSurfacePolyPlane::kWidthId);
  DataContainer* sphere = GroupOf(ball, NodeSurfacePolySphere::kRadiusId);
  if (!floor || !sphere) return false;
  floor->SetFloat64(NodeSurfacePolyPlane::kWidthId, 12.0);
  floor->SetFloat64(NodeSurfacePolyPlane::kDepthId, 12.0);
  camera->GetXFormAttributes()->SetVector(Node::kRotationId, Vector{-18.0, 0.0, 0.0, 0.0});
  // Handed back so that RenderPicture can choose this camera.
  cameraId = camera->GetObjectId();
  plane->SetName(u"Floor");
  ball->SetName(u"Ball");

  auto* stretch = NodeModifierStretch::Create(&document);
  if (!stretch) return false;
  document.GetClassLibrary()->AddObject(stretch, nullptr);
  // The stretch works on the ball as a tag, so the ball's own shape and its keyed translation stay
  // separate from the deformation.
  Node::AddTag(ball, stretch, nullptr);

  DataContainer* xform = ball->GetXFormAttributes();
  Data* translation = xform->Find(Node::kTranslationId);
  const double radius = sphere->GetFloat64(NodeSurfacePolySphere::kRadiusId);
  if (!translation || radius <= 0.0) return false;
  // At frame 15 the centre lies lower than the radius, because the ball is squashed there: with a
  // radius of 1 it stands at 0.8, where a round ball would reach 0.2 below the floor. A radius of
  // zero would put the centre on the floor and is refused above.
  KeyAt(translation, {{0, 4.0}, {15, radius * 0.8}, {30, 4.0}},
        [&](double y) { xform->SetVector(Node::kTranslationId, Vector{0.0, y, 0.0, 0.0}); });
  DataContainer* group = GroupOf(stretch, NodeModifierStretch::kRatioId);
  Data* ratio = group ? group->Find(NodeModifierStretch::kRatioId) : nullptr;
  if (!ratio) return false;
  // Positive ratios stretch and negative ones squash. The peaks at frames 12 and 18 lie evenly
  // about the contact at frame 15, where the ratio drops to -0.35.
  KeyAt(ratio, {{0, 0.0}, {12, 0.3}, {15, -0.35}, {18, 0.3}, {30, 0.0}},
        [&](double r) { group->SetFloat64(NodeModifierStretch::kRatioId, r); });
  document.FinishSceneEdit();
  return true;
}

bool WriteScene(const DocumentScene& document, const std::filesystem::path& path) {
  // The scene is written to memory first, so a document that fails to write leaves the file on
  // disk untouched.
  MemoryStream stream;
  if (!document.Write(stream)) return false;
  return WritePackedFile(String::FromUtf8(path.string().c_str()), &stream, kSceneMagic);
}

bool RenderPicture(DocumentScene& document, std::int32_t cameraId, std::int32_t frame,
                   const std::filesystem::path& path) {
  constexpr std::int32_t kWidth = 160, kHeight = 90;
  // Picture size and shading mode are set on the document before the offline copy is made from it.
  // The size equals that of the bitmap and of the frame source below.
  if (DataContainer* render = document.GetRenderSettings()) {
    render->SetInt32(RenderProperties::kOutputWidthId, kWidth);
    render->SetInt32(RenderProperties::kOutputHeightId, kHeight);
  }
  CustomDataView* camera = ChooseRenderCamera(document, cameraId, nullptr);
  if (camera && camera->GetAttributes()) camera->GetAttributes()->SetInt32(CustomDataView::kShadingModeId, 2);
  DocumentScene* copy = document.CreateCopy(DocumentScene::kOfflineRenderer, false);
  OfflineFrameSource source(copy, camera, 1);
  std::unique_ptr<Bitmap> picture(Bitmap::CreateNew(RGBA8, kWidth, kHeight));
  // The order matters: the source is opened at its size, then set to the frame, then rendered, and
  // the first step that fails ends the chain without a picture being saved.
  if (!picture || !source.Open(kWidth, kHeight) || !source.SetUpFrame(frame) || !source.RenderFrame(*picture))
    return false;
  return Bitmap::SaveToFile(String::FromUtf8(path.string().c_str()), *picture);
}

}  // namespace

// Returns 2 for a wrong call, 1 when a step fails and 0 when both scene and picture are written.
// The set-up goes from services and class registrations to effects and colours, and the scene is
// built last, since its objects are created through those registrations.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <resources manifest> <output folder>\n", argv[0]);
    return 2;
  }
  ToolServices services;
  RegisterCustomDataKinds(nullptr);
  RegisterLinkKinds();
  RegisterAllClasses();
  AttachNodeQueries(&Node::GetObjectModelQueries());
  RenderProperties::RegisterTemplate();
  InstallSceneViewQueries();
  CreateD3DResourceRegistry();
  EffectFiles effects;
  // Effects are read before the output folder is made, so a bad manifest leaves nothing behind.
  if (!effects.Load(argv[1])) {
    std::fprintf(stderr, "%s: no effect sources\n", argv[1]);
    return 1;
  }
  SetShaderResources(&effects);
  DefaultScheme scheme;
  SetD3D11EngineSettings(&scheme);
  const std::filesystem::path folder = std::filesystem::path(argv[2]) / "examples";
  std::error_code ignored;
  // An error is not reported here; if the folder is missing afterwards, writing the scene into it
  // fails and ends the program with 1.
  std::filesystem::create_directories(folder, ignored);

  DocumentScene ball(DocumentScene::kUser);
  // The scene is made the current document before it is built, so code that asks the services
  // during the build gets this one.
  services.document = &ball;
  std::int32_t cameraId = -1;
  if (!BuildBouncingBall(ball, cameraId) || !WriteScene(ball, folder / "ExampleScene2.vnt")) {
    std::fprintf(stderr, "ExampleScene2: cannot be built\n");
    return 1;
  }
  // The picture is written through the image codecs.
  ULONG_PTR codecs = 0;
  GdiplusStartupInput input;
  GdiplusStartup(&codecs, &input, nullptr);
  // Frame 13 lies between the stretch peak at 12 and the contact at 15, so the picture shows the
  // ball just above the floor. The result is kept and tested after the shutdown, so a failed
  // render is cleaned up in the same way as a good one.
  const bool rendered = RenderPicture(ball, cameraId, 13, folder / "ExampleImage2.png");
  GdiplusShutdown(codecs);
  ClearShaderCache();
  // The effects and the scheme are locals of this function, so the library must let go of both
  // pointers before they are destroyed.
  SetShaderResources(nullptr);
  SetD3D11EngineSettings(nullptr);
  ClearSceneViewQueries();
  if (!rendered) {
    std::fprintf(stderr, "ExampleImage2.png: cannot be rendered\n");
    return 1;
  }
  // The scene is destroyed before the services, being declared after them, so they must not keep
  // pointing at it.
  services.document = nullptr;
  return 0;
}
