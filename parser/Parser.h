// The parse driver.
#pragma once

namespace hpsvrml {

// Parses the scanner's input (setScannerInput) as one VRML 2.0 scene, sending
// builder events through the event entry points.  Resets scanner state first.
// Returns 0 when the input was accepted, 1 when the first syntax error, a
// parser stack overflow or a failed input ended the parse (one
// hps_VET_SyntaxError record, the partial scene destroyed).
int parseScene();

} // namespace hpsvrml
