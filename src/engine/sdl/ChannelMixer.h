#pragma once
// The sound device's channels: each plays 16-bit samples already in the
// device's format, once or looped, at its own volume, and SDL adds them into
// the device's stream. Not thread-safe: the device holds SDL's audio lock
// around every call, the audio thread's MixInto included.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace Engine {

class ChannelMixer {
 public:
  static constexpr int kChannels = 32;

  // Starts `samples` from sample `start` on the first free channel and gives
  // its number, or -1 when every channel is busy. The samples must outlive
  // the channel's playing.
  int Start(std::span<const int16_t> samples, size_t start, float volume, bool loop);
  void Halt(int channel);
  void HaltAll();
  void SetVolume(int channel, float volume);
  bool Playing(int channel) const;
  int PlayingCount() const;
  // True while a channel plays from inside `samples`.
  bool Uses(std::span<const int16_t> samples) const;
  // Adds every playing channel into `out` (which holds silence or other
  // sound), advancing each; a channel that reaches its end stops, or starts
  // over when looped.
  void MixInto(std::span<int16_t> out);

 private:
  struct Channel {
    std::span<const int16_t> samples;
    size_t position = 0;
    int volume = 0;  // SDL's scale, 0 to SDL_MIX_MAXVOLUME
    bool loop = false;
    bool playing = false;
  };
  std::array<Channel, kChannels> channels_{};
};

}  // namespace Engine
