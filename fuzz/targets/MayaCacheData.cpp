#include <vector>

#include "platform/fbx/FbxCacheFile.h"

// The input as a cache's data file, every sample read out, and as its description.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FbxMayaCacheMemory source(data, size);
  std::vector<FbxMayaCacheSample> samples;
  if (IndexMayaCacheData(source, samples)) {
    std::vector<float> values;
    for (const FbxMayaCacheSample& sample : samples) {
      values.resize(std::size_t(sample.count) * 3);
      ReadMayaCacheSample(source, sample, values.data());
    }
  }
  FbxMayaCacheDescription description;
  ParseMayaCacheDescription(reinterpret_cast<const char*>(data), size, description);
  return 0;
}
