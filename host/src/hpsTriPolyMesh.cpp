// Triangle meshes: vertices and triangles in creation order, their properties,
// and the grid that narrows touch queries to the triangles nearby.
//
// A mesh read from a file may hold millions of triangles, each with a normal
// per corner, so nothing here allocates per element: vertices and triangles
// live in block arrays, vertex ids are looked up directly while they are
// dense (0, 1, 2 ...) and through an open-addressing table only once an
// explicit id breaks that pattern, and normal properties come from a pool.
#include "hpsHAPTOS.h"

#include "BlockArray.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <atomic>
#include <new>
#include <thread>

using hpsvrml::host::BlockArray;
using hpsvrml::host::LargeBlockAllocator;

// ---------------------------------------------------------------------------
// Properties

hpsPolyProperty::~hpsPolyProperty() = default;

bool hpsPolyProperty::getPoint3DValue(hpsPoint&) const { return false; }

int hpsNormalPolyProperty::s_Id = 0;

namespace {

// The kind id is read through an inline accessor, so it is given its value
// when the library is loaded rather than on first use.
const bool normalKindReady = (hpsAssignUniqueId(hpsNormalPolyProperty::s_Id), true);

#if defined(__SANITIZE_ADDRESS__)
#define HPS_POOL_PROPERTIES 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HPS_POOL_PROPERTIES 0
#endif
#endif
#ifndef HPS_POOL_PROPERTIES
#define HPS_POOL_PROPERTIES 1
#endif

#if HPS_POOL_PROPERTIES
// Fixed-size slots carved from large blocks, recycled through a free list.
// Blocks are kept for the life of the process (they stay reachable from
// `blocks_`), and the pool itself is constant-initialised and never
// destroyed, so a property may be deleted at any time, even from another
// library's static destructor.  Under AddressSanitizer the pool is left out
// and every property is an ordinary allocation, so use-after-free and leaks
// stay visible.
class PropertyPool {
public:
    static constexpr std::size_t kSlot = sizeof(hpsNormalPolyProperty);
    static constexpr std::size_t kSlotsPerBlock = 4096;

    constexpr PropertyPool() = default;

    void* take() {
        Hold hold(busy_);
        if (free_) {
            FreeSlot* slot = free_;
            free_ = slot->next;
            return slot;
        }
        if (next_ == end_) {
            Block* block = static_cast<Block*>(::operator new(sizeof(Block)));
            block->previous = blocks_;
            blocks_ = block;
            next_ = block->slots;
            end_ = block->slots + kSlotsPerBlock;
        }
        return next_++;
    }

    void give(void* p) {
        Hold hold(busy_);
        free_ = ::new (p) FreeSlot{free_};
    }

private:
    struct Slot {
        alignas(hpsNormalPolyProperty) unsigned char bytes[kSlot];
    };
    struct FreeSlot {
        FreeSlot* next;
    };
    struct Block {
        Block* previous;
        Slot slots[kSlotsPerBlock];
    };
    // A spin lock: each hold is a few instructions, far shorter than a
    // sleep, and an uncontended one costs a single atomic exchange (a mutex
    // costs two calls into the thread library per property).
    class Hold {
    public:
        explicit Hold(std::atomic<bool>& busy) : busy_(busy) {
            while (busy_.exchange(true, std::memory_order_acquire))
                while (busy_.load(std::memory_order_relaxed)) std::this_thread::yield();
        }
        ~Hold() { busy_.store(false, std::memory_order_release); }
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

    private:
        std::atomic<bool>& busy_;
    };

    std::atomic<bool> busy_{false};
    FreeSlot* free_ = nullptr;
    Slot* next_ = nullptr;
    Slot* end_ = nullptr;
    Block* blocks_ = nullptr;
};

PropertyPool propertyPool;
#endif

} // namespace

void* hpsNormalPolyProperty::operator new(std::size_t size) {
#if HPS_POOL_PROPERTIES
    // Classes derived from this one are larger: they go to the heap.
    if (size == sizeof(hpsNormalPolyProperty)) return propertyPool.take();
#endif
    return ::operator new(size);
}

void hpsNormalPolyProperty::operator delete(void* p, std::size_t size) {
    if (!p) return;
#if HPS_POOL_PROPERTIES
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

void releaseSlots(hpsPolyProperty* (&slots)[4]) {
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
    for (int i = 0; i < 4; ++i) {
        hpsPolyProperty* p = other.slots_[i];
        if (!p) continue;
        int earlier = 0;
        while (earlier < i && other.slots_[earlier] != p) ++earlier;
        if (earlier < i) {
            slots_[i] = slots_[earlier];
            continue;
        }
        try {
            slots_[i] = p->clone();
        } catch (...) {
            // No destructor runs for a container whose constructor fails.
            releaseSlots(slots_);
            throw;
        }
    }
}

hpsPolyPropertyContainer::hpsPolyPropertyContainer(hpsPolyPropertyContainer&& other) noexcept {
    for (int i = 0; i < 4; ++i) {
        slots_[i] = other.slots_[i];
        other.slots_[i] = nullptr;
    }
}

hpsPolyPropertyContainer::~hpsPolyPropertyContainer() { releaseSlots(slots_); }

void hpsPolyPropertyContainer::set(int slot, hpsPolyProperty* p) {
    hpsPolyProperty* old = slots_[slot];
    if (old == p) return;
    slots_[slot] = p;
    if (!old) return;
    for (hpsPolyProperty* other : slots_)
        if (other == old) return; // still held by another slot
    delete old;
}

hpsPolyProperty* hpsPolyPropertyContainer::get(int slot, int kindId) const {
    hpsPolyProperty* p = slots_[slot];
    return p && p->getKindId() == kindId ? p : nullptr;
}

// ---------------------------------------------------------------------------
// hpsTriPolyMesh storage

namespace {

// Vertex id -> creation index, for meshes whose ids are not 0, 1, 2 ...
// Open addressing with linear probing; no per-entry allocation.
class IdTable {
public:
    int find(int id) const {
        if (slots_.empty()) return -1;
        for (std::size_t i = home(id);; i = (i + 1) & mask_) {
            const Entry& e = slots_[i];
            if (e.index < 0) return -1;
            if (e.id == id) return e.index;
        }
    }

    // `id` must not be in the table yet.
    void insert(int id, int index) {
        if ((count_ + 1) * 2 > slots_.size()) grow();
        place(id, index);
        ++count_;
    }

    void reserve(std::size_t n) {
        if (n * 2 > slots_.size()) rehash(n);
    }

private:
    struct Entry {
        int id;
        int index; // -1: empty
    };

    std::size_t home(int id) const {
        const std::uint32_t h = static_cast<std::uint32_t>(id) * 0x9E3779B1u;
        return static_cast<std::size_t>(h ^ (h >> 15)) & mask_;
    }

    void place(int id, int index) {
        std::size_t i = home(id);
        while (slots_[i].index >= 0) i = (i + 1) & mask_;
        slots_[i] = Entry{id, index};
    }

    void grow() { rehash(std::max<std::size_t>(16, count_ * 2)); }

    void rehash(std::size_t entries) {
        std::size_t size = 16;
        while (size < entries * 2) size *= 2;
        std::vector<Entry> old(size, Entry{0, -1});
        old.swap(slots_);
        mask_ = size - 1;
        for (const Entry& e : old)
            if (e.index >= 0) place(e.id, e.index);
    }

    std::vector<Entry> slots_;
    std::size_t mask_ = 0;
    std::size_t count_ = 0;
};

// Largest element count a mesh takes: counts and indices are ints.
constexpr std::size_t kMaxElements = static_cast<std::size_t>(INT_MAX) - 1;

struct Box {
    double lo[3], hi[3];
};

// Like fmin and fmax (a coordinate that is not a number is passed over, so
// one such corner does not hide the others), but inline and without
// branches: the grid build computes millions of these.
inline double lower(double a, double b) {
    const bool takeB = (b < a) | (a != a);
    return takeB ? b : a;
}
inline double upper(double a, double b) {
    const bool takeB = (b > a) | (a != a);
    return takeB ? b : a;
}

inline Box triangleBox(const hpsTriPoly& t) {
    const hpsVertex& p = *t.getVertex(0);
    const hpsVertex& q = *t.getVertex(1);
    const hpsVertex& r = *t.getVertex(2);
    return Box{{lower(p.x, lower(q.x, r.x)), lower(p.y, lower(q.y, r.y)), lower(p.z, lower(q.z, r.z))},
               {upper(p.x, upper(q.x, r.x)), upper(p.y, upper(q.y, r.y)), upper(p.z, upper(q.z, r.z))}};
}

bool boxesMeet(const Box& a, const double lo[3], const double hi[3]) {
    for (int k = 0; k < 3; ++k)
        if (!(a.lo[k] <= hi[k] && lo[k] <= a.hi[k])) return false;
    return true;
}

} // namespace

struct hpsTriPolyMesh::Storage {
    BlockArray<hpsVertex> vertices;
    BlockArray<hpsTriPoly> triangles;

    // While every vertex id equals its creation index, ids are looked up
    // directly; the first id that breaks this fills `ids`.
    bool sparseIds = false;
    IdTable ids;
    int nextAutoId = 0; // lower bound of the next automatic id, once sparse

    // Spatial partition: bounds and a uniform grid of cells, each listing the
    // triangles whose bounding boxes overlap it (compressed rows: the
    // triangles of cell c are cellTriangles[cellStart[c] .. cellStart[c+1]).
    bool partitioned = false;
    bool hasBounds = false;
    double lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
    int cells[3] = {1, 1, 1};
    double cellSize = 1.0, inverseCellSize = 1.0;
    std::vector<std::uint32_t, LargeBlockAllocator<std::uint32_t>> cellStart;
    std::vector<std::uint32_t, LargeBlockAllocator<std::uint32_t>> cellTriangles;

    hpsVertex* byId(int id) const {
        if (!sparseIds) {
            if (id < 0 || static_cast<std::size_t>(id) >= vertices.size()) return nullptr;
            return &vertices[static_cast<std::size_t>(id)];
        }
        const int index = ids.find(id);
        return index < 0 ? nullptr : &vertices[static_cast<std::size_t>(index)];
    }

    void makeIdsSparse() {
        sparseIds = true;
        ids.reserve(vertices.size() + 1);
        const std::size_t n = vertices.size();
        for (std::size_t i = 0; i < n; ++i) ids.insert(static_cast<int>(i), static_cast<int>(i));
        nextAutoId = static_cast<int>(n);
    }

    int cellOf(double v, int axis) const {
        const double u = (v - lo[axis]) * inverseCellSize;
        if (!(u > 0.0)) return 0; // below, or not a number
        const double last = cells[axis] - 1;
        return u >= last ? cells[axis] - 1 : static_cast<int>(u);
    }

    std::size_t cellIndex(int i, int j, int k) const {
        return (static_cast<std::size_t>(k) * static_cast<std::size_t>(cells[1]) +
                static_cast<std::size_t>(j)) * static_cast<std::size_t>(cells[0]) +
               static_cast<std::size_t>(i);
    }

    void build();
};

void hpsTriPolyMesh::Storage::build() {
    partitioned = false;
    hasBounds = false;
    cellStart.clear();
    cellTriangles.clear();
    const std::size_t count = triangles.size();

    // Bounds of the vertices that triangles use; coordinates that are not
    // finite numbers are left out.  Kept in locals: the loop is hot.
    double sumExtent = 0.0;
    double l[3] = {HUGE_VAL, HUGE_VAL, HUGE_VAL}, h[3] = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
    triangles.forEach([&](const hpsTriPoly& t) {
        const Box b = triangleBox(t);
        for (int a = 0; a < 3; ++a) {
            if (std::isfinite(b.lo[a]) && std::isfinite(b.hi[a])) {
                l[a] = std::min(l[a], b.lo[a]);
                h[a] = std::max(h[a], b.hi[a]);
            } else {
                for (int c = 0; c < 3; ++c) {
                    const double x = (*t.getVertex(c))[a];
                    if (!std::isfinite(x)) continue;
                    l[a] = std::min(l[a], x);
                    h[a] = std::max(h[a], x);
                }
            }
        }
        const double e = std::max(b.hi[0] - b.lo[0], std::max(b.hi[1] - b.lo[1], b.hi[2] - b.lo[2]));
        if (std::isfinite(e)) sumExtent += e;
    });
    for (int a = 0; a < 3; ++a) {
        lo[a] = l[a];
        hi[a] = h[a];
    }
    if (count == 0 || !(lo[0] <= hi[0] && lo[1] <= hi[1] && lo[2] <= hi[2])) {
        for (int a = 0; a < 3; ++a) lo[a] = hi[a] = 0.0;
        cells[0] = cells[1] = cells[2] = 1;
        cellSize = inverseCellSize = 1.0;
        partitioned = true;
        return;
    }
    hasBounds = true;

    // Cell size: about one cell per triangle over the axes the mesh spans
    // (a flat mesh gets a flat grid), and at least twice the mean triangle,
    // so a typical triangle meets one or two cells along each axis: about
    // 9 bytes of cell lists per triangle on a regular surface mesh.
    double extent[3], volume = 1.0, largest = 0.0;
    for (int a = 0; a < 3; ++a) {
        extent[a] = hi[a] - lo[a];
        largest = std::max(largest, extent[a]);
    }
    int spanned = 0;
    for (int a = 0; a < 3; ++a)
        if (extent[a] > largest * 1e-9) {
            volume *= extent[a];
            ++spanned;
        }
    double size = largest;
    if (largest > 0.0 && spanned > 0) {
        size = std::pow(volume / static_cast<double>(count), 1.0 / spanned);
        size = std::max(size, 2.0 * sumExtent / static_cast<double>(count));
        size = std::max(size, largest / 1024.0);
    }
    if (!(size > 0.0) || !std::isfinite(size)) size = 1.0;

    // The grid as it stands, in locals: the cell lists are written through
    // plain integer pointers, which the compiler must otherwise assume may
    // change the members between two cells.
    struct LocalGrid {
        double lo[3];
        double inverse;
        int cells[3];
        int cell(double v, int axis) const {
            const double u = (v - lo[axis]) * inverse;
            if (!(u > 0.0)) return 0; // below, or not a number
            const double last = cells[axis] - 1;
            return u >= last ? cells[axis] - 1 : static_cast<int>(u);
        }
    };
    LocalGrid grid{};
    // The cells a triangle's box meets: a block of at most 3 x 3 x 3 cells
    // for nearly every triangle of a real mesh, given by its first cell and
    // the spans along the three axes.
    struct CellBlock {
        std::size_t first;
        int di, dj, dk;
    };
    auto cellBlock = [&grid](const hpsTriPoly& t) {
        const LocalGrid g = grid;
        const Box b = triangleBox(t);
        const int i0 = g.cell(b.lo[0], 0), j0 = g.cell(b.lo[1], 1), k0 = g.cell(b.lo[2], 2);
        const std::size_t across = static_cast<std::size_t>(g.cells[0]);
        const std::size_t layer = across * static_cast<std::size_t>(g.cells[1]);
        return CellBlock{static_cast<std::size_t>(k0) * layer + static_cast<std::size_t>(j0) * across +
                             static_cast<std::size_t>(i0),
                         g.cell(b.hi[0], 0) - i0, g.cell(b.hi[1], 1) - j0, g.cell(b.hi[2], 2) - k0};
    };
    auto eachCellOf = [&grid](const CellBlock& block, auto&& visit) {
        const std::size_t across = static_cast<std::size_t>(grid.cells[0]);
        const std::size_t layer = across * static_cast<std::size_t>(grid.cells[1]);
        for (int k = 0; k <= block.dk; ++k)
            for (int j = 0; j <= block.dj; ++j) {
                const std::size_t row = block.first + static_cast<std::size_t>(k) * layer +
                                        static_cast<std::size_t>(j) * across;
                for (int i = 0; i <= block.di; ++i) visit(row + static_cast<std::size_t>(i));
            }
    };
    // The count pass keeps each triangle's block (five bytes: the first
    // cell and the three spans, 3 standing for "more"), so that the filling
    // pass reads neither triangles nor vertices again.
    std::vector<std::uint32_t, LargeBlockAllocator<std::uint32_t>> firstCells;
    std::vector<std::uint8_t, LargeBlockAllocator<std::uint8_t>> spans;
    firstCells.resize(count);
    spans.resize(count);
    auto spanCode = [](const CellBlock& block) {
        auto two = [](int d) { return static_cast<unsigned>(d < 3 ? d : 3); };
        return static_cast<std::uint8_t>(two(block.di) | two(block.dj) << 2 | two(block.dk) << 4);
    };

    // Count the entries of each cell (into cellStart[c + 1]).  While a few
    // large triangles would make the lists grow far beyond the triangle
    // count, coarsen the grid and count again.
    const std::size_t budget = std::min<std::size_t>(8 * count + 64, 0xFFFFFFF0u);
    std::size_t entries = 0, total = 1;
    for (;; size *= 2.0) {
        cellSize = size;
        inverseCellSize = 1.0 / size;
        total = 1;
        for (int a = 0; a < 3; ++a) {
            // At most 1024 cells along an axis; one when the quotient is
            // not a number (infinite extents).
            const double q = extent[a] / size;
            cells[a] = q >= 1023.0 ? 1024 : (q >= 0.0 ? static_cast<int>(q) + 1 : 1);
            total *= static_cast<std::size_t>(cells[a]);
        }
        if (total > count + 8) continue;
        for (int a = 0; a < 3; ++a) {
            grid.lo[a] = lo[a];
            grid.cells[a] = cells[a];
        }
        grid.inverse = inverseCellSize;
        cellStart.assign(total + 1, 0);
        entries = 0;
        std::size_t index = 0;
        triangles.forEach([&](const hpsTriPoly& t) {
            const CellBlock block = cellBlock(t);
            firstCells[index] = static_cast<std::uint32_t>(block.first);
            spans[index] = spanCode(block);
            ++index;
            eachCellOf(block, [&](std::size_t c) {
                ++cellStart[c + 1];
                ++entries;
            });
        });
        if (entries <= budget) break;
    }

    // Compressed rows: prefix sums give each cell's first entry; filling
    // moves every start to the next cell's, and one shift puts them back.
    for (std::size_t c = 0; c < total; ++c) cellStart[c + 1] += cellStart[c];
    cellTriangles.resize(entries);
    for (std::size_t index = 0; index < count; ++index) {
        const std::uint8_t code = spans[index];
        const std::uint32_t tri = static_cast<std::uint32_t>(index);
        if (code == 0) {
            cellTriangles[cellStart[firstCells[index]]++] = tri;
            continue;
        }
        CellBlock block{firstCells[index], code & 3, (code >> 2) & 3, (code >> 4) & 3};
        if (block.di == 3 || block.dj == 3 || block.dk == 3) block = cellBlock(triangles[index]);
        eachCellOf(block, [&](std::size_t c) { cellTriangles[cellStart[c]++] = tri; });
    }
    for (std::size_t c = total; c > 0; --c) cellStart[c] = cellStart[c - 1];
    cellStart[0] = 0;
    partitioned = true;
}

// ---------------------------------------------------------------------------
// hpsTriPolyMesh

hpsTriPolyMesh::hpsTriPolyMesh() : s_(new Storage) {}

hpsTriPolyMesh::hpsTriPolyMesh(const hpsTriPolyMesh& other)
    : s_(new Storage), creaseAngle_(other.creaseAngle_) {
    const Storage& from = *other.s_;
    s_->vertices.reserve(from.vertices.size());
    s_->triangles.reserve(from.triangles.size());
    from.vertices.forEach([&](const hpsVertex& v) { s_->vertices.emplace(v); });
    s_->sparseIds = from.sparseIds;
    s_->ids = from.ids;
    s_->nextAutoId = from.nextAutoId;
    // Same ids, so each corner is found again by its vertex's id.
    from.triangles.forEach([&](const hpsTriPoly& t) {
        hpsTriPoly* copy = s_->triangles.emplace(t);
        for (int c = 0; c < 3; ++c) copy->v_[c] = s_->byId(t.v_[c]->getId());
    });
    s_->partitioned = from.partitioned;
    s_->hasBounds = from.hasBounds;
    for (int a = 0; a < 3; ++a) {
        s_->lo[a] = from.lo[a];
        s_->hi[a] = from.hi[a];
        s_->cells[a] = from.cells[a];
    }
    s_->cellSize = from.cellSize;
    s_->inverseCellSize = from.inverseCellSize;
    s_->cellStart = from.cellStart;
    s_->cellTriangles = from.cellTriangles;
}

hpsTriPolyMesh::~hpsTriPolyMesh() = default;

hpsVertex* hpsTriPolyMesh::createVertex(hpsPoint point, int id) {
    Storage& s = *s_;
    const std::size_t n = s.vertices.size();
    if (n >= kMaxElements) return nullptr;
    try {
        if (id == kAutoId) {
            if (!s.sparseIds) {
                id = static_cast<int>(n);
            } else {
                // The creation index when it is free, else the next free id
                // above it; the counter only grows, so the skipping is
                // amortised over all calls.
                s.nextAutoId = std::max(s.nextAutoId, static_cast<int>(n));
                while (s.nextAutoId < kAutoId && s.ids.find(s.nextAutoId) >= 0) ++s.nextAutoId;
                if (s.nextAutoId == kAutoId) return nullptr;
                id = s.nextAutoId++;
            }
        } else if (!s.sparseIds && id != static_cast<int>(n)) {
            if (id >= 0 && static_cast<std::size_t>(id) < n) return nullptr; // taken
            s.makeIdsSparse();
        } else if (s.sparseIds && s.ids.find(id) >= 0) {
            return nullptr;
        }
        if (s.sparseIds) s.ids.insert(id, static_cast<int>(n));
        return s.vertices.emplace(point, id);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

hpsTriPoly* hpsTriPolyMesh::createTriPoly(int v1, int v2, int v3, int id) {
    Storage& s = *s_;
    hpsVertex* a = s.byId(v1);
    hpsVertex* b = s.byId(v2);
    hpsVertex* c = s.byId(v3);
    if (!a || !b || !c) return nullptr;
    const std::size_t n = s.triangles.size();
    if (n >= kMaxElements) return nullptr;
    try {
        hpsTriPoly* t = s.triangles.emplace(a, b, c, id == kAutoId ? static_cast<int>(n) : id);
        s.partitioned = false;
        return t;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void hpsTriPolyMesh::reserve(std::size_t vertices, std::size_t triangles) {
    try {
        s_->vertices.reserve(std::min(vertices, kMaxElements));
        s_->triangles.reserve(std::min(triangles, kMaxElements));
        if (s_->sparseIds) s_->ids.reserve(std::min(vertices, kMaxElements));
    } catch (const std::bad_alloc&) {
        // Only a hint: the blocks are allocated again as elements arrive.
    }
}

int hpsTriPolyMesh::getNumVertices() const { return static_cast<int>(s_->vertices.size()); }

int hpsTriPolyMesh::getNumTriPolys() const { return static_cast<int>(s_->triangles.size()); }

hpsVertex* hpsTriPolyMesh::getVertex(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= s_->vertices.size()) return nullptr;
    return &s_->vertices[static_cast<std::size_t>(index)];
}

hpsTriPoly* hpsTriPolyMesh::getTriPoly(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= s_->triangles.size()) return nullptr;
    return &s_->triangles[static_cast<std::size_t>(index)];
}

hpsVertex* hpsTriPolyMesh::findVertex(int id) const { return s_->byId(id); }

void hpsTriPolyMesh::initSpatialPartition() {
    try {
        s_->build();
    } catch (const std::bad_alloc&) {
        // Without a grid, queries fall back to a scan of every triangle.
        s_->partitioned = false;
        s_->cellStart = {};
        s_->cellTriangles = {};
    }
}

bool hpsTriPolyMesh::hasSpatialPartition() const { return s_->partitioned; }

bool hpsTriPolyMesh::getBounds(hpsPoint& lo, hpsPoint& hi) const {
    const Storage& s = *s_;
    if (s.partitioned) {
        if (!s.hasBounds) return false;
        lo = hpsPoint(s.lo[0], s.lo[1], s.lo[2]);
        hi = hpsPoint(s.hi[0], s.hi[1], s.hi[2]);
        return true;
    }
    double l[3] = {HUGE_VAL, HUGE_VAL, HUGE_VAL}, h[3] = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
    s.triangles.forEach([&](const hpsTriPoly& t) {
        for (int c = 0; c < 3; ++c)
            for (int a = 0; a < 3; ++a) {
                const double x = (*t.getVertex(c))[a];
                if (!std::isfinite(x)) continue;
                l[a] = std::min(l[a], x);
                h[a] = std::max(h[a], x);
            }
    });
    if (!(l[0] <= h[0] && l[1] <= h[1] && l[2] <= h[2])) return false;
    lo = hpsPoint(l[0], l[1], l[2]);
    hi = hpsPoint(h[0], h[1], h[2]);
    return true;
}

std::vector<int> hpsTriPolyMesh::trianglesNear(const hpsPoint& lo, const hpsPoint& hi) const {
    const Storage& s = *s_;
    const double qlo[3] = {lo.x, lo.y, lo.z}, qhi[3] = {hi.x, hi.y, hi.z};
    std::vector<int> found;
    if (!s.partitioned || s.cellStart.empty()) {
        int index = 0;
        s.triangles.forEach([&](const hpsTriPoly& t) {
            if (boxesMeet(triangleBox(t), qlo, qhi)) found.push_back(index);
            ++index;
        });
        return found;
    }
    for (int a = 0; a < 3; ++a)
        if (!(qlo[a] <= s.hi[a] && s.lo[a] <= qhi[a])) return found;
    const int i0 = s.cellOf(qlo[0], 0), i1 = s.cellOf(qhi[0], 0);
    const int j0 = s.cellOf(qlo[1], 1), j1 = s.cellOf(qhi[1], 1);
    const int k0 = s.cellOf(qlo[2], 2), k1 = s.cellOf(qhi[2], 2);
    for (int k = k0; k <= k1; ++k)
        for (int j = j0; j <= j1; ++j)
            for (int i = i0; i <= i1; ++i) {
                const std::size_t c = s.cellIndex(i, j, k);
                for (std::uint32_t e = s.cellStart[c]; e < s.cellStart[c + 1]; ++e) {
                    const std::uint32_t t = s.cellTriangles[e];
                    if (boxesMeet(triangleBox(s.triangles[t]), qlo, qhi))
                        found.push_back(static_cast<int>(t));
                }
            }
    // A triangle over several cells was met once per cell.
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
}
