// What a mesh keeps (hpsTriPolyMesh::Storage): its vertices and triangles,
// their ids, which vertices are used, its normal table, and the grid over
// the triangles.
//
// The mesh API (hpsTriPolyMesh.cpp) and the grid (SpatialGrid.cpp) both
// work on it.
#pragma once

#include "hpsHAPTOS.h"

#include "BlockArray.h"
#include "IdTable.h"
#include "NormalTables.h"
#include "SpatialGrid.h"

#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

struct hpsTriPolyMesh::Storage {
    Storage() = default;
    Storage(const Storage&) = delete;
    Storage& operator=(const Storage&) = delete;
    ~Storage() {
        // A normal's destructor does nothing: the blocks go without a
        // visit to each.
        normals.clear(false);
        if (tableNumber) hpsvrml::host::normalTables.give(tableNumber);
    }

    hpsvrml::host::BlockArray<hpsVertex> vertices;
    hpsvrml::host::BlockArray<hpsTriPoly> triangles;

    // The normal table (NormalTables.h), and its number once a triangle
    // refers to it (0 before).
    hpsvrml::host::NormalTable normals;
    std::uint32_t tableNumber = 0;

    // The table's number, taken on the first call; throws std::bad_alloc.
    std::uint32_t table() {
        if (!tableNumber) {
            const std::uint32_t number = hpsvrml::host::normalTables.take();
            hpsvrml::host::normalTables.at(number) = &normals;
            tableNumber = number;
        }
        return tableNumber;
    }

    // While every vertex id equals its creation index, ids are looked up
    // directly; the first id that breaks this fills `ids`.
    bool sparseIds = false;
    hpsvrml::host::IdTable ids;
    int nextAutoId = 0; // lower bound of the next automatic id, once sparse

    // One bit per vertex, by creation index: set once a triangle uses it.
    // The bounds are those of the used vertices, and with this they come
    // from one plain pass over the vertex blocks instead of three vertex
    // reads per triangle.  A word is added with every 64th vertex, so
    // creating a triangle never allocates here.
    std::vector<std::uint64_t> used;
    std::size_t usedCount = 0; // bits set
    // Bounds of the finite coordinates of every vertex as it was created:
    // nearly always those of the used vertices too, which the grid build
    // checks as it goes.
    double seenLo[3] = {HUGE_VAL, HUGE_VAL, HUGE_VAL}, seenHi[3] = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};

    // Spatial partition: the bounds, and a grid in levels over them.  Each
    // triangle is listed once, in the cell of its bounding box's low corner
    // on the finest level where the box meets at most two cells along each
    // axis.  A query looks on each level at the cells its box meets and one
    // more below along each axis.  So every triangle costs one entry
    // whatever its size: nothing to deduplicate, no blow-up from a few
    // large triangles, and a single counting pass builds it all.
    //
    // Level 0 has cells of their own size along each axis (a mesh whose
    // triangles are long in one direction still gets fine cells across the
    // others); level L merges 2^L of them along each axis.  The lists of
    // all levels share one array: the triangles of cell c of level L are
    // lists[level[L].start[c] .. level[L].start[c + 1]).  A level without
    // triangles has no starts.
    struct Level {
        int cells[3] = {1, 1, 1};
        hpsvrml::host::LargeArray<std::uint32_t> start;
    };
    // Whether the grid is built, and whether it is asked for and left to
    // the first query to build (deferSpatialPartition).  Atomic, as queries
    // are const and may run side by side: the one that finds the grid
    // asked for builds it under gridBusy, and the others see it complete.
    std::atomic<bool> partitioned{false};
    std::atomic<bool> gridWanted{false};
    std::atomic<bool> gridBusy{false};
    bool hasBounds = false;
    // Some triangle has an infinite corner, so its box reaches beyond the
    // bounds (on the grid it reaches the outermost cells).
    bool unbounded = false;
    double lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
    int cells[3] = {1, 1, 1};      // of level 0
    double inverse[3] = {0, 0, 0}; // level-0 cells per unit of length along each axis
    Level level[hpsvrml::host::kLevels];
    hpsvrml::host::LargeArray<std::uint32_t> lists;

    // The creation index of the vertex with that id, or -1.
    int indexOf(int id) const {
        if (!sparseIds) return id >= 0 && static_cast<std::size_t>(id) < vertices.size() ? id : -1;
        return ids.find(id);
    }

    hpsVertex* byId(int id) const {
        const int index = indexOf(id);
        return index < 0 ? nullptr : &vertices[static_cast<std::size_t>(index)];
    }

    void markUsed(int index) {
        std::uint64_t& word = used[static_cast<std::size_t>(index) >> 6];
        const std::uint64_t bit = std::uint64_t(1) << (index & 63);
        usedCount += (word & bit) == 0;
        word |= bit;
    }

    void see(const hpsPoint& p) {
        const double c[3] = {p.x, p.y, p.z};
        for (int a = 0; a < 3; ++a) {
            const bool finite = c[a] - c[a] == 0.0;
            seenLo[a] = finite && c[a] < seenLo[a] ? c[a] : seenLo[a];
            seenHi[a] = finite && c[a] > seenHi[a] ? c[a] : seenHi[a];
        }
    }

    void makeIdsSparse() {
        sparseIds = true;
        ids.reserve(vertices.size() + 1);
        const std::size_t n = vertices.size();
        for (std::size_t i = 0; i < n; ++i) ids.insert(static_cast<int>(i), static_cast<int>(i));
        nextAutoId = static_cast<int>(n);
    }

    std::uint32_t cellOf(double v, int axis) const {
        return hpsvrml::host::cellAlong(v, lo[axis], inverse[axis], cells[axis]);
    }

    // The grid: its build and the passes behind it (SpatialGrid.cpp).
    //
    // Bounds of the finite coordinates of the used vertices, axis by axis;
    // false when some axis has none.  `infinite` tells whether a used
    // vertex has an infinite coordinate.
    bool usedBounds(double (&l)[3], double (&h)[3], bool& infinite) const;
    // Sets the bounds, the level-0 cells and the levels' shapes for
    // `count` triangles within [l, h].  Hidden by hand: a member of Storage
    // takes the visibility of the exported hpsTriPolyMesh, and this one,
    // which gives the grid's own shape, is for SpatialGrid.cpp alone.
    __attribute__((visibility("hidden"))) hpsvrml::host::GridShape shapeGrid(const double (&l)[3],
                                                                              const double (&h)[3],
                                                                              std::size_t count);
    // Level-0 cell sizes for `count` triangles over bounds of extent `extent`.
    void chooseCellSizes(const double (&extent)[3], std::size_t count, double (&size)[3]) const;
    void dropGrid();
    void build();
    // The build a query makes of a grid asked for: should memory run out,
    // the mesh stays without a grid and the query scans.
    void buildWanted() noexcept;
    void copyGrid(const Storage& from);
};
