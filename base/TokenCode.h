// TokenCode: the numbering shared by scanner, parser and builder.
//
// Expanded from tokens.def.  Keyword enumerators are spelled exactly as the
// VRML keyword (tok::Transform, tok::translation, tok::Color, tok::color), so
// they live in their own namespace to keep words such as `size` or `string`
// out of the library's namespace.
#pragma once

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

// Ranges used by the builder's guards.
constexpr int32_t kFirstNodeType = tok::Anchor;    // 263
constexpr int32_t kLastNodeType = tok::WorldInfo;  // 316
constexpr int32_t kFirstField = tok::ambientIntensity; // 317
constexpr int32_t kLastField = tok::zSpacing;      // 448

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
