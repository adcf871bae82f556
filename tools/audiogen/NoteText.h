#pragma once
// The note language of a sequence, e.g. "C4:0.5 E4 (G4 x@0.5)*2 | C4+E4+G4:2 -:2 |".
//   NAME[:BEATS][@GAIN]  a note: C4, F#3, Bb2, a chord C4+E4+G4, a pitch in Hz (220),
//                        or x for the voice's own pitch; BEATS defaults to the step
//   -[:BEATS]            a rest
//   ( ... )*N            the group N times (brackets may touch the notes)
//   |                    a bar line: must fall on a whole bar
#include <string>
#include <vector>

#include "Description.h"

namespace audiogen {

struct NoteText {
  std::vector<Note> notes;  // pitches of x hits are left at 0 for the voice to fill
  double lengthBeats = 0.0;
};

// Throws DescriptionError naming the token at fault.
NoteText ParseNoteText(const std::string& text, double step, int beatsPerBar);

// "A4" -> 440; throws for anything that is not a note name.
double PitchFromName(const std::string& name);

}  // namespace audiogen
