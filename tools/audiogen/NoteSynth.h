#pragma once
// Renders one note of one voice: oscillators, envelope, pitch glide, filters.
#include <cstdint>
#include <vector>

#include "Description.h"

namespace audiogen {

struct NoteRequest {
  double frequency = 440.0;
  double writtenSeconds = 0.1;  // the note's written length; the voice's gate scales it
  double gain = 1.0;
  double stretch = 1.0;  // scales decay and release
  uint64_t seed = 1;     // for noise
};

// Starts and ends at silence, so notes can be laid anywhere without clicks.
std::vector<double> RenderNote(const Voice& voice, const NoteRequest& request, int sampleRate);

}  // namespace audiogen
