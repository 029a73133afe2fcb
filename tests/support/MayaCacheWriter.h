/*
 * Turns a MayaCache description into the files of a cache. WriteMayaCache writes the text from
 * MayaCacheXml, finds the span of times over the channels, and calls MayaCacheData once for the
 * whole span or once for each frame's file. MayaCacheData writes its groups through
 * MayaCacheChunks, which appends big-endian tagged chunks to one byte buffer. Only one open group
 * is remembered, so groups can't nest, and each BeginGroup needs its EndGroup before the bytes are
 * used.
 */
#pragma once
// Writes Maya geometry caches for the tests: the XML description and the .mc data, in one
// file for all times or one file per frame, with four- or eight-byte chunks.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace test {

struct MayaCacheChannel {
  std::string name;
  bool doubles = false;
  std::int32_t start = 0;
  std::int32_t end = 0;
  // In the same units as start and end. It must be above zero, since it is both a divisor and a
  // loop step.
  std::int32_t rate = 250;
  // One list of 3 x points values for each time from start to end in steps of rate.
  std::vector<std::vector<double>> samples;
};

struct MayaCache {
  bool perFrame = false;
  bool wide = false;
  // Used for the XML and the names of frame files only; the sample times come from each channel's
  // rate.
  std::int32_t timePerFrame = 250;
  std::vector<MayaCacheChannel> channels;
};

inline std::string MayaCacheXml(const MayaCache& cache) {
  std::int32_t start = cache.channels.empty() ? 0 : cache.channels[0].start;
  std::int32_t end = cache.channels.empty() ? 0 : cache.channels[0].end;
  std::string xml = "<?xml version=\"1.0\"?>\n<Cache_File>\n";
  xml += "  <cacheType Type=\"" + std::string(cache.perFrame ? "OneFilePerFrame" : "OneFile") + "\" Format=\"mcc\"/>\n";
  xml += "  <time Range=\"" + std::to_string(start) + "-" + std::to_string(end) + "\"/>\n";
  xml += "  <cacheTimePerFrame TimePerFrame=\"" + std::to_string(cache.timePerFrame) + "\"/>\n";
  xml += "  <cacheVersion Version=\"2.0\"/>\n  <extra>written by the tests</extra>\n  <Channels>\n";
  for (std::size_t i = 0; i < cache.channels.size(); ++i) {
    const MayaCacheChannel& c = cache.channels[i];
    xml += "    <channel" + std::to_string(i) + " ChannelName=\"" + c.name + "\" ChannelType=\"" +
           (c.doubles ? "DoubleVectorArray" : "FloatVectorArray") +
           "\" ChannelInterpretation=\"positions\" SamplingType=\"Regular\" SamplingRate=\"" + std::to_string(c.rate) +
           "\" StartTime=\"" + std::to_string(c.start) + "\" EndTime=\"" + std::to_string(c.end) + "\"/>\n";
  }
  return xml + "  </Channels>\n</Cache_File>\n";
}

// A chunk is a four-letter tag, a size, the data and zero padding. The wide form has eight-byte
// sizes and pads to eight bytes, the narrow form uses four for both.
class MayaCacheChunks {
 public:
  explicit MayaCacheChunks(bool wide) : wide(wide) {}

  void BeginGroup(const char* kind) {
    Tag(wide ? "FOR8" : "FOR4");
    // In the wide form the tag and these zeros fill eight bytes together, ahead of the eight-byte
    // size.
    if (wide) bytes.insert(bytes.end(), 4, 0);
    groupSize = bytes.size();
    // Holds the place of the size, which EndGroup fills in once the content is known.
    Be(0, wide ? 8 : 4);
    Tag(kind);
  }
  // The size counts what follows the size field, including the four-letter kind, so a group with
  // nothing but its kind gets 4. It is written over the placeholder, highest byte first.
  void EndGroup() {
    const int width = wide ? 8 : 4;
    const std::uint64_t size = bytes.size() - groupSize - static_cast<std::size_t>(width);
    for (int i = 0; i < width; ++i) {
      bytes[groupSize + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(size >> (8 * (width - 1 - i)));
    }
  }
  void Int(const char* tag, std::int32_t value) {
    Header(tag, 4);
    Be(static_cast<std::uint32_t>(value), 4);
    Pad();
  }
  void Text(const char* tag, const std::string& text) {
    // The size includes the closing zero but not the padding: a nine-letter name has size 10,
    // followed by two zeros in the narrow form or six in the wide one.
    Header(tag, text.size() + 1);
    bytes.insert(bytes.end(), text.begin(), text.end());
    bytes.push_back(0);
    Pad();
  }
  void Vectors(bool doubles, const std::vector<double>& values) {
    Header(doubles ? "DVCA" : "FVCA", values.size() * (doubles ? 8 : 4));
    for (double v : values) {
      if (doubles) {
        std::uint64_t raw;
        // Copying the bits into an integer lets Be write them highest byte first, whatever the
        // machine's own byte order.
        std::memcpy(&raw, &v, 8);
        Be(raw, 8);
      } else {
        const float f = static_cast<float>(v);
        std::uint32_t raw;
        std::memcpy(&raw, &f, 4);
        Be(raw, 4);
      }
    }
    Pad();
  }

  std::vector<std::uint8_t> bytes;

 private:
  void Tag(const char* tag) { bytes.insert(bytes.end(), tag, tag + 4); }
  void Be(std::uint64_t value, int width) {
    for (int i = width - 1; i >= 0; --i) bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
  }
  void Size(std::uint64_t size) {
    if (wide) bytes.insert(bytes.end(), 4, 0);
    Be(size, wide ? 8 : 4);
  }
  void Header(const char* tag, std::uint64_t size) {
    Tag(tag);
    Size(size);
    dataStart = bytes.size();
  }
  // Data is padded from its own start, not from the start of the file.
  void Pad() {
    while ((bytes.size() - dataStart) % (wide ? 8 : 4) != 0) bytes.push_back(0);
  }

  bool wide;
  std::size_t groupSize = 0;
  std::size_t dataStart = 0;
};

// The data of the given times (all of them when empty): a time chunk in each time's group
// unless the file holds one frame.
inline std::vector<std::uint8_t> MayaCacheData(const MayaCache& cache, std::int32_t start, std::int32_t end,
                                               bool timeChunks) {
  MayaCacheChunks chunks(cache.wide);
  chunks.BeginGroup("CACH");
  chunks.Text("VRSN", "0.1");
  chunks.Int("STIM", start);
  chunks.Int("ETIM", end);
  chunks.EndGroup();
  for (std::int64_t time = start; time <= end;) {
    std::int64_t next = INT64_MAX;
    bool any = false;
    for (const MayaCacheChannel& c : cache.channels) {
      // A channel has a sample only at whole steps from its start within its range: with start 0
      // and rate 250, time 500 counts and 600 doesn't.
      if (time < c.start || time > c.end || (time - c.start) % c.rate != 0) {
        if (time < c.start) next = std::min<std::int64_t>(next, c.start);
        continue;
      }
      const std::size_t index = static_cast<std::size_t>((time - c.start) / c.rate);
      if (time + c.rate <= c.end) next = std::min<std::int64_t>(next, time + c.rate);
      // A channel with fewer samples than its range asks for is left out here, but its step above
      // has already counted towards the next time.
      if (index >= c.samples.size()) continue;
      // The first channel with data opens the group, so a time without data leaves no empty group
      // behind.
      if (!any) {
        chunks.BeginGroup("MYCH");
        if (timeChunks) chunks.Int("TIME", static_cast<std::int32_t>(time));
        any = true;
      }
      chunks.Text("CHNM", c.name);
      // SIZE counts points, not values: 12 values give 4.
      chunks.Int("SIZE", static_cast<std::int32_t>(c.samples[index].size() / 3));
      chunks.Vectors(c.doubles, c.samples[index]);
    }
    if (any) chunks.EndGroup();
    if (next == INT64_MAX) break;
    time = next;
  }
  return chunks.bytes;
}

inline void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Writes <base>.xml and its data beside it; the name of a frame's file follows the time per frame.
inline void WriteMayaCache(const std::string& base, const MayaCache& cache) {
  const std::string xml = MayaCacheXml(cache);
  WriteBytes(base + ".xml", std::vector<std::uint8_t>(xml.begin(), xml.end()));
  // With no channels start stays above end, so no time is visited and channels[0] below is never
  // read.
  std::int32_t start = INT32_MAX;
  std::int32_t end = INT32_MIN;
  for (const MayaCacheChannel& c : cache.channels) {
    start = std::min(start, c.start);
    end = std::max(end, c.end);
  }
  if (!cache.perFrame) {
    WriteBytes(base + ".mc", MayaCacheData(cache, start, end, true));
    return;
  }
  for (std::int64_t time = start; time <= end; time += cache.channels[0].rate) {
    const std::int32_t t = static_cast<std::int32_t>(time);
    // Integer division drops towards zero, so negative times are rounded down by hand to keep the
    // tick from 0 to timePerFrame - 1. At 250 per frame, time 600 gives Frame2Tick100 and time
    // -100 gives Frame-1Tick150.
    const std::int32_t frame = t >= 0 ? t / cache.timePerFrame : -((-t + cache.timePerFrame - 1) / cache.timePerFrame);
    const std::int32_t tick = t - frame * cache.timePerFrame;
    std::string name = base + "Frame" + std::to_string(frame);
    if (tick != 0) name += "Tick" + std::to_string(tick);
    // Without a TIME chunk, the time of a frame's file is found in its name and in STIM and ETIM,
    // which are both t.
    WriteBytes(name + ".mc", MayaCacheData(cache, t, t, false));
  }
}

}  // namespace test
