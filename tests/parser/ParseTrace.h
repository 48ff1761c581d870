// Runs the real scanner and parser over a text with a recording sink in place
// of the scene builder, and turns the parse into a readable trace.
//
// Trace entries, joined with "; ":
//   beginNode X / endNode X / beginField f / endField f   builder events
//   value "text"                                        fieldValue
//   list C                                              a list switch (C is
//                                                       the list-type name, 0 or -1)
//   def / defName n / use n                             the scanner's DEF and USE
//   destroy                                             destroyPartialScene
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <hpsVRML.h>

namespace hpsvrml {
class InputSource;
}

namespace parsertest {

struct Record {
    hpsVRMLErrorType kind;
    int line;
    std::string message;
};

struct ParseRun {
    int result = -1;
    std::string trace;
    std::vector<Record> errors;
};

// The first line of every well-formed test input.
inline constexpr std::string_view kHeader = "#VRML V2.0 utf8\n";

// The trace that kHeader alone produces, including the driver's first switch.
std::string headerTrace();

// Empties the error list, parses `text` from memory, and collects the trace
// and every record left in the list.
ParseRun parseText(std::string_view text);

// The same over any input source (a file, compressed data); `choiceEvents`:
// the recording sink asks for the choice events.
ParseRun parseInput(hpsvrml::InputSource& input, bool choiceEvents = false);

// parseText(kHeader + body), with the header's own trace and separator cut
// from the front of the returned trace (asserted to be there).
ParseRun parseBody(std::string_view body, bool choiceEvents = false);

// Joins entries with "; ", skipping empty ones.
std::string join(const std::vector<std::string>& entries);

} // namespace parsertest
