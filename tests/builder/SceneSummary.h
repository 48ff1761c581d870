// Test support for the builder's suites: read a VRML text through the public
// entry point and describe what came back in one line each, so that a table
// row can state the expected scene, error records and console output.
//
// Scene summary grammar (numbers in the stream's default format):
//   node     := kind name? transform? shape? children?
//   kind     := Sep | Box | Sphere | Cone | Cyl | Mesh | ?
//   name     := '#' text                     (only when the node has one)
//   transform:= ' t(x y z)' ' c(x y z)' ' r(x y z a)' ' s(k)'  (each only when set)
//   shape    := Box(w h l) | Sphere(r b) | Cone(r h b) | Cyl(r h b) | Mesh(vN tM)
//               where b is the bounding radius
//   children := '[' node (' ' node)* ']'     (separators that have children)
// Error records: "Kind@line:message" joined by "; ", the kind without its
// hps_VET_ prefix.
#pragma once

#include <memory>
#include <string>

#include <hpsHAPTOS.h>

namespace hpsbuildertest {

std::string summarize(const hpsNode* node);

// The triangles of a mesh, "; "-separated: "a b c" (vertex ids), then
// " P(n)" for a triangle normal and " V(n1|n2|n3)" for corner normals, '-'
// for a corner without one.
std::string describeTriangles(const hpsTriPolyMesh& mesh);
// The vertices in creation order: "id=(x y z)", blank-separated.
std::string describeVertices(const hpsTriPolyMesh& mesh);

// The error list as "Kind@line:message; ..." (the list is left as it was).
std::string describeErrors();

struct ReadResult {
    std::unique_ptr<hpsSeparator> root; // null after a syntax error
    std::string summary;                // summarize(root), or "null"
    std::string errors;                 // describeErrors() right after the read
    std::string out;                    // what the read wrote to standard output
    std::string err;                    // ... and to standard error
};

// Reads the file at `path` with hpsReadVRMLFile, or with
// hpsReadVRMLFileWithOptions when `options` is not 0.
ReadResult readPath(const std::string& path, unsigned options = 0);
// Writes `text` to a fresh file and reads it as readPath does.
ReadResult readText(const std::string& text, unsigned options = 0);
// Reads a file of tests/builder/fixtures.
ReadResult readFixture(const std::string& name);

// Expects the read to have built a mesh, ready for touch queries, with
// `triangles` (describeTriangles), `err` on standard error, nothing on
// standard output and `errors` (describeErrors) in the list.
void expectFirstMesh(const ReadResult& r, const std::string& triangles, const std::string& err,
                     const std::string& errors = "");

// The first mesh met in pre-order under `node`, or null.
const hpsTriPolyMeshHaptic* findMesh(const hpsNode* node, int which = 0);

} // namespace hpsbuildertest
