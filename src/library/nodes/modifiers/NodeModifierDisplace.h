#pragma once
// The displace modifier: the vertices of a mesh moved by the brightness or the colour of a
// linked texture. The texture is sampled once per face corner, by texture coordinates or by
// the corner's position in object or world space; the samples of a vertex are averaged,
// limited by two thresholds and turned into an offset along the vertex normal, along one
// axis, or along the colour taken as a vector. It works in the owner's object space, so its
// own X-Form does not change the result. The texture link makes the texture a dependency:
// editing the texture runs the modifier again.
#include <cstdint>

#include "library/core/Matrix.h"
#include "library/nodes/modifiers/NodeModifier.h"

namespace QEL {

class CustomDataSurfacePoly;
class Link;
class Texture;

class NodeModifierDisplace : public NodeModifier {
 public:
  static constexpr std::int32_t kClassId = 0x181A;
  static constexpr std::int32_t kGroupCaptionId = 0x4A00;
  static constexpr std::int32_t kIconId = 123;
  // The texture link; it is made by Init, not by the template.
  static constexpr std::int32_t kTextureId = 0x4000;
  static constexpr std::int32_t kCoordinatesId = 0x4010;
  static constexpr std::int32_t kDirectionId = 0x4020;
  static constexpr std::int32_t kStrengthId = 0x4030;
  static constexpr std::int32_t kCenterId = 0x4040;
  static constexpr std::int32_t kMinimumThresholdId = 0x4050;
  static constexpr std::int32_t kMaximumThresholdId = 0x4060;
  enum Coordinates : std::int32_t { kTextureCoordinates = 0, kObjectSpace = 1, kWorldSpace = 2 };
  enum Direction : std::int32_t { kAlongNormal = 0, kAlongX = 1, kAlongY = 2, kAlongZ = 3, kColorVector = 4 };

  // The values of one evaluation.
  struct Settings {
    std::int32_t coordinates = kTextureCoordinates;
    std::int32_t direction = kAlongNormal;
    Matrix world = Matrix::Identity();
    // Null samples black.
    Texture* texture = nullptr;
    double strength = 0.0;
    double center = 0.0;
    double minimum = 0.0;
    double maximum = 1.0;
  };

  static NodeModifierDisplace* Create(Document* document);
  static BaseClass* NewObject();
  static bool BuildAttributeTemplate();
  static AttributeTemplate* FindTemplate();

  String GetClassName() const override;
  std::int32_t GetClassId() const override;
  std::int32_t GetClassIdMask() const override;
  std::int32_t GetClassLevel() const override;
  std::int32_t GetIconId() const override;
  bool Init() override;
  Dialog* BuildDialog(Window* window, Control* parent) override;
  ModifierSnapshot* CreateSnapshot(Node* owner) override;
  // Timed; poly meshes only.
  void DeformSurface(Node* owner, CustomData*& geometry) override;
  // Displaces a clone of the mesh in the owner's object space, recomputes its normals and
  // puts it in the slot in place of the incoming mesh.
  void DeformSurfacePoints(Node* owner, CustomData*& geometry) override;

  // Moves the mesh's positions in place; its normals are those it came with. The caller
  // prepares and ends the texture's sampling. A mesh without positions or texture
  // coordinates stays as it is.
  static void Displace(CustomDataSurfacePoly& mesh, const Settings& settings);

  // Null when the level or its link is missing, as in a damaged file.
  Link* GetTextureLink() const;
  // The linked texture; null when unlinked, deleted or of another kind.
  Texture* GetTexture() const;
};

}  // namespace QEL
