// Polygon properties: the base class, normals (whose slots come from the
// property pool) and the container of a triangle's four slots.
#include "hpsHAPTOS.h"

#include "PropertyPools.h"

#if HPS_HOST_POOLS
using hpsvrml::host::propertyPool;
#endif
using hpsvrml::host::slotArrays;

hpsPolyProperty::~hpsPolyProperty() = default;

bool hpsPolyProperty::getPoint3DValue(hpsPoint&) const { return false; }

int hpsNormalPolyProperty::s_Id = 0;

namespace {

// The kind id is read through an inline accessor, so it is given its value
// when the library is loaded rather than on first use.
const bool normalKindReady = (hpsAssignUniqueId(hpsNormalPolyProperty::s_Id), true);

} // namespace

void* hpsNormalPolyProperty::operator new(std::size_t size) {
#if HPS_HOST_POOLS
    // Classes derived from this one are larger: they go to the heap.
    if (size == sizeof(hpsNormalPolyProperty)) return propertyPool.take();
#endif
    return ::operator new(size);
}

void hpsNormalPolyProperty::operator delete(void* p, std::size_t size) {
    if (!p) return;
#if HPS_HOST_POOLS
    if (size == sizeof(hpsNormalPolyProperty)) {
        propertyPool.give(p);
        return;
    }
#else
    (void)size;
#endif
    ::operator delete(p);
}

hpsPolyProperty* hpsNormalPolyProperty::clone() const { return new hpsNormalPolyProperty(*this); }

bool hpsNormalPolyProperty::getPoint3DValue(hpsPoint& p) const {
    p = normal_;
    return true;
}

// ---------------------------------------------------------------------------
// hpsPolyPropertyContainer
//
// One property may sit in several slots; it is deleted (and cloned) once.

namespace {

void releaseSlots(hpsPolyProperty** slots) {
    for (int i = 0; i < 4; ++i) {
        hpsPolyProperty* p = slots[i];
        if (!p) continue;
        for (int j = i; j < 4; ++j)
            if (slots[j] == p) slots[j] = nullptr;
        delete p;
    }
}

} // namespace

hpsPolyPropertyContainer::hpsPolyPropertyContainer(const hpsPolyPropertyContainer& other) {
    if (!other.slots_) return;
    slots_ = slotArrays.take();
    hpsPolyProperty** const mine = slotArrays.at(slots_);
    hpsPolyProperty* const* const theirs = slotArrays.at(other.slots_);
    for (int i = 0; i < 4; ++i) {
        hpsPolyProperty* p = theirs[i];
        if (!p) continue;
        int earlier = 0;
        while (earlier < i && theirs[earlier] != p) ++earlier;
        if (earlier < i) {
            mine[i] = mine[earlier];
            continue;
        }
        try {
            mine[i] = p->clone();
        } catch (...) {
            // No destructor runs for a container whose constructor fails.
            releaseSlots(mine);
            slotArrays.give(slots_);
            throw;
        }
    }
}

hpsPolyPropertyContainer::hpsPolyPropertyContainer(hpsPolyPropertyContainer&& other) noexcept
    : slots_(other.slots_) {
    other.slots_ = 0;
}

hpsPolyPropertyContainer::~hpsPolyPropertyContainer() {
    if (!slots_) return;
    releaseSlots(slotArrays.at(slots_));
    slotArrays.give(slots_);
}

void hpsPolyPropertyContainer::set(int slot, hpsPolyProperty* p) {
    if (!slots_) {
        if (!p) return;
        try {
            slots_ = slotArrays.take();
        } catch (...) {
            delete p; // it was handed over; nothing else owns it
            throw;
        }
    }
    hpsPolyProperty** const slots = slotArrays.at(slots_);
    hpsPolyProperty* old = slots[slot];
    if (old == p) return;
    slots[slot] = p;
    if (!old) return;
    for (int i = 0; i < 4; ++i)
        if (slots[i] == old) return; // still held by another slot
    delete old;
}

hpsPolyProperty* hpsPolyPropertyContainer::get(int slot, int kindId) const {
    if (!slots_) return nullptr;
    hpsPolyProperty* p = slotArrays.at(slots_)[slot];
    return p && p->getKindId() == kindId ? p : nullptr;
}
