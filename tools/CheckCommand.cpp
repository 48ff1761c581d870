// hpsvrml check FILE...: reads each file and prints one line per file, then
// a total.  With several files and standard error on a terminal, a progress
// line shows which file is being read; the library's own lines are then held
// back during each read and printed after the progress line is cleared.
#include "Commands.h"
#include "TextFormat.h"

#include <cstdio>

#include <unistd.h>

namespace hpscli {

namespace {

class Progress {
public:
    Progress(bool on, std::size_t total) : on_(on), total_(total) {}

    void show(std::size_t index, const std::string& path) {
        if (!on_) return;
        std::string line = "\r\033[K[" + std::to_string(index + 1) + "/" + std::to_string(total_) + "] ";
        line += printable(path.c_str(), 60);
        std::fputs(line.c_str(), stderr);
        std::fflush(stderr);
    }

    void clear() {
        if (!on_) return;
        std::fputs("\r\033[K", stderr);
        std::fflush(stderr);
    }

private:
    bool on_;
    std::size_t total_;
};

std::string plural(std::size_t n, const char* word) {
    return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
}

} // namespace

int runCheck(const Options& o) {
    const std::vector<std::string>& files = o.args;
    const bool progressOn = o.progress && files.size() > 1 && isatty(STDERR_FILENO);
    Progress progress(progressOn, files.size());
    const LibraryLines lines = o.quiet ? LibraryLines::Drop
                                       : (progressOn ? LibraryLines::Capture : LibraryLines::ToStderr);

    std::size_t ok = 0, failed = 0, records = 0;
    bool reportFailed = false;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::string& path = files[i];
        progress.show(i, path);
        ReadResult r = readScene(path, lines, o.readOptions);
        progress.clear();
        if (!r.libraryLines.empty()) std::fwrite(r.libraryLines.data(), 1, r.libraryLines.size(), stderr);

        const std::size_t n = static_cast<std::size_t>(hpsVRMLGetNumErrors());
        records += n;
        std::string line = printable(path.c_str(), 4096) + ": ";
        if (r.scene) {
            ++ok;
            line += n ? "ok, " + plural(n, "record") : "ok";
        } else {
            ++failed;
            line += failureReason(path);
        }
        line += '\n';
        emit(line);
        std::fflush(stdout);

        if (i + 1 == files.size() && !o.errorsReport.empty() &&
            !hpsVRMLWriteErrorsToFile(o.errorsReport.c_str())) {
            complain(printable(o.errorsReport.c_str(), 4096) + ": the error report could not be written");
            reportFailed = true;
        }
    }
    emit(plural(files.size(), "file") + ": " + std::to_string(ok) + " ok, " + std::to_string(failed) +
         " failed, " + plural(records, "record") + "\n");
    return failed || reportFailed ? kExitFailed : kExitOk;
}

} // namespace hpscli
