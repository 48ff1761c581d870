// The soundness of every triangle mesh of a read scene (MeshSoundness.h),
// taken in the root's coordinates, with a name a person can find it by.
#pragma once

#include "MeshSoundness.h"

#include <hpsHAPTOS.h>

#include <string>
#include <vector>

namespace hpscli {

struct MeshFinding {
    std::string name; // "Octahedron", or "Octahedron/0" below a named node, or "/1/0" from the root
    MeshSoundness figures;
};

struct SceneSoundness {
    std::vector<MeshFinding> meshes;
    std::int64_t primitives = 0; // boxes, spheres, cones, cylinders: closed by construction

    std::int64_t closed() const;
    std::int64_t oriented() const;
    std::int64_t clean() const;
    bool allSound() const; // every mesh closed, oriented and clean
};

SceneSoundness checkSceneMeshes(const hpsSeparator* root);

// The name of MeshFinding: the node's DEF name, or the nearest named
// ancestor's followed by the child indices down to the node, or the indices
// from the root.
std::string nodePath(const hpsNode* node);

// The mesh's vertices, triangles and normals in the coordinates `world` maps to.
MeshInput meshInput(const hpsTriPolyMesh& mesh, const hpsTransformMatrix& world);

} // namespace hpscli
