// Switch and LOD with hps_VRO_Choices: a Switch keeps its child
// choice[whichChoice] (none for -1, the default, or an index out of range),
// a LOD its first level, the most detailed.
//
// Neither builds a separator of its own, so its children's host nodes hang
// under the nearest enclosing one, in a row: the builder notes where each
// child's nodes begin among that separator's children (a child may build
// none, one or many), and takes the unchosen ones back when the node ends,
// for whichChoice may come after choice.  A child's end comes as an empty
// value of the choice or level field (EventSink::wantsChoiceEvents), so a
// NULL or a skipped PointSet, which build nothing, still count.  When the
// field repeats, its last value is the one kept, as for any field.
//
// A DEF inside an unchosen child still names its node, which a later USE
// copies: the children taken back are kept, detached, under a separator
// of the builder's own until the parse is over.  They leave no mesh origin
// record and no Inline to read in the scene's lists.
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <unordered_set>
#include <vector>

#include "builder/SceneBuilder.h"
#include "base/MeshOrigins.h"

namespace hpsvrml {

namespace {

int childCount(const hpsSeparator* separator) { return separator ? separator->getNumChildren() : 0; }

// whichChoice as VRML reads an SFInt32: decimal, or hexadecimal after 0x.
// False when the text holds no integer.
bool readChoiceIndex(const char* text, int& index) {
    const char* p = text;
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == ',') ++p;
    const char* digits = *p == '+' || *p == '-' ? p + 1 : p;
    const int base = digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X') ? 16 : 10;
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(p, &end, base);
    if (end == p) return false;
    // Beyond an int no child can be meant: any out-of-range index chooses none.
    index = errno == ERANGE || value < -1 || value > 0x7fffffff ? -1 : static_cast<int>(value);
    return true;
}

bool isChoiceList(TokenCode node, TokenCode field) {
    return (node == tok::Switch && field == tok::choice) || (node == tok::LOD && field == tok::level);
}

bool isInside(const hpsNode* node, const hpsSeparator* ancestor) {
    for (const hpsNode* n = node; n; n = n->getParent())
        if (n == ancestor) return true;
    return false;
}

} // namespace

int SceneBuilder::choiceEvent(TokenCode node, BuilderEvent event, TokenCode field, const char* text) {
    if (event == BuilderEvent::BeginNode) {
        openChoices.push_back({node, currentParent, childCount(currentParent), {},
                               node == tok::LOD ? 0 : -1, meshOriginCount(), placesMet.size()});
        return 1;
    }
    if (openChoices.empty()) return 1;
    if (event == BuilderEvent::EndNode) {
        const OpenChoice choice = std::move(openChoices.back());
        openChoices.pop_back();
        keepOnlyChosen(choice);
        return 1;
    }
    // A value that a field without field events sends (LOD's center) has
    // the field around the node on top, which may be an outer LOD's level:
    // it may end a level that was never begun, after the list, which
    // changes no choice (a LOD's choice is its first level).
    OpenChoice& choice = openChoices.back();
    if (isChoiceList(node, field)) {
        if (event == BuilderEvent::BeginField) choice.bounds.assign(1, childCount(choice.parent));
        else if (event == BuilderEvent::FieldValue) choice.bounds.push_back(childCount(choice.parent));
        return 1;
    }
    if (event == BuilderEvent::FieldValue && node == tok::Switch && field == tok::whichChoice) {
        if (!checkConversion(readChoiceIndex(text, choice.chosen) ? 0 : 1)) return 0;
    }
    return 1;
}

// Everything the node attached to its parent, but the chosen child's nodes,
// is set aside.  Counts beyond the parent's children (a child whose nodes
// went elsewhere after a failed attach) are cut to what is there.
void SceneBuilder::keepOnlyChosen(const OpenChoice& choice) {
    if (!choice.parent) return;
    const int end = choice.parent->getNumChildren();
    const auto clamp = [&](int at) { return std::min(std::max(at, choice.first), end); };
    int keepFrom = end, keepTo = end;
    const int children = static_cast<int>(choice.bounds.size()) - 1;
    if (choice.chosen >= 0 && choice.chosen < children) {
        keepFrom = clamp(choice.bounds[static_cast<std::size_t>(choice.chosen)]);
        keepTo = clamp(choice.bounds[static_cast<std::size_t>(choice.chosen) + 1]);
    }
    // Last first: each removal then finds its node at or near the end.
    std::vector<hpsTransform*> unchosenNodes;
    for (int i = end - 1; i >= std::min(choice.first, end); --i)
        if (i < keepFrom || i >= keepTo) unchosenNodes.push_back(choice.parent->getChild(i));
    unchosenNodes.erase(std::remove(unchosenNodes.begin(), unchosenNodes.end(), nullptr), unchosenNodes.end());
    if (!unchosenNodes.empty()) setAside(choice, unchosenNodes);
}

// What can run out of memory comes before the first node moves; a node
// whose move fails belongs to nobody and is freed (the read ends then).
void SceneBuilder::setAside(const OpenChoice& choice, const std::vector<hpsTransform*>& unchosenNodes) {
    if (!unchosen) unchosen.reset(new hpsSeparator());
    if (placesMet.size() > choice.firstPlace)
        markUnchosenPlaces(choice, std::unordered_set<const hpsNode*>(unchosenNodes.begin(), unchosenNodes.end()));
    setAsideOrigins(choice.firstOrigin, unchosenNodes);
    for (hpsTransform* node : unchosenNodes) {
        choice.parent->removeChild(node);
        try {
            unchosen->addChild(node);
        } catch (...) {
            delete node;
            throw;
        }
    }
    // The node attached last may be gone with them; the parent is what
    // popParent would leave current.
    if (currentNode && isInside(currentNode, unchosen.get())) currentNode = choice.parent;
}

// The Inlines inside the unchosen nodes are no part of the scene: their
// files are not read.  Only places met since the node began can be there.
void SceneBuilder::markUnchosenPlaces(const OpenChoice& choice,
                                      const std::unordered_set<const hpsNode*>& unchosenNodes) {
    for (std::size_t i = choice.firstPlace; i < placesMet.size(); ++i) {
        MetPlace& met = placesMet[i];
        if (met.unchosen) continue;
        const hpsNode* n = met.in.place;
        while (n && n->getParent() != choice.parent) n = n->getParent();
        if (n && unchosenNodes.count(n)) met.unchosen = true;
    }
}

// The unchosen meshes' records leave the list, which describes the scene
// alone; a USE copy of one of those meshes still finds its counts here.
void SceneBuilder::setAsideOrigins(std::size_t first, const std::vector<hpsTransform*>& unchosenNodes) {
    if (meshOriginCount() <= first) return;
    std::unordered_set<const hpsTriPolyMeshHaptic*> meshes;
    std::vector<const hpsNode*> pending(unchosenNodes.begin(), unchosenNodes.end());
    while (!pending.empty()) {
        const hpsNode* n = pending.back();
        pending.pop_back();
        if (const auto* mesh = dynamic_cast<const hpsTriPolyMeshHaptic*>(n)) meshes.insert(mesh);
        else if (const auto* sep = dynamic_cast<const hpsSeparator*>(n))
            for (int i = 0; i < sep->getNumChildren(); ++i)
                if (const hpsNode* child = sep->getChild(i)) pending.push_back(child);
    }
    if (meshes.empty()) return;
    for (std::size_t i = first; i < meshOriginCount(); ++i) {
        const hpsVRMLMeshOrigin& origin = meshOriginAt(i);
        if (meshes.count(origin.shape)) unchosenOrigins.emplace(origin.shape, origin);
    }
    eraseMeshOriginsOf(first, meshes);
}

void SceneBuilder::parseEnded() {
    valueSink = ValueSink::None;
    // No USE can follow: the names that pointed into what goes are forgotten too.
    firstNamed.clear();
    shapeGeometry.clear();
    unchosen.reset();
    unchosenOrigins.clear();
    openChoices.clear();
}

} // namespace hpsvrml
