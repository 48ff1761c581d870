// Test harness for the scanner: runs a text through hpsvrml_yylex the way
// the parser does (setExpectedFieldType before every call) and writes down
// what happened as one readable line per event:
//
//   "TC_Vec3f '1 2 3' @1"   a token with its text and currentLine
//   "setDefName 'T'"        a call the scanner made into the builder
//   "end @3"                the end of input (a 0 token) and the line then
//
// A recording EventSink is installed for the scan (and removed after it), and
// standard output is captured, so echoed bytes can be checked too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace scantest {

// How the scanner is driven; each mode must give the same trace.
enum class Mode {
    Plain,       // default: list fast path on, large input blocks
    RulesOnly,   // the generated rules alone
    TinyBlocks,  // fast path on, the input served a byte at a time
};

struct Trace {
    std::vector<std::string> events;
    std::string echoed; // what went to standard output
};

// Scans `text`: the first call under `first`, every later call under `after`.
// Stops at the first 0 token, or after `maxTokens` tokens.
Trace scan(const std::string& text, int32_t first, int32_t after, Mode mode = Mode::Plain,
           std::size_t maxTokens = 100000);

// Same, the input read from an open file.
Trace scanFile(const char* path, int32_t first, int32_t after, Mode mode = Mode::Plain);

// Scans as the parser would switch lists (bench/ScanDriver.h), from HEADER.
// `readLimit` overrides the mode's block size when not 0.  `fastTokens`, when
// given, receives the number of tokens the list fast path returned.
Trace scanDriven(const std::string& text, Mode mode, std::size_t readLimit = 0,
                 std::size_t* fastTokens = nullptr);
Trace scanFileDriven(const char* path, Mode mode, std::size_t* fastTokens = nullptr);

// Call i runs under conditions[i % size]; blocks of at most `readLimit` bytes
// (0: the mode's own).
Trace scanSequence(const std::string& text, const std::vector<int32_t>& conditions, Mode mode,
                   std::size_t readLimit = 0);

// Expected-trace builders, formatted like the recorder's lines.
std::string tk(int32_t code, const std::string& text, int line);
std::string ch(char c, int line); // a character token: its code and text
std::string end(int line);
std::string call(const char* what, const std::string& name = std::string());

// Text with control characters spelled out (\n, \t, \r, \0, \xHH).
std::string visible(const std::string& text);

} // namespace scantest
