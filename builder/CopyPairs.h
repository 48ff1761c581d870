// Walking a subtree and its USE copy side by side.
#pragma once

#include <utility>
#include <vector>

#include <hpsHAPTOS.h>

namespace hpsvrml {

// Visits each node of `original` with its counterpart in `copy` (a Clone of
// it, of the same shape), in pre-order: `visit(from, to)` returns whether to
// go on below the pair.  Below a separator whose copy holds a different
// number of children (the host left out one it could not copy) the two are
// no longer paired, and the walk does not go on there.
template <class Visit>
void walkCopyPairs(const hpsNode& original, const hpsNode& copy, Visit visit) {
    std::vector<std::pair<const hpsNode*, const hpsNode*>> pending{{&original, &copy}};
    while (!pending.empty()) {
        const auto [from, to] = pending.back();
        pending.pop_back();
        if (!visit(*from, *to)) continue;
        const auto* a = dynamic_cast<const hpsSeparator*>(from);
        const auto* b = dynamic_cast<const hpsSeparator*>(to);
        if (!a || !b || a->getNumChildren() != b->getNumChildren()) continue;
        // Last child pushed first, so that the pairs come in scene order.
        for (int i = a->getNumChildren() - 1; i >= 0; --i)
            if (a->getChild(i) && b->getChild(i)) pending.emplace_back(a->getChild(i), b->getChild(i));
    }
}

} // namespace hpsvrml
