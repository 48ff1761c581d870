// What reading one file gave: whether it read, its records, what the
// library said on its console and what was lost on the way, the scene's
// counts and the soundness of its meshes.  show --json and check build
// their output from this, in the process that read the file.
#pragma once

#include "LibraryRead.h"
#include "MeshOrigins.h"
#include "SceneMeshes.h"
#include "SceneWalk.h"

#include <memory>
#include <string>
#include <vector>

namespace hpscli {

// One distinct console line of the library and how often it came.
struct ConsoleLine {
    std::string text;
    std::int64_t count = 0;
};

// What the read dropped, as the library's mesh origin records, its list of
// missing USE names and its error records tell it: faces that were not
// triangles, nodes of a type it does not know, USE names that named nothing.
struct Lost {
    std::int64_t faces = 0;
    // Of those, the faces whose indices name no point: --polygons would not
    // keep them.
    std::int64_t outOfRangeFaces = 0;
    std::int64_t normalFaces = 0;
    std::int64_t unknownNodes = 0;
    std::vector<std::string> missingNames;
    bool any() const { return faces || normalFaces || unknownNodes || !missingNames.empty(); }
};

struct FileReport {
    std::string path;
    bool ok = false;
    std::string failure; // why it did not read
    double seconds = 0;
    std::vector<Record> records;
    std::string console;               // the library's lines, as printed
    std::vector<ConsoleLine> distinct; // the same, each line once, in order of first appearance
    Lost lost;
    SceneSummary summary;
    SceneSoundness soundness;
    std::vector<MeshOriginFinding> origins; // the meshes with triangles of an extended read
    bool reportFailed = false; // --errors could not be written
    std::unique_ptr<hpsSeparator> scene; // null when the read failed
};

// Each line once, with its count.
std::vector<ConsoleLine> distinctLines(const std::string& console);

// What the latest read lost; call it before the next read.  `records` are
// that read's error records.
Lost latestLost(const std::vector<Record>& records);

// The line, for standard error, that says that --polygons keeps the `faces`
// a read without it dropped; "" when it dropped none or had it on.
std::string polygonsHint(std::int64_t faces, unsigned readOptions);

// Writes records as the library's error report does: a heading, then
// "Kind:message on line N" a line.  (The library's own writer empties its
// list, and the records are wanted afterwards.)
bool writeErrorReport(const std::string& path, const std::vector<Record>& records);

// Reads `path` with its console lines captured, and judges its meshes when
// `meshes` is set.  `errorsReport`, when not empty, receives the library's
// error report of this read.
FileReport readFileReport(const std::string& path, unsigned readOptions, bool meshes,
                          const std::string& errorsReport);

} // namespace hpscli
