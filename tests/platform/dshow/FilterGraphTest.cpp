/*
 * Tests the filter graph in two uses: decoding WAV files into memory and playing them on an audio
 * device. DecodingGraph builds source, grabber and null renderer; its constructor adds the
 * filters, ConnectAll joins the pins and Decode runs the graph to the end, in that order. The
 * playback tests call RenderFile instead and let the graph choose its filters. The fixture gives
 * each test its own folder for WAV files and selects SDL's dummy audio driver, so no sound
 * hardware is needed.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "GraphTestSupport.h"
#include "platform/dshow/DShow.h"
#include "platform/win32/ui/Messages.h"
#include "support/WaveFiles.h"

namespace {

using QEL::Test::SquareWave;
using QEL::Test::WriteWaveFile;

using DShowTest::Collector;
using DShowTest::FirstPin;
using DShowTest::Query;

// A decoding graph: source → sample grabber → null renderer, as the timeline audio builds it.
struct DecodingGraph {
  // Adds the filters but leaves the pins unconnected, so a test can look at the graph in that
  // state. Failures are only recorded, as a constructor cannot use ASSERT; the result of opening
  // the file is kept in sourceResult for the test to judge.
  explicit DecodingGraph(const std::u16string& path) {
    void* object = nullptr;
    EXPECT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder, &object), S_OK);
    graph = static_cast<IGraphBuilder*>(object);
    EXPECT_EQ(CoCreateInstance(CLSID_SampleGrabber, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, &object), S_OK);
    grabberFilter = static_cast<IBaseFilter*>(object);
    EXPECT_EQ(CoCreateInstance(CLSID_NullRenderer, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, &object), S_OK);
    nullFilter = static_cast<IBaseFilter*>(object);
    grabber = Query<ISampleGrabber>(grabberFilter, IID_ISampleGrabber);
    graph->AddFilter(grabberFilter, u"Sample Grabber");
    graph->AddFilter(nullFilter, u"Null Filter");
    // Limits the grabber to PCM audio. It has to be set before connecting, since the type is
    // matched at that point.
    AM_MEDIA_TYPE type{};
    type.majortype = MEDIATYPE_Audio;
    type.subtype = MEDIASUBTYPE_PCM;
    grabber->SetMediaType(&type);
    sourceResult = graph->AddSourceFilter(path.c_str(), u"Source", &source);
  }
  ~DecodingGraph() {
    for (IUnknown* object : std::initializer_list<IUnknown*>{grabber, grabberFilter, nullFilter, source, graph}) {
      // Source stays null when the file could not be opened.
      if (object) object->Release();
    }
  }
  // Works from the source downwards, because the grabber's output cannot connect until its input
  // has. Stops at the first failure and returns its code. Needs a source that opened.
  HRESULT ConnectAll() {
    IPin* out = FirstPin(source, PINDIR_OUTPUT);
    IPin* in = FirstPin(grabberFilter, PINDIR_INPUT);
    HRESULT result = graph->Connect(out, in);
    out->Release();
    in->Release();
    if (result != S_OK) return result;
    out = FirstPin(grabberFilter, PINDIR_OUTPUT);
    in = FirstPin(nullFilter, PINDIR_INPUT);
    result = graph->Connect(out, in);
    out->Release();
    in->Release();
    return result;
  }
  // Gives an all-zero format when the grabber is not connected or its type is not a wave format.
  WAVEFORMATEX Format() {
    AM_MEDIA_TYPE type{};
    WAVEFORMATEX format{};
    if (grabber->GetConnectedMediaType(&type) == S_OK && type.formattype == FORMAT_WaveFormatEx) {
      // Copied before FreeMediaType releases the memory behind pbFormat.
      format = *reinterpret_cast<WAVEFORMATEX*>(type.pbFormat);
    }
    FreeMediaType(type);
    return format;
  }
  // Runs unclocked to the end.
  HRESULT Decode(Collector& collector) {
    grabber->SetCallback(&collector, 1);
    IMediaFilter* filter = Query<IMediaFilter>(graph, IID_IMediaFilter);
    // With no clock, samples pass as fast as they can be read.
    filter->SetSyncSource(nullptr);
    filter->Release();
    IMediaControl* control = Query<IMediaControl>(graph, IID_IMediaControl);
    IMediaEvent* events = Query<IMediaEvent>(graph, IID_IMediaEvent);
    HRESULT result = control->Run();
    LONG code = 0;
    // Waits only if the graph started, so a failed Run returns its own code. The wait ends after
    // ten seconds at the latest.
    if (result == S_OK) result = events->WaitForCompletion(10000, &code);
    control->Stop();
    // The caller's collector is detached once the graph has stopped, so the grabber does not keep
    // a pointer that may outlive it.
    grabber->SetCallback(nullptr, 1);
    control->Release();
    events->Release();
    return result;
  }

  IGraphBuilder* graph = nullptr;
  IBaseFilter* grabberFilter = nullptr;
  IBaseFilter* nullFilter = nullptr;
  ISampleGrabber* grabber = nullptr;
  IBaseFilter* source = nullptr;
  HRESULT sourceResult = E_FAIL;
};

class FilterGraphTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Overwrites any earlier value, which also undoes the driver name that
    // WithoutAnAudioDeviceNothingRenders leaves in the environment.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // Process id and test name together keep parallel runs and different tests apart.
    folder = std::filesystem::temp_directory_path() /
             ("vantor_dshow_" + std::to_string(getpid()) + "_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::create_directories(folder);
  }
  void TearDown() override { std::filesystem::remove_all(folder); }

  // Widens byte by byte and Narrow reverses it, which holds for ASCII paths.
  std::u16string Path(const std::string& name) {
    const std::string text = (folder / name).string();
    return std::u16string(text.begin(), text.end());
  }
  std::string Narrow(const std::u16string& path) { return std::string(path.begin(), path.end()); }

  std::filesystem::path folder;
};

TEST_F(FilterGraphTest, DecodingDeliversTheFileAsPcmOfItsOwnWidth) {
  struct Case {
    std::int32_t rate, channels, bits;
    std::int64_t frames;
  };
  for (const Case& c : {Case{44100, 2, 16, 10000}, Case{48000, 1, 16, 4097}, Case{22050, 2, 8, 3000}}) {
    SCOPED_TRACE(c.bits);
    std::vector<std::int32_t> samples;
    for (std::int64_t i = 0; i < c.frames * c.channels; ++i) {
      // A ramp, so a lost or shifted sample changes the values that follow. 8-bit samples are
      // unsigned and run from 0 to 255; 16-bit ones start at -32768.
      samples.push_back(c.bits == 8 ? static_cast<std::int32_t>(i % 256) : static_cast<std::int32_t>(i % 65536 - 32768));
    }
    const std::u16string path = Path("input.wav");
    ASSERT_TRUE(WriteWaveFile(Narrow(path), c.rate, c.channels, c.bits, samples));
    DecodingGraph graph(path);
    ASSERT_EQ(graph.sourceResult, S_OK);
    ASSERT_EQ(graph.ConnectAll(), S_OK);
    const WAVEFORMATEX format = graph.Format();
    EXPECT_EQ(format.wFormatTag, WAVE_FORMAT_PCM);
    EXPECT_EQ(format.nChannels, c.channels);
    EXPECT_EQ(format.nSamplesPerSec, static_cast<DWORD>(c.rate));
    EXPECT_EQ(format.wBitsPerSample, c.bits);
    // For the first case 44100 * 2 * 16 / 8 = 176400 bytes a second.
    EXPECT_EQ(format.nAvgBytesPerSec, static_cast<DWORD>(c.rate * c.channels * c.bits / 8));

    IMediaSeeking* seeking = Query<IMediaSeeking>(graph.graph, IID_IMediaSeeking);
    LONGLONG duration = 0;
    EXPECT_EQ(seeking->GetDuration(&duration), S_OK);
    // Durations count units of 100 ns, rounded down: 10000 frames at 44100 Hz give 2267573.
    EXPECT_EQ(duration, c.frames * 10000000 / c.rate);
    seeking->Release();

    Collector collector;
    EXPECT_EQ(graph.Decode(collector), S_OK);
    ASSERT_EQ(collector.bytes.size(), samples.size() * (c.bits / 8));
    // The odd step makes the checked samples alternate between the channels of a stereo file.
    for (std::size_t i = 0; i < samples.size(); i += 997) {
      if (c.bits == 8) {
        EXPECT_EQ(collector.bytes[i], samples[i]);
      } else {
        // PCM in a WAV file stores the low byte first.
        const auto value = static_cast<std::int16_t>(collector.bytes[2 * i] | (collector.bytes[2 * i + 1] << 8));
        EXPECT_EQ(value, samples[i]);
      }
    }
  }
}

TEST_F(FilterGraphTest, ConnectionsFollowDirectionAndMediaType) {
  const std::u16string path = Path("tone.wav");
  ASSERT_TRUE(WriteWaveFile(Narrow(path), 8000, 1, 16, SquareWave(800, 1, 1000, 80)));
  DecodingGraph graph(path);
  ASSERT_EQ(graph.sourceResult, S_OK);
  IPin* in = FirstPin(graph.grabberFilter, PINDIR_INPUT);
  // Starts as a non-null value to show that ConnectedTo clears it when there is no peer.
  IPin* peer = reinterpret_cast<IPin*>(1);
  EXPECT_EQ(in->ConnectedTo(&peer), VFW_E_NOT_CONNECTED);
  EXPECT_EQ(peer, nullptr);
  // Fails on direction alone, as both ends are the same input pin.
  EXPECT_EQ(graph.graph->Connect(in, in), VFW_E_CANNOT_CONNECT);
  // The grabber's output has nothing to hand on before its input is connected.
  IPin* grabberOut = FirstPin(graph.grabberFilter, PINDIR_OUTPUT);
  IPin* nullIn = FirstPin(graph.nullFilter, PINDIR_INPUT);
  EXPECT_EQ(graph.graph->Connect(grabberOut, nullIn), VFW_E_CANNOT_CONNECT);
  AM_MEDIA_TYPE video{};
  // A format GUID used as a major type, so it cannot equal the audio type the source offers. It
  // replaces the PCM type set by the constructor, and the connection that would otherwise work is
  // refused.
  video.majortype = FORMAT_WaveFormatEx;
  graph.grabber->SetMediaType(&video);
  IPin* sourceOut = FirstPin(graph.source, PINDIR_OUTPUT);
  EXPECT_EQ(graph.graph->Connect(sourceOut, in), VFW_E_CANNOT_CONNECT);
  for (IPin* pin : {in, grabberOut, nullIn, sourceOut}) pin->Release();

  // The path is never written, so this covers opening an absent file and, at the end of the scope,
  // destroying a graph without a source.
  DecodingGraph missing(Path("missing.wav"));
  EXPECT_EQ(missing.sourceResult, VFW_E_NOT_FOUND);
  EXPECT_EQ(missing.source, nullptr);
}

TEST_F(FilterGraphTest, CompletionIsPostedToTheNotifyWindow) {
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof(windowClass);
  windowClass.lpfnWndProc = DefWindowProcW;
  windowClass.lpszClassName = u"GraphNotifyTest";
  RegisterClassExW(&windowClass);
  HWND window = CreateWindowExW(0, u"GraphNotifyTest", u"", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  const std::u16string path = Path("short.wav");
  ASSERT_TRUE(WriteWaveFile(Narrow(path), 8000, 1, 16, SquareWave(800, 1, 1000, 80)));
  DecodingGraph graph(path);
  ASSERT_EQ(graph.ConnectAll(), S_OK);
  IMediaEventEx* events = Query<IMediaEventEx>(graph.graph, IID_IMediaEventEx);
  // 0x8020 lies in the WM_APP range, which Windows leaves to applications, so it cannot clash with
  // system messages.
  ASSERT_EQ(events->SetNotifyWindow(window, 0x8020, 0), S_OK);
  Collector collector;
  EXPECT_EQ(graph.Decode(collector), S_OK);
  MSG message{};
  // PeekMessageW does not wait, so the message must already be queued when Decode returns. Decode
  // waits for completion itself, so this also shows that doing so does not swallow the
  // notification.
  ASSERT_TRUE(PeekMessageW(&message, window, 0x8020, 0x8020, PM_REMOVE));
  EXPECT_EQ(message.wParam, static_cast<WPARAM>(EC_COMPLETE));
  events->Release();
  DestroyWindow(window);
}

TEST_F(FilterGraphTest, ClockedDecodingCanBeAbandoned) {
  const std::u16string path = Path("long.wav");
  // Thirty seconds of mono 16-bit sound at 8000 Hz, 480000 bytes in all.
  ASSERT_TRUE(WriteWaveFile(Narrow(path), 8000, 1, 16, SquareWave(8000 * 30, 1, 1000, 80)));
  DecodingGraph graph(path);
  ASSERT_EQ(graph.ConnectAll(), S_OK);
  Collector collector;
  graph.grabber->SetCallback(&collector, 1);
  IMediaControl* control = Query<IMediaControl>(graph.graph, IID_IMediaControl);
  IMediaEvent* events = Query<IMediaEvent>(graph.graph, IID_IMediaEvent);
  // Unlike Decode, this leaves the graph's clock in place, so samples arrive at playing speed and
  // 50 ms is far too short to finish.
  ASSERT_EQ(control->Run(), S_OK);
  LONG code = 0;
  EXPECT_EQ(events->WaitForCompletion(50, &code), E_ABORT);
  EXPECT_EQ(control->Stop(), S_OK);
  // Fewer bytes than the whole file shows that Stop cut the stream short.
  EXPECT_LT(collector.bytes.size(), 8000u * 2 * 30);
  graph.grabber->SetCallback(nullptr, 1);
  control->Release();
  events->Release();
}

TEST_F(FilterGraphTest, PlaybackSeeksFrameExactlyAndKeepsVolumeRanges) {
  const std::u16string path = Path("play.wav");
  ASSERT_TRUE(WriteWaveFile(Narrow(path), 44100, 2, 16, SquareWave(44100 * 3, 2, 8000, 100)));
  void* object = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder, &object), S_OK);
  auto* graph = static_cast<IGraphBuilder*>(object);
  ASSERT_EQ(graph->RenderFile(path.c_str(), nullptr), S_OK);
  IMediaSeeking* seeking = Query<IMediaSeeking>(graph, IID_IMediaSeeking);
  IBasicAudio* audio = Query<IBasicAudio>(graph, IID_IBasicAudio);
  IMediaControl* control = Query<IMediaControl>(graph, IID_IMediaControl);

  // Times are in units of 100 ns. 15000000 falls exactly on frame 66150 and comes back unchanged,
  // while 3333333 falls just short of frame 14700, so frame 14699 is used and the position reads
  // 3333106.
  for (LONGLONG wanted : {LONGLONG{15000000}, LONGLONG{0}, LONGLONG{3333333}}) {
    LONGLONG position = wanted;
    EXPECT_EQ(seeking->SetPositions(&position, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning), S_OK);
    LONGLONG now = -1;
    EXPECT_EQ(seeking->GetCurrentPosition(&now), S_OK);
    // The position of the frame that starts at or before the wanted time.
    EXPECT_EQ(now, wanted * 44100 / 10000000 * 10000000 / 44100);
  }
  EXPECT_EQ(audio->put_Volume(-2000), S_OK);
  // Volume is in hundredths of a decibel from -10000 to 0, so 1 is the first value above the
  // range; balance runs from -10000 to 10000.
  EXPECT_EQ(audio->put_Volume(1), E_INVALIDARG);
  EXPECT_EQ(audio->put_Balance(-10000), S_OK);
  EXPECT_EQ(audio->put_Balance(10001), E_INVALIDARG);
  LONG volume = 0, balance = 0;
  audio->get_Volume(&volume);
  audio->get_Balance(&balance);
  // The refused calls must leave the earlier settings untouched.
  EXPECT_EQ(volume, -2000);
  EXPECT_EQ(balance, -10000);

  // 2.95 seconds into a file of 3 seconds, so playing to the end takes only about 50 ms.
  LONGLONG nearEnd = 29500000;
  seeking->SetPositions(&nearEnd, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning);
  EXPECT_EQ(control->Run(), S_OK);
  IMediaEvent* events = Query<IMediaEvent>(graph, IID_IMediaEvent);
  LONG code = 0;
  EXPECT_EQ(events->WaitForCompletion(5000, &code), S_OK);
  EXPECT_EQ(code, EC_COMPLETE);
  EXPECT_EQ(control->Stop(), S_OK);
  for (IUnknown* unknown : std::initializer_list<IUnknown*>{events, control, audio, seeking, graph}) unknown->Release();
}

TEST_F(FilterGraphTest, WithoutAnAudioDeviceNothingRenders) {
  const std::u16string path = Path("quiet.wav");
  ASSERT_TRUE(WriteWaveFile(Narrow(path), 8000, 1, 16, SquareWave(800, 1, 0, 80)));
  // SDL knows no driver by this name, so opening the audio device fails although the file itself
  // is valid.
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  void* object = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder, &object), S_OK);
  auto* graph = static_cast<IGraphBuilder*>(object);
  EXPECT_NE(graph->RenderFile(path.c_str(), nullptr), S_OK);
  EXPECT_NE(graph->RenderFile(Path("missing.wav").c_str(), nullptr), S_OK);
  graph->Release();
}

TEST_F(FilterGraphTest, OnlyTheLayersClassesAreMade) {
  // Starts non-null to show that a failed creation clears the pointer.
  void* object = reinterpret_cast<void*>(1);
  const CLSID unknown{1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
  EXPECT_EQ(CoCreateInstance(unknown, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &object), CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(object, nullptr);
  // The class is known but does not offer this interface, which gives a different error from an
  // unknown class.
  EXPECT_EQ(CoCreateInstance(CLSID_NullRenderer, nullptr, CLSCTX_INPROC_SERVER, IID_ISampleGrabber, &object),
            E_NOINTERFACE);
  // The graph can be requested directly through one of its other interfaces, and that single
  // reference is all there is to release.
  ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IMediaEventEx, &object), S_OK);
  static_cast<IMediaEventEx*>(object)->Release();
}

}  // namespace
