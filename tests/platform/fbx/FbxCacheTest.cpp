// The Maya geometry cache read through FbxCache from files the tests write.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "../../support/MayaCacheWriter.h"
#include "platform/fbx/FbxCacheFile.h"
#include "platform/fbx/FbxSdk.h"

namespace {

namespace fs = std::filesystem;

// Cache times count 6000ths of a second, and the tests multiply them by this to get FbxTime ticks:
// 250 in a file is a 24th of a second, so 250 * kTick.
constexpr FbxLongLong kTick = FbxTime::kTicksPerSecond / 6000;

// Three values a point, each half a unit above the last: Points(2, 25.0) gives 25, 25.5, 26, 26.5,
// 27, 27.5.
std::vector<double> Points(int count, double seed) {
  std::vector<double> values;
  for (int i = 0; i < count * 3; ++i) values.push_back(seed + i * 0.5);
  return values;
}

// Builds a regular channel with one sample at each step from start through end, both included: 250
// to 1000 at 250 gives four samples. The rate has to be positive or the loop does not end. Seeding
// each sample with a tenth of its time keeps neighbours apart: with three points, time 250 holds
// 25 to 29 and time 500 holds 50 to 54, so a read that lands on the wrong sample shows.
test::MayaCacheChannel Channel(const char* name, bool doubles, int points, std::int32_t start, std::int32_t end,
                               std::int32_t rate) {
  test::MayaCacheChannel c{name, doubles, start, end, rate, {}};
  for (std::int32_t t = start; t <= end; t += rate) c.samples.push_back(Points(points, t / 10.0));
  return c;
}

// Gives each test an empty folder and a fresh manager and scene. Tests do not destroy the caches
// they create; these go with the manager in TearDown.
class FbxCacheTest : public testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs that run at the same time out of each other's files, and
    // clearing the folder first drops what an earlier run with the same id left behind.
    folder = fs::temp_directory_path() / ("vantor_mcache_" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    manager = FbxManager::Create();
    scene = FbxScene::Create(manager, "");
  }
  void TearDown() override {
    // The manager goes first, so caches a test left open are gone before their files are.
    manager->Destroy();
    fs::remove_all(folder);
  }

  std::string Base(const char* name) const { return (folder / name).string(); }

  // Returns a cache that has its names and format but is not open yet. The absolute name comes
  // first here because most callers give only that one, while SetCacheFileName takes the relative
  // name first.
  FbxCache* Cache(const std::string& absolute, const std::string& relative = "",
                  FbxCache::EFileFormat format = FbxCache::eMayaCache) {
    FbxCache* cache = FbxCache::Create(scene, "");
    cache->SetCacheFileFormat(format);
    cache->SetCacheFileName(relative.c_str(), absolute.c_str());
    return cache;
  }

  // Copies by the string's length, so text with zero bytes inside, such as the point cache case,
  // reaches the file whole.
  void WriteText(const std::string& path, const std::string& text) {
    test::WriteBytes(path, std::vector<std::uint8_t>(text.begin(), text.end()));
  }

  fs::path folder;
  FbxManager* manager = nullptr;
  FbxScene* scene = nullptr;
};

TEST_F(FbxCacheTest, OneFileAndFilePerFrameCachesReadBackEverySample) {
  // The cases cross one file with a file per frame, vary the wide flag and the value type, and
  // start before, at and after zero. Each has five samples: frames_double_ticks runs -250, -125,
  // 0, 125, 250.
  const struct {
    const char* name;
    bool perFrame;
    bool wide;
    bool doubles;
    std::int32_t start;
    std::int32_t rate;
  } cases[] = {
      {"one_float", false, false, false, 250, 250},
      {"one_double_wide", false, true, true, -500, 250},
      {"frames_float", true, false, false, 250, 250},
      {"frames_double_ticks", true, false, true, -250, 125},
      {"frames_wide", true, true, false, 0, 250},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::MayaCache written;
    written.perFrame = c.perFrame;
    written.wide = c.wide;
    written.channels.push_back(Channel("bodyShape", c.doubles, 3, c.start, c.start + 4 * c.rate, c.rate));
    // The second channel stores the other value type and another point count, so a reader that
    // takes either from the first channel, or from the file as a whole, fails.
    written.channels.push_back(Channel("capShape", !c.doubles, 2, c.start, c.start + 4 * c.rate, c.rate));
    test::WriteMayaCache(Base(c.name), written);
    FbxCache* cache = Cache(Base(c.name) + ".xml");

    FbxStatus status;
    ASSERT_TRUE(cache->OpenFileForRead(&status)) << status.GetErrorString();
    EXPECT_EQ(cache->GetChannelIndex("bodyShape"), 0);
    EXPECT_EQ(cache->GetChannelIndex("capShape"), 1);
    // A prefix of bodyShape must not match; names compare whole.
    EXPECT_EQ(cache->GetChannelIndex("body"), -1);
    FbxTime start;
    FbxTime stop;
    ASSERT_TRUE(cache->GetAnimationRange(0, start, stop));
    // The range is given in absolute time and ends on the last sample, not one step after it:
    // one_float runs from 250 to 1250.
    EXPECT_EQ(start.Get(), c.start * kTick);
    EXPECT_EQ(stop.Get(), (c.start + 4 * c.rate) * kTick);
    EXPECT_FALSE(cache->GetAnimationRange(2, start, stop));

    for (int channel = 0; channel < 2; ++channel) {
      const test::MayaCacheChannel& expected = written.channels[static_cast<std::size_t>(channel)];
      const unsigned points = channel == 0 ? 3 : 2;
      for (std::size_t i = 0; i < expected.samples.size(); ++i) {
        // Computed in whole ticks, without a detour through seconds, so the time falls exactly on
        // the sample.
        FbxTime time((c.start + static_cast<std::int32_t>(i) * c.rate) * kTick);
        std::vector<double> doubles(points * 3);
        std::vector<float> floats(points * 3);
        ASSERT_TRUE(cache->Read(channel, time, doubles.data(), points)) << channel << " " << i;
        ASSERT_TRUE(cache->Read(channel, time, floats.data(), points));
        for (std::size_t k = 0; k < doubles.size(); ++k) {
          // Float samples come back as doubles holding the rounded float, and double samples
          // unchanged. Reading into floats narrows either kind, as the next check expects.
          EXPECT_EQ(doubles[k], expected.doubles ? expected.samples[i][k] : static_cast<float>(expected.samples[i][k]));
          EXPECT_EQ(floats[k], static_cast<float>(expected.samples[i][k]));
        }
      }
      // Larger than the 12 values that four points need, so even the request for one point too
      // many has room if it were to write.
      std::vector<double> buffer(30);
      // Between samples, outside the range, and with a point count the sample does not have.
      FbxTime between((c.start + c.rate / 2) * kTick);
      // With start and rate 250 these are 0 and 1500, one step outside the samples at 250 to 1250,
      // and between is 375. A read does not interpolate, hold the end values or take the nearest
      // sample.
      FbxTime before((c.start - c.rate) * kTick);
      FbxTime after((c.start + 5 * c.rate) * kTick);
      FbxTime first(c.start * kTick);
      EXPECT_FALSE(cache->Read(channel, between, buffer.data(), points));
      EXPECT_FALSE(cache->Read(channel, before, buffer.data(), points));
      EXPECT_FALSE(cache->Read(channel, after, buffer.data(), points));
      EXPECT_FALSE(cache->Read(channel, first, buffer.data(), points + 1));
    }
    std::vector<double> buffer(9);
    FbxTime first(c.start * kTick);
    // Two channels make 2 the first index that does not exist.
    EXPECT_FALSE(cache->Read(2, first, buffer.data(), 3));
    EXPECT_TRUE(cache->CloseFile());
    // Closing drops the channels as well: lookups by name, reads and range queries fail from here
    // on, though the same calls worked before.
    EXPECT_EQ(cache->GetChannelIndex("bodyShape"), -1);
    EXPECT_FALSE(cache->Read(0, first, buffer.data(), 3));
    EXPECT_FALSE(cache->GetAnimationRange(0, start, stop));
  }
}

TEST_F(FbxCacheTest, TheRelativeNameIsTriedWhenTheAbsoluteOneIsNotThere) {
  test::MayaCache written;
  written.channels.push_back(Channel("bodyShape", false, 1, 0, 250, 250));
  test::WriteMayaCache(Base("relative"), written);
  // The absolute name points into a folder that is never made. The relative argument is in fact a
  // full path, which keeps the test independent of the working directory.
  EXPECT_TRUE(Cache((folder / "gone" / "relative.xml").string(), Base("relative") + ".xml")->OpenFileForRead());
  // A point cache of the other format is never read as this one.
  EXPECT_FALSE(Cache(Base("relative") + ".xml", "", FbxCache::eMaxPointCacheV2)->OpenFileForRead());
  EXPECT_FALSE(Cache("", "")->OpenFileForRead());
}

// The four samples at 250, 500, 750 and 1000 lie in files Frame1 to Frame4. Frame2 is removed and
// Frame3 is cut down to a bare group tag, so reads at 500 and 750 fail while the cache still opens
// and the frames on both sides still read.
TEST_F(FbxCacheTest, AFrameFileThatIsMissingOrDamagedLosesOnlyItsFrame) {
  test::MayaCache written;
  written.perFrame = true;
  written.channels.push_back(Channel("bodyShape", false, 2, 250, 1000, 250));
  test::WriteMayaCache(Base("frames"), written);
  fs::remove(Base("frames") + "Frame2.mc");
  WriteText(Base("frames") + "Frame3.mc", "FOR4");
  FbxCache* cache = Cache(Base("frames") + ".xml");
  ASSERT_TRUE(cache->OpenFileForRead());
  std::vector<double> buffer(6);
  const bool expected[] = {true, false, false, true};
  for (int i = 0; i < 4; ++i) {
    FbxTime time((250 + i * 250) * kTick);
    EXPECT_EQ(cache->Read(0, time, buffer.data(), 2), expected[i]) << i;
  }
  // Without its first frame the cache does not open.
  fs::remove(Base("frames") + "Frame1.mc");
  // Called on a cache that is still open, so opening again has to go back to the disk and not
  // answer from what it read earlier.
  EXPECT_FALSE(cache->OpenFileForRead());
}

TEST_F(FbxCacheTest, DescriptionsWithoutTheNeededFieldsDoNotOpen) {
  // A valid channel of two samples, 250 and 500, matching the data file written below. Cases that
  // spoil something else reuse it unchanged.
  const std::string channel =
      "<channel0 ChannelName=\"bodyShape\" ChannelType=\"FloatVectorArray\" SamplingType=\"Regular\" "
      "SamplingRate=\"250\" StartTime=\"250\" EndTime=\"500\"/>";
  const std::string type = "<cacheType Type=\"OneFile\" Format=\"mcc\"/>";
  // Each text spoils one point of an otherwise usable description. In the numeric cases an end of
  // 99999999999 does not fit in 32 bits, a rate of 1x must not be read as 1, and a rate of 0 could
  // never step from start to end.
  const struct {
    const char* name;
    // A std::string and not a char pointer, since the point cache text has zero bytes in it.
    std::string text;
  } cases[] = {
      {"empty", ""},
      {"point cache", std::string("POINTCACHE2\0\1\0\0\0", 16)},
      {"no type", "<?xml version=\"1.0\"?><c>" + channel + "</c>"},
      {"other format", "<c><cacheType Type=\"OneFile\" Format=\"mcx\"/>" + channel + "</c>"},
      {"other type", "<c><cacheType Type=\"Many\" Format=\"mcc\"/>" + channel + "</c>"},
      {"no channel", "<c>" + type + "</c>"},
      {"only other channel kinds",
       "<c>" + type +
           "<channel0 ChannelName=\"a\" ChannelType=\"DoubleArray\" SamplingType=\"Regular\" SamplingRate=\"1\" "
           "StartTime=\"0\" EndTime=\"1\"/></c>"},
      {"no name", "<c>" + type + "<channel0 ChannelType=\"FloatVectorArray\" SamplingType=\"Regular\"/></c>"},
      {"no start",
       "<c>" + type +
           "<channel0 ChannelName=\"a\" ChannelType=\"FloatVectorArray\" SamplingType=\"Regular\" SamplingRate=\"1\" "
           "EndTime=\"1\"/></c>"},
      {"end before start",
       "<c>" + type +
           "<channel0 ChannelName=\"a\" ChannelType=\"FloatVectorArray\" SamplingType=\"Regular\" SamplingRate=\"1\" "
           "StartTime=\"5\" EndTime=\"1\"/></c>"},
      {"zero rate",
       "<c>" + type +
           "<channel0 ChannelName=\"a\" ChannelType=\"FloatVectorArray\" SamplingType=\"Regular\" SamplingRate=\"0\" "
           "StartTime=\"0\" EndTime=\"1\"/></c>"},
      {"time past 32 bits",
       "<c>" + type +
           "<channel0 ChannelName=\"a\" ChannelType=\"FloatVectorArray\" SamplingType=\"Regular\" SamplingRate=\"1\" "
           "StartTime=\"0\" EndTime=\"99999999999\"/></c>"},
      {"number with text",
       "<c>" + type +
           "<channel0 ChannelName=\"a\" ChannelType=\"FloatVectorArray\" SamplingType=\"Regular\" SamplingRate=\"1x\" "
           "StartTime=\"0\" EndTime=\"1\"/></c>"},
      {"frames without time per frame", "<c><cacheType Type=\"OneFilePerFrame\" Format=\"mcc\"/>" + channel + "</c>"},
      {"unterminated tag", "<c>" + type + "<channel0 ChannelName=\"a\""},
      {"unquoted value", "<c><cacheType Type=OneFile Format=\"mcc\"/>" + channel + "</c>"},
      {"unterminated comment", "<c>" + type + channel + "<!-- "},
  };
  test::MayaCache data;
  data.channels.push_back(Channel("bodyShape", false, 1, 250, 500, 250));
  // Written once, beside the name each description gets in turn, so a missing data file cannot be
  // the reason for a failure.
  test::WriteBytes(Base("bad") + ".mc", test::MayaCacheData(data, 250, 500, true));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteText(Base("bad") + ".xml", c.text);
    FbxStatus status;
    // A new cache for each text, so no case sees what an earlier one left.
    EXPECT_FALSE(Cache(Base("bad") + ".xml")->OpenFileForRead(&status));
    EXPECT_TRUE(status.Error());
  }
  // The same data with a whole description opens, so the cases above fail by their text.
  WriteText(Base("bad") + ".xml", "<c>" + type + "<!-- a note --><Channels>" + channel + "</Channels></c>");
  // This text also holds a closed comment and wraps the channel in a Channels element, so both
  // must be accepted.
  EXPECT_TRUE(Cache(Base("bad") + ".xml")->OpenFileForRead());
}

// Writes a four-byte big-endian value into the bytes at the offset.
void Put32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
  // The highest byte goes first: 0x7FFFFFF0 becomes 7F FF FF F0. The index is not checked, so four
  // bytes must exist at the offset.
  for (int i = 0; i < 4; ++i) bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
}

// Spoils one field at a time in a good file of two samples, then tries deep nesting and each
// shorter length.
TEST_F(FbxCacheTest, DamagedDataIsRefusedWithoutReadingPastIt) {
  test::MayaCache written;
  written.channels.push_back(Channel("bodyShape", false, 2, 0, 250, 250));
  const std::vector<std::uint8_t> good = test::MayaCacheData(written, 0, 250, true);
  // The layout: the header group of 48 bytes (FOR4, size, CACH, VRSN, STIM, ETIM), then per
  // time FOR4, size, MYCH, TIME at 60, CHNM at 72 (8 + 12), SIZE at 92 and FVCA at 104 (8 + 24).
  std::vector<std::uint8_t> groupPastEnd = good;
  // Offset 52 is the size of the first time's group.
  Put32(groupPastEnd, 52, 0x7FFFFFF0);
  std::vector<std::uint8_t> chunkPastEnd = good;
  // Offset 76 is the size of the CHNM chunk, whose content starts at 84. In 32 bits 84 +
  // 0xFFFFFFF0 wraps round to 68, so a check that adds before comparing would let it through.
  Put32(chunkPastEnd, 76, 0xFFFFFFF0);
  std::vector<std::uint8_t> countTooLarge = good;
  // Offset 100 is the value inside SIZE. It now claims a million points, while FVCA holds 24
  // bytes, which is two points of three floats.
  Put32(countTooLarge, 100, 1000000);
  std::vector<std::uint8_t> tinyGroup = good;
  // A group's size includes its four-byte kind, so 2 cannot even hold MYCH.
  Put32(tinyGroup, 52, 2);
  std::vector<std::uint8_t> notIff = good;
  notIff[0] = 'X';
  std::vector<std::uint8_t> noHeader(good.begin() + 48, good.end());
  std::vector<std::uint8_t> twoHeaders = good;
  twoHeaders.insert(twoHeaders.begin(), good.begin(), good.begin() + 48);
  std::vector<std::uint8_t> valuesBeforeName = good;
  // CHNM with SIZE and FVCA both take 32 bytes, so they trade places without changing a size
  // field. Copying from good, not from the changed vector, keeps the second copy from picking up
  // moved bytes.
  std::copy(good.begin() + 104, good.begin() + 136, valuesBeforeName.begin() + 72);
  std::copy(good.begin() + 72, good.begin() + 104, valuesBeforeName.begin() + 104);
  // Groups nested in a time's group a thousand deep are skipped as chunks, never followed.
  std::vector<std::uint8_t> nested(good.begin(), good.begin() + 48);
  test::MayaCacheChunks deep(false);
  for (int i = 0; i < 1000; ++i) deep.BeginGroup("MYCH");
  std::vector<std::uint8_t> deepBytes = deep.bytes;
  // The groups are never closed, so their sizes are filled in here. Each header takes 12 bytes and
  // the size does not count the first 8: the outermost of the 12000 bytes gets 11992 and the
  // innermost 4.
  for (int i = 0; i < 1000; ++i) Put32(deepBytes, static_cast<std::size_t>(i) * 12 + 4, static_cast<std::uint32_t>((1000 - i) * 12 - 8));
  nested.insert(nested.end(), deepBytes.begin(), deepBytes.end());

  const struct {
    const char* name;
    std::vector<std::uint8_t> bytes;
  } cases[] = {
      {"group past the end", groupPastEnd},   {"chunk past the end", chunkPastEnd},
      {"count past the values", countTooLarge}, {"group too small for its kind", tinyGroup},
      {"not chunks", notIff},                   {"no header", noHeader},
      {"two headers", twoHeaders},              {"values before their name", valuesBeforeName},
      {"empty", {}},
  };
  // The description is valid and the same for each case, so a refusal comes from the data.
  const std::string xml = test::MayaCacheXml(written);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FbxMayaCacheMemory memory(c.bytes.data(), c.bytes.size());
    std::vector<FbxMayaCacheSample> samples;
    // Checked twice: on the bytes directly, then through a cache that opens them from disk.
    EXPECT_FALSE(IndexMayaCacheData(memory, samples));
    WriteText(Base("damaged") + ".xml", xml);
    test::WriteBytes(Base("damaged") + ".mc", c.bytes);
    EXPECT_FALSE(Cache(Base("damaged") + ".xml")->OpenFileForRead());
  }
  {
    FbxMayaCacheMemory memory(nested.data(), nested.size());
    std::vector<FbxMayaCacheSample> samples;
    EXPECT_TRUE(IndexMayaCacheData(memory, samples));
    // The outer group is well formed, so indexing succeeds, but it has no samples of its own.
    EXPECT_TRUE(samples.empty());
  }
  // Every cut of the good file is read or refused within its bytes, and never yields a
  // sample whose values lie past the cut.
  for (std::size_t size = 0; size < good.size(); ++size) {
    // Copied into a vector of exactly this size, so a read past the cut leaves the allocation and
    // a memory checker can see it.
    std::vector<std::uint8_t> cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(size));
    FbxMayaCacheMemory memory(cut.data(), cut.size());
    std::vector<FbxMayaCacheSample> samples;
    // Either answer is allowed for a cut; what must hold is that each sample reported can be read
    // in full.
    if (!IndexMayaCacheData(memory, samples)) continue;
    for (const FbxMayaCacheSample& sample : samples) {
      std::vector<double> values(std::size_t(sample.count) * 3);
      EXPECT_TRUE(ReadMayaCacheSample(memory, sample, values.data())) << size;
    }
  }
  FbxMayaCacheMemory memory(good.data(), good.size());
  std::vector<FbxMayaCacheSample> samples;
  ASSERT_TRUE(IndexMayaCacheData(memory, samples));
  // The two samples keep the order of the file, so index 1 is the one at time 250.
  ASSERT_EQ(samples.size(), 2u);
  EXPECT_EQ(samples[1].time, 250);
  EXPECT_EQ(samples[1].count, 2u);
}

}  // namespace
