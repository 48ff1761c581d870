// What the subcommands share.
#include "Commands.h"

#include "BatchRunner.h"
#include "TextFormat.h"

#include <cstdio>

namespace hpscli {

LibraryLines libraryLines(const Options& o) { return o.quiet ? LibraryLines::Drop : LibraryLines::ToStderr; }

int runReading(const Options& o, const std::string& path, const std::function<int()>& work) {
    // Without a limit nothing is forked, and what `work` changes in memory stays visible to the
    // caller.
    if (o.timeout <= 0) return work();
    // With a limit `work` runs in a child, so its exit status is all that comes back; other
    // changes it makes in memory are lost.
    const AloneResult r = runAlone(o.timeout, [&] {
        const int status = work();
        releaseReader();
        return status;
    });
    if (r.finished) return r.status;
    complain(printable(path.c_str(), 4096) + ": " + r.failure);
    return kExitFailed;
}

void complain(const std::string& text) {
    std::string line = "hpsvrml: " + text + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

void complainRecords(const std::string& path, const std::vector<Record>& records, std::size_t limit) {
    const std::string name = printable(path.c_str(), 4096);
    std::size_t shown = 0;
    for (const Record& rec : records) {
        // With 25 records and a limit of 20, twenty lines are followed by "5 more records"; with
        // exactly 20 the loop ends first and no such line appears.
        if (shown == limit) {
            complain(name + ": " + std::to_string(records.size() - shown) + " more records");
            return;
        }
        complain(name + ": " + reportLine(rec));
        ++shown;
    }
}

bool emit(const std::string& text) {
    return std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
}

} // namespace hpscli
