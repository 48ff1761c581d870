// Reading one file into a FileReport (see FileReport.h).
#include "FileReport.h"

#include "TextFormat.h"

#include <cstdio>
#include <unordered_map>

namespace hpscli {

bool writeErrorReport(const std::string& path, const std::vector<Record>& records) {
    std::FILE* out = std::fopen(path.c_str(), "w");
    if (!out) return false;
    std::string text = "HAPTOS VRML2 Parser Errors:\n";
    for (const Record& r : records) {
        // Skipped in the text only; the caller's list keeps them.
        if (r.kind == hps_VET_None) continue;
        text += hpsVRMLGetErrorTypeName(r.kind);
        text += ':' + r.message + " on line " + std::to_string(r.line) + '\n';
    }
    const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
    // fclose stands first so that the file is closed even after a short write, and its result
    // counts because buffered text may fail to reach the disk only then.
    return std::fclose(out) == 0 && written;
}

std::vector<ConsoleLine> distinctLines(const std::string& console) {
    std::vector<ConsoleLine> lines;
    std::unordered_map<std::string, std::size_t> seen;
    std::size_t from = 0;
    while (from < console.size()) {
        std::size_t end = console.find('\n', from);
        // A last line without a newline still counts, while a closing newline adds no empty line:
        // "a\nb\na\n" gives a twice and b once.
        if (end == std::string::npos) end = console.size();
        std::string text = console.substr(from, end - from);
        from = end + 1;
        // The map keeps its own copy of the text, since the next line moves it away; for a repeat,
        // emplace changes nothing and it->second is the index of the first appearance.
        auto [it, fresh] = seen.emplace(text, lines.size());
        if (fresh) lines.push_back({std::move(text), 0});
        ++lines[it->second].count;
    }
    return lines;
}

Lost latestLost(const std::vector<Record>& records) {
    Lost lost;
    const int meshes = hpsVRMLGetNumMeshOrigins();
    for (int i = 0; i < meshes; ++i) {
        const hpsVRMLMeshOrigin o = hpsVRMLGetMeshOrigin(i);
        // The cast makes the sum 64-bit from its first term. Out-of-range faces count here and
        // again below: 3 non-triangle, 1 degenerate and 2 out of range give faces 6,
        // outOfRangeFaces 2.
        lost.faces += std::int64_t(o.nonTriangleFaces) + o.degenerateFaces + o.outOfRangeFaces;
        lost.outOfRangeFaces += o.outOfRangeFaces;
        lost.normalFaces += o.droppedNormalFaces;
    }
    const int names = hpsVRMLGetNumMissingNames();
    for (int i = 0; i < names; ++i)
        if (const char* name = hpsVRMLGetMissingName(i)) lost.missingNames.emplace_back(name);
    for (const Record& r : records) lost.unknownNodes += r.kind == hps_VET_UnknownNodeType;
    return lost;
}

std::string polygonsHint(std::int64_t faces, unsigned readOptions) {
    if (faces <= 0 || (readOptions & hps_VRO_Polygons)) return "";
    return "hint: " + plural(faces, "face") + " not read as triangles; --polygons keeps faces of four or more corners\n";
}

FileReport readFileReport(const std::string& path, unsigned readOptions, bool meshes,
                          const std::string& errorsReport) {
    FileReport f;
    f.path = path;
    ReadResult r = readScene(path, LibraryLines::Capture, readOptions);
    f.ok = r.scene != nullptr;
    if (f.ok) f.origins = extendedMeshes(r.scene.get(), latestOrigins());
    f.seconds = r.seconds;
    f.console = std::move(r.libraryLines);
    if (!f.ok) f.failure = failureReason(path);
    // Taken once and kept, as the error report and latestLost below both need them, whether or not
    // the read succeeded.
    f.records = takeRecords();
    if (!errorsReport.empty()) f.reportFailed = !writeErrorReport(errorsReport, f.records);
    f.distinct = distinctLines(f.console);
    f.lost = latestLost(f.records);
    if (f.ok) {
        f.summary = summarize(r.scene.get());
        if (meshes) f.soundness = checkSceneMeshes(r.scene.get());
    }
    // Moved last, because the steps above still use the scene through r.
    f.scene = std::move(r.scene);
    return f;
}

} // namespace hpscli
