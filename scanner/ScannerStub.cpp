// Placeholder until the generated scanner lands: every input is empty.
#include "scanner/Scanner.h"

namespace hpsvrml {
namespace {
int32_t gExpected = -1;
InputSource* gInput = nullptr;
}
void setScannerInput(InputSource* in) { gInput = in; }
InputSource* scannerInput() { return gInput; }
const char* tokenText() { return ""; }
int currentLine() { return 1; }
void setExpectedFieldType(int32_t t) { gExpected = t; }
int32_t expectedFieldType() { return gExpected; }
void resetScanner() {}
} // namespace hpsvrml

int hpsvrml_yylex() { return 0; }
