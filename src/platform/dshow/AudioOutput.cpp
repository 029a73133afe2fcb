/*
 * Plays a SoundFile through an SDL audio device. SDL's device thread calls Fill to pull frames,
 * scale them and report the end, while the other methods steer it from outside. Position, end flag
 * and gains are shared with that thread, so the methods change them under the device lock. An
 * opened device starts paused and is silent until Play.
 */
#include "platform/dshow/AudioOutput.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace DShowLayer {

namespace {

float DecibelGain(LONG hundredths) {
  // Volume is in hundredths of a decibel: -600 gives 10^-0.3, about half the amplitude, and -10000
  // is treated as silence.
  if (hundredths <= -10000) return 0.0f;
  return static_cast<float>(std::pow(10.0, hundredths / 2000.0));
}

}  // namespace

std::unique_ptr<AudioOutput> AudioOutput::Open(std::unique_ptr<SoundFile> sound, std::function<void()> onEnd) {
  if (!sound || SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return nullptr;
  std::unique_ptr<AudioOutput> output(new AudioOutput);
  output->onEnd = std::move(onEnd);
  const WAVEFORMATEX& format = sound->GetFormat();
  output->sound = std::move(sound);
  SDL_AudioSpec wanted{};
  wanted.freq = static_cast<int>(format.nSamplesPerSec);
  wanted.format = AUDIO_S16SYS;
  wanted.channels = static_cast<Uint8>(format.nChannels);
  // About 25 ms of audio a period: the device thread sleeps a period at a time, also when closing.
  Uint16 samples = 16;
  while (samples < 4096 && samples * 40 < wanted.freq) samples = static_cast<Uint16>(samples * 2);
  // The first power of two lasting at least 25 ms, capped at 4096: at 44100 Hz, 1024 falls short
  // and 2048 is taken.
  wanted.samples = samples;
  wanted.callback = &AudioOutput::Fill;
  wanted.userdata = output.get();
  SDL_AudioSpec obtained{};
  output->device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
  if (output->device == 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  return output;
}

AudioOutput::~AudioOutput() {
  SDL_CloseAudioDevice(device);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void AudioOutput::Play() {
  SDL_LockAudioDevice(device);
  ended = false;
  SDL_UnlockAudioDevice(device);
  SDL_PauseAudioDevice(device, 0);
}

void AudioOutput::Pause() { SDL_PauseAudioDevice(device, 1); }

void AudioOutput::SeekToFrame(std::int64_t target) {
  SDL_LockAudioDevice(device);
  target = std::clamp<std::int64_t>(target, 0, sound->GetFrameCount());
  // The frame counter moves only if the seek worked, so it keeps matching the file.
  if (sound->Seek(target)) frame = target;
  ended = false;
  SDL_UnlockAudioDevice(device);
}

void AudioOutput::SetVolume(LONG hundredths) {
  SDL_LockAudioDevice(device);
  volume = hundredths;
  UpdateGains();
  SDL_UnlockAudioDevice(device);
}

void AudioOutput::SetBalance(LONG hundredths) {
  SDL_LockAudioDevice(device);
  balance = hundredths;
  UpdateGains();
  SDL_UnlockAudioDevice(device);
}

void AudioOutput::UpdateGains() {
  gain = DecibelGain(volume);
  // Balance only weakens the opposite side: 600 halves the left channel and leaves the right
  // alone.
  leftGain = gain * (balance > 0 ? DecibelGain(-balance) : 1.0f);
  rightGain = gain * (balance < 0 ? DecibelGain(balance) : 1.0f);
}

void AudioOutput::Fill(void* context, std::uint8_t* stream, int length) {
  AudioOutput& output = *static_cast<AudioOutput*>(context);
  const WAVEFORMATEX& format = output.sound->GetFormat();
  const std::int64_t wanted = length / format.nBlockAlign;
  const std::int64_t read = output.ended ? 0 : output.sound->Read(stream, wanted);
  output.frame += read;
  auto* samples = reinterpret_cast<std::int16_t*>(stream);
  const std::int64_t count = read * format.nChannels;
  for (std::int64_t i = 0; i < count; ++i) {
    const std::int64_t channel = i % format.nChannels;
    // Samples are interleaved; mono and channels past the second ignore balance.
    const float gain = format.nChannels == 1 ? output.gain : channel == 0 ? output.leftGain
                       : channel == 1                     ? output.rightGain
                                                          : output.gain;
    samples[i] = static_cast<std::int16_t>(std::lround(samples[i] * gain));
  }
  const std::size_t written = static_cast<std::size_t>(read) * format.nBlockAlign;
  // SDL expects the whole buffer to be filled, so the rest becomes silence.
  std::memset(stream + written, 0, static_cast<std::size_t>(length) - written);
  if (read < wanted && !output.ended) {
    // Set first so that onEnd runs once until Play or SeekToFrame clears it. It runs on the device
    // thread with the lock held, so it must not close the device.
    output.ended = true;
    if (output.onEnd) output.onEnd();
  }
}

}  // namespace DShowLayer
