// What the generated grammar needs beside the event entry points: the string
// action, the list switch and the error hook, all defined in ParseDriver.cpp.
//
// Included at the top of the generated parser, so it also fixes the size of
// the state stack before the parser's own defaults are seen.
#pragma once

#include <cstdint>

#include "base/EventSink.h"
#include "scanner/Scanner.h"
#include "base/TokenCode.h"

namespace hpsvrml {

// At most this many states on the parser's stack, the start state included;
// one more push is a stack overflow, reported like a syntax error.
constexpr int kMaxParserStates = 2048;

// fieldValue with the text between the quotes of a string token.
void stringValue(const char* text);

// Names the list type the scanner reads next (0: no list open).  Every list
// switch the parser makes passes here.
void switchList(int32_t listType);

// The parser's source of tokens: the scanner's, less the elements of the open
// list, whose actions it performs itself (see ParseDriver.cpp).
int nextParserToken();

} // namespace hpsvrml

// The generated parser stores a state and then wants room for one more before
// the next push, so an array of N holds N - 1 states.  Both sizes are equal:
// the whole stack sits in the parse function's frame and never moves to the
// heap.
#define YYINITDEPTH (hpsvrml::kMaxParserStates + 1)
#define YYMAXDEPTH (hpsvrml::kMaxParserStates + 1)

// The generated parser's error hook (its prefix is hpsvrml_yy).
void hpsvrml_yyerror(const char* message);
