#pragma once
// A Direct3D engine of the program: the window views' engine (17) and the head-mounted
// display's (18). Its device is made when the first view needs it, so an engine exists
// without one; the renderer fills in the device, states and effects.
#include <cstdint>

namespace QEL {

class D3D11Engine {
 public:
  static constexpr std::int32_t kWindowEngineId = 17;
  static constexpr std::int32_t kHeadsetEngineId = 18;

  explicit D3D11Engine(std::int32_t engineId) : engineId(engineId) {}
  D3D11Engine(const D3D11Engine&) = delete;
  D3D11Engine& operator=(const D3D11Engine&) = delete;
  ~D3D11Engine() = default;

  std::int32_t GetEngineId() const { return engineId; }
  bool HasDevice() const { return false; }

 private:
  std::int32_t engineId;
};

}  // namespace QEL
