#pragma once
// The environment data of the HoloLens player and the sample scene of its preset sheet,
// both built in private documents that never reach the program's document list.
//
// An environment data file holds, in a packed file under "vntm", the environment-level
// attribute container of an image-map environment loaded from an HDR image, with its
// 512 x 3072 vertical-strip map and its maps stored.
#include <cstdint>

#include "library/core/File.h"
#include "library/core/String.h"

namespace QEL {

class BaseClass;
class DocumentScene;
class Node;
struct TileLook;

constexpr std::int32_t kEnvironmentDataMagic = PackedMagic("vntm");

// A private document with its defaults, root and the camera of its first view; null when
// it cannot be made.
DocumentScene* CreatePrivateScene();

// Computes the harmonics and the strip of the environment node, marks its maps to be
// stored and writes its environment-level container to the path.
bool WriteEnvironmentData(BaseClass* environment, const String& outputPath, String* error);
// The image into an image-map environment of a private document, written beside the image
// (GetEnvironmentDataPath); the written path goes to outputPath.
bool ConvertEnvironmentImage(const String& imagePath, String* outputPath, String* error);

// A reflective sphere lit by an image-map environment and lights, for the sheet of a kind.
class SampleScene {
 public:
  // Null when the private document cannot be made; an environment class that cannot be
  // made leaves the scene lit by its lights alone.
  static SampleScene* Create(std::int32_t kind);
  ~SampleScene();
  SampleScene(const SampleScene&) = delete;
  SampleScene& operator=(const SampleScene&) = delete;

  // The tile's parameters, and the preset it names loaded into the environment.
  void Apply(const TileLook& look);
  // Loads a preset of the presets folder and stores its 256 x 1536 strip.
  void LoadPreset(const char16_t* name);

  DocumentScene* GetDocument() const { return document; }
  BaseClass* GetEnvironment() const { return environment; }
  BaseClass* GetMaterial() const { return material; }
  Node* GetSphere() const { return sphere; }
  std::int32_t GetLightCount() const { return lightCount; }
  Node* GetLight(std::int32_t index) const { return index >= 0 && index < lightCount ? lights[index] : nullptr; }

 private:
  explicit SampleScene(DocumentScene* document) : document(document) {}
  void Build(std::int32_t kind);

  DocumentScene* document;
  BaseClass* environment = nullptr;
  BaseClass* material = nullptr;
  Node* sphere = nullptr;
  Node* lights[3] = {};
  std::int32_t lightCount = 0;
};

}  // namespace QEL
