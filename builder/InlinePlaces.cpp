// The Inline places of a read with hps_VRO_Inline: those the Inlines built
// (Translate.cpp, inlineEvent), those of USE copies, and the list the reader
// fills after the parse (InlineFiles.cpp).
//
// A USE copy is made while the places in what it copies are still empty,
// for the files are read once the parse is over.  Each place in the copy
// is therefore noted as a copy of the original's, and filled with a copy of
// what the original's holds once that is read, rather than by reading the
// file again.
#include <utility>
#include <vector>

#include "builder/SceneBuilder.h"
#include "base/ReadPosition.h"

namespace hpsvrml {

void SceneBuilder::addPlace(const InlinePlace& in, std::size_t original) {
    placesMet.push_back({in, original, false});
    try {
        placeIndex.emplace(in.place, placesMet.size() - 1);
    } catch (...) {
        placesMet.pop_back(); // the two stay in step
        throw;
    }
}

// A USE copy holds a place of its own for each Inline place in what it
// copies, filled once the original's file is read (InlineFiles.cpp).  The
// copy has the original's shape, as recordCopiedMeshOrigins relies on too.
void SceneBuilder::registerCopiedPlaces(const hpsNode& original, const hpsNode& copy) {
    std::vector<std::pair<const hpsNode*, const hpsNode*>> pending{{&original, &copy}};
    while (!pending.empty()) {
        const auto* from = dynamic_cast<const hpsSeparator*>(pending.back().first);
        const auto* to = dynamic_cast<const hpsSeparator*>(pending.back().second);
        pending.pop_back();
        if (!from || !to) continue;
        const auto it = placeIndex.find(from);
        if (it != placeIndex.end()) {
            // Copies of copies copy the first original.
            const std::size_t index = it->second;
            const std::size_t first = placesMet[index].original == MetPlace::kRead ? index : placesMet[index].original;
            InlinePlace in{const_cast<hpsSeparator*>(to), placesMet[first].in.urls, currentLine()};
            addPlace(in, first);
            continue; // a place is empty until its file is read
        }
        if (from->getNumChildren() != to->getNumChildren()) continue;
        for (int i = from->getNumChildren() - 1; i >= 0; --i)
            if (from->getChild(i) && to->getChild(i)) pending.emplace_back(from->getChild(i), to->getChild(i));
    }
}

InlineList SceneBuilder::inlinesToRead() const {
    InlineList list;
    list.copyCost = copyCost;
    // An unchosen original whose copies are in the scene: the first of
    // them reads the file, and the others copy that one.
    std::unordered_map<std::size_t, hpsSeparator*> standIn;
    for (const MetPlace& met : placesMet) {
        if (met.unchosen) continue;
        InlinePlace in = met.in;
        if (met.original != MetPlace::kRead) {
            const MetPlace& original = placesMet[met.original];
            if (!original.unchosen) {
                in.copyOf = original.in.place;
            } else {
                const auto it = standIn.find(met.original);
                if (it != standIn.end()) in.copyOf = it->second;
                else standIn.emplace(met.original, in.place);
            }
        }
        list.places.push_back(std::move(in));
    }
    return list;
}

} // namespace hpsvrml
