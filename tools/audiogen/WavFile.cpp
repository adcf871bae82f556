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

uint32_t GetU32(const std::string& bytes, size_t at) {
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

uint32_t GetU16(const std::string& bytes, size_t at) {
  return static_cast<unsigned char>(bytes[at]) | (static_cast<unsigned char>(bytes[at + 1]) << 8);
}

}  // namespace

std::vector<int16_t> ToPcm16(const std::vector<double>& samples) {
  std::vector<int16_t> pcm(samples.size());
  for (size_t i = 0; i < samples.size(); ++i) {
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
  std::filesystem::rename(temporary, path, error);
  if (error) throw std::runtime_error(path + ": cannot be replaced: " + error.message());
}

WavInfo ReadWavInfo(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw std::runtime_error(path + ": cannot be opened");
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0) {
    throw std::runtime_error(path + ": not a RIFF WAVE file");
  }
  if (GetU32(bytes, 4) + 8 != bytes.size()) throw std::runtime_error(path + ": RIFF size is wrong");
  WavInfo info;
  bool sawFormat = false;
  size_t at = 12;
  while (at + 8 <= bytes.size()) {
    const std::string id = bytes.substr(at, 4);
    const uint32_t size = GetU32(bytes, at + 4);
    if (at + 8 + size > bytes.size()) throw std::runtime_error(path + ": chunk '" + id + "' is cut short");
    if (id == "fmt ") {
      if (size < 16 || GetU16(bytes, at + 8) != 1) throw std::runtime_error(path + ": not PCM");
      info.channels = static_cast<int>(GetU16(bytes, at + 10));
      info.sampleRate = static_cast<int>(GetU32(bytes, at + 12));
      info.bitsPerSample = static_cast<int>(GetU16(bytes, at + 22));
      sawFormat = true;
    } else if (id == "data") {
      if (!sawFormat || info.channels == 0 || info.bitsPerSample == 0) {
        throw std::runtime_error(path + ": data comes before a usable format");
      }
      info.frames = size / (static_cast<size_t>(info.channels) * info.bitsPerSample / 8);
      return info;
    }
    at += 8 + size + (size & 1);
  }
  throw std::runtime_error(path + ": no data chunk");
}

}  // namespace audiogen
