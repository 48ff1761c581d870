// Back-to-front order of projected faces for a painter's-algorithm picture.
//
// Sorting by centroid depth alone fails where a large face and a small one
// overlap (a ball resting on a tabletop sinks into it).  So faces are
// sorted by centroid depth first, and then every pair whose projections
// really overlap (not just touch along an edge) is compared where they
// overlap: the one nearer the eye there must be painted later.  Those
// constraints are honoured by a topological sort that picks the farthest
// ready face first; a cycle (faces that overlap each other in turn) is
// broken by the same centroid order.  Candidate pairs come from a uniform
// screen grid, so the work stays near linear for meshes of small triangles,
// and very crowded inputs fall back to the centroid order.
#pragma once

#include <cstdint>
#include <vector>

namespace hpscli {

struct ProjectedFaces {
    // Per corner: screen x, screen y and depth (larger is nearer the eye).
    std::vector<float> x, y, z;
    // Per face: its first corner, its corner count, its centroid depth.
    std::vector<std::uint32_t> first, count;
    std::vector<float> depth;
};

// Face indices in painting order, farthest first.
std::vector<std::uint32_t> paintingOrder(const ProjectedFaces& faces);

} // namespace hpscli
