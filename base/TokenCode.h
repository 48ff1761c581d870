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

// Keyword text -> code, for node-type and field keywords only (case-sensitive).
// Returns 0 when the text is no keyword.  Defined in TokenCode.cpp.
int32_t keywordCode(const char* text, unsigned length);

// Code -> keyword or token name ("Transform", "TC_Vec3f"), or null.
const char* tokenName(int32_t code);

} // namespace hpsvrml
