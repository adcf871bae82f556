/*
 * Converts samples to 16-bit integers, packs them behind a 44-byte header and puts the result on
 * disk. WriteWav gets its bytes from EncodeWav, so a caller can compare a file with a fresh
 * encoding. Numbers are split by shifts, which makes the output little-endian on any host.
 */
#include "WavFile.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace audiogen {
namespace {

void PutU16(std::string& out, uint32_t value) {
  out.push_back(static_cast<char>(value & 0xFF));
  out.push_back(static_cast<char>((value >> 8) & 0xFF));
}

void PutU32(std::string& out, uint32_t value) {
  PutU16(out, value & 0xFFFF);
  PutU16(out, value >> 16);
}

}  // namespace

std::vector<int16_t> ToPcm16(const std::vector<double>& samples) {
  std::vector<int16_t> pcm(samples.size());
  for (size_t i = 0; i < samples.size(); ++i) {
    // Clamping first keeps the cast within range: 1.5 becomes 32767, and -1.0 becomes -32767, so
    // -32768 is not produced.
    const double scaled = std::clamp(samples[i], -1.0, 1.0) * 32767.0;
    pcm[i] = static_cast<int16_t>(std::lround(scaled));
  }
  return pcm;
}

std::string EncodeWav(const std::vector<int16_t>& samples, int sampleRate) {
  const uint32_t channels = 1;
  const uint32_t bytesPerFrame = 2 * channels;
  const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
  std::string bytes;
  bytes.reserve(44 + dataBytes);
  bytes += "RIFF";
  // The RIFF size leaves out its own first 8 bytes: 1000 samples make 2000 data bytes and a value
  // of 2036.
  PutU32(bytes, 36 + dataBytes);
  bytes += "WAVEfmt ";
  PutU32(bytes, 16);
  PutU16(bytes, 1);  // PCM
  PutU16(bytes, channels);
  PutU32(bytes, static_cast<uint32_t>(sampleRate));
  PutU32(bytes, static_cast<uint32_t>(sampleRate) * bytesPerFrame);
  PutU16(bytes, bytesPerFrame);
  PutU16(bytes, 16);
  bytes += "data";
  PutU32(bytes, dataBytes);
  // The unsigned cast keeps the two's complement bits, so -2 is stored as FE FF.
  for (const int16_t sample : samples) PutU16(bytes, static_cast<uint16_t>(sample));
  return bytes;
}

void WriteWav(const std::string& path, const std::vector<int16_t>& samples, int sampleRate) {
  const std::string bytes = EncodeWav(samples, sampleRate);
  const std::string temporary = path + ".tmp";
  {
    std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
    if (!file) throw std::runtime_error(temporary + ": cannot be created");
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!file) throw std::runtime_error(temporary + ": write failed");
  }
  std::error_code error;
  // The stream was closed at the end of the block above, so its buffer has been flushed before the
  // file takes its final name.
  std::filesystem::rename(temporary, path, error);
  if (error) throw std::runtime_error(path + ": cannot be replaced: " + error.message());
}

}  // namespace audiogen
