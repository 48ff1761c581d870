// Polygon properties: the base class, normals (whose slots come from the
// property pool) and the container of a triangle's four slots, which may
// refer to its mesh's normal table instead (NormalTables.h).
#include "hpsHAPTOS.h"

#include "NormalTables.h"
#include "PropertyPools.h"

#include <cstddef>
#include <cstdint>

#if HPS_HOST_POOLS
using hpsvrml::host::propertyPool;
#endif
using hpsvrml::host::kByVertex;
using hpsvrml::host::kFace;
using hpsvrml::host::kIndexed;
using hpsvrml::host::kKindMask;
using hpsvrml::host::kNoNormal;
using hpsvrml::host::kNumberMask;
using hpsvrml::host::normalEntry;
using hpsvrml::host::NormalRecord;
using hpsvrml::host::normalRecords;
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
// A container whose top bit is set refers to its mesh's normal table
// instead (NormalTables.h).

namespace {

bool refersToNormals(std::uint32_t slots) { return (slots & kIndexed) != 0; }

void releaseSlots(hpsPolyProperty** slots) {
    for (int i = 0; i < 4; ++i) {
        hpsPolyProperty* p = slots[i];
        if (!p) continue;
        for (int j = i; j < 4; ++j)
            if (slots[j] == p) slots[j] = nullptr;
        delete p;
    }
}

// A new slot array holding copies of `theirs`, one copy for each property
// however many slots hold it; std::bad_alloc leaves nothing behind.
std::uint32_t copySlots(hpsPolyProperty* const (&theirs)[4]) {
    const std::uint32_t number = slotArrays.take();
    hpsPolyProperty** const mine = slotArrays.at(number);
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
            releaseSlots(mine);
            slotArrays.give(number);
            throw;
        }
    }
    return number;
}

} // namespace

hpsPolyPropertyContainer::hpsPolyPropertyContainer(const hpsPolyPropertyContainer& other) {
    if (!other.slots_) return;
    hpsPolyProperty* theirs[4];
    for (int i = 0; i < 4; ++i)
        theirs[i] = refersToNormals(other.slots_) ? other.view(i) : slotArrays.at(other.slots_)[i];
    // No destructor runs for a container whose constructor fails, and
    // copySlots leaves nothing behind.
    slots_ = copySlots(theirs);
}

hpsPolyPropertyContainer::hpsPolyPropertyContainer(hpsPolyPropertyContainer&& other) noexcept
    : slots_(other.slots_) {
    other.slots_ = 0;
}

hpsPolyPropertyContainer::~hpsPolyPropertyContainer() { release(); }

void hpsPolyPropertyContainer::release() {
    if (!slots_) return;
    if (!refersToNormals(slots_)) {
        releaseSlots(slotArrays.at(slots_));
        slotArrays.give(slots_);
    } else if ((slots_ & kKindMask) != kByVertex) {
        normalRecords.give(slots_ & kNumberMask);
    }
    slots_ = 0;
}

void hpsPolyPropertyContainer::set(int slot, hpsPolyProperty* p) {
    if (refersToNormals(slots_)) ownViews(p);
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
    if (refersToNormals(slots_)) return kindId == hpsNormalPolyProperty::s_Id ? view(slot) : nullptr;
    hpsPolyProperty* p = slotArrays.at(slots_)[slot];
    return p && p->getKindId() == kindId ? p : nullptr;
}

hpsPolyProperty* hpsPolyPropertyContainer::view(int slot) const {
    const std::uint32_t kind = slots_ & kKindMask, number = slots_ & kNumberMask;
    if (kind == kByVertex) {
        if (slot == 3) return nullptr;
        // The container of a triangle: its vertices are found from here.
        const hpsTriPoly* t = reinterpret_cast<const hpsTriPoly*>(reinterpret_cast<const char*>(this) -
                                                                  offsetof(hpsTriPoly, properties_));
        return normalEntry(number, static_cast<std::uint32_t>(t->v_[slot]->getId()));
    }
    if ((kind == kFace) != (slot == 3)) return nullptr;
    const NormalRecord& r = normalRecords.at(number);
    return normalEntry(r.table, r.normal[kind == kFace ? 0 : slot]);
}

void hpsPolyPropertyContainer::referToNormals(std::uint32_t kind, std::uint32_t table,
                                              const std::uint32_t (&index)[3]) {
    if (kind == kByVertex) {
        release();
        slots_ = kIndexed | kByVertex | table;
        return;
    }
    // A record held already is filled again; otherwise one is taken before
    // anything is let go, so that running out of memory changes nothing.
    std::uint32_t record;
    if (refersToNormals(slots_) && (slots_ & kKindMask) != kByVertex) {
        record = slots_ & kNumberMask;
    } else {
        record = normalRecords.take();
        release();
    }
    NormalRecord& r = normalRecords.at(record);
    r.table = table;
    for (int i = 0; i < 3; ++i) r.normal[i] = index[i];
    slots_ = kIndexed | kind | record;
}

void hpsPolyPropertyContainer::referLike(const hpsPolyPropertyContainer& other, std::uint32_t table) {
    const std::uint32_t kind = other.slots_ & kKindMask;
    std::uint32_t index[3] = {kNoNormal, kNoNormal, kNoNormal};
    if (kind != kByVertex) {
        const NormalRecord& r = normalRecords.at(other.slots_ & kNumberMask);
        for (int i = 0; i < 3; ++i) index[i] = r.normal[i];
    }
    referToNormals(kind, table, index);
}

void hpsPolyPropertyContainer::ownViews(hpsPolyProperty*& p) {
    hpsPolyProperty* views[4];
    for (int i = 0; i < 4; ++i) views[i] = view(i);
    int given = 4;
    for (int i = 0; i < 4; ++i)
        if (p && views[i] == p) given = i;
    std::uint32_t number;
    try {
        number = copySlots(views);
    } catch (...) {
        if (given == 4) delete p;
        throw;
    }
    release();
    slots_ = number;
    if (given < 4) p = slotArrays.at(number)[given];
}
