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

#include "builder/CopyPairs.h"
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
    walkCopyPairs(original, copy, [this](const hpsNode& from, const hpsNode& to) {
        const auto* place = dynamic_cast<const hpsSeparator*>(&from);
        auto* copied = dynamic_cast<const hpsSeparator*>(&to);
        const auto it = place && copied ? placeIndex.find(place) : placeIndex.end();
        if (it == placeIndex.end()) return true;
        // Copies of copies copy the first original.
        const std::size_t index = it->second;
        const std::size_t first = placesMet[index].original == MetPlace::kRead ? index : placesMet[index].original;
        InlinePlace in{const_cast<hpsSeparator*>(copied), placesMet[first].in.urls, currentLine()};
        addPlace(in, first);
        return false; // a place is empty until its file is read
    });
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
