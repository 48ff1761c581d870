// The two guards that every builder event passes before it is translated:
// is the innermost open node a node type, and is the innermost open field
// one that the builder accepts.  Both ranges come from the token table.
#pragma once

#include <cstdint>

#include "base/TokenCode.h"

namespace hpsvrml {

// The header pseudo-node and the node types (the keyword-less code inside
// the node-type range included).
constexpr int isNodeTypeToken(int32_t t) {
    static_assert(tok::TC_Header + 1 == kFirstNodeType, "the header precedes the node types");
    return t >= tok::TC_Header && t <= kLastNodeType ? 1 : 0;
}

// Every field code except image (an SFImage, which the builder cannot take)
// and the keyword-less codes after endCap and after transparency.  Codes 0
// and 1 pass as well; no field event of the grammar carries them.
constexpr int isAcceptedFieldToken(int32_t t) {
    if (t == tok::TC_EndOfInput || t == 1) return 1;
    if (t < kFirstField || t > kLastField) return 0;
    return t != tok::image && t != tok::endCap + 1 && t != tok::transparency + 1 ? 1 : 0;
}

} // namespace hpsvrml
