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

// The parser's stack starts in the parse function's frame, with room for
// this many states (the start state included): files nest a few levels, and
// those cost no allocation.  Deeper nesting moves the stack to the heap,
// doubling it as often as needed.
constexpr int kParserStatesInFrame = 2048;

// fieldValue with the text between the quotes of a string token.
void stringValue(const char* text);

// Names the list type the scanner reads next (0: no list open).  Every list
// switch the parser makes passes here.
void switchList(int32_t listType);
// switchList for the lists of vectors, rotations or strings whose elements
// each send their value (Extrusion's and Inline's), where the same list type
// elsewhere sends nothing: until the next switch, the driver hands every
// element to its value action.
void switchValueList(int32_t listType);

// Switch's choice and LOD's level, for a sink that wants choice events
// (EventSink::wantsChoiceEvents): the field's events, an empty value after
// each of its elements, and whichChoice's value inside its own field
// events.  Any other sink gets whichChoice's value alone and nothing else,
// as for every field without field events.
void beginChoiceField(int32_t field);
void endChoiceElement();
void endChoiceField(int32_t field);
void choiceIndexValue(const char* text);

// The parser's source of tokens: the scanner's, less the elements of the open
// list, whose actions it performs itself (see ParseDriver.cpp).
int nextParserToken();

// Reads one SFImage value straight from the scanner, each integer sent as a
// field value; false after a syntax error, which it has reported.
bool imageValue();

} // namespace hpsvrml

// The generated parser stores a state and then wants room for one more before
// the next push, so an array of N holds N - 1 states.  The bound on growth
// is only there to keep the size of one allocation sane: 2^28 states are
// tens of millions of nested nodes, more than memory holds as a scene.
// Reaching it, or a failed allocation, ends the read as running out of
// memory does.
#define YYINITDEPTH (hpsvrml::kParserStatesInFrame + 1)
#define YYMAXDEPTH (1 << 28)
#define YYMALLOC hpsvrml::allocateParserStack
#define YYFREE hpsvrml::freeParserStack

#include <cstddef>
#include <cstdlib>

namespace hpsvrml {
// malloc for the parser's stack, failing beyond setParserAllocationLimit.
void* allocateParserStack(std::size_t bytes);
// free for it.  The two keep the block in use known, so that the parse
// driver can free it when an exception leaves the parser midway (which then
// cannot free it itself).
void freeParserStack(void* block);
} // namespace hpsvrml

// The generated parser's error hook (its prefix is hpsvrml_yy).
void hpsvrml_yyerror(const char* message);
