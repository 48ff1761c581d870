// The vertex-id table of a mesh, IdTable (how it grows: IdTable.cpp).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace hpsvrml {
namespace host {

// Vertex id -> creation index, for meshes whose ids are not 0, 1, 2 ...
// Open addressing with linear probing; no per-entry allocation.  Finding
// and inserting are inline: a mesh with such ids comes here for every
// vertex and every corner.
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

    void rehash(std::size_t entries);

    std::vector<Entry> slots_;
    std::size_t mask_ = 0;
    std::size_t count_ = 0;
};

} // namespace host
} // namespace hpsvrml
