// hpsvrml check FILE...: reads each file in a worker process and prints one
// line per file, in the order given, then a total.  --mesh adds a table of
// the meshes' soundness under each file's line, --strict fails the run when
// a mesh is not closed, oriented and clean, and --json prints one document
// instead (as show --json does).
//
// Each worker formats what its file gives (the line, the table, the JSON
// object) and the library's console lines, summarised; the parent prints
// them in order and adds up the total.
#include "BatchRunner.h"
#include "Commands.h"
#include "InputFiles.h"
#include "JsonReport.h"
#include "MeshTable.h"
#include "TextFormat.h"

#include <cstdio>

#include <unistd.h>

namespace hpscli {

using json = nlohmann::ordered_json;

namespace {

// A batch run shows progress only when it takes long enough to watch.
constexpr std::size_t kProgressFrom = 4;

std::string lostText(const Lost& lost) {
    std::string text;
    auto add = [&text](const std::string& part) { text += (text.empty() ? "" : ", ") + part; };
    if (lost.faces) add(plural(lost.faces, "face"));
    if (lost.normalFaces) add(plural(lost.normalFaces, "normal face"));
    if (lost.unknownNodes) add(plural(lost.unknownNodes, "unknown node"));
    if (!lost.missingNames.empty()) {
        std::string names;
        for (const std::string& n : lost.missingNames) names += (names.empty() ? "" : ", ") + printable(n.c_str(), 60);
        add("USE " + names + " not found");
    }
    return text;
}

std::string checkLine(const FileReport& f) {
    std::string line = printable(f.path.c_str(), 4096) + ": ";
    if (!f.ok) return line + f.failure + "\n";
    line += "ok";
    if (!f.records.empty()) line += ", " + plural(static_cast<std::int64_t>(f.records.size()), "record");
    if (f.lost.any()) line += ", lost " + lostText(f.lost);
    line += "\n";
    for (const MeshOriginFinding& m : f.origins)
        line += "  mesh " + printable(m.name.c_str(), 200) + "  triangles " + std::to_string(m.origins.triangles) +
                "  " + originText(m.origins) + "\n";
    return line;
}

// The library's console lines of one file for standard error: all of them
// with -v, else each distinct line once, with how often it came.
std::string consoleText(const FileReport& f, const Options& o) {
    if (o.quiet) return "";
    if (o.verbose) return f.console;
    std::string text;
    for (const ConsoleLine& l : f.distinct) {
        text += l.text;
        if (l.count > 1) text += "  [" + std::to_string(l.count) + " times]";
        text += '\n';
    }
    return text;
}

// What a worker sends: the JSON of its file and its standard-output text,
// then a NUL and its standard-error text as bytes (console lines need not
// be UTF-8).
std::string workerPayload(const json& file, const std::string& out, bool reportFailed, const std::string& err) {
    json message = {{"file", file}, {"out", out}, {"reportFailed", reportFailed}};
    return jsonText(message, -1) + '\0' + err;
}

struct Totals {
    json files = json::array();
    bool reportFailed = false;
    bool unsound = false;
};

void takeResult(const std::string& path, const WorkerResult& r, Totals& t, const Options& o) {
    if (!r.finished) {
        json file = {{"path", path}, {"ok", false}, {"failure", r.failure}, {"records", json::array()}};
        if (!o.json) emit(printable(path.c_str(), 4096) + ": " + r.failure + "\n");
        t.files.push_back(std::move(file));
        return;
    }
    const std::size_t nul = r.payload.find('\0');
    json message = json::parse(r.payload.substr(0, nul));
    if (nul != std::string::npos && nul + 1 < r.payload.size())
        std::fwrite(r.payload.data() + nul + 1, 1, r.payload.size() - nul - 1, stderr);
    if (!o.json) emit(message["out"].get<std::string>());
    std::fflush(stdout);
    t.reportFailed |= message["reportFailed"].get<bool>();
    const json& file = message["file"];
    if (file.contains("verdict") && !file["verdict"]["sound"].get<bool>()) t.unsound = true;
    t.files.push_back(file);
}

std::string totalLine(const json& total, bool meshes) {
    std::string line = plural(total["files"].get<std::int64_t>(), "file") + ": " +
                       std::to_string(total["ok"].get<std::int64_t>()) + " ok, " +
                       std::to_string(total["failed"].get<std::int64_t>()) + " failed, " +
                       plural(total["records"].get<std::int64_t>(), "record");
    if (meshes)
        line += "; " + plural(total["meshes"].get<std::int64_t>(), "mesh") + ": " +
                std::to_string(total["closed"].get<std::int64_t>()) + " closed, " +
                std::to_string(total["oriented"].get<std::int64_t>()) + " oriented, " +
                std::to_string(total["clean"].get<std::int64_t>()) + " clean";
    return line + "\n";
}

// One line on standard error when the default read dropped faces that
// --polygons would have kept as triangles.
void hintAtPolygons(const Totals& t, const Options& o) {
    std::int64_t faces = 0;
    for (const json& file : t.files)
        if (file.contains("lost"))
            faces += file["lost"]["faces"].get<std::int64_t>() - file["lost"]["outOfRangeFaces"].get<std::int64_t>();
    std::fputs(polygonsHint(faces, o.readOptions).c_str(), stderr);
}

} // namespace

int runReports(const Options& o, const std::string& command) {
    const std::vector<InputFile> files = expandOperands(o.args);
    const bool judge = command == "check" && (o.mesh || o.strict || o.json);
    const bool tree = command == "show";
    auto work = [&](std::size_t i) {
        const bool last = i + 1 == files.size();
        FileReport f = readFileReport(files[i].path, o.readOptions, judge || tree, last ? o.errorsReport : "");
        const json file = fileJson(f, tree ? f.scene.get() : nullptr);
        std::string out;
        if (!o.json) {
            out = checkLine(f);
            if (o.mesh && f.ok) out += meshTable(f.soundness);
        }
        return workerPayload(file, out, f.reportFailed, consoleText(f, o));
    };
    Totals t;
    BatchProgress progress{o.progress && files.size() >= kProgressFrom && isatty(STDERR_FILENO)};
    runBatch(files.size(), o.jobs > 0 ? o.jobs : coreCount(), work,
             [&](std::size_t i, const WorkerResult& r) { takeResult(files[i].path, r, t, o); }, progress, o.timeout);

    if (t.reportFailed)
        complain(printable(o.errorsReport.c_str(), 4096) + ": the error report could not be written");
    const json total = totalJson(t.files);
    if (o.json) {
        if (!emit(jsonText(runJson(command, t.files)) + "\n")) return kExitFailed;
    } else {
        emit(totalLine(total, o.mesh || o.strict));
        if (!o.quiet) hintAtPolygons(t, o);
    }
    const bool failed = total["failed"].get<std::int64_t>() > 0;
    return failed || t.reportFailed || (o.strict && t.unsound) ? kExitFailed : kExitOk;
}

int runCheck(const Options& o) { return runReports(o, "check"); }

} // namespace hpscli
