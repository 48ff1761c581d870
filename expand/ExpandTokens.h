// The expansion stage's own view of VRML text: words, strings and the four
// brackets, each with the line it begins on.
//
// The stage needs no more than that to find where a definition, an instance
// or a field value ends; what the words mean is the scanner's and the
// parser's business once the expanded text reaches them.  Comments, commas
// and blanks separate tokens and are dropped.  The characters are classed as
// the scanner classes them (base/CharClasses.h); a word is a run between gaps
// and delimiters, so where the scanner's identifiers, numbers and stray
// characters touch they make one word here, and a number group is a word
// per number.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace hpsvrml {
namespace expand {

enum class TokenKind : unsigned char { Word, String, OpenBrace, CloseBrace, OpenBracket, CloseBracket };

struct Token {
    TokenKind kind;
    std::string_view text; // into the text the tokens were split from
    int line;
};

// The words of PROTO and EXTERNPROTO definitions, from base/tokens.def: its
// control words (PROTO, IS, DEF, USE ...), then the interface words.  The
// interface field types are words too, with the codes of fieldtype::
// (base/ValueShapes.h).
enum ProtoWord : int {
    W_None = 0,
#define HPS_CONTROL(word, meaning) W_##word,
#include "base/tokens.def"
#define HPS_PROTO_WORD(name, code) W_##name = code,
#include "base/tokens.def"
};
// Code of `text` among those words and the field types, 0 when it is none
// of them.
int protoWordCode(std::string_view text);
inline bool isWord(const Token& t, int code) { return t.kind == TokenKind::Word && protoWordCode(t.text) == code; }

// A file's text split into tokens; the text must outlive them.  The header
// line (the first line, whatever it holds) is not split: it is handed on
// as written, in `header`, with its newline.
struct TokenizedText {
    std::string_view header;
    std::vector<Token> tokens;
};
TokenizedText tokenize(std::string_view text);

} // namespace expand
} // namespace hpsvrml
