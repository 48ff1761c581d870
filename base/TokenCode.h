// TokenCode: the numbering shared by scanner, parser and builder.
//
// Expanded from tokens.def.  Keyword enumerators are spelled exactly as the
// VRML keyword (tok::Transform, tok::translation, tok::Color, tok::color), so
// they live in their own namespace to keep words such as `size` or `string`
// out of the library's namespace.
#pragma once

#include <cstddef>
#include <cstdint>

namespace hpsvrml {
namespace tok {

enum TokenCode : int32_t {
    TC_EndOfInput = 0,
    TC_ErrorRecovery = 256, // reserved for the parser; never scanned
#define HPS_PUNCT(name, code) name = code,
#define HPS_NODE_TYPE(name, code) name = code,
#define HPS_FIELD(name, code) name = code,
#define HPS_VALUE(name, code) name = code,
#define HPS_LIST_TYPE(name, code) name = code,
#include "tokens.def"
};

} // namespace tok

using TokenCode = tok::TokenCode;

// The codes of the node-type and field ranges, keywords and gaps alike.
namespace tokrange {

constexpr int32_t kNodeTypes[] = {
#define HPS_NODE_TYPE(name, code) code,
#define HPS_NODE_TYPE_GAP(code) code,
#include "tokens.def"
};

constexpr int32_t kFields[] = {
#define HPS_FIELD(name, code) code,
#define HPS_FIELD_GAP(code, builder) code,
#include "tokens.def"
};

struct Span {
    int32_t first, last;
};

template <std::size_t N>
constexpr Span spanOf(const int32_t (&codes)[N]) {
    Span s{codes[0], codes[0]};
    for (int32_t c : codes) {
        if (c < s.first) s.first = c;
        if (c > s.last) s.last = c;
    }
    return s;
}

// Every code from the first to the last of a range listed, each once: none
// is left out or given twice.
template <std::size_t N>
constexpr bool listsEachOnce(const int32_t (&codes)[N]) {
    for (std::size_t i = 0; i < N; ++i)
        for (std::size_t j = i + 1; j < N; ++j)
            if (codes[i] == codes[j]) return false;
    return spanOf(codes).last - spanOf(codes).first + 1 == static_cast<int32_t>(N);
}

} // namespace tokrange

// Ranges used by the builder's guards.
constexpr int32_t kFirstNodeType = tokrange::spanOf(tokrange::kNodeTypes).first;
constexpr int32_t kLastNodeType = tokrange::spanOf(tokrange::kNodeTypes).last;
constexpr int32_t kFirstField = tokrange::spanOf(tokrange::kFields).first;
constexpr int32_t kLastField = tokrange::spanOf(tokrange::kFields).last;

static_assert(kFirstNodeType == 263 && kLastNodeType == 316, "node types are 263..316");
static_assert(kFirstField == 317 && kLastField == 448, "fields are 317..448");
static_assert(tokrange::listsEachOnce(tokrange::kNodeTypes), "each node-type code is listed once");
static_assert(tokrange::listsEachOnce(tokrange::kFields), "each field code is listed once");

// What the scanner does with a control word (HPS_CONTROL in tokens.def).
enum class ControlWord : uint8_t {
    None,        // no control word: a keyword, or an identifier
    Def,         // DEF: the name after it names the next node
    Use,         // USE: the name after it stands for a node
    Script,      // a Script node, skipped
    Proto,       // a PROTO declaration, skipped
    ExternProto, // an EXTERNPROTO declaration, skipped
    Route,       // a ROUTE statement, skipped
    RouteTo,     // ends a ROUTE's source path; elsewhere an identifier
    PointSet,    // a PointSet node, skipped; it stands for a node reference
    Bool,        // TRUE, FALSE: an SFBool value
    Null,        // NULL: no node, in place of one
    Identifier,  // IS: an identifier, as it can only mean something in a
                 // PROTO body, which is skipped
};

// What the table says of a word: its keyword code (0 for none) and its
// control meaning (None for none).
struct WordEntry {
    int32_t code;
    ControlWord control;
};

// Word text -> entry, for node-type, field and control words (case-sensitive);
// {0, None} for any other text.  Defined in TokenCode.cpp.
WordEntry lookupWord(const char* text, unsigned length);

// Keyword text -> code, for node-type and field keywords only; 0 otherwise.
inline int32_t keywordCode(const char* text, unsigned length) {
    return lookupWord(text, length).code;
}

// Code -> keyword or token name ("Transform", "TC_Vec3f"), or null.
const char* tokenName(int32_t code);

} // namespace hpsvrml
