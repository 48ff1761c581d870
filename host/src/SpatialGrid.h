// The shape of a mesh's grid, shared by the mesh's storage (MeshStorage.h)
// and the grid's build and queries (SpatialGrid.cpp).
#pragma once

#include <cstdint>

namespace hpsvrml {
namespace host {

// Levels of the grid: level L has cells 2^L times as large as level 0's
// along each axis, and at level 10 there is one cell in all.
constexpr int kLevels = 11;

// The level-0 cell of coordinate v along an axis of `cells` cells from
// `lo`, `inverse` cells per unit of length, clamped to the grid.
inline std::uint32_t cellAlong(double v, double lo, double inverse, int cells) {
    const double u = (v - lo) * inverse;
    if (!(u > 0.0)) return 0; // below, or not a number
    const double last = cells - 1;
    return u >= last ? static_cast<std::uint32_t>(cells - 1) : static_cast<std::uint32_t>(u);
}

// The grid being built, in locals: the cell lists are written through plain
// integer pointers, which the compiler must otherwise assume may change the
// members between two cells.
struct GridShape {
    double lo[3];
    double inverse[3];
    int cells[3];

    std::uint32_t cell(double v, int axis) const { return cellAlong(v, lo[axis], inverse[axis], cells[axis]); }
};

} // namespace host
} // namespace hpsvrml
