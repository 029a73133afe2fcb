/*
 * Builds private documents around an image-map environment, either to write that environment as a
 * data file or to light a sample sphere. Both uses start from CreatePrivateScene, add objects
 * under its root, load an image by setting the file name and notifying the environment, and then
 * compute harmonics and a vertical strip from it. The conversion deletes its document once the
 * file is written, while a SampleScene keeps its document until it is destroyed. Build sets up the
 * scene once, and Apply then changes it for each tile.
 */
#include "application/exchange/HoloLensEnvironment.h"

#include <new>

#include "application/DocumentScene.h"
#include "application/exchange/HoloLensSheet.h"
#include "library/core/MemoryStream.h"
#include "library/data/BaseClass.h"
#include "library/data/ClassLibrary.h"
#include "library/data/ClassRegistry.h"
#include "library/data/DataContainer.h"
#include "library/data/Link.h"
#include "library/image/Bitmap.h"
#include "library/nodes/Node.h"
#include "library/nodes/generators/NodeSurfacePolySphere.h"
#include "library/nodes/modifiers/NodeShadingAssign.h"
#include "library/nodes/objects/NodeLight.h"
#include "library/shading/MaterialUniversal.h"
#include "library/shading/NodeEnvironment.h"

namespace QEL {

namespace {

constexpr std::int32_t kRootClassId = 0x1F00;
constexpr std::int32_t kEnvironmentMapClassId = 0x1D10;
// The image-map environment's file name, in its own attribute group.
constexpr std::int32_t kEnvironmentFileNameId = 0x4010;
// Passed to SetChangeFlags after attributes are written directly, to mark the object as changed in
// every respect these 16 bits cover.
constexpr std::int32_t kAllChanges = 0xFFFF;
// The latitude-longitude map is half as high as wide, here 1024 x 512, and strip size 3 gives the
// 512 x 3072 strip of the data file. The sheet uses a 512 x 256 map and strip size 2 for 256 x
// 1536. Both strips are six squares high.
constexpr std::int32_t kDataMapWidth = 1024;
constexpr std::int32_t kDataStripSize = 3;
constexpr std::int32_t kSheetMapWidth = 512;
constexpr std::int32_t kSheetStripSize = 2;
constexpr std::int32_t kFloatPixels = 1;
constexpr std::int32_t kDirectionalLight = 3;

// The attribute group of the object that holds the id, whatever its class level.
DataContainer* GroupOf(const BaseClass* object, std::int32_t id) {
  // Tries the groups 0x100, 0x200, 0x300 and 0x400 in turn, and the first that has the id wins. A
  // null object gives null.
  for (std::int32_t level = 1; object && level <= 4; ++level) {
    DataContainer* group = object->GetAttributeGroup(0x100 * level);
    if (group && group->FindAny(id)) return group;
  }
  return nullptr;
}

// Does nothing for a null object or an id that no group holds. Build and Apply rely on this when
// they set values on a sphere or material that could not be made.
template <typename Setter>
void Set(BaseClass* object, std::int32_t id, Setter set) {
  if (DataContainer* group = GroupOf(object, id)) set(*group);
}

void SetBool(BaseClass* object, std::int32_t id, bool value) {
  Set(object, id, [&](DataContainer& group) { group.SetBool(id, value); });
}
void SetInt(BaseClass* object, std::int32_t id, std::int32_t value) {
  Set(object, id, [&](DataContainer& group) { group.SetInt32(id, value); });
}
void SetDouble(BaseClass* object, std::int32_t id, double value) {
  Set(object, id, [&](DataContainer& group) { group.SetFloat64(id, value); });
}
void SetColor(BaseClass* object, std::int32_t id, const Color& value) {
  Set(object, id, [&](DataContainer& group) { group.SetColor(id, value); });
}
// The link is given the target's object id, not its pointer, together with the owner's document. A
// null target leaves the link as it was.
void SetLink(BaseClass* owner, std::int32_t id, const BaseClass* target) {
  DataContainer* group = GroupOf(owner, id);
  Link* link = group ? group->GetLink(id) : nullptr;
  if (link && target) link->SetTarget(owner->GetDocument(), target->GetObjectId());
}

// Loads the image into an image-map environment, which reads it when its file name changes.
void LoadImage(BaseClass* environment, const String& path) {
  DataContainer* group = GroupOf(environment, kEnvironmentFileNameId);
  if (!group) return;
  // The name must be stored before the notification, since the environment reads the image in
  // response to it.
  group->SetString(kEnvironmentFileNameId, path);
  environment->OnAttributesChanged(kEnvironmentFileNameId);
}

// The environment's vertical strip made from its latitude-longitude map of the width.
bool StoreStrip(NodeEnvironment& environment, std::int32_t mapWidth, std::int32_t stripSize) {
  // The latitude-longitude map is only an intermediate and is deleted here whether or not the
  // conversion succeeds. The strip is passed to the environment and not deleted; on failure the
  // environment's strip is not touched.
  Bitmap* map = environment.BakeLatLong(mapWidth, mapWidth / 2, true);
  Bitmap* strip = map ? environment.ConvertToLayout(map, NodeEnvironment::kVerticalStrip, stripSize, kFloatPixels)
                      : nullptr;
  delete map;
  if (!strip) return false;
  environment.SetStrip(strip);
  return true;
}

// Passes a null object through, so the result of a creation call can be given directly. An object
// that is no node is still added to the library but gets no parent.
BaseClass* AddUnderRoot(DocumentScene& document, BaseClass* object) {
  if (!object) return nullptr;
  object->SetChangeFlags(kAllChanges);
  document.GetClassLibrary()->AddObject(object, nullptr);
  Node* node = Node::FromObject(object);
  Node* root = Node::FromObject(document.GetRootNode());
  if (node && root) Node::AddChild(root, node, nullptr);
  return object;
}

}  // namespace

DocumentScene* CreatePrivateScene() {
  auto* document = new (std::nothrow) DocumentScene(DocumentScene::kOfflineRenderer);
  if (!document) return nullptr;
  // The root is created only after the defaults are in place; failure of either step deletes the
  // document.
  BaseClass* root = document->InitDefaults() ? CreateObjectOfClass(document, nullptr, kRootClassId) : nullptr;
  if (!root) {
    delete document;
    return nullptr;
  }
  // The root joins the library before its object id is stored as the document's root node, which
  // AddUnderRoot later fetches to attach objects.
  document->GetClassLibrary()->AddObject(root, nullptr);
  document->GetAttributes()->SetInt32(DocumentScene::kRootNodeId, root->GetObjectId());
  // As in a new document, the first view looks through a camera at the origin.
  document->CreateDefaultCamera();
  return document;
}

// The order matters: harmonics and strip are computed first, then the image and strip are marked
// persistent, and only then is the container written. Marking after Write would have no effect on
// the file. The error pointer may be null.
bool WriteEnvironmentData(BaseClass* object, const String& outputPath, String* error) {
  auto fail = [error](const char16_t* reason) {
    if (error) *error = reason;
    return false;
  };
  NodeEnvironment* environment = NodeEnvironment::FromObject(object);
  DataContainer* maps = object ? object->GetLevel2Attributes() : nullptr;
  if (!environment || !maps) return fail(u"There is no environment to convert.");
  environment->ComputeHarmonics();
  if (!StoreStrip(*environment, kDataMapWidth, kDataStripSize)) return fail(u"The environment map could not be made.");
  maps->SetPersistent(NodeEnvironment::kImageId, true);
  maps->SetPersistent(NodeEnvironment::kStripId, true);
  MemoryStream stream;
  if (!maps->Write(stream) || !WritePackedFile(outputPath, &stream, kEnvironmentDataMagic)) {
    return fail(u"The environment data file could not be written.");
  }
  return true;
}

bool ConvertEnvironmentImage(const String& imagePath, String* outputPath, String* error) {
  DocumentScene* document = CreatePrivateScene();
  BaseClass* environment =
      document ? AddUnderRoot(*document, CreateObjectOfClass(document, nullptr, kEnvironmentMapClassId)) : nullptr;
  if (!environment) {
    // The document may be null here, which delete accepts.
    delete document;
    if (error) *error = u"No image-map environment can be made.";
    return false;
  }
  LoadImage(environment, imagePath);
  const String path = GetEnvironmentDataPath(imagePath);
  const bool written = WriteEnvironmentData(environment, path, error);
  // The output path is set only on success; otherwise the caller's string keeps its value.
  if (written && outputPath) *outputPath = path;
  // The environment lives in this document, so it must not be used after this point.
  delete document;
  return written;
}

SampleScene* SampleScene::Create(std::int32_t kind) {
  DocumentScene* document = CreatePrivateScene();
  if (!document) return nullptr;
  // From here the scene owns the document and its destructor deletes it; only when the allocation
  // fails must it be deleted by hand.
  auto* scene = new (std::nothrow) SampleScene(document);
  if (!scene) {
    delete document;
    return nullptr;
  }
  scene->Build(kind);
  return scene;
}

SampleScene::~SampleScene() { delete document; }

void SampleScene::LoadPreset(const char16_t* name) {
  NodeEnvironment* map = NodeEnvironment::FromObject(environment);
  if (!map) return;
  LoadImage(environment, GetPresetsFolder() + name);
  // Harmonics and strip both derive from the image just loaded, so they are made again for every
  // preset. The resources are invalidated last, once the new data is in place.
  map->ComputeHarmonics();
  StoreStrip(*map, kSheetMapWidth, kSheetStripSize);
  environment->SetChangeFlags(kAllChanges);
  map->InvalidateResources();
}

void SampleScene::Build(std::int32_t kind) {
  // The environment comes first because the material further down links to it.
  environment = AddUnderRoot(*document, CreateObjectOfClass(document, nullptr, kEnvironmentMapClassId));
  if (environment) LoadPreset(kPresetNames[0]);

  sphere = Node::FromObject(AddUnderRoot(*document, NodeSurfacePolySphere::Create(document)));
  SetDouble(sphere, NodeSurfacePolySphere::kRadiusId, 2.0);
  SetInt(sphere, NodeSurfacePolySphere::kVerticalSegmentsId, 72);
  SetInt(sphere, NodeSurfacePolySphere::kHorizontalSegmentsId, 72);

  struct LightSetup {
    Color colour;
    double intensity;
    Vector rotation;
  };
  const LightSetup threeLights[] = {
      {Color{1.0, 220 / 255.0, 160 / 255.0, 1.0}, 1.0, Vector{-40.0, -50.0, 0.0, 0.0}},
      {Color{140 / 255.0, 220 / 255.0, 1.0, 1.0}, 0.5, Vector{20.0, 30.0, 0.0, 0.0}},
      {Color{1.0, 1.0, 1.0, 1.0}, 0.2, Vector{0.0, 180.0, 0.0, 0.0}},
  };
  // Kinds 1 and 2 get a single strong light placed at (-3, 5, -3); any other kind gets three
  // directional lights with their own colour, intensity and rotation.
  const std::int32_t count = kind == 1 || kind == 2 ? 1 : 3;
  for (std::int32_t i = 0; i < count; ++i) {
    Node* light = Node::FromObject(AddUnderRoot(*document, NodeLight::Create(document)));
    if (!light) continue;
    // A light that could not be made leaves no gap: the count covers only the lights present, so a
    // kind with three lights can end with fewer, and Apply then treats it like a scene with one.
    lights[lightCount++] = light;
    SetBool(light, NodeLight::kEnableShadowsId, false);
    DataContainer* xform = light->GetXFormAttributes();
    if (count == 1) {
      // The light keeps the type it was created with, as only the three-light setup sets one.
      SetDouble(light, NodeLight::kIntensityId, 16.0);
      if (xform) xform->SetVector(Node::kTranslationId, Vector{-3.0, 5.0, -3.0, 0.0});
      continue;
    }
    SetInt(light, NodeLight::kTypeId, kDirectionalLight);
    SetColor(light, NodeLight::kLightColorId, threeLights[i].colour);
    SetDouble(light, NodeLight::kIntensityId, threeLights[i].intensity);
    if (xform) xform->SetVector(Node::kRotationId, threeLights[i].rotation);
  }

  // Apply overwrites diffuse colour, reflectance intensity, blurriness and Fresnel strength for
  // each tile. The switches, the links and the reflectance colour are set only here, and so is the
  // diffuse environment strength of 1.3 unless there are three lights.
  material = MaterialUniversal::Create(document);
  if (material) {
    // The material is added to the library before the assignment below links to it by object id.
    document->GetClassLibrary()->AddObject(material, nullptr);
    SetBool(material, MaterialUniversal::kSpecularSwitchId, false);
    SetBool(material, MaterialUniversal::kReflectanceSwitchId, true);
    SetColor(material, MaterialUniversal::kDiffuseColorId, Color{1.0, 1.0, 1.0, 1.0});
    SetBool(material, MaterialUniversal::kDiffuseEnvironmentDefaultId, false);
    SetLink(material, MaterialUniversal::kDiffuseEnvironmentLinkId, environment);
    SetDouble(material, MaterialUniversal::kDiffuseEnvironmentId, 1.3);
    SetColor(material, MaterialUniversal::kReflectanceColorId, Color{1.0, 1.0, 1.0, 1.0});
    SetDouble(material, MaterialUniversal::kReflectanceIntensityId, 0.25);
    SetDouble(material, MaterialUniversal::kReflectanceBlurrinessId, 80.0);
    SetBool(material, MaterialUniversal::kReflectanceEnvironmentDefaultId, false);
    SetLink(material, MaterialUniversal::kReflectanceEnvironmentLinkId, environment);
    SetDouble(material, MaterialUniversal::kFresnelStrengthId, 0.7);
  }
  // The material reaches the sphere through a tag on it, so without a sphere no assignment is
  // made.
  NodeShadingAssign* assign = sphere ? NodeShadingAssign::Create(document) : nullptr;
  if (assign) {
    document->GetClassLibrary()->AddObject(assign, nullptr);
    Node::AddTag(sphere, assign, nullptr);
    SetLink(assign, NodeShadingAssign::kMaterialLinkId, material);
  }
}

void SampleScene::Apply(const TileLook& look) {
  SetColor(material, MaterialUniversal::kDiffuseColorId, look.diffuse);
  SetDouble(material, MaterialUniversal::kReflectanceIntensityId, look.reflectanceIntensity);
  SetDouble(material, MaterialUniversal::kReflectanceBlurrinessId, look.reflectanceBlurriness);
  SetDouble(material, MaterialUniversal::kFresnelStrengthId, look.fresnelStrength);
  // Lights, diffuse environment strength and preset vary only in the three-light scene. With one
  // light a tile changes just the four material values above, and the preset loaded by Build
  // stays.
  if (lightCount == 3) {
    for (std::int32_t i = 0; i < lightCount; ++i) {
      if (DataContainer* first = lights[i]->GetAttributes()) {
        // Editor and renderer visibility are switched together, so the light is on or off in both.
        first->SetBool(Node::kVisibleEditorId, look.lightsVisible);
        first->SetBool(Node::kVisibleRendererId, look.lightsVisible);
      }
      // Tiles that set no colours leave those of the tile applied before, not the ones from Build.
      if (look.setsLightColors) SetColor(lights[i], NodeLight::kLightColorId, look.lightColors[i]);
      lights[i]->SetChangeFlags(kAllChanges);
    }
    SetDouble(material, MaterialUniversal::kDiffuseEnvironmentId, look.diffuseEnvironment);
    // A tile without a preset keeps the environment as the last loaded preset left it, so the
    // order in which tiles are applied affects the result.
    if (look.preset) LoadPreset(look.preset);
  }
  // Flagged last, after the environment strength has also been written, so that one mark covers
  // all the changes to the material.
  if (material) material->SetChangeFlags(kAllChanges);
}

}  // namespace QEL
