// Placeholder until the grammar lands: accepts nothing, builds nothing.
#include "parser/Parser.h"

namespace hpsvrml {
int parseScene() { return 0; }
} // namespace hpsvrml
