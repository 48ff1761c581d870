// State shared by the generated scanner (vrml.l) and its interface
// (Scanner.cpp): line counting (into the read position), the expected list
// type, the brace counters of the skips, and the few knobs the tests turn.
//
// Everything here is process-wide, like the scanner itself: one read at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/CharClasses.h"
#include "base/ReadPosition.h"
#include "base/TokenCode.h"

namespace hpsvrml {

class InputSource;

namespace scan {

struct State {
    InputSource* input = nullptr;
    // The newlines of the text consumed by the latest attempt, which wait
    // here until the next attempt moves the read position's line on.
    int pendingNewlines = 0;
    int32_t expected = -1;
    int scriptDepth = 0;
    int protoBrackets = 0;
    int protoDepth = 0;
    int pointSetDepth = 0;
    // The token the latest call returned, and the DEF name given in the
    // current call (empty when none): what the builder has pending when a
    // PointSet begins.
    int32_t lastToken = 0;
    std::string callDefName;
    // The PointSet being skipped: whether it stands as a geometry, where the
    // Coordinate DEF'd in its coord field is kept for the USEs of it, and
    // the DEF name the PointSet itself was given (empty when none).
    bool pointSetKeepsCoordinate = false;
    std::string pointSetDefName;
    // The header token: the first characters of the leading gap, the line it
    // begins on, and whether tokenText() gives them (until the next call).
    char headerText[16] = {};
    std::size_t headerLength = 0;
    bool headerKept = false;
    bool headerIsToken = false;
    int headerLine = 1;
    // The current token's text is not terminated in place (yet): tokenText
    // writes its NUL when asked, or copies the text out of a mapped file.
    // The fast paths' tokens and runs so leave a mapped file's pages
    // unwritten, and no page of the text is written while list threads read
    // it.
    bool unterminated = false;
    // The input mapped whole: its text, its size (two NULs follow), and the
    // position before which its pages have been given back.
    char* mappedText = nullptr;
    std::size_t mappedSize = 0;
    const char* releasedTo = nullptr;
    // Runs taken whole one after another, with no other token between: a
    // list long enough to be worth its threads shows itself so.
    std::size_t fullRuns = 0;
    // hps_VRO_SingleThread for the current read.
    bool singleThread = false;
    // Lists that went through the list threads since the last reset.
    std::size_t threadedLists = 0;
    // Test knobs (ScannerTesting.h); the defaults are what a read uses.
    bool fastPaths = true;
    bool controlWords = true;
    std::size_t fastPathTokens = 0;
    std::size_t readLimit = 0;       // largest block asked of the input, 0: no limit
    std::size_t allocationLimit = 0; // largest buffer allocation, 0: no limit
    std::size_t listSplitBytes = 0;  // chunk size of forced list threads, 0: as a read has it
};

extern State gState;

// Joins the list threads, if any run (vrml.l).
void stopListThreads() noexcept;
// The current token's text with its NUL: written in place if it is not
// written yet, in flex's own buffer; in a mapped file, a copy, which stays
// the same until the next token (the list threads stopped first).
char* terminatedTokenText();
// Lets go of a mapped input: list threads joined, flex's buffer in it freed.
void dropMappedInput() noexcept;

// Every match attempt, whether it returns a token, skips text or echoes a
// byte, goes through here with the number of newlines in its text; the end of
// input comes through with 0.  The previous attempt's newlines are counted
// now, so a returned token keeps the line on which it begins.
inline void noteAttempt(int newlinesInText) {
    gReadPosition.line += gState.pendingNewlines;
    gState.pendingNewlines = newlinesInText;
}

// Newlines in the text of a match.  Only gaps, strings and number groups can
// hold one, and nothing else starts with their first characters (a gap
// character, "#", a quote, a number start; the brackets, the other
// delimiters, are one character long), so other texts are not read again.
inline int countNewlines(const char* text, std::size_t length) {
    if (!(chars::classOf(text[0]) & (chars::kBlank | chars::kDelimiter | chars::kNumberStart))) return 0;
    int n = 0;
    for (std::size_t i = 0; i < length; ++i) n += text[i] == '\n';
    return n;
}

// What the rules return for a gap piece they skipped, when the fast paths are
// on: no token, but a sign to hpsvrml_yylex to try the fast path again.
constexpr int kGapPiece = -2;

// The header's text is what its check needs: the builder compares the first
// 15 characters of the leading gap with "#VRML V2.0 utf8" and reports them
// when they differ.  The rest of the gap is skipped like any other, so a
// long leading comment costs no memory.
constexpr std::size_t kHeaderTextLength = 15;
static_assert(kHeaderTextLength < sizeof(State::headerText), "room for the terminator");

// One piece of the leading gap: its first characters are kept, up to
// kHeaderTextLength in all; the first piece also fixes the header's line.
inline void keepHeaderText(const char* text, std::size_t length) {
    if (!gState.headerKept) {
        gState.headerKept = true;
        gState.headerLength = 0;
        gState.headerLine = gReadPosition.line;
    }
    for (std::size_t i = 0; i < length && gState.headerLength < kHeaderTextLength; ++i)
        gState.headerText[gState.headerLength++] = text[i];
    gState.headerText[gState.headerLength] = '\0';
}
inline bool headerTextKept() { return gState.headerKept; }

// The gap has ended (the character after it, or the end of input, is put
// back): the header token is returned on the line where the gap began, with
// the gap's newlines pending for the next token, as if it were one match.
inline int endHeader() {
    gState.pendingNewlines += gReadPosition.line - gState.headerLine;
    gReadPosition.line = gState.headerLine;
    gState.headerKept = false;
    gState.headerIsToken = true;
    return tok::TC_Header;
}
inline void forgetHeaderText() { gState.headerIsToken = false; }

// A Coordinate DEF'd in the coord field of a PointSet (which the scanner
// skips) is sent to the builder as the parser would send one, so that a
// later "coord USE" finds its points; the PointSet still builds nothing.
// Only where VRML has a PointSet, as a Shape's geometry, and only in the
// PointSet's own body (keepsCoordinate).  `text` is the kept Coordinate's
// start, from "coord" to the "[" of its point list.
bool keepsCoordinate();
void beginKeptCoordinate(const char* text, std::size_t length);
// The kept Coordinate ends: its point list (when still open) and its node.
// The PointSet's own DEF name is pending again, as it was before it.
void endKeptCoordinate(bool listOpen);

// What a word (the identifier pattern) means under NORMAL.
enum class Word {
    Token,       // return `code`
    Def,         // DEF: a name follows
    Use,         // USE: a name follows
    Script,      // skip a Script body
    Proto,       // skip a PROTO declaration
    ExternProto, // skip an EXTERNPROTO declaration
    Route,       // skip a ROUTE statement
    PointSet,    // skip a PointSet node, which stands for a node reference
};

struct WordMeaning {
    Word word;
    int32_t code; // for Word::Token
};

// The control words of tokens.def first (PointSet among them), then the
// node-type and field keywords, else an identifier.
WordMeaning classifyWord(const char* text, std::size_t length);

// The length of the control word TO when a word in a ROUTE begins with it,
// else 0.  The word need not end there: "TOx" ends the source path at TO.
std::size_t leadingRouteTo(const char* text, std::size_t length);

// The action of a word under NORMAL: its token, or 0 when it began DEF, USE
// or a skip (the builder called, the start condition changed) and matching
// goes on.  Defined with the rules, whose start conditions it enters.
int onWord(const char* text, std::size_t length);

} // namespace scan
} // namespace hpsvrml
