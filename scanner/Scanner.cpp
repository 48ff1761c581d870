// The scanner's interface: input, token text, line, expected list type, reset,
// and the meaning of a word under NORMAL.
//
// The matching itself is generated from vrml.l; this file holds what the
// parser, the builder and the read entry call, and the state they share.
#include "scanner/Scanner.h"

#include <cstring>

#include "scanner/ScannerState.h"
#include "scanner/ScannerTesting.h"
#include "base/TokenCode.h"

extern char* hpsvrml_yytext;
int hpsvrml_yylex_destroy();

namespace hpsvrml {
namespace scan {

State gState;

namespace {

template <std::size_t N>
bool is(const char* text, std::size_t length, const char (&word)[N]) {
    return length == N - 1 && std::memcmp(text, word, N - 1) == 0;
}

// Frees flex's buffers when the library is unloaded.
struct BufferRelease {
    ~BufferRelease() { hpsvrml_yylex_destroy(); }
} gBufferRelease;

} // namespace

WordMeaning classifyWord(const char* text, std::size_t length) {
    // Rule order: these words come before the keyword table, so PointSet
    // starts a skip although it is also a node type.  Only whole words get
    // here (the longest-match rule sees to that).
    switch (text[0]) {
    case 'D':
        if (is(text, length, "DEF")) return {Word::Def, 0};
        break;
    case 'E':
        if (is(text, length, "EXTERNPROTO")) return {Word::ExternProto, 0};
        break;
    case 'F':
        if (is(text, length, "FALSE")) return {Word::Token, tok::TC_Bool};
        break;
    case 'N':
        if (is(text, length, "NULL")) return {Word::Token, tok::TC_NodeReference};
        break;
    case 'P':
        if (is(text, length, "PROTO")) return {Word::Proto, 0};
        break;
    case 'R':
        if (is(text, length, "ROUTE")) return {Word::Route, 0};
        break;
    case 'S':
        if (is(text, length, "Script")) return {Word::Script, 0};
        break;
    case 'T':
        if (is(text, length, "TRUE")) return {Word::Token, tok::TC_Bool};
        break;
    case 'U':
        if (is(text, length, "USE")) return {Word::Use, 0};
        break;
    default:
        break;
    }
    const int32_t code = keywordCode(text, static_cast<unsigned>(length));
    if (code == tok::PointSet) return {Word::PointSet, 0};
    return {Word::Token, code ? code : static_cast<int32_t>(tok::TC_Identifier)};
}

} // namespace scan

using scan::gState;

void setScannerInput(InputSource* input) { gState.input = input; }

InputSource* scannerInput() { return gState.input; }

const char* tokenText() { return mutableTokenText(); }

char* mutableTokenText() {
    static char empty[1] = "";
    if (gState.headerIsToken) return gState.headerText;
    if (!hpsvrml_yytext) {
        empty[0] = '\0';
        return empty;
    }
    return hpsvrml_yytext;
}

void setExpectedFieldType(int32_t listType) { gState.expected = listType; }

int32_t expectedFieldType() { return gState.expected; }

void resetScanner() {
    // Drops the buffer with whatever it held, including the state of a call
    // that ended by throwing; the next call builds a fresh one.
    hpsvrml_yylex_destroy();
    gReadPosition = ReadPosition{};
    gState.pendingNewlines = 0;
    gState.scriptDepth = 0;
    gState.protoBrackets = 0;
    gState.protoDepth = 0;
    gState.pointSetDepth = 0;
    gState.fastPathTokens = 0;
    gState.headerKept = false;
    gState.headerIsToken = false;
    gState.headerLength = 0;
}

void setScannerFastPaths(bool enabled) { gState.fastPaths = enabled; }
std::size_t scannerFastPathTokens() { return gState.fastPathTokens; }
void setScannerReadLimit(std::size_t bytes) { gState.readLimit = bytes; }
void setScannerAllocationLimit(std::size_t bytes) { gState.allocationLimit = bytes; }

} // namespace hpsvrml
