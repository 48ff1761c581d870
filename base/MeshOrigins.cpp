// The mesh origin list and its exported API.
//
// The records sit in a vector in the order the meshes were finished.  An
// index by shape lets a USE copy find the counts of the mesh it copies
// without a walk over the list; it is made by the first such search of a
// read and kept up from then on, so that a read without USE copies of
// meshes (most files, and files of a great many small meshes) never pays
// for it.  The shapes are only ever compared, never dereferenced, so a
// record outliving its scene harms nothing here.
//
// The missing USE names sit beside it, each once, in the order first met.
#include "base/MeshOrigins.h"

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/ApiLock.h"

namespace hpsvrml {

namespace {

struct OriginList {
    std::vector<hpsVRMLMeshOrigin> records;
    std::unordered_map<const hpsTriPolyMeshHaptic*, std::size_t> byShape;
    bool indexed = false; // byShape holds every record
};

OriginList& originList() {
    static OriginList list;
    return list;
}

struct NameList {
    std::vector<std::string> names;
    std::unordered_set<std::string> known;
};

NameList& missingNames() {
    static NameList list;
    return list;
}

} // namespace

void recordMeshOrigin(const hpsVRMLMeshOrigin& origin) {
    OriginList& list = originList();
    list.records.push_back(origin);
    if (!list.indexed) return;
    try {
        list.byShape[origin.shape] = list.records.size() - 1;
    } catch (...) {
        list.records.pop_back(); // the two stay in step
        throw;
    }
}

const hpsVRMLMeshOrigin* findMeshOrigin(const hpsTriPolyMeshHaptic* shape) {
    OriginList& list = originList();
    if (!list.indexed) {
        try {
            for (std::size_t i = 0; i < list.records.size(); ++i) list.byShape[list.records[i].shape] = i;
        } catch (...) {
            list.byShape.clear(); // not indexed yet, as before
            throw;
        }
        list.indexed = true;
    }
    const auto it = list.byShape.find(shape);
    return it == list.byShape.end() ? nullptr : &list.records[it->second];
}

std::size_t meshOriginCount() { return originList().records.size(); }

const hpsVRMLMeshOrigin& meshOriginAt(std::size_t index) { return originList().records[index]; }

void eraseMeshOriginsOf(std::size_t first, const std::unordered_set<const hpsTriPolyMeshHaptic*>& shapes) {
    OriginList& list = originList();
    std::size_t kept = first;
    for (std::size_t i = first; i < list.records.size(); ++i) {
        const hpsTriPolyMeshHaptic* shape = list.records[i].shape;
        if (shapes.count(shape)) {
            if (list.indexed) list.byShape.erase(shape);
            continue;
        }
        list.records[kept] = list.records[i];
        if (list.indexed) {
            // Every kept shape is in the index already: no new entry.
            const auto it = list.byShape.find(shape);
            if (it != list.byShape.end()) it->second = kept;
        }
        ++kept;
    }
    if (kept < list.records.size()) list.records.resize(kept);
}

void deepenMeshOriginsFrom(std::size_t first) {
    std::vector<hpsVRMLMeshOrigin>& records = originList().records;
    for (std::size_t i = first; i < records.size(); ++i) ++records[i].inlineDepth;
}

void dropMeshOriginsFrom(std::size_t first) {
    OriginList& list = originList();
    if (list.indexed)
        for (std::size_t i = first; i < list.records.size(); ++i) list.byShape.erase(list.records[i].shape);
    if (first < list.records.size()) list.records.resize(first);
}

void clearMeshOrigins(bool release) {
    OriginList& list = originList();
    if (release) {
        std::vector<hpsVRMLMeshOrigin>().swap(list.records);
        std::unordered_map<const hpsTriPolyMeshHaptic*, std::size_t>().swap(list.byShape);
    } else {
        list.records.clear();
        list.byShape.clear();
    }
    list.indexed = false;
}

void recordMissingName(const char* name) {
    NameList& list = missingNames();
    if (!list.known.insert(name).second) return;
    try {
        list.names.push_back(name);
    } catch (...) {
        list.known.erase(name); // the two stay in step
        throw;
    }
}

void clearMissingNames(bool release) {
    NameList& list = missingNames();
    if (release) {
        std::vector<std::string>().swap(list.names);
        std::unordered_set<std::string>().swap(list.known);
    } else {
        list.names.clear();
        list.known.clear();
    }
}

} // namespace hpsvrml

int hpsVRMLGetNumMeshOrigins() {
    const hpsvrml::ApiLock lock;
    return static_cast<int>(hpsvrml::originList().records.size());
}

hpsVRMLMeshOrigin hpsVRMLGetMeshOrigin(int index) {
    const hpsvrml::ApiLock lock;
    const std::vector<hpsVRMLMeshOrigin>& records = hpsvrml::originList().records;
    if (index < 0 || static_cast<std::size_t>(index) >= records.size()) return hpsVRMLMeshOrigin{};
    return records[static_cast<std::size_t>(index)];
}

int hpsVRMLGetNumMissingNames() {
    const hpsvrml::ApiLock lock;
    return static_cast<int>(hpsvrml::missingNames().names.size());
}

const char* hpsVRMLGetMissingName(int index) {
    const hpsvrml::ApiLock lock;
    const std::vector<std::string>& names = hpsvrml::missingNames().names;
    if (index < 0 || static_cast<std::size_t>(index) >= names.size()) return nullptr;
    return names[static_cast<std::size_t>(index)].c_str();
}
