/*
 * Renders a single note into a buffer of samples. RenderNote sizes the buffer from Envelope60,
 * then for each sample takes noise or sums the oscillators at the pitch PitchFactor gives, runs
 * the result through FilterChain and scales it by the envelope. Oscillator phases and filter
 * stages carry state from one sample to the next, so samples must be computed in order, and both
 * are built afresh for each note.
 */
#include "NoteSynth.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "Biquad.h"
#include "Random.h"

namespace audiogen {
namespace {

// ln(1000): an exponential that falls 60 dB over one time constant's worth of this.
constexpr double kSixtyDb = 6.907755278982137;
// Even a "hard" attack or note end ramps this long, which keeps them click-free.
constexpr double kMinimumRamp = 0.001;
// An exponential tail is still at a thousandth of its level after 60 dB, so the last 3 ms are also
// scaled linearly down to 0.
constexpr double kEndTaper = 0.003;

class Envelope60 {
 public:
  // Stretch scales decay and release but leaves the attack as written.
  Envelope60(const Envelope& shape, double held, double stretch)
      : attack(std::max(shape.attack, kMinimumRamp)),
        decay(shape.decay * stretch),
        sustain(shape.sustain),
        release(shape.release * stretch),
        held(held) {
    end = held + release;
    // With no sustain the sound has died away once the decay is over, so a long hold is cut short:
    // attack 0.005, decay 0.3, held 2 and release 0.1 end at 0.305 instead of 2.1.
    if (sustain <= 0.0) end = std::min(end, attack + decay);
    end = std::max(end, attack + kEndTaper);
  }

  double End() const { return end; }

  double Level(double t) const {
    // The release starts from whatever level the held part reached, so a note let go during its
    // attack does not jump: attack 0.1 and held 0.05 release from 0.5.
    double level = t < held ? Held(t) : Held(held) * std::exp(-(t - held) * kSixtyDb / release);
    // The max keeps the level at 0 for a sample that falls past the end.
    if (t > end - kEndTaper) level *= std::max(0.0, (end - t) / kEndTaper);
    return level;
  }

 private:
  double Held(double t) const {
    if (t < attack) return t / attack;
    // The distance to sustain shrinks to a thousandth over decay seconds: with sustain 0.5 the
    // level is then 0.5005.
    return sustain + (1.0 - sustain) * std::exp(-(t - attack) * kSixtyDb / decay);
  }

  double attack, decay, sustain, release, held, end = 0.0;
};

// Smooths a jump at phase 0 over one sample step on either side and is 0 elsewhere. It goes from 0
// up to 1 just before the wrap, then from -1 back to 0, so a saw passes through 0 where it would
// leap from 1 to -1.
double PolyBlep(double phase, double step) {
  if (phase < step) {
    const double t = phase / step;
    return t + t - t * t - 1.0;
  }
  if (phase > 1.0 - step) {
    const double t = (phase - 1.0) / step;
    return t * t + t + t + 1.0;
  }
  return 0.0;
}

// One period of the wave at `phase` in [0, 1), band-limited where it matters.
double WaveAt(Wave wave, double phase, double step, double duty) {
  switch (wave) {
    case Wave::Sine: return std::sin(2.0 * std::numbers::pi * phase);
    case Wave::Triangle: {
      // The quarter-cycle shift makes the triangle start at 0 and rise to 1 at phase 0.25, like
      // the sine.
      const double shifted = std::fmod(phase + 0.25, 1.0);
      return 1.0 - 4.0 * std::abs(shifted - 0.5);
    }
    case Wave::Square: {
      double value = phase < duty ? 1.0 : -1.0;
      // The square jumps up at phase 0 and down at duty. The second term shifts the phase so that
      // duty lands on 0, where PolyBlep expects the jump.
      value += PolyBlep(phase, step) - PolyBlep(std::fmod(phase + 1.0 - duty, 1.0), step);
      // At duty 0.25 the levels become 1.5 for a quarter of the cycle and -0.5 for the rest, which
      // averages 0.
      return value - (2.0 * duty - 1.0);  // no DC for narrow pulses
    }
    case Wave::Saw: return 2.0 * phase - 1.0 - PolyBlep(phase, step);
    case Wave::Noise: return 0.0;
  }
  return 0.0;
}

struct Oscillator {
  double ratio = 1.0;
  double gain = 1.0;
  double decay = 0.0;
  double phase = 0.0;
};

// Gains are divided by their sum, so partials of 1 and 0.5 become 2/3 and 1/3 and adding partials
// does not raise the peak. If the gains sum to 0 the voice is silent rather than dividing by 0.
std::vector<Oscillator> BuildOscillators(const Voice& voice) {
  std::vector<Partial> partials = voice.partials;
  if (partials.empty()) partials.push_back(Partial{});
  std::vector<Oscillator> oscillators;
  double total = 0.0;
  for (const Partial& partial : partials) total += partial.gain;
  const double norm = total > 0.0 ? 1.0 / total : 0.0;
  for (const Partial& partial : partials) {
    if (voice.detune <= 0.0) {
      oscillators.push_back({partial.ratio, partial.gain * norm, partial.decay, 0.0});
      continue;
    }
    // Dividing by 2400 instead of 1200 gives each of the pair half the detune: 10 cents puts one 5
    // above and the other 5 below.
    const double spread = std::pow(2.0, voice.detune / 2400.0);
    // The second of the pair starts a little later in its cycle so the two never cancel.
    oscillators.push_back({partial.ratio * spread, partial.gain * norm * 0.5, partial.decay, 0.0});
    oscillators.push_back({partial.ratio / spread, partial.gain * norm * 0.5, partial.decay, 0.25});
  }
  return oscillators;
}

double PitchFactor(const Voice& voice, double t) {
  double factor = 1.0;
  const Sweep& sweep = voice.sweep;
  if (sweep.time > 0.0) {
    const double progress = std::min(t / sweep.time, 1.0);
    // Equal times give equal ratios: from 2 to 0.5 passes through 1 halfway. Progress stops at 1,
    // so the pitch then stays at sweep.to.
    factor *= sweep.from * std::pow(sweep.to / sweep.from, progress);
  }
  const Vibrato& vibrato = voice.vibrato;
  if (vibrato.depth > 0.0) {
    const double fadeIn = vibrato.delay > 0.0 ? std::min(t / vibrato.delay, 1.0) : 1.0;
    const double cents = vibrato.depth * fadeIn * std::sin(2.0 * std::numbers::pi * vibrato.rate * t);
    factor *= std::pow(2.0, cents / 1200.0);
  }
  return factor;
}

// Runs the filters in series, one Biquad each. It keeps a reference to the voice's filter list,
// which must outlive it.
class FilterChain {
 public:
  FilterChain(const std::vector<Filter>& filters, double frequency, double duration, int sampleRate)
      : filters(filters), frequency(frequency), duration(duration), sampleRate(sampleRate), stages(filters.size()) {
    Update(0.0);
  }

  double Process(double input, size_t index, double t) {
    // Coefficients are refreshed every 16 samples, about 0.7 ms at 22050 Hz, which spares the
    // power and Configure calls on the samples between.
    if (index % 16 == 0) Update(t);
    for (Biquad& stage : stages) input = stage.Process(input);
    return input;
  }

 private:
  void Update(double t) {
    for (size_t i = 0; i < filters.size(); ++i) {
      const Filter& filter = filters[i];
      const double scale = filter.keyTrack ? frequency : 1.0;
      double cutoff = filter.cutoff * scale;
      if (filter.cutoffEnd) {
        // The fallback duration is the envelope's end, so a sweepTime of 0 glides over the
        // sounding note, release included. The glide is geometric: 400 to 1600 Hz is at 800
        // halfway.
        const double span = filter.sweepTime > 0.0 ? filter.sweepTime : duration;
        const double progress = std::min(t / span, 1.0);
        cutoff *= std::pow(*filter.cutoffEnd / filter.cutoff, progress);
      }
      stages[i].Configure(filter.type, cutoff, filter.q, sampleRate);
    }
  }

  const std::vector<Filter>& filters;
  double frequency, duration;
  int sampleRate;
  std::vector<Biquad> stages;
};

}  // namespace

std::vector<double> RenderNote(const Voice& voice, const NoteRequest& request, int sampleRate) {
  const Envelope60 envelope(voice.envelope, request.writtenSeconds * voice.gate, request.stretch);
  // The extra sample puts the last one at or past the envelope's end, where the level is 0: an end
  // of 0.5 s at 22050 Hz gives 11026 samples, the last at exactly 0.5.
  const size_t length = static_cast<size_t>(std::ceil(envelope.End() * sampleRate)) + 1;
  std::vector<double> samples(length, 0.0);
  std::vector<Oscillator> oscillators = BuildOscillators(voice);
  FilterChain filters(voice.filters, request.frequency, envelope.End(), sampleRate);
  Random noise(request.seed);
  const double gain = voice.gain * request.gain;
  const double nyquistStep = 0.5;
  for (size_t i = 0; i < length; ++i) {
    const double t = static_cast<double>(i) / sampleRate;
    double value = 0.0;
    // Noise ignores pitch, sweep and partials; the requested frequency still matters to
    // key-tracked filters.
    if (voice.wave == Wave::Noise) {
      value = noise.Signed();
    } else {
      const double frequency = request.frequency * PitchFactor(voice, t);
      for (Oscillator& oscillator : oscillators) {
        const double step = frequency * oscillator.ratio / sampleRate;
        // A partial at or above half the sample rate would alias, so it is left out. Its phase
        // still advances below, ready for when a sweep brings it back into range.
        if (step < nyquistStep) {
          double partial = WaveAt(voice.wave, oscillator.phase, step, voice.duty) * oscillator.gain;
          if (oscillator.decay > 0.0) partial *= std::exp(-t * kSixtyDb / oscillator.decay);
          value += partial;
        }
        // Adding up steps, rather than deriving the phase from t, keeps the wave continuous while
        // the pitch moves.
        oscillator.phase = std::fmod(oscillator.phase + step, 1.0);
      }
    }
    // The envelope comes after the filters so that its fade to 0 also silences their ringing.
    samples[i] = filters.Process(value, i, t) * envelope.Level(t) * gain;
  }
  return samples;
}

}  // namespace audiogen
