/*
 * Checks how a document's audio file becomes a waveform of byte values, and how volume, balance
 * and position follow the document's attributes. The fixture makes a scene the current document
 * and starts the audio system; tests write small wave files, store the path in the scene and call
 * LoadDocumentAudio. Two tests bypass files and feed AudioFrameCallback by hand, since the way the
 * bytes are cut into buffers must not change the result.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "../document/DocumentFixture.h"
#include "application/AudioSystem.h"
#include "support/WaveFiles.h"

namespace QEL::test {
namespace {

using QEL::Test::SquareWave;
using QEL::Test::WriteWaveFile;

class AudioSystemTest : public DocumentFixture {
 protected:
  void SetUp() override {
    DocumentFixture::SetUp();
    // SDL reads this variable when its audio starts, so it has to be set before Init; the dummy
    // driver needs no sound device.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // The process id and the test name keep the folders of tests running at the same time apart.
    folder = std::filesystem::temp_directory_path() /
             ("vantor_audio_" + std::to_string(getpid()) + "_" +
              std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::create_directories(folder);
    scene = NewScene();
    services.currentDocument = scene.get();
    audio.Init(nullptr);
  }
  void TearDown() override {
    // Audio goes first, while the document still exists, and the current document is cleared
    // before the scene it points to is destroyed.
    audio.Release();
    services.currentDocument = nullptr;
    scene.reset();
    std::filesystem::remove_all(folder);
    DocumentFixture::TearDown();
  }

  String Write(const std::string& name, std::int32_t rate, std::int32_t channels, std::int32_t bits,
               const std::vector<std::int32_t>& samples) {
    const std::string path = (folder / name).string();
    EXPECT_TRUE(WriteWaveFile(path, rate, channels, bits, samples));
    // Each byte becomes one UTF-16 unit, so the path has to be ASCII.
    return String(std::u16string(path.begin(), path.end()).c_str());
  }
  void UseAudioFile(const String& path) { scene->GetAttributes()->SetString(DocumentScene::kAudioFileId, path); }

  std::filesystem::path folder;
  std::unique_ptr<DocumentScene> scene;
  AudioSystem audio;
};

TEST_F(AudioSystemTest, WaveformHasOneSecondMoreThanTheWholeSecondsAndZeroesAfterTheSamples) {
  ASSERT_TRUE(audio.IsReady());
  // 110250 frames at 44100 a second are 2.5 s. The whole seconds are 2, one more is added, and 3 *
  // 441 values give the length of 1323.
  UseAudioFile(Write("tone.wav", 44100, 2, 16, SquareWave(110250, 2, 32767, 100)));
  audio.LoadDocumentAudio();
  ASSERT_EQ(audio.GetWaveformLength(), 1323);
  EXPECT_TRUE(audio.IsLoaded());
  EXPECT_TRUE(audio.IsAudioAvailable());
  const std::uint8_t* values = audio.GetWaveform();
  EXPECT_EQ(values[0], 0);
  // 2.5 s fill the values 1 to 1102 (the last window of the file ends at value 1103).
  for (std::int32_t k = 1; k < 1100; ++k) ASSERT_NEAR(values[k], 128, 1) << k;
  for (std::int32_t k = 1103; k < 1323; ++k) ASSERT_EQ(values[k], 0) << k;
  // A window here is 176400 / 441 = 400 bytes, or 200 samples. Each sample adds 32767 / 128 = 255,
  // and the sum is divided by the bytes, not the samples: 200 * 255 / 400 = 127.
  EXPECT_NEAR(audio.GetWaveformLevel(0.0, 30.0), 127.0 / 255.0, 0.01);
  // A range before frame 0 starts at index 0; one past the end stops at length − 2.
  EXPECT_NEAR(audio.GetWaveformLevel(-100.0, 0.0), 0.0, 1e-12);
  EXPECT_EQ(audio.GetWaveformLevel(1000.0, 2000.0), 0.0);
  // Neither NaN nor infinity can be turned into an index, so the result only has to stay within 0
  // to 1.
  const double unbounded =
      audio.GetWaveformLevel(std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity());
  EXPECT_GE(unbounded, 0.0);
  EXPECT_LE(unbounded, 1.0);

  // An empty path drops the waveform of the file loaded before.
  UseAudioFile(String());
  audio.LoadDocumentAudio();
  EXPECT_EQ(audio.GetWaveform(), nullptr);
  EXPECT_FALSE(audio.IsLoaded());
  EXPECT_EQ(audio.GetWaveformLevel(0.0, 30.0), 0.0);
}

TEST_F(AudioSystemTest, SilenceAndOddOrTinyWindowsDecodeWithinTheBuffer) {
  struct Case {
    const char* name;
    std::int32_t rate, channels, bits;
    std::vector<std::int32_t> samples;
    // The value expected at index 5, with a tolerance of 1; index 0 is 0 in each case.
    std::int32_t expected;
  };
  const std::vector<Case> cases = {
      {"silence8.wav", 22050, 1, 8, std::vector<std::int32_t>(22050, 128), 0},
      {"silence16.wav", 44100, 2, 16, std::vector<std::int32_t>(88200, 0), 0},
      // 48 kHz 16-bit stereo: a window of 435 bytes, odd, so samples straddle windows.
      {"odd.wav", 48000, 2, 16, SquareWave(48000, 2, 32767, 96), 127},
      // 100 bytes a second: the window would be 0 bytes.
      {"tiny.wav", 100, 1, 8, std::vector<std::int32_t>(150, 0), 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UseAudioFile(Write(c.name, c.rate, c.channels, c.bits, c.samples));
    audio.LoadDocumentAudio();
    ASSERT_NE(audio.GetWaveform(), nullptr);
    EXPECT_EQ(audio.GetWaveform()[0], 0);
    EXPECT_NEAR(audio.GetWaveform()[5], c.expected, 1);
  }
}

TEST_F(AudioSystemTest, BufferCallbackKeepsSamplesCutByTheBufferEdge) {
  // 48000 frames of 4 bytes make 192000 bytes a second, and 192000 / 441 gives the odd window of
  // 435 bytes.
  WAVEFORMATEX format{WAVE_FORMAT_PCM, 2, 48000, 192000, 4, 16, 0};
  std::vector<std::uint8_t> whole(64), split(64);
  std::vector<BYTE> bytes(435 * 8);
  for (std::size_t i = 0; i < bytes.size(); i += 2) {
    bytes[i] = 0x00;
    bytes[i + 1] = 0x40;  // 16384: each sample adds 128
  }
  AudioFrameCallback one(&format, whole.data(), 64);
  EXPECT_EQ(one.BufferCB(0.0, bytes.data(), static_cast<LONG>(bytes.size())), 0);
  AudioFrameCallback two(&format, split.data(), 64);
  // Odd cuts: the second piece starts with the high byte of a sample.
  for (std::size_t start = 0, piece = 1001; start < bytes.size(); start += piece) {
    // The 3480 bytes arrive as three pieces of 1001 and a last one of 477.
    const std::size_t length = std::min(piece, bytes.size() - start);
    EXPECT_EQ(two.BufferCB(0.0, bytes.data() + start, static_cast<LONG>(length)), 0);
  }
  EXPECT_EQ(one.GetValuesWritten(), two.GetValuesWritten());
  EXPECT_EQ(whole, split);
  // The first window counts 218 samples, those whose low byte lies in bytes 0 to 434: 218 * 128 /
  // 435 = 64.
  EXPECT_EQ(whole[1], 64);

  void* object = nullptr;
  EXPECT_EQ(one.QueryInterface(IID_ISampleGrabberCB, &object), S_OK);
  EXPECT_EQ(object, static_cast<ISampleGrabberCB*>(&one));
  // A refused interface must also clear the pointer, which still holds the result of the
  // successful query above.
  EXPECT_EQ(one.QueryInterface(IID_IBasicAudio, &object), E_NOINTERFACE);
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(one.QueryInterface(IID_IUnknown, nullptr), E_POINTER);
  EXPECT_EQ(one.AddRef(), 2u);
  EXPECT_EQ(one.Release(), 1u);
  EXPECT_EQ(one.SampleCB(0.0, nullptr), 0);
}

// Every value is the mean of trunc(|s| / 128) over its window, the extremes included, for
// the lengths and offsets at which a window's samples start and end inside a buffer.
TEST_F(AudioSystemTest, WaveformValuesAreTheMeanScaledMagnitudeOfTheirWindow) {
  const std::vector<std::int16_t> extremes = {-32768, -32767, -129, -128, -127, -1, 0, 1, 127, 128, 255, 256, 32767};
  struct Case {
    DWORD rate;
    LONG piece;
  };
  for (const Case c : {Case{44100, 16384}, Case{48000, 1001}, Case{22050, 7}, Case{8000, 100000}}) {
    SCOPED_TRACE(c.rate);
    const WORD channels = 2;
    WAVEFORMATEX format{WAVE_FORMAT_PCM, channels, c.rate, c.rate * 4, 4, 16, 0};
    // One and a half seconds plus three samples, an odd count, so the data ends in the middle of a
    // stereo frame. At 44100 that is 132303 samples.
    const std::size_t samples = static_cast<std::size_t>(c.rate) * channels * 3 / 2 + 3;
    std::vector<std::int16_t> wave(samples);
    std::uint32_t state = 12345;
    for (std::size_t i = 0; i < samples; ++i) {
      // A fixed seed makes the same wave on each run, and every fifth sample is taken from the
      // extremes.
      state = state * 1664525u + 1013904223u;
      wave[i] = i % 5 == 0 ? extremes[(state >> 8) % extremes.size()] : static_cast<std::int16_t>(state >> 16);
    }
    const std::int64_t window = format.nAvgBytesPerSec / AudioSystem::kValuesPerSecond;
    std::vector<std::uint8_t> expected(1000), decoded(1000);
    std::uint64_t sum = 0;
    std::int64_t value = 1;
    for (std::size_t i = 0; i < samples; ++i) {
      // With a window of 435 bytes, sample 217 starts at byte 434 and counts in the first window
      // although its high byte is byte 435.
      const auto byte = static_cast<std::int64_t>(2 * i);
      // A sample whose low byte falls in a window counts there.
      if (byte >= value * window) {
        // The first window is stored at index 1, and index 0 stays 0. A sample of -32768 adds 256,
        // so the mean is capped before it is narrowed to a byte.
        expected[static_cast<std::size_t>(value++)] = static_cast<std::uint8_t>(std::min<std::uint64_t>(sum / window, 255));
        sum = 0;
      }
      sum += static_cast<std::uint32_t>(std::abs(static_cast<std::int32_t>(wave[i]))) / 128;
    }
    AudioFrameCallback callback(&format, decoded.data(), 1000);
    auto* bytes = reinterpret_cast<BYTE*>(wave.data());
    const LONG length = static_cast<LONG>(samples * 2);
    for (LONG start = 0; start < length; start += c.piece) {
      EXPECT_EQ(callback.BufferCB(0.0, bytes + start, std::min(c.piece, length - start)), 0);
    }
    // After the loop value is the next free index, which equals the number of values written with
    // index 0 included. The unfinished last window is never stored.
    ASSERT_EQ(callback.GetValuesWritten(), static_cast<std::uint64_t>(value));
    EXPECT_EQ(decoded, expected);
  }
}

TEST_F(AudioSystemTest, VolumeBalanceAndSeekingFollowTheDocument) {
  UseAudioFile(Write("long.wav", 44100, 2, 16, SquareWave(44100 * 3, 2, 1000, 100)));
  audio.LoadDocumentAudio();
  ASSERT_TRUE(audio.IsLoaded());
  struct Case {
    double volume, balance;
    LONG expectedVolume, expectedBalance;
  };
  // Volume 80 becomes (80 - 100) * 100 = -2000 and balance 50.5 becomes 5050.
  for (const Case& c : {Case{100, 0, 0, 0}, Case{80, 50.5, -2000, 5050}, Case{0, -100, -10000, -10000}}) {
    scene->GetAttributes()->SetFloat64(DocumentScene::kAudioVolumeId, c.volume);
    scene->GetAttributes()->SetFloat64(DocumentScene::kAudioBalanceId, c.balance);
    audio.ApplyVolumeAndBalance();
    // Both start at 1, which no case expects, so a getter that wrote nothing would be noticed.
    LONG volume = 1, balance = 1;
    audio.GetBasicAudio()->get_Volume(&volume);
    audio.GetBasicAudio()->get_Balance(&balance);
    EXPECT_EQ(volume, c.expectedVolume);
    EXPECT_EQ(balance, c.expectedBalance);
  }
  scene->GetAttributes()->SetInt32(DocumentScene::kCurrentFrameId, 45);
  audio.SeekToCurrentFrame();
  LONGLONG position = 0;
  audio.GetMediaSeeking()->GetCurrentPosition(&position);
  // Positions count units of 100 ns: frame 45 at 30 frames a second is 1.5 s, or 15000000.
  EXPECT_EQ(position, 15000000);
  // A file may store 0 frames per second; the rate counts as 1.
  scene->GetAttributes()->SetInt32(DocumentScene::kFramesPerSecondId, 0);
  scene->GetAttributes()->SetInt32(DocumentScene::kCurrentFrameId, 2);
  audio.SeekToCurrentFrame();
  audio.GetMediaSeeking()->GetCurrentPosition(&position);
  // Frame 2 at a rate of 1 is 2 s.
  EXPECT_EQ(position, 20000000);
  audio.StartPlayback();
  audio.StopPlayback();
}

TEST_F(AudioSystemTest, UnreadableFilesLeaveNoWaveformAndNothingLoaded) {
  const std::string path = (folder / "broken.wav").string();
  std::FILE* file = std::fopen(path.c_str(), "wb");
  std::fputs("RIFF not really", file);
  std::fclose(file);
  for (const String& name : {String(std::u16string(path.begin(), path.end()).c_str()), String(u"/no/such/file.wav")}) {
    UseAudioFile(name);
    audio.LoadDocumentAudio();
    EXPECT_EQ(audio.GetWaveform(), nullptr);
    EXPECT_FALSE(audio.IsLoaded());
    // A failed load leaves the system itself ready, so another file can still be loaded.
    EXPECT_TRUE(audio.IsReady());
    EXPECT_FALSE(audio.IsAudioAvailable());
  }
}

}  // namespace
}  // namespace QEL::test
