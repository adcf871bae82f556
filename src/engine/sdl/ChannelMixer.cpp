/*
 * Start claims an entry in a fixed array, and MixInto later adds its samples to the output. The
 * playing flag ties them together: Start sets it, and a halt or the end of an unlooped sound
 * clears it, freeing the entry. A channel number is just an index, so an old one reaches whatever
 * sound holds that entry now.
 */
#include "engine/sdl/ChannelMixer.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

namespace Engine {
namespace {
// Out-of-range volumes are clamped first; 0.3 of 128 is 38.4, which rounds to 38.
int MixVolume(float volume) {
  return static_cast<int>(std::lround(std::clamp(volume, 0.0f, 1.0f) * SDL_MIX_MAXVOLUME));
}
bool Valid(int channel) { return channel >= 0 && channel < ChannelMixer::kChannels; }
}  // namespace

int ChannelMixer::Start(std::span<const int16_t> samples, size_t start, float volume, bool loop) {
  // Keeps position below the sample count, so each pass in MixInto advances by at least one
  // sample.
  if (samples.empty() || start >= samples.size()) return -1;
  auto free = std::find_if(channels_.begin(), channels_.end(), [](const Channel& c) { return !c.playing; });
  if (free == channels_.end()) return -1;
  *free = Channel{samples, start, MixVolume(volume), loop, true};
  return static_cast<int>(free - channels_.begin());
}

void ChannelMixer::Halt(int channel) {
  if (Valid(channel)) channels_[static_cast<size_t>(channel)].playing = false;
}

void ChannelMixer::HaltAll() {
  for (Channel& c : channels_) c.playing = false;
}

void ChannelMixer::SetVolume(int channel, float volume) {
  if (Valid(channel)) channels_[static_cast<size_t>(channel)].volume = MixVolume(volume);
}

bool ChannelMixer::Playing(int channel) const {
  return Valid(channel) && channels_[static_cast<size_t>(channel)].playing;
}

int ChannelMixer::PlayingCount() const {
  return static_cast<int>(
      std::count_if(channels_.begin(), channels_.end(), [](const Channel& c) { return c.playing; }));
}

bool ChannelMixer::Uses(std::span<const int16_t> samples) const {
  const int16_t* begin = samples.data();
  const int16_t* end = begin + samples.size();
  return std::any_of(channels_.begin(), channels_.end(), [&](const Channel& c) {
    // Compares addresses, so a channel started on a later part of the same buffer also counts.
    return c.playing && c.samples.data() >= begin && c.samples.data() < end;
  });
}

void ChannelMixer::MixInto(std::span<int16_t> out) {
  for (Channel& c : channels_) {
    size_t done = 0;
    while (c.playing && done < out.size()) {
      // A looped 300-sample sound fills 1000 samples as 300, 300, 300 and 100, leaving position at
      // 100.
      const size_t n = std::min(out.size() - done, c.samples.size() - c.position);
      SDL_MixAudioFormat(reinterpret_cast<Uint8*>(out.data() + done),
                         reinterpret_cast<const Uint8*>(c.samples.data() + c.position), AUDIO_S16SYS,
                         static_cast<Uint32>(n * sizeof(int16_t)), c.volume);
      done += n;
      c.position += n;
      if (c.position < c.samples.size()) continue;
      c.position = 0;
      c.playing = c.loop;
    }
  }
}

}  // namespace Engine
