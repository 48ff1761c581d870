// The one read position (ReadPosition.h).
#include "base/ReadPosition.h"

namespace hpsvrml {

ReadPosition gReadPosition;
LineMap gLineMap;

} // namespace hpsvrml
