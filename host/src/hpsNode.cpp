// Identity and structure of the scene graph: unique ids, the base node and the
// separator that owns an ordered list of children.
//
// Scenes read from files can nest very deeply, so every walk over a subtree
// (deletion, copying, search by name) keeps its own worklist on the heap
// instead of recursing on the C++ stack.
#include "hpsHAPTOS.h"

#include "HostInternal.h"

#include <atomic>
#include <ostream>
#include <typeinfo>
#include <utility>

namespace hpsvrml {
namespace host {
namespace {
// Constant-initialised, so ids handed out by other files' static
// initialisers are already unique.
std::atomic<int> lastUniqueId{0};
std::atomic<std::uint64_t> generation{1};
} // namespace

std::uint64_t transformGeneration() { return generation.load(std::memory_order_relaxed); }
void advanceTransformGeneration() { generation.fetch_add(1, std::memory_order_relaxed); }

} // namespace host
} // namespace hpsvrml

void hpsAssignUniqueId(int& id) {
    if (id == 0) id = ++hpsvrml::host::lastUniqueId;
}

const char* hpsGetVersion() { return "4.0"; }

std::ostream& operator<<(std::ostream& os, const hpsPoint& p) {
    return os << p.x << ' ' << p.y << ' ' << p.z;
}

// ---------------------------------------------------------------------------
// hpsNode

int hpsNode::hpsNodeClassTypeId = 0;

hpsNode::hpsNode() = default;

hpsNode::hpsNode(const hpsNode& other) : name_(other.name_) {}

hpsNode::~hpsNode() {
    // A node deleted while still attached must not stay in its parent's list.
    if (parent_) parent_->forgetChild(this);
}

int hpsNode::getTypeId() const {
    hpsAssignUniqueId(hpsNodeClassTypeId);
    return hpsNodeClassTypeId;
}

hpsNode* hpsNode::Clone() const { return new hpsNode(*this); }

hpsTransform* hpsNode::AsTransform() { return nullptr; }

// ---------------------------------------------------------------------------
// hpsSeparator

int hpsSeparator::hpsSeparatorClassTypeId = 0;

namespace {

// Separators whose children the walks below take over themselves.  Classes
// derived from hpsSeparator elsewhere still get their own destructor and
// Clone; only their children are handled here.
//
// A scene is mostly nodes of this library's own classes, for which the exact
// class answers at the cost of comparing two addresses (their type records
// are this library's own, one each); dynamic_cast, which is far dearer, is
// left for everything else.  A type compared by name would cost a string
// comparison for every class that does not match.
hpsSeparator* asSeparator(hpsNode* node) {
    const std::type_info* type = &typeid(*node);
    if (type == &typeid(hpsSeparator)) return static_cast<hpsSeparator*>(node);
    if (type == &typeid(hpsCube) || type == &typeid(hpsSphere) || type == &typeid(hpsCone) ||
        type == &typeid(hpsCylinder) || type == &typeid(hpsTriPolyMeshHaptic) ||
        type == &typeid(hpsPolyMesh))
        return nullptr;
    return dynamic_cast<hpsSeparator*>(node);
}

bool isPlainSeparator(const hpsNode* node) { return typeid(*node) == typeid(hpsSeparator); }

} // namespace

hpsSeparator::hpsSeparator() = default;

hpsSeparator::hpsSeparator(const hpsSeparator& other, ShallowCopy) : hpsTransform(other) {}

hpsSeparator::hpsSeparator(const hpsSeparator& other) : hpsTransform(other) {
    // Pairs (original, copy) whose children are still to be copied.
    std::vector<std::pair<const hpsSeparator*, hpsSeparator*>> pending;
    pending.emplace_back(&other, this);
    try {
        while (!pending.empty()) {
            const hpsSeparator* from = pending.back().first;
            hpsSeparator* to = pending.back().second;
            pending.pop_back();
            to->children_.reserve(from->children_.size());
            for (hpsTransform* child : from->children_) {
                hpsTransform* copy = nullptr;
                if (isPlainSeparator(child)) {
                    auto* sep = new hpsSeparator(*static_cast<const hpsSeparator*>(child), ShallowCopy{});
                    pending.emplace_back(static_cast<const hpsSeparator*>(child), sep);
                    copy = sep;
                } else {
                    hpsNode* node = child->Clone();
                    copy = node ? node->AsTransform() : nullptr;
                    if (!copy) {
                        delete node;
                        continue;
                    }
                }
                copy->parent_ = to;
                to->children_.push_back(copy);
            }
        }
    } catch (...) {
        // The destructor does not run for an object whose constructor fails.
        deleteSubtree();
        throw;
    }
}

hpsSeparator::~hpsSeparator() { deleteSubtree(); }

void hpsSeparator::deleteSubtree() {
    std::vector<hpsTransform*> pending;
    pending.swap(children_);
    while (!pending.empty()) {
        hpsTransform* node = pending.back();
        pending.pop_back();
        node->parent_ = nullptr;
        if (hpsSeparator* sep = asSeparator(node)) {
            // Take the grandchildren over so that deleting `sep` does not
            // recurse; they are deleted from this loop instead.
            pending.insert(pending.end(), sep->children_.begin(), sep->children_.end());
            sep->children_.clear();
        }
        delete node;
    }
    hpsvrml::host::advanceTransformGeneration();
}

void hpsSeparator::forgetChild(const hpsNode* child) {
    for (std::size_t i = children_.size(); i-- > 0;) {
        if (static_cast<const hpsNode*>(children_[i]) == child) {
            children_.erase(children_.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    }
    hpsvrml::host::advanceTransformGeneration();
}

int hpsSeparator::getTypeId() const {
    hpsAssignUniqueId(hpsSeparatorClassTypeId);
    return hpsSeparatorClassTypeId;
}

hpsNode* hpsSeparator::Clone() const { return new hpsSeparator(*this); }

void hpsSeparator::addChild(hpsTransform* child) {
    if (!child || child->parent_ || child == this) return;
    // A parentless separator with children may be an ancestor of this one;
    // attaching it would close a cycle.  Fresh nodes skip the walk, so
    // building a deep tree from the top stays linear.
    if (hpsSeparator* sep = asSeparator(child); sep && !sep->children_.empty()) {
        for (const hpsSeparator* up = getParent(); up; up = up->getParent())
            if (up == sep) return;
    }
    children_.push_back(child);
    child->parent_ = this;
    hpsvrml::host::advanceTransformGeneration();
}

bool hpsSeparator::removeChild(hpsTransform* child) {
    if (!child || child->parent_ != this) return false;
    // The builder takes trees apart from the last child down, so search
    // from the back.
    for (std::size_t i = children_.size(); i-- > 0;) {
        if (children_[i] == child) {
            children_.erase(children_.begin() + static_cast<std::ptrdiff_t>(i));
            child->parent_ = nullptr;
            hpsvrml::host::advanceTransformGeneration();
            return true;
        }
    }
    return false;
}

hpsTransform* hpsSeparator::getChild(int i) const {
    if (i < 0 || static_cast<std::size_t>(i) >= children_.size()) return nullptr;
    return children_[static_cast<std::size_t>(i)];
}

hpsNode* hpsSeparator::getByName(const hpsNodeName& name) {
    // An empty name is no name: unnamed nodes never match it.
    if (name.empty()) return nullptr;
    std::vector<hpsNode*> pending{this};
    while (!pending.empty()) {
        hpsNode* node = pending.back();
        pending.pop_back();
        if (node->getName() == name) return node;
        if (hpsSeparator* sep = asSeparator(node)) {
            // Reverse order on the stack gives pre-order, first child first.
            pending.insert(pending.end(), sep->children_.rbegin(), sep->children_.rend());
        }
    }
    return nullptr;
}
