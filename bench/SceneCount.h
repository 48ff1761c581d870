// What a read produced, counted through the public host API: nodes, meshes,
// vertices and triangles.  The benchmarks divide by these (triangles per
// second) and check with them that a timed read really built its scene.
#pragma once

#include <hpsHAPTOS.h>

#include <cstddef>
#include <vector>

namespace hpsvrml {
namespace bench {

struct SceneCount {
    std::size_t nodes = 0; // the root included
    std::size_t meshes = 0;
    std::size_t vertices = 0;
    std::size_t triangles = 0;
};

// Iterative, like the host's own walks: a nesting of any depth is fine.
inline SceneCount countScene(const hpsSeparator* root) {
    SceneCount count;
    if (!root) return count;
    std::vector<const hpsTransform*> todo{root};
    while (!todo.empty()) {
        const hpsTransform* node = todo.back();
        todo.pop_back();
        ++count.nodes;
        if (const auto* separator = dynamic_cast<const hpsSeparator*>(node)) {
            for (int i = separator->getNumChildren() - 1; i >= 0; --i)
                if (const hpsTransform* child = separator->getChild(i)) todo.push_back(child);
        } else if (const auto* meshNode = dynamic_cast<const hpsTriPolyMeshHaptic*>(node)) {
            if (const hpsTriPolyMesh* mesh = meshNode->getMesh()) {
                ++count.meshes;
                count.vertices += static_cast<std::size_t>(mesh->getNumVertices());
                count.triangles += static_cast<std::size_t>(mesh->getNumTriPolys());
            }
        }
    }
    return count;
}

} // namespace bench
} // namespace hpsvrml
