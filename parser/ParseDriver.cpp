// parseScene: one run of the generated parser over the scanner's input, and
// the small pieces of code its actions call.
//
// The generated parser keeps its stack in its own frame (sized in
// GrammarActions.h) until deep nesting moves it to the heap; it stops at the
// first syntax error.  Its error-token rule aborts at once, so the error hook below runs
// exactly once per failed read and no event follows it.
#include "parser/Parser.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "parser/GrammarActions.h"
#include "base/InputSource.h"
#include "base/ElementRun.h"
#include "base/Messages.h"
#include "base/ReadBudget.h"
#include "base/ValueText.h"
#include "vrml.hpp"

// The lookahead of the generated parser; the hook asks whether it is the end
// of input, after which the scanner's token text means nothing.
extern int hpsvrml_yychar;

namespace hpsvrml {

// The generated symbols must carry the codes of the one token table.
#define HPS_SAME_CODE(name) static_assert(int(TK_##name) == int(tok::name), #name);
#define HPS_PUNCT(name, code) HPS_SAME_CODE(name)
#define HPS_NODE_TYPE(name, code) HPS_SAME_CODE(name)
#define HPS_FIELD(name, code) HPS_SAME_CODE(name)
#define HPS_VALUE(name, code) HPS_SAME_CODE(name)
#include "base/tokens.def"
static_assert(int(TK_YYEOF) == int(tok::TC_EndOfInput), "end of input");
#undef HPS_SAME_CODE

namespace {

// Strings are copied into this buffer; only longer ones need the heap.
char gStringBuffer[4096];

ListSwitchObserver gListObserver = nullptr;

// The list the parser opened last (its switchList code): 0 when none is
// open, -1 before the header.
int32_t gOpenList = -1;
// The open list was opened by switchValueList: its elements send values.
bool gOpenListSendsValues = false;
bool gListFastPath = true;

// What the grammar does with one element of a list of type `list`.
enum class ElementAction { NotAnElement, Value, String, Nothing };

// The element action of a vector, rotation or string list: none, unless the
// list was opened by switchValueList.
inline ElementAction silentUnlessValues(bool matches, ElementAction value) {
    if (!matches) return ElementAction::NotAnElement;
    return gOpenListSendsValues ? value : ElementAction::Nothing;
}

// Mirrors the list rules of vrml.y: floatList takes sfFloatValue (TC_Int32 or
// TC_Float, each sending its text), vec3fList sfVec3fValue, int32List
// sfInt32Value; vec2fList, rotationList and stringList take their bare token
// and send nothing, while vec2fValueList, rotationValueList and
// stringValueList take sfVec2fValue, sfRotationValue and sfStringValue.
// MFNode lists hold statements: no shortcut there.
inline ElementAction elementAction(int32_t list, int code) {
    switch (list) {
    case tok::TC_MFFloat:
        return code == tok::TC_Float || code == tok::TC_Int32 ? ElementAction::Value
                                                               : ElementAction::NotAnElement;
    case tok::TC_MFVec3f:
        return code == tok::TC_Vec3f ? ElementAction::Value : ElementAction::NotAnElement;
    case tok::TC_MFInt32:
        return code == tok::TC_Int32 ? ElementAction::Value : ElementAction::NotAnElement;
    case tok::TC_MFVec2f: return silentUnlessValues(code == tok::TC_Vec2f, ElementAction::Value);
    case tok::TC_MFRotation: return silentUnlessValues(code == tok::TC_Rotation, ElementAction::Value);
    case tok::TC_MFString: return silentUnlessValues(code == tok::TC_String, ElementAction::String);
    default:
        return ElementAction::NotAnElement;
    }
}

// Lists whose elements may come in runs.  Vec2f and rotation elements have
// no action at all, so their runs pass by without a taker, unless the list
// sends its values; then the builder is asked, as for any other list.
inline bool hasElementRuns(int32_t list) {
    return list == tok::TC_MFInt32 || list == tok::TC_MFVec3f || list == tok::TC_MFVec2f ||
           list == tok::TC_MFRotation;
}
inline bool elementsAreSilent(int32_t list) {
    return (list == tok::TC_MFVec2f || list == tok::TC_MFRotation) && !gOpenListSendsValues;
}

bool gElementRuns = true;
ElementRun gRun;
std::size_t gElementsInRuns = 0;

// Takes elements of the open list in runs while the builder takes them
// whole; stops at the first run cut short, by the builder (an element it
// wants to see alone, for example one whose conversion fails and must be
// reported on its own line) or by the scanner (the "]", the end of the
// buffered text, anything its fast path leaves to the rules).
void takeElementRuns() {
    if (!hasElementRuns(gOpenList)) return;
    const bool silent = elementsAreSilent(gOpenList);
    for (;;) {
        if (!silent && !takesElementRuns()) return;
        const std::size_t scanned = scanElementRun(gRun);
        if (scanned == 0) return;
        const std::size_t taken = silent ? scanned : std::min(fieldValueRun(gRun), scanned);
        takeElementRun(gRun, taken);
        gElementsInRuns += taken;
        if (taken < ElementRun::kCapacity) return;
    }
}

// The input's failure, when there is one, explains the end of the read better
// than whatever token the parser stopped on.  Damage in compressed input may
// first show as odd text, before the stream's check fails, so the rest of the
// stream is checked before the token is blamed.
const char* failureText() {
    InputSource* input = scannerInput();
    if (!input) return nullptr;
    input->checkRest();
    return input->failed() ? input->failureMessage() : nullptr;
}

// The message of a syntax error at the token `code` just scanned: its text;
// nothing at the end of input; at a NUL byte, whose text is empty, what it
// is.
const char* errorTokenText(int code) {
    if (code == tok::TC_EndOfInput) return "";
    if (code == kNulByteCode) return msg::NulByte;
    return tokenText();
}

// Reports a syntax error at `code`, the token just scanned, unless a failed
// input explains the end of the parse better.
void reportParseError(int code) {
    const char* message = failureText();
    if (!message) message = errorTokenText(code);
    reportSyntaxError(currentLine(), message);
    switchList(0);
}

// Reports `code`, the token that breaks an image, as the syntax error.
bool imageBrokenAt(int code) {
    reportParseError(code);
    return false;
}

// One of an image's three sizes: a decimal or hexadecimal integer, not
// negative.  Sizes beyond 2^32 are kept at that (no file holds so many
// pixels, and their count must not wrap).
bool imageSize(const char* text, std::uint64_t& size) {
    const bool hex = text[0] == '0' && (text[1] | 0x20) == 'x';
    const char* digits = hex ? text + 2 : text;
    if (*digits == '-' || *digits == '\0') return false;
    size = 0;
    for (const char* p = digits; *p; ++p) {
        const unsigned d = (*p >= '0' && *p <= '9') ? unsigned(*p - '0') : unsigned((*p | 0x20) - 'a' + 10);
        size = std::min<std::uint64_t>(size * (hex ? 16 : 10) + d, std::uint64_t(1) << 32);
    }
    return true;
}

} // namespace

namespace {

// Copies the n characters at `from` to `to` with VRML's two escapes undone:
// \" stands for a quote and \\ for a backslash; a backslash before any
// other character stays as it is.  Returns the length written.
std::size_t unescape(const char* from, std::size_t n, char* to) {
    std::size_t out = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (from[i] == '\\' && i + 1 < n && (from[i + 1] == '"' || from[i + 1] == '\\')) ++i;
        to[out++] = from[i];
    }
    return out;
}

} // namespace

void stringValue(const char* text) {
    // A string token holds at least its two quotes; the closing one may be
    // the newline of an unterminated string.
    std::size_t length = std::strlen(text);
    std::size_t inner = length >= 2 ? length - 2 : 0;
    if (inner < sizeof gStringBuffer) {
        gStringBuffer[unescape(text + 1, inner, gStringBuffer)] = '\0';
        fieldValue(gStringBuffer);
        return;
    }
    // A long one is unescaped where it stands (the text only shrinks), and
    // lent to the builder: a copy would double what a long string costs.
    char* const inside = mutableTokenText() + 1;
    const std::size_t n = unescape(inside, inner, inside);
    inside[n] = '\0'; // over the closing quote, or inside the text
    const LentValueText lent(inside, n);
    fieldValue(inside);
}

bool imageValue() {
    // Every integer of the value is one element of an integer list to the
    // scanner, which so reads "2 2 3" as three tokens, not as a group.
    switchList(tok::TC_MFInt32);
    int code = hpsvrml_yylex();
    if (code == '[') {
        // The bracketed list: any number of integers.
        while ((code = hpsvrml_yylex()) == tok::TC_Int32) fieldValue(tokenText());
        if (code != tok::TC_CloseBracket) return imageBrokenAt(code);
        switchList(0);
        return true;
    }
    std::uint64_t size[3];
    for (int i = 0; i < 3; ++i) {
        if (i > 0) code = hpsvrml_yylex();
        if (code != tok::TC_Int32 || !imageSize(tokenText(), size[i])) return imageBrokenAt(code);
        fieldValue(tokenText());
    }
    // width x height pixels follow; the token after them is the parser's.
    for (std::uint64_t left = size[0] * size[1]; left > 0; --left) {
        if ((code = hpsvrml_yylex()) != tok::TC_Int32) return imageBrokenAt(code);
        fieldValue(tokenText());
    }
    switchList(0);
    return true;
}

void switchList(int32_t listType) {
    gOpenList = listType;
    gOpenListSendsValues = false;
    setExpectedFieldType(listType);
    if (gListObserver) gListObserver(listType);
}

void switchValueList(int32_t listType) {
    switchList(listType);
    gOpenListSendsValues = true;
}

void beginChoiceField(int32_t field) {
    if (wantsChoiceEvents()) beginField(static_cast<TokenCode>(field));
}

void endChoiceElement() {
    if (wantsChoiceEvents()) fieldValue("");
}

void endChoiceField(int32_t field) {
    if (wantsChoiceEvents()) endField(static_cast<TokenCode>(field));
}

void choiceIndexValue(const char* text) {
    if (!wantsChoiceEvents()) {
        fieldValue(text);
        return;
    }
    beginField(tok::whichChoice);
    fieldValue(text);
    endField(tok::whichChoice);
}

void setListSwitchObserver(ListSwitchObserver observer) { gListObserver = observer; }

void setParserListFastPath(bool enabled) { gListFastPath = enabled; }

void setParserElementRuns(bool enabled) { gElementRuns = enabled; }

namespace {
std::size_t gStackAllocationLimit = 0;
}

void setParserAllocationLimit(std::size_t bytes) { gStackAllocationLimit = bytes; }

// The heap block that holds the parser's stack now, null while the stack is
// in the parser's frame.  Growing allocates the new block before it frees the
// old one, so the latest allocation is always the one in use.
void* gParserStackBlock = nullptr;

void* allocateParserStack(std::size_t bytes) {
    if (gStackAllocationLimit && bytes > gStackAllocationLimit) return nullptr;
    void* block = std::malloc(bytes);
    if (block) gParserStackBlock = block;
    return block;
}

void freeParserStack(void* block) {
    if (block == gParserStackBlock) gParserStackBlock = nullptr;
    std::free(block);
}

namespace {

// After an exception out of the parser: its stack block, when it had moved
// to the heap, is still allocated.
void releaseParserStack() {
    freeParserStack(gParserStackBlock);
}

} // namespace

std::size_t parserElementsInRuns() { return gElementsInRuns; }

namespace {

// The lists whose elements the driver may take from the parser (MFNode lists
// hold statements, and 0 and -1 are no list).
inline bool hasElements(int32_t list) {
    switch (list) {
    case tok::TC_MFFloat:
    case tok::TC_MFVec3f:
    case tok::TC_MFInt32:
    case tok::TC_MFVec2f:
    case tok::TC_MFRotation:
    case tok::TC_MFString: return true;
    default: return false;
    }
}

// The elements of a mesh's lists are nearly all the tokens of a large file,
// and each one costs the table-driven parser a shift and two reductions.
// Inside an open list the outcome of those is fixed: the element is shifted,
// its value rule reduces at once (a consistent state, no lookahead), its
// action runs, and the list rule folds it in, leaving the parser in the very
// state it was in before.  So the element's action is run here, straight
// after the scanner returned it, exactly when the parser would have run it
// (same token text, same line), and the parser only ever sees the tokens
// that change its state: the "]", or whatever does not belong in the list
// and is then its syntax error.
__attribute__((noinline)) int nextTokenAfterElements() {
    for (;;) {
        if (gListFastPath && gElementRuns) takeElementRuns();
        const int code = hpsvrml_yylex();
        if (!gListFastPath) return code;
        switch (elementAction(gOpenList, code)) {
        case ElementAction::NotAnElement: return code;
        case ElementAction::Value: fieldValue(tokenText()); break;
        case ElementAction::String: stringValue(tokenText()); break;
        case ElementAction::Nothing: break;
        }
    }
}

} // namespace

// Between nodes and fields, and in lists of nodes, where most tokens of a
// scene of small nodes are read, no element can come: the scanner's token is
// the parser's, with no look at the list.
int nextParserToken() {
    if (!hasElements(gOpenList)) return hpsvrml_yylex();
    return nextTokenAfterElements();
}

int parseScene() {
    resetScanner();
    switchList(-1);
    int result;
    try {
        result = hpsvrml_yyparse();
    } catch (const ScannerOutOfMemory&) {
        releaseParserStack();
        reportSyntaxError(currentLine(), msg::TokenBufferOverflow);
        switchList(0);
        return 1;
    } catch (const std::bad_alloc&) {
        releaseParserStack();
        reportSyntaxError(currentLine(), msg::OutOfMemory);
        switchList(0);
        return 1;
    } catch (const OverBudget& over) {
        // Past the read's output budget: ended like running out of memory,
        // with the record that names the node and the budget.
        releaseParserStack();
        reportSyntaxError(over.line, over.message.c_str());
        switchList(0);
        return 1;
    }
    if (result != 0) return 1; // the hook has reported it (2: out of memory)
    if (const char* failure = failureText()) {
        // The input broke off; what was parsed is only part of the file.
        reportSyntaxError(currentLine(), failure);
        switchList(0);
        return 1;
    }
    return 0;
}

} // namespace hpsvrml

// Called once for a token that fits nowhere or the end of input inside a
// node, and for a stack that cannot grow any more, the only case the
// generated parser's message tells apart: it is then "memory exhausted".
void hpsvrml_yyerror(const char* message) {
    using namespace hpsvrml;
    if (message && std::strcmp(message, "memory exhausted") == 0) {
        reportSyntaxError(currentLine(), msg::OutOfMemory);
        switchList(0);
        return;
    }
    reportParseError(hpsvrml_yychar);
}
