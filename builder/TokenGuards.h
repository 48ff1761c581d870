// The two guards that every builder event passes before it is translated:
// is the innermost open node a node type, and is the innermost open field
// one that the builder accepts.  Both ranges, and what the builder refuses
// in the second, come from the token table.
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

// Which codes of the field range the builder accepts: every field keyword
// but the refused ones (HPS_REFUSED_FIELD), and the gaps marked Accepted.
// The refusals are applied last, wherever their rows stand.
struct AcceptedFields {
    static constexpr bool Accepted = true, Refused = false; // a gap's mark
    bool accepts[kLastField - kFirstField + 1];
    constexpr AcceptedFields() : accepts() {
#define HPS_FIELD(name, code) accepts[code - kFirstField] = true;
#define HPS_FIELD_GAP(code, builder) accepts[code - kFirstField] = builder;
#include "base/tokens.def"
#define HPS_REFUSED_FIELD(name) accepts[tok::name - kFirstField] = false;
#include "base/tokens.def"
    }
};

inline constexpr AcceptedFields kAcceptedFields{};

// The accepted field codes; codes 0 and 1 pass as well, no field event of
// the grammar carries them.
constexpr int isAcceptedFieldToken(int32_t t) {
    if (t == tok::TC_EndOfInput || t == 1) return 1;
    if (t < kFirstField || t > kLastField) return 0;
    return kAcceptedFields.accepts[t - kFirstField] ? 1 : 0;
}

} // namespace hpsvrml
