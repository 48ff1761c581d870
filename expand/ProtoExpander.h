// Prototype expansion: the stage that hps_VRO_Protos puts between the input
// source and the scanner.
//
// It reads the whole input, keeps PROTO and EXTERNPROTO definitions, and
// writes VRML text in which each instance `Name { field value ... }` is
// replaced by the first node of Name's body, each `f IS g` in it by the
// instance's value of g (or the default).  Scanner, parser and builder then
// read that text as any file, so they stay as they are; the definitions
// themselves are left out.
//
// The expanded text is written a line at a time from tokens that keep their
// lines; `lines` maps each line of it (from 1) to the line of the text it
// came from, which ReadPosition consults so that records carry source lines.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace hpsvrml {

class InputSource;

struct ExpandedText {
    std::string text;
    std::vector<int> lines; // lines[k]: source line of line k; lines[0] unused; empty: the same lines
    std::size_t cost = 0;   // tokens written for instances
};

// Instances nested deeper than this (a prototype that instantiates itself,
// directly or through others) end the read with a syntax error record.
constexpr int kMaxInstanceDepth = 64;

// Expands `input`, the text of the file at `path` (whose directory relative
// EXTERNPROTO urls start from).  Each token written for an instance costs 1;
// a total beyond `costLimit` throws std::bad_alloc, as memory running out
// does.  Returns false after recording a syntax error (the record is made
// through reportSyntaxError, so the current builder drops its scene); a
// failed input is left to the caller, which asks `input`.
bool expandPrototypes(InputSource& input, const char* path, std::size_t costLimit, ExpandedText& out);

// True when the text `input` serves holds the word PROTO (EXTERNPROTO
// included) anywhere, or when the input fails: only then is there anything
// for expandPrototypes to do.  Reads until the first one, keeping nothing,
// so that a file without prototypes can be read again, as it is, at the cost
// of one pass over its bytes.
bool mentionsPrototypes(InputSource& input);
// The word it looks for; a plain file may be searched for it in place
// (plainFileHolds).
inline constexpr char kPrototypeWord[] = "PROTO";

} // namespace hpsvrml
