// Exact transforms (hps_VRO_ExactTransforms): a Transform's non-uniform
// scale and its scaleOrientation, which a separator cannot hold (it scales
// uniformly only), baked into the geometry beneath once the scene is whole.
//
// While a file is read, each separator of such a Transform is noted with its
// scale and scaleOrientation (ExactScales), and a USE copy notes the copies
// of the separators it copies.  Nothing is baked then: a copy must be baked
// where it stands, not where its DEF stood, and the files that Inlines name
// hang under their places only after the holding file is read.  So the
// reader, last of all, walks the finished tree once (bakeExactTransforms):
//
//   Every separator on the way keeps its rotation, and its uniform scale
//   (1 for a noted one); its translation becomes where the exact transforms
//   above put its origin, and its center 0.  What the separators cannot hold
//   is a linear map, the residual, that goes down the tree: below a
//   separator of rotation R and exact linear part M under residual L it is
//   R^-1 L M (R^-1 L R for a plain one).  A mesh's points are mapped by the
//   residual over it and its normals by the inverse transpose, normalised.
//   A Box under an axis-aligned residual, a Cylinder or Cone scaled equally
//   across its axis and a Sphere scaled equally every way stay primitives
//   with new sizes; any other primitive becomes a triangle mesh (see
//   tessellatePrimitive) mapped the same way.
//
// A mirroring residual (negative determinant) maps the points as it says
// and leaves the order of each triangle's corners alone, as a mirroring
// uniform scale of a separator does.
#pragma once

#include <cstddef>
#include <unordered_map>
#include <unordered_set>

#include <hpsHAPTOS.h>

namespace hpsvrml {

// The part of a Transform that its separator does not hold.
struct ExactScale {
    hpsPoint scale{1.0, 1.0, 1.0};
    hpsVector orientationAxis{0.0, 0.0, 1.0};
    double orientationAngle = 0.0;
};

using ExactScales = std::unordered_map<const hpsSeparator*, ExactScale>;
using InlinePlaces = std::unordered_set<const hpsSeparator*>;

// True when the three factors are not all the same.
inline bool isNonUniform(const hpsPoint& s) { return s.x != s.y || s.y != s.z; }

// Notes in `scales` the separators of `copy` (a Clone of `original`, with its
// shape) whose counterparts in `original` are noted.
void copyExactScales(const hpsNode& original, const hpsNode& copy, ExactScales& scales);

// Moves into `into` the notes of `from` whose separators lie in the tree at
// `root`; the others (of subtrees no longer in it) are dropped.
void keepExactScalesOf(const hpsSeparator& root, ExactScales& from, ExactScales& into);

// Bakes the noted scales into the tree at `root`, as described above.  The
// meshes it makes of primitives are recorded in the mesh origin list, one
// level deeper for each of `places` (the separators in the places of
// Inlines) above them, and their triangles charged to the read's budget.
// Throws std::bad_alloc when memory runs out, OverBudget past the budget,
// leaving a tree that can still be deleted.
void bakeExactTransforms(hpsSeparator& root, const ExactScales& scales, const InlinePlaces& places);

// The triangle mesh that stands for a primitive a residual distorts, in the
// primitive's own coordinates, wound counter-clockwise seen from outside:
// a Box as 12 triangles; a Sphere as 16 slices about Y by 8 stacks (224
// triangles); a Cylinder as 16 sides with both caps (60); a Cone as 16 sides
// and its bottom (30).  Null for a node that is none of them.
hpsTriPolyMesh* tessellatePrimitive(const hpsShape& shape);

} // namespace hpsvrml
