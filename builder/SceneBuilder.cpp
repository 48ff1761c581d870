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
#include "base/HostClasses.h"

namespace hpsvrml {

namespace {

// What a copy of the subtree at `node` costs against the USE limit.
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

// Copies double a scene with every USE of a node inside itself, so a few
// hundred bytes of text could ask for more memory than any machine has.
constexpr std::size_t kDefaultCopyLimit = std::size_t(1) << 23;
std::size_t gCopyLimit = kDefaultCopyLimit;

} // namespace

void setUseCopyLimit(std::size_t cost) { gCopyLimit = cost ? cost : kDefaultCopyLimit; }

SceneBuilder::SceneBuilder() : root(new (std::nothrow) hpsSeparator()) {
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
    // a node type that attaches nothing (Shape, Appearance ...) loses it.
    defPending = 0;
    defName.clear();
    return result;
}

int SceneBuilder::endNode(TokenCode) {
    valueSink = ValueSink::None;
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
    parent->addChild(node);
    currentNode = node;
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
        recordHere(hps_VET_RootNodeIsNull, "name");
        return;
    }
    hpsNode* found = findNamed(name);
    if (!found) {
        std::cout << "WARNING: did not find node name = " << name << std::endl;
        return;
    }
    hpsSeparator* parent = currentParent;
    if (!parent) {
        recordHere(hps_VET_CouldNotFindParentNode, "name");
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
}

// ---------------------------------------------------------------------------
// Teardown

void SceneBuilder::destroyPartialScene() {
    valueSink = ValueSink::None;
    destroyTree(root);
    root = nullptr;
    firstNamed.clear();
}

// Takes the tree apart from the last child to the first, separators through
// an explicit worklist: a file of deeply nested groups must not use C++
// stack in proportion to its depth.  Each separator is emptied before it is
// deleted, so its own destructor has nothing left to free.
void SceneBuilder::destroyTree(hpsSeparator* separator) {
    if (!separator) return;
    std::vector<hpsSeparator*> work;
    work.push_back(separator);
    while (!work.empty()) {
        hpsSeparator* s = work.back();
        work.pop_back();
        const int n = s->getNumChildren();
        for (int i = n - 1; i >= 0; --i) {
            hpsTransform* child = s->getChild(i);
            s->removeChild(child);
            if (!child) continue;
            hpsSeparator* group = passesClassTest(child, kSeparatorClass) ? dynamic_cast<hpsSeparator*>(child)
                                                                          : nullptr;
            if (group) work.push_back(group);
            else delete child;
        }
        delete s;
    }
}

int SceneBuilder::conversionFailed() {
    recordHere(hps_VET_FieldConversionFailure);
    return 0;
}

} // namespace hpsvrml
