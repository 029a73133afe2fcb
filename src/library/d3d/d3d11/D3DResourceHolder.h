#pragma once
// What an object with GPU resources gives the renderer: the ids of its resource lists, by
// slot, -1 until the renderer assigns one. Materials, textures and lights keep one id (slot
// 0); a material with a planar reflection keeps that texture's id in slot 1; an environment
// node keeps its environment in slot 0, its image in slot 1 and its cube map in slot 2.
#include <cstdint>

namespace QEL {

class D3DResourceHolder {
 public:
  enum Slot : std::int32_t { SlotMain = 0, SlotSecond = 1, SlotThird = 2 };
  static constexpr std::int32_t kEnvironment = SlotMain;
  static constexpr std::int32_t kEnvironmentImage = SlotSecond;
  static constexpr std::int32_t kEnvironmentCube = SlotThird;
  static constexpr std::int32_t kPlanarReflection = SlotSecond;

  virtual std::int32_t GetD3DResourceId(std::int32_t slot) const = 0;
  virtual void SetD3DResourceId(std::int32_t slot, std::int32_t id) = 0;

 protected:
  D3DResourceHolder() = default;
  D3DResourceHolder(const D3DResourceHolder&) = default;
  D3DResourceHolder& operator=(const D3DResourceHolder&) = default;
  ~D3DResourceHolder() = default;
};

}  // namespace QEL
