// Whether a triangle mesh can be touched: holes a hand falls through, edges
// it snags on, faces wound inside-out.
//
// Pure functions over vertex positions and triangle indices, so the figures
// can be checked on small hand-made meshes without reading a file.
//
// Topology is taken on *welded* vertices: vertices at exactly the same
// position count as one, because exporters often repeat a vertex for every
// face that uses it, and a cube made that way is still closed to a hand.
// Unused vertices are counted on the vertices as given.
//
// The work is linear in the triangles: welding goes through small flat
// open-addressing tables, one per part of the vertices dealt by hash; the
// triangle corners are filed under their welded vertex by counting sort;
// each vertex then finds its edges, fans and boundary among its own
// corners, and components and winding go through union-find over arrays.
// The working arrays stay with the calling thread for its next mesh, so a
// thread holds on to the memory of the largest mesh it has judged.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace hpscli {

struct Vec3 {
    double x = 0, y = 0, z = 0;
};

// A normal given for a triangle, per corner or for the whole face.
struct GivenNormal {
    std::uint32_t triangle;
    Vec3 normal;
};

struct MeshInput {
    std::vector<Vec3> positions;                      // in the scene's coordinates
    std::vector<std::array<std::uint32_t, 3>> triangles; // indices into positions
    std::vector<GivenNormal> cornerNormals;           // in the same coordinates
    std::vector<GivenNormal> faceNormals;
};

// A triangle whose area is below this fraction of the square of the mesh's
// bounding-box diagonal counts as degenerate: far below what a hand feels,
// well above the rounding of coordinates read from text.
constexpr double kDegenerateAreaRatio = 1e-12;

struct MeshSoundness {
    std::int64_t triangles = 0;
    std::int64_t vertices = 0;       // as given
    std::int64_t weldedVertices = 0; // distinct positions used by triangles
    std::int64_t unusedVertices = 0; // given but used by no triangle
    std::int64_t degenerate = 0;     // a repeated (welded) vertex, or no area to speak of
    std::int64_t duplicate = 0;      // the same three vertices as an earlier triangle
    std::int64_t edges = 0;          // distinct undirected edges
    std::int64_t boundaryEdges = 0;  // used by one triangle
    std::int64_t holes = 0;          // closed loops the boundary edges form
    std::int64_t nonManifoldEdges = 0;    // used by three triangles or more
    std::int64_t nonManifoldVertices = 0; // more than one fan of triangles meets there
    std::int64_t misorientedEdges = 0;    // used twice in the same direction
    bool orientable = true;               // flipping some triangles would make it consistent
    std::int64_t components = 0;          // joined through shared edges
    double area = 0;
    bool hasVolume = false; // closed and consistently wound, so the volume means something
    double volume = 0;      // negative when the mesh is turned inside-out
    bool hasBounds = false;
    Vec3 lo, hi;            // of the vertices that triangles use
    std::int64_t cornerNormals = 0, cornerNormalsAgainst = 0;
    std::int64_t faceNormals = 0, faceNormalsAgainst = 0;

    bool closed() const { return boundaryEdges == 0 && nonManifoldEdges == 0; }
    bool consistentlyWound() const { return misorientedEdges == 0 && orientable; }
    bool insideOut() const { return hasVolume && volume < 0; }
    // Wound consistently and, when closed, outwards: a closed mesh wound
    // inwards pushes a hand into it rather than out of it.
    bool oriented() const { return consistentlyWound() && !insideOut(); }
    bool clean() const { return degenerate == 0 && duplicate == 0; }
    bool sound() const { return closed() && oriented() && clean(); }
};

MeshSoundness analyzeMesh(const MeshInput& mesh);

} // namespace hpscli
