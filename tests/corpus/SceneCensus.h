// What a read of one file came to, in a form a table row can hold: whether
// the file was read or ended in a syntax error (and on which line), how many
// host nodes of each class the scene holds, its vertices and triangles, and
// the error records by kind.  Shared by the corpus test, the tool that
// regenerates its table, and the robustness suite.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <hpsVRML.h>

namespace hpscorpus {

struct Census {
    long separators = 0, boxes = 0, spheres = 0, cones = 0, cylinders = 0, meshes = 0, others = 0;
    long vertices = 0, triangles = 0;
    long nodes = 0;   // every node, the root included
    int maxDepth = 0; // the root is at depth 0

    bool operator==(const Census& o) const;
    bool operator!=(const Census& o) const { return !(*this == o); }
};

// Counts the scene under `root` with a heap stack (no recursion, any depth).
Census census(const hpsSeparator* root);

struct Outcome {
    std::unique_ptr<hpsSeparator> root; // null after a syntax error
    Census census;
    int syntaxErrorLine = 0;             // line of the hps_VET_SyntaxError record, when there is one
    std::vector<hpsVRMLError> errors;    // every record of the read, earliest first
};

// Reads `path` with hpsReadVRMLFile, the console streams silenced (the
// reader's warnings would drown a test log), and takes the error list, which
// is left empty.
Outcome readQuietly(const std::string& path, unsigned options = hps_VRO_Default);

// Every extended read option at once (what hpsvrml's -x turns on).
constexpr unsigned kExtendedRead = hps_VRO_Protos | hps_VRO_Polygons | hps_VRO_Grids | hps_VRO_Inline |
                                   hps_VRO_ExactTransforms | hps_VRO_Choices | hps_VRO_Ccw;

// "read" or "syntax:LINE".
std::string outcomeText(const Outcome& o);
// The records as "Kind:count" in order of first appearance, blank-separated,
// the kind without its hps_VET_ prefix; "-" when there are none.
std::string errorText(const std::vector<hpsVRMLError>& errors);

// One line of the expected-outcome table (without its newline), the columns
// of tableHeader().
// `extended` is the same file read with kExtendedRead: its outcome and what
// it built, in the last column.
std::string tableRow(const std::string& file, const Outcome& o, const Outcome& extended);
const char* tableHeader();

// Every file under `corpusDir` (README.md and MANIFEST.tsv excepted), as
// paths relative to it, sorted.
std::vector<std::string> corpusFiles(const std::string& corpusDir);

} // namespace hpscorpus
