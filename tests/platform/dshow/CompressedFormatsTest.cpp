/*
 * Decodes FLAC, Ogg Vorbis and MP3 through a filter graph and checks that 16-bit stereo PCM comes
 * out. For each format, libsndfile writes a test tone, and a source filter, a sample grabber and a
 * null renderer are joined into a new graph. The pins must be connected before the grabber can
 * report its media type, and the callback must be set before the graph runs.
 */
#include <gtest/gtest.h>
#include <unistd.h>
#include <sndfile.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "GraphTestSupport.h"
#include "platform/dshow/DShow.h"

namespace {

using DShowTest::Collector;
using DShowTest::FirstPin;
using DShowTest::Query;

// The caller owns the returned reference. A failure is recorded but does not stop the test, and
// the result may then be null.
void* Make(REFCLSID clsid, REFIID iid) {
  void* object = nullptr;
  EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, iid, &object), S_OK);
  return object;
}

// One second of a 440 Hz tone at 44.1 kHz stereo.
bool WriteTone(const std::string& path, int format) {
  SF_INFO info{};
  info.samplerate = 44100;
  info.channels = 2;
  info.format = format;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!file) return false;
  std::vector<short> samples(44100 * 2);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    // Samples are interleaved, so i / 2 is the frame number and both channels get the same value.
    samples[i] = static_cast<short>(10000 * std::sin(2 * 3.14159265358979 * 440 * static_cast<double>(i / 2) / 44100));
  }
  // Counts frames, not samples: 44100 frames are 88200 shorts.
  sf_writef_short(file, samples.data(), 44100);
  sf_close(file);
  return true;
}

TEST(CompressedFormats, FlacOggAndMp3DecodeToPcm) {
  // The process id keeps runs that happen at the same time out of each other's files.
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("vantor_dshow_formats_" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  struct Case {
    const char* name;
    int format;
  };
  for (const Case& c : {Case{"tone.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16}, Case{"tone.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS},
                        Case{"tone.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III}}) {
    SCOPED_TRACE(c.name);
    const std::string path = (folder / c.name).string();
    ASSERT_TRUE(WriteTone(path, c.format));
    auto* graph = static_cast<IGraphBuilder*>(Make(CLSID_FilterGraph, IID_IGraphBuilder));
    auto* grabberFilter = static_cast<IBaseFilter*>(Make(CLSID_SampleGrabber, IID_IBaseFilter));
    auto* nullFilter = static_cast<IBaseFilter*>(Make(CLSID_NullRenderer, IID_IBaseFilter));
    auto* grabber = Query<ISampleGrabber>(grabberFilter, IID_ISampleGrabber);
    graph->AddFilter(grabberFilter, u"Sample Grabber");
    graph->AddFilter(nullFilter, u"Null Filter");
    IBaseFilter* source = nullptr;
    // Widens byte by byte, which gives correct UTF-16 for ASCII paths.
    const std::u16string wide(path.begin(), path.end());
    ASSERT_EQ(graph->AddSourceFilter(wide.c_str(), u"Source", &source), S_OK);
    IPin* pins[4] = {FirstPin(source, PINDIR_OUTPUT), FirstPin(grabberFilter, PINDIR_INPUT), FirstPin(grabberFilter, PINDIR_OUTPUT),
                     FirstPin(nullFilter, PINDIR_INPUT)};
    EXPECT_EQ(graph->Connect(pins[0], pins[1]), S_OK);
    EXPECT_EQ(graph->Connect(pins[2], pins[3]), S_OK);
    AM_MEDIA_TYPE type{};
    ASSERT_EQ(grabber->GetConnectedMediaType(&type), S_OK);
    // Copied by value because FreeMediaType releases the block that pbFormat points to.
    const WAVEFORMATEX format = *reinterpret_cast<WAVEFORMATEX*>(type.pbFormat);
    FreeMediaType(type);
    EXPECT_EQ(format.wBitsPerSample, 16);
    EXPECT_EQ(format.nChannels, 2);
    EXPECT_EQ(format.nSamplesPerSec, 44100u);
    // Expected to gather about 44100 * 4 = 176400 bytes, give or take 17640.
    Collector collector;
    // The 1 selects BufferCB, which delivers raw bytes, over SampleCB.
    grabber->SetCallback(&collector, 1);
    auto* clock = Query<IMediaFilter>(graph, IID_IMediaFilter);
    // Without a clock the graph runs as fast as it can decode instead of taking a second per file.
    clock->SetSyncSource(nullptr);
    auto* control = Query<IMediaControl>(graph, IID_IMediaControl);
    auto* events = Query<IMediaEvent>(graph, IID_IMediaEvent);
    ASSERT_EQ(control->Run(), S_OK);
    LONG code = 0;
    EXPECT_EQ(events->WaitForCompletion(10000, &code), S_OK);
    control->Stop();
    // The collector is a local of this loop turn, so it is detached before it goes out of scope.
    grabber->SetCallback(nullptr, 1);
    // Lossy coders pad the start and the end a little.
    EXPECT_NEAR(static_cast<double>(collector.bytes.size()), 44100.0 * 4, 44100.0 * 4 * 0.1);
    for (IPin* pin : pins) pin->Release();
    for (IUnknown* object :
         std::initializer_list<IUnknown*>{clock, events, control, grabber, grabberFilter, nullFilter, source, graph}) {
      object->Release();
    }
  }
  std::filesystem::remove_all(folder);
}

}  // namespace
