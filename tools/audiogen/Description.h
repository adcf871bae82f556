#pragma once
// The readable description of every sound, as loaded from sounds.json.
// Times inside a sound are in beats of its tempo (tempo 60 makes beats seconds).
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace audiogen {

enum class Wave { Sine, Triangle, Square, Saw, Noise };
enum class FilterType { Lowpass, Highpass, Bandpass };

struct Filter {
  FilterType type = FilterType::Lowpass;
  double cutoff = 1000.0;           // Hz, or a multiple of the note's pitch with keyTrack
  std::optional<double> cutoffEnd;  // glides to this over sweepTime
  double sweepTime = 0.0;           // seconds; 0 glides over the whole note
  double q = 0.7071;
  bool keyTrack = false;
};

// attack is a linear rise; decay and release are the seconds taken to fall 60 dB.
struct Envelope {
  double attack = 0.005;
  double decay = 0.3;
  double sustain = 1.0;
  double release = 0.1;
};

// Pitch multiplier gliding exponentially from `from` to `to` over `time` seconds.
struct Sweep {
  double from = 1.0;
  double to = 1.0;
  double time = 0.0;
};

struct Vibrato {
  double rate = 0.0;   // Hz
  double depth = 0.0;  // cents
  double delay = 0.0;  // seconds to fade in
};

struct Partial {
  double ratio = 1.0;
  double gain = 1.0;
  double decay = 0.0;  // seconds to fall 60 dB on top of the envelope; 0 keeps it
};

struct Voice {
  std::string name;
  Wave wave = Wave::Sine;
  double duty = 0.5;
  double detune = 0.0;   // cents between a pair of oscillators; 0 plays one
  double pitch = 440.0;  // what an unpitched "x" hit plays
  double gain = 1.0;
  double gate = 1.0;  // share of a note's written length that is held
  Envelope envelope;
  Sweep sweep;
  Vibrato vibrato;
  std::vector<Partial> partials;  // empty: the plain wave
  std::vector<Filter> filters;
};

// One written note; a chord holds several pitches (Hz).
struct Note {
  std::vector<double> pitches;
  double startBeat = 0.0;
  double beats = 1.0;
  double gain = 1.0;
};

struct Sequence {
  std::string voice;
  double at = 0.0;
  double gain = 1.0;
  double transpose = 0.0;  // semitones
  double stretch = 1.0;    // scales the voice's decay and release
  int repeat = 1;          // one-shots only; loops repeat every sequence to fill
  std::vector<Note> notes;
  double lengthBeats = 0.0;
};

// Many short grains at random (seeded) times: debris, crumbles, rattles.
struct Scatter {
  std::string voice;
  int count = 0;
  double from = 0.0;
  double to = 1.0;
  double bias = 1.0;        // >1 crowds the grains towards `from`
  double pitchLow = 440.0;  // Hz, spread evenly on a log scale
  double pitchHigh = 440.0;
  double gainLow = 1.0;
  double gainHigh = 1.0;
  double fadeTo = 1.0;      // gain multiplier reached at `to`
  double stretchLow = 1.0;  // scales the voice's decay and release per grain
  double stretchHigh = 1.0;
  double beats = 0.05;  // written length of each grain
  uint64_t seed = 1;
};

struct Echo {
  double delay = 0.0;  // seconds; 0 turns it off
  double feedback = 0.0;
  double mix = 0.0;
};

struct Sound {
  std::string name;
  std::string file;
  std::string catalogueKey;
  std::optional<int> catalogueIndex;
  double volume = 1.0;
  bool loop = false;
  double tempo = 60.0;
  int beatsPerBar = 4;
  int bars = 0;         // loops
  double length = 0.0;  // seconds; derived from bars for loops
  double peak = 0.89;
  double drive = 0.0;
  double fadeOut = 0.01;
  Echo echo;
  uint64_t seed = 1;
  std::vector<Sequence> sequences;
  std::vector<Scatter> scatters;

  double SecondsPerBeat() const { return 60.0 / tempo; }
  double LoopBeats() const { return static_cast<double>(bars) * beatsPerBar; }
};

struct Description {
  int sampleRate = 22050;
  std::string cataloguePrefix = "audio/";
  std::optional<double> budgetBytes;
  std::map<std::string, Voice> voices;
  std::vector<Sound> sounds;
};

// Throws DescriptionError with the location of the first problem found.
Description LoadDescription(const std::string& path);

}  // namespace audiogen
