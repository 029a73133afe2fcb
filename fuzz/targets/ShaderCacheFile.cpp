#include <cstdint>

#include "fuzz/FuzzInput.h"
#include "library/d3d/d3d11/ShaderCache.h"

// The payload of "Vantor.shaders", read at every start from the configuration folder: what
// it gives must survive the lookups and the save that follow.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  QEL::MemoryStream stream;
  QEL::fuzz::Fill(stream, data, size);
  QEL::ClearShaderCache();
  QEL::ReadShaderCache(stream);
  QEL::FindShader(u"d3d11shader_surface.fx", u"VS", nullptr);
  QEL::MemoryStream written;
  QEL::WriteShaderCache(written);
  QEL::ClearShaderCache();
  return 0;
}
