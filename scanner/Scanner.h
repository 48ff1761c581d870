// The scanner's interface to the parser, the builder and the read entry.
//
// All scanner state is process-wide; one read at a time.
#pragma once

#include <cstdint>

#include "scanner/TokenCode.h"

// The scanner: flex rules (prefix hpsvrml_yy) behind hand-written fast paths,
// all hidden like every internal symbol, so an application's own yylex never
// meets them.  Returns the next TokenCode, 0 at the end of input.
int hpsvrml_yylex();

namespace hpsvrml {

class InputSource;

// Input for the next read; set by the read entry before parseScene.
void setScannerInput(InputSource* input);
// The input set last (the parse driver asks it whether it failed), or null.
InputSource* scannerInput();

// Text of the token just returned, NUL-terminated, valid until the next call.
const char* tokenText();

// Line on which the token just returned begins (from 1).
int currentLine();

namespace scan {
// The integer list element returned last, when the list fast path read it
// as a decimal number that fits an int (text null otherwise).
struct ScannedInt {
    const char* text = nullptr;
    int value = 0;
};
extern ScannedInt gScannedInt;
} // namespace scan

// True, with the value that "%d" reads from `text`, when `text` is the text
// of the token just returned and the scanner has already read that token as
// a decimal integer: the conversion of a mesh's indices need not read their
// digits a second time.  False otherwise (the caller then converts the text).
inline bool scannedInt(const char* text, int* value) {
    if (!text || text != scan::gScannedInt.text) return false;
    *value = scan::gScannedInt.value;
    return true;
}

// The list type the parser expects next: a list-type code, 0 for none, -1
// before the header.  Chooses the start condition at every call.
void setExpectedFieldType(int32_t listType);
int32_t expectedFieldType();

// Empty buffer, start condition HEADER, line 1.
void resetScanner();

// Thrown out of hpsvrml_yylex only when memory for a token runs out; the parse
// driver catches it and ends the read as a syntax error ("Token buffer
// overflow").  Nothing else in the scanner throws.
struct ScannerOutOfMemory {};

} // namespace hpsvrml
