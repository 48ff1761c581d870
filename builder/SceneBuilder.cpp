// SceneBuilder: the builder's state, its event protocol, the attach
// operations, DEF and USE, and the teardown of a partial scene.
//
// Errors are recorded, never thrown: a failed attach leaves the tree as it
// was and the parse goes on.  currentParent and currentNode are plain
// pointers into the tree under root, which the builder never deletes except
// after a syntax error.
#include "builder/SceneBuilder.h"

#include <iostream>
#include <new>

#include "base/ErrorList.h"
#include "base/MeshOrigins.h"
#include "base/Messages.h"
#include "base/HostClasses.h"
#include "base/ReadBudget.h"

namespace hpsvrml {

std::size_t copyCostOf(const hpsNode* node) {
    std::size_t cost = 0;
    std::vector<const hpsNode*> pending{node};
    while (!pending.empty()) {
        const hpsNode* n = pending.back();
        pending.pop_back();
        cost += 8;
        if (auto* sep = dynamic_cast<const hpsSeparator*>(n)) {
            for (int i = 0; i < sep->getNumChildren(); ++i)
                if (const hpsNode* child = sep->getChild(i)) pending.push_back(child);
        } else if (auto* mesh = dynamic_cast<const hpsTriPolyMeshHaptic*>(n)) {
            if (const hpsTriPolyMesh* m = mesh->getMesh())
                cost += static_cast<std::size_t>(m->getNumVertices()) + static_cast<std::size_t>(m->getNumTriPolys());
        }
    }
    return cost;
}

namespace {

// Copies double a scene with every USE of a node inside itself, so a few
// hundred bytes of text could ask for more memory than any machine has.
constexpr std::size_t kDefaultCopyLimit = kUseCopyLimit;
std::size_t gCopyLimit = kDefaultCopyLimit;

} // namespace

void setUseCopyLimit(std::size_t cost) { gCopyLimit = cost ? cost : kDefaultCopyLimit; }
std::size_t useCopyLimit() { return gCopyLimit; }

// The root is made last, once every member stands: a member whose making
// runs out of memory then leaves no root behind that nobody would free.
SceneBuilder::SceneBuilder(unsigned options) : options_(options) {
    root = new hpsSeparator();
    currentParent = root;
}

SceneBuilder::~SceneBuilder() = default;

// ---------------------------------------------------------------------------
// Events

int SceneBuilder::beginNode(TokenCode nodeType) {
    valueSink = ValueSink::None;
    nodeTypeStack.push_back(nodeType);
    const int result = translateEvent(BuilderEvent::BeginNode, "");
    // A DEF name belongs to the node that this beginNode attached, if any;
    // a node type that attaches nothing (Shape, Appearance ...) gives it to
    // no host node, and keeps it only for the USEs of it.
    if (defPending && !defName.empty()) rememberNameOfNodeThatBuildsNothing(nodeType, defName);
    defPending = 0;
    defName.clear();
    return result;
}

int SceneBuilder::endNode(TokenCode nodeType) {
    valueSink = ValueSink::None;
    endNamedData(nodeType);
    const int result = translateEvent(BuilderEvent::EndNode, "");
    if (!nodeTypeStack.empty()) nodeTypeStack.pop_back();
    return result;
}

int SceneBuilder::beginField(TokenCode field) {
    valueSink = ValueSink::None;
    fieldStack.push_back(field);
    return translateEvent(BuilderEvent::BeginField, "");
}

int SceneBuilder::endField(TokenCode) {
    valueSink = ValueSink::None;
    const int result = translateEvent(BuilderEvent::EndField, "");
    if (!fieldStack.empty()) fieldStack.pop_back();
    return result;
}

int SceneBuilder::fieldValue(const char* text) {
    if (!text) text = "";
    if (valueSink != ValueSink::None) return collectToSink(text);
    return translateEvent(BuilderEvent::FieldValue, text);
}

void SceneBuilder::markDefPending() {
    valueSink = ValueSink::None;
    defPending = 1;
}

void SceneBuilder::setDefName(const char* name) {
    valueSink = ValueSink::None;
    defName.assign(name ? name : "");
}

// ---------------------------------------------------------------------------
// Attaching

void SceneBuilder::attachChild(hpsSeparator* parent, hpsTransform* node) {
    try {
        parent->addChild(node);
    } catch (...) {
        // No room in the parent's list: the node belongs to nobody yet.
        if (node && !node->getParent()) delete node;
        throw;
    }
    currentNode = node;
    if (!namedShape.empty() && !namedShapeBuilt) namedShapeBuilt = node;
    if (defPending) {
        if (node) node->setName(hpsNodeName(defName.c_str()));
        defPending = 0;
    }
    if (!node || node->getParent() != parent) return;
    // A node made by this builder has no children yet: its own name is all
    // there is to remember (and most nodes have none).  A USE copy brings
    // its named descendants along.
    if (node == usedCopy) rememberNames(node);
    else if (!node->getName().empty()) firstNamed.emplace(node->getName().c_str(), node);
}

// Nodes are only ever appended below root or an open group, and the open
// groups are the last child of the one above, so every node attached comes
// after all others in pre-order: the first node attached with a name is the
// one root->getByName finds, and a copy's own nodes follow in its pre-order.
// Looking it up here spares each USE a walk over the whole scene.
void SceneBuilder::rememberNames(hpsNode* subtree) {
    std::vector<hpsNode*> pending{subtree};
    while (!pending.empty()) {
        hpsNode* n = pending.back();
        pending.pop_back();
        if (!n->getName().empty()) firstNamed.emplace(n->getName().c_str(), n);
        if (auto* sep = dynamic_cast<hpsSeparator*>(n))
            for (int i = sep->getNumChildren() - 1; i >= 0; --i)
                if (hpsNode* child = sep->getChild(i)) pending.push_back(child);
    }
}

hpsNode* SceneBuilder::findNamed(const char* name) const {
    if (!*name) return nullptr; // an empty name names nothing
    if (root->getName() == hpsNodeName(name)) return root; // WorldInfo's title, first in pre-order
    const auto it = firstNamed.find(name);
    return it == firstNamed.end() ? nullptr : it->second;
}

void SceneBuilder::addNode(hpsTransform* node) {
    if (!node) {
        recordHere(hps_VET_CannotAddNullNode);
        return;
    }
    if (!currentParent) {
        recordHere(hps_VET_CurrentNodeIsNull);
        delete node; // never attached, so nobody else would free it
        return;
    }
    attachChild(currentParent, node);
}

bool SceneBuilder::pushParent(hpsSeparator* separator) {
    if (!separator) {
        recordHere(hps_VET_AttemptToPushNullNode);
        return false;
    }
    if (!currentParent) {
        recordHere(hps_VET_CouldNotFindParentNode);
        delete separator;
        return false;
    }
    attachChild(currentParent, separator);
    currentParent = separator;
    return true;
}

void SceneBuilder::popParent() {
    if (!currentParent) {
        recordHere(hps_VET_CouldNotFindParentNode);
        return;
    }
    hpsSeparator* p = currentParent->getParent();
    if (!p) {
        if (currentParent == root) p = root; // popping at the root stays there
        else recordHere(hps_VET_CouldNotFindParentNode);
    }
    currentNode = p;
    currentParent = p;
}

void SceneBuilder::saveState() {
    if (savedStateActive) return;
    savedCurrentNode = currentNode;
    savedCurrentParent = currentParent;
    savedStateActive = 1;
}

void SceneBuilder::restoreState() {
    if (!savedStateActive) return;
    currentNode = savedCurrentNode;
    currentParent = savedCurrentParent;
    savedStateActive = 0;
}

// ---------------------------------------------------------------------------
// DEF and USE

void SceneBuilder::useNode(const char* name) {
    valueSink = ValueSink::None;
    if (!name) name = "";
    if (!root) {
        recordHere(hps_VET_RootNodeIsNull, msg::UseName);
        return;
    }
    if (useSharedData(name)) return;
    hpsNode* found = findNamed(name);
    if (!found) found = findShapeGeometry(name);
    if (!found) {
        // A name that the file gave to a node building nothing is no loss.
        if (!isDefinedName(name)) {
            std::cout << msg::NodeNameNotFound << name << std::endl;
            recordMissingName(name);
        }
        return;
    }
    hpsSeparator* parent = currentParent;
    if (!parent) {
        recordHere(hps_VET_CouldNotFindParentNode, msg::UseName);
        parent = root;
    }
    const std::size_t cost = copyCostOf(found);
    if (copyCost + cost > gCopyLimit) throw std::bad_alloc(); // ends the read: "out of memory"
    copyCost += cost;
    // The copy is taken now: later changes to the named node do not reach it.
    hpsNode* copy = found->Clone();
    hpsTransform* node = copy ? copy->AsTransform() : nullptr;
    if (!node) {
        delete copy; // nothing of that kind can hang in the tree
        return;
    }
    usedCopy = node;
    attachChild(parent, node);
    usedCopy = nullptr;
    if (node->getParent() != parent) return;
    recordCopiedMeshOrigins(*found, *node, &unchosenOrigins);
    if (!placeIndex.empty()) registerCopiedPlaces(*found, *node);
    if (!exactScales.empty()) copyExactScales(*found, *node, exactScales);
}

// A DEF'd node that built no host node.  Its name is known from now on, and
// earlier meanings of it are gone; a Coordinate, Normal or Shape is followed
// to its end, where what a USE of it stands for is kept.
void SceneBuilder::rememberNameOfNodeThatBuildsNothing(TokenCode nodeType, const std::string& name) {
    sharedPoints.erase(name);
    sharedVectors.erase(name);
    shapeGeometry.erase(name);
    namesThatBuildNothing.insert(name);
    if (nodeType == tok::Coordinate || nodeType == tok::Normal) {
        // Inside a face set its values fill the face set's own list, as
        // any Coordinate's do; elsewhere (an IndexedLineSet, say) they are
        // collected for the USEs alone.
        const std::size_t n = nodeTypeStack.size();
        namedData = name;
        namedDataInMesh = n >= 2 && isMeshNodeType(nodeTypeStack[n - 2]) && currentNodeIsMeshNode();
        namedDataValues.clear();
    } else if (nodeType == tok::Shape) {
        namedShape = name;
        namedShapeBuilt = nullptr;
    }
}

void SceneBuilder::endNamedData(TokenCode nodeType) {
    if ((nodeType == tok::Coordinate || nodeType == tok::Normal) && !namedData.empty()) {
        const bool points = nodeType == tok::Coordinate;
        const std::size_t n = nodeTypeStack.size();
        const hpsTriPolyMesh* mesh = namedDataInMesh && n >= 2 ? meshFilledOnArrival(nodeTypeStack[n - 2]) : nullptr;
        if (mesh) {
            // Its values are the mesh's vertices or normals already.
            std::vector<hpsPoint>& kept = (points ? sharedPoints : sharedVectors)[namedData];
            const int count = points ? mesh->getNumVertices() : mesh->getNumNormals();
            kept.clear();
            kept.reserve(static_cast<std::size_t>(count));
            for (int i = 0; i < count; ++i) {
                hpsPoint v;
                if (points) v = *mesh->getVertex(i);
                else mesh->getNormal(i)->getPoint3DValue(v);
                kept.push_back(v);
            }
        } else {
            const GrowingArray<hpsPoint>& values =
                !namedDataInMesh ? namedDataValues : points ? coordinatePoints : normalVectors;
            (points ? sharedPoints : sharedVectors)[namedData].assign(values.begin(), values.end());
        }
        namedData.clear();
        namedDataValues.clear();
    } else if (nodeType == tok::Shape && !namedShape.empty()) {
        shapeGeometry[namedShape] = namedShapeBuilt;
        namedShape.clear();
        namedShapeBuilt = nullptr;
    }
}

// "coord USE name" and "normal USE name" in a face set: the points or
// vectors of that DEF'd node, exactly as if its text stood here.  False when
// the USE is not of that kind.
bool SceneBuilder::useSharedData(const std::string& name) {
    if (fieldStack.empty() || nodeTypeStack.empty()) return false;
    const TokenCode field = fieldStack.back();
    if (field != tok::coord && field != tok::normal) return false;
    const auto& table = field == tok::coord ? sharedPoints : sharedVectors;
    const auto it = table.find(name);
    if (it == table.end()) return false;
    if (isMeshNodeType(nodeTypeStack.back()) && currentNodeIsMeshNode()) {
        if (meshFilledOnArrival(nodeTypeStack.back())) {
            addSharedToMesh(field, it->second);
            return true;
        }
        GrowingArray<hpsPoint>& list = field == tok::coord ? coordinatePoints : normalVectors;
        for (const hpsPoint& p : it->second) list.push_back(p);
    }
    return true;
}

// What the geometry of a DEF'd Shape built, or null.
hpsNode* SceneBuilder::findShapeGeometry(const std::string& name) const {
    const auto it = shapeGeometry.find(name);
    return it == shapeGeometry.end() ? nullptr : it->second;
}

bool SceneBuilder::isDefinedName(const std::string& name) const { return namesThatBuildNothing.count(name) != 0; }

// ---------------------------------------------------------------------------
// Teardown

hpsSeparator* SceneBuilder::takeRoot() {
    hpsSeparator* scene = root;
    root = nullptr;
    currentParent = nullptr;
    currentNode = nullptr;
    savedCurrentParent = nullptr;
    savedCurrentNode = nullptr;
    firstNamed.clear();
    shapeGeometry.clear();
    placesMet.clear();
    placeIndex.clear();
    openChoices.clear();
    unchosen.reset();
    unchosenOrigins.clear();
    namedShapeBuilt = nullptr;
    usedCopy = nullptr;
    arrivalMesh = nullptr;
    transformStack.clear();
    exactScales.clear();
    return scene;
}

void SceneBuilder::destroyPartialScene() {
    valueSink = ValueSink::None;
    destroyTree(root);
    root = nullptr;
    firstNamed.clear();
    shapeGeometry.clear(); // its nodes are gone with the tree
    placesMet.clear();
    placeIndex.clear();
    inlineOpen = false;
    exactScales.clear(); // their separators are gone
    openChoices.clear();
    unchosen.reset();
    unchosenOrigins.clear();
    namedShapeBuilt = nullptr;
}

// Takes the tree apart from the last child to the first, walking down to a
// last leaf and back up through the parent links: a file of deeply nested
// groups must not use C++ stack in proportion to its depth, and a read that
// ran out of memory must be able to free its scene without allocating (a
// worklist could not grow then).  Each separator is emptied before it is
// deleted, so its own destructor has nothing left to free.
void SceneBuilder::destroyTree(hpsSeparator* separator) {
    hpsSeparator* s = separator;
    while (s) {
        const int n = s->getNumChildren();
        hpsTransform* child = n > 0 ? s->getChild(n - 1) : nullptr;
        hpsSeparator* group =
            child && passesClassTest(child, kSeparatorClass) ? dynamic_cast<hpsSeparator*>(child) : nullptr;
        if (group) {
            s = group; // empty it first
            continue;
        }
        if (child) {
            s->removeChild(child);
            delete child;
            continue;
        }
        // Empty: leave it for its parent, which goes on with its next child.
        hpsSeparator* parent = s == separator ? nullptr : s->getParent();
        if (parent) parent->removeChild(s);
        delete s;
        s = parent;
    }
}

int SceneBuilder::conversionFailed() {
    recordHere(hps_VET_FieldConversionFailure);
    return 0;
}

} // namespace hpsvrml
