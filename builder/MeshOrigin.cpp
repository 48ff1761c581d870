// Where a mesh's triangles came from, and the faces it lost: the record each
// finished mesh leaves in the origin list (base/MeshOrigins.h), and those of
// USE copies.
//
// A mesh is finished by buildFaceSetMesh, for an IndexedFaceSet and for the
// ElevationGrid and Extrusion that fill its lists, so the node open at that
// moment tells a grid's triangles from a face set's.  An inlined file's
// meshes are recorded by its own builder like any others; the reader marks
// them once the file is read (InlineFiles.cpp), and records those of the
// USE copies of an Inline's content when it fills them.
#include <cstddef>
#include <utility>
#include <vector>

#include "builder/CopyPairs.h"
#include "builder/SceneBuilder.h"
#include "base/MeshOrigins.h"
#include "base/ReadBudget.h"
#include "base/ReadPosition.h"
#include "base/TokenCode.h"

namespace hpsvrml {

// Every finished mesh's triangles are charged to the read's budget here,
// the one place each passes through.
void SceneBuilder::recordMeshBuilt(const hpsTriPolyMeshHaptic& shape, const FaceCounts& counts) {
    const hpsTriPolyMesh* mesh = shape.getMesh();
    const int triangles = mesh ? mesh->getNumTriPolys() : 0;
    const TokenCode node = nodeTypeStack.empty() ? tok::IndexedFaceSet : nodeTypeStack.back();
    chargeBudget(Budgeted::Triangles, static_cast<std::size_t>(triangles), tokenName(node), currentLine());
    hpsVRMLMeshOrigin origin{};
    origin.shape = &shape;
    if (node == tok::ElevationGrid || node == tok::Extrusion) {
        origin.grids = triangles;
    } else {
        origin.polygons = static_cast<int>(counts.cut);
        origin.triangleFaces = triangles - origin.polygons;
    }
    origin.nonTriangleFaces = static_cast<int>(counts.nonTriangle());
    origin.outOfRangeFaces = static_cast<int>(counts.outOfRange);
    origin.degenerateFaces = static_cast<int>(counts.degenerate);
    origin.droppedNormalFaces = static_cast<int>(counts.droppedNormalFaces());
    recordMeshOrigin(origin);
}

// The copy has the original's shape: the same children in the same order,
// unless the host left out one it could not copy, below which the two are
// no longer paired and nothing is recorded.
void recordCopiedMeshOrigins(const hpsNode& original, const hpsNode& copy, const SetAsideOrigins* setAside) {
    walkCopyPairs(original, copy, [setAside](const hpsNode& from, const hpsNode& to) {
        const auto* shape = dynamic_cast<const hpsTriPolyMeshHaptic*>(&from);
        if (!shape) return true;
        const auto* copied = dynamic_cast<const hpsTriPolyMeshHaptic*>(&to);
        const hpsVRMLMeshOrigin* known = findMeshOrigin(shape);
        if (!known && setAside) {
            const auto it = setAside->find(shape);
            if (it != setAside->end()) known = &it->second;
        }
        if (known && copied) {
            hpsVRMLMeshOrigin origin = *known;
            origin.shape = copied;
            // The copy lost no faces of its own: its original's record
            // counts them, once.
            origin.nonTriangleFaces = origin.outOfRangeFaces = origin.degenerateFaces = 0;
            origin.droppedNormalFaces = 0;
            recordMeshOrigin(origin);
        }
        return false;
    });
}

} // namespace hpsvrml
