/*
 * Parses the input as Direct3D 11 shader bytecode and ignores the result.
 */
#include <cstdint>

#include "platform/d3d11/ShaderBytecode.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  D3D11Layer::ShaderBytecode bytecode;
  D3D11Layer::ShaderBytecode::Parse(data, size, &bytecode);
  return 0;
}
