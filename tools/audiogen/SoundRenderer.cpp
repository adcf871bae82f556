/*
 * Turns the description of a sound into one finished mono buffer. RenderSound sizes a Mixdown,
 * LaySequence and LayScatter add rendered notes to it, and the echo, fade-out, drive and final
 * level then work on that same buffer. The order matters: the tail past a one-shot's length is
 * measured before it is cut off, and the level is set last because the drive changes the peak.
 * Seeds come from the description and from positions in it, so a repeated run asks for the same
 * notes.
 */
#include "SoundRenderer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "JsonFields.h"
#include "NoteSynth.h"
#include "Random.h"

namespace audiogen {
namespace {

// For a loop the length is the fixed size of a ring; for a one-shot it is a starting size that
// grows, so that tails past the end survive long enough to be measured.
class Mixdown {
 public:
  Mixdown(size_t length, bool wraps) : samples(length, 0.0), wraps(wraps) {}

  void Add(const std::vector<double>& note, size_t start) {
    if (wraps) {
      const size_t length = samples.size();
      // In a loop of 100 samples, a note of 30 starting at 90 fills 90 to 99 and then 0 to 19. A
      // note longer than the loop laps it and adds to itself.
      for (size_t i = 0; i < note.size(); ++i) samples[(start + i) % length] += note[i];
      return;
    }
    if (start + note.size() > samples.size()) samples.resize(start + note.size(), 0.0);
    for (size_t i = 0; i < note.size(); ++i) samples[start + i] += note[i];
  }

  std::vector<double> samples;

 private:
  bool wraps;
};

// 60 * rate / tempo is exact for the usual tempos, so a note lands on the same
// sample whichever repeat of its pattern it belongs to.
size_t SampleAt(double beat, const Sound& sound, int sampleRate) {
  // At 120 beats a minute and 48000 Hz a beat is 24000 samples, so beat 1.5 lands on sample 36000.
  const double samplesPerBeat = 60.0 * sampleRate / sound.tempo;
  return static_cast<size_t>(std::llround(beat * samplesPerBeat));
}

void LaySequence(const Sequence& sequence, uint64_t seed, const Sound& sound, const Description& description,
                 Mixdown& mix) {
  const Voice& voice = description.voices.at(sequence.voice);
  // A loop ignores the repeat count and fills itself: 16 loop beats over a 4-beat sequence give 4
  // rounds. Rounding stops a quotient of 3.9999 from losing a round.
  const int times =
      sound.loop ? static_cast<int>(std::llround(sound.LoopBeats() / sequence.lengthBeats)) : sequence.repeat;
  for (int time = 0; time < times; ++time) {
    for (size_t n = 0; n < sequence.notes.size(); ++n) {
      const Note& note = sequence.notes[n];
      const double beat = sequence.at + time * sequence.lengthBeats + note.startBeat;
      for (size_t p = 0; p < note.pitches.size(); ++p) {
        NoteRequest request;
        request.frequency = note.pitches[p];
        request.writtenSeconds = note.beats * sound.SecondsPerBeat();
        request.gain = sequence.gain * note.gain;
        request.stretch = sequence.stretch;
        // Repeat and note share one number, distinct while a sequence has at most 65536 notes:
        // repeat 2, note 3 gives 131075. The pitch index is mixed in separately, so the tones of a
        // chord get their own seeds.
        request.seed = MixSeed(MixSeed(seed, static_cast<uint64_t>(time) * 65536 + n), p);
        mix.Add(RenderNote(voice, request, description.sampleRate), SampleAt(beat, sound, description.sampleRate));
      }
    }
  }
}

void LayScatter(const Scatter& scatter, const Sound& sound, const Description& description, Mixdown& mix) {
  const Voice& voice = description.voices.at(scatter.voice);
  // One generator feeds all the draws in a fixed order: place, pitch, gain, stretch, seed. Adding
  // or moving a draw changes the grains that follow.
  Random random(scatter.seed);
  for (int i = 0; i < scatter.count; ++i) {
    // A bias above 1 crowds grains towards the start: a draw of 0.5 with bias 2 gives place 0.25.
    const double place = std::pow(random.Unit(), scatter.bias);
    const double beat = scatter.from + (scatter.to - scatter.from) * place;
    NoteRequest request;
    // Interpolates by ratio, so equal draws are equal musical intervals: halfway between 200 and
    // 800 Hz is 400, not 500.
    request.frequency = scatter.pitchLow * std::pow(scatter.pitchHigh / scatter.pitchLow, random.Unit());
    const double gain = scatter.gainLow + (scatter.gainHigh - scatter.gainLow) * random.Unit();
    request.gain = gain * (1.0 + (scatter.fadeTo - 1.0) * place);
    request.stretch = scatter.stretchLow + (scatter.stretchHigh - scatter.stretchLow) * random.Unit();
    request.writtenSeconds = scatter.beats * sound.SecondsPerBeat();
    request.seed = random.Next();
    mix.Add(RenderNote(voice, request, description.sampleRate), SampleAt(beat, sound, description.sampleRate));
  }
}

// A feedback delay. On a loop it runs round the buffer until the repeats
// coming in from the end have settled, so the echo itself loops too.
void ApplyEcho(const Echo& echo, bool loop, int sampleRate, std::vector<double>& samples) {
  if (echo.delay <= 0.0 || echo.mix <= 0.0 || samples.empty()) return;
  const size_t length = samples.size();
  const size_t delay = std::max<size_t>(1, static_cast<size_t>(std::llround(echo.delay * sampleRate)));
  std::vector<double> repeats(length, 0.0);
  int passes = 1;
  if (loop) {
    const double generationsPerPass = static_cast<double>(length) / delay;
    // Counts the repeats needed to decay to 1e-7, which requires feedback below 1. Feedback 0.5
    // needs about 23.3; with 4 delays to the loop that is 6 passes, plus 2.
    const double generationsNeeded = echo.feedback > 0.0 ? std::log(1e-7) / std::log(echo.feedback) : 1.0;
    passes = 2 + static_cast<int>(std::ceil(generationsNeeded / generationsPerPass));
  }
  for (int pass = 0; pass < passes; ++pass) {
    for (size_t n = 0; n < length; ++n) {
      if (!loop && n < delay) continue;
      // The remainder keeps the unsigned subtraction from going below zero when the delay exceeds
      // the loop: length 100, delay 250 and n 10 read from 60.
      const size_t from = (n + length - delay % length) % length;
      repeats[n] = samples[from] + echo.feedback * repeats[from];
    }
  }
  for (size_t n = 0; n < length; ++n) samples[n] += echo.mix * repeats[n];
}

double Peak(const std::vector<double>& samples, size_t begin, size_t end) {
  double peak = 0.0;
  for (size_t i = begin; i < end; ++i) peak = std::max(peak, std::abs(samples[i]));
  return peak;
}

void Scale(std::vector<double>& samples, double factor) {
  for (double& sample : samples) sample *= factor;
}

}  // namespace

RenderedSound RenderSound(const Sound& sound, const Description& description) {
  const int sampleRate = description.sampleRate;
  const size_t length = sound.loop ? SampleAt(sound.LoopBeats(), sound, sampleRate)
                                   : static_cast<size_t>(std::llround(sound.length * sampleRate));
  Mixdown mix(length, sound.loop);
  for (size_t i = 0; i < sound.sequences.size(); ++i) {
    LaySequence(sound.sequences[i], MixSeed(sound.seed, i), sound, description, mix);
  }
  for (const Scatter& scatter : sound.scatters) LayScatter(scatter, sound, description, mix);
  std::vector<double>& samples = mix.samples;
  ApplyEcho(sound.echo, sound.loop, sampleRate, samples);

  RenderedSound rendered;
  const double fullPeak = Peak(samples, 0, samples.size());
  if (fullPeak <= 1e-9) throw DescriptionError("sound '" + sound.name + "' renders as silence");
  if (!sound.loop) {
    // The range is empty when no note ran past the length, and Peak then returns 0.
    rendered.cutTail = Peak(samples, length, samples.size()) / fullPeak;
    samples.resize(length);
    const size_t fade = std::min(length, static_cast<size_t>(std::llround(sound.fadeOut * sampleRate)));
    for (size_t i = 0; i < fade; ++i) {
      const double remaining = static_cast<double>(i) / fade;  // 0 at the very last sample
      samples[length - 1 - i] *= 0.5 - 0.5 * std::cos(std::numbers::pi * remaining);
    }
  }
  if (sound.drive > 0.0) {
    // Bringing the peak to 1 first makes the drive act alike on quiet and loud mixes; norm then
    // maps that peak back to 1.
    Scale(samples, 1.0 / Peak(samples, 0, samples.size()));
    const double norm = 1.0 / std::tanh(sound.drive);
    for (double& sample : samples) sample = std::tanh(sound.drive * sample) * norm;
  }
  const double peak = Peak(samples, 0, samples.size());
  // Catches a one-shot whose sound lies wholly past its length, which passes the first silence
  // test.
  if (peak <= 1e-9) throw DescriptionError("sound '" + sound.name + "' is silent within its length");
  Scale(samples, sound.peak / peak);
  rendered.samples = std::move(samples);
  return rendered;
}

}  // namespace audiogen
