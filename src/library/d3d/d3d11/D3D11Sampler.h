#pragma once
// One sampler state of the engine and the pixel-shader slot it is bound to.
#include <cstdint>

struct ID3D11SamplerState;

namespace QEL {

class D3D11Engine;

class D3D11Sampler {
 public:
  enum Type : std::int32_t { TypeLinear = 0, TypePointBorder = 1, TypeShadowCompare = 2, TypeLinearBorder = 3 };
  // Wrap modes of types 0: any other value keeps wrap.
  enum Mode : std::int32_t { ModeWrap = 0, ModeMirror = 1, ModeClamp = 2 };

  D3D11Sampler(D3D11Engine* engine, std::int32_t slot) : engine(engine), slot(slot) {}
  D3D11Sampler(const D3D11Sampler&) = delete;
  D3D11Sampler& operator=(const D3D11Sampler&) = delete;
  ~D3D11Sampler();

  // Replaces an existing state; an unknown type gives the defaults (linear, wrap).
  bool Init(std::int32_t type, std::int32_t uMode, std::int32_t vMode);
  // Nothing when there is no state.
  void Bind() const;

  ID3D11SamplerState* GetState() const { return state; }
  std::int32_t GetSlot() const { return slot; }

 private:
  D3D11Engine* engine;
  ID3D11SamplerState* state = nullptr;
  std::int32_t slot;
};

}  // namespace QEL
