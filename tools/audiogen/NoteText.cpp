/*
 * Turns the compact note text into timed notes. SplitWords cuts the text at spaces and brackets,
 * ExpandGroups unrolls repeated groups, and ParseNoteText walks the flat list, adding up beats and
 * checking bar lines against the running position. A token reads as pitch, then an optional
 * :length, then an optional @gain, with + between the pitches of a chord. Errors are thrown as
 * DescriptionError, which ParseSequence catches to add the location.
 */
#include "NoteText.h"

#include <cctype>
#include <cmath>
#include <sstream>

#include "JsonFields.h"

namespace audiogen {
namespace {

// Measured in bars, it lets rounded lengths through: in 4/4, three notes of 0.333333 and three of
// 1 miss the bar by only 0.00000025.
constexpr double kBeatEpsilon = 1e-6;

[[noreturn]] void FailToken(const std::string& token, const std::string& why) {
  throw DescriptionError("token '" + token + "': " + why);
}

// Groups may hug their notes, "(C4 E4)*2", so brackets become words of their own.
std::vector<std::string> SplitWords(const std::string& text) {
  std::string spaced;
  for (const char c : text) {
    if (c == '(') {
      spaced += " ( ";
    } else if (c == ')') {
      // No space follows, so a repeat count stays attached: "(C4 E4)*2" becomes "(", "C4", "E4"
      // and ")*2".
      spaced += " )";
    } else {
      spaced += c;
    }
  }
  std::vector<std::string> words;
  std::istringstream stream(spaced);
  std::string word;
  while (stream >> word) words.push_back(word);
  return words;
}

// Parses all of `text` as a positive number, or fails.
double ParseNumber(const std::string& text, const std::string& token, const char* what) {
  if (text.empty()) FailToken(token, std::string("missing ") + what);
  size_t used = 0;
  double value = 0.0;
  try {
    value = std::stod(text, &used);
  } catch (const std::exception&) {
    FailToken(token, std::string("bad ") + what + " '" + text + "'");
  }
  // stod stops at the first character it cannot use, so "1.5x" would read as 1.5; comparing used
  // with the size catches that. Zero is refused too, so a length or gain of 0 is an error.
  if (used != text.size() || !std::isfinite(value) || value <= 0.0) {
    FailToken(token, std::string("bad ") + what + " '" + text + "'");
  }
  return value;
}

double ParsePitch(const std::string& text, const std::string& token) {
  // A leading digit means a frequency in Hz, as in "440"; note names start with a letter, so the
  // two cannot be confused.
  if (!text.empty() && std::isdigit(static_cast<unsigned char>(text[0]))) {
    const double hz = ParseNumber(text, token, "pitch");
    if (hz < 10.0 || hz > 20000.0) FailToken(token, "pitch must be 10 to 20000 Hz");
    return hz;
  }
  try {
    return PitchFromName(text);
  } catch (const DescriptionError& error) {
    FailToken(token, error.what());
  }
}

struct Item {
  bool barLine = false;
  std::string token;
};

// Expands ( ... )*N groups into a flat list of note tokens and bar lines.
std::vector<Item> ExpandGroups(const std::vector<std::string>& words) {
  // The bottom list collects the result and each "(" opens another on top. A ")" removes the top
  // list and appends it to the one beneath as often as asked, so "(A4 (B4)*2)*2" gives A4 B4 B4 A4
  // B4 B4. Bar lines inside a group are repeated with it.
  std::vector<std::vector<Item>> stack(1);
  for (const std::string& word : words) {
    if (word == "(") {
      stack.emplace_back();
      continue;
    }
    if (word.rfind(")", 0) == 0) {
      // The bottom list must stay, so a ")" needs at least two lists on the stack.
      if (stack.size() < 2) FailToken(word, "')' without '('");
      int times = 1;
      if (word.size() > 1) {
        if (word[1] != '*') FailToken(word, "a group ends with ')' or ')*N'");
        const double count = ParseNumber(word.substr(2), word, "repeat count");
        // ParseNumber has already refused 0 and below; this stops fractions such as 2.5 before the
        // cast would truncate them.
        if (count != std::floor(count) || count > 256) FailToken(word, "repeat 1 to 256 times");
        times = static_cast<int>(count);
      }
      std::vector<Item> group = std::move(stack.back());
      stack.pop_back();
      for (int i = 0; i < times; ++i) stack.back().insert(stack.back().end(), group.begin(), group.end());
      continue;
    }
    stack.back().push_back(Item{word == "|", word});
  }
  if (stack.size() != 1) throw DescriptionError("a '(' group is never closed");
  return stack.front();
}

}  // namespace

double PitchFromName(const std::string& name) {
  // Counted from C, where an octave begins, which is why A and B hold the highest values.
  static const int kLetterSemitone[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
  if (name.size() < 2) throw DescriptionError("'" + name + "' is not a note name");
  const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
  if (letter < 'A' || letter > 'G') throw DescriptionError("'" + name + "' is not a note name");
  int semitone = kLetterSemitone[letter - 'A'];
  size_t at = 1;
  if (name[at] == '#') {
    ++semitone;
    // Only a second character is taken as an accidental, so "b4" is the note B and "bb4" is B
    // flat.
    ++at;
  } else if (name[at] == 'b') {
    --semitone;
    ++at;
  }
  const std::string octaveText = name.substr(at);
  if (octaveText.size() != 1 || !std::isdigit(static_cast<unsigned char>(octaveText[0]))) {
    throw DescriptionError("'" + name + "' needs an octave 0 to 9");
  }
  // A4 gives (4 + 1) * 12 + 9 = 69, the 440 Hz reference. An accidental may cross the octave: Cb4
  // gives 59, the same as B3.
  const int midi = (octaveText[0] - '0' + 1) * 12 + semitone;
  return 440.0 * std::pow(2.0, (midi - 69) / 12.0);
}

NoteText ParseNoteText(const std::string& text, double step, int beatsPerBar) {
  NoteText result;
  bool sawBarLine = false;
  double position = 0.0;
  for (const Item& item : ExpandGroups(SplitWords(text))) {
    if (item.barLine) {
      sawBarLine = true;
      const double bars = position / beatsPerBar;
      if (std::abs(bars - std::round(bars)) > kBeatEpsilon) {
        std::ostringstream why;
        why << "bar line at beat " << position << " is not on a whole bar of " << beatsPerBar;
        throw DescriptionError(why.str());
      }
      continue;
    }
    const std::string& token = item.token;
    std::string body = token;
    double gain = 1.0;
    if (const size_t atSign = body.find('@'); atSign != std::string::npos) {
      gain = ParseNumber(body.substr(atSign + 1), token, "gain");
      if (gain > 4.0) FailToken(token, "gain must be at most 4");
      body = body.substr(0, atSign);
    }
    double beats = step;
    if (const size_t colon = body.find(':'); colon != std::string::npos) {
      beats = ParseNumber(body.substr(colon + 1), token, "length");
      body = body.substr(0, colon);
    }
    if (beats > 256.0) FailToken(token, "length must be at most 256 beats");
    if (body.empty()) FailToken(token, "missing pitch");
    // A "-" is a rest: it adds no note but still moves the position on below.
    if (body != "-") {
      Note note;
      note.startBeat = position;
      note.beats = beats;
      note.gain = gain;
      if (body == "x") {
        // 0 stands for "no pitch written"; ParseSequence replaces it with the voice's pitch.
        // Inside a chord "x" is not accepted.
        note.pitches.push_back(0.0);
      } else {
        std::istringstream chord(body);
        std::string part;
        while (std::getline(chord, part, '+')) note.pitches.push_back(ParsePitch(part, token));
      }
      result.notes.push_back(std::move(note));
    }
    position += beats;
  }
  // Text without bar lines may have any length; a single bar line commits the whole text to full
  // bars. Beats are summed after groups are expanded, so repeats count.
  if (sawBarLine) {
    const double bars = position / beatsPerBar;
    if (std::abs(bars - std::round(bars)) > kBeatEpsilon) {
      std::ostringstream why;
      why << "lasts " << position << " beats, not a whole number of bars of " << beatsPerBar;
      throw DescriptionError(why.str());
    }
  }
  result.lengthBeats = position;
  return result;
}

}  // namespace audiogen
