// The scanner's interface: input, token text, line, expected list type, reset,
// and the meaning of a word under NORMAL.
//
// The matching itself is generated from vrml.l; this file holds what the
// parser, the builder and the read entry call, and the state they share.
#include "scanner/Scanner.h"

#include <algorithm>

#include "scanner/ScannerState.h"
#include "scanner/ScannerTesting.h"
#include "base/CharClasses.h"
#include "base/EventSink.h"
#include "base/TokenCode.h"

extern char* hpsvrml_yytext;
int hpsvrml_yylex_destroy();

namespace hpsvrml {
namespace scan {

State gState;

namespace {

// Frees flex's buffers when the library is unloaded.
struct BufferRelease {
    ~BufferRelease() { hpsvrml_yylex_destroy(); }
} gBufferRelease;

// The scanner's side of a control word.  The words that read as a token give
// it here; TO is an identifier except where a ROUTE's source path ends.
constexpr WordMeaning meaningOf(ControlWord control) {
    switch (control) {
    case ControlWord::Def: return {Word::Def, 0};
    case ControlWord::Use: return {Word::Use, 0};
    case ControlWord::Script: return {Word::Script, 0};
    case ControlWord::Proto: return {Word::Proto, 0};
    case ControlWord::ExternProto: return {Word::ExternProto, 0};
    case ControlWord::Route: return {Word::Route, 0};
    case ControlWord::PointSet: return {Word::PointSet, 0};
    case ControlWord::Bool: return {Word::Token, tok::TC_Bool};
    case ControlWord::Null: return {Word::Token, tok::TC_NodeReference};
    case ControlWord::None:
    case ControlWord::RouteTo:
    case ControlWord::Identifier: break;
    }
    return {Word::Token, tok::TC_Identifier};
}

} // namespace

WordMeaning classifyWord(const char* text, std::size_t length) {
    // Only whole words get here (the longest-match rule sees to that).  A
    // control word means what its row says, before any keyword code it has.
    const WordEntry e = lookupWord(text, static_cast<unsigned>(length));
    if (e.control != ControlWord::None && gState.controlWords) return meaningOf(e.control);
    return {Word::Token, e.code ? e.code : static_cast<int32_t>(tok::TC_Identifier)};
}

namespace {

// Past the blanks, newlines and comments at p, up to `end`.
const char* pastGap(const char* p, const char* end) {
    while (p < end && (chars::isGap(*p) || *p == '#')) {
        if (*p == '#') {
            while (p < end && *p != '\n') ++p;
        } else {
            ++p;
        }
    }
    return p;
}

// The name after "coord" and "DEF" in a kept Coordinate's text: it runs to
// the gap after it (a name holds no blank and no "#").
std::string keptCoordinateName(const char* text, std::size_t length) {
    static constexpr std::size_t kCoord = sizeof "coord" - 1, kDef = sizeof "DEF" - 1;
    const char* const end = text + length;
    const char* const name = pastGap(pastGap(text + kCoord, end) + kDef, end);
    const char* p = name;
    while (p < end && !chars::isGap(*p) && *p != '#') ++p;
    return std::string(name, p);
}

} // namespace

bool keepsCoordinate() { return gState.pointSetKeepsCoordinate && gState.pointSetDepth == 1; }

void beginKeptCoordinate(const char* text, std::size_t length) {
    // Its gaps may hold newlines, which countNewlines does not look for in
    // a text that begins with a letter.
    gState.pendingNewlines = static_cast<int>(std::count(text, text + length, '\n'));
    const std::string name = keptCoordinateName(text, length);
    markDefPending();
    setDefName(name.c_str());
    beginNode(tok::Coordinate);
    beginField(tok::point);
}

void endKeptCoordinate(bool listOpen) {
    if (listOpen) endField(tok::point);
    endNode(tok::Coordinate);
    if (gState.pointSetDefName.empty()) return;
    markDefPending();
    setDefName(gState.pointSetDefName.c_str());
}

std::size_t leadingRouteTo(const char* text, std::size_t length) {
    for (std::size_t n = 1; n <= length; ++n)
        if (lookupWord(text, static_cast<unsigned>(n)).control == ControlWord::RouteTo) return n;
    return 0;
}

} // namespace scan

using scan::gState;

void setScannerInput(InputSource* input) {
    scan::dropMappedInput();
    gState.input = input;
}

InputSource* scannerInput() { return gState.input; }

const char* tokenText() { return mutableTokenText(); }

char* mutableTokenText() {
    static char empty[1] = "";
    if (gState.headerIsToken) return gState.headerText;
    if (!hpsvrml_yytext) {
        empty[0] = '\0';
        return empty;
    }
    return scan::terminatedTokenText();
}

void setExpectedFieldType(int32_t listType) { gState.expected = listType; }

int32_t expectedFieldType() { return gState.expected; }

void resetScanner() {
    // Drops the buffer with whatever it held, including the state of a call
    // that ended by throwing; the next call builds a fresh one (over the
    // input mapped anew, when it is a file).
    scan::dropMappedInput();
    hpsvrml_yylex_destroy();
    gReadPosition = ReadPosition{};
    gState.pendingNewlines = 0;
    gState.scriptDepth = 0;
    gState.protoBrackets = 0;
    gState.protoDepth = 0;
    gState.pointSetDepth = 0;
    gState.lastToken = 0;
    gState.callDefName.clear();
    gState.pointSetKeepsCoordinate = false;
    gState.pointSetDefName.clear();
    gState.fastPathTokens = 0;
    gState.unterminated = false;
    gState.fullRuns = 0;
    gState.threadedLists = 0;
    gState.headerKept = false;
    gState.headerIsToken = false;
    gState.headerLength = 0;
}

void setScannerFastPaths(bool enabled) { gState.fastPaths = enabled; }

void setScannerControlWords(bool enabled) { gState.controlWords = enabled; }
std::size_t scannerFastPathTokens() { return gState.fastPathTokens; }
void setScannerReadLimit(std::size_t bytes) { gState.readLimit = bytes; }
void setScannerAllocationLimit(std::size_t bytes) { gState.allocationLimit = bytes; }
void setScannerListSplit(std::size_t chunkBytes) { gState.listSplitBytes = chunkBytes; }
std::size_t scannerThreadedLists() { return gState.threadedLists; }
void setScannerSingleThread(bool single) { gState.singleThread = single; }

char* scannerMappedText(std::size_t* size) {
    *size = gState.mappedSize;
    return gState.mappedText;
}

} // namespace hpsvrml
