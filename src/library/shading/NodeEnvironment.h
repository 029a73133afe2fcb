#pragma once
// An environment node (class ids 0x1D00 under mask 0xFF00) as the renderer reads it: its
// nine harmonics coefficients, its image (latitude-longitude) and its six-face strip, the
// harmonics switches and the three resource ids of its GPU copies. It samples itself for
// the harmonics projection, from the image when it has one, else from the strip. The
// environment family of the materials gives it its editing and its own sources.
#include <cstdint>

#include "library/core/Array.h"
#include "library/core/Color.h"
#include "library/core/Vector.h"
#include "library/d3d/d3d11/D3DResourceHolder.h"
#include "library/data/CustomDataSphericalHarmonics.h"
#include "library/nodes/Node.h"

namespace QEL {

class Bitmap;

class NodeEnvironment : public Node, public EnvironmentSampler, public D3DResourceHolder {
 public:
  static constexpr std::int32_t kClassId = 0x1D00;
  static constexpr std::int32_t kClassIdMask = 0xFF00;
  static constexpr std::int32_t kMapClassId = 0x1D10;
  static constexpr std::int32_t kImageId = 0x3010;
  static constexpr std::int32_t kStripId = 0x3020;
  static constexpr std::int32_t kHarmonicsId = 0x3200;

  explicit NodeEnvironment(std::int32_t classId = kClassId);
  NodeEnvironment(const NodeEnvironment&) = delete;
  NodeEnvironment& operator=(const NodeEnvironment&) = delete;
  ~NodeEnvironment() override;

  // The object as an environment node: null for null and for other objects.
  static NodeEnvironment* FromObject(BaseClass* object);

  String GetClassName() const override;
  std::int32_t GetClassId() const override;
  std::int32_t GetClassIdMask() const override;

  // The resource ids of the environment, its image and its cube, -1 until assigned.
  std::int32_t GetResourceId() const { return resourceIds[kEnvironment]; }
  std::int32_t GetImageResourceId() const { return resourceIds[kEnvironmentImage]; }
  std::int32_t GetCubeResourceId() const { return resourceIds[kEnvironmentCube]; }
  std::int32_t GetD3DResourceId(std::int32_t slot) const override;
  void SetD3DResourceId(std::int32_t slot, std::int32_t id) override;

  // Null coefficients stand for an environment that has none.
  CustomDataSphericalHarmonics* GetHarmonics() const { return harmonics; }
  void SetHarmonics(const CustomDataSphericalHarmonics* coefficients);
  // Take the bitmap over; null removes it. The strip is one face wide and six high, faces
  // +x, -x, +y, -y, +z, -z from the top.
  void SetImage(Bitmap* bitmap);
  Bitmap* GetImage() const { return image; }
  void SetStrip(Bitmap* bitmap);
  Bitmap* GetStrip() const { return strip; }

  bool GetComputeHarmonics() const { return computeHarmonics; }
  void SetComputeHarmonics(bool value) { computeHarmonics = value; }
  double GetIntensity() const { return intensity; }
  void SetIntensity(double value) { intensity = value; }

  // The direction of texture coordinates as the harmonics projection walks them:
  // u around the y axis, v along the polar angle from -y (0) to +y (1).
  static Vector DirectionOf(double u, double v);
  // Black without an image and without a strip.
  Color SampleEnvironment(double u, double v, double du, double dv, bool pointSampling) override;
  // The strip's colour towards a direction; black without a strip.
  Color SampleStrip(const Vector& direction) const;

 private:
  std::int32_t classId;
  std::int32_t resourceIds[3] = {-1, -1, -1};
  CustomDataSphericalHarmonics* harmonics = nullptr;
  Bitmap* image = nullptr;
  Bitmap* strip = nullptr;
  bool computeHarmonics = true;
  double intensity = 1.0;
};

// A reflection probe (class id 0x1D12): an environment rendered from the scene around it
// into a cube.
class NodeEnvironmentProbe : public NodeEnvironment {
 public:
  static constexpr std::int32_t kProbeClassId = 0x1D12;
  enum UpdateMode : std::int32_t { kNever = 0, kOnce = 1, kAlways = 2 };

  NodeEnvironmentProbe() : NodeEnvironment(kProbeClassId) {}

  String GetClassName() const override;

  std::int32_t GetProbeResourceId() const { return GetCubeResourceId(); }

  // Index 0 to 5 into the cube sizes 64 to 2048.
  std::int32_t resolutionIndex = 3;
  std::int32_t updateMode = kAlways;
  double reflectionIntensity = 1.0;
  double distanceMin = 0.1;
  double distanceMax = 100.0;
  bool floatCube = true;
  bool includeEnvironment = false;
  // Nodes left out of the probe's cube.
  Array<Node*> exclusions;
  // Set after each render of the cube; mode 1 renders only while it is clear.
  bool rendered = false;

  bool IsExcluded(const Node* node) const;
  // Takes over the strip of the rendered cube.
  void TakeRenderedStrip(Bitmap* bitmap);
  Bitmap* GetRenderedStrip() const { return renderedStrip; }
  ~NodeEnvironmentProbe() override;

 private:
  Bitmap* renderedStrip = nullptr;
};

}  // namespace QEL
