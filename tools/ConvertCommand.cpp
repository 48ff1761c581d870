// hpsvrml convert IN OUT: read IN and write the scene to OUT as VRML 2.0,
// OUT "-" being standard output.  hpsvrml convert [-j N] IN... DIR: each
// input (directories searched) is written into the existing directory DIR
// under its own name (below a directory operand: its path from there),
// ending in .wrl, by worker processes; one line per file, then a total.
#include "BatchRunner.h"
#include "Commands.h"
#include "InputFiles.h"
#include "TextFormat.h"

#include <cstdio>
#include <filesystem>
#include <map>

#include <unistd.h>

namespace fs = std::filesystem;

namespace hpscli {

namespace {

// Writes `scene` to `out`; "-" goes through a temporary file, because the
// writer wants a path and standard output is the library's console while
// it runs.
bool writeScene(hpsSeparator* scene, const std::string& out, LibraryLines lines) {
    if (out != "-") {
        LibraryConsole console(lines);
        return hpsWriteBogusVRMLFile(out.c_str(), scene) != 0;
    }
    char name[] = "/tmp/hpsvrml-XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0) return false;
    close(fd);
    bool ok;
    {
        LibraryConsole console(lines);
        ok = hpsWriteBogusVRMLFile(name, scene) != 0;
    }
    if (std::FILE* in = ok ? std::fopen(name, "rb") : nullptr) {
        char buf[65536];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, in)) > 0) ok = ok && emit(std::string(buf, n));
        std::fclose(in);
    }
    std::remove(name);
    return ok && std::fflush(stdout) == 0;
}

// Why a conversion failed, in the words check uses: "IN: reason" or
// "OUT: could not be written"; empty when it worked.
std::string convertOne(const std::string& in, const std::string& out, const Options& o, LibraryLines lines) {
    ReadResult r = readScene(in, lines, o.readOptions);
    if (!r.scene) return printable(in.c_str(), 4096) + ": " + failureReason(in);
    // The read's problems are worth knowing but are not the result.
    complainRecords(in, takeRecords());
    if (!writeScene(r.scene.get(), out, lines)) return printable(out.c_str(), 4096) + ": could not be written";
    return "";
}

int convertPair(const Options& o) {
    return runReading(o, o.args[0], [&] {
        const std::string failure = convertOne(o.args[0], o.args[1], o, libraryLines(o));
        if (failure.empty()) return kExitOk;
        complain(failure);
        return kExitFailed;
    });
}

// The output name of an input: its relative path, compressed endings
// replaced by .wrl.
std::string outputName(const InputFile& in) {
    std::string name = in.relative;
    for (const char* tail : {".wrl.gz", ".wrz", ".WRL.GZ", ".WRZ"}) {
        const std::string t = tail;
        if (name.size() > t.size() && name.compare(name.size() - t.size(), t.size(), t) == 0)
            return name.substr(0, name.size() - t.size()) + ".wrl";
    }
    return name;
}

// In a worker: the failure, a NUL, then what the conversion printed on
// standard error (records, console lines), for the parent to print in order.
std::string convertInto(const InputFile& in, const std::string& out, const Options& o) {
    std::error_code ec;
    fs::create_directories(fs::path(out).parent_path(), ec);
    LibraryConsole messages(LibraryLines::Capture);
    const std::string failure = convertOne(in.path, out, o, libraryLines(o));
    return failure + '\0' + messages.finish();
}

int convertBatch(const Options& o) {
    const std::string dir = o.args.back();
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) {
        complain(printable(dir.c_str(), 4096) + ": is not a directory (convert IN... DIR)");
        std::fputs("Try 'hpsvrml --help'.\n", stderr);
        return kExitUsage;
    }
    const std::vector<InputFile> files = expandOperands({o.args.begin(), o.args.end() - 1});
    std::vector<std::string> outputs, clash(files.size());
    std::map<std::string, std::size_t> firstWith;
    for (std::size_t i = 0; i < files.size(); ++i) {
        outputs.push_back((fs::path(dir) / outputName(files[i])).string());
        auto [it, fresh] = firstWith.emplace(outputs.back(), i);
        if (!fresh) clash[i] = "would overwrite the output of " + printable(files[it->second].path.c_str(), 4096);
    }
    std::size_t failed = 0;
    auto work = [&](std::size_t i) {
        return clash[i].empty() ? convertInto(files[i], outputs[i], o)
                                : printable(files[i].path.c_str(), 4096) + ": " + clash[i] + '\0';
    };
    auto done = [&](std::size_t i, const WorkerResult& r) {
        std::string failure = printable(files[i].path.c_str(), 4096) + ": " + r.failure;
        if (r.finished) {
            const std::size_t nul = r.payload.find('\0');
            failure = r.payload.substr(0, nul);
            if (nul != std::string::npos) std::fputs(r.payload.c_str() + nul + 1, stderr);
        }
        failed += !failure.empty();
        emit((failure.empty() ? printable(files[i].path.c_str(), 4096) + ": written to " +
                                    printable(outputs[i].c_str(), 4096)
                              : failure) +
             "\n");
        std::fflush(stdout);
    };
    BatchProgress progress{o.progress && files.size() >= 4 && isatty(STDERR_FILENO)};
    runBatch(files.size(), o.jobs > 0 ? o.jobs : coreCount(), work, done, progress, o.timeout);
    emit(plural(static_cast<long long>(files.size()), "file") + ": " + std::to_string(files.size() - failed) +
         " written, " + std::to_string(failed) + " failed\n");
    return failed ? kExitFailed : kExitOk;
}

} // namespace

int runConvert(const Options& o) {
    std::error_code ec;
    if (o.args.size() == 2 && !fs::is_directory(o.args[1], ec)) return convertPair(o);
    return convertBatch(o);
}

} // namespace hpscli
