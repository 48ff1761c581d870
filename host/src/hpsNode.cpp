// Identity and structure of the scene graph: unique ids, the base node and the
// separator that owns an ordered list of children.
//
// Scenes read from files can nest very deeply, so no walk over a subtree
// recurses on the C++ stack: copying and search by name keep a worklist on
// the heap, and deletion follows the parent links back up.
#include "hpsHAPTOS.h"

#include "HostInternal.h"

#include <atomic>
#include <cstring>
#include <new>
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

const hpsNodeName hpsNode::kNoName;

namespace {

// A name's block comes from the node pool, like the node.
hpsNodeName* makeName(const hpsNodeName& name) {
    void* slot = hpsvrml::host::takeNodeSlot(sizeof(hpsNodeName));
    try {
        return ::new (slot) hpsNodeName(name);
    } catch (...) {
        hpsvrml::host::giveNodeSlot(slot, sizeof(hpsNodeName));
        throw;
    }
}

void dropName(hpsNodeName* name) {
    if (!name) return;
    name->~hpsNodeName();
    hpsvrml::host::giveNodeSlot(name, sizeof(hpsNodeName));
}

} // namespace

hpsNode::hpsNode() = default;

hpsNode::hpsNode(const hpsNode& other) : name_(other.name_ ? makeName(*other.name_) : nullptr) {}

hpsNode::~hpsNode() {
    // A node deleted while still attached must not stay in its parent's list.
    if (parent_) parent_->forgetChild(this);
    dropName(name_);
}

void hpsNode::assignName(const hpsNodeName& name) {
    // Once named, a node keeps its block, so a reference to its name
    // follows later changes.
    if (name_) *name_ = name;
    else if (!name.empty()) name_ = makeName(name);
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
            for (std::uint32_t i = 0; i < from->childCount_; ++i) {
                const hpsTransform* child = from->children()[i];
                const bool plain = isPlainSeparator(child);
                hpsTransform* copy = nullptr;
                if (plain) {
                    copy = new hpsSeparator(*static_cast<const hpsSeparator*>(child), ShallowCopy{});
                } else {
                    hpsNode* node = child->Clone();
                    copy = node ? node->AsTransform() : nullptr;
                    if (!copy) {
                        delete node;
                        continue;
                    }
                }
                // Owned by its new parent before anything else can fail.
                try {
                    to->appendChild(copy);
                } catch (...) {
                    delete copy;
                    throw;
                }
                copy->parent_ = to;
                if (plain)
                    pending.emplace_back(static_cast<const hpsSeparator*>(child), static_cast<hpsSeparator*>(copy));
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
    if (childCount_ == 0) {
        clearChildren();
        return;
    }
    // Depth first through the tree's own links, so that deleting a scene
    // needs no memory: go down to the last child while it is a separator
    // with children, delete leaves and emptied separators on the way back.
    // Each node is detached before it is deleted, so its destructor finds
    // neither a parent nor (for a separator) children.
    hpsSeparator* at = this;
    for (;;) {
        if (at->childCount_ > 0) {
            hpsTransform* last = at->children()[at->childCount_ - 1];
            hpsSeparator* sep = asSeparator(last);
            if (sep && sep->childCount_ > 0) {
                at = sep;
                continue;
            }
            --at->childCount_;
            last->parent_ = nullptr;
            delete last;
            continue;
        }
        at->clearChildren();
        if (at == this) break;
        hpsSeparator* up = at->parent_;
        --up->childCount_; // `at` is its last child
        at->parent_ = nullptr;
        delete at;
        at = up;
    }
    hpsvrml::host::advanceTransformGeneration();
}

void hpsSeparator::appendChild(hpsTransform* child) {
    if (childCount_ == 0 && childCapacity_ <= 1) {
        onlyChild_ = child;
        childCapacity_ = 1;
        childCount_ = 1;
        return;
    }
    if (childCount_ == childCapacity_) {
        // getNumChildren() answers in an int.
        constexpr std::uint32_t kMost = std::uint32_t(1) << 30;
        if (childCapacity_ >= kMost) throw std::bad_alloc();
        const std::uint32_t capacity = childCapacity_ <= 1 ? 4 : 2 * childCapacity_;
        auto** array = static_cast<hpsTransform**>(::operator new(capacity * sizeof(hpsTransform*)));
        std::memcpy(array, children(), childCount_ * sizeof(hpsTransform*));
        if (childCapacity_ > 1) ::operator delete(childArray_);
        childArray_ = array;
        childCapacity_ = capacity;
    }
    childArray_[childCount_++] = child;
}

void hpsSeparator::eraseChild(std::uint32_t index) {
    hpsTransform** list = childCapacity_ > 1 ? childArray_ : &onlyChild_;
    std::memmove(list + index, list + index + 1, (childCount_ - index - 1) * sizeof(hpsTransform*));
    list[--childCount_] = nullptr;
}

void hpsSeparator::clearChildren() {
    if (childCapacity_ > 1) ::operator delete(childArray_);
    onlyChild_ = nullptr;
    childCount_ = 0;
    childCapacity_ = 0;
}

void hpsSeparator::forgetChild(const hpsNode* child) {
    for (std::uint32_t i = childCount_; i-- > 0;) {
        if (static_cast<const hpsNode*>(children()[i]) == child) {
            eraseChild(i);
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
    if (hpsSeparator* sep = asSeparator(child); sep && sep->childCount_ > 0) {
        for (const hpsSeparator* up = getParent(); up; up = up->getParent())
            if (up == sep) return;
    }
    appendChild(child);
    child->parent_ = this;
    hpsvrml::host::advanceTransformGeneration();
}

bool hpsSeparator::removeChild(hpsTransform* child) {
    if (!child || child->parent_ != this) return false;
    // The builder takes trees apart from the last child down, so search
    // from the back.
    for (std::uint32_t i = childCount_; i-- > 0;) {
        if (children()[i] == child) {
            eraseChild(i);
            child->parent_ = nullptr;
            hpsvrml::host::advanceTransformGeneration();
            return true;
        }
    }
    return false;
}

hpsTransform* hpsSeparator::getChild(int i) const {
    if (i < 0 || static_cast<std::uint32_t>(i) >= childCount_) return nullptr;
    return children()[i];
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
            for (std::uint32_t i = sep->childCount_; i-- > 0;) pending.push_back(sep->children()[i]);
        }
    }
    return nullptr;
}
