#pragma once
// 16-bit PCM WAV: written through a temporary file, so a failed run never
// leaves a half-written clip behind. The game's own decoder reads them.
#include <cstdint>
#include <string>
#include <vector>

namespace audiogen {

std::vector<int16_t> ToPcm16(const std::vector<double>& samples);

// The bytes of a mono 16-bit WAV file.
std::string EncodeWav(const std::vector<int16_t>& samples, int sampleRate);

// Throws std::runtime_error when the file cannot be written.
void WriteWav(const std::string& path, const std::vector<int16_t>& samples, int sampleRate);

}  // namespace audiogen
