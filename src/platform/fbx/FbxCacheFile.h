#pragma once
// The Maya geometry cache as the layer reads it: the XML description and the IFF-style chunks
// of its .mc data files. Times here are the cache's own ticks, 6000 a second.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct FbxMayaCacheChannel {
  std::string name;
  bool regular = true;
  std::int32_t rate = 0;
  std::int32_t start = 0;
  std::int32_t end = 0;
};

struct FbxMayaCacheDescription {
  bool oneFilePerFrame = false;
  std::int32_t timePerFrame = 0;
  // The vector channels only: channels of other kinds cannot give positions.
  std::vector<FbxMayaCacheChannel> channels;
};

// False when the text is not a cache description holding every field the reading needs.
bool ParseMayaCacheDescription(const char* text, std::size_t size, FbxMayaCacheDescription& description);

// Where the values of one channel at one time lie in a data file.
struct FbxMayaCacheSample {
  std::string channel;
  std::int32_t time = 0;
  bool doubles = false;
  std::uint32_t count = 0;
  std::uint64_t offset = 0;
};

// The bytes of one data file, read at offsets.
class FbxMayaCacheSource {
 public:
  virtual ~FbxMayaCacheSource() = default;
  virtual std::uint64_t GetSize() const = 0;
  // False when the range is not all there.
  virtual bool ReadAt(std::uint64_t offset, void* out, std::size_t size) = 0;
};

class FbxMayaCacheMemory : public FbxMayaCacheSource {
 public:
  FbxMayaCacheMemory(const std::uint8_t* data, std::size_t size) : mData(data), mSize(size) {}
  std::uint64_t GetSize() const override { return mSize; }
  bool ReadAt(std::uint64_t offset, void* out, std::size_t size) override;

 private:
  const std::uint8_t* mData;
  std::size_t mSize;
};

// Lists the samples of a data file; false when its chunks are malformed or it has no header.
bool IndexMayaCacheData(FbxMayaCacheSource& source, std::vector<FbxMayaCacheSample>& samples);
// The sample's 3 x count values; false when they cannot be read.
bool ReadMayaCacheSample(FbxMayaCacheSource& source, const FbxMayaCacheSample& sample, float* values);
bool ReadMayaCacheSample(FbxMayaCacheSource& source, const FbxMayaCacheSample& sample, double* values);

// An open cache: its description and, for a single data file, that file's samples.
class FbxMayaCacheReader {
 public:
  FbxMayaCacheReader();
  ~FbxMayaCacheReader();
  FbxMayaCacheReader(const FbxMayaCacheReader&) = delete;
  FbxMayaCacheReader& operator=(const FbxMayaCacheReader&) = delete;

  // False, with the reason, when the description or the data it names cannot be read.
  bool Open(const std::string& descriptionPath, std::string& error);
  const FbxMayaCacheDescription& GetDescription() const { return mDescription; }
  int GetChannelIndex(const char* name) const;
  // False when the channel has no sample of exactly count points at that time.
  bool Read(int channel, std::int32_t time, float* values, unsigned int count);
  bool Read(int channel, std::int32_t time, double* values, unsigned int count);
  // The data file of one time of a cache with a file per frame.
  std::string FramePath(std::int32_t time) const;

 private:
  template <typename T>
  bool ReadValues(int channel, std::int32_t time, T* values, unsigned int count);

  FbxMayaCacheDescription mDescription;
  std::string mBase;
  std::unique_ptr<FbxMayaCacheSource> mData;
  std::vector<FbxMayaCacheSample> mSamples;
};
