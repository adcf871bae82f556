/*
 * Turns the JSON sound description into a Description, checking types, ranges and cross-references
 * on the way. LoadDescription parses the text and hands the root to ParseDescription, which builds
 * the voices first, since sequences and scatters look them up by name, and then the sounds.
 * ParseSound settles the loop, bar and seed values before it walks the parts, because
 * ParseSequence and ParseScatter depend on them. Objects are read through JsonFields, with
 * RejectUnknown run after the reads so that a leftover key is reported. The first problem found
 * throws DescriptionError, and the file's path is put in front of it at the top.
 */
#include "Description.h"

#include <cmath>
#include <fstream>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "JsonFields.h"
#include "NoteText.h"

namespace audiogen {
namespace {

using nlohmann::json;

// FNV-1a, so an unseeded sound still gets the same noise on every machine.
uint64_t HashName(const std::string& text) {
  uint64_t hash = 1469598103934665603ull;
  // Going through unsigned char keeps bytes above 127 from being sign-extended, which would make
  // the hash depend on the platform's char.
  for (const unsigned char c : text) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  return hash;
}

// Fail does not return, so nothing follows the last comparison. A missing 'wave' falls back to
// sine, while a misspelt one is an error.
Wave ParseWave(JsonFields& fields) {
  const std::string name = fields.String("wave", "sine");
  if (name == "sine") return Wave::Sine;
  if (name == "triangle") return Wave::Triangle;
  if (name == "square") return Wave::Square;
  if (name == "saw") return Wave::Saw;
  if (name == "noise") return Wave::Noise;
  fields.Fail("'wave' must be sine, triangle, square, saw or noise, got '" + name + "'");
}

Filter ParseFilter(const json& value, const std::string& context) {
  JsonFields fields(value, context);
  Filter filter;
  const std::string type = fields.RequiredString("type");
  if (type == "lowpass") {
    filter.type = FilterType::Lowpass;
  } else if (type == "highpass") {
    filter.type = FilterType::Highpass;
  } else if (type == "bandpass") {
    filter.type = FilterType::Bandpass;
  } else {
    fields.Fail("'type' must be lowpass, highpass or bandpass, got '" + type + "'");
  }
  // keyTrack is read before the cutoffs because it changes their unit and so their limits: 0.05 to
  // 64 times the note's pitch, or 10 to 20000 Hz. Both minimums are above 0, which the cutoffEnd /
  // cutoff ratio in the synth's glide relies on.
  filter.keyTrack = fields.Bool("keyTrack", false);
  const double maxCutoff = filter.keyTrack ? 64.0 : 20000.0;
  filter.cutoff = fields.RequiredNumber("cutoff", filter.keyTrack ? 0.05 : 10.0, maxCutoff);
  // The Has test leaves cutoffEnd empty when the key is absent, which means no glide; the 0.0
  // fallback is not reached.
  if (fields.Has("cutoffEnd")) {
    filter.cutoffEnd = fields.Number("cutoffEnd", 0.0, filter.keyTrack ? 0.05 : 10.0, maxCutoff);
  }
  filter.sweepTime = fields.Number("sweepTime", 0.0, 0.0, 60.0);
  filter.q = fields.Number("q", filter.q, 0.1, 30.0);
  fields.RejectUnknown();
  return filter;
}

Partial ParsePartial(const json& value, const std::string& context) {
  if (!value.is_array() || value.size() < 2 || value.size() > 3) {
    throw DescriptionError(context + ": a partial is [ratio, gain] or [ratio, gain, decay]");
  }
  // The type test comes first so that get<double> runs only on numbers. Zero passes here because
  // gain and decay may be 0; the ratio gets its stricter test below.
  for (const json& number : value) {
    if (!number.is_number() || number.get<double>() < 0.0 || number.get<double>() > 64.0) {
      throw DescriptionError(context + ": partial values must be numbers from 0 to 64");
    }
  }
  Partial partial;
  partial.ratio = value[0].get<double>();
  partial.gain = value[1].get<double>();
  if (value.size() == 3) partial.decay = value[2].get<double>();
  if (partial.ratio <= 0.0) throw DescriptionError(context + ": a partial's ratio must be above 0");
  return partial;
}

// The fallbacks for the plain fields are mostly the struct's own defaults, so changing a default
// in Voice or Envelope changes what an omitted key means.
Voice ParseVoice(const std::string& name, const json& value) {
  JsonFields fields(value, "voice '" + name + "'");
  Voice voice;
  voice.name = name;
  voice.wave = ParseWave(fields);
  voice.duty = fields.Number("duty", voice.duty, 0.05, 0.95);
  voice.detune = fields.Number("detune", voice.detune, 0.0, 100.0);
  voice.pitch = fields.Number("pitch", voice.pitch, 10.0, 20000.0);
  voice.gain = fields.Number("gain", voice.gain, 0.0, 8.0);
  voice.gate = fields.Number("gate", voice.gate, 0.01, 4.0);
  voice.envelope.attack = fields.Number("attack", voice.envelope.attack, 0.0, 10.0);
  voice.envelope.decay = fields.Number("decay", voice.envelope.decay, 0.001, 30.0);
  voice.envelope.sustain = fields.Number("sustain", voice.envelope.sustain, 0.0, 1.0);
  voice.envelope.release = fields.Number("release", voice.envelope.release, 0.001, 30.0);
  // Leaving out 'sweep' keeps time at 0, which PitchFactor takes as no glide. Once the object is
  // present, time is required and above 0, and the limits on from and to keep their ratio
  // positive.
  if (const json* sweep = fields.Child("sweep")) {
    JsonFields sweepFields(*sweep, fields.Context() + ": sweep");
    voice.sweep.from = sweepFields.Number("from", 1.0, 0.01, 100.0);
    voice.sweep.to = sweepFields.Number("to", 1.0, 0.01, 100.0);
    voice.sweep.time = sweepFields.RequiredNumber("time", 0.001, 30.0);
    sweepFields.RejectUnknown();
  }
  // A depth of 0 is accepted and leaves the vibrato off, as PitchFactor tests depth rather than
  // rate.
  if (const json* vibrato = fields.Child("vibrato")) {
    JsonFields vibratoFields(*vibrato, fields.Context() + ": vibrato");
    voice.vibrato.rate = vibratoFields.RequiredNumber("rate", 0.01, 40.0);
    voice.vibrato.depth = vibratoFields.RequiredNumber("depth", 0.0, 1200.0);
    voice.vibrato.delay = vibratoFields.Number("delay", 0.0, 0.0, 10.0);
    vibratoFields.RejectUnknown();
  }
  if (const json* partials = fields.Child("partials")) {
    if (!partials->is_array()) fields.Fail("'partials' must be a list");
    // The index goes into the context so that a message points at one entry, as in "voice 'bell':
    // partials[2]".
    for (size_t i = 0; i < partials->size(); ++i) {
      voice.partials.push_back(
          ParsePartial((*partials)[i], fields.Context() + ": partials[" + std::to_string(i) + "]"));
    }
  }
  if (const json* filters = fields.Child("filters")) {
    if (!filters->is_array()) fields.Fail("'filters' must be a list");
    for (size_t i = 0; i < filters->size(); ++i) {
      voice.filters.push_back(ParseFilter((*filters)[i], fields.Context() + ": filters[" + std::to_string(i) + "]"));
    }
  }
  // Must follow the last read: a key read after this point would already have been reported as
  // unknown.
  fields.RejectUnknown();
  return voice;
}

// The returned reference points into description.voices, so it holds only while that entry exists.
// Fail throws on a missing name, so end() is not dereferenced.
const Voice& FindVoice(const Description& description, JsonFields& fields) {
  const std::string name = fields.RequiredString("voice");
  auto found = description.voices.find(name);
  if (found == description.voices.end()) fields.Fail("no voice named '" + name + "'");
  return found->second;
}

Sequence ParseSequence(JsonFields& fields, const Sound& sound, const Description& description) {
  Sequence sequence;
  const Voice& voice = FindVoice(description, fields);
  sequence.voice = voice.name;
  sequence.at = fields.Number("at", 0.0, 0.0, 10000.0);
  sequence.gain = fields.Number("gain", 1.0, 0.0, 8.0);
  sequence.transpose = fields.Number("transpose", 0.0, -48.0, 48.0);
  sequence.stretch = fields.Number("stretch", 1.0, 0.05, 20.0);
  sequence.repeat = fields.Integer("repeat", 1, 1, 256);
  if (sound.loop && sequence.repeat != 1) {
    fields.Fail("'repeat' is for one-shots; a loop repeats every part to fill itself");
  }
  const double step = fields.Number("step", 1.0, 1.0 / 64.0, 64.0);
  NoteText text;
  // ParseNoteText knows the token but not the sound, so its error is caught and thrown again
  // through Fail, which adds the sound and part.
  try {
    text = ParseNoteText(fields.RequiredString("notes"), step, sound.beatsPerBar);
  } catch (const DescriptionError& error) {
    fields.Fail(std::string("notes: ") + error.what());
  }
  // Text without a note or rest has length 0 and stops here, which also protects the division in
  // the loop check below. Rests alone pass and give a sequence with a length but no notes.
  if (text.lengthBeats <= 0.0) fields.Fail("'notes' is empty");
  const double shift = std::pow(2.0, sequence.transpose / 12.0);
  for (Note& note : text.notes) {
    // Pitch 0 is ParseNoteText's mark for an "x" hit: it takes the voice's own pitch and is not
    // transposed. Other pitches are scaled, so transpose 12 turns 220 Hz into 440 Hz.
    for (double& pitch : note.pitches) pitch = pitch == 0.0 ? voice.pitch : pitch * shift;
  }
  sequence.notes = std::move(text.notes);
  sequence.lengthBeats = text.lengthBeats;
  if (sound.loop) {
    // A loop of 4 bars of 4 beats has 16 beats: a sequence of 8 gives 2 passes and is accepted,
    // one of 6 gives 2.67 and one of 32 gives 0.5, and both fail. The tolerance absorbs rounding
    // in the summed beats.
    const double times = sound.LoopBeats() / sequence.lengthBeats;
    if (std::abs(times - std::round(times)) > 1e-6) {
      std::ostringstream why;
      why << "lasts " << sequence.lengthBeats << " beats, which does not divide the loop's " << sound.LoopBeats();
      fields.Fail(why.str());
    }
  }
  return sequence;
}

Scatter ParseScatter(JsonFields& fields, const Description& description, uint64_t seed) {
  Scatter scatter;
  scatter.voice = FindVoice(description, fields).name;
  // ParseSound calls this only when 'scatter' is present, so the fallback of 0 is not used and the
  // count is at least 1.
  scatter.count = fields.Integer("scatter", 0, 1, 10000);
  scatter.from = fields.Number("from", 0.0, 0.0, 10000.0);
  scatter.to = fields.RequiredNumber("to", 0.0, 10000.0);
  if (scatter.to < scatter.from) fields.Fail("'to' comes before 'from'");
  scatter.bias = fields.Number("bias", 1.0, 0.1, 10.0);
  scatter.pitchLow = fields.Number("pitchLow", 440.0, 10.0, 20000.0);
  // The low value serves as both fallback and minimum for the high one, here and for gain and
  // stretch below. With pitchLow 300, leaving out pitchHigh gives 300 and writing 200 fails, so
  // low never exceeds high.
  scatter.pitchHigh = fields.Number("pitchHigh", scatter.pitchLow, scatter.pitchLow, 20000.0);
  scatter.gainLow = fields.Number("gainLow", 1.0, 0.0, 8.0);
  scatter.gainHigh = fields.Number("gainHigh", scatter.gainLow, scatter.gainLow, 8.0);
  scatter.fadeTo = fields.Number("fadeTo", 1.0, 0.0, 8.0);
  scatter.stretchLow = fields.Number("stretchLow", 1.0, 0.05, 20.0);
  scatter.stretchHigh = fields.Number("stretchHigh", scatter.stretchLow, scatter.stretchLow, 20.0);
  scatter.beats = fields.Number("beats", scatter.beats, 0.001, 64.0);
  // The seed passed in already depends on the sound and the part's position, so two identical
  // parts in one sound get different seeds. Moving a part to another position therefore changes
  // its seed.
  scatter.seed = static_cast<uint64_t>(fields.Integer("seed", 0, 0, 2147483647)) ^ seed;
  return scatter;
}

void ParseCatalogueEntry(JsonFields& fields, Sound& sound) {
  sound.catalogueKey = fields.RequiredString("catalogue");
  if (sound.catalogueKey.empty()) fields.Fail("'catalogue' is empty");
  // Without 'index' the optional stays empty, which keeps "no index" distinct from index 0.
  if (fields.Has("index")) sound.catalogueIndex = fields.Integer("index", 0, 0, 255);
  sound.volume = fields.RequiredNumber("volume", 0.0, 1.0);
}

bool IsPlainFileName(const std::string& file) {
  if (file.empty() || file.find_first_of("/\\") != std::string::npos) return false;
  // The length test must come first: for a name shorter than 4 characters, size() - 4 would wrap
  // around. It also refuses a bare ".wav", while "a.wav" passes.
  return file.size() > 4 && file.compare(file.size() - 4, 4, ".wav") == 0;
}

// Reads the name through a separate JsonFields located by position, because the one ParseSound
// goes on to use needs the name for its own messages.
std::string SoundName(const json& value, size_t position) {
  JsonFields fields(value, "sounds[" + std::to_string(position) + "]");
  return fields.RequiredString("name");
}

Sound ParseSound(const json& value, size_t position, const Description& description) {
  Sound sound;
  sound.name = SoundName(value, position);
  JsonFields fields(value, "sound '" + sound.name + "'");
  // SoundName read this key through another JsonFields, so it is read again here to mark it;
  // otherwise RejectUnknown would refuse 'name'.
  fields.RequiredString("name");
  sound.file = fields.String("file", sound.name + ".wav");
  if (!IsPlainFileName(sound.file)) fields.Fail("'file' must be a plain name ending in .wav");
  ParseCatalogueEntry(fields, sound);
  sound.loop = fields.Bool("loop", false);
  sound.tempo = fields.Number("tempo", 60.0, 10.0, 400.0);
  sound.beatsPerBar = fields.Integer("beatsPerBar", 4, 1, 32);
  if (sound.loop) {
    // Fallbacks are not range-checked, so 0 can only mean the key is absent; a written 0 already
    // fails the minimum of 1.
    sound.bars = fields.Integer("bars", 0, 1, 256);
    if (sound.bars == 0) fields.Fail("a loop needs 'bars'");
    if (fields.Has("length")) fields.Fail("a loop's length comes from 'bars' and 'tempo'");
    // With 4 bars of 4 beats at tempo 120 this is 16 * 0.5 = 8 seconds. Tempo, beatsPerBar and
    // bars must be set by now.
    sound.length = sound.LoopBeats() * sound.SecondsPerBeat();
  } else {
    sound.length = fields.RequiredNumber("length", 0.01, 600.0);
  }
  sound.peak = fields.Number("peak", sound.peak, 0.01, 0.99);
  sound.drive = fields.Number("drive", 0.0, 0.0, 20.0);
  sound.fadeOut = fields.Number("fadeOut", sound.fadeOut, 0.001, 10.0);
  if (const json* echo = fields.Child("echo")) {
    JsonFields echoFields(*echo, fields.Context() + ": echo");
    sound.echo.delay = echoFields.RequiredNumber("delay", 0.001, 4.0);
    sound.echo.feedback = echoFields.Number("feedback", 0.0, 0.0, 0.95);
    sound.echo.mix = echoFields.Number("mix", 0.3, 0.0, 1.0);
    echoFields.RejectUnknown();
  }
  // Leaving out 'seed' XORs with 0 and keeps the name's hash, so renaming a sound changes its
  // randomness. This has to precede the parts, which build on it.
  sound.seed = HashName(sound.name) ^ static_cast<uint64_t>(fields.Integer("seed", 0, 0, 2147483647));
  const json& parts = fields.RequiredChild("parts");
  if (!parts.is_array() || parts.empty()) fields.Fail("'parts' must be a non-empty list");
  for (size_t i = 0; i < parts.size(); ++i) {
    JsonFields part(parts[i], fields.Context() + ": parts[" + std::to_string(i) + "]");
    // 'notes' wins when a part has both keys; 'scatter' then stays unread and RejectUnknown
    // reports it.
    if (part.Has("notes")) {
      sound.sequences.push_back(ParseSequence(part, sound, description));
    } else if (part.Has("scatter")) {
      sound.scatters.push_back(ParseScatter(part, description, sound.seed + i));
    } else {
      part.Fail("a part needs 'notes' (a sequence) or 'scatter' (a grain count)");
    }
    part.RejectUnknown();
  }
  fields.RejectUnknown();
  return sound;
}

Description ParseDescription(const json& root) {
  JsonFields fields(root, "top level");
  Description description;
  description.sampleRate = fields.Integer("sampleRate", description.sampleRate, 8000, 96000);
  description.cataloguePrefix = fields.String("cataloguePrefix", description.cataloguePrefix);
  if (fields.Has("budgetBytes")) description.budgetBytes = fields.Number("budgetBytes", 0.0, 1.0, 1e10);
  const json& voices = fields.RequiredChild("voices");
  if (!voices.is_object()) fields.Fail("'voices' must be an object of named voices");
  for (const auto& [name, value] : voices.items()) description.voices[name] = ParseVoice(name, value);
  const json& sounds = fields.RequiredChild("sounds");
  if (!sounds.is_array() || sounds.empty()) fields.Fail("'sounds' must be a non-empty list");
  std::set<std::string> names;
  std::set<std::string> files;
  for (size_t i = 0; i < sounds.size(); ++i) {
    Sound sound = ParseSound(sounds[i], i, description);
    // insert returns false in .second for a value already present. The file set catches clashes
    // the name set cannot: sound "a" defaults to a.wav, so a sound "b" that asks for a.wav is
    // refused.
    if (!names.insert(sound.name).second) {
      throw DescriptionError("sound '" + sound.name + "' is described twice");
    }
    if (!files.insert(sound.file).second) {
      throw DescriptionError("sound '" + sound.name + "': file '" + sound.file + "' is already used");
    }
    description.sounds.push_back(std::move(sound));
  }
  fields.RejectUnknown();
  return description;
}

}  // namespace

Description LoadDescription(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw DescriptionError(path + ": cannot be opened");
  json root;
  try {
    // Empty or malformed text surfaces as parse_error and is converted below, so a syntax error
    // reaches the caller as the same type as a bad field.
    root = json::parse(file);
  } catch (const json::parse_error& error) {
    throw DescriptionError(path + ": not valid JSON: " + error.what());
  }
  try {
    return ParseDescription(root);
  } catch (const DescriptionError& error) {
    throw DescriptionError(path + ": " + error.what());
  }
}

}  // namespace audiogen
