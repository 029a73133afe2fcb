/*
 * Reads Maya geometry caches: an XML description that names the channels, and big-endian data
 * files made of nested chunks. Opening a cache flattens the description to a list of start tags,
 * turns those into channels, and then walks the data to index where each sample's values lie
 * without loading them. A read looks up the sample of one channel at one exact time and only then
 * fetches and converts its bytes. With a single data file the sorted index and the open file are
 * kept between reads; with one file per frame, each read opens and indexes the file of its time.
 * Failures travel upwards as false, and the reader adds the error text when opening.
 */
#include "platform/fbx/FbxCacheFile.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string_view>
#include <utility>

namespace {

// A description is a page of text; anything far larger is not one.
constexpr std::uint64_t kMaxDescriptionBytes = 1 << 20;
constexpr std::size_t kMaxElements = 1 << 16;
constexpr std::size_t kMaxAttributes = 64;
// Counts only the channels that are kept; those of other types are passed over before this check.
constexpr std::size_t kMaxChannels = 4096;
// Beyond these a data file is refused instead of indexed without end.
constexpr std::size_t kMaxSamples = 1 << 20;
// Bounds the allocation for a channel name, whose size comes from the file.
constexpr std::uint64_t kMaxNameBytes = 1 << 16;

struct Element {
  std::string name;
  std::vector<std::pair<std::string, std::string>> attributes;

  // With repeated attributes the first wins. The pointer leads into this element and is null when
  // the key is absent, which ParseInt takes as a failure.
  const std::string* Find(const char* key) const {
    for (const auto& attribute : attributes) {
      if (attribute.first == key) return &attribute.second;
    }
    return nullptr;
  }
};

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// ASCII only: any other byte ends the name, and the parser then refuses the document because
// neither '=' nor a tag end follows.
bool IsNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == ':' ||
         c == '.' || c == '-';
}

// Works in one pass and does not look again at what it has replaced, so "&amp;lt;" becomes "&lt;"
// and not "<". Unknown entities and numeric references stay as they are written.
std::string Decode(const std::string& raw) {
  static const struct {
    const char* entity;
    char c;
  } entities[] = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
  std::string text;
  for (std::size_t i = 0; i < raw.size();) {
    bool replaced = false;
    if (raw[i] == '&') {
      for (const auto& e : entities) {
        const std::size_t length = std::strlen(e.entity);
        if (raw.compare(i, length, e.entity) == 0) {
          text += e.c;
          i += length;
          replaced = true;
          break;
        }
      }
    }
    if (!replaced) text += raw[i++];
  }
  return text;
}

// The start tags of the text with their attributes; nesting and text content are not needed.
bool ParseElements(const char* text, std::size_t size, std::vector<Element>& elements) {
  const std::string_view all(text, size);
  // A UTF-8 byte order mark may come first; compare clamps to the text's length, so shorter texts
  // are fine here.
  std::size_t i = all.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  while (i < size && IsSpace(all[i])) ++i;
  // Demanding a tag at the start turns away plain text and binary files early; between later tags
  // any text is skipped.
  if (i >= size || all[i] != '<') return false;
  // Searches from i, which still stands on the opening '<', and leaves i just behind the
  // terminator. An unterminated construct fails the whole parse.
  const auto skipPast = [&](const char* end) {
    const std::size_t at = all.find(end, i);
    if (at == std::string_view::npos) return false;
    i = at + std::strlen(end);
    return true;
  };
  while (i < size) {
    const std::size_t open = all.find('<', i);
    if (open == std::string_view::npos) break;
    i = open;
    if (all.compare(i, 2, "<?") == 0) {
      if (!skipPast("?>")) return false;
      continue;
    }
    // Has to be tested before the plain "<!" case: a comment may contain '>', which would end it
    // too soon there.
    if (all.compare(i, 4, "<!--") == 0) {
      if (!skipPast("-->")) return false;
      continue;
    }
    if (all.compare(i, 2, "<!") == 0 || all.compare(i, 2, "</") == 0) {
      if (!skipPast(">")) return false;
      continue;
    }
    ++i;
    Element element;
    while (i < size && IsNameChar(all[i])) element.name += all[i++];
    if (element.name.empty()) return false;
    for (;;) {
      while (i < size && IsSpace(all[i])) ++i;
      if (i >= size) return false;
      if (all[i] == '>') {
        ++i;
        break;
      }
      if (all[i] == '/') {
        if (i + 1 >= size || all[i + 1] != '>') return false;
        i += 2;
        break;
      }
      std::string key;
      while (i < size && IsNameChar(all[i])) key += all[i++];
      while (i < size && IsSpace(all[i])) ++i;
      // An attribute without a value is refused. The test for an empty key also stops the loop
      // from standing still on a character that starts no name.
      if (key.empty() || i >= size || all[i] != '=') return false;
      ++i;
      while (i < size && IsSpace(all[i])) ++i;
      if (i >= size || (all[i] != '"' && all[i] != '\'')) return false;
      // Only the quote that opened the value closes it, so the other kind may appear inside. With
      // the quotes at 10 and 13 the value is the two characters from 11. Entities are decoded
      // after this search, so "&quot;" cannot end a value.
      const std::size_t close = all.find(all[i], i + 1);
      if (close == std::string_view::npos) return false;
      element.attributes.emplace_back(std::move(key), Decode(std::string(all.substr(i + 1, close - i - 1))));
      if (element.attributes.size() > kMaxAttributes) return false;
      i = close + 1;
    }
    elements.push_back(std::move(element));
    if (elements.size() > kMaxElements) return false;
  }
  return true;
}

// Accepts a decimal integer with an optional sign and spaces around it, and nothing else: "", "-",
// "1.5" and "12x" fail. The value is written only on success, so a failed call leaves the caller's
// number alone.
bool ParseInt(const std::string* text, std::int32_t& value) {
  if (!text) return false;
  std::size_t i = 0;
  while (i < text->size() && IsSpace((*text)[i])) ++i;
  const bool negative = i < text->size() && (*text)[i] == '-';
  if (i < text->size() && ((*text)[i] == '-' || (*text)[i] == '+')) ++i;
  std::int64_t magnitude = 0;
  std::size_t digits = 0;
  for (; i < text->size() && (*text)[i] >= '0' && (*text)[i] <= '9'; ++i, ++digits) {
    magnitude = magnitude * 10 + ((*text)[i] - '0');
    // Checked at every digit, so the 64-bit magnitude cannot overflow however long the text is.
    // The bound is 2^31 itself to let "-2147483648" through; the positive 2147483648 is refused by
    // the range check below.
    if (magnitude > (std::int64_t(1) << 31)) return false;
  }
  while (i < text->size() && IsSpace((*text)[i])) ++i;
  if (digits == 0 || i != text->size()) return false;
  const std::int64_t result = negative ? -magnitude : magnitude;
  if (result > INT32_MAX || result < INT32_MIN) return false;
  value = static_cast<std::int32_t>(result);
  return true;
}

// Matches "channel0" or "channel12", but neither "channel" alone nor "channels", since at least
// one digit and nothing but digits must follow.
bool IsChannelElement(const std::string& name) {
  if (name.compare(0, 7, "channel") != 0 || name.size() == 7) return false;
  for (std::size_t i = 7; i < name.size(); ++i) {
    if (name[i] < '0' || name[i] > '9') return false;
  }
  return true;
}

// Assembled by shifts, so the result depends neither on the host's byte order nor on alignment: 00
// 00 01 02 gives 258.
std::uint32_t Be32(const std::uint8_t* b) {
  return (std::uint32_t(b[0]) << 24) | (std::uint32_t(b[1]) << 16) | (std::uint32_t(b[2]) << 8) | b[3];
}

std::uint64_t Be64(const std::uint8_t* b) { return (std::uint64_t(Be32(b)) << 32) | Be32(b + 4); }

// The layout of a data file's groups and chunks: four-byte sizes and alignment in "FOR4"
// files, a padded tag, eight-byte sizes and alignment in "FOR8" ones.
struct Layout {
  // Bytes in front of the data: 4 of tag and 4 of size make 8; 4 of tag, 4 of padding and 8 of
  // size make 16.
  std::uint64_t header;
  std::uint64_t align;
};

// The tag gets no terminating zero, so callers compare exactly four bytes. The size is that of the
// data alone, without header or padding.
bool ReadHeader(FbxMayaCacheSource& source, std::uint64_t at, const Layout& layout, char tag[4], std::uint64_t& size) {
  std::uint8_t bytes[16];
  if (!source.ReadAt(at, bytes, static_cast<std::size_t>(layout.header))) return false;
  std::memcpy(tag, bytes, 4);
  size = layout.header == 8 ? Be32(bytes + 4) : Be64(bytes + 8);
  return true;
}

// Rounds up to a multiple of align: with 4, a size of 5 becomes 8 and 8 stays 8.
std::uint64_t Padded(std::uint64_t size, std::uint64_t align) { return (size + align - 1) / align * align; }

// The header group and every time's group are chunk lists of one layout, so that one walk
// keeps the bounds of both; false when a chunk runs past its group or visit refuses it.
template <typename Visit>
bool ForEachChunk(FbxMayaCacheSource& source, std::uint64_t begin, std::uint64_t end, const Layout& layout,
                  Visit visit) {
  for (std::uint64_t at = begin; at < end;) {
    char tag[4];
    std::uint64_t size = 0;
    // The bounds are tested by subtracting from end, as adding a size taken from the file could
    // wrap around.
    if (end - at < layout.header || !ReadHeader(source, at, layout, tag, size)) return false;
    const std::uint64_t data = at + layout.header;
    if (size > end - data || !visit(tag, data, size)) return false;
    const std::uint64_t padded = Padded(size, layout.align);
    // The padding of the last chunk may be missing. With 5 bytes of data left and a size of 5, the
    // padded 8 would overshoot, so the walk stops at end. A chunk of size zero still advances by
    // its header, so the loop finishes.
    at = padded > end - data ? end : data + padded;
  }
  return true;
}

// A longer chunk is accepted and its first four bytes are used; a shorter one fails and leaves
// value unchanged.
bool ReadInt(FbxMayaCacheSource& source, std::uint64_t at, std::uint64_t size, std::int32_t& value) {
  std::uint8_t bytes[4];
  if (size < 4 || !source.ReadAt(at, bytes, 4)) return false;
  value = static_cast<std::int32_t>(Be32(bytes));
  return true;
}

// The chunks of one time's group: each channel's name, point count and values in turn.
bool IndexGroup(FbxMayaCacheSource& source, std::uint64_t begin, std::uint64_t end, const Layout& layout,
                std::int32_t time, std::vector<FbxMayaCacheSample>& samples) {
  std::string name;
  bool named = false;
  bool sized = false;
  std::uint32_t count = 0;
  // Samples wait here until the whole group has been walked, so a damaged group adds none to the
  // caller's list.
  std::vector<FbxMayaCacheSample> group;
  const auto readChunk = [&](const char* tag, std::uint64_t data, std::uint64_t size) {
    // Replaces the time passed in, which otherwise dates the group.
    if (std::memcmp(tag, "TIME", 4) == 0) return ReadInt(source, data, size, time);
    if (std::memcmp(tag, "CHNM", 4) == 0) {
      if (size > kMaxNameBytes) return false;
      std::string text(static_cast<std::size_t>(size), '\0');
      if (size > 0 && !source.ReadAt(data, text.data(), text.size())) return false;
      // Going through c_str cuts the name at its first zero byte, so a terminator or padding
      // inside the chunk does not spoil later comparisons.
      name.assign(text.c_str());
      named = true;
      // A new name voids an earlier size, so every array needs its own SIZE chunk after its name.
      sized = false;
    } else if (std::memcmp(tag, "SIZE", 4) == 0) {
      std::int32_t value = 0;
      if (!ReadInt(source, data, size, value)) return false;
      count = static_cast<std::uint32_t>(value);
      sized = true;
    } else if (std::memcmp(tag, "FVCA", 4) == 0 || std::memcmp(tag, "DVCA", 4) == 0) {
      const bool doubles = tag[0] == 'D';
      // Three components per point must fill the chunk exactly: 100 points take 1200 bytes as
      // floats and 2400 as doubles. The product is formed in 64 bits so that a large count cannot
      // wrap into a match. A negative count from the file arrives here as 2^31 or more and meets
      // the same test.
      if (!named || !sized || std::uint64_t(count) * 3 * (doubles ? 8 : 4) != size) return false;
      // Only the offset of the values is stored, so the sample is of use only together with the
      // source it was indexed from.
      group.push_back(FbxMayaCacheSample{name, 0, doubles, count, data});
      named = sized = false;
    }
    return true;
  };
  if (!ForEachChunk(source, begin, end, layout, readChunk)) return false;
  for (FbxMayaCacheSample& sample : group) {
    // The time chunk may follow the channels it dates.
    sample.time = time;
    samples.push_back(std::move(sample));
  }
  // The list is shared by all groups of a file, so this limits the file's total.
  return samples.size() <= kMaxSamples;
}

// Converts from the stored width to the caller's type. The caller provides room for count * 3
// values; a sample of no points succeeds and writes nothing.
template <typename T>
bool ReadSample(FbxMayaCacheSource& source, const FbxMayaCacheSample& sample, T* values) {
  const std::size_t elements = std::size_t(sample.count) * 3;
  const std::size_t width = sample.doubles ? 8 : 4;
  // Comes before the allocation, so a count that the source cannot back never reserves memory.
  if (sample.offset > source.GetSize() || elements * width > source.GetSize() - sample.offset) return false;
  std::vector<std::uint8_t> bytes(elements * width);
  if (!bytes.empty() && !source.ReadAt(sample.offset, bytes.data(), bytes.size())) return false;
  for (std::size_t i = 0; i < elements; ++i) {
    const std::uint8_t* b = bytes.data() + i * width;
    if (sample.doubles) {
      const std::uint64_t raw = Be64(b);
      double value;
      // Copying the bits is the well-defined way to reinterpret them, now that they are in host
      // order.
      std::memcpy(&value, &raw, sizeof value);
      values[i] = static_cast<T>(value);
    } else {
      const std::uint32_t raw = Be32(b);
      float value;
      std::memcpy(&value, &raw, sizeof value);
      values[i] = static_cast<T>(value);
    }
  }
  return true;
}

class FileSource : public FbxMayaCacheSource {
 public:
  bool Open(const std::string& path) {
    // Opening at the end makes tellg report the size, which is taken once and bounds every later
    // read.
    mFile.open(path, std::ios::binary | std::ios::ate);
    if (!mFile) return false;
    const std::streamoff size = mFile.tellg();
    if (size < 0) return false;
    mSize = static_cast<std::uint64_t>(size);
    return true;
  }
  std::uint64_t GetSize() const override { return mSize; }
  bool ReadAt(std::uint64_t offset, void* out, std::size_t size) override {
    if (offset > mSize || size > mSize - offset) return false;
    // A failed read leaves error bits that would make the next seek fail as well, so they are
    // cleared first.
    mFile.clear();
    mFile.seekg(static_cast<std::streamoff>(offset));
    return static_cast<bool>(mFile.read(static_cast<char*>(out), static_cast<std::streamsize>(size)));
  }

 private:
  std::ifstream mFile;
  std::uint64_t mSize = 0;
};

bool ReadText(const std::string& path, std::string& text) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return false;
  const std::streamoff size = in.tellg();
  // Tested before the text is allocated. An empty file passes here and is refused by the parser.
  if (size < 0 || static_cast<std::uint64_t>(size) > kMaxDescriptionBytes) return false;
  text.assign(static_cast<std::size_t>(size), '\0');
  in.seekg(0);
  return size == 0 || static_cast<bool>(in.read(text.data(), size));
}

std::string BaseOf(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  const std::size_t dot = path.rfind('.');
  // A dot in a directory name is not an extension: "dir.v1/cache" stays whole, while
  // "dir/cache.xml" becomes "dir/cache".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path;
  return path.substr(0, dot);
}

// The floor of the division, so that the ticks of a time before zero still count upwards.
std::int64_t FloorDivide(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  // Division in C++ rounds towards zero, so -10 / 250 gives 0; the remainder and the differing
  // signs correct it to -1.
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

}  // namespace

bool FbxMayaCacheMemory::ReadAt(std::uint64_t offset, void* out, std::size_t size) {
  if (offset > mSize || size > mSize - offset) return false;
  if (size > 0) std::memcpy(out, mData + offset, size);
  return true;
}

// Starts from a fresh description, which may be left partly filled on failure. Success takes a
// cacheType element and at least one vector channel; elements of unknown names are ignored.
bool ParseMayaCacheDescription(const char* text, std::size_t size, FbxMayaCacheDescription& description) {
  description = FbxMayaCacheDescription();
  std::vector<Element> elements;
  if (!text || !ParseElements(text, size, elements)) return false;
  bool typed = false;
  for (const Element& element : elements) {
    if (element.name == "cacheType") {
      const std::string* type = element.Find("Type");
      const std::string* format = element.Find("Format");
      if (!type || !format || *format != "mcc") return false;
      if (*type == "OneFilePerFrame") {
        description.oneFilePerFrame = true;
      } else if (*type != "OneFile") {
        return false;
      }
      typed = true;
    } else if (element.name == "cacheTimePerFrame") {
      if (!ParseInt(element.Find("TimePerFrame"), description.timePerFrame)) return false;
    } else if (IsChannelElement(element.name)) {
      const std::string* kind = element.Find("ChannelType");
      if (!kind) return false;
      // Channels of other types are left out, so an index into the list need not equal the number
      // in the tag's name.
      if (*kind != "FloatVectorArray" && *kind != "DoubleVectorArray") continue;
      FbxMayaCacheChannel channel;
      const std::string* name = element.Find("ChannelName");
      const std::string* sampling = element.Find("SamplingType");
      if (!name || name->empty() || !sampling) return false;
      channel.name = *name;
      channel.regular = *sampling == "Regular";
      if (!channel.regular && *sampling != "Irregular") return false;
      if (!ParseInt(element.Find("StartTime"), channel.start) || !ParseInt(element.Find("EndTime"), channel.end) ||
          channel.start > channel.end) {
        return false;
      }
      // The rate must be positive because ReadValues takes a remainder by it; irregular channels
      // need none.
      if (channel.regular && (!ParseInt(element.Find("SamplingRate"), channel.rate) || channel.rate <= 0)) return false;
      description.channels.push_back(std::move(channel));
      if (description.channels.size() > kMaxChannels) return false;
    }
  }
  // Checked after the loop, since the two elements may come in either order. A single data file
  // does without the frame length, but FramePath divides by it.
  if (description.oneFilePerFrame && description.timePerFrame <= 0) return false;
  return typed && !description.channels.empty();
}

// Lists the samples in file order. The header group must come exactly once and before any group of
// samples. On failure the list may hold the groups read so far, so callers drop it.
bool IndexMayaCacheData(FbxMayaCacheSource& source, std::vector<FbxMayaCacheSample>& samples) {
  samples.clear();
  const std::uint64_t total = source.GetSize();
  bool header = false;
  // The header's start time dates the groups that carry no time of their own; it stays 0 when the
  // header names none.
  std::int32_t start = 0;
  for (std::uint64_t at = 0; at < total;) {
    char form[4];
    if (total - at < 4 || !source.ReadAt(at, form, 4)) return false;
    Layout layout{};
    if (std::memcmp(form, "FOR4", 4) == 0) {
      layout = Layout{8, 4};
    } else if (std::memcmp(form, "FOR8", 4) == 0) {
      layout = Layout{16, 8};
    } else {
      return false;
    }
    char tag[4];
    std::uint64_t size = 0;
    // The extra four bytes are the group's kind, which follows the header and is counted in its
    // size. In a FOR4 group at 0 with size 40, the body starts at 8, the chunks at 12, and the
    // group ends at 48.
    if (total - at < layout.header + 4 || !ReadHeader(source, at, layout, tag, size)) return false;
    const std::uint64_t body = at + layout.header;
    if (size < 4 || size > total - body) return false;
    char kind[4];
    if (!source.ReadAt(body, kind, 4)) return false;
    const std::uint64_t end = body + size;
    if (std::memcmp(kind, "CACH", 4) == 0) {
      if (header) return false;
      header = true;
      const auto readStart = [&](const char* chunk, std::uint64_t data, std::uint64_t chunkSize) {
        // Other chunks of the header pass unread; only a start time too short to read fails.
        return std::memcmp(chunk, "STIM", 4) != 0 || ReadInt(source, data, chunkSize, start);
      };
      if (!ForEachChunk(source, body + 4, end, layout, readStart)) return false;
    } else if (std::memcmp(kind, "MYCH", 4) == 0) {
      if (!header || !IndexGroup(source, body + 4, end, layout, start, samples)) return false;
    }
    // Groups follow each other directly; zero bytes of alignment are passed over, as no tag
    // starts with one.
    at = end;
    // Passes over at most align - 1 bytes, 3 or 7, and stops on the first that is not zero,
    // leaving at on the next tag.
    for (std::uint64_t skipped = 0; at < total && skipped + 1 < layout.align; ++skipped, ++at) {
      std::uint8_t byte = 0;
      if (!source.ReadAt(at, &byte, 1) || byte != 0) break;
    }
  }
  return header;
}

// Needs room for count * 3 floats; samples stored as doubles are rounded to float.
bool ReadMayaCacheSample(FbxMayaCacheSource& source, const FbxMayaCacheSample& sample, float* values) {
  return ReadSample(source, sample, values);
}

bool ReadMayaCacheSample(FbxMayaCacheSource& source, const FbxMayaCacheSample& sample, double* values) {
  return ReadSample(source, sample, values);
}

FbxMayaCacheReader::FbxMayaCacheReader() = default;
FbxMayaCacheReader::~FbxMayaCacheReader() = default;

// Drops the previous data first. The error is written only on failure, so callers go by the result
// and not by the text.
bool FbxMayaCacheReader::Open(const std::string& descriptionPath, std::string& error) {
  mData.reset();
  mSamples.clear();
  std::string text;
  if (descriptionPath.empty() || !ReadText(descriptionPath, text)) {
    error = "The cache description cannot be read";
    return false;
  }
  if (!ParseMayaCacheDescription(text.data(), text.size(), mDescription)) {
    error = "The file is not a Maya cache description";
    return false;
  }
  // Data files are looked for beside the description, under its name without the extension.
  mBase = BaseOf(descriptionPath);
  if (mDescription.oneFilePerFrame) {
    // The earliest sample stands for the rest, which are read when asked for.
    std::int32_t first = mDescription.channels[0].start;
    // The first channel exists, as the parser refuses a description without any.
    for (const FbxMayaCacheChannel& channel : mDescription.channels) first = std::min(first, channel.start);
    FileSource frame;
    std::vector<FbxMayaCacheSample> samples;
    // A trial only: the file and its index are dropped again, and mData stays null in this mode.
    if (!frame.Open(FramePath(first)) || !IndexMayaCacheData(frame, samples)) {
      error = "The first frame of the cache cannot be read";
      return false;
    }
    return true;
  }
  auto file = std::make_unique<FileSource>();
  if (!file->Open(mBase + ".mc") || !IndexMayaCacheData(*file, mSamples)) {
    mSamples.clear();
    error = "The cache data cannot be read";
    return false;
  }
  // Sorted once, so that every read finds its sample by search; the first of repeated samples wins.
  std::stable_sort(mSamples.begin(), mSamples.end(), [](const FbxMayaCacheSample& a, const FbxMayaCacheSample& b) {
    // ReadValues searches with this same order, name first and time second; changing one without
    // the other breaks the lookup.
    return a.channel != b.channel ? a.channel < b.channel : a.time < b.time;
  });
  // Handed over last, so that a non-null mData means that mSamples is complete, sorted and belongs
  // to this file.
  mData = std::move(file);
  return true;
}

// The comparison is case-sensitive and the first of equal names wins. The -1 for a null or unknown
// name can be passed on to Read, which refuses it.
int FbxMayaCacheReader::GetChannelIndex(const char* name) const {
  if (!name) return -1;
  for (std::size_t i = 0; i < mDescription.channels.size(); ++i) {
    if (mDescription.channels[i].name == name) return static_cast<int>(i);
  }
  return -1;
}

// With 250 ticks per frame, time 500 gives "Frame2", 510 gives "Frame2Tick10" and -10 gives
// "Frame-1Tick240". Rounding down keeps the tick between 0 and perFrame - 1.
std::string FbxMayaCacheReader::FramePath(std::int32_t time) const {
  const std::int64_t perFrame = mDescription.timePerFrame > 0 ? mDescription.timePerFrame : 1;
  const std::int64_t frame = FloorDivide(time, perFrame);
  const std::int64_t tick = time - frame * perFrame;
  std::string path = mBase + "Frame" + std::to_string(frame);
  if (tick != 0) path += "Tick" + std::to_string(tick);
  return path + ".mc";
}

// Serves exact samples only, with no interpolation between times. The count is in points and must
// equal the stored one, while values holds three numbers for each point.
template <typename T>
bool FbxMayaCacheReader::ReadValues(int channel, std::int32_t time, T* values, unsigned int count) {
  if (channel < 0 || static_cast<std::size_t>(channel) >= mDescription.channels.size() || !values) return false;
  const FbxMayaCacheChannel& c = mDescription.channels[static_cast<std::size_t>(channel)];
  if (time < c.start || time > c.end) return false;
  // Widened to 64 bits because the difference of two 32-bit times can overflow. From start 100 at
  // rate 250, time 350 is a sample and 400 is not.
  if (c.regular && (std::int64_t(time) - c.start) % c.rate != 0) return false;
  if (mDescription.oneFilePerFrame) {
    FileSource frame;
    std::vector<FbxMayaCacheSample> samples;
    if (!frame.Open(FramePath(time)) || !IndexMayaCacheData(frame, samples)) return false;
    for (const FbxMayaCacheSample& sample : samples) {
      // The time is compared as well, since the file's name alone does not prove which times it
      // holds. The first match wins, as in the sorted index.
      if (sample.time == time && sample.channel == c.name) {
        return sample.count == count && ReadMayaCacheSample(frame, sample, values);
      }
    }
    return false;
  }
  if (!mData) return false;
  // The key carries a pointer to the name, which spares a string copy on every read.
  const auto found = std::lower_bound(mSamples.begin(), mSamples.end(), std::make_pair(&c.name, time),
                                      [](const FbxMayaCacheSample& sample, const std::pair<const std::string*, std::int32_t>& key) {
                                        return sample.channel != *key.first ? sample.channel < *key.first
                                                                            : sample.time < key.second;
                                      });
  // The search yields the first sample not before the key, which may be a later time or another
  // channel, so both are checked.
  if (found == mSamples.end() || found->channel != c.name || found->time != time) return false;
  return found->count == count && ReadMayaCacheSample(*mData, *found, values);
}

bool FbxMayaCacheReader::Read(int channel, std::int32_t time, float* values, unsigned int count) {
  return ReadValues(channel, time, values, count);
}

bool FbxMayaCacheReader::Read(int channel, std::int32_t time, double* values, unsigned int count) {
  return ReadValues(channel, time, values, count);
}
