// Deterministic generator of large VRML 2.0 files, in the layouts that CAD
// exporters write, for benchmarks and tests.
//
// The same arguments always give the same bytes, on every machine and under
// every locale: coordinates come from integer arithmetic, not from libm, and
// numbers are formatted with std::to_chars (6 significant digits).
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace hpsvrml {
namespace bench {

enum class GenKind {
    Mesh,            // one IndexedFaceSet grid: "x y z," and "a, b, c, -1," per line
    MeshWithNormals, // the same with a per-vertex Normal node
    QuadMesh,        // the same grid as one quad per cell, "a, b, c, d, -1," per line
    Shapes,          // primitive shapes under transforms, with appearances
    Nesting,         // groups nested `count` deep around one shape
    DefUse,          // `count` DEF'd shapes, each used once later
    Protos,          // `count` instances of a small PROTO (read with hps_VRO_Protos)
};

// Parses "mesh", "normals", "quads", "shapes", "nesting", "defuse" or "protos";
// false if unknown.
bool parseGenKind(const std::string& name, GenKind& kind);

// Writes the file; `count` is triangles for the meshes (two per quad), shapes for Shapes,
// depth for Nesting, pairs for DefUse and instances for Protos.  Returns false on a write error.
bool generateVrml(std::FILE* out, GenKind kind, std::size_t count);

// The same into memory (tests).
std::string generateVrml(GenKind kind, std::size_t count);

// The triangle count that makes a mesh file of about `bytes` bytes.
std::size_t trianglesForBytes(GenKind kind, std::size_t bytes);

} // namespace bench
} // namespace hpsvrml
