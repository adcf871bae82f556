/*
 * Writes a clip as a 44-byte header and its 16-bit samples, low byte first whatever the host's
 * byte order. Channels, rate and whole frames are settled first, because the header's size and
 * rate fields are computed from them.
 */
#include "engine/sdl/WavFile.h"

#include <algorithm>
#include <cstring>

namespace Engine {
namespace {

void Put16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v & 0xFF));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void PutTag(std::vector<uint8_t>& out, const char* tag) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(tag[i]));
}

}  // namespace

std::vector<uint8_t> BuildWav(const ClipData& clip) {
  const uint16_t channels = static_cast<uint16_t>(std::clamp(clip.channels, 1, 2));
  const uint32_t rate = static_cast<uint32_t>(std::clamp(clip.sampleRate, 1000, 192000));
  // A trailing half frame of a stereo clip is dropped rather than misaligning the data.
  const std::span<const int16_t> samples = clip.Samples();
  const size_t frames = samples.size() / channels;
  const uint32_t dataBytes = static_cast<uint32_t>(frames * channels * sizeof(int16_t));

  std::vector<uint8_t> wav;
  wav.reserve(44 + dataBytes);
  PutTag(wav, "RIFF");
  // This size leaves out the RIFF tag and the field itself, 8 of the 44 header bytes: 100 stereo
  // frames make 400 data bytes and 436 here.
  Put32(wav, 36 + dataBytes);
  PutTag(wav, "WAVE");
  PutTag(wav, "fmt ");
  Put32(wav, 16);
  Put16(wav, 1);  // PCM
  Put16(wav, channels);
  Put32(wav, rate);
  // Bytes per second: 44100 Hz stereo gives 44100 * 2 * 2 = 176400.
  Put32(wav, rate * channels * 2);
  Put16(wav, static_cast<uint16_t>(channels * 2));
  Put16(wav, 16);
  PutTag(wav, "data");
  Put32(wav, dataBytes);
  for (size_t i = 0; i < frames * channels; ++i) Put16(wav, static_cast<uint16_t>(samples[i]));
  return wav;
}

}  // namespace Engine
